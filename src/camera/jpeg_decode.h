#pragma once
// JPEG pictures of the network camera's stream, decoded with libjpeg (which
// the toolkit loads anyway) rather than OpenCV's image codecs, whose
// libraries (GDAL, HDF5, OpenEXR and dozens more) the program would
// otherwise load at every start for this one call.

#include <opencv2/core.hpp>

#include <cstddef>

namespace psd {

// Decodes the n bytes at data into picture as 8-bit RGB (CV_8UC3) of the
// picture's size. False for bytes that are no JPEG, a JPEG that cannot be
// turned into RGB, or one larger than maxSide in either direction; picture
// is then undefined. libjpeg's warnings (a picture cut short is completed
// in grey) are not failures.
bool decodeJpeg(const unsigned char* data, std::size_t n, int maxSide, cv::Mat& picture);

} // namespace psd

// Fuzz target: the camera frame stream's scan and decode over arbitrary bytes.
// Any input must end, and leave a 3-channel 8-bit frame no larger than the
// pictures the source accepts.
#include "camera/camera_capture.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static psd::CameraCapture source;
    source.scanStreamBytes(data, size);
    const cv::Mat& frame = source.frame();
    if (frame.type() != CV_8UC3 || frame.cols > psd::CameraCapture::maxPictureSide ||
        frame.rows > psd::CameraCapture::maxPictureSide)
        std::abort();
    return 0;
}

#pragma once
// A printed sheet as a camera sees it, for the camera tests: filled round marks,
// lines, text and QR codes placed in millimetres, drawn large and reduced with
// area averaging, then blurred, shaded, noised and JPEG-compressed as asked.
//
//   CameraSheet sheet;
//   sheet.addMark({100, 50}, 2.5);                 // centre (mm), radius (mm)
//   sheet.addQrCode({120, 40}, 20, "sign42");
//   cv::Mat picture = sheet.view({100, 50}, {640, 480}, 8.0);   // BGR, 8 px/mm
//
// Sheet x runs along the picture's columns, sheet y along its rows; the view's
// centre (columns / 2, rows / 2) shows the given sheet point.

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace trv::test {

struct CameraLook {
    int paper = 255;        // grey of the paper
    int ink = 0;            // grey of marks, lines, text and codes
    double noiseSigma = 0;  // grey levels
    double blurSigma = 0;   // px of the camera picture
    double gradient = 0;    // brightness change from left to right edge, grey levels
    int jpegQuality = 0;    // 0: no compression
    int supersample = 4;    // drawing scale before the reduction
    double ellipse = 1.0;   // vertical squeeze of the marks (a tilted camera)
    unsigned seed = 1;
};

class CameraSheet {
public:
    void addMark(cv::Point2d centreMm, double radiusMm, bool light = false);
    void addLine(cv::Point2d fromMm, cv::Point2d toMm, double widthMm);
    void addText(cv::Point2d originMm, const std::string& text, double heightMm);
    // A QR code of the bytes (any content), its side sizeMm, centred at centreMm.
    void addQrCode(cv::Point2d centreMm, double sizeMm, const std::string& bytes);
    // The background under light marks: a dark square of the given side.
    void addDarkSquare(cv::Point2d centreMm, double sideMm);

    // The camera's picture (BGR) centred on the sheet point centreMm.
    cv::Mat view(cv::Point2d centreMm, cv::Size size, double pxPerMm, const CameraLook& look = {}) const;

    // The picture position (px, sub-pixel) of a sheet point in such a view.
    static cv::Point2d toPicture(cv::Point2d pointMm, cv::Point2d centreMm, cv::Size size, double pxPerMm);

    // The QR code's modules (one byte per module, 0 dark), made by qrencode.
    static cv::Mat qrModules(const std::string& bytes);

private:
    struct Item {
        enum Kind { mark, line, label, qr, square } kind;
        cv::Point2d a, b;
        double size = 0;
        bool light = false;
        std::string words;
        cv::Mat modules;
    };
    std::vector<Item> m_items;
};

// A dark (or light) filled disc on a plain ground, drawn at `supersample` times
// the size and reduced: grey, 8-bit. Centre and radius in pixels of the result.
cv::Mat drawDisc(cv::Size size, cv::Point2d centre, double radius, int discGrey = 0, int groundGrey = 255,
                 int supersample = 16);

// Writes the pictures as folder/000.png, 001.png, ... (the folder is made) and
// returns the address a capture device reads them by, "folder/%03d.png".
std::string writeImageSequence(const std::string& folder, const std::vector<cv::Mat>& pictures);

} // namespace trv::test

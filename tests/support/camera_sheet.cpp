/*
 * Draws printed items placed in millimetres into a picture as a camera would show them, and adds
 * two free helpers that draw a disc and write numbered image files. The add methods append to
 * m_items, and view replays that list in order on an enlarged grey canvas, so a later item covers
 * an earlier one. The canvas is then reduced and given blur, shading, noise and JPEG loss. QR
 * modules are made once, when a code is added, so view itself starts no process. Nothing here
 * locks: threads that share a sheet must guard it themselves.
 */
#include "tests/support/camera_sheet.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace trv::test {

namespace {

// Sub-pixel drawing: OpenCV's shift argument takes coordinates in 1/256 px.
constexpr int shift = 8;
// The factor 256 is 1 << shift, so 10.5 px becomes 2688. A point from here fits only a drawing
// call that is also given shift.
cv::Point fixed(cv::Point2d p)
{
    return {cvRound(p.x * 256), cvRound(p.y * 256)};
}

} // namespace

void CameraSheet::addMark(cv::Point2d centreMm, double radiusMm, bool light)
{
    // size holds the radius for this kind, but the width, text height or side length for the
    // others.
    m_items.push_back({Item::mark, centreMm, {}, radiusMm, light, {}, {}});
}

void CameraSheet::addLine(cv::Point2d fromMm, cv::Point2d toMm, double widthMm)
{
    m_items.push_back({Item::line, fromMm, toMm, widthMm, false, {}, {}});
}

void CameraSheet::addText(cv::Point2d originMm, const std::string& text, double heightMm)
{
    m_items.push_back({Item::label, originMm, {}, heightMm, false, text, {}});
}

void CameraSheet::addQrCode(cv::Point2d centreMm, double sizeMm, const std::string& bytes)
{
    // If qrModules throws, nothing has been appended and the sheet stays as it was.
    m_items.push_back({Item::qr, centreMm, {}, sizeMm, false, {}, qrModules(bytes)});
}

void CameraSheet::addDarkSquare(cv::Point2d centreMm, double sideMm)
{
    m_items.push_back({Item::square, centreMm, {}, sideMm, false, {}, {}});
}

cv::Mat CameraSheet::qrModules(const std::string& bytes)
{
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char folder[] = "/tmp/trv_qr_XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("qr: no temporary folder");
    const std::filesystem::path dir(folder);
    {
        // The inner scope closes the file, so its bytes are written out before qrencode reads
        // them.
        std::ofstream out(dir / "data", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The bytes travel in a file, so quotes or zero bytes in them never meet the shell. One pixel
    // per module and no margin make the image's column count the module count, which view divides
    // by.
    const std::string command = "qrencode -8 -s 1 -m 0 -t PNG -r '" + (dir / "data").string() + "' -o '" +
                                (dir / "code.png").string() + "' 2>/dev/null";
    const int rc = std::system(command.c_str());
    cv::Mat modules = cv::imread((dir / "code.png").string(), cv::IMREAD_GRAYSCALE);
    // Removed before the check below, so that a failed run leaves no folder behind either.
    std::filesystem::remove_all(dir);
    if (rc != 0 || modules.empty())
        throw std::runtime_error("qrencode could not make the code");
    return modules;
}

cv::Point2d CameraSheet::toPicture(cv::Point2d pointMm, cv::Point2d centreMm, cv::Size size, double pxPerMm)
{
    // The halves are integer divisions, matching the centre (columns / 2, rows / 2). At 640
    // columns and 8 px/mm, a point 2 mm right of the centre lands at 320 + 16 = 336.
    return {size.width / 2 + (pointMm.x - centreMm.x) * pxPerMm, size.height / 2 + (pointMm.y - centreMm.y) * pxPerMm};
}

cv::Mat CameraSheet::view(cv::Point2d centreMm, cv::Size size, double pxPerMm, const CameraLook& look) const
{
    const int k = std::max(1, look.supersample);
    cv::Mat big(size.height * k, size.width * k, CV_8UC1, cv::Scalar(look.paper));
    // Pixel (i, j) of the picture covers [j, j+1) × [i, i+1) of the large one
    // divided by k, so picture point p lies at (p + 0.5) × k − 0.5 there.
    auto at = [&](cv::Point2d mm) { return (toPicture(mm, centreMm, size, pxPerMm) + cv::Point2d(0.5, 0.5)) * k - cv::Point2d(0.5, 0.5); };
    // Millimetres to pixels of the large canvas: 20 px/mm with k = 4 gives 80.
    const double scale = pxPerMm * k;
    for (const Item& item : m_items) {
        switch (item.kind) {
        case Item::mark: {
            const double r = item.size * scale;
            // Only the vertical half-axis is squeezed; the centre stays put. A light mark has the
            // paper's grey, so it shows only over something dark added before it.
            cv::ellipse(big, fixed(at(item.a)), cv::Size(cvRound(r * 256), cvRound(r * look.ellipse * 256)), 0, 0, 360,
                        cv::Scalar(item.light ? look.paper : look.ink), cv::FILLED, cv::LINE_AA, shift);
            break;
        }
        case Item::square: {
            const cv::Point2d half(item.size / 2, item.size / 2);
            cv::rectangle(big, at(item.a - half), at(item.a + half), cv::Scalar(look.ink), cv::FILLED);
            break;
        }
        case Item::line:
            // shift applies to the end points but not to the thickness, which is in whole pixels
            // and at least 1.
            cv::line(big, fixed(at(item.a)), fixed(at(item.b)), cv::Scalar(look.ink),
                     std::max(1, cvRound(item.size * scale)), cv::LINE_AA, shift);
            break;
        case Item::label: {
            const double fontScale = item.size * scale / 22.0; // Hershey simplex capitals are about 22 units
            cv::putText(big, item.words, at(item.a), cv::FONT_HERSHEY_SIMPLEX, fontScale, cv::Scalar(look.ink),
                        std::max(1, cvRound(fontScale * 2)), cv::LINE_AA);
            break;
        }
        case Item::qr: {
            const double module = item.size * scale / item.modules.cols;
            const cv::Point2d origin = at(item.a) - cv::Point2d(item.size * scale / 2, item.size * scale / 2);
            for (int y = 0; y < item.modules.rows; ++y)
                for (int x = 0; x < item.modules.cols; ++x)
                    if (item.modules.at<uchar>(y, x) < 128)
                        cv::rectangle(big, cv::Point(cvRound(origin.x + x * module), cvRound(origin.y + y * module)),
                                      cv::Point(cvRound(origin.x + (x + 1) * module) - 1, cvRound(origin.y + (y + 1) * module) - 1),
                                      cv::Scalar(look.ink), cv::FILLED);
            break;
        }
        }
    }
    cv::Mat grey;
    cv::resize(big, grey, size, 0, 0, cv::INTER_AREA);
    cv::Mat work;
    // Floating point keeps blur, shading and noise from being rounded or clipped between steps;
    // the conversion back to 8 bits does both once.
    grey.convertTo(work, CV_32F);
    if (look.blurSigma > 0)
        cv::GaussianBlur(work, work, cv::Size(0, 0), look.blurSigma);
    // A gradient of 40 adds -20 at the left edge and +20 at the right, leaving the mean brightness
    // unchanged.
    if (look.gradient != 0)
        for (int x = 0; x < work.cols; ++x)
            work.col(x) += look.gradient * (static_cast<double>(x) / std::max(1, work.cols - 1) - 0.5);
    if (look.noiseSigma > 0) {
        cv::Mat noise(work.size(), CV_32F);
        // Seeded anew for each view, so the same look and size give the same noise.
        cv::RNG rng(look.seed);
        rng.fill(noise, cv::RNG::NORMAL, 0, look.noiseSigma);
        work += noise;
    }
    work.convertTo(grey, CV_8U);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    if (look.jpegQuality > 0) {
        std::vector<unsigned char> bytes;
        cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, look.jpegQuality});
        bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
    return bgr;
}

cv::Mat drawDisc(cv::Size size, cv::Point2d centre, double radius, int discGrey, int groundGrey, int supersample)
{
    const int k = std::max(1, supersample);
    cv::Mat big(size.height * k, size.width * k, CV_8UC1, cv::Scalar(groundGrey));
    // Pixel centres: the pixel (i, j) of the result covers [j, j+1) × [i, i+1),
    // so a point p of the result lies at (p + 0.5) × k - 0.5 in the large picture.
    const cv::Point2d c((centre.x + 0.5) * k - 0.5, (centre.y + 0.5) * k - 0.5);
    // Drawn without anti-aliasing: the soft edge comes from the area reduction, which averages 16
    // × 16 samples per pixel at the default scale.
    cv::circle(big, fixed(c), cvRound(radius * k * 256), cv::Scalar(discGrey), cv::FILLED, cv::LINE_8, shift);
    cv::Mat out;
    cv::resize(big, out, size, 0, 0, cv::INTER_AREA);
    return out;
}

std::string writeImageSequence(const std::string& folder, const std::vector<cv::Mat>& pictures)
{
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < pictures.size(); ++i) {
        char name[32];
        // The modulo keeps the name at three digits, as the returned pattern expects, so at most
        // 1000 pictures get a file of their own.
        std::snprintf(name, sizeof name, "/%03zu.png", i % 1000);
        if (!cv::imwrite(folder + name, pictures[i]))
            throw std::runtime_error("cannot write " + folder + name);
    }
    return folder + "/%03d.png";
}

} // namespace trv::test

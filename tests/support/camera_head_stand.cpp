#include "tests/support/camera_head_stand.h"

#include "camera/camera_capture.h"
#include "tests/support/fake_cutter.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace trv::test {

namespace {

// The picture number: 16 bits, then the same bits inverted (a check), one
// block each along the top edge, most significant first. Blocks lie on the
// JPEG's 8-pixel grid and are faint enough that the mark detector takes them
// for paper.
constexpr int kBits = 16;
constexpr int kBlock = 8;
constexpr int kOneGrey = 215;
constexpr int kZeroGrey = 255;

// Sheet coordinates (picture right, picture down) of a head position.
cv::Point2d sheetPoint(cv::Point2d head)
{
    return {-head.y, -head.x};
}

} // namespace

CameraHeadStand::CameraHeadStand(const FakeCutter& cutter, cv::Point2d cameraOffset, double unitsPerMm,
                                 double pxPerMm, cv::Size picture)
    : m_cutter(cutter), m_offset(cameraOffset), m_units(unitsPerMm), m_pxPerMm(pxPerMm), m_size(picture),
      m_camera([this](int) { return this->picture(); })
{
}

void CameraHeadStand::addMark(cv::Point2d headMm, double radiusMm)
{
    std::lock_guard lock(m_mutex);
    m_sheet.addMark(sheetPoint(headMm), radiusMm);
}

cv::Point2d CameraHeadStand::parse() const
{
    const std::string bytes = m_cutter.received();
    cv::Point2d head(0, 0);
    for (size_t at = bytes.find("PU"); at != std::string::npos; at = bytes.find("PU", at + 2)) {
        const char* p = bytes.c_str() + at + 2;
        char* end = nullptr;
        const double a = std::strtod(p, &end);
        if (end == p || *end != ',')
            continue;
        const char* q = end + 1;
        const double b = std::strtod(q, &end);
        if (end == q || *end != ';')
            continue;
        head = cv::Point2d(a / m_units, b / m_units);
    }
    return head;
}

cv::Point2d CameraHeadStand::head() const
{
    return parse();
}

cv::Mat CameraHeadStand::picture()
{
    // Numbered before the head is read: a picture numbered after a wait
    // began shows the head as it stood then or later.
    const int number = m_made++ & ((1 << kBits) - 1);
    const cv::Point2d at = parse();
    cv::Mat bgr;
    {
        std::lock_guard lock(m_mutex);
        bgr = m_sheet.view(sheetPoint(at + m_offset), m_size, m_pxPerMm);
    }
    for (int i = 0; i < 2 * kBits; ++i) {
        const int bit = i < kBits ? (number >> (kBits - 1 - i)) & 1 : !((number >> (2 * kBits - 1 - i)) & 1);
        bgr(cv::Rect(i * kBlock, 0, kBlock, kBlock)).setTo(cv::Scalar::all(bit ? kOneGrey : kZeroGrey));
    }
    return bgr;
}

int CameraHeadStand::pictureNumber(const cv::Mat& picture)
{
    if (picture.empty() || picture.cols < 2 * kBits * kBlock || picture.rows < kBlock)
        return -1;
    int number = 0, check = 0;
    for (int i = 0; i < 2 * kBits; ++i) {
        // The block's inside, away from the compression's edge ringing.
        const double grey = cv::mean(picture(cv::Rect(i * kBlock + 2, 2, kBlock - 4, kBlock - 4)))[0];
        const int bit = grey < (kOneGrey + kZeroGrey) / 2.0 ? 1 : 0;
        if (i < kBits)
            number = number << 1 | bit;
        else
            check = check << 1 | !bit;
    }
    return number == check ? number : -1;
}

bool CameraHeadStand::waitForHead(double x, double y, std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const cv::Point2d h = head();
        if (std::fabs(h.x - x) <= 0.5 / m_units + 1e-9 && std::fabs(h.y - y) <= 0.5 / m_units + 1e-9)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool CameraHeadStand::waitForFreshFrames(psd::CameraCapture& capture, std::chrono::milliseconds limit)
{
    const int first = m_made & ((1 << kBits) - 1);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        cv::Mat* frame = capture.getFrame();
        if (!capture.isNewFrame() || !frame || frame->empty())
            continue;
        // Numbers wrap at 2^16: "after" is within half the circle ahead.
        const int number = pictureNumber(*frame);
        if (number >= 0 && ((number - first) & ((1 << kBits) - 1)) < (1 << (kBits - 1)))
            return true;
    }
    return false;
}

} // namespace trv::test

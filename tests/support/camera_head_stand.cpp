#include "tests/support/camera_head_stand.h"

#include "camera/camera_capture.h"
#include "tests/support/fake_cutter.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace trv::test {

namespace {

// Every picture carries the number of head moves seen when it was made
// (modulo 256) as eight blocks along its top edge, most significant first: a
// grey block is a 1, paper a 0. A wait for fresh pictures then takes only a
// picture made after the moves it has seen, never one from before them.
constexpr int kStampBits = 8;
constexpr int kStampRange = 1 << kStampBits;
constexpr int kStampBlock = 8;   // px square
constexpr int kStampGrey = 200;  // a 1; paper (255) is a 0
constexpr int kStampSplit = 228; // grey below: a 1

int readStamp(const cv::Mat& frame)
{
    int value = 0;
    for (int bit = 0; bit < kStampBits; ++bit) {
        const cv::Rect inner(bit * kStampBlock + 2, 2, kStampBlock - 4, kStampBlock - 4);
        value = (value << 1) | (cv::mean(frame(inner))[0] < kStampSplit ? 1 : 0);
    }
    return value;
}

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

void CameraHeadStand::addQrCode(cv::Point2d headMm, double sizeMm, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_sheet.addQrCode(sheetPoint(headMm), sizeMm, text);
}

cv::Point2d CameraHeadStand::parse(int* moves) const
{
    const std::string bytes = m_cutter.received();
    cv::Point2d head(0, 0);
    int count = 0;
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
        ++count;
    }
    if (moves)
        *moves = count;
    return head;
}

cv::Point2d CameraHeadStand::head() const
{
    return parse(nullptr);
}

cv::Mat CameraHeadStand::picture()
{
    int moves = 0;
    const cv::Point2d at = parse(&moves);
    cv::Mat bgr;
    {
        std::lock_guard lock(m_mutex);
        bgr = m_sheet.view(sheetPoint(at + m_offset), m_size, m_pxPerMm);
    }
    for (int bit = 0; bit < kStampBits; ++bit) {
        const cv::Rect block(bit * kStampBlock, 0, kStampBlock, kStampBlock);
        const bool one = (moves >> (kStampBits - 1 - bit)) & 1;
        bgr(block).setTo(cv::Scalar::all(one ? kStampGrey : 255));
    }
    return bgr;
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
    // The moves seen now are a lower bound: a move to the position the head
    // already had may still be on its way (waitForHead cannot tell it from
    // the one before), and pictures made after it carry a higher count.
    int moves = 0;
    parse(&moves);
    const int stamp = moves % kStampRange;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        cv::Mat* frame = capture.getFrame();
        if (!capture.isNewFrame() || !frame || frame->cols < kStampBits * kStampBlock || frame->rows < kStampBlock)
            continue;
        const int ahead = (readStamp(*frame) - stamp + kStampRange) % kStampRange;
        if (ahead < kStampRange / 2)
            return true;
    }
    return false;
}

} // namespace trv::test

#include "tests/support/camera_head_stand.h"

#include "camera/camera_capture.h"
#include "tests/support/fake_cutter.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace trv::test {

namespace {

constexpr int kStampSize = 12;
constexpr int kStampGrey = 215; // odd move counts; even ones leave the paper white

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
    if (moves % 2)
        bgr(cv::Rect(0, 0, kStampSize, kStampSize)).setTo(cv::Scalar::all(kStampGrey));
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
    int moves = 0;
    parse(&moves);
    const bool odd = moves % 2;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        cv::Mat* frame = capture.getFrame();
        if (!capture.isNewFrame() || !frame || frame->empty())
            continue;
        const double grey = cv::mean((*frame)(cv::Rect(2, 2, kStampSize - 4, kStampSize - 4)))[0];
        if ((std::fabs(grey - kStampGrey) < 15) == odd)
            return true;
    }
    return false;
}

} // namespace trv::test

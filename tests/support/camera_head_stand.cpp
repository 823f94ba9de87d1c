#include "tests/support/camera_head_stand.h"

#include "camera/camera_capture.h"
#include "tests/support/fake_cutter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace trv::test {

namespace {

// Every picture carries the number of head moves seen and of marks and codes
// added when it was made (modulo 256) as eight blocks along its top edge,
// most significant first: a grey block is a 1, paper a 0. A wait for fresh
// pictures then takes only a picture made after the changes it has seen,
// never one from before them.
constexpr int kStampBits = 8;
constexpr int kStampRange = 1 << kStampBits;
constexpr int kStampBlock = 8;   // px square
constexpr int kStampGrey = 200;  // a 1; paper (255) is a 0
constexpr int kStampSplit = 228; // grey below: a 1

// Below them, two rows of sixteen blocks hold the head position the picture
// was drawn for: x, then y, each in 1/40 mm as a 16-bit two's complement.
constexpr int kHeadBits = 16;
constexpr int kHeadBlock = 8;    // px square
constexpr int kHeadRow = kStampBlock; // y of the first row
constexpr double kHeadUnitsPerMm = 40;

int readBlocks(const cv::Mat& frame, int y, int block, int bits)
{
    int value = 0;
    for (int bit = 0; bit < bits; ++bit) {
        const cv::Rect inner(bit * block + 2, y + 2, block - 4, block - 4);
        value = (value << 1) | (cv::mean(frame(inner))[0] < kStampSplit ? 1 : 0);
    }
    return value;
}

void drawBlocks(cv::Mat& frame, int y, int block, int bits, int value)
{
    for (int bit = 0; bit < bits; ++bit) {
        const bool one = (value >> (bits - 1 - bit)) & 1;
        frame(cv::Rect(bit * block, y, block, block)).setTo(cv::Scalar::all(one ? kStampGrey : 255));
    }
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
    ++m_changes;
}

void CameraHeadStand::addQrCode(cv::Point2d headMm, double sizeMm, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_sheet.addQrCode(sheetPoint(headMm), sizeMm, text);
    ++m_changes;
}

std::vector<CameraHeadStand::Move> CameraHeadStand::moves() const
{
    const std::string bytes = m_cutter.received();
    std::vector<Move> found;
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
        found.push_back({cv::Point2d(a / m_units, b / m_units), static_cast<size_t>(end - bytes.c_str())});
    }
    return found;
}

cv::Point2d CameraHeadStand::parse(int* moves) const
{
    const std::vector<Move> found = this->moves();
    if (moves)
        *moves = static_cast<int>(found.size());
    return found.empty() ? cv::Point2d(0, 0) : found.back().to;
}

void CameraHeadStand::setMotion(double mmPerSecond, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_speed = mmPerSecond;
    m_delay = delay;
}

cv::Point2d CameraHeadStand::headAt(std::chrono::steady_clock::time_point at, int* count) const
{
    double speed = 0;
    {
        std::lock_guard lock(m_mutex);
        speed = m_speed;
    }
    using Clock = std::chrono::steady_clock;
    cv::Point2d head(0, 0);
    Clock::time_point free{}; // when the head finished the moves before
    int seen = 0;
    for (const Move& move : moves()) {
        const Clock::time_point arrived = m_cutter.arrivalOf(move.offset);
        if (arrived == Clock::time_point{} || arrived > at)
            break;
        ++seen;
        const Clock::time_point begins = std::max(arrived, free);
        const double length = cv::norm(move.to - head);
        const auto takes = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(speed > 0 && seen > 1 ? length / speed : 0));
        free = begins + takes;
        if (at < free) {
            const double part = std::chrono::duration<double>(at - begins).count() / std::chrono::duration<double>(takes).count();
            head += (move.to - head) * std::clamp(part, 0.0, 1.0);
            break;
        }
        head = move.to;
    }
    if (count)
        *count = seen;
    return head;
}

cv::Point2d CameraHeadStand::head() const
{
    return parse(nullptr);
}

cv::Mat CameraHeadStand::picture()
{
    int moves = 0;
    std::chrono::milliseconds delay{0};
    bool moving = false;
    {
        std::lock_guard lock(m_mutex);
        delay = m_delay;
        moving = m_speed > 0 || m_delay.count() > 0;
    }
    const cv::Point2d at = moving ? headAt(std::chrono::steady_clock::now() - delay, &moves) : parse(&moves);
    cv::Mat bgr;
    int changes = 0;
    {
        std::lock_guard lock(m_mutex);
        bgr = m_sheet.view(sheetPoint(at + m_offset), m_size, m_pxPerMm);
        changes = m_changes;
    }
    drawBlocks(bgr, 0, kStampBlock, kStampBits, (moves + changes) % kStampRange);
    for (int axis = 0; axis < 2; ++axis) {
        const long units = std::lround((axis == 0 ? at.x : at.y) * kHeadUnitsPerMm);
        drawBlocks(bgr, kHeadRow + axis * kHeadBlock, kHeadBlock, kHeadBits, static_cast<int>(units & 0xFFFF));
    }
    return bgr;
}

bool CameraHeadStand::stampedHead(const cv::Mat& picture, cv::Point2d& head)
{
    if (picture.cols < kHeadBits * kHeadBlock || picture.rows < kHeadRow + 2 * kHeadBlock || picture.channels() < 3)
        return false;
    double mm[2];
    for (int axis = 0; axis < 2; ++axis) {
        int units = readBlocks(picture, kHeadRow + axis * kHeadBlock, kHeadBlock, kHeadBits);
        if (units >= 0x8000)
            units -= 0x10000;
        mm[axis] = units / kHeadUnitsPerMm;
    }
    head = {mm[0], mm[1]};
    return true;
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
    int changes = 0;
    {
        std::lock_guard lock(m_mutex);
        changes = m_changes;
    }
    const int stamp = (moves + changes) % kStampRange;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        cv::Mat* frame = capture.getFrame();
        if (!capture.isNewFrame() || !frame || frame->cols < kStampBits * kStampBlock || frame->rows < kStampBlock) {
            // The source hands over what its reader has taken: no reason to spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int ahead = (readBlocks(*frame, 0, kStampBlock, kStampBits) - stamp + kStampRange) % kStampRange;
        if (ahead < kStampRange / 2)
            return true;
    }
    return false;
}

} // namespace trv::test

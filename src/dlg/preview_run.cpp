#include "dlg/preview_run.h"

#include "platform/huge_pages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <stdexcept>

namespace trv::dialogs {

namespace {

// Moves walked between two questions whether to stop: a few milliseconds.
constexpr std::size_t kStopPollMoves = std::size_t{1} << 16;

bool stopAt(const PreviewStop& stopped, std::size_t i)
{
    return stopped && i % kStopPollMoves == 0 && stopped();
}

template <typename T>
void reserveAdvised(std::vector<T>& list, std::size_t count)
{
    if (list.capacity() >= count)
        return;
    // The new buffer is advised before anything is written to it, the
    // elements that move included.
    std::vector<T> room;
    try {
        room.reserve(count);
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
    platform::adviseHugePages(room.data(), room.capacity() * sizeof(T));
    room.insert(room.end(), list.begin(), list.end());
    list.swap(room);
}

template <typename T>
void trimAdvised(std::vector<T>& list, std::size_t keep)
{
    // Lists of a few megabytes are left alone: trimming them gains little
    // and costs the next run's faults.
    constexpr std::size_t kLeftAlone = std::size_t{4} << 20;
    if (list.capacity() * sizeof(T) <= kLeftAlone || list.capacity() <= 4 * std::max(keep, list.size()))
        return;
    std::vector<T> fitted;
    if (!list.empty()) {
        reserveAdvised(fitted, list.size());
        fitted.insert(fitted.end(), list.begin(), list.end());
    }
    list.swap(fitted);
}

} // namespace

void trimLarge(std::vector<previewPoint>& list, std::size_t keep)
{
    trimAdvised(list, keep);
}

void trimLarge(std::vector<tvPoint>& list, std::size_t keep)
{
    trimAdvised(list, keep);
}

void reserveLarge(std::vector<previewPoint>& list, std::size_t count)
{
    reserveAdvised(list, count);
}

void reserveLarge(std::vector<tvPoint>& list, std::size_t count)
{
    reserveAdvised(list, count);
}

bool measurePreview(const std::vector<previewPoint>& points, PreviewFigures& figures, const PreviewStop& stopped)
{
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::int64_t cutCount = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (stopAt(stopped, i))
            return false;
        const previewPoint& p = points[i];
        minX = std::min(minX, p.point.x);
        maxX = std::max(maxX, p.point.x);
        minY = std::min(minY, p.point.y);
        maxY = std::max(maxY, p.point.y);
        if (p.isCut())
            ++cutCount;
    }
    figures.minX = minX;
    figures.maxX = maxX;
    figures.minY = minY;
    figures.maxY = maxY;
    figures.cutCount = cutCount;
    return true;
}

double playbackSpeed(int choice, double current, double imageLength, double imageWidth)
{
    double speed = current;
    switch (choice) {
    case 0:
        speed = 0.5;
        break;
    case 1:
        speed = 0.25;
        break;
    case 2:
        speed = 1.0;
        break;
    default:
        break;
    }
    const double diagonal = tableSqrt(imageLength * imageLength + imageWidth * imageWidth);
    return speed * (1.0 / (100.0 / diagonal));
}

std::int64_t fillTimeTable(const std::vector<previewPoint>& points, double speed, std::vector<tvPoint>& table,
                           const PreviewStop& stopped)
{
    table.clear();
    std::int64_t k = 0;
    double fraction = 0;
    const std::int64_t stop = static_cast<std::int64_t>(points.size()) - 1;
    if (stop <= 0) {
        table.push_back(tvPoint(0, 0));
    } else {
        // Roughly 200 steps per diagonal of path at the default speed.
        reserveLarge(table, points.size() * 2);
        while (k < stop) {
            if (fraction == 0 && stopAt(stopped, static_cast<std::size_t>(k)))
                return -1;
            const tvPoint& a = points[static_cast<std::size_t>(k)].point;
            const tvPoint& b = points[static_cast<std::size_t>(k) + 1].point;
            tvPoint entry(fraction, 0);
            entry.flags = k;
            // Long segments at a slow speed take more steps than foreseen.
            if (table.size() == table.capacity())
                reserveLarge(table, 2 * table.capacity());
            table.push_back(entry);
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double length = tableSqrt(dx * dx + dy * dy);
            // A segment of no length is finished after its one entry (the
            // step would divide 0 by 0); so is one whose step would not move
            // on (not a number, or too small to count).
            const double next = length > 0.0 ? fraction + speed / length : 1.0;
            if (!(next < 1.0) || !(next > fraction)) {
                ++k;
                fraction = 0;
            } else {
                fraction = next;
            }
        }
    }
    const auto segments = static_cast<std::int64_t>(table.size());
    tvPoint closing(1.0, 0);
    closing.flags = k;
    table.push_back(closing);
    return segments;
}

double tableSqrt(double x)
{
    // The upper 20 bits of the mantissa of √f and √(2f) for f in [1, 2),
    // 8192 steps each.
    static const std::array<std::uint32_t, 16384> table = [] {
        std::array<std::uint32_t, 16384> t{};
        for (std::uint32_t i = 0; i < 8192; ++i) {
            const double f = 1.0 + i / 8192.0;
            t[i] = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(std::sqrt(f)) >> 32) & 0xFFFFF;
            t[8192 + i] = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(std::sqrt(2.0 * f)) >> 32) & 0xFFFFF;
        }
        return t;
    }();
    if (x == 0.0)
        return 0.0;
    // Not a number and infinity stay what they are: the table would make a
    // finite length of them.
    if (!std::isfinite(x))
        return x;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(bits);
    const int e = static_cast<int>(high >> 20) - 1023;
    std::uint32_t m = high & 0xFFFFF;
    if (e & 1)
        m |= 0x100000;
    // floor(e / 2): C++ division truncates toward zero for negative odd e.
    const int half = e >= 0 ? e / 2 : -((1 - e) / 2);
    const std::uint32_t upper = table[m >> 7] | static_cast<std::uint32_t>((half + 1023) << 20);
    return std::bit_cast<double>((static_cast<std::uint64_t>(upper) << 32) | low);
}

// --- the run ---------------------------------------------------------------------------

void cPreviewRun::clear()
{
    points.clear();
    seeded = 0;
    seededAt = 0;
    speedChoice = 0;
    speedBefore = 0.5;
    mediaWidth = 0;
    mediaLength = 0;
    hasMediaSize = false;
    measured = false;
    measures = PreviewMeasures();
    timeTable.clear();
    shortened = false;
}

void cPreviewRun::grow()
{
    constexpr std::size_t kFirstRoom = std::size_t{1} << 16;
    reserveLarge(points, std::min(kMostMoves, std::max(kFirstRoom, 2 * points.capacity())));
}

bool cPreviewRun::measure(const PreviewStop& stopped)
{
    measured = false;
    PreviewMeasures m;
    if (!measurePreview(points, m.figures, stopped))
        return false;
    m.speed = playbackSpeed(speedChoice, speedBefore, m.figures.length(), m.figures.width());
    m.segments = fillTimeTable(points, m.speed, timeTable, stopped);
    if (m.segments < 0)
        return false;
    measures = m;
    measured = true;
    return true;
}

} // namespace trv::dialogs

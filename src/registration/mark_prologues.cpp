#include "registration/mark_prologues.h"

#include "device/driver.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace trv {

namespace {

constexpr char kEsc = 27;
constexpr char kEtx = 3;

// One command formatted with the C library's rules (no locale: only whole
// numbers and fixed characters are printed).
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[256] = {};
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

} // namespace

long deviceUnits(double mm, double unitsPerMm)
{
    const double product = mm * unitsPerMm;
    if (std::isnan(product))
        return 0;
    // 2^63 is exactly representable; every double below it fits a long.
    constexpr double limit = 9223372036854775808.0;
    if (product >= limit)
        return LONG_MAX;
    if (product <= -limit)
        return LONG_MIN;
    const double truncated = std::trunc(std::round(product * 1e6) / 1e6);
    if (truncated >= limit)
        return LONG_MAX;
    return static_cast<long>(truncated);
}

std::string gccPrologue(const GccMarkSettings& s, double xUnits, double yUnits)
{
    // The design's size as the job's coordinates place it: rounded as the
    // driver rounds them (a truncation told the cutter 1681 units for a cut
    // that spans 1682).
    const long width = static_cast<long>(roundAway(s.designSize.x * xUnits));
    const long height = static_cast<long>(roundAway(s.designSize.y * yUnits));
    std::string out = format("%c.D4;0;0;%ld:", kEsc, deviceUnits(s.markLength, xUnits));
    out += format("%c.D1;%ld;%ld:", kEsc, width, height);
    if (s.useSegmental)
        out += format("%c.D2;%ld;%ld;%ld;%ld:", kEsc, width, height, deviceUnits(s.stepX, xUnits),
                      deviceUnits(s.stepY, yUnits));
    if (s.useCopies)
        out += format("%c.D3;%d;%d;%ld:", kEsc, s.copiesX, s.copiesY, deviceUnits(s.spacing, xUnits));
    return out;
}

std::string graphtecBlock(const GraphtecMarkSettings& s, double xUnits, double yUnits)
{
    const long distanceX = deviceUnits(s.distanceX, xUnits);
    const long distanceY = deviceUnits(s.distanceY, xUnits);
    std::string reading;
    switch (s.readingPoints) {
    case 0:
        reading = format("TB22,%ld%c", distanceX, kEtx);
        break;
    case 1:
        reading = format("TB23,%ld,%ld,%c", distanceX, distanceY, kEtx);
        break;
    case 2:
        reading = format("TB24,%ld,%ld,%c", distanceX, distanceY, kEtx);
        break;
    default:
        break;
    }
    const double blockDistance = s.useBlockDistance ? s.blockDistance : 0.0;
    std::string out = format("TB99%cTB50,%d%cTB57,%d,%d%c", kEtx, s.orientation, kEtx, s.columns, s.rows, kEtx);
    out += format("TB59,%ld,%ld%cTB52,%d%c", deviceUnits(blockDistance, xUnits), deviceUnits(blockDistance, yUnits),
                  kEtx, s.markType, kEtx);
    out += format("TB51,%ld%cTB55,1%c", deviceUnits(s.markLength, xUnits), kEtx, kEtx);
    out += reading;
    out += format("%cTB99%c", kEtx, kEtx);
    return out;
}

} // namespace trv

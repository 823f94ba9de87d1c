#pragma once
// Whether a head coordinate lies on the media the cutter holds, along one
// axis: within the media's size either way from the origin (a relative
// origin may stand anywhere on it), give or take a thousandth of a
// millimetre. A coordinate that is not finite never does; a size that is not
// known (0 or not finite) holds every finite coordinate. Millimetres.

#include <cmath>

namespace trv {

inline bool isOnMediaAxis(double v, double size)
{
    constexpr double kTolerance = 0.001;
    if (!std::isfinite(v))
        return false;
    const bool known = size > 0 && std::isfinite(size);
    return !known || (v <= size + kTolerance && v >= -size - kTolerance);
}

} // namespace trv

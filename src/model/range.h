#pragma once
// An axis-aligned bounding box in millimetres. The corners are only ordered
// (min <= max per axis) once normalised by setMinMaxRange; a path that has
// been cleared but not measured holds the "empty" range (see cPath).

#include "model/point.h"

namespace trv {

struct tvRange {
    tvPoint min;
    tvPoint max;

    constexpr tvRange() = default;
    constexpr tvRange(const tvPoint& lo, const tvPoint& hi) : min(lo), max(hi) {}

    // Rounds value to the given number of decimals, halves away from zero, by
    // scaling to one extra decimal, adding or subtracting 5 and truncating.
    // No decimal correction is made: 1.005 becomes 1.0 at 2 decimals because
    // the double nearest to 1.005 lies below it. NaN and infinities pass
    // through unchanged. Reads nothing of any range.
    static double round(double value, int decimals);

    // A copy of r with min = (smaller x, smaller y) and max = (larger x,
    // larger y) of its two corners; the corners' flags are 0. Where one of
    // two compared values is NaN the other is taken (C fmin/fmax).
    static tvRange setMinMaxRange(const tvRange& r);

    // True when this range and other overlap or touch. This range's
    // coordinates are first rounded to 2 decimals and normalised; other is
    // normalised without rounding. Changes neither range.
    bool unionRange(const tvRange& other) const;

    // True when p lies exactly on one of the four border lines (x equal to
    // min.x or max.x, or y equal to min.y or max.y); no tolerance.
    bool ptOnRange(const tvPoint& p) const;
};

} // namespace trv

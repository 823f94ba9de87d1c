#pragma once
// Rotation of a closed point list: an outline whose last point repeats its
// first (within a few thousandths of a millimetre). Rotating moves the start
// to the next (or previous) vertex and keeps the outline closed, so the same
// points are cut in the same order from another place.
//
// Rotations that search for a start are bounded to one full turn: on a list
// where no vertex qualifies they end where they began instead of going
// round for ever.

#include "model/list.h"
#include "model/point.h"

#include <cstddef>

namespace trv {

// Start one vertex later: the first point is dropped and a copy of the new
// first point closes the list. Lists of fewer than two points stay as they
// are.
inline void rotateClosedForward(tvList<tvPoint>& points)
{
    if (points.size() < 2)
        return;
    points.pop_front();
    points.push_back(points.front());
}

// Start one vertex earlier: the closing point is dropped and a copy of the
// new last point opens the list.
inline void rotateClosedBack(tvList<tvPoint>& points)
{
    if (points.size() < 2)
        return;
    points.pop_back();
    points.push_front(points.back());
}

// Rotates forward until stop(points) holds, testing before each rotation,
// for at most one full turn (one rotation per vertex). True when stop held;
// false after a full turn without it, the list then starting at its first
// vertex again.
template <typename Stop>
bool rotateClosedUntil(tvList<tvPoint>& points, Stop stop)
{
    const std::size_t vertices = points.size() < 2 ? 0 : points.size() - 1;
    for (std::size_t turn = 0; turn < vertices; ++turn) {
        if (stop(static_cast<const tvList<tvPoint>&>(points)))
            return true;
        rotateClosedForward(points);
    }
    return stop(static_cast<const tvList<tvPoint>&>(points));
}

} // namespace trv

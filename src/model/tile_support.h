#pragma once
// Comparisons shared by the tile grid's sources (tiles.cpp, tile_index.cpp,
// tile_editing.cpp, tile_drawing.cpp). Internal to the tile grid.

#include "model/range.h"

namespace trv::tiles_detail {

// Two coordinates are equal when their difference lies strictly between
// -0.001 and 0.001 (cTiles::kTolerance).
inline bool nearlyEqual(double a, double b)
{
    const double d = a - b;
    return d > -0.001 && d < 0.001;
}

inline tvRange normalized(const tvRange& r)
{
    return tvRange::setMinMaxRange(r);
}

// The ranges overlap or touch (borders included); neither is normalised.
inline bool overlaps(const tvRange& a, const tvRange& b)
{
    return b.min.y <= a.max.y && b.max.y >= a.min.y && b.min.x <= a.max.x && b.max.x >= a.min.x;
}

} // namespace trv::tiles_detail

#pragma once
// Where a design's outlines lie in the ranges laid out around them. Every
// path's range (cPath::calculateRange, cTrelvic::getPathRange) carries
// 0.01 mm on each side unless PathTightRange is set, and so do the image
// range and the tiles at its edges: the grid and the marks are laid out
// with it. The sizes a user reads are the outlines'.

#include "model/point.h"
#include "model/range.h"

namespace trv {

// The margin a path's range carries on each side unless PathTightRange is set.
constexpr double kPathRangeMargin = 0.01;

// How far the image range (its size imageSize) reaches beyond the design's
// outlines (designSize, as cut) on each side: half the difference. A
// difference no range's margin makes (the range not measured since the
// design changed) counts as none, and the tiles keep their whole extent.
inline tvPoint outlineMargin(const tvPoint& imageSize, const tvPoint& designSize)
{
    const auto half = [](double whole, double outlines) {
        const double m = (whole - outlines) / 2;
        return m >= 0.0 && m <= kPathRangeMargin + 1e-9 ? m : 0.0;
    };
    return tvPoint(half(imageSize.x, designSize.x), half(imageSize.y, designSize.y));
}

// The part of a tile that the outlines can fill: the tile less margin.x on
// each side that is the image range's own left or right side and margin.y
// on its bottom or top (closer than 0.001 mm), both ranges in one frame.
// The margin is outlineMargin's.
inline tvRange tileOutlinePart(const tvRange& tile, const tvRange& image, const tvPoint& margin)
{
    const auto same = [](double a, double b) { return a - b > -0.001 && a - b < 0.001; };
    tvRange r = tile;
    if (same(r.min.x, image.min.x))
        r.min.x += margin.x;
    if (same(r.max.x, image.max.x))
        r.max.x -= margin.x;
    if (same(r.min.y, image.min.y))
        r.min.y += margin.y;
    if (same(r.max.y, image.max.y))
        r.max.y -= margin.y;
    return r;
}

} // namespace trv

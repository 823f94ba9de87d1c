#pragma once
// Where a design's outlines lie in the ranges laid out around them. Every
// path's range (cPath::calculateRange, cTrelvic::getPathRange) carries
// 0.01 mm on each side unless PathTightRange is set, and so do the image
// range and the tiles at its edges: the grid and the marks are laid out
// with it. The sizes a user reads are the outlines'.

#include "model/point.h"
#include "model/range.h"

namespace trv {

// The part of a tile that the outlines can fill: the tile less margin.x on
// each side that is the image range's own left or right side and margin.y
// on its bottom or top (closer than 0.001 mm), both ranges in one frame.
// The margin is half the image size less the design's size as cut.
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

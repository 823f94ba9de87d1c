// How a tile grid is painted over the design: the grid's borders with their
// overlap guides and the crosses over switched-off and oversized tiles, or
// the free tiles, or the frame of a free tile being dragged out. The work
// area hands in a TileCanvas over its graphics context.
#include "model/tiles.h"

#include "model/tile_index.h"
#include "model/tile_support.h"

namespace trv {

using tiles_detail::nearlyEqual;
using tiles_detail::normalized;
using tiles_detail::overlaps;

namespace {

TilePen penOf(int style)
{
    switch (style) {
    case cTiles::BorderIrregular:
        return {255, 0, 0, 255, true};
    case cTiles::BorderSelected:
        return {0, 0, 255, 255, false};
    case cTiles::BorderOverlap:
        return {255, 0, 0, 64, true};
    case cTiles::BorderTile:
    default:
        return {0, 0, 255, 255, true};
    }
}

void strokeRange(TileCanvas& gc, const tvRange& r)
{
    const tvPoint corners[4][2] = {
        {r.min, {r.max.x, r.min.y}}, // lower
        {{r.min.x, r.max.y}, r.max}, // upper
        {{r.max.x, r.min.y}, r.max}, // right
        {r.min, {r.min.x, r.max.y}}, // left
    };
    for (const auto& side : corners)
        gc.strokeLine(gc.toWindow(side[0]), gc.toWindow(side[1]));
}

} // namespace

void cTiles::drawLine(int style, TileCanvas& gc, const tvPoint& p1, const tvPoint& p2, const tvRange& ir) const
{
    if (!overlaps(tvRange(p1, p2), ir))
        return;
    if (style == BorderOverlap && !gc.isShowOverlap())
        return;
    gc.setPen(penOf(style));
    gc.strokeLine(gc.toWindow(p1), gc.toWindow(p2));
}

void cTiles::drawBorderLine(int style, TileCanvas& gc, const tvPoint& p1, const tvPoint& p2) const
{
    if (doc)
        drawLine(style, gc, p1, p2, doc->getImageRange());
}

void cTiles::drawSegment(const Segment& s, TileCanvas& gc, const tvRange& ir) const
{
    drawLine(s.style, gc, s.p1, s.p2, ir);
    if (s.style != BorderTile)
        return;
    // Guides on both sides of an inner border, as far apart as the overlap
    // of that axis; the image's own edges get none.
    const double at = s.vertical ? s.p1.x : s.p1.y;
    const double lo = s.vertical ? ir.min.x : ir.min.y;
    const double hi = s.vertical ? ir.max.x : ir.max.y;
    if (nearlyEqual(at, lo) || nearlyEqual(at, hi))
        return;
    const tvPoint ov = doc->getTileOverlap();
    for (double side : {-1.0, 1.0}) {
        tvPoint a = s.p1;
        tvPoint b = s.p2;
        if (s.vertical) {
            a.x += side * ov.x;
            b.x += side * ov.x;
        } else {
            a.y += side * ov.y;
            b.y += side * ov.y;
        }
        drawLine(BorderOverlap, gc, a, b, ir);
    }
}

void cTiles::drawTile(int i, TileCanvas& gc) const
{
    if (!isLive(i) || !doc)
        return;
    Segment segments[kMaxSegments];
    const int n = segmentsOf(i, linksOf(i), segments);
    const tvRange ir = doc->getImageRange();
    for (int s = 0; s < n; ++s)
        drawSegment(segments[s], gc, ir);
}

void cTiles::draw(TileCanvas& gc)
{
    if (!ranges || count <= 0 || !doc)
        return;
    const tvRange ir = doc->getImageRange();
    // The lower and right borders come from the tiles.
    drawLine(BorderTile, gc, ir.min, tvPoint(ir.min.x, maxPoint.y), ir);
    drawLine(BorderTile, gc, tvPoint(ir.min.x, maxPoint.y), maxPoint, ir);

    const TileIndex index(*this);
    Segment segments[kMaxSegments];
    for (int r = 0; r < count; ++r) {
        const int n = segmentsOf(r, linksOf(r, &index), segments);
        for (int s = 0; s < n; ++s)
            drawSegment(segments[s], gc, ir);
    }
    drawTileStates(gc);
}

void cTiles::drawTileStates(TileCanvas& gc)
{
    if (!ranges || !doc)
        return;
    updateExcludedStates();
    const tvRange ir = doc->getImageRange();
    for (int i = 0; i < count; ++i) {
        const std::int64_t s = states[i];
        if (!(s & (TileSelected | TileExcluded)))
            continue;
        const int style = (s & TileSelected) ? BorderSelected : BorderIrregular;
        const tvRange& t = ranges[i];
        drawLine(style, gc, tvPoint(t.min.x, t.max.y), tvPoint(t.max.x, t.min.y), ir);
        drawLine(style, gc, t.min, t.max, ir);
    }
}

void cTiles::drawFreeTiles(TileCanvas& gc) const
{
    gc.setPen(penOf(BorderTile));
    for (const tvRange& r : freeTiles)
        strokeRange(gc, r);
}

void cTiles::drawDragFrame(TileCanvas& gc) const
{
    gc.setPen(penOf(BorderTile));
    strokeRange(gc, normalized(tvRange(dragStart, dragEnd)));
}

} // namespace trv

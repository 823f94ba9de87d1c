// What the work area's mouse does with a tile grid: the border under the
// mouse, picking and switching tiles, moving borders with their split-line
// preview, the row helpers and the free tiles.
#include "model/tiles.h"

#include "model/tile_index.h"
#include "model/tile_support.h"

#include <cmath>

namespace trv {

using tiles_detail::nearlyEqual;
using tiles_detail::normalized;
using tiles_detail::overlaps;

namespace {

std::int64_t toPixel(double v)
{
    return std::isfinite(v) ? std::llround(v) : 0;
}

} // namespace

bool cTiles::pickRange(long x, long y, int radius, tvRange& out) const
{
    const TileView* view = doc ? doc->getTileView() : nullptr;
    if (!view)
        return false;
    const double dx = x;
    const double dy = y;
    out = normalized(
        tvRange(view->screenToModel(dx - radius, dy - radius), view->screenToModel(dx + radius, dy + radius)));
    return true;
}

bool cTiles::lastMousePoint(tvPoint& out) const
{
    const TileView* view = doc ? doc->getTileView() : nullptr;
    if (!view)
        return false;
    long x = 0;
    long y = 0;
    view->getLastMousePosition(x, y);
    out = view->screenToModel(static_cast<double>(x), static_cast<double>(y));
    return true;
}

cTiles::Links cTiles::linksOf(int r, const TileIndex* index) const
{
    Links l;
    if (!isLive(r))
        return l;
    l.k = index ? index->findOffsetRow(r) : findOffsetRow(r);
    l.aligned = l.k != 0 && (index ? index->hasAlignedBorder(l.k, r) : hasAlignedBorder(l.k, r));
    if (r + 1 < count) {
        const tvRange& a = ranges[r];
        const tvRange& n = ranges[r + 1];
        l.nextOverlaps = nearlyEqual(n.min.y, a.min.y) && nearlyEqual(n.max.y, a.max.y)
                         && a.max.x - n.min.x > kTolerance;
    }
    return l;
}

int cTiles::segmentsOf(int r, const Links& l, Segment out[kMaxSegments]) const
{
    const tvRange& t = ranges[r];
    // Where a vertical border ends: below the offset next row when a tile
    // of it ends at this border, else at the tile's top.
    const double top = l.aligned ? ranges[l.k].min.y : t.max.y;
    if (l.nextOverlaps) {
        const tvRange& n = ranges[r + 1];
        if (l.k != 0) { // A
            out[0] = {{n.min.x, t.min.y}, {n.min.x, top}, HitRightBorder, BorderTile, true};
            out[1] = {{t.min.x, t.min.y}, {n.min.x, t.min.y}, HitLowerBorder, BorderTile, false};
            out[2] = {{t.min.x, t.max.y}, {n.min.x, t.max.y}, HitUpperBorder, BorderIrregular, false};
            out[3] = {{t.max.x, t.min.y}, {t.max.x, top}, HitOverlapEdge, BorderIrregular, true};
            return 4;
        }
        // B
        out[0] = {{t.min.x, t.min.y}, {n.min.x, t.min.y}, HitLowerBorder, BorderTile, false};
        out[1] = {{n.min.x, n.min.y}, {n.min.x, n.max.y}, HitRightBorder, BorderTile, true};
        out[2] = {{t.max.x, t.min.y}, {t.max.x, t.max.y}, HitOverlapEdge, BorderIrregular, true};
        return 3;
    }
    if (l.k != 0) { // C
        out[0] = {{t.max.x, t.min.y}, {t.max.x, top}, HitRightBorder, BorderTile, true};
        out[1] = {{t.min.x, t.min.y}, {t.max.x, t.min.y}, HitLowerBorder, BorderTile, false};
        out[2] = {{t.min.x, t.max.y}, {t.max.x, t.max.y}, HitUpperBorder, BorderIrregular, false};
        return 3;
    }
    // D: every tile of a computed grid
    out[0] = {{t.min.x, t.min.y}, {t.max.x, t.min.y}, HitLowerBorder, BorderTile, false};
    out[1] = {{t.max.x, t.min.y}, {t.max.x, t.max.y}, HitRightBorder, BorderTile, true};
    return 2;
}

int cTiles::hitTest(long x, long y, int radius) const
{
    tvRange pick;
    if (!ranges || count <= 0 || !pickRange(x, y, radius, pick))
        return HitNothing;
    // The image edges come before any tile border.
    const tvRange ir = doc->getImageRange();
    if (overlaps(tvRange(ir.min, tvPoint(ir.min.x, ir.max.y)), pick))
        return HitImageLeft;
    if (overlaps(tvRange(ir.min, tvPoint(ir.max.x, ir.min.y)), pick))
        return HitImageBottom;
    if (overlaps(tvRange(tvPoint(ir.max.x, ir.min.y), ir.max), pick))
        return HitImageRight;
    if (overlaps(tvRange(tvPoint(ir.min.x, ir.max.y), ir.max), pick))
        return HitImageTop;

    const TileIndex index(*this);
    Segment segments[kMaxSegments];
    for (int r = 0; r < count; ++r) {
        const int n = segmentsOf(r, linksOf(r, &index), segments);
        for (int s = 0; s < n; ++s)
            if (overlaps(tvRange(segments[s].p1, segments[s].p2), pick))
                return segments[s].hitCode;
    }
    return HitNothing;
}

int cTiles::getTileAt(long x, long y, int* index, int mode, int radius) const
{
    int found = -1;
    int result = 0;
    tvRange pick;
    if (mode != 0 && ranges && pickRange(x, y, radius, pick)) {
        for (int i = 0; i < count; ++i) {
            if (!overlaps(ranges[i], pick))
                continue;
            found = i;
            if (mode == 2)
                result = findOffsetRow(i) != 0 ? 2 : 1;
            else
                result = i + 1 < count && ranges[i].max.x > ranges[i + 1].min.x ? 2 : 1;
            break;
        }
    }
    if (index)
        *index = found;
    return result;
}

void cTiles::toggleTileAt(long x, long y, bool select, bool toggle)
{
    tvRange pick;
    if (!ranges || !pickRange(x, y, 0, pick))
        return;
    for (int i = 0; i < count; ++i) {
        const tvRange& t = ranges[i];
        if (!(pick.min.x >= t.min.x && pick.min.y >= t.min.y && pick.max.x <= t.max.x && pick.max.y <= t.max.y))
            continue;
        std::int64_t& s = states[i];
        if (s & TileExcluded)
            return;
        if (toggle)
            s ^= TileSelected;
        else if (select)
            s |= TileSelected;
        else
            s &= ~static_cast<std::int64_t>(TileSelected);
        return;
    }
}

void cTiles::moveTileBorder(int i, long x, long y, bool vertical)
{
    const TileView* view = doc ? doc->getTileView() : nullptr;
    if (!isLive(i) || !view)
        return;
    tvPoint p = view->screenToModel(static_cast<double>(x), static_cast<double>(y));
    const bool single = doc->isSingleTileDrag();
    if (vertical) {
        ranges[i].max.x = p.x;
        if (i + 1 < count) {
            if (!single)
                ranges[i + 1].min.x = ranges[i].max.x;
            // A border never opens a gap; a single tile only grows into its
            // neighbour.
            if (ranges[i + 1].min.x > ranges[i].max.x)
                ranges[i].max.x = ranges[i + 1].min.x;
        }
    } else {
        int rowEnd = i;
        while (rowEnd + 1 < count && nearlyEqual(ranges[rowEnd + 1].max.y, ranges[i].max.y))
            ++rowEnd;
        const int j = rowEnd + 1;
        int nextEnd = j;
        while (nextEnd + 1 < count && nearlyEqual(ranges[nextEnd + 1].max.y, ranges[j].max.y))
            ++nextEnd;
        if (single && j < count)
            p.y = std::max(p.y, ranges[j].min.y);
        for (int k = i; k <= rowEnd; ++k)
            ranges[k].max.y = p.y;
        if (!single && j < count)
            for (int k = j; k <= nextEnd; ++k)
                ranges[k].min.y = p.y;
    }
    updateExcludedStates();
}

void cTiles::updateSplitLine(int i, bool vertical, double v)
{
    TileView* view = doc ? doc->getTileView() : nullptr;
    if (!ranges || !view)
        return;
    const tvRange ir = doc->getImageRange();
    tvPoint p1;
    tvPoint p2;
    if (vertical) {
        p1 = tvPoint(v, ir.min.y);
        p2 = tvPoint(v, maxPoint.y);
    } else {
        bool blocked = false;
        if (isLive(i)) {
            const int j = findNextRowTile(i, ranges[i].max.x);
            if (j != -1 && v > ranges[j].max.y)
                blocked = true;
            if (dragMode == 2 && i + 1 < count && ranges[i + 1].min.y > v)
                blocked = true;
        }
        if (!blocked) {
            p1 = tvPoint(ir.min.x, v);
            p2 = tvPoint(maxPoint.x, v);
        }
    }
    // The overlay draws in window pixels.
    const tvPoint s1 = view->modelToWindow(p1);
    const tvPoint s2 = view->modelToWindow(p2);
    view->setSplitLine(toPixel(s1.x), toPixel(s1.y), toPixel(s2.x), toPixel(s2.y));
}

int cTiles::findNextRowTile(int i, double x) const
{
    if (!isLive(i))
        return -1;
    int runStart = i + 1;
    bool changed = false;
    for (int k = i + 1; k < count; ++k) {
        if (!nearlyEqual(ranges[k].min.y, ranges[runStart].min.y)) {
            if (changed)
                return -1; // past the following row
            changed = true;
            runStart = k;
        }
        if (nearlyEqual(ranges[k].max.x, x))
            return k;
    }
    return -1;
}

int cTiles::findPrevRowTile(int i) const
{
    if (!isLive(i))
        return -1;
    const double a = ranges[i].max.x;
    int idx = i;
    int runStart = i;
    bool pending = false;
    for (int k = i; k >= 0; --k) {
        if (!nearlyEqual(ranges[k].min.y, ranges[runStart].min.y)) {
            if (pending)
                return idx;
            pending = true;
            runStart = k;
        }
        if (pending && nearlyEqual(ranges[k].max.x, a)) {
            idx = k;
            pending = false;
        }
    }
    return idx;
}

int cTiles::getRowStart(int i) const
{
    if (!isLive(i))
        return -1;
    while (i > 0 && nearlyEqual(ranges[i - 1].min.y, ranges[i].min.y))
        --i;
    return i;
}

bool cTiles::isNarrowGap(int i) const
{
    if (!isLive(i) || i >= count - 2)
        return true;
    const double segmX = doc ? doc->getSegmSize().x : 0.0;
    return !(ranges[i + 2].min.x - ranges[i].min.x > segmX);
}

void cTiles::beginFreeTile()
{
    lastMousePoint(dragStart);
}

void cTiles::updateFreeTile()
{
    lastMousePoint(dragEnd);
}

void cTiles::addFreeTile()
{
    if (!lastMousePoint(dragEnd))
        return;
    // A click or a short slip of the mouse is no tile.
    if (std::abs(dragStart.x - dragEnd.x) <= 2 && std::abs(dragStart.y - dragEnd.y) <= 2)
        return;
    freeTiles.push_back(normalized(tvRange(dragStart, dragEnd)));
}

void cTiles::removeFreeTileAt()
{
    TileView* view = doc ? doc->getTileView() : nullptr;
    if (!view)
        return;
    long x = 0;
    long y = 0;
    view->getLastMousePosition(x, y);
    tvRange pick;
    pickRange(x, y, 3, pick);
    for (auto it = freeTiles.begin(); it != freeTiles.end(); ++it) {
        if (overlaps(*it, pick)) {
            freeTiles.erase(it);
            break;
        }
    }
    view->refresh();
}

} // namespace trv

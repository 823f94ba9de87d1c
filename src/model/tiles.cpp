#include "model/tiles.h"

#include "model/tile_outline.h"
#include "model/tile_support.h"

#include <algorithm>
#include <cmath>

namespace trv {

using tiles_detail::nearlyEqual;
using tiles_detail::normalized;
using tiles_detail::overlaps;

// The default for a host without its own: every point through the forward
// transform, the cubic expanded from its Bernstein form.
void LayerHost::getSegmentCoefficients(const cPath& path, cPath::NodeList::const_iterator node, double x[4],
                                       double y[4])
{
    const auto prev = path.getNodes().getPrevious(node);
    const tvPoint p[4] = {
        transformPoint(prev->getPoint(), true, true),
        node->isLine() ? transformPoint(prev->getPoint(), true, true) : transformPoint(node->getBez1(), true, true),
        node->isLine() ? transformPoint(node->getPoint(), true, true) : transformPoint(node->getBez2(), true, true),
        transformPoint(node->getPoint(), true, true),
    };
    // B(t) = sum of the points weighted by (1, 3, 3, 1) t^k (1 - t)^(3 - k).
    static constexpr double basis[4][4] = {{1, 0, 0, 0}, {-3, 3, 0, 0}, {3, -6, 3, 0}, {-1, 3, -3, 1}};
    for (int power = 0; power < 4; ++power) {
        x[power] = y[power] = 0.0;
        for (int k = 0; k < 4; ++k) {
            x[power] += basis[power][k] * p[k].x;
            y[power] += basis[power][k] * p[k].y;
        }
    }
}

cTiles::cTiles(LayerHost* document) : doc(document) {}

cTiles::~cTiles() = default;

long cTiles::allocate()
{
    // value-initialised: zero ranges, states 0
    ranges = std::make_unique<tvRange[]>(kCapacity);
    states = std::make_unique<std::int64_t[]>(kCapacity);
    savedRanges = std::make_unique<tvRange[]>(kCapacity);
    savedStates = std::make_unique<std::int64_t[]>(kCapacity);
    savedValid = false;
    return 0;
}

long cTiles::release()
{
    ranges.reset();
    states.reset();
    savedRanges.reset();
    savedStates.reset();
    savedValid = false;
    return 0;
}

void cTiles::setTileCount(long n)
{
    count = std::clamp<long>(n, 0, kCapacity - 1);
    // The caller's tiles replace whatever grid was refused before.
    refusal = GridRefusal::None;
    announcedRefusal = GridRefusal::None;
    updateExcludedStates();
}

tvPoint cTiles::getMaxPoint(int mode) const
{
    switch (mode) {
    case 0:
    case 1:
        return maxPoint;
    case 2:
        return doc ? doc->toDocumentPoint(maxPoint) : maxPoint;
    default:
        return tvPoint();
    }
}

tvRange cTiles::getTileRange(int i, int mode, bool viewUpward, bool rotate90) const
{
    if (!ranges || i < 0 || i >= count)
        return tvRange();
    const tvRange& r = ranges[i];
    switch (mode) {
    case 0:
        return r;
    case 1:
        return toOutputOrientation(r, viewUpward, rotate90);
    case 2:
        if (!doc)
            return r;
        return tvRange(doc->toDocumentPoint(r.min), doc->toDocumentPoint(r.max));
    default:
        return tvRange();
    }
}

tvRange cTiles::toOutputOrientation(const tvRange& r, bool viewUpward, bool rotate90)
{
    if (viewUpward && !rotate90)
        return normalized(tvRange(tvPoint(r.min.y, -r.max.x), tvPoint(r.max.y, -r.min.x)));
    return r;
}

GridRefusal cTiles::takeRefusalNotice()
{
    if (refusalNoticed)
        return GridRefusal::None;
    refusalNoticed = true;
    return refusal;
}

void cTiles::refuseGrid(const tvRange& imageRange, GridRefusal why)
{
    if (!ranges)
        return;
    count = 1;
    ranges[0] = normalized(imageRange);
    states[0] = TileExcluded;
    maxPoint = ranges[0].max;
    refusal = why == GridRefusal::None ? GridRefusal::TooManyTiles : why;
    // The grid is laid out again whenever the image range is measured: the
    // same refusal again is no news until a grid was laid out in between.
    if (refusal != announcedRefusal) {
        announcedRefusal = refusal;
        refusalNoticed = false;
    }
}

cTiles::Layout cTiles::layoutFor(const tvPoint& s, const GridSettings& settings, bool viewUpward)
{
    const tvPoint segm = settings.segment;
    const tvPoint ov = settings.overlap;
    const double w = settings.weedFrameDistance;
    const double m = settings.mountingFrameDistance;

    // Steps along x and y: the segment less the weed-frame margins and the
    // mounting frame, then the overlaps, only on an axis that needs more
    // than one tile. Viewed upward the media's axes are exchanged, the
    // overlaps with them. Each axis needs its overlap when its own size
    // exceeds its own step: viewed upward, a wide design of little height
    // used to keep whole steps between overlaps, and every tile with an
    // overlap on both sides was too large for the segment and never cut.
    // The overlap is decided on the step the frames leave: decided before
    // the mounting frame was taken off, a design exactly one segment long
    // got two tiles without the overlap in the step, and the first, with
    // its overlap and frames, was larger than the segment and never cut.
    Layout layout;
    if (!isUsableOverlap(ov)) {
        // Taken off a step, a negative overlap makes tiles larger than the
        // segment: the whole design would be one tile that is never cut.
        layout.refusal = GridRefusal::NegativeOverlap;
        return layout;
    }
    const double frames = 2 * w + (settings.useMountingFrame ? 2 * m : 0.0);
    double tx = (viewUpward ? segm.y : segm.x) - frames;
    double ty = (viewUpward ? segm.x : segm.y) - frames;
    if (s.x > tx)
        tx -= 2 * (viewUpward ? ov.y : ov.x);
    if (s.y > ty)
        ty -= 2 * (viewUpward ? ov.x : ov.y);

    // A segment no larger than its margins has no meaningful grid, and a
    // grid of kCapacity tiles or more cannot be held: one excluded tile
    // stands for the design instead of whatever tile 0 held before.
    if (!(tx > 0) || !(ty > 0)) {
        layout.refusal = GridRefusal::SegmentTooSmall;
        return layout;
    }
    // At least one tile per axis: a design narrower than 0.005 mm rounds to
    // a size of 0 but still has to be cut.
    layout.tx = tx;
    layout.ty = ty;
    layout.cols = std::max(1.0, std::ceil(s.x / tx));
    layout.rows = std::max(1.0, std::ceil(s.y / ty));
    if (!(layout.cols * layout.rows < kCapacity))
        layout.refusal = GridRefusal::TooManyTiles;
    return layout;
}

long cTiles::refusalText(GridRefusal why)
{
    switch (why) {
    case GridRefusal::TooManyTiles: return TEXT_TOO_MANY_TILES;
    case GridRefusal::SegmentTooSmall: return TEXT_SEGMENT_TOO_SMALL;
    case GridRefusal::NegativeOverlap: return TEXT_NEGATIVE_OVERLAP;
    case GridRefusal::None: break;
    }
    return 0;
}

GridRefusal cTiles::refusalFor(LayerHost& host, const GridSettings& settings)
{
    if (!isUsableOverlap(settings.overlap))
        return GridRefusal::NegativeOverlap;
    const tvPoint s0 = host.getImageSize();
    if ((s0.x > -kTolerance && s0.x < kTolerance) || (s0.y > -kTolerance && s0.y < kTolerance))
        return GridRefusal::None; // no design: calculateTiles lays out nothing
    if (!std::isfinite(s0.x) || !std::isfinite(s0.y))
        return GridRefusal::TooManyTiles;
    const tvPoint margin = host.getOutlineMargin();
    const tvPoint s(tvRange::round(s0.x - 2 * margin.x, 2), tvRange::round(s0.y - 2 * margin.y, 2));
    return layoutFor(s, settings, host.isViewUpward()).refusal;
}

void cTiles::calculateTiles()
{
    weedFrameMargin = false;
    if (!ranges || !doc)
        return;

    const tvPoint s0 = doc->getImageSize();
    if ((s0.x > -kTolerance && s0.x < kTolerance) || (s0.y > -kTolerance && s0.y < kTolerance))
        return; // nothing to lay out: the grid stays as it was

    count = 1;
    std::fill_n(states.get(), kCapacity, 0);
    refusal = GridRefusal::None;
    const tvRange ir = doc->getImageRange();
    if (!std::isfinite(s0.x) || !std::isfinite(s0.y)) {
        refuseGrid(ir, GridRefusal::TooManyTiles);
        return;
    }

    // The grid is laid out on the outlines, which are what is cut: sized on
    // the image range, whose ranges' margin makes a design a whole number of
    // steps long 0.02 mm longer, it had an extra tile of that width, cut as
    // a piece of its own. The tiles at the outlines' edges reach out to the
    // image range's afterwards, so that they still hold every path's range.
    const tvPoint margin = doc->getOutlineMargin();
    const tvRange outlines(tvPoint(ir.min.x + margin.x, ir.min.y + margin.y),
                           tvPoint(ir.max.x - margin.x, ir.max.y - margin.y));

    // Both distances come from config.xml at each call, as the dialogs that
    // change them write the file.
    GridSettings settings;
    settings.segment = doc->getSegmSize();
    settings.overlap = doc->getTileOverlap();
    settings.weedFrameDistance = doc->getMaxWeedFrameDistance();
    settings.mountingFrameDistance = doc->getMountingFrameDistance();
    settings.useMountingFrame = doc->isUseMountingFrame();
    const tvPoint segm = settings.segment;
    const tvPoint ov = settings.overlap;
    const double w = settings.weedFrameDistance;
    const double m = settings.mountingFrameDistance;
    const bool useMounting = settings.useMountingFrame;
    const bool viewUpward = doc->isViewUpward();

    const tvPoint s(tvRange::round(s0.x - 2 * margin.x, 2), tvRange::round(s0.y - 2 * margin.y, 2));
    weedFrameMargin = s.y > (viewUpward ? segm.x : segm.y) - 2 * w && s.y <= segm.y;

    const Layout layout = layoutFor(s, settings, viewUpward);
    if (layout.refusal != GridRefusal::None) {
        refuseGrid(ir, layout.refusal);
        return;
    }
    const double tx = layout.tx;
    const double ty = layout.ty;
    const double colsReal = layout.cols;
    const double rowsReal = layout.rows;
    announcedRefusal = GridRefusal::None;
    const int cols = static_cast<int>(colsReal);
    const int rows = static_cast<int>(rowsReal);

    bool columnFlag = false;
    bool rowFlag = false;
    double maxX = -1e20;
    double maxY = -1e20;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            tvRange& t = ranges[r * cols + c];
            t.min.x = outlines.min.x + c * tx;
            t.max.x = std::min(t.min.x + tx, outlines.max.x);
            t.min.y = outlines.min.y + r * ty;
            t.max.y = std::min(t.min.y + ty, outlines.max.y);
            t.min.flags = t.max.flags = 0;
            if (cols > 1 && nearlyEqual(t.max.x, outlines.max.x))
                columnFlag = true;
            if (rows > 1 && nearlyEqual(t.max.y, outlines.max.y))
                rowFlag = true;
            maxX = std::max(maxX, t.max.x);
            maxY = std::max(maxY, t.max.y);
        }
    }
    const int n = cols * rows;
    count = n;
    maxPoint = tvPoint(maxX, maxY);

    const double mounting = useMounting ? 2 * m : 0.0;
    // The last row and column end where the outlines do; they are cut back
    // so that the last tile plus its overlaps and frames fits one segment.
    // A cut at a tile's own edge would leave a tile of no size, cut as a
    // piece of its own: only a cut inside the tile splits it.
    const auto inside = [](double p, double lo, double hi) { return p - lo >= kTolerance && hi - p >= kTolerance; };
    if (rowFlag) {
        const double segY = viewUpward ? segm.x : segm.y;
        const double ovY = viewUpward ? ov.x : ov.y;
        const double p = ranges[n - 1].min.y + segY - 2 * ovY - 2 * w - mounting;
        for (int i = 0; i < count; ++i) {
            if (inside(p, ranges[i].min.y, ranges[i].max.y)) {
                insertRow(i, p);
                break;
            }
        }
    }
    if (columnFlag) {
        const double segX = viewUpward ? segm.y : segm.x;
        const double ovX = viewUpward ? ov.y : ov.x;
        const double p = ranges[n - 1].min.x + segX - 2 * ovX - 2 * w - mounting;
        for (int i = 0; i < count; ++i) {
            if (inside(p, ranges[i].min.x, ranges[i].max.x)) {
                // Skip the tile the split inserted; a refused split (full
                // grid) leaves the tile as it is.
                if (insertTile(i, p))
                    ++i;
            }
        }
    }
    reachImageEdges(outlines, ir);
    updateExcludedStates();
}

void cTiles::reachImageEdges(const tvRange& outlines, const tvRange& image)
{
    const auto reach = [](double& v, double from, double to) {
        if (nearlyEqual(v, from))
            v = to;
    };
    for (long i = 0; i < count; ++i) {
        tvRange& t = ranges[i];
        reach(t.min.x, outlines.min.x, image.min.x);
        reach(t.min.y, outlines.min.y, image.min.y);
        reach(t.max.x, outlines.max.x, image.max.x);
        reach(t.max.y, outlines.max.y, image.max.y);
    }
    reach(maxPoint.x, outlines.max.x, image.max.x);
    reach(maxPoint.y, outlines.max.y, image.max.y);
}

bool cTiles::splitRow(int i, double y)
{
    if (!insertRow(i, y))
        return false;
    updateExcludedStates();
    return true;
}

bool cTiles::splitTile(int i, double x)
{
    if (!insertTile(i, x))
        return false;
    updateExcludedStates();
    return true;
}

bool cTiles::insertRow(int i, double y)
{
    if (!isLive(i))
        return false;
    const double rowY = ranges[i].min.y;
    const double top = ranges[i].max.y;
    int r = 0;
    while (i + r < count && nearlyEqual(ranges[i + r].min.y, rowY))
        ++r;
    if (count + r >= kCapacity)
        return false;

    // Everything after the row's first tile moves up by the row's length,
    // from the top down; the entry just past the live tiles moves as well.
    for (long k = count; k >= i + 1; --k) {
        ranges[k + r] = ranges[k];
        states[k + r] = states[k];
    }
    for (int k = 0; k < r; ++k) {
        ranges[i + k].max.y = y;
        tvRange& upper = ranges[i + k + r];
        upper.min.x = ranges[i + k].min.x;
        upper.max.x = ranges[i + k].max.x;
        upper.min.y = y;
        upper.max.y = top;
        states[i + k + r] = 0;
    }
    states[i] = 0;
    count += r;
    return true;
}

bool cTiles::insertTile(int i, double x)
{
    if (!isLive(i))
        return false;
    if (count + 1 >= kCapacity)
        return false;
    const std::int64_t s = states[i];
    const long oldCount = count;
    for (long k = count; k >= i + 1; --k) {
        ranges[k + 1] = ranges[k];
        states[k + 1] = states[k];
    }
    ranges[i].max.x = x;
    ranges[i + 1].min.x = x;
    states[i + 1] = s;
    if (i != oldCount - 1 && nearlyEqual(ranges[i + 2].min.y, ranges[i].min.y)) {
        // The next tile of the row follows: the new tile reaches up to it
        // (its y extent is already the row's, copied from that tile).
        ranges[i + 1].max.x = ranges[i + 2].min.x;
    } else {
        ranges[i + 1].max.x = maxPoint.x;
        ranges[i + 1].min.y = ranges[i].min.y;
        ranges[i + 1].max.y = ranges[i].max.y;
    }
    count += 1;
    return true;
}

// --- Excluded tiles ----------------------------------------------------------

void cTiles::updateExcludedStates()
{
    if (!ranges || !doc)
        return;
    if (isGridRefused()) {
        // The stand-in for a grid that could not be made is never cut.
        if (count >= 1)
            states[0] = TileExcluded;
        return;
    }
    const bool rowNeighbours = countSameRowPairs() > 0;
    const bool columnNeighbours = countSameColumnPairs() > 0;
    const tvPoint segm = doc->getSegmSize();
    tvPoint limit(tvRange::round(segm.x, 1), tvRange::round(segm.y, 1));
    // Viewed upward the media's axes are exchanged, unless the tiles have
    // been turned for the cut already.
    if (doc->isViewUpward() != turnedForOutput)
        std::swap(limit.x, limit.y);
    for (int i = 0; i < count; ++i) {
        const tvRange& t = ranges[i];
        double w = t.max.x - t.min.x;
        double h = t.max.y - t.min.y;
        if (rowNeighbours)
            w += getOverlapX(i);
        if (columnNeighbours)
            h += getOverlapY(i);
        w = tvRange::round(w, 1);
        h = tvRange::round(h, 1);
        if (w > limit.x || h > limit.y)
            states[i] = (states[i] | TileExcluded) & ~static_cast<std::int64_t>(TileSelected);
        else
            states[i] &= ~static_cast<std::int64_t>(TileExcluded);
    }
}

// --- Overlaps ------------------------------------------------------------------

double cTiles::getOverlapMinX(int i) const
{
    if (!isLive(i) || !doc)
        return 0.0;
    const double ov = doc->getTileOverlap().x;
    return ov == 0.0 || nearlyEqual(ranges[i].min.x, getHeldImageRange().min.x) ? 0.0 : ov;
}

double cTiles::getOverlapMaxX(int i) const
{
    if (!isLive(i) || !doc)
        return 0.0;
    const double ov = doc->getTileOverlap().x;
    return ov == 0.0 || nearlyEqual(ranges[i].max.x, getHeldImageRange().max.x) ? 0.0 : ov;
}

double cTiles::getOverlapMinY(int i) const
{
    if (!isLive(i) || !doc)
        return 0.0;
    const double ov = doc->getTileOverlap().y;
    return ov == 0.0 || nearlyEqual(ranges[i].min.y, getHeldImageRange().min.y) ? 0.0 : ov;
}

double cTiles::getOverlapMaxY(int i) const
{
    if (!isLive(i) || !doc)
        return 0.0;
    const double ov = doc->getTileOverlap().y;
    return ov == 0.0 || nearlyEqual(ranges[i].max.y, getHeldImageRange().max.y) ? 0.0 : ov;
}

tvRange cTiles::getHeldImageRange() const
{
    if (!doc)
        return tvRange();
    const tvRange image = doc->getImageRange();
    // The output orientation turns the tiles as mode 1 turns them upward.
    return turnedForOutput ? toOutputOrientation(image, true, false) : image;
}

tvRange cTiles::getOutputOverlaps(int i, bool viewUpward, bool rotate90) const
{
    if (!isLive(i) || !doc)
        return tvRange();
    // Tile and image through the same turn, so that each side is compared
    // with the image's side it is sent as.
    const tvRange t = toOutputOrientation(ranges[i], viewUpward, rotate90);
    const tvRange image = toOutputOrientation(getHeldImageRange(), viewUpward, rotate90);
    const tvPoint ov = doc->getTileOverlap();
    const auto side = [](double overlap, double edge, double imageEdge) {
        return overlap == 0.0 || nearlyEqual(edge, imageEdge) ? 0.0 : overlap;
    };
    return tvRange(tvPoint(side(ov.x, t.min.x, image.min.x), side(ov.y, t.min.y, image.min.y)),
                   tvPoint(side(ov.x, t.max.x, image.max.x), side(ov.y, t.max.y, image.max.y)));
}

tvPoint cTiles::getTileCutSize(int i, const tvRange& image, const tvPoint& margin) const
{
    if (!isLive(i))
        return tvPoint(0.0, 0.0);
    const tvRange o = tileOutlinePart(ranges[i], image, margin);
    return tvPoint(o.max.x - o.min.x + getOverlapX(i), o.max.y - o.min.y + getOverlapY(i));
}

double cTiles::getOverlapX(int i) const
{
    if (!isLive(i) || !doc)
        return 0.0;
    double total = 0.0;
    if (!nearlyEqual(ranges[i].max.x, getHeldImageRange().max.x))
        total = getOverlapMaxX(i) + getOverlapMinX(i);
    if (doc->isUseMountingFrame())
        total += 2 * doc->getMountingFrameDistance();
    return total;
}

double cTiles::getOverlapY(int i) const
{
    if (!isLive(i) || !doc)
        return 0.0;
    double total = 0.0;
    if (!nearlyEqual(ranges[i].max.y, getHeldImageRange().max.y))
        total = getOverlapMaxY(i) + getOverlapMinY(i);
    if (doc->isUseMountingFrame())
        total += 2 * doc->getMountingFrameDistance();
    return total;
}

// --- Grid queries ----------------------------------------------------------------

int cTiles::countSameRowPairs() const
{
    if (!ranges || count <= 1)
        return 0;
    int n = 0;
    for (long i = 0; i + 1 < count; ++i)
        if (nearlyEqual(ranges[i + 1].min.y, ranges[i].min.y))
            ++n;
    return n;
}

int cTiles::countSameColumnPairs() const
{
    if (!ranges || count <= 1)
        return 0;
    int n = 0;
    for (long i = 0; i + 1 < count; ++i)
        if (nearlyEqual(ranges[i + 1].min.x, ranges[i].min.x))
            ++n;
    return n;
}

int cTiles::findOffsetRow(int i) const
{
    if (!isLive(i))
        return 0;
    for (int k = i + 1; k < count; ++k) {
        if (nearlyEqual(ranges[k].min.y, ranges[i].min.y))
            continue;
        // The first tile of the following row decides.
        return nearlyEqual(ranges[k].min.y, ranges[i].max.y) ? 0 : k;
    }
    return 0;
}

int cTiles::findOffsetNext(int i) const
{
    if (!isLive(i))
        return 0;
    for (int k = i + 1; k < count; ++k) {
        if (nearlyEqual(ranges[k].min.x, ranges[i].min.x))
            continue;
        return nearlyEqual(ranges[k].min.x, ranges[i].max.x) ? 0 : k;
    }
    return 0;
}

bool cTiles::hasAlignedBorder(int k, int r) const
{
    if (!isLive(r) || r + 1 >= count || k <= 0)
        return false;
    for (int t = k; t < count; ++t) {
        if (nearlyEqual(ranges[t].max.x, ranges[r].max.x))
            return true;
        if (ranges[r].max.x - ranges[t].max.x < -kTolerance)
            return false; // tile t already reaches past it
    }
    return false;
}

// --- Merging -------------------------------------------------------------------------

void cTiles::removeTile(int i)
{
    for (long j = i; j + 1 < count; ++j) {
        ranges[j] = ranges[j + 1];
        states[j] = states[j + 1];
    }
    --count;
}

void cTiles::removeEmptyTiles()
{
    if (!ranges)
        return;
    // A tile that moves into place i is not examined again.
    for (int i = 0; i < count && count > 2; ++i) {
        const tvRange& t = ranges[i];
        if (nearlyEqual(t.max.y, t.min.y) || nearlyEqual(t.max.x, t.min.x))
            removeTile(i);
    }
}

bool cTiles::mergeWithNext(int i)
{
    if (!isLive(i) || i + 1 >= count || !doc)
        return false;
    // An overlapping or separated pair is first made to touch.
    if (findOffsetNext(i) != 0)
        ranges[i].max.x = ranges[i + 1].min.x;
    removeTile(i + 1);
    if (i + 1 < count && !nearlyEqual(ranges[i + 1].min.x, doc->getImageRange().min.x))
        ranges[i].max.x = ranges[i + 1].min.x;
    else
        ranges[i].max.x = maxPoint.x;
    removeEmptyTiles();
    updateExcludedStates();
    return true;
}

bool cTiles::mergeRow(int i)
{
    if (!isLive(i) || !doc)
        return false;
    const int k = findOffsetRow(i);
    if (k != 0) {
        ranges[i].max.y = ranges[k].min.y;
    } else {
        const double y0 = ranges[i].min.y;
        const double y1 = ranges[i].max.y;
        const tvRange r = ranges[i];
        int a = 0;
        while (i + a < count && nearlyEqual(ranges[i + a].min.y, y0))
            ++a;
        int b = 0;
        for (int j = i; j < count; ++j)
            if (nearlyEqual(ranges[j].min.y, y1))
                ++b;
        // The row above must follow directly with as many tiles.
        if (a != b || i + 2 * a > count)
            return false;
        for (int t = 0; t < a; ++t)
            ranges[i + t].max.y = ranges[i + t + a].max.y;
        for (long j = i + a; j + a < count; ++j) {
            ranges[j] = ranges[j + a];
            states[j] = states[j + a];
        }
        states[i] = 0;
        count -= a;
        // Tiles that ended where the upper row started now reach the next
        // tile above them (or the image's top).
        const double top = doc->getImageRange().max.y;
        for (int j = 0; j < count; ++j) {
            if (ranges[j].max.y != y1)
                continue;
            double newTop = top;
            for (int l = j; l < count; ++l) {
                if (ranges[l].min.y > ranges[j].max.y && ranges[l].min.x <= r.min.x && ranges[l].max.x >= r.max.x) {
                    newTop = ranges[l].min.y;
                    break;
                }
            }
            ranges[j].max.y = newTop;
        }
    }
    removeEmptyTiles();
    updateExcludedStates();
    return true;
}

// --- Saved copies ----------------------------------------------------------------------

void cTiles::saveTiles()
{
    if (!ranges)
        return;
    std::copy_n(ranges.get(), kCapacity, savedRanges.get());
    std::copy_n(states.get(), kCapacity, savedStates.get());
    savedCount = count;
    savedRefusal = refusal;
    // The cut by colour or object empties the free tiles for its run only:
    // they are the user's drawing and come back with the grid.
    bracketedFreeTiles = freeTiles;
    freeTiles.clear();
    if (doc)
        doc->updateImageRange(true);
    savedValid = true;
}

void cTiles::restoreTiles()
{
    if (!ranges || !savedValid)
        return;
    std::copy_n(savedRanges.get(), kCapacity, ranges.get());
    std::copy_n(savedStates.get(), kCapacity, states.get());
    count = savedCount;
    refusal = savedRefusal;
    freeTiles = bracketedFreeTiles;
    bracketedFreeTiles.clear();
    if (doc)
        doc->updateImageRange(false);
    savedValid = false;
    updateExcludedStates();
}

void cTiles::saveFreeTiles()
{
    savedFreeTiles.clear();
    for (const tvRange& r : freeTiles)
        savedFreeTiles.push_back(r);
}

void cTiles::restoreFreeTiles()
{
    freeTiles.clear();
    for (const tvRange& r : savedFreeTiles)
        freeTiles.push_back(r);
}

// --- Selection ---------------------------------------------------------------------------

bool cTiles::areAllSelected() const
{
    if (!ranges)
        return true;
    for (long i = 0; i < count; ++i)
        if (!(states[i] & TileExcluded) && !(states[i] & TileSelected))
            return false;
    return true;
}

void cTiles::selectAll()
{
    if (!ranges)
        return;
    for (long i = 0; i < count; ++i)
        if (!(states[i] & TileExcluded))
            states[i] = TileSelected;
}

void cTiles::selectNone()
{
    if (!ranges)
        return;
    for (long i = 0; i < count; ++i)
        if (!(states[i] & TileExcluded))
            states[i] = 0;
}

// --- Paths in tiles ------------------------------------------------------------------------

namespace {

// How many samples the path test takes: t from 0 in steps of 0.001 while
// below 0.999, the steps accumulated as the loop adds them.
int countPathSamples()
{
    int n = 0;
    for (double t = 0.0; t < 0.999; t += 0.001)
        ++n;
    return n;
}

const int kPathSamples = countPathSamples();

double horner(double t, const double c[4])
{
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}

} // namespace

bool cTiles::isPathInTile(tvList<cPath>::const_iterator path, const tvRange& tile) const
{
    const tvRange t = normalized(tile);
    if (!overlaps(path->getRange(), t))
        return false;
    const cPath::NodeList& nodes = path->getNodes();
    if (nodes.empty() || !doc)
        return false;
    double x[4];
    double y[4];
    doc->getSegmentCoefficients(*path, nodes.begin(), x, y);

    // The segment lies inside the hull of its control points, and the
    // inverse transform is affine, so every sample lies inside the hull
    // taken back to document coordinates (up to rounding, which the margin
    // covers). A hull inside the tile means every sample counts, a hull
    // apart from it that none does: both give the samples' own answer
    // without taking them.
    const tvPoint control[4] = {
        {x[0], y[0]},
        {x[0] + x[1] / 3.0, y[0] + y[1] / 3.0},
        {x[0] + 2.0 * x[1] / 3.0 + x[2] / 3.0, y[0] + 2.0 * y[1] / 3.0 + y[2] / 3.0},
        {x[0] + x[1] + x[2] + x[3], y[0] + y[1] + y[2] + y[3]},
    };
    tvRange hull;
    double magnitude = 0.0;
    bool finite = true;
    for (int c = 0; c < 4; ++c) {
        const tvPoint p = doc->toDocumentPoint(control[c]);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(control[c].x)
                 && std::isfinite(control[c].y);
        if (c == 0)
            hull = tvRange(p, p);
        hull.min.x = std::min(hull.min.x, p.x);
        hull.min.y = std::min(hull.min.y, p.y);
        hull.max.x = std::max(hull.max.x, p.x);
        hull.max.y = std::max(hull.max.y, p.y);
        magnitude = std::max({magnitude, std::abs(p.x), std::abs(p.y), std::abs(control[c].x),
                              std::abs(control[c].y)});
    }
    if (finite) {
        const double margin = 1e-6 + magnitude * 1e-12;
        if (hull.min.x - margin >= t.min.x && hull.max.x + margin <= t.max.x && hull.min.y - margin >= t.min.y
            && hull.max.y + margin <= t.max.y)
            return kPathSamples >= 999;
        if (hull.max.x + margin < t.min.x || hull.min.x - margin > t.max.x || hull.max.y + margin < t.min.y
            || hull.min.y - margin > t.max.y)
            return false;
    }

    int inside = 0;
    for (double s = 0.0; s < 0.999; s += 0.001) {
        // A point inside the tile, borders included; a NaN point never is.
        const tvPoint p = doc->toDocumentPoint(tvPoint(horner(s, x), horner(s, y)));
        if (p.x >= t.min.x && p.x <= t.max.x && p.y >= t.min.y && p.y <= t.max.y)
            ++inside;
    }
    return inside >= 999;
}

} // namespace trv

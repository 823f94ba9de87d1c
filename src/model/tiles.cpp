#include "model/tiles.h"

#include <algorithm>
#include <cmath>

namespace trv {

namespace {

bool nearlyEqual(double a, double b)
{
    const double d = a - b;
    return d > -cTiles::kTolerance && d < cTiles::kTolerance;
}

tvRange normalized(const tvRange& r)
{
    return tvRange::setMinMaxRange(r);
}

} // namespace

cTiles::cTiles(LayerHost* document) : doc(document) {}

cTiles::~cTiles() = default;

long cTiles::allocate()
{
    ranges = std::make_unique<tvRange[]>(kCapacity);
    states = std::make_unique<std::int64_t[]>(kCapacity); // value-initialised: 0
    return 0;
}

long cTiles::release()
{
    ranges.reset();
    states.reset();
    return 0;
}

void cTiles::setTileCount(long n)
{
    count = std::clamp<long>(n, 0, kCapacity - 1);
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
        if (viewUpward && !rotate90)
            return normalized(tvRange(tvPoint(r.min.y, -r.max.x), tvPoint(r.max.y, -r.min.x)));
        return r;
    case 2:
        if (!doc)
            return r;
        return tvRange(doc->toDocumentPoint(r.min), doc->toDocumentPoint(r.max));
    default:
        return tvRange();
    }
}

void cTiles::refuseGrid(const tvRange& imageRange)
{
    if (!ranges)
        return;
    count = 1;
    ranges[0] = normalized(imageRange);
    states[0] = TileExcluded;
    maxPoint = ranges[0].max;
    gridRefused = true;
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
    gridRefused = false;
    const tvRange ir = doc->getImageRange();
    if (!std::isfinite(s0.x) || !std::isfinite(s0.y)) {
        refuseGrid(ir);
        return;
    }

    // Both distances come from config.xml at each call, as the dialogs that
    // change them write the file.
    const double w = doc->getMaxWeedFrameDistance();
    const double m = doc->getMountingFrameDistance();
    const bool useMounting = doc->isUseMountingFrame();
    const tvPoint segm = doc->getSegmSize();
    const tvPoint ov = doc->getTileOverlap();
    const bool viewUpward = doc->isViewUpward();

    const tvPoint s(tvRange::round(s0.x, 2), tvRange::round(s0.y, 2));

    // Steps along x and y: the segment less the weed-frame margins, then the
    // overlaps (only on an axis that needs more than one tile), then the
    // mounting frame. Viewed upward the media's axes are exchanged.
    double tx = (viewUpward ? segm.y : segm.x) - 2 * w;
    double ty = (viewUpward ? segm.x : segm.y) - 2 * w;
    weedFrameMargin = s.y > ty && s.y <= segm.y;
    const double txMargin = tx;
    const double tyMargin = ty;
    if (!viewUpward) {
        if (s.x > txMargin)
            tx -= 2 * ov.x;
        if (s.y > tyMargin)
            ty -= 2 * ov.y;
    } else {
        if (s.y > txMargin)
            tx -= 2 * ov.y;
        if (s.x > tyMargin)
            ty -= 2 * ov.x;
    }
    if (useMounting) {
        tx -= 2 * m;
        ty -= 2 * m;
    }

    // A segment no larger than its margins has no meaningful grid, and a
    // grid of kCapacity tiles or more cannot be held: one excluded tile
    // stands for the design instead of whatever tile 0 held before.
    if (!(tx > 0) || !(ty > 0)) {
        refuseGrid(ir);
        return;
    }
    // At least one tile per axis: a design narrower than 0.005 mm rounds to
    // a size of 0 but still has to be cut.
    const double colsReal = std::max(1.0, std::ceil(s.x / tx));
    const double rowsReal = std::max(1.0, std::ceil(s.y / ty));
    if (!(colsReal * rowsReal < kCapacity)) {
        refuseGrid(ir);
        return;
    }
    const int cols = static_cast<int>(colsReal);
    const int rows = static_cast<int>(rowsReal);

    bool columnFlag = false;
    bool rowFlag = false;
    double maxX = -1e20;
    double maxY = -1e20;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            tvRange& t = ranges[r * cols + c];
            t.min.x = ir.min.x + c * tx;
            t.max.x = std::min(t.min.x + tx, ir.max.x);
            t.min.y = ir.min.y + r * ty;
            t.max.y = std::min(t.min.y + ty, ir.max.y);
            t.min.flags = t.max.flags = 0;
            if (cols > 1 && nearlyEqual(t.max.x, ir.max.x))
                columnFlag = true;
            if (rows > 1 && nearlyEqual(t.max.y, ir.max.y))
                rowFlag = true;
            maxX = std::max(maxX, t.max.x);
            maxY = std::max(maxY, t.max.y);
        }
    }
    const int n = cols * rows;
    count = n;
    maxPoint = tvPoint(maxX, maxY);

    const double mounting = useMounting ? 2 * m : 0.0;
    // The last row and column end where the image does; they are cut back so
    // that the last tile plus its overlaps and frames fits one segment.
    if (rowFlag) {
        const double segY = viewUpward ? segm.x : segm.y;
        const double ovY = viewUpward ? ov.x : ov.y;
        const double p = ranges[n - 1].min.y + segY - 2 * ovY - 2 * w - mounting;
        for (int i = 0; i < count; ++i) {
            if (ranges[i].min.y <= p && p <= ranges[i].max.y) {
                splitRow(i, p);
                break;
            }
        }
    }
    if (columnFlag) {
        const double segX = viewUpward ? segm.y : segm.x;
        const double ovX = viewUpward ? ov.y : ov.x;
        const double p = ranges[n - 1].min.x + segX - 2 * ovX - 2 * w - mounting;
        for (int i = 0; i < count; ++i) {
            if (ranges[i].min.x <= p && p <= ranges[i].max.x) {
                // Skip the tile the split inserted; a refused split (full
                // grid) leaves the tile as it is.
                if (splitTile(i, p))
                    ++i;
            }
        }
    }
}

bool cTiles::splitRow(int i, double y)
{
    if (!ranges || i < 0 || i >= count)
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

bool cTiles::splitTile(int i, double x)
{
    if (!ranges || i < 0 || i >= count)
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

} // namespace trv

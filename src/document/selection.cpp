#include "document/selection.h"

#include "document/trelvic.h"
#include "model/tile_outline.h"
#include "model/tile_view.h"
#include "model/tiles.h"
#include "model/weedlines.h"

#include <wx/debug.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

namespace trv {

namespace {

// The stroke of a new mark: set, not a contour colour, all components 0.
const CMYK_color kMarkStroke(0, 0, 0, 0, true, false);

// A mark lies inside the image range when its nodes do: the range the
// document measures adds a small margin to every path, and a mark whose
// corner sits on the image range's corner must still count as inside.
constexpr double kInsideTolerance = 0.011;

// The corners of a new mark centred on c with half size h, for the
// normalised image range d, in image coordinates: the shape is chosen where
// the user sees it (on a scaled, turned or mirrored layer the design's own
// coordinates lie elsewhere, and a corner mark chosen there became an edge
// or a diamond reaching out of the range, which was refused).
//
// A snapped mark (snap) counts as on an edge within its half size of it
// and is moved onto it: nearer, a diamond or an edge triangle would reach
// past that edge (a click near a corner at a coarse zoom made a triangle
// along one edge that stuck out of the other, and it was refused). For a
// snapped mark d is the outlines' range, so that it lands on the design's
// edge wherever the click and the marks before it left the range's margin.
std::vector<tvPoint> markShape(tvPoint c, double h, const tvRange& d, bool forced, bool snap)
{
    auto outline = [&](std::initializer_list<tvPoint> points) {
        std::vector<tvPoint> out;
        for (const tvPoint& p : points)
            out.emplace_back(c.x + p.x, c.y + p.y);
        return out;
    };
    const std::initializer_list<tvPoint> diamond{{0, -h}, {h, 0}, {0, h}, {-h, 0}, {0, -h}};
    if (forced)
        return outline(diamond);
    const double near = snap ? std::max(1.0, h) : 1.0;
    const bool left = std::fabs(c.x - d.min.x) < near;
    const bool right = !left && std::fabs(c.x - d.max.x) < near;
    const bool bottom = std::fabs(c.y - d.min.y) < near;
    const bool top = !bottom && std::fabs(c.y - d.max.y) < near;
    if (snap) {
        if (left || right)
            c.x = left ? d.min.x : d.max.x;
        if (bottom || top)
            c.y = bottom ? d.min.y : d.max.y;
    }
    // Corners: a right triangle with its right angle on the corner and legs
    // along both edges into the design.
    if (left && top)
        return outline({{0, 0}, {h, 0}, {0, -h}, {0, 0}});
    if (right && top)
        return outline({{0, 0}, {-h, 0}, {0, -h}, {0, 0}});
    if (left && bottom)
        return outline({{0, 0}, {h, 0}, {0, h}, {0, 0}});
    if (right && bottom)
        return outline({{0, 0}, {-h, 0}, {0, h}, {0, 0}});
    // Edges: one side on the edge, the apex pointing into the design.
    if (right)
        return outline({{0, h}, {-h, 0}, {0, -h}, {0, h}});
    if (left)
        return outline({{0, h}, {h, 0}, {0, -h}, {0, h}});
    if (top)
        return outline({{-h, 0}, {h, 0}, {0, -h}, {-h, 0}});
    if (bottom)
        return outline({{-h, 0}, {h, 0}, {0, h}, {-h, 0}});
    return outline(diamond);
}

bool liesInside(const tvRange& mark, const tvRange& image)
{
    tvRange grown = image;
    grown.min.x -= kInsideTolerance;
    grown.min.y -= kInsideTolerance;
    grown.max.x += kInsideTolerance;
    grown.max.y += kInsideTolerance;
    return cTrelvic::isRangeInside(mark, grown);
}

tvRange roundedRange(const tvRange& r)
{
    return tvRange(tvPoint(tvRange::round(r.min.x, 2), tvRange::round(r.min.y, 2)),
                   tvPoint(tvRange::round(r.max.x, 2), tvRange::round(r.max.y, 2)));
}

std::int64_t truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    constexpr double kLimit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(v, -kLimit, kLimit));
}

} // namespace

cSelection::cSelection(cTrelvic* document) : doc(document)
{
    modifiers = [] {
        const wxMouseState state = wxGetMouseState();
        return Modifiers{state.ShiftDown(), state.ControlDown()};
    };
}

cSelection::~cSelection() = default;

double cSelection::setMarkSize(double size)
{
    markSize = size;
    halfMarkSize = size / 2.0;
    return halfMarkSize;
}

// --- Helpers ---------------------------------------------------------------------

cTrelvic& cSelection::document() const
{
    wxASSERT_MSG(doc, "the mark tools need a document");
    return *doc;
}

cSelection::Modifiers cSelection::currentModifiers() const
{
    return modifiers ? modifiers() : Modifiers{};
}

bool cSelection::isFreePlacement() const
{
    // Shift inverts the placing tool's own setting.
    const bool tool = (document().getToolModeB() & REGMARK_FREE) != 0;
    return tool != currentModifiers().shift;
}

const TileView* cSelection::tileView() const
{
    return document().getLayerHost()->getTileView();
}

tvPoint cSelection::screenToModel(double x, double y) const
{
    const TileView* view = tileView();
    return view ? view->screenToModel(x, y) : tvPoint(x, y);
}

tvPoint cSelection::screenToDesign(double x, double y) const
{
    return document().inverseTransformPoint(screenToModel(x, y));
}

tvPoint cSelection::getPickMargin(bool asIs) const
{
    const double h = halfMarkSize;
    if (asIs)
        return tvPoint(h, h);
    const tvPoint scale = document().getImageScale();
    return tvPoint(h / scale.x, h / scale.y);
}

tvRange cSelection::pickSquare(const tvPoint& p) const
{
    // The square is the mark as it will appear in the image: half the mark
    // size on each side, so that a mark has the configured size whatever the
    // image scale (its design size is then divided by the scale).
    const tvPoint m = getPickMargin(true);
    const tvPoint lo(p.x - m.x, p.y - m.y);
    const tvPoint hi(p.x + m.x, p.y + m.y);
    const TileView* view = tileView();
    if (!view)
        return tvRange(lo, hi);
    // Window y runs down: the corners swap rows, which the users of the
    // square do not mind (they take its centre or normalise it).
    return tvRange(view->modelToWindow(lo), view->modelToWindow(hi));
}

tvList<cPath>::iterator cSelection::findRegmarkAt(std::int64_t x, std::int64_t y)
{
    return findRegmarkAt(screenToDesign(static_cast<double>(x), static_cast<double>(y)));
}

tvList<cPath>::iterator cSelection::findRegmarkAt(const tvPoint& q)
{
    const tvRange point(q, q);
    return std::find_if(marks.begin(), marks.end(),
                        [&](const cPath& m) { return cTrelvic::rangesOverlap(m.getRange(), point); });
}

void cSelection::updateRangeAfterChange(const tvPoint& before)
{
    cTrelvic& d = document();
    d.updateImageRange(false);
    const tvPoint after = d.getUnscaledImageSize(true);
    if (after.x != before.x || after.y != before.y)
        d.updateImageRange(true);
}

// --- The mark tools -------------------------------------------------------------

bool cSelection::hitTile(tvRange& out, std::int64_t x, std::int64_t y)
{
    tvPoint p = screenToModel(static_cast<double>(x), static_cast<double>(y));
    if (!isFreePlacement()) {
        // Snap to the border under the point: the first tile that the pick
        // square meets lies below a horizontal border and left of a vertical
        // one (or is the image edge's own tile).
        const cTiles* tiles = document().getCurrentLayer()->getTiles();
        const int code = tiles->hitTest(static_cast<long>(x), static_cast<long>(y), pickSize);
        const bool horizontal =
            code == cTiles::HitLowerBorder || code == cTiles::HitImageTop || code == cTiles::HitImageBottom;
        const bool vertical =
            code == cTiles::HitRightBorder || code == cTiles::HitImageRight || code == cTiles::HitImageLeft;
        if (horizontal || vertical) {
            int index = -1;
            tiles->getTileAt(static_cast<long>(x), static_cast<long>(y), &index, horizontal ? 2 : 1, pickSize);
            if (index >= 0) {
                const tvRange tile = tiles->getTileRange(index, 0, false, true);
                if (horizontal)
                    p.y = code == cTiles::HitImageBottom ? tile.min.y : tile.max.y;
                else
                    p.x = code == cTiles::HitImageLeft ? tile.min.x : tile.max.x;
            }
        }
        // A point outside the image range within the pick size belongs to
        // the edge it is near, on both axes at a corner: the border test
        // above snaps one axis only, and a click a pixel beyond a corner
        // left the mark outside the range, where it was refused.
        const double sx = static_cast<double>(x);
        const double sy = static_cast<double>(y);
        const tvRange reach = cTrelvic::normalizeRange(
            tvRange(screenToModel(sx - pickSize, sy - pickSize), screenToModel(sx + pickSize, sy + pickSize)));
        const tvRange image = cTrelvic::normalizeRange(document().getImageRange());
        if (p.x < image.min.x && reach.max.x >= image.min.x)
            p.x = image.min.x;
        if (p.x > image.max.x && reach.min.x <= image.max.x)
            p.x = image.max.x;
        if (p.y < image.min.y && reach.max.y >= image.min.y)
            p.y = image.min.y;
        if (p.y > image.max.y && reach.min.y <= image.max.y)
            p.y = image.max.y;
    }
    picked = p;
    out = pickSquare(p);
    return true;
}

bool cSelection::hitWeedline(tvRange& out, std::int64_t x, std::int64_t y)
{
    cTrelvic& d = document();
    cWeedlines* weedlines = d.getWeedlines();
    if (!weedlines || weedlines->getPaths().empty())
        return false;
    if (isFreePlacement())
        return true;
    const auto found = weedlines->findAt(static_cast<long>(x), static_cast<long>(y), pickSize);
    if (found == weedlines->getPaths().end())
        return true;
    const cPath* line = &*found;
    if (!line->isStatus(kWeedlineHorizontal | kWeedlineVertical))
        return true;
    tvPoint p = screenToModel(static_cast<double>(x), static_cast<double>(y));
    if (!cTrelvic::rangesOverlap(tvRange(p, p), d.getImageRange()))
        return true;
    // A weed line runs along its first node's y (horizontal) or x
    // (vertical), in image coordinates like p.
    const tvPoint first = d.transformPoint(line->getNodes().front().getPoint());
    if (line->isStatus(kWeedlineHorizontal))
        p.y = first.y;
    if (line->isStatus(kWeedlineVertical))
        p.x = first.x;
    picked = p;
    out = pickSquare(p);
    return true;
}

bool cSelection::updateHighlight(std::int64_t x, std::int64_t y)
{
    tvRange r;
    hitTile(r, x, y);
    const bool weedline = hitWeedline(r, x, y);
    const double midX = (r.min.x + r.max.x) / 2.0;
    const double midY = (r.min.y + r.max.y) / 2.0;
    const std::int64_t mx = truncated(midX);
    const std::int64_t my = truncated(midY);
    highlight = {{{mx, truncated(r.min.y)},
                  {truncated(r.max.x), my},
                  {mx, truncated(r.max.y)},
                  {truncated(r.min.x), my},
                  {mx, truncated(r.min.y)}}};
    return weedline;
}

long cSelection::refusalText(MarkRefusal refusal)
{
    switch (refusal) {
    case MarkRefusal::OutsideDesign:
        return TEXT_MARK_OUTSIDE;
    case MarkRefusal::ListFull:
        return TEXT_MARK_LIST_FULL;
    case MarkRefusal::None:
        break;
    }
    return 0;
}

cSelection::MarkRefusal cSelection::addRegmark(std::int64_t x, std::int64_t y, bool forced)
{
    tvRange r;
    hitTile(r, x, y);
    hitWeedline(r, x, y);
    return placeRegmark(picked, forced);
}

cSelection::MarkRefusal cSelection::placeRegmark(const tvPoint& at, bool forced)
{
    cTrelvic& d = document();
    // A mask has no bit for a mark past the 256th: such a mark could never
    // be used, so it is not placed.
    if (marks.size() >= 256)
        return MarkRefusal::ListFull;
    const tvRange image = cTrelvic::normalizeRange(d.getImageRange());
    // A snapped mark lands on the outlines' edges, not on the range's
    // margin beyond them: each mark there would grow the range by that
    // margin, and the next one would sit that much further out.
    const bool snap = !isFreePlacement();
    const tvRange edges = snap && !forced ? outlineEdges() : image;
    // The outline as the image shows it, taken back to the design point by
    // point (in the design it is turned, mirrored or scaled as the layer is).
    cPath mark;
    bool first = true;
    for (const tvPoint& p : markShape(at, getPickMargin(true).x, edges, forced, snap)) {
        const tvPoint q = d.inverseTransformPoint(p);
        if (first)
            mark.moveTo(q.x, q.y);
        else
            mark.lineTo(q.x, q.y);
        first = false;
    }
    mark.setStroke(kMarkStroke);
    mark.calculateRange();
    mark.setStatus(PathUserRegmark);

    // Refused marks are decided before the mark joins the list, so that a
    // refusal leaves the list and every mask as they were.
    const bool inside = liesInside(d.getPathRange(mark), image);
    if (!forced && !inside) {
        if (!d.getSignModules().empty() || snap)
            return MarkRefusal::OutsideDesign;
    }

    marks.push_back(std::move(mark));
    const std::size_t index = marks.size() - 1;
    setRegmarkUsed(index, true);
    if (d.areAllColorsActive())
        setRegmarkUsedAllLayers(index, true);
    // A mark outside lets the image range grow, and the tiles with it.
    d.updateImageRange(!inside);
    return MarkRefusal::None;
}

bool cSelection::clickRegmark(std::int64_t x, std::int64_t y, bool forced)
{
    cTrelvic& d = document();
    const tvPoint before = d.getUnscaledImageSize(true);
    const auto hit = findRegmarkAt(x, y);
    if (hit == marks.end())
        return true;

    const Modifiers keys = currentModifiers();
    if (forced || keys.ctrl || keys.shift) {
        removeRegmark(hit);
        updateRangeAfterChange(before);
        return true;
    }
    if (isRegmarkUsed(static_cast<std::size_t>(std::distance(marks.begin(), hit))))
        toggleRegmarkAt(x, y);
    return true;
}

void cSelection::removeRegmark(tvList<cPath>::iterator hit)
{
    const auto index = static_cast<std::size_t>(std::distance(marks.begin(), hit));
    document().removeRegmarkBit(index, marks.size());
    marks.erase(hit);
}

bool cSelection::toggleRegmarkAt(std::int64_t x, std::int64_t y)
{
    cTrelvic& d = document();
    const tvPoint before = d.getUnscaledImageSize(true);
    const auto hit = findRegmarkAt(x, y);
    if (hit == marks.end())
        return false;
    const auto index = static_cast<std::size_t>(std::distance(marks.begin(), hit));
    setRegmarkUsed(index, !isRegmarkUsed(index));
    updateRangeAfterChange(before);
    return true;
}

bool cSelection::isRegmarkAt(std::int64_t x, std::int64_t y)
{
    return !marks.empty() && findRegmarkAt(x, y) != marks.end();
}

cSelection::MarkRefusal cSelection::clickCorners(bool forced, const tvRange& window)
{
    const std::int64_t x0 = truncated(window.min.x);
    const std::int64_t y0 = truncated(window.min.y);
    const std::int64_t x1 = truncated(window.max.x);
    const std::int64_t y1 = truncated(window.max.y);
    const std::array<std::array<std::int64_t, 2>, 4> corners{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    // The image range before any mark widens it. A window corner lies a
    // pixel's rounding away from its image corner: the corner itself is
    // taken, so that the mark is a corner mark inside the range. Snapping
    // it to a weed line or tile border just inside the edge gave an edge
    // mark reaching past the range, which was refused.
    cTrelvic& d = document();
    const tvRange image = cTrelvic::normalizeRange(d.getImageRange());
    const tvRange edges = outlineEdges();
    MarkRefusal refused = MarkRefusal::None;
    for (const auto& corner : corners) {
        const tvPoint p = screenToModel(static_cast<double>(corner[0]), static_cast<double>(corner[1]));
        const bool low = std::fabs(p.x - image.min.x) <= std::fabs(p.x - image.max.x);
        const bool bottom = std::fabs(p.y - image.min.y) <= std::fabs(p.y - image.max.y);
        // The mark on this corner is the one holding the outlines' corner,
        // where a corner mark's right angle sits: the window corner may lie
        // a pixel outside it, and the old mark stayed beside the new one.
        const tvPoint before = d.getUnscaledImageSize(true);
        const auto hit = findRegmarkAt(
            d.inverseTransformPoint(tvPoint(low ? edges.min.x : edges.max.x, bottom ? edges.min.y : edges.max.y)));
        if (hit != marks.end()) {
            removeRegmark(hit);
            updateRangeAfterChange(before);
        }
        const MarkRefusal r =
            placeRegmark(tvPoint(low ? image.min.x : image.max.x, bottom ? image.min.y : image.max.y), forced);
        if (refused == MarkRefusal::None)
            refused = r;
    }
    return refused;
}

tvRange cSelection::outlineEdges() const
{
    cTrelvic& d = document();
    const tvRange image = cTrelvic::normalizeRange(d.getImageRange());
    return tileOutlinePart(image, image, d.getOutlineMargin());
}

// --- Used state ------------------------------------------------------------------

void cSelection::setRegmarkUsed(std::size_t index, bool used)
{
    const UInt256 bit = cTrelvic::regmarkBit(index);
    if (bit == 0)
        return;
    const auto layer = document().getCurrentLayer();
    const UInt256 mask = layer->getRegmark();
    layer->setRegmark(used ? (mask | bit) : (mask & ~bit));
}

bool cSelection::isRegmarkUsed(std::size_t index)
{
    return cTrelvic::isRegmarkBitSet(document().getCurrentLayer()->getRegmark(), index);
}

void cSelection::setRegmarkUsedAllLayers(std::size_t index, bool used)
{
    // Recorded once for the layers made later instead of making a layer for
    // every combination of colours.
    document().setRegmarkBitAllLayers(index, used);
}

void cSelection::useAllRegmarks()
{
    UInt256 mask = 0;
    for (std::size_t i = 0; i < marks.size(); ++i)
        mask |= cTrelvic::regmarkBit(i);
    document().getCurrentLayer()->setRegmark(mask);
    document().updateImageRange(false);
}

void cSelection::useNoRegmarks()
{
    document().getCurrentLayer()->setRegmark(0);
    document().updateImageRange(false);
}

// --- Corner marks ----------------------------------------------------------------

bool cSelection::detectRegmarks(bool tag, int* found, double size)
{
    cTrelvic& d = document();
    constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
    std::array<std::uint64_t, 4> ids{kNone, kNone, kNone, kNone};
    int count = 0;
    if (found)
        *found = 0;
    const tvRange image = d.getImageRange();
    const double s = size;
    // The corners in search order, each with its box.
    const std::array<tvRange, 4> boxes{{
        {{image.min.x - 1, image.min.y - 1}, {image.min.x + s + 1, image.min.y + s - 1}},
        {{image.min.x - 1, image.max.y - 1}, {image.min.x + s + 1, image.max.y + s + 1}},
        {{image.max.x - 1, image.max.y - 1}, {image.max.x + s + 1, image.max.y + s + 1}},
        {{image.max.x - 1, image.min.y - 1}, {image.max.x + s + 1, image.min.y + s + 1}},
    }};

    std::array<tvRange, 4> roundedBoxes;
    std::transform(boxes.begin(), boxes.end(), roundedBoxes.begin(), roundedRange);

    // One walk of a list: for each corner the first path whose width is
    // within the tolerance of the size and whose range meets the corner's
    // box. Each path is measured once, however many corners are still open.
    using Hits = std::array<cPath*, 4>;
    auto firstHits = [&](tvList<cPath>& list, bool skipPrinted) {
        Hits hits{};
        std::size_t open = hits.size();
        for (cPath& p : list) {
            if (open == 0)
                break;
            if (p.getNodes().empty() || (skipPrinted && p.isStatus(PathPrintedRegmark)))
                continue;
            const tvRange r = d.getPathRange(p);
            const double w = std::fabs(r.max.x - r.min.x);
            if (!(w >= s - kCornerWidthTolerance && w <= s + kCornerWidthTolerance))
                continue;
            const tvRange rounded = roundedRange(r);
            for (std::size_t corner = 0; corner < hits.size(); ++corner)
                if (!hits[corner] && rounded.unionRange(roundedBoxes[corner])) {
                    hits[corner] = &p;
                    --open;
                }
        }
        return hits;
    };
    const Hits pathHits = firstHits(d.getImagePaths(), false);
    // A mark found at a corner names it rather than a design path.
    const Hits markHits = firstHits(marks, true);

    for (std::size_t corner = 0; corner < boxes.size(); ++corner)
        for (cPath* hit : {pathHits[corner], markHits[corner]})
            if (hit) {
                ++count;
                ids[corner] = hit->getID();
                if (tag)
                    hit->getStatus() |= PathAuxiliary;
                else
                    hit->getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
            }

    if (found)
        *found = count;
    if (count < 4)
        return false;
    return std::set<std::uint64_t>(ids.begin(), ids.end()).size() == 4;
}

void cSelection::clearMarkFlags()
{
    for (cPath& m : marks)
        m.getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
}

void cSelection::markCornerPaths(double size)
{
    cTrelvic& d = document();
    const tvRange i = d.getImageRange();
    const double s = size;
    const std::array<tvRange, 4> boxes{{
        {{i.min.x - 1, i.min.y - 1}, {i.min.x + s, i.min.y + s}},
        {{i.min.x - 1, i.max.y - s}, {i.min.x + s, i.max.y + 1}},
        {{i.max.x - s, i.max.y - s}, {i.max.x + 1, i.max.y + 1}},
        {{i.max.x - s, i.min.y - 1}, {i.max.x + 1, i.min.y + s}},
    }};
    for (cPath& p : d.getImagePaths()) {
        if (p.getNodes().empty())
            continue;
        const tvRange r = d.getPathRange(p);
        const auto holds = [&](const tvRange& box) { return cTrelvic::isRangeInside(r, box); };
        if (std::any_of(boxes.begin(), boxes.end(), holds))
            p.getStatus() |= PathAuxiliary;
    }
    d.setFitArea(true);
    d.updateImageRange(false);
    d.updateActivePaths();
}

} // namespace trv

// Image geometry of the document: the transform between document and image
// coordinates (rotation, scale, the current layer's mirror), the image range
// and its recomputation, path ranges, rotation and scale commands, and the
// numeric and range helpers. See the block "Colours, layers, path selection
// and image geometry" in trelvic.h for the contracts.

#include "document/trelvic.h"

#include "document/document_canvas.h"
#include "document/document_frame.h"
#include "document/lengths.h"
#include "document/node_box.h"
#include "document/selection.h"
#include "model/tile_outline.h"
#include "model/tiles.h"

#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace trv {

namespace {

using Matrix = std::array<double, 9>;

constexpr Matrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
// Degrees per radian, as the stored angles have always been converted.
constexpr double kDegreesPerRadian = 57.29577951308233;

// fmin and fmax (a NaN on one side gives the other side), written out so
// that the per-node widening is inlined instead of calling the library.
inline double minOf(double a, double b)
{
    return (b < a || std::isnan(a)) ? b : a;
}
inline double maxOf(double a, double b)
{
    return (b > a || std::isnan(a)) ? b : a;
}

void widen(tvRange& r, const tvPoint& p)
{
    r.min.x = minOf(r.min.x, p.x);
    r.min.y = minOf(r.min.y, p.y);
    r.max.x = maxOf(r.max.x, p.x);
    r.max.y = maxOf(r.max.y, p.y);
}

// A range turned by -90 degrees for the cutter's upward view, normalised.
tvRange turnForOutput(const tvRange& r)
{
    return tvRange::setMinMaxRange(tvRange(tvPoint(r.min.y, -r.max.x), tvPoint(r.max.y, -r.min.x)));
}

// The rotation part of a matrix set to turn by the angle.
void setTurn(std::array<double, 9>& m, double degrees)
{
    const double rad = degrees / kDegreesPerRadian;
    m[0] = std::cos(rad);
    m[1] = std::sin(rad);
    m[3] = -std::sin(rad);
    m[4] = std::cos(rad);
}

bool isFinitePoint(const tvPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// --- The LayerHost face ---------------------------------------------------------

tvRange cTrelvic::LayerHostLink::getImageRange() const { return doc.getImageRange(); }
tvPoint cTrelvic::LayerHostLink::getImageSize() const { return doc.getImageSize(); }
tvPoint cTrelvic::LayerHostLink::getOutlineMargin() { return doc.getOutlineMargin(); }
tvPoint cTrelvic::LayerHostLink::getSegmSize() const { return doc.getSegmSize(); }
tvPoint cTrelvic::LayerHostLink::getTileOverlap() const { return doc.getTileOverlap(); }
double cTrelvic::LayerHostLink::getMaxWeedFrameDistance() const { return doc.getMaxWeedFrameDistance(); }
double cTrelvic::LayerHostLink::getMountingFrameDistance() const { return doc.getMountingFrameDistance(); }
bool cTrelvic::LayerHostLink::isUseMountingFrame() const { return doc.isUseMountingFrame(); }
bool cTrelvic::LayerHostLink::getCurrentFitArea() const { return doc.getCurrentFitArea(); }
bool cTrelvic::LayerHostLink::isViewUpward() const { return doc.frameViewUpward(); }
tvList<cPath>& cTrelvic::LayerHostLink::getImagePaths() { return doc.getImagePaths(); }
tvPoint cTrelvic::LayerHostLink::transformPoint(const tvPoint& p, bool mirror, bool scale)
{
    return doc.transformPoint(p, mirror, scale);
}
tvPoint cTrelvic::LayerHostLink::toDocumentPoint(const tvPoint& p) { return doc.toDocumentPoint(p); }

// --- Frame and work area ---------------------------------------------------------

bool cTrelvic::frameViewUpward() const
{
    return frameAlive() ? frameLink->isViewUpward() : framelessViewUpward;
}

bool cTrelvic::frameRotate90() const
{
    return frameAlive() ? frameLink->isRotate90() : framelessRotate90;
}

bool cTrelvic::isFrameFreeTiles() const
{
    return frameAlive() && frameLink->isFreeTiles();
}

std::vector<unsigned char> cTrelvic::renderJobPreviewPng(int width, int height) const
{
    if (!frameAlive())
        return {};
    return frameLink->renderJobPreviewPng(width, height);
}

void cTrelvic::fitWorkArea()
{
    if (!frameAlive())
        return;
    if (DocumentCanvas* canvas = frameLink->getCanvas())
        canvas->zoomToFit();
}

// --- Transforms ------------------------------------------------------------------

void cTrelvic::multiplyMatrix(double m[9], const double a[9])
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * m[j] + a[i * 3 + 1] * m[3 + j] + a[i * 3 + 2] * m[6 + j];
    std::copy(r, r + 9, m);
}

_layer* cTrelvic::cachedCurrentLayer()
{
    if (transformCache.layer && transformCache.layerStamp == _color::getLayerStamp())
        return transformCache.layer;
    _layer* layer = &*getCurrentLayer();
    // Read after the lookup: creating the layer moved the stamp itself.
    transformCache.layer = layer;
    transformCache.layerStamp = _color::getLayerStamp();
    return layer;
}

std::array<double, 9> cTrelvic::currentMatrix(bool mirror, bool scale)
{
    // The mirror condition first: finding the current layer may create it,
    // which recomputes the image range through this very function.
    const bool mirrored = mirror && !sketchMode && cachedCurrentLayer()->getMirror();

    TransformCache& c = transformCache;
    if (!c.composed || !(c.scale == imageScale) || !(c.centre == rotationCentre) || c.rotation != rotationMatrix) {
        // Built as the product that acts, on a row vector, in this order:
        // move by -centre, rotate, scale per axis, move back by +centre.
        Matrix moveBack = kIdentity;
        moveBack[6] = rotationCentre.x;
        moveBack[7] = rotationCentre.y;
        Matrix scaling = kIdentity;
        scaling[0] = imageScale.x;
        scaling[4] = imageScale.y;
        Matrix moveToCentre = kIdentity;
        moveToCentre[6] = -rotationCentre.x;
        moveToCentre[7] = -rotationCentre.y;

        c.withoutScale = kIdentity;
        multiplyMatrix(c.withoutScale.data(), moveBack.data());
        c.withScale = c.withoutScale;
        multiplyMatrix(c.withScale.data(), scaling.data());
        for (Matrix* m : {&c.withoutScale, &c.withScale}) {
            multiplyMatrix(m->data(), rotationMatrix.data());
            multiplyMatrix(m->data(), moveToCentre.data());
        }
        c.scale = imageScale;
        c.centre = rotationCentre;
        c.rotation = rotationMatrix;
        c.composed = true;
    }
    const Matrix& base = scale ? c.withScale : c.withoutScale;
    if (!mirrored)
        return base;
    // The mirror acts last: about the vertical middle line of the image
    // range as stored now.
    Matrix m = kIdentity;
    m[0] = -1.0;
    m[6] = imageRange.min.x + imageRange.max.x;
    multiplyMatrix(m.data(), base.data());
    return m;
}

tvPoint cTrelvic::transformPoint(const tvPoint& p, bool mirror, bool scale)
{
    return applyMatrix(transformMatrix(mirror, scale), p);
}

std::array<double, 9> cTrelvic::transformMatrix(bool mirror, bool scale)
{
    return currentMatrix(mirror, scale && !skipScale);
}

tvPoint cTrelvic::inverseTransformPoint(const tvPoint& p)
{
    // The full transform, scaled whatever the skip-scale flag says.
    const Matrix m = currentMatrix(true, true);
    const double c0 = m[4] * m[8] - m[5] * m[7];
    const double c1 = m[5] * m[6] - m[3] * m[8];
    const double c2 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (det == 0.0 || !std::isfinite(det))
        return tvPoint(p.x, p.y);
    // Inverse = adjugate / det (row-major).
    Matrix inv;
    inv[0] = c0 / det;
    inv[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    inv[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    inv[3] = c1 / det;
    inv[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    inv[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    inv[6] = c2 / det;
    inv[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    inv[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return applyMatrix(inv, p);
}

tvRange cTrelvic::getDocumentImageRange()
{
    return tvRange(toDocumentPoint(imageRange.min), toDocumentPoint(imageRange.max));
}

// --- Rotation and scale ----------------------------------------------------------

void cTrelvic::setRotation(bool refresh, double degrees, const tvPoint& centre)
{
    if (imagePaths.empty())
        return;
    // A broken angle or centre would make every coordinate NaN.
    if (!std::isfinite(degrees) || !isFinitePoint(centre))
        return;
    rotationCentre = tvPoint(centre.x, centre.y);

    // Each fold once, in this order (a stored -450 stays -90).
    double a = degrees;
    if (a < 0)
        a = 360.0 - std::fabs(a);
    if (a > 360.0)
        a -= 360.0;
    if (a == 360.0)
        a = 0.0;

    rotation = a;
    getCurrentLayer()->setRotation(a);
    setTurn(rotationMatrix, a);

    updateImageRange(false);
    if (refresh)
        fitWorkArea();
}

tvRange cTrelvic::getRotatedImageRange(double degrees)
{
    if (std::isfinite(degrees))
        setTurn(rotationMatrix, degrees);
    return calculateImageRange();
}

void cTrelvic::applyLayerRotation(bool keepSelection)
{
    LayerIterator layer = getCurrentLayer();
    const double d = std::fabs(layer->getRotation() - rotation);
    if (d == 90.0 || d == 270.0)
        swapImageScale();
    setRotation(true, layer->getRotation(), tvPoint(0.0, 0.0));
    partialColors = !areAllColorsActive();
    if (!keepSelection)
        cancelSelection();

    const tvPoint size = getImageSize();
    const bool exceeds = size.x > segmSize.x || size.y > segmSize.y;
    updateImageRange(exceeds && getCurrentLayer()->getTiles()->getTileCount() <= 1);
    // A layer split into several tiles keeps them; one with a single tile
    // gets its grid recomputed.
    if (getCurrentLayer()->getTiles()->getTileCount() <= 1)
        updateImageRange(true);
    fitWorkArea();
}

void cTrelvic::applyScaleFactor()
{
    // The smallest scale the side panel offers; also what a zero or broken
    // percentage becomes, as a zero scale cannot be inverted.
    auto sanitize = [](double& percent) {
        if (!(percent > 0.0) || !std::isfinite(percent))
            percent = 0.1;
    };
    sanitize(scaleFactor.x);
    sanitize(scaleFactor.y);
    imageScale = tvPoint(scaleFactor.x / 100.0, scaleFactor.y / 100.0);

    const tvRange stored = imageRange;
    const bool exceeds = stored.max.x - stored.min.x > segmSize.x || stored.max.y - stored.min.y > segmSize.y;
    if (exceeds)
        updateImageRange(true);
    else
        updateImageRange(getCurrentLayer()->getTiles()->getTileCount() <= 1);
    fitWorkArea();
}

bool cTrelvic::setImageSize(const tvPoint& size)
{
    // A size no cut can take (the side panel, the sign-size and scaling
    // dialogs and stored documents all come here).
    if (!isUsableLength(std::fabs(size.x)) || !isUsableLength(std::fabs(size.y)))
        return false;
    // The design's own extent: the ranges' margin does not scale, so a
    // scale taken from a range with it would cut the design short.
    const tvPoint u = getUnscaledImageSize(false);
    if (!isFinitePoint(u) || u.x == 0.0 || u.y == 0.0)
        return false;
    const tvPoint scale(std::fabs(size.x / u.x), std::fabs(size.y / u.y));
    if (!isFinitePoint(scale) || scale.x == 0.0 || scale.y == 0.0)
        return false;
    imageScale = scale;
    updateAllLayers();
    updateImageRange(true);
    fitWorkArea();
    return true;
}

bool cTrelvic::setImageSizeFromFrameRange()
{
    const bool ok = setImageDimensions(frameRange.max.x - frameRange.min.x, frameRange.max.y - frameRange.min.y);
    updateImageRange(false);
    return ok;
}

tvPoint cTrelvic::getUnscaledImageSize(bool withScale)
{
    // The layer first: finding it may create it, which recomputes the image
    // range, and that must not happen while the scale is left out.
    _layer& layer = *getCurrentLayer();
    if (!withScale)
        skipScale = true;
    skipMargin = true;
    const tvRange r = measureImageRange(layer);
    skipScale = false;
    skipMargin = false;
    return tvPoint(r.max.x - r.min.x, r.max.y - r.min.y);
}

tvPoint cTrelvic::getOutlineMargin()
{
    // The outlines first: finding the layer may measure the image again.
    const tvPoint design = getUnscaledImageSize(true);
    return outlineMargin(getImageSize(), design);
}

tvPoint cTrelvic::getImageSize() const
{
    return tvPoint(imageRange.max.x - imageRange.min.x, imageRange.max.y - imageRange.min.y);
}

// --- Ranges ----------------------------------------------------------------------

namespace {

// Whether a path counts for the image range: every path, or with activeOnly
// the active ones that are neither auxiliary nor printed marks. Paths
// without nodes have no extent.
bool countsForRange(const cPath& p, bool activeOnly)
{
    if (p.getNodes().empty())
        return false;
    if (!activeOnly)
        return true;
    const std::uint64_t s = p.getStatus();
    return (s & PathActive) && !(s & (PathAuxiliary | PathPrintedRegmark));
}

// The range of the paths that eachPath hands to its callback, in that
// order, widened by the sign modules and the marks the layer uses: the
// image range's one order of widening.
template <typename EachPath>
tvRange foldImageRange(cTrelvic& doc, _layer& layer, EachPath eachPath)
{
    tvRange r;
    bool first = true;
    eachPath([&](const cPath& p) {
        const tvRange pr = doc.getPathRange(p);
        if (first) {
            r = pr;
            first = false;
        } else {
            cTrelvic::extendRange(r, pr);
        }
    });
    for (const cPath& module : doc.getSignModules())
        if (!module.getNodes().empty())
            cTrelvic::extendRange(r, doc.getPathRange(module));
    if (const cSelection* selection = doc.getSelection()) {
        std::size_t index = 0;
        for (const cPath& mark : selection->getRegmarks()) {
            if (cTrelvic::isRegmarkBitSet(layer.getRegmark(), index++) && !mark.getNodes().empty())
                cTrelvic::extendRange(r, doc.getPathRange(mark));
        }
    }
    return r;
}

// What decides whether a counted path can reach the edges of an image
// range: its first node, which its range always holds, and its node box.
struct PathBox {
    const cPath* path;
    tvPoint first;
    tvRange box;
    bool always; // the box may not hold what is measured: always measure it
};

bool isFiniteRange(const tvRange& r)
{
    return isFinitePoint(r.min) && isFinitePoint(r.max);
}

// The path's entry; false when a coordinate is not finite.
bool boxPath(const cPath& p, PathBox& out)
{
    const NodeBox b = nodeBox(p);
    out = {&p, p.getNodes().front().getPoint(), b.box, !b.holds};
    return b.finite;
}

// The paths of boxes, in order, that can set an edge of the image range
// measured with m, or tie with the path that does. Every path's first node
// lies in its range, so the range reaches at least as far as the outermost
// of them; a path whose transformed box, with the range's margin and room
// for rounding, stays strictly inside that on all four sides cannot.
void edgePaths(const std::vector<PathBox>& boxes, const Matrix& m, std::vector<const cPath*>& out)
{
    tvRange reached;
    bool firstPath = true;
    for (const PathBox& b : boxes) {
        const tvPoint q = cTrelvic::applyMatrix(m, b.first);
        if (firstPath)
            reached = tvRange(q, q);
        else
            widen(reached, q);
        firstPath = false;
    }
    out.clear();
    for (const PathBox& b : boxes) {
        const tvRange t = cTrelvic::transformedCover(m, b.box);
        if (b.always || !(t.max.x < reached.max.x && t.min.x > reached.min.x && t.max.y < reached.max.y
                          && t.min.y > reached.min.y))
            out.push_back(b.path);
    }
}

} // namespace

tvRange cTrelvic::measureImageRange(_layer& layer, bool refreshActive, const std::vector<char>* measured)
{
    const bool activeOnly = layer.getFitArea();
    std::function<bool(const cPath&)> isActive;
    if (refreshActive)
        isActive = activePathTest();
    const auto refresh = [&](cPath& p) {
        if (!refreshActive)
            return;
        if (isActive(p))
            p.getStatus() |= PathActive;
        else
            p.getStatus() &= ~static_cast<std::uint64_t>(PathActive);
    };
    if (measured)
        return foldImageRange(*this, layer, [&](const auto& add) {
            std::size_t counted = 0;
            for (cPath& p : imagePaths) {
                refresh(p);
                if (!countsForRange(p, activeOnly))
                    continue;
                if (!(*measured)[counted++])
                    continue;
                add(p);
            }
        });

    // One walk over the design refreshes the active bits and boxes the
    // counted paths; then only the paths that can reach an edge are
    // measured, in their order, which changes no bit of the result. With a
    // coordinate or a transform that is not finite every counted path is
    // measured, as the order of widening then matters.
    // A caller that has just walked the nodes may hand their boxes over.
    const std::vector<NodeBoxHint::Entry>* hint = NodeBoxHint::of(*this);
    KeptBuffer<PathBox> keptBoxes;
    KeptBuffer<const cPath*> keptEdge;
    std::vector<PathBox>& boxes = keptBoxes.items;
    std::vector<const cPath*>& edge = keptEdge.items;
    bool finite = true;
    std::size_t index = 0;
    for (cPath& p : imagePaths) {
        const std::size_t at = index++;
        refresh(p);
        if (!countsForRange(p, activeOnly))
            continue;
        PathBox b;
        if (hint && at < hint->size() && (*hint)[at].path == &p) {
            const NodeBox& known = (*hint)[at].box;
            b = {&p, p.getNodes().front().getPoint(), known.box, !known.holds};
            finite = known.finite && finite;
        } else {
            finite = boxPath(p, b) && finite;
        }
        boxes.push_back(b);
    }
    const Matrix m = currentMatrix(true, !skipScale);
    if (finite && std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) {
        edgePaths(boxes, m, edge);
    } else {
        edge.clear();
        for (const PathBox& b : boxes)
            edge.push_back(b.path);
    }
    return foldImageRange(*this, layer, [&](const auto& add) {
        for (const cPath* p : edge)
            add(*p);
    });
}

bool cTrelvic::updateImageRange(bool tiles)
{
    if (imagePaths.empty())
        return false;

    // Finding the layer may create it, which runs a whole update of its own.
    _layer& layer = *getCurrentLayer();
    // Measured unmirrored: the mirror maps the range onto itself, and it is
    // taken about the middle of the range being measured.
    const bool mirrored = layer.getMirror();
    if (!sketchMode)
        layer.setMirror(false);
    // The paths' active bits follow the active colours (updateActivePaths)
    // in the same walk.
    imageRange = measureImageRange(layer, true);
    if (!sketchMode)
        layer.setMirror(mirrored);

    frameRange = tvRange(transformPoint(importFrameRange.min, false, false),
                         transformPoint(importFrameRange.max, false, false));

    if (tiles && !sketchMode) {
        getCurrentLayer()->getTiles()->calculateTiles();
        setSignModuleTiles();
    }
    imageRange = normalizeRange(imageRange);

    // A preview run on the cut dialog's worker brackets its tiles with this
    // recomputation; the view's scale does not follow from the image range,
    // and the window is the main thread's.
    if (frameAlive() && wxIsMainThread())
        if (DocumentCanvas* canvas = frameLink->getCanvas())
            canvas->fitScale(false);
    return true;
}

tvRange cTrelvic::calculateImageRange()
{
    return measureImageRange(*getCurrentLayer());
}

tvRange cTrelvic::calculatePathsRange(const tvList<cPath>& paths, bool activeOnly, bool)
{
    tvRange r;
    bool first = true;
    for (const cPath& p : paths) {
        if (!countsForRange(p, activeOnly))
            continue;
        const tvRange pr = getPathRange(p);
        if (first) {
            r = pr;
            first = false;
        } else {
            extendRange(r, pr);
        }
    }
    return r;
}

namespace {

// The transformed range of a path's nodes (before normalising and margin).
tvRange nodeRange(const Matrix& m, const cPath& path)
{
    const tvPoint p = cTrelvic::applyMatrix(m, path.getNodes().front().getPoint());
    tvRange range(p, p);
    // A curve as first node is measured from the origin: there is no
    // earlier point to start it from.
    tvPoint last(0.0, 0.0);
    for (const cNode& n : path.getNodes()) {
        const tvPoint q = cTrelvic::applyMatrix(m, n.getPoint());
        widen(range, q);
        if (n.isMove() || n.isLine()) {
            last = q;
        } else if (n.isCurve()) {
            cPath::extendRangeByCurve(range, last, cTrelvic::applyMatrix(m, n.getBez1()),
                                      cTrelvic::applyMatrix(m, n.getBez2()), q);
            last = q;
        }
    }
    return range;
}

tvRange withMargin(tvRange range, const cPath& path, bool margin = true)
{
    range = tvRange::setMinMaxRange(range);
    if (margin && !(path.getStatus() & PathTightRange)) {
        range.min.x -= 0.01;
        range.min.y -= 0.01;
        range.max.x += 0.01;
        range.max.y += 0.01;
    }
    return range;
}

} // namespace

tvRange cTrelvic::getPathRange(const cPath& path)
{
    if (path.getNodes().empty())
        return cPath::emptyRange();
    // One matrix for the whole path: nothing can change it between nodes.
    return withMargin(nodeRange(currentMatrix(true, !skipScale), path), path, !skipMargin);
}

tvRange cTrelvic::getOutputPathRange(const cPath& path)
{
    if (path.getNodes().empty())
        return cPath::emptyRange();
    tvRange range = nodeRange(currentMatrix(true, !skipScale), path);
    if (rotatedForOutput && frameViewUpward() && frameRotate90())
        range = turnForOutput(range);
    return withMargin(range, path);
}

tvRange cTrelvic::getOutputImageRange()
{
    if (rotatedForOutput && frameViewUpward() && frameRotate90())
        return turnForOutput(imageRange);
    return imageRange;
}

tvRange cTrelvic::transformedCover(const Matrix& m, const tvRange& box)
{
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y) || !isFiniteRange(box)) {
        const double inf = std::numeric_limits<double>::infinity();
        return tvRange(tvPoint(-inf, -inf), tvPoint(inf, inf));
    }
    const tvPoint p = applyMatrix(m, box.min);
    tvRange r(p, p);
    widen(r, applyMatrix(m, tvPoint(box.max.x, box.min.y)));
    widen(r, applyMatrix(m, tvPoint(box.min.x, box.max.y)));
    widen(r, applyMatrix(m, box.max));
    // The margin of 0.01 and rounding in the last bits of the transform and
    // of curve extremes, with room to spare.
    const double pad = 0.02 + 1e-9 * (1.0 + std::max({std::fabs(r.min.x), std::fabs(r.min.y), std::fabs(r.max.x),
                                                     std::fabs(r.max.y)}));
    return tvRange(tvPoint(r.min.x - pad, r.min.y - pad), tvPoint(r.max.x + pad, r.max.y + pad));
}

namespace {
thread_local NodeBoxHint* activeHint = nullptr;
} // namespace

NodeBoxHint::NodeBoxHint(const cTrelvic& d, const std::vector<Entry>& e) : doc(&d), entries(&e), outer(activeHint)
{
    activeHint = this;
}

NodeBoxHint::~NodeBoxHint()
{
    activeHint = outer;
}

const std::vector<NodeBoxHint::Entry>* NodeBoxHint::of(const cTrelvic& d)
{
    for (const NodeBoxHint* h = activeHint; h; h = h->outer)
        if (h->doc == &d)
            return h->entries;
    return nullptr;
}

NodeBox nodeBox(const cPath& path)
{
    const tvPoint first = path.getNodes().front().getPoint();
    NodeBox out;
    out.box = tvRange(first, first);
    // q - q is 0 for a finite coordinate and NaN for any other: the sum
    // stays 0 exactly while every coordinate is finite, and only then is
    // the box used (so plain minimum and maximum do).
    double notFinite = 0.0;
    bool started = false;
    const auto add = [&](const tvPoint& q) {
        out.box.min.x = std::min(out.box.min.x, q.x);
        out.box.min.y = std::min(out.box.min.y, q.y);
        out.box.max.x = std::max(out.box.max.x, q.x);
        out.box.max.y = std::max(out.box.max.y, q.y);
        notFinite += (q.x - q.x) + (q.y - q.y);
    };
    for (const cNode& n : path.getNodes()) {
        add(n.getPoint());
        if (n.isMove() || n.isLine()) {
            started = true;
        } else if (n.isCurve()) {
            add(n.getBez1());
            add(n.getBez2());
            out.holds = out.holds && started;
        }
    }
    out.finite = notFinite == 0.0;
    return out;
}

std::vector<tvRange> cTrelvic::getRotatedImageRanges(const std::vector<double>& degrees)
{
    std::vector<tvRange> ranges;
    ranges.reserve(degrees.size());
    if (degrees.empty())
        return ranges;
    _layer& layer = *getCurrentLayer();
    const bool activeOnly = layer.getFitArea();

    // The boxes, once. A path whose outline the box may not hold (a curve
    // before any end point starts at the image origin) or that is not
    // finite everywhere is measured at every angle; with a coordinate that
    // is not finite anywhere the ranges' order of widening matters, so then
    // every angle measures everything, as getRotatedImageRange does.
    std::vector<PathBox> boxes;
    bool finite = true;
    for (const cPath& p : imagePaths) {
        if (!countsForRange(p, activeOnly))
            continue;
        PathBox b;
        finite = boxPath(p, b) && finite;
        boxes.push_back(b);
    }

    // Only the paths that can reach an edge are visited at each angle: a
    // walk over the whole list would cost more than measuring them.
    std::vector<const cPath*> measured;
    measured.reserve(boxes.size());
    for (const double d : degrees) {
        if (std::isfinite(d))
            setTurn(rotationMatrix, d);
        const Matrix m = currentMatrix(true, !skipScale);
        if (!finite || !std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) {
            ranges.push_back(measureImageRange(layer));
            continue;
        }
        edgePaths(boxes, m, measured);
        ranges.push_back(foldImageRange(*this, layer, [&](const auto& add) {
            for (const cPath* p : measured)
                add(*p);
        }));
    }
    return ranges;
}

void cTrelvic::setSignModuleTiles()
{
    if (signModules.empty())
        return;
    cTiles* tiles = getCurrentLayer()->getTiles();
    tiles->calculateTiles();
    tvRange* ranges = tiles->getTileRanges();
    if (!ranges)
        return;
    if (signModules.size() >= static_cast<std::size_t>(cTiles::kCapacity)) {
        // Each module must be a tile of its own; a grid that cannot hold
        // them all is refused rather than cutting some and dropping others.
        tiles->refuseGrid(imageRange);
        return;
    }
    long i = 0;
    for (const cPath& module : signModules)
        ranges[i++] = module.getNodes().empty() ? tvRange() : getPathRange(module);
    tiles->setTileCount(i);
}

// --- Helpers ---------------------------------------------------------------------

void cTrelvic::extendRange(tvRange& a, const tvRange& b)
{
    widen(a, b.min);
    widen(a, b.max);
}

bool cTrelvic::isRangeInside(const tvRange& a, const tvRange& b)
{
    return a.min.x >= b.min.x && a.min.y >= b.min.y && a.max.x <= b.max.x && a.max.y <= b.max.y;
}

bool cTrelvic::rangesOverlap(const tvRange& a, const tvRange& b)
{
    return b.min.y <= a.max.y && b.max.y >= a.min.y && b.min.x <= a.max.x && b.max.x >= a.min.x;
}

bool cTrelvic::isInsideBox(const double p[2], const double box[4])
{
    return p[0] >= box[0] && p[0] <= box[2] && p[1] >= box[1] && p[1] <= box[3];
}

std::array<std::int64_t, 4> cTrelvic::orderCorners(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

tvPoint cTrelvic::interpolatePoint(const tvPoint& t, const tvPoint& p, const tvPoint& q)
{
    return tvPoint(p.x + (q.x - p.x) * t.x, p.y + (q.y - p.y) * t.y);
}

double cTrelvic::ceilToStep(double value, double step)
{
    // A step of 0 would turn every value into NaN.
    if (!(step > 0.0) || !std::isfinite(step))
        return value;
    const double inverse = 1.0 / step;
    return std::ceil(value * inverse) / inverse;
}

double cTrelvic::evaluatePolynomial(double x, int degree, const double c[])
{
    if (degree < 0)
        return 0.0;
    double r = c[degree];
    for (int i = degree - 1; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

void cTrelvic::getSegmentCoefficients(const cPath& path, cPath::NodeList::const_iterator node, double x[4],
                                      double y[4])
{
    const Matrix m = currentMatrix(true, !skipScale);
    const auto prev = path.getNodes().getPrevious(node);
    const tvPoint p0 = applyMatrix(m, prev->getPoint());
    const tvPoint p3 = applyMatrix(m, node->getPoint());
    tvPoint c1 = applyMatrix(m, node->getBez1());
    tvPoint c2 = applyMatrix(m, node->getBez2());
    if (node->isLine()) {
        c1 = p0;
        c2 = p3;
    }
    auto axis = [](double w0, double w1, double w2, double w3, double a[4]) {
        a[0] = w0;
        a[1] = 3.0 * (w1 - w0);
        a[2] = 3.0 * (w2 - w1) - a[1];
        a[3] = w3 - a[0] - a[1] - a[2];
    };
    axis(p0.x, c1.x, c2.x, p3.x, x);
    axis(p0.y, c1.y, c2.y, p3.y, y);
}

int cTrelvic::solveSegmentDerivative(const double a[4], double roots[2])
{
    double d = 4.0 * (a[2] * a[2] - 3.0 * a[1] * a[3]);
    if (d > -1e-6 && d < 1e-6)
        d = 0.0;
    if (d < 0.0 || std::isnan(d) || d >= 1e64)
        return 0;
    const double s = a[2] < 0 ? -1.0 : 1.0;
    const double q = -0.5 * (2.0 * a[2] + s * std::sqrt(d));
    // The count of roots actually written: a caller must never read a slot
    // that was left out (a3 = 0 gives no first root, q = 0 no second).
    int n = 0;
    if (a[3] != 0.0)
        roots[n++] = q / (3.0 * a[3]);
    if (q != 0.0)
        roots[n++] = a[1] / q;
    return n;
}

int cTrelvic::intersectSegments(bool segmentsOnly, tvPoint& out, const tvPoint& p1, const tvPoint& p2,
                                const tvPoint& p3, const tvPoint& p4)
{
    constexpr double tol = 0.001;
    const double a1 = p2.y - p1.y;
    const double b1 = p1.x - p2.x;
    const double c1 = p2.x * p1.y - p1.x * p2.y;
    if (segmentsOnly) {
        const double r3 = a1 * p3.x + b1 * p3.y + c1;
        if (std::fabs(r3) > tol) {
            const double r4 = a1 * p4.x + b1 * p4.y + c1;
            if (std::fabs(r4) > tol && (r3 > 0) == (r4 > 0))
                return 0;
        }
    }
    const double a2 = p4.y - p3.y;
    const double b2 = p3.x - p4.x;
    const double c2 = p4.x * p3.y - p3.x * p4.y;
    if (segmentsOnly) {
        const double r1 = a2 * p1.x + b2 * p1.y + c2;
        if (std::fabs(r1) > tol) {
            const double r2 = a2 * p2.x + b2 * p2.y + c2;
            if (std::fabs(r2) > tol && (r1 > 0) == (r2 > 0))
                return 0;
        }
    }
    const double denom = a1 * b2 - a2 * b1;
    if (denom > -tol && denom < tol)
        return 2;
    out = tvPoint((b1 * c2 - b2 * c1) / denom, (a2 * c1 - a1 * c2) / denom);
    return 1;
}

int cTrelvic::intersectSegmentWithRange(tvPoint out[4], const tvPoint& from, const tvPoint& to, const tvRange& range)
{
    const tvRange r = normalizeRange(range);
    const tvPoint edges[4][2] = {
        {tvPoint(r.min.x, r.min.y), tvPoint(r.max.x, r.min.y)}, // bottom
        {tvPoint(r.max.x, r.min.y), tvPoint(r.max.x, r.max.y)}, // right
        {tvPoint(r.max.x, r.max.y), tvPoint(r.min.x, r.max.y)}, // top
        {tvPoint(r.min.x, r.max.y), tvPoint(r.min.x, r.min.y)}, // left
    };
    int count = 0;
    for (const auto& edge : edges) {
        tvPoint hit;
        if (intersectSegments(true, hit, from, to, edge[0], edge[1]) == 1)
            out[count++] = hit;
    }
    return count;
}

tvPoint cTrelvic::getTileMinimum() const
{
    const double w = getMaxWeedFrameDistance();
    const double mounting = useMountingFrame ? 2.0 * getMountingFrameDistance() : 0.0;
    return tvPoint(2.0 * w + 2.0 * tileOverlap.x + mounting, 2.0 * w + 2.0 * tileOverlap.y + mounting);
}

tvPoint cTrelvic::getTileSize() const
{
    tvPoint t(rollSize.x - headPosition.x, rollSize.y - headPosition.y);
    const tvPoint m = getTileMinimum();
    if (t.x <= m.x)
        t.x = m.x + 1.0;
    if (t.y <= m.y)
        t.y = m.y + 1.0;
    return tvPoint(roundToDecimals(t.x, 1), roundToDecimals(t.y, 1));
}

} // namespace trv

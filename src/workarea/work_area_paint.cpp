// The work area's painting: the paint handler with its background and scene
// cache, the scene painter, the path builder and the job preview picture.
#include "workarea/work_area.h"

#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "platform/startup_probe.h"
#include "workarea/drawing_threads.h"
#include "workarea/path_sink.h"
#include "workarea/tile_painter.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>


#include <cmath>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace trv {

namespace {

// A 64-bit fingerprint of the values a scene is drawn from.
class Fingerprint {
public:
    void add(std::uint64_t v)
    {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0x100000001b3ull;
    }
    void add(std::int64_t v) { add(static_cast<std::uint64_t>(v)); }
    void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    void add(bool v) { add(static_cast<std::uint64_t>(v ? 1 : 2)); }
    void add(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(const tvPoint& p)
    {
        add(p.x);
        add(p.y);
    }
    void add(const tvRange& r)
    {
        add(r.min);
        add(r.max);
    }
    void add(const CMYK_color& c)
    {
        add(c.set);
        add(c.contour);
        add(c.c);
        add(c.m);
        add(c.y);
        add(c.k);
    }
    void add(const wxString& s) { add(static_cast<std::uint64_t>(std::hash<std::wstring>{}(s.ToStdWstring()))); }
    // What of a path shows: its state (without the paint's own mark), its
    // colours, dashes, grouping and where its nodes lie.
    void add(const cPath& p)
    {
        add(p.getID());
        add(p.getStatus() & ~static_cast<std::uint64_t>(PathPainted));
        add(p.getFill());
        add(p.getStroke());
        add(p.getRange());
        add(p.getDashedDownLength());
        add(p.getDashedUpLength());
        add(p.getCombineLevel());
        add(static_cast<std::uint64_t>(p.getSubcombinedObjects().size()));
        add(p.hasAttributes());
        // Every node: moving an interior node can keep the path's range,
        // its first and its last node, and the picture used to stay stale.
        // The node's values are folded cheaply first; one mixing step per
        // node keeps the cost of an unchanged repaint low.
        const cPath::NodeList& nodes = p.getNodes();
        add(static_cast<std::uint64_t>(nodes.size()));
        for (const cNode& n : nodes) {
            const tvPoint values[3] = {n.getPoint(), n.getBez1(), n.getBez2()};
            std::uint64_t folded = n.isMove() ? 1 : n.isCurve() ? 2 : 3;
            for (const tvPoint& v : values) {
                std::uint64_t x = 0, y = 0;
                std::memcpy(&x, &v.x, sizeof x);
                std::memcpy(&y, &v.y, sizeof y);
                folded = (folded ^ x) * 0x100000001b3ull;
                folded = (folded ^ y) * 0x100000001b3ull;
            }
            add(folded);
        }
    }
    std::uint64_t value() const { return h; }

private:
    std::uint64_t h = 0xcbf29ce484222325ull;
};

wxColour screenColour(const CMYK_color& c, unsigned char alpha = 255)
{
    return wxColour(static_cast<unsigned char>(c.c & 0xff), static_cast<unsigned char>(c.m & 0xff),
                    static_cast<unsigned char>(c.y & 0xff), alpha);
}

constexpr unsigned char kFaint = 16;

wxColour backgroundColour(const wxString& text, const wxColour& fallback)
{
    wxColour c;
    if (!text.empty() && c.Set(text) && c.IsOk())
        return c;
    return fallback;
}

// The pen and brush that the path painter keeps for the whole call and
// changes path by path.
struct PaintStyle {
    explicit PaintStyle(PathSink& sink) : sink(sink) {}
    PathSink& sink;
    wxPen pen{wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID};
    wxBrush brush{wxColour(0, 0, 0), wxBRUSHSTYLE_SOLID};

    // The colours a path gives; a path with both a fill and a stroke shows
    // both (fill inside, stroke outline).
    void colours(const cPath& p)
    {
        const bool faint = p.isStatus(PathAuxiliary);
        const bool fill = p.isFill();
        const bool stroke = p.isStroke();
        if (stroke && !fill) {
            pen.SetColour(faint ? screenColour(p.getFill(), kFaint) : screenColour(p.getStroke()));
        } else if (fill && !stroke) {
            const wxColour c = screenColour(p.getFill(), faint ? kFaint : 255);
            brush.SetColour(c);
            pen.SetColour(c);
        } else if (fill && stroke) {
            brush.SetColour(screenColour(p.getFill(), faint ? kFaint : 255));
            pen.SetColour(faint ? screenColour(p.getFill(), kFaint) : screenColour(p.getStroke()));
        }
    }
    void dash(const cPath& p)
    {
        if (!p.isStatus(PathDashed))
            return;
        const auto d = tvWorkArea::dashesFor(p);
        pen.SetStyle(wxPENSTYLE_USER_DASH);
        pen.SetDashes(2, sink.dashes(d[0], d[1]));
    }
};

// Colour fields as one key, for gathering the paths of one fill colour.
struct ColourKey {
    bool set, contour;
    std::int64_t c, m, y, k;
    explicit ColourKey(const CMYK_color& col)
        : set(col.set), contour(col.contour), c(col.c), m(col.m), y(col.y), k(col.k)
    {
    }
    bool operator==(const ColourKey& o) const
    {
        return set == o.set && contour == o.contour && c == o.c && m == o.m && y == o.y && k == o.k;
    }
};

struct ColourKeyHash {
    std::size_t operator()(const ColourKey& k) const
    {
        Fingerprint f;
        f.add(CMYK_color(k.c, k.m, k.y, k.k, k.set, k.contour));
        return static_cast<std::size_t>(f.value());
    }
};

} // namespace

std::array<std::int8_t, 2> tvWorkArea::dashesFor(const cPath& path)
{
    // Lengths in points, one more than the whole points. A dash entry is a
    // signed byte: long dashes are held at 127 points (about 45 mm) instead
    // of wrapping round to a negative length, which would break the paint.
    const auto entry = [](double mm) -> std::int8_t {
        const double units = mm / kDashUnit;
        if (!(units >= 0.0))
            return 1;
        if (units >= 126.0)
            return 127;
        return static_cast<std::int8_t>(static_cast<int>(units) + 1);
    };
    return {entry(path.getDashedDownLength()), entry(path.getDashedUpLength())};
}

bool tvWorkArea::isCombinedFill(const cPath& path)
{
    if (path.isStroke() || path.isStatus(PathOpen))
        return false;
    return path.isStatus(PathCombined);
}

tvPoint tvWorkArea::clampToImage(const tvPoint& p) const
{
    const tvRange r = doc->getImageRange();
    tvPoint q = p;
    if (r.min.x >= q.x)
        q.x = r.min.x;
    if (r.min.y >= q.y)
        q.y = r.min.y;
    if (q.x >= r.max.x)
        q.x = r.max.x;
    if (q.y >= r.max.y)
        q.y = r.max.y;
    return q;
}

namespace {

// A document path in window pixels, handed to out.moveTo, lineTo and curveTo:
// design points through the document's transform (transform), truncated to
// whole view pixels, y flipped at the lower-left corner.
template <class Transform, class Out>
void walkPath(const tvWorkArea& area, const Transform& transform, const cPath& path, bool clamp, Out&& out)
{
    const cPath::NodeList& nodes = path.getNodes();
    if (nodes.empty())
        return;
    const double lowerLeft = area.getLowerLeftCorner();
    const auto window = [&](const tvPoint& p, double& wx, double& wy) {
        long x = 0;
        long y = 0;
        area.modelToScreen(p, x, y);
        wx = static_cast<double>(x);
        wy = lowerLeft - static_cast<double>(y);
    };
    double x = 0, y = 0;
    auto it = nodes.begin();
    const tvPoint first = transform(it->getPoint());
    window(clamp ? area.clampToImage(first) : first, x, y);
    out.moveTo(x, y);
    for (++it; it != nodes.end(); ++it) {
        if (it->getStatus() & NodeLine) {
            const tvPoint p = transform(it->getPoint());
            window(clamp ? area.clampToImage(p) : p, x, y);
            out.lineTo(x, y);
        } else {
            // Curves (and a move inside a path, whose control points are its
            // end point) are never clamped.
            double x1, y1, x2, y2;
            window(transform(it->getBez1()), x1, y1);
            window(transform(it->getBez2()), x2, y2);
            window(transform(it->getPoint()), x, y);
            out.curveTo(x1, y1, x2, y2, x, y);
        }
    }
}

// The document's transform of a point (as getNodePoint and its kin) as one
// matrix, applied with the document's own arithmetic: the same numbers
// without touching the document, so that paths can be converted on several
// threads.
struct DocumentTransform {
    explicit DocumentTransform(cTrelvic& doc) : m(doc.transformMatrix()) {}
    tvPoint operator()(const tvPoint& p) const { return cTrelvic::applyMatrix(m, p); }
    std::array<double, 9> m;
};

// Document paths into window pixels for the path painters.
class WindowPathConverter final : public PathConverter {
public:
    WindowPathConverter(const tvWorkArea& area, cTrelvic& doc) : area(area), transform(doc) {}

    void append(const cPath& path, PathFigure& out) const override { walkPath(area, transform, path, false, out); }

private:
    const tvWorkArea& area;
    DocumentTransform transform;
};

struct GraphicsPathOut {
    wxGraphicsPath& gp;
    void moveTo(double x, double y) { gp.MoveToPoint(x, y); }
    void lineTo(double x, double y) { gp.AddLineToPoint(x, y); }
    void curveTo(double ax, double ay, double bx, double by, double x, double y)
    {
        gp.AddCurveToPoint(ax, ay, bx, by, x, y);
    }
};

} // namespace

void tvWorkArea::appendPath(wxGraphicsPath& gp, const cPath& path, bool clamp) const
{
    walkPath(*this, DocumentTransform(*doc), path, clamp, GraphicsPathOut{gp});
}

std::vector<cPath*> tvWorkArea::designPaths()
{
    std::vector<cPath*> paths;
    if (!doc)
        return paths;
    // The list is walked from both ends at once: each step waits for the
    // memory of the next path, and two walks wait together.
    tvList<cPath>& list = doc->getImagePaths();
    paths.resize(list.size());
    const std::size_t half = paths.size() / 2;
    const auto front = [&] {
        auto it = list.begin();
        for (std::size_t i = 0; i < half; ++i, ++it)
            paths[i] = &*it;
    };
    const auto back = [&] {
        auto it = list.end();
        for (std::size_t i = paths.size(); i > half; --i)
            paths[i - 1] = &*--it;
    };
    if (paths.size() < 4096 || drawing::threads() < 2) {
        front();
        back();
        return paths;
    }
    std::atomic<int> walks{0};
    drawing::run(2, [&] {
        if (walks++ == 0)
            front();
        else
            back();
    });
    return paths;
}

// --- Paths by render method ---------------------------------------------------------

void tvWorkArea::drawPathLayers(wxGraphicsContext* gc, const std::vector<cPath*>& paths)
{
    if (!doc || !gc)
        return;
    const WindowPathConverter converter(*this, *doc);
    BandedPathSink banded(gc, paintBands, converter);
    if (banded.usable()) {
        drawPathLayersInto(banded, paths);
        if (banded.ok()) {
            banded.render();
            return;
        }
    }
    ToolkitPathSink direct(gc, converter);
    drawPathLayersInto(direct, paths);
}

void tvWorkArea::drawPathLayersInto(PathSink& sink, const std::vector<cPath*>& paths)
{
    // Outlines only in the wireframe view, else by render method; then
    // paths with their own cutting attributes, and inner paths.
    if (isShowWireframe())
        drawWireframeInto(sink, paths);
    else
        drawPathsInto(sink, paths);
    const wxPen attributePen(wxColour(200, 0, 0, 255), 2, wxPENSTYLE_SHORT_DASH);
    const wxPen innerPen(wxColour(0, 0, 200, 255), 2, wxPENSTYLE_SHORT_DASH);
    const auto outline = [&sink](const cPath& p, const wxPen& pen) {
        sink.setPen(pen);
        sink.beginFigure();
        sink.addPath(p);
        sink.stroke();
    };
    for (const cPath* p : paths)
        if (p->hasAttributes() && p->isStatus(PathActive))
            outline(*p, attributePen);
    if (isShowInnerpaths())
        for (const cPath* p : paths)
            if ((p->getStatus() & (PathInner | PathActive)) == (PathInner | PathActive))
                outline(*p, innerPen);
}

void tvWorkArea::drawPathsInto(PathSink& sink, const std::vector<cPath*>& paths)
{
    bool anyFaint = false;
    for (cPath* p : paths) {
        p->getStatus() &= ~static_cast<std::uint64_t>(PathPainted);
        anyFaint = anyFaint || p->isStatus(PathAuxiliary);
    }

    PaintStyle style(sink);
    const auto fillOnly = [](const cPath& p) { return p.isFill() && !p.isStroke(); };
    const auto strokeOnly = [](const cPath& p) { return p.isStroke() && !p.isFill(); };
    const auto add = [&](const cPath& p) {
        if (p.isStatus(PathActive))
            sink.addPath(p);
    };

    const int method = doc->getRenderMethod();
    if (method == 1) {
        // The combined-fill paths of each colour, in list order, so that a
        // group gathers its members without a scan of the whole list.
        std::unordered_map<ColourKey, std::vector<std::size_t>, ColourKeyHash> byFill;
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (isCombinedFill(*paths[i]))
                byFill[ColourKey(paths[i]->getFill())].push_back(i);

        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            cPath& p = *paths[i];
            if (p.isStatus(PathPainted | PathPrintedRegmark))
                continue;
            style.pen.SetStyle(wxPENSTYLE_SOLID);
            style.pen.SetWidth(1);
            if (isCombinedFill(p)) {
                sink.beginFigure();
                if (p.isFill()) {
                    style.brush.SetColour(screenColour(p.getFill()));
                    sink.setPen(*wxTRANSPARENT_PEN);
                }
                if (p.isStatus(PathAuxiliary))
                    style.brush.SetColour(screenColour(p.getFill(), kFaint));
                sink.setBrush(style.brush);
                add(p);
                p.getStatus() |= PathPainted;
                if (!anyFaint) {
                    // Members: later combined-fill paths whose fill is p's
                    // fill or p's stroke, merged in list order.
                    members.clear();
                    for (const CMYK_color& key : {p.getFill(), p.getStroke()}) {
                        auto found = byFill.find(ColourKey(key));
                        if (found == byFill.end())
                            continue;
                        for (std::size_t j : found->second)
                            if (j > i && !paths[j]->isStatus(PathPainted))
                                members.push_back(j);
                    }
                    std::sort(members.begin(), members.end());
                    members.erase(std::unique(members.begin(), members.end()), members.end());
                    for (std::size_t j : members) {
                        cPath& q = *paths[j];
                        if (q.isFill())
                            style.brush.SetColour(screenColour(q.getFill()));
                        add(q);
                        q.getStatus() |= PathPainted;
                    }
                    if (!members.empty()) {
                        sink.setBrush(style.brush);
                        sink.setPen(style.pen);
                    }
                }
                sink.fill(wxODDEVEN_RULE);
                continue;
            }
            style.colours(p);
            if (strokeOnly(p))
                sink.setBrush(*wxTRANSPARENT_BRUSH);
            else
                sink.setBrush(style.brush);
            style.dash(p);
            sink.setPen(style.pen);
            sink.beginFigure();
            add(p);
            p.getStatus() |= PathPainted;
            if (p.isStatus(PathOpen))
                sink.stroke();
            else
                sink.draw(wxODDEVEN_RULE);
        }
    } else if (method == 0) {
        // Pen and brush as a path of a compound object or a lone path asks:
        // transparent unless its colours make them solid.
        const auto setStyle = [&](const cPath& p) {
            style.brush.SetStyle(wxBRUSHSTYLE_TRANSPARENT);
            style.pen.SetStyle(wxPENSTYLE_TRANSPARENT);
            style.pen.SetWidth(1);
            style.colours(p);
            if (p.isStroke())
                style.pen.SetStyle(wxPENSTYLE_SOLID);
            if (p.isFill())
                style.brush.SetStyle(wxBRUSHSTYLE_SOLID);
            if (fillOnly(p))
                style.pen.SetStyle(wxPENSTYLE_TRANSPARENT);
            style.dash(p);
            sink.setBrush(style.brush);
            sink.setPen(style.pen);
        };
        for (std::size_t i = 0; i < paths.size(); ++i) {
            cPath& p = *paths[i];
            if (i + 1 < paths.size() && paths[i + 1]->getCombineLevel() > 1) {
                // p starts a compound object: the members that follow cut
                // holes where they overlap (even-odd); the style is p's.
                setStyle(p);
                sink.beginFigure();
                add(p);
                std::size_t j = i + 1;
                while (j < paths.size() && paths[j]->getCombineLevel() > 1)
                    add(*paths[j++]);
                i = j - 1;
                sink.draw(wxODDEVEN_RULE);
                continue;
            }
            if (!p.getSubcombinedObjects().empty())
                continue;
            setStyle(p);
            sink.beginFigure();
            add(p);
            if (p.isStatus(PathOpen))
                sink.stroke();
            else
                sink.draw(wxODDEVEN_RULE);
        }
    }

    // Selected paths are outlined whatever the method.
    bool penSet = false;
    for (const cPath* p : paths) {
        if (!p->isStatus(PathSelected))
            continue;
        if (!penSet) {
            sink.setPen(wxPen(wxColour(0, 0, 0, 255), 2, wxPENSTYLE_DOT));
            penSet = true;
        }
        sink.beginFigure();
        add(*p);
        sink.stroke();
    }
}

void tvWorkArea::drawWireframeInto(PathSink& sink, const std::vector<cPath*>& paths)
{
    for (const cPath* path : paths) {
        const cPath& p = *path;
        if (!p.isStatus(PathActive) || p.isStatus(PathPrintedRegmark))
            continue;
        wxPen pen(p.getFill().set ? screenColour(p.getFill()) : screenColour(p.getStroke()), 1, wxPENSTYLE_SOLID);
        if (p.isStatus(PathAuxiliary))
            pen.SetColour(screenColour(p.getFill(), kFaint));
        if (p.isStatus(PathSelected)) {
            pen.SetColour(wxColour(0, 0, 0, 255));
            pen.SetStyle(wxPENSTYLE_DOT);
            pen.SetWidth(2);
        }
        if (p.isStatus(PathDashed)) {
            const auto d = dashesFor(p);
            pen.SetStyle(wxPENSTYLE_USER_DASH);
            pen.SetDashes(2, sink.dashes(d[0], d[1]));
        }
        sink.setPen(pen);
        sink.beginFigure();
        sink.addPath(p);
        sink.stroke();
    }
}

// --- The scene ------------------------------------------------------------------------

void tvWorkArea::drawBackground(wxGraphicsContext* gc, int width, int height, bool windowRect,
                                PictureSnapshot* snapshot)
{
    const wxColour first = backgroundColour(doc ? doc->getBackgroundColourStart() : wxString(),
                                            wxColour(220, 220, 220));
    const wxColour second = backgroundColour(doc ? doc->getBackgroundColourEnd() : wxString(),
                                             wxColour(240, 240, 240));
    gc->PushState();
    // The window's rectangle runs to its size; the preview's to one pixel
    // less, so that its outline stays inside the picture.
    const double w = windowRect ? width : width - 1;
    const double h = windowRect ? height : height - 1;
    gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, w, h, first, second));
    gc->SetPen(*wxGREY_PEN);
    Fingerprint key;
    if (snapshot) {
        key.add(width);
        key.add(height);
        key.add(windowRect);
        key.add(static_cast<std::uint64_t>(first.GetRGBA()));
        key.add(static_cast<std::uint64_t>(second.GetRGBA()));
    }
    // The rectangle covers every pixel, whatever the picture held.
    if (!snapshot || !snapshot->restore(gc, key.value())) {
        gc->DrawRectangle(0, 0, w, h);
        if (snapshot)
            snapshot->take(gc, key.value());
    }
    gc->PopState();
}

void tvWorkArea::drawSelectionFrame(wxGraphicsContext* gc) const
{
    const ToolMode a = doc ? doc->getToolModeA() : 0;
    if (!(a & SHOW_SELECTION_FRAME) || (a & TOOL_OBJECTS))
        return;
    drawFrame(gc);
}

void tvWorkArea::drawScene(wxDC& dc, wxGraphicsContext* gc, const std::vector<cPath*>& paths)
{
    if (!doc || !gc)
        return;
    gc->PushState();
    const ToolMode toolA = doc->getToolModeA();

    // 1. to 3. Paths, paths with their own cutting attributes, inner paths.
    drawPathLayers(gc, paths);

    // 4. Object markers: a square around the start of each selected path.
    if (toolA & TOOL_OBJECTS) {
        dc.SetPen(wxPen(wxColour(0, 0, 0, 255), 1, wxPENSTYLE_SOLID));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        for (const cPath* path : paths) {
            const cPath& p = *path;
            if (!p.isStatus(PathActive) || !p.isStatus(PathSelected) || p.getNodes().empty())
                continue;
            const tvPoint s = doc->getNodePoint(p.getNodes().front());
            const double sx = modelToScreenX(s.x);
            const double sy = modelToScreenY(s.y);
            if (!std::isfinite(sx) || !std::isfinite(sy))
                continue;
            dc.DrawRectangle(static_cast<int>(sx - 4), static_cast<int>(lowerLeft - sy - 4),
                             static_cast<int>((sx + 4) - (sx - 4)),
                             static_cast<int>((lowerLeft - sy + 4) - (lowerLeft - sy - 4)));
        }
    }

    // 5. Tiles, without anti-aliasing.
    if (tiles) {
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
        tvTilePainter painter(gc, *this);
        if (isFreeTiles())
            tiles->drawFreeTiles(painter);
        else
            tiles->draw(painter);
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    }

    // 6. Weed lines, kept inside the image range.
    if (doc->hasPaths()) {
        if (cWeedlines* weed = doc->getWeedlines(); weed && !weed->getPaths().empty()) {
            gc->SetPen(wxPen(wxColour(255, 0, 0, 255), 1, wxPENSTYLE_SOLID));
            for (const cPath& line : weed->getPaths()) {
                wxGraphicsPath gp = gc->CreatePath();
                appendPath(gp, line, true);
                gc->StrokePath(gp);
            }
        }
    }

    // 7. Registration marks: red where the current layer uses them.
    if (cSelection* selection = doc->getSelection(); selection && !selection->getRegmarks().empty()) {
        const wxPen used(wxColour(255, 0, 0, 255), 1, wxPENSTYLE_SOLID);
        const wxPen unused(wxColour(180, 180, 180, 255), 2, wxPENSTYLE_DOT);
        std::size_t index = 0;
        for (const cPath& mark : selection->getRegmarks()) {
            gc->SetPen(selection->isRegmarkUsed(index++) ? used : unused);
            wxGraphicsPath gp = gc->CreatePath();
            appendPath(gp, mark, false);
            gc->StrokePath(gp);
        }
    }

    // 8. The selection frame.
    drawSelectionFrame(gc);
    gc->PopState();
}

// --- The paint handler and its cache -----------------------------------------------------

std::uint64_t tvWorkArea::designFingerprint(const std::vector<cPath*>& list)
{
    Fingerprint f;
    const wxSize size = GetClientSize();
    f.add(size.GetWidth());
    f.add(size.GetHeight());
    f.add(viewRange);
    f.add(scale);
    f.add(lowerLeft);
    f.add(isShowWireframe());
    f.add(isShowInnerpaths());
    f.add(isFreeTiles());
    f.add(isShowOverlap());
    if (!doc)
        return f.value();
    f.add(static_cast<std::uint64_t>(doc->getToolModeA()));
    f.add(static_cast<std::uint64_t>(doc->getToolModeB()));
    f.add(doc->getRenderMethod());
    f.add(doc->getBackgroundColourStart());
    f.add(doc->getBackgroundColourEnd());
    f.add(doc->hasPaths());
    if (!doc->hasPaths())
        return f.value();
    // The document transform (rotation, scale, mirror) as three image
    // points, and the ranges the clamps and tiles use.
    f.add(doc->getImageRange());
    f.add(doc->transformPoint(tvPoint(0.0, 0.0)));
    f.add(doc->transformPoint(tvPoint(1.0, 0.0)));
    f.add(doc->transformPoint(tvPoint(0.0, 1.0)));
    f.add(doc->getTileOverlap());
    f.add(doc->getSegmSize());
    // The paths in pieces on the drawing threads, each piece's fingerprint
    // added in order.
    f.add(static_cast<std::uint64_t>(list.size()));
    const std::size_t pieces = std::min<std::size_t>(list.size() / 1024 + 1, drawing::threads() * 4);
    std::vector<std::uint64_t> parts(pieces);
    drawing::forEach(pieces, [&](std::size_t c) {
        Fingerprint piece;
        const std::size_t end = list.size() * (c + 1) / pieces;
        for (std::size_t i = list.size() * c / pieces; i < end; ++i)
            piece.add(*list[i]);
        parts[c] = piece.value();
    });
    for (const std::uint64_t part : parts)
        f.add(part);
    if (const cWeedlines* weed = doc->getWeedlines()) {
        f.add(static_cast<std::uint64_t>(weed->getPaths().size()));
        for (const cPath& p : weed->getPaths())
            f.add(p);
    }
    if (cSelection* selection = doc->getSelection()) {
        f.add(static_cast<std::uint64_t>(selection->getRegmarks().size()));
        std::size_t index = 0;
        for (const cPath& p : selection->getRegmarks()) {
            f.add(p);
            f.add(selection->isRegmarkUsed(index++));
        }
    }
    return f.value();
}

std::uint64_t tvWorkArea::sceneFingerprint(std::uint64_t design) const
{
    Fingerprint f;
    f.add(design);
    if (doc && doc->hasPaths() && tiles) {
        f.add(reinterpret_cast<std::uintptr_t>(tiles));
        const long count = tiles->getTileCount();
        f.add(static_cast<std::int64_t>(count));
        if (const tvRange* ranges = tiles->getTileRanges())
            for (long i = 0; i < count; ++i)
                f.add(ranges[i]);
        if (const std::int64_t* states = tiles->getTileStates())
            for (long i = 0; i < count; ++i)
                f.add(states[i]);
        for (const tvRange& r : tiles->getFreeTiles())
            f.add(r);
    }
    return f.value();
}

void tvWorkArea::paintWindow(wxDC& dc)
{
    if (tilesLent) {
        // A preview run is rewriting the grid and the image range: the
        // last picture stands in until they are back.
        const wxSize size = GetClientSize();
        if (sceneCache.IsOk() && sceneCache.GetWidth() == size.GetWidth() && sceneCache.GetHeight() == size.GetHeight()) {
            dc.DrawBitmap(sceneCache, 0, 0);
        } else {
            dc.SetBackground(wxBrush(GetBackgroundColour()));
            dc.Clear();
        }
        return;
    }
    refreshTiles();
    const wxSize size = GetClientSize();
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    windowRect = cTrelvic::orderCorners(0, 0, w, h);
    if (w <= 0 || h <= 0)
        return;

    // The background and scene are drawn again only when something they
    // show has changed; a repaint for an exposed window or a mouse overlay
    // copies them. Drawing changes nothing the design's fingerprint covers,
    // so it is taken before drawing in every case.
    const bool sized = sceneCache.IsOk() && sceneCache.GetWidth() == w && sceneCache.GetHeight() == h;
    const bool known = sceneValid && sized;
    const std::vector<cPath*> paths = designPaths();
    const std::uint64_t design = designFingerprint(paths);
    if (!known || sceneFingerprint(design) != sceneKey) {
        if (!sized)
            sceneCache.Create(w, h, 24);
        {
            wxMemoryDC mdc(sceneCache);
            wxGCDC gdc(mdc);
            wxGraphicsContext* gc = gdc.GetGraphicsContext();
            if (!background)
                background = std::make_unique<PictureSnapshot>();
            drawBackground(gc, w, h, true, background.get());
            if (doc && doc->hasPaths()) {
                // The frame is drawn over the copy, below.
                const auto frame = selectionFrame;
                selectionFrame = {-1, -1, -1, -1};
                drawScene(gdc, gc, paths);
                selectionFrame = frame;
            }
        }
        // Drawing may have touched the tiles' states.
        sceneKey = sceneFingerprint(design);
        sceneValid = true;
        ++sceneRenders;
    }
    dc.DrawBitmap(sceneCache, 0, 0);

    if (doc && doc->hasPaths()) {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
        if (gc) {
            drawSelectionFrame(gc.get());
            const ToolMode a = doc->getToolModeA();
            if (mouseCaptured)
                drawOverlays(gc.get()); // a drag in progress
            else if ((a & SHOW_SELECTION_FRAME) && !(a & TOOL_OBJECTS))
                drawHandles(gc.get());
        }
    }
}

void tvWorkArea::OnPaint(wxPaintEvent& event)
{
    wxAutoBufferedPaintDC dc(this);
    if (!refreshEnabled)
        return;
    paintWindow(dc);
    if (doc && doc->hasPaths())
        platform::reportStartupMoment("painted");
    event.Skip();
}

// --- The job preview -----------------------------------------------------------------------

wxImage tvWorkArea::renderJobPreview(int width, int height)
{
    if (width <= 0 || height <= 0)
        return wxImage();
    wxBitmap bitmap(width, height);
    {
        wxMemoryDC mdc(bitmap);
        wxGCDC gdc(mdc);
        wxGraphicsContext* gc = gdc.GetGraphicsContext();
        refreshTiles();
        drawBackground(gc, width, height, false);
        drawSceneFitted(gdc, gc, wxSize(width, height));
    }
    return bitmap.ConvertToImage();
}

void tvWorkArea::drawSceneFitted(wxDC& dc, wxGraphicsContext* gc, const wxSize& size)
{
    fitScaleToSize(size);
    drawScene(dc, gc, designPaths());
    fitScale();
}

} // namespace trv

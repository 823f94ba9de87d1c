#include "workarea/path_sink.h"

#include "workarea/drawing_threads.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstring>

namespace trv {

// --- Straight to the toolkit ---------------------------------------------------------

wxGraphicsPath ToolkitPathSink::toPath() const
{
    wxGraphicsPath gp = gc->CreatePath();
    const double* c = current.coords.data();
    for (PathFigure::Verb v : current.verbs) {
        switch (v) {
        case PathFigure::Move:
            gp.MoveToPoint(c[0], c[1]);
            c += 2;
            break;
        case PathFigure::Line:
            gp.AddLineToPoint(c[0], c[1]);
            c += 2;
            break;
        case PathFigure::Curve:
            gp.AddCurveToPoint(c[0], c[1], c[2], c[3], c[4], c[5]);
            c += 6;
            break;
        }
    }
    return gp;
}

void ToolkitPathSink::setPen(const wxPen& p)
{
    if (!pen.IsOk() || !(pen == p)) {
        pen = p;
        gc->SetPen(p);
    }
}

void ToolkitPathSink::setBrush(const wxBrush& b)
{
    if (!brush.IsOk() || !(brush == b)) {
        brush = b;
        gc->SetBrush(b);
    }
}

void ToolkitPathSink::fill(wxPolygonFillMode rule)
{
    gc->FillPath(toPath(), rule);
}

void ToolkitPathSink::stroke()
{
    gc->StrokePath(toPath());
}

void ToolkitPathSink::draw(wxPolygonFillMode rule)
{
    gc->DrawPath(toPath(), rule);
}

// --- Recorded and drawn in bands ---------------------------------------------------------

namespace {

// The cairo settings one toolkit pen or brush gives, read back from the
// context after the toolkit applied them.
struct PenEntry {
    wxPen key;
    bool matchable = true; // false for the pen the context held at the start
    bool none = false;     // transparent: strokes draw nothing
    bool offset = false;   // the toolkit moves figures by half a pixel
    bool solid = true;     // one colour (a pattern cannot be recorded)
    double width = 1.0;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    double miterLimit = 10.0;
    std::vector<double> dashes;
    double dashOffset = 0.0;
    double rgba[4] = {0, 0, 0, 1};
    int colour = -1; // entry in the list of colours, once the bands are drawn
};

struct BrushEntry {
    wxBrush key;
    bool matchable = true;
    bool none = false;
    bool solid = true;
    double rgba[4] = {0, 0, 0, 1};
    int colour = -1;
};

// A figure: paths [members, members + memberCount) of the list of paths,
// and once they are turned into pixels the bounds of all their points.
struct Figure {
    std::size_t members = 0, memberCount = 0;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

// Where a path's pixels went: a subpath of one of the converted chunks.
struct Converted {
    int chunk = -1; // none: a path without nodes
    std::size_t subpath = 0;
};

// One solid source for each colour, for one context: the contexts that
// draw the bands do not share sources, whose reference counts would go
// back and forth between the threads.
class Sources {
public:
    explicit Sources(const std::vector<std::array<double, 4>>& colours)
    {
        patterns.reserve(colours.size());
        for (const std::array<double, 4>& c : colours)
            patterns.push_back(cairo_pattern_create_rgba(c[0], c[1], c[2], c[3]));
    }
    ~Sources()
    {
        for (cairo_pattern_t* p : patterns)
            cairo_pattern_destroy(p);
    }
    Sources(Sources&& o) noexcept : patterns(std::move(o.patterns)) { o.patterns.clear(); }
    Sources(const Sources&) = delete;
    Sources& operator=(const Sources&) = delete;
    Sources& operator=(Sources&&) = delete;
    cairo_pattern_t* operator[](int colour) const { return patterns[static_cast<std::size_t>(colour)]; }

private:
    std::vector<cairo_pattern_t*> patterns;
};

struct Op {
    bool fill = false;
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    int figure = 0;
    int pen = 0;
    int brush = 0;
};

bool readColour(cairo_t* cr, double rgba[4])
{
    return cairo_pattern_get_rgba(cairo_get_source(cr), &rgba[0], &rgba[1], &rgba[2], &rgba[3])
           == CAIRO_STATUS_SUCCESS;
}

} // namespace

struct BandedPathSink::Impl {
    const PathConverter* converter = nullptr;
    cairo_t* cr = nullptr;
    wxGraphicsPath empty;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    double tolerance = 0.1;
    std::vector<PenEntry> pens;
    std::vector<BrushEntry> brushes;
    std::vector<const cPath*> members;
    std::vector<Converted> converted; // one per member
    std::vector<PathFigure> chunks;
    std::vector<Figure> figures;
    std::vector<Op> ops;

    std::vector<std::array<double, 4>> colours; // of the pens and brushes, each once

    // The colours of the solid pens and brushes: a pen and a brush of one
    // colour share a source, so that stroking a figure after filling it in
    // the same colour changes no source.
    void listColours()
    {
        const auto colourOf = [this](const double rgba[4]) {
            const std::array<double, 4> c{rgba[0], rgba[1], rgba[2], rgba[3]};
            const auto found = std::find(colours.begin(), colours.end(), c);
            if (found != colours.end())
                return static_cast<int>(found - colours.begin());
            colours.push_back(c);
            return static_cast<int>(colours.size() - 1);
        };
        for (PenEntry& e : pens)
            if (e.solid && !e.none)
                e.colour = colourOf(e.rgba);
        for (BrushEntry& e : brushes)
            if (e.solid && !e.none)
                e.colour = colourOf(e.rgba);
    }

    // What the context does with the pen it holds now: the settings that
    // stroking an empty figure leaves behind. A context without a pen (a
    // transparent one) strokes nothing and leaves the sentinels alone.
    void probePen(PenEntry& e, wxGraphicsContext* gc)
    {
        e.offset = gc->ShouldOffset();
        cairo_save(cr);
        cairo_set_line_width(cr, kSentinelWidth);
        gc->StrokePath(empty); // an empty figure draws nothing
        e.width = cairo_get_line_width(cr);
        e.none = e.width == kSentinelWidth;
        e.cap = cairo_get_line_cap(cr);
        e.join = cairo_get_line_join(cr);
        e.miterLimit = cairo_get_miter_limit(cr);
        e.dashes.resize(static_cast<std::size_t>(std::max(0, cairo_get_dash_count(cr))));
        cairo_get_dash(cr, e.dashes.empty() ? nullptr : e.dashes.data(), &e.dashOffset);
        e.solid = e.none || readColour(cr, e.rgba);
        cairo_restore(cr);
    }
    void probeBrush(BrushEntry& e, wxGraphicsContext* gc)
    {
        cairo_save(cr);
        cairo_set_source_rgba(cr, kSentinelRed, 0, 0, 1);
        gc->FillPath(empty);
        const bool solid = readColour(cr, e.rgba);
        e.none = solid && e.rgba[0] == kSentinelRed && e.rgba[1] == 0 && e.rgba[2] == 0 && e.rgba[3] == 1;
        cairo_restore(cr);
        e.solid = e.none || solid;
    }
    static constexpr double kSentinelWidth = 12345.25;
    static constexpr double kSentinelRed = 0.123456789;

    // Room for what a figure's pixels reach past its points: the half-pixel
    // offset and the edge's shading, and for a stroke half its width times
    // the longest a mitre's spike (the mitre limit) or a square cap's corner
    // (the square root of two) can get.
    double margin(const Op& op) const
    {
        const PenEntry& pen = pens[static_cast<std::size_t>(op.pen)];
        if (op.fill)
            return 2.0;
        const double spike = pen.join == CAIRO_LINE_JOIN_MITER ? std::max(pen.miterLimit, 1.5) : 1.5;
        return 0.5 * pen.width * spike + 2.0;
    }

    // Whether an op must be drawn on the whole picture instead of in bands
    // to give the toolkit's pixels. Where a figure runs out of the picture
    // at the left or right, the graphics library replaces its edges there
    // by upright ones at the picture's side, ending where the edge leaves;
    // inside a band it does so only within the band's rows, and the rows
    // around those ends are sampled differently (a grey level off by one
    // along the side). A figure that lies with all it can touch within one
    // band is drawn the same either way, and so is one that stays clear of
    // the sides.
    bool wholePicture(const Op& op, int bandHeight, int width, int height) const
    {
        if (bandHeight >= height)
            return false;
        const Figure& f = figures[static_cast<std::size_t>(op.figure)];
        const double m = margin(op);
        if (f.x1 + m < 0 || f.x0 - m > width || f.y1 + m < 0 || f.y0 - m > height)
            return false; // touches no pixel
        // A fill's edges are its points, a stroke's lie within half its width
        // times the mitre limit (or the square root of two) of them; the
        // toolkit's offset moves them by half a pixel to the right.
        const double shift = pens[static_cast<std::size_t>(op.pen)].offset ? 0.5 : 0.0;
        const double reach = op.fill ? 0.0 : m - 2.0;
        if (f.x0 + shift - reach >= 0.0 && f.x1 + shift + reach <= width)
            return false;
        const int band = static_cast<int>(std::clamp(f.y0 - m, 0.0, static_cast<double>(height - 1))) / bandHeight;
        const double top = static_cast<double>(band) * bandHeight;
        const double bottom = std::min(static_cast<double>(height), top + bandHeight);
        return !(f.y0 - m > top && f.y1 + m < bottom);
    }

    // The line settings of a pen.
    static void setLine(cairo_t* c, const PenEntry& pen)
    {
        cairo_set_line_width(c, pen.width);
        cairo_set_line_cap(c, pen.cap);
        cairo_set_line_join(c, pen.join);
        cairo_set_miter_limit(c, pen.miterLimit);
        cairo_set_dash(c, pen.dashes.empty() ? nullptr : pen.dashes.data(), static_cast<int>(pen.dashes.size()),
                       pen.dashOffset);
    }

    // The commands of one converted path.
    void addPath(cairo_t* c, const Converted& m) const
    {
        if (m.chunk < 0)
            return;
        const PathFigure& chunk = chunks[static_cast<std::size_t>(m.chunk)];
        const PathFigure::Subpath& sp = chunk.subpaths[m.subpath];
        const std::size_t end = m.subpath + 1 < chunk.subpaths.size() ? chunk.subpaths[m.subpath + 1].verb
                                                                       : chunk.verbs.size();
        const double* p = chunk.coords.data() + sp.coord;
        for (std::size_t i = sp.verb; i < end; ++i) {
            switch (chunk.verbs[i]) {
            case PathFigure::Move:
                cairo_move_to(c, p[0], p[1]);
                p += 2;
                break;
            case PathFigure::Line:
                cairo_line_to(c, p[0], p[1]);
                p += 2;
                break;
            case PathFigure::Curve:
                cairo_curve_to(c, p[0], p[1], p[2], p[3], p[4], p[5]);
                p += 6;
                break;
            }
        }
    }
    const PathFigure::Subpath* subpathOf(const Converted& m) const
    {
        return m.chunk < 0 ? nullptr : &chunks[static_cast<std::size_t>(m.chunk)].subpaths[m.subpath];
    }
    void addFigure(cairo_t* c, const Figure& f) const
    {
        for (std::size_t i = f.members; i < f.members + f.memberCount; ++i)
            addPath(c, converted[i]);
    }

    // Adds the figure of a fill to c. Paths whose rows all lie away from
    // [top, bottom) add no edge there, and leaving them out spares their
    // flattening; the paths kept must still hold a slanted segment, so that
    // the library fills them the same way as the whole figure (a figure of
    // only horizontal and vertical edges takes another route).
    // True when every path of the figure was added.
    bool addFill(cairo_t* c, const Figure& f, int top, int bottom) const
    {
        const std::size_t first = f.members;
        const std::size_t last = f.members + f.memberCount;
        if (f.memberCount > 1) {
            const auto reaches = [&](const PathFigure::Subpath* s) {
                return s && s->y1 + 2.0 >= top && s->y0 - 2.0 <= bottom;
            };
            bool slanted = false;
            bool all = true;
            bool any = false;
            for (std::size_t i = first; i < last; ++i) {
                const PathFigure::Subpath* s = subpathOf(converted[i]);
                if (!s)
                    continue;
                if (reaches(s)) {
                    slanted = slanted || s->slanted;
                    any = true;
                } else {
                    all = false;
                }
            }
            if (!any)
                return false;
            if (!all && slanted) {
                for (std::size_t i = first; i < last; ++i)
                    if (reaches(subpathOf(converted[i])))
                        addPath(c, converted[i]);
                return false;
            }
        }
        addFigure(c, f);
        return true;
    }

    // Converts members [begin, end) into chunk number index.
    void convertRange(std::size_t index, std::size_t begin, std::size_t end)
    {
        PathFigure& chunk = chunks[index];
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t before = chunk.subpaths.size();
            converter->append(*members[i], chunk);
            if (chunk.subpaths.size() > before)
                converted[i] = Converted{static_cast<int>(index), before};
        }
    }

    // A context drawing into rows [top, bottom) of the picture only.
    cairo_t* bandContext(unsigned char* data, cairo_format_t format, int width, int stride, int top, int bottom) const
    {
        cairo_surface_t* s = cairo_image_surface_create_for_data(data + static_cast<std::size_t>(top) * stride,
                                                                 format, width, bottom - top, stride);
        cairo_surface_set_device_offset(s, 0, -top);
        cairo_t* c = cairo_create(s);
        cairo_surface_destroy(s); // the context holds it
        cairo_set_antialias(c, antialias);
        cairo_set_tolerance(c, tolerance);
        return c;
    }

    // Draws the ops of [from, to) that are not drawn on the whole picture
    // where they reach rows [top, bottom), with c drawing into those rows.
    void drawBand(cairo_t* c, const Sources& sources, int width, int top, int bottom, std::size_t from,
                  std::size_t to, const std::vector<char>& whole) const
    {
        cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
        cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
        int source = -1;
        int strokePen = -1; // the pen whose line settings c holds
        // A figure filled and then stroked is added once: after the fill c
        // still holds the commands of `held` (the same, added the same way).
        int held = -1;
        for (std::size_t i = from; i < to; ++i) {
            const Op& op = ops[i];
            if (whole[i])
                continue;
            const Figure& f = figures[static_cast<std::size_t>(op.figure)];
            const PenEntry& pen = pens[static_cast<std::size_t>(op.pen)];
            const double m = margin(op);
            if (f.x1 + m < 0 || f.x0 - m > width || f.y1 + m < top || f.y0 - m > bottom)
                continue;
            const bool reuse = held == op.figure && !op.fill;
            if (held >= 0 && !reuse)
                cairo_new_path(c);
            held = -1;
            const int want = op.fill ? brushes[static_cast<std::size_t>(op.brush)].colour : pen.colour;
            if (want != source) {
                cairo_set_source(c, sources[want]);
                source = want;
            }
            if (op.fill) {
                if (op.rule != rule) {
                    cairo_set_fill_rule(c, op.rule);
                    rule = op.rule;
                }
            } else if (op.pen != strokePen) {
                setLine(c, pen);
                strokePen = op.pen;
            }
            // The toolkit moves a figure before adding it to the context.
            if (pen.offset)
                cairo_translate(c, 0.5, 0.5);
            if (op.fill) {
                const bool all = addFill(c, f, top, bottom);
                const Op* next = i + 1 < to && !whole[i + 1] ? &ops[i + 1] : nullptr;
                if (all && next && !next->fill && next->figure == op.figure
                    && pens[static_cast<std::size_t>(next->pen)].offset == pen.offset) {
                    cairo_fill_preserve(c);
                    held = op.figure;
                } else {
                    cairo_fill(c);
                }
            } else {
                if (!reuse)
                    addFigure(c, f);
                cairo_stroke(c);
            }
            if (pen.offset)
                cairo_translate(c, -0.5, -0.5);
        }
        if (held >= 0)
            cairo_new_path(c);
    }

    // Draws the ops of [from, to) marked kind on the whole picture.
    void drawWhole(cairo_surface_t* target, std::size_t from, std::size_t to, const std::vector<char>& whole,
                   char kind) const
    {
        const Sources sources(colours);
        cairo_t* c = cairo_create(target);
        cairo_set_antialias(c, antialias);
        cairo_set_tolerance(c, tolerance);
        for (std::size_t i = from; i < to; ++i) {
            if (whole[i] != kind)
                continue;
            const Op& op = ops[i];
            const Figure& f = figures[static_cast<std::size_t>(op.figure)];
            const PenEntry& pen = pens[static_cast<std::size_t>(op.pen)];
            if (op.fill) {
                cairo_set_source(c, sources[brushes[static_cast<std::size_t>(op.brush)].colour]);
                cairo_set_fill_rule(c, op.rule);
            } else {
                cairo_set_source(c, sources[pen.colour]);
                setLine(c, pen);
            }
            if (pen.offset)
                cairo_translate(c, 0.5, 0.5);
            addFigure(c, f);
            if (op.fill)
                cairo_fill(c);
            else
                cairo_stroke(c);
            if (pen.offset)
                cairo_translate(c, -0.5, -0.5);
        }
        cairo_destroy(c);
    }
};

namespace {

// The picture a context draws into when it draws straight into memory,
// pixel for pixel: no transform, no clip inside the picture, the plain
// "over" operator, an image of 32-bit pixels without offset or scale.
// Null for any other context (a printer, a window, a transformed one).
cairo_surface_t* memoryPicture(wxGraphicsContext* gc)
{
#ifdef __WXGTK__
    if (!gc || gc->GetContentScaleFactor() != 1.0)
        return nullptr;
    cairo_t* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 || m.x0 != 0.0 || m.y0 != 0.0)
        return nullptr;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return nullptr;
    cairo_surface_t* s = cairo_get_group_target(cr);
    if (!s || s != cairo_get_target(cr) || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(s);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return nullptr;
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(s, &ox, &oy);
    cairo_surface_get_device_scale(s, &sx, &sy);
    if (ox != 0.0 || oy != 0.0 || sx != 1.0 || sy != 1.0)
        return nullptr;
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    if (w <= 0 || h <= 0 || cx0 > 0 || cy0 > 0 || cx1 < w || cy1 < h)
        return nullptr;
    return s;
#else
    (void)gc;
    return nullptr;
#endif
}

} // namespace

BandedPathSink::BandedPathSink(wxGraphicsContext* context, int bandCount, const PathConverter& converter)
    : PathSink(converter), gc(context), bands(bandCount), impl(std::make_unique<Impl>())
{
    if (bands == 0)
        return;
    cairo_surface_t* s = memoryPicture(gc);
    if (!s)
        return;
    cairo_t* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    impl->cr = cr;
    impl->converter = &converter;
    impl->empty = gc->CreatePath();
    impl->antialias = cairo_get_antialias(cr);
    impl->tolerance = cairo_get_tolerance(cr);
    // Entry 0 of each table: what the context holds now.
    PenEntry pe;
    pe.matchable = false;
    impl->probePen(pe, gc);
    impl->pens.push_back(pe);
    BrushEntry be;
    be.matchable = false;
    impl->probeBrush(be, gc);
    impl->brushes.push_back(be);
    pen = 0;
    brush = 0;
    target = s;
}

BandedPathSink::~BandedPathSink() = default;

namespace {

// The table entry of an equal pen or brush, or a new one that make fills in.
template <class Entry, class Value, class Make>
int entryFor(std::vector<Entry>& table, const Value& value, Make make)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].matchable && table[i].key == value)
            return static_cast<int>(i);
    table.push_back(make());
    table.back().key = value;
    return static_cast<int>(table.size() - 1);
}

} // namespace

void BandedPathSink::setPen(const wxPen& p)
{
    if (!usable() || (lastPen.IsOk() && lastPen == p))
        return;
    lastPen = p;
    pen = entryFor(impl->pens, p, [&] {
        PenEntry e;
        gc->SetPen(p);
        impl->probePen(e, gc);
        return e;
    });
}

void BandedPathSink::setBrush(const wxBrush& b)
{
    if (!usable() || (lastBrush.IsOk() && lastBrush == b))
        return;
    lastBrush = b;
    brush = entryFor(impl->brushes, b, [&] {
        BrushEntry e;
        gc->SetBrush(b);
        impl->probeBrush(e, gc);
        return e;
    });
}

void BandedPathSink::beginFigure()
{
    figureStart = impl->members.size();
    committed = -1;
}

void BandedPathSink::addPath(const cPath& path)
{
    if (usable())
        impl->members.push_back(&path);
}

int BandedPathSink::commitFigure()
{
    if (committed >= 0)
        return committed;
    Figure f;
    f.members = figureStart;
    f.memberCount = impl->members.size() - figureStart;
    committed = static_cast<int>(impl->figures.size());
    impl->figures.push_back(f);
    return committed;
}

void BandedPathSink::addOp(bool isFill, wxPolygonFillMode rule, int figureIndex)
{
    // A pattern (the background's gradient, left on the context) cannot be
    // replayed here: the caller draws through the toolkit instead.
    if (isFill ? !impl->brushes[static_cast<std::size_t>(brush)].solid : !impl->pens[static_cast<std::size_t>(pen)].solid)
        supported = false;
    Op op;
    op.fill = isFill;
    op.rule = rule == wxODDEVEN_RULE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    op.figure = figureIndex;
    op.pen = pen;
    op.brush = brush;
    impl->ops.push_back(op);
}

void BandedPathSink::fill(wxPolygonFillMode rule)
{
    if (!usable() || impl->brushes[static_cast<std::size_t>(brush)].none || impl->members.size() == figureStart) {
        committed = -1;
        return;
    }
    addOp(true, rule, commitFigure());
    committed = -1;
}

void BandedPathSink::stroke()
{
    if (!usable() || impl->pens[static_cast<std::size_t>(pen)].none || impl->members.size() == figureStart) {
        committed = -1;
        return;
    }
    addOp(false, wxWINDING_RULE, commitFigure());
    committed = -1;
}

void BandedPathSink::draw(wxPolygonFillMode rule)
{
    if (usable() && impl->members.size() != figureStart) {
        if (!impl->brushes[static_cast<std::size_t>(brush)].none)
            addOp(true, rule, commitFigure());
        if (!impl->pens[static_cast<std::size_t>(pen)].none)
            addOp(false, wxWINDING_RULE, commitFigure());
    }
    committed = -1;
}

void BandedPathSink::render()
{
    if (!usable())
        return;
    // The context holds what the painter set last, as if it had drawn.
    if (lastPen.IsOk())
        gc->SetPen(lastPen);
    if (lastBrush.IsOk())
        gc->SetBrush(lastBrush);
    if (impl->ops.empty())
        return;

    cairo_surface_t* s = static_cast<cairo_surface_t*>(target);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    const int width = cairo_image_surface_get_width(s);
    const int height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    if (!data)
        return;

    // A few bands per thread even out the bands' differing loads; a small
    // scene is not worth the threads.
    const unsigned hardware = drawing::threads();
    int count = bands > 0 ? bands : (impl->ops.size() < 256 || hardware == 1 ? 1 : static_cast<int>(hardware) * 2);
    count = std::clamp(count, 1, height);
    const int bandHeight = (height + count - 1) / count;
    count = (height + bandHeight - 1) / bandHeight;
    const int threads = std::min(count, static_cast<int>(hardware));

    impl->listColours();
    Impl& work = *impl;

    // The paths into window pixels, in contiguous chunks, each into its own
    // buffer, on all threads. (Converting them while the painter records
    // slows the painter down more than it saves.)
    const std::size_t memberCount = work.members.size();
    work.converted.assign(memberCount, Converted{});
    const std::size_t chunkCount =
        std::max<std::size_t>(1, std::min<std::size_t>(memberCount / 64, static_cast<std::size_t>(hardware) * 4));
    work.chunks.resize(chunkCount);
    drawing::forEach(chunkCount, [&](std::size_t c) {
        work.convertRange(c, memberCount * c / chunkCount, memberCount * (c + 1) / chunkCount);
    });
    for (Figure& f : work.figures) {
        for (std::size_t i = f.members; i < f.members + f.memberCount; ++i) {
            if (const PathFigure::Subpath* sp = work.subpathOf(work.converted[i])) {
                f.x0 = std::min(f.x0, sp->x0);
                f.y0 = std::min(f.y0, sp->y0);
                f.x1 = std::max(f.x1, sp->x1);
                f.y1 = std::max(f.y1, sp->y1);
            }
        }
    }

    // Ops drawn on the whole picture: 1 where no later op touches what
    // they touch, so that they can wait until the bands are done; 2 where
    // the bands must stop for them.
    std::vector<char> whole(work.ops.size(), 0);
    std::size_t budget = 4000000; // comparisons; stopping the bands is always right
    for (std::size_t i = 0; i < work.ops.size(); ++i) {
        if (!work.wholePicture(work.ops[i], bandHeight, width, height))
            continue;
        whole[i] = 1;
        const Figure& f = work.figures[static_cast<std::size_t>(work.ops[i].figure)];
        const double m = work.margin(work.ops[i]);
        for (std::size_t j = i + 1; j < work.ops.size() && whole[i] == 1; ++j) {
            const Figure& g = work.figures[static_cast<std::size_t>(work.ops[j].figure)];
            const double n = work.margin(work.ops[j]) + m;
            if (budget == 0 || (g.x1 + n >= f.x0 && g.x0 - n <= f.x1 && g.y1 + n >= f.y0 && g.y0 - n <= f.y1))
                whole[i] = 2;
            else
                --budget;
        }
    }

    // Runs of ops drawn in bands, each followed by the ops the bands must
    // stop for; then the ops that could wait, in their order. The threads
    // stay for all runs and meet after each: the last to arrive draws what
    // the bands stopped for.
    struct Run {
        std::size_t from, to, end; // bands [from, to), then whole [to, end)
    };
    std::vector<Run> runs;
    for (std::size_t from = 0; from < work.ops.size();) {
        std::size_t to = from;
        while (to < work.ops.size() && whole[to] != 2)
            ++to;
        std::size_t end = to;
        while (end < work.ops.size() && whole[end] == 2)
            ++end;
        runs.push_back(Run{from, to, end});
        from = end;
    }
    const auto drawWhole = [&](std::size_t from, std::size_t to, char kind) {
        cairo_surface_mark_dirty(s);
        work.drawWhole(s, from, to, whole, kind);
        cairo_surface_flush(s);
    };
    // One context per band for all runs; a band is drawn by one thread at a
    // time, and the threads meet between runs.
    std::vector<cairo_t*> contexts(static_cast<std::size_t>(count));
    std::vector<Sources> sources;
    sources.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int top = i * bandHeight;
        contexts[static_cast<std::size_t>(i)] =
            work.bandContext(data, format, width, stride, top, std::min(height, top + bandHeight));
        sources.emplace_back(work.colours);
    }
    std::atomic<int> next{0};
    std::size_t current = 0;
    const auto stopped = [&]() noexcept {
        const Run& r = runs[current++];
        if (r.end > r.to)
            drawWhole(r.to, r.end, 2);
        next = 0;
    };
    std::barrier meet(static_cast<std::ptrdiff_t>(threads), stopped);
    const auto job = [&] {
        for (const Run& r : runs) {
            for (int i = next++; i < count; i = next++) {
                const int top = i * bandHeight;
                const std::size_t band = static_cast<std::size_t>(i);
                work.drawBand(contexts[band], sources[band], width, top, std::min(height, top + bandHeight), r.from,
                              r.to, whole);
            }
            meet.arrive_and_wait();
        }
    };
    drawing::run(static_cast<unsigned>(threads), job);
    for (cairo_t* c : contexts) {
        cairo_surface_finish(cairo_get_target(c));
        cairo_destroy(c);
    }
    if (std::find(whole.begin(), whole.end(), 1) != whole.end())
        drawWhole(0, work.ops.size(), 1);
    cairo_surface_mark_dirty(s);
}

} // namespace trv

namespace trv {

// --- A picture kept and put back ------------------------------------------------------

bool PictureSnapshot::restore(wxGraphicsContext* gc, std::uint64_t what) const
{
    if (!valid || what != key)
        return false;
    cairo_surface_t* s = memoryPicture(gc);
    if (!s || cairo_image_surface_get_width(s) != width || cairo_image_surface_get_height(s) != height
        || cairo_image_surface_get_stride(s) != stride || cairo_image_surface_get_format(s) != format)
        return false;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    if (!data)
        return false;
    std::memcpy(data, pixels.data(), pixels.size());
    cairo_surface_mark_dirty(s);
    return true;
}

void PictureSnapshot::take(wxGraphicsContext* gc, std::uint64_t what)
{
    valid = false;
    cairo_surface_t* s = memoryPicture(gc);
    if (!s)
        return;
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (!data)
        return;
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
    stride = cairo_image_surface_get_stride(s);
    format = cairo_image_surface_get_format(s);
    pixels.assign(data, data + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    key = what;
    valid = true;
}

} // namespace trv

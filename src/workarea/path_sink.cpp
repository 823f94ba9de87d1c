#include "workarea/path_sink.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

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
    cairo_pattern_t* source = nullptr; // made before the bands are drawn
};

struct BrushEntry {
    wxBrush key;
    bool matchable = true;
    bool none = false;
    bool solid = true;
    double rgba[4] = {0, 0, 0, 1};
    cairo_pattern_t* source = nullptr;
};

struct Figure {
    std::size_t verbs = 0, verbCount = 0, coords = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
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
    cairo_t* cr = nullptr;
    wxGraphicsPath empty;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    double tolerance = 0.1;
    std::vector<PenEntry> pens;
    std::vector<BrushEntry> brushes;
    std::vector<PathFigure::Verb> verbs;
    std::vector<double> coords;
    std::vector<Figure> figures;
    std::vector<Op> ops;

    ~Impl()
    {
        for (PenEntry& e : pens)
            if (e.source)
                cairo_pattern_destroy(e.source);
        for (BrushEntry& e : brushes)
            if (e.source)
                cairo_pattern_destroy(e.source);
    }
    // One solid source per pen and brush, shared by the bands.
    void makeSources()
    {
        for (PenEntry& e : pens)
            if (!e.source && e.solid && !e.none)
                e.source = cairo_pattern_create_rgba(e.rgba[0], e.rgba[1], e.rgba[2], e.rgba[3]);
        for (BrushEntry& e : brushes)
            if (!e.source && e.solid && !e.none)
                e.source = cairo_pattern_create_rgba(e.rgba[0], e.rgba[1], e.rgba[2], e.rgba[3]);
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

    // Draws the ops that reach rows [top, bottom) into a surface over those
    // rows of the picture.
    void drawBand(unsigned char* data, cairo_format_t format, int width, int stride, int top, int bottom) const
    {
        cairo_surface_t* s = cairo_image_surface_create_for_data(data + static_cast<std::size_t>(top) * stride,
                                                                 format, width, bottom - top, stride);
        cairo_surface_set_device_offset(s, 0, -top);
        cairo_t* c = cairo_create(s);
        cairo_set_antialias(c, antialias);
        cairo_set_tolerance(c, tolerance);
        for (const Op& op : ops) {
            const Figure& f = figures[static_cast<std::size_t>(op.figure)];
            const PenEntry& pen = pens[static_cast<std::size_t>(op.pen)];
            // Room for what a stroke adds around the points: half its width,
            // a mitre's spike, square caps, and the half-pixel offset.
            const double margin = op.fill ? 2.0 : pen.width * (pen.join == CAIRO_LINE_JOIN_MITER ? pen.miterLimit : 2.0) + 2.0;
            if (f.x1 + margin < 0 || f.x0 - margin > width || f.y1 + margin < top || f.y0 - margin > bottom)
                continue;
            cairo_set_source(c, op.fill ? brushes[static_cast<std::size_t>(op.brush)].source : pen.source);
            if (op.fill) {
                cairo_set_fill_rule(c, op.rule);
            } else {
                cairo_set_line_width(c, pen.width);
                cairo_set_line_cap(c, pen.cap);
                cairo_set_line_join(c, pen.join);
                cairo_set_miter_limit(c, pen.miterLimit);
                cairo_set_dash(c, pen.dashes.empty() ? nullptr : pen.dashes.data(),
                               static_cast<int>(pen.dashes.size()), pen.dashOffset);
            }
            // The toolkit moves a figure before adding it to the context.
            if (pen.offset)
                cairo_translate(c, 0.5, 0.5);
            const double* p = coords.data() + f.coords;
            for (std::size_t i = f.verbs; i < f.verbs + f.verbCount; ++i) {
                switch (verbs[i]) {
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
            if (op.fill)
                cairo_fill(c);
            else
                cairo_stroke(c);
            if (pen.offset)
                cairo_translate(c, -0.5, -0.5);
        }
        cairo_destroy(c);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
    }
};

BandedPathSink::BandedPathSink(wxGraphicsContext* context, int bandCount)
    : gc(context), bands(bandCount), impl(std::make_unique<Impl>())
{
#ifdef __WXGTK__
    if (!gc || bands == 0 || gc->GetContentScaleFactor() != 1.0)
        return;
    cairo_t* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return;
    // Drawn in memory, pixel for pixel: no transform, no clip inside the
    // picture, the plain "over" operator.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 || m.x0 != 0.0 || m.y0 != 0.0)
        return;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return;
    cairo_surface_t* s = cairo_get_group_target(cr);
    if (!s || s != cairo_get_target(cr) || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    const cairo_format_t format = cairo_image_surface_get_format(s);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return;
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(s, &ox, &oy);
    cairo_surface_get_device_scale(s, &sx, &sy);
    if (ox != 0.0 || oy != 0.0 || sx != 1.0 || sy != 1.0)
        return;
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    if (w <= 0 || h <= 0 || cx0 > 0 || cy0 > 0 || cx1 < w || cy1 < h)
        return;

    impl->cr = cr;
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
#endif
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

int BandedPathSink::commitFigure()
{
    if (committed >= 0)
        return committed;
    Figure f;
    f.verbs = impl->verbs.size();
    f.verbCount = current.verbs.size();
    f.coords = impl->coords.size();
    f.x0 = current.x0;
    f.y0 = current.y0;
    f.x1 = current.x1;
    f.y1 = current.y1;
    impl->verbs.insert(impl->verbs.end(), current.verbs.begin(), current.verbs.end());
    impl->coords.insert(impl->coords.end(), current.coords.begin(), current.coords.end());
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
    if (!usable() || impl->brushes[static_cast<std::size_t>(brush)].none || current.empty()) {
        committed = -1;
        return;
    }
    addOp(true, rule, commitFigure());
    committed = -1;
}

void BandedPathSink::stroke()
{
    if (!usable() || impl->pens[static_cast<std::size_t>(pen)].none || current.empty()) {
        committed = -1;
        return;
    }
    addOp(false, wxWINDING_RULE, commitFigure());
    committed = -1;
}

void BandedPathSink::draw(wxPolygonFillMode rule)
{
    if (usable() && !current.empty()) {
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
    const unsigned hardware = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    int count = bands > 0 ? bands : (impl->ops.size() < 256 || hardware == 1 ? 1 : static_cast<int>(hardware) * 3);
    count = std::clamp(count, 1, height);
    const int bandHeight = (height + count - 1) / count;
    count = (height + bandHeight - 1) / bandHeight;
    const int threads = std::min(count, static_cast<int>(hardware));

    impl->makeSources();
    std::atomic<int> next{0};
    const Impl& work = *impl;
    const auto run = [&] {
        for (int i = next++; i < count; i = next++) {
            const int top = i * bandHeight;
            work.drawBand(data, format, width, stride, top, std::min(height, top + bandHeight));
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the others draw the rest
        }
    }
    run();
    for (std::thread& t : helpers)
        t.join();
    cairo_surface_mark_dirty(s);
}

} // namespace trv

#pragma once
// Where the work area's path painter sends its figures. The painter sets a
// pen and a brush, builds one figure at a time from document paths and
// fills or strokes it; a sink either hands each figure to the toolkit's
// graphics context at once (ToolkitPathSink) or records them and rasterises
// the recording into the context's picture afterwards, split into
// horizontal bands that are drawn on several threads (BandedPathSink). Both
// give the same pixels: the banded sink asks the toolkit for the exact line
// and colour settings each pen and brush gives, draws every band with all
// the figures that reach it, in the same order, and draws on the whole
// picture, still in order, the few figures whose pixels would depend on
// the band's rows (see wholePicture in path_sink.cpp).
//
// Main thread only; the banded sink's helper threads run within render()
// and touch nothing but the picture's memory, the recording and the paths'
// nodes.

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace trv {

class cPath;

// One figure in window pixels: move, line and cubic curve commands. Each
// move starts a subpath; the figure keeps the rows each subpath reaches and
// whether it has a segment that is neither horizontal nor vertical, so that
// a band can leave out the subpaths of a fill that cannot reach it.
class PathFigure {
public:
    enum Verb : std::uint8_t { Move, Line, Curve };

    struct Subpath {
        std::size_t verb = 0;  // first verb (the move)
        std::size_t coord = 0; // first coordinate
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        bool slanted = false;
    };

    void clear()
    {
        verbs.clear();
        coords.clear();
        subpaths.clear();
    }
    void moveTo(double x, double y)
    {
        Subpath s;
        s.verb = verbs.size();
        s.coord = coords.size();
        subpaths.push_back(s);
        verbs.push_back(Move);
        point(x, y);
    }
    void lineTo(double x, double y)
    {
        Subpath& s = open();
        if (x != lastX && y != lastY)
            s.slanted = true;
        verbs.push_back(Line);
        point(x, y);
    }
    void curveTo(double ax, double ay, double bx, double by, double x, double y)
    {
        // A curve that stays on its start point is a line of no length.
        Subpath& s = open();
        if (ax != lastX || ay != lastY || bx != lastX || by != lastY || x != lastX || y != lastY)
            s.slanted = true;
        verbs.push_back(Curve);
        point(ax, ay);
        point(bx, by);
        point(x, y);
    }

    std::vector<Verb> verbs;
    std::vector<double> coords;
    std::vector<Subpath> subpaths;

private:
    // The subpath being built; segments before any move start one at (0, 0)
    // as the graphics context does.
    Subpath& open()
    {
        if (subpaths.empty()) {
            Subpath s;
            s.verb = verbs.size();
            s.coord = coords.size();
            s.x0 = s.x1 = s.y0 = s.y1 = 0.0;
            subpaths.push_back(s);
            lastX = lastY = 0.0;
        }
        return subpaths.back();
    }
    void point(double x, double y)
    {
        coords.push_back(x);
        coords.push_back(y);
        lastX = x;
        lastY = y;
        // The subpath's bounds take control points in too.
        Subpath& s = subpaths.back();
        if (x < s.x0)
            s.x0 = x;
        if (x > s.x1)
            s.x1 = x;
        if (y < s.y0)
            s.y0 = y;
        if (y > s.y1)
            s.y1 = y;
    }
    double lastX = 0.0, lastY = 0.0;
};

// Turns a document path into commands of a figure in window pixels: one
// subpath that starts with a move (nothing for a path without nodes).
class PathConverter {
public:
    virtual ~PathConverter() = default;
    // May run on several threads at once.
    virtual void append(const cPath& path, PathFigure& out) const = 0;

protected:
    PathConverter() = default;
    PathConverter(const PathConverter&) = default;
    PathConverter& operator=(const PathConverter&) = default;
};

class PathSink {
public:
    virtual ~PathSink() = default;
    PathSink(const PathSink&) = delete;
    PathSink& operator=(const PathSink&) = delete;
    // Pens and brushes as the toolkit's graphics context takes them: the
    // context keeps them until the next call (transparent means none).
    virtual void setPen(const wxPen& pen) = 0;
    virtual void setBrush(const wxBrush& brush) = 0;
    // Starts a new figure; each path added becomes a subpath of it. Fill,
    // stroke and draw use the figure and leave it.
    virtual void beginFigure() = 0;
    // The path must live until the sink has drawn.
    virtual void addPath(const cPath& path) = 0;
    virtual void fill(wxPolygonFillMode rule) = 0;
    virtual void stroke() = 0;
    // Fill, then stroke, as the context's DrawPath.
    virtual void draw(wxPolygonFillMode rule) = 0;

    // Dash entries for a pen, kept as long as the sink: a toolkit pen
    // holds on to the array it is given instead of copying it, and pens
    // with different dashes must not share one.
    const wxDash* dashes(wxDash on, wxDash off)
    {
        std::array<wxDash, 2>& d = dashStore[{on, off}];
        d = {on, off};
        return d.data();
    }

protected:
    explicit PathSink(const PathConverter& converter) : converter(converter) {}
    const PathConverter& converter;

private:
    std::map<std::pair<wxDash, wxDash>, std::array<wxDash, 2>> dashStore;
};

// Straight to the graphics context.
class ToolkitPathSink final : public PathSink {
public:
    ToolkitPathSink(wxGraphicsContext* gc, const PathConverter& converter) : PathSink(converter), gc(gc) {}
    void setPen(const wxPen& pen) override;
    void setBrush(const wxBrush& brush) override;
    void beginFigure() override { current.clear(); }
    void addPath(const cPath& path) override { converter.append(path, current); }
    void fill(wxPolygonFillMode rule) override;
    void stroke() override;
    void draw(wxPolygonFillMode rule) override;

private:
    wxGraphicsPath toPath() const;

    wxGraphicsContext* gc;
    PathFigure current;
    // What the context holds: a graphics pen or brush costs more to make
    // than a short path, so an unchanged one is not set again.
    wxPen pen;
    wxBrush brush;
};

// Recorded, then rasterised in bands straight into the picture of a
// context that draws into memory. Check usable() first: a context that
// draws elsewhere (a printer) or under a transform takes the toolkit sink.
// The paths are turned into window pixels when the recording is drawn, on
// several threads.
class BandedPathSink final : public PathSink {
public:
    // bands: as tvWorkArea::setPaintBands (-1 automatic, n > 0 exactly n).
    BandedPathSink(wxGraphicsContext* gc, int bands, const PathConverter& converter);
    ~BandedPathSink() override;

    bool usable() const { return target != nullptr; }
    // False when a pen or brush was met that cannot be drawn here (a
    // pattern): the caller draws again through the toolkit sink.
    bool ok() const { return supported; }

    void setPen(const wxPen& pen) override;
    void setBrush(const wxBrush& brush) override;
    void beginFigure() override;
    void addPath(const cPath& path) override;
    void fill(wxPolygonFillMode rule) override;
    void stroke() override;
    void draw(wxPolygonFillMode rule) override;

    // Draws the recording into the picture. The context's own pen and brush
    // are left as the last ones set.
    void render();

    struct Impl;

private:
    int commitFigure();
    void addOp(bool isFill, wxPolygonFillMode rule, int figureIndex);

    wxGraphicsContext* gc;
    void* target = nullptr; // the picture's cairo surface
    int bands;
    bool supported = true;
    std::unique_ptr<Impl> impl;
    int pen = -1;   // current entries of the pen and brush tables
    int brush = -1;
    int committed = -1; // the current figure's index once recorded
    std::size_t figureStart = 0; // its first path in the list of paths
    wxPen lastPen;
    wxBrush lastBrush;
};

// A copy of the picture a context draws into in memory, put back pixel for
// pixel: the work area's background, which is the same for every paint of
// one window size and colours and costs more to draw than to copy. Works
// only where the banded sink does (BandedPathSink::usable); elsewhere
// restore() says no and the caller draws.
class PictureSnapshot {
public:
    // Puts the picture taken with the same key back; false, nothing done,
    // when there is none or the context's picture has another shape.
    bool restore(wxGraphicsContext* gc, std::uint64_t key) const;
    void take(wxGraphicsContext* gc, std::uint64_t key);
    void clear() { valid = false; pixels.clear(); pixels.shrink_to_fit(); }

private:
    std::vector<unsigned char> pixels;
    std::uint64_t key = 0;
    int width = 0, height = 0, stride = 0, format = -1;
    bool valid = false;
};

} // namespace trv

#pragma once
// Where the work area's path painter sends its figures. The painter sets a
// pen and a brush, builds one figure at a time in window pixels and fills
// or strokes it; a sink either hands each figure to the toolkit's graphics
// context at once (ToolkitPathSink) or records them and rasterises the
// recording into the context's picture afterwards, split into horizontal
// bands that are drawn on several threads (BandedPathSink). Both give the
// same pixels: the banded sink asks the toolkit for the exact line and
// colour settings each pen and brush gives, and draws every band with all
// the figures that reach it, in the same order.
//
// Main thread only; the banded sink's own threads run inside render() and
// touch nothing but the picture's memory and the recording.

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

// One figure in window pixels: move, line and cubic curve commands.
class PathFigure {
public:
    enum Verb : std::uint8_t { Move, Line, Curve };

    void clear()
    {
        verbs.clear();
        coords.clear();
        x0 = y0 = 1e300;
        x1 = y1 = -1e300;
    }
    bool empty() const { return verbs.empty(); }
    void moveTo(double x, double y)
    {
        verbs.push_back(Move);
        point(x, y);
    }
    void lineTo(double x, double y)
    {
        verbs.push_back(Line);
        point(x, y);
    }
    void curveTo(double ax, double ay, double bx, double by, double x, double y)
    {
        verbs.push_back(Curve);
        point(ax, ay);
        point(bx, by);
        point(x, y);
    }

    std::vector<Verb> verbs;
    std::vector<double> coords;
    // Bounds of every point, control points included.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;

private:
    void point(double x, double y)
    {
        coords.push_back(x);
        coords.push_back(y);
        if (x < x0)
            x0 = x;
        if (x > x1)
            x1 = x;
        if (y < y0)
            y0 = y;
        if (y > y1)
            y1 = y;
    }
};

class PathSink {
public:
    virtual ~PathSink() = default;
    // Pens and brushes as the toolkit's graphics context takes them: the
    // context keeps them until the next call (transparent means none).
    virtual void setPen(const wxPen& pen) = 0;
    virtual void setBrush(const wxBrush& brush) = 0;
    // The figure being built; fill, stroke and draw use it and leave it.
    PathFigure& figure() { return current; }
    void beginFigure() { current.clear(); }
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
    PathSink() = default;
    PathFigure current;

private:
    std::map<std::pair<wxDash, wxDash>, std::array<wxDash, 2>> dashStore;
};

// Straight to the graphics context.
class ToolkitPathSink final : public PathSink {
public:
    explicit ToolkitPathSink(wxGraphicsContext* gc) : gc(gc) {}
    void setPen(const wxPen& pen) override;
    void setBrush(const wxBrush& brush) override;
    void fill(wxPolygonFillMode rule) override;
    void stroke() override;
    void draw(wxPolygonFillMode rule) override;

private:
    wxGraphicsPath toPath() const;

    wxGraphicsContext* gc;
    // What the context holds: a graphics pen or brush costs more to make
    // than a short path, so an unchanged one is not set again.
    wxPen pen;
    wxBrush brush;
};

// Recorded, then rasterised in bands straight into the picture of a
// context that draws into memory. Check usable() first: a context that
// draws elsewhere (a printer) or under a transform takes the toolkit sink.
class BandedPathSink final : public PathSink {
public:
    // bands: as tvWorkArea::setPaintBands (-1 automatic, n > 0 exactly n).
    BandedPathSink(wxGraphicsContext* gc, int bands);
    ~BandedPathSink() override;
    BandedPathSink(const BandedPathSink&) = delete;
    BandedPathSink& operator=(const BandedPathSink&) = delete;

    bool usable() const { return target != nullptr; }
    // False when a pen or brush was met that cannot be drawn here (a
    // pattern): the caller draws again through the toolkit sink.
    bool ok() const { return supported; }

    void setPen(const wxPen& pen) override;
    void setBrush(const wxBrush& brush) override;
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
    wxPen lastPen;
    wxBrush lastBrush;
};

} // namespace trv

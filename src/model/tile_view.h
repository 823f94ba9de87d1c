#pragma once
// What a layer's tile grid asks of the window that shows it (the work area)
// and of the drawing it paints into. The model has no toolkit windows: the
// work area implements TileView, and src/workarea/tile_painter.h puts a
// TileCanvas over a wxGraphicsContext; tests replace both.
//
// Screen points are view pixels: x to the right and y upwards from the
// view's lower-left corner, as the mouse handler keeps them; window points,
// which the painters draw at, have y running down from the top. Model points
// are image millimetres (the space of the image range and the tiles), y up.
// Main thread only.

#include "model/point.h"

#include <cstdint>

namespace trv {

class TileView {
public:
    virtual ~TileView() = default;

    // Screen point to model point (no document transform).
    virtual tvPoint screenToModel(double x, double y) const = 0;
    // Model point to screen point, unrounded: the inverse of screenToModel.
    virtual tvPoint modelToScreen(const tvPoint& p) const = 0;
    // Window y of the view's lower-left corner: window y = this - screen y.
    virtual double getLowerLeftCorner() const = 0;
    // Model point to window point, for drawing.
    tvPoint modelToWindow(const tvPoint& p) const
    {
        const tvPoint s = modelToScreen(p);
        return tvPoint(s.x, getLowerLeftCorner() - s.y);
    }
    // The last mouse position the work area's mouse handler saw.
    virtual void getLastMousePosition(long& x, long& y) const = 0;
    // The line drawn in red while a tile border is dragged; all zeros clear
    // it.
    virtual void setSplitLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) = 0;
    // Asks for a repaint.
    virtual void refresh() = 0;
    // The main frame's show-tile-overlap view flag.
    virtual bool isShowOverlap() const = 0;

protected:
    TileView() = default;
    TileView(const TileView&) = default;
    TileView& operator=(const TileView&) = default;
};

// A pen of the tile drawing: colour and alpha 0..255, width 1 pixel, solid
// or dashed 3 on, 3 off.
struct TilePen {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool dashed = false;
};

constexpr bool operator==(const TilePen& a, const TilePen& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha && a.dashed == b.dashed;
}

// Where the tile grid draws: window mapping, the overlap flag, a pen and
// straight lines in window coordinates.
class TileCanvas {
public:
    virtual ~TileCanvas() = default;

    // Window position of a model point.
    virtual tvPoint toWindow(const tvPoint& p) const = 0;
    // Whether the overlap guides are drawn.
    virtual bool isShowOverlap() const = 0;
    virtual void setPen(const TilePen& pen) = 0;
    // One straight line with the current pen, window coordinates.
    virtual void strokeLine(const tvPoint& from, const tvPoint& to) = 0;

protected:
    TileCanvas() = default;
    TileCanvas(const TileCanvas&) = default;
    TileCanvas& operator=(const TileCanvas&) = default;
};

} // namespace trv

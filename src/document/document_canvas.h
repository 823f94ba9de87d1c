#pragma once
// What the document asks of the drawing canvas (src/workarea implements it;
// see document_frame.h for why these are interfaces). Main thread only.

#include <cstdint>

namespace trv {

// What the document asks of the drawing canvas.
class DocumentCanvas {
public:
    virtual ~DocumentCanvas() = default;
    // While false the canvas paints nothing.
    virtual void enableRefresh(bool enable) = 0;

    // --- Used by the colour, layer and geometry operations -----------------
    // Defaults stand for a canvas without zoom or pick state.
    // Drops the zoom history, ends any pick state, shows the whole design.
    virtual void zoomToFit() {}
    // One scale for both axes so that the view times the document's image
    // scale fits the window; false (nothing changed) without image paths.
    virtual bool fitScale(bool unused) { return false; }
    // The hover and selection frame becomes none (all corners -1).
    virtual void clearSelectionFrame() {}
    // The line drawn in red while a tile border is dragged, window
    // coordinates; all zeros clear it.
    virtual void setSplitLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {}
    // Shift and Ctrl as the canvas's own key events left them; the mouse
    // tools and the services they call read these, not the mouse event's
    // modifiers.
    virtual bool isShiftHeld() const { return false; }
    virtual bool isCtrlHeld() const { return false; }
    // While lent, a preview run on the cut dialog's worker has replaced the
    // current layer's tile grid (cut by colour or by selected objects) and
    // recomputes the image range with it: the canvas shows its last picture
    // and reads nothing of the document; given back, it paints anew.
    virtual void setTilesLent(bool lent) {}
};

} // namespace trv

#pragma once
// trv::dialogs::PreviewCanvas: the drawing surface of the cut preview panel.
// At every paint it reads the panel's moves, media size, display flags and
// playback position (keeping only pictures of what it drew, and their
// screen positions, while these stay the same) and draws the media, the
// cuts in their colours (or black, or the selected colour's pen), point
// marks, pen-up moves with direction arrows, the part already cut in green
// and the knife at the head position. A picture that must be drawn anew (a
// new preview of half a million points takes the toolkit some 80 ms) is
// drawn in steps of a few milliseconds, shown as far as it goes, and
// finished in idle time, so that the window stays responsive. The wheel
// zooms, a double click zooms to the job, a left drag pans.
//
// Units: the scale (zoom) is pixels per millimetre; screen positions are
// pixels of the scrollable area (5 pixels of margin around the media).
//
// Main thread only (debug builds assert it). A disabled canvas draws no job
// and takes no mouse input: the cut dialog disables the panel while a
// preview is computed.

#include "model/point.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/scrolwin.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxDC;

namespace trv {

struct CMYK_color;
struct previewPoint;

namespace dialogs {

class dlg_preview;

class PreviewCanvas : public wxScrolled<wxWindow> {
public:
    // owner: the panel whose data the canvas draws (not owned; it is the
    // canvas's parent).
    PreviewCanvas(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                  dlg_preview* owner);
    ~PreviewCanvas() override;

    void setZoom(double z) { zoom = z; }
    double getZoom() const { return zoom; }
    // True when the scrollable area at scale z is positive and fits the
    // toolkit's int sizes; the zoom operations apply no scale that fails it.
    bool canZoomTo(double z) const;
    // The scrollable area for the current scale (one pixel per scroll unit),
    // scrolled so that the media origin is in view; ends a drag and repaints.
    void updateScrollArea();
    // The scrollable area updateScrollArea last set (pixels).
    wxSize getScrollArea() const { return wxSize(areaWidth, areaHeight); }
    // A media position (mm) in pixels of the scrollable area.
    tvPoint toScreen(double x, double y) const;
    static double interpolate(double t, double a, double b) { return a + (b - a) * t; }

    // Draws everything into dc, in the coordinates of the scrollable area
    // (the paint handler prepares its context for the scroll position).
    // What stays the same from one playback frame to the next is kept as
    // pictures of the part of the area dc shows: the media with the static
    // pass, and that with the blocks of the done pass the knife has passed
    // (see paintAfresh). A frame draws the blocks finished since the last
    // one into the kept picture, puts it onto dc and draws the unfinished
    // block and the head. The pictures are drawn again when anything they
    // show changes: points, zoom, scrollable area, view, the part shown,
    // black, the selected colour, marks or directions, or the playback
    // going back.
    void paint(wxDC& dc);
    using Clock = std::chrono::steady_clock;
    // The longest the paint handler, and each idle step after it, spends
    // on a static picture that must be drawn anew.
    static constexpr Clock::duration kStepTime = std::chrono::milliseconds(8);
    // How often a picture in progress is shown while idle time draws it.
    static constexpr Clock::duration kShowEvery = std::chrono::milliseconds(100);
    // What the paint handler draws: the picture paint draws, except that a
    // static picture that must be drawn anew (a new preview, a zoom, a
    // scroll, a resize, a change of look) is drawn in steps of about budget
    // each, ending at the end of a line strip. Until it is complete, dc gets
    // the part drawn so far, and idle time draws the rest (continueDrawing),
    // repainting every kShowEvery and at the end; the picture reached is
    // the one paint draws. True when dc got the complete picture.
    bool paintWithin(wxDC& dc, Clock::duration budget);
    // One step of a static picture in progress, of about budget; true
    // while more remains. Does nothing once what the picture shows has
    // changed (the next paint starts it again).
    bool continueDrawing(Clock::duration budget);
    // The same picture drawn straight into dc, keeping nothing. The done
    // pass goes in blocks of consecutive points (a block ends at a pen-up
    // point once it holds 256 points, and after 4096 points in any case):
    // a block's done lines, then its point marks, then its pen-up moves and
    // arrows; the head line and the knife come last.
    void paintAfresh(wxDC& dc);
    bool isDragging() const { return dragging; }
    // The hands shown over the canvas: open while moving, closed while
    // dragging.
    static const wxCursor& openHandCursor();
    static const wxCursor& closedHandCursor();

private:
    // The brush of the small circle marking a point, by the subpath rule
    // (subpathStart follows the pass's pen-up points).
    enum class MarkKind { Orange, Green, Red };
    MarkKind markKind(std::size_t index, std::size_t& subpathStart) const;
    // The corners of the filled arrow at `from` pointing to `to` (screen
    // pixels); false when the two fall together and no arrow is drawn.
    bool arrowCorners(const tvPoint& from, const tvPoint& to, wxPoint corners[3]) const;

    // A run of the done pass: points begin to end - 1; the subpath start
    // (for the marks) holds when its walk reaches begin.
    struct Block {
        std::size_t begin;
        std::size_t end;
        std::size_t subpathStart;
    };
    struct Layers;
    struct BlockSplit;
    struct StaticWalk;
    struct ScreenMap;
    ScreenMap screenMap() const;
    static std::vector<Block> blocksOf(const std::vector<previewPoint>& points);
    // Screen positions of points [screen.size(), end) appended to screen.
    void addScreenPositions(std::vector<wxPoint>& screen, std::size_t end) const;
    // A static picture is in progress and still shows what the panel holds.
    bool stepPending() const;
    // The static picture is complete and shows what the panel holds.
    bool pictureUpToDate() const;
    // True when dc got the complete picture (always, without a deadline).
    bool draw(wxDC& dc, bool keep, Clock::time_point deadline);
    // The cleared background and the media.
    void drawMedia(wxDC& dc);
    // The static pass (its lines, then its marks) from where walk stands,
    // until it is complete or, at the end of a line strip, the deadline
    // has passed; computes the screen positions it reaches. True when the
    // pass is complete.
    bool drawStatic(wxDC& dc, std::vector<wxPoint>& screen, StaticWalk& walk, Clock::time_point deadline);
    // Points block.begin to end - 1 of the done pass.
    void drawDone(wxDC& dc, const std::vector<wxPoint>& screen, const wxRect& shown, const Block& block,
                  std::size_t end, bool marks, bool directions);

    void OnPaint(wxPaintEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void OnIdle(wxIdleEvent& event);

    dlg_preview* owner;
    wxBitmap knife;
    bool dragging = false;
    double zoom = 1.0;
    int areaWidth = 0;
    int areaHeight = 0;
    std::unique_ptr<Layers> layers;
    // When the paint handler last showed the picture.
    Clock::time_point shownAt;

    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

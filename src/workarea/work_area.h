#pragma once
// trv::tvWorkArea: the drawing canvas of the main frame. It shows a view
// range of image coordinates (the document's millimetres after the layer
// rotation, mirror and image scale; called "model" coordinates here) with
// one scale for both axes and y pointing up.
//
// Coordinate spaces:
// - image (model): millimetres, y up; the view range is held in them;
// - view pixels: x right, y up from the view's lower-left corner:
//   x_v = (x - view.min.x) * scale.x, y_v = (y - view.min.y) * scale.y;
// - window pixels: y down; painters flip with y_w = lowerLeft - y_v, the
//   mouse handler with y_v = height - 1 - y_w (the two differ by up to two
//   pixels, which the tools rely on).
//
// Main thread only; the frame owns it (a child window). The document is not
// owned and outlives the window.

#include "document/document_canvas.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/range.h"
#include "model/tile_view.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxGraphicsContext;
class WXDLLIMPEXP_FWD_CORE wxGraphicsPath;
class WXDLLIMPEXP_FWD_CORE wxDC;
class WXDLLIMPEXP_FWD_CORE wxPen;

namespace trv {

class cTiles;
class PathSink;
class PictureSnapshot;

// The main frame's view settings that the painters read. The main frame
// implements it; a work area whose parent does not (tests, the printout's
// own canvas) shows everything with the flags off.
class WorkAreaViewFlags {
public:
    virtual ~WorkAreaViewFlags() = default;
    // Outlines only, in the paths' colours.
    virtual bool isShowWireframe() const = 0;
    // Inner paths get a blue dashed outline.
    virtual bool isShowInnerpaths() const = 0;
    // The user-drawn tiles are shown instead of the grid.
    virtual bool isFreeTiles() const = 0;
    // The tile grid shows its overlap guides.
    virtual bool isShowOverlap() const = 0;

protected:
    WorkAreaViewFlags() = default;
    WorkAreaViewFlags(const WorkAreaViewFlags&) = default;
    WorkAreaViewFlags& operator=(const WorkAreaViewFlags&) = default;
};

// The main frame's services that the mouse tools call. The main frame
// implements it; a work area whose parent does not (tests of the canvas
// alone, the printout's canvas) calls nothing.
class WorkAreaFrame {
public:
    virtual ~WorkAreaFrame() = default;
    virtual void refreshSizeFields() {}
    virtual void refreshSizePanel() {}
    virtual void enableSizePanel(bool enable) {}
    // Focus and a full repaint of the work area.
    virtual void redrawWorkArea() = 0;
    // The colour dialog of the selected objects, then the object tool.
    virtual void resetObjectTool() = 0;
    // The tool group shown (0 common .. 6 objects, -1 none).
    virtual int getToolGroup() const = 0;
    // A short word on what a mouse tool could not do, shown where the user
    // looks while working (the status bar); empty puts back what it showed.
    virtual void showToolNotice(const wxString& text) {}

    // --- What the keyboard shortcuts reach (handleKey) ---------------------
    // Defaults do nothing, for a frame without that service.
    virtual void selectToolGroup(int group) {}
    virtual void toggleGroupBarTool(int index) {}
    virtual void activateGroupBarTool(int index) {}
    virtual void rotate90() {}
    virtual void rotateToMinimum() {}
    virtual void mirrorDesign() {}
    // The cut command's handler (Shift: to a plot file).
    virtual void cutFromKey() {}
    // Runs a command of the frame's table by its id.
    virtual void runFrameCommand(int id) {}
    virtual void refreshLayout() {}
    virtual void refreshTilePanel() {}
    virtual void refreshCutterPanel() {}
    // The colour bar's fit-area and fill tools (F8, F9).
    virtual void toggleSnap() {}
    virtual void toggleFill() {}
    // The fit-area tool's picture: on or off.
    virtual void showFitArea(bool on) {}
    // The next (or previous) colour of the colour bar alone active.
    virtual void selectNextColor(bool forward) {}
    // The tile fields show the cutter head; the arrows jog it.
    virtual bool isHeadMode() const { return false; }
    virtual void setHeadMode(bool on) {}
    virtual void setPercentEntry(bool on) {}
    // Sends the head to the document's head position.
    virtual void moveCutterHead() {}
    // Reads the media size from the cutter; the roll size afterwards.
    virtual tvPoint pollMaterialSize() { return {}; }
    // The same; true when the cutter reported a size and it was stored.
    virtual bool pollRollSize() { return false; }
    virtual bool isRotate90() const { return true; }

protected:
    WorkAreaFrame() = default;
    WorkAreaFrame(const WorkAreaFrame&) = default;
    WorkAreaFrame& operator=(const WorkAreaFrame&) = default;
};

class tvWorkArea : public wxScrolledWindow, public DocumentCanvas, public TileView {
public:
    // One point (1/72 inch) in millimetres: the unit of a dash entry.
    static constexpr double kDashUnit = 0.35277777777777775;

    // For dynamic creation only: no document, no window.
    tvWorkArea();
    // As the main frame makes it: scroll bars, a static border, all keys.
    tvWorkArea(wxWindow* parent, wxWindowID id, cTrelvic* doc);
    tvWorkArea(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, cTrelvic* doc);
    ~tvWorkArea() override;

    cTrelvic* getDocument() const { return doc; }

    // Where the view flags come from; null (default) asks the parent window.
    // Not owned.
    void setViewFlags(const WorkAreaViewFlags* flags) { viewFlags = flags; }

    // --- DocumentCanvas ---------------------------------------------------------
    // While false the paint handler draws nothing, not even the background.
    // Off from construction until the document has a design to show.
    void enableRefresh(bool enable) override;
    bool isRefreshEnabled() const { return refreshEnabled; }
    void zoomToFit() override;
    bool fitScale(bool) override { return fitScale(); }
    void clearSelectionFrame() override { selectionFrame = {-1, -1, -1, -1}; }
    void setSplitLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override
    {
        splitLine = {x0, y0, x1, y1};
    }
    // While lent, a paint copies the last scene (or clears the window when
    // there is none of its size) and reads neither tiles nor document.
    void setTilesLent(bool lent) override;
    bool isTilesLent() const { return tilesLent; }

    // --- TileView ---------------------------------------------------------------
    // View pixels to image coordinates (no document transform).
    tvPoint screenToModel(double x, double y) const override;
    // Image point to view pixels, not rounded: the inverse of screenToModel.
    tvPoint modelToScreen(const tvPoint& p) const override;
    void getLastMousePosition(long& x, long& y) const override;
    void refresh() override;
    bool isShowOverlap() const override;

    // --- View state -------------------------------------------------------------
    // Window y of the view's lower-left corner (set by the scale fit).
    double getLowerLeftCorner() const override { return lowerLeft; }
    tvRange getViewRange() const { return viewRange; }
    tvPoint getScale() const { return scale; }
    // Oldest first; the last entry is the zoomed view shown.
    const std::vector<tvRange>& getZoomHistory() const { return zoomHistory; }
    // x0, y0, x1, y1 in view pixels; -1 marks no frame.
    std::array<std::int64_t, 4> getSelectionFrame() const { return selectionFrame; }
    std::array<std::int64_t, 4> getSplitLine() const { return splitLine; }
    // (0, 0, width, height) of the client area as the last paint saw it.
    std::array<std::int64_t, 4> getWindowRect() const { return windowRect; }
    // The range (image coordinates) as the selection frame.
    void setSelectionFrame(const tvRange& range);
    // Records a mouse position given in window pixels (y down) as the last
    // mouse position in view pixels, as the mouse handler does.
    void setLastMousePosition(long windowX, long windowY);
    // Clears the captured flag, the Ctrl and Shift flags and the overlay.
    void resetOverlay();
    bool isShiftHeld() const override { return shiftHeld; }
    bool isCtrlHeld() const override { return ctrlHeld; }
    bool isMouseCaptured() const { return mouseCaptured; }

    // --- Mouse tools (work_area_mouse.cpp) -------------------------------------
    // Every mouse event: the last mouse point, the left and right button of
    // the tool the document's tool words name, the move feedback, the wheel.
    // All points are view pixels (y up).
    void OnMouse(wxMouseEvent& event);
    void handleLeftDown();
    void handleLeftUp();
    void handleRightDown();
    void handleRightUp();
    void handleMouseMove();
    void handleWheel(const wxMouseEvent& event);
    // The overlays of a drag, in window pixels: red weed line, blue or red
    // split line, mark outline, frame and handles.
    void drawOverlays(wxGraphicsContext* gc) const;
    void drawRedLine(wxGraphicsContext* gc) const;
    void drawTileLine(wxGraphicsContext* gc) const;
    void drawMarkOutline(wxGraphicsContext* gc) const;
    void drawFrame(wxGraphicsContext* gc) const;
    void drawHandles(wxGraphicsContext* gc) const;
    // Key F2: the zoom rectangle runs once; its release brings back the tool
    // words of this moment.
    void startOneShotZoom();

    // --- Keyboard (work_area_keys.cpp) ------------------------------------------
    // The shortcut table: every key-down of the work area comes here (key
    // codes of the toolkit, letters as capitals) and goes no further.
    void handleKey(long code);

    // --- Picking and selection (work_area_mouse.cpp) -------------------------
    // The first active path whose outline, as drawn, passes within 2 units
    // of the last mouse point; end() when none.
    tvList<cPath>::iterator findPathAtMouse();
    bool findPathAtMouse(tvList<cPath>::iterator& path);
    // Whether the pick (image coordinates) misses the image box around a
    // document box by a clear margin: the box's centre and half sides
    // through m, widened by more than cTrelvic::transformedCover's margin
    // and room for rounding. Where this says so, transformedCover's box
    // misses the pick too; it is the cheaper test of the two. False for a
    // box that is unordered and whenever anything is not finite.
    static bool clearlyMisses(const std::array<double, 9>& m, const tvRange& box, const tvRange& pick);
    // XORs bits into the status of the active path under the mouse.
    std::array<std::int64_t, 4> toggleStatusAtMouse(unsigned long bits);
    // The active paths whose range holds the mouse point: toggled selected
    // with the object tools, else the last one's range is the selection
    // range. Returns how many.
    int selectAtMouse();
    // 1 when an active path lies inside range (design coordinates), which
    // becomes the union of those paths' ranges; in mode 1 with the object
    // tools each one's selection toggles. 0 for a range of 1 unit or less
    // both ways.
    int selectInRange(tvRange& range, int mode);
    // The rectangle's size in image units as the document's selectionSize.
    int measureRect(const std::array<std::int64_t, 4>& rect);
    bool addWeedlineAtMouse();
    // Splits the current layer's tiles at the view point.
    void placeTileBorder(long x, long y, bool horizontal);
    // The coordinate, or a registration mark's within 32 pixels.
    double snapToRegmark(bool vertical, double coordinate) const;
    // Tells in the status bar why a mark tool placed no mark (nothing for
    // None); the next press takes the notice away.
    void tellMarkRefusal(cSelection::MarkRefusal refusal);
    // The handle (0 move, 1..8 corners and edges) of an ordered frame under
    // the view point; -1 none.
    static int handleAt(const std::array<std::int64_t, 4>& frame, long x, long y);

    // The cursor the move handler chose.
    enum class Cursor { Arrow, NorthSouth, EastWest, Mark, Weed, Measure, Zoom };
    Cursor getCursorKind() const { return cursorKind; }
    // The mouse tools' state, for the tests and the keyboard.
    bool isButtonDown() const { return buttonDown; }
    int getInteractionMode() const { return interactionMode; }

    // --- Transforms (view pixels unless stated) ------------------------------
    double modelToScreenX(double x) const { return (x - viewRange.min.x) * scale.x; }
    double modelToScreenY(double y) const { return (y - viewRange.min.y) * scale.y; }
    double screenToModelX(double x) const { return viewRange.min.x + x / scale.x; }
    double screenToModelY(double y) const { return viewRange.min.y + y / scale.y; }
    // Integer view pixels of an image point, truncated toward zero (0 for a
    // coordinate that is not finite).
    void modelToScreen(const tvPoint& p, long& x, long& y) const;
    tvPoint screenToModel(long x, long y) const
    {
        return screenToModel(static_cast<double>(x), static_cast<double>(y));
    }
    // View pixels to design coordinates (through the document's inverse
    // transform).
    tvPoint screenToDesign(long x, long y) const;
    tvPoint screenPointToDesign(const tvPoint& p) const;
    tvRange screenRangeToDesign(const tvRange& r) const;
    // Image range to view pixels, not rounded.
    tvRange rangeToScreen(const tvRange& r) const;
    // The same, each coordinate truncated toward zero.
    std::array<std::int64_t, 4> rangeToScreenRect(const tvRange& r) const;
    // The image range of a square of radius r pixels around a view point.
    tvRange getPickRange(long x, long y, int r) const;

    // --- Scale and zoom -----------------------------------------------------------
    // Fits the view range into the window (less 2.5 pixels) with one factor
    // for both axes; the rest of the window stays empty to the right of or
    // above the design. False, nothing changed, when the document has no
    // paths.
    bool fitScale();
    bool fitScaleToSize(const wxSize& size);
    // Zooms to a rectangle of view pixels and records it in the history; a
    // rectangle less than a pixel wide or high is ignored.
    void zoomToRect(long x0, long y0, long x1, long y1);
    // Steps back one view; the whole design after the first one.
    void zoomPrevious();

    // --- Painting -------------------------------------------------------------------
    // What the paint handler draws, into any drawing context of the
    // window's size: the background and the scene (from the scene cache
    // when nothing it shows has changed), then the selection frame.
    void paintWindow(wxDC& dc);
    // The scene of the current document with the current view. The plain
    // context receives the object markers only.
    // paths: the design's paths in list order (designPaths).
    void drawScene(wxDC& dc, wxGraphicsContext* gc, const std::vector<cPath*>& paths);
    // The scene of the whole design fitted into a picture of that size
    // (with the picture's own background left alone); the view is fitted to
    // the window again afterwards. The printed job sheet and the job
    // preview picture draw the design this way.
    void drawSceneFitted(wxDC& dc, wxGraphicsContext* gc, const wxSize& size);
    // The paths filled and stroked by the document's render method (or
    // their outlines in the wireframe view), then the outlines of paths
    // with their own cutting attributes and of inner paths.
    void drawPathLayers(wxGraphicsContext* gc, const std::vector<cPath*>& paths);
    // Appends a document path to a graphics path in window pixels; with
    // clamp the points of straight segments are limited to the image range.
    void appendPath(wxGraphicsPath& gp, const cPath& path, bool clamp) const;
    tvPoint clampToImage(const tvPoint& p) const;
    // False when the path has a stroke or is open; else its combined bit.
    static bool isCombinedFill(const cPath& path);
    // The pen's two dash entries for a dashed path, in points (see kDashUnit),
    // each limited to 1..127 so that it fits the toolkit's signed 8-bit dash.
    static std::array<std::int8_t, 2> dashesFor(const cPath& path);
    // A picture of the current view (the zoomed part when zoomed) of
    // width by height pixels; the window's scale is restored afterwards.
    wxImage renderJobPreview(int width, int height);

    // How the paths of a scene are drawn into a picture in memory: -1
    // (default) in horizontal bands on several threads as the machine
    // allows, n > 0 in exactly n bands, 0 through the toolkit's graphics
    // context alone. Every setting gives the same picture; tests and
    // benchmarks compare them.
    void setPaintBands(int bands) { paintBands = bands; }

    // How many times the scene was drawn into the cache (benchmarks and
    // tests of the cache).
    unsigned long getSceneRenderCount() const { return sceneRenders; }
    // Makes the next paint draw the scene again, for a change the cache's
    // fingerprint cannot see.
    void invalidateScene() { sceneValid = false; }

private:
    void init(cTrelvic* document);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void setCursorKind(Cursor kind);
    WorkAreaFrame* frame() const;
    // The split line through the view point along the carried weed line.
    void setWeedSplitLine(bool horizontal);
    // The frame release of the measuring and object tools.
    void releaseFrame();
    // The union of the selected paths' ranges as the selection range; false
    // when none is selected.
    bool selectionRangeFromSelected();

    const WorkAreaViewFlags* flags() const;
    bool isShowWireframe() const;
    bool isShowInnerpaths() const;
    bool isFreeTiles() const;
    void refreshTiles();
    bool fitScaleTo(int width, int height);
    // The background gradient and outline over (0, 0, width, height); with
    // a snapshot, copied from it when it holds the same background, else
    // drawn and kept in it.
    void drawBackground(wxGraphicsContext* gc, int width, int height, bool windowRect,
                        PictureSnapshot* snapshot = nullptr);
    void drawSelectionFrame(wxGraphicsContext* gc) const;
    // drawPathLayers into the given sink, and its first layer.
    void drawPathLayersInto(PathSink& sink, const std::vector<cPath*>& paths);
    void drawPathsInto(PathSink& sink, const std::vector<cPath*>& paths);
    void drawWireframeInto(PathSink& sink, const std::vector<cPath*>& paths);
    // The document's image paths in list order, for one paint.
    std::vector<cPath*> designPaths();
    // What the cached scene was drawn from; equal keys show the same scene:
    // the design, view and settings, then with the tiles added to that.
    std::uint64_t designFingerprint(const std::vector<cPath*>& paths);
    std::uint64_t sceneFingerprint(std::uint64_t design) const;

    cTrelvic* doc = nullptr;
    const WorkAreaViewFlags* viewFlags = nullptr;
    cTiles* tiles = nullptr;
    std::vector<tvRange> zoomHistory;
    std::array<std::int64_t, 4> splitLine{0, 0, 0, 0};
    bool shiftHeld = false;
    bool ctrlHeld = false;
    bool refreshEnabled = false;
    bool tilesLent = false;
    tvRange viewRange;
    tvPoint scale{0.0, 0.0};
    double lowerLeft = 0.0;
    std::array<std::int64_t, 4> windowRect{0, 0, 0, 0};
    std::array<std::int64_t, 4> selectionFrame{-1, -1, -1, -1};
    long lastMouseX = 0;
    long lastMouseY = 0;
    bool mouseCaptured = false;

    // Mouse tools (view pixels).
    bool buttonDown = false;
    int interactionMode = 0;
    int tileHitCode = -1;
    int grabbedTile = -1;
    bool splitVertical = true;
    tvPoint splitPoint{0.0, 0.0};
    bool weedLifted = false;
    ToolMode savedA = 0;
    ToolMode savedB = 0;
    bool oneShotZoom = false;
    // A tool notice is shown; the next press takes it away.
    bool toolNoticeShown = false;
    ToolMode zoomSavedA = 0;
    ToolMode zoomSavedB = 0;
    bool shortForced = false;
    std::array<std::int64_t, 4> previousFrame{-1, -1, -1, -1};
    int handleIndex = 0;
    Cursor cursorKind = Cursor::Arrow;
    Cursor storedCursor = Cursor::Arrow;
    // Wheel rotation not yet a whole notch (fine wheels, touchpads).
    int wheelRest = 0;
    // The three cycles of the keyboard, each at its next entry.
    std::size_t backspacePosition = 0;
    std::size_t spacePosition = 0;
    std::size_t shiftSpacePosition = 0;

    // The background and scene as last drawn, and what they were drawn from.
    wxBitmap sceneCache;
    std::uint64_t sceneKey = 0;
    bool sceneValid = false;
    unsigned long sceneRenders = 0;
    int paintBands = -1;
    // The window's background as last drawn.
    std::unique_ptr<PictureSnapshot> background;

    wxDECLARE_DYNAMIC_CLASS(tvWorkArea);
};

} // namespace trv

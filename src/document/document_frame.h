#pragma once
// What the document asks of its main frame. The main frame (src/app) and the
// work area (src/workarea) sit above the document; they implement these two
// interfaces so that the document calls them without including their headers.
// There is no observer mechanism: whoever changes the document calls these.
//
// Main thread only. The frame belongs to the toolkit and may destroy itself
// at any time (closing it); the document keeps a weak reference to
// getWindow() and stops calling once it is gone.

#include <wx/defs.h>
#include <wx/gdicmn.h>

#include <vector>

class WXDLLIMPEXP_FWD_CORE wxWindow;
class WXDLLIMPEXP_FWD_BASE wxString;

namespace trv {

class cGui;
class tvWorkArea;
class DocumentCanvas;

class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;

    // The frame as its own class and as a window (for shown-state checks and
    // the weak reference); neither is ever null.
    virtual cGui* getGui() = 0;
    virtual wxWindow* getWindow() = 0;

    // The frame's work area; null while it has none.
    virtual tvWorkArea* getWorkArea() = 0;
    virtual DocumentCanvas* getCanvas() = 0;

    // Refill the side panel's size, tile and cutter groups from the document.
    virtual void refreshSizePanel() = 0;
    virtual void refreshTilePanel() = 0;
    virtual void refreshCutterPanel() = 0;
    // Shows that page of the inline help (the English page when the current
    // language lacks it).
    virtual void loadInlineHelpPage(const wxString& page) = 0;
    // Updates the pane layout, repaints and focuses the work area.
    virtual void refreshLayout() = 0;
    // Rebuilds the menu bar; the recent-file entries are read from config.xml
    // (RecFile1..RecFile5) at that moment.
    virtual void createMenuBar() = 0;

    // --- Used by the colour, layer and geometry operations -----------------
    // Defaults stand for a frame without these controls (no size panel, no
    // object manager, the view flags' configured defaults).
    // Enables or disables the size group's controls (nothing while the scale
    // is locked).
    virtual void enableSizePanel(bool enable) {}
    // Rebuilds the object manager's tree from the document, when the frame
    // has an object manager.
    virtual void rebuildObjectManager() {}
    // View flags: ViewUpward (off by default) and Rotate90 (on by default).
    virtual bool isViewUpward() const { return false; }
    virtual bool isRotate90() const { return true; }

    // --- Used by the cutting job -------------------------------------------
    // The user-drawn tiles are cut instead of the grid.
    virtual bool isFreeTiles() const { return false; }
    // The work area's job preview as a PNG file's bytes, width x height
    // pixels; empty when there is none.
    virtual std::vector<unsigned char> renderJobPreviewPng(int width, int height) { return {}; }

    // --- Used after opening and importing ----------------------------------
    // Called after every load, in the order the preparation needs them;
    // defaults stand for a frame without these controls.
    // The user-drawn tiles mode on or off.
    virtual void setFreeTiles(bool on) {}
    // The wireframe view on or off, with its View menu check mark.
    virtual void enableShowWireframe(bool on) {}
    // Refill the tool bar's size fields from the document.
    virtual void refreshSizeFields() {}
    // Selects the tool group of the common tools.
    virtual void selectCommonTools() {}
    // Rebuilds the colour tool bar from the document's colours.
    virtual void refreshColorToolBar() {}
    // The window title from the document's file name.
    virtual void updateTitle() {}
    // Ends the work area's pick and drag state (its captured flag, the Ctrl
    // and Shift flags and the overlay).
    virtual void resetOverlay() {}
    // The design was replaced by another (opened or imported; also when
    // reading the new one failed after the old one had gone): whatever the
    // frame shows of the old one alone goes.
    virtual void designReplaced() {}
    // The frame's send-to-drawing-program command: the current design goes
    // to the sibling drawing program.
    virtual void sendToSketch() {}
    // --- end of opening and importing

    // --- Used by the dialogs (src/dlg never includes the frame) -------------
    // Where the frame's dialogs open, in screen coordinates; the toolkit's
    // default place for a frame without a tool bar.
    virtual wxPoint getDialogPosition() const { return wxDefaultPosition; }
};

} // namespace trv

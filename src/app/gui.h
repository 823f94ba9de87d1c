#pragma once
// trv::cGui: the program's one main window. An AUI-managed frame with the
// main tool bar, the tools tool bar, the colour tool bar, the tool-group bar,
// the side panel, the work area, the inline help pane, the menu bar and the
// status bar. It keeps the frame's view settings (config.xml, element
// "Config"), its stored geometry, the configured cutter's identity and the
// abilities and limits of that cutter that the panels need.
//
// The document's initialisation creates it (createMainFrame); the quit path
// (menu, window close, log-out) saves its settings and destroys it. There is
// no observer mechanism: whoever changes the document calls the refresh
// family and then refreshLayout.
//
// Main thread only. The toolkit owns the frame: it ends through Destroy,
// never delete, and the document notices through its weak reference.

#include "app/sketch.h"
#include "dlg/dlg_values.h"
#include "document/document_frame.h"
#include "widgets/spin_ctrl_double.h"
#include "workarea/work_area.h"

#include <wx/frame.h>
#include <wx/weakref.h>
#include <wx/gdicmn.h>
#include <wx/textctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxCloseEvent;
class WXDLLIMPEXP_FWD_CORE wxCommandEvent;
class WXDLLIMPEXP_FWD_CORE wxKeyEvent;
class WXDLLIMPEXP_FWD_CORE wxMaximizeEvent;
class WXDLLIMPEXP_FWD_CORE wxMenu;
class WXDLLIMPEXP_FWD_CORE wxMenuBar;
class WXDLLIMPEXP_FWD_CORE wxMouseEvent;
class WXDLLIMPEXP_FWD_CORE wxPrintout;
class WXDLLIMPEXP_FWD_CORE wxSizeEvent;
class WXDLLIMPEXP_FWD_CORE wxSlider;
class WXDLLIMPEXP_FWD_CORE wxTextCtrl;
class WXDLLIMPEXP_FWD_AUI wxAuiManager;
class WXDLLIMPEXP_FWD_AUI wxAuiToolBar;
class WXDLLIMPEXP_FWD_AUI wxAuiToolBarEvent;

namespace trv {

class cTrelvic;
class tvWorkArea;
namespace dialogs {
class cCutterWaitWindow;
}
class ColorToolBar;


// Window and command ids of the main frame. Menus, tool bars, the side panel
// and the work area's keyboard shortcuts all send these to the frame.
enum cGuiCommandId : int {
    ID_QUIT = 1400,
    ID_RECENT_FILE1 = 1401, // ..ID_RECENT_FILE1 + 4
    ID_VIEW_WIREFRAME = 1406,
    ID_VIEW_INNERPATHS = 1407,
    ID_VIEW_UPWARD = 1408,
    ID_VIEW_TILE_OVERLAP = 1409,
    ID_CLEAR_WEEDLINES = 1415,
    ID_CLEAR_REGMARKS = 1416,
    ID_CLEAR_TILES = 1417,
    ID_CUT = 1420,
    ID_CUT_INNER_FIRST = 1421,
    ID_CONTOUR_CUT = 1423,
    ID_CENTER_CUT = 1424,
    ID_LASER_OFFSET = 1425,
    ID_ROLAND_CONTOUR_CUT = 1426,
    ID_GRAPHTEC_CONTOUR_CUT = 1427,
    ID_GCC_CONTOUR_CUT = 1428,
    ID_SUMMA_OPOS = 1429,
    ID_CORNER_MARK_CONTOUR_CUT = 1430,
    ID_SKYCUT_CONTOUR_CUT = 1431,
    ID_VICSIGN_CONTOUR_CUT = 1432,
    ID_CONTOUR_CUT_HELP = 1433,
    ID_ABOUT = 1454,
    ID_CHECK_FOR_UPDATES = 1456,
    ID_BLADE_OFFSET_WIZARD = 1460,
    ID_HOME_PAGE = 1462,
    ID_SUPPORT_PORTAL = 1463,
    ID_OBJECT_MANAGER = 1465,
    ID_CAMERA_CONTOUR_CUT = 1466,
    ID_EDIT_TRANSLATION = 1468,
    ID_VIEW_INLINE_HELP = 1469,
    ID_COLOR_SCROLL_UP = 1537,
    ID_COLOR_SCROLL_DOWN = 1538,
    ID_MAIN_FRAME = 1539,
    ID_MAIN_TOOLBAR = 1540,
    ID_OPEN = 1546,
    ID_SAVE_AS = 1547,
    ID_PRINT = 1548,
    ID_JOB_INFO = 1549,
    ID_SETTINGS = 1550,
    ID_HELP = 1551,
    ID_STATUS_BAR = 1552,
    ID_CUT_DESIGN = 1553,
    ID_TOOLS_TOOLBAR = 1563,
    ID_COMMON_TOOLS = 1564,
    ID_TILING_TOOLS = 1565,
    ID_ZOOM_TOOLS = 1566,
    ID_MEASURE_TOOLS = 1567,
    ID_WEED_TOOLS = 1568,
    ID_REGMARK_TOOLS = 1569,
    ID_OBJECT_TOOLS = 1570,
    ID_START_SKETCH = 1571,
    ID_SEND_TO_SKETCH = 1572,
    ID_AXIS_SIZE = 1574,
    ID_AXIS_TILE = 1575,
    ID_AXIS_MEDIA = 1576,
    ID_SIDE_PANEL = 1577,
    ID_SCALE_DIALOG = 1579,
    ID_SCALE_BUTTON = 1580,
    ID_DESIGN_SIZE_X = 1582,
    ID_DESIGN_SIZE_Y = 1583,
    ID_SIZE_LENGTH = 1584,
    ID_SIZE_PERCENT = 1585,
    ID_SIZE_LOCK = 1586,
    ID_IMPORT_BUTTON = 1587,
    ID_TILE_DIALOG_BUTTON = 1589,
    ID_TILE_FIELD_X = 1591,
    ID_TILE_FIELD_Y = 1592,
    ID_TILE_SIZE_MODE = 1593,
    ID_HEAD_POSITION_MODE = 1594,
    ID_TILE_LOCK = 1595,
    ID_TILE_BUTTON = 1596,
    ID_SELECT_CUTTER_BUTTON = 1597,
    ID_MEDIA_SIZE_Y = 1598,
    ID_MEDIA_SIZE_X = 1599,
    ID_READ_MEDIA_SIZE = 1601,
    ID_GROUP_BAR = 1603,
    ID_COLOR_BAR = 1606,
    ID_TOGGLE_SNAP = 1607,
    ID_TOGGLE_FILL = 1608,
    ID_SELECT_ALL_COLORS = 1609,
    ID_TOGGLE_UNIT = 1610,
    ID_SIGN_SIZE = 1612,
    ID_TILE_DIALOG = 1613,
    ID_SELECT_CUTTER = 1614,
    ID_GROUP_BAR_FIRST = 12500, // ..ID_GROUP_BAR_LAST: group-bar tool index 0..31
    ID_GROUP_BAR_LAST = 12531,
    ID_WORK_AREA = 13040,
    ID_COLOR_FIRST = 13800, // ..ID_COLOR_LAST: the colour bar's swatch places 0..255
    ID_COLOR_LAST = 14055,
};

// Whether the frame outlived a job or a dialog's loop. The quit path (a
// SIGTERM or SIGINT, the session's end) may close the frame while one runs,
// and their loops then delete it with its children. Made before the job
// while the frame is certainly there; asked after it, before the frame, a
// member of it or a child window is touched again. Holds the document,
// which outlives the frame, so that asking reads nothing of the frame.
class FrameWatch {
public:
    explicit FrameWatch(cTrelvic* doc) : doc(doc) {}
    // The frame is closing or gone: the caller leaves at once.
    bool closed() const;

private:
    cTrelvic* doc;
};

class cGui : public wxFrame, public DocumentFrame, public WorkAreaViewFlags, public WorkAreaFrame {
public:
    // Builds the whole frame (settings, cutter abilities, panes, menus); the
    // frame is not shown. doc is not owned and outlives the frame.
    cGui(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
         long style, cTrelvic* doc);
    // Releases the AUI manager when the quit path has not (a frame destroyed
    // directly), so that no pushed event handler outlives the window.
    ~cGui() override;
    cGui(const cGui&) = delete;
    cGui& operator=(const cGui&) = delete;

    // The factory the application start-up hands to the document: the main
    // frame with no parent, id 1539, an empty title and the default frame
    // style without clipping of children.
    static DocumentFrame* createMainFrame(cTrelvic& doc);

    // --- Settings (config.xml, element "Config") --------------------------
    // Reads the frame's keys; the geometry starts from 0, 0, 1080 x 640 at
    // every call, the other fields keep their value where a key is missing.
    // XSize and YSize outside 640 x 480 to 32767 x 32767 (pixels) give
    // 1080 x 640: below that the frame has no room for its work area.
    // PassMarkSize (default 5.0, the mark-size slider's range 5 to 50 mm;
    // any other number is the default) goes into the document's
    // registration marks. Nothing but the geometry changes when config.xml
    // cannot be read.
    void loadConfig();
    static constexpr int kSmallestMarkSize = 5; // mm
    static constexpr int kLargestMarkSize = 50; // mm
    static constexpr double kDefaultMarkSize = 5.0;
    static constexpr long kSmallestFrameWidth = 640;  // pixels
    static constexpr long kSmallestFrameHeight = 480; // pixels
    static constexpr long kLargestFrameExtent = 32767; // the X protocol's limit
    static bool isUsableFrameSize(long width, long height);
    // Writes the view flags, the geometry, MetricsType and PassMarkSize
    // (atomically, keeping every other key); nothing when config.xml is
    // missing or unreadable.
    void saveConfig();
    // Refreshes the configured cutter's abilities and media limits from its
    // driver definition (the values of an unloaded driver when none matches).
    void loadDriverInfo();

    // --- Construction steps -------------------------------------------------
    void init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);
    void createLayout();

    // --- Refresh family -----------------------------------------------------
    // Unit label, size, tile and cutter panels, colour bar, help pane, layout.
    void refreshPanels();
    // The unit button's label: the display unit's translated name.
    void refreshUnitButton();
    // Applies pending pane changes, repaints and focuses the work area.
    void refreshLayout() override;
    // Reloads configuration and texts and rebuilds everything translated or
    // settings-dependent (menus, bars, axis pictures, panels, title).
    void rebuildInterface();
    // The menus, bars, tool group and panels rebuilt from the texts loaded
    // now (no reload).
    void rebuildFromTexts();
    // Window title "Trelvic Workbench 2 - <file>" and the status text
    // "<manufacturer> - <model> @ <port>".
    void updateTitle() override;
    // The side panel's groups from the document (side_panel.cpp).
    void refreshSizePanel() override;
    // The tile group; then tells the user why the current layer's tile grid
    // was refused, once until a grid is laid out again, and only while the
    // frame is shown.
    void refreshTilePanel() override;
    void refreshCutterPanel() override;
    void refreshSizeFields() override;
    void enableSizePanel(bool on) override;
    // Rebuilds the colour tool bar's tools from the document's colours.
    void refreshColorToolBar() override;
    // The side panel's fixed tool tips (side_panel.cpp).
    void setPanelToolTips();
    // Shows or hides the pane "help" and sets its home page to the help
    // folder's index page; loads nothing (view_commands.cpp).
    void showHelp(bool show);
    // Loads the page of the help folder into the help pane (id 303).
    void loadInlineHelpPage(const wxString& page) override;
    // The page asked for last.
    wxString getInlineHelpPage() const { return inlineHelpPage; }
    // The inline help folder: "wxfs://<res.pkg>;protocol=zip/help/<language>/
    // inline/" with the part inside the package in lower case; the English
    // folder when the language's index page is missing or its name could
    // leave the folder.
    wxString inlineHelpFolder() const;
    // HomePageURL of config.xml without trailing "/", when it is an https
    // address; empty otherwise.
    wxString homePageAddress() const;
    // Who starts the drawing program and who opens web addresses (the
    // commands' and the help pane's); tests record the calls. By default
    // the toolkit's start of an argument array and the document's browser.
    void setProgramStarter(ProgramStarter starter) { programStarter = std::move(starter); }
    void setBrowserOpener(std::function<void(const wxString& url)> opener) { browserOpener = std::move(opener); }
    void openBrowser(const wxString& url);
    // The web site's page at path (empty: its home page) in the browser; the
    // user is told when no web site address is set up.
    void openWebPage(const wxString& path);

    // --- Menus and bars -------------------------------------------------------
    // Replaces the menu bar: translated labels, the recent files of
    // config.xml as they are now, the cutter-specific contour-cut entries.
    void createMenuBar() override;
    // The configured model name contains text, both in lower case.
    bool isPlotterModel(const wxString& text) const;
    // The main tool bar (open, save as, print, job information, settings,
    // help) and the tools tool bar (the seven group buttons, cut, the
    // configured cutter's contour cut, camera registration). Each clears and
    // refills its bar when it exists, so the pane keeps its window.
    wxAuiToolBar* createMainToolBar();
    wxAuiToolBar* createToolsToolBar();
    // The contour-cut command (1426..1432) the configured cutter's name and
    // driver definition choose; 0 for none.
    int contourCutToolId() const;
    // The side panel with every control (side_panel.cpp); the frame docks it.
    wxWindow* createSidePanel(wxWindow* parent);
    // The numeric field of the dialogs (widgets/spin_ctrl_double.h); it needs
    // no frame, so dialogs built without one make their fields the same way.
    using tvSpinCtrlDouble = trv::tvSpinCtrlDouble;
    static tvSpinCtrlDouble* createSpinCtrlDouble(wxWindow* parent, int id, double min, double max,
                                                  double increment)
    {
        return trv::createSpinCtrlDouble(parent, id, min, max, increment);
    }

    // --- Tool groups and the group bar (tool_groups.cpp) ----------------------
    // The seven groups of work-area tools: 0 common, 1 tiling, 2 zooming, 3
    // measuring, 4 weeding, 5 registration marks, 6 objects. Selecting one
    // shows its help page, presses its button on the tools tool bar, fills the
    // group bar, presses the bar's first tool (without running it), ends any
    // pick, clears the tool words and deselects the current layer's paths,
    // then sets the group's default tool words. The object group does nothing
    // while free tiles are drawn.
    void selectCommonTools() override;
    void selectTilingTools();
    void selectZoomTools();
    void selectMeasureTools();
    void selectWeedTools();
    void selectRegmarkTools();
    void selectObjectTools();
    // The steps of every group selection (0..6).
    void selectToolGroup(int group) override;
    // The keyboard's roads into the frame (frame_keys.cpp).
    void cutFromKey() override;
    void runFrameCommand(int id) override;
    void toggleSnap() override;
    void toggleFill() override;
    // Fills the group bar with the tools of group (nothing when that group
    // is shown already; set toolGroup to -1 first to force a rebuild).
    void createToolGroupBars(int group);
    // createToolGroupBars, then redrawWorkArea.
    void showGroupBar(int group);
    // Presses the group's button (groups 0..6) and repaints.
    void toggleToolGroupButton(int group);
    // Presses group-bar tool 12500 + index.
    void toggleGroupBarTool(int index) override;
    // Runs the tool at that index of the current group's bar through
    // activateTool; an index the group does not have runs nothing.
    void activateGroupBarTool(int index) override;
    // The tool id (1490..1533) of the current group's bar index; 0 for none.
    int groupBarToolId(int index) const;
    // The registration-mark group's size slider moved.
    void OnMarkSizeSlider(wxCommandEvent& event);
    // Gives the work area the focus and repaints it whole.
    void redrawWorkArea() override;
    // (0, 0, width, height) of the work area as it was last painted.
    std::array<int, 4> getWorkAreaRect() const;
    wxAuiToolBar* getGroupBar() const { return groupBar; }
    wxAuiToolBar* getToolsToolBar() const { return toolsToolBar; }
    wxAuiToolBar* getMainToolBar() const { return mainToolBar; }
    // --- end of tool groups

    // --- Tool words and the tool dispatcher (tool_dispatcher.cpp) -----------
    // Runs the action of tool id 1480..1533 (group-bar tools, keys); other
    // ids, 1488 and 1489 do nothing.
    void activateTool(int toolId);
    // The line-drawing group of the keyboard: no button, an empty bar.
    void selectToolGroup7();
    void selectArrowTool();
    void selectVerticalSplitTool();
    void selectHorizontalSplitTool();
    void selectSmallTileTool();
    void selectOverlapTool();
    void selectTileToggleTool();
    void deactivateAllTiles();
    void activateAllTiles();
    void toggleFreeTileEditing();
    void selectHorizontalWeedTool();
    void selectVerticalWeedTool();
    void selectShortWeedTool();
    void selectInverseWeedTool();
    void selectDetailedWeedTool();
    void selectWeedRectangleTool();
    void createAutomaticWeedlines();
    void deleteWeedlines();
    void selectSnapRegmarkTool();
    void selectFreeRegmarkTool();
    void selectToggleRegmarkTool();
    void selectDeleteRegmarkTool();
    void activateAllRegmarks();
    void deactivateAllRegmarks();
    // Turns the current layer by a further 90 degrees (the document's
    // rotateDesign90, which the import's rotate flag runs too).
    void rotate90() override;
    // Turns the layer to the whole degree (0..179) of the narrowest extent
    // across the media: x with Rotate90 on, else y; ties to the larger angle.
    void rotateToMinimum() override;
    void rotateToZero();
    void mirrorDesign() override;
    void selectZoomTool();
    void zoomOutTool();
    void zoomFitTool();
    void selectMeasureSnapTool();
    void selectMeasureFreeTool();
    void selectObjectArrowTool();
    // Selects everything at its first use in a run of the frame, nothing at
    // the next, and so on.
    void toggleAllOrNone();
    void invertObjectSelection();
    // The per-path attributes dialog for the selected paths.
    void editPathAttributes();
    // The attributes dialog showing that path; OK writes its values into
    // every highlighted path. False when the program quit meanwhile.
    bool runPathAttributesDialog(tvList<cPath>::iterator shown);
    // The colour dialog for the selected objects, then the object tool.
    void resetObjectTool() override;
    // Shift and Ctrl as the dispatcher reads them: the keys held at this
    // moment. Tests put a source of their own.
    struct HeldKeys {
        bool shift = false;
        bool ctrl = false;
    };
    void setHeldKeysSource(std::function<HeldKeys()> source) { heldKeysSource = std::move(source); }
    HeldKeys heldKeys() const;
    // --- end of tool words and the tool dispatcher
    // --- Side panel (side_panel.cpp) -------------------------------------------
    // The panel's six number fields: a text field whose key-down filter lets
    // only the keys of a number, of a unit after it and the field's own
    // editing keys through (isNumberFieldKey); every other key is swallowed. It does not look at
    // the value; the value entry reads it.
    class panelTextCtrl : public wxTextCtrl {
    public:
        panelTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                      const wxSize& size, long style, const wxValidator& validator = wxDefaultValidator,
                      const wxString& name = wxASCII_STR(wxTextCtrlNameStr));
        void OnKeyDown(wxKeyEvent& event);

    private:
        wxDECLARE_EVENT_TABLE();
    };

    // Texts of the side panel's own messages.
    static constexpr long TEXT_PORT_FAILED = 33;
    static constexpr long TEXT_NO_MEDIA_SIZE = 1000;
    static constexpr long TEXT_NO_WEB_ADDRESS = 1204;
    static constexpr long TEXT_NO_TILE_SWITCHED_ON = 1193;
    static constexpr long TEXT_NO_FREE_TILE = 1205;

    // Value entry: the typed values into the document (lengths in the
    // display unit, read as millimetres). A design size (or the size a
    // percentage gives) that is not finite, not positive or beyond the
    // document's largest length is refused with a message (tellSizeRefused
    // of document/lengths.h), as is a tile size, head position or media size
    // beyond it; the fields show the values in effect again. Tile and media
    // sizes of 0 are raised above their minimum.
    // The whole design's size or scale; nothing while a selection exists.
    void applyDesignSizeEntry();
    // The selection's new size scales the design (x by the selection's x
    // factor, y by y); only with the selection frame shown and lengths.
    void applySelectionSizeEntry();
    // Typing in 1582/1583 keeps the other field in proportion (with
    // ResizeProportionally, lengths, and the typed field focused).
    void syncDesignSizePair(wxCommandEvent& event);
    void setProportionalDesignValue(long sourceId, long targetId, bool divide);
    void setProportionalSelectionValue(long sourceId, long targetId, bool inverse);
    // The tile size (raised above its minimum), or in head mode the head
    // position, which moves the head.
    void applyTileFieldEntry();
    // The media size (raised above the tile minimum).
    void applyMediaSizeEntry();
    // Focuses the field with that id and selects its text.
    void focusField(long id);
    // The window with that id exists and has the keyboard focus.
    bool hasFocus(long id) const;
    // When the design only fits the tiles without the weed frame's margin,
    // offers to switch the weed frame off (config.xml).
    void checkWeedFrameMargin();
    // Handles Tab: in one of the six fields it commits and moves to the
    // pair's other field, elsewhere it is consumed; false for other keys.
    bool handlePanelFieldKey(wxKeyEvent& event);

    // Frame services over a temporary driver of the configured cutter,
    // opened and closed within the call. A port that fails is told (text 33)
    // and nothing further is sent.
    // Moves the head to the document's head position and re-derives the
    // tile size from it.
    void moveCutterHead() override;
    // Reads the loaded media size from the cutter into RollSizeX/Y and
    // returns the roll size (unchanged when nothing was read; the user is
    // told why).
    tvPoint pollMaterialSize() override;
    // The same; true when the cutter reported a size and it was stored.
    bool pollRollSize() override;
    // Cuts a cross at (100, 100) mm, lets the user jog the laser point onto
    // it and stores LaserXOffset/LaserYOffset. Ends with the laser off and
    // the port closed on every road.
    void calibrateLaserOffset();
    // Milliseconds the calibration waits after the cross (3000).
    void setCalibrationPause(int ms) { calibrationPause = ms; }
    double getLaserXOffset() const { return laserXOffset; }
    double getLaserYOffset() const { return laserYOffset; }
    // The translated text through the document's message sink.
    void showMessage(long textId) const;
    // The import button: the document's import, then the layout.
    void importTransfer();
    // A left click on the cutter picture opens the cutter selection (1614).
    void OnCutterPictureClick(wxMouseEvent& event);
    // --- end of side panel

    // Rebuilds the object manager's tree when the document has one
    // (view_commands.cpp).
    void rebuildObjectManager() override;

    // --- Side panel and colour bar commands (panel_commands.cpp) ----------------
    // The colour index of a swatch id (its place on the bar after the
    // colours scrolled past).
    int colorIndexOf(int swatchId) const;
    // A swatch click for colour index:
    // with shift that colour's active flag flips, otherwise it becomes the
    // only active colour. Nothing without paths or colours.
    void colorToolClicked(int index, bool shift);
    // Tool 1607's state and picture from the current layer's fit area.
    void showFitAreaTool();
    // The keyboard's roads into the panel and the colour bar.
    void showFitArea(bool on) override;
    void selectNextColor(bool forward) override;
    bool isHeadMode() const override;
    void setHeadMode(bool on) override;
    void setPercentEntry(bool on) override;
    // --- end of side panel and colour bar commands

    // --- Frame placement ------------------------------------------------------
    // Where the start-up puts the frame.
    struct Placement {
        wxPoint position;
        wxSize size;
        bool maximize = false;
    };
    // Keeps a stored position and size on a display of that size: a corner
    // beyond the display's width or height, or more than 16 pixels before
    // its origin, goes to 0; a frame that starts within 4 pixels of the
    // origin and covers the display (4 pixels short in width, 32 in height)
    // is maximised. A size that is not positive takes the default 1080 x 640.
    static Placement placeOnDisplay(const wxPoint& position, const wxSize& size, const wxSize& display);
    // Moves and sizes the frame by placeOnDisplay with the stored geometry
    // and the primary display's size.
    void restorePlacement();

    // --- Pre-cut check ----------------------------------------------------------
    // False, with the reason told, when nothing can be cut: free tiles
    // wanted but none drawn, a tile size of 1 mm or less, every usable tile
    // switched off, a grid the tile engine refused.
    bool canCut();

    // --- Cut commands (cut_commands.cpp) ---------------------------------------
    // The work of the cut commands. toPlotFile is the Shift state when the
    // command came: the output goes to a plot file instead of the configured
    // port (chosen when the port opens), and the two cut commands skip the
    // cut dialog (quick cut, one copy). Each runs the pre-cut check first,
    // bakes the layer's rotation for the job and turns it back afterwards,
    // also when nothing was cut.
    void cutDesign(bool cutByColor, bool toPlotFile);
    // The inner objects (of the active colours), a feed, the user's OK, then
    // the rest; every path keeps its active bit.
    void cutInnerFirst(bool toPlotFile);
    // The cut after the cutter's laser has read four corner marks.
    void cutCornerMarks(bool toPlotFile);
    // --- end of cut commands

    // --- Used after opening and importing (frame_document.cpp) -------------
    // The work area's pick and drag state ends (nothing without one).
    void resetOverlay() override;
    // Runs the send-to-drawing-program command with an empty event.
    void sendToSketch() override;
    // --- end of opening and importing

    // --- File, print and drop commands (file_commands.cpp) ---------------------
    // Text number: the print preview could not be prepared (no printer set
    // up).
    static constexpr long TEXT_PRINT_PREVIEW_FAILED = 656;
    // Where the frame's modal dialogs open: the screen top-left of the main
    // tool bar (the default position while there is none).
    wxPoint getDialogPosition() const override;
    // The print preview of the print command over two printouts of the
    // design (the first is shown, the second printed), A4 paper, zoom 100 %,
    // in a modeless preview frame that floats on this frame and owns both
    // printouts; then the work area is zoomed to fit. False, both printouts
    // deleted and the user told, when the preview cannot be prepared.
    bool showPrintPreview(wxPrintout* preview, wxPrintout* printing);
    // The print preview shown; null when none is open.
    wxFrame* getPrintPreview() const { return previewFrame.get(); }
    // Another design replaced the one in the document: an open print preview
    // counted the pages of the one it showed (and would print the new one
    // with that count), so it closes.
    void designReplaced() override;
    // What an open print preview counts its pages from, so that a change
    // of it is seen whichever road made it: the current layer's tile set
    // (told apart by its address), each tile's range and whether it is
    // switched off or left out, and the free tiles. Empty without paths.
    struct PrintedTiles {
        const void* tiles = nullptr;
        std::vector<double> values;
        bool operator==(const PrintedTiles&) const = default;
    };
    PrintedTiles printedTiles() const;
    // The work area's job preview (renderJobPreview) as PNG bytes; empty
    // without a work area or when the picture cannot be encoded.
    std::vector<unsigned char> renderJobPreviewPng(int width, int height) override;
    // --- end of file, print and drop commands

    // --- Accessors --------------------------------------------------------------
    cGui* getGui() override { return this; }
    wxWindow* getWindow() override { return this; }
    tvWorkArea* getWorkArea() override { return workArea; }
    DocumentCanvas* getCanvas() override;
    ColorToolBar* getColorToolBar() const { return colorBar; }
    cTrelvic* getDocument() const { return document; }
    wxPoint getFramePosition() const { return wxPoint(static_cast<int>(xPos), static_cast<int>(yPos)); }
    wxSize getFrameSize() const { return wxSize(static_cast<int>(xSize), static_cast<int>(ySize)); }
    wxMenu* getViewMenu() const { return viewMenu; }
    bool isViewUpward() const override { return viewUpward; }
    bool isRotate90() const override { return mediaRotate90; }
    bool isShowOverlap() const override { return showTileOverlap; }
    bool isShowInnerpaths() const override { return showInnerpaths; }
    bool isShowWireframe() const override { return showWireframe; }
    bool isShowInlineHelp() const { return showInlineHelp; }
    bool isUseZOLP() const { return useZOLP; }
    bool isFreeTiles() const override { return freeTiles; }
    void setFreeTiles(bool on) override { freeTiles = on; }
    // Sets the flag and the check mark of its View menu item.
    void enableShowInnerpaths(bool on);
    void enableShowWireframe(bool on) override;
    bool hasZOLPSupport() const { return hasZOLP; }
    bool canImportTransferFile() const { return canImportTransfer; }
    bool canPollMediaSizeFromCutter() const { return canPollMediaSize; }
    double getMaxMediaLength() const { return maxMediaLength; }
    double getMaxMediaWidth() const { return maxMediaWidth; }
    wxString getPlotterName() const { return plotterName; }
    wxString getManufacturer() const { return manufacturer; }
    wxString getPortName() const { return portName; }
    int getToolGroup() const override { return toolGroup; }
    void showToolNotice(const wxString& text) override;

    // --- Command handlers (bound by the frame's static event table) ----------
    // File, print and quit.
    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnRecentFile1(wxCommandEvent& event);
    void OnRecentFile2(wxCommandEvent& event);
    void OnRecentFile3(wxCommandEvent& event);
    void OnRecentFile4(wxCommandEvent& event);
    void OnRecentFile5(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnJobInfo(wxCommandEvent& event);
    // Cut and contour cut.
    void OnCut(wxCommandEvent& event);
    void OnCutDesign(wxCommandEvent& event);
    void OnCutInnerFirst(wxCommandEvent& event);
    void OnContourCut(wxCommandEvent& event);
    void OnCenterCut(wxCommandEvent& event);
    void OnLaserOffset(wxCommandEvent& event);
    void OnRolandContourCut(wxCommandEvent& event);
    void OnGraphtecContourCut(wxCommandEvent& event);
    void OnGccContourCut(wxCommandEvent& event);
    void OnSummaOpos(wxCommandEvent& event);
    void OnCornerMarkContourCut(wxCommandEvent& event);
    void OnSkyCutContourCut(wxCommandEvent& event);
    void OnVicSignContourCut(wxCommandEvent& event);
    void OnContourCutHelp(wxCommandEvent& event);
    void OnCameraContourCut(wxCommandEvent& event);
    // View, settings and dialogs.
    void OnMenuWireframe(wxCommandEvent& event);
    void OnMenuInnerpaths(wxCommandEvent& event);
    void OnMenuViewUpward(wxCommandEvent& event);
    void OnMenuTileOverlap(wxCommandEvent& event);
    void OnMenuInlineHelp(wxCommandEvent& event);
    void OnClearWeedlines(wxCommandEvent& event);
    void OnClearRegmarks(wxCommandEvent& event);
    void OnClearTiles(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCheckForUpdates(wxCommandEvent& event);
    void OnBladeOffsetWizard(wxCommandEvent& event);
    void OnOpenHomePage(wxCommandEvent& event);
    void OnOpenSupportPortal(wxCommandEvent& event);
    void OnObjectManager(wxCommandEvent& event);
    void OnEditTranslation(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnSignSize(wxCommandEvent& event);
    void OnScaleDialog(wxCommandEvent& event);
    void OnTileDialog(wxCommandEvent& event);
    // Also run by the start-up on a first start, with an empty event.
    void OnSelectCutter(wxCommandEvent& event);
    void OnStartSketch(wxCommandEvent& event);
    void OnSendToSketch(wxCommandEvent& event);
    // Tool groups and the group bar.
    void OnCommonTools(wxCommandEvent& event);
    void OnTilingTools(wxCommandEvent& event);
    void OnZoomTools(wxCommandEvent& event);
    void OnMeasureTools(wxCommandEvent& event);
    void OnWeedTools(wxCommandEvent& event);
    void OnRegmarkTools(wxCommandEvent& event);
    void OnObjectTools(wxCommandEvent& event);
    void OnGroupBarTool(wxCommandEvent& event);
    // Side panel.
    void OnTileMode(wxCommandEvent& event);
    void OnSizeMode(wxCommandEvent& event);
    void OnTileFieldEnter(wxCommandEvent& event);
    void OnMediaSizeEnter(wxCommandEvent& event);
    void OnDesignSizeEnter(wxCommandEvent& event);
    void OnDesignSizeText(wxCommandEvent& event);
    void OnToggleUnit(wxCommandEvent& event);
    void OnImportButton(wxCommandEvent& event);
    void OnTileButton(wxCommandEvent& event);
    void OnReadMediaSize(wxCommandEvent& event);
    // Colour tool bar.
    void OnColorScroll(wxCommandEvent& event);
    void OnColorTool(wxCommandEvent& event);
    void OnColorRightClick(wxAuiToolBarEvent& event);
    void OnToggleSnap(wxCommandEvent& event);
    void OnToggleFill(wxCommandEvent& event);
    void OnSelectAllColors(wxCommandEvent& event);
    // The frame's own events.
    void OnSize(wxSizeEvent& event);
    void OnMaximize(wxMaximizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    // The product name in the window title.
    static constexpr const char* kProductName = "Trelvic Workbench 2";

private:
    // Tells the user why the current layer's tile grid was refused, once
    // until a grid is laid out again, and only while the frame is shown
    // (file_commands.cpp).
    void tellRefusedTileGrid();
    // Whether the two length fields (tile size, head position or media
    // size) hold values the rest can take: each a number as typed (never
    // empty or text without one, which would read 0) and none beyond the
    // document's largest length. Tells the user why when they do not.
    bool takesTypedLengths(long firstId, long secondId) const;
    // The media size typed into the cutter group's fields (mm, x and y);
    // nothing when neither field was changed since the panel filled it.
    std::optional<tvPoint> typedMediaSize() const;
    // Sets the View menu's check marks from the frame's flags.
    void syncViewMenu();
    // The recent file n (1..5) of config.xml; empty when not set.
    wxString recentFile(int n) const;
    void openRecentFile(int n, const wxCommandEvent& event);

    // The numbers the side panel's refresh put into its six value fields:
    // a field the user left as it was filled reads back as that number, not
    // as its rounded text (side_panel.cpp).
    dialogs::ShownNumbers panelNumbers;
    bool hasZOLP = false;
    bool canImportTransfer = false;
    bool canPollMediaSize = false;
    double maxMediaLength = 25000.0; // mm
    double maxMediaWidth = 600.0;    // mm
    bool useZOLP = false;
    bool mediaRotate90 = true; // Rotate90: the media runs turned by 90 degrees
    bool viewUpward = false;
    bool showWireframe = false;
    bool showInnerpaths = false;
    bool showTileOverlap = true;
    bool freeTiles = false;
    bool showInlineHelp = true;
    long xPos = 0;
    long yPos = 0;
    long xSize = 1080;
    long ySize = 640;
    wxString plotterName;
    wxString manufacturer;
    wxString portName;
    wxMenuBar* menuBar = nullptr;
    wxMenu* viewMenu = nullptr;
    tvWorkArea* workArea = nullptr;
    wxWindow* sidePanel = nullptr;
    ColorToolBar* colorBar = nullptr;
    wxAuiManager* auiManager = nullptr;
    wxAuiToolBar* mainToolBar = nullptr;
    wxAuiToolBar* toolsToolBar = nullptr;
    // The print command's modeless preview; empty once it has closed.
    wxWeakRef<wxFrame> previewFrame;
    // What that preview counted its pages from; the frame's idle time
    // closes the preview once the tiles differ (as a replaced design does:
    // the preview cannot count again).
    PrintedTiles previewCounted;
    bool watchingPreview = false;
    void closeStalePreview(wxIdleEvent& event);
    wxAuiToolBar* groupBar = nullptr;
    int toolGroup = -1;
    // The registration-mark group's size controls; null while another group
    // is shown.
    wxSlider* markSizeSlider = nullptr;
    wxTextCtrl* markSizeField = nullptr;
    // What toggleAllOrNone chooses next time (false: select all).
    bool allSelected = false;
    std::function<HeldKeys()> heldKeysSource;
    // The tools common to the tile tools: no tool while free tiles are drawn
    // or without a design; else the pick ends and bar index is pressed.
    bool beginTileTool(int barIndex);
    // Tool 1506's end, shared by 1507 and 1508.
    void finishTileToggleTool();
    // 1507 (off) and 1508 (on).
    void switchAllTiles(bool off);
    // 1527 (all) and 1528 (none).
    void useRegmarks(bool all);
    // 1513 (snap) and 1514 (free).
    void selectMeasureTool(bool snap);
    // 1530's and 1531's common end.
    void showObjectSelection();
    // refreshSizeFields, then refreshSizePanel.
    void refreshSizes();
    cTrelvic* document;
    // Every wait on a network cutter that no command prepared, behind the
    // wait window, while the frame lives.
    std::unique_ptr<dialogs::cCutterWaitWindow> cutterWait;
    wxString inlineHelpPage;
    double laserXOffset = 0.0; // mm
    double laserYOffset = 0.0; // mm
    int calibrationPause = 3000;
    ProgramStarter programStarter = &startProgram;
    std::function<void(const wxString& url)> browserOpener;

    wxDECLARE_CLASS(cGui);
    wxDECLARE_EVENT_TABLE();
};

} // namespace trv

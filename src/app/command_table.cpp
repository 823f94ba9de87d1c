// The main frame's command table: every command of its menus, tool bars,
// side panel, colour tool bar and group bar, and its own window events. The
// work area's keyboard shortcuts send the same ids to the frame. Each
// (event, id) pair occurs once; handlers shared by several ids tell them
// apart by the event's id.

#include "app/gui.h"

#include <wx/aui/auibar.h>

namespace trv {

// clang-format off
wxBEGIN_EVENT_TABLE(cGui, wxFrame)
    // The frame's own events.
    EVT_CLOSE(cGui::OnClose)
    EVT_END_SESSION(cGui::OnClose)
    EVT_QUERY_END_SESSION(cGui::OnClose)
    EVT_SIZE(cGui::OnSize)
    EVT_MAXIMIZE(cGui::OnMaximize)
    EVT_KEY_DOWN(cGui::OnKeyDown)
    EVT_KEY_UP(cGui::OnKeyUp)

    // Side panel.
    EVT_RADIOBUTTON(ID_TILE_SIZE_MODE, cGui::OnTileMode)
    EVT_RADIOBUTTON(ID_HEAD_POSITION_MODE, cGui::OnTileMode)
    EVT_CHECKBOX(ID_TILE_LOCK, cGui::OnTileMode)
    EVT_RADIOBUTTON(ID_SIZE_LENGTH, cGui::OnSizeMode)
    EVT_RADIOBUTTON(ID_SIZE_PERCENT, cGui::OnSizeMode)
    EVT_CHECKBOX(ID_SIZE_LOCK, cGui::OnSizeMode)
    EVT_TEXT_ENTER(ID_TILE_FIELD_X, cGui::OnTileFieldEnter)
    EVT_TEXT_ENTER(ID_TILE_FIELD_Y, cGui::OnTileFieldEnter)
    EVT_TEXT_ENTER(ID_MEDIA_SIZE_X, cGui::OnMediaSizeEnter)
    EVT_TEXT_ENTER(ID_MEDIA_SIZE_Y, cGui::OnMediaSizeEnter)
    EVT_TEXT_ENTER(ID_DESIGN_SIZE_X, cGui::OnDesignSizeEnter)
    EVT_TEXT_ENTER(ID_DESIGN_SIZE_Y, cGui::OnDesignSizeEnter)
    EVT_TEXT(ID_DESIGN_SIZE_X, cGui::OnDesignSizeText)
    EVT_TEXT(ID_DESIGN_SIZE_Y, cGui::OnDesignSizeText)
    EVT_BUTTON(ID_TOGGLE_UNIT, cGui::OnToggleUnit)
    EVT_BUTTON(ID_SCALE_BUTTON, cGui::OnScaleDialog)
    EVT_BUTTON(ID_IMPORT_BUTTON, cGui::OnImportButton)
    EVT_BUTTON(ID_TILE_DIALOG_BUTTON, cGui::OnTileDialog)
    EVT_BUTTON(ID_TILE_BUTTON, cGui::OnTileButton)
    EVT_BUTTON(ID_SELECT_CUTTER_BUTTON, cGui::OnSelectCutter)
    EVT_BUTTON(ID_READ_MEDIA_SIZE, cGui::OnReadMediaSize)

    // Menu and tool commands.
    EVT_MENU(ID_QUIT, cGui::OnQuit)
    EVT_MENU(ID_RECENT_FILE1, cGui::OnRecentFile1)
    EVT_MENU(ID_RECENT_FILE1 + 1, cGui::OnRecentFile2)
    EVT_MENU(ID_RECENT_FILE1 + 2, cGui::OnRecentFile3)
    EVT_MENU(ID_RECENT_FILE1 + 3, cGui::OnRecentFile4)
    EVT_MENU(ID_RECENT_FILE1 + 4, cGui::OnRecentFile5)
    EVT_MENU(ID_VIEW_WIREFRAME, cGui::OnMenuWireframe)
    EVT_MENU(ID_VIEW_INNERPATHS, cGui::OnMenuInnerpaths)
    EVT_MENU(ID_VIEW_UPWARD, cGui::OnMenuViewUpward)
    EVT_MENU(ID_VIEW_TILE_OVERLAP, cGui::OnMenuTileOverlap)
    EVT_MENU(ID_CLEAR_WEEDLINES, cGui::OnClearWeedlines)
    EVT_MENU(ID_CLEAR_REGMARKS, cGui::OnClearRegmarks)
    EVT_MENU(ID_CLEAR_TILES, cGui::OnClearTiles)
    EVT_MENU(ID_CUT, cGui::OnCut)
    EVT_MENU(ID_CUT_INNER_FIRST, cGui::OnCutInnerFirst)
    EVT_MENU(ID_CONTOUR_CUT, cGui::OnContourCut)
    EVT_MENU(ID_CENTER_CUT, cGui::OnCenterCut)
    EVT_MENU(ID_LASER_OFFSET, cGui::OnLaserOffset)
    EVT_MENU(ID_ROLAND_CONTOUR_CUT, cGui::OnRolandContourCut)
    EVT_MENU(ID_GRAPHTEC_CONTOUR_CUT, cGui::OnGraphtecContourCut)
    EVT_MENU(ID_GCC_CONTOUR_CUT, cGui::OnGccContourCut)
    EVT_MENU(ID_SUMMA_OPOS, cGui::OnSummaOpos)
    EVT_MENU(ID_CORNER_MARK_CONTOUR_CUT, cGui::OnCornerMarkContourCut)
    EVT_MENU(ID_SKYCUT_CONTOUR_CUT, cGui::OnSkyCutContourCut)
    EVT_MENU(ID_VICSIGN_CONTOUR_CUT, cGui::OnVicSignContourCut)
    EVT_MENU(ID_CONTOUR_CUT_HELP, cGui::OnContourCutHelp)
    EVT_MENU(ID_ABOUT, cGui::OnAbout)
    EVT_MENU(ID_CHECK_FOR_UPDATES, cGui::OnCheckForUpdates)
    EVT_MENU(ID_BLADE_OFFSET_WIZARD, cGui::OnBladeOffsetWizard)
    EVT_MENU(ID_HOME_PAGE, cGui::OnOpenHomePage)
    EVT_MENU(ID_SUPPORT_PORTAL, cGui::OnOpenSupportPortal)
    EVT_MENU(ID_OBJECT_MANAGER, cGui::OnObjectManager)
    EVT_MENU(ID_CAMERA_CONTOUR_CUT, cGui::OnCameraContourCut)
    EVT_MENU(ID_EDIT_TRANSLATION, cGui::OnEditTranslation)
    EVT_MENU(ID_VIEW_INLINE_HELP, cGui::OnMenuInlineHelp)
    EVT_MENU_RANGE(ID_COLOR_SCROLL_UP, ID_COLOR_SCROLL_DOWN, cGui::OnColorScroll)
    EVT_MENU(ID_OPEN, cGui::OnOpen)
    EVT_MENU(ID_SAVE_AS, cGui::OnSaveAs)
    EVT_MENU(ID_PRINT, cGui::OnPrint)
    EVT_MENU(ID_JOB_INFO, cGui::OnJobInfo)
    EVT_MENU(ID_SETTINGS, cGui::OnSettings)
    EVT_MENU(ID_HELP, cGui::OnHelp)
    EVT_MENU(ID_CUT_DESIGN, cGui::OnCutDesign)
    EVT_MENU(ID_COMMON_TOOLS, cGui::OnCommonTools)
    EVT_MENU(ID_TILING_TOOLS, cGui::OnTilingTools)
    EVT_MENU(ID_ZOOM_TOOLS, cGui::OnZoomTools)
    EVT_MENU(ID_MEASURE_TOOLS, cGui::OnMeasureTools)
    EVT_MENU(ID_WEED_TOOLS, cGui::OnWeedTools)
    EVT_MENU(ID_REGMARK_TOOLS, cGui::OnRegmarkTools)
    EVT_MENU(ID_OBJECT_TOOLS, cGui::OnObjectTools)
    EVT_MENU(ID_START_SKETCH, cGui::OnStartSketch)
    EVT_MENU(ID_SEND_TO_SKETCH, cGui::OnSendToSketch)
    EVT_MENU(ID_SCALE_DIALOG, cGui::OnScaleDialog)
    EVT_MENU(ID_TOGGLE_SNAP, cGui::OnToggleSnap)
    EVT_MENU(ID_TOGGLE_FILL, cGui::OnToggleFill)
    EVT_MENU(ID_SELECT_ALL_COLORS, cGui::OnSelectAllColors)
    EVT_MENU(ID_SIGN_SIZE, cGui::OnSignSize)
    EVT_MENU(ID_TILE_DIALOG, cGui::OnTileDialog)
    EVT_MENU(ID_SELECT_CUTTER, cGui::OnSelectCutter)
    // The standard ids: on macOS the application menu sends them; here the
    // About and Preferences entries of the Help and Settings menus do.
    EVT_MENU(wxID_EXIT, cGui::OnQuit)
    EVT_MENU(wxID_ABOUT, cGui::OnAbout)
    EVT_MENU(wxID_PREFERENCES, cGui::OnSettings)
    EVT_MENU_RANGE(ID_GROUP_BAR_FIRST, ID_GROUP_BAR_LAST, cGui::OnGroupBarTool)
    EVT_MENU_RANGE(ID_COLOR_FIRST, ID_COLOR_LAST, cGui::OnColorTool)

    // A right click on any colour swatch.
    wx__DECLARE_EVT2(wxEVT_AUITOOLBAR_RIGHT_CLICK, ID_COLOR_FIRST, ID_COLOR_LAST,
                     wxAuiToolBarEventHandler(cGui::OnColorRightClick))
wxEND_EVENT_TABLE()
// clang-format on

} // namespace trv

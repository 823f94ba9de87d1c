// The tool dispatcher of the main frame: one tool id (1480..1533, from a
// group-bar button or a key of the work area) becomes its tool words or its
// one-shot action (turns, mirror, tiles and marks switched on or off,
// automatic weed lines, the object selection, path attributes).
//
// Main thread only. The tool words live in the document; the work area's
// mouse handlers and painters read them at every event.

#include "app/gui.h"

#include "dlg/dlg_setpathattributes.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "workarea/work_area.h"

#include <wx/aui/auibar.h>
#include <wx/utils.h>

#include <cmath>
#include <vector>

namespace trv {

namespace {

constexpr long kTextPathAttributes = 290;

// The image range in the work area's pixels, as the mark tools take their
// points.
tvRange imageRangeInWindow(const tvWorkArea* area, const cTrelvic& doc)
{
    const tvRange image = doc.getImageRange();
    // With no work area the range stays in the design's own units. The mark tools call this at the
    // moment of the corner click, so the document's image range must be current by then.
    return area ? cTrelvic::normalizeRange(area->rangeToScreen(image)) : image;
}

// The common start of most tools: false without a design; else any pick
// ends and both words are cleared.
bool beginTool(cTrelvic* doc)
{
    // A refusal returns before anything is touched, so the tool in force stays in force.
    if (!doc->hasPaths())
        return false;
    doc->cancelSelection();
    doc->resetToolMode();
    return true;
}

// The two words ORed with bits.
void addWords(cTrelvic* doc, ToolMode a, ToolMode b)
{
    // Bits already set stay set. Callers that want clean words reset the tool mode first;
    // showObjectSelection does not, so its bits join whatever is there.
    doc->setToolModeA(doc->getToolModeA() | a);
    doc->setToolModeB(doc->getToolModeB() | b);
}

} // namespace

cGui::HeldKeys cGui::heldKeys() const
{
    // A heldKeysSource replaces the keyboard entirely. Otherwise the keys are read as they are at
    // this call, not as they were when the button or key event arose.
    if (heldKeysSource)
        return heldKeysSource();
    const wxMouseState state = wxGetMouseState();
    return HeldKeys{state.ShiftDown(), state.ControlDown()};
}

void cGui::refreshSizes()
{
    refreshSizeFields();
    refreshSizePanel();
}

void cGui::activateTool(int toolId)
{
    // Nothing is tested here: whether a design is loaded is left to the function called. Some
    // tools answer to two ids; 1490 and 1501, for instance, both end in selectArrowTool.
    switch (toolId) {
    case 1480: selectCommonTools(); break;
    case 1481: selectTilingTools(); break;
    case 1482: selectZoomTools(); break;
    case 1483: selectMeasureTools(); break;
    case 1484: selectWeedTools(); break;
    case 1485: selectRegmarkTools(); break;
    case 1486: selectObjectTools(); break;
    case 1487: selectToolGroup7(); break;
    case 1490:
    case 1501: selectArrowTool(); break;
    case 1491:
    case 1502: selectVerticalSplitTool(); break;
    case 1492:
    case 1515: selectHorizontalWeedTool(); break;
    case 1493:
    case 1523: selectSnapRegmarkTool(); break;
    case 1494:
        activateAllRegmarks();
        selectSnapRegmarkTool();
        break;
    case 1495:
        deactivateAllRegmarks();
        selectSnapRegmarkTool();
        break;
    case 1496:
    case 1521: createAutomaticWeedlines(); break;
    case 1497: rotate90(); break;
    case 1498: rotateToMinimum(); break;
    case 1499: rotateToZero(); break;
    case 1500: mirrorDesign(); break;
    case 1503: selectHorizontalSplitTool(); break;
    case 1504: selectSmallTileTool(); break;
    case 1505: selectOverlapTool(); break;
    case 1506: selectTileToggleTool(); break;
    case 1507: deactivateAllTiles(); break;
    case 1508: activateAllTiles(); break;
    case 1509: toggleFreeTileEditing(); break;
    case 1510: selectZoomTool(); break;
    case 1511: zoomOutTool(); break;
    case 1512: zoomFitTool(); break;
    case 1513: selectMeasureSnapTool(); break;
    case 1514: selectMeasureFreeTool(); break;
    case 1516: selectVerticalWeedTool(); break;
    case 1517: selectShortWeedTool(); break;
    case 1518: selectInverseWeedTool(); break;
    case 1519: selectDetailedWeedTool(); break;
    case 1520: selectWeedRectangleTool(); break;
    case 1522: deleteWeedlines(); break;
    case 1524: selectFreeRegmarkTool(); break;
    case 1525: selectToggleRegmarkTool(); break;
    case 1526: selectDeleteRegmarkTool(); break;
    case 1527: activateAllRegmarks(); break;
    case 1528: deactivateAllRegmarks(); break;
    case 1529: selectObjectArrowTool(); break;
    case 1530: toggleAllOrNone(); break;
    case 1531: invertObjectSelection(); break;
    case 1532: editPathAttributes(); break;
    case 1533: resetObjectTool(); break;
    default: break; // 1488, 1489 and every other id
    }
}

void cGui::selectToolGroup7()
{
    toggleToolGroupButton(7);
    showGroupBar(7);
    document->cancelSelection();
    document->resetToolMode();
    document->selectAll(false);
    // The same words as the horizontal weed tool, but set without its test for a design and
    // without resetting the weed lines' options.
    addWords(document, TOOL_WEEDLINE | WEED_HORIZONTAL, WEED_LINE_TOOL | REGMARK_RIGHT_TOGGLE);
}

// --- Tile tools ---------------------------------------------------------------------

bool cGui::beginTileTool(int barIndex)
{
    // While freeTiles is set the ordinary tile tools are refused here too, so an id that does not
    // come from a disabled button has no effect either. Callers must stop on false, since the
    // words have not been reset then.
    if (freeTiles || !document->hasPaths())
        return false;
    document->cancelSelection();
    toggleGroupBarTool(barIndex);
    document->resetToolMode();
    return true;
}

void cGui::selectArrowTool()
{
    if (!beginTileTool(0))
        return;
    document->setToolModeA(TOOL_TILES);
    document->setToolModeB(REGMARK_RIGHT_TOGGLE);
}

void cGui::selectVerticalSplitTool()
{
    if (!beginTileTool(1))
        return;
    document->setToolModeA(TOOL_TILES);
    document->setToolModeB(SPLIT_VERTICAL | REGMARK_RIGHT_TOGGLE);
}

void cGui::selectHorizontalSplitTool()
{
    if (!beginTileTool(2))
        return;
    document->setToolModeA(TOOL_TILES);
    // The horizontal split carries both split bits, so a test for SPLIT_VERTICAL alone matches
    // this tool as well; SPLIT_HORIZONTAL is what tells the two apart.
    document->setToolModeB(SPLIT_VERTICAL | SPLIT_HORIZONTAL | REGMARK_RIGHT_TOGGLE);
}

void cGui::selectSmallTileTool()
{
    if (!beginTileTool(3))
        return;
    document->setToolModeA(TOOL_TILES);
    // Unlike the arrow and split tools, this one leaves out REGMARK_RIGHT_TOGGLE.
    document->setToolModeB(SPLIT_SMALL);
}

void cGui::selectOverlapTool()
{
    if (!beginTileTool(4))
        return;
    document->setToolModeA(document->getToolModeA() | TOOL_TILES);
    document->setToolModeB(document->getToolModeB() | TILE_OVERLAP);
}

void cGui::finishTileToggleTool()
{
    // There is no test here: selectTileToggleTool and switchAllTiles have checked freeTiles and
    // the design before they call this.
    document->cancelSelection();
    toggleGroupBarTool(5);
    document->resetToolMode();
    document->setToolModeA(document->getToolModeA() | TOOL_TILE_TOGGLE);
}

void cGui::selectTileToggleTool()
{
    if (freeTiles || !document->hasPaths())
        return;
    const HeldKeys keys = heldKeys();
    // With both keys held, selectNone runs second and decides the result. With neither, the tiles
    // keep their state and just the tool changes.
    if (cTiles* tiles = document->getCurrentLayer()->getTiles()) {
        if (keys.shift)
            tiles->selectAll();
        if (keys.ctrl)
            tiles->selectNone();
    }
    finishTileToggleTool();
}

void cGui::switchAllTiles(bool off)
{
    if (freeTiles || !document->hasPaths())
        return;
    // A selected tile counts as switched off, so off selects them all and on clears the selection.
    // A layer without tiles still gets the toggle tool below.
    if (cTiles* tiles = document->getCurrentLayer()->getTiles()) {
        if (off)
            tiles->selectAll();
        else
            tiles->selectNone();
    }
    finishTileToggleTool();
    refreshLayout();
}

void cGui::deactivateAllTiles()
{
    switchAllTiles(true);
}

void cGui::activateAllTiles()
{
    switchAllTiles(false);
}

void cGui::toggleFreeTileEditing()
{
    if (!document->hasPaths())
        return;
    document->cancelSelection();
    document->resetToolMode();
    // The mode is read from the button's state and not flipped here, so the button has to be
    // toggled before this runs. Without a group bar the result is off.
    const bool on = groupBar && groupBar->GetToolToggled(ID_GROUP_BAR_FIRST + 6);
    freeTiles = on;
    if (on)
        document->setToolModeA(document->getToolModeA() | TOOL_FREE_TILES);
    if (toolsToolBar) {
        toolsToolBar->EnableTool(ID_OBJECT_TOOLS, !on);
        toolsToolBar->Refresh();
    }
    if (groupBar) {
        // Index 6 is left out because it is this mode's own button: disabling it would leave no
        // button to end the mode with. Leaving the mode enables the others again.
        for (int index : {0, 1, 2, 3, 4, 5, 7, 8})
            groupBar->EnableTool(ID_GROUP_BAR_FIRST + index, !on);
        groupBar->Refresh();
    }
    refreshLayout();
}

// --- Weed-line tools ----------------------------------------------------------------

namespace {

// The tool words of a weed-line tool, then the weed lines' options reset.
void setWeedTool(cTrelvic* doc, ToolMode a, ToolMode b)
{
    addWords(doc, a, b);
    // Each tool that comes through here thereby drops the two options that the rectangle tool
    // switches on.
    if (cWeedlines* weed = doc->getWeedlines())
        weed->resetOptions();
}

} // namespace

void cGui::selectHorizontalWeedTool()
{
    if (beginTool(document))
        setWeedTool(document, TOOL_WEEDLINE | WEED_HORIZONTAL, WEED_LINE_TOOL | REGMARK_RIGHT_TOGGLE);
}

void cGui::selectVerticalWeedTool()
{
    if (beginTool(document))
        setWeedTool(document, TOOL_WEEDLINE | WEED_VERTICAL_TOOL, WEED_LINE_TOOL | REGMARK_RIGHT_TOGGLE);
}

void cGui::selectShortWeedTool()
{
    if (beginTool(document))
        setWeedTool(document, TOOL_WEEDLINE | WEED_HORIZONTAL, WEED_SHORT | REGMARK_RIGHT_TOGGLE);
}

void cGui::selectInverseWeedTool()
{
    // WEED_INVERSE comes together with WEED_DETAILED, so a test for WEED_DETAILED alone matches
    // this tool too; WEED_INVERSE makes the difference.
    if (beginTool(document))
        setWeedTool(document, TOOL_WEEDLINE | WEED_HORIZONTAL,
                    WEED_INVERSE | WEED_DETAILED | REGMARK_RIGHT_TOGGLE);
}

void cGui::selectDetailedWeedTool()
{
    if (beginTool(document))
        setWeedTool(document, TOOL_WEEDLINE | WEED_HORIZONTAL, WEED_DETAILED | REGMARK_RIGHT_TOGGLE);
}

void cGui::selectWeedRectangleTool()
{
    if (!beginTool(document))
        return;
    if (cWeedlines* weed = document->getWeedlines()) {
        // The reset has to come first or it would undo the two options. For the same reason
        // setWeedTool does not fit here: it resets the options as its last step.
        weed->resetOptions();
        weed->setSecondOption(true);
        weed->setFirstOption(true);
    }
    addWords(document, TOOL_WEEDLINE, WEED_RECTANGLE);
}

void cGui::createAutomaticWeedlines()
{
    document->cancelSelection();
    if (cWeedlines* weed = document->getWeedlines()) {
        // Reset before createAll, so that the lines are not made with options left over from the
        // rectangle tool.
        weed->resetOptions();
        weed->createAll();
    }
    toggleGroupBarTool(0);
    // This tests for a design itself and, without one, leaves the tool words as they are.
    selectHorizontalWeedTool();
    refreshLayout();
}

void cGui::deleteWeedlines()
{
    if (!document->hasPaths())
        return;
    if (cWeedlines* weed = document->getWeedlines())
        weed->clear();
    toggleGroupBarTool(0);
    selectHorizontalWeedTool();
    refreshLayout();
}

// --- Registration-mark tools --------------------------------------------------------

void cGui::selectSnapRegmarkTool()
{
    if (!beginTool(document))
        return;
    // The words are set first, so the tool is in force with or without Shift. Shift adds a
    // shortcut: the corners of the image range are clicked at once, and the work area is given the
    // outcome to report.
    addWords(document, TOOL_REGMARK, 0);
    if (heldKeys().shift) {
        if (cSelection* selection = document->getSelection()) {
            const cSelection::MarkRefusal refused = selection->clickCorners(false, imageRangeInWindow(workArea, *document));
            if (workArea)
                workArea->tellMarkRefusal(refused);
        }
        refreshLayout();
    }
}

void cGui::selectFreeRegmarkTool()
{
    if (!beginTool(document))
        return;
    addWords(document, TOOL_REGMARK, REGMARK_FREE);
    if (!heldKeys().shift)
        return;
    cSelection* selection = document->getSelection();
    if (!selection)
        return;
    // Shift starts over instead of adding to the marks. The image range is updated between
    // clearing and clicking because imageRangeInWindow reads it; otherwise the corners would come
    // from the range as it was before the clearing.
    selection->clearRegmarks();
    document->updateImageRange(true);
    document->applyLayerRotation(false);
    const cSelection::MarkRefusal refused = selection->clickCorners(true, imageRangeInWindow(workArea, *document));
    if (workArea)
        workArea->tellMarkRefusal(refused);
    // The range is worked out again with the new marks in place, before the size fields are
    // refreshed.
    document->updateImageRange(true);
    refreshSizeFields();
    document->applyLayerRotation(false);
    refreshLayout();
}

void cGui::selectToggleRegmarkTool()
{
    if (beginTool(document))
        addWords(document, 0, REGMARK_TOGGLE);
}

void cGui::selectDeleteRegmarkTool()
{
    if (beginTool(document))
        addWords(document, 0, REGMARK_DELETE);
}

void cGui::useRegmarks(bool all)
{
    if (!document->hasPaths())
        return;
    if (cSelection* selection = document->getSelection()) {
        if (all)
            selection->useAllRegmarks();
        else
            selection->useNoRegmarks();
    }
    document->applyLayerRotation(false);
    refreshSizeFields();
    toggleGroupBarTool(0);
    // The snap tool looks at Shift itself, so with the key held the corners are clicked as well.
    // The rotation and size fields have been brought up to date before that.
    selectSnapRegmarkTool();
    refreshLayout();
}

void cGui::activateAllRegmarks()
{
    useRegmarks(true);
}

void cGui::deactivateAllRegmarks()
{
    useRegmarks(false);
}

// --- Turning and mirroring ----------------------------------------------------------

void cGui::rotate90()
{
    document->rotateDesign90();
}

void cGui::rotateToMinimum()
{
    if (!document->hasPaths())
        return;
    document->cancelSelection();
    document->setFitArea(true);
    const auto layer = document->getCurrentLayer();
    // Weed lines and free tiles belong to the angle they were made at, so they are dropped before
    // the turn. This happens even when the best angle turns out to be the present one.
    if (cWeedlines* weed = layer->getWeedlines())
        weed->clear();
    if (cTiles* tiles = layer->getTiles())
        tiles->getFreeTiles().clear();

    // The extent across the media: x when the media runs turned by 90
    // degrees, else y.
    auto extent = [this](const tvRange& r) {
        // On media that is not turned, a range from y = 10 to y = 60 has the extent 50, whatever
        // its x values are. fabs keeps the result positive if min and max are swapped.
        return mediaRotate90 ? std::fabs(r.max.x - r.min.x) : std::fabs(r.max.y - r.min.y);
    };
    // Whole degrees from 0 to 179 are enough, as a further half turn repeats the same extents.
    std::vector<double> angles(180);
    for (int degrees = 0; degrees < 180; ++degrees)
        angles[static_cast<std::size_t>(degrees)] = degrees;
    // The ranges are looked up with the degree as the index, so there must be one for each angle,
    // in the same order. front() is the range at 0 degrees.
    const std::vector<tvRange> ranges = document->getRotatedImageRanges(angles);
    double smallest = extent(ranges.front());
    int best = 0;
    for (int degrees = 0; degrees < 180; ++degrees) {
        const double e = extent(ranges[static_cast<std::size_t>(degrees)]);
        // Extents of 50 at 0 degrees, 40 at 30 and 40 at 120, with all others larger, give 120:
        // the equal value replaces the earlier one.
        if (!(e > smallest)) { // ties go to the larger angle
            smallest = e;
            best = degrees;
        }
    }
    document->setRotation(true, best, tvPoint(0.0, 0.0));
    document->updateImageRange(true);
    refreshSizes();
    refreshLayout();
}

void cGui::rotateToZero()
{
    if (!document->hasPaths())
        return;
    document->cancelSelection();
    const auto layer = document->getCurrentLayer();
    // A layer already at 0 keeps its weed lines and free tiles; they are dropped just when the
    // design really turns. The tile tool and the refresh below follow in both cases.
    if (layer->getRotation() != 0.0) {
        if (cWeedlines* weed = layer->getWeedlines())
            weed->clear();
        if (cTiles* tiles = layer->getTiles())
            tiles->getFreeTiles().clear();
        document->setRotation(true, 0.0, tvPoint(0.0, 0.0));
        document->updateImageRange(true);
    }
    document->resetToolMode();
    document->setToolModeA(document->getToolModeA() | TOOL_TILES);
    refreshSizes();
    refreshLayout();
}

void cGui::mirrorDesign()
{
    if (!document->hasPaths())
        return;
    document->cancelSelection();
    document->toggleMirror();
    refreshLayout();
}

// --- Zoom and measuring -------------------------------------------------------------

void cGui::selectZoomTool()
{
    if (!document->hasPaths())
        return;
    // Unlike beginTool, this does not call cancelSelection before it clears the words.
    document->resetToolMode();
    document->setToolModeA(document->getToolModeA() | TOOL_ZOOM | TOOL_ZOOM_RECT);
    toggleGroupBarTool(0);
}

void cGui::zoomOutTool()
{
    if (!document->hasPaths())
        return;
    // The view changes first and the zoom tool is taken up afterwards, so it is in force after
    // this one-shot zoom too. Without a work area just the tool changes.
    if (workArea)
        workArea->zoomPrevious();
    toggleGroupBarTool(0);
    selectZoomTool();
    refreshLayout();
}

void cGui::zoomFitTool()
{
    if (!document->hasPaths())
        return;
    if (workArea)
        workArea->zoomToFit();
    toggleGroupBarTool(0);
    selectZoomTool();
    refreshLayout();
}

void cGui::selectMeasureTool(bool snap)
{
    if (!beginTool(document))
        return;
    // Objects selected earlier are dropped before measuring. Snapping adds PICK_OBJECTS and uses
    // button 0; free measuring leaves that bit out and uses button 1.
    document->selectAll(false);
    addWords(document, TOOL_MEASURE, snap ? PICK_OBJECTS : 0);
    toggleGroupBarTool(snap ? 0 : 1);
}

void cGui::selectMeasureSnapTool()
{
    selectMeasureTool(true);
}

void cGui::selectMeasureFreeTool()
{
    selectMeasureTool(false);
}

// --- Object tools -------------------------------------------------------------------

void cGui::selectObjectArrowTool()
{
    if (!document->hasPaths())
        return;
    // Clearing the words also removes SHOW_SELECTION_FRAME, which showObjectSelection sets, in
    // step with the selection being dropped on the next line.
    document->resetToolMode();
    document->selectAll(false);
    addWords(document, TOOL_OBJECTS, PICK_OBJECTS | REGMARK_RIGHT_TOGGLE);
    toggleGroupBarTool(0);
}

void cGui::showObjectSelection()
{
    // The frame and the size panel follow the selection as it stands, so callers have to change
    // the selection before they come here.
    if (workArea)
        workArea->setSelectionFrame(document->getSelectionRange());
    refreshSizePanel();
    addWords(document, SHOW_SELECTION_FRAME | TOOL_OBJECTS, PICK_OBJECTS | REGMARK_RIGHT_TOGGLE);
    toggleGroupBarTool(0);
    refreshLayout();
}

void cGui::toggleAllOrNone()
{
    if (!document->hasPaths())
        return;
    // The flag holds the last all-or-none choice and is not worked out from the paths. Starting
    // from false, the first call selects everything and the second nothing.
    allSelected = !allSelected;
    document->selectAll(allSelected);
    showObjectSelection();
}

void cGui::invertObjectSelection()
{
    if (!document->hasPaths())
        return;
    document->invertSelection();
    showObjectSelection();
}

void cGui::editPathAttributes()
{
    // The dialog writes into the highlighted paths: exactly the selection of
    // this call, and none once the dialog is gone, so that a later road into
    // the dialog never reaches paths chosen earlier.
    tvList<cPath>& paths = document->getImagePaths();
    auto first = paths.end();
    // One pass highlights the selected paths and takes the highlight off the others, so leftovers
    // cannot reach the dialog. first keeps the earliest selected path, the one the dialog is
    // loaded from.
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (it->getStatus() & PathSelected) {
            it->getStatus() |= PathHighlighted;
            if (first == paths.end())
                first = it;
        } else {
            // Widening before the inversion sets the upper bits of the mask, so just the highlight
            // bit is cleared and the rest of the status survives.
            it->getStatus() &= ~static_cast<std::uint64_t>(PathHighlighted);
        }
    }
    auto clearHighlights = [&paths] {
        for (cPath& p : paths)
            p.getStatus() &= ~static_cast<std::uint64_t>(PathHighlighted);
    };
    // With nothing selected, or no paths at all, the loop has already removed the highlights, so
    // there is nothing to clean up.
    if (first == paths.end())
        return;
    // False means the frame was closed while the dialog was up. paths refers into the document, so
    // it is not touched again, not even to clear the highlights.
    if (!runPathAttributesDialog(first))
        return; // the frame and its children go with the quit path
    clearHighlights();
}

bool cGui::runPathAttributesDialog(tvList<cPath>::iterator shown)
{
    auto* dialog = new dialogs::dlg_setpathattributes(this, wxID_ANY, document->_TR(kTextPathAttributes),
                                                      getDialogPosition(), wxDefaultSize,
                                                      wxCAPTION | wxCLOSE_BOX, document);
    // Set up before ShowModal so that it covers the whole modal loop, during which the frame can
    // be closed.
    const FrameWatch frame(document);
    dialog->setPath(shown);
    dialog->loadFromPath();
    if (dialog->ShowModal() == dialogs::dlg_setpathattributes::RESULT_OK)
        dialog->applyToSelectedPaths();
    // The dialog is a child of this frame, so Destroy is left out here, and no member may be used
    // after this point.
    if (frame.closed())
        return false;
    // ShowModal hides the dialog when it ends but does not delete it. Without Destroy each call
    // would leave one more hidden child on the frame.
    dialog->Destroy();
    return true;
}

void cGui::resetObjectTool()
{
    document->changeSelectedColor();
    toggleGroupBarTool(0);
    // The object bits are added to the words; this function does not call resetToolMode first, as
    // selectObjectArrowTool does.
    addWords(document, TOOL_OBJECTS, PICK_OBJECTS | REGMARK_RIGHT_TOGGLE);
    document->applyLayerRotation(false);
    // Makes the frame lay out its children again although its size has not changed.
    SendSizeEvent();
}

} // namespace trv

// The main frame's handlers for the side panel's controls and the colour
// tool bar: entry modes, the tile and head buttons, the media poll, the unit
// button, Enter in the fields, the swatches and the bar's fixed tools, and
// the key-up events that reach the frame.

#include "app/gui.h"

#include "app/color_toolbar.h"
#include "cut/cut.h"
#include "device/driver.h"
#include "cut/cutter_connect.h"
#include "dlg/dlg_jog.h"
#include "document/lengths.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/path.h"
#include "widgets/window_values.h"
#include "workarea/work_area.h"

#include <wx/utils.h>

#include <utility>

namespace trv {

namespace {
const wxString kColorBarHelp = wxS("color_toolbar.htm");

// Tells OnKeyUp which key events belong to text entry and must not reach the work area.
bool isPanelField(long id)
{
    switch (id) {
    case ID_DESIGN_SIZE_X:
    case ID_DESIGN_SIZE_Y:
    case ID_TILE_FIELD_X:
    case ID_TILE_FIELD_Y:
    case ID_MEDIA_SIZE_X:
    case ID_MEDIA_SIZE_Y: return true;
    default: return false;
    }
}
} // namespace

// --- Size and tile groups ------------------------------------------------------------

void cGui::OnSizeMode(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_SIZE_LENGTH: document->setPercentEntry(false); break;
    case ID_SIZE_PERCENT: document->setPercentEntry(true); break;
    case ID_SIZE_LOCK: {
        bool locked = false;
        // The new state is read from the switch itself, unlike the tile lock in OnTileMode, which
        // inverts the document's own flag.
        document->get(ID_SIZE_LOCK, READ_SWITCH, false).GetAs(&locked);
        if (locked) {
            // Locking freezes the present percentage as the scale factor, drops the selection and
            // its size, and leaves percent entry. Unlocking takes back only the flag, so none of
            // these is restored.
            document->setUseLockedScale(true);
            document->setScaleFactor(document->getScalePercent());
            document->cancelSelection();
            document->setSelectionSize(tvPoint(0.0, 0.0));
            document->setPercentEntry(false);
        } else {
            document->setUseLockedScale(false);
        }
        break;
    }
    default: break;
    }
    // Runs for every mode, after the document has changed, since the fields and the panel show its
    // state.
    refreshSizeFields();
    refreshSizePanel();
    redrawWorkArea();
    event.Skip();
}

void cGui::OnTileMode(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_TILE_SIZE_MODE: document->setHeadMode(false); break;
    case ID_HEAD_POSITION_MODE: document->setHeadMode(true); break;
    case ID_TILE_LOCK:
        // Either way the lock is switched, the panel goes back from head position to tile size.
        document->setLockedTilesize(!document->isLockedTilesize());
        document->setHeadMode(false);
        break;
    default: break;
    }
    refreshTilePanel();
    redrawWorkArea();
    event.Skip();
}

void cGui::OnTileButton(wxCommandEvent&)
{
    // One button has two jobs: in tile mode it applies the tile size and is done, in head mode it
    // connects to the cutter and lets the user jog the head.
    if (!document->isHeadMode()) {
        document->updateImageRange(true);
        document->updateAllLayers();
        checkWeedFrameMargin();
        refreshLayout();
        return;
    }
    saveConfig();
    // The driver comes from this job, which stays in scope to the end of the method, so the
    // pointer is used only while the job exists.
    cCut job(document);
    cDriver* driver = job.getDriver();
    // Cancel leaves the head position as it was, untold.
    if (!dialogs::connectCutter(this, document, *driver))
        return;
    driver->open();
    // A port that did not open would take back a position the head never
    // reached: the head position stays.
    if (driver->isError()) {
        // The driver is closed on this path too, before any message holds up the method.
        driver->close();
        if (!driver->isRefused()) // a refusal has been told by the driver
            showMessage(TEXT_PORT_FAILED);
        return;
    }
    tvPoint jogged;
    {
        // The inner block ends the dialog, which was given the driver, before the driver is
        // closed. Only the position is carried out of it.
        dialogs::dlg_jog jog(this, wxID_ANY, wxS("Jog"), getDialogPosition(), wxDefaultSize,
                             wxCAPTION | wxCLOSE_BOX, document, driver);
        jog.setPosition(document->getHeadPosition().x, document->getHeadPosition().y);
        jog.setHelpPage(wxString());
        // The result is not looked at: however the dialog is left, its position is taken, because
        // the moves may already have been sent.
        jog.ShowModal();
        jogged = jog.getPosition();
    }
    // The moves count once the cutter has taken them: the close waits for
    // that (behind the wait window, which the operator may end).
    driver->close();
    if (driver->isError())
        showMessage(TEXT_PORT_FAILED);
    else
        document->setHeadPosition(jogged);
    // Reached after a failed close as well, so the segment size is set from the tile size in both
    // cases; only the early returns above skip it.
    document->setSegmSize(document->getTileSize());
    refreshTilePanel();
    redrawWorkArea();
}

void cGui::OnImportButton(wxCommandEvent&)
{
    importTransfer();
}

// --- Cutter group and unit ---------------------------------------------------------------

void cGui::OnReadMediaSize(wxCommandEvent&)
{
    if (!document->hasPaths())
        return;
    // A poll that read nothing changes nothing (the user has been told).
    if (!pollRollSize())
        return;
    tvPoint roll = document->getRollSize();
    // Rounded to one decimal and then, unless mediaRotate90 is set, turned round: a reading of
    // 609.57 x 1000.04 becomes 609.6 x 1000.0 and is stored as 1000.0 x 609.6.
    roll = tvPoint(cTrelvic::roundToDecimals(roll.x, 1), cTrelvic::roundToDecimals(roll.y, 1));
    if (!mediaRotate90)
        std::swap(roll.x, roll.y);
    // Replaces the raw reading in the document. The segment size takes the same value, and both
    // have to be in place before the image range is worked out from them.
    document->setRollSize(roll);
    document->setSegmSize(roll);
    document->updateImageRange(true);
    refreshCutterPanel();
    refreshTilePanel();
    refreshLayout();
}

void cGui::OnToggleUnit(wxCommandEvent&)
{
    // The unit runs through 0, 1 and 2 and then starts again: from 2 the next value is 3, which
    // becomes 0.
    const int next = document->getMetricsType() + 1;
    document->setMetricsType(next > 2 ? 0 : next);
    refreshUnitButton();
    saveConfig();
    refreshSizeFields();
    refreshSizePanel();
    refreshTilePanel();
    refreshCutterPanel();
    // The group bar is filled again for the group shown, with its texts in
    // the new unit.
    const int group = toolGroup;
    // The member is set to 0 before the bar is made again, which is why the group number had to be
    // saved in a local first.
    toolGroup = 0;
    createToolGroupBars(group);
    redrawWorkArea();
}

// --- Enter in the fields ----------------------------------------------------------------------

void cGui::OnTileFieldEnter(wxCommandEvent& event)
{
    applyTileFieldEntry();
    redrawWorkArea();
    event.Skip();
}

void cGui::OnDesignSizeEnter(wxCommandEvent& event)
{
    // The two size fields serve both cases: with a selection they hold its size, otherwise that of
    // the whole design.
    if (document->hasSelection())
        applySelectionSizeEntry();
    else
        applyDesignSizeEntry();
    redrawWorkArea();
    event.Skip();
}

void cGui::OnDesignSizeText(wxCommandEvent& event)
{
    const long id = event.GetId();
    if (!document->hasSelection()) {
        syncDesignSizePair(event);
        return;
    }
    // The edited field comes first and its partner second, with the last argument telling which of
    // the two was typed in. Any other id is ignored.
    if (id == ID_DESIGN_SIZE_X)
        setProportionalSelectionValue(ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y, false);
    else if (id == ID_DESIGN_SIZE_Y)
        setProportionalSelectionValue(ID_DESIGN_SIZE_Y, ID_DESIGN_SIZE_X, true);
}

void cGui::OnMediaSizeEnter(wxCommandEvent& event)
{
    if (!document->hasPaths())
        return;
    // Return in fields the user did not change changes nothing.
    std::optional<tvPoint> typed = typedMediaSize();
    if (!typed) {
        redrawWorkArea();
        event.Skip();
        return;
    }
    // Entries that are not accepted leave the roll size alone; the cutter panel is refreshed and
    // nothing is laid out again.
    if (!takesTypedLengths(ID_MEDIA_SIZE_X, ID_MEDIA_SIZE_Y)) {
        refreshCutterPanel();
        return;
    }
    tvPoint roll = *typed;
    // This road's own minimum: the weed frame alone.
    const double d = document->getMaxWeedFrameDistance();
    // A frame distance on both sides must leave some width. With d at 10, 20.5 is kept while 20
    // becomes 21. Written as a negated comparison, the test also catches a value that is not a
    // number.
    if (!(roll.x > 2.0 * d))
        roll.x = 2.0 * d + 1.0;
    if (!(roll.y > 2.0 * d))
        roll.y = 2.0 * d + 1.0;
    document->setRollSize(roll);
    // A locked tile size holds against a new roll size; only an unlocked one is taken over again.
    if (!document->isLockedTilesize())
        document->setSegmSize(document->getTileSize());
    // Has to follow the new roll and segment sizes, and the refreshes below have to follow it, so
    // that they show the finished layout.
    document->updateImageRange(true);
    document->updateAllLayers();
    refreshTilePanel();
    refreshCutterPanel();
    refreshLayout();
    checkWeedFrameMargin();
    redrawWorkArea();
    event.Skip();
}

void cGui::OnKeyUp(wxKeyEvent& event)
{
    // Keys released in a size field are part of typing there, and forwarding them would let the
    // work area act on them too. Those from elsewhere are handed on, once the work area exists.
    if (!isPanelField(event.GetId()) && workArea) {
        workArea->ProcessWindowEvent(event);
        redrawWorkArea();
    }
    event.Skip();
}

// --- Colour tool bar --------------------------------------------------------------------------

int cGui::colorIndexOf(int swatchId) const
{
    // Swatch ids count from the first swatch in view, so the scroll position is added: with 8 as
    // the first shown, the third swatch gives 8 + 2 = 10. The result is not limited here;
    // colorToolClicked rejects an index outside the colour list.
    return (colorBar ? colorBar->getFirstShown() : 0) + swatchId - ID_COLOR_FIRST;
}

void cGui::OnColorTool(wxCommandEvent& event)
{
    // A command event carries no modifier keys, so Shift is read from the keyboard as the click is
    // handled.
    colorToolClicked(colorIndexOf(event.GetId()), wxGetKeyState(WXK_SHIFT));
}

void cGui::OnColorRightClick(wxAuiToolBarEvent& event)
{
    const int index = colorIndexOf(event.GetId());
    int active = 0;
    for (const _color& colour : document->getColorList())
        active += colour.isActive() ? 1 : 0;
    // With one colour shown, a right click on another swatch switches first.
    if (active == 1)
        colorToolClicked(index, false);
    tvList<cPath>& paths = document->getImagePaths();
    auto first = paths.end();
    for (auto it = paths.begin(); it != paths.end(); ++it)
        if (it->getStatus() & PathActive) {
            // The highlight marks the paths the dialog is about, and the first of them in list
            // order is the one handed to it.
            it->getStatus() |= PathHighlighted;
            if (first == paths.end())
                first = it;
        }
    if (first == paths.end())
        return;
    refreshLayout();
    if (!runPathAttributesDialog(first))
        return; // the frame and its children go with the quit path
    // Takes the highlight off again once the dialog is done. The mask is widened before it is
    // inverted, so that its upper bits are ones and the upper status bits survive.
    for (cPath& p : paths)
        if (p.getStatus() & PathActive)
            p.getStatus() &= ~static_cast<std::uint64_t>(PathHighlighted);
    refreshLayout();
}

void cGui::colorToolClicked(int index, bool shift)
{
    // Swatch ids and scrolling can give an index without a colour behind it; such a click does
    // nothing, and the advance below never leaves the list.
    if (!document->hasPaths() || document->getColorList().empty() || index < 0
        || index >= document->getColorCount())
        return;
    loadInlineHelpPage(kColorBarHelp);
    document->selectAll(false);
    auto clicked = document->getColorList().begin();
    std::advance(clicked, index);
    // Shift switches one colour and leaves the others, so it can also turn off the last active
    // one. A plain click leaves exactly one active, even when that colour was already on.
    if (shift) {
        clicked->setActive(!clicked->isActive());
    } else {
        for (_color& c : document->getColorList())
            c.setActive(false);
        clicked->setActive(true);
    }
    if (colorBar)
        colorBar->syncSwatches();
    // The paths follow the colours' active flags, so those must be final here; the size fields and
    // the layout are refreshed after it.
    document->updateActivePaths();
    document->applyLayerRotation(false);
    refreshSizeFields();
    if (document->isPercentEntry())
        refreshSizePanel();
    showFitAreaTool();
    refreshLayout();
}

void cGui::showFitAreaTool()
{
    if (!colorBar)
        return;
    // The state comes from the document and not from the tool, so this can be called after any
    // change, whether or not it came from a click on the tool.
    const bool on = document->getLayerFitArea();
    colorBar->ToggleTool(ID_TOGGLE_SNAP, on);
    colorBar->SetToolBitmap(ID_TOGGLE_SNAP, document->getBitmapResource(
                                                wxString(), on ? wxS("snaptoobj.png") : wxS("snaptoobj_state2.png")));
    // The tool bar lays itself out again only when realized, which is needed after a change of
    // bitmap.
    colorBar->Realize();
}

void cGui::showFitArea(bool)
{
    // The keys set the layer's fit area first; the tool shows what it is.
    showFitAreaTool();
}

void cGui::selectNextColor(bool forward)
{
    if (colorBar)
        colorBar->selectNextColor(forward);
}

bool cGui::isHeadMode() const
{
    return document->isHeadMode();
}

void cGui::setHeadMode(bool on)
{
    document->setHeadMode(on);
}

void cGui::setPercentEntry(bool on)
{
    document->setPercentEntry(on);
}

void cGui::OnToggleSnap(wxCommandEvent&)
{
    // A design with sign modules keeps its fit area setting; the click ends here before anything
    // is changed.
    if (!document->getSignModules().empty())
        return;
    loadInlineHelpPage(kColorBarHelp);
    // The new value is the opposite of the layer's present one, and the tool is then set from the
    // document again. Layers and image range follow before the size fields are read.
    document->setFitArea(!document->getLayerFitArea());
    showFitAreaTool();
    document->updateAllLayers();
    document->updateImageRange(true);
    refreshSizeFields();
    refreshLayout();
}

void cGui::OnToggleFill(wxCommandEvent&)
{
    enableShowWireframe(!showWireframe);
    loadInlineHelpPage(kColorBarHelp);
    if (colorBar) {
        // The tool stands for the fill, so it is down when the wireframe is off. The lines here
        // read showWireframe after the switch above, not the state before the click.
        colorBar->ToggleTool(ID_TOGGLE_FILL, !showWireframe);
        colorBar->SetToolBitmap(ID_TOGGLE_FILL, document->getBitmapResource(
                                                    wxString(), showWireframe ? wxS("showfill.png")
                                                                              : wxS("showfill_state2.png")));
        colorBar->Realize();
    }
    saveConfig();
    refreshLayout();
}

void cGui::OnMenuWireframe(wxCommandEvent& event)
{
    // The menu takes the same road as the tool, so the tool's look and the saved setting follow a
    // menu choice too.
    OnToggleFill(event);
}

void cGui::OnSelectAllColors(wxCommandEvent&)
{
    if (!colorBar)
        return;
    // Clears the selection bit on all paths, active or not, before all colours are shown; the
    // other status bits stay.
    for (cPath& p : document->getImagePaths())
        p.getStatus() &= ~static_cast<std::uint64_t>(PathSelected);
    loadInlineHelpPage(kColorBarHelp);
    colorBar->showAllColors();
    refreshLayout();
}

void cGui::OnColorScroll(wxCommandEvent& event)
{
    if (!colorBar)
        return;
    // Any id other than the upward one scrolls down, so the event table must send only the two
    // scroll tools here.
    if (event.GetId() == ID_COLOR_SCROLL_UP)
        colorBar->scrollUp();
    else
        colorBar->scrollDown();
    // The swatches are made again for the new first colour, the same value colorIndexOf adds when
    // it turns a swatch id into a colour index.
    colorBar->rebuild();
}

} // namespace trv

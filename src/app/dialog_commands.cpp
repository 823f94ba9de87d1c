// The main frame's dialog commands: preferences, cutter set-up, translation
// editor, about box, blade-offset wizard, sign size, scaling and tiling.
// Each dialog opens at the frame's dialog position with its translated
// title and is gone when the command returns.

#include "app/gui.h"

#include "dlg/dlg_about.h"
#include "dlg/dlg_edittranslation.h"
#include "dlg/dlg_metric.h"
#include "dlg/dlg_setbladeoffset.h"
#include "dlg/dlg_settings.h"
#include "dlg/dlg_signsize.h"
#include "dlg/dlg_tile.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "widgets/window_values.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>

namespace trv {

namespace {
constexpr long kTextAbout = 54;
constexpr long kTextSettings = 251;
constexpr long kTextSignSize = 252;
constexpr long kTextMetric = 253;
constexpr long kTextTile = 254;
constexpr long kDialogStyle = wxCAPTION | wxCLOSE_BOX;
} // namespace

void cGui::OnAbout(wxCommandEvent&)
{
    dialogs::dlg_about about(this, wxID_ANY, document->_TR(kTextAbout), getDialogPosition(), wxDefaultSize,
                             kDialogStyle, document);
    about.ShowModal();
}

// The inner block destroys the dialog before the layer rotation is applied and the fields are
// refreshed. The size panel is refreshed only while sizes are entered as percentages.
void cGui::OnSignSize(wxCommandEvent&)
{
    {
        dialogs::dlg_signsize size(this, wxID_ANY, document->_TR(kTextSignSize), getDialogPosition(), wxDefaultSize,
                                   kDialogStyle, document);
        size.ShowModal();
    }
    document->applyLayerRotation(false);
    refreshSizeFields();
    if (document->isPercentEntry())
        refreshSizePanel();
    refreshLayout();
}

// Scales the selection, or hands the same event to the sign-size command when nothing is selected.
// A selection without width or height opens no dialog: a horizontal line measuring 50 by 0 returns
// at the zero check.
void cGui::OnScaleDialog(wxCommandEvent& event)
{
    if (!document->hasSelection()) {
        OnSignSize(event);
        return;
    }
    const tvPoint selection = document->getSelectionSize();
    if (selection.x == 0.0 || selection.y == 0.0)
        return;
    {
        dialogs::dlg_metric metric(this, wxID_ANY, document->_TR(kTextMetric), getDialogPosition(), wxDefaultSize,
                                   kDialogStyle, document);
        metric.ShowModal();
    }
    document->applyLayerRotation(false);
    refreshSizeFields();
    refreshSizePanel();
    refreshLayout();
}

void cGui::OnTileDialog(wxCommandEvent&)
{
    {
        dialogs::dlg_tile tile(this, wxID_ANY, document->_TR(kTextTile), getDialogPosition(), wxDefaultSize,
                               kDialogStyle, document);
        tile.ShowModal();
    }
    // The document's settings are written once the dialog is gone and before the head mode is
    // switched off; only then is the tile panel refreshed.
    document->saveConfig();
    document->setHeadMode(false);
    refreshTilePanel();
    refreshLayout();
}

void cGui::OnBladeOffsetWizard(wxCommandEvent&)
{
    dialogs::dlg_setbladeoffset wizard(nullptr, wxID_ANY, wxDefaultPosition, document);
    wizard.run();
}

// The frame's values are saved first because a result of 1 or more loads the configuration back
// into both document and frame; without that save, older stored values could replace the current
// ones. Result 2 does all that 1 does and then calibrates the laser offset, while 0 goes straight
// to the redraw.
void cGui::OnSettings(wxCommandEvent&)
{
    saveConfig();
    int result = 0;
    {
        dialogs::dlg_settings settings(this, wxID_ANY, document->_TR(kTextSettings), getDialogPosition(),
                                       wxDefaultSize, kDialogStyle, document);
        // Another language rebuilds the interface before the dialog closes.
        settings.setRebuildInterface([this] { rebuildInterface(); });
        result = settings.ShowModal();
    }
    if (result >= 1) {
        document->loadConfig();
        loadConfig();
        refreshUnitButton();
        refreshSizeFields();
        refreshSizePanel();
        refreshTilePanel();
        refreshCutterPanel();
        // The pointer must hold the rebuilt bar before the group button is pressed below.
        toolsToolBar = createToolsToolBar();
        // The rebuilt bar presses the group shown again (it showed none);
        // the registration-mark group's size field shows the unit now set.
        toggleToolGroupButton(toolGroup);
        // Either the field or the selection may be null; the size field is then left as it is.
        if (markSizeField)
            if (const cSelection* selection = document->getSelection())
                document->set(markSizeField->GetId(), selection->getMarkSize(), WRITE_LENGTH, true);
        showHelp(showInlineHelp);
        if (result == 2)
            calibrateLaserOffset();
    }
    redrawWorkArea();
    refreshLayout();
}

void cGui::OnEditTranslation(wxCommandEvent&)
{
    int result = 0;
    {
        dialogs::dlg_edittranslation editor(this, wxID_ANY, wxS("Edit translation texts"), wxDefaultPosition,
                                            wxDefaultSize, wxCAPTION, document);
        result = editor.ShowModal();
    }
    // 5100 is wxID_OK, which rebuilds the whole interface. Every other result, cancel included,
    // goes through rebuildFromTexts, so closing the editor is followed by exactly one of the two
    // calls.
    if (result == 5100) {
        rebuildInterface();
        return;
    }
    rebuildFromTexts();
}

} // namespace trv

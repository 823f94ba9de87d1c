// The main frame's commands around the program's own settings and texts:
// the preferences dialog (1550 and the standard preferences item), the
// translation editor (1468) and the about box (1454 and the standard about
// item).

#include "app/gui.h"

#include "dlg/dlg_about.h"
#include "dlg/dlg_edittranslation.h"
#include "dlg/dlg_settings.h"
#include "document/trelvic.h"
#include "workarea/work_area.h"

namespace trv {

namespace {
constexpr long kTextPreferences = 251;
constexpr long kTextAbout = 54;
} // namespace

void cGui::OnSettings(wxCommandEvent&)
{
    // The dialog reads config.xml: the frame's own keys go there first.
    saveConfig();
    auto* dialog = new dialogs::dlg_settings(this, wxID_ANY, document->_TR(kTextPreferences), getDialogPosition(),
                                             wxDefaultSize, wxCAPTION | wxCLOSE_BOX, document);
    dialog->setRebuildInterface([this] { rebuildInterface(); });
    const int result = dialog->ShowModal();
    if (document->isQuitting())
        return; // the frame and its children go with the quit path
    if (result > dialogs::dlg_settings::RESULT_CANCELLED) {
        document->loadConfig();
        loadConfig();
        refreshSizeFields();
        refreshSizePanel();
        refreshTilePanel();
        refreshCutterPanel();
        toolsToolBar = createToolsToolBar();
        showHelp(showInlineHelp);
        if (result == dialogs::dlg_settings::RESULT_MEASURE_LASER) {
            wxCommandEvent measure(wxEVT_MENU, ID_LASER_OFFSET);
            OnLaserOffset(measure);
        }
    }
    dialog->Destroy();
    if (workArea)
        workArea->Refresh();
    refreshLayout();
}

void cGui::OnEditTranslation(wxCommandEvent&)
{
    auto* dialog = new dialogs::dlg_edittranslation(this, wxID_ANY, wxS("Edit translation texts"), wxDefaultPosition,
                                                    wxDefaultSize, wxCAPTION, document);
    const int result = dialog->ShowModal();
    if (document->isQuitting())
        return;
    if (result == dialogs::dlg_edittranslation::RESULT_SAVED) {
        // The saved file keeps the edits; the program goes back to the
        // packaged wording.
        rebuildInterface();
    } else {
        // Applied texts show at once.
        createMenuBar();
        setPanelToolTips();
        mainToolBar = createMainToolBar();
        toolsToolBar = createToolsToolBar();
        refreshColorToolBar();
        toolGroup = -1;
        selectCommonTools();
        refreshTilePanel();
        refreshCutterPanel();
        refreshSizePanel();
    }
    dialog->Destroy();
    refreshLayout();
}

void cGui::OnAbout(wxCommandEvent&)
{
    auto* dialog = new dialogs::dlg_about(this, wxID_ANY, document->_TR(kTextAbout), getDialogPosition(),
                                          wxDefaultSize, wxCAPTION | wxCLOSE_BOX, document);
    dialog->ShowModal();
    if (document->isQuitting())
        return;
    dialog->Destroy();
}

} // namespace trv

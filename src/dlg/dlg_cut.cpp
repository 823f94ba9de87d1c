#include "dlg/dlg_cut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/layer.h"

#include <wx/dataview.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/timer.h>

namespace trv::dialogs {

wxBEGIN_EVENT_TABLE(dlg_cut, wxDialog)
    EVT_BUTTON(dlg_cut::ID_COLOR_UP, dlg_cut::OnColorPanel)
    EVT_BUTTON(dlg_cut::ID_COLOR_DOWN, dlg_cut::OnColorPanel)
    EVT_BUTTON(dlg_cut::ID_COLOR_ATTRIBUTES, dlg_cut::OnColorPanel)
    EVT_CHECKBOX(dlg_cut::ID_SORT_BY_COLOR, dlg_cut::OnColorPanel)
    EVT_DATAVIEW_SELECTION_CHANGED(dlg_cut::ID_COLOR_TABLE, dlg_cut::OnColorSelectionChanged)
    EVT_DATAVIEW_ITEM_ACTIVATED(dlg_cut::ID_COLOR_TABLE, dlg_cut::OnColorActivated)
    EVT_NOTEBOOK_PAGE_CHANGED(dlg_cut::ID_NOTEBOOK, dlg_cut::OnNotebookPageChanged)
wxEND_EVENT_TABLE()

dlg_cut::dlg_cut(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc, bool byColor)
    : document(doc), cutByColor(byColor)
{
    timer = new wxTimer(this, ID_TIMER);
    Create(parent, id, title, pos, size, style);
}

dlg_cut::~dlg_cut()
{
    delete timer;
    timer = nullptr;
    if (previewPanel) {
        previewPanel->Destroy();
        previewPanel = nullptr;
    }
    // The jobs go before the driver, in this order; the members' own order
    // makes it so.
    previewJob.reset();
    measuringJob.reset();
    driver.reset();
}

bool dlg_cut::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
{
    wxASSERT(wxIsMainThread());
    controlsReady = false;
    settings = _cutSettings();
    loadConfig();

    measuringJob = std::make_unique<cCut>(document);
    previewJob = std::make_unique<cCut>(document);
    driverOwner = std::make_unique<cDocumentDriverOwner>(document);
    driver = std::make_unique<cDriver>(driverOwner.get());
    driver->loadDriver(settings.Manufacturer, settings.PlotterName);

    // The controls' command events stay in the dialog.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    initControls();

    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    controlsReady = true;
    return true;
}

// --- the settings record ------------------------------------------------------------

void dlg_cut::loadConfig()
{
    if (document)
        settings.load(document->getConfigPath());
}

void dlg_cut::saveConfig()
{
    wxASSERT(wxIsMainThread());
    if (document)
        settings.save(document->getConfigPath());
}

double dlg_cut::calculateJobLength(int numCopies)
{
    wxASSERT(wxIsMainThread());
    cCut& job = *measuringJob;
    settings.pushMeasuring(job, numCopies);
    if (document) {
        job.setRotationAngle(document->getCurrentLayer()->getRotation());
        job.setImageScale(document->getImageScale());
        const tvPoint head = document->getHeadPosition();
        job.setOrigin(head.x, head.y);
    }
    job.setCutByColor(cutByColor);
    job.setCutDialog(this);
    return job.calculateLength();
}

void dlg_cut::runPreviewJob()
{
    wxASSERT(wxIsMainThread());
    if (!previewPanel)
        return;
    dlg_preview& panel = *previewPanel;
    cCut& job = *previewJob;
    applyControls(false);
    panel.reset();
    if (cutByColor)
        job.setCutByColor(true);
    settings.pushPreview(job, copies);

    panel.setShowDirection(settings.ShowDirections);
    panel.setShowPoints(settings.ShowPoints);
    panel.setShowOffset(settings.ShowOffset);
    panel.setAnimationSpeed(settings.AnimationSpeed);
    panel.setRotate90(settings.Rotate90);
    panel.setAutozoom(settings.PreviewAutozoom);
    panel.setBlack(settings.PreviewBlack);

    if (document) {
        job.setImageScale(document->getImageScale());
        const tvPoint head = document->getHeadPosition();
        job.setOrigin(head.x, head.y);
    }
    job.setCutDialog(this);
    cPreviewRun run;
    job.createPreview(&run, settings.ShowOffset);

    panel.takeRun(run);
    panel.Show(true);
    panel.recalculate();
    if (settings.PreviewAutozoom)
        panel.zoomToJob();
}

// --- asked by the preview panel -------------------------------------------------------

void dlg_cut::enableApply(bool on)
{
    wxASSERT(wxIsMainThread());
    if (wxWindow* apply = FindWindow(ID_APPLY))
        apply->Enable(on);
}

void dlg_cut::refreshPreview()
{
    restartPreview(1);
}

void dlg_cut::restartPreview(int delayMs)
{
    wxASSERT(wxIsMainThread());
    timer->StartOnce(delayMs);
}

void dlg_cut::stopPreviewWhile(const std::function<void()>& change)
{
    // Previews run on this thread so far: nothing runs meanwhile.
    change();
}

} // namespace trv::dialogs

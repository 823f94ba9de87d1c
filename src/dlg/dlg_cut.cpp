#include "dlg/dlg_cut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "widgets/window_values.h"

#include <wx/dataview.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/log.h>
#include <wx/timer.h>

namespace trv::dialogs {

wxBEGIN_EVENT_TABLE(dlg_cut, wxDialog)
    EVT_TIMER(dlg_cut::ID_TIMER, dlg_cut::OnTimer)
    EVT_BUTTON(wxID_OK, dlg_cut::OnCommand)
    EVT_BUTTON(wxID_CANCEL, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_PREVIEW_READY, dlg_cut::OnPreviewReady)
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
    : wxThreadHelper(wxTHREAD_JOINABLE), document(doc), cutByColor(byColor)
{
    timer = new wxTimer(this, ID_TIMER);
    Create(parent, id, title, pos, size, style);
}

dlg_cut::~dlg_cut()
{
    stopWorker();
    delete timer;
    timer = nullptr;
    if (previewPanel) {
        previewPanel->Destroy();
        previewPanel = nullptr;
    }
    // The plug-in's panel sits in the notebook: it goes first.
    destroyPluginPanels();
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
    preparePreviewRun();
    cPreviewRun run;
    previewJob->createPreview(&run, workerShowOffset);
    showPreviewRun(run);
}

void dlg_cut::preparePreviewRun()
{
    wxASSERT(wxIsMainThread());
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
    workerShowOffset = settings.ShowOffset;
}

void dlg_cut::showPreviewRun(cPreviewRun& run)
{
    wxASSERT(wxIsMainThread());
    dlg_preview& panel = *previewPanel;
    panel.takeRun(run);
    panel.Show(true);
    panel.recalculate();
    if (settings.PreviewAutozoom)
        panel.zoomToJob();
}

// --- the live preview ------------------------------------------------------------------

bool dlg_cut::isCancelRequested()
{
    return !wxIsMainThread() && stopRequested.load();
}

bool dlg_cut::stopWorker()
{
    wxASSERT(wxIsMainThread());
    wxThread* worker = GetThread();
    if (!worker || !workerLive)
        return false;
    stopRequested = true;
    if (worker->IsAlive())
        worker->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
    else
        worker->Wait();
    stopRequested = false;
    workerLive = false;
    // A run that had not finished lost its result: no report of it counts.
    const bool interrupted = runActive && !runFinished.load();
    if (interrupted)
        runActive = false;
    return interrupted;
}

void dlg_cut::OnTimer(wxTimerEvent& event)
{
    wxASSERT(wxIsMainThread());
    if (event.GetId() != ID_TIMER || !startupDone)
        return;
    stopWorker();
    if (!previewPanel)
        return;
    previewPanel->Disable();
    preparePreviewRun();
    workerRun = cPreviewRun();
    runFinished = false;
    ++previewRuns;
    if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR || !GetThread() ||
        GetThread()->Run() != wxTHREAD_NO_ERROR) {
        // The panel stays disabled and 2303 keeps its length; the next
        // change tries again.
        wxLogDebug("The preview worker could not be started.");
        return;
    }
    workerLive = true;
    runActive = true;
}

wxThread::ExitCode dlg_cut::Entry()
{
    const int number = previewRuns;
    previewJob->createPreview(&workerRun, workerShowOffset);
    if (!GetThread()->TestDestroy() && !stopRequested.load()) {
        runFinished = true;
        auto* report = new wxCommandEvent(wxEVT_BUTTON, ID_PREVIEW_READY);
        report->SetInt(number);
        wxQueueEvent(GetEventHandler(), report);
    }
    return static_cast<wxThread::ExitCode>(nullptr);
}

void dlg_cut::OnPreviewReady(wxCommandEvent& event)
{
    wxASSERT(wxIsMainThread());
    // Only the newest run that finished fills the panel.
    if (!runActive || event.GetInt() != previewRuns || !previewPanel)
        return;
    stopWorker();
    runActive = false;
    shownRun = event.GetInt();
    showPreviewRun(workerRun);
    if (document)
        document->set(ID_JOB_LENGTH, wxAny(previewPanel->getImageLength()), WRITE_LENGTH, true);
    previewPanel->Enable();
    previewPanel->Refresh();
}

void dlg_cut::OnCommand(wxCommandEvent& event)
{
    wxASSERT(wxIsMainThread());
    switch (event.GetId()) {
    case wxID_OK: {
        bool accepted = false;
        stopPreviewWhile([&] { accepted = applyControls(true); });
        if (accepted)
            EndModal(wxID_OK);
        break;
    }
    case wxID_CANCEL:
        EndModal(wxID_CANCEL);
        break;
    default:
        event.Skip();
        break;
    }
}

void dlg_cut::destroyPluginPanels()
{
    if (driver)
        forMatchingPlugins([](driverPluginBase& plugin) { plugin.destroyAttributesPanel(); });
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
    wxASSERT(wxIsMainThread());
    const bool interrupted = stopWorker();
    change();
    if (interrupted)
        restartPreview(1);
}

} // namespace trv::dialogs

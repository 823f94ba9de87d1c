#include "dlg/dlg_cut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "cut/cutter_connect.h"
#include "device/driver_plugin_base_list.h"
#include "document/document_canvas.h"
#include "document/document_driver_owner.h"
#include "document/document_frame.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "widgets/window_values.h"

#include <wx/dataview.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/log.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <algorithm>

namespace trv::dialogs {

namespace {
constexpr long kTextCutterUnreachable = 33;
} // namespace

wxBEGIN_EVENT_TABLE(dlg_cut, wxDialog)
    EVT_TIMER(dlg_cut::ID_TIMER, dlg_cut::OnTimer)
    EVT_BUTTON(wxID_OK, dlg_cut::OnCommand)
    EVT_BUTTON(wxID_CANCEL, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_PREVIEW_READY, dlg_cut::OnPreviewReady)
    EVT_CHOICE(dlg_cut::ID_PEN, dlg_cut::OnChoice)
    EVT_CHOICE(dlg_cut::ID_CUTTER_PRESET, dlg_cut::OnChoice)
    EVT_CHOICE(dlg_cut::ID_END_POSITION, dlg_cut::OnChoice)
    EVT_CHOICE(dlg_cut::ID_SPOOLER_TARGET, dlg_cut::OnChoice)
    EVT_CHOICE(dlg_cut::ID_SPOOLER_STATUS, dlg_cut::OnChoice)
    EVT_CHOICE(dlg_cut::ID_SORT_XY, dlg_cut::OnChoice)
    EVT_COMBOBOX(dlg_cut::ID_TOOL_PRESET, dlg_cut::OnChoice)
    EVT_BUTTON(dlg_cut::ID_APPLY, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_SAVE_TOOL_PRESET, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_COPIES_FIT, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_COPIES_UP, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_COPIES_DOWN, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_TEST_FEED_BUTTON, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_TEST_CUT_BUTTON, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_NO_CONTROL, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_HELP_BUTTON, dlg_cut::OnCommand)
    EVT_BUTTON(dlg_cut::ID_PLUGIN_CHANGED, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_WEED_FRAME, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_STACK_TILES, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_CUT_PAGE, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_SOFTWARE_FORCE_SPEED, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_STEP_BY_STEP, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_SORT_PATHS, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_OVERRIDE_POUNCING, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_PERFECT_CUT, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_SLOW_FEED, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_INNER_FIRST, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_ZIGZAG, dlg_cut::OnCommand)
    EVT_CHECKBOX(dlg_cut::ID_SWITCH_OPEN_PATHS, dlg_cut::OnCommand)
    EVT_CHECKBOX(5005, dlg_cut::OnCommand)
    EVT_CHECKBOX(5006, dlg_cut::OnCommand)
    EVT_CHECKBOX(5007, dlg_cut::OnCommand)
    EVT_CHECKBOX(5008, dlg_cut::OnCommand)
    EVT_SPINCTRLDOUBLE(wxID_ANY, dlg_cut::OnSpinDouble)
    EVT_SPINCTRL(dlg_cut::ID_FORCE, dlg_cut::OnSpinCtrl)
    EVT_SPINCTRL(dlg_cut::ID_SPEED, dlg_cut::OnSpinCtrl)
    EVT_SPINCTRL(dlg_cut::ID_UP_SPEED, dlg_cut::OnSpinCtrl)
    EVT_TEXT(dlg_cut::ID_COPIES, dlg_cut::OnText)
    EVT_TEXT(dlg_cut::ID_LAPS, dlg_cut::OnText)
    EVT_TEXT(dlg_cut::ID_MARK_LAPS, dlg_cut::OnText)
    EVT_SLIDER(wxID_ANY, dlg_cut::OnSlider)
    EVT_MENU(dlg_preview::ID_AUTOZOOM, dlg_cut::OnCommand)
    EVT_MENU(dlg_preview::ID_BLACK, dlg_cut::OnCommand)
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
    // The run goes to the worker, which cannot measure the design.
    job.takeOutlineMargin();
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
    // A run whose preview is full ends there: the moves after it would only
    // be dropped (the worker alone fills its run).
    return !wxIsMainThread() && (stopRequested.load() || workerRun.isShortened());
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
    lendTiles(false);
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
    runTimes = PreviewTimes();
    runTimes.tick = std::chrono::steady_clock::now();
    const std::size_t shown = previewPanel->getPoints().size();
    previewPanel->Disable();
    preparePreviewRun();
    runWork = std::max(1.0, static_cast<double>(previewJob->getNumLaps())) *
              std::max(1.0, static_cast<double>(previewJob->getNumCopies()));
    previewPanel->seedRun(workerRun, expectedMoves(shown));
    runFinished = false;
    ++previewRuns;
    // Lent before the worker exists: no paint of the main frame can be
    // reading the grid when the run replaces it.
    lendTiles(previewReplacesTiles());
    if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR || !GetThread() ||
        GetThread()->Run() != wxTHREAD_NO_ERROR) {
        // The panel stays disabled and 2303 keeps its length; the next
        // change tries again.
        wxLogDebug("The preview worker could not be started.");
        lendTiles(false);
        return;
    }
    workerLive = true;
    runActive = true;
}

std::size_t dlg_cut::expectedMoves(std::size_t shown) const
{
    // The run's room is made before it starts, so that the worker neither
    // copies a growing list nor, asked to stop, has to finish such a copy
    // first. Its moves grow about with the laps and copies (the cuts do, the
    // moves between paths do not); so much more room is only address space
    // until the moves are written. The growth is bounded: a guess far too
    // large would be refused, and the list then grows as it goes.
    // Less work shrinks the guess in proportion: the room the run already
    // has (the list of a preview before, its pages touched) then serves it,
    // where a guess that kept the last run's size would make new room,
    // every page of which is faulted in again as the moves are written. A
    // guess too small costs a growth.
    constexpr double kMostGrowth = 4.0;
    const double growth = std::clamp(runWork / shownWork, 1.0 / kMostGrowth, kMostGrowth);
    const double last = static_cast<double>(lastRun);
    const double now = static_cast<double>(shown);
    const double guess = growth >= 1.0 ? std::max(last, now * growth) : std::max(last, now) * growth;
    return std::min(cPreviewRun::kMostMoves, static_cast<std::size_t>(guess + guess / 8));
}

wxThread::ExitCode dlg_cut::Entry()
{
    const int number = previewRuns;
    const auto stopped = [this] { return GetThread()->TestDestroy() || stopRequested.load(); };
    runTimes.runStart = std::chrono::steady_clock::now();
    previewJob->createPreview(&workerRun, workerShowOffset);
    runTimes.runEnd = std::chrono::steady_clock::now();
    // What the panel would measure on the main thread is measured here, in
    // the same way, on the run's own points.
    if (!stopped())
        workerRun.measure(stopped);
    runTimes.measured = std::chrono::steady_clock::now();
    if (!stopped()) {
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
    const auto reportIn = std::chrono::steady_clock::now();
    stopWorker();
    runActive = false;
    shownRun = event.GetInt();
    lastRun = workerRun.points.size();
    shownWork = runWork;
    if (copiesChanged && document)
        updateCopyFields();
    showPreviewRun(workerRun);
    // A shortened preview lacks the end of the job: the length of material
    // comes from the measuring job then, which places every copy.
    if (document)
        document->set(ID_JOB_LENGTH,
                      wxAny(previewPanel->isShortened() ? calculateJobLength(copies) : previewPanel->getImageLength()),
                      WRITE_LENGTH, true);
    previewPanel->Enable();
    previewPanel->Refresh();
    shownTimes = runTimes;
    shownTimes.reportIn = reportIn;
    shownTimes.shown = std::chrono::steady_clock::now();
}

bool dlg_cut::previewReplacesTiles() const
{
    if (cutByColor)
        return true;
    // As the run decides it: object tiles for some of the design's objects.
    return document && cCut::selectsSomeObjects(document->getImagePaths());
}

void dlg_cut::lendTiles(bool lent)
{
    wxASSERT(wxIsMainThread());
    if (lent == tilesLent)
        return;
    tilesLent = lent;
    if (DocumentFrame* frame = documentFrame())
        if (DocumentCanvas* canvas = frame->getCanvas())
            canvas->setTilesLent(lent);
}

void dlg_cut::OnCommand(wxCommandEvent& event)
{
    wxASSERT(wxIsMainThread());
    switch (event.GetId()) {
    case wxID_OK:
        if (commitAndSave())
            EndModal(wxID_OK);
        break;
    case wxID_CANCEL:
        EndModal(wxID_CANCEL);
        break;
    case ID_APPLY:
        // A refused commit saved nothing: Apply stays on.
        if (commitAndSave())
            enableApply(false);
        break;
    case ID_NO_CONTROL:
        break;
    case ID_SAVE_TOOL_PRESET:
        saveToolPreset();
        break;
    case ID_COPIES_FIT:
        stopPreviewWhile([this] { spreadCopies(); });
        break;
    case ID_COPIES_UP:
    case ID_COPIES_DOWN:
        showInt(ID_COPIES, stepCopies(readInt(ID_COPIES), readInt(ID_COPIES_ACROSS), event.GetId() == ID_COPIES_UP));
        restartPreview(kChangeDelayMs);
        focusWindow(ID_COPIES);
        break;
    case ID_TEST_FEED_BUTTON:
        testFeed();
        break;
    case ID_TEST_CUT_BUTTON:
        testCut();
        break;
    case ID_HELP_BUTTON:
        if (document)
            document->showHelp(tr(377));
        break;
    case ID_PLUGIN_CHANGED:
        enableApply(true);
        break;
    case dlg_preview::ID_AUTOZOOM:
        settings.PreviewAutozoom = event.GetInt() != 0;
        restartPreview(kCheckDelayMs);
        enableApply(true);
        break;
    case dlg_preview::ID_BLACK:
        settings.PreviewBlack = event.GetInt() != 0;
        restartPreview(kCheckDelayMs);
        enableApply(true);
        break;
    default:
        if (event.GetEventType() == wxEVT_CHECKBOX)
            onCheckBox(event.GetId(), event.IsChecked());
        else
            event.Skip();
        break;
    }
}

bool dlg_cut::commitAndSave()
{
    wxASSERT(wxIsMainThread());
    bool accepted = false;
    stopPreviewWhile([&] { accepted = applyControls(true); });
    return accepted;
}

void dlg_cut::onCheckBox(int id, bool on)
{
    wxASSERT(wxIsMainThread());
    bool restart = true;
    switch (id) {
    case ID_STACK_TILES:
        settings.StackTiles = on;
        enableWindow(ID_COPIES_UP, on);
        enableWindow(ID_COPIES_DOWN, on);
        if (on)
            copiesChanged = true;
        else
            document->set(ID_COPIES_ACROSS, wxAny(wxString(wxS("1"))), WRITE_TEXT, false);
        break;
    case ID_WEED_FRAME:
        settings.WeedFrame = on;
        break;
    case ID_SOFTWARE_FORCE_SPEED:
        settings.UseSoftwareForceSpeed = on;
        enableToolFields();
        restart = false;
        break;
    case ID_SORT_PATHS:
        for (int dependant : {ID_SORT_XY, ID_INNER_FIRST, ID_ZIGZAG})
            enableWindow(dependant, on);
        break;
    case ID_STEP_BY_STEP:
        enableWindow(ID_STEP_LENGTH, on);
        enableWindow(ID_STEP_OVERLAP, on);
        if (settings.UseStepByStepWidth)
            enableWindow(ID_STEP_WIDTH, on);
        break;
    case ID_SLOW_FEED:
        settings.SimulateSlowfeeding = on;
        break;
    case ID_CUT_PAGE:
        settings.CutPage = on;
        break;
    case ID_OVERRIDE_POUNCING:
        settings.OverridePouncing = on;
        break;
    case ID_PERFECT_CUT:
        settings.UsePerfectCut = on;
        break;
    case ID_PEN_BIT_FIRST:
    case ID_PEN_BIT_FIRST + 1:
    case ID_PEN_BIT_FIRST + 2:
    case ID_PEN_BIT_LAST:
        restart = false;
        break;
    default: // 2360, 2361, 2364: read at the next commit
        break;
    }
    if (restart)
        restartPreview(kCheckDelayMs);
    enableApply(true);
}

void dlg_cut::OnChoice(wxCommandEvent& event)
{
    wxASSERT(wxIsMainThread());
    switch (event.GetId()) {
    case ID_PEN:
        forMatchingPlugins([this](driverPluginBase& plugin) { plugin.setTool(settings.Pen - 1); });
        break;
    case ID_CUTTER_PRESET:
        chooseCutterPreset(event.GetSelection(), event.GetString());
        break;
    case ID_TOOL_PRESET:
        // Not the user's preset and no definition for the cutter: nothing at all.
        if (!chooseToolPreset(event.GetSelection(), event.GetString()))
            return;
        break;
    default:
        break;
    }
    restartPreview(kChangeDelayMs);
    enableApply(true);
}

void dlg_cut::onDistance(int id, double mm)
{
    if (id == ID_TILE_DISTANCE) {
        if (!isTakenSpacing(mm))
            return;
        settings.TileDistance = mm;
    } else
        settings.WeedFrameDistance = std::min(mm, settings.MaxWeedFrameDistance);
    copiesChanged = true;
}

void dlg_cut::OnText(wxCommandEvent& event)
{
    wxASSERT(wxIsMainThread());
    if (!controlsReady)
        return;
    switch (event.GetId()) {
    case ID_COPIES:
        copies = std::max(1, readInt(ID_COPIES));
        restartPreview(kChangeDelayMs);
        break;
    case ID_LAPS:
    case ID_MARK_LAPS:
    case ID_PERFECT_CUT_LENGTH:
        restartPreview(kChangeDelayMs);
        enableApply(true);
        break;
    default:
        event.Skip();
        break;
    }
}

void dlg_cut::OnSpinDouble(wxSpinDoubleEvent& event)
{
    wxASSERT(wxIsMainThread());
    if (!controlsReady)
        return;
    // The length fields raise no text event of their own: a committed value
    // (Enter, leaving the field, an arrow step) arrives here, and runs what
    // the field's text change would.
    const int id = event.GetId();
    switch (id) {
    case ID_TILE_DISTANCE:
    case ID_WEED_DISTANCE:
        onDistance(id, readLength(id));
        restartPreview(kChangeDelayMs);
        break;
    case ID_STEP_LENGTH:
    case ID_STEP_WIDTH:
    case ID_STEP_OVERLAP:
    case ID_TEST_FEED:
    case ID_PATH_OVERLAP:
    case ID_POUNCE_DOWN:
    case ID_POUNCE_UP:
    case ID_BLADE_OFFSET:
        restartPreview(kChangeDelayMs);
        break;
    default:
        event.Skip();
        break;
    }
    enableApply(true);
}

void dlg_cut::OnSpinCtrl(wxSpinEvent& event)
{
    wxASSERT(wxIsMainThread());
    enableApply(true);
    event.Skip();
}

void dlg_cut::OnSlider(wxCommandEvent& event)
{
    wxASSERT(wxIsMainThread());
    if (event.GetId() == ID_PLUGIN_SLIDER) {
        forMatchingPlugins([this](driverPluginBase& plugin) {
            plugin.setTool(settings.Pen - 1);
            if (!connectCutter(this, document, *driver))
                return;
            driver->open();
            driver->sendCommand(plugin.getAttributesParameters(0));
            driver->close();
            // A refusal is told by the driver; a cutter that did not take
            // the settings is told here.
            if (driver->isError() && !driver->isRefused())
                document->notifyUser(document->_TR(kTextCutterUnreachable));
        });
    }
    enableApply(true);
}

void dlg_cut::destroyPluginPanels()
{
    wxASSERT(wxIsMainThread());
    // The plug-ins' pages follow the dialog's own three. The notebook lets go
    // of them first: a page the plug-in destroys would otherwise stay in the
    // notebook's list and be deleted a second time with it. The first page is
    // made current without an event, so that no removal changes the page and
    // calls the page handler of a dialog that is going.
    if (auto* notebook = dynamic_cast<wxNotebook*>(FindWindow(ID_NOTEBOOK))) {
        constexpr size_t ownPages = 3;
        if (notebook->GetPageCount() > ownPages)
            notebook->ChangeSelection(0);
        while (notebook->GetPageCount() > ownPages)
            notebook->RemovePage(notebook->GetPageCount() - 1);
    }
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
    wxASSERT(wxIsMainThread());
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

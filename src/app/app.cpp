#include "app/app.h"

#include "app/color_toolbar.h"
#include "app/crash_report.h"
#include "app/gui.h"
#include "app/message_box_question.h"
#include "app/object_manager.h"
#include "app/program_arguments.h"
#include "app/sketch.h"
#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/user_question.h"
#include "dlg/dlg_cutstatus.h"
#include "document/document_canvas.h"
#include "document/document_driver_owner.h"
#include "document/output_rotation.h"
#include "document/plot_file_dialog.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "import/design_readers_impl.h"
#include "import/vec_transfer.h"
#include "model/xml.h"
#include "platform/display_loss.h"
#include "platform/native_dialog.h"
#include "platform/termination_signals.h"
#include "platform/updater.h"
#include "platform/web_engine.h"
#include "widgets/worker_wait.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/sysopt.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#ifndef TRV_VERSION_STRING
#define TRV_VERSION_STRING "0.0.0"
#endif

namespace trv {

wxIMPLEMENT_DYNAMIC_CLASS(TrelvicApp, wxApp);

namespace {

// The work area's paint on a first start: the design is (about to be, the
// work area's own handler follows) on screen, so web pages may come.
void releaseWebEngineOnPaint(wxPaintEvent& event)
{
    event.Skip();
    platform::releaseWebEngine();
}

} // namespace

// The rest of a first start, waiting for the work area's first paint.
struct TrelvicApp::PendingStart {
    wxTimer timer;
    wxWeakRef<wxWindow> canvas;
    double weedDistanceMM = 0.0;
    bool painted = false;
};

// --- Log buffer --------------------------------------------------------------

void TrelvicApp::tvLogBuffer::DoLogTextAtLevel(wxLogLevel level, const wxString& msg)
{
    // Debug and trace messages are compiled out of release builds and kept
    // out of the report in the others.
    if (level >= wxLOG_Debug)
        return;
    constexpr std::size_t kKeep = 4u << 20;
    text += msg;
    text += wxS('\n');
    if (text.length() > kKeep)
        text.erase(0, text.length() - kKeep / 2);
}

// --- Inter-process classes ------------------------------------------------------

TrelvicApp::tvServer::~tvServer()
{
    delete connection;
}

wxConnectionBase* TrelvicApp::tvServer::OnAcceptConnection(const wxString&)
{
    // Only the last accepted connection is remembered.
    connection = new tvConnection;
    return connection;
}

TrelvicApp::tvClient::~tvClient()
{
    if (connection) {
        connection->Disconnect();
        delete connection;
        connection = nullptr;
    }
}

wxConnectionBase* TrelvicApp::tvClient::OnMakeConnection()
{
    return new tvConnection;
}

bool TrelvicApp::tvClient::connect(const wxString& host, const wxString& service, const wxString& topic)
{
    connection = static_cast<tvConnection*>(MakeConnection(host, service, topic));
    return connection != nullptr;
}

// --- Application ------------------------------------------------------------------

namespace {

// Set by the constructor when it switched GDK's OpenGL off for this process.
bool g_gdkGlSwitchedOff = false;

} // namespace

// The modal dialogs and message boxes open now, innermost last: a quit on a
// signal ends them first, since the frame cannot close under them.
class TrelvicApp::OpenModalDialogs : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;

protected:
    int Enter(wxDialog* dialog) override
    {
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
    }
};

namespace {

// Opens the file the command line names. The readers tell why a file that
// exists did not open; a name that names no file is told here (a script
// that cuts it learns why nothing was cut). False when nothing was opened.
bool openCommandLineFile(cTrelvic& document, const wxString& file)
{
    if (document.openFile(file, false))
        return true;
    if (file.empty() || !wxFileName::FileExists(file))
        document.notifyUser(document._TR(cTrelvic::TEXT_OPEN_FAILED) + wxS("\n") + file);
    return false;
}

} // namespace

TrelvicApp::TrelvicApp()
{
    wxHandleFatalExceptions(true);
    // Everything is drawn with cairo, never with OpenGL: GDK need not load
    // the OpenGL driver to choose its visuals, which on a software-rendered
    // display was most of the start-up time. Made before the toolkit starts
    // GTK; a GDK_GL setting of the user's own is left alone.
    if (!std::getenv("GDK_GL") && setenv("GDK_GL", "disable", 1) == 0)
        g_gdkGlSwitchedOff = true;
}

TrelvicApp::~TrelvicApp() = default;

TrelvicApp* TrelvicApp::get()
{
    return dynamic_cast<TrelvicApp*>(wxApp::GetInstance());
}

bool TrelvicApp::OnInit()
{
    // GTK has read the setting: programs started from here do not inherit it.
    if (g_gdkGlSwitchedOff) {
        unsetenv("GDK_GL");
        g_gdkGlSwitchedOff = false;
    }

    // 1. The name of the per-user data folder and of everything below it.
    SetAppName(wxS("Trelvic2"));

    // 2. Switches.
    parseCommandLine(wxString());

    // The log buffer comes before the configuration check, so that what the
    // check logs lands in the crash log instead of a second message box.
    logTarget = new tvLogBuffer;
    wxLog::SetActiveTarget(logTarget);
    wxLog::Suspend();

    // 3. Sockets and the configuration pre-read, except for the hand-over
    // to the drawing program, which leaves the configuration alone.
    bool firstStart = false;
    unsigned long startDesignNumber = 0;
    if (!commandLine.sketchExport) {
        wxSocketBase::Initialize();
        if (!preReadConfig(firstStart, startDesignNumber)) {
            OnExit();
            return false;
        }
    }

    // 5. Kept for the inter-process classes.
    serviceName = wxS("4444");

    // 6. One fixed user-interface language; texts come from our own
    // translation files. Numbers are read and written with a point.
    locale = new wxLocale;
    locale->Init(wxLANGUAGE_ENGLISH_UK, wxLOCALE_LOAD_DEFAULT);
    std::setlocale(LC_NUMERIC, "C");

    // 7. Quit at once: no document, no window, nothing written.
    if (commandLine.quit) {
        OnExit();
        return false;
    }

    // 8. Toolkit services: resource packages are zip archives.
    SetUseBestVisual(true, true);
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxInitAllImageHandlers();
    // Files read through the virtual file system (the help pages and their
    // pictures) get their type from the toolkit's table of HTML and picture
    // extensions, not from the desktop's MIME database, whose loading on the
    // help book's first file was a large part of the start-up time.
    wxSystemOptions::SetOption(wxS("filesys.no-mimetypesmanager"), 1);
    installSignalHandlers();

    // 9. The document, its hooks, and its initialisation (which makes the
    // main frame outside the hand-over road).
    document = new cTrelvic(this);
    document->setFrameFactory(&cGui::createMainFrame);
    document->setObjectManagerFactory(&objectmgr::createForDocument);
    if (messageSink)
        document->setMessageSink(messageSink);
    cTrelvic* doc = document;
    document->setDriverLookup([doc](const wxString& manufacturer, const wxString& model) {
        cDocumentDriverOwner owner(doc);
        cDriver driver(&owner);
        driver.loadDriver(manufacturer, model);
        return cTrelvic::DriverNames{driver.getPluginDriver(), driver.getSpecial()};
    });
    document->setDesignReaders(makeDesignReaders());
    question = std::make_unique<cMessageBoxQuestion>();
    questionRelay = std::make_unique<cUserQuestionRelay>(*question);
    cDocumentDriverOwner::setDefaultUserQuestion(questionRelay.get());
    plotFileDialog = std::make_unique<cPlotFileDialog>(*document);
    Com::setDefaultPlotFileChooser(plotFileDialog.get());
    if (commandLine.sketchExport)
        document->openTrelvicSketch(true);
    if (!document->init(firstStart)) {
        OnExit();
        return false;
    }

    // 10. Hand the design to the drawing program and end. The start-up
    // succeeds, so that the process ends with the hand-over's own status
    // (OnRun runs no loop; the toolkit's exit then runs OnExit): a start-up
    // that fails always ends with status 255, successful hand-overs too.
    if (commandLine.sketchExport) {
        sketchExitCode = runSketchExport() ? 0 : 1;
        return true;
    }

    // 11. Main road.
    cGui* gui = document->getGui();
    if (!gui) {
        OnExit();
        return false;
    }

    // 12. to 14. Placement and the design.
    const wxString startDesign = commandLine.file.empty() ? startDesignPath(startDesignNumber) : commandLine.file;
    gui->restorePlacement();
    // A box shown while the file to be cut at once opens would wait for OK
    // with the cut behind it: what the opening tells waits for the cut.
    if (commandLine.cut)
        document->setMessageSink([this](const wxString& text) { heldNotices.push_back(text); });
    if (commandLine.import)
        document->importDesign(false, false);
    else if (!commandLine.file.empty())
        openCommandLineFile(*document, commandLine.file);
    else
        document->openFile(startDesign, false);
    if (commandLine.cut)
        document->setMessageSink(messageSink);

    // 15. Size switches (display unit to millimetres).
    commandLine.width = document->convertFromUnit(commandLine.width);
    commandLine.height = document->convertFromUnit(commandLine.height);
    const double weedDistanceMM =
        commandLine.weedDistanceMM([doc](double v) { return doc->convertFromUnit(v); });
    if (commandLine.height > 1.0 && commandLine.width > 1.0) {
        document->setImageDimensions(commandLine.width, commandLine.height);
        gui->refreshSizeFields();
    }

    // 16. and 17. Show.
    if (firstStart)
        gui->Centre(wxBOTH);
    gui->Show(true);
    if (DocumentCanvas* canvas = gui->getCanvas())
        canvas->zoomToFit();
    gui->refreshLayout();
    gui->refreshColorToolBar();
    if (ColorToolBar* bar = gui->getColorToolBar())
        bar->Refresh(true);

    // 18. to 22. On a first start the cutter setup opens once the work area
    // has painted the design: making the dialog takes about as long as the
    // rest of the start, and the design waited for it. A frame that is
    // never painted (kept off the screen) gets it after a moment all the
    // same.
    if (!firstStart) {
        finishStart(false, weedDistanceMM);
        return true;
    }
    pendingStart = std::make_unique<PendingStart>();
    pendingStart->weedDistanceMM = weedDistanceMM;
    if (auto* canvas = dynamic_cast<wxWindow*>(gui->getCanvas())) {
        pendingStart->canvas = canvas;
        canvas->Bind(wxEVT_PAINT, &TrelvicApp::onFirstStartPaint, this);
    }
    // Never run from the timer's own event: the run deletes the timer.
    pendingStart->timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CallAfter([this] { runPendingStart(); }); });
    pendingStart->timer.StartOnce(kFirstStartPaintWaitMs);
    return true;
}

void TrelvicApp::onFirstStartPaint(wxPaintEvent& event)
{
    event.Skip(); // the work area's own handler draws
    if (!pendingStart || pendingStart->painted)
        return;
    pendingStart->painted = true;
    // After this paint has reached the screen.
    CallAfter([this] { runPendingStart(); });
}

void TrelvicApp::runPendingStart()
{
    if (!pendingStart)
        return;
    // A dialog the user opened meanwhile (Ctrl+O as the design appeared)
    // runs its own loop: the setup comes once it is closed, not over it.
    if (modalDialogs && !modalDialogs->open.empty() && !quitting) {
        pendingStart->timer.StartOnce(kFirstStartDialogWaitMs);
        return;
    }
    std::unique_ptr<PendingStart> start = std::move(pendingStart);
    start->timer.Stop();
    if (start->canvas)
        start->canvas->Unbind(wxEVT_PAINT, &TrelvicApp::onFirstStartPaint, this);
    // A signal that closed the frame meanwhile leaves the setup for the next
    // start, which is a first start again.
    if (quitting || !document || !document->getGui())
        return;
    finishStart(true, start->weedDistanceMM, start->painted);
}

void TrelvicApp::finishStart(bool firstStart, double weedDistanceMM, bool painted)
{
    cGui* gui = document->getGui();

    // 18. First start: the cutter selection, then the settings on disk.
    if (firstStart) {
        // Where the work area has not painted yet, the dialog's page waits
        // until it has (or, where it never does, until the dialog has ended).
        wxWeakRef<wxWindow> canvas = painted ? nullptr : dynamic_cast<wxWindow*>(gui->getCanvas());
        if (canvas) {
            platform::holdWebEngine();
            canvas->Bind(wxEVT_PAINT, &releaseWebEngineOnPaint);
        }
        wxCommandEvent none;
        gui->OnSelectCutter(none);
        if (canvas)
            canvas->Unbind(wxEVT_PAINT, &releaseWebEngineOnPaint);
        platform::releaseWebEngine();
        if (document->getGui()) {
            // GTK may be left waiting for the window system's answer to a
            // size request of the frame made while the setup was up: until
            // the window's size changes it lays nothing out again, so a
            // button that gets a new text later (Ctrl+0, the cutter panel)
            // shows none. A step of one pixel and back gives it that answer;
            // the frame keeps its size.
            const wxSize size = gui->GetSize();
            gui->SetSize(wxSize(size.x, size.y + 1));
            gui->SetSize(size);
            document->saveConfig();
            gui->saveConfig();
        }
    }

    // 19. Title; the reports of an earlier crash; 20. update check.
    if (document->getGui())
        gui->updateTitle();
    showPendingCrashReports();
    checkForUpdates(false);

    // 21. Cut at once.
    if (commandLine.cut) {
        // A design read only in part is shown, never cut unattended; a file
        // that did not open leaves nothing to cut.
        const bool cut =
            document->getGui() && document->hasPaths() && gui->canCut() && !document->isDesignIncomplete();
        if (cut)
            runCommandLineCut(commandLine.weedingFrame, weedDistanceMM, commandLine.stopAfterCut);
        for (const wxString& text : std::exchange(heldNotices, {}))
            if (!quitting && document->getGui())
                document->notifyUser(text);
        if (!cut)
            return;
    }

    // 22.
    if (document->getGui()) {
        gui->refreshTilePanel();
        gui->refreshCutterPanel();
    }
}

int TrelvicApp::OnRun()
{
    // A signal that came while the start-up still ran (during the cut of the
    // cut switch, say) has closed the frame already: no loop is left to run.
    if (quitting) {
        DeletePendingObjects();
        return 0;
    }
    if (sketchExitCode)
        return *sketchExitCode;
    return wxApp::OnRun();
}

int TrelvicApp::OnExit()
{
    // Every step tests and clears its field: a second run releases nothing
    // twice.
    updaters.clear();
    if (pendingStart && pendingStart->canvas)
        pendingStart->canvas->Unbind(wxEVT_PAINT, &TrelvicApp::onFirstStartPaint, this);
    pendingStart.reset();
    terminationSignals.reset();
    quitTimer.reset();
    if (document) {
        // Before the plug-ins go: a cancelled cutter wait may still use one.
        cWorkerWait::finishLeftover();
        document->shutdown();
        delete document;
        document = nullptr;
    }
    if (questionRelay) {
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        Com::setDefaultPlotFileChooser(nullptr);
        plotFileDialog.reset();
        questionRelay.reset();
        question.reset();
    }
    if (locale) {
        delete locale;
        locale = nullptr;
    }
    wxHandleFatalExceptions(false);
    removeLogTarget();
    return wxApp::OnExit();
}

void TrelvicApp::removeLogTarget()
{
    if (!logTarget)
        return;
    logTarget->Clear();
    wxLog* old = wxLog::SetActiveTarget(nullptr);
    if (old != logTarget)
        wxLog::SetActiveTarget(old); // somebody else's target took over: leave theirs
    delete logTarget;
    logTarget = nullptr;
}

void TrelvicApp::OnFatalException()
{
    generateDebugReport(wxDebugReport::Context_Exception, wxS("crash"));
}

void TrelvicApp::MacOpenFile(const wxString& path)
{
    if (document)
        document->openFile(path, true);
}

void TrelvicApp::parseCommandLine(const wxString& commandString)
{
    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(argumentAsFileName(argv[i]));
    commandLine.parse(args, commandString);
}

// --- Start-up steps ------------------------------------------------------------------

bool TrelvicApp::preReadConfig(bool& firstStart, unsigned long& startDesignNumber)
{
    firstStart = true;
    startDesignNumber = 0;
    const wxString path = cConfigFile::getPath();
    const MessageSink tell = [this](const wxString& text) { showMessage(text); };
    // A file that does not parse, or is not ours, is kept aside and the
    // user is told, here and only here: the document's own check then
    // finds no file.
    switch (cConfigFile::check(path, tell)) {
    case cConfigFile::State::Missing:
    case cConfigFile::State::KeptAside:
        return true;
    case cConfigFile::State::Unusable:
        return false;
    case cConfigFile::State::Usable:
        break;
    }
    xml store;
    store.disableMulti(true);
    store.open(path);
    store.traverse(wxS("Config"), wxS(""), wxS(""));
    store.get(wxS("FirstTime"), &firstStart);
    store.get(wxS("did"), &startDesignNumber);
    store.close();
    // A configuration that never finished its first start is replaced by
    // the defaults; the file is kept aside, never deleted. When it cannot
    // be moved it is read as it stands (the log says why).
    if (firstStart)
        cConfigFile::putAside(path, wxS("It does not record a finished first start (FirstTime)."), tell);
    return true;
}

wxString TrelvicApp::startDesignPath(unsigned long startDesignNumber)
{
    // The start designs lie in the resources folder.
    const wxString folder = xml::getResDir() + wxFileName::GetPathSeparator();
    if (startDesignNumber != 0) {
        const wxString numbered = folder + wxString::Format("tv%lu.ai", startDesignNumber);
        if (wxFileName::FileExists(numbered))
            return numbered;
    }
    return folder + wxS("tv.ai");
}

bool TrelvicApp::runSketchExport()
{
    // A file that does not open is no design to hand over: the drawing
    // program would start on an empty one.
    if (!openCommandLineFile(*document, commandLine.file))
        return false;
    wxString error;
    const bool written = writeSketchExchange(*document, &error);
    if (!written)
        wxLogError("Cannot write %s: %s", sketchExchangePath(*document), error);
    // An argument vector: the file name is never read by a shell.
    const bool started = startProgram(sketchArguments(written ? sketchExchangePath(*document) : wxString()));
    if (!started)
        document->notifyUser(sketchNotStartedText(*document));
    return written && started;
}

void TrelvicApp::runCommandLineCut(bool weedingFrame, double weedDistanceMM, bool stopAfterCut)
{
    // Unattended: the job's own progress dialog is all that shows, and the
    // program keeps running afterwards. The layer's rotation is baked into
    // the coordinates for the job and turned back, as for every cut.
    if (!document)
        return;
    cOutputRotation rotation(*document);
    cCut job(document);
    job.setImageScale(document->getImageScale());
    job.setWeedFrame(weedingFrame);
    job.setWeedFrameDistance(weedDistanceMM);
    // Without the switch the head goes back to the origin, whatever the
    // configuration says.
    job.useEndPosition(stopAfterCut);
    // The after-page dialog when the settings ask for it, over the frame.
    cGui* frame = document->getGui();
    dialogs::CutStatusDialogFactory statusDialog(frame, frame ? frame->getDialogPosition() : wxDefaultPosition);
    job.setCutStatusDialog(&statusDialog);
    job.startCutting();
}

void TrelvicApp::showPendingCrashReports()
{
    const std::vector<wxString> pending = cCrashReport::takePending();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        cSavedCrashReport report;
        if (!report.load(pending[i]))
            continue; // removed meanwhile, or no archive of ours: nothing to show
        // The user sees what the report holds, may leave members out, or
        // drop it with Cancel.
        const bool kept = wxDebugReportPreviewStd().Show(report);
        if (quitRequested) {
            // The quit ended the preview, not the user: the next start asks
            // again about this report and the ones after it.
            for (std::size_t j = i; j < pending.size(); ++j)
                cCrashReport::remember(pending[j]);
            return;
        }
        if (!kept) {
            report.discard();
            continue;
        }
        const wxString archive = report.getArchive();
        if (!report.keep()) {
            showMessage(wxString::Format(document->_TR(TEXT_CRASH_REPORT_NOT_REWRITTEN), archive));
            continue;
        }
        const wxString folder = wxFileName(archive).GetPath();
        wxString text = cCrashReport::isDesktopFolder(folder)
                            ? wxString::Format("Report saved on the desktop as \"%s\"", archive)
                            : wxString::Format(document->_TR(TEXT_CRASH_REPORT_SAVED), archive);
        text += wxS("\n\n") + document->_TR(TEXT_CRASH_REPORT_REQUEST);
        showMessage(text);
    }
}

// --- Update check ------------------------------------------------------------------------

void TrelvicApp::checkForUpdates(bool asked)
{
    wxString feed;
    xml store;
    store.open(cConfigFile::getPath());
    store.traverse(wxS("Config"), wxS(""), wxS(""));
    store.get(wxString(kUpdateFeedKey), feed);
    store.close();
    if (feed.empty()) {
        if (asked)
            showMessage(document ? document->_TR(TEXT_NO_UPDATE_FEED) : wxString());
        return;
    }
    auto updater = std::make_unique<SparkleAutoUpdater>(
        feed, wxS(TRV_VERSION_STRING), [this, asked](const UpdateCheckResult& r) { onUpdateResult(r, asked); },
        updateFetch);
    updater->checkForUpdates();
    // Kept until the program ends, like the check it runs.
    updaters.push_back(std::move(updater));
}

void TrelvicApp::onUpdateResult(const UpdateCheckResult& result, bool asked)
{
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::NewerVersion: {
        wxString text = wxString::Format(document ? document->_TR(TEXT_UPDATE_AVAILABLE) : wxString("%s %s"),
                                         result.version, wxS(TRV_VERSION_STRING));
        if (!result.link.empty())
            text += wxS("\n\n") + result.link;
        showMessage(text);
        break;
    }
    case UpdateCheckResult::Outcome::UpToDate:
        wxLogMessage("Update check: %s is the newest version.", wxS(TRV_VERSION_STRING));
        // The start-up's check keeps quiet about it; the user who asked is answered.
        if (asked && document) {
            wxString text = document->_TR(TEXT_UP_TO_DATE);
            text.Replace(wxS("%s"), wxS(TRV_VERSION_STRING));
            showMessage(text);
        }
        break;
    case UpdateCheckResult::Outcome::Failed:
        wxLogWarning("Update check: %s", result.error);
        if (asked && document)
            showMessage(document->_TR(TEXT_UPDATE_CHECK_FAILED) + wxS("\n\n") + result.error);
        break;
    }
}

// --- Command strings ----------------------------------------------------------------------

bool TrelvicApp::executeCommandString(const wxString& command)
{
    if (!document)
        return true;
    const cCommandString c = cCommandString::parse(command);
    if (!c.hasFields) {
        document->openFile(c.file, true);
        return true;
    }
    if (c.import == 1)
        document->importDesign(false, false);
    else
        document->openFile(c.file, true);

    cGui* gui = document->getGui();
    const double width = document->convertFromUnit(c.width);
    const double height = document->convertFromUnit(c.height);
    if (height > 1.0 && width > 1.0) {
        document->setImageDimensions(width, height);
        if (gui)
            gui->refreshSizeFields();
    }
    if (gui)
        gui->Show(true);

    if (c.cut == 1) {
        if (!gui || !gui->canCut() || document->isDesignIncomplete())
            return true;
        // The distance of a command string is in millimetres already.
        runCommandLineCut(c.weedingFrame != 0, c.weedDistance, c.stopAfterCut == 1);
    }

    if (c.quit == 1) {
        wxHandleFatalExceptions(false);
        document->setQuit(true);
        // The frame's quit path saves and destroys it; the toolkit then ends
        // the main loop and runs OnExit once the window is gone, so the
        // document outlives every event of the closing frame.
        if (gui)
            gui->Close(false);
        else
            ExitMainLoop();
    }
    return false;
}

// --- Crash report -----------------------------------------------------------------------------

void TrelvicApp::generateDebugReport(wxDebugReport::Context context, const wxString&)
{
    // Runs inside the fatal-signal handler: no window is shown here; the
    // next start tells the user where the report lies.
    cCrashReport::Contents contents;
    contents.logText = logTarget ? logTarget->GetText() : wxString();
    contents.configPath = document && !document->getUserDataPath().empty()
                              ? document->getUserDataPath() + wxFileName::GetPathSeparator() + wxS("config.xml")
                              : cConfigFile::getPath();
    contents.lastFile = document ? document->getFileName() : wxString();
    cCrashReport::write(context, contents, std::time(nullptr));
}

// --- Messages and signals ------------------------------------------------------------------------

void TrelvicApp::showMessage(const wxString& text) const
{
    if (messageSink) {
        messageSink(text);
        return;
    }
    wxMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE, GetTopWindow());
}

void TrelvicApp::installSignalHandlers()
{
    // The handlers are called from the event loop, not inside the signal,
    // so they may close windows; once for a burst of signals, however many
    // came. They run in a modal dialog's loop too; the dialogs open then
    // are known from the hook.
    modalDialogs = std::make_unique<OpenModalDialogs>();
    modalDialogs->Register();
    terminationSignals = std::make_unique<platform::TerminationSignals>([this] { onTerminateSignal(); });
    // The session's end may take the display before any signal comes. No
    // window can be closed then: the program marks its end, so that a port
    // without a job's own stop flag writes nothing more, and ends; the
    // system resets a job's connection to its cutter as the process ends,
    // so that nothing it still held reaches the cutter.
    platform::onDisplayLoss({});
    // A wait on a cutter ends with the signal, not with the cutter's limit.
    cWorkerWait::setQuitFlag(&platform::terminationFlag());
}

bool TrelvicApp::closeGrabbingWindows()
{
    std::vector<wxTopLevelWindow*> grabbing;
#ifdef __WXGTK__
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(window); top && top->IsGrabbed())
            grabbing.push_back(top);
    for (wxTopLevelWindow* top : grabbing) {
        top->RemoveGrab();
        top->Close(true);
    }
#endif
    return !grabbing.empty();
}

bool TrelvicApp::closeForeignDialogs() const
{
    std::vector<void*> own;
    for (wxWindow* window : wxTopLevelWindows)
        own.push_back(window->GetHandle());
    if (modalDialogs)
        for (wxDialog* dialog : modalDialogs->open)
            own.push_back(dialog->GetHandle());
    return platform::closeForeignDialogs(own) > 0;
}

void TrelvicApp::onTerminateSignal()
{
    // Once a quit is under way it looks again on its own until the program
    // has ended; a further signal would only answer a dialog the last look
    // has ended already but whose loop has not yet given back.
    if (!quitRequested)
        quitOnSignal();
}

void TrelvicApp::quitOnSignal()
{
    quitRequested = true;
    // Only the innermost event loop can be ended (the toolkit ignores the
    // end of a loop that runs below another). A window that holds the input
    // in a loop of its own is closed first (the help viewer does so when a
    // modal dialog opens it); then the innermost dialog still open is
    // answered "cancel", one at each look, a tenth of a second apart. The
    // frame closes once none is left, and until the program has ended the
    // quit goes on looking, so that a dialog the code after one of them
    // opens is ended too, as is the message of a cut the closing frame
    // stopped. A box GTK shows on its own over a dialog (the file chooser's
    // error box) runs its loop above the dialog's: it is answered first.
    bool dialogsOpen = closeGrabbingWindows();
    if (!dialogsOpen)
        dialogsOpen = closeForeignDialogs();
    if (!dialogsOpen && modalDialogs && !modalDialogs->open.empty()) {
        wxDialog* dialog = modalDialogs->open.back();
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else
            platform::closeNativeDialog(dialog->GetHandle()); // a message box in GTK's own loop
        dialogsOpen = true;
    }
    if (!quitTimer) {
        quitTimer = std::make_unique<wxTimer>();
        quitTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { quitOnSignal(); });
    }
    quitTimer->StartOnce(kQuitLookMs);
    // A job under way stops on the signal by itself; the frame, whose
    // windows the job's road may still use, goes once it has returned.
    if (dialogsOpen || quitting || cCut::isJobUnderWay())
        return;
    quitting = true;
    cGui* gui = document ? document->getGui() : nullptr;
    // The quit path: the frame stores its geometry and settings and goes;
    // the loop then ends and OnExit saves the document's settings.
    if (gui)
        gui->Close(true);
    else
        ExitMainLoop();
    // The frame goes at the next idle time, which nothing else may bring
    // about while the program sits in the background.
    wxWakeUpIdle();
}

} // namespace trv

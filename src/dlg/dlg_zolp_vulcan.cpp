// The camera contour-cut dialog: construction, panes, refresh thread, jog
// timer, close and destruction.

#include "dlg/dlg_zolp_vulcan.h"

#include "help/help_panel.h"
#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "camera/video_capture.h"
#include "cut/cut.h"
#include "cut/cut_registration.h"
#include "device/driver.h"
#include "dlg/camera_panel.h"
#include "cut/cutter_connect.h"
#include "dlg/inline_help.h"
#include "document/document_frame.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/xml.h"
#include "platform/power.h"
#include "widgets/gui_helper.h"

#include <wx/appprogress.h>
#include <wx/aui/framemanager.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace trv::dialogs {

// Builds the camera contour-cut dialog, keeps its panes repainted and takes everything down again.
// The constructor obtains the cutting job with its driver and opens the port first; only then does
// it create the window, panes, jog timer, key filter and refresh thread, so a cutter that cannot
// be reached leaves no window and sets cancelled. The refresh thread shares just the atomic flags
// liveView and stopRefresh with the main thread and queues its repaints there. The jog timer sends
// headPosition to the cutter. OnClose saves the settings and asks the thread to stop; the
// destructor waits for it before releasing anything.
wxIMPLEMENT_CLASS(dlg_zolp_vulcan, wxDialog);

namespace {

// Function-local static: it is built on first use, so setSleeper also works from another file's
// static initialisation. One sleeper serves all dialogs of the process.
dlg_zolp_vulcan::Sleeper& sleeperSlot()
{
    static dlg_zolp_vulcan::Sleeper sleeper;
    return sleeper;
}

dlg_zolp_vulcan::CameraProbe& probeSlot()
{
    static dlg_zolp_vulcan::CameraProbe probe;
    return probe;
}

// The V4L2 device with that index opens.
bool probeDevice(int index)
{
    psd::VideoCapture capture;
    const bool ok = capture.open(index, cv::CAP_V4L2) && capture.isOpened();
    capture.release();
    return ok;
}

// Rounds of the refresh thread (ms) and how often it looks for its end.
constexpr int kRefreshRoundMs = 500;
constexpr int kRefreshCheckMs = 50;

} // namespace

void dlg_zolp_vulcan::setSleeper(Sleeper sleeper)
{
    sleeperSlot() = std::move(sleeper);
}

// An empty Sleeper, the initial state, falls back to the clock; setting an empty one again
// restores that.
void dlg_zolp_vulcan::sleep(int ms)
{
    if (sleeperSlot())
        sleeperSlot()(ms);
    else
        wxMilliSleep(static_cast<unsigned long>(ms));
}

void dlg_zolp_vulcan::setCameraProbe(CameraProbe probe)
{
    probeSlot() = std::move(probe);
}

dlg_zolp_vulcan::dlg_zolp_vulcan(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style, cTrelvic* doc)
    : wxThreadHelper(wxTHREAD_JOINABLE), document(doc)
{
    // True means that the next Start begins a new run; resumesAtStart reports the opposite.
    centreFirstMark = true;
    layerRotation = document->getCurrentLayer()->getRotation();
    platform::PowerBlocker power("Trelvic is sending data to machine.");

    // The progress indicator needs a window; it is made on the dialog once
    // that exists (a no-op on this toolkit, kept for the platforms that show it).
    designFileName = document->getFileName();
    guiHelper = new cGuiHelper();
    cameraCount = countCameras();

    cutJob = new cCut(document);
    cutJob->setZOLP(RegistrationMode::camera(this));
    // The driver comes from the job and is not deleted separately: the destructor closes it,
    // deletes cutJob and then just clears this pointer.
    driver = cutJob->getDriver();

    // Cancel of the wait for a network cutter ends the dialog untold.
    if (!connectCutter(parent, document, *driver)) {
        // Leaving before Create keeps the window, timer and filter pointers null, which the
        // destructor checks for. The caller has to ask isCancelled before showing the dialog.
        cancelled = true;
        return;
    }
    if (!startPort()) {
        driver->close();
        if (!driver->isRefused()) // a refusal has been told by the driver
            wxMessageBox(document->_TR(33), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        cancelled = true;
        return;
    }
    Create(parent, id, title, pos, size, style);
    progressIndicator = new wxAppProgressIndicator(this, 100);
    progressIndicator->Pulse();

    // Create has run createPanes by now, so the panel exists. The detector belongs to the panel
    // and is only borrowed here.
    if (cameraPanel && cameraPanel->getDetector())
        detector = cameraPanel->getDetector();

    jogTimer = new wxTimer(this, ID_JOGTIMER);
    jogTimer->Start(200);

    // The filter keeps the raw panel and driver pointers, so it is made once both are there.
    keyFilter = new KeyEventFilter(this, cameraPanel, driver);
    wxEvtHandler::AddFilter(keyFilter);

    initControls();

    if (CreateThread(wxTHREAD_JOINABLE) == wxTHREAD_NO_ERROR)
        GetThread()->Run();

    // Until this is set, the thread already running gets 0 from refreshRound and asks for no
    // repaint, so none is queued while the controls are still being set up.
    liveView = true;
    if (detector)
        detector->setSymbolRadius(markDiameter / 2);
}

bool dlg_zolp_vulcan::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // Stops command events of the controls from propagating past the dialog to its parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style | wxWANTS_CHARS, wxDialogNameStr);
    createPanes();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

int dlg_zolp_vulcan::countCameras()
{
    // The conditional yields a temporary function object, whose life the const reference extends
    // to the end of this method.
    const CameraProbe& probe = probeSlot() ? probeSlot() : CameraProbe(probeDevice);
    // Counting ends at the first index that fails, so the result is also the length of the gapless
    // run from 0: if 0 and 2 open but 1 does not, the count is 1.
    for (int index = 0; index < 3; ++index)
        if (!probe(index))
            return index;
    return 3;
}

wxString dlg_zolp_vulcan::helpBase() const
{
    return inlineHelpBase(document->getLanguage(), "index.htm");
}

void dlg_zolp_vulcan::createPanes()
{
    auiManager = new wxAuiManager(this, wxAUI_MGR_DEFAULT);

    cameraPanel = new CameraPanel(this);
    cameraPanel->SetWindowStyle(cameraPanel->GetWindowStyle() | wxWANTS_CHARS);
    auiManager->AddPane(cameraPanel, wxAuiPaneInfo()
                                         .Name("camera")
                                         .PaneBorder(false)
                                         .Left()
                                         .Floatable(false)
                                         .Gripper(false)
                                         .CaptionVisible(false)
                                         .Resizable(false));

    // When createSettingsPage returns null, the dialog goes on with the camera and help panes
    // alone. Equal best, minimum and maximum widths hold this pane at 300 px, while -1 leaves the
    // height open.
    if (wxWindow* settings = createSettingsPage(this))
        auiManager->AddPane(settings, wxAuiPaneInfo()
                                          .Name("settings")
                                          .PaneBorder(false)
                                          .Centre()
                                          .Floatable(false)
                                          .Gripper(false)
                                          .CaptionVisible(false)
                                          .BestSize(settingsPaneWidth, -1)
                                          .MinSize(settingsPaneWidth, -1)
                                          .MaxSize(settingsPaneWidth, -1)
                                          .Resizable(false));

    auiManager->AddPane(new HelpPanel(this), wxAuiPaneInfo()
                                                 .Name("help")
                                                 .PaneBorder(false)
                                                 .Right()
                                                 .CaptionVisible(false)
                                                 .Resizable(true)
                                                 .Floatable(false)
                                                 .Gripper(false)
                                                 .BestSize(260, -1)
                                                 .MinSize(260, -1)
                                                 .MaxSize(260, -1)
                                                 .Fixed());
    // Panes added to the manager are laid out only by this call, so it follows the last AddPane.
    auiManager->Update();

    const wxString base = helpBase();
    if (auto* help = dynamic_cast<HelpPanel*>(FindWindow(HelpPanel::ID_PANEL))) {
        help->setHomePage(base + "zolp.htm");
        help->loadPage(base + "zolp.htm");
    }
}

void dlg_zolp_vulcan::focusCameraPanel()
{
    if (cameraPanel)
        cameraPanel->SetFocus();
}

void dlg_zolp_vulcan::markPathsInRange(bool mark, const tvRange& range)
{
    // Shared by both loops, so image paths and registration marks get the same range test. Going
    // through markedPaths rather than setting the bit directly is what lets the destructor undo
    // just this dialog's changes.
    auto visit = [&](cPath& path) {
        if (!document->getOutputPathRange(path).unionRange(range))
            return;
        if (mark)
            markedPaths.mark(path);
        else
            markedPaths.unmark(path);
    };
    for (cPath& path : document->getImagePaths())
        visit(path);
    if (cSelection* selection = document->getSelection())
        for (cPath& path : selection->getRegmarks())
            visit(path);
}

// Starting from 0, the fourth live call returns 1 and the fifth returns 2. The counter then goes
// to 0 and straight on to 1, so from there each kind of repaint comes every four rounds, about two
// seconds at 500 ms a round. While the live view is off the counter stands still.
int dlg_zolp_vulcan::refreshRound(int& counter, bool live)
{
    if (!live)
        return 0;
    int what = 0;
    if (counter == 3)
        what = 1;
    if (counter == 4) {
        what = 2;
        counter = 0;
    }
    ++counter;
    return what;
}

void dlg_zolp_vulcan::askRepaint(int what)
{
    // Runs on the main thread (handed over by the refresh thread).
    if (what == 1) {
        // Update paints the dialog at once, whereas the camera panel below is only invalidated and
        // painted with the next paint event.
        Refresh(true);
        Update();
    } else if (what == 2 && cameraPanel) {
        cameraPanel->Refresh(true);
    }
}

wxThread::ExitCode dlg_zolp_vulcan::Entry()
{
    int counter = 0;
    while (!stopRefresh && !GetThread()->TestDestroy()) {
        const int what = refreshRound(counter, liveView);
        // CallAfter may be called from a worker thread and queues the lambda on this dialog. Calls
        // still pending when the dialog is destroyed are dropped with it, so the captured pointer
        // is not used afterwards.
        if (what)
            CallAfter([this, what] { askRepaint(what); });
        // The round is slept in ten naps of 50 ms, so a stop request is noticed after about one
        // nap and the destructor's Wait stays short. These naps use the real clock, not the
        // sleeper.
        for (int waited = 0; waited < kRefreshRoundMs && !stopRefresh; waited += kRefreshCheckMs)
            wxThread::Sleep(kRefreshCheckMs);
    }
    return nullptr;
}

void dlg_zolp_vulcan::OnTimer(wxTimerEvent&)
{
    if (!cameraPanel || !cameraPanel->isKeyboardJogging() || !driver || !driver->isUseJogTimer())
        return;
    cameraPanel->showTimeIcon(true);
    driver->initialise();
    // Read before moveTo, so that headMoveSent gets the point the head leaves as well as its
    // target. This move bypasses moveHead and has to be noted by hand, or later waits would not
    // reckon with it.
    const tvPoint from = driver->getLastMovePoint();
    driver->moveTo(headPosition.x, headPosition.y);
    headMoveSent(from, headPosition);
    cameraPanel->showTimeIcon(false);
}

void dlg_zolp_vulcan::OnClose(wxCloseEvent&)
{
    if (detector)
        detector->enableContourScreen(false);
    saveConfig();
    liveView = false;
    // Only a request: the thread is joined in the destructor. Setting it there again covers a
    // dialog destroyed without a close event.
    stopRefresh = true;
    if (IsModal())
        EndModal(1);
}

dlg_zolp_vulcan::~dlg_zolp_vulcan()
{
    // The refresh thread reads liveView and asks for repaints of the panes:
    // it ends before they go.
    stopRefresh = true;
    // Null when the constructor returned early and made no thread.
    if (wxThread* thread = GetThread())
        thread->Wait();

    if (auiManager) {
        // wxAuiManager hooks itself into the window it manages, so it has to be detached before it
        // is deleted.
        auiManager->UnInit();
        delete auiManager;
        auiManager = nullptr;
    }
    if (cameraPanel) {
        cameraPanel->Destroy();
        cameraPanel = nullptr;
        // The detector goes with the panel that owns it, so the borrowed pointer is cleared too.
        detector = nullptr;
    }
    if (keyFilter) {
        // wxWidgets keeps the bare pointer in its process-wide filter list; deleting the filter
        // first would leave events going to freed memory.
        wxEvtHandler::RemoveFilter(keyFilter);
        delete keyFilter;
        keyFilter = nullptr;
    }
    delete guiHelper;
    guiHelper = nullptr;
    document->restorePathsRotation();
    // Only what this dialog took out of the cut: bit 0x40 is also the user's
    // own "do not cut".
    markedPaths.restore();
    if (auto layer = document->getCurrentLayer(); layer->getTiles())
        layer->getTiles()->getFreeTiles().clear();
    if (jogTimer) {
        jogTimer->Stop();
        delete jogTimer;
        jogTimer = nullptr;
    }
    // The port is closed while the job that owns the driver still exists. After a failed startPort
    // this is a second close.
    if (driver)
        driver->close();
    delete cutJob;
    cutJob = nullptr;
    driver = nullptr;
    // Nothing here may yield: the event loop deletes the windows scheduled
    // for it, and on a quit (a closed frame, SIGTERM) the frame is one of
    // them, which deletes this dialog once more as its child.
    if (progressIndicator) {
        progressIndicator->SetValue(0);
        progressIndicator->Reset();
        delete progressIndicator;
        progressIndicator = nullptr;
    }
    // Follows the restoring of rotation and cut marks above, so the range and the frame's layout
    // reflect the document as the dialog leaves it.
    document->updateImageRange(true);
    if (DocumentFrame* frame = document->getFrame())
        frame->refreshLayout();
}

} // namespace trv::dialogs

#pragma once
// trv::dialogs::dlg_zolp_vulcan: the camera contour cut. A camera beside the
// knife looks at the printed registration marks while the dialog walks the
// cutter head from mark to mark; the contours are then cut by the dialog's
// own cutting job in camera-registration mode.
//
// Three panes: the live camera picture (trv::CameraPanel, which owns the mark
// detector), the settings notebook loaded from res.pkg ("gui/
// dlg_zolpsetup.xrc"), and the help pane. For its whole life the dialog owns
// the cutting job and through it the driver, whose port it opens once in the
// constructor and closes in the destructor.
//
// Sources: dlg_zolp_vulcan.cpp (window, panes, refresh thread, jog timer,
// close and destruction), dlg_zolp_vulcan_controls.cpp (settings page,
// config.xml keys, control events), dlg_zolp_vulcan_moves.cpp (head moves,
// mark centring, waits), and one file each for the registration run, copies
// and QR codes, the camera-offset calibration and keyboard jogging.
//
// Lengths are millimetres in head coordinates as trv::cDriver::moveTo takes
// them. Every wait goes through the sleeper (setSleeper), so tests can run
// the waits without the clock.
//
// Threads: everything runs on the main thread except the refresh thread,
// which only hands repaints over to it. The head operations yield to the
// event loop (wxSafeYield on the dialog) so that Escape can cancel them; a
// busy guard keeps the buttons and keys from starting a second operation
// meanwhile.

#include "dlg/dlg_values.h"
#include "dlg/key_press_once.h"
#include "model/path_marks.h"
#include "model/point.h"
#include "model/range.h"

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <string>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxAppProgressIndicator;
class WXDLLIMPEXP_FWD_CORE wxTimer;
class WXDLLIMPEXP_FWD_CORE wxTimerEvent;
class WXDLLIMPEXP_FWD_CORE wxBookCtrlEvent;
class WXDLLIMPEXP_FWD_AUI wxAuiManager;

namespace psd {
class SymbolDetector;
}

namespace trv {

class cCut;
class cDriver;
class cGuiHelper;
class cTrelvic;
class CameraPanel;
class xml;

namespace dialogs {

class dlg_zolp_vulcan : public wxDialog, public wxThreadHelper {
public:
    // Process-wide key filter of keyboard jogging: installed after the port
    // has opened, removed by the destructor.
    class KeyEventFilter : public wxEventFilter {
    public:
        KeyEventFilter(dlg_zolp_vulcan* dialog, CameraPanel* panel, cDriver* driver)
            : dialog(dialog), panel(panel), driver(driver)
        {
        }
        int FilterEvent(wxEvent& event) override;

    private:
        dlg_zolp_vulcan* dialog;
        CameraPanel* panel;
        cDriver* driver;
        // One key press acts once (Return must not start a second run).
        KeyPressOnce pressOnce;
    };

    // The waits of the head operations (ms); the clock by default.
    using Sleeper = std::function<void(int ms)>;
    static void setSleeper(Sleeper sleeper);
    static void sleep(int ms);
    // Whether the capture device with that index opens; the V4L2 probe by
    // default.
    using CameraProbe = std::function<bool(int index)>;
    static void setCameraProbe(CameraProbe probe);

    // Text shown when the chosen camera cannot be opened.
    static constexpr long TEXT_CAMERA_NOT_OPENED = 740;
    // Text shown when an operation of a later version is asked for.
    static constexpr int ID_JOGTIMER = 5101;
    // Width (px) of the settings pane.
    static constexpr int settingsPaneWidth = 300;

    // Opens the port, initialises, moves to (0, 0). When the cutter cannot
    // be reached: text 33, isCancelled(), and no window exists.
    dlg_zolp_vulcan(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                    long style, cTrelvic* document);
    ~dlg_zolp_vulcan() override;
    dlg_zolp_vulcan(const dlg_zolp_vulcan&) = delete;
    dlg_zolp_vulcan& operator=(const dlg_zolp_vulcan&) = delete;

    bool isCancelled() const { return cancelled; }
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);
    void createPanes();
    // Capture devices found, counted from index 0, at most 3.
    int countCameras();
    void focusCameraPanel();
    // The copy counts, then saveConfig; false when a typed length was
    // refused.
    bool readCopies();
    // Sets (mark) or clears bit 0x40 on the image paths and the selection's
    // marks whose output range overlaps range (borders included). Setting is
    // recorded, clearing undoes only what was recorded.
    void markPathsInRange(bool mark, const tvRange& range);

    // --- settings (dlg_zolp_vulcan_controls.cpp) -----------------------------
    wxWindow* createSettingsPage(wxWindow* parent);
    void initControls();
    // Reads the controls into the fields and writes every key. A typed
    // length longer than lengthLimit either way is refused: the field shows
    // the length kept, the user is told why, and the result is false.
    bool saveConfig();
    // The longest camera offset or distance (mm) the dialog takes, either
    // way: the width of the media the cutter holds (the read-off or the
    // configured media size).
    double lengthLimit() const;
    // The caption of a length field, for the messages that name it.
    wxString fieldName(const char* field) const;
    // Texts of a typed and of a stored length that is refused, and of a head
    // move that would show the camera a point beyond the media.
    static constexpr long TEXT_TYPED_LENGTH_REFUSED = 1215;
    static constexpr long TEXT_STORED_LENGTH_REFUSED = 1216;
    static constexpr long TEXT_HEAD_MOVE_REFUSED = 1218;
    void OnCommand(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    // The address of the network camera, asked for with shown in the field;
    // on OK (true) the camera is opened there (index 0).
    bool askStreamAddress(const wxString& shown);
    // Tells the user once per choice that the camera chosen did not open.
    void tellIfNotOpened(const wxString& chosen);
    // The help address of the package's inline pages for the language, with
    // the English pages when the language has none; lower-case inside the
    // package.
    wxString helpBase() const;

    // --- head moves and mark centring (dlg_zolp_vulcan_moves.cpp) ---------------
    // Sends the head to (x, y) mm; a position at which the camera would
    // look beyond the media the cutter holds (isOnMediaAxis) is not sent:
    // the user is told and the operation stops (cancelled).
    void moveHead(double x, double y);
    // Notes a move sent to the cutter by other means than moveHead.
    void headMoveSent(const tvPoint& from, const tvPoint& to);
    // Processes a picture of the head at rest: waits (yielding) until the
    // cutter has finished the moves sent (its status where the definition
    // has a Status command, else their length at the cutter's speed), then
    // for a frame that arrived a settling time after that (and after this
    // call began), at most two seconds longer; false when none came (the
    // camera is gone or silent).
    bool processFreshFrame();
    // Offset (mm) of the mark nearest the picture centre; seen is false when
    // any of the frames measured lacked the mark (the offset is then (0, 0)).
    tvPoint measureOffset(bool* seen = nullptr);
    // Walks the camera onto the mark near start: result 2 centred (within
    // 0.05 mm, or within the one pixel the camera measures when that is
    // coarser), 3 not. Returns the centred position (result 2), else where
    // the head stands: back where the camera last saw the mark, when it saw
    // one. A mark seen but not settled on is told to the operator with the
    // head's distance from it there, unless tellOffMark is false (a caller
    // with its own message); offMarkTold says whether it was.
    tvPoint centreOnMark(const tvPoint& start, int& result, bool tellOffMark = true);
    bool wasOffMarkTold() const { return offMarkTold; }
    tvPoint predictOffset(int axis, double distance) const;
    tvPoint predictPoint(double xDistance, double yDistance) const;
    // 1 cancelled, 2 mark seen, 3 not seen.
    int gotoNextMark(bool parkOnly, const tvPoint& target);
    bool moveAndDetect(const tvPoint& target);
    // True when the cutter reported idle, or the operator confirmed it (a
    // cutter without a Status command: the box of text 144); false when it
    // did not within the limit or the run is to stop.
    bool waitUntilIdle(long limitSeconds);
    void waitAfterCut();
    // Whether the operation under way is to stop: takes in the keys typed
    // while it did not look (the head operations send and sleep without
    // yielding), so that an Escape typed then counts before the next step.
    bool stopRequested();
    // Whether the operation is to stop: cancelled, set here too once the
    // program is told to end, so that every wait of a run ends on a quit.
    bool stopsOnQuit();
    // The OK box of text that an operation shows and waits on. Escape (or
    // closing the box) stops the operation as Escape does anywhere in it; an
    // Escape typed just before shows no box. True when the operator pressed
    // OK and nothing asked to stop.
    bool confirmInRun(long text);
    // The centring once of the "Centre on mark" button.
    void detectCentre();

    // --- the registration run (dlg_zolp_vulcan_sequence.cpp) ------------------
    // Start: a new run from the mark under the camera, or the resume of a
    // run that waits for the operator (manual help).
    void startRegistration();
    // The mark model of the document: counts the marks in the bottom and top
    // 0.5 mm, measures the diameter, forms the columns and takes the marks
    // out of the cut. False (nothing to run) with fewer than 4 marks or fewer
    // than two of the measured size in the bottom row.
    bool setup();
    // Whether the columns setup formed cut a path at all (a design of its
    // marks alone cuts none); false, the user told why, when not. Asked
    // before the head moves for a run or a copy.
    bool hasPathsToCut();
    // setup and hasPathsToCut for a design a QR code loaded: false, the
    // reason told once (text 68 or the cut's own), when it cannot be cut.
    bool loadedDesignCuts();
    // The run; returns when it ends, fails or waits for the operator.
    void runSequence();
    // Head to (0, 0), page feed, the first design back, state reset.
    void abortSequence();
    static bool compare_xlength(double a, double b) { return !(a > b); }

    // --- copies and QR codes (dlg_zolp_vulcan_copies.cpp) ---------------------
    // Reads QR codes beside the first mark at start (head position), stepping
    // along y or along x; true when a design it names was loaded.
    bool scanFirstQRCode(bool alongY, const tvPoint& start);
    // True when the head is on (centred on) the next copy's first mark.
    bool nextCopy();
    // Reads QR codes beside the next copy's first mark (the next row's, or
    // across columns the next column's); true when a design was loaded.
    bool scanCopyQRCode(bool alongY, bool acrossColumns);
    // Opens the design a QR text names (tried with the design extensions
    // when it has none), else the one the operator chooses; true when one
    // was loaded. Dismissing the choice for a text with an extension sets
    // cancelled.
    bool loadDesignByCode(const std::string& text);
    // Opens name (with an extension) from the document's folder, then the
    // fixed open folder or else the Import folder; the first file found wins.
    bool openDesignFile(const wxString& name);
    // A QR text that may name a file: not empty, at most 255 bytes of UTF-8,
    // no separator, no "..", no control character.
    static bool isPlainFileName(const std::string& bytes);

    // --- camera-offset calibration (dlg_zolp_vulcan_calibration.cpp) ----------
    // Labels of the calibration button, and the text shown when the camera
    // could not be centred on the circle (the offset is then kept).
    static constexpr long TEXT_START_CALIBRATION = 524;
    static constexpr long TEXT_FINISH_CALIBRATION = 546;
    static constexpr long TEXT_CIRCLE_NOT_CENTRED = 1160;
    void startCalibration();
    // Centres the camera on the circle and stores the offset; when it cannot
    // be centred, the offset stays and the dialog goes on calibrating.
    void finishCalibration();
    void cutCalibrationMark();
    void drawCalibrationMark();
    // Writes cameraOffset to config.xml (ZOLP_XOffset, ZOLP_YOffset, mm).
    void storeCameraOffset();

    // --- for the window code and tests ------------------------------------------
    tvPoint getHeadPosition() const { return headPosition; }
    void setHeadPosition(const tvPoint& p) { headPosition = p; }
    tvPoint getCameraOffset() const { return cameraOffset; }
    CameraPanel* getCameraPanel() const { return cameraPanel; }
    psd::SymbolDetector* getDetector() const { return detector; }
    cDriver* getDriver() const { return driver; }
    wxAuiManager* getAuiManager() const { return auiManager; }
    int getCameraCount() const { return cameraCount; }
    bool isLiveView() const { return liveView; }
    void setLiveView(bool on) { liveView = on; }
    bool isCalibrating() const { return calibrating; }
    bool isBusy() const { return busy; }
    const wxString& getStreamAddress() const { return streamAddress; }
    bool isHelpPageShown() const { return helpPageShown; }
    bool isUseSheet() const { return useSheet; }
    bool isScanQRCode() const { return scanQRCode; }
    bool isUsePenCalibration() const { return usePenCalibration; }
    double getCopiesDistance() const { return copiesDistance; }
    double getQRCodeDistance() const { return qrCodeDistance; }
    long getCopiesX() const { return copiesX; }
    long getCopiesY() const { return copiesY; }
    void setMarkVectors(const tvPoint& y, const tvPoint& x)
    {
        markVectorY = y;
        markVectorX = x;
    }
    const cPathMarks& getMarkedPaths() const { return markedPaths; }
    int getSequenceStep() const { return sequenceStep; }
    // The next Start resumes the run (the operator's help) instead of
    // beginning a new one.
    bool resumesAtStart() const { return !centreFirstMark; }
    double getMarkDiameter() const { return markDiameter; }
    const std::list<double>& getMarkX() const { return markX; }
    const std::list<tvRange>& getCutColumns() const { return cutColumns; }
    KeyEventFilter* getKeyFilter() const { return keyFilter; }
    // One round of the refresh thread: 1 repaint the dialog, 2 the camera
    // panel, 0 nothing; counter is the thread's round counter.
    static int refreshRound(int& counter, bool liveView);

    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);

protected:
    wxThread::ExitCode Entry() override;

private:
    // The registration run's steps (dlg_zolp_vulcan_sequence.cpp).
    bool restoreColumn(size_t index);
    bool cutColumn(double& haiwojiaShift);
    void endRun();
    // The run's state back to idle: the next Start begins a new run.
    void resetRun();
    // The run's end with text (0: the reason was told already): a stopped
    // run closes its port first and opens it again, the head home, once the
    // message is read.
    void fail(long text);
    void message(long text);
    // Opens the port, initialises the cutter, sends the head home and feeds
    // the page; false when the port failed.
    bool startPort();
    void reopenFirstDesign();
    // Copies and QR codes (dlg_zolp_vulcan_copies.cpp).
    // The design's extent as it is printed, from the outer edge of its first
    // mark to that of the last: its outlines', without the ranges' margin.
    // The steps between marks and copies are measured with it.
    tvPoint printedExtent() const;
    // Where the next copy's code is looked for first: the next row's (or
    // across columns the next column's) first mark, qrCodeDistance - d/2
    // beyond it.
    tvPoint codePosition(bool acrossColumns) const;
    // Reads the next copy's code and sets up the design it names; false
    // (and cancelled) when that design has too few marks.
    bool readCopyCode(bool acrossColumns);
    void processAndYield();
    // rounds positions from nextTarget, up to two reads each; reading stops
    // at a position once enough texts are read; equal neighbours merged.
    std::vector<std::string> readCodes(int rounds, size_t enough, int missMs,
                                       const std::function<tvPoint()>& nextTarget);
    bool loadFirstOf(const std::vector<std::string>& texts);
    // Opens path in place of the design; a file that cannot be read leaves
    // the design that was open, set up again.
    bool openDesign(const wxString& path);
    // Reads the camera keys with their defaults into the controls.
    void applyRotation(int rotation);
    void writeFields();
    // Shows mm in the length field of that name and remembers it.
    void showLength(const char* name, double mm);
    // Marks an operation as under way for its life; held() is false (and
    // nothing is marked) when one runs already, and the caller then returns.
    class BusyGuard {
    public:
        explicit BusyGuard(bool& flag) : flag(flag), mine(!flag) { flag = true; }
        ~BusyGuard()
        {
            if (mine)
                flag = false;
        }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;
        bool held() const { return mine; }

    private:
        bool& flag;
        bool mine;
    };
    void askRepaint(int what);

    cTrelvic* document;
    cCut* cutJob = nullptr;
    wxAppProgressIndicator* progressIndicator = nullptr;
    KeyEventFilter* keyFilter = nullptr;
    wxTimer* jogTimer = nullptr;
    psd::SymbolDetector* detector = nullptr;
    cGuiHelper* guiHelper = nullptr;
    // The four lengths (camera offset, distances) as they were last shown:
    // left alone, closing writes the stored values, not their rounded text.
    ShownNumbers shownDistances;
    CameraPanel* cameraPanel = nullptr;
    wxAuiManager* auiManager = nullptr;
    wxString designFileName;
    bool multiColumn = false;
    double markDiameter = 5.0;
    double copiesDistance = 30.0;
    double qrCodeDistance = 5.0;
    bool scanQRCode = true;
    bool useSheet = true;
    bool usePenCalibration = false;
    bool helpPageShown = false;
    bool centreFirstMark = true;
    std::list<double> markX;
    std::list<double> markXFromEdge;
    std::list<double>::iterator columnRightMark, columnRightMarkStart;
    std::list<tvRange> cutColumns;
    std::list<tvRange> markColumns;
    std::list<tvRange>::iterator currentCutColumn;
    std::list<tvRange>::iterator currentMarkColumn;
    int cameraCount = 0;
    unsigned int copyIndexX = 0, copyIndexY = 0;
    int sequenceStep = 4;
    wxString streamAddress;
    bool nextRowFound = false;
    // A later copy's code named a design this run cannot cut (too few marks,
    // or no path to cut): the reason has been told, and the run stops at
    // that copy as it does for the operator's help.
    bool copyRefused = false;
    // The column's cut did not finish and told the operator why itself.
    bool cutTold = false;
    std::atomic<bool> liveView{false};
    double layerRotation = 0;
    tvPoint cameraOffset;
    tvPoint mark1, mark2, mark3, mark4;
    tvPoint copyOrigin, savedMark4;
    tvPoint columnFirstMark, markVectorY, markVectorX;
    long copiesX = 0, copiesY = 0;
    long copyCount = 0;
    cDriver* driver = nullptr;
    bool calibrating = false;
    bool cancelled = false;
    tvPoint headPosition;

    // The column the run works on, counted from 0: carries it over setup's
    // rebuild of the lists when a run resumes.
    size_t columnIndex = 0;
    // Paths this dialog took out of the cut; cleared again at the end.
    cPathMarks markedPaths;
    // An operation (run, centring, calibration step) is under way.
    bool busy = false;
    // When the head will have finished the moves sent so far (reckoned), and
    // whether the cutter has yet to confirm them (Status command).
    std::chrono::steady_clock::time_point headAtRest{};
    bool moveUnconfirmed = false;
    // Waits until the head stands; returns the moment it stopped.
    std::chrono::steady_clock::time_point waitForRest();
    // The camera choice whose failure to open was told last (told once).
    wxString cameraToldFor;
    // The refresh thread stops at its next check.
    std::atomic<bool> stopRefresh{false};
    // The last centring ended off a mark it saw, and said so.
    bool offMarkTold = false;

    wxDECLARE_CLASS(dlg_zolp_vulcan);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

#pragma once
// trv::dialogs::dlg_cut: the modal cut dialog. It keeps one settings record
// for the job the user is about to start (_cutSettings), filled from
// config.xml when it opens and written back on Apply and OK, and two cutting
// jobs of its own that never reach a cutter: the measuring job (the length
// of material the job needs) and the preview job, which fills the preview
// panel. After OK the main frame builds the real job, which reads what the
// dialog saved in config.xml; only the number of copies passes directly.
//
// The dialog is its jobs' cancel flag: a preview run on the dialog's worker
// stops when the worker is asked to stop; runs on the main thread are never
// stopped.
//
// The live preview: every change restarts a one-shot timer; its tick stops
// and joins the previous worker, commits the controls without saving and
// pushes the record into the preview job on the main thread, then a worker
// thread runs only the job's preview into a sink of its own. Its report
// (command 2308, carrying the run's number) hands the points to the panel on
// the main thread; a report of a stopped or older run changes nothing.
//
// Threads: main thread, except Entry (the worker) and isCancelRequested
// (any thread).

#include "cut/cancel_flag.h"
#include "model/cmyk_color.h"
#include "model/copy_spacing.h"
#include "model/uint256.h"
#include "dlg/dlg_cut_settings.h"
#include "dlg/dlg_preview.h"
#include "dlg/dlg_values.h"

#include <wx/dialog.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class WXDLLIMPEXP_FWD_BASE wxTimer;
class WXDLLIMPEXP_FWD_BASE wxTimerEvent;
class WXDLLIMPEXP_FWD_CORE wxBookCtrlEvent;
class WXDLLIMPEXP_FWD_CORE wxDataViewEvent;
class WXDLLIMPEXP_FWD_CORE wxDataViewListCtrl;
class WXDLLIMPEXP_FWD_CORE wxImage;
class WXDLLIMPEXP_FWD_CORE wxNotebook;
class WXDLLIMPEXP_FWD_CORE wxSizer;
class WXDLLIMPEXP_FWD_CORE wxSpinDoubleEvent;
class WXDLLIMPEXP_FWD_CORE wxSpinEvent;

namespace trv {

class cCut;
class cDocumentDriverOwner;
class cDriver;
class cTrelvic;
class DocumentFrame;
class driverPluginBase;
class xml;
class _color;

namespace dialogs {

class dlg_cut : public wxDialog, public wxThreadHelper, public cCancelFlag, public cPreviewOwner {
public:
    // Window ids of the controls; labels nothing addresses share wxID_STATIC.
    static constexpr int ID_NOTEBOOK = 2301;
    static constexpr int ID_PAGE_JOB = 2302;
    static constexpr int ID_JOB_LENGTH = 2303;
    static constexpr int ID_COPIES_FIT = 2305;
    static constexpr int ID_COPIES_UP = 2306;
    static constexpr int ID_COPIES_DOWN = 2307;
    // Not a window: the command by which a finished preview run reports.
    static constexpr int ID_PREVIEW_READY = 2308;
    static constexpr int ID_COPIES_ACROSS = 2309;
    static constexpr int ID_COPIES = 2310;
    static constexpr int ID_TILE_DISTANCE = 2311;
    static constexpr int ID_STACK_TILES = 2312;
    static constexpr int ID_WEED_FRAME = 2314;
    static constexpr int ID_SOFTWARE_FORCE_SPEED = 2315;
    static constexpr int ID_FORCE_SPEED_BOX = 2316;
    static constexpr int ID_FORCE_LABEL = 2317;
    static constexpr int ID_FORCE = 2318;
    static constexpr int ID_SPEED_LABEL = 2319;
    static constexpr int ID_SPEED = 2320;
    static constexpr int ID_UP_SPEED_LABEL = 2321;
    static constexpr int ID_UP_SPEED = 2322;
    static constexpr int ID_PAGE_OPTIONS = 2323;
    static constexpr int ID_SORT_PATHS = 2324;
    static constexpr int ID_SORT_XY = 2325;
    static constexpr int ID_STEP_FRAME = 2326;
    static constexpr int ID_STEP_BY_STEP = 2327;
    static constexpr int ID_SLOW_FEED = 2328;
    static constexpr int ID_STEP_LENGTH_LABEL = 2329;
    static constexpr int ID_STEP_LENGTH = 2330;
    static constexpr int ID_STEP_WIDTH = 2331;
    static constexpr int ID_STEP_OVERLAP_LABEL = 2332;
    static constexpr int ID_STEP_OVERLAP = 2333;
    static constexpr int ID_TEST_FEED_LABEL = 2334;
    static constexpr int ID_TEST_FEED = 2336;
    static constexpr int ID_PATH_OVERLAP = 2337;
    static constexpr int ID_MAX_WEED_DISTANCE = 2338;
    static constexpr int ID_WEED_DISTANCE = 2339;
    static constexpr int ID_CUT_PAGE_LABEL = 2340;
    static constexpr int ID_CUT_PAGE = 2341;
    static constexpr int ID_LAPS = 2342;
    static constexpr int ID_MARK_LAPS = 2343;
    static constexpr int ID_TEST_FEED_BUTTON = 2345;
    static constexpr int ID_TEST_CUT_BUTTON = 2346;
    static constexpr int ID_HELP_BUTTON = 2347;
    static constexpr int ID_APPLY = 2348;
    static constexpr int ID_OVERRIDE_POUNCING = 2349;
    static constexpr int ID_POUNCE_DOWN = 2350;
    static constexpr int ID_POUNCE_DOWN_LABEL = 2351;
    static constexpr int ID_POUNCE_UP = 2352;
    static constexpr int ID_POUNCE_UP_LABEL = 2353;
    static constexpr int ID_NO_CONTROL = 2344;
    static constexpr int ID_PERFECT_CUT = 2354;
    static constexpr int ID_PERFECT_CUT_LENGTH = 2355;
    static constexpr int ID_PEN = 2356;
    static constexpr int ID_CUTTER_PRESET = 2357;
    static constexpr int ID_TOOL_PRESET = 2358;
    static constexpr int ID_SAVE_TOOL_PRESET = 2359;
    static constexpr int ID_INNER_FIRST = 2360;
    static constexpr int ID_ZIGZAG = 2361;
    static constexpr int ID_END_POSITION = 2362;
    static constexpr int ID_BLADE_OFFSET = 2363;
    static constexpr int ID_SWITCH_OPEN_PATHS = 2364;
    static constexpr int ID_TIMER = 2365;
    static constexpr int ID_SPOOLER_TARGET = 2366;
    static constexpr int ID_SPOOLER_STATUS = 2367;
    static constexpr int ID_CUTOFF_FORCE = 2368;
    static constexpr int ID_CUTOFF_SPEED = 2369;
    // The cut-off line box's labels: ids of their own, so that hiding the
    // force and speed box's labels (2317, 2319) leaves them alone.
    static constexpr int ID_CUTOFF_FORCE_LABEL = 2370;
    static constexpr int ID_CUTOFF_SPEED_LABEL = 2371;
    static constexpr int ID_SORT_BY_COLOR = 2372;
    static constexpr int ID_COLOR_TABLE = 2375;
    static constexpr int ID_COLOR_UP = 2376;
    static constexpr int ID_COLOR_DOWN = 2377;
    static constexpr int ID_COLOR_ATTRIBUTES = 2378;
    // The four tool boxes of a cutter with kPenBoxCount pens or more.
    static constexpr int ID_PEN_BIT_FIRST = 5005;
    static constexpr int ID_PEN_BIT_LAST = 5008;
    // Queued by a plug-in's panel when one of its controls changed.
    static constexpr int ID_PLUGIN_CHANGED = 14819;
    // The plug-in page's slider whose moves go to the cutter at once.
    static constexpr int ID_PLUGIN_SLIDER = 8;

    static constexpr int kMaxCopies = 100000;
    // The port kind of a job that goes to the spooler program.
    static constexpr int kSpoolerDevice = 5;
    static constexpr double kMaxTileDistance = kMaxCopySpacing;
    static constexpr int kCutOffPen = 6;
    // Room one test cut takes along the media (mm), before the tile distance.
    static constexpr double kTestCutSize = 24.0;
    static constexpr int kPenBoxCount = 16;
    // Preview timer delays (ms): after typed or chosen values, after boxes.
    static constexpr int kChangeDelayMs = 500;
    static constexpr int kCheckDelayMs = 100;

    // doc: the document (not owned; outlives the dialog). cutByColor: the
    // cut-by-colour command's dialog; both jobs then cut by colour. The
    // dialog exists as a window when the constructor returns.
    dlg_cut(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style, cTrelvic* doc, bool cutByColor);
    ~dlg_cut() override;
    dlg_cut(const dlg_cut&) = delete;
    dlg_cut& operator=(const dlg_cut&) = delete;

    // The record's defaults and config.xml, the jobs and the driver, then
    // the window. Returns true.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // False after every construction: a cutter without a definition or
    // plug-in leaves the dialog usable with the driver's defaults.
    bool isError() const { return error; }
    int getNumCopies() const { return copies; }
    bool isCutByColor() const { return cutByColor; }
    // Where the job the dialog was confirmed for begins (mm), given the head
    // position: the head position itself, unless the document still keeps
    // test cuts, made in this dialog or an earlier one, that no page feed
    // put behind the cutter's origin (a cutter without a page-feed command,
    // a feed that failed or was cancelled, a dialog left with Cancel); the
    // job then begins along the media past the test cuts, so that it never
    // cuts over them.
    tvPoint getJobOrigin(const tvPoint& head) const;
    // For tests: the state in which Create fills the controls (the number
    // handlers ignore their events) and back.
    void setControlsReady(bool ready) { controlsReady = ready; }
    // The start-up transfer has ended: preview ticks count from here.
    bool isStartupDone() const { return startupDone; }

    // --- the settings record ----------------------------------------------------
    _cutSettings& getSettings() { return settings; }
    // config.xml into the record (every key over the current values).
    void loadConfig();
    // The record's saved keys into config.xml; a config.xml that does not
    // load is not written over.
    void saveConfig();
    // Pushes the record into the measuring job and measures: the length of
    // material the job needs with that many copies (mm).
    double calculateJobLength(int copies);
    // Commits the controls without saving, pushes the record into the
    // preview job and the panel and computes the preview on this thread;
    // nothing without a preview panel.
    void runPreviewJob();

    // --- start-up transfer and commit ------------------------------------------------
    // The record into the controls, fitted to the cutter: its preset, its
    // tools, its pens and ranges, the spooler's cutters; measures the job and
    // asks for the first preview. Create runs it once.
    void initControls();
    // The driver-dependent controls and the spooler rows, again after another
    // cutter or tool preset.
    void updateDriverControls();
    // The tool-preset list: "no preset", the user's presets, then those of
    // the cutter's definition.
    void loadToolPresets();
    // --- presets ---------------------------------------------------------------------
    // The cutter preset at index (0: no preset, keeps the record's cutter)
    // and the cutter it names; the driver loads its definition.
    void chooseCutterPreset(int index, const wxString& name);
    // The tool preset of that name from tool_presets.xml, else from the
    // cutter's definition; index 0 loads nothing. False when the preset is
    // not the user's and the cutter has no definition: nothing happened.
    bool chooseToolPreset(int index, const wxString& name);
    // The tool values as the preset named in 2358, written into
    // tool_presets.xml; not for a cutter whose definition brings presets.
    void saveToolPreset();
    // The cutter has 16 pens or more: Pen is a mask of four tools.
    bool hasToolMask() const;
    void focusWindow(int id);
    // The controls' values into the record and the document's cut-off lines;
    // with save also config.xml, the feed past the test cuts and the
    // plug-in's own keys. False (focus on the field) for a tile distance
    // above 100 mm or fewer than one copy.
    bool applyControls(bool save);
    // The tool values as a commit takes them from their controls into s:
    // passes (bounded), force, speed, pen-up speed (each as the driver has
    // the command) and pen. A test cut reads them the same way, so that it
    // cuts with what a Cut of the dialog would cut with at that moment.
    void readToolControls(_cutSettings& s) const;

    // --- asked by the preview panel -----------------------------------------------
    // Enables or disables the Apply button 2348 (when it exists).
    void enableApply(bool on) override;
    // Asks for a new preview at once (the timer, one-shot, 1 ms).
    void refreshPreview() override;

    // --- cancel flag of the jobs ---------------------------------------------------
    // True on the preview worker once it was asked to stop or its preview
    // holds as many moves as a preview keeps (cPreviewRun::kMostMoves);
    // always false on the main thread, whose measuring runs are never
    // stopped.
    bool isCancelRequested() override;

    // --- the live preview ------------------------------------------------------------
    // Preview runs started so far (each tick that started a worker).
    int getPreviewRuns() const { return previewRuns; }
    // The number of the run whose report filled the panel last (0: none).
    int getShownRun() const { return shownRun; }
    // A preview run is computing.
    bool isPreviewRunning() const { return runActive; }
    // When the last shown run passed its stages (benchmarks): the tick, the
    // worker's run (start and end) and its measuring done, the report's
    // arrival and the panel filled. Each is written once per run; the
    // worker's three before the report is queued.
    struct PreviewTimes {
        std::chrono::steady_clock::time_point tick, runStart, runEnd, measured, reportIn, shown;
    };
    const PreviewTimes& getPreviewTimes() const { return shownTimes; }
    // The main frame's canvas holds no tiles while a run that replaces the
    // current layer's grid computes.
    bool isTilesLent() const { return tilesLent; }
    // Runs change, which alters the document or measures it, while no
    // preview run reads it: a running one is stopped and joined first and
    // the preview restarted afterwards.
    void stopPreviewWhile(const std::function<void()>& change);

    // --- the window (built once by Create) ---------------------------------------------
    // Builds every control, the preview panel and the plug-in pages.
    void CreateControls();
    // The entries of cutter_presets.xml's presets element; 0 when the file
    // does not load.
    long countCutterPresets();
    // The cutter preset row (2357) and the spooler rows (2366, 2367): new
    // sizers the caller adds.
    wxSizer* createCutterPresetSizer(wxWindow* parent);
    wxSizer* createSpoolerSizer(wxWindow* parent);
    // The document has a cut-off line.
    bool hasAnyCutOffLine();
    wxSizer* createCutOffLineBox(wxWindow* parent);
    // The cut-by-colour box, the colour table and its buttons.
    wxWindow* createColorPanel(wxWindow* parent);
    wxSizer* createForceSpeedBox(wxWindow* parent);
    wxSizer* createPouncingBox(wxWindow* parent);
    // The pen choice, or the four tool boxes of a cutter with 16 pens or more.
    wxSizer* createPenBox(wxWindow* parent);
    // One page per matching plug-in with an attributes panel.
    void addPluginPages(wxNotebook* notebook);
    // Hands the plug-in page's values to the matching plug-ins (tool, set 0)
    // and, with saveConfig, lets them write their keys into config.xml.
    void savePluginAttributes(bool saveConfig);
    // Runs fn for every loaded plug-in that has an attributes panel and is
    // the one the cutter's definition names.
    void forMatchingPlugins(const std::function<void(driverPluginBase&)>& fn);

    // --- copies across the media and the tests on the cutter ------------------------
    // How many copies fit across the media: w wide each with d between
    // them on a medium W wide (mm); at most kMaxCopies, 0 for no width.
    static int countAcross(double w, double d, double W);
    // The copies that fit across with the current settings (measuring
    // passes); the one-tile count also updates job length and used width.
    int getCopiesAcross();
    // More copies than 2309 shows would fit with the smallest spacing.
    bool canFitMoreCopies();
    // The copies field after U (up) or D with that many across.
    static int stepCopies(int copiesNow, int across, bool up);
    // O: the largest spacing that keeps the most copies across.
    void spreadCopies();
    void testFeed();
    // Cuts the test patterns with the tool values and spacing a Cut would
    // take from the controls now (a tool preset's values as its fields show
    // them, an edit not yet committed), and force and speed sent exactly
    // when the job sends them; a spacing the cut refuses is refused as Cut
    // and Apply refuse it.
    void testCut();
    // After test cuts, on confirmation: the head goes past them and the
    // page feed makes that place the cutter's origin; once a page feed went
    // out, the document forgets the test cuts.
    void feedPastTestCuts(double spacing);
    // The test cuts the document keeps (this dialog's and earlier ones').
    bool isTestCutMade() const;
    tvPoint getTestCutPosition() const;

    // --- the colour table ----------------------------------------------------------------
    // Columns, rows, and the cut-by-colour box from SortByColor; no row
    // selected.
    void initColorTable();
    // One row per active colour, in colour-list order.
    void fillColorTable();
    // The inner 46 x 14 pixels of a 48 x 16 swatch in the colour.
    static void paintColorSwatch(wxImage& image, const CMYK_color& color);
    // Puts colour `moved` directly before colour `target` and regroups the
    // document's paths in the new colour order (each group keeps its order;
    // paths of no colour stay in front).
    void moveColor(const UInt256& moved, const UInt256& target);
    // The cutting attributes of the colour's first path.
    wxString describeColor(const _color& color);
    long getSelectedColorRow() const { return selectedColorRow; }

    // --- parts ------------------------------------------------------------------------
    dlg_preview* getPreviewPanel() const { return previewPanel; }
    // Gives the dialog its preview panel (a child window) until the dialog
    // builds its own controls.
    void setPreviewPanel(dlg_preview* panel) { previewPanel = panel; }
    cCut* getMeasuringJob() const { return measuringJob.get(); }
    cCut* getPreviewJob() const { return previewJob.get(); }
    cDriver* getDriver() const { return driver.get(); }
    cTrelvic* getDocument() const { return document; }
    wxTimer* getTimer() const { return timer; }
    // The length of material the job needs with one copy (mm).
    double getJobLength() const { return jobLength; }

private:
    // Path status bits the dialog reads and writes.
    static constexpr std::uint64_t kPlacedMark = 0x2;
    static constexpr std::uint64_t kCutOffLine = 0x4000;
    static constexpr std::uint64_t kHighlighted = 0x20000;

    // Marks the program's own changes of the colour table, which GTK
    // reports as selection events, for as long as it lives.
    class ProgramChange {
    public:
        explicit ProgramChange(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
        ~ProgramChange() { m_flag = m_old; }
        ProgramChange(const ProgramChange&) = delete;
        ProgramChange& operator=(const ProgramChange&) = delete;

    private:
        bool& m_flag;
        bool m_old;
    };

    wxString tr(long id) const;
    // Control values by window id, lengths in millimetres. A field the user
    // has not changed since showLength filled it reads as the length given,
    // not as its rounded text; one showInt filled with 0 ("not set", below
    // a spin control's minimum) reads 0.
    void showInt(int id, int value) const;
    void showLength(int id, double mm) const;
    void showFlag(int id, bool on) const;
    void selectEntry(int id, int index) const;
    void enableWindow(int id, bool on) const;
    int readInt(int id) const;
    double readLength(int id) const;
    // readLength, but what the field shows when the kept value is not taken.
    double readTakenLength(int id, bool (*taken)(double)) const;
    bool readFlag(int id) const;
    int readSelection(int id) const;
    wxString readText(int id) const;
    // Opens a preset file of the per-user folder and enters its presets
    // element; false when the file exists and does not load.
    static bool openUserPresets(xml& store, const wxString& fileName);
    // Loads drivers.pkg's definition of the record's make into store (left
    // open: the caller closes the archive); false without one.
    bool findDefinition(xml& store) const;
    // Force, speed and up speed, each enabled when software force and speed
    // is on and the cutter has its command; showToolFields also shows them.
    void enableToolFields();
    void showToolFields();
    // Pen into the pen choice or the tool boxes; the plug-in's tool follows.
    void showPens();
    // Selects ToolPreset in the tool-preset list when it lists it.
    void selectToolPreset();
    // The cutter preset CutterPreset's cutter, spooler target, port kind and
    // rotation into the record (the cutter and target cleared first);
    // withAddress also reads the spooler's address and port, which keep
    // their values when the preset lacks them. The driver loads the cutter.
    void readCutterPreset(bool withAddress);
    int readPen() const;
    // Two lengths are the same as the display unit shows them.
    bool sameAsShown(double a, double b) const;
    mutable ShownNumbers shownNumbers;
    double toUnit(double mm) const;
    // A length field over a millimetre range, shown in the display unit.
    wxWindow* lengthSpin(wxWindow* parent, int id, double minMm, double maxMm, double incrementMm);
    wxDataViewListCtrl* colorTable() const;
    // The document's main frame; null without one.
    DocumentFrame* documentFrame() const;
    // Restarts the one-shot preview timer.
    void restartPreview(int delayMs);
    // Asks a running worker to stop and waits for it; true when a run was
    // still computing (its result is lost).
    bool stopWorker();
    // The run's part on the main thread: the commit without saving and the
    // record into the preview job and the panel.
    void preparePreviewRun();
    // Room for the moves of the run about to start, the run shown having
    // shown moves.
    std::size_t expectedMoves(std::size_t shown) const;
    // A finished run's points into the panel, shown, measured, zoomed.
    void showPreviewRun(cPreviewRun& run);
    // The run cuts by colour or by selected objects: it replaces the
    // current layer's tile grid while it computes.
    bool previewReplacesTiles() const;
    // Lends the current layer's tiles to the run (the main frame's canvas
    // stops reading them) or takes them back.
    void lendTiles(bool lent);
    // The worker's body: the preview job's run into its own sink.
    wxThread::ExitCode Entry() override;
    void destroyPluginPanels();

    void OnTimer(wxTimerEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnSpinDouble(wxSpinDoubleEvent& event);
    void OnSpinCtrl(wxSpinEvent& event);
    void OnSlider(wxCommandEvent& event);
    // The copies across and the O button, after a preview run.
    void updateCopyFields();
    // OK's and Apply's commit with saving, no preview run meanwhile.
    bool commitAndSave();
    // A check box's state: stored, dependants switched, preview restarted.
    void onCheckBox(int id, bool on);
    // A new tile or weed-frame distance (mm) from its field; a spacing the
    // cut refuses is not taken (Cut, Apply and the test cut tell it).
    void onDistance(int id, double mm);
    // The spacing refused: the focus on its field and the message that
    // nothing was cut or saved.
    void tellSpacingRefused();
    void OnPreviewReady(wxCommandEvent& event);
    void moveSelectedColor(bool up);
    void afterColorMove(long newRow);
    void editColorAttributes();

    void OnColorPanel(wxCommandEvent& event);
    void OnColorSelectionChanged(wxDataViewEvent& event);
    void OnColorActivated(wxDataViewEvent& event);
    void OnNotebookPageChanged(wxBookCtrlEvent& event);

    _cutSettings settings;
    cTrelvic* document;
    dlg_preview* previewPanel = nullptr;
    bool controlsReady = false;
    bool cutByColor;
    bool previewRequested = false;
    bool copiesChanged = true;
    bool error = false;
    int copies = 1;
    double jobLength = 0;
    bool startupDone = false;
    long selectedColorRow = -1;
    double usedWidth = 0;
    // The driver's owner outlives the driver: declared first.
    std::unique_ptr<cDocumentDriverOwner> driverOwner;
    std::unique_ptr<cDriver> driver;
    std::unique_ptr<cCut> measuringJob;
    std::unique_ptr<cCut> previewJob;
    wxTimer* timer = nullptr;
    bool programChange = false;
    // The worker's run: its number, its sink (written only by the worker
    // while it runs), the offset argument, and the stop request.
    cPreviewRun workerRun;
    bool workerShowOffset = false;
    int previewRuns = 0;
    int shownRun = 0;
    bool runActive = false;
    // A worker was started and not yet joined.
    bool workerLive = false;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> runFinished{false};
    // For the room a run's moves need: the moves of the run shown last, and
    // the laps × copies of the run shown and of the run computing.
    std::size_t lastRun = 0;
    double shownWork = 1;
    double runWork = 1;
    bool tilesLent = false;
    PreviewTimes runTimes;
    PreviewTimes shownTimes;

    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

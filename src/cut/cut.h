#pragma once
// trv::cCut: one cutting job. Whoever wants the current design on a cutter,
// in a plot file, in the cut preview or measured makes one, in three stages:
//
//  1. the constructor creates the job's own command driver (with the
//     document as its owner) and reads the job settings: config.xml, then
//     the cutter preset it names in cutter_presets.xml, which overrides;
//  2. setters override single settings for this one job, then setOrigin;
//  3. one run (a real cut, a counting pass, a preview or a measuring run).
//
// A job may be run again (the cut dialog re-runs its preview job after
// every change); every run starts from fresh counters and keeps the
// settings. Settings reach a job only through the settings files and the
// setters: dialogs never hand a settings object over.
//
// Head moves: every move of a run goes through moveTo (tool up) or lineTo
// (cutting), in media millimetres. The run mode decides what a move does: a
// counting run only counts it, every other run hands it to the driver, and a
// preview run also records it as a preview point (the driver is then in its
// preview mode and writes nothing). A move that leaves the driver in error
// (a failed port write) cancels the run.
//
// Units: lengths and coordinates in millimetres, angles in degrees, speeds
// and forces in the cutter's steps.
//
// Ownership: the job borrows the document, the preview sink, the cut
// dialog's cancel flag and the cut-status dialog factory; it owns its driver
// (and the driver's port) and its worker thread.
//
// Threads: settings are written on the creating thread before a run. A run
// executes on one thread: the job's worker (startWorker), the cut dialog's
// preview worker, or the caller's thread. While the worker runs, other
// threads only read the progress counter (getStepsDone) and the cancel
// flag, and ask the worker to stop (stopWorker). Destroying the job stops
// and joins a worker that still runs; no thread is ever killed.
//
// Failures: nothing here throws. Missing or unreadable settings files leave
// the defaults; port errors end the run through the cancel flag.

#include "cut/cut_registration.h"
#include "cut/preview_point.h"
#include "model/cmyk_color.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"
#include "model/range.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace trv {

class cCancelFlag;
class cCutStatusDialogFactory;
class cDocumentDriverOwner;
class cDriver;
class cPreviewSink;
class cTiles;
class cTrelvic;

class cCut : public wxThreadHelper {
public:
    // One page of a run: a tile of the layer's grid, a free tile, a colour
    // tile or an object tile, with the step reached when the tile is cut in
    // steps. A new tile has number 0, steps 0 and a zero range.
    class cTile {
    public:
        cTile() = default;

        // Index into the grid, the free tiles, the colour or the object tiles.
        std::int64_t getTile() const { return m_tile; }
        void setTile(std::int64_t tile) { m_tile = tile; }
        // The tile's range in output coordinates (mm).
        const tvRange& getRange() const { return m_range; }
        void setRange(const tvRange& range) { m_range = range; }
        // Step index along (x) and across (y) the roll; an x step of -1 marks
        // a finished tile.
        std::int64_t& getXSkip() { return m_xSkip; }
        void setXSkip(std::int64_t step) { m_xSkip = step; }
        std::int64_t& getYSkip() { return m_ySkip; }
        void setYSkip(std::int64_t step) { m_ySkip = step; }

    private:
        std::int64_t m_tile = 0;
        std::int64_t m_xSkip = 0;
        std::int64_t m_ySkip = 0;
        tvRange m_range;
    };

    // A job for the document (not owned; it outlives the job). Creates the
    // driver, loads the configured cutter's definition and reads the
    // settings (loadConfig). A null document is allowed for tools: the
    // standard folders, no plug-ins, no mounting frame.
    explicit cCut(cTrelvic* document);
    // Stops and joins a worker that still runs, then releases the driver
    // (closing an open port without its end commands).
    ~cCut() override;
    cCut(const cCut&) = delete;
    cCut& operator=(const cCut&) = delete;

    // --- settings ---------------------------------------------------------

    // Back to the defaults, then config.xml and the cutter preset it names
    // (which overrides); the driver loads the definition of the cutter those
    // settings name. Keeps the registration mode, the preview sink, the cut
    // dialog and the fields that only the settings files and the setters
    // change (blade offset, cutter, spooler target and the like).
    void loadConfig();
    // Reads the job keys from config.xml (empty name) or from the named
    // preset of cutter_presets.xml over the current values. A missing file,
    // element or key changes nothing; nothing is written back.
    void readSettings(const wxString& presetName);
    // Switches to another cutter preset: reads its keys over the current
    // values and lets the driver load the cutter it names. The current name
    // again does nothing; an empty name only forgets the preset (the values
    // stay).
    void setCutterPreset(const wxString& presetName);
    const wxString& getCutterPreset() const { return m_cutterPreset; }

    // Where the job starts on the cutter (mm); recomputes the start offset.
    // The last setter before a run.
    void setOrigin(double x, double y);
    tvPoint getOrigin() const { return m_origin; }
    // The head offset of the job's start: (0, 0) for a cutter that takes
    // relative coordinates; otherwise the origin, 0.1 mm further across the
    // roll with slow feeding, plus the mounting-frame distance when the
    // document uses a mounting frame, plus the blade offset unless the marks
    // are read by the simple contour cut, the contour-cut flag is on or the
    // driver has sent mark commands in this job.
    void calculateStartOffset();
    tvPoint getStartOffset() const { return m_startOffset; }

    // The registration mode (see RegistrationMode); loadConfig keeps it.
    void setZOLP(const RegistrationMode& mode) { m_registration = mode; }
    const RegistrationMode& getZOLP() const { return m_registration; }

    // The job's driver (owned by the job). Callers change its port, open the
    // port themselves (with setManualPortOpen) or send commands of their own.
    cDriver* getDriver() const { return m_driver.get(); }
    cTrelvic* getDocument() const { return m_doc; }
    // The tile grid of the layer that was current at the last loadConfig
    // (owned by the layer); null without a document.
    cTiles* getTileSet() const { return m_tileSet; }

    // --- head moves (media mm) --------------------------------------------

    // Tool-up move.
    void moveTo(double x, double y);
    // Cutting move.
    void lineTo(double x, double y);

    // Whether the current run must stop. Preview and measuring runs ask the
    // registered cut dialog (and set the cancel flag when it says stop);
    // counting runs never stop; every other run reports the cancel flag,
    // which a port error, stopWorker or the worker thread's delete request
    // sets.
    bool isCancelled();

    // --- results of the last run -------------------------------------------
    // Moves counted by a counting run.
    std::int64_t getStepCount() const { return m_stepCount; }
    // Moves output by any other run: the progress value. Any thread.
    std::int64_t getStepsDone() const { return m_stepsDone.load(std::memory_order_relaxed); }
    // Where the material ends after the run (mm).
    double getEndPosition() const { return m_endPosition; }
    // The widest row of tiles across the roll (mm).
    double getMaxWidthUsed() const { return m_maxWidthUsed; }
    // The preview points of a preview run without a preview sink, in move
    // order.
    std::vector<previewPoint>& getPreviewPaths() { return m_previewPoints; }

    // --- caller overrides ----------------------------------------------------

    void setNumCopies(int copies) { m_copies = copies; }
    int getNumCopies() const { return m_copies; }
    void setNumLaps(int laps) { m_laps = laps; }
    int getNumLaps() const { return m_laps; }
    void setNumLapsRegmarks(int laps) { m_markLaps = laps; }
    int getNumLapsRegmarks() const { return m_markLaps; }
    void setPen(int pen) { m_pen = pen; }
    int getPen() const { return m_pen; }
    void setBladeOffset(double mm) { m_bladeOffset = mm; }
    double getBladeOffset() const { return m_bladeOffset; }
    // Over-cut at the end of closed paths (mm).
    void setPathOverlap(double mm) { m_pathOverlap = mm; }
    double getPathOverlap() const { return m_pathOverlap; }
    // Material fed between tiles (mm).
    void setTileDistance(double mm) { m_tileDistance = mm; }
    double getTileDistance() const { return m_tileDistance; }
    void setWeedFrameDistance(double mm) { m_weedFrameDistance = mm; }
    double getWeedFrameDistance() const { return m_weedFrameDistance; }
    // Length added at both ends across the roll with UsePerfectCut (mm).
    void setPerfectCutLength(double mm) { m_perfectCutLength = mm; }
    double getPerfectCutLength() const { return m_perfectCutLength; }
    void setStepByStepOverlap(double mm) { m_stepByStepOverlap = mm; }
    double getStepByStepOverlap() const { return m_stepByStepOverlap; }
    // Step size of step-by-step cutting: x along the roll, y across (mm).
    void setStepByStep(const tvPoint& size) { m_stepSize = size; }
    tvPoint getStepByStep() const { return m_stepSize; }
    void setRotationAngle(double degrees) { m_rotationAngle = degrees; }
    double getRotationAngle() const { return m_rotationAngle; }
    void setImageScale(const tvPoint& scale) { m_imageScale = scale; }
    tvPoint getImageScale() const { return m_imageScale; }
    void setCenterRotationOrigin(const tvPoint& p) { m_centerRotationOrigin = p; }
    tvPoint getCenterRotationOrigin() const { return m_centerRotationOrigin; }
    // The measured registration transform (simple contour cut and camera).
    void setContourCutRotationOrigin(const tvPoint& p) { m_contourCutRotationOrigin = p; }
    tvPoint getContourCutRotationOrigin() const { return m_contourCutRotationOrigin; }
    void setContourCutAngle(double degrees) { m_contourCutAngle = degrees; }
    double getContourCutAngle() const { return m_contourCutAngle; }
    void setContourCutScale(const tvPoint& scale) { m_contourCutScale = scale; }
    tvPoint getContourCutScale() const { return m_contourCutScale; }
    // The job's pounce (perforation) lengths and whether they override the
    // paths' own dashes (mm).
    void setPouncing(bool override, double down, double up)
    {
        m_overridePouncing = override;
        m_pouncingDown = down;
        m_pouncingUp = up;
    }
    bool isOverridePouncing() const { return m_overridePouncing; }
    double getPouncingDown() const { return m_pouncingDown; }
    double getPouncingUp() const { return m_pouncingUp; }
    void setWeedFrame(bool on) { m_weedFrame = on; }
    bool isWeedFrame() const { return m_weedFrame; }
    // Cut the material off after each tile.
    void setCutPage(bool on) { m_cutPage = on; }
    bool isCutPage() const { return m_cutPage; }
    void setStackTiles(bool on) { m_stackTiles = on; }
    bool isStackTiles() const { return m_stackTiles; }
    void setSimulateSlowfeeding(bool on) { m_simulateSlowfeeding = on; }
    bool isSimulateSlowfeeding() const { return m_simulateSlowfeeding; }
    void useStepByStep(bool on) { m_stepByStepCutting = on; }
    bool isStepByStep() const { return m_stepByStepCutting; }
    void setPerfectCut(bool on) { m_usePerfectCut = on; }
    bool isPerfectCut() const { return m_usePerfectCut; }
    void setSortTiles(bool on) { m_sortTiles = on; }
    bool isSortTiles() const { return m_sortTiles; }
    void setSortPaths(bool on) { m_sortPaths = on; }
    bool isSortPaths() const { return m_sortPaths; }
    void setSortXY(bool on) { m_sortXY = on; }
    bool isSortXY() const { return m_sortXY; }
    void setSortInnerObjectsFirst(bool on) { m_sortInnerObjectsFirst = on; }
    bool isSortInnerObjectsFirst() const { return m_sortInnerObjectsFirst; }
    bool isSortBackwards() const { return m_sortBackwards; }
    void setSortByColor(bool on) { m_sortByColor = on; }
    bool isSortByColor() const { return m_sortByColor; }
    void setSortZigZag(bool on) { m_sortZigZag = on; }
    bool isSortZigZag() const { return m_sortZigZag; }
    // Alternate the direction of open paths from lap to lap.
    void setOpenPathLapSwitch(bool on) { m_switchOpenPathsLap = on; }
    bool isOpenPathLapSwitch() const { return m_switchOpenPathsLap; }
    // End at the end position instead of back at the origin.
    void useEndPosition(bool on) { m_useEndPosition = on; }
    bool isEndPosition() const { return m_useEndPosition; }
    // One tile per active colour.
    void setCutByColor(bool on) { m_cutByColor = on; }
    bool isCutByColor() const { return m_cutByColor; }
    // Send the cutter's registration-mark commands before the data, and
    // leave the blade offset out of the start offset.
    void useContourCut(bool on) { m_contourCut = on; }
    bool isContourCut() const { return m_contourCut; }
    // The caller opens and closes the port itself.
    void setManualPortOpen(bool on) { m_manualPortOpen = on; }
    bool isManualPortOpen() const { return m_manualPortOpen; }
    // Transform document points into the job frame (off for test shapes
    // that are already in it).
    void useMatrix(bool on) { m_useMatrix = on; }
    bool isMatrix() const { return m_useMatrix; }
    // The cut dialog whose preview worker may stop dry runs (borrowed; null:
    // nobody stops them).
    void setCutDialog(cCancelFlag* dialog) { m_cutDialog = dialog; }
    cCancelFlag* getCutDialog() const { return m_cutDialog; }
    // The cut-status dialog a finished cut offers when ShowFeedDialog is on
    // (borrowed; set by the window code that starts the cut).
    void setCutStatusDialog(cCutStatusDialogFactory* factory) { m_statusDialog = factory; }
    cCutStatusDialogFactory* getCutStatusDialog() const { return m_statusDialog; }
    // The next run cuts a copy of these paths instead of the document's.
    void setPaths(const tvList<cPath>& paths) { m_paths = paths; }
    tvList<cPath>& getPaths() { return m_paths; }

    // --- settings read from the files only -----------------------------------

    const wxString& getManufacturer() const { return m_manufacturer; }
    const wxString& getPlotterName() const { return m_plotterName; }
    int getCutPressure() const { return m_cutPressure; }
    int getCutSpeed() const { return m_cutSpeed; }
    int getCutUpSpeed() const { return m_cutUpSpeed; }
    int getCutSpeedSim() const { return m_cutSpeedSim; }
    int getSimulationForce() const { return m_simulationForce; }
    bool isUseSoftwareForceSpeed() const { return m_useSoftwareForceSpeed; }
    double getExtraTestFeed() const { return m_extraTestFeed; }
    bool isRotate90() const { return m_rotate90; }
    bool isViewUpward() const { return m_viewUpward; }
    bool isShowFeedDialog() const { return m_showFeedDialog; }
    bool isWaitUntilFinished() const { return m_waitUntilFinished; }
    const wxString& getSpoolerTarget() const { return m_spoolerTarget; }
    const wxString& getSpoolerStatus() const { return m_spoolerStatus; }
    const wxString& getSpoolerIP() const { return m_spoolerIP; }
    const wxString& getSpoolerPort() const { return m_spoolerPort; }
    // Kept free across the roll between stacked tiles (mm).
    double getStackingMargin() const { return m_stackingMargin; }
    // Margin of the mounting frame (the document's MountingFrameDistance).
    double getMountingFrameDistance() const { return m_mountingFrameDistance; }
    // Down and up lengths of the dash pattern of the path being cut.
    double getDashDownLength() const { return m_dashDown; }
    double getDashUpLength() const { return m_dashUp; }

    // --- worker thread --------------------------------------------------------

    // The worker thread's body: runs the task given to startWorker. An
    // exception from it is kept for the starting thread (takeWorkerFailure)
    // and cancels the run; none leaves the thread.
    void* Entry() override;

protected:
    // --- run state, set by the runs -------------------------------------------
    // A dry run: moves become preview points, the driver is in preview.
    void setPreviewRun(bool on) { m_preview = on; }
    bool isPreviewRun() const { return m_preview; }
    // A counting run: moves are only counted.
    void setCountingRun(bool on) { m_counting = on; }
    bool isCountingRun() const { return m_counting; }
    // A measuring run: tiles are measured, nothing is cut.
    void setMeasuringRun(bool on) { m_measuring = on; }
    bool isMeasuringRun() const { return m_measuring; }
    // Where a preview run sends its points (borrowed; null: the job's own
    // list).
    void setPreviewPanel(cPreviewSink* sink) { m_previewPanel = sink; }
    // The colour of the path being cut, copied into every preview point.
    void setCurrentColor(const CMYK_color& color) { m_currentColor = color; }
    void setCancelled(bool on) { m_cancel.store(on); }
    void resetStepCount() { m_stepCount = 0; }
    void resetStepsDone() { m_stepsDone.store(0); }

    // Runs task on a new joinable worker thread (default stack size) and
    // marks the job's runs as worker runs. False when a worker still runs or
    // the thread cannot be made or started (nothing runs then). A worker
    // that ended before is joined first.
    bool startWorker(std::function<void()> task);
    // Asks a running worker to stop (cancel flag and the thread's delete
    // request, which isCancelled passes on) and waits until it has ended;
    // joins and releases an ended one. Nothing without a worker. Not from
    // the worker itself.
    void stopWorker();
    // A worker thread exists and has not ended yet.
    bool isWorkerRunning() const;
    // The exception that ended the last worker task, once; null when none.
    std::exception_ptr takeWorkerFailure();

private:
    // Joins the worker thread object and deletes it.
    void releaseThread();
    // Appends a preview point for the driver's last move (flags: kPreviewMove
    // or kPreviewCut) to the preview sink or the job's own list.
    void recordPreviewPoint(const tvPoint& where, std::int64_t flags);

    // --- links ---
    cTrelvic* m_doc;
    // The owner outlives the driver that points at it: declared first.
    std::unique_ptr<cDocumentDriverOwner> m_owner;
    std::unique_ptr<cDriver> m_driver;
    // The current layer's grid and its arrays (kCapacity entries each),
    // borrowed from the layer; the colour and object tiles are written into
    // them.
    cTiles* m_tileSet = nullptr;
    tvRange* m_tileRanges = nullptr;
    std::int64_t* m_tileStates = nullptr;
    cPreviewSink* m_previewPanel = nullptr;
    RegistrationMode m_registration;
    cCancelFlag* m_cutDialog = nullptr;
    cCutStatusDialogFactory* m_statusDialog = nullptr;

    // --- run data ---
    tvList<cPath> m_paths;
    std::list<cTile> m_tiles;
    std::vector<previewPoint> m_previewPoints;
    CMYK_color m_currentColor;

    // --- job flags ---
    bool m_specialTiles = false;
    bool m_showFeedDialog = false;
    bool m_objectTiles = false;
    bool m_freeTiles = false;
    bool m_tilePreview = false;
    bool m_waitUntilFinished = false;
    bool m_contourCut = false;

    // --- run modes and counters ---
    std::int64_t m_currentTile = 0;
    double m_mainDirection = 0;        // degrees: 0 or 90
    bool m_bladePositioned = false;
    bool m_preview = false;
    bool m_measuring = false;
    bool m_stacked = false;
    bool m_counting = false;
    double m_dashDown = 40;            // mm (set to the driver's units per mm by loadConfig)
    double m_dashUp = 40;
    std::int64_t m_stepCount = 0;
    // Written by the run's thread, read by the main thread's progress loop.
    std::atomic<std::int64_t> m_stepsDone{0};
    double m_totalLength = 0;          // mm fed so far
    double m_rowLength = 0;            // mm, longest tile of the current row
    tvPoint m_startOffset;
    double m_maxWidthUsed = 0;
    double m_slowFeedLength = 0;
    double m_stackingMargin = 0.1;

    // --- cutting values ---
    int m_copies = 1;
    int m_laps = 1;
    int m_markLaps = 1;
    int m_cutPressure = 0;
    int m_simulationForce = 1;
    int m_cutSpeed = 0;
    int m_cutUpSpeed = 0;
    int m_cutSpeedSim = 1;
    double m_mountingFrameDistance = 0;
    double m_weedFrameDistance = 0;
    double m_endPosition = 0;
    double m_pouncingDown = 0;
    double m_pouncingUp = 0;
    double m_perfectCutLength = 0;
    bool m_overridePouncing = false;
    bool m_useSoftwareForceSpeed = false;
    wxString m_plotterName;
    wxString m_manufacturer;
    wxString m_cutterPreset;
    wxString m_spoolerTarget;
    wxString m_spoolerStatus;
    wxString m_spoolerIP;
    wxString m_spoolerPort;

    // --- placement ---
    tvPoint m_origin;
    tvPoint m_centerRotationOrigin;
    tvPoint m_imageScale{1, 1};
    double m_rotationAngle = 0;
    tvPoint m_contourCutRotationOrigin;
    tvPoint m_contourCutScale{1, 1};
    double m_contourCutAngle = 0;
    double m_bladeOffset = 0;
    double m_pathOverlap = 0;
    double m_stepByStepOverlap = 0;
    tvPoint m_stepSize{400, 400};
    double m_tileDistance = 2.0;
    double m_extraTestFeed = 0;

    // --- switches ---
    bool m_manualPortOpen = false;
    // Set by a failed move, stopWorker or the worker's delete request; read
    // by the thread that stops the run.
    std::atomic<bool> m_cancel{false};
    bool m_cutPage = false;
    bool m_worker = false;
    bool m_rotate90 = false;
    bool m_viewUpward = false;
    bool m_useMatrix = true;
    bool m_weedFrame = false;
    bool m_stackTiles = false;
    bool m_simulateSlowfeeding = false;
    bool m_stepByStepCutting = false;
    bool m_cutByColor = false;
    bool m_usePerfectCut = false;
    bool m_sortPaths = false;
    bool m_sortXY = false;
    bool m_sortTiles = false;
    bool m_sortInnerObjectsFirst = false;
    bool m_sortBackwards = false;
    bool m_switchOpenPathsLap = true;
    bool m_sortByColor = false;
    bool m_sortZigZag = false;
    bool m_useEndPosition = false;
    bool m_lastFeed = false;
    bool m_bladeOffsetPreview = false;
    int m_pen = 0;

    // --- worker ---
    std::function<void()> m_workerTask;
    std::exception_ptr m_workerFailure;
};

} // namespace trv

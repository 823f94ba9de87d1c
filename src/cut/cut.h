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
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxWindow;

namespace trv {

class cCancelFlag;
class cProgress;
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
        // The tile's range in output coordinates (mm); the outlines' part
        // of it is the whole range until setOutline says otherwise.
        const tvRange& getRange() const { return m_range; }
        void setRange(const tvRange& range)
        {
            m_range = range;
            m_outline = range;
        }
        // The part of the range the outlines reach: the range less the
        // ranges' margin on the sides where the design's outlines end. The
        // length and width the tile takes on the material, so also the
        // pitch of its copies, are measured from it.
        const tvRange& getOutline() const { return m_outline; }
        void setOutline(const tvRange& outline) { m_outline = outline; }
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
        tvRange m_outline;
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
    // registered cut dialog and set the cancel flag when it says stop; a
    // stop answers for the rest of the run. Counting runs never
    // stop; every other run reports the cancel flag, which a port error,
    // stopWorker or the worker thread's delete request sets.
    bool isCancelled();

    // --- results of the last run -------------------------------------------
    // Moves counted by a counting run.
    std::int64_t getStepCount() const { return m_stepCount; }
    // Paths the last run cut (counted, previewed or sent), each once a tile
    // and lap-independent; a measuring run cuts none.
    std::int64_t getPathsTaken() const { return m_pathsTaken; }
    // Moves output by any other run: the progress value. Any thread.
    std::int64_t getStepsDone() const { return m_stepsDone.load(std::memory_order_relaxed); }
    // Outlines of the last run whose orientation and start it chose itself:
    // the others took the choice of a run before.
    std::int64_t getOutlinesChosen() const { return m_outlinesChosen; }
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
    // Passes over every path and over every registration mark; a count
    // above kMaxLaps (model/lap_count.h) is taken as that many (boundLaps),
    // from a setter as from the settings files.
    void setNumLaps(int laps) { m_laps = boundLaps(laps); }
    int getNumLaps() const { return m_laps; }
    void setNumLapsRegmarks(int laps) { m_markLaps = boundLaps(laps); }
    int getNumLapsRegmarks() const { return m_markLaps; }
    // laps, at most kMaxLaps: every lap cuts the whole path again, and a
    // count beyond what the dialogs offer keeps a run going for days. 0 and
    // below stay (nothing is cut).
    static int boundLaps(int laps);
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
    // Paths of the caller's own (a test pattern), not the document's design:
    // their selected paths are cut as object tiles even when every path is
    // selected, since the layer's grid covers the design, not them.
    void setPaths(const tvList<cPath>& paths)
    {
        m_paths = paths;
        m_pathsGiven = true;
    }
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

    // === Steps, tile sizes (steps.cpp) and the path output pipeline
    // === (path_output.cpp) ==================================================
public:
    // --- placing tiles and steps on the material (mm) ---

    // Length the tile takes along the roll: its x extent, plus the grid
    // overlaps on both sides (not for colour, object or free tiles), plus
    // the weed-frame margins on the sides it has them, plus both mounting
    // frame margins.
    double getTileLength(std::list<cTile>::iterator tile);
    // The same across the roll (y).
    double getTileWidth(std::list<cTile>::iterator tile);
    // Narrows range to the tile's current step (its x and y step indices)
    // when the job cuts in steps and returns which of the tile's sides the
    // step touches (StepEdge bits; kAllEdges when not stepping, range
    // unchanged). range and fullRange both come in as the tile's full range,
    // size is its extent and step the step size (getStepSize). Steps after
    // the first reach back by StepByStepOverlap. A step size that is not
    // above 0 (or NaN) makes the whole rest one last step, so that a caller
    // walking the steps always reaches the end.
    int getStepRange(std::list<cTile>::iterator tile, tvRange& range, const tvRange& fullRange,
                     const tvPoint& size, const tvPoint& step);
    // Printed size of grid tile t (width, height) with its weed margins and
    // overlaps, in output orientation.
    tvPoint getTileSize(std::uint64_t tile);
    // Size of one step: what the roll leaves beyond the origin, limited by
    // StepByStepLength and StepByStepWidth when cutting in steps, plus
    // 0.5 mm on each axis.
    tvPoint getStepSize() const;
    // Whether the job can be cut with its step size. Cutting in steps needs
    // room on the roll beyond the origin on both axes: with the origin at or
    // beyond the roll's end (or no roll size at all) the steps would be
    // half a millimetre or run backwards. False with the message to show
    // the user; the cut routine asks before it sends anything.
    bool checkStepSize(wxString& message) const;
    // Whether the driver can cut (cDriver::checkCutterChosen). False when no
    // cutter is chosen, its maker has no definition, or the definition has
    // no move templates: nothing may reach the port then, and the driver has
    // told the user what is missing and how to choose a cutter.
    bool checkCutterChosen();
    // The most blade offset a job cuts with (mm): what the cut dialog offers.
    static constexpr double kMaxBladeOffset = 5.0;
    // Whether a job cuts with a blade offset of mm: 0 to kMaxBladeOffset
    // (NaN is not). The rule every place that takes an offset asks.
    static bool isCuttableBladeOffset(double mm) { return mm >= 0 && mm <= kMaxBladeOffset; }
    // True while a job's progress loop runs (any road). The quit on a
    // termination signal waits for it: the job stops on the signal, and the
    // windows of the road that runs it must outlive it. Main thread.
    static bool isJobUnderWay();
    // Whether the run's blade offsets can be cut: the job's, and that of
    // every tool preset its paths name, lie between 0 and kMaxBladeOffset mm.
    // An offset far outside sends the head kilometres off the design. False
    // with the message to show the user.
    bool checkBladeOffsets(wxString& message);
    // Whether a run of the layer's grid has a tile to cut. A segment too
    // small for the design's grid, tiles all larger than the segment, or
    // every tile switched off would send a job without a cut. Runs of
    // colour, object or free tiles pass. False with the message to show.
    bool checkTilesToCut(wxString& message);
    // Every check above, in the order a user can mend them: the cutter, the
    // steps, the blade offsets, the tiles. The cut routine and
    // startCutting ask before anything reaches the port. False with the
    // message to show the user, or with none when the driver has told the
    // user already.
    bool checkBeforeSending(wxString& message);
    // The counting pass, run before the port opens: whether the job cuts a
    // path at all. A job that would cut none (every selected object or
    // colour without a path the tiles take) would send only its start,
    // feeds and end. False with the message to show the user; the moves
    // counted in `steps`.
    bool countPathsToCut(wxString& message, std::int64_t& steps);
    // The same questions for a run of its own: the counting pass just
    // before it answers (counted), else one made now. False with the
    // message to show the user.
    bool hasPathsToCut(wxString& message, bool counted);
    // Whether every move of the last counting pass stays on the media the
    // cutter holds: the document's roll size (the configured or the read-off
    // media size), its length along x and its width across, either way from
    // the cutter's origin, in the cutter's frame (the job's origin,
    // registration and tool offset applied). A position beyond it is no
    // place on any media (a typed slip, a stored offset of 1e12) and a
    // cutter may wrap it to anywhere. Without a usable roll size only
    // finite positions are asked for. False with the message to show the
    // user (the position and the media's size), the refusal logged.
    bool checkMovesOnMedia(wxString& message) const;
    // checkBeforeSending for a job cut into a port a registration run or the
    // caller holds open, and a counting pass whose moves must stay on the
    // media (checkMovesOnMedia). Main thread. False with the message to show
    // the user, or with none when the driver has told the user already.
    bool checkHeldPortRun(wxString& message);
    // Whether the last counting pass found a path; else logs why the job
    // is refused and gives the message to show the user.
    bool tookPaths(wxString& message);

    // Step edges: the sides of a tile that a step touches.
    enum StepEdge : int {
        StepEdgeMinY = 1,
        StepEdgeMaxX = 2,
        StepEdgeMaxY = 4,
        StepEdgeMinX = 8,
        kAllEdges = 15,
    };

    // --- the path output pipeline (job millimetres in, media mm out) ---

    // Cuts lap `lap` (counting down from the laps to 1) of the path inside
    // the clip range (job coordinates): flattened, closed, blade offset,
    // started at its best point (a closed path in the middle of a segment),
    // over-cut on the last lap, dashed, open paths alternating their
    // direction from lap to lap, with the perfect-cut lead-in on the first
    // lap. Changes the path's node order (orientation) for the job's copy.
    void cutPath(tvList<cPath>::iterator path, const tvRange& range, std::int64_t lap);
    // One piece of a path's point list, from-to: a tool-up piece (to has
    // PointMove) lifts the pen, any other is clipped and cut.
    void clipPiece(const tvPoint& from, const tvPoint& to, const tvRange& range, const CMYK_color& color);
    // The pieces of a dashed path, dashed on the way (cGeometry::dash), only
    // those near the tile one by one. False when the run was cancelled.
    bool cutDashes(std::span<const tvPoint> points, const tvRange& range, const CMYK_color& color);
    // Pen up: the next visible segment starts with a tool-up move.
    void clipSegment();
    // Cuts the segment from b to a, clipped to range: what lies outside is
    // not cut, a segment that enters starts with a tool-up move to where it
    // enters (when the pen is up), one that leaves is cut to where it leaves
    // (the range grown by the blade offset) and lifts the pen. a and b may be
    // moved to the clip points.
    void clipSegment(tvPoint& a, tvPoint& b, const tvRange& range);
    // Whether some part of the segment b-a lies in range (more than
    // touching its border).
    bool isSegmentVisible(const tvPoint& a, const tvPoint& b, const tvRange& range) const;
    // The same for a segment with an end outside range.
    static bool reachesInto(const tvPoint& a, const tvPoint& b, const tvRange& range);
    // Moves p to where the segment p-q enters range; the number of border
    // crossings (0: p stays).
    static int clipToEntry(const tvPoint& q, tvPoint& p, const tvRange& range);
    // Moves p to where the segment p-q leaves range; the number of crossings.
    static int clipToExit(const tvPoint& q, tvPoint& p, const tvRange& range);
    // Tool-up move to b, or to where b-a enters the range (grown by the
    // blade offset).
    void clipMoveTo(tvPoint& a, tvPoint& b, const tvRange& range);
    // Cut to a, or to where b-a leaves the range (grown by the blade offset);
    // true when it left.
    bool clipLineTo(tvPoint& a, tvPoint& b, const tvRange& range);
    // moveTo (or lineTo when cutting) the job point p, registered and
    // placed on the media.
    void placedMove(const tvPoint& p, bool cutting);
    // The point with the measured registration (rotation about the contour
    // cut origin, then scale) where the mode applies it; else unchanged.
    tvPoint applyRegistration(const tvPoint& p) const;
    // Job x / y to media millimetres: from the current tile's corner, plus
    // its weed margin and the start offset.
    double toMediaX(double x) const;
    double toMediaY(double y) const;
    // Weed-frame margin in front of tile t along / across the roll (mm).
    double getWeedMarginX(std::int64_t tile) const;
    double getWeedMarginY(std::int64_t tile) const;

protected:
    // --- run state of the tile output ---
    // The tile being cut: its number and its whole range (also while one of
    // its steps is cut, so that steps keep their place in the tile).
    void setCurrentTile(std::int64_t number, const tvRange& range, const tvPoint& outlineLead = tvPoint())
    {
        m_currentTile = number;
        m_currentTileRange = range;
        m_currentOutlineLead = outlineLead;
    }
    const tvRange& getCurrentTileRange() const { return m_currentTileRange; }
    // The path being cut is dashed with these lengths (mm).
    void setDashed(bool on) { m_dashed = on; }
    bool isDashed() const { return m_dashed; }
    void setDashLengths(double down, double up)
    {
        m_dashDown = down;
        m_dashUp = up;
    }
    // 0 or 90 degrees: the direction most segments of the design run in.
    void setMainDirection(double degrees) { m_mainDirection = degrees; }
    // The kinds of tile a run cuts (set by the cut routine).
    void setSpecialTiles(bool on) { m_specialTiles = on; }
    void setObjectTiles(bool on) { m_objectTiles = on; }
    void setFreeTiles(bool on) { m_freeTiles = on; }

private:
    // Overlap of grid tile t on one side (mm), as the tile grid gives it:
    // 0 on a side that lies on the design's border.
    double getTileOverlap(std::int64_t tile, int side) const;
    // The weed-frame margin of getWeedMarginX (alongX) or getWeedMarginY.
    double getWeedMargin(std::int64_t tile, bool alongX) const;

    tvRange m_currentTileRange;
    // Where weed lines may be cut in this run (job coordinates): the
    // design's outlines, out to the weed frame when it is on. A tile at the
    // design's edge reaches further (the ranges' margin, the blade offset),
    // and a weed line running out of the design would be cut there for
    // nothing. Unset: the clip range alone.
    std::optional<tvRange> m_weedLineBounds;
    // How far the outlines lie inside the current tile's minimum sides: a
    // preview places them at the origin, the cutter's bytes keep the tile's
    // corner there.
    tvPoint m_currentOutlineLead;
    bool m_dashed = false;
    // Clipper state: the next visible segment starts with a tool-up move;
    // the next lap of an open path runs backwards.
    bool m_penUp = true;
    bool m_lapBackwards = false;
    // Point lists of the path being cut (both orientations, and the start
    // costs), kept from path to path so that their storage is reused.
    std::vector<tvPoint> m_outlineA;
    std::vector<tvPoint> m_outlineB;
    std::vector<double> m_startCosts;

    // What a counting run found for each outline, for the run after it (the
    // cut that startCutting runs next): cutPath makes the same outline from
    // the same path and settings, so it makes only the orientation the
    // counting run chose and starts it where that run did, instead of
    // flattening both and searching the start again. Everything an outline
    // depends on is in its key; the next run takes them in the order they
    // were made and stops taking at the first that differs. Dropped after
    // that run.
    // What an outline depends on beside its path: the job frame and the
    // cut settings, the same for long runs of outlines, so that the kept
    // outlines share a few of them (m_keptSettings).
    struct OutlineSettings {
        double frame[9] = {};
        bool framed = false;
        double bladeOffset = 0, pathOverlap = 0, dashDown = 0, dashUp = 0, mainDirection = 0;
        bool dashed = false, perfectCut = false;
        bool operator==(const OutlineSettings&) const = default;
    };
    static constexpr std::uint32_t kNoSettings = UINT32_MAX;
    struct OutlineKey {
        std::uint64_t nodes = 0; // the path's nodes, range, open and tight bits (a hash)
        std::uint64_t count = 0; // and their number
        std::uint32_t settings = kNoSettings; // in m_keptSettings
        bool overcut = false, backwards = false;
        bool operator==(const OutlineKey&) const = default;
    };
    // The orientation a closed outline is cut in and its start: the second
    // (the path turned counter-clockwise) or the first, and the vertex the
    // start search chose in that orientation's points (points of them).
    struct OutlineChoice {
        std::size_t points = 0;
        std::size_t start = SIZE_MAX; // none: the points stay as they are
        bool second = true;
        // The path's two turns gave it back as it was met: its nodes and
        // its range.
        bool turnsBack = false;
    };
    struct KeptOutline {
        OutlineKey key;
        OutlineChoice choice;
    };
    // A hash of a path's nodes, its range and its open and tight bits.
    static std::uint64_t nodesHash(const cPath& path);
    // The settings an outline depends on beside its path, as they are now.
    OutlineSettings outlineSettings(bool framed, const double* frame) const;
    // The key of the outline of one lap of path; frame: the job frame's
    // matrix (nine values) when framed. Keeping: the settings are those kept
    // last, or kept anew. Taking: those of the outline to take next when
    // they are the same, else none.
    OutlineKey outlineKey(const cPath& path, bool framed, const double* frame, std::int64_t lap, bool backwards);
    // Starts a run's use of the kept outlines: a counting run keeps anew,
    // any other run takes what the counting run before it kept.
    void startKeptOutlines();
    // Keeps an outline's choice for the next run (a counting run's).
    void keepOutline(const OutlineKey& key, const OutlineChoice& choice);
    // Drops every kept outline.
    void dropKeptOutlines();
    std::vector<KeptOutline> m_keptOutlines;
    std::vector<OutlineSettings> m_keptSettings;
    std::size_t m_keptNext = 0; // the next to take; past the end: none
    bool m_keepingOutlines = false;
    // Outlines kept at most (48 bytes each): a design of many copies or laps
    // keeps the first outlines and makes the others in full again.
    static constexpr std::size_t kKeptOutlines = 1'000'000;

    // The choices of closed outlines that preview runs made, for the next
    // preview run of this job: the cut dialog runs one after each change of
    // a setting, and most changes (laps, copies, speed, the order) leave
    // most outlines as they were. Keyed by the path's nodes as the run meets
    // them and by a hash of the outline settings; an outline's choice depends
    // on nothing else (not on its lap: the over-cut, dashes and direction
    // come after the choice). The choices of the two runs before are looked
    // up (a change from one lap to two and back meets the paths turned by
    // the second lap only every other run); those of this run (made or
    // taken again) are kept for the next.
    struct PreviewChoiceKey {
        std::uint64_t nodes = 0;
        std::uint64_t count = 0;
        std::uint64_t settings = 0;
        bool operator==(const PreviewChoiceKey&) const = default;
    };
    // Choices by key in one array (open addressing): a run keeps one for
    // every outline it makes, so that a table of a node each would cost the
    // run an allocation for each.
    class PreviewChoices {
    public:
        const OutlineChoice* find(const PreviewChoiceKey& key) const;
        // Adds the choice, or replaces the one kept for key.
        void put(const PreviewChoiceKey& key, const OutlineChoice& choice);
        std::size_t size() const { return m_used; }
        // Empty again; the room stays unless far more than was used.
        void clear();
        void swap(PreviewChoices& other) noexcept
        {
            m_slots.swap(other.m_slots);
            std::swap(m_used, other.m_used);
        }
        // Adds every choice of other, replacing those kept for its keys.
        void putAll(const PreviewChoices& other);

    private:
        struct Slot {
            PreviewChoiceKey key;
            OutlineChoice choice;
            bool used = false;
        };
        std::size_t slotOf(const PreviewChoiceKey& key) const;
        std::vector<Slot> m_slots; // a power of two of them, or none
        std::size_t m_used = 0;
    };
    PreviewChoiceKey previewChoiceKey(const cPath& path, bool framed, const double* frame) const;
    // Starts a preview run: the last run's choices become the ones before
    // (and those before them the older ones); those of a stopped run are
    // added to the ones before instead (it met only part of the outlines).
    void startPreviewChoices();
    // Ends a preview run: notes whether it was stopped.
    void endPreviewChoices();
    // The choice the runs before kept for key, or none.
    const OutlineChoice* findPreviewChoice(const PreviewChoiceKey& key) const;
    void keepPreviewChoice(const PreviewChoiceKey& key, const OutlineChoice& choice);
    PreviewChoices m_previewChoices;       // this run's
    PreviewChoices m_previewChoicesBefore; // the run's before
    PreviewChoices m_previewChoicesOlder;  // and the one before that
    bool m_previewChoicesWhole = true;     // the last preview run was not stopped
    // === end of steps and path output =========================================

    // === Path ordering and the job frame (path_order.cpp) ====================
public:
    // The design's range in output orientation: the document's image range,
    // turned (x, y) -> (y, -x) and normalised when ViewUpward is set. A zero
    // range without a document.
    tvRange getOutputRange() const;
    // Document point -> job frame, the frame in which paths are sorted,
    // flattened, offset and clipped: about the centre rotation origin turned
    // (-90 degrees with ViewUpward) and scaled by the image scale, then
    // mirrored about the middle of the output range when the current layer
    // is mirrored, then flipped in y about that middle unless Rotate90 is on.
    // Flags of the result are 0. With the matrix off the point comes back
    // as it is, flags included.
    tvPoint transformPoint(const tvPoint& p) const;
    // The job-frame end point, first and second control point of a node
    // (for move and line nodes all three are the end point).
    tvPoint getJobPoint(cPath::NodeList::const_iterator node) const;
    tvPoint getJobBez1(cPath::NodeList::const_iterator node) const;
    tvPoint getJobBez2(cPath::NodeList::const_iterator node) const;

    // Orders the job's paths by position (SortPaths, SortXY, SortBackwards,
    // SortInnerObjectsFirst), in zig-zag bands with SortZigZag, and reverses
    // the list. Nothing without SortPaths. Every position and tie follows
    // the job's merge order (see path_order.h), so the same settings always
    // give the same order.
    void sortPaths();
    // Regroups paths by the document's colours when SortByColor is on: for
    // each colour of the colour list in order, the paths whose key colour
    // (the fill when set, else the stroke) equals it, in their current
    // order. A path whose key colour is no colour of the list is not cut; a
    // path matching several entries is kept once, with the first.
    void groupPathsByColor(tvList<cPath>& paths);
    // 90 when more segments of the job's paths run exactly in +y (within
    // 0.01 degrees, document coordinates) than in +x, else 0; 0 in a
    // measuring run. The caller stores the result as the main direction.
    double getMainDirection();
    // Forms bands over the (already sorted) path list: strips across the
    // sorting axis (byY: y) that span the whole image range, and re-sorts
    // each band of two or more paths along the other axis, alternating the
    // direction from band to band, moving it to the front of the list.
    void sortZigZag(bool byY);
    // Low (x) and high (y) end along the sorting axis of the band range
    // widened by every active path that meets it.
    tvPoint getBandExtent(bool byY, tvRange band) const;
    // Narrower tiles first (x extent) when SortTiles is on; equal widths
    // keep their order.
    void sortTiles();
    std::list<cTile>& getTiles() { return m_tiles; }

private:
    // The walks over every path before the tile loop (copying, colour and
    // object tiles, ordering, grouping, the main direction) ask isCancelled
    // at their first item and every kCancelPollItems items after it, so a
    // stop ends a run of many paths after little more work, for one
    // question per that many items. A walk that sees the stop returns at
    // once and leaves its result unfinished; the run then cuts nothing more.
    static constexpr std::size_t kCancelPollItems = 256;
    bool cancelledAt(std::size_t item) { return item % kCancelPollItems == 0 && isCancelled(); }

    // transformPoint's transform, taken once for many points: within one
    // path nothing it depends on changes. apply(p) == transformPoint(p).
    struct JobFrame {
        bool on = false;
        double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        tvPoint apply(const tvPoint& p) const
        {
            if (!on)
                return p;
            return tvPoint(m[0] * p.x + m[3] * p.y + m[6], m[1] * p.x + m[4] * p.y + m[7]);
        }
    };
    JobFrame getJobFrame() const;

private:
    // cutPath's two halves. The point list of one lap of the path (false
    // when the run was cancelled meanwhile; dashed: whether it is cut in
    // dashes), and its way through the clipper (false when cancelled).
    // taken: the orientation and start a counting run chose for it, or
    // none; made: those chosen here.
    bool makeOutline(cPath& p, const JobFrame& frame, std::int64_t lap, bool closed, bool tight, bool backwards,
                     std::vector<tvPoint>& points, bool& dashed, const OutlineChoice* taken, OutlineChoice& made);
    bool cutOutline(const cPath& p, std::span<const tvPoint> points, const tvRange& range, std::int64_t lap,
                    bool tight, bool dashed, bool backwards);
    // A counting run's count of an outline whose pieces all end in the
    // tile (false, nothing counted, when one does not).
    bool countInside(std::span<const tvPoint> points, const tvRange& range, const CMYK_color& color);
    // === end of path ordering =================================================

    // === Tile output (tile_output.cpp) ======================================
public:
    // Cuts everything of one tile, or of one step of it: every job path that
    // belongs to the tile (starting at first and going once round the list),
    // each with its own attributes, pauses and laps, a cut-off marker as a
    // line across the roll; then the layer's weed lines, the registration
    // marks used on it, the weed frame and the mounting frame. range is the
    // tile or step in job coordinates, tile its position in the tile list,
    // edges the StepEdge bits of the tile's sides the step touches. False
    // when the run was cancelled (after a lap, or while a pause waited).
    bool cutTile(tvList<cPath>::iterator first, const tvRange& range, int tile, int edges);
    // Whether the weed line has a piece of at least one cutter unit (the
    // coarser axis) within the range (job frame, mm).
    bool weedLineCuts(const cPath& line, const tvRange& range) const;
    // Cuts the sides of range named in edges (all four, closed, with
    // kAllEdges) as frame lines, with the blade offset and, on lap 1 of a
    // closed frame, the over-cut. Neither clipped nor registered. Nothing in
    // a counting or measuring run.
    void cutFrame(const tvRange& range, int edges, int lap);
    // Feeds the material past tile `tile` (its length and the tile distance)
    // and starts a new page. Only for modes 0 and 2; nothing after the last
    // tile unless EndPosition is on, nothing in measuring runs; a counting
    // run notes the move and the new page's start (m_countedFeed) and sends
    // nothing.
    void feedTile(int tile, int mode);
    // Only logs: the start of a path is chosen by the path output.
    void optimizeStartAngle(tvList<cPath>::iterator path, const tvRange& range);

    // The operator pauses of paths with their own attributes. On the main
    // thread the run shows them itself through the driver's question
    // interface; a run on any other thread hands them to the main thread and
    // waits until answerPendingPause has shown them, or until the run is
    // cancelled. The main thread's polling loop calls answerPendingPause:
    // it shows the pause a run is waiting for and lets the run go on; false
    // when none was waiting.
    bool answerPendingPause();
    bool isPausePending() const;

protected:
    // For colour tile number `tile` (0 up to the tile grid's capacity), the
    // position of its colour in the document's colour list.
    void setColorIndex(std::int64_t tile, int colorIndex);
    // The object of the object tile being cut, measured as objectRangeOf
    // measures it: the tile cuts only the paths lying wholly inside it.
    void setCurrentObjectRange(const tvRange& range) { m_currentObjectRange = range; }
    // The plug-ins asked for the attribute texts of paths with their own
    // attributes; null (the default) asks the document's loaded plug-ins.
    void setCutterPlugins(const class driverPluginBaseList* plugins) { m_cutterPlugins = plugins; }

private:
    struct PauseHandOver;
    static std::shared_ptr<PauseHandOver> makePauseHandOver();
    // Shows pause text textId; false when the run was cancelled meanwhile.
    bool pauseForOperator(long textId);
    // Sends the attribute text of set `set` of every plug-in serving the
    // driver.
    void sendPluginAttributes(std::uint64_t set);
    // Takes blade offset and over-cut of the tool preset `name` for the
    // path about to be cut (readToolPreset).
    void applyToolPreset(const wxString& name);
    // Reads blade offset and over-cut (mm) of the tool preset `name` over
    // the values given: the user's tool_presets.xml, else the presets of the
    // cutter's driver definition. A preset or key not found changes nothing.
    void readToolPreset(const wxString& name, double& bladeOffset, double& overlap) const;
    // The cut-off line across the roll at the path's left edge.
    void cutOffLine(const cPath& path);
    // The colour of colour tile `tile` (position in the tile list); false
    // when it has none.
    bool getTileColor(int tile, CMYK_color& color);

    // Per colour tile, the position of its colour in the colour list: as
    // many as the grid holds tiles (a document may hold more than 256
    // colours; the 256th and later share an id bit, not a tile).
    std::vector<int> m_colorIndices;
    tvRange m_currentObjectRange;
    const driverPluginBaseList* m_cutterPlugins = nullptr;
    // The hand-over of pauses to the main thread (owned; held by pointer so
    // that this header needs no thread primitives).
    std::shared_ptr<PauseHandOver> m_pause = makePauseHandOver();
    // === end of tile output ===================================================

    // === The cut routine (cut_routine.cpp) ==================================
public:
    // One pass over the job: collects the paths (unless the list was set),
    // chooses the tiles (layer grid, colour, object or free tiles, each copy
    // a tile of its own), sends the prologue, orders the paths and cuts tile
    // after tile, stacked across the roll and in steps where asked, with a
    // feed after each row; then restores the layer's grid and, on its own
    // (not under startCutting), the end moves, closing the port and the
    // spooler hand-off. The run-mode flags decide which of this happens.
    void doCut();
    // Empties the job's paths and copies every document path that is not a
    // printed registration mark.
    void collectPaths();
    // One tile per active colour that has paths, into the tile set's arrays.
    void createColorTiles();
    // The number of tiles createColorTiles makes: the active colours of
    // the colour list that some active path has (fill or stroke).
    std::size_t countColorTiles() const;
    // Job paths of an active colour that are selected.
    std::int64_t countMarkedPaths() const;
    // Whether a run of these paths cuts object tiles: some paths of an
    // active colour are selected, and not all of them. A selection of every
    // object is the whole design, cut as it is cut without a selection
    // (the layer's tiles, at any size the grid takes). Printed
    // registration marks are never cut and do not count.
    static bool selectsSomeObjects(const tvList<cPath>& paths);
    // Whether this run cuts object tiles: as selectsSomeObjects for the
    // document's paths; for paths handed over with setPaths, any selected.
    bool cutsObjectTiles(const tvList<cPath>& paths) const;
    // One tile per outermost selected path, into the tile set's arrays.
    void createObjectTiles();
    // A path's range as an object tile measures it: in image coordinates
    // (margin included) when the job transforms its paths, else the path's
    // own range. Object tiles, the objects inside them and the paths an
    // object tile cuts are all compared in this one space.
    tvRange objectRangeOf(const cPath& path) const;
    // Whether path lies wholly inside `object` (an objectRangeOf range,
    // borders included).
    bool liesInObject(const cPath& path, const tvRange& object) const;
    // Measures how far the document's image range reaches beyond the
    // design's outlines (its ranges' margin), for the lengths and widths
    // the runs give the layer's tiles, so for the job's length and the
    // pitch of its copies. The document is measured on the main thread
    // only: doCut takes it there itself, and a run on another thread (the
    // cut dialog's preview) uses what was taken last; none taken, the
    // tiles are measured with the margin. Measured again only when the
    // image range changed.
    void takeOutlineMargin();
    // The end of a run's path list. A counting run puts back the paths that
    // the colour grouping left out (parked) and the order it found (order:
    // every path's place, taken before it sorted), and leaves the list to
    // the run after it; every other run empties it.
    void endPaths(const std::vector<tvList<cPath>::iterator>& order);
    // The design's outlines in job coordinates, grown to the weed frame when
    // it is on: where the run cuts weed lines (see m_weedLineBounds).
    std::optional<tvRange> weedLineBounds() const;
    // Where the output orientation (ViewUpward, Rotate90) comes from for the
    // next runs: flags (borrowed; must outlive the job's runs); null: the
    // main frame's view flags when the document has a live frame, else the
    // keys of config.xml.
    void setViewFlags(const class cViewFlags* flags) { m_viewFlags = flags; }

protected:
    // Packs the finished spool file with the design's preview, size, name
    // and job information and uploads it to the spooler program; tells the
    // user where the job was kept when the upload failed. False when the
    // upload failed (the user told). Main thread.
    bool handOverToSpooler();
    // Material the last measuring run found (mm): its end position less one
    // tile distance.
    double getMeasuredLength() const { return m_measuredLength; }

private:
    // ViewUpward and Rotate90 for the run about to start.
    void takeOutputOrientation();
    // The plug-ins asked for setup and attribute texts (see setCutterPlugins).
    const driverPluginBaseList* cutterPlugins() const;
    // Sends the setup text of every plug-in serving the driver.
    void sendPluginSetup();
    // Pulls material off the roll before a row is cut: a tool-down drag with
    // the simulation speed and force up to feedEnd (mm along the roll).
    void simulateSlowFeed(double feedEnd, double& position);
    // The layer's grid, and the tiles of this run built from it.
    void addLayerTiles();
    // The part of tile `number` of the tile set (its range r in image
    // coordinates) that the outlines reach: free tiles are drawn around
    // nothing and keep their range; colour and object tiles less the
    // margin their paths' ranges carry; layer tiles less the image range's
    // margin (takeOutlineMargin) on the sides that are the image range's.
    tvRange tileOutline(long number, const tvRange& r) const;
    // A notice through the owner's question interface (an empty caption is
    // the toolkit's default); nothing on the worker (its starter reports) or
    // without anyone to ask.
    void tellUser(const wxString& message, const wxString& caption = wxString());

    const cViewFlags* m_viewFlags = nullptr;
    double m_measuredLength = 0;
    // The outlines of the colour or object tiles of this run (image
    // coordinates), by tile number.
    std::vector<tvRange> m_specialOutlines;
    // How far the image range reaches beyond the outlines on each side, as
    // takeOutlineMargin last measured it, and the image range it measured.
    tvPoint m_outlineMargin;
    tvRange m_outlineMarginOf;
    bool m_outlineMarginTaken = false;
    // === end of the cut routine ===============================================

    // === Running a cutting job (run_job.cpp) ================================
public:
    // The one road of a real cut, which both calls below take: the job
    // checks it may start, runs doCut on the worker thread behind a
    // progress dialog with Abort (the windows stay alive, every job can be
    // stopped), sends the end of the job, and ends the port. Whose port it
    // is, its state says: a closed port the job opens, counting the moves
    // first (a job that cuts no path is refused with a message), and ends
    // here (finishPort: a spooled job sent under its own window, the port
    // closed, a spooler port's job handed over); a port the caller opened
    // (a registration run, inner-first, a prologue written first) stays
    // open for the caller's commands, who ends it with closeHeldPort the
    // same way. False when the job did not reach the cutter whole: the user
    // told why, once, and a stopped or failed port closed. Main thread;
    // returns when the job has ended.
    //
    // startCutting is the main frame's cut (the cut dialog, the command
    // line): it ends with pen 1 and the end moves, or the cut-status dialog
    // when ShowFeedDialog is on and a factory is set, and the
    // WaitUntilFinished message before the port closes.
    bool startCutting();
    // Every other road's cut: it ends with the cut routine's own end moves.
    bool cutWithProgress();
    // Ends a port the caller held open for cutWithProgress, as the road ends
    // its own: a job the port spooled goes to the cutter first, under a
    // progress window with Abort, the port closes, and a spooler port's job
    // is handed over. False, the user told why, when it did not reach the
    // cutter (or the spooler) whole. Main thread.
    bool closeHeldPort();
    // What a port the caller holds has of the job so far, on its way to the
    // cutter in the middle of the job (inner-first tells the operator the
    // inner objects are cut): a spooled part is sent now under a progress
    // window with Abort, and the rest spools anew.
    enum class heldOutput {
        reached, // at the cutter, or on its way with nothing held back
        atClose, // a job only whole (the spooler's, a printer's): it goes when the port closes
        failed,  // the user told why, the port stopped and closed
    };
    heldOutput sendHeldOutput();
    // What startCutting asks before the port opens (a cutter that can cut,
    // the steps, the blade offsets, a path to cut), for a caller that writes
    // into the port before the job: false, the user told why, when the job
    // must not start; the moves the job will send in `moves`. Main thread.
    bool mayStartJob(std::int64_t& moves);
    // Stops the job and closes its port (also one the caller opened), which
    // then drops what it still holds for the cutter instead of delivering
    // it. Every road that ends a run unfinished calls this before
    // it shows or asks anything. Main thread, no worker running.
    void stopPort();
    // The number of head moves the run will output (a counting pass). The
    // paths it cut stay for the next run as they were before it, in their
    // order (collected from the document when none were given with
    // setPaths): the job holds one copy of them.
    std::int64_t countSteps();
    // Back to the origin of the job's first page, over every page the job
    // fed, as moveTo (counted, previewed or sent); unless counting, the
    // driver's origin is then the cutter's origin again.
    void moveToFirstPageOrigin();

private:
    // The end of a finished job: back to the origin with a page feed, or to
    // the end position with a page feed and the after-cut command; pen 1
    // first unless firstPen is false (the end doCut sends on its own).
    void sendEndMoves(bool firstPen = true);
    // The window the progress dialogs of a run belong to: the main frame,
    // when there is one.
    wxWindow* progressParent() const;
    // The road of startCutting and cutWithProgress; operatorsEnd: the main
    // frame's end of the job (see startCutting).
    bool runCut(bool operatorsEnd);
    // Runs doCut on the worker behind a progress dialog with Abort (of
    // `maximum` moves; 0: not counted, the bar pulses) into the open port,
    // and waits for its end. False when it did not finish (the port stopped
    // and closed, the user told). parentGone: the dialog went with its
    // parent meanwhile (the quit path). Main thread.
    bool cutOnWorker(wxWindow* frame, std::int64_t maximum, bool& parentGone);
    // Runs task on the worker behind a progress dialog with Abort (range
    // steps; value: the progress, asked at every turn) and waits until it
    // and the cutter are done (watchWorker); the one end of every run on
    // the worker. False when it did not finish, the worker failed or the
    // port did (the worker released, the port stopped and closed, the user
    // told). parentGone (may be null) as for cutOnWorker. Main thread.
    bool runOnWorker(wxWindow* frame, int range, std::function<void()> task,
                     const std::function<std::int64_t()>& value, bool* parentGone);
    // The end of a port the job ran into, the same on every road: a spooled
    // job is sent (sendSpooledJob), the WaitUntilFinished message when
    // waitMessage, the port closes, and a spooler port's job is handed
    // over. False (the user told) when the job did not reach the cutter or
    // the spooler whole. Main thread.
    bool finishPort(wxWindow* frame, bool waitMessage);
    // The last head move of a job, as moveTo (counted, previewed or sent):
    // back to the cutter's origin, over every page the job fed, or on to
    // the end position.
    void moveToJobEnd();
    // Translated text textId through tellUser. Main thread.
    void tellRunMessage(long textId, const wxString& caption);
    // How a run on the worker ended under its progress dialog.
    enum class runEnd { finished, aborted, portError };
    // Polls the running worker behind progress until it has ended and the
    // cutter has taken what the port held for it, or until Abort (the
    // dialog gone with the frame, as on a termination signal, counts as
    // Abort) or a port error. value: the progress to show, asked at every
    // turn. Answers the operator pauses meanwhile. Main thread.
    runEnd watchWorker(cProgress& progress, const std::function<std::int64_t()>& value);
    // With "Use spooling" the job's output waits in the port's spool file
    // once its end moves are in: it is sent by the worker behind a progress
    // dialog of its own, which Abort and a termination signal stop as they
    // stop the cut itself. whole: the job with its end command; else the
    // part written so far, and the port spools the rest anew. False (the
    // user told, the port closed) when it did not reach the cutter whole.
    // Main thread.
    bool sendSpooledJob(wxWindow* frame, bool whole);
    // The one end of a run that did not finish: stops the job, closes the
    // port (which then drops what it still holds for the cutter) and only
    // then shows text textId. Main thread, the worker ended.
    void stopRun(long textId, const wxString& caption);
    // === end of running a cutting job =========================================

    // === Preview and measuring runs (previews.cpp) ==========================
public:
    // Fills the preview panel (may be null: the job's own points) with the
    // simulated moves of the whole job, with or without the blade offset.
    void createPreview(cPreviewSink* panel, bool withBladeOffset);
    // Fills the job's own preview points with the simulated moves of tile
    // `tile` of the current layer; nothing for a tile that is switched off
    // or excluded, or not in the grid.
    void createTilePreview(std::int32_t tile);
    // Material the job would use (mm).
    double calculateLength();
    // === end of preview and measuring runs ====================================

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
    // A counting pass's move to (x, y) mm widens m_reach.
    void noteReach(double x, double y);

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
    bool m_pathsGiven = false; // m_paths came from setPaths
    // The paths of a stopped dry run, freed when the next run starts.
    tvList<cPath> m_stoppedPaths;
    // Paths of no document colour that a counting run's colour grouping
    // left out of its order; they go back into the list at its end.
    tvList<cPath> m_parkedPaths;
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
    std::int64_t m_pathsTaken = 0;
    // A counting pass has just run (countSteps): its paths taken answer the
    // run that follows whether there is anything to cut. Down at the start
    // of every other run.
    bool m_counted = false;
    // Where the moves of the counting pass reach, in the cutter's frame (mm;
    // noteReach), and whether all of them were finite.
    tvRange m_reach;
    bool m_reachNoted = false;
    bool m_reachFinite = true;
    // How far along the roll the pages a counting pass fed have taken its
    // page start (mm): it feeds none in the driver, whose origin a real
    // run's feeds move on.
    double m_countedFeed = 0;
    std::int64_t m_outlinesChosen = 0;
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
    // A dry run the cut dialog stopped (set and read on the run's thread;
    // down at the start of every run).
    bool m_dryRunStopped = false;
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

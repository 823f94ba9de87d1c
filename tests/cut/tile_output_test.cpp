// The tile output: what one tile sends to the cutter, compared byte for byte
// with golden plot files (a cutter that speaks PU/PD/SP/VS/FS with ";" at 40
// units per mm), the tool presets, the pauses of paths with their own
// attributes on the main thread and on a worker, and the frames.

#include "cut/cancel_flag.h"
#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "document/document_driver_owner.h"
#include "document/selection.h"
#include "model/color.h"
#include "model/weedlines.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/document_fixture.h"
#include "tests/support/stub_driver_plugin.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace trv::test {
namespace {

class TileProbe : public cCut {
public:
    using cCut::cCut;
    using cCut::setCancelled;
    using cCut::setColorIndex;
    using cCut::setCountingRun;
    using cCut::setCurrentTile;
    using cCut::setCurrentObjectRange;
    using cCut::setCutterPlugins;
    using cCut::setMainDirection;
    using cCut::setObjectTiles;
    using cCut::setPreviewRun;

    // Cuts the job's paths (getPaths) in the tile.
    bool cut(const tvRange& range = tvRange(tvPoint(0, 0), tvPoint(100, 100)), int tile = 0,
             int edges = kAllEdges)
    {
        return cutTile(getPaths().begin(), range, tile, edges);
    }
};

// A plug-in whose attribute texts name their set.
class AttributePlugin : public StubDriverPlugin {
public:
    using StubDriverPlugin::StubDriverPlugin;
    wxString getAttributesParameters(unsigned long set) override
    {
        return wxString::Format("%s%lu;", getName(), set);
    }
};

const tvRange kTile(tvPoint(0, 0), tvPoint(100, 100));

cPath polyline(const std::vector<tvPoint>& points, std::uint64_t status = PathActive)
{
    cPath p;
    p.moveToPoint(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        p.lineToPoint(points[i]);
    p.calculateRange();
    p.getStatus() |= status;
    return p;
}

cPath line(double x0, double y0, double x1, double y1, std::uint64_t status = PathActive)
{
    return polyline({{x0, y0}, {x1, y1}}, status);
}

// Clockwise as drawn (x right, y up).
cPath square(double x0, double y0, double x1, double y1, std::uint64_t status = PathActive)
{
    return polyline({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}, status);
}

const CMYK_color kRed(0, 100, 100, 0);
const CMYK_color kBlue(100, 100, 0, 0);

class TileOutputTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        writePackage();
        const Keys commands{{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"SelectPen", "SP"},
                            {"Velocity", "VS"}, {"Force", "FS"},    {"Terminator", ";"}};
        std::string definition = definitionXml("Alpha", {{"PluginDriver", "Cutty"}}, commands);
        definition.replace(definition.rfind("</Driver>"), 9,
                           "<presets><preset name=\"Coarse\"><KnifeCompValue>0.5</KnifeCompValue>"
                           "<PathOverlap>2</PathOverlap></preset></presets></Driver>");
        ASSERT_TRUE(ZipBuilder().add("alpha.xml", definition).write(resDir() / "drivers.pkg"));
        cDocumentDriverOwner::setDefaultUserQuestion(&question);
    }

    void TearDown() override
    {
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        job.reset();
        DocumentTest::TearDown();
    }

    // An initialised document without mounting frame and a job on a plot
    // file, placed at the tile's corner, with the job keys given.
    TileProbe& makeJob(const std::string& keys = {}, const std::string& name = "out.plt",
                       bool mountingFrame = false)
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>"
                    "<UseMountingFrame>0</UseMountingFrame><RollSizeY>600</RollSizeY>" +
                    keys + "</Config>\n");
        if (!doc) {
            doc = &makeDoc();
            EXPECT_TRUE(doc->init(false));
        }
        doc->setUseMountingFrame(mountingFrame);
        job = std::make_unique<TileProbe>(doc);
        job->useMatrix(false);
        job->setOrigin(0, 0);
        job->setCurrentTile(0, kTile);
        job->getDriver()->getCom()->setDeviceType(Com::deviceFile);
        job->getDriver()->getCom()->setPlotFilePath(wxPath(name));
        job->getDriver()->open();
        EXPECT_FALSE(job->getDriver()->isError());
        return *job;
    }

    std::string stream(const std::string& name = "out.plt")
    {
        job->getDriver()->close();
        return readFile(path(name));
    }

    static std::string golden(const std::string& name) { return readFile(fixture("cut/" + name)); }

    ScriptedQuestion question;
    cTrelvic* doc = nullptr;
    std::unique_ptr<TileProbe> job;
};


// --- which paths a tile cuts --------------------------------------------------------------

// A normal tile cuts the paths flagged active (0x20); never one flagged
// 0x40, nor one that is only selected, only tight (0x8: it used to be cut
// with its colour switched off) or has no flag.
TEST_F(TileOutputTest, NormalTileCutsActivePathsOnly)
{
    TileProbe& j = makeJob();
    j.getPaths() = {line(10, 10, 20, 10, PathActive), line(10, 20, 20, 20, PathTightRange),
                    line(10, 30, 20, 30, PathActive | PathAuxiliary), line(10, 40, 20, 40, 0),
                    line(10, 50, 20, 50, PathSelected)};
    EXPECT_TRUE(j.cut());
    EXPECT_EQ(stream(), golden("tile_selection.plt"));
}

// An object tile cuts only selected active paths lying wholly inside the
// object's range (borders included), both measured in image coordinates
// with their margin of 0.01 mm. A selection left on a path whose colour was
// switched off since used to be cut.
TEST_F(TileOutputTest, ObjectTileCutsSelectedPathsInsideIt)
{
    TileProbe& j = makeJob();
    j.setObjectTiles(true);
    j.setCurrentObjectRange(tvRange(tvPoint(9.99, 9.99), tvPoint(20.01, 20.01)));
    const std::uint64_t selected = PathActive | PathSelected;
    j.getPaths() = {line(10, 10, 20, 10, selected), line(10, 20, 20, 20, PathActive),
                    line(10, 15, 25, 15, selected), line(10, 12, 20, 12, PathSelected | PathTightRange)};
    EXPECT_TRUE(j.cut());
    EXPECT_EQ(stream(), "PU400,400;PD800,400;");
}

// Cut by colour: the tile's colour decides, whatever the flags, except 0x40.
TEST_F(TileOutputTest, ColourTileCutsPathsOfItsColour)
{
    TileProbe& j = makeJob();
    doc->getColorList().clear();
    doc->getColorList().emplace_back();
    doc->getColorList().emplace_back();
    doc->getColorList().back().setCMYK(kRed);
    j.setCutByColor(true);
    j.getTiles().emplace_back();
    j.getTiles().back().setTile(3);
    j.setColorIndex(3, 1);
    cPath red = line(10, 10, 20, 10, 0);
    red.setStroke(kRed);
    cPath blue = line(10, 20, 20, 20, PathActive);
    blue.setStroke(kBlue);
    cPath redAuxiliary = line(10, 30, 20, 30, PathAuxiliary);
    redAuxiliary.setFill(kRed);
    j.getPaths() = {red, blue, redAuxiliary};
    EXPECT_TRUE(j.cut());
    EXPECT_EQ(stream(), "PU400,400;PD800,400;");
}

// --- dashes and attributes ------------------------------------------------------------------

struct PounceCase {
    const char* name;
    std::string keys;
    std::string golden;
};

void PrintTo(const PounceCase& c, std::ostream* os) { *os << c.name; }

class TileOutputPounce : public TileOutputTest, public ::testing::WithParamInterface<PounceCase> {};

// A plain line, a line with its own dashes (1 down, 1 up) and a line whose
// attributes pounce 4 down, 1 up.
TEST_P(TileOutputPounce, DashLengths)
{
    TileProbe& j = makeJob(GetParam().keys);
    cPath dashed = line(10, 20, 20, 20);
    dashed.setDashed(1, 1);
    cPath pounced = line(10, 30, 20, 30);
    pounced.getAttributes().setPounceDown(4);
    pounced.getAttributes().setPounceUp(1);
    pounced.getAttributes().setNumLaps(1);
    j.getPaths() = {line(10, 10, 20, 10), dashed, pounced};
    EXPECT_TRUE(j.cut());
    EXPECT_EQ(stream(), golden(GetParam().golden));
}

// A cancel ends a dashed path where it is: a preview of 16 m dashed every
// 0.01 mm (1.6 million pieces) stops within a few thousand.
TEST_F(TileOutputTest, ACancelEndsADashedPathInTheMiddle)
{
    // Stop as soon as the first move is made.
    class StopOnceMoving : public cCancelFlag {
    public:
        const cCut* job = nullptr;
        bool isCancelRequested() override { return job->getStepsDone() > 0; }
    } stop;
    TileProbe& j = makeJob();
    stop.job = &j;
    j.setCutDialog(&stop);
    j.setPreviewRun(true);
    std::vector<tvPoint> zigzag;
    for (int i = 0; i <= 200; ++i)
        zigzag.push_back(tvPoint(i % 2 ? 90 : 10, 10 + i * 0.4));
    cPath dashed = polyline(zigzag);
    dashed.setDashed(0.01, 0.01);
    j.getPaths() = {dashed};
    j.cut();
    EXPECT_GT(j.getStepsDone(), 0);
    EXPECT_LT(j.getStepsDone(), 20000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TileOutputPounce,
    ::testing::Values(
        // Own dashes only where a path has them.
        PounceCase{"NoJobLengths", "", "tile_pounce_own.plt"},
        // Both job lengths set: every path is dashed 2 down, 3 up, except
        // that a path's own dashes still win...
        PounceCase{"JobLengths", "<OverridePouncing_Down>2</OverridePouncing_Down>"
                                 "<OverridePouncing_Up>3</OverridePouncing_Up>",
                   "tile_pounce_job.plt"},
        // ... unless OverridePouncing is on. The attributes' pounce wins
        // over all of them.
        PounceCase{"OverridePouncing", "<OverridePouncing>1</OverridePouncing>"
                                       "<OverridePouncing_Down>2</OverridePouncing_Down>"
                                       "<OverridePouncing_Up>3</OverridePouncing_Up>",
                   "tile_pounce_override.plt"}),
    [](const ::testing::TestParamInfo<PounceCase>& info) { return std::string(info.param.name); });

// A path with its own pen, speed, force and two laps between two plain ones:
// its settings and the serving plug-in's attribute text (set = the path's
// id) go before it, the job's settings and set 0 after it; a plug-in that
// does not serve the cutter says nothing. The job's laps are back for the
// third path.
TEST_F(TileOutputTest, OwnAttributesAreSavedAndRestored)
{
    TileProbe& j = makeJob("<Pen>1</Pen><CutSpeed>10</CutSpeed><CutPressure>50</CutPressure>"
                           "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed>");
    AttributePlugin other("Other");
    AttributePlugin cutty("Cutty");
    driverPluginBaseList plugins;
    plugins.Append(&other);
    plugins.Append(&cutty);
    j.setCutterPlugins(&plugins);
    cPath own = line(10, 20, 20, 20);
    own.getID() = 77;
    pathAttribute& a = own.getAttributes();
    a.setPen(2);
    a.setSpeed(20);
    a.setForce(80);
    a.setNumLaps(2);
    j.getPaths() = {line(10, 10, 20, 10), own, line(10, 30, 20, 30)};
    EXPECT_TRUE(j.cut());
    EXPECT_EQ(j.getNumLaps(), 1);
    EXPECT_EQ(j.getPen(), 1);
    EXPECT_EQ(stream(), golden("tile_attributes.plt"));
}

// A path with attributes of its own but no speed or force of its own used to
// send "VS0;FS0;": the cutter then crawls or lifts the blade off the vinyl.
TEST_F(TileOutputTest, AttributesWithoutSpeedOrForceKeepTheJobs)
{
    TileProbe& j = makeJob("<Pen>1</Pen><CutSpeed>10</CutSpeed><CutPressure>50</CutPressure>"
                           "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed>");
    cPath own = line(10, 20, 20, 20);
    own.getAttributes().setNumLaps(2);
    ASSERT_TRUE(own.hasAttributes());
    j.getPaths() = {line(10, 10, 20, 10), own};
    EXPECT_TRUE(j.cut());
    const std::string out = stream();
    EXPECT_EQ(out.find("VS0;"), std::string::npos) << out;
    EXPECT_EQ(out.find("FS0;"), std::string::npos) << out;
    EXPECT_NE(out.find("PD800,800;PD400,800;"), std::string::npos) << "the path's two laps: " << out;
}

// --- tool presets -----------------------------------------------------------------------------

struct PresetCase {
    const char* name;
    const char* toolPresets; // tool_presets.xml, null for none
    const char* preset;      // the path's tool preset
    double bladeOffset;      // what the path is cut with
    double overcut;
};

void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

class TileOutputPreset : public TileOutputTest, public ::testing::WithParamInterface<PresetCase> {};

// A square whose attributes name a tool preset is cut exactly as with the
// preset's blade offset and over-cut as the job's own; the job's values are
// back afterwards.
TEST_P(TileOutputPreset, BladeOffsetAndOvercutForOnePath)
{
    const PresetCase& c = GetParam();
    auto cutSquare = [&](const char* preset, double bladeOffset, double overcut, const std::string& file) {
        TileProbe& j = makeJob({}, file);
        j.setBladeOffset(bladeOffset);
        j.setPathOverlap(overcut);
        cPath p = square(10, 10, 30, 30);
        p.getAttributes().setNumLaps(1);
        p.getAttributes().setToolPreset(preset);
        j.getPaths() = {p};
        EXPECT_TRUE(j.cut());
        EXPECT_EQ(j.getBladeOffset(), bladeOffset);
        EXPECT_EQ(j.getPathOverlap(), overcut);
        return stream(file);
    };
    if (c.toolPresets)
        writeFile(userDir() / "tool_presets.xml", c.toolPresets);
    const std::string withPreset = cutSquare(c.preset, 0, 0, "preset.plt");
    EXPECT_EQ(withPreset, cutSquare("E201", c.bladeOffset, c.overcut, "reference.plt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TileOutputPreset,
    ::testing::Values(
        PresetCase{"UserPreset",
                   "<presets><preset name=\"Fine\"><KnifeCompValue>0,25</KnifeCompValue>"
                   "<PathOverlap>1</PathOverlap></preset></presets>",
                   "Fine", 0.25, 1},
        // Not in the user's file: the cutter's definition has it.
        PresetCase{"DefinitionFallback", "<presets><preset name=\"Fine\"/></presets>", "Coarse", 0.5, 2},
        PresetCase{"NoUserFile", nullptr, "Coarse", 0.5, 2},
        // An unreadable user file ends the search: nothing changes.
        PresetCase{"UnreadableUserFile", "<presets><preset", "Coarse", 0, 0},
        PresetCase{"Unknown", nullptr, "Nowhere", 0, 0}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

// --- the cut-off line ---------------------------------------------------------------------------

// In a real run a cut-off marker becomes the line across the 600 mm roll at
// its left edge (x 50); a counting run counts it like any other path.
TEST_F(TileOutputTest, CutOffMarkerCutsAcrossTheRoll)
{
    TileProbe& j = makeJob();
    j.getPaths() = {line(50, 10, 60, 10, PathActive | PathCutOff)};
    EXPECT_TRUE(j.cut());
    EXPECT_EQ(j.getStepsDone(), 0) << "sent straight to the driver, not counted";
    EXPECT_EQ(stream(), golden("tile_cutoff.plt"));

    TileProbe& counting = makeJob({}, "count.plt");
    counting.getPaths() = {line(50, 10, 60, 10, PathActive | PathCutOff)};
    counting.setCountingRun(true);
    EXPECT_TRUE(counting.cut());
    EXPECT_EQ(counting.getStepCount(), 2);
}

// --- weed lines, marks and frames -----------------------------------------------------------

// No paths: the layer's weed line, the mark used on the layer (two mark
// laps; the unused one is left out), the weed frame and the mounting frame
// 5 mm further out, both closed with a 2 mm over-cut. The document's mark
// keeps its clockwise node order: the tile cuts a copy.
TEST_F(TileOutputTest, WeedLinesMarksAndFrames)
{
    TileProbe& j = makeJob("<NumLapsPassMarken>2</NumLapsPassMarken><WeedFrame>1</WeedFrame>"
                           "<PathOverlap>2</PathOverlap><MountingFrameDistance>5</MountingFrameDistance>",
                           "out.plt", true);
    doc->getWeedlines()->getPaths().push_back(line(0, 50, 100, 50, 0));
    cSelection& selection = *doc->getSelection();
    selection.getRegmarks().push_back(square(80, 80, 90, 90, PathUserRegmark));
    selection.getRegmarks().push_back(square(5, 80, 15, 90, PathUserRegmark));
    selection.setRegmarkUsed(0, true);
    selection.setRegmarkUsed(1, false);
    const cPath before = selection.getRegmarks().front();
    ASSERT_EQ(before.getDirection(), 1);

    EXPECT_TRUE(j.cut(tvRange(tvPoint(0, 0), tvPoint(100, 100))));
    EXPECT_EQ(stream(), golden("tile_marks_frames.plt"));
    const cPath& after = selection.getRegmarks().front();
    EXPECT_EQ(after.getDirection(), 1);
    ASSERT_EQ(after.getNodes().size(), before.getNodes().size());
    auto b = before.getNodes().begin();
    for (const cNode& n : after.getNodes())
        EXPECT_EQ(n.getPoint(), (b++)->getPoint());
}

struct FrameCase {
    const char* name;
    int edges;
    double bladeOffset;
    tvRange range;
    std::string golden; // empty: nothing is cut
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class TileOutputFrame : public TileOutputTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TileOutputFrame, Sides)
{
    const FrameCase& c = GetParam();
    TileProbe& j = makeJob("<PathOverlap>2</PathOverlap>");
    j.setBladeOffset(c.bladeOffset);
    j.cutFrame(c.range, c.edges, 1);
    const std::string out = stream();
    EXPECT_EQ(out, c.golden.empty() ? std::string() : golden(c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TileOutputFrame,
    ::testing::Values(
        // A step in the middle of a tile touches no side.
        FrameCase{"NoEdges", 0, 0, kTile, ""},
        // A step at the tile's lower right corner: the lower and the right
        // side as one open piece, no over-cut.
        FrameCase{"TwoSides", TileProbe::StepEdgeMinY | TileProbe::StepEdgeMaxX, 0, kTile, "tile_frame_step.plt"},
        // With a blade offset the closed frame still ends on a corner.
        FrameCase{"BladeOffset", TileProbe::kAllEdges, 0.5, kTile, "tile_frame_blade.plt"},
        // A frame of no size is cut where it lies, and the run goes on.
        FrameCase{"NoSize", TileProbe::kAllEdges, 0.5, tvRange(tvPoint(10, 10), tvPoint(10, 10)),
                  "tile_frame_point.plt"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// The feed after a tile: its length plus the tile distance, then a new page
// (the origin moves on by the feed); nothing after the last tile without
// EndPosition, nothing for other modes. Tile 0 is 20 mm long, tile 1 30 mm.
TEST_F(TileOutputTest, FeedAfterTile)
{
    TileProbe& j = makeJob("<TileDistance>3</TileDistance>");
    for (int i = 0; i < 2; ++i) {
        j.getTiles().emplace_back();
        j.getTiles().back().setRange(tvRange(tvPoint(0, 0), tvPoint(20 + 10 * i, 10)));
    }
    j.feedTile(1, 0);
    j.feedTile(0, 1);
    EXPECT_EQ(j.getStepsDone(), 0);
    j.feedTile(0, 0);
    EXPECT_EQ(j.getStepsDone(), 1);
    j.useEndPosition(true);
    j.feedTile(1, 2);
    EXPECT_EQ(stream(), "PU920,0;PU2240,0;") << "23 mm, then 33 mm from the new page";
}

// --- pauses ---------------------------------------------------------------------------------------

// A plain path, then one with its own attributes and pause 1: text 388
// before it, 399 after it (the next path, round the end, is the plain one).
tvList<cPath> pausingPaths()
{
    cPath own = line(10, 20, 20, 20);
    own.getAttributes().setPause(1);
    own.getAttributes().setNumLaps(1);
    return {line(10, 10, 20, 10), own};
}

// The tile of a job, run on a thread of its own.
class TileOnWorker {
public:
    explicit TileOnWorker(TileProbe& job) : m_thread([this, &job] {
        result = job.cut();
        done = true;
    })
    {
    }
    ~TileOnWorker() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<bool> done{false};
    std::atomic<bool> result{false};

private:
    std::thread m_thread;
};

// The previous path gains no attributes from the comparison.
TEST_F(TileOutputTest, PausesOnTheMainThreadAreShownDirectly)
{
    TileProbe& j = makeJob();
    j.getPaths() = pausingPaths();
    EXPECT_TRUE(j.cut());
    EXPECT_EQ(question.told, (std::vector<std::string>{"E388", "E399"}));
    EXPECT_FALSE(j.getPaths().front().hasAttributes());
    EXPECT_FALSE(j.isPausePending());
}

// The counting pass before a cut sends nothing, so it must not stop the
// operator either (it used to show both pauses once more before the cut).
TEST_F(TileOutputTest, CountingRunDoesNotPause)
{
    TileProbe& j = makeJob();
    j.getPaths() = pausingPaths();
    j.setCountingRun(true);
    EXPECT_TRUE(j.cut());
    EXPECT_TRUE(question.told.empty());
}

// Records on which thread the pause was shown.
class ThreadQuestion : public ScriptedQuestion {
public:
    std::atomic<int> shownOffMain{0};
    void showMessage(const wxString& message, const wxString& caption) override
    {
        if (!wxThread::IsMain())
            ++shownOffMain;
        ScriptedQuestion::showMessage(message, caption);
    }
};

// A run on another thread hands its pauses to the main thread's polling loop
// and waits for them; it never shows one itself.
TEST_F(TileOutputTest, WorkerPausesAreShownByThePollingLoop)
{
    ThreadQuestion onMain;
    cDocumentDriverOwner::setDefaultUserQuestion(&onMain);
    TileProbe& j = makeJob();
    j.getPaths() = pausingPaths();
    TileOnWorker worker(j);
    int answered = 0;
    while (!worker.done) {
        if (j.answerPendingPause())
            ++answered;
        else
            std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(worker.result);
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(onMain.shownOffMain, 0);
    EXPECT_EQ(onMain.told, (std::vector<std::string>{"E388", "E399"}));
    EXPECT_EQ(stream(), "PU400,400;PD800,400;PU400,800;PD800,800;");
}

// Cancelled while the operator has not answered: the run ends at once
// without cutting the paused path, and the pause is withdrawn.
TEST_F(TileOutputTest, CancelEndsAWaitingPause)
{
    TileProbe& j = makeJob();
    j.getPaths() = pausingPaths();
    TileOnWorker worker(j);
    while (!j.isPausePending())
        std::this_thread::yield();
    j.setCancelled(true);
    worker.join();
    EXPECT_FALSE(worker.result);
    EXPECT_FALSE(j.isPausePending());
    EXPECT_FALSE(j.answerPendingPause());
    EXPECT_TRUE(question.told.empty());
    EXPECT_EQ(stream(), "PU400,400;PD800,400;") << "only the path before the pause";
}

} // namespace
} // namespace trv::test

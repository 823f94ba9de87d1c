// Preview and measuring runs: the material a job uses, the preview of one
// tile into the job's own points, a preview that leaves the job's blade
// offset as it was, and the media the preview panel is given.

#include "cut/cut.h"
#include "cut/preview_sink.h"
#include "device/driver.h"
#include "cut/cancel_flag.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "tests/cut/cut_shapes.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/document_fixture.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {
namespace {

// Records what a preview panel receives.
class RecordingPanel : public cPreviewSink {
public:
    std::vector<previewPoint> points;
    std::vector<std::pair<double, double>> mediaSizes; // width, length
    void addMovePoint(const previewPoint& p) override { points.push_back(p); }
    void addCutPoint(const previewPoint& p) override { points.push_back(p); }
    void setMediaSize(double width, double length) override { mediaSizes.emplace_back(width, length); }
};

std::size_t cutPoints(const std::vector<previewPoint>& points)
{
    std::size_t n = 0;
    for (const previewPoint& p : points)
        n += p.isCut() ? 1 : 0;
    return n;
}

// A cutter "Alpha" (PU, PD, ";") with a model "A-1" of 1200 x 50000 mm; an
// initialised document without overlaps or frames.
class PreviewTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        writePackage();
        ASSERT_TRUE(ZipBuilder()
                        .add("alpha.xml", definitionXml("Alpha", {}, {{"Tool_Up", "PU"}, {"Tool_Down", "PD"},
                                                                      {"Terminator", ";"}},
                                                        plotterXml("A-1")))
                        .write(resDir() / "drivers.pkg"));
    }

    cCut& makeJob(const std::string& keys = {})
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>"
                    "<UseMountingFrame>0</UseMountingFrame><SegmSizeX>600</SegmSizeX><SegmSizeY>1000</SegmSizeY>"
                    "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY>" +
                    keys + "</Config>\n");
        doc = &makeDoc();
        EXPECT_TRUE(doc->init(false));
        doc->setUseMountingFrame(false);
        // The layer before the paths: making it brings the paths' colour
        // flags up to date, and these paths have no document colour.
        doc->getCurrentLayer();
        job = std::make_unique<cCut>(doc);
        // The paths are already in the job frame.
        job->useMatrix(false);
        return *job;
    }

    void addSquare(double x0, double y0, double x1, double y1)
    {
        doc->getImagePaths().push_back(activeSquare(x0, y0, x1, y1));
    }

    // The current layer's grid: tiles along x with the given lengths, 100 mm
    // across, side by side from x = 0.
    void gridAlongX(const std::vector<double>& lengths)
    {
        cTiles* grid = job->getTileSet();
        ASSERT_NE(grid, nullptr);
        double x = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            grid->getTileRanges()[i] = tvRange(tvPoint(x, 0), tvPoint(x + lengths[i], 100));
            grid->getTileStates()[i] = 0;
            x += lengths[i];
        }
        grid->setTileCount(static_cast<long>(lengths.size()));
    }

    cTrelvic* doc = nullptr;
    std::unique_ptr<cCut> job;
};

// --- measuring --------------------------------------------------------------------------

// Two layer tiles of 300 and 200 mm, one copy, no stacking, 2 mm between
// tiles: the material used is 300 + 2 + 200.
TEST_F(PreviewTest, MeasuredLengthOfTwoLayerTiles)
{
    cCut& j = makeJob("<TileDistance>2</TileDistance><StackTiles>0</StackTiles>");
    addSquare(10, 10, 490, 90);
    gridAlongX({300, 200});

    EXPECT_NEAR(j.calculateLength(), 502.0, 1e-9);
    // Nothing was collected, and a second measurement gives the same.
    EXPECT_TRUE(j.getPaths().empty());
    EXPECT_NEAR(j.calculateLength(), 502.0, 1e-9);
}

// --- tile previews ------------------------------------------------------------------------

// Tile 0 holds a square: its preview fills the job's own points with the
// square's cuts; the port is never opened.
TEST_F(PreviewTest, TilePreviewFillsTheJobsPoints)
{
    cCut& j = makeJob();
    addSquare(10, 10, 60, 60);
    gridAlongX({100, 100});

    j.createTilePreview(0);

    EXPECT_GE(cutPoints(j.getPreviewPaths()), 4u);
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_TRUE(j.getDriver()->isPreview());
    EXPECT_EQ(j.getNumLaps(), 1);
    EXPECT_EQ(j.getNumCopies(), 1);
}

struct SkippedTileCase {
    const char* name;
    std::int32_t tile;
    std::int64_t state; // state bits given to tile 1
    double tileLength;  // of tile 1 (mm); the segment is 600 x 1000 mm
};

void PrintTo(const SkippedTileCase& c, std::ostream* os) { *os << c.name; }

class SkippedTilePreview : public PreviewTest, public ::testing::WithParamInterface<SkippedTileCase> {};

// A tile that is not cut gives no preview: the previous points stay.
TEST_P(SkippedTilePreview, LeavesThePointsAlone)
{
    const SkippedTileCase& c = GetParam();
    cCut& j = makeJob();
    addSquare(10, 10, 60, 60);
    gridAlongX({100, c.tileLength});
    j.getTileSet()->getTileStates()[1] |= c.state;
    previewPoint before;
    before.point = tvPoint(7, 7);
    before.point.flags = previewPoint::kPreviewCut;
    j.getPreviewPaths() = {before};

    j.createTilePreview(c.tile);

    ASSERT_EQ(j.getPreviewPaths().size(), 1u);
    EXPECT_EQ(j.getPreviewPaths()[0].point.x, 7);
}

INSTANTIATE_TEST_SUITE_P(
    PreviewTest, SkippedTilePreview,
    ::testing::Values(SkippedTileCase{"SwitchedOff", 1, TileSelected, 100},
                      SkippedTileCase{"LargerThanTheSegment", 1, 0, 2000},
                      SkippedTileCase{"NegativeIndex", -1, 0, 100},
                      SkippedTileCase{"IndexPastTheGrid", 2, 0, 100}),
    [](const ::testing::TestParamInfo<SkippedTileCase>& info) { return std::string(info.param.name); });

// --- previews ---------------------------------------------------------------------------------

// A preview without the blade offset cuts the design as drawn and gives the
// job its blade offset back; with it, the swivels at the corners add points.
TEST_F(PreviewTest, PreviewWithoutBladeOffsetKeepsTheOffset)
{
    cCut& j = makeJob("<KnifeCompValue>0.5</KnifeCompValue>");
    addSquare(10, 10, 60, 60);
    gridAlongX({100});
    ASSERT_EQ(j.getBladeOffset(), 0.5);

    RecordingPanel without;
    j.createPreview(&without, false);
    EXPECT_EQ(j.getBladeOffset(), 0.5);
    EXPECT_GE(cutPoints(without.points), 4u) << "the four sides of the square";

    RecordingPanel with;
    j.createPreview(&with, true);
    EXPECT_EQ(j.getBladeOffset(), 0.5);
    EXPECT_GT(cutPoints(with.points), cutPoints(without.points));
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_TRUE(j.getPreviewPaths().empty()) << "the panel took the points";
}

struct MediaCase {
    const char* name;
    bool preset;
    double width;
    double length;
};

void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

class PreviewMedia : public PreviewTest, public ::testing::WithParamInterface<MediaCase> {};

// The panel shows the document's roll (across, along) without a cutter
// preset, and the preset cutter model's limits with one.
TEST_P(PreviewMedia, FromRollOrPreset)
{
    const MediaCase& c = GetParam();
    if (c.preset) {
        std::filesystem::create_directories(userDir());
        writeFile(userDir() / "cutter_presets.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets><preset name=\"Wide\">"
                  "<Manufacturer>Alpha</Manufacturer><PlotterName>A-1</PlotterName></preset></presets>\n");
    }
    cCut& j = makeJob(c.preset ? "<CutterPreset>Wide</CutterPreset>" : "");
    doc->setRollSize(tvPoint(20000, 610));
    addSquare(10, 10, 60, 60);

    RecordingPanel panel;
    j.createPreview(&panel, true);

    ASSERT_FALSE(panel.mediaSizes.empty());
    EXPECT_EQ(panel.mediaSizes.back(), std::make_pair(c.width, c.length));
}

INSTANTIATE_TEST_SUITE_P(PreviewTest, PreviewMedia,
                         ::testing::Values(MediaCase{"RollSize", false, 610, 20000},
                                           MediaCase{"PresetModel", true, 1200, 50000}),
                         [](const ::testing::TestParamInfo<MediaCase>& info) {
                             return std::string(info.param.name);
                         });

// A job given its own paths keeps the list's wrapped flag with the copy.
TEST_F(PreviewTest, SetPathsKeepsTheWrappedFlag)
{
    cCut& j = makeJob();
    tvList<cPath> paths{activeSquare(0, 0, 1, 1)};
    paths.setWrapped(true);
    j.setPaths(paths);
    EXPECT_TRUE(j.getPaths().isWrapped());
    EXPECT_EQ(j.getPaths().size(), 1u);
}

// The counting pass before a real cut leaves paths given to the job in
// place: the cut that follows must cut them, not the document's.
TEST_F(PreviewTest, CountingKeepsTheGivenPaths)
{
    cCut& j = makeJob();
    gridAlongX({100});
    j.setPaths(tvList<cPath>{activeSquare(10, 10, 60, 60)});

    EXPECT_GT(j.countSteps(), 4);
    EXPECT_EQ(j.getPaths().size(), 1u);
}

// --- stopped runs --------------------------------------------------------------------------

// Says stop from its (trip + 1)-th question on; counts the questions and
// notes how many points the sink held when it first said stop, and how
// many paths the job held at each of the first questions.
class TrippingFlag : public cCancelFlag {
public:
    TrippingFlag(long trip, const RecordingPanel& sink, cCut& job) : trip(trip), sink(sink), job(job) {}
    long trip;
    const RecordingPanel& sink;
    cCut& job;
    long asked = 0;
    std::size_t pointsAtStop = 0;
    std::vector<std::size_t> pathsHeld;
    bool isCancelRequested() override
    {
        if (pathsHeld.size() < 4)
            pathsHeld.push_back(job.getPaths().size());
        if (++asked <= trip)
            return false;
        if (asked == trip + 1)
            pointsAtStop = sink.points.size();
        return true;
    }
};

// Everything of the document a run may touch, exactly (hex floats).
std::string designState(cTrelvic& doc)
{
    std::ostringstream out;
    auto number = [&](double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%a ", v);
        out << text;
    };
    auto point = [&](const tvPoint& p) {
        number(p.x);
        number(p.y);
        out << p.flags << ' ';
    };
    auto range = [&](const tvRange& r) {
        point(r.min);
        point(r.max);
    };
    auto colour = [&](const CMYK_color& c) { out << c.set << c.contour << ' ' << c.c << ',' << c.m << ',' << c.y << ',' << c.k << ' '; };
    for (const cPath& p : doc.getImagePaths()) {
        out << p.getID() << ' ' << p.getStatus() << ' ';
        colour(p.getFill());
        colour(p.getStroke());
        range(p.getRange());
        for (const cNode& n : p.getNodes()) {
            point(n.getPoint());
            point(n.getBez1());
            point(n.getBez2());
        }
        out << '\n';
    }
    for (const _color& c : doc.getColorList()) {
        out << c.isActive() << ' ';
        colour(c.getCMYK());
    }
    out << "\nimage ";
    range(doc.getImageRange());
    out << "head ";
    point(doc.getHeadPosition());
    const cTiles& grid = *doc.getCurrentLayer()->getTiles();
    out << "\ntiles " << grid.getTileCount() << ' ';
    for (long i = 0; i < grid.getTileCount(); ++i) {
        range(grid.getTileRanges()[i]);
        out << grid.getTileStates()[i] << ' ';
    }
    for (const tvRange& r : grid.getFreeTiles())
        range(r);
    return out.str();
}

// Empty when the states are equal, else the first line that differs.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return {};
    std::istringstream a(got), b(expected);
    std::string x, y;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, x));
        const bool moreB = static_cast<bool>(std::getline(b, y));
        if (x != y || moreA != moreB)
            return "line " + std::to_string(line) + ": " + x + "\n  expected: " + y;
    }
}

bool samePoints(const std::vector<previewPoint>& a, const std::vector<previewPoint>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
               return p.point.x == q.point.x && p.point.y == q.point.y && p.point.flags == q.point.flags &&
                      p.color.c == q.color.c && p.color.m == q.color.m && p.color.y == q.color.y &&
                      p.color.k == q.color.k;
           });
}

struct StopCase {
    const char* name;
    bool byColour;
    bool selection;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppedPreview : public PreviewTest, public ::testing::WithParamInterface<StopCase> {};

// A preview stopped at any of its questions ends there: no point after the
// stop but the head's way home, the design, the layer's grid, the settings
// file and the job's own settings as they were, so that the next full run
// gives the very points of the first. The design has more paths than the
// walks before the tile loop take between two questions, in three colours,
// with shapes inside shapes; sorted, zig-zagged, grouped by colour, with the
// perfect cut, the blade offset and two laps.
TEST_P(StoppedPreview, LeavesEverythingAsItWas)
{
    const StopCase& c = GetParam();
    cCut& j = makeJob("<SortPaths>1</SortPaths><SortZigZag>1</SortZigZag><SortByColor>1</SortByColor>"
                      "<UsePerfectCut>1</UsePerfectCut><KnifeCompValue>0.3</KnifeCompValue><NumLaps>2</NumLaps>");
    const CMYK_color colours[] = {CMYK_color(255, 0, 0, 0), CMYK_color(0, 255, 0, 0), CMYK_color(0, 0, 255, 0)};
    int n = 0;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column, ++n) {
            const double x = 10 + 20.0 * column;
            const double y = 10 + 20.0 * row;
            cPath outer = activeSquare(x, y, x + 15, y + 15);
            outer.setStroke(colours[n % 3]);
            if (c.selection && n % 5 == 0)
                outer.getStatus() |= PathSelected;
            doc->getImagePaths().push_back(outer);
            if (n % 4 == 0) {
                cPath inner = activeSquare(x + 5, y + 5, x + 10, y + 10);
                inner.setStroke(colours[(n + 1) % 3]);
                if (c.selection)
                    inner.getStatus() |= PathSelected;
                doc->getImagePaths().push_back(inner);
            }
        }
    doc->createColorList();
    doc->updateActivePaths();
    doc->updateImageRange(true);
    gridAlongX({250, 250});
    j.setCutByColor(c.byColour);
    const std::string config = readFile(configPath());
    const std::string before = designState(*doc);

    // A preview takes the outline choices of the one before and asks fewer
    // questions then: the runs measured here all follow a whole run (a
    // stopped run leaves the choices before it as they were).
    RecordingPanel first;
    TrippingFlag firstNever(1L << 40, first, j);
    j.setCutDialog(&firstNever);
    j.createPreview(&first, true);
    const std::int64_t chosenFirst = j.getOutlinesChosen();
    RecordingPanel full;
    TrippingFlag never(1L << 40, full, j);
    j.setCutDialog(&never);
    j.createPreview(&full, true);
    EXPECT_TRUE(samePoints(first.points, full.points));
    EXPECT_GT(chosenFirst, 100);
    EXPECT_EQ(j.getOutlinesChosen(), 0) << "the choices of the run before were taken";
    const long questions = never.asked;
    ASSERT_GT(questions, 100);
    // The walks before the tile loop ask too: the copy of the design's
    // paths at its first path and again 256 paths on (without, a stop
    // waited for every walk over a large design to end).
    ASSERT_GT(doc->getImagePaths().size(), 256u);
    ASSERT_GE(never.pathsHeld.size(), 2u);
    EXPECT_EQ(never.pathsHeld[0], 0u);
    EXPECT_EQ(never.pathsHeld[1], 256u);
    ASSERT_GT(cutPoints(full.points), 400u);
    ASSERT_EQ(firstDifference(designState(*doc), before), "");

    // Every question up to well into the tile loop, then spread over the rest.
    std::vector<long> trips;
    for (long k = 0; k < 200 && k < questions; ++k)
        trips.push_back(k);
    for (long k = 200; k < questions; k += questions / 40 + 1)
        trips.push_back(k);
    trips.push_back(questions - 1);
    for (long trip : trips) {
        SCOPED_TRACE("stopped at question " + std::to_string(trip) + " of " + std::to_string(questions));
        RecordingPanel stopped;
        TrippingFlag flag(trip, stopped, j);
        j.setCutDialog(&flag);
        j.createPreview(&stopped, true);
        EXPECT_EQ(flag.asked, trip + 1) << "a stop holds for the rest of the run";
        EXPECT_LE(stopped.points.size(), flag.pointsAtStop + 1) << "nothing but the way home after the stop";
        EXPECT_EQ(firstDifference(designState(*doc), before), "");
        if (HasFailure())
            break;
    }
    EXPECT_EQ(readFile(configPath()), config);
    RecordingPanel again;
    TrippingFlag alsoNever(1L << 40, again, j);
    j.setCutDialog(&alsoNever);
    j.createPreview(&again, true);
    EXPECT_EQ(alsoNever.asked, questions);
    EXPECT_TRUE(samePoints(again.points, full.points));
    EXPECT_EQ(firstDifference(designState(*doc), before), "");
}

INSTANTIATE_TEST_SUITE_P(PreviewTest, StoppedPreview,
                         ::testing::Values(StopCase{"LayerGrid", false, false}, StopCase{"ByColour", true, false},
                                           StopCase{"SelectedObjects", false, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

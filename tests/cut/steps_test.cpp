// Where a job lies on the material: the steps of step-by-step cutting, the
// step size and the refusal of a step size that would never end or cut in
// half-millimetre pieces, and the length, width and size a tile takes with
// its overlaps, weed-frame and mounting-frame margins.

#include "cut/cut.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/document_fixture.h"

#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <ostream>
#include <string>

namespace trv::test {
namespace {

class StepProbe : public cCut {
public:
    using cCut::cCut;
    using cCut::setFreeTiles;
    using cCut::setObjectTiles;
    using cCut::setSpecialTiles;
};

using Tiles = std::list<cCut::cTile>;

cCut::cTile tile(std::int64_t number, const tvRange& range, std::int64_t xStep = 0, std::int64_t yStep = 0)
{
    cCut::cTile t;
    t.setTile(number);
    t.setRange(range);
    t.setXSkip(xStep);
    t.setYSkip(yStep);
    return t;
}

class StepsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(ZipBuilder().add("alpha.xml", definitionXml("Alpha", {}, {})).write(resDir() / "drivers.pkg"));
    }

    StepProbe& makeJob(const std::string& keys = {})
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>" + keys +
                    "</Config>\n");
        doc = &makeDoc();
        job = std::make_unique<StepProbe>(doc);
        return *job;
    }

    // A design of 300 x 200 mm at the origin, cut in three grid tiles of
    // 100 mm along x with an overlap of 5 mm along x.
    void threeGridTiles()
    {
        doc->getImagePaths().push_back(cPath());
        cPath& p = doc->getImagePaths().back();
        for (const tvPoint& q : {tvPoint(0, 0), tvPoint(300, 0), tvPoint(300, 200), tvPoint(0, 200), tvPoint(0, 0)})
            p.getNodes().empty() ? p.moveToPoint(q) : p.lineToPoint(q);
        p.calculateRange();
        p.setStatus(p.getStatus() | PathActive | PathTightRange);
        ASSERT_TRUE(doc->updateImageRange(false));
        doc->setTileOverlap(tvPoint(5, 0));
        job->loadConfig();
        cTiles* grid = job->getTileSet();
        ASSERT_NE(grid, nullptr);
        for (int i = 0; i < 3; ++i)
            grid->getTileRanges()[i] = tvRange(tvPoint(100.0 * i, 0), tvPoint(100.0 * (i + 1), 200));
        grid->setTileCount(3);
    }

    cTrelvic* doc = nullptr;
    std::unique_ptr<StepProbe> job;
};

// --- steps ---------------------------------------------------------------------------

struct StepCase {
    std::int64_t xStep;
    double minX;
    double maxX;
    int edges;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << "x step " << c.xStep; }

class StepsAlong : public StepsTest, public ::testing::WithParamInterface<StepCase> {};

// A tile 1000 mm long (200 mm across) in steps of 400.5 mm overlapping by
// 10 mm: [0, 400.5], [390.5, 801], [791, 1000]; the first touches the
// tile's minimum x, the last its maximum x, each one the whole width.
TEST_P(StepsAlong, ThousandMillimetreTile)
{
    const StepCase& c = GetParam();
    StepProbe& j = makeJob("<StepbyStepCutting>1</StepbyStepCutting><StepByStepOverlap>10</StepByStepOverlap>");
    const tvRange full(tvPoint(50, 20), tvPoint(1050, 220));
    Tiles tiles{tile(0, full, c.xStep)};
    tvRange range = full;
    const int edges = j.getStepRange(tiles.begin(), range, full, tvPoint(1000, 200), tvPoint(400.5, 1000.5));
    EXPECT_EQ(edges, c.edges | cCut::StepEdgeMinY | cCut::StepEdgeMaxY);
    EXPECT_NEAR(range.min.x - full.min.x, c.minX, 1e-9);
    EXPECT_NEAR(range.max.x - full.min.x, c.maxX, 1e-9);
    EXPECT_EQ(range.min.y, full.min.y);
    EXPECT_EQ(range.max.y, full.max.y);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepsAlong,
                         ::testing::Values(StepCase{0, 0, 400.5, cCut::StepEdgeMinX},
                                           StepCase{1, 390.5, 801, 0},
                                           StepCase{2, 791, 1000, cCut::StepEdgeMaxX}));

// Across the roll the same rules run on y: the second of two steps reaches
// back by the overlap and ends at the tile's maximum y.
TEST_F(StepsTest, StepsAcross)
{
    StepProbe& j = makeJob("<StepbyStepCutting>1</StepbyStepCutting><StepByStepOverlap>10</StepByStepOverlap>");
    const tvRange full(tvPoint(0, 0), tvPoint(100, 700));
    Tiles tiles{tile(0, full, 0, 1)};
    tvRange range = full;
    EXPECT_EQ(j.getStepRange(tiles.begin(), range, full, tvPoint(100, 700), tvPoint(400.5, 400.5)),
              cCut::StepEdgeMinX | cCut::StepEdgeMaxX | cCut::StepEdgeMaxY);
    EXPECT_NEAR(range.min.y, 390.5, 1e-9);
    EXPECT_NEAR(range.max.y, 700, 1e-9);
}

// Not cutting in steps, or a tile smaller than one step: all four edges
// and the whole tile, so frames are cut on every side.
TEST_F(StepsTest, WholeTileHasAllEdges)
{
    const tvRange full(tvPoint(0, 0), tvPoint(300, 200));
    for (const char* keys : {"", "<StepbyStepCutting>1</StepbyStepCutting>"}) {
        SCOPED_TRACE(keys);
        StepProbe& j = makeJob(keys);
        Tiles tiles{tile(0, full)};
        tvRange range = full;
        EXPECT_EQ(j.getStepRange(tiles.begin(), range, full, tvPoint(300, 200), tvPoint(400.5, 400.5)),
                  cCut::kAllEdges);
        EXPECT_EQ(range.min.x, 0);
        EXPECT_EQ(range.max.x, 300);
        EXPECT_EQ(range.max.y, 200);
    }
}

class StepsBadSize : public StepsTest, public ::testing::WithParamInterface<double> {};

// A step that is not above 0 (the origin beyond the roll) used to make the
// steps run backwards for ever: it is now one last step over the whole tile.
TEST_P(StepsBadSize, WalkEndsAtOnce)
{
    StepProbe& j = makeJob("<StepbyStepCutting>1</StepbyStepCutting>");
    const tvRange full(tvPoint(0, 0), tvPoint(1000, 200));
    Tiles tiles{tile(0, full)};
    tvRange range = full;
    const int edges = j.getStepRange(tiles.begin(), range, full, tvPoint(1000, 200), tvPoint(GetParam(), 400.5));
    EXPECT_TRUE(edges & cCut::StepEdgeMaxX);
    EXPECT_EQ(range.min.x, 0);
    EXPECT_EQ(range.max.x, 1000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StepsBadSize,
                         ::testing::Values(0.0, -99.5, std::numeric_limits<double>::quiet_NaN()));

// --- step size and its check --------------------------------------------------------

struct StepSizeCase {
    const char* name;
    tvPoint roll;
    tvPoint origin;
    bool stepping;
    long refusedText; // 0: accepted
    tvPoint step;     // checked when accepted
};

void PrintTo(const StepSizeCase& c, std::ostream* os) { *os << c.name; }

class StepsCheck : public StepsTest, public ::testing::WithParamInterface<StepSizeCase> {};

// Steps of 400 x 300 mm (the settings). Cutting in steps needs room on the
// roll beyond the origin; a roll size of 0 used to cut the tile in 0.5 mm
// steps and an origin beyond the roll to loop without end. Such a job is
// refused before it starts, with the text that says which way the room is
// missing.
TEST_P(StepsCheck, RefusesWithoutRoomOnTheRoll)
{
    const StepSizeCase& c = GetParam();
    StepProbe& j = makeJob(std::string("<StepByStepLength>400</StepByStepLength><StepByStepWidth>300</StepByStepWidth>") +
                           (c.stepping ? "<StepbyStepCutting>1</StepbyStepCutting>" : ""));
    doc->getTranslations().assign(600, "-");
    doc->getTranslations()[579] = "no room along";
    doc->getTranslations()[580] = "no room across";
    doc->setRollSize(c.roll);
    j.setOrigin(c.origin.x, c.origin.y);

    wxString message = "stale";
    const bool ok = j.checkStepSize(message);
    EXPECT_EQ(ok, c.refusedText == 0);
    if (c.refusedText) {
        EXPECT_EQ(message, doc->_TR(c.refusedText));
        return;
    }
    EXPECT_TRUE(message.empty());
    EXPECT_NEAR(j.getStepSize().x, c.step.x, 1e-9);
    EXPECT_NEAR(j.getStepSize().y, c.step.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Rolls, StepsCheck,
    ::testing::Values(
        StepSizeCase{"StepsOfTheSettings", {5000, 610}, {0, 0}, true, 0, {400.5, 300.5}},
        StepSizeCase{"RollShorterThanAStep", {5000, 610}, {0, 400}, true, 0, {400.5, 210.5}},
        StepSizeCase{"RollSizeZero", {0, 0}, {0, 0}, true, 579, {}},
        StepSizeCase{"OriginBeyondTheRollEnd", {5000, 610}, {5100, 0}, true, 579, {}},
        StepSizeCase{"OriginBeyondTheRollWidth", {5000, 610}, {0, 700}, true, 580, {}},
        StepSizeCase{"RollSizeNotANumber", {std::nan(""), 610}, {0, 0}, true, 579, {}},
        // Without steps the size is only the room on the roll; nothing walks it.
        StepSizeCase{"NotSteppingRollSizeZero", {0, 0}, {0, 0}, false, 0, {0.5, 0.5}}),
    [](const ::testing::TestParamInfo<StepSizeCase>& info) { return std::string(info.param.name); });

// --- tile length, width and size ------------------------------------------------------

// Grid tiles take their overlaps on the sides inside the design, the weed
// frame on the sides at the design's border and the mounting frame on both.
TEST_F(StepsTest, GridTileLengthAndSize)
{
    StepProbe& j = makeJob("<WeedFrame>1</WeedFrame><WeedFrameDistance>3</WeedFrameDistance>"
                           "<MountingFrameDistance>4</MountingFrameDistance>");
    threeGridTiles();
    Tiles tiles{tile(0, tvRange(tvPoint(0, 0), tvPoint(100, 200))), tile(1, tvRange(tvPoint(100, 0), tvPoint(200, 200))),
                tile(2, tvRange(tvPoint(200, 0), tvPoint(300, 200)))};
    auto t = tiles.begin();
    EXPECT_DOUBLE_EQ(j.getTileLength(t), 100 + 5 + 3);
    EXPECT_DOUBLE_EQ(j.getTileLength(std::next(t)), 100 + 5 + 5);
    EXPECT_DOUBLE_EQ(j.getTileLength(std::next(t, 2)), 100 + 5 + 3);
    // Across: one tile wide, the weed frame on both sides, no overlap (0).
    EXPECT_DOUBLE_EQ(j.getTileWidth(std::next(t)), 200 + 3 + 3);
    EXPECT_EQ(j.getTileSize(1), tvPoint(110, 206));
    EXPECT_EQ(j.getTileSize(0), tvPoint(108, 206));

    doc->setUseMountingFrame(true);
    job->loadConfig();
    ASSERT_EQ(j.getMountingFrameDistance(), 4);
    EXPECT_DOUBLE_EQ(j.getTileLength(std::next(t)), 110 + 2 * 4);
}

// Object and colour tiles take the weed frame on both sides and no overlap.
TEST_F(StepsTest, ObjectTileTakesBothWeedMargins)
{
    StepProbe& j = makeJob("<WeedFrame>1</WeedFrame><WeedFrameDistance>3</WeedFrameDistance>");
    threeGridTiles();
    j.setSpecialTiles(true);
    j.setObjectTiles(true);
    Tiles tiles{tile(1, tvRange(tvPoint(100, 0), tvPoint(200, 200)))};
    EXPECT_DOUBLE_EQ(j.getTileLength(tiles.begin()), 106);
    EXPECT_DOUBLE_EQ(j.getTileWidth(tiles.begin()), 206);
    EXPECT_EQ(j.getTileSize(1), tvPoint(106, 206));
    // Free tiles have no margins at all.
    j.setFreeTiles(true);
    EXPECT_EQ(j.getTileSize(1), tvPoint(100, 200));
}

} // namespace
} // namespace trv::test

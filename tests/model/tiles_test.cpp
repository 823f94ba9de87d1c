// The tile grid of a layer: the grid examples (wide design, the weed-frame
// margin, exact multiples), the corrections that split the last row and
// column, the grids that cannot be made, splits and merges, overlaps, the
// saved copies, the selection, the excluded state kept without painting,
// the coordinate modes, the path-in-tile test and the covering property
// over random sizes.
#include "model/tiles.h"

#include "tiles_test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using trv::cTiles;
using trv::tvPoint;
using trv::tvRange;
using tiles_test::GridHost;
using tiles_test::expectRange;
using tiles_test::makeOffsetGrid;

class Tiles : public tiles_test::GridFixture {};


TEST_F(Tiles, WideDesignGetsThreeColumnsWithOverlapSteps)
{
    layOut(1000, 300);
    ASSERT_EQ(tiles.getTileCount(), 3);
    expectRange(tile(0), 0, 0, 470, 300);
    expectRange(tile(1), 470, 0, 940, 300);
    expectRange(tile(2), 940, 0, 1000, 300);
    EXPECT_FALSE(tiles.isWeedFrameMargin());
    EXPECT_FALSE(tiles.isGridRefused());
    EXPECT_EQ(tiles.getMaxPoint(0), tvPoint(1000, 300));
}

TEST_F(Tiles, HeightBetweenStepAndSegmentRaisesTheWeedFrameMarginAndMakesTwoRows)
{
    layOut(1000, 595);
    EXPECT_TRUE(tiles.isWeedFrameMargin());
    ASSERT_EQ(tiles.getTileCount(), 6);
    expectRange(tile(0), 0, 0, 470, 570);
    expectRange(tile(3), 0, 570, 470, 595);
    expectRange(tile(5), 940, 570, 1000, 595);
}

// A design a whole number of steps long: the column correction's cut fell
// on the last column's own right edge and added a tile of no width there,
// which the cut sent as a piece of its own.
TEST_F(Tiles, ExactMultipleWidthEndsWithTheLastFullColumn)
{
    layOut(940, 300);
    ASSERT_EQ(tiles.getTileCount(), 2);
    expectRange(tile(1), 470, 0, 940, 300);
    EXPECT_EQ(tiles.getMaxPoint(1).x, 940);
    layOut(300, 1140); // two rows of 570, the same along y
    ASSERT_EQ(tiles.getTileCount(), 2);
    expectRange(tile(1), 0, 570, 300, 1140);
}

// The grid over designs whose ranges carry the 0.01 mm margin around the
// outlines: columns, rows and borders follow the outlines, and the outer
// tiles still reach the image range's edges. Sized on the wider range, a
// design a whole number of steps long got an extra column or row 0.02 mm
// wide (1000 mm on 500 mm steps: three tiles, the last cut alone).
struct OutlineGridCase {
    const char* name;
    double width, height; // of the outlines, mm
    double overlap;
    std::vector<double> xBorders; // inner borders along x, outline coordinates
    std::vector<double> yBorders;
};
void PrintTo(const OutlineGridCase& c, std::ostream* os) { *os << c.name; }

class TilesOnOutlines : public Tiles, public ::testing::WithParamInterface<OutlineGridCase> {};

TEST_P(TilesOnOutlines, BordersLieAtWholeStepsFromTheOutlines)
{
    const auto& c = GetParam();
    constexpr double m = 0.01;
    host.segm = tvPoint(500, 600);
    host.weedFrame = 0;
    host.overlap = tvPoint(c.overlap, c.overlap);
    host.outlineMargin = tvPoint(m, m);
    host.range = tvRange(tvPoint(-m, -m), tvPoint(c.width + m, c.height + m));
    tiles.calculateTiles();

    const std::size_t cols = c.xBorders.size() + 1;
    const std::size_t rows = c.yBorders.size() + 1;
    ASSERT_EQ(tiles.getTileCount(), static_cast<long>(cols * rows));
    std::vector<double> xs = {-m};
    xs.insert(xs.end(), c.xBorders.begin(), c.xBorders.end());
    xs.push_back(c.width + m);
    std::vector<double> ys = {-m};
    ys.insert(ys.end(), c.yBorders.begin(), c.yBorders.end());
    ys.push_back(c.height + m);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t col = 0; col < cols; ++col) {
            SCOPED_TRACE("row " + std::to_string(r) + ", column " + std::to_string(col));
            expectRange(tile(static_cast<int>(r * cols + col)), xs[col], ys[r], xs[col + 1], ys[r + 1]);
        }
    EXPECT_NEAR(tiles.getMaxPoint(0).x, c.width + m, 1e-9);
    EXPECT_NEAR(tiles.getMaxPoint(0).y, c.height + m, 1e-9);
    // Overlaps are added inside the design only.
    const long last = tiles.getTileCount() - 1;
    EXPECT_EQ(tiles.getOverlapMinX(0), 0.0);
    EXPECT_EQ(tiles.getOverlapMaxX(static_cast<int>(last)), 0.0);
    EXPECT_EQ(tiles.getOverlapMaxY(static_cast<int>(last)), 0.0);
}

const OutlineGridCase kOutlineGrids[] = {
    {"OneStepWide", 500, 300, 0, {}, {}},
    {"TwoStepsWide", 1000, 300, 0, {500}, {}},
    {"JustPastTwoSteps", 1000.05, 300, 0, {500, 1000}, {}},
    {"TwoStepsWithOverlap", 960, 300, 10, {480}, {}},
    {"JustPastTwoStepsWithOverlap", 960.05, 300, 10, {480, 960}, {}},
    {"ThreeStepsWithOverlap", 1440, 300, 10, {480, 960}, {}},
    {"TwoRows", 300, 1200, 0, {}, {600}},
    {"TwoRowsWithOverlap", 300, 1160, 10, {}, {580}},
    {"JustPastTwoRowsWithOverlap", 300, 1160.05, 10, {}, {580, 1160}},
    {"TwoByTwo", 1000, 1200, 0, {500}, {600}},
};
INSTANTIATE_TEST_SUITE_P(Sizes, TilesOnOutlines, ::testing::ValuesIn(kOutlineGrids),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tiles, ViewedUpwardTheSegmentAxesAreExchanged)
{
    host.viewUpward = true;
    host.segm = tvPoint(600, 500); // the media turned: steps 490 along x, 590 along y
    host.overlap = tvPoint(10, 15); // and the overlaps with it: 15 along x
    // A width beyond its step takes the overlaps off the x step, whatever
    // the height. The x step used to wait for the height to exceed it: the
    // middle tile, 490 mm with an overlap on both sides, was larger than
    // the segment and never cut.
    for (const double height : {300.0, 500.0}) {
        layOut(1000, height);
        ASSERT_EQ(tiles.getTileCount(), 3) << height;
        expectRange(tile(1), 460, 0, 920, height);
        expectRange(tile(2), 920, 0, 1000, height);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tiles.getTileStates()[i] & trv::TileExcluded, 0) << "tile " << i << ", height " << height;
    }
}

TEST_F(Tiles, MountingFrameTakesItsMarginFromBothSteps)
{
    host.useMounting = true;
    host.mounting = 15;
    layOut(1000, 300); // tx = 500 - 10 - 20 - 30 = 440
    ASSERT_EQ(tiles.getTileCount(), 3);
    expectRange(tile(0), 0, 0, 440, 300);
    expectRange(tile(2), 880, 0, 1000, 300);
}

// A design exactly one segment long (500 mm on a 500 mm segment without
// weed-frame margin, overlap 10 mm, mounting frame 5 mm): the overlap was
// decided on the step before the mounting frame was taken off, so the first
// tile, 490 mm with its overlap and both frames, needed 510 mm and was never
// cut, without a word. By hand: the frames leave 490 mm, less than the
// design, so the overlaps come off as well: steps of 470 mm. Along both
// axes, in both views (the segment is square).
struct OneSegmentCase {
    const char* name;
    double width, height;
    bool upward;
    std::vector<double> xBorders, yBorders; // inner borders
};
void PrintTo(const OneSegmentCase& c, std::ostream* os) { *os << c.name; }

class TilesWithMountingFrame : public Tiles, public ::testing::WithParamInterface<OneSegmentCase> {};

TEST_P(TilesWithMountingFrame, EveryTileOfADesignOneOrTwoSegmentsLongFits)
{
    const auto& c = GetParam();
    host.segm = tvPoint(500, 500);
    host.weedFrame = 0;
    host.overlap = tvPoint(10, 10);
    host.useMounting = true;
    host.mounting = 5;
    host.viewUpward = c.upward;
    layOut(c.width, c.height);
    ASSERT_FALSE(tiles.isGridRefused());
    std::vector<double> xs = {0}, ys = {0};
    xs.insert(xs.end(), c.xBorders.begin(), c.xBorders.end());
    ys.insert(ys.end(), c.yBorders.begin(), c.yBorders.end());
    xs.push_back(c.width);
    ys.push_back(c.height);
    const std::size_t cols = xs.size() - 1;
    ASSERT_EQ(tiles.getTileCount(), static_cast<long>(cols * (ys.size() - 1)));
    for (int i = 0; i < tiles.getTileCount(); ++i) {
        SCOPED_TRACE("tile " + std::to_string(i));
        const std::size_t r = i / cols, col = i % cols;
        expectRange(tile(i), xs[col], ys[r], xs[col + 1], ys[r + 1]);
        EXPECT_EQ(tiles.getTileStates()[i] & trv::TileExcluded, 0);
        // Its size with an overlap on each side inside the design and both
        // frames fits the segment.
        const auto cut = [](double lo, double hi, double end) {
            return hi - lo + (lo > 0 ? 10 : 0) + (hi < end ? 10 : 0) + 2 * 5;
        };
        EXPECT_LE(cut(xs[col], xs[col + 1], c.width), 500 + 1e-9);
        EXPECT_LE(cut(ys[r], ys[r + 1], c.height), 500 + 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TilesWithMountingFrame,
    ::testing::Values(OneSegmentCase{"OneSegmentWide", 500, 100, false, {470}, {}},
                      OneSegmentCase{"OneSegmentHigh", 100, 500, false, {}, {470}},
                      OneSegmentCase{"OneSegmentWideUpward", 500, 100, true, {470}, {}},
                      OneSegmentCase{"OneSegmentHighUpward", 100, 500, true, {}, {470}},
                      OneSegmentCase{"WithinTheFrames", 490, 100, false, {}, {}},
                      OneSegmentCase{"TwoSegmentsWide", 1000, 100, false, {470, 940}, {}},
                      OneSegmentCase{"TwoSegmentsHighUpward", 100, 1000, true, {}, {470, 940}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over any image and settings, a grid that is laid out has no tile the cut
// would leave out as too large: with weed frame, mounting frame and
// overlaps, in both views, at sizes a whole number of segments long.
class TilesAllFit : public Tiles, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TilesAllFit, NoTileOfALaidOutGridIsExcluded)
{
    std::mt19937 rng(GetParam());
    std::uniform_real_distribution<double> segm(300.0, 1500.0);
    std::uniform_int_distribution<int> whole(1, 4);
    host.segm = tvPoint(std::round(segm(rng)), std::round(segm(rng)));
    const double ov = std::uniform_int_distribution<int>(0, 20)(rng);
    host.overlap = tvPoint(ov, ov);
    host.weedFrame = std::uniform_int_distribution<int>(0, 10)(rng);
    host.useMounting = GetParam() % 3 != 0;
    host.mounting = std::uniform_int_distribution<int>(0, 15)(rng);
    host.viewUpward = GetParam() % 2 == 1;
    // Along each axis a whole number of segments, of steps less the
    // margins, or anything.
    const auto size = [&](double segment) {
        switch (GetParam() % 4) {
        case 0: return whole(rng) * segment;
        case 1: return whole(rng) * (segment - 2 * host.weedFrame);
        default: return std::uniform_real_distribution<double>(1.0, 5000.0)(rng);
        }
    };
    const double w = size(host.viewUpward ? host.segm.y : host.segm.x);
    const double h = size(host.viewUpward ? host.segm.x : host.segm.y);
    layOut(w, h);
    ASSERT_FALSE(tiles.isGridRefused()) << w << " x " << h;
    for (int i = 0; i < tiles.getTileCount(); ++i)
        EXPECT_EQ(tiles.getTileStates()[i] & trv::TileExcluded, 0)
            << "tile " << i << " of " << tiles.getTileCount() << ", design " << w << " x " << h;
}

INSTANTIATE_TEST_SUITE_P(Seeds, TilesAllFit, ::testing::Range(1u, 49u));

// A negative overlap taken off a step made tiles larger than the segment:
// the whole design became one tile that could not be cut. It is refused,
// with or without a design to lay out.
TEST_F(Tiles, NegativeOverlapIsRefused)
{
    host.overlap = tvPoint(-20, -20);
    layOut(1000, 300);
    EXPECT_EQ(tiles.getGridRefusal(), trv::GridRefusal::NegativeOverlap);
    ASSERT_EQ(tiles.getTileCount(), 1);
    EXPECT_EQ(tiles.getTileStates()[0], trv::TileExcluded);
    EXPECT_EQ(cTiles::refusalText(tiles.getGridRefusal()), cTiles::TEXT_NEGATIVE_OVERLAP);

    cTiles::GridSettings settings;
    settings.segment = tvPoint(500, 600);
    settings.overlap = tvPoint(10, -0.5);
    EXPECT_EQ(cTiles::refusalFor(host, settings), trv::GridRefusal::NegativeOverlap);
    host.range = tvRange();
    EXPECT_EQ(cTiles::refusalFor(host, settings), trv::GridRefusal::NegativeOverlap);
    settings.overlap = tvPoint(NAN, 10);
    EXPECT_EQ(cTiles::refusalFor(host, settings), trv::GridRefusal::NegativeOverlap);
    // An overlap larger than the tile leaves a design in one tile alone.
    settings.overlap = tvPoint(600, 600);
    host.range = tvRange(tvPoint(0, 0), tvPoint(100, 100));
    EXPECT_EQ(cTiles::refusalFor(host, settings), trv::GridRefusal::None);
}

TEST_F(Tiles, ImageBelowTheToleranceLeavesTheGridAsItWas)
{
    layOut(1000, 300);
    host.range = tvRange(tvPoint(0, 0), tvPoint(1000, 0.0005));
    tiles.calculateTiles();
    EXPECT_EQ(tiles.getTileCount(), 3);
    expectRange(tile(2), 940, 0, 1000, 300);
}

TEST_F(Tiles, DesignThatRoundsToZeroWidthStillHasOneTile)
{
    // 0.004 mm passes the tolerance but rounds to a size of 0.00; it used to
    // give a grid of no tiles, so the design was never cut.
    layOut(0.004, 100);
    ASSERT_EQ(tiles.getTileCount(), 1);
    EXPECT_NEAR(tile(0).max.x, 0.004, 1e-12);
}

struct RefusedCase {
    const char* name;
    double segmX, segmY, weedFrame, width, height;
    trv::GridRefusal why;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class TilesRefused : public Tiles, public ::testing::WithParamInterface<RefusedCase> {};

// A grid the capacity cannot hold, or a segment no larger than its margins,
// used to keep a stale tile 0 (or divide by a step of zero): now one
// excluded tile stands for the whole image.
TEST_P(TilesRefused, OneExcludedTileCoversTheImage)
{
    const auto& c = GetParam();
    layOut(200, 100); // an earlier grid whose tile 0 must not survive
    host.segm = tvPoint(c.segmX, c.segmY);
    host.weedFrame = c.weedFrame;
    host.range = tvRange(tvPoint(-5, -5), tvPoint(c.width - 5, c.height - 5));
    tiles.calculateTiles();
    ASSERT_EQ(tiles.getTileCount(), 1);
    expectRange(tile(0), -5, -5, c.width - 5, c.height - 5);
    EXPECT_EQ(tiles.getTileStates()[0], trv::TileExcluded);
    EXPECT_TRUE(tiles.isGridRefused());
    EXPECT_EQ(tiles.getGridRefusal(), c.why);
    // The main frame tells the user once per refusal.
    EXPECT_EQ(tiles.takeRefusalNotice(), c.why);
    EXPECT_EQ(tiles.takeRefusalNotice(), trv::GridRefusal::None);
    // Measuring again refuses again: no news. After a grid was set in
    // between, the refusal is told again.
    tiles.calculateTiles();
    EXPECT_EQ(tiles.takeRefusalNotice(), trv::GridRefusal::None);
    tiles.setTileCount(1);
    tiles.calculateTiles();
    EXPECT_EQ(tiles.takeRefusalNotice(), c.why);
    // Nothing the grid does afterwards lets the stand-in tile be cut.
    tiles.updateExcludedStates();
    tiles.selectNone();
    EXPECT_EQ(tiles.getTileStates()[0], trv::TileExcluded);
}

INSTANTIATE_TEST_SUITE_P(Grids, TilesRefused,
                         ::testing::Values(RefusedCase{"too_many_tiles", 500, 600, 5, 50000, 20000,
                                                       trv::GridRefusal::TooManyTiles},
                                           RefusedCase{"exactly_1024", 500, 600, 5, 470 * 32, 570 * 32,
                                                       trv::GridRefusal::TooManyTiles},
                                           RefusedCase{"segment_eaten_by_margins", 30, 600, 5, 1000, 300,
                                                       trv::GridRefusal::SegmentTooSmall},
                                           RefusedCase{"zero_segment", 0, 0, 0, 1000, 300,
                                                       trv::GridRefusal::SegmentTooSmall},
                                           RefusedCase{"nan_segment", NAN, 600, 5, 1000, 300,
                                                       trv::GridRefusal::SegmentTooSmall}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tiles, RecomputingAfterARefusalClearsTheFlag)
{
    host.segm = tvPoint(0, 0);
    layOut(1000, 300);
    ASSERT_TRUE(tiles.isGridRefused());
    host.segm = tvPoint(500, 600);
    tiles.calculateTiles();
    EXPECT_FALSE(tiles.isGridRefused());
    EXPECT_EQ(tiles.getTileCount(), 3);
    EXPECT_EQ(tiles.getTileStates()[0], 0);
}

TEST_F(Tiles, TilesSetByTheCallerReplaceARefusedGridAndAreChecked)
{
    host.segm = tvPoint(0, 0);
    layOut(1000, 300);
    ASSERT_TRUE(tiles.isGridRefused());
    host.segm = tvPoint(500, 600);
    // As sign modules or a document fill them: one tile too wide to cut.
    tiles.getTileRanges()[0] = tvRange(tvPoint(0, 0), tvPoint(600, 100));
    tiles.getTileRanges()[1] = tvRange(tvPoint(600, 0), tvPoint(700, 100));
    tiles.getTileStates()[0] = trv::TileSelected;
    tiles.getTileStates()[1] = trv::TileExcluded;
    tiles.setTileCount(2);
    EXPECT_FALSE(tiles.isGridRefused());
    EXPECT_EQ(tiles.getTileStates()[0], trv::TileExcluded);
    EXPECT_EQ(tiles.getTileStates()[1], 0);
}

TEST_F(Tiles, SplitTileOfTheLastTileTakesTheRowAndTheMaximumX)
{
    layOut(1000, 595); // two rows of three
    ASSERT_TRUE(tiles.splitTile(2, 980));
    ASSERT_EQ(tiles.getTileCount(), 7);
    expectRange(tile(2), 940, 0, 980, 570);
    expectRange(tile(3), 980, 0, 1000, 570);
    expectRange(tile(4), 0, 570, 470, 595); // the next row moved up by one
}

TEST_F(Tiles, SplitTileInsideARowReachesTheNextTile)
{
    layOut(1000, 300);
    tiles.getTileStates()[0] = trv::TileSelected;
    ASSERT_TRUE(tiles.splitTile(0, 200));
    expectRange(tile(0), 0, 0, 200, 300);
    expectRange(tile(1), 200, 0, 470, 300);
    EXPECT_EQ(tiles.getTileStates()[1], trv::TileSelected) << "the new tile takes the state";
    expectRange(tile(2), 470, 0, 940, 300);
}

TEST_F(Tiles, SplitRowMakesANewRowWithTheSameColumns)
{
    layOut(1000, 300);
    ASSERT_TRUE(tiles.splitRow(0, 100));
    ASSERT_EQ(tiles.getTileCount(), 6);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(tile(k).max.y, 100);
        EXPECT_EQ(tile(k + 3).min.y, 100);
        EXPECT_EQ(tile(k + 3).max.y, 300);
        EXPECT_EQ(tile(k + 3).min.x, tile(k).min.x);
        EXPECT_EQ(tile(k + 3).max.x, tile(k).max.x);
    }
}

TEST_F(Tiles, SplitsRefuseToReachCapacityAndBadIndexes)
{
    layOut(1000, 300);
    tiles.setTileCount(cTiles::kCapacity - 2); // 1022 live tiles
    EXPECT_TRUE(tiles.splitTile(0, 100));
    EXPECT_EQ(tiles.getTileCount(), cTiles::kCapacity - 1);
    EXPECT_FALSE(tiles.splitTile(0, 50));
    EXPECT_FALSE(tiles.splitRow(0, 50));
    EXPECT_EQ(tiles.getTileCount(), cTiles::kCapacity - 1);
    EXPECT_FALSE(tiles.splitTile(-1, 50));
    EXPECT_FALSE(tiles.splitTile(cTiles::kCapacity - 1, 50));
}

TEST_F(Tiles, TileRangeModes)
{
    layOut(1000, 300);
    expectRange(tiles.getTileRange(1, 0, true, false), 470, 0, 940, 300);
    // Mode 1 turns by -90 degrees only viewed upward without Rotate90.
    expectRange(tiles.getTileRange(1, 1, true, false), 0, -940, 300, -470);
    expectRange(tiles.getTileRange(1, 1, true, true), 470, 0, 940, 300);
    expectRange(tiles.getTileRange(1, 1, false, false), 470, 0, 940, 300);
    expectRange(tiles.getTileRange(1, 2, false, false), 370, 0, 840, 300);
    EXPECT_EQ(tiles.getMaxPoint(2), tvPoint(900, 300));
    expectRange(tiles.getTileRange(1, 7, false, false), 0, 0, 0, 0);
    expectRange(tiles.getTileRange(3, 0, false, false), 0, 0, 0, 0); // past the live tiles
    expectRange(tiles.getTileRange(-1, 0, false, false), 0, 0, 0, 0);
}

TEST_F(Tiles, ReleasedGridGivesNothingAndComputesNothing)
{
    tiles.release();
    layOut(1000, 300);
    EXPECT_EQ(tiles.getTileRanges(), nullptr);
    expectRange(tiles.getTileRange(0, 0, false, false), 0, 0, 0, 0);
    EXPECT_FALSE(tiles.splitTile(0, 10));
}

TEST_F(Tiles, OverlapsArePerSideAndNoneOnTheImageEdges)
{
    layOut(1000, 595); // two rows of three; tile 1 in the middle of the lower row
    struct Case {
        int tile;
        double minX, maxX, minY, maxY, x, y;
    };
    const Case cases[] = {
        {1, 10, 10, 0, 10, 20, 10},
        {5, 10, 0, 10, 0, 0, 0}, // the upper right corner tile
        {-1, 0, 0, 0, 0, 0, 0},
        {6, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        EXPECT_EQ(tiles.getOverlapMinX(c.tile), c.minX);
        EXPECT_EQ(tiles.getOverlapMaxX(c.tile), c.maxX);
        EXPECT_EQ(tiles.getOverlapMinY(c.tile), c.minY);
        EXPECT_EQ(tiles.getOverlapMaxY(c.tile), c.maxY);
        EXPECT_EQ(tiles.getOverlapX(c.tile), c.x);
        EXPECT_EQ(tiles.getOverlapY(c.tile), c.y);
    }
    host.useMounting = true;
    host.mounting = 15;
    EXPECT_EQ(tiles.getOverlapX(1), 50);
    EXPECT_EQ(tiles.getOverlapX(5), 30);
}


TEST_F(Tiles, GridQueriesFindOffsetRowsAndNeighbours)
{
    layOut(1000, 595);
    EXPECT_EQ(tiles.countSameRowPairs(), 4);
    EXPECT_EQ(tiles.countSameColumnPairs(), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tiles.findOffsetRow(i), 0) << i;
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(tiles.findOffsetNext(i), 0) << "the next tile starts at its edge: " << i;

    makeOffsetGrid(host, tiles);
    EXPECT_EQ(tiles.findOffsetRow(0), 2);
    EXPECT_EQ(tiles.findOffsetRow(3), 0);
    EXPECT_EQ(tiles.findOffsetNext(0), 1) << "tile 1 starts inside tile 0";
    EXPECT_FALSE(tiles.hasAlignedBorder(2, 0)) << "tile 3 reaches past x = 100 first";
    EXPECT_TRUE(tiles.hasAlignedBorder(2, 1));
    EXPECT_FALSE(tiles.hasAlignedBorder(0, 1)) << "k = 0 means no offset row";
    EXPECT_FALSE(tiles.hasAlignedBorder(2, 3)) << "the last tile";
    EXPECT_EQ(tiles.findOffsetRow(-1), 0);
    EXPECT_EQ(tiles.findOffsetRow(4), 0);
}

TEST_F(Tiles, RemoveEmptyTilesKeepsTwoAndRemovesOneAtATime)
{
    layOut(940, 300); // the last column has zero width
    tiles.removeEmptyTiles();
    ASSERT_EQ(tiles.getTileCount(), 2);
    expectRange(tile(1), 470, 0, 940, 300);

    tiles.getTileRanges()[1].max.x = 470; // empty, but only two tiles are left
    tiles.removeEmptyTiles();
    EXPECT_EQ(tiles.getTileCount(), 2);
}

TEST_F(Tiles, MergeWithNextReachesTheMaximumAndIsExcludedAtOnce)
{
    layOut(1000, 300);
    ASSERT_FALSE(tiles.mergeWithNext(2)) << "the last tile has no next tile";
    ASSERT_FALSE(tiles.mergeWithNext(-1));
    ASSERT_TRUE(tiles.mergeWithNext(1));
    ASSERT_EQ(tiles.getTileCount(), 2);
    expectRange(tile(1), 470, 0, 1000, 300);
    // 530 mm do not fit a 500 mm segment. The state used to follow only the
    // next paint, so a cut started without one cut the oversized tile.
    EXPECT_EQ(tiles.getTileStates()[1], trv::TileExcluded);
    EXPECT_EQ(tiles.getTileStates()[0], 0);
}

TEST_F(Tiles, MergeWithNextMakesAnOverlappingPairTouchFirst)
{
    makeOffsetGrid(host, tiles);
    ASSERT_TRUE(tiles.mergeWithNext(0));
    ASSERT_EQ(tiles.getTileCount(), 3);
    // The row's last tile merged: the tile reaches the grid's maximum x.
    expectRange(tile(0), 0, 0, 200, 50);
    expectRange(tile(1), 0, 60, 50, 100);
}

TEST_F(Tiles, MergeRowJoinsTwoRowsOfEqualLength)
{
    layOut(1000, 595);
    ASSERT_TRUE(tiles.splitTile(3, 200)); // the upper row now has four tiles
    EXPECT_FALSE(tiles.mergeRow(0));
    EXPECT_EQ(tiles.getTileCount(), 7);

    layOut(1000, 595);
    ASSERT_TRUE(tiles.mergeRow(0));
    ASSERT_EQ(tiles.getTileCount(), 3);
    expectRange(tile(0), 0, 0, 470, 595);
    expectRange(tile(2), 940, 0, 1000, 595);
    EXPECT_FALSE(tiles.mergeRow(7));
}

TEST_F(Tiles, MergeRowOverAGapClosesIt)
{
    makeOffsetGrid(host, tiles);
    ASSERT_TRUE(tiles.mergeRow(0));
    expectRange(tile(0), 0, 0, 100, 60);
    EXPECT_EQ(tiles.getTileCount(), 4);
}

TEST_F(Tiles, SavedGridComesBackOnceWithTheFreeTiles)
{
    layOut(1000, 300);
    tiles.restoreTiles(); // nothing saved: nothing happens
    EXPECT_EQ(host.rangeUpdates, 0);
    ASSERT_TRUE(tiles.splitTile(0, 200));
    tiles.getTileStates()[0] = trv::TileSelected;
    tiles.getFreeTiles().push_back(tvRange(tvPoint(1, 1), tvPoint(50, 50)));

    tiles.saveTiles();
    EXPECT_TRUE(tiles.getFreeTiles().empty());
    EXPECT_EQ(host.rangeUpdates, 1);
    EXPECT_EQ(tiles.getTileCount(), 3) << "the document recomputed the grid";

    tiles.restoreTiles();
    ASSERT_EQ(tiles.getTileCount(), 4);
    expectRange(tile(0), 0, 0, 200, 300);
    EXPECT_EQ(tiles.getTileStates()[0], trv::TileSelected);
    EXPECT_EQ(host.rangeUpdates, 2);
    // The user's drawn tiles were only out of the way during the run.
    ASSERT_EQ(tiles.getFreeTiles().size(), 1u);
    expectRange(tiles.getFreeTiles().front(), 1, 1, 50, 50);

    tiles.setTileCount(1);
    tiles.restoreTiles();
    EXPECT_EQ(tiles.getTileCount(), 1) << "a saved grid is restored once";
}

TEST_F(Tiles, SavedFreeTilesAreCopies)
{
    auto& free = tiles.getFreeTiles();
    free.push_back(tvRange(tvPoint(0, 0), tvPoint(10, 10)));
    free.push_back(tvRange(tvPoint(20, 0), tvPoint(30, 10)));
    tiles.saveFreeTiles();
    free.front().max.x = 99;
    free.pop_back();
    tiles.restoreFreeTiles();
    ASSERT_EQ(free.size(), 2u);
    EXPECT_EQ(free.front().max.x, 10);
    EXPECT_EQ(free.back().min.x, 20);
}

TEST_F(Tiles, SelectionLeavesExcludedTilesAlone)
{
    layOut(1000, 300);
    host.segm.x = 450; // tiles 0 and 1 (480 and 490 with overlaps) no longer fit
    tiles.getTileStates()[1] = trv::TileSelected;
    tiles.updateExcludedStates();
    const std::int64_t* states = tiles.getTileStates();
    EXPECT_EQ(states[0], trv::TileExcluded);
    EXPECT_EQ(states[1], trv::TileExcluded) << "an excluded tile loses its selection";
    EXPECT_EQ(states[2], 0);
    EXPECT_FALSE(tiles.areAllSelected());
    tiles.selectAll();
    EXPECT_EQ(states[2], trv::TileSelected);
    EXPECT_EQ(states[0], trv::TileExcluded);
    EXPECT_TRUE(tiles.areAllSelected());
    tiles.selectNone();
    EXPECT_EQ(states[2], 0);
    EXPECT_EQ(states[1], trv::TileExcluded);

    host.segm.x = 40; // every tile excluded
    tiles.updateExcludedStates();
    EXPECT_TRUE(tiles.areAllSelected());
    host.segm.x = 500;
    tiles.updateExcludedStates();
    EXPECT_EQ(states[0], 0) << "a tile that fits again is no longer excluded";
}

// --- Paths in tiles -----------------------------------------------------------

// The test as the samples decide it, for comparison.
bool sampledPathInTile(GridHost& host, const trv::cPath& path, const tvRange& tile)
{
    const tvRange t = tvRange::setMinMaxRange(tile);
    const tvRange pr = path.getRange();
    if (!(t.min.y <= pr.max.y && t.max.y >= pr.min.y && t.min.x <= pr.max.x && t.max.x >= pr.min.x))
        return false;
    if (path.getNodes().empty())
        return false;
    double x[4];
    double y[4];
    host.getSegmentCoefficients(path, path.getNodes().begin(), x, y);
    int inside = 0;
    double s = 0;
    do {
        auto eval = [s](const double c[4]) { return ((c[3] * s + c[2]) * s + c[1]) * s + c[0]; };
        const tvPoint p = host.toDocumentPoint(tvPoint(eval(x), eval(y)));
        if (p.x >= t.min.x && p.x <= t.max.x && p.y >= t.min.y && p.y <= t.max.y)
            ++inside;
        s += 0.001;
    } while (s < 0.999);
    return inside >= 999;
}

// A path whose first node is a curve from the last node's point.
trv::cPath curvePath(const tvPoint& from, const tvPoint& c1, const tvPoint& c2, const tvPoint& to)
{
    trv::cPath p;
    p.addNode(trv::NodeCurve, to, c1, c2);
    p.addNode(trv::NodeLine, from, from, from);
    p.setRange(tvRange(tvPoint(-1e6, -1e6), tvPoint(1e6, 1e6)));
    return p;
}

TEST_F(Tiles, PathInsideTheTileIsDecidedWithoutSampling)
{
    host.paths.push_back(curvePath({10, 10}, {20, 40}, {60, 40}, {90, 10}));
    const tvRange tile(tvPoint(0, 0), tvPoint(100, 100));
    host.inverseCalls = 0;
    EXPECT_TRUE(tiles.isPathInTile(host.paths.begin(), tile));
    EXPECT_LE(host.inverseCalls, 4);
    EXPECT_TRUE(sampledPathInTile(host, host.paths.front(), tile));

    // A segment apart from the tile: no sample can count.
    host.paths.front() = curvePath({110, 10}, {120, 40}, {160, 40}, {190, 10});
    host.inverseCalls = 0;
    EXPECT_FALSE(tiles.isPathInTile(host.paths.begin(), tile));
    EXPECT_LE(host.inverseCalls, 4);

    // A range that misses the tile, and a path without nodes.
    host.paths.front().setRange(tvRange(tvPoint(200, 200), tvPoint(300, 300)));
    EXPECT_FALSE(tiles.isPathInTile(host.paths.begin(), tile));
    host.paths.push_back(trv::cPath());
    host.paths.back().setRange(tile);
    EXPECT_FALSE(tiles.isPathInTile(std::next(host.paths.begin()), tile));
}

// Control points outside the tile do not decide: the samples do, whether
// the curve stays inside, touches the border or leaves it.
class TilesPathInTile : public Tiles, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TilesPathInTile, GivesTheSampledResult)
{
    std::mt19937 rng(GetParam());
    std::uniform_real_distribution<double> coord(-20.0, 120.0);
    const tvRange tile(tvPoint(0, 0), tvPoint(100, 100));
    int agreed = 0;
    for (int n = 0; n < 200; ++n) {
        host.paths.clear();
        const tvPoint from(coord(rng), coord(rng));
        const tvPoint to(coord(rng), coord(rng));
        host.paths.push_back(curvePath(from, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}, to));
        const bool expected = sampledPathInTile(host, host.paths.front(), tile);
        EXPECT_EQ(tiles.isPathInTile(host.paths.begin(), tile), expected) << "case " << n;
        agreed += expected ? 1 : 0;
    }
    // The curve from the tile's corner along its edge lies on the border:
    // every sample counts.
    host.paths.clear();
    host.paths.push_back(curvePath({0, 0}, {0, 30}, {0, 60}, {0, 100}));
    EXPECT_TRUE(tiles.isPathInTile(host.paths.begin(), tile));
    EXPECT_GT(agreed, 0) << "the random cases must reach both answers";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TilesPathInTile, ::testing::Range(1u, 5u));

// For any image and segment the grid covers the image exactly: every tile
// lies inside it, no tile reaches past the step, and the areas add up.
class TilesCover : public Tiles, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TilesCover, GridCoversTheImageExactly)
{
    std::mt19937 rng(GetParam());
    std::uniform_real_distribution<double> size(1.0, 5000.0);
    std::uniform_real_distribution<double> origin(-2000.0, 2000.0);
    std::uniform_real_distribution<double> segm(300.0, 1500.0); // at most 20 x 20 tiles
    host.segm = tvPoint(segm(rng), segm(rng));
    host.overlap = tvPoint(std::uniform_real_distribution<double>(0, 20)(rng), 7);
    host.viewUpward = GetParam() % 2 == 1;
    const double x0 = origin(rng);
    const double y0 = origin(rng);
    host.range = tvRange(tvPoint(x0, y0), tvPoint(x0 + size(rng), y0 + size(rng)));
    tiles.calculateTiles();
    ASSERT_FALSE(tiles.isGridRefused());

    const tvRange& ir = host.range;
    double area = 0;
    const double stepX = (host.viewUpward ? host.segm.y : host.segm.x) - 2 * host.weedFrame;
    const double stepY = (host.viewUpward ? host.segm.x : host.segm.y) - 2 * host.weedFrame;
    for (int i = 0; i < tiles.getTileCount(); ++i) {
        const tvRange t = tile(i);
        EXPECT_GE(t.min.x, ir.min.x - 1e-9);
        EXPECT_GE(t.min.y, ir.min.y - 1e-9);
        EXPECT_LE(t.max.x, ir.max.x + 1e-9);
        EXPECT_LE(t.max.y, ir.max.y + 1e-9);
        EXPECT_LE(t.max.x - t.min.x, stepX + 1e-9) << "tile " << i;
        EXPECT_LE(t.max.y - t.min.y, stepY + 1e-9) << "tile " << i;
        area += (t.max.x - t.min.x) * (t.max.y - t.min.y);
    }
    const double imageArea = (ir.max.x - ir.min.x) * (ir.max.y - ir.min.y);
    EXPECT_NEAR(area, imageArea, imageArea * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TilesCover, ::testing::Range(1u, 17u));

} // namespace

// The tile grid of a layer: the grid examples (wide design, the weed-frame
// margin, exact multiples), the corrections that split the last row and
// column, the grids that cannot be made, splits at capacity, the coordinate
// modes, and the covering property over random sizes.
#include "model/tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using trv::cTiles;
using trv::tvPoint;
using trv::tvRange;

// A document with an image range and the tile settings, nothing else.
class GridHost : public trv::LayerHost {
public:
    tvRange range;
    tvPoint segm{500, 600};
    tvPoint overlap{10, 10};
    double weedFrame = 5;
    double mounting = 0;
    bool useMounting = false;
    bool viewUpward = false;
    trv::tvList<trv::cPath> paths;

    tvRange getImageRange() const override { return range; }
    tvPoint getImageSize() const override { return {range.max.x - range.min.x, range.max.y - range.min.y}; }
    tvPoint getSegmSize() const override { return segm; }
    tvPoint getTileOverlap() const override { return overlap; }
    double getMaxWeedFrameDistance() const override { return weedFrame; }
    double getMountingFrameDistance() const override { return mounting; }
    bool isUseMountingFrame() const override { return useMounting; }
    bool getCurrentFitArea() const override { return true; }
    bool isViewUpward() const override { return viewUpward; }
    trv::tvList<trv::cPath>& getImagePaths() override { return paths; }
    tvPoint transformPoint(const tvPoint& p, bool, bool) override { return p; }
    // Image = document shifted by (100, 0), so that mode 2 is visible.
    tvPoint toDocumentPoint(const tvPoint& p) override { return {p.x - 100, p.y}; }
};

class Tiles : public ::testing::Test {
protected:
    Tiles() : tiles(&host) { tiles.allocate(); }

    void layOut(double width, double height)
    {
        host.range = tvRange(tvPoint(0, 0), tvPoint(width, height));
        tiles.calculateTiles();
    }
    tvRange tile(int i) const { return tiles.getTileRanges()[i]; }

    GridHost host;
    cTiles tiles;
};

void expectRange(const tvRange& r, double x0, double y0, double x1, double y1)
{
    EXPECT_NEAR(r.min.x, x0, 1e-9);
    EXPECT_NEAR(r.min.y, y0, 1e-9);
    EXPECT_NEAR(r.max.x, x1, 1e-9);
    EXPECT_NEAR(r.max.y, y1, 1e-9);
}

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

TEST_F(Tiles, ExactMultipleWidthSplitsTheLastColumnAtItsOwnEdge)
{
    layOut(940, 300);
    ASSERT_EQ(tiles.getTileCount(), 3);
    expectRange(tile(1), 470, 0, 940, 300);
    expectRange(tile(2), 940, 0, 940, 300); // zero width, as the column correction makes it
    EXPECT_EQ(tiles.getMaxPoint(1).x, 940);
}

TEST_F(Tiles, ViewedUpwardTheSegmentAxesAreExchanged)
{
    host.viewUpward = true;
    host.segm = tvPoint(600, 500); // the media turned: steps 490 along x, 590 along y
    // Viewed upward the x overlap is taken off when the height exceeds the x
    // step; 300 does not, so the columns are 490 wide.
    layOut(1000, 300);
    ASSERT_EQ(tiles.getTileCount(), 3);
    expectRange(tile(1), 490, 0, 980, 300);
    layOut(1000, 500);
    ASSERT_EQ(tiles.getTileCount(), 3);
    expectRange(tile(1), 470, 0, 940, 500);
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
}

INSTANTIATE_TEST_SUITE_P(Grids, TilesRefused,
                         ::testing::Values(RefusedCase{"too_many_tiles", 500, 600, 5, 50000, 20000},
                                           RefusedCase{"exactly_1024", 500, 600, 5, 470 * 32, 570 * 32},
                                           RefusedCase{"segment_eaten_by_margins", 30, 600, 5, 1000, 300},
                                           RefusedCase{"zero_segment", 0, 0, 0, 1000, 300},
                                           RefusedCase{"nan_segment", NAN, 600, 5, 1000, 300}),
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

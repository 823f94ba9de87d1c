// Editing a tile grid with the mouse: the border under the mouse, picking
// and switching tiles, moving borders and their split line, the row
// helpers, free tiles, and the neighbour index that hit tests and drawing
// use against the grid's own scans.
#include "model/tiles.h"

#include "model/tile_index.h"
#include "tiles_test_host.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using tiles_test::FakeView;
using tiles_test::GridHost;
using tiles_test::expectRange;
using trv::cTiles;
using trv::tvPoint;
using trv::tvRange;

class TileEditing : public tiles_test::GridFixture {
protected:
    // Screen (mouse) position of a model point: view pixels, y up.
    static long wx(double x) { return std::lround(x * FakeView::kScale); }
    static long sy(double y) { return std::lround(y * FakeView::kScale); }
    // Window y of a model point, where the overlays draw: y down.
    static long wy(double y) { return std::lround(FakeView::kHeight - y * FakeView::kScale); }
    int hitAt(double x, double y, int radius = 4) const { return tiles.hitTest(wx(x), sy(y), radius); }
    void dragBorder(int i, double x, double y, bool vertical) { tiles.moveTileBorder(i, wx(x), sy(y), vertical); }
};

TEST_F(TileEditing, HitTestNamesImageEdgesFirstThenTileBorders)
{
    layOut(1000, 595); // two rows of three, borders at x 470, 940 and y 570
    struct Case {
        const char* what;
        double x, y;
        int code;
    };
    const Case cases[] = {
        {"left edge", 0, 300, cTiles::HitImageLeft},
        {"lower edge", 300, 0, cTiles::HitImageBottom},
        {"right edge", 1000, 300, cTiles::HitImageRight},
        {"upper edge", 300, 595, cTiles::HitImageTop},
        {"corner: left before lower", 0, 0, cTiles::HitImageLeft},
        {"between two tiles of a row", 470, 300, cTiles::HitRightBorder},
        {"between two rows", 200, 570, cTiles::HitLowerBorder},
        {"inside a tile", 200, 300, cTiles::HitNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitAt(c.x, c.y), c.code) << c.what;

    host.hasView = false;
    EXPECT_EQ(hitAt(470, 300), cTiles::HitNothing) << "no window, nothing under the mouse";
    host.hasView = true;
    tiles.setTileCount(0);
    EXPECT_EQ(hitAt(0, 300), cTiles::HitNothing) << "an empty grid has no edges either";
}

TEST_F(TileEditing, SingleTileDragReachesIntoTheNeighbour)
{
    layOut(1000, 300); // tiles 0-470, 470-940, 940-1000
    host.singleTileDrag = true;
    dragBorder(0, 520, 150, true);
    expectRange(tile(0), 0, 0, 520, 300);
    EXPECT_EQ(tile(1).min.x, 470) << "the neighbour stays";
    EXPECT_EQ(hitAt(520, 150), cTiles::HitOverlapEdge);
    EXPECT_EQ(hitAt(470, 150), cTiles::HitRightBorder);

    int index = -2;
    EXPECT_EQ(tiles.getTileAt(wx(100), sy(150), &index, 1, 0), 2) << "tile 0 reaches into tile 1";
    EXPECT_EQ(index, 0);

    dragBorder(0, 400, 150, true);
    EXPECT_EQ(tile(0).max.x, 470) << "a single tile never opens a gap";

    host.singleTileDrag = false;
    dragBorder(0, 520, 150, true);
    EXPECT_EQ(tile(1).min.x, 520) << "without Shift the neighbour follows";
}

TEST_F(TileEditing, RowBorderDragMovesBothRows)
{
    layOut(1000, 595);
    dragBorder(0, 100, 500, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tile(i).max.y, 500);
        EXPECT_EQ(tile(i + 3).min.y, 500);
    }
    host.singleTileDrag = true;
    dragBorder(0, 100, 520, false);
    EXPECT_EQ(tile(0).max.y, 520);
    EXPECT_EQ(tile(3).min.y, 500) << "the upper row stays";
    dragBorder(0, 100, 400, false);
    EXPECT_EQ(tile(0).max.y, 500) << "a single row only grows into the next one";

    const tvRange before = tile(5);
    dragBorder(6, 100, 300, true);
    dragBorder(-1, 100, 300, false);
    EXPECT_EQ(tile(5).max.x, before.max.x) << "an index outside the grid changes nothing";
}

TEST_F(TileEditing, GetTileAtModes)
{
    layOut(1000, 595);
    int index = 7;
    EXPECT_EQ(tiles.getTileAt(wx(600), sy(100), &index, 0, 0), 0);
    EXPECT_EQ(index, -1) << "mode 0 tests nothing";
    EXPECT_EQ(tiles.getTileAt(wx(600), sy(100), &index, 2, 0), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(tiles.getTileAt(wx(600), sy(580), &index, 1, 0), 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(tiles.getTileAt(wx(1200), sy(100), &index, 1, 0), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(TileEditing, ToggleSwitchesTheTileUnderTheMouse)
{
    layOut(1000, 300);
    const std::int64_t* states = tiles.getTileStates();
    tiles.toggleTileAt(wx(600), sy(100), false, true);
    EXPECT_EQ(states[1], trv::TileSelected);
    tiles.toggleTileAt(wx(600), sy(100), false, true);
    EXPECT_EQ(states[1], 0);
    tiles.toggleTileAt(wx(600), sy(100), true, false);
    EXPECT_EQ(states[1], trv::TileSelected);
    tiles.toggleTileAt(wx(600), sy(100), false, false);
    EXPECT_EQ(states[1], 0);

    tiles.getTileStates()[0] = trv::TileExcluded;
    tiles.toggleTileAt(wx(100), sy(100), false, true);
    EXPECT_EQ(states[0], trv::TileExcluded) << "an excluded tile cannot be switched";
}

TEST_F(TileEditing, SplitLinePreviewAndBlockedDrags)
{
    layOut(1000, 595);
    FakeView& view = host.view;
    tiles.updateSplitLine(1, true, 500);
    EXPECT_EQ(view.split[0], wx(500));
    EXPECT_EQ(view.split[1], wy(0));
    EXPECT_EQ(view.split[2], wx(500));
    EXPECT_EQ(view.split[3], wy(595));

    tiles.updateSplitLine(0, false, 580);
    EXPECT_EQ(view.split[0], wx(0));
    EXPECT_EQ(view.split[1], wy(580));
    EXPECT_EQ(view.split[2], wx(1000));

    // Above the following row's top: blocked, the line is a single point.
    tiles.updateSplitLine(0, false, 600);
    EXPECT_EQ(view.split[0], view.split[2]);
    EXPECT_EQ(view.split[1], view.split[3]);
}

TEST_F(TileEditing, RowHelpers)
{
    layOut(1000, 595);
    EXPECT_EQ(tiles.findNextRowTile(0, 470), 3);
    EXPECT_EQ(tiles.findNextRowTile(0, 940), 1);
    EXPECT_EQ(tiles.findNextRowTile(0, 123), -1);
    EXPECT_EQ(tiles.findPrevRowTile(4), 1);
    EXPECT_EQ(tiles.getRowStart(5), 3);
    EXPECT_EQ(tiles.getRowStart(2), 0);
    EXPECT_EQ(tiles.getRowStart(9), -1);

    layOut(1000, 300);
    EXPECT_FALSE(tiles.isNarrowGap(0)) << "tiles 0 and 1 merged would be 940 mm long";
    EXPECT_TRUE(tiles.isNarrowGap(1));
}

TEST_F(TileEditing, FreeTilesFromDrags)
{
    FakeView& view = host.view;
    auto drag = [&](tvPoint from, tvPoint to) {
        view.moveMouseTo(from.x, from.y);
        tiles.beginFreeTile();
        view.moveMouseTo(to.x, to.y);
        tiles.updateFreeTile();
        tiles.addFreeTile();
    };
    drag({100, 100}, {98.5, 140});
    ASSERT_EQ(tiles.getFreeTiles().size(), 1u);
    const tvRange added = tiles.getFreeTiles().front();
    EXPECT_EQ(added.min, tvPoint(98.5, 100));
    EXPECT_EQ(added.max, tvPoint(100, 140));
    drag({100, 100}, {101.5, 102});
    EXPECT_EQ(tiles.getFreeTiles().size(), 1u) << "2 mm or less both ways is no tile";

    drag({90, 90}, {120, 120}); // overlaps the first
    ASSERT_EQ(tiles.getFreeTiles().size(), 2u);
    view.moveMouseTo(99, 110);
    tiles.removeFreeTileAt();
    ASSERT_EQ(tiles.getFreeTiles().size(), 1u);
    EXPECT_EQ(tiles.getFreeTiles().front().min, tvPoint(90, 90)) << "only the earlier one goes";
    view.moveMouseTo(500, 500);
    tiles.removeFreeTileAt();
    EXPECT_EQ(tiles.getFreeTiles().size(), 1u);
    EXPECT_EQ(view.refreshes, 2) << "a repaint also when nothing was removed";
}

// The index that hit tests and drawing use answers as the grid's scans do,
// also for rows that are offset, overlapping, separated or a little off
// each other within the tolerance.
class TileIndexMatchesScans : public TileEditing, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TileIndexMatchesScans, OnIrregularGrids)
{
    std::mt19937 rng(GetParam());
    std::uniform_int_distribution<int> rowLength(1, 8);
    std::uniform_real_distribution<double> width(0.0, 40.0);
    std::uniform_int_distribution<int> jitter(0, 5);
    // Offsets that land inside, on and beyond the tolerance.
    const double jitters[] = {0.0, 0.0, 0.0005, -0.0009, 0.001, 0.3};
    tvRange* ranges = tiles.getTileRanges();
    int n = 0;
    double y = 0;
    while (n < 60) {
        const int len = rowLength(rng);
        const double height = 5 + width(rng);
        double x = jitters[jitter(rng)];
        for (int c = 0; c < len && n < 60; ++c, ++n) {
            const double w = width(rng);
            ranges[n] = tvRange(tvPoint(x, y + jitters[jitter(rng)]), tvPoint(x + w, y + height));
            x += w + jitters[jitter(rng)] * 10 - 1.0 * (jitter(rng) == 0);
        }
        y += height + jitters[jitter(rng)] * 20;
    }
    tiles.setTileCount(n);
    const trv::TileIndex index(tiles);
    int offsetRows = 0;
    int aligned = 0;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(index.findOffsetRow(i), tiles.findOffsetRow(i)) << i;
        ASSERT_EQ(index.findOffsetNext(i), tiles.findOffsetNext(i)) << i;
        offsetRows += tiles.findOffsetRow(i) != 0 ? 1 : 0;
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(index.hasAlignedBorder(k, i), tiles.hasAlignedBorder(k, i)) << k << ", " << i;
            aligned += tiles.hasAlignedBorder(k, i) ? 1 : 0;
        }
    }
    EXPECT_GT(offsetRows, 0);
    EXPECT_GT(aligned, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TileIndexMatchesScans, ::testing::Range(1u, 9u));

} // namespace

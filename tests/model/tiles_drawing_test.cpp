// Drawing a tile grid into a recording canvas: the borders of a computed
// grid with their overlap guides, the irregular borders after a drag, the
// crosses over switched-off and oversized tiles, and the free tiles.
#include "model/tiles.h"

#include "tiles_test_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tiles_test::FakeView;
using tiles_test::GridHost;
using tiles_test::kBlueDashed;
using tiles_test::kBlueSolid;
using tiles_test::kFaintRed;
using tiles_test::kRedDashed;
using tiles_test::RecordingCanvas;
using trv::cTiles;
using trv::tvPoint;
using trv::tvRange;

class TileDrawing : public tiles_test::GridFixture {
protected:
    void draw()
    {
        gc.lines.clear();
        tiles.draw(gc);
    }
    int lines(const trv::TilePen& pen, tvPoint a, tvPoint b) const { return gc.count(pen, a, b); }

    RecordingCanvas gc{host.view};
};

TEST_F(TileDrawing, ComputedGridHasDashedBordersAndGuidesBesideInnerBorders)
{
    layOut(1000, 300); // tiles 0-470, 470-940, 940-1000; overlap 10
    draw();
    EXPECT_EQ(lines(kBlueDashed, {0, 0}, {0, 300}), 1) << "the grid's left edge";
    EXPECT_EQ(lines(kBlueDashed, {0, 300}, {1000, 300}), 1) << "the grid's upper edge";
    for (double x : {470.0, 940.0}) {
        EXPECT_EQ(lines(kBlueDashed, {x, 0}, {x, 300}), 1) << x;
        EXPECT_EQ(lines(kFaintRed, {x - 10, 0}, {x - 10, 300}), 1) << x;
        EXPECT_EQ(lines(kFaintRed, {x + 10, 0}, {x + 10, 300}), 1) << x;
    }
    EXPECT_EQ(lines(kBlueDashed, {1000, 0}, {1000, 300}), 1);
    EXPECT_EQ(lines(kBlueDashed, {470, 0}, {940, 0}), 1);
    EXPECT_EQ(gc.count(kBlueDashed), 2 + 3 * 2);
    EXPECT_EQ(gc.count(kFaintRed), 4) << "no guides on the image's own edges";
    EXPECT_EQ(gc.lines.size(), 12u) << "no crosses";

    host.view.showOverlap = false;
    draw();
    EXPECT_EQ(gc.count(kFaintRed), 0);
    EXPECT_EQ(gc.count(kBlueDashed), 8);
}

TEST_F(TileDrawing, OneTileDrawsItsFourEdges)
{
    layOut(200, 100);
    draw();
    EXPECT_EQ(gc.lines.size(), 4u);
    EXPECT_EQ(lines(kBlueDashed, {0, 0}, {200, 0}), 1);
    EXPECT_EQ(lines(kBlueDashed, {200, 0}, {200, 100}), 1);
    EXPECT_EQ(lines(kBlueDashed, {0, 0}, {0, 100}), 1);
    EXPECT_EQ(lines(kBlueDashed, {0, 100}, {200, 100}), 1);
}

TEST_F(TileDrawing, WindowCoordinatesRunDown)
{
    layOut(200, 100);
    draw();
    const auto& first = gc.lines.front(); // the left edge
    EXPECT_EQ(first.from, tvPoint(0, FakeView::kHeight));
    EXPECT_EQ(first.to, tvPoint(0, FakeView::kHeight - 100 * FakeView::kScale));
}

TEST_F(TileDrawing, OversizedTileIsCrossedAndLosesItsSelection)
{
    host.overlap = tvPoint(0, 0);
    host.weedFrame = 0;
    layOut(1000, 300); // two 500 mm tiles in a 500 mm segment
    tiles.getTileStates()[0] = trv::TileSelected;
    draw();
    EXPECT_EQ(lines(kBlueSolid, {0, 300}, {500, 0}), 1) << "a switched-off tile";
    EXPECT_EQ(lines(kBlueSolid, {0, 0}, {500, 300}), 1);

    const long y = std::lround(150 * FakeView::kScale);
    tiles.moveTileBorder(0, std::lround(510 * FakeView::kScale), y, true);
    // Excluded by the move itself, not by a paint.
    EXPECT_EQ(tiles.getTileStates()[0], trv::TileExcluded);
    draw();
    EXPECT_EQ(lines(kRedDashed, {0, 300}, {510, 0}), 1);
    EXPECT_EQ(lines(kRedDashed, {0, 0}, {510, 300}), 1);
    EXPECT_EQ(gc.count(kBlueSolid), 0);

    tiles.moveTileBorder(0, std::lround(500 * FakeView::kScale), y, true);
    draw();
    EXPECT_EQ(tiles.getTileStates()[0], 0);
    EXPECT_EQ(gc.count(kRedDashed), 0) << "back to 500 mm: no cross";
}

TEST_F(TileDrawing, OverlappingTilesDrawTheirIrregularBordersRed)
{
    tiles_test::makeOffsetGrid(host, tiles);
    gc.lines.clear();
    tiles.drawTile(0, gc); // reaches into tile 1, the next row is offset
    EXPECT_EQ(lines(kBlueDashed, {90, 0}, {90, 50}), 1);
    EXPECT_EQ(lines(kFaintRed, {80, 0}, {80, 50}), 1);
    EXPECT_EQ(lines(kBlueDashed, {0, 0}, {90, 0}), 1);
    EXPECT_EQ(lines(kRedDashed, {0, 50}, {90, 50}), 1) << "upper border below the gap";
    EXPECT_EQ(lines(kRedDashed, {100, 0}, {100, 50}), 1) << "its own edge inside tile 1";
    EXPECT_EQ(gc.lines.size(), 6u);
}

TEST_F(TileDrawing, LinesOutsideTheImageAreNotDrawnButFreeTilesAre)
{
    layOut(200, 100);
    gc.lines.clear();
    tiles.drawBorderLine(cTiles::BorderTile, gc, {300, 0}, {300, 100});
    EXPECT_TRUE(gc.lines.empty());

    tiles.getFreeTiles().push_back(tvRange(tvPoint(10, 10), tvPoint(50, 40)));
    tiles.getFreeTiles().push_back(tvRange(tvPoint(300, 300), tvPoint(400, 350)));
    tiles.drawFreeTiles(gc);
    EXPECT_EQ(gc.count(kBlueDashed), 8);
    EXPECT_EQ(lines(kBlueDashed, {300, 300}, {400, 300}), 1);
    EXPECT_EQ(lines(kBlueDashed, {10, 10}, {10, 40}), 1);

    gc.lines.clear();
    host.view.moveMouseTo(60, 80);
    tiles.beginFreeTile();
    host.view.moveMouseTo(20, 30);
    tiles.updateFreeTile();
    tiles.drawDragFrame(gc);
    EXPECT_EQ(gc.lines.size(), 4u);
    EXPECT_EQ(lines(kBlueDashed, {20, 30}, {60, 30}), 1);
    EXPECT_EQ(lines(kBlueDashed, {60, 30}, {60, 80}), 1);
}

} // namespace

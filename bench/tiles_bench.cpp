// The tile grid at its capacity: computing 1023 tiles, one hit test and one
// drawing pass over them, and placing 1k paths in 100 tiles. Baselines
// beside them: the neighbour scans a pass over an irregular grid would make
// without the index, and the path test with every sample taken.
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "model/tiles.h"

#include <benchmark/benchmark.h>

namespace {

using trv::cTiles;
using trv::tvPoint;
using trv::tvRange;

using trv::bench::reportPeakMemory;

// A document 500 x 600 mm segments, 5 mm weed frame, 10 mm overlap, and a
// window of 1 pixel per millimetre.
class BenchHost : public trv::LayerHost, public trv::TileView {
public:
    tvRange range;
    trv::tvList<trv::cPath> paths;

    tvRange getImageRange() const override { return range; }
    tvPoint getImageSize() const override { return {range.max.x - range.min.x, range.max.y - range.min.y}; }
    tvPoint getSegmSize() const override { return {500, 600}; }
    tvPoint getTileOverlap() const override { return {10, 10}; }
    double getMaxWeedFrameDistance() const override { return 5; }
    double getMountingFrameDistance() const override { return 0; }
    bool isUseMountingFrame() const override { return false; }
    bool getCurrentFitArea() const override { return true; }
    bool isViewUpward() const override { return false; }
    trv::tvList<trv::cPath>& getImagePaths() override { return paths; }
    tvPoint transformPoint(const tvPoint& p, bool, bool) override { return p; }
    tvPoint toDocumentPoint(const tvPoint& p) override { return p; }
    trv::TileView* getTileView() override { return this; }

    // One pixel a millimetre; the window is 1e5 pixels high.
    tvPoint screenToModel(double x, double y) const override { return {x, y}; }
    tvPoint modelToScreen(const tvPoint& p) const override { return p; }
    double getLowerLeftCorner() const override { return 1e5; }
    void getLastMousePosition(long& x, long& y) const override { x = y = 0; }
    void setSplitLine(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void refresh() override {}
    bool isShowOverlap() const override { return true; }
};

class CountingCanvas : public trv::TileCanvas {
public:
    long lines = 0;
    tvPoint toWindow(const tvPoint& p) const override { return p; }
    bool isShowOverlap() const override { return true; }
    void setPen(const trv::TilePen&) override {}
    void strokeLine(const tvPoint&, const tvPoint&) override { ++lines; }
};

struct Grid {
    BenchHost host;
    cTiles tiles{&host};

    // computed: 31 x 33 steps of 470 x 570 mm, 1023 tiles. irregular: 3
    // rows of 341 tiles (a long banner) whose lower two rows were dragged
    // down by 5 mm one row at a time, so that every tile has an offset next
    // row and its neighbour queries search along that row.
    explicit Grid(bool irregular)
    {
        tiles.allocate();
        const double columns = irregular ? 341 : 31;
        const double rows = irregular ? 3 : 33;
        host.range = tvRange(tvPoint(0, 0), tvPoint(columns * 470 - 1, rows * 570 - 1));
        tiles.calculateTiles();
        if (!irregular)
            return;
        tvRange* r = tiles.getTileRanges();
        for (long i = 0; i < tiles.getTileCount(); ++i)
            if (r[i].max.y < rows * 570 - 2)
                r[i].max.y -= 5;
    }
};

void BM_CalculateTiles1023(benchmark::State& state)
{
    Grid grid(false);
    for (auto _ : state) {
        grid.tiles.calculateTiles();
        benchmark::DoNotOptimize(grid.tiles.getTileCount());
    }
    state.counters["tiles"] = static_cast<double>(grid.tiles.getTileCount());
    state.SetItemsProcessed(state.iterations() * grid.tiles.getTileCount());
    reportPeakMemory(state);
}

// A point inside a tile, away from every border: the whole grid is tested.
void BM_HitTest1023(benchmark::State& state)
{
    Grid grid(state.range(0) != 0);
    const long x = 235;
    const long y = static_cast<long>(1e5 - 285);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.tiles.hitTest(x, y, 3));
    state.SetLabel(state.range(0) ? "irregular" : "computed");
}

void BM_Draw1023(benchmark::State& state)
{
    Grid grid(state.range(0) != 0);
    CountingCanvas gc;
    for (auto _ : state) {
        grid.tiles.draw(gc);
        benchmark::DoNotOptimize(gc.lines);
    }
    state.SetLabel(state.range(0) ? "irregular" : "computed");
}

// What one pass would cost with the grid's own scans for every tile.
void BM_NeighbourScans1023_baseline(benchmark::State& state)
{
    Grid grid(true);
    const cTiles& t = grid.tiles;
    for (auto _ : state) {
        long sum = 0;
        for (int r = 0; r < t.getTileCount(); ++r) {
            const int k = t.findOffsetRow(r);
            sum += k + (k != 0 && t.hasAlignedBorder(k, r) ? 1 : 0);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// 1k paths over a 1200 x 600 mm sheet in a grid of 10 x 10 tiles.
struct Placement {
    BenchHost host;
    cTiles tiles{&host};
    std::vector<tvRange> cells;

    Placement()
    {
        tiles.allocate();
        host.paths = trv::bench::generateDesign(1000);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                cells.emplace_back(tvPoint(c * 120.0, r * 60.0), tvPoint((c + 1) * 120.0, (r + 1) * 60.0));
    }
};

void BM_PathInTile1kx100(benchmark::State& state)
{
    Placement p;
    long placed = 0;
    for (auto _ : state) {
        placed = 0;
        for (const tvRange& cell : p.cells)
            for (auto it = p.host.paths.cbegin(); it != p.host.paths.cend(); ++it)
                placed += p.tiles.isPathInTile(it, cell) ? 1 : 0;
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = static_cast<double>(placed);
    state.SetItemsProcessed(state.iterations() * 100000);
}

// Every sample taken, as the test reads without the control-point check.
void BM_PathInTile1kx100_baseline(benchmark::State& state)
{
    Placement p;
    trv::LayerHost& host = p.host; // called as the grid calls it
    long placed = 0;
    for (auto _ : state) {
        placed = 0;
        for (const tvRange& cell : p.cells) {
            for (const trv::cPath& path : p.host.paths) {
                const tvRange pr = path.getRange();
                if (!(cell.min.y <= pr.max.y && cell.max.y >= pr.min.y && cell.min.x <= pr.max.x
                      && cell.max.x >= pr.min.x))
                    continue;
                double x[4];
                double y[4];
                host.getSegmentCoefficients(path, path.getNodes().begin(), x, y);
                int inside = 0;
                for (double s = 0; s < 0.999; s += 0.001) {
                    const tvPoint q = host.toDocumentPoint(
                        tvPoint(((x[3] * s + x[2]) * s + x[1]) * s + x[0], ((y[3] * s + y[2]) * s + y[1]) * s + y[0]));
                    inside += q.x >= cell.min.x && q.x <= cell.max.x && q.y >= cell.min.y && q.y <= cell.max.y;
                }
                placed += inside >= 999 ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = static_cast<double>(placed);
    state.SetItemsProcessed(state.iterations() * 100000);
}

BENCHMARK(BM_CalculateTiles1023);
BENCHMARK(BM_HitTest1023)->Arg(0)->Arg(1);
BENCHMARK(BM_Draw1023)->Arg(0)->Arg(1);
BENCHMARK(BM_NeighbourScans1023_baseline);
BENCHMARK(BM_PathInTile1kx100);
BENCHMARK(BM_PathInTile1kx100_baseline);

} // namespace

// Automatic weed lines over a synthetic sign of 1k and 10k paths (1200 x
// 600 mm, horizontal lines, a window of 1 pixel per millimetre), with the
// indexed crossing scan and, as the baseline, the plain scan that visits
// every path at every 1 mm step.
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "model/tile_view.h"
#include "model/weedlines.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using trv::tvPoint;
using trv::tvRange;

using trv::bench::reportPeakMemory;

class BenchHost : public trv::LayerHost, public trv::TileView {
public:
    explicit BenchHost(std::size_t count) : paths(trv::bench::generateDesign(count))
    {
        bool first = true;
        for (const trv::cPath& p : paths) {
            const tvRange r = p.getRange();
            if (first)
                range = r;
            first = false;
            range.min.x = std::fmin(range.min.x, r.min.x);
            range.min.y = std::fmin(range.min.y, r.min.y);
            range.max.x = std::fmax(range.max.x, r.max.x);
            range.max.y = std::fmax(range.max.y, r.max.y);
        }
    }

    trv::tvList<trv::cPath> paths;
    tvRange range;
    std::uint64_t toolA = 0;
    std::uint64_t toolB = 0;

    tvRange getImageRange() const override { return range; }
    tvPoint getImageSize() const override { return {range.max.x - range.min.x, range.max.y - range.min.y}; }
    tvPoint getSegmSize() const override { return {}; }
    tvPoint getTileOverlap() const override { return {}; }
    double getMaxWeedFrameDistance() const override { return 0; }
    double getMountingFrameDistance() const override { return 0; }
    bool isUseMountingFrame() const override { return false; }
    bool getCurrentFitArea() const override { return true; }
    bool isViewUpward() const override { return false; }
    trv::tvList<trv::cPath>& getImagePaths() override { return paths; }
    tvPoint transformPoint(const tvPoint& p, bool, bool) override { return p; }
    tvPoint toDocumentPoint(const tvPoint& p) override { return p; }
    trv::TileView* getTileView() override { return this; }
    std::uint64_t getToolModeA() const override { return toolA; }
    std::uint64_t getToolModeB() const override { return toolB; }
    void setToolModeA(std::uint64_t bits) override { toolA = bits; }
    void setToolModeB(std::uint64_t bits) override { toolB = bits; }

    // One pixel a millimetre; the window is 1e5 pixels high.
    tvPoint screenToModel(double x, double y) const override { return {x, y}; }
    tvPoint modelToScreen(const tvPoint& p) const override { return p; }
    double getLowerLeftCorner() const override { return 1e5; }
    void getLastMousePosition(long& x, long& y) const override { x = y = 0; }
    void setSplitLine(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void refresh() override {}
    bool isShowOverlap() const override { return true; }
};

void runCreateAll(benchmark::State& state, bool indexed)
{
    BenchHost host(static_cast<std::size_t>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        // Fresh weed lines for every run; the design is only read (and its
        // parity marks rewritten).
        trv::cWeedlines weed(&host);
        weed.setIndexedScan(indexed);
        weed.createAll();
        lines = weed.getPaths().size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["weed_lines"] = static_cast<double>(lines);
    reportPeakMemory(state);
}

void BM_CreateAllIndexed(benchmark::State& state)
{
    runCreateAll(state, true);
}
BENCHMARK(BM_CreateAllIndexed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CreateAllPlain_baseline(benchmark::State& state)
{
    runCreateAll(state, false);
}
BENCHMARK(BM_CreateAllPlain_baseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

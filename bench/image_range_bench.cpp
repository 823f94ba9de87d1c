// The image range: what every change of paths, colours, layers, scale or
// rotation pays (updateImageRange transforms every node of the design). Run
// with 1 layer and with 256 (eight colours, every combination made), where
// finding the current layer for each point used to cost a walk of the layer
// list. The baseline measures the same paths untransformed (the model's own
// range), so the difference is the cost of the transform and the bookkeeping.
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "document/trelvic.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using trv::bench::reportPeakMemory;

std::size_t countNodes(const trv::tvList<trv::cPath>& paths)
{
    std::size_t n = 0;
    for (const trv::cPath& p : paths)
        n += p.getNodes().size();
    return n;
}

// A document with the design in eight colours, rotated and scaled, every
// colour active; with layers = 256 every colour combination has its layer.
std::unique_ptr<trv::cTrelvic> makeDocument(std::size_t paths, int layers)
{
    auto doc = std::make_unique<trv::cTrelvic>();
    trv::bench::DesignOptions options;
    options.paths = paths;
    options.colours = 8;
    doc->getImagePaths() = trv::bench::generateDesign(options);
    doc->createColorList();
    for (int id = 0; id < layers - 1; ++id)
        doc->getLayer(trv::UInt256(id));
    doc->getCurrentLayer();
    doc->setScaleFactor(trv::tvPoint(150, 80));
    doc->applyScaleFactor();
    doc->setRotation(false, 30, trv::tvPoint(0, 0));
    return doc;
}

void BM_UpdateImageRange(benchmark::State& state)
{
    const auto paths = static_cast<std::size_t>(state.range(0));
    const int layers = static_cast<int>(state.range(1));
    auto doc = makeDocument(paths, layers);
    if (static_cast<int>(doc->getLayers().size()) != layers) {
        state.SkipWithError("layer count not reached");
        return;
    }
    // updateImageRange changes nothing it reads (only the active bits, which
    // it sets the same way each time, and the ranges it writes), so every
    // run measures the same input.
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc->updateImageRange(false));
        benchmark::DoNotOptimize(doc->getImageRange());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths));
    state.counters["nodes"] = static_cast<double>(countNodes(doc->getImagePaths()));
    reportPeakMemory(state);
}

// With the current layer mirrored: the mirror reads the layer for every
// point. Mirroring also reverses the closed paths, whose rebuilt node lists
// lie scattered in memory; most of the difference to the unmirrored run is
// that, not the mirror itself.
void BM_UpdateImageRangeMirrored(benchmark::State& state)
{
    const auto paths = static_cast<std::size_t>(state.range(0));
    auto doc = makeDocument(paths, static_cast<int>(state.range(1)));
    doc->toggleMirror();
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc->updateImageRange(false));
        benchmark::DoNotOptimize(doc->getImageRange());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths));
    reportPeakMemory(state);
}

// The same paths measured in document coordinates by the model: the floor
// the transformed measurement is compared with.
void BM_UntransformedRange_baseline(benchmark::State& state)
{
    trv::bench::DesignOptions options;
    options.paths = static_cast<std::size_t>(state.range(0));
    options.colours = 8;
    const auto design = trv::bench::generateDesign(options);
    for (auto _ : state) {
        state.PauseTiming();
        auto paths = design; // fresh input for every run
        state.ResumeTiming();
        for (trv::cPath& p : paths)
            p.calculateRange();
        benchmark::DoNotOptimize(paths.front().getRange());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

// What finding the current layer for every transformed point costs (the OR
// of the active colours' ids and a walk of the layer list per point), which
// the cached layer avoids: the lookups of one pass over the design's nodes.
void BM_PerPointLayerLookup_baseline(benchmark::State& state)
{
    const auto paths = static_cast<std::size_t>(state.range(0));
    auto doc = makeDocument(paths, static_cast<int>(state.range(1)));
    const std::size_t nodes = countNodes(doc->getImagePaths());
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t n = 0; n < nodes; ++n) {
            trv::UInt256 mask = 0;
            for (const trv::_color& c : doc->getColorList())
                if (c.isActive())
                    mask |= c.getID();
            for (const trv::_layer& l : doc->getLayers())
                if (l.getID() == mask) {
                    ++found;
                    break;
                }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths));
}

// The trial ranges of turning to the narrowest extent: 180 angles, each
// measured by its own walk over the design (baseline), or from the paths'
// boxes gathered once with only the paths that can reach an edge measured.
// The results are the same to the last bit (checked here once too).
void BM_RotatedRanges(benchmark::State& state)
{
    const auto paths = static_cast<std::size_t>(state.range(0));
    const bool oneByOne = state.range(1) != 0;
    auto doc = makeDocument(paths, 1);
    std::vector<double> angles;
    for (int a = 0; a < 180; ++a)
        angles.push_back(a);
    std::vector<trv::tvRange> expected;
    for (const double a : angles)
        expected.push_back(doc->getRotatedImageRange(a));
    const std::vector<trv::tvRange> gathered = doc->getRotatedImageRanges(angles);
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const trv::tvRange& g = gathered[i];
        const trv::tvRange& e = expected[i];
        if (!same(g.min.x, e.min.x) || !same(g.min.y, e.min.y) || !same(g.max.x, e.max.x)
            || !same(g.max.y, e.max.y)) {
            state.SkipWithError("the ranges differ");
            return;
        }
    }
    for (auto _ : state) {
        if (oneByOne) {
            for (const double a : angles)
                benchmark::DoNotOptimize(doc->getRotatedImageRange(a));
        } else {
            benchmark::DoNotOptimize(doc->getRotatedImageRanges(angles));
        }
    }
    state.counters["nodes"] = static_cast<double>(countNodes(doc->getImagePaths()));
}

} // namespace

BENCHMARK(BM_RotatedRanges)
    ->ArgsProduct({{9100}, {0, 1}})
    ->ArgNames({"paths", "oneByOne"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateImageRange)
    ->ArgsProduct({{10000, 100000}, {1, 256}})
    ->ArgNames({"paths", "layers"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateImageRangeMirrored)
    ->ArgsProduct({{10000, 100000}, {1, 256}})
    ->ArgNames({"paths", "layers"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UntransformedRange_baseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerPointLayerLookup_baseline)
    ->ArgsProduct({{10000}, {1, 256}})
    ->ArgNames({"paths", "layers"})
    ->Unit(benchmark::kMillisecond);

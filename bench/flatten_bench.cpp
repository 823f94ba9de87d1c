// Curve flattening and blade offset of whole designs: what every cut and
// every preview pays per path and lap. Each kernel has a baseline beside it:
// the flattening baseline walks the same nodes appending end points only (the
// difference is the cost of the subdivision), the blade-offset baseline
// copies the same point lists in and out (the difference is the cost of the
// geometry itself).
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "cut/geometry.h"
#include "cut/recursivebezier.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using PointList = trv::tvList<trv::tvPoint>;

using trv::bench::reportPeakMemory;

// The polyline of one path as the cutting job builds it: the first node's
// point, then line end points and flattened curves (scale 10, 0.05 mm).
PointList flattenPath(const trv::cPath& path, trv::recursivebezier& flattener)
{
    PointList points;
    trv::tvPoint previous;
    bool first = true;
    for (const trv::cNode& n : path.getNodes()) {
        const trv::tvPoint p = n.getPoint();
        if (first) {
            points.push_back(p);
            first = false;
        } else if (n.isCurve()) {
            const trv::tvPoint c1 = n.getBez1();
            const trv::tvPoint c2 = n.getBez2();
            flattener.flatten(points, previous.x, previous.y, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
        } else if (n.isLine()) {
            points.push_back(p);
        }
        previous = p;
    }
    return points;
}

std::vector<PointList> flattenDesign(const trv::tvList<trv::cPath>& design)
{
    trv::recursivebezier flattener;
    flattener.approximation_scale(10.0);
    std::vector<PointList> lists;
    lists.reserve(design.size());
    for (const trv::cPath& p : design)
        lists.push_back(flattenPath(p, flattener));
    return lists;
}

void BM_Flatten(benchmark::State& state)
{
    const auto design = trv::bench::generateDesign(static_cast<std::size_t>(state.range(0)));
    std::size_t points = 0;
    for (auto _ : state) {
        // The design is only read; every run builds its point lists afresh.
        const std::vector<PointList> lists = flattenDesign(design);
        points = 0;
        for (const PointList& l : lists)
            points += l.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

void BM_NodeEndPoints_baseline(benchmark::State& state)
{
    const auto design = trv::bench::generateDesign(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<PointList> lists;
        lists.reserve(design.size());
        for (const trv::cPath& p : design) {
            PointList points;
            for (const trv::cNode& n : p.getNodes())
                points.push_back(n.getPoint());
            lists.push_back(std::move(points));
        }
        benchmark::DoNotOptimize(lists.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

// The flattened, closed outlines of a design, ready for the blade offset.
std::vector<PointList> closedOutlines(std::size_t paths)
{
    std::vector<PointList> lists = flattenDesign(trv::bench::generateDesign(paths));
    for (PointList& l : lists)
        if (!l.empty() && !(l.front() == l.back()))
            l.push_back(l.front());
    return lists;
}

void BM_BladeOffset(benchmark::State& state)
{
    const std::vector<PointList> outlines = closedOutlines(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PointList> lists = outlines;  // fresh input for every run
        state.ResumeTiming();
        for (PointList& l : lists)
            trv::cGeometry::bladeOffset(l, 0.25, true, 30.0);
        benchmark::DoNotOptimize(lists.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

void BM_PointListCopy_baseline(benchmark::State& state)
{
    const std::vector<PointList> outlines = closedOutlines(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PointList> lists = outlines;
        state.ResumeTiming();
        // What bladeOffset does besides the geometry: read the list into an
        // array and replace its contents.
        for (PointList& l : lists) {
            const std::vector<trv::tvPoint> in(l.begin(), l.end());
            l.assign(in.begin(), in.end());
        }
        benchmark::DoNotOptimize(lists.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_Flatten)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeEndPoints_baseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BladeOffset)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointListCopy_baseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Range computation of whole designs: what every import, transform and
// selection change pays. The baseline walks the same nodes for their end
// points only, so the difference is the cost of the curve extremes and of
// the path bookkeeping.
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using trv::bench::reportPeakMemory;

void BM_CalculateRange(benchmark::State& state)
{
    const auto design = trv::bench::generateDesign(static_cast<std::size_t>(state.range(0)));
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

void BM_EndPointBox_baseline(benchmark::State& state)
{
    const auto design = trv::bench::generateDesign(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        double lo = 0, hi = 0;
        for (const trv::cPath& p : design) {
            trv::tvRange r;
            r.min = r.max = p.getNodes().front().getPoint();
            for (const trv::cNode& n : p.getNodes()) {
                const trv::tvPoint q = n.getPoint();
                r.min.x = std::min(r.min.x, q.x);
                r.min.y = std::min(r.min.y, q.y);
                r.max.x = std::max(r.max.x, q.x);
                r.max.y = std::max(r.max.y, q.y);
            }
            lo += r.min.x + r.min.y;
            hi += r.max.x + r.max.y;
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_CalculateRange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndPointBox_baseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

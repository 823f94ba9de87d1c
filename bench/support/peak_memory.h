#pragma once
// The peak memory counter of the benchmarks.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace trv::bench {

// process_peak_rss_MiB: the process's peak so far, input preparation
// included; run one case per process to see its own.
inline void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        state.counters["process_peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace trv::bench

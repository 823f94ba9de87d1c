#pragma once
// What the import benchmarks share: a file name in the temporary folder
// that is this process's own, the peak memory as a counter, and the loop
// that imports one file into a document again and again.
#include "bench/support/peak_memory.h"
#include "document/trelvic.h"

#include <benchmark/benchmark.h>
#include <wx/filename.h>

#include <string>

#include <unistd.h>

namespace trv::bench {

inline std::string temporaryFile(const char* kind, std::size_t count, const char* extension)
{
    return (wxFileName::GetTempDir() + "/trv_" + kind + "_bench_" + std::to_string(getpid()) + "_"
            + std::to_string(count) + extension)
        .ToStdString();
}

// Runs importFile(doc) once per iteration into one document; importFile
// returns false when it read nothing, which ends the benchmark with an error.
template <class Import> void importRepeatedly(benchmark::State& state, Import importFile)
{
    cTrelvic doc;
    std::size_t paths = 0;
    for (auto _ : state) {
        if (!importFile(doc)) {
            state.SkipWithError("the import read nothing");
            break;
        }
        paths = doc.getImagePaths().size();
        benchmark::DoNotOptimize(paths);
    }
    state.counters["paths"] = static_cast<double>(paths);
    reportPeakMemory(state);
}

} // namespace trv::bench

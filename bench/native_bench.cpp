// Saving and loading the native document at 100k paths: time and peak
// memory. Run the two apart to see each one's peak:
//   native_bench --benchmark_filter=Save   and   --benchmark_filter=Load
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "device/driver_plugin_base_list.h"
#include "document/trelvic.h"

#include <benchmark/benchmark.h>

#include <wx/filename.h>

#include <memory>

namespace {

using trv::bench::reportPeakMemory;

// With zero paths the document stays empty, as the load run needs for its target. Otherwise the
// paths go in before the colour list and the current layer are made.
std::unique_ptr<trv::cTrelvic> makeDocument(std::size_t paths)
{
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString&) {});
    doc->setSegmSize(trv::tvPoint(600, 1000));
    if (paths > 0) {
        trv::bench::DesignOptions options;
        options.paths = paths;
        options.colours = 8;
        doc->getImagePaths() = trv::bench::generateDesign(options);
        doc->createColorList();
        doc->getCurrentLayer();
    }
    return doc;
}

void BM_NativeSave(benchmark::State& state)
{
    auto doc = makeDocument(static_cast<std::size_t>(state.range(0)));
    const wxString file = wxFileName::CreateTempFileName(wxS("trv-native-bench"));
    const trv::driverPluginBaseList noPlugins;
    for (auto _ : state)
        if (!doc->writeDocument(file, noPlugins))
            state.SkipWithError("cannot write");
    // Taken after the last save and before the file is removed; 52428800 bytes would show as 50.
    state.counters["file_MiB"] = static_cast<double>(wxFileName::GetSize(file).GetValue()) / (1024.0 * 1024.0);
    wxRemoveFile(file);
    // Three iterations of 100000 paths count as 300000 items, so the reported rate is paths per
    // second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

void BM_NativeLoad(benchmark::State& state)
{
    const wxString file = wxFileName::CreateTempFileName(wxS("trv-native-bench"));
    const trv::driverPluginBaseList noPlugins;
    // The source document is a temporary that is destroyed once this condition has been evaluated,
    // so it is gone before the first timed load.
    if (!makeDocument(static_cast<std::size_t>(state.range(0)))->writeDocument(file, noPlugins)) {
        state.SkipWithError("cannot write");
        return;
    }
    for (auto _ : state) {
        // Each load gets a new empty document, built off the clock.
        state.PauseTiming();
        auto doc = makeDocument(0);
        state.ResumeTiming();
        if (!doc->readDocument(file, noPlugins))
            state.SkipWithError("cannot read");
        // Freed here while the clock is stopped; left to the end of the loop body, the destructor
        // would count as load time.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    wxRemoveFile(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}

} // namespace

// A fixed count replaces the library's own choice of how often to repeat.
BENCHMARK(BM_NativeSave)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NativeLoad)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

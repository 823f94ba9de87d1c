// Opening and preparing a design: the native reader plus the preparation
// after every load (colour list, a layer per colour, combined and inner
// paths, ranges and tiles), at 1k, 10k and 50k paths in 1, 8 and 32
// colours. The target is 50k paths opened and prepared in under 2 s. The
// baseline asks every pair of paths for the combined bit, as the rule is
// stated, which the prepared design must not pay.
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <benchmark/benchmark.h>

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <memory>

namespace {

using trv::bench::reportPeakMemory;

// The generator's design, its fills spread over the given number of colours.
trv::tvList<trv::cPath> design(std::size_t paths, int colours)
{
    trv::bench::DesignOptions options;
    options.paths = paths;
    options.colours = 8;
    auto list = trv::bench::generateDesign(options);
    int i = 0;
    for (trv::cPath& p : list) {
        const int c = (i++ / 2) % colours; // a shape and the one nested in it mostly share a colour
        p.setFill(trv::CMYK_color(40 + c * 6, 255 - c * 7, (c * 53) % 256, 0, true, false));
        p.setStatus(p.getStatus() & ~static_cast<std::uint64_t>(trv::PathInner));
    }
    return list;
}

std::unique_ptr<trv::cTrelvic> makeDocument()
{
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString&) {});
    doc->setSegmSize(trv::tvPoint(600, 1000));
    doc->setRollSize(trv::tvPoint(610, 5000));
    return doc;
}

// A temporary name with the native extension (the bare name the toolkit
// makes for it is removed again).
wxString tempDesignName()
{
    const wxString base = wxFileName::CreateTempFileName(wxS("trv-open-bench"));
    wxRemoveFile(base);
    return base + wxS(".tvpro2");
}

// Read and prepared as a design file is when the user opens it: the file
// holds paths alone (no stored colours or tiles), as an import would.
void BM_OpenAndPrepareNative(benchmark::State& state)
{
    const auto paths = static_cast<std::size_t>(state.range(0));
    const wxString file = tempDesignName();
    {
        auto source = makeDocument();
        source->getImagePaths() = design(paths, static_cast<int>(state.range(1)));
        if (!source->writeDocument(file)) {
            state.SkipWithError("cannot write the design file");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = makeDocument(); // a fresh document for every run
        state.ResumeTiming();
        if (!doc->openFile(file, false))
            state.SkipWithError("the design did not open");
        benchmark::DoNotOptimize(doc->getImageRange());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    wxRemoveFile(file);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths));
    reportPeakMemory(state);
}

// The toolkit's XML tree of the same file alone: what the reader paid
// before it streamed the file, kept as the baseline for it.
void BM_LoadXmlTree(benchmark::State& state)
{
    const auto paths = static_cast<std::size_t>(state.range(0));
    const wxString file = tempDesignName();
    {
        auto source = makeDocument();
        source->getImagePaths() = design(paths, 8);
        if (!source->writeDocument(file)) {
            state.SkipWithError("cannot write the design file");
            return;
        }
    }
    for (auto _ : state) {
        trv::xml store;
        if (!store.open(file))
            state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(store.getXMLDocument()->GetRoot());
        state.PauseTiming(); // the tree is freed outside the measurement
        store.close();
        state.ResumeTiming();
    }
    wxRemoveFile(file);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths));
    reportPeakMemory(state);
}

// The preparation alone, on paths already in the document.
void BM_Prepare(benchmark::State& state)
{
    const auto paths = static_cast<std::size_t>(state.range(0));
    const auto source = design(paths, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = makeDocument();
        doc->getImagePaths() = source; // fresh input for every run
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc->finishImport(false));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths));
    state.counters["layers"] = static_cast<double>(state.range(1) + 1);
    reportPeakMemory(state);
}

// The combined bits found by the sweep, and by asking every pair.
void BM_MarkCombinedPaths(benchmark::State& state)
{
    auto doc = makeDocument();
    doc->getImagePaths() = design(static_cast<std::size_t>(state.range(0)), 8);
    for (auto _ : state)
        doc->updateCombinedPaths();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MarkCombinedPaths_pairwise_baseline(benchmark::State& state)
{
    auto doc = makeDocument();
    doc->getImagePaths() = design(static_cast<std::size_t>(state.range(0)), 8);
    for (auto _ : state)
        for (auto it = doc->getImagePaths().begin(); it != doc->getImagePaths().end(); ++it)
            doc->markCombinedPath(it);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_OpenAndPrepareNative)
    ->ArgsProduct({{1000, 10000, 50000}, {1, 8, 32}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadXmlTree)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Prepare)->ArgsProduct({{1000, 10000, 50000}, {1, 8, 32}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkCombinedPaths)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkCombinedPaths_pairwise_baseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The HP-GL import into the document: plot files of 100k and a million
// points (pen-up to the start of each stroke, then pen-down points in
// commands of 50), through the whole import as the open dispatch runs it.
// The baseline parses the same bytes without the document.
//
// With TRV_BENCH_PLT set to a file, BM_ImportFile imports that file
// (bench/svg_vs_rsvg.sh reports it beside the SVG figures).
#include "bench/support/import_bench.h"
#include "document/trelvic.h"
#include "import/design_import.h"
#include "import/plt_parser.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

std::string writePlot(std::size_t points)
{
    const std::string file = trv::bench::temporaryFile("plt", points, ".plt");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return {};
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coordinate(0, 80000);
    std::fprintf(f, "IN;SP1;");
    for (std::size_t i = 0; i < points; i += 50) {
        std::fprintf(f, "PU%d,%d;PD", coordinate(rng), coordinate(rng));
        for (std::size_t k = 0; k < 50 && i + k < points; ++k)
            std::fprintf(f, k ? ",%d,%d" : "%d,%d", coordinate(rng), coordinate(rng));
        std::fprintf(f, ";\n");
    }
    std::fprintf(f, "PU0,0;SP0;\n");
    std::fclose(f);
    return file;
}

void importOnce(benchmark::State& state, const std::string& file)
{
    trv::bench::importRepeatedly(state, [&file](trv::cTrelvic& doc) {
        return trv::readPlotDesign(doc, wxString::FromUTF8(file), 40.0, nullptr);
    });
}

void BM_ImportPlt(benchmark::State& state)
{
    wxLog::EnableLogging(false);
    const std::string file = writePlot(static_cast<std::size_t>(state.range(0)));
    importOnce(state, file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::remove(file.c_str());
}

void BM_Parse_baseline(benchmark::State& state)
{
    const std::string file = writePlot(static_cast<std::size_t>(state.range(0)));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        trv::cPLTParser parser;
        parser.parseBytes(bytes);
        benchmark::DoNotOptimize(parser.getPaths().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::remove(file.c_str());
}

void BM_ImportFile(benchmark::State& state)
{
    wxLog::EnableLogging(false);
    importOnce(state, std::getenv("TRV_BENCH_PLT"));
}

BENCHMARK(BM_ImportPlt)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_baseline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

const bool fileRegistered = [] {
    if (std::getenv("TRV_BENCH_PLT"))
        benchmark::RegisterBenchmark("BM_ImportFile", BM_ImportFile)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

// The PostScript import of whole files: the worker, the interpreter and the
// filling of the document, at sign sizes from 1k to 20k curved shapes (about
// 550 bytes each, so 20k shapes make an 11 MB file). The baseline only
// splits the same file into tokens, so the difference is the cost of the
// operators, the paths and the document.
//
// With TRV_BENCH_EPS set to a file, BM_ImportFile imports that file
// (bench/eps_vs_gs.sh compares it with Ghostscript that way).
#include "bench/support/import_bench.h"
#include "document/trelvic.h"
#include "import/eps_import.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using trv::bench::importRepeatedly;
using trv::bench::temporaryFile;

// An EPS file of closed shapes, each a colour and nine curves around a
// centre, laid out over a 2 x 1 m sheet. Same count, same file.
std::string writeDesign(std::size_t shapes)
{
    const std::string file = temporaryFile("eps", shapes, ".eps");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return {};
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::fprintf(f, "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 5670 2835\n%%%%EndComments\n"
                    "%%%%BeginProlog\n/m /moveto load def /c /curveto load def /f /fill load def\n"
                    "/k /setcmykcolor load def\n%%%%EndProlog\n%%%%BeginSetup\n%%%%EndSetup\n");
    for (std::size_t i = 0; i < shapes; ++i) {
        const double cx = 20 + unit(rng) * 5630;
        const double cy = 20 + unit(rng) * 2795;
        const double r = 5 + unit(rng) * 15;
        std::fprintf(f, "%.4f %.4f %.4f %.4f k\n", unit(rng), unit(rng), unit(rng), 0.0);
        std::fprintf(f, "%.4f %.4f m\n", cx + r, cy);
        const int pieces = 9;
        for (int p = 0; p < pieces; ++p) {
            const double a0 = 6.283185307179586 * p / pieces;
            const double a1 = 6.283185307179586 * (p + 1) / pieces;
            const double rr = r * (0.8 + 0.4 * unit(rng));
            std::fprintf(f, "%.4f %.4f %.4f %.4f %.4f %.4f c\n", cx + rr * std::cos(a0 + 0.2),
                         cy + rr * std::sin(a0 + 0.2), cx + rr * std::cos(a1 - 0.2), cy + rr * std::sin(a1 - 0.2),
                         cx + r * std::cos(a1), cy + r * std::sin(a1));
        }
        std::fprintf(f, "f\n");
    }
    std::fprintf(f, "%%%%Trailer\n%%%%EOF\n");
    std::fclose(f);
    return file;
}

void importOnce(benchmark::State& state, const std::string& file)
{
    importRepeatedly(state, [&file](trv::cTrelvic& doc) {
        trv::cEPSParser parser(doc);
        parser.useGauge(false);
        return parser.parse(wxString::FromUTF8(file));
    });
}

void BM_ImportEPS(benchmark::State& state)
{
    wxLog::EnableLogging(false);
    const std::string file = writeDesign(static_cast<std::size_t>(state.range(0)));
    importOnce(state, file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::remove(file.c_str());
}

void BM_Tokenize_baseline(benchmark::State& state)
{
    const std::string file = writeDesign(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        trv::cEPSParser parser;
        parser.startInput(f);
        std::size_t tokens = 0;
        while (parser.nextToken())
            ++tokens;
        benchmark::DoNotOptimize(tokens);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::remove(file.c_str());
}

void BM_ImportFile(benchmark::State& state)
{
    wxLog::EnableLogging(false);
    importOnce(state, std::getenv("TRV_BENCH_EPS"));
}

// Real time: the work runs on the import's worker while the calling thread waits.
BENCHMARK(BM_ImportEPS)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tokenize_baseline)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Registered only for a given file.
const bool fileRegistered = [] {
    if (std::getenv("TRV_BENCH_EPS"))
        benchmark::RegisterBenchmark("BM_ImportFile", BM_ImportFile)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

} // namespace

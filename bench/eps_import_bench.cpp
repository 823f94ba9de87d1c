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

// The balance of a prolog's saves and restores: a prolog of n names that
// save or restore, chained so that leaving out one unbalances the next (a
// stray restore, then pairs of each name with the next), and a body of
// about 1 MB that uses each pair many times, balanced. The cost of the pass
// grows with the body; it used to grow with the names times their uses
// (a 20 MB body with 510 names took a minute).
void BM_SaveBalance(benchmark::State& state)
{
    wxLog::EnableLogging(false);
    const int names = static_cast<int>(state.range(0));
    std::string prolog;
    for (int i = 0; i < names; ++i)
        prolog += "/n" + std::to_string(i) + (i % 2 ? " {gsave} def\n" : " {grestore} def\n");
    std::string body = "n0\n";
    for (int i = 1; i + 1 < names; i += 2)
        body += "n" + std::to_string(i) + " n" + std::to_string(i - 1) + " n" + std::to_string(i) + " n"
                + std::to_string(i + 1) + "\n";
    std::string balanced;
    for (int i = 1; i + 1 < names; i += 2)
        balanced += "n" + std::to_string(i) + " 0 0 m 1 1 l S n" + std::to_string(i + 1) + "\n";
    while (body.size() < (1u << 20))
        body += balanced;
    const std::string file = temporaryFile("balance", static_cast<std::size_t>(names), ".eps");
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        trv::cEPSParser parser;
        parser.setParsePath("balance.eps");
        parser.readProcedureNames(prolog);
        benchmark::DoNotOptimize(parser.leaveOutUnbalancedSaves(f));
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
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
BENCHMARK(BM_SaveBalance)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// Registered only for a given file.
const bool fileRegistered = [] {
    if (std::getenv("TRV_BENCH_EPS"))
        benchmark::RegisterBenchmark("BM_ImportFile", BM_ImportFile)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

} // namespace

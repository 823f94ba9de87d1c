// The SVG import into the document at sign sizes from 1k to 20k curved
// shapes (about 500 bytes each, so 20k shapes make a 10 MB file): reading,
// the reader, the conversion to paths and the document's replacement. The
// baseline runs the reader alone on the same text, so the difference is the
// conversion and the document.
//
// With TRV_BENCH_SVG set to a file, BM_ImportFile imports that file
// (bench/svg_vs_rsvg.sh compares it with rsvg-convert that way).
#include "bench/support/import_bench.h"
#include "document/trelvic.h"
#include "import/design_import.h"
#include "import/svg_reader.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// Closed shapes of nine curves around a centre over a 2 x 1 m sheet, each
// with its own fill; the same count gives the same file.
std::string writeDesign(std::size_t shapes)
{
    const std::string file = trv::bench::temporaryFile("svg", shapes, ".svg");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return {};
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000mm\" "
                    "height=\"1000mm\" viewBox=\"0 0 2000 1000\">\n");
    for (std::size_t i = 0; i < shapes; ++i) {
        const double cx = 20 + unit(rng) * 1960, cy = 20 + unit(rng) * 960, r = 2 + unit(rng) * 8;
        std::fprintf(f, "<path fill=\"#%02x%02x%02x\" d=\"M%.4f %.4f", int(unit(rng) * 255), int(unit(rng) * 255),
                     int(unit(rng) * 255), cx + r, cy);
        for (int p = 0; p < 9; ++p) {
            const double a0 = 6.283185307179586 * p / 9, a1 = 6.283185307179586 * (p + 1) / 9;
            const double rr = r * (0.8 + 0.4 * unit(rng));
            std::fprintf(f, " C%.4f %.4f %.4f %.4f %.4f %.4f", cx + rr * std::cos(a0 + 0.2), cy + rr * std::sin(a0 + 0.2),
                         cx + rr * std::cos(a1 - 0.2), cy + rr * std::sin(a1 - 0.2), cx + r * std::cos(a1),
                         cy + r * std::sin(a1));
        }
        std::fprintf(f, "Z\"/>\n");
    }
    std::fprintf(f, "</svg>\n");
    std::fclose(f);
    return file;
}

void importOnce(benchmark::State& state, const std::string& file)
{
    trv::bench::importRepeatedly(state, [&file](trv::cTrelvic& doc) {
        return trv::readSvgDesign(doc, wxString::FromUTF8(file)) == 1;
    });
}

void BM_ImportSvg(benchmark::State& state)
{
    wxLog::EnableLogging(false);
    const std::string file = writeDesign(static_cast<std::size_t>(state.range(0)));
    importOnce(state, file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::remove(file.c_str());
}

void BM_Reader_baseline(benchmark::State& state)
{
    const std::string file = writeDesign(static_cast<std::size_t>(state.range(0)));
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text; // the reader writes into its input
        state.ResumeTiming();
        auto image = trv::svgReader::parse(copy.data(), "mm", 90.0f);
        benchmark::DoNotOptimize(image->shapes.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::remove(file.c_str());
}

void BM_ImportFile(benchmark::State& state)
{
    wxLog::EnableLogging(false);
    importOnce(state, std::getenv("TRV_BENCH_SVG"));
}

BENCHMARK(BM_ImportSvg)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reader_baseline)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Registered only for a given file.
const bool fileRegistered = [] {
    if (std::getenv("TRV_BENCH_SVG"))
        benchmark::RegisterBenchmark("BM_ImportFile", BM_ImportFile)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

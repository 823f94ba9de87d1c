// Command output: one million tool-down moves formatted by the driver and
// written to a plot-file port, against a plain fwrite loop of the same
// command texts (one fwrite per command). The driver run reports its ratio to
// the baseline as the counter "ratio_to_fwrite".
#include "bench/support/peak_memory.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/driver_owner.h"

#include <benchmark/benchmark.h>
#include <wx/filename.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMoves = 1000000;

// Settings and definitions of a fresh folder, so the user's own are not read.
class BenchOwner : public trv::cDriverOwner {
public:
    explicit BenchOwner(fs::path root) : m_root(std::move(root)) {}
    wxString getUserDataDir() const override { return wxString(m_root.string()); }
    wxString getResourceDir() const override { return wxString(m_root.string()); }
    wxString getDesktopDir() const override { return wxString(m_root.string()); }

private:
    fs::path m_root;
};

fs::path benchDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("trv-driver-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A fixed random walk in mm (fixed seed, so every run formats the same text).
const std::vector<std::pair<double, double>>& points()
{
    static const std::vector<std::pair<double, double>> pts = [] {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> step(-2.0, 2.0);
        std::vector<std::pair<double, double>> v;
        v.reserve(kMoves);
        double x = 500, y = 300;
        for (int i = 0; i < kMoves; ++i) {
            x += step(rng);
            y += step(rng);
            v.emplace_back(x, y);
        }
        return v;
    }();
    return pts;
}

void runDriver(const fs::path& out)
{
    BenchOwner owner(benchDir());
    trv::cDriver driver(&owner);
    driver.setHPGLDefaults();
    driver.getCom()->setDeviceType(trv::Com::deviceFile);
    driver.getCom()->setPlotFilePath(wxString(out.string()));
    driver.open();
    for (const auto& [x, y] : points())
        driver.toolDownTo(x, y);
    driver.close();
}

// The command texts the driver writes, one per move.
const std::vector<std::string>& commands()
{
    static const std::vector<std::string> cmds = [] {
        const fs::path out = benchDir() / "reference.plt";
        runDriver(out);
        std::ifstream in(out, std::ios::binary);
        std::vector<std::string> v;
        v.reserve(kMoves);
        std::string cmd;
        while (std::getline(in, cmd, ';'))
            v.push_back(cmd + ";");
        return v;
    }();
    return cmds;
}

void fwriteLoop(const fs::path& out)
{
    std::FILE* f = std::fopen(out.string().c_str(), "wb");
    if (!f)
        return;
    for (const std::string& c : commands())
        std::fwrite(c.data(), 1, c.size(), f);
    std::fclose(f);
}

double secondsOf(void (*fn)(const fs::path&), const fs::path& out)
{
    const auto start = std::chrono::steady_clock::now();
    fn(out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using trv::bench::reportPeakMemory;

void BM_DriverMovesToFile(benchmark::State& state)
{
    points();
    commands();
    const fs::path out = benchDir() / "driver.plt";
    double driverSeconds = 0;
    int runs = 0;
    for (auto _ : state) {
        driverSeconds += secondsOf(runDriver, out);
        ++runs;
    }
    // The baseline once more, outside the timed loop, for the ratio.
    const double baseline = secondsOf(fwriteLoop, benchDir() / "baseline.plt");
    state.counters["ratio_to_fwrite"] = runs && baseline > 0 ? (driverSeconds / runs) / baseline : 0;
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    state.SetItemsProcessed(state.iterations() * kMoves);
    reportPeakMemory(state);
}

void BM_FwriteLoop_baseline(benchmark::State& state)
{
    commands();
    const fs::path out = benchDir() / "baseline.plt";
    for (auto _ : state)
        fwriteLoop(out);
    state.SetItemsProcessed(state.iterations() * kMoves);
    reportPeakMemory(state);
}

BENCHMARK(BM_DriverMovesToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FwriteLoop_baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Memory of sending a plot file as it stands (the OPOS barcode jobs send
// each scanned job this way): Com::writeFile on a plot-file port with files
// of 1, 10 and 100 MB. The file is streamed from disk a piece at a time, so
// the process's peak memory must not grow with the file: the counter
// "peak_growth_KiB" is how far the peak resident size rose above the
// resident size before the send (the kernel's peak mark is reset first),
// and it should stay the same for every size.
//
// The port's pace (10 ms after each 1024-byte piece) would make 100 MB take
// about 17 minutes and has no bearing on memory, so this program's sleeps
// return at once (its own nanosleep, which the port's pause calls).
#include "device/com.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int nanosleep(const struct timespec*, struct timespec*)
{
    return 0;
}

namespace {

namespace fs = std::filesystem;

fs::path benchDir()
{
    fs::path d = fs::temp_directory_path() / ("trv-plotfile-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// The files go with the program.
struct RemoveFiles {
    ~RemoveFiles()
    {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("trv-plotfile-bench-" + std::to_string(::getpid())), ignored);
    }
} removeFiles;

// One of /proc/self/status's sizes in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Resets the peak resident size to the current one.
bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// A plot file of mb megabytes, written a megabyte at a time: HP-GL lines.
fs::path plotFile(long mb)
{
    const fs::path file = benchDir() / ("job-" + std::to_string(mb) + ".plt");
    if (fs::exists(file))
        return file;
    std::string chunk;
    for (long i = 0; chunk.size() < (1u << 20); ++i)
        chunk += "PD" + std::to_string(1000 + i % 4000) + "," + std::to_string(2000 + i % 3000) + ";";
    chunk.resize(1u << 20);
    std::ofstream out(file, std::ios::binary);
    for (long i = 0; i < mb; ++i)
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return file;
}

void BM_WriteFileToPlotFile(benchmark::State& state)
{
    const long mb = static_cast<long>(state.range(0));
    const fs::path in = plotFile(mb);
    const fs::path out = benchDir() / "out.plt";
    long growth = 0;
    for (auto _ : state) {
        trv::Com com;
        com.setDeviceType(trv::Com::deviceFile);
        com.setPlotFilePath(wxString(out.string()));
        if (!com.open()) {
            state.SkipWithError("the plot file did not open");
            break;
        }
        const bool reset = resetPeak();
        const long before = statusKiB("VmRSS");
        const bool sent = com.writeFile(wxString(in.string()));
        const long peak = statusKiB("VmHWM");
        com.close();
        if (!reset || !sent || before < 0 || peak < 0) {
            state.SkipWithError("the file was not sent, or the peak could not be read");
            break;
        }
        growth = std::max(growth, peak - before);
    }
    if (fs::file_size(out) != fs::file_size(in))
        state.SkipWithError("the plot file is not the file sent");
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(in)));
}
BENCHMARK(BM_WriteFileToPlotFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The counter's reference: the file read whole into memory first, as a send
// of the whole file would; the peak grows by the file's size.
void BM_ReadWholeFile(benchmark::State& state)
{
    const fs::path in = plotFile(static_cast<long>(state.range(0)));
    long growth = 0;
    for (auto _ : state) {
        const bool reset = resetPeak();
        const long before = statusKiB("VmRSS");
        {
            std::vector<char> whole(fs::file_size(in));
            std::ifstream file(in, std::ios::binary);
            file.read(whole.data(), static_cast<std::streamsize>(whole.size()));
            benchmark::DoNotOptimize(whole.data());
        }
        const long peak = statusKiB("VmHWM");
        if (!reset || before < 0 || peak < 0) {
            state.SkipWithError("the peak could not be read");
            break;
        }
        growth = std::max(growth, peak - before);
    }
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
}
BENCHMARK(BM_ReadWholeFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The resource package (res.pkg) as the program reads it, on the staged
// package:
//   FrameStart      - a document with its main frame started as the program
//                     starts it (bench/support/frame_document.h), shown and
//                     its start's events handled; the counters give the
//                     directory reads of the package during the starts (the
//                     first start of the process reads it, later ones none)
//                     and the share of the start's time those reads took,
//                     from the time of one read measured beside it. Needs a
//                     display (xvfb-run); without one it skips.
//   Pictures/Index  - every picture of the package's "gfx" folder read whole
//                     through the package index (model/package.h), as the
//                     frame and the dialogs read them;
//   Pictures/FileSystem - the baseline: the same pictures, each through a
//                     new toolkit file system, as they were read before the
//                     index; each such read walks the package's directory;
//   DirectoryRead   - one walk of the package's directory (an index made
//                     anew), what the baseline paid per picture.
// The load is in the report's header.
//
// Run: xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/package_bench
#include "bench/support/frame_document.h"
#include "bench/support/gui_app.h"
#include "bench/support/staged_home.h"
#include "document/trelvic.h"
#include "model/package.h"

#include <benchmark/benchmark.h>

#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const std::string kConfig = "<FirstTime>0</FirstTime><Language>English</Language>"
                            "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>";

wxString resourcePackage()
{
    trv::bench::prepareStagedHome("trv-package-bench", kConfig);
    return trv::cTrelvic::getResourcePackagePath();
}

std::vector<wxString> pictures(const trv::cPackage& package)
{
    std::vector<wxString> names;
    for (const wxString& name : package.names())
        if (name.StartsWith("gfx/") && name.EndsWith(".png"))
            names.push_back(name);
    return names;
}

// Seconds of one directory walk: the median of a few.
double oneDirectoryRead(const wxString& path)
{
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const trv::cPackage fresh(path);
        benchmark::DoNotOptimize(fresh.names().size());
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_FrameStart(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    const wxString path = resourcePackage();
    const std::size_t before = trv::cPackage::directoryReads();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        trv::bench::FrameDocument frame("trv-package-bench", kConfig, [] { return trv::tvList<trv::cPath>(); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!frame.ok()) {
            state.SkipWithError("no frame");
            return;
        }
    }
    const auto reads = static_cast<double>(trv::cPackage::directoryReads() - before);
    const double read = oneDirectoryRead(path);
    state.counters["directory_reads"] = reads;
    state.counters["one_read_ms"] = read * 1e3;
    state.counters["start_ms"] = seconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["walk_share_pct"] = seconds > 0 ? 100.0 * reads * read / seconds : 0.0;
}
BENCHMARK(BM_FrameStart)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Pictures(benchmark::State& state)
{
    const bool index = state.range(0) == 1;
    const wxString path = resourcePackage();
    const std::vector<wxString> names = pictures(*trv::cPackage::get(path));
    if (names.empty()) {
        state.SkipWithError("the staged res.pkg holds no pictures");
        return;
    }
    if (!wxFileSystem::HasHandlerForPath("p.zip#zip:e"))
        wxFileSystem::AddHandler(new wxZipFSHandler);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const wxString& name : names) {
            if (index) {
                std::vector<char> data;
                trv::cPackage::get(path)->read(name, data);
                bytes += data.size();
            } else {
                wxLogNull quiet;
                wxFileSystem system;
                std::unique_ptr<wxFSFile> file(system.OpenFile(path + "#zip:" + name, wxFS_READ));
                if (file && file->GetStream()) {
                    wxMemoryOutputStream whole;
                    file->GetStream()->Read(whole);
                    bytes += whole.GetSize();
                }
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["pictures"] = static_cast<double>(names.size());
    state.counters["pictures_per_s"] =
        benchmark::Counter(static_cast<double>(names.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Pictures)->ArgName("index")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DirectoryRead(benchmark::State& state)
{
    const wxString path = resourcePackage();
    std::size_t entries = 0;
    for (auto _ : state) {
        const trv::cPackage fresh(path);
        entries = fresh.names().size();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_DirectoryRead)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// The XML store on a settings file of 500 keys: what every dialog pays when
// it opens config.xml for its keys and saves them on confirmation. The
// baseline parses the same file with the toolkit alone, so the difference is
// the cost of the store's lookups; the save includes the flush to the disk
// that the atomic replace requires.
#include "bench/support/peak_memory.h"
#include "model/xml.h"

#include <benchmark/benchmark.h>

#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int kKeys = 500;

using trv::bench::reportPeakMemory;

wxString keyName(int i) { return wxString::Format("Key%03d", i); }

// A temporary folder holding config.xml with kKeys numeric keys (fixed seed),
// removed with the object.
class SettingsFile {
public:
    SettingsFile()
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("trv-xml-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> value(-1000.0, 1000.0);
        trv::xml s("Config");
        s.traverse("Config");
        for (int i = 0; i < kKeys; ++i)
            s.set(keyName(i), value(rng));
        s.save(path());
        m_ok = s.lastSaveSucceeded();
    }
    ~SettingsFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    bool ok() const { return m_ok; }
    wxString path() const { return wxString::FromUTF8((m_dir / "config.xml").string()); }
    wxString scratch() const { return wxString::FromUTF8((m_dir / "saved.xml").string()); }
private:
    std::filesystem::path m_dir;
    bool m_ok = false;
};

void BM_XmlLoadAndRead500(benchmark::State& state)
{
    SettingsFile file;
    if (!file.ok()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    for (auto _ : state) {
        trv::xml s;
        s.open(file.path());
        s.traverse("Config");
        double sum = 0;
        for (int i = 0; i < kKeys; ++i) {
            double v = 0;
            s.get(keyName(i), &v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    reportPeakMemory(state);
}

void BM_XmlToolkitLoad500_baseline(benchmark::State& state)
{
    SettingsFile file;
    if (!file.ok()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    for (auto _ : state) {
        wxXmlDocument doc;
        wxFFileInputStream in(file.path());
        benchmark::DoNotOptimize(doc.Load(in));
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_XmlSetAndSave500(benchmark::State& state)
{
    SettingsFile file;
    if (!file.ok()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        trv::xml s; // fresh input for every run
        s.open(file.path());
        s.traverse("Config");
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i)
            s.set(keyName(i), i * 0.5);
        s.save(file.scratch());
        if (!s.lastSaveSucceeded()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_XmlLoadAndRead500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlToolkitLoad500_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlSetAndSave500)->Unit(benchmark::kMicrosecond);

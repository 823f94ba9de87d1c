// The cutter setup's lists: the manufacturer and model lists from a driver
// package of 300 definitions (target: under 100 ms), and the preset names of
// a cutter_presets.xml with 1,000 presets (target: under 50 ms). The
// baseline reads the same package's entries with the toolkit alone, so the
// difference is the cost of parsing the definitions.
#include "bench/support/peak_memory.h"
#include "device/driver_catalog.h"
#include "device/driver_owner.h"
#include "dlg/plotter_settings.h"

#include <benchmark/benchmark.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

// Times the reading of a driver package and a preset file that the program generates for itself.
// The first benchmark to call fixture() builds the temporary folder, and the others reuse it until
// the static object is destroyed at exit. Each benchmark makes that call before its timed loop, so
// writing the files is not part of a result. The catalog functions get the folder through a
// BenchOwner, while the zip baseline and the preset benchmark open their files by path.
constexpr int kDefinitions = 300;
constexpr int kPresets = 1000;

// Answers both the user data and the resource directory with the same root, so a lookup in either
// one lands in the fixture's folder.
class BenchOwner : public trv::cDriverOwner {
public:
    explicit BenchOwner(const std::filesystem::path& root) : m_root(root) {}
    wxString getUserDataDir() const override { return wxString::FromUTF8(m_root.string()); }
    wxString getResourceDir() const override { return wxString::FromUTF8(m_root.string()); }
    wxString getDesktopDir() const override { return wxString::FromUTF8((m_root / "desktop").string()); }

private:
    std::filesystem::path m_root;
};

// A temporary folder with drivers.pkg (300 definitions of 100 makers, 8
// models each, fixed seed) and cutter_presets.xml; removed with the object.
class Fixture {
public:
    Fixture()
    {
        std::random_device rd;
        // The random number only names the folder, to keep runs apart; the makers come from the
        // fixed seed below.
        dir = std::filesystem::temp_directory_path() / ("trv-setup-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> maker(0, 99);
        {
            wxFileOutputStream file(wxString::FromUTF8((dir / "drivers.pkg").string()));
            // Declared after the file stream, so it is destroyed first and can still write the
            // archive's directory into the open file when the block ends.
            wxZipOutputStream zip(file);
            for (int i = 0; i < kDefinitions; ++i) {
                std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Maker "
                                  + std::to_string(maker(rng)) + "</Manufacturer><Config><DefaultBaud>9600</DefaultBaud>"
                                  "</Config><Commands><Tool_Up>PU</Tool_Up><Tool_Down>PD</Tool_Down></Commands><Models>";
                // Numbers run on across definitions: i = 2 and m = 3 give Model 19, and the last
                // is Model 2399, so no model name repeats. Makers do repeat, with 300 draws from
                // 100 numbers.
                for (int m = 0; m < 8; ++m)
                    xml += "<Plotter><Name>Model " + std::to_string(i * 8 + m)
                           + "</Name><MaxWidth>1200</MaxWidth><MaxLength>50000</MaxLength></Plotter>";
                xml += "</Models></Driver>\n";
                zip.PutNextEntry(wxString::Format("def%03d.xml", i));
                zip.Write(xml.data(), xml.size());
            }
        }
        std::ofstream presets(dir / "cutter_presets.xml");
        presets << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>\n";
        for (int i = 0; i < kPresets; ++i) {
            // Every tenth name gets the suffix, from "Preset 0 Instance" to "Preset 990 Instance",
            // 100 in all.
            presets << "<preset name=\"Preset " << i << (i % 10 == 0 ? " Instance" : "") << "\">";
            for (const wxString& key : trv::dialogs::plotterSettingKeys())
                presets << "<" << key << ">1</" << key << ">";
            presets << "</preset>\n";
        }
        presets << "</presets>\n";
    }
    ~Fixture()
    {
        // With an error code remove_all reports a failed deletion there instead of throwing, which
        // would end the program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ManufacturerAndModelLists(benchmark::State& state)
{
    BenchOwner owner(fixture().dir);
    for (auto _ : state) {
        const std::vector<wxString> makers = trv::listManufacturers(&owner);
        // The empty name stands in when no maker was found, since back() on an empty vector is
        // undefined.
        benchmark::DoNotOptimize(trv::listModels(&owner, makers.empty() ? wxString() : makers.back()));
    }
    trv::bench::reportPeakMemory(state);
}
BENCHMARK(BM_ManufacturerAndModelLists)->Unit(benchmark::kMillisecond);

void BM_PackageEntries_baseline(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8((fixture().dir / "drivers.pkg").string());
    for (auto _ : state) {
        wxFileInputStream file(path);
        wxZipInputStream zip(file);
        size_t bytes = 0;
        char buffer[4096];
        // Each entry returned belongs to the caller, hence the unique_ptr; a null one ends the
        // loop. A read of zero bytes marks the end of an entry's data.
        for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry()))
            while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
                bytes += zip.LastRead();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PackageEntries_baseline)->Unit(benchmark::kMillisecond);

void BM_PresetNames(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8((fixture().dir / "cutter_presets.xml").string());
    for (auto _ : state)
        benchmark::DoNotOptimize(trv::dialogs::loadPresetNames(path));
    trv::bench::reportPeakMemory(state);
}
BENCHMARK(BM_PresetNames)->Unit(benchmark::kMillisecond);

} // namespace

// What the plug-ins' command texts cost when they read the host's config.xml
// at every call: a cut asks twice per path with a set of its own (20,000
// calls for 10,000 such paths), and a driver load asks the Summa plug-in 21
// times. Each is measured through the plug-in (the file read once; its stamp
// looked at by the job's texts at most once per short interval, by the
// driver load at every call) beside the baseline that opens and reads the
// file at every call. The file is the shipped default configuration.
//
// Run: build/bench/plugin_config_bench

#include "plugins/common/host_config.h"
#include "plugins/roland/roland_plugin.h"
#include "plugins/summa/summa_plugin.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/xml/xml.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A HOME of its own with the shipped config.xml (a few seconds old) and
// ten thousand paths' Roland or Summa sets.
class Home {
public:
    Home()
    {
        m_dir = fs::temp_directory_path() / ("trv_plugin_bench_" + std::to_string(::getpid()));
        fs::create_directories(m_dir / ".Trelvic2");
        setenv("HOME", m_dir.c_str(), 1);
        wxAppConsole::GetInstance()->SetAppName("Trelvic2");
        const fs::path config = m_dir / ".Trelvic2" / "config.xml";
        fs::copy_file(fs::path(TRV_SOURCE_DIR) / "resources/res/default_config.xml", config,
                      fs::copy_options::overwrite_existing);
        fs::last_write_time(config, fs::file_time_type::clock::now() - std::chrono::seconds(10));
    }
    ~Home() { fs::remove_all(m_dir); }

private:
    fs::path m_dir;
};

Home& home()
{
    static Home h;
    return h;
}

template <class Plugin>
std::unique_ptr<Plugin> withSets(const char* driver, const char* onAttribute)
{
    auto plugin = std::make_unique<Plugin>();
    wxXmlNode node(wxXML_ELEMENT_NODE, "DriverAttributes");
    node.AddAttribute("driver", driver);
    node.AddAttribute(onAttribute, "1");
    for (unsigned long id = 1; id <= 10000; ++id)
        plugin->importAttributesFromXML(&node, id);
    return plugin;
}

// 20,000 command texts: before and after each of 10,000 paths.
template <class Plugin>
void commandTexts(benchmark::State& state, const char* driver, const char* onAttribute)
{
    home();
    auto plugin = withSets<Plugin>(driver, onAttribute);
    for (auto _ : state) {
        for (unsigned long id = 1; id <= 10000; ++id) {
            benchmark::DoNotOptimize(plugin->getAttributesParameters(id));
            benchmark::DoNotOptimize(plugin->getAttributesParameters(0));
        }
    }
}

void BM_RolandCommandTexts20k(benchmark::State& state)
{
    commandTexts<trv::RolandPlugin>(state, "Roland", "useperforation");
}
BENCHMARK(BM_RolandCommandTexts20k)->Unit(benchmark::kMillisecond);

void BM_SummaCommandTexts20k(benchmark::State& state)
{
    commandTexts<trv::SummaPlugin>(state, "Summa", "usesoftware");
}
BENCHMARK(BM_SummaCommandTexts20k)->Unit(benchmark::kMillisecond);

// The baseline: the file opened and the key read at every call.
void BM_UncachedKeyRead20k(benchmark::State& state)
{
    home();
    const wxString path = trv::plugin::hostConfigPath();
    for (auto _ : state) {
        for (int i = 0; i < 20000; ++i) {
            trv::xml store;
            long speed = 50;
            if (trv::plugin::openHostConfig(store, path))
                store.get("Roland_perforationspeed", &speed);
            benchmark::DoNotOptimize(speed);
        }
    }
}
BENCHMARK(BM_UncachedKeyRead20k)->Unit(benchmark::kMillisecond);

// A driver load asks for the resolution and 20 commands.
void BM_SummaDriverLoad(benchmark::State& state)
{
    home();
    trv::SummaPlugin plugin;
    const char* keys[] = {"Initialise", "StartCmd", "EndCmd", "AfterCutCmd", "Output_Hardclip", "Tool_Up",
                          "Tool_Down", "Cut_Absolute", "Cut_Relative", "Velocity", "Force", "UpSpeed",
                          "SelectPen", "PageFeed", "Cutoff_Tool", "Delimiter", "Terminator", "Enable_Laser",
                          "Status", "Emulation"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(plugin.getResolution());
        for (const char* key : keys)
            benchmark::DoNotOptimize(plugin.getCommand(key));
    }
}
BENCHMARK(BM_SummaDriverLoad)->Unit(benchmark::kMicrosecond);

// The same load when the file is read for each of the 21 answers.
void BM_UncachedDriverLoad(benchmark::State& state)
{
    home();
    const wxString path = trv::plugin::hostConfigPath();
    for (auto _ : state) {
        for (int i = 0; i < 21; ++i) {
            trv::xml store;
            trv::SummaPlugin::_setupparameters setup;
            if (trv::plugin::openHostConfig(store, path))
                setup.read(store, "Summa");
            benchmark::DoNotOptimize(setup);
        }
    }
}
BENCHMARK(BM_UncachedDriverLoad)->Unit(benchmark::kMicrosecond);

} // namespace

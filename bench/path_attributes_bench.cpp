// The path attributes dialog writing its values into 10,000 marked paths
// of a 20,000-path design (and 1,000 of 2,000, for the growth), with a
// driver plug-in on its second page that keeps an attribute set per path:
// every written path gets the values and the plug-in's set under its id.
// Needs a display (xvfb-run); without one every case skips.
//
// Run: xvfb-run -a build/bench/path_attributes_bench
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/staged_home.h"
#include "device/driver_plugin_base_list.h"
#include "dlg/dlg_setpathattributes.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "tests/support/stub_driver_plugin.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// A plug-in with an attributes panel of one check box, keeping its state
// per set id as the real plug-ins keep theirs.
class SetKeepingPlugin : public trv::test::StubDriverPlugin {
public:
    SetKeepingPlugin() : StubDriverPlugin("Testa") {}
    std::unordered_map<unsigned long, bool> sets;
    wxPanel* panel = nullptr;

    wxString getAttributesTabName() const override { return "Perforation"; }
    bool hasAttributesPanel() override { return true; }
    wxPanel* createAttributesPanel(wxWindow* parent) override
    {
        panel = new wxPanel(parent, wxID_ANY);
        box = new wxCheckBox(panel, 7001, "perforate", wxPoint(5, 5));
        box->SetValue(true);
        return panel;
    }
    void destroyAttributesPanel() override
    {
        if (panel)
            panel->Destroy();
        panel = nullptr;
        box = nullptr;
    }
    void saveAttributesSetting(unsigned long id) override { sets[id] = box && box->GetValue(); }
    bool hasPerforatedCut(unsigned long id) override
    {
        const auto it = sets.find(id);
        return it != sets.end() && it->second;
    }

private:
    wxCheckBox* box = nullptr;
};

// The staged res.pkg beside a drivers.pkg of one cutter, "Testa" "T-1",
// with four pens and the plug-in above, under <HOME>/prefix.
void installCutter(const fs::path& home)
{
    const fs::path res = home / "prefix" / "share" / "Trelvic2";
    if (fs::exists(res / "drivers.pkg"))
        return;
    fs::create_directories(res);
    const fs::path stage = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "stage";
    fs::copy_file(stage / "share" / "Trelvic2" / "res.pkg", res / "res.pkg");
    const std::string definition =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Testa</Manufacturer>"
        "<Config><Pens>4</Pens><PluginDriver>Testa</PluginDriver><MinForce>10</MinForce><MaxForce>400</MaxForce>"
        "</Config><Commands><Initialise>IN</Initialise><Tool_Up>PU</Tool_Up><Tool_Down>PD</Tool_Down>"
        "<Velocity>VS</Velocity><Force>FS</Force><Terminator>;</Terminator></Commands>"
        "<Models><Plotter><Name>T-1</Name><MaxWidth>1200</MaxWidth><MaxLength>50000</MaxLength></Plotter>"
        "</Models></Driver>\n";
    wxFileOutputStream file(wxString((res / "drivers.pkg").string()));
    wxZipOutputStream zip(file);
    zip.PutNextEntry("testa.xml");
    zip.Write(definition.data(), definition.size());
    zip.Close();
}

void BM_ApplyToMarkedPaths(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    const fs::path home = trv::bench::prepareStagedHome(
        "trv-pathattr-bench", "<FirstTime>0</FirstTime><Language>English</Language>"
                              "<Manufacturer>Testa</Manufacturer><PlotterName>T-1</PlotterName>");
    installCutter(home);
    wxStandardPaths::Get().SetInstallPrefix(wxString((home / "prefix").string()));

    const auto marked = static_cast<std::size_t>(state.range(0));
    trv::cTrelvic doc;
    doc.setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
    if (!doc.init(false))
        std::fprintf(stderr, "path_attributes_bench: the document did not start\n");
    doc.getImagePaths() = trv::bench::generateDesign(2 * marked);
    doc.createColorList();
    doc.getCurrentLayer();
    doc.updateImageRange(true);
    std::size_t i = 0;
    for (trv::cPath& p : doc.getImagePaths())
        if (i++ % 2 == 0)
            p.getStatus() |= trv::PathHighlighted;

    SetKeepingPlugin plugin;
    trv::driverPluginBaseList plugins;
    plugins.Append(&plugin);
    doc.setDriverPlugins(&plugins);
    auto* dialog = new trv::dialogs::dlg_setpathattributes(nullptr, wxID_ANY, "Attributes", wxDefaultPosition,
                                                           wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
    dialog->setPath(doc.getImagePaths().begin());
    dialog->loadFromPath();
    for (auto _ : state)
        dialog->applyToSelectedPaths();
    if (plugin.sets.size() != marked)
        state.SkipWithError("the plug-in did not get a set for every marked path");
    delete dialog;
    doc.setDriverPlugins(nullptr);
    wxTheApp->ProcessIdle();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ApplyToMarkedPaths)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

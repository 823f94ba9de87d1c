// The main frame's tools and colour bar on synthetic designs: rebuilding
// the colour bar for 256 colours; a swatch click on a 10k-path design in 16
// colours (the colour made the only active one, the current layer, image
// range and tiles made anew, the frame repainted); switching the tool group
// (the group bar filled, the work area repainted); a full rebuildInterface
// (menus, both tool bars with their temporary driver, the group bar); and
// turning the layer to the narrowest extent of a design of about 100k
// nodes (180 trial ranges); the same group switch by key (the work area's
// key handler, as Q to U reach it); and a tile-size entry in the side
// panel (the grid and every layer recomputed, the panel refreshed). The
// cutter is the staged generic HP-GL cutter. Needs a display
// (xvfb-run); without one every case skips.
//
// Run: xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/frame_bench
#include "app/gui.h"
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/staged_home.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "widgets/window_values.h"
#include "workarea/work_area.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A started document with its main frame, shown, holding the design with
// its paths filled in `colours` colours in turn.
struct Frame {
    std::unique_ptr<trv::cTrelvic> doc;
    trv::cGui* gui = nullptr;

    Frame(std::size_t paths, int colours, const std::string& moreConfig = std::string())
    {
        trv::bench::prepareStagedHome(
            "trv-frame-bench",
            "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
            "<RollSizeX>25000</RollSizeX><RollSizeY>1300</RollSizeY>"
            "<SegmSizeX>25000</SegmSizeX><SegmSizeY>1300</SegmSizeY>"
            "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
            "<DeviceType>10</DeviceType><Rotate90>1</Rotate90>"
            + moreConfig);
        doc = std::make_unique<trv::cTrelvic>();
        doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
        doc->setFrameFactory(&trv::cGui::createMainFrame);
        if (!doc->init(false) || !(gui = doc->getGui())) {
            std::fprintf(stderr, "frame_bench: the document or its frame did not start\n");
            return;
        }
        doc->getImagePaths() = trv::bench::generateDesign(paths);
        std::size_t i = 0;
        for (trv::cPath& p : doc->getImagePaths()) {
            const auto n = static_cast<std::int64_t>(i++ % static_cast<std::size_t>(colours));
            p.setFill(trv::CMYK_color(n % 256, 255 - n % 256, n / 256 * 40, 0, true, false));
            p.setStroke(trv::CMYK_color());
        }
        doc->createColorList();
        doc->updateActivePaths();
        doc->getCurrentLayer();
        doc->updateImageRange(true);
        gui->SetSize(1400, 1000);
        gui->Show();
        gui->refreshPanels();
        wxTheApp->ProcessIdle();
    }
    ~Frame()
    {
        if (gui)
            gui->Destroy();
        wxTheApp->ProcessIdle();
    }
    bool ok() const { return gui != nullptr; }
    // Paints what the last step invalidated, as the next event-loop turn
    // would.
    void paint() const { gui->Update(); }
};

// The frame for one benchmark, or null (the case skipped, with the reason)
// without a display or when the frame did not start.
std::unique_ptr<Frame> startFrame(benchmark::State& state, std::size_t paths, int colours,
                                  const std::string& moreConfig = std::string())
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return nullptr;
    }
    auto f = std::make_unique<Frame>(paths, colours, moreConfig);
    if (!f->ok()) {
        state.SkipWithError("no frame");
        return nullptr;
    }
    return f;
}

void BM_ColourBarRebuild(benchmark::State& state)
{
    const auto f = startFrame(state, 1000, static_cast<int>(state.range(0)));
    if (!f)
        return;
    for (auto _ : state)
        f->gui->refreshColorToolBar();
    state.counters["colours"] = static_cast<double>(f->doc->getColorList().size());
}
BENCHMARK(BM_ColourBarRebuild)->ArgName("colours")->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SwatchClick(benchmark::State& state)
{
    const auto f = startFrame(state, static_cast<std::size_t>(state.range(0)), 16);
    if (!f)
        return;
    int colour = 0;
    for (auto _ : state) {
        f->gui->colorToolClicked(colour++ % 16, false);
        f->paint();
    }
}
BENCHMARK(BM_SwatchClick)->ArgName("paths")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ToolGroupSwitch(benchmark::State& state)
{
    const auto f = startFrame(state, static_cast<std::size_t>(state.range(0)), 6);
    if (!f)
        return;
    int group = 0;
    for (auto _ : state) {
        // Tiling and zooming in turn: a different bar every time.
        f->gui->selectToolGroup(1 + group++ % 2);
        f->paint();
    }
}
BENCHMARK(BM_ToolGroupSwitch)->ArgName("paths")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RebuildInterface(benchmark::State& state)
{
    const auto f = startFrame(state, static_cast<std::size_t>(state.range(0)), 6);
    if (!f)
        return;
    for (auto _ : state)
        f->gui->rebuildInterface();
}
BENCHMARK(BM_RebuildInterface)->ArgName("paths")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RotateToMinimum(benchmark::State& state)
{
    const auto f = startFrame(state, static_cast<std::size_t>(state.range(0)), 6);
    if (!f)
        return;
    std::size_t nodes = 0;
    for (const trv::cPath& p : f->doc->getImagePaths())
        nodes += p.getNodes().size();
    for (auto _ : state)
        f->gui->rotateToMinimum();
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_RotateToMinimum)->ArgName("paths")->Arg(9100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ToolGroupSwitchByKey(benchmark::State& state)
{
    const auto f = startFrame(state, static_cast<std::size_t>(state.range(0)), 6);
    if (!f)
        return;
    trv::tvWorkArea* area = f->gui->getWorkArea();
    int n = 0;
    for (auto _ : state) {
        // W and E in turn: the tiling and the zooming group.
        area->handleKey(n++ % 2 ? 'E' : 'W');
        f->paint();
    }
    if (n > 0 && f->gui->getToolGroup() != 1 + (n - 1) % 2)
        state.SkipWithError("the keys did not switch the group");
}
BENCHMARK(BM_ToolGroupSwitchByKey)->ArgName("paths")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TileSizeEntry(benchmark::State& state)
{
    // No weed frame: the margin question would stop the entry.
    const auto f = startFrame(state, static_cast<std::size_t>(state.range(0)), 6,
                              "<MaxWeedFrameDistance>0</MaxWeedFrameDistance><WeedFrame>0</WeedFrame>");
    if (!f)
        return;
    int n = 0;
    for (auto _ : state) {
        // 300 x 600 mm and 310 x 620 mm in turn: a new grid every time.
        const double step = 300.0 + 10.0 * (n++ % 2);
        f->doc->set(trv::ID_TILE_FIELD_X, wxString::Format("%g", step), trv::WRITE_TEXT, false);
        f->doc->set(trv::ID_TILE_FIELD_Y, wxString::Format("%g", 2 * step), trv::WRITE_TEXT, false);
        f->gui->applyTileFieldEntry();
        f->paint();
    }
    state.counters["tiles"] = static_cast<double>(f->doc->getCurrentLayer()->getTiles()->getTileCount());
}
BENCHMARK(BM_TileSizeEntry)->ArgName("paths")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

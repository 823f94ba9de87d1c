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
#include "bench/support/frame_document.h"
#include "document/selection.h"
#include "bench/support/gui_app.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "widgets/window_values.h"
#include "workarea/work_area.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The design with its paths filled in `colours` colours in turn.
trv::tvList<trv::cPath> colouredDesign(std::size_t paths, int colours)
{
    trv::tvList<trv::cPath> design = trv::bench::generateDesign(paths);
    std::size_t i = 0;
    for (trv::cPath& p : design) {
        const auto n = static_cast<std::int64_t>(i++ % static_cast<std::size_t>(colours));
        p.setFill(trv::CMYK_color(n % 256, 255 - n % 256, n / 256 * 40, 0, true, false));
        p.setStroke(trv::CMYK_color());
    }
    return design;
}

// A started document with its main frame, shown, holding the coloured
// design, its panels filled.
struct Frame : trv::bench::FrameDocument {
    Frame(std::size_t paths, int colours, const std::string& moreConfig = std::string())
        : FrameDocument("trv-frame-bench",
                        "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>1300</RollSizeY>"
                        "<SegmSizeX>25000</SegmSizeX><SegmSizeY>1300</SegmSizeY>"
                        "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                        "<DeviceType>10</DeviceType><Rotate90>1</Rotate90>"
                            + moreConfig,
                        [&] { return colouredDesign(paths, colours); })
    {
        if (!ok())
            return;
        gui->refreshPanels();
        wxTheApp->ProcessIdle();
    }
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

// --- The mouse-move handler ----------------------------------------------------------------

// A set-up that did not come out as meant would give numbers about another
// case: stop the run.
void require(bool ok, const char* what, long got)
{
    if (!ok) {
        std::fprintf(stderr, "frame_bench: set-up failed: %s (got %ld)\n", what, got);
        std::abort();
    }
}

// The work area's view point (pixels, y up) of an image point.
wxPoint viewPoint(trv::tvWorkArea* area, const trv::tvPoint& p)
{
    long x = 0;
    long y = 0;
    area->modelToScreen(p, x, y);
    return wxPoint(static_cast<int>(x), static_cast<int>(y));
}

void mouseAt(trv::tvWorkArea* area, wxEventType type, const wxPoint& view)
{
    wxMouseEvent event(type);
    event.SetEventObject(area);
    event.SetPosition(wxPoint(view.x, area->GetClientSize().GetHeight() - 1 - view.y));
    area->GetEventHandler()->ProcessEvent(event);
}

// The design with a grid of 31 x 33 = 1023 tiles (the grid's capacity),
// 1,000 horizontal weed lines over its lower part and 1,000 vertical ones
// over its left part, and 50 marks in its lower left quarter; `hover` is
// the middle of the tile at three quarters of the design both ways, away
// from every border, line and mark, where the handler looks at them all.
struct MoveScene {
    std::unique_ptr<Frame> f;
    trv::tvWorkArea* area = nullptr;
    trv::cTiles* tiles = nullptr;
    trv::tvRange hoverTile;
    wxPoint hover;

    explicit MoveScene(std::unique_ptr<Frame> frame)
        : f(std::move(frame))
    {
        trv::cTrelvic& doc = *f->doc;
        area = f->gui->getWorkArea();
        tiles = doc.getCurrentLayer()->getTiles();

        // The grid: a segment as large as 1/30.5 and 1/32.5 of the design
        // (no overlap, no weed frame) gives 31 and 33 steps.
        doc.setTileOverlap(trv::tvPoint(0.0, 0.0));
        trv::LayerHost& host = *doc.getLayerHost();
        const trv::tvPoint size = host.getImageSize();
        const bool upward = host.isViewUpward();
        const double across = size.x / 30.5;
        const double down = size.y / 32.5;
        doc.setSegmSize(upward ? trv::tvPoint(down, across) : trv::tvPoint(across, down));
        doc.updateImageRange(true);
        doc.updateAllLayers();
        f->gui->SetSize(1400, 1000);
        area->zoomToFit();
        f->paint();
        require(tiles->getTileCount() == 1023, "a grid of 1023 tiles", tiles->getTileCount());

        const trv::tvRange image = doc.getImageRange();
        const double w = image.max.x - image.min.x;
        const double h = image.max.y - image.min.y;

        // The weed lines, as the weed tool stores them: two nodes in
        // document coordinates, a constant y (x) in the image.
        trv::cWeedlines* weed = doc.getWeedlines();
        require(weed != nullptr, "the layer's weed lines", 0);
        weed->clear();
        auto addLine = [&](const trv::tvPoint& a, const trv::tvPoint& b, bool horizontal) {
            trv::cPath line;
            const trv::tvPoint da = doc.toDocumentPoint(a);
            const trv::tvPoint db = doc.toDocumentPoint(b);
            line.moveTo(da.x, da.y);
            line.lineTo(db.x, db.y);
            for (auto&& n : line.getNodes())
                n.getStatus() += trv::cWeedlines::kLineNodeMark;
            line.setStatus(trv::PathTightRange
                           | (horizontal ? trv::cWeedlines::kLineHorizontal : trv::cWeedlines::kLineVertical));
            line.calculateRange();
            weed->getPaths().push_back(std::move(line));
        };
        for (int i = 0; i < 1000; ++i) {
            const double y = image.min.y + h * (0.02 + 0.43 * i / 1000.0);
            addLine(trv::tvPoint(image.min.x - w, y), trv::tvPoint(image.max.x + w, y), true);
            const double x = image.min.x + w * (0.02 + 0.43 * i / 1000.0);
            addLine(trv::tvPoint(x, image.min.y - h), trv::tvPoint(x, image.max.y + h), false);
        }
        require(weed->getPaths().size() == 2000, "2000 weed lines", static_cast<long>(weed->getPaths().size()));

        trv::cSelection* selection = doc.getSelection();
        require(selection != nullptr, "the marks", 0);
        for (int i = 0; i < 50; ++i) {
            const wxPoint p = viewPoint(area, trv::tvPoint(image.min.x + w * (0.05 + 0.04 * (i % 10)),
                                                           image.min.y + h * (0.05 + 0.08 * (i / 10))));
            selection->addRegmark(p.x, p.y, true);
        }
        require(selection->getRegmarks().size() == 50, "50 marks", static_cast<long>(selection->getRegmarks().size()));

        const trv::tvPoint target(image.min.x + 0.75 * w, image.min.y + 0.75 * h);
        const trv::tvRange* ranges = tiles->getTileRanges();
        long under = -1;
        for (long i = 0; i < tiles->getTileCount(); ++i)
            if (trv::cPath::isPointInRange(target, ranges[i]))
                under = i;
        require(under >= 0, "a tile under three quarters of the design", under);
        hoverTile = ranges[under];
        hover = viewPoint(area, trv::tvPoint((hoverTile.min.x + hoverTile.max.x) / 2,
                                             (hoverTile.min.y + hoverTile.max.y) / 2));
        require(tiles->hitTest(hover.x, hover.y, 5) == trv::cTiles::HitNothing, "no border at the hover point",
                tiles->hitTest(hover.x, hover.y, 5));
        require(weed->findAt(hover.x, hover.y, 2) == weed->getPaths().end(), "no weed line at the hover point", 0);
        require(!selection->isRegmarkAt(hover.x, hover.y), "no mark at the hover point", 0);
    }
};

// One mouse move per iteration, between two points a pixel apart. case 0:
// hovering with the tile tool (the cursor: marks, tile borders, weed lines
// looked at); 1: hovering with the weed tool; 2: dragging a new vertical
// split line (snapping to the marks); 3: dragging a tile's vertical border
// (along its chain of rows); 4: dragging the snapping mark tool (its
// outline snapped to tiles and weed lines); 5: carrying a lifted weed line
// (its one line lifted out of the 2,000).
void BM_MouseMove(benchmark::State& state)
{
    auto frame = startFrame(state, static_cast<std::size_t>(state.range(1)), 6,
                            "<MaxWeedFrameDistance>0</MaxWeedFrameDistance><WeedFrame>0</WeedFrame>");
    if (!frame)
        return;
    MoveScene scene(std::move(frame));
    trv::cGui* gui = scene.f->gui;
    trv::tvWorkArea* area = scene.area;
    wxPoint at = scene.hover;
    switch (state.range(0)) {
    case 0: gui->activateTool(1480); break;
    case 1: gui->activateTool(1484); break;
    case 2:
        gui->activateTool(1481);
        gui->activateTool(1502);
        mouseAt(area, wxEVT_LEFT_DOWN, at);
        require((scene.f->doc->getToolModeA() & trv::DRAG_SPLIT_NEW) != 0, "a new split line", 0);
        break;
    case 3:
        gui->activateTool(1480);
        at = viewPoint(area, trv::tvPoint(scene.hoverTile.max.x, (scene.hoverTile.min.y + scene.hoverTile.max.y) / 2));
        mouseAt(area, wxEVT_LEFT_DOWN, at);
        require((scene.f->doc->getToolModeA() & trv::DRAG_TILE_BORDER) != 0, "a grabbed tile border", 0);
        break;
    case 4:
        gui->activateTool(1485);
        gui->activateTool(1523); // snapped to tiles and weed lines
        mouseAt(area, wxEVT_LEFT_DOWN, at);
        require((scene.f->doc->getToolModeA() & trv::DRAG_ACTIVE) != 0, "a mark tool drag", 0);
        break;
    default: {
        gui->activateTool(1484);
        const trv::cPath& line = scene.f->doc->getWeedlines()->getPaths().back();
        at = viewPoint(area, scene.f->doc->transformPoint(line.getNodes().front().getPoint()));
        at.y = scene.hover.y;
        mouseAt(area, wxEVT_LEFT_DOWN, at);
        require((scene.f->doc->getToolModeA() & trv::DRAG_WEEDLINE_MOVE) != 0, "a lifted weed line", 0);
        break;
    }
    }
    const long lines = static_cast<long>(scene.f->doc->getWeedlines()->getPaths().size());
    // Case 5 lifts the lines within the pick's few pixels (a handful of
    // the vertical ones, which lie a pixel or two apart).
    require(lines >= 1990, "the weed lines while the mouse moves", lines);
    const wxPoint other(at.x + 1, at.y);
    int n = 0;
    for (auto _ : state)
        mouseAt(area, wxEVT_MOTION, n++ % 2 ? other : at);
    if (state.range(0) >= 2)
        mouseAt(area, wxEVT_LEFT_UP, at);
    state.counters["tiles"] = static_cast<double>(scene.tiles->getTileCount());
    state.counters["weedlines"] = static_cast<double>(lines);
}
BENCHMARK(BM_MouseMove)
    ->ArgNames({"case", "paths"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {10000}})
    ->Unit(benchmark::kMillisecond);

} // namespace

// Painting the work area: the scene of a synthetic design drawn into a
// window-sized picture, for each render method and the wireframe view, with
// the paths drawn through the toolkit's graphics context alone (bands 0) and
// in bands on several threads (bands -1, the default), and zoom to fit
// followed by a paint, and finding the path under the mouse. The cached
// case repaints an unchanged scene (an exposed window or a mouse overlay)
// and is the baseline the cache is for. Needs a display (xvfb-run); without one every case skips.
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/peak_memory.h"
#include "document/trelvic.h"
#include "workarea/work_area.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using trv::bench::reportPeakMemory;

struct WireframeOn final : trv::WorkAreaViewFlags {
    bool isShowWireframe() const override { return true; }
    bool isShowInnerpaths() const override { return false; }
    bool isFreeTiles() const override { return false; }
    bool isShowOverlap() const override { return false; }
};

// A document with the design in six colours and its work area, 1200 x 800
// pixels, fitted. mode 0 and 1 are render methods, 2 the wireframe view.
struct Scene {
    std::unique_ptr<trv::cTrelvic> doc;
    wxFrame* frame = nullptr;
    trv::tvWorkArea* area = nullptr;
    WireframeOn wireframe;
    wxBitmap bitmap{1200, 800, 24};

    Scene(std::size_t paths, int mode)
    {
        doc = std::make_unique<trv::cTrelvic>();
        doc->getImagePaths() = trv::bench::generateDesign(paths);
        doc->setRenderMethod(mode == 2 ? 1 : mode);
        doc->createColorList();
        doc->markCombinedPaths();
        doc->getCurrentLayer();
        doc->updateImageRange(true);
        frame = new wxFrame(nullptr, wxID_ANY, "bench");
        area = new trv::tvWorkArea(frame, wxID_ANY, wxDefaultPosition, wxSize(1200, 800), 0, doc.get());
        area->SetSize(0, 0, 1200, 800);
        if (mode == 2)
            area->setViewFlags(&wireframe);
        area->enableRefresh(true);
        area->zoomToFit();
    }
    ~Scene()
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    void paint()
    {
        wxMemoryDC dc(bitmap);
        area->paintWindow(dc);
    }
};

void BM_PaintScene(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scene scene(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    scene.area->setPaintBands(static_cast<int>(state.range(2)));
    // The window's first paint (see BM_FirstPaint) is not what is measured
    // here: a repaint after the design changed.
    scene.paint();
    for (auto _ : state) {
        scene.area->invalidateScene();
        scene.paint();
    }
    state.counters["paths"] = static_cast<double>(state.range(0));
    reportPeakMemory(state);
}
// Wall-clock time: the banded paint works on several threads.
BENCHMARK(BM_PaintScene)
    ->ArgNames({"paths", "mode", "bands"})
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1, 2}, {0, -1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ZoomToFitAndPaint(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scene scene(static_cast<std::size_t>(state.range(0)), 1);
    // A zoom in and back to the whole design, each painted: two scenes.
    for (auto _ : state) {
        scene.area->zoomToRect(100, 100, 600, 400);
        scene.paint();
        scene.area->zoomToFit();
        scene.paint();
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_ZoomToFitAndPaint)->Arg(1000)->Arg(10000)->Arg(50000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first paint of a new window: its picture, the background and the
// toolkit's own first-use costs, then the scene.
void BM_FirstPaint(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(static_cast<std::size_t>(state.range(0)), 1);
        state.ResumeTiming();
        scene->paint();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_FirstPaint)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Baseline: a repaint of an unchanged scene copies the cached picture (the
// fingerprint walk over the design is what remains).
void BM_RepaintCached(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scene scene(static_cast<std::size_t>(state.range(0)), 1);
    scene.paint();
    for (auto _ : state)
        scene.paint();
    reportPeakMemory(state);
}
BENCHMARK(BM_RepaintCached)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The share of a paint that the repaint check costs: each round draws the
// scene again (a changed design) and then repaints it unchanged, which
// walks every node of every path for the scene's fingerprint and copies the
// cached picture. share = unchanged / changed; the walk is part of both, so
// the share bounds its cost per paint from above.
void BM_FingerprintShare(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scene scene(static_cast<std::size_t>(state.range(0)), 1);
    scene.paint();
    using Clock = std::chrono::steady_clock;
    Clock::duration changed{}, unchanged{};
    const unsigned long rendersBefore = scene.area->getSceneRenderCount();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        scene.area->invalidateScene();
        scene.paint();
        const Clock::time_point drawn = Clock::now();
        scene.paint();
        unchanged += Clock::now() - drawn;
        changed += drawn - start;
    }
    if (scene.area->getSceneRenderCount() - rendersBefore != static_cast<unsigned long>(state.iterations()))
        state.SkipWithError("the unchanged repaint drew the scene again");
    const double rounds = static_cast<double>(state.iterations());
    const double changedMs = std::chrono::duration<double, std::milli>(changed).count() / rounds;
    const double unchangedMs = std::chrono::duration<double, std::milli>(unchanged).count() / rounds;
    state.counters["changed_ms"] = changedMs;
    state.counters["unchanged_ms"] = unchangedMs;
    state.counters["share_pct"] = changedMs > 0 ? 100.0 * unchangedMs / changedMs : 0.0;
}
BENCHMARK(BM_FingerprintShare)->Arg(1000)->Arg(10000)->Arg(50000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The path under the mouse on a dense design: a hit on the last path's
// first point (every path before it is looked at first) and a miss beside
// the design, where only the paths' ranges are compared.
void BM_PathUnderTheMouse(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scene scene(static_cast<std::size_t>(state.range(0)), 1);
    scene.paint();
    const bool hit = state.range(1) != 0;
    if (hit) {
        const trv::tvPoint at = scene.area->modelToScreen(scene.doc->getImagePaths().back().getNodes().front().getPoint());
        scene.area->setLastMousePosition(static_cast<long>(at.x + 0.5), static_cast<long>(at.y + 0.5));
    } else {
        scene.area->setLastMousePosition(2, 2);
    }
    bool found = false;
    for (auto _ : state)
        found = scene.area->findPathAtMouse() != scene.doc->getImagePaths().end();
    if (found != hit)
        state.SkipWithError(hit ? "the path was not found" : "a path was found beside the design");
}
BENCHMARK(BM_PathUnderTheMouse)
    ->ArgNames({"paths", "hit"})
    ->ArgsProduct({{10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// Baseline for the miss: the walk over the design's list alone, reading
// each path's status word (the least any test of every path must read).
void BM_PathListWalk_baseline(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scene scene(static_cast<std::size_t>(state.range(0)), 1);
    scene.paint();
    for (auto _ : state) {
        std::uint64_t active = 0;
        for (const trv::cPath& p : scene.doc->getImagePaths())
            active += p.getStatus() & trv::PathActive;
        benchmark::DoNotOptimize(active);
    }
}
BENCHMARK(BM_PathListWalk_baseline)->ArgName("paths")->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

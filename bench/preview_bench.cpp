// The cut preview: recomputing a preview run's figures (extent, counts,
// the playback time table) for 1k to 1M moves, and one paint of the preview
// canvas at the start, the middle and the end of the playback, with the
// point marks and direction arrows off and on: a playback frame (painted
// after the frame before it, as the playback timer does, so the canvas's
// kept pictures hold) and a paint afresh (what a zoom, a scroll or a resize
// costs). The moves are a grid of
// small closed shapes of 20 points each in four colours, as a cut of
// lettering gives them. Needs a display (xvfb-run); without one every case
// skips.
//
// Run: xvfb-run -a build/bench/preview_bench
#include "bench/support/gui_app.h"
#include "bench/support/peak_memory.h"
#include "cut/preview_point.h"
#include "dlg/dlg_preview.h"
#include "dlg/preview_canvas.h"
#include "document/trelvic.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/slider.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// count moves: shapes of 20 points (a move, then 19 cuts round a 10 mm
// circle), 40 shapes to a row 15 mm apart, in four colours.
trv::dialogs::cPreviewRun makeRun(std::size_t count)
{
    trv::dialogs::cPreviewRun run;
    run.points.reserve(count);
    const trv::CMYK_color colours[] = {{0, 0, 0, 100}, {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}};
    for (std::size_t i = 0; run.points.size() < count; ++i) {
        const double cx = 10 + 15.0 * static_cast<double>(i % 40);
        const double cy = 10 + 15.0 * static_cast<double>(i / 40);
        for (int k = 0; k < 20 && run.points.size() < count; ++k) {
            const double a = 2 * M_PI * k / 19;
            trv::previewPoint p;
            p.point = trv::tvPoint(cx + 5 * std::cos(a), cy + 5 * std::sin(a));
            p.point.flags = k == 0 ? trv::previewPoint::kPreviewMove : trv::previewPoint::kPreviewCut;
            p.color = colours[i % 4];
            run.points.push_back(p);
        }
    }
    run.setMediaSize(610, 25000);
    return run;
}

// A bare document and a frame holding the preview panel, its canvas 800 x
// 600 pixels, filled with count moves and recalculated once.
struct Preview {
    trv::cTrelvic doc;
    wxFrame* frame = nullptr;
    trv::dialogs::dlg_preview* panel = nullptr;
    wxBitmap bitmap{800, 600, 24};

    explicit Preview(std::size_t count)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1100, 800));
        panel = new trv::dialogs::dlg_preview(frame, nullptr, wxDefaultPosition, wxSize(1100, 800), 0, &doc);
        panel->getCanvas()->SetSize(800, 600);
        trv::dialogs::cPreviewRun run = makeRun(count);
        panel->takeRun(run);
        panel->recalculate();
    }
    ~Preview()
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Moves the playback to segment, as a drag of the slider does.
    void seek(std::int64_t segment)
    {
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, trv::dialogs::dlg_preview::ID_SLIDER, static_cast<int>(segment));
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    }
    void paint()
    {
        wxMemoryDC dc(bitmap);
        panel->getCanvas()->paint(dc);
    }
    void paintAfresh()
    {
        wxMemoryDC dc(bitmap);
        panel->getCanvas()->paintAfresh(dc);
    }
    // Point marks and direction arrows on or off, playback position 0 for
    // the start, the middle or the end.
    std::int64_t setUp(bool marks, std::int64_t where)
    {
        panel->setShowPoints(marks);
        panel->setShowDirection(marks);
        const std::int64_t segments = panel->getNumSegments();
        return where == 0 ? 0 : where == 1 ? segments / 2 : segments;
    }
};

void BM_PreviewRecalculate(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Preview preview(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        preview.panel->recalculate();
    state.counters["moves"] = static_cast<double>(state.range(0));
    trv::bench::reportPeakMemory(state);
}
BENCHMARK(BM_PreviewRecalculate)
    ->ArgName("moves")
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// position: 0 start, 1 middle, 2 end of the playback; marks: point marks and
// direction arrows both on (1) or both off (0). A playback frame: the paint
// at the position after the one at the step before it (at the start: step
// 2 after step 1; step 1 is the first frame of a playback, which draws the
// kept pictures anew, as a paint afresh does).
void BM_PreviewPaint(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Preview preview(static_cast<std::size_t>(state.range(0)));
    const std::int64_t position = std::max<std::int64_t>(preview.setUp(state.range(2) != 0, state.range(1)), 2);
    for (auto _ : state) {
        state.PauseTiming();
        preview.seek(position - 1);
        preview.paint();
        preview.seek(position);
        state.ResumeTiming();
        preview.paint();
    }
    state.counters["moves"] = static_cast<double>(state.range(0));
    state.counters["segment"] = static_cast<double>(preview.panel->getCurrentVector());
}
BENCHMARK(BM_PreviewPaint)
    ->ArgNames({"moves", "position", "marks"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same positions painted afresh, keeping nothing.
void BM_PreviewPaintAfresh(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Preview preview(static_cast<std::size_t>(state.range(0)));
    preview.seek(preview.setUp(state.range(2) != 0, state.range(1)));
    preview.paintAfresh();
    for (auto _ : state)
        preview.paintAfresh();
    state.counters["moves"] = static_cast<double>(state.range(0));
    state.counters["segment"] = static_cast<double>(preview.panel->getCurrentVector());
}
BENCHMARK(BM_PreviewPaintAfresh)
    ->ArgNames({"moves", "position", "marks"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

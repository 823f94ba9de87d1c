// Opening the cut dialog: from the constructor to the end of the start-up
// transfer (settings read, jobs and driver made, controls built and filled,
// the job measured for the copies across the media) on designs of 1k, 10k
// and 100k paths, the layer cut as one tile or as 64. The measuring pass
// grows with the design; the rest is the window. The cutter is the staged
// generic HP-GL cutter on 610 mm vinyl. Needs a display (xvfb-run);
// without one every case skips.
//
// The copies across the media on a small design (100 paths) cut as one tile
// or as 64: O spreading over the whole 100 mm (up to 1,000 counts; target
// under 1 s) and the recount after a preview (the count and whether more
// would fit; target under 50 ms with 64 tiles).
//
// The live preview on designs of 1k, 10k and 100k paths (targets at 10k):
// - from a change to the new preview painted, less the debounce (the tick
//   is sent at once), split into the main-thread commit (the tick up to the
//   worker's start), the run on the worker, its measuring of the moves (on
//   the worker), the hand-over (the report queued, taken on the main
//   thread, the panel filled and zoomed) and the first paint of the canvas
//   (the whole picture at once; also the longest step of the paint
//   handler's way, which draws a new picture in steps);
//   target 0.5 s at 10k paths;
// - the worst lateness of a 5 ms heartbeat timer on the main thread while
//   previews are recomputed one after the other in the toolkit's own loop
//   (the dialog shown, its canvas painted); target under 50 ms at 10k;
// - a stop request to a running preview of 100k paths (the worker asked to
//   stop and joined, as a change does); target within 50 ms;
// - opening the dialog up to the first preview shown, one tile or 64;
// - copies of Debian's GDAL logo (gdal-data; some 2,400 moves each): 1,
//   10,000 and 100,000 copies typed into the field, from the change to the
//   new preview painted whole; then back to 1 copy. Target at 100,000:
//   under 5 s and a peak under 1 GB (run the case alone to see its own
//   peak), and the memory given back at 1 copy.
// Each case reports its parts in milliseconds as counters.
//
// Run: xvfb-run -a build/bench/cut_dialog_bench
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/peak_memory.h"
#include "bench/support/staged_home.h"
#include "dlg/dlg_cut.h"
#include "document/trelvic.h"
#include "import/design_readers_impl.h"
#include "model/layer.h"
#include "model/tiles.h"

#include <benchmark/benchmark.h>

#include "dlg/preview_canvas.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

// A fresh HOME with the cutter's settings over the staged tree.
void prepareSettings()
{
    trv::bench::prepareStagedHome(
        "trv-cutdlg-bench",
        "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
        "<RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
        "<SegmSizeX>25000</SegmSizeX><SegmSizeY>610</SegmSizeY>"
        "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
        "<DeviceType>10</DeviceType><Rotate90>1</Rotate90><NumCopies>1</NumCopies>"
        "<SortPaths>1</SortPaths><SortXY>1</SortXY><EndPosition>1</EndPosition>");
}

// A started document holding the design, its layer as one tile or as an
// 8 x 8 grid over the design.
std::unique_ptr<trv::cTrelvic> makeDocument(std::size_t paths, int tiles)
{
    prepareSettings();
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
    if (!doc->init(false))
        std::fprintf(stderr, "cut_dialog_bench: the document did not start\n");
    trv::bench::DesignOptions options;
    options.paths = paths;
    options.width = 600;
    options.height = 500;
    doc->getImagePaths() = trv::bench::generateDesign(options);
    doc->finishImport(false);
    if (tiles > 1) {
        trv::cTiles* grid = doc->getCurrentLayer()->getTiles();
        const trv::tvRange r = doc->getImageRange();
        const double w = (r.max.x - r.min.x) / 8;
        const double h = (r.max.y - r.min.y) / 8;
        for (int i = 0; i < 64; ++i) {
            const double x = r.min.x + w * (i % 8);
            const double y = r.min.y + h * (i / 8);
            grid->getTileRanges()[i] = trv::tvRange(trv::tvPoint(x, y), trv::tvPoint(x + w, y + h));
            grid->getTileStates()[i] = 0;
        }
        grid->setTileCount(64);
    }
    return doc;
}

// The cut dialog as the cut command opens it (not by colour).
trv::dialogs::dlg_cut* openDialog(wxWindow* parent, trv::cTrelvic* doc)
{
    return new trv::dialogs::dlg_cut(parent, wxID_ANY, "Cut", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX,
                                     doc, false);
}

void BM_OpenCutDialog(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = makeDocument(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    for (auto _ : state) {
        auto* dialog = openDialog(parent, doc.get());
        state.PauseTiming();
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    parent->Destroy();
    wxTheApp->ProcessIdle();
    state.counters["paths"] = static_cast<double>(state.range(0));
    trv::bench::reportPeakMemory(state);
}
BENCHMARK(BM_OpenCutDialog)
    ->ArgNames({"paths", "tiles"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 64}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A dialog on the design, measured by the benchmark's body; closed after.
template <typename Body>
void withDialog(benchmark::State& state, std::size_t paths, Body body)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = makeDocument(paths, static_cast<int>(state.range(0)));
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* dialog = openDialog(parent, doc.get());
    dialog->getSettings().StackTiles = true;
    body(*dialog);
    dialog->Destroy();
    parent->Destroy();
    wxTheApp->ProcessIdle();
    trv::bench::reportPeakMemory(state);
}

void BM_SpreadCopies(benchmark::State& state)
{
    withDialog(state, 100, [&](trv::dialogs::dlg_cut& dialog) {
        for (auto _ : state)
            dialog.spreadCopies();
        state.counters["tile_distance_mm"] = dialog.getSettings().TileDistance;
    });
}
BENCHMARK(BM_SpreadCopies)->ArgNames({"tiles"})->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RecountCopies(benchmark::State& state)
{
    withDialog(state, 100, [&](trv::dialogs::dlg_cut& dialog) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(dialog.getCopiesAcross());
            benchmark::DoNotOptimize(dialog.canFitMoreCopies());
        }
    });
}
BENCHMARK(BM_RecountCopies)->ArgNames({"tiles"})->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- the live preview ---------------------------------------------------------------

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Turns the toolkit's loop (timers, the worker's report) until done; false
// after ten minutes. Between turns it sleeps a millisecond, as the
// program's own loop sleeps while it waits for the report: a busier poll
// takes from the worker the one core a pinned run gives both threads.
bool pumpUntil(const std::function<bool()>& done)
{
    const auto bound = Clock::now() + std::chrono::minutes(10);
    while (!done()) {
        if (Clock::now() > bound)
            return false;
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool settled(const trv::dialogs::dlg_cut& d)
{
    return !d.isPreviewRunning() && d.getShownRun() == d.getPreviewRuns();
}

// The preview timer's tick, at once: the debounce is not measured.
void tick(trv::dialogs::dlg_cut& d)
{
    wxTimerEvent event(*d.getTimer());
    d.ProcessWindowEvent(event);
}

// A change the preview shows: the laps between 1 and 2.
void change(trv::dialogs::dlg_cut& d)
{
    if (auto* laps = dynamic_cast<wxSpinCtrl*>(d.FindWindow(trv::dialogs::dlg_cut::ID_LAPS)))
        laps->SetValue(laps->GetValue() == 1 ? 2 : 1);
}

// The first paint of a new preview, ms.
struct CanvasPaint {
    double whole = 0;   // one paint of the whole picture at once
    double longest = 0; // the longest step of the paint handler's way
    int steps = 0;      // its paint and idle steps
};

// The paint handler's way at the canvas's size (a paint, then steps in idle
// time until the picture is complete); then one paint of the whole picture
// at once, at a size one pixel taller (a resize: all drawn anew).
CanvasPaint paintCanvas(trv::dialogs::dlg_cut& d)
{
    using trv::dialogs::PreviewCanvas;
    PreviewCanvas* canvas = d.getPreviewPanel()->getCanvas();
    const wxSize size = canvas->GetClientSize();
    CanvasPaint result;
    wxBitmap stepped(std::max(size.x, 1), std::max(size.y, 1), 24);
    auto start = Clock::now();
    bool complete = false;
    {
        wxMemoryDC dc(stepped);
        canvas->DoPrepareDC(dc);
        complete = canvas->paintWithin(dc, PreviewCanvas::kStepTime);
    }
    result.longest = msBetween(start, Clock::now());
    result.steps = 1;
    while (!complete) {
        start = Clock::now();
        complete = !canvas->continueDrawing(PreviewCanvas::kStepTime);
        result.longest = std::max(result.longest, msBetween(start, Clock::now()));
        ++result.steps;
    }
    wxBitmap whole(std::max(size.x, 1), std::max(size.y, 1) + 1, 24);
    start = Clock::now();
    {
        wxMemoryDC dc(whole);
        canvas->DoPrepareDC(dc);
        canvas->paint(dc);
    }
    result.whole = msBetween(start, Clock::now());
    return result;
}

// The dialog over a design of paths (one tile), its first preview shown.
template <typename Body>
void withLiveDialog(benchmark::State& state, std::size_t paths, int tiles, Body body)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = makeDocument(paths, tiles);
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* dialog = openDialog(parent, doc.get());
    if (!pumpUntil([&] { return dialog->getShownRun() >= 1 && settled(*dialog); })) {
        state.SkipWithError("the first preview did not come");
    } else {
        body(*dialog);
    }
    dialog->Destroy();
    parent->Destroy();
    wxTheApp->ProcessIdle();
    state.counters["paths"] = static_cast<double>(paths);
    trv::bench::reportPeakMemory(state);
}

void BM_ChangeToPaintedPreview(benchmark::State& state)
{
    withLiveDialog(state, static_cast<std::size_t>(state.range(0)), 1, [&](trv::dialogs::dlg_cut& d) {
        double commit = 0, run = 0, measure = 0, handOver = 0, paint = 0, moves = 0, longestStep = 0, steps = 0;
        for (auto _ : state) {
            change(d);
            tick(d);
            if (!pumpUntil([&] { return settled(d); })) {
                state.SkipWithError("the preview did not come");
                return;
            }
            const CanvasPaint painted = paintCanvas(d);
            const auto& t = d.getPreviewTimes();
            commit += msBetween(t.tick, t.runStart);
            run += msBetween(t.runStart, t.runEnd);
            measure += msBetween(t.runEnd, t.measured);
            handOver += msBetween(t.measured, t.shown);
            paint += painted.whole;
            longestStep = std::max(longestStep, painted.longest);
            steps += painted.steps;
            moves += static_cast<double>(d.getPreviewPanel()->getPoints().size());
            state.SetIterationTime((msBetween(t.tick, t.shown) + painted.whole) / 1000.0);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["commit_ms"] = commit / n;
        state.counters["run_ms"] = run / n;
        state.counters["measure_ms"] = measure / n;
        state.counters["handover_ms"] = handOver / n;
        state.counters["moves"] = moves / n;
        state.counters["paint_ms"] = paint / n;
        // The paint handler's way: its longest step on the main thread.
        state.counters["paint_step_ms"] = longestStep;
        state.counters["paint_steps"] = steps / n;
    });
}
BENCHMARK(BM_ChangeToPaintedPreview)
    ->ArgNames({"paths"})
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Lateness of a 5 ms heartbeat while the dialog, shown, recomputes its
// preview kRuns times, one after the other, in the toolkit's loop.
class Heartbeat : public wxEvtHandler {
public:
    static constexpr int kPeriodMs = 5;
    static constexpr int kRuns = 3;

    explicit Heartbeat(trv::dialogs::dlg_cut& d) : dialog(d)
    {
        Bind(wxEVT_TIMER, &Heartbeat::onBeat, this);
    }

    // The worst lateness seen (ms).
    double run()
    {
        worst = 0;
        runs = 0;
        wxGUIEventLoop loop;
        active = &loop;
        timer.Start(kPeriodMs);
        last = Clock::now();
        loop.Run();
        timer.Stop();
        return worst;
    }

private:
    void onBeat(wxTimerEvent&)
    {
        const auto now = Clock::now();
        worst = std::max(worst, msBetween(last, now) - kPeriodMs);
        last = now;
        if (!settled(dialog) || dialog.getTimer()->IsRunning())
            return;
        if (runs++ == kRuns) {
            active->Exit();
            return;
        }
        change(dialog);
        dialog.getTimer()->StartOnce(1);
    }

    trv::dialogs::dlg_cut& dialog;
    wxTimer timer{this};
    wxEventLoopBase* active = nullptr;
    Clock::time_point last;
    double worst = 0;
    int runs = 0;
};

void BM_HeartbeatDuringPreviews(benchmark::State& state)
{
    withLiveDialog(state, static_cast<std::size_t>(state.range(0)), 1, [&](trv::dialogs::dlg_cut& d) {
        d.Show();
        pumpUntil([&] { return d.IsShownOnScreen(); });
        double worst = 0;
        for (auto _ : state) {
            const double late = Heartbeat(d).run();
            worst = std::max(worst, late);
            state.SetIterationTime(late / 1000.0);
        }
        state.counters["worst_stall_ms"] = worst;
        state.counters["runs_per_iteration"] = Heartbeat::kRuns;
        d.Hide();
    });
}
BENCHMARK(BM_HeartbeatDuringPreviews)
    ->ArgNames({"paths"})
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A running preview asked to stop (as the next tick or a commit does), from
// the request to the worker joined; the run is stopped 100 ms in.
void BM_StopRunningPreview(benchmark::State& state)
{
    withLiveDialog(state, static_cast<std::size_t>(state.range(0)), 1, [&](trv::dialogs::dlg_cut& d) {
        int interrupted = 0;
        double worst = 0;
        for (auto _ : state) {
            change(d);
            tick(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto start = Clock::now();
            d.stopPreviewWhile([] {});
            const double ms = msBetween(start, Clock::now());
            // A stopped run asks for the preview again at once.
            if (d.getTimer()->IsRunning())
                ++interrupted;
            d.getTimer()->Stop();
            worst = std::max(worst, ms);
            state.SetIterationTime(ms / 1000.0);
        }
        state.counters["stopped_runs"] = interrupted;
        state.counters["worst_stop_ms"] = worst;
    });
}
BENCHMARK(BM_StopRunningPreview)
    ->ArgNames({"paths"})
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From the constructor to the first preview shown (the start-up transfer's
// 1 ms tick, the run, the panel filled), one tile or 64.
void BM_OpenToFirstPreview(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = makeDocument(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    double opened = 0;
    double run = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* dialog = openDialog(parent, doc.get());
        const auto built = Clock::now();
        const bool shown = pumpUntil([&] { return dialog->getShownRun() >= 1 && settled(*dialog); });
        const auto end = Clock::now();
        opened += msBetween(start, built);
        run += msBetween(dialog->getPreviewTimes().runStart, dialog->getPreviewTimes().runEnd);
        state.SetIterationTime(msBetween(start, end) / 1000.0);
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        if (!shown) {
            state.SkipWithError("the first preview did not come");
            break;
        }
    }
    parent->Destroy();
    wxTheApp->ProcessIdle();
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["construct_ms"] = opened / n;
    state.counters["run_ms"] = run / n;
    state.counters["paths"] = static_cast<double>(state.range(0));
    trv::bench::reportPeakMemory(state);
}
BENCHMARK(BM_OpenToFirstPreview)
    ->ArgNames({"paths", "tiles"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 64}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- copies ---------------------------------------------------------------------

const char* const kGdalLogo = "/usr/share/gdal/GDALLogoColor.svg";

// The resident memory now (MiB).
double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The number of copies as the user types it: the field's value and its
// text event; then the preview's tick at once.
void setCopies(trv::dialogs::dlg_cut& d, int copies)
{
    auto* field = dynamic_cast<wxSpinCtrl*>(d.FindWindow(trv::dialogs::dlg_cut::ID_COPIES));
    if (!field)
        return;
    field->SetValue(copies);
    wxCommandEvent typed(wxEVT_TEXT, trv::dialogs::dlg_cut::ID_COPIES);
    typed.SetEventObject(field);
    d.ProcessWindowEvent(typed);
    tick(d);
}

// Until the new preview is shown and its picture painted whole by the
// paint handler's way (ms); -1 when it did not come.
double toPaintedPreview(trv::dialogs::dlg_cut& d)
{
    const auto start = Clock::now();
    if (!pumpUntil([&] { return settled(d); }))
        return -1;
    paintCanvas(d);
    return msBetween(start, Clock::now());
}

void BM_CopiesToPaintedPreview(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    if (!wxFileExists(kGdalLogo)) {
        state.SkipWithError("needs the GDAL logo (gdal-data)");
        return;
    }
    prepareSettings();
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setDesignReaders(trv::makeDesignReaders());
    doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
    if (!doc->init(false) || !doc->openFile(kGdalLogo, false)) {
        state.SkipWithError("the logo did not open");
        return;
    }
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* d = openDialog(parent, doc.get());
    const int copies = static_cast<int>(state.range(0));
    double painted = 0, moves = 0, withCopies = 0, backToOne = 0;
    bool shortened = false;
    if (!pumpUntil([&] { return d->getShownRun() >= 1 && settled(*d); })) {
        state.SkipWithError("the first preview did not come");
    } else {
        paintCanvas(*d);
        const double oneCopy = residentMiB();
        for (auto _ : state) {
            setCopies(*d, copies);
            const double ms = toPaintedPreview(*d);
            if (ms < 0) {
                state.SkipWithError("the preview did not come");
                break;
            }
            painted += ms;
            moves = static_cast<double>(d->getPreviewPanel()->getPoints().size());
            shortened = d->getPreviewPanel()->isShortened();
            withCopies = residentMiB();
            state.SetIterationTime(ms / 1000.0);
            setCopies(*d, 1);
            toPaintedPreview(*d);
            backToOne = residentMiB();
        }
        const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["painted_ms"] = painted / n;
        state.counters["moves"] = moves;
        state.counters["shortened"] = shortened ? 1 : 0;
        state.counters["rss_one_copy_MiB"] = oneCopy;
        state.counters["rss_copies_MiB"] = withCopies;
        state.counters["rss_back_to_one_MiB"] = backToOne;
    }
    d->Destroy();
    parent->Destroy();
    wxTheApp->ProcessIdle();
    state.counters["copies"] = copies;
    trv::bench::reportPeakMemory(state);
}
BENCHMARK(BM_CopiesToPaintedPreview)
    ->ArgNames({"copies"})
    ->Arg(1)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

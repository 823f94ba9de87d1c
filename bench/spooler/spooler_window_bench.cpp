// The spooler's window under a display (the cases skip without one): a click
// on a folder of 5,000 jobs and back, the redraw that every batch of progress
// events causes with 5,000 jobs listed, and a job sent at buffersize 512
// while its folder is shown (the window taking every progress event).
#include "spooler/trelvic_spooler.h"

#include "bench/spooler/spooler_bench_support.h"
#include "bench/support/gui_app.h"

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/stdpaths.h>
#include <wx/treectrl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using trv::bench::DataFolder;
using trv::bench::SinkCutter;
using Clock = std::chrono::steady_clock;

constexpr int kListed = 5000;

// A window over three devices; D0 holds 5,000 waiting jobs, D1 ten done ones.
struct Window {
    DataFolder data;
    spooler::TrelvicSpooler* window = nullptr;
    // sending: the devices send at once, without the waits between pieces
    // and jobs; otherwise they never start a pass.
    explicit Window(int port, long buffersize = 65536, bool sending = false) : data(3, port, buffersize)
    {
        wxStandardPaths::Get().SetInstallPrefix(TRV_STAGE_DIR);
        spooler::deviceContext context = data.context(!sending);
        if (sending) {
            context.timing.passInterval = context.timing.afterStart = context.timing.afterRead =
                context.timing.beforeFinish = context.timing.perPiece = std::chrono::milliseconds(0);
            context.timing.idle = std::chrono::milliseconds(1);
        }
        window = new spooler::TrelvicSpooler(nullptr, context, [](const wxString&) {});
        window->SetSize(1200, 760);
        window->Show();
        auto devices = window->getCore().getDevices();
        for (int i = 0; i < kListed; ++i) {
            spooler::job j;
            j.file = wxString::Format("%s/queue/listed-%d.job", data.folder.string(), i);
            j.name = wxString::Format("Job %d.ai", i);
            j.user = "Sam Taylor";
            j.host = "shop-pc";
            j.folder = "current";
            j.status = "On hold";
            j.created = 1700000000 + i;
            devices[0]->appendJob(j);
        }
        for (int i = 0; i < 10; ++i) {
            spooler::job j;
            j.file = wxString::Format("%s/queue/done-%d.job", data.folder.string(), i);
            j.folder = "completed";
            j.status = "Done";
            j.progress = 100;
            devices[1]->appendJob(j);
        }
        window->refreshTree();
        settle();
    }
    ~Window()
    {
        window->getCore().stopDevices();
        window->Destroy();
        settle();
    }
    // Every pending event handled and the window painted.
    void settle() const
    {
        wxTheApp->ProcessPendingEvents();
        window->Update();
        wxTheApp->ProcessIdle();
    }
    // The folder item of a device ("Current", "Completed", "Failed" = 0, 1, 2).
    wxTreeItemId folder(size_t device, size_t index) const
    {
        wxTreeCtrl* tree = window->getTree();
        wxTreeItemIdValue cookie;
        wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
        for (size_t d = 0; d < device; ++d)
            item = tree->GetNextChild(tree->GetRootItem(), cookie);
        wxTreeItemIdValue inner;
        wxTreeItemId f = tree->GetFirstChild(item, inner);
        for (size_t i = 0; i < index; ++i)
            f = tree->GetNextChild(item, inner);
        return f;
    }
    // A click on a tree item: the selection, its list, preview and
    // information, painted.
    void click(const wxTreeItemId& item) const
    {
        window->getTree()->SelectItem(item);
        settle();
    }
};

// A click on D0's "Current" folder (5,000 rows filled, the first selected
// with its preview and information), then on D1's "Completed" (ten rows).
void BM_ClickFolderOf5000Jobs(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    Window w(9);
    const wxTreeItemId big = w.folder(0, 0), small = w.folder(1, 1);
    for (auto _ : state) {
        w.click(big);
        if (w.window->getJobList()->GetItemCount() != kListed)
            state.SkipWithError("the list does not show the 5,000 jobs");
        w.click(small);
    }
    state.counters["clicks"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ClickFolderOf5000Jobs)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a batch of progress events costs with 5,000 jobs shown: the tree's
// counts and the list redrawn, the selected row kept.
void BM_RefreshWith5000JobsListed(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    Window w(9);
    w.click(w.folder(0, 0));
    for (auto _ : state) {
        w.window->refreshViews();
        w.settle();
    }
}
BENCHMARK(BM_RefreshWith5000JobsListed)->Unit(benchmark::kMillisecond)->Iterations(10);

// A 4 MB job sent at buffersize 512 (8,192 pieces, a progress event each,
// the pause after each piece shortened to none) while its folder with 5,000
// more jobs is shown. Counters: the longest the window's loop was busy at
// once (what a click waits at most), and how many passes it made.
void BM_ProgressEventsAt512(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    SinkCutter cutter;
    Window w(cutter.port(), 512, true);
    const std::string cut(4u << 20, 'x');
    double longest = 0, passes = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const wxString file = w.data.archive(3 * n++, cut);
        state.ResumeTiming();
        spooler::device* dev = w.window->getCore().getDevices()[0];
        dev->loadJobArchive(file);
        spooler::job j;
        w.click(w.folder(0, 0));
        while (!(dev->findJob(file, j) && j.status == "Done") || dev->isSending()) {
            const auto start = Clock::now();
            w.settle();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        w.settle();
    }
    state.counters["longest_busy_ms"] = longest;
    state.counters["loop_passes"] = passes / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cut.size()));
}
BENCHMARK(BM_ProgressEventsAt512)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

#include "widgets/worker_wait.h"

#include "widgets/progress.h"

#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace trv {

namespace {

// The longest the main thread waits for the worker before it lets the
// toolkit run again: the window repaints and Cancel is seen within it.
constexpr auto kLookPause = std::chrono::milliseconds(10);

// A wait that ends within this shows no window: a cutter that answers at
// once (a head move, a test cut) makes nothing flash, and the window in
// front keeps the keyboard.
constexpr auto kQuietWait = std::chrono::milliseconds(400);

// Shared by the wait and its worker, which may outlive the wait.
struct WaitState {
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

// The worker a cancelled wait left behind (main thread only). Never
// destroyed: a thread still running when the program ends is no reason to
// abort it.
std::thread& leftover()
{
    static auto* worker = new std::thread;
    return *worker;
}

// The flag of setQuitFlag (main thread only).
const std::atomic<bool>* g_quitFlag = nullptr;

bool quitting()
{
    return g_quitFlag && g_quitFlag->load();
}

} // namespace

void cWorkerWait::setQuitFlag(const std::atomic<bool>* flag)
{
    g_quitFlag = flag;
}

cWorkerWait::End cWorkerWait::run(wxWindow* parent, const wxString& message,
                                  std::function<void(const std::atomic<bool>& cancel)> work)
{
    if (quitting())
        return End::cancelled;
    auto state = std::make_shared<WaitState>();
    auto previous = std::make_shared<std::thread>(std::move(leftover()));
    std::thread worker;
    try {
        worker = std::thread([state, previous, work = std::move(work)] {
            if (previous->joinable())
                previous->join();
            try {
                work(state->cancel);
            } catch (const std::exception& e) {
                wxLogWarning("A wait on the cutter ended with a failure: %s", e.what());
            } catch (...) {
                wxLogWarning("A wait on the cutter ended with a failure.");
            }
            {
                std::lock_guard<std::mutex> hold(state->lock);
                state->done = true;
            }
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        leftover() = std::move(*previous);
        return End::noWorker;
    }

    // True once the worker has ended; waits for it at most kLookPause.
    const auto workDone = [&state] {
        std::unique_lock<std::mutex> hold(state->lock);
        return state->ended.wait_for(hold, kLookPause, [&] { return state->done; });
    };
    bool cancelled = false;
    bool done = false;
    // Before the window shows, the toolkit handles everything but the
    // user's input: the windows repaint, and a key or click waits for the
    // window (or the wait's end) instead of starting a command meanwhile.
    // A parent that went, or the program's end, ends the wait as Cancel does.
    const wxWeakRef<wxWindow> owner(parent);
    for (const auto showAt = std::chrono::steady_clock::now() + kQuietWait; !(done = workDone());) {
        if (quitting() || (parent && !owner)) {
            cancelled = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= showAt)
            break;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
    }
    if (!done && !cancelled) {
        cProgress progress(parent);
        progress.startWithAbort(wxString(), message, 100);
        while (!workDone()) {
            progress.pulse();
            // A window that went with its parent, or the program's end,
            // ends the wait as Cancel does.
            const wxProgressDialog* dialog = progress.getDialog();
            if (!dialog || dialog->WasCancelled() || quitting()) {
                cancelled = true;
                break;
            }
            progress.yield();
        }
        progress.end();
    }
    if (cancelled) {
        state->cancel = true;
        leftover() = std::move(worker);
        return End::cancelled;
    }
    worker.join();
    return End::finished;
}

void cWorkerWait::finishLeftover()
{
    if (leftover().joinable())
        leftover().join();
}

} // namespace trv

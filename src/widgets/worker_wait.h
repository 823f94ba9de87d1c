#pragma once
// trv::cWorkerWait: work that waits on something outside the program (a
// cutter's answer) runs on a worker thread while the main thread shows an
// application-modal progress window with a Cancel button and keeps the
// event loop turning, so that the windows repaint and Cancel is taken at
// once. A wait that ends within a moment (400 ms) shows no window: the
// loop turns meanwhile for everything but the user's input, which waits.
//
// Cancel (the button, Escape, the window going with its parent when the
// program quits, or the quit flag) ends the wait at once: the cancel flag handed to the work is
// set, and the worker is left to end on its own. Its result is then nobody's.
// A worker left that way is joined by the next wait's worker before that one
// starts its work (two waits never use a port at the same time), and by
// finishLeftover, which whoever unloads what the work uses (the plug-ins)
// calls first.
//
// Threads: run and finishLeftover on the main thread only. The work runs on
// the worker and touches no window; everything it uses must be owned by the
// work itself (captured by value or shared ownership), since it may outlive
// the caller's stack.

#include <wx/string.h>

#include <atomic>
#include <functional>

class WXDLLIMPEXP_FWD_CORE wxWindow;

namespace trv {

class cWorkerWait {
public:
    enum class End {
        finished,  // the work ran to its end; its results may be read
        cancelled, // the wait was ended first; the work's results are not to be read
        noWorker,  // no thread could be started; the work did not run
    };

    // Runs work on a worker while the progress window (parent: parent, may
    // be null) shows message. work gets the cancel flag, which it should
    // ask between waits and hand to what waits (a port's cancel flag).
    static End run(wxWindow* parent, const wxString& message,
                   std::function<void(const std::atomic<bool>& cancel)> work);

    // Waits for a worker that a cancelled wait left behind; nothing when
    // there is none.
    static void finishLeftover();

    // A flag that, once set, ends every wait as Cancel does, and makes a
    // wait asked for afterwards end at once without running its work: the
    // program's end on a termination signal, which must not wait for a
    // cutter. Not owned (it must outlive every wait); null for none. Set
    // by the application at start-up.
    static void setQuitFlag(const std::atomic<bool>* flag);
};

} // namespace trv

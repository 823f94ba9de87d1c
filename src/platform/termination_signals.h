#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop's log-out, timeout(1), Ctrl+C in a
// terminal, the end of the terminal or session the program runs in) handed
// to the main loop. A SIGHUP the program was started with ignored (nohup)
// stays ignored.
//
// The handler only adds one to an eventfd, which any number of signals may
// do at once from any thread. The loop watches the eventfd; one read takes
// the whole count and empties it, and the program is called back once for
// however many signals came meanwhile. (The toolkit's own signal handlers
// wake the loop through a pipe whose reader expects a single byte: two
// signals close together, taken by two threads, left two, and its assert
// box then held the program that was to end.)
//
// Main thread only; one watcher at a time. The handlers stay for the rest
// of the process once installed: a signal that comes after the watcher has
// gone, while the program ends, is counted and ends nothing.

#include <atomic>
#include <functional>
#include <memory>

class wxEventLoopSource;

namespace trv::platform {

// Set by the handlers as a signal comes, before the loop hears of it, and
// never cleared: the program is ending. A wait that holds the main thread
// away from the loop (a write to a cutter that takes no data, under a job
// without a cancel flag of its own) gives up on it, so that the quit can
// run. False while no handler was installed.
const std::atomic<bool>& terminationFlag();

// Sets the flag as a signal does: the program is ending by another road
// (its display is gone). Any thread.
void markTermination();

// Installs the handlers without a loop to watch them (a program without
// windows polls terminationFlag instead); once for the process, as the
// watcher installs them. False when they cannot be.
bool installTerminationHandlers();

class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> onSignals);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The handlers are in place and the loop watches for them.
    bool isInEffect() const { return m_source != nullptr; }

private:
    class Reader;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<wxEventLoopSource> m_source;
};

} // namespace trv::platform

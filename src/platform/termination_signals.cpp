#include "platform/termination_signals.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <utility>

namespace trv::platform {

namespace {

// A log-out ends a session with SIGHUP as often as with SIGTERM: left to
// the system, it ended the program at once, and its sockets delivered to
// the cutter what they held.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The eventfd the handlers count on: made once, open until the process ends
// (a handler may run at any moment after it is installed).
std::atomic<int> g_countFd{-1};
// Lock-free, so that the handler may set it.
std::atomic<bool> g_terminating{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void countSignal(int)
{
    const int savedErrno = errno;
    g_terminating.store(true);
    const std::uint64_t one = 1;
    // Full (after 2^64 - 2 signals) or failed: the count already wakes the
    // loop.
    [[maybe_unused]] const ssize_t written = ::write(g_countFd.load(), &one, sizeof one);
    errno = savedErrno;
}

// Makes the eventfd and installs the handlers, once; the eventfd, or -1.
int installHandlers()
{
    static const int fd = [] {
        const int made = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (made < 0)
            return -1;
        g_countFd.store(made);
        struct sigaction action {};
        action.sa_handler = &countSignal;
        // No handler interrupts another; a read or write under way in some
        // thread goes on.
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals)
            sigaddset(&action.sa_mask, signal);
        action.sa_flags = SA_RESTART;
        for (int signal : kSignals) {
            // A program started to outlive its terminal (nohup) finds the
            // hang-up ignored, and it stays so: taken, it ended a cut.
            struct sigaction inherited {};
            if (signal == SIGHUP && ::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
        return made;
    }();
    return fd;
}

} // namespace

const std::atomic<bool>& terminationFlag()
{
    return g_terminating;
}

void markTermination()
{
    g_terminating.store(true);
}

bool installTerminationHandlers()
{
    return installHandlers() >= 0;
}

class TerminationSignals::Reader : public wxEventLoopSourceHandler {
public:
    Reader(int fd, std::function<void()> onSignals) : m_fd(fd), m_onSignals(std::move(onSignals)) {}

    void OnReadWaiting() override
    {
        std::uint64_t count = 0;
        if (::read(m_fd, &count, sizeof count) == sizeof count && count > 0)
            m_onSignals();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    int m_fd;
    std::function<void()> m_onSignals;
};

TerminationSignals::TerminationSignals(std::function<void()> onSignals)
{
    const int fd = installHandlers();
    if (fd < 0)
        return;
    m_reader = std::make_unique<Reader>(fd, std::move(onSignals));
    m_source.reset(wxEventLoopBase::AddSourceForFD(fd, m_reader.get(), wxEVENT_SOURCE_INPUT));
}

// The source goes first: it removes the loop's watch of the reader.
TerminationSignals::~TerminationSignals()
{
    m_source.reset();
}

} // namespace trv::platform

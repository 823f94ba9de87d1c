#include "platform/display_loss.h"

#include "platform/termination_signals.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace trv::platform {

namespace {

// Xlib's handler of a lost connection; the display pointer is not used.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);

std::function<void()>& lossHandler()
{
    static std::function<void()> handler;
    return handler;
}

int onIoError(void*)
{
    // A call to the display from within the stop meets the loss again:
    // that one ends the process at once.
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        markTermination();
        if (const std::function<void()>& stop = lossHandler())
            stop();
    }
    // Xlib ends the process when a handler returns; without its exit
    // handlers, as the toolkit's own does (they would talk to the display).
    ::_exit(1);
}

} // namespace

bool onDisplayLoss(std::function<void()> onLoss)
{
    // Xlib is in the process through the toolkit; looked up there, so that
    // no library of this program links it.
    static const auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    if (!setHandler)
        return false;
    lossHandler() = std::move(onLoss);
    setHandler(&onIoError);
    return true;
}

} // namespace trv::platform

#pragma once
// The loss of the X display (its server ended with the session, or was
// killed). The toolkit's own answer ends the process at once, with no chance
// to stop a job or save what the program must keep; this calls the
// program's stop first, then ends the process.
//
// Main thread only.

#include <functional>

namespace trv::platform {

// Once the connection to the display is lost: marks the program's end
// (terminationFlag), calls onLoss on the thread that met the loss (the main
// thread, inside the toolkit's call: onLoss must not touch a window or turn
// the event loop, and should not take long), and ends the process with
// status 1. Call after the toolkit has opened its display; a later call
// replaces onLoss. False when the process has no X library (a program
// without windows, a display that is no X display never calls it).
bool onDisplayLoss(std::function<void()> onLoss);

} // namespace trv::platform

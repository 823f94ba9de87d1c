#pragma once
// Connecting to a network cutter without holding the window. A driver's
// open connects its port on the thread that calls it; for a cutter on the
// network that takes no connection, that held the main thread (and every
// window) for the connection's whole limit, and neither Cancel nor a quit
// could end it. connectCutter makes the connection first, on a worker
// behind the wait window with Cancel (cWorkerWait), and hands it (or its
// failure) to the driver's next open, which then only takes it: the
// caller's road after the open stays as it was, and a cutter that cannot
// be reached is told there once, as before.
//
// Main thread only.

class WXDLLIMPEXP_FWD_CORE wxWindow;

namespace trv {

class cDriver;
class cTrelvic;

namespace dialogs {

// Connects the driver's network cutter ahead of its next open, behind the
// wait window (parent: parent, may be null; its text from document).
// True: go on and open the driver; it takes the connection, or fails at
// once when the cutter could not be reached (no wait of its own). Nothing
// is done, and true is answered, for a driver that is open already, runs
// a preview, cannot cut (its open refuses and tells why) or has no network
// port. False: the operator ended the wait (Cancel, Escape) or the program
// is quitting: open nothing and tell nothing; nothing was sent.
bool connectCutter(wxWindow* parent, cTrelvic* document, cDriver& driver);

} // namespace dialogs
} // namespace trv

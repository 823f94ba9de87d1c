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
// cCutterWaitWindow does the same for the connections no road prepared,
// and for a close that waits for the cutter to take the rest.
//
// Main thread only.

#include "device/com.h"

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

// Every connection's wait on a network cutter on the main thread that no
// road prepared (Com::setDefaultCutterWait): the connect of an open nobody
// connected ahead, and a close's wait for a cutter that has not taken all
// (it accepted, but keeps its receive window shut). Both stand behind the
// wait window with Cancel (cWorkerWait) over the window that has the
// focus, so that the windows stay alive and Cancel, Escape and a quit end
// the wait at once. Registers itself while it lives (one at a time; the
// main frame holds one). Main thread only.
class cCutterWaitWindow : public Com::CutterWait {
public:
    explicit cCutterWaitWindow(cTrelvic* document);
    ~cCutterWaitWindow() override;
    cCutterWaitWindow(const cCutterWaitWindow&) = delete;
    cCutterWaitWindow& operator=(const cCutterWaitWindow&) = delete;

    End wait(Kind kind, const Com& com, std::function<void(const std::atomic<bool>& stop)> work) override;

private:
    cTrelvic* m_document;
};

} // namespace dialogs
} // namespace trv

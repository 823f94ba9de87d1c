#pragma once
// trv::cProgress: the progress report of the main program's long work (the
// cutting job while its worker runs, the PostScript and plot-file importers):
// an application-modal progress dialog, optionally with an abort button, plus
// the progress indicator of the application's task-bar icon where the
// platform has one (here: none; the dialog alone serves).
//
// Lifecycle: idle after construction; start or startWithAbort shows the
// dialog; end (or destruction) closes it; it can be started again. Starting
// while a report is shown closes that one first. Values outside 0..maximum
// change nothing. updateAndCheckAbort and pulse without a shown dialog do
// nothing (false).
//
// Main thread only. The dialog yields to the toolkit's event loop for its own
// repaint and its abort button while it is updated.

#include "document/progress_sink.h"

#include <wx/weakref.h>

#include <memory>

class WXDLLIMPEXP_FWD_CORE wxWindow;
class WXDLLIMPEXP_FWD_CORE wxProgressDialog;
class wxAppProgressIndicator;

namespace trv {

class cProgress : public ProgressSink {
public:
    // parent: of the dialog and the indicator; not owned, may be null, must
    // outlive the report.
    explicit cProgress(wxWindow* parent);
    ~cProgress() override;
    cProgress(const cProgress&) = delete;
    cProgress& operator=(const cProgress&) = delete;

    // Shows the dialog without an abort button; a negative maximum counts
    // as 0. Always true.
    bool start(const wxString& title, const wxString& message, int maximum) override;
    void startWithAbort(const wxString& title, const wxString& message, int maximum) override;
    void update(int value) override;
    // True once the user has pressed the abort button (stays true until end),
    // or once the dialog went with its parent (the program is quitting).
    bool updateAndCheckAbort(int value) override;
    // Moves the dialog's and the indicator's pulse when the amount of work is
    // unknown.
    void pulse();
    // Lets the toolkit handle every pending event (repaints, timers, calls
    // from other threads) with only the dialog taking the user's input: the
    // other windows stay disabled, the abort button must not. Without a
    // shown dialog no window takes input.
    void yield();
    // Closes the dialog and the indicator, and gives the keyboard back to
    // the window that had it when the dialog was shown; a second call finds
    // nothing to close. Always true.
    bool end() override;

    // The shown dialog; null while idle.
    wxProgressDialog* getDialog() const { return dialog.get(); }
    int getMaximum() const { return maximum; }

private:
    void open(const wxString& title, const wxString& message, int steps, int style);

    wxWindow* parent;
    // Destroyed with its parent when the program quits while it is shown
    // (a session's SIGTERM closes the main frame): the reference then turns
    // null, and the report counts as aborted.
    wxWeakRef<wxProgressDialog> dialog;
    // The window that had the keyboard when the dialog was shown: it gets
    // it back at the end (the dialog's disabling of the other windows left
    // their keyboard nowhere, and nothing else gives it back).
    wxWeakRef<wxWindow> focusBefore;
    bool shown = false;
    std::unique_ptr<wxAppProgressIndicator> indicator;
    int maximum = 0;
};

} // namespace trv

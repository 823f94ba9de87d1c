#pragma once
// spooler::SpoolerApp: the spooler program. Sets the locale (numbers always in
// the "C" form), the zip and PNG handlers, and opens the main window, whose
// creation starts everything else.

#include <wx/app.h>

#include <memory>

class wxLocale;

namespace trv::platform {
class TerminationSignals;
}

namespace spooler {

// The spooler's log: every line of the toolkit's log goes to standard error
// with a time stamp; the spooler has no log window, and never shows a line in
// a box (a box per refused peer would let any machine on the network stack
// boxes on the operator's screen). Called at start.
void logToStandardError();

class SpoolerApp : public wxApp {
public:
    SpoolerApp();
    ~SpoolerApp() override;
    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<wxLocale> m_locale;
    // SIGTERM and SIGINT end the spooler in order (TrelvicSpooler::endOnSignal).
    std::unique_ptr<trv::platform::TerminationSignals> m_signals;
};

} // namespace spooler

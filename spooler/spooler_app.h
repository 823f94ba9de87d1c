#pragma once
// spooler::SpoolerApp: the spooler program. Sets the locale (numbers always in
// the "C" form), the zip and PNG handlers, and opens the main window, whose
// creation starts everything else.

#include <wx/app.h>

#include <memory>

class wxLocale;

namespace spooler {

class SpoolerApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<wxLocale> m_locale;
};

} // namespace spooler

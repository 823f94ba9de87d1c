#pragma once
// trv::dialogs::StandInDialog: what a dialog of the main program shows while
// it is not built yet: its title, the plain word that it is not available
// yet (text 602), and one button that ends it with the dialog's "nothing
// changed" result, so that no caller takes it for a confirmation.
//
// Main thread only.

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class StandInDialog : public wxDialog {
public:
    static constexpr long TEXT_NOT_AVAILABLE = 602;

    // closedResult: what ShowModal returns (OK, Escape and the close box).
    StandInDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                  long style, cTrelvic* doc, int closedResult);

protected:
    cTrelvic* document;

private:
    int closedResult;
};

} // namespace dialogs
} // namespace trv

#pragma once
// trv::cCutCopiesDialog: what the cut commands open until the cut dialog
// takes over. It offers the number of copies and tells the user that the
// rest of the dialog (cutter preset, tools, job settings, spooler target,
// live preview) is not available yet: the job then cuts with the settings
// last saved in config.xml. ShowModal returns wxID_OK (5100) to cut,
// wxID_CANCEL (5101) otherwise.
//
// Main thread only.

#include <wx/dialog.h>

class WXDLLIMPEXP_FWD_CORE wxSpinCtrl;

namespace trv {

class cTrelvic;

class cCutCopiesDialog : public wxDialog {
public:
    // Text numbers of the dialog.
    static constexpr long TEXT_NOT_COMPLETE = 660;
    static constexpr long TEXT_COPIES = 661;

    // doc is not owned and outlives the dialog; cutByColor: the cut-by-colour
    // command's dialog.
    cCutCopiesDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style, cTrelvic* doc, bool cutByColor);

    // The number of copies chosen (at least 1).
    int getNumCopies() const;
    // True when the dialog could not set itself up; it is then not shown.
    bool isError() const { return error; }
    bool isCutByColor() const { return cutByColor; }

private:
    wxSpinCtrl* copies = nullptr;
    bool cutByColor;
    bool error = false;
};

} // namespace trv

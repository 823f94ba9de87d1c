#pragma once
// trv::dialogs::dlg_jobinfo: the job-information dialog. It edits the seven
// free texts of the job information that the document keeps (date,
// customer, vinyl, treatment, sign material, estimated time, notes), which
// the native document stores and the printout shows.
//
// OK (5100) saves the texts and ends with 0; the printer button (2908)
// saves them and ends with 5100, which asks the caller to print; cancel,
// Escape and the close box end with 5101 (cancel) and change nothing. An
// empty date is shown as the current date and time, and stored only when
// saved.
//
// Main thread only.

#include <wx/dialog.h>

#include <array>

class WXDLLIMPEXP_FWD_CORE wxTextCtrl;

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_jobinfo : public wxDialog {
public:
    // Window ids: the seven fields in the order of the texts, the printer
    // button.
    static constexpr int ID_FIRST_FIELD = 2901; // ..2907
    static constexpr int ID_PRINT = 2908;
    static constexpr int kFieldCount = 7;

    // doc is not owned and outlives the dialog.
    dlg_jobinfo(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style, cTrelvic* doc);

    // Fills the fields from the document (the current date and time in an
    // empty date field).
    void loadFields();
    // Stores the fields into the document.
    void saveFields();

private:
    void OnButton(wxCommandEvent& event);

    cTrelvic* document;
    std::array<wxTextCtrl*, kFieldCount> fields{};

    wxDECLARE_CLASS(dlg_jobinfo);
};

} // namespace dialogs
} // namespace trv

#pragma once
// trv::dialogs::dlg_jobinfo: the job-information dialog. It edits the seven
// free texts of the job information that the document keeps (date,
// customer, vinyl, treatment, sign material, estimated time, notes), which
// the native document stores, the printout shows and a spooler job carries.
//
// OK (5100, also Enter) saves the texts and ends with 0; the printer button
// (2908) saves them and ends with 5100, which asks the caller to print;
// cancel, Escape and the close box end with 0 and change nothing. An empty
// date is shown as the current date and time, and stored only when saved.
//
// Main thread only.

#include <wx/dialog.h>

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

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // Fills the fields from the document (the current date and time in an
    // empty date field).
    void loadFields();
    // Stores the fields into the document; a date field still holding the
    // date loadFields filled in leaves the job's date empty.
    void saveFields();

private:
    void OnButton(wxCommandEvent& event);

    cTrelvic* document;
    // The current date loadFields put into an empty date field; empty when
    // the job had a date.
    wxString filledDate;

    wxDECLARE_CLASS(dlg_jobinfo);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

#include "dlg/stand_in_dialog.h"

#include "document/trelvic.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace trv::dialogs {

StandInDialog::StandInDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style, cTrelvic* doc, int result)
    : wxDialog(parent, id, title, pos, size, style), document(doc), closedResult(result)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, document->_TR(TEXT_NOT_AVAILABLE)), 0, wxALL, 10);
    top->Add(new wxButton(this, wxID_OK), 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(top);
    SetAffirmativeId(wxID_NONE);
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(closedResult); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal())
            EndModal(closedResult);
        else
            Hide();
    });
}

} // namespace trv::dialogs

#include "dlg/dlg_cut.h"

#include "document/trelvic.h"

#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

namespace trv::dialogs {

dlg_cut::dlg_cut(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc, bool byColor)
    : wxDialog(parent, id, title, pos, size, style), cutByColor(byColor)
{
    if (!doc) {
        error = true;
        return;
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* note = new wxStaticText(this, wxID_ANY, doc->_TR(TEXT_NOT_COMPLETE));
    note->Wrap(FromDIP(360));
    top->Add(note, 0, wxALL, FromDIP(10));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, doc->_TR(TEXT_COPIES)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    copies = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                            999, 1);
    row->Add(copies, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(top);
}

int dlg_cut::getNumCopies() const
{
    return copies ? std::max(1, copies->GetValue()) : 1;
}

} // namespace trv::dialogs

#include "dlg/dlg_setpathattributes.h"

#include "document/trelvic.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_setpathattributes, wxDialog);

dlg_setpathattributes::dlg_setpathattributes(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style, cTrelvic* doc)
    : wxDialog(parent, id, title, pos, size, style), document(doc)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, document ? document->_TR(TEXT_NOT_AVAILABLE) : wxString()),
               wxSizerFlags().Border(wxALL, 12));
    // The one button, Escape and the close box all end with cancel.
    auto* close = new wxButton(this, wxID_CANCEL);
    sizer->Add(close, wxSizerFlags().Right().Border(wxLEFT | wxRIGHT | wxBOTTOM, 12));
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(RESULT_CANCEL); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal())
            EndModal(RESULT_CANCEL);
        else
            Hide();
    });
    SetSizerAndFit(sizer);
}

} // namespace trv::dialogs

#include "dlg/dlg_setpathattributes.h"

#include "document/trelvic.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace trv::dialogs {

dlg_setpathattributes::dlg_setpathattributes(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style, cTrelvic* doc)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* note = new wxStaticText(this, wxID_ANY, doc ? doc->_TR(TEXT_NOT_AVAILABLE) : wxString("-"));
    note->Wrap(FromDIP(360));
    top->Add(note, 0, wxALL, FromDIP(10));
    top->Add(new wxButton(this, wxID_CANCEL), 0, wxALIGN_RIGHT | wxALL, FromDIP(10));
    SetSizerAndFit(top);
    SetEscapeId(wxID_CANCEL);
}

} // namespace trv::dialogs

#include "dlg/dlg_jobinfo.h"

#include "document/trelvic.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_jobinfo, wxDialog);

namespace {
constexpr long kTextFirstLabel = 270; // ..276, one per field
constexpr long kTextOk = 81;
constexpr long kTextCancel = 79;
constexpr long kTextPrint = 278;
constexpr int kLabelId = 5105;

// The document's texts in the order of the fields.
std::array<wxString*, dlg_jobinfo::kFieldCount> jobTexts(cTrelvic::JobInfo& info)
{
    return {&info.date,         &info.customerName,  &info.vinylInfo, &info.treatment,
            &info.signMaterial, &info.estimatedTime, &info.misc};
}
} // namespace

dlg_jobinfo::dlg_jobinfo(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style, cTrelvic* doc)
    : wxDialog(parent, id, title, pos, size, style), document(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    for (int i = 0; i < kFieldCount; ++i) {
        grid->Add(new wxStaticText(this, kLabelId, document->_TR(kTextFirstLabel + i)), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 3);
        fields[i] = new wxTextCtrl(this, ID_FIRST_FIELD + i, wxString(), wxDefaultPosition,
                                   i == 0 ? wxSize(400, -1) : wxDefaultSize);
        grid->Add(fields[i], 0, wxEXPAND | wxALL, 3);
    }
    top->Add(grid, 0, wxEXPAND | wxALL, 2);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, document->_TR(kTextOk));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->AddStretchSpacer(1);
    const wxBitmap printer = document->getBitmapResource(wxString(), wxS("printer_24.png"));
    wxButton* print = printer.IsOk() ? new wxBitmapButton(this, ID_PRINT, printer)
                                     : new wxButton(this, ID_PRINT, document->_TR(kTextPrint));
    print->SetToolTip(document->_TR(kTextPrint));
    buttons->Add(print, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_CANCEL, document->_TR(kTextCancel)), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 2);
    top->Add(buttons, 0, wxEXPAND | wxALL, 3);

    Bind(wxEVT_BUTTON, &dlg_jobinfo::OnButton, this, wxID_OK);
    Bind(wxEVT_BUTTON, &dlg_jobinfo::OnButton, this, ID_PRINT);
    loadFields();
    SetSizerAndFit(top);
}

void dlg_jobinfo::loadFields()
{
    const auto texts = jobTexts(document->getJobInfo());
    for (int i = 0; i < kFieldCount; ++i)
        fields[i]->ChangeValue(*texts[i]);
    if (texts[0]->empty())
        fields[0]->ChangeValue(wxDateTime::Now().Format());
}

void dlg_jobinfo::saveFields()
{
    const auto texts = jobTexts(document->getJobInfo());
    for (int i = 0; i < kFieldCount; ++i)
        *texts[i] = fields[i]->GetValue();
}

void dlg_jobinfo::OnButton(wxCommandEvent& event)
{
    saveFields();
    // Only the printer button asks the caller to print.
    EndModal(event.GetId() == ID_PRINT ? wxID_OK : 0);
}

} // namespace trv::dialogs

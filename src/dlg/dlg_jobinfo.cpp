/*
 * Edits the document's job texts through one column of labelled fields. Create builds the controls
 * and ends by calling loadFields; a button press then arrives in OnButton, which calls saveFields
 * before closing, except on cancel. Loading and saving both walk the pointer list from jobTexts,
 * so one index ties together a label, a window id and a text. The two also share filledDate, which
 * lets saveFields recognise a date that loadFields put in itself.
 */
#include "dlg/dlg_jobinfo.h"

#include "document/trelvic.h"
#include "widgets/window_values.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_jobinfo, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_jobinfo, wxDialog)
    EVT_BUTTON(wxID_OK, dlg_jobinfo::OnButton)
    EVT_BUTTON(wxID_CANCEL, dlg_jobinfo::OnButton)
    EVT_BUTTON(dlg_jobinfo::ID_PRINT, dlg_jobinfo::OnButton)
wxEND_EVENT_TABLE()

namespace {
constexpr long kTextFirstLabel = 270; // ..276, one per field
constexpr long kTextOk = 81;
constexpr long kTextCancel = 79;
constexpr long kTextPrint = 278;

// The document's texts in the order of the fields.
std::array<wxString*, dlg_jobinfo::kFieldCount> jobTexts(cTrelvic::JobInfo& info)
{
    // The order is a contract with Create: entry i is edited in ID_FIRST_FIELD + i under label
    // text 270 + i, so customerName (1) goes with label 271. Moving an entry without its label
    // text would show it under the wrong caption. The pointers lead into info itself, so writing
    // through them changes the job.
    return {&info.date,         &info.customerName,  &info.vinylInfo, &info.treatment,
            &info.signMaterial, &info.estimatedTime, &info.misc};
}
} // namespace

dlg_jobinfo::dlg_jobinfo(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style, cTrelvic* doc)
    : document(doc)
{
    // The document pointer is already set by the initialiser list; Create needs it for the labels,
    // the printer picture and the field contents.
    Create(parent, id, title, pos, size, style);
}

bool dlg_jobinfo::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    for (int i = 0; i < kFieldCount; ++i) {
        grid->Add(new wxStaticText(this, wxID_STATIC, document->_TR(kTextFirstLabel + i)), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 3);
        // Only the first field asks for a width, 400 pixels. It widens the growable column, and
        // wxEXPAND stretches the other fields to match.
        grid->Add(new wxTextCtrl(this, ID_FIRST_FIELD + i, wxString(), wxDefaultPosition,
                                 i == 0 ? wxSize(400, -1) : wxDefaultSize),
                  0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 3);
    }
    top->Add(grid, 0, wxEXPAND | wxALL, 2);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, document->_TR(kTextOk));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // This gap and the one after the print button share the spare width equally, which keeps OK at
    // the left edge and cancel at the right.
    buttons->Add(3, 4, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    const wxBitmap printer = document->getBitmapResource(wxString(), wxS("printer_24.png"));
    // Without the picture the button falls back to its text, so printing stays reachable.
    wxButton* print = printer.IsOk() ? new wxBitmapButton(this, ID_PRINT, printer)
                                     : new wxButton(this, ID_PRINT, document->_TR(kTextPrint));
    print->SetToolTip(document->_TR(kTextPrint));
    buttons->Add(print, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->Add(3, 4, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, document->_TR(kTextCancel)), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 2);
    top->Add(buttons, 0, wxEXPAND | wxALL, 3);

    loadFields();
    top->Fit(this);
    top->SetSizeHints(this);
    return true;
}

void dlg_jobinfo::loadFields()
{
    const auto texts = jobTexts(document->getJobInfo());
    for (int i = 0; i < kFieldCount; ++i)
        document->set(ID_FIRST_FIELD + i, *texts[i], WRITE_TEXT, false);
    // Forgets the date of an earlier load; otherwise saveFields could compare a job's own date
    // with a stale one.
    filledDate.clear();
    if (texts[0]->empty()) {
        filledDate = wxDateTime::Now().Format();
        document->set(ID_FIRST_FIELD, filledDate, WRITE_TEXT, false);
    }
}

void dlg_jobinfo::saveFields()
{
    const auto texts = jobTexts(document->getJobInfo());
    for (int i = 0; i < kFieldCount; ++i)
        *texts[i] = document->get(ID_FIRST_FIELD + i, READ_TEXT, false).As<wxString>();
    // The date filled in for an empty one is the date of the moment the
    // dialog opened, not the job's: left as it is, the job keeps no date
    // (the printout shows the day it is printed).
    if (!filledDate.empty() && *texts[0] == filledDate)
        texts[0]->clear();
}

void dlg_jobinfo::OnButton(wxCommandEvent& event)
{
    // Cancel, Escape and the close box come here as the cancel button.
    if (event.GetId() == wxID_CANCEL) {
        EndModal(0);
        return;
    }
    saveFields();
    // Only the printer button asks the caller to print.
    EndModal(event.GetId() == ID_PRINT ? wxID_OK : 0);
}

} // namespace trv::dialogs

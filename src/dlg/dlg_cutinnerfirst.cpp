/*
 * Builds a modal dialog with a picture beside one length field, and passes that length in and out
 * in millimetres. The constructor stores the document before it runs Create, which takes the
 * texts, the picture and the unit conversion from it. A caller sets the length, runs the dialog,
 * and reads the length back while the window still exists, since the reading comes from the live
 * field.
 */
#include "dlg/dlg_cutinnerfirst.h"

#include "dlg/dlg_values.h"
#include "document/trelvic.h"
#include "widgets/spin_ctrl_double.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace trv::dialogs {

wxIMPLEMENT_DYNAMIC_CLASS(dlg_cutinnerfirst, wxDialog);

namespace {
constexpr long kTextProcedure = 462;
constexpr long kTextFeedLength = 463;
constexpr long kTextOk = 78;
constexpr long kTextCancel = 79;
// The feed length's range and step (mm).
constexpr double kMaxFeed = 10000.0;
constexpr double kFeedStep = 1.0;
} // namespace

dlg_cutinnerfirst::dlg_cutinnerfirst(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style, cTrelvic* doc)
    : document(doc)
{
    Create(parent, id, title, pos, size, style);
}

bool dlg_cutinnerfirst::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    const wxBitmap picture = document->getBitmapResource(wxString(), wxS("innerobjectsfirst.png"));
    row->Add(new wxStaticBitmap(this, wxID_STATIC, picture, wxDefaultPosition, wxSize(320, 267),
                                wxBORDER_THEME),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    row->Add(box, 0, wxEXPAND | wxALL, 5);
    wxStaticBox* frame = box->GetStaticBox();
    box->Add(new wxStaticText(frame, wxID_STATIC, document->_TR(kTextProcedure)), 0,
             wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* feed = new wxBoxSizer(wxHORIZONTAL);
    box->Add(feed, 0, wxEXPAND | wxALL, 5);
    feed->Add(new wxStaticText(frame, wxID_STATIC, document->_TR(kTextFeedLength)), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Limits and step go in as display units: with centimetres shown, 10000 mm becomes 1000 and
    // the 1 mm step becomes 0.1.
    feed->Add(createSpinCtrlDouble(frame, ID_FEED_LENGTH, 0.0, document->convertToUnit(kMaxFeed),
                                   document->convertToUnit(kFeedStep)),
              0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_CANCEL, document->_TR(kTextCancel)));
    buttons->AddButton(new wxButton(this, wxID_OK, document->_TR(kTextOk)));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The field shows the unit from the start.
    setFeedLength(0.0);
    // Runs once every control is in place. The fit replaces the size passed in, and centring
    // replaces the position.
    top->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

double dlg_cutinnerfirst::getFeedLength() const
{
    // If 10 mm shows as 0.39 inch, the text alone reads back as 9.906 mm; while it is untouched,
    // the remembered 10 mm is returned.
    return shown.kept(ID_FEED_LENGTH, readLength(*document, ID_FEED_LENGTH));
}

void dlg_cutinnerfirst::setFeedLength(double mm)
{
    writeLength(*document, ID_FEED_LENGTH, mm);
    // The field is read back after the write, so that the exact length is paired with what the
    // field now shows, not with its old text.
    shown.remember(ID_FEED_LENGTH, mm, readLength(*document, ID_FEED_LENGTH));
}

} // namespace trv::dialogs

/*
 * Turns edits in four linked text fields into a new image size for the document. Creation reads
 * the selection and frame extents, fills the fields and leaves the percentages to the text events
 * this raises. Each later edit enters through onFieldChanged, which sets the field's guard bit,
 * derives the other fields and clears the bit again. The two source flags hold back a percentage
 * while it is the value the others are derived from. OK runs applyScale, which takes the measured
 * size afresh from the document and may keep the dialog open.
 */
#include "dlg/dlg_metric.h"

#include "dlg/dlg_buttons.h"
#include "dlg/dlg_values.h"
#include "document/trelvic.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_metric, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_metric, wxDialog)
    EVT_BUTTON(wxID_OK, dlg_metric::OnButton)
    EVT_BUTTON(wxID_CANCEL, dlg_metric::OnButton)
    EVT_BUTTON(dlg_metric::ID_HELP, dlg_metric::OnButton)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(dlg_metric::MetricTextCtrl, wxTextCtrl)
    EVT_TEXT(dlg_metric::ID_NEW_HEIGHT, dlg_metric::MetricTextCtrl::OnText)
    EVT_TEXT(dlg_metric::ID_NEW_WIDTH, dlg_metric::MetricTextCtrl::OnText)
    EVT_TEXT(dlg_metric::ID_PERCENT, dlg_metric::MetricTextCtrl::OnText)
    EVT_TEXT(dlg_metric::ID_FRAME_PERCENT, dlg_metric::MetricTextCtrl::OnText)
wxEND_EVENT_TABLE()

dlg_metric* dlg_metric::currentDialog = nullptr;
// A mask of Guard values. Handlers nest, so each one sets and clears its own bit and leaves the
// bits of the outer handlers standing.
long dlg_metric::updateGuard = 0;

namespace {
constexpr long kTextMeasuredHeight = 122;
constexpr long kTextMeasuredWidth = 123;
constexpr long kTextRealSize = 124;
constexpr long kTextPercent = 125;
constexpr long kTextFramePercent = 126;
constexpr long kTextNewHeight = 127;
constexpr long kTextNewWidth = 128;
constexpr long kTextHelpPage = 378;
} // namespace

dlg_metric::MetricTextCtrl::MetricTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                                           const wxPoint& pos, const wxSize& size, long style,
                                           const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name)
{
}

// A text event that the dialog handles ends here. Without a current dialog, or for an id that
// onFieldChanged does not know, the event is skipped on to the base handling.
void dlg_metric::MetricTextCtrl::OnText(wxCommandEvent& event)
{
    if (!currentDialog || !currentDialog->onFieldChanged(event.GetId()))
        event.Skip();
}

// doc is dereferenced in the initialiser list, so it must not be null.
dlg_metric::dlg_metric(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style, cTrelvic* doc)
    : document(doc), lengths(*doc)
{
    Create(parent, id, title, pos, size, style);
}

bool dlg_metric::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    // Set before any field exists, because the text events raised while the fields are filled look
    // for their dialog here.
    currentDialog = this;
    CreateControls();
    initValues();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    // The guard is class-wide and outlives a dialog, so bits from earlier use are dropped before
    // the user types.
    updateGuard = 0;
    return true;
}

void dlg_metric::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_STATIC, text); };
    const int kLabelFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    const int kNumberFlags = wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxALL;

    // The cells fill row by row in the order of the Add calls, three to a row. Each row therefore
    // needs exactly three items, and an empty label fills the cell that has no text.
    auto* measured = new wxGridSizer(3, 0, 0);
    top->Add(measured, 0, wxEXPAND | wxALL, 3);
    measured->Add(label(document->_TR(kTextMeasuredHeight)), 0, kLabelFlags, 3);
    measured->Add(new wxTextCtrl(this, ID_MEASURED_HEIGHT, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY),
                  0, kNumberFlags, 3);
    measured->Add(label(wxString()), 0, kLabelFlags, 3);
    measured->Add(label(document->_TR(kTextMeasuredWidth)), 0, kLabelFlags, 3);
    measured->Add(new wxTextCtrl(this, ID_MEASURED_WIDTH, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY),
                  0, kNumberFlags, 3);

    auto* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, document->_TR(kTextRealSize)), wxVERTICAL);
    top->Add(box, 0, wxEXPAND | wxALL, 3);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    box->Add(grid, 0, wxEXPAND | wxALL, 3);
    grid->Add(label(document->_TR(kTextPercent)), 0, kLabelFlags, 2);
    grid->Add(new MetricTextCtrl(this, ID_PERCENT), 0, kNumberFlags, 3);
    grid->Add(label(wxS("%")), 0, kLabelFlags, 3);
    grid->Add(label(document->_TR(kTextFramePercent)), 0, kLabelFlags, 3);
    grid->Add(new MetricTextCtrl(this, ID_FRAME_PERCENT), 0, kNumberFlags, 3);
    grid->Add(label(wxS("%")), 0, kLabelFlags, 3);
    grid->Add(label(document->_TR(kTextNewHeight)), 0, kLabelFlags, 3);
    auto* newHeight = new MetricTextCtrl(this, ID_NEW_HEIGHT);
    grid->Add(newHeight, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(label(wxString()), 0, kLabelFlags, 3);
    grid->Add(label(document->_TR(kTextNewWidth)), 0, kLabelFlags, 3);
    grid->Add(new MetricTextCtrl(this, ID_NEW_WIDTH), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(label(wxString()), 0, kLabelFlags, 3);

    addOkHelpCancel(*this, *top, *document, ID_HELP, 3);
    newHeight->SetFocus();
}

// Reads the frame extents and the ratio first, then writes the measured sizes, then the new ones.
// Writing a new size raises its event, and that handler already reads the measured fields and
// frameSize to work out the percentages.
void dlg_metric::initValues()
{
    percentSource = 0;
    framePercentSource = 0;
    const tvRange frame = document->getFrameRange();
    frameSize = tvPoint(frame.max.x - frame.min.x, frame.max.y - frame.min.y);
    // A design 300 mm wide in a 600 mm frame gives 2: each percent of the frame width then equals
    // two percent of the measured width.
    frameRatio = std::fabs(frameSize.x / document->getUnscaledImageSize(true).x);
    const tvPoint selection = document->getSelectionSize();
    writeLength(*document, ID_MEASURED_WIDTH, selection.x);
    writeLength(*document, ID_MEASURED_HEIGHT, selection.y);
    lengths.show(ID_NEW_WIDTH, selection.x);
    lengths.show(ID_NEW_HEIGHT, selection.y);
}

bool dlg_metric::onFieldChanged(int id)
{
    // A field that holds no number (yet) sets no other field: a length
    // typed as "abc" would otherwise show as 0 everywhere else.
    const bool percent = id == ID_PERCENT || id == ID_FRAME_PERCENT;
    if ((percent || id == ID_NEW_HEIGHT || id == ID_NEW_WIDTH)
        && !isTypedNumber(*document, id, percent ? TypedKind::Percent : TypedKind::Length))
        return true;
    switch (id) {
    case ID_NEW_HEIGHT:
        // While this bit is set, linkSizes called for the width does not write the height back, so
        // the text under the cursor stays as typed.
        updateGuard |= GUARD_NEW_HEIGHT;
        updateFromSize(ID_NEW_HEIGHT);
        updateGuard &= ~GUARD_NEW_HEIGHT;
        return true;
    case ID_NEW_WIDTH:
        updateGuard |= GUARD_NEW_WIDTH;
        updateFromSize(ID_NEW_WIDTH);
        updateGuard &= ~GUARD_NEW_WIDTH;
        return true;
    case ID_PERCENT:
        updateGuard |= GUARD_PERCENT;
        updateFromPercent();
        // updateFromPercent has reset the flag to 0, so it is set again: the call below must not
        // derive the percentage from the rounded width.
        percentSource = 1;
        updateFromSize(ID_NEW_WIDTH);
        percentSource = 0;
        updateGuard &= ~GUARD_PERCENT;
        return true;
    case ID_FRAME_PERCENT:
        updateGuard |= GUARD_FRAME_PERCENT;
        updateFromFramePercent();
        // Set again because updateFromFramePercent cleared it. The two calls below would otherwise
        // work out the frame percentage anew.
        framePercentSource = 1;
        updateFromPercent();
        updateFromSize(ID_NEW_WIDTH);
        framePercentSource = 0;
        updateGuard &= ~GUARD_FRAME_PERCENT;
        return true;
    default:
        return false;
    }
}

// Links the two sizes first, then derives both percentages from the new width as the field shows
// it. A typed height thus reaches the percentages through the width that linkSizes has just
// written; without the selection bit they stay as the width gives them.
void dlg_metric::updateFromSize(int id)
{
    if (document->getToolModeA() & kSelectionDone)
        linkSizes(id);
    if (percentSource == 0) {
        const double measured = readLength(*document, ID_MEASURED_WIDTH);
        const double wanted = readLength(*document, ID_NEW_WIDTH);
        // A measured width that reads 0 has no percentage: the field keeps
        // its text rather than showing one that is not finite.
        if (wanted == 0.0 || measured != 0.0) {
            // Measured 50 and wanted 75 give 100 / (50 / 75) = 150. A wanted width of 0 gives 0
            // percent without the inner division by zero.
            const double percent = wanted != 0.0 ? 100.0 / (measured / wanted) : 0.0;
            if (framePercentSource == 0 && !guarded(GUARD_PERCENT))
                writePercent(*document, ID_PERCENT, percent);
        }
    }
    if (framePercentSource == 0) {
        const double measured = readLength(*document, ID_MEASURED_WIDTH);
        const double wanted = readLength(*document, ID_NEW_WIDTH);
        if (wanted != 0.0 && measured != 0.0 && frameSize.x != 0.0) {
            // The width the whole design would have. With a design of 300, measured 50 and wanted
            // 75 it is 450, and in a 600 frame that shows as 75 percent. The frame extent is
            // signed, hence the fabs below.
            const double width = document->getUnscaledImageSize(true).x / (measured / wanted);
            const double framePercent = std::fabs(100.0 / (frameSize.x / width));
            if (!guarded(GUARD_FRAME_PERCENT))
                writePercent(*document, ID_FRAME_PERCENT, framePercent);
        }
    }
}

// Derives one size from the other by the measured proportion: measured 50 x 20 and a new height of
// 30 give a width of 50 / 20 * 30 = 75. The write raises the other field's event, whose handler
// finds this field guarded and stops there.
void dlg_metric::linkSizes(int id)
{
    const double measuredWidth = readLength(*document, ID_MEASURED_WIDTH);
    const double measuredHeight = readLength(*document, ID_MEASURED_HEIGHT);
    if (id == ID_NEW_HEIGHT) {
        const double height = readLength(*document, ID_NEW_HEIGHT);
        if (!guarded(GUARD_NEW_WIDTH) && measuredHeight != 0.0)
            writeLength(*document, ID_NEW_WIDTH, measuredWidth / measuredHeight * height);
    } else if (id == ID_NEW_WIDTH) {
        const double width = readLength(*document, ID_NEW_WIDTH);
        if (!guarded(GUARD_NEW_HEIGHT) && measuredWidth != 0.0)
            writeLength(*document, ID_NEW_HEIGHT, measuredHeight / measuredWidth * width);
    }
}

// Sets the new width to the given percentage of the measured one: 150 percent of 50 is 75. The
// flag is up during the write, so the width's own handler leaves the percentage alone.
void dlg_metric::updateFromPercent()
{
    percentSource = 1;
    const double measured = readLength(*document, ID_MEASURED_WIDTH);
    const double factor = readPercent(*document, ID_PERCENT) / 100.0;
    if (!guarded(GUARD_NEW_WIDTH))
        writeLength(*document, ID_NEW_WIDTH, measured * factor);
    percentSource = 0;
}

// Goes from the frame percentage to the percentage and from there to the width. With a ratio of 2,
// 75 percent of the frame becomes 150 percent, and a measured 50 becomes 75.
void dlg_metric::updateFromFramePercent()
{
    framePercentSource = 1;
    // writePercent skips a ratio that is not finite (a design of no width).
    const double framePercent = readPercent(*document, ID_FRAME_PERCENT);
    if (!guarded(GUARD_PERCENT))
        writePercent(*document, ID_PERCENT, framePercent * frameRatio);
    percentSource = 1;
    const double measured = readLength(*document, ID_MEASURED_WIDTH);
    // Read back from the field, not taken from the product above: if that write did not happen,
    // the width follows the percentage that is still shown.
    const double factor = readPercent(*document, ID_PERCENT) / 100.0;
    framePercentSource = 1;
    if (!guarded(GUARD_NEW_WIDTH))
        writeLength(*document, ID_NEW_WIDTH, measured * factor);
    // Percent-source stays set; the dispatcher's next step clears it.
    framePercentSource = 0;
}

// Returns true when the dialog may end, which includes the case that there is nothing to scale.
bool dlg_metric::applyScale()
{
    if (!holdNumbers(*document, {ID_NEW_WIDTH, ID_NEW_HEIGHT})
        || !holdNumbers(*document, {ID_PERCENT, ID_FRAME_PERCENT}, TypedKind::Percent))
        return false;
    // The measured size rounds in the fields; left alone it is no new size.
    if (!lengths.isChanged(ID_NEW_WIDTH) && !lengths.isChanged(ID_NEW_HEIGHT))
        return true;
    // Taken from the document and not from the read-only fields, whose rounding would enter the
    // scale.
    tvPoint measured = document->getSelectionSize();
    // A selection without extent on an axis gets a tiny one, so that the divisions below have no
    // zero divisor.
    if (measured.x == 0.0)
        measured.x = 0.00001;
    if (measured.y == 0.0)
        measured.y = 0.00001;
    const double width = readLength(*document, ID_NEW_WIDTH);
    const double height = readLength(*document, ID_NEW_HEIGHT);
    // A size of 0 would scale the design away on that axis; the document
    // refuses it, so the dialog stays open on the field to mend.
    if (width == 0.0 || height == 0.0) {
        // The width is tested first, so it gets the focus when both sizes read 0.
        FindWindow(width == 0.0 ? ID_NEW_WIDTH : ID_NEW_HEIGHT)->SetFocus();
        return false;
    }
    const tvPoint size = document->getUnscaledImageSize(true);
    // Each axis has its own factor: an image of 300 x 120, measured 50 x 20 and new 75 x 20,
    // becomes 450 x 120. When the document refuses, the focus goes to the width and the dialog
    // stays.
    if (!document->setImageSize(tvPoint(size.x * (width / measured.x), size.y * (height / measured.y)))) {
        FindWindow(ID_NEW_WIDTH)->SetFocus();
        return false;
    }
    return true;
}

// Hands applyScale on as the check for OK.
void dlg_metric::OnButton(wxCommandEvent& event)
{
    answerOkHelpCancel(*this, *document, event, ID_HELP, kTextHelpPage, [this] { return applyScale(); });
}

} // namespace trv::dialogs

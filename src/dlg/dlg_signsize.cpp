/*
 * Builds and runs the dialog in which the user types a new width and height for the design.
 * Construction goes through Create, which makes the controls, fills them from the document and
 * then fits the window. After that, edits arrive in OnText, which can recalculate the other
 * dimension through linkSize, and buttons and the check box arrive in OnCommand. The linkMarker
 * pointer is shared by these paths: while it is null, text events are ignored, so code can write a
 * field without setting off the link. Nothing typed reaches the document until applySize hands it
 * over.
 */
#include "dlg/dlg_signsize.h"

#include "dlg/dlg_buttons.h"
#include "dlg/dlg_values.h"
#include "document/lengths.h"
#include "document/trelvic.h"
#include "widgets/window_values.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_signsize, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_signsize, wxDialog)
    EVT_BUTTON(wxID_OK, dlg_signsize::OnCommand)
    EVT_BUTTON(wxID_CANCEL, dlg_signsize::OnCommand)
    EVT_BUTTON(dlg_signsize::ID_HELP, dlg_signsize::OnCommand)
    EVT_BUTTON(dlg_signsize::ID_FRAME_SIZE, dlg_signsize::OnCommand)
    EVT_CHECKBOX(dlg_signsize::ID_KEEP_PROPORTIONS, dlg_signsize::OnCommand)
    EVT_TEXT(dlg_signsize::ID_WIDTH, dlg_signsize::OnText)
    EVT_TEXT(dlg_signsize::ID_HEIGHT, dlg_signsize::OnText)
    EVT_TEXT(dlg_signsize::ID_COLOURS_WIDTH, dlg_signsize::OnText)
    EVT_TEXT(dlg_signsize::ID_COLOURS_HEIGHT, dlg_signsize::OnText)
wxEND_EVENT_TABLE()

namespace {
// Numbers of the texts fetched through _TR while the controls are built. The last one,
// kTextHelpPage, is instead passed to answerOkHelpCancel.
constexpr long kTextWidth = 86;
constexpr long kTextHeight = 112;
constexpr long kTextDesignSize = 113;
constexpr long kTextFrameSize = 114;
constexpr long kTextColoursSize = 115;
constexpr long kTextKeepProportions = 119;
constexpr long kTextHelpPage = 383;
// The two buttons of the grid's last column that are never shown.
constexpr int kUnusedHeadingButton = 3802;
constexpr int kUnusedColoursButton = 3810;
} // namespace

// The document is dereferenced here, so doc must not be null.
dlg_signsize::dlg_signsize(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style, cTrelvic* doc)
    : document(doc), lengths(*doc)
{
    Create(parent, id, title, pos, size, style);
}

// The order matters: initValues addresses controls by id, so they must exist, and it decides which
// rows are hidden. Fitting comes last because a sizer gives hidden windows no room, so the dialog
// shrinks to the rows in use.
bool dlg_signsize::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    initValues();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    return true;
}

void dlg_signsize::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const int kCellFlags = wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxALL;
    const int kRowFlags = wxALIGN_CENTER_VERTICAL | wxALL;

    auto* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxS(" ")), wxVERTICAL);
    top->Add(box, 0, wxEXPAND | wxALL, 3);
    // Four columns, filled from left to right, so the order of the cell calls alone decides the
    // layout: three rows of four cells. The hidden buttons hold the last cell of the first and
    // third rows; without the first one, the design label would move up into the heading row.
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    box->Add(grid);
    const auto cell = [&](wxWindow* window, int flags) { grid->Add(window, 0, flags, 3); };
    const auto field = [this](int id) { return new wxTextCtrl(this, id, wxS("0.0")); };
    const auto hiddenButton = [this](int id) {
        auto* button = new wxButton(this, id, wxString());
        button->Hide();
        return button;
    };

    cell(new wxStaticText(this, wxID_STATIC, wxString()), kRowFlags);
    cell(new wxStaticText(this, wxID_STATIC, document->_TR(kTextWidth), wxDefaultPosition, wxDefaultSize,
                          wxALIGN_CENTRE),
         kCellFlags);
    cell(new wxStaticText(this, wxID_STATIC, document->_TR(kTextHeight), wxDefaultPosition, wxDefaultSize,
                          wxALIGN_CENTRE),
         kCellFlags);
    cell(hiddenButton(kUnusedHeadingButton), kCellFlags);

    cell(new wxStaticText(this, ID_DESIGN_LABEL, document->_TR(kTextDesignSize)), kRowFlags);
    cell(field(ID_WIDTH), kCellFlags);
    cell(field(ID_HEIGHT), kCellFlags);
    cell(new wxButton(this, ID_FRAME_SIZE, document->_TR(kTextFrameSize)), kCellFlags);

    auto* coloursLabel = new wxStaticText(this, ID_COLOURS_LABEL, document->_TR(kTextColoursSize));
    coloursLabel->Hide();
    cell(coloursLabel, kRowFlags);
    for (int id : {ID_COLOURS_WIDTH, ID_COLOURS_HEIGHT}) {
        wxTextCtrl* colours = field(id);
        colours->Hide();
        cell(colours, kCellFlags);
    }
    cell(hiddenButton(kUnusedColoursButton), kCellFlags);

    auto* options = new wxBoxSizer(wxHORIZONTAL);
    top->Add(options, 0, wxEXPAND | wxALL, 3);
    options->Add(new wxCheckBox(this, ID_KEEP_PROPORTIONS, document->_TR(kTextKeepProportions)), 0, kRowFlags, 3);
    // A stretching spacer: it has proportion 25 while the check box has 0, so it takes the spare
    // width of the row and the check box stays at the left.
    options->Add(3, 4, 25);

    addOkHelpCancel(*this, *top, *document, ID_HELP, 3, 25, 33);
}

void dlg_signsize::initValues()
{
    size = document->getUnscaledImageSize(true);
    keepProportions = document->isResizeProportionally();
    for (int id : {ID_COLOURS_LABEL, ID_COLOURS_WIDTH, ID_COLOURS_HEIGHT})
        document->show(id, false);
    document->show(ID_FRAME_SIZE, true);
    lengths.show(ID_WIDTH, size.x);
    lengths.show(ID_HEIGHT, size.y);
    // With partial colours the dialog swaps rows: the colours fields replace the design fields,
    // and the check box and frame button disappear. keepProportions then stays as read from the
    // document, and linkSize still follows it. applySize makes the same choice of fields.
    if (document->isPartialColors()) {
        for (int id : {ID_COLOURS_LABEL, ID_COLOURS_WIDTH, ID_COLOURS_HEIGHT})
            document->show(id, true);
        for (int id : {ID_DESIGN_LABEL, ID_WIDTH, ID_HEIGHT, ID_KEEP_PROPORTIONS, ID_FRAME_SIZE})
            document->show(id, false);
        const tvPoint colours = document->getUnscaledImageSize(true);
        lengths.show(ID_COLOURS_WIDTH, colours.x);
        lengths.show(ID_COLOURS_HEIGHT, colours.y);
    }
    document->set(ID_KEEP_PROPORTIONS, wxAny(keepProportions), WRITE_INDEX, false);
    // Set last, once the fields are filled, so that later edits pass the test in OnText.
    linkMarker = this;
}

void dlg_signsize::showFrameSize()
{
    const tvRange frame = document->getFrameRange();
    // The absolute difference gives a positive size whichever corner is larger: x from 10 to -30
    // gives 40.
    size = tvPoint(std::fabs(frame.max.x - frame.min.x), std::fabs(frame.max.y - frame.min.y));
    // Written past lengths, which keeps the values from initValues as its reference when applySize
    // asks isChanged.
    writeLength(*document, ID_WIDTH, size.x);
    writeLength(*document, ID_HEIGHT, size.y);
}

void dlg_signsize::OnText(wxCommandEvent& event)
{
    if (!linkMarker)
        return;
    switch (event.GetId()) {
    case ID_WIDTH:
        linkSize(ID_WIDTH, ID_HEIGHT, true);
        break;
    case ID_HEIGHT:
        linkSize(ID_HEIGHT, ID_WIDTH, false);
        break;
    case ID_COLOURS_WIDTH:
        linkSize(ID_COLOURS_WIDTH, ID_COLOURS_HEIGHT, true);
        break;
    case ID_COLOURS_HEIGHT:
        linkSize(ID_COLOURS_HEIGHT, ID_COLOURS_WIDTH, false);
        break;
    default:
        event.Skip();
        break;
    }
}

// Sets partner from source by the outlines' width to height ratio. With outlines of 200 by 100 the
// ratio is 2: a typed width of 50 gives height 25, and a typed height of 50 gives width 100.
void dlg_signsize::linkSize(int source, int partner, bool sourceIsWidth)
{
    if (!keepProportions)
        return;
    // The proportion of the outlines, as the fields show them.
    const tvPoint outlines = document->getUnscaledImageSize(true);
    const double width = outlines.x;
    const double height = outlines.y;
    // A design without width or height has no proportion to keep.
    if (width == 0.0 || height == 0.0)
        return;
    // Text without a number (yet) sets no partner: it would show 0.
    if (!isTypedNumber(*document, source))
        return;
    const double value = readLength(*document, source);
    const double ratio = width / height;
    // A wxWidgets text control can report a change made by code just like typing. Without the null
    // marker, the partner's event could recalculate the source from a rounded value and overwrite
    // what the user is typing.
    linkMarker = nullptr;
    writeLength(*document, partner, sourceIsWidth ? value / ratio : ratio * value);
    linkMarker = this;
}

bool dlg_signsize::applySize()
{
    const bool colours = document->isPartialColors();
    const int widthId = colours ? ID_COLOURS_WIDTH : ID_WIDTH;
    const int heightId = colours ? ID_COLOURS_HEIGHT : ID_HEIGHT;
    // Fields left as filled in: the size the fields round stays as it is.
    if (!lengths.isChanged(widthId) && !lengths.isChanged(heightId)) {
        // setImageSize is not called here, so confirming untouched fields stores just the
        // proportion switch.
        document->setResizeProportionally(keepProportions);
        return true;
    }
    if (!holdNumbers(*document, {widthId, heightId}))
        return false;
    const tvPoint wanted(lengths.read(widthId), lengths.read(heightId));
    // A size no cut can take (0, an empty field, beyond the largest length)
    // is told; the dialog stays open on that field.
    if (!isUsableLength(wanted.x) || !isUsableLength(wanted.y)) {
        tellSizeRefused(*document);
        // If the width is usable, the height must be the bad one; if both are bad, the width gets
        // the focus.
        FindWindow(isUsableLength(wanted.x) ? heightId : widthId)->SetFocus();
        return false;
    }
    // Stored before the size, so it is already in place when setImageSize runs, and it is not
    // taken back if that call refuses.
    document->setResizeProportionally(keepProportions);
    if (!document->setImageSize(wanted)) {
        FindWindow(widthId)->SetFocus();
        return false;
    }
    return true;
}

void dlg_signsize::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_FRAME_SIZE:
        showFrameSize();
        linkMarker = this;
        break;
    case ID_KEEP_PROPORTIONS: {
        wxAny state = document->get(ID_KEEP_PROPORTIONS, READ_SWITCH, false);
        keepProportions = state.As<bool>();
        // Switching the link on replaces whatever was typed with the frame's size; switching it
        // off leaves the fields alone. The marker is null meanwhile, so writing the width does not
        // recalculate the height, or the reverse.
        if (keepProportions) {
            linkMarker = nullptr;
            showFrameSize();
            linkMarker = this;
        }
        break;
    }
    default:
        // OK, Cancel and Help end up here. applySize is handed over as a callback, and its result
        // says whether the size was accepted.
        answerOkHelpCancel(*this, *document, event, ID_HELP, kTextHelpPage, [this] { return applySize(); });
        break;
    }
}

} // namespace trv::dialogs

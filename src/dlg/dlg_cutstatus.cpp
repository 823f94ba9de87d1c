/*
 * Lets the operator choose where the next cut starts and moves the cutter's head while the choice
 * is being made. Text in the start field, typed or written by the code, arrives in OnText, which
 * stores an accepted number in start and sends the head there. The take buttons only rewrite that
 * field, and the closing buttons check it before they send their device commands. The destructor
 * passes start on to the document. Construction itself already moves the head, so the driver must
 * be ready before the dialog object is made.
 */
#include "dlg/dlg_cutstatus.h"

#include "device/driver.h"
#include "dlg/dlg_values.h"
#include "document/length_text.h"
#include "document/media_reach.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_cutstatus, wxDialog);

// The table and the switch in OnButton belong together: a new button needs an entry here and a
// case there, and must also join closes if it ends the dialog.
wxBEGIN_EVENT_TABLE(dlg_cutstatus, wxDialog)
    EVT_BUTTON(dlg_cutstatus::ID_FEED_ONLY, dlg_cutstatus::OnButton)
    EVT_BUTTON(dlg_cutstatus::ID_TAKE_NEXT_TO_JOB, dlg_cutstatus::OnButton)
    EVT_BUTTON(dlg_cutstatus::ID_TAKE_HEAD, dlg_cutstatus::OnButton)
    EVT_BUTTON(dlg_cutstatus::ID_HOME_AND_FEED, dlg_cutstatus::OnButton)
    EVT_BUTTON(dlg_cutstatus::ID_CUT_OFF, dlg_cutstatus::OnButton)
    EVT_BUTTON(dlg_cutstatus::ID_FEED, dlg_cutstatus::OnButton)
    EVT_TEXT(dlg_cutstatus::ID_START, dlg_cutstatus::OnText)
wxEND_EVENT_TABLE()

namespace {
constexpr long kTextNextToJob = 263;
constexpr long kTextHead = 264;
constexpr long kTextChoose = 265;
constexpr long kTextHomeAndFeed = 266;
constexpr long kTextCutOff = 267;
constexpr long kTextFeed = 268;
constexpr long kTextFeedOnly = 79;
constexpr long kTextTitle = 259;
constexpr long kTextStartOffMedia = 1224;
// Buttons that keep their grid cells but are never shown.
constexpr int kUnusedButtonA = 2408;
constexpr int kUnusedButtonB = 2411;
} // namespace

dlg_cutstatus::dlg_cutstatus(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, double widthUsed, double /*fedLength*/, long style,
                             cDriver* jobDriver, cTrelvic* doc)
    : document(doc), driver(jobDriver)
{
    // Both values must be in place before Create, which shows nextToJob and moves the head to
    // rollBack.x. With a used width of 120 mm and the head at y 30, nextToJob is 150.
    loadConfig();
    nextToJob = widthUsed + document->getHeadPosition().y;
    Create(parent, id, title, pos, size, style);
}

dlg_cutstatus::~dlg_cutstatus()
{
    // Where the head was last sent; the next cut starts here.
    document->setHeadPosition(tvPoint(0.0, start));
}

bool dlg_cutstatus::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Needs the controls to exist, and comes before the fit so that the size allows for the filled
    // fields and a hidden cut-off button.
    initControls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    return true;
}

void dlg_cutstatus::loadConfig()
{
    xml store;
    store.open(document->getConfigPath());
    store.traverse(wxS("Config"));
    store.get(wxS("RollBackX"), &rollBack.x);
    store.get(wxS("RollBackY"), &rollBack.y);
}

void dlg_cutstatus::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const int centred = wxALIGN_CENTER_VERTICAL | wxALL;

    auto* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation(wxS(" "))), wxHORIZONTAL);
    top->Add(box, 0, wxEXPAND | wxALL, 3);
    auto* values = new wxFlexGridSizer(2, 2, 0, 0);
    box->Add(values, 0, centred, 3);
    values->Add(new wxStaticText(this, wxID_STATIC, document->_TR(kTextNextToJob)), 0, centred, 3);
    values->Add(new wxTextCtrl(this, ID_NEXT_TO_JOB, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
                0, wxALIGN_CENTER | wxALL, 3);
    values->Add(new wxStaticText(this, wxID_STATIC, document->_TR(kTextHead)), 0, centred, 3);
    values->Add(new wxTextCtrl(this, ID_HEAD, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY), 0,
                wxALIGN_CENTER | wxALL, 3);

    // One column of two rows next to the two value rows: the order of the ids puts each button
    // beside the field it copies.
    auto* takes = new wxFlexGridSizer(2, 1, 0, 0);
    box->Add(takes, 0, wxALIGN_CENTER_VERTICAL);
    for (int id : {ID_TAKE_NEXT_TO_JOB, ID_TAKE_HEAD})
        takes->Add(new wxButton(this, id, wxGetTranslation(wxS(">")), wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT),
                   0, centred, 2);

    auto* start = new wxFlexGridSizer(2, 1, 0, 0);
    box->Add(start, 0, centred, 3);
    start->Add(new wxTextCtrl(this, ID_START, wxString()), 0, wxALIGN_CENTER | wxALL, 3);

    top->Add(new wxStaticText(this, wxID_STATIC, document->_TR(kTextChoose)), 0, wxEXPAND | wxALL, 3);

    // Filled row by row, so the order of the calls below fixes the layout: home, a hidden cell and
    // cut-off on top, then feed, a hidden cell and feed-only.
    auto* buttons = new wxFlexGridSizer(2, 3, 0, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 3);
    const auto button = [&](int id, const wxString& text, bool shown) {
        auto* b = new wxButton(this, id, text);
        if (!shown)
            b->Hide();
        buttons->Add(b, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 3);
        return b;
    };
    button(ID_HOME_AND_FEED, document->_TR(kTextHomeAndFeed), true);
    button(kUnusedButtonA, wxString(), false);
    button(ID_CUT_OFF, document->_TR(kTextCutOff), true);
    button(ID_FEED, document->_TR(kTextFeed), true)->SetDefault();
    button(kUnusedButtonB, wxString(), false);
    button(ID_FEED_ONLY, document->_TR(kTextFeedOnly), true);
}

void dlg_cutstatus::initControls()
{
    document->show(ID_CUT_OFF, true);
    if (driver->getCommand(cDriver::cmdCutoffTool).empty())
        document->show(ID_CUT_OFF, false);
    const tvPoint head = document->getHeadPosition();
    writeLength(*document, ID_HEAD, driver->isRotate90() ? head.y : head.x);
    writeLength(*document, ID_NEXT_TO_JOB, nextToJob);
    // Raises the text handler, which moves the head there.
    writeLength(*document, ID_START, head.y);
    // A locked tile size keeps the start at what was written above; the closing buttons stay
    // usable.
    const bool free = !document->isLockedTilesize();
    for (int id : {ID_TAKE_NEXT_TO_JOB, ID_TAKE_HEAD, ID_START})
        document->enable(id, free);
    moveToRollBack();
}

// The branches differ when start is not exactly the head's y: the field's text may round it, and a
// y beyond the media leaves start at 0.
void dlg_cutstatus::moveToRollBack()
{
    if (driver->isRelative())
        driver->moveTo(rollBack.x, document->getHeadPosition().y);
    else
        driver->moveTo(rollBack.x, start);
}

// Runs for every change: typing 120 into an empty field, with millimetres shown, sends the head to
// 1, then 12, then 120.
void dlg_cutstatus::OnText(wxCommandEvent& event)
{
    if (event.GetId() != ID_START) {
        event.Skip();
        return;
    }
    // A text that holds no number (yet) moves nothing: the head stays where
    // the last number sent it, and the closing buttons refuse the text.
    if (!isTypedNumber(*document, ID_START))
        return;
    // Nor does a number beyond the media ("1e4" on its way to "1e4 mm" or a
    // slip of a zero): the head would run off the cutter.
    const double typed = readLength(*document, ID_START);
    if (!isOnMedia(typed))
        return;
    // The only place that changes start, paired with the move, so the destructor and the closing
    // buttons can take it as the head's chosen y.
    start = typed;
    driver->moveTo(rollBack.x, start);
}

bool dlg_cutstatus::isOnMedia(double y) const
{
    // OnText and the closing check share this test, so they refuse the same numbers: with 600 mm
    // across the media, 700 neither moves the head nor closes the dialog.
    return isOnMediaAxis(y, document->getRollSize().y);
}

bool dlg_cutstatus::holdsStartOnMedia()
{
    if (!holdsNumber(*document, ID_START))
        return false;
    const double typed = readLength(*document, ID_START);
    if (isOnMedia(typed))
        return true;
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(ID_START))) {
        field->SetFocus();
        field->SelectAll();
    }
    // Text 1224 needs room for two inserted lengths in this order: the refused start, then the
    // media's size across.
    document->notifyUser(wxString::Format(document->_TR(kTextStartOffMedia), lengthText(*document, typed),
                                          lengthText(*document, document->getRollSize().y)));
    return false;
}

void dlg_cutstatus::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The two take buttons skip the check because they replace the field's text and so can mend a
    // refused one.
    const bool closes = id == ID_HOME_AND_FEED || id == ID_CUT_OFF || id == ID_FEED || id == ID_FEED_ONLY;
    if (closes && !holdsStartOnMedia())
        return; // told; the dialog stays open and nothing is sent
    const double y = start;
    // A roll-back point of (50, 20) gives 30, the x that cut-off and feed move to before their
    // resets.
    const double r = rollBack.x - rollBack.y;
    switch (id) {
    case ID_TAKE_NEXT_TO_JOB:
        // Writing the field raises OnText, which checks the number and moves the head, so no move
        // is sent here. The value passes through the shown text and carries its rounding.
        writeLength(*document, ID_START, readLength(*document, ID_NEXT_TO_JOB));
        break;
    case ID_TAKE_HEAD:
        writeLength(*document, ID_START, readLength(*document, ID_HEAD));
        break;
    case ID_HOME_AND_FEED:
        driver->resetX();
        driver->resetY();
        driver->moveTo(0.0, 0.0);
        driver->pageFeed();
        driver->moveTo(0.0, y);
        EndModal(1);
        break;
    case ID_CUT_OFF:
    case ID_FEED:
        driver->moveTo(r, 0.0);
        driver->resetX();
        driver->resetY();
        if (event.GetId() == ID_CUT_OFF)
            driver->cutOff();
        else
            driver->pageFeed();
        driver->moveTo(0.0, y);
        EndModal(1);
        break;
    case ID_FEED_ONLY:
        driver->resetX();
        driver->resetY();
        driver->pageFeed();
        EndModal(0);
        break;
    default:
        event.Skip();
        break;
    }
}

void CutStatusDialogFactory::showCutStatus(cDriver& driver, cTrelvic* document, double maxWidthUsed,
                                           double endPosition)
{
    // Destroyed when this returns, so that the head position is written
    // before the job goes on with its closing steps.
    dlg_cutstatus dialog(parent, dlg_cutstatus::ID_DIALOG, document->_TR(kTextTitle), position, wxDefaultSize,
                         maxWidthUsed, endPosition, wxCAPTION | wxSYSTEM_MENU, &driver, document);
    // The result is not passed on: the caller finds the chosen start in the document's head
    // position, written as the dialog goes out of scope.
    dialog.ShowModal();
}

} // namespace trv::dialogs

/*
 * Steers the head of a cutter by keyboard and mouse and shows where it should be. Key presses
 * reach jogKey through an application-wide event filter, while a held arrow button starts
 * repeatTimer, whose ticks make ever larger moves. Both paths change positionX and positionY
 * through moveBy, which also refreshes the display, and sendPosition hands the result to the
 * driver. X runs along up and down, Y along left and right. The dialog works without a driver too:
 * the figures change and nothing is sent.
 */
#include "dlg/dlg_jog.h"

#include "app/help_panel.h"
#include "device/driver.h"
#include "dlg/inline_help.h"
#include "document/trelvic.h"
#include "widgets/window_values.h"

#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_jog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlg_jog, wxDialog)
    EVT_CLOSE(dlg_jog::OnClose)
    EVT_BUTTON(dlg_jog::ID_OK, dlg_jog::OnButton)
    EVT_BUTTON(dlg_jog::ID_CANCEL, dlg_jog::OnButton)
    EVT_BUTTON(dlg_jog::ID_LEFT, dlg_jog::OnButton)
    EVT_BUTTON(dlg_jog::ID_RIGHT, dlg_jog::OnButton)
    EVT_BUTTON(dlg_jog::ID_UP, dlg_jog::OnButton)
    EVT_BUTTON(dlg_jog::ID_DOWN, dlg_jog::OnButton)
    EVT_BUTTON(dlg_jog::ID_STEPMODE, dlg_jog::OnButton)
    EVT_TIMER(dlg_jog::ID_RESEND_TIMER, dlg_jog::OnResendTimer)
    EVT_TIMER(dlg_jog::ID_REPEAT_TIMER, dlg_jog::OnRepeatTimer)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(dlg_jog::JogBitmapButton, wxBitmapButton)
    EVT_MOUSE_EVENTS(dlg_jog::JogBitmapButton::OnMouse)
    EVT_MOUSE_AUX1_DOWN(dlg_jog::JogBitmapButton::OnMouse)
    EVT_MOUSE_AUX1_UP(dlg_jog::JogBitmapButton::OnMouse)
    EVT_MOUSE_AUX1_DCLICK(dlg_jog::JogBitmapButton::OnMouse)
    EVT_MOUSE_AUX2_DOWN(dlg_jog::JogBitmapButton::OnMouse)
    EVT_MOUSE_AUX2_UP(dlg_jog::JogBitmapButton::OnMouse)
    EVT_MOUSE_AUX2_DCLICK(dlg_jog::JogBitmapButton::OnMouse)
    EVT_MAGNIFY(dlg_jog::JogBitmapButton::OnMouse)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

constexpr long kTextOk = 81;
constexpr long kTextPositionX = 412;
constexpr long kTextPositionY = 413;
constexpr long kTextStep = 448;
// Share of the step that a diagonal key moves on each axis: a step of 10 gives 6.6 in X and 6.6 in
// Y, a path of about 9.3, so diagonals come close to straight moves in length.
constexpr double kDiagonal = 0.66;
// Repeat ticks between two sends to the driver while an arrow is held; the display follows each
// tick.
constexpr int kSendEveryTicks = 8;
// Width of the jog pane (px), and of the instruction text inside it: the
// notebook's and the sizers' borders take the rest.
constexpr int kPaneWidth = 360;
constexpr int kInfoWidth = kPaneWidth - 40;

// Mode 0 and unknown modes give 10, in step with the starting values set by the constructor.
double stepOf(int mode)
{
    return mode == 1 ? 1.0 : mode == 2 ? 0.1 : 10.0;
}

} // namespace

// --- JogBitmapButton ---------------------------------------------------------------

dlg_jog::JogBitmapButton::JogBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                                          const wxPoint& pos, const wxSize& size, long style,
                                          const wxValidator& validator, const wxString& name, dlg_jog* owner)
    : wxBitmapButton(parent, id, bitmap, pos, size, style, validator, name), owner(owner)
{
}

void dlg_jog::JogBitmapButton::OnMouse(wxMouseEvent& event)
{
    // Tests the button's state, not the press event, so a double click or a pointer arriving with
    // the button held can start the repeat as well. The pressed flag keeps later motion events
    // from restarting it, which would reset the speed each time.
    if (event.LeftIsDown() && !pressed) {
        owner->setRepeating(GetId());
        pressed = true;
    } else if (event.LeftUp() && pressed) {
        pressed = false;
        owner->stopRepeating();
    }
    // Passes the event on; the native button needs it to draw itself pressed and to produce its
    // click.
    event.Skip();
}

// --- JogEventFilter ------------------------------------------------------------------

int dlg_jog::JogEventFilter::FilterEvent(wxEvent& event)
{
    // The filter sees events of the whole application as long as the dialog exists, so the type is
    // tested first; the casts to wxKeyEvent below rely on that.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CHAR_HOOK) {
        const int key = static_cast<wxKeyEvent&>(event).GetKeyCode();
        if (key == WXK_ESCAPE) {
            if (dialog->IsModal())
                dialog->EndModal(0);
        } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            if (auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(ID_OK))) {
                // Enter is turned into a click on the OK button, which cannot take the focus
                // itself. It thus ends in OnButton like a mouse click.
                wxCommandEvent click(wxEVT_BUTTON, ID_OK);
                click.SetEventObject(ok);
                ok->ProcessWindowEvent(click);
            }
        } else if (key == WXK_TAB) {
            if (dialog->getNotebook())
                dialog->getNotebook()->SetFocus();
            // Event_Ignore keeps the handlers from seeing Tab, so the focus stays on the notebook
            // and does not wander through the controls.
            return Event_Ignore;
        }
        return Event_Skip;
    }
    if (type != wxEVT_KEY_DOWN)
        return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    dialog->jogKey(key.GetKeyCode(), key.GetModifiers());
    // The key has been used for jogging; no control gets to handle it a second time.
    return Event_Ignore;
}

// --- dlg_jog ---------------------------------------------------------------------------

dlg_jog::dlg_jog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc, cDriver* headDriver)
    : document(doc), driver(headDriver)
{
    if (driver)
        driver->initialise();
    // Must come before Create, which already shows the position.
    positionX = positionY = 0;
    stepMode = 0;
    step = 10.0;
    Create(parent, id, title, pos, size, style);
    keyFilter = new JogEventFilter(this);
    // Added once the controls exist, because the filter looks up the notebook and the OK button.
    // wxWidgets keeps only the pointer, so the destructor has to remove the filter before deleting
    // it.
    wxEvtHandler::AddFilter(keyFilter);
    // Only drivers that ask for it get the position repeated every 2000 ms, even when nothing has
    // moved.
    if (driver && driver->isUseJogTimer()) {
        resendTimer = new wxTimer(this, ID_RESEND_TIMER);
        resendTimer->Start(2000);
    }
    resetRepeat();
    repeatTimer = new wxTimer(this, ID_REPEAT_TIMER);
    updateStepText();
}

// Releases what the dialog owns outside the window tree while its child windows still exist. The
// timers stop first so no tick arrives during the teardown, and auiManager must be detached with
// UnInit before the window it manages goes away. The driver and the document are not deleted here.
dlg_jog::~dlg_jog()
{
    if (repeatTimer) {
        repeatTimer->Stop();
        delete repeatTimer;
    }
    if (resendTimer) {
        resendTimer->Stop();
        delete resendTimer;
    }
    if (keyFilter) {
        wxEvtHandler::RemoveFilter(keyFilter);
        delete keyFilter;
    }
    if (auiManager) {
        auiManager->UnInit();
        delete auiManager;
    }
}

bool dlg_jog::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
{
    // Stops command events of the controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style | wxWANTS_CHARS);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    showPosition();
    Centre(wxBOTH);
    return true;
}

// Puts two panes under auiManager: "settings" with the controls, and "help", which starts hidden.
// setHelpPage finds the second by that name. The dialog itself gets no sizer here, since the
// manager lays out the panes.
void dlg_jog::CreateControls()
{
    auiManager = new wxAuiManager(this);

    auto* panel = new wxPanel(this, wxID_ANY);
    auto* panelBox = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(panelBox);
    notebook = new wxNotebook(panel, wxID_ANY);
    panelBox->Add(notebook, 1, wxEXPAND | wxALL, 5);

    auto* page = new wxPanel(notebook, wxID_ANY);
    auto* box = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(box);
    // Stays hidden and empty until setImage supplies a picture.
    auto* image = new wxStaticBitmap(page, ID_IMAGE, wxNullBitmap);
    image->Hide();
    box->Add(image, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    box->Add(new wxStaticText(page, ID_INFO, wxString()), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Filled row by row, so the calls below must keep their order: the fillers take the corners
    // and the step button the centre. The negative gaps draw the arrows closer together.
    auto* cross = new wxFlexGridSizer(3, 3, -8, -8);
    auto filler = [&] { cross->Add(new wxStaticText(page, ID_FILLER, wxString()), 0, wxALIGN_CENTER | wxALL, 5); };
    auto arrow = [&](int id, const char* picture) {
        cross->Add(new JogBitmapButton(page, id, document->getBitmapResource(wxString(), picture), wxDefaultPosition,
                                       wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, wxButtonNameStr, this),
                   0, wxALIGN_CENTER | wxALL, 5);
    };
    filler();
    arrow(ID_UP, "jog_up.png");
    filler();
    arrow(ID_LEFT, "jog_left.png");
    // An ordinary button, unlike the arrows: it acts once per click, through OnButton, and must
    // not start the repeat timer.
    cross->Add(new wxBitmapButton(page, ID_STEPMODE, document->getBitmapResource(wxString(), "jog_origo.png"),
                                  wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW),
               0, wxALIGN_CENTER | wxALL, 5);
    arrow(ID_RIGHT, "jog_right.png");
    filler();
    arrow(ID_DOWN, "jog_down.png");
    filler();
    box->Add(cross, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* stepBox = new wxBoxSizer(wxVERTICAL);
    auto* stepText = new wxStaticText(page, ID_STEPTEXT, wxString());
    wxFont font = stepText->GetFont();
    font.SetPointSize(16);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    stepText->SetFont(font);
    stepBox->Add(stepText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    box->Add(stepBox, 0, wxEXPAND | wxALL, 2);

    auto* fields = new wxFlexGridSizer(2, 2, 0, 0);
    auto field = [&](int labelId, long text, int fieldId) {
        fields->Add(new wxStaticText(page, labelId, document->_TR(text)), 0, wxALIGN_CENTER | wxALL, 3);
        auto* value = new wxTextCtrl(page, fieldId, wxString());
        // The fields only display; typing into them could not change positionX or positionY.
        value->Disable();
        fields->Add(value, 0, wxALIGN_CENTER | wxALL, 3);
    };
    field(ID_POSX_LABEL, kTextPositionX, ID_POSX);
    field(ID_POSY_LABEL, kTextPositionY, ID_POSY);
    box->Add(fields, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(page, ID_OK, document->_TR(kTextOk));
    // Keeps the focus off the button, so that jogging keys do not end up there. Enter still works
    // through the event filter.
    ok->SetCanFocus(false);
    buttons->Add(ok, 0, wxALL, 3);
    box->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);

    notebook->AddPage(page, "Jog", false);
    stepText->SetLabel(wxString::Format("%s %0.2f %s", document->_TR(kTextStep), document->convertToUnit(10.0),
                                        document->getUnitString()));

    auiManager->AddPane(panel, wxAuiPaneInfo()
                                   .Name("settings")
                                   .Centre()
                                   .PaneBorder(false)
                                   .CaptionVisible(false)
                                   .Gripper(false)
                                   .Floatable(false)
                                   .Resizable(false)
                                   .BestSize(kPaneWidth, -1)
                                   .MinSize(kPaneWidth, -1)
                                   .MaxSize(kPaneWidth, -1));
    auiManager->AddPane(new HelpPanel(this), wxAuiPaneInfo()
                                                 .Name("help")
                                                 .Right()
                                                 .PaneBorder(false)
                                                 .CaptionVisible(false)
                                                 .Floatable(false)
                                                 .Gripper(false)
                                                 .BestSize(260, -1)
                                                 .MinSize(260, -1)
                                                 .MaxSize(260, -1)
                                                 .Fixed()
                                                 .Hide());
    auiManager->Update();
    SetEscapeId(ID_CANCEL);
    SetAffirmativeId(ID_OK);
}

// Needed after a change of text, picture or pane, as the required size may differ. With no sizer
// on the dialog, the last branch fits the window to its contents.
void dlg_jog::refit()
{
    if (auiManager)
        auiManager->Update();
    Layout();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    else
        Fit();
}

void dlg_jog::setImage(const wxString& name)
{
    auto* image = dynamic_cast<wxStaticBitmap*>(FindWindow(ID_IMAGE));
    if (!image)
        return;
    const wxBitmap picture = document->getBitmapResource(wxString(), name);
    image->SetBitmap(picture);
    image->Show();
    refit();
}

// Sets the starting point and moves the head there at once when there is a driver. The values are
// taken as given; the hold at 0 belongs to moveBy.
void dlg_jog::setPosition(double x, double y)
{
    positionX = x;
    positionY = y;
    showPosition();
    sendPosition();
}

void dlg_jog::setOkLabel(const wxString& text)
{
    if (wxWindow* ok = FindWindow(ID_OK))
        ok->SetLabel(text);
    refit();
}

void dlg_jog::setInfoText(const wxString& text)
{
    if (auto* info = dynamic_cast<wxStaticText*>(FindWindow(ID_INFO))) {
        // The pane has a fixed width: a long instruction breaks into lines
        // instead of running past its edge.
        info->SetLabel(text);
        info->Wrap(kInfoWidth);
    }
    refit();
}

// Shows the given page in the help pane, or hides the pane when the name is empty. The page name
// is lowered and appended to the base address for the document's language. Show and Hide only mark
// the pane; auiManager->Update carries the change out.
void dlg_jog::setHelpPage(const wxString& page)
{
    if (!auiManager)
        return;
    wxAuiPaneInfo& pane = auiManager->GetPane("help");
    if (page.empty()) {
        pane.Hide();
        auiManager->Update();
        return;
    }
    auto* help = dynamic_cast<HelpPanel*>(FindWindow(HelpPanel::ID_PANEL));
    if (!help)
        return;
    const wxString address =
        inlineHelpBase(document->getLanguage(), "simplecontourcut_centermark.htm") + page.Lower();
    help->setHomePage(address);
    help->loadPage(address);
    pane.Show();
    auiManager->Update();
    refit();
}

void dlg_jog::setStepmode(int mode)
{
    stepMode = mode;
    step = stepOf(mode);
    updateStepText();
}

// Cycles 0, 1, 2 and back to 0, that is steps of 10, 1 and 0.1. A mode outside that range also
// returns to 0.
void dlg_jog::nextStepmode()
{
    setStepmode(stepMode >= 2 || stepMode < 0 ? 0 : stepMode + 1);
}

// Converts the step for display only; the step itself stays in the document's internal unit.
void dlg_jog::updateStepText()
{
    if (wxWindow* text = FindWindow(ID_STEPTEXT))
        text->SetLabel(wxString::Format("%s %0.2f %s", document->_TR(kTextStep), document->convertToUnit(step),
                                        document->getUnitString()));
    Refresh();
}

// Applies a relative move and holds each axis at 0 from below: at X = 4 a move of -10 gives 0, not
// -6. It does not send anything, so callers can combine several moves and send once.
void dlg_jog::moveBy(double dx, double dy)
{
    positionX += dx;
    positionY += dy;
    if (positionX <= 0)
        positionX = 0;
    if (positionY <= 0)
        positionY = 0;
    showPosition();
}

// Passes the whole position and not the last move, so intermediate positions can be skipped and a
// repeated send names the same target.
void dlg_jog::sendPosition()
{
    if (driver)
        driver->moveTo(positionX, positionY);
}

void dlg_jog::showPosition()
{
    document->set(ID_POSX, positionX, WRITE_LENGTH, true);
    document->set(ID_POSY, positionY, WRITE_LENGTH, true);
}

// Puts the speed back to zero, so each new press starts slowly again.
void dlg_jog::resetRepeat()
{
    repeatSpeed = 0;
    repeatAcceleration = 0.00018;
    tickCounter = 0;
}

void dlg_jog::setRepeating(int buttonId)
{
    jogButton = buttonId;
    resetRepeat();
    // Asks for a tick every millisecond; the distance per tick, not the interval, sets the speed.
    if (repeatTimer)
        repeatTimer->Start(1);
}

void dlg_jog::stopRepeating()
{
    if (repeatTimer)
        repeatTimer->Stop();
    // Sends the final position, because the ticks since the last periodic send have only changed
    // the figures.
    sendPosition();
    resetRepeat();
    if (notebook)
        notebook->SetFocus();
}

// Makes one move per key event, then sends it. Shift, Ctrl and Alt replace the chosen step with
// 50, 1 and 0.1 for this key only; with several held, Shift wins over Ctrl and Ctrl over Alt. A
// key without a case moves nothing, but the current position is still sent.
void dlg_jog::jogKey(int keyCode, int modifiers)
{
    // The middle key of the number pad reports different codes depending on Num Lock and platform.
    // It changes the step and leaves the head where it is.
    if (keyCode == WXK_CLEAR || keyCode == WXK_NUMPAD5 || keyCode == WXK_NUMPAD_BEGIN) {
        nextStepmode();
        return;
    }
    double s = step;
    if (modifiers & wxMOD_SHIFT)
        s = 50.0;
    else if (modifiers & (wxMOD_CONTROL | wxMOD_RAW_CONTROL))
        s = 1.0;
    else if (modifiers & wxMOD_ALT)
        s = 0.1;
    // Left and right follow the media's orientation.
    const double side = driver && !driver->isRotate90() ? -1.0 : 1.0;
    // Taken from s, so the modifiers apply to diagonals too: Shift gives 0.66 * 50 = 33 per axis.
    const double d = kDiagonal * s;
    switch (keyCode) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD8:
        moveBy(s, 0);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD2:
        moveBy(-s, 0);
        break;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD4:
        // With a step of 10, left adds 10 to Y when the driver is rotated or absent, and subtracts
        // 10 otherwise. OnRepeatTimer uses the same rule, so keys and buttons agree.
        moveBy(0, side * s);
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD6:
        moveBy(0, -side * s);
        break;
    case WXK_NUMPAD7:
    case WXK_NUMPAD_HOME:
        moveBy(0, side * d);
        moveBy(d, 0);
        break;
    case WXK_NUMPAD9:
    case WXK_NUMPAD_PAGEUP:
        moveBy(0, -side * d);
        moveBy(d, 0);
        break;
    case WXK_NUMPAD1:
    case WXK_NUMPAD_END:
        moveBy(0, side * d);
        moveBy(-d, 0);
        break;
    case WXK_NUMPAD3:
    case WXK_NUMPAD_PAGEDOWN:
        moveBy(0, -side * d);
        moveBy(-d, 0);
        break;
    default:
        break;
    }
    sendPosition();
}

// Ends the modal run with 1 for OK and 0 for cancel; neither moves the head or alters the
// position. Arrow clicks have no case here, as the mouse handler has already dealt with them.
void dlg_jog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_OK:
        if (IsModal())
            EndModal(1);
        break;
    case ID_CANCEL:
        if (IsModal())
            EndModal(0);
        break;
    case ID_STEPMODE:
        nextStepmode();
        if (notebook)
            notebook->SetFocus();
        break;
    default:
        break;
    }
}

void dlg_jog::OnClose(wxCloseEvent&)
{
    // The callers read the position and delete the dialog after the modal
    // run: destroying it here would free it under them.
    if (IsModal())
        EndModal(0);
}

void dlg_jog::OnResendTimer(wxTimerEvent&)
{
    // Asks the driver again on each tick, so the resending pauses if it no longer wants it.
    if (driver && driver->isUseJogTimer())
        sendPosition();
}

void dlg_jog::OnRepeatTimer(wxTimerEvent&)
{
    // Each tick moves slightly further than the one before: the first by 0.000001, the next by
    // 0.000181, the third by 0.000361. A short tap thus allows fine placing, while 1000 ticks add
    // up to about 89.9.
    const double d = repeatSpeed + 0.000001;
    repeatSpeed += repeatAcceleration;
    const bool rotate90 = !driver || driver->isRotate90();
    const tvPoint segm = document->getSegmSize();
    auto capped = [](double v, double limit) { return v >= limit ? limit : v; };
    switch (jogButton) {
    case ID_LEFT:
        moveBy(0, capped(rotate90 ? d : -d, segm.y));
        break;
    case ID_RIGHT:
        moveBy(0, capped(rotate90 ? -d : d, segm.y));
        break;
    case ID_UP:
        moveBy(capped(d, segm.x), 0);
        break;
    case ID_DOWN:
        moveBy(capped(-d, segm.x), 0);
        break;
    default:
        break;
    }
    // Limits the traffic to the driver. Counting from 0, the first send falls on the ninth tick;
    // the reset and the increment below then leave 1, so the next ones follow every eight ticks.
    if (tickCounter >= kSendEveryTicks) {
        sendPosition();
        tickCounter = 0;
    }
    ++tickCounter;
}

} // namespace trv::dialogs

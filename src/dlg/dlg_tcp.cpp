/*
 * Asks for an address and a port and can try them out with a short send. Both buttons arrive in
 * OnButton, which first copies the fields into the members; OK then ends the modal loop, while
 * Test passes the members to sendTestSquare. That method does its network work in a worker
 * function whose state is shared with the waiting call, so the two can end in either order. The
 * setters write the member and the field together, so the controls have to exist before a value
 * can show.
 */
#include "dlg/dlg_tcp.h"

#include "device/com.h"
#include "widgets/gui_helper.h"
#include "widgets/worker_wait.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <atomic>
#include <memory>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_tcp, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_tcp, wxDialog)
    EVT_BUTTON(dlg_tcp::ID_OK, dlg_tcp::OnButton)
    EVT_BUTTON(dlg_tcp::ID_TEST, dlg_tcp::OnButton)
wxEND_EVENT_TABLE()

const char* const dlg_tcp::kTestSquare = "IN;PU0,0;PD400,0;PD400,400;PD0,400;PD0,0;PU0,0;";

namespace {
constexpr int kLabelId = 5105;
constexpr long kTextOk = 81;
constexpr long kTextAddress = 107;
constexpr long kTextPort = 108;
constexpr long kTextTest = 477;
constexpr long kTextSent = 478;
// "%s" address, "%s" port, "%s" the connection's reason.
constexpr long kTextNotSent = 1100;
// "%s" address, "%s" port.
constexpr long kTextSending = 1206;
} // namespace

// texts is made in the initializer list because Create, called from the body, already needs it for
// the labels and buttons.
dlg_tcp::dlg_tcp(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style)
    : texts(std::make_unique<cGuiHelper>())
{
    Create(parent, id, title, pos, size, style);
}

// Defined here because the header only forward-declares cGuiHelper, and unique_ptr needs the
// complete type to delete it.
dlg_tcp::~dlg_tcp() = default;

bool dlg_tcp::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Fitted before testButton is hidden, so the minimum size set on the next line has room for
    // that button.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    testButton->Hide();
    setIP(wxS("127.0.0.1"));
    setPort(wxS("9100"));
    return true;
}

void dlg_tcp::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation(wxS(" "))), wxHORIZONTAL);
    top->Add(box, 0, wxEXPAND | wxALL, 3);
    const int kFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    box->Add(new wxStaticText(this, kLabelId, texts->_TR(kTextAddress)), 0, kFlags, 3);
    box->Add(new wxTextCtrl(this, ID_ADDRESS, wxString(), wxDefaultPosition, wxSize(200, -1)), 1,
             wxEXPAND | wxALL, 3);
    box->Add(new wxStaticText(this, kLabelId, texts->_TR(kTextPort)), 0, kFlags, 3);
    box->Add(new wxTextCtrl(this, ID_PORT, wxString(), wxDefaultPosition, wxSize(100, -1)), 1, wxEXPAND | wxALL,
             3);
    testButton = new wxButton(this, ID_TEST, texts->_TR(kTextTest));
    box->Add(testButton, 0, wxALIGN_CENTER | wxALL, 3);
    // ID_OK is this dialog's own 4103, not wxID_OK, so the built-in OK handling of wxDialog does
    // not run and OnButton has to end the loop.
    auto* ok = new wxButton(this, ID_OK, texts->_TR(kTextOk));
    ok->SetDefault();
    top->Add(ok, 0, wxALIGN_CENTER | wxALL, 3);
}

void dlg_tcp::setIP(const wxString& ip)
{
    // The member is set even without a field; ChangeValue, unlike SetValue, sends no text event.
    address = ip;
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(ID_ADDRESS)))
        field->ChangeValue(ip);
}

void dlg_tcp::setPort(const wxString& value)
{
    port = value;
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(ID_PORT)))
        field->ChangeValue(value);
}

void dlg_tcp::useTest(bool on)
{
    testButton->Show(on);
    // Box sizers give hidden items no room, so the row is laid out again after each switch.
    Layout();
    GetSizer()->Fit(this);
}

void dlg_tcp::takeFields()
{
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(ID_ADDRESS)))
        address = field->GetValue();
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(ID_PORT)))
        port = field->GetValue();
}

void dlg_tcp::sendTestSquare()
{
    // The connection runs on a worker behind a window with Cancel: an
    // address that does not answer held the dialog for the connection's
    // whole limit. The test owns its port, since a cancelled one may
    // outlive this call; once cancelled, nothing more reaches the cutter.
    struct Test {
        Com com;
        bool sent = false;
        wxString error;
    };
    auto test = std::make_shared<Test>();
    test->com.setDeviceType(Com::deviceTcp);
    test->com.setCuttingTimeout();
    test->com.setTcpIP(address);
    test->com.setTcpPort(port);
    test->com.setConnectTimeout(connectTimeoutMs);
    // The lambda captures the shared pointer by value and not this, so a worker that goes on after
    // a cancel touches neither the dialog nor a dead stack frame.
    const cWorkerWait::End end = cWorkerWait::run(
        this, wxString::Format(texts->_TR(kTextSending), address, port), [test](const std::atomic<bool>& cancel) {
            Com& com = test->com;
            com.setCancelFlag(&cancel);
            const bool opened = com.open();
            if (opened)
                com.write(wxString::FromAscii(kTestSquare));
            // close reports any failure since open and keeps its text.
            test->sent = com.close() && opened && !com.isError();
            test->error = com.getErrorText();
            // test->com can outlive the flag it was lent, so the pointer is taken back before the
            // worker function ends.
            com.setCancelFlag(nullptr);
        });
    // After a cancel the worker may still be writing sent and error, so they are read only past
    // this return.
    if (end == cWorkerWait::End::cancelled)
        return; // the operator stopped the test
    const wxString message = test->sent ? texts->_TR(kTextSent)
                                        : wxString::Format(texts->_TR(kTextNotSent), address, port, test->error);
    wxMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

void dlg_tcp::OnButton(wxCommandEvent& event)
{
    // Comes before the branch because both paths use the members: the getters after OK, and the
    // connection in the test.
    takeFields();
    if (event.GetId() == ID_OK)
        EndModal(1);
    else if (event.GetId() == ID_TEST)
        sendTestSquare();
}

} // namespace trv::dialogs

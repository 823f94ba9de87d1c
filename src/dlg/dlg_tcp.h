#pragma once
// trv::dialogs::dlg_tcp: the address and port of a TCP target (a network
// cutter, or the spooler). The caller configures it, shows it modally and
// reads getIP and getPort back; the dialog keeps no settings and writes no
// file. With useTest(true) a Test button connects to the typed address and
// port, sends a 10 mm HP-GL test square and disconnects; the dialog stays
// open. Address and port are text and are not checked here: what the
// connection refuses ends the test with a message naming the address, the
// port and the reason, never with the "sent" message.
//
// OK (the only way out) ends the modal loop with 1. The fields are taken
// when OK or Test is pressed; until then getIP and getPort give what the
// caller set (127.0.0.1 and 9100 by default).
//
// Main thread only; the test connects on a worker while a window with
// Cancel waits for it (at most the connection's overall limit); Cancel ends
// the test without a message.

#include <wx/dialog.h>

#include <memory>

class WXDLLIMPEXP_FWD_CORE wxButton;

namespace trv {

class cGuiHelper;

namespace dialogs {

class dlg_tcp : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_ADDRESS = 4100;
    static constexpr int ID_PORT = 4101;
    static constexpr int ID_TEST = 4102;
    static constexpr int ID_OK = 4103;

    // The bytes of the test square: 400 x 400 plotter units, no line end.
    static const char* const kTestSquare;

    dlg_tcp(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxCAPTION);
    ~dlg_tcp() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    void setIP(const wxString& ip);
    void setPort(const wxString& port);
    // Shows (true) or hides (false) the Test button.
    void useTest(bool on);
    // Kept for the caller; the test square is the same for every cutter.
    void setManufacturer(const wxString& name) { manufacturer = name; }
    void setPlotter(const wxString& name) { plotter = name; }
    wxString getIP() const { return address; }
    wxString getPort() const { return port; }

    // The connection's overall limit of a test, in ms (15 s by default).
    void setConnectTimeout(int ms) { connectTimeoutMs = ms; }

private:
    void CreateControls();
    void takeFields();
    void sendTestSquare();
    void OnButton(wxCommandEvent& event);

    wxString address;
    wxString port;
    wxString manufacturer;
    wxString plotter;
    wxButton* testButton = nullptr;
    std::unique_ptr<cGuiHelper> texts;
    int connectTimeoutMs = 15000;

    wxDECLARE_CLASS(dlg_tcp);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

/*
 * Shows the setup dialog of one cutter and writes what the operator accepts to the spooler's
 * configuration. Create builds the controls, then initControls loads the stored settings into
 * m_settings, fills the port list and shows both. While the dialog is open, OnChoice keeps
 * m_settings and the serial controls in step with the chosen port and handshake. OK runs
 * applyControls, which copies the controls into m_settings and saves them; a refused name keeps
 * the dialog open. The controls are reached by window id, so they must exist before anything reads
 * or fills them.
 */
#include "spooler/dlg_setupdevice.h"

#include "device/com.h"
#include "device/port_list.h"
#include "spooler/dlg_setupspooler.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace spooler {

namespace {

// Borrowed pointers shared by every dialog of the process; nothing here frees them, so whatever
// they point to must outlive their use in fillPortList.
const trv::PortListSources* gPortSources = nullptr;
trv::UsbLib* gPortUsb = nullptr;

// Bauds, databits and stopbits are stored as the number an entry shows, so their order is free.
// Parities and handshakes are stored as the index, so reordering those two tables would change the
// meaning of saved devices.
const wxString kBauds[] = {"600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
const wxString kParities[] = {"NON", "ODD", "EVEN"};
const wxString kDatabits[] = {"7", "8"};
const wxString kStopbits[] = {"1", "2"};
const wxString kHandshakes[] = {"Hardware (RTS/CTS)", "Software (XON/XOFF)", "None"};
// The position of "None" in kHandshakes; both must change together.
constexpr int kNoHandshake = 2;

// The device types the dialog stores (trv::Com::DeviceType).
constexpr int kSerial = 1;
constexpr int kUsb = 2;
constexpr int kNetwork = 6;

// N is deduced from the table, so the count given to wxChoice follows when an entry is added.
template <std::size_t N>
wxChoice* newChoice(wxWindow* parent, int id, const wxString (&entries)[N])
{
    return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, static_cast<int>(N), entries);
}

// Selects the entry at index when there is one; otherwise none.
void selectIndex(wxChoice* choice, int index)
{
    // The index comes from the stored settings and may be out of range: with the three parities, 2
    // selects "EVEN" while 3 or -1 selects nothing.
    choice->SetSelection(index >= 0 && static_cast<unsigned>(index) < choice->GetCount() ? index : wxNOT_FOUND);
}

} // namespace

// One list for all dialogs, rebuilt by each fillPortList; applyControls looks up the USB values of
// the chosen port in it.
std::list<trv::COMINFO> dlg_setupdevice::portList;

wxIMPLEMENT_DYNAMIC_CLASS(dlg_setupdevice, wxDialog);

// Takes effect for dialogs created afterwards, because the ports are listed during Create.
void dlg_setupdevice::setPortListSources(const trv::PortListSources* sources, trv::UsbLib* usb)
{
    gPortSources = sources;
    gPortUsb = usb;
}

dlg_setupdevice::dlg_setupdevice(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& deviceName,
                                 const wxString& configPath)
    : m_deviceName(deviceName), m_givenName(deviceName), m_configPath(configPath.empty() ? getConfigPath() : configPath)
{
    // Silences wxWidgets log messages until the constructor returns, the port search and the
    // reading of the configuration included.
    wxLogNull quiet;
    portList.clear();
    Create(parent, id, title, pos, size, style);
}

bool dlg_setupdevice::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // Still empty when the object was default-constructed, as wxWidgets' dynamic creation does,
    // and Create is called separately.
    if (m_configPath.empty())
        m_configPath = getConfigPath();
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // OnButton never skips the event, so wxDialog's own handling of these buttons does not run and
    // the dialog ends with the codes OnButton chooses.
    Bind(wxEVT_BUTTON, &dlg_setupdevice::OnButton, this, ID_OK);
    Bind(wxEVT_BUTTON, &dlg_setupdevice::OnButton, this, ID_CANCEL);
    Bind(wxEVT_CHOICE, &dlg_setupdevice::OnChoice, this, ID_HANDSHAKE);
    Bind(wxEVT_CHOICE, &dlg_setupdevice::OnChoice, this, ID_PORT);
    initControls();
    return true;
}

void dlg_setupdevice::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* panel = new wxPanel(this, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    top->Add(panel, 1, wxGROW);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(column);
    auto label = [panel](const wxString& text) { return new wxStaticText(panel, ID_LABEL, text); };
    const int cell = wxGROW | wxALL;

    column->Add(label("Device name:"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    auto* name = new wxTextCtrl(panel, ID_NAME);
    column->Add(name, 0, cell, 5);
    column->Add(label("Output device:"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    column->Add(new wxChoice(panel, ID_PORT), 0, cell, 5);

    auto* line = new wxFlexGridSizer(2, 0, 0);
    line->AddGrowableCol(0);
    line->AddGrowableCol(1);
    column->Add(line, 0, wxGROW);
    line->Add(label("Baud:"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    line->Add(label("Parity:"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    line->Add(newChoice(panel, ID_BAUD, kBauds), 0, cell, 5);
    line->Add(newChoice(panel, ID_PARITY, kParities), 0, cell, 5);
    line->Add(label("Databits:"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    line->Add(label("Stopbits:"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    line->Add(newChoice(panel, ID_DATABITS, kDatabits), 0, cell, 5);
    line->Add(newChoice(panel, ID_STOPBITS, kStopbits), 0, cell, 5);

    auto* handshakeLabel = new wxFlexGridSizer(2, 0, 0);
    column->Add(handshakeLabel, 0, wxGROW);
    handshakeLabel->Add(label("Handshake:"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    auto* handshake = new wxFlexGridSizer(2, 0, 0);
    column->Add(handshake, 0, wxGROW);
    handshake->Add(newChoice(panel, ID_HANDSHAKE, kHandshakes), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The tick boxes are children of the static box rather than of the panel; FindWindow searches
    // descendants at every depth, so their ids are still found from the dialog.
    auto* lines = new wxStaticBoxSizer(new wxStaticBox(panel, wxID_ANY, " "), wxHORIZONTAL);
    handshake->Add(lines, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    for (const auto& [id, text] : {std::pair{ID_RTS, "RTS"}, {ID_CTS, "CTS"}, {ID_DTR, "DTR"}, {ID_DSR, "DSR"}})
        lines->Add(new wxCheckBox(lines->GetStaticBox(), id, text), 0, wxALL, 3);

    top->Add(createOkCancel(this), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    name->SetFocus();
}

void dlg_setupdevice::initControls()
{
    // A new device: no port, 9600 8N1, RTS/CTS with RTS, CTS and DTR on, USB
    // ids 0 and pipes 129 and 1, a network cutter at 127.0.0.1:9100.
    m_settings = deviceSettings::forDialog();
    // The order matters: loadDevice takes the network address from the defaults set just before,
    // and the port list must be filled before the stored port can be selected in it.
    loadDevice();
    fillPortList();

    const deviceSettings& s = m_settings;
    // ChangeValue sets the text without sending a text event.
    static_cast<wxTextCtrl*>(FindWindow(ID_NAME))->ChangeValue(m_deviceName);
    auto* port = static_cast<wxChoice*>(FindWindow(ID_PORT));
    // A stored port that is not listed now gives wxNOT_FOUND and leaves the choice empty;
    // applyControls then keeps the stored value. The same holds for a stored baud such as 14400,
    // which kBauds lacks.
    port->SetSelection(port->FindString(s.portName, true));
    auto* baud = static_cast<wxChoice*>(FindWindow(ID_BAUD));
    baud->SetSelection(baud->FindString(wxString::Format("%d", s.baud), true));
    selectIndex(static_cast<wxChoice*>(FindWindow(ID_PARITY)), s.parity);
    auto* databits = static_cast<wxChoice*>(FindWindow(ID_DATABITS));
    databits->SetSelection(databits->FindString(wxString::Format("%d", s.databits), true));
    auto* stopbits = static_cast<wxChoice*>(FindWindow(ID_STOPBITS));
    stopbits->SetSelection(stopbits->FindString(wxString::Format("%d", s.stopbits), true));
    selectIndex(static_cast<wxChoice*>(FindWindow(ID_HANDSHAKE)), s.handshake);
    showLines();
    updateSerialControls();
}

void dlg_setupdevice::loadDevice()
{
    // Without a file or an element of that name the defaults stay. A key
    // that the element lacks (an older version wrote it) is shown as the
    // device thread runs the cutter without it, so that OK without a change
    // keeps the line as it is; the network address stays the dialog's.
    deviceSettings inEffect = deviceSettings::forThread();
    inEffect.tcpIp = m_settings.tcpIp;
    // inEffect replaces the settings only when the element was read, so values from a failed read
    // are dropped with it.
    if (cSpoolerConfig(m_configPath).readDevice(m_deviceName, inEffect))
        m_settings = inEffect;
}

void dlg_setupdevice::fillPortList()
{
    auto* port = static_cast<wxChoice*>(FindWindow(ID_PORT));
    port->Clear();
    portList.clear();
    trv::Com com(gPortUsb);
    com.setPortListSources(gPortSources);
    for (const trv::COMINFO& entry : trv::listPorts(com)) {
        // Names differing only in case are one port to the user.
        bool listed = false;
        // With "COM3" and "com3" reported, only the first goes into the choice and into portList,
        // so both hold the same names and a lookup by the chosen text finds its entry.
        for (unsigned i = 0; i < port->GetCount() && !listed; ++i)
            listed = port->GetString(i).IsSameAs(entry.name, false);
        if (listed)
            continue;
        port->Append(entry.name);
        portList.push_back(entry);
    }
}

void dlg_setupdevice::showLines()
{
    const deviceSettings& s = m_settings;
    for (const auto& [id, on] : {std::pair{ID_RTS, s.rts}, {ID_CTS, s.cts}, {ID_DTR, s.dtr}, {ID_DSR, s.dsr}})
        static_cast<wxCheckBox*>(FindWindow(id))->SetValue(on != 0);
}

wxString dlg_setupdevice::selectedPort() const
{
    const auto* port = static_cast<const wxChoice*>(FindWindow(ID_PORT));
    return port->GetSelection() == wxNOT_FOUND ? wxString() : port->GetStringSelection();
}

void dlg_setupdevice::updateSerialControls()
{
    const wxString entry = selectedPort();
    // Serial values can be edited only for a serial port that does not use the Windows settings;
    // with no port selected the text is empty and they are disabled.
    const bool serial = (entry.Contains("COM") || entry.Contains("/dev")) && !m_settings.useWindowsSetting;
    // Relies on the ids from ID_BAUD to ID_DSR being consecutive and each belonging to an existing
    // control, since FindWindow's result is used unchecked.
    for (int id = ID_BAUD; id <= ID_DSR; ++id)
        FindWindow(id)->Enable(serial);
}

void dlg_setupdevice::OnChoice(wxCommandEvent& event)
{
    deviceSettings& s = m_settings;
    if (event.GetId() == ID_PORT) {
        updateSerialControls();
        if (selectedPort().Contains("TCP")) {
            // A child of this dialog: it goes when the dialog goes.
            auto* tcp = new dlg_tcp(this, wxID_ANY, "TCP/IP", wxDefaultPosition, wxDefaultSize, wxCAPTION);
            tcp->setIP(s.tcpIp);
            tcp->setPort(s.tcpPort);
            tcp->ShowModal();
            // The address goes into m_settings only; it reaches the configuration when OK saves
            // the device.
            s.tcpIp = tcp->getIP();
            s.tcpPort = tcp->getPort();
        }
        return;
    }
    const int handshake = static_cast<wxChoice*>(FindWindow(ID_HANDSHAKE))->GetSelection();
    if (handshake == kNoHandshake) {
        // "None" switches all four lines off. Either other handshake switches RTS and DTR on and
        // leaves CTS and DSR alone, so going from "None" to hardware gives RTS and DTR on, CTS and
        // DSR off.
        s.dtr = s.dsr = s.rts = s.cts = 0;
    } else if (handshake >= 0) {
        s.rts = 1;
        s.dtr = 1;
    }
    showLines();
}

void dlg_setupdevice::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == ID_OK) {
        // An empty text means there is nothing to object to; otherwise it is the message to show,
        // and the dialog stays open for another name.
        const wxString refusal = applyControls();
        if (!refusal.empty()) {
            // Stored, the other device's element would take this one's port
            // and its jobs would go to this cutter; a name that shows as
            // nothing could not be told from another in the window.
            m_deviceName = m_givenName;
            wxMessageBox(refusal, "Trelvic Spooler", wxOK | wxCENTRE, this);
            auto* name = static_cast<wxTextCtrl*>(FindWindow(ID_NAME));
            name->SetFocus();
            name->SelectAll();
            return;
        }
        // ShowModal returns 1 after OK and 0 after Cancel. An empty name also ends with 1,
        // although applyControls saved nothing then.
        EndModal(1);
    } else {
        EndModal(0);
    }
}

wxString dlg_setupdevice::applyControls()
{
    m_deviceName = static_cast<wxTextCtrl*>(FindWindow(ID_NAME))->GetValue();
    if (m_deviceName.empty())
        return wxString();
    if (shownDeviceName(m_deviceName).empty())
        return kBlankNameText;
    deviceSettings& s = m_settings;
    // A choice without a selection (a stored value none of its entries
    // shows) keeps the stored value.
    auto number = [this](int id, int& out) {
        // Takes the number the entry shows, not its position: "9600" stores 9600, although its
        // index is 4.
        long value = 0;
        const auto* choice = static_cast<const wxChoice*>(FindWindow(id));
        if (choice->GetSelection() != wxNOT_FOUND && choice->GetStringSelection().ToLong(&value))
            out = static_cast<int>(value);
    };
    // Takes the position: "EVEN" stores 2, which selectIndex turns back into the same entry.
    auto index = [this](int id, int& out) {
        const int selected = static_cast<const wxChoice*>(FindWindow(id))->GetSelection();
        if (selected != wxNOT_FOUND)
            out = selected;
    };
    auto ticked = [this](int id) { return static_cast<const wxCheckBox*>(FindWindow(id))->GetValue() ? 1 : 0; };
    number(ID_BAUD, s.baud);
    index(ID_PARITY, s.parity);
    number(ID_DATABITS, s.databits);
    number(ID_STOPBITS, s.stopbits);
    index(ID_HANDSHAKE, s.handshake);
    // Disabled boxes keep their ticks and are read too, so the line settings are saved along with
    // a USB or network port.
    s.rts = ticked(ID_RTS);
    s.cts = ticked(ID_CTS);
    s.dtr = ticked(ID_DTR);
    s.dsr = ticked(ID_DSR);

    // The entry's words, tested in this order, a later match winning;
    // without an entry, or with the stored one (the choice left as it was
    // shown), the stored port, type and USB values stay.
    const wxString entry = selectedPort();
    if (entry != s.portName) {
        // The loop has no break, which is what lets the later word win: an entry with both "-USB"
        // and "/dev" first gets kUsb, then ends as kSerial.
        for (const auto& [word, type] : {std::pair{"-USB", kUsb}, {"usb#vid", kUsb}, {"/dev", kSerial},
                                         {"TCP/IP", kNetwork}}) {
            if (entry.Contains(word)) {
                s.portName = entry;
                s.deviceType = type;
            }
        }
        if (entry.Contains("usb#vid")) {
            // The ids and pipes are not part of the entry's text, so they come from the list entry
            // of the same name. Names in portList are unique, so the first match is enough.
            for (const trv::COMINFO& info : portList) {
                if (info.name == entry) {
                    s.vendorId = info.vendorId;
                    s.productId = info.productId;
                    s.inPipe = info.extra1;
                    s.outPipe = info.extra2;
                    break;
                }
            }
        }
    }
    return saveDevice() == saveResult::nameTaken ? wxString(kNameTakenText) : wxString();
}

saveResult dlg_setupdevice::saveDevice()
{
    // Passes the name the dialog was opened with beside the typed one; m_givenName stays unchanged
    // through refused attempts, so every retry starts from the same device.
    return cSpoolerConfig(m_configPath).saveDevice(m_deviceName, m_settings, m_givenName);
}

} // namespace spooler

#pragma once
// spooler::dlg_setupdevice: one cutter of the spooler — its name, its output
// device (a serial port, a USB device, a Summa USB unit or a network cutter)
// and the serial line — read from and written to its device element of the
// spooler's config.xml. Picking "TCP/IP" asks for the network cutter's
// address and port at once. ShowModal gives 1 after OK (the element then
// written, unless the name was left empty) and 0 after Cancel. OK with the
// name of another device (as the window shows it, trailing blanks aside) or
// with blanks alone says so and keeps the dialog open: two devices can
// never be taken for each other.
//
// Main thread only.

#include "device/comminfo.h"
#include "spooler/spooler_config.h"

#include <wx/dialog.h>

#include <list>

namespace trv {
class UsbLib;
struct PortListSources;
} // namespace trv

namespace spooler {

class dlg_setupdevice : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(dlg_setupdevice);

public:
    enum {
        ID_PANEL = 3201,
        ID_NAME = 3202,
        ID_PORT = 3203,
        ID_BAUD = 3204,
        ID_PARITY = 3205,
        ID_DATABITS = 3206,
        ID_STOPBITS = 3207,
        ID_HANDSHAKE = 3208,
        ID_RTS = 3209,
        ID_CTS = 3210,
        ID_DTR = 3211,
        ID_DSR = 3212,
        ID_LABEL = 5105,
        ID_OK = 5100,
        ID_CANCEL = 5101,
    };

    // One entry a dialog built last put into its output-device choice, in
    // the same order; kept after the dialog goes.
    static std::list<trv::COMINFO> portList;

    // Where the port list looks (tests: a fake dev/ tree and USB list) and
    // the USB calls its Summa probes use; null for the machine's own. Not
    // owned; they must outlive every dialog built meanwhile.
    static void setPortListSources(const trv::PortListSources* sources, trv::UsbLib* usb);

    dlg_setupdevice() = default;
    // deviceName: the device element to edit; empty for a new device.
    // configPath: the settings file (empty: the spooler's own).
    dlg_setupdevice(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                    const wxSize& size, long style, const wxString& deviceName,
                    const wxString& configPath = wxString());
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    // The name in the name field when OK was pressed (empty or not); the
    // name the dialog was given until then. Names are compared as the
    // window shows them (sameDeviceName): one that shows as another
    // device's is taken, and one of blanks alone names nothing.
    static constexpr const char* kNameTakenText =
        "Error: Another device already has this name. Please choose a name of its own.";
    static constexpr const char* kBlankNameText =
        "Error: A device name of blanks alone cannot be told from another. Please type a name.";
    const wxString& getDeviceName() const { return m_deviceName; }
    const deviceSettings& getSettings() const { return m_settings; }

private:
    void CreateControls();
    void initControls();
    void loadDevice();
    void fillPortList();
    void updateSerialControls();
    // Why the name cannot be stored (nothing stored then): it shows as
    // another device's, or as nothing. Empty when it was stored, or when the
    // field was left empty.
    wxString applyControls();
    saveResult saveDevice();
    void OnChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    // The entry selected in the output-device choice; empty without one.
    wxString selectedPort() const;
    void showLines();

    deviceSettings m_settings;
    wxString m_deviceName;
    wxString m_givenName; // the device's name when the dialog opened; empty for a new one
    wxString m_configPath;
};

} // namespace spooler

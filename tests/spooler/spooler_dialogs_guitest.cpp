// The spooler's setup dialog, the TCP/IP dialog and the device setup
// dialog, answered through the toolkit's modal-dialog hook as a user would.
#include "spooler/dlg_setupdevice.h"
#include "spooler/dlg_setupspooler.h"
#include "spooler/trelvic_spooler.h"

#include "tests/app/dialog_script.h"
#include "tests/dlg/plotter_ports.h"
#include "tests/spooler/spooler_fixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stdpaths.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

namespace {

using spooler::dlg_setupdevice;
using spooler::dlg_setupspooler;
using spooler::dlg_tcp;
using trv::test::DialogScript;

// Sends the button's click straight to the dialog, without mouse or focus. The handler has run
// when this returns, so a test can look at the dialog's state right after the call.
void press(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    // A handler that asks the event for its source gets the button, as with a real click.
    click.SetEventObject(dialog.FindWindow(id));
    dialog.ProcessWindowEvent(click);
}

// The texts and pictures come from the staged tree's res.pkg.
class SpoolerDialogsTest : public trv::test::SpoolerTest {
protected:
    // The install prefix and the application name belong to the whole process, so the old values
    // are saved before they are replaced. The base runs first because it prepares the test's
    // folders.
    void SetUp() override
    {
        SpoolerTest::SetUp();
        m_oldPrefix = wxStandardPaths::Get().GetInstallPrefix();
        m_oldName = wxTheApp->GetAppName();
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(trv::test::stageDir().string()));
        wxTheApp->SetAppName("Trelvic2"); // as the spooler's application sets it
    }
    // Undoes SetUp in reverse order; without it the staged prefix and the name would leak into the
    // tests that run later in the same process.
    void TearDown() override
    {
        wxTheApp->SetAppName(m_oldName);
        wxStandardPaths::Get().SetInstallPrefix(m_oldPrefix);
        SpoolerTest::TearDown();
    }
    wxString configFile() const { return wxString::FromUTF8(configPath().string()); }
    wxString m_oldPrefix;
    wxString m_oldName;
};

TEST_F(SpoolerDialogsTest, SpoolerSetupShowsDefaultsAndWritesItsKeysOnOk)
{
    {
        // The test has written no config.xml yet, so the values checked below are the dialog's own
        // defaults.
        dlg_setupspooler dialog(nullptr, wxID_ANY, "Setup spooler", wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE, configFile());
        wxPropertyGrid* grid = dialog.getGrid();
        EXPECT_EQ(grid->GetPropertyValueAsLong("Listen on port:"), 3500);
        EXPECT_EQ(grid->GetPropertyValueAsLong("Buffersize:"), 2048);
        EXPECT_EQ(grid->GetPropertyValueAsLong("Delete finished jobs older than x days:"), 0);
        EXPECT_EQ(grid->GetPropertyValueAsString("Barcode server folder:"), "");
        // The script has to exist before ShowModal: its act presses the button that ends the modal
        // loop, and without it the call would wait for a user.
        DialogScript script;
        script.act = [](wxDialog& d) { press(d, dlg_setupspooler::ID_OK); };
        // The dialog ends with its own results, 1 for OK and 0 for Cancel, not with the toolkit's
        // wxID values.
        EXPECT_EQ(dialog.ShowModal(), 1);
    }
    // The result is checked twice: through the config reader, and in the raw text, which also pins
    // the spelling of the elements. A reader and writer sharing the same wrong key would pass the
    // first check alone.
    spooler::spoolerSettings keys;
    ASSERT_TRUE(spooler::cSpoolerConfig(configFile()).readSpooler(keys));
    EXPECT_EQ(keys.listenPort, "3500");
    EXPECT_EQ(keys.bufferSize, 2048);
    EXPECT_EQ(keys.daysUntilDelete, 0);
    const std::string written = readFile(configPath());
    // The barcode folder is empty, so its element is matched only up to its name; both a
    // self-closed element and an open and close pair pass.
    for (const char* key : {"<listenport>3500</listenport>", "<buffersize>2048</buffersize>",
                            "<daysuntildelete>0</daysuntildelete>", "<barcodefolder"})
        EXPECT_NE(written.find(key), std::string::npos) << key;

    // Cancel leaves the file as it was, whatever was typed.
    dlg_setupspooler dialog(nullptr, wxID_ANY, "Setup spooler", wxDefaultPosition, wxDefaultSize,
                            wxDEFAULT_DIALOG_STYLE, configFile());
    // 512 differs from the stored 2048, so a write on Cancel would show in the comparison of the
    // whole file.
    dialog.getGrid()->SetPropertyValue("Buffersize:", 512L);
    DialogScript script;
    script.act = [](wxDialog& d) { press(d, dlg_setupspooler::ID_CANCEL); };
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_EQ(readFile(configPath()), written);
}

TEST_F(SpoolerDialogsTest, ConfigureSpoolerMovesTheJobServerAtOnce)
{
    // Port 0 leaves the choice of a free port to the system, so the test needs no fixed number to
    // start with.
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", "");
    auto* window = new spooler::TrelvicSpooler(nullptr, m_context, [](const wxString&) {});
    // This number was free a moment ago; the dialog is to move the server to it.
    const int port = trv::test::refusedPort();
    {
        DialogScript script;
        // The lambda captures port by reference, which holds because the menu command runs the
        // dialog to its end before ProcessWindowEvent returns.
        script.act = [&](wxDialog& d) {
            static_cast<dlg_setupspooler&>(d).getGrid()->SetPropertyValue("Listen on port:", static_cast<long>(port));
            press(d, dlg_setupspooler::ID_OK);
        };
        wxCommandEvent command(wxEVT_MENU, spooler::ID_CONFIGURE_SPOOLER);
        window->ProcessWindowEvent(command);
        // Exactly one dialog: a message box about a failed move would count as a second one. The
        // assertion also protects the index below.
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].title, "Setup spooler");
    }
    ASSERT_TRUE(window->getCore().getServer()->isListening());
    EXPECT_EQ(window->getCore().getServer()->getPort(), port);
    // The title must follow the move as well; for port 40001 it ends with " : 40001".
    EXPECT_TRUE(window->GetTitle().EndsWith(wxString::Format(" : %d", port))) << window->GetTitle();
    // Destroy only schedules a top-level window for deletion; the idle pass after it deletes the
    // window while the test's folders and context still exist.
    window->Destroy();
    wxTheApp->ProcessIdle();
}

TEST_F(SpoolerDialogsTest, TcpDialogHandsBackWhatWasTyped)
{
    dlg_tcp dialog(nullptr, wxID_ANY, "TCP/IP");
    EXPECT_EQ(dialog.getIP(), "127.0.0.1");
    EXPECT_EQ(dialog.getPort(), "9100");
    EXPECT_EQ(dialog.FindWindow(dlg_tcp::ID_TAKE)->GetLabel(), "OK");
    dialog.setIP("10.0.0.5");
    dialog.setPort("9100");
    {
        DialogScript script;
        script.act = [](wxDialog& d) {
            // ChangeValue sends no text event, so the dialog has to read its fields when the
            // button is pressed; tracking edits through events would miss this text.
            static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_ADDRESS))->ChangeValue(" 192.168.1.9 ");
            static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_PORT))->ChangeValue("abc");
            press(d, dlg_tcp::ID_TAKE);
        };
        EXPECT_EQ(dialog.ShowModal(), 1);
    }
    EXPECT_EQ(dialog.getIP(), " 192.168.1.9 "); // as typed, blanks included
    // The port is handed back as text and is not checked for digits here.
    EXPECT_EQ(dialog.getPort(), "abc");

    // Closed another way: what it was given.
    dialog.setIP("10.0.0.7");
    dialog.setPort("9101");
    DialogScript script;
    // EndModal goes round the button's handler, so the typed address is never taken over and the
    // getters still give the values set before.
    script.act = [](wxDialog& d) {
        static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_ADDRESS))->ChangeValue("typed");
        d.EndModal(wxID_CANCEL);
    };
    dialog.ShowModal();
    EXPECT_EQ(dialog.getIP(), "10.0.0.7");
    EXPECT_EQ(dialog.getPort(), "9101");
}

// --- the device setup dialog -------------------------------------------------------------------

// Over a port list of our own: /dev/ttyS0 and /dev/ttyUSB0, one USB cutter,
// "TCP/IP" and the Summa unit 2.
class DeviceDialogTest : public SpoolerDialogsTest {
protected:
    // The port tree lives in the test's folder, so the base goes first. The dialog class is given
    // bare pointers into the tree, which therefore has to stay alive until TearDown takes them
    // back.
    void SetUp() override
    {
        SpoolerDialogsTest::SetUp();
        ports = std::make_unique<trv::test::PortTree>(path("ports"));
        // The USB cutter once more under a name in other case: listed once.
        ports->usbList.add(0x0b4d, 0x110a, "ce6000-60");
        dlg_setupdevice::setPortListSources(&ports->sources, &ports->usb);
    }
    void TearDown() override
    {
        // The tree is destroyed only with the fixture, after this, so the dialog class is never
        // left with pointers into a dead tree.
        dlg_setupdevice::setPortListSources(nullptr, nullptr);
        SpoolerDialogsTest::TearDown();
    }

    // An empty name opens the dialog for a new device, another name for that device in config.xml.
    // The dialog is built but not shown, so its controls can be read and changed without a modal
    // loop.
    std::unique_ptr<dlg_setupdevice> open(const wxString& name)
    {
        return std::make_unique<dlg_setupdevice>(nullptr, wxID_ANY, "Setup device", wxDefaultPosition,
                                                 wxDefaultSize, wxDEFAULT_DIALOG_STYLE, name, configFile());
    }
    static wxChoice* choice(wxDialog& d, int id) { return static_cast<wxChoice*>(d.FindWindow(id)); }
    static bool ticked(wxDialog& d, int id) { return static_cast<wxCheckBox*>(d.FindWindow(id))->GetValue(); }
    // Picks the first output device whose name starts with prefix, as the
    // user does.
    static void pick(wxDialog& d, const wxString& prefix)
    {
        // Picking "TCP/IP" opens the TCP/IP dialog from inside the event below, so a DialogScript
        // that answers it must be active before this is called with that prefix.
        wxChoice* ports = choice(d, dlg_setupdevice::ID_PORT);
        for (unsigned i = 0; i < ports->GetCount(); ++i) {
            if (ports->GetString(i).StartsWith(prefix)) {
                ports->SetSelection(static_cast<int>(i));
                // SetSelection sends no event, so the choice event is sent by hand; without it the
                // dialog would not react to the new entry.
                wxCommandEvent event(wxEVT_CHOICE, dlg_setupdevice::ID_PORT);
                event.SetInt(static_cast<int>(i));
                d.ProcessWindowEvent(event);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << prefix;
    }
    // Gives the common state of the serial controls and fails the test when they differ. With
    // eight enabled and one disabled, any is true and all is false, so the comparison reports it.
    static bool serialEnabled(wxDialog& d)
    {
        bool any = false, all = true;
        // Relies on the ids from ID_BAUD to ID_DSR being consecutive; an id put between them joins
        // the check.
        for (int id = dlg_setupdevice::ID_BAUD; id <= dlg_setupdevice::ID_DSR; ++id) {
            // IsThisEnabled asks for the control's own state, so a disabled parent does not hide a
            // difference between the controls.
            any = any || d.FindWindow(id)->IsThisEnabled();
            all = all && d.FindWindow(id)->IsThisEnabled();
        }
        EXPECT_EQ(any, all) << "the nine serial controls go together";
        return all;
    }
    // Names the device, picks prefix (answering the TCP/IP dialog with
    // address and port when it opens) and presses OK.
    int addDevice(const wxString& name, const wxString& prefix, const wxString& address = wxString(),
                  const wxString& port = wxString())
    {
        auto dialog = open(wxString());
        DialogScript script;
        // Runs once for the setup dialog and, when pick opens the TCP/IP dialog, a second time
        // nested inside the first. For "TCP/IP" the order is: name set, entry picked, address and
        // port typed and taken, then OK on the setup dialog.
        script.act = [&](wxDialog& d) {
            // The type of the dialog tells the two calls apart. The defaults are checked before
            // they are overwritten, since each call of addDevice starts a new device.
            if (auto* tcp = dynamic_cast<dlg_tcp*>(&d)) {
                EXPECT_EQ(tcp->getIP(), "127.0.0.1");
                EXPECT_EQ(tcp->getPort(), "9100");
                static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_ADDRESS))->ChangeValue(address);
                static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_PORT))->ChangeValue(port);
                press(d, dlg_tcp::ID_TAKE);
                return;
            }
            static_cast<wxTextCtrl*>(d.FindWindow(dlg_setupdevice::ID_NAME))->ChangeValue(name);
            // An empty prefix leaves the entry unpicked, which is how a device without a port is
            // stored.
            if (!prefix.empty())
                pick(d, prefix);
            press(d, dlg_setupdevice::ID_OK);
        };
        const int result = dialog->ShowModal();
        // Counted anew on each call, so it speaks only of the latest device added.
        tcpShown = 0;
        for (const auto& shown : script.shown)
            tcpShown += shown.title == "TCP/IP";
        return result;
    }
    // Reads the device from the file, not from the dialog. A missing device is reported, but the
    // test goes on with the default settings.
    spooler::deviceSettings stored(const wxString& name)
    {
        spooler::deviceSettings s;
        EXPECT_TRUE(spooler::cSpoolerConfig(configFile()).readDevice(name, s)) << name;
        return s;
    }

    std::unique_ptr<trv::test::PortTree> ports;
    int tcpShown = 0;
};

// A new device on a fresh system: nothing picked, serial controls off, the
// line defaults; OK with a name and no entry writes the golden element.
TEST_F(DeviceDialogTest, NewDeviceShowsTheDefaultsAndStoresTypeZero)
{
    {
        auto d = open(wxString());
        wxChoice* ports = choice(*d, dlg_setupdevice::ID_PORT);
        std::vector<wxString> entries;
        for (unsigned i = 0; i < ports->GetCount(); ++i)
            entries.push_back(ports->GetString(i));
        // Two tty entries, one USB cutter, "TCP/IP" and the Summa unit make five. This is an
        // assertion because the entries are indexed below; which tty comes first is left open.
        ASSERT_EQ(entries.size(), 5u) << "the USB names differing in case are one entry";
        EXPECT_TRUE(entries[0].StartsWith("/dev/tty"));
        EXPECT_TRUE(entries[1].StartsWith("/dev/tty"));
        EXPECT_TRUE(entries[2].StartsWith("usb#vid_0b4d&pid_110a#"));
        EXPECT_EQ(entries[3], "TCP/IP");
        EXPECT_EQ(entries[4], "Summa-USB 2");
        // The shared port list must have as many entries as the choice shows.
        EXPECT_EQ(dlg_setupdevice::portList.size(), 5u);
        EXPECT_EQ(ports->GetSelection(), wxNOT_FOUND);
        EXPECT_FALSE(serialEnabled(*d));
        EXPECT_EQ(choice(*d, dlg_setupdevice::ID_BAUD)->GetStringSelection(), "9600");
        EXPECT_EQ(choice(*d, dlg_setupdevice::ID_DATABITS)->GetStringSelection(), "8");
        EXPECT_EQ(choice(*d, dlg_setupdevice::ID_HANDSHAKE)->GetSelection(), 0);
        EXPECT_TRUE(ticked(*d, dlg_setupdevice::ID_RTS));
        EXPECT_TRUE(ticked(*d, dlg_setupdevice::ID_CTS));
        EXPECT_TRUE(ticked(*d, dlg_setupdevice::ID_DTR));
        EXPECT_FALSE(ticked(*d, dlg_setupdevice::ID_DSR));
        EXPECT_EQ(d->getSettings().tcpIp, "127.0.0.1");
        EXPECT_EQ(d->getSettings().tcpPort, "9100");
        // For review: while TRV_DIALOG_SHOTS names a folder, the dialog is
        // shown and grabbed as dlg_setupdevice.png (scripts/grab_window.py).
        wxString folder, grabber;
        // Both variables have to be set; a normal run skips this block and shows no window.
        if (wxGetEnv("TRV_DIALOG_SHOTS", &folder) && wxGetEnv("TRV_GRAB_WINDOW", &grabber)) {
            d->Show();
            // About 0.8 seconds, 80 rounds of 10 ms, in which pending events are handled so that
            // the window is placed and painted before its rectangle is read.
            for (int i = 0; i < 80; ++i) {
                wxTheApp->Yield(true);
                wxMilliSleep(10);
            }
            const wxRect r = d->GetScreenRect();
            // The call waits for the grabber to end; otherwise the dialog could be hidden before
            // the picture is taken.
            wxExecute(wxString::Format("python3 \"%s\" %d %d %d %d \"%s/dlg_setupdevice.png\"", grabber, r.x, r.y,
                                       r.width, r.height, folder),
                      wxEXEC_SYNC);
            d->Hide();
        }
    }
    // The dialog above was dropped without OK, so the file holds only what this second dialog
    // stores.
    EXPECT_EQ(addDevice("Plotter", wxString()), 1);
    const std::string written = readFile(configPath());
    const auto golden = trv::test::fixture("spooler/device_new.xml");
    // With TRV_UPDATE_GOLDEN set, the golden file is replaced first, so the comparison below then
    // holds by itself and checks nothing.
    if (std::getenv("TRV_UPDATE_GOLDEN"))
        writeFile(golden, written);
    EXPECT_EQ(written, readFile(golden));
}

// One row for the parameterized test: the entry to pick and what must be stored for it.
struct PortPick {
    const char* name;
    const char* prefix;
    int type;
    long vendor, product, in, out;
    bool serial;
};

// The test framework finds this by argument lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const PortPick& p, std::ostream* os)
{
    *os << p.name;
}

class DevicePortPick : public DeviceDialogTest, public ::testing::WithParamInterface<PortPick> {};

// Each kind of entry: the type stored, the USB values, and whether the
// serial line can be set.
TEST_P(DevicePortPick, StoresTheEntrysKind)
{
    const PortPick& p = GetParam();
    bool serial = false;
    {
        // The first dialog only tells whether the serial controls came on, which addDevice does
        // not report. It is dropped without OK and stores nothing.
        auto d = open(wxString());
        DialogScript script; // the TCP/IP dialog, closed as it opened
        script.act = [](wxDialog& tcp) { tcp.EndModal(0); };
        pick(*d, p.prefix);
        serial = serialEnabled(*d);
    }
    EXPECT_EQ(serial, p.serial);
    EXPECT_EQ(addDevice("Cutter", p.prefix, "10.1.1.9", "9101"), 1);
    const spooler::deviceSettings s = stored("Cutter");
    // Compared by prefix because a USB entry carries more text after the part given in the row.
    EXPECT_TRUE(s.portName.StartsWith(p.prefix)) << s.portName;
    EXPECT_EQ(s.deviceType, p.type);
    EXPECT_EQ(s.vendorId, p.vendor);
    EXPECT_EQ(s.productId, p.product);
    EXPECT_EQ(s.inPipe, p.in);
    EXPECT_EQ(s.outPipe, p.out);
    const bool network = p.type == 6;
    EXPECT_EQ(tcpShown, network ? 1 : 0);
    EXPECT_EQ(s.tcpIp, network ? "10.1.1.9" : "127.0.0.1");
    EXPECT_EQ(s.tcpPort, network ? "9101" : "9100");
}

// The USB cutter stores its own ids and 0 for both pipes; the other rows keep ids of 0 with pipes
// 129 and 1. The last argument makes the row's name the end of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Entries, DevicePortPick,
    ::testing::Values(PortPick{"Serial", "/dev/ttyS0", 1, 0, 0, 129, 1, true},
                      PortPick{"SummaUnit", "Summa-USB 2", 2, 0, 0, 129, 1, false},
                      PortPick{"UsbCutter", "usb#vid_0b4d", 2, 0x0b4d, 0x110a, 0, 0, false},
                      PortPick{"Network", "TCP/IP", 6, 0, 0, 129, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The handshake choice sets the lines; UseWindowsSetting keeps the serial
// controls off for every entry and is written back.
TEST_F(DeviceDialogTest, HandshakeAndWindowsSettings)
{
    // RTS and DTR are left out, so they take their defaults, while CTS and DSR are stored against
    // theirs. That lets the handshake checks tell stored lines from default ones.
    writeConfig("", "  <device name=\"Old\"><PortName>/dev/ttyS0</PortName><DeviceType>1</DeviceType>"
                    "<CTS>0</CTS><DSR>1</DSR><UseWindowsSetting>1</UseWindowsSetting><Baud>19200</Baud>"
                    "</device>\n");
    auto d = open("Old");
    EXPECT_EQ(choice(*d, dlg_setupdevice::ID_PORT)->GetStringSelection(), "/dev/ttyS0");
    EXPECT_EQ(choice(*d, dlg_setupdevice::ID_BAUD)->GetStringSelection(), "19200");
    // The entry is a serial port, so only the stored UseWindowsSetting keeps the controls off, and
    // picking another serial port must not turn them on.
    EXPECT_FALSE(serialEnabled(*d));
    pick(*d, "/dev/ttyUSB0");
    EXPECT_FALSE(serialEnabled(*d));

    auto handshake = [&](int index) {
        choice(*d, dlg_setupdevice::ID_HANDSHAKE)->SetSelection(index);
        // The event carries no index, so the dialog has to read the selection from the choice
        // itself.
        wxCommandEvent event(wxEVT_CHOICE, dlg_setupdevice::ID_HANDSHAKE);
        d->ProcessWindowEvent(event);
        return std::vector<bool>{ticked(*d, dlg_setupdevice::ID_RTS), ticked(*d, dlg_setupdevice::ID_CTS),
                                 ticked(*d, dlg_setupdevice::ID_DTR), ticked(*d, dlg_setupdevice::ID_DSR)};
    };
    EXPECT_EQ(handshake(2), (std::vector<bool>{false, false, false, false}));
    // RTS and DTR come back ticked by default and CTS stays off as stored; DSR is off here
    // although 1 is stored.
    EXPECT_EQ(handshake(0), (std::vector<bool>{true, false, true, false}));
    // Ticked by hand to differ from the stored 0: a handler that kept the ticks would give true
    // for CTS in the next check.
    static_cast<wxCheckBox*>(d->FindWindow(dlg_setupdevice::ID_CTS))->SetValue(true);
    EXPECT_EQ(handshake(1), (std::vector<bool>{true, false, true, false})) << "the stored lines, not the ticks";

    DialogScript script;
    script.act = [](wxDialog& dialog) { press(dialog, dlg_setupdevice::ID_OK); };
    EXPECT_EQ(d->ShowModal(), 1);
    const spooler::deviceSettings s = stored("Old");
    EXPECT_TRUE(s.useWindowsSetting);
    EXPECT_EQ(s.portName, "/dev/ttyUSB0");
    // The last handshake set above was 1. The baud rate must survive too, although its control was
    // disabled all the time.
    EXPECT_EQ(s.handshake, 1);
    EXPECT_EQ(s.baud, 19200);
}

// A cleared name stores nothing and still gives 1; Cancel stores nothing.
TEST_F(DeviceDialogTest, EmptyNameOrCancelStoresNothing)
{
    writeConfig("", "  <device name=\"Old\"><PortName>TCP/IP</PortName><DeviceType>6</DeviceType></device>\n");
    const std::string before = readFile(configPath());
    auto d = open("Old");
    DialogScript script;
    script.act = [](wxDialog& dialog) {
        static_cast<wxTextCtrl*>(dialog.FindWindow(dlg_setupdevice::ID_NAME))->ChangeValue(wxString());
        press(dialog, dlg_setupdevice::ID_OK);
    };
    EXPECT_EQ(d->ShowModal(), 1);
    EXPECT_EQ(d->getDeviceName(), "");
    EXPECT_EQ(readFile(configPath()), before);

    auto again = open("Old");
    // The same script serves the second dialog; only its act is replaced. The typed name is a new
    // one, so a write on Cancel would add an element and change the file.
    script.act = [](wxDialog& dialog) {
        static_cast<wxTextCtrl*>(dialog.FindWindow(dlg_setupdevice::ID_NAME))->ChangeValue("New");
        press(dialog, dlg_setupdevice::ID_CANCEL);
    };
    EXPECT_EQ(again->ShowModal(), 0);
    EXPECT_EQ(readFile(configPath()), before);
}

// OK with the name of another device used to write into that device's
// element (its port overwritten, its jobs sent to this cutter). The dialog
// says so, stores nothing and stays, with the name to change; a name of
// its own is then stored.
TEST_F(DeviceDialogTest, TheNameOfAnotherDeviceIsRefusedAndTheDialogStays)
{
    // The empty name takes the path of a new device, "A" that of an existing one being renamed;
    // both must refuse "B". The config is written anew for each, since the round before added "C".
    for (const char* given : {"", "A"}) {
        SCOPED_TRACE(*given ? "Configure device" : "Add new machine");
        writeConfig("", "  <device name=\"A\"><PortName>TCP/IP</PortName><TcpPort>9101</TcpPort></device>\n"
                        "  <device name=\"B\"><PortName>TCP/IP</PortName><TcpPort>9102</TcpPort></device>\n");
        const std::string before = readFile(configPath());
        auto d = open(given);
        DialogScript script;
        // The message box is answered with OK here, while wxID_NONE lets the setup dialog open and
        // be driven by act.
        script.answer = [](wxDialog& dialog) { return dynamic_cast<wxMessageDialog*>(&dialog) ? wxID_OK : wxID_NONE; };
        bool stayed = false;
        std::string afterRefusal;
        // Both tries happen within one modal run. The state and the file have to be captured
        // between the two presses, because the second OK ends the dialog and writes "C".
        script.act = [&](wxDialog& dialog) {
            auto* name = static_cast<wxTextCtrl*>(dialog.FindWindow(dlg_setupdevice::ID_NAME));
            name->ChangeValue("B");
            press(dialog, dlg_setupdevice::ID_OK);
            stayed = dialog.IsModal();
            afterRefusal = readFile(configPath());
            name->ChangeValue("C");
            press(dialog, dlg_setupdevice::ID_OK);
        };
        EXPECT_EQ(d->ShowModal(), 1);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(afterRefusal, before);
        // The setup dialog and one refusal; a refusal of "C" as well would make three.
        ASSERT_EQ(script.shown.size(), 2u);
        EXPECT_EQ(script.shown[1].message, dlg_setupdevice::kNameTakenText);
        EXPECT_EQ(d->getDeviceName(), "C");
        // The two devices were given different ports, so 9102 shows that B's element was not
        // overwritten.
        EXPECT_EQ(stored("B").tcpPort, "9102");
        EXPECT_TRUE(spooler::cSpoolerConfig(configFile()).hasDevice("C"));
    }
}

} // namespace

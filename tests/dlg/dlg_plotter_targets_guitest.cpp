// The cutter setup completed: the serial line rules, the network and spooler
// targets (with dlg_tcp and the spooler's cutter list, against a fake
// spooler on loopback), the calibration button, the model's information page
// and a plug-in's setup page.

#include "tests/dlg/plotter_dialog_fixture.h"

#include "device/driver_plugin_base_list.h"
#include "dlg/dlg_tcp.h"
#include "platform/web_engine.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/stub_setup_plugin.h"

#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/fs_mem.h>
#include <wx/notebook.h>
#include <wx/webview.h>
#include <wx/xml/xml.h>

#include <chrono>
#include <map>

namespace trv::test {
namespace {

// Answers each modal dialog by its class, as the user would; records what
// was shown.
class ScriptedDialogs : public wxModalDialogHook {
public:
    // The hook sees dialogs only between these two calls, so a script has to be alive before the
    // dialog is shown and its lifetime bounds what it records.
    ScriptedDialogs() { Register(); }
    ~ScriptedDialogs() override { Unregister(); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Keyed by the class name that wxWidgets run-time type information gives, such as "dlg_tcp". A
    // dialog without an entry is still recorded, then closed with -1.
    std::map<wxString, std::function<void(wxDialog&)>> answers;
    struct Shown {
        wxString className;
        wxString title;
        wxWindow* parent;
        wxPoint position;
    };
    // In the order of opening: the setup dialog comes first, so the tests find the dialog it
    // opened at index 1.
    std::vector<Shown> shown;

protected:
    // Runs before the dialog's modal loop starts. Returning wxID_NONE lets the dialog open for
    // real; any other value would become its result without it being shown.
    int Enter(wxDialog* dialog) override
    {
        const wxString name = dialog->GetClassInfo()->GetClassName();
        shown.push_back({name, dialog->GetTitle(), dialog->GetParent(), dialog->GetPosition()});
        // Put off until the dialog's own loop runs, because an answer clicks buttons that end that
        // loop or open further dialogs. A nested dialog comes through Enter again while the outer
        // answer is still on the stack. The lambda holds this, so the script must outlive the
        // dialogs it answers.
        dialog->CallAfter([this, dialog, name] {
            auto it = answers.find(name);
            if (it != answers.end())
                it->second(*dialog);
            // An answer that closed the dialog leaves it no longer modal, and its result stands.
            // Otherwise, with no answer or one that stopped early, the dialog ends here with -1,
            // so the test fails on the result instead of hanging.
            if (dialog->IsModal())
                dialog->EndModal(-1);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class PlotterTargets : public PlotterDialog {
protected:
    // ShowModal blocks until an answer or the fallback in Enter ends the dialog, so the script
    // must be filled in before this call. The parent matters to the calibration test, which checks
    // whose child the next dialog becomes.
    int runScripted(cTrelvic& doc, ScriptedDialogs& script, wxWindow* parent = nullptr)
    {
        auto dialog = std::make_unique<dlg_plotter>(parent, wxID_ANY, doc._TR(255), wxPoint(40, 30),
                                                    wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
        return dialog->ShowModal();
    }
    static void closeTcp(wxDialog& d) { click(d, dialogs::dlg_tcp::ID_OK); }
};

// --- Line rules -------------------------------------------------------------------------

TEST_F(PlotterTargets, SerialControlsFollowThePort)
{
    // Starting on a network port makes the first check meaningful: the line controls have to be
    // off before anything is picked.
    cTrelvic& doc = start("<PortName>TCPIP</PortName><DeviceType>6</DeviceType>");
    auto dialog = make(doc);
    const int lineIds[] = {D::ID_BAUD, D::ID_PARITY, D::ID_DATABITS, D::ID_STOPBITS, D::ID_HANDSHAKE,
                           D::ID_RTS,  D::ID_CTS,    D::ID_DTR,      D::ID_DSR};
    const auto allEnabled = [&](bool on) {
        for (int id : lineIds)
            EXPECT_EQ(enabled(*dialog, id), on) << id;
    };
    allEnabled(false); // the rule runs when the dialog opens
    // The one serial port in this test, and the only choice that turns the nine controls on.
    pick(*dialog, D::ID_PORT, "/dev/ttyUSB0");
    allEnabled(true);
    // "Write to file" is picked while the controls are on, so it checks the switching off; the two
    // USB names then check that they stay off.
    for (const char* other : {"Write to file", "usb#vid_0b4d&pid_110a#CE6000-60", "Summa-USB 2"}) {
        SCOPED_TRACE(other);
        pick(*dialog, D::ID_PORT, other);
        allEnabled(false);
    }
}

TEST_F(PlotterTargets, HandshakeSetsTheModemLines)
{
    // All four lines start ticked, so the unticked state after "None" must come from the rule and
    // not from the stored settings.
    cTrelvic& doc = start("<RTS>1</RTS><CTS>1</CTS><DTR>1</DTR><DSR>1</DSR>");
    auto dialog = make(doc);
    pick(*dialog, D::ID_HANDSHAKE, "None");
    for (int id : {D::ID_RTS, D::ID_CTS, D::ID_DTR, D::ID_DSR})
        EXPECT_FALSE(ticked(*dialog, id)) << id;
    for (const char* kind : {"Hardware (RTS/CTS)", "Software (XON/XOFF)"}) {
        // Back to "None" first, which clears all four lines. Without it the second kind would find
        // RTS and DTR still ticked from the first and pass without setting them.
        pick(*dialog, D::ID_HANDSHAKE, "None");
        pick(*dialog, D::ID_HANDSHAKE, kind);
        EXPECT_TRUE(ticked(*dialog, D::ID_RTS)) << kind;
        EXPECT_TRUE(ticked(*dialog, D::ID_DTR)) << kind;
        // Both kinds give the same result: RTS and DTR, which the computer drives, are ticked,
        // while CTS and DSR, which it reads, are not.
        EXPECT_FALSE(ticked(*dialog, D::ID_CTS)) << kind;
        EXPECT_FALSE(ticked(*dialog, D::ID_DSR)) << kind;
    }
}

// --- Network and spooler targets ------------------------------------------------------------

TEST_F(PlotterTargets, NetworkEntryAsksForTheAddress)
{
    cTrelvic& doc = start("<Manufacturer>Acme</Manufacturer><PlotterName>Cut 60</PlotterName>");
    // Taken after start has prepared the configuration, so the comparison inside the answer sees
    // only what the dialog itself writes.
    const std::string before = configText();
    ScriptedDialogs script;
    script.answers["dlg_plotter"] = [&](wxDialog& d) {
        pick(d, D::ID_PORT, "TCP/IP");
        EXPECT_EQ(configText(), before) << "nothing reaches the file before OK";
        click(d, D::ID_OK);
    };
    script.answers["dlg_tcp"] = [](wxDialog& d) {
        // The test gave start neither address nor port, so these are the defaults.
        EXPECT_EQ(shown(d, dialogs::dlg_tcp::ID_ADDRESS), "127.0.0.1");
        EXPECT_EQ(shown(d, dialogs::dlg_tcp::ID_PORT), "9100");
        EXPECT_TRUE(d.FindWindow(dialogs::dlg_tcp::ID_TEST)->IsShown());
        // Both values differ from the defaults just checked, so what is stored later can only come
        // from these fields.
        type(d, dialogs::dlg_tcp::ID_ADDRESS, "127.0.0.9");
        type(d, dialogs::dlg_tcp::ID_PORT, "9101");
        click(d, dialogs::dlg_tcp::ID_OK);
    };
    // The setup's own result for OK; -1 here would mean that no answer closed it.
    EXPECT_EQ(runScripted(doc, script), 1);
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[1].className, "dlg_tcp");
    EXPECT_EQ(script.shown[1].title, "TCP/IP");
    EXPECT_EQ(configValue("TcpIp"), "127.0.0.9");
    EXPECT_EQ(configValue("TcpPort"), "9101");
    // The entry is shown as "TCP/IP" but stored without the slash, together with device type 6.
    // SerialControlsFollowThePort starts from this same pair.
    EXPECT_EQ(configValue("PortName"), "TCPIP");
    EXPECT_EQ(configValue("DeviceType"), "6");
}

TEST_F(PlotterTargets, SpoolerEntryListsTheSpoolersCutters)
{
    FakeSpooler spooler;
    spooler.setDevices({"Cutter A", "Cutter B"});
    // An earlier target that is not in the spooler's list, so a choice that was not stored would
    // show up as "Old".
    cTrelvic& doc = start("<SpoolerTarget>Old</SpoolerTarget>");
    ScriptedDialogs script;
    script.answers["dlg_plotter"] = [&](wxDialog& d) {
        pick(d, D::ID_PORT, "Trelvic Spooler");
        click(d, D::ID_OK);
    };
    script.answers["dlg_tcp"] = [&spooler](wxDialog& d) {
        EXPECT_EQ(shown(d, dialogs::dlg_tcp::ID_ADDRESS), "127.0.0.1");
        EXPECT_EQ(shown(d, dialogs::dlg_tcp::ID_PORT), "3500");
        // The same dialog class serves both targets: the test button is shown for the network
        // entry and hidden for the spooler.
        EXPECT_FALSE(d.FindWindow(dialogs::dlg_tcp::ID_TEST)->IsShown());
        // The fake listens on a port of its own, so the default 3500 must be replaced before the
        // dialog closes, or the request for the list would not reach it.
        type(d, dialogs::dlg_tcp::ID_PORT, wxString(spooler.portText()));
        closeTcp(d);
    };
    script.answers["wxSingleChoiceDialog"] = [](wxDialog& d) {
        auto& list = dynamic_cast<wxSingleChoiceDialog&>(d);
        // The dialog offers no public access to its list box, so it is looked up as the first
        // child of that type.
        wxListBox* box = nullptr;
        for (wxWindow* child : list.GetChildren())
            if (!box)
                box = dynamic_cast<wxListBox*>(child);
        // A failed ASSERT returns from this lambda only. Enter then closes the list with -1, and
        // the test goes on to its own checks.
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->GetCount(), 2u);
        EXPECT_EQ(box->GetString(0), "Cutter A");
        EXPECT_EQ(box->GetString(1), "Cutter B");
        // The second entry, because the first is what the dialog selects by itself and would prove
        // nothing about the choice.
        list.SetSelection(1);
        click(list, wxID_OK);
    };
    EXPECT_EQ(runScripted(doc, script), 1);
    // The request is recorded on the fake's side, so its arrival is waited for first. The exact
    // count after it makes sure the list was asked for once.
    ASSERT_TRUE(spooler.waitForRequests(1));
    ASSERT_EQ(spooler.requests().size(), 1u);
    EXPECT_EQ(spooler.requests()[0].code, "MREQ");
    EXPECT_EQ(configValue("SpoolerTarget"), "Cutter B");
    EXPECT_EQ(configValue("SpoolerPort"), wxString(spooler.portText()));
    // The spooler is stored as a port name with device type 5, next to its own target and port
    // keys.
    EXPECT_EQ(configValue("PortName"), "SPOOLER");
    EXPECT_EQ(configValue("DeviceType"), "5");
}

// Two ways to end without a choice: the list arrives and is cancelled, or nothing listens on the
// port and no list can be shown. Either way the setup still ends with 1 and only the target keeps
// its old value.
TEST_F(PlotterTargets, CancelledListOrNoSpoolerKeepsTheTarget)
{
    FakeSpooler spooler;
    spooler.setDevices({"Cutter A"});
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "cancelled list" : "no spooler");
        cTrelvic& doc = start("<SpoolerTarget>Old</SpoolerTarget>");
        const std::string port = listening ? spooler.portText() : std::to_string(FakeSpooler::unusedPort());
        // A new script for each round, so the count of dialogs starts at zero.
        ScriptedDialogs script;
        script.answers["dlg_plotter"] = [](wxDialog& d) {
            pick(d, D::ID_PORT, "Trelvic Spooler");
            click(d, D::ID_OK);
        };
        script.answers["dlg_tcp"] = [&port](wxDialog& d) {
            type(d, dialogs::dlg_tcp::ID_PORT, wxString(port));
            closeTcp(d);
        };
        script.answers["wxSingleChoiceDialog"] = [](wxDialog& d) { click(d, wxID_CANCEL); };
        EXPECT_EQ(runScripted(doc, script), 1);
        // Setup, address and list make three; without a spooler the list never opens and two
        // remain.
        EXPECT_EQ(script.shown.size(), listening ? 3u : 2u);
        EXPECT_EQ(configValue("SpoolerTarget"), "Old");
    }
}

// --- Calibration button ------------------------------------------------------------------------

TEST_F(PlotterTargets, CalibrationSavesFirstAndEndsTheSetup)
{
    for (const bool newModel : {false, true}) {
        SCOPED_TRACE(newModel ? "new model" : "same model");
        cTrelvic& doc = start("<Manufacturer>Acme</Manufacturer><PlotterName>Cut 60</PlotterName>");
        // On the heap and ended with Destroy, as wxWidgets asks of top-level windows. It has to
        // outlive the setup dialog, whose parent it is.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "frame");
        ScriptedDialogs script;
        bool calibrationClosed = false;
        script.answers["dlg_plotter"] = [&](wxDialog& d) {
            if (newModel)
                pick(d, D::ID_MODEL, "Cut 120");
            pick(d, D::ID_BAUD, "4800");
            // The click returns only after the calibration dialog's modal loop has ended, so the
            // flag can be checked on the next line. Nothing here clicks OK: the button itself has
            // to end the setup, or Enter would close it with -1 and the result check would fail.
            click(d, D::ID_CALIBRATE);
            EXPECT_TRUE(calibrationClosed);
        };
        script.answers["dlg_calibcutter"] = [&](wxDialog& d) {
            // Everything the setup shows is in config.xml by now.
            EXPECT_EQ(configValue("Baud"), "4800");
            EXPECT_EQ(configValue("PlotterName"), newModel ? "Cut 120" : "Cut 60");
            click(d, 2107); // its Cancel
            calibrationClosed = true;
        };
        // The result tells the caller whether the model changed: going from "Cut 60" to "Cut 120"
        // gives 2, keeping "Cut 60" gives 1, though the baud rate is saved in both rounds.
        EXPECT_EQ(runScripted(doc, script, frame), newModel ? 2 : 1);
        ASSERT_EQ(script.shown.size(), 2u);
        EXPECT_EQ(script.shown[1].className, "dlg_calibcutter");
        EXPECT_EQ(script.shown[1].title, "E356");
        // The calibration belongs to the setup's parent and not to the setup, which is itself
        // ending.
        EXPECT_EQ(script.shown[1].parent, frame);
        frame->Destroy();
    }
}

// --- Information page ------------------------------------------------------------------------

class PlotterInformation : public PlotterTargets {
protected:
    void SetUp() override
    {
        PlotterTargets::SetUp();
        // File system handlers are global to the process and a second one would simply be added to
        // the first, so the static runs this once however many tests use the fixture. wxFileSystem
        // takes ownership of the handler.
        static bool memory = [] {
            wxFileSystem::AddHandler(new wxMemoryFSHandler);
            return true;
        }();
        (void)memory;
        // Memory files are global too, and adding a name that already exists is an error, hence
        // the removal in TearDown.
        wxMemoryFSHandler::AddFile("bolt-info.html", "<html><body><h1>Bolt</h1>"
                                                     "<a href=\"https://example.com/\" target=\"_blank\">x</a>"
                                                     "</body></html>");
        drivers.add("info.xml", definition("Info", "<Information>memory:bolt-info.html</Information>",
                                           plotters({"I1"})));
    }
    void TearDown() override
    {
        wxMemoryFSHandler::RemoveFile("bolt-info.html");
        PlotterTargets::TearDown();
    }
    // Lets the view load, up to a generous bound.
    static void settle(wxWebView& view, const wxString& url)
    {
        // Both conditions are needed: a view that has not begun to load is not busy either, so the
        // address has to match as well. The bound is 500 rounds of 10 ms, about 5 seconds plus the
        // event handling. Running out is not reported here; callers check the address afterwards.
        for (int i = 0; i < 500 && (view.IsBusy() || view.GetCurrentURL() != url); ++i) {
            // With true, a call made while a yield is already running returns quietly instead of
            // raising an assertion.
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    }
};

TEST_F(PlotterInformation, ShownForAModelWithAnAddressOnly)
{
    cTrelvic& doc = start("<Manufacturer>Info</Manufacturer><PlotterName>I1</PlotterName>");
    std::vector<wxString> browsed;
    // Collects the addresses in place of a real browser, so the test can compare exactly what was
    // handed over and in which order.
    doc.setBrowserSink([&browsed](const wxString& url) { browsed.push_back(url); });
    auto dialog = make(doc);
    dialog->Show();
    auto* view = dynamic_cast<wxWebView*>(dialog->FindWindow(D::ID_INFORMATION));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dialog->getInformationLink(), "memory:bolt-info.html");
    EXPECT_TRUE(view->IsShown());
    EXPECT_FALSE(view->IsContextMenuEnabled());
    settle(*view, "memory:bolt-info.html");
    EXPECT_EQ(view->GetCurrentURL(), "memory:bolt-info.html");

    // Links for a new window: web addresses to the browser, nothing else.
    for (const char* url : {"https://example.com/page", "http://example.com/", "file:///etc/passwd",
                            "smb://server/share", "javascript:alert(1)"}) {
        // The event is built by hand, as if the page had asked for a new window, and goes through
        // the view's handlers like a real one. Such an event starts out allowed, so finding it not
        // allowed proves that a handler vetoed it, for web addresses too: those open in the
        // browser and never in the view.
        wxWebViewEvent event(wxEVT_WEBVIEW_NEWWINDOW, D::ID_INFORMATION, url, "_blank");
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        EXPECT_FALSE(event.IsAllowed()) << url;
    }
    EXPECT_EQ(browsed, (std::vector<wxString>{"https://example.com/page", "http://example.com/"}));
    EXPECT_EQ(view->GetCurrentURL(), "memory:bolt-info.html");

    // This maker's model has no information address. The view is hidden but must not be destroyed,
    // since the same pointer is used on the next lines.
    pick(*dialog, D::ID_MANUFACTURER, "Acme");
    EXPECT_TRUE(dialog->getInformationLink().empty());
    EXPECT_FALSE(view->IsShown());
    dialog->Hide();
}

// A first start opens the dialog while the start-up holds the web engine
// back: the page's place stays empty (and follows the model) until the
// engine is free, then the page comes without the dialog changing its size.
TEST_F(PlotterInformation, HeldEngineMakesThePageWhenFree)
{
    cTrelvic& doc = start("<Manufacturer>Info</Manufacturer><PlotterName>I1</PlotterName>");
    // Has to come before the dialog is made, or the page could be created at once.
    platform::holdWebEngine();
    // On the passing path the release runs twice, below and here, so releaseWebEngine has to
    // accept a call when nothing is held. Declared before the dialog, the guard acts after the
    // dialog is gone.
    struct Release { // also when a check fails: later tests need the engine
        ~Release() { platform::releaseWebEngine(); }
    } release;
    auto dialog = make(doc);
    dialog->Show();
    // About 0.3 seconds of event handling, enough chances for a page wrongly made from a paint or
    // idle event to appear before the check.
    for (int i = 0; i < 30; ++i) { // painted and idle, a few times over
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_EQ(dialog->FindWindow(D::ID_INFORMATION), nullptr) << "made while held";
    EXPECT_EQ(dialog->getInformationLink(), "memory:bolt-info.html");
    // Measured while the page's place is still empty, for comparison once the view fills it.
    const wxSize size = dialog->GetSize();
    // Away and back while held: the link must follow the model even though there is no view to
    // load it.
    pick(*dialog, D::ID_MANUFACTURER, "Acme");
    pick(*dialog, D::ID_MANUFACTURER, "Info");
    EXPECT_EQ(dialog->getInformationLink(), "memory:bolt-info.html");

    platform::releaseWebEngine();
    wxWebView* view = nullptr;
    // The view is made from the event loop some time after the release, not inside the call, so it
    // is polled for, again for about 5 seconds at least.
    for (int i = 0; i < 500 && !view; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
        view = dynamic_cast<wxWebView*>(dialog->FindWindow(D::ID_INFORMATION));
    }
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsShown());
    EXPECT_EQ(dialog->GetSize(), size);
    // An unchanged dialog alone would also pass with the view squeezed into a sliver; the minimum
    // width shows that room had been kept for it.
    EXPECT_GE(view->GetSize().x, 400);
    settle(*view, "memory:bolt-info.html");
    EXPECT_EQ(view->GetCurrentURL(), "memory:bolt-info.html");
    // A view made late has to obey the same rule as one made with the dialog.
    pick(*dialog, D::ID_MANUFACTURER, "Acme");
    EXPECT_FALSE(view->IsShown());
    dialog->Hide();
}

// --- The plug-in's setup page -------------------------------------------------------------------

class PlotterPluginPage : public PlotterTargets {
protected:
    void SetUp() override
    {
        PlotterTargets::SetUp();
        // Two makers name a plug-in driver: "StubSetup" is the name of the plug-in below, while
        // "NotLoaded" matches nothing in the list.
        drivers.add("plug.xml", definition("Plug", "<PluginDriver>StubSetup</PluginDriver>", plotters({"P1", "P2"})))
            .add("none.xml", definition("Ghost", "<PluginDriver>NotLoaded</PluginDriver>", plotters({"G1"})));
        plugins.Append(&plugin);
    }
    // The plug-ins are handed over after start, so this has to be used instead of start, and
    // before a dialog is made from the document.
    cTrelvic& startWithPlugins(const std::string& elements)
    {
        cTrelvic& doc = start(elements);
        doc.setDriverPlugins(&plugins);
        return doc;
    }
    // Without a notebook the result is empty, so a comparison fails cleanly instead of crashing.
    static std::vector<std::string> captions(wxDialog& d)
    {
        std::vector<std::string> out;
        auto* book = dynamic_cast<wxNotebook*>(d.FindWindow(D::ID_NOTEBOOK));
        for (size_t i = 0; book && i < book->GetPageCount(); ++i)
            out.push_back(book->GetPageText(i).utf8_string());
        return out;
    }

    // The first text must equal the PluginDriver element in the definition, the second is the
    // page's caption. Declared before the list that points to it, the plug-in is destroyed after
    // that list.
    StubSetupPlugin plugin{"StubSetup", "Cutter options"};
    driverPluginBaseList plugins;
};

TEST_F(PlotterPluginPage, ThirdPageLoadedAndSavedWithTheSettings)
{
    cTrelvic& doc = startWithPlugins("<Manufacturer>Plug</Manufacturer><PlotterName>P1</PlotterName>"
                                     "<StubSetup_Speed>33</StubSetup_Speed>");
    const int result = run(doc, [this](wxDialog& d) {
        EXPECT_EQ(captions(d), (std::vector<std::string>{"E255", "E339", "Cutter options", "E279"}));
        // Inserting a page must not move the selection away from the first one.
        EXPECT_EQ(dynamic_cast<wxNotebook*>(d.FindWindow(D::ID_NOTEBOOK))->GetSelection(), 0);
        ASSERT_FALSE(plugin.loads.empty());
        EXPECT_EQ(plugin.loads.back(), "Config");
        EXPECT_EQ(plugin.speed, "33");
        // The value changes twice, with the preset saved in between: 44 has to land in the preset
        // and 55 in config.xml. Equal values could not tell the two saves apart.
        plugin.speed = "44";
        typePreset(d, "Shop");
        click(d, D::ID_SAVE_PRESET);
        plugin.speed = "55";
        click(d, D::ID_OK);
    });
    EXPECT_EQ(result, 1);
    // The plug-in's key after the dialog's 34 keys.
    wxXmlDocument config;
    ASSERT_TRUE(config.Load(wxString::FromUTF8(configPath().string())));
    std::vector<wxString> names;
    // The root's children can include text and comments, so only elements are collected; their
    // order is what the next check compares.
    for (wxXmlNode* c = config.GetRoot()->GetChildren(); c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE)
            names.push_back(c->GetName());
    // Gives the position among the elements, or names.size() for a name that is not there.
    const auto at = [&names](const wxString& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("StubSetup_Speed"), at("OptimizeData")) << "the key was there before and keeps its place";
    EXPECT_EQ(configValue("StubSetup_Speed"), "55");
    const std::string presets = readFile(userDir() / "cutter_presets.xml");
    EXPECT_NE(presets.find("<StubSetup_Speed>44</StubSetup_Speed>"), std::string::npos) << presets;

    // Opening the preset hands the plug-in that preset.
    run(doc, [this](wxDialog& d) {
        // By now config.xml holds 55, so reading 44 after the preset is opened can only come from
        // the preset.
        typePreset(d, "Shop");
        click(d, D::ID_OPEN_PRESET);
        EXPECT_EQ(plugin.loads.back(), "preset:Shop");
        EXPECT_EQ(plugin.speed, "44");
        click(d, D::ID_CANCEL);
    });
}

TEST_F(PlotterPluginPage, NewKeysFollowTheDialogsKeys)
{
    // Unlike the test before, the configuration starts without the plug-in's key, so saving has to
    // add it, and it belongs after the dialog's own keys.
    cTrelvic& doc = startWithPlugins("<Manufacturer>Plug</Manufacturer><PlotterName>P1</PlotterName>");
    EXPECT_EQ(run(doc, [](wxDialog& d) { click(d, D::ID_OK); }), 1);
    const std::string text = configText();
    EXPECT_LT(text.find("<OptimizeData>"), text.find("<StubSetup_Speed>"));
}

TEST_F(PlotterPluginPage, ModelChangesRebuildThePage)
{
    // The dialog's own second page is captioned with the word the old
    // rebuild looked for; the plug-in's caption lacks it.
    package = ZipBuilder()
                  .add("default_config.xml", defaultConfig())
                  .add("languages/English.xml",
                       languageFile("English", "en_GB en_US", "E", 338,
                                    "<t id=\"339\">Driver line settings</t>" + [] {
                                        // Text 339 is written by hand above, so the generated
                                        // texts stop at 338 and this loop supplies 340 to 460.
                                        // Only 339 departs from the pattern of E and number.
                                        std::string s;
                                        for (int i = 340; i <= 460; ++i)
                                            s += "<t id=\"" + std::to_string(i) + "\">E" + std::to_string(i) + "</t>";
                                        return s;
                                    }()));
    cTrelvic& doc = startWithPlugins("<Manufacturer>Plug</Manufacturer><PlotterName>P1</PlotterName>"
                                     "<StubSetup_Speed>12</StubSetup_Speed>");
    auto dialog = make(doc);
    const std::vector<std::string> withPage = {"E255", "Driver line settings", "Cutter options", "E279"};
    const std::vector<std::string> without = {"E255", "Driver line settings", "E279"};
    EXPECT_EQ(captions(*dialog), withPage);
    // Opening the dialog may already have loaded the settings, so the check below counts from
    // here: one change of model means exactly one more load.
    const size_t loads = plugin.loads.size();
    // A value that is not in config.xml. Seeing 12 again after the change proves the rebuilt page
    // was loaded afresh and did not keep what the plug-in held.
    plugin.speed = "changed";
    pick(*dialog, D::ID_MODEL, "P2");
    EXPECT_EQ(captions(*dialog), withPage);
    EXPECT_EQ(plugin.loads.size(), loads + 1);
    EXPECT_EQ(plugin.loads.back(), "Config");
    EXPECT_EQ(plugin.speed, "12") << "reloaded from config.xml";
    pick(*dialog, D::ID_MANUFACTURER, "Acme");
    EXPECT_EQ(captions(*dialog), without);
    pick(*dialog, D::ID_MANUFACTURER, "Ghost");
    EXPECT_EQ(captions(*dialog), without) << "no plug-in of that name is loaded";
    // Coming back after two makers without a page must give exactly one plug-in page, in its old
    // place.
    pick(*dialog, D::ID_MANUFACTURER, "Plug");
    EXPECT_EQ(captions(*dialog), withPage);
}

// Two ways to end up without a page: the plug-in offers no panel, or it offers one and making it
// fails. The dialog then keeps its own three pages, and OK still works.
TEST_F(PlotterPluginPage, NoPanelNoPageNoHooks)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "panel fails" : "no panel offered");
        plugin.offersPanel = fails;
        plugin.panelFails = fails;
        // The plug-in belongs to the fixture and lives through both rounds, so its records are
        // cleared for each.
        plugin.loads.clear();
        plugin.saves = 0;
        cTrelvic& doc = startWithPlugins("<Manufacturer>Plug</Manufacturer><PlotterName>P1</PlotterName>");
        const int result = run(doc, [this](wxDialog& d) {
            EXPECT_EQ(captions(d).size(), 3u);
            click(d, D::ID_OK);
        });
        EXPECT_EQ(result, 1);
        // Only a plug-in that offers no panel is held to receiving no load or save; the failing
        // round checks just the pages and the result.
        if (!fails) {
            EXPECT_TRUE(plugin.loads.empty());
            EXPECT_EQ(plugin.saves, 0);
        }
    }
}

} // namespace
} // namespace trv::test

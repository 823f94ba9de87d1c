// The frame's view switches, clear commands, dialog commands, help, web and
// drawing-program commands, and the inline help pane's pages and links.

#include "help/help_panel.h"
#include "dlg/dlg_about.h"
#include "dlg/dlg_edittranslation.h"
#include "dlg/dlg_jog.h"
#include "dlg/dlg_metric.h"
#include "dlg/dlg_setbladeoffset.h"
#include "dlg/dlg_settings.h"
#include "dlg/dlg_signsize.h"
#include "dlg/dlg_tile.h"
#include "document/config_file.h"
#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "tests/app/dialog_script.h"
#include "tests/app/side_panel_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/time.h>
#include <wx/webview.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace trv::test {
namespace {

class ViewCommands : public SidePanel {
protected:
    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(gui);
        gui->ProcessWindowEvent(event);
    }
    bool checked(int id) { return gui->GetMenuBar()->FindItem(id)->IsChecked(); }
    HelpPanel& help() { return *dynamic_cast<HelpPanel*>(wxWindow::FindWindowById(HelpPanel::ID_PANEL, gui)); }
    bool helpShown() { return wxAuiManager::GetManager(gui->getWorkArea())->GetPane("help").IsShown(); }

    // Records the programs started and the addresses given to the browser.
    void recordLaunches()
    {
        gui->setProgramStarter([this](const std::vector<wxString>& args) {
            started.push_back(args);
            return true;
        });
        gui->setBrowserOpener([this](const wxString& url) { browsed.push_back(url); });
    }

    std::vector<std::vector<wxString>> started;
    std::vector<wxString> browsed;
};

// --- View switches ---------------------------------------------------------------------

TEST_F(ViewCommands, SwitchesToggleFlagsMenuChecksAndConfig)
{
    configure("<showInnerpaths>0</showInnerpaths><showTileOverlap>1</showTileOverlap>"
              "<showInlineHelp>1</showInlineHelp>");
    ASSERT_NE(startWithDesign(), nullptr);
    command(ID_VIEW_INNERPATHS);
    EXPECT_TRUE(gui->isShowInnerpaths());
    EXPECT_TRUE(checked(ID_VIEW_INNERPATHS));
    EXPECT_EQ(configValue("showInnerpaths"), "1");
    command(ID_VIEW_TILE_OVERLAP);
    EXPECT_FALSE(gui->isShowOverlap());
    EXPECT_FALSE(checked(ID_VIEW_TILE_OVERLAP));
    EXPECT_EQ(configValue("showTileOverlap"), "0");

    help().setHomePage("stale");
    command(ID_VIEW_INLINE_HELP);
    EXPECT_FALSE(gui->isShowInlineHelp());
    EXPECT_FALSE(checked(ID_VIEW_INLINE_HELP));
    EXPECT_EQ(configValue("showInlineHelp"), "0");
    EXPECT_FALSE(helpShown());
    EXPECT_EQ(help().getHomePage(), gui->inlineHelpFolder() + "index.htm") << "hidden, the home page still follows";
    command(ID_VIEW_INLINE_HELP);
    EXPECT_TRUE(helpShown());
}

TEST_F(ViewCommands, UpwardViewRebuildsTheInterface)
{
    configure("<ViewUpward>0</ViewUpward><SegmSizeX>300</SegmSizeX><SegmSizeY>600</SegmSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    auto axisWidth = [this](int id) { return dynamic_cast<wxStaticBitmap*>(window(id))->GetBitmap().GetWidth(); };
    command(ID_VIEW_UPWARD);
    EXPECT_TRUE(gui->isViewUpward());
    EXPECT_TRUE(checked(ID_VIEW_UPWARD));
    EXPECT_EQ(configValue("ViewUpward"), "1");
    for (int id : {ID_AXIS_SIZE, ID_AXIS_TILE, ID_AXIS_MEDIA})
        EXPECT_EQ(axisWidth(id), 2) << id; // axis0.png
    EXPECT_EQ(text(1591), "300.00 mm");
    command(ID_VIEW_UPWARD);
    EXPECT_FALSE(checked(ID_VIEW_UPWARD));
    for (int id : {ID_AXIS_SIZE, ID_AXIS_TILE, ID_AXIS_MEDIA})
        EXPECT_EQ(axisWidth(id), 1) << id; // axis.png
}

// --- Clear commands -----------------------------------------------------------------------

TEST_F(ViewCommands, ClearCommands)
{
    configure();
    gui = startFrame();
    ASSERT_NE(gui, nullptr);
    doc = gui->getDocument();
    command(ID_CLEAR_WEEDLINES); // an empty document: nothing happens
    command(ID_CLEAR_REGMARKS);
    EXPECT_FALSE(doc->hasPaths());
    EXPECT_TRUE(doc->getLayers().empty()) << "no layer made for an empty document";
    gui->Destroy();
    wxTheApp->ProcessIdle();

    configure("<SegmSizeX>60</SegmSizeX><SegmSizeY>50</SegmSizeY><TileOverlapX>0</TileOverlapX>"
              "<TileOverlapY>0</TileOverlapY><MaxWeedFrameDistance>0</MaxWeedFrameDistance>");
    ASSERT_NE(startWithDesign(), nullptr);
    cTiles* tiles = doc->getCurrentLayer()->getTiles();
    ASSERT_GT(tiles->getTileCount(), 1);
    command(ID_CLEAR_TILES);
    const long once = tiles->getTileCount();
    std::vector<std::int64_t> statesOnce(tiles->getTileStates(), tiles->getTileStates() + once);
    command(ID_CLEAR_TILES);
    EXPECT_EQ(tiles->getTileCount(), once);
    EXPECT_EQ(std::vector<std::int64_t>(tiles->getTileStates(), tiles->getTileStates() + once), statesOnce);
}

// --- Dialogs --------------------------------------------------------------------------------

TEST_F(ViewCommands, DialogsOpenAtTheDialogPositionWithTheirTitles)
{
    configure();
    package.add("gui/dlg_setbladeoffset.xrc", readFile(sourceDir() / "resources/res/gui/dlg_setbladeoffset.xrc"));
    ASSERT_NE(startWithDesign(), nullptr);
    DialogScript script;
    script.answer = [](wxDialog&) { return 0; };
    struct Row {
        int id;
        const char* title;
    };
    for (const Row& row : {Row{ID_ABOUT, "E54"}, Row{wxID_ABOUT, "E54"}, Row{ID_SIGN_SIZE, "E252"},
                           Row{ID_TILE_DIALOG, "E254"}, Row{ID_SCALE_DIALOG, "E252"}}) {
        SCOPED_TRACE(row.id);
        script.shown.clear();
        command(row.id);
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].title, row.title);
        // The about box centres itself on the frame.
        if (row.id != ID_ABOUT && row.id != wxID_ABOUT) {
            EXPECT_EQ(script.shown[0].position, gui->getDialogPosition());
        }
        EXPECT_EQ(script.shown[0].parent, gui);
    }
    // The tiling dialog leaves the tile group in tile-size mode.
    doc->setHeadMode(true);
    wxCommandEvent tileButton(wxEVT_BUTTON, ID_TILE_DIALOG_BUTTON);
    gui->ProcessWindowEvent(tileButton);
    EXPECT_FALSE(doc->isHeadMode());

    // Scaling: a selection without height opens nothing, a real one the
    // scaling dialog.
    doc->setSelectionSize(tvPoint(10, 0));
    script.shown.clear();
    command(ID_SCALE_DIALOG);
    EXPECT_TRUE(script.shown.empty());
    doc->setSelectionSize(tvPoint(10, 5));
    command(ID_SCALE_DIALOG);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, "E253");

    // The blade-offset wizard has no parent and is gone afterwards.
    script.shown.clear();
    command(ID_BLADE_OFFSET_WIZARD);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_setbladeoffset");
    EXPECT_EQ(script.shown[0].parent, nullptr);
    wxTheApp->ProcessIdle();
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<dialogs::dlg_setbladeoffset*>(w), nullptr);
}

TEST_F(ViewCommands, PreferencesReloadOnlyWhenConfirmed)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<showInlineHelp>1</showInlineHelp>");
    ASSERT_NE(startWithDesign(), nullptr);
    DialogScript script;
    int result = 0;
    script.answer = [&](wxDialog& d) {
        if (dynamic_cast<dialogs::dlg_settings*>(&d)) {
            xml store; // what the real dialog saves
            store.open(doc->getConfigPath());
            store.traverse("Config");
            store.set("showInlineHelp", false);
            store.set("MetricsType", 1L);
            cConfigFile::save(store, doc->getConfigPath());
            return result;
        }
        if (auto* jog = dynamic_cast<dialogs::dlg_jog*>(&d)) {
            jog->setPosition(95, 95);
            return 1;
        }
        return static_cast<int>(wxID_OK);
    };
    command(ID_SETTINGS); // cancelled
    EXPECT_TRUE(helpShown());
    EXPECT_EQ(doc->getMetricsType(), 0);
    EXPECT_EQ(script.shown[0].title, "E251");

    result = 1;
    command(wxID_PREFERENCES);
    EXPECT_FALSE(helpShown());
    EXPECT_EQ(doc->getMetricsType(), 1);
    EXPECT_EQ(text(1582), "8.000 cm");
    EXPECT_TRUE(cutter.received().empty());

    result = 2;
    gui->setCalibrationPause(0);
    command(ID_SETTINGS);
    std::string stream;
    for (int i = 0; i < 1000 && stream.find("PD") == std::string::npos; ++i) {
        cutter.waitForBytes(stream.size() + 1, std::chrono::milliseconds(10));
        stream = cutter.received();
    }
    EXPECT_NE(stream.find("PD"), std::string::npos) << "the calibration's crosses reach the cutter";
}

TEST_F(ViewCommands, TranslationEditorRebuildsWithOrWithoutReloading)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    DialogScript script;
    int result = 5101;
    script.answer = [&](wxDialog&) {
        // The editor saved a new wording of text 11.
        package.add("languages/English.xml",
                    languageFile("English", "en_GB en_US", "E", 1049, "<t id=\"11\">Edited</t>"));
        writePackage();
        return result;
    };
    command(ID_EDIT_TRANSLATION);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, "Edit translation texts");
    EXPECT_EQ(window(ID_SELECT_CUTTER_BUTTON)->GetLabel(), "E11") << "cancelled: the loaded texts";
}

// --- Help, web and the drawing program ---------------------------------------------------------

// Without a secure address the two commands used to do nothing without a
// word; each now says which setting gives them one.
TEST_F(ViewCommands, WebAddressesComeFromTheSettingAndOnlySecureOnesOpen)
{
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1204));
    for (const auto& [setting, home, portal] :
         {std::tuple<const char*, const char*, const char*>{"https://signs.example/", "https://signs.example",
                                                            "https://signs.example/support-portal/"},
          {"http://signs.example", nullptr, nullptr}, {"", nullptr, nullptr}}) {
        SCOPED_TRACE(setting);
        configure(std::string("<HomePageURL>") + setting + "</HomePageURL>");
        ASSERT_NE(startWithDesign(), nullptr);
        recordLaunches();
        messages.clear();
        command(ID_HOME_PAGE);
        command(ID_SUPPORT_PORTAL);
        if (home) {
            ASSERT_EQ(browsed.size(), 2u);
            EXPECT_EQ(browsed[0], home);
            EXPECT_EQ(browsed[1], portal);
            EXPECT_TRUE(messages.empty()) << messages.front();
        } else {
            EXPECT_TRUE(browsed.empty());
            EXPECT_EQ(messages, (std::vector<wxString>{"E1204", "E1204"}));
        }
        browsed.clear();
        command(ID_CHECK_FOR_UPDATES); // no application, no feed: nothing
        gui->Destroy();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(ViewCommands, DrawingProgramGetsTheExchangeFileOnlyWhenItWasWritten)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    recordLaunches();
    command(ID_START_SKETCH);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::vector<wxString>{"trelvic-sketch"});

    command(ID_SEND_TO_SKETCH);
    ASSERT_EQ(started.size(), 2u);
    const wxString exchange = doc->getUserDataPath() + "/Import/trelsketch.vec";
    EXPECT_EQ(started[1], (std::vector<wxString>{"trelvic-sketch", exchange}));
    EXPECT_TRUE(wxFileExists(exchange));
    EXPECT_FALSE(readFile(std::filesystem::path(exchange.utf8_string())).empty());

    // The Import folder is gone: the program starts without a file.
    std::filesystem::remove_all(std::filesystem::path((doc->getUserDataPath() + "/Import").utf8_string()));
    command(ID_SEND_TO_SKETCH);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[2], std::vector<wxString>{"trelvic-sketch"});
}

// A drawing program that is not installed passed for started: the
// toolkit's start answers with the child's id even when the program cannot
// be executed, and both commands showed nothing. The operator is told now.
TEST_F(ViewCommands, ADrawingProgramThatCannotStartIsTold)
{
    package.add("languages/English.xml",
                languageFile("English", "en_GB en_US", "E", 1212, "<t id=\"1213\">E1213 %s</t>\n"));
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    struct RestorePath {
        std::string path;
        ~RestorePath() { setenv("PATH", path.c_str(), 1); }
    } restorePath{oldPath};
    // A PATH with no drawing program on it; the program's own starter.
    std::filesystem::create_directories(dir() / "empty");
    setenv("PATH", (dir() / "empty").c_str(), 1);
    command(ID_START_SKETCH);
    command(ID_SEND_TO_SKETCH);
    EXPECT_EQ(messages, (std::vector<wxString>{"E1213 trelvic-sketch", "E1213 trelvic-sketch"}));
}

// --- The help pane -------------------------------------------------------------------------------

class HelpPane : public ViewCommands {
protected:
    // The package with an English and (when asked) a Deutsch inline folder.
    void helpPackage(bool withDeutschIndex)
    {
        package.add("help/english/inline/index.htm", "<html><body><p>english index</p>"
                                                     "<a id=\"rel\" href=\"common_tools.htm\">tools</a>"
                                                     "<a id=\"web\" href=\"https://signs.example/\">web</a>"
                                                     "</body></html>");
        package.add("help/english/inline/common_tools.htm", "<html><body><p>english tools</p>"
                                                            "<a id=\"next\" href=\"color_toolbar.htm\">colours</a>"
                                                            "</body></html>");
        package.add("help/english/inline/color_toolbar.htm", "<html><body><p>english colours</p></body></html>");
        if (withDeutschIndex)
            package.add("help/deutsch/inline/index.htm", "<html><body><p>deutsch index</p></body></html>");
        package.add("help/deutsch/inline/common_tools.htm", "<html><body><p>deutsch tools</p></body></html>");
    }
    wxString base() const
    {
        return "wxfs://" + cTrelvic::getResourcePackagePath() + ";protocol=zip/help/";
    }

    // Runs the event loop until done() holds (at most 20 s).
    static bool waitFor(const std::function<bool()>& done)
    {
        const wxLongLong end = wxGetLocalTimeMillis() + 20000;
        while (!done()) {
            if (wxGetLocalTimeMillis() > end)
                return false;
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return true;
    }
    // The pane's web view, made once the pane has been on screen (null
    // after 20 s without one).
    static wxWebView* webView(HelpPanel& pane)
    {
        waitFor([&] { return pane.getWebView() != nullptr; });
        return pane.getWebView();
    }
    // Processes of the web engine (WebKit's helpers) this one has started.
    static int webEngineProcesses()
    {
        int count = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks.
            const std::size_t open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open)
                continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            long parent = 0;
            rest >> state >> parent;
            if (parent == getpid() && line.substr(open + 1, close - open - 1).find("WebKit") != std::string::npos)
                ++count;
        }
        return count;
    }
    // The text of the shown page. Through a script: the toolkit's page
    // text needs its web extension, which Debian installs where the
    // toolkit does not look.
    static wxString pageText(HelpPanel& pane)
    {
        wxString text;
        pane.getWebView()->RunScript("document.body ? document.body.innerText : ''", &text);
        return text;
    }
    // Whether pane shows address, loaded, with text in it.
    static ::testing::AssertionResult shows(HelpPanel& pane, const wxString& address, const wxString& text)
    {
        wxWebView* view = webView(pane);
        if (!view)
            return ::testing::AssertionFailure() << "no web view";
        if (waitFor([&] { return view->GetCurrentURL() == address && !view->IsBusy() && pageText(pane).Contains(text); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shown: " << view->GetCurrentURL() << (view->IsBusy() ? " (busy)" : "")
                                             << " \"" << pageText(pane) << "\", wanted " << address;
    }
    static bool toolOn(HelpPanel& pane, int id) { return pane.getToolBar()->GetToolEnabled(id); }
    static void tool(HelpPanel& pane, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(pane.getToolBar());
        pane.ProcessWindowEvent(event);
    }
    // A click on the page's link with that id.
    static void click(HelpPanel& pane, const char* link)
    {
        pane.getWebView()->RunScript(wxString::Format("document.getElementById('%s').click();", link));
    }
};

TEST_F(HelpPane, PagesComeFromTheLanguageFolderWhenItHasAnIndex)
{
    for (bool withIndex : {false, true}) {
        SCOPED_TRACE(withIndex);
        // A package of its own each time: the toolkit keeps an opened
        // archive's directory.
        setPrefix(dir() / (withIndex ? "with-index" : "without-index"));
        std::filesystem::create_directories(resDir());
        helpPackage(withIndex);
        configure();
        ASSERT_NE(startWithDesign(), nullptr);
        doc->setLanguage("Deutsch");
        gui->loadInlineHelpPage("common_tools.htm");
        EXPECT_EQ(help().getPage(),
                  base() + (withIndex ? "deutsch/inline/common_tools.htm" : "english/inline/common_tools.htm"));
        gui->Destroy();
        wxTheApp->ProcessIdle();
    }
    // A language name that would leave the folder is not used.
    helpPackage(true);
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    for (const char* bad : {"../deutsch", "de/../x", "C:deutsch", "a\\b", "x#y"}) {
        doc->setLanguage(bad);
        EXPECT_EQ(gui->inlineHelpFolder(), base() + "english/inline/") << bad;
    }
}

TEST_F(HelpPane, PageTableOfTheColourBar)
{
    helpPackage(false);
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    gui->colorToolClicked(0, false);
    EXPECT_EQ(help().getPage(), base() + "english/inline/color_toolbar.htm");
}

TEST_F(HelpPane, OnlyWebAddressesLeaveThePane)
{
    // A resource folder whose path holds "http": help pages stay in the pane.
    setPrefix(dir() / "http-resources");
    std::filesystem::create_directories(resDir());
    ASSERT_TRUE(ZipBuilder().add("testa.xml", laserDriver()).write(resDir() / "drivers.pkg"));
    helpPackage(false);
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    recordLaunches();
    ASSERT_NE(gui->inlineHelpFolder().Find("http"), wxNOT_FOUND);
    for (const auto& [address, leaves] :
         {std::pair<wxString, bool>{gui->inlineHelpFolder() + "index.htm", false},
          {"https://signs.example/", true}, {"http://signs.example/a", true}, {"HTTPS://signs.example/", true},
          {"resource://x", false}, {"about:blank", false}, {"file:///tmp/http/x.htm", false}}) {
        SCOPED_TRACE(address);
        browsed.clear();
        wxWebViewEvent navigating(wxEVT_WEBVIEW_NAVIGATING, 304, address, wxString());
        help().OnNavigating(navigating);
        EXPECT_EQ(navigating.IsAllowed(), !leaves);
        EXPECT_EQ(browsed.size(), leaves ? 1u : 0u);
    }
}

TEST_F(HelpPane, ShowsThePagesAndKeepsTheHistoryFromTheHomePageOn)
{
    helpPackage(false);
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    recordLaunches();
    gui->showHelp(true);
    HelpPanel& pane = help();
    ASSERT_NE(webView(pane), nullptr) << "no web engine";
    const wxString folder = gui->inlineHelpFolder();
    EXPECT_EQ(pane.getHomePage(), folder + "index.htm");

    gui->loadInlineHelpPage("index.htm");
    ASSERT_TRUE(shows(pane, folder + "index.htm", "english index"));
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_BACK));
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_FORWARD));

    // A web link goes to the browser; the pane keeps its page.
    click(pane, "web");
    ASSERT_TRUE(waitFor([&] { return !browsed.empty(); }));
    EXPECT_EQ(browsed, std::vector<wxString>{"https://signs.example/"});
    EXPECT_TRUE(shows(pane, folder + "index.htm", "english index"));

    // Relative links stay in the pane and build the history.
    click(pane, "rel");
    ASSERT_TRUE(shows(pane, folder + "common_tools.htm", "english tools"));
    EXPECT_TRUE(toolOn(pane, HelpPanel::ID_BACK));
    click(pane, "next");
    ASSERT_TRUE(shows(pane, folder + "color_toolbar.htm", "english colours"));
    EXPECT_TRUE(toolOn(pane, HelpPanel::ID_BACK));
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_FORWARD));

    tool(pane, HelpPanel::ID_BACK);
    EXPECT_TRUE(toolOn(pane, HelpPanel::ID_FORWARD)) << "at once, before the back step completes";
    ASSERT_TRUE(shows(pane, folder + "common_tools.htm", "english tools"));
    EXPECT_TRUE(toolOn(pane, HelpPanel::ID_BACK));
    EXPECT_TRUE(toolOn(pane, HelpPanel::ID_FORWARD));
    tool(pane, HelpPanel::ID_FORWARD);
    ASSERT_TRUE(shows(pane, folder + "color_toolbar.htm", "english colours"));
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_FORWARD));

    // Back to the home page empties the history.
    tool(pane, HelpPanel::ID_BACK);
    ASSERT_TRUE(shows(pane, folder + "common_tools.htm", "english tools"));
    tool(pane, HelpPanel::ID_BACK);
    ASSERT_TRUE(shows(pane, folder + "index.htm", "english index"));
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_BACK));
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_FORWARD));
    tool(pane, HelpPanel::ID_FORWARD);
    wxTheApp->Yield(true);
    EXPECT_TRUE(shows(pane, folder + "index.htm", "english index")) << "nothing ahead of the home page";

    // Home from anywhere; back without a history loads the home page.
    gui->loadInlineHelpPage("color_toolbar.htm");
    ASSERT_TRUE(shows(pane, folder + "color_toolbar.htm", "english colours"));
    EXPECT_TRUE(toolOn(pane, HelpPanel::ID_BACK)) << "a loaded page's back leads home";
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_FORWARD));
    tool(pane, HelpPanel::ID_BACK);
    EXPECT_TRUE(shows(pane, folder + "index.htm", "english index"));
    EXPECT_FALSE(toolOn(pane, HelpPanel::ID_BACK));
    gui->loadInlineHelpPage("common_tools.htm");
    ASSERT_TRUE(shows(pane, folder + "common_tools.htm", "english tools"));
    tool(pane, HelpPanel::ID_HOME);
    EXPECT_TRUE(shows(pane, folder + "index.htm", "english index"));
}

TEST_F(HelpPane, AMissingPageShowsTheErrorPage)
{
    helpPackage(false);
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    HelpPanel& pane = help();
    ASSERT_NE(webView(pane), nullptr) << "no web engine";
    wxString error;
    pane.getWebView()->Bind(wxEVT_WEBVIEW_ERROR, [&](wxWebViewEvent& event) { error = event.GetString(); });
    gui->loadInlineHelpPage("no_such_page.htm");
    ASSERT_TRUE(waitFor([&] { return !error.empty(); }));
    EXPECT_TRUE(waitFor([&] { return pageText(pane).Contains("no_such_page.htm"); })) << pageText(pane);
    // The pane goes on working.
    gui->loadInlineHelpPage("index.htm");
    EXPECT_TRUE(shows(pane, gui->inlineHelpFolder() + "index.htm", "english index"));
}

// The web engine (a hundred libraries and two helper processes) used to
// start with every pane, hidden or not, before the window around it was
// painted: it starts now only for a pane on screen, once the window is.
TEST_F(HelpPane, AHiddenPaneStartsNoWebEngineUntilItIsShown)
{
    // The web engine's helpers of an earlier test in this process may live
    // on: the pane must start none of its own.
    const int before = webEngineProcesses();
    helpPackage(false);
    configure("<showInlineHelp>0</showInlineHelp>");
    ASSERT_NE(startWithDesign(), nullptr);
    gui->loadInlineHelpPage("common_tools.htm");
    const wxLongLong until = wxGetLocalTimeMillis() + 1500;
    waitFor([&] { return wxGetLocalTimeMillis() > until; });
    EXPECT_EQ(help().getWebView(), nullptr);
    EXPECT_LE(webEngineProcesses(), before);
    // Shown by the menu: the view comes and shows the page asked for meanwhile.
    command(ID_VIEW_INLINE_HELP);
    ASSERT_NE(webView(help()), nullptr) << "no web engine";
    EXPECT_TRUE(shows(help(), gui->inlineHelpFolder() + "common_tools.htm", "english tools"));
    EXPECT_GT(webEngineProcesses(), 0);
}

TEST_F(HelpPane, APaneOnScreenMakesItsWebViewAfterTheWindowIsPainted)
{
    helpPackage(false);
    configure();
    const wxString folder = "wxfs://" + cTrelvic::getResourcePackagePath() + ";protocol=zip/help/english/inline/";
    // Without the program's frame: the package written and archives readable as the program makes them at start.
    writePackage();
    if (!wxFileSystem::HasHandlerForPath(wxS("file:///help.pkg#zip:index.htm")))
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "help", wxDefaultPosition, wxSize(600, 300));
    auto* design = new wxWindow(frame, wxID_ANY);
    auto* pane = new HelpPanel(frame);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(design, 1, wxEXPAND);
    row->Add(pane, 1, wxEXPAND);
    frame->SetSizer(row);
    bool painted = false;
    bool viewBeforePaint = false;
    design->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(design);
        if (!painted)
            viewBeforePaint = pane->getWebView() != nullptr;
        painted = true;
    });
    pane->loadPage(folder + "color_toolbar.htm");
    EXPECT_EQ(pane->getWebView(), nullptr) << "not made with the pane";
    frame->Show();
    ASSERT_NE(webView(*pane), nullptr) << "no web engine";
    EXPECT_TRUE(painted);
    EXPECT_FALSE(viewBeforePaint);
    EXPECT_TRUE(shows(*pane, folder + "color_toolbar.htm", "english colours"));
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

// The first web view of the process (the frame's pane) goes first; every
// later pane still shows its pages. (Pages used to be served through the
// first view, so a later pane crashed once it was gone.)
TEST_F(HelpPane, PanesOneAfterAnotherEachShowTheirPage)
{
    helpPackage(false);
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    const wxString folder = gui->inlineHelpFolder();
    gui->loadInlineHelpPage("index.htm");
    ASSERT_TRUE(shows(help(), folder + "index.htm", "english index"));
    gui->Destroy();
    wxTheApp->ProcessIdle();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "help", wxDefaultPosition, wxSize(400, 300));
        auto* pane = new HelpPanel(frame);
        frame->Show();
        ASSERT_NE(webView(*pane), nullptr);
        pane->loadPage(folder + (round % 2 ? "common_tools.htm" : "color_toolbar.htm"));
        EXPECT_TRUE(shows(*pane, pane->getPage(), round % 2 ? "english tools" : "english colours"));
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
}

} // namespace
} // namespace trv::test

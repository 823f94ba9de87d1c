// The program's start-up and shut-down end to end: the application object
// runs its start-up on the staged install tree (real res.pkg, drivers and
// plug-ins) under a fresh HOME, with its messages recorded; and the staged
// program itself runs as a process for the roads that end it.

#include "app/app.h"
#include "app/crash_report.h"
#include "app/gui.h"
#include "document/trelvic.h"
#include "dlg/dlg_plotter.h"
#include "model/xml.h"
#include "platform/updater.h"
#include "platform/web_engine.h"
#include "workarea/work_area.h"
#include "tests/app/dialog_script.h"
#include "tests/dlg/user_input.h"
#include "tests/support/camera_head_stand.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"
#include "tests/support/unreachable_ports.h"
#include "tests/support/zip_builder.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/stdpaths.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace trv::test {
namespace {

using namespace std::chrono_literals;

// Prepared settings; they carry a tile size so that the start design gets a
// grid (without one the program tells the user that no tile fits).
std::string configWith(const std::string& body)
{
    const std::string tiles =
        body.find("SegmSize") == std::string::npos ? "<SegmSizeX>600</SegmSizeX><SegmSizeY>1000</SegmSizeY>" : "";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n" + tiles + body + "</Config>\n";
}

// How many pixels of the middle of a window, as the X server shows it, stand
// out from the colour most of them have: text drawn on a button gives many,
// a button drawn without its label none. GDK reads the screen back (the
// toolkit cannot); the program uses the toolkit's own GDK.
int pixelsStandingOut(wxWindow& window)
{
    using RootWindow = void* (*)();
    using FromWindow = void* (*)(void*, int, int, int, int);
    using Pixels = unsigned char* (*)(void*);
    using Number = int (*)(void*);
    using Unref = void (*)(void*);
    static const auto root = reinterpret_cast<RootWindow>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    static const auto fromWindow = reinterpret_cast<FromWindow>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    static const auto pixels = reinterpret_cast<Pixels>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
    static const auto rowstride = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
    static const auto channels = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
    static const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (!root || !fromWindow || !pixels || !rowstride || !channels || !unref)
        return -1;
    // The middle: the button's frame and shading left out.
    const wxRect r = window.GetScreenRect().Deflate(8, 6);
    if (r.width <= 0 || r.height <= 0)
        return -1;
    void* shot = fromWindow(root(), r.x, r.y, r.width, r.height);
    if (!shot)
        return -1;
    const unsigned char* data = pixels(shot);
    const int stride = rowstride(shot);
    const int step = channels(shot);
    std::vector<int> greys;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const unsigned char* p = data + y * stride + x * step;
            greys.push_back((p[0] * 3 + p[1] * 6 + p[2]) / 10);
        }
    unref(shot);
    std::vector<int> counts(256, 0);
    for (int g : greys)
        ++counts[static_cast<std::size_t>(std::clamp(g, 0, 255))];
    const int common = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return static_cast<int>(std::count_if(greys.begin(), greys.end(), [common](int g) { return std::abs(g - common) > 40; }));
}

class Startup : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_oldName = wxTheApp->GetAppName();
        wxTheApp->SetAppName("Trelvic2"); // the per-user data folder follows the running application's name
        m_oldPrefix = wxStandardPaths::Get().GetInstallPrefix();
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(stageDir().string()));
        m_oldLog = wxLog::GetActiveTarget();
        m_topLevelBefore = wxTopLevelWindows.GetCount();
    }

    void TearDown() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            w->Destroy();
        wxTheApp->ProcessIdle();
        if (app) {
            app->OnExit();
            wxAppConsole* current = wxApp::GetInstance();
            delete app;
            wxApp::SetInstance(current);
            wxLog::Resume();
        }
        wxLog::SetActiveTarget(m_oldLog);
        wxStandardPaths::Get().SetInstallPrefix(m_oldPrefix);
        wxTheApp->SetAppName(m_oldName);
        TempDirTest::TearDown();
    }

    std::filesystem::path userDir() const { return std::filesystem::path(xml::getUserDir().utf8_string()); }
    std::filesystem::path configPath() const { return userDir() / "config.xml"; }
    void writeConfig(const std::string& text) { writeFile(configPath(), text); }

    wxString configValue(const wxString& key) const
    {
        xml store;
        store.open(wxString::FromUTF8(configPath().string()));
        store.traverse("Config");
        return store.getValue(key);
    }

    // Runs the start-up with these arguments (the program name comes first).
    bool start(const std::vector<std::string>& args) { return startWith(args, nullptr); }
    // The same, with the application prepared by prepare before its start.
    bool startWith(const std::vector<std::string>& args, const std::function<void(TrelvicApp&)>& prepare)
    {
        if (!launch(args, prepare))
            return false;
        // A first start goes on once the frame has painted.
        for (int i = 0; i < 1000 && app->isStarting(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return !app->isStarting();
    }
    // The application's own start (OnInit) alone.
    bool launch(const std::vector<std::string>& args, const std::function<void(TrelvicApp&)>& prepare = nullptr)
    {
        wxAppConsole* testApp = wxApp::GetInstance();
        app = new TrelvicApp;
        wxApp::SetInstance(testApp); // the test's application keeps running the toolkit
        app->setMessageSink([this](const wxString& text) { messages.push_back(text); });
        if (prepare)
            prepare(*app);
        m_args.clear();
        m_args.push_back(L"Trelvic2");
        for (const std::string& a : args)
            m_args.push_back(wxString::FromUTF8(a).ToStdWstring());
        m_argv.clear();
        for (std::wstring& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        app->argc = static_cast<int>(m_args.size());
        app->argv.Init(app->argc, m_argv.data());
        return app->OnInit();
    }

    cGui* gui() const { return app && app->getDocument() ? app->getDocument()->getGui() : nullptr; }

    // A native document with one 40 x 20 mm rectangle.
    std::string writeDesign(const std::string& name)
    {
        const std::filesystem::path path = dir() / name;
        cTrelvic doc;
        doc.openTrelvicSketch(true); // no configuration, no plug-ins
        EXPECT_TRUE(doc.init(false));
        doc.getImagePaths().emplace_back();
        cPath& p = doc.getImagePaths().back();
        p.moveTo(0, 0);
        p.lineTo(40, 0);
        p.lineTo(40, 20);
        p.lineTo(0, 20);
        p.lineTo(0, 0);
        p.setFill(CMYK_color(200, 0, 0, 0, true, false));
        doc.createColorList();
        doc.getCurrentLayer();
        doc.updateImageRange(false);
        EXPECT_TRUE(doc.writeDocument(wxString::FromUTF8(path.string())));
        doc.shutdown();
        return path.string();
    }

    TrelvicApp* app = nullptr;
    std::vector<wxString> messages;
    // The cutter setup the first start offers: cancelled, and recorded.
    DialogScript dialogs;
    std::size_t m_topLevelBefore = 0;

private:
    wxString m_oldName;
    wxString m_oldPrefix;
    wxLog* m_oldLog = nullptr;
    std::vector<std::wstring> m_args;
    std::vector<wxChar*> m_argv;
};

TEST_F(Startup, FirstStartWithAnEmptyHomeWritesTheSettingsAndCentresTheFrame)
{
    ASSERT_TRUE(start({}));
    cGui* frame = gui();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    ASSERT_TRUE(std::filesystem::exists(configPath()));
    EXPECT_EQ(configValue("FirstTime"), "0");
    for (const char* key : {"XPos", "YPos", "XSize", "YSize", "showWireframe", "PassMarkSize", "Language"})
        EXPECT_FALSE(configValue(key).empty()) << key;
    const wxSize display = wxGetDisplaySize();
    const wxRect r = frame->GetRect();
    EXPECT_NEAR(r.x + r.width / 2, display.x / 2, 2);
    EXPECT_NEAR(r.y + r.height / 2, display.y / 2, 40); // the work area of a display may leave out a panel
    EXPECT_TRUE(frame->GetTitle().StartsWith(cGui::kProductName));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].className, "dlg_plotter");
    EXPECT_EQ(dialogs.shown[0].title, "Cutter setup");
    EXPECT_EQ(dialogs.shown[0].parent, frame);
}

// A new user leaves the first start's cutter setup with Escape and types
// Ctrl+0 in the work area: the tile group turns to the head position and the
// four buttons that change their texts show them at once, as the user sees
// the screen (they stayed blank until the window was resized).
TEST_F(Startup, FirstStartLeftWithEscapeThenCtrl0ShowsTheButtonsTexts)
{
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return done();
    };
    bool escaped = false;
    dialogs.act = [&](wxDialog& d) {
        d.Raise();
        wxWindow* first = d.FindWindow(dialogs::dlg_plotter::ID_MANUFACTURER);
        if (first) {
            first->SetFocus();
            waitFor([first] { return wxWindow::FindFocus() == first; });
        }
        wxUIActionSimulator hands;
        hands.Char(WXK_ESCAPE);
        escaped = waitFor([&d] { return !d.IsModal(); });
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    };
    ASSERT_TRUE(start({}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    ASSERT_TRUE(escaped) << "Escape ends the cutter setup";
    cGui* frame = gui();
    ASSERT_NE(frame, nullptr);
    tvWorkArea* area = frame->getWorkArea();
    ASSERT_NE(area, nullptr);
    // The user looks at the frame a moment, then types.
    waitFor([] { return false; });
    frame->Raise();
    area->SetFocus();
    ASSERT_TRUE(waitFor([area] { return wxWindow::FindFocus() == area; }));
    wxUIActionSimulator hands;
    hands.Char('0', wxMOD_CONTROL);
    ASSERT_TRUE(waitFor([frame] { return frame->isHeadMode(); }));
    const std::pair<int, const char*> buttons[] = {{ID_TILE_DIALOG_BUTTON, "Head position"},
                                                   {ID_TILE_BUTTON, "Move head"},
                                                   {ID_SELECT_CUTTER_BUTTON, "Cutter"},
                                                   {ID_READ_MEDIA_SIZE, "Read media size"}};
    for (const auto& [id, text] : buttons) {
        SCOPED_TRACE(text);
        wxWindow* button = wxWindow::FindWindowById(id, frame);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), text);
        // Drawn once the toolkit has had its turn.
        waitFor([button] { return pixelsStandingOut(*button) > 20; });
        EXPECT_GT(pixelsStandingOut(*button), 20) << "the button shows no text";
    }
}

// A user who opens a dialog the moment the frame appears (here one of the
// frame's own, shown for real): the cutter setup does not open inside its
// loop, over it, but once it is closed.
TEST_F(Startup, TheFirstStartsCutterSetupWaitsForADialogTheUserOpened)
{
    bool setupWhileOpen = false;
    bool setupShown = false;
    dialogs.act = [&](wxDialog& d) {
        if (d.GetTitle() == "Cutter setup") {
            setupShown = true;
            d.EndModal(wxID_CANCEL);
            return;
        }
        // The user reads it for a moment, long after the frame has painted.
        for (int i = 0; i < 150; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        setupWhileOpen = setupShown;
        d.EndModal(wxID_CANCEL);
    };
    ASSERT_TRUE(launch({}));
    ASSERT_TRUE(app->isStarting());
    ASSERT_NE(gui(), nullptr);
    wxDialog mine(gui(), wxID_ANY, "Opened by the user");
    mine.ShowModal();
    EXPECT_FALSE(setupWhileOpen) << "the cutter setup opened over the user's dialog";
    for (int i = 0; i < 500 && app->isStarting(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_TRUE(setupShown);
    EXPECT_FALSE(app->isStarting());
    ASSERT_GE(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].title, "Opened by the user");
    EXPECT_EQ(dialogs.shown[1].title, "Cutter setup");
}

TEST_F(Startup, PreparedSettingsAreKeptAndPlaceTheFrame)
{
    writeConfig(configWith("<FirstTime>0</FirstTime><XPos>100</XPos><YPos>60</YPos><XSize>1200</XSize>"
                           "<YSize>900</YSize><KeepMe>yes</KeepMe>"));
    ASSERT_TRUE(start({}));
    ASSERT_NE(gui(), nullptr);
    EXPECT_EQ(gui()->GetSize(), wxSize(1200, 900));
    EXPECT_EQ(configValue("KeepMe"), "yes");
    EXPECT_TRUE(messages.empty()) << "no cutter selection after the first start: " << (messages.empty() ? wxString() : messages[0]);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The first start opens the cutter setup once the work area shows the
// design: making the dialog took as long as the rest of the start, and the
// design waited for it. A user chooses a cutter with the keyboard and
// confirms with the mouse.
TEST_F(Startup, FirstStartShowsTheDesignBeforeTheCutterSetupOpens)
{
    using dialogs::dlg_plotter;
    int designPixelsAtOpen = -1;
    bool chosen = false;
    int result = -1;
    dialogs.answer = [&](wxDialog&) {
        // The dialog is not on the screen yet: what the X server shows there
        // is the work area.
        if (auto* canvas = gui() ? dynamic_cast<wxWindow*>(gui()->getCanvas()) : nullptr)
            designPixelsAtOpen = pixelsStandingOut(*canvas);
        return wxID_NONE;
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1500 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(20);
        }
        return done();
    };
    const auto choose = [&](wxDialog& d, int id, const wxString& text) {
        auto* c = dynamic_cast<wxChoice*>(d.FindWindow(id));
        if (!c)
            return false;
        d.Raise();
        c->SetFocus();
        if (!waitFor([c] { return wxWindow::FindFocus() == c; }))
            return false;
        wxUIActionSimulator hands;
        hands.Select(text);
        return waitFor([c, text] { return c->GetStringSelection() == text; });
    };
    dialogs.act = [&](wxDialog& d) {
        chosen = choose(d, dlg_plotter::ID_MANUFACTURER, "Generic HP-GL")
                 && waitFor([&d] {
                        auto* models = dynamic_cast<wxChoice*>(d.FindWindow(dlg_plotter::ID_MODEL));
                        return models && models->FindString("HP-GL cutter 610 mm", true) != wxNOT_FOUND;
                    })
                 && choose(d, dlg_plotter::ID_MODEL, "HP-GL cutter 610 mm");
        // A click may first close what the choice left open: a few tries.
        wxWindow* ok = d.FindWindow(dlg_plotter::ID_OK);
        for (int attempt = 0; chosen && ok && attempt < 4 && d.IsModal(); ++attempt) {
            wxUIActionSimulator hands;
            const wxRect r = ok->GetScreenRect();
            const wxPoint middle(r.x + r.width / 2, r.y + r.height / 2);
            hands.MouseMove(middle);
            waitFor([middle] { return wxGetMousePosition() == middle; });
            hands.MouseClick();
            for (int i = 0; i < 150 && d.IsModal(); ++i) {
                wxTheApp->Yield(true);
                wxMilliSleep(20);
            }
        }
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
        else
            result = d.GetReturnCode();
    };
    ASSERT_TRUE(start({}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_GT(designPixelsAtOpen, 1000) << "the cutter setup opened before the design was on the screen";
    EXPECT_FALSE(platform::webEngineHeld());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(result, 2) << "saved with a new model";
    EXPECT_EQ(configValue("Manufacturer"), "Generic HP-GL");
    EXPECT_EQ(configValue("PlotterName"), "HP-GL cutter 610 mm");
    EXPECT_EQ(configValue("FirstTime"), "0");
}

// Regression: such a file was deleted without a copy; now it is kept beside
// the copy an earlier start made, and the user is told where.
TEST_F(Startup, SettingsThatNeverFinishedAFirstStartAreReplacedAndKeptAside)
{
    const std::string mine = configWith("<KeepMe>yes</KeepMe><XPos>100</XPos>");
    writeConfig(mine);
    writeFile(userDir() / "config.xml.bak", "an earlier copy");
    ASSERT_TRUE(start({}));
    EXPECT_EQ(configValue("KeepMe"), "");
    EXPECT_EQ(configValue("FirstTime"), "0");
    EXPECT_EQ(readFile(userDir() / "config.xml.bak"), "an earlier copy");
    EXPECT_EQ(readFile(userDir() / "config.xml.2.bak"), mine);
    int told = 0;
    for (const wxString& m : messages)
        told += m.Contains("config.xml.2.bak") ? 1 : 0;
    EXPECT_EQ(told, 1);
}

TEST_F(Startup, BrokenSettingsAreKeptAsideAndTheUserIsToldOnce)
{
    // Regression: a config.xml that did not parse read as a first start and
    // was deleted without a word.
    const std::string broken = "<?xml version=\"1.0\"?>\n<Config><XPos>100</Config>";
    writeConfig(broken);
    ASSERT_TRUE(start({}));
    EXPECT_EQ(readFile(userDir() / "config.xml.bak"), broken);
    int told = 0;
    for (const wxString& m : messages)
        told += m.Contains("config.xml.bak") ? 1 : 0;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(configValue("FirstTime"), "0") << "fresh settings were written";
}

TEST_F(Startup, QuitSwitchEndsBeforeAnythingIsMadeOrWritten)
{
    const std::string prepared = configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe>");
    writeConfig(prepared);
    EXPECT_FALSE(start({"-Q", "-FILE", (dir() / "x.eps").string()}));
    EXPECT_EQ(app->getDocument(), nullptr);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), m_topLevelBefore);
    EXPECT_EQ(readFile(configPath()), prepared);
}

struct SizeCase {
    const char* name;
    int metricsType;
    std::vector<std::string> sizeArgs;
    double width, height; // expected, mm
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupSize : public Startup, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(StartupSize, FileAndSizeSwitchesOpenAndSizeTheDesign)
{
    const SizeCase& c = GetParam();
    writeConfig(configWith("<FirstTime>0</FirstTime><MetricsType>" + std::to_string(c.metricsType)
                           + "</MetricsType>"));
    const std::string design = writeDesign("sign.tvpro2");
    std::vector<std::string> args{"-FILE", design};
    args.insert(args.end(), c.sizeArgs.begin(), c.sizeArgs.end());
    ASSERT_TRUE(start(args));
    cTrelvic* doc = app->getDocument();
    EXPECT_EQ(doc->getFileName().utf8_string(), design);
    // Within the 0.01 mm margin the document keeps around a path.
    EXPECT_NEAR(doc->getImageSize().x, c.width, 0.05 + c.width * 1e-3);
    EXPECT_NEAR(doc->getImageSize().y, c.height, 0.05 + c.height * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupSize,
                         ::testing::Values(SizeCase{"Millimetres", 0, {"-WIDTH", "100", "-HEIGHT", "50"}, 100, 50},
                                           SizeCase{"Inches", 2, {"-WIDTH", "100", "-HEIGHT", "50"}, 2540, 1270},
                                           SizeCase{"WidthAloneKeepsTheSize", 0, {"-WIDTH", "100"}, 40, 20},
                                           SizeCase{"NoSizes", 0, {}, 40, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file named on the command line that is not there is told: a script
// that cuts it learns why nothing was cut. (It was passed over in silence.)
TEST_F(Startup, CommandLineFileThatIsNotThereIsTold)
{
    writeConfig(configWith("<FirstTime>0</FirstTime>"));
    const std::string missing = (dir() / "Schild Größe.svg").string();
    ASSERT_TRUE(start({"-FILE", missing, "-CUT"}));
    cTrelvic* doc = app->getDocument();
    EXPECT_FALSE(doc->hasPaths());
    const wxString expected = doc->_TR(cTrelvic::TEXT_OPEN_FAILED) + "\n" + wxString::FromUTF8(missing);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), expected), 1) << (messages.empty() ? wxString() : messages[0]);
}

// A stored frame size no frame can have opens the default 1080 x 640 frame
// with its work area. ("1e300" reads as 1: the frame opened at GTK's
// smallest, 997 x 310, with no work area to be seen.)
struct FrameSizeCase {
    const char* name;
    const char* x;
    const char* y;
    wxSize expected;
};

class StartupFrameSize : public Startup, public ::testing::WithParamInterface<FrameSizeCase> {};

TEST_P(StartupFrameSize, OpensTheStoredOrTheDefaultSize)
{
    const FrameSizeCase& c = GetParam();
    writeConfig(configWith(std::string("<FirstTime>0</FirstTime><XPos>10</XPos><YPos>10</YPos><XSize>") + c.x
                           + "</XSize><YSize>" + c.y + "</YSize>"));
    ASSERT_TRUE(start({}));
    ASSERT_NE(gui(), nullptr);
    EXPECT_EQ(gui()->GetSize(), c.expected);
    settle(100);
    const wxSize area = gui()->getWorkArea()->GetClientSize();
    EXPECT_GT(area.GetWidth(), 100);
    EXPECT_GT(area.GetHeight(), 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFrameSize,
                         ::testing::Values(FrameSizeCase{"Stored", "1200", "900", {1200, 900}},
                                           FrameSizeCase{"Huge", "1e300", "1e300", {1080, 640}},
                                           FrameSizeCase{"HugeWidthAlone", "1e300", "900", {1080, 640}},
                                           FrameSizeCase{"TooSmall", "300", "200", {1080, 640}},
                                           FrameSizeCase{"Negative", "-3", "700", {1080, 640}},
                                           FrameSizeCase{"BeyondTheProtocol", "99999999999", "700", {1080, 640}},
                                           FrameSizeCase{"NotANumber", "abc", "nan", {1080, 640}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, NumberedStartDesignFallsBackToTheFirst)
{
    wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8((dir() / "prefix").string()));
    const std::filesystem::path res(xml::getResDir().utf8_string());
    writeFile(res / "tv7.ai", "%!PS\n");
    EXPECT_EQ(TrelvicApp::startDesignPath(7).utf8_string(), (res / "tv7.ai").string());
    EXPECT_EQ(TrelvicApp::startDesignPath(8).utf8_string(), (res / "tv.ai").string());
    EXPECT_EQ(TrelvicApp::startDesignPath(0).utf8_string(), (res / "tv.ai").string());
}

// The reports of earlier crashes are shown with their members before they
// are kept, each once, answered with the mouse: OK keeps one and says where
// it lies (a report in the data folder is not said to lie on the
// desktop); a member unchecked first is left out of the archive; Cancel
// deletes the archive and says nothing. Other files the record names (a
// user's zip, a report-like name elsewhere, behind a link or reached
// through a folder link) are never offered, kept or deleted: Cancel used to
// delete any zip listed there, and then any reached through "link/..".
TEST_F(Startup, ReportsOfEarlierCrashesAreShownThenKeptOrDeleted)
{
    writeConfig(configWith("<FirstTime>0</FirstTime>"));
    const std::filesystem::path desktop = dir() / "home" / "Desktop";
    // No user-dirs list: ~/Desktop is the desktop.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string oldConfigHome = configHome ? configHome : "";
    unsetenv("XDG_CONFIG_HOME");
    struct Restore {
        std::string value;
        ~Restore()
        {
            if (!value.empty())
                setenv("XDG_CONFIG_HOME", value.c_str(), 1);
        }
    } restore{oldConfigHome};
    cCrashReport::Contents contents;
    contents.logText = "opened job.eps\n";
    contents.configPath = wxString::FromUTF8(configPath().string());
    // Without a desktop the first one goes to the data folder.
    const std::string inDataFolder = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000000).utf8_string();
    std::filesystem::create_directories(desktop);
    writeFile(dir() / "job.eps", "%!PS\n");
    contents.lastFile = wxString::FromUTF8((dir() / "job.eps").string());
    const std::string cut = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000001).utf8_string();
    const std::string dropped = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000002).utf8_string();
    ASSERT_EQ(std::filesystem::path(inDataFolder).parent_path(), userDir());
    ASSERT_EQ(std::filesystem::path(cut).parent_path(), desktop);

    // The user's own files, named in the record between the reports.
    const std::filesystem::path documents = dir() / "home" / "Documents";
    const std::filesystem::path photos = documents / "photos.zip";
    const std::filesystem::path lookalike = documents / "TrelvicPro2-1700000003.zip";
    const std::filesystem::path link = desktop / "TrelvicPro2-1700000004.zip";
    std::filesystem::create_directories(documents);
    ASSERT_TRUE(ZipBuilder().add("holiday.jpg", "JFIF").write(photos));
    std::filesystem::copy_file(photos, lookalike);
    std::filesystem::create_symlink(photos, link);
    // A folder link in the data folder: "sub/.." is the link's parent, and
    // "sub" itself lies among the user's documents.
    const std::filesystem::path deep = documents / "deep";
    const std::filesystem::path throughLink = documents / "TrelvicPro2-1700000005.zip";
    const std::filesystem::path inLinkedFolder = deep / "TrelvicPro2-1700000006.zip";
    std::filesystem::create_directories(deep);
    std::filesystem::create_directory_symlink(deep, userDir() / "sub");
    std::filesystem::copy_file(photos, throughLink);
    std::filesystem::copy_file(photos, inLinkedFolder);
    const std::string photosBytes = readFile(photos);
    {
        std::ofstream record(userDir() / "crash_reports.txt", std::ios::trunc);
        record << photos.string() << "\n"
               << inDataFolder << "\n"
               << lookalike.string() << "\n"
               << cut << "\n"
               << (userDir() / "sub" / ".." / throughLink.filename()).string() << "\n"
               << (userDir() / "sub" / inLinkedFolder.filename()).string() << "\n"
               << link.string() << "\n"
               << (desktop / ".." / "Documents" / "photos.zip").string() << "\n"
               << dropped << "\n"
               << "Documents/photos.zip\n";
    }

    std::vector<std::vector<std::string>> listed;
    dialogs.act = [&](wxDialog& d) {
        wxCheckListBox* list = nullptr;
        for (wxWindow* child : d.GetChildren())
            if (auto* found = dynamic_cast<wxCheckListBox*>(child))
                list = found;
        wxWindow* ok = d.FindWindow(wxID_OK);
        wxWindow* cancel = d.FindWindow(wxID_CANCEL);
        [&] {
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(ok && cancel);
            for (int i = 0; i < 400 && !ok->IsShownOnScreen(); ++i)
                settle(10);
            settle();
            listed.emplace_back();
            for (unsigned i = 0; i < list->GetCount(); ++i)
                listed.back().push_back(list->GetString(i).utf8_string());
            if (listed.size() == 2) {
                // The last work file: a click on its check box (the first
                // column of its row; the rows fill the list from its top).
                const int design = list->FindString("job.eps (Last workfile)");
                ASSERT_NE(design, wxNOT_FOUND);
                const int perPage = std::max(1, list->GetCountPerPage());
                const wxRect r = list->GetScreenRect();
                const int row = list->GetClientSize().GetHeight() / perPage;
                const wxPoint box(r.x + 12, r.y + row * design + row / 2);
                wxUIActionSimulator hands;
                hands.MouseMove(box);
                for (int i = 0; i < 100 && wxGetMousePosition() != box; ++i)
                    settle(10);
                hands.MouseClick();
                for (int i = 0; i < 100 && list->IsChecked(design); ++i)
                    settle(10);
                ASSERT_FALSE(list->IsChecked(design)) << "the click did not uncheck it";
            }
            ASSERT_TRUE(clickOn(listed.size() == 3 ? *cancel : *ok));
        }();
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    };
    ASSERT_TRUE(start({}));

    ASSERT_EQ(listed.size(), 3u);
    for (const auto& members : listed) {
        EXPECT_NE(std::find(members.begin(), members.end(), "debug.log (Trelvic information)"), members.end());
        EXPECT_NE(std::find(members.begin(), members.end(), "config.xml (Trelvic Configuration)"), members.end());
    }
    EXPECT_NE(std::find(listed[1].begin(), listed[1].end(), "job.eps (Last workfile)"), listed[1].end());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].StartsWith("The program ended unexpectedly the last time it ran. Report saved as \""
                                       + inDataFolder + "\""))
        << messages[0];
    EXPECT_TRUE(messages[1].StartsWith("Report saved on the desktop as \"" + cut + "\"")) << messages[1];
    EXPECT_TRUE(std::filesystem::exists(inDataFolder));
    ASSERT_TRUE(std::filesystem::exists(cut));
    EXPECT_FALSE(std::filesystem::exists(dropped)) << "Cancel deletes the report";
    std::set<std::string> members;
    {
        wxFFileInputStream in(wxString::FromUTF8(cut));
        wxZipInputStream zip(in);
        while (wxZipEntry* e = zip.GetNextEntry()) {
            members.insert(e->GetName().utf8_string());
            delete e;
        }
    }
    EXPECT_TRUE(members.count("debug.log"));
    EXPECT_FALSE(members.count("job.eps")) << "the unchecked member is left out";
    EXPECT_FALSE(std::filesystem::exists(userDir() / "crash_reports.txt")) << "each report is shown once";
    for (const auto& members : listed)
        EXPECT_EQ(std::find(members.begin(), members.end(), "holiday.jpg"), members.end()) << "a user's zip was offered";
    EXPECT_EQ(readFile(photos), photosBytes);
    EXPECT_EQ(readFile(lookalike), photosBytes);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(throughLink), photosBytes) << "a report-like zip reached through a folder link";
    EXPECT_EQ(readFile(inLinkedFolder), photosBytes) << "a report-like zip in a linked folder";
}

TEST_F(Startup, SketchHandOverPassesTheExchangeFileAsOneArgument)
{
    // A home folder whose name a shell would split and unquote.
    const std::filesystem::path home = dir() / "it's a \"home\" $(id)";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    const std::filesystem::path bin = dir() / "bin";
    const std::filesystem::path record = dir() / "sketch-args.txt";
    writeFile(bin / TrelvicApp::kSketchProgram,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + ".tmp'\nmv '"
                  + record.string() + ".tmp' '" + record.string() + "'\n");
    std::filesystem::permissions(bin / TrelvicApp::kSketchProgram, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    const std::string design = writeDesign("hand over.tvpro2");

    // The start-up succeeds and runs no loop: the process ends with the
    // hand-over's status.
    EXPECT_TRUE(start({"-TSK", "-FILE", design}));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(app->OnRun(), 0);

    const std::filesystem::path exchange = userDir() / "Import" / "trelsketch.vec";
    EXPECT_TRUE(std::filesystem::exists(exchange));
    EXPECT_FALSE(std::filesystem::exists(configPath())) << "the hand-over leaves the settings alone";
    EXPECT_EQ(wxTopLevelWindows.GetCount(), m_topLevelBefore);
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_EQ(readFile(record), exchange.string() + "\n");
}

TEST_F(Startup, UpdateResultArrivesOnTheMainThreadUnlessTheUpdaterIsGone)
{
    const std::string feed = "<rss><channel><item><sparkle:version>9.0</sparkle:version>"
                             "<link>https://example.invalid/9</link></item></channel></rss>";
    auto fetch = [feed](const wxString& url, std::string& body, wxString&) {
        EXPECT_EQ(url, "https://updates.example.invalid/appcast.xml");
        body = feed;
        return true;
    };
    std::vector<UpdateCheckResult> got;
    const auto mainThread = std::this_thread::get_id();
    {
        SparkleAutoUpdater updater("https://updates.example.invalid/appcast.xml", "2.0.0",
                                   [&](const UpdateCheckResult& r) {
                                       EXPECT_EQ(std::this_thread::get_id(), mainThread);
                                       got.push_back(r);
                                   },
                                   fetch);
        updater.checkForUpdates();
        for (int i = 0; i < 400 && got.empty(); ++i) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].outcome, UpdateCheckResult::Outcome::NewerVersion);
        EXPECT_EQ(got[0].version, "9.0");
        EXPECT_EQ(got[0].link, "https://example.invalid/9");
    }

    // Destroyed while the fetch runs: the late result is dropped.
    std::atomic<bool> release{false};
    int late = 0;
    {
        SparkleAutoUpdater updater(
            "https://updates.example.invalid/appcast.xml", "2.0.0", [&](const UpdateCheckResult&) { ++late; },
            [&](const wxString&, std::string& body, wxString&) {
                while (!release)
                    std::this_thread::sleep_for(1ms);
                body = "<rss/>";
                return true;
            });
        updater.checkForUpdates();
        EXPECT_TRUE(updater.isChecking());
    }
    release = true;
    for (int i = 0; i < 40; ++i) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(late, 0);
}

// The update command answers whoever asked it, whatever the check finds
// (it used to say "not available"); the start-up's own check keeps quiet
// unless there is a newer version.
TEST_F(Startup, UpdateCommandAnswersEveryOutcome)
{
    const std::string feedKey = "<UpdateFeedURL>https://updates.example.invalid/appcast.xml</UpdateFeedURL>";
    writeConfig(configWith("<FirstTime>0</FirstTime>" + feedKey));
    std::string version = "0.1";
    bool reachable = true;
    int fetches = 0;
    auto fetch = [&](const wxString&, std::string& body, wxString& error) {
        ++fetches;
        body = "<rss><channel><item><sparkle:version>" + version + "</sparkle:version></item></channel></rss>";
        error = "no route to the feed";
        return reachable;
    };
    ASSERT_TRUE(startWith({}, [&](TrelvicApp& a) { a.setUpdateFetch(fetch); }));
    ASSERT_NE(gui(), nullptr);
    for (int i = 0; i < 400 && fetches == 0; ++i) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(fetches, 1) << "the start-up checks too";
    cTrelvic& doc = *app->getDocument();
    auto ask = [&]() -> wxString {
        messages.clear();
        wxCommandEvent command(wxEVT_MENU, ID_CHECK_FOR_UPDATES);
        gui()->GetEventHandler()->ProcessEvent(command);
        for (int i = 0; i < 1000 && messages.empty(); ++i) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(5ms);
        }
        return messages.size() == 1 ? messages[0] : wxString("(" + std::to_string(messages.size()) + " messages)");
    };
    const wxString upToDate = ask(), text = doc._TR(1056);
    const int versionAt = text.Find("%s");
    ASSERT_NE(versionAt, wxNOT_FOUND);
    EXPECT_TRUE(upToDate.StartsWith(text.Left(versionAt))) << upToDate;
    EXPECT_TRUE(upToDate.EndsWith(text.Mid(versionAt + 2))) << upToDate;
    EXPECT_EQ(upToDate.Find("%s"), wxNOT_FOUND) << upToDate;
    reachable = false;
    EXPECT_EQ(ask(), doc._TR(1057) + "\n\nno route to the feed");
    reachable = true;
    version = "999.0";
    EXPECT_NE(ask().Find("999.0"), wxNOT_FOUND);
    writeConfig(configWith("<FirstTime>0</FirstTime>"));
    EXPECT_EQ(ask(), doc._TR(1055)) << "no feed: the user is told how to set one";
}

// --- The staged program as a process ------------------------------------------

class Program : public TempDirTest {
protected:
    std::filesystem::path program() const { return stageDir() / "bin" / "Trelvic2"; }
    std::filesystem::path home() const { return dir() / "home"; }
    std::filesystem::path config() const { return home() / ".Trelvic2" / "config.xml"; }

    // extraEnv: further NAME=value entries; output: a file that takes the
    // program's standard output and error (empty: the test's own);
    // hangUpIgnored: started as nohup starts it, with SIGHUP ignored.
    pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                const std::string& output = {}, bool hangUpIgnored = false)
    {
        std::vector<std::string> env;
        // The desktop (for crash reports) is the one under this HOME.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("HOME=", 0) != 0 && std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
                env.push_back(*e);
        env.push_back("HOME=" + home().string());
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> all{program().string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        // An ignored signal stays ignored in the program started.
        struct sigaction ignore {}, kept {};
        ignore.sa_handler = SIG_IGN;
        if (hangUpIgnored)
            sigaction(SIGHUP, &ignore, &kept);
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        if (hangUpIgnored)
            sigaction(SIGHUP, &kept, nullptr);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits at most timeout for the process; -1 when it still runs (it is
    // killed then), otherwise its wait status.
    static int waitFor(pid_t pid, std::chrono::milliseconds timeout)
    {
        // Never kill(-1) or kill(0): those would signal every process.
        if (pid <= 0)
            return -1;
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(20ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    // True once the process has its SIGTERM handler in place.
    static bool catchesTerm(pid_t pid) { return childHandlesSignal(pid, SIGTERM); }

    // What a command prints (its standard output).
    static std::string output(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char line[256];
            while (fgets(line, sizeof line, pipe))
                out += line;
            pclose(pipe);
        }
        return out;
    }

    // Puts the pointer back where it stood when made: the window tests that
    // follow in this process take the keyboard where the pointer is (no
    // window manager gives it to them).
    struct PointerBack {
        std::string at = output("xdotool getmouselocation --shell");
        ~PointerBack()
        {
            auto value = [this](const std::string& key) {
                const auto found = at.find(key + "=");
                return found == std::string::npos ? 0 : std::stoi(at.substr(found + key.size() + 1));
            };
            output("xdotool mousemove " + std::to_string(value("X")) + " " + std::to_string(value("Y")));
        }
    };

    // True while the process shows a dialog window on the display (a
    // viewable top-level window of the dialog type whose _NET_WM_PID is
    // the process): the message boxes of GTK carry no title to look for.
    static bool showsDialog(pid_t pid) { return !dialogWindow(pid).empty(); }

    // The first such dialog window; empty when there is none.
    static std::string dialogWindow(pid_t pid)
    {
        const std::vector<std::string> windows = dialogWindows(pid);
        return windows.empty() ? std::string() : windows.front();
    }
    // All of them.
    static std::vector<std::string> dialogWindows(pid_t pid)
    {
        const std::string script =
            "for w in $(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*'); do"
            " xprop -id $w _NET_WM_PID _NET_WM_WINDOW_TYPE | tr '\\n' ' '"
            " | grep -q '= " + std::to_string(pid) + " .*_NET_WM_WINDOW_TYPE_DIALOG'"
            " && xwininfo -id $w | grep -q IsViewable && echo $w; done 2>/dev/null";
        std::istringstream found(output(script));
        std::vector<std::string> windows;
        for (std::string window; found >> window;)
            windows.push_back(window);
        return windows;
    }

    // A shown window of the process whose title begins with title, now;
    // empty when there is none. (xdotool's own name search also gives
    // windows of other names.)
    static std::string windowShownNow(pid_t pid, const std::string& title)
    {
        std::istringstream found(
            output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name . 2>/dev/null"));
        for (std::string window; found >> window;)
            if (output("xdotool getwindowname " + window).rfind(title, 0) == 0)
                return window;
        return {};
    }
    static bool showsWindow(pid_t pid, const std::string& title) { return !windowShownNow(pid, title).empty(); }

    // Where a window stands on the display and its size; all 0 for no window.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Geometry geometryOf(const std::string& window)
    {
        Geometry g;
        if (window.empty())
            return g;
        const std::string shell = output("xdotool getwindowgeometry --shell " + window);
        auto value = [&](const std::string& key) {
            const auto at = shell.find(key + "=");
            return at == std::string::npos ? 0 : std::stoi(shell.substr(at + key.size() + 1));
        };
        g.x = value("X");
        g.y = value("Y");
        g.width = value("WIDTH");
        g.height = value("HEIGHT");
        return g;
    }

    // The same, waited for up to ten seconds; empty when none came.
    static std::string shownWindow(pid_t pid, const std::string& title)
    {
        for (int i = 0; i < 200; ++i) {
            if (std::string window = windowShownNow(pid, title); !window.empty())
                return window;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    // Ends the program (killed) unless pid is -1 by then: a step that fails
    // leaves no program behind.
    struct Ender {
        pid_t pid;
        ~Ender() { waitFor(pid, 0ms); }
    };

    // Waits until the program takes SIGTERM and shows its frame.
    static bool frameShown(pid_t pid)
    {
        for (int i = 0; i < 3000 && !catchesTerm(pid); ++i) // a start may be slow on a busy machine
            std::this_thread::sleep_for(10ms);
        return !shownWindow(pid, "Trelvic").empty();
    }

    // Sends more than one signal as a burst: to the program, then to each
    // of its threads in turn, round after round, as the kernel may hand the
    // signals of a burst to several threads at the same moment (one kill
    // after another seldom lands two together). Ends when no thread is left.
    static void sendBurst(pid_t pid, const std::vector<int>& signals)
    {
        for (int signal : signals)
            kill(pid, signal);
        std::vector<pid_t> threads;
        std::error_code error;
        for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end;
             !error && it != end; it.increment(error))
            threads.push_back(std::stoi(it->path().filename().string()));
        bool reached = true;
        for (int round = 0; round < 50000 && reached; ++round) {
            reached = false;
            for (std::size_t i = 0; i < threads.size(); ++i)
                reached |= syscall(SYS_tgkill, pid, threads[i], signals[(round + i) % signals.size()]) == 0;
        }
    }

    // Sends the signals and expects the quit path: a normal end, and the
    // settings saved with the frame's own keys and, unless the program
    // started without them, the prepared <KeepMe>yes</KeepMe>.
    void expectQuitPathOn(pid_t pid, const std::vector<int>& signals, bool prepared = true)
    {
        if (signals.size() == 1)
            kill(pid, signals.front());
        else
            sendBurst(pid, signals);
        const int status = waitFor(pid, 30s);
        ASSERT_NE(status, -1) << "the program did not end on its signals";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string saved = readFile(config());
        if (prepared) {
            EXPECT_NE(saved.find("<KeepMe>yes</KeepMe>"), std::string::npos);
        }
        EXPECT_NE(saved.find("<showWireframe>"), std::string::npos) << "the frame's keys were written";
    }
    void expectQuitPathOn(pid_t pid, int signal) { expectQuitPathOn(pid, std::vector<int>{signal}); }

    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!std::filesystem::exists(program()))
            GTEST_SKIP() << "the program is not built";
    }
};

// How long the program takes to end is the start-up benchmark's business;
// on a busy machine a start alone can take many seconds.
TEST_F(Program, QuitSwitchEndsWithoutSettings)
{
    const int status = waitFor(spawn({"-Q", "-FILE", (dir() / "x.eps").string()}), 60s);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(std::filesystem::exists(config()));
}

// -TSK ends with the hand-over's own status: 0 when the drawing program got
// the design; 1 when the file did not open, or the drawing program could
// not be started, each said in a box, and the drawing program is not
// started on an empty design. Every run used to end with 255, a missing
// file started the drawing program on an empty one, and a drawing program
// that is not installed passed for started: nothing shown, status 0.
TEST_F(Program, SketchHandOverEndsWithItsOwnStatus)
{
    const std::filesystem::path bin = dir() / "bin";
    const std::filesystem::path record = dir() / "sketch-args.txt";
    writeFile(bin / TrelvicApp::kSketchProgram, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string()
                                                   + ".tmp'\nmv '" + record.string() + ".tmp' '" + record.string()
                                                   + "'\n");
    std::filesystem::permissions(bin / TrelvicApp::kSketchProgram, std::filesystem::perms::owner_all);
    writeFile(dir() / "sign.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40mm\" height=\"20mm\" "
                                  "viewBox=\"0 0 40 20\"><rect width=\"40\" height=\"20\"/></svg>\n");
    // The program finds the drawing program on the PATH it inherits.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    struct RestorePath {
        std::string path;
        ~RestorePath() { setenv("PATH", path.c_str(), 1); }
    } restorePath{oldPath};
    const std::filesystem::path exchange = home() / ".Trelvic2" / "Import" / "trelsketch.vec";
    const struct {
        const char* name;
        std::string file;
        bool installed; // the drawing program lies on the PATH
        int exitStatus;
        bool written; // the exchange file is there afterwards
    } cases[] = {{"a design", (dir() / "sign.svg").string(), true, 0, true},
                 {"a missing file", (dir() / "gone.svg").string(), true, 1, false},
                 {"no drawing program", (dir() / "sign.svg").string(), false, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(record);
        std::filesystem::remove(exchange);
        setenv("PATH", (c.installed ? bin.string() + ":" + oldPath : oldPath).c_str(), 1);
        Ender ender{spawn({"-TSK", "-FILE", c.file})};
        ASSERT_GT(ender.pid, 0);
        int status = 0;
        bool ended = false;
        if (c.exitStatus != 0) {
            // The box that says why; Return answers it.
            std::string box;
            for (int i = 0; i < 1200 && box.empty(); ++i) {
                ended = waitpid(ender.pid, &status, WNOHANG) == ender.pid;
                if (ended)
                    break;
                box = dialogWindow(ender.pid);
                if (box.empty())
                    std::this_thread::sleep_for(50ms);
            }
            ASSERT_FALSE(ended) << "ended without a word: " << status;
            ASSERT_FALSE(box.empty()) << "no message";
            for (int i = 0; i < 20 && !ended; ++i) {
                output("xdotool windowfocus --sync " + box + " key Return");
                for (int j = 0; j < 150 && !ended; ++j) {
                    std::this_thread::sleep_for(20ms);
                    ended = waitpid(ender.pid, &status, WNOHANG) == ender.pid;
                }
            }
        } else {
            status = waitFor(ender.pid, 120s);
            ended = status != -1;
        }
        ASSERT_TRUE(ended) << "the program did not end";
        ender.pid = -1;
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
        EXPECT_EQ(std::filesystem::exists(exchange), c.written);
        if (c.exitStatus == 0) {
            for (int i = 0; i < 400 && !std::filesystem::exists(record); ++i)
                std::this_thread::sleep_for(25ms);
            EXPECT_EQ(readFile(record), exchange.string() + "\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(record)) << "the drawing program was started";
        }
    }
}

TEST_F(Program, TerminationClosesThroughTheQuitPathAndSaves)
{
    writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>30</XPos><YPos>40</YPos>"
                                   "<XSize>1200</XSize><YSize>600</YSize>"));
    const pid_t pid = spawn({});
    for (int i = 0; i < 3000 && !catchesTerm(pid); ++i) // a start may be slow on a busy machine
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(catchesTerm(pid));
    ASSERT_NO_FATAL_FAILURE(expectQuitPathOn(pid, SIGTERM));
    EXPECT_NE(readFile(config()).find("<XSize>1200</XSize>"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(config().parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A message box waiting for an answer used to hold the quit on SIGTERM or
// SIGINT until someone pressed OK: the session's end then killed the
// program without its settings. Now the box is answered and the program
// goes through the quit path.
TEST_F(Program, TerminationWhileAMessageBoxIsOpenStillQuitsAndSaves)
{
    writeFile(dir() / "broken.svg", "<svg><text>no shape</text></svg>");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe>"));
        const pid_t pid = spawn({"-FILE", (dir() / "broken.svg").string()});
        ASSERT_GT(pid, 0);
        bool shown = false;
        for (int i = 0; i < 600 && !(shown = showsDialog(pid)); ++i)
            std::this_thread::sleep_for(50ms);
        if (!shown) {
            waitFor(pid, 0ms);
            FAIL() << "the broken file's message box never showed";
        }
        expectQuitPathOn(pid, signal);
    }
}

// GTK's file chooser shows boxes of its own over the Open dialog (here:
// the path typed into its location field lies in a folder that does not
// exist). Such a box runs GTK's modal loop above the dialog's, which the
// toolkit cannot end: SIGTERM ended the program only once someone had
// answered the box. The quit answers it now and goes through the quit
// path.
TEST_F(Program, TerminationWhileTheOpenDialogsOwnErrorBoxIsUpQuitsAndSaves)
{
    writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                                   "<XSize>1200</XSize><YSize>900</YSize>"));
    const pid_t pid = spawn({});
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    ASSERT_TRUE(frameShown(pid)) << "the frame never showed";
    // Keys go to the window under the pointer (no window manager): Ctrl+O
    // over the frame, which stands at the display's corner.
    std::string chooser;
    for (int i = 0; i < 5 && chooser.empty(); ++i) {
        output("xdotool mousemove 600 450 key ctrl+o");
        for (int j = 0; j < 20 && (chooser = dialogWindow(pid)).empty(); ++j)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(chooser.empty()) << "the Open dialog never showed";
    // A path in a folder that does not exist, typed into its location
    // field over the dialog's middle.
    const Geometry g = geometryOf(chooser);
    const std::string middle = std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2);
    std::string box;
    for (int i = 0; i < 5 && box.empty(); ++i) {
        output("xdotool mousemove " + middle + " key ctrl+l key ctrl+a type --delay 20 /no-such-folder/design.svg");
        output("xdotool key Return");
        for (int j = 0; j < 20 && box.empty(); ++j) {
            for (const std::string& window : dialogWindows(pid))
                if (window != chooser)
                    box = window;
            if (box.empty())
                std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_FALSE(box.empty()) << "the file chooser showed no box of its own";
    ender.pid = -1;
    expectQuitPathOn(pid, SIGTERM);
}

// The cut dialog's Help opens the help viewer, which holds the input in an
// event loop of its own above the dialog's. SIGTERM then kept the program
// alive until someone closed the viewer (minutes, or the session's end
// killed it) and config.xml went unsaved. Driven through the display as a
// user would: the cut key, then a click on Help.
TEST_F(Program, TerminationWithTheCutDialogsHelpOpenQuitsAndSaves)
{
    writeFile(config(),
              configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                         "<XSize>1200</XSize><YSize>900</YSize><Manufacturer>Generic HP-GL</Manufacturer>"
                         "<PlotterName>HP-GL cutter 610 mm</PlotterName><DeviceType>10</DeviceType>"
                         "<RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY><ShowFeedDialog>0</ShowFeedDialog>"));
    const pid_t pid = spawn({"-FILE", (sourceDir() / "tests" / "fixtures" / "cut" / "square.svg").string()});
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    ASSERT_TRUE(frameShown(pid)) << "the frame never showed";
    output("xdotool mousemove 600 450 key i");
    const std::string cutDialog = shownWindow(pid, "Cut design\n");
    ASSERT_FALSE(cutDialog.empty()) << "the cut dialog never showed";
    // Help is the fourth of the six buttons along the dialog's foot.
    const Geometry g = geometryOf(cutDialog);
    const int x = g.x + g.width * 7 / 12;
    const int y = g.y + g.height - 26;
    output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    ASSERT_FALSE(shownWindow(pid, "Help").empty()) << "the help viewer never showed";
    ender.pid = -1;
    expectQuitPathOn(pid, SIGTERM);
}

// Save As into a folder of no recent document, killed while the document is
// written: the hidden temporary file of the document's size beside it used
// to stay for good, as the start looked only in its own folders and beside
// the recent documents. The next start removes it (and its record).
TEST_F(Program, TheNextStartRemovesWhatAKilledSaveAsLeftAnywhere)
{
    writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                                   "<XSize>1200</XSize><YSize>900</YSize>"));
    const std::filesystem::path folder = dir() / "orders" / "shop front";
    std::filesystem::create_directories(folder);
    const std::filesystem::path design = dir() / "design.svg";
    std::filesystem::copy_file(fixture("import/svg/layered_drawing.svg"), design);
    const std::filesystem::path records = home() / ".Trelvic2" / "Saving";
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        if (std::filesystem::exists(records))
            for (const auto& e : std::filesystem::directory_iterator(records))
                names.push_back("record " + e.path().filename().string());
        return names;
    };
    struct Ender {
        pid_t pid = -1;
        ~Ender() { waitFor(pid, 0ms); } // killed when a step below fails
    } ender;

    // Killed at the document's first write (the fault shim).
    ender.pid = spawn({"-FILE", design.string()},
                      {std::string("LD_PRELOAD=") + TRV_FAULT_SHIM, "TRV_FAULT_STEP=write", "TRV_FAULT_ACTION=kill",
                       "TRV_FAULT_MATCH=sign.tvpro2.",
                       // The shim comes before the sanitizer runtime in a sanitized build.
                       "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    ASSERT_GT(ender.pid, 0);
    for (int i = 0; i < 3000 && !catchesTerm(ender.pid); ++i)
        std::this_thread::sleep_for(10ms);
    const std::string frame = shownWindow(ender.pid, "Trelvic");
    ASSERT_FALSE(frame.empty()) << "the frame never showed";
    // Keys go where the display sends them only once a window has taken the
    // focus: each step is repeated until it shows its effect.
    std::string chooser;
    for (int i = 0; i < 50 && chooser.empty(); ++i) {
        output("xdotool windowfocus --sync " + frame + " key ctrl+s");
        for (int j = 0; j < 100 && chooser.empty(); ++j) {
            std::this_thread::sleep_for(20ms);
            chooser = dialogWindow(ender.pid);
        }
    }
    ASSERT_FALSE(chooser.empty()) << "Ctrl+S showed no save dialog";
    // The name field takes a whole path.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 20 && !ended; ++i) {
        output("xdotool windowfocus --sync " + chooser + " key ctrl+a type --delay 20 '"
               + (folder / "sign.tvpro2").string() + "'");
        output("xdotool key Return");
        for (int j = 0; j < 150 && !ended; ++j) {
            std::this_thread::sleep_for(20ms);
            ended = waitpid(ender.pid, &status, WNOHANG) == ender.pid;
        }
    }
    ASSERT_TRUE(ended) << "the save never started";
    ender.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed: " << status;
    const std::vector<std::string> killed = leftovers();
    ASSERT_TRUE(std::any_of(killed.begin(), killed.end(), [](const std::string& name) {
        return name.rfind(".sign.tvpro2.", 0) == 0;
    })) << "the killed save left no temporary file";

    ender.pid = spawn({});
    std::vector<std::string> left = leftovers();
    for (int i = 0; i < 3000 && !left.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        left = leftovers();
    }
    EXPECT_TRUE(left.empty()) << left.front();
    ASSERT_FALSE(shownWindow(ender.pid, "Trelvic").empty()) << "the frame never showed";
    const pid_t pid = ender.pid;
    ender.pid = -1;
    expectQuitPathOn(pid, SIGTERM);
}

// SIGTERM or SIGINT (a desktop's log-out) while a dialog with timers, a
// worker thread, an open cutter port or a camera is shown ends the program
// through its quit path as cleanly as without one: exit 0, the settings
// saved, and no heap or sanitizer report. With the camera dialog open the
// program used to abort with "double free or corruption": the dialog's
// destructor yielded to the event loop, which deleted the closing frame and
// with it, as its child, the dialog a second time. Each dialog is opened
// through the display as a user does, and must show before the signal goes.
TEST_F(Program, TerminationWithADialogOfTimersThreadsOrACameraOpenEndsCleanly)
{
    const PointerBack pointerBack;
    FakeTcpCutter cutter;
    // The camera: an image sequence.
    std::filesystem::create_directories(dir() / "frames");
    for (const char* name : {"000.png", "001.png", "002.png"})
        std::filesystem::copy_file(sourceDir() / "resources" / "res" / "gfx" / "contourcut" / "summa_opos.png",
                                   dir() / "frames" / name, std::filesystem::copy_options::overwrite_existing);
    // A click at x, y of the window whose title begins with window, or of
    // the display when it is null (the frame stands at its corner).
    struct Click {
        const char* window;
        int x, y;
        const char* key = nullptr; // typed there in place of the click
    };
    const struct {
        const char* name;
        std::vector<Click> clicks; // the last one opens the dialog
        const char* title;   // of the dialog; with no clicks, shown at the start
        std::vector<int> signals; // sent back to back
        bool firstStart = false;  // no settings: the cutter setup opens
    } roads[] = {
        {"the cut dialog and its preview", {{nullptr, 600, 450, "i"}}, "Cut design", {SIGTERM}},
        {"the camera dialog", {{nullptr, 22, 414}}, "Z.O.L.P - ", {SIGTERM}},
        {"the camera dialog", {{nullptr, 22, 414}}, "Z.O.L.P - ", {SIGINT}},
        // Head position mode, then its button.
        {"the jog dialog", {{nullptr, 376, 160}, {nullptr, 310, 215}}, "Jog", {SIGTERM}},
        // The cutter setup, its second page, its calibration button.
        {"the step calibration dialog",
         {{nullptr, 609, 140}, {"Cutter setup", 166, 20}, {"Cutter setup", 222, 469}},
         "Calibrate cutter",
         {SIGTERM}},
        // A burst, as timeout(1) sends to the program and its group, or a
        // log-out to every program: two signals that came together left two
        // bytes in the toolkit's wake-up pipe, whose reader asserts one, and
        // the assert box then held the program for good.
        {"no dialog", {}, "Trelvic", {SIGTERM, SIGTERM, SIGINT, SIGTERM, SIGINT, SIGTERM}},
        {"the cut dialog and its preview", {{nullptr, 600, 450, "i"}}, "Cut design", {SIGTERM, SIGINT, SIGTERM}},
        {"the cutter setup of a first start", {}, "Cutter setup", {SIGTERM, SIGTERM, SIGINT, SIGINT}, true},
    };
    for (const auto& road : roads) {
        std::string sent;
        for (int signal : road.signals)
            sent += signal == SIGINT ? ", SIGINT" : ", SIGTERM";
        SCOPED_TRACE(road.name + sent);
        std::filesystem::remove_all(home());
        if (!road.firstStart)
            writeFile(config(),
                      configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                             "<XSize>1200</XSize><YSize>900</YSize><Manufacturer>Generic HP-GL</Manufacturer>"
                             "<PlotterName>HP-GL cutter 610 mm</PlotterName><DeviceType>6</DeviceType>"
                             "<TcpIp>127.0.0.1</TcpIp><TcpPort>"
                             + std::to_string(cutter.port())
                             + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
                               "<UseZOLP>1</UseZOLP><ZOLP_StreamCamera>"
                             + (dir() / "frames" / "%03d.png").string() + "</ZOLP_StreamCamera>"));
        const std::string log = (dir() / "program.log").string();
        const pid_t pid = spawn({}, {}, log);
        ASSERT_GT(pid, 0);
        Ender ender{pid};
        ASSERT_TRUE(frameShown(pid)) << "the frame never showed";
        std::string dialog;
        for (std::size_t k = 0; k < road.clicks.size(); ++k) {
            const Click& c = road.clicks[k];
            Geometry g;
            if (c.window) {
                const std::string window = shownWindow(pid, c.window);
                ASSERT_FALSE(window.empty()) << c.window << " never showed";
                g = geometryOf(window);
            }
            const std::string at = std::to_string(g.x + c.x) + " " + std::to_string(g.y + c.y);
            // The last click opens the dialog; a click the window took
            // while it still laid itself out is given again.
            const bool last = k + 1 == road.clicks.size();
            for (int tries = 0; tries < (last ? 5 : 1) && dialog.empty(); ++tries) {
                output("xdotool mousemove " + at + (c.key ? std::string(" key ") + c.key : std::string(" click 1")));
                if (last)
                    dialog = shownWindow(pid, road.title);
            }
        }
        if (road.clicks.empty())
            dialog = shownWindow(pid, road.title);
        ASSERT_FALSE(dialog.empty()) << road.title << " never showed";
        ender.pid = -1;
        expectQuitPathOn(pid, road.signals, !road.firstStart);
        const std::string said = readFile(log);
        for (const char* report : {"double free", "corruption", "AddressSanitizer", "LeakSanitizer", "runtime error",
                                   "free(): ", "malloc(): ", "wakeuppipe", ": assert \""})
            EXPECT_EQ(said.find(report), std::string::npos) << said;
    }
}

// What starts a job, as a user does it:
// - type: the keys typed with the pointer at x, y of the display (the frame
//   stands at its corner);
// - click: a click at x, y of the window whose title begins with window
//   (x and y count from its right or bottom edge when negative);
// - menu: the menu bar's first title clicked, then the keys typed into the
//   menu it opened (the keyboard belongs to the open menu);
// - confirm: Return typed into the window whose title begins with window,
//   again until it has taken it (the window is hidden);
// - press: the keys typed into the window whose title begins with window,
//   again until the cutter hears of it.
enum class How { type, click, menu, confirm, press };
struct JobStep {
    How how;
    const char* window;
    int x = 0, y = 0;
    const char* keys = nullptr;
    bool fromMiddle = false; // x counts from the window's middle
};

// The cut key, then the cut dialog's Cut button (the first of its foot).
const std::vector<JobStep> kCutDialogCut{{How::type, nullptr, 600, 450, "i"}, {How::click, "Cut design\n", 40, -26}};
// The Cut menu is the third; its second entry, then the dialog's OK (the
// right one of the two buttons centred along its foot).
const std::vector<JobStep> kInnerFirst{{How::menu, nullptr, 0, 0, "Right Right Down Down Return"},
                                       {How::click, "Cut inner objects first", 45, -22, nullptr, true}};
// The Cut menu's fourth entry, then each of the three marks taken where the
// jog dialog stands (the second and third predicted from the first).
const std::vector<JobStep> kThreeMarks{{How::menu, nullptr, 0, 0, "Right Right Down Down Down Down Return"},
                                       {How::confirm, "Registration mark 1 of 3"},
                                       {How::confirm, "Registration mark 2 of 3"},
                                       {How::confirm, "Registration mark 3 of 3"}};
// The camera button of the tools bar, then Start (Return) once the camera's
// pictures come.
const std::vector<JobStep> kCameraRun{{How::click, nullptr, 22, 414}, {How::press, "Z.O.L.P - ", 0, 0, "Return"}};

struct JobRoad {
    const char* name;               // of the test case
    std::vector<std::string> args;  // besides the design
    std::vector<JobStep> steps;     // that start the job
    std::vector<int> signals;       // sent back to back
    // The cutter stops reading after its first byte, or after the job's
    // first pen-down when the road talks to it before (each of the contour
    // cut's port openings is a connection of its own).
    const char* stallOn = nullptr;
    bool camera = false; // the head stand's camera beside the knife, and its design
};

// The camera's design: four round marks of 5 mm at the corners of
// 120 x 80 mm.
constexpr double kMarkCentres[][2] = {{2.5, 2.5}, {117.5, 2.5}, {2.5, 77.5}, {117.5, 77.5}};

class TerminationWhileAJobWaitsForTheCutter : public Program, public testing::WithParamInterface<JobRoad> {
protected:
    // More than any set-up sends (an initialisation, a few head moves): the
    // job's own bytes.
    static constexpr std::size_t kJobUnderWay = 16384;

    // Long enough to fill every buffer between the program and the cutter
    // (a few megabytes), cut in four passes (8 to 18 MB of commands): a
    // closed zigzag of 200000 points inside a frame (an inner object), and a
    // 5 mm mark at each corner for the contour cut; for the camera, the same
    // zigzag between its round marks.
    void writeDesigns() const
    {
        {
            std::ofstream svg(dir() / "long.svg");
            svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320mm\" height=\"320mm\" "
                   "viewBox=\"0 0 320 320\">";
            for (const char* corner :
                 {"x=\"0\" y=\"0\"", "x=\"315\" y=\"0\"", "x=\"0\" y=\"315\"", "x=\"315\" y=\"315\""})
                svg << "<rect " << corner << " width=\"5\" height=\"5\" fill=\"#000\"/>";
            svg << "<rect x=\"10\" y=\"10\" width=\"300\" height=\"300\" fill=\"none\" stroke=\"#000\"/>";
            zigzag(svg, 20, 290, 20, 0.0014);
        }
        std::ofstream svg(dir() / "marks.svg");
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120mm\" height=\"80mm\" viewBox=\"0 0 120 80\">";
        for (const auto& c : kMarkCentres)
            svg << "<circle cx=\"" << c[0] << "\" cy=\"" << 80 - c[1] << "\" r=\"2.5\" fill=\"#000\"/>";
        zigzag(svg, 15, 105, 15, 0.00025);
    }
    // 200000 points from left to right and back, rising by step; ends the file.
    static void zigzag(std::ostream& svg, int left, int right, double bottom, double step)
    {
        svg << "<polygon fill=\"none\" stroke=\"#000\" points=\"";
        for (int i = 0; i < 200000; ++i)
            svg << (i % 2 ? right : left) << ',' << bottom + i * step << ' ';
        svg << "\"/></svg>\n";
    }
};

// SIGTERM or SIGINT while a job runs, started as a user starts it, with a
// cutter that has stopped reading: the program ends through its quit path
// (exit 0, the settings saved) with no heap or sanitizer report. A cut
// started from the cut dialog used to corrupt the heap: the quit path
// closed the frame while the job's progress box turned the event loop,
// which deleted the frame, and the cut command then went on with the frame
// (its settings, its tile panel). The jobs that run without a progress box
// (inner objects first, the contour cut on three jogged marks, the camera
// run) block the loop until the stopped port lets them go; the quit follows
// then.
TEST_P(TerminationWhileAJobWaitsForTheCutter, EndsCleanly)
{
    const JobRoad& road = GetParam();
    writeDesigns();
    const PointerBack pointerBack;
    FakeTcpCutter cutter;
    if (road.stallOn)
        cutter.stallOn(road.stallOn);
    else
        cutter.stallAfter(1);
    std::filesystem::remove_all(home());
    std::string cameraSettings;
    std::unique_ptr<CameraHeadStand> stand;
    if (road.camera) {
        // The camera 2.5 mm and 3 mm beside the knife, ten pictures a
        // second; the sheet printed where the camera, with the head
        // at its start (0, 0), sees the first mark 1 mm off its centre.
        const cv::Point2d cameraOffset(2.5, 3);
        stand = std::make_unique<CameraHeadStand>(cutter, cameraOffset);
        stand->camera().setFramesPerSecond(10);
        for (const auto& c : kMarkCentres)
            stand->addMark(cameraOffset + cv::Point2d(0.8 - 2.5 + c[0], 0.6 - 2.5 + c[1]), 2.5);
        cameraSettings = "<UseZOLP>1</UseZOLP><ZOLP_StreamCamera>" + stand->address()
                         + "</ZOLP_StreamCamera><ZOLP_XOffset>2.5</ZOLP_XOffset><ZOLP_YOffset>3</ZOLP_YOffset>"
                           "<ZOLP_ScanQRCode>0</ZOLP_ScanQRCode><ZOLP_UseSheet>0</ZOLP_UseSheet>";
        // A cutter that says when its head stands ("0"), defined in
        // the user's own definitions on the desktop: the run waits on
        // it, not on the operator.
        std::string definition = readFile(sourceDir() / "resources" / "drivers" / "generic_hpgl.xml");
        definition.replace(definition.find("<Commands>"), 10, "<Commands>\n    <Status>OS</Status>");
        writeFile(home() / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        writeFile(home() / "Desktop" / "tvdrivers" / "generic_hpgl.xml", definition);
        cutter.answer("OS;", "0\r");
    }
    writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                                   "<XSize>1200</XSize><YSize>900</YSize><Manufacturer>Generic HP-GL</Manufacturer>"
                                   "<PlotterName>HP-GL cutter 610 mm</PlotterName><DeviceType>6</DeviceType>"
                                   "<TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                   + std::to_string(cutter.port())
                                   + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
                                     "<ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"
                                     "<NumLaps>4</NumLaps>"
                                   + cameraSettings));
    std::vector<std::string> args{"-FILE", (dir() / (road.camera ? "marks.svg" : "long.svg")).string()};
    args.insert(args.end(), road.args.begin(), road.args.end());
    const std::string log = (dir() / "program.log").string();
    const pid_t pid = spawn(args, {}, log);
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    if (!road.steps.empty()) {
        ASSERT_TRUE(frameShown(pid)) << "the frame never showed";
    }
    // Types keys into window, again until done() (a window takes keys only
    // once it has the focus); false when it never was.
    auto typeUntil = [](const std::string& window, const std::string& keys, const std::function<bool()>& done) {
        bool did = false;
        for (int i = 0; i < 20 && !did; ++i) {
            output("xdotool windowfocus --sync " + window + " key " + keys);
            for (int j = 0; j < 150 && !(did = done()); ++j)
                std::this_thread::sleep_for(20ms);
        }
        return did;
    };
    for (const JobStep& step : road.steps) {
        if (step.how == How::menu) {
            output("xdotool mousemove 15 12 click 1");
            // The open menu is a window of its own, named after the program.
            ASSERT_FALSE(shownWindow(pid, "Trelvic2").empty()) << "no menu opened";
            output(std::string("xdotool key --delay 100 ") + step.keys);
            continue;
        }
        int x = step.x, y = step.y;
        std::string window;
        if (step.window) {
            window = shownWindow(pid, step.window);
            ASSERT_FALSE(window.empty()) << step.window << " never showed";
        }
        if (step.how == How::confirm) {
            ASSERT_TRUE(typeUntil(window, "Return", [&] { return !showsWindow(pid, step.window); }))
                << step.window << " did not take Return";
            continue;
        }
        if (step.how == How::press) {
            // The camera's pictures reach the program before Start.
            const int shown = stand ? stand->camera().framesSent() : 0;
            for (int i = 0; i < 500 && stand && stand->camera().framesSent() < shown + 5; ++i)
                std::this_thread::sleep_for(20ms);
            const std::size_t before = cutter.received().size();
            ASSERT_TRUE(typeUntil(window, step.keys, [&] { return cutter.received().size() > before; }))
                << step.window << " did not take " << step.keys;
            continue;
        }
        if (step.window) {
            const Geometry g = geometryOf(window);
            x += g.x + (step.fromMiddle ? g.width / 2 : x < 0 ? g.width : 0);
            y += g.y + (y < 0 ? g.height : 0);
        }
        output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)
               + (step.how == How::type ? std::string(" key ") + step.keys : std::string(" click 1")));
    }
    // The job runs: more of it has reached the cutter's end of the line
    // than any set-up sends, and the cutter takes no more.
    bool running = false;
    for (int i = 0; i < 6000 && !(running = cutter.received().size() + cutter.waitingInput() >= kJobUnderWay); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(running) << "the job never began; the cutter has " << cutter.received().substr(0, 400) << " and "
                         << cutter.waitingInput() << " bytes waiting; shown: "
                         << output("for w in $(xdotool search --onlyvisible --pid " + std::to_string(pid)
                                   + " --name .); do xdotool getwindowname $w; done");
    for (int i = 0; i < 3000 && !catchesTerm(pid); ++i)
        std::this_thread::sleep_for(10ms);
    ender.pid = -1;
    expectQuitPathOn(pid, road.signals);
    // The cutter gets nothing beyond what its own system held at the end
    // (a SIGHUP used to end the program at once, and the system delivered
    // megabytes more).
    const std::size_t had = cutter.received().size() + cutter.waitingInput();
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received().size(), had) << "bytes reached the cutter after the end";
    const std::string said = readFile(log);
    for (const char* report : {"double free", "corruption", "AddressSanitizer", "LeakSanitizer", "runtime error",
                               "free(): ", "malloc(): ", "wakeuppipe", ": assert \""})
        EXPECT_EQ(said.find(report), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TerminationWhileAJobWaitsForTheCutter,
    testing::Values(JobRoad{"CutDialogSigterm", {}, kCutDialogCut, {SIGTERM}},
                    JobRoad{"CutDialogSigint", {}, kCutDialogCut, {SIGINT}},
                    JobRoad{"CutDialogBurst", {}, kCutDialogCut, {SIGTERM, SIGINT, SIGTERM}},
                    JobRoad{"CommandLineSigterm", {"-CUT"}, {}, {SIGTERM}},
                    JobRoad{"CommandLineSigint", {"-CUT"}, {}, {SIGINT}},
                    JobRoad{"CommandLineSighup", {"-CUT"}, {}, {SIGHUP}},
                    JobRoad{"CutDialogSighup", {}, kCutDialogCut, {SIGHUP}},
                    JobRoad{"InnerFirstSigterm", {}, kInnerFirst, {SIGTERM}},
                    JobRoad{"InnerFirstBurst", {}, kInnerFirst, {SIGINT, SIGTERM}},
                    JobRoad{"ThreeMarksSigterm", {}, kThreeMarks, {SIGTERM}, "PD"},
                    JobRoad{"ThreeMarksSigint", {}, kThreeMarks, {SIGINT}, "PD"},
                    JobRoad{"CameraRunSigterm", {}, kCameraRun, {SIGTERM}, "PD", true},
                    JobRoad{"CameraRunSigint", {}, kCameraRun, {SIGINT}, "PD", true}),
    [](const testing::TestParamInfo<JobRoad>& info) { return std::string(info.param.name); });

// A direct cut from the command line to a network cutter on loopback.
class DirectCut : public Program {
protected:
    void writeSettings(std::uint16_t port) const
    {
        writeFile(config(), configWith("<FirstTime>0</FirstTime><XPos>0</XPos><YPos>0</YPos><XSize>1200</XSize>"
                                       "<YSize>900</YSize><Manufacturer>Generic HP-GL</Manufacturer>"
                                       "<PlotterName>HP-GL cutter 610 mm</PlotterName><DeviceType>6</DeviceType>"
                                       "<TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                       + std::to_string(port)
                                       + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
                                         "<ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"));
    }
    // Starts the program cutting a zigzag of that many points to cutter.
    pid_t startCut(const FakeTcpCutter& cutter, int points)
    {
        writeSettings(cutter.port());
        return spawn({"-FILE", writeZigzag(points), "-CUT"});
    }
    // A closed zigzag of that many points inside 300 x 300 mm; its path.
    std::string writeZigzag(int points) const
    {
        const std::filesystem::path design = dir() / "zigzag.svg";
        std::ofstream svg(design);
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320mm\" height=\"320mm\" "
               "viewBox=\"0 0 320 320\"><polygon fill=\"none\" stroke=\"#000\" points=\"";
        for (int i = 0; i < points; ++i)
            svg << (i % 2 ? 290 : 20) << ',' << 20 + i * (280.0 / points) << ' ';
        svg << "\"/></svg>\n";
        return design.string();
    }
};

// Killed (SIGKILL, or a crash) during a direct cut to a cutter that holds
// the job off: the system closed the connection in order and delivered
// what it held, 3.9 MB beyond what the cutter held. The connection is set
// to reset on any end but the job's own, before its first byte.
TEST_F(DirectCut, KilledTheCutterGetsNothingMore)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    const pid_t pid = startCut(cutter, 200000);
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    bool running = false;
    for (int i = 0; i < 6000 && !(running = cutter.received().size() + cutter.waitingInput() >= 16384); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(running) << "the job never began";
    kill(pid, SIGKILL);
    ender.pid = -1;
    waitFor(pid, 30s);
    const std::size_t had = cutter.received().size() + cutter.waitingInput();
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received().size(), had) << "bytes reached the cutter after the program died";
}

// A direct cut to a cutter that takes 8 KB, stops reading for a few
// seconds and resets: the program's writes had all gone into the system,
// and its progress window went on counting (1:42 later, an estimate of 52
// minutes) for a cutter that was gone. The job ends at once with the
// port's message.
TEST_F(DirectCut, ACutterThatPausesAndResetsEndsTheJobAtOnce)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(8192);
    const pid_t pid = startCut(cutter, 24000);
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    ASSERT_TRUE(cutter.waitForBytes(8192, 60s));
    std::vector<std::string> progress;
    for (int i = 0; i < 500 && progress.empty(); ++i) {
        progress = dialogWindows(pid);
        if (progress.empty())
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(progress.size(), 1u) << "no progress window";
    std::this_thread::sleep_for(3s); // the cutter's pause
    cutter.disconnect(true);
    // The progress window goes and the message comes.
    bool told = false;
    for (int i = 0; i < 100 && !told; ++i) {
        const std::vector<std::string> shown = dialogWindows(pid);
        told = shown.size() == 1 && shown.front() != progress.front();
        if (!told)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(told) << "the job went on after the cutter reset";
}

// Started as nohup starts it, with SIGHUP ignored, the program keeps it
// ignored: it took it, and a cut to a network cutter stopped part-way (479
// of 1509 KB) when the terminal that started the program closed. SIGTERM
// still ends it through its quit path.
TEST_F(DirectCut, StartedWithTheHangUpIgnoredAHangUpLeavesTheCutGoing)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(8192);
    writeSettings(cutter.port());
    const pid_t pid = spawn({"-FILE", writeZigzag(24000), "-CUT"}, {}, {}, true);
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    ASSERT_TRUE(cutter.waitForBytes(8192, 60s));
    for (int i = 0; i < 3000 && !catchesTerm(pid); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(childHandlesSignal(pid, SIGHUP)) << "the hang-up is taken";
    kill(pid, SIGHUP);
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose(60s));
    const std::string got = cutter.received();
    EXPECT_EQ(got.substr(got.size() - std::min<std::size_t>(got.size(), 4)), "SP0;") << "the job did not end";
    ender.pid = -1;
    expectQuitPathOn(pid, {SIGTERM}, false);
}

// Every arrow key in head mode moves the cutter's head, press after press
// with no click between. Each move connected behind the wait window, which
// showed at once even for a cutter that answers at once: it took the
// keyboard from the work area and nothing gave it back (2 of 6 presses
// reached the cutter, with a window manager or without). A wait that ends
// at once shows no window now, and a wait window that closes gives the
// keyboard back.
struct HeadKeysCase {
    const char* name;
    // The cutter takes each move only once the wait window shows (its
    // start commands fill its window until it reads again).
    bool slowCutter;
};

void PrintTo(const HeadKeysCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeadKeys : public Program, public testing::WithParamInterface<HeadKeysCase> {};

TEST_P(HeadKeys, EveryArrowKeyMovesTheHead)
{
    const PointerBack pointerBack;
    FakeTcpCutter cutter("127.0.0.1", 0, GetParam().slowCutter ? 1 : 0);
    if (GetParam().slowCutter) {
        // The user's own definition, on the desktop: a start command longer
        // than the cutter's window, whose rest waits in the program's queue
        // while the cutter reads nothing.
        std::string definition = readFile(sourceDir() / "resources" / "drivers" / "generic_hpgl.xml");
        std::string start;
        while (start.size() < 8000)
            start += "PU;";
        definition.replace(definition.find("</Commands>"), 11, "<StartCmd>" + start + "</StartCmd></Commands>");
        writeFile(home() / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        writeFile(home() / "Desktop" / "tvdrivers" / "generic_hpgl.xml", definition);
    }
    writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                                   "<XSize>1200</XSize><YSize>900</YSize><Manufacturer>Generic HP-GL</Manufacturer>"
                                   "<PlotterName>HP-GL cutter 610 mm</PlotterName><DeviceType>6</DeviceType>"
                                   "<TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                   + std::to_string(cutter.port())
                                   + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"));
    const pid_t pid = spawn({"-FILE", (sourceDir() / "tests" / "fixtures" / "cut" / "square.svg").string()}, {},
                            (dir() / "program.log").string());
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    ASSERT_TRUE(frameShown(pid)) << "the frame never showed";
    // Head mode; the keys go where the pointer stands, over the work area.
    output("xdotool mousemove 600 450 key ctrl+0");
    // Whether done() came within 20 s (a look at the display's windows
    // takes a while).
    const auto within = [](const std::function<bool()>& done) {
        for (const auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms))
            if (done())
                return true;
        return false;
    };
    constexpr std::size_t kPresses = 6;
    for (std::size_t press = 1; press <= kPresses; ++press) {
        if (GetParam().slowCutter)
            cutter.stallAfter(cutter.received().size() + 1);
        output("xdotool key Up");
        if (GetParam().slowCutter) {
            ASSERT_TRUE(within([&] { return cutter.waitingInput() > 0 && showsDialog(pid); }))
                << "press " << press << ": no wait window for a cutter that takes nothing";
            cutter.resume();
        }
        // The move has reached the cutter, and the wait window has gone.
        ASSERT_TRUE(within([&] { return hpglMoves(cutter.received(), "PU").size() >= press && !showsDialog(pid); }))
            << "press " << press << " of " << kPresses << " moved no head; the cutter got "
            << hpglMoves(cutter.received(), "PU").size() << " moves";
    }
    EXPECT_EQ(cutter.connections(), static_cast<int>(kPresses));
    // 25 mm along the roll for each press.
    EXPECT_EQ(hpglMoves(cutter.received(), "PU").back(), std::make_pair(6000L, 0L));
}

INSTANTIATE_TEST_SUITE_P(Cutters, HeadKeys,
                         testing::Values(HeadKeysCase{"Healthy", false}, HeadKeysCase{"TakesTheMoveLate", true}),
                         [](const testing::TestParamInfo<HeadKeysCase>& info) { return std::string(info.param.name); });

// Connections to the loopback port that wait for the peer's answer (a
// SYN sent, none come back), from /proc/net/tcp.
int pendingConnects(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    int pending = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        if (state == "02" && colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
            ++pending;
    }
    return pending;
}

// A command that connects to a network cutter waits on the main thread
// no more: SIGTERM while it waits for a cutter that takes no connection
// used to take effect only once the connection's limit (15 s) had passed
// (head move 15.7 s, laser calibration about 9 s, test cut 5.8 to 8.2 s;
// the SkyCut run, which had no wait window at all, 15 s). Now the wait stands behind the wait window, which the signal ends at
// once, and the program goes through its quit path. Each command as a user
// gives it, on a shown frame; the signal goes once the program's connect
// waits for the cutter behind the window.
TEST_F(Program, TerminationWhileACommandWaitsForAnUnreachableCutterQuitsAtOnce)
{
    FullPort full;
    // Where the user gives the command: keys typed with the pointer at x, y
    // of the display (the frame stands at its corner), a click there, the
    // menu bar's keys, Return into the window whose title begins with
    // window, or a click at twelfths of its width and at y from its
    // bottom.
    // answer: Return into the program's dialog that shows next (a box
    // without a title).
    enum class Do { type, click, menu, confirm, clickIn, answer };
    struct Step {
        Do what;
        int x = 0, y = 0;
        const char* keys = nullptr;
        const char* window = nullptr;
    };
    // The SkyCut cutter reads the marks itself: its run connected on the
    // main thread with no wait window; the sheet has its marks.
    const std::string skyCut = "<Manufacturer>SkyCut</Manufacturer><PlotterName>SkyCut 720</PlotterName>"
                               "<Rotate90>0</Rotate90><ViewUpward>0</ViewUpward>";
    const std::string sheet =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"200mm\" viewBox=\"0 0 200 200\">"
        "<rect x=\"0\" y=\"20\" width=\"200\" height=\"160\" fill=\"#ff0000\"/>"
        "<rect x=\"10\" y=\"0\" width=\"1\" height=\"5\"/><rect x=\"110\" y=\"0\" width=\"1\" height=\"5\"/>"
        "<rect x=\"10\" y=\"195\" width=\"1\" height=\"5\"/><rect x=\"110\" y=\"195\" width=\"1\" height=\"5\"/>"
        "</svg>\n";
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::string cutter = "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>";
        std::string design; // empty: the square
    } roads[] = {
        {"head move by an arrow key in head mode", {{Do::type, 600, 450, "ctrl+0 Right"}}},
        {"head position mode and its jog button", {{Do::click, 376, 160}, {Do::click, 310, 215}}},
        // The Cut menu's fifth entry, then its instructions answered.
        {"laser offset calibration",
         {{Do::menu, 0, 0, "Right Right Down Down Down Down Down Return"},
          {Do::confirm, 0, 0, nullptr, "Laser offset calibration"}}},
        // The Cut menu's third entry.
        {"centre cut", {{Do::menu, 0, 0, "Right Right Down Down Down Return"}}},
        // The cut key, then the third of the six buttons along the dialog's foot.
        {"test cut", {{Do::type, 600, 450, "i"}, {Do::clickIn, 5, -26, nullptr, "Cut design\n"}}},
        // The Cut menu's sixth entry, then the knife's question answered.
        {"SkyCut contour cut",
         {{Do::menu, 0, 0, "Right Right Down Down Down Down Down Down Return"},
          {Do::answer}},
         skyCut,
         sheet},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        std::filesystem::remove_all(home());
        writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                                       "<XSize>1200</XSize><YSize>900</YSize>"
                                       + road.cutter
                                       + "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                       + std::to_string(full.number())
                                       + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
                                         "<ShowFeedDialog>0</ShowFeedDialog>"));
        std::filesystem::path design = sourceDir() / "tests" / "fixtures" / "cut" / "square.svg";
        if (!road.design.empty()) {
            design = dir() / "sheet.svg";
            writeFile(design, road.design);
        }
        const std::string log = (dir() / "program.log").string();
        const pid_t pid = spawn({"-FILE", design.string()}, {}, log);
        ASSERT_GT(pid, 0);
        Ender ender{pid};
        ASSERT_TRUE(frameShown(pid)) << "the frame never showed";
        const int before = pendingConnects(full.number());
        for (const Step& step : road.steps) {
            if (step.what == Do::menu) {
                output("xdotool mousemove 15 12 click 1");
                ASSERT_FALSE(shownWindow(pid, "Trelvic2").empty()) << "no menu opened";
                output(std::string("xdotool key --delay 100 ") + step.keys);
                continue;
            }
            if (step.what == Do::answer) {
                std::string box;
                for (int i = 0; i < 200 && (box = dialogWindow(pid)).empty(); ++i)
                    std::this_thread::sleep_for(50ms);
                ASSERT_FALSE(box.empty()) << "no box showed";
                auto shown = [&] {
                    const std::vector<std::string> now = dialogWindows(pid);
                    return std::find(now.begin(), now.end(), box) != now.end();
                };
                for (int i = 0; i < 20 && shown(); ++i) {
                    output("xdotool windowfocus --sync " + box + " key Return");
                    std::this_thread::sleep_for(300ms);
                }
                ASSERT_FALSE(shown()) << "the box did not take Return";
                continue;
            }
            if (step.what == Do::confirm || step.what == Do::clickIn) {
                const std::string window = shownWindow(pid, step.window);
                ASSERT_FALSE(window.empty()) << step.window << " never showed";
                if (step.what == Do::confirm) {
                    for (int i = 0; i < 20 && showsWindow(pid, step.window); ++i) {
                        output("xdotool windowfocus --sync " + window + " key Return");
                        std::this_thread::sleep_for(300ms);
                    }
                    ASSERT_FALSE(showsWindow(pid, step.window)) << step.window << " did not take Return";
                    continue;
                }
                const Geometry g = geometryOf(window);
                const int x = g.x + g.width * step.x / 12;
                const int y = g.y + g.height + step.y;
                output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
                continue;
            }
            output("xdotool mousemove " + std::to_string(step.x) + " " + std::to_string(step.y)
                   + (step.what == Do::type ? std::string(" key ") + step.keys : std::string(" click 1")));
        }
        // The program's connect waits for the cutter, behind the wait window.
        bool waiting = false;
        for (int i = 0; i < 500 && !(waiting = pendingConnects(full.number()) > before); ++i)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(waiting) << "the program never connected";
        // The window shows as the connect starts; on a busy machine the X
        // server maps it a moment later.
        bool shown = false;
        for (int i = 0; i < 100 && !(shown = showsDialog(pid)); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(shown) << "no wait window while the program waits for the cutter";
        ender.pid = -1;
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(expectQuitPathOn(pid, SIGTERM));
        // Not a measure of speed: the old road ended only after the
        // connection's own limit of 15 s.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 12s) << "the quit waited for the cutter";
        const std::string said = readFile(log);
        for (const char* report : {"double free", "corruption", "AddressSanitizer", "LeakSanitizer", "runtime error",
                                   ": assert \""})
            EXPECT_EQ(said.find(report), std::string::npos) << said;
    }
}

// SIGTERM while a camera run waits for a long head move ends the program
// through its quit path, promptly. The run reckons how long a move takes
// when the cutter cannot say (no Status command): here the design's far
// marks are 12 m along the roll, ten minutes at the cutter's speed. The run
// used to wait that time out before it looked again, and the program
// outlived the 30 s the quit is given. The two boxes that ask whether the
// cutter has stopped are answered as the operator does.
TEST_F(TerminationWhileAJobWaitsForTheCutter, ACameraRunWaitingForALongMoveEndsAtOnce)
{
    const PointerBack pointerBack;
    constexpr double kWidth = 12000;
    {
        std::ofstream svg(dir() / "wide.svg");
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "mm\" height=\"80mm\" viewBox=\"0 0 "
            << kWidth << " 80\">";
        for (double x : {2.5, kWidth - 2.5})
            for (double y : {2.5, 77.5})
                svg << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"2.5\" fill=\"#000\"/>";
        svg << "<rect x=\"20\" y=\"20\" width=\"60\" height=\"40\" fill=\"none\" stroke=\"#000\"/></svg>\n";
    }
    FakeTcpCutter cutter;
    std::filesystem::remove_all(home());
    // The camera beside the knife sees the first mark 1 mm off its centre
    // with the head at (0, 0); the left column of marks is printed.
    const cv::Point2d cameraOffset(2.5, 3);
    CameraHeadStand stand(cutter, cameraOffset);
    stand.camera().setFramesPerSecond(10);
    for (const auto& c : {cv::Point2d(2.5, 2.5), cv::Point2d(2.5, 77.5)})
        stand.addMark(cameraOffset + cv::Point2d(0.8 - 2.5, 0.6 - 2.5) + c, 2.5);
    writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                                   "<XSize>1200</XSize><YSize>900</YSize><Manufacturer>Generic HP-GL</Manufacturer>"
                                   "<PlotterName>HP-GL cutter 610 mm</PlotterName><DeviceType>6</DeviceType>"
                                   "<TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                   + std::to_string(cutter.port())
                                   + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
                                     "<UseZOLP>1</UseZOLP><ZOLP_StreamCamera>"
                                   + stand.address()
                                   + "</ZOLP_StreamCamera><ZOLP_XOffset>2.5</ZOLP_XOffset><ZOLP_YOffset>3</ZOLP_YOffset>"
                                     "<ZOLP_ScanQRCode>0</ZOLP_ScanQRCode><ZOLP_UseSheet>1</ZOLP_UseSheet>"
                                     "<CutSpeed>1</CutSpeed><CutUpSpeed>1</CutUpSpeed>"));
    const std::string log = (dir() / "program.log").string();
    const pid_t pid = spawn({"-FILE", (dir() / "wide.svg").string()}, {}, log);
    ASSERT_GT(pid, 0);
    Ender ender{pid};
    ASSERT_TRUE(frameShown(pid)) << "the frame never showed";
    output("xdotool mousemove 22 414 click 1");
    const std::string camera = shownWindow(pid, "Z.O.L.P - ");
    ASSERT_FALSE(camera.empty()) << "the camera dialog never showed";
    for (int i = 0, shown = stand.camera().framesSent(); i < 500 && stand.camera().framesSent() < shown + 5; ++i)
        std::this_thread::sleep_for(20ms);
    // Start, typed until the cutter hears of it.
    bool started = false;
    for (int i = 0; i < 20 && !started; ++i) {
        const std::size_t before = cutter.received().size();
        output("xdotool windowfocus --sync " + camera + " key Return");
        for (int j = 0; j < 150 && !(started = cutter.received().size() > before); ++j)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(started) << "Start was not taken";
    // The box of each move to a further mark (the second, then the far
    // third), answered; its window is the dialog that is not the camera's.
    auto box = [&] {
        std::istringstream found(output("for w in $(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*'); do"
                                        " xprop -id $w _NET_WM_PID _NET_WM_WINDOW_TYPE | tr '\\n' ' '"
                                        " | grep -q '= "
                                        + std::to_string(pid)
                                        + " .*_NET_WM_WINDOW_TYPE_DIALOG' && xwininfo -id $w | grep -q IsViewable"
                                          " && echo $w; done 2>/dev/null"));
        for (std::string w; found >> w;)
            if (std::stoul(w, nullptr, 16) != std::stoul(camera) && output("xdotool getwindowname " + w).rfind("Z.O.L.P", 0) != 0)
                return w;
        return std::string();
    };
    for (int k = 0; k < 2; ++k) {
        std::string window;
        for (int i = 0; i < 600 && (window = box()).empty(); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_FALSE(window.empty()) << "box " << k + 1 << " never showed; the cutter has " << cutter.received();
        for (int i = 0; i < 20 && box() == window; ++i) {
            output("xdotool windowfocus --sync " + window + " key Return");
            std::this_thread::sleep_for(300ms);
        }
        ASSERT_NE(box(), window) << "box " << k + 1 << " did not take Return";
    }
    // The run now waits for the head on its way to the far mark.
    std::this_thread::sleep_for(1s);
    ender.pid = -1;
    expectQuitPathOn(pid, SIGTERM);
    const std::string said = readFile(log);
    for (const char* report : {"double free", "corruption", "AddressSanitizer", "LeakSanitizer", "runtime error",
                               "free(): ", "malloc(): ", "wakeuppipe", ": assert \""})
        EXPECT_EQ(said.find(report), std::string::npos) << said;
}

// A fatal signal to the running program leaves a report on the desktop and
// shows nothing; the next start shows the report's members in the toolkit's
// preview, answered through the display as a user does: Escape deletes the
// report and nothing more is said. (The members went into the archive
// unseen, and the report could not be dropped.) Keeping it is the in-process
// test's part above.
TEST_F(Program, ACrashReportIsShownAtTheNextStartAndEscapeDeletesIt)
{
    std::filesystem::create_directories(home() / "Desktop");
    writeFile(config(), configWith("<FirstTime>0</FirstTime><KeepMe>yes</KeepMe><XPos>0</XPos><YPos>0</YPos>"
                                   "<XSize>1200</XSize><YSize>900</YSize>"));
    const std::filesystem::path pending = home() / ".Trelvic2" / "crash_reports.txt";
    Ender ender{-1};
    // Crashes the running program; the archive it recorded for the next start.
    const auto crash = [&]() -> std::string {
        kill(ender.pid, SIGSEGV);
        const int status = waitFor(ender.pid, 60s);
        ender.pid = -1;
        EXPECT_NE(status, -1);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the crash still ends the program";
        std::string recorded = std::filesystem::exists(pending) ? readFile(pending) : std::string();
        while (!recorded.empty() && recorded.back() == '\n')
            recorded.pop_back();
        return recorded;
    };
    // The preview window of the program, moved under the pointer.
    const auto preview = [&]() -> std::string {
        const std::string window = shownWindow(ender.pid, "Debug report");
        if (!window.empty())
            output("xdotool windowmove --sync " + window + " 100 100 mousemove 120 200");
        return window;
    };

    ender.pid = spawn({});
    ASSERT_GT(ender.pid, 0);
    // Started through (a start may be slow on a busy machine).
    for (int i = 0; i < 3000 && !catchesTerm(ender.pid); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(catchesTerm(ender.pid));
    ASSERT_FALSE(shownWindow(ender.pid, "Trelvic").empty()) << "the frame never showed";
    const std::string first = crash();
    ASSERT_EQ(std::filesystem::path(first).parent_path(), home() / "Desktop");
    ASSERT_TRUE(std::filesystem::exists(first));

    ender.pid = spawn({});
    ASSERT_FALSE(preview().empty()) << "the report's members were not shown";
    output("xdotool key Escape");
    for (int i = 0; i < 200 && std::filesystem::exists(first); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(std::filesystem::exists(first)) << "Escape deletes the report";
    ASSERT_FALSE(shownWindow(ender.pid, "Trelvic").empty());
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(showsDialog(ender.pid)) << "nothing is said about a deleted report";

    EXPECT_FALSE(std::filesystem::exists(pending)) << "each report is asked about once";
    const pid_t pid = ender.pid;
    ender.pid = -1;
    expectQuitPathOn(pid, SIGTERM);
}

} // namespace
} // namespace trv::test

// Every road to the cutter outside the cut itself, taken as a user takes it
// on a shown frame, with no cutter the program can drive: keys typed through
// the X server, the side panel's field and buttons clicked, the menus'
// commands, the buttons of the dialogs they open. The port is a fake cutter
// on loopback TCP (the staged driver package); it must see no connection,
// and the only message boxes are the refusal (the cutting job's text) and
// what a road shows before it talks to the cutter. Such roads used to send
// bare numbers ("120,120120,...") and then report success.

#include "tests/app/dialog_script.h"
#include "tests/app/tools_fixture.h"

#include "app/message_box_question.h"
#include "device/com.h"
#include "device/driver_plugin_base_list.h"
#include "dlg/dlg_cut.h"
#include "dlg/dlg_gcc.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/keyboard_focus.h"
#include "tests/support/stub_driver_plugin.h"
#include "tests/support/unreachable_ports.h"
#include "tests/support/cancel_hands.h"
#include "widgets/worker_wait.h"

#include <wx/toplevel.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wizard.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_cut;

// The texts of a refusal, with the maker put in, after a run of texts
// without gaps, and those after them (the wait windows' among them).
const std::string kRefusalTexts = [] {
    std::string texts = "<t id=\"1051\">E1051</t><t id=\"1052\">E1052 %s</t><t id=\"1053\">E1053 %s</t>";
    for (int id = 1054; id <= 1226; ++id)
        texts += "<t id=\"" + std::to_string(id) + "\">E" + std::to_string(id) + "</t>";
    return texts;
}();

enum class Road {
    headKeys,      // Ctrl+0, then an arrow key in the work area
    headField,     // head mode by its radio button, a position typed into the tile field, Enter
    headJog,       // head mode, then the jog button 1596
    laserOffset,   // Cut › Calibrate laser offset
    centreCut,     // Cut › Centre cut
    cutDialog,     // the cut dialog's test cut, test feed, then OK
    testCut,       // the cut dialog's test cut, then Cancel
    bladeWizard,   // the blade-offset wizard's test pattern
    gccContourCut, // the GCC contour cut's Cut button
    skyCut,        // Cut › SkyCut contour cut on a sheet with its marks, the knife confirmed
    cut,           // the cut dialog's OK
};

class CutterRoads : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1050, kRefusalTexts));
        package.add("gui/dlg_setbladeoffset.xrc", readSource("resources/res/gui/dlg_setbladeoffset.xrc"));
        for (const char* picture :
             {"bladeoffset_low.png", "bladeoffset_perfect.png", "bladeoffset_high.png", "bladeoffset_wizard.png"})
            package.add(std::string("gfx/") + picture, readSource(std::string("resources/res/gfx/") + picture));
        std::filesystem::create_directories(resDir());
        std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                                   std::filesystem::copy_options::overwrite_existing);
        cDocumentDriverOwner::setDefaultUserQuestion(&question);
        // Message boxes are answered OK at once; the other dialogs run.
        script.answer = [this](wxDialog& d) {
            if (!dynamic_cast<wxMessageDialog*>(&d))
                return wxID_NONE;
            boxOwners.push_back(ownerOf(d.GetParent()));
            return wxID_OK;
        };
    }
    void TearDown() override
    {
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        ToolsTest::TearDown();
    }

    // config.xml: the cutter (keys inside Config) on the fake cutter's port
    // (or on port, when given), millimetres, a roll the design fits.
    void writeCutter(const std::string& cutterKeys, int port = 0)
    {
        writeConfigKeys("<ImportFlag>0</ImportFlag><MetricsType>0</MetricsType><SegmSizeX>1000</SegmSizeX>"
                        "<SegmSizeY>600</SegmSizeY><RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY>"
                        "<ShowFeedDialog>0</ShowFeedDialog><DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp>"
                        "<TcpPort>"
                        + std::to_string(port > 0 ? port : cutter.port()) + "</TcpPort>" + cutterKeys);
    }

    // A driver package whose only definition is the generic HP-GL one
    // without Tool_Up and Tool_Down, these Config elements added.
    void writeGenericWithoutMoves(const std::string& config = {})
    {
        std::string generic = readSource("resources/drivers/generic_hpgl.xml");
        for (const char* element : {"<Tool_Up>PU</Tool_Up>", "<Tool_Down>PD</Tool_Down>"})
            generic.erase(generic.find(element), std::string(element).size());
        generic.insert(generic.find("</Config>"), config);
        ASSERT_TRUE(ZipBuilder().add("generic_hpgl.xml", generic).write(resDir() / "drivers.pkg"));
    }

    // The frame, shown, with the design (two squares unless given).
    bool startWithDesign(const char* design = kTwoSquares)
    {
        gui = start();
        if (!gui || !openDesign(gui, design))
            return false;
        doc = gui->getDocument();
        area = gui->getWorkArea();
        return true;
    }

    // The texts of the message boxes shown so far, in order.
    std::vector<wxString> boxes() const
    {
        std::vector<wxString> out;
        for (const auto& s : script.shown)
            if (!s.message.empty())
                out.push_back(s.message);
        return out;
    }
    bool shownDialog(const wxString& className) const
    {
        for (const auto& s : script.shown)
            if (s.className == className)
                return true;
        return false;
    }

    static bool waitUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return done();
    }

    // The keyboard focus on window w, as a click would put it there.
    bool focus(wxWindow* w) { return giveKeyboardFocus(w); }

    // A click of the mouse in the middle of the window (near its left end
    // for a radio button, where its circle is), through the X server.
    void click(int id, bool atLeft = false)
    {
        wxWindow* w = wxWindow::FindWindowById(id, gui);
        ASSERT_NE(w, nullptr) << id;
        ASSERT_TRUE(w->IsShownOnScreen()) << id;
        gui->Raise();
        wxTheApp->ProcessIdle();
        const wxRect r = w->GetScreenRect();
        const wxPoint at = atLeft ? wxPoint(r.x + 8, r.y + r.height / 2) : wxPoint(r.x + r.width / 2, r.y + r.height / 2);
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        // The click goes where the pointer is once the X server has moved it.
        ASSERT_TRUE(waitUntil([at] { return wxGetMousePosition() == at; }));
        wxTheApp->Yield(true);
        sim.MouseClick();
    }

    // A button of a dialog, pressed.
    static void press(wxWindow& parent, int id)
    {
        wxWindow* button = parent.FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // The menu or tool command, as the frame receives it.
    void run(int id) { ASSERT_TRUE(command(gui, id)); }

    // Head mode through the side panel's radio button.
    void headModeByClick()
    {
        click(ID_HEAD_POSITION_MODE, true);
        ASSERT_TRUE(waitUntil([this] { return gui->isHeadMode(); }));
    }

    // The window a message box was shown over.
    static std::string ownerOf(wxWindow* parent)
    {
        if (dynamic_cast<cGui*>(parent))
            return "frame";
        if (dynamic_cast<dlg_cut*>(parent))
            return "cut dialog";
        if (dynamic_cast<wxWizard*>(parent))
            return "wizard";
        if (dynamic_cast<dialogs::dlg_gcc*>(parent))
            return "GCC dialog";
        return parent ? "another window" : "no window";
    }

    // Takes the road; a road run by keys or clicks through the X server
    // ends when ended() holds (at most 5 s).
    void travel(Road road, const std::function<bool()>& ended)
    {
        wxUIActionSimulator sim;
        switch (road) {
        case Road::headKeys:
            ASSERT_TRUE(focus(area));
            sim.Char('0', wxMOD_CONTROL);
            ASSERT_TRUE(waitUntil([this] { return gui->isHeadMode(); }));
            sim.Char(WXK_RIGHT);
            ASSERT_TRUE(waitUntil(ended));
            break;
        case Road::headField: {
            headModeByClick();
            auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(ID_TILE_FIELD_X, gui));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(focus(field));
            field->SelectAll();
            sim.Text("40");
            sim.Char(WXK_RETURN);
            ASSERT_TRUE(waitUntil(ended));
            break;
        }
        case Road::headJog:
            headModeByClick();
            click(ID_TILE_BUTTON);
            ASSERT_TRUE(waitUntil(ended));
            break;
        case Road::laserOffset: run(ID_LASER_OFFSET); break;
        case Road::centreCut: run(ID_CENTER_CUT); break;
        case Road::cutDialog:
            script.act = [](wxDialog& d) {
                ASSERT_NE(dynamic_cast<dlg_cut*>(&d), nullptr) << d.GetClassInfo()->GetClassName();
                press(d, dlg_cut::ID_TEST_CUT_BUTTON);
                press(d, dlg_cut::ID_TEST_FEED_BUTTON);
                press(d, wxID_OK);
            };
            run(ID_CUT_DESIGN);
            break;
        case Road::cut:
            script.act = [](wxDialog& d) {
                ASSERT_NE(dynamic_cast<dlg_cut*>(&d), nullptr) << d.GetClassInfo()->GetClassName();
                press(d, wxID_OK);
            };
            run(ID_CUT_DESIGN);
            break;
        case Road::testCut:
            script.act = [](wxDialog& d) {
                ASSERT_NE(dynamic_cast<dlg_cut*>(&d), nullptr) << d.GetClassInfo()->GetClassName();
                press(d, dlg_cut::ID_TEST_CUT_BUTTON);
                press(d, wxID_CANCEL);
            };
            run(ID_CUT_DESIGN);
            break;
        case Road::bladeWizard:
            script.act = [](wxDialog& d) {
                auto* wizard = dynamic_cast<wxWizard*>(&d);
                ASSERT_NE(wizard, nullptr) << d.GetClassInfo()->GetClassName();
                // Next until the page with the test cut; the offset page wants a
                // number (these settings store none).
                for (int i = 0; i < 5 && !wizard->GetCurrentPage()->FindWindow(XRCID("ID_TESTCUT")); ++i) {
                    if (auto* offset = dynamic_cast<wxTextCtrl*>(wizard->GetCurrentPage()->FindWindow(XRCID("ID_OFFSET"))))
                        offset->ChangeValue("0.25");
                    press(*wizard, wxID_FORWARD);
                }
                press(*wizard->GetCurrentPage(), XRCID("ID_TESTCUT"));
                press(*wizard, wxID_CANCEL);
            };
            run(ID_BLADE_OFFSET_WIZARD);
            break;
        case Road::skyCut: run(ID_SKYCUT_CONTOUR_CUT); break;
        case Road::gccContourCut:
            script.act = [](wxDialog& d) {
                press(d, dialogs::dlg_gcc::ID_CUT);
                press(d, dialogs::dlg_gcc::ID_CANCEL);
            };
            run(ID_GCC_CONTOUR_CUT);
            break;
        }
    }

    FakeTcpCutter cutter;
    std::vector<std::string> boxOwners; // of each message box, in order
    cMessageBoxQuestion question;
    DialogScript script;
    cGui* gui = nullptr;
    cTrelvic* doc = nullptr;
    tvWorkArea* area = nullptr;
};

// --- The roads -----------------------------------------------------------------------------------

struct RoadCase {
    const char* name;
    Road road;
    std::vector<wxString> boxes; // every message box the road shows, in order
    // The window each is shown over: the dialog the road runs in, so that
    // the box does not raise the frame above that dialog and hide it.
    std::vector<std::string> owners;
};

void PrintTo(const RoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoCutterRoad : public CutterRoads, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(NoCutterRoad, SendsNothingAndSaysWhy)
{
    const RoadCase& c = GetParam();
    writeCutter("");
    ASSERT_TRUE(startWithDesign());
    travel(c.road, [this] { return !boxes().empty(); });
    wxTheApp->ProcessIdle();
    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(boxOwners, c.owners);
    EXPECT_FALSE(shownDialog("dlg_jog")) << "no jogging without a cutter";
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(cutter.received(), "");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, NoCutterRoad,
    ::testing::Values(RoadCase{"ArrowKeyInHeadMode", Road::headKeys, {"E1051"}, {"frame"}},
                      RoadCase{"HeadPositionTypedIntoTheTileField", Road::headField, {"E1051"}, {"frame"}},
                      RoadCase{"JogButtonInHeadMode", Road::headJog, {"E1051"}, {"frame"}},
                      // Its instructions come first; no "the cross has been cut" follows.
                      RoadCase{"LaserOffsetCalibration", Road::laserOffset, {"E44", "E1051"}, {"frame", "frame"}},
                      RoadCase{"CentreCut", Road::centreCut, {"E1051"}, {"frame"}},
                      // Test cut and test feed in the dialog, then the cut that
                      // OK starts once the dialog has gone.
                      RoadCase{"CutDialogTestCutTestFeedAndOk", Road::cutDialog, {"E1051", "E1051", "E1051"},
                               {"cut dialog", "cut dialog", "frame"}},
                      RoadCase{"BladeOffsetWizardTestPattern", Road::bladeWizard, {"E1051"}, {"wizard"}},
                      RoadCase{"GccContourCut", Road::gccContourCut, {"E1051"}, {"GCC dialog"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What counts as no cutter ------------------------------------------------------------------

struct CutterSetup {
    const char* name;
    std::string keys;    // config.xml
    std::string presets; // cutter_presets.xml, when given
    bool muteDefinition; // the generic definition without its move commands
    const char* told;
};

void PrintTo(const CutterSetup& s, std::ostream* os)
{
    *os << s.name;
}

class MissingCutter : public CutterRoads, public ::testing::WithParamInterface<CutterSetup> {};

// The cut dialog's test cut, for every way of having no cutter to drive.
TEST_P(MissingCutter, TheTestCutIsRefusedWithItsReason)
{
    const CutterSetup& s = GetParam();
    if (s.muteDefinition)
        writeGenericWithoutMoves();
    if (!s.presets.empty())
        writeFile(userDir() / "cutter_presets.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>" + s.presets + "</presets>\n");
    writeCutter(s.keys);
    ASSERT_TRUE(startWithDesign());
    script.act = [](wxDialog& d) {
        press(d, dlg_cut::ID_TEST_CUT_BUTTON);
        press(d, wxID_CANCEL);
    };
    run(ID_CUT_DESIGN);
    EXPECT_EQ(boxes(), std::vector<wxString>{s.told});
    EXPECT_EQ(cutter.connections(), 0);
}

const std::string kGeneric =
    "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>";

INSTANTIATE_TEST_SUITE_P(
    Setups, MissingCutter,
    ::testing::Values(
        CutterSetup{"NoneChosen", "", "", false, "E1051"},
        CutterSetup{"MakerWithoutDefinition", "<Manufacturer>Nobody</Manufacturer><PlotterName>N-1</PlotterName>", "",
              false, "E1052 Nobody"},
        CutterSetup{"PresetWhoseMakerHasNoDefinition", kGeneric + "<CutterPreset>Shop</CutterPreset>",
              "<preset name=\"Shop\"><Manufacturer>Nobody</Manufacturer><PlotterName>N-1</PlotterName></preset>",
              false, "E1052 Nobody"},
        CutterSetup{"DefinitionWithoutMoveCommands", kGeneric, "", true, "E1053 Generic HP-GL"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Roads that start with a cutter ------------------------------------------------------------

// A test cut on the cutter, then a cutter preset whose maker has no
// definition, then Apply: the feed past the test cuts is refused. It used to
// go out as bare numbers on the first cutter's port.
TEST_F(CutterRoads, TheFeedPastTheTestCutsIsRefusedOnceThePresetHasNoCutter)
{
    writeFile(userDir() / "cutter_presets.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets><preset name=\"Shop\">"
              "<Manufacturer>Nobody</Manufacturer><PlotterName>N-1</PlotterName></preset></presets>\n");
    writeCutter(kGeneric);
    ASSERT_TRUE(startWithDesign());
    std::string testCut;
    script.act = [&](wxDialog& d) {
        press(d, dlg_cut::ID_TEST_CUT_BUTTON);
        ASSERT_TRUE(cutter.waitForHostClose());
        testCut = cutter.received();
        auto* presets = dynamic_cast<wxChoice*>(d.FindWindow(dlg_cut::ID_CUTTER_PRESET));
        ASSERT_NE(presets, nullptr);
        ASSERT_TRUE(presets->SetStringSelection("Shop"));
        wxCommandEvent pick(wxEVT_CHOICE, dlg_cut::ID_CUTTER_PRESET);
        pick.SetEventObject(presets);
        pick.SetInt(presets->GetSelection());
        pick.SetString("Shop");
        presets->ProcessWindowEvent(pick);
        press(d, dlg_cut::ID_APPLY);
        press(d, wxID_CANCEL);
    };
    run(ID_CUT_DESIGN);
    EXPECT_NE(testCut.find("PD"), std::string::npos) << testCut;
    EXPECT_EQ(boxes(), std::vector<wxString>{"E1052 Nobody"});
    wxMilliSleep(100);
    EXPECT_EQ(cutter.received(), testCut) << "nothing after the test cut";
    EXPECT_EQ(cutter.connections(), 1);
}

// A cutter-driver plug-in's page sends its settings through the cut
// dialog's driver: with a definition that names the plug-in but cannot move
// the tool, that send is refused too.
class PagePlugin : public StubDriverPlugin {
public:
    PagePlugin() : StubDriverPlugin("Blade") {}
    bool hasAttributesPanel() override { return true; }
    wxPanel* createAttributesPanel(wxWindow* parent) override { return new wxPanel(parent); }
    wxString getAttributesParameters(unsigned long) override { return "!RC15;"; }
};

TEST_F(CutterRoads, ThePluginPagesSendIsRefusedWithoutMoveCommands)
{
    writeGenericWithoutMoves("<PluginDriver>Blade</PluginDriver>");
    writeCutter(kGeneric);
    ASSERT_TRUE(startWithDesign());
    PagePlugin plugin;
    auto& plugins = const_cast<driverPluginBaseList&>(doc->getDriverPlugins());
    plugins.Append(&plugin);
    script.act = [](wxDialog& d) {
        // What the page's slider tells the dialog when the user moves it.
        wxCommandEvent slide(wxEVT_SLIDER, dlg_cut::ID_PLUGIN_SLIDER);
        d.ProcessWindowEvent(slide);
        press(d, wxID_CANCEL);
    };
    run(ID_CUT_DESIGN);
    plugins.DeleteObject(&plugin);
    EXPECT_EQ(boxes(), std::vector<wxString>{"E1053 Generic HP-GL"});
    EXPECT_EQ(cutter.connections(), 0);
}

// --- The job after test cuts ---------------------------------------------------------------------

// The pen-down points of an HP-GL stream, in cutter units (first and
// second coordinate as sent).
std::vector<std::pair<long, long>> penDownPoints(const std::string& stream)
{
    std::vector<std::pair<long, long>> points;
    std::size_t at = 0;
    while ((at = stream.find("PD", at)) != std::string::npos) {
        at += 2;
        const std::size_t end = stream.find(';', at);
        std::vector<long> numbers;
        std::string number;
        for (char ch : stream.substr(at, end == std::string::npos ? std::string::npos : end - at)) {
            if (ch == '-' || (ch >= '0' && ch <= '9')) {
                number += ch;
            } else if (!number.empty()) {
                numbers.push_back(std::stol(number));
                number.clear();
            }
        }
        if (!number.empty())
            numbers.push_back(std::stol(number));
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
            points.emplace_back(numbers[i], numbers[i + 1]);
    }
    return points;
}

// Which openings of the cut dialog (Ctrl+P) the test cuts and the job
// checked are made in.
enum class Openings {
    one,       // test cut, then Cut
    reopened,  // test cut, Exit; Ctrl+P again, then Cut
    afterAJob, // test cut, Cut; Ctrl+P again, then Cut: the second job is checked
};

const std::string kGenericHpgl2 =
    "<Manufacturer>Generic HP-GL/2</Manufacturer><PlotterName>HP-GL/2 cutter 630 mm</PlotterName>";

struct FeedCase {
    const char* name;
    std::string cutter;  // config.xml keys of a shipped definition
    const char* feed;    // its page-feed command; empty: none
    Openings openings = Openings::one;
};

void PrintTo(const FeedCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobAfterTestCuts : public CutterRoads, public ::testing::WithParamInterface<FeedCase> {};

// Cut after test cuts on a cutter whose definition has no page feed (13 of
// the 16 shipped ones) cut the sign over the test squares: the head move
// past them and the page feed re-origin only a cutter that has one. The job
// now begins past the test cuts there; a cutter with a page feed gets it
// and keeps the job at its new origin.
//
// Test cuts made in an earlier opening of the dialog were forgotten with it:
// the sign was cut at x 0-160 mm over the squares at 0-16 mm. They are now
// kept until a page feed or a job has been sent; a job that went out past
// them puts the next one at the origin again.
TEST_P(JobAfterTestCuts, LandsClearOfTheTestSquares)
{
    const FeedCase& c = GetParam();
    writeCutter(c.cutter);
    ASSERT_TRUE(startWithDesign());
    std::string testCuts;
    bool first = true;
    script.act = [&](wxDialog& d) {
        if (first) {
            first = false;
            press(d, dlg_cut::ID_TEST_CUT_BUTTON);
            ASSERT_TRUE(cutter.waitForHostClose());
            testCuts = cutter.received();
            press(d, c.openings == Openings::reopened ? wxID_CANCEL : wxID_OK);
        } else {
            press(d, wxID_OK);
        }
    };
    run(ID_CUT_DESIGN);
    ASSERT_TRUE(cutter.waitForHostClose());
    // Where the part checked begins: after the test cuts, or after all that
    // the first opening sent.
    std::size_t checked = testCuts.size();
    if (c.openings != Openings::one) {
        checked = cutter.received().size();
        run(ID_CUT_DESIGN);
        ASSERT_TRUE(cutter.waitForHostClose());
        ASSERT_FALSE(first);
    }
    ASSERT_TRUE(boxes().empty()) << boxes().front();
    const std::string after = cutter.received().substr(checked);
    const auto squares = penDownPoints(testCuts);
    const auto job = penDownPoints(after);
    ASSERT_FALSE(squares.empty()) << testCuts;
    ASSERT_FALSE(job.empty()) << after;

    // Along the media is the axis on which the three squares side by side
    // take the least room.
    auto extent = [](const std::vector<std::pair<long, long>>& points, bool second) {
        long low = LONG_MAX, high = LONG_MIN;
        for (const auto& p : points) {
            low = std::min(low, second ? p.second : p.first);
            high = std::max(high, second ? p.second : p.first);
        }
        return std::make_pair(low, high);
    };
    const bool alongSecond = extent(squares, true).second - extent(squares, true).first
                             < extent(squares, false).second - extent(squares, false).first;
    const long squaresEnd = extent(squares, alongSecond).second;
    const long jobStart = extent(job, alongSecond).first;
    if (c.openings == Openings::afterAJob) {
        EXPECT_LT(jobStart, squaresEnd) << "a job past the test cuts did not end them\n" << after;
    } else if (*c.feed == 0) {
        EXPECT_GT(jobStart, squaresEnd) << "the job cuts over the test squares\n" << testCuts << "\n" << after;
    } else {
        // The feed goes out before the job, which begins at the new origin.
        const std::size_t feed = after.find(c.feed);
        ASSERT_NE(feed, std::string::npos) << after;
        EXPECT_LT(feed, after.find("PD")) << after;
        EXPECT_LT(jobStart, squaresEnd) << "the job was moved past the test cuts a second time\n" << after;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, JobAfterTestCuts,
    ::testing::Values(FeedCase{"GenericHpglWithoutPageFeed", kGeneric, ""},
                      FeedCase{"GenericHpgl2WithPageFeed", kGenericHpgl2, "PG"},
                      FeedCase{"GenericHpglReopened", kGeneric, "", Openings::reopened},
                      FeedCase{"GenericHpgl2Reopened", kGenericHpgl2, "PG", Openings::reopened},
                      FeedCase{"GenericHpglAfterAJob", kGeneric, "", Openings::afterAJob}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A network cutter that cannot be reached ---------------------------------------------------

// Every command that talks to the cutter connected on the main thread: with
// a network cutter that takes no connection the window froze for the
// connection's whole limit (head move 15.7 s) and neither Cancel nor a quit
// could end it, and the centre cut opened its jog dialog for a cutter it
// could not reach (text 33 came only after OK). The connection is now made
// behind the wait window: a cutter that refuses is told once, before any
// jog; one that takes no connection waits until the operator's Cancel or
// Escape ends the wait at once, with nothing told and no jog.
//
// A cutter that takes the connection but keeps its receive window shut held
// the window the same way as the command's port closed: the close waited
// for the cutter to take the rest for the job's write limit (10 minutes),
// and only a signal ended it. That wait now stands behind the wait window
// too, and the operator is told that the cutter did not take the command.
enum class Unreachable {
    refuses,       // nothing listens on the port: refused at once
    cancelClicked, // the port takes no connection; the operator clicks Cancel
    escape,        // the same, ended with Escape
    shutCancelled, // the port takes the connection but no data; Cancel
    shutEscaped,   // the same, ended with Escape
};

struct UnreachableCase {
    const char* name;
    Road road;
    Unreachable port;
    std::vector<wxString> boxes; // every message box the road shows, in order
    std::vector<wxString> told;  // what it tells through the document
};

void PrintTo(const UnreachableCase& c, std::ostream* os)
{
    *os << c.name;
}

// The packaged SkyCut cutter, and a 200 mm sheet for it: 1 mm bars 5 mm
// tall at x 10 and 110 in both mark rows, the design between them.
const std::string kSkyCut = "<Manufacturer>SkyCut</Manufacturer><PlotterName>SkyCut 720</PlotterName>"
                            "<Rotate90>0</Rotate90><ViewUpward>0</ViewUpward>";
const char* const kSkyCutSheet = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="200mm" viewBox="0 0 200 200">
<rect x="0" y="20" width="200" height="160" fill="#ff0000"/>
<rect x="10" y="0" width="1" height="5" fill="#000"/><rect x="110" y="0" width="1" height="5" fill="#000"/>
<rect x="10" y="195" width="1" height="5" fill="#000"/><rect x="110" y="195" width="1" height="5" fill="#000"/>
</svg>)";

class UnreachableCutter : public CutterRoads, public ::testing::WithParamInterface<UnreachableCase> {
protected:
    // A wait window is up with that text.
    static bool shownWaitSays(const wxString& text)
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* wait = dynamic_cast<wxProgressDialog*>(w); wait && wait->IsShown() && wait->GetMessage() == text)
                return true;
        return false;
    }
};

TEST_P(UnreachableCutter, TellsItOnceOrWaitsForTheOperator)
{
    const UnreachableCase& c = GetParam();
    RefusingPort refusing;
    FullPort full;
    ShutWindowPort shut;
    const bool refuses = c.port == Unreachable::refuses;
    const bool takesNoData = c.port == Unreachable::shutCancelled || c.port == Unreachable::shutEscaped;
    if (takesNoData) {
        // A start command longer than the cutter's window: the rest of
        // every command waits in the host's queue.
        std::string generic = readSource("resources/drivers/generic_hpgl.xml");
        std::string start;
        while (start.size() < 8000)
            start += "PU";
        generic.insert(generic.find("</Commands>"), "<StartCmd>" + start + "</StartCmd>");
        ASSERT_TRUE(ZipBuilder().add("generic_hpgl.xml", generic).write(resDir() / "drivers.pkg"));
    }
    const bool skyCut = c.road == Road::skyCut;
    writeCutter(skyCut ? kSkyCut : kGeneric, refuses ? refusing.number() : takesNoData ? shut.number() : full.number());
    ASSERT_TRUE(startWithDesign(skyCut ? kSkyCutSheet : kTwoSquares));
    if (refuses) {
        travel(c.road, [this] {
            const std::vector<wxString> shown = boxes();
            return std::count(shown.begin(), shown.end(), "E33") + std::count(messages.begin(), messages.end(), "E33")
                   > 0;
        });
    } else {
        bool pressed = false;
        {
            // A cutter that takes no data: the wait for it to take the
            // command, not the connect before it.
            CancelHands hands(c.port == Unreachable::escape || c.port == Unreachable::shutEscaped,
                              [takesNoData] { return !takesNoData || shownWaitSays("E1222"); });
            travel(c.road, [&hands] { return hands.pressed() && !CancelHands::shownCancel(); });
            pressed = hands.pressed();
        }
        EXPECT_TRUE(pressed) << "the road ended before the operator could end the wait";
        // Returns at once only when the connect stopped with the wait.
        cWorkerWait::finishLeftover();
    }
    wxTheApp->ProcessIdle();
    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(messages, c.told);
    EXPECT_FALSE(shownDialog("dlg_jog")) << "a jog for a cutter that cannot be reached";
    EXPECT_EQ(cutter.connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UnreachableCutter,
    ::testing::Values(
        UnreachableCase{"HeadMoveByArrowKeyRefused", Road::headKeys, Unreachable::refuses, {}, {"E33"}},
        UnreachableCase{"HeadMoveByArrowKeyCancelled", Road::headKeys, Unreachable::cancelClicked, {}, {}},
        UnreachableCase{"JogButtonRefused", Road::headJog, Unreachable::refuses, {}, {"E33"}},
        UnreachableCase{"JogButtonCancelled", Road::headJog, Unreachable::cancelClicked, {}, {}},
        // Its instructions come first, before the cutter is asked.
        UnreachableCase{"LaserOffsetRefused", Road::laserOffset, Unreachable::refuses, {"E44"}, {"E33"}},
        UnreachableCase{"LaserOffsetCancelled", Road::laserOffset, Unreachable::cancelClicked, {"E44"}, {}},
        UnreachableCase{"CentreCutRefused", Road::centreCut, Unreachable::refuses, {}, {"E33"}},
        UnreachableCase{"CentreCutCancelled", Road::centreCut, Unreachable::cancelClicked, {}, {}},
        // The cut itself connected on the main thread too.
        UnreachableCase{"CutRefused", Road::cut, Unreachable::refuses, {"E33"}, {}},
        UnreachableCase{"CutCancelled", Road::cut, Unreachable::cancelClicked, {}, {}},
        UnreachableCase{"CutEscaped", Road::cut, Unreachable::escape, {}, {}},
        UnreachableCase{"TestCutRefused", Road::testCut, Unreachable::refuses, {}, {"E33"}},
        UnreachableCase{"TestCutCancelled", Road::testCut, Unreachable::cancelClicked, {}, {}},
        UnreachableCase{"TestCutEscaped", Road::testCut, Unreachable::escape, {}, {}},
        // The job's own refusal text, in a box over the wizard.
        UnreachableCase{"BladePatternRefused", Road::bladeWizard, Unreachable::refuses, {"E33"}, {}},
        UnreachableCase{"BladePatternCancelled", Road::bladeWizard, Unreachable::cancelClicked, {}, {}},
        // The cutter reads the marks itself: its run connected on the main
        // thread with no wait window at all. After the knife's question.
        UnreachableCase{"SkyCutRefused", Road::skyCut, Unreachable::refuses, {"E493", "E33"}, {}},
        UnreachableCase{"SkyCutCancelled", Road::skyCut, Unreachable::cancelClicked, {"E493"}, {}},
        // The cutter took the connection, not the command: told once.
        UnreachableCase{"HeadMoveByArrowKeyNotTaken", Road::headKeys, Unreachable::shutCancelled, {}, {"E33"}},
        // No "the cross has been cut" follows.
        UnreachableCase{"LaserOffsetCrossNotTaken", Road::laserOffset, Unreachable::shutCancelled, {"E44"}, {"E33"}},
        UnreachableCase{"TestCutNotTaken", Road::testCut, Unreachable::shutCancelled, {}, {"E33"}},
        UnreachableCase{"TestCutNotTakenEscaped", Road::testCut, Unreachable::shutEscaped, {}, {"E33"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

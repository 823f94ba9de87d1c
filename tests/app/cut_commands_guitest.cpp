// The main frame's cut commands on a real frame: the quick cut to a plot
// file, the cut through the cut dialog to a cutter on loopback TCP, the
// inner-objects-first cut with its two passes, the four-corner cut to a
// file, the centre cut with its jog dialog, and the refusals of the pre-cut
// check, each told once. The driver package is
// the staged one (plain HP-GL); dialogs are answered by a timer.

#include "tests/app/frame_fixture.h"

#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "dlg/dlg_cut.h"
#include "dlg/dlg_cutinnerfirst.h"
#include "dlg/dlg_cutstatus.h"
#include "dlg/dlg_jog.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "tests/app/dialog_script.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/dlg/user_input.h"
#include "tests/document/design_shapes.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/zip_builder.h"

#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <tuple>

namespace trv::test {
namespace {

// Answers the plot-file question of a type-10 port.
class FixedPlotFile : public Com::PlotFileChooser {
public:
    explicit FixedPlotFile(wxString file) : path(std::move(file)) {}
    bool choosePlotFile(wxString& out) override
    {
        ++asked;
        if (path.empty())
            return false; // the user cancelled
        out = path;
        return true;
    }
    wxString path;
    int asked = 0;
};

// Ends the first cut or inner-first dialog that runs modally with result,
// after letting the test look at it. The cut dialog's button is pressed, so
// that OK commits and saves what the test put into the controls.
class DialogAnswer : public wxTimer {
public:
    DialogAnswer(int result, std::function<void(wxDialog&)> look = {}) : answer(result), inspect(std::move(look))
    {
        Start(30);
    }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (!dialog || !dialog->IsModal()
                || (!dynamic_cast<dialogs::dlg_cut*>(dialog) && !dynamic_cast<dialogs::dlg_cutinnerfirst*>(dialog)))
                continue;
            ++shown;
            title = dialog->GetTitle();
            if (inspect)
                inspect(*dialog);
            if (dynamic_cast<dialogs::dlg_cut*>(dialog)) {
                wxCommandEvent press(wxEVT_BUTTON, answer);
                press.SetEventObject(dialog);
                dialog->ProcessWindowEvent(press);
            } else {
                dialog->EndModal(answer);
            }
            return;
        }
    }
    int answer;
    std::function<void(wxDialog&)> inspect;
    int shown = 0;
    wxString title;
};

// Every node point of the design, in order.
std::vector<tvPoint> designPoints(cTrelvic& doc)
{
    std::vector<tvPoint> out;
    for (const cPath& p : doc.getImagePaths())
        for (const cNode& n : p.getNodes())
            out.push_back(n.getPoint());
    return out;
}

void expectSamePoints(const std::vector<tvPoint>& a, const std::vector<tvPoint>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-9) << "point " << i;
    }
}

// The x, y pairs of the PD commands of an HP-GL stream, in device units.
std::vector<std::pair<long, long>> cutPoints(const std::string& stream)
{
    std::vector<std::pair<long, long>> out;
    static const std::regex pd("PD(-?\\d+),(-?\\d+)");
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), pd); it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
    return out;
}

class CutCommands : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        useStagedDrivers();
        Com::setDefaultPlotFileChooser(&chooser);
    }
    void TearDown() override
    {
        Com::setDefaultPlotFileChooser(nullptr);
        FrameTest::TearDown();
    }

    // Settings for the plain HP-GL cutter on the given port settings.
    void writeCutterConfig(const std::string& port, const std::string& extra = {})
    {
        writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                        "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                        "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                        + port + extra);
    }

    // The generic cutter with a page feed (so that the feed shows) at the
    // fake cutter, with the after-page dialog on and a roll-back point of
    // (30, 10) mm.
    void writeFeedDialogCutter(const FakeTcpCutter& cutter)
    {
        std::string generic = readFile(sourceDir() / "resources/drivers/generic_hpgl.xml");
        generic.replace(generic.find("<EndCmd>"), 8, "<PageFeed>PG</PageFeed>\n    <EndCmd>");
        ASSERT_TRUE(ZipBuilder().add("generic_hpgl.xml", generic).write(resDir() / "drivers.pkg"));
        writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                        "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>1</ShowFeedDialog>"
                        "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                        "<RollBackX>30</RollBackX><RollBackY>10</RollBackY>"
                        + tcpPort(cutter));
    }

    // The port settings of the fake cutter on loopback TCP.
    static std::string tcpPort(const FakeTcpCutter& cutter)
    {
        return "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(cutter.port())
               + "</TcpPort>";
    }

    // A frame with a 40 x 40 mm square, a 10 x 10 mm square inside it
    // (marked inner) and, when asked, a square of a second colour far away.
    cGui* startWithDesign(bool withSecondColour = false, double rotation = 0.0)
    {
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        addSquare(0, 0, 40, CMYK_color(200, 0, 0, 0, true, false));
        addSquare(15, 15, 10, CMYK_color(200, 0, 0, 0, true, false));
        doc->getImagePaths().back().getStatus() |= PathInner;
        if (withSecondColour)
            addSquare(500, 500, 20, CMYK_color(0, 200, 0, 0, true, false));
        finishImportedDesign(*doc, rotation);
        return gui;
    }

    void addSquare(double x, double y, double size, const CMYK_color& colour)
    {
        addRectangle(x, y, size, size, colour);
    }

    // tight: the path's range without a margin.
    void addRectangle(double x, double y, double width, double height, const CMYK_color& colour,
                      bool tight = false)
    {
        doc->getImagePaths().emplace_back();
        cPath& p = doc->getImagePaths().back();
        p.moveTo(x, y);
        p.lineTo(x + width, y);
        p.lineTo(x + width, y + height);
        p.lineTo(x, y + height);
        p.lineTo(x, y);
        p.setFill(colour);
        if (tight)
            p.getStatus() |= PathTightRange;
        // As an import leaves it: which paths lie inside others is read
        // from the ranges.
        p.calculateRange();
    }

    FixedPlotFile chooser{wxString()};
    cTrelvic* doc = nullptr;
};

// --- The quick cut ------------------------------------------------------------------------

TEST_F(CutCommands, QuickCutWritesThePlotFileTheJobWritesAndKeepsTheDesign)
{
    writeCutterConfig("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>");
    cGui* gui = startWithDesign(false, 33.0);
    ASSERT_NE(gui, nullptr);
    doc->setHeadPosition(tvPoint(5, 7));
    const std::vector<tvPoint> before = designPoints(*doc);

    chooser.path = wxPath("quick.plt");
    gui->cutDesign(false, true);
    EXPECT_EQ(chooser.asked, 1);
    const std::string written = readFile(path("quick.plt"));
    EXPECT_FALSE(cutPoints(written).empty()) << written;
    expectSamePoints(designPoints(*doc), before);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 33.0);

    // The same job made by hand: baked design, head origin, one copy.
    doc->rotatePathsForOutput();
    {
        cCut job(doc);
        job.setImageScale(doc->getImageScale());
        job.setNumCopies(1);
        job.setOrigin(5, 7);
        job.getDriver()->setDeviceType(Com::deviceFile);
        chooser.path = wxPath("expected.plt");
        job.doCut();
    }
    doc->restorePathsRotation();
    EXPECT_EQ(written, readFile(path("expected.plt")));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(CutCommands, QuickCutCancelledAtTheFileChoiceCutsNothingAndKeepsTheDesign)
{
    writeCutterConfig("<DeviceType>10</DeviceType>");
    cGui* gui = startWithDesign(false, 90.0);
    ASSERT_NE(gui, nullptr);
    const std::vector<tvPoint> before = designPoints(*doc);
    const tvRange range = doc->getImageRange();
    gui->cutDesign(true, true); // cut by colour, the user cancels the file choice
    EXPECT_EQ(chooser.asked, 1);
    expectSamePoints(designPoints(*doc), before);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 90.0);
    EXPECT_NEAR(doc->getImageRange().max.x, range.max.x, 1e-9);
    EXPECT_NEAR(doc->getImageRange().max.y, range.max.y, 1e-9);
}

// --- Through the cut dialog ------------------------------------------------------------------

// OK with two copies (field 2310) or two laps (field 2342): the cutter gets
// every path twice, and the design is as it was.
struct DialogField {
    const char* name;
    int id;
};

void PrintTo(const DialogField& f, std::ostream* os)
{
    *os << f.name;
}

class CutDialogOk : public CutCommands, public ::testing::WithParamInterface<DialogField> {};

TEST_P(CutDialogOk, EveryPathIsCutTwice)
{
    FakeTcpCutter cutter;
    writeCutterConfig(tcpPort(cutter));
    cGui* gui = startWithDesign(false, 90.0);
    ASSERT_NE(gui, nullptr);
    const std::vector<tvPoint> before = designPoints(*doc);
    // One copy, one lap: the same design to a plot file first.
    chooser.path = wxPath("one.plt");
    gui->cutDesign(false, true);
    const std::size_t once = cutPoints(readFile(path("one.plt"))).size();
    ASSERT_GT(once, 0u);

    const int field = GetParam().id;
    DialogAnswer answer(wxID_OK, [field](wxDialog& d) {
        auto* spin = dynamic_cast<wxSpinCtrl*>(d.FindWindow(field));
        ASSERT_NE(spin, nullptr);
        spin->SetValue(2);
    });
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_DESIGN);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.title, "E16");
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    EXPECT_EQ(cutPoints(stream).size(), 2 * once) << stream;
    expectSamePoints(designPoints(*doc), before);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 90.0);
}

INSTANTIATE_TEST_SUITE_P(Fields, CutDialogOk,
                         ::testing::Values(DialogField{"Copies", dialogs::dlg_cut::ID_COPIES},
                                           DialogField{"Laps", dialogs::dlg_cut::ID_LAPS}),
                         [](const auto& info) { return std::string(info.param.name); });

// Presses a button of the after-page dialog once it runs modally, after
// typing the next job's start into 2406 when one is given.
class CutStatusAnswer : public wxTimer {
public:
    explicit CutStatusAnswer(int button, wxString start = {}) : button(button), start(std::move(start))
    {
        Start(30);
    }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<dialogs::dlg_cutstatus*>(w);
            if (!dialog || !dialog->IsModal())
                continue;
            ++shown;
            parent = dialog->GetParent();
            if (!start.empty())
                if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(dialogs::dlg_cutstatus::ID_START)))
                    field->SetValue(start);
            wxCommandEvent click(wxEVT_BUTTON, button);
            click.SetEventObject(dialog->FindWindow(button));
            dialog->ProcessWindowEvent(click);
            return;
        }
    }
    int button;
    wxString start;
    int shown = 0;
    wxWindow* parent = nullptr;
};

TEST_F(CutCommands, AfterThePageTheFeedDialogMovesTheHeadAndTheNextCutStartsThere)
{
    FakeTcpCutter cutter;
    writeFeedDialogCutter(cutter);
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    DialogAnswer cutDialog(wxID_OK);
    CutStatusAnswer feed(dialogs::dlg_cutstatus::ID_FEED, "100");
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_DESIGN);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(cutDialog.shown, 1);
    EXPECT_EQ(feed.shown, 1);
    EXPECT_EQ(feed.parent, gui);
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.connections(), 1);
    const std::string stream = cutter.received();
    const auto first = cutPoints(stream);
    ASSERT_FALSE(first.empty()) << stream;
    // After the job: the move to (r, 0) with r = 20 mm, the page feed and
    // the move to (0, 100 mm) typed for the next job; then the port's end.
    const std::size_t lastCut = stream.rfind("PD");
    ASSERT_NE(lastCut, std::string::npos);
    const std::string after = stream.substr(stream.find(';', lastCut) + 1);
    EXPECT_EQ(after.substr(after.find("PU800,0;")), "PU800,0;PG;PU0,4000;SP0;") << after;
    EXPECT_EQ(doc->getHeadPosition(), tvPoint(0, 100));

    // The next cut starts there: the same cuts, 100 mm further across.
    chooser.path = wxPath("next.plt");
    gui->cutDesign(false, true);
    const auto next = cutPoints(readFile(path("next.plt")));
    ASSERT_EQ(next.size(), first.size());
    for (std::size_t i = 0; i < next.size(); ++i) {
        EXPECT_EQ(next[i].first, first[i].first) << "cut " << i;
        EXPECT_EQ(next[i].second - first[i].second, 4000) << "cut " << i;
    }
}

// Runs act once, inside the modal loop of the after-page dialog.
class CutStatusHands : public wxTimer {
public:
    explicit CutStatusHands(std::function<void(wxDialog&)> act) : act(std::move(act)) { Start(30); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<dialogs::dlg_cutstatus*>(w); dialog && dialog->IsModal() && act) {
                Stop();
                const auto once = std::move(act);
                act = nullptr;
                once(*dialog);
                return;
            }
    }
    std::function<void(wxDialog&)> act;
};

// Mended: the head followed every text of 2406, so that an emptied field
// and every letter of "abc" sent it to y 0, and a closing button took such
// a text as 0 (the page feed left the head there and the next job started
// at 0). Typed and clicked as the operator does: a text without a number
// moves nothing, the closing buttons refuse it with the reason and send
// nothing, and a number then typed is taken.
// Nor does a number beyond the 600 mm media: "1e4" typed moved the head
// 10 m across, and a feed then started the next job there.
TEST_F(CutCommands, AfterThePageATextThatIsNoNumberMovesNothingAndIsRefused)
{
    addEnglishTexts(1224);
    FakeTcpCutter cutter;
    writeFeedDialogCutter(cutter);
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    DialogAnswer cutDialog(wxID_OK);
    std::size_t emptied = 0;
    std::vector<std::string> refusals;
    bool closed = false;
    CutStatusHands hands([&](wxDialog& d) {
        auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(dialogs::dlg_cutstatus::ID_START));
        wxWindow* feed = d.FindWindow(dialogs::dlg_cutstatus::ID_FEED);
        ASSERT_TRUE(field && feed);
        ASSERT_TRUE(typeInto(*field, ""));
        settle(300);
        emptied = cutter.received().size();
        for (const char* typed : {"", "abc", " ", "1e4", "-601", "6000"}) {
            messages.clear();
            ASSERT_TRUE(typeInto(*field, typed));
            ASSERT_TRUE(clickOn(*feed));
            settle(300);
            ASSERT_TRUE(d.IsModal()) << "closed with \"" << typed << "\"";
            refusals.push_back(messages.empty() ? std::string("<none>") : messages.front().utf8_string());
            if (std::string(typed) == " ")
                EXPECT_EQ(cutter.received().size(), emptied) << cutter.received().substr(emptied);
        }
        // The numbers typed on the way ("6", "60", "600") move the head; none
        // beyond the media's 600 mm (24000 units) reaches the cutter.
        const std::string moves = cutter.received().substr(emptied);
        for (std::size_t at = moves.find("PU"); at != std::string::npos; at = moves.find("PU", at + 2)) {
            const std::size_t comma = moves.find(',', at);
            ASSERT_NE(comma, std::string::npos) << moves;
            EXPECT_LE(std::abs(std::stol(moves.substr(comma + 1))), 24000) << moves;
        }
        ASSERT_TRUE(typeInto(*field, "30"));
        ASSERT_TRUE(clickOn(*feed));
        for (int i = 0; i < 100 && d.IsModal(); ++i)
            settle(10);
        closed = !d.IsModal();
    });
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_DESIGN);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(cutDialog.shown, 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(refusals, std::vector<std::string>({"E1221", "E1220", "E1221", "E1224", "E1224", "E1224"}));
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    EXPECT_EQ(stream.substr(stream.rfind("PU800,0;")), "PU800,0;PG;PU0,1200;SP0;") << stream.substr(emptied);
    EXPECT_EQ(doc->getHeadPosition(), tvPoint(0, 30));
}

TEST_F(CutCommands, CutDialogCancelledCutsNothingAndKeepsTheDesign)
{
    FakeTcpCutter cutter;
    writeCutterConfig(tcpPort(cutter));
    cGui* gui = startWithDesign(false, 33.0);
    ASSERT_NE(gui, nullptr);
    doc->selectAll(true);
    const std::vector<tvPoint> before = designPoints(*doc);
    DialogAnswer answer(wxID_CANCEL);
    wxCommandEvent cut(wxEVT_MENU, ID_CUT);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.title, "E23");
    EXPECT_EQ(cutter.connections(), 0);
    expectSamePoints(designPoints(*doc), before);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 33.0);
    EXPECT_EQ(doc->getSelectedCount(), 0) << "cut by colour deselects the layer's paths";
}

// --- Pre-cut refusals --------------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::function<void(cGui&, cTrelvic&)> arrange;
    const char* told; // the text each refused command shows
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class CutRefusal : public CutCommands, public ::testing::WithParamInterface<Refusal> {};

// These refusals used to be silent: the command did nothing without a word.
TEST_P(CutRefusal, EveryCutCommandRefusesAndSaysWhyOnce)
{
    addEnglishTexts(1207);
    writeCutterConfig("<DeviceType>10</DeviceType>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    GetParam().arrange(*gui, *doc);
    chooser.path = wxPath("refused.plt");
    DialogAnswer answer(wxID_OK);
    const std::vector<std::function<void()>> commands = {
        [&] { gui->cutDesign(false, true); }, [&] { gui->cutDesign(true, true); },
        [&] { gui->cutDesign(false, false); }, [&] { gui->cutInnerFirst(true); },
        [&] { gui->cutCornerMarks(true); },    [&] { gui->cutCornerMarks(false); }};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        messages.clear();
        commands[i]();
        EXPECT_EQ(messages, std::vector<wxString>{GetParam().told}) << "command " << i;
    }
    EXPECT_EQ(answer.shown, 0);
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_FALSE(std::filesystem::exists(path("refused.plt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutRefusal,
    ::testing::Values(
        // The words of the tiling dialog, where such a size or overlap is
        // typed.
        Refusal{"TileWidthOfOneMillimetre",
                [](cGui&, cTrelvic& d) { d.setSegmSize(tvPoint(1.0, d.getSegmSize().y)); }, "E552"},
        Refusal{"TileHeightOfOneMillimetre",
                [](cGui&, cTrelvic& d) { d.setSegmSize(tvPoint(d.getSegmSize().x, 1.0)); }, "E552"},
        Refusal{"NegativeOverlap",
                [](cGui&, cTrelvic& d) {
                    d.setTileOverlap(tvPoint(-20, -20));
                    d.updateImageRange(true);
                },
                "E1207"},
        Refusal{"FreeTilesWantedButNoneDrawn", [](cGui& g, cTrelvic&) { g.setFreeTiles(true); }, "E1205"},
        Refusal{"EveryTileSwitchedOff",
                [](cGui&, cTrelvic& d) {
                    cTiles* tiles = d.getCurrentLayer()->getTiles();
                    ASSERT_NE(tiles, nullptr);
                    ASSERT_GT(tiles->getTileCount(), 0);
                    ASSERT_NE(tiles->getTileStates(), nullptr);
                    for (long i = 0; i < tiles->getTileCount(); ++i)
                        tiles->getTileStates()[i] |= TileSelected;
                },
                "E1193"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Inner objects first -----------------------------------------------------------------------

TEST_F(CutCommands, InnerObjectsFirstCutsTwoPassesAndKeepsEachPathsActiveBit)
{
    FakeTcpCutter cutter;
    writeCutterConfig(tcpPort(cutter), "<InnerFirstFeedLength>30</InnerFirstFeedLength>");
    cGui* gui = startWithDesign(true);
    ASSERT_NE(gui, nullptr);
    // The far square's colour is switched off: it must not be cut, and must
    // stay off.
    for (_color& c : doc->getColorList())
        if (c.getCMYK().m == 200)
            c.setActive(false);
    doc->updateActivePaths();
    doc->getCurrentLayer();
    doc->updateImageRange(true);
    std::vector<std::uint64_t> activeBefore;
    for (const cPath& p : doc->getImagePaths())
        activeBefore.push_back(p.getStatus() & PathActive);
    ASSERT_EQ(activeBefore, (std::vector<std::uint64_t>{PathActive, PathActive, 0}));

    double shownFeed = -1;
    DialogAnswer answer(wxID_OK, [&](wxDialog& d) {
        auto& dialog = static_cast<dialogs::dlg_cutinnerfirst&>(d);
        shownFeed = dialog.getFeedLength();
        dialog.setFeedLength(25);
    });
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_INNER_FIRST);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.title, "E30");
    EXPECT_NEAR(shownFeed, 30, 1e-9) << "the saved feed length is offered";
    EXPECT_EQ(configValue("InnerFirstFeedLength").ToStdString().substr(0, 4), "25.0");
    ASSERT_EQ(messages, std::vector<wxString>{"E501"});
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.connections(), 1) << "one port for both passes";

    const std::string stream = cutter.received();
    const auto points = cutPoints(stream);
    ASSERT_FALSE(points.empty()) << stream;
    // First pass: the inner square (15 to 25 mm, 40 units a millimetre)
    // before anything else; then, from the new origin after the feed, the
    // outer square (40 mm); the switched-off square (500 mm away) never.
    const auto [fx, fy] = points.front();
    EXPECT_TRUE(fx >= 500 && fx <= 1100 && fy >= 500 && fy <= 1100) << stream;
    long minX = fx, maxX = fx;
    for (const auto& [x, y] : points) {
        EXPECT_LT(std::max(std::abs(x), std::abs(y)), 400 * 40) << "the switched-off colour was cut\n" << stream;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    EXPECT_GE(maxX - minX, 39 * 40) << "the outer square was cut in the second pass\n" << stream;
    std::size_t i = 0;
    for (const cPath& p : doc->getImagePaths())
        EXPECT_EQ(p.getStatus() & PathActive, activeBefore[i++]) << "path " << i;
}

// Inner-first to each kind of port, through the real dialog. To a device of
// the spooler program the job went nowhere, and nobody was told; with "Use
// spooling" text 501 said the inner objects were cut while the cutter had
// not a byte of them. The first pass reaches the cutter before text 501
// says so; the spooler gets both passes as one job, and no pause is asked
// for a cut that has not happened yet.
struct InnerFirstPort {
    const char* name;
    bool spooling; // "Use spooling"
    bool spooler;  // a device of the spooler program
};

void PrintTo(const InnerFirstPort& c, std::ostream* os) { *os << c.name; }

class InnerFirstPorts : public CutCommands, public ::testing::WithParamInterface<InnerFirstPort> {};

TEST_P(InnerFirstPorts, TheInnerObjectsAreSaidCutOnlyOnceTheCutterHasThem)
{
    const InnerFirstPort& c = GetParam();
    FakeTcpCutter cutter;
    FakeSpooler spooler;
    writeCutterConfig(c.spooler ? "<DeviceType>5</DeviceType><SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>"
                                      + spooler.portText() + "</SpoolerPort><SpoolerTarget>Cutter</SpoolerTarget>"
                                : tcpPort(cutter) + (c.spooling ? "<UseSpooling>1</UseSpooling>" : ""),
                      "<InnerFirstFeedLength>30</InnerFirstFeedLength>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    // What the cutter has read when the operator reads text 501, once what
    // is on its way has come (bounded).
    std::string atTheMessage;
    doc->setMessageSink([&](const wxString& text) {
        messages.push_back(text);
        if (text != "E501")
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string seen = cutter.received();
        for (int still = 0; still < 20 && std::chrono::steady_clock::now() < until; wxMilliSleep(10)) {
            const std::string now = cutter.received();
            still = now == seen && !now.empty() ? still + 1 : 0;
            seen = now;
        }
        atTheMessage = seen;
    });

    DialogAnswer answer(wxID_OK);
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_INNER_FIRST);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(answer.shown, 1);

    std::string stream;
    if (c.spooler) {
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_TRUE(spooler.waitForRequests(1));
        wxMilliSleep(100);
        const std::vector<FakeSpooler::Request> requests = spooler.requests();
        ASSERT_EQ(requests.size(), 1u) << "both passes are one job";
        std::map<std::string, std::string> entries = zipEntries(requests[0].bytes);
        stream = entries["job.plt"];
        EXPECT_EQ(cutter.connections(), 0);
    } else {
        ASSERT_EQ(messages, std::vector<wxString>{"E501"});
        // The inner square (15 to 25 mm, 40 units a millimetre), and
        // nothing of the outer one yet.
        const auto inner = cutPoints(atTheMessage);
        ASSERT_FALSE(inner.empty()) << "the cutter had nothing of the first pass: \"" << atTheMessage << "\"";
        for (const auto& [x, y] : inner)
            EXPECT_TRUE(x >= 500 && x <= 1100 && y >= 500 && y <= 1100) << atTheMessage;
        ASSERT_TRUE(cutter.waitForHostClose());
        stream = cutter.received();
    }
    // Both passes went: the inner square first, then the outer one.
    const auto points = cutPoints(stream);
    ASSERT_FALSE(points.empty()) << stream;
    const auto [fx, fy] = points.front();
    EXPECT_TRUE(fx >= 500 && fx <= 1100 && fy >= 500 && fy <= 1100) << stream;
    long minX = fx, maxX = fx;
    for (const auto& [x, y] : points) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    EXPECT_GE(maxX - minX, 39 * 40) << "the outer square was cut in the second pass\n" << stream;
}

INSTANTIATE_TEST_SUITE_P(Ports, InnerFirstPorts,
                         ::testing::Values(InnerFirstPort{"Direct", false, false},
                                           InnerFirstPort{"UseSpooling", true, false},
                                           InnerFirstPort{"SpoolerDevice", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Objects inside another of another colour are inner objects of the cut,
// which takes every active colour in one run. Each colour's own inner
// objects used to be all there was: a black frame holding a red and a blue
// square sent nothing in the first pass, told that the inner objects were
// cut, and cut the frame first in the second. A design with nothing inside
// anything is told so, and nothing is sent.
TEST_F(CutCommands, InnerObjectsFirstFindsInnerObjectsAcrossColours)
{
    const struct {
        const char* name;
        bool nested;
    } cases[] = {{"a frame holding two squares of other colours", true}, {"three squares side by side", false}};
    writeCutterConfig("<DeviceType>10</DeviceType>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    doc = gui->getDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTcpCutter cutter;
        writeCutterConfig(tcpPort(cutter), "<InnerFirstFeedLength>30</InnerFirstFeedLength>");
        doc->getImagePaths().clear();
        if (c.nested) {
            addRectangle(0, 0, 60, 40, CMYK_color(0, 0, 0, 255, true, false));
            addSquare(10, 10, 10, CMYK_color(0, 200, 200, 0, true, false));
            addSquare(40, 10, 10, CMYK_color(200, 200, 0, 0, true, false));
        } else {
            addSquare(0, 0, 10, CMYK_color(0, 0, 0, 255, true, false));
            addSquare(20, 0, 10, CMYK_color(0, 200, 200, 0, true, false));
            addSquare(40, 0, 10, CMYK_color(200, 200, 0, 0, true, false));
        }
        finishImportedDesign(*doc, 0.0);
        std::vector<std::uint64_t> before;
        for (const cPath& p : doc->getImagePaths())
            before.push_back(p.getStatus() & (PathActive | PathInner));
        messages.clear();
        DialogAnswer answer(wxID_OK);
        wxCommandEvent cut(wxEVT_MENU, ID_CUT_INNER_FIRST);
        gui->ProcessWindowEvent(cut);
        EXPECT_EQ(answer.shown, 1);
        std::size_t i = 0;
        for (const cPath& p : doc->getImagePaths())
            EXPECT_EQ(p.getStatus() & (PathActive | PathInner), before[i++]) << "path " << i;
        if (!c.nested) {
            EXPECT_EQ(messages, std::vector<wxString>{doc->_TR(1186)});
            EXPECT_EQ(cutter.connections(), 0);
            EXPECT_EQ(cutter.received(), "");
            continue;
        }
        EXPECT_EQ(messages, std::vector<wxString>{"E501"});
        ASSERT_TRUE(cutter.waitForHostClose());
        const std::string stream = cutter.received();
        // The first pass ends where the head is fed by 30 mm beyond the end
        // of the job; every cut before that lies inside the two squares.
        const auto points = cutPoints(stream);
        ASSERT_FALSE(points.empty()) << stream;
        std::size_t inner = 0;
        while (inner < points.size() && points[inner].second >= 10 * 40 - 40 && points[inner].second <= 20 * 40 + 40
               && points[inner].first >= 10 * 40 - 40)
            ++inner;
        EXPECT_GE(inner, 8u) << "both squares come first\n" << stream;
        long maxY = 0;
        for (std::size_t k = 0; k < inner; ++k)
            maxY = std::max(maxY, points[k].second);
        EXPECT_LE(maxY, 20 * 40 + 40) << stream;
        long frameY = 0;
        for (std::size_t k = inner; k < points.size(); ++k)
            frameY = std::max(frameY, points[k].second);
        EXPECT_GE(frameY, 39 * 40) << "the frame is cut in the second pass\n" << stream;
    }
}

// The second pass starts where the first began on the material, however
// many pages (tiles along the media) the first fed. With the end position
// on it used to start at the last page's origin, from which a cutter taking
// relative moves cut the outer square, away from the inner one. Absolute
// coordinates, and the way back to the origin, must come out the same.
class InnerFirstPages : public CutCommands,
                        public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(InnerFirstPages, SecondPassCutsAroundTheFirst)
{
    const auto [mode, useEndPosition] = GetParam();
    // Plain HP-GL, one pair to a command, 40 units a millimetre.
    ASSERT_TRUE(ZipBuilder()
                    .add("pages.xml",
                         std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver>"
                                     "<Manufacturer>Pages HP-GL</Manufacturer><Config><CoordinateMode>")
                             + mode
                             + "</CoordinateMode><XResolution>0.025</XResolution>"
                               "<YResolution>0.025</YResolution><OptimizeDataStream>0</OptimizeDataStream>"
                               "</Config><Commands><Tool_Up>PU</Tool_Up><Tool_Down>PD</Tool_Down>"
                               "<Delimiter>,</Delimiter><Terminator>;</Terminator></Commands><Models><Plotter>"
                               "<Name>Pages 610</Name><MaxWidth>610</MaxWidth><MaxLength>25000</MaxLength>"
                               "</Plotter></Models></Driver>\n")
                    .write(resDir() / "drivers.pkg"));
    FakeTcpCutter cutter;
    // Tiles of 12 mm along the media, cut without a gap between them: the
    // 40 mm square spans four pages and keeps its shape on the material.
    writeConfigKeys("<Manufacturer>Pages HP-GL</Manufacturer><PlotterName>Pages 610</PlotterName>"
                    "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>12</SegmSizeX>"
                    "<TileDistance>0</TileDistance>"
                    "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                    "<WaitUntilFinished>0</WaitUntilFinished><EndPosition>"
                    + std::string(useEndPosition ? "1" : "0") + "</EndPosition>"
                    + "<InnerFirstFeedLength>300</InnerFirstFeedLength>" + tcpPort(cutter));
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    ASSERT_GE(doc->getCurrentLayer()->getTiles()->getTileCount(), 3);

    DialogAnswer answer(wxID_OK);
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_INNER_FIRST);
    gui->ProcessWindowEvent(cut);
    ASSERT_EQ(messages, std::vector<wxString>{"E501"});
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();

    // Where the head is on the material after every command.
    struct Head {
        long x, y;
        bool down;
    };
    std::vector<Head> heads;
    const bool relative = std::string(mode) == "REL";
    long x = 0, y = 0;
    static const std::regex move("P([UD])(-?\\d+),(-?\\d+)");
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), move); it != std::sregex_iterator(); ++it) {
        const long a = std::stol((*it)[2]), b = std::stol((*it)[3]);
        x = relative ? x + a : a;
        y = relative ? y + b : b;
        heads.push_back({x, y, (*it)[1] == "D"});
    }
    // The feed between the passes is the one move 300 mm along the media.
    const auto feed = std::find_if(heads.begin(), heads.end(), [](const Head& h) {
        return std::max(std::abs(h.x), std::abs(h.y)) > 250 * 40;
    });
    ASSERT_NE(feed, heads.end()) << stream;
    struct Box {
        long minX = LONG_MAX, minY = LONG_MAX, maxX = LONG_MIN, maxY = LONG_MIN;
    };
    auto cutBox = [](auto from, auto to) {
        Box b;
        for (auto h = from; h != to; ++h)
            if (h->down) {
                b.minX = std::min(b.minX, h->x);
                b.maxX = std::max(b.maxX, h->x);
                b.minY = std::min(b.minY, h->y);
                b.maxY = std::max(b.maxY, h->y);
            }
        return b;
    };
    const Box inner = cutBox(heads.begin(), feed), outer = cutBox(feed, heads.end());
    ASSERT_NE(inner.minX, LONG_MAX) << stream;
    ASSERT_NE(outer.minX, LONG_MAX) << stream;
    // The 10 mm square 15 mm inside the 40 mm one, within a millimetre
    // (the blade offset's swivels).
    const long mm = 40;
    EXPECT_NEAR(inner.maxX - inner.minX, 10 * mm, mm) << stream;
    EXPECT_NEAR(outer.maxX - outer.minX, 40 * mm, mm) << stream;
    EXPECT_NEAR(inner.minX - outer.minX, 15 * mm, mm) << stream;
    EXPECT_NEAR(inner.minY - outer.minY, 15 * mm, mm) << stream;
    EXPECT_NEAR(outer.maxX - inner.maxX, 15 * mm, mm) << stream;
    EXPECT_NEAR(outer.maxY - inner.maxY, 15 * mm, mm) << stream;
}

INSTANTIATE_TEST_SUITE_P(Modes, InnerFirstPages,
                         ::testing::Combine(::testing::Values("ABS", "REL"), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param))
                                    + (std::get<1>(info.param) ? "_EndPosition" : "_Origin");
                         });

TEST_F(CutCommands, InnerObjectsFirstCancelledCutsNothing)
{
    FakeTcpCutter cutter;
    writeCutterConfig(tcpPort(cutter));
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    DialogAnswer answer(wxID_CANCEL);
    gui->cutInnerFirst(false);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(configValue("InnerFirstFeedLength"), "");
}

// --- Four corner marks -----------------------------------------------------------------------

TEST_F(CutCommands, FourCornerCutToAFileAsksNothing)
{
    writeCutterConfig("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>");
    cGui* gui = startWithDesign(false, 90.0);
    ASSERT_NE(gui, nullptr);
    const std::vector<tvPoint> before = designPoints(*doc);
    chooser.path = wxPath("corners.plt");
    gui->cutCornerMarks(true);
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_FALSE(cutPoints(readFile(path("corners.plt"))).empty());
    expectSamePoints(designPoints(*doc), before);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// --- Centre cut ------------------------------------------------------------------------------

// The centre cut of a 100 x 60 mm rectangle to the fake cutter, its jog
// dialog answered through the modal hook: jogged to (400, 300), then
// confirmed or cancelled.
class CentreCut : public CutCommands {
protected:
    struct Seen {
        int jogs = 0;
        tvPoint start{-1, -1};
        wxString title;
        bool picture = false;
        tvPoint roll, segm;
    };

    // The cutter on loopback, with a weed frame and three laps that the
    // centre cut overrides.
    void writeCentreConfig(const FakeTcpCutter& cutter)
    {
        writeCutterConfig(tcpPort(cutter), "<WeedFrame>1</WeedFrame><WeedFrameDistance>5</WeedFrameDistance>"
                                           "<NumLaps>3</NumLaps>");
        package.add("gfx/dlg_centercut.png", readFile(sourceDir() / "resources/res/gfx/dlg_centercut.png"));
    }

    cGui* startWithRectangle(double rotation)
    {
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        addRectangle(0, 0, 100, 60, CMYK_color(200, 0, 0, 0, true, false), true);
        finishImportedDesign(*doc, rotation);
        // Wherever an earlier cut left the head, the jog starts at the origin.
        doc->setHeadPosition(tvPoint(5, 7));
        return gui;
    }

    // Runs the command; the jog dialog is jogged to (400, 300) and ends
    // with result.
    Seen runCentreCut(cGui& gui, int result)
    {
        Seen seen;
        DialogScript script;
        script.answer = [&](wxDialog& d) -> int {
            auto* jog = dynamic_cast<dialogs::dlg_jog*>(&d);
            if (!jog)
                return wxID_CANCEL;
            ++seen.jogs;
            seen.start = jog->getPosition();
            seen.title = jog->GetTitle();
            if (auto* image = dynamic_cast<wxStaticBitmap*>(jog->FindWindow(dialogs::dlg_jog::ID_IMAGE)))
                seen.picture = image->GetBitmap().IsOk();
            seen.roll = doc->getRollSize();
            seen.segm = doc->getSegmSize();
            jog->setPosition(400, 300);
            return result;
        };
        wxCommandEvent command(wxEVT_MENU, ID_CENTER_CUT);
        gui.ProcessWindowEvent(command);
        EXPECT_EQ(script.shown.size(), 1u);
        if (!script.shown.empty()) {
            EXPECT_EQ(script.shown[0].parent, &gui);
            EXPECT_TRUE(script.shown[0].style & wxMINIMIZE_BOX);
        }
        return seen;
    }

    void expectSizesKept(const Seen& seen, const tvPoint& roll, const tvPoint& segm)
    {
        EXPECT_EQ(seen.roll, tvPoint(50000, 50000)) << "while jogging";
        EXPECT_EQ(seen.segm, tvPoint(50000, 50000)) << "while jogging";
        EXPECT_EQ(doc->getRollSize(), roll);
        EXPECT_EQ(doc->getSegmSize(), segm);
    }
};

struct CentreCase {
    const char* name;
    double rotation;
    tvPoint size;   // of the turned design
    tvPoint origin; // the jogged point less half of it
};

void PrintTo(const CentreCase& c, std::ostream* os)
{
    *os << c.name;
}

class CentreCutConfirmed : public CentreCut, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CentreCutConfirmed, CutsTheDesignCentredOnTheJoggedPoint)
{
    const CentreCase& c = GetParam();
    FakeTcpCutter cutter;
    writeCentreConfig(cutter);
    cGui* gui = startWithRectangle(c.rotation);
    ASSERT_NE(gui, nullptr);
    ASSERT_NEAR(doc->getImageSize().x, c.size.x, 1e-9);
    ASSERT_NEAR(doc->getImageSize().y, c.size.y, 1e-9);
    const std::vector<tvPoint> before = designPoints(*doc);
    const tvPoint roll = doc->getRollSize();
    const tvPoint segm = doc->getSegmSize();

    const Seen seen = runCentreCut(*gui, 1);
    EXPECT_EQ(seen.jogs, 1);
    EXPECT_EQ(seen.start, tvPoint(0, 0));
    EXPECT_EQ(seen.title, "E145");
    EXPECT_TRUE(seen.picture);
    expectSizesKept(seen, roll, segm);
    expectSamePoints(designPoints(*doc), before);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), c.rotation);
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.connections(), 2) << "the jog's connection, then the job's";

    // The job as the centre cut must have made it: the turned design, every
    // setting from config.xml but no weed frame, one copy, one lap.
    auto cutByHand = [&](const char* file, bool overrides) {
        doc->rotatePathsForOutput();
        {
            cCut job(doc);
            if (overrides) {
                job.setWeedFrame(false);
                job.setNumCopies(1);
                job.setNumLaps(1);
            }
            job.setOrigin(c.origin.x, c.origin.y);
            job.setImageScale(doc->getImageScale());
            job.getDriver()->setDeviceType(Com::deviceFile);
            chooser.path = wxPath(file);
            job.doCut();
        }
        doc->restorePathsRotation();
        return readFile(path(file));
    };
    const std::string expected = cutByHand("expected.plt", true);
    ASSERT_FALSE(cutPoints(expected).empty()) << expected;
    // Without the overrides config.xml's frame and laps would be cut.
    EXPECT_GT(cutPoints(cutByHand("configured.plt", false)).size(), 3 * cutPoints(expected).size());

    // The jog's connection ends before the job's stream begins: its moves to
    // the origin and the jogged point, then the port's end.
    const std::string stream = cutter.received();
    ASSERT_GT(stream.size(), expected.size()) << stream;
    EXPECT_EQ(stream.substr(stream.size() - expected.size()), expected);
    const std::string jog = stream.substr(0, stream.size() - expected.size());
    EXPECT_EQ(jog, "IN;IN;PU0,0;PU16000,12000;SP0;") << jog;
}

INSTANTIATE_TEST_SUITE_P(Cases, CentreCutConfirmed,
                         ::testing::Values(CentreCase{"Upright", 0.0, tvPoint(100, 60), tvPoint(350, 270)},
                                           CentreCase{"TurnedByTheLayer", 90.0, tvPoint(60, 100),
                                                      tvPoint(370, 250)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CentreCut, CancelSendsTheHeadHomeAndCutsNothing)
{
    FakeTcpCutter cutter;
    writeCentreConfig(cutter);
    cGui* gui = startWithRectangle(33.0);
    ASSERT_NE(gui, nullptr);
    const std::vector<tvPoint> before = designPoints(*doc);
    const tvPoint roll = doc->getRollSize();
    const tvPoint segm = doc->getSegmSize();

    const Seen seen = runCentreCut(*gui, 0);
    EXPECT_EQ(seen.start, tvPoint(0, 0));
    expectSizesKept(seen, roll, segm);
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.connections(), 1) << "no job";
    EXPECT_EQ(cutter.received(), "IN;IN;PU0,0;PU16000,12000;PU0,0;SP0;");
    // Not even turned and back: a turn by 33 degrees and back would leave
    // rounding in the last bits.
    const std::vector<tvPoint> after = designPoints(*doc);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x) << "point " << i;
        EXPECT_EQ(after[i].y, before[i].y) << "point " << i;
    }
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 33.0);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A design whose colours are all switched off: the centre cut used to let
// the operator jog the head and then cut nothing. It is refused, said once,
// before the jog dialog or the cutter hear of it.
TEST_F(CentreCut, NothingToCutIsRefusedBeforeTheJog)
{
    addEnglishTexts(1201);
    FakeTcpCutter cutter;
    writeCentreConfig(cutter);
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    doc = gui->getDocument();
    addRectangle(0, 0, 100, 60, CMYK_color(200, 0, 0, 0, true, false));
    finishImportedDesign(*doc);
    for (_color& c : doc->getColorList())
        c.setActive(false);
    doc->updateActivePaths();
    const tvPoint roll = doc->getRollSize();
    const tvPoint segm = doc->getSegmSize();
    QuestionRecorder question(messages);
    DialogScript script;
    script.answer = [](wxDialog&) { return 0; };
    wxCommandEvent command(wxEVT_MENU, ID_CENTER_CUT);
    gui->ProcessWindowEvent(command);
    EXPECT_TRUE(script.shown.empty());
    EXPECT_EQ(messages, std::vector<wxString>{"E1201"});
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(doc->getRollSize(), roll);
    EXPECT_EQ(doc->getSegmSize(), segm);
}

// --- The pre-cut check -------------------------------------------------------------------------

// The registration cuts open nothing when the pre-cut check refuses the
// design, and say why once (they used to say nothing).
TEST_F(CutCommands, RegistrationCutsAreRefusedByThePreCutCheck)
{
    addEnglishTexts(1192);
    writeCutterConfig("<DeviceType>10</DeviceType>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    doc->setSegmSize(tvPoint(1.0, 1.0));
    std::vector<wxString> boxes;
    int dialogs = 0;
    MessageBoxRecorder none(boxes, [&](wxDialog& d) {
        ++dialogs;
        d.EndModal(wxID_CANCEL);
    });
    for (int id : {ID_CONTOUR_CUT, ID_CENTER_CUT, ID_SUMMA_OPOS, ID_ROLAND_CONTOUR_CUT, ID_GRAPHTEC_CONTOUR_CUT,
                   ID_GCC_CONTOUR_CUT, ID_SKYCUT_CONTOUR_CUT, ID_VICSIGN_CONTOUR_CUT, ID_CORNER_MARK_CONTOUR_CUT}) {
        messages.clear();
        wxCommandEvent event(wxEVT_MENU, id);
        gui->ProcessWindowEvent(event);
        EXPECT_EQ(messages, std::vector<wxString>{"E552"}) << id;
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The corner-mark cut of a design whose colours are all switched off: the
// job would cut nothing. It used to send the operator to centre the laser
// on the first mark first and refuse only after OK.
TEST_F(CutCommands, CornerMarkCutWithNothingToCutIsRefusedBeforeTheOperatorIsAsked)
{
    addEnglishTexts(1201);
    FakeTcpCutter cutter;
    writeCutterConfig(tcpPort(cutter));
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    for (_color& c : doc->getColorList())
        c.setActive(false);
    doc->updateActivePaths();
    QuestionRecorder question(messages);
    std::vector<wxString> asked;
    MessageBoxRecorder arms(asked, [](wxDialog& d) { d.EndModal(wxID_OK); });
    wxCommandEvent event(wxEVT_MENU, ID_CORNER_MARK_CONTOUR_CUT);
    gui->ProcessWindowEvent(event);
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(messages, std::vector<wxString>{"E1201"});
    EXPECT_EQ(cutter.connections(), 0);
}

} // namespace
} // namespace trv::test

// The main frame's cut commands on a real frame: the quick cut to a plot
// file, the cut through the cut dialog to a cutter on loopback TCP, the
// inner-objects-first cut with its two passes, the four-corner cut to a
// file, and the silent refusals of the pre-cut check. The driver package is
// the staged one (plain HP-GL); dialogs are answered by a timer.

#include "tests/app/frame_fixture.h"

#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "app/cut_copies_dialog.h"
#include "dlg/dlg_cutinnerfirst.h"
#include "dlg/dlg_cutstatus.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "tests/support/fake_cutter.h"

#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <functional>
#include <regex>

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
// after letting the test look at it.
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
                || (!dynamic_cast<cCutCopiesDialog*>(dialog) && !dynamic_cast<dialogs::dlg_cutinnerfirst*>(dialog)))
                continue;
            ++shown;
            title = dialog->GetTitle();
            if (inspect)
                inspect(*dialog);
            dialog->EndModal(answer);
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
        std::filesystem::create_directories(resDir());
        std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                                   std::filesystem::copy_options::overwrite_existing);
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
        doc->createColorList();
        doc->updateActivePaths();
        doc->getCurrentLayer();
        if (rotation != 0.0)
            doc->setRotation(false, rotation, tvPoint(0, 0));
        doc->updateImageRange(true);
        return gui;
    }

    void addSquare(double x, double y, double size, const CMYK_color& colour)
    {
        doc->getImagePaths().emplace_back();
        cPath& p = doc->getImagePaths().back();
        p.moveTo(x, y);
        p.lineTo(x + size, y);
        p.lineTo(x + size, y + size);
        p.lineTo(x, y + size);
        p.lineTo(x, y);
        p.setFill(colour);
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

TEST_F(CutCommands, CutDialogConfirmedSendsTheCopiesToTheCutter)
{
    FakeTcpCutter cutter;
    writeCutterConfig(tcpPort(cutter));
    cGui* gui = startWithDesign(false, 90.0);
    ASSERT_NE(gui, nullptr);
    const std::vector<tvPoint> before = designPoints(*doc);
    DialogAnswer answer(wxID_OK, [](wxDialog& d) {
        for (wxWindow* child : d.GetChildren())
            if (auto* spin = dynamic_cast<wxSpinCtrl*>(child))
                spin->SetValue(2);
    });
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_DESIGN);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.title, "E16");
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    ASSERT_FALSE(cutPoints(stream).empty()) << stream;

    // Two copies: the square is cut twice.
    chooser.path = wxPath("one.plt");
    gui->cutDesign(false, true);
    EXPECT_EQ(cutPoints(stream).size(), 2 * cutPoints(readFile(path("one.plt"))).size());
    expectSamePoints(designPoints(*doc), before);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 90.0);
}

// Presses a button of the after-page dialog once it runs modally.
class CutStatusAnswer : public wxTimer {
public:
    explicit CutStatusAnswer(int button) : button(button) { Start(30); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<dialogs::dlg_cutstatus*>(w);
            if (!dialog || !dialog->IsModal())
                continue;
            ++shown;
            parent = dialog->GetParent();
            wxCommandEvent click(wxEVT_BUTTON, button);
            click.SetEventObject(dialog->FindWindow(button));
            dialog->ProcessWindowEvent(click);
            return;
        }
    }
    int button;
    int shown = 0;
    wxWindow* parent = nullptr;
};

TEST_F(CutCommands, AfterThePageTheFeedDialogMovesTheHeadAndTheNextCutStartsThere)
{
    FakeTcpCutter cutter;
    writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                    "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                    "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>1</ShowFeedDialog>"
                    "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                    "<RollBackX>30</RollBackX><RollBackY>10</RollBackY>"
                    + tcpPort(cutter));
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    DialogAnswer cutDialog(wxID_OK);
    CutStatusAnswer feed(dialogs::dlg_cutstatus::ID_FEED);
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_DESIGN);
    gui->ProcessWindowEvent(cut);
    EXPECT_EQ(cutDialog.shown, 1);
    EXPECT_EQ(feed.shown, 1);
    EXPECT_EQ(feed.parent, gui);
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    ASSERT_FALSE(cutPoints(stream).empty()) << stream;
    // After the job: the move to (r, 0) with r = 20 mm, then the move to
    // (0, y) of the head's start, here its y before the job (0).
    const std::size_t lastCut = stream.rfind("PD");
    ASSERT_NE(lastCut, std::string::npos);
    const std::string after = stream.substr(lastCut);
    EXPECT_NE(after.find("PU800,0"), std::string::npos) << after;
    EXPECT_GT(after.rfind("PU0,0"), after.find("PU800,0")) << after;
    EXPECT_EQ(doc->getHeadPosition(), tvPoint(0, 0));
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
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class CutRefusal : public CutCommands, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CutRefusal, EveryCutCommandRefusesSilently)
{
    writeCutterConfig("<DeviceType>10</DeviceType>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    GetParam().arrange(*gui, *doc);
    chooser.path = wxPath("refused.plt");
    DialogAnswer answer(wxID_OK);
    gui->cutDesign(false, true);
    gui->cutDesign(true, true);
    gui->cutDesign(false, false);
    gui->cutInnerFirst(true);
    gui->cutCornerMarks(true);
    EXPECT_EQ(answer.shown, 0);
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_FALSE(std::filesystem::exists(path("refused.plt")));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutRefusal,
    ::testing::Values(
        Refusal{"TileWidthOfOneMillimetre",
                [](cGui&, cTrelvic& d) { d.setSegmSize(tvPoint(1.0, d.getSegmSize().y)); }},
        Refusal{"TileHeightOfOneMillimetre",
                [](cGui&, cTrelvic& d) { d.setSegmSize(tvPoint(d.getSegmSize().x, 1.0)); }},
        Refusal{"FreeTilesWantedButNoneDrawn", [](cGui& g, cTrelvic&) { g.setFreeTiles(true); }},
        Refusal{"EveryTileSwitchedOff",
                [](cGui&, cTrelvic& d) {
                    cTiles* tiles = d.getCurrentLayer()->getTiles();
                    ASSERT_NE(tiles, nullptr);
                    ASSERT_GT(tiles->getTileCount(), 0);
                    ASSERT_NE(tiles->getTileStates(), nullptr);
                    for (long i = 0; i < tiles->getTileCount(); ++i)
                        tiles->getTileStates()[i] |= TileSelected;
                }}),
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

// --- Commands still to come -------------------------------------------------------------------

TEST_F(CutCommands, ContourCutsWithoutTheirDialogsSayTheyAreNotAvailable)
{
    writeCutterConfig("<DeviceType>10</DeviceType>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    for (int id : {ID_CONTOUR_CUT, ID_CENTER_CUT}) {
        messages.clear();
        wxCommandEvent event(wxEVT_MENU, id);
        gui->ProcessWindowEvent(event);
        ASSERT_EQ(messages.size(), 1u) << id;
        EXPECT_TRUE(messages[0].StartsWith("E60")) << id << ": " << messages[0];
    }
    // Refused by the pre-cut check: not even that.
    messages.clear();
    doc->setSegmSize(tvPoint(1.0, 1.0));
    wxCommandEvent contour(wxEVT_MENU, ID_CONTOUR_CUT);
    gui->ProcessWindowEvent(contour);
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace trv::test

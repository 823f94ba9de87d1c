// The cut dialog's handlers: what each control's event stores, which
// controls it switches, whether and when it restarts the preview, and
// whether it enables Apply.

#include "dlg/dlg_cut.h"
#include "cut/cut.h"
#include "device/com.h"
#include "tests/cut/cut_shapes.h"
#include "tests/dlg/cut_dialog_fixture.h"
#include "widgets/window_values.h"

#include <wx/button.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <functional>

namespace trv::test {
namespace {

using dialogs::dlg_cut;
using dialogs::dlg_preview;

struct CheckRow {
    int id;
    bool on;
    int restart;
};

TEST_F(CutEvents, CheckBoxesStoreSwitchAndRestart)
{
    cutter({{"Pens", "16"}}, {{"Velocity", "VS%d"}, {"Cutoff_Tool", "CT"}});
    startDoc("<UseStepByStepWidth>1</UseStepByStepWidth>");
    dlg_cut& d = open();
    dialogs::_cutSettings& s = d.getSettings();
    const CheckRow rows[] = {
        {dlg_cut::ID_STACK_TILES, true, 100},   {dlg_cut::ID_WEED_FRAME, true, 100},
        {dlg_cut::ID_SOFTWARE_FORCE_SPEED, true, 0}, {dlg_cut::ID_SORT_PATHS, true, 100},
        {dlg_cut::ID_STEP_BY_STEP, true, 100}, {dlg_cut::ID_SLOW_FEED, true, 100},
        {dlg_cut::ID_CUT_PAGE, true, 100},      {dlg_cut::ID_OVERRIDE_POUNCING, true, 100},
        {dlg_cut::ID_INNER_FIRST, true, 100},   {dlg_cut::ID_ZIGZAG, true, 100},
        {dlg_cut::ID_SWITCH_OPEN_PATHS, false, 100}, {5005, true, 0},
        {5008, true, 0},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.id);
        reset();
        EXPECT_FALSE(check(row.id, row.on));
        EXPECT_EQ(restart(), row.restart);
        EXPECT_TRUE(applyOn());
    }
    EXPECT_TRUE(s.StackTiles);
    EXPECT_TRUE(s.WeedFrame);
    EXPECT_TRUE(s.UseSoftwareForceSpeed);
    EXPECT_TRUE(s.SimulateSlowfeeding);
    EXPECT_TRUE(s.CutPage);
    EXPECT_TRUE(s.OverridePouncing);
    // Velocity without force: speed on, force off.
    EXPECT_FALSE(enabled(dlg_cut::ID_FORCE));
    EXPECT_TRUE(enabled(dlg_cut::ID_SPEED));
    for (int id : {dlg_cut::ID_SORT_XY, dlg_cut::ID_INNER_FIRST, dlg_cut::ID_ZIGZAG, dlg_cut::ID_STEP_LENGTH,
                   dlg_cut::ID_STEP_WIDTH, dlg_cut::ID_STEP_OVERLAP, dlg_cut::ID_COPIES_UP, dlg_cut::ID_COPIES_DOWN})
        EXPECT_TRUE(enabled(id)) << id;

    check(dlg_cut::ID_STACK_TILES, false);
    EXPECT_FALSE(enabled(dlg_cut::ID_COPIES_UP));
    EXPECT_EQ(text(dlg_cut::ID_COPIES_ACROSS), "1");
    check(dlg_cut::ID_SOFTWARE_FORCE_SPEED, false);
    EXPECT_FALSE(enabled(dlg_cut::ID_SPEED));
}

TEST_F(CutEvents, NumbersChoicesAndButtons)
{
    startDoc("<MaxWeedFrameDistance>10</MaxWeedFrameDistance>");
    dlg_cut& d = open();
    dialogs::_cutSettings& s = d.getSettings();

    // A weed distance above the maximum stores the maximum and leaves the
    // field as typed.
    reset();
    type(dlg_cut::ID_WEED_DISTANCE, "12");
    EXPECT_FALSE(spinDouble(dlg_cut::ID_WEED_DISTANCE));
    EXPECT_EQ(s.WeedFrameDistance, 10.0);
    EXPECT_EQ(text(dlg_cut::ID_WEED_DISTANCE), "12");
    EXPECT_EQ(restart(), 500);
    EXPECT_TRUE(applyOn());

    reset();
    type(dlg_cut::ID_TILE_DISTANCE, "7");
    spinDouble(dlg_cut::ID_TILE_DISTANCE);
    EXPECT_EQ(s.TileDistance, 7.0);
    EXPECT_EQ(restart(), 500);

    // Typing 0 into the copies field makes one copy.
    reset();
    as<wxSpinCtrl>(dlg_cut::ID_COPIES)->SetValue(0);
    wxCommandEvent copiesText(wxEVT_TEXT, dlg_cut::ID_COPIES);
    send(copiesText);
    EXPECT_EQ(d.getNumCopies(), 1);
    EXPECT_EQ(restart(), 500);
    EXPECT_FALSE(applyOn());

    for (int id : {dlg_cut::ID_END_POSITION, dlg_cut::ID_SORT_XY, dlg_cut::ID_SPOOLER_STATUS}) {
        reset();
        wxCommandEvent choice(wxEVT_CHOICE, id);
        EXPECT_FALSE(send(choice));
        EXPECT_EQ(restart(), 500) << id;
        EXPECT_TRUE(applyOn()) << id;
    }

    // 2344 does nothing; an unlisted text event is passed on.
    reset();
    wxCommandEvent nothing(wxEVT_BUTTON, dlg_cut::ID_NO_CONTROL);
    send(nothing);
    EXPECT_EQ(restart(), 0);
    EXPECT_FALSE(applyOn());
    wxCommandEvent unlisted(wxEVT_TEXT, 9999);
    EXPECT_TRUE(send(unlisted));

    // The preview's tools.
    reset();
    wxCommandEvent black(wxEVT_MENU, dlg_preview::ID_BLACK);
    black.SetInt(1);
    send(black);
    EXPECT_TRUE(s.PreviewBlack);
    EXPECT_EQ(restart(), 100);
    EXPECT_TRUE(applyOn());

    // A slider other than the plug-in's only enables Apply; force, speed and
    // up speed enable Apply and pass the event on.
    reset();
    wxCommandEvent slider(wxEVT_SLIDER, dlg_preview::ID_SLIDER);
    send(slider);
    EXPECT_TRUE(applyOn());
    EXPECT_EQ(restart(), 0);
    reset();
    wxSpinEvent force(wxEVT_SPINCTRL, dlg_cut::ID_FORCE);
    EXPECT_TRUE(send(force));
    EXPECT_TRUE(applyOn());
}

// Events while the controls are being filled change nothing and are not
// passed on.
TEST_F(CutEvents, NumberEventsWaitForTheControls)
{
    startDoc("<TileDistance>3</TileDistance>");
    dlg_cut& d = open();
    d.setControlsReady(false);
    type(dlg_cut::ID_TILE_DISTANCE, "9");
    EXPECT_FALSE(spinDouble(dlg_cut::ID_TILE_DISTANCE));
    EXPECT_EQ(d.getSettings().TileDistance, 3.0);
    as<wxSpinCtrl>(dlg_cut::ID_COPIES)->SetValue(5);
    wxCommandEvent copiesText(wxEVT_TEXT, dlg_cut::ID_COPIES);
    EXPECT_FALSE(send(copiesText));
    EXPECT_EQ(d.getNumCopies(), 1);
    d.setControlsReady(true);
}

// Apply saves and switches itself off; a refused Apply saved nothing and
// stays on; Apply then Cancel keeps what Apply wrote.
TEST_F(CutEvents, ApplySavesAndCancelKeepsIt)
{
    startDoc();
    dlg_cut& d = open();
    as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(4);
    d.enableApply(true);
    wxCommandEvent apply(wxEVT_BUTTON, dlg_cut::ID_APPLY);
    send(apply);
    EXPECT_FALSE(applyOn());
    const std::string applied = config();
    EXPECT_NE(applied.find("<NumLaps>4</NumLaps>"), std::string::npos);

    type(dlg_cut::ID_TILE_DISTANCE, "150");
    d.enableApply(true);
    send(apply);
    EXPECT_TRUE(applyOn());
    EXPECT_EQ(config(), applied);

    d.CallAfter([&] {
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        send(cancel);
    });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(config(), applied);
}

// --- copies across and the tests on the cutter ---------------------------------------------------

TEST(CutCopies, CountAcrossTheMedia)
{
    struct Row {
        double w, d, W;
        int expected;
    };
    for (const Row& r : {Row{300, 5, 1000, 3}, Row{1006, 5, 1000, 0}, Row{1005, 5, 1000, 1}, Row{0, 5, 1000, 0},
                         Row{-3, 5, 1000, 0}, Row{1e-9, 0, 1000, dlg_cut::kMaxCopies}})
        EXPECT_EQ(dlg_cut::countAcross(r.w, r.d, r.W), r.expected) << r.w << " " << r.d << " " << r.W;
}

TEST(CutCopies, UpAndDownToWholeRows)
{
    struct Row {
        int copies, across;
        bool up;
        int expected;
    };
    for (const Row& r : {Row{3, 3, true, 6}, Row{4, 3, true, 6}, Row{6, 3, true, 9}, Row{7, 3, false, 6},
                         Row{6, 3, false, 3}, Row{3, 3, false, 1}, Row{1, 3, false, 1}, Row{1, 1, true, 2},
                         Row{5, 1, false, 4}, Row{5, 0, true, 6}, Row{5, 0, false, 4}})
        EXPECT_EQ(dlg_cut::stepCopies(r.copies, r.across, r.up), r.expected)
            << r.copies << (r.up ? " up " : " down ") << r.across;
}

// One tile: the measured width gives the count and the used width. O with
// the weed frame off spreads only the tile distance and stops at the
// field's maximum for a design that never changes the count.
TEST_F(CutEvents, SingleTileCountAndSpreading)
{
    startDoc("<WeedFrame>0</WeedFrame><MaxWeedFrameDistance>0.5</MaxWeedFrameDistance><StackTiles>1</StackTiles>");
    doc->setRollSize(tvPoint(5000, 100));
    doc->getImagePaths().push_back(activeSquare(0, 0, 30, 30));
    doc->updateImageRange(false);
    gridAlongX({600});
    dlg_cut& d = open();
    d.getMeasuringJob()->useMatrix(false);
    const int across = d.getCopiesAcross();
    const double w = d.getMeasuringJob()->getMaxWidthUsed();
    EXPECT_EQ(across, dlg_cut::countAcross(w, d.getSettings().TileDistance, 100));
    reset();
    wxCommandEvent spread(wxEVT_BUTTON, dlg_cut::ID_COPIES_FIT);
    send(spread);
    EXPECT_EQ(d.getSettings().WeedFrameDistance, 1.0);
    EXPECT_GE(d.getSettings().TileDistance, 1.0);
    EXPECT_LE(d.getSettings().TileDistance, dlg_cut::kMaxTileDistance);
    EXPECT_EQ(restart(), 500);
    EXPECT_FALSE(applyOn());
    ASSERT_TRUE(d.applyControls(false));
    EXPECT_EQ(d.getSettings().WeedFrameDistance, 0.5) << "the next commit lowers it";
}

// Several tiles: copies that do not lengthen the job.
TEST_F(CutEvents, SeveralTilesCountCopiesThatKeepTheLength)
{
    startDoc();
    doc->getImagePaths().push_back(activeSquare(10, 10, 60, 60));
    doc->updateImageRange(false);
    gridAlongX({300, 300});
    dlg_cut& d = open();
    d.getMeasuringJob()->useMatrix(false);
    const int across = d.getCopiesAcross();
    EXPECT_GE(across, 0);
    EXPECT_LT(across, dlg_cut::kMaxCopies);
}

// Test cuts advance across by 24 mm + the tile distance (three times with a
// Force command) and start a new row at the tile size across; neither test
// restarts the preview or enables Apply.
TEST_F(CutEvents, TestCutsAdvanceAndMarkTheDialog)
{
    cutter({}, {{"Force", "FS%d"}});
    startDoc("<DeviceType>10</DeviceType><TileDistance>6</TileDistance>");
    doc->setSegmSize(tvPoint(600, 200));
    NumberedPlotFiles files(dir());
    dlg_cut& d = open();
    reset();
    wxCommandEvent cut(wxEVT_BUTTON, dlg_cut::ID_TEST_CUT_BUTTON);
    send(cut);
    EXPECT_TRUE(d.isTestCutMade());
    EXPECT_EQ(d.getTestCutPosition().y, 90.0);
    send(cut);
    EXPECT_EQ(d.getTestCutPosition().y, 180.0);
    send(cut);
    EXPECT_EQ(d.getTestCutPosition().y, 270.0);
    send(cut);
    EXPECT_EQ(d.getTestCutPosition().x, 30.0);
    EXPECT_EQ(d.getTestCutPosition().y, 90.0);
    wxCommandEvent feed(wxEVT_BUTTON, dlg_cut::ID_TEST_FEED_BUTTON);
    send(feed);
    EXPECT_EQ(restart(), 0);
    EXPECT_FALSE(applyOn());
}

// A test cut or feed that cannot reach the cutter is told instead of passing
// for done; the failed test cut keeps its place and marks nothing.
TEST_F(CutEvents, TestsThatCannotReachTheCutterAreTold)
{
    cutter({}, {{"Force", "FS%d"}});
    startDoc("<DeviceType>1</DeviceType><PortName>" + (dir() / "no-such-tty").string() + "</PortName>");
    dlg_cut& d = open();
    reset();
    messages.clear();
    wxCommandEvent cut(wxEVT_BUTTON, dlg_cut::ID_TEST_CUT_BUTTON);
    send(cut);
    EXPECT_FALSE(d.isTestCutMade());
    EXPECT_EQ(d.getTestCutPosition().x, 0.0);
    EXPECT_EQ(d.getTestCutPosition().y, 0.0);
    wxCommandEvent feed(wxEVT_BUTTON, dlg_cut::ID_TEST_FEED_BUTTON);
    send(feed);
    EXPECT_EQ(messages, (std::vector<wxString>{"E33", "E33"}));
}

// --- what reaches the cutter (golden streams, one line per opening of the port) ------------------

class CutStreams;

struct StreamCase {
    const char* name;
    Keys commands;
    std::function<void(CutStreams&, dlg_cut&)> act;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutStreams : public CutEvents, public ::testing::WithParamInterface<StreamCase> {
public:
    using CutEvents::send;
    void press(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        send(event);
    }
    void showLength(int id, double mm) { doc->set(id, wxAny(mm), WRITE_LENGTH, true); }

    RecordingPlugin* blade = nullptr;
};

TEST_P(CutStreams, GoldenStream)
{
    const StreamCase& c = GetParam();
    cutter({{"PluginDriver", "Blade"}}, c.commands);
    startDoc("<DeviceType>10</DeviceType><TileDistance>6</TileDistance><CutPressure>50</CutPressure>"
             "<CutSpeed>20</CutSpeed><NumLaps>1</NumLaps><Pen>1</Pen><RollBackX>12</RollBackX>"
             "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed>");
    doc->setSegmSize(tvPoint(600, 60));
    blade = &addPlugin();
    blade->parameters = "XA7,1;";
    NumberedPlotFiles files(dir());
    dlg_cut& d = open();
    blade->calls.clear();
    c.act(*this, d);
    const std::string streams = files.streams();
    const auto golden = fixture(std::string("dlg/cut_stream_") + c.name + ".plt");
    if (std::getenv("TRV_UPDATE_GOLDEN"))
        writeFile(golden, streams);
    EXPECT_EQ(streams, readFile(golden));
}

// Two test cuts, then Apply: with a Force command three patterns a cut at
// forces 40, 50 and 60 and the second cut in a new column (the tile is 60 mm
// across); the commit feeds the media past the last column.
void twoTestCutsThenApply(CutStreams& t, dlg_cut& d)
{
    t.press(dlg_cut::ID_TEST_CUT_BUTTON);
    t.press(dlg_cut::ID_TEST_CUT_BUTTON);
    d.enableApply(true);
    t.press(dlg_cut::ID_APPLY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutStreams,
    ::testing::Values(
        // Job 500 mm and 10 mm extra: force and speed 1, the media 610 mm
        // forward and back.
        StreamCase{"TestFeed", {{"Force", "FS"}, {"Velocity", "VS"}},
                   [](CutStreams& t, dlg_cut&) {
                       t.showLength(dlg_cut::ID_JOB_LENGTH, 500);
                       t.showLength(dlg_cut::ID_TEST_FEED, 10);
                       t.press(dlg_cut::ID_TEST_FEED_BUTTON);
                   }},
        StreamCase{"TestCutsWithForce", {{"Force", "FS"}, {"Velocity", "VS"}}, twoTestCutsThenApply},
        StreamCase{"TestCutsWithoutForce", {{"Velocity", "VS"}}, twoTestCutsThenApply},
        // The plug-in's slider: its tool, then its set-0 text as it is.
        StreamCase{"PluginSlider", {},
                   [](CutStreams& t, dlg_cut&) {
                       wxCommandEvent slide(wxEVT_SLIDER, dlg_cut::ID_PLUGIN_SLIDER);
                       t.send(slide);
                       EXPECT_EQ(t.blade->calls, (std::vector<std::string>{"setTool 0"}));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

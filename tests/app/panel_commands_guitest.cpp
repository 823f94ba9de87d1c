// The side panel's commands and the colour tool bar as the sign maker uses
// them: the entry modes, the tile and head buttons, the media read-off, the
// unit button, Enter in the fields, the swatches, the bar's tools and its
// scrolling, all through the frame's command table.

#include "app/color_toolbar.h"
#include "dlg/dlg_jog.h"
#include "dlg/dlg_setpathattributes.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "tests/app/dialog_script.h"
#include "tests/app/side_panel_fixture.h"
#include "tests/support/fake_cutter.h"
#include "workarea/work_area.h"

#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/menu.h>

#include <algorithm>

namespace trv::test {
namespace {

// Drives the frame by synthetic events and reads the outcome back from the document, the panel's
// fields, the colour bar and the recorded messages. Each test calls configure first, then
// startWithDesign, and only then touches gui or doc. The helpers send their events synchronously,
// so a handler has finished when command, button, enter or choose returns, and the checks can
// follow at once.
class PanelCommands : public SidePanel {
protected:
    // A command event of that kind through the frame's table.
    void send(wxEventType type, int id, bool checked = false)
    {
        // The event carries the new state in its int, where IsChecked reads it. Ids without a
        // window, such as menu items and bar tools, name the frame as their source instead.
        wxCommandEvent event(type, id);
        event.SetInt(checked ? 1 : 0);
        event.SetEventObject(window(id) ? window(id) : gui);
        gui->ProcessWindowEvent(event);
    }
    void command(int id) { send(wxEVT_MENU, id); }
    void button(int id) { send(wxEVT_BUTTON, id); }
    void enter(int id) { send(wxEVT_TEXT_ENTER, id); }
    // A radio button or check box the user sets.
    void choose(int id, bool on)
    {
        // A synthetic event does not change a control by itself, so the new value is set by id
        // first and the handler then finds it in place.
        doc->set(id, on, WRITE_INDEX, false);
        // The cast tells the two kinds apart: a check box gets its own event type, and whatever
        // else the id finds is treated as a radio button.
        send(dynamic_cast<wxCheckBox*>(window(id)) ? wxEVT_CHECKBOX : wxEVT_RADIOBUTTON, id, on);
    }
    ColorToolBar& bar() { return *gui->getColorToolBar(); }
    std::vector<bool> activeColours()
    {
        // One entry per colour in list order, so a test can compare the whole pattern and also
        // notices a colour that changed by mistake.
        std::vector<bool> out;
        for (const _color& c : doc->getColorList())
            out.push_back(c.isActive());
        return out;
    }
    // Gives the frame a client height and rebuilds the bar.
    void setClientHeight(int height)
    {
        gui->SetClientSize(600, height);
        // The window system may apply a new size later than the call, so events are pumped for up
        // to 50 rounds of 10 ms. The bar derives its slots from the height and must not be rebuilt
        // before the size has arrived. A failed assertion here leaves only this helper, not the
        // calling test.
        for (int i = 0; i < 50 && gui->GetClientSize().GetHeight() != height; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        ASSERT_EQ(gui->GetClientSize().GetHeight(), height);
        bar().rebuild();
    }
    std::vector<int> swatchIds()
    {
        // Ids come in bar order. The range check leaves out the scroll arrows and the other tools,
        // so an empty result means that no swatch is on the bar.
        std::vector<int> ids;
        for (size_t i = 0; i < bar().GetToolCount(); ++i) {
            const int id = bar().FindToolByIndex(static_cast<int>(i))->GetId();
            if (id >= ID_COLOR_FIRST && id <= ID_COLOR_LAST)
                ids.push_back(id);
        }
        return ids;
    }
};

// --- Size and tile groups --------------------------------------------------------------

TEST_F(PanelCommands, SizeGroupSwitchesPercentEntryAndLocksTheScale)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    choose(ID_SIZE_PERCENT, true);
    EXPECT_TRUE(doc->isPercentEntry());
    EXPECT_EQ(text(1582), "100.00 %");
    choose(ID_SIZE_LENGTH, true);
    EXPECT_FALSE(doc->isPercentEntry());
    EXPECT_EQ(text(1582), "80.00 mm");

    // The design starts at 150 x 80 mm, so 300 / 150 gives 200 % and 40 / 80 gives 50 %. Unequal
    // factors show that the lock keeps x and y apart.
    doc->setImageDimensions(300, 40); // 200 % x 50 %
    choose(ID_SIZE_PERCENT, true);
    // Percent entry and a selection are both in force before the lock is set, so the checks below
    // can see the lock end both.
    doc->setSelectionSize(tvPoint(4, 4));
    choose(ID_SIZE_LOCK, true);
    EXPECT_TRUE(doc->isUseLockedScale());
    EXPECT_NEAR(doc->getScaleFactor().x, 200, 1e-9);
    EXPECT_NEAR(doc->getScaleFactor().y, 50, 1e-9);
    EXPECT_FALSE(doc->hasSelection()) << "locking ends the pick";
    EXPECT_FALSE(doc->isPercentEntry());
    EXPECT_FALSE(window(1582)->IsEnabled());
    choose(ID_SIZE_LOCK, false);
    EXPECT_FALSE(doc->isUseLockedScale());
    EXPECT_FALSE(doc->isPercentEntry()) << "clearing the lock does not bring percent entry back";
    EXPECT_TRUE(window(1582)->IsEnabled());
}

TEST_F(PanelCommands, TileGroupSwitchesHeadModeAndTheLock)
{
    configure("<SegmSizeX>300</SegmSizeX><SegmSizeY>600</SegmSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    // Field 1591 holds the y value: 34 from the head while head mode is on, 600 from the tile size
    // when it is off.
    doc->setHeadPosition(tvPoint(12, 34));
    choose(ID_HEAD_POSITION_MODE, true);
    EXPECT_TRUE(doc->isHeadMode());
    EXPECT_EQ(text(1591), "34.00 mm");
    EXPECT_EQ(window(ID_TILE_BUTTON)->GetLabel(), "E7");
    choose(ID_TILE_SIZE_MODE, true);
    EXPECT_FALSE(doc->isHeadMode());
    EXPECT_EQ(text(1591), "600.00 mm");
    // Back into head mode first, so that the lock has a mode to leave.
    choose(ID_HEAD_POSITION_MODE, true);
    choose(ID_TILE_LOCK, true);
    EXPECT_TRUE(doc->isLockedTilesize());
    EXPECT_FALSE(doc->isHeadMode());
    EXPECT_FALSE(window(1591)->IsEnabled());
    EXPECT_FALSE(window(ID_HEAD_POSITION_MODE)->IsEnabled());
}

TEST_F(PanelCommands, TileButtonInHeadModeJogsTheHead)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<RollSizeX>1000</RollSizeX><RollSizeY>600</RollSizeY>"
                                "<MaxWeedFrameDistance>0</MaxWeedFrameDistance><TileOverlapX>0</TileOverlapX>"
                                "<TileOverlapY>0</TileOverlapY>");
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setHeadPosition(tvPoint(10, 20));
    choose(ID_HEAD_POSITION_MODE, true);
    DialogScript script;
    tvPoint shownAt;
    script.answer = [&](wxDialog& d) {
        // Only the jog dialog is answered with a move. Another dialog would be cancelled and would
        // then fail the count and title checks below.
        auto* jog = dynamic_cast<dialogs::dlg_jog*>(&d);
        if (!jog)
            return static_cast<int>(wxID_CANCEL);
        // Read before the new position goes in, so this is the position the dialog was opened
        // with.
        shownAt = jog->getPosition();
        jog->setPosition(200, 50);
        return 1;
    };
    button(ID_TILE_BUTTON);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, "Jog");
    EXPECT_DOUBLE_EQ(shownAt.x, 10);
    EXPECT_DOUBLE_EQ(shownAt.y, 20);
    EXPECT_DOUBLE_EQ(doc->getHeadPosition().x, 200);
    EXPECT_DOUBLE_EQ(doc->getHeadPosition().y, 50);
    // The tile becomes what the roll has left beyond the head: 1000 - 200 = 800 and 600 - 50 =
    // 550. The weed frame and both overlaps are configured to zero so that nothing else enters the
    // sum.
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, 800);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().y, 550);
    // The bytes arrive over a socket, so the received text is complete only once the host has
    // closed the connection. PU is the HPGL pen-up command, which moves the head without cutting.
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_NE(cutter.received().find("PU"), std::string::npos) << cutter.received();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(PanelCommands, TileButtonInHeadModeOnADeadPortKeepsTheHead)
{
    configure("<DeviceType>1</DeviceType><PortName>/dev/trelvic-no-such-port</PortName>");
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setHeadPosition(tvPoint(10, 20));
    choose(ID_HEAD_POSITION_MODE, true);
    DialogScript script;
    // A dialog would be accepted if one opened, so the empty list below shows that none did, not
    // that one was cancelled.
    script.answer = [](wxDialog&) { return 1; };
    button(ID_TILE_BUTTON);
    EXPECT_TRUE(script.shown.empty()) << "no jog dialog over a dead port";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E33");
    EXPECT_DOUBLE_EQ(doc->getHeadPosition().x, 10);
}

TEST_F(PanelCommands, TileButtonOutsideHeadModeAsksTheWeedFrameQuestion)
{
    configure("<MaxWeedFrameDistance>10</MaxWeedFrameDistance><TileOverlapX>0</TileOverlapX>"
              "<TileOverlapY>0</TileOverlapY><SegmSizeX>1000</SegmSizeX><SegmSizeY>100</SegmSizeY>");
    ASSERT_NE(startWithDesign(150, 90), nullptr);
    DialogScript script;
    // The answer is No, so the configured distance of 10 has to survive the button.
    script.answer = [](wxDialog&) { return wxID_NO; };
    button(ID_TILE_BUTTON);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].message, "E456");
    EXPECT_DOUBLE_EQ(doc->getMaxWeedFrameDistance(), 10) << "No keeps the weed frame";
}

// --- Cutter group and unit ----------------------------------------------------------------

struct ReadOffCase {
    // Becomes the suffix of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    // Kept as text because it is spliced straight into the configuration's XML.
    const char* rotate90;
    // The reply to OH;, two corners in plotter units: x and y of the lower left, then of the upper
    // right. The carriage return ends it.
    const char* answer;
    // The expected size in mm, for the roll and also for the tile size, which takes it over.
    double rollX, rollY;
};

const ReadOffCase kReadOff[] = {
    // 40 units per mm: 600.01 x 1200.0375 mm, rounded to 0.1 mm.
    {"Rotate90On", "1", "0,0,24000,48001\r", 600, 1200},
};

// A parameterised test needs a fixture name of its own, since TEST_F and TEST_P cannot share one
// suite. The helpers come from PanelCommands.
class ReadOff : public PanelCommands, public ::testing::WithParamInterface<ReadOffCase> {};

TEST_P(ReadOff, RoundsExchangesAndCopiesIntoTheTileSize)
{
    FakePtyCutter pty;
    // The reply is registered before the button is pressed, because the query goes out while the
    // click is being handled.
    pty.answer("OH;", GetParam().answer);
    configure(std::string("<Rotate90>") + GetParam().rotate90 + "</Rotate90><DeviceType>1</DeviceType><PortName>"
              + pty.devicePath() + "</PortName><Hardware>2</Hardware>");
    ASSERT_NE(startWithDesign(), nullptr);
    button(ID_READ_MEDIA_SIZE);
    // At 40 units per mm, 24000 / 40 = 600 and 48001 / 40 = 1200.025, which rounds to 1200.0. With
    // Rotate90 at 1 the two sides keep the order in which the cutter sent them.
    EXPECT_DOUBLE_EQ(doc->getRollSize().x, GetParam().rollX);
    EXPECT_DOUBLE_EQ(doc->getRollSize().y, GetParam().rollY);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, GetParam().rollX);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().y, GetParam().rollY);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(Answers, ReadOff, ::testing::ValuesIn(kReadOff),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelCommands, ReadOffThatReadsNothingChangesNothing)
{
    FakePtyCutter pty; // never answers
    // The sides differ on purpose: exchanging the old roll size would give 600 x 1000, and copying
    // it into the tile would turn 400 into 1000. Either would show below.
    configure("<Rotate90>0</Rotate90><DeviceType>1</DeviceType><PortName>" + pty.devicePath()
              + "</PortName><Hardware>2</Hardware><ReadoffTimer>50</ReadoffTimer><RollSizeX>1000</RollSizeX>"
                "<RollSizeY>600</RollSizeY><SegmSizeX>400</SegmSizeX><SegmSizeY>300</SegmSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    button(ID_READ_MEDIA_SIZE);
    EXPECT_DOUBLE_EQ(doc->getRollSize().x, 1000) << "no exchange of a size nobody read";
    EXPECT_DOUBLE_EQ(doc->getRollSize().y, 600);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, 400);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E1000");
}

TEST_F(PanelCommands, UnitButtonCyclesTheUnits)
{
    configure("<SegmSizeX>300</SegmSizeX><SegmSizeY>254</SegmSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    // The same 254 mm in three units: 25.4 cm, then 10 inches, then mm again. The stored size
    // stays put while the label and the field's text change together.
    const char* expected[][2] = {{"E451", "25.400 cm"}, {"E452", "10.0000 \""}, {"E450", "254.00 mm"}};
    for (const auto& [label, tile] : expected) {
        button(ID_TOGGLE_UNIT);
        EXPECT_EQ(window(ID_TOGGLE_UNIT)->GetLabel(), label);
        EXPECT_EQ(text(1591), tile);
    }
    // Three clicks close the cycle, so the stored setting is back at its value for mm.
    EXPECT_EQ(configValue("MetricsType"), "0");
}

// --- Enter ---------------------------------------------------------------------------------

TEST_F(PanelCommands, EnterInTheMediaFieldsKeepsItsOwnMinimum)
{
    configure("<MaxWeedFrameDistance>10</MaxWeedFrameDistance><TileOverlapX>2</TileOverlapX>"
              "<TileOverlapY>2</TileOverlapY><SegmSizeX>300</SegmSizeX><SegmSizeY>300</SegmSizeY>");
    ASSERT_NE(startWithDesign(20, 20), nullptr);
    DialogScript script; // the weed-frame question: No
    script.answer = [](wxDialog&) { return wxID_NO; };
    // One Enter takes over both fields. The 10 is too small for the 20 mm design and is raised to
    // 21, one more than the design and without the 10 mm weed frame, while 500 is large enough and
    // stays.
    type(ID_MEDIA_SIZE_Y, "10"); // y in the normal view
    type(ID_MEDIA_SIZE_X, "500");
    enter(ID_MEDIA_SIZE_Y);
    EXPECT_DOUBLE_EQ(doc->getRollSize().y, 21);
    EXPECT_DOUBLE_EQ(doc->getRollSize().x, 500);
    // With the tile size unlocked, the new roll size also brings in the computed tile size.
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, doc->getTileSize().x);

    doc->setLockedTilesize(true);
    // An odd value that no calculation here would produce, so a tile size overwritten in spite of
    // the lock would be noticed.
    doc->setSegmSize(tvPoint(123, 45));
    type(ID_MEDIA_SIZE_X, "700");
    enter(ID_MEDIA_SIZE_X);
    EXPECT_DOUBLE_EQ(doc->getRollSize().x, 700);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, 123) << "a locked tile size stays";
}

TEST_F(PanelCommands, EnterInTheTileAndSizeFields)
{
    configure("<MaxWeedFrameDistance>0</MaxWeedFrameDistance><TileOverlapX>0</TileOverlapX>"
              "<TileOverlapY>0</TileOverlapY><ResizeProportionally>1</ResizeProportionally>");
    ASSERT_NE(startWithDesign(), nullptr);
    type(1591, "444");
    enter(1591);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().y, 444);

    // Field 1582 is the height and 1583 the width. Both are halved, 80 to 40 and 150 to 75, so the
    // pair also agrees with proportional resizing.
    type(1582, "40");
    type(1583, "75");
    enter(1582);
    EXPECT_NEAR(doc->getImageSize().x, 75, 1e-6);
    EXPECT_NEAR(doc->getImageSize().y, 40, 1e-6);

    // With a selection the entry resizes by the selection; typing keeps the
    // selection's proportions.
    doc->setToolModeA(doc->getToolModeA() | SHOW_SELECTION_FRAME);
    doc->setSelectionSize(tvPoint(30, 10));
    gui->refreshSizePanel();
    gui->Raise();
    // Focus may arrive later than the call, so events are pumped for up to 50 rounds of 10 ms. The
    // assertion stops the test if the field never gets it, as the typing below is meant to come
    // from the focused field.
    window(1582)->SetFocus();
    for (int i = 0; i < 50 && wxWindow::FindFocus() != window(1582); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_EQ(wxWindow::FindFocus(), window(1582));
    // The selection is 30 x 10, so a height of 20 is a factor of 2 and the width field follows to
    // 60.
    type(1582, "20"); // the text event arrives through the table
    EXPECT_EQ(text(1583), "60.00 mm");
    enter(1582);
    // Enter applies the selection's factor of 2 to the whole image: 75 x 40 becomes 150 x 80.
    EXPECT_NEAR(doc->getImageSize().x, 150, 1e-6);
    EXPECT_NEAR(doc->getImageSize().y, 80, 1e-6);
}

// --- Keys ------------------------------------------------------------------------------------

TEST_F(PanelCommands, KeyUpReachesTheWorkAreaAndTabElsewhereMovesNothing)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    int workAreaKeyUps = 0;
    // Handlers bound later run earlier, so this counter sees the event before the work area's own
    // handler. Without Skip that handler would no longer run.
    gui->getWorkArea()->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& e) {
        ++workAreaKeyUps;
        e.Skip();
    });
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = 'A';
    up.SetId(gui->GetId());
    up.SetEventObject(gui);
    gui->ProcessWindowEvent(up);
    EXPECT_EQ(workAreaKeyUps, 1);

    window(ID_TOGGLE_UNIT)->SetFocus();
    // Idle processing lets the pending focus change settle before the focus owner is remembered
    // for comparison.
    wxTheApp->ProcessIdle();
    wxWindow* before = wxWindow::FindFocus();
    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    tab.SetId(gui->GetId());
    tab.SetEventObject(gui);
    // A true result means that a handler consumed the key without skipping it, so the default Tab
    // navigation does not get it.
    EXPECT_TRUE(gui->ProcessWindowEvent(tab));
    EXPECT_EQ(wxWindow::FindFocus(), before);
}

// --- The colour bar ---------------------------------------------------------------------------

TEST_F(PanelCommands, SwatchShowsTheColourAndTheContourStroke)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    const wxImage overlay = swatchOverlay();
    struct Row {
        CMYK_color colour;
        bool contour;
        unsigned char stroke; // expected grey of the stroke; 1: no stroke
    };
    // Only the low byte of each component counts: 0x1ff paints as 0xff and 0x130 as 0x30, and c, m
    // and y land in red, green and blue. The contour stroke contrasts with its ground, white on
    // 0,0,0 and black on 255,0,0.
    for (const Row& row : {Row{CMYK_color(0x1ff, 0x20, 0x130, 0), false, 1}, Row{CMYK_color(0, 0, 0, 0), true, 255},
                           Row{CMYK_color(255, 0, 0, 0), true, 0}}) {
        const wxImage s = ColorToolBar::createSwatch(overlay, row.colour, row.contour);
        ASSERT_EQ(s.GetWidth(), 32);
        // The frame around the square stays.
        for (const wxPoint& p : {wxPoint(3, 3), wxPoint(28, 28), wxPoint(0, 15), wxPoint(15, 3)})
            EXPECT_EQ(s.GetRed(p.x, p.y), 90) << p.x << "," << p.y;
        // The first two points are opposite corners of the coloured square, which spans 4 to 27.
        // The third, 15,15, lies where the stroke would pass at i = 11, so the plain colour there
        // proves that no stroke was drawn.
        if (row.stroke == 1) {
            for (const wxPoint& p : {wxPoint(4, 4), wxPoint(27, 27), wxPoint(15, 15)}) {
                EXPECT_EQ(s.GetRed(p.x, p.y), 0xff);
                EXPECT_EQ(s.GetGreen(p.x, p.y), 0x20);
                EXPECT_EQ(s.GetBlue(p.x, p.y), 0x30);
            }
            continue;
        }
        // The stroke: x = 26 - i .. 28 - i at y = 4 + i.
        for (int i : {0, 11}) {
            // At i = 0 the run is x = 26 to 28 on y = 4, one pixel past the square's last column.
            // At i = 11 it is 15 to 17 on y = 15.
            for (int x = 26 - i; x <= 28 - i; ++x)
                EXPECT_EQ(s.GetRed(x, 4 + i), row.stroke) << x << "," << 4 + i;
            EXPECT_EQ(s.GetRed(25 - i, 4 + i), row.colour.c & 0xff) << "beside the stroke the colour";
        }
    }
}

TEST_F(PanelCommands, SlotsArrowsAndScrolling)
{
    configure();
    ASSERT_NE(startWithDesign(0, 0, 6), nullptr);
    // Integer division: 296 / 40 = 7, less 5 leaves 2. The arrows take both slots, so no swatch is
    // left although there are six colours.
    setClientHeight(300); // (300 - 4) / 40 - 5 = 2 slots: arrows only
    EXPECT_EQ(bar().getVisibleSlots(), 2);
    EXPECT_NE(bar().FindTool(ID_COLOR_SCROLL_UP), nullptr);
    EXPECT_NE(bar().FindTool(ID_COLOR_SCROLL_DOWN), nullptr);
    EXPECT_TRUE(swatchIds().empty());

    // 496 / 40 = 12, less 5 leaves 7 slots, two of them for the arrows.
    setClientHeight(500); // 7 slots: 5 swatches between the arrows
    EXPECT_EQ(swatchIds(), (std::vector<int>{13800, 13801, 13802, 13803, 13804}));
    EXPECT_NE(bar().FindTool(ID_COLOR_SCROLL_UP), nullptr);
    // Six colours in five places allow a first index of 6 - 5 = 1 at most, so the last three of
    // the four clicks must do nothing.
    for (int i = 0; i < 4; ++i)
        command(ID_COLOR_SCROLL_DOWN);
    EXPECT_EQ(bar().getFirstShown(), 1) << "the last swatch reaches the last colour and no further";
    EXPECT_EQ(swatchIds().back(), 13804) << "a swatch id is its place on the bar";
    command(ID_COLOR_SCROLL_UP);
    command(ID_COLOR_SCROLL_UP);
    EXPECT_EQ(bar().getFirstShown(), 0);

    // Five colours fit without arrows.
    doc->getImagePaths().pop_back();
    // The colour list is derived from the paths and the bar from the list, so after a path is
    // removed they have to be renewed in this order.
    doc->createColorList();
    bar().rebuild();
    EXPECT_EQ(swatchIds().size(), 5u);
    EXPECT_EQ(bar().FindTool(ID_COLOR_SCROLL_UP), nullptr);
}

TEST_F(PanelCommands, RebuildWithoutPathsKeepsTheBarAndFewerColoursStartAtTheFirst)
{
    configure();
    ASSERT_NE(startWithDesign(0, 0, 12), nullptr);
    setClientHeight(600); // 10 slots, 8 swatches
    // The window has to be scrolled away from the start, or the return to 0 below would prove
    // nothing.
    for (int i = 0; i < 3; ++i)
        command(ID_COLOR_SCROLL_DOWN);
    ASSERT_EQ(bar().getFirstShown(), 3);
    // Colours removed: the window would pass the end of the list.
    while (doc->getImagePaths().size() > 9)
        doc->getImagePaths().pop_back();
    doc->createColorList();
    bar().rebuild();
    // From index 3 nine colours leave only six to show, fewer than the bar has places for at this
    // height. The window then returns to 0, not to the largest start that would still fill the
    // bar.
    EXPECT_EQ(bar().getFirstShown(), 0);

    const std::vector<int> before = swatchIds();
    doc->clearDocument();
    // Without paths rebuild returns false before it touches the tools, so a caller can tell that
    // the bar was not renewed.
    EXPECT_FALSE(bar().rebuild());
    EXPECT_EQ(swatchIds(), before) << "stale swatches stay";
}

TEST_F(PanelCommands, KeyboardSteppingWalksTheColoursAndAllColours)
{
    configure();
    ASSERT_NE(startWithDesign(0, 0, 3), nullptr);
    using V = std::vector<bool>;
    bar().selectNextColor(true);
    EXPECT_EQ(activeColours(), (V{false, true, false}));
    bar().selectNextColor(false);
    EXPECT_EQ(activeColours(), (V{true, false, false}));
    // The steps form a ring with one extra stop, all colours together, between the last and the
    // first. Going back from the first reaches that stop, and going back once more reaches the
    // last colour alone.
    bar().selectNextColor(false);
    EXPECT_EQ(activeColours(), (V{true, true, true}));
    bar().selectNextColor(false);
    EXPECT_EQ(activeColours(), (V{false, false, true}));
}

TEST_F(PanelCommands, SwatchClicksChooseTheActiveColours)
{
    configure();
    ASSERT_NE(startWithDesign(0, 0, 3), nullptr);
    using V = std::vector<bool>;
    // A plain click leaves only that colour active. The bar is not scrolled here, so the offset
    // from ID_COLOR_FIRST equals the colour's index.
    command(ID_COLOR_FIRST + 1);
    EXPECT_EQ(activeColours(), (V{false, true, false}));
    EXPECT_EQ(gui->getInlineHelpPage(), "color_toolbar.htm");
    EXPECT_TRUE(doc->isPartialColors());
    // With Shift a click flips its own swatch and leaves the others alone. The last active colour
    // can be switched off too, which leaves none.
    gui->colorToolClicked(1, true); // Shift on the only active swatch
    EXPECT_EQ(activeColours(), (V{false, false, false}));
    gui->colorToolClicked(0, true);
    gui->colorToolClicked(2, true);
    EXPECT_EQ(activeColours(), (V{true, false, true}));
    command(ID_SELECT_ALL_COLORS);
    EXPECT_EQ(activeColours(), (V{true, true, true}));
    EXPECT_FALSE(doc->isPartialColors());
}

// A right click with one colour shown switches to the clicked colour first;
// the dialog then edits every path of the colours shown, which are
// highlighted only while it is open.
TEST_F(PanelCommands, SwatchRightClickEditsThePathsOfTheColoursShown)
{
    configure();
    ASSERT_NE(startWithDesign(0, 0, 3), nullptr);
    // Leaves exactly one colour shown, the condition under which a right click on another swatch
    // switches first.
    command(ID_COLOR_FIRST);
    // Gives one entry per highlighted path, true where the path is also active. An empty result
    // means that nothing is highlighted.
    auto highlighted = [this] {
        std::vector<bool> out;
        for (const cPath& p : doc->getImagePaths())
            if (p.getStatus() & PathHighlighted)
                out.push_back((p.getStatus() & PathActive) != 0);
        return out;
    };
    std::vector<bool> duringDialog;
    DialogScript script;
    script.answer = [&](wxDialog&) {
        // Sampled from inside the dialog's answer, because the highlight is gone again once the
        // dialog has closed.
        duringDialog = highlighted();
        return int(dialogs::dlg_setpathattributes::RESULT_CANCEL);
    };
    wxAuiToolBarEvent click(wxEVT_AUITOOLBAR_RIGHT_CLICK, ID_COLOR_FIRST + 1);
    click.SetEventObject(gui);
    gui->ProcessWindowEvent(click);
    EXPECT_EQ(activeColours(), (std::vector<bool>{false, true, false}));
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_setpathattributes");
    EXPECT_EQ(script.shown[0].title, "E290");
    // Guards the count below, which would also be 0 if no path had been highlighted at all.
    EXPECT_FALSE(duringDialog.empty());
    EXPECT_EQ(std::count(duringDialog.begin(), duringDialog.end(), false), 0) << "only paths shown";
    EXPECT_TRUE(highlighted().empty());

    // Two colours shown: the click switches nothing.
    gui->colorToolClicked(2, true);
    gui->ProcessWindowEvent(click);
    EXPECT_EQ(activeColours(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(script.shown.size(), 2u);
}

// OK in that dialog writes the attributes into the paths of the colour
// shown, and into no other.
TEST_F(PanelCommands, SwatchRightClickOkWritesThePathsShown)
{
    configure();
    ASSERT_NE(startWithDesign(0, 0, 3), nullptr);
    command(ID_COLOR_FIRST);
    DialogScript script;
    // OK after a change (OK without one writes nothing): three passes.
    script.answer = [](wxDialog& d) {
        // If the control were not found, nothing would change, OK would write nothing and the
        // count of written paths below would fail.
        if (auto* laps = dynamic_cast<wxSpinCtrl*>(d.FindWindow(dialogs::dlg_setpathattributes::ID_LAPS)))
            laps->SetValue(3);
        return int(dialogs::dlg_setpathattributes::RESULT_OK);
    };
    wxAuiToolBarEvent click(wxEVT_AUITOOLBAR_RIGHT_CLICK, ID_COLOR_FIRST + 1);
    click.SetEventObject(gui);
    gui->ProcessWindowEvent(click);
    ASSERT_EQ(script.shown.size(), 1u);
    std::size_t written = 0;
    for (const cPath& p : doc->getImagePaths()) {
        // Compares both ways: an active path must have attributes, and an inactive one must have
        // none.
        EXPECT_EQ(p.hasAttributes(), (p.getStatus() & PathActive) != 0);
        EXPECT_FALSE(p.getStatus() & PathHighlighted);
        written += p.hasAttributes() ? 1 : 0;
    }
    // The two bounds keep the loop above from passing idly: at least one path was written and at
    // least one was left out.
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, doc->getImagePaths().size());
}

// Past the 32nd and past the 256th: a swatch's id is its place on the bar;
// the 257th colour's swatch took no click while ids were colour indices.
TEST_F(PanelCommands, SwatchesPastTheTwoHundredFiftySixthWork)
{
    constexpr int colours = 300;
    configure();
    ASSERT_NE(startWithDesign(0, 0, colours), nullptr);
    setClientHeight(500); // 5 swatches
    const int shown = static_cast<int>(swatchIds().size());
    ASSERT_GT(shown, 1);
    // Scrolls until the last colour is on the bar, 295 steps for 300 colours and 5 swatches. The
    // cap on i ends the loop if scrolling gets stuck, and the assertion after it then reports
    // that.
    for (int i = 0; i < colours && bar().getFirstShown() + shown < colours; ++i)
        command(ID_COLOR_SCROLL_DOWN);
    ASSERT_EQ(bar().getFirstShown() + shown, colours);
    // The last swatch but one: place 3 on a bar that starts at colour 295 is colour 298, which is
    // colours - 2. The id itself stays within the bar's few places.
    command(swatchIds().at(shown - 2));
    // Colours past the 255th share the last bit of a layer's colour mask, so
    // they show together; none before them does.
    const std::vector<bool> active = activeColours();
    ASSERT_EQ(active.size(), std::size_t(colours));
    EXPECT_TRUE(active[colours - 2]);
    // Covers indices 0 to 254, the colours that have a mask bit of their own.
    EXPECT_EQ(std::count(active.begin(), active.begin() + 255, true), 0);
}

TEST_F(PanelCommands, FitAreaAndFillTools)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    const bool fit = doc->getLayerFitArea();
    command(ID_TOGGLE_SNAP);
    EXPECT_EQ(doc->getLayerFitArea(), !fit);
    command(ID_TOGGLE_SNAP);
    EXPECT_EQ(doc->getLayerFitArea(), fit);
    // Sign-module paths keep the fit area as it is.
    doc->getSignModules().emplace_back();
    command(ID_TOGGLE_SNAP);
    EXPECT_EQ(doc->getLayerFitArea(), fit);
    // The module is removed again so that the wireframe checks run on the plain design.
    doc->getSignModules().clear();

    wxMenuItem* item = gui->GetMenuBar()->FindItem(ID_VIEW_WIREFRAME);
    ASSERT_NE(item, nullptr);
    // Tool and menu item are mixed to show that they share one state. command sends an unchecked
    // event every time, yet the state flips both ways, so the handler inverts the frame's own flag
    // and ignores the event's. Four flips end where they began, which is why the stored value is
    // 0.
    for (int id : {ID_TOGGLE_FILL, ID_VIEW_WIREFRAME, ID_VIEW_WIREFRAME, ID_TOGGLE_FILL}) {
        const bool before = gui->isShowWireframe();
        command(id);
        EXPECT_EQ(gui->isShowWireframe(), !before) << id;
        EXPECT_EQ(item->IsChecked(), gui->isShowWireframe()) << id;
    }
    EXPECT_EQ(configValue("showWireframe"), "0");
}

// --- The keyboard's roads into the panel and the colour bar ----------------------------

TEST_F(PanelCommands, KeysReachTheHeadTheColoursAndTheFitAreaTool)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<RollSizeX>1000</RollSizeX><RollSizeY>600</RollSizeY>");
    ASSERT_NE(startWithDesign(0, 0, 3), nullptr);
    setClientHeight(600);
    tvWorkArea* area = gui->getWorkArea();
    auto key = [area](long code, bool shift = false, bool ctrl = false) {
        // handleKey takes only a key code, so the modifiers have to reach the work area through an
        // earlier event. Sending it on each call also clears a Ctrl left over from the call
        // before.
        wxKeyEvent held(wxEVT_KEY_UP); // Shift and Ctrl as a key event leaves them
        held.SetEventObject(area);
        held.SetShiftDown(shift);
        held.SetControlDown(ctrl);
        area->GetEventHandler()->ProcessEvent(held);
        area->handleKey(code);
    };
    // Ctrl+0: the tile fields show the head; an arrow then jogs it.
    key('0', false, true);
    EXPECT_TRUE(doc->isHeadMode());
    // Set after head mode is on, so that the arrow's jog starts from a known place.
    doc->setHeadPosition(tvPoint(10, 20));
    key(WXK_UP);
    // The up arrow moves the head along x, here by 25: 10 becomes 35.
    EXPECT_DOUBLE_EQ(doc->getHeadPosition().x, 35);
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_NE(cutter.received().find("PU"), std::string::npos) << cutter.received();

    // Ctrl+Space steps to the next colour alone.
    key(WXK_SPACE, false, true);
    EXPECT_EQ(activeColours(), (std::vector<bool>{false, true, false}));

    // 5 and 6: the fit-area tool shows the layer's flag.
    key('6');
    // The two keys set the flag and do not flip it: 6 switches it on and 5 off, and the tool's
    // pressed state has to follow without a click on the bar.
    EXPECT_TRUE(bar().GetToolToggled(ID_TOGGLE_SNAP));
    key('5');
    EXPECT_FALSE(bar().GetToolToggled(ID_TOGGLE_SNAP));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(PanelCommands, KeyTwoReadsTheMediaSize)
{
    FakePtyCutter pty; // never answers
    configure("<Rotate90>0</Rotate90><DeviceType>1</DeviceType><PortName>" + pty.devicePath()
              + "</PortName><Hardware>2</Hardware><ReadoffTimer>50</ReadoffTimer><RollSizeX>1000</RollSizeX>"
                "<RollSizeY>600</RollSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    // Calls the key handler directly. It has to end in the same read-off as the panel's button,
    // down to the message and the untouched roll size.
    gui->getWorkArea()->handleKey('2');
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E1000") << "the cutter was asked and the user told it said nothing";
    EXPECT_DOUBLE_EQ(doc->getRollSize().x, 1000);
}

} // namespace
} // namespace trv::test

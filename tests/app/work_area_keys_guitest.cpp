// The work area's keyboard shortcuts as a sign maker types them: groups,
// group-bar tools, turning and mirroring, zooming, clearing, the frame's
// commands, and the keys that must do nothing.

#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/app/dialog_script.h"
#include "tests/app/tools_fixture.h"

#include <wx/uiaction.h>

#include <cmath>
#include <functional>

namespace trv::test {
namespace {

class KeysTest : public ToolsTest {
protected:
    tvWorkArea* startWithDesign()
    {
        // Designs open as drawn: not turned, filled.
        writeConfigKeys("<ImportFlag>0</ImportFlag>\n<SegmSizeX>600</SegmSizeX>\n<SegmSizeY>1000</SegmSizeY>\n");
        gui = start();
        if (!gui || !openDesign(gui, kTwoSquares))
            return nullptr;
        doc = gui->getDocument();
        area = gui->getWorkArea();
        return area;
    }
    // A key with the work area's flags set as given.
    void key(long code, bool shift = false, bool ctrl = false)
    {
        holdKeys(area, shift, ctrl);
        area->handleKey(code);
    }
    int group() const { return gui->getToolGroup(); }
    // The frame raised and the work area focused, for keys typed through
    // the X server; false when the focus did not arrive.
    bool focusWorkArea()
    {
        gui->Raise();
        area->SetFocus();
        for (int i = 0; i < 50 && wxWindow::FindFocus() != area; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return wxWindow::FindFocus() == area;
    }
    // A key typed through the X server into the work area; true once done()
    // holds (waiting up to 3 s for the key to be handled).
    bool typeKey(int code, const std::function<bool()>& done)
    {
        if (!focusWorkArea())
            return false;
        wxUIActionSimulator sim;
        sim.Char(code);
        for (int i = 0; i < 300 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return done();
    }

    // The number a side-panel length field shows, in its unit (-1 when it
    // shows none).
    double shownLength(long id) const
    {
        auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(id, gui));
        double v = -1;
        if (field)
            field->GetValue().BeforeFirst(' ').ToCDouble(&v);
        return v;
    }

    cGui* gui = nullptr;
    cTrelvic* doc = nullptr;
    tvWorkArea* area = nullptr;
};

TEST_F(KeysTest, TheCyclesKeepTheirOwnPlace)
{
    ASSERT_NE(startWithDesign(), nullptr);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        key(WXK_BACK);
        seen.push_back(group());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 6, 3, 6}));
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        key(WXK_SPACE);
        seen.push_back(group());
        if (i == 1) {
            key(WXK_SPACE, true); // Shift+Space: its own cycle
            EXPECT_EQ(group(), 3);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 5, 4, 1}));
}

TEST_F(KeysTest, LettersChooseGroupsAndGroupBarTools)
{
    ASSERT_NE(startWithDesign(), nullptr);
    const char* letters = "QWERTYU";
    for (int g = 0; g < 7; ++g) {
        key(letters[g]);
        EXPECT_EQ(group(), g) << letters[g];
        EXPECT_TRUE(gui->getToolsToolBar()->GetToolToggled(ID_COMMON_TOOLS + g));
    }
    key('Q');
    key('V', false, true);
    EXPECT_EQ(doc->getToolModeA(), TOOL_TILES) << "Ctrl+V does nothing";
    key('V');
    EXPECT_EQ(doc->getToolModeA(), TOOL_REGMARK) << "V runs tool 3 of the common group";
    EXPECT_TRUE(gui->getGroupBar()->GetToolToggled(ID_GROUP_BAR_FIRST + 3));
    key('E');
    const ToolMode a = doc->getToolModeA();
    key('-'); // index 9: the zoom group has three tools
    EXPECT_EQ(doc->getToolModeA(), a);
    key('X'); // zoom out: the zoom tool again
    EXPECT_EQ(doc->getToolModeA(), TOOL_ZOOM | TOOL_ZOOM_RECT);
}

TEST_F(KeysTest, TabTurnsShiftTabNarrowsCtrlTabMirrors)
{
    ASSERT_NE(startWithDesign(), nullptr);
    key(WXK_TAB);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 90.0);
    key(WXK_TAB, true);
    EXPECT_FALSE(area->isShiftHeld()) << "Shift+Tab clears the Shift flag";
    auto mirrored = [&] { return doc->getCurrentLayer()->getMirror() || doc->isMirrorAllLayers(); };
    const bool before = mirrored();
    key(WXK_TAB, false, true);
    EXPECT_NE(mirrored(), before);
}

TEST_F(KeysTest, F2DrawsOneZoomRectangleAndComesBack)
{
    ASSERT_NE(startWithDesign(), nullptr);
    key('R'); // measuring
    const ToolMode a = doc->getToolModeA();
    const ToolMode b = doc->getToolModeB();
    key(WXK_F2);
    EXPECT_EQ(doc->getToolModeA(), TOOL_ZOOM | TOOL_ZOOM_RECT);
    holdKeys(area, false, false);
    const wxPoint p0 = view(area, 5.0, 5.0);
    const wxPoint p1 = view(area, 15.0, 15.0);
    drag(area, p0.x, p0.y, p1.x, p1.y);
    EXPECT_EQ(area->getZoomHistory().size(), 1u);
    EXPECT_EQ(doc->getToolModeA(), a);
    EXPECT_EQ(doc->getToolModeB(), b);
    key(WXK_F3);
    EXPECT_TRUE(area->getZoomHistory().empty());
    key(WXK_F2, true);
    EXPECT_FALSE(area->isShiftHeld());
    key(WXK_F4);
    EXPECT_TRUE(area->getZoomHistory().empty());
}

TEST_F(KeysTest, F6AndF7ClearWeedLinesAndMarks)
{
    ASSERT_NE(startWithDesign(), nullptr);
    doc->getWeedlines()->createAll();
    ASSERT_FALSE(doc->getWeedlines()->getPaths().empty());
    doc->getSelection()->addRegmark(20, 20, true);
    ASSERT_FALSE(doc->getSelection()->getRegmarks().empty());
    key(WXK_F6);
    EXPECT_TRUE(doc->getWeedlines()->getPaths().empty());
    key(WXK_F7);
    EXPECT_TRUE(doc->getSelection()->getRegmarks().empty());
}

// Ctrl+A typed into the work area: the side panel's "Selection size" reads
// the size cut, to 0.01 mm. It read 40.02 for the 40 mm design (the
// ranges' margin), and a size typed there then scaled the design short.
TEST_F(KeysTest, CtrlAShowsTheSelectionSizeCut)
{
    ASSERT_NE(startWithDesign(), nullptr);
    ASSERT_NEAR(doc->getUnscaledImageSize(true).x, 40.0, 1e-6);
    key('U'); // the object tools
    holdKeys(area, false, false);
    ASSERT_TRUE(focusWorkArea());
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    for (int i = 0; i < 300 && !doc->hasSelection(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_TRUE(doc->hasSelection()) << "Ctrl+A typed into the work area selects";
    // The fields show the design's length and width across the roll.
    EXPECT_NEAR(shownLength(ID_DESIGN_SIZE_X), 20.0, 0.005);
    EXPECT_NEAR(shownLength(ID_DESIGN_SIZE_Y), 40.0, 0.005);
    EXPECT_NEAR(doc->getSelectionSize().x, 40.0, 1e-9);
    EXPECT_NEAR(doc->getSelectionSize().y, 20.0, 1e-9);
}

// An object clicked with the object tools through the display's input: the
// "Selection size" reads the object's size as cut. It read the pixels of
// the object's frame (the ranges' margin and the view's rounding: 32.19 x
// 85.17 mm for a box of 32 x 85.33).
TEST_F(KeysTest, AClickedObjectShowsItsSizeCut)
{
    ASSERT_NE(startWithDesign(), nullptr);
    key('U'); // the object tools
    holdKeys(area, false, false);
    ASSERT_TRUE(focusWorkArea());
    wxUIActionSimulator sim;
    sim.MouseMove(area->ClientToScreen(view(area, 7.5, 10.0))); // the left square, 15 x 20 mm
    sim.MouseClick();
    for (int i = 0; i < 300 && !doc->hasSelection(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_TRUE(doc->hasSelection()) << "the click picks the square";
    EXPECT_EQ(doc->getSelectedCount(), 1);
    // The fields show the length and the width across the roll.
    EXPECT_NEAR(shownLength(ID_DESIGN_SIZE_X), 20.0, 0.005);
    EXPECT_NEAR(shownLength(ID_DESIGN_SIZE_Y), 15.0, 0.005);
}

// F7 typed into the work area takes the marks away and with them the size
// they widened the design to: the side panel kept reading it (73.90 for a
// design back at 50 mm). The work area's key and the menu's F7 run one
// command now.
TEST_F(KeysTest, F7GivesTheDesignItsOwnSizeBack)
{
    ASSERT_NE(startWithDesign(), nullptr);
    const wxPoint far = view(area, 70.0, 35.0);
    doc->getSelection()->addRegmark(far.x, far.y, true);
    ASSERT_FALSE(doc->getSelection()->getRegmarks().empty());
    doc->updateImageRange(true);
    gui->refreshSizePanel();
    // The fields show the design's length and width across the roll.
    ASSERT_GT(shownLength(ID_DESIGN_SIZE_X), 25.0) << "the mark widens the design";
    ASSERT_GT(shownLength(ID_DESIGN_SIZE_Y), 45.0) << "the mark widens the design";
    holdKeys(area, false, false);
    EXPECT_TRUE(typeKey(WXK_F7, [&] {
        return doc->getSelection()->getRegmarks().empty() && std::fabs(shownLength(ID_DESIGN_SIZE_X) - 20.0) < 0.005;
    })) << "after F7 the field reads " << shownLength(ID_DESIGN_SIZE_X);
    EXPECT_TRUE(doc->getSelection()->getRegmarks().empty());
    EXPECT_NEAR(shownLength(ID_DESIGN_SIZE_Y), 40.0, 0.005);
}

TEST_F(KeysTest, CommandKeysReachTheFrame)
{
    ASSERT_NE(startWithDesign(), nullptr);
    DialogScript script; // every dialog cancelled
    for (long code : {long('O'), long('S'), long('P')})
        key(code);
    EXPECT_TRUE(script.shown.empty()) << "O, S and P need Ctrl";
    key('O', false, true);
    ASSERT_EQ(script.shown.size(), 1u) << "Ctrl+O opens";
    key('S', false, true);
    ASSERT_EQ(script.shown.size(), 2u) << "Ctrl+S saves as";
    holdKeys(area, false, false);
    messages.clear();
    script.shown.clear();

    // Typed through the X server into the work area, each key opens its
    // dialog. 8 sends 1579, which has no menu item: the toolkit's
    // ProcessCommand dropped it, so 8 opened nothing.
    ASSERT_TRUE(focusWorkArea());
    const struct {
        int key;
        const char* dialog;
    } cases[] = {{'7', "dlg_signsize"}, {'8', "dlg_signsize"}, {'9', "dlg_tile"}, {'0', "dlg_plotter"},
                 {WXK_F11, "dlg_settings"}};
    wxUIActionSimulator sim;
    for (const auto& c : cases) {
        script.shown.clear();
        sim.Char(c.key);
        for (int i = 0; i < 300 && script.shown.empty(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        for (int i = 0; i < 10; ++i) { // a second run of the command would show by now
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        ASSERT_EQ(script.shown.size(), 1u) << c.dialog;
        EXPECT_EQ(script.shown[0].className, c.dialog);
        if (c.key == '8') {
            EXPECT_EQ(group(), 3) << "8 chose the measuring tools first";
        }
        area->SetFocus(); // a dialog gone leaves the focus where it was
        wxTheApp->Yield(true);
    }
    // With the design selected (the object tools' Ctrl+A), 8 takes the same
    // road: the measuring tools drop the selection before 1579 runs.
    key('U');
    key('A', false, true);
    ASSERT_TRUE(doc->hasSelection());
    script.shown.clear();
    ASSERT_TRUE(typeKey('8', [&] { return !script.shown.empty(); }));
    EXPECT_EQ(script.shown[0].className, "dlg_signsize");
    EXPECT_EQ(group(), 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(KeysTest, CtrlASelectsWithTheObjectToolsOnly)
{
    ASSERT_NE(startWithDesign(), nullptr);
    key('Q');
    key('A', true, true);
    EXPECT_EQ(doc->getSelectedCount(), 0);
    EXPECT_FALSE(area->isShiftHeld());
    EXPECT_FALSE(area->isCtrlHeld());
    key('U');
    key('A', false, true);
    EXPECT_EQ(doc->getSelectedCount(), static_cast<int>(doc->getImagePaths().size()));
    EXPECT_FALSE(area->isCtrlHeld());
}

TEST_F(KeysTest, KeySixSwitchesFitAreaOnWithOneMark)
{
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setFitArea(false);
    doc->getSelection()->addRegmark(20, 20, true);
    key('6');
    EXPECT_TRUE(doc->getLayerFitArea());
    EXPECT_TRUE(doc->getSelection()->isRegmarkUsed(0)) << "one mark is left as it was";
    key('5');
    EXPECT_FALSE(doc->getLayerFitArea());
}

// Key 5 puts one corner mark, inside the design, on each of its four
// corners. With a horizontal weed line just inside the top edge the top
// corners snapped onto the line, became edge marks reaching past the top
// and were refused: two marks. A tile split did the same.
TEST_F(KeysTest, KeyFivePlacesTheFourCornerMarks)
{
    struct Case {
        const char* name;
        bool weedLine;  // horizontal, 1 mm below the top edge
        bool tileSplit; // vertical, at x = 30
    };
    for (const Case& c : {Case{"the design alone", false, false}, Case{"a weed line at the top", true, false},
                          Case{"a tile split and a weed line", true, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(startWithDesign(), nullptr);
        if (c.tileSplit) {
            key('W');
            key('X'); // the vertical split tool
            const wxPoint at = view(area, 30.0, 10.0);
            click(area, at.x, at.y);
            ASSERT_GT(doc->getCurrentLayer()->getTiles()->getTileCount(), 1) << "the split is there";
        }
        if (c.weedLine) {
            key('T'); // the weeding tools: a horizontal line
            const wxPoint at = view(area, 20.0, 19.0);
            click(area, at.x, at.y);
            ASSERT_FALSE(doc->getWeedlines()->getPaths().empty()) << "the weed line is there";
        }
        const tvRange image = cTrelvic::normalizeRange(doc->getImageRange());
        const auto& marks = doc->getSelection()->getRegmarks();
        ASSERT_TRUE(marks.empty());
        EXPECT_TRUE(typeKey('5', [&] { return !marks.empty(); }));
        EXPECT_FALSE(doc->getLayerFitArea());
        ASSERT_EQ(marks.size(), 4u);
        constexpr double slack = 0.02;
        for (const tvPoint corner : {image.min, tvPoint(image.max.x, image.min.y), image.max,
                                     tvPoint(image.min.x, image.max.y)}) {
            int holding = 0;
            for (const cPath& m : marks) {
                const tvRange r = m.getRange();
                holding += corner.x >= r.min.x - slack && corner.x <= r.max.x + slack && corner.y >= r.min.y - slack
                           && corner.y <= r.max.y + slack;
            }
            EXPECT_EQ(holding, 1) << "one mark on the corner " << corner.x << ", " << corner.y;
        }
        for (const cPath& m : marks) {
            const tvRange r = m.getRange();
            EXPECT_TRUE(r.min.x >= image.min.x - slack && r.max.x <= image.max.x + slack
                        && r.min.y >= image.min.y - slack && r.max.y <= image.max.y + slack)
                << "a corner mark lies inside the design";
            EXPECT_EQ(m.getNodes().size(), 4u) << "a corner triangle";
        }
        // Again: the four marks are replaced (new ones), not added to.
        const std::uint64_t first = marks.front().getID();
        ASSERT_TRUE(typeKey('5', [&] { return marks.empty() || marks.front().getID() != first; }));
        EXPECT_EQ(marks.size(), 4u);

        // Key 6: fit area on, the first and the third mark used.
        doc->getSelection()->useNoRegmarks();
        ASSERT_TRUE(typeKey('6', [&] { return doc->getLayerFitArea(); }));
        const std::vector<bool> used{doc->getSelection()->isRegmarkUsed(0), doc->getSelection()->isRegmarkUsed(1),
                                     doc->getSelection()->isRegmarkUsed(2), doc->getSelection()->isRegmarkUsed(3)};
        EXPECT_EQ(used, (std::vector<bool>{true, false, true, false}));
        gui->Destroy();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(KeysTest, KeySixUsesBothOfTwoMarks)
{
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setFitArea(false);
    key('U'); // no mark tool under the keys' marks
    doc->getSelection()->addRegmark(10, 10, true);
    doc->getSelection()->addRegmark(30, 10, true);
    doc->getSelection()->useNoRegmarks();
    key('6');
    EXPECT_TRUE(doc->getSelection()->isRegmarkUsed(0));
    EXPECT_TRUE(doc->getSelection()->isRegmarkUsed(1));
    EXPECT_TRUE(doc->getLayerFitArea());
}

TEST_F(KeysTest, OtherKeysChangeNothing)
{
    ASSERT_NE(startWithDesign(), nullptr);
    key('T');
    const ToolMode a = doc->getToolModeA();
    const double rotation = doc->getCurrentLayer()->getRotation();
    const std::size_t history = area->getZoomHistory().size();
    messages.clear();
    for (long code : {long(WXK_F10), long(WXK_HOME), long(WXK_END), long(WXK_RETURN), long(WXK_DELETE),
                      long(WXK_ESCAPE), 7L, 351L, 400L, long('G')}) {
        key(code);
        EXPECT_EQ(doc->getToolModeA(), a) << code;
    }
    EXPECT_EQ(group(), 4);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), rotation);
    EXPECT_EQ(area->getZoomHistory().size(), history);
    EXPECT_TRUE(messages.empty());
}

TEST_F(KeysTest, TypedLettersPressTheGroupButtons)
{
    ASSERT_NE(startWithDesign(), nullptr);
    focusWorkArea();
    wxUIActionSimulator sim;
    const char* letters = "qwertyu";
    for (int g = 0; g < 7; ++g) {
        sim.Char(letters[g]);
        for (int i = 0; i < 100 && group() != g; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        EXPECT_EQ(group(), g) << letters[g];
        EXPECT_TRUE(gui->getToolsToolBar()->GetToolToggled(ID_COMMON_TOOLS + g));
    }
}

// One real Ctrl+P, typed through the X server, reaches GTK's menu
// accelerator and the work area's key handler alike: the cut command runs
// once. A typed W behind it marks when the key press has been handled.
TEST_F(KeysTest, OneTypedCtrlPRunsTheCutOnce)
{
    ASSERT_NE(startWithDesign(), nullptr);
    DialogScript script; // every dialog cancelled
    // What one run of the cut command shows here.
    key('P', false, true);
    holdKeys(area, false, false);
    const std::size_t once = messages.size() + script.shown.size();
    ASSERT_GE(once, 1u);
    messages.clear();
    script.shown.clear();

    ASSERT_TRUE(focusWorkArea());
    wxUIActionSimulator sim;
    sim.Char('p', wxMOD_CONTROL);
    sim.Char('w');
    for (int i = 0; i < 300 && group() != 1; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_EQ(group(), 1) << "the marker key arrived";
    EXPECT_EQ(messages.size() + script.shown.size(), once) << "Ctrl+P ran the cut command once";
}

} // namespace
} // namespace trv::test

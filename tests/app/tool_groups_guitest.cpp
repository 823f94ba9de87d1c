// The frame's tools as the sign maker picks them: the two tool bars, the
// seven tool groups with their group bars, and the tool dispatcher that turns
// a group-bar tool into tool words or a one-shot action (turns, mirror, tiles
// and marks on or off, the object selection, path attributes).

#include "dlg/dlg_setpathattributes.h"
#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/app/dialog_script.h"
#include "tests/app/tools_fixture.h"

#include <wx/aui/auibar.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

namespace trv::test {
namespace {

// --- The dispatcher ---------------------------------------------------------------------

struct ToolRow {
    // The group is selected first, so the pressed index is read on a known group bar. Ids 1480 to
    // 1487 change the group themselves, and there the index belongs to the new group.
    int group; // shown before the tool runs
    int id;
    // Both words are compared for equality, not as masks, so a bit left behind by an earlier row
    // makes the row fail.
    ToolMode a;
    ToolMode b;
    // -1 skips the check, as row 1487 does.
    int pressed; // group-bar index pressed afterwards
};

// R is a single bit that is combined into the second word, while W is a complete first word.
constexpr ToolMode R = REGMARK_RIGHT_TOGGLE;
constexpr ToolMode W = TOOL_WEEDLINE | WEED_HORIZONTAL;

// Two tests walk this table in order on one document. The last row has to end in group 4, because
// the first test checks that group after the loop.
const ToolRow kToolRows[] = {
    {0, 1490, TOOL_TILES, R, 0},
    {0, 1491, TOOL_TILES, SPLIT_VERTICAL | R, 1},
    {0, 1492, W, WEED_LINE_TOOL | R, 0},
    {0, 1493, TOOL_REGMARK, 0, 0},
    {0, 1494, TOOL_REGMARK, 0, 0},
    {0, 1495, TOOL_REGMARK, 0, 0},
    {0, 1496, W, WEED_LINE_TOOL | R, 0},
    {0, 1497, TOOL_TILES, 0, 0},
    {0, 1498, TOOL_TILES, 0, 0},
    {0, 1499, TOOL_TILES, 0, 0},
    {0, 1500, TOOL_TILES, 0, 0},
    {1, 1501, TOOL_TILES, R, 0},
    {1, 1502, TOOL_TILES, SPLIT_VERTICAL | R, 1},
    {1, 1503, TOOL_TILES, 0x44002, 2},
    {1, 1504, TOOL_TILES, SPLIT_SMALL, 3},
    {1, 1505, TOOL_TILES, TILE_OVERLAP, 4},
    {1, 1506, TOOL_TILE_TOGGLE, 0, 5},
    {1, 1507, TOOL_TILE_TOGGLE, 0, 5},
    {1, 1508, TOOL_TILE_TOGGLE, 0, 5},
    {1, 1509, 0, 0, 0}, // the free-tile check tool is not pressed: editing stays off
    {2, 1510, TOOL_ZOOM | TOOL_ZOOM_RECT, 0, 0},
    {2, 1511, TOOL_ZOOM | TOOL_ZOOM_RECT, 0, 0},
    {2, 1512, TOOL_ZOOM | TOOL_ZOOM_RECT, 0, 0},
    {3, 1513, TOOL_MEASURE, PICK_OBJECTS, 0},
    {3, 1514, TOOL_MEASURE, 0, 1},
    {4, 1515, W, WEED_LINE_TOOL | R, 0},
    {4, 1516, TOOL_WEEDLINE | WEED_VERTICAL_TOOL, WEED_LINE_TOOL | R, 0},
    {4, 1517, W, WEED_SHORT | R, 0},
    {4, 1518, W, WEED_INVERSE | WEED_DETAILED | R, 0},
    {4, 1519, W, WEED_DETAILED | R, 0},
    {4, 1520, TOOL_WEEDLINE, WEED_RECTANGLE, 0},
    {4, 1521, W, WEED_LINE_TOOL | R, 0},
    {4, 1522, W, WEED_LINE_TOOL | R, 0},
    {5, 1523, TOOL_REGMARK, 0, 0},
    {5, 1524, TOOL_REGMARK, REGMARK_FREE, 0},
    {5, 1525, 0, REGMARK_TOGGLE, 0},
    {5, 1526, 0, REGMARK_DELETE, 0},
    {5, 1527, TOOL_REGMARK, 0, 0},
    {5, 1528, TOOL_REGMARK, 0, 0},
    {6, 1529, TOOL_OBJECTS, PICK_OBJECTS | R, 0},
    {6, 1530, TOOL_OBJECTS | SHOW_SELECTION_FRAME, PICK_OBJECTS | R, 0},
    {6, 1531, TOOL_OBJECTS | SHOW_SELECTION_FRAME, PICK_OBJECTS | R, 0},
    {6, 1533, TOOL_OBJECTS, PICK_OBJECTS | R, 0},
    // The groups themselves, from another group.
    {3, 1480, TOOL_TILES, 0, 0},
    {0, 1481, TOOL_TILES, 0, 0},
    {0, 1482, TOOL_ZOOM | TOOL_ZOOM_RECT, 0, 0},
    {0, 1483, TOOL_MEASURE, PICK_OBJECTS, 0},
    {0, 1484, W, WEED_LINE_TOOL | R, 0},
    {0, 1485, TOOL_REGMARK, 0, 0},
    {0, 1486, TOOL_OBJECTS, PICK_OBJECTS, 0},
    {0, 1487, W, WEED_LINE_TOOL | R, -1},
    // Ids without a tool.
    {4, 1479, W, WEED_LINE_TOOL | R, 0},
    {4, 1488, W, WEED_LINE_TOOL | R, 0},
    {4, 1489, W, WEED_LINE_TOOL | R, 0},
    {4, 1534, W, WEED_LINE_TOOL | R, 0},
};

// All rows share one frame and one document. Selecting the row's group before each tool gives a
// defined start, so a row does not depend on the tool that ran before it.
TEST_F(ToolsTest, EveryToolOnADesignSetsItsWordsAndPressesItsTool)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    DialogScript script; // the colour dialog of 1533 is cancelled
    for (const ToolRow& row : kToolRows) {
        SCOPED_TRACE(row.id);
        selectGroup(gui, row.group);
        gui->activateTool(row.id);
        EXPECT_EQ(doc.getToolModeA(), row.a);
        EXPECT_EQ(doc.getToolModeB(), row.b);
        // A negative index means the row makes no statement about the bar.
        if (row.pressed >= 0) {
            EXPECT_EQ(pressedIndex(gui), row.pressed);
        }
    }
    // The last row selects group 4 and runs 1534, an id without a tool, so the group must still be
    // 4.
    EXPECT_EQ(gui->getToolGroup(), 4);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Here the table supplies the ids, but its expected words hold only for the groups. For other
// tools the state before the call is the reference.
TEST_F(ToolsTest, OnAnEmptyDocumentOnlyTheGroupsAndTheirKinChangeTheWords)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    ASSERT_FALSE(doc.hasPaths());
    for (const ToolRow& row : kToolRows) {
        SCOPED_TRACE(row.id);
        selectGroup(gui, row.group);
        // Read after the group is selected; otherwise the change made by the group would be
        // counted as the tool's.
        const ToolMode a = doc.getToolModeA();
        const ToolMode b = doc.getToolModeB();
        const int pressed = pressedIndex(gui);
        gui->activateTool(row.id);
        if (row.id >= 1480 && row.id <= 1487) { // groups need no design
            EXPECT_EQ(doc.getToolModeA(), row.a);
            EXPECT_EQ(doc.getToolModeB(), row.b);
        } else if (row.id == 1496 || row.id == 1521 || row.id == 1533) {
            // Automatic weed lines and the object tool's reset run without a
            // design; they only add their bits.
            EXPECT_EQ(doc.getToolModeA() & a, a);
        } else {
            // This branch also covers the ids without a tool. For example, 1491 would set
            // SPLIT_VERTICAL | R on a design, but here the words of group 0 and its pressed tool
            // have to stay.
            EXPECT_EQ(doc.getToolModeA(), a);
            EXPECT_EQ(doc.getToolModeB(), b);
            EXPECT_EQ(pressedIndex(gui), pressed);
        }
    }
}

// Free-tile editing is switched on through the bar, then the lock is tested in two ways: by the
// enabled state of the buttons and by running the tool ids directly, which goes past the disabled
// buttons.
TEST_F(ToolsTest, FreeTileEditingLocksTheTileTools)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    selectGroup(gui, 1);
    // ToggleTool only changes the state of the button and sends no command, so the tool has to be
    // run by a call of its own.
    gui->getGroupBar()->ToggleTool(ID_GROUP_BAR_FIRST + 6, true);
    gui->activateGroupBarTool(6);
    ASSERT_TRUE(gui->isFreeTiles());
    // At this point the free-tile bit stands alone; showing the tiling group again below adds
    // TOOL_TILES to it.
    EXPECT_EQ(doc.getToolModeA(), TOOL_FREE_TILES);
    EXPECT_FALSE(gui->getToolsToolBar()->GetToolEnabled(ID_OBJECT_TOOLS));

    // The tiling group shown afresh: the grid tools are off, the free-tile
    // tool is pressed.
    gui->activateTool(1480);
    // Group 0 was shown in between because asking for the group already on show does not rebuild
    // the bar. Only a rebuilt bar proves that the lock is applied while filling it.
    gui->activateTool(1481);
    EXPECT_EQ(doc.getToolModeA(), TOOL_TILES | TOOL_FREE_TILES);
    EXPECT_TRUE(gui->getGroupBar()->GetToolToggled(ID_GROUP_BAR_FIRST + 6));
    // Index 6 is left out because it is the free-tile tool itself, whose pressed state is checked
    // just above.
    for (int index : {0, 1, 2, 3, 4, 5, 7, 8})
        EXPECT_FALSE(gui->getGroupBar()->GetToolEnabled(ID_GROUP_BAR_FIRST + index)) << index;

    const ToolMode a = doc.getToolModeA();
    // 1490 and 1491 are the tile tools of the common group, the others those of the tiling group.
    // The dispatcher itself has to refuse them, since a call by id does not look at the buttons.
    for (int id : {1490, 1491, 1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508}) {
        gui->activateTool(id);
        EXPECT_EQ(doc.getToolModeA(), a) << id;
        EXPECT_EQ(doc.getToolModeB(), 0u) << id;
    }
    // The object group changes nothing at all.
    const wxString page = gui->getInlineHelpPage();
    // The group number, the help page and the first word are checked together, so a switch that
    // stops halfway is noticed as well.
    gui->activateTool(1486);
    EXPECT_EQ(gui->getToolGroup(), 1);
    EXPECT_EQ(gui->getInlineHelpPage(), page);
    EXPECT_EQ(doc.getToolModeA(), a);
}

// One case of a tile tool run with modifier keys held.
struct TileKeysRow {
    // Becomes part of the test name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    int id;
    bool shift, ctrl;
    bool tilesOff; // every tile switched off afterwards
};

// With 1506 the keys decide the result: Shift alone switches all tiles off, Ctrl switches them on,
// and Ctrl wins when both are held. With 1507 and 1508 the tool decides and the keys make no
// difference.
const TileKeysRow kTileKeys[] = {
    {"ShiftToggleTool", 1506, true, false, true},
    {"CtrlToggleTool", 1506, false, true, false},
    {"BothToggleTool", 1506, true, true, false},
    {"ShiftAllOff", 1507, true, false, true},
    {"CtrlAllOff", 1507, false, true, true},
    {"ShiftAllOn", 1508, true, false, false},
    {"CtrlAllOn", 1508, false, true, false},
};

class TileKeys : public ToolsTest, public ::testing::WithParamInterface<TileKeysRow> {};

TEST_P(TileKeys, ChangeTheTilesOnceAndEndWithTheToggleTool)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    cTiles* tiles = doc.getCurrentLayer()->getTiles();
    ASSERT_NE(tiles, nullptr);
    // Without a tile the loop at the end would check nothing and the test would pass for no
    // reason.
    ASSERT_GE(tiles->getTileCount(), 1);
    // Start from the opposite of the expected end.
    if (GetParam().tilesOff)
        tiles->selectNone();
    else
        tiles->selectAll();
    // The tiles were put into the opposite state beforehand, so a tool that does nothing fails.
    // TileSelected marks a tile that is switched off, which is why selectNone is the start for a
    // row that ends with all tiles off.
    selectGroup(gui, 1);
    // Set after the group change and before the tool, so the keys are meant for the tool alone.
    keys = {GetParam().shift, GetParam().ctrl};
    gui->activateTool(GetParam().id);
    for (long i = 0; i < tiles->getTileCount(); ++i)
        EXPECT_EQ((tiles->getTileStates()[i] & TileSelected) != 0, GetParam().tilesOff) << i;
    // 1507 and 1508 also end with the toggle word, not just 1506.
    EXPECT_EQ(doc.getToolModeA(), TOOL_TILE_TOGGLE);
}

INSTANTIATE_TEST_SUITE_P(Cases, TileKeys, ::testing::ValuesIn(kTileKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// The tool keeps its own alternation and does not look at the selection. The test changes the
// selection by hand between the calls, so that a tool judging by the current selection would give
// the other answer each time.
TEST_F(ToolsTest, SelectAllOrNoneAlternatesWhateverTheSelection)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    const int count = static_cast<int>(doc.getImagePaths().size());
    gui->activateTool(1530);
    EXPECT_EQ(doc.getSelectedCount(), count) << "the first use selects everything";
    // Nothing is selected now, so a tool that went by the selection would select everything; the
    // alternation makes the second use select nothing.
    doc.selectAll(false);
    gui->activateTool(1530);
    EXPECT_EQ(doc.getSelectedCount(), 0);
    // The mirrored case: everything is selected already, and the third use still selects
    // everything.
    doc.selectAll(true);
    gui->activateTool(1530);
    EXPECT_EQ(doc.getSelectedCount(), count);
    // Inverting a complete selection leaves none.
    gui->activateTool(1531);
    EXPECT_EQ(doc.getSelectedCount(), 0) << "1531 inverts";
    // A new frame (a new run) starts with select-all again.
}

// --- Turning --------------------------------------------------------------------------

TEST_F(ToolsTest, FourQuarterTurnsComeBackAndEachDropsWeedLinesAndFreeTiles)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    // The two scales must differ, otherwise a turn that forgot to swap them would go unnoticed.
    doc.setImageSize(tvPoint(80.0, 20.0)); // an image scale of 2 across
    const tvPoint scale = doc.getImageScale();
    const tvRange range = doc.getImageRange();
    const double start = doc.getCurrentLayer()->getRotation();
    for (int turn = 1; turn <= 4; ++turn) {
        SCOPED_TRACE(turn);
        auto layer = doc.getCurrentLayer();
        // The weed line and the free tile are added again in every round. If they were added only
        // once, the later turns would start with empty lists and prove nothing.
        layer->getWeedlines()->getPaths().push_back(cPath()); // one weed line
        ASSERT_FALSE(layer->getWeedlines()->getPaths().empty());
        layer->getTiles()->getFreeTiles().push_back(tvRange(tvPoint(0, 0), tvPoint(5, 5)));
        gui->activateTool(1497);
        // Fetched again so that the checks look at the layer that is current after the turn.
        layer = doc.getCurrentLayer();
        // The angle wraps at a full circle: from a start of 0 the four turns give 90, 180, 270 and
        // then 0, not 360.
        EXPECT_NEAR(layer->getRotation(), std::fmod(start + 90.0 * turn, 360.0), 1e-9);
        EXPECT_TRUE(layer->getWeedlines()->getPaths().empty());
        EXPECT_TRUE(layer->getTiles()->getFreeTiles().empty());
        // After an odd turn the x scale is the starting y scale. After an even turn both are back,
        // which is checked once behind the loop.
        if (turn % 2) {
            EXPECT_NEAR(doc.getImageScale().x, scale.y, 1e-12);
        }
    }
    EXPECT_NEAR(doc.getImageScale().x, scale.x, 1e-12);
    EXPECT_NEAR(doc.getImageScale().y, scale.y, 1e-12);
    // The range is compared edge by edge as differences, with a wider tolerance than the scales.
    for (double got : {doc.getImageRange().min.x - range.min.x, doc.getImageRange().min.y - range.min.y,
                       doc.getImageRange().max.x - range.max.x, doc.getImageRange().max.y - range.max.y})
        EXPECT_NEAR(got, 0.0, 1e-6);
}

// The tool has to clear the second word itself, so that word is deliberately filled beforehand.
TEST_F(ToolsTest, RotateToZeroLeavesTheTileToolWithAnEmptyVariant)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    gui->activateTool(1497);
    // Leaves PICK_OBJECTS | R in the second word; the 0 expected below shows that 1499 removed it.
    gui->activateTool(1529);
    gui->activateTool(1499);
    // An exact comparison, so even a tiny remainder of the quarter turn would fail.
    EXPECT_EQ(doc.getCurrentLayer()->getRotation(), 0.0);
    EXPECT_EQ(doc.getToolModeA(), TOOL_TILES);
    EXPECT_EQ(doc.getToolModeB(), 0u);
}

// A 100 x 10 mm rectangle turned by 30 degrees.
std::string thinRectangleAt30()
{
    // The corners are turned about the origin and then moved to (100, 100), the middle of the
    // page. With c = 0.866 and s = 0.5 the corner (50, 5) becomes 100 + 43.30 - 2.50 = 140.80 and
    // 100 + 25 + 4.33 = 129.33.
    const double c = std::cos(M_PI / 6.0);
    const double s = std::sin(M_PI / 6.0);
    auto point = [&](double x, double y) {
        // to_string writes six decimals, far finer than the tolerance of the test that measures
        // the rectangle.
        return std::to_string(100 + x * c - y * s) + "," + std::to_string(100 + x * s + y * c);
    };
    // The view box of 200 units covers 200 mm, so one unit is one millimetre.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"200mm\" viewBox=\"0 0 200 200\">"
           "<polygon fill=\"#000000\" points=\""
           + point(-50, -5) + " " + point(50, -5) + " " + point(50, 5) + " " + point(-50, 5) + "\"/></svg>";
}

// Runs the tool once for each setting of Rotate90. The setting decides which axis counts as across
// the media: x when it is on, y when it is off.
TEST_F(ToolsTest, TurningToTheNarrowestExtentFindsTheShortSide)
{
    double angles[2] = {0, 0};
    for (const bool rotate90 : {true, false}) {
        SCOPED_TRACE(rotate90);
        // Written before start(), as the frame has to come up with the setting; the assertion on
        // isRotate90 confirms it.
        writeConfigKeys(std::string("<Rotate90>") + (rotate90 ? "1" : "0") + "</Rotate90>\n");
        cGui* gui = start();
        ASSERT_NE(gui, nullptr);
        ASSERT_EQ(gui->isRotate90(), rotate90);
        ASSERT_TRUE(openDesign(gui, thinRectangleAt30()));
        cTrelvic& doc = *gui->getDocument();
        gui->activateTool(1498);
        const tvRange r = doc.getImageRange();
        const double across = rotate90 ? r.max.x - r.min.x : r.max.y - r.min.y;
        const double along = rotate90 ? r.max.y - r.min.y : r.max.x - r.min.x;
        // The exact ratio is 10 / 100 = 0.1. One degree beside the best angle the extents are
        // about 11.7 and 100.2, a ratio of 0.117, so the tolerance does not let a neighbouring
        // whole degree pass.
        EXPECT_NEAR(across / along, 0.1, 0.002) << "the short side lies across the media";
        angles[rotate90 ? 0 : 1] = doc.getCurrentLayer()->getRotation();
        // Destroy only queues a top-level window for deletion, and the idle processing carries it
        // out. The documents are cleared after that, so the second pass begins without the first
        // frame.
        gui->Destroy();
        wxTheApp->ProcessIdle();
        docs.clear();
    }
    // The two settings want the short side on different axes, so their angles are a quarter turn
    // apart. The absolute value leaves open which one is larger.
    EXPECT_NEAR(std::fabs(angles[0] - angles[1]), 90.0, 1e-9);
}

// Settles what happens on a tie. A search upwards from 0 that accepted only smaller extents would
// stay at 0, so the 179 expected here requires a later equal extent to replace the earlier one.
TEST_F(ToolsTest, TheSameExtentAtEveryAngleEndsAt179Degrees)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    // A single point at the origin: every turn leaves its range alone.
    for (cPath& p : doc.getImagePaths())
        p.getNodes().clear();
    // The paths stay in the document and only lose their nodes. The first one then gets a single
    // node, so the extent is zero in both directions at every angle.
    cNode point;
    point.setPoint(tvPoint(0.0, 0.0));
    doc.getImagePaths().front().getNodes().push_back(point);
    // The nodes were changed directly, so the range of the path has to be worked out again before
    // the tool measures it.
    doc.getImagePaths().front().calculateRange();
    gui->activateTool(1498);
    EXPECT_EQ(doc.getCurrentLayer()->getRotation(), 179.0);
}

// --- Path attributes --------------------------------------------------------------------

class PathAttributes : public ToolsTest, public ::testing::WithParamInterface<int> {};

// The parameter is the code with which the dialog closes. The highlight must be gone after either
// answer, and while the dialog is open it must mark the selected path only.
TEST_P(PathAttributes, OnlyTheSelectionIsHighlightedAndNothingAfterwards)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    auto& paths = doc.getImagePaths();
    ASSERT_EQ(paths.size(), 2u);
    // This path is highlighted but not selected, so it stands for a stale highlight that has to be
    // removed before the dialog appears.
    paths.front().getStatus() |= PathHighlighted; // chosen by an earlier road
    paths.back().getStatus() |= PathSelected;

    DialogScript script;
    std::vector<bool> highlighted;
    // The count below starts at 0, so -2 can remain only if the dialog never opened.
    long shownPath = -2;
    // Runs while the dialog is open. The highlight can only be sampled here, because the tool
    // clears it again before the checks at the end of the test.
    script.act = [&](wxDialog& dialog) {
        for (const cPath& p : paths)
            highlighted.push_back((p.getStatus() & PathHighlighted) != 0);
        const auto shown = static_cast<dialogs::dlg_setpathattributes&>(dialog).getPath();
        shownPath = 0;
        // Turns the iterator of the dialog into an index: the second path gives 1, and an iterator
        // that matches no path would give 2, the number of paths.
        for (auto it = paths.begin(); it != paths.end() && it != shown; ++it)
            ++shownPath;
        dialog.EndModal(GetParam());
    };
    gui->activateTool(1532);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, wxS("E290"));
    EXPECT_EQ(highlighted, (std::vector<bool>{false, true}));
    EXPECT_EQ(shownPath, 1);
    for (const cPath& p : paths)
        EXPECT_FALSE(p.getStatus() & PathHighlighted);
}

// 5100 and 5101 are the values of wxID_OK and wxID_CANCEL.
INSTANTIATE_TEST_SUITE_P(Answers, PathAttributes, ::testing::Values(5100, 5101));

// Freshly opened paths are not selected, so the tool has to return before it creates a dialog.
TEST_F(ToolsTest, PathAttributesWithoutASelectionOpensNothing)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    DialogScript script;
    gui->activateTool(1532);
    EXPECT_TRUE(script.shown.empty());
}

TEST_F(ToolsTest, ThePathAttributesToolOpensTheDialogAndCancelWritesNothing)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    gui->getDocument()->getImagePaths().front().getStatus() |= PathSelected;
    DialogScript script;
    int result = 0;
    script.act = [&](wxDialog& dialog) {
        // The click goes through the Cancel button and the dialog's own handler, unlike the test
        // above, which ends the dialog directly.
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        dialog.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
        // Read once the click has been handled; 5101 is wxID_CANCEL.
        result = dialog.GetReturnCode();
    };
    gui->activateTool(1532);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_setpathattributes");
    EXPECT_EQ(result, 5101);
    for (const cPath& p : gui->getDocument()->getImagePaths())
        EXPECT_FALSE(p.hasAttributes());
}

// --- Tool bars -----------------------------------------------------------------------

struct BarTool {
    int id; // wxID_SEPARATOR for a separator
    wxString tip;
};

// Lists the items in bar order. If pictures is given, it receives one entry for each item that is
// neither a separator nor a window control, so it can be shorter than the returned list.
std::vector<BarTool> barTools(wxAuiToolBar* bar, std::vector<bool>* pictures = nullptr)
{
    std::vector<BarTool> out;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
        const bool separator = item->GetKind() == wxITEM_SEPARATOR;
        // A separator is reported under wxID_SEPARATOR whatever id the item carries, so the
        // expected lists can name it.
        out.push_back({separator ? wxID_SEPARATOR : item->GetId(), item->GetShortHelp()});
        if (pictures && !separator && !item->GetWindow())
            pictures->push_back(item->GetBitmapBundle().IsOk());
    }
    return out;
}

TEST_F(ToolsTest, TheMainToolBarHoldsTheFileAndHelpCommands)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    std::vector<bool> pictures;
    const auto tools = barTools(gui->getMainToolBar(), &pictures);
    const std::vector<int> ids{ID_OPEN, ID_SAVE_AS, wxID_SEPARATOR, ID_PRINT, ID_JOB_INFO, ID_SETTINGS,
                               wxID_SEPARATOR, ID_HELP};
    const std::vector<wxString> tips{"E156", "E157", "", "E278", "E277", "E168", "", "E39"};
    // Must stop the test on a difference, since the loop uses one index for all three lists.
    ASSERT_EQ(tools.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(tools[i].id, ids[i]) << i;
        EXPECT_EQ(tools[i].tip, tips[i]) << i;
    }
    // Eight items less two separators leave six pictures.
    EXPECT_EQ(pictures, std::vector<bool>(6, true));
}

// One configured cutter and the commands that the tools bar has to offer for it.
struct CutterRow {
    const char* name;
    const char* plotter;  // PlotterName
    const char* flags;    // Config elements of the definition of that model
    bool useZOLP;
    int contourCut;       // 0: none
    bool zolp;
};

// The name is matched by a part of it and without regard to case, so GX-240 counts as GX-24. If
// two names fit, as in CE6000 Skycut, the later one wins. A flag in the definition goes before the
// name: GX-24 with SagaContourcut gets the corner mark command, not the Roland one.
const CutterRow kCutters[] = {
    {"RolandName", "GX-24", "", false, ID_ROLAND_CONTOUR_CUT, false},
    {"RolandLowerCase", "gx-24", "", false, ID_ROLAND_CONTOUR_CUT, false},
    {"RolandLongerName", "GX-240", "", false, ID_ROLAND_CONTOUR_CUT, false},
    {"Gcc", "GCC Expert 24", "", false, ID_GCC_CONTOUR_CUT, false},
    {"Graphtec", "CE6000-60", "", false, ID_GRAPHTEC_CONTOUR_CUT, false},
    {"SummaAnyCase", "sUmMa S2", "", false, ID_SUMMA_OPOS, false},
    {"LaterNameWins", "CE6000 Skycut", "", false, ID_SKYCUT_CONTOUR_CUT, false},
    {"SagaFlag", "Testa T-720", "<SagaContourcut>1</SagaContourcut>", false, ID_CORNER_MARK_CONTOUR_CUT, false},
    {"SagaOverRoland", "GX-24", "<SagaContourcut>1</SagaContourcut>", false, ID_CORNER_MARK_CONTOUR_CUT, false},
    {"HaiwojiaBeforeTeneth", "Testa T-720",
     "<HaiwojiaContourcut>1</HaiwojiaContourcut><TenethContourcut>1</TenethContourcut>", false,
     ID_VICSIGN_CONTOUR_CUT, false},
    {"NoMatch", "Testa T-720", "", false, 0, false},
    {"ZolpInDefinition", "Testa T-720", "<ZOLP>1</ZOLP>", false, 0, true},
    {"ZolpInSettings", "Testa T-720", "", true, 0, true},
};

class ToolsToolBar : public ToolsTest, public ::testing::WithParamInterface<CutterRow> {
protected:
    void writeCutter(const CutterRow& row)
    {
        // The plotter name goes into the definition as well as into the configuration, so that the
        // configured model is found in the package.
        const std::string definition =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Testa</Manufacturer>"
                        "<Config>")
            + row.flags
            + "</Config><Commands><Tool_Up>PU</Tool_Up></Commands><Models><Plotter><Name>" + row.plotter
            + "</Name></Plotter></Models></Driver>\n";
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(ZipBuilder().add("testa.xml", definition).write(resDir() / "drivers.pkg"));
        writeConfigKeys(std::string("<Manufacturer>Testa</Manufacturer><PlotterName>") + row.plotter
                        + "</PlotterName><UseZOLP>" + (row.useZOLP ? "1" : "0") + "</UseZOLP>\n");
    }

    // Eight commands are fixed. The contour cut follows if there is one, then the camera cut for
    // ZOLP, so NoMatch expects eight ids and ZolpInDefinition nine.
    static std::vector<int> expectedIds(const CutterRow& row)
    {
        std::vector<int> ids{ID_COMMON_TOOLS,  ID_TILING_TOOLS, ID_ZOOM_TOOLS,  ID_MEASURE_TOOLS,
                             ID_WEED_TOOLS,    ID_REGMARK_TOOLS, ID_OBJECT_TOOLS, ID_CUT_DESIGN};
        if (row.contourCut)
            ids.push_back(row.contourCut);
        if (row.zolp)
            ids.push_back(ID_CAMERA_CONTOUR_CUT);
        return ids;
    }
};

TEST_P(ToolsToolBar, CarriesTheConfiguredCuttersCommands)
{
    // The directory has to exist before the driver package is written into it, and both have to be
    // in place before start().
    std::filesystem::create_directories(resDir());
    writeCutter(GetParam());
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    std::vector<int> ids;
    for (const BarTool& t : barTools(gui->getToolsToolBar()))
        ids.push_back(t.id);
    // Compares the order too, and a separator would show up as an additional id.
    EXPECT_EQ(ids, expectedIds(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cutters, ToolsToolBar, ::testing::ValuesIn(kCutters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolsTest, TheToolsToolBarShowsGroupsCutAndContourCutAsTabled)
{
    std::filesystem::create_directories(resDir());
    writeDriverPackage("<ZOLP>1</ZOLP>");
    // The ZOLP flag of the package therefore has no effect yet, and the contour cut comes from the
    // name Summa alone. That makes nine tools: seven groups, the cut and the contour cut.
    writeConfigKeys("<PlotterName>Summa S2</PlotterName>\n"); // no manufacturer: no definition
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    std::vector<bool> pictures;
    const auto tools = barTools(gui->getToolsToolBar(), &pictures);
    const std::vector<wxString> tips{"E152", "E147", "E148", "E149", "E150", "E151", "E154", "E153", "Contour cut"};
    ASSERT_EQ(tools.size(), tips.size());
    for (size_t i = 0; i < tips.size(); ++i)
        EXPECT_EQ(tools[i].tip, tips[i]) << i;
    EXPECT_EQ(pictures, std::vector<bool>(tips.size(), true));
    // The group buttons exclude one another and so are radio items, while the cut is a plain
    // command.
    EXPECT_EQ(gui->getToolsToolBar()->FindTool(ID_COMMON_TOOLS)->GetKind(), wxITEM_RADIO);
    EXPECT_EQ(gui->getToolsToolBar()->FindTool(ID_CUT_DESIGN)->GetKind(), wxITEM_NORMAL);

    // Another cutter: the same bar object, the contour cut and ZOLP follow.
    wxAuiToolBar* bar = gui->getToolsToolBar();
    writeConfigKeys("<Manufacturer>Testa</Manufacturer><PlotterName>Testa T-720</PlotterName>\n");
    // The configuration is read before the driver, because the definition is looked up by the
    // manufacturer and plotter named there.
    gui->loadConfig();
    gui->loadDriverInfo();
    // The bar is refilled in place, so a pointer to it stays valid across a change of cutter.
    EXPECT_EQ(gui->createToolsToolBar(), bar);
    std::vector<int> ids;
    for (const BarTool& t : barTools(bar))
        ids.push_back(t.id);
    // Still nine tools, but the last one has changed: the new name matches no contour cut, and the
    // definition that is now found brings the camera cut.
    EXPECT_EQ(ids, (std::vector<int>{ID_COMMON_TOOLS, ID_TILING_TOOLS, ID_ZOOM_TOOLS, ID_MEASURE_TOOLS, ID_WEED_TOOLS,
                                     ID_REGMARK_TOOLS, ID_OBJECT_TOOLS, ID_CUT_DESIGN, ID_CAMERA_CONTOUR_CUT}));
}

// --- Tool groups ----------------------------------------------------------------------

struct GroupRow {
    int group;
    const char* page;
    std::vector<int> ids; // bar ids less 12500 in order; -1 a separator
    ToolMode a, b;
};

// The ids give the order on the bar, which can differ from the index: in the tiling group the
// free-tile tool, index 6, stands last, after 7 and 8.
const GroupRow kGroupRows[] = {
    {0, "common_tools.htm", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, TOOL_TILES, 0},
    {1, "tiling_tools.htm", {0, 1, 2, 3, 4, 5, 7, 8, 6}, TOOL_TILES, 0},
    {2, "zooming_tools.htm", {0, 1, 2}, TOOL_ZOOM | TOOL_ZOOM_RECT, 0},
    {3, "measuring_tools.htm", {0, 1}, TOOL_MEASURE, PICK_OBJECTS},
    {4, "weeding_tools.htm", {0, 1, 2, 3, 4, 5, 6, 7}, W, WEED_LINE_TOOL | R},
    {5, "regmark_tools.htm", {0, 1, 2, 3, 4, 5, -1, 6, 7}, TOOL_REGMARK, 0},
    {6, "object_tools.htm", {0, 1, 2, -1, 3, 4}, TOOL_OBJECTS, PICK_OBJECTS},
};

class ToolGroups : public ToolsTest, public ::testing::WithParamInterface<GroupRow> {};

// Each group is entered from another one with extra state set, so the defaults are seen to replace
// what was there.
TEST_P(ToolGroups, FillTheBarAndSetTheDefaultWords)
{
    const GroupRow& row = GetParam();
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    // From another group, with a measure frame and a selection to drop.
    selectGroup(gui, row.group == 3 ? 0 : 3);
    // The additional bit and the full selection must both be gone afterwards; without them the
    // checks on the words and the count could pass without any clearing.
    doc.setToolModeA(doc.getToolModeA() | SHOW_SELECTION_FRAME);
    doc.selectAll(true);
    ASSERT_GT(doc.getSelectedCount(), 0);

    gui->activateTool(1480 + row.group);
    EXPECT_EQ(gui->getToolGroup(), row.group);
    EXPECT_EQ(pressedGroupButton(gui), row.group);
    EXPECT_EQ(gui->getInlineHelpPage(), wxString::FromUTF8(row.page));
    EXPECT_EQ(doc.getToolModeA(), row.a);
    EXPECT_EQ(doc.getToolModeB(), row.b);
    EXPECT_EQ(doc.getSelectedCount(), 0);
    EXPECT_EQ(pressedIndex(gui), 0);

    std::vector<int> ids;
    wxAuiToolBar* bar = gui->getGroupBar();
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
        // The index comes from the id and not from the position, because separators and reordered
        // tools make the two differ.
        ids.push_back(item->GetKind() == wxITEM_SEPARATOR ? -1 : item->GetId() - ID_GROUP_BAR_FIRST);
    }
    EXPECT_EQ(ids, row.ids);
}

INSTANTIATE_TEST_SUITE_P(Groups, ToolGroups, ::testing::ValuesIn(kGroupRows),
                         [](const auto& info) { return std::to_string(info.param.group); });

// Needs no design, because the groups can be shown on an empty document.
TEST_F(ToolsTest, GroupBarToolsCarryTheirPicturesTipsAndKinds)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    wxAuiToolBar* bar = gui->getGroupBar();
    selectGroup(gui, 0);
    EXPECT_EQ(bar->FindTool(ID_GROUP_BAR_FIRST)->GetShortHelp(), wxS("E172"));
    EXPECT_TRUE(bar->FindTool(ID_GROUP_BAR_FIRST)->GetBitmapBundle().IsOk());
    EXPECT_EQ(bar->FindTool(ID_GROUP_BAR_FIRST + 7)->GetShortHelp(), wxS("E193"));
    EXPECT_TRUE(bar->FindTool(ID_GROUP_BAR_FIRST + 7)->GetBitmapBundle().IsOk()) << "weedbar/automaticweed.png";
    EXPECT_EQ(bar->FindTool(ID_GROUP_BAR_FIRST + 5)->GetKind(), wxITEM_NORMAL);
    selectGroup(gui, 1);
    // A check item keeps its pressed state, which free-tile editing relies on to be switched on
    // and off.
    EXPECT_EQ(bar->FindTool(ID_GROUP_BAR_FIRST + 6)->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(bar->FindTool(ID_GROUP_BAR_FIRST + 6)->GetShortHelp(), wxS("E389"));
    EXPECT_TRUE(bar->FindTool(ID_GROUP_BAR_FIRST + 6)->GetBitmapBundle().IsOk());
    selectGroup(gui, 6);
    EXPECT_TRUE(bar->FindTool(ID_GROUP_BAR_FIRST + 4)->GetBitmapBundle().IsOk());
    EXPECT_EQ(bar->FindTool(ID_GROUP_BAR_FIRST + 4)->GetShortHelp(), wxS("E289"));
}

TEST_F(ToolsTest, TheMarkGroupsSliderKeepsItsPlaceAndSetsTheMarkSize)
{
    // The mark size lies inside the slider's range of 5 to 50, so it has to show up unchanged as
    // the slider's value.
    writeConfigKeys("<MetricsType>2</MetricsType>\n<PassMarkSize>12</PassMarkSize>\n");
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    selectGroup(gui, 5);
    auto* slider = dynamic_cast<wxSlider*>(wxWindow::FindWindowById(12506, gui));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 12);
    EXPECT_EQ(slider->GetMin(), 5);
    EXPECT_EQ(slider->GetMax(), 50);
    EXPECT_EQ(slider->GetToolTipText(), wxS("E370"));
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(12507, gui));
    ASSERT_NE(field, nullptr);
    // The field only displays the size; the slider is the control that changes it.
    EXPECT_FALSE(field->IsEnabled());

    slider->SetValue(50);
    // SetValue sends no event, so the slider event is built by hand with the same value and sent
    // to the slider.
    wxCommandEvent moved(wxEVT_SLIDER, 12506);
    moved.SetInt(50);
    moved.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(moved);
    // The field shows inches: 50 / 25.4 = 1.9685. The selection keeps the size in millimetres, as
    // the next check shows.
    EXPECT_EQ(field->GetValue(), wxS("1.9685 ") + doc.getUnitString());
    EXPECT_EQ(doc.getSelection()->getMarkSize(), 50.0);

    // The group asked for again: the bar is not rebuilt.
    gui->showGroupBar(5);
    // The same pointer means that the control survived; a rebuilt bar would have made a new slider
    // and lost the value set by hand.
    EXPECT_EQ(wxWindow::FindWindowById(12506, gui), slider);
    EXPECT_EQ(slider->GetValue(), 50);

    // Index 5 runs 1528 (no mark is used), index 6 (the slider) nothing.
    doc.getSelection()->addRegmark(10, 10, true);
    doc.getSelection()->useAllRegmarks();
    // The mark has to be in use first, or the check after the tool would hold without the tool
    // doing anything.
    ASSERT_TRUE(doc.getSelection()->isRegmarkUsed(0));
    gui->activateGroupBarTool(5);
    EXPECT_FALSE(doc.getSelection()->isRegmarkUsed(0));
    const ToolMode a = doc.getToolModeA();
    gui->activateGroupBarTool(6);
    EXPECT_EQ(doc.getToolModeA(), a);

    // Another group: the controls go.
    selectGroup(gui, 0);
    // The controls have fixed ids, so they must be gone before the mark group is filled again, or
    // the search by id could find an old one.
    EXPECT_EQ(wxWindow::FindWindowById(12506, gui), nullptr);
    EXPECT_EQ(wxWindow::FindWindowById(12507, gui), nullptr);
}

// The bar index and the tool id run in opposite directions here: index 3 is 1533 and index 4 is
// 1532. An index past the last tool gives 0.
TEST_F(ToolsTest, TheObjectGroupsLastTwoIndicesRunColourAndAttributes)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    selectGroup(gui, 6);
    EXPECT_EQ(gui->groupBarToolId(3), 1533);
    EXPECT_EQ(gui->groupBarToolId(4), 1532);
    EXPECT_EQ(gui->groupBarToolId(5), 0);
    // The attributes tool opens no dialog without a selection, so one path is selected first.
    gui->getDocument()->getImagePaths().front().getStatus() |= PathSelected;
    DialogScript script; // every dialog cancelled
    gui->activateGroupBarTool(4);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, wxS("E290"));
}

// Goes the whole way from a button command to the tool words, where the other tests mostly call
// the dispatcher directly.
TEST_F(ToolsTest, ClicksOnGroupButtonsAndBarToolsReachTheTools)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(openDesign(gui, kTwoSquares));
    cTrelvic& doc = *gui->getDocument();
    EXPECT_EQ(gui->getToolGroup(), 0) << "opening a design selects the common tools";
    EXPECT_EQ(doc.getToolModeA(), TOOL_TILES);
    EXPECT_TRUE(command(gui, ID_WEED_TOOLS));
    EXPECT_EQ(gui->getToolGroup(), 4);
    // Index 1 of the weeding group is 1516, the vertical weed line.
    EXPECT_TRUE(command(gui, ID_GROUP_BAR_FIRST + 1));
    EXPECT_EQ(doc.getToolModeA(), TOOL_WEEDLINE | WEED_VERTICAL_TOOL);
    EXPECT_TRUE(command(gui, ID_TILING_TOOLS));
    EXPECT_TRUE(command(gui, ID_GROUP_BAR_FIRST + 2));
    // Index 2 of the tiling group is 1503, and the value is the one its row in the tool table
    // expects.
    EXPECT_EQ(doc.getToolModeB(), 0x44002u);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
} // namespace trv::test

// The mouse on the design, as the sign maker uses it: splitting tiles,
// drawing weed lines and weeding rectangles, placing and removing marks,
// zooming, switching tiles, measuring and selecting with a frame, picking
// the path under the mouse on turned and scaled layers, the cursors, the
// overlays of a drag and the wheel.

#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/app/dialog_script.h"
#include "tests/app/tools_fixture.h"
#include "tests/dlg/user_input.h"

#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace trv::test {
namespace {

class MouseTest : public ToolsTest {
protected:
    // A shown frame with the two squares, the work area fitted.
    tvWorkArea* startWithDesign(const std::string& svg = kTwoSquares)
    {
        // Designs open as drawn: not turned, filled.
        writeConfigKeys("<ImportFlag>0</ImportFlag>\n<SegmSizeX>600</SegmSizeX>\n<SegmSizeY>1000</SegmSizeY>\n");
        gui = start();
        if (!gui || !openDesign(gui, svg))
            return nullptr;
        doc = gui->getDocument();
        area = gui->getWorkArea();
        area->zoomToFit();
        return area;
    }
    // Press and release at an image point.
    void clickAt(double x, double y, bool right = false)
    {
        const wxPoint p = view(area, x, y);
        click(area, p.x, p.y, right);
    }
    void dragImage(double x0, double y0, double x1, double y1)
    {
        const wxPoint a = view(area, x0, y0);
        const wxPoint b = view(area, x1, y1);
        drag(area, a.x, a.y, b.x, b.y);
    }
    std::size_t weedLines() { return doc->getWeedlines()->getPaths().size(); }
    // A click of the user's hand (XTEST) at an image point: the event comes
    // from the server with the keys held at that moment.
    bool handClickAt(double x, double y, bool right = false)
    {
        const wxPoint v = view(area, x, y);
        const wxPoint at = area->ClientToScreen(wxPoint(v.x, area->GetClientSize().GetHeight() - 1 - v.y));
        if (!pointAt(at))
            return false;
        const std::size_t before = weedLines();
        wxUIActionSimulator hands;
        hands.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
        // The click has been handled when the weed lines changed.
        for (int i = 0; i < 200 && weedLines() == before; ++i)
            settle(10);
        return weedLines() != before;
    }

    cGui* gui = nullptr;
    cTrelvic* doc = nullptr;
    tvWorkArea* area = nullptr;
};

// --- No design ----------------------------------------------------------------------------

TEST_F(MouseTest, WithoutADesignButtonsChangeNothing)
{
    gui = start();
    ASSERT_NE(gui, nullptr);
    area = gui->getWorkArea();
    cTrelvic& d = *gui->getDocument();
    for (int group : {0, 2, 3, 4, 5, 6}) {
        selectGroup(gui, group);
        const ToolMode a = d.getToolModeA();
        const ToolMode b = d.getToolModeB();
        drag(area, 100, 100, 200, 150);
        click(area, 120, 120, true);
        EXPECT_EQ(d.getToolModeA(), a) << group;
        EXPECT_EQ(d.getToolModeB(), b) << group;
    }
}

// --- Tiles --------------------------------------------------------------------------------

class SplitTest : public MouseTest {
protected:
    // Two columns and two rows.
    cTiles* grid()
    {
        doc->setSegmSize(tvPoint(25.0, 12.0)); // two columns, two rows
        doc->updateImageRange(true);
        area->zoomToFit();
        return doc->getCurrentLayer()->getTiles();
    }
};

TEST_F(SplitTest, TheVerticalSplitToolSplitsTheWholeColumnAndCtrlOneTile)
{
    ASSERT_NE(startWithDesign(), nullptr);
    cTiles* tiles = grid();
    const long before = tiles->getTileCount();
    ASSERT_GE(before, 4);
    gui->activateTool(1481);
    gui->activateTool(1502);
    clickAt(7.0, 4.0);
    EXPECT_EQ(tiles->getTileCount(), before + 2) << "one split per row of the column";
    EXPECT_EQ(doc->getToolModeA(), TOOL_TILES) << "the drag bit goes with the release";

    holdKeys(area, false, true);
    clickAt(3.0, 4.0);
    EXPECT_EQ(tiles->getTileCount(), before + 3) << "Ctrl: the tile under the point alone";
}

TEST_F(SplitTest, TheSmallTileToolSplitsOneTileAndTheHorizontalToolARow)
{
    ASSERT_NE(startWithDesign(), nullptr);
    cTiles* tiles = grid();
    const long before = tiles->getTileCount();
    gui->activateTool(1481);
    gui->activateTool(1504);
    clickAt(7.0, 4.0);
    EXPECT_EQ(tiles->getTileCount(), before + 1);
    gui->activateTool(1503);
    clickAt(12.0, 6.0); // away from the border just made
    EXPECT_GT(tiles->getTileCount(), before + 1);
}

namespace {

// The x of the vertical borders inside the image and the y of the
// horizontal ones (image coordinates), from the tiles' ranges.
std::vector<double> borders(cTiles* tiles, bool vertical, const tvRange& image)
{
    std::vector<double> out;
    for (long i = 0; i < tiles->getTileCount(); ++i) {
        const tvRange& t = tiles->getTileRanges()[i];
        const double edge = vertical ? t.max.x : t.max.y;
        const double outer = vertical ? image.max.x : image.max.y;
        if (std::fabs(edge - outer) > 0.5 && std::find(out.begin(), out.end(), edge) == out.end())
            out.push_back(edge);
    }
    return out;
}

// How many tiles end at x = edge.
long tilesEndingAt(cTiles* tiles, double edge)
{
    long n = 0;
    for (long i = 0; i < tiles->getTileCount(); ++i)
        n += std::fabs(tiles->getTileRanges()[i].max.x - edge) < 1e-9;
    return n;
}

} // namespace

TEST_F(SplitTest, ADraggedVerticalBorderMovesInEveryRowOfItsChain)
{
    ASSERT_NE(startWithDesign(), nullptr);
    cTiles* tiles = grid();
    const tvRange image = doc->getImageRange();
    const std::vector<double> columns = borders(tiles, true, image);
    const std::vector<double> rows = borders(tiles, false, image);
    ASSERT_EQ(columns.size(), 1u);
    ASSERT_EQ(rows.size(), 1u);
    const double x = columns.front();
    ASSERT_EQ(tilesEndingAt(tiles, x), 2) << "one border in each of the two rows";
    gui->activateTool(1480);
    // Pressed on the border in the lower row, away from the row border.
    const double y = (image.min.y + rows.front()) / 2;
    const wxPoint from = view(area, x, y);
    const wxPoint to = view(area, x - 4.0, y);
    drag(area, from.x, from.y, to.x, to.y);
    EXPECT_EQ(tilesEndingAt(tiles, x), 0) << "the border left x in both rows";
    const std::vector<double> moved = borders(tiles, true, image);
    ASSERT_EQ(moved.size(), 1u) << "both rows' borders moved together";
    EXPECT_NEAR(moved.front(), area->screenToModelX(to.x), 1e-6);
    EXPECT_EQ(tiles->getTileCount(), 4);
}

struct MergeRow {
    const char* name;
    char line;  // 'h' the row border, 'v' the column border, 'o' the outer border
    bool ctrl;
    long tiles; // tiles afterwards, of 4
    long columnBorders; // tiles still ending at the column border
};

const MergeRow kMerges[] = {
    {"RowBorderMergesTheRows", 'h', false, 2, 1},
    {"ColumnBorderMergesTheWholeChain", 'v', false, 2, 0},
    {"CtrlMergesOnlyTheTileUnderThePoint", 'v', true, 3, 1},
    {"TheOuterBorderMergesNothing", 'o', false, 4, 2},
};

class RightMerge : public SplitTest, public ::testing::WithParamInterface<MergeRow> {};

TEST_P(RightMerge, ARightClickWithTheTileTool)
{
    ASSERT_NE(startWithDesign(), nullptr);
    const MergeRow& row = GetParam();
    cTiles* tiles = grid();
    const tvRange image = doc->getImageRange();
    const double column = borders(tiles, true, image).front();
    const double rowBorder = borders(tiles, false, image).front();
    gui->activateTool(1480);
    holdKeys(area, false, row.ctrl);
    switch (row.line) {
    case 'h': clickAt((image.min.x + column) / 2, rowBorder, true); break;
    case 'v': clickAt(column, (image.min.y + rowBorder) / 2, true); break;
    default: clickAt(image.max.x, (image.min.y + rowBorder) / 2, true); break;
    }
    EXPECT_EQ(tiles->getTileCount(), row.tiles);
    EXPECT_EQ(tilesEndingAt(tiles, column), row.columnBorders);
}

INSTANTIATE_TEST_SUITE_P(Tiles, RightMerge, ::testing::ValuesIn(kMerges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseTest, TheTileToggleToolSwitchesOneTileWithoutCapture)
{
    ASSERT_NE(startWithDesign(), nullptr);
    cTiles* tiles = doc->getCurrentLayer()->getTiles();
    ASSERT_GE(tiles->getTileCount(), 1);
    gui->activateTool(1506);
    const bool before = tiles->getTileStates()[0] & TileSelected;
    const wxPoint p = view(area, 10.0, 10.0);
    mouse(area, wxEVT_LEFT_DOWN, p.x, p.y);
    EXPECT_FALSE(area->isMouseCaptured());
    EXPECT_NE((tiles->getTileStates()[0] & TileSelected) != 0, before);
    mouse(area, wxEVT_LEFT_UP, p.x, p.y);
    EXPECT_NE((tiles->getTileStates()[0] & TileSelected) != 0, before) << "the release toggles nothing";
}

// --- Weed lines ---------------------------------------------------------------------------

TEST_F(MouseTest, TheWeedToolAddsALineAndCtrlMakesOnlyThatOneShort)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    ASSERT_EQ(weedLines(), 0u);
    holdKeys(area, false, true);
    clickAt(18.0, 10.0);
    ASSERT_GT(weedLines(), 0u);
    for (const cPath& line : doc->getWeedlines()->getPaths())
        EXPECT_TRUE(line.getStatus() & cWeedlines::kLineFirstOption) << "Ctrl: short";
    EXPECT_FALSE(doc->getToolModeB() & WEED_SHORT);
    const std::size_t first = weedLines();

    holdKeys(area, false, false);
    clickAt(18.0, 15.0);
    ASSERT_GT(weedLines(), first);
    auto it = doc->getWeedlines()->getPaths().begin();
    std::advance(it, first);
    EXPECT_FALSE(it->getStatus() & cWeedlines::kLineFirstOption) << "the next line is not short";
    EXPECT_TRUE(it->getStatus() & cWeedlines::kLineHorizontal);
}

TEST_F(MouseTest, TheWeedingRectangleAddsFourShortLinesAndKeepsTheTool)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    gui->activateTool(1520);
    const ToolMode a = doc->getToolModeA();
    const ToolMode b = doc->getToolModeB();
    dragImage(16.0, 2.0, 19.0, 18.0);
    int horizontal = 0;
    int vertical = 0;
    for (const cPath& line : doc->getWeedlines()->getPaths()) {
        EXPECT_TRUE(line.getStatus() & cWeedlines::kLineFirstOption);
        horizontal += (line.getStatus() & cWeedlines::kLineHorizontal) ? 1 : 0;
        vertical += (line.getStatus() & cWeedlines::kLineVertical) ? 1 : 0;
    }
    EXPECT_GE(horizontal, 2);
    EXPECT_GE(vertical, 2);
    EXPECT_EQ(doc->getToolModeA(), a);
    EXPECT_EQ(doc->getToolModeB(), b);
}

TEST_F(MouseTest, APressOnAWeedLineCarriesItsRowAndPutsOneBack)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    clickAt(18.0, 10.0); // a horizontal line across the design
    ASSERT_GT(weedLines(), 0u);
    gui->activateTool(1483); // the measuring tool
    const ToolMode a = doc->getToolModeA();
    const ToolMode b = doc->getToolModeB();
    const wxPoint from = view(area, 18.0, 10.0);
    const wxPoint to = view(area, 18.0, 14.0);
    mouse(area, wxEVT_LEFT_DOWN, from.x, from.y);
    EXPECT_EQ(weedLines(), 0u) << "the row is lifted";
    EXPECT_TRUE(doc->getToolModeA() & DRAG_WEEDLINE_MOVE);
    mouse(area, wxEVT_MOTION, to.x, to.y);
    mouse(area, wxEVT_LEFT_UP, to.x, to.y);
    ASSERT_GT(weedLines(), 0u);
    const cPath& line = doc->getWeedlines()->getPaths().front();
    EXPECT_TRUE(line.getStatus() & cWeedlines::kLineHorizontal);
    EXPECT_NEAR(doc->transformPoint(line.getNodes().front().getPoint()).y, 14.0, 0.2);
    EXPECT_EQ(doc->getToolModeA(), a);
    EXPECT_EQ(doc->getToolModeB(), b);
}

// --- Marks --------------------------------------------------------------------------------

TEST_F(MouseTest, TheMarkToolAddsAMarkAndShiftCtrlAWeedLine)
{
    ASSERT_NE(startWithDesign(), nullptr);
    cSelection& marks = *doc->getSelection();
    gui->activateTool(1485);
    gui->activateTool(1524); // marks where the user clicks
    clickAt(17.5, 10.0);
    ASSERT_EQ(marks.getRegmarks().size(), 1u) << "a release adds a mark";
    const tvRange placed = doc->getPathRange(marks.getRegmarks().front());
    EXPECT_NEAR((placed.min.x + placed.max.x) / 2.0, 17.5, 0.3) << "the mark lies where the user clicked";
    EXPECT_NEAR((placed.min.y + placed.max.y) / 2.0, 10.0, 0.3);

    holdKeys(area, true, true);
    const std::size_t lines = weedLines();
    clickAt(17.5, 16.0);
    EXPECT_EQ(marks.getRegmarks().size(), 1u) << "Shift with Ctrl: no mark";
    EXPECT_GT(weedLines(), lines) << "but a weed line";

    holdKeys(area, false, false);
    gui->activateTool(1526); // removes the mark under the click
    clickAt(17.5, 10.0);
    EXPECT_TRUE(marks.getRegmarks().empty()) << "the delete tool finds the mark where it was placed";
}

// Snapped marks after a free mark has grown the image range, in the states
// the tools reach: a design stretched on one axis, turned layers, a grid of
// tiles. The mark's shape used to be chosen in design coordinates against
// the image range: on such a layer a corner or edge click made a shape that
// reached out of the range, and the mark was refused without a word. A
// click a pixel beyond a corner was refused in every state, and so was one
// less than a half mark inside a corner but more than a millimetre (a
// diamond reaching past both edges).
struct MarkState {
    const char* name;
    double stretch; // image scale across
    double turn;    // layer rotation, degrees
    bool tiles;     // a grid of two columns and two rows
};

void PrintTo(const MarkState& state, std::ostream* os)
{
    *os << state.name;
}

class SnappedMarks : public MouseTest, public ::testing::WithParamInterface<MarkState> {
protected:
    // The design in the state's shape, stretched and turned.
    bool startInState(const MarkState& state)
    {
        if (!startWithDesign())
            return false;
        if (state.stretch != 1.0) {
            doc->setScaleFactor(tvPoint(100.0 * state.stretch, 100.0));
            doc->applyScaleFactor();
        }
        if (state.turn != 0.0)
            doc->getCurrentLayer()->setRotation(state.turn);
        doc->applyLayerRotation(false);
        return true;
    }
};

TEST_P(SnappedMarks, LandInsideTheRangeAfterAFreeMark)
{
    const MarkState& state = GetParam();
    ASSERT_TRUE(startInState(state));
    cSelection& marks = *doc->getSelection();
    gui->activateTool(1485);
    gui->activateTool(1523); // marks that snap
    const tvRange design = cTrelvic::normalizeRange(doc->getImageRange());
    clickAt(design.max.x, design.max.y);
    ASSERT_EQ(marks.getRegmarks().size(), 1u) << "a fresh design takes its corner mark";
    gui->activateTool(1524); // marks where the user clicks
    clickAt((design.min.x + design.max.x) / 2.0, design.max.y + 10.0);
    ASSERT_EQ(marks.getRegmarks().size(), 2u) << "the free mark above the design";
    if (state.tiles) {
        doc->setSegmSize(tvPoint(25.0, 12.0));
        doc->updateImageRange(true);
        doc->applyLayerRotation(false);
    }
    gui->activateTool(1523);

    const tvRange image = cTrelvic::normalizeRange(doc->getImageRange());
    ASSERT_GT(image.max.y, design.max.y + 5.0) << "the free mark grew the range";
    const double midX = (design.min.x + design.max.x) / 2.0;
    const double midY = (design.min.y + design.max.y) / 2.0;
    const double pixel = 1.0 / area->getScale().x;
    const double half = marks.getHalfMarkSize();
    const struct {
        const char* where;
        double x, y;
    } clicks[] = {
        {"within a half mark of the lower-left corner", design.min.x + 0.6 * half, design.min.y + 0.6 * half},
        {"a pixel beyond the lower-left corner", design.min.x - pixel, design.min.y - pixel},
        {"three pixels below the bottom edge", midX + 10.0 * pixel, design.min.y - 3.0 * pixel},
        {"bottom edge", midX, design.min.y},
        {"left edge", design.min.x, midY},
        {"lower-left corner", design.min.x, design.min.y},
        {"above the design", midX - 5.0, design.max.y + 4.0},
        {"two pixels from the middle", midX + 2.0 * pixel, midY},
    };
    for (const auto& c : clicks) {
        const std::size_t before = marks.getRegmarks().size();
        const tvRange range = cTrelvic::normalizeRange(doc->getImageRange());
        clickAt(c.x, c.y);
        ASSERT_EQ(marks.getRegmarks().size(), before + 1) << c.where;
        // Within the range as the click found it (the mark's own range adds
        // the outlines' margin of 0.01).
        const tvRange mark = cTrelvic::normalizeRange(doc->getPathRange(marks.getRegmarks().back()));
        EXPECT_GE(mark.min.x, range.min.x - 0.011) << c.where;
        EXPECT_GE(mark.min.y, range.min.y - 0.011) << c.where;
        EXPECT_LE(mark.max.x, range.max.x + 0.011) << c.where;
        EXPECT_LE(mark.max.y, range.max.y + 0.011) << c.where;
        // Pulled onto the edge (the tiles' edge may lie a margin or two
        // inside the range that the marks' own margins grew).
        if (c.y < design.min.y + half) {
            EXPECT_NEAR(mark.min.y, range.min.y, 0.05) << c.where << ": on the edge";
        }
        if (c.x < design.min.x + half) {
            EXPECT_NEAR(mark.min.x, range.min.x, 0.05) << c.where << ": on the edge";
        }
    }
}

// Each snapped mark used to grow the range by its outline's margin, so the
// next one on the same edge or corner sat 0.01 mm further out: marks land
// on the design's edges, the same place every time.
TEST_P(SnappedMarks, OnOneEdgeOrCornerLandWhereTheFirstDid)
{
    const MarkState& state = GetParam();
    ASSERT_TRUE(startInState(state));
    if (state.tiles) {
        doc->setSegmSize(tvPoint(25.0, 12.0));
        doc->updateImageRange(true);
        doc->applyLayerRotation(false);
    }
    cSelection& marks = *doc->getSelection();
    gui->activateTool(1485);
    gui->activateTool(1523); // marks that snap
    const tvRange design = cTrelvic::normalizeRange(doc->getImageRange());
    const double midX = (design.min.x + design.max.x) / 2.0;
    const double midY = (design.min.y + design.max.y) / 2.0;
    const double pixel = 1.0 / area->getScale().x;
    const double step = marks.getHalfMarkSize() / 2.0;
    // Edge marks along the edge, corner marks a pixel or two about the
    // corner; x or y of each group is that of the first mark of the group.
    const struct {
        const char* where;
        double x[3], y[3];
        bool sameX, sameY;
    } groups[] = {
        {"bottom edge", {midX - step, midX, midX + step}, {design.min.y, design.min.y, design.min.y}, false, true},
        {"right edge", {design.max.x, design.max.x, design.max.x}, {midY - step, midY, midY + step}, true, false},
        {"lower-left corner",
         {design.min.x, design.min.x + pixel, design.min.x - pixel},
         {design.min.y, design.min.y - pixel, design.min.y + 2.0 * pixel},
         true,
         true},
    };
    for (const auto& g : groups) {
        tvRange first;
        for (int i = 0; i < 3; ++i) {
            const std::size_t before = marks.getRegmarks().size();
            clickAt(g.x[i], g.y[i]);
            ASSERT_EQ(marks.getRegmarks().size(), before + 1) << g.where << ", mark " << i;
            const tvRange mark = cTrelvic::normalizeRange(doc->getPathRange(marks.getRegmarks().back()));
            if (i == 0) {
                first = mark;
                continue;
            }
            if (g.sameX) {
                EXPECT_NEAR(g.x[0] < midX ? mark.min.x : mark.max.x, g.x[0] < midX ? first.min.x : first.max.x, 1e-6)
                    << g.where << ", mark " << i;
            }
            if (g.sameY) {
                EXPECT_NEAR(mark.min.y, first.min.y, 1e-6) << g.where << ", mark " << i;
            }
        }
    }
    const tvRange after = cTrelvic::normalizeRange(doc->getImageRange());
    EXPECT_NEAR(after.min.x, design.min.x, 1e-6) << "the marks left the range as it was";
    EXPECT_NEAR(after.min.y, design.min.y, 1e-6);
    EXPECT_NEAR(after.max.x, design.max.x, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(States, SnappedMarks,
                         ::testing::Values(MarkState{"Plain", 1.0, 0.0, false}, MarkState{"Stretched", 2.0, 0.0, false},
                                           MarkState{"Turned90", 1.0, 90.0, false},
                                           MarkState{"Turned180", 1.0, 180.0, false},
                                           MarkState{"StretchedTurned270", 2.0, 270.0, false},
                                           MarkState{"Tiles", 1.0, 0.0, true},
                                           MarkState{"TurnedTiles", 1.0, 90.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A snap click that cannot place its mark says why in the status bar, for
// that click: the next click that places one takes the word away.
TEST_F(MouseTest, ASnapClickThatPlacesNoMarkSaysWhy)
{
    ASSERT_NE(startWithDesign(), nullptr);
    cSelection& marks = *doc->getSelection();
    wxStatusBar* bar = gui->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const wxString cutter = bar->GetStatusText(0);
    const wxString why = doc->_TR(cSelection::TEXT_MARK_OUTSIDE);
    ASSERT_NE(why, cutter);
    gui->activateTool(1485);
    gui->activateTool(1523); // marks that snap
    const tvRange design = cTrelvic::normalizeRange(doc->getImageRange());
    const double pixel = 1.0 / area->getScale().x;
    const double midY = (design.min.y + design.max.y) / 2.0;

    // Forty pixels beside the design (where the window has room): beyond
    // the pick size, a diamond there reaches out of the design.
    const double midX = (design.min.x + design.max.x) / 2.0;
    const wxSize client = area->GetClientSize();
    wxPoint far(-1, -1);
    for (const wxPoint p : {view(area, design.max.x + 40.0 * pixel, midY), view(area, midX, design.max.y + 40.0 * pixel),
                            view(area, midX, design.min.y - 40.0 * pixel)})
        if (far.x < 0 && p.x >= 0 && p.y >= 0 && p.x < client.GetWidth() && p.y < client.GetHeight())
            far = p;
    ASSERT_GE(far.x, 0) << "the window shows room beside the design";
    click(area, far.x, far.y);
    EXPECT_TRUE(marks.getRegmarks().empty()) << "nothing placed";
    EXPECT_EQ(bar->GetStatusText(0), why);

    clickAt(design.max.x, midY);
    EXPECT_EQ(marks.getRegmarks().size(), 1u) << "a click on the edge places its mark";
    EXPECT_EQ(bar->GetStatusText(0), cutter) << "and the word is taken away";

    // A full list says so too.
    while (marks.getRegmarks().size() < 256)
        marks.getRegmarks().emplace_back();
    clickAt(design.min.x, midY);
    EXPECT_EQ(marks.getRegmarks().size(), 256u);
    const wxString full = doc->_TR(cSelection::TEXT_MARK_LIST_FULL);
    EXPECT_EQ(bar->GetStatusText(0), full);

    // The corner marks' roads say it as well: key 5 typed into the work
    // area, and the snap tool's button clicked with Shift held.
    gui->Raise();
    area->SetFocus();
    for (int i = 0; i < 100 && wxWindow::FindFocus() != area; ++i)
        settle(10);
    ASSERT_EQ(wxWindow::FindFocus(), area);
    bar->SetStatusText(cutter, 0);
    wxUIActionSimulator hands;
    hands.Char('5');
    for (int i = 0; i < 100 && bar->GetStatusText(0) != full; ++i)
        settle(10);
    EXPECT_EQ(bar->GetStatusText(0), full) << "key 5";
    EXPECT_EQ(marks.getRegmarks().size(), 256u);

    bar->SetStatusText(cutter, 0);
    wxAuiToolBar* tools = gui->getGroupBar();
    const wxRect button = tools->GetToolRect(ID_GROUP_BAR_FIRST + 0); // the snap tool
    ASSERT_FALSE(button.IsEmpty());
    keys.shift = true;
    ASSERT_TRUE(clickAtScreen(tools->ClientToScreen(wxPoint(button.x + button.width / 2, button.y + button.height / 2))));
    keys.shift = false;
    EXPECT_EQ(bar->GetStatusText(0), full) << "Shift and the snap tool";
    EXPECT_EQ(marks.getRegmarks().size(), 256u);
}

// A design stretched 3 : 1 across: one view scale on both axes, and a mark
// placed freely lies where it was clicked, also after the frame is resized.
TEST_F(MouseTest, AStretchedDesignIsDrawnAndClickedWithOneScale)
{
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setScaleFactor(tvPoint(300.0, 100.0));
    doc->applyScaleFactor();
    doc->applyLayerRotation(false);
    cSelection& marks = *doc->getSelection();
    gui->activateTool(1485);
    gui->activateTool(1524); // marks where the user clicks
    for (const wxSize size : {wxSize(900, 700), wxSize(700, 900)}) {
        gui->SetSize(size);
        wxTheApp->ProcessIdle();
        area->zoomToFit();
        EXPECT_DOUBLE_EQ(area->getScale().x, area->getScale().y);
        const double pixel = 1.0 / area->getScale().x;
        const std::size_t before = marks.getRegmarks().size();
        clickAt(52.5, 10.0);
        ASSERT_EQ(marks.getRegmarks().size(), before + 1);
        const tvRange placed = doc->getPathRange(marks.getRegmarks().back());
        EXPECT_NEAR((placed.min.x + placed.max.x) / 2.0, 52.5, pixel) << "in image millimetres";
        EXPECT_NEAR((placed.min.y + placed.max.y) / 2.0, 10.0, pixel);
        EXPECT_NEAR(placed.max.x - placed.min.x, placed.max.y - placed.min.y, 1e-6) << "a square diamond";
    }
}

// --- Zoom and wheel ---------------------------------------------------------------------

TEST_F(MouseTest, AZoomRectangleAddsOneViewAndARightClickGoesBack)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1482);
    dragImage(5.0, 5.0, 15.0, 12.0);
    EXPECT_EQ(area->getZoomHistory().size(), 1u);
    clickAt(10.0, 10.0, true);
    EXPECT_TRUE(area->getZoomHistory().empty());
}

TEST_F(MouseTest, WheelNotchesZoomAndComeBackFractionsDoNothing)
{
    ASSERT_NE(startWithDesign(), nullptr);
    const tvRange start = area->getViewRange();
    for (int i = 0; i < 3; ++i)
        mouse(area, wxEVT_MOUSEWHEEL, 300, 300, 120);
    EXPECT_EQ(area->getZoomHistory().size(), 3u);
    for (int i = 0; i < 3; ++i)
        mouse(area, wxEVT_MOUSEWHEEL, 300, 300, -120);
    EXPECT_TRUE(area->getZoomHistory().empty());
    EXPECT_NEAR(area->getViewRange().min.x, start.min.x, 1e-9);
    EXPECT_NEAR(area->getViewRange().max.y, start.max.y, 1e-9);

    mouse(area, wxEVT_MOUSEWHEEL, 300, 300, 40);
    mouse(area, wxEVT_MOUSEWHEEL, 300, 300, 120, wxMOUSE_WHEEL_HORIZONTAL);
    EXPECT_TRUE(area->getZoomHistory().empty());
    mouse(area, wxEVT_MOUSEWHEEL, 300, 300, 40);
    mouse(area, wxEVT_MOUSEWHEEL, 300, 300, 40);
    EXPECT_EQ(area->getZoomHistory().size(), 1u) << "three thirds make one notch";
}

// --- Picking ------------------------------------------------------------------------------

TEST_F(MouseTest, APathIsFoundWithinTwoUnitsOfItsOutline)
{
    ASSERT_NE(startWithDesign(), nullptr);
    const double scale = area->getScale().x;
    // The left square's left edge (image coordinates); points on its middle
    // height, inside it (the pick range must meet the path's range), at
    // whole view pixels.
    const tvRange r = doc->getPathRange(doc->getImagePaths().front());
    const double edgeX = r.min.x + 0.01;
    const wxPoint edge = view(area, edgeX, (r.min.y + r.max.y) / 2);
    int inside = edge.x;
    int outside = edge.x;
    for (int px = edge.x; px < edge.x + static_cast<int>(4 * scale); ++px) {
        const double d = area->screenToModelX(px) - edgeX;
        if (d < 1.95)
            inside = px;
        if (d < 2.05)
            outside = px + 1;
    }
    mouse(area, wxEVT_MOTION, inside, edge.y);
    EXPECT_NE(area->findPathAtMouse(), doc->getImagePaths().end());
    mouse(area, wxEVT_MOTION, outside, edge.y);
    EXPECT_EQ(area->findPathAtMouse(), doc->getImagePaths().end());
}

TEST_F(MouseTest, RectanglesAndClicksSelectAsTheyShould)
{
    ASSERT_NE(startWithDesign(), nullptr);
    tvRange tiny(tvPoint(1.0, 1.0), tvPoint(2.0, 2.0));
    EXPECT_EQ(area->selectInRange(tiny, 1), 0) << "1 x 1 selects nothing";
    tvRange all(tvPoint(-5.0, -5.0), tvPoint(45.0, 25.0));
    EXPECT_EQ(area->selectInRange(all, 0), 1);
    EXPECT_NEAR(all.min.x, doc->getImagePaths().front().getRange().min.x, 1e-9);
    EXPECT_NEAR(all.max.x, doc->getImagePaths().back().getRange().max.x, 1e-9);
}

struct TurnRow {
    const char* name;
    double degrees;
    bool mirror;
    double scale;
};

const TurnRow kTurns[] = {
    {"Upright", 0.0, false, 1.0},  {"Quarter", 90.0, false, 1.0}, {"Thirty", 30.0, false, 1.0},
    {"Mirrored", 0.0, true, 1.0},  {"Doubled", 0.0, false, 2.0},
};

class PickOnTransformedLayer : public MouseTest, public ::testing::WithParamInterface<TurnRow> {
protected:
    // The row's scale (of a design this size), turn and mirror, the view
    // fitted; false when the size was refused.
    bool transformLayer(double width, double height)
    {
        const TurnRow& row = GetParam();
        if (row.scale != 1.0 && !doc->setImageSize(tvPoint(width * row.scale, height * row.scale)))
            return false;
        if (row.degrees != 0.0)
            doc->setRotation(true, row.degrees, tvPoint(0.0, 0.0));
        if (row.mirror)
            doc->toggleMirror();
        doc->updateImageRange(true);
        area->zoomToFit();
        return true;
    }
};

TEST_P(PickOnTransformedLayer, AClickOnTheOutlineAsDrawnFindsThePath)
{
    ASSERT_NE(startWithDesign(), nullptr);
    ASSERT_TRUE(transformLayer(40.0, 20.0));
    // A point on the right square's lower edge, and its middle.
    const cPath& square = doc->getImagePaths().back();
    const tvRange r = square.getRange();
    const tvPoint onEdge = doc->transformPoint(tvPoint((r.min.x + r.max.x) / 2, r.min.y + 0.01));
    const tvPoint middle = doc->transformPoint(tvPoint((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2));
    wxPoint p = view(area, onEdge.x, onEdge.y);
    mouse(area, wxEVT_MOTION, p.x, p.y);
    auto found = area->findPathAtMouse();
    ASSERT_NE(found, doc->getImagePaths().end());
    EXPECT_EQ(&*found, &square);
    p = view(area, middle.x, middle.y);
    mouse(area, wxEVT_MOTION, p.x, p.y);
    EXPECT_EQ(area->findPathAtMouse(), doc->getImagePaths().end());
}

// Squares, a curved lens whose curves bulge beyond their end points and an
// open wave, close together.
const char* const kShapes = R"(<svg xmlns="http://www.w3.org/2000/svg" width="60mm" height="30mm" viewBox="0 0 60 30">
<rect x="0" y="0" width="15" height="20" fill="#ff0000"/>
<path d="M 18 10 C 18 28, 38 28, 38 10 C 38 -8, 18 -8, 18 10 Z" fill="#00ff00"/>
<path d="M 40 5 C 45 30, 50 -20, 58 25" fill="none" stroke="#0000ff"/>
<rect x="20" y="22" width="38" height="6" fill="#ff0000"/>
</svg>)";

// The path under the mouse is found through the paths' stored ranges; with
// every stored range unmeasured each path is measured in the image, as
// before. Both must find the same path at every point of a grid over the
// design, on every kind of layer.
TEST_P(PickOnTransformedLayer, TheStoredRangesFindWhatTheImageRangesFind)
{
    ASSERT_NE(startWithDesign(kShapes), nullptr);
    ASSERT_TRUE(transformLayer(60.0, 30.0));
    tvList<cPath>& paths = doc->getImagePaths();
    ASSERT_GE(paths.size(), 4u);

    const tvRange image = doc->getImageRange();
    const wxPoint a = view(area, image.min.x, image.min.y);
    const wxPoint b = view(area, image.max.x, image.max.y);
    auto sweep = [&]() {
        std::vector<const cPath*> found;
        for (int x = std::min(a.x, b.x) - 8; x <= std::max(a.x, b.x) + 8; x += 2)
            for (int y = std::min(a.y, b.y) - 8; y <= std::max(a.y, b.y) + 8; y += 2) {
                mouse(area, wxEVT_MOTION, x, y);
                const auto it = area->findPathAtMouse();
                found.push_back(it == paths.end() ? nullptr : &*it);
            }
        return found;
    };
    const std::vector<const cPath*> stored = sweep();
    for (cPath& p : paths)
        p.setRange(cPath::emptyRange());
    const std::vector<const cPath*> measured = sweep();
    ASSERT_EQ(stored.size(), measured.size());
    std::size_t hits = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i], measured[i]) << "grid point " << i;
        hits += measured[i] != nullptr;
    }
    EXPECT_GT(hits, 100u);
    EXPECT_LT(hits, stored.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Layers, PickOnTransformedLayer, ::testing::ValuesIn(kTurns),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Measuring and objects ----------------------------------------------------------------

TEST_F(MouseTest, AMeasuringFrameAroundAnObjectMeasuresIt)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1483);
    dragImage(18.0, -2.0, 42.0, 22.0);
    const double pixel = 1.0 / area->getScale().x;
    const tvRange r = doc->getPathRange(doc->getImagePaths().back());
    EXPECT_NEAR(doc->getSelectionSize().x, r.max.x - r.min.x, pixel);
    EXPECT_NEAR(doc->getSelectionSize().y, r.max.y - r.min.y, pixel);
    EXPECT_TRUE(doc->getToolModeA() & SHOW_SELECTION_FRAME);
    const auto frame = area->getSelectionFrame();
    const wxPoint corner = view(area, r.min.x, r.min.y);
    EXPECT_NEAR(frame[0], corner.x, 1.0) << "the frame fits the object";
}

TEST_F(MouseTest, AClickOnEmptySpaceMeasuresTheTileUnderIt)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1483);
    clickAt(17.5, 10.0);
    EXPECT_TRUE(doc->isTileSelection());
    // One tile holds the whole design: it reads the design's size as cut,
    // not its frame's pixels nor the range's margin (19.97 and 40.02 read).
    ASSERT_EQ(doc->getCurrentLayer()->getTiles()->getTileCount(), 1);
    const tvPoint design = doc->getUnscaledImageSize(true);
    EXPECT_NEAR(doc->getSelectionSize().x, design.x, 0.005);
    EXPECT_NEAR(doc->getSelectionSize().y, design.y, 0.005);
}

TEST_F(MouseTest, TheObjectToolSelectsByFrameShiftKeepsAndCtrlTogglesOne)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1486);
    auto selected = [&] {
        std::vector<bool> s;
        for (const cPath& p : doc->getImagePaths())
            s.push_back(p.getStatus() & PathSelected);
        return s;
    };
    dragImage(-2.0, -2.0, 17.0, 22.0);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false}));
    holdKeys(area, true, false);
    dragImage(18.0, -2.0, 42.0, 22.0);
    EXPECT_EQ(selected(), (std::vector<bool>{true, true})) << "Shift keeps the old selection";
    holdKeys(area, false, true);
    clickAt(0.0, 10.0);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false})) << "Ctrl: only the path under the point";
}

TEST_F(MouseTest, FrameHandlesAreFoundAndTheCentreWins)
{
    const std::array<std::int64_t, 4> frame{100, 100, 110, 110};
    EXPECT_EQ(tvWorkArea::handleAt(frame, 105, 105), 0);
    EXPECT_EQ(tvWorkArea::handleAt(frame, 98, 98), 0) << "the centre overlaps corner 1 here";
    EXPECT_EQ(tvWorkArea::handleAt(frame, 93, 93), 1);
    EXPECT_EQ(tvWorkArea::handleAt(frame, 117, 117), 5);
    EXPECT_EQ(tvWorkArea::handleAt({-1, -1, -1, -1}, 0, 0), -1);
}

// Each handle of a measuring frame (free tool) dragged by (10, 6) pixels:
// the centre moves the frame, the corners and edges move their sides to
// the release point.
class FrameHandleDrag : public MouseTest, public ::testing::WithParamInterface<int> {};

TEST_P(FrameHandleDrag, MovesOrResizesTheMeasuringFrame)
{
    ASSERT_NE(startWithDesign(), nullptr);
    const int handle = GetParam();
    gui->activateTool(1483);
    gui->activateTool(1514);
    const wxPoint a = view(area, 6.0, 4.0);
    const wxPoint b = view(area, 34.0, 16.0);
    using Frame = std::array<std::int64_t, 4>;
    drag(area, a.x, a.y, b.x, b.y);
    const Frame f = area->getSelectionFrame();
    ASSERT_GE(f[2] - f[0], 60);
    ASSERT_GE(f[3] - f[1], 40);
    const std::int64_t cx = (f[0] + f[2]) >> 1;
    const std::int64_t cy = (f[1] + f[3]) >> 1;
    // The middle of each handle's box.
    const std::int64_t at[9][2] = {{cx, cy},         {f[0] - 4, f[1] - 4}, {cx, f[1] - 4},
                                   {f[2] + 4, f[1] - 4}, {f[2] + 4, cy},   {f[2] + 4, f[3] + 4},
                                   {cx, f[3] + 4},   {f[0] - 4, f[3] + 4}, {f[0] - 4, cy}};
    const std::int64_t x = at[handle][0] + 10;
    const std::int64_t y = at[handle][1] + 6;
    ASSERT_EQ(tvWorkArea::handleAt(f, at[handle][0], at[handle][1]), handle);
    Frame expected = f;
    switch (handle) {
    case 0: {
        const std::int64_t hw = (f[2] - f[0]) >> 1;
        const std::int64_t hh = (f[3] - f[1]) >> 1;
        expected = {x - hw, y - hh, x + hw, y + hh};
        break;
    }
    case 1: expected[0] = x; expected[1] = y; break;
    case 2: expected[1] = y; break;
    case 3: expected[1] = y; expected[2] = x; break;
    case 4: expected[2] = x; break;
    case 5: expected[3] = y; expected[2] = x; break;
    case 6: expected[3] = y; break;
    case 7: expected[0] = x; expected[3] = y; break;
    default: expected[0] = x; break;
    }
    drag(area, at[handle][0], at[handle][1], x, y);
    EXPECT_EQ(area->getSelectionFrame(), expected);
    EXPECT_TRUE(doc->getToolModeA() & SHOW_SELECTION_FRAME);
}

INSTANTIATE_TEST_SUITE_P(Handles, FrameHandleDrag, ::testing::Range(0, 9));

// --- Right button -------------------------------------------------------------------------

TEST_F(MouseTest, ARightClickInTheCommonGroupRemovesAWeedRow)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    clickAt(18.0, 10.0);
    ASSERT_GT(weedLines(), 0u);
    gui->activateTool(1480);
    clickAt(18.0, 10.0, true);
    EXPECT_EQ(weedLines(), 0u);
}

// Ctrl and the clicks of the user's hands (XTEST): the keys held at a click
// decide what it does, whichever window had the keyboard when they went
// down or up. The work area kept its own Ctrl flag from key events: a Ctrl
// let go while a dialog had the focus (on a server without a window
// manager no focus-out tells the work area) stayed held, so the next weed
// click made a short line and a right click removed one piece of the line;
// a Ctrl pressed while a field had the focus never reached it at all.
class HeldCtrl : public MouseTest {
protected:
    static bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i)
            settle(10);
        return done();
    }
    // Ctrl down on the keyboard; never left held for the tests after this
    // one, whatever happens.
    struct Ctrl {
        wxUIActionSimulator sim;
        Ctrl() { sim.KeyDown(WXK_CONTROL); }
        void release()
        {
            sim.KeyUp(WXK_CONTROL);
            waitFor([] { return !wxGetKeyState(WXK_CONTROL); });
        }
        ~Ctrl()
        {
            if (wxGetKeyState(WXK_CONTROL))
                release();
        }
    };
    bool focus(wxWindow* window)
    {
        gui->Raise();
        window->SetFocus();
        // A compound control (a spin field) gives the keys to its text part.
        const auto holds = [window] {
            for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
                if (w == window)
                    return true;
            return false;
        };
        return waitFor([&] {
            auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
            return holds() && top && top->IsActive();
        });
    }
    // The newest weed lines, from index first on, are short (Ctrl) lines.
    bool shortFrom(std::size_t first)
    {
        auto it = doc->getWeedlines()->getPaths().begin();
        std::advance(it, first);
        return (it->getStatus() & cWeedlines::kLineFirstOption) != 0;
    }
};

TEST_F(HeldCtrl, LetGoInADialogItNoLongerActsOnTheNextClicks)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    ASSERT_TRUE(handClickAt(18.0, 10.0)); // across the design: the gap and both sides
    const std::size_t line = weedLines();
    ASSERT_GE(line, 2u);

    ASSERT_TRUE(focus(area));
    Ctrl ctrl;
    ASSERT_TRUE(waitFor([&] { return area->isCtrlHeld(); }));
    DialogScript script;
    bool released = false;
    script.act = [&](wxDialog& dialog) {
        // Let go of Ctrl as the user would, with the dialog in front.
        dialog.Raise();
        if (waitFor([&] { return dialog.IsActive(); })) {
            ctrl.release();
            released = !wxGetKeyState(WXK_CONTROL);
            settle();
        }
        dialog.EndModal(wxID_CANCEL);
    };
    ctrl.sim.Char('9'); // the tiling dialog
    ASSERT_TRUE(waitFor([&] { return !script.shown.empty() && !wxGetKeyState(WXK_CONTROL); }));
    ASSERT_TRUE(released) << "the dialog never came to the front";

    ASSERT_TRUE(handClickAt(18.0, 15.0));
    EXPECT_FALSE(shortFrom(line)) << "a whole line, not a short one";
    const std::size_t second = weedLines() - line;
    ASSERT_TRUE(handClickAt(18.0, 10.0, true));
    EXPECT_EQ(weedLines(), second) << "only the second line is left";
    for (const cPath& rest : doc->getWeedlines()->getPaths())
        EXPECT_NEAR(doc->transformPoint(rest.getNodes().front().getPoint()).y, 15.0, 0.5)
            << "every piece of the line at the right click is gone";
}

TEST_F(HeldCtrl, PressedWhileAFieldHasTheKeysItActsOnTheClick)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    wxWindow* field = gui->FindWindow(1583); // the side panel's design width
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(focus(field));
    Ctrl ctrl;
    ASSERT_TRUE(waitFor([] { return wxGetKeyState(WXK_CONTROL); }));
    ASSERT_TRUE(handClickAt(18.0, 10.0));
    EXPECT_TRUE(shortFrom(0)) << "Ctrl held at the click: a short line";
    ctrl.release();
    const std::size_t first = weedLines();
    ASSERT_TRUE(handClickAt(18.0, 15.0));
    EXPECT_FALSE(shortFrom(first)) << "Ctrl let go: a whole line";
}

TEST_F(MouseTest, TheObjectToolsRightReleaseRunsTheColourDialog)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1486);
    doc->getImagePaths().front().getStatus() |= PathSelected;
    DialogScript script; // the colour dialog is cancelled
    clickAt(30.0, 10.0, true);
    EXPECT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(doc->getToolModeA() & TOOL_OBJECTS, TOOL_OBJECTS);
}

// --- Cursors and overlays -----------------------------------------------------------------

TEST_F(MouseTest, TheCursorTellsWhatAPressWouldGrab)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    clickAt(18.0, 10.0); // a horizontal weed line
    gui->activateTool(1516);
    clickAt(17.5, 4.0); // a vertical one, in the gap
    const wxPoint onHorizontal = view(area, 16.0, 10.0);
    const wxPoint onVertical = view(area, 17.5, 16.0);
    const wxPoint empty = view(area, 30.0, 14.0);

    struct Row {
        int tool;
        wxPoint at;
        tvWorkArea::Cursor cursor;
    } rows[] = {
        {1491, onVertical, tvWorkArea::Cursor::EastWest},
        {1491, onHorizontal, tvWorkArea::Cursor::Arrow},
        {1515, onHorizontal, tvWorkArea::Cursor::NorthSouth},
        {1515, empty, tvWorkArea::Cursor::Weed},
        {1513, empty, tvWorkArea::Cursor::Measure},
        {1510, empty, tvWorkArea::Cursor::Zoom},
        {1523, empty, tvWorkArea::Cursor::Mark},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool);
        gui->activateTool(row.tool);
        mouse(area, wxEVT_MOTION, empty.x, empty.y - 40); // somewhere plain first
        mouse(area, wxEVT_MOTION, row.at.x, row.at.y);
        EXPECT_EQ(area->getCursorKind(), row.cursor);
    }
    // The tile on/off tool leaves the cursor alone.
    gui->activateTool(1515);
    mouse(area, wxEVT_MOTION, empty.x, empty.y);
    gui->activateTool(1506);
    mouse(area, wxEVT_MOTION, onVertical.x, onVertical.y);
    EXPECT_EQ(area->getCursorKind(), tvWorkArea::Cursor::Weed);
}

// The colour of a window pixel of the work area painted into memory.
wxColour pixelAt(tvWorkArea* area, int x, int y)
{
    const wxSize size = area->GetClientSize();
    wxBitmap bitmap(size.GetWidth(), size.GetHeight(), 24);
    {
        wxMemoryDC dc(bitmap);
        area->paintWindow(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST_F(MouseTest, AMeasuringFrameShowsHandlesOnlyFromTwentyPixels)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1483);
    const int h = area->GetClientSize().GetHeight();
    for (const int side : {30, 19}) {
        SCOPED_TRACE(side);
        const long x0 = 40;
        const long y0 = 40;
        mouse(area, wxEVT_LEFT_DOWN, x0, y0);
        mouse(area, wxEVT_MOTION, x0 + side, y0 + side);
        ASSERT_TRUE(area->isMouseCaptured());
        // The upper-left handle's outer corner (view x0 - 7, y0 + side + 8).
        const double wy = area->getLowerLeftCorner() - (y0 + side + 8);
        const wxColour c = pixelAt(area, x0 - 7, static_cast<int>(wy));
        EXPECT_EQ(c.Red() < 128 && c.Green() < 128 && c.Blue() < 128, side >= 20);
        mouse(area, wxEVT_LEFT_UP, x0 + side, y0 + side);
        (void)h;
    }
}

TEST_F(MouseTest, TheWeedToolShowsARedLineWhileDrawing)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1484);
    const wxPoint p = view(area, 18.0, 10.0);
    mouse(area, wxEVT_LEFT_DOWN, p.x, p.y);
    mouse(area, wxEVT_MOTION, p.x, p.y);
    const auto line = area->getSplitLine();
    EXPECT_EQ(line[1], line[3]) << "horizontal";
    const wxColour c = pixelAt(area, static_cast<int>((line[0] + line[2]) / 2), static_cast<int>(line[1]));
    EXPECT_EQ(c, wxColour(255, 0, 0));
    mouse(area, wxEVT_LEFT_UP, p.x, p.y);
}

// --- Real keys --------------------------------------------------------------------------

TEST_F(MouseTest, CtrlHeldOnTheKeyboardReachesTheWorkArea)
{
    ASSERT_NE(startWithDesign(), nullptr);
    gui->Raise();
    area->SetFocus();
    for (int i = 0; i < 20 && wxWindow::FindFocus() != area; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_CONTROL);
    for (int i = 0; i < 100 && !area->isCtrlHeld(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_TRUE(area->isCtrlHeld());
    sim.KeyUp(WXK_CONTROL);
    for (int i = 0; i < 100 && area->isCtrlHeld(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_FALSE(area->isCtrlHeld());
}

} // namespace
} // namespace trv::test

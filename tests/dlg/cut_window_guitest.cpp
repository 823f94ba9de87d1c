// The cut dialog's window: which controls exist for which cutter, settings
// and documents, their ranges in the display unit, the cutter preset list,
// and the colour table with its moves.

#include "dlg/dlg_cut.h"
#include "model/color.h"
#include "model/layer.h"
#include "tests/cut/cut_shapes.h"
#include "tests/dlg/cut_dialog_fixture.h"
#include "tests/dlg/dialog_fixture.h"
#include "widgets/spin_ctrl_double.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <random>

namespace trv::test {
namespace {

using dialogs::dlg_cut;

// --- which controls exist ----------------------------------------------------------------

struct PenCase {
    const char* name;
    const char* pens;
    bool choice; // 2356
    bool boxes;  // 5005 to 5008
    unsigned entries;
};

void PrintTo(const PenCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutWindowPens : public CutWindow, public ::testing::WithParamInterface<PenCase> {};

TEST_P(CutWindowPens, PenRowFollowsTheCuttersPens)
{
    const PenCase& c = GetParam();
    cutter({{"Pens", c.pens}});
    startDoc();
    open();
    EXPECT_EQ(find(dlg_cut::ID_PEN) != nullptr, c.choice);
    for (int id = dlg_cut::ID_PEN_BIT_FIRST; id <= dlg_cut::ID_PEN_BIT_LAST; ++id)
        EXPECT_EQ(find(id) != nullptr, c.boxes) << id;
    if (c.choice) {
        const std::vector<wxString> e = entries(dlg_cut::ID_PEN);
        ASSERT_EQ(e.size(), c.entries);
        EXPECT_EQ(e.front(), "E208 1");
        EXPECT_EQ(e.back(), wxString::Format("E208 %u", c.entries));
    }
}

INSTANTIATE_TEST_SUITE_P(Cutters, CutWindowPens,
                         ::testing::Values(PenCase{"None", "0", false, false, 0},
                                           PenCase{"Three", "3", true, false, 3},
                                           PenCase{"Fifteen", "15", true, false, 15},
                                           PenCase{"Sixteen", "16", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pages in order with their tab texts, the first one shown; the six buttons
// with 5100 the default; the copies field holds 1.
TEST_F(CutWindow, PagesButtonsAndFields)
{
    cutter({{"Pens", "1"}});
    startDoc();
    dlg_cut& d = open();
    auto* notebook = as<wxNotebook>(dlg_cut::ID_NOTEBOOK);
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    EXPECT_EQ(notebook->GetPageText(0), "E403");
    EXPECT_EQ(notebook->GetPageText(1), "E339");
    EXPECT_EQ(notebook->GetPageText(2), "E179");
    EXPECT_EQ(notebook->GetPage(0)->GetId(), dlg_cut::ID_PAGE_JOB);
    EXPECT_EQ(notebook->GetSelection(), 0);
    for (int id : std::initializer_list<int>{wxID_OK, dlg_cut::ID_TEST_FEED_BUTTON, dlg_cut::ID_TEST_CUT_BUTTON, dlg_cut::ID_HELP_BUTTON,
                   dlg_cut::ID_APPLY, wxID_CANCEL})
        EXPECT_NE(as<wxButton>(id), nullptr) << id;
    EXPECT_EQ(d.GetDefaultItem(), find(wxID_OK));
    EXPECT_EQ(as<wxSpinCtrl>(dlg_cut::ID_COPIES)->GetValue(), 1);
    EXPECT_EQ(as<wxSpinCtrl>(dlg_cut::ID_COPIES)->GetMax(), 100000);
    EXPECT_NE(d.getPreviewPanel(), nullptr);
    EXPECT_EQ(d.getPreviewPanel()->GetId(), dialogs::dlg_preview::ID_PANEL);
    // The spooler rows: an empty target list, the two states.
    EXPECT_TRUE(entries(dlg_cut::ID_SPOOLER_TARGET).empty());
    EXPECT_EQ(entries(dlg_cut::ID_SPOOLER_STATUS), (std::vector<wxString>{"E424", "E425"}));
    EXPECT_EQ(as<wxChoice>(dlg_cut::ID_SPOOLER_STATUS)->GetSelection(), 0);
}

TEST_F(CutWindow, SettingsDecideTheOptionalRows)
{
    startDoc("<ShowFeedDialog>1</ShowFeedDialog><UseStepByStepWidth>0</UseStepByStepWidth>");
    open();
    EXPECT_EQ(find(dlg_cut::ID_END_POSITION), nullptr);
    EXPECT_EQ(find(dlg_cut::ID_STEP_WIDTH), nullptr);
    closeDialog();

    writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>"
                "<ShowFeedDialog>0</ShowFeedDialog><UseStepByStepWidth>1</UseStepByStepWidth></Config>\n");
    open();
    EXPECT_EQ(entries(dlg_cut::ID_END_POSITION), (std::vector<wxString>{"E117", "E118"}));
    EXPECT_NE(find(dlg_cut::ID_STEP_WIDTH), nullptr);
}

// Force, speed and up speed: 1 to 1000 without a hint when the minimum is
// -1, else the driver's range with its hint; no up-speed row without an
// up-speed command.
TEST_F(CutWindow, ForceAndSpeedRanges)
{
    cutter({{"MinForce", "10"}, {"MaxForce", "400"}, {"MinSpeed", "-1"}, {"MaxSpeed", "80"}, {"MinUpSpeed", "5"},
            {"MaxUpSpeed", "60"}},
           {{"Force", "FS%d"}, {"Velocity", "VS%d"}});
    startDoc();
    open();
    auto* force = as<wxSpinCtrl>(dlg_cut::ID_FORCE);
    auto* speed = as<wxSpinCtrl>(dlg_cut::ID_SPEED);
    ASSERT_NE(force, nullptr);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(force->GetMin(), 10);
    EXPECT_EQ(force->GetMax(), 400);
    EXPECT_EQ(speed->GetMin(), 1);
    EXPECT_EQ(speed->GetMax(), 1000);
    EXPECT_EQ(find(dlg_cut::ID_UP_SPEED), nullptr);
    EXPECT_EQ(find(dlg_cut::ID_UP_SPEED_LABEL), nullptr);
    int hints = 0;
    bool forceHint = false;
    for (wxWindow* w : force->GetParent()->GetChildren()) {
        hints += w->GetLabel().Contains(" - ") ? 1 : 0;
        forceHint = forceHint || w->GetLabel() == "g (10 - 400)";
    }
    EXPECT_EQ(hints, 1);
    EXPECT_TRUE(forceHint);
}

// Lengths in inches: ranges and increments converted.
TEST_F(CutWindow, LengthRangesInTheDisplayUnit)
{
    startDoc("<MetricsType>2</MetricsType><MaxWeedFrameDistance>12.7</MaxWeedFrameDistance>");
    ASSERT_EQ(doc->getMetricsType(), 2);
    open();
    auto range = [this](int id) {
        auto* spin = as<tvSpinCtrlDouble>(id);
        EXPECT_NE(spin, nullptr) << id;
        return spin ? std::vector<double>{spin->getMin(), spin->getMax(), spin->getIncrement()}
                    : std::vector<double>{};
    };
    const std::vector<double> tile = range(dlg_cut::ID_TILE_DISTANCE);
    ASSERT_EQ(tile.size(), 3u);
    EXPECT_NEAR(tile[1], 100 / 25.4, 1e-9);
    EXPECT_NEAR(tile[2], 0.1 / 25.4, 1e-9);
    const std::vector<double> blade = range(dlg_cut::ID_BLADE_OFFSET);
    ASSERT_EQ(blade.size(), 3u);
    EXPECT_NEAR(blade[1], 5 / 25.4, 1e-9);
    EXPECT_NEAR(blade[2], 0.01 / 25.4, 1e-9);
    const std::vector<double> weed = range(dlg_cut::ID_WEED_DISTANCE);
    ASSERT_EQ(weed.size(), 3u);
    EXPECT_NEAR(weed[1], 0.5, 1e-9);
}

struct PresetFileCase {
    const char* name;
    const char* file; // nullptr: no file
    std::vector<wxString> entries; // empty: no preset row
};

void PrintTo(const PresetFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutWindowPresets : public CutWindow, public ::testing::WithParamInterface<PresetFileCase> {};

TEST_P(CutWindowPresets, PresetChoiceListsTheNamedPresets)
{
    const PresetFileCase& c = GetParam();
    startDoc();
    if (c.file)
        writeFile(userDir() / "cutter_presets.xml", c.file);
    dlg_cut& d = open();
    EXPECT_EQ(find(dlg_cut::ID_CUTTER_PRESET) != nullptr, !c.entries.empty());
    EXPECT_EQ(entries(dlg_cut::ID_CUTTER_PRESET), c.entries);
    EXPECT_EQ(d.countCutterPresets() > 0, !c.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutWindowPresets,
    ::testing::Values(
        PresetFileCase{"Missing", nullptr, {}},
        PresetFileCase{"Broken", "<presets><preset name=\"A\">", {}},
        PresetFileCase{"OnlyUnnamed",
                       "<presets><preset name=\"\"/><preset name=\"Instance 2\"/><preset name=\"myInstance\"/>"
                       "<preset name=\"instance\"/></presets>",
                       {"E201", "instance"}},
        PresetFileCase{"NoChildren", "<presets/>", {"E201"}},
        PresetFileCase{"Three",
                       "<presets><preset name=\"Vinyl\"/><preset name=\"Flex &amp; Flock\"/>"
                       "<preset name=\"Sand\"/></presets>",
                       {"E201", "Vinyl", "Flex & Flock", "Sand"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cut-off line box has labels of its own: the force box's labels 2317
// and 2319 are the ones found by id.
TEST_F(CutWindow, CutOffBoxKeepsItsOwnLabels)
{
    startDoc();
    cPath line = activeSquare(10, 10, 20, 20);
    line.setStatus(line.getStatus() | PathCutOff);
    doc->getImagePaths().push_back(line);
    dlg_cut& d = open();
    EXPECT_TRUE(d.hasAnyCutOffLine());
    EXPECT_NE(find(dlg_cut::ID_CUTOFF_FORCE), nullptr);
    EXPECT_NE(find(dlg_cut::ID_CUTOFF_FORCE_LABEL), nullptr);
    EXPECT_NE(find(dlg_cut::ID_CUTOFF_SPEED_LABEL), nullptr);
    doc->show(dlg_cut::ID_FORCE_LABEL, false);
    doc->show(dlg_cut::ID_SPEED_LABEL, false);
    EXPECT_FALSE(find(dlg_cut::ID_FORCE_LABEL)->IsShown());
    EXPECT_TRUE(find(dlg_cut::ID_CUTOFF_FORCE_LABEL)->IsShown());
    EXPECT_TRUE(find(dlg_cut::ID_CUTOFF_SPEED_LABEL)->IsShown());
    EXPECT_EQ(find(dlg_cut::ID_FORCE_LABEL)->GetLabel(), "E73");
}

// --- the colour table ------------------------------------------------------------------------

class ColorTable : public CutWindow {
protected:
    // A document colour with id bit `bit`.
    static _color colour(int bit, std::int64_t c, std::int64_t m, std::int64_t y, bool active = true,
                         bool contour = false)
    {
        _color col;
        col.setID(UInt256(1) << bit);
        col.setCMYK(CMYK_color(c, m, y, 0));
        col.setActive(active);
        col.setContour(contour);
        return col;
    }

    // A path filled (or stroked) with the colour, active.
    static cPath pathIn(const CMYK_color& color, bool stroke, int tag)
    {
        cPath p = activeSquare(tag, tag, tag + 1, tag + 1);
        if (stroke)
            p.setStroke(color);
        else
            p.setFill(color);
        return p;
    }

    // Selects a row of the colour table as the user's click does: the row
    // selected, then the dialog told.
    void selectRow(int row) const
    {
        auto* table = as<wxDataViewListCtrl>(dlg_cut::ID_COLOR_TABLE);
        table->SelectRow(row);
        wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, table, table->RowToItem(row));
        table->ProcessWindowEvent(select);
    }

    void press(int id) const
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        find(id)->ProcessWindowEvent(event);
    }

    std::vector<wxString> column(int col) const
    {
        std::vector<wxString> out;
        auto* table = as<wxDataViewListCtrl>(dlg_cut::ID_COLOR_TABLE);
        for (int r = 0; r < table->GetItemCount(); ++r)
            out.push_back(table->GetTextValue(r, col));
        return out;
    }
};

TEST_F(ColorTable, OneRowPerActiveColourWithItsValues)
{
    startDoc();
    doc->getColorList().clear();
    doc->getColorList().push_back(colour(0, 5, 171, 0));
    doc->getColorList().push_back(colour(1, 9, 9, 9, false));
    doc->getColorList().push_back(colour(2, 0, 16, 255));
    dlg_cut& d = open();
    d.initColorTable();
    // Two hex digits per channel: a space-padded "# 5AB 0" is no colour.
    EXPECT_EQ(column(1), (std::vector<wxString>{"#05AB00", "#0010FF"}));

    wxImage swatch(48, 16, true);
    dlg_cut::paintColorSwatch(swatch, CMYK_color(10, 20, 30, 0));
    EXPECT_EQ(swatch.GetRed(0, 0), 0);
    EXPECT_EQ(swatch.GetRed(47, 15), 0);
    EXPECT_EQ(swatch.GetRed(1, 0), 0);
    EXPECT_EQ(swatch.GetRed(1, 1), 10);
    EXPECT_EQ(swatch.GetGreen(46, 14), 20);
    EXPECT_EQ(swatch.GetBlue(20, 8), 30);
    EXPECT_EQ(swatch.GetBlue(47, 8), 0);
}

TEST_F(ColorTable, DescriptionOfTheFirstMatchingPath)
{
    startDoc();
    const CMYK_color red(255, 0, 0, 0);
    _color contour = colour(0, 255, 0, 0, true, true);
    _color fill = colour(1, 255, 0, 0);
    dlg_cut& d = open();

    // The contour colour: the first stroked path with a preset.
    cPath stroked = pathIn(red, true, 1);
    stroked.getAttributes().setToolPreset("Fine");
    doc->getImagePaths().push_back(pathIn(red, false, 2)); // not stroked: passed over
    doc->getImagePaths().push_back(stroked);
    EXPECT_EQ(d.describeColor(contour), "E468 Fine ");

    // The fill colour: its first filled path has attributes without a preset.
    doc->getImagePaths().clear();
    cPath filled = pathIn(red, false, 3);
    pathAttribute& a = filled.getAttributes();
    a.setForce(80);
    a.setSpeed(20);
    a.setPen(2);
    a.setPause(1);
    doc->getImagePaths().push_back(filled);
    const wxString described = d.describeColor(fill);
    EXPECT_TRUE(described.StartsWith("E488 80 E337 20 E489 ")) << described;
    EXPECT_TRUE(described.EndsWith("E490 2 (E491)")) << described;
    a.setPause(2);
    doc->getImagePaths().front() = filled;
    EXPECT_FALSE(d.describeColor(fill).Contains("E491"));

    // A first matching path without attributes: empty, whatever follows.
    doc->getImagePaths().push_front(pathIn(red, false, 4));
    EXPECT_EQ(d.describeColor(fill), "");
}

// The table finds every colour's first path in one walk; each row shows
// what the colour's own walk finds, on random documents where values repeat
// among colours and paths, with and without the set and contour flags.
TEST_F(ColorTable, RowsDescribeEachColoursFirstPath)
{
    startDoc();
    dlg_cut& d = open();
    d.initColorTable();
    std::mt19937 rng(777);
    auto value = [&] {
        CMYK_color v(rng() % 3, 0, rng() % 2, 0, rng() % 4 != 0);
        v.setContour(rng() % 4 == 0);
        return v;
    };
    const wxString presets[] = {"", "Fine", "E201"};
    for (int round = 0; round < 20; ++round) {
        tvList<_color>& colors = doc->getColorList();
        colors.clear();
        for (int i = 0; i < 8; ++i) {
            _color c;
            c.setID(UInt256(1) << i);
            c.setCMYK(value());
            c.setActive(rng() % 5 != 0);
            c.setContour(rng() % 2 == 0);
            colors.push_back(c);
        }
        tvList<cPath>& paths = doc->getImagePaths();
        paths.clear();
        for (int i = 0; i < 40; ++i) {
            cPath p = activeSquare(i, i, i + 1, i + 1);
            if (rng() % 3 != 0)
                p.setFill(value());
            if (rng() % 2 == 0)
                p.setStroke(value());
            if (rng() % 2 == 0) {
                pathAttribute& a = p.getAttributes();
                a.setToolPreset(presets[rng() % 3]);
                a.setForce(static_cast<int>(i));
                a.setPause(static_cast<int>(rng() % 3));
            }
            paths.push_back(p);
        }
        d.fillColorTable();
        std::vector<wxString> want;
        for (const _color& c : colors)
            if (c.isActive())
                want.push_back(d.describeColor(c));
        ASSERT_EQ(column(2), want) << "round " << round;
    }
}

// --- moving colours --------------------------------------------------------------------

// The paths of a document as tags (their x), in list order.
std::vector<int> tags(cTrelvic& doc)
{
    std::vector<int> out;
    for (const cPath& p : doc.getImagePaths())
        out.push_back(static_cast<int>(p.getNodes().front().getPoint().x));
    return out;
}

std::vector<std::int64_t> colourOrder(cTrelvic& doc)
{
    std::vector<std::int64_t> out;
    for (const _color& c : doc.getColorList())
        out.push_back(c.getCMYK().c);
    return out;
}

// The colours' and paths' order, as a plain transcription of the move:
// each colour in turn takes the first unplaced path of its colour to the end.
void plainMove(tvList<_color>& colors, tvList<cPath>& paths, const UInt256& moved, const UInt256& target)
{
    auto from = std::find_if(colors.begin(), colors.end(), [&](const _color& c) { return c.getID() == moved; });
    auto to = std::find_if(colors.begin(), colors.end(), [&](const _color& c) { return c.getID() == target; });
    colors.splice(to, colors, from);
    for (cPath& p : paths)
        p.setStatus(p.getStatus() & ~std::uint64_t(0x2));
    auto same = [](const CMYK_color& a, const CMYK_color& b) { return a.c == b.c && a.m == b.m && a.y == b.y; };
    for (const _color& c : colors) {
        for (;;) {
            auto it = std::find_if(paths.begin(), paths.end(), [&](const cPath& p) {
                if (p.getStatus() & 0x2)
                    return false;
                return (p.getStroke().set && same(p.getStroke(), c.getCMYK()))
                       || (p.getFill().set && same(p.getFill(), c.getCMYK()));
            });
            if (it == paths.end())
                break;
            it->setStatus(it->getStatus() | 0x2);
            paths.splice(paths.end(), paths, it);
        }
    }
    for (cPath& p : paths)
        p.setStatus(p.getStatus() & ~std::uint64_t(0x2));
}

TEST_F(ColorTable, MoveRegroupsThePathsInTheNewColourOrder)
{
    startDoc();
    const CMYK_color a(1, 0, 0, 0), x(2, 0, 0, 0), b(3, 0, 0, 0);
    tvList<_color>& colors = doc->getColorList();
    colors.clear();
    colors.push_back(colour(0, 1, 0, 0));        // A
    colors.push_back(colour(1, 2, 0, 0, false)); // X, inactive
    colors.push_back(colour(2, 3, 0, 0));        // B
    tvList<cPath>& paths = doc->getImagePaths();
    paths.push_back(pathIn(b, false, 10));
    paths.push_back(pathIn(a, false, 11));
    paths.push_back(pathIn(CMYK_color(9, 9, 9, 0), false, 12)); // no colour
    paths.push_back(pathIn(b, true, 13));
    cPath both = pathIn(a, false, 14);
    both.setStroke(CMYK_color(3, 0, 0, 7)); // B's stroke, another k
    paths.push_back(both);
    dlg_cut& d = open();
    d.moveColor(UInt256(1) << 2, UInt256(1) << 0); // B before A
    EXPECT_EQ(colourOrder(*doc), (std::vector<std::int64_t>{3, 1, 2}));
    // No colour first; B's paths (the one matching both goes with B, its
    // stroke first); then A's.
    EXPECT_EQ(tags(*doc), (std::vector<int>{12, 10, 13, 14, 11}));
    for (const cPath& p : paths)
        EXPECT_EQ(p.getStatus() & 0x2, 0u);
}

TEST_F(ColorTable, MoveMatchesThePlainTranscriptionOnRandomDocuments)
{
    startDoc();
    dlg_cut& d = open();
    std::mt19937 rng(4242);
    for (int round = 0; round < 20; ++round) {
        tvList<_color>& colors = doc->getColorList();
        colors.clear();
        const int n = 2 + round % 6;
        for (int i = 0; i < n; ++i)
            colors.push_back(colour(i, i + 1, 0, 0, rng() % 4 != 0));
        tvList<cPath>& paths = doc->getImagePaths();
        paths.clear();
        for (int i = 0; i < 60; ++i) {
            cPath p = pathIn(CMYK_color(rng() % (n + 2), 0, 0, 0), rng() % 2 == 0, i);
            if (rng() % 3 == 0)
                p.setStroke(CMYK_color(rng() % (n + 2), 0, 0, 0));
            paths.push_back(p);
        }
        tvList<_color> expectedColors = colors;
        tvList<cPath> expectedPaths = paths;
        const int moved = static_cast<int>(rng() % n);
        int target = static_cast<int>(rng() % n);
        if (target == moved)
            target = (moved + 1) % n;
        plainMove(expectedColors, expectedPaths, UInt256(1) << moved, UInt256(1) << target);
        d.moveColor(UInt256(1) << moved, UInt256(1) << target);
        std::vector<int> want;
        for (const cPath& p : expectedPaths)
            want.push_back(static_cast<int>(p.getNodes().front().getPoint().x));
        ASSERT_EQ(tags(*doc), want) << "round " << round;
    }
}

// Up on B's row and down on A's row both give B, A, X; the moved row stays
// selected; up on row 0 and down on the last row change nothing.
TEST_F(ColorTable, UpAndDownButtons)
{
    startDoc();
    for (bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        tvList<_color>& colors = doc->getColorList();
        colors.clear();
        colors.push_back(colour(0, 1, 0, 0));
        colors.push_back(colour(1, 2, 0, 0, false));
        colors.push_back(colour(2, 3, 0, 0));
        closeDialog();
        dlg_cut& d = open();
        d.initColorTable();
        auto* table = as<wxDataViewListCtrl>(dlg_cut::ID_COLOR_TABLE);
        ASSERT_EQ(table->GetItemCount(), 2);
        selectRow(up ? 1 : 0);
        EXPECT_EQ(d.getSelectedColorRow(), up ? 1 : 0);
        EXPECT_TRUE(d.getTimer()->IsRunning());
        d.getTimer()->Stop();
        press(up ? dlg_cut::ID_COLOR_UP : dlg_cut::ID_COLOR_DOWN);
        EXPECT_EQ(colourOrder(*doc), (std::vector<std::int64_t>{3, 1, 2}));
        EXPECT_EQ(d.getSelectedColorRow(), up ? 0 : 1);
        EXPECT_EQ(table->GetSelectedRow(), up ? 0 : 1);
        EXPECT_TRUE(d.getTimer()->IsRunning());
        d.getTimer()->Stop();
        // Now at the first (up) or last (down) row: nothing more happens.
        press(up ? dlg_cut::ID_COLOR_UP : dlg_cut::ID_COLOR_DOWN);
        EXPECT_EQ(colourOrder(*doc), (std::vector<std::int64_t>{3, 1, 2}));
        EXPECT_FALSE(d.getTimer()->IsRunning());
    }
}

// After a move the main frame rebuilds its colour bar and object manager.
TEST_F(ColorTable, MoveRefreshesTheMainFrame)
{
    startDoc();
    tvList<_color>& colors = doc->getColorList();
    colors.clear();
    colors.push_back(colour(0, 1, 0, 0));
    colors.push_back(colour(1, 3, 0, 0));
    frame = new TestFrame;
    dlg_cut& d = open();
    d.initColorTable();
    selectRow(1);
    press(dlg_cut::ID_COLOR_UP);
    EXPECT_EQ(frame->calls, (std::vector<std::string>{"refreshColorToolBar", "rebuildObjectManager"}));
}

// A page change and a selection in an empty table record -1; the
// cut-by-colour box enables Apply and restarts the preview after 100 ms.
TEST_F(ColorTable, PageChangeEmptyTableAndTheBox)
{
    startDoc();
    doc->getColorList().clear();
    dlg_cut& d = open();
    d.initColorTable();
    auto* table = as<wxDataViewListCtrl>(dlg_cut::ID_COLOR_TABLE);
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, table, wxDataViewItem());
    table->ProcessWindowEvent(select);
    EXPECT_EQ(d.getSelectedColorRow(), -1);

    d.enableApply(false);
    wxCommandEvent box(wxEVT_CHECKBOX, dlg_cut::ID_SORT_BY_COLOR);
    find(dlg_cut::ID_SORT_BY_COLOR)->ProcessWindowEvent(box);
    EXPECT_TRUE(find(dlg_cut::ID_APPLY)->IsEnabled());
    EXPECT_TRUE(d.getTimer()->IsRunning());
    EXPECT_EQ(d.getTimer()->GetInterval(), 100);

    auto* notebook = as<wxNotebook>(dlg_cut::ID_NOTEBOOK);
    notebook->ChangeSelection(1);
    wxBookCtrlEvent page(wxEVT_NOTEBOOK_PAGE_CHANGED, dlg_cut::ID_NOTEBOOK, 1, 0);
    page.SetEventObject(notebook);
    notebook->ProcessWindowEvent(page);
    EXPECT_EQ(d.getSelectedColorRow(), -1);
    EXPECT_EQ(d.getTimer()->GetInterval(), 500);
}

// The attributes button opens the path attributes dialog for the selected
// colour's paths: OK writes them into exactly those paths, Cancel into none,
// and no path keeps the mark the dialog was given.
TEST_F(ColorTable, AttributesButtonWritesTheSelectedColoursPaths)
{
    startDoc();
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        tvList<_color>& colors = doc->getColorList();
        colors.clear();
        colors.push_back(colour(0, 1, 0, 0));
        colors.push_back(colour(1, 2, 0, 0));
        tvList<cPath>& paths = doc->getImagePaths();
        paths.clear();
        paths.push_back(pathIn(CMYK_color(1, 0, 0, 0), false, 0));
        paths.push_back(pathIn(CMYK_color(2, 0, 0, 0), false, 2));
        paths.push_back(pathIn(CMYK_color(1, 0, 0, 0), false, 4));
        closeDialog();
        dlg_cut& d = open();
        d.initColorTable();
        auto* table = as<wxDataViewListCtrl>(dlg_cut::ID_COLOR_TABLE);
        ASSERT_EQ(table->GetItemCount(), 2);
        selectRow(0);
        wxString shown;
        {
            ModalAnswer answer([&](wxDialog& attributes) {
                shown = attributes.GetClassInfo()->GetClassName();
                if (auto* laps = dynamic_cast<wxSpinCtrl*>(attributes.FindWindow(1032)))
                    laps->SetValue(3);
                attributes.EndModal(ok ? wxID_OK : wxID_CANCEL);
            });
            press(dlg_cut::ID_COLOR_ATTRIBUTES);
        }
        d.getTimer()->Stop();
        EXPECT_EQ(shown, "dlg_setpathattributes");
        std::vector<int> laps;
        for (cPath& p : paths) {
            laps.push_back(p.hasAttributes() ? p.getAttributes().getNumLaps() : 0);
            EXPECT_FALSE(p.getStatus() & PathHighlighted);
        }
        EXPECT_EQ(laps, ok ? (std::vector<int>{3, 0, 3}) : (std::vector<int>{0, 0, 0}));
    }
}

// While the attributes dialog shows, exactly the colour's active paths are
// highlighted and the dialog starts from the first of them. A highlight
// left on another path before neither takes the attributes nor is lost;
// a colour without paths opens nothing.
TEST_F(ColorTable, AttributesLeaveEarlierHighlightsAlone)
{
    startDoc();
    tvList<_color>& colors = doc->getColorList();
    colors.clear();
    colors.push_back(colour(0, 1, 0, 0));
    colors.push_back(colour(1, 2, 0, 0));
    colors.push_back(colour(2, 3, 0, 0)); // no paths
    tvList<cPath>& paths = doc->getImagePaths();
    cPath inactive = pathIn(CMYK_color(1, 0, 0, 0), false, 0);
    inactive.getAttributes().setNumLaps(7);
    paths.push_back(inactive);
    cPath left = pathIn(CMYK_color(2, 0, 0, 0), false, 2);
    left.getStatus() |= PathHighlighted;
    paths.push_back(left);
    cPath firstOfA = pathIn(CMYK_color(1, 0, 0, 0), false, 4);
    firstOfA.getAttributes().setNumLaps(5);
    paths.push_back(firstOfA);
    paths.push_back(pathIn(CMYK_color(1, 0, 0, 0), false, 6));
    dlg_cut& d = open();
    d.initColorTable();
    // Switched off after opening, which marks the paths of active colours.
    paths.front().getStatus() &= ~std::uint64_t(PathActive);
    auto attributesOf = [&](int row) {
        selectRow(row);
        press(dlg_cut::ID_COLOR_ATTRIBUTES);
        d.getTimer()->Stop();
    };
    auto highlighted = [&] {
        std::vector<int> out;
        for (const cPath& p : paths)
            if (p.getStatus() & PathHighlighted)
                out.push_back(static_cast<int>(p.getNodes().front().getPoint().x));
        return out;
    };

    int opened = 0;
    std::vector<int> marked;
    int shownLaps = 0;
    {
        ModalAnswer answer([&](wxDialog& attributes) {
            ++opened;
            marked = highlighted();
            if (auto* laps = dynamic_cast<wxSpinCtrl*>(attributes.FindWindow(1032))) {
                shownLaps = laps->GetValue();
                laps->SetValue(3);
            }
            attributes.EndModal(wxID_OK);
        });
        attributesOf(0);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(marked, (std::vector<int>{4, 6}));
        EXPECT_EQ(shownLaps, 5);
        EXPECT_EQ(highlighted(), (std::vector<int>{2}));
        std::vector<int> laps;
        for (cPath& p : paths)
            laps.push_back(p.hasAttributes() ? p.getAttributes().getNumLaps() : 0);
        EXPECT_EQ(laps, (std::vector<int>{7, 0, 3, 3}));

        attributesOf(2);
        EXPECT_EQ(opened, 1) << "a colour without paths opens nothing";
        EXPECT_EQ(d.getSelectedColorRow(), 2);
        EXPECT_EQ(highlighted(), (std::vector<int>{2}));
    }
}

} // namespace
} // namespace trv::test

// Text that is not a number, typed into the number fields of the dialogs
// the main frame opens, and the dialog's OK or Cut clicked with the mouse:
// the dialog stays open with the field marked and says why (text 1220, or
// 1221 for an empty field); config.xml, the design and the cutter (a fake
// one on loopback TCP) see nothing of it. These fields used to read such a
// text as 0: the tile dialog refused it as a tile of 0 mm, the scale
// dialog closed on it without a word, and the GCC and Graphtec dialogs
// stored 0 and cut with it.

#include "tests/app/dialog_script.h"
#include "tests/app/frame_fixture.h"
#include "tests/document/design_shapes.h"
#include "tests/dlg/user_input.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"

#include "dlg/dlg_gcc.h"
#include "dlg/dlg_graphtec.h"
#include "dlg/dlg_metric.h"
#include "dlg/dlg_settings.h"
#include "dlg/dlg_signsize.h"
#include "dlg/dlg_tile.h"
#include "document/metrics_type.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "widgets/unit_spin_ctrl.h"

#include <wx/textctrl.h>

#include <cmath>
#include <sstream>
#include <string>

namespace trv::test {
namespace {

using namespace dialogs;

struct TypedRow {
    const char* name;
    int command;
    bool (*isTheDialog)(wxDialog&);
    int field;
    int action; // the button that takes the fields
    const char* typed;
    bool selectDesign = false;
    const char* told = nullptr; // the text told; null: 1221 when empty, else 1220
};

void PrintTo(const TypedRow& row, std::ostream* os)
{
    *os << row.name;
}

// What the dialogs could change in the document.
std::string describe(cTrelvic& doc)
{
    std::ostringstream out;
    out.precision(12);
    out << "tile " << doc.getSegmSize().x << "," << doc.getSegmSize().y << " overlap " << doc.getTileOverlap().x
        << "," << doc.getTileOverlap().y << " scale " << doc.getImageScale().x << "," << doc.getImageScale().y
        << " size " << doc.getUnscaledImageSize(true).x << "," << doc.getUnscaledImageSize(true).y << " media "
        << doc.getRollSize().x << "," << doc.getRollSize().y << " proportional " << doc.isResizeProportionally();
    return out.str();
}

class TypedNumbers : public FrameTest, public ::testing::WithParamInterface<TypedRow> {};

TEST_P(TypedNumbers, AreRefusedWhereTheyAreTypedAndChangeNothing)
{
    const TypedRow& row = GetParam();
    addEnglishTexts(1227);
    useStagedDrivers();
    FakeTcpCutter cutter;
    writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                    "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
                    + std::to_string(cutter.port())
                    + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY>"
                      "<SegmSizeX>600</SegmSizeX><SegmSizeY>500</SegmSizeY>"
                      "<TileOverlapX>10</TileOverlapX><TileOverlapY>12</TileOverlapY>"
                      "<GCC_UseMultipleCopies>1</GCC_UseMultipleCopies><GCC_XCopies>2</GCC_XCopies>"
                      "<GCC_RegThick>0.5</GCC_RegThick><GR_UseArray>1</GR_UseArray><GR_ArrayY>3</GR_ArrayY>"
                      "<GR_RegLength>8</GR_RegLength><ShowFeedDialog>0</ShowFeedDialog>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    addRectangle(doc, 0, 0, 200, 100, CMYK_color(200, 0, 0, 0, true, false));
    finishImportedDesign(doc);
    gui->saveConfig();
    const auto settingsBefore = configEntries(configPath());
    const std::string designBefore = describe(doc);
    if (row.selectDesign)
        doc.selectAll(true);
    messages.clear();

    DialogScript script;
    int opened = 0;
    bool stayed = false;
    int focused = 0;
    script.act = [&](wxDialog& d) {
        if (!row.isTheDialog(d)) {
            d.EndModal(wxID_CANCEL);
            return;
        }
        ++opened;
        [&] {
            auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(row.field));
            wxWindow* action = d.FindWindow(row.action);
            ASSERT_TRUE(field && action);
            d.Raise();
            settle();
            ASSERT_TRUE(typeInto(*field, row.typed));
            ASSERT_TRUE(clickOn(*action));
            settle(200);
        }();
        stayed = d.IsModal();
        focused = wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : 0;
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    };
    wxCommandEvent event(wxEVT_MENU, row.command);
    gui->ProcessWindowEvent(event);
    if (row.selectDesign)
        doc.selectAll(false);

    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(focused, row.field);
    const bool empty = wxString(row.typed).Strip(wxString::both).empty();
    EXPECT_EQ(messages, std::vector<wxString>({row.told ? row.told : empty ? "E1221" : "E1220"}));
    expectEntriesKept(settingsBefore, configPath());
    EXPECT_EQ(describe(doc), designBefore);
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(cutter.received(), "");
}

INSTANTIATE_TEST_SUITE_P(
    EveryField, TypedNumbers,
    ::testing::Values(
        TypedRow{"TileSizeEmpty", ID_TILE_DIALOG, is<dlg_tile>, dlg_tile::ID_TILE_X, wxID_OK, ""},
        TypedRow{"TileSizeWords", ID_TILE_DIALOG, is<dlg_tile>, dlg_tile::ID_TILE_X, wxID_OK, "abc"},
        TypedRow{"TileSizeNumberThenWords", ID_TILE_DIALOG, is<dlg_tile>, dlg_tile::ID_TILE_Y, wxID_OK, "12abc"},
        TypedRow{"TileSizeBeyondADouble", ID_TILE_DIALOG, is<dlg_tile>, dlg_tile::ID_TILE_X, wxID_OK, "1e400"},
        TypedRow{"TileSizeAsAPercentage", ID_TILE_DIALOG, is<dlg_tile>, dlg_tile::ID_TILE_X, wxID_OK, "50 %", false,
                 "E1226"},
        TypedRow{"TileOverlapWords", ID_TILE_DIALOG, is<dlg_tile>, dlg_tile::ID_OVERLAP_X, wxID_OK, "abc"},
        TypedRow{"SignWidthWords", ID_SIGN_SIZE, is<dlg_signsize>, dlg_signsize::ID_WIDTH, wxID_OK, "abc"},
        TypedRow{"SignWidthEmpty", ID_SIGN_SIZE, is<dlg_signsize>, dlg_signsize::ID_WIDTH, wxID_OK, " "},
        TypedRow{"ScaleWidthWords", ID_SCALE_DIALOG, is<dlg_metric>, dlg_metric::ID_NEW_WIDTH, wxID_OK, "abc", true},
        TypedRow{"ScalePercentEmpty", ID_SCALE_DIALOG, is<dlg_metric>, dlg_metric::ID_PERCENT, wxID_OK, "", true},
        // A length where a percentage or a count is wanted is told by the
        // unit the field takes, not as "not a number".
        TypedRow{"ScalePercentInCentimetres", ID_SCALE_DIALOG, is<dlg_metric>, dlg_metric::ID_PERCENT, wxID_OK,
                 "10 cm", true, "E1226"},
        TypedRow{"GraphtecRowsInMillimetres", ID_GRAPHTEC_CONTOUR_CUT, is<dlg_graphtec>, dlg_graphtec::ID_ROWS,
                 dlg_graphtec::ID_CUT, "3 mm", false, "E1227"},
        TypedRow{"GccMarkThicknessWords", ID_GCC_CONTOUR_CUT, is<dlg_gcc>, dlg_gcc::ID_MARK_THICKNESS,
                 dlg_gcc::ID_CUT, "abc"},
        TypedRow{"GccCopiesNotWhole", ID_GCC_CONTOUR_CUT, is<dlg_gcc>, dlg_gcc::ID_COPIES_X, dlg_gcc::ID_CUT, "2.5"},
        TypedRow{"GraphtecDistanceBeyondADouble", ID_GRAPHTEC_CONTOUR_CUT, is<dlg_graphtec>,
                 dlg_graphtec::ID_DISTANCE_X, dlg_graphtec::ID_CUT, "1e400"},
        TypedRow{"GraphtecRowsEmpty", ID_GRAPHTEC_CONTOUR_CUT, is<dlg_graphtec>, dlg_graphtec::ID_ROWS,
                 dlg_graphtec::ID_CUT, ""}),
    [](const ::testing::TestParamInfo<TypedRow>& info) { return std::string(info.param.name); });

// A length typed with a unit, into a text field or a unit spin field, and
// OK clicked: the length is read in the unit typed, whatever the fields
// show, and a text that is no length changes nothing. The unit spin fields
// (weed-frame distance, laser offset) took the digits of "10cm", "3.5 in"
// and "12abc" in their own unit without a word (their key filter swallowed
// the letters); "100mm" over a sign 100 inches wide closed the sign-size
// dialog without a word and kept the 100 inches.
struct LengthRow {
    const char* name;
    int metrics; // the display unit
    int command;
    bool (*isTheDialog)(wxDialog&);
    int field; // a text field or a unit spin field
    const char* typed;
    const char* key; // the config.xml key it is stored under; null: the design's width
    double mm;       // what is stored then
};

void PrintTo(const LengthRow& row, std::ostream* os)
{
    *os << row.name;
}

class TypedLengths : public FrameTest, public ::testing::WithParamInterface<LengthRow> {};

TEST_P(TypedLengths, AreReadInTheUnitTyped)
{
    const LengthRow& row = GetParam();
    addEnglishTexts(1227);
    writeConfigKeys("<MetricsType>" + std::to_string(row.metrics)
                    + "</MetricsType><ResizeProportionally>0</ResizeProportionally>"
                      "<MaxWeedFrameDistance>2</MaxWeedFrameDistance><LaserXOffset>7</LaserXOffset>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    addRectangle(doc, 0, 0, 2540, 100, CMYK_color(200, 0, 0, 0, true, false));
    finishImportedDesign(doc);
    messages.clear();

    DialogScript script;
    bool closed = false;
    script.act = [&](wxDialog& d) {
        if (!row.isTheDialog(d)) {
            d.EndModal(wxID_CANCEL);
            return;
        }
        [&] {
            wxWindow* window = d.FindWindow(row.field);
            auto* spin = dynamic_cast<tvUnitSpinCtrl*>(window);
            wxTextCtrl* field = spin ? spin->getTextCtrl() : dynamic_cast<wxTextCtrl*>(window);
            ASSERT_TRUE(field);
            d.Raise();
            settle();
            ASSERT_TRUE(typeInto(*field, row.typed));
            ASSERT_TRUE(clickOn(*d.FindWindow(wxID_OK)));
            settle(200);
        }();
        closed = !d.IsModal();
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    };
    wxCommandEvent event(wxEVT_MENU, row.command);
    gui->ProcessWindowEvent(event);

    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.empty()) << messages.front();
    if (row.key) {
        const auto stored = configEntries(configPath());
        double value = NAN;
        ASSERT_TRUE(stored.count(row.key) && wxString::FromUTF8(stored.at(row.key)).ToCDouble(&value)) << row.key;
        EXPECT_NEAR(value, row.mm, 1e-6) << row.key;
    } else {
        EXPECT_NEAR(doc.getUnscaledImageSize(true).x, row.mm, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryField, TypedLengths,
    ::testing::Values(
        LengthRow{"SignWidthInMillimetresWhereInchesAreShown", METRICS_INCH, ID_SIGN_SIZE, is<dlg_signsize>,
                  dlg_signsize::ID_WIDTH, "100mm", nullptr, 100},
        LengthRow{"LaserOffsetInCentimetres", METRICS_MILLIMETRE, ID_SETTINGS, is<dlg_settings>, dlg_settings::ID_LASER_X,
                  "10cm", "LaserXOffset", 100},
        LengthRow{"WeedFrameDistanceInInches", METRICS_MILLIMETRE, ID_TILE_DIALOG, is<dlg_tile>,
                  dlg_tile::ID_WEED_FRAME_DISTANCE, "3.5 in", "MaxWeedFrameDistance", 88.9},
        LengthRow{"LaserOffsetNumberThenWordsIsNotTaken", METRICS_MILLIMETRE, ID_SETTINGS, is<dlg_settings>,
                  dlg_settings::ID_LASER_X, "12abc", "LaserXOffset", 7}),
    [](const ::testing::TestParamInfo<LengthRow>& info) { return std::string(info.param.name); });

// What a user may type is taken: the unit after the number, a decimal
// comma, "-0" as 0. Through the tile dialog's fields, typed and clicked.
class TypedNumbersTaken : public FrameTest {};

TEST_F(TypedNumbersTaken, ByTheTileDialogWithTheirUnitAndACommaUnderAGermanLocale)
{
    CommaLocale comma; // the process's numbers as a German desktop has them, where there is one
    addEnglishTexts(1221);
    writeConfigKeys("<SegmSizeX>600</SegmSizeX><SegmSizeY>500</SegmSizeY>"
                    "<TileOverlapX>10</TileOverlapX><TileOverlapY>12</TileOverlapY>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    addRectangle(doc, 0, 0, 2000, 100, CMYK_color(200, 0, 0, 0, true, false));
    finishImportedDesign(doc);
    messages.clear();
    DialogScript script;
    script.act = [&](wxDialog& d) {
        [&] {
            for (const auto& [id, typed] :
                 {std::pair{dlg_tile::ID_TILE_X, " 250 mm"}, std::pair{dlg_tile::ID_TILE_Y, "300,5MM"},
                  std::pair{dlg_tile::ID_OVERLAP_X, "-0"}, std::pair{dlg_tile::ID_OVERLAP_Y, "2,25"}}) {
                auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(id));
                ASSERT_TRUE(field && typeInto(*field, typed)) << typed;
            }
            ASSERT_TRUE(clickOn(*d.FindWindow(wxID_OK)));
            settle(200);
        }();
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    };
    wxCommandEvent event(wxEVT_MENU, ID_TILE_DIALOG);
    gui->ProcessWindowEvent(event);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(doc.getSegmSize(), tvPoint(250, 300.5));
    EXPECT_EQ(doc.getTileOverlap(), tvPoint(0, 2.25));
    EXPECT_FALSE(std::signbit(doc.getTileOverlap().x)) << "-0 is stored as 0";
}

} // namespace
} // namespace trv::test

// The tile settings dialog: what it shows from the document and config.xml,
// the overlap copy, the mounting-frame box, and what OK writes.

#include "dlg/dlg_tile.h"
#include "model/tiles.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/dlg/user_input.h"
#include "widgets/spin_ctrl_double.h"

#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_tile;

// Tile size 600 x 1000, overlap 10 / 12, mounting frame on, the distances
// 7.5 and 4, and keys of other owners.
const std::string kTileKeys = "<SegmSizeX>600.000000</SegmSizeX>\n<SegmSizeY>1000.000000</SegmSizeY>\n"
                              "<TileOverlapX>10.000000</TileOverlapX>\n<TileOverlapY>12.000000</TileOverlapY>\n"
                              "<UseMountingFrame>1</UseMountingFrame>\n"
                              "<MaxWeedFrameDistance>7.500000</MaxWeedFrameDistance>\n"
                              "<MountingFrameDistance>4.000000</MountingFrameDistance>\n"
                              "<PassMarkSize>5.000000</PassMarkSize>\n<Port>/dev/ttyUSB0</Port>\n";

class TileDialog : public DialogTest {
protected:
    // Opens the dialog as the tile command does and answers it.
    static int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer)
    {
        ModalAnswer hook(answer);
        dlg_tile dialog(nullptr, wxID_ANY, doc._TR(254), wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxCLOSE_BOX, &doc);
        return dialog.ShowModal();
    }

    static tvSpinCtrlDouble* spin(wxDialog& d, int id) { return dynamic_cast<tvSpinCtrlDouble*>(d.FindWindow(id)); }
    static void setSpin(wxDialog& d, int id, double value)
    {
        tvSpinCtrlDouble* field = spin(d, id);
        ASSERT_NE(field, nullptr) << id;
        field->setValue(value);
    }
};

TEST_F(TileDialog, ShowsTheSettingsWithTheYOverlapStanding)
{
    cTrelvic& doc = startDocument(kTileKeys);
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(shown(d, dlg_tile::ID_TILE_X), "600.00 mm");
        EXPECT_EQ(shown(d, dlg_tile::ID_TILE_Y), "1000.00 mm");
        EXPECT_EQ(shown(d, dlg_tile::ID_OVERLAP_X), "10.00 mm");
        EXPECT_EQ(shown(d, dlg_tile::ID_OVERLAP_Y), "12.00 mm") << "written after the x overlap's copy";
        ASSERT_NE(spin(d, dlg_tile::ID_WEED_FRAME_DISTANCE), nullptr);
        EXPECT_DOUBLE_EQ(spin(d, dlg_tile::ID_WEED_FRAME_DISTANCE)->getValue(), 7.5);
        EXPECT_DOUBLE_EQ(spin(d, dlg_tile::ID_MOUNTING_FRAME_DISTANCE)->getValue(), 4.0);
        EXPECT_EQ(spin(d, dlg_tile::ID_MOUNTING_FRAME_DISTANCE)->getMin(), -100.0);
        EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d.FindWindow(dlg_tile::ID_MOUNTING_FRAME))->GetValue());
        click(d, wxID_CANCEL);
    });
}

TEST_F(TileDialog, InInchesValuesAndRangesAreConverted)
{
    cTrelvic& doc = startDocument(kTileKeys, 2);
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(shown(d, dlg_tile::ID_TILE_X), "23.6220 \"");
        EXPECT_EQ(shown(d, dlg_tile::ID_OVERLAP_Y), "0.4724 \"");
        tvSpinCtrlDouble* weed = spin(d, dlg_tile::ID_WEED_FRAME_DISTANCE);
        ASSERT_NE(weed, nullptr);
        EXPECT_DOUBLE_EQ(weed->getValue(), 0.2953);
        EXPECT_DOUBLE_EQ(weed->getMax(), 100 / 25.4);
        EXPECT_DOUBLE_EQ(weed->getIncrement(), 0.1 / 25.4);
        EXPECT_DOUBLE_EQ(spin(d, dlg_tile::ID_MOUNTING_FRAME_DISTANCE)->getMin(), -100 / 25.4);
        click(d, wxID_CANCEL);
    });
}

TEST_F(TileDialog, OkWritesTheDistancesAndTheDocumentsTileValues)
{
    cTrelvic& doc = startDocument(kTileKeys);
    const int result = run(doc, [&](wxDialog& d) {
        type(d, dlg_tile::ID_TILE_X, "500");
        type(d, dlg_tile::ID_TILE_Y, "750,5");
        type(d, dlg_tile::ID_OVERLAP_X, "7");
        EXPECT_EQ(shown(d, dlg_tile::ID_OVERLAP_Y), "7.00 mm") << "the x overlap is copied";
        type(d, dlg_tile::ID_OVERLAP_Y, "3");
        setSpin(d, dlg_tile::ID_WEED_FRAME_DISTANCE, 12.5);
        setSpin(d, dlg_tile::ID_MOUNTING_FRAME_DISTANCE, -5); // stored as 0
        click(d, wxID_OK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc.getSegmSize(), tvPoint(500, 750.5));
    EXPECT_EQ(doc.getTileOverlap(), tvPoint(7, 3));
    EXPECT_EQ(configValue("MaxWeedFrameDistance"), "12.500000");
    EXPECT_EQ(configValue("MountingFrameDistance"), "0.000000");
    // Every other key as it was: the document writes its own after the dialog.
    EXPECT_EQ(configValue("SegmSizeX"), "600.000000");
    EXPECT_EQ(configValue("TileOverlapX"), "10.000000");
    EXPECT_EQ(configValue("Port"), "/dev/ttyUSB0");
    EXPECT_EQ(configValue("PassMarkSize"), "5.000000");
    for (const auto& entry : std::filesystem::directory_iterator(userDir()))
        EXPECT_TRUE(entry.path().filename() == "config.xml" || entry.is_directory())
            << "left behind: " << entry.path();
}

TEST_F(TileDialog, MountingFrameBoxActsAtOnceAndCancelKeepsIt)
{
    cTrelvic& doc = startDocument(kTileKeys);
    ASSERT_TRUE(doc.isUseMountingFrame());
    const int result = run(doc, [&](wxDialog& d) {
        tick(d, dlg_tile::ID_MOUNTING_FRAME, false);
        type(d, dlg_tile::ID_TILE_X, "100");
        click(d, wxID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(doc.isUseMountingFrame());
    EXPECT_EQ(doc.getSegmSize(), tvPoint(600, 1000)) << "cancel takes nothing else back";
}

// Regression: OK with a tile size of 0 was saved, and every later cut refused.
TEST_F(TileDialog, OkWithATileSizeOfZeroOrLessStaysOpen)
{
    for (const char* bad : {"0", "", "-20", "abc"}) {
        SCOPED_TRACE(bad);
        cTrelvic& doc = startDocument(kTileKeys);
        bool stayed = false;
        run(doc, [&](wxDialog& d) {
            type(d, dlg_tile::ID_TILE_Y, bad);
            click(d, wxID_OK);
            stayed = d.IsModal();
            click(d, wxID_CANCEL);
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(doc.getSegmSize(), tvPoint(600, 1000));
        EXPECT_EQ(configValue("MaxWeedFrameDistance"), "7.500000");
    }
}

// Typed in and clicked as a user does, with texts that tell the refusals
// apart. A negative overlap (-20 mm) used to be taken and saved: the whole
// design became one tile that was never cut, and the cut said to switch on
// tiles, which could not be done. It is refused where it is typed, with the
// focus on it and the words the main frame's check before a cut uses. The
// dialog's own rule refused an overlap as large as the tile even where the
// cut takes it (a design in one tile has no overlap): now it refuses what
// the tile grid refuses, nothing else.
struct OverlapCase {
    const char* name;
    double designWidth; // mm (x 400 mm); 0: no design
    const char* x;
    const char* y;
    long refusal; // text number; 0: taken
    int focusOn;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class TileDialogOverlap : public TileDialog, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(TileDialogOverlap, IsRefusedWhereItIsTypedOnlyWhenTheCutRefusesIt)
{
    const OverlapCase& c = GetParam();
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1207));
    cTrelvic& doc = startDocument(kTileKeys);
    if (c.designWidth > 0) {
        addRectangle(doc, 0, 0, c.designWidth, 400);
        finishImportedDesign(doc);
    }
    messages.clear();
    bool stayed = false;
    int focused = 0;
    const int result = run(doc, [&](wxDialog& d) {
        [&] {
            ASSERT_TRUE(trv::test::typeInto(*text(d, dlg_tile::ID_OVERLAP_X), c.x));
            ASSERT_TRUE(trv::test::typeInto(*text(d, dlg_tile::ID_OVERLAP_Y), c.y));
            ASSERT_TRUE(clickOn(*d.FindWindow(wxID_OK)));
        }();
        stayed = d.IsModal();
        focused = wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : 0;
        if (stayed)
            click(d, wxID_CANCEL);
    });
    if (c.refusal) {
        EXPECT_TRUE(stayed);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(focused, c.focusOn);
        EXPECT_EQ(messages, std::vector<wxString>({wxString::Format("E%ld", c.refusal)}));
        EXPECT_EQ(doc.getTileOverlap(), tvPoint(10, 12));
        EXPECT_EQ(doc.getSegmSize(), tvPoint(600, 1000));
        EXPECT_EQ(configValue("MaxWeedFrameDistance"), "7.500000");
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(doc.getTileOverlap(), tvPoint(std::stod(c.x), std::stod(c.y)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    TypedOverlaps, TileDialogOverlap,
    ::testing::Values(
        OverlapCase{"NegativeWithoutADesign", 0, "-20", "-20", cTiles::TEXT_NEGATIVE_OVERLAP, dlg_tile::ID_OVERLAP_X},
        OverlapCase{"NegativeAlongY", 2000, "5", "-0.5", cTiles::TEXT_NEGATIVE_OVERLAP, dlg_tile::ID_OVERLAP_Y},
        OverlapCase{"AsLargeAsTheTileOnADesignOfManyTiles", 2000, "600", "5", cTiles::TEXT_SEGMENT_TOO_SMALL,
                    dlg_tile::ID_TILE_X},
        OverlapCase{"AsLargeAsTheTileOnADesignInOneTile", 300, "600", "1200", 0, 0},
        OverlapCase{"ZeroOnADesignOfManyTiles", 2000, "0", "0", 0, 0},
        OverlapCase{"LargeButLeavingRoomForTiles", 2000, "280", "5", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A tile size the cut refuses used to be taken without a word, and every
// later cut then said that no tile could be cut. Typed and clicked as a
// user does, with a design of 20 m x 40 cm and the settings above (weed
// frame 7.5 mm, overlap 10 / 12 mm, mounting frame of 4 mm on): OK keeps
// the dialog open with the words the cut would use and changes nothing; a
// size the cut takes is taken.
struct GridCase {
    const char* name;
    const char* tileX;
    const char* tileY;
    long refusal; // text number; 0: taken
};

class TileDialogGrid : public TileDialog, public ::testing::WithParamInterface<GridCase> {};

TEST_P(TileDialogGrid, ATileSizeTheCutRefusesIsRefusedWhereItIsTyped)
{
    const GridCase& c = GetParam();
    cTrelvic& doc = startDocument(kTileKeys);
    addRectangle(doc, 0, 0, 20000, 400);
    finishImportedDesign(doc);
    messages.clear();
    bool stayed = false;
    const int result = run(doc, [&](wxDialog& d) {
        [&] {
            ASSERT_TRUE(trv::test::typeInto(*text(d, dlg_tile::ID_TILE_X), c.tileX));
            ASSERT_TRUE(trv::test::typeInto(*text(d, dlg_tile::ID_TILE_Y), c.tileY));
            ASSERT_TRUE(clickOn(*d.FindWindow(wxID_OK)));
        }();
        stayed = d.IsModal();
        if (stayed)
            click(d, wxID_CANCEL);
    });
    if (c.refusal) {
        EXPECT_TRUE(stayed);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(messages, std::vector<wxString>({doc._TR(c.refusal)}));
        EXPECT_EQ(doc.getSegmSize(), tvPoint(600, 1000));
        EXPECT_EQ(configValue("MaxWeedFrameDistance"), "7.500000");
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(doc.getSegmSize(), tvPoint(std::stod(c.tileX), std::stod(c.tileY)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    TypedTileSizes, TileDialogGrid,
    ::testing::Values(GridCase{"OneMillimetre", "1", "1000", cTiles::TEXT_SEGMENT_TOO_SMALL},
                      GridCase{"NoRoomInsideTheFrames", "40", "1000", cTiles::TEXT_SEGMENT_TOO_SMALL},
                      GridCase{"MoreTilesThanAGridHolds", "60", "1000", cTiles::TEXT_TOO_MANY_TILES},
                      GridCase{"TakenByTheCut", "600", "1000", 0}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST_F(TileDialog, AConfigThatDoesNotLoadIsNotWrittenOver)
{
    cTrelvic& doc = startDocument(kTileKeys);
    const std::string broken = "<?xml version=\"1.0\"?>\n<Config><SegmSizeX>6";
    const int result = run(doc, [&](wxDialog& d) {
        writeFile(configPath(), broken);
        click(d, wxID_OK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(readFile(configPath()), broken);
}

} // namespace
} // namespace trv::test

// The cut dialog's settings record: what it loads from config.xml, what it
// writes back (and what it leaves alone), and the refusal to write over a
// config.xml that does not load.

#include "dlg/dlg_cut_settings.h"
#include "model/xml.h"
#include "tests/support/test_env.h"

#include <string>

namespace trv::test {
namespace {

using dialogs::_cutSettings;

class CutSettings : public TempDirTest {
protected:
    wxString configWith(const std::string& body)
    {
        writeFile(path("config.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" + body + "</Config>\n");
        return wxPath("config.xml");
    }
};

// Without any key the record keeps its defaults; CutPage, ShowFeedDialog,
// ExtraTestFeed and RollBackX among them as false and 0.
TEST_F(CutSettings, EmptyConfigGivesTheDefaults)
{
    _cutSettings s;
    s.load(configWith("<Other>1</Other>"));
    EXPECT_EQ(s.NumLaps, 1);
    EXPECT_EQ(s.NumLapsPassMarken, 1);
    EXPECT_TRUE(s.Rotate90);
    EXPECT_TRUE(s.SwitchOpenPathsLap);
    EXPECT_FALSE(s.CutPage);
    EXPECT_FALSE(s.ShowFeedDialog);
    EXPECT_EQ(s.ExtraTestFeed, 0.0);
    EXPECT_EQ(s.RollBackX, 0.0);
    EXPECT_EQ(s.TileDistance, 0.0);
    EXPECT_EQ(s.Pen, 0);
    EXPECT_TRUE(s.CutterPreset.empty());
    EXPECT_FALSE(s.WeedFrame);

    // A missing file and a file that does not load leave them too.
    _cutSettings missing;
    missing.load(wxPath("nothing.xml"));
    EXPECT_EQ(missing.NumLaps, 1);
    writeFile(path("broken.xml"), "<Config><NumLaps>4</NumLaps>");
    _cutSettings broken;
    broken.load(wxPath("broken.xml"));
    EXPECT_EQ(broken.NumLaps, 1);
}

struct LapsCase {
    const char* name;
    const char* element;
    int expected;
};

void PrintTo(const LapsCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutSettingsLaps : public CutSettings, public ::testing::WithParamInterface<LapsCase> {};

// The store's rules, then the bounds of a cut (1 to 100 laps): a count
// beyond them used to reach the test cut as it stood.
TEST_P(CutSettingsLaps, NumLapsFollowsTheStoreRulesWithinTheCutsBounds)
{
    _cutSettings s;
    s.load(configWith(GetParam().element));
    EXPECT_EQ(s.NumLaps, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, CutSettingsLaps,
                         ::testing::Values(LapsCase{"Cleared", "<NumLaps>-</NumLaps>", 1},
                                           LapsCase{"EmptyWithDefault", "<NumLaps default=\"3\"/>", 3},
                                           LapsCase{"EmptyWithoutDefault", "<NumLaps/>", 1},
                                           LapsCase{"Number", "<NumLaps>4</NumLaps>", 4},
                                           LapsCase{"Endless", "<NumLaps>2147483647</NumLaps>", 100},
                                           LapsCase{"Negative", "<NumLaps>-5</NumLaps>", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A spacing the cut refuses keeps the one in effect, as does a tool
// preset's lap count beyond the cut's bounds.
TEST_F(CutSettings, ValuesNoCutTakesAreNotTaken)
{
    _cutSettings s;
    s.TileDistance = 2;
    s.load(configWith("<TileDistance>99999999</TileDistance><NumLapsPassMarken>0</NumLapsPassMarken>"));
    EXPECT_EQ(s.TileDistance, 2.0);
    EXPECT_EQ(s.NumLapsPassMarken, 1);
    s.load(configWith("<TileDistance>100</TileDistance>"));
    EXPECT_EQ(s.TileDistance, 100.0);

    writeFile(path("tool_presets.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets><preset name=\"E\">"
                                        "<NumLaps>2147483647</NumLaps><NumLapsPassMarken>-1</NumLapsPassMarken>"
                                        "</preset></presets>\n");
    xml store;
    ASSERT_TRUE(store.open(wxPath("tool_presets.xml")));
    store.getRoot();
    store.traverse(wxS("presets"));
    store.traverse(wxS("preset"), wxS("name"), wxS("E"));
    s.readToolPreset(store);
    EXPECT_EQ(s.NumLaps, 100);
    EXPECT_EQ(s.NumLapsPassMarken, 1);
}

// Every value read, saved over a prepared config.xml: the 45 keys in their
// order with six decimals for lengths, the unsaved keys and other owners'
// keys as they were (golden file).
TEST_F(CutSettings, SaveWritesTheSavedKeysAndKeepsTheRest)
{
    const wxString file = configWith("\n  <FirstTime>0</FirstTime>\n  <PlotterName>A-1</PlotterName>\n"
                                     "  <Manufacturer>Alpha</Manufacturer>\n  <DeviceType>5</DeviceType>\n"
                                     "  <RollBackX>12.5</RollBackX>\n  <ShowFeedDialog>1</ShowFeedDialog>\n"
                                     "  <Rotate90>0</Rotate90>\n  <SpoolerIP>10.0.0.9</SpoolerIP>\n"
                                     "  <SpoolerPort>3500</SpoolerPort>\n  <NumLaps>2</NumLaps>\n"
                                     "  <SegmSizeX>600.000000</SegmSizeX>\n");
    _cutSettings s;
    s.load(file);
    EXPECT_EQ(s.Manufacturer, "Alpha");
    EXPECT_EQ(s.DeviceType, 5);
    EXPECT_EQ(s.RollBackX, 12.5);
    EXPECT_FALSE(s.Rotate90);
    // Values the unsaved keys must not carry into the file.
    s.PlotterName = "B-2";
    s.DeviceType = 1;
    s.Rotate90 = true;
    s.SpoolerIP = "changed";
    s.ShowFeedDialog = false;
    s.CutPressure = 120;
    s.TileDistance = 2.5;
    s.SortXY = 1;
    s.StepByStep = tvPoint(400, 300.25);
    s.Pen = 5;
    s.CutterPreset = "Shop & <big>";
    s.SpoolerStatus = "On hold";
    s.PreviewBlack = true;
    ASSERT_TRUE(s.save(file));
    EXPECT_EQ(readFile(path("config.xml")), readFile(fixture("dlg/cut_settings_saved.xml")));

    _cutSettings again;
    again.load(file);
    EXPECT_EQ(again.CutterPreset, "Shop & <big>");
    EXPECT_EQ(again.StepByStep.y, 300.25);
    EXPECT_EQ(again.PlotterName, "A-1");
}

// A config.xml that does not load is not written over, nor is a missing one
// made.
TEST_F(CutSettings, SaveRefusesAnUnreadableConfig)
{
    const std::string broken = "<Config><NumLaps>4</NumLaps>";
    writeFile(path("config.xml"), broken);
    _cutSettings s;
    s.NumLaps = 7;
    EXPECT_FALSE(s.save(wxPath("config.xml")));
    EXPECT_EQ(readFile(path("config.xml")), broken);
    EXPECT_FALSE(s.save(wxPath("missing.xml")));
    EXPECT_FALSE(std::filesystem::exists(path("missing.xml")));
}

} // namespace
} // namespace trv::test

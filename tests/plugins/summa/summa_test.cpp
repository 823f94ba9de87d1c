// The Summa plug-in without a window: commands and resolution from the
// machine setup, the setup block, attribute-set texts, lists and XML, and the
// host's config.xml as it reads and writes it.

#include "plugins/summa/summa_plugin.h"

#include "tests/plugins/plugin_fixture.h"

#include <wx/xml/xml.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using trv::SummaPlugin;
using trv::test::ConfigKeys;

// Checks the plug-in by writing its inputs, the host's config.xml and driver elements in XML, and
// comparing the texts it hands back. The machine setup in the file decides the command words, the
// resolution and the setup block. An imported set is kept in a list under its id and gives its own
// block and a text for tool, pressure and speed, worded for the language and addressing of that
// setup. A test that rewrites the file between two such texts asks for the job header in between,
// since that is where the file is looked at again. The constants build on each other, so their
// order matters.
const std::string kEsc = "\x1b";

class SummaTest : public trv::test::PluginTest<SummaPlugin> {
protected:
    void setup(int usesoftware, int emulation, int dmpl)
    {
        writeConfig({{"Summa_setupusesoftware", std::to_string(usesoftware)},
                     {"Summa_setupemulation", std::to_string(emulation)},
                     {"Summa_setupdmpl", std::to_string(dmpl)}});
    }
    // The import recognises its elements by the driver attribute, so it is put in front here and
    // the tests need to name settings alone. Calling this twice with one id does not replace the
    // first set.
    void importSet(unsigned long id, const ConfigKeys& attributes)
    {
        ConfigKeys withDriver = attributes;
        withDriver.insert(withDriver.begin(), {"driver", "Summa"});
        auto node = element(withDriver);
        plugin->importAttributesFromXML(node.get(), id);
    }
    std::string command(const char* key) { return plugin->getCommand(key).utf8_string(); }
    std::string text(unsigned long id) { return plugin->getAttributesParameters(id).utf8_string(); }
};

// The attributes of a set with usesoftware on and the record's defaults.
ConfigKeys defaultSet(ConfigKeys changes = {})
{
    // The same eighteen settings that the panel exports. A change overwrites the entry of the same
    // name, and the later one stands if a name is given twice. A name that isn't in the list is
    // dropped silently, so a series can't be given this way.
    ConfigKeys keys = {{"usesoftware", "1"},     {"tool", "0"},           {"speed", "800"},
                       {"pressure", "50"},       {"flexcut", "0"},        {"flexfullpressure", "70"},
                       {"flexcutlength", "3.6"}, {"flexpressure", "30"},  {"flexlength", "0.475"},
                       {"flexspeed", "0"},       {"configuser", "0"},     {"pouncegap", "1.0"},
                       {"bladeoffset", "0.43"},  {"turbocut", "1"},       {"opticut", "0"},
                       {"panelling", "0"},       {"panellingsize", "500"}, {"panelreplot", "0"}};
    for (const auto& [k, v] : changes)
        for (auto& [key, value] : keys)
            if (key == k)
                value = v;
    return keys;
}

// --- identity ----------------------------------------------------------------------------

TEST_F(SummaTest, IdentityAndWhatItIgnores)
{
    EXPECT_EQ(plugin->getName(), "Summa");
    EXPECT_EQ(plugin->getAttributesTabName(), "Driver settings");
    EXPECT_EQ(plugin->getSetupTabName(), "Driver setup");
    EXPECT_TRUE(plugin->hasAttributesPanel());
    EXPECT_TRUE(plugin->hasSetupPanel());
    double w = 3, h = 4;
    EXPECT_FALSE(plugin->pollVinylSize(w, h, true));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    plugin->setCropmarks("X");
    plugin->setSpoolerDevice("Y");
    EXPECT_EQ(plugin->getSetupParameters(), "");
}

// --- commands and resolution ----------------------------------------------------------------

TEST_F(SummaTest, WithoutAnyFile)
{
    EXPECT_EQ(command("Initialise"), ";:ECN A U");
    EXPECT_EQ(command("Emulation"), "1");
    EXPECT_EQ(command("Terminator"), " ");
    EXPECT_DOUBLE_EQ(plugin->getResolution(), 0.025);
    EXPECT_EQ(plugin->getSetupParameters(), "");
}

struct CommandRow {
    int usesoftware, emulation, dmpl;
    const char* initialise;
    const char* hardclip;
    const char* emulationAnswer;
    const char* terminator;
    double resolution;
};

class SummaCommands : public SummaTest, public ::testing::WithParamInterface<CommandRow> {};

TEST_P(SummaCommands, FollowTheMachineSetup)
{
    const CommandRow& r = GetParam();
    setup(r.usesoftware, r.emulation, r.dmpl);
    EXPECT_EQ(command("Initialise"), r.initialise);
    EXPECT_EQ(command("Output_Hardclip"), r.hardclip);
    EXPECT_EQ(command("Emulation"), r.emulationAnswer);
    EXPECT_EQ(command("Terminator"), r.terminator);
    EXPECT_DOUBLE_EQ(plugin->getResolution(), r.resolution);
    // Keys are matched by exact case, and a key the plug-in doesn't know is answered with an empty
    // text.
    EXPECT_EQ(command("initialise"), "");
    EXPECT_EQ(command("StartCmd"), "");
    EXPECT_EQ(command("Velocity"), "");
}

// With the software settings on and emulation 0 or 1, the addressing chooses both the word and the
// step: 0 gives EC1 and 0.0254 mm, a thousandth of an inch, 1 gives EC5 and 0.127 mm, 2 gives ECM
// and 0.1 mm, and 3 or a number off the list such as 7 gives ECN and 0.025 mm. Other emulations
// speak HP-GL/2 with a fixed step of 0.025 mm. The four texts of a row have to switch language
// together.
INSTANTIATE_TEST_SUITE_P(
    Golden, SummaCommands,
    ::testing::Values(
        // Software settings off: Auto and 0.025 mm whatever is stored.
        CommandRow{0, 0, 0, ";:ECN A U", ";: ECN ER", "1", " ", 0.025},
        CommandRow{0, 2, 2, ";:ECN A U", ";: ECN ER", "1", " ", 0.025},
        CommandRow{0, 5, 7, ";:ECN A U", ";: ECN ER", "1", " ", 0.025},
        // Auto follows the addressing, as DMPL does.
        CommandRow{1, 0, 0, ";:EC1 A U", ";: EC1 ER", "1", " ", 0.0254},
        CommandRow{1, 0, 2, ";:ECM A U", ";: ECM ER", "1", " ", 0.1},
        CommandRow{1, 0, 3, ";:ECN A U", ";: ECN ER", "1", " ", 0.025},
        CommandRow{1, 1, 0, ";:EC1 A U", ";: EC1 ER", "1", " ", 0.0254},
        CommandRow{1, 1, 1, ";:EC5 A U", ";: EC5 ER", "1", " ", 0.127},
        CommandRow{1, 1, 2, ";:ECM A U", ";: ECM ER", "1", " ", 0.1},
        CommandRow{1, 1, 3, ";:ECN A U", ";: ECN ER", "1", " ", 0.025},
        CommandRow{1, 1, 7, ";:ECN A U", ";: ECN ER", "1", " ", 0.025},
        // HP-GL/2, and emulations outside the list, whatever the addressing.
        CommandRow{1, 2, 0, "IN;PA", "OH", "0", ";", 0.025}, CommandRow{1, 2, 2, "IN;PA", "OH", "0", ";", 0.025},
        CommandRow{1, 5, 2, "IN;PA", "OH", "0", ";", 0.025}, CommandRow{1, -1, 1, "IN;PA", "OH", "0", ";", 0.025}));

TEST_F(SummaTest, OtherKeysByLanguage)
{
    const std::map<std::string, std::pair<std::string, std::string>> keys = {
        {"AfterCutCmd", {"U e", "PU"}}, {"Tool_Up", {"U", "PU"}},       {"Tool_Down", {"D", "PD"}},
        {"PageFeed", {"U F0", "FR"}},   {"Cutoff_Tool", {";:c", "EC;PG"}}, {"Cut_Absolute", {"", ""}}};
    setup(1, 1, 3);
    for (const auto& [key, answers] : keys)
        EXPECT_EQ(command(key.c_str()), answers.first) << key;
    setup(1, 2, 3);
    for (const auto& [key, answers] : keys)
        EXPECT_EQ(command(key.c_str()), answers.second) << key;
}

// The step that the Initialise text selects is the resolution, in every
// combination of the setup.
TEST_F(SummaTest, CommandsAndResolutionAgree)
{
    // Sixty combinations run through this map, among them stored numbers off the lists. A word
    // that doesn't match the reported step would make the cut come out at the wrong size: EC1
    // taken with 0.025 instead of 0.0254 is off by 1.6 percent.
    const std::map<std::string, double> stepOf = {{";:EC1 A U", 0.0254}, {";:EC5 A U", 0.127},
                                                  {";:ECM A U", 0.1},    {";:ECN A U", 0.025},
                                                  {"IN;PA", 0.025}};
    for (int software : {0, 1})
        for (int emulation : {-1, 0, 1, 2, 5})
            for (int dmpl : {-1, 0, 1, 2, 3, 7}) {
                setup(software, emulation, dmpl);
                const auto it = stepOf.find(command("Initialise"));
                // Stops on a word the map doesn't have, because the next check dereferences the
                // iterator.
                ASSERT_NE(it, stepOf.end()) << command("Initialise");
                EXPECT_DOUBLE_EQ(plugin->getResolution(), it->second)
                    << software << " " << emulation << " " << dmpl;
            }
}

// --- setup block -------------------------------------------------------------------------------

const std::string kDefaultBlock = kEsc + ";@:SET EMULATION=AUTO.SET TOOL_COMMANDS=ACCEPT.SET AUTOLOAD=ON."
                                         "SET MEDIA_SENSE=FRONT_OFF.SET ROLL_UP=OFF.SET SORTING_ENABLE=OFF."
                                         "SET QUALITY_TUNING=ON.SET SMOOTHING=ON.SET VEL_LONG_VECTOR=AUTOMATIC."
                                         "SET CONCATENATION=0.SET OVERCUT=10.END.";

TEST_F(SummaTest, SetupBlock)
{
    // A default record has the software settings off and gives no block at all; switching them on
    // yields the default block. The overcut of 1 mm appears there as 10, since the lengths in this
    // block are tenths of a millimetre.
    SummaPlugin::_setupparameters s;
    EXPECT_EQ(s.getCommandParameters(), "");
    s.usesoftware = true;
    EXPECT_EQ(s.getCommandParameters().utf8_string(), kDefaultBlock);

    struct Row {
        double concatenation, overcut;
        const char* expected;
    };
    // Lengths are multiplied by ten and rounded half away from zero: 0.25 becomes 2.5 and then 3,
    // -0.25 becomes -3, 0.04 becomes 0.4 and then 0. Values too large for a 64-bit integer stop at
    // its limits and NaN becomes 0, because converting such doubles straight to an integer is
    // undefined in C++.
    for (const Row& r : {Row{0.25, 1.0, "SET CONCATENATION=3.SET OVERCUT=10."},
                         Row{0.0, 0.04, "SET CONCATENATION=0.SET OVERCUT=0."},
                         Row{-0.25, 0.05, "SET CONCATENATION=-3.SET OVERCUT=1."},
                         Row{1e300, -1e300, "SET CONCATENATION=9223372036854775807.SET OVERCUT=-9223372036854775808."},
                         Row{std::numeric_limits<double>::quiet_NaN(), 0, "SET CONCATENATION=0.SET OVERCUT=0."}}) {
        s.concatenation = r.concatenation;
        s.overcut = r.overcut;
        EXPECT_NE(s.getCommandParameters().utf8_string().find(r.expected), std::string::npos)
            << s.getCommandParameters();
    }
    // An index off its list leaves its SET command out of the block: TOOL_COMMANDS for 2 and
    // MEDIA_SENSE for -1 are missing below. For autoload, roll-up and sorting 2 is on the list, so
    // those three are written.
    SummaPlugin::_setupparameters other;
    other.usesoftware = true;
    other.toolcmd = 2;
    other.autoload = 2;
    other.mediasense = -1;
    other.rollup = 2;
    other.sorting = 2;
    other.longvectors = 1;
    EXPECT_EQ(other.getCommandParameters().utf8_string(),
              kEsc + ";@:SET EMULATION=AUTO.SET AUTOLOAD=ASK.SET ROLL_UP=END_OF_PANEL."
                     "SET SORTING_ENABLE=START_POINT.SET QUALITY_TUNING=ON.SET SMOOTHING=ON."
                     "SET VEL_LONG_VECTOR=NORMAL.SET CONCATENATION=0.SET OVERCUT=10.END.");
}

TEST_F(SummaTest, HeaderIsSetupBlockThenTheFirstJobSet)
{
    writeConfig({{"Summa_setupusesoftware", "1"}});
    EXPECT_EQ(plugin->getSetupParameters().utf8_string(), kDefaultBlock);
    // Both sets go in under id 0, the one the header looks for, and the first of them counts, so
    // CONFIGUSER is 3 and not 4.
    importSet(0, defaultSet({{"configuser", "3"}}));
    importSet(0, defaultSet({{"configuser", "4"}}));
    EXPECT_EQ(plugin->getSetupParameters().utf8_string(),
              kDefaultBlock + kEsc + ";@:SET CONFIGUSER=3.RESTORE NVRAM.END.");
    // Turning the machine setup's software settings off removes the setup block alone; the job set
    // has a usesoftware of its own and stays.
    writeConfig({{"Summa_setupusesoftware", "0"}});
    EXPECT_EQ(plugin->getSetupParameters().utf8_string(), kEsc + ";@:SET CONFIGUSER=3.RESTORE NVRAM.END.");
}

// --- attribute-set texts --------------------------------------------------------------------------

struct TextRow {
    const char* name;
    ConfigKeys changes;
    int emulation, dmpl;
    const char* special; // for sets saved with a special parameter; null: imported (empty)
    std::string text;
    std::string block; // between ESC ";@:" and "END."
};

class SummaTexts : public SummaTest, public ::testing::WithParamInterface<TextRow> {};

TEST_P(SummaTexts, ToolPressureSpeedAndBlock)
{
    const TextRow& r = GetParam();
    writeConfig({{"Summa_setupusesoftware", "1"},
                 {"Summa_setupemulation", std::to_string(r.emulation)},
                 {"Summa_setupdmpl", std::to_string(r.dmpl)}});
    importSet(1, defaultSet(r.changes));
    // A copy, so that giving it a series leaves the stored set alone, as the check below confirms.
    // Rows with a series ask this copy directly and pass the language and addressing themselves,
    // while the others go through the id and let the plug-in take both from config.xml.
    SummaPlugin::_settings set = plugin->getSettingsList().front();
    if (r.special)
        set.specialdriverparameter = r.special;
    EXPECT_EQ(plugin->getSettingsList().front().specialdriverparameter, "");
    const std::string text = r.special ? set.getAttributeParameters(r.emulation == 2, r.dmpl).utf8_string()
                                       : this->text(1);
    EXPECT_EQ(text, r.text);
    EXPECT_EQ(set.getCommandParameters().utf8_string(), kEsc + ";@:" + r.block + "END.");
}

const std::string kBaseBlock = "SET POUNC_GAP=40.SET DRAG_OFFSET=43.SET TURBOCUT=SPEED.SET OPTICUT=OFF."
                               "SET PANELLING=OFF.";
// The block for tools other than the drag knife, which have no DRAG_OFFSET.
const std::string kNoDrag = "SET POUNC_GAP=40.SET TURBOCUT=SPEED.SET OPTICUT=OFF.SET PANELLING=OFF.";
// Both lengths are counted in steps of 0.025 mm: 3.6 gives 144 and 0.475 gives 19. A flex speed of
// 0 is written as AUTO.
const std::string kFlex = "SET FULL_PRESSURE=70.SET FLEX_PRESSURE=30.SET CUT_LENGTH=144.SET FLEX_LENGTH=19."
                          "SET FLEX_VELOCITY=AUTO.";

// The speed is written in a unit that follows the addressing: 800 / 25.4 = 31.5 gives V31 for the
// inch step, and 800 / 10 gives V80 for the metric ones, with fractions cut off, as 805 gives 80
// too. Flex cutting 1 or 2 selects tool 5 or 6 in place of the set's tool, but DRAG_OFFSET still
// follows the set's tool. A flex or tool number off the list leaves the selection out and keeps
// pressure and speed. A user setting other than 0 empties the text and reduces the block to
// CONFIGUSER.
INSTANTIATE_TEST_SUITE_P(
    Table, SummaTexts,
    ::testing::Values(
        TextRow{"InchAddressing", {}, 0, 0, nullptr, "P0 BP50 V31 ", kBaseBlock},
        TextRow{"Hpgl", {}, 2, 3, nullptr, "SP0;FS50;VS80;", kBaseBlock},
        TextRow{"MillimetreAddressing", {}, 1, 3, nullptr, "P0 BP50 V80 ", kBaseBlock},
        TextRow{"TenthMillimetre", {{"speed", "805"}}, 0, 2, nullptr, "P0 BP50 V80 ", kBaseBlock},
        TextRow{"FlexFast", {{"flexcut", "1"}, {"tool", "2"}}, 1, 3, nullptr, "P5 BP50 V80 ", kNoDrag + kFlex},
        TextRow{"FlexAccurate", {{"flexcut", "2"}}, 2, 3, nullptr, "SP6;FS50;VS80;", kBaseBlock + kFlex},
        TextRow{"FlexOutOfList", {{"flexcut", "3"}}, 1, 3, nullptr, "BP50 V80 ", kBaseBlock},
        TextRow{"FlexSpeedGiven", {{"flexcut", "1"}, {"flexspeed", "300"}}, 1, 3, nullptr, "P5 BP50 V80 ",
                kBaseBlock + "SET FULL_PRESSURE=70.SET FLEX_PRESSURE=30.SET CUT_LENGTH=144.SET FLEX_LENGTH=19."
                             "SET FLEX_VELOCITY=300."},
        TextRow{"UserConfiguration", {{"configuser", "3"}}, 1, 3, nullptr, "", "SET CONFIGUSER=3.RESTORE NVRAM."},
        TextRow{"Pen", {{"tool", "1"}}, 1, 3, nullptr, "P2 BP50 V80 ", kNoDrag},
        TextRow{"ExtraPen", {{"tool", "3"}}, 1, 3, nullptr, "P4 BP50 V80 ", kNoDrag},
        TextRow{"ToolFourNotOffered", {{"tool", "4"}}, 1, 3, nullptr, "BP50 V80 ", kNoDrag},
        TextRow{"ToolOutOfList", {{"tool", "99"}}, 1, 3, nullptr, "BP50 V80 ", kNoDrag},
        TextRow{"TSeriesTangential", {{"tool", "0"}}, 1, 3, "T-Series", "P0 BP50 V80 ", kNoDrag},
        TextRow{"TSeriesDragKnife", {{"tool", "1"}}, 1, 3, "T-Series", "P8 BP50 V80 ", kBaseBlock},
        TextRow{"TSeriesToolFour", {{"tool", "4"}}, 1, 3, "T-Series", "P4 BP50 V80 ", kNoDrag},
        TextRow{"TSeriesIsExact", {{"tool", "1"}}, 1, 3, "t-series", "P2 BP50 V80 ", kNoDrag},
        TextRow{"Panelling", {{"panelling", "1"}, {"panelreplot", "2"}, {"turbocut", "0"}, {"opticut", "5"}}, 1, 3,
                nullptr, "P0 BP50 V80 ",
                "SET POUNC_GAP=40.SET DRAG_OFFSET=43.SET TURBOCUT=QUALITY.SET OPTICUT=ON.SET PANELLING=ON."
                "SET PANELLING_SIZE=50.SET PANEL_REPLOT=2."},
        TextRow{"HostileNumbers",
                {{"pressure", "-5"}, {"speed", "1e308"}, {"pouncegap", "nan"}, {"bladeoffset", "1e300"}}, 0, 0,
                nullptr, "P0 BP0 V0 ",
                "SET POUNC_GAP=0.SET DRAG_OFFSET=9223372036854775807.SET TURBOCUT=SPEED.SET OPTICUT=OFF."
                "SET PANELLING=OFF."},
        // Mended: pressures and speeds from a file or a tool preset reached
        // the cutter as they stood (BP2147483647); they keep to the range
        // the panel offers: pressures 0 to 600 g, speed to 1400 mm/s, flex
        // speed to 1000 mm/s.
        TextRow{"PressuresAndSpeedsWithinTheCuttersRange",
                {{"pressure", "2147483647"}, {"speed", "99999"}, {"flexcut", "1"}, {"flexfullpressure", "5000"},
                 {"flexpressure", "-3"}, {"flexspeed", "99999"}},
                1, 3, nullptr, "P5 BP600 V140 ",
                kBaseBlock + "SET FULL_PRESSURE=600.SET FLEX_PRESSURE=0.SET CUT_LENGTH=144.SET FLEX_LENGTH=19."
                             "SET FLEX_VELOCITY=1000."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SummaTest, SoftwareOffGivesNoText)
{
    writeConfig({{"Summa_setupusesoftware", "1"}});
    // With its own usesoftware off the set gives neither text nor block, yet the answer about a
    // perforated cut still comes from flexcut.
    importSet(2, defaultSet({{"usesoftware", "0"}, {"flexcut", "1"}}));
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(plugin->getSettingsList().front().getCommandParameters(), "");
    EXPECT_TRUE(plugin->hasPerforatedCut(2));
}

// With the setup's software settings off, the text follows Auto and 0.025 mm
// whatever is stored; a missing addressing is the setup's default.
TEST_F(SummaTest, TheTextUsesTheCommandsLanguage)
{
    importSet(3, defaultSet());
    // Each job begins with its header, which looks at the file.
    writeConfig({{"Summa_setupusesoftware", "0"}, {"Summa_setupemulation", "2"}, {"Summa_setupdmpl", "0"}});
    // Makes the plug-in take up the new file. Emulation 2 would give SP0 and addressing 0 would
    // give V31, so the unchanged text shows that both are ignored while the software settings are
    // off.
    plugin->getSetupParameters();
    EXPECT_EQ(text(3), "P0 BP50 V80 ");
    writeConfig({{"Summa_setupusesoftware", "1"}, {"Summa_setupemulation", "0"}});
    plugin->getSetupParameters();
    EXPECT_EQ(text(3), "P0 BP50 V80 ");
    std::filesystem::remove(configPath());
    plugin->getSetupParameters();
    EXPECT_EQ(text(3), "P0 BP50 V80 ");
    // Rewritten in place at once: the new values count.
    writeFile(configPath(), "<Config><Summa_setupusesoftware>1</Summa_setupusesoftware>"
                            "<Summa_setupemulation>2</Summa_setupemulation></Config>");
    plugin->getSetupParameters();
    EXPECT_EQ(text(3), "SP0;FS50;VS80;");
}

// --- lists -------------------------------------------------------------------------------------------

TEST_F(SummaTest, Lists)
{
    writeConfig({{"Summa_setupusesoftware", "1"}, {"Summa_setupdmpl", "3"}});
    // Saving works without a panel and stores a set under 7. Saving to 7 again removes the old
    // entry and appends the new one: the list goes from 7, 1 to 1, 7, so its size is 2 and 7 is
    // last.
    plugin->saveAttributesSetting(7);
    importSet(1, defaultSet());
    plugin->saveAttributesSetting(7);
    ASSERT_EQ(plugin->getSettingsList().size(), 2u);
    EXPECT_EQ(plugin->getSettingsList().back().id, 7u);

    // Unlike a save, an import doesn't replace a set with the same id. Questions by id are
    // answered from the first one: its flexcut of 1 gives P5, where the second set would give P2.
    importSet(4, defaultSet({{"flexcut", "1"}}));
    importSet(4, defaultSet({{"flexcut", "0"}, {"tool", "1"}}));
    EXPECT_TRUE(plugin->hasPerforatedCut(4));
    EXPECT_EQ(text(4), "P5 BP50 V80 ");
    // An id that isn't in the list is answered with false and an empty text.
    EXPECT_FALSE(plugin->hasPerforatedCut(9));
    EXPECT_EQ(text(9), "");
    plugin->init();
    EXPECT_TRUE(plugin->getSettingsList().empty());
}

// --- XML ------------------------------------------------------------------------------------------------

TEST_F(SummaTest, ExportsOfStoredDefaultAndPanelSets)
{
    // The exported attributes have a fixed order, which the index checks rely on, and a length
    // read with a decimal comma is written with a point and six decimals. The twenty attributes
    // are the eighteen settings plus the id and the series.
    importSet(5, defaultSet({{"flexcutlength", "3,600000"}}));
    std::unique_ptr<wxXmlNode> stored(plugin->exportAttributesAsXML(5));
    const auto attributes = attributesOf(stored.get());
    ASSERT_EQ(attributes.size(), 20u);
    EXPECT_EQ(attributes.front(), "id=5");
    EXPECT_EQ(attributes[3], "specialdriverparameter=");
    EXPECT_EQ(attributes[8], "flexcutlength=3.600000");

    writeConfig({{"Summa_speed", "600"}, {"Summa_bladeoffset", "0,25"}, {"Summa_tool", "2"}});
    plugin->setSpecialDriverParameter("T-Series");
    // Id 6 isn't stored, so the export is built from the Summa_ keys of config.xml, with defaults
    // for the missing ones, and from the series chosen at the moment. It carries no id, which
    // makes nineteen attributes; the export without an argument drops the series as well.
    std::unique_ptr<wxXmlNode> fallback(plugin->exportAttributesAsXML(6));
    EXPECT_EQ(attributesOf(fallback.get()),
              (std::vector<std::string>{"usesoftware=0",         "tool=2",
                                        "specialdriverparameter=T-Series", "speed=600",
                                        "pressure=50",           "flexcut=0",
                                        "flexfullpressure=70",   "flexcutlength=3.600000",
                                        "flexpressure=30",       "flexlength=0.475000",
                                        "flexspeed=0",           "configuser=0",
                                        "pouncegap=1.000000",    "bladeoffset=0.250000",
                                        "turbocut=1",            "opticut=0",
                                        "panelling=0",           "panellingsize=500.000000",
                                        "panelreplot=0"}));
    std::unique_ptr<wxXmlNode> panel(plugin->exportAttributesAsXML());
    EXPECT_EQ(attributesOf(panel.get()).size(), 18u);
}

TEST_F(SummaTest, ImportRules)
{
    // A missing speed is 0, not 800; doubles with either mark.
    importSet(1, {{"usesoftware", "1"}, {"flexcutlength", "3,600000"}, {"flexlength", "0,475"},
                  {"pouncegap", "0.475000"}, {"bladeoffset", "0.475"}});
    const SummaPlugin::_settings& set = plugin->getSettingsList().front();
    EXPECT_EQ(set.speed, 0);
    EXPECT_EQ(set.turbocut, 0);
    EXPECT_DOUBLE_EQ(set.flexcutlength, 3.6);
    EXPECT_DOUBLE_EQ(set.flexlength, 0.475);
    EXPECT_DOUBLE_EQ(set.pouncegap, 0.475);
    EXPECT_DOUBLE_EQ(set.bladeoffset, 0.475);

    // The first element of another driver stops the import.
    auto first = element({{"driver", "Roland"}, {"usesoftware", "1"}});
    // The release hands the second element over to the raw chain. A wxXmlNode frees its children
    // but not its siblings, so the test deletes that node itself and then clears the link.
    first->SetNext(element({{"driver", "Summa"}, {"usesoftware", "1"}}).release());
    plugin->importAttributesFromXML(first.get(), 2);
    EXPECT_EQ(plugin->getSettingsList().size(), 1u);
    delete first->GetNext();
    first->SetNext(nullptr);
    plugin->importAttributesFromXML(nullptr, 2);
    EXPECT_EQ(plugin->getSettingsList().size(), 1u);
}

// Mended: the series a stored set was made for was written but not read
// back, so after a save and open a T-Series drag knife (P8) came back as
// a pen (P2), a pen as a pouncer, a pouncer as tool 2.
TEST_F(SummaTest, ASetKeepsItsToolThroughItsOwnElement)
{
    writeConfig({{"Summa_setupusesoftware", "1"}, {"Summa_setupemulation", "1"}, {"Summa_setupdmpl", "3"}});
    // The selections for tools 0 to 4 on a T-Series, whose drag knife is tool 1 and selects P8. If
    // the series were lost on the way, tool 1 would come back as P2, the pen.
    const char* expected[] = {"P0 ", "P8 ", "P2 ", "P3 ", "P4 "};
    for (unsigned long tool = 0; tool < 5; ++tool) {
        SCOPED_TRACE(tool);
        plugin->setSpecialDriverParameter("T-Series");
        importSet(10 + tool, defaultSet({{"tool", std::to_string(tool)}}));
        std::unique_ptr<wxXmlNode> written(plugin->exportAttributesAsXML(10 + tool));
        // The export writes no driver attribute, but the import looks for one, so it is added
        // before the element is read back.
        written->AddAttribute("driver", "Summa");
        // The document is opened while another series is chosen: the set's
        // own series holds.
        plugin->setSpecialDriverParameter("");
        plugin->importAttributesFromXML(written.get(), 20 + tool);
        EXPECT_EQ(text(20 + tool).substr(0, 3), expected[tool]);
    }
    // An element without the series is taken as made for the chosen cutter.
    plugin->setSpecialDriverParameter("T-Series");
    importSet(2, defaultSet({{"tool", "1"}}));
    EXPECT_EQ(text(2).substr(0, 3), "P8 ");
}

TEST_F(SummaTest, DoublesAreWrittenWithAPointInEveryLocale)
{
    trv::test::CommaLocale comma;
    // Under a locale with a decimal point, formatting that depends on the locale would pass as
    // well, so without a comma locale the test would show nothing.
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma";
    importSet(5, defaultSet({{"flexcutlength", "3,6"}, {"bladeoffset", "0.43"}}));
    std::unique_ptr<wxXmlNode> node(plugin->exportAttributesAsXML(5));
    EXPECT_EQ(node->GetAttribute("flexcutlength"), "3.600000");
    EXPECT_EQ(node->GetAttribute("bladeoffset"), "0.430000");
    EXPECT_DOUBLE_EQ(SummaPlugin::xmlGetDouble("0,475"), 0.475);
}

// What a document holds of a stored set reads back as written: each row
// writes one attribute off its default (the series the set was made for
// among them).
struct WrittenAttribute {
    const char* name;
    const char* value; // as the plug-in writes it
};

class SummaWrittenSet : public SummaTest, public ::testing::WithParamInterface<WrittenAttribute> {};

TEST_P(SummaWrittenSet, ReadsBackAsWritten)
{
    // The attributes in the order in which the plug-in writes them, with one value replaced. The
    // comparison is by text, so lengths need their six decimals both here and in the table.
    const std::vector<std::string> written = withValue(
        {"id=6",           "usesoftware=0",        "tool=0",       "specialdriverparameter=",
         "speed=800",      "pressure=50",          "flexcut=0",    "flexfullpressure=70",
         "flexcutlength=3.600000", "flexpressure=30", "flexlength=0.475000", "flexspeed=0",
         "configuser=0",   "pouncegap=1.000000",   "bladeoffset=0.430000", "turbocut=1",
         "opticut=0",      "panelling=0",          "panellingsize=500.000000", "panelreplot=0"},
        GetParam().name, GetParam().value);
    // Two empty lists would compare equal, so an empty one is ruled out first.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(readAndWrittenAgain(written, "Summa", 6), written);
}

// One row for each written attribute but the id, with a value that differs from the one in the
// list above; a row that kept the listed value could pass even if the attribute were not read.
INSTANTIATE_TEST_SUITE_P(
    EveryAttribute, SummaWrittenSet,
    ::testing::Values(WrittenAttribute{"usesoftware", "1"}, WrittenAttribute{"tool", "3"},
                      WrittenAttribute{"specialdriverparameter", "T-Series"}, WrittenAttribute{"speed", "600"},
                      WrittenAttribute{"pressure", "95"}, WrittenAttribute{"flexcut", "2"},
                      WrittenAttribute{"flexfullpressure", "110"}, WrittenAttribute{"flexcutlength", "2.500000"},
                      WrittenAttribute{"flexpressure", "45"}, WrittenAttribute{"flexlength", "0.750000"},
                      WrittenAttribute{"flexspeed", "40"}, WrittenAttribute{"configuser", "5"},
                      WrittenAttribute{"pouncegap", "2.500000"}, WrittenAttribute{"bladeoffset", "0.250000"},
                      WrittenAttribute{"turbocut", "0"}, WrittenAttribute{"opticut", "1"},
                      WrittenAttribute{"panelling", "1"}, WrittenAttribute{"panellingsize", "750.000000"},
                      WrittenAttribute{"panelreplot", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values from outside, as documents and presets give them.
struct HostileRow {
    const char* value;
    std::int64_t speed; // unsigned decimal read
    int tool;           // signed decimal read
    double length;
};

TEST_F(SummaTest, HostileAttributesReadDefinedValues)
{
    // Integers take the leading digits and stop at the first other character: 12abc is 12 and
    // 1e308 is 1. Doubles need the whole text to be a number, so 12abc is 0.0 there while 1e308 is
    // kept. An integer too large for its type gives 0, which is why 99999999999 fits the 64-bit
    // speed but not the tool. NaN and both infinities become 0.0.
    const HostileRow rows[] = {{"", 0, 0, 0.0},
                               {"abc", 0, 0, 0.0},
                               {"12abc", 12, 12, 0.0},
                               {" -7", -7, -7, -7.0},
                               {"1e308", 1, 1, 1e308},
                               {"123456789012345678901234567890", 0, 0, 1.2345678901234568e29},
                               {"99999999999", 99999999999, 0, 99999999999.0},
                               {"nan", 0, 0, 0.0},
                               {"inf", 0, 0, 0.0},
                               {"-inf", 0, 0, 0.0}};
    writeConfig({{"Summa_setupusesoftware", "1"}});
    for (const HostileRow& r : rows) {
        // Empties the list, since front below must be this row's set and not the first row's.
        plugin->init();
        ConfigKeys all;
        for (const char* name : {"usesoftware", "tool", "speed", "pressure", "flexcut", "flexfullpressure",
                                 "flexcutlength", "flexpressure", "flexlength", "flexspeed", "configuser",
                                 "pouncegap", "bladeoffset", "turbocut", "opticut", "panelling", "panellingsize",
                                 "panelreplot"})
            all.push_back({name, r.value});
        importSet(1, all);
        const SummaPlugin::_settings& set = plugin->getSettingsList().front();
        EXPECT_EQ(set.speed, r.speed) << r.value;
        EXPECT_EQ(set.tool, r.tool) << r.value;
        EXPECT_DOUBLE_EQ(set.bladeoffset, r.length) << r.value;
        // Both texts are defined for whatever was read.
        (void)text(1);
        (void)set.getCommandParameters();
    }
}

// --- host configuration --------------------------------------------------------------------------------

TEST_F(SummaTest, SetupConfigWithoutAPanelLeavesTheHostsObject)
{
    // The store already holds a value of the host's, and no panel exists. Loading and saving must
    // then leave the store alone, and a null store has to be accepted too.
    trv::xml store("Config");
    ASSERT_TRUE(store.traverse("Config"));
    store.set("Summa_setupdmpl", 2);
    plugin->loadSetupConfig(&store);
    plugin->saveSetupConfig(&store);
    plugin->loadSetupConfig(nullptr);
    plugin->saveSetupConfig(nullptr);
    int dmpl = 0;
    store.get("Summa_setupdmpl", &dmpl);
    EXPECT_EQ(dmpl, 2);
    // A missing key leaves the variable at its starting value, so -5, which is no entry of the
    // emulation list, shows that the save added no key.
    int emulation = -5;
    store.get("Summa_setupemulation", &emulation);
    EXPECT_EQ(emulation, -5) << "nothing was written";
}

TEST_F(SummaTest, AttributeConfigWithoutAFileWritesNothing)
{
    // There is neither a panel to read from nor a file to update, and the save must not create
    // one.
    plugin->saveAttributesConfig();
    EXPECT_FALSE(std::filesystem::exists(configPath()));
}

} // namespace

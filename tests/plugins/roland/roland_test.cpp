// The Roland plug-in without a window: commands, the PJL job header, the
// attribute sets with their command texts, lists and XML, and the host's
// config.xml as it reads it.

#include "plugins/roland/roland_plugin.h"

#include "model/number_text.h"
#include "plugins/common/host_config.h"
#include "tests/plugins/plugin_fixture.h"

#include <wx/xml/xml.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using trv::RolandPlugin;
using trv::test::ConfigKeys;

// Checks the plug-in through its public calls, mostly by exact text. Attribute sets go in with
// importAttributesFromXML() under a path's id and come out as cutter commands, as XML or in the
// settings list. Pressures and lengths of a command come from the stored set, but its speed, like
// quality and overlap in the job header, comes from config.xml. That file is read through a cache,
// so a test that rewrites it asks for the header, saves or waits before it expects the new speed.
class RolandTest : public trv::test::PluginTest<RolandPlugin> {
protected:
    // A set stored under id as the document reader stores it.
    void importSet(unsigned long id, const ConfigKeys& attributes)
    {
        // The driver name is added here because an element without it is not stored.
        ConfigKeys withDriver = attributes;
        withDriver.insert(withDriver.begin(), {"driver", "Roland"});
        auto node = element(withDriver);
        // The element is destroyed when this returns, so the plug-in must have taken its values by
        // then.
        plugin->importAttributesFromXML(node.get(), id);
    }
    std::string text(unsigned long id) { return plugin->getAttributesParameters(id).utf8_string(); }
};

// --- identity and commands -------------------------------------------------------

TEST_F(RolandTest, IdentityAndSetupPage)
{
    EXPECT_EQ(plugin->getName(), "Roland");
    EXPECT_EQ(plugin->getAttributesTabName(), "Driver settings");
    EXPECT_EQ(plugin->getSetupTabName(), "Driver setup");
    EXPECT_FALSE(plugin->hasSetupPanel());
    // The unit of the cutter's coordinates in millimetres, that is 40 units per millimetre.
    EXPECT_DOUBLE_EQ(plugin->getResolution(), 0.025);
    double w = 7, h = 9;
    // No config.xml exists here, so there is no device to ask and both values must stay.
    EXPECT_FALSE(plugin->pollVinylSize(w, h, false));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
}

// The special words, the command asked for and the text it must give; an unknown key gives an
// empty text.
struct CommandCase {
    const char* special;
    const char* key;
    const char* expected;
};

class RolandCommands : public RolandTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(RolandCommands, AnswersTheVocabulary)
{
    // The words must be set before the command is asked for, as they change the answer to
    // "Initialise".
    plugin->setSpecialDriverParameter(GetParam().special);
    EXPECT_EQ(plugin->getCommand(GetParam().key).utf8_string(), GetParam().expected)
        << "special \"" << GetParam().special << "\", key " << GetParam().key;
}

// The word "perforation" counts wherever it stands among the others, but only in small letters.
// Keys are matched with their case too, so "initialise" finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, RolandCommands,
    ::testing::Values(CommandCase{"", "Initialise", "IN"}, CommandCase{"perforation", "Initialise", "IN;!PE0"},
                      CommandCase{"quality perforation overlap", "Initialise", "IN;!PE0"},
                      CommandCase{"Perforation", "Initialise", "IN"}, CommandCase{"perforation", "initialise", ""},
                      CommandCase{"", "Tool_Up", "PU"}, CommandCase{"", "Tool_Down", "PD"},
                      CommandCase{"", "PageFeed", "PU;!PG0"}, CommandCase{"", "Output_Hardclip", "OH"},
                      CommandCase{"", "Cutoff_Tool", "PU;EC;!PG"}, CommandCase{"", "Terminator", ";"},
                      CommandCase{"", "StartCmd", ""}, CommandCase{"", "EndCmd", ""},
                      CommandCase{"", "Emulation", ""}, CommandCase{"", "Velocity", ""}));

// --- job header ---------------------------------------------------------------------

const std::string kHead = "\x1b" "E" "\x1b" "%-12345X@PJL RESET \n@PJL SET CAMMGL3 = !FS, ON \n";
// Whatever a job adds to its header stands between kHead and this text: first quality, then
// overlap, then the crop marks. After the language line the cutter no longer reads PJL.
const std::string kTail = "@PJL ENTER LANGUAGE = CAMMGL3 \n\n\x03;";

struct HeaderCase {
    const char* name;
    const char* special;
    // An empty string is a file without content, which is a different case from no file.
    std::optional<std::string> config; // raw config.xml; nullopt: no file
    const char* cropmarks;
    std::string expected;
};

std::string config(const std::string& inner)
{
    return "<?xml version=\"1.0\"?>\n<Config>" + inner + "</Config>\n";
}
// Holds both values, so a header line missing from a result is due to the special words and not to
// the file.
const std::string kQ2O3 = config("<Roland_quality>2</Roland_quality><Roland_overlap>3</Roland_overlap>");

class RolandHeader : public RolandTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(RolandHeader, IsByteExact)
{
    const HeaderCase& c = GetParam();
    if (c.config) {
        writeFile(configPath(), *c.config);
        // The raw text does not go through writeConfig(), so its time is set back here in the same
        // way.
        ageConfig();
    }
    plugin->setSpecialDriverParameter(c.special);
    plugin->setCropmarks(c.cropmarks);
    EXPECT_EQ(plugin->getSetupParameters().utf8_string(), c.expected);
}

// A line is written when its word is named and the file has a value other than -1; 0 counts as a
// value. A file that is empty or cut off in the middle acts like no file, so the header is still
// complete, just without these lines.
INSTANTIATE_TEST_SUITE_P(
    Table, RolandHeader,
    ::testing::Values(
        HeaderCase{"EmptySpecialIgnoresTheFile", "", kQ2O3, "", kHead + kTail},
        HeaderCase{"QualityThenOverlap", "quality overlap", kQ2O3, "",
                   kHead + "@PJL SET CUTQUALITY = 2; \n@PJL SET OVERLAPCUT = 3; \n" + kTail},
        HeaderCase{"OnlyTheNamedWord", "overlap", kQ2O3, "", kHead + "@PJL SET OVERLAPCUT = 3; \n" + kTail},
        HeaderCase{"WordsAreCaseSensitive", "Quality Overlap", kQ2O3, "", kHead + kTail},
        HeaderCase{"KeysMissing", "quality overlap", config("<FirstTime>0</FirstTime>"), "", kHead + kTail},
        HeaderCase{"NoFile", "quality overlap", std::nullopt, "", kHead + kTail},
        HeaderCase{"EmptyFile", "quality overlap", std::string(), "", kHead + kTail},
        HeaderCase{"BrokenFile", "quality overlap", std::string("<Config><Roland_quality>2</Rol"), "", kHead + kTail},
        HeaderCase{"ShippedDefaults", "quality overlap",
                   config("<Roland_quality>-1</Roland_quality><Roland_overlap>-1</Roland_overlap>"), "",
                   kHead + kTail},
        HeaderCase{"ZeroIsAValue", "quality overlap",
                   config("<Roland_quality>0</Roland_quality><Roland_overlap>0</Roland_overlap>"), "",
                   kHead + "@PJL SET CUTQUALITY = 0; \n@PJL SET OVERLAPCUT = 0; \n" + kTail},
        HeaderCase{"CropmarksBeforeTheLanguage", "quality", kQ2O3, "@PJL SET MARKS = 1; \n",
                   kHead + "@PJL SET CUTQUALITY = 2; \n@PJL SET MARKS = 1; \n" + kTail}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RolandTest, CropmarksStayUntilReplaced)
{
    plugin->setCropmarks("@PJL SET MARKS = 1; \n");
    const std::string withMarks = kHead + "@PJL SET MARKS = 1; \n" + kTail;
    EXPECT_EQ(plugin->getSetupParameters().utf8_string(), withMarks);
    // Asked twice on purpose: building a header must not use up the crop marks.
    EXPECT_EQ(plugin->getSetupParameters().utf8_string(), withMarks);
    plugin->setCropmarks("");
    EXPECT_EQ(plugin->getSetupParameters().utf8_string(), kHead + kTail);
}

// --- attribute sets -------------------------------------------------------------------

TEST_F(RolandTest, PanelFlagFollowsDialogAndWords)
{
    struct Row {
        bool pathDialog;
        const char* special;
        bool expected;
    };
    // In the cut dialog any of the three words brings up the panel, but in the path dialog only
    // "perforation" does.
    const Row rows[] = {{false, "", false},           {false, "perforation", true}, {false, "overlap", true},
                        {false, "quality", true},     {false, "Quality", false},    {true, "perforation", true},
                        {true, "overlap quality", false}, {true, "", false}};
    // One plug-in serves all rows, so each dialog and word list must fully replace the one before.
    for (const Row& r : rows) {
        plugin->useAttributesDialog(r.pathDialog);
        plugin->setSpecialDriverParameter(r.special);
        EXPECT_EQ(plugin->hasAttributesPanel(), r.expected) << r.pathDialog << " " << r.special;
    }
}

struct TextCase {
    const char* name;
    ConfigKeys set;   // attributes of the imported element
    const char* speedKey; // Roland_perforationspeed in config.xml; null: none
    std::string expected;
};

// Every row starts with a new plug-in and an empty HOME, so without a speed key there is no
// config.xml and the speed is the default, 50.
class RolandText : public RolandTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RolandText, PerforationCommands)
{
    const TextCase& c = GetParam();
    if (c.speedKey)
        writeConfig({{"Roland_perforationspeed", c.speedKey}});
    importSet(4, c.set);
    EXPECT_EQ(text(4), c.expected);
    // The answer to whether a path is perforated must agree with the text: true exactly when there
    // are commands.
    EXPECT_EQ(plugin->hasPerforatedCut(4), !c.expected.empty());
}

// Becomes "VS50;!FS120;!PE1,20,60,160;": 0.5 mm times 40 is 20, 4.0 mm times 40 is 160, and the
// pressures go in unchanged. The set's own speed of 30 does not appear, because the speed is taken
// from config.xml.
const ConfigKeys kExample = {{"useperforation", "1"},      {"perforationpressure", "120"},
                             {"halfcutpressure", "60"},    {"perforationlength", "4.0"},
                             {"halfcutlength", "0.5"},     {"perforationspeed", "30"}};

// Works on a copy, so the example stays as it is. A name that is not in the list changes nothing.
ConfigKeys with(ConfigKeys keys, const std::string& name, const std::string& value)
{
    for (auto& [k, v] : keys)
        if (k == name)
            v = value;
    return keys;
}

// Lengths are cut off, not rounded: 4.99 times 40 is 199.6 and gives 199, and -0.049 times 40 is
// -1.96 and gives -1. The two lengths have different limits, 64 bits for the half cut and 32 bits
// for the perforation. A length that is not finite counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RolandText,
    ::testing::Values(
        TextCase{"TheExample", kExample, nullptr, "VS50;!FS120;!PE1,20,60,160;"},
        TextCase{"SpeedFromTheHostFile", kExample, "30", "VS30;!FS120;!PE1,20,60,160;"},
        TextCase{"LengthsTruncated", with(kExample, "perforationlength", "4.99"), nullptr,
                 "VS50;!FS120;!PE1,20,60,199;"},
        TextCase{"NegativeLengthTowardZero", with(kExample, "halfcutlength", "-0.049"), nullptr,
                 "VS50;!FS120;!PE1,-1,60,160;"},
        TextCase{"PerforationOff", with(kExample, "useperforation", "0"), nullptr, ""},
        // Mended: the product of a huge length is limited to the printed integer.
        TextCase{"HugeLengthsLimited", with(with(kExample, "perforationlength", "1e300"), "halfcutlength", "-1e300"),
                 nullptr, "VS50;!FS120;!PE1,-9223372036854775808,60,2147483647;"},
        TextCase{"NotFiniteReadsAsZero", with(with(kExample, "perforationlength", "nan"), "halfcutlength", "inf"),
                 nullptr, "VS50;!FS120;!PE1,0,60,0;"},
        // Mended: pressures and speed from a file or a tool preset reached
        // the cutter as they stood (FS2147483647); they keep to the range
        // the panel offers, 0 to 600 g and 0 to 105 cm/s.
        TextCase{"PressuresAndSpeedWithinTheCuttersRange",
                 with(with(kExample, "perforationpressure", "2147483647"), "halfcutpressure", "9999"), "99999999999",
                 "VS105;!FS600;!PE1,20,600,160;"},
        TextCase{"NegativePressuresAndSpeedAreZero",
                 with(with(kExample, "perforationpressure", "-5"), "halfcutpressure", "-2147483648"), "-7",
                 "VS0;!FS0;!PE1,20,0,160;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RolandTest, NoSetNoText)
{
    // A path without a stored set is cut without perforation, so nothing is sent for it.
    EXPECT_EQ(text(9), "");
    EXPECT_FALSE(plugin->hasPerforatedCut(9));
}

TEST_F(RolandTest, TheCommandSpeedFollowsTheFile)
{
    // Imported once for the whole test; the text is put together anew at each call, so a new speed
    // shows without another import.
    importSet(1, kExample);
    writeConfig({{"Roland_perforationspeed", "30"}});
    EXPECT_EQ(text(1), "VS30;!FS120;!PE1,20,60,160;");
    // Each job begins with its header, which looks at the file: rewritten
    // in place, same size, at once, the new value counts in the next job.
    writeFile(configPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
                            "  <Roland_perforationspeed>40</Roland_perforationspeed>\n</Config>\n");
    // Called only for its effect: building the header makes the plug-in look at the file again.
    // The header itself is not needed.
    plugin->getSetupParameters();
    EXPECT_EQ(text(1), "VS40;!FS120;!PE1,20,60,160;");
    writeConfig({{"Roland_perforationspeed", "20"}});
    plugin->getSetupParameters();
    EXPECT_EQ(text(1), "VS20;!FS120;!PE1,20,60,160;");
    std::filesystem::remove(configPath());
    plugin->getSetupParameters();
    // With the file gone the speed returns to the default of 50 and does not stay at the last
    // value read, 20.
    EXPECT_EQ(text(1), "VS50;!FS120;!PE1,20,60,160;");
}

TEST_F(RolandTest, WithinAJobAChangedFileCountsAMomentLater)
{
    importSet(1, kExample);
    writeConfig({{"Roland_perforationspeed", "30"}});
    plugin->getSetupParameters();
    EXPECT_EQ(text(1), "VS30;!FS120;!PE1,20,60,160;");
    // No header is asked for after this, so the new speed can only arrive when the cache's
    // interval has run out.
    writeConfig({{"Roland_perforationspeed", "40"}});
    // The loop ends as soon as the text changes; the ten seconds are a limit against hanging. The
    // steady clock is used because setting the system time does not move it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text(1) != "VS40;!FS120;!PE1,20,60,160;" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(text(1), "VS40;!FS120;!PE1,20,60,160;");
    // The plug-in's own save counts at once (no panel: the record's defaults).
    writeConfig({{"Roland_perforationspeed", "30"}});
    // This brings 30 into the cache, so that the 50 expected below shows the save being noticed
    // without another header.
    plugin->getSetupParameters();
    plugin->saveAttributesConfig();
    EXPECT_EQ(text(1), "VS50;!FS120;!PE1,20,60,160;");
}

// The cache itself, with a fixed interval: what recent() answers between
// looks, and what get() and expire() change.
namespace cache {
// The -1 stands for no value read, since the tests below write only positive speeds.
struct Speed {
    long value = -1;
};
// The reading function handed to the cache. When the key is missing, `speed` keeps the value it
// came with.
void readSpeed(trv::xml& store, const wxString& prefix, Speed& speed)
{
    store.get(prefix + "_perforationspeed", &speed.value);
}
} // namespace cache

TEST_F(RolandTest, HostConfigCacheLooksAgainAfterTheIntervalOrWhenAsked)
{
    using Cache = trv::plugin::cHostConfigCache<cache::Speed, &cache::readSpeed>;
    // recent() takes a function that gives the prefix, while get() takes the prefix itself.
    const auto roland = [] { return wxString("Roland"); };
    writeConfig({{"Roland_perforationspeed", "30"}});
    // An hour does not pass during the test, so this cache looks again only when told to; the one
    // with no interval looks at each call.
    Cache never(std::chrono::hours(1));
    Cache always(std::chrono::nanoseconds(0));
    EXPECT_EQ(never.recent(roland).value, 30);
    EXPECT_EQ(always.recent(roland).value, 30);
    writeConfig({{"Roland_perforationspeed", "40"}});
    EXPECT_EQ(never.recent(roland).value, 30); // not looked at within the interval
    EXPECT_EQ(always.recent(roland).value, 40);
    // Only drops what is remembered; the file is read at the next call.
    never.expire();
    EXPECT_EQ(never.recent(roland).value, 40);
    writeConfig({{"Roland_perforationspeed", "20"}});
    EXPECT_EQ(never.get("Roland").value, 20); // get() always looks
    // What get() has read also becomes the answer of recent().
    EXPECT_EQ(never.recent(roland).value, 20);
    std::filesystem::remove(configPath());
    // Without a file the record starts again from its defaults, so the 20 does not survive.
    EXPECT_EQ(always.recent(roland).value, -1);
}

TEST_F(RolandTest, ListsThroughImports)
{
    // Importing does not replace: two sets under one id are both kept, in the order they came.
    importSet(5, kExample);
    importSet(5, with(kExample, "useperforation", "0"));
    ASSERT_EQ(plugin->getSettingsList().size(), 2u);
    // The older set answers.
    EXPECT_EQ(text(5), "VS50;!FS120;!PE1,20,60,160;");
    EXPECT_TRUE(plugin->hasPerforatedCut(5));
    // The caller owns the element that is returned, so it goes into a unique_ptr.
    std::unique_ptr<wxXmlNode> out(plugin->exportAttributesAsXML(5));
    EXPECT_EQ(out->GetAttribute("useperforation"), "1");
    // Saving removes only the older one; the newer one now answers.
    plugin->saveAttributesSetting(5);
    // Still two: the older import is gone, the newer one has moved to the front, and the saved set
    // was added at the end. The front one has perforation off, which is what the id now answers.
    ASSERT_EQ(plugin->getSettingsList().size(), 2u);
    EXPECT_FALSE(plugin->getSettingsList().front().useperforation);
    EXPECT_FALSE(plugin->hasPerforatedCut(5));
    plugin->init();
    EXPECT_TRUE(plugin->getSettingsList().empty());
}

TEST_F(RolandTest, OnlyTheFirstElementOfTheRightDriverIsStored)
{
    // The search ends at the first "DriverAttributes" element. As that belongs to another driver,
    // the Roland element behind it is not used.
    auto first = element({{"driver", "Summa"}, {"useperforation", "1"}});
    // A node's link to the next one is a plain pointer, so ownership is released into it.
    first->SetNext(element({{"driver", "Roland"}, {"useperforation", "1"}}).release());
    plugin->importAttributesFromXML(first.get(), 3);
    // An element that names no driver is refused as well when it is to be stored under an id.
    auto unnamed = element({{"useperforation", "1"}});
    plugin->importAttributesFromXML(unnamed.get(), 3);
    EXPECT_TRUE(plugin->getSettingsList().empty());
    // A node deletes its children but not the node next to it, so the second is deleted by hand
    // and the link cleared.
    delete first->GetNext();
    first->SetNext(nullptr);

    // Other elements before the first "DriverAttributes" are passed over.
    auto other = element({}, "Something");
    other->SetNext(element({{"driver", "Roland"}, {"useperforation", "1"}}).release());
    plugin->importAttributesFromXML(other.get(), 3);
    EXPECT_EQ(plugin->getSettingsList().size(), 1u);
    delete other->GetNext();
    other->SetNext(nullptr);
}

TEST_F(RolandTest, SaveTwiceKeepsOneSetAtTheEnd)
{
    importSet(1, kExample);
    plugin->saveAttributesSetting(7);
    plugin->saveAttributesSetting(7);
    // The imported set 1 and a single set 7: the second save took the place of the first.
    ASSERT_EQ(plugin->getSettingsList().size(), 2u);
    EXPECT_EQ(plugin->getSettingsList().back().id, 7u);
}

// --- XML ---------------------------------------------------------------------------------

TEST_F(RolandTest, StoredSetWritesNineAttributesIdFirst)
{
    // The speed is left out and must come back as 50. "4,5" is read as 4.5, and a pressure of -1
    // is kept as read, since pressures are limited only in the command text.
    importSet(12, {{"useperforation", "1"},     {"quality", "2"},           {"overlap", "-1"},
                   {"perforationpressure", "90"}, {"perforationlength", "4,5"}, {"halfcutpressure", "-1"},
                   {"halfcutlength", "0.25"}});
    std::unique_ptr<wxXmlNode> node(plugin->exportAttributesAsXML(12));
    EXPECT_EQ(node->GetName(), "DriverAttributes");
    EXPECT_EQ(node->GetChildren(), nullptr);
    // Compared as a list, so the order counts along with the values.
    EXPECT_EQ(attributesOf(node.get()),
              (std::vector<std::string>{"id=12", "useperforation=1", "quality=2", "overlap=-1",
                                        "perforationspeed=50", "perforationpressure=90",
                                        "perforationlength=4.500000", "halfcutpressure=-1",
                                        "halfcutlength=0.250000"}));
}

TEST_F(RolandTest, DefaultSetComesFromTheHostKeys)
{
    // No set is stored under 3, so the element is made from defaults. It has neither an id nor a
    // speed, which leaves seven attributes.
    std::unique_ptr<wxXmlNode> fresh(plugin->exportAttributesAsXML(3));
    EXPECT_EQ(attributesOf(fresh.get()),
              (std::vector<std::string>{"useperforation=0", "quality=-1", "overlap=-1", "perforationpressure=120",
                                        "perforationlength=4.000000", "halfcutpressure=60",
                                        "halfcutlength=0.500000"}));
    writeConfig({{"Roland_useperforation", "1"},
                 {"Roland_quality", "1"},
                 {"Roland_overlap", "4"},
                 {"Roland_perforationpressure", "200"},
                 {"Roland_perforationlength", "2,5"},
                 {"Roland_halfcutpressure", "70"},
                 {"Roland_halfcutlength", "0.75"}});
    // The same id gives the file's values now, so the first export cannot have stored its defaults
    // under it.
    std::unique_ptr<wxXmlNode> configured(plugin->exportAttributesAsXML(3));
    EXPECT_EQ(attributesOf(configured.get()),
              (std::vector<std::string>{"useperforation=1", "quality=1", "overlap=4", "perforationpressure=200",
                                        "perforationlength=2.500000", "halfcutpressure=70",
                                        "halfcutlength=0.750000"}));
    // Without a panel, the panel's element holds the record's defaults.
    std::unique_ptr<wxXmlNode> panel(plugin->exportAttributesAsXML());
    EXPECT_EQ(attributesOf(panel.get()).size(), 7u);
}

TEST_F(RolandTest, LengthsAreWrittenWithAPointInEveryLocale)
{
    // Puts a locale with a decimal comma in force; where the system has none the test has nothing
    // to check and is skipped.
    trv::test::CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma";
    importSet(2, {{"useperforation", "1"}, {"perforationlength", "4,5"}, {"halfcutlength", "0.5"}});
    std::unique_ptr<wxXmlNode> node(plugin->exportAttributesAsXML(2));
    EXPECT_EQ(node->GetAttribute("perforationlength"), "4.500000");
    EXPECT_EQ(node->GetAttribute("halfcutlength"), "0.500000");
    // 4.5 times 40 is 180 and 0.5 times 40 is 20. The pressures were not in the element, so they
    // are 0 and not the defaults 120 and 60.
    EXPECT_EQ(text(2), "VS50;!FS0;!PE1,20,0,180;");
}

// Mended: a set's lengths were written with six decimals whatever they
// held, so that a length typed in inches (0.1 in) or a third of a
// millimetre came back from a saved document as another number; they are
// written as the native document writes its numbers.
TEST_F(RolandTest, LengthsSixDecimalsCannotHoldComeBackExactly)
{
    // One third has no end in decimals, so six places would give 0.333333, which is another
    // number.
    const double third = 1.0 / 3.0;
    const double tenthInch = 0.1 * 25.4;
    // With 17 decimals the text fed in names exactly these two values, so a difference at the end
    // can only come from the plug-in.
    importSet(2, {{"useperforation", "1"}, {"perforationlength", trv::numberText(third, std::chars_format::fixed, 17).utf8_string()},
                  {"halfcutlength", trv::numberText(tenthInch, std::chars_format::fixed, 17).utf8_string()}});
    std::unique_ptr<wxXmlNode> node(plugin->exportAttributesAsXML(2));
    double length = 0.0, halfcut = 0.0;
    // ToCDouble() expects a decimal point whatever the locale is.
    ASSERT_TRUE(node->GetAttribute("perforationlength").ToCDouble(&length));
    ASSERT_TRUE(node->GetAttribute("halfcutlength").ToCDouble(&halfcut));
    // An exact comparison is meant here; EXPECT_DOUBLE_EQ would accept a value a few steps away.
    EXPECT_EQ(length, third) << node->GetAttribute("perforationlength");
    EXPECT_EQ(halfcut, tenthInch) << node->GetAttribute("halfcutlength");
    EXPECT_EQ(node->GetAttribute("perforationlength"), trv::documentNumber(third));
}

// What a document holds of a stored set reads back as written: each row
// writes one attribute off its default. Used to lose "perforationspeed",
// which came back 50.
struct WrittenAttribute {
    const char* name;
    const char* value; // as the plug-in writes it
};

class RolandWrittenSet : public RolandTest, public ::testing::WithParamInterface<WrittenAttribute> {};

TEST_P(RolandWrittenSet, ReadsBackAsWritten)
{
    // A full set at its defaults, in the order the plug-in writes it, with one line changed.
    const std::vector<std::string> written =
        withValue({"id=4", "useperforation=0", "quality=-1", "overlap=-1", "perforationspeed=50",
                   "perforationpressure=120", "perforationlength=4.000000", "halfcutpressure=60",
                   "halfcutlength=0.500000"},
                  GetParam().name, GetParam().value);
    // withValue() returns an empty list for a name it does not find, so a misspelt row fails here
    // and does not pass by comparing nothing.
    ASSERT_FALSE(written.empty());
    // All nine lines are compared, so an attribute that disturbs another one is noticed too.
    EXPECT_EQ(readAndWrittenAgain(written, "Roland", 4), written);
}

// The values all differ from the defaults, as an attribute that got lost would otherwise come back
// looking right.
INSTANTIATE_TEST_SUITE_P(EveryAttribute, RolandWrittenSet,
                         ::testing::Values(WrittenAttribute{"useperforation", "1"}, WrittenAttribute{"quality", "2"},
                                           WrittenAttribute{"overlap", "7"},
                                           WrittenAttribute{"perforationspeed", "30"},
                                           WrittenAttribute{"perforationpressure", "90"},
                                           WrittenAttribute{"perforationlength", "2.250000"},
                                           WrittenAttribute{"halfcutpressure", "75"},
                                           WrittenAttribute{"halfcutlength", "0.750000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Attribute values from outside, as the element gives them, and what the set
// then holds. Lengths mended where not finite; every other value as read.
struct HostileCase {
    const char* name;
    const char* value; // null: attribute missing
    // What the integer attributes must hold: both pressures, quality, overlap and speed read their
    // text by the same rule.
    std::int64_t pressure;
    double length;
    bool perforation;
};

class RolandHostile : public RolandTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(RolandHostile, ReadsADefinedValue)
{
    const HostileCase& c = GetParam();
    // The driver is right in every row, so the set is stored however odd its values are.
    ConfigKeys attributes = {{"driver", "Roland"}};
    if (c.value)
        for (const char* name : {"useperforation", "quality", "overlap", "perforationpressure", "perforationlength",
                                 "halfcutpressure", "halfcutlength", "id", "perforationspeed"})
            attributes.push_back({name, c.value});
    auto node = element(attributes);
    plugin->importAttributesFromXML(node.get(), 8);
    ASSERT_EQ(plugin->getSettingsList().size(), 1u);
    const RolandPlugin::_settings& set = plugin->getSettingsList().front();
    // The id is the one given for the path; the text in the element's own "id" attribute does not
    // count.
    EXPECT_EQ(set.id, 8u);
    // Read as the pressures are; the default when the element holds none.
    EXPECT_EQ(set.perforationspeed, c.value ? c.pressure : 50);
    EXPECT_EQ(set.useperforation, c.perforation);
    EXPECT_EQ(set.perforationpressure, c.pressure);
    EXPECT_EQ(set.quality, c.pressure);
    EXPECT_DOUBLE_EQ(set.perforationlength, c.length);
    EXPECT_DOUBLE_EQ(set.halfcutlength, c.length);
    // The command text is defined whatever was read.
    (void)text(8);
}

// An integer must fill the whole text apart from blanks, so "12abc", "4.5" and "1e308" give 0, and
// perforation is on for any integer but 0. As a length 1e308 is finite and stays, while 1e400 is
// beyond a double and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RolandHostile,
    ::testing::Values(HostileCase{"Missing", nullptr, 0, 0.0, false}, HostileCase{"Empty", "", 0, 0.0, false},
                      HostileCase{"NotANumber", "abc", 0, 0.0, false},
                      HostileCase{"TrailingText", "12abc", 0, 0.0, false},
                      HostileCase{"Negative", "-1", -1, -1.0, true},
                      HostileCase{"Blanks", " 7 ", 7, 7.0, true},
                      HostileCase{"Huge", "1e308", 0, 1e308, false},
                      HostileCase{"ThirtyDigits", "123456789012345678901234567890", 0, 1.2345678901234568e29, false},
                      HostileCase{"NaN", "nan", 0, 0.0, false}, HostileCase{"Inf", "inf", 0, 0.0, false},
                      HostileCase{"Overflow", "1e400", 0, 0.0, false},
                      HostileCase{"Comma", "4,5", 0, 4.5, false}, HostileCase{"Point", "4.5", 0, 4.5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RolandTest, DecimalReaderTakesEitherMark)
{
    // Not checked for success: the results below must be the same whether or not the comma locale
    // is there.
    trv::test::CommaLocale comma;
    EXPECT_DOUBLE_EQ(RolandPlugin::xmlGetDouble("4,5"), 4.5);
    EXPECT_DOUBLE_EQ(RolandPlugin::xmlGetDouble("4.5"), 4.5);
    // One more than the largest int gives 0; it is neither wrapped nor limited. The smallest int
    // on the next line still fits.
    EXPECT_EQ(RolandPlugin::xmlGetInt("2147483648"), 0);
    EXPECT_EQ(RolandPlugin::xmlGetInt("-2147483648"), std::numeric_limits<int>::min());
    // The type is unsigned with 64 bits, so "-1" becomes its largest value.
    EXPECT_EQ(RolandPlugin::xmlGetLong("-1"), std::numeric_limits<std::uint64_t>::max());
}

} // namespace

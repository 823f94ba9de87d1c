// config.xml: first start, later starts, saving beside other owners' keys,
// unusable files kept aside, and the on-demand readers.

#include "document/config_file.h"
#include "tests/document/document_fixture.h"

#include <wx/filename.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace trv::test {
namespace {

using Config = DocumentTest;

// Follows a first start from an empty home to a written config.xml, then compares the document's
// members with the packaged defaults.
TEST_F(Config, FirstStartCreatesDataFolderAndConfigFromDefaults)
{
    writePackage();
    // Makes sure the folders found below were created by init and not by the fixture.
    ASSERT_FALSE(std::filesystem::exists(userDir()));
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(true));

    EXPECT_TRUE(std::filesystem::is_directory(userDir() / "Import"));
    EXPECT_TRUE(std::filesystem::is_directory(userDir() / "Spool"));
    // The mark is already cleared when init returns, even though init was called as a first start.
    EXPECT_FALSE(doc.isFirstStart());
    ASSERT_TRUE(std::filesystem::exists(configPath()));
    // The default's Language is replaced by the one the locale chose.
    EXPECT_EQ(configValue("Language"), "English");
    EXPECT_EQ(doc.getLanguage(), "English");
    EXPECT_EQ(doc._TR(7), "E7");
    // Keys of other owners come along from the defaults.
    EXPECT_EQ(configValue("PassMarkSize"), "5.000000");
    // A start without trouble tells the user nothing.
    EXPECT_TRUE(messages.empty());

    // Every document key reads back from the defaults.
    EXPECT_EQ(doc.getMetricsType(), 1);
    // Decimals are not a key of their own but follow from the unit: unit 1 gives 3.
    EXPECT_EQ(doc.getDecimals(), 3);
    EXPECT_TRUE(doc.isResizeProportionally());
    EXPECT_TRUE(doc.isUseLockedScale());
    EXPECT_EQ(doc.getSegmSize().x, 600.0);
    // Most pairs differ between x and y, here 600 and 1000, so mixed-up axes would be noticed.
    EXPECT_EQ(doc.getSegmSize().y, 1000.0);
    EXPECT_EQ(doc.getRollSize().x, 610.0);
    EXPECT_EQ(doc.getRollSize().y, 5000.0);
    EXPECT_EQ(doc.getScaleFactor().x, 100.0);
    EXPECT_EQ(doc.getScaleFactor().y, 100.0);
    EXPECT_TRUE(doc.isLockedTilesize());
    EXPECT_EQ(doc.getConstantOpenFilePath(), "/srv/designs");
    EXPECT_EQ(doc.getConstantSaveFilePath(), "/srv/saved");
    EXPECT_EQ(doc.getRecentPath(), "/srv/recent");
    EXPECT_EQ(doc.getImportFlag(), 5u);
    EXPECT_EQ(doc.getTileOverlap().x, 10.0);
    EXPECT_EQ(doc.getTileOverlap().y, 12.0);
    EXPECT_TRUE(doc.isUseMountingFrame());
    EXPECT_TRUE(doc.getCurrentFitArea());
    EXPECT_EQ(doc.getBackgroundColourStart(), "#E0E0E0");
    EXPECT_EQ(doc.getBackgroundColourEnd(), "#FFFFFF");
    doc.shutdown();
}

// The first start picks the language whose LangCode holds the locale name;
// with no match it is English (not whichever file the package lists last).
struct LanguageCase {
    const char* name;
    const char* locale;
    const char* language;
    const char* text7;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }


// Takes the document fixture as its base and adds the parameter through the interface class,
// because TestWithParam would bring a test base of its own.
class FirstStartLanguage : public DocumentTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(FirstStartLanguage, ChoosesByLocale)
{
    // German is listed after English, so "the last file" would be German.
    writePackage();
    // The locale name has to be set between makeDoc and init, since init is what chooses the
    // language.
    cTrelvic& doc = makeDoc();
    doc.setLocaleName(GetParam().locale);
    ASSERT_TRUE(doc.init(true));
    EXPECT_EQ(doc.getLanguage(), GetParam().language);
    // The choice must reach the file as well as the document, or the next start would read another
    // language than the one shown now.
    EXPECT_EQ(configValue("Language"), GetParam().language);
    EXPECT_EQ(doc._TR(7), GetParam().text7);
}

// The first two match a language file. Neither fi_FI nor an absent locale name does, and both fall
// back to English.
INSTANTIATE_TEST_SUITE_P(Locales, FirstStartLanguage,
                         ::testing::Values(LanguageCase{"british", "en_GB", "English", "E7"},
                                           LanguageCase{"german", "de_DE", "German", "D7"},
                                           LanguageCase{"no_match", "fi_FI", "English", "E7"},
                                           LanguageCase{"no_locale", "", "English", "E7"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs two documents one after the other over the same data folder; config.xml is what carries the
// settings from the first to the second.
TEST_F(Config, SecondStartReadsTheUsersValuesAndSaveKeepsOtherOwnersKeys)
{
    writePackage();
    {
        cTrelvic& first = makeDoc();
        ASSERT_TRUE(first.init(true));
        // The values set here differ from the packaged defaults, for instance unit 2 against 1 and
        // flags false against true. A second start that fell back to the defaults would therefore
        // fail.
        first.setMetricsType(2);
        first.setSegmSize({300.5, 400.25});
        first.setRollSize({1220.0, 45000.0});
        first.setScaleFactor({50.0, 75.0});
        first.setResizeProportionally(false);
        first.setUseLockedScale(false);
        first.setLockedTilesize(false);
        first.setRecentPath("/home/sign/jobs");
        first.setImportFlag(0x9);
        first.setTileOverlap({3.0, 4.0});
        first.setUseMountingFrame(false);
        first.setLanguage("German");
        // The setters change the document alone; shutdown is what writes the file.
        first.shutdown();
    }
    // A freshly created file carries 1 here; the save at shutdown turns it into 0, so the next
    // start counts as a later one.
    EXPECT_EQ(configValue("FirstTime"), "0");
    // These two are not set by the document above, so they must come through its save with their
    // old text.
    EXPECT_EQ(configValue("PassMarkSize"), "5.000000");
    EXPECT_EQ(configValue("MaxWeedFrameDistance"), "7.500000");

    cTrelvic& second = makeDoc();
    ASSERT_TRUE(second.init(false));
    EXPECT_EQ(second.getMetricsType(), 2);
    // Unit 2 brings 4 decimals with it; no decimals were set above.
    EXPECT_EQ(second.getDecimals(), 4);
    EXPECT_EQ(second.getSegmSize().x, 300.5);
    EXPECT_EQ(second.getSegmSize().y, 400.25);
    EXPECT_EQ(second.getRollSize().x, 1220.0);
    EXPECT_EQ(second.getRollSize().y, 45000.0);
    EXPECT_EQ(second.getScaleFactor().x, 50.0);
    EXPECT_EQ(second.getScaleFactor().y, 75.0);
    EXPECT_FALSE(second.isResizeProportionally());
    EXPECT_FALSE(second.isUseLockedScale());
    EXPECT_FALSE(second.isLockedTilesize());
    EXPECT_EQ(second.getRecentPath(), "/home/sign/jobs");
    EXPECT_EQ(second.getImportFlag(), 0x9u);
    EXPECT_EQ(second.getTileOverlap().x, 3.0);
    EXPECT_EQ(second.getTileOverlap().y, 4.0);
    EXPECT_FALSE(second.isUseMountingFrame());
    EXPECT_EQ(second.getLanguage(), "German");
    // Proves that the German texts were loaded, not just the language name.
    EXPECT_EQ(second._TR(3), "D3");
    // Loaded but owned by the preferences dialog: taken from the file as is.
    EXPECT_EQ(second.getConstantOpenFilePath(), "/srv/designs");
}

// The settings one start saves are those the next start reads, for values at
// the edges of what a sign shop sets, also where the user's numbers take a
// decimal comma.
struct SavedSettings {
    const char* name;
    tvPoint segm, roll, scale, overlap;
    const char* recentPath; // UTF-8
    bool decimalComma;
};

std::ostream& operator<<(std::ostream& os, const SavedSettings& c)
{
    return os << c.name;
}

// Each case makes the full trip through the file: set, save at shutdown, then read by a new
// document.
class ConfigReadBack : public DocumentTest, public ::testing::WithParamInterface<SavedSettings> {};

TEST_P(ConfigReadBack, NextStartReadsWhatThisOneSaved)
{
    const SavedSettings& c = GetParam();
    // Lives to the end of the test, so the save and the second start both run with the decimal
    // comma. If it ended earlier, numbers written and read under different rules could go
    // unnoticed.
    std::optional<CommaLocale> comma;
    if (c.decimalComma) {
        comma.emplace();
        if (!comma->ok())
            GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    writePackage();
    {
        cTrelvic& first = makeDoc();
        ASSERT_TRUE(first.init(true));
        first.setSegmSize(c.segm);
        first.setRollSize(c.roll);
        first.setScaleFactor(c.scale);
        first.setTileOverlap(c.overlap);
        first.setRecentPath(wxString::FromUTF8(c.recentPath));
        first.shutdown();
    }
    cTrelvic& second = makeDoc();
    ASSERT_TRUE(second.init(false));
    // Six decimals are written: a millionth of a millimetre or per cent.
    EXPECT_NEAR(second.getSegmSize().x, c.segm.x, 5e-7);
    // Rounding to six decimals moves a value by at most half a unit of the last place, which is
    // 0.0000005 and the tolerance used here.
    EXPECT_NEAR(second.getSegmSize().y, c.segm.y, 5e-7);
    EXPECT_NEAR(second.getRollSize().x, c.roll.x, 5e-7);
    EXPECT_NEAR(second.getRollSize().y, c.roll.y, 5e-7);
    EXPECT_NEAR(second.getScaleFactor().x, c.scale.x, 5e-7);
    EXPECT_NEAR(second.getScaleFactor().y, c.scale.y, 5e-7);
    EXPECT_NEAR(second.getTileOverlap().x, c.overlap.x, 5e-7);
    EXPECT_NEAR(second.getTileOverlap().y, c.overlap.y, 5e-7);
    // Compared as UTF-8 bytes, so a lost trailing blank or a changed character counts as a
    // difference.
    EXPECT_EQ(second.getRecentPath().utf8_string(), std::string(c.recentPath));
}

// The first two cases hold the same values and differ in the decimal comma alone, which separates
// a locale fault from a number fault. The third goes down to 0.000001, the smallest step the file
// can hold. The paths bring an ampersand, a four-byte UTF-8 character and a trailing blank that
// the XML has to keep.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigReadBack,
    ::testing::Values(
        SavedSettings{"Fractions", {300.5, 400.25}, {1220.0, 45000.0}, {50.0, 75.0}, {3.0, 4.0}, "/home/sign/jobs",
                      false},
        SavedSettings{"FractionsDecimalComma", {300.5, 400.25}, {1220.0, 45000.0}, {50.0, 75.0}, {3.0, 4.0},
                      "/home/sign/jobs", true},
        SavedSettings{"LongRollAndMicrometres", {0.001, 1599.999999}, {1600.000001, 50000.0}, {0.5, 1000.0},
                      {0.000001, 0.0}, "/srv/Aufträge/Müller & Söhne/2024 Schilder", true},
        SavedSettings{"ThirdsAndNonAsciiPath", {333.333333, 666.666667}, {609.6, 45720.0}, {33.333333, 133.333333},
                      {12.7, 25.4}, "/home/jürgen/Entwürfe \xf0\x9f\x98\x80/ordner mit leerzeichen ", true}),
    [](const ::testing::TestParamInfo<SavedSettings>& info) { return std::string(info.param.name); });

TEST_F(Config, SaveDuringFirstStartWritesNothingAndMissingFileStaysMissing)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    // Without FirstTime the defaults are used for this run only.
    ASSERT_TRUE(doc.init(false));
    // The defaults are in force although no config.xml was made from them.
    EXPECT_EQ(doc.getSegmSize().x, 600.0);
    EXPECT_FALSE(std::filesystem::exists(configPath()));
    doc.shutdown();
    // The save at shutdown must not create the file either, or this run would leave settings
    // behind after all.
    EXPECT_FALSE(std::filesystem::exists(configPath()));
}

struct MetricsCase {
    const char* name;
    const char* element; // the MetricsType element, empty for none
    int type;
    int decimals;
};
void PrintTo(const MetricsCase& c, std::ostream* os) { *os << c.name; }


class ConfigMetrics : public DocumentTest, public ::testing::WithParamInterface<MetricsCase> {};

TEST_P(ConfigMetrics, LoadsAsDisplayUnit)
{
    // The first load puts the document into a known state, unit 1 and a width of 9.5, so the
    // second load has something to change or to leave alone.
    writeConfig("<Config><MetricsType>1</MetricsType><SegmSizeX>9.5</SegmSizeX></Config>");
    cTrelvic& doc = makeDoc();
    doc.loadConfig();
    ASSERT_EQ(doc.getMetricsType(), 1);
    // This file holds the case's element and nothing else; in the missing_key case it is an empty
    // Config.
    writeConfig(std::string("<Config>") + GetParam().element + "</Config>");
    doc.loadConfig();
    EXPECT_EQ(doc.getMetricsType(), GetParam().type);
    EXPECT_EQ(doc.getDecimals(), GetParam().decimals);
    // A key the file lacks leaves its member alone.
    EXPECT_EQ(doc.getSegmSize().x, 9.5);
}

// The valid units 0, 1 and 2 give 2, 3 and 4 decimals. Both 7 and -1 lie outside and fall back to
// 0. Unlike SegmSizeX, an absent unit does not keep the old 1 but also becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigMetrics,
    ::testing::Values(MetricsCase{"millimetres", "<MetricsType>0</MetricsType>", 0, 2},
                      MetricsCase{"centimetres", "<MetricsType>1</MetricsType>", 1, 3},
                      MetricsCase{"inches", "<MetricsType>2</MetricsType>", 2, 4},
                      MetricsCase{"too_large", "<MetricsType>7</MetricsType>", 0, 2},
                      MetricsCase{"negative", "<MetricsType>-1</MetricsType>", 0, 2},
                      MetricsCase{"missing_key", "", 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Config, OnDemandReadersReadTheFileAtEachCall)
{
    // Written with a decimal comma on purpose: "2,5" has to be read as 2.5 whatever the locale.
    // Neither init nor loadConfig is called, since these readers open the file themselves.
    writeConfig("<Config><MaxWeedFrameDistance>2,5</MaxWeedFrameDistance></Config>");
    cTrelvic& doc = makeDoc();
    EXPECT_EQ(doc.getMaxWeedFrameDistance(), 2.5);
    // A key that the file lacks reads as 0.
    EXPECT_EQ(doc.getMountingFrameDistance(), 0.0);
    writeConfig("<Config><MountingFrameDistance>4.000000</MountingFrameDistance></Config>");
    // The new file no longer has this key, so a remembered 2.5 would show here.
    EXPECT_EQ(doc.getMaxWeedFrameDistance(), 0.0);
    EXPECT_EQ(doc.getMountingFrameDistance(), 4.0);
}

TEST_F(Config, PluginNameIsLookedUpOncePerCutterAndAgainAfterClearDocument)
{
    writeConfig("<Config><Manufacturer>Roland</Manufacturer><PlotterName>GX-24</PlotterName></Config>");
    cTrelvic& doc = makeDoc();
    int lookups = 0;
    wxString seenModel;
    // Stands in for the driver package and counts its calls; the count tells a cached answer from
    // a new lookup, which the returned name alone cannot.
    doc.setDriverLookup([&](const wxString& manufacturer, const wxString& model) {
        ++lookups;
        seenModel = model;
        return cTrelvic::DriverNames{manufacturer == "Roland" ? "roland_cutter" : "", "RS"};
    });
    EXPECT_EQ(doc.getPluginDriver(), "roland_cutter");
    // Same maker and model as before, so the answer comes from the cache and the count stays at 1.
    EXPECT_EQ(doc.getPluginDriver(), "roland_cutter");
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(seenModel, "GX-24");
    EXPECT_EQ(doc.getSpecial(), "RS");

    // Mended: the name was kept until the document was reset, so that a
    // save after a change of cutter wrote the old plug-in's sets only. A
    // cutter without plug-in: empty once, then the cached "-".
    writeConfig("<Config><Manufacturer>Generic</Manufacturer><PlotterName>HPGL</PlotterName></Config>");
    // The new cutter in the file forces the second lookup, which finds no plug-in and returns an
    // empty name. The next call returns the cached "-" without a third lookup.
    EXPECT_EQ(doc.getPluginDriver(), "");
    EXPECT_EQ(doc.getPluginDriver(), "-");
    EXPECT_EQ(lookups, 2);
    // Clearing the document drops the cached name, so the unchanged cutter is looked up again and
    // gives the empty name once more before any "-".
    doc.clearDocument();
    EXPECT_EQ(doc.getPluginDriver(), "");
    EXPECT_EQ(lookups, 3);
    // Another model of the same make is another cutter.
    writeConfig("<Config><Manufacturer>Roland</Manufacturer><PlotterName>GX-24</PlotterName></Config>");
    EXPECT_EQ(doc.getPluginDriver(), "roland_cutter");
    writeConfig("<Config><Manufacturer>Roland</Manufacturer><PlotterName>CX-24</PlotterName></Config>");
    // The name is the same for both models, so the result cannot show the lookup; seenModel and
    // the count can. The last two changes of the file bring it from 3 to 5.
    EXPECT_EQ(doc.getPluginDriver(), "roland_cutter");
    EXPECT_EQ(seenModel, "CX-24");
    EXPECT_EQ(lookups, 5);
}

TEST_F(Config, PluginNameWithoutManufacturerNeedsNoDriver)
{
    writeConfig("<Config/>");
    cTrelvic& doc = makeDoc();
    int lookups = 0;
    doc.setDriverLookup([&](const wxString&, const wxString&) {
        ++lookups;
        return cTrelvic::DriverNames{};
    });
    // Gives the same pair of answers as a cutter without plug-in, but without a manufacturer there
    // is nothing to ask for and the lookup is never called.
    EXPECT_EQ(doc.getPluginDriver(), "");
    EXPECT_EQ(doc.getPluginDriver(), "-");
    EXPECT_EQ(lookups, 0);
}

// A negative tile overlap in config.xml (the tiling dialog used to save
// -20 mm) was replaced by the packaged default without a word. It still is
// replaced, and the user is told what was stored and what is used, once:
// the next start reads the value this one saved.
TEST_F(Config, NegativeTileOverlapIsReplacedAndTold)
{
    package.add("languages/English.xml",
                languageFile("English", "en_GB en_US", "E", 1207, "<t id=\"1208\">stored %s, used %s</t>"));
    // The language file with text 1208 has to be in the package before it is written, because the
    // message is built from that text.
    writePackage();
    writeConfig("<Config><FirstTime>0</FirstTime><Language>English</Language><MetricsType>0</MetricsType>"
                "<TileOverlapX>-20</TileOverlapX><TileOverlapY>-20</TileOverlapY></Config>");
    {
        cTrelvic& first = makeDoc();
        ASSERT_TRUE(first.init(false));
        EXPECT_EQ(first.getTileOverlap(), tvPoint(10, 12)) << "the packaged defaults";
        // Both axes are negative, yet there is one message. The 10.00 in it is the default for x;
        // y would show 12.00. Unit 0 accounts for the two decimals and the mm.
        EXPECT_EQ(messages, std::vector<wxString>{"stored -20.00 mm, used 10.00 mm"});
        first.loadConfig(); // read again (the preferences' OK): told again, the file is unchanged
        EXPECT_EQ(messages.size(), 2u);
        // Saves the replaced 10 and 12, which is why the second start finds nothing to tell.
        first.shutdown();
    }
    // Emptied so that the check at the end sees the second start's messages alone.
    messages.clear();
    cTrelvic& second = makeDoc();
    ASSERT_TRUE(second.init(false));
    EXPECT_EQ(second.getTileOverlap(), tvPoint(10, 12));
    // GoogleTest evaluates the streamed text only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// --- Unusable config.xml -------------------------------------------------------

TEST_F(Config, MalformedFileIsKeptAsideAndFreshDefaultsAreWrittenAndSavedAgain)
{
    writePackage();
    // Breaks off inside a tag but after a complete MetricsType of 2. The default is 1, so the unit
    // shows whether anything was salvaged from the broken file.
    const std::string broken = "<Config><MetricsType>2</MetricsType><Segm";
    writeConfig(broken);
    cTrelvic& doc = makeDoc();
    // The application read no FirstTime from the broken file.
    ASSERT_TRUE(doc.init(false));

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Contains("config.xml.bak"));
    // The copy must match byte for byte, as it is all the user has left of the old settings.
    EXPECT_EQ(readFile(userDir() / "config.xml.bak"), broken);
    ASSERT_TRUE(std::filesystem::exists(configPath()));
    EXPECT_EQ(configValue("Language"), "English");
    EXPECT_EQ(doc.getMetricsType(), 1) << "the defaults, not the broken file";

    // Goes on to change and save a setting, to show that the fresh file is a normal one and the
    // document has not stopped saving.
    doc.setMetricsType(2);
    doc.shutdown();
    EXPECT_EQ(configValue("MetricsType"), "2") << "settings are saved again";
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Config, FileOfAnotherKindIsKeptAside)
{
    writePackage();
    // Well-formed XML, but the root is not Config; it is treated like a broken file.
    writeConfig("<Presets><Preset name=\"a\"/></Presets>");
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(false));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(userDir() / "config.xml.bak"));
    // The packaged defaults were written anew. The flag is still 1 because this document has not
    // been shut down.
    EXPECT_EQ(configValue("FirstTime"), "1");
}

TEST_F(Config, CheckTellsOnceWhenStartUpAndDocumentBothCallIt)
{
    writeConfig("not xml at all");
    const wxString path = wxString::FromUTF8(configPath().string());
    int told = 0;
    const MessageSink tell = [&](const wxString&) { ++told; };
    // The first call moves the file away, so the second finds none and reports Missing without a
    // word. That is how two callers lead to one message.
    EXPECT_EQ(cConfigFile::check(path, tell), cConfigFile::State::KeptAside);
    EXPECT_EQ(cConfigFile::check(path, tell), cConfigFile::State::Missing);
    EXPECT_EQ(told, 1);
}

// Regression: a second broken file replaced the copy of the first.
TEST_F(Config, EveryBrokenFileIsKeptBesideTheEarlierCopies)
{
    const wxString path = wxString::FromUTF8(configPath().string());
    std::vector<wxString> told;
    const MessageSink tell = [&](const wxString& text) { told.push_back(text); };
    // Occupies the second number in advance with a file that check did not make, to see that a
    // taken name is passed over.
    writeFile(userDir() / "config.xml.2.bak", "a copy of the user's");
    // Each round writes a new broken file and has it moved to the first free name: .bak, then
    // .3.bak because .2.bak is taken, then .4.bak.
    for (const char* broken : {"<Config>", "<Config><Baud>", "not xml"}) {
        writeConfig(broken);
        EXPECT_EQ(cConfigFile::check(path, tell), cConfigFile::State::KeptAside) << broken;
    }
    EXPECT_EQ(readFile(userDir() / "config.xml.bak"), "<Config>");
    EXPECT_EQ(readFile(userDir() / "config.xml.2.bak"), "a copy of the user's");
    EXPECT_EQ(readFile(userDir() / "config.xml.3.bak"), "<Config><Baud>");
    EXPECT_EQ(readFile(userDir() / "config.xml.4.bak"), "not xml");
    // check only moves the file aside; writing fresh defaults is left to the document's start.
    EXPECT_FALSE(std::filesystem::exists(configPath()));
    // Each message names the copy it made.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[0].Contains(path + ".bak and")) << told[0];
    EXPECT_TRUE(told[1].Contains(path + ".3.bak")) << told[1];
    EXPECT_TRUE(told[2].Contains(path + ".4.bak")) << told[2];
}

TEST_F(Config, UnwritableFileIsKeptAsideNotDeleted)
{
    writePackage();
    const std::string mine = "<Config><MetricsType>2</MetricsType></Config>";
    writeConfig(mine);
    // The file may be read but not written, while the folder is opened to all below. Renaming
    // needs write permission on the folder and not on the file, so moving it aside can succeed.
    std::filesystem::permissions(configPath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                                   | std::filesystem::perms::others_read);
    std::filesystem::permissions(userDir(), std::filesystem::perms::all);
    // Comes after the permissions are set, which the reduced user could not do, and before the
    // document is made, because root would not be held back by them.
    Unprivileged as;
    if (!as.ok())
        GTEST_SKIP() << "cannot drop file-system privileges";
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(false));

    ASSERT_EQ(messages.size(), 1u);
    // The file was valid XML, so its content has to survive in the copy just as a broken one's
    // does.
    EXPECT_EQ(readFile(userDir() / "config.xml.bak"), mine);
    EXPECT_TRUE(std::filesystem::exists(configPath()));
    doc.setMetricsType(2);
    doc.shutdown();
    // The replacement belongs to the current user and takes the save that the old file would have
    // refused.
    EXPECT_EQ(configValue("MetricsType"), "2");
}

TEST_F(Config, FileThatCannotBeMovedAsideEndsStartUpWithOneMessage)
{
    writePackage();
    const std::string broken = "<Config";
    writeConfig(broken);
    Unprivileged as; // the data folder belongs to someone else now
    // Without root the folder would still belong to the current user, and moving the file would
    // succeed.
    if (!as.ok() || geteuid() != 0)
        GTEST_SKIP() << "needs root to make the folder someone else's";
    cTrelvic& doc = makeDoc();
    // With the broken file stuck in place there is no room for a fresh one, so init gives up
    // instead of running with settings it cannot save.
    EXPECT_FALSE(doc.init(false));

    ASSERT_EQ(messages.size(), 1u);
    // Shown before any translation is loaded: an English text, not "-".
    EXPECT_EQ(messages[0], doc._TR(cTrelvic::TEXT_CONFIG_UNUSABLE) + " "
                               + wxString::FromUTF8(configPath().string()));
    EXPECT_FALSE(messages[0].StartsWith("-"));
    // The failed move leaves the file untouched under its own name.
    EXPECT_EQ(readFile(configPath()), broken);
    // Start-up ended before the selection was created and before any language was loaded.
    EXPECT_EQ(doc.getSelection(), nullptr);
    EXPECT_TRUE(doc.getTranslations().empty());
}

TEST_F(Config, SaveIntoAnUnwritableFolderKeepsTheOldFile)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(true));
    const std::string before = readFile(configPath());
    // Makes the document differ from the file, so a save that did go through would show in the
    // comparison with before.
    doc.setMetricsType(2);
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make the folder someone else's";
    // With the file writable and the folder not, overwriting it in place would succeed. The
    // unchanged content below shows that the save needs a new file in the folder and gives up
    // without one.
    std::filesystem::permissions(configPath(), std::filesystem::perms::all); // the file itself stays writable
    {
        Unprivileged as; // the folder (root's, 0755) is not writable for us now
        ASSERT_TRUE(as.ok());
        doc.saveConfig();
    }
    EXPECT_EQ(readFile(configPath()), before);
    size_t entries = 0;
    // Folders such as Import and Spool are not counted, so the one regular file expected is
    // config.xml itself.
    for (const auto& e : std::filesystem::directory_iterator(userDir()))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1u) << "no temporary file left beside config.xml";
}

} // namespace
} // namespace trv::test

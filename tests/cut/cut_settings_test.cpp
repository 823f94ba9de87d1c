// Cutting job settings: defaults, config.xml, the cutter preset that
// overrides it, caller overrides, the origin and its start offset, and what
// loadConfig keeps.

#include "cut/cut.h"
#include "device/driver.h"
#include "model/tiles.h"
#include "tests/document/document_fixture.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Writes one element per pair in list order, so {{"NumLaps", "2"}} becomes <NumLaps>2</NumLaps>.
// Nothing is escaped: keys must be valid element names and values free of markup characters. An
// empty list gives an empty string.
std::string elements(const Keys& keys)
{
    std::string s;
    for (const auto& [k, v] : keys)
        s += "<" + k + ">" + v + "</" + k + ">";
    return s;
}

// Config pairs go through elements(), while models is pasted in as finished XML and must already
// be well formed. With an empty config the Config element is still there but sets nothing, which
// is how a cutter ends up with the driver's own defaults.
std::string definition(const std::string& manufacturer, const Keys& config, const std::string& models = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>" + manufacturer +
           "</Manufacturer><Config>" + elements(config) +
           "</Config><Commands><Tool_Up>PU</Tool_Up><Tool_Down>PD</Tool_Down>"
           "<Terminator>;</Terminator></Commands><Models>" +
           models + "</Models></Driver>\n";
}

// A document without windows, a driver package with three cutters, and the
// job's settings files in the per-user folder.
class CutSettingsTest : public DocumentTest {
protected:
    // The base fixture is set up first, then the package is written to resDir(). This has to
    // happen before a job is built, because the tests look at the loaded driver straight after
    // construction. If the package can't be written, the ASSERT makes SetUp fail and the test body
    // is not run.
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Alpha: the default resolution (40 units per mm). Beta: 100 units
        // per mm and a model. Rel: takes relative coordinates.
        ASSERT_TRUE(ZipBuilder()
                        .add("alpha.xml", definition("Alpha", {}))
                        .add("beta.xml", definition("Beta", {{"XResolution", "0.01"}},
                                                    "<Plotter><Name>B-2</Name><MaxWidth>1300</MaxWidth>"
                                                    "<MaxLength>40000</MaxLength></Plotter>"))
                        .add("rel.xml", definition("Rel", {{"CoordinateMode", "REL"}}))
                        .write(resDir() / "drivers.pkg"));
    }

    // Call this before makeJob(), or before loadConfig() on a job already held: those are the
    // points where the tests expect the file to be read.
    void writeConfigKeys(const Keys& keys)
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" + elements(keys) + "</Config>\n");
    }

    // The body is one or more preset() results joined together. The folder is created first
    // because the presets file may be the first thing written there; create_directories accepts a
    // folder that already exists.
    void writePresets(const std::string& body)
    {
        std::filesystem::create_directories(userDir());
        writeFile(userDir() / "cutter_presets.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>" + body + "</presets>\n");
    }

    // The name attribute is what CutterPreset in config.xml has to match, including upper and
    // lower case. It is written unescaped, so it must not contain quotes or markup.
    static std::string preset(const std::string& name, const Keys& keys)
    {
        return "<preset name=\"" + name + "\">" + elements(keys) + "</preset>";
    }

    // Builds the job on the fixture's document, so the settings files must be in place by now. The
    // caller owns the job alone; a test that also needs the document calls makeDoc() itself.
    std::unique_ptr<cCut> makeJob() { return std::make_unique<cCut>(&makeDoc()); }
};

// --- defaults ------------------------------------------------------------------

// What a job holds when the settings files give it nothing.
void expectDefaults(cCut& job)
{
    // EXPECT is used all the way down instead of ASSERT, so one run lists each default that
    // differs and not just the first. The block up to the dash lengths holds the defaults that are
    // easy to get wrong: ones, non-zero lengths and switches that start on.
    EXPECT_EQ(job.getNumCopies(), 1);
    EXPECT_EQ(job.getNumLaps(), 1);
    EXPECT_EQ(job.getNumLapsRegmarks(), 1);
    EXPECT_EQ(job.getCutSpeedSim(), 1);
    EXPECT_EQ(job.getSimulationForce(), 1);
    EXPECT_EQ(job.getCutPressure(), 0);
    EXPECT_EQ(job.getCutSpeed(), 0);
    EXPECT_EQ(job.getCutUpSpeed(), 0);
    EXPECT_EQ(job.getPen(), 0);
    EXPECT_EQ(job.getTileDistance(), 2.0);
    EXPECT_EQ(job.getStepByStep().x, 400.0);
    EXPECT_EQ(job.getStepByStep().y, 400.0);
    // This is an exact comparison, although 0.1 has no exact binary form. It holds when the job
    // keeps the double nearest to 0.1, and would fail if the value passed through a float.
    EXPECT_EQ(job.getStackingMargin(), 0.1);
    EXPECT_TRUE(job.isOpenPathLapSwitch());
    EXPECT_TRUE(job.isMatrix());
    EXPECT_EQ(job.getImageScale().x, 1.0);
    EXPECT_EQ(job.getImageScale().y, 1.0);
    EXPECT_EQ(job.getContourCutScale().x, 1.0);
    EXPECT_EQ(job.getContourCutScale().y, 1.0);
    // The dash pattern starts at the driver's units per mm.
    EXPECT_EQ(job.getDashDownLength(), 40.0);
    // 40 belongs to a cutter without its own resolution. With Beta loaded the pattern starts at
    // 100 instead, as the preset test shows.
    EXPECT_EQ(job.getDashUpLength(), 40.0);

    // From here on the defaults are zero. The start offset is among them because both the origin
    // and the blade offset are zero.
    EXPECT_EQ(job.getBladeOffset(), 0.0);
    EXPECT_EQ(job.getPathOverlap(), 0.0);
    EXPECT_EQ(job.getWeedFrameDistance(), 0.0);
    EXPECT_EQ(job.getPerfectCutLength(), 0.0);
    EXPECT_EQ(job.getStepByStepOverlap(), 0.0);
    EXPECT_EQ(job.getExtraTestFeed(), 0.0);
    EXPECT_EQ(job.getRotationAngle(), 0.0);
    EXPECT_EQ(job.getContourCutAngle(), 0.0);
    EXPECT_EQ(job.getMountingFrameDistance(), 0.0);
    EXPECT_EQ(job.getOrigin(), tvPoint(0, 0));
    EXPECT_EQ(job.getStartOffset(), tvPoint(0, 0));
    EXPECT_EQ(job.getCenterRotationOrigin(), tvPoint(0, 0));
    EXPECT_EQ(job.getContourCutRotationOrigin(), tvPoint(0, 0));
    EXPECT_EQ(job.getEndPosition(), 0.0);
    EXPECT_EQ(job.getMaxWidthUsed(), 0.0);
    EXPECT_EQ(job.getStepCount(), 0);
    EXPECT_EQ(job.getStepsDone(), 0);

    // These switches start off. The two that start on, the open path lap switch and the matrix,
    // are checked further up.
    EXPECT_FALSE(job.isWeedFrame());
    EXPECT_FALSE(job.isCutPage());
    EXPECT_FALSE(job.isStackTiles());
    EXPECT_FALSE(job.isSimulateSlowfeeding());
    EXPECT_FALSE(job.isStepByStep());
    EXPECT_FALSE(job.isPerfectCut());
    EXPECT_FALSE(job.isSortTiles());
    EXPECT_FALSE(job.isSortPaths());
    EXPECT_FALSE(job.isSortXY());
    EXPECT_FALSE(job.isSortInnerObjectsFirst());
    EXPECT_FALSE(job.isSortBackwards());
    EXPECT_FALSE(job.isSortByColor());
    EXPECT_FALSE(job.isSortZigZag());
    EXPECT_FALSE(job.isEndPosition());
    EXPECT_FALSE(job.isCutByColor());
    EXPECT_FALSE(job.isContourCut());
    EXPECT_FALSE(job.isManualPortOpen());
    EXPECT_FALSE(job.isOverridePouncing());
    EXPECT_FALSE(job.isUseSoftwareForceSpeed());
    EXPECT_FALSE(job.isRotate90());
    EXPECT_FALSE(job.isViewUpward());
    EXPECT_FALSE(job.isShowFeedDialog());
    EXPECT_FALSE(job.isWaitUntilFinished());

    // Besides the empty texts, this pins the state of a job that has only been constructed: normal
    // registration, no paths worked out yet and not cancelled.
    EXPECT_TRUE(job.getCutterPreset().empty());
    EXPECT_TRUE(job.getManufacturer().empty());
    EXPECT_TRUE(job.getPlotterName().empty());
    EXPECT_TRUE(job.getSpoolerTarget().empty());
    EXPECT_TRUE(job.getSpoolerStatus().empty());
    EXPECT_TRUE(job.getSpoolerIP().empty());
    EXPECT_TRUE(job.getSpoolerPort().empty());
    EXPECT_TRUE(job.getZOLP().isNormal());
    EXPECT_TRUE(job.getPreviewPaths().empty());
    EXPECT_TRUE(job.getPaths().empty());
    EXPECT_FALSE(job.isCancelled());
}

struct ConfigFileCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and use only
    // letters, digits and underscores.
    const char* name;
    // When false no file is written and text is ignored, which keeps an absent file apart from an
    // empty one.
    bool exists;
    // A std::string and not a char pointer, because one case contains a zero byte.
    std::string text;
};

// GoogleTest finds this overload through the struct's namespace and uses it in failure messages.
// Without it the parameter would be shown as raw bytes.
void PrintTo(const ConfigFileCase& c, std::ostream* os) { *os << c.name; }

// TEST_P needs a fixture with a parameter. Deriving a new class leaves CutSettingsTest itself free
// for the plain TEST_F cases.
class CutSettingsDefaults : public CutSettingsTest, public ::testing::WithParamInterface<ConfigFileCase> {};

// A config.xml that gives nothing, whatever the reason, leaves every default;
// the job never writes the file.
TEST_P(CutSettingsDefaults, ConfigWithoutKeysGivesTheDefaults)
{
    const ConfigFileCase& c = GetParam();
    if (c.exists)
        writeConfig(c.text);
    auto job = makeJob();
    expectDefaults(*job);
    if (c.exists) {
        // Compares the whole file byte for byte, so a job that repaired, reformatted or completed
        // a damaged config.xml would be caught.
        EXPECT_EQ(readFile(configPath()), c.text);
    } else {
        // Building a job must not create the file with default values either.
        EXPECT_FALSE(std::filesystem::exists(configPath()));
    }
}

// EmptyValues shows that an empty element counts as not given, unlike "-", which clears a value.
// Truncated and OtherRoot both contain NumLaps 3, yet 1 is expected: neither a half-read file nor
// a foreign root may contribute values. NotXml passes its length explicitly because the text
// starts with a zero byte: sizeof gives 15 with the terminator, minus 1 leaves 14 bytes, whereas a
// plain char pointer would end at the first byte and give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Files, CutSettingsDefaults,
    ::testing::Values(
        ConfigFileCase{"Missing", false, {}},
        ConfigFileCase{"EmptyConfig", true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config/>\n"},
        ConfigFileCase{"OtherKeysOnly", true,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Language>German</Language></Config>\n"},
        ConfigFileCase{"EmptyValues", true,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><NumLaps></NumLaps>"
                       "<TileDistance/><CutterPreset></CutterPreset></Config>\n"},
        ConfigFileCase{"Truncated", true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><NumLaps>3"},
        ConfigFileCase{"NotXml", true, std::string("\0\x01\xff garbage <<", sizeof "\0\x01\xff garbage <<" - 1)},
        ConfigFileCase{"OtherRoot", true,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><NumLaps>3</NumLaps></Settings>\n"}),
    [](const ::testing::TestParamInfo<ConfigFileCase>& info) { return std::string(info.param.name); });

// --- every key of config.xml ---------------------------------------------------

struct KeyCase {
    // Separate from key because several cases use the same key, such as NumLaps, and test names
    // must not repeat.
    const char* name;
    std::string key;
    // The raw text between the tags, so a case can give malformed, cleared or out-of-range input
    // as well as ordinary numbers.
    std::string text;
    // Does its own expecting on the finished job, which lets one test body serve texts, numbers
    // and switches alike.
    std::function<void(cCut&)> check;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class CutSettingsKey : public CutSettingsTest, public ::testing::WithParamInterface<KeyCase> {};

// Each key reaches its own field (and no other key's).
TEST_P(CutSettingsKey, ReachesItsField)
{
    const KeyCase& c = GetParam();
    // The file holds this one key, so everything else stays at its default. That is what lets a
    // case check a neighbour too: NumLapsPassMarken 2 must leave NumLaps at 1.
    writeConfigKeys({{c.key, c.text}});
    auto job = makeJob();
    c.check(*job);
}

// The condition must call the job j, the lambda's parameter. It is also streamed as source text,
// so a failure shows which getter disagreed. A comma outside parentheses in the condition would be
// taken as a further macro argument.
#define KEY(name, key, text, expr) KeyCase{name, key, text, [](cCut& j) { EXPECT_TRUE(expr) << #expr; }}

// SpeedBelowTheIntRange is 30 - 2^32, so its low 32 bits would pass for a normal speed of 30;
// INT_MIN proves it was bounded instead. The lap limit is tried on both sides: 100 stays, 101
// becomes 100. The limit has no lower counterpart here, as "-" and "three" give 0 laps and not 1.
// The cleared and unreadable cases use keys whose default is not zero (TileDistance 2.0,
// StepByStepLength 400, NumLaps 1, SwitchOpenPathsLap on), so text that was merely ignored would
// fail the test.
INSTANTIATE_TEST_SUITE_P(
    Keys, CutSettingsKey,
    ::testing::Values(
        // Texts.
        KEY("PlotterName", "PlotterName", "B-2", j.getPlotterName() == "B-2"),
        KEY("Manufacturer", "Manufacturer", "Beta", j.getManufacturer() == "Beta"),
        KEY("CutterPreset", "CutterPreset", "Thick", j.getCutterPreset() == "Thick"),
        KEY("SpoolerTarget", "SpoolerTarget", "Hall 2", j.getSpoolerTarget() == "Hall 2"),
        KEY("SpoolerStatus", "SpoolerStatus", "now", j.getSpoolerStatus() == "now"),
        KEY("SpoolerIP", "SpoolerIP", "10.0.0.7", j.getSpoolerIP() == "10.0.0.7"),
        KEY("SpoolerPort", "SpoolerPort", "3501", j.getSpoolerPort() == "3501"),
        // Whole numbers.
        KEY("CutPressure", "CutPressure", "80", j.getCutPressure() == 80),
        KEY("CutSpeed", "CutSpeed", "30", j.getCutSpeed() == 30),
        KEY("CutUpSpeed", "CutUpSpeed", "45", j.getCutUpSpeed() == 45),
        KEY("CutSpeedSim", "CutSpeedSim", "4", j.getCutSpeedSim() == 4),
        // Beyond the int range a force or speed is the nearest end (the
        // driver then bounds it to the cutter), never its low 32 bits: a
        // force of 2^32 + 80 used to cut with 80, one of 2^31 with -2^31.
        KEY("ForceBeyondTheIntRange", "CutPressure", "4294967376", j.getCutPressure() == INT_MAX),
        KEY("ForceOfTwoToTheThirtyOne", "CutPressure", "2147483648", j.getCutPressure() == INT_MAX),
        KEY("SpeedBelowTheIntRange", "CutSpeed", "-4294967266", j.getCutSpeed() == INT_MIN),
        KEY("NumLapsPassMarken", "NumLapsPassMarken", "2", j.getNumLapsRegmarks() == 2 && j.getNumLaps() == 1),
        KEY("NumLaps", "NumLaps", "3", j.getNumLaps() == 3 && j.getNumLapsRegmarks() == 1),
        // Laps beyond what the dialogs offer are cut 100 times: 2^31 - 1 used
        // to keep a cut going for days.
        KEY("HundredLaps", "NumLaps", "100", j.getNumLaps() == 100),
        KEY("LapsBeyondAHundred", "NumLaps", "2147483647", j.getNumLaps() == 100),
        KEY("MarkLapsBeyondAHundred", "NumLapsPassMarken", "101", j.getNumLapsRegmarks() == 100),
        KEY("Pen", "Pen", "2", j.getPen() == 2),
        // Lengths, with either decimal separator.
        KEY("KnifeCompValue", "KnifeCompValue", "0.25", j.getBladeOffset() == 0.25),
        KEY("KnifeCompValueComma", "KnifeCompValue", "0,5", j.getBladeOffset() == 0.5),
        KEY("TileDistance", "TileDistance", "12.5", j.getTileDistance() == 12.5),
        KEY("PerfectCutLength", "PerfectCutLength", "3", j.getPerfectCutLength() == 3.0),
        KEY("OverridePouncingDown", "OverridePouncing_Down", "1.5", j.getPouncingDown() == 1.5),
        KEY("OverridePouncingUp", "OverridePouncing_Up", "0.5", j.getPouncingUp() == 0.5),
        KEY("PathOverlap", "PathOverlap", "0.8", j.getPathOverlap() == 0.8),
        KEY("ExtraTestFeed", "ExtraTestFeed", "50", j.getExtraTestFeed() == 50.0),
        KEY("StepByStepLength", "StepByStepLength", "300", j.getStepByStep().x == 300.0 && j.getStepByStep().y == 400.0),
        KEY("StepByStepWidth", "StepByStepWidth", "250", j.getStepByStep().y == 250.0 && j.getStepByStep().x == 400.0),
        KEY("StepByStepOverlap", "StepByStepOverlap", "10", j.getStepByStepOverlap() == 10.0),
        KEY("WeedFrameDistance", "WeedFrameDistance", "4", j.getWeedFrameDistance() == 4.0),
        // Switches.
        KEY("UseSoftwareForceSpeed", "UseSoftwareForceSpeed", "1", j.isUseSoftwareForceSpeed()),
        KEY("OverridePouncing", "OverridePouncing", "1", j.isOverridePouncing()),
        KEY("WeedFrame", "WeedFrame", "1", j.isWeedFrame()),
        KEY("CutPage", "CutPage", "1", j.isCutPage()),
        KEY("StackTiles", "StackTiles", "1", j.isStackTiles()),
        KEY("SortTiles", "SortTiles", "1", j.isSortTiles()),
        KEY("SortXY", "SortXY", "1", j.isSortXY()),
        KEY("SortPaths", "SortPaths", "1", j.isSortPaths()),
        KEY("SortInnerObjectsFirst", "SortInnerObjectsFirst", "1", j.isSortInnerObjectsFirst()),
        KEY("SortBackwards", "SortBackwards", "1", j.isSortBackwards()),
        KEY("SortByColor", "SortByColor", "1", j.isSortByColor()),
        KEY("SortZigZag", "SortZigZag", "1", j.isSortZigZag()),
        KEY("SwitchOpenPathsLap", "SwitchOpenPathsLap", "0", !j.isOpenPathLapSwitch()),
        KEY("StepbyStepCutting", "StepbyStepCutting", "1", j.isStepByStep()),
        KEY("SimulateSlowfeeding", "SimulateSlowfeeding", "1", j.isSimulateSlowfeeding()),
        KEY("UsePerfectCut", "UsePerfectCut", "1", j.isPerfectCut()),
        KEY("Rotate90", "Rotate90", "1", j.isRotate90()),
        KEY("ViewUpward", "ViewUpward", "1", j.isViewUpward()),
        KEY("ShowFeedDialog", "ShowFeedDialog", "1", j.isShowFeedDialog()),
        KEY("EndPosition", "EndPosition", "1", j.isEndPosition()),
        KEY("WaitUntilFinished", "WaitUntilFinished", "1", j.isWaitUntilFinished()),
        KEY("BoolAsNumber", "WeedFrame", "2", j.isWeedFrame()),
        // "-" is an explicitly cleared value: 0, false or empty.
        KEY("ClearedLength", "TileDistance", "-", j.getTileDistance() == 0.0),
        KEY("ClearedSwitch", "SwitchOpenPathsLap", "-", !j.isOpenPathLapSwitch()),
        KEY("ClearedCount", "NumLaps", "-", j.getNumLaps() == 0),
        // Hostile numbers read as 0, never as a non-finite length.
        KEY("NotANumber", "TileDistance", "nan", j.getTileDistance() == 0.0),
        KEY("Overflow", "StepByStepLength", "1e999", j.getStepByStep().x == 0.0),
        KEY("Words", "NumLaps", "three", j.getNumLaps() == 0)),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

#undef KEY

// --- the cutter preset ---------------------------------------------------------

// The preset named in config.xml overrides its keys; keys the preset lacks
// keep the config.xml value; the preset's cutter is the one the driver loads.
TEST_F(CutSettingsTest, ChosenPresetOverridesConfig)
{
    // Each key tests one rule: NumLaps and Manufacturer are in both files and must come from the
    // preset, while CutSpeed is in config.xml alone and must survive.
    writeConfigKeys({{"Manufacturer", "Alpha"}, {"NumLaps", "2"}, {"CutSpeed", "5"}, {"CutterPreset", "Thick"}});
    // Thin comes first with 7 laps, so taking the first preset instead of the named one would show
    // up as 7 where 3 is expected.
    writePresets(preset("Thin", {{"NumLaps", "7"}}) +
                 preset("Thick", {{"NumLaps", "3"}, {"Manufacturer", "Beta"}, {"PlotterName", "B-2"}}));
    auto job = makeJob();

    EXPECT_EQ(job->getCutterPreset(), "Thick");
    EXPECT_EQ(job->getNumLaps(), 3);
    EXPECT_EQ(job->getCutSpeed(), 5);
    EXPECT_EQ(job->getManufacturer(), "Beta");
    // The job's manufacturer and the loaded driver are checked separately. The preset has to be
    // applied before the driver is chosen, otherwise the job would say Beta while Alpha was
    // loaded.
    EXPECT_EQ(job->getDriver()->getManufacturer(), "Beta");
    EXPECT_EQ(job->getDriver()->getModelName(), "B-2");
    // 1300 is the MaxWidth of model B-2 in beta.xml, so the model entry was found as well as the
    // right driver file.
    EXPECT_EQ(job->getDriver()->getMaxWidth(), 1300.0);
    // Beta counts 100 units per mm: the dash pattern follows the cutter.
    EXPECT_EQ(job->getDashDownLength(), 100.0);
}

struct PresetFileCase {
    const char* name;
    // False leaves the presets file unwritten; the Empty case has a file of zero bytes instead.
    bool exists;
    std::string text;
};

void PrintTo(const PresetFileCase& c, std::ostream* os) { *os << c.name; }

class CutSettingsPresetFile : public CutSettingsTest, public ::testing::WithParamInterface<PresetFileCase> {};

// A presets file that does not give the chosen preset leaves the config.xml
// values, and is left as it was.
TEST_P(CutSettingsPresetFile, WithoutThePresetConfigValuesStay)
{
    const PresetFileCase& c = GetParam();
    // Three different numbers tell the sources apart: 1 would be the default, 2 comes from
    // config.xml and 7 from a preset that must not be applied.
    writeConfigKeys({{"NumLaps", "2"}, {"CutterPreset", "Thick"}});
    if (c.exists) {
        std::filesystem::create_directories(userDir());
        writeFile(userDir() / "cutter_presets.xml", c.text);
    }
    auto job = makeJob();
    EXPECT_EQ(job->getNumLaps(), 2);
    // The chosen name is kept although nothing was found under it.
    EXPECT_EQ(job->getCutterPreset(), "Thick");
    if (c.exists) {
        EXPECT_EQ(readFile(userDir() / "cutter_presets.xml"), c.text);
    }
}

// NameDiffersInCase makes the name match case-sensitive. NoPresetsElement has the right preset
// under the wrong root, and Truncated breaks off inside the right preset; in both, the 7 laps must
// be ignored.
INSTANTIATE_TEST_SUITE_P(
    Files, CutSettingsPresetFile,
    ::testing::Values(
        PresetFileCase{"Missing", false, {}},
        PresetFileCase{"OtherPresetOnly", true,
                       "<?xml version=\"1.0\"?>\n<presets><preset name=\"Thin\"><NumLaps>7</NumLaps></preset></presets>\n"},
        PresetFileCase{"NameDiffersInCase", true,
                       "<?xml version=\"1.0\"?>\n<presets><preset name=\"thick\"><NumLaps>7</NumLaps></preset></presets>\n"},
        PresetFileCase{"NoPresetsElement", true,
                       "<?xml version=\"1.0\"?>\n<list><preset name=\"Thick\"><NumLaps>7</NumLaps></preset></list>\n"},
        PresetFileCase{"Truncated", true, "<?xml version=\"1.0\"?>\n<presets><preset name=\"Thick\"><NumLaps>7"},
        PresetFileCase{"Empty", true, ""}),
    [](const ::testing::TestParamInfo<PresetFileCase>& info) { return std::string(info.param.name); });

// The caller's 7 laps differ from the preset's 3, so applying the preset again would bring back 3.
// Choosing the current name again therefore does not discard later changes.
TEST_F(CutSettingsTest, SetCutterPresetWithTheCurrentNameRereadsNothing)
{
    writeConfigKeys({{"CutterPreset", "Thick"}});
    writePresets(preset("Thick", {{"NumLaps", "3"}}));
    auto job = makeJob();
    job->setNumLaps(7);
    job->setCutterPreset("Thick");
    EXPECT_EQ(job->getNumLaps(), 7);
}

// An empty name drops the name but does not undo the preset: the laps stay at 3 and do not go back
// to the default of 1.
TEST_F(CutSettingsTest, SetCutterPresetWithAnEmptyNameKeepsTheValues)
{
    writeConfigKeys({{"CutterPreset", "Thick"}});
    writePresets(preset("Thick", {{"NumLaps", "3"}}));
    auto job = makeJob();
    job->setCutterPreset("");
    EXPECT_TRUE(job->getCutterPreset().empty());
    EXPECT_EQ(job->getNumLaps(), 3);
}

// Switching works on a job already held and merges as at construction: NumLaps goes from 2 to 4,
// while CutSpeed, which Fine does not contain, stays 5. The driver is replaced too.
TEST_F(CutSettingsTest, SetCutterPresetSwitchesValuesAndCutter)
{
    writeConfigKeys({{"Manufacturer", "Alpha"}, {"NumLaps", "2"}, {"CutSpeed", "5"}});
    writePresets(preset("Fine", {{"NumLaps", "4"}, {"Manufacturer", "Beta"}, {"PlotterName", "B-2"}}));
    auto job = makeJob();
    // Pins the starting cutter, so that finding Beta later can only come from the switch.
    ASSERT_EQ(job->getDriver()->getManufacturer(), "Alpha");

    job->setCutterPreset("Fine");
    EXPECT_EQ(job->getCutterPreset(), "Fine");
    EXPECT_EQ(job->getNumLaps(), 4);
    EXPECT_EQ(job->getCutSpeed(), 5);
    // The driver carries the preset name as well, and it must follow the job's.
    EXPECT_EQ(job->getDriver()->getCutterPreset(), "Fine");
    EXPECT_EQ(job->getDriver()->getManufacturer(), "Beta");
    EXPECT_EQ(job->getDriver()->getModelName(), "B-2");
}

// --- loadConfig on a held job ---------------------------------------------------

// loadConfig restores the defaults and the files' values but keeps the
// registration mode and the values only the files and setters change.
TEST_F(CutSettingsTest, LoadConfigKeepsTheRegistrationModeAndResetsTheRest)
{
    writeConfigKeys({{"NumLaps", "2"}});
    // The document is kept in a variable, unlike in makeJob(), because its current layer's tiles
    // are compared with the job's below.
    cTrelvic& doc = makeDoc();
    auto job = std::make_unique<cCut>(&doc);
    int tag = 0; // any address will do: the job never calls the dialog
    auto* camera = reinterpret_cast<dialogs::dlg_zolp_vulcan*>(&tag);
    job->setZOLP(RegistrationMode::camera(camera));
    // The values set here differ from both the defaults and the file, so each check after
    // loadConfig() shows whether a value was kept, reset or read. Laps, for example, are 9 here, 2
    // in the file and 1 by default.
    job->setOrigin(10, 20);
    job->setNumCopies(5);
    job->setNumLaps(9);
    job->setWeedFrame(true);
    job->setBladeOffset(0.7);
    job->setWeedFrameDistance(3);

    job->loadConfig();

    // Checked first because the comparison that follows would also pass if both pointers were
    // null.
    ASSERT_NE(job->getTileSet(), nullptr);
    EXPECT_EQ(job->getTileSet(), doc.getCurrentLayer()->getTiles());
    EXPECT_EQ(job->getZOLP().getKind(), RegistrationMode::Kind::camera);
    EXPECT_EQ(job->getZOLP().getDialog(), camera);
    // The origin does not survive loadConfig(), so a caller has to set it again afterwards.
    EXPECT_EQ(job->getOrigin(), tvPoint(0, 0));
    EXPECT_EQ(job->getStartOffset(), tvPoint(0, 0));
    EXPECT_EQ(job->getNumCopies(), 1);
    EXPECT_EQ(job->getNumLaps(), 2);
    EXPECT_FALSE(job->isWeedFrame());
    // Not in config.xml: the caller's values stay.
    EXPECT_EQ(job->getBladeOffset(), 0.7);
    // WeedFrame is not in the file either, yet it went back to off: the switch is reset while its
    // distance is kept.
    EXPECT_EQ(job->getWeedFrameDistance(), 3.0);
}

// The counterpart to the kept blade offset above: once KnifeCompValue is in the file, the file
// wins, so 0.25 becomes 0.7 through the setter and 0.3 after loading. The preset named only in the
// new config.xml is applied in the same call, which gives the speed of 12.
TEST_F(CutSettingsTest, LoadConfigReadsChangedFilesAgain)
{
    writeConfigKeys({{"NumLaps", "2"}, {"KnifeCompValue", "0.25"}});
    auto job = makeJob();
    job->setBladeOffset(0.7);
    writeConfigKeys({{"NumLaps", "5"}, {"KnifeCompValue", "0.3"}, {"CutterPreset", "Thick"}});
    writePresets(preset("Thick", {{"CutSpeed", "12"}}));

    job->loadConfig();
    EXPECT_EQ(job->getNumLaps(), 5);
    EXPECT_EQ(job->getBladeOffset(), 0.3);
    EXPECT_EQ(job->getCutSpeed(), 12);
}

// --- origin and start offset ------------------------------------------------------

struct StartOffsetCase {
    const char* name;
    // Selects the coordinate mode through the driver: Alpha for the ordinary cases, Rel for
    // relative coordinates.
    std::string manufacturer;
    RegistrationMode mode;
    // Set apart from mode because contour cutting can be asked for either way, and both must give
    // the same offset.
    bool contourCut;
    bool slowFeeding;
    // Goes to the document and not to the job; the frame's distance comes from config.xml.
    bool mountingFrame;
    // The start offset, not the origin, which must come back unchanged in each case.
    tvPoint expected;
};

void PrintTo(const StartOffsetCase& c, std::ostream* os) { *os << c.name; }

class CutSettingsStartOffset : public CutSettingsTest, public ::testing::WithParamInterface<StartOffsetCase> {};

// Origin (10, 20), blade offset 0.5 mm, mounting frame 3 mm when used.
TEST_P(CutSettingsStartOffset, FollowsOriginFramesAndRegistration)
{
    const StartOffsetCase& c = GetParam();
    // The frame distance is in the file for all cases, so the ones without a mounting frame also
    // show that the distance alone adds nothing.
    writeConfigKeys({{"Manufacturer", c.manufacturer}, {"KnifeCompValue", "0.5"},
                     {"MountingFrameDistance", "3"}});
    cTrelvic& doc = makeDoc();
    doc.setUseMountingFrame(c.mountingFrame);
    cCut job(&doc);
    job.setZOLP(c.mode);
    job.useContourCut(c.contourCut);
    job.setSimulateSlowfeeding(c.slowFeeding);
    // Comes after the mode, contour cut and slow feeding settings, so that they are in place when
    // the start offset is worked out.
    job.setOrigin(10, 20);

    EXPECT_EQ(job.getOrigin(), tvPoint(10, 20));
    // A tolerance is needed because sums such as 20 + 0.5 + 0.1 need not give exactly the double
    // written as 20.6.
    EXPECT_NEAR(job.getStartOffset().x, c.expected.x, 1e-9);
    EXPECT_NEAR(job.getStartOffset().y, c.expected.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CutSettingsStartOffset,
    ::testing::Values(
        StartOffsetCase{"Normal", "Alpha", RegistrationMode::normal(), false, false, false, {10.5, 20.5}},
        StartOffsetCase{"SlowFeeding", "Alpha", RegistrationMode::normal(), false, true, false, {10.5, 20.6}},
        StartOffsetCase{"MountingFrame", "Alpha", RegistrationMode::normal(), false, false, true, {13.5, 23.5}},
        StartOffsetCase{"SimpleContourCut", "Alpha", RegistrationMode::simpleContourCut(), false, false, false,
                        {10, 20}},
        StartOffsetCase{"ContourCutFlag", "Alpha", RegistrationMode::normal(), true, false, false, {10, 20}},
        StartOffsetCase{"CutterRegistration", "Alpha", RegistrationMode::cutterRegistration(), false, false, false,
                        {10.5, 20.5}},
        // The camera measures the marks and the knife's distance from its
        // lens (cut without a blade offset): the origin is the print's.
        StartOffsetCase{"Camera", "Alpha", RegistrationMode::camera(nullptr), false, false, false, {10, 20}},
        StartOffsetCase{"RelativeCutter", "Rel", RegistrationMode::normal(), false, true, true, {0, 0}}),
    [](const ::testing::TestParamInfo<StartOffsetCase>& info) { return std::string(info.param.name); });

// The origin is the last setter: the blade offset set before it counts.
TEST_F(CutSettingsTest, CallerOverridesBeforeTheOriginEnterTheStartOffset)
{
    // The file's 0.25 is there to be overridden: 5 + 1.0 and 6 + 1.0 give (6, 7), while the file's
    // value would have given (5.25, 6.25).
    writeConfigKeys({{"Manufacturer", "Alpha"}, {"KnifeCompValue", "0.25"}});
    auto job = makeJob();
    job->setBladeOffset(1.0);
    job->setOrigin(5, 6);
    EXPECT_EQ(job->getStartOffset(), tvPoint(6, 7));
}

} // namespace
} // namespace trv::test

// Driver definitions and cutter settings: where definitions come from, the
// order in which definition, model, config.xml, preset and plug-in override
// each other, the rewrites, clearing, and resolutions that must not divide by
// zero.

#include "driver_test_support.h"

#include "device/driver_plugin_base_list.h"
#include "tests/support/stub_driver_plugin.h"
#include "tests/support/zip_builder.h"

namespace trv::test {
namespace {

class DriverDefinition : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        addDefinition("a_other.xml", definitionXml("Other", {{"Pens", "9"}}, {{"Tool_Up", "XX"}}));
        addDefinition("b_test.xml",
                      definitionXml("Test", {{"Pens", "2"}, {"XResolution", "0.025"}, {"Special", "Trelvic"}},
                                    {{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Terminator", ";"},
                                     {"Initialise", "IN\\SP1"}},
                                    plotterXml("Small") +
                                        plotterXml("Model X", "<Config><XResolution>0.05</XResolution></Config>"
                                                              "<Commands><Tool_Down>DN</Tool_Down></Commands>")));
    }
};

TEST_F(DriverDefinition, PicksTheManufacturerAndAppliesTheModel)
{
    cDriver d(&owner);
    d.loadDriver("Test", "Model X");
    EXPECT_EQ(d.getPens(), 2);
    EXPECT_EQ(d.getSpecial(), "Trelvic");
    EXPECT_EQ(d.getModelName(), "Model X");
    EXPECT_DOUBLE_EQ(d.getMaxWidth(), 1200);
    EXPECT_DOUBLE_EQ(d.getMaxLength(), 50000);
    // The model's Config holds only the resolution: everything else stays.
    EXPECT_DOUBLE_EQ(d.getXResolution(), 20);
    EXPECT_DOUBLE_EQ(d.getYResolution(), 40);
    EXPECT_EQ(d.getCommand(cDriver::cmdToolUp), "PU");
    EXPECT_EQ(d.getCommand(cDriver::cmdToolDown), "DN");
    EXPECT_EQ(d.getCommand(cDriver::cmdInitialise), "IN;SP1");
}

TEST_F(DriverDefinition, UnknownNamesKeepTheDefaults)
{
    cDriver d(&owner);
    d.loadDriver("Test", "No such model");
    EXPECT_EQ(d.getModelName(), "");
    EXPECT_DOUBLE_EQ(d.getMaxWidth(), 600);
    EXPECT_DOUBLE_EQ(d.getMaxLength(), 25000);

    cDriver e(&owner);
    e.loadDriver("Nobody", "Small");
    EXPECT_EQ(e.getPens(), 0);
    EXPECT_EQ(e.getCommand(cDriver::cmdToolUp), "");
    EXPECT_DOUBLE_EQ(e.getXResolution(), 40);
}

// The tvdrivers folder replaces the package, also when it lacks the maker.
TEST_F(DriverDefinition, TvdriversFolderReplacesThePackage)
{
    ZipBuilder zip;
    zip.add("pkg.xml", definitionXml("Packaged", {{"Pens", "3"}}, {}));
    ASSERT_TRUE(zip.write(dir() / "res" / "drivers.pkg"));
    cDriver d(&owner);
    d.loadDriver("Packaged", "");
    EXPECT_EQ(d.getPens(), 0);

    std::filesystem::remove_all(dir() / "desktop" / "tvdrivers");
    cDriver e(&owner);
    e.loadDriver("Packaged", "");
    EXPECT_EQ(e.getPens(), 3);
}

TEST_F(DriverDefinition, BrokenPackageEntriesAreSkipped)
{
    std::filesystem::remove_all(dir() / "desktop" / "tvdrivers");
    ZipBuilder zip;
    zip.add("a_broken.xml", "<Driver><Manufacturer>Packaged</Manu");
    zip.add("b_empty.xml", "");
    zip.add("c_good.xml", definitionXml("Packaged", {{"Pens", "3"}}, {}));
    ASSERT_TRUE(zip.write(dir() / "res" / "drivers.pkg"));
    cDriver d(&owner);
    d.loadDriver("Packaged", "");
    EXPECT_EQ(d.getPens(), 3);
}

struct KeyCase {
    const char* name;
    Keys config;
    Keys commands;
    std::function<void(const cDriver&)> check;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c)
{
    return os << c.name;
}

const KeyCase kKeys[] = {
    {"dash_clears_a_value", {{"ReadoffTimer", "-"}, {"EnableTestcut", "-"}}, {},
     [](const cDriver& d) {
         EXPECT_EQ(d.getReadoffTimer(), 0);
         EXPECT_FALSE(d.isEnableTestcut());
     }},
    {"dash_clears_a_template", {}, {{"Tool_Up", "-"}},
     [](const cDriver& d) { EXPECT_EQ(d.getCommand(cDriver::cmdToolUp), ""); }},
    {"blank_terminator_rewrites_initialise", {}, {{"Initialise", "IN\\PA\\"}, {"Terminator", "0x20"}},
     [](const cDriver& d) {
         EXPECT_EQ(d.getCommand(cDriver::cmdTerminator), " ");
         EXPECT_EQ(d.getCommand(cDriver::cmdInitialise), "IN PA ");
     }},
    {"resolution_0_03", {{"XResolution", "0.03"}}, {},
     [](const cDriver& d) { EXPECT_DOUBLE_EQ(d.getXResolution(), 33.33); }},
    {"comma_decimal", {{"XResolution", "0,05"}}, {},
     [](const cDriver& d) { EXPECT_DOUBLE_EQ(d.getXResolution(), 20); }},
    // Used to divide by zero (infinite units per mm).
    {"resolution_zero_is_absent", {{"XResolution", "0"}, {"YResolution", "-"}}, {},
     [](const cDriver& d) {
         EXPECT_DOUBLE_EQ(d.getXResolution(), 40);
         EXPECT_DOUBLE_EQ(d.getYResolution(), 40);
     }},
    {"resolution_too_coarse_is_absent", {{"XResolution", "1000"}}, {},
     [](const cDriver& d) { EXPECT_DOUBLE_EQ(d.getXResolution(), 40); }},
    {"lower_case_mode_stays_absolute", {{"CoordinateMode", "rel"}}, {},
     [](const cDriver& d) { EXPECT_FALSE(d.isRelative()); }},
    {"relative_mode", {{"CoordinateMode", "REL"}}, {}, [](const cDriver& d) { EXPECT_TRUE(d.isRelative()); }},
    {"language_dmpl", {{"Language", "DMPL"}}, {},
     [](const cDriver& d) { EXPECT_EQ(d.getLanguage(), cDriver::langDMPL); }},
    {"unknown_language_stays", {{"Language", "GPGL"}}, {},
     [](const cDriver& d) { EXPECT_EQ(d.getLanguage(), cDriver::langHPGL2); }},
    {"contour_flags", {{"SagaContourcut", "1"}, {"HaiwojiaContourcut", "1"}}, {},
     [](const cDriver& d) {
         EXPECT_TRUE(d.isSagaContourcut());
         EXPECT_TRUE(d.isHaiwojiaContourcut());
         EXPECT_FALSE(d.isLiyuContourcut());
     }},
};

class DriverKeys : public DriverTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DriverKeys, Read)
{
    addDefinition("k.xml", definitionXml("Keys", GetParam().config, GetParam().commands));
    cDriver d(&owner);
    d.loadDriver("Keys", "");
    GetParam().check(d);
}

INSTANTIATE_TEST_SUITE_P(Definition, DriverKeys, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// --- user settings ---------------------------------------------------------------

TEST_F(DriverDefinition, UserSettingsOverrideTheDefinition)
{
    writeConfig({{"Rotate90", "0"}, {"OptimizeData", "1"}, {"Tool1XOffset", "1.5"}, {"Tool1YOffset", "9999"},
                 {"Tool2XOffset", "-"}, {"XResolution", "0.0251"}, {"YResolution", "0"}});
    cDriver d(&owner);
    d.loadDriver("Test", "Small");
    EXPECT_FALSE(d.isRotate90());
    EXPECT_TRUE(d.isOptimizeData());
    EXPECT_DOUBLE_EQ(d.getToolOffset(1, false), 1.5);
    EXPECT_DOUBLE_EQ(d.getToolOffset(1, true), 0);
    EXPECT_DOUBLE_EQ(d.getXResolution(), 39.84);
    EXPECT_DOUBLE_EQ(d.getYResolution(), 40);
    // The definition's own resolution is kept for the calibration dialog.
    EXPECT_DOUBLE_EQ(d.getDriverXResolution(), 0.025);
    d.updateResolution();
    EXPECT_DOUBLE_EQ(d.getXResolution(), 40);
}

TEST_F(DriverDefinition, PresetOverridesConfigAndResetsOptimisation)
{
    writeConfig({{"OptimizeData", "1"}, {"CutterPreset", "Fine"}, {"PortName", "/dev/ttyS0"},
                 {"TcpIp", "10.0.0.9"}});
    writePresets("<preset name=\"Other\"><PortName>/dev/ttyS7</PortName></preset>"
                 "<preset name=\"Fine\"><PortName>/dev/ttyUSB1</PortName></preset>");
    cDriver d(&owner);
    EXPECT_EQ(d.getCom()->getPortName(), "/dev/ttyUSB1"); // the port takes the preset's
    d.loadDriver("Test", "Small");
    EXPECT_FALSE(d.isOptimizeData());
    EXPECT_EQ(d.getPortName(), "/dev/ttyUSB1");
    EXPECT_EQ(d.getTcpIp(), "10.0.0.9");

    // A preset name that no preset carries reads nothing.
    writeConfig({{"OptimizeData", "1"}, {"CutterPreset", "Missing"}});
    cDriver e(&owner);
    EXPECT_TRUE(e.isOptimizeData());
}

TEST_F(DriverDefinition, EmptyModelReadsNeitherSettingsNorPlugin)
{
    cDriver d(&owner);
    writeConfig({{"Rotate90", "0"}});
    d.loadDriver("Test", "");
    EXPECT_TRUE(d.isRotate90()); // read by the constructor, before config.xml existed
    EXPECT_EQ(d.getPens(), 2);
}

TEST_F(DriverDefinition, BrokenConfigChangesNothing)
{
    writeFile(dir() / "user" / "config.xml", "<Config><Rotate90>0</Rot");
    cDriver d(&owner);
    d.loadDriver("Test", "Small");
    EXPECT_TRUE(d.isRotate90());
    EXPECT_EQ(d.getPens(), 2);
}

// --- plug-in ----------------------------------------------------------------------

TEST_F(DriverDefinition, PluginCommandsAndResolutionComeLast)
{
    addDefinition("c_roland.xml", definitionXml("Roland", {{"PluginDriver", "Roland"}},
                                                {{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Terminator", ";"}},
                                                plotterXml("GX-24")));
    writeConfig({{"XResolution", "0.05"}});
    StubDriverPlugin other("Summa", 0.1);
    other.commands["Tool_Up"] = "WRONG";
    StubDriverPlugin roland("Roland", 0.01);
    roland.commands = {{"Tool_Up", "U"}, {"Emulation", "1"}};
    driverPluginBaseList list;
    list.Append(&other);
    list.Append(&roland);
    owner.plugins = &list;

    cDriver d(&owner);
    d.loadDriver("Roland", "GX-24");
    EXPECT_EQ(d.getCommand(cDriver::cmdToolUp), "U");
    EXPECT_EQ(d.getCommand(cDriver::cmdToolDown), "PD"); // empty answer: the definition's
    // The plug-in's unit with the user's correction on top: 0.05 against
    // the definition's 0.025 doubles the plug-in's 0.01 mm (it used to be
    // dropped, 100 units per mm). The y axis has no correction.
    EXPECT_DOUBLE_EQ(d.getXResolution(), 50);
    EXPECT_DOUBLE_EQ(d.getYResolution(), 100);
    EXPECT_DOUBLE_EQ(d.getDriverXResolution(), 0.025);
    EXPECT_EQ(d.getLanguage(), cDriver::langDMPL);
    // Uncalibrated, the cutter converts with the plug-in's unit (the
    // calibration's test rectangle).
    d.updateResolution();
    EXPECT_DOUBLE_EQ(d.getXResolution(), 100);

    // A plug-in resolution of 0 keeps the one before it.
    StubDriverPlugin broken("Roland", 0);
    driverPluginBaseList only;
    only.Append(&broken);
    owner.plugins = &only;
    cDriver e(&owner);
    e.loadDriver("Roland", "GX-24");
    EXPECT_DOUBLE_EQ(e.getXResolution(), 20);
}

TEST(DriverLineWriter, WritesAsciiLinesOfAtMost253Characters)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(cDriver::writeLine(f, wxString::FromUTF8("PU\xc3\xa9;")), 6u);
    EXPECT_EQ(cDriver::writeLine(f, wxString(300, 'x')), 255u);
    std::rewind(f);
    char buf[8] = {};
    ASSERT_EQ(std::fread(buf, 1, 6, f), 6u);
    EXPECT_EQ(std::string(buf, 6), "PU_;\r\n");
    std::fclose(f);
    EXPECT_EQ(cDriver::writeLine(nullptr, "x"), 0u);
}

} // namespace
} // namespace trv::test

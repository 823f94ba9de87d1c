// The Summa attributes and machine-setup panels in a test frame, the
// plug-in loaded from its staged library.

#include "model/xml.h"
#include "tests/plugins/panel_fixture.h"

#include <wx/panel.h>

#include <wx/xml/xml.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using trv::test::ChangeCounter;

// Drives the cutter's two settings panels through their controls and checks what they show,
// enable, store and send. The ids are the contract with the panels: the fixture's helpers find and
// operate a control by its number, so renumbering a control means changing it here too. Values go
// round in a loop: a record or a config text is loaded into the controls, perhaps changed as a
// user would, then saved to a set, to config.xml or to the host's store and compared as text. A
// config text has to be written before the page that reads it is built.
enum : long {
    USE = 7002, USER_BOX = 7004, USER = 7005, SETTINGS_BOX = 7006, TOOL = 7007, SPEED = 7008, PRESSURE = 7009,
    BLADE = 7010, POUNCE = 7011, TURBO = 7012, OPTI = 7013, PANELLING = 7014, FLEX = 7015, PANEL_BOX = 7016,
    PANEL_SIZE = 7017, REPLOT = 7018, FLEX_BOX = 7019, FULL_PRESSURE = 7020, CUT_LENGTH = 7021, FLEX_SPEED = 7024,
    SETUP_USE = 7028, SETUP_BOX = 7029, EMULATION = 7030, DMPL = 7031, OVERCUT = 7041,
};

class SummaPanels : public trv::test::PanelTest {
protected:
    SummaPanels() : PanelTest("summa_cutter") {}
};

// The series name picks the tool list by exact match: T-Series and DH-Series get four items, while
// the empty name and the lower-case t-series get three. A tool is stored as its index in the list,
// so the same number can mean another tool under another series.
TEST_F(SummaPanels, ToolListsFollowTheSeries)
{
    struct Row {
        const char* special;
        unsigned count;
        const char* first;
        const char* last;
    };
    for (const Row& r : {Row{"T-Series", 4, "Tangential knife", "Pouncer"},
                         Row{"DH-Series", 4, "Drag knife", "Extra pen (Tool #2)"},
                         Row{"", 3, "Drag knife", "Pouncer"}, Row{"t-series", 3, "Drag knife", "Pouncer"}}) {
        wxPanel* panel = attributesPage(false, r.special);
        auto* tool = find<wxChoice>(TOOL);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetCount(), r.count) << r.special;
        EXPECT_EQ(tool->GetString(0), r.first);
        EXPECT_EQ(tool->GetString(tool->GetCount() - 1), r.last);
        notebook->DeletePage(notebook->FindPage(panel));
        plugin->destroyAttributesPanel(); // the page went first: nothing is touched
    }
}

TEST_F(SummaPanels, BothLayoutsForReview)
{
    attributesPage(false, "T-Series");
    screenshot("summa_attributes_full");
    EXPECT_TRUE(shown(BLADE));
    notebook->DeleteAllPages();
    attributesPage(true, "T-Series");
    screenshot("summa_attributes_reduced");
    for (long id : {USE, TOOL, SPEED, PRESSURE, FLEX})
        EXPECT_TRUE(shown(id)) << id;
    for (long id : {USER_BOX, BLADE, POUNCE, TURBO, OPTI, PANELLING, PANEL_BOX, FLEX_BOX})
        EXPECT_FALSE(shown(id)) << id;
    notebook->DeleteAllPages();
    wxPanel* setup = plugin->createSetupPanel(notebook);
    notebook->AddPage(setup, plugin->getSetupTabName(), true);
    screenshot("summa_machine_setup");
}

// In the reduced layout a hidden control isn't filled from config.xml. The file gives a pounce gap
// of 7 and a blade offset of 0.5, but the save yields 1.000000 and 0.000000, the values the
// controls were built with; the visible speed does take the file's 300.
TEST_F(SummaPanels, ReducedLayoutKeepsItsBuiltValues)
{
    writeConfigText("<Summa_pouncegap>7</Summa_pouncegap><Summa_bladeoffset>0.5</Summa_bladeoffset>"
                    "<Summa_usesoftware>1</Summa_usesoftware><Summa_speed>300</Summa_speed>");
    attributesPage(true, "");
    plugin->saveAttributesSetting(3);
    auto set = exported(3);
    EXPECT_EQ(set["usesoftware"], "1");
    EXPECT_EQ(set["speed"], "300");
    EXPECT_EQ(set["pouncegap"], "1.000000");
    EXPECT_EQ(set["bladeoffset"], "0.000000");
    // The flex lengths' spins start at their least value, 0.25 mm.
    EXPECT_EQ(set["flexcutlength"], "0.250000");
    EXPECT_EQ(set["panellingsize"], "0.000000");
    EXPECT_EQ(set["configuser"], "0");
    EXPECT_EQ(set["flexspeed"], "0");
    EXPECT_EQ(set["turbocut"], std::to_string(find<wxChoice>(TURBO)->GetSelection()));
}

TEST_F(SummaPanels, ValuesAndUnits)
{
    attributesPage(false, "");
    store(1, {{"speed", "800"}, {"flexspeed", "0"}});
    plugin->loadAttributesSetting(1);
    EXPECT_EQ(choiceText(SPEED), "800");
    EXPECT_EQ(choiceText(FLEX_SPEED), "Auto");
    // Set 2 holds values the lists don't have: speed 250, tool 3 where the indexes end at 2, user
    // setting 9. Loading must leave such a choice alone, so tool and user setting are first moved
    // to known items. A later save stores what is shown, 800 for the speed and not the record's
    // 250.
    store(2, {{"speed", "250"}, {"flexspeed", "1000"}, {"tool", "3"}, {"configuser", "9"}});
    find<wxChoice>(TOOL)->SetSelection(2);
    find<wxChoice>(USER)->SetSelection(1);
    plugin->loadAttributesSetting(2);
    EXPECT_EQ(choiceText(SPEED), "800") << "no such item: the choice stays";
    EXPECT_EQ(choiceText(FLEX_SPEED), "1000");
    EXPECT_EQ(find<wxChoice>(TOOL)->GetSelection(), 2) << "tool 3 on a three-item list";
    EXPECT_EQ(find<wxChoice>(USER)->GetSelection(), 1) << "user setting 9";
    plugin->saveAttributesSetting(4);
    EXPECT_EQ(exported(4)["speed"], "800");
    EXPECT_EQ(exported(4)["flexspeed"], "1000");
    // Item 11 of the flex speed list is Auto, which is saved as 0, the reverse of the stored 0
    // that showed as Auto above.
    choose(FLEX_SPEED, 11);
    plugin->saveAttributesSetting(4);
    EXPECT_EQ(exported(4)["flexspeed"], "0");
}

TEST_F(SummaPanels, InchesShowAndReadBack)
{
    // MetricsType 2 makes the panel show lengths in inches with four decimals while records stay
    // in millimetres: 0.43 / 25.4 = 0.01693 shows as 0.0169. Converting that back would give
    // 0.42926, so an untouched field has to keep its stored value.
    writeConfigText("<MetricsType>2</MetricsType>");
    attributesPage(false, "");
    store(1, {{"usesoftware", "1"}, {"bladeoffset", "0.43"}, {"panellingsize", "254"}});
    plugin->loadAttributesSetting(1);
    EXPECT_NEAR(unitValue(BLADE), 0.0169, 1e-9);
    // Left alone, the field gives back the stored 0.43 mm, not its 0.0169 in.
    plugin->saveAttributesSetting(2);
    EXPECT_EQ(exported(2)["bladeoffset"], "0.430000");
    // 0.0168 in set anew is no number of six decimals in millimetres: written
    // with the fewest decimals that read back to the bit, as every number of
    // a document.
    typeUnitValue(BLADE, "0.0168");
    plugin->saveAttributesSetting(2);
    EXPECT_EQ(exported(2)["bladeoffset"], "0.42671999999999993");
    EXPECT_NEAR(unitValue(PANEL_SIZE), 10.0, 1e-9);
}

// One record and the controls it must leave enabled and disabled after loading. A switch missing
// from the record counts as off, so a row without usesoftware has the software settings off.
struct EnableRow {
    const char* name;
    bool pathDialog;
    std::map<std::string, std::string> set;
    std::vector<long> on, off;
};

class SummaEnabling : public SummaPanels, public ::testing::WithParamInterface<EnableRow> {};

TEST_P(SummaEnabling, FromARecord)
{
    const EnableRow& r = GetParam();
    attributesPage(r.pathDialog, "");
    store(1, r.set);
    plugin->loadAttributesSetting(1);
    for (long id : r.on)
        EXPECT_TRUE(enabled(id)) << id;
    for (long id : r.off)
        EXPECT_FALSE(enabled(id)) << id;
}

// The rows follow a hierarchy: the software switch enables the rest, a user setting other than 0
// leaves its own box on and turns the settings boxes off, panelling opens the panel box, and the
// tool picks between blade offset and pounce gap. The series is empty here, so tool 0 is the drag
// knife, 1 the pen and 2 the pouncer.
INSTANTIATE_TEST_SUITE_P(
    Table, SummaEnabling,
    ::testing::Values(
        EnableRow{"UserSetting", false, {{"usesoftware", "1"}, {"configuser", "3"}}, {USER_BOX, USER},
                  {SETTINGS_BOX, PANEL_BOX, FLEX_BOX, TOOL}},
        EnableRow{"SoftwareOff", false, {{"configuser", "0"}}, {}, {USER_BOX, SETTINGS_BOX, PANEL_BOX, FLEX_BOX}},
        EnableRow{"ReducedSoftwareOff", true, {}, {}, {SETTINGS_BOX}},
        EnableRow{"ReducedSoftwareOn", true, {{"usesoftware", "1"}}, {SETTINGS_BOX, TOOL}, {}},
        EnableRow{"PanellingOn", false, {{"usesoftware", "1"}, {"panelling", "1"}}, {PANEL_BOX, FLEX_BOX}, {}},
        EnableRow{"PanellingOff", false, {{"usesoftware", "1"}}, {FLEX_BOX}, {PANEL_BOX}},
        EnableRow{"DragKnife", false, {{"usesoftware", "1"}, {"tool", "0"}}, {BLADE}, {POUNCE}},
        EnableRow{"Pen", false, {{"usesoftware", "1"}, {"tool", "1"}}, {}, {BLADE, POUNCE}},
        EnableRow{"Pouncer", false, {{"usesoftware", "1"}, {"tool", "2"}}, {POUNCE}, {BLADE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SummaPanels, UserActions)
{
    attributesPage(false, "T-Series");
    store(1, {{"usesoftware", "1"}, {"configuser", "3"}});
    plugin->loadAttributesSetting(1);
    EXPECT_EQ(counter.changes, 0) << "filling from a record";
    // Switching the software off and on again must not forget the chosen user setting 3: the
    // settings box stays disabled until that choice goes back to 0.
    tick(USE, false);
    tick(USE, true);
    EXPECT_FALSE(enabled(SETTINGS_BOX)) << "a user setting is chosen";
    EXPECT_TRUE(enabled(USER_BOX));
    choose(USER, 0);
    EXPECT_TRUE(enabled(SETTINGS_BOX));
    EXPECT_FALSE(enabled(PANEL_BOX));
    choose(PANELLING, 1);
    EXPECT_TRUE(enabled(PANEL_BOX));
    choose(PANELLING, 0);
    EXPECT_FALSE(enabled(PANEL_BOX));
    for (const auto& [index, blade, pounce] :
         {std::tuple{0, false, false}, std::tuple{1, true, false}, std::tuple{2, false, false},
          std::tuple{3, false, true}}) {
        choose(TOOL, index);
        EXPECT_EQ(enabled(BLADE), blade) << choiceText(TOOL);
        EXPECT_EQ(enabled(POUNCE), pounce) << choiceText(TOOL);
    }
    // Counted from the loaded record on, which sent nothing: two ticks, one user setting, two
    // panelling choices and four tools make nine.
    EXPECT_EQ(counter.changes, 9) << "one per choice or check-box change";
    spin(PRESSURE, 77);
    // A spin control may send more than one event for a single change, so this sets just a lower
    // bound.
    EXPECT_GE(counter.changes, 10);
    EXPECT_EQ(counter.others, 0);

    plugin->connectEventHandler(nullptr);
    const int before = counter.changes;
    choose(TOOL, 1);
    EXPECT_EQ(counter.changes, before);
}

TEST_F(SummaPanels, RoundTrips)
{
    attributesPage(false, "");
    store(1, {{"usesoftware", "1"}, {"speed", "600"}, {"tool", "1"}});
    store(1, {{"usesoftware", "1"}, {"speed", "900"}, {"tool", "2"}});
    plugin->loadAttributesSetting(1);
    EXPECT_EQ(choiceText(SPEED), "900") << "the later set shows last";
    plugin->saveAttributesSetting(5);
    EXPECT_EQ(exported(5)["speed"], "900");
    EXPECT_EQ(exported(5)["tool"], "2");

    // Defaults in config.xml: saved and shown again, six decimals in the file.
    store(6, {{"usesoftware", "1"},  {"tool", "1"},          {"speed", "400"},       {"pressure", "60"},
              {"flexcut", "2"},      {"flexfullpressure", "80"}, {"flexcutlength", "2.5"}, {"flexpressure", "20"},
              {"flexlength", "0.5"}, {"flexspeed", "300"},    {"configuser", "0"},    {"pouncegap", "2"},
              {"bladeoffset", "0.3"}, {"turbocut", "0"},      {"opticut", "1"},       {"panelling", "1"},
              {"panellingsize", "300"}, {"panelreplot", "3"}});
    plugin->loadAttributesSetting(6);
    plugin->saveAttributesConfig();
    const std::string file = readFile(configPath());
    EXPECT_NE(file.find("<Summa_flexcutlength>2.500000</Summa_flexcutlength>"), std::string::npos) << file;
    EXPECT_NE(file.find("<Summa_panellingsize>300.000000</Summa_panellingsize>"), std::string::npos) << file;
    // Set 7 carries no values, so loading it disturbs what set 6 left in the controls before
    // config.xml is read back. Set 8, saved after that, must equal set 6 in everything but the id.
    store(7, {});
    plugin->loadAttributesSetting(7);
    plugin->loadAttributesConfig();
    plugin->saveAttributesSetting(8);
    EXPECT_EQ(exported(8), [&] {
        auto e = exported(6);
        e["id"] = "8";
        return e;
    }());
    std::unique_ptr<wxXmlNode> panel(plugin->exportAttributesAsXML());
    int count = 0;
    for (auto* a = panel->GetAttributes(); a; a = a->GetNext())
        ++count;
    // The panel's own export has the eighteen settings and neither an id nor a series, which the
    // export of a stored set adds.
    EXPECT_EQ(count, 18);

    // A preset's element is shown without being stored.
    wxXmlNode preset(wxXML_ELEMENT_NODE, "DriverAttributes");
    preset.AddAttribute("speed", "1400");
    plugin->importAttributesFromXML(&preset);
    EXPECT_EQ(choiceText(SPEED), "1400");
    EXPECT_EQ(exported(9).count("id"), 0u);
    EXPECT_EQ(counter.changes, 0);
}

TEST_F(SummaPanels, MachineSetupPanel)
{
    plugin->connectEventHandler(&counter);
    wxPanel* setup = plugin->createSetupPanel(notebook);
    notebook->AddPage(setup, plugin->getSetupTabName(), true);
    EXPECT_FALSE(find<wxCheckBox>(SETUP_USE)->GetValue());
    EXPECT_FALSE(enabled(SETUP_BOX));
    // IsThisEnabled reads the control's own flag and ignores a disabled parent: the addressing
    // choice itself is on although its box is still off.
    EXPECT_TRUE(find<wxWindow>(DMPL)->IsThisEnabled());
    // The texts the panel is built with for ids 7030 to 7039; an id's entry is found by
    // subtracting 7030, so the DMPL choice at 7031 is the second.
    const std::vector<std::string> expected = {"Auto", "0.025 mm", "Accept", "On", "Front off",
                                               "Off",  "Off",      "On",     "On", "Automatic"};
    for (long id = 7030; id <= 7039; ++id)
        EXPECT_EQ(choiceText(id), expected[id - 7030]) << id;
    EXPECT_NEAR(unitValue(7040), 0.0, 1e-9);
    EXPECT_NEAR(unitValue(OVERCUT), 1.0, 1e-9);

    tick(SETUP_USE, true);
    EXPECT_TRUE(enabled(SETUP_BOX));
    EXPECT_TRUE(enabled(DMPL));
    // Emulation 2 is HPGL/2 and turns the addressing choice off; 0 and 1 turn it on again. The
    // software switch works on the box around it and must not undo that.
    choose(EMULATION, 2);
    EXPECT_FALSE(enabled(DMPL));
    tick(SETUP_USE, false);
    tick(SETUP_USE, true);
    EXPECT_FALSE(enabled(DMPL)) << "HPGL/2 keeps it disabled";
    choose(EMULATION, 1);
    EXPECT_TRUE(enabled(DMPL));
    choose(EMULATION, 0);
    EXPECT_TRUE(enabled(DMPL));
    EXPECT_EQ(counter.changes, 6);
    choose(7032, 1);
    EXPECT_EQ(counter.changes, 6) << "other controls send nothing";
}

TEST_F(SummaPanels, MachineSetupInInchesStoresMillimetres)
{
    writeConfigText("<MetricsType>2</MetricsType>");
    wxPanel* setup = plugin->createSetupPanel(notebook);
    notebook->AddPage(setup, plugin->getSetupTabName(), true);
    EXPECT_NEAR(unitValue(OVERCUT), 0.0394, 1e-9);

    // The host's own store (the main program's build of the class),
    // positioned at "Config".
    trv::xml host("Config");
    ASSERT_TRUE(host.traverse("Config"));
    host.set("Summa_setupusesoftware", true);
    host.set("Summa_setupemulation", 1);
    host.set("Summa_setupdmpl", 2);
    host.set("Summa_setupovercut", 0.5);
    host.set("Summa_setupconcatenation", 1.25);
    plugin->loadSetupConfig(&host);
    EXPECT_TRUE(enabled(SETUP_BOX));
    EXPECT_EQ(choiceText(DMPL), "0.1 mm");
    EXPECT_NEAR(unitValue(OVERCUT), 0.0197, 1e-9);
    // Typed anew in inches (the concatenation left alone keeps its 1.25 mm).
    typeUnitValue(OVERCUT, "0.0198");
    plugin->saveSetupConfig(&host);
    // Keys the host didn't set come out as the panel's defaults, for example autoload 1 and media
    // sense 2. The retyped 0.0198 in is stored as 0.0198 * 25.4 = 0.50292 mm, which six decimals
    // can hold.
    const std::map<std::string, std::string> keys = {
        {"Summa_setupusesoftware", "1"}, {"Summa_setupemulation", "1"}, {"Summa_setupdmpl", "2"},
        {"Summa_setuptoolcmd", "0"},     {"Summa_setupautoload", "1"},  {"Summa_setupmediasense", "2"},
        {"Summa_setuprollup", "0"},      {"Summa_setupsorting", "0"},   {"Summa_setupquality", "1"},
        {"Summa_setupsmoothing", "1"},   {"Summa_setuplongvectors", "0"},
        {"Summa_setupconcatenation", "1.250000"}, {"Summa_setupovercut", "0.502920"}};
    for (const auto& [key, value] : keys)
        EXPECT_EQ(host.getValue(key).utf8_string(), value) << key;
}

TEST_F(SummaPanels, ThirteenKeysRoundTripInMillimetres)
{
    trv::xml host("Config");
    ASSERT_TRUE(host.traverse("Config"));
    // Each value differs from the default the panel is built with, so a key skipped on loading or
    // saving would show. DMPL is 1 here with emulation 2: the disabled choice must still be loaded
    // and saved.
    const std::map<std::string, std::string> keys = {
        {"Summa_setupusesoftware", "1"}, {"Summa_setupemulation", "2"}, {"Summa_setupdmpl", "1"},
        {"Summa_setuptoolcmd", "1"},     {"Summa_setupautoload", "2"},  {"Summa_setupmediasense", "0"},
        {"Summa_setuprollup", "2"},      {"Summa_setupsorting", "1"},   {"Summa_setupquality", "0"},
        {"Summa_setupsmoothing", "0"},   {"Summa_setuplongvectors", "1"},
        {"Summa_setupconcatenation", "1.500000"}, {"Summa_setupovercut", "0.300000"}};
    for (const auto& [key, value] : keys)
        host.set(key, value);
    wxPanel* setup = plugin->createSetupPanel(notebook);
    notebook->AddPage(setup, plugin->getSetupTabName(), true);
    plugin->loadSetupConfig(&host);
    // Saving goes to a second, empty store, because host already holds the values the test put
    // there itself.
    trv::xml back("Config");
    ASSERT_TRUE(back.traverse("Config"));
    plugin->saveSetupConfig(&back);
    for (const auto& [key, value] : keys)
        EXPECT_EQ(back.getValue(key).utf8_string(), value) << key;
}

// The host's dialog goes first; the plug-in forgets its panels.
TEST_F(SummaPanels, PanelsDestroyedWithTheDialogAreForgotten)
{
    attributesPage(false, "");
    wxPanel* setup = plugin->createSetupPanel(notebook);
    notebook->AddPage(setup, plugin->getSetupTabName(), false);
    // Deleting the pages destroys both panels behind the plug-in's back. The calls after it, the
    // save with a null store included, must not use or free those windows again; reaching the end
    // without a crash is the whole check.
    notebook->DeleteAllPages();
    plugin->destroyAttributesPanel();
    plugin->destroySetupPanel();
    plugin->saveSetupConfig(nullptr);
    SUCCEED();
}

} // namespace

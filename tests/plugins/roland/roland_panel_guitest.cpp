// The Roland attributes panel in a test frame, the plug-in loaded from its
// staged library.

#include "tests/plugins/panel_fixture.h"

#include <wx/xml/xml.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the attributes page through its real controls, which the tests find by the window ids
// listed here; the numbers must equal those the plug-in gives its controls. A test builds the page
// with attributesPage(), naming the dialog and the special words, then ticks, spins or chooses.
// Results are read back from the controls, from the counter of reported changes, or from the
// attribute sets the plug-in exports. The sets link the tests' two directions:
// loadAttributesSetting() fills the controls from a stored set, and saveAttributesSetting() makes
// a set out of the controls.
enum : long {
    SETTINGS_BOX = 7002, OVERLAP = 7003, QUALITY = 7004, PERFORATION_BOX = 7005, PRESSURE = 7006, LENGTH = 7007,
    HALFCUT_PRESSURE = 7008, HALFCUT_LENGTH = 7009, SPEED = 7010, USE = 7011,
};

class RolandPanel : public trv::test::PanelTest {
protected:
    RolandPanel() : PanelTest("roland_cutter") {}
};

// One way to build the page and what must be on it. `special` holds words separated by blanks;
// `pathDialog` picks the path-attributes dialog instead of the cut dialog. An id in neither list
// is not checked for visibility: CutPerforation, for one, says nothing of SETTINGS_BOX.
struct VisibilityRow {
    const char* name;
    const char* special;
    bool pathDialog;
    std::vector<long> shown, hidden;
};

class RolandVisibility : public RolandPanel, public ::testing::WithParamInterface<VisibilityRow> {};

TEST_P(RolandVisibility, RowsFollowTheWordsAndTheDialog)
{
    const VisibilityRow& r = GetParam();
    attributesPage(r.pathDialog, r.special);
    // Pending events are handled first, so that the controls have reached their final state before
    // they are asked.
    wxTheApp->Yield(true);
    for (long id : r.shown)
        EXPECT_TRUE(shown(id)) << id;
    for (long id : r.hidden)
        EXPECT_FALSE(shown(id)) << id;
    // SPEED and USE are stricter than hidden: the control must not exist at all, as
    // FindWindowById() would also find a hidden window.
    if (r.pathDialog)
        EXPECT_EQ(wxWindow::FindWindowById(SPEED), nullptr);
    else
        EXPECT_EQ(wxWindow::FindWindowById(USE), nullptr);
}

// The path dialog offers perforation alone. It hides overlap and quality even when the words name
// them, and with only "overlap" none of the listed boxes is left.
INSTANTIATE_TEST_SUITE_P(
    Table, RolandVisibility,
    ::testing::Values(
        VisibilityRow{"CutPerforation", "perforation", false, {PERFORATION_BOX, SPEED, PRESSURE, LENGTH},
                      {OVERLAP, QUALITY}},
        VisibilityRow{"CutAllWords", "perforation overlap quality", false,
                      {SETTINGS_BOX, OVERLAP, QUALITY, PERFORATION_BOX, SPEED}, {}},
        VisibilityRow{"CutOverlapOnly", "overlap", false, {SETTINGS_BOX, OVERLAP}, {QUALITY, PERFORATION_BOX}},
        VisibilityRow{"PathPerforation", "perforation overlap quality", true, {USE, PERFORATION_BOX, PRESSURE},
                      {SETTINGS_BOX, OVERLAP, QUALITY}},
        VisibilityRow{"PathWithoutPerforation", "overlap", true, {}, {USE, PERFORATION_BOX, SETTINGS_BOX}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RolandPanel, ForReview)
{
    attributesPage(false, "perforation overlap quality");
    screenshot("roland_attributes_cut");
    // Both pages use the same ids, so the first must be gone before the second is built and
    // pictured.
    notebook->DeleteAllPages();
    attributesPage(true, "perforation");
    screenshot("roland_attributes_path");
}

TEST_F(RolandPanel, UsePerforationEnablesTheConditions)
{
    attributesPage(true, "perforation");
    EXPECT_FALSE(enabled(PERFORATION_BOX));
    // Filling the controls from stored values must not look like an edit by the user, so the count
    // is still zero here.
    EXPECT_EQ(counter.changes, 0) << "filling from the configuration";
    tick(USE, true);
    EXPECT_TRUE(enabled(PERFORATION_BOX));
    EXPECT_EQ(counter.changes, 1);
    tick(USE, false);
    EXPECT_FALSE(enabled(PERFORATION_BOX));
    EXPECT_EQ(counter.changes, 2);
    spin(PRESSURE, 99);
    // At least one more change is asked for, not an exact count, since one spin may be reported
    // more than once.
    EXPECT_GE(counter.changes, 3);

    // Without a handler the tick still moves the control, but nothing may reach the counter.
    plugin->connectEventHandler(nullptr);
    const int before = counter.changes;
    tick(USE, true);
    EXPECT_EQ(counter.changes, before);
    plugin->connectEventHandler(&counter);
    // RemovePage() leaves the window alive, where DeletePage() would destroy it and the plug-in
    // would then destroy it a second time.
    notebook->RemovePage(0); // the host takes the page out; the plug-in destroys it
    plugin->destroyAttributesPanel();
    // Destroyed at once; the handler is forgotten.
    EXPECT_EQ(wxWindow::FindWindowById(USE), nullptr);
}

TEST_F(RolandPanel, Mappings)
{
    attributesPage(false, "perforation overlap quality");
    // Stored value and item text belong together by this table, not by position in the list.
    const std::map<int, wxString> quality = {{-1, "Machine settings"}, {0, "Normal"}, {1, "Heavy"}, {2, "Hi-Speed"}};
    unsigned long id = 1;
    for (const auto& [value, text] : quality) {
        store(id, {{"quality", std::to_string(value)}, {"overlap", "4"}});
        plugin->loadAttributesSetting(id);
        EXPECT_EQ(choiceText(QUALITY), text);
        // Saved under another id, so that the set exported next can only come from the controls
        // and not from the set just loaded.
        plugin->saveAttributesSetting(100 + id);
        EXPECT_EQ(exported(100 + id)["quality"], std::to_string(value));
        ++id;
    }
    EXPECT_EQ(choiceText(OVERLAP), "4");
    // No item stands for 12, so loading leaves the choice where the loop put it, at 4, and the
    // next save writes that 4.
    store(20, {{"overlap", "12"}});
    plugin->loadAttributesSetting(20);
    EXPECT_EQ(choiceText(OVERLAP), "4") << "no such item";
    plugin->saveAttributesSetting(21);
    EXPECT_EQ(exported(21)["overlap"], "4");
    // A set saved in the cut dialog has perforation off.
    EXPECT_EQ(exported(21)["useperforation"], "0");
    EXPECT_EQ(plugin->getAttributesParameters(21), "");
}

TEST_F(RolandPanel, LengthsInInches)
{
    // The unit is written before the page is built, so that the page starts out in inches.
    writeConfigText("<MetricsType>2</MetricsType>");
    attributesPage(true, "perforation");
    store(1, {{"useperforation", "1"}, {"perforationlength", "4.0"}, {"halfcutlength", "0.5"}});
    plugin->loadAttributesSetting(1);
    // 4.0 mm is 0.15748 in, which the control holds rounded to four places as 0.1575.
    EXPECT_NEAR(unitValue(LENGTH), 0.1575, 1e-9);
    plugin->saveAttributesSetting(2);
    auto set = exported(2);
    // The control's rounded value is what gets saved: 0.1575 in times 25.4 is 4.0005 mm, not the
    // 4.0 that was loaded.
    EXPECT_EQ(set["perforationlength"], "4.000500");
    EXPECT_EQ(set["perforationspeed"], "50") << "no speed control in the path-attributes dialog";
    EXPECT_EQ(set["useperforation"], "1");
}

TEST_F(RolandPanel, RoundTrips)
{
    attributesPage(false, "perforation overlap quality");
    store(1, {{"useperforation", "1"}, {"perforationpressure", "100"}});
    plugin->loadAttributesSetting(1);
    plugin->saveAttributesSetting(7);
    // A second save under id 7 must replace the first: the export gives 140, not the 100 saved
    // before.
    spin(PRESSURE, 140);
    plugin->saveAttributesSetting(7);
    EXPECT_EQ(exported(7)["perforationpressure"], "140");

    // The eight keys round trip through config.xml.
    writeConfigText("<MetricsType>0</MetricsType>");
    // Item 3 of the quality list stands for value 1 and item 6 of the overlap list for value 5, as
    // the keys expected below show.
    choose(QUALITY, 3);
    choose(OVERLAP, 6);
    spin(SPEED, 33);
    spin(HALFCUT_PRESSURE, 70);
    plugin->saveAttributesConfig();
    const std::string file = readFile(configPath());
    for (const char* key : {"<Roland_quality>1</Roland_quality>", "<Roland_overlap>5</Roland_overlap>",
                            "<Roland_perforationspeed>33</Roland_perforationspeed>",
                            "<Roland_halfcutpressure>70</Roland_halfcutpressure>",
                            "<Roland_perforationpressure>140</Roland_perforationpressure>",
                            "<Roland_useperforation>0</Roland_useperforation>",
                            "<Roland_perforationlength>", "<Roland_halfcutlength>"})
        EXPECT_NE(file.find(key), std::string::npos) << key << "\n" << file;
    // Both controls are moved away first, so that the values seen after loading can only come from
    // the file.
    choose(QUALITY, 0);
    spin(SPEED, 1);
    plugin->loadAttributesConfig();
    EXPECT_EQ(choiceText(QUALITY), "Heavy");
    EXPECT_EQ(find<wxSpinCtrl>(SPEED)->GetValue(), 33);

    // Id 0 asks for the panel's own element. It has seven attributes, without an id and without
    // the speed, which stays a matter of config.xml.
    const auto panel = exported(0);
    EXPECT_EQ(panel.size(), 7u);
    EXPECT_EQ(panel.count("perforationspeed"), 0u);
    wxXmlNode preset(wxXML_ELEMENT_NODE, "DriverAttributes");
    preset.AddAttribute("quality", "2");
    const int changes = counter.changes;
    // Without an id the element goes into the controls and needs no "driver" attribute. It changes
    // the quality shown, yet is not reported as a change.
    plugin->importAttributesFromXML(&preset);
    EXPECT_EQ(choiceText(QUALITY), "Hi-Speed");
    EXPECT_EQ(counter.changes, changes);
}

} // namespace

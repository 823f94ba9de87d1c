// The cut dialog's start-up transfer (the record into the controls, fitted to
// the cutter, its presets and the spooler's cutters) and its commit (the
// controls back into the record, the cut-off lines and config.xml).

#include "cut/cut.h"
#include "device/driver_plugin_base_list.h"
#include "device/spooler.h"
#include "dlg/dlg_cut.h"
#include "model/path.h"
#include "tests/cut/cut_shapes.h"
#include "tests/dlg/cut_dialog_fixture.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/stub_driver_plugin.h"
#include "widgets/unit_spin_ctrl.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

namespace trv::test {
namespace {

using dialogs::dlg_cut;
using dialogs::dlg_preview;

// --- the start-up transfer -------------------------------------------------------------------

class CutStartup;

// One row of the start-up table. The keys and commands describe the cutter, `config` is an XML
// fragment put into config.xml, and `check` runs once the dialog is open.
struct StartupCase {
    const char* name;
    Keys definition;
    Keys commands;
    std::string config;
    // Takes the fixture as an argument because the lambdas in the table are not members of it.
    // They reach its helpers only through the public section of CutStartup.
    std::function<void(CutStartup&, dlg_cut&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartupCase. Without it a failing row is printed as raw bytes instead of its name.
void PrintTo(const StartupCase& c, std::ostream* os)
{
    *os << c.name;
}

// The using-declarations republish the helpers in a public section, for the table's lambdas. A
// check that needs another helper of CutTransfer needs it listed here as well.
class CutStartup : public CutTransfer, public ::testing::WithParamInterface<StartupCase> {
public:
    using CutTransfer::as;
    using CutTransfer::enabled;
    using CutTransfer::find;
    using CutTransfer::selection;
    using CutTransfer::text;
    using CutTransfer::ticked;
};

// The cutter, the document and the roll size must be in place before open(), because the transfer
// under test runs while the dialog opens. Anything set later would not be seen by it.
TEST_P(CutStartup, ControlsFollowTheRecordAndTheCutter)
{
    const StartupCase& c = GetParam();
    cutter(c.definition, c.commands);
    startDoc(c.config);
    doc->setRollSize(tvPoint(5000, 600));
    c.check(*this, open());
}

// A cutter with every command the start-up rows look at. Rows about a missing command pass a
// shorter list instead, so adding a command here does not disturb them.
const Keys kAllCommands = {{"Force", "FS%d"}, {"Velocity", "VS%d"}, {"UpSpeed", "US%d"}, {"Cutoff_Tool", "CT"}};

// The last argument turns each row's name into the test's name. GoogleTest accepts only letters,
// digits and underscores there and needs the names to be unique, so a new row's name must keep to
// both.
INSTANTIATE_TEST_SUITE_P(
    Table, CutStartup,
    ::testing::Values(
        StartupCase{"SixteenPensShowTheMaskBits", {{"Pens", "16"}}, kAllCommands, "<Pen>5</Pen>",
                    [](CutStartup& t, dlg_cut& d) {
                        // The boxes 5005 to 5008 stand for bits 0 to 3 of Pen. Pen 5 is 1 + 4,
                        // bits 0 and 2, so 5005 and 5007 are ticked and the other two are not.
                        EXPECT_TRUE(t.ticked(5005));
                        EXPECT_FALSE(t.ticked(5006));
                        EXPECT_TRUE(t.ticked(5007));
                        EXPECT_FALSE(t.ticked(5008));
                        // Pen 2 is bit 1 alone. The second transfer therefore has to clear two
                        // boxes as well as tick 5006; code that only ever set ticks would pass the
                        // checks above and fail here.
                        d.getSettings().Pen = 2;
                        d.updateDriverControls();
                        EXPECT_FALSE(t.ticked(5005));
                        EXPECT_TRUE(t.ticked(5006));
                        EXPECT_FALSE(t.ticked(5007));
                    }},
        StartupCase{"PenChoiceShowsPenLessOne", {{"Pens", "8"}}, kAllCommands, "<Pen>3</Pen>",
                    [](CutStartup& t, dlg_cut&) { EXPECT_EQ(t.selection(dlg_cut::ID_PEN), 2); }},
        StartupCase{"StepSizeRaisedAndStoredWidthKept", {}, kAllCommands,
                    "<StepByStepLength>150</StepByStepLength><StepByStepWidth>300</StepByStepWidth>"
                    "<UseStepByStepWidth>0</UseStepByStepWidth><StepbyStepCutting>0</StepbyStepCutting>",
                    [](CutStartup& t, dlg_cut& d) {
                        // The stored 150 comes up as 200.00 mm. The field is filled although step
                        // cutting is off; being off only greys it, as the checks below show.
                        EXPECT_EQ(t.text(dlg_cut::ID_STEP_LENGTH), "200.00 mm");
                        EXPECT_EQ(d.getSettings().StepByStep.y, 300.0); // not in use: left as stored
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_STEP_LENGTH));
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_STEP_OVERLAP));
                    }},
        StartupCase{"WeedDistanceClampedToItsMaximum", {}, kAllCommands,
                    "<WeedFrameDistance>10</WeedFrameDistance><MaxWeedFrameDistance>5</MaxWeedFrameDistance>",
                    [](CutStartup& t, dlg_cut& d) {
                        // The stored distance of 10 exceeds the stored maximum of 5. The clamp
                        // reaches the record too, so the field and the settings agree before the
                        // user touches anything.
                        EXPECT_EQ(t.text(dlg_cut::ID_WEED_DISTANCE), "5.00 mm");
                        EXPECT_EQ(t.text(dlg_cut::ID_MAX_WEED_DISTANCE), "5.00 mm");
                        EXPECT_EQ(d.getSettings().WeedFrameDistance, 5.0);
                    }},
        StartupCase{"NoToolCommandsHideTheToolBox", {}, {}, "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed>",
                    [](CutStartup& t, dlg_cut& d) {
                        // config.xml asks for software force and speed, but a cutter without
                        // commands cannot take them, so the transfer switches the setting off in
                        // the record and hides the whole box.
                        EXPECT_FALSE(d.getSettings().UseSoftwareForceSpeed);
                        for (int id : {dlg_cut::ID_FORCE_SPEED_BOX, dlg_cut::ID_SOFTWARE_FORCE_SPEED, dlg_cut::ID_FORCE,
                                       dlg_cut::ID_SPEED, dlg_cut::ID_FORCE_LABEL, dlg_cut::ID_SPEED_LABEL})
                            EXPECT_FALSE(t.find(id)->IsShown()) << id;
                        // Without a cut-off command: cut page off; without a
                        // velocity command: slow feeding off.
                        EXPECT_FALSE(d.getSettings().CutPage);
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_CUT_PAGE));
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_CUT_PAGE_LABEL));
                        EXPECT_FALSE(d.getSettings().SimulateSlowfeeding);
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_SLOW_FEED));
                    }},
        StartupCase{"SoftwareForceEnablesTheCuttersFields", {}, {{"Velocity", "VS%d"}, {"Cutoff_Tool", "CT"}},
                    "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed><CutSpeed>30</CutSpeed><CutPage>1</CutPage>"
                    "<SimulateSlowfeeding>1</SimulateSlowfeeding>",
                    [](CutStartup& t, dlg_cut& d) {
                        // One of the two commands is enough to show the box. This cutter has
                        // Velocity but no Force, so the speed field is usable and the force field
                        // stays grey.
                        EXPECT_TRUE(t.find(dlg_cut::ID_FORCE_SPEED_BOX)->IsShown());
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_FORCE));
                        EXPECT_TRUE(t.enabled(dlg_cut::ID_SPEED));
                        EXPECT_EQ(t.as<wxSpinCtrl>(dlg_cut::ID_SPEED)->GetValue(), 30);
                        // The counterpart of the row above: with Cutoff_Tool the stored cut page
                        // survives, and with Velocity the stored slow feeding does.
                        EXPECT_TRUE(t.ticked(dlg_cut::ID_CUT_PAGE));
                        EXPECT_TRUE(t.enabled(dlg_cut::ID_CUT_PAGE));
                        EXPECT_TRUE(t.ticked(dlg_cut::ID_SLOW_FEED));
                        EXPECT_TRUE(d.getSettings().SimulateSlowfeeding);
                    }},
        StartupCase{"SortingAndOtherFields", {}, kAllCommands,
                    "<SortPaths>0</SortPaths><SortXY>1</SortXY><NumLaps>3</NumLaps><TileDistance>4</TileDistance>"
                    "<KnifeCompValue>0.3</KnifeCompValue><StackTiles>0</StackTiles><EndPosition>1</EndPosition>",
                    [](CutStartup& t, dlg_cut& d) {
                        // SortPaths 0 greys the dependent controls but does not blank them: the
                        // choice still shows the stored SortXY of 1.
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_SORT_XY));
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_INNER_FIRST));
                        EXPECT_EQ(t.selection(dlg_cut::ID_SORT_XY), 1);
                        EXPECT_EQ(t.selection(dlg_cut::ID_END_POSITION), 1);
                        EXPECT_EQ(t.as<wxSpinCtrl>(dlg_cut::ID_LAPS)->GetValue(), 3);
                        EXPECT_EQ(t.text(dlg_cut::ID_TILE_DISTANCE), "4.00 mm");
                        EXPECT_EQ(t.text(dlg_cut::ID_BLADE_OFFSET), "0.30 mm");
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_COPIES_UP));
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_COPIES_DOWN));
                        EXPECT_EQ(t.as<wxSpinCtrl>(dlg_cut::ID_COPIES)->GetValue(), 1);
                        // Filling the controls is not a change by the user, so Apply must still be
                        // grey when the start-up is done.
                        EXPECT_FALSE(t.enabled(dlg_cut::ID_APPLY));
                        EXPECT_TRUE(d.isStartupDone());
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// The first cut-off line's attributes fill the cut-off box; the job length
// field shows the measured length; the preview tools and boxes show the
// record.
TEST_F(CutTransfer, CutOffLinesJobLengthAndPreviewControls)
{
    startDoc("<PreviewBlack>1</PreviewBlack><ShowPoints>1</ShowPoints><CutPressure>80</CutPressure>");
    doc->getImagePaths().push_back(activeSquare(10, 10, 200, 90));
    gridAlongX({300});
    cPath plain = activeSquare(0, 0, 5, 5);
    // Status bit 0x4000 makes the square a cut-off line. It is set before the copy below, so both
    // squares carry it and differ only in their attributes.
    plain.setStatus(plain.getStatus() | 0x4000);
    cPath withAttributes = plain;
    withAttributes.getAttributes().setForce(120);
    withAttributes.getAttributes().setSpeed(15);
    // Pushed ahead of the plain line on purpose: the box takes its values from the first cut-off
    // line, here 120 and 15.
    doc->getImagePaths().push_back(withAttributes);
    doc->getImagePaths().push_back(plain);
    dlg_cut& d = open();
    EXPECT_EQ(intOf(dlg_cut::ID_CUTOFF_FORCE), 120);
    EXPECT_EQ(intOf(dlg_cut::ID_CUTOFF_SPEED), 15);
    // Only a loose lower bound, so the test does not depend on the exact measuring. The next check
    // ties the field's text to whatever length was measured.
    EXPECT_GT(d.getJobLength(), 150.0);
    EXPECT_EQ(text(dlg_cut::ID_JOB_LENGTH), wxString::Format("%.2f mm", d.getJobLength()));
    // The cast gives null both when the window is missing and when it is no toolbar; the assert
    // stops the test before the pointer is used.
    auto* bar = dynamic_cast<wxToolBar*>(d.getPreviewPanel()->FindWindow(dlg_preview::ID_TOOLBAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->GetToolState(dlg_preview::ID_BLACK));
    EXPECT_FALSE(bar->GetToolState(dlg_preview::ID_AUTOZOOM));
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d.getPreviewPanel()->FindWindow(dlg_preview::ID_SHOW_POINTS))->GetValue());
}

// --- cutter presets -----------------------------------------------------------------------------

TEST_F(CutTransfer, NamedCutterPresetSetsTheCutter)
{
    // Big carries each field the checks read, Bare only a make. The pair shows which settings a
    // preset overwrites and what happens to those it leaves out.
    writeCutterPresets("<preset name=\"Big\"><PlotterName>B-2</PlotterName><Manufacturer>Beta</Manufacturer>"
                       "<SpoolerTarget>Hall</SpoolerTarget><DeviceType>3</DeviceType><Rotate90>0</Rotate90></preset>"
                       "<preset name=\"Bare\"><Manufacturer>Alpha</Manufacturer></preset>");
    // The two definitions differ in their pen count, 2 against 4. A count of 4 further down
    // therefore proves that the driver was loaded for the preset's make.
    ASSERT_TRUE(ZipBuilder()
                    .add("alpha.xml", definitionXml("Alpha", {{"Pens", "2"}}, {}, plotterXml("A-1")))
                    .add("beta.xml", definitionXml("Beta", {{"Pens", "4"}}, {}, plotterXml("B-2")))
                    .write(resDir() / "drivers.pkg"));
    // The port kind 5 contradicts the preset's 3, so the later check for 3 shows that the preset
    // wins over config.xml.
    startDoc("<CutterPreset>Big</CutterPreset><DeviceType>5</DeviceType>");
    dlg_cut& d = open();
    EXPECT_EQ(as<wxChoice>(dlg_cut::ID_CUTTER_PRESET)->GetStringSelection(), "Big");
    const dialogs::_cutSettings& s = d.getSettings();
    EXPECT_EQ(s.PlotterName, "B-2");
    EXPECT_EQ(s.Manufacturer, "Beta");
    EXPECT_EQ(s.SpoolerTarget, "Hall");
    EXPECT_EQ(s.DeviceType, 3);
    EXPECT_FALSE(s.Rotate90);
    EXPECT_EQ(d.getDriver()->getPens(), 4);
    // Two reasons apply here, a port kind other than 5 and a chosen preset.
    // SpoolerTargetsFromTheSpooler shows that each of them greys the list.
    EXPECT_FALSE(enabled(dlg_cut::ID_SPOOLER_TARGET));
    closeDialog();

    // Without DeviceType and PlotterName: config.xml's port kind stays, the
    // model empties.
    startDoc("<CutterPreset>Bare</CutterPreset><DeviceType>2</DeviceType>");
    dlg_cut& bare = open();
    EXPECT_EQ(bare.getSettings().DeviceType, 2);
    EXPECT_EQ(bare.getSettings().PlotterName, "");
    // Bare says nothing about Rotate90 and the setting ends up on, whereas Big turned it off
    // explicitly.
    EXPECT_TRUE(bare.getSettings().Rotate90);
    closeDialog();

    // An empty name selects the first entry, and the record then holds that entry's label, E201.
    // OnlySavingCommitsWriteConfig checks that the label does not get into config.xml.
    startDoc("<CutterPreset></CutterPreset>");
    dlg_cut& none = open();
    EXPECT_EQ(as<wxChoice>(dlg_cut::ID_CUTTER_PRESET)->GetSelection(), 0);
    EXPECT_EQ(none.getSettings().CutterPreset, "E201");
}

// --- spooler targets ----------------------------------------------------------------------------

TEST_F(CutTransfer, SpoolerTargetsFromTheSpooler)
{
    // Declared ahead of the loop so that the same spooler answers for each opening of the dialog.
    FakeSpooler spooler;
    spooler.setDevices({"Left", "Right"});
    const std::string where = "<SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>" + spooler.portText() + "</SpoolerPort>";
    // The expected state of the target list for one config.xml: its entries, the selected index
    // and whether the user may change it.
    struct Row {
        std::string config;
        std::vector<wxString> entries;
        int selected;
        bool enabled;
    };
    // The preset keeps port kind 5, so the spooler's list is still fetched in its row. Only the
    // user's choice is locked there.
    writeCutterPresets("<preset name=\"P\"><Manufacturer>Alpha</Manufacturer><DeviceType>5</DeviceType></preset>");
    // The stored target is matched without regard to case: "right" selects Right, index 1. No
    // stored target selects the first entry, while an unknown one selects nothing, so that a job
    // is not quietly pointed at another device. With port kind 3 the list stays empty.
    const Row rows[] = {
        {"<DeviceType>5</DeviceType><SpoolerTarget>right</SpoolerTarget>", {"Left", "Right"}, 1, true},
        {"<DeviceType>5</DeviceType>", {"Left", "Right"}, 0, true},
        {"<DeviceType>5</DeviceType><SpoolerTarget>Elsewhere</SpoolerTarget>", {"Left", "Right"}, wxNOT_FOUND, true},
        {"<DeviceType>5</DeviceType><CutterPreset>P</CutterPreset>", {"Left", "Right"}, 0, false},
        {"<DeviceType>3</DeviceType><SpoolerStatus>Maybe</SpoolerStatus>", {}, wxNOT_FOUND, false},
        {"<DeviceType>5</DeviceType><SpoolerStatus>On hold</SpoolerStatus>", {"Left", "Right"}, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.config);
        startDoc(where + row.config);
        open();
        EXPECT_EQ(entries(dlg_cut::ID_SPOOLER_TARGET), row.entries);
        EXPECT_EQ(selection(dlg_cut::ID_SPOOLER_TARGET), row.selected);
        EXPECT_EQ(enabled(dlg_cut::ID_SPOOLER_TARGET), row.enabled);
        // The status choice depends on the port kind alone. In the preset row it is enabled
        // although the target list beside it is grey.
        const bool toSpooler = row.config.find("<DeviceType>5") != std::string::npos;
        EXPECT_EQ(enabled(dlg_cut::ID_SPOOLER_STATUS), toSpooler);
        // "On hold" is index 1. A missing status and an unknown one such as "Maybe" both fall back
        // to index 0.
        EXPECT_EQ(selection(dlg_cut::ID_SPOOLER_STATUS),
                  row.config.find("On hold") != std::string::npos ? 1 : 0);
        closeDialog();
    }
}

// A spooler that never answers holds the opening no longer than the
// client's limit; a port where nobody listens not at all.
TEST_F(CutTransfer, SilentOrDeadSpoolerLeavesTheListEmpty)
{
    // Accepting a query and never answering it is the slow case, since the client has to wait out
    // its own limit. The unused port in the loop is the quick one.
    FakeSpooler silent;
    silent.setReply(FakeSpooler::Reply::never);
    for (const std::string& port : {silent.portText(), std::to_string(FakeSpooler::unusedPort())}) {
        startDoc("<DeviceType>5</DeviceType><SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>" + port +
                 "</SpoolerPort>");
        // A steady clock, so that an adjustment of the system time during the test cannot distort
        // the measured span.
        const auto start = std::chrono::steady_clock::now();
        open();
        const auto took = std::chrono::steady_clock::now() - start;
        // Three times the query limit leaves room for building the dialog itself and for a slow
        // machine. The bound is there to catch an opening that hangs, not to measure the timeout.
        EXPECT_LT(took, std::chrono::milliseconds(spooler::kQueryTimeoutMs * 3)) << port;
        EXPECT_TRUE(entries(dlg_cut::ID_SPOOLER_TARGET).empty());
        EXPECT_FALSE(enabled(dlg_cut::ID_SPOOLER_TARGET));
        closeDialog();
    }
}

// --- tool presets -------------------------------------------------------------------------------

TEST_F(CutTransfer, ToolPresetListHasTheUsersThenTheDefinitions)
{
    // The preset with the empty name is there to be left out of the list.
    writeFile(userDir() / "tool_presets.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets><preset name=\"Fine\"/><preset name=\"\"/>"
              "<preset name=\"Thick\"/></presets>\n");
    // Another make's definition comes first in the archive, so taking simply the first file would
    // lose Thick and Sand from the list.
    ASSERT_TRUE(ZipBuilder()
                    .add("other.xml", definitionXml("Other", {}, {}))
                    .add("alpha.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Alpha</Manufacturer>"
                         "<Config/><Commands/><Models>" +
                             plotterXml("A-1") +
                             "</Models><presets><preset name=\"Thick\"/><preset name=\"Sand\"/></presets></Driver>\n")
                    .write(resDir() / "drivers.pkg"));
    startDoc("<ToolPreset>thick</ToolPreset>");
    open();
    auto* list = as<wxComboBox>(dlg_cut::ID_TOOL_PRESET);
    ASSERT_NE(list, nullptr);
    std::vector<wxString> names;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        names.push_back(list->GetString(i));
    // The fixed first entry, then the user's presets, then the definition's. Thick appears twice
    // because duplicates are kept, and the stored "thick" matches without regard to case and takes
    // the earlier one, the user's, at index 2.
    EXPECT_EQ(names, (std::vector<wxString>{"E481", "Fine", "Thick", "Thick", "Sand"}));
    EXPECT_EQ(list->GetSelection(), 2);
}

// --- bad input ----------------------------------------------------------------------------------

// A config.xml written for another cutter, no definition for the make, no
// preset files: the dialog opens usable and selects nothing that is not
// there (asserts fail the test).
TEST_F(CutTransfer, ForeignConfigOpensUsable)
{
    // Three pens give a choice with indexes 0 to 2, so the stored Pen 9 would ask for index 8.
    // wxWidgets asserts on such an index, which is why the transfer has to check it first.
    cutter({{"Pens", "3"}}, kAllCommands);
    // One file breaks off inside a tag and the other is no XML at all; neither may stop the dialog
    // from opening.
    writeFile(userDir() / "cutter_presets.xml", "<presets><broken");
    writeFile(userDir() / "tool_presets.xml", "not xml");
    startDoc("<Pen>9</Pen><EndPosition>5</EndPosition><SortXY>3</SortXY><AnimationSpeed>7</AnimationSpeed>"
             "<CutterPreset>Gone</CutterPreset>");
    dlg_cut& d = open();
    // The choices keep the state they were created in.
    EXPECT_EQ(selection(dlg_cut::ID_END_POSITION), wxNOT_FOUND);
    EXPECT_EQ(selection(dlg_cut::ID_SORT_XY), wxNOT_FOUND);
    EXPECT_EQ(selection(dlg_cut::ID_PEN), wxNOT_FOUND);
    EXPECT_FALSE(d.isError());
    // With the user's file unreadable only the fixed first entry is left.
    EXPECT_EQ(entries(dlg_cut::ID_TOOL_PRESET), (std::vector<wxString>{"E481"}));
    closeDialog();

    // Replaces the whole config.xml while the document stays, so this second opening differs in
    // its settings only: a make that has no definition.
    writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Nobody</Manufacturer></Config>\n");
    dlg_cut& unknown = open();
    EXPECT_FALSE(unknown.isError());
    EXPECT_TRUE(enabled(dlg_cut::ID_COPIES));
}

// --- the commit ---------------------------------------------------------------------------------

TEST_F(CutTransfer, CommitReadsTheControlsBack)
{
    // Sixteen pens bring the mask boxes instead of the pen choice. The cutter has Force but no
    // Velocity, which the check of CutSpeed below relies on.
    cutter({{"Pens", "16"}}, {{"Force", "FS%d"}});
    startDoc("<MaxWeedFrameDistance>10</MaxWeedFrameDistance><UseSoftwareForceSpeed>1</UseSoftwareForceSpeed>"
             "<SpoolerStatus>On hold</SpoolerStatus>");
    // Only the first of the three cut-off lines has attributes. The commit has to create them on
    // the other two, not just update those already there.
    for (int i = 0; i < 3; ++i) {
        cPath line = activeSquare(i, 0, i + 1, 1);
        line.setStatus(line.getStatus() | 0x4000);
        if (i == 0)
            line.getAttributes().setForce(1);
        doc->getImagePaths().push_back(line);
    }
    dlg_cut& d = open();
    // A reference to the dialog's own record, so the same name shows the state after each later
    // commit.
    dialogs::_cutSettings& s = d.getSettings();

    type(dlg_cut::ID_TILE_DISTANCE, "100");
    // Above the maximum of 10 set in config.xml, so the commit is expected to store 10. The lap
    // count of 0 below is likewise expected to come out as 1.
    type(dlg_cut::ID_WEED_DISTANCE, "12");
    as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(0);
    as<wxSpinCtrl>(dlg_cut::ID_FORCE)->SetValue(90);
    as<wxSpinCtrl>(dlg_cut::ID_SPEED)->SetValue(40);
    as<wxSpinCtrl>(dlg_cut::ID_CUTOFF_FORCE)->SetValue(200);
    as<wxSpinCtrl>(dlg_cut::ID_CUTOFF_SPEED)->SetValue(25);
    // Boxes 5005 and 5007 are bits 0 and 2, so the commit must build 1 + 4 = 5.
    as<wxCheckBox>(5005)->SetValue(true);
    as<wxCheckBox>(5006)->SetValue(false);
    as<wxCheckBox>(5007)->SetValue(true);
    as<wxCheckBox>(5008)->SetValue(false);
    dynamic_cast<wxCheckBox*>(d.getPreviewPanel()->FindWindow(dlg_preview::ID_SHOW_DIRECTIONS))->SetValue(true);
    ASSERT_TRUE(d.applyControls(false));
    EXPECT_EQ(s.TileDistance, 100.0);
    EXPECT_EQ(s.WeedFrameDistance, 10.0);
    EXPECT_EQ(s.NumLaps, 1);
    EXPECT_EQ(s.CutPressure, 90);
    EXPECT_EQ(s.CutSpeed, 40) << "a driver with a force command reads both fields";
    EXPECT_EQ(s.Pen, 5);
    EXPECT_EQ(s.CutterPreset, "");
    EXPECT_EQ(s.EndPosition, 0);
    EXPECT_EQ(s.SpoolerStatus, "On hold");
    EXPECT_TRUE(s.ShowDirections);
    for (cPath& line : doc->getImagePaths()) {
        ASSERT_TRUE(line.hasAttributes());
        EXPECT_EQ(line.getAttributes().getForce(), 200);
        EXPECT_EQ(line.getAttributes().getSpeed(), 25);
        // A line's pen is one more than the record's: the mask 5 is written as 6.
        EXPECT_EQ(line.getAttributes().getPen(), 6);
    }
    // The second commit covers the other side of both rules: 8 lies under the maximum and is kept
    // as typed, and no ticked box gives the mask 0.
    type(dlg_cut::ID_WEED_DISTANCE, "8");
    as<wxCheckBox>(5005)->SetValue(false);
    as<wxCheckBox>(5007)->SetValue(false);
    as<wxChoice>(dlg_cut::ID_SPOOLER_STATUS)->SetSelection(0);
    ASSERT_TRUE(d.applyControls(false));
    EXPECT_EQ(s.WeedFrameDistance, 8.0);
    EXPECT_EQ(s.Pen, 0);
    // The record holds this fixed wording and not the label of the selected entry, so config.xml
    // does not depend on the dialog's language.
    EXPECT_EQ(s.SpoolerStatus, "Send now");

    // 100.01 mm, typed and not committed: refused, focus on the field, and
    // nothing after that step read.
    type(dlg_cut::ID_TILE_DISTANCE, "100.01");
    // Force is read after the tile distance. CutPressure staying at 90 rather than becoming 10
    // shows that the commit stopped at the refused field.
    as<wxSpinCtrl>(dlg_cut::ID_FORCE)->SetValue(10);
    const std::string before = config();
    // Saving is asked for here, so the unchanged config.xml shows that a refused commit writes
    // nothing.
    EXPECT_FALSE(d.applyControls(true));
    EXPECT_EQ(s.CutPressure, 90);
    EXPECT_EQ(config(), before);
}

// The cutter's pen count as written in its definition, and the Pen expected after the commit.
struct PenCommitCase {
    const char* pens;
    int expected;
};

TEST_F(CutTransfer, PenFromTheCuttersPens)
{
    // Without pens there is no control to read and the stored 1 stays. With four pens index 2 is
    // selected, and the commit stores index plus one, 3.
    for (const PenCommitCase& c : {PenCommitCase{"0", 1}, PenCommitCase{"4", 3}}) {
        cutter({{"Pens", c.pens}});
        startDoc("<Pen>1</Pen>");
        dlg_cut& d = open();
        // The lookup gives null for the cutter without pens, which is a valid case here and not a
        // failure.
        if (auto* pen = as<wxChoice>(dlg_cut::ID_PEN))
            pen->SetSelection(2);
        ASSERT_TRUE(d.applyControls(false));
        EXPECT_EQ(d.getSettings().Pen, c.expected) << c.pens;
        closeDialog();
    }
}

// The overcut follows a changed blade offset in a commit without saving; a
// commit with saving keeps it.
TEST_F(CutTransfer, BladeOffsetChangeMovesTheOvercutOnce)
{
    startDoc("<KnifeCompValue>0.25</KnifeCompValue><PathOverlap>0.1</PathOverlap>");
    dlg_cut& d = open();
    // A commit with the blade offset untouched must leave the stored overcut alone; only a changed
    // offset may move it.
    ASSERT_TRUE(d.applyControls(false));
    EXPECT_DOUBLE_EQ(d.getSettings().PathOverlap, 0.1);
    type(dlg_cut::ID_BLADE_OFFSET, "0.3");
    ASSERT_TRUE(d.applyControls(false));
    // Changing the offset from 0.25 to 0.3 takes the overcut from 0.1 to 0.55. The field has to
    // follow the record, or the next commit would read the old 0.10 back.
    EXPECT_DOUBLE_EQ(d.getSettings().PathOverlap, 0.55);
    EXPECT_EQ(text(dlg_cut::ID_PATH_OVERLAP), "0.55 mm");
    // The offset has not changed since the last commit, so the overcut must not move a second
    // time. The file holds it with six decimals.
    ASSERT_TRUE(d.applyControls(true));
    EXPECT_DOUBLE_EQ(d.getSettings().PathOverlap, 0.55);
    EXPECT_NE(config().find("<PathOverlap>0.550000</PathOverlap>"), std::string::npos);
}

// Saving writes config.xml and lets the plug-in write its keys; a commit
// without saving leaves config.xml byte for byte as it was, though the
// plug-in's attribute set follows the panel.
TEST_F(CutTransfer, OnlySavingCommitsWriteConfig)
{
    cutter({{"Pens", "3"}, {"PluginDriver", "Blade"}});
    startDoc("<Pen>2</Pen>");
    // Added before open(), because the plug-in already receives its first calls while the dialog
    // opens.
    RecordingPlugin& p = addPlugin();
    dlg_cut& d = open();
    // The attributes are loaded before a tool is set. Tools count from 0, so the stored Pen 2
    // arrives as tool 1.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"loadAttributesConfig", "setTool 1", "setTool 1"}));
    // Cleared so that the next comparison sees the commit's calls alone, without those of the
    // opening.
    p.calls.clear();
    const std::string before = config();
    as<wxChoice>(dlg_cut::ID_PEN)->SetSelection(2);
    as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(4);
    ASSERT_TRUE(d.applyControls(false));
    EXPECT_EQ(config(), before);
    // The plug-in is told the tool before it stores the panel's values, so they go to the newly
    // selected pen: index 2, Pen 3.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"setTool 2", "saveAttributesSetting 0"}));
    p.calls.clear();

    ASSERT_TRUE(d.applyControls(true));
    // The same two calls as in the commit without saving, followed by the one that writes the
    // plug-in's keys. A difference in order fails the test too.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"setTool 2", "saveAttributesSetting 0", "saveAttributesConfig"}));
    const std::string after = config();
    EXPECT_NE(after.find("<NumLaps>4</NumLaps>"), std::string::npos);
    EXPECT_NE(after.find("<Pen>3</Pen>"), std::string::npos);
    EXPECT_EQ(configValue("CutterPreset"), "");
    EXPECT_EQ(after.find("E201"), std::string::npos) << "never text 201";
    // The plug-in's key stands in the same file as the dialog's own settings, so neither of the
    // two writers may discard what the other wrote.
    EXPECT_NE(after.find("<PluginKey>1</PluginKey>"), std::string::npos);
}

} // namespace
} // namespace trv::test

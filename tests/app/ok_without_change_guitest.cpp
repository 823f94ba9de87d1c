// Every dialog of the main frame that has an OK, opened through its command
// on a frame with a design and a settings file as a sign shop's looks after
// years of use (values between the controls' steps, 0 for "not set" below a
// control's minimum, millimetres that the inch display cannot show exactly,
// folders with spaces and umlauts, empty entries), closed with OK clicked
// with the mouse: the settings file, the design with its path attributes and
// what the next cut sends to the plot file are what they were before.

#include "tests/app/frame_fixture.h"

#include "device/com.h"
#include "device/driver_plugin_base_list.h"
#include "dlg/dlg_calibcutter.h"
#include "dlg/dlg_cut.h"
#include "dlg/dlg_cutinnerfirst.h"
#include "dlg/dlg_gcc.h"
#include "dlg/dlg_graphtec.h"
#include "dlg/dlg_jobinfo.h"
#include "dlg/dlg_metric.h"
#include "dlg/dlg_plotter.h"
#include "dlg/dlg_setpathattributes.h"
#include "dlg/dlg_settings.h"
#include "dlg/dlg_signsize.h"
#include "dlg/dlg_tile.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/path.h"
#include "model/xml.h"
#include "tests/app/dialog_script.h"
#include "tests/document/design_shapes.h"
#include "tests/dlg/user_input.h"

#include <wx/bookctrl.h>
#include <wx/xml/xml.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace trv::test {
namespace {

const char* const kGenericCutter =
    "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>";
const char* const kRolandCutter = "<Manufacturer>Roland</Manufacturer><PlotterName>CX-24</PlotterName>";
const char* const kSummaCutter = "<Manufacturer>Summa</Manufacturer><PlotterName>Summa S2 D60</PlotterName>";
// The object tools' path-attributes tool: the dialog for the selected paths.
constexpr int kPathAttributesTool = 1532;

// The settings file the shop starts from.
enum class Settings {
    shop,        // years of use in inches (kShopSettings)
    shipped,     // the program's own defaults, as a fresh install has them
    shippedInch, // the defaults with the display switched to inches
};

struct OkRow {
    const char* name;
    int command;
    bool (*isTheDialog)(wxDialog&);
    int okId;
    bool selectDesign; // the scale command scales the selection
    int opener = 0;    // the button of the command's own dialog that opens the one tested
    // The cutter (its make and model in config.xml) and its plug-in library.
    const char* cutter = kGenericCutter;
    const char* plugin = nullptr;
    Settings settings = Settings::shop;
    int tool = 0; // a tool of the frame's tool bars opens the dialog instead of command
    // A dialog that cuts and stays open (the brand contour cuts): OK is its
    // Cut, then this button closes it.
    int closeId = 0;
    const char* counter = nullptr; // the key in which it counts its cuts
    bool comma = false;            // run under a locale with "," as the decimal mark (de_DE)
};

std::ostream& operator<<(std::ostream& out, const OkRow& row)
{
    return out << row.name;
}

// The settings a long-used shop has: the inch display, lengths that inches
// with four decimals and the controls' steps cannot show, 0 for values the
// cutter's own default stands for, folders with spaces and umlauts, an
// empty folder.
const char* const kShopSettings =
    "<MetricsType>2</MetricsType>"
    "<DeviceType>10</DeviceType>"
    "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY>"
    "<SegmSizeX>1234.5678</SegmSizeX><SegmSizeY>587.123</SegmSizeY>"
    "<TileOverlapX>12.3456</TileOverlapX><TileOverlapY>7.891</TileOverlapY>"
    "<MaxWeedFrameDistance>12.34567</MaxWeedFrameDistance><MountingFrameDistance>2.54321</MountingFrameDistance>"
    "<LaserXOffset>12.3456</LaserXOffset><LaserYOffset>-3.33333</LaserYOffset>"
    "<ConstantOpenFilePath>/home/schilder/Entwürfe Müller/2026</ConstantOpenFilePath>"
    "<ConstantSaveFilePath></ConstantSaveFilePath>"
    "<BackgroundColourStart>rgb(200, 210, 225)</BackgroundColourStart>"
    "<CutPressure>0</CutPressure><CutSpeed>0</CutSpeed><CutUpSpeed>0</CutUpSpeed>"
    "<KnifeCompValue>0.2537</KnifeCompValue><PathOverlap>0.123456</PathOverlap>"
    "<TileDistance>12.3456</TileDistance><WeedFrameDistance>3.33333</WeedFrameDistance>"
    "<StepByStepLength>1234.5678</StepByStepLength><StepByStepOverlap>0.0254</StepByStepOverlap>"
    "<InnerFirstFeedLength>12.3456</InnerFirstFeedLength><RollBackX>12.3456</RollBackX><RollBackY>0.0254</RollBackY>"
    "<CalibrationCutX>500</CalibrationCutX><CalibrationCutY>300</CalibrationCutY>"
    "<CalibrationMeasureX>499.3333</CalibrationMeasureX><CalibrationMeasureY>300.12345</CalibrationMeasureY>"
    "<XResolution>0.024967</XResolution><YResolution>0.025010</YResolution>"
    "<ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"
    "<UseEndPosition>0</UseEndPosition>"
    "<GCC_RegLength>12.7</GCC_RegLength><GCC_RegThick>0.3333</GCC_RegThick><GCC_Spacing>3.33333</GCC_Spacing>"
    "<GR_RegLength>12.3456</GR_RegLength><GR_ArrayDistance>0.3333</GR_ArrayDistance>";

// The keys of the shipped default_config.xml (its text) with the given ones in front (the
// store reads the first element of a name) and their shipped elements,
// and FirstTime and Language, taken out.
std::string shippedSettings(std::string body, const std::string& own)
{
    const size_t from = body.find("<Config>") + 8;
    body = body.substr(from, body.rfind("</Config>") - from);
    static const std::regex element(R"(<([A-Za-z0-9_]+)>)");
    std::string names = "FirstTime|Language";
    for (auto it = std::sregex_iterator(own.begin(), own.end(), element); it != std::sregex_iterator(); ++it)
        names += "|" + (*it)[1].str();
    const std::regex taken("<(" + names + R"()(/>|>[^<]*</\1>))");
    return own + std::regex_replace(body, taken, "");
}

// The design as the cut takes it: every node, each path's status and
// attributes, and the document's sizes, scale, tiles and frames.
std::string describeDesign(cTrelvic& doc)
{
    std::ostringstream out;
    out.precision(12);
    for (const cPath& p : doc.getImagePaths()) {
        out << "path " << p.getID() << " status " << p.getStatus();
        for (const cNode& n : p.getNodes())
            out << " " << n.getPoint().x << "," << n.getPoint().y;
        if (p.hasAttributes()) {
            pathAttribute& a = const_cast<cPath&>(p).getAttributes();
            out << " force " << a.getForce() << " speed " << a.getSpeed() << " up " << a.getUpSpeed() << " laps "
                << a.getNumLaps() << " pen " << a.getPen() << " tool '" << a.getToolPreset().utf8_string() << "'";
        }
        out << "\n";
    }
    out << "scale " << doc.getImageScale().x << "," << doc.getImageScale().y << "\n";
    out << "tile " << doc.getSegmSize().x << "," << doc.getSegmSize().y << " overlap " << doc.getTileOverlap().x
        << "," << doc.getTileOverlap().y << " mounting frame " << doc.isUseMountingFrame() << "\n";
    out << "media " << doc.getRollSize().x << "," << doc.getRollSize().y << "\n";
    const cTrelvic::JobInfo& job = doc.getJobInfo();
    for (const wxString* text : {&job.date, &job.customerName, &job.vinylInfo, &job.treatment, &job.signMaterial,
                                 &job.estimatedTime, &job.misc})
        out << "job '" << text->utf8_string() << "'\n";
    return out.str();
}

// Shows the notebook page that holds button, clicks it as the user does and
// lets the toolkit run until the dialog has closed.
void pressWithTheMouse(wxDialog& dialog, wxWindow& button)
{
    for (wxWindow* w = &button; w && w != &dialog; w = w->GetParent())
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent()))
            book->SetSelection(book->FindPage(w));
    dialog.Raise();
    settle();
    ASSERT_TRUE(clickOn(button));
    for (int i = 0; i < 1000 && dialog.IsModal(); ++i)
        settle(10);
    EXPECT_FALSE(dialog.IsModal()) << "the click was not taken";
}

class OkWithoutAChange : public FrameTest, public ::testing::WithParamInterface<OkRow> {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        useStagedDrivers();
        Com::setDefaultPlotFileChooser(&chooser);
    }
    void TearDown() override
    {
        Com::setDefaultPlotFileChooser(nullptr);
        FrameTest::TearDown();
    }

    // What the quick cut to a plot file sends now.
    std::string quickCut(cGui& gui, const std::string& name)
    {
        chooser.path = wxPath(name);
        gui.cutDesign(false, true);
        return readFile(path(name));
    }

    FixedPlotFile chooser;
};

TEST_P(OkWithoutAChange, LeavesSettingsDesignAndCutAsTheyWere)
{
    const OkRow& row = GetParam();
    std::optional<CommaLocale> comma;
    if (row.comma) {
        comma.emplace();
        if (!comma->ok())
            GTEST_SKIP() << "no locale with a decimal comma";
    }
    if (row.plugin) {
        const auto drivers = dir() / "prefix" / "lib" / "Trelvic2" / "drivers";
        std::filesystem::create_directories(drivers);
        const std::string library = std::string(row.plugin) + ".so";
        std::filesystem::copy_file(stageDir() / "lib" / "Trelvic2" / "drivers" / library, drivers / library);
    }
    const std::string shipped = readFile(sourceDir() / "resources" / "res" / "default_config.xml");
    switch (row.settings) {
    case Settings::shop: writeConfigKeys(std::string(row.cutter) + kShopSettings); break;
    case Settings::shipped: writeConfigKeys(shippedSettings(shipped, row.cutter)); break;
    case Settings::shippedInch:
        writeConfigKeys(shippedSettings(shipped, std::string(row.cutter) + "<MetricsType>2</MetricsType>"));
        break;
    }
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const CMYK_color red(200, 0, 0, 0, true, false);
    addRectangle(doc, 0, 0, 123.4567, 45.678, red);
    addRectangle(doc, 10, 10, 30.001, 30.002, red);
    addRectangle(doc, 300, 5, 333.333, 22.77, CMYK_color(0, 200, 0, 0, true, false));
    // One path with its own settings, one with a record that leaves force
    // and speeds "not set".
    doc.getImagePaths().front().getAttributes().setForce(123);
    doc.getImagePaths().front().getAttributes().setSpeed(17);
    doc.getImagePaths().back().getAttributes().setNumLaps(2);
    finishImportedDesign(doc);
    if (row.plugin)
        ASSERT_FALSE(doc.getDriverPlugins().empty()) << "the plug-in did not load: its pages are not there";
    // The file as the program itself writes it.
    gui->saveConfig();

    const auto settingsBefore = configEntries(configPath());
    const std::string designBefore = describeDesign(doc);
    const std::string cutBefore = quickCut(*gui, "before.plt");
    ASSERT_FALSE(cutBefore.empty());
    ASSERT_EQ(configEntries(configPath()), settingsBefore) << "the quick cut alone changed the settings";
    if (row.selectDesign)
        doc.selectAll(true);

    chooser.path = wxPath("dialog.plt"); // where a dialog that cuts sends its cut
    DialogScript script;
    int opened = 0;
    script.act = [&](wxDialog& d) {
        const bool tested = row.isTheDialog(d);
        opened += tested ? 1 : 0;
        wxWindow* button = d.FindWindow(tested ? row.okId : row.opener);
        ASSERT_NE(button, nullptr) << (tested ? "no OK button" : "no button that opens the dialog");
        if (tested && row.closeId) {
            // The cut runs in the click's handler, which returns when it ended.
            d.Raise();
            settle();
            ASSERT_TRUE(clickOn(*button));
            for (int i = 0; i < 1000 && !std::filesystem::exists(path("dialog.plt")); ++i)
                settle(10);
            settle();
            ASSERT_TRUE(std::filesystem::exists(path("dialog.plt"))) << "the dialog did not cut";
            button = d.FindWindow(row.closeId);
            ASSERT_NE(button, nullptr) << "no button that closes the dialog";
        }
        pressWithTheMouse(d, *button);
    };
    if (row.tool) {
        gui->activateTool(row.tool);
    } else {
        wxCommandEvent event(wxEVT_MENU, row.command);
        gui->ProcessWindowEvent(event);
    }
    EXPECT_EQ(opened, 1);
    for (const auto& seen : script.shown)
        EXPECT_NE(seen.className, "wxMessageDialog") << seen.message;
    if (row.selectDesign)
        doc.selectAll(false);

    // Every entry as it was. Entries a dialog adds where the file had none
    // hold the value in effect; what they change shows in the cut.
    expectEntriesKept(settingsBefore, configPath(), row.counter);
    EXPECT_EQ(describeDesign(doc), designBefore);
    EXPECT_EQ(quickCut(*gui, "after.plt"), cutBefore);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialog, OkWithoutAChange,
    ::testing::Values(OkRow{"Preferences", ID_SETTINGS, is<dialogs::dlg_settings>, wxID_OK, false},
                      OkRow{"SignSize", ID_SIGN_SIZE, is<dialogs::dlg_signsize>, wxID_OK, false},
                      OkRow{"ScaleSelection", ID_SCALE_DIALOG, is<dialogs::dlg_metric>, wxID_OK, true},
                      OkRow{"Tiling", ID_TILE_DIALOG, is<dialogs::dlg_tile>, wxID_OK, false},
                      OkRow{"CutterSetup", ID_SELECT_CUTTER, is<dialogs::dlg_plotter>, dialogs::dlg_plotter::ID_OK,
                            false},
                      OkRow{"Calibration", ID_SELECT_CUTTER, is<dialogs::dlg_calibcutter>,
                            dialogs::dlg_calibcutter::ID_OK, false, dialogs::dlg_plotter::ID_CALIBRATE},
                      OkRow{"CutDialog", ID_CUT_DESIGN, is<dialogs::dlg_cut>, wxID_OK, false},
                      OkRow{"InnerObjectsFirst", ID_CUT_INNER_FIRST, is<dialogs::dlg_cutinnerfirst>, wxID_OK,
                            false},
                      // The plug-ins' pages of the cutter setup and the cut dialog.
                      OkRow{"RolandCutterSetup", ID_SELECT_CUTTER, is<dialogs::dlg_plotter>,
                            dialogs::dlg_plotter::ID_OK, false, 0, kRolandCutter, "roland_cutter"},
                      OkRow{"RolandCutDialog", ID_CUT_DESIGN, is<dialogs::dlg_cut>, wxID_OK, false, 0, kRolandCutter,
                            "roland_cutter"},
                      OkRow{"SummaCutterSetup", ID_SELECT_CUTTER, is<dialogs::dlg_plotter>,
                            dialogs::dlg_plotter::ID_OK, false, 0, kSummaCutter, "summa_cutter"},
                      OkRow{"SummaCutDialog", ID_CUT_DESIGN, is<dialogs::dlg_cut>, wxID_OK, false, 0, kSummaCutter,
                            "summa_cutter"},
                      // Mended: OK wrote the job's force, speed, passes and pen
                      // into every selected path without attributes (the cut
                      // then selected the pen before each), and today's date
                      // into the job.
                      OkRow{"PathAttributes", 0, is<dialogs::dlg_setpathattributes>, wxID_OK, true, 0,
                            kGenericCutter, nullptr, Settings::shop, kPathAttributesTool},
                      OkRow{"PathAttributesShipped", 0, is<dialogs::dlg_setpathattributes>, wxID_OK, true, 0,
                            kGenericCutter, nullptr, Settings::shipped, kPathAttributesTool},
                      OkRow{"PathAttributesShippedInch", 0, is<dialogs::dlg_setpathattributes>, wxID_OK, true, 0,
                            kGenericCutter, nullptr, Settings::shippedInch, kPathAttributesTool},
                      OkRow{"RolandPathAttributes", 0, is<dialogs::dlg_setpathattributes>, wxID_OK, true, 0,
                            kRolandCutter, "roland_cutter", Settings::shipped, kPathAttributesTool},
                      OkRow{"SummaPathAttributes", 0, is<dialogs::dlg_setpathattributes>, wxID_OK, true, 0,
                            kSummaCutter, "summa_cutter", Settings::shippedInch, kPathAttributesTool},
                      OkRow{"JobInformation", ID_JOB_INFO, is<dialogs::dlg_jobinfo>, wxID_OK, false},
                      OkRow{"JobInformationShipped", ID_JOB_INFO, is<dialogs::dlg_jobinfo>, wxID_OK, false, 0,
                            kGenericCutter, nullptr, Settings::shipped},
                      OkRow{"CutterSetupShipped", ID_SELECT_CUTTER, is<dialogs::dlg_plotter>,
                            dialogs::dlg_plotter::ID_OK, false, 0, kGenericCutter, nullptr, Settings::shipped},
                      OkRow{"CutDialogShippedInch", ID_CUT_DESIGN, is<dialogs::dlg_cut>, wxID_OK, false, 0,
                            kGenericCutter, nullptr, Settings::shippedInch},
                      // The frame's own dialogs over the shipped keys, shown in inches.
                      OkRow{"PreferencesShippedInch", ID_SETTINGS, is<dialogs::dlg_settings>, wxID_OK, false, 0,
                            kGenericCutter, nullptr, Settings::shippedInch},
                      OkRow{"SignSizeShippedInch", ID_SIGN_SIZE, is<dialogs::dlg_signsize>, wxID_OK, false, 0,
                            kGenericCutter, nullptr, Settings::shippedInch},
                      OkRow{"TilingShippedInch", ID_TILE_DIALOG, is<dialogs::dlg_tile>, wxID_OK, false, 0,
                            kGenericCutter, nullptr, Settings::shippedInch},
                      OkRow{"CalibrationShippedInch", ID_SELECT_CUTTER, is<dialogs::dlg_calibcutter>,
                            dialogs::dlg_calibcutter::ID_OK, false, dialogs::dlg_plotter::ID_CALIBRATE,
                            kGenericCutter, nullptr, Settings::shippedInch},
                      OkRow{"InnerObjectsFirstShippedInch", ID_CUT_INNER_FIRST, is<dialogs::dlg_cutinnerfirst>,
                            wxID_OK, false, 0, kGenericCutter, nullptr, Settings::shippedInch},
                      OkRow{"JobInformationShippedInch", ID_JOB_INFO, is<dialogs::dlg_jobinfo>, wxID_OK, false, 0,
                            kGenericCutter, nullptr, Settings::shippedInch},
                      // The plug-ins' pages over their shipped keys, shown in inches.
                      OkRow{"RolandCutterSetupShippedInch", ID_SELECT_CUTTER, is<dialogs::dlg_plotter>,
                            dialogs::dlg_plotter::ID_OK, false, 0, kRolandCutter, "roland_cutter",
                            Settings::shippedInch},
                      OkRow{"RolandCutDialogShippedInch", ID_CUT_DESIGN, is<dialogs::dlg_cut>, wxID_OK, false, 0,
                            kRolandCutter, "roland_cutter", Settings::shippedInch},
                      OkRow{"SummaCutterSetupShippedInch", ID_SELECT_CUTTER, is<dialogs::dlg_plotter>,
                            dialogs::dlg_plotter::ID_OK, false, 0, kSummaCutter, "summa_cutter",
                            Settings::shippedInch},
                      OkRow{"SummaCutDialogShippedInch", ID_CUT_DESIGN, is<dialogs::dlg_cut>, wxID_OK, false, 0,
                            kSummaCutter, "summa_cutter", Settings::shippedInch},
                      // The brand contour cuts store their keys at every Cut.
                      OkRow{"GccContourCut", ID_GCC_CONTOUR_CUT, is<dialogs::dlg_gcc>, dialogs::dlg_gcc::ID_CUT,
                            false, 0, kGenericCutter, nullptr, Settings::shop, 0, dialogs::dlg_gcc::ID_CANCEL},
                      OkRow{"GccContourCutShippedInch", ID_GCC_CONTOUR_CUT, is<dialogs::dlg_gcc>,
                            dialogs::dlg_gcc::ID_CUT, false, 0, kGenericCutter, nullptr, Settings::shippedInch, 0,
                            dialogs::dlg_gcc::ID_CANCEL},
                      OkRow{"GraphtecContourCut", ID_GRAPHTEC_CONTOUR_CUT, is<dialogs::dlg_graphtec>,
                            dialogs::dlg_graphtec::ID_CUT, false, 0, kGenericCutter, nullptr, Settings::shop, 0,
                            dialogs::dlg_graphtec::ID_CANCEL, "GR_NumCuts"},
                      OkRow{"GraphtecContourCutShippedInch", ID_GRAPHTEC_CONTOUR_CUT, is<dialogs::dlg_graphtec>,
                            dialogs::dlg_graphtec::ID_CUT, false, 0, kGenericCutter, nullptr, Settings::shippedInch, 0,
                            dialogs::dlg_graphtec::ID_CANCEL, "GR_NumCuts"},
                      // Inches with "," as the decimal mark.
                      OkRow{"PreferencesShippedInchGerman", ID_SETTINGS, is<dialogs::dlg_settings>, wxID_OK, false, 0,
                            kGenericCutter, nullptr, Settings::shippedInch, 0, 0, nullptr, true},
                      OkRow{"CalibrationShippedInchGerman", ID_SELECT_CUTTER, is<dialogs::dlg_calibcutter>,
                            dialogs::dlg_calibcutter::ID_OK, false, dialogs::dlg_plotter::ID_CALIBRATE,
                            kGenericCutter, nullptr, Settings::shippedInch, 0, 0, nullptr, true},
                      OkRow{"SummaCutDialogShippedInchGerman", ID_CUT_DESIGN, is<dialogs::dlg_cut>, wxID_OK, false, 0,
                            kSummaCutter, "summa_cutter", Settings::shippedInch, 0, 0, nullptr, true},
                      OkRow{"GccContourCutGerman", ID_GCC_CONTOUR_CUT, is<dialogs::dlg_gcc>, dialogs::dlg_gcc::ID_CUT,
                            false, 0, kGenericCutter, nullptr, Settings::shop, 0, dialogs::dlg_gcc::ID_CANCEL,
                            nullptr, true}),
    [](const ::testing::TestParamInfo<OkRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

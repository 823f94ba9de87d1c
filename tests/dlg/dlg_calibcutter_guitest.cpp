// The step-size calibration against a fake cutter on loopback with the
// generic HP-GL definition: the fields from config.xml, the test rectangle on
// the wire, what OK stores (and refuses), and that cancel touches nothing;
// and a Summa cutter through its staged plug-in.

#include "dlg/dlg_calibcutter.h"
#include "device/driver.h"
#include "document/document_driver_owner.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/stdpaths.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace trv::test {
namespace {

using dialogs::dlg_calibcutter;

class CalibrationDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1221))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1221));
        // The generic HP-GL definition, where the driver looks for a user's own.
        const std::filesystem::path drivers =
            std::filesystem::path(
                wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string())
            / "tvdrivers";
        std::filesystem::create_directories(drivers);
        std::filesystem::copy_file(sourceDir() / "resources" / "drivers" / "generic_hpgl.xml",
                                   drivers / "generic_hpgl.xml");
    }

    // A started document whose cutter is the generic HP-GL one at port.
    cTrelvic& calibrationDocument(const std::string& port, const std::string& extra = {}, int unit = 0)
    {
        return startDocument("<Manufacturer>Generic HP-GL</Manufacturer>\n"
                             "<PlotterName>HP-GL cutter 610 mm</PlotterName>\n"
                             "<RollBackX>20</RollBackX>\n<DeviceType>6</DeviceType>\n"
                             "<TcpIp>127.0.0.1</TcpIp>\n<TcpPort>"
                                 + port + "</TcpPort>\n" + extra,
                             unit);
    }
    cTrelvic& calibrationDocument(const FakeTcpCutter& cutter, const std::string& extra = {}, int unit = 0)
    {
        return calibrationDocument(std::to_string(cutter.port()), extra, unit);
    }

    static int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer)
    {
        ModalAnswer hook(answer);
        dlg_calibcutter dialog(nullptr, wxID_ANY, doc._TR(356), wxDefaultPosition, wxDefaultSize,
                               wxCAPTION, &doc);
        return dialog.ShowModal();
    }

    std::string config() const { return readFile(configPath()); }

    // Units per mm in x and y of a driver created now for the cutter.
    static std::pair<double, double> unitsOf(cTrelvic& doc, const wxString& manufacturer, const wxString& model)
    {
        cDocumentDriverOwner owner(&doc);
        cDriver driver(&owner);
        driver.loadDriver(manufacturer, model);
        return {driver.getXResolution(), driver.getYResolution()};
    }
};

TEST_F(CalibrationDialog, FieldsShowTheStoredSizesAndThePortStaysClosed)
{
    FakeTcpCutter cutter;
    {
        cTrelvic& doc = calibrationDocument(cutter);
        run(doc, [](wxDialog& d) {
            EXPECT_EQ(shown(d, dlg_calibcutter::ID_CUT_X), "500.00 mm");
            EXPECT_EQ(shown(d, dlg_calibcutter::ID_CUT_Y), "300.00 mm");
            EXPECT_EQ(shown(d, dlg_calibcutter::ID_MEASURED_X), "500.00 mm");
            EXPECT_EQ(shown(d, dlg_calibcutter::ID_MEASURED_Y), "300.00 mm");
            click(d, dlg_calibcutter::ID_CANCEL);
        });
    }
    cTrelvic& doc = calibrationDocument(cutter,
                                        "<CalibrationCutX>400</CalibrationCutX><CalibrationCutY>200</CalibrationCutY>"
                                        "<CalibrationMeasureX>398.5</CalibrationMeasureX>"
                                        "<CalibrationMeasureY>201</CalibrationMeasureY>\n");
    run(doc, [](wxDialog& d) {
        EXPECT_EQ(shown(d, dlg_calibcutter::ID_CUT_X), "400.00 mm");
        EXPECT_EQ(shown(d, dlg_calibcutter::ID_CUT_Y), "200.00 mm");
        EXPECT_EQ(shown(d, dlg_calibcutter::ID_MEASURED_X), "398.50 mm");
        EXPECT_EQ(shown(d, dlg_calibcutter::ID_MEASURED_Y), "201.00 mm");
        click(d, dlg_calibcutter::ID_CANCEL);
    });
    EXPECT_EQ(cutter.connections(), 0);
}

// The rectangle at the definition's 40 units per mm although a calibration
// is stored; each test cut is one connection; cancel afterwards writes nothing.
TEST_F(CalibrationDialog, TestCutSendsTheUncalibratedRectangleAndCancelKeepsTheFile)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = calibrationDocument(cutter, "<XResolution>0.0249</XResolution>\n");
    const std::string before = config();
    const std::string rectangle = "IN;PU0,0;PD20000,0;PD20000,12000;PD0,12000;PD0,0;PU20800,0;SP0;";
    const std::string small = "IN;PU0,0;PD400,0;PD400,200;PD0,200;PD0,0;PU1200,0;SP0;";
    const int result = run(doc, [&](wxDialog& d) {
        click(d, dlg_calibcutter::ID_TEST_CUT);
        EXPECT_TRUE(cutter.waitForHostClose());
        EXPECT_EQ(cutter.received(), rectangle);
        EXPECT_TRUE(d.IsModal());
        type(d, dlg_calibcutter::ID_CUT_X, "10");
        type(d, dlg_calibcutter::ID_CUT_Y, "5 mm");
        click(d, dlg_calibcutter::ID_TEST_CUT);
        EXPECT_TRUE(cutter.waitForBytes(rectangle.size() + small.size()));
        EXPECT_TRUE(cutter.waitForHostClose());
        EXPECT_EQ(cutter.received(), rectangle + small);
        EXPECT_EQ(cutter.connections(), 2);
        click(d, dlg_calibcutter::ID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(config(), before);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CalibrationDialog, OkStoresMeasuredOverCutTimesTheDefinitionsResolution)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = calibrationDocument(cutter);
    const int result = run(doc, [](wxDialog& d) {
        type(d, dlg_calibcutter::ID_MEASURED_X, "498");
        click(d, dlg_calibcutter::ID_OK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(configValue("XResolution"), "0.024900");
    EXPECT_EQ(configValue("YResolution"), "0.025000");
    EXPECT_EQ(configValue("CalibrationCutX"), "500.000000");
    EXPECT_EQ(configValue("CalibrationCutY"), "300.000000");
    EXPECT_EQ(configValue("CalibrationMeasureX"), "498.000000");
    EXPECT_EQ(configValue("CalibrationMeasureY"), "300.000000");
    EXPECT_EQ(configValue("TcpPort"), wxString::Format("%d", cutter.port()));
    EXPECT_EQ(configValue("SegmSizeX"), "2000");
    const auto units = unitsOf(doc, "Generic HP-GL", "HP-GL cutter 610 mm");
    EXPECT_DOUBLE_EQ(units.first, 40.16);
    EXPECT_DOUBLE_EQ(units.second, 40.0);
    // Calibrating again starts from the definition, not from 0.0249.
    EXPECT_EQ(run(doc, [](wxDialog& d) {
                  EXPECT_EQ(shown(d, dlg_calibcutter::ID_MEASURED_X), "498.00 mm");
                  type(d, dlg_calibcutter::ID_MEASURED_X, "500");
                  click(d, dlg_calibcutter::ID_OK);
              }),
              1);
    EXPECT_EQ(configValue("XResolution"), "0.025000");
    EXPECT_EQ(cutter.connections(), 0);
}

// A Summa cutter set to 0.127 mm steps, through its staged plug-in: the
// rectangle comes in the plug-in's unit (7.87 units per mm), where the
// definition's 40 cut it five times too large, and the stored calibration
// corrects that unit for the jobs after it.
TEST_F(CalibrationDialog, PluginCutterCutsInItsOwnUnitAndKeepsTheCorrection)
{
    const std::filesystem::path plugins = dir() / "prefix" / "lib" / "Trelvic2" / "drivers";
    std::filesystem::create_directories(plugins);
    std::filesystem::copy_file(stageDir() / "lib" / "Trelvic2" / "drivers" / "summa_cutter.so",
                               plugins / "summa_cutter.so");
    std::filesystem::copy_file(sourceDir() / "resources" / "drivers" / "summa.xml",
                               std::filesystem::path(
                                   wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string())
                                   / "tvdrivers" / "summa.xml");
    FakeTcpCutter cutter;
    cTrelvic& doc = startDocument("<Manufacturer>Summa</Manufacturer>\n<PlotterName>Summa S2 D60</PlotterName>\n"
                                  "<RollBackX>0</RollBackX>\n<DeviceType>6</DeviceType>\n<TcpIp>127.0.0.1</TcpIp>\n"
                                  "<TcpPort>"
                                  + std::to_string(cutter.port())
                                  + "</TcpPort>\n<Summa_setupusesoftware>1</Summa_setupusesoftware>\n"
                                    "<Summa_setupemulation>1</Summa_setupemulation>\n"
                                    "<Summa_setupdmpl>1</Summa_setupdmpl>\n<XResolution>0.03</XResolution>\n");
    EXPECT_EQ(run(doc, [&](wxDialog& d) {
                  type(d, dlg_calibcutter::ID_CUT_X, "100");
                  type(d, dlg_calibcutter::ID_CUT_Y, "50");
                  click(d, dlg_calibcutter::ID_TEST_CUT);
                  EXPECT_TRUE(cutter.waitForHostClose());
                  type(d, dlg_calibcutter::ID_MEASURED_X, "101");
                  type(d, dlg_calibcutter::ID_MEASURED_Y, "50");
                  click(d, dlg_calibcutter::ID_OK);
              }),
              1);
    const std::string rectangle = cutter.received();
    EXPECT_NE(rectangle.find(";:EC5 "), std::string::npos) << rectangle;
    // 100 x 50 mm at 7.87 units per mm, whatever the stored 0.03.
    EXPECT_NE(rectangle.find("D787,394 "), std::string::npos) << rectangle;
    EXPECT_EQ(configValue("XResolution"), "0.025250");
    // 1 / (0.127 x 1.01) = 7.796 units per mm.
    const auto units = unitsOf(doc, "Summa", "Summa S2 D60");
    EXPECT_DOUBLE_EQ(units.first, 7.8);
    EXPECT_DOUBLE_EQ(units.second, 7.87);
}

TEST_F(CalibrationDialog, InchFieldsAreReadAsMillimetres)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = calibrationDocument(cutter, {}, 2);
    EXPECT_EQ(run(doc, [](wxDialog& d) {
                  type(d, dlg_calibcutter::ID_CUT_X, "19.69");
                  click(d, dlg_calibcutter::ID_OK);
              }),
              1);
    EXPECT_EQ(configValue("CalibrationCutX"), "500.126000");
}

// Lengths that would store an undefined resolution are refused: the user is
// told, nothing is written and the dialog stays open.
TEST_F(CalibrationDialog, LengthsThatGiveNoResolutionAreRefused)
{
    FakeTcpCutter cutter;
    // A text that is no number is told as such (1220, 1221 when empty),
    // a number that gives no resolution with 1101.
    const struct {
        int field;
        const char* typed;
        bool accepted;
        const char* told;
    } cases[] = {
        {dlg_calibcutter::ID_MEASURED_X, "", false, "E1221"},     {dlg_calibcutter::ID_MEASURED_X, "abc", false, "E1220"},
        {dlg_calibcutter::ID_MEASURED_Y, "-5", false, "E1101"},   {dlg_calibcutter::ID_CUT_X, "0", false, "E1101"},
        {dlg_calibcutter::ID_CUT_Y, "1e400", false, "E1220"},     {dlg_calibcutter::ID_CUT_Y, "", false, "E1221"},
        {dlg_calibcutter::ID_MEASURED_X, "12abc", false, "E1220"}, {dlg_calibcutter::ID_MEASURED_X, "0.1", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " [" + c.typed + "]");
        messages.clear();
        cTrelvic& doc = calibrationDocument(cutter);
        const std::string before = config();
        bool open = false;
        const int result = run(doc, [&](wxDialog& d) {
            type(d, c.field, c.typed);
            click(d, dlg_calibcutter::ID_OK);
            open = d.IsModal();
            if (open)
                click(d, dlg_calibcutter::ID_CANCEL);
        });
        EXPECT_EQ(open, !c.accepted);
        EXPECT_EQ(result, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(configValue("XResolution"), "0.000005");
        } else {
            EXPECT_EQ(config(), before);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.told);
        }
    }
}

// Mended: a rectangle length without a number read 0, and the test cut
// sent a rectangle of nothing without a word.
TEST_F(CalibrationDialog, ATestCutOfLengthsWithoutANumberIsRefused)
{
    FakeTcpCutter cutter;
    for (const auto& [typed, told] : {std::pair{"", "E1221"}, std::pair{"abc", "E1220"}, std::pair{"1e400", "E1220"},
                                      std::pair{"0", "E1211"}}) {
        SCOPED_TRACE(std::string("[") + typed + "]");
        messages.clear();
        cTrelvic& doc = calibrationDocument(cutter);
        run(doc, [&](wxDialog& d) {
            type(d, dlg_calibcutter::ID_CUT_X, typed);
            click(d, dlg_calibcutter::ID_TEST_CUT);
            click(d, dlg_calibcutter::ID_CANCEL);
        });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], told);
    }
    EXPECT_EQ(cutter.connections(), 0) << "nothing was cut";
}

TEST_F(CalibrationDialog, AConfigThatCannotBeWrittenIsToldAndKept)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = calibrationDocument(cutter);
    const std::string before = config();
    // As root the folder (root's) is not ours once privileges are dropped;
    // otherwise it loses its write permission.
    const bool root = geteuid() == 0;
    const auto writable = [this](bool on) {
        std::filesystem::permissions(userDir(), std::filesystem::perms::owner_write,
                                     on ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
    };
    if (!root)
        writable(false);
    bool open = false;
    {
        Unprivileged as;
        if (!as.ok())
            GTEST_SKIP() << "cannot drop file-system privileges";
        run(doc, [&](wxDialog& d) {
            type(d, dlg_calibcutter::ID_MEASURED_X, "498");
            click(d, dlg_calibcutter::ID_OK);
            open = d.IsModal();
            click(d, dlg_calibcutter::ID_CANCEL);
        });
    }
    if (!root)
        writable(true);
    EXPECT_TRUE(open);
    EXPECT_EQ(config(), before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith("E1102")) << messages[0];
}

// Departure: a test cut the cutter never received is told, not passed over.
TEST_F(CalibrationDialog, ATestCutToAPortThatRefusesIsTold)
{
    cTrelvic& doc = calibrationDocument("0");
    bool open = false;
    run(doc, [&](wxDialog& d) {
        click(d, dlg_calibcutter::ID_TEST_CUT);
        open = d.IsModal();
        click(d, dlg_calibcutter::ID_CANCEL);
    });
    EXPECT_TRUE(open);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E33");
}

} // namespace
} // namespace trv::test

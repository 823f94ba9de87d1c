// The staged cutter-driver plug-ins as the programs load them: what they
// export, that one host holds them beside other plug-ins, that the driver
// takes their commands and resolution, and a whole cut through the Roland
// plug-in with the cut tool.

#include "device/driver.h"
#include "device/driver_owner.h"
#include "device/drivers_modular_core.h"
#include "platform/process.h"

#include "tests/support/test_env.h"

#include <wx/app.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kTestPlugins = TRV_TEST_PLUGINS_DIR;

fs::path stagedPlugin(const std::string& name)
{
    return trv::test::stageDir() / "lib" / "Trelvic2" / "drivers" / (name + ".so");
}

class StagedPluginsTest : public trv::test::TempDirTest {
protected:
    static void SetUpTestSuite() { trv::test::keepWindowToolkitLoaded(); }

    void SetUp() override
    {
        TempDirTest::SetUp();
        m_oldName = wxAppConsole::GetInstance()->GetAppName();
        wxAppConsole::GetInstance()->SetAppName("Trelvic2");
        fs::create_directories(drivers());
        fs::create_directories(userDir());
    }
    void TearDown() override
    {
        m_host.reset();
        wxAppConsole::GetInstance()->SetAppName(m_oldName);
        TempDirTest::TearDown();
    }

    fs::path drivers() const { return path("plugins") / "drivers"; }
    fs::path userDir() const { return path(".Trelvic2"); }
    void install(const fs::path& library, const std::string& as)
    {
        fs::copy_file(library, drivers() / as, fs::copy_options::overwrite_existing);
    }
    // The plot file of the 100 mm square cut by the cut tool with a
    // settings folder that holds this config.xml.
    std::string cutSquare(const std::string& config)
    {
        fs::create_directories(path("settings"));
        writeFile(path("settings") / "config.xml", config);
        const fs::path tool = trv::test::stageDir().parent_path() / "tests" / "trv_cut_tool";
        const auto result = trv::platform::runProgram({tool.string(), "--plot-file", path("out.plt").string(),
                                                       path("settings").string(),
                                                       trv::test::fixture("plugins/square_100mm.svg").string()});
        EXPECT_TRUE(result.ok()) << result.output;
        return result.ok() ? readFile(path("out.plt")) : std::string();
    }
    const trv::driverPluginBaseList& load()
    {
        m_host = std::make_unique<trv::driversModularCore>(wxString::FromUTF8(path("plugins").string()));
        EXPECT_TRUE(m_host->LoadDriverPlugins());
        return m_host->getPluginList();
    }

    std::unique_ptr<trv::driversModularCore> m_host;

private:
    wxString m_oldName;
};

// The owner of a driver that reads the staged drivers.pkg.
class StagedOwner : public trv::cDriverOwner {
public:
    fs::path user;
    const trv::driverPluginBaseList* plugins = nullptr;
    wxString getUserDataDir() const override { return wxString::FromUTF8(user.string()); }
    wxString getResourceDir() const override
    {
        return wxString::FromUTF8((trv::test::stageDir() / "share" / "Trelvic2").string());
    }
    wxString getDesktopDir() const override { return wxString::FromUTF8((user / "desktop").string()); }
    const trv::driverPluginBaseList* getDriverPlugins() const override { return plugins; }
};

struct Staged {
    const char* library;
    const char* name;
};

class StagedPluginExports : public StagedPluginsTest, public ::testing::WithParamInterface<Staged> {};

TEST_P(StagedPluginExports, OnlyTheTwoEntryPoints)
{
    const fs::path library = stagedPlugin(GetParam().library);
    ASSERT_TRUE(fs::exists(library)) << library;
    const auto result = trv::platform::runProgram({"nm", "-D", "--defined-only", library.string()});
    ASSERT_TRUE(result.ok()) << result.output;
    std::vector<std::string> functions;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        // Linker symbols (_edata, _end, __bss_start) are no code.
        if (kind != "B" && kind != "D" && kind != "A")
            functions.push_back(kind + " " + name);
    }
    EXPECT_EQ(functions, (std::vector<std::string>{"T CreatePlugin", "T DeletePlugin"})) << result.output;
}

TEST_P(StagedPluginExports, LoadsBesideTheTestPlugins)
{
    install(stagedPlugin(GetParam().library), std::string(GetParam().library) + ".so");
    install(kTestPlugins / "fake_alpha.so", "alpha.so");
    const auto& list = load();
    ASSERT_EQ(list.GetCount(), 2u);
    const trv::driverPluginBase* plugin = trv::findDriverPlugin(list, GetParam().name);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getAttributesTabName(), "Driver settings");
    EXPECT_EQ(plugin->getSetupTabName(), "Driver setup");
    EXPECT_NE(trv::findDriverPlugin(list, "Alpha"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Plugins, StagedPluginExports, ::testing::Values(Staged{"roland_cutter", "Roland"}, Staged{"summa_cutter", "Summa"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagedPluginsTest, TheDriverTakesTheRolandCommands)
{
    install(stagedPlugin("roland_cutter"), "roland_cutter.so");
    StagedOwner owner;
    owner.user = userDir();
    owner.plugins = &load();
    trv::cDriver driver(&owner);
    driver.loadDriver("Roland", "GX-24");
    EXPECT_EQ(driver.getPluginDriver(), "Roland");
    EXPECT_EQ(driver.getCommand(trv::cDriver::cmdToolUp), "PU");
    EXPECT_EQ(driver.getCommand(trv::cDriver::cmdPageFeed), "PU;!PG0");
    EXPECT_EQ(driver.getCommand(trv::cDriver::cmdCutoffTool), "PU;EC;!PG");
    EXPECT_DOUBLE_EQ(driver.getXResolution(), 40);
    EXPECT_DOUBLE_EQ(driver.getYResolution(), 40);
}

// The cut tool opens a document whose path carries a Roland set and cuts it
// to a plot file with the staged plug-in.
TEST_F(StagedPluginsTest, ARolandCutCarriesHeaderAndPerforation)
{
    const fs::path tool = trv::test::stageDir().parent_path() / "tests" / "trv_cut_tool";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    const fs::path out = path("out.plt");
    const auto result = trv::platform::runProgram(
        {tool.string(), "--plot-file", out.string(), trv::test::fixture("plugins/roland_settings").string(),
         trv::test::fixture("plugins/roland_perforated.tvpro2").string()});
    ASSERT_TRUE(result.ok()) << result.output;
    const std::string stream = readFile(out);
    const std::string header = "\x1b" "E" "\x1b" "%-12345X@PJL RESET \n@PJL SET CAMMGL3 = !FS, ON \n"
                               "@PJL ENTER LANGUAGE = CAMMGL3 \n\n\x03;";
    ASSERT_EQ(stream.compare(0, header.size(), header), 0) << stream;
    const auto init = stream.find("IN;!PE0;");
    EXPECT_NE(init, std::string::npos) << stream;
    // The path's perforation text (speed from the settings' config.xml) comes
    // right before its moves.
    const std::string perforation = "VS25;!FS120;!PE1,20,60,160;";
    const auto at = stream.find(perforation);
    ASSERT_NE(at, std::string::npos) << stream;
    EXPECT_GT(at, init);
    EXPECT_EQ(stream.compare(at + perforation.size(), 2, "PU"), 0) << stream.substr(at);
    EXPECT_NE(stream.find("PD", at), std::string::npos);
    EXPECT_EQ(stream.find(perforation, at + 1), std::string::npos) << "set 0 has no text";
}

// A document's Summa set cuts with the tool of the machine series it was
// made for, whichever Summa is chosen now: it used to come back with the
// other series' tool (P2 for a T-Series drag knife, P3 for its pen).
TEST_F(StagedPluginsTest, ASummaSetCutsWithTheToolOfItsSeries)
{
    const fs::path tool = trv::test::stageDir().parent_path() / "tests" / "trv_cut_tool";
    for (const char* plotter : {"Summa S2 T75", "Summa S2 D60"}) {
        SCOPED_TRACE(plotter);
        std::string config = readFile(trv::test::fixture("plugins/summa_settings/config.xml"));
        const std::string chosen = "<PlotterName>Summa S2 D60</PlotterName>";
        config.replace(config.find(chosen), chosen.size(), std::string("<PlotterName>") + plotter + "</PlotterName>");
        fs::create_directories(path("settings"));
        writeFile(path("settings") / "config.xml", config);
        const auto result = trv::platform::runProgram(
            {tool.string(), "--plot-file", path("out.plt").string(), path("settings").string(),
             trv::test::fixture("plugins/summa_tseries_tools.tvpro2").string()});
        ASSERT_TRUE(result.ok()) << result.output;
        const std::string stream = readFile(path("out.plt"));
        const auto knife = stream.find("P8 BP120 V30 ");
        ASSERT_NE(knife, std::string::npos) << stream;
        EXPECT_NE(stream.find("P2 BP120 V30 ", knife), std::string::npos) << stream;
    }
}

} // namespace

namespace {

struct SquareCase {
    const char* name;
    const char* emulation;
    const char* dmpl;
    const char* initialise;
    const char* corner; // the square's far corner in the step the initialise selects
};

class SummaSquare : public StagedPluginsTest, public ::testing::WithParamInterface<SquareCase> {};

// A 100 mm square cut with the staged Summa plug-in spans 100 mm at the
// step that its Initialise text selects.
TEST_P(SummaSquare, SpansOneHundredMillimetres)
{
    const SquareCase& c = GetParam();
    std::string config = readFile(trv::test::fixture("plugins/summa_settings/config.xml"));
    const auto replace = [&config](const std::string& key, const std::string& value) {
        const std::string open = "<" + key + ">";
        const auto at = config.find(open);
        ASSERT_NE(at, std::string::npos) << key;
        const auto end = config.find("</" + key + ">", at);
        config.replace(at + open.size(), end - at - open.size(), value);
    };
    replace("Summa_setupemulation", c.emulation);
    replace("Summa_setupdmpl", c.dmpl);
    const std::string stream = cutSquare(config);
    EXPECT_NE(stream.find(c.initialise), std::string::npos) << stream;
    EXPECT_NE(stream.find(c.corner), std::string::npos) << stream;
}

INSTANTIATE_TEST_SUITE_P(Steps, SummaSquare,
                         ::testing::Values(SquareCase{"DmplTenthMillimetre", "1", "2", ";:ECM A U", "D1000,1000 "},
                                           SquareCase{"DmplQuarterTenth", "1", "3", ";:ECN A U", "D4000,4000 "},
                                           SquareCase{"AutoThousandthInch", "0", "0", ";:EC1 A U", "D3937,3937 "},
                                           SquareCase{"AutoFiveThousandthInch", "0", "1", ";:EC5 A U", "D787,787 "},
                                           SquareCase{"HpglTwo", "2", "1", "IN;PA;", "PD4000,4000;"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

struct CalibratedCase {
    const char* name;
    const char* settings; // folder of tests/fixtures/plugins
    const char* emulation; // Summa_setupemulation, or null
    const char* corner;   // the 100 mm square's far corner
};

class CalibratedSquare : public StagedPluginsTest, public ::testing::WithParamInterface<CalibratedCase> {};

// A step calibration of 300 mm measured as 301 (what the calibration dialog
// stores) shrinks what the plug-in cutters get by that ratio, on top of the
// plug-in's own unit; it used to be dropped for the plug-in's unit.
TEST_P(CalibratedSquare, ShrinksByTheMeasuredRatio)
{
    const CalibratedCase& c = GetParam();
    std::string config = readFile(trv::test::fixture(std::string("plugins/") + c.settings + "/config.xml"));
    if (c.emulation) {
        const std::string open = "<Summa_setupemulation>";
        const auto at = config.find(open);
        ASSERT_NE(at, std::string::npos);
        config.replace(at + open.size(), 1, c.emulation);
    }
    const auto end = config.rfind("</Config>");
    ASSERT_NE(end, std::string::npos);
    config.insert(end, "<XResolution>0.025083</XResolution><YResolution>0.025083</YResolution>");
    const std::string stream = cutSquare(config);
    EXPECT_NE(stream.find(c.corner), std::string::npos) << stream;
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, CalibratedSquare,
    ::testing::Values(CalibratedCase{"Roland", "roland_settings", nullptr, "PD3987,3987;"},
                      // 0.1 mm steps: 1 / (0.1 x 301 / 300) = 9.97 units per mm.
                      CalibratedCase{"SummaDmplTenthMillimetre", "summa_settings", nullptr, "D997,997 "},
                      CalibratedCase{"SummaHpgl", "summa_settings", "2", "PD3987,3987;"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Command output: each example stream, byte for byte against a golden file in
// tests/fixtures/driver/, written through a real plot-file port.

#include "driver_test_support.h"

#include "tests/support/fake_cutter.h"

#include <wx/socket.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <limits>
#include <cstdlib>
#include <regex>

namespace trv::test {
namespace {

using Script = std::function<void(cDriver&)>;

struct StreamCase {
    const char* name; // also the golden file's name
    Keys config;      // definition Config
    Keys commands;    // definition Commands
    Keys user;        // config.xml
    std::string model;
    Script script;
};

std::ostream& operator<<(std::ostream& os, const StreamCase& c)
{
    return os << c.name;
}

// open; initialise; speed 30; force 80; up to (10, 5); down to (20, 5) and
// (20, 15); up to (0, 0); close.
void standardJob(cDriver& d)
{
    d.open();
    d.initialise();
    d.setVelocity(30);
    d.setForce(80);
    d.toolUpTo(10, 5);
    d.toolDownTo(20, 5);
    d.toolDownTo(20, 15);
    d.toolUpTo(0, 0);
    d.close();
}

Keys with(Keys base, const Keys& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

const Keys kSoftware = {{"UseSoftwareForceSpeed", "1"}};

// Every definition here has Tool_Up and Tool_Down: a driver that cannot
// move the tool refuses to open (DriverRefusal below).
const StreamCase kStreams[] = {
    // Axis order and data-stream optimisation.
    {"absolute_y_first", {}, basicCommands(), with(kSoftware, {{"Rotate90", "0"}}), "", standardJob},
    {"absolute_optimized", {}, basicCommands(),
     with(kSoftware, {{"Rotate90", "0"}, {"OptimizeData", "1"}}), "", standardJob},
    {"rotate90_x_first", {{"SwapAxis", "0"}}, basicCommands(), with(kSoftware, {{"Rotate90", "1"}}), "",
     standardJob},
    // With Rotate90 on, SwapAxis 1 writes y first again.
    {"absolute_y_first", {{"SwapAxis", "1"}}, basicCommands(), with(kSoftware, {{"Rotate90", "1"}}), "",
     standardJob},
    {"relative", {{"CoordinateMode", "REL"}}, with(basicCommands(), {{"Cut_Relative", "PR"}}),
     with(kSoftware, {{"Rotate90", "0"}}), "", standardJob},
    {"pibot", {{"Language", "PIBOT"}}, basicCommands(), {{"Rotate90", "0"}}, "",
     [](cDriver& d) {
         d.open();
         d.toolUpTo(10.01, 5);
         d.toolDownTo(20, 5);
         d.close();
     }},
    // Speed and force: sent only with software force and speed, stepped.
    {"hardware_speed_force", {}, basicCommands(), {}, "", standardJob},
    {"stepped_speed_force",
     {{"MinForce", "10"}, {"MaxForce", "400"}, {"StepForce", "10"}, {"MinSpeed", "1"}, {"MaxSpeed", "80"},
      {"StepSpeed", "1"}},
     basicCommands(), kSoftware, "",
     [](cDriver& d) {
         d.open();
         for (int f : {5, 10, 95, 500})
             d.setForce(f);
         d.setVelocity(50);
         d.close();
     }},
    // A step of 0 used to divide by zero; it now counts as no stepping.
    {"zero_step",
     {{"MinForce", "10"}, {"MaxForce", "400"}, {"StepForce", "0"}, {"MinSpeed", "1"}, {"MaxSpeed", "80"},
      {"StepSpeed", "0"}},
     basicCommands(), kSoftware, "",
     [](cDriver& d) {
         d.open();
         d.setVelocity(50);
         d.setForce(80);
         d.close();
     }},
    {"foison_templates", {{"Pens", "2"}},
     {{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Velocity", "FOISON"}, {"Force", "FOISON"}, {"SelectPen", "FOISON"},
      {"Terminator", ";"}},
     kSoftware,
     "",
     [](cDriver& d) {
         d.open();
         for (int s : {20, 9, 10})
             d.setVelocity(s);
         d.setForce(80);
         d.selectPen(2);
         d.close();
     }},
    // Pens: the tool offset (device units) comes with the pen; pens outside
    // 1..Pens change nothing.
    {"pens", {{"Pens", "4"}, {"Tool2XOffset", "8"}, {"Tool2YOffset", "4"}},
     with(basicCommands(), {{"SelectPen", "SP"}}), {}, "",
     [](cDriver& d) {
         d.open();
         d.selectPen(2);
         d.toolUpTo(10, 5);
         d.selectPen(5);
         d.selectPen(0);
         d.toolUpTo(10, 5);
         d.close();
     }},
    {"skycut_pen", {{"Pens", "4"}}, with(basicCommands(), {{"SelectPen", "SP"}}), {}, "SkyCut D24",
     [](cDriver& d) {
         d.open();
         d.selectPen(2);
         d.close();
     }},
    // Engraving codes around a tool-up move after cutting; with optimisation
    // the chain's Terminator comes before the first code, giving the same bytes.
    {"engraving", {}, basicCommands(), {{"Rotate90", "1"}}, "",
     [](cDriver& d) {
         d.open();
         d.setUseEngraving(true);
         d.setEngravingUptime(100);
         d.setEngravingDowntime(200);
         d.toolDownTo(1, 1);
         d.toolUpTo(10, 5);
         d.close();
     }},
    {"engraving", {}, basicCommands(), {{"Rotate90", "1"}, {"OptimizeData", "1"}}, "",
     [](cDriver& d) {
         d.open();
         d.setUseEngraving(true);
         d.setEngravingUptime(100);
         d.setEngravingDowntime(200);
         d.toolDownTo(1, 1);
         d.toolUpTo(10, 5);
         d.close();
     }},
    {"chain_closed_by_command", {}, basicCommands(), with(kSoftware, {{"Rotate90", "0"}, {"OptimizeData", "1"}}),
     "",
     [](cDriver& d) {
         d.open();
         d.toolUpTo(0, 0);
         d.toolDownTo(1, 0);
         d.toolDownTo(2, 0);
         d.setForce(50);
         d.toolDownTo(3, 0);
         d.close();
     }},
    // Printer-cutter texts: PJL header before StartCmd, reset after EndCmd.
    {"colour_printer", {{"IsColourPrinter", "1"}},
     {{"StartCmd", "IN"}, {"EndCmd", "SP0"}, {"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Terminator", ";"}}, {}, "",
     [](cDriver& d) {
         d.open();
         d.toolUpTo(1, 1);
         d.close();
     }},
    // Special variants by model name.
    {"foison_model", {}, basicCommands(), {}, "Foison C24",
     [](cDriver& d) {
         d.open();
         d.moveTo(10, 5);
         d.moveTo(0, 0);
         d.close();
     }},
    {"new_page_cut_off", {}, with(basicCommands(), {{"Cutoff_Tool", "CO"}}), {}, "",
     [](cDriver& d) {
         d.open();
         d.toolUpTo(0, 0);
         d.toolDownTo(10, 0);
         d.newPage(true, 0);
         d.toolUpTo(5, 0);
         d.close();
     }},
    {"new_page_gap", {}, basicCommands(), {}, "",
     [](cDriver& d) {
         d.open();
         d.toolDownTo(10, 0);
         d.newPage(false, 40);
         d.toolUpTo(1, 0);
         d.close();
     }},
    // Terminator "0x20" is a blank; "\" in Initialise is the Terminator.
    {"blank_terminator", {},
     {{"Initialise", "IN\\DF"}, {"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Terminator", "0x20"}}, {}, "",
     [](cDriver& d) {
         d.open();
         d.initialise();
         d.toolUpTo(1, 1);
         d.close();
     }},
    {"single_commands", {},
     {{"StartCmd", "ST"}, {"EndCmd", "EN"}, {"AfterCutCmd", "AC"}, {"Enable_Laser", "LA"}, {"Cutoff_Tool", "CO"},
      {"PageFeed", "!PG"}, {"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Terminator", ";"}},
     {}, "",
     [](cDriver& d) {
         d.open();
         d.sendAfterCutCmd();
         d.enableLaser(1);
         d.cutOff();
         d.pageFeed();
         d.enablePage(false);
         d.pageFeed(); // disabled: nothing
         d.close();
     }},
};

class DriverStream : public DriverTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(DriverStream, MatchesGolden)
{
    const StreamCase& c = GetParam();
    const std::string models = c.model.empty() ? std::string() : plotterXml(c.model);
    addDefinition("test.xml", definitionXml("Test", c.config, c.commands, models));
    writeConfig(c.user);
    auto driver = makeDriver("Test", c.model);
    c.script(*driver);
    ASSERT_FALSE(driver->isError()) << driver->getCom()->getErrorText();
    const std::string expected = readFile(fixture(std::string("driver/") + c.name + ".plt"));
    EXPECT_EQ(output(), expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, DriverStream, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// --- coordinates -------------------------------------------------------------

class DriverCoordinates : public DriverTest {
protected:
    std::unique_ptr<cDriver> relativeDriver(bool relative)
    {
        addDefinition("test.xml", definitionXml("Test", {{"CoordinateMode", relative ? "REL" : "ABS"}},
                                                 basicCommands()));
        writeConfig({{"Rotate90", "1"}});
        return makeDriver();
    }

    // Sum of the pairs of every PU/PD command (x first).
    static std::pair<long long, long long> sumPairs(const std::string& s)
    {
        static const std::regex pair(R"((-?\d+),(-?\d+))");
        long long x = 0, y = 0;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), pair); it != std::sregex_iterator(); ++it) {
            x += std::stoll((*it)[1]);
            y += std::stoll((*it)[2]);
        }
        return {x, y};
    }
};

// Back to where the first page began after two page feeds, in both modes;
// the feeds' half units must not add up in relative moves.
TEST_F(DriverCoordinates, FirstPageOriginIsTheCuttersOrigin)
{
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        auto d = relativeDriver(relative);
        d->open();
        d->toolUpTo(0, 0);
        d->toolDownTo(10, 5);
        d->toolUpTo(102.0125, 0); // 4080.5 units
        d->newPage(false, 0);
        d->toolDownTo(10.0125, 5);
        d->toolUpTo(50.0125, 0); // 2000.5 units
        d->newPage(false, 0);
        const tvPoint origin = d->getFirstPageOrigin();
        d->toolUpTo(origin.x, origin.y);
        d->close();
        const std::string out = output();
        if (relative)
            EXPECT_EQ(sumPairs(out), std::make_pair(0LL, 0LL)) << out;
        else
            EXPECT_EQ(out.substr(out.rfind("PU")), "PU0,0;") << out;
    }
}

TEST_F(DriverCoordinates, RoundsHalfAwayFromZero)
{
    auto d = relativeDriver(false);
    d->open();
    d->toolUpTo(0.0125, -0.0125); // 0.5 and -0.5 units
    d->toolUpTo(0.012, 0);        // 0.48 units
    d->close();
    EXPECT_EQ(output(), "PU1,-1;PU0,0;");
}

// Relative moves used to be truncated differences of unrounded targets: the
// error piled up, and 10,000 moves of half a unit went nowhere at all.
TEST_F(DriverCoordinates, RelativeMovesDoNotDrift)
{
    auto d = relativeDriver(true);
    d->open();
    d->toolUpTo(0, 0);
    for (int i = 1; i <= 10000; ++i)
        d->toolDownTo(i * 0.0125, i * 0.0113);
    d->close();
    const auto [x, y] = sumPairs(output());
    // Where the absolute stream ends: R(125 * 40), R(113 * 40).
    EXPECT_EQ(x, 5000);
    EXPECT_EQ(y, 4520);
}

TEST_F(DriverCoordinates, RelativeClosedPathClosesExactly)
{
    auto d = relativeDriver(true);
    d->open();
    d->toolUpTo(1.0137, 2.0191);
    const double pts[][2] = {{7.3333, 2.0191}, {7.3333, 9.7777}, {3.1111, 5.5555}, {1.0137, 2.0191}};
    for (const auto& p : pts)
        d->toolDownTo(p[0], p[1]);
    d->close();
    std::string cuts = output();
    cuts = cuts.substr(cuts.find("PD"));
    EXPECT_EQ(sumPairs(cuts), std::make_pair(0LL, 0LL)) << output();
}

TEST_F(DriverCoordinates, RelativeDisplacementOfHalfAUnitIsWritten)
{
    auto d = relativeDriver(true);
    d->open();
    d->toolUpTo(0.0125, 0);
    d->close();
    EXPECT_EQ(output(), "PU1,0;");
}

TEST_F(DriverCoordinates, PreviewWritesNothingButTracksPosition)
{
    auto d = relativeDriver(false);
    d->enablePreview();
    d->open();
    d->toolUpTo(10, 5);
    d->toolDownTo(20, 15);
    d->close();
    EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
    EXPECT_DOUBLE_EQ(d->getLastMovePoint().x, 10);
    EXPECT_DOUBLE_EQ(d->getLastCutPoint().y, 15);
}

// A job's own templates: PageFeed, AfterCutCmd and EndCmd overwritten on
// one driver reach the port as set (non-ASCII as "_"), an empty one sends
// nothing, and a fresh driver has the definition's again.
TEST_F(DriverTest, OverwrittenTemplatesAreSentAsSetOnThatDriverOnly)
{
    addDefinition("test.xml", definitionXml("Test", {}, with(basicCommands(), {{"PageFeed", "PF"},
                                                                               {"AfterCutCmd", "AC"},
                                                                               {"EndCmd", "EC"}})));
    auto d = makeDriver();
    d->setCommand(cDriver::cmdPageFeed, wxString());
    d->setCommand(cDriver::cmdAfterCutCmd, wxString::FromUTF8("U e @\xc3\xa9"));
    d->setCommand(cDriver::cmdEndCmd, "E2");
    d->open();
    d->pageFeed();
    d->sendAfterCutCmd();
    d->close();
    EXPECT_EQ(output(), "U e @_;E2;");
    auto fresh = makeDriver();
    EXPECT_EQ(fresh->getCommand(cDriver::cmdAfterCutCmd), "AC");
}

// --- ports -----------------------------------------------------------------

TEST_F(DriverTest, FailedOpenSendsNothingAndCloseIsHarmless)
{
    addDefinition("test.xml", definitionXml("Test", {}, with(basicCommands(), {{"StartCmd", "ST"}})));
    auto d = makeDriver();
    d->getCom()->setPlotFilePath(wxString((dir() / "missing" / "out.plt").string()));
    d->open();
    EXPECT_TRUE(d->isError());
    d->toolUpTo(1, 1);
    d->close();
    EXPECT_FALSE(d->isOpen());
    EXPECT_FALSE(std::filesystem::exists(dir() / "missing"));
}

// A port error used to leave the port open for good: close returned early.
TEST_F(DriverTest, CloseReleasesThePortAfterAPortError)
{
    wxSocketBase::Initialize();
    FakeTcpCutter cutter;
    cutter.failAfter(1);
    addDefinition("test.xml", definitionXml("Test", {}, basicCommands()));
    writeConfig({{"DeviceType", "6"}, {"TcpIp", "127.0.0.1"}, {"TcpPort", std::to_string(cutter.port())}});
    cDriver d(&owner);
    d.loadDriver("Test", "");
    d.open();
    ASSERT_FALSE(d.isError()) << d.getCom()->getErrorText();
    // The reset comes only once the cutter has read the first byte; until it
    // arrives every write fits into the socket buffers. So: one command, wait
    // for the cutter to take it, then write until the port reports the error
    // (a bounded wait: the count of writes that fit is the kernel's affair).
    d.toolUpTo(0, 0);
    ASSERT_TRUE(cutter.waitForBytes(1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 1; !d.isError() && std::chrono::steady_clock::now() < deadline; ++i)
        d.toolUpTo(i % 1000, i % 1000);
    ASSERT_TRUE(d.isError());
    d.close();
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.getCom()->getTcpSocket(), nullptr);
}

// What keeps a driver from cutting, asked before any port opens: without a
// cutter, a definition or move templates the output was bare numbers.
TEST_F(DriverTest, SetupProblemNamesWhatIsMissing)
{
    addDefinition("test.xml", definitionXml("Test", {}, basicCommands()));
    addDefinition("mute.xml", definitionXml("Mute", {}, {{"Initialise", "IN"}, {"Terminator", ";"}}));
    using P = cDriver::SetupProblem;
    const std::pair<const char*, P> cases[] = {
        {"", P::noCutter}, {"Nobody", P::noDefinition}, {"Mute", P::noMoveCommands}, {"Test", P::none}};
    for (const auto& [maker, problem] : cases) {
        SCOPED_TRACE(maker);
        cDriver d(&owner);
        d.loadDriver(maker, "");
        EXPECT_EQ(d.getSetupProblem(), problem);
    }
    cDriver plain(&owner);
    plain.setHPGLDefaults();
    EXPECT_EQ(plain.getSetupProblem(), P::none) << "the built-in HP-GL vocabulary needs no definition";
}

// A driver that cannot cut opens nothing on any road: not the port, not the
// plot file (not even its question). Each open tells the user why, with the
// text the cutting job gives, and every later write is dropped; the driver
// is an error for its caller, so no success follows. Before, head moves,
// test cuts and the laser cross went out as bare numbers ("120,120120,...").
struct RefusedSetup {
    const char* name;
    const char* maker;
    const char* told; // the user's text, the maker put in
};

std::ostream& operator<<(std::ostream& os, const RefusedSetup& c)
{
    return os << c.name;
}

class DriverRefusal : public DriverTest, public ::testing::WithParamInterface<RefusedSetup> {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        addDefinition("test.xml", definitionXml("Test", {}, basicCommands()));
        addDefinition("mute.xml", definitionXml("Mute", {}, {{"Initialise", "IN"}, {"Terminator", ";"}}));
        owner.texts = {{1051, "T1051"}, {1052, "T1052 %s"}, {1053, "T1053 %s"}};
    }
};

TEST_P(DriverRefusal, OpensNothingSendsNothingAndTellsEachOpen)
{
    const RefusedSetup& c = GetParam();
    wxSocketBase::Initialize();
    FakeTcpCutter cutter;
    writeConfig({{"DeviceType", "6"}, {"TcpIp", "127.0.0.1"}, {"TcpPort", std::to_string(cutter.port())}});
    cDriver d(&owner);
    d.loadDriver(c.maker, "");
    EXPECT_EQ(d.getSetupMessage(), c.told);

    // Every road the frame and the dialogs take.
    d.open();
    EXPECT_TRUE(d.isRefused());
    EXPECT_TRUE(d.isError());
    EXPECT_FALSE(d.isOpen());
    d.initialise();
    d.enableLaser(1);
    d.moveTo(10, 10);
    d.toolDownTo(20, 20);
    d.sendCommand("IN;PU0,0;");
    d.pageFeed();
    d.close();
    d.testCut(1, 80, 20, 1, 5, 10, 0, 0);
    d.testFeed(100);
    EXPECT_FALSE(d.pollVinylSize());
    EXPECT_EQ(question.told, std::vector<std::string>(3, c.told)) << "one notice per open, none for the poll";
    EXPECT_EQ(cutter.connections(), 0);

    // The plot-file port is not even asked for its file.
    struct Chooser : Com::PlotFileChooser {
        wxString file;
        int asked = 0;
        bool choosePlotFile(wxString& out) override
        {
            ++asked;
            out = file;
            return true;
        }
    } chooser;
    chooser.file = wxString(path("never.plt").string());
    d.getCom()->setDeviceType(Com::deviceFile);
    d.getCom()->setPlotFileChooser(&chooser);
    d.open();
    d.toolDownTo(20, 20);
    d.close();
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_FALSE(std::filesystem::exists(path("never.plt")));
    EXPECT_EQ(question.told.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Setups, DriverRefusal,
                         ::testing::Values(RefusedSetup{"NoCutterChosen", "", "T1051"},
                                           RefusedSetup{"MakerWithoutDefinition", "Nobody", "T1052 Nobody"},
                                           RefusedSetup{"DefinitionWithoutMoves", "Mute", "T1053 Mute"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same driver object drives again once it is given a cutter it can
// drive; an owner without texts gets English lines; the cutting job's own
// check tells nothing more after a refused open (one notice, not two).
TEST_F(DriverTest, RefusalEndsWithACutterAndIsToldOncePerRoad)
{
    addDefinition("test.xml", definitionXml("Test", {}, basicCommands()));
    cDriver d(&owner);
    d.loadDriver("Nobody", "");
    d.getCom()->setDeviceType(Com::deviceFile);
    d.getCom()->setPlotFilePath(wxString(path("out.plt").string()));
    EXPECT_FALSE(d.checkCutterChosen());
    EXPECT_FALSE(d.checkCutterChosen());
    d.open();
    EXPECT_FALSE(d.checkCutterChosen()) << "what the job asks after the road's own open";
    EXPECT_EQ(question.told, (std::vector<std::string>{"Error: No driver definition for \"Nobody\"",
                                                       "Error: No driver definition for \"Nobody\""}));

    d.loadDriver("Test", "");
    EXPECT_FALSE(d.isRefused());
    EXPECT_TRUE(d.checkCutterChosen());
    d.open();
    EXPECT_FALSE(d.isError());
    d.toolUpTo(1, 1);
    d.close();
    EXPECT_EQ(output(), "PU40,40;");
    EXPECT_EQ(question.told.size(), 2u);
}

// The cutter setup's test feed and test cut, as a network cutter receives them.
struct CutterTestCase {
    const char* name;
    Keys config;
    Keys commands;
    bool feed; // testFeed(100); otherwise testCut(1, 80, 20, 1, 5, 10, 0, 0)
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const CutterTestCase& c)
{
    return os << c.name;
}

class DriverCutterTests : public DriverTest, public ::testing::WithParamInterface<CutterTestCase> {};

TEST_P(DriverCutterTests, SendExactlyTheirCommands)
{
    const CutterTestCase& c = GetParam();
    wxSocketBase::Initialize();
    FakeTcpCutter cutter;
    addDefinition("test.xml", definitionXml("Test", c.config, c.commands));
    writeConfig({{"DeviceType", "6"}, {"TcpIp", "127.0.0.1"}, {"TcpPort", std::to_string(cutter.port())},
                 {"UseSoftwareForceSpeed", "1"}, {"Rotate90", "0"}});
    cDriver d(&owner);
    d.loadDriver("Test", "");
    if (c.feed)
        d.testFeed(100);
    else
        d.testCut(1, 80, 20, 1, 5, 10, 0, 0);
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received(), c.expected);
}

// The test squares (10 mm inside 16 mm, 40 units per mm, y written first)
// for the forces 70, 80 and 90, each 24 + 5 mm above the last; then the
// head goes to (gap + clearance, y).
const char* const kHpglCut =
    "IN;VS20;"
    "FS70;PU120,120;PD520,120;PD520,520;PD120,520;PD120,120;PU0,0;PD640,0;PD640,640;PD0,640;PD0,0;"
    "FS80;PU1280,120;PD1680,120;PD1680,520;PD1280,520;PD1280,120;"
    "PU1160,0;PD1800,0;PD1800,640;PD1160,640;PD1160,0;"
    "FS90;PU2440,120;PD2840,120;PD2840,520;PD2440,520;PD2440,120;"
    "PU2320,0;PD2960,0;PD2960,640;PD2320,640;PD2320,0;"
    "PU3480,600;";
// The same in DMPL: a blank as terminator, the "\" of the initialisation
// turned into it.
const char* const kDmplCut =
    ";:ECN A U V20 "
    "BP70 U120,120 D520,120 D520,520 D120,520 D120,120 U0,0 D640,0 D640,640 D0,640 D0,0 "
    "BP80 U1280,120 D1680,120 D1680,520 D1280,520 D1280,120 U1160,0 D1800,0 D1800,640 D1160,640 D1160,0 "
    "BP90 U2440,120 D2840,120 D2840,520 D2440,520 D2440,120 U2320,0 D2960,0 D2960,640 D2320,640 D2320,0 "
    "U3480,600 ";

const Keys kDmplConfig = {{"Language", "DMPL"}};
const Keys kDmplCommands = {{"Initialise", ";:ECN\\A\\U"}, {"Tool_Up", "U"}, {"Tool_Down", "D"},
                            {"Velocity", "V"}, {"Force", "BP"}, {"Terminator", "0x20"}};

INSTANTIATE_TEST_SUITE_P(Languages, DriverCutterTests, ::testing::Values(
    CutterTestCase{"hpgl_feed", {}, basicCommands(), true, "IN;FS1;VS1;PU0,4000;PU0,0;"},
    CutterTestCase{"hpgl_cut", {}, basicCommands(), false, kHpglCut},
    CutterTestCase{"dmpl_feed", kDmplConfig, kDmplCommands, true, ";:ECN A U BP1 V1 U0,4000 U0,0 "},
    CutterTestCase{"dmpl_cut", kDmplConfig, kDmplCommands, false, kDmplCut}),
    [](const auto& info) { return std::string(info.param.name); });

// The numbers of every command of `op` in a stream ("FS490;FS500;" gives
// 490, 500), read in 64 bits so that a wrapped or oversized number shows.
std::vector<long long> values(const std::string& stream, const std::string& op)
{
    std::vector<long long> out;
    const std::regex command(op + "(-?[0-9]+);");
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), command); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoll((*it)[1].str()));
    return out;
}

// A test cut sends only what a cut may send: the passes of a tool preset or
// a settings file bounded as the cut bounds them (1 to 100; 2^31 - 1 used to
// stream without end), a force and speed within the cutter's range (the
// largest int as force used to reach the cutter as FS2147483637,
// FS2147483647 and, wrapped, FS-2147483639), and a spacing the cut
// refuses, or a place that is not a number, sends nothing at all. The
// driver sends force and speed (UseSoftwareForceSpeed), as a cut then does.
TEST_F(DriverTest, TestCutSendsOnlyWhatACutMaySend)
{
    addDefinition("test.xml", definitionXml("Test",
                                            {{"MinForce", "10"}, {"MaxForce", "500"}, {"MinSpeed", "1"},
                                             {"MaxSpeed", "80"}},
                                            basicCommands()));
    writeConfig(kSoftware);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        int passes, force, speed;
        double gap, x;
        bool sent;
        std::size_t cuts; // tool-down moves: eight a pass for each of the three forces
        std::vector<long long> forces, speeds;
    } rows[] = {
        {INT_MAX, INT_MAX, 20, 5, 0, true, 100 * 8 * 3, {490, 500, 500}, {20}},
        {100, 250, INT_MAX, 5, 0, true, 100 * 8 * 3, {240, 250, 260}, {80}},
        {0, 5, 0, 5, 0, true, 8 * 3, {10, 10, 20}, {1}},
        {-7, INT_MIN, INT_MIN, 5, 0, true, 8 * 3, {10, 10, 20}, {1}},
        {1, 100, 20, 100, 0, true, 8 * 3, {90, 100, 110}, {20}},
        {1, 100, 20, 100.01, 0, false, 0, {}, {}},
        {1, 100, 20, 99999999, 0, false, 0, {}, {}},
        {1, 100, 20, nan, 0, false, 0, {}, {}},
        {1, 100, 20, 5, nan, false, 0, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.passes << " passes, force " << r.force << ", speed " << r.speed
                                        << ", gap " << r.gap << ", x " << r.x);
        std::filesystem::remove(path("out.plt"));
        auto d = makeDriver();
        ASSERT_TRUE(d->isSoftwareForceSpeed());
        EXPECT_EQ(d->testCut(r.passes, r.force, r.speed, 1, r.gap, 10, r.x, 0), r.sent);
        const std::string sent = std::filesystem::exists(path("out.plt")) ? output() : std::string();
        EXPECT_EQ(hpglMoves(sent, "PD").size(), r.cuts);
        EXPECT_EQ(values(sent, "FS"), r.forces);
        EXPECT_EQ(values(sent, "VS"), r.speeds);
    }
}

// Every road to the cutter's force and speed commands ends within the
// definition's range, however large or negative the value asked for, and in
// 64 bits: a force beyond the largest int used to be cut to its low 32 bits.
// Without a range only what no cutter takes is bounded: below 0 and beyond
// the largest int.
TEST_F(DriverTest, ForceAndSpeedStayWithinTheCuttersRange)
{
    const Keys ranges = {{"MinForce", "10"}, {"MaxForce", "500"}, {"MinSpeed", "1"},
                         {"MaxSpeed", "80"}, {"MinUpSpeed", "5"},  {"MaxUpSpeed", "100"}};
    const std::int64_t beyond = std::int64_t{INT_MAX} + 10;
    struct Row {
        const char* name;
        Keys config;
        Keys commands;
        std::int64_t asked;
        std::string expected; // force, speed, up speed
    } rows[] = {
        {"InRange", ranges, with(basicCommands(), {{"UpSpeed", "VU"}}), 50, "VS50;VU50;FS50;"},
        {"BelowTheRange", ranges, with(basicCommands(), {{"UpSpeed", "VU"}}), -3, "VS1;VU5;FS10;"},
        {"LargestInt", ranges, with(basicCommands(), {{"UpSpeed", "VU"}}), INT_MAX, "VS80;VU100;FS500;"},
        {"BeyondTheLargestInt", ranges, with(basicCommands(), {{"UpSpeed", "VU"}}), beyond, "VS80;VU100;FS500;"},
        {"SmallestInt64", ranges, with(basicCommands(), {{"UpSpeed", "VU"}}), INT64_MIN, "VS1;VU5;FS10;"},
        {"UpSpeedTakesTheSpeedsRange",
         {{"MinForce", "10"}, {"MaxForce", "500"}, {"MinSpeed", "1"}, {"MaxSpeed", "80"}},
         with(basicCommands(), {{"UpSpeed", "VU"}}), 90, "VS80;VU80;FS90;"},
        {"NoRangeBeyondTheLargestInt", {}, with(basicCommands(), {{"UpSpeed", "VU"}}), beyond,
         "VS2147483647;VU2147483647;FS2147483647;"},
        {"NoRangeNegative", {}, with(basicCommands(), {{"UpSpeed", "VU"}}), -40, "VS0;VU0;FS0;"},
        {"Foison", ranges,
         {{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Velocity", "FOISON"}, {"UpSpeed", "FOISON"},
          {"Force", "FOISON"}, {"Terminator", ";"}},
         beyond, "VS23;US27;P1;!FS500;"},
    };
    writeConfig(kSoftware);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        addDefinition("test.xml", definitionXml("Test", r.config, r.commands));
        std::filesystem::remove(path("out.plt"));
        auto d = makeDriver();
        d->open();
        d->setVelocity(r.asked);
        d->setUpSpeed(r.asked);
        d->setForce(r.asked);
        d->close();
        EXPECT_EQ(output(), r.expected);
    }
}

// A plot file gets its commands in batches; a caller that writes to the port
// directly still lands between the commands it came between.
TEST_F(DriverTest, DirectPortWritesKeepTheirPlaceInABatchedStream)
{
    addDefinition("test.xml", definitionXml("Test", {}, basicCommands()));
    auto d = makeDriver();
    d->open();
    d->toolUpTo(1, 1);
    d->getCom()->write(wxString("X;"));
    d->toolUpTo(2, 2);
    d->close();
    EXPECT_EQ(output(), "PU40,40;X;PU80,80;");
}

// --- "OPOS CAM" --------------------------------------------------------------

class DriverOpos : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        wxSocketBase::Initialize();
        addDefinition("test.xml", definitionXml("Test", {}, with(basicCommands(), {{"Cut_Absolute", "PA"}}),
                                                 plotterXml("OPOS CAM 2")));
        writeConfig({{"Rotate90", "0"}, {"DeviceType", "6"}, {"TcpIp", "127.0.0.1"},
                     {"TcpPort", std::to_string(cutter.port())}});
    }
    FakeTcpCutter cutter;
};

// The follow-up move used to take the device units of the "U" command as
// millimetres (40 times too far); it now goes to the same target.
TEST_F(DriverOpos, AnsweredMoveFollowsToTheSameTarget)
{
    cutter.answer("U,400,200,a;", "0");
    cDriver d(&owner);
    d.loadDriver("Test", "OPOS CAM 2");
    d.open();
    EXPECT_TRUE(d.moveTo(10, 5));
    d.close();
    EXPECT_FALSE(d.isError());
    const std::string expected = "PA;U,400,200,a;PA;PU200,400;";
    ASSERT_TRUE(cutter.waitForBytes(expected.size()));
    EXPECT_EQ(cutter.received(), expected);
}

// The wait used to have no end: a silent cutter hung the job.
TEST_F(DriverOpos, SilentCutterEndsWithTheErrorFlag)
{
    cDriver d(&owner);
    d.loadDriver("Test", "OPOS CAM 2");
    d.setAnswerTimeout(200);
    d.open();
    EXPECT_FALSE(d.moveTo(10, 5));
    EXPECT_TRUE(d.isError());
    d.close();
    EXPECT_FALSE(d.isOpen());
}

} // namespace
} // namespace trv::test

// Read-back from the cutter: the media-size read-off over a pseudo-terminal and
// loopback TCP (fake cutter), through a plug-in and towards the spooler, the
// status query, and when the read-off is offered at all.

#include "driver_test_support.h"
#include "tmpdir_redirect.h"

#include "device/driver_plugin_base_list.h"

#include "tests/support/fake_cutter.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/stub_driver_plugin.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace trv::test {
namespace {

// Keeps the roll size the way the document does.
class RollOwner : public TestOwner {
public:
    tvPoint roll{7, 8}; // what the user had before the read-off
    // Counts the calls, so a store of the very values the roll had before, 7 and 8, still shows
    // up.
    int stores = 0;
    tvPoint getRollSize() const override { return roll; }
    void setRollSize(const tvPoint& size) override
    {
        roll = size;
        ++stores;
    }
};

// A plug-in that reads the media size over a connection of its own.
class SizePlugin : public StubDriverPlugin {
public:
    // canTellSize, width and height belong to the stub base class and are assigned in the body.
    // The name decides whether a definition's PluginDriver refers to this plug-in.
    SizePlugin(const wxString& name, bool canTell, double w, double h) : StubDriverPlugin(name, 0.025)
    {
        canTellSize = canTell;
        width = w;
        height = h;
    }
};

// base is a copy, so the caller's list stays as it was. The pairs of more follow in their order,
// and a key present in both lists is written twice, not replaced.
Keys with(Keys base, const Keys& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Counts matches that don't overlap, as each search resumes behind the last match: "OH;OH;" holds
// "OH;" twice, at 0 and 3. part must not be empty, or the search would stay at the same place and
// the loop would not end.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Fixture whose drivers belong to a RollOwner instead of the plain owner of DriverTest, so that a
// test can see what the read-off stored. A test writes the definition and the settings first, then
// scripts the fake device, and creates the driver last.
class Readback : public DriverTest {
protected:
    void SetUp() override
    {
        // Must run first: it creates the user, res and desktop folders below dir(), into which the
        // definition and config.xml are written.
        DriverTest::SetUp();
        // roll is a second owner beside the one DriverTest prepares, so root and question have to
        // be set here again. Without the root its folders would not be those the files are written
        // to.
        roll.root = dir();
        roll.question = &question;
        // Only the address is handed over, so plug-ins a test appends later are seen through the
        // same list.
        roll.plugins = &plugins;
    }

    // Definition "Test": the commands of most examples plus more, and Config.
    void define(const Keys& config, const Keys& commands, const std::string& models = {})
    {
        // The basic commands include the Terminator ";", which is why an Output_Hardclip of "OH"
        // reaches the cutter as "OH;".
        addDefinition("test.xml", definitionXml("Test", config, with(basicCommands(), commands), models));
    }

    // The user's cutter on the pseudo-terminal (no flow control).
    void onPty(const Keys& more = {})
    {
        // Settings of a single example, such as Rotate90, are appended to the three fixed keys.
        writeConfig(with({{"DeviceType", "1"}, {"PortName", pty.devicePath()}, {"Hardware", "2"}}, more));
    }

    // Unlike makeDriver, this leaves the device type alone, so the port comes from the config.xml
    // the test wrote. The driver keeps working with roll, a fixture member that outlives every
    // driver local to a test body.
    std::unique_ptr<cDriver> driver(const std::string& model = {})
    {
        auto d = std::make_unique<cDriver>(&roll);
        d->loadDriver("Test", model);
        return d;
    }

    // The values alone would not reveal a store of the old size, hence the check of the counter
    // too.
    void expectRollUnchanged()
    {
        EXPECT_EQ(roll.stores, 0);
        EXPECT_DOUBLE_EQ(roll.roll.x, 7);
        EXPECT_DOUBLE_EQ(roll.roll.y, 8);
    }

    RollOwner roll;
    driverPluginBaseList plugins;
    FakePtyCutter pty;
};

// --- the hard-clip query -------------------------------------------------------

struct HardclipCase {
    const char* name;
    // An empty string still writes the Language element, just without content.
    const char* language; // definition Language; "" for the default (HP-GL/2)
    const char* rotate90; // the user's Rotate90
    const char* answer;
    // Expected both as the result of pollVinylSize and as the fact that the roll was written.
    bool stored;
    double x, y; // RollSizeX, RollSizeY when stored
};

// GoogleTest prints a parameter with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const HardclipCase& c)
{
    return os << c.name;
}

// The size is the difference of the corners divided by 40. With Rotate90 at 1, "0,0,24000,48000"
// gives x = 24000 / 40 = 600 and y = 48000 / 40 = 1200; at 0 the two change places. In DMPL the
// corners are the last four of eight fields: (4100 - 100) / 40 = 100 and (8200 - 200) / 40 = 200.
// For corners around the origin, 12000 - (-12000) = 24000 gives 600 again.
const HardclipCase kHardclipCases[] = {
    // 40 units per mm.
    {"Rotate90On", "", "1", "0,0,24000,48000\r", true, 600, 1200},
    {"Rotate90OffSwaps", "", "0", "0,0,24000,48000\r", true, 1200, 600},
    {"BlanksTolerated", "", "1", "0, 0, 24000, 48000\r\n", true, 600, 1200},
    {"TrailingSeparator", "", "1", "0,0,24000,48000,", true, 600, 1200},
    {"Dmpl", "DMPL", "1", "(0,0,0,0,100,200,4100,8200)", true, 100, 200},
    {"DmplRotate90Off", "DMPL", "0", "(0, 0, 0, 0, 100, 200, 4100, 8200)", true, 200, 100},
    // A box around the origin: the signs of the corners count.
    {"NegativeCorners", "", "1", "-12000,-24000,12000,24000\r", true, 600, 1200},
    // An answer to an earlier query that came late, ahead of this one: read
    // as one, its fields ran together (a roll of 12000 mm).
    {"LateAnswerAheadOfThisOne", "", "1", "0,0,8000,8000\r0,0,24000,48000\r", true, 600, 1200},
    // Answers that are no media size: the query is asked 4 times, nothing stored.
    {"TwoFieldsFail", "", "1", "0,0\r", false, 0, 0},
    {"MissingFourthField", "", "1", "0,0,24000\r", false, 0, 0},
    {"EmptyField", "", "1", "0,,24000,48000\r", false, 0, 0},
    {"FieldWithoutDigits", "", "1", "0,zero,24000,48000\r", false, 0, 0},
    {"Garbage", "", "1", "\x7f?!#\r", false, 0, 0},
    {"ZeroWidth", "", "1", "0,0,0,48000\r", false, 0, 0},
    {"NegativeSize", "", "1", "24000,48000,0,0\r", false, 0, 0},
    {"NumberBeyond64Bits", "", "1", "0,0,99999999999999999999999,48000\r", false, 0, 0},
    {"DmplWithoutParenthesis", "DMPL", "1", "0,0,0,0,100,200,4100,8200", false, 0, 0},
    {"DmplMissingCorners", "DMPL", "1", "(0,0,0,0,100,200", false, 0, 0},
};

// Readback brings the fixture, WithParamInterface adds GetParam, so one set of helpers serves
// plain and parameterised tests.
class HardclipReadoff : public Readback, public ::testing::WithParamInterface<HardclipCase> {};

// A good answer must end the exchange after one query, a bad one must use up all tries. In both
// cases pollVinylSize opens the port itself and has closed it again on return.
TEST_P(HardclipReadoff, OverASerialPort)
{
    const HardclipCase& c = GetParam();
    define({{"ReadoffTimer", "1"}, {"Language", c.language}}, {{"Output_Hardclip", "OH"}});
    onPty({{"Rotate90", c.rotate90}});
    // Scripted before the poll, because pollVinylSize returns only once it has its answer or has
    // given up. The same answer serves each repeated query.
    pty.answer("OH;", c.answer);
    auto d = driver();
    EXPECT_EQ(d->pollVinylSize(), c.stored);
    EXPECT_FALSE(d->isOpen());
    if (c.stored) {
        EXPECT_EQ(roll.stores, 1);
        EXPECT_DOUBLE_EQ(roll.roll.x, c.x);
        EXPECT_DOUBLE_EQ(roll.roll.y, c.y);
        // Three bytes are one "OH;". The wait comes before the comparison so that received() isn't
        // read before the bytes have arrived.
        EXPECT_TRUE(pty.waitForBytes(3));
        EXPECT_EQ(pty.received(), "OH;");
    } else {
        expectRollUnchanged();
        // Four queries of three bytes each, 4 * 3 = 12.
        EXPECT_TRUE(pty.waitForBytes(12));
        EXPECT_EQ(occurrences(pty.received(), "OH;"), 4u) << pty.received();
    }
}

// The lambda makes the case name the end of the test name, as in
// Answers/HardclipReadoff.OverASerialPort/Dmpl. GoogleTest therefore needs names that are unique
// in the table and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, HardclipReadoff, ::testing::ValuesIn(kHardclipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Readback, HardclipOverLoopbackTcp)
{
    FakeTcpCutter tcp;
    tcp.answer("OH;", "0,0,24000,48000\r");
    define({{"ReadoffTimer", "1"}}, {{"Output_Hardclip", "OH"}});
    // Written directly instead of through onPty, which would select the serial port. The port
    // number is the one the fake cutter listens on. Rotate90 is not given, and the expected 600 by
    // 1200 is the unswapped order.
    writeConfig({{"DeviceType", "6"}, {"TcpIp", "127.0.0.1"}, {"TcpPort", std::to_string(tcp.port())}});
    auto d = driver();
    EXPECT_TRUE(d->pollVinylSize());
    EXPECT_DOUBLE_EQ(roll.roll.x, 600);
    EXPECT_DOUBLE_EQ(roll.roll.y, 1200);
    EXPECT_FALSE(d->isOpen());
    // Checks the closing from the cutter's end of the connection as well, not just the driver's
    // own state.
    EXPECT_TRUE(tcp.waitForHostClose());
}

// No answer is scripted for the fake cutter, so each try runs into its timeout.
TEST_F(Readback, SilentCutterFourTriesThenClosed)
{
    define({{"ReadoffTimer", "1"}}, {{"Output_Hardclip", "OH"}, {"EndCmd", "EN"}});
    onPty();
    auto d = driver();
    EXPECT_FALSE(d->pollVinylSize());
    EXPECT_FALSE(d->isOpen());
    expectRollUnchanged();
    // The driver was closed in order: the end command follows the queries.
    EXPECT_TRUE(pty.waitForBytes(15));
    // Four queries and the end command make 5 * 3 = 15 bytes, the number waited for. The exact
    // comparison also rules out a fifth query.
    EXPECT_EQ(pty.received(), "OH;OH;OH;OH;EN;");
}

TEST_F(Readback, DeadPortGivesUpWithoutStoring)
{
    define({{"ReadoffTimer", "1"}}, {{"Output_Hardclip", "OH"}});
    // A name inside the test's own temporary folder, where nothing creates such a file, so opening
    // fails on every machine.
    writeConfig({{"DeviceType", "1"}, {"PortName", (dir() / "no-such-tty").string()}});
    auto d = driver();
    EXPECT_FALSE(d->pollVinylSize());
    EXPECT_FALSE(d->isOpen());
    expectRollUnchanged();
}

TEST_F(Readback, NoQueryInTheDefinitionSendsNothing)
{
    // Only the basic commands are defined, without Output_Hardclip, so there is nothing to ask
    // with although the port would work.
    define({}, {});
    onPty();
    auto d = driver();
    EXPECT_FALSE(d->pollVinylSize());
    expectRollUnchanged();
    EXPECT_EQ(pty.received(), "");
}

// --- "BD:50" and the Special exchange -----------------------------------------

struct ExchangeCase {
    const char* name;
    // Extra keys for the definition's Config; the Special exchange is selected here, while "BD:50"
    // needs none.
    Keys config;
    // Goes into the definition without the terminator; query is the same text with ";" appended.
    const char* hardclip;
    const char* query; // what the cutter sees
    const char* answer; // nullptr: the cutter stays silent
    bool stored;
    double y; // RollSizeY when stored (RollSizeX always stays)
};

std::ostream& operator<<(std::ostream& os, const ExchangeCase& c)
{
    return os << c.name;
}

// "RCMD=50,1200;" stores 1200 unchanged. "pos1:120,30120;" is converted: (30120 - 120) / 40 = 750.
// With the ends exchanged the difference is -30000, which is no width, so nothing is stored.
const ExchangeCase kExchangeCases[] = {
    // The width comes in mm and is stored as it stands.
    {"Bd50", {}, "BD:50", "BD:50;", "RCMD=50,1200;", true, 1200},
    {"Bd50AfterOtherOutput", {}, "BD:50", "BD:50;", "READY\rRCMD=50,1200;", true, 1200},
    {"Bd50Silent", {}, "BD:50", "BD:50;", nullptr, false, 0},
    {"Bd50OtherAnswer", {}, "BD:50", "BD:50;", "ERR;", false, 0},
    {"Bd50NoWidth", {}, "BD:50", "BD:50;", "RCMD=50;", false, 0},
    {"Bd50WidthNotANumber", {}, "BD:50", "BD:50;", "RCMD=50,abc;", false, 0},
    {"Bd50ZeroWidth", {}, "BD:50", "BD:50;", "RCMD=50,0;", false, 0},
    // Start and end across the roll in device units (40 per mm), any case.
    {"Special", {{"Special", "Trelvic"}}, "OS", "OS;", "pos1:120,30120;", true, 750},
    {"SpecialUpperCaseAndBlanks", {{"Special", "Trelvic"}}, "OS", "OS;", "POS1: 120, 30120 ;", true, 750},
    {"SpecialSilent", {{"Special", "Trelvic"}}, "OS", "OS;", nullptr, false, 0},
    {"SpecialEndBeforeStart", {{"Special", "Trelvic"}}, "OS", "OS;", "pos1:30120,120;", false, 0},
    {"SpecialNoColon", {{"Special", "Trelvic"}}, "OS", "OS;", "pos1 120,30120;", false, 0},
    {"SpecialOneField", {{"Special", "Trelvic"}}, "OS", "OS;", "pos1:120;", false, 0},
};

class ExchangeReadoff : public Readback, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeReadoff, StoresTheWidthOnly)
{
    const ExchangeCase& c = GetParam();
    define(c.config, {{"Output_Hardclip", c.hardclip}});
    onPty();
    // A null answer must not reach the fake cutter; leaving the script out is what makes it
    // silent.
    if (c.answer)
        pty.answer(c.query, c.answer);
    auto d = driver();
    d->setReadoffTimeout(300); // the cutter's 21 s, shortened for the silent ones
    EXPECT_EQ(d->pollVinylSize(), c.stored);
    EXPECT_FALSE(d->isOpen());
    // Waits for one query only, and the comparison that follows demands exactly one. These
    // exchanges are not repeated after silence or a bad answer, unlike the hard-clip query with
    // its four tries.
    EXPECT_TRUE(pty.waitForBytes(std::string(c.query).size()));
    EXPECT_EQ(pty.received(), c.query);
    if (c.stored) {
        // Still the value from before the read-off: these answers hold a width but no length, and
        // the width goes to y.
        EXPECT_DOUBLE_EQ(roll.roll.x, 7);
        EXPECT_DOUBLE_EQ(roll.roll.y, c.y);
    } else {
        expectRollUnchanged();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExchangeReadoff, ::testing::ValuesIn(kExchangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- plug-ins -------------------------------------------------------------------

class PluginReadoff : public Readback {
protected:
    void SetUp() override
    {
        Readback::SetUp();
        // Names a plug-in and a query at once, and the cutter could answer 600 by 1200. The size
        // that ends up in the roll thus tells which of the two sources was used.
        define({{"ReadoffTimer", "1"}, {"PluginDriver", "Fake"}}, {{"Output_Hardclip", "OH"}});
        pty.answer("OH;", "0,0,24000,48000\r");
    }
};

TEST_F(PluginReadoff, PluginSizeWithoutTouchingThePort)
{
    // The list receives the address of this local object. The driver is declared after it and so
    // is destroyed before it.
    SizePlugin plugin("Fake", true, 610, 25000);
    plugins.Append(&plugin);
    onPty();
    auto d = driver();
    EXPECT_TRUE(d->pollVinylSize());
    EXPECT_EQ(plugin.polls, 1);
    // The driver asked on its own behalf here, not for a request that came through the spooler.
    EXPECT_FALSE(plugin.askedFromSpooler);
    EXPECT_DOUBLE_EQ(roll.roll.x, 610);
    EXPECT_DOUBLE_EQ(roll.roll.y, 25000);
    EXPECT_FALSE(d->isOpen());
    // The cutter had an answer ready, so the empty record proves that the plug-in's size made the
    // query unnecessary.
    EXPECT_EQ(pty.received(), "");
}

TEST_F(PluginReadoff, PluginThatCannotTellLetsTheCutterAnswer)
{
    SizePlugin plugin("Fake", false, 0, 0);
    plugins.Append(&plugin);
    onPty();
    auto d = driver();
    EXPECT_TRUE(d->pollVinylSize());
    // The plug-in is asked first, and its refusal leads on to the cutter: 24000 / 40 = 600 and
    // 48000 / 40 = 1200.
    EXPECT_EQ(plugin.polls, 1);
    EXPECT_DOUBLE_EQ(roll.roll.x, 600);
    EXPECT_DOUBLE_EQ(roll.roll.y, 1200);
}

// A plug-in that said yes with a size of 0 used to store it.
TEST_F(PluginReadoff, PluginSizeOfZeroCountsAsNoAnswer)
{
    // One side of 0 is enough to discard the whole size; the 25000 is not kept, as the cutter's
    // values below show.
    SizePlugin plugin("Fake", true, 0, 25000);
    plugins.Append(&plugin);
    onPty();
    auto d = driver();
    EXPECT_TRUE(d->pollVinylSize());
    EXPECT_DOUBLE_EQ(roll.roll.x, 600);
    EXPECT_DOUBLE_EQ(roll.roll.y, 1200);
}

TEST_F(PluginReadoff, EveryPluginOfTheNameInOrderUntilOneTells)
{
    // Each plug-in has a size of its own, so the stored one identifies who answered. The first has
    // another name and is passed over, the second declines, the third answers, and the last is no
    // longer asked.
    SizePlugin other("Other", true, 1, 1);
    SizePlugin first("Fake", false, 0, 0);
    SizePlugin second("Fake", true, 500, 3000);
    SizePlugin third("Fake", true, 9, 9);
    for (SizePlugin* p : {&other, &first, &second, &third})
        plugins.Append(p);
    onPty();
    auto d = driver();
    EXPECT_TRUE(d->pollVinylSize());
    EXPECT_EQ(other.polls, 0);
    EXPECT_EQ(first.polls, 1);
    EXPECT_EQ(second.polls, 1);
    EXPECT_EQ(third.polls, 0);
    EXPECT_DOUBLE_EQ(roll.roll.x, 500);
    EXPECT_DOUBLE_EQ(roll.roll.y, 3000);
}

// --- the spooler port -----------------------------------------------------------

class SpoolerReadoff : public Readback {
protected:
    void SetUp() override
    {
        Readback::SetUp();
        // Spool files of the port would land here.
        m_tmp.redirect(path("tmp"));
    }
    // Undone in the reverse order of SetUp: the redirect points into the folder of the base
    // fixture, so it ends before that fixture is torn down.
    void TearDown() override
    {
        m_tmp.restore();
        Readback::TearDown();
    }

    // The port is a parameter so that a test can also aim at one where nobody listens. An empty
    // plugin stands for a definition without a plug-in.
    void toSpooler(const std::string& plugin, const std::string& rotate90, uint16_t port)
    {
        define({{"ReadoffTimer", "1"}, {"PluginDriver", plugin}}, {{"Output_Hardclip", "OH"}});
        writeConfig({{"DeviceType", "5"}, {"Rotate90", rotate90}, {"SpoolerIP", "127.0.0.1"},
                     {"SpoolerPort", std::to_string(port)}, {"SpoolerTarget", "Cutter 1"}});
    }

    bool tmpIsEmpty() const { return std::filesystem::is_empty(path("tmp")); }

    FakeSpooler spooler;

private:
    TmpDirRedirect m_tmp;
};

struct SpoolerCase {
    const char* name;
    const char* plugin;   // the definition's PluginDriver
    const char* rotate90; // the user's Rotate90
    const char* answer;   // the spooler's reply to every poll
    bool stored;
    double x, y;
    // Tells a reply that ends the read-off at once (1) from one that is asked for again until the
    // tries are used up (4).
    size_t polls; // requests the spooler sees
};

std::ostream& operator<<(std::ostream& os, const SpoolerCase& c)
{
    return os << c.name;
}

// Rotate90 acts in opposite ways here. For the plug-in of the first rows a 1 swaps, so 610 by
// 25000 is stored as x = 25000 and y = 610, while the other plug-in's size stays as sent. For the
// cutter's own answer a 0 swaps: 600 by 1200 becomes 1200 by 600.
const SpoolerCase kSpoolerCases[] = {
    // The spooler's plug-in answers width and height in mm.
    {"RolandRotated", "Roland", "1", "610.000000,25000.000000", true, 25000, 610, 1},
    {"RolandNotRotated", "Roland", "0", "610.000000,25000.000000", true, 610, 25000, 1},
    {"OtherPlugin", "Summa", "1", "610.000000,25000.000000", true, 610, 25000, 1},
    // Without a plug-in the spooler's cutter answers itself (40 units per mm).
    {"CuttersOwnAnswer", "", "1", "0,0,24000,48000\r", true, 600, 1200, 1},
    {"CuttersOwnAnswerRotate90Off", "", "0", "0,0,24000,48000\r", true, 1200, 600, 1},
    // An empty reply: nobody there to tell; asked once.
    {"EmptyReplyEndsAtOnce", "Roland", "1", "", false, 0, 0, 1},
    // Replies that are no media size: asked 4 times, nothing stored.
    {"PluginSizeOfZero", "Roland", "1", "0.000000,25000.000000", false, 0, 0, 4},
    {"PluginSizeNegative", "Roland", "1", "-610.000000,25000.000000", false, 0, 0, 4},
    {"PluginSizeNotANumber", "Roland", "1", "wide,25000.000000", false, 0, 0, 4},
    {"CutterGarbage", "", "1", "?,?,?", false, 0, 0, 4},
};

class SpoolerAnswers : public SpoolerReadoff, public ::testing::WithParamInterface<SpoolerCase> {};

TEST_P(SpoolerAnswers, ThroughTheSpoolerProgram)
{
    const SpoolerCase& c = GetParam();
    SizePlugin local("Roland", true, 1, 1); // this program's own plug-in is not the spooler's
    plugins.Append(&local);
    spooler.setPollAnswer(c.answer);
    toSpooler(c.plugin, c.rotate90, spooler.port());
    auto d = driver();
    EXPECT_EQ(d->pollVinylSize(), c.stored);
    // Even with a name equal to the definition's PluginDriver, the local plug-in is left out on
    // the spooler port. Its size of 1 by 1 would show in the roll otherwise.
    EXPECT_EQ(local.polls, 0);
    if (c.stored) {
        EXPECT_DOUBLE_EQ(roll.roll.x, c.x);
        EXPECT_DOUBLE_EQ(roll.roll.y, c.y);
    } else {
        expectRollUnchanged();
    }
    // The assertions stop the test here if requests are missing, since requests[0] is read below.
    ASSERT_TRUE(spooler.waitForRequests(c.polls));
    const auto requests = spooler.requests();
    ASSERT_EQ(requests.size(), c.polls);
    // Target, plug-in and query joined by "#". Without a plug-in the middle part is empty: "Cutter
    // 1##OH;".
    const std::string text = std::string("Cutter 1#") + c.plugin + "#OH;";
    EXPECT_EQ(requests[0].code, "POLL");
    // Only the end of the request is compared, whatever precedes it. The length is tested first
    // because the subtraction is unsigned: for a shorter request it would wrap to a huge position
    // and compare would throw.
    EXPECT_TRUE(requests[0].bytes.size() >= text.size() &&
                requests[0].bytes.compare(requests[0].bytes.size() - text.size(), text.size(), text) == 0)
        << requests[0].bytes;
    // A reply that can't be used is no reason for a message; the user hears only of a failed
    // connection.
    EXPECT_TRUE(question.told.empty());
    // The spooler port was never opened: no spool file is left behind.
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(tmpIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Replies, SpoolerAnswers, ::testing::ValuesIn(kSpoolerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpoolerReadoff, UnreachableSpoolerToldOnceNothingStored)
{
    // A port without a listener, so the connection itself fails, in contrast to an empty reply
    // from a spooler that is there.
    toSpooler("Roland", "1", FakeSpooler::unusedPort());
    auto d = driver();
    EXPECT_FALSE(d->pollVinylSize());
    expectRollUnchanged();
    // Exactly one message although a poll may be tried several times. The assertion also guards
    // the access to told[0].
    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0], "Error: Can't connect to spooler, check spooler settings in the cutter-dialog.");
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(tmpIsEmpty());
}

// Uses the spooler fixture although the port is serial, so that the fake spooler can show that no
// connection was made.
TEST_F(SpoolerReadoff, PollSpoolerIsEmptyForOtherPorts)
{
    define({}, {{"Output_Hardclip", "OH"}});
    onPty();
    auto d = driver();
    EXPECT_EQ(d->pollSpooler(), "");
    EXPECT_EQ(spooler.connections(), 0);
    EXPECT_TRUE(question.told.empty());
}

// --- the status query -------------------------------------------------------------

struct StatusCase {
    const char* name;
    // Used twice: as the name of the plotter in the definition and as the model to load. The two
    // must match.
    const char* model;
    const char* answer; // nullptr: silent
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c)
{
    return os << c.name;
}

// For the models with the one-byte answer, 4 becomes "free;" and 5 becomes "moving;", whichever
// case the name is written in. Any other content gives an empty status, even the text "free".
// Other models have their text returned in lower case.
const StatusCase kStatusCases[] = {
    {"LowerCased", "Cutter 60", "READY;RCMD", "ready;rcmd"},
    {"Silent", "Cutter 60", nullptr, ""},
    // "Foison" cutters answer with one code byte.
    {"FoisonFree", "FOISON C24", "\x04", "free;"},
    {"FoisonMoving", "Foison C24", "\x05", "moving;"},
    {"FoisonOtherCode", "Foison C24", "\x07", ""},
    {"FoisonText", "Foison C24", "free", ""},
    {"FoisonSilent", "Foison C24", nullptr, ""},
};

class StatusQuery : public Readback, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusQuery, Answer)
{
    const StatusCase& c = GetParam();
    define({}, {{"Status", "ST"}}, plotterXml(c.model));
    onPty();
    if (c.answer)
        pty.answer("ST;", c.answer);
    auto d = driver(c.model);
    // Opened by the test, as readStatus works on an open port, while pollVinylSize opens and
    // closes it by itself.
    d->open();
    EXPECT_EQ(d->readStatus(), c.expected);
    d->close();
    // Looks at the first three bytes only, so whatever is sent after the query does not matter
    // here.
    EXPECT_EQ(pty.received().substr(0, 3), "ST;");
}

INSTANTIATE_TEST_SUITE_P(Answers, StatusQuery, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Readback, NoStatusCommandSendsNothing)
{
    define({}, {{"EndCmd", "EN"}});
    onPty();
    auto d = driver();
    d->open();
    EXPECT_FALSE(d->hasStatus());
    EXPECT_EQ(d->readStatus(), "");
    d->close();
    EXPECT_TRUE(pty.waitForBytes(3));
    // The three bytes come from close(). Had readStatus sent anything, it would stand before them.
    EXPECT_EQ(pty.received(), "EN;");
}

// --- when the read-off is offered -------------------------------------------------

struct OfferCase {
    const char* name;
    bool plugin;          // a loaded plug-in carries the definition's PluginDriver name
    const char* hardclip; // Output_Hardclip
    int deviceType;
    // Copied into config.xml as it stands, so an ampersand has to be written as the entity here to
    // keep the XML well formed.
    const char* portName;
    const char* manual; // EnableManualReadoff
    bool canPoll, manualOffered;
};

std::ostream& operator<<(std::ostream& os, const OfferCase& c)
{
    return os << c.name;
}

// Polling is possible with a matching plug-in on either port type, or with a query on a serial or
// USB port, but not with a query over TCP. Manual entry needs EnableManualReadoff at 1 and,
// besides, either TCP or no way to poll. That is why PluginOnTcp offers both and PluginOnSerial
// only the poll.
const OfferCase kOfferCases[] = {
    {"PluginOnTcp", true, "", 6, "TCPIP", "1", true, true},
    {"PluginOnSerial", true, "", 1, "/dev/ttyS0", "1", true, false},
    {"QueryOnSerial", false, "OH", 1, "/dev/ttyS0", "1", true, false},
    {"QueryOnUsb", false, "OH", 2, "usb#vid_0b4d&amp;pid_110a#CE", "1", true, false},
    {"QueryOnUsbByName", false, "OH", 0, "Graphtec-USB", "1", true, false},
    {"QueryOnTcpManual", false, "OH", 6, "TCPIP", "1", false, true},
    {"QueryOnTcpNoManual", false, "OH", 6, "TCPIP", "0", false, false},
    {"NoQueryOnSerial", false, "", 1, "/dev/ttyS0", "1", false, true},
    {"NoQueryNoManual", false, "", 1, "/dev/ttyS0", "0", false, false},
};

class ReadoffOffer : public Readback, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(ReadoffOffer, CanPollAndManualEntry)
{
    const OfferCase& c = GetParam();
    define({{"PluginDriver", "Fake"}, {"EnableManualReadoff", c.manual}}, {{"Output_Hardclip", c.hardclip}});
    writeConfig({{"DeviceType", std::to_string(c.deviceType)}, {"PortName", c.portName}});
    // A plug-in is loaded in every case; only its name differs. The rows without one thus also
    // show that a plug-in of another name does not count.
    SizePlugin plugin(c.plugin ? "Fake" : "Other", true, 1, 1);
    plugins.Append(&plugin);
    auto d = driver();
    EXPECT_EQ(d->canPollVinylSize(), c.canPoll);
    EXPECT_EQ(d->hasManualReadoff(), c.manualOffered);
    EXPECT_FALSE(d->skipVinylSizePoll());
}

INSTANTIATE_TEST_SUITE_P(Settings, ReadoffOffer, ::testing::ValuesIn(kOfferCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

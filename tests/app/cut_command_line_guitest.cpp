// The cut switch end to end: the staged program, started with -FILE and
// -CUT under a fresh HOME whose settings name a cutter on loopback TCP,
// cuts the design unattended, delivers the stream to the cutter and keeps
// running until it is told to quit.

#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace trv::test {
namespace {

using namespace std::chrono_literals;

class CutSwitch : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!std::filesystem::exists(stageDir() / "bin" / "Trelvic2"))
            GTEST_SKIP() << "the program is not built";
    }
    void TearDown() override
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        TempDirTest::TearDown();
    }

    // Starts the program with HOME in the test folder. Everything the child
    // needs is made before the fork: the test process has threads.
    // locale: NAME=value entries that replace the test's own locale
    // settings (LANG, LANGUAGE, LC_*); empty keeps them.
    void run(std::vector<std::string> args, const std::vector<std::string>& locale = {})
    {
        const std::string program = (stageDir() / "bin" / "Trelvic2").string();
        args.insert(args.begin(), program);
        std::vector<std::string> env{"HOME=" + (dir() / "home").string()};
        const auto isLocale = [](const std::string& e) {
            return e.rfind("LANG=", 0) == 0 || e.rfind("LANGUAGE=", 0) == 0 || e.rfind("LC_", 0) == 0;
        };
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("HOME=", 0) != 0 && (locale.empty() || !isLocale(*e)))
                env.emplace_back(*e);
        env.insert(env.end(), locale.begin(), locale.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }

    // The child's wait status once it has ended within limit; -1 otherwise.
    int endedWithin(std::chrono::milliseconds limit)
    {
        int status = 0;
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(25ms))
            if (waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                return status;
            }
        return -1;
    }

    // Settings naming the cutter on port, with the extra keys given.
    void writeSettings(std::uint16_t port, const std::string& keys = {})
    {
        writeFile(dir() / "home" / ".Trelvic2" / "config.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><FirstTime>0</FirstTime>"
                  "<WaitUntilFinished>0</WaitUntilFinished><ShowFeedDialog>0</ShowFeedDialog>"
                  "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                  "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
                      + std::to_string(port)
                      + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY>"
                        "<SegmSizeX>25000</SegmSizeX><SegmSizeY>600</SegmSizeY>"
                      + keys + "</Config>\n");
    }
    // A 40 x 20 mm rectangle.
    std::string writeDesign(const std::string& name = "design.svg")
    {
        const std::filesystem::path design = dir() / name;
        std::filesystem::create_directories(design.parent_path());
        writeFile(design,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40mm\" height=\"20mm\" viewBox=\"0 0 40 20\">"
                  "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"#ff0000\"/></svg>\n");
        return design.string();
    }

    // Waits up to limit until the program handles SIGTERM itself (before
    // that the signal would kill it).
    bool catchesSigtermWithin(std::chrono::milliseconds limit) const
    {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(25ms)) {
            if (childHandlesSignal(child, SIGTERM))
                return true;
        }
        return false;
    }

    // The program keeps running until SIGTERM, then ends at once with 0.
    void endsOnSigtermOnly()
    {
        ASSERT_EQ(endedWithin(1500ms), -1) << "the program ended by itself";
        // child is still the program here: kill(-1) would signal every process.
        ASSERT_GT(child, 0);
        kill(child, SIGTERM);
        const int status = endedWithin(30s);
        ASSERT_NE(status, -1) << "the program did not end on SIGTERM";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    pid_t child = -1;
};

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST_F(CutSwitch, CutsTheNamedFileToTheConfiguredCutterAndKeepsRunning)
{
    FakeTcpCutter cutter;
    writeSettings(cutter.port());

    run({"-FILE", writeDesign(), "-CUT"});
    ASSERT_TRUE(cutter.waitForHostClose(60s)) << "the job did not reach the cutter: " << cutter.received();
    const std::string stream = cutter.received();
    EXPECT_EQ(stream.rfind("IN", 0), 0u) << stream;
    EXPECT_NE(stream.find("PD"), std::string::npos) << stream;
    EXPECT_EQ(cutter.connections(), 1);
    endsOnSigtermOnly();
}

// A file whose text is left out is cut all the same, and what its opening
// tells waits for the cut: shown at the opening, the box held the
// unattended cut up until someone pressed OK.
TEST_F(CutSwitch, FileWhoseTextIsLeftOutIsCutWithoutWaitingForItsNotice)
{
    FakeTcpCutter cutter;
    writeSettings(cutter.port());
    const std::filesystem::path sign = dir() / "sign.eps";
    writeFile(sign, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndComments\n"
                    "newpath 10 10 moveto 110 10 lineto 110 60 lineto 10 60 lineto closepath fill\n"
                    "/Helvetica findfont 24 scalefont setfont 10 70 moveto (OPEN) show\n"
                    "showpage\n%%EOF\n");

    run({"-FILE", sign.string(), "-CUT"});
    ASSERT_TRUE(cutter.waitForHostClose(60s)) << "the job did not reach the cutter: " << cutter.received();
    EXPECT_NE(cutter.received().find("PD"), std::string::npos) << cutter.received();
    EXPECT_EQ(cutter.connections(), 1);
    endsOnSigtermOnly();
}

// The name's bytes are the file's name on disk, whatever the locale: with
// the C locale that scripts, cron jobs and services get, a name in UTF-8
// was read as Latin-1 and named no file, and the program opened nothing,
// cut nothing and said nothing.
struct LocaleCase {
    const char* name;
    std::vector<std::string> locale;
};

class CutSwitchLocale : public CutSwitch, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(CutSwitchLocale, NonAsciiFileNameIsOpenedAndCut)
{
    FakeTcpCutter cutter;
    writeSettings(cutter.port());

    run({"-FILE", writeDesign("Aufträge/Schild Größe.svg"), "-CUT"}, GetParam().locale);
    ASSERT_TRUE(cutter.waitForHostClose(60s)) << "the job did not reach the cutter: " << cutter.received();
    EXPECT_NE(cutter.received().find("PD"), std::string::npos) << cutter.received();
    endsOnSigtermOnly();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CutSwitchLocale,
    ::testing::Values(LocaleCase{"LcAllC", {"LC_ALL=C"}}, LocaleCase{"LangC", {"LANG=C"}},
                      LocaleCase{"Posix", {"LC_ALL=POSIX"}}, LocaleCase{"GermanUtf8", {"LC_ALL=de_DE.UTF-8"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Regression: a lap count of 2^31 - 1 in the settings kept the cut going
// without end, and the program did not end on SIGTERM. It is cut a hundred
// times, as the cut dialog's most.
TEST_F(CutSwitch, LapCountBeyondAHundredIsCutAHundredTimes)
{
    FakeTcpCutter cutter;
    writeSettings(cutter.port(), "<NumLaps>2147483647</NumLaps><PathOverlap>0</PathOverlap>");

    run({"-FILE", writeDesign(), "-CUT"});
    ASSERT_TRUE(cutter.waitForHostClose(60s)) << "the job did not reach the cutter: " << cutter.received();
    // Four or five cuts a lap (a lap may start in the middle of a side).
    const std::size_t cuts = count(cutter.received(), "PD");
    EXPECT_TRUE(cuts % 100 == 0 && cuts >= 400 && cuts <= 500) << cuts << " cuts";
    endsOnSigtermOnly();
}

// Regression: SIGTERM while a cut was still being sent closed the frame,
// and the job's "cutting was cancelled" message then waited for a click
// nobody gives (the program never ended). The cutter here stops reading, so
// the job of 1,600 squares cut 100 times (some 11 MB, more than the socket
// buffers hold) is still being sent when the signal comes. With "Use
// spooling" the job went out after its progress window had gone, where the
// signal did not reach it: the program went on feeding the cutter (for up
// to ten minutes of a cutter that reads nothing) instead of ending.
class SigtermDuringCut : public CutSwitch, public ::testing::WithParamInterface<bool> {};

TEST_P(SigtermDuringCut, EndsTheProgram)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(4096);
    writeSettings(cutter.port(), std::string("<NumLaps>100</NumLaps><UseSpooling>") + (GetParam() ? "1" : "0") +
                                     "</UseSpooling>");
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"400mm\" "
                      "viewBox=\"0 0 400 400\">";
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 40; ++column)
            svg += "<rect x=\"" + std::to_string(column * 10) + "\" y=\"" + std::to_string(row * 10)
                   + "\" width=\"8\" height=\"8\" fill=\"#ff0000\"/>";
    writeFile(dir() / "squares.svg", svg + "</svg>\n");

    run({"-FILE", (dir() / "squares.svg").string(), "-CUT"});
    ASSERT_TRUE(cutter.waitForBytes(4096, 120s)) << "the job did not reach the cutter";
    ASSERT_TRUE(catchesSigtermWithin(10s));
    ASSERT_GT(child, 0);
    kill(child, SIGTERM);
    const int status = endedWithin(30s);
    ASSERT_NE(status, -1) << "the program did not end on SIGTERM during the cut";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(CutSwitch, SigtermDuringCut, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Spooled" : "Direct");
                         });

// A design whose lap count no dialog gives is refused when it is opened: it
// is neither shown nor cut, and the program, showing why, ends on SIGTERM.
TEST_F(CutSwitch, DesignWithALapCountBeyondAHundredIsNotCut)
{
    FakeTcpCutter cutter;
    writeSettings(cutter.port());
    std::string design = readFile(fixture("cut/rectangle_attributes.tvpro2"));
    const std::string laps = "attrib_numlaps=\"1\"";
    design.replace(design.find(laps), laps.size(), "attrib_numlaps=\"2147483647\"");
    writeFile(dir() / "laps.tvpro2", design);

    run({"-FILE", (dir() / "laps.tvpro2").string(), "-CUT"});
    ASSERT_TRUE(catchesSigtermWithin(60s));
    endsOnSigtermOnly();
    EXPECT_EQ(cutter.connections(), 0);
}

// A PDF read only in part (its forms place each other past the count the
// reader takes) is shown and told, never cut unattended.
TEST_F(CutSwitch, PdfReadOnlyInPartIsNotCut)
{
    FakeTcpCutter cutter;
    writeSettings(cutter.port());
    const std::filesystem::path pdf = dir() / "nested.pdf";
    ASSERT_EQ(std::system(("gzip -dc '" + fixture("import/producers/written_nested_forms.pdf.gz").string() + "' >'"
                           + pdf.string() + "'")
                              .c_str()),
              0);

    run({"-FILE", pdf.string(), "-CUT"});
    ASSERT_TRUE(catchesSigtermWithin(60s));
    // The reading takes about a second; the cut would follow at once.
    EXPECT_FALSE(cutter.waitForBytes(1, 15s)) << cutter.received().substr(0, 200);
    endsOnSigtermOnly();
    EXPECT_EQ(cutter.connections(), 0);
}

} // namespace
} // namespace trv::test

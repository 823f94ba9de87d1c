// Helper programs run without a shell: arguments arrive exactly as given.
#include "platform/process.h"

#include "tests/support/test_env.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using trv::platform::findProgram;
using trv::platform::runProgram;

TEST(RunProgram, ArgumentsAreNeverInterpretedByAShell)
{
    auto r = runProgram({"printf", "%s|", "a b", "$(echo x);rm -rf /tmp/nothing", "'q'", "-d"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "a b|$(echo x);rm -rf /tmp/nothing|'q'|-d|");
}

TEST(RunProgram, ExitStatusAndErrorOutputAreReported)
{
    auto r = runProgram({"sh", "-c", "echo broken >&2; exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.output, "broken\n");
}

TEST(RunProgram, MissingProgramIsNotStarted)
{
    auto r = runProgram({"trelvic-no-such-program-xyz"});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(runProgram({}).started);
}

// A helper that writes without pause is still ended at its stop, with what
// it started: the stop used to be asked only when the helper was quiet for
// a while, so Ghostscript writing a large drawing outlived its limit. The
// helper gets the environment entries it is given.
class RunProgramStop : public trv::test::TempDirTest {};

TEST_F(RunProgramStop, AHelperThatWritesWithoutPauseEndsAtItsStopWithWhatItStarted)
{
    const std::string pidFile = path("pid").string();
    int asked = 0;
    auto r = runProgram({"sh", "-c", "sleep 1000 & echo $! >\"$0\"; echo \"$TMPDIR\"; exec yes", pidFile},
                        [&asked] { return ++asked > 20; }, {"TMPDIR=/trelvic-own"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "/trelvic-own");
    // The helper's own child went with it: gone, or ended and not yet reaped.
    const std::string pid = readFile(pidFile);
    ASSERT_FALSE(pid.empty());
    const std::filesystem::path stat = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
    std::string state;
    for (int i = 0; i < 200; ++i) {
        state = readFile(stat);
        if (state.empty() || state.find(") Z") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(state.empty() || state.find(") Z") != std::string::npos) << state;
}

TEST(FindProgram, LooksInPathAndAtPaths)
{
    EXPECT_TRUE(findProgram("sh"));
    EXPECT_TRUE(findProgram("/bin/sh"));
    EXPECT_FALSE(findProgram("trelvic-no-such-program-xyz"));
    EXPECT_FALSE(findProgram("/etc/hostname-not-there"));
    EXPECT_FALSE(findProgram(""));
}

} // namespace

// Helper programs run without a shell: arguments arrive exactly as given.
#include "platform/process.h"

#include "tests/support/test_env.h"

#include <filesystem>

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

TEST(FindProgram, LooksInPathAndAtPaths)
{
    EXPECT_TRUE(findProgram("sh"));
    EXPECT_TRUE(findProgram("/bin/sh"));
    EXPECT_FALSE(findProgram("trelvic-no-such-program-xyz"));
    EXPECT_FALSE(findProgram("/etc/hostname-not-there"));
    EXPECT_FALSE(findProgram(""));
}

} // namespace

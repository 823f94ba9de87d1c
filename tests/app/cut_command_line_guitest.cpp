// The cut switch end to end: the staged program, started with -FILE and
// -CUT under a fresh HOME whose settings name a cutter on loopback TCP,
// cuts the design unattended, delivers the stream to the cutter and keeps
// running until it is told to quit.

#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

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
    void run(std::vector<std::string> args)
    {
        const std::string program = (stageDir() / "bin" / "Trelvic2").string();
        args.insert(args.begin(), program);
        std::vector<std::string> env{"HOME=" + (dir() / "home").string()};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("HOME=", 0) != 0)
                env.emplace_back(*e);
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

    pid_t child = -1;
};

TEST_F(CutSwitch, CutsTheNamedFileToTheConfiguredCutterAndKeepsRunning)
{
    FakeTcpCutter cutter;
    writeFile(dir() / "home" / ".Trelvic2" / "config.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><FirstTime>0</FirstTime>"
              "<WaitUntilFinished>0</WaitUntilFinished><ShowFeedDialog>0</ShowFeedDialog>"
              "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
              "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
                  + std::to_string(cutter.port())
                  + "</TcpPort><RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY>"
                    "<SegmSizeX>25000</SegmSizeX><SegmSizeY>600</SegmSizeY></Config>\n");
    writeFile(dir() / "design.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40mm\" height=\"20mm\" viewBox=\"0 0 40 20\">"
              "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"#ff0000\"/></svg>\n");

    run({"-FILE", (dir() / "design.svg").string(), "-CUT"});
    ASSERT_TRUE(cutter.waitForHostClose(60s)) << "the job did not reach the cutter: " << cutter.received();
    const std::string stream = cutter.received();
    EXPECT_EQ(stream.rfind("IN", 0), 0u) << stream;
    EXPECT_NE(stream.find("PD"), std::string::npos) << stream;
    EXPECT_EQ(cutter.connections(), 1);

    ASSERT_EQ(endedWithin(1500ms), -1) << "the program ended after the cut";
    // child is still the program here: kill(-1) would signal every process.
    ASSERT_GT(child, 0);
    kill(child, SIGTERM);
    const int status = endedWithin(30s);
    ASSERT_NE(status, -1) << "the program did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace trv::test

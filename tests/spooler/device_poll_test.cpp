// Cutter queries through a device: a plug-in's vinyl measurement, a raw
// command and its answer, and no second connection while a job is sent.
#include "tests/spooler/spooler_fixture.h"

#include "platform/tcplistener.h"
#include "tests/support/fake_cutter.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using spooler::device;
using trv::test::FakeTcpCutter;

class DevicePollTest : public trv::test::SpoolerTest {
protected:
    void SetUp() override
    {
        SpoolerTest::SetUp();
        // The host tests' plug-in "Alpha" measures 610 x 5000 mm.
        std::filesystem::create_directories(path("plugins/drivers"));
        // "Blind" cannot measure.
        for (const char* lib : {"fake_alpha.so", "fake_blind.so"})
            std::filesystem::copy_file(std::filesystem::path(TRV_TEST_PLUGINS_DIR) / lib,
                                       path("plugins/drivers") / lib);
        m_context.timing.passInterval = std::chrono::hours(1);
    }
};

TEST_F(DevicePollTest, PluginMeasuresTheVinyl)
{
    writeConfig("", tcpDevice("A", 1));
    device* dev = startDevice("A");
    // The plug-in is told the device first and asked as from the spooler.
    setenv("TRV_PLUGIN_TRACE", path("trace").c_str(), 1);
    EXPECT_EQ(dev->pollDevice("", "Alpha"), "610.000000,5000.000000");
    EXPECT_EQ(dev->pollDevice("", "Blind"), "");
    unsetenv("TRV_PLUGIN_TRACE");
    EXPECT_EQ(readFile(path("trace")), "poll A spooler\npoll A spooler\n");
    EXPECT_EQ(dev->pollDevice("", "Roland"), ""); // not loaded
}

TEST_F(DevicePollTest, RawCommandGetsTheCuttersAnswer)
{
    FakeTcpCutter cutter;
    cutter.answer("OI;", "ABC");
    writeConfig("", tcpDevice("A", cutter.port()) + tcpDevice("Dead", trv::test::refusedPort()));
    device* dev = startDevice("A");
    EXPECT_EQ(dev->pollDevice("OI;", ""), "ABC");
    EXPECT_EQ(cutter.received(), "OI;");
    // An empty command opens and closes the port without a byte.
    EXPECT_EQ(dev->pollDevice("", ""), "");
    EXPECT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.connections(), 2);
    EXPECT_EQ(cutter.received(), "OI;");
    EXPECT_EQ(startDevice("Dead")->pollDevice("OI;", ""), "");
}

TEST_F(DevicePollTest, NoPollWhileAJobIsSent)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    cutter.answer("OI;", "ABC");
    writeConfig("<buffersize>1024</buffersize>\n", tcpDevice("A", cutter.port()));
    m_context.timing.passInterval = std::chrono::milliseconds(0);
    ArchiveSpec spec;
    spec.data = std::string(8 << 20, 'c');
    const wxString archive = makeArchive("1.job", spec);
    device* dev = startDevice("A");
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(cutter.waitForBytes(1));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(dev->pollDevice("OI;", ""), "");
    EXPECT_EQ(dev->pollDevice("", "Alpha"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(cutter.connections(), 1);
    cutter.resume();
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    // Once the job has let go of the cutter, polls are answered again.
    wxString answer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer.empty() && std::chrono::steady_clock::now() < end) {
        answer = dev->pollDevice("", "Alpha");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(answer, "610.000000,5000.000000");
}

// A cutter that answers late: the first part of its answer at once, the rest
// 300 ms after the command and never before the poll has closed its
// connection (so the rest is late whatever the machine's load). The poll
// takes what came within its 150 ms, the rest is lost with the connection,
// and the next poll gets only its own answer.
TEST_F(DevicePollTest, LateAnswerIsCutShortAndNeverReachesTheNextPoll)
{
    trv::platform::TcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", "0"));
    std::atomic<int> closes{0};
    std::thread cutter([&] {
        const struct {
            const char* now;
            const char* late; // empty: no late part
        } answers[] = {{"A", "BC"}, {"", "ABC"}, {"XYZ", ""}};
        for (const auto& answer : answers) {
            std::string peer;
            const int fd = listener.accept(10000, peer);
            if (fd < 0)
                return;
            char buffer[64];
            std::string command;
            while (command.find(';') == std::string::npos) {
                const long n = trv::platform::receiveSome(fd, buffer, sizeof buffer, 10000);
                if (n <= 0)
                    break;
                command.append(buffer, static_cast<size_t>(n));
            }
            const auto commandAt = std::chrono::steady_clock::now();
            trv::platform::sendAll(fd, answer.now, std::strlen(answer.now), 1000);
            if (*answer.late) {
                // Until the host has closed (end of stream), at most 10 s.
                bool closed = false;
                for (int i = 0; i < 100 && !closed; ++i)
                    closed = trv::platform::receiveSome(fd, buffer, sizeof buffer, 100) == 0;
                closes += closed;
                std::this_thread::sleep_until(commandAt + std::chrono::milliseconds(300));
                trv::platform::sendAll(fd, answer.late, std::strlen(answer.late), 1000);
            }
            trv::platform::closeConnection(fd, false);
        }
    });
    writeConfig("", tcpDevice("A", listener.port()));
    device* dev = startDevice("A");

    const auto before = std::chrono::steady_clock::now();
    const wxString partial = dev->pollDevice("OI;", "");
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(150));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    // The part sent at once, unless even that came later than the wait.
    EXPECT_TRUE(partial == "A" || partial.empty()) << partial;
    EXPECT_EQ(dev->pollDevice("OI;", ""), "");
    // Whatever the cutter still sends goes nowhere: its own answer only.
    EXPECT_EQ(dev->pollDevice("OI;", ""), "XYZ");
    cutter.join();
    EXPECT_EQ(closes, 2) << "the poll closes the port after its read";
}

} // namespace

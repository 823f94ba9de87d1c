// Cutter queries through a device: a plug-in's vinyl measurement, a raw
// command and its answer, and no second connection while a job is sent.
#include "tests/spooler/spooler_fixture.h"

#include "tests/support/fake_cutter.h"

#include <filesystem>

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

} // namespace

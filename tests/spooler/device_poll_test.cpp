// Cutter queries through a device: a plug-in's vinyl measurement, a raw
// command and its answer, and no second connection while a job is sent.
#include "tests/spooler/spooler_fixture.h"

#include "platform/tcplistener.h"
#include "tests/support/fake_cutter.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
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

// The job a worker has taken waits while a poll holds the cutter. What the
// operator does to it meanwhile wins, and the worker sends nothing it was not
// still meant to send: a job moved away is cut by the other cutter only, a
// deleted or held one by none, a resent one once, in its turn. Once its
// bytes go out, the same commands are refused and the job is cut once.
TEST_F(DevicePollTest, WhatHappensToATakenJobWhileAPollHoldsTheCutter)
{
    m_context.timing.passInterval = std::chrono::milliseconds(0);
    struct Case {
        const char* name;
        std::function<device::change(device& a, device& b, const wxString& file)> act;
        int cutByA, cutByB; // times the job's data reaches each cutter
    };
    const Case cases[] = {
        {"drop on another device", [](device& a, device& b, const wxString& f) { return a.moveJob(f, b, "current"); },
         0, 1},
        {"delete",
         [](device& a, device&, const wxString& f) {
             const device::change removed = a.removeJob(f);
             if (removed == device::change::done)
                 std::filesystem::remove(f.utf8_string());
             return removed;
         },
         0, 0},
        {"resend",
         [](device& a, device&, const wxString& f) {
             return a.updateJob(f, [](spooler::job& j) {
                 j.created = 1000;
                 j.folder = "current";
                 j.status = "Send";
             });
         },
         1, 0},
        {"hold", [](device& a, device&, const wxString& f) {
             return a.updateJob(f, [](spooler::job& j) { j.status = "On hold"; });
         },
         0, 0},
    };
    const auto occurrences = [](const std::string& in, const std::string& what) {
        int n = 0;
        for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1))
            ++n;
        return n;
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    const std::string hold = path("hold").string();
    const std::string trace = path("trace").string();
    setenv("TRV_FAKE_POLL_HOLD", hold.c_str(), 1);
    setenv("TRV_PLUGIN_TRACE", trace.c_str(), 1);
    int finished = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTcpCutter cutterA, cutterB;
        writeConfig("", tcpDevice("A", cutterA.port()) + tcpDevice("B", cutterB.port()));
        ArchiveSpec spec;
        spec.data = std::string("IN;PU0,0;PD") + c.name + ";";
        const wxString archive = makeArchive("1.job", spec);
        device* a = startDevice("A");
        device* b = startDevice("B");

        // The poll has the cutter before the job arrives.
        writeFile(path("hold"), "");
        std::filesystem::remove(trace);
        auto poll = std::async(std::launch::async, [&] { return a->pollDevice("", "Alpha"); });
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(trace); }));
        ASSERT_EQ(a->loadJobArchive(archive), device::offer::queued);
        ASSERT_TRUE(waitFor([&] { return a->getWaitingFile() == archive; }));
        EXPECT_EQ(c.act(*a, *b, archive), device::change::done);
        std::filesystem::remove(hold);
        EXPECT_EQ(poll.get(), "610.000000,5000.000000");
        finished += c.cutByA + c.cutByB;
        ASSERT_TRUE(m_recorder.waitForFinished(finished));
        ASSERT_TRUE(waitFor([&] { return a->getWaitingFile().empty() && !a->isSending(); }));
        stopDevices();
        EXPECT_EQ(m_recorder.count(spooler::ID_JOB_FINISHED), finished);
        EXPECT_EQ(occurrences(cutterA.received(), spec.data), c.cutByA);
        EXPECT_EQ(occurrences(cutterB.received(), spec.data), c.cutByB);
        if (c.cutByA == 0)
            EXPECT_EQ(cutterA.connections(), 0);
    }

    // Being sent: every one of the commands is refused, and it is cut once.
    FakeTcpCutter cutter, other;
    cutter.stallAfter(1);
    writeConfig("<buffersize>1024</buffersize>\n", tcpDevice("A", cutter.port()) + tcpDevice("B", other.port()));
    ArchiveSpec spec;
    spec.data = std::string(8 << 20, 'c');
    const wxString archive = makeArchive("sent.job", spec);
    device* a = startDevice("A");
    device* b = startDevice("B");
    ASSERT_EQ(a->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(cutter.waitForBytes(1));
    EXPECT_EQ(a->getSendingFile(), archive);
    for (const Case& c : cases)
        EXPECT_EQ(c.act(*a, *b, archive), device::change::beingSent) << c.name;
    EXPECT_EQ(a->appendJob(spooler::job{archive}), device::change::beingSent);
    cutter.resume();
    ASSERT_TRUE(m_recorder.waitForFinished(finished + 1));
    ASSERT_TRUE(cutter.waitForBytes(spec.data.size()));
    spooler::job j;
    ASSERT_TRUE(a->findJob(archive, j));
    EXPECT_EQ(j.status, "Done");
    EXPECT_FALSE(b->hasJob(archive));
    stopDevices();
    EXPECT_EQ(cutter.received().size(), spec.data.size());
    EXPECT_EQ(other.connections(), 0);
    unsetenv("TRV_FAKE_POLL_HOLD");
    unsetenv("TRV_PLUGIN_TRACE");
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

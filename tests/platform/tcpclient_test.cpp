// The TCP client against the fake cutter on 127.0.0.1.
#include "platform/tcpclient.h"

#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

using trv::platform::TcpClient;
using trv::test::FakeTcpCutter;

TEST(TcpClient, SendsAndReceivesWithinItsLimits)
{
    FakeTcpCutter cutter;
    cutter.answer("OS;", "8\r");
    TcpClient c;
    ASSERT_TRUE(c.connect("127.0.0.1", std::to_string(cutter.port()), 5000)) << c.error();
    const std::string job("IN;\0\xff;OS;", 10);
    EXPECT_TRUE(c.send(job.data(), job.size(), 5000));
    char buf[16] = {};
    // Asks for more than comes: returns what came once the limit is over.
    EXPECT_EQ(c.receive(buf, sizeof buf, 300), 2u);
    EXPECT_STREQ(buf, "8\r");
    c.close(true);
    EXPECT_FALSE(c.isConnected());
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received(), job);
}

TEST(TcpClient, RefusedAndUnknownTargetsFailWithAReason)
{
    TcpClient c;
    EXPECT_FALSE(c.connect("", "9100", 1000));
    EXPECT_FALSE(c.error().empty());
    EXPECT_FALSE(c.connect("127.0.0.1", "", 1000));
    EXPECT_FALSE(c.connect("127.0.0.1", "1", 1000)); // nothing listens on port 1 here
    EXPECT_FALSE(c.isConnected());
}

// Regression guard: writing to a cutter that has reset the connection used to be
// able to end the whole program with SIGPIPE.
TEST(TcpClient, WritingToAResetPeerFailsWithoutSigpipe)
{
    FakeTcpCutter cutter;
    TcpClient c;
    ASSERT_TRUE(c.connect("127.0.0.1", std::to_string(cutter.port()), 5000));
    ASSERT_TRUE(c.send("IN;", 3, 5000));
    ASSERT_TRUE(cutter.waitForBytes(3));
    cutter.disconnect(true);
    // The fake ignores SIGPIPE for itself; the default action must not be needed.
    auto old = std::signal(SIGPIPE, SIG_DFL);
    const std::string block(4096, 'x');
    bool failed = false;
    for (int i = 0; i < 10000 && !failed; ++i)
        failed = !c.send(block.data(), block.size(), 5000);
    std::signal(SIGPIPE, old);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(c.error().empty());
}

// The fake cutter's stall, which later job tests lean on: it takes exactly the
// bytes up to the stall, then nothing until it is resumed.
TEST(TcpClient, StalledCutterTakesNothingMoreUntilResumed)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(4);
    TcpClient c;
    ASSERT_TRUE(c.connect("127.0.0.1", std::to_string(cutter.port()), 5000));
    ASSERT_TRUE(c.send("IN;PU;PD;", 9, 5000));
    ASSERT_TRUE(cutter.waitForBytes(4));
    EXPECT_FALSE(cutter.waitForBytes(5, std::chrono::milliseconds(200)));
    EXPECT_EQ(cutter.received(), "IN;P");
    cutter.resume();
    ASSERT_TRUE(cutter.waitForBytes(9));
    EXPECT_EQ(cutter.received(), "IN;PU;PD;");
}

// A cutter that stopped reading held a stop up for the whole write limit
// (ten minutes): the cancel flag ends the wait within a tenth of a second.
TEST(TcpClient, CancelEndsAWriteToACutterThatStoppedReading)
{
    FakeTcpCutter cutter;
    TcpClient c;
    ASSERT_TRUE(c.connect("127.0.0.1", std::to_string(cutter.port()), 5000));
    std::atomic<bool> cancel{false};
    bool sent = true;
    // More than any socket buffers hold.
    const std::string block(64u << 20, 'x');
    EXPECT_TRUE(trv::test::stopEndsAStalledWrite(
        cutter, [&] { sent = c.send(block.data(), block.size(), 600000, &cancel); }, [&] { cancel = true; }));
    EXPECT_FALSE(sent);
    EXPECT_FALSE(c.error().empty());
}

// The wait for the last bytes of a job, by what the cutter does meanwhile.
struct DeliverCase {
    const char* name;
    size_t stallAfter; // the cutter stops reading after this many bytes (0: it reads all)
    int stallMs;       // deliver's limit for a cutter that takes nothing
    bool stop;         // the owner stops the wait
    TcpClient::Ending expected;
};

void PrintTo(const DeliverCase& c, std::ostream* os)
{
    *os << c.name;
}

class TcpClientDeliver : public ::testing::TestWithParam<DeliverCase> {};

TEST_P(TcpClientDeliver, EndsOnceEveryByteLeftOrNeverWill)
{
    const DeliverCase& c = GetParam();
    FakeTcpCutter cutter;
    if (c.stallAfter > 0)
        cutter.stallAfter(c.stallAfter);
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(cutter.port()), 5000));
    const std::string data(2u << 20, 'x');
    client.send(data.data(), data.size(), 2000);
    EXPECT_EQ(client.deliver(c.stallMs, 1000, [&] { return c.stop; }), c.expected) << client.error();
    if (c.expected == TcpClient::Ending::readAll) {
        client.close();
        ASSERT_TRUE(cutter.waitForHostClose());
        EXPECT_EQ(cutter.received().size(), data.size());
    } else {
        client.abort();
        cutter.resume();
        ASSERT_TRUE(cutter.waitForHostClose());
        EXPECT_LT(cutter.received().size(), data.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpClientDeliver,
    ::testing::Values(DeliverCase{"TakesAll", 0, 5000, false, TcpClient::Ending::readAll},
                      DeliverCase{"TakesNothingForTheLimit", 8192, 300, false, TcpClient::Ending::timedOut},
                      DeliverCase{"Stopped", 8192, 60000, true, TcpClient::Ending::failed}),
    [](const auto& info) { return std::string(info.param.name); });

// A cutter that stops reading for seconds and then resets while bytes for
// it are still queued has not taken them. A wait of a second for the rest
// used to end in an orderly close, and the job counted as done.
TEST(TcpClient, DeliverWaitsThroughAPauseAndFailsAtTheReset)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(8192);
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(cutter.port()), 5000));
    const std::string data(2u << 20, 'x');
    client.send(data.data(), data.size(), 2000);
    ASSERT_TRUE(cutter.waitForBytes(8192));
    std::atomic<bool> ended{false};
    TcpClient::Ending ending = TcpClient::Ending::closed;
    std::thread waiting([&] {
        ending = client.deliver(60000, 1000);
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the cutter's pause
    EXPECT_FALSE(ended.load()) << "gave up on a cutter that only paused";
    cutter.disconnect(true);
    waiting.join();
    EXPECT_EQ(ending, TcpClient::Ending::failed) << client.error();
    client.abort();
}

// How the end of a connection counts, by what the cutter does once the data
// was sent. Any reset used to count as failed, also from a cutter that had
// read everything first, and the spooler failed jobs its cutters had cut.
struct EndingCase {
    const char* name;
    size_t size;    // bytes sent
    size_t readsUp; // bytes the cutter reads before it ends the connection
    bool reset;     // it ends with a reset (else in order)
    TcpClient::Ending expected;
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class TcpClientEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(TcpClientEnding, OnlyAResetThatDropsQueuedBytesFails)
{
    const EndingCase& c = GetParam();
    FakeTcpCutter cutter;
    if (c.reset)
        cutter.failAfter(c.readsUp);
    else
        cutter.closeAfter(c.readsUp);
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(cutter.port()), 5000));
    const std::string data(c.size, 'x');
    // Whether a write met the reset already does not matter: the ending does.
    client.send(data.data(), data.size(), 2000);
    ASSERT_TRUE(cutter.waitForBytes(c.readsUp));
    EXPECT_EQ(client.endSending(5000), c.expected) << client.error();
    client.abort();
    EXPECT_EQ(cutter.received().size(), c.readsUp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpClientEnding,
    // A cutter that reads no further holds little of 8 MB: most of it is
    // still queued at the sender when it resets.
    ::testing::Values(EndingCase{"ClosedInOrder", 60000, 60000, false, TcpClient::Ending::closed},
                      EndingCase{"ResetAfterReadingAll", 60000, 60000, true, TcpClient::Ending::readAll},
                      EndingCase{"ResetAfterReadingAllOfMuch", 8u << 20, 8u << 20, true, TcpClient::Ending::readAll},
                      EndingCase{"ResetWithBytesQueued", 8u << 20, 1000, true, TcpClient::Ending::failed}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

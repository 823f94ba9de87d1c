// A stop that left the port's queue to be delivered: after a stop or a failed
// write the cutter must get nothing beyond what had reached its end of the
// line by then, even when it reads again afterwards. The system used to hand
// a network cutter everything it still held once the socket was closed (95 %
// of a cancelled job, ending mid-command), and a failed upload still reached
// the spooler. One row per port that keeps a queue for its cutter; each
// cutter holds off after its first bytes, and reads again after the close.
#include "device/com.h"
#include "device/spooler.h"

#include "tests/device/com_peers.h"

#include <wx/file.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using trv::Com;
using trv::test::ComPeers;
using trv::test::FakeCutter;
using trv::test::FakeUsb;

// A USB cutter that holds off: its second OUT transfer waits until the test
// lets it go (the cutter takes data again).
class HoldingUsb : public FakeUsb {
public:
    Status bulkTransfer(Handle handle, uint8_t endpoint, uint8_t* data, int length, int& transferred,
                        unsigned timeoutMs) override
    {
        if (!(endpoint & 0x80)) {
            std::unique_lock lock(m_mutex);
            if (++m_outs == 2) {
                held = static_cast<size_t>(length);
                m_holding = true;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return m_released; });
            }
        }
        return FakeUsb::bulkTransfer(handle, endpoint, data, length, transferred, timeoutMs);
    }
    bool waitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_holding; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    size_t held = 0; // the transfer under way while the cutter held off

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_outs = 0;
    bool m_holding = false;
    bool m_released = false;
};

struct Outcome {
    size_t reached = 0;  // at the cutter's end of the line when the stop came
    size_t received = 0; // all it got in the end
};

class PortStop;

struct StopCase {
    const char* name;
    std::function<Outcome(PortStop&)> run;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PortStop : public ComPeers, public ::testing::WithParamInterface<StopCase> {
public:
    // Writes a job of jobBytes in 4 KB pieces (as the cut job writes, until
    // the port fails) to a cutter that holds off, stops it once queueBuilt
    // says the port holds more than the cutter took, and closes. Returns
    // what had reached the cutter's end (read, or waiting to be read) then.
    size_t stopHeldOffJob(Com& com, const std::function<size_t()>& atCutter, size_t jobBytes,
                          const std::function<bool()>& queueBuilt, bool takenIsExact)
    {
        std::atomic<bool> stop{false};
        com.setCancelFlag(&stop);
        std::thread writer([&] {
            const std::vector<unsigned char> piece(4096, 'x');
            for (size_t sent = 0; sent < jobBytes && !com.isError(); sent += piece.size())
                com.writeBytes(piece.data(), static_cast<long>(piece.size()));
        });
        bool built = false;
        for (int i = 0; i < 1000 && !(built = queueBuilt()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(built) << "the cutter never held a queue up";
        stop = true;
        writer.join();
        const size_t reached = atCutter();
        EXPECT_TRUE(com.isError()) << "a stopped job is no finished one";
        if (takenIsExact) {
            // The progress of a job: what the cutter has, not what was sent.
            EXPECT_LT(com.getBytesTaken(), com.getBytesWritten());
            EXPECT_LE(com.getBytesTaken(), reached) << "counted as taken what never reached the cutter";
        }
        EXPECT_FALSE(com.close());
        com.setCancelFlag(nullptr);
        return reached;
    }

    // Counts what the TCP cutter has once it holds the connection (until it
    // accepts, the system keeps the bytes where waitingInput does not see them).
    size_t atTcpCutter()
    {
        for (int i = 0; i < 1000 && tcp->connections() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(tcp->connections(), 1);
        return tcp->received().size() + tcp->waitingInput();
    }
    size_t atPtyCutter() { return pty->received().size() + pty->waitingInput(); }
    // All the TCP cutter gets once it reads again: it reads until the host's
    // end of the connection.
    size_t tcpReceivesTheRest()
    {
        tcp->resume();
        EXPECT_TRUE(tcp->waitForHostClose(std::chrono::seconds(30)));
        return tcp->received().size();
    }
};

TEST_P(PortStop, TheCutterGetsNothingBeyondWhatHadReachedIt)
{
    const Outcome o = GetParam().run(*this);
    EXPECT_GT(o.reached, 0u);
    EXPECT_LE(o.received, o.reached) << "the port delivered its queue after the stop";
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortStop,
    ::testing::Values(
        StopCase{"serial",
                 [](PortStop& t) {
                     Com com;
                     com.setDeviceType(Com::deviceSerial);
                     com.setPortName(t.pty->devicePath());
                     EXPECT_TRUE(com.open()) << com.getErrorText();
                     com.setCuttingTimeout();
                     t.pty->stallAfter(1);
                     Outcome o;
                     // A pseudo-terminal's drain does not wait for its reader:
                     // what the port counts as sent may still lie in the line.
                     o.reached = t.stopHeldOffJob(
                         com, [&] { return t.atPtyCutter(); }, 64u << 20,
                         [&] {
                             // The line holds about 12 KB: the third piece waits.
                             return com.getBytesWritten() >= 3 * 4096 && com.getBytesWritten() > com.getBytesTaken();
                         },
                         false);
                     t.pty->resume();
                     o.received = t.ptyReceivedSoFar().size();
                     return o;
                 }},
        StopCase{"tcp",
                 [](PortStop& t) {
                     Com com;
                     t.useTcp(com);
                     EXPECT_TRUE(com.open()) << com.getErrorText();
                     t.tcp->stallAfter(1);
                     t.atTcpCutter();
                     Outcome o;
                     o.reached = t.stopHeldOffJob(
                         com, [&] { return t.atTcpCutter(); }, 256u << 20,
                         [&] { return com.getBytesWritten() > com.getBytesTaken() + (256u << 10); }, true);
                     o.received = t.tcpReceivesTheRest();
                     return o;
                 }},
        StopCase{"usb",
                 [](PortStop&) {
                     HoldingUsb usb;
                     Com com(&usb);
                     com.setDeviceType(Com::deviceUsb);
                     EXPECT_TRUE(com.open()) << com.getErrorText();
                     std::atomic<bool> stop{false};
                     com.setCancelFlag(&stop);
                     std::thread writer([&] {
                         const std::vector<unsigned char> piece(4096, 'x');
                         for (size_t sent = 0; sent < (1u << 20) && !com.isError(); sent += piece.size())
                             com.writeBytes(piece.data(), static_cast<long>(piece.size()));
                     });
                     EXPECT_TRUE(usb.waitUntilHolding());
                     // The transfer under way when the stop comes is in
                     // flight: the cutter takes it once it reads again.
                     Outcome o;
                     o.reached = usb.sent().size() + usb.held;
                     stop = true;
                     usb.release();
                     writer.join();
                     EXPECT_TRUE(com.isError());
                     EXPECT_LE(com.getBytesTaken(), o.reached);
                     EXPECT_FALSE(com.close());
                     o.received = usb.sent().size();
                     return o;
                 }},
        StopCase{"spooler_upload",
                 [](PortStop& t) {
                     // The spooler holds off; the upload gives up at its time
                     // limit, and the spooler must not get the rest of a job
                     // the user is told was not sent.
                     const wxString archive = t.file("job.zip");
                     {
                         wxFile out(archive, wxFile::write);
                         const std::vector<char> block(1u << 20, 'z');
                         for (int i = 0; i < 64; ++i)
                             out.Write(block.data(), block.size());
                     }
                     trv::spooler client;
                     client.setRemoteIP("127.0.0.1", wxString::Format("%u", t.tcp->port()));
                     client.setTimeout(300);
                     t.tcp->stallAfter(1);
                     EXPECT_FALSE(client.sendArchive(archive));
                     EXPECT_EQ(client.getKeptFile(), archive);
                     Outcome o;
                     o.reached = t.atTcpCutter();
                     o.received = t.tcpReceivesTheRest();
                     return o;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

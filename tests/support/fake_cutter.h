#pragma once
// Fake cutters for tests: peers that a trv::Com (or anything else that talks to a
// cutter) can connect to. Each one records every byte it receives, answers
// scripted queries, and can stall, close or fail in the middle of a job.
//
//   FakeTcpCutter cutter;                 // listens on 127.0.0.1, any free port
//   cutter.answer("OH;", "0,0,1000,500\r");
//   ... connect to cutter.port(), write, read ...
//   ASSERT_TRUE(cutter.waitForBytes(12));
//   EXPECT_EQ(cutter.received(), "IN;PU0,0;...");
//
// FakePtyCutter is the same behind a pseudo-terminal: open devicePath() as a
// serial port.
//
// Each fake runs one thread of its own; the test's thread only configures it and
// reads what it recorded. Waits are bounded so that a broken test fails instead
// of hanging.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace trv::test {

class FakeCutter {
public:
    virtual ~FakeCutter();
    FakeCutter(const FakeCutter&) = delete;
    FakeCutter& operator=(const FakeCutter&) = delete;

    // Whenever the bytes received since the last answer contain query, sends reply
    // to the host. Rules are tried in the order they were given.
    void answer(const std::string& query, const std::string& reply);
    // Sends bytes to the host now (an unsolicited status, say).
    void send(const std::string& bytes);

    // Misbehaviour, triggered once `count` bytes have arrived in all:
    // stall: stop reading, so that the host's buffers fill and its writes block,
    //        until resume();
    // close: end the connection in order (TCP: close; pty: the cutter end goes away);
    // fail:  end it hard (TCP: reset; pty: hang up as close does).
    void stallAfter(size_t count);
    // Stalls as stallAfter does, after the read that brought text (over all
    // connections): a job's first pen-down, say, whatever the set-up sent
    // before it.
    void stallOn(const std::string& text);
    void resume();
    void closeAfter(size_t count);
    void failAfter(size_t count);
    // Ends the current connection now (hard: as fail does) and returns once it is
    // gone.
    void disconnect(bool hard = false);

    // Everything received so far, over all connections.
    std::string received() const;
    // Bytes that have reached the cutter's end of the line and wait there to
    // be read (while it stalls); with received() all that the host got to it.
    size_t waitingInput() const;
    // When the byte at offset arrived (the clock's epoch past the end).
    std::chrono::steady_clock::time_point arrivalOf(size_t offset) const;
    // Waits up to limit for at least count bytes; true when they came.
    bool waitForBytes(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Waits up to limit until the host has closed its TCP connection (a pty never
    // reports it: the fake holds the device open itself).
    bool waitForHostClose(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Number of connections accepted (TCP) or 1 (pty).
    int connections() const;

protected:
    enum class Fault { none, stall, close, fail };

    FakeCutter();
    // Starts the thread; called by the derived constructor once its descriptors exist.
    void start();
    // Stops the thread; called first by the derived destructor.
    void stop();

    // Hooks run on the fake's thread.
    virtual int listenFd() const { return -1; }
    virtual int acceptConnection() { return -1; }
    // Ends the data connection the way the fault asks.
    virtual void endConnection(int fd, Fault how) = 0;
    // The data descriptor at start (pty: the master); -1 for TCP.
    virtual int initialConnection() { return -1; }

private:
    void run();
    void handleInput(const char* data, size_t n);
    void writeAll(const std::string& bytes);
    void wake();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::pair<std::string, std::string>> m_rules;
    std::string m_received;
    // The received size after each read, and when that read came.
    std::vector<std::pair<size_t, std::chrono::steady_clock::time_point>> m_arrivals;
    std::string m_pending;
    std::string m_outgoing;
    Fault m_fault = Fault::none;
    size_t m_faultAt = 0;
    std::string m_stallText; // empty: none
    bool m_stalled = false;
    bool m_hostClosed = false;
    bool m_stop = false;
    int m_disconnect = 0; // 1 orderly, 2 hard; cleared by the thread when done
    int m_connections = 0;
    int m_conn = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

// A cutter on TCP: listens on 127.0.0.1 at a free port, one connection at a time
// (the next waits until the current one ends).
class FakeTcpCutter : public FakeCutter {
public:
    FakeTcpCutter();
    // Listens on that loopback address (127.x.y.z) and port (0: any free one).
    // receiveBuffer: the connections' receive buffer in bytes (0: the
    // system's); a small one keeps what the host sends while the fake
    // stalls in the host's own queue.
    FakeTcpCutter(const std::string& address, uint16_t port, int receiveBuffer = 0);
    ~FakeTcpCutter() override;
    uint16_t port() const { return m_port; }

protected:
    int listenFd() const override { return m_listen; }
    int acceptConnection() override;
    void endConnection(int fd, Fault how) override;

private:
    int m_listen = -1;
    uint16_t m_port = 0;
};

// A cutter behind a pseudo-terminal: devicePath() is the serial device the host
// opens. The fake keeps the device side open too, so that the host may close and
// reopen it without the line hanging up.
class FakePtyCutter : public FakeCutter {
public:
    FakePtyCutter();
    ~FakePtyCutter() override;
    const std::string& devicePath() const { return m_path; }

protected:
    int initialConnection() override { return m_master; }
    void endConnection(int fd, Fault how) override;

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// The (x, y) pairs of an HP-GL stream's moves of one command ("PU", "PD"),
// in order, in the stream's device units.
inline std::vector<std::pair<long, long>> hpglMoves(const std::string& stream, const char* command)
{
    std::vector<std::pair<long, long>> out;
    const std::regex move(std::string(command) + "(-?\\d+),(-?\\d+)");
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), move); it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
    return out;
}

// A stop while the cutter takes no data: stalls the cutter after its first
// byte, runs write on a thread of its own, and calls stop once that byte has
// come. True when write returned within limit of the stop; otherwise the
// cutter resumes so that the write can finish and the test goes on.
bool stopEndsAStalledWrite(FakeCutter& cutter, const std::function<void()>& write,
                           const std::function<void()>& stop,
                           std::chrono::milliseconds limit = std::chrono::seconds(2));

} // namespace trv::test

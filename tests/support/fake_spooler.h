#pragma once
// A fake spooler program for tests: a TCP server on 127.0.0.1 that speaks the
// spooler protocol as the real job server does, records every request byte for
// byte, and can misbehave the ways a peer on the network can.
//
//   FakeSpooler spooler;                       // any free port
//   spooler.setDevices({"Cutter A", "Cutter B"});
//   spooler.setPollAnswer("610.000000,25000.000000");
//   ... client connects to 127.0.0.1:spooler.port() ...
//   ASSERT_TRUE(spooler.waitForRequests(1));
//   EXPECT_EQ(spooler.requests()[0].bytes, "MREQ");
//
// The protocol is coded here independently of the program's own code, so that
// a test compares the program against the bytes the protocol defines.
//
// Connections are served one after the other on the fake's own thread; the
// test's thread configures it and reads what it recorded. Every wait is
// bounded, so a broken test fails instead of hanging.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trv::test {

class FakeSpooler {
public:
    // How the fake answers a "MREQ" or "POLL".
    enum class Reply {
        framed,     // length and text, as the protocol says
        raw,        // exactly the bytes given to setRawReply (garbage, lying lengths), then close
        closeAtOnce, // accept, read the request, close without a word
        never,      // keep the connection open without answering until the client goes
    };

    struct Request {
        std::string code;  // "MREQ", "POLL" or "upload"
        std::string bytes; // everything the client sent on that connection, in order
    };

    FakeSpooler();
    ~FakeSpooler();
    FakeSpooler(const FakeSpooler&) = delete;
    FakeSpooler& operator=(const FakeSpooler&) = delete;

    uint16_t port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }
    // A port on 127.0.0.1 where nobody listens (a dead spooler).
    static uint16_t unusedPort();

    // The device names of the list reply (each followed by ";").
    void setDevices(const std::vector<std::string>& names);
    // The answer to every poll.
    void setPollAnswer(const std::string& answer);
    void setReply(Reply how);
    void setRawReply(const std::string& bytes);

    // Every request served so far, in arrival order.
    std::vector<Request> requests() const;
    // Waits up to limit until count requests are complete (an upload is
    // complete when the client has closed its connection).
    bool waitForRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    int connections() const;

private:
    void run();
    void serve(int fd);
    void record(Request r);
    // Reads exactly n bytes; false on end of stream, failure or stop.
    bool readExactly(int fd, size_t n, std::string& out);
    // Reads until the client closes (or stop); everything into out.
    void readToEnd(int fd, std::string& out);
    void writeAll(int fd, const std::string& bytes);
    // Waits until fd is readable; false on stop.
    bool waitReadable(int fd);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_devices;
    std::string m_pollAnswer;
    Reply m_reply = Reply::framed;
    std::string m_raw;
    std::vector<Request> m_requests;
    int m_connections = 0;
    bool m_stop = false;

    int m_listen = -1;
    uint16_t m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace trv::test

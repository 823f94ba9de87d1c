#pragma once
// A listening TCP socket with a bounded wait for the next connection, and the
// check of a peer's address against a list of addresses and subnets.
//
// Threads: one object is used by one thread at a time; close() may be called
// from another thread to end a wait in accept().

#include <atomic>
#include <string>
#include <vector>

namespace trv::platform {

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens on address (a numeric IPv4 or IPv6 address; empty: every IPv4
    // interface) at port (a number; "0" picks a free one). false with error().
    bool listen(const std::string& address, const std::string& port);
    // The next connection's descriptor, or -1 when none came within waitMs or
    // the listener was closed. peer: the peer's numeric address. The
    // connection resets when it is closed other than by closeConnection in
    // order (a plain close, or the process's end).
    int accept(int waitMs, std::string& peer);
    void close();
    bool isListening() const { return m_fd >= 0; }
    // The bound port (after listen).
    int port() const { return m_port; }
    const std::string& error() const { return m_error; }

private:
    std::atomic<int> m_fd{-1};
    int m_port = 0;
    std::string m_error;
};

// An accepted connection's descriptor (TcpListener::accept).
// Up to n bytes within waitMs: the count (> 0), 0 at the end of the stream,
// -1 when nothing came in time, -2 on a failure.
long receiveSome(int fd, void* buffer, size_t n, int waitMs);
// All n bytes, waiting at most waitMs for room; false otherwise. Never raises
// SIGPIPE.
bool sendAll(int fd, const void* data, size_t n, int waitMs);
// Up to n bytes as soon as there is room within waitMs: the count (> 0), -1
// when there was no room in time, -2 on a failure. Never raises SIGPIPE.
long sendSome(int fd, const void* data, size_t n, int waitMs);
// Ends the connection: in order (the peer reads an end of stream after all
// that was sent), or with a reset that tells the peer it was not taken.
void closeConnection(int fd, bool reset);
// The peer has reset the connection: also true after an end of stream that
// came before the reset (a sender that ended its upload and then gave up on
// it before it was read).
bool wasReset(int fd);

// Addresses and subnets ("127.0.0.1", "10.0.0.0/8", "fe80::/10"), separated by
// commas or blanks. Entries that do not parse are left out and named in bad.
class AddressList {
public:
    static AddressList parse(const std::string& text, std::vector<std::string>* bad = nullptr);
    // Loopback, private and link-local networks of IPv4 and IPv6.
    static AddressList localNetworks();
    bool contains(const std::string& address) const;
    bool empty() const { return m_nets.empty(); }

private:
    struct net {
        int family;
        unsigned char bytes[16];
        int prefix;
    };
    std::vector<net> m_nets;
};

} // namespace trv::platform

#pragma once
// A TCP client connection on POSIX sockets, with time limits that hold on any
// thread: connecting, sending and receiving each wait at most as long as they are
// told. Writes to a peer that has gone fail with an error and never raise SIGPIPE.
//
// Every end of a connection but close() is a reset: abort(), the destructor,
// and the system's close of a process that dies (SIGKILL, a crash, a lost
// display), so that a peer gets nothing beyond what had reached it unless
// the owner ended the connection in order.
//
// Threads: one object is used by one thread at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace trv::platform {

class TcpClient {
public:
    TcpClient() = default;
    // Ends an open connection as abort() does: an owner that did not close
    // it has failed or given up, and the peer gets nothing more.
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Connects to host (a name or an IPv4 address) at service (a port number or a
    // service name), giving up after timeoutMs in all for the connection itself
    // (looking the name up is the system resolver's business). false on failure,
    // with error() saying why. An open connection is ended first, as abort() does.
    // A set cancel flag (looked at every tenth of a second; may be null) ends
    // the wait at once with false: a cutter that takes no connection never
    // holds up a stop.
    bool connect(const std::string& host, const std::string& service, int timeoutMs,
                 const std::atomic<bool>* cancel = nullptr);
    bool isConnected() const { return m_fd >= 0; }

    // Sends all n bytes, waiting at most timeoutMs for room while the peer does not
    // read; true only when every byte was taken. While it waits, a set cancel flag
    // (looked at every tenth of a second; may be null) ends the wait at once with
    // false: a cutter that stopped reading never holds up a stop.
    bool send(const void* data, size_t n, int timeoutMs, const std::atomic<bool>* cancel = nullptr);
    // Bytes the system has taken from send since the connection was made
    // (also those of a send that has not returned yet). Any thread.
    uint64_t bytesSent() const { return m_sent.load(std::memory_order_relaxed); }
    // Of those, the bytes the peer has not acknowledged yet: what the system
    // still holds for it. 0 when closed. Any thread, while the connection is
    // open.
    size_t bytesQueued() const;
    // Of those, the bytes that have not even left for the peer yet (it
    // keeps its window shut). Any thread, while the connection is open.
    size_t bytesUnsent() const;
    // The peer has reset the connection (or it broke): nothing sent from now
    // on reaches it. Any thread, while the connection is open.
    bool isReset() const;
    // Receives up to n bytes, waiting at most waitMs in all; returns early once n
    // bytes are there. Returns how many came (0 on time-out, end of stream, failure).
    size_t receive(void* buffer, size_t n, int waitMs);
    // The peer has ended its sending side: a receive met the end of the
    // stream, so nothing more will ever come on this connection.
    bool isPeerClosed() const { return m_peerClosed; }

    // How the peer took the end of a graceful close.
    enum class Ending {
        closed,   // it closed in order (or the close was not graceful)
        readAll,  // it reset the connection once every byte had left for
                  // it (or the wait was cancelled once it had acknowledged
                  // every byte): nothing queued for it was thrown away
        failed,   // it reset the connection while bytes for it were still
                  // queued here, or the connection broke (error() says how)
        timedOut, // it was still there after lingerMs
    };
    // Ends the connection in order; what the system still holds for the peer is
    // delivered after the call. graceful: first end the sending side and read
    // and drop what the peer still sends until it closes, at most lingerMs
    // after the last byte sent reached the peer's system (while it drains,
    // the wait starts again with each acknowledged piece). Closing with
    // unread input makes the system reset the connection, which can throw away
    // bytes the peer has not read yet (the tail of a job).
    Ending close(bool graceful = false, int lingerMs = 1000);
    // The graceful part of close alone: ends the sending side and waits as
    // close does for the peer to close, but keeps the connection, so that an
    // owner that gives up on a peer that did not close in order can still
    // abort() instead of letting the system deliver the rest (and the end
    // of the stream, which reads as a whole upload) later. The owner then
    // calls close() or abort().
    // A set cancel flag (looked at every fifth of a second; may be null)
    // ends the wait at once: readAll when the peer has acknowledged every
    // byte, else failed with error() "stopped", and the owner then aborts,
    // so that the rest is not delivered.
    Ending endSending(int lingerMs, const std::atomic<bool>* cancel = nullptr);
    // Ends the sending side and waits until every byte sent has left this
    // system for the peer's (its system acknowledged it): readAll then,
    // after the peer has ended the connection too or closeMs more have
    // passed (what it sends meanwhile is dropped). A peer that resets once
    // every byte had been sent gives readAll too, one that resets while
    // bytes are still queued here failed (error() says how). A peer that
    // takes nothing for stallMs (each acknowledged piece starts the wait
    // again) gives timedOut, and a stop() that says true (asked every fifth
    // of a second; may be empty) gives failed with error() "stopped",
    // unless the peer has everything. The connection stays: the owner then
    // calls close() after readAll, abort() otherwise, so that nothing
    // reaches a peer given up on.
    Ending deliver(int stallMs, int closeMs, const std::function<bool()>& stop = {});
    // Ends the connection at once for a stop or a failure: what the system
    // still holds for the peer is thrown away and the peer sees a reset, so
    // that it gets nothing beyond what had reached it already.
    void abort();

    const std::string& error() const { return m_error; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_peerClosed = false;
    std::atomic<uint64_t> m_sent{0};
    std::string m_error;
};

} // namespace trv::platform

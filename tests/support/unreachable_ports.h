#pragma once
// Network cutters that cannot be reached, on loopback: a port that refuses
// every connection at once, and one that takes none (its queue is full of
// connections nobody accepts), so that a connect waits until its own limit
// or its cancel.

#include <wx/string.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace trv::test {

// The loopback address with a port (0: any).
inline sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// A TCP socket bound to a free loopback port, which goes into port; -1
// when none could be made. receiveBuffer: its receive buffer's size in
// bytes (0: the system's), set before it listens, so that the connections
// it takes inherit it.
inline int bindLoopback(int& port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (fd < 0
        || (receiveBuffer > 0
            && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
        || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A loopback port that refuses connections: bound, never listening, held
// while the object lives.
class RefusingPort {
public:
    RefusingPort() { m_fd = bindLoopback(m_port); }
    ~RefusingPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    wxString port() const { return wxString::Format("%d", m_port); }
    int number() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A listening loopback port that nobody accepts from, held while the
// object lives; once closed it refuses, and what waits in its queue is reset.
class LoopbackListener {
public:
    ~LoopbackListener() { close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    wxString port() const { return wxString::Format("%d", m_port); }
    int number() const { return m_port; }
    void close()
    {
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }

protected:
    // backlog: the queue's length; receiveBuffer: as bindLoopback takes it.
    LoopbackListener(int backlog, int receiveBuffer)
    {
        m_listener = bindLoopback(m_port, receiveBuffer);
        if (m_listener >= 0 && ::listen(m_listener, backlog) != 0)
            close();
    }
    bool isListening() const { return m_listener >= 0; }

private:
    int m_listener = -1;
    int m_port = 0;
};

// A loopback port that takes no further connection: it listens, but its
// queue is full of connections nobody accepts, so a new connect waits for an
// answer that never comes, until its own limit. Once closed it refuses.
class FullPort : public LoopbackListener {
public:
    FullPort() : LoopbackListener(0, 0)
    {
        if (!isListening())
            return;
        sockaddr_in a = loopback(number());
        for (int& fd : m_queued) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a); // completes into the queue, or waits
        }
    }
    ~FullPort()
    {
        close();
        for (int fd : m_queued)
            if (fd >= 0)
                ::close(fd);
    }

private:
    int m_queued[3] = {-1, -1, -1};
};

// A loopback cutter that takes the connection but never reads, with the
// smallest receive buffer the system allows: once it holds about a
// kilobyte its receive window is shut, and whatever the host sends beyond
// that stays in the host's queue, never acknowledged. The connections wait
// in the listener's queue (the system completes them; nobody accepts).
class ShutWindowPort : public LoopbackListener {
public:
    ShutWindowPort() : LoopbackListener(8, 1) {}
};

} // namespace trv::test

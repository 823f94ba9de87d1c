/*
 * Opens a listening TCP socket, hands out accepted connections as bare descriptors, moves bytes
 * over them with timed waits and tests a peer's address against a list of subnets. TcpListener
 * owns just the listening socket: a descriptor that accept returns belongs to the caller, who
 * passes it to the receive and send functions and ends it with closeConnection. The peer text that
 * accept fills in is numeric, so AddressList::contains can parse it. The atomic m_fd is the state
 * through which close, called on another thread, ends a wait in accept.
 */
#include "platform/tcplistener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace trv::platform {

TcpListener::~TcpListener()
{
    close();
}

bool TcpListener::listen(const std::string& address, const std::string& port)
{
    close();
    m_error.clear();
    addrinfo hints{};
    hints.ai_family = address.empty() ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The numeric flags keep getaddrinfo from looking up names, so a host or service name fails
    // here. AI_PASSIVE with a null host gives the wildcard address.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int r = ::getaddrinfo(address.empty() ? nullptr : address.c_str(), port.c_str(), &hints, &found);
    if (r != 0) {
        m_error = std::string("cannot listen on ") + (address.empty() ? "*" : address) + ":" + port + ": " +
                  ::gai_strerror(r);
        return false;
    }
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Must come before bind: it lets a restarted program take the port again while old connections
    // on it are still in TIME_WAIT.
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
        // The message is built before the clean-up calls, which may change errno.
        m_error = std::string("cannot listen on ") + (address.empty() ? "*" : address) + ":" + port + ": " +
                  std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::freeaddrinfo(found);
        return false;
    }
    ::freeaddrinfo(found);
    // Port "0" leaves the choice to the system, so the real port is read back from the socket.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_fd = fd;
    return true;
}

int TcpListener::accept(int waitMs, std::string& peer)
{
    const int fd = m_fd;
    if (fd < 0)
        return -1;
    pollfd p{fd, POLLIN, 0};
    // A close on another thread sets m_fd to -1 before its shutdown wakes the poll, so the second
    // look at m_fd tells that wake-up from a new connection.
    if (::poll(&p, 1, waitMs) <= 0 || m_fd < 0)
        return -1;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const int conn = ::accept4(fd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
    if (conn < 0)
        return -1;
    // Any end but closeConnection's in order is a reset, the system's close
    // of a process that died included: a peer must never take a connection
    // the program did not end for one it ended in order.
    linger resetOnClose{1, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
    char text[INET6_ADDRSTRLEN] = {};
    if (from.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr, text, sizeof text);
    else
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, text, sizeof text);
    peer = text;
    return conn;
}

void TcpListener::close()
{
    // The exchange lets a single caller get the descriptor, so a repeated close, such as the
    // destructor's, does nothing.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

namespace {

// Waits up to waitMs for the events: > 0 ready, 0 not in time, < 0 a failure.
int waitReady(int fd, short events, int waitMs)
{
    // poll also reports errors and hang-ups as ready; the recv or send that follows then finds out
    // which it was.
    pollfd p{fd, events, 0};
    int r;
    do
        r = ::poll(&p, 1, waitMs);
    while (r < 0 && errno == EINTR);
    return r;
}

} // namespace

long receiveSome(int fd, void* buffer, size_t n, int waitMs)
{
    const int r = waitReady(fd, POLLIN, waitMs);
    if (r == 0)
        return -1;
    if (r < 0)
        return -2;
    ssize_t got;
    do
        got = ::recv(fd, buffer, n, 0);
    while (got < 0 && errno == EINTR);
    return got < 0 ? -2 : static_cast<long>(got);
}

bool wasReset(int fd)
{
    // The end of the stream stays what a read returns once it came; the
    // reset shows as the socket's pending error and as its closed state.
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so a later call depends on the closed state checked below.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0)
        return true;
    tcp_info info{};
    size = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE;
}

bool sendAll(int fd, const void* data, size_t n, int waitMs)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        pollfd w{fd, POLLOUT, 0};
        if (::poll(&w, 1, waitMs) <= 0)
            return false;
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // send may take fewer bytes than offered; the loop goes on with the rest, and each round
        // waits for room anew.
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

long sendSome(int fd, const void* data, size_t n, int waitMs)
{
    const int r = waitReady(fd, POLLOUT, waitMs);
    if (r == 0)
        return -1;
    if (r < 0)
        return -2;
    ssize_t sent;
    // With MSG_DONTWAIT the system takes what fits and returns, even when n is larger than the
    // room that poll reported.
    do
        sent = ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    return static_cast<long>(sent);
}

// The reset case relies on the zero linger time that accept set on the descriptor; here it is just
// left in place.
void closeConnection(int fd, bool reset)
{
    if (fd < 0)
        return;
    if (!reset) {
        // The usual close (accept set a reset): what was sent is delivered.
        linger l{0, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
}

namespace {

bool parseAddress(const std::string& text, int& family, unsigned char bytes[16])
{
    std::memset(bytes, 0, 16);
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        family = AF_INET;
        return true;
    }
    if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
        family = AF_INET6;
        // An IPv4 peer on an IPv6 socket (::ffff:a.b.c.d) is that IPv4 peer.
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(bytes, mapped, 12) == 0) {
            std::memmove(bytes, bytes + 12, 4);
            std::memset(bytes + 4, 0, 12);
            family = AF_INET;
        }
        return true;
    }
    return false;
}

} // namespace

AddressList AddressList::parse(const std::string& text, std::vector<std::string>* bad)
{
    AddressList list;
    std::string entry;
    auto flush = [&] {
        if (entry.empty())
            return;
        const size_t slash = entry.find('/');
        net n{};
        bool ok = parseAddress(entry.substr(0, slash), n.family, n.bytes);
        const int bits = n.family == AF_INET ? 32 : 128;
        n.prefix = bits;
        if (ok && slash != std::string::npos) {
            const std::string p = entry.substr(slash + 1);
            ok = !p.empty() && p.size() <= 3 && p.find_first_not_of("0123456789") == std::string::npos &&
                 std::stoi(p) <= bits;
            if (ok)
                n.prefix = std::stoi(p);
        }
        if (ok)
            list.m_nets.push_back(n);
        else if (bad)
            bad->push_back(entry);
        entry.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
            flush();
        else
            entry += c;
    }
    // The last entry has no separator after it to trigger this.
    flush();
    return list;
}

AddressList AddressList::localNetworks()
{
    return parse("127.0.0.0/8 10.0.0.0/8 172.16.0.0/12 192.168.0.0/16 169.254.0.0/16 ::1 fc00::/7 fe80::/10");
}

bool AddressList::contains(const std::string& address) const
{
    int family = 0;
    unsigned char bytes[16];
    if (!parseAddress(address, family, bytes))
        return false;
    for (const net& n : m_nets) {
        if (n.family != family)
            continue;
        int bits = n.prefix;
        int i = 0;
        for (; bits >= 8; bits -= 8, ++i)
            if (bytes[i] != n.bytes[i])
                break;
        // Eight or more bits left means the loop stopped at a byte that differs.
        if (bits >= 8)
            continue;
        const unsigned char mask = static_cast<unsigned char>(0xFF << (8 - bits));
        // Testing bits for 0 first matters: after a full /128 match i is 16, past the end of the
        // arrays. A /0 entry matches each address of its family.
        if (bits == 0 || (bytes[i] & mask) == (n.bytes[i] & mask))
            return true;
    }
    return false;
}

} // namespace trv::platform

#include "tests/support/fake_spooler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace trv::test {

namespace {

std::string littleEndian32(uint32_t n)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xff);
    return s;
}

std::string framed(const std::string& text)
{
    return littleEndian32(static_cast<uint32_t>(text.size())) + text;
}

// Requests longer than this are not read whole: the fake reads what comes.
constexpr uint32_t maxPollRequest = 1 << 20;

} // namespace

FakeSpooler::FakeSpooler()
{
    ::signal(SIGPIPE, SIG_IGN); // clients that have gone must not end the test program
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("fake spooler: pipe failed");
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        throw std::runtime_error("fake spooler: socket failed");
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0)
        throw std::runtime_error("fake spooler: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

FakeSpooler::~FakeSpooler()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    char c = 1;
    (void)!::write(m_wake[1], &c, 1);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

uint16_t FakeSpooler::unusedPort()
{
    // Bound, read back and released: a port that was free a moment ago and
    // where nobody listens, so a connection attempt is refused at once.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

void FakeSpooler::setDevices(const std::vector<std::string>& names)
{
    std::lock_guard lock(m_mutex);
    m_devices = names;
}

void FakeSpooler::setPollAnswer(const std::string& answer)
{
    std::lock_guard lock(m_mutex);
    m_pollAnswer = answer;
}

void FakeSpooler::setReply(Reply how)
{
    std::lock_guard lock(m_mutex);
    m_reply = how;
}

void FakeSpooler::setRawReply(const std::string& bytes)
{
    std::lock_guard lock(m_mutex);
    m_reply = Reply::raw;
    m_raw = bytes;
}

std::vector<FakeSpooler::Request> FakeSpooler::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool FakeSpooler::waitForRequests(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

int FakeSpooler::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

void FakeSpooler::record(Request r)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(r));
    m_changed.notify_all();
}

bool FakeSpooler::waitReadable(int fd)
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
        }
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
        int r = ::poll(fds, 2, 1000);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && fds[1].revents)
            return true;
    }
}

bool FakeSpooler::readExactly(int fd, size_t n, std::string& out)
{
    char buf[4096];
    while (n > 0) {
        if (!waitReadable(fd))
            return false;
        ssize_t got = ::read(fd, buf, std::min(n, sizeof buf));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        out.append(buf, static_cast<size_t>(got));
        n -= static_cast<size_t>(got);
    }
    return true;
}

void FakeSpooler::readToEnd(int fd, std::string& out)
{
    char buf[4096];
    while (waitReadable(fd)) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return;
        out.append(buf, static_cast<size_t>(got));
    }
}

void FakeSpooler::writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        return; // the client has gone
    }
}

void FakeSpooler::serve(int fd)
{
    Request request;
    // Fewer than four bytes before the client closes: an upload, as the
    // real server takes it.
    if (!readExactly(fd, 4, request.bytes)) {
        request.code = "upload";
        readToEnd(fd, request.bytes);
        record(std::move(request));
        return;
    }
    const std::string code = request.bytes.substr(0, 4);
    std::string reply;
    Reply how;
    {
        std::lock_guard lock(m_mutex);
        how = m_reply;
        if (how == Reply::raw) {
            reply = m_raw;
        } else if (code == "MREQ") {
            std::string text;
            for (const std::string& name : m_devices)
                text += name + ";";
            reply = framed(text);
        } else if (code == "POLL") {
            reply = framed(m_pollAnswer);
        }
    }
    if (code == "MREQ") {
        request.code = code;
    } else if (code == "POLL") {
        request.code = code;
        std::string length;
        if (readExactly(fd, 4, length)) {
            request.bytes += length;
            uint32_t n = 0;
            for (int i = 0; i < 4; ++i)
                n |= static_cast<uint32_t>(static_cast<unsigned char>(length[static_cast<size_t>(i)])) << (8 * i);
            if (n <= maxPollRequest)
                readExactly(fd, n, request.bytes);
        }
    } else {
        request.code = "upload";
        readToEnd(fd, request.bytes);
        record(std::move(request));
        return;
    }
    record(std::move(request));
    if (how == Reply::closeAtOnce)
        return;
    if (how == Reply::raw) {
        writeAll(fd, reply);
        return; // garbage and then the end: the client must not wait for more
    }
    if (how != Reply::never)
        writeAll(fd, reply);
    // The client closes after reading; wait for that, so that the reply is
    // never cut off by a reset.
    std::string rest;
    readToEnd(fd, rest);
}

void FakeSpooler::run()
{
    for (;;) {
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        int r = ::poll(fds, 2, 1000);
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        if (r < 0 && errno != EINTR)
            return;
        if (r <= 0 || !fds[1].revents)
            continue;
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
        }
        serve(fd);
        ::close(fd);
    }
}

} // namespace trv::test

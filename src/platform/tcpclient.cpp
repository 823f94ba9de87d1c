#include "platform/tcpclient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace trv::platform {

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// Waits for the events until the deadline; false on time-out or failure. Errors
// and hang-ups count as ready, so that the following call reports them.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, msUntil(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

Clock::time_point after(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

// The next look at a cancel flag while waiting for the deadline.
Clock::time_point slice(Clock::time_point deadline)
{
    return std::min(deadline, Clock::now() + std::chrono::milliseconds(100));
}

bool isCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

// Bytes sent that the peer's system has not yet acknowledged; -1 when unknown.
int unacknowledged(int fd)
{
    int n = 0;
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? n : -1;
}

} // namespace

TcpClient::~TcpClient()
{
    abort();
}

bool TcpClient::connect(const std::string& host, const std::string& service, int timeoutMs,
                        const std::atomic<bool>* cancel)
{
    abort();
    m_error.clear();
    m_peerClosed = false;
    m_sent.store(0);
    if (host.empty() || service.empty()) {
        m_error = "unknown host or port";
        return false;
    }
    // The name lookup counts against the same limit as the connection: the
    // system resolver can wait far longer for a name server that does not
    // answer. It runs on a thread of its own, which is left to finish alone
    // (and free its result) when the limit comes first.
    const auto deadline = after(timeoutMs);
    struct Lookup {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        int rc = EAI_FAIL;
        addrinfo* found = nullptr;
        bool abandoned = false;
    };
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, service] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
            std::lock_guard lock(lookup->mutex);
            if (lookup->abandoned) {
                if (found)
                    ::freeaddrinfo(found);
                return;
            }
            lookup->rc = rc;
            lookup->found = found;
            lookup->done = true;
            lookup->ready.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        m_error = "the host name cannot be looked up";
        return false;
    }
    addrinfo* found = nullptr;
    {
        std::unique_lock lock(lookup->mutex);
        while (!lookup->done) {
            if (isCancelled(cancel) || Clock::now() >= deadline) {
                lookup->abandoned = true;
                m_error = isCancelled(cancel) ? "cancelled while looking up the host name"
                                              : "time-out while looking up the host name";
                return false;
            }
            lookup->ready.wait_until(lock, slice(deadline));
        }
        found = lookup->found;
        if (lookup->rc != 0 || !found) {
            if (found)
                ::freeaddrinfo(found);
            m_error = "unknown host or port";
            return false;
        }
    }
    for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            m_error = std::strerror(errno);
            continue;
        }
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        bool cancelled = false;
        if (rc != 0 && errno == EINPROGRESS) {
            // Waits in slices so that a cancel is seen within one of them.
            bool ready = false;
            while (!ready && !(cancelled = isCancelled(cancel)) && msUntil(deadline) > 0)
                ready = waitFor(fd, POLLOUT, slice(deadline));
            if (ready) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
                errno = err;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (cancelled) {
            m_error = "cancelled while connecting";
            ::close(fd);
            break;
        }
        if (rc == 0) {
            int one = 1; // commands are small and must go out at once
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Set before the first byte, as nothing may end the process in
            // between: the system's close of a process that dies resets, and
            // drops what it still holds for the peer. Only close() clears it.
            linger resetOnClose{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
            m_fd = fd;
        } else {
            m_error = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return m_fd >= 0;
}

bool TcpClient::send(const void* data, size_t n, int timeoutMs, const std::atomic<bool>* cancel)
{
    if (m_fd < 0)
        return false;
    const auto deadline = after(timeoutMs);
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::send(m_fd, p + done, n - done, MSG_NOSIGNAL);
        if (w > 0) {
            done += static_cast<size_t>(w);
            m_sent.fetch_add(static_cast<uint64_t>(w), std::memory_order_relaxed);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Waits in slices so that a cancel is seen within one of them.
            for (;;) {
                if (cancel && cancel->load()) {
                    m_error = "cancelled while the peer took no data";
                    return false;
                }
                if (msUntil(deadline) == 0) {
                    m_error = "time-out while the peer took no data";
                    return false;
                }
                const auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(100));
                if (waitFor(m_fd, POLLOUT, slice))
                    break;
            }
            continue;
        }
        m_error = std::strerror(errno);
        return false;
    }
    return true;
}

size_t TcpClient::receive(void* buffer, size_t n, int waitMs)
{
    if (m_fd < 0 || n == 0)
        return 0;
    const auto deadline = after(waitMs);
    char* out = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(m_fd, out + got, n - got, 0);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r == 0) {
            m_peerClosed = true;
            break; // end of stream: hand over what came
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            m_error = std::strerror(errno);
            break;
        }
        if (msUntil(deadline) == 0 || !waitFor(m_fd, POLLIN, deadline))
            break;
    }
    return got;
}

size_t TcpClient::bytesQueued() const
{
    int queued = 0;
    if (m_fd < 0 || ::ioctl(m_fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<size_t>(queued);
}

size_t TcpClient::bytesUnsent() const
{
    int unsent = 0;
    if (m_fd < 0 || ::ioctl(m_fd, SIOCOUTQNSD, &unsent) != 0 || unsent < 0)
        return 0;
    return static_cast<size_t>(unsent);
}

void TcpClient::abort()
{
    if (m_fd < 0)
        return;
    // A zero linger time makes the close drop the send queue and reset.
    linger now{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(m_fd);
    m_fd = -1;
}

bool TcpClient::isReset() const
{
    tcp_info info{};
    socklen_t size = sizeof info;
    return m_fd >= 0 && ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE;
}

TcpClient::Ending TcpClient::close(bool graceful, int lingerMs)
{
    if (m_fd < 0)
        return Ending::closed;
    const Ending ending = graceful ? endSending(lingerMs) : Ending::closed;
    // The end in order: what the system still holds is delivered.
    linger inOrder{0, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &inOrder, sizeof inOrder);
    ::close(m_fd);
    m_fd = -1;
    return ending;
}

TcpClient::Ending TcpClient::endSending(int lingerMs, const std::atomic<bool>* cancel)
{
    if (m_fd < 0)
        return Ending::closed;
    // A peer that has read everything may reset instead of closing in
    // order (many cutters do): what decides is whether the reset threw
    // away bytes still queued for it, that is bytes that never left this
    // system. (Its acknowledgements say less: a peer that resets right
    // after its last read leaves the last of them unsent, and one that
    // acknowledged everything may still have dropped it unread.) The count
    // stays readable after the reset; our end of stream counts one in it
    // until it has left, and carries no data.
    const auto afterReset = [this](int error, bool endSent) {
        int unsent = -1;
        if (::ioctl(m_fd, SIOCOUTQNSD, &unsent) == 0 && unsent >= 0 && unsent <= (endSent ? 1 : 0))
            return Ending::readAll;
        m_error = std::strerror(error);
        return Ending::failed;
    };
    if (::shutdown(m_fd, SHUT_WR) != 0) {
        const int error = errno;
        int pending = 0;
        socklen_t size = sizeof pending;
        // A reset that came before the end (the system answers "not
        // connected" then, and may keep the reset as the pending error).
        tcp_info info{};
        socklen_t infoSize = sizeof info;
        const bool reset = error == ENOTCONN &&
                           ((::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending != 0) ||
                            (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) == 0 &&
                             info.tcpi_state == TCP_CLOSE));
        if (reset)
            return afterReset(pending != 0 ? pending : ECONNRESET, false);
        m_error = std::strerror(error);
        return Ending::failed;
    }
    Ending ending = Ending::timedOut;
    // The wait counts from the arrival of the last byte: on a slow
    // line what was sent may still be on its way when close begins.
    auto deadline = after(lingerMs);
    int pending = unacknowledged(m_fd);
    char buf[4096];
    for (;;) {
        if (cancel && cancel->load()) {
            // Nothing to drop when the peer has everything.
            const int left = unacknowledged(m_fd);
            if (left >= 0 && left <= 1)
                return Ending::readAll;
            m_error = "stopped";
            return Ending::failed;
        }
        if (!waitFor(m_fd, POLLIN, std::min(deadline, after(200)))) {
            if (Clock::now() >= deadline)
                break;
            const int left = unacknowledged(m_fd);
            if (left >= 0 && pending > left)
                deadline = after(lingerMs);
            pending = left;
            continue;
        }
        ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
        if (r == 0) {
            ending = Ending::closed; // the peer has closed as well
            break;
        }
        if (r < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            if (error == ECONNRESET) {
                ending = afterReset(error, true);
                break;
            }
            m_error = std::strerror(error);
            ending = Ending::failed;
            break;
        }
        if (msUntil(deadline) == 0)
            break;
    }
    return ending;
}

TcpClient::Ending TcpClient::deliver(int stallMs, int closeMs, const std::function<bool()>& stop)
{
    if (m_fd < 0)
        return Ending::closed;
    // Our end of stream counts one in the queue until it has left, and
    // carries no data.
    constexpr int endOfStream = 1;
    if (::shutdown(m_fd, SHUT_WR) != 0 && !isReset()) {
        m_error = std::strerror(errno);
        return Ending::failed;
    }
    auto deadline = after(stallMs);
    int pending = unacknowledged(m_fd);
    bool peerEnded = false;
    bool allLeft = false;
    char buf[4096];
    for (;;) {
        const int left = unacknowledged(m_fd);
        if (isReset()) {
            // A reset after every byte was sent took the job whole; one that
            // threw bytes away that never left did not.
            int unsent = -1;
            if (::ioctl(m_fd, SIOCOUTQNSD, &unsent) == 0 && unsent >= 0 && unsent <= endOfStream)
                return Ending::readAll;
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size);
            m_error = std::strerror(error != 0 ? error : ECONNRESET);
            return Ending::failed;
        }
        if (!allLeft && left >= 0 && left <= endOfStream) {
            // Everything has left; the peer may still end the connection
            // itself a moment later.
            allLeft = true;
            deadline = after(closeMs);
        }
        if (allLeft && (peerEnded || Clock::now() >= deadline || (stop && stop())))
            return Ending::readAll;
        if (!allLeft) {
            if (stop && stop()) {
                m_error = "stopped";
                return Ending::failed;
            }
            if (left >= 0 && pending > left)
                deadline = after(stallMs);
            pending = left;
            if (Clock::now() >= deadline) {
                m_error = "time-out while the peer took no data";
                return Ending::timedOut;
            }
        }
        // What the peer still sends is read and dropped (its end of stream
        // once: the wait then looks at errors and hang-ups only).
        pollfd p{m_fd, static_cast<short>(peerEnded ? 0 : POLLIN), 0};
        const int ready = ::poll(&p, 1, std::min(msUntil(deadline), 200));
        if (ready > 0 && (p.revents & POLLIN) && !peerEnded) {
            const ssize_t r = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (r == 0)
                peerEnded = true;
        }
        if (ready > 0 && peerEnded && (p.revents & (POLLERR | POLLHUP)) && !isReset())
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing to wait on but the count
    }
}

} // namespace trv::platform

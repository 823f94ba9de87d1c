/*
 * Plays the device end of a line on its own thread: it takes bytes from one host at a time,
 * records them with their arrival times, sends replies to known queries, and can stall, close or
 * reset at a chosen point. Test threads change the shared state under m_mutex and write to a wake
 * pipe so that the poll loop in run notices; the loop reports back through m_changed. The TCP and
 * pty variants supply the opening and closing of connections. Their constructors call start last
 * and their destructors call stop first, because the thread uses their descriptors.
 */
#include "tests/support/fake_cutter.h"

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace trv::test {

FakeCutter::FakeCutter()
{
    // The fake writes answers to hosts that may have gone; that must not end the
    // test program.
    ::signal(SIGPIPE, SIG_IGN);
    // Non-blocking at both ends: wake must not hang on a full pipe, and the loop that drains it
    // ends when it is empty.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("fake cutter: pipe failed");
}

FakeCutter::~FakeCutter()
{
    // The variants have already stopped the thread in their own destructors; a second stop finds
    // nothing to join. The pipe may be closed only once the thread has ended.
    stop();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void FakeCutter::start()
{
    // Set before the thread exists, so no lock is needed. A variant that has its line from the
    // beginning counts it as the first connection.
    m_conn = initialConnection();
    if (m_conn >= 0)
        m_connections = 1;
    m_thread = std::thread([this] { run(); });
}

void FakeCutter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Without this the thread could sit in poll for up to a second before seeing m_stop.
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void FakeCutter::wake()
{
    // The result can be ignored: if the pipe is full, a wake-up is already waiting in it.
    char c = 1;
    (void)!::write(m_wake[1], &c, 1);
}

void FakeCutter::answer(const std::string& query, const std::string& reply)
{
    std::lock_guard lock(m_mutex);
    m_rules.emplace_back(query, reply);
}

void FakeCutter::send(const std::string& bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // Only queued here; the loop does the writing, and holds the bytes while no host is
        // connected.
        m_outgoing += bytes;
    }
    wake();
}

void FakeCutter::stallAfter(size_t count)
{
    std::lock_guard lock(m_mutex);
    m_fault = Fault::stall;
    // Counts the bytes received since the fake was made, across connections. The fault is checked
    // after a read, so a count already passed strikes at the next one.
    m_faultAt = count;
}

void FakeCutter::stallOn(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_stallText = text;
}

void FakeCutter::resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_stalled = false;
        m_stallText.clear();
        // A pending close or reset stays armed; only a stall is called off.
        if (m_fault == Fault::stall)
            m_fault = Fault::none;
    }
    wake();
}

void FakeCutter::closeAfter(size_t count)
{
    std::lock_guard lock(m_mutex);
    m_fault = Fault::close;
    m_faultAt = count;
}

void FakeCutter::failAfter(size_t count)
{
    std::lock_guard lock(m_mutex);
    m_fault = Fault::fail;
    m_faultAt = count;
}

void FakeCutter::disconnect(bool hard)
{
    {
        std::lock_guard lock(m_mutex);
        // 2 asks for a reset, 1 for an orderly close. The loop thread does the closing and sets
        // this back to 0, which the wait below looks for, giving up after ten seconds.
        m_disconnect = hard ? 2 : 1;
    }
    wake();
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_disconnect == 0; });
}

std::string FakeCutter::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

size_t FakeCutter::waitingInput() const
{
    std::lock_guard lock(m_mutex);
    // Bytes the kernel holds that the loop has not read yet, so this grows while the fake is
    // stalled and the host keeps writing.
    int n = 0;
    if (m_conn < 0 || ::ioctl(m_conn, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return static_cast<size_t>(n);
}

std::chrono::steady_clock::time_point FakeCutter::arrivalOf(size_t offset) const
{
    std::lock_guard lock(m_mutex);
    // Each entry pairs the total received after a read with its time, in rising order, so the
    // first total above offset belongs to the read that brought that byte. With totals 10 and 25,
    // offset 9 gives the first read and offset 10 the second; offset 25 has not come yet and gives
    // the zero time point.
    auto it = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), offset,
                               [](size_t at, const auto& read) { return at < read.first; });
    return it == m_arrivals.end() ? std::chrono::steady_clock::time_point{} : it->second;
}

bool FakeCutter::waitForBytes(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // count is a total since the start, not since this call, so bytes already received satisfy it
    // at once.
    return m_changed.wait_for(lock, limit, [&] { return m_received.size() >= count; });
}

bool FakeCutter::waitForHostClose(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // Set only when a read finds the host gone, not when the fake ends the connection itself; a
    // new connection clears it.
    return m_changed.wait_for(lock, limit, [&] { return m_hostClosed; });
}

int FakeCutter::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// Called with the mutex held.
void FakeCutter::handleInput(const char* data, size_t n)
{
    m_received.append(data, n);
    m_arrivals.emplace_back(m_received.size(), std::chrono::steady_clock::now());
    m_pending.append(data, n);
    for (;;) {
        // The query that occurs earliest in m_pending is answered first; on a tie the rule added
        // first wins. Erasing through the query's end answers each occurrence once: with rules for
        // "A;" and "B;", the input "xB;A;" gives B's reply, leaves "A;", then gives A's. An
        // unmatched tail stays, so a query split over two reads is still found.
        size_t best = std::string::npos;
        const std::pair<std::string, std::string>* rule = nullptr;
        for (const auto& r : m_rules) {
            // An empty query is skipped; it would match at 0 for ever and this loop would not end.
            size_t at = r.first.empty() ? std::string::npos : m_pending.find(r.first);
            if (at < best) {
                best = at;
                rule = &r;
            }
        }
        if (!rule)
            break;
        m_outgoing += rule->second;
        m_pending.erase(0, best + rule->first.size());
    }
    m_changed.notify_all();
}

void FakeCutter::writeAll(const std::string& bytes)
{
    // Runs without the mutex. Once the thread is started only that thread changes m_conn, so it
    // may read it unlocked; other threads must lock.
    size_t done = 0;
    while (done < bytes.size() && m_conn >= 0) {
        ssize_t w = ::write(m_conn, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The host's buffer is full: wait up to 100 ms for room, then try again.
            pollfd p{m_conn, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        break; // the host has gone; the answer is lost with it
    }
}

void FakeCutter::run()
{
    for (;;) {
        std::string out;
        bool readable;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            if (m_conn >= 0)
                out.swap(m_outgoing); // kept until a host is there to take it
            // A stalled connection is left out of the poll, so its bytes pile up in the kernel
            // until the host's writes block. Replies still go out.
            readable = !m_stalled;
            if (m_disconnect) {
                Fault how = m_disconnect == 2 ? Fault::fail : Fault::close;
                int fd = m_conn;
                m_conn = -1;
                m_disconnect = 0;
                // Closed with the mutex held, so disconnect returns on success only after the line
                // is really down. Without a host fd is -1, which endConnection ignores.
                endConnection(fd, how);
                m_changed.notify_all();
                continue;
            }
        }
        if (!out.empty())
            writeAll(out);

        pollfd fds[3];
        int n = 0;
        fds[n++] = {m_wake[0], POLLIN, 0};
        // An index of -1 means not polled. The listener is watched only while there is no
        // connection, so a second host waits in the backlog until the first has gone.
        const int connIndex = (m_conn >= 0 && readable) ? n : -1;
        if (connIndex >= 0)
            fds[n++] = {m_conn, POLLIN, 0};
        const int listenIndex = (m_conn < 0 && listenFd() >= 0) ? n : -1;
        if (listenIndex >= 0)
            fds[n++] = {listenFd(), POLLIN, 0};

        int r = ::poll(fds, n, 1000);
        if (r < 0 && errno != EINTR)
            return;
        if (r <= 0)
            continue;
        if (fds[0].revents) {
            char buf[64];
            while (::read(m_wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (listenIndex >= 0 && fds[listenIndex].revents) {
            // Negative when the host has already given up; the loop then just goes on listening.
            int c = acceptConnection();
            if (c >= 0) {
                std::lock_guard lock(m_mutex);
                m_conn = c;
                ++m_connections;
                m_hostClosed = false;
                // Half a query from the previous host must not join up with the new host's bytes.
                // m_received and m_arrivals run on across connections.
                m_pending.clear();
            }
        }
        if (connIndex >= 0 && fds[connIndex].revents) {
            char buf[4096];
            size_t want = sizeof buf;
            {
                std::lock_guard lock(m_mutex);
                // Read no further than a pending fault, so that it strikes exactly
                // after its byte count.
                if (m_fault != Fault::none && m_faultAt > m_received.size())
                    want = std::min(want, m_faultAt - m_received.size());
            }
            ssize_t got = ::read(m_conn, buf, want);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            std::unique_lock lock(m_mutex);
            if (got <= 0) {
                // The host has closed (TCP end of stream, or the pty has hung up).
                m_hostClosed = true;
                m_changed.notify_all();
                int fd = m_conn;
                m_conn = -1;
                lock.unlock();
                endConnection(fd, Fault::close);
                continue;
            }
            const size_t before = m_received.size();
            handleInput(buf, static_cast<size_t>(got));
            // The search starts early enough to find text split over two reads: with 10 bytes
            // before and a text of 4, it starts at 7. An occurrence that was complete before this
            // read does not count.
            if (!m_stallText.empty()
                && m_received.find(m_stallText, before >= m_stallText.size() ? before - m_stallText.size() + 1 : 0)
                       != std::string::npos) {
                m_stalled = true;
                m_stallText.clear();
            }
            if (m_fault != Fault::none && m_received.size() >= m_faultAt) {
                Fault f = m_fault;
                if (f == Fault::stall) {
                    m_stalled = true;
                    // Cleared so that the fault strikes once; after resume, reading goes on
                    // normally.
                    m_fault = Fault::none;
                } else {
                    m_fault = Fault::none;
                    int fd = m_conn;
                    m_conn = -1;
                    lock.unlock();
                    endConnection(fd, f);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- TCP

FakeTcpCutter::FakeTcpCutter() : FakeTcpCutter("127.0.0.1", 0) {}

FakeTcpCutter::FakeTcpCutter(const std::string& address, uint16_t port, int receiveBuffer)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        throw std::runtime_error("fake cutter: socket failed");
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listening: the connections taken inherit it.
    if (receiveBuffer > 0)
        ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Loopback addresses only: a test never listens anywhere else.
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 || (ntohl(addr.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("fake cutter: " + address + " is no loopback address");
    // Port 0 lets the system choose a free one; getsockname below reads back which it was.
    addr.sin_port = htons(port);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0)
        throw std::runtime_error("fake cutter: cannot listen on " + address);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    start();
}

FakeTcpCutter::~FakeTcpCutter()
{
    stop();
    ::close(m_listen);
}

int FakeTcpCutter::acceptConnection()
{
    // Non-blocking, because writeAll and the read in run rely on EAGAIN rather than waiting inside
    // the call.
    return ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

void FakeTcpCutter::endConnection(int fd, Fault how)
{
    if (fd < 0)
        return;
    if (how == Fault::fail) {
        linger hard{1, 0}; // close with a reset instead of an orderly end
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(fd);
}

// ---------------------------------------------------------------- pty

FakePtyCutter::FakePtyCutter()
{
    char name[256] = {};
    // Raw mode, so the terminal layer neither echoes bytes nor translates line ends.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("fake cutter: openpty failed");
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // The host opens this path. The fake keeps m_slave open too, so the master does not report a
    // hang-up while no host has it open.
    m_path = name;
    start();
}

FakePtyCutter::~FakePtyCutter()
{
    stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void FakePtyCutter::endConnection(int fd, Fault)
{
    // Closing the cutter end hangs the line up: the host's next write or read fails.
    if (fd >= 0 && fd == m_master) {
        ::close(m_master);
        // Marks it closed, so the destructor does not close the same number again.
        m_master = -1;
    }
}

bool stopEndsAStalledWrite(FakeCutter& cutter, const std::function<void()>& write,
                           const std::function<void()>& stop, std::chrono::milliseconds limit)
{
    // Use a cutter that has received nothing yet, and a write larger than the buffers between the
    // two ends can hold. A smaller one would finish by itself and the result would say nothing
    // about stop.
    cutter.stallAfter(1);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        write();
        done = true;
    });
    // stop is called only once the first byte has arrived, when the write is known to be under
    // way.
    if (cutter.waitForBytes(1))
        stop();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken before resume, so a write that ends only because the cutter reads again counts as a
    // failure.
    const bool endedInTime = done;
    if (!endedInTime)
        cutter.resume();
    // The writer uses locals of this function by reference, so it has to end before they go;
    // resume above lets a write still blocked run out.
    writer.join();
    return endedInTime;
}

} // namespace trv::test

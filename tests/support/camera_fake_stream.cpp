/*
 * A loopback TCP server that plays a network camera, run by one background thread. The thread
 * accepts a client, serves it until the client closes, a script step ends the connection or the
 * camera is destroyed, and only then accepts the next. Calls from the test reach it through fields
 * guarded by one mutex, and a condition variable wakes both gated script steps and tests waiting
 * on the connection counts. Socket waits are cut into short slices, so the thread keeps noticing
 * the stop flag that the destructor sets before joining.
 */
#include "tests/support/camera_fake_stream.h"

#include <opencv2/imgcodecs.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace trv::test {

namespace {

// A listening socket on the first free port of 50000-50009; waits while all
// are taken (parallel test programs), up to half a minute.
int listenOnCameraPort(int& port)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        for (int p = 50000; p <= 50009; ++p) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                throw std::runtime_error("fake camera: no socket");
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(p));
            // Listening is part of the test for a free port: with SO_REUSEADDR, Linux can let two
            // sockets bind the same port while neither listens, and the second listen then fails.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0) {
                port = p;
                return fd;
            }
            ::close(fd);
        }
        // Checked after a full pass, so all ten ports are tried at least once.
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("fake camera: ports 50000-50009 all taken");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

FakeNetworkCamera::FakeNetworkCamera(PictureMaker maker, int jpegQuality)
    : m_maker(std::move(maker)), m_quality(jpegQuality)
{
    if (!m_maker)
        m_maker = [](int) { return cv::Mat(480, 640, CV_8UC3, cv::Scalar(255, 255, 255)); };
    // The socket must exist before the thread starts, because run() polls it at once.
    m_listen = listenOnCameraPort(m_port);
    m_thread = std::thread([this] { run(); });
}

FakeNetworkCamera::~FakeNetworkCamera()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // Join before closing the listening socket, which run() may still be polling.
    m_thread.join();
    ::close(m_listen);
}

std::string FakeNetworkCamera::address() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void FakeNetworkCamera::setPictureMaker(PictureMaker maker)
{
    std::lock_guard lock(m_mutex);
    m_maker = std::move(maker);
}

void FakeNetworkCamera::setScript(std::vector<Step> steps)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(steps);
    // Set even for an empty list, which gives a camera that accepts clients and sends nothing. A
    // connection already being served keeps the script it copied at its start.
    m_scripted = true;
}

void FakeNetworkCamera::proceed()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_proceeds;
    }
    m_changed.notify_all();
}

void FakeNetworkCamera::setFramesPerSecond(double fps)
{
    std::lock_guard lock(m_mutex);
    m_fps = fps;
}

int FakeNetworkCamera::framesSent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

int FakeNetworkCamera::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

int FakeNetworkCamera::clientCloses() const
{
    std::lock_guard lock(m_mutex);
    return m_closes;
}

bool FakeNetworkCamera::waitForClientCloses(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // The count runs from construction, not from this call, so a total already reached returns
    // true at once; false means the limit passed first.
    return m_changed.wait_for(lock, limit, [&] { return m_closes >= count; });
}

bool FakeNetworkCamera::waitForConnections(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_connections >= count; });
}

std::string FakeNetworkCamera::jpeg(const cv::Mat& bgr, int quality)
{
    std::vector<unsigned char> bytes;
    cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return std::string(bytes.begin(), bytes.end());
}

std::string FakeNetworkCamera::frame(const cv::Mat& bgr, int quality)
{
    return "J_S=" + jpeg(bgr, quality) + "J_E;";
}

void FakeNetworkCamera::run()
{
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        pollfd p{m_listen, POLLIN, 0};
        // The timeout brings the loop back to the stop flag when nobody connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The gates count from here: a test that saw the connection may
        // call proceed() before serve() has begun.
        int proceeds = 0;
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
            proceeds = m_proceeds;
        }
        m_changed.notify_all();
        serve(fd, proceeds);
        ::close(fd);
    }
}

bool FakeNetworkCamera::sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
        }
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program. MSG_DONTWAIT may send only part of the bytes, and the
        // loop goes on from there.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// True when the client has closed (checked for up to waitMs).
bool FakeNetworkCamera::peerClosed(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    // Zero bytes means an orderly close. A byte the client did send is read and dropped, and
    // counts as still open.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}

void FakeNetworkCamera::serve(int fd, int proceeds)
{
    auto stopping = [&] {
        std::lock_guard lock(m_mutex);
        return m_stop;
    };
    auto clientClosed = [&] {
        {
            std::lock_guard lock(m_mutex);
            ++m_closes;
        }
        m_changed.notify_all();
    };
    std::vector<Step> script;
    bool scripted;
    {
        std::lock_guard lock(m_mutex);
        script = m_script;
        scripted = m_scripted;
    }
    if (scripted) {
        for (const Step& step : script) {
            if (!sendAll(fd, step.bytes)) {
                clientClosed();
                return;
            }
            // Ending the connection here is the camera's doing, so it isn't counted as a client
            // close. It also comes before the gate, which a step with both flags never reaches.
            if (step.close)
                return;
            if (step.gate) {
                while (true) {
                    {
                        std::unique_lock lock(m_mutex);
                        // Each gate uses up one proceed(). If the count was 2 at connection, the
                        // first gate opens at 3 and the second at 4; calls made early are kept for
                        // later gates. The 20 ms slices leave room to check the socket, which the
                        // condition variable can't watch.
                        if (m_changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_stop || m_proceeds > proceeds; })) {
                            if (m_stop)
                                return;
                            ++proceeds;
                            break;
                        }
                    }
                    if (peerClosed(fd, 0)) {
                        clientClosed();
                        return;
                    }
                }
            }
        }
        while (!stopping()) {
            if (peerClosed(fd, 50)) {
                clientClosed();
                return;
            }
        }
        return;
    }
    auto due = std::chrono::steady_clock::now();
    // The index starts at 0 again for each connection, unlike the total in m_sent.
    for (int index = 0; !stopping(); ++index) {
        PictureMaker maker;
        double fps;
        {
            std::lock_guard lock(m_mutex);
            // Copied so that the maker runs without the lock, and a replacement takes effect from
            // the next frame.
            maker = m_maker;
            fps = m_fps;
        }
        if (fps > 0) {
            // A picture is taken when it is due, not when the client asks.
            due += std::chrono::microseconds(static_cast<long long>(1e6 / fps));
            while (std::chrono::steady_clock::now() < due && !stopping()) {
                if (peerClosed(fd, 5)) {
                    clientClosed();
                    return;
                }
            }
        }
        if (!sendAll(fd, frame(maker(index), m_quality)) || peerClosed(fd, 0)) {
            clientClosed();
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            ++m_sent;
        }
    }
}

} // namespace trv::test

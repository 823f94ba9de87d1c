#include "platform/serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace trv::serial {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throwErrno(const char* what, int err)
{
    throw IOError(std::string(what) + ": " + std::strerror(err));
}

void requireOpen(int fd, const char* what)
{
    if (fd < 0)
        throw PortNotOpenedError(what);
}

bool speedFor(uint32_t baud, speed_t& speed)
{
    struct Rate { uint32_t baud; speed_t speed; };
    static const Rate rates[] = {
        {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
        {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400},
        {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
        {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
        {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
        {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
        {4000000, B4000000},
    };
    for (const Rate& r : rates) {
        if (r.baud == baud) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

// How often a wait for a cutter that holds the line off looks at the cancel flag.
constexpr int kCancelSliceMs = 100;

// Milliseconds left until the deadline, at least 0.
int msLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// Waits for the events on fd; false when the time ran out. A negative wait has no
// limit. Hang-up and errors count as ready so that the next read or write reports them.
bool waitFor(int fd, short events, int waitMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, waitMs);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            throwErrno("Serial::poll", errno);
    }
}

} // namespace

Serial::Serial() = default;

Serial::~Serial()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void Serial::open(bool keepLineSettings)
{
    if (m_fd >= 0)
        close();
    if (m_port.empty())
        throw IOError("Serial::open: no port name");
    // Non-blocking, so that every wait runs under our own time-outs; no
    // controlling terminal, so that a hang-up never signals the program.
    int fd = ::open(m_port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throwErrno("Serial::open", errno);
    m_fd = fd;
    try {
        reconfigure(keepLineSettings);
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
}

void Serial::close()
{
    if (m_fd < 0)
        return;
    int fd = m_fd;
    m_fd = -1;
    // Linux releases the descriptor even when close reports an error.
    if (::close(fd) != 0 && errno != EINTR)
        throwErrno("Serial::close", errno);
}

void Serial::reconfigure(bool keepLineSettings)
{
    requireOpen(m_fd, "Serial::reconfigure");
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        throwErrno("Serial::open (not a terminal?)", errno);

    // Raw mode whatever the line settings: cutter commands and answers are bytes,
    // never lines to edit, echo or translate.
    const termios system = tio;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    if (keepLineSettings) {
        constexpr tcflag_t lineC = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
        constexpr tcflag_t lineI = IXON | IXOFF | IXANY | INPCK;
        tio.c_cflag = (tio.c_cflag & ~lineC) | (system.c_cflag & lineC);
        tio.c_iflag = (tio.c_iflag & ~lineI) | (system.c_iflag & lineI);
        if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
            throwErrno("Serial::reconfigure", errno);
        return;
    }

    speed_t speed;
    if (!speedFor(m_baud, speed))
        throw IOError("Serial::setBaudrate: unsupported baud rate " + std::to_string(m_baud));
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);

    tio.c_cflag &= ~CSIZE;
    switch (m_bytesize) {
    case bytesize_t::fivebits: tio.c_cflag |= CS5; break;
    case bytesize_t::sixbits: tio.c_cflag |= CS6; break;
    case bytesize_t::sevenbits: tio.c_cflag |= CS7; break;
    case bytesize_t::eightbits: tio.c_cflag |= CS8; break;
    }

    tio.c_cflag &= ~(PARENB | PARODD);
    tio.c_iflag &= ~(INPCK | ISTRIP);
    if (m_parity == parity_t::odd)
        tio.c_cflag |= PARENB | PARODD;
    else if (m_parity == parity_t::even)
        tio.c_cflag |= PARENB;

    if (m_stopbits == stopbits_t::two)
        tio.c_cflag |= CSTOPB;
    else
        tio.c_cflag &= ~CSTOPB;

    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (m_flow == flowcontrol_t::hardware)
        tio.c_cflag |= CRTSCTS;
    else if (m_flow == flowcontrol_t::software)
        tio.c_iflag |= IXON | IXOFF;

    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        throwErrno("Serial::reconfigure", errno);
}

size_t Serial::read(uint8_t* buffer, size_t size)
{
    requireOpen(m_fd, "Serial::read");
    if (size == 0)
        return 0;
    const uint64_t total = uint64_t(m_timeout.readConstant) + uint64_t(m_timeout.readMultiplier) * size;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::min<uint64_t>(total, 1ull << 30));
    size_t got = 0;
    for (;;) {
        ssize_t r = ::read(m_fd, buffer + got, size - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
            if (got == size)
                return got;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throwErrno("Serial::read", errno);
        if (r == 0) {
            // With VMIN 0 a read gives 0 both for "nothing yet" and after a hang-up
            // (adapter unplugged, other end gone); poll tells them apart.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                if (p.revents & (POLLHUP | POLLERR)) {
                    if (got > 0)
                        return got; // hand over what came; the next read reports it
                    throwErrno("Serial::read", EIO);
                }
                if (p.revents & POLLIN)
                    continue; // data came just now
            }
        }
        // Nothing more at the moment: wait within the time-outs.
        int wait = msLeft(deadline);
        if (got > 0 && m_timeout.interByte != Timeout::max())
            wait = std::min<int64_t>(wait, m_timeout.interByte);
        if (wait <= 0 || !waitFor(m_fd, POLLIN, wait))
            return got;
    }
}

size_t Serial::write(const uint8_t* data, size_t size, const std::atomic<bool>* cancel)
{
    requireOpen(m_fd, "Serial::write");
    const uint64_t total = uint64_t(m_timeout.writeConstant) + uint64_t(m_timeout.writeMultiplier) * size;
    const bool limited = total > 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::min<uint64_t>(total, 1ull << 30));
    size_t done = 0;
    while (done < size) {
        ssize_t r = ::write(m_fd, data + done, size - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throwErrno("Serial::write", errno);
        // The output buffer is full (the cutter holds us off): wait for room,
        // in slices when a stop may come.
        if (cancel && cancel->load())
            break;
        int wait = limited ? msLeft(deadline) : -1;
        if (wait == 0)
            break;
        if (cancel)
            wait = wait < 0 ? kCancelSliceMs : std::min(wait, kCancelSliceMs);
        if (!waitFor(m_fd, POLLOUT, wait) && !cancel)
            break;
    }
    return done;
}

bool Serial::flush(const std::atomic<bool>* cancel)
{
    requireOpen(m_fd, "Serial::flush");
    if (!cancel) {
        while (::tcdrain(m_fd) != 0) {
            if (errno != EINTR)
                throwErrno("Serial::flush", errno);
        }
        return true;
    }
    // tcdrain cannot be interrupted by a stop: watch the output queue instead.
    for (;;) {
        int queued = 0;
        if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0)
            throwErrno("Serial::flush", errno);
        if (queued <= 0)
            return true;
        if (cancel->load())
            return false;
        // About the time the queued bytes take on the line (ten bits each),
        // so that a short command costs no extra wait; at most one slice, so
        // that a stop is seen.
        const uint64_t lineMs = uint64_t(queued) * 10u * 1000u / std::max<uint32_t>(m_baud, 50);
        ::usleep(static_cast<useconds_t>(std::clamp<uint64_t>(lineMs, 1, kCancelSliceMs)) * 1000);
    }
}

void Serial::discardOutput()
{
    requireOpen(m_fd, "Serial::discardOutput");
    if (::tcflush(m_fd, TCOFLUSH) != 0)
        throwErrno("Serial::discardOutput", errno);
}

void Serial::flushInput()
{
    requireOpen(m_fd, "Serial::flushInput");
    if (::tcflush(m_fd, TCIFLUSH) != 0)
        throwErrno("Serial::flushInput", errno);
}

void Serial::setBaudrate(uint32_t baud)
{
    m_baud = baud;
    if (m_fd >= 0)
        reconfigure();
}

void Serial::setBytesize(bytesize_t size)
{
    m_bytesize = size;
    if (m_fd >= 0)
        reconfigure();
}

void Serial::setParity(parity_t parity)
{
    m_parity = parity;
    if (m_fd >= 0)
        reconfigure();
}

void Serial::setStopbits(stopbits_t stopbits)
{
    m_stopbits = stopbits;
    if (m_fd >= 0)
        reconfigure();
}

void Serial::setFlowcontrol(flowcontrol_t flow)
{
    m_flow = flow;
    if (m_fd >= 0)
        reconfigure();
}

void Serial::setRTSCTSDTRDSR(bool rts, bool cts, bool dtr, bool dsr)
{
    requireOpen(m_fd, "Serial::setRTS");
    int lines = 0;
    if (rts)
        lines |= TIOCM_RTS;
    if (cts)
        lines |= TIOCM_CTS;
    if (dtr)
        lines |= TIOCM_DTR;
    if (dsr)
        lines |= TIOCM_DSR;
    // Pseudo-terminals and some adapters refuse this; the lines are a wish.
    (void)::ioctl(m_fd, TIOCMSET, &lines);
}

} // namespace trv::serial

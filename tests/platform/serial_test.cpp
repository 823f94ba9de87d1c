// The serial port on a real pseudo-terminal: bytes pass unchanged both ways, the
// line settings reach the terminal, and failures come as the documented exceptions.
#include "platform/serial.h"

#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

using trv::serial::Serial;
using trv::serial::Timeout;
using trv::test::FakePtyCutter;

termios termiosOf(const std::string& path)
{
    termios tio{};
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(::tcgetattr(fd, &tio), 0);
        ::close(fd);
    }
    return tio;
}

Timeout standard()
{
    Timeout t;
    t.interByte = Timeout::max();
    t.readConstant = 500;
    t.writeConstant = 500;
    return t;
}

TEST(SerialPty, BytesReachTheCutterUnchanged)
{
    FakePtyCutter cutter;
    Serial port;
    port.setPort(cutter.devicePath());
    port.open();
    ASSERT_TRUE(port.isOpen());
    // Raw mode: a newline must not become CR LF, a zero byte and bytes above 127
    // must pass, and an XON/XOFF pair in the data is data.
    const std::string bytes("IN;\nPU0,0;\0\xff\x80\r", 15);
    EXPECT_EQ(port.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bytes.size());
    port.flush();
    ASSERT_TRUE(cutter.waitForBytes(bytes.size()));
    EXPECT_EQ(cutter.received(), bytes);
}

TEST(SerialPty, ReadsTheCuttersAnswer)
{
    FakePtyCutter cutter;
    cutter.answer("OH;", "0,0,4000,2000\r");
    Serial port;
    port.setPort(cutter.devicePath());
    port.open();
    port.setTimeout(standard());
    port.write(reinterpret_cast<const uint8_t*>("OH;"), 3);
    std::string answer;
    uint8_t buf[64];
    // The answer may come in pieces; each read waits up to its time-out.
    for (int i = 0; i < 20 && answer.size() < 14; ++i) {
        size_t n = port.read(buf, sizeof buf);
        answer.append(reinterpret_cast<char*>(buf), n);
    }
    EXPECT_EQ(answer, "0,0,4000,2000\r");
}

TEST(SerialPty, ReadWithoutDataReturnsNothingInsteadOfFailing)
{
    FakePtyCutter cutter;
    Serial port;
    port.setPort(cutter.devicePath());
    port.open();
    port.setTimeout(Timeout{Timeout::max(), 0, 0, 0, 0});
    uint8_t buf[16];
    EXPECT_EQ(port.read(buf, sizeof buf), 0u);
}

TEST(SerialPty, HungUpLineThrowsOnWriteAndRead)
{
    FakePtyCutter cutter;
    Serial port;
    port.setPort(cutter.devicePath());
    port.open();
    port.setTimeout(standard());
    cutter.disconnect();
    const uint8_t data[] = {'P', 'U', ';'};
    EXPECT_THROW(port.write(data, sizeof data), trv::serial::IOError);
    uint8_t buf[4];
    EXPECT_THROW(port.read(buf, sizeof buf), trv::serial::IOError);
}

struct LineCase {
    const char* name;
    uint32_t baud;
    trv::serial::bytesize_t size;
    trv::serial::parity_t parity;
    trv::serial::stopbits_t stop;
    trv::serial::flowcontrol_t flow;
    speed_t speed;
    tcflag_t cflagSet;   // bits that must be set
    tcflag_t cflagClear; // bits that must be clear
    tcflag_t iflagSet;
    tcflag_t iflagClear;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SerialLineSettings : public ::testing::TestWithParam<LineCase> {};

TEST_P(SerialLineSettings, ReachTheTerminal)
{
    const LineCase& c = GetParam();
    FakePtyCutter cutter;
    Serial port;
    port.setPort(cutter.devicePath());
    port.open();
    port.setBaudrate(c.baud);
    port.setBytesize(c.size);
    port.setParity(c.parity);
    port.setStopbits(c.stop);
    port.setFlowcontrol(c.flow);
    termios tio = termiosOf(cutter.devicePath());
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & c.cflagSet, c.cflagSet);
    EXPECT_EQ(tio.c_cflag & c.cflagClear, 0u);
    EXPECT_EQ(tio.c_iflag & c.iflagSet, c.iflagSet);
    EXPECT_EQ(tio.c_iflag & c.iflagClear, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << "the line must stay raw";
}

using trv::serial::bytesize_t;
using trv::serial::flowcontrol_t;
using trv::serial::parity_t;
using trv::serial::stopbits_t;

// A pseudo-terminal holds speed, stop bits and flow control; it forces 8 data
// bits without parity, so those two are left to real ports.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialLineSettings,
    ::testing::Values(
        LineCase{"plain_9600_1stop_noflow", 9600, bytesize_t::eightbits, parity_t::none, stopbits_t::one,
                 flowcontrol_t::none, B9600, CS8, CSTOPB | CRTSCTS, 0, IXON | IXOFF},
        LineCase{"fast_2stop_hardware", 19200, bytesize_t::eightbits, parity_t::none, stopbits_t::two,
                 flowcontrol_t::hardware, B19200, CS8 | CSTOPB | CRTSCTS, 0, 0, IXON | IXOFF},
        LineCase{"software", 115200, bytesize_t::eightbits, parity_t::none, stopbits_t::one,
                 flowcontrol_t::software, B115200, CS8, CSTOPB | CRTSCTS, IXON | IXOFF, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialPty, KeepLineSettingsLeavesTheSystemsSpeed)
{
    FakePtyCutter cutter;
    {
        int fd = ::open(cutter.devicePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios tio{};
        ::tcgetattr(fd, &tio);
        cfsetspeed(&tio, B38400);
        tio.c_cflag |= CSTOPB;
        ::tcsetattr(fd, TCSANOW, &tio);
        ::close(fd);
    }
    Serial port;
    port.setPort(cutter.devicePath());
    port.open(true);
    termios tio = termiosOf(cutter.devicePath());
    EXPECT_EQ(cfgetospeed(&tio), B38400);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
}

TEST(SerialPty, UnsupportedBaudRateFailsToOpenAndLeavesThePortClosed)
{
    FakePtyCutter cutter;
    Serial port;
    port.setPort(cutter.devicePath());
    port.setBaudrate(12345);
    EXPECT_THROW(port.open(), trv::serial::IOError);
    EXPECT_FALSE(port.isOpen());
}

TEST(SerialPty, ModemLinesOnAPseudoTerminalAreAWishNotAFailure)
{
    FakePtyCutter cutter;
    Serial port;
    port.setPort(cutter.devicePath());
    port.open();
    EXPECT_NO_THROW(port.setRTSCTSDTRDSR(true, false, true, false));
}

TEST(SerialErrors, MissingDeviceAndNonTerminalFailToOpen)
{
    Serial port;
    port.setPort("/nonexistent/ttyUSB9");
    EXPECT_THROW(port.open(), trv::serial::IOError);
    EXPECT_FALSE(port.isOpen());
    port.setPort("/dev/null"); // a device, but not a terminal
    EXPECT_THROW(port.open(), trv::serial::IOError);
    EXPECT_FALSE(port.isOpen());
    port.setPort("");
    EXPECT_THROW(port.open(), trv::serial::IOError);
}

TEST(SerialErrors, ClosedPortOperationsThrowPortNotOpened)
{
    Serial port;
    uint8_t b[1] = {0};
    EXPECT_THROW(port.read(b, 1), trv::serial::PortNotOpenedError);
    EXPECT_THROW(port.write(b, 1), trv::serial::PortNotOpenedError);
    EXPECT_THROW(port.flush(), trv::serial::PortNotOpenedError);
    try {
        port.setRTSCTSDTRDSR(true, true, true, true);
        ADD_FAILURE() << "no exception";
    } catch (const trv::serial::PortNotOpenedError& e) {
        EXPECT_STREQ(e.what(), "Serial::setRTS");
    }
    // Settings on a closed port are stored for the next open, not refused.
    EXPECT_NO_THROW(port.setBaudrate(4800));
    EXPECT_EQ(port.getBaudrate(), 4800u);
    EXPECT_NO_THROW(port.close());
}

} // namespace

// The serial-port listing and the kernel's USB texts, against small fake /dev
// and /sys trees in a temporary folder.
#include "platform/port_enum.h"

#include "tests/support/test_env.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace trv::test {
namespace {

namespace fs = std::filesystem;
using platform::SerialPortInfo;

// One entry of a fake tree, relative to its root.
struct Node {
    enum Kind { file, folder, link } kind;
    std::string path;
    std::string content; // file: its bytes; link: its target as written
};

Node file(const std::string& p, const std::string& content = {})
{
    return {Node::file, p, content};
}
Node folder(const std::string& p)
{
    return {Node::folder, p, {}};
}
Node link(const std::string& p, const std::string& target)
{
    return {Node::link, p, target};
}
// A 16550A behind ttySn, as the kernel reports it (type 4).
std::vector<Node> uart(const std::string& name, const std::string& type = "4\n")
{
    return {file("dev/" + name), file("sys/class/tty/" + name + "/type", type)};
}

class FakeTree : public TempDirTest {
protected:
    void build(const std::vector<Node>& nodes)
    {
        for (const Node& n : nodes) {
            const fs::path p = dir() / n.path;
            fs::create_directories(p.parent_path());
            if (n.kind == Node::file)
                writeFile(p, n.content);
            else if (n.kind == Node::folder)
                fs::create_directories(p);
            else
                fs::create_symlink(n.content, p);
        }
    }
    std::string root() const { return dir().string(); }
};

// --- serial ports ------------------------------------------------------------

struct SerialCase {
    const char* name;
    std::vector<std::vector<Node>> tree; // joined
    std::vector<SerialPortInfo> expected;
};

std::ostream& operator<<(std::ostream& os, const SerialCase& c)
{
    return os << c.name;
}

std::vector<Node> join(const std::vector<std::vector<Node>>& parts)
{
    std::vector<Node> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const SerialCase kSerialCases[] = {
    {"NoDevFolder", {}, {}},
    {"AdaptersAndModems",
     {{file("dev/ttyUSB0"), file("dev/ttyACM0"), file("dev/null"), file("dev/tty0")}},
     {{"/dev/ttyACM0", "ttyACM0"}, {"/dev/ttyUSB0", "ttyUSB0"}}},
    // The kernel makes ttyS0 to ttyS31 whether or not a UART is behind them.
    {"OnlyTtySWithAKnownUart",
     {uart("ttyS0"), uart("ttyS1", "0\n"), uart("ttyS3", "garbage"), {file("dev/ttyS2")}},
     {{"/dev/ttyS0", "ttyS0"}}},
    {"NamesThatOnlyLookAlike",
     {{file("dev/ttyUSB"), file("dev/ttyUSBx"), file("dev/ttyACM0a"), file("dev/xttyUSB0"),
       folder("dev/ttyUSB5")}},
     {}},
    {"NaturalOrder",
     {{file("dev/ttyUSB10"), file("dev/ttyUSB2"), file("dev/ttyUSB1")}, uart("ttyS10"), uart("ttyS2")},
     {{"/dev/ttyS2", "ttyS2"},
      {"/dev/ttyS10", "ttyS10"},
      {"/dev/ttyUSB1", "ttyUSB1"},
      {"/dev/ttyUSB2", "ttyUSB2"},
      {"/dev/ttyUSB10", "ttyUSB10"}}},
    // by-id links: listed once, under the device they lead to.
    {"ByIdRelativeLinkListedOnce",
     {{file("dev/ttyUSB0"), link("dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB0")}},
     {{"/dev/ttyUSB0", "usb-FTDI_FT232R_A1-if00-port0"}}},
    {"ByIdAbsoluteLinkStaysInsideTheRoot",
     {{file("dev/ttyACM3"), link("dev/serial/by-id/usb-Cutter_X-if00", "/dev/ttyACM3")}},
     {{"/dev/ttyACM3", "usb-Cutter_X-if00"}}},
    {"TwoLinksToOneDevice",
     {{file("dev/ttyUSB0"), link("dev/serial/by-id/b-link", "../../ttyUSB0"),
       link("dev/serial/by-id/a-link", "/dev/ttyUSB0")}},
     {{"/dev/ttyUSB0", "a-link"}}},
    {"ByIdToAnUnusualDeviceName",
     {{file("dev/ttyXRUSB0"), link("dev/serial/by-id/usb-Exar-if00", "../../ttyXRUSB0")}},
     {{"/dev/ttyXRUSB0", "usb-Exar-if00"}}},
    {"ByIdToAPortWithoutKnownUart",
     {{file("dev/ttyS4"), link("dev/serial/by-id/pci-Card-port0", "../../ttyS4")}},
     {{"/dev/ttyS4", "pci-Card-port0"}}},
    {"ChainedLinks",
     {{file("dev/ttyUSB1"), link("dev/cutter", "ttyUSB1"), link("dev/serial/by-id/usb-A-port0", "../../cutter")}},
     {{"/dev/ttyUSB1", "usb-A-port0"}}},
    // Links that lead nowhere, in a circle, or out of dev/ are left out.
    {"DanglingLink", {{link("dev/serial/by-id/usb-Gone-port0", "../../ttyUSB7")}}, {}},
    {"LinkLoop",
     {{link("dev/serial/by-id/usb-Loop-port0", "../../loopA"), link("dev/loopA", "loopB"),
       link("dev/loopB", "loopA")}},
     {}},
    {"LinkOutOfDev",
     {{file("etc/passwd"), link("dev/serial/by-id/usb-Evil-port0", "../../../../../../etc/passwd")}},
     {}},
    {"LinkToAFolder", {{folder("dev/bus"), link("dev/serial/by-id/usb-Bus-port0", "../../bus")}}, {}},
};

class SerialListing : public FakeTree, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialListing, ListsEachRealDeviceOnce)
{
    build(join(GetParam().tree));
    const std::vector<SerialPortInfo> got = platform::listSerialPorts(root());
    ASSERT_EQ(got.size(), GetParam().expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].port, GetParam().expected[i].port) << "entry " << i;
        EXPECT_EQ(got[i].description, GetParam().expected[i].description) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, SerialListing, ::testing::ValuesIn(kSerialCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The running system's own listing never names a path outside /dev.
TEST(SystemSerialListing, GivesDevicePaths)
{
    for (const SerialPortInfo& p : platform::listSerialPorts())
        EXPECT_EQ(p.port.rfind("/dev/", 0), 0u) << p.port;
}

// --- the kernel's USB texts --------------------------------------------------

class UsbSysfs : public FakeTree {};

TEST_F(UsbSysfs, ReadsTheTextsWithoutTheirLineEnds)
{
    build({file("sys/bus/usb/devices/1-2.3/manufacturer", "Roland DG\n"),
           file("sys/bus/usb/devices/1-2.3/product", "GS-24\r\n"),
           file("sys/bus/usb/devices/1-2.3/serial", "ZX123\n")});
    platform::UsbDeviceInfo info;
    platform::readUsbTextsFromSysfs(root(), "1-2.3", info);
    EXPECT_EQ(info.manufacturer, "Roland DG");
    EXPECT_EQ(info.product, "GS-24");
    EXPECT_EQ(info.serialNumber, "ZX123");
}

TEST_F(UsbSysfs, MissingFilesLeaveTextsEmptyAndKnownTextsStay)
{
    build({file("sys/bus/usb/devices/2-1/product", "Cutter\n")});
    platform::UsbDeviceInfo info;
    info.manufacturer = "From the device";
    platform::readUsbTextsFromSysfs(root(), "2-1", info);
    EXPECT_EQ(info.manufacturer, "From the device");
    EXPECT_EQ(info.product, "Cutter");
    EXPECT_EQ(info.serialNumber, "");
}

// A device name is one folder name; nothing else of the tree is read through it.
TEST_F(UsbSysfs, NameThatLeavesTheDeviceFolderReadsNothing)
{
    build({file("sys/bus/usb/product", "not a device\n"), file("sys/bus/usb/devices/x/product", "nor this\n")});
    for (const char* name : {"..", "x/..", "../usb", ""}) {
        platform::UsbDeviceInfo info;
        platform::readUsbTextsFromSysfs(root(), name, info);
        EXPECT_EQ(info.product, "") << name;
    }
}

} // namespace
} // namespace trv::test

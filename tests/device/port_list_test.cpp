// The port list of the cutter setup: serial ports from a fake device tree, USB
// devices from a fake device list, "TCP/IP", and Summa cutters found through
// the connection's (fake) USB calls.
#include "device/port_list.h"

#include "device/com.h"
#include "platform/port_enum.h"

#include "tests/device/com_fake_usb.h"
#include "tests/support/test_env.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {
namespace {

using platform::UsbDeviceInfo;

class FakeUsbList : public platform::UsbDeviceList {
public:
    bool ok = true;
    std::vector<UsbDeviceInfo> devices;
    bool list(std::vector<UsbDeviceInfo>& out) override
    {
        out = ok ? devices : std::vector<UsbDeviceInfo>{};
        return ok;
    }
};

// The USB calls with a set of attached devices; "busy" ones are attached but
// held by another program.
class AttachedUsb : public FakeUsb {
public:
    std::set<std::pair<int, int>> attached, busy;
    OpenResult open(uint16_t vendor, uint16_t product, Handle& handle) override
    {
        ++opens;
        handle = nullptr;
        const std::pair<int, int> ids(vendor, product);
        if (busy.count(ids))
            return OpenResult::openFailed;
        if (!attached.count(ids))
            return OpenResult::notFound;
        handle = device();
        return OpenResult::opened;
    }
};

UsbDeviceInfo usbDevice(int vendor, int product, std::string maker, std::string name,
                        std::string serial = {}, uint8_t deviceClass = 0)
{
    UsbDeviceInfo d;
    d.vendorId = static_cast<uint16_t>(vendor);
    d.productId = static_cast<uint16_t>(product);
    d.manufacturer = std::move(maker);
    d.product = std::move(name);
    d.serialNumber = std::move(serial);
    d.deviceClass = deviceClass;
    return d;
}

class PortList : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        sources.root = dir().string();
        sources.usb = &usbList;
        com.setPortListSources(&sources);
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const COMINFO& c : listPorts(com))
            out.push_back(c.name.ToStdString());
        return out;
    }

    FakeUsbList usbList;
    AttachedUsb usb;
    PortListSources sources;
    Com com{&usb};
};

TEST_F(PortList, NothingAttachedStillListsTcpIp)
{
    const std::vector<COMINFO> ports = listPorts(com);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].name, "TCP/IP");
    EXPECT_EQ(ports[0].deviceType, Com::deviceTcp);
    EXPECT_EQ(ports[0].vendorId, 0);
    EXPECT_EQ(ports[0].extra1, 0);
}

TEST_F(PortList, UsbListThatFailsStillListsTcpIp)
{
    usbList.ok = false;
    usbList.devices = {usbDevice(0x0b4d, 0x110a, "Graphtec", "CE6000")};
    EXPECT_EQ(names(), std::vector<std::string>{"TCP/IP"});
}

TEST_F(PortList, SerialThenUsbThenTcpThenSumma)
{
    writeFile(path("dev/ttyUSB0"), "");
    writeFile(path("dev/ttyS0"), "");
    writeFile(path("sys/class/tty/ttyS0/type"), "4\n");
    usbList.devices = {usbDevice(0x0b4d, 0x110a, "Graphtec", "CE6000-60", "A1")};
    usb.attached = {{2463, 258}};
    const std::vector<COMINFO> ports = listPorts(com);
    ASSERT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports[0].name, "/dev/ttyS0");
    EXPECT_EQ(ports[1].name, "/dev/ttyUSB0");
    EXPECT_EQ(ports[1].deviceType, Com::deviceSerial);
    EXPECT_EQ(ports[1].description, "ttyUSB0");
    EXPECT_EQ(ports[2].name, "usb#vid_0b4d&pid_110a#CE6000-60");
    EXPECT_EQ(ports[2].description, "Graphtec CE6000-60, serial A1");
    EXPECT_EQ(ports[2].deviceType, Com::deviceUsb);
    EXPECT_EQ(ports[2].vendorId, 0x0b4d);
    EXPECT_EQ(ports[2].productId, 0x110a);
    EXPECT_EQ(ports[2].extra1, 0);
    EXPECT_EQ(ports[3].name, "TCP/IP");
    EXPECT_EQ(ports[4].name, "Summa-USB 2");
}

TEST_F(PortList, NoCallbackReportsNothingAndProbesNothing)
{
    usb.attached = {{2463, 256}};
    com.enumeratePorts();
    com.enumerateMacUSB();
    EXPECT_EQ(usb.opens, 0);
}

// The collector gives the connection's own callback back.
TEST_F(PortList, ListingKeepsTheOwnersCallback)
{
    static int calls = 0;
    calls = 0;
    com.portCallback = [](COMINFO*) { ++calls; };
    EXPECT_EQ(listPorts(com).size(), 1u);
    EXPECT_EQ(calls, 0);
    com.enumeratePorts();
    EXPECT_EQ(calls, 1);
}

// --- USB entries -------------------------------------------------------------

struct UsbCase {
    const char* name;
    UsbDeviceInfo device;
    const char* expected; // the entry's name; nullptr: not listed
};

std::ostream& operator<<(std::ostream& os, const UsbCase& c)
{
    return os << c.name;
}

const UsbCase kUsbCases[] = {
    {"ProductName", usbDevice(0x0b4d, 0x110a, "Graphtec", "CE6000-60"), "usb#vid_0b4d&pid_110a#CE6000-60"},
    {"MakerWhenNoProductName", usbDevice(0x1234, 0x0001, "Acme Cutters", ""), "usb#vid_1234&pid_0001#Acme Cutters"},
    {"NoNamesAtAll", usbDevice(0xabcd, 0xef01, "", ""), "usb#vid_abcd&pid_ef01#USB device"},
    {"SummaIsAlsoAUsbEntry", usbDevice(2463, 256, "Summa", "S One"), "usb#vid_099f&pid_0100#S One"},
    // Serial adapters are listed as serial ports; the computer maker's own devices never.
    {"FtdiAdapter", usbDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART"), nullptr},
    {"AppleDevice", usbDevice(0x05ac, 0x8600, "Apple Inc.", "Keyboard"), nullptr},
    {"HubByClass", usbDevice(0x1d6b, 0x0002, "Linux Foundation", "xHCI Host Controller", "", 9), nullptr},
    {"HubByName", usbDevice(0x05e3, 0x0610, "GenesysLogic", "USB2.1 HuB"), nullptr},
    {"LanByName", usbDevice(0x0bda, 0x8153, "Realtek", "USB 10/100/1000 LAN"), nullptr},
    {"SerialByName", usbDevice(0x067b, 0x2303, "Prolific", "USB-SERIAL Controller"), nullptr},
    {"NonAsciiName", usbDevice(0x1111, 0x2222, "Firma", "Schneidplotter Gr\xc3\xb6\xc3\x9f" "e"), nullptr},
    // Names the cutter setup would take for serial or parallel ports.
    {"ComInName", usbDevice(0x2222, 0x0001, "X", "COMPACT CUTTER COM1"), "usb#vid_2222&pid_0001#comPACT CUTTER com1"},
    {"LptInName", usbDevice(0x2222, 0x0002, "X", "LPT Bridge"), "usb#vid_2222&pid_0002#lpt Bridge"},
    {"DevPathInName", usbDevice(0x2222, 0x0003, "X", "Cutter /dev/cu0"), "usb#vid_2222&pid_0003#Cutter -dev-cu0"},
};

class UsbEntries : public PortList, public ::testing::WithParamInterface<UsbCase> {};

TEST_P(UsbEntries, NamedOrLeftOut)
{
    usbList.devices = {GetParam().device};
    const std::vector<COMINFO> ports = listPorts(com);
    std::vector<COMINFO> usbPorts;
    for (const COMINFO& c : ports)
        if (c.deviceType == Com::deviceUsb)
            usbPorts.push_back(c);
    if (!GetParam().expected) {
        EXPECT_TRUE(usbPorts.empty()) << usbPorts[0].name;
        return;
    }
    ASSERT_EQ(usbPorts.size(), 1u);
    const wxString name = usbPorts[0].name;
    EXPECT_EQ(name, GetParam().expected);
    EXPECT_EQ(usbPorts[0].vendorId, GetParam().device.vendorId);
    EXPECT_EQ(usbPorts[0].productId, GetParam().device.productId);
    // What the cutter setup looks for to make a port serial or parallel.
    EXPECT_FALSE(name.Contains("COM") || name.Contains("LPT") || name.Contains("/dev")) << name;
}

INSTANTIATE_TEST_SUITE_P(Devices, UsbEntries, ::testing::ValuesIn(kUsbCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two identical cutters open as one (by vendor and product id): listed once.
TEST_F(PortList, SameNameListedOnce)
{
    usbList.devices = {usbDevice(0x0b4d, 0x110a, "Graphtec", "CE6000", "A1"),
                       usbDevice(0x0b4d, 0x110a, "Graphtec", "CE6000", "B2")};
    EXPECT_EQ(names(), (std::vector<std::string>{"usb#vid_0b4d&pid_110a#CE6000", "TCP/IP"}));
}

// --- Summa cutters -------------------------------------------------------------

struct SummaCase {
    int product;
    const char* expected;
};

class SummaEntries : public PortList, public ::testing::WithParamInterface<SummaCase> {};

TEST_P(SummaEntries, ProductGivesItsUnit)
{
    usb.attached = {{2463, GetParam().product}};
    const std::vector<COMINFO> ports = listPorts(com);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1].name, GetParam().expected);
    EXPECT_EQ(ports[1].deviceType, Com::deviceUsb);
    EXPECT_EQ(ports[1].vendorId, 2463);
    EXPECT_EQ(ports[1].productId, GetParam().product);
    EXPECT_EQ(ports[1].extra1, 1);
    EXPECT_EQ(ports[1].extra2, 1);
    // The probe gives the device back at once.
    EXPECT_EQ(usb.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(Units, SummaEntries,
                         ::testing::Values(SummaCase{256, "Summa-USB 1"}, SummaCase{258, "Summa-USB 2"},
                                           SummaCase{259, "Summa-USB 3"}, SummaCase{260, "Summa-USB 4"}));

TEST_F(PortList, SummaHeldByAnotherProgramIsNotListed)
{
    usb.busy = {{2463, 256}};
    usb.attached = {{2463, 260}};
    EXPECT_EQ(names(), (std::vector<std::string>{"TCP/IP", "Summa-USB 4"}));
}

TEST_F(PortList, SummaUnitsAndProbes)
{
    usb.attached = {{2463, 256}, {2463, 260}};
    EXPECT_TRUE(com.isSummaAvailable(0));
    EXPECT_TRUE(com.isSummaAvailable(1));
    EXPECT_FALSE(com.isSummaAvailable(2));
    EXPECT_TRUE(com.isSummaAvailable(4));
    EXPECT_FALSE(com.isSummaAvailable(5));
    EXPECT_FALSE(com.isSummaAvailable(-1));
    EXPECT_FALSE(com.isUSBVendorFound(2463, 256 + 0x10000)); // no such id on the bus
    EXPECT_FALSE(com.isGraphtecAvailable());
    EXPECT_FALSE(com.isCreationAvailable());
}

} // namespace
} // namespace trv::test

#pragma once
// A port list of our own for the cutter setup's tests: serial devices in a
// fake dev/ tree, USB devices from a fake device list, and Summa cutters that
// answer the connection's (fake) USB open.

#include "device/port_list.h"
#include "platform/port_enum.h"
#include "tests/device/com_fake_usb.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {

class FakeUsbDevices : public platform::UsbDeviceList {
public:
    std::vector<platform::UsbDeviceInfo> devices;
    bool list(std::vector<platform::UsbDeviceInfo>& out) override
    {
        out = devices;
        return true;
    }
    void add(int vendor, int product, const std::string& name)
    {
        platform::UsbDeviceInfo d;
        d.vendorId = static_cast<uint16_t>(vendor);
        d.productId = static_cast<uint16_t>(product);
        d.manufacturer = "Maker";
        d.product = name;
        devices.push_back(d);
    }
};

// The USB calls with a set of attached (vendor, product) pairs.
class AttachedUsbUnits : public FakeUsb {
public:
    std::set<std::pair<int, int>> attached;
    OpenResult open(uint16_t vendor, uint16_t product, Handle& handle) override
    {
        handle = nullptr;
        if (!attached.count({vendor, product}))
            return OpenResult::notFound;
        handle = device();
        return OpenResult::opened;
    }
};

inline void touch(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << bytes;
}

// The ports: /dev/ttyUSB0 and /dev/ttyS0 (a real 16550), one USB cutter,
// "TCP/IP" and the Summa unit 2.
struct PortTree {
    PortListSources sources;
    FakeUsbDevices usbList;
    AttachedUsbUnits usb;

    explicit PortTree(const std::filesystem::path& root)
    {
        touch(root / "dev" / "ttyUSB0", "");
        touch(root / "dev" / "ttyS0", "");
        touch(root / "sys" / "class" / "tty" / "ttyS0" / "type", "4\n");
        usbList.add(0x0b4d, 0x110a, "CE6000-60");
        usb.attached = {{2463, 258}};
        sources.root = root.string();
        sources.usb = &usbList;
    }
};

} // namespace trv::test

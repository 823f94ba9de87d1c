#pragma once
// What the system shows of the ports a cutter may hang on: the serial devices
// under /dev and the attached USB devices. The port list of trv::Com builds its
// entries from these.
//
// Every listing takes the root folder of the system it looks at: "/" on a
// running machine; tests give a folder that holds small dev/ and sys/ trees.
// Paths in the results are always as the running system names them
// ("/dev/ttyUSB0"), never with the root in front.
//
// Failures: a listing that cannot read a folder or a file leaves that entry out;
// nothing throws. Threads: any thread; nothing is shared between calls.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trv::platform {

struct SerialPortInfo {
    std::string port;        // the device as the program opens it: "/dev/ttyUSB0"
    std::string description; // the device's /dev/serial/by-id name when it has one, else its kernel name
};

// The serial ports under root, each device once, in natural order of the device
// path (ttyS2 before ttyS10):
// - the devices that the links of dev/serial/by-id point to (the links are
//   followed inside root; a link that leads nowhere or out of dev/ is left out);
// - dev/ttyUSB* and dev/ttyACM*;
// - those dev/ttyS* for which the kernel knows a UART: sys/class/tty/ttySn/type
//   holds a type other than 0, or, without that file, the serial-info request on
//   the device says so. The kernel makes dozens of ttyS devices whether or not a
//   port is behind them; only these are real.
std::vector<SerialPortInfo> listSerialPorts(const std::string& root = "/");

struct UsbDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t deviceClass = 0;  // bDeviceClass of the device descriptor; 9 is a hub
    std::string manufacturer; // the device's own texts as it reports them (UTF-8); empty when unknown
    std::string product;
    std::string serialNumber;
};

// The attached USB devices.
class UsbDeviceList {
public:
    virtual ~UsbDeviceList() = default;
    // Replaces devices with every attached device, in the system's order; false
    // (and no devices) when the system gives no list (no USB, no access to the bus).
    virtual bool list(std::vector<UsbDeviceInfo>& devices) = 0;

    // libusb-1.0 on a context of its own. The texts come from the kernel's copy
    // under root/sys/bus/usb/devices (readable without access to the device) and,
    // where that has none, from the device's string descriptors when the device
    // can be opened.
    static std::unique_ptr<UsbDeviceList> createSystem(const std::string& root = "/");
};

// Fills the texts of info that are still empty from the kernel's copy of the
// device's descriptors: root/sys/bus/usb/devices/<sysName>/{manufacturer,
// product, serial}. sysName is the kernel's name of the device: the bus number,
// "-" and the port numbers joined by "." ("1-2.3"). Missing files leave the text
// empty; a line end at the end is not part of the text.
void readUsbTextsFromSysfs(const std::string& root, const std::string& sysName, UsbDeviceInfo& info);

} // namespace trv::platform

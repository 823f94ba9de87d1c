// trv::Com: the port list of the cutter setup (serial ports, USB devices, the
// TCP entry and attached Summa cutters) and the USB device probes.

#include "device/port_list.h"

#include "device/com.h"
#include "platform/port_enum.h"
#include "platform/usblib.h"

#include <algorithm>
#include <memory>

namespace trv {

namespace {

// Never listed as USB: FTDI serial adapters (they are listed as serial ports,
// which is how cutters behind them are driven) and the computer maker's own
// devices (keyboards, cameras, card readers).
constexpr int kVendorFtdi = 0x0403;
constexpr int kVendorApple = 0x05AC;
constexpr uint8_t kClassHub = 9;

constexpr int kSummaVendor = 2463;
constexpr int kSummaProducts[] = {256, 258, 259, 260}; // units 1 to 4

// Words in a USB name that say the device is no cutter.
const char* const kSkippedWords[] = {"hub", "lan", "serial"};

bool isPlainAscii(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What the user sees of a USB device besides its name: maker, product and
// serial number as far as the device tells them.
wxString usbDescription(const platform::UsbDeviceInfo& info)
{
    wxString text = wxString::FromUTF8(info.manufacturer);
    if (!info.product.empty())
        text += (text.empty() ? "" : " ") + wxString::FromUTF8(info.product);
    if (!info.serialNumber.empty())
        text += (text.empty() ? "serial " : ", serial ") + wxString::FromUTF8(info.serialNumber);
    return text;
}

// The collector of listPorts; per thread, so that two threads listing at once
// (the setup dialog, a spooler device thread) keep their entries apart.
thread_local std::vector<COMINFO>* t_collected = nullptr;

void collect(COMINFO* entry)
{
    if (!t_collected || !entry)
        return;
    for (const COMINFO& known : *t_collected)
        if (known.name == entry->name)
            return;
    t_collected->push_back(*entry);
}

} // namespace

wxString usbPortName(int vendor, int product, const wxString& label)
{
    wxString safe = label;
    safe.Replace("/", "-");
    safe.Replace("COM", "com");
    safe.Replace("LPT", "lpt");
    return wxString::Format("usb#vid_%04x&pid_%04x#", vendor & 0xffff, product & 0xffff) + safe;
}

std::vector<COMINFO> listPorts(Com& com)
{
    std::vector<COMINFO> entries;
    std::vector<COMINFO>* outer = t_collected;
    void (*callback)(COMINFO*) = com.portCallback;
    t_collected = &entries;
    com.portCallback = &collect;
    com.enumeratePorts();
    com.portCallback = callback;
    t_collected = outer;
    return entries;
}

void Com::enumeratePorts()
{
    if (!portCallback)
        return;
    const PortListSources defaults;
    const PortListSources& sources = m_portListSources ? *m_portListSources : defaults;

    COMINFO entry;
    auto report = [&](const wxString& name, const wxString& description, int type, int vendor, int product,
                      int extra) {
        entry.name = name;
        entry.description = description;
        entry.deviceType = type;
        entry.vendorId = vendor;
        entry.productId = product;
        entry.extra1 = extra;
        entry.extra2 = extra;
        portCallback(&entry);
    };

    for (const platform::SerialPortInfo& port : platform::listSerialPorts(sources.root)) {
        if (!port.port.empty())
            report(wxString(port.port), wxString(port.description), deviceSerial, 0, 0, 0);
    }
    enumerateMacUSB();
    report("TCP/IP", wxString(), deviceTcp, 0, 0, 0);
    if (isGraphtecAvailable())
        report("Graphtec-USB", wxString(), deviceGraphtecUsb, 0, 0, 0);
    for (int unit = 1; unit <= 4; ++unit) {
        if (isSummaAvailable(unit))
            report(wxString::Format("Summa-USB %d", unit), wxString(), deviceUsb, kSummaVendor,
                   kSummaProducts[unit - 1], 1);
    }
}

void Com::enumerateMacUSB()
{
    if (!portCallback)
        return;
    const PortListSources defaults;
    const PortListSources& sources = m_portListSources ? *m_portListSources : defaults;
    std::unique_ptr<platform::UsbDeviceList> system;
    platform::UsbDeviceList* list = sources.usb;
    if (!list) {
        system = platform::UsbDeviceList::createSystem(sources.root);
        list = system.get();
    }
    std::vector<platform::UsbDeviceInfo> devices;
    if (!list->list(devices))
        return;

    COMINFO entry;
    for (const platform::UsbDeviceInfo& device : devices) {
        if (device.vendorId == kVendorFtdi || device.vendorId == kVendorApple || device.deviceClass == kClassHub)
            continue;
        // The product's own name, as the device list of the system shows it.
        std::string label = !device.product.empty() ? device.product : device.manufacturer;
        if (label.empty())
            label = "USB device";
        // The name is stored in the settings and compared as text; a device that
        // names itself outside ASCII is left out rather than stored garbled.
        if (!isPlainAscii(label))
            continue;
        const wxString name = usbPortName(device.vendorId, device.productId, wxString::FromAscii(label.c_str()));
        const wxString lower = name.Lower();
        bool skipped = false;
        for (const char* word : kSkippedWords)
            skipped = skipped || lower.Contains(word);
        if (skipped)
            continue;
        entry.name = name;
        entry.description = usbDescription(device);
        entry.deviceType = deviceUsb;
        entry.vendorId = device.vendorId;
        entry.productId = device.productId;
        entry.extra1 = 0;
        entry.extra2 = 0;
        portCallback(&entry);
    }
}

bool Com::isSummaAvailable(int unit)
{
    if (unit == 0)
        unit = 1;
    if (unit < 1 || unit > 4)
        return false;
    return isUSBVendorFound(kSummaVendor, kSummaProducts[unit - 1]);
}

bool Com::isUSBVendorFound(int vendor, int product)
{
    if (vendor < 0 || vendor > 0xffff || product < 0 || product > 0xffff)
        return false;
    UsbLib::Handle handle = nullptr;
    if (usb()->open(static_cast<uint16_t>(vendor), static_cast<uint16_t>(product), handle) !=
        UsbLib::OpenResult::opened)
        return false;
    if (handle)
        usb()->close(handle);
    return true;
}

} // namespace trv

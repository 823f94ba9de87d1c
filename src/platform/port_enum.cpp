#include "platform/port_enum.h"

#include <libusb.h>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace trv::platform {

namespace fs = std::filesystem;

namespace {

// More link steps than this on the way to one device means a loop.
constexpr int kMaxLinkSteps = 40;
// The kernel's descriptor texts are short; anything longer is not one.
constexpr std::streamsize kMaxTextBytes = 256;

using Parts = std::vector<std::string>;

void appendParts(const std::string& path, Parts& parts)
{
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
}

fs::path joinUnder(const fs::path& root, const Parts& parts)
{
    fs::path p = root;
    for (const std::string& part : parts)
        p /= part;
    return p;
}

// Follows the links on the way to the path given as parts (from root) as the
// running system would, with root standing for "/": an absolute link target
// starts again at root, and ".." never climbs above it. out gets the parts of
// the resolved path. False for a loop.
bool resolveUnder(const fs::path& root, const Parts& parts, Parts& out)
{
    std::deque<std::string> todo(parts.begin(), parts.end());
    out.clear();
    int steps = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(part);
        std::error_code ec;
        const fs::path here = joinUnder(root, out);
        if (!fs::is_symlink(fs::symlink_status(here, ec)))
            continue;
        if (++steps > kMaxLinkSteps)
            return false;
        const fs::path target = fs::read_symlink(here, ec);
        if (ec)
            return false;
        out.pop_back();
        const std::string t = target.string();
        if (!t.empty() && t[0] == '/')
            out.clear();
        Parts next;
        appendParts(t, next);
        todo.insert(todo.begin(), next.begin(), next.end());
    }
    return true;
}

std::string asSystemPath(const Parts& parts)
{
    std::string s;
    for (const std::string& part : parts)
        s += "/" + part;
    return s.empty() ? "/" : s;
}

// "ttyUSB" followed by digits only.
bool isNumbered(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Orders "ttyS2" before "ttyS10": runs of digits compare by value.
bool naturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            // Without leading zeros the longer run is the larger number.
            std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

bool readSmallFile(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(static_cast<size_t>(kMaxTextBytes), '\0');
    in.read(text.data(), kMaxTextBytes);
    text.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

std::string withoutLineEnd(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The kernel knows a UART behind ttySn: its sysfs "type" is not PORT_UNKNOWN (0).
// Without that file (old kernels) the serial-info request answers the same.
bool isRealUart(const fs::path& root, const std::string& name)
{
    std::string text;
    if (readSmallFile(root / "sys/class/tty" / name / "type", text)) {
        text = withoutLineEnd(text);
        int type = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), type);
        return r.ec == std::errc() && type != PORT_UNKNOWN;
    }
    // Non-blocking and without becoming the controlling terminal: the request
    // must neither wait for a carrier nor tie the port to this program.
    const fs::path dev = root / "dev" / name;
    int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

} // namespace

std::vector<SerialPortInfo> listSerialPorts(const std::string& rootText)
{
    const fs::path root = rootText.empty() ? fs::path("/") : fs::path(rootText);
    const fs::path devDir = root / "dev";
    // Keyed by the resolved device path, so that a device reached through a
    // by-id link and under its own name is listed once.
    std::map<std::string, SerialPortInfo> found;

    // A candidate counts when it resolves to an existing non-folder inside dev/.
    auto consider = [&](const Parts& parts, const std::string& description) {
        Parts resolved;
        if (!resolveUnder(root, parts, resolved) || resolved.size() < 2 || resolved[0] != "dev")
            return;
        std::error_code ec;
        const fs::path real = joinUnder(root, resolved);
        if (!fs::exists(real, ec) || fs::is_directory(real, ec))
            return;
        const std::string port = asSystemPath(resolved);
        if (found.count(port))
            return;
        found[port] = SerialPortInfo{port, description};
    };

    std::error_code ec;
    std::vector<std::string> byId;
    for (fs::directory_iterator it(devDir / "serial" / "by-id", ec), end; !ec && it != end; it.increment(ec))
        byId.push_back(it->path().filename().string());
    std::sort(byId.begin(), byId.end());
    for (const std::string& link : byId)
        consider({"dev", "serial", "by-id", link}, link);

    std::vector<std::string> names;
    ec.clear();
    for (fs::directory_iterator it(devDir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), naturalLess);
    for (const std::string& name : names) {
        if (isNumbered(name, "ttyUSB") || isNumbered(name, "ttyACM") ||
            (isNumbered(name, "ttyS") && isRealUart(root, name)))
            consider({"dev", name}, name);
    }

    std::vector<SerialPortInfo> ports;
    ports.reserve(found.size());
    for (auto& entry : found)
        ports.push_back(std::move(entry.second));
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return naturalLess(a.port, b.port); });
    return ports;
}

void readUsbTextsFromSysfs(const std::string& rootText, const std::string& sysName, UsbDeviceInfo& info)
{
    // A name with a separator or ".." could reach files that are not the device's.
    if (sysName.empty() || sysName.find('/') != std::string::npos || sysName == "." || sysName == "..")
        return;
    const fs::path dir = fs::path(rootText.empty() ? "/" : rootText) / "sys/bus/usb/devices" / sysName;
    auto fill = [&](const char* file, std::string& text) {
        std::string read;
        if (text.empty() && readSmallFile(dir / file, read))
            text = withoutLineEnd(read);
    };
    fill("manufacturer", info.manufacturer);
    fill("product", info.product);
    fill("serial", info.serialNumber);
}

namespace {

class LibusbDeviceList final : public UsbDeviceList {
public:
    explicit LibusbDeviceList(std::string root) : m_root(std::move(root)) {}

    bool list(std::vector<UsbDeviceInfo>& devices) override
    {
        devices.clear();
        // A context of our own: listing must not disturb the connections' one.
        libusb_context* ctx = nullptr;
        if (libusb_init(&ctx) != 0)
            return false;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(ctx, &list);
        if (count < 0) {
            libusb_exit(ctx);
            return false;
        }
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(list[i], &desc) != 0)
                continue;
            UsbDeviceInfo info;
            info.vendorId = desc.idVendor;
            info.productId = desc.idProduct;
            info.deviceClass = desc.bDeviceClass;
            readUsbTextsFromSysfs(m_root, sysName(list[i]), info);
            if (needsDescriptors(info, desc))
                readDescriptors(list[i], desc, info);
            devices.push_back(std::move(info));
        }
        libusb_free_device_list(list, 1);
        libusb_exit(ctx);
        return true;
    }

private:
    // "1-2.3" for a device behind ports 2 and 3 of bus 1; "usb1" for the bus's root hub.
    static std::string sysName(libusb_device* dev)
    {
        uint8_t ports[8] = {};
        const int n = libusb_get_port_numbers(dev, ports, static_cast<int>(sizeof ports));
        const std::string bus = std::to_string(libusb_get_bus_number(dev));
        if (n <= 0)
            return "usb" + bus;
        std::string name = bus + "-";
        for (int i = 0; i < n; ++i)
            name += (i ? "." : "") + std::to_string(ports[i]);
        return name;
    }

    static bool needsDescriptors(const UsbDeviceInfo& info, const libusb_device_descriptor& desc)
    {
        return (info.manufacturer.empty() && desc.iManufacturer) || (info.product.empty() && desc.iProduct) ||
               (info.serialNumber.empty() && desc.iSerialNumber);
    }

    // Opening needs access to the device; without it the texts stay empty.
    static void readDescriptors(libusb_device* dev, const libusb_device_descriptor& desc, UsbDeviceInfo& info)
    {
        libusb_device_handle* h = nullptr;
        if (libusb_open(dev, &h) != 0 || !h)
            return;
        auto text = [&](uint8_t index, std::string& out) {
            if (!out.empty() || index == 0)
                return;
            unsigned char buf[256] = {};
            const int n = libusb_get_string_descriptor_ascii(h, index, buf, sizeof buf);
            if (n > 0)
                out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        };
        text(desc.iManufacturer, info.manufacturer);
        text(desc.iProduct, info.product);
        text(desc.iSerialNumber, info.serialNumber);
        libusb_close(h);
    }

    std::string m_root;
};

} // namespace

std::unique_ptr<UsbDeviceList> UsbDeviceList::createSystem(const std::string& root)
{
    return std::make_unique<LibusbDeviceList>(root);
}

} // namespace trv::platform

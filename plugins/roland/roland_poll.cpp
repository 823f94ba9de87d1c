// The Roland media-size poll: the loaded media's width and length, read
// from the cutter over a port object of the plug-in's own (never the host's).
// Network cutters answer byte frames on TCP port 9500, USB cutters vendor
// control transfers, serial cutters "OH;".
//
// The poll answers true only with a real size (width and length above 0);
// every other outcome leaves both values untouched.

#include "plugins/roland/roland_plugin.h"

#include "device/com.h"
#include "plugins/common/host_config.h"
#include "plugins/roland/roland_media_replies.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace trv {

namespace {

// Asks a cutter once for its media size and hands the result back through two references.
// loadConfig refills portSettings from the configuration, pollVinylSize copies them into a Com
// that lives for that one call, and the kind of port then picks pollTcp, pollUsb or pollSerial.
// These return an empty optional when no reply could be read, and the caller's values are written
// after that check. The pauses block the calling thread: about 150 ms for TCP, 200 ms for serial
// and up to 3.2 s for USB, plus the transfers themselves.
void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The spooler's configuration file: ~/.Trelvic_Spooler/config.xml, the
// spooler's data-folder rule (whatever the loading process's name).
wxString spoolerConfigPath()
{
    wxString home = wxGetHomeDir();
    // The separator is added when the home folder lacks one, so "/home/u" and "/home/u/" give the
    // same path.
    if (!home.EndsWith(wxFILE_SEP_PATH))
        home += wxFILE_SEP_PATH;
    return home + ".Trelvic_Spooler" + wxFILE_SEP_PATH + "config.xml";
}

// Up to four replies are looked at, two a round, and the last readable one wins; an unreadable
// reply does not wipe out an earlier size.
std::optional<roland::MediaSize> pollTcp(Com& com)
{
    std::optional<roland::MediaSize> size;
    unsigned char reply[16];
    const auto readReply = [&]() {
        std::memset(reply, 0, sizeof reply);
        const int n = com.readBytes(reply, sizeof reply);
        // A negative count from a failed read must become 0 here, since the cast alone would turn
        // it into a huge length.
        if (auto s = roland::tcpReply(reply, n > 0 ? static_cast<std::size_t>(n) : 0))
            size = s;
    };
    for (int round = 0; round < 2; ++round) {
        com.writeBytes(roland::kFrameA, sizeof roland::kFrameA);
        std::memset(reply, 0, sizeof reply);
        // The answer to the first frame is taken off the connection and dropped, so that readReply
        // does not meet it later.
        com.readBytes(reply, sizeof reply);
        com.writeBytes(roland::kFrameB, sizeof roland::kFrameB);
        pause(25);
        com.writeBytes(roland::kFrameC, sizeof roland::kFrameC);
        pause(25);
        readReply();
        pause(25);
        readReply();
        // An error skips the second round but keeps a size that was already read.
        if (com.isError())
            break;
    }
    return size;
}

std::optional<roland::MediaSize> pollUsb(Com& com)
{
    for (int attempt = 0; attempt < 32; ++attempt) {
        unsigned char data[8] = {};
        // 0x41 is a vendor request from host to interface, and 0xC1 below is the same kind in the
        // other direction, which fills data with the answer.
        com.sendUSBControlTransfer(0x41, 1, 0x4FF8, 0, data, sizeof data, false);
        std::memset(data, 0, sizeof data);
        const int n = com.sendUSBControlTransfer(0xC1, 1, 3, 0, data, sizeof data, false);
        pause(50);
        // A size below 1.0 in either direction counts as no answer yet and is asked for again.
        if (auto size = roland::usbReply(data, n > 0 ? static_cast<std::size_t>(n) : 0);
            size && size->width >= 1.0 && size->length >= 1.0)
            return size;
        pause(50);
    }
    return std::nullopt;
}

// All four requests are sent even after a good reply, and the last readable one is returned.
std::optional<roland::MediaSize> pollSerial(Com& com)
{
    std::optional<roland::MediaSize> size;
    for (int attempt = 0; attempt < 4; ++attempt) {
        com.write(wxS("OH;"));
        pause(50);
        if (auto s = roland::serialReply(com.read()))
            size = s;
    }
    return size;
}

} // namespace

void RolandPlugin::loadConfig(bool fromSpooler)
{
    xml store;
    bool found = false;
    {
        wxLogNull quiet;
        if (fromSpooler) {
            if (store.open(spoolerConfigPath()) && store.traverse(wxS("config"))) {
                do {
                    wxXmlNode* node = store.getCurrentNode();
                    // The name must match exactly, case included; without a match found stays
                    // false and the poll ends early.
                    if (node && node->GetName() == wxS("device") && store.getAttribute(wxS("name")) == spoolerDevice) {
                        found = store.traverse(wxS("device"), wxS("name"), spoolerDevice);
                        break;
                    }
                } while (store.getNext());
            }
        } else {
            found = plugin::openHostConfig(store, plugin::hostConfigPath());
        }
    }
    PortSettings& p = portSettings;
    // These three texts outlive the reset below, while the other settings fall back to their
    // defaults, such as 9600 baud.
    const wxString portName = p.portName, tcpIp = p.tcpIp, tcpPort = p.tcpPort;
    p = PortSettings{};
    p.portName = portName;
    p.tcpIp = tcpIp;
    p.tcpPort = tcpPort;
    p.found = found;
    if (!found)
        return;
    store.get(wxS("PortName"), p.portName);
    store.get(wxS("TcpIp"), p.tcpIp);
    store.get(wxS("TcpPort"), p.tcpPort);
    store.get(wxS("DeviceType"), &p.deviceType);
    store.get(wxS("VendorID"), &p.vendorId);
    store.get(wxS("ProductID"), &p.productId);
    store.get(wxS("Baud"), &p.baud);
    store.get(wxS("Parity"), &p.parity);
    store.get(wxS("Databit"), &p.databits);
    store.get(wxS("Stopbit"), &p.stopbits);
    store.get(wxS("Hardware"), &p.hardware);
    store.get(wxS("UseWindowsSetting"), &p.useWindowsSetting);
    store.get(wxS("UseSpooling"), &p.useSpooling);
    store.get(wxS("Rotate90"), &p.rotate90);
    store.get(wxS("DTR"), &p.dtr);
    store.get(wxS("DSR"), &p.dsr);
    store.get(wxS("RTS"), &p.rts);
    store.get(wxS("CTS"), &p.cts);
}

bool RolandPlugin::pollVinylSize(double& width, double& height, bool fromSpooler)
{
    loadConfig(fromSpooler);
    const PortSettings& p = portSettings;
    // A spooler device the file does not hold has no port to ask.
    if (!p.found)
        return false;
    // The port name can overrule the stored type: "USB001" with device type 0 is polled as type 2.
    const bool usbByName = p.portName.Contains(wxS("USB0")) || p.portName.Contains(wxS("usb#vid"));
    if (p.deviceType != 1 && p.deviceType != 2 && p.deviceType != 6 && !usbByName)
        return false; // no poll road for this kind of port

    Com com(usbLibrary);
    com.setSpooling(p.useSpooling);
    com.setWindowsSetting(p.useWindowsSetting);
    com.setDTR(p.dtr);
    com.setDSR(p.dsr);
    com.setRTS(p.rts);
    com.setCTS(p.cts);
    com.setBaud(p.baud);
    com.setParity(p.parity);
    com.setDatabit(p.databits);
    com.setStopbit(p.stopbits);
    com.setHandshake(p.hardware);
    com.setDeviceType(usbByName ? 2 : p.deviceType);
    com.setVendorID(p.vendorId);
    com.setProductID(p.productId);
    com.setPortName(p.portName);
    com.setTcpIP(p.tcpIp);
    com.setTcpPort(p.tcpPort);
    com.open();
    if (com.isError())
        return false;

    std::optional<roland::MediaSize> size;
    if (com.isTCP()) {
        // The first open used the configured port, so that port must be reachable too before the
        // query moves to 9500.
        com.close();
        com.setTcpPort(wxS("9500"));
        com.open();
        if (!com.isError())
            size = pollTcp(com);
    } else if (com.isUSB()) {
        size = pollUsb(com);
    } else if (com.isCOM()) {
        size = pollSerial(com);
    }
    com.close();
    if (!size)
        return false;
    // With rotate90 a reply of 600 by 1000 is handed out as width 1000 and height 600.
    width = p.rotate90 ? size->length : size->width;
    height = p.rotate90 ? size->width : size->length;
    return true;
}

} // namespace trv

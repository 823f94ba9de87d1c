#pragma once
// The port list of the cutter setup: where trv::Com::enumeratePorts looks, the
// names it gives USB devices, and a helper that collects the whole list.
//
// Names are what the cutter setup stores as PortName and later sorts into a
// device type by the words in them ("COM", "LPT" or "/dev": a serial port;
// "-USB" or "usb#vid": USB). Serial entries are device paths; USB entries never
// carry one of the serial words, whatever the device calls itself.
//
// Threads: the thread that owns the connection; the list blocks it while the
// device folders are read and the USB bus is probed.

#include "device/comminfo.h"

#include <wx/string.h>

#include <string>
#include <vector>

namespace trv {

class Com;
namespace platform {
class UsbDeviceList;
}

// Where a connection's port list looks. Tests point it at a folder with fake
// dev/ and sys/ trees and at a fake USB list; the USB probes of the Summa
// entries use the connection's own USB calls (see the Com constructor).
struct PortListSources {
    std::string root = "/";                  // folder holding dev/ and sys/
    platform::UsbDeviceList* usb = nullptr; // not owned; null: libusb
};

// The name of a USB entry: "usb#vid_%04x&pid_%04x#" and the device's label
// (lower-case hexadecimal ids). In the label every "/" becomes "-" and every
// "COM" and "LPT" is written in lower case, so that no name meant as USB reads
// as a serial or parallel port.
wxString usbPortName(int vendor, int product, const wxString& label);

// Runs com.enumeratePorts with a callback of its own (the connection's callback
// is put back afterwards) and returns copies of the entries, each name once
// (the first entry of a name wins), in the order they were reported.
std::vector<COMINFO> listPorts(Com& com);

} // namespace trv

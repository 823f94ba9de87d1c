#pragma once
// The USB calls the port layer makes, behind an interface so that tests can put a
// fake device behind a trv::Com. createSystem() gives the real one on libusb-1.0's
// default context (initialised on first use, released with the object; libusb
// counts the references, so several objects may live at once).
//
// Threads: one object may be shared by the connections of one thread; libusb's
// own calls are thread-safe, the object keeps no per-call state.

#include <cstdint>
#include <memory>
#include <vector>

namespace trv {

class UsbLib {
public:
    // An open device; null when none. Valid until close().
    using Handle = void*;

    enum class OpenResult {
        opened,       // handle set
        noDeviceList, // the device list could not be had (no USB, no permission on the bus)
        notFound,     // no attached device with the vendor and product id
        openFailed,   // found, but the system refused to open it (permission, busy)
    };

    enum class Status {
        ok,
        timeout,  // the time-out ended the transfer; transferred says how far it got
        stall,    // the endpoint answered with a stall (pipe error); clear its halt
        noDevice, // the device is gone
        error,    // any other failure
    };

    // The part of configuration descriptor 0 the port layer walks.
    struct Endpoint {
        uint8_t address = 0;    // bit 7 set: IN
        uint8_t attributes = 0; // transfer type in bits 0-1 (2 bulk, 3 interrupt)
    };
    struct AltSetting {
        uint8_t interfaceNumber = 0;
        std::vector<Endpoint> endpoints;
    };
    struct Interface {
        std::vector<AltSetting> altSettings;
    };
    struct Config {
        std::vector<Interface> interfaces;
    };

    virtual ~UsbLib() = default;

    // Opens the first attached device with these ids.
    virtual OpenResult open(uint16_t vendor, uint16_t product, Handle& handle) = 0;
    // Reads configuration descriptor 0; false when it cannot be read.
    virtual bool getConfig(Handle handle, Config& config) = 0;
    // Claims the interface, detaching a kernel driver that holds it (printer-class
    // cutters are taken by usblp) and giving it back at release.
    virtual bool claimInterface(Handle handle, int interfaceNumber) = 0;
    virtual void releaseInterface(Handle handle, int interfaceNumber) = 0;
    virtual void close(Handle handle) = 0;

    // One bulk (or interrupt) transfer; the direction follows bit 7 of endpoint.
    // transferred is set in every case.
    virtual Status bulkTransfer(Handle handle, uint8_t endpoint, uint8_t* data, int length,
                                int& transferred, unsigned timeoutMs) = 0;
    virtual bool clearHalt(Handle handle, uint8_t endpoint) = 0;
    // One control transfer; the number of bytes moved, or a negative value on failure.
    virtual int controlTransfer(Handle handle, uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, uint8_t* data, uint16_t length, unsigned timeoutMs) = 0;

    // libusb-1.0 on its default context.
    static std::unique_ptr<UsbLib> createSystem();
};

} // namespace trv

#include "platform/usblib.h"

#include <libusb.h>

#include <mutex>

namespace trv {

namespace {

libusb_device_handle* native(UsbLib::Handle h)
{
    return static_cast<libusb_device_handle*>(h);
}

// libusb-1.0 on the default context. The context is initialised on first use
// rather than at construction: most connections never touch USB, and libusb's
// initialisation starts its hot-plug monitoring.
class LibusbLib final : public UsbLib {
public:
    ~LibusbLib() override
    {
        if (m_ready)
            libusb_exit(nullptr);
    }

    OpenResult open(uint16_t vendor, uint16_t product, Handle& handle) override
    {
        handle = nullptr;
        if (!ready())
            return OpenResult::noDeviceList;
        libusb_device** list = nullptr;
        ssize_t count = libusb_get_device_list(nullptr, &list);
        if (count < 0)
            return OpenResult::noDeviceList;
        libusb_device* found = nullptr;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(list[i], &desc) == 0 && desc.idVendor == vendor &&
                desc.idProduct == product) {
                found = libusb_ref_device(list[i]);
                break;
            }
        }
        libusb_free_device_list(list, 1);
        if (!found)
            return OpenResult::notFound;
        libusb_device_handle* h = nullptr;
        int rc = libusb_open(found, &h);
        libusb_unref_device(found);
        if (rc != 0 || !h)
            return OpenResult::openFailed;
        handle = h;
        return OpenResult::opened;
    }

    bool getConfig(Handle handle, Config& config) override
    {
        config = Config{};
        libusb_config_descriptor* cfg = nullptr;
        if (libusb_get_config_descriptor(libusb_get_device(native(handle)), 0, &cfg) != 0 || !cfg)
            return false;
        for (int i = 0; i < cfg->bNumInterfaces; ++i) {
            const libusb_interface& itf = cfg->interface[i];
            Interface out;
            for (int a = 0; a < itf.num_altsetting; ++a) {
                const libusb_interface_descriptor& alt = itf.altsetting[a];
                AltSetting s;
                s.interfaceNumber = alt.bInterfaceNumber;
                for (int e = 0; e < alt.bNumEndpoints; ++e)
                    s.endpoints.push_back({alt.endpoint[e].bEndpointAddress, alt.endpoint[e].bmAttributes});
                out.altSettings.push_back(std::move(s));
            }
            config.interfaces.push_back(std::move(out));
        }
        libusb_free_config_descriptor(cfg);
        return true;
    }

    bool claimInterface(Handle handle, int interfaceNumber) override
    {
        // Not every platform can detach; then the claim alone decides.
        (void)libusb_set_auto_detach_kernel_driver(native(handle), 1);
        return libusb_claim_interface(native(handle), interfaceNumber) == 0;
    }

    void releaseInterface(Handle handle, int interfaceNumber) override
    {
        (void)libusb_release_interface(native(handle), interfaceNumber);
    }

    void close(Handle handle) override
    {
        if (handle)
            libusb_close(native(handle));
    }

    Status bulkTransfer(Handle handle, uint8_t endpoint, uint8_t* data, int length, int& transferred,
                        unsigned timeoutMs) override
    {
        transferred = 0;
        int rc = libusb_bulk_transfer(native(handle), endpoint, data, length, &transferred, timeoutMs);
        switch (rc) {
        case 0: return Status::ok;
        case LIBUSB_ERROR_TIMEOUT: return Status::timeout;
        case LIBUSB_ERROR_PIPE: return Status::stall;
        case LIBUSB_ERROR_NO_DEVICE: return Status::noDevice;
        default: return Status::error;
        }
    }

    bool clearHalt(Handle handle, uint8_t endpoint) override
    {
        return libusb_clear_halt(native(handle), endpoint) == 0;
    }

    int controlTransfer(Handle handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        uint8_t* data, uint16_t length, unsigned timeoutMs) override
    {
        return libusb_control_transfer(native(handle), requestType, request, value, index, data, length,
                                       timeoutMs);
    }

private:
    bool ready()
    {
        std::call_once(m_once, [this] { m_ready = libusb_init(nullptr) == 0; });
        return m_ready;
    }

    std::once_flag m_once;
    bool m_ready = false;
};

} // namespace

std::unique_ptr<UsbLib> UsbLib::createSystem()
{
    return std::make_unique<LibusbLib>();
}

} // namespace trv

#pragma once
// A fake of the USB calls behind trv::Com: one device whose open result,
// descriptor, claim result and transfer outcomes a test scripts, and which
// records every call made to it.

#include "platform/usblib.h"

#include <deque>
#include <string>
#include <vector>

namespace trv::test {

class FakeUsb : public UsbLib {
public:
    struct Transfer {
        uint8_t endpoint;
        std::string bytes; // OUT: what was sent (as far as it got); IN: what was delivered
    };
    // One scripted transfer outcome: the status, and how many bytes got through
    // (-1: all of an OUT transfer, or all of `data` for an IN transfer).
    struct Outcome {
        Status status = Status::ok;
        int count = -1;
        std::string data; // IN transfers: what the device answers
    };

    OpenResult openResult = OpenResult::opened;
    bool configOk = true;
    Config config;
    bool claimOk = true;
    std::deque<Outcome> outcomes; // consumed in order; empty: OUT all ok, IN timeout with nothing

    // what happened
    int opens = 0;
    uint16_t openedVendor = 0, openedProduct = 0;
    std::vector<int> claimed, released;
    int closes = 0;
    std::vector<Transfer> transfers;
    std::vector<uint8_t> halts;
    int controls = 0;

    int deviceToken = 0;
    Handle device() { return &deviceToken; }

    // A device with one interface of one bulk IN (0x81) and one bulk OUT (0x02) endpoint.
    static Config simpleConfig(uint8_t interfaceNumber = 0)
    {
        Config c;
        c.interfaces.push_back({{{interfaceNumber, {{0x81, 0x02}, {0x02, 0x02}}}}});
        return c;
    }

    FakeUsb() { config = simpleConfig(); }

    OpenResult open(uint16_t vendor, uint16_t product, Handle& handle) override
    {
        ++opens;
        openedVendor = vendor;
        openedProduct = product;
        handle = openResult == OpenResult::opened ? device() : nullptr;
        return openResult;
    }
    bool getConfig(Handle, Config& out) override
    {
        out = config;
        return configOk;
    }
    bool claimInterface(Handle, int itf) override
    {
        claimed.push_back(itf);
        return claimOk;
    }
    void releaseInterface(Handle, int itf) override { released.push_back(itf); }
    void close(Handle) override { ++closes; }

    Status bulkTransfer(Handle, uint8_t endpoint, uint8_t* data, int length, int& transferred,
                        unsigned) override
    {
        Outcome o;
        if (!outcomes.empty()) {
            o = outcomes.front();
            outcomes.pop_front();
        } else if (endpoint & 0x80) {
            o.status = Status::timeout;
            o.count = 0;
        }
        if (endpoint & 0x80) {
            std::string answer = o.data.substr(0, static_cast<size_t>(length));
            if (o.count >= 0)
                answer = answer.substr(0, static_cast<size_t>(o.count));
            std::copy(answer.begin(), answer.end(), data);
            transferred = static_cast<int>(answer.size());
            transfers.push_back({endpoint, answer});
        } else {
            transferred = o.count < 0 ? length : std::min(o.count, length);
            if (o.status == Status::stall && o.count < 0)
                transferred = 0;
            transfers.push_back({endpoint, std::string(reinterpret_cast<char*>(data), static_cast<size_t>(transferred))});
        }
        return o.status;
    }
    bool clearHalt(Handle, uint8_t endpoint) override
    {
        halts.push_back(endpoint);
        return true;
    }
    int controlTransfer(Handle, uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t length,
                        unsigned) override
    {
        ++controls;
        return length;
    }

    // Everything the OUT transfers carried, in order.
    std::string sent() const
    {
        std::string all;
        for (const Transfer& t : transfers)
            if (!(t.endpoint & 0x80))
                all += t.bytes;
        return all;
    }
};

} // namespace trv::test

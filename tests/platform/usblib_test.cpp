// The real libusb road, as far as it can run without hardware.
#include "platform/usblib.h"

#include "tests/support/test_env.h"

namespace {

// Without a cutter attached (or without a USB bus at all) the real libusb road
// answers "not there" instead of failing in another way.
TEST(SystemUsb, AbsentDeviceIsNotOpened)
{
    auto usb = trv::UsbLib::createSystem();
    trv::UsbLib::Handle h = nullptr;
    auto r = usb->open(0xfffe, 0xfffd, h);
    EXPECT_NE(r, trv::UsbLib::OpenResult::opened);
    EXPECT_EQ(h, nullptr);
}

} // namespace

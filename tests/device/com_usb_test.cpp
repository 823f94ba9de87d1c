// The USB road of a connection against a fake of the USB calls: which device and
// endpoints open finds, how writes survive stalls, how reads wait.
#include "device/com.h"

#include "tests/device/com_fake_usb.h"
#include "tests/support/test_env.h"

namespace {

using trv::Com;
using trv::UsbLib;
using trv::test::FakeUsb;

using Ep = UsbLib::Endpoint;
using Alt = UsbLib::AltSetting;

constexpr uint8_t bulk = 0x02;
constexpr uint8_t interrupt = 0x03;
constexpr uint8_t iso = 0x01;

struct EndpointCase {
    const char* name;
    int vendor;
    UsbLib::Config config;
    int in, out, interfaceNumber;
};

void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }

class ComUsbEndpoints : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(ComUsbEndpoints, OpenFindsThemAndClaimsTheirInterface)
{
    const EndpointCase& c = GetParam();
    FakeUsb usb;
    usb.config = c.config;
    Com com(&usb);
    com.setDeviceType(Com::deviceUsb);
    com.setVendorID(c.vendor);
    com.setProductID(7);
    com.setPipes(0x83, 0x04); // from the driver definition: replaced by what the device offers
    ASSERT_TRUE(com.open()) << com.getErrorText();
    EXPECT_EQ(com.getInPipe(), c.in);
    EXPECT_EQ(com.getOutPipe(), c.out);
    EXPECT_EQ(com.getUsbInterface(), c.interfaceNumber);
    EXPECT_EQ(usb.claimed, std::vector<int>{c.interfaceNumber});
    com.close();
    EXPECT_EQ(usb.released, std::vector<int>{c.interfaceNumber});
    EXPECT_EQ(usb.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComUsbEndpoints,
    ::testing::Values(
        EndpointCase{"one_bulk_pair", 0x1234, FakeUsb::simpleConfig(0), 0x81, 0x02, 0},
        EndpointCase{"later_interface_wins", 0x1234,
                     UsbLib::Config{{{{Alt{0, {Ep{0x81, bulk}, Ep{0x01, bulk}}}}},
                                     {{Alt{1, {Ep{0x82, interrupt}, Ep{0x03, bulk}}}}}}},
                     0x82, 0x03, 1},
        EndpointCase{"isochronous_ignored", 0x1234,
                     UsbLib::Config{{{{Alt{0, {Ep{0x81, bulk}, Ep{0x02, bulk}, Ep{0x85, iso}, Ep{0x06, iso}}}}}}},
                     0x81, 0x02, 0},
        EndpointCase{"no_bulk_endpoint_gives_zero", 0x1234,
                     UsbLib::Config{{{{Alt{0, {Ep{0x85, iso}}}}}}}, 0, 0, 0},
        EndpointCase{"vendor_2933_takes_second_alt_setting", 2933,
                     UsbLib::Config{{{{Alt{0, {Ep{0x81, bulk}, Ep{0x02, bulk}}}}},
                                     {{Alt{1, {Ep{0x83, bulk}}}, Alt{1, {Ep{0x84, bulk}, Ep{0x05, bulk}}}}}}},
                     0x84, 0x05, 1},
        EndpointCase{"vendor_2933_without_second_alt_setting", 2933,
                     UsbLib::Config{{{{Alt{0, {Ep{0x81, bulk}, Ep{0x02, bulk}}}}}}}, 0x81, 0x02, 0},
        EndpointCase{"other_vendor_ignores_second_alt_setting", 0x1234,
                     UsbLib::Config{{{{Alt{0, {Ep{0x81, bulk}, Ep{0x02, bulk}}}, Alt{0, {Ep{0x84, bulk}}}}}}},
                     0x84, 0x02, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SummaCase {
    const char* portName;
    int vendor, product;
};

class ComUsbSumma : public ::testing::TestWithParam<SummaCase> {};

TEST_P(ComUsbSumma, PortNameChoosesTheDevice)
{
    FakeUsb usb;
    Com com(&usb);
    com.setDeviceType(Com::deviceUsb);
    com.setPortName(GetParam().portName);
    com.setVendorID(0x1111);
    com.setProductID(0x2222);
    ASSERT_TRUE(com.open());
    EXPECT_EQ(usb.openedVendor, GetParam().vendor);
    EXPECT_EQ(usb.openedProduct, GetParam().product);
    com.close();
}

INSTANTIATE_TEST_SUITE_P(Table, ComUsbSumma,
                         ::testing::Values(SummaCase{"Summa-USB 1", 2463, 256}, SummaCase{"Summa-USB 2", 2463, 258},
                                           SummaCase{"Summa-USB 3", 2463, 259}, SummaCase{"Summa-USB 4", 2463, 260},
                                           SummaCase{"usb#vid_1111&pid_2222#Cutter", 0x1111, 0x2222}));

class ComUsbTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        com.setDeviceType(Com::deviceUsb);
        ASSERT_TRUE(com.open());
    }
    FakeUsb usb;
    Com com{&usb};
};

TEST_F(ComUsbTransfer, StallIsClearedAndTheWriteRepeated)
{
    usb.outcomes.push_back({UsbLib::Status::stall, 0, {}});
    EXPECT_TRUE(com.write(wxString("IN;PU0,0;")));
    EXPECT_EQ(usb.transfers.size(), 2u);
    EXPECT_EQ(usb.halts, std::vector<uint8_t>{0x02});
    EXPECT_EQ(usb.sent(), "IN;PU0,0;");
}

// Regression: the whole command used to be sent again after a stall in its
// middle, so the cutter got its first part twice.
TEST_F(ComUsbTransfer, StallAfterPartOfTheDataSendsOnlyTheRest)
{
    usb.outcomes.push_back({UsbLib::Status::stall, 4, {}});
    EXPECT_TRUE(com.write(wxString("IN;PU0,0;")));
    EXPECT_EQ(usb.sent(), "IN;PU0,0;");
    EXPECT_EQ(usb.transfers[1].bytes, "U0,0;");
}

TEST_F(ComUsbTransfer, EndlessStallGivesUpAfterFiveTransfers)
{
    for (int i = 0; i < 10; ++i)
        usb.outcomes.push_back({UsbLib::Status::stall, 0, {}});
    EXPECT_FALSE(com.write(wxString("PU;")));
    EXPECT_EQ(usb.transfers.size(), 5u);
    EXPECT_EQ(usb.halts.size(), 5u);
    EXPECT_EQ(com.getErrorText(), "Error: Can't write to port");
}

TEST_F(ComUsbTransfer, ExplicitEndpointIsUsedAndItsHaltCleared)
{
    usb.outcomes.push_back({UsbLib::Status::stall, 0, {}});
    const unsigned char bytes[] = {0x00, 0x1b, 0xff};
    com.writeBytes(bytes, 3, 0x06);
    EXPECT_FALSE(com.isError());
    ASSERT_EQ(usb.transfers.size(), 2u);
    EXPECT_EQ(usb.transfers[1].endpoint, 0x06);
    EXPECT_EQ(usb.transfers[1].bytes, std::string("\x00\x1b\xff", 3));
    EXPECT_EQ(usb.halts, std::vector<uint8_t>{0x06});
}

TEST_F(ComUsbTransfer, ReadTriesFiveTimesAndLeavesTheBufferAlone)
{
    char buffer[8] = {'k', 'e', 'e', 'p', 0};
    EXPECT_EQ(com.read(buffer, 4), 0);
    EXPECT_EQ(usb.transfers.size(), 5u);
    EXPECT_EQ(usb.transfers[0].endpoint, 0x81);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(ComUsbTransfer, ReadStopsAtTheFirstAnswer)
{
    usb.outcomes.push_back({UsbLib::Status::timeout, 0, {}});
    usb.outcomes.push_back({UsbLib::Status::ok, -1, "1000,2000\r"});
    EXPECT_EQ(com.read(), "1000,2000\r");
    EXPECT_EQ(usb.transfers.size(), 2u);
}

TEST_F(ComUsbTransfer, ReadBytesMakesOneTransferFromTheGivenEndpoint)
{
    usb.outcomes.push_back({UsbLib::Status::ok, -1, std::string("\x00\x05", 2)});
    unsigned char buffer[4] = {};
    EXPECT_EQ(com.readBytes(buffer, 4, 0x86), 2);
    ASSERT_EQ(usb.transfers.size(), 1u);
    EXPECT_EQ(usb.transfers[0].endpoint, 0x86);
    EXPECT_EQ(buffer[1], 0x05);
}

TEST_F(ComUsbTransfer, ControlTransferNeedsAnOpenDevice)
{
    unsigned char data[2] = {};
    EXPECT_EQ(com.sendUSBControlTransfer(0xc0, 1, 0, 0, data, 2), 2);
    EXPECT_EQ(usb.controls, 1);
    com.close();
    EXPECT_EQ(com.sendUSBControlTransfer(0xc0, 1, 0, 0, data, 2), -1);
    EXPECT_EQ(usb.controls, 1);
}

TEST(ComUsb, PortNameEndingInUsbMakesTheTypeUsb)
{
    Com com;
    com.setDeviceType(Com::deviceSerial);
    com.setPortName("/dev/ttyS0");
    EXPECT_FALSE(com.isUSB());
    EXPECT_EQ(com.getDeviceType(), Com::deviceSerial);
    com.setPortName("Graphtec-USB");
    EXPECT_TRUE(com.isUSB());
    EXPECT_EQ(com.getDeviceType(), Com::deviceUsb);
}

} // namespace

// The Roland media-size poll over a serial cutter behind a pseudo-terminal,
// a network cutter on loopback and a fake USB device, with the settings of
// the host's config.xml or of a spooler device.

#include "plugins/roland/roland_plugin.h"

#include "tests/device/com_fake_usb.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/support/fake_cutter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using trv::RolandPlugin;

// Runs pollVinylSize() against fake cutters and checks both the millimetres it returns and what
// the cutter was sent. A test starts a fake, writes settings that lead to it, and polls; the
// plug-in learns of the serial and network fakes only through those settings, while the USB fake
// is also handed over as its USB library. On success the poll sets width and length, exchanged
// when Rotate90 is on. On failure it returns false and must leave both as they were.
class RolandPoll : public trv::test::PluginTest<RolandPlugin> {
protected:
    // Settings for a cutter on a serial port. `extra` is further XML, put after the fixed keys as
    // it stands.
    std::string serialKeys(const std::string& port, const std::string& extra = {})
    {
        return "<DeviceType>1</DeviceType><PortName>" + port + "</PortName><Baud>9600</Baud><Hardware>2</Hardware>" +
               extra;
    }
    // Takes finished XML rather than key and value pairs, so that the same text can also stand
    // inside a spooler's device element.
    void hostConfig(const std::string& keys)
    {
        writeFile(configPath(), "<?xml version=\"1.0\"?>\n<Config>" + keys + "</Config>\n");
    }
    // The spooler keeps a folder of its own in the test's HOME, and its root element is "config"
    // in small letters, unlike the host's "Config".
    void spoolerConfig(const std::string& devices)
    {
        const auto folder = dir() / "home" / ".Trelvic_Spooler";
        std::filesystem::create_directories(folder);
        writeFile(folder / "config.xml", "<?xml version=\"1.0\"?>\n<config><listenport>1234</listenport>" + devices +
                                             "</config>\n");
    }
    // Values no cutter reports, and different from each other, so that a failed poll that writes
    // or exchanges them is noticed.
    double width = -7, length = -9;
};

TEST_F(RolandPoll, SerialCutterAnswersOH)
{
    trv::test::FakePtyCutter cutter;
    // The four numbers are two corners in steps of 0.025 mm, so 24000 / 40 gives 600 mm and 40000
    // / 40 gives 1000 mm.
    cutter.answer("OH;", "0,0,24000,40000\r");
    hostConfig(serialKeys(cutter.devicePath()));
    ASSERT_TRUE(plugin->pollVinylSize(width, length, false));
    EXPECT_DOUBLE_EQ(width, 600);
    EXPECT_DOUBLE_EQ(length, 1000);
    // The query goes out four times in all, even though the cutter has a good answer ready.
    EXPECT_EQ(cutter.received(), "OH;OH;OH;OH;");
}

TEST_F(RolandPoll, Rotate90ExchangesTheSides)
{
    trv::test::FakePtyCutter cutter;
    // Blanks around the numbers and the closing carriage return must not disturb the reading.
    cutter.answer("OH;", " 0 , 0 , 24000 , 40000 \r");
    hostConfig(serialKeys(cutter.devicePath(), "<Rotate90>1</Rotate90>"));
    ASSERT_TRUE(plugin->pollVinylSize(width, length, false));
    EXPECT_DOUBLE_EQ(width, 1000);
    EXPECT_DOUBLE_EQ(length, 600);
}

// Mended: no real answer, no size, and the caller's values stay.
TEST_F(RolandPoll, NoAnswerIsNoSize)
{
    struct Row {
        const char* name;
        std::string keys;
    };
    trv::test::FakePtyCutter silent;
    trv::test::FakePtyCutter twoNumbers;
    // Two numbers could pass for a width and a length, but the answer to OH counts only with all
    // four.
    twoNumbers.answer("OH;", "24000,40000\r");
    // A port that opens but stays silent, an incomplete answer, a port that cannot be opened, and
    // two device types that give no size. The variables are not reset between rows, so a value
    // written by one row would also fail the rows after it.
    for (const Row& r : {Row{"silent", serialKeys(silent.devicePath())},
                         Row{"two numbers", serialKeys(twoNumbers.devicePath())},
                         Row{"dead port", serialKeys((dir() / "no-such-tty").string())},
                         Row{"nothing chosen", "<DeviceType>0</DeviceType>"},
                         Row{"plot file", "<DeviceType>10</DeviceType>"}}) {
        hostConfig(r.keys);
        EXPECT_FALSE(plugin->pollVinylSize(width, length, false)) << r.name;
        EXPECT_EQ(width, -7) << r.name;
        EXPECT_EQ(length, -9) << r.name;
    }
    // With no config.xml at all the poll must fail in the same way.
    std::filesystem::remove(configPath());
    EXPECT_FALSE(plugin->pollVinylSize(width, length, false));
}

TEST_F(RolandPoll, SpoolerDeviceSettings)
{
    trv::test::FakePtyCutter cutter;
    cutter.answer("OH;", "0,0,24000,40000\r");
    // The wanted device stands second, so taking the first one instead of looking for the name
    // would fail.
    spoolerConfig("<device name=\"Other\"><DeviceType>0</DeviceType></device><device name=\"R\">" +
                  serialKeys(cutter.devicePath()) + "</device>");
    // The host's own file names no device, so the size can only come from the spooler's settings,
    // which the third argument of the poll selects.
    hostConfig("<DeviceType>0</DeviceType>");
    plugin->setSpoolerDevice("R");
    ASSERT_TRUE(plugin->pollVinylSize(width, length, true));
    EXPECT_DOUBLE_EQ(width, 600);
    EXPECT_DOUBLE_EQ(length, 1000);
    EXPECT_EQ(plugin->getPortSettings().portName, cutter.devicePath());

    // An unknown name must give no size, even though the plug-in has just polled another device
    // with success.
    plugin->setSpoolerDevice("Missing");
    width = -7;
    EXPECT_FALSE(plugin->pollVinylSize(width, length, true));
    EXPECT_EQ(width, -7);
}

// A network cutter: the configured port must open, then the poll talks to
// port 9500 of the same host. Both fakes listen on a random 127.x.y.z, so
// that port 9500 is free for this test alone.
TEST_F(RolandPoll, NetworkCutterAnswersFrames)
{
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string address = "127." + std::to_string(1 + random() % 250) + "." +
                                std::to_string(random() % 250) + "." + std::to_string(2 + random() % 250);
    // Port 0 lets the system pick a free port, which the settings below then take from
    // configured.port().
    trv::test::FakeTcpCutter configured(address, 0);
    trv::test::FakeTcpCutter poll(address, 9500);
    std::string reply(16, '\0');
    // Three bytes each, lowest first: 40 9C 00 is 40000, or 1000 mm, and 80 38 01 is 80000, or
    // 2000 mm.
    reply[7] = '\x40', reply[8] = '\x9c', reply[9] = '\x00';
    reply[11] = '\x80', reply[12] = '\x38', reply[13] = '\x01';
    // The lengths are given because the frames contain zero bytes, at which a plain C string would
    // end.
    const std::string frameA("\x03\x00\x04\x00\x4f\xf8\x00\xb1", 8);
    const std::string frameB("\x03\x00\x06\x00\x00\x01\x01\x00\x08\xec", 10);
    const std::string frameC("\x03\x00\x06\x00\x00\x03\x01\x00\x08\xea", 10);
    // The first frame is answered with zeros, which hold no size, so the size has to come from the
    // answer to the third. No answer is set for the second.
    poll.answer(frameA, std::string(16, '\0'));
    poll.answer(frameC, reply + reply);
    hostConfig("<DeviceType>6</DeviceType><TcpIp>" + address + "</TcpIp><TcpPort>" +
               std::to_string(configured.port()) + "</TcpPort>");
    ASSERT_TRUE(plugin->pollVinylSize(width, length, false));
    EXPECT_DOUBLE_EQ(width, 1000);
    EXPECT_DOUBLE_EQ(length, 2000);
    // The three frames go out in this order, and the whole round is run twice. This is checked
    // before the second poll, which would add to what was received.
    EXPECT_EQ(poll.received(), frameA + frameB + frameC + frameA + frameB + frameC);

    hostConfig("<DeviceType>6</DeviceType><TcpIp>" + address + "</TcpIp><TcpPort>" +
               std::to_string(configured.port()) + "</TcpPort><Rotate90>1</Rotate90>");
    ASSERT_TRUE(plugin->pollVinylSize(width, length, false));
    EXPECT_DOUBLE_EQ(width, 2000);
    EXPECT_DOUBLE_EQ(length, 1000);
}

// A USB cutter: the vendor requests of the poll, and the 8 bytes it answers
// to each size request in turn (none left: zeros, as a cutter without media).
class RolandUsbCutter : public trv::test::FakeUsb {
public:
    using Call = std::tuple<int, int, int, int, int>; // type, request, value, index, length
    // The requests in the order they came, both directions together, so a test can check that each
    // question follows its set-up.
    std::vector<Call> calls;
    // Answers still to be given; each request for data takes one from the front.
    std::deque<std::string> sizes;

    int controlTransfer(Handle, uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length, unsigned) override
    {
        calls.emplace_back(type, request, value, index, length);
        // Bit 0x80 of the type marks a transfer from the device to the host. Without it the host
        // is sending, so no answer is used up and the full length is reported as sent.
        if (!(type & 0x80))
            return length;
        std::string answer = sizes.empty() ? std::string(8, '\0') : sizes.front();
        if (!sizes.empty())
            sizes.pop_front();
        // Copies no more than the caller's buffer holds and returns that count, as a control
        // transfer does.
        const std::size_t n = std::min<std::size_t>(answer.size(), length);
        std::memcpy(data, answer.data(), n);
        return static_cast<int>(n);
    }

    // Width and length in device units (0.025 mm), 24-bit little endian.
    static std::string size(unsigned width, unsigned length)
    {
        std::string bytes(8, '\0');
        // 40000 is 0x009C40 and becomes 40 9C 00 in bytes 0 to 2; 80000 becomes 80 38 01 in bytes
        // 4 to 6. Bytes 3 and 7 stay zero, and bits above the lowest 24 are dropped.
        for (int i = 0; i < 3; ++i) {
            bytes[i] = static_cast<char>((width >> (8 * i)) & 0xFF);
            bytes[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        }
        return bytes;
    }
};

TEST_F(RolandPoll, UsbCutterAnswersTheVendorRequest)
{
    // Both are vendor requests to the interface: 0x41 sends to the device, 0xC1 reads from it.
    const RolandUsbCutter::Call setUp{0x41, 1, 0x4FF8, 0, 8};
    const RolandUsbCutter::Call ask{0xC1, 1, 3, 0, 8};
    struct Row {
        const char* name;
        std::string keys;
        bool rotate;
    };
    // The second row has the device type of a serial port, but its port name contains USB, and the
    // poll must then use the USB requests as well. It also covers the rotation.
    for (const Row& r :
         {Row{"USB device", "<DeviceType>2</DeviceType><VendorID>1803</VendorID><ProductID>1100</ProductID>", false},
          Row{"port named USB0", "<DeviceType>1</DeviceType><PortName>/dev/usb/lpUSB0</PortName>"
                                 "<VendorID>1803</VendorID><ProductID>1100</ProductID><Rotate90>1</Rotate90>",
              true}}) {
        RolandUsbCutter cutter;
        // No media, then a sliver under 1 mm, then 1000 x 2000 mm.
        cutter.sizes = {RolandUsbCutter::size(0, 0), RolandUsbCutter::size(20, 80000),
                        RolandUsbCutter::size(40000, 80000)};
        // The fake lives for one pass of the loop, so the plug-in is given the new one before it
        // polls again.
        plugin->setUsbLibrary(&cutter);
        hostConfig(r.keys);
        // Reset here because the row before has succeeded and left its own size.
        width = -7, length = -9;
        ASSERT_TRUE(plugin->pollVinylSize(width, length, false)) << r.name;
        EXPECT_DOUBLE_EQ(width, r.rotate ? 2000 : 1000) << r.name;
        EXPECT_DOUBLE_EQ(length, r.rotate ? 1000 : 2000) << r.name;
        EXPECT_EQ(cutter.openedVendor, 1803) << r.name;
        EXPECT_EQ(cutter.openedProduct, 1100) << r.name;
        // One pair of requests per try. No media and a width of 20 / 40 = 0.5 mm both count as no
        // size yet, so only the third try ends the poll.
        EXPECT_EQ(cutter.calls, (std::vector<RolandUsbCutter::Call>{setUp, ask, setUp, ask, setUp, ask})) << r.name;
        // The device stays open across the tries and is closed once at the end.
        EXPECT_EQ(cutter.closes, 1) << r.name;
    }
}

// Mended: a USB cutter that never reports media, or cannot be opened, gives
// no size; the poll gives up after 32 tries.
TEST_F(RolandPoll, UsbCutterWithoutMediaIsNoSize)
{
    const std::string keys = "<DeviceType>2</DeviceType><VendorID>1803</VendorID><ProductID>1100</ProductID>";
    RolandUsbCutter empty;
    plugin->setUsbLibrary(&empty);
    hostConfig(keys);
    EXPECT_FALSE(plugin->pollVinylSize(width, length, false));
    // 32 tries with two requests each, a set-up and a question, make 64.
    EXPECT_EQ(empty.calls.size(), 64u);
    EXPECT_EQ(empty.closes, 1);

    RolandUsbCutter absent;
    absent.openResult = trv::UsbLib::OpenResult::notFound;
    // A good size lies ready, so the failure can only come from the device that does not open.
    absent.sizes = {RolandUsbCutter::size(40000, 80000)};
    plugin->setUsbLibrary(&absent);
    EXPECT_FALSE(plugin->pollVinylSize(width, length, false));
    EXPECT_TRUE(absent.calls.empty());
    EXPECT_EQ(width, -7);
    EXPECT_EQ(length, -9);
}

TEST_F(RolandPoll, HostSettingsDefaults)
{
    // Only the port name is given, so the other values checked here are the defaults.
    hostConfig("<PortName>/dev/ttyS9</PortName>");
    plugin->loadConfig(false);
    const RolandPlugin::PortSettings& p = plugin->getPortSettings();
    EXPECT_EQ(p.portName, "/dev/ttyS9");
    EXPECT_EQ(p.baud, 9600);
    EXPECT_EQ(p.hardware, 1);
    EXPECT_EQ(p.dtr, 1);
    EXPECT_EQ(p.dsr, 0);
    EXPECT_EQ(p.rts, 1);
    EXPECT_EQ(p.cts, 1);
    // Texts keep their last values when the next file lacks them.
    hostConfig("<Baud>19200</Baud>");
    plugin->loadConfig(false);
    EXPECT_EQ(plugin->getPortSettings().portName, "/dev/ttyS9");
    // The baud rate is read anew, while the port name missing from this file stays as it was.
    EXPECT_EQ(plugin->getPortSettings().baud, 19200);
}

} // namespace

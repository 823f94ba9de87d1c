// The Roland media-size poll over a serial cutter behind a pseudo-terminal,
// with the settings of the host's config.xml or of a spooler device.

#include "plugins/roland/roland_plugin.h"

#include "tests/plugins/plugin_fixture.h"
#include "tests/support/fake_cutter.h"

#include <filesystem>
#include <random>
#include <string>

namespace {

using trv::RolandPlugin;

class RolandPoll : public trv::test::PluginTest<RolandPlugin> {
protected:
    std::string serialKeys(const std::string& port, const std::string& extra = {})
    {
        return "<DeviceType>1</DeviceType><PortName>" + port + "</PortName><Baud>9600</Baud><Hardware>2</Hardware>" +
               extra;
    }
    void hostConfig(const std::string& keys)
    {
        writeFile(configPath(), "<?xml version=\"1.0\"?>\n<Config>" + keys + "</Config>\n");
    }
    void spoolerConfig(const std::string& devices)
    {
        const auto folder = dir() / "home" / ".Trelvic_Spooler";
        std::filesystem::create_directories(folder);
        writeFile(folder / "config.xml", "<?xml version=\"1.0\"?>\n<config><listenport>1234</listenport>" + devices +
                                             "</config>\n");
    }
    double width = -7, length = -9;
};

TEST_F(RolandPoll, SerialCutterAnswersOH)
{
    trv::test::FakePtyCutter cutter;
    cutter.answer("OH;", "0,0,24000,40000\r");
    hostConfig(serialKeys(cutter.devicePath()));
    ASSERT_TRUE(plugin->pollVinylSize(width, length, false));
    EXPECT_DOUBLE_EQ(width, 600);
    EXPECT_DOUBLE_EQ(length, 1000);
    EXPECT_EQ(cutter.received(), "OH;OH;OH;OH;");
}

TEST_F(RolandPoll, Rotate90ExchangesTheSides)
{
    trv::test::FakePtyCutter cutter;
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
    twoNumbers.answer("OH;", "24000,40000\r");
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
    std::filesystem::remove(configPath());
    EXPECT_FALSE(plugin->pollVinylSize(width, length, false));
}

TEST_F(RolandPoll, SpoolerDeviceSettings)
{
    trv::test::FakePtyCutter cutter;
    cutter.answer("OH;", "0,0,24000,40000\r");
    spoolerConfig("<device name=\"Other\"><DeviceType>0</DeviceType></device><device name=\"R\">" +
                  serialKeys(cutter.devicePath()) + "</device>");
    hostConfig("<DeviceType>0</DeviceType>");
    plugin->setSpoolerDevice("R");
    ASSERT_TRUE(plugin->pollVinylSize(width, length, true));
    EXPECT_DOUBLE_EQ(width, 600);
    EXPECT_DOUBLE_EQ(length, 1000);
    EXPECT_EQ(plugin->getPortSettings().portName, cutter.devicePath());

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
    trv::test::FakeTcpCutter configured(address, 0);
    trv::test::FakeTcpCutter poll(address, 9500);
    std::string reply(16, '\0');
    reply[7] = '\x40', reply[8] = '\x9c', reply[9] = '\x00';
    reply[11] = '\x80', reply[12] = '\x38', reply[13] = '\x01';
    const std::string frameA("\x03\x00\x04\x00\x4f\xf8\x00\xb1", 8);
    const std::string frameB("\x03\x00\x06\x00\x00\x01\x01\x00\x08\xec", 10);
    const std::string frameC("\x03\x00\x06\x00\x00\x03\x01\x00\x08\xea", 10);
    poll.answer(frameA, std::string(16, '\0'));
    poll.answer(frameC, reply + reply);
    hostConfig("<DeviceType>6</DeviceType><TcpIp>" + address + "</TcpIp><TcpPort>" +
               std::to_string(configured.port()) + "</TcpPort>");
    ASSERT_TRUE(plugin->pollVinylSize(width, length, false));
    EXPECT_DOUBLE_EQ(width, 1000);
    EXPECT_DOUBLE_EQ(length, 2000);
    EXPECT_EQ(poll.received(), frameA + frameB + frameC + frameA + frameB + frameC);

    hostConfig("<DeviceType>6</DeviceType><TcpIp>" + address + "</TcpIp><TcpPort>" +
               std::to_string(configured.port()) + "</TcpPort><Rotate90>1</Rotate90>");
    ASSERT_TRUE(plugin->pollVinylSize(width, length, false));
    EXPECT_DOUBLE_EQ(width, 2000);
    EXPECT_DOUBLE_EQ(length, 1000);
}

TEST_F(RolandPoll, HostSettingsDefaults)
{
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
    EXPECT_EQ(plugin->getPortSettings().baud, 19200);
}

} // namespace

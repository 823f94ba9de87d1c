// The Roland media-size poll over a serial cutter behind a pseudo-terminal,
// with the settings of the host's config.xml or of a spooler device.

#include "plugins/roland/roland_plugin.h"

#include "tests/plugins/plugin_fixture.h"
#include "tests/support/fake_cutter.h"

#include <filesystem>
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

// The cutter setup's record without a window: its keys in config.xml and in
// cutter_presets.xml, how a port entry becomes PortName and DeviceType and
// back, and the port list.
#include "dlg/plotter_settings.h"

#include "device/com.h"
#include "model/xml.h"
#include "tests/dlg/plotter_ports.h"
#include "tests/document/document_fixture.h"
#include "tests/support/test_env.h"

#include <wx/xml/xml.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::PlotterSettings;
using dialogs::PlotterSettingsFiles;

// Ties the load and save functions to a temporary folder. Whatever a save tells the user lands in
// told, so a test can check the outcome, the files and the messages together.
class PlotterSettingsFile : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        files = PlotterSettingsFiles::in(wxString::FromUTF8(dir().string()));
    }

    // An empty preset name addresses config.xml, any other name the entry of that name in
    // cutter_presets.xml.
    bool save(const PlotterSettings& s, const wxString& preset = {}, const dialogs::SettingsHook& hook = {})
    {
        // The doubled percent signs survive the first formatting as placeholders: 700 becomes
        // "T700 %s %s" and 1102 becomes "T1102 %s", ready for the paths. A test can thus recognise
        // a message by its number without a language file.
        return dialogs::savePlotterSettings(
            files, preset, s, hook, [this](const wxString& m) { told.push_back(m); },
            // The two texts it shows, with their placeholders: 1102 the
            // file, 700 the file and the copy kept aside.
            [](long n) { return wxString::Format(n == 700 ? "T%ld %%s %%s" : "T%ld %%s", n); });
    }
    // The record is taken by value and filled in, so the caller's copy stays as it was. Passing a
    // prepared record shows which fields the file left alone.
    PlotterSettings load(const wxString& preset = {}, PlotterSettings s = {})
    {
        dialogs::loadPlotterSettings(files, preset, s, {});
        return s;
    }

    // Names and texts of the element's children, in order.
    static std::vector<std::pair<std::string, std::string>> children(const wxXmlNode* node)
    {
        std::vector<std::pair<std::string, std::string>> out;
        // A null node gives an empty list, and text or comment nodes between the elements are
        // passed over.
        for (const wxXmlNode* c = node ? node->GetChildren() : nullptr; c; c = c->GetNext())
            if (c->GetType() == wxXML_ELEMENT_NODE)
                out.emplace_back(c->GetName().utf8_string(), c->GetNodeContent().utf8_string());
        return out;
    }
    // Filters the children but keeps the file's order and any repeats, so a key written twice or
    // in the wrong place shows up in a comparison of names.
    static std::vector<std::pair<std::string, std::string>> ourKeys(const wxXmlNode* node)
    {
        std::vector<std::pair<std::string, std::string>> out;
        const std::vector<wxString> keys = dialogs::plotterSettingKeys();
        for (const auto& kv : children(node))
            if (std::find(keys.begin(), keys.end(), wxString::FromUTF8(kv.first)) != keys.end())
                out.push_back(kv);
        return out;
    }

    PlotterSettingsFiles files;
    std::vector<wxString> told;
};

TEST_F(PlotterSettingsFile, FreshRecord)
{
    const PlotterSettings s;
    EXPECT_EQ(s.tcpIp, "127.0.0.1");
    EXPECT_EQ(s.tcpPort, "9100");
    EXPECT_EQ(s.spoolerIp, "127.0.0.1");
    EXPECT_EQ(s.spoolerPort, "3500");
    EXPECT_EQ(s.calibrationSize, 300.0);
    EXPECT_EQ(s.calibrationXratio, 0.0);
    EXPECT_EQ(s.calibrationYratio, 0.0);
    EXPECT_EQ(s.hardware, 0);
    // A missing file leaves the record as it was.
    PlotterSettings before;
    before.baud = 19200;
    EXPECT_EQ(load({}, before).baud, 19200);
    // Pins the length of the key list; whoever adds or removes a setting has to change this number
    // too.
    EXPECT_EQ(dialogs::plotterSettingKeys().size(), 34u);
}

TEST_F(PlotterSettingsFile, SaveWritesTheKeysInOrderAndKeepsTheRest)
{
    // Two keys that are not the cutter's stand in front of an old Baud, to see that the save
    // changes the one and leaves the others where they are.
    writeFile(path("config.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Language>German</Language>"
                                  "<SegmSizeX>600.000000</SegmSizeX><Baud>4800</Baud></Config>\n");
    // One value of each kind: text, a fraction, a true and a false flag, and a whole number. Each
    // is checked below in its written form.
    PlotterSettings s;
    s.manufacturer = "Acme";
    s.plotterName = "Cut 60";
    s.rollBackX = 12.5;
    s.useSpooling = true;
    s.optimizeData = false;
    s.baud = 38400;
    ASSERT_TRUE(save(s));
    EXPECT_TRUE(told.empty());

    wxXmlDocument doc;
    ASSERT_TRUE(doc.Load(wxString::FromUTF8(path("config.xml").string())));
    const auto keys = ourKeys(doc.GetRoot());
    std::vector<std::string> names;
    for (const auto& kv : keys)
        names.push_back(kv.first);
    // Baud stood before the others and keeps its place.
    std::vector<std::string> expected;
    expected.push_back("Baud");
    // The other 33 keys follow in the order of the key list, which with Baud in front makes the
    // full 34.
    for (const wxString& k : dialogs::plotterSettingKeys())
        if (k != "Baud")
            expected.push_back(k.utf8_string());
    EXPECT_EQ(names, expected);
    const auto value = [&keys](const std::string& name) {
        for (const auto& kv : keys)
            if (kv.first == name)
                return kv.second;
        return std::string("<none>");
    };
    EXPECT_EQ(value("Baud"), "38400");
    // Fractions are written with six decimals and flags as 1 or 0; the file's text matters here,
    // not just the value read back.
    EXPECT_EQ(value("RollBackX"), "12.500000");
    EXPECT_EQ(value("UseSpooling"), "1");
    EXPECT_EQ(value("OptimizeData"), "0");
    EXPECT_EQ(value("CalibrationSize"), "300.000000");
    EXPECT_EQ(value("Manufacturer"), "Acme");
    const auto all = children(doc.GetRoot());
    EXPECT_EQ(all[0], std::make_pair(std::string("Language"), std::string("German")));
    EXPECT_EQ(all[1], std::make_pair(std::string("SegmSizeX"), std::string("600.000000")));

    const PlotterSettings back = load();
    EXPECT_EQ(back.plotterName, "Cut 60");
    EXPECT_EQ(back.baud, 38400);
    EXPECT_DOUBLE_EQ(back.rollBackX, 12.5);
}

TEST_F(PlotterSettingsFile, AbsentKeysKeepTheRecordsValues)
{
    // Three situations in one file: Baud has a value, TcpIp is present but empty, and the
    // remaining keys are not there.
    writeFile(path("config.xml"), "<?xml version=\"1.0\"?>\n<Config><Baud>2400</Baud><TcpIp></TcpIp></Config>\n");
    PlotterSettings before;
    // Set beforehand so that a load which reset absent keys would lose them.
    before.parity = 2;
    before.manufacturer = "Kept";
    const PlotterSettings s = load({}, before);
    EXPECT_EQ(s.baud, 2400);
    EXPECT_EQ(s.parity, 2);
    EXPECT_EQ(s.manufacturer, "Kept");
    EXPECT_EQ(s.tcpIp, "127.0.0.1"); // an empty value reads as absent
}

TEST_F(PlotterSettingsFile, PresetsLeaveOtherPresetsAndConfigAlone)
{
    const std::string config = "<?xml version=\"1.0\"?>\n<Config><Baud>4800</Baud></Config>\n";
    writeFile(path("config.xml"), config);
    // Two presets exist already. "Instance 1" can be loaded by its name like the other, yet
    // loadPresetNames leaves it out of the list checked at the end.
    writeFile(path("cutter_presets.xml"),
              "<?xml version=\"1.0\"?>\n<presets><preset name=\"Other\"><Baud>1200</Baud></preset>"
              "<preset name=\"Instance 1\"><Baud>600</Baud></preset></presets>\n");
    PlotterSettings s;
    s.baud = 57600;
    s.plotterName = "Big";
    ASSERT_TRUE(save(s, "Shop"));
    // Compared as raw text: saving a preset must not even rewrite config.xml with the same values.
    EXPECT_EQ(readFile(path("config.xml")), config);
    EXPECT_EQ(load("Shop").baud, 57600);
    EXPECT_EQ(load("Shop").plotterName, "Big");
    EXPECT_EQ(load("Other").baud, 1200);
    EXPECT_EQ(load("Instance 1").baud, 600);
    // A name no preset has reads nothing.
    PlotterSettings untouched;
    // A value the test chose itself, so that getting 1 back proves the load of an unknown name
    // touched nothing.
    untouched.baud = 1;
    EXPECT_EQ(load("Nobody", untouched).baud, 1);

    std::vector<std::string> names;
    for (const wxString& n : dialogs::loadPresetNames(files.presets))
        names.push_back(n.utf8_string());
    // The new preset comes after the existing ones, so the list follows the file and is not
    // rebuilt from the last save.
    EXPECT_EQ(names, (std::vector<std::string>{"Other", "Shop"}));
}

TEST_F(PlotterSettingsFile, PresetNamesRoundTrip)
{
    // Names are XML attribute values, so the ampersand, quotes and angle brackets have to be
    // escaped on writing and restored on reading. The others try non-ASCII letters and a length of
    // 1000 characters.
    const std::vector<wxString> names = {
        wxS("Tom & Jerry"), wxS("\"quoted\" 'and' <tagged>"), wxString::FromUTF8("Größe Ünïcödé 切"),
        wxString(1000, 'n')};
    int baud = 1000;
    for (const wxString& name : names) {
        PlotterSettings s;
        // Each name gets its own rate, 1001 to 1004, so a lookup that lands on another preset
        // shows the wrong number.
        s.baud = ++baud;
        ASSERT_TRUE(save(s, name)) << name;
    }
    EXPECT_EQ(dialogs::loadPresetNames(files.presets), names);
    // Restarts the count, so the loop below expects the same 1001 to 1004 in the same order.
    baud = 1000;
    for (const wxString& name : names)
        EXPECT_EQ(load(name).baud, ++baud) << name;
}

TEST_F(PlotterSettingsFile, UnreadableFilesAreKeptAsideAndTold)
{
    // Both files break off before their closing tags and cannot be parsed, although the first
    // still holds a readable Baud.
    writeFile(path("config.xml"), "<Config><Baud>4800</Baud>");
    writeFile(path("cutter_presets.xml"), "<presets><preset name=\"A\">");
    PlotterSettings s;
    s.baud = 9600;
    // A broken file does not make the save fail: it is moved to a .bak copy and a new file takes
    // its place.
    ASSERT_TRUE(save(s));
    ASSERT_TRUE(save(s, "B"));
    EXPECT_EQ(readFile(path("config.xml.bak")), "<Config><Baud>4800</Baud>");
    EXPECT_EQ(readFile(path("cutter_presets.xml.bak")), "<presets><preset name=\"A\">");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].Find("config.xml"), wxNOT_FOUND);
    EXPECT_TRUE(told[1].StartsWith("T700")) << told[1];
    EXPECT_EQ(load().baud, 9600);
    EXPECT_EQ(load("B").baud, 9600);

    // A second broken presets file is kept beside the first copy, which it
    // used to replace.
    writeFile(path("cutter_presets.xml"), "<presets><preset name=\"C\">");
    ASSERT_TRUE(save(s, "D"));
    EXPECT_EQ(readFile(path("cutter_presets.xml.bak")), "<presets><preset name=\"A\">");
    EXPECT_EQ(readFile(path("cutter_presets.xml.2.bak")), "<presets><preset name=\"C\">");
    ASSERT_EQ(told.size(), 3u);
    // The placeholders are filled with the original path first and the copy's path second, and the
    // copy named is the numbered one, not the plain .bak.
    EXPECT_EQ(told[2], "T700 " + files.presets + " " + files.presets + ".2.bak");
}

// A settings folder below a plain file can be written by nobody, root
// included: both saves are told and fail, and nothing is made.
TEST_F(PlotterSettingsFile, AFolderNobodyCanWriteIsTold)
{
    writeFile(path("plain"), "not a folder");
    files = PlotterSettingsFiles::in(wxString::FromUTF8((dir() / "plain").string()));
    // Counts the folder's entries; the same count afterwards means that neither a settings file
    // nor a temporary one was left behind.
    const auto entries = [this] { return std::distance(std::filesystem::directory_iterator(dir()), {}); };
    const auto before = entries();
    PlotterSettings s;
    EXPECT_FALSE(save(s));
    EXPECT_FALSE(save(s, "P"));
    // Each failed save tells once, and the texts below name the file that save was meant for.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "T1102 " + files.config);
    EXPECT_EQ(told[1], "T1102 " + files.presets);
    EXPECT_EQ(readFile(path("plain")), "not a folder");
    EXPECT_EQ(entries(), before);
}

TEST_F(PlotterSettingsFile, AFolderThatCannotBeWrittenIsToldAndTheFileStays)
{
    const std::string config = "<?xml version=\"1.0\"?>\n<Config><Baud>4800</Baud></Config>\n";
    writeFile(path("config.xml"), config);
    writeFile(path("cutter_presets.xml"), "<?xml version=\"1.0\"?>\n<presets/>\n");
    // As root the folder (root's) is not ours once privileges are dropped;
    // otherwise it loses its write permission. Others may read it.
    const bool root = geteuid() == 0;
    // The user without privileges still needs to list and enter the folder. Otherwise the saves
    // could fail on reading the files, and the missing right to write would not be what is tested.
    std::filesystem::permissions(dir(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    if (!root)
        std::filesystem::permissions(dir(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    PlotterSettings s;
    s.baud = 600;
    // Both start as true, so the checks below can fail only for want of a save that reported
    // failure, not because a flag was never set.
    bool configSaved = true;
    bool presetSaved = true;
    {
        // The block ends the reduced rights before the folder's permissions are restored and the
        // files are read back.
        Unprivileged user;
        if (!user.ok())
            GTEST_SKIP() << "cannot drop file-system privileges";
        configSaved = save(s);
        presetSaved = save(s, "P");
    }
    // Restored ahead of the checks, because a failing ASSERT returns at once and would leave the
    // folder read-only for the clean-up.
    if (!root)
        std::filesystem::permissions(dir(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    EXPECT_FALSE(configSaved);
    EXPECT_FALSE(presetSaved);
    EXPECT_EQ(readFile(path("config.xml")), config);
    ASSERT_FALSE(told.empty());
    // Looks at the last message alone, so the number of messages is left open here.
    EXPECT_TRUE(told.back().StartsWith("T1102")) << told.back();
}

// --- Port entries -------------------------------------------------------------------------

struct PortCase {
    const char* name;
    const char* entry;
    const char* portName;
    int deviceType;
    int vendor;  // after mapping (loaded: 7 and 8)
    int product;
};

// GoogleTest prints a failing parameter through this operator, which gives the case name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const PortCase& c)
{
    return os << c.name;
}

// A case with 7 and 8 expects the ids to stay as they were. "Summa-USB 2" gets the USB type but
// matches no record by name, so it keeps them too. The lp0 and lower-case "tcp/ip" cases show type
// 4 for entries no other rule takes.
const PortCase kPortCases[] = {
    {"Network", "TCP/IP", "TCPIP", 6, 7, 8},
    {"Spooler", "Trelvic Spooler", "SPOOLER", 5, 7, 8},
    {"File", "Write to file", "File", 10, 7, 8},
    {"SerialDevice", "/dev/ttyUSB0", "/dev/ttyUSB0", 1, 7, 8},
    {"ComPort", "COM3", "COM3", 1, 7, 8},
    {"UsbDevice", "usb#vid_0403&pid_6001#Cutter", "usb#vid_0403&pid_6001#Cutter", 2, 0x0403, 0x6002},
    {"SummaUnit", "Summa-USB 2", "Summa-USB 2", 2, 7, 8},
    {"PrinterQueue", "lp0", "lp0", 4, 7, 8},
    // Later rules win: a serial word in a USB name makes it serial.
    {"LaterRuleWins", "Summa-USB /dev/x", "Summa-USB /dev/x", 1, 7, 8},
    {"CaseCounts", "tcp/ip", "tcp/ip", 4, 7, 8},
};

class PortMapping : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortMapping, EntryBecomesPortAndDeviceType)
{
    const PortCase& c = GetParam();
    PlotterSettings s;
    // Recognisable starting ids: if they come out as 7 and 8, the mapping did not touch them.
    s.vendorId = 7;
    s.productId = 8;
    // Two records share one name and differ in the product id. The expected 0x6002, although the
    // entry's text says 6001, shows that the ids come from the records and that the last match
    // counts.
    COMINFO first;
    first.name = "usb#vid_0403&pid_6001#Cutter";
    first.vendorId = 0x0403;
    first.productId = 0x6001;
    COMINFO last = first;
    last.productId = 0x6002;
    dialogs::mapPortEntry(wxString::FromUTF8(c.entry), {first, last}, s);
    EXPECT_EQ(s.portName, wxString::FromUTF8(c.portName));
    EXPECT_EQ(s.deviceType, c.deviceType);
    EXPECT_EQ(s.vendorId, c.vendor);
    EXPECT_EQ(s.productId, c.product);
}

// The case names become part of the test names, so they have to consist of letters, digits and
// underscores and be unique.
INSTANTIATE_TEST_SUITE_P(Entries, PortMapping, ::testing::ValuesIn(kPortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortEntryOnLoad, DeviceTypeChoosesTheFixedEntries)
{
    // Types 6, 10, 5 and 9 ignore the stored port name and give their fixed entry; the other four
    // give the name back unchanged.
    const std::vector<std::pair<int, std::string>> cases = {
        {6, "TCP/IP"}, {10, "Write to file"}, {5, "Trelvic Spooler"}, {9, "Creation-USB"},
        {1, "stored"}, {2, "stored"},         {4, "stored"},          {0, "stored"}};
    for (const auto& [type, entry] : cases) {
        PlotterSettings s;
        s.portName = "stored";
        s.deviceType = type;
        EXPECT_EQ(dialogs::portEntryOf(s), wxString(entry)) << type;
    }
}

class PlotterPortList : public TempDirTest {};

TEST_F(PlotterPortList, EnumeratedThenSpoolerAndFileEachOnce)
{
    PortTree tree(dir());
    // The same device under another letter case is listed once.
    tree.usbList.add(0x0b4d, 0x110a, "ce6000-60");
    Com com(&tree.usb);
    com.setPortListSources(&tree.sources);
    std::vector<COMINFO> records;
    std::vector<std::string> names;
    for (const wxString& n : dialogs::listPortEntries(com, records))
        names.push_back(n.utf8_string());
    // The two serial devices come out sorted, and the ids 0x0b4d and 0x110a appear in the USB
    // entry as four hex digits each. The second spelling of the device is gone, the first one
    // kept.
    EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "usb#vid_0b4d&pid_110a#CE6000-60",
                                               "TCP/IP", "Summa-USB 2", "Trelvic Spooler", "Write to file"}));
    // Seven names but five records: the spooler and file entries are added at the end without one.
    // Up to there an index means the same entry in both lists, so 2 is the USB cutter and 4 the
    // Summa unit.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2].vendorId, 0x0b4d);
    EXPECT_EQ(records[4].deviceType, Com::deviceUsb);
}

} // namespace
} // namespace trv::test

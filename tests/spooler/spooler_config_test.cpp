// The spooler's config.xml: the device thread's reading of a device element,
// and the writers' files byte for byte.
#include "spooler/spooler_config.h"

#include "tests/support/test_env.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using spooler::cSpoolerConfig;
using spooler::deviceSettings;
using spooler::saveResult;

// Runs the reads and saves of cSpoolerConfig against a config.xml in a temporary folder and
// compares the values read back, the save results and, in places, the exact bytes. A test puts a
// file there with write() or writeFile(), or lets a save create it, and then reads it again.
// config() builds a new object at each call, so what one call saves reaches the next through the
// file. Two parameterized fixtures build on this one: the first tries names that collide with a
// stored device, the second tries names and values that are hard to write as XML.
class SpoolerConfigTest : public trv::test::TempDirTest {
protected:
    std::filesystem::path file() const { return path("config.xml"); }
    cSpoolerConfig config() const { return cSpoolerConfig(wxPath("config.xml")); }
    // Puts the XML declaration before the body, so a body holds just the root element. It replaces
    // the whole file.
    void write(const std::string& body)
    {
        writeFile(file(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
    }
};

TEST_F(SpoolerConfigTest, DataFolderIsTheSpoolersInHome)
{
    // TempDirTest points HOME into its folder.
    EXPECT_EQ(spooler::getDataFolder(), wxString::FromUTF8(getenv("HOME")) + "/.Trelvic_Spooler/");
    EXPECT_EQ(spooler::getConfigPath(), spooler::getDataFolder() + "config.xml");
}

TEST_F(SpoolerConfigTest, ThreadReaderKeepsDefaultsAndTakesTheFirstElementOfTheName)
{
    // Three elements compete for the name "A". The first is "a", skipped because names differ by
    // case; the second is taken; the third, with port "second" and type 1, must not override it.
    write("<config><buffersize>512</buffersize>"
          "<device name=\"a\"><PortName>/dev/x</PortName></device>"
          "<device name=\"A\"><PortName>TCP/IP</PortName><TcpIp>10.0.0.5</TcpIp><DeviceType>6</DeviceType>"
          "<Baud>-</Baud><Parity>CLEAR</Parity><DSR>0</DSR><UseSpooling>1</UseSpooling></device>"
          "<device name=\"A\"><PortName>second</PortName><DeviceType>1</DeviceType></device>"
          "</config>");
    deviceSettings s = deviceSettings::forThread();
    ASSERT_TRUE(config().readDevice("A", s));
    EXPECT_EQ(s.portName, "TCP/IP"); // the thread shows the address (device.cpp)
    EXPECT_EQ(s.tcpIp, "10.0.0.5");
    EXPECT_EQ(s.deviceType, 6);
    EXPECT_EQ(s.baud, 0);   // "-" clears
    EXPECT_EQ(s.parity, 0); // "CLEAR" clears
    EXPECT_EQ(s.dsr, 0);
    EXPECT_TRUE(s.useSpooling);
    // Missing keys keep the thread's defaults.
    EXPECT_EQ(s.handshake, 1);
    // -1 stands for a key the file does not have, which keeps it apart from a stored 0 such as DSR
    // above.
    EXPECT_EQ(s.dtr, -1);
    EXPECT_EQ(s.rts, -1);
    EXPECT_EQ(s.cts, -1);
    EXPECT_EQ(s.inPipe, 128);
    EXPECT_EQ(s.outPipe, 1);
    EXPECT_EQ(s.tcpPort, "9100");
    EXPECT_EQ(s.databits, 8);
    EXPECT_EQ(s.stopbits, 1);

    spooler::spoolerSettings keys;
    ASSERT_TRUE(config().readSpooler(keys));
    EXPECT_EQ(keys.bufferSize, 512);
    // The file sets only the buffer size, so the port is the default of spoolerSettings.
    EXPECT_EQ(keys.listenPort, "3500");

    deviceSettings none = deviceSettings::forThread();
    EXPECT_FALSE(config().readDevice("B", none));
    // The list is in file order and not merged: the repeated "A" appears twice, although
    // readDevice reaches only the first.
    EXPECT_EQ(config().getDeviceNames(), (std::vector<wxString>{"a", "A", "A"}));
}

TEST_F(SpoolerConfigTest, ElementWithoutModemKeysGivesEachReadersDefaults)
{
    write("<config><device name=\"S\"><PortName>/dev/ttyS0</PortName></device></config>");
    struct Row {
        const char* reader;
        deviceSettings start;
        int dtr, dsr, rts, cts, handshake;
    };
    // The numbers follow the order dtr, dsr, rts, cts, handshake. Dialog and Roland differ only in
    // the handshake, the thread also in its four -1 values.
    const Row rows[] = {
        {"thread", deviceSettings::forThread(), -1, -1, -1, -1, 1},
        {"dialog", deviceSettings::forDialog(), 1, 0, 1, 1, 0},
        {"roland", deviceSettings::forRoland(), 1, 0, 1, 1, 1},
    };
    for (const Row& r : rows) {
        // A copy, because the row is const and readDevice writes into the settings it is given.
        // What the element lacks stays as the start value.
        deviceSettings s = r.start;
        ASSERT_TRUE(config().readDevice("S", s)) << r.reader;
        EXPECT_EQ(s.portName, "/dev/ttyS0") << r.reader;
        // Compared as one vector, so a failure shows all five values of the reader together.
        EXPECT_EQ((std::vector<int>{s.dtr, s.dsr, s.rts, s.cts, s.handshake}),
                  (std::vector<int>{r.dtr, r.dsr, r.rts, r.cts, r.handshake}))
            << r.reader;
    }
}

TEST_F(SpoolerConfigTest, MissingOrBrokenFileLeavesDefaults)
{
    spooler::spoolerSettings keys;
    // No file has been written yet; this is the missing case, and the unclosed text below is the
    // broken one.
    EXPECT_FALSE(config().readSpooler(keys));
    write("<config><buffersize>1");
    EXPECT_FALSE(config().readSpooler(keys));
    // The 1 readable before the text breaks off is not taken: a file that fails to parse gives
    // none of its values.
    EXPECT_EQ(keys.bufferSize, 2048);
    EXPECT_TRUE(config().getDeviceNames().empty());
}

// Compared byte for byte, so indentation, the empty elements and the last newline all count. The
// apostrophes of the name are escaped twice: each becomes an apos entity, whose ampersand is then
// escaped as an amp entity. An XML parser undoes only the outer step, so the reader has to undo
// the other to find Roll 'A' again.
const char* const kFirstDevice = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <empty/>
  <device name="Roll &amp;apos;A&amp;apos;">
    <empty/>
    <PortName>TCP/IP</PortName>
    <DeviceType>6</DeviceType>
    <Baud>9600</Baud>
    <Parity>0</Parity>
    <Databit>8</Databit>
    <Stopbit>1</Stopbit>
    <Hardware>0</Hardware>
    <UseWindowsSetting>0</UseWindowsSetting>
    <PlotterName></PlotterName>
    <DTR>1</DTR>
    <DSR>0</DSR>
    <RTS>1</RTS>
    <CTS>1</CTS>
    <VendorID>0</VendorID>
    <ProductID>0</ProductID>
    <inPipe>129</inPipe>
    <outPipe>1</outPipe>
    <TcpIp>127.0.0.1</TcpIp>
    <TcpPort>9100</TcpPort>
  </device>
</config>
)";

TEST_F(SpoolerConfigTest, FirstDeviceSaveOnAnEmptySystem)
{
    // Only the port name and type are set here; the other values in kFirstDevice, such as 9600
    // baud and inPipe 129, are the dialog's defaults.
    deviceSettings s = deviceSettings::forDialog();
    s.portName = "TCP/IP";
    s.deviceType = 6;
    // No geometry is written while the file is missing.
    EXPECT_EQ(config().saveGeometry(1, 2, 3, 4), saveResult::notWritten);
    EXPECT_FALSE(std::filesystem::exists(file()));

    EXPECT_EQ(config().saveDevice("Roll 'A'", s), saveResult::saved);
    EXPECT_EQ(readFile(file()), kFirstDevice);
    deviceSettings back = deviceSettings::forThread();
    ASSERT_TRUE(config().readDevice("Roll 'A'", back));
    EXPECT_EQ(back.tcpIp, "127.0.0.1");
}

TEST_F(SpoolerConfigTest, SecondSaveChangesTextsOnlyAndKeepsKeysItDoesNotWrite)
{
    deviceSettings s = deviceSettings::forDialog();
    ASSERT_EQ(config().saveDevice("A", s), saveResult::saved);
    // Keys added by hand after the dialog's.
    std::string text = readFile(file());
    // 9 is the length of the closing device tag, which the replacement puts back after the two
    // added keys.
    text.replace(text.find("</device>"), 9, "<UseSpooling>1</UseSpooling><Rotate90>1</Rotate90></device>");
    writeFile(file(), text);

    s.baud = 19200;
    s.tcpPort = "9200";
    // Saving "A" again without a third argument updates its element. An explicit empty previous
    // name would mean a new device and be refused as nameTaken.
    ASSERT_EQ(config().saveDevice("A", s), saveResult::saved);
    deviceSettings back = deviceSettings::forRoland();
    ASSERT_TRUE(config().readDevice("A", back));
    EXPECT_TRUE(back.useSpooling);
    EXPECT_TRUE(back.rotate90);
    EXPECT_EQ(back.baud, 19200);
    EXPECT_EQ(back.tcpPort, "9200");
    const std::string after = readFile(file());
    // The saved keys must still stand before the one added by hand. Had the save removed and
    // appended them, they would come after it.
    EXPECT_LT(after.find("<PortName"), after.find("<UseSpooling>")) << after;
    EXPECT_LT(after.find("<TcpPort>9200"), after.find("<UseSpooling>")) << after;
    EXPECT_EQ(config().getDeviceNames(), std::vector<wxString>{"A"});
}

TEST_F(SpoolerConfigTest, BrokenFileIsKeptAsideBeforeASaveReplacesIt)
{
    const std::string broken = "<config><device name=\"Old\"><PortName>/dev/x";
    writeFile(file(), broken);
    // Geometry alone does not replace a file that cannot be parsed; only the saveSpooler call
    // below does, after making the copy.
    EXPECT_EQ(config().saveGeometry(1, 2, 3, 4), saveResult::notWritten);
    EXPECT_EQ(readFile(file()), broken);

    spooler::spoolerSettings keys;
    keys.listenPort = "3600";
    // keptAside is also a success: the new settings are in config.xml, and the result adds that
    // the old text went to config.xml.bak.
    EXPECT_EQ(config().saveSpooler(keys), saveResult::keptAside);
    EXPECT_EQ(readFile(path("config.xml.bak")), broken);
    spooler::spoolerSettings back;
    ASSERT_TRUE(config().readSpooler(back));
    EXPECT_EQ(back.listenPort, "3600");
    EXPECT_EQ(back.bufferSize, 2048);
    // A second save finds a good file: nothing more is kept aside.
    EXPECT_EQ(config().saveSpooler(keys), saveResult::saved);
    EXPECT_EQ(readFile(path("config.xml.bak")), broken);
}

TEST_F(SpoolerConfigTest, AnotherRootIsSavedBackAsRead)
{
    // The file parses, so it is not broken and nothing is kept aside, but its root is Config and
    // not config.
    write("<Config><listenport>1</listenport></Config>");
    spooler::spoolerSettings keys;
    EXPECT_FALSE(config().readSpooler(keys));
    // Here saved says the file was written, not that the keys went in: listenport stays 1 and no
    // buffersize is added.
    EXPECT_EQ(config().saveSpooler(keys), saveResult::saved);
    const std::string after = readFile(file());
    EXPECT_NE(after.find("<listenport>1</listenport>"), std::string::npos) << after;
    EXPECT_EQ(after.find("buffersize"), std::string::npos) << after;
}

TEST_F(SpoolerConfigTest, GeometryAndRemovalTouchOnlyTheirElements)
{
    ASSERT_EQ(config().saveDevice("A", deviceSettings::forDialog()), saveResult::saved);
    ASSERT_EQ(config().saveDevice("B", deviceSettings::forDialog()), saveResult::saved);
    EXPECT_EQ(config().saveGeometry(10, 20, 800, 600), saveResult::saved);
    spooler::spoolerSettings keys;
    ASSERT_TRUE(config().readSpooler(keys));
    EXPECT_EQ((std::vector<long>{keys.xpos, keys.ypos, keys.xsize, keys.ysize}), (std::vector<long>{10, 20, 800, 600}));
    EXPECT_EQ(config().removeDevice("A"), saveResult::saved);
    // With no element left to remove, the file is not written again.
    EXPECT_EQ(config().removeDevice("A"), saveResult::notWritten);
    EXPECT_EQ(config().getDeviceNames(), std::vector<wxString>{"B"});
}

// Removing a device of a hand-edited file that names it twice used to take
// its first element only: the second came up under its name at the next
// load, with its own port. Every element of the name goes; the others stay.
TEST_F(SpoolerConfigTest, RemovalTakesEveryElementOfTheName)
{
    write("<config><empty/><device name=\"A\"><TcpPort>1</TcpPort></device>"
          "<device name=\"B\"><TcpPort>2</TcpPort></device><device name=\"A\"><TcpPort>3</TcpPort></device>"
          "<device name=\"a\"><TcpPort>4</TcpPort></device></config>");
    EXPECT_EQ(config().removeDevice("A"), saveResult::saved);
    // The first and third elements are gone. "a" stays because case counts, and the rest keep
    // their order.
    EXPECT_EQ(config().getDeviceNames(), (std::vector<wxString>{"B", "a"}));
    deviceSettings read;
    ASSERT_TRUE(config().readDevice("B", read));
    EXPECT_EQ(read.tcpPort, "2");
}

// Saving a device under the name of another used to write into that
// device's element: its port was overwritten, and its jobs went to the
// other cutter. Two devices never share a name; a device keeps its own.
struct NameCase {
    const char* name;
    const char* previous; // the device's name before; "" for a new device
    const char* saved;    // the name it is saved under
    saveResult result;
};

// googletest finds this by the argument's type when it prints a parameter; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings the test base class, so only the parameter interface is added.
class DeviceNames : public SpoolerConfigTest, public ::testing::WithParamInterface<NameCase> {};

// Each case starts with A on port 9101 and B on 9102 and saves with 9200, so the port found in an
// element tells whether the save wrote there.
TEST_P(DeviceNames, AreNeverShared)
{
    const NameCase& c = GetParam();
    deviceSettings a = deviceSettings::forDialog();
    a.tcpPort = "9101";
    deviceSettings b = deviceSettings::forDialog();
    b.tcpPort = "9102";
    ASSERT_EQ(config().saveDevice("A", a, ""), saveResult::saved);
    ASSERT_EQ(config().saveDevice("B", b, ""), saveResult::saved);
    const std::string before = readFile(file());
    deviceSettings typed = deviceSettings::forDialog();
    typed.tcpPort = "9200";

    // The new name comes first and the previous one last, the reverse of their order in NameCase.
    EXPECT_EQ(config().saveDevice(c.saved, typed, c.previous), c.result);

    if (c.result == saveResult::nameTaken) {
        // A refused save leaves the file as it was, byte for byte. The reads below hold only for a
        // save that went through.
        EXPECT_EQ(readFile(file()), before);
        return;
    }
    deviceSettings read;
    ASSERT_TRUE(config().readDevice(c.saved, read));
    EXPECT_EQ(read.tcpPort, "9200");
    EXPECT_TRUE(config().hasDevice("B"));
    ASSERT_TRUE(config().readDevice("B", read));
    // "B  " with previous name "B" is the same device, so B now has 9200. For "C", "b" or " B" it
    // keeps 9102.
    EXPECT_EQ(read.tcpPort, spooler::sameDeviceName(c.saved, "B") ? "9200" : "9102");
    // A device keeps one element, under the name it had.
    const std::vector<wxString> names = config().getDeviceNames();
    // Holds for renames too: saving A as "C" adds an element and leaves A in place, giving A, B
    // and C, so saveDevice does not remove the old name. The comparison is exact, so "B  " must
    // also have left the stored name as "B".
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const wxString& n) { return n == "A" || n == "B"; }), 2);
}

// The first field becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    SpoolerConfigTest, DeviceNames,
    ::testing::Values(NameCase{"NewDeviceNamedLikeAnother", "", "B", saveResult::nameTaken},
                      NameCase{"RenamedToAnothersName", "A", "B", saveResult::nameTaken},
                      NameCase{"NewDeviceOfItsOwnName", "", "C", saveResult::saved},
                      NameCase{"RenamedToAFreeName", "A", "C", saveResult::saved},
                      NameCase{"KeepsItsOwnName", "B", "B", saveResult::saved},
                      NameCase{"OtherCaseIsAnotherName", "A", "b", saveResult::saved},
                      // Names are compared as the window shows them: trailing
                      // blanks used to make a second "B", and the window then
                      // acted on the other one.
                      NameCase{"NewDeviceNamedLikeAnotherButForATrailingBlank", "", "B ", saveResult::nameTaken},
                      NameCase{"RenamedToAnothersNameButForATrailingTab", "A", "B\t", saveResult::nameTaken},
                      NameCase{"KeepsItsOwnNameTypedWithATrailingBlank", "B", "B  ", saveResult::saved},
                      NameCase{"LeadingBlanksShow", "A", " B", saveResult::saved}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A device saved by the setup dialog is listed and read back by the device
// thread as it was saved, whatever its name and settings hold.
struct SavedDevice {
    const char* name;
    const char* device; // UTF-8
    const char* port;   // UTF-8
    const char* tcpIp;
    const char* tcpPort;
    long vendorId;
    int baud;
};

void PrintTo(const SavedDevice& c, std::ostream* os) { *os << c.name; }

class DeviceReadBack : public SpoolerConfigTest, public ::testing::WithParamInterface<SavedDevice> {};

TEST_P(DeviceReadBack, ListedAndReadAsSaved)
{
    const SavedDevice& c = GetParam();
    const wxString name = wxString::FromUTF8(c.device);
    deviceSettings s = deviceSettings::forDialog();
    s.portName = wxString::FromUTF8(c.port);
    s.deviceType = 6;
    s.tcpIp = c.tcpIp;
    s.tcpPort = c.tcpPort;
    s.vendorId = c.vendorId;
    // One less than the vendor, so that mixing up the two keys would show: 0xffff goes with 65534,
    // and 1 with 0.
    s.productId = c.vendorId - 1;
    s.baud = c.baud;
    // Another device comes first in the file, so the read has to go by name and not by position.
    ASSERT_EQ(config().saveDevice("Other", deviceSettings::forDialog(), ""), saveResult::saved);
    ASSERT_EQ(config().saveDevice(name, s, ""), saveResult::saved);

    // Names come back exactly, blanks included: "  Summa  " keeps both ends, although trailing
    // blanks do not count when names are compared.
    EXPECT_EQ(config().getDeviceNames(), (std::vector<wxString>{"Other", name})) << readFile(file());
    EXPECT_TRUE(config().hasDevice(name));
    // Starts from the thread's defaults, where dtr and dsr are -1. The dialog saved 1 and 0, so
    // the comparisons at the end pass only if both keys were read from the file.
    deviceSettings back = deviceSettings::forThread();
    ASSERT_TRUE(config().readDevice(name, back)) << readFile(file());
    EXPECT_EQ(back.portName, s.portName);
    EXPECT_EQ(back.deviceType, 6);
    EXPECT_EQ(back.tcpIp, s.tcpIp);
    EXPECT_EQ(back.tcpPort, s.tcpPort);
    EXPECT_EQ(back.vendorId, s.vendorId);
    EXPECT_EQ(back.productId, s.productId);
    EXPECT_EQ(back.baud, s.baud);
    EXPECT_EQ(back.dtr, s.dtr);
    EXPECT_EQ(back.dsr, s.dsr);
}

// Markup puts all five characters that XML escapes into one name. Blanks has a port of a single
// space, which must not come back empty.
INSTANTIATE_TEST_SUITE_P(
    SpoolerConfigTest, DeviceReadBack,
    ::testing::Values(
        SavedDevice{"Plain", "Roland GX-24", "/dev/ttyUSB0", "127.0.0.1", "9100", 1, 9600},
        SavedDevice{"NonAscii", "Plotter Halle 2 \xc3\x9cberlänge", "/dev/serial/by-id/usb-Prolific_\xc3\x9c-port0",
                    "127.0.0.1", "9100", 0x67b, 115200},
        SavedDevice{"Markup", "Roll <A> & \"B\" 'C'", "COM<1>", "::1", "65535", 0xffff, 38400},
        SavedDevice{"Blanks", "  Summa  ", " ", "127.0.0.1", "9100", 3, 9600}),
    [](const ::testing::TestParamInfo<SavedDevice>& info) { return std::string(info.param.name); });

} // namespace

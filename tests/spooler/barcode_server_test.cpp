// Cutting by barcode: the cutter reports "<BC>barcode", the device's barcode
// server sends the file of that name from the barcode folder, and never mixes
// it with a job being sent.
#include "spooler/barcode_server.h"

#include "tests/spooler/spooler_fixture.h"
#include "tests/support/fake_cutter.h"

#include <filesystem>

namespace {

using spooler::barcodeserver;
using spooler::device;
using trv::test::FakePtyCutter;
using trv::test::FakeTcpCutter;

struct ReplyCase {
    std::string reply;
    bool found;
    std::string barcode;
};

TEST(BarcodeReplyTest, TakesTheBarcodeBeforeTheFirstSlash)
{
    const std::string longReply = "<BC>" + std::string(4091, '7');
    const ReplyCase cases[] = {
        {"<BC>123456/xyz\r\n", true, "123456"},
        {"<BC>42 \r\n", true, "42"},
        {"<BC> 42\t\n", true, " 42"},       // leading blanks stay
        {"42\r\n", false, ""},               // no marker
        {"<BC>", true, ""},
        {"<BC>..", true, ".."},
        {"<BC>../../etc/passwd", true, ".."}, // never a path into another folder
        {"<BC>1<BC>2<BC>3\r\n", true, "123"},
        {"<BC><<7\x01\x02\r\n", true, "7\x01\x02"},
        {"xx<BC>9/<BC>8/", true, "xx9"},
        {longReply, true, std::string(4091, '7')},
    };
    for (const ReplyCase& c : cases) {
        wxString barcode = "unchanged";
        EXPECT_EQ(spooler::barcodeFromReply(wxString::FromUTF8(c.reply), barcode), c.found) << c.reply;
        if (c.found) {
            EXPECT_EQ(barcode.utf8_string(), c.barcode) << c.reply;
        }
    }
}

class BarcodeServerTest : public trv::test::SpoolerTest {
protected:
    void SetUp() override
    {
        SpoolerTest::SetUp();
        m_context.timing.barcodePoll = std::chrono::milliseconds(20);
        std::filesystem::create_directories(path("barcodes"));
    }
    std::string barcodeKeys() const { return "<barcodefolder>" + path("barcodes").string() + "</barcodefolder>\n"; }
    std::string ptyDevice(const FakePtyCutter& pty) const
    {
        return "  <device name=\"A\"><PortName>" + pty.devicePath() +
               "</PortName><DeviceType>1</DeviceType><Hardware>2</Hardware></device>\n";
    }
    static std::string block() { return barcodeserver::modeBlock().utf8_string(); }
    // Bytes of every value, as a cut file may hold them.
    static std::string cutFile(char tag, size_t n)
    {
        std::string s(1, tag);
        for (size_t i = 1; i < n; ++i)
            s += static_cast<char>((i * 7) % 256);
        return s;
    }
};

TEST_F(BarcodeServerTest, FindCutFileTakesTheLastExtensionThatExists)
{
    const wxString base = wxString::FromUTF8(path("barcodes/5").string());
    wxString file;
    EXPECT_FALSE(spooler::findCutFile(base, file));
    const char* const order[] = {".plt", ".hpgl", ".dmp", ".prn"};
    const char* const winner[] = {".plt", ".hpgl", ".hpgl", ".prn"};
    for (size_t i = 0; i < 4; ++i) {
        writeFile(path(std::string("barcodes/5") + order[i]), "x");
        ASSERT_TRUE(spooler::findCutFile(base, file));
        EXPECT_EQ(file, base + winner[i]);
    }
}

TEST_F(BarcodeServerTest, CutsTheFileOfEachBarcodeTheCutterReports)
{
    FakeTcpCutter cutter;
    // Started on a port where nothing listens; the server reads the settings
    // again and reaches the cutter on its new port.
    writeConfig(barcodeKeys(), tcpDevice("A", trv::test::refusedPort()));
    m_context.timing.passInterval = std::chrono::hours(1);
    device* dev = startDevice("A");
    writeConfig(barcodeKeys(), tcpDevice("A", cutter.port()));
    writeFile(path("barcodes/123456.plt"), "wrong");
    const std::string hpgl = cutFile('H', 3000);
    writeFile(path("barcodes/123456.hpgl"), hpgl);
    const std::string plt42 = cutFile('P', 1500);
    writeFile(path("barcodes/42.plt"), plt42);
    writeFile(path("outside.plt"), "never");
    writeFile(path("barcodes/...plt"), "");

    dev->startBarcodeServer();
    EXPECT_TRUE(dev->isBarcodeServerActive());
    ASSERT_TRUE(cutter.waitForBytes(block().size()));
    EXPECT_EQ(cutter.received(), block());

    std::string expected = block() + hpgl;
    cutter.send("<BC>123456/xyz\r\n");
    ASSERT_TRUE(cutter.waitForBytes(expected.size()));
    expected += plt42;
    cutter.send("<BC>42 \r\n");
    ASSERT_TRUE(cutter.waitForBytes(expected.size()));
    EXPECT_EQ(cutter.received(), expected);

    // Replies that name no file here: a blank kept before the barcode, no
    // marker, no file, a way out of the folder. Then 42 again, until it comes
    // (the replies may reach the server together, which names no file either).
    for (const char* reply : {"<BC> 42\r\n", "42\r\n", "<BC>99\r\n", "<BC>../outside\r\n", "<BC>\r\n"})
        cutter.send(reply);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cutter.received().size() == expected.size() && std::chrono::steady_clock::now() < end) {
        cutter.send("<BC>42/\r\n");
        cutter.waitForBytes(expected.size() + 1, std::chrono::milliseconds(200));
    }
    dev->stopBarcodeServer();
    EXPECT_FALSE(dev->isBarcodeServerActive());
    ASSERT_TRUE(cutter.waitForHostClose());
    // Only whole copies of 42.plt followed.
    const std::string got = cutter.received();
    ASSERT_GT(got.size(), expected.size());
    ASSERT_EQ((got.size() - expected.size()) % plt42.size(), 0u);
    for (size_t at = expected.size(); at < got.size(); at += plt42.size())
        EXPECT_EQ(got.compare(at, plt42.size(), plt42), 0) << at;
}

TEST_F(BarcodeServerTest, ServerWithoutAPortDoesNothingAndStops)
{
    writeConfig(barcodeKeys(), tcpDevice("A", trv::test::refusedPort()));
    m_context.timing.passInterval = std::chrono::hours(1);
    device* dev = startDevice("A");
    dev->startBarcodeServer();
    EXPECT_TRUE(dev->isBarcodeServerActive());
    EXPECT_FALSE(dev->isBarcodeTransferring());
    dev->stopBarcodeServer();
    EXPECT_FALSE(dev->isBarcodeServerActive());
    dev->stopBarcodeServer(); // stopping again is harmless
}

TEST_F(BarcodeServerTest, JobAndBarcodeFileNeverMix)
{
    FakePtyCutter pty;
    writeConfig(barcodeKeys() + "<buffersize>1024</buffersize>\n", ptyDevice(pty));
    const std::string big = cutFile('B', 60000);
    writeFile(path("barcodes/7.plt"), big);
    device* dev = startDevice("A");
    dev->startBarcodeServer();
    ASSERT_TRUE(pty.waitForBytes(block().size()));

    // A transfer runs: a job queued meanwhile waits for it (the bytes' order
    // shows it), and a poll is answered empty at once.
    pty.stallAfter(block().size() + 1);
    pty.send("<BC>7\r\n");
    ASSERT_TRUE(pty.waitForBytes(block().size() + 1));
    EXPECT_TRUE(dev->isBarcodeTransferring());
    ArchiveSpec spec;
    spec.data = cutFile('J', 20000);
    const wxString archive = makeArchive("1.job", spec);
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(dev->pollDevice("OI;", ""), "");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    pty.resume();
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    ASSERT_TRUE(pty.waitForBytes(block().size() + big.size() + spec.data.size()));
    dev->stopBarcodeServer();
    EXPECT_EQ(pty.received(), block() + big + spec.data);
}

TEST_F(BarcodeServerTest, BarcodeFileWaitsForTheRunningJob)
{
    FakePtyCutter pty;
    writeConfig(barcodeKeys() + "<buffersize>1024</buffersize>\n", ptyDevice(pty));
    const std::string file = cutFile('F', 5000);
    writeFile(path("barcodes/8.plt"), file);
    ArchiveSpec spec;
    spec.data = cutFile('J', 60000);
    const wxString archive = makeArchive("1.job", spec);
    device* dev = startDevice("A");
    dev->startBarcodeServer();
    ASSERT_TRUE(pty.waitForBytes(block().size()));

    pty.stallAfter(block().size() + 1);
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(pty.waitForBytes(block().size() + 1));
    ASSERT_TRUE(dev->isSending());
    pty.send("<BC>8\r\n");
    // The server waits for the cutter: the flag tells the worker so.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!dev->isBarcodeTransferring() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(dev->isBarcodeTransferring());
    pty.resume();
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    ASSERT_TRUE(pty.waitForBytes(block().size() + spec.data.size() + file.size()));
    stopDevices(); // the device's end stops its barcode server
    EXPECT_EQ(pty.received(), block() + spec.data + file);
}

} // namespace

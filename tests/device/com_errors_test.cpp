// Failures of a connection: every English error text, the error flag that drops
// writes and reads until the next open, and closing that always lets go.
#include "device/com.h"

#include "tests/device/com_peers.h"

#include <atomic>
#include <functional>
#include <vector>

namespace {

using trv::Com;
using trv::UsbLib;
using trv::test::ComPeers;
using trv::test::stopEndsAStalledWrite;

struct ErrorCase {
    const char* name;
    std::function<void(ComPeers&, Com&)> provoke;
    const char* text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ComErrorText : public ComPeers, public ::testing::WithParamInterface<ErrorCase> {};

void openPty(ComPeers& p, Com& com)
{
    com.setDeviceType(Com::deviceSerial);
    com.setPortName(p.pty->devicePath());
    ASSERT_TRUE(com.open()) << com.getErrorText();
}

void openUsb(ComPeers&, Com& com)
{
    com.setDeviceType(Com::deviceUsb);
    com.open();
}

TEST_P(ComErrorText, IsReportedWithTheFlag)
{
    Com com(&usb);
    GetParam().provoke(*this, com);
    EXPECT_TRUE(com.isError());
    EXPECT_EQ(com.getErrorText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComErrorText,
    ::testing::Values(
        // opening
        ErrorCase{"serial_missing_device",
                  [](ComPeers&, Com& com) {
                      com.setDeviceType(Com::deviceSerial);
                      com.setPortName("/nonexistent/ttyUSB7");
                      EXPECT_FALSE(com.open());
                  },
                  "Error: Can't open port"},
        ErrorCase{"serial_unsupported_baud",
                  [](ComPeers& p, Com& com) {
                      com.setDeviceType(Com::deviceSerial);
                      com.setPortName(p.pty->devicePath());
                      com.setBaud(12345);
                      EXPECT_FALSE(com.open());
                  },
                  "Error: Can't open port"},
        ErrorCase{"tcp_nobody_listening",
                  [](ComPeers&, Com& com) {
                      com.setDeviceType(Com::deviceTcp);
                      com.setTcpIP("127.0.0.1");
                      com.setTcpPort(wxString::Format("%u", ComPeers::closedPort()));
                      EXPECT_FALSE(com.open());
                      EXPECT_EQ(com.getTcpSocket(), nullptr);
                  },
                  "Error: Can't open port"},
        ErrorCase{"tcp_no_host",
                  [](ComPeers&, Com& com) {
                      com.setDeviceType(Com::deviceTcp);
                      EXPECT_FALSE(com.open());
                  },
                  "Error: Can't open port"},
        ErrorCase{"printer_queue_name_like_an_option",
                  [](ComPeers&, Com& com) {
                      com.setDeviceType(Com::devicePrinter);
                      com.setPortName("-oevil");
                      EXPECT_FALSE(com.open());
                  },
                  "Error: Can't open port"},
        ErrorCase{"printer_without_lp",
                  [](ComPeers&, Com& com) {
                      setenv("PATH", "/nonexistent", 1);
                      com.setDeviceType(Com::devicePrinter);
                      com.setPortName("Cutter_1");
                      EXPECT_FALSE(com.open());
                  },
                  "Error: Can't open port"},
        ErrorCase{"file_nobody_to_ask",
                  [](ComPeers&, Com& com) {
                      com.setDeviceType(Com::deviceFile);
                      EXPECT_FALSE(com.open());
                  },
                  "Error: Can't open port"},
        ErrorCase{"file_in_missing_folder",
                  [](ComPeers& p, Com& com) {
                      com.setDeviceType(Com::deviceFile);
                      com.setPlotFilePath(p.file("missing/out.plt"));
                      EXPECT_FALSE(com.open());
                  },
                  "Error: Can't open port"},
        ErrorCase{"usb_no_device_list",
                  [](ComPeers& p, Com& com) {
                      p.usb.openResult = UsbLib::OpenResult::noDeviceList;
                      openUsb(p, com);
                  },
                  "Error: No usb devices attached"},
        ErrorCase{"usb_not_found",
                  [](ComPeers& p, Com& com) {
                      p.usb.openResult = UsbLib::OpenResult::notFound;
                      openUsb(p, com);
                  },
                  "Error: Device not found"},
        ErrorCase{"usb_open_refused",
                  [](ComPeers& p, Com& com) {
                      p.usb.openResult = UsbLib::OpenResult::openFailed;
                      openUsb(p, com);
                  },
                  "Error: Failed to open the device."},
        ErrorCase{"usb_interface_claim_refused",
                  [](ComPeers& p, Com& com) {
                      p.usb.claimOk = false;
                      openUsb(p, com);
                      EXPECT_EQ(p.usb.closes, 1) << "the handle is released at once";
                  },
                  "Error: Failed to open the device."},
        // writing
        ErrorCase{"usb_stalls_on_every_transfer",
                  [](ComPeers& p, Com& com) {
                      openUsb(p, com);
                      for (int i = 0; i < 5; ++i)
                          p.usb.outcomes.push_back({UsbLib::Status::stall, 0, {}});
                      EXPECT_FALSE(com.write(wxString("PU;")));
                  },
                  "Error: Can't write to port"},
        ErrorCase{"usb_write_times_out_short",
                  [](ComPeers& p, Com& com) {
                      openUsb(p, com);
                      p.usb.outcomes.push_back({UsbLib::Status::timeout, 2, {}});
                      EXPECT_FALSE(com.write(wxString("PU0,0;")));
                  },
                  "Error: Can't write to port"},
        ErrorCase{"serial_line_hung_up_on_write",
                  [](ComPeers& p, Com& com) {
                      openPty(p, com);
                      p.pty->disconnect();
                      EXPECT_FALSE(com.write(wxString("PU;")));
                  },
                  "Error: Can't write to port"},
        ErrorCase{"tcp_peer_reset",
                  [](ComPeers& p, Com& com) {
                      p.useTcp(com);
                      ASSERT_TRUE(com.open());
                      com.write(wxString("IN;"));
                      ASSERT_TRUE(p.tcp->waitForBytes(3)); // the cutter has taken the call
                      p.tcp->disconnect(true);
                      // The first write may still be taken by the system before
                      // the reset is noticed; the job's next ones are not.
                      const std::string block(1024, 'x');
                      for (int i = 0; i < 100000 && !com.isError(); ++i)
                          com.write(wxString(block));
                  },
                  "Error: Can't write to port"},
        ErrorCase{"printer_refuses_the_job",
                  [](ComPeers& p, Com& com) {
                      ComPeers::writeFile(p.path("bin/lp.fail"), "");
                      com.setDeviceType(Com::devicePrinter);
                      com.setPortName("Cutter_1");
                      ASSERT_TRUE(com.open());
                      com.write(wxString("IN;"));
                      EXPECT_FALSE(com.close());
                      EXPECT_TRUE(wxFileExists(com.getSpoolerName())) << "the job is kept, not lost";
                      wxRemoveFile(com.getSpoolerName());
                  },
                  "Error: Can't write to port"},
        // reading
        ErrorCase{"serial_line_hung_up_on_read",
                  [](ComPeers& p, Com& com) {
                      openPty(p, com);
                      p.pty->disconnect();
                      EXPECT_EQ(com.read(), wxString());
                  },
                  "Error: Can't read from port"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComErrors, FileDialogCancelledLeavesAnErrorWithoutText)
{
    struct Cancel : Com::PlotFileChooser {
        bool choosePlotFile(wxString&) override { return false; }
    } cancel;
    Com com;
    com.setDeviceType(Com::deviceFile);
    com.setPlotFileChooser(&cancel);
    EXPECT_FALSE(com.open());
    EXPECT_TRUE(com.isError());
    EXPECT_EQ(com.getErrorText(), wxString());
}

// After a failure nothing more reaches the device, and open starts afresh.
TEST(ComErrors, WritesAndReadsAreDroppedWhileTheFlagIsSetUntilTheNextOpen)
{
    trv::test::FakeUsb usb;
    Com com(&usb);
    com.setDeviceType(Com::deviceUsb);
    ASSERT_TRUE(com.open());
    for (int i = 0; i < 5; ++i)
        usb.outcomes.push_back({UsbLib::Status::stall, 0, {}});
    com.write(wxString("PU;"));
    ASSERT_TRUE(com.isError());
    const size_t transfers = usb.transfers.size();

    usb.outcomes.push_back({UsbLib::Status::ok, -1, "answer"});
    EXPECT_FALSE(com.write(wxString("PD;")));
    const unsigned char raw[] = {1, 2, 3};
    com.writeBytes(raw, 3);
    com.write("PA;", 3);
    EXPECT_EQ(com.read(), wxString());
    unsigned char buf[8] = {};
    EXPECT_EQ(com.readBytes(buf, sizeof buf), 0);
    EXPECT_EQ(usb.transfers.size(), transfers) << "nothing may reach the device after an error";
    EXPECT_EQ(com.getErrorText(), "Error: Can't write to port");

    // Close reports the failure instead of hiding it, and lets the device go.
    EXPECT_FALSE(com.close());
    EXPECT_TRUE(com.isError());
    EXPECT_EQ(usb.released.size(), 1u);
    EXPECT_EQ(usb.closes, 1);

    usb.outcomes.clear();
    ASSERT_TRUE(com.open());
    EXPECT_FALSE(com.isError());
    EXPECT_EQ(com.getErrorText(), wxString());
    EXPECT_TRUE(com.write(wxString("PU;")));
    EXPECT_EQ(usb.sent().substr(usb.sent().size() - 3), "PU;");
    EXPECT_TRUE(com.close());
}

class ComRelease : public ComPeers {};

TEST_F(ComRelease, TcpSocketIsClosedAfterAnError)
{
    Com com;
    useTcp(com);
    ASSERT_TRUE(com.open());
    com.write(wxString("IN;"));
    ASSERT_TRUE(tcp->waitForBytes(3));
    // The cutter goes away in the middle of the job; writing on must neither end
    // the program (SIGPIPE) nor go on unnoticed. Until the system learns of the
    // reset, writes still fill its buffers, so write until the failure shows.
    tcp->failAfter(4);
    const std::string block(1024, 'x');
    for (int i = 0; i < 100000 && !com.isError(); ++i)
        com.write(wxString(block));
    ASSERT_TRUE(com.isError());
    EXPECT_FALSE(com.close());
    EXPECT_EQ(com.getTcpSocket(), nullptr);
}

// A serial cutter that stopped reading (its buffer full, or holding the line
// off) kept a stop waiting for ever: the job's writes have no time limit.
TEST_F(ComRelease, StopEndsASerialWriteTheCutterHoldsOff)
{
    Com com;
    com.setDeviceType(Com::deviceSerial);
    com.setPortName(pty->devicePath());
    ASSERT_TRUE(com.open()) << com.getErrorText();
    com.setCuttingTimeout();
    std::atomic<bool> stop{false};
    com.setCancelFlag(&stop);
    // Far more than the line's buffers hold.
    const std::vector<unsigned char> block(16u << 20, 'x');
    EXPECT_TRUE(stopEndsAStalledWrite(
        *pty, [&] { com.writeBytes(block.data(), static_cast<long>(block.size())); }, [&] { stop = true; }));
    EXPECT_TRUE(com.isError());
    EXPECT_EQ(com.getErrorText(), "Error: Can't write to port");
    // The close drops what is still queued instead of waiting for the line.
    EXPECT_FALSE(com.close());
    com.setCancelFlag(nullptr);
    pty->resume();
    ASSERT_TRUE(com.open()) << "the port is free for the next job";
    EXPECT_TRUE(com.close());
}

TEST_F(ComRelease, DestroyingAnOpenConnectionReleasesEverything)
{
    {
        Com com(&usb);
        com.setDeviceType(Com::deviceUsb);
        ASSERT_TRUE(com.open());
    }
    EXPECT_EQ(usb.released, std::vector<int>{0});
    EXPECT_EQ(usb.closes, 1);

    {
        Com com;
        useTcp(com);
        ASSERT_TRUE(com.open());
        com.write(wxString("IN;"));
    }
    EXPECT_TRUE(tcp->waitForHostClose()) << "the socket must not outlive its connection";

    wxString spool;
    {
        Com com;
        com.setDeviceType(Com::deviceSerial);
        com.setPortName(pty->devicePath());
        com.setSpooling(true);
        ASSERT_TRUE(com.open());
        com.write(wxString("IN;"));
        spool = com.getSpoolerName();
        EXPECT_TRUE(wxFileExists(spool));
    }
    EXPECT_FALSE(wxFileExists(spool)) << "an unsent spool file is removed";
    EXPECT_EQ(ptyReceivedSoFar(), "") << "destruction sends nothing";
}

} // namespace

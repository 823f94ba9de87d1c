// Where a connection's output goes, per device type and spooling flag: each row
// opens a connection, writes a command, closes, and checks that exactly one peer
// (or none) received exactly the command.
#include "device/com.h"

#include "tests/device/com_peers.h"

#include <filesystem>

namespace {

using trv::Com;

enum class Sink { none, pty, tcp, usb, plotFile, spoolFile, printer };

struct Route {
    const char* name;
    int type;
    bool spooling;
    Sink sink;
};

void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

class ComRouting : public trv::test::ComPeers, public ::testing::WithParamInterface<Route> {};

TEST_P(ComRouting, OutputReachesExactlyItsPeer)
{
    const Route& r = GetParam();
    const std::string command = "IN;PA10,20;";
    Com com(&usb);
    com.setDeviceType(r.type);
    com.setSpooling(r.spooling);
    if (r.type == Com::deviceSerial || r.type == Com::deviceSerialPlain)
        com.setPortName(pty->devicePath());
    else if (r.type == Com::devicePrinter)
        com.setPortName("Cutter_1");
    else if (r.type == Com::deviceTcp)
        useTcp(com);
    else
        com.setPortName("X");
    com.setVendorID(0x1234);
    com.setProductID(0x5678);
    com.setPlotFilePath(wxPath("out.plt"));

    ASSERT_TRUE(com.open()) << com.getErrorText();
    EXPECT_TRUE(com.write(wxString(command)));
    EXPECT_TRUE(com.close()) << com.getErrorText();
    EXPECT_FALSE(com.isError());

    auto expect = [&](Sink s) { return r.sink == s ? command : std::string(); };

    EXPECT_EQ(ptyReceivedSoFar(), expect(Sink::pty));
    if (r.sink == Sink::tcp) {
        ASSERT_TRUE(tcp->waitForHostClose());
        EXPECT_EQ(tcp->received(), command);
    } else {
        EXPECT_EQ(tcp->connections(), 0);
    }
    EXPECT_EQ(usb.sent(), expect(Sink::usb));
    EXPECT_EQ(usb.opens, r.type == Com::deviceUsb ? 1 : 0);

    EXPECT_EQ(std::filesystem::exists(path("out.plt")), r.sink == Sink::plotFile);
    if (r.sink == Sink::plotFile) {
        EXPECT_EQ(readFile(path("out.plt")), command);
    }

    const std::filesystem::path spool(com.getSpoolerName().utf8_string());
    if (r.sink == Sink::spoolFile) {
        ASSERT_TRUE(std::filesystem::exists(spool)) << "the spooler's job must stay on disk";
        EXPECT_EQ(readFile(spool), command);
        std::filesystem::remove(spool);
    } else if (!spool.empty()) {
        EXPECT_FALSE(std::filesystem::exists(spool)) << "a sent spool file is deleted";
    }

    EXPECT_EQ(std::filesystem::exists(path("bin/lp.data")), r.sink == Sink::printer);
    if (r.sink == Sink::printer) {
        EXPECT_EQ(readFile(path("bin/lp.data")), command);
        EXPECT_EQ(readFile(path("bin/lp.args")), "-d\nCutter_1\n-o\nraw\n" + spool.string() + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComRouting,
    ::testing::Values(
        Route{"none", Com::deviceNone, false, Sink::none},
        Route{"serial", Com::deviceSerial, false, Sink::pty},
        Route{"usb", Com::deviceUsb, false, Sink::usb},
        Route{"serial_plain_writes_nothing", Com::deviceSerialPlain, false, Sink::none},
        Route{"printer", Com::devicePrinter, false, Sink::printer},
        Route{"spooler", Com::deviceSpooler, false, Sink::spoolFile},
        Route{"tcp", Com::deviceTcp, false, Sink::tcp},
        Route{"graphtec_usb_listed_only", Com::deviceGraphtecUsb, false, Sink::none},
        Route{"creation_usb", Com::deviceCreationUsb, false, Sink::none},
        Route{"file", Com::deviceFile, false, Sink::plotFile},
        // With spooling the output reaches the same peer, at close.
        Route{"spooled_none", Com::deviceNone, true, Sink::none},
        Route{"spooled_serial", Com::deviceSerial, true, Sink::pty},
        Route{"spooled_usb", Com::deviceUsb, true, Sink::usb},
        Route{"spooled_printer", Com::devicePrinter, true, Sink::printer},
        Route{"spooled_spooler_keeps_file", Com::deviceSpooler, true, Sink::spoolFile},
        Route{"spooled_tcp", Com::deviceTcp, true, Sink::tcp},
        Route{"spooled_file", Com::deviceFile, true, Sink::plotFile},
        // Creation-USB has no transport of its own on this platform.
        Route{"spooled_creation_usb", Com::deviceCreationUsb, true, Sink::none}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The OPOS dialogue with the cutter without a window: the judging of single
// replies, the barcode and its file name, the plot-file lookup, and the
// waits over a real loopback connection (split barcodes, a peer that closes,
// Cancel).

#include "registration/opos_jobs.h"

#include "device/com.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"

#include <wx/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace trv::test {
namespace {

using opos::Reply;
using opos::WaitEnd;

// --- Replies, each read judged alone -------------------------------------------------------

struct ReplyRow {
    const char* name;
    std::string reply;
    Reply kind;
};

std::ostream& operator<<(std::ostream& os, const ReplyRow& r)
{
    return os << r.name;
}

const ReplyRow kReplies[] = {
    {"barcode", "<BC>4711</BC>\r\n", Reply::barcode},
    {"barcode_with_a_leading_blank", "<BC> 12</BC>", Reply::barcode},
    {"line_end_before_the_barcode", "\r\n<BC>4711</BC>", Reply::none},
    {"bad_item_name_is_ignored", "ERROR : BAD ITEM NAME.\r\n", Reply::ignored},
    {"enum_out_of_range_inside_is_ignored", "xx ERROR : ENUM OUT OF RANGE. <BC>1</BC>", Reply::ignored},
    {"error_ends", "ERROR : X", Reply::abort},
    {"end_of_cycle_ends", "<EC>", Reply::abort},
    {"end_of_cycle_before_a_barcode", "<EC><BC>4711</BC>", Reply::abort},
    {"barcode_before_an_end_of_cycle", "<BC>4711</BC><EC>", Reply::barcode},
    {"markers_loaded", "MARKERS LOADED.\r\n", Reply::markersLoaded},
    {"markers_loaded_later_in_the_read", " MARKERS LOADED.", Reply::none},
    {"empty", "", Reply::none},
    {"nul_bytes", std::string("\0<BC>1</BC>", 11), Reply::none},
    {"ten_megabytes_without_a_barcode", std::string(10 << 20, 'x'), Reply::none},
};

class OposReplies : public ::testing::TestWithParam<ReplyRow> {};

TEST_P(OposReplies, JudgedAsTheTableSays)
{
    EXPECT_EQ(opos::judgeReply(GetParam().reply), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Table, OposReplies, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Barcodes and their file names -----------------------------------------------------------

struct BarcodeRow {
    const char* name;
    std::string reply;
    std::string barcode;
    bool plain;
};

std::ostream& operator<<(std::ostream& os, const BarcodeRow& r)
{
    return os << r.name;
}

const BarcodeRow kBarcodes[] = {
    {"digits", "<BC>4711</BC>\r\n", "4711", true},
    {"leading_blank_kept", "<BC> 12</BC>", " 12", true},
    {"case_kept", "<BC>Job-A</BC>", "Job-A", true},
    {"empty", "<BC></BC>", "", false},
    {"parent_folders", "<BC>../../x</BC>", "../../x", false},
    {"absolute", "<BC>/etc/passwd</BC>", "/etc/passwd", false},
    {"backslash", "<BC>a\\b</BC>", "a\\b", false},
    {"dot_dot_alone", "<BC>..</BC>", "..", false},
    {"control_character", "<BC>47\x01" "11</BC>", "47\x01" "11", false},
    {"nul_inside", std::string("<BC>47\0" "11</BC>", 14), std::string("47\0" "11", 5), false},
    {"four_kilobytes", "<BC>" + std::string(4000, '7') + "</BC>", std::string(4000, '7'), false},
    {"mixed_with_an_end_of_cycle", "<BC>4711</BC><EC>", "4711<EC>", true},
};

class OposBarcodes : public ::testing::TestWithParam<BarcodeRow> {};

TEST_P(OposBarcodes, ExtractedAndOnlyPlainNamesLookedUp)
{
    const std::string code = opos::barcodeOf(GetParam().reply);
    EXPECT_EQ(code, GetParam().barcode);
    EXPECT_EQ(opos::isPlainFileName(code), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Table, OposBarcodes, ::testing::ValuesIn(kBarcodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OposBarcodeEnd, UnfinishedUntilItsEndOrALineEndOr4KB)
{
    EXPECT_TRUE(opos::isBarcodeUnfinished("<BC>47"));
    EXPECT_FALSE(opos::isBarcodeUnfinished("<BC>4711</BC>"));
    EXPECT_FALSE(opos::isBarcodeUnfinished("<BC>4711\r"));
    EXPECT_FALSE(opos::isBarcodeUnfinished("MARKERS LOADED."));
    EXPECT_FALSE(opos::isBarcodeUnfinished("<BC>" + std::string(5000, '1')));
}

// --- The plot file of a barcode --------------------------------------------------------------

class OposPlotFiles : public TempDirTest {};

TEST_F(OposPlotFiles, TheLastExistingExtensionWinsAndCaseIsKept)
{
    const wxString base = wxString::FromUTF8(path("4711").string());
    wxString found;
    EXPECT_FALSE(opos::findPlotFile(base, found));
    writeFile(path("4711.plt"), "PLT");
    ASSERT_TRUE(opos::findPlotFile(base, found));
    EXPECT_EQ(found, base + ".plt");
    writeFile(path("4711.prn"), "PRN");
    writeFile(path("4711.hpgl"), "HPGL");
    ASSERT_TRUE(opos::findPlotFile(base, found));
    EXPECT_EQ(found, base + ".prn");
    writeFile(path("Job-A.plt"), "A");
    EXPECT_FALSE(opos::findPlotFile(wxString::FromUTF8(path("job-a").string()), found));
    EXPECT_TRUE(opos::findPlotFile(wxString::FromUTF8(path("Job-A").string()), found));
}

// --- Waits over a real connection --------------------------------------------------------------

// The window side of a wait: poll runs a script step per call.
class ScriptedWindow : public opos::RunWindow {
public:
    void disableWindows(bool) override {}
    void showBusy(const wxString&, const wxString&) override {}
    void closeBusy() override {}
    void tell(const wxString&) override {}
    bool chooseFolder(wxString&) override { return false; }
    bool poll() override
    {
        if (onPoll)
            onPoll(polls);
        ++polls;
        return cancelAt >= 0 && polls > cancelAt;
    }
    std::function<void(int)> onPoll;
    int polls = 0;
    int cancelAt = -1;
};

class OposWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxSocketBase::Initialize();
        com.setDeviceType(Com::deviceTcp);
        com.setTcpIP("127.0.0.1");
        com.setTcpPort(std::to_string(cutter.port()));
        ASSERT_TRUE(com.open()) << com.getErrorText();
    }
    void TearDown() override { com.close(); }

    WaitEnd wait(Reply expected, std::string& reply)
    {
        opos::Pauses pauses;
        pauses.barcode = std::chrono::milliseconds(1);
        return opos::waitForReply(com, expected, pauses.barcode, pauses, window, reply);
    }

    FakeTcpCutter cutter;
    Com com;
    ScriptedWindow window;
};

// A barcode split over two reads used to be taken as its first half, and
// the wrong job was cut.
TEST_F(OposWait, ABarcodeSplitOverTwoReadsIsReadWhole)
{
    window.onPoll = [&](int n) {
        if (n == 0)
            cutter.send("<BC>47");
        if (n == 1)
            cutter.send("11</BC>\r\n");
    };
    std::string reply;
    ASSERT_EQ(wait(Reply::barcode, reply), WaitEnd::expected);
    EXPECT_EQ(opos::barcodeOf(reply), "4711");
}

TEST_F(OposWait, IgnoredRepliesWaitOnAndAnAbortEnds)
{
    window.onPoll = [&](int n) {
        if (n == 0)
            cutter.send("ERROR : BAD ITEM NAME.");
        if (n == 1)
            cutter.send("MARKERS LOADED.");
        if (n == 2)
            cutter.send("ERROR : X");
    };
    std::string reply;
    EXPECT_EQ(wait(Reply::barcode, reply), WaitEnd::abort);
    EXPECT_EQ(reply, "ERROR : X");
}

// A cutter that closed its connection read as "nothing arrived" for ever.
TEST_F(OposWait, APeerThatClosesEndsTheWaitAsAPortError)
{
    // The fake takes the connection on its own thread: it must hold it
    // before it can end it.
    for (int i = 0; i < 2000 && cutter.connections() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(cutter.connections(), 1);
    window.onPoll = [&](int n) {
        if (n == 0)
            cutter.disconnect();
    };
    std::string reply;
    EXPECT_EQ(wait(Reply::barcode, reply), WaitEnd::portError);
    EXPECT_EQ(com.getErrorText(), "Error: Can't read from port");
}

TEST_F(OposWait, CancelEndsASilentWait)
{
    window.cancelAt = 2;
    std::string reply;
    EXPECT_EQ(wait(Reply::barcode, reply), WaitEnd::cancelled);
    EXPECT_FALSE(com.isError());
}


// The serial road: the same dialogue through a pseudo-terminal.
TEST(OposWaitSerial, ABarcodeInPiecesAfterAnIgnoredReply)
{
    FakePtyCutter cutter;
    Com com;
    com.setDeviceType(Com::deviceSerial);
    com.setPortName(cutter.devicePath());
    ASSERT_TRUE(com.open()) << com.getErrorText();
    com.setStandardTimeout();
    ScriptedWindow window;
    window.onPoll = [&](int n) {
        if (n == 0)
            cutter.send("ERROR : ENUM OUT OF RANGE.\r\n");
        if (n == 1)
            cutter.send("<BC>08");
        if (n == 2)
            cutter.send("15</BC>\r\n");
    };
    opos::Pauses pauses;
    std::string reply;
    EXPECT_EQ(opos::waitForReply(com, Reply::barcode, pauses.barcode, pauses, window, reply), WaitEnd::expected);
    EXPECT_EQ(opos::barcodeOf(reply), "0815");
    com.close();
}

} // namespace
} // namespace trv::test

// The OPOS loops over many cycles against the fake cutter on loopback TCP,
// without the dialog's windows: 200 barcode jobs on one connection, each
// plot file whole and in order, and 100 cuts down the roll, each after its
// own "MARKERS LOADED.".
//
// A reply read asks the socket for 4095 bytes and waits until they have all
// come (or a second has passed). The fake cutter therefore fills each reply
// up to that size with blanks, which the judging and the barcode's trimming
// leave alone: every read returns as soon as the reply is there, and a
// cycle costs what the loop itself costs.

#include "registration/opos_jobs.h"

#include "cut/cut.h"
#include "registration/opos_marks.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/utils.h>

#include <functional>
#include <string>
#include <vector>

namespace trv::test {
namespace {

constexpr std::size_t kReadSize = 4095;

// A reply as one whole read.
std::string wholeRead(const std::string& reply)
{
    return reply + std::string(kReadSize - reply.size(), ' ');
}

int countOf(const std::string& s, const std::string& what)
{
    int n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// The window side: records the busy texts and what the user is told, and
// hands each busy window to the test, which answers for the cutter.
class LoadWindow : public opos::RunWindow {
public:
    void disableWindows(bool off) override { disabled = off; }
    void showBusy(const wxString& title, const wxString& text) override
    {
        ++shown;
        if (onBusy)
            onBusy(title, text);
    }
    void closeBusy() override {}
    void tell(const wxString& text) override { told.push_back(text); }
    bool chooseFolder(wxString&) override { return false; }
    bool poll() override { return false; }

    std::function<void(const wxString&, const wxString&)> onBusy;
    std::vector<wxString> told;
    int shown = 0;
    bool disabled = false;
};

class OposLoad : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        useStagedDrivers();
        pauses.barcode = std::chrono::milliseconds(1);
        pauses.roll = std::chrono::milliseconds(1);
    }

    cTrelvic& summa(const FakeTcpCutter& cutter)
    {
        cTrelvic& d = startDocument("<Manufacturer>Summa</Manufacturer><PlotterName>Summa S2 D60</PlotterName>"
                                    "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY>"
                                    "<ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"
                                    "<UseEndPosition>0</UseEndPosition><DeviceType>6</DeviceType>"
                                    "<TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                    + std::to_string(cutter.port()) + "</TcpPort>");
        addRectangle(d, 50, 50, 150, 150);
        finishDesign(d);
        return d;
    }

    // Waits (bounded) until the fake holds its count-th connection.
    static bool connected(const FakeTcpCutter& cutter, int count)
    {
        for (int i = 0; i < 2000 && cutter.connections() < count; ++i)
            wxMilliSleep(5);
        return cutter.connections() >= count;
    }

    opos::Pauses pauses;
};

TEST_F(OposLoad, TwoHundredBarcodeJobsOnOneConnection)
{
    constexpr int kJobs = 200;
    FakeTcpCutter cutter;
    cTrelvic& d = summa(cutter);
    const auto folder = dir() / "barcodes";
    std::filesystem::create_directories(folder);
    std::string expected = "\x1b;@:SET SPECIAL_LOAD=OPOS_BARCODE.LOAD_MARKERS.END.";
    for (int i = 0; i < kJobs; ++i) {
        const std::string name = "job" + std::to_string(i);
        std::string body = "IN;" + name + ";";
        body += std::string(100 + 37 * (i % 50), static_cast<char>('A' + i % 26)); // up to 1.9 KB, two pieces
        body += "END" + name + ";";
        writeFile(folder / (name + ".plt"), body);
        expected += body;
    }
    opos::Settings settings;
    settings.type = opos::Settings::typeBarcode;
    settings.barcodeFolder = wxString::FromUTF8(folder.string());
    LoadWindow window;
    int next = 0;
    window.onBusy = [&](const wxString&, const wxString&) {
        cutter.send(wholeRead(next < kJobs ? "<BC>job" + std::to_string(next) + "</BC>\r\n" : "<EC>"));
        ++next;
    };
    opos::JobRunner runner(d, settings, window);
    runner.setPauses(pauses);
    runner.barcodeLoop();

    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(next, kJobs + 1);
    EXPECT_EQ(window.shown, kJobs + 1);
    EXPECT_TRUE(cutter.received() == expected) << "received " << cutter.received().size() << " bytes of "
                                               << expected.size();
    EXPECT_EQ(cutter.connections(), 1);
    EXPECT_TRUE(window.told.empty());
    EXPECT_FALSE(window.disabled);
}

TEST_F(OposLoad, AHundredCutsDownTheRoll)
{
    constexpr int kCuts = 100;
    FakeTcpCutter cutter;
    cTrelvic& d = summa(cutter);
    opos::Settings settings;
    settings.automation = opos::Settings::automationRoll;
    LoadWindow window;
    int cycle = 0;
    // Waiting job k is connection 1 + 2k (each cut one more): the reply
    // goes out once the fake holds it.
    window.onBusy = [&](const wxString& title, const wxString&) {
        EXPECT_TRUE(title.Contains(wxString::Format("#%d", cycle))) << title;
        EXPECT_TRUE(connected(cutter, 1 + 2 * cycle)) << cycle;
        cutter.send(wholeRead(cycle < kCuts ? "MARKERS LOADED.\r\n" : "ERROR : X\r\n"));
        ++cycle;
    };
    opos::JobRunner runner(d, settings, window);
    runner.setPauses(pauses);
    runner.rollLoop(std::make_unique<cCut>(&d));

    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    EXPECT_EQ(cycle, kCuts + 1);
    EXPECT_EQ(countOf(stream, "\x1b;@:RELOAD_MARKERS.END."), kCuts);
    EXPECT_EQ(countOf(stream, "U e @"), kCuts);
    EXPECT_EQ(cutter.connections(), 2 * kCuts + 1);
    EXPECT_TRUE(window.told.empty());
    EXPECT_FALSE(window.disabled);
}

} // namespace
} // namespace trv::test

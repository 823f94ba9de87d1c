// A real cut through startCutting to a cutter on TCP (a fake on 127.0.0.1):
// the progress dialog and the power blocker while the worker runs, the end
// moves, the cut-status dialog and the wait message of a finished job, the
// Abort button, a cutter that fails in the middle and one that cannot be
// reached at all.

#include "cut/cut.h"
#include "cut/cut_registration.h"
#include "cut/cut_status_dialog.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "platform/power.h"
#include "tests/cut/cut_shapes.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/document_fixture.h"
#include "tests/support/abort_hands.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/zip_builder.h"

#include <wx/button.h>
#include <wx/generic/msgdlgg.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {
namespace {

constexpr const char* kPauseBefore = "E388";
constexpr const char* kPauseAfter = "E399";

// Records every message with its caption; onMessage runs while the message
// is "shown" (on the main thread, inside the job's polling loop for pauses).
class RecordingQuestion : public cUserQuestion {
public:
    struct Told {
        std::string message;
        std::string caption;
    };
    std::vector<Told> told;
    std::function<void(const std::string&)> onMessage;

    bool askYesNo(const wxString&, const wxString&) override { return true; }
    void showMessage(const wxString& message, const wxString& caption) override
    {
        told.push_back({message.ToStdString(), caption.ToStdString()});
        if (onMessage)
            onMessage(message.ToStdString());
    }
    bool wasTold(const std::string& message) const
    {
        for (const Told& t : told)
            if (t.message == message)
                return true;
        return false;
    }
};

class RecordingStatusDialog : public cCutStatusDialogFactory {
public:
    int shown = 0;
    bool driverOpen = false;
    double maxWidthUsed = 0;
    void showCutStatus(cDriver& driver, cTrelvic*, double width, double) override
    {
        ++shown;
        driverOpen = driver.isOpen();
        maxWidthUsed = width;
    }
};

// A square with its own attributes and pause 1: the operator is asked
// before it is cut (text 388) and after (text 399).
cPath pausingSquare(double x0, double y0, double x1, double y1)
{
    cPath p = activeSquare(x0, y0, x1, y1);
    p.getAttributes().setPause(1);
    p.getAttributes().setNumLaps(1);
    return p;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A cutter "Alpha" with start, end and after-cut commands, reached over TCP.
class RunJobTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1200))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1200));
        writePackage();
        const Keys commands{{"StartCmd", "ST"},  {"EndCmd", "EN"},   {"AfterCutCmd", "AC"}, {"SelectPen", "SP"},
                            {"Tool_Up", "PU"},   {"Tool_Down", "PD"}, {"Terminator", ";"}};
        ASSERT_TRUE(ZipBuilder()
                        .add("alpha.xml", definitionXml("Alpha", {{"Pens", "4"}}, commands))
                        .write(resDir() / "drivers.pkg"));
        cDocumentDriverOwner::setDefaultUserQuestion(&question);
    }

    void TearDown() override
    {
        job.reset();
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        DocumentTest::TearDown();
    }

    // A job for the paths with the job keys given, on the cutter at port.
    cCut& makeJob(const std::vector<cPath>& paths, std::uint16_t port, const std::string& keys = {})
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>"
                    "<UseMountingFrame>0</UseMountingFrame><RollSizeX>5000</RollSizeX><RollSizeY>600</RollSizeY>"
                    "<SegmSizeX>1000</SegmSizeX><SegmSizeY>1000</SegmSizeY>"
                    "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY><KnifeCompValue>0</KnifeCompValue>" +
                    keys + "</Config>\n");
        doc = &makeDoc();
        EXPECT_TRUE(doc->init(false));
        doc->setUseMountingFrame(false);
        // The layer before the paths: making it brings the paths' colour
        // flags up to date, and these paths have no document colour.
        cTiles* grid = doc->getCurrentLayer()->getTiles();
        for (const cPath& p : paths)
            doc->getImagePaths().push_back(p);
        // One tile over the whole design.
        grid->getTileRanges()[0] = tvRange(tvPoint(0, 0), tvPoint(300, 300));
        grid->getTileStates()[0] = 0;
        grid->setTileCount(1);
        job = std::make_unique<cCut>(doc);
        // The paths are already in the job frame.
        job->useMatrix(false);
        job->setOrigin(0, 0);
        Com* com = job->getDriver()->getCom();
        com->setDeviceType(Com::deviceTcp);
        com->setTcpIP("127.0.0.1");
        com->setTcpPort(wxString::Format("%u", static_cast<unsigned>(port)));
        return *job;
    }

    // Many small squares: a stream of some kilobytes.
    static std::vector<cPath> manySquares(int count)
    {
        std::vector<cPath> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(activeSquare(10 + (i % 40) * 5, 10 + (i / 40) * 5, 13 + (i % 40) * 5, 13 + (i / 40) * 5));
        return paths;
    }

    // A zigzag of 200 000 moves: megabytes of commands, far more than the
    // system holds for a cutter that takes nothing.
    static cPath longZigzag()
    {
        cPath zigzag;
        zigzag.moveToPoint(tvPoint(10, 10));
        for (int i = 1; i < 200000; ++i)
            zigzag.lineToPoint(tvPoint(i % 2 ? 290 : 10, 10 + i * 0.0014));
        zigzag.calculateRange();
        zigzag.setStatus(zigzag.getStatus() | PathActive);
        return zigzag;
    }

    // Runs `run` while the operator's hands wait for the job to hold off
    // on the cutter (which takes nothing) and then click Abort or type
    // Escape; reached: what the cutter had or was offered at the press.
    // True when the hands pressed.
    static bool abortWhenHeldOff(bool byKey, FakeTcpCutter& cutter, const Com& port, size_t& reached,
                                 const std::function<void()>& run)
    {
        std::uint64_t before = 0;
        int turnsAfter = 0;
        AbortHands hands(
            byKey,
            [&] {
                // Pressed once the job waits for the cutter: the system
                // holds far more than the cutter has, and nothing was
                // written since the last look (a pause of a slow build
                // alone is no wait).
                const std::uint64_t now = std::exchange(before, port.getBytesWritten());
                return now == before && now >= port.getBytesTaken() + (1u << 20);
            },
            [&] { reached = cutter.received().size() + cutter.waitingInput(); },
            [&] {
                // A job that never sees the press would wait for the
                // cutter for good: it is let go, and the check fails.
                if (++turnsAfter == 1500)
                    cutter.resume();
            });
        run();
        return hands.pressed();
    }

    RecordingQuestion question;
    cTrelvic* doc = nullptr;
    std::unique_ptr<cCut> job;
};

// --- a job that ends normally ----------------------------------------------------------

// While the worker runs (here: while its pause is shown) the progress dialog
// is up with the counted moves as its range and the machine is kept awake;
// afterwards both are gone.
TEST_F(RunJobTest, ProgressDialogAndPowerBlockerWhileRunning)
{
    FakeTcpCutter cutter;
    cCut& j = makeJob({activeSquare(10, 10, 20, 20), pausingSquare(30, 10, 40, 20)}, cutter.port());
    std::optional<int> range;
    int blockers = -1;
    question.onMessage = [&](const std::string& message) {
        if (message != kPauseBefore)
            return;
        if (wxGenericProgressDialog* dialog = shownProgressDialog())
            range = dialog->GetRange();
        blockers = platform::PowerBlocker::getLiveCount();
    };

    j.startCutting();

    ASSERT_TRUE(range.has_value()) << "no progress dialog while the worker ran";
    EXPECT_EQ(*range, j.countSteps());
    EXPECT_GT(*range, 0);
    EXPECT_EQ(blockers, 1);
    EXPECT_EQ(platform::PowerBlocker::getLiveCount(), 0);
    EXPECT_EQ(shownProgressDialog(), nullptr);
    EXPECT_TRUE(question.wasTold(kPauseBefore));
    EXPECT_TRUE(question.wasTold(kPauseAfter));
    EXPECT_FALSE(question.wasTold("E33"));
    EXPECT_FALSE(question.wasTold("E29"));
}

// The plain cut and the command line's (startCutting) refuse a job beyond
// the media before the port opens, told why; the same job on the media is
// cut. The media is 5000 mm long: an origin 4995 mm along puts the squares
// past its end.
TEST_F(RunJobTest, StartCuttingRefusesAJobBeyondTheMediaBeforeThePortOpens)
{
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1218));
    writePackage();
    for (double origin : {4995.0, 4000.0}) {
        SCOPED_TRACE(origin);
        question.told.clear();
        FakeTcpCutter cutter;
        cCut& j = makeJob(manySquares(10), cutter.port(), "<WaitUntilFinished>0</WaitUntilFinished>");
        j.setOrigin(origin, 0);
        j.startCutting();
        if (origin > 4500) {
            EXPECT_TRUE(question.wasTold("E1217"));
            EXPECT_EQ(question.told.size(), 1u);
            EXPECT_EQ(cutter.received(), "");
        } else {
            EXPECT_FALSE(question.wasTold("E1217"));
            ASSERT_TRUE(cutter.waitForHostClose());
            EXPECT_NE(cutter.received().find("PD"), std::string::npos);
        }
        job.reset();
    }
}

struct EndCase {
    const char* name;
    const char* keys;
    const char* tail;  // the stream ends with this
    bool afterCut;     // the after-cut command was sent
    bool statusDialog; // the cut-status dialog was shown instead of the end moves
    int copies = 1;
    bool spooled = false; // "Use spooling": the job waits in a spool file until it is whole
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class JobEnd : public RunJobTest, public ::testing::WithParamInterface<EndCase> {};

// The end of a finished job: the end moves (or the cut-status dialog), then
// the end command as the port closes.
TEST_P(JobEnd, SendsTheEndAndClosesThePort)
{
    const EndCase& c = GetParam();
    FakeTcpCutter cutter;
    RecordingStatusDialog status;
    cCut& j = makeJob({activeSquare(10, 10, 20, 20)}, cutter.port(), c.keys);
    j.setCutStatusDialog(&status);
    j.setNumCopies(c.copies);
    j.getDriver()->getCom()->setSpooling(c.spooled);

    j.startCutting();

    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    EXPECT_EQ(stream.rfind("ST;", 0), 0u) << stream;
    EXPECT_TRUE(endsWith(stream, c.tail)) << stream;
    EXPECT_EQ(stream.find("AC;") != std::string::npos, c.afterCut) << stream;
    EXPECT_EQ(status.shown, c.statusDialog ? 1 : 0);
    EXPECT_EQ(stream.find("SP1;PU") == std::string::npos, c.statusDialog) << stream;
    if (c.statusDialog) {
        EXPECT_TRUE(status.driverOpen);
        EXPECT_GT(status.maxWidthUsed, 0);
    }
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_TRUE(question.told.empty()) << question.told.front().message;
}

INSTANTIATE_TEST_SUITE_P(
    RunJobTest, JobEnd,
    ::testing::Values(EndCase{"BackToTheOrigin", "", "SP1;PU0,0;EN;", false, false},
                      EndCase{"ToTheEndPosition", "<EndPosition>1</EndPosition>", "AC;EN;", true, false},
                      EndCase{"CutStatusDialog", "<ShowFeedDialog>1</ShowFeedDialog>", ";EN;", false, true},
                      // The copies' feeds moved the origin along the media;
                      // the head used to stop at the last copy's start.
                      EndCase{"CopiesAlongBackToTheOrigin", "<StackTiles>0</StackTiles><TileDistance>5</TileDistance>",
                              "SP1;PU0,0;EN;", false, false, 3},
                      EndCase{"CopiesAcrossAndAlongBackToTheOrigin",
                              "<StackTiles>1</StackTiles><TileDistance>5</TileDistance>", "SP1;PU0,0;EN;", false,
                              false, 3},
                      EndCase{"SpooledBackToTheOrigin", "", "SP1;PU0,0;EN;", false, false, 1, true},
                      EndCase{"SpooledToTheEndPosition", "<EndPosition>1</EndPosition>", "AC;EN;", true, false, 1,
                              true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// With WaitUntilFinished the message comes after the end moves and before
// the port is closed.
TEST_F(RunJobTest, WaitMessageComesBeforeThePortCloses)
{
    FakeTcpCutter cutter;
    cCut& j = makeJob({activeSquare(10, 10, 20, 20)}, cutter.port(), "<WaitUntilFinished>1</WaitUntilFinished>");
    bool openWhenTold = false;
    question.onMessage = [&](const std::string& message) {
        if (message == "E652")
            openWhenTold = j.getDriver()->isOpen();
    };

    j.startCutting();

    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0].message, "E652");
    EXPECT_EQ(question.told[0].caption, "");
    EXPECT_TRUE(openWhenTold);
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_TRUE(endsWith(cutter.received(), "SP1;PU0,0;EN;")) << cutter.received();
}

// --- a job that does not end normally ----------------------------------------------------

// Abort, pressed while the worker runs: text 29 with the caption "Trelvic",
// no end moves, the worker's next pause is withdrawn, the port is closed.
TEST_F(RunJobTest, AbortStopsTheJob)
{
    FakeTcpCutter cutter;
    cCut& j = makeJob({pausingSquare(10, 10, 20, 20), activeSquare(30, 10, 40, 20)}, cutter.port());
    bool pressed = false;
    question.onMessage = [&](const std::string& message) {
        if (message != kPauseBefore)
            return;
        wxGenericProgressDialog* dialog = shownProgressDialog();
        ASSERT_NE(dialog, nullptr);
        pressAbort(*dialog);
        pressed = dialog->WasCancelled();
    };

    j.startCutting();

    ASSERT_TRUE(pressed);
    ASSERT_FALSE(question.told.empty());
    EXPECT_EQ(question.told.back().message, "E29");
    EXPECT_EQ(question.told.back().caption, "Trelvic");
    EXPECT_FALSE(question.wasTold(kPauseAfter));
    EXPECT_FALSE(j.getDriver()->isOpen());
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received().find("SP1;PU0,0;"), std::string::npos) << cutter.received();
    EXPECT_EQ(shownProgressDialog(), nullptr);
    EXPECT_EQ(platform::PowerBlocker::getLiveCount(), 0);
}

// A network cutter that holds off while its system takes megabytes of the
// job: the progress read finished (bar full, no time left) while the cutter
// had taken next to nothing, and the socket's close then handed it the
// queue after Abort. The progress follows what the cutter took, the job
// waits for the cutter to take the rest, and Abort keeps the rest from it.
TEST_F(RunJobTest, ProgressFollowsAHeldOffCutterAndAbortKeepsTheRestFromIt)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    cCut& j = makeJob({longZigzag()}, cutter.port());
    const Com& port = *j.getDriver()->getCom();

    int value = -1, range = 0;
    size_t reached = 0;
    std::uint64_t written = 0, before = 0;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxGenericProgressDialog* dialog = shownProgressDialog();
        const std::uint64_t now = std::exchange(before, port.getBytesWritten());
        // Once the system holds far more than the cutter has, and the job
        // waits for the cutter (nothing more written since the last look,
        // so the dialog shows the state measured here).
        if (!dialog || value >= 0 || now != before || now < port.getBytesTaken() + (1u << 20))
            return;
        value = dialog->GetValue();
        range = dialog->GetRange();
        reached = cutter.received().size() + cutter.waitingInput();
        written = port.getBytesWritten();
        pressAbort(*dialog);
    });
    poll.Start(20);

    j.startCutting();
    poll.Stop();

    ASSERT_GE(value, 0) << "the job ended before the cutter took it";
    EXPECT_LE(value, static_cast<double>(range) * reached / written + 1) << "of " << range;
    ASSERT_FALSE(question.told.empty());
    EXPECT_EQ(question.told.back().message, "E29");
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose(std::chrono::seconds(30)));
    EXPECT_LE(cutter.received().size(), reached) << "the cutter got the queue after Abort";
}

// The operator's own hands on the progress dialog of a job whose cutter
// takes nothing: a click on Abort, or Escape with the pointer over the
// dialog, stops the job (text 29) and the cutter gets nothing more, also
// after it takes data again. The dialog must take that input although the
// job keeps every other window from the user.
TEST_F(RunJobTest, AbortByTheOperatorsClickOrEscapeStopsAHeldOffJob)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "click");
        question.told.clear();
        FakeTcpCutter cutter;
        cutter.stallAfter(1);
        cCut& j = makeJob({longZigzag()}, cutter.port());
        const Com& port = *j.getDriver()->getCom();

        size_t reached = 0;
        const bool pressed = abortWhenHeldOff(byKey, cutter, port, reached, [&] { j.startCutting(); });

        ASSERT_TRUE(pressed) << "the job ended before the cutter took it";
        ASSERT_FALSE(question.told.empty());
        EXPECT_EQ(question.told.back().message, "E29");
        cutter.resume();
        ASSERT_TRUE(cutter.waitForHostClose(std::chrono::seconds(30)));
        EXPECT_LE(cutter.received().size(), reached) << "the cutter got the queue after Abort";
        job.reset();
    }
}

// --- a stopped job whose message stays up -------------------------------------------------

// The job's messages as a real modal box that the operator leaves up: while
// it is up, whileUp runs in the box's event loop every 20 ms until it returns
// true; then the operator clicks the box's OK button. (The toolkit's generic
// box, so that the click finds its button.)
class BoxLeftUp : public cUserQuestion {
public:
    std::vector<std::string> told;
    std::function<bool()> whileUp;

    bool askYesNo(const wxString&, const wxString&) override { return true; }
    void showMessage(const wxString& message, const wxString& caption) override
    {
        told.push_back(message.ToStdString());
        wxGenericMessageDialog box(nullptr, message, caption.empty() ? wxString(wxMessageBoxCaptionStr) : caption,
                                   wxOK | wxCENTRE);
        bool read = false;
        std::optional<wxPoint> target;
        wxTimer turn;
        turn.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!box.IsShown())
                return;
            if (!read) {
                read = !whileUp || whileUp();
                return;
            }
            wxWindow* ok = box.FindWindow(wxID_OK);
            if (!ok)
                return;
            wxUIActionSimulator sim;
            const wxRect r = ok->GetScreenRect();
            const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
            if (!target || *target != centre) {
                target = centre;
                sim.MouseMove(centre);
                return;
            }
            if (wxGetMousePosition() == centre)
                sim.MouseClick();
        });
        turn.Start(20);
        box.ShowModal();
    }
};

struct HeldOffStop {
    const char* name;
    bool serial;  // the cutter on a serial line (a pseudo-terminal), else on TCP
    bool byKey;   // Escape over the progress dialog, else a click on Abort
    bool spooled = false; // "Use spooling": the job goes out once it is whole
};

void PrintTo(const HeldOffStop& c, std::ostream* os)
{
    *os << c.name;
}

class StopWithMessageUp : public RunJobTest, public ::testing::WithParamInterface<HeldOffStop> {
protected:
    void SetUp() override
    {
        RunJobTest::SetUp();
        cDocumentDriverOwner::setDefaultUserQuestion(&box);
    }
    BoxLeftUp box;
};

// The operator stops a job whose cutter holds off (its system holding what
// the job wrote) and leaves "Cutting was cancelled." up while the cutter
// reads again. The port used to be closed only once the box was answered:
// meanwhile a network cutter read nearly the whole job, a serial one what
// its line still held. The port is closed before the box shows, and the
// cutter gets nothing beyond what had reached it at the stop. A spooled job
// used to go out after the progress dialog had gone, with nothing to stop
// it: the whole job reached the cutter behind a frozen window.
TEST_P(StopWithMessageUp, TheCutterGetsNothingMoreWhileTheMessageIsUp)
{
    const HeldOffStop& c = GetParam();
    std::unique_ptr<FakeCutter> cutter;
    cCut* j = nullptr;
    if (c.serial) {
        auto pty = std::make_unique<FakePtyCutter>();
        j = &makeJob({longZigzag()}, 0);
        Com* com = j->getDriver()->getCom();
        com->setDeviceType(Com::deviceSerial);
        com->setPortName(pty->devicePath());
        cutter = std::move(pty);
    } else {
        auto tcp = std::make_unique<FakeTcpCutter>();
        j = &makeJob({longZigzag()}, tcp->port());
        cutter = std::move(tcp);
    }
    j->getDriver()->getCom()->setSpooling(c.spooled);
    cutter->stallAfter(1);
    const Com& port = *j->getDriver()->getCom();

    std::uint64_t before = 0;
    size_t reached = 0;
    AbortHands hands(
        c.byKey,
        [&] {
            // The job waits for the cutter: nothing was written since the
            // last look, and the system holds what the cutter has not taken
            // (a network cutter's far more; a serial line holds about 12 KB).
            // A spooled job waits in its file until the job is whole: once
            // the file goes out (the cutter has its first byte), it goes in
            // small paced pieces, and a write that waits is the sign.
            const std::uint64_t now = std::exchange(before, port.getBytesWritten());
            if (c.spooled)
                return now == before && now > port.getBytesTaken() &&
                       cutter->received().size() + cutter->waitingInput() > 0;
            const bool held = c.serial ? now >= 3 * 4096u : now >= port.getBytesTaken() + (1u << 20);
            return now == before && held;
        },
        [&] { reached = cutter->received().size() + cutter->waitingInput(); });

    bool shown = false;
    bool portOpenUnderTheBox = false;
    size_t lastSeen = 0;
    box.whileUp = [&] {
        if (!shown) {
            shown = true;
            portOpenUnderTheBox = j->getDriver()->isOpen();
            cutter->resume();
            return false;
        }
        const size_t now = cutter->received().size();
        if (now > reached)
            return true; // the fault: enough seen
        // All that can reach it has: a network cutter has the host's end of
        // the connection; a serial one has read its line empty.
        if (!c.serial)
            return cutter->waitForHostClose(std::chrono::milliseconds(0));
        const bool still = now == std::exchange(lastSeen, now);
        return still && cutter->waitingInput() == 0;
    };

    j->startCutting();

    ASSERT_TRUE(hands.pressed()) << "the job ended before the cutter took it";
    ASSERT_FALSE(box.told.empty());
    EXPECT_EQ(box.told.back(), "E29");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(portOpenUnderTheBox) << "the port was open while the message was up";
    EXPECT_LE(cutter->received().size(), reached) << "the cutter got the queue while the message was up";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, StopWithMessageUp,
    ::testing::Values(HeldOffStop{"TcpAbortClicked", false, false}, HeldOffStop{"TcpEscape", false, true},
                      HeldOffStop{"SerialAbortClicked", true, false}, HeldOffStop{"SerialEscape", true, true},
                      HeldOffStop{"TcpSpooledAbortClicked", false, false, true},
                      HeldOffStop{"SerialSpooledEscape", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the roads with their own way to the cutter -----------------------------------------

// A cut of a road that opens its port itself, of a registration run that
// holds its port, or into a port its caller opened, with the port spooling
// or not. These roads used to run the cut on the main thread without a
// window: no Abort, the program dead while a cutter that takes nothing held
// the job, and a spooled job sent when the caller closed the port.
enum class PortKind { own, registration, manual };

struct HeldCase {
    const char* name;
    PortKind kind;
    bool spooling;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class CutWithProgress : public RunJobTest, public ::testing::WithParamInterface<HeldCase> {
protected:
    // The job set up as its road sets it up, its port opened where the
    // caller holds it; with a spooler, to its device "Cutter".
    cCut& prepare(const std::vector<cPath>& paths, std::uint16_t port, const FakeSpooler* spooler = nullptr)
    {
        cCut& j = makeJob(paths, port,
                          spooler ? "<SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>" + spooler->portText()
                                        + "</SpoolerPort><SpoolerTarget>Cutter</SpoolerTarget>"
                                  : std::string());
        if (spooler)
            j.getDriver()->getCom()->setDeviceType(Com::deviceSpooler);
        j.getDriver()->getCom()->setSpooling(GetParam().spooling);
        switch (GetParam().kind) {
        case PortKind::own:
            break;
        case PortKind::registration:
            j.setZOLP(RegistrationMode::cutterRegistration());
            doc->getCurrentLayer()->getTiles()->getFreeTiles().push_back(tvRange(tvPoint(0, 0), tvPoint(300, 300)));
            j.getDriver()->open();
            break;
        case PortKind::manual:
            j.setManualPortOpen(true);
            j.getDriver()->open();
            break;
        }
        return j;
    }
    // The road's cut and, for a held port, the caller's close.
    bool cutAndClose(cCut& j)
    {
        const bool sent = j.cutWithProgress();
        if (GetParam().kind == PortKind::own || !sent)
            return sent;
        return j.closeHeldPort();
    }
};

// A job that ends sends the bytes the road's cut on the main thread sent;
// the progress window is up while it runs (here: while its pause is asked).
TEST_P(CutWithProgress, SendsWhatTheDirectCutSent)
{
    std::vector<cPath> paths = manySquares(30);
    paths.push_back(pausingSquare(250, 250, 260, 260));
    std::string direct;
    {
        FakeTcpCutter cutter;
        cCut& j = prepare(paths, cutter.port());
        j.doCut();
        if (GetParam().kind != PortKind::own)
            j.getDriver()->close();
        ASSERT_TRUE(cutter.waitForHostClose());
        direct = cutter.received();
        job.reset();
    }
    ASSERT_NE(direct.find("PD"), std::string::npos) << direct;
    question.told.clear();
    FakeTcpCutter cutter;
    cCut& j = prepare(paths, cutter.port());
    int askedUnderTheWindow = 0;
    question.onMessage = [&](const std::string&) { askedUnderTheWindow += shownProgressDialog() ? 1 : 0; };
    EXPECT_TRUE(cutAndClose(j));
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received(), direct);
    EXPECT_EQ(askedUnderTheWindow, 2) << "the pauses before and after the square";
}

// The operator's click on Abort while the cutter takes nothing stops the
// job: text 29, told once, and the cutter gets nothing more.
TEST_P(CutWithProgress, AbortStopsItAndTheCutterGetsNothingMore)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    cCut& j = prepare({longZigzag()}, cutter.port());
    size_t reached = 0;
    bool sent = true;
    const bool pressed =
        abortWhenHeldOff(false, cutter, *j.getDriver()->getCom(), reached, [&] { sent = cutAndClose(j); });
    ASSERT_TRUE(pressed) << "no progress window took the click";
    EXPECT_FALSE(sent);
    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0].message, "E29");
    j.getDriver()->close(); // the caller's close of a held port after the stop
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose(std::chrono::seconds(30)));
    EXPECT_LE(cutter.received().size(), reached) << "the cutter got the queue after Abort";
}

// A job whose moves reach beyond the media the cutter holds (5000 x 600
// mm; here an origin of 1e12, as a camera offset of 1e12 gave) is refused
// before its first move, with the reason: a port of its own never opens, a
// held one gets no move. It used to go out as PU40000000003598,...
TEST_P(CutWithProgress, AJobBeyondTheMediaIsRefusedBeforeItsFirstMove)
{
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1218));
    writePackage();
    FakeTcpCutter cutter;
    cCut& j = prepare(manySquares(30), cutter.port());
    j.setOrigin(1e12, 0);
    EXPECT_FALSE(j.cutWithProgress());
    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0].message, "E1217");
    if (GetParam().kind != PortKind::own) {
        j.getDriver()->close();
        ASSERT_TRUE(cutter.waitForHostClose());
    }
    EXPECT_EQ(cutter.received().find("PU"), std::string::npos) << cutter.received();
    EXPECT_EQ(cutter.received().find("PD"), std::string::npos) << cutter.received();
    if (GetParam().kind == PortKind::own) {
        EXPECT_EQ(cutter.received(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CutWithProgress,
    ::testing::Values(HeldCase{"OwnPort", PortKind::own, false}, HeldCase{"OwnPortSpooled", PortKind::own, true},
                      HeldCase{"RegistrationRun", PortKind::registration, false},
                      HeldCase{"RegistrationRunSpooled", PortKind::registration, true},
                      HeldCase{"CallersPort", PortKind::manual, false},
                      HeldCase{"CallersPortSpooled", PortKind::manual, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same roads to a device of the spooler program: the job goes over
// once, whole, when its port closes, whoever closes it. A cut into a port
// its caller held (inner-first, the registration runs) used to go to
// nobody: its close never handed the job over, and no one was told.
class CutWithProgressToTheSpooler : public CutWithProgress {};

TEST_P(CutWithProgressToTheSpooler, HandsTheJobOverOnceWhenThePortCloses)
{
    const std::vector<cPath> paths = manySquares(30);
    std::string direct;
    {
        FakeTcpCutter cutter;
        cCut& j = prepare(paths, cutter.port());
        j.doCut();
        if (GetParam().kind != PortKind::own)
            j.getDriver()->close();
        ASSERT_TRUE(cutter.waitForHostClose());
        direct = cutter.received();
        job.reset();
    }
    ASSERT_NE(direct.find("PD"), std::string::npos) << direct;
    FakeSpooler spooler;
    cCut& j = prepare(paths, 0, &spooler);
    EXPECT_TRUE(j.cutWithProgress());
    if (GetParam().kind != PortKind::own) {
        EXPECT_EQ(spooler.connections(), 0) << "handed over while the caller still writes";
        EXPECT_TRUE(j.closeHeldPort());
    }
    ASSERT_TRUE(spooler.waitForRequests(1));
    const std::vector<FakeSpooler::Request> requests = spooler.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::map<std::string, std::string> entries = zipEntries(requests[0].bytes);
    ASSERT_EQ(entries.count("job.plt"), 1u);
    EXPECT_EQ(entries.at("job.plt"), direct);
    EXPECT_NE(entries.at("job.xml").find("destination=\"Cutter\""), std::string::npos) << entries.at("job.xml");
    EXPECT_TRUE(question.told.empty()) << question.told.front().message;
    EXPECT_FALSE(j.getDriver()->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Roads, CutWithProgressToTheSpooler,
                         ::testing::Values(HeldCase{"OwnPort", PortKind::own, false},
                                           HeldCase{"RegistrationRun", PortKind::registration, false},
                                           HeldCase{"CallersPort", PortKind::manual, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cutter that drops the connection in the middle of the job: text 33 with
// the caption "Trelvic", and the port is closed.
TEST_F(RunJobTest, PortFailureInTheMiddleShowsTheCutterMessage)
{
    FakeTcpCutter cutter;
    cutter.failAfter(64);
    cCut& j = makeJob(manySquares(800), cutter.port());

    j.startCutting();

    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0].message, "E33");
    EXPECT_EQ(question.told[0].caption, "Trelvic");
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_EQ(cutter.received().find("SP1;PU0,0;"), std::string::npos);
}

// A cutter that cannot be reached: text 33 with the default caption before
// anything is counted or started; the port is released (it used to stay
// open).
TEST_F(RunJobTest, UnreachableCutterIsToldBeforeStarting)
{
    std::uint16_t port = 0;
    {
        FakeTcpCutter gone;
        port = gone.port();
    }
    cCut& j = makeJob({activeSquare(10, 10, 20, 20)}, port);

    j.startCutting();

    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0].message, "E33");
    EXPECT_EQ(question.told[0].caption, "");
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_EQ(j.getStepsDone(), 0);
    EXPECT_EQ(platform::PowerBlocker::getLiveCount(), 0);
}

// A blade offset no knife has is told before the port opens: the cutter
// sees no connection, the counting pass and the worker never start.
TEST_F(RunJobTest, BladeOffsetBeyondAnyKnifeIsToldBeforeThePortOpens)
{
    FakeTcpCutter cutter;
    cCut& j = makeJob({activeSquare(10, 10, 20, 20)}, cutter.port());
    j.setBladeOffset(1e308);

    j.startCutting();

    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0].message, "E1190");
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(cutter.received(), "");
    EXPECT_EQ(platform::PowerBlocker::getLiveCount(), 0);
}

} // namespace
} // namespace trv::test

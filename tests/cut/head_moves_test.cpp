// Head moves and output modes of a cutting job: counting runs touch no
// driver, preview runs record every move with its colour, real runs send
// and stop on a port error; who may cancel which run; and the worker thread,
// which a job being destroyed stops and joins.

#include "cut/cancel_flag.h"
#include "cut/cut.h"
#include "cut/preview_sink.h"
#include "device/com.h"
#include "device/driver.h"
#include "tests/document/document_fixture.h"
#include "tests/support/fake_cutter.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace trv::test {
namespace {

// The job with its run state within reach: the runs of the job set it in
// the program, the tests set it here.
class JobProbe : public cCut {
public:
    using cCut::cCut;
    using cCut::isWorkerRunning;
    using cCut::setCancelled;
    using cCut::setCountingRun;
    using cCut::setCurrentColor;
    using cCut::setMeasuringRun;
    using cCut::setPreviewPanel;
    using cCut::setPreviewRun;
    using cCut::startWorker;
    using cCut::stopWorker;
    using cCut::takeWorkerFailure;
};

// Records what a preview panel receives, in order.
class RecordingSink : public cPreviewSink {
public:
    struct Entry {
        char kind; // 'M' move point, 'C' cut point
        previewPoint point;
    };
    std::vector<Entry> entries;
    void addMovePoint(const previewPoint& p) override { entries.push_back({'M', p}); }
    void addCutPoint(const previewPoint& p) override { entries.push_back({'C', p}); }
    void setMediaSize(double, double) override {}
};

class ScriptedCancel : public cCancelFlag {
public:
    explicit ScriptedCancel(bool stop) : stop(stop) {}
    bool stop;
    int asked = 0;
    bool isCancelRequested() override
    {
        ++asked;
        return stop;
    }
};

const CMYK_color kRed(255, 0, 0, 0);
const CMYK_color kBlue(0, 0, 255, 0);

// A cutter "Alpha" (40 units per mm; PU, PD, ";") configured in config.xml;
// extra keys choose its port.
class HeadMovesTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(ZipBuilder()
                        .add("alpha.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Alpha</Manufacturer>"
                             "<Config/><Commands><Tool_Up>PU</Tool_Up><Tool_Down>PD</Tool_Down>"
                             "<Terminator>;</Terminator></Commands><Models/></Driver>\n")
                        .write(resDir() / "drivers.pkg"));
    }

    std::unique_ptr<JobProbe> makeJob(const std::string& extraKeys = {})
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>" +
                    extraKeys + "</Config>\n");
        return std::make_unique<JobProbe>(&makeDoc());
    }

    // A job whose port is a plot file in the temporary folder.
    std::unique_ptr<JobProbe> makeFileJob()
    {
        auto job = makeJob();
        job->getDriver()->getCom()->setDeviceType(Com::deviceFile);
        job->getDriver()->getCom()->setPlotFilePath(wxPath("out.plt"));
        return job;
    }
};

// --- counting runs -----------------------------------------------------------------

// A counting pass runs with the preview flag on as well; its moves are
// counted and nothing else: no driver call, no port output, no preview point.
TEST_F(HeadMovesTest, CountingRunOnlyCounts)
{
    auto job = makeFileJob();
    RecordingSink sink;
    job->getDriver()->open();
    job->setCountingRun(true);
    job->setPreviewRun(true);
    job->setPreviewPanel(&sink);

    job->moveTo(1, 1);
    job->lineTo(2, 2);
    job->lineTo(3, 1);
    job->setPreviewPanel(nullptr);
    job->moveTo(4, 4);

    EXPECT_EQ(job->getStepCount(), 4);
    EXPECT_EQ(job->getStepsDone(), 0);
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_TRUE(job->getPreviewPaths().empty());
    // The driver never heard of the moves.
    EXPECT_EQ(job->getDriver()->getLastMovePoint(), tvPoint(0, 0));
    EXPECT_EQ(job->getDriver()->getLastCutPoint(), tvPoint(0, 0));
    job->getDriver()->close();
    EXPECT_EQ(readFile(path("out.plt")), "");
}

// --- preview runs --------------------------------------------------------------------

// Every move reaches the panel in order, tool-up moves as move points and
// cuts as cut points, where the driver placed them (its origin 10 mm along
// x here), each with the colour being cut at the time.
TEST_F(HeadMovesTest, PreviewRunDeliversMovesAndCutsWithTheirColour)
{
    auto job = makeFileJob();
    RecordingSink sink;
    job->getDriver()->enablePreview();
    job->getDriver()->SetX(400); // device units: 10 mm at 40 units per mm
    job->setPreviewRun(true);
    job->setPreviewPanel(&sink);

    job->setCurrentColor(kRed);
    job->moveTo(0, 0);
    job->lineTo(10, 0);
    job->lineTo(10, 10);
    job->setCurrentColor(kBlue);
    job->moveTo(20, 20);
    job->lineTo(30, 20.5);

    struct Expected {
        char kind;
        tvPoint at;
        std::int64_t flags;
        CMYK_color color;
    };
    const std::vector<Expected> expected = {
        {'M', {10, 0}, previewPoint::kPreviewMove, kRed},  {'C', {20, 0}, previewPoint::kPreviewCut, kRed},
        {'C', {20, 10}, previewPoint::kPreviewCut, kRed},  {'M', {30, 20}, previewPoint::kPreviewMove, kBlue},
        {'C', {40, 20.5}, previewPoint::kPreviewCut, kBlue},
    };
    ASSERT_EQ(sink.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("move " + std::to_string(i));
        const auto& got = sink.entries[i];
        EXPECT_EQ(got.kind, expected[i].kind);
        EXPECT_NEAR(got.point.point.x, expected[i].at.x, 1e-9);
        EXPECT_NEAR(got.point.point.y, expected[i].at.y, 1e-9);
        EXPECT_EQ(got.point.point.flags, expected[i].flags);
        EXPECT_TRUE(got.point.color == expected[i].color);
    }
    EXPECT_EQ(job->getStepsDone(), 5);
    EXPECT_EQ(job->getStepCount(), 0);
    EXPECT_TRUE(job->getPreviewPaths().empty());
    EXPECT_FALSE(job->isCancelled());
}

// Without a panel the job keeps the points itself, one per move.
TEST_F(HeadMovesTest, PreviewRunWithoutPanelFillsTheJobsOwnList)
{
    auto job = makeFileJob();
    job->getDriver()->enablePreview();
    job->setPreviewRun(true);
    job->setCurrentColor(kBlue);

    job->moveTo(1, 2);
    job->lineTo(3, 4);
    job->lineTo(5, 6);

    const auto& points = job->getPreviewPaths();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].point, tvPoint(1, 2));
    EXPECT_FALSE(points[0].isCut());
    EXPECT_EQ(points[1].point, tvPoint(3, 4));
    EXPECT_TRUE(points[1].isCut());
    EXPECT_EQ(points[2].point, tvPoint(5, 6));
    EXPECT_TRUE(points[2].isCut());
    for (const previewPoint& p : points)
        EXPECT_TRUE(p.color == kBlue);
}

// --- real runs ------------------------------------------------------------------------

// Moves reach the cutter as commands until the connection breaks; the move
// that finds the port in error cancels the run, and the run's later moves
// still go to the driver, which drops them.
TEST_F(HeadMovesTest, PortErrorDuringARealRunCancelsIt)
{
    FakeTcpCutter cutter;
    auto job = makeJob("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" +
                       std::to_string(cutter.port()) + "</TcpPort>");
    job->getDriver()->open();
    ASSERT_FALSE(job->getDriver()->isError()) << job->getDriver()->getCom()->getErrorText();

    job->moveTo(1, 1);
    job->lineTo(2, 2);
    const std::string sent = "PU40,40;PD80,80;";
    ASSERT_TRUE(cutter.waitForBytes(sent.size()));
    EXPECT_EQ(cutter.received(), sent);
    EXPECT_FALSE(job->isCancelled());

    cutter.disconnect(true);
    // The kernel may still take a write or two after the reset; the cancel
    // flag must follow the driver's error exactly, move by move.
    bool failed = false;
    for (int i = 0; i < 10000 && !failed; ++i) {
        job->lineTo(3 + i % 2, 3);
        failed = job->getDriver()->isError();
        ASSERT_EQ(job->isCancelled(), failed) << "after move " << i;
    }
    ASSERT_TRUE(failed) << "the broken connection was never noticed";

    const std::int64_t done = job->getStepsDone();
    job->moveTo(9, 9);
    job->lineTo(8, 8);
    EXPECT_EQ(job->getStepsDone(), done + 2);
    EXPECT_TRUE(job->isCancelled());
    job->getDriver()->close();
}

// The same on the job's worker thread: a cut loop that checks isCancelled
// ends by itself when the cutter drops the connection in the middle.
TEST_F(HeadMovesTest, PortErrorEndsAWorkerRun)
{
    FakeTcpCutter cutter;
    cutter.failAfter(2000);
    auto job = makeJob("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" +
                       std::to_string(cutter.port()) + "</TcpPort>");
    job->getDriver()->open();
    ASSERT_FALSE(job->getDriver()->isError());

    std::atomic<bool> ended{false};
    JobProbe* j = job.get();
    ASSERT_TRUE(job->startWorker([j, &ended] {
        // Bounded, so that a run that never notices the failure ends the
        // test instead of hanging it.
        for (long i = 0; i < 5000000 && !j->isCancelled(); ++i)
            j->lineTo(static_cast<double>(i % 100), 1);
        ended = true;
    }));
    for (int i = 0; i < 20000 && job->isWorkerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job->stopWorker();

    EXPECT_TRUE(ended);
    EXPECT_TRUE(job->getDriver()->isError());
    EXPECT_TRUE(job->isCancelled());
    EXPECT_LT(job->getStepsDone(), 5000000);
    job->getDriver()->close();
}

// --- who cancels which run -------------------------------------------------------------

struct CancelCase {
    const char* name;
    bool preview;
    bool measuring;
    bool counting;
    int dialog; // -1 none, 0 quiet, 1 asks to stop
    bool cancelFlag;
    bool expected;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class HeadMovesCancel : public HeadMovesTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(HeadMovesCancel, IsCancelledAsksTheRightSource)
{
    const CancelCase& c = GetParam();
    auto job = makeJob();
    ScriptedCancel dialog(c.dialog == 1);
    if (c.dialog >= 0)
        job->setCutDialog(&dialog);
    job->setPreviewRun(c.preview);
    job->setMeasuringRun(c.measuring);
    job->setCountingRun(c.counting);
    job->setCancelled(c.cancelFlag);

    EXPECT_EQ(job->isCancelled(), c.expected);
    // A dry run stopped by the dialog stays stopped for the rest of the run.
    if (c.expected) {
        job->setPreviewRun(false);
        job->setMeasuringRun(false);
        job->setCountingRun(false);
        EXPECT_TRUE(job->isCancelled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HeadMovesCancel,
    ::testing::Values(
        CancelCase{"PreviewStoppedByDialog", true, false, false, 1, false, true},
        CancelCase{"PreviewIgnoresCancelFlag", true, false, false, 0, true, false},
        CancelCase{"PreviewWithoutDialogRunsOn", true, false, false, -1, true, false},
        CancelCase{"MeasuringStoppedByDialog", false, true, false, 1, false, true},
        CancelCase{"CountingNeverStops", false, false, true, -1, true, false},
        CancelCase{"RealRunReportsCancelFlag", false, false, false, -1, true, true},
        CancelCase{"RealRunIgnoresDialog", false, false, false, 1, false, false}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// --- the worker thread -------------------------------------------------------------------

// Waits (bounded) until flag is set; false when it never was.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 20000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Destroying a job whose worker still cuts asks the worker to stop and waits
// for it; the worker leaves its loop and ends normally. (A killed thread
// would never reach the end of its task.)
TEST_F(HeadMovesTest, DestroyingTheJobStopsAndJoinsARunningWorker)
{
    auto job = makeFileJob();
    job->getDriver()->enablePreview();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<long> moves{0};
    JobProbe* j = job.get();
    ASSERT_TRUE(job->startWorker([j, &started, &finished, &moves] {
        // Started once a move is out, so that the job is never destroyed
        // before the worker has cut anything.
        do {
            j->lineTo(1, 1);
            ++moves;
            started = true;
        } while (!j->isCancelled());
        finished = true;
    }));
    ASSERT_TRUE(waitFor(started));
    EXPECT_TRUE(job->isWorkerRunning());

    job.reset();
    EXPECT_TRUE(finished);
    EXPECT_GT(moves.load(), 0);
}

// A job deleted right after its worker was started (before the task could
// look at anything) still ends cleanly.
TEST_F(HeadMovesTest, DestroyingTheJobRightAfterStartingItsWorkerEndsCleanly)
{
    auto job = makeJob();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    JobProbe* j = job.get();
    ASSERT_TRUE(job->startWorker([j, &started, &finished] {
        started = true;
        while (!j->isCancelled())
            std::this_thread::yield();
        finished = true;
    }));
    job.reset();
    // Either the task ran and saw the stop, or the thread was stopped before
    // it ran the task at all; it never runs on after the job is gone.
    EXPECT_EQ(started.load(), finished.load());
}

TEST_F(HeadMovesTest, OneWorkerAtATime)
{
    auto job = makeJob();
    std::atomic<bool> started{false};
    JobProbe* j = job.get();
    auto loop = [j, &started] {
        started = true;
        while (!j->isCancelled())
            std::this_thread::yield();
    };
    ASSERT_TRUE(job->startWorker(loop));
    ASSERT_TRUE(waitFor(started));
    EXPECT_FALSE(job->startWorker(loop));
    job->stopWorker();
    EXPECT_FALSE(job->isWorkerRunning());

    // A new run may start once the last one has ended.
    job->setCancelled(false);
    started = false;
    ASSERT_TRUE(job->startWorker(loop));
    ASSERT_TRUE(waitFor(started));
    job->stopWorker();
}

// An exception in the worker's task stays on the job for the thread that
// started it, cancels the run, and takes nothing down. Asking isCancelled on
// the main thread afterwards is fine (the thread's delete request can only be
// asked on the thread itself).
TEST_F(HeadMovesTest, WorkerFailureIsHandedOver)
{
    auto job = makeJob();
    ASSERT_TRUE(job->startWorker([] { throw std::runtime_error("port went away"); }));
    for (int i = 0; i < 20000 && job->isWorkerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(job->isWorkerRunning());

    EXPECT_TRUE(job->isCancelled());
    job->stopWorker();
    std::exception_ptr failure = job->takeWorkerFailure();
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "port went away");
    }
    EXPECT_FALSE(job->takeWorkerFailure());
}

} // namespace
} // namespace trv::test

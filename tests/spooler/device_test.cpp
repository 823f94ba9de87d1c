// A spooler device sends its queued jobs to fake cutters: byte for byte, in
// pieces, with progress and outcome; a failing cutter fails only its own job.
#include "tests/spooler/spooler_fixture.h"

#include "tests/support/fake_cutter.h"

#include <wx/filename.h>

#include <filesystem>

namespace {

using spooler::device;
using spooler::job;
using trv::test::EventRecorder;
using trv::test::FakePtyCutter;
using trv::test::FakeTcpCutter;

// Every byte value a cutter language may carry and a text write would spoil.
std::string awkwardBytes(size_t n)
{
    // n must be at least 3 for the writes below; the tests pass 3000, 5000 and 10000. The loop
    // counts 0 to 255 over and over, so the values 1 and 2 that are overwritten at the start come
    // again at 257 and 258.
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(i % 256);
    s[0] = '\0';
    s[1] = '\x1b';
    s[2] = '\x03';
    return s;
}

class DeviceTest : public trv::test::SpoolerTest {
protected:
    job jobOf(device* dev, const wxString& file)
    {
        // An ASSERT cannot be used in a function that returns a value. When the job is not found
        // the test is marked failed and goes on with a default job.
        job j;
        EXPECT_TRUE(dev->findJob(file, j)) << file;
        return j;
    }
    // Percentages in the order they were recorded, of whatever jobs and devices the recorder
    // heard; a test that compares the list should send a single job.
    std::vector<int> progressEvents() const
    {
        std::vector<int> out;
        for (const EventRecorder::Event& e : m_recorder.events())
            if (e.id == spooler::ID_JOB_PROGRESS)
                out.push_back(e.progress);
        return out;
    }
};

TEST_F(DeviceTest, SendsTheCutDataInPiecesByteForByte)
{
    FakeTcpCutter cutter;
    // 5000 bytes in pieces of 2048 go out as 2048, 2048 and 904.
    writeConfig("<buffersize>2048</buffersize>\n", tcpDevice("A", cutter.port()));
    ArchiveSpec spec;
    spec.data = awkwardBytes(5000);
    const wxString archive = makeArchive("1.job", spec);

    device* dev = startDevice("A");
    m_recorder.watch(dev, archive);
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    // The cutter reads on its own side of the connection, so the comparison waits for its bytes as
    // well as for the end of the job.
    ASSERT_TRUE(cutter.waitForBytes(5000));

    EXPECT_EQ(cutter.received(), spec.data);
    // The start, then the share after each piece, rounded down: 2048 of 5000 is 40.96, so 40; 4096
    // is 81.92, so 81; the last piece makes 100.
    EXPECT_EQ(progressEvents(), (std::vector<int>{0, 40, 81, 100}));
    const job j = jobOf(dev, archive);
    EXPECT_EQ(j.status, "Done");
    EXPECT_EQ(j.folder, "completed");
    EXPECT_EQ(j.progress, 100);
    // With the devices stopped no further event can come, so the count below would show a job that
    // was reported twice.
    stopDevices();
    EXPECT_EQ(m_recorder.count(spooler::ID_JOB_FINISHED), 1);
}

TEST_F(DeviceTest, EmptyCutDataIsDoneWithNothingSent)
{
    FakeTcpCutter cutter;
    writeConfig("", tcpDevice("A", cutter.port()));
    ArchiveSpec spec;
    spec.data.clear();
    const wxString archive = makeArchive("1.job", spec);
    device* dev = startDevice("A");
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    const job j = jobOf(dev, archive);
    EXPECT_EQ(j.status, "Done");
    // A share of zero bytes cannot be had by division; an empty job must still end at 100 and not
    // stay at 0.
    EXPECT_EQ(j.progress, 100);
    EXPECT_TRUE(cutter.received().empty());
}

// Which queued job goes next.
struct NextCase {
    // Becomes the end of the test's name, so it has to be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<job> queue;
    const char* expected; // file, "" for none
};

// The defaults make a job that may be sent, so a case spells out just what it is about. The file
// is a mere label unless a test puts a real path in its place.
job queued(const char* file, int64_t created, const char* status = "send", const char* folder = "current")
{
    job j;
    j.file = file;
    j.created = created;
    j.status = status;
    j.folder = folder;
    return j;
}

class NextJobTest : public trv::test::SpoolerTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextJobTest, FindsTheOldestSendableJob)
{
    // A worker that never starts a pass: only the choice is looked at.
    m_context.timing.passInterval = std::chrono::hours(1);
    device* dev = startDevice("A");
    // Jobs are appended in the order of the case's list, and equal times depend on it: of a and b,
    // both created at 100, a is expected.
    for (const job& j : GetParam().queue)
        dev->appendJob(j);
    EXPECT_EQ(dev->findNextJob(), GetParam().expected);
}

// In both zero cases b is expected: a job created at 0 gives way to a later entry with 500, yet a
// 0 that follows 500 wins as the smaller. The status may be "send", "Send" or "resend", but the
// folder must match exactly: "Current" with time 1 loses to "current" with time 2.
INSTANTIATE_TEST_SUITE_P(
    Queue, NextJobTest,
    ::testing::Values(
        NextCase{"Older", {queued("a", 200), queued("b", 100)}, "b"},
        NextCase{"EqualInQueueOrder", {queued("a", 100), queued("b", 100)}, "a"},
        NextCase{"ZeroIsUnset", {queued("a", 0), queued("b", 500)}, "b"},
        NextCase{"ZeroIsSmallestAfterASetTime", {queued("a", 500), queued("b", 0)}, "b"},
        NextCase{"NegativeBeforePositive", {queued("a", 5), queued("b", -1)}, "b"},
        NextCase{"CapitalSendAndResend", {queued("a", 9, "On hold"), queued("b", 8, "Send"), queued("c", 7, "resend")}, "c"},
        NextCase{"CapitalFolderIsNotCurrent", {queued("a", 1, "send", "Current"), queued("b", 2)}, "b"},
        NextCase{"OnHoldAndFinishedAreNot", {queued("a", 1, "On hold"), queued("b", 1, "Done", "completed")}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, PausedStartsNoPassAndStopsNone)
{
    FakeTcpCutter cutter;
    writeConfig("<buffersize>64</buffersize>\n", tcpDevice("A", cutter.port()));
    m_context.timing.perPiece = std::chrono::milliseconds(2);
    ArchiveSpec spec;
    // A hundred pieces of 64 bytes, with 2 ms set for each, leave time to pause while the job is
    // still going out.
    spec.data = std::string(64 * 100, 'x');
    const wxString first = makeArchive("1.job", spec);
    spec.data = "second";
    spec.created = 5;
    const wxString second = makeArchive("2.job", spec);

    device* dev = startDevice("A");
    ASSERT_EQ(dev->loadJobArchive(first), device::offer::queued);
    // The first piece must have arrived before the pause. A pause that came sooner could keep the
    // job from starting, and the wait for its end would fail.
    ASSERT_TRUE(cutter.waitForBytes(64));
    // Pausing in the middle of a job does not stop it...
    dev->setPaused(true);
    ASSERT_EQ(dev->loadJobArchive(second), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    EXPECT_EQ(jobOf(dev, first).status, "Done");
    // ...and while paused the next job waits (many passes would have run).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A job that ended would have moved to "completed" or "failed", so "current" shows that it was
    // not taken.
    EXPECT_EQ(jobOf(dev, second).folder, "current");
    dev->setPaused(false);
    ASSERT_TRUE(m_recorder.waitForFinished(2));
    EXPECT_EQ(jobOf(dev, second).status, "Done");
    // 6400 bytes of the first job and the 6 of "second".
    ASSERT_TRUE(cutter.waitForBytes(6400 + 6));
}

TEST_F(DeviceTest, PortFailuresFailOnlyTheirJob)
{
    // One device per failure; each then sends its next job normally.
    FakeTcpCutter closing;
    // The limit falls within the second piece of 2048 bytes, so the 50000-byte job has made some
    // progress when its connection goes.
    closing.closeAfter(3000);
    FakePtyCutter pty;
    const int refused = trv::test::refusedPort();
    writeConfig("<buffersize>2048</buffersize>\n",
                tcpDevice("Refused", refused) + tcpDevice("Closing", closing.port()) +
                    "  <device name=\"Serial\"><PortName>/nonexistent/tty</PortName><DeviceType>1</DeviceType></device>\n");
    // The long job has 25 pieces. Sent without a delay, they could all be in the socket's buffer
    // before the close is noticed, and no write would fail.
    m_context.timing.perPiece = std::chrono::milliseconds(10);

    struct Case {
        const char* device;
        std::string data;
        const char* status;
        // True where data went out before the failure: progress then stays where it stopped,
        // between 0 and 100. A port that never opened leaves it at 0.
        bool progressKept;
    };
    const Case cases[] = {
        {"Refused", "IN;", "Error: Can't open port", false},
        {"Closing", std::string(50000, 'y'), "Error: Can't write to port", true},
        {"Serial", "IN;", "Error: Can't open port", false},
    };
    int finished = 0;
    for (const Case& c : cases) {
        ArchiveSpec spec;
        spec.destination = c.device;
        spec.data = c.data;
        const wxString archive = makeArchive(std::string(c.device) + ".job", spec);
        device* dev = startDevice(c.device);
        m_recorder.watch(dev, archive);
        ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
        // The recorder counts the ends of jobs over all devices of the test, failed ones too, so
        // the number waited for is a running total.
        ASSERT_TRUE(m_recorder.waitForFinished(++finished)) << c.device;
        const job j = jobOf(dev, archive);
        EXPECT_EQ(j.folder, "failed") << c.device;
        EXPECT_EQ(j.status, c.status) << c.device;
        if (c.progressKept) {
            EXPECT_GT(j.progress, 0) << c.device;
            EXPECT_LT(j.progress, 100) << c.device;
        } else {
            EXPECT_EQ(j.progress, 0) << c.device;
        }
    }
    // The closing cutter takes a connection again: its next job goes out.
    closing.closeAfter(1u << 30);
    // What arrived of the failed job stays in received(); the next job's data is looked for behind
    // it.
    const size_t before = closing.received().size();
    ArchiveSpec spec;
    spec.destination = "Closing";
    spec.data = "NEXT;";
    const wxString next = makeArchive("next.job", spec);
    // Index 1 is "Closing", second both in the settings and in the cases above; a change of their
    // order has to be followed here.
    ASSERT_EQ(m_devices[1]->loadJobArchive(next), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(++finished));
    EXPECT_EQ(jobOf(m_devices[1], next).status, "Done");
    ASSERT_TRUE(closing.waitForBytes(before + 5));
    EXPECT_EQ(closing.received().substr(before), "NEXT;");
}

struct ResetCase {
    const char* name;
    size_t size;       // of the job's cut data
    size_t resetAfter; // bytes the cutter reads before its reset
    const char* folder;
    const char* status;
};

// Found by googletest through the parameter's namespace. Without it a failure would print the raw
// bytes of the struct, pointers included.
void PrintTo(const ResetCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceCutterResets : public DeviceTest, public ::testing::WithParamInterface<ResetCase> {};

// A cutter that resets the connection before it has the whole job never had
// its end, and the job once was reported "Done": it fails like any job the
// port could not deliver. One that reads the whole job and then ends with a
// reset (as some cutters do) has it whole: the job failed all the same with
// "Error: Can't write to port", and the operator's resend cut it twice.
TEST_P(DeviceCutterResets, OnlyAResetBeforeTheWholeJobFailsIt)
{
    const ResetCase& c = GetParam();
    FakeTcpCutter resetting;
    resetting.failAfter(c.resetAfter);
    // The 60000-byte job fits in one piece, while the one of 4 MiB takes 64.
    writeConfig("<buffersize>65536</buffersize>\n", tcpDevice("R", resetting.port()));
    ArchiveSpec spec;
    spec.destination = "R";
    spec.data = std::string(c.size, 'z');
    const wxString archive = makeArchive("1.job", spec);
    device* dev = startDevice("R");
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    const job j = jobOf(dev, archive);
    EXPECT_EQ(j.folder, c.folder);
    EXPECT_EQ(j.status, c.status);
    // With 4 MiB and a reset after 1000 the cutter has 1000 bytes; where both numbers are equal it
    // has the whole job.
    EXPECT_EQ(resetting.received().size(), std::min(c.size, c.resetAfter));
}

// The first and last case send the same 4 MiB and differ just in where the reset comes, so the
// size of a job cannot be what decides its outcome.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceCutterResets,
    // The first job is more than the cutter's system holds while it reads
    // no more: part of it is still queued at the spooler when it resets.
    ::testing::Values(ResetCase{"BeforeTheWholeJob", 4u << 20, 1000, "failed", "Error: Can't write to port"},
                      ResetCase{"AfterTheWholeJob", 60000, 60000, "completed", "Done"},
                      ResetCase{"AfterTheWholeLargeJob", 4u << 20, 4u << 20, "completed", "Done"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, SerialCutterGetsTheBytes)
{
    FakePtyCutter pty;
    writeConfig("", "  <device name=\"P\"><PortName>" + pty.devicePath() +
                        "</PortName><DeviceType>1</DeviceType><Hardware>2</Hardware></device>\n");
    ArchiveSpec spec;
    spec.destination = "P";
    // A terminal in its usual mode acts on some of these values: 3 interrupts, 13 turns into 10,
    // 19 halts the output. The bytes come through unchanged only if the port is set to raw.
    spec.data = awkwardBytes(3000);
    const wxString archive = makeArchive("1.job", spec);
    device* dev = startDevice("P");
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    EXPECT_EQ(jobOf(dev, archive).status, "Done");
    ASSERT_TRUE(pty.waitForBytes(3000));
    EXPECT_EQ(pty.received(), spec.data);
}

TEST_F(DeviceTest, SkyCutGetsTheFirstWordAndFailsOnAPortError)
{
    FakeTcpCutter cutter;
    writeConfig("", tcpDevice("Sky", cutter.port()) + tcpDevice("Dead", trv::test::refusedPort()));
    ArchiveSpec spec;
    spec.destination = "Sky";
    // The manufacturer travels in the archive; the device entries are the plain ones other tests
    // use.
    spec.manufacturer = "SKYcut";
    spec.data = "\r\n  IN;PU0,0;PD10,10; rest not sent\n";
    const wxString archive = makeArchive("sky.job", spec);
    device* sky = startDevice("Sky");
    ASSERT_EQ(sky->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    EXPECT_EQ(jobOf(sky, archive).status, "Done");
    // Waiting for a number of bytes would not show that the rest stays unsent. Once the connection
    // is closed nothing can follow the 17 expected bytes, which start after the leading white
    // space and end before the next space.
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received(), "IN;PU0,0;PD10,10;");

    // The spec keeps its manufacturer and data, so this job takes the same way to a port that
    // refuses it.
    spec.destination = "Dead";
    const wxString dead = makeArchive("dead.job", spec);
    device* d = startDevice("Dead");
    ASSERT_EQ(d->loadJobArchive(dead), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(2));
    EXPECT_EQ(jobOf(d, dead).folder, "failed");
    EXPECT_EQ(jobOf(d, dead).status, "Error: Can't open port");
}

TEST_F(DeviceTest, SpooledJobReachesTheCutterBeforeItIsDone)
{
    FakeTcpCutter cutter;
    writeConfig("<buffersize>2048</buffersize>\n", tcpDevice("A", cutter.port(), "    <UseSpooling>1</UseSpooling>\n"));
    ArchiveSpec spec;
    spec.data = awkwardBytes(10000);
    const wxString archive = makeArchive("1.job", spec);
    // Checked on the device's thread when it says the job finished: the port
    // was closed (the spool file written out) before.
    bool complete = false;
    // The wait holds up the device's thread. If the bytes were still to be sent after this report,
    // they could not arrive meanwhile, and the wait would run out after 5 seconds and leave
    // complete false.
    m_recorder.onFinished = [&] { complete = cutter.waitForBytes(10000, std::chrono::seconds(5)); };
    device* dev = startDevice("A");
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    EXPECT_TRUE(complete);
    EXPECT_EQ(jobOf(dev, archive).status, "Done");
    EXPECT_EQ(cutter.received(), spec.data);
}

TEST_F(DeviceTest, UnreadableJobDataFailsAfterThreeTriesAndTheNextJobGoes)
{
    FakeTcpCutter cutter;
    writeConfig("", tcpDevice("A", cutter.port()));
    m_context.timing.passInterval = std::chrono::milliseconds(20);
    const auto broken = queueDir() / "broken.job";
    writeFile(broken, "not a zip at all");
    // Made by hand, because a file that is no archive has no job description to load. The size is
    // set to 10 so that the entry claims to have data to read.
    job j = queued("", 1);
    j.file = wxString::FromUTF8(broken.string().c_str());
    j.dataSize = 10;
    ArchiveSpec spec;
    // Younger than the broken job's 1, so the broken one is first in turn and must get out of the
    // way.
    spec.created = 2;
    const wxString good = makeArchive("good.job", spec);

    device* dev = startDevice("A");
    // Paused until both jobs are queued, so the first choice is made with both of them there.
    dev->setPaused(true);
    dev->appendJob(j);
    ASSERT_EQ(dev->loadJobArchive(good), device::offer::queued);
    dev->setPaused(false);
    ASSERT_TRUE(m_recorder.waitForFinished(2));
    EXPECT_EQ(jobOf(dev, j.file).folder, "failed");
    EXPECT_EQ(jobOf(dev, j.file).status, "Error: Can't read job data");
    EXPECT_EQ(jobOf(dev, good).status, "Done");
    ASSERT_TRUE(cutter.waitForBytes(spec.data.size()));
    // Exactly the good job's data: the broken one put no byte on the line.
    EXPECT_EQ(cutter.received(), spec.data);
}

TEST_F(DeviceTest, DeleteWaitsForTheRunningJob)
{
    FakeTcpCutter cutter;
    // The cutter stops reading here, so the send blocks and the job is sure to be unfinished when
    // the devices are stopped.
    cutter.stallAfter(4096);
    writeConfig("<buffersize>1024</buffersize>\n", tcpDevice("A", cutter.port()));
    ArchiveSpec spec;
    spec.data = std::string(8 << 20, 'z'); // more than the socket buffers hold
    const wxString archive = makeArchive("1.job", spec);
    device* dev = startDevice("A");
    ASSERT_EQ(dev->loadJobArchive(archive), device::offer::queued);
    ASSERT_TRUE(cutter.waitForBytes(4096));
    // This thread will be held in stopDevices() until the cutter reads again, so the resume has to
    // come from another one. It first checks that 300 ms later the job still has not ended.
    std::thread resume([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(m_recorder.count(spooler::ID_JOB_FINISHED), 0);
        cutter.resume();
    });
    stopDevices(); // returns only once the job has ended
    resume.join();
    EXPECT_EQ(m_recorder.count(spooler::ID_JOB_FINISHED), 1);
    // The stop let the job run to its end: all 8 MiB arrive, not just what was sent before it.
    EXPECT_TRUE(cutter.waitForBytes(spec.data.size()));
}

} // namespace

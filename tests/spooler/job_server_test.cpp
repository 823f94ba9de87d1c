// The job server on loopback: the cutter list, polls, uploads into the queue,
// who may connect, and requests that are garbage.
#include "spooler/spooler_core.h"

#include "tests/spooler/spooler_fixture.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/loopback_peer.h"

#include <wx/log.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using spooler::cSpoolerCore;
using trv::test::FakeTcpCutter;

using trv::test::Client;
using trv::test::le;
using trv::test::LogLines;

class JobServerTest : public trv::test::SpoolerTest {
protected:
    void TearDown() override
    {
        m_core.reset();
        SpoolerTest::TearDown();
    }
    // The core with its server; withDevices: and its devices and queue, as
    // the spooler's window has them a moment after its start.
    cSpoolerCore& startCore(bool withDevices = true)
    {
        m_core = std::make_unique<cSpoolerCore>(&m_recorder, m_context, [](const wxString&) {});
        m_core->enableServer([this](std::function<void()> work) {
            std::lock_guard lock(m_mutex);
            m_work.push_back(std::move(work));
        });
        m_core->start();
        if (withDevices) {
            m_core->loadDevices();
            m_core->reloadQueue();
        }
        return *m_core;
    }
    int port() const { return m_core->getServer()->getPort(); }
    // The bytes of an archive as the main program uploads it (nothing left
    // in the queue folder).
    std::string archiveBytes(const ArchiveSpec& spec)
    {
        const wxString made = makeArchive("made.zip", spec);
        std::string bytes = readFile(made.utf8_string());
        std::filesystem::remove(made.utf8_string());
        return bytes;
    }
    // Runs the server's main-thread work here until done() holds (at most 30 s).
    bool pump(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(m_mutex);
                work.swap(m_work);
            }
            for (auto& w : work)
                w();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    size_t queuedFiles() const
    {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(queueDir()))
            n += e.is_regular_file();
        return n;
    }
    std::unique_ptr<cSpoolerCore> m_core;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
};

TEST_F(JobServerTest, AnswersTheCutterList)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", "");
    startCore();
    ASSERT_TRUE(m_core->getServer()->isListening()) << m_core->getServer()->error();
    {
        Client c(port());
        c.send("MREQ");
        c.endSending();
        EXPECT_EQ(c.receiveAll(), le(0));
    }
    // A name the settings repeat is one cutter (its first element).
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n",
                tcpDevice("A", 1) + tcpDevice("B", 1) + tcpDevice("A", 2));
    startCore();
    Client whole(port());
    whole.send("MREQ");
    whole.endSending();
    EXPECT_EQ(whole.receiveAll(), le(4) + "A;B;");
    // A request split by the network is still the list.
    Client split(port());
    split.send("MR");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    split.send("EQ");
    split.endSending();
    EXPECT_EQ(split.receiveAll(), le(4) + "A;B;");
    // The rest of a long request is read and dropped, the reply is kept.
    Client longer(port());
    longer.send("MREQ" + std::string(1 << 20, 'x'));
    longer.endSending();
    EXPECT_EQ(longer.receiveAll(), le(4) + "A;B;");
}

TEST_F(JobServerTest, PollsOfUnknownDevicesAndBadLengthsGetAnEmptyAnswer)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    startCore();
    struct Case {
        const char* name;
        std::string request;
    };
    const Case cases[] = {
        {"unknown device", "POLL" + le(6) + "X##OI;"},
        {"negative length", "POLL" + le(-1)},
        {"huge length", "POLL" + le(0x7FFFFFFF)},
        {"over 4 KiB", "POLL" + le(5000)},
    };
    for (const Case& c : cases) {
        Client client(port());
        client.send(c.request);
        client.endSending();
        // The poll is answered on the "main thread": this one, pumping.
        auto reply = std::async(std::launch::async, [&] { return client.receiveAll(); });
        ASSERT_TRUE(pump([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(reply.get(), le(0)) << c.name;
    }
}

TEST_F(JobServerTest, PollIsAnsweredByTheDevicesCutter)
{
    FakeTcpCutter cutter;
    cutter.answer("OI;", "ABC");
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", cutter.port()));
    startCore();
    for (const std::string query : {"A##OI;", "A##OI;#more"}) {
        Client client(port());
        client.send("POLL" + le(static_cast<int32_t>(query.size())) + query);
        client.endSending();
        auto reply = std::async(std::launch::async, [&] { return client.receiveAll(); });
        ASSERT_TRUE(pump([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(reply.get(), le(3) + "ABC") << query;
    }
    EXPECT_EQ(cutter.received(), "OI;OI;");
    for (spooler::device* dev : m_core->getDevices())
        EXPECT_FALSE(dev->isPaused());
}

// A poll runs the device's code on its connection's thread, which switches
// the toolkit's log off around its calls; the toolkit keeps state for that
// thread and frees it only when one of its own threads ends. Served on
// std::threads, each poll left some 1.7 KB behind for good: a client polling
// in a loop grew the spooler without end.
TEST_F(JobServerTest, PollsLeaveNoMemoryBehind)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    startCore();
    const std::string query = "A#NoSuchPlugin#";
    const auto askOnce = [&] {
        Client client(port());
        client.send("POLL" + le(static_cast<int32_t>(query.size())) + query);
        client.endSending();
        return client.receiveAll();
    };
    ASSERT_EQ(askOnce(), le(0));
    const size_t before = mallinfo2().uordblks;
    constexpr int kPolls = 2000;
    for (int i = 0; i < kPolls; ++i)
        ASSERT_EQ(askOnce(), le(0)) << i;
    m_core->getServer()->stop(); // every connection's thread has ended
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + (1u << 20)) << (after - before) / kPolls << " bytes per poll";
}

// A plug-in's poll: the staged Roland plug-in measures the media of the
// device's serial cutter with the device's settings, which it reads from
// the spooler's data folder (~/.Trelvic_Spooler) itself.
TEST_F(JobServerTest, PollWithAPluginMeasuresTheVinyl)
{
    trv::test::keepWindowToolkitLoaded();
    trv::test::FakePtyCutter cutter;
    cutter.answer("OH;", "0,0,24000,40000\r");
    std::filesystem::create_directories(path("plugins/drivers"));
    std::filesystem::copy_file(trv::test::stageDir() / "lib/Trelvic2/drivers/roland_cutter.so",
                               path("plugins/drivers/roland_cutter.so"));
    std::filesystem::create_directory_symlink(path("data"), path("home/.Trelvic_Spooler"));
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n",
                "  <device name=\"R\">\n    <PortName>" + cutter.devicePath() +
                    "</PortName>\n    <DeviceType>1</DeviceType>\n    <Baud>9600</Baud>\n  </device>\n");
    startCore();
    const std::string query = "R#Roland#OH;";
    Client client(port());
    client.send("POLL" + le(static_cast<int32_t>(query.size())) + query);
    client.endSending();
    auto reply = std::async(std::launch::async, [&] { return client.receiveAll(); });
    ASSERT_TRUE(pump([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::string size = "600.000000,1000.000000";
    EXPECT_EQ(reply.get(), le(static_cast<int32_t>(size.size())) + size);
    EXPECT_EQ(cutter.received(), "OH;OH;OH;OH;"); // the plug-in's four questions, nothing of the spooler's
}

TEST_F(JobServerTest, UploadIsStoredQueuedAndCut)
{
    FakeTcpCutter cutter;
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", cutter.port()));
    ArchiveSpec spec;
    spec.data = "IN;PU0,0;PD5,5;";
    const wxString made = makeArchive("made.zip", spec);
    const std::string bytes = readFile(made.utf8_string());
    std::filesystem::rename(made.utf8_string(), path("made.zip"));
    startCore();

    {
        Client silent(port()); // sends nothing: nothing stored
    }
    Client client(port());
    client.send(bytes);
    client.endSending();
    EXPECT_EQ(client.receiveAll(), ""); // ended in order, no reply
    ASSERT_TRUE(pump([&] { return m_recorder.count(spooler::ID_JOB_FINISHED) == 1; }));
    ASSERT_EQ(queuedFiles(), 1u);
    const auto stored = std::filesystem::directory_iterator(queueDir())->path();
    EXPECT_EQ(readFile(stored), bytes);
    EXPECT_TRUE(stored.filename().string().ends_with(".job"));
    ASSERT_TRUE(cutter.waitForBytes(spec.data.size()));
    EXPECT_EQ(cutter.received(), spec.data);
    m_core->saveJobList();
    EXPECT_NE(readFile(path("data/joblist.xml")).find("<status>Done</status>"), std::string::npos);
    for (spooler::device* dev : m_core->getDevices())
        EXPECT_FALSE(dev->isPaused());
    // Nothing is left among the uploads being received.
    EXPECT_TRUE(std::filesystem::is_empty(path("data/incoming")));
}

// "Configure spooler" restarts the server: an upload being received goes on
// and is queued (its file used to be deleted as the server restarted).
TEST_F(JobServerTest, AnUploadGoesOnWhileTheServerRestarts)
{
    FakeTcpCutter cutter;
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", cutter.port()));
    const ArchiveSpec spec;
    const std::string bytes = archiveBytes(spec);
    startCore();
    Client client(port());
    client.send(bytes.substr(0, 100));
    ASSERT_TRUE(pump([&] { return !std::filesystem::is_empty(path("data/incoming")); }));
    m_core->loadConfig();
    client.send(bytes.substr(100));
    client.endSending();
    EXPECT_EQ(client.receiveAll(), "");
    ASSERT_TRUE(pump([&] { return m_recorder.count(spooler::ID_JOB_FINISHED) == 1; }));
    ASSERT_TRUE(cutter.waitForBytes(spec.data.size()));
    EXPECT_EQ(cutter.received(), spec.data);
}

TEST_F(JobServerTest, UploadsCutShortAreDropped)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    startCore();
    m_core->getServer()->setIdleTimeout(300);
    {
        Client silentAfterOneByte(port());
        silentAfterOneByte.send("P");
        EXPECT_EQ(silentAfterOneByte.receiveAll(), ""); // dropped at the time-out
    }
    {
        // Reset after two bytes, before the server had them: a broken
        // connection, whatever a read after the reset says.
        Client reset(port());
        reset.send("PK");
        reset.resetNow();
    }
    Client three(port());
    three.send("MRE");
    three.endSending();
    three.receiveAll();
    // "MRE" is no job archive: refused, nothing stored.
    EXPECT_TRUE(three.wasReset());
    EXPECT_TRUE(pump([&] { return true; }));
    EXPECT_EQ(queuedFiles(), 0u);
    EXPECT_TRUE(m_core->getDevices()[0]->getJobs().empty());
    EXPECT_TRUE(std::filesystem::is_empty(path("data/incoming")));
}

struct RefusedUpload {
    const char* name;
    std::string destination; // of an archive as the main program makes it; empty: bytes below
    std::string bytes;
    std::string logged; // what the log line says besides the address
};

void PrintTo(const RefusedUpload& c, std::ostream* os)
{
    *os << c.name;
}

class JobServerRefuses : public JobServerTest, public ::testing::WithParamInterface<RefusedUpload> {};

// An upload that no device will ever cut used to be stored and its
// connection ended in order: the sender counted it delivered and kept
// nothing, while it lay in the queue folder unlisted and uncut, offered
// again at every start. It is refused with a reset (which the main program
// counts as not delivered, so it keeps the job), nothing is stored, and the
// log names the sender's address and the destination.
TEST_P(JobServerRefuses, AnUploadNoDeviceTakes)
{
    const RefusedUpload& c = GetParam();
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    std::string bytes = c.bytes;
    if (!c.destination.empty()) {
        ArchiveSpec spec;
        spec.destination = c.destination;
        bytes = archiveBytes(spec);
    }
    startCore();
    LogLines log;

    Client client(port());
    client.send(bytes);
    client.endSending();
    EXPECT_EQ(client.receiveAll(), "");
    EXPECT_TRUE(client.wasReset());
    EXPECT_TRUE(pump([&] { return true; }));
    EXPECT_EQ(queuedFiles(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(path("data/incoming")));
    const std::string text = log.text();
    EXPECT_NE(text.find("refused an upload from 127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    EXPECT_EQ(text.find("incoming"), std::string::npos) << "the line names the file being received: " << text;
}

struct LoadingCase {
    const char* name;
    const char* destination;
    bool taken;
};

void PrintTo(const LoadingCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobServerWhileLoading : public JobServerTest, public ::testing::WithParamInterface<LoadingCase> {};

// The server listens before the devices are loaded (the spooler's start,
// and every reload of the window's device settings). A job for a cutter the
// spooler has, sent then, was once refused as for "a cutter this spooler
// does not have"; since then every upload then was taken, also one for a
// cutter the spooler has not: stored, listed nowhere, never cut, while its
// sender was told it was delivered. The verdict waits for the devices.
TEST_P(JobServerWhileLoading, TheVerdictWaitsForTheDevices)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    ArchiveSpec spec;
    spec.status = "On hold";
    spec.destination = GetParam().destination;
    const std::string archive = archiveBytes(spec);
    startCore(false);
    LogLines log;

    Client client(port());
    client.send(archive);
    client.endSending();
    // The whole upload is in (or already stored) before the devices come.
    const auto received = [&] {
        for (const auto& e : std::filesystem::directory_iterator(path("data/incoming")))
            if (e.is_regular_file() && e.file_size() == archive.size())
                return true;
        return queuedFiles() > 0;
    };
    ASSERT_TRUE(pump(received));
    m_core->loadDevices();
    m_core->reloadQueue();
    EXPECT_EQ(client.receiveAll(), "");
    EXPECT_EQ(client.wasReset(), !GetParam().taken);
    const int expected = GetParam().taken ? 1 : 0;
    ASSERT_TRUE(pump([&] { return m_core->getDevices()[0]->countJobs("current") == expected; }));
    EXPECT_EQ(queuedFiles(), static_cast<size_t>(expected));
    if (!GetParam().taken) {
        const std::string text = log.text();
        EXPECT_NE(text.find("for \"" + spec.destination + "\", a cutter this spooler does not have"),
                  std::string::npos)
            << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, JobServerWhileLoading,
                         ::testing::Values(LoadingCase{"ItsCutterIsThere", "A", true},
                                           LoadingCase{"NoSuchCutter", "Renamed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Devices that do not come within the upload's time limit (a reload that
// waits for a long job to end): the upload is refused where its sender sees
// it, never acknowledged on a guess.
TEST_F(JobServerTest, AnUploadWhoseVerdictDoesNotComeInTimeIsRefused)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    const std::string archive = archiveBytes(ArchiveSpec());
    startCore(false);
    m_core->getServer()->setRequestTimeout(400);
    LogLines log;
    Client client(port());
    client.send(archive);
    client.endSending();
    EXPECT_EQ(client.receiveAll(), "");
    EXPECT_TRUE(client.wasReset());
    EXPECT_EQ(queuedFiles(), 0u);
    EXPECT_TRUE(pump([&] { return std::filesystem::is_empty(path("data/incoming")); }));
    // The line reaches the log through the main thread's work.
    EXPECT_TRUE(pump([&] { return log.text().find("the spooler's cutters were still being loaded") != std::string::npos; }))
        << log.text();
}

// An upload stored for a cutter that went before the upload was offered to
// the devices (the window's device settings were reloaded in between): it
// stayed in the queue folder, unlisted and uncut, without a word.
TEST_F(JobServerTest, AStoredUploadNoCutterTakesIsLogged)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    ArchiveSpec spec;
    spec.status = "On hold";
    const std::string archive = archiveBytes(spec);
    startCore();
    LogLines log;
    Client client(port());
    client.send(archive);
    client.endSending();
    EXPECT_EQ(client.receiveAll(), "");
    EXPECT_FALSE(client.wasReset());
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("B", 1));
    m_core->loadDevices();
    m_core->reloadQueue();
    const std::string line = "was stored, but no cutter took it when it was offered: for \"A\", a cutter this "
                             "spooler does not have";
    EXPECT_TRUE(pump([&] { return log.text().find(line) != std::string::npos; })) << log.text();
    EXPECT_EQ(queuedFiles(), 1u);
    // It is listed once as waiting for its cutter, whichever road found it.
    ASSERT_EQ(m_core->getStranded().size(), 1u);
    EXPECT_EQ(m_core->getStranded()[0].cutter, "A");
}

// Uploads acknowledged in the moment of a rename were offered once the
// devices had loaded under the new name: no cutter took them, and they
// stayed under the old name as "not set up", never to be cut. They go with
// the device, as its listed jobs do. Round after round (bounded), uploads
// are acknowledged for the device's name, and the device is renamed before
// the server's offers run on the main thread.
TEST_F(JobServerTest, UploadsAcknowledgedAsTheirDeviceIsRenamedGoWithIt)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const std::string server = "<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n";
    writeConfig(server, tcpDevice("A", 1));
    startCore();
    wxString name = "A";
    size_t acknowledged = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ArchiveSpec spec;
        spec.destination = name.utf8_string();
        spec.status = "On hold"; // kept in its list, so that the test can count it
        const std::string bytes = archiveBytes(spec);
        for (int i = 0; i < 3; ++i) {
            Client client(port());
            client.send(bytes);
            client.endSending();
            EXPECT_EQ(client.receiveAll(), "");
            ASSERT_FALSE(client.wasReset());
            ++acknowledged;
        }
        const wxString renamed = wxString::Format("Renamed %d", round);
        writeConfig(server, tcpDevice(renamed.utf8_string(), 1));
        m_core->renameDevice(name, renamed);
        m_core->loadDevices();
        m_core->reloadQueue();
        // One stored after the devices loaded again: the server's offer alone finds it.
        spec.name = "late";
        EXPECT_TRUE(m_core->offerArchive(makeArchive(wxString::Format("late-%d.job", round).utf8_string(), spec)));
        ++acknowledged;
        name = renamed;
        const auto settled = [&] {
            std::lock_guard lock(m_mutex);
            return m_work.empty();
        };
        ASSERT_TRUE(pump([&] { return settled() && m_core->findDevice(name)->countJobs("current") == long(acknowledged); }))
            << m_core->findDevice(name)->countJobs("current") << " of " << acknowledged;
        EXPECT_TRUE(m_core->getStranded().empty());
        EXPECT_EQ(queuedFiles(), acknowledged);
    }
}

// Refusals of one sender are counted together only when they have the same
// reason: a main program's job for a cutter the spooler lacks, refused right
// after some other upload of its machine that was no job archive, was
// logged as one more of those, without its destination.
TEST_F(JobServerTest, EachReasonForARefusalIsLogged)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    ArchiveSpec spec;
    spec.destination = "Renamed";
    const std::string archive = archiveBytes(spec);
    startCore();
    LogLines log;
    for (const std::string& bytes : {std::string("MRE"), archive}) {
        Client client(port());
        client.send(bytes);
        client.endSending();
        client.receiveAll();
        EXPECT_TRUE(client.wasReset());
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("it is not a job archive"), std::string::npos) << text;
    EXPECT_NE(text.find("for \"Renamed\""), std::string::npos) << text;
}

// A job that comes in not asking to be sent (an empty status, as main
// programs without a status setting wrote it, or "On hold") is queued and
// waits for the operator; it used to wait without a word, its status column
// empty. The log says which job waits and why; a job that is sent is not
// named.
TEST_F(JobServerTest, AJobThatWaitsIsLoggedWithItsStatus)
{
    FakeTcpCutter cutter;
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", cutter.port()));
    std::vector<std::string> uploads;
    for (const char* status : {"", "On hold", "send"}) {
        ArchiveSpec spec;
        spec.status = status;
        spec.data = "IN;" + std::string(status) + ";";
        uploads.push_back(archiveBytes(spec));
    }
    startCore();
    LogLines log;
    for (const std::string& bytes : uploads) {
        Client client(port());
        client.send(bytes);
        client.endSending();
        EXPECT_EQ(client.receiveAll(), "");
        EXPECT_FALSE(client.wasReset());
    }
    ASSERT_TRUE(pump([&] { return m_recorder.count(spooler::ID_JOB_FINISHED) == 1; }));
    ASSERT_TRUE(cutter.waitForBytes(8));
    EXPECT_EQ(cutter.received(), "IN;send;");
    EXPECT_EQ(m_core->getDevices()[0]->countJobs("current"), 2);
    const std::string text = log.text();
    for (const char* status : {"\"\"", "\"On hold\""})
        EXPECT_NE(text.find("for \"A\" is queued, not sent: it came in \"current\" with the status " + std::string(status)),
                  std::string::npos)
            << status << "\n" << text;
    EXPECT_EQ(text.find("status \"send\""), std::string::npos) << text;
}

std::string randomAfterZipMagic()
{
    std::mt19937 random(109);
    std::string bytes = "PK\x03\x04";
    while (bytes.size() < (1u << 20) + 4)
        bytes += static_cast<char>(random());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, JobServerRefuses,
    ::testing::Values(RefusedUpload{"ForACutterNotThere", "Renamed", "", "for \"Renamed\", a cutter this spooler does not have"},
                      RefusedUpload{"ForACutterInOtherLetterCase", "a", "", "for \"a\", a cutter this spooler does not have"},
                      RefusedUpload{"RandomBytesAfterTheZipMagic", "", randomAfterZipMagic(), "it is not a job archive"},
                      RefusedUpload{"ThreeBytes", "", "MRE", "it is not a job archive"}),
    [](const auto& info) { return std::string(info.param.name); });

// The process's open descriptors.
size_t openDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The process's resident memory in bytes.
long residentBytes()
{
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A stream far beyond the upload limit (2 GB, made on the fly): the server
// drops it at 1 GiB with a reset, keeps nothing in the queue or among the
// uploads being received, and its memory does not grow with the stream.
TEST_F(JobServerTest, UploadBeyondTheLimitIsDroppedThere)
{
    // The server writes up to the limit into its temporary file.
    if (std::filesystem::space(dir()).available < 3 * spooler::jobServer::kMaxUpload)
        GTEST_SKIP() << "less than 3 GiB free on the disk";
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    startCore();
    const std::string piece(1 << 20, 'x');
    const long residentBefore = residentBytes();
    long residentMost = residentBefore;
    uint64_t sent = 0;
    Client client(port());
    while (sent < (uint64_t(2000) << 20) && client.sendAll(piece)) {
        sent += piece.size();
        if (sent % (32u << 20) == 0)
            residentMost = std::max(residentMost, residentBytes());
    }
    // Dropped at the limit: what was sent after it is at most what the
    // sockets' buffers held when the reset came.
    EXPECT_GE(sent, spooler::jobServer::kMaxUpload - (64u << 20));
    EXPECT_LT(sent, spooler::jobServer::kMaxUpload + (64u << 20));
    EXPECT_EQ(client.receiveAll(), "");
    EXPECT_LT(residentMost - residentBefore, 64l << 20) << "bytes more while the stream ran";
    pump([] { return true; });
    EXPECT_EQ(queuedFiles(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(path("data/incoming")));
}

// A thousand connections that send nothing, from eight addresses: while 32
// wait for their request, each further one ends one connection (it waits
// until an old one has waited a second and is closed to make room for it);
// those left go at the idle time-out and not before; then no descriptor of theirs is left open
// and the server answers again. Connections are opened one at a time once 64 are
// open, each after the last was closed: a client flooding the listen queue
// waits for its system's retries (a second each), which tells nothing about
// the server.
TEST_F(JobServerTest, AThousandIdleConnections)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", "");
    startCore();
    using Clock = std::chrono::steady_clock;
    constexpr auto kIdle = std::chrono::milliseconds(3000);
    constexpr size_t kClients = 1000;
    constexpr size_t kServed = spooler::jobServer::kMaxHeadPending;
    m_core->getServer()->setIdleTimeout(static_cast<int>(kIdle.count()));
    const size_t descriptorsBefore = openDescriptors();

    struct connection {
        int fd;
        Clock::time_point opened; // before connect
    };
    std::vector<connection> open;
    size_t ended = 0;
    // Waits until `count` connections have ended (the server closed or reset
    // them) or `until` passed; calls endedAt for each.
    const auto waitForEnds = [&](size_t count, Clock::time_point until,
                                 const std::function<void(const connection&)>& endedAt) {
        while (ended < count && Clock::now() < until) {
            std::vector<pollfd> polled;
            for (const connection& c : open)
                polled.push_back({c.fd, POLLIN, 0});
            if (poll(polled.data(), polled.size(), 20) <= 0)
                continue;
            for (size_t i = polled.size(); i-- > 0;) {
                if (polled[i].revents == 0)
                    continue;
                char byte;
                EXPECT_LE(recv(polled[i].fd, &byte, 1, MSG_DONTWAIT), 0) << "the server sent something";
                endedAt(open[i]);
                close(open[i].fd);
                open.erase(open.begin() + static_cast<long>(i));
                ++ended;
            }
        }
    };
    for (size_t i = 0; i < kClients; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // At most kMaxPerPeer are served from one address.
        inet_pton(AF_INET, ("127.0.0." + std::to_string(2 + i % 8)).c_str(), &a.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(static_cast<uint16_t>(port()));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        const auto opened = Clock::now();
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            open.push_back({fd, opened});
        } else {
            // Reset so soon that connect itself tells it.
            ASSERT_EQ(errno, ECONNRESET) << "client " << i << ": " << std::strerror(errno);
            close(fd);
            ++ended;
        }
        if (i < kServed)
            continue;
        // One ends for each beyond 32 (on a slow machine a served one may
        // reach its time-out meanwhile: then one more ends, and the next is
        // served in its place).
        waitForEnds(i + 1 - kServed, Clock::now() + std::chrono::seconds(10), [](const connection&) {});
        ASSERT_LE(open.size(), kServed) << "after client " << i;
    }
    // Those still served end at the time-out, never before it.
    waitForEnds(kClients, Clock::now() + kIdle + std::chrono::seconds(30), [&](const connection& c) {
        EXPECT_GE(Clock::now() - c.opened, kIdle);
    });
    EXPECT_EQ(ended, kClients);
    // Every descriptor of the server's side is closed.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (openDescriptors() > descriptorsBefore && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    Client asking(port());
    asking.send("MREQ");
    asking.endSending();
    EXPECT_EQ(asking.receiveAll(), le(0));
}

// Peers that trickle a byte now and then used to keep their slots for ever
// and lock every main program out. One machine gets at most kMaxPerPeer of
// the slots; a connection that has not sent its request's head within the
// request time-limit is closed however often it sends a byte, and so is an
// upload slower than the least rate.
TEST_F(JobServerTest, SlowPeersCannotLockTheShopOut)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kLimit = std::chrono::milliseconds(1500);
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    startCore();
    m_core->getServer()->setRequestTimeout(static_cast<int>(kLimit.count()));
    // Slow peers, each sending a byte every 100 ms (never idle) until the
    // server ends its connection; returns when all have ended (or after 20 s).
    struct slowPeer {
        int fd;
        std::string bytes; // sent at the start
        Clock::time_point opened;
        Clock::time_point ended{};
    };
    std::vector<slowPeer> peers;
    const auto open = [&](const std::string& from, const std::string& head) {
        const auto opened = Clock::now();
        const int fd = trv::test::connectFrom(from, port());
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        peers.push_back({fd, head, opened});
    };
    const auto trickleUntilClosed = [&](const std::function<void()>& meanwhile) {
        const auto until = Clock::now() + std::chrono::seconds(20);
        auto nextByte = Clock::now();
        for (;;) {
            if (meanwhile)
                meanwhile();
            size_t open = 0;
            for (slowPeer& p : peers) {
                if (p.ended != Clock::time_point{})
                    continue;
                pollfd pf{p.fd, POLLIN, 0};
                char c;
                if (poll(&pf, 1, 0) > 0 && recv(p.fd, &c, 1, MSG_DONTWAIT) <= 0) {
                    p.ended = Clock::now();
                    close(p.fd);
                    continue;
                }
                ++open;
                if (Clock::now() >= nextByte)
                    ::send(p.fd, "x", 1, MSG_NOSIGNAL);
            }
            if (Clock::now() >= nextByte)
                nextByte = Clock::now() + std::chrono::milliseconds(100);
            if (open == 0 || Clock::now() > until)
                return open;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const auto mreqAnswered = [&] {
        Client asking(port(), "127.0.0.1");
        asking.send("MREQ");
        asking.endSending();
        return asking.receiveAll() == le(2) + "A;";
    };

    // 64 from one machine: 16 served, the others wait unread for their
    // turn, at most the time-limit; then they are let in while that leaves
    // room for the others (their own time-limit counts from there), or
    // refused. A main program elsewhere is answered meanwhile.
    for (int i = 0; i < 64; ++i)
        open("127.0.0.2", "M");
    bool answeredMeanwhile = false;
    EXPECT_EQ(trickleUntilClosed([&] {
                  if (!answeredMeanwhile && Clock::now() - peers.front().opened > std::chrono::milliseconds(300))
                      answeredMeanwhile = mreqAnswered();
              }),
              0u);
    EXPECT_TRUE(answeredMeanwhile);
    for (const slowPeer& p : peers) {
        EXPECT_GE(p.ended - p.opened, kLimit - std::chrono::milliseconds(100)) << "closed before the limit";
        EXPECT_LT(p.ended - p.opened, 2 * kLimit + std::chrono::seconds(2)) << "closed long after the limit";
    }
    peers.clear();

    // Slow peers of 64 machines, uploads and polls that crawl among them:
    // those waiting for their head hold at most half the slots; the others
    // wait unread until the first have waited long enough to be closed for
    // them, and each is closed soon after its own limit; then the shop is
    // served again and nothing was stored.
    open("127.0.2.1", "PK\x03\x04");
    open("127.0.2.2", "POLL" + le(10) + "A#");
    for (int i = 0; i < 62; ++i)
        open("127.0.1." + std::to_string(i + 1), "MRE");
    EXPECT_EQ(trickleUntilClosed({}), 0u);
    constexpr size_t kWaiting = spooler::jobServer::kMaxHeadPending;
    constexpr auto kRoomAfter = std::chrono::milliseconds(spooler::jobServer::kMakeRoomAfterMs);
    for (size_t i = 0; i < peers.size(); ++i) {
        const slowPeer& p = peers[i];
        // (Those that waited were let in as the first, opened a little
        // earlier, had waited a second.)
        EXPECT_GE(p.ended - p.opened, i < kWaiting ? kRoomAfter - std::chrono::milliseconds(100)
                                                   : kRoomAfter / 2 + kLimit)
            << i << " " << p.bytes;
        EXPECT_LT(p.ended - p.opened, kRoomAfter + kLimit + std::chrono::seconds(2)) << i << " " << p.bytes;
    }
    EXPECT_TRUE(mreqAnswered());
    pump([] { return true; });
    EXPECT_EQ(queuedFiles(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(path("data/incoming")));
}

// Fifty uploads at once from one main program: beyond its sixteen slots they
// wait unread for their turn, and every one is stored.
TEST_F(JobServerTest, ABurstOfUploadsFromOneMachineIsStoredWhole)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    constexpr int kUploads = 50;
    // Archives of 256 KiB: data of random bytes packs no smaller.
    std::vector<std::string> archives;
    std::mt19937 random(50);
    for (int i = 0; i < kUploads; ++i) {
        ArchiveSpec spec;
        spec.data = "IN;upload " + std::to_string(i) + ";";
        while (spec.data.size() < 256 * 1024)
            spec.data += static_cast<char>(random());
        archives.push_back(archiveBytes(spec));
    }
    startCore();
    std::vector<std::thread> clients;
    std::atomic<int> delivered{0};
    for (int i = 0; i < kUploads; ++i)
        clients.emplace_back([&, i] {
            Client c(port(), "127.0.0.1");
            const std::string& bytes = archives[static_cast<size_t>(i)];
            if (c.sendAll(bytes)) {
                c.endSending();
                c.receiveAll(20000);
                delivered += !c.wasReset();
            }
        });
    for (std::thread& c : clients)
        c.join();
    EXPECT_EQ(delivered, kUploads);
    EXPECT_TRUE(pump([&] { return queuedFiles() == static_cast<size_t>(kUploads); })) << queuedFiles();
}

// ------------------------------------------------------------------ stalling peers

// How a stalling peer behaves on each of its connections.
enum class Stall {
    silent,         // sends nothing
    trickleHead,    // a request's first bytes, then a byte every 100 ms
    headThenSilent, // an upload's whole head or a whole poll, then nothing (never reads)
    listUnread,     // "MREQ", then neither reads its answer nor closes
    uploadCrawl,    // an upload's first 16 KiB, then a byte a second
    mixed,          // all of these among the 64
};

struct StallCase {
    const char* name;
    Stall stall;
};

void PrintTo(const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

// A job server of its own (cutter "A", no devices) whose log is kept.
class JobServerStalls : public trv::test::TempDirTest, public ::testing::WithParamInterface<StallCase> {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories(path("queue"));
        spooler::jobServer::handlers on;
        on.log = [this](const wxString& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line.utf8_string());
        };
        m_server = std::make_unique<spooler::jobServer>(wxPath("incoming") + "/", wxPath("queue") + "/",
                                                        spooler::jobServer::poster(), on);
        m_server->setDeviceNames({"A"});
        ASSERT_TRUE(m_server->start("127.0.0.1", "0", ""));
    }
    void TearDown() override
    {
        m_server.reset();
        TempDirTest::TearDown();
    }
    std::vector<std::string> stored() const
    {
        std::vector<std::string> files;
        for (auto& e : std::filesystem::directory_iterator(path("queue")))
            files.push_back(readFile(e.path()));
        return files;
    }
    std::vector<std::string> logLines()
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }
    std::unique_ptr<spooler::jobServer> m_server;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// Sixteen stalling peers from each of 127.0.0.2-5, each connection opened
// again as soon as the server ends it, whatever they do: a main program on
// 127.0.0.1 has every cutter list answered and every upload stored, each
// within a few seconds, while they go on. Peers that stalled after their
// request's head (an answer never read, an upload crawling) used to keep
// their slots until the time-limit and came straight back: the main program
// got no answer at all. Every connection the server ends early is logged with
// its address; none of the main program's. (Loopback only; the peers end
// after 30 s or 200,000 connections at the latest.)
TEST_P(JobServerStalls, AMainProgramIsServedBesideThem)
{
    using Clock = std::chrono::steady_clock;
    m_server->setRequestTimeout(2000);
    const int serverPort = m_server->getPort();
    const Stall kinds[] = {Stall::silent, Stall::trickleHead, Stall::headThenSilent, Stall::listUnread,
                           Stall::uploadCrawl};
    const std::string uploadHead = "PK\x03\x04" + std::string(spooler::jobServer::kUploadHead, 'h');

    std::atomic<bool> stop{false};
    std::atomic<long> connects{0};
    std::thread stallers([&] {
        struct peer {
            std::string from;
            Stall stall;
            int index;
            int fd = -1;
            Clock::time_point nextByte{};
        };
        std::vector<peer> all;
        for (int a = 0; a < 4; ++a)
            for (int i = 0; i < 16; ++i)
                all.push_back({"127.0.0." + std::to_string(2 + a),
                               GetParam().stall == Stall::mixed ? kinds[i % 5] : GetParam().stall, i});
        const auto connectOne = [&](peer& p) {
            p.fd = trv::test::connectFrom(p.from, serverPort);
            ++connects;
            std::string first;
            switch (p.stall) {
            case Stall::silent:
                break;
            case Stall::trickleHead: {
                const std::string heads[] = {"M", "PK\x03\x04", "POLL" + le(200) + "A#"};
                first = heads[p.index % 3];
                p.nextByte = Clock::now() + std::chrono::milliseconds(100);
                break;
            }
            case Stall::headThenSilent:
                first = p.index % 2 ? uploadHead : "POLL" + le(6) + "X##OI;";
                break;
            case Stall::listUnread:
                first = "MREQ";
                break;
            case Stall::uploadCrawl:
                first = uploadHead;
                p.nextByte = Clock::now() + std::chrono::seconds(1);
                break;
            case Stall::mixed:
                break;
            }
            ::send(p.fd, first.data(), first.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        };
        const auto end = Clock::now() + std::chrono::seconds(30);
        std::vector<pollfd> polled(all.size());
        while (!stop && Clock::now() < end && connects < 200000) {
            for (size_t i = 0; i < all.size(); ++i)
                polled[i] = {all[i].fd, POLLRDHUP, 0};
            poll(polled.data(), polled.size(), 2);
            for (size_t i = 0; i < all.size(); ++i) {
                peer& p = all[i];
                // Ended by the server (in order or with a reset), told without
                // reading: some of them never read.
                if (p.fd >= 0 && (polled[i].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                    close(p.fd);
                    p.fd = -1;
                }
                if (p.fd < 0) {
                    connectOne(p); // at once
                    continue;
                }
                if (p.nextByte != Clock::time_point{} && Clock::now() >= p.nextByte) {
                    ::send(p.fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    p.nextByte += p.stall == Stall::trickleHead ? std::chrono::milliseconds(100)
                                                                : std::chrono::milliseconds(1000);
                }
            }
        }
        // Reset, not ended in order: an upload ended in order is stored.
        for (peer& p : all)
            if (p.fd >= 0) {
                const linger reset{1, 0};
                setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                close(p.fd);
            }
    });

    // The peers hold their slots before the main program comes, and the
    // first of them have been closed and come again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    std::string archive(40 * 1024, '\0');
    for (size_t i = 0; i < archive.size(); ++i)
        archive[i] = static_cast<char>(i * 7);
    constexpr int kRounds = 6;
    std::vector<std::string> failures;
    std::vector<std::string> sent;
    Clock::duration slowest{};
    for (int round = 0; round < kRounds && failures.empty(); ++round) {
        const auto asked = Clock::now();
        Client asking(serverPort, "127.0.0.1");
        asking.send("MREQ");
        asking.endSending();
        if (asking.receiveAll(8000) != le(2) + "A;")
            failures.push_back("cutter list " + std::to_string(round));
        slowest = std::max(slowest, Clock::now() - asked);

        const auto uploaded = Clock::now();
        // The small archive and a larger one, in turns.
        sent.push_back(archive.substr(0, round % 2 ? archive.size() : 100) + std::to_string(round));
        {
            Client uploading(serverPort, "127.0.0.1");
            if (!uploading.sendAll(sent.back()))
                failures.push_back("upload " + std::to_string(round) + " refused");
            uploading.endSending();
            uploading.receiveAll(8000); // the server ends it in order once stored
        }
        if (stored().size() != sent.size())
            failures.push_back("upload " + std::to_string(round) + " not stored");
        slowest = std::max(slowest, Clock::now() - uploaded);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    stop = true;
    stallers.join();
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_LT(slowest, std::chrono::seconds(8));
    EXPECT_GT(connects, 128) << "the peers were closed and came again";

    // Nothing of theirs stored; every upload of the main program once.
    m_server->stop();
    std::vector<std::string> files = stored();
    std::sort(files.begin(), files.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(files, sent);
    std::set<std::string> closedPeers;
    size_t storedLines = 0;
    for (const std::string& line : logLines()) {
        if (line.find("127.0.0.1") != std::string::npos) {
            EXPECT_EQ(line.rfind("stored an upload from 127.0.0.1 ", 0), 0u) << line;
            ++storedLines;
        }
        for (int a = 2; a <= 5; ++a)
            if (line.find("connection from 127.0.0." + std::to_string(a)) != std::string::npos)
                closedPeers.insert("127.0.0." + std::to_string(a));
    }
    EXPECT_EQ(storedLines, sent.size());
    EXPECT_EQ(closedPeers.size(), 4u) << "each stalling address logged";
}

INSTANTIATE_TEST_SUITE_P(Peers, JobServerStalls,
                         ::testing::Values(StallCase{"SendNothing", Stall::silent},
                                           StallCase{"TrickleTheHead", Stall::trickleHead},
                                           StallCase{"SendAHeadAndStall", Stall::headThenSilent},
                                           StallCase{"AskForTheListAndNeverRead", Stall::listUnread},
                                           StallCase{"UploadAByteASecond", Stall::uploadCrawl},
                                           StallCase{"AllKinds", Stall::mixed}),
                         [](const auto& info) { return std::string(info.param.name); });

// An address whose connection stalled after its request's head (never took
// its answer and closed, or let its upload crawl or stop) is remembered as
// one whose connections trickled their heads: when there is no room, a new
// connection of it is refused, where another address's closes a waiting one
// to take its place. Such addresses used to be forgotten: they came straight
// back and closed the waiting connections of others.
class JobServerStallMemory : public JobServerStalls {};

TEST_P(JobServerStallMemory, AnAddressThatStalledMakesNoRoom)
{
    m_server->setRequestTimeout(1000);
    const int serverPort = m_server->getPort();
    {
        Client staller(serverPort, "127.0.0.2");
        switch (GetParam().stall) {
        case Stall::listUnread:
            staller.send("MREQ");
            break;
        case Stall::headThenSilent:
            staller.send("PK\x03\x04" + std::string(spooler::jobServer::kUploadHead, 'h'));
            break;
        default: // an upload crawling
            staller.send("PK\x03\x04" + std::string(spooler::jobServer::kUploadHead, 'h'));
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                staller.send("x");
            }
            break;
        }
        // Ended by the server at its time-limit (the answer read here, late).
        staller.receiveAll(15000);
    }
    // Thirty-two connections from elsewhere wait for their requests, long
    // enough to be closed for a newcomer.
    m_server->setRequestTimeout(20000);
    std::vector<std::unique_ptr<Client>> waiting;
    for (int i = 0; i < spooler::jobServer::kMaxHeadPending; ++i)
        waiting.push_back(std::make_unique<Client>(serverPort, ("127.0.0." + std::to_string(10 + i % 4)).c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(spooler::jobServer::kMakeRoomAfterMs + 500));

    Client again(serverPort, "127.0.0.2");
    again.send("MREQ");
    again.endSending();
    EXPECT_EQ(again.receiveAll(), "") << "refused";
    Client other(serverPort, "127.0.0.20");
    other.send("MREQ");
    other.endSending();
    EXPECT_EQ(other.receiveAll(), le(2) + "A;");
    m_server->stop();
    bool told = false;
    for (const std::string& line : logLines())
        told = told || line.find("refused a connection from 127.0.0.2: no room, and it lately stalled") !=
                           std::string::npos;
    EXPECT_TRUE(told) << ::testing::PrintToString(logLines());
}

TEST_F(JobServerTest, ServesOnlyAllowedPeersWhereItIsTold)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress><allowedclients>127.0.0.1, not-an-address</allowedclients>\n",
                tcpDevice("A", 1));
    startCore();
    {
        Client stranger(port(), "127.0.0.2");
        ASSERT_TRUE(stranger.connected());
        stranger.send("MREQ");
        stranger.endSending();
        EXPECT_EQ(stranger.receiveAll(), "");
    }
    Client friendly(port(), "127.0.0.1");
    friendly.send("MREQ");
    friendly.endSending();
    EXPECT_EQ(friendly.receiveAll(), le(2) + "A;");

    // By default every loopback peer is served.
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", tcpDevice("A", 1));
    startCore();
    Client local(port(), "127.0.0.2");
    local.send("MREQ");
    local.endSending();
    EXPECT_EQ(local.receiveAll(), le(2) + "A;");

    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.3</listenaddress>\n", tcpDevice("A", 1));
    startCore();
    EXPECT_FALSE(Client(port(), nullptr, "127.0.0.1").connected());
    Client there(port(), nullptr, "127.0.0.3");
    there.send("MREQ");
    there.endSending();
    EXPECT_EQ(there.receiveAll(), le(2) + "A;");
}

TEST_F(JobServerTest, PortInUseIsReported)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", "");
    startCore();
    const int taken = port();
    auto first = std::move(m_core);
    writeConfig("<listenport>" + std::to_string(taken) + "</listenport><listenaddress>127.0.0.1</listenaddress>\n", "");
    startCore();
    EXPECT_FALSE(m_core->getServer()->isListening());
    EXPECT_FALSE(m_core->getServer()->error().empty());
    first.reset();
}

INSTANTIATE_TEST_SUITE_P(Peers, JobServerStallMemory,
                         ::testing::Values(StallCase{"SendAHeadAndStall", Stall::headThenSilent},
                                           StallCase{"AskForTheListAndNeverRead", Stall::listUnread},
                                           StallCase{"UploadAByteASecond", Stall::uploadCrawl}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The spooler as a process: the headless runner (tests/tools) on a data folder
// of the test's own, fake cutters on loopback, and main programs' clients
// (trv::spooler) uploading to its job server. The runner is killed the hard
// way in the middle of its work and started again: no job is lost, none is
// cut twice behind the operator's back, no upload is queued twice.
//
// ./test.sh runs the load at a size that takes seconds; TRV_SPOOLER_LOAD=full
// runs 50 clients with 200 archives of up to 5 MB and a few of 20 MB.
#include "device/com.h"
#include "device/job_archive.h"
#include "device/spooler.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/test_env.h"

#include <wx/filefn.h>

#include <cryptopp/hex.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using trv::test::FakeTcpCutter;
using Clock = std::chrono::steady_clock;

struct ListedJob {
    std::string device;
    std::string status;
    std::string folder;
};

std::string sha256(const std::string& bytes)
{
    std::string digest;
    CryptoPP::SHA256 hash;
    CryptoPP::StringSource(bytes, true,
                           new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest))));
    return digest;
}

// How often whole copies of `what` lie in `in`.
size_t occurrences(const std::string& in, const std::string& what)
{
    size_t n = 0;
    for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + what.size()))
        ++n;
    return n;
}

// Cut data that no other job's data holds: a tag, then filler of the tag's own.
std::string jobData(const std::string& tag, size_t size)
{
    std::string s = "IN;" + tag + ";";
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(tag)));
    while (s.size() < size)
        s += static_cast<char>('a' + random() % 26);
    return s;
}

class SpoolerProcessTest : public trv::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fs::create_directories(path("data/queue"));
        fs::create_directories(path("client"));
        fs::create_directories(path("made"));
    }
    void TearDown() override
    {
        kill();
        TempDirTest::TearDown();
    }

    static fs::path runner() { return trv::test::stageDir().parent_path() / "tests" / "trv_spooler_runner"; }

    void writeConfig(const std::string& devices, const std::string& keys = "")
    {
        writeFile(dataDir("config.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n"
                                           "<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n" +
                                               keys + devices + "</config>\n");
    }
    static std::string tcpDevice(const std::string& name, int port)
    {
        return "<device name=\"" + name + "\"><PortName>TCP/IP</PortName><DeviceType>6</DeviceType>"
               "<TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(port) + "</TcpPort></device>\n";
    }

    // Devices A, B and C on cutters of their own; their elements.
    static constexpr const char* names[] = {"A", "B", "C"};
    static std::string threeCutters(std::vector<std::unique_ptr<FakeTcpCutter>>& cutters)
    {
        std::string devices;
        for (const char* name : names) {
            cutters.push_back(std::make_unique<FakeTcpCutter>());
            devices += tcpDevice(name, cutters.back()->port());
        }
        return devices;
    }

    // An archive as the main program makes it, in "made/" (or the queue).
    fs::path makeArchive(const std::string& name, const std::string& destination, const std::string& data,
                         uint64_t created, bool intoQueue = false)
    {
        const fs::path plt = path("made/" + name + ".plt");
        writeFile(plt, data);
        trv::_jobDescription job;
        job.destination = wxString::FromUTF8(destination.c_str());
        job.name = wxString::FromUTF8(name.c_str());
        job.status = "send";
        job.folder = "current";
        job.manufacturer = "HP";
        job.created = created;
        const fs::path archive = (intoQueue ? dataDir("queue") : path("made")) / (name + ".job");
        wxString error;
        EXPECT_TRUE(trv::cJobArchive::write(wxString::FromUTF8(archive.string().c_str()), job, {},
                                            wxString::FromUTF8(plt.string().c_str()), trv::cJobIdCipher(), error))
            << error;
        fs::remove(plt);
        return archive;
    }

    // Starts the runner and waits for its "ready" line; the job server's port.
    // env: variables the runner gets besides the test's. Its log goes to
    // runnerLog().
    int start(const std::vector<std::string>& options = {"--pass", "50", "--piece", "0"},
              const std::vector<std::pair<std::string, std::string>>& env = {})
    {
        EXPECT_LT(m_pid, 1) << "the runner runs already";
        int out[2];
        if (pipe(out) != 0)
            return 0;
        std::vector<std::string> args = {runner().string(), dataDir().string()};
        args.insert(args.end(), options.begin(), options.end());
        m_pid = fork();
        if (m_pid == 0) {
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            const int log = open(runnerLog().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (log >= 0)
                dup2(log, STDERR_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        const std::string line = firstLine(out[0]);
        close(out[0]);
        int port = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "ready %d", &port), 1) << line;
        return port;
    }
    // What a child writes to fd up to its first line end (at most 30 s);
    // all that came when none did.
    static std::string firstLine(int fd)
    {
        std::string line;
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (line.find('\n') == std::string::npos && Clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            char c[64];
            const ssize_t n = read(fd, c, sizeof c);
            if (n <= 0)
                break;
            line.append(c, static_cast<size_t>(n));
        }
        return line;
    }
    // SIGKILL, only ever to the runner this test started.
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    // SIGTERM (or another signal that ends it in order): the runner stops
    // its devices' jobs, drops what their ports hold and saves the lists.
    void stop(int signal = SIGTERM)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        int status = 0;
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (waitpid(m_pid, &status, WNOHANG) == 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Clock::now() >= end)
            kill();
        m_pid = -1;
    }
    void pauseRunner(bool paused)
    {
        if (m_pid > 0)
            ::kill(m_pid, paused ? SIGSTOP : SIGCONT);
    }
    // Waits until the runner has stopped itself (SIGSTOP); false when it
    // ended or did not stop within the limit.
    bool waitUntilStopped(std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto end = Clock::now() + limit;
        while (m_pid > 0 && Clock::now() < end) {
            int status = 0;
            const pid_t r = waitpid(m_pid, &status, WNOHANG | WUNTRACED);
            if (r == m_pid && WIFSTOPPED(status))
                return true;
            if (r == m_pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    fs::path runnerLog() const { return path("runner.log"); }
    // The main program's client gave up on its upload of data (the runner
    // hangs): the user is told (text 492) and the job kept. The user sends
    // it again once the spooler answers (the runner goes on): it is cut
    // once, and the queue holds nothing of the upload given up. Stops the
    // runner.
    void resendCutsOnce(int port, trv::spooler& client, const std::string& data, FakeTcpCutter& cutter)
    {
        ASSERT_TRUE(client.isError());
        EXPECT_EQ(client.getUserTextId(), 492) << client.getErrorText();
        const wxString kept = client.getKeptFile();
        ASSERT_TRUE(wxFileExists(kept)) << kept;
        pauseRunner(false);
        trv::spooler again;
        again.setRemoteIP("127.0.0.1", std::to_string(port));
        again.setUserDataDir(wxPath("client"));
        ASSERT_TRUE(again.sendArchive(kept)) << again.getErrorText();
        ASSERT_TRUE(cutter.waitForBytes(data.size(), std::chrono::seconds(60)));
        stop();
        EXPECT_EQ(occurrences(cutter.received(), data), 1u);
        size_t queued = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dataDir("queue")))
            ++queued;
        EXPECT_EQ(queued, 1u) << "the given-up upload was stored as well";
        EXPECT_TRUE(leftovers().empty());
    }
    // A main program's spooler client for the runner at port, to send the
    // cut data in file plt to cutter destination.
    void aim(trv::spooler& client, int port, const std::string& destination, const fs::path& plt) const
    {
        client.setRemoteIP("127.0.0.1", std::to_string(port));
        client.setUserDataDir(wxPath("client"));
        client.setDestination(wxString::FromUTF8(destination.c_str()));
        client.setFilename(wxString::FromUTF8(plt.string().c_str()));
    }

    // joblist.xml by archive file name.
    std::map<std::string, ListedJob> jobList()
    {
        std::map<std::string, ListedJob> jobs;
        const std::string text = fs::exists(dataDir("joblist.xml")) ? readFile(dataDir("joblist.xml")) : "";
        static const std::regex device("<device name=\"([^\"]*)\">([\\s\\S]*?)</device>");
        static const std::regex job("<job name=\"([^\"]*)\">\\s*<empty/>\\s*<status>([^<]*)</status>\\s*"
                                    "<folder>([^<]*)</folder>");
        for (std::sregex_iterator d(text.begin(), text.end(), device), e; d != e; ++d) {
            const std::string body = (*d)[2];
            for (std::sregex_iterator j(body.begin(), body.end(), job); j != e; ++j)
                jobs[fs::path((*j)[1].str()).filename().string()] = {(*d)[1], (*j)[2], (*j)[3]};
        }
        return jobs;
    }
    // Waits until the saved job list satisfies done (at most limit).
    bool waitForList(const std::function<bool(const std::map<std::string, ListedJob>&)>& done,
                     std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (done(jobList()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static bool isDone(const std::map<std::string, ListedJob>& jobs, const std::string& file)
    {
        auto it = jobs.find(file);
        return it != jobs.end() && it->second.status == "Done" && it->second.folder == "completed";
    }
    // Files whose names say they are temporary, anywhere in the data folder.
    std::vector<std::string> leftovers()
    {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dataDir()))
            if (e.path().extension() == ".tmp" || e.path().extension() == ".part")
                out.push_back(e.path().string());
        return out;
    }
    // As the operator's "Resend job" does, while the runner is not running:
    // every job waiting as interrupted is sent again. Their names.
    std::set<std::string> resendInterrupted()
    {
        if (!fs::exists(path("data/joblist.xml")))
            return {};
        std::string text = readFile(path("data/joblist.xml"));
        std::set<std::string> resent;
        for (const auto& [file, job] : jobList())
            if (job.status == "Error: Sending was interrupted")
                resent.insert(file);
        static const std::regex interrupted("<status>Error: Sending was interrupted</status>(\\s*)<folder>failed</folder>");
        text = std::regex_replace(text, interrupted, "<status>send</status>$1<folder>current</folder>");
        writeFile(path("data/joblist.xml"), text);
        return resent;
    }

    // The spooler's data folder (the runner's) and a path in it.
    fs::path dataDir(const std::string& rest = "") const { return rest.empty() ? path(m_data) : path(m_data) / rest; }

    pid_t m_pid = -1;
    std::string m_data = "data";
};

// ------------------------------------------------------------------ kills

TEST_F(SpoolerProcessTest, KillInTheMiddleOfAJobLeavesItInterrupted)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const std::string first = jobData("first", 2000);
    const std::string middle = jobData("middle", 4 << 20);
    const std::string last = jobData("last", 3000);
    makeArchive("1", "A", first, 100, true);
    makeArchive("2", "A", middle, 200, true);
    makeArchive("3", "A", last, 300, true);
    cutter.stallAfter(first.size() + 1000);
    start();
    ASSERT_TRUE(waitForList([](const auto& jobs) { return isDone(jobs, "1.job"); }));
    ASSERT_TRUE(cutter.waitForBytes(first.size() + 1000));
    kill();
    cutter.disconnect();
    cutter.resume();
    const size_t before = cutter.received().size();

    start();
    ASSERT_TRUE(waitForList([](const auto& jobs) { return isDone(jobs, "3.job"); }));
    stop();
    const auto jobs = jobList();
    EXPECT_TRUE(isDone(jobs, "1.job"));
    EXPECT_EQ(jobs.at("2.job").status, "Error: Sending was interrupted");
    EXPECT_EQ(jobs.at("2.job").folder, "failed");
    // After the restart only the waiting job went: the first is not cut
    // again, the interrupted one waits for the operator.
    EXPECT_EQ(cutter.received().substr(before), last);
    EXPECT_EQ(cutter.received().substr(0, first.size()), first);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SpoolerProcessTest, KillAfterTheLastByteNeverCutsTheJobAgain)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const std::string job = jobData("job", 5000);
    const std::string later = jobData("later", 700);
    makeArchive("1", "A", job, 100, true);
    makeArchive("2", "A", later, 200, true);
    // The finished job is reported 10 s after its last byte: the kill comes
    // before its list is saved.
    start({"--pass", "50", "--finish", "10000"});
    ASSERT_TRUE(cutter.waitForBytes(job.size()));
    kill();
    ASSERT_TRUE(cutter.waitForHostClose());

    // The later job goes first if the earlier one were sent again.
    start();
    ASSERT_TRUE(waitForList([](const auto& jobs) { return isDone(jobs, "2.job"); }));
    stop();
    EXPECT_EQ(cutter.received(), job + later);
    const ListedJob j = jobList().at("1.job");
    EXPECT_TRUE((j.status == "Done" && j.folder == "completed") ||
                (j.status == "Error: Sending was interrupted" && j.folder == "failed"))
        << j.status << " / " << j.folder;
}

TEST_F(SpoolerProcessTest, TwentyKillsWhileThreeCuttersAreFed)
{
    std::vector<std::unique_ptr<FakeTcpCutter>> cutters;
    std::string devices = threeCutters(cutters);
    writeConfig(devices, "<buffersize>4096</buffersize>\n");
    std::map<std::string, std::pair<size_t, std::string>> data; // archive -> cutter, data
    std::mt19937 random(20261215);
    for (int i = 0; i < 30; ++i) {
        const size_t device = static_cast<size_t>(i % 3);
        const std::string name = std::to_string(i);
        const std::string bytes = jobData("job" + name, 20000 + random() % 100000);
        makeArchive(name, names[device], bytes, 1000 + static_cast<uint64_t>(i), true);
        data[name + ".job"] = {device, bytes};
    }

    std::set<std::string> resent;
    for (int round = 0; round < 20; ++round) {
        start({"--pass", "20", "--piece", "2"});
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 400));
        kill();
        for (const std::string& f : resendInterrupted())
            resent.insert(f);
    }
    start({"--pass", "20"});
    ASSERT_TRUE(waitForList(
        [&](const auto& jobs) {
            for (const auto& [file, d] : data)
                if (!isDone(jobs, file))
                    return false;
            return true;
        },
        std::chrono::seconds(120)));
    stop();
    for (const auto& [file, d] : data) {
        const size_t copies = occurrences(cutters[d.first]->received(), d.second);
        if (resent.count(file))
            EXPECT_GE(copies, 1u) << file;
        else
            EXPECT_EQ(copies, 1u) << file;
    }
    EXPECT_TRUE(leftovers().empty());
}

// The runner saves the job lists over and over (100 records, each save with
// a new `created` in every record) and is killed at random moments: every
// time joblist.xml is one save's list, whole. Kills that find the save's
// temporary file beside it landed in the middle of writing or flushing it.
TEST_F(SpoolerProcessTest, KillsDuringSavesLeaveOneWholeJobList)
{
    writeConfig(tcpDevice("A", 1));
    constexpr int records = 100;
    const std::regex record("<job name=\"[^\"]*/loop-\\d+\\.job\">\\s*<empty/>\\s*<status>Done</status>\\s*"
                            "<folder>completed</folder>\\s*<created>(\\d+)</created>\\s*<progress>0</progress>\\s*"
                            "</job>");
    std::mt19937 random(20261215);
    int midSave = 0;
    for (int round = 0; round < 30; ++round) {
        start({"--pass", "3600000", "--save-loop", std::to_string(records)});
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        kill();
        bool temporary = false;
        for (const std::string& f : leftovers())
            temporary |= fs::path(f).filename().string().rfind(".joblist.xml.", 0) == 0;
        midSave += temporary;

        const std::string text = readFile(path("data/joblist.xml"));
        ASSERT_TRUE(text.size() > 11 && text.compare(text.size() - 10, 10, "</config>\n") == 0) << "round " << round;
        std::set<std::string> saves;
        int whole = 0;
        for (std::sregex_iterator r(text.begin(), text.end(), record), e; r != e; ++r, ++whole)
            saves.insert((*r)[1]);
        ASSERT_EQ(whole, records) << "round " << round;
        ASSERT_EQ(saves.size(), 1u) << "round " << round << ": records of several saves";
        EXPECT_EQ(occurrences(text, "<job "), static_cast<size_t>(records));
    }
    EXPECT_GT(midSave, 0) << "no kill landed in the middle of a save";
    std::printf("%d of 30 kills in the middle of a save\n", midSave);

    // A normal start takes the list without keeping it aside, and clears the
    // kills' temporary files.
    start();
    stop();
    EXPECT_FALSE(fs::exists(path("data/joblist.xml.bak")));
    EXPECT_TRUE(leftovers().empty());
}

// ------------------------------------------------------------------ uploads

TEST_F(SpoolerProcessTest, KillDuringAnUploadQueuesNothingAndTheClientKeepsTheJob)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const fs::path earlier = makeArchive("earlier", "A", jobData("earlier", 900), 100, true);
    int port = start();
    ASSERT_TRUE(waitForList([](const auto& jobs) { return isDone(jobs, "earlier.job"); }));

    // A slow upload: part of it stored among the uploads being received.
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const std::string piece(1 << 20, 'P');
        ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (leftovers().empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(leftovers().empty());
        kill();
        close(fd);
    }
    // A main program's upload of 20 MB while the spooler hangs, then dies.
    const std::string big = jobData("big", 20 << 20);
    const fs::path archive = makeArchive("big", "A", big, 200);
    const std::string archiveBytes = readFile(archive);
    port = start();
    pauseRunner(true);
    trv::spooler client;
    client.setRemoteIP("127.0.0.1", std::to_string(port));
    client.setUserDataDir(wxPath("client"));
    std::thread upload([&] { client.sendArchive(wxString::FromUTF8(archive.string().c_str())); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the client is blocked either way
    kill();
    upload.join();
    EXPECT_TRUE(client.isError());
    EXPECT_EQ(client.getUserTextId(), 492);
    ASSERT_TRUE(fs::exists(archive)) << "the client keeps the job";

    port = start();
    EXPECT_TRUE(leftovers().empty());
    size_t queued = 0;
    for (const auto& e : fs::directory_iterator(path("data/queue")))
        queued += e.path() != earlier;
    EXPECT_EQ(queued, 0u) << "nothing of the broken uploads is queued";
    EXPECT_TRUE(isDone(jobList(), "earlier.job"));

    trv::spooler again;
    again.setRemoteIP("127.0.0.1", std::to_string(port));
    again.setUserDataDir(wxPath("client"));
    ASSERT_TRUE(again.sendArchive(wxString::FromUTF8(archive.string().c_str()))) << again.getErrorText();
    ASSERT_TRUE(cutter.waitForBytes(900 + big.size(), std::chrono::seconds(60)));
    stop();
    EXPECT_EQ(occurrences(cutter.received(), big), 1u);
    std::vector<fs::path> stored;
    for (const auto& e : fs::directory_iterator(path("data/queue")))
        if (e.path() != earlier)
            stored.push_back(e.path());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(readFile(stored[0]), archiveBytes);
}

// Twenty kills at random moments while four clients upload without a pause:
// a client sends an upload again until it counts as delivered. One delivered
// at its first try is queued exactly once; one whose tries failed is queued
// once, or once more for each failed try whose last byte the spooler had
// read before it died (the protocol has no acknowledgement). Nothing else is
// ever queued: no part of an upload, no temporary file is left. (The uploads
// are archives for a cutter that gets no pass meanwhile, so they stay in the
// queue folder to be counted.)
TEST_F(SpoolerProcessTest, TwentyKillsDuringUploads)
{
    writeConfig(tcpDevice("A", 1));
    std::mt19937 random(20261215);
    std::string filler(2u << 20, '\0');
    for (char& c : filler)
        c = static_cast<char>(random());
    struct Upload {
        std::string hash; // of the archive's bytes
        int failedTries = 0;
    };
    std::mutex uploadsMutex;
    std::vector<Upload> uploads;
    std::atomic<int> port{0};
    std::atomic<bool> last{false}; // the last start: each client ends after its running upload
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t)
        clients.emplace_back([&, t] {
            std::mt19937 sizes(static_cast<unsigned>(t));
            const auto end = Clock::now() + std::chrono::minutes(5);
            for (int n = 0; !last && Clock::now() < end; ++n) {
                const std::string name = "up-" + std::to_string(t) + "-" + std::to_string(n);
                // Cut data that does not pack smaller: the uploads keep their size.
                const size_t size = (256u << 10) + sizes() % (filler.size() - (256u << 10) - 64);
                const fs::path file = makeArchive(name, "A", name + filler.substr(0, size), 1000);
                Upload u;
                u.hash = sha256(readFile(file));
                for (;;) {
                    trv::spooler c;
                    c.setRemoteIP("127.0.0.1", std::to_string(port.load()));
                    c.setUserDataDir(wxPath("client"));
                    if (c.sendArchive(wxString::FromUTF8(file.string().c_str())))
                        break;
                    ++u.failedTries;
                    if (Clock::now() > end)
                        return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                std::lock_guard lock(uploadsMutex);
                uploads.push_back(u);
            }
        });
    int killedWhileUploading = 0;
    for (int round = 0; round < 20; ++round) {
        port = start({"--pass", "3600000"});
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 400));
        killedWhileUploading += fs::exists(path("data/incoming")) && !fs::is_empty(path("data/incoming"));
        kill();
        port = 0; // refused until the next start
    }
    last = true;
    port = start({"--pass", "3600000"});
    for (std::thread& c : clients)
        c.join();
    stop();
    std::printf("%zu uploads, %d of 20 kills with an upload being stored\n", uploads.size(), killedWhileUploading);

    std::map<std::string, int> queued;
    std::map<std::string, int> failedTries;
    for (const Upload& u : uploads)
        failedTries[u.hash] = u.failedTries;
    for (const auto& e : fs::directory_iterator(path("data/queue"))) {
        const std::string hash = sha256(readFile(e.path()));
        ASSERT_TRUE(failedTries.count(hash)) << e.path() << " is no upload a client delivered, whole";
        ++queued[hash];
    }
    int again = 0;
    for (const Upload& u : uploads) {
        EXPECT_GE(queued[u.hash], 1) << u.hash << " was delivered";
        EXPECT_LE(queued[u.hash], 1 + u.failedTries) << u.hash;
        again += queued[u.hash] > 1;
    }
    std::printf("%d uploads queued twice (their last byte read before a kill)\n", again);
    EXPECT_TRUE(leftovers().empty());
    for (const auto& e : fs::directory_iterator(path("made")))
        EXPECT_FALSE(e.is_regular_file()) << e.path() << " kept: every upload was delivered";
}

// ------------------------------------------------------------------ uploads given up and refused

struct GivenUpCase {
    const char* name;
    size_t size; // of the cut data, bytes that pack no smaller
};

void PrintTo(const GivenUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpoolerGivenUp : public SpoolerProcessTest, public ::testing::WithParamInterface<GivenUpCase> {};

// A main program uploads to a spooler that hangs (SIGSTOP) and gives up at
// its time limit: the job is kept in its Spool folder and the user is told
// (text 492). The connection used to be closed in order after the last byte,
// so the system went on delivering the rest and the end of the archive: the
// spooler, resumed, stored the whole job and cut it, and the kept job, sent
// again, was cut a second time. Given up, the upload is reset, and the
// spooler drops what it had of it, also when all of it and its end had
// reached the spooler's machine already; the kept job is cut once.
TEST_P(SpoolerGivenUp, AGivenUpUploadIsNeverCut)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const int port = start();
    ASSERT_GT(port, 0);
    std::mt19937 random(109);
    std::string data = "IN;given up;";
    while (data.size() < GetParam().size)
        data += static_cast<char>(random());
    const fs::path plt = path("client/job.plt");
    writeFile(plt, data);

    pauseRunner(true);
    trv::spooler client;
    aim(client, port, "A", plt);
    client.setTimeout(1500);
    client.sendJob();
    resendCutsOnce(port, client, data, cutter);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SpoolerGivenUp,
    // The first two lie whole in the systems' buffers when the client gives
    // up; the last one's writes time out first.
    ::testing::Values(GivenUpCase{"Of64KiB", 64u << 10}, GivenUpCase{"Of3MiB", 3u << 20},
                      GivenUpCase{"Of32MiB", 32u << 20}),
    [](const auto& info) { return std::string(info.param.name); });

// The spooler stalls while it stores an upload (here it stops itself right
// before the rename into the queue, as a stalled disk or a SIGSTOP there
// would hold it) and the main program gives up at its time limit, keeping
// the job. The spooler, going on, put the upload in the queue and
// acknowledged it to a sender that was gone, and the kept job, sent again,
// was cut twice. The sender's reset now takes the upload back out.
TEST_F(SpoolerProcessTest, AnUploadGivenUpWhileItIsStoredIsNeverCut)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const int port = start({"--pass", "50", "--piece", "0"}, {{"LD_PRELOAD", TRV_FAULT_SHIM},
                                                              {"TRV_FAULT_STEP", "rename"},
                                                              {"TRV_FAULT_ACTION", "stop"},
                                                              {"TRV_FAULT_MATCH", "/incoming/"}});
    ASSERT_GT(port, 0);
    const std::string data = jobData("stalled store", 300000);
    const fs::path plt = path("client/job.plt");
    writeFile(plt, data);
    trv::spooler client;
    aim(client, port, "A", plt);
    client.setTimeout(1500);
    std::thread upload([&] { client.sendJob(); });
    const bool stopped = waitUntilStopped();
    upload.join();
    ASSERT_TRUE(stopped) << "the store did not come to its rename";
    resendCutsOnce(port, client, data, cutter);
    EXPECT_NE(readFile(runnerLog()).find("while it was stored; dropped"), std::string::npos) << readFile(runnerLog());
}

// A main program whose spooler cutter is set to a name the spooler has no
// cutter of (renamed there, or typed in another letter case): the upload
// used to be acknowledged, so the main program kept nothing and said
// nothing, while the spooler never cut it. The spooler refuses it; the main
// program keeps the job and says why (text 646), and nothing is queued.
TEST_F(SpoolerProcessTest, AnUploadForACutterTheSpoolerHasNotIsRefusedInSight)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const int port = start();
    for (const char* destination : {"Renamed", "a"}) {
        SCOPED_TRACE(destination);
        const fs::path plt = path("client/job.plt");
        writeFile(plt, jobData("refused", 5000));
        trv::spooler client;
        aim(client, port, destination, plt);
        client.sendJob();
        ASSERT_TRUE(client.isError());
        EXPECT_EQ(client.getUserTextId(), trv::spooler::kNoSuchCutterText) << client.getErrorText();
        EXPECT_NE(client.getErrorText().Find(destination), wxNOT_FOUND) << client.getErrorText();
        EXPECT_TRUE(wxFileExists(client.getKeptFile())) << client.getKeptFile();
    }
    stop();
    EXPECT_TRUE(fs::is_empty(dataDir("queue")));
    EXPECT_EQ(cutter.received(), "");
}

// ------------------------------------------------------------------ the spooler's own stop

struct EndCase {
    const char* name;
    int signal;
    bool killed = false; // the runner has no chance to stop: the next start lists the job
    // The job fits in the systems' buffers: the signal comes once the
    // spooler has written all of it, while its close waits for the cutter
    // to take the rest.
    bool closeWaits = false;
};

// Bytes the connections to loopback port port still hold unacknowledged on
// the sending side, from /proc/net/tcp.
std::size_t queuedToward(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    std::size_t queued = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const auto colon = remote.find(':');
        if (colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
            queued += std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
    }
    return queued;
}

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpoolerEnds : public SpoolerProcessTest, public ::testing::WithParamInterface<EndCase> {};

// A cutter holds a job off (its buffers full, the spooler's socket holding
// more) when the spooler is told to end. The spooler used to end at once
// (the program) or wait for the job (the runner), and the system then
// delivered what its socket held: more than a megabyte reached the cutter
// after the stop, while the list said the sending was interrupted, and a
// resend cut that part twice. The stop now drops what the port holds (the
// cutter sees a reset), and the list says the job was interrupted, with the
// share the cutter got. A log-out's SIGHUP ended the spooler at once, and
// SIGKILL did as ever: the system then delivered what the socket held (1.3
// MB beyond what the cutter held), while the list said "send". The SIGHUP
// now takes the stop road, and the cutter's connection is reset by the
// system whatever ends the spooler.
TEST_P(SpoolerEnds, DropsWhatItsPortHoldsAndListsWhatTheCutterGot)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()), "<buffersize>65536</buffersize>\n");
    // As large as a real drawing, where the job fits in the buffers.
    const std::size_t stall = GetParam().closeWaits ? 8192 : 1u << 20;
    const std::string data = jobData("held", GetParam().closeWaits ? 317000 : 8u << 20);
    makeArchive("1", "A", data, 100, true);
    cutter.stallAfter(stall);
    start();
    ASSERT_TRUE(cutter.waitForBytes(stall));
    // Bytes beyond the stall reach its end: the spooler's socket holds the
    // job's next pieces behind them (or all the rest of it, and the end of
    // the stream, which counts one: its close waits).
    const auto handedOver = [&] {
        return !GetParam().closeWaits
               || cutter.received().size() + cutter.waitingInput() + queuedToward(cutter.port()) == data.size() + 1;
    };
    // The sum is read in three steps while the system moves bytes, and the
    // end of the stream stops counting once the cutter's side has taken it:
    // what was seen once is kept.
    const auto end = Clock::now() + std::chrono::seconds(30);
    bool closeBegan = false;
    while (Clock::now() < end) {
        closeBegan = closeBegan || handedOver();
        if (closeBegan && cutter.waitingInput() > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(cutter.waitingInput(), 0u);
    ASSERT_TRUE(closeBegan) << "the spooler's close never began";

    const auto signalled = Clock::now();
    if (GetParam().closeWaits) {
        // To the threads beside the main one first: the one whose close
        // waits sees the signal before the spooler has told it to stop.
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/task"))
            if (const int thread = std::stoi(task.path().filename().string()); thread != m_pid)
                ::syscall(SYS_tgkill, m_pid, thread, GetParam().signal);
    }
    stop(GetParam().signal);
    EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(10)) << "the runner waited for the held job";
    // All that reached the cutter's end before the spooler ended.
    const size_t had = cutter.received().size() + cutter.waitingInput();
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received().size(), had) << "bytes reached the cutter after the stop";
    EXPECT_LT(had, data.size());

    if (GetParam().killed) {
        // The next start finds the job interrupted and sends nothing again.
        start();
        stop();
        EXPECT_EQ(cutter.received().size(), had);
    }
    const auto jobs = jobList();
    ASSERT_TRUE(jobs.count("1.job"));
    EXPECT_EQ(jobs.at("1.job").status, "Error: Sending was interrupted");
    EXPECT_EQ(jobs.at("1.job").folder, "failed");
    if (GetParam().killed)
        return;
    std::smatch progress;
    const std::string list = readFile(dataDir("joblist.xml"));
    ASSERT_TRUE(std::regex_search(list, progress, std::regex("<progress>(\\d+)</progress>"))) << list;
    // Its share as the spooler last saw it acknowledged, a moment before the
    // reset: never more than the cutter got.
    EXPECT_LE(std::stoi(progress[1]), static_cast<int>(had * 100 / data.size())) << list;
    EXPECT_GE(std::stoi(progress[1]), static_cast<int>(stall * 100 / data.size())) << list;
}

// A signal while the close waits used to be listed "Error: Can't write to
// port" in about one run of two: the close gave up on the signal before the
// spooler had told the device to stop.
INSTANTIATE_TEST_SUITE_P(Signals, SpoolerEnds,
                         ::testing::Values(EndCase{"Term", SIGTERM}, EndCase{"Interrupt", SIGINT},
                                           EndCase{"Hangup", SIGHUP}, EndCase{"Kill", SIGKILL, true},
                                           EndCase{"TermWhileTheCloseWaits", SIGTERM, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cutter takes the start of a job, stops reading for a few seconds (its
// buffer full, the rest of the job held in the spooler's socket) and then
// resets. The spooler waited a second for the rest to leave, closed the
// connection in order and listed the job "Done", 100 %, while the cutter
// had taken a fraction of it. The job now waits until every byte has left
// (bounded by the job's own time limit, not by a second), and the reset
// fails it with the share the cutter's system took.
TEST_F(SpoolerProcessTest, ACutterThatPausesAndResetsFailsTheJobWithItsShare)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    // As large as a real drawing of the report: the spooler's writes all
    // fit in the systems' buffers, so it is waiting for the rest to leave
    // when the cutter resets.
    const std::string data = jobData("paused", 317000);
    makeArchive("1", "A", data, 100, true);
    cutter.stallAfter(8192);
    start();
    ASSERT_TRUE(cutter.waitForBytes(8192));
    // The cutter's pause: longer than any fixed wait for the rest.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const size_t had = cutter.received().size() + cutter.waitingInput();
    ASSERT_LT(had, data.size()) << "the cutter's system holds the whole job: no bytes were queued";
    cutter.disconnect(true);
    ASSERT_TRUE(waitForList([](const auto& jobs) { return jobs.count("1.job") && jobs.at("1.job").folder != "current"; }))
        << readFile(dataDir("joblist.xml"));
    stop();
    const auto jobs = jobList();
    EXPECT_EQ(jobs.at("1.job").folder, "failed");
    EXPECT_EQ(jobs.at("1.job").status, "Error: Can't write to port");
    std::smatch progress;
    const std::string list = readFile(dataDir("joblist.xml"));
    ASSERT_TRUE(std::regex_search(list, progress, std::regex("<progress>(\\d+)</progress>"))) << list;
    EXPECT_LE(std::stoi(progress[1]), static_cast<int>(had * 100 / data.size())) << list;
    EXPECT_GE(std::stoi(progress[1]), static_cast<int>(8192 * 100 / data.size())) << list;
}

// ------------------------------------------------------------------ the program's own end

struct ProgramEndCase {
    const char* name;
    bool displayLost; // its display is killed (else it gets SIGHUP)
    // Started as nohup starts it, with SIGHUP ignored: the hang-up ends
    // nothing, and the job is sent whole.
    bool hangUpIgnored = false;
};

void PrintTo(const ProgramEndCase& c, std::ostream* os)
{
    *os << c.name;
}

// The spooler program itself, on an X display of the test's own.
class SpoolerProgramEnds : public SpoolerProcessTest, public ::testing::WithParamInterface<ProgramEndCase> {
protected:
    void SetUp() override
    {
        m_data = "home/.Trelvic_Spooler";
        SpoolerProcessTest::SetUp();
        fs::create_directories(dataDir("queue"));
        if (!fs::exists(program()))
            GTEST_SKIP() << "the program is not built";
    }
    void TearDown() override
    {
        end(m_program);
        end(m_display);
        SpoolerProcessTest::TearDown();
    }
    static fs::path program() { return trv::test::stageDir() / "bin" / "Trelvic_Spooler"; }
    // SIGKILL and wait, only ever for a process this test started.
    static void end(pid_t& pid)
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    // Starts Xvfb on a free display; its name (":N"), empty on failure.
    std::string startDisplay()
    {
        int number[2];
        if (pipe(number) != 0)
            return {};
        m_display = fork();
        if (m_display == 0) {
            const std::string fd = std::to_string(number[1]);
            close(number[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(number[1]);
        const std::string line = firstLine(number[0]);
        close(number[0]);
        return line.find('\n') == std::string::npos ? std::string() : ":" + line.substr(0, line.find('\n'));
    }
    // Starts the program on display with HOME in the test's folder (with
    // SIGHUP ignored when hangUpIgnored); its output goes to runnerLog().
    void startProgram(const std::string& display, bool hangUpIgnored = false)
    {
        const std::string home = path("home").string();
        const std::string log = runnerLog().string();
        const std::string image = program().string();
        std::vector<std::string> env{"HOME=" + home, "DISPLAY=" + display};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("HOME=", 0) != 0 && std::string(*e).rfind("DISPLAY=", 0) != 0 &&
                std::string(*e).rfind("WAYLAND_DISPLAY=", 0) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        m_program = fork();
        if (m_program == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            if (hangUpIgnored)
                ::signal(SIGHUP, SIG_IGN);
            char* argv[] = {const_cast<char*>(image.c_str()), nullptr};
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
    }
    // The program's wait status once it has ended (at most limit); -1 when
    // it still runs.
    int endedWithin(std::chrono::seconds limit)
    {
        int status = 0;
        for (const auto end = Clock::now() + limit; Clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(10)))
            if (waitpid(m_program, &status, WNOHANG) == m_program) {
                m_program = -1;
                return status;
            }
        return -1;
    }

    pid_t m_display = -1;
    pid_t m_program = -1;
};

// The spooler program sends a job to a cutter that holds it off when the
// session ends: by SIGHUP, or by the end of its display. Either ended the
// program at once, without its stop: the system then delivered the 1.3 MB
// its socket held beyond what the cutter held, with an orderly end (the
// whole job, as far as the cutter could tell), while the list still said
// "send", 0 %. Both now take the stop road: the port drops what it holds
// (the cutter sees a reset), and the list says the job was interrupted.
// Started as nohup starts it, the program took the hang-up all the same
// and failed the job part-way; the hang-up stays ignored now.
TEST_P(SpoolerProgramEnds, OnTheSessionsEndTheCutterGetsNoMore)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()), "<buffersize>65536</buffersize>\n");
    const std::string data = jobData("session", 8u << 20);
    makeArchive("1", "A", data, 100, true);
    cutter.stallAfter(1u << 20);
    const std::string display = startDisplay();
    ASSERT_FALSE(display.empty()) << "no display";
    startProgram(display, GetParam().hangUpIgnored);
    ASSERT_TRUE(cutter.waitForBytes(1u << 20, std::chrono::seconds(60))) << readFile(runnerLog());
    const auto until = Clock::now() + std::chrono::seconds(30);
    while ((cutter.waitingInput() == 0 || !trv::test::childHandlesSignal(m_program, SIGTERM)) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(cutter.waitingInput(), 0u);

    if (GetParam().hangUpIgnored) {
        EXPECT_FALSE(trv::test::childHandlesSignal(m_program, SIGHUP)) << "the hang-up is taken";
        ::kill(m_program, SIGHUP);
        cutter.resume();
        ASSERT_TRUE(waitForList([](const auto& jobs) { return isDone(jobs, "1.job"); }))
            << readFile(dataDir("joblist.xml"));
        EXPECT_EQ(occurrences(cutter.received(), data), 1u);
        ::kill(m_program, SIGTERM);
        EXPECT_NE(endedWithin(std::chrono::seconds(60)), -1) << "the program did not end";
        return;
    }
    if (GetParam().displayLost)
        end(m_display);
    else
        ::kill(m_program, SIGHUP);
    ASSERT_NE(endedWithin(std::chrono::seconds(60)), -1) << "the program did not end";
    const size_t had = cutter.received().size() + cutter.waitingInput();
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received().size(), had) << "bytes reached the cutter after the end";
    EXPECT_LT(had, data.size());
    const auto jobs = jobList();
    ASSERT_TRUE(jobs.count("1.job")) << readFile(runnerLog());
    EXPECT_EQ(jobs.at("1.job").status, "Error: Sending was interrupted");
    EXPECT_EQ(jobs.at("1.job").folder, "failed");
}

INSTANTIATE_TEST_SUITE_P(Ends, SpoolerProgramEnds,
                         ::testing::Values(ProgramEndCase{"Hangup", false}, ProgramEndCase{"DisplayLost", true},
                                           ProgramEndCase{"HangupIgnored", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Refusals of one sender within a few seconds are logged as one line and
// counted; the count was written only with the next line of that sender,
// so a spooler that ended meanwhile took it along. It is written before
// the spooler ends.
TEST_F(SpoolerProcessTest, RefusalsCountedAreLoggedBeforeItEnds)
{
    writeConfig(tcpDevice("A", 1));
    const int port = start();
    for (int n = 0; n < 3; ++n) {
        const fs::path plt = path("client/job.plt");
        writeFile(plt, jobData("refused", 500));
        trv::spooler client;
        aim(client, port, "Renamed", plt);
        client.sendJob();
        ASSERT_TRUE(client.isError());
    }
    stop();
    const std::string log = readFile(runnerLog());
    EXPECT_NE(log.find("for \"Renamed\", a cutter this spooler does not have"), std::string::npos) << log;
    EXPECT_NE(log.find("2 more like this"), std::string::npos) << log;
}

// ------------------------------------------------------------------ a moved data folder

struct MovedCase {
    const char* name;
    bool oldFolderStays; // a backup restored elsewhere (else the folder was moved)
};

void PrintTo(const MovedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpoolerDataFolderMoved : public SpoolerProcessTest, public ::testing::WithParamInterface<MovedCase> {};

// The job list names each job's archive by its full path. After the data
// folder was moved (a renamed account) or restored elsewhere from a backup,
// no entry matched: every job fell back to the "send" its archive holds, and
// every finished or failed job went to the cutter again, silently. The list's
// entries now find their archives by name in the queue folder: after the
// restart only the job that came since is cut.
TEST_P(SpoolerDataFolderMoved, KeepsEveryJobsState)
{
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const std::string first = jobData("first", 3000);
    // More than the systems hold: the cutter's reset meets the spooler's writes.
    const std::string failing = jobData("failing", 16u << 20);
    const std::string third = jobData("third", 4000);
    makeArchive("1", "A", first, 100, true);
    makeArchive("2", "A", failing, 200, true);
    makeArchive("3", "A", third, 300, true);
    cutter.failAfter(first.size() + 1000);
    start();
    ASSERT_TRUE(waitForList([](const auto& jobs) {
        return isDone(jobs, "1.job") && isDone(jobs, "3.job") && jobs.count("2.job") && jobs.at("2.job").folder == "failed";
    })) << readFile(dataDir("joblist.xml"));
    stop();
    const std::string failedStatus = jobList().at("2.job").status;

    const fs::path before = dataDir();
    m_data = "elsewhere";
    if (GetParam().oldFolderStays)
        fs::copy(before, dataDir(), fs::copy_options::recursive);
    else
        fs::rename(before, dataDir());
    const std::string later = jobData("later", 700);
    makeArchive("4", "A", later, 400, true);
    const size_t sent = cutter.received().size();
    start();
    ASSERT_TRUE(waitForList([](const auto& jobs) { return isDone(jobs, "4.job"); }));
    stop();
    const std::string cut = cutter.received().substr(sent);
    EXPECT_TRUE(cut == later) << cut.size() << " bytes cut after the restart, " << later.size() << " expected";
    const auto jobs = jobList();
    EXPECT_TRUE(isDone(jobs, "1.job"));
    EXPECT_TRUE(isDone(jobs, "3.job"));
    ASSERT_TRUE(jobs.count("2.job"));
    EXPECT_EQ(jobs.at("2.job").folder, "failed");
    EXPECT_EQ(jobs.at("2.job").status, failedStatus);
    EXPECT_EQ(readFile(dataDir("joblist.xml")).find(before.string()), std::string::npos) << "the old paths stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SpoolerDataFolderMoved,
    ::testing::Values(MovedCase{"Moved", false}, MovedCase{"RestoredBesideTheOld", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ a busy machine

// Connections from the given addresses that hold their slots until the
// object goes: each sends nothing, or an upload's head and then 2 KiB every
// 100 ms (20 KiB/s, above the least rate the spooler asks of an upload).
// They end with a reset, so that none of their uploads is stored.
class BusyConnections {
public:
    BusyConnections(int port, const std::vector<std::string>& from, int each, bool uploading)
    {
        for (const std::string& address : from)
            for (int i = 0; i < each; ++i) {
                const int fd = trv::test::connectFrom(address, port);
                if (uploading) {
                    const std::string head = "PK busy " + address + " " + std::to_string(i) + std::string(16 << 10, 'h');
                    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                }
                m_fds.push_back(fd);
            }
        if (uploading)
            m_thread = std::thread([this] {
                const std::string piece(2 << 10, 'b');
                while (!m_stop) {
                    for (int fd : m_fds)
                        ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
    }
    ~BusyConnections()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_fds) {
            const linger reset{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(fd);
        }
    }
    BusyConnections(const BusyConnections&) = delete;
    BusyConnections& operator=(const BusyConnections&) = delete;

private:
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct BusyCase {
    const char* name;
    std::vector<std::string> busyFrom; // 16 busy connections from each
    bool uploading;                    // the busy ones upload (else they send nothing)
    bool stored;                       // the main program's job is stored (else refused)
};

void PrintTo(const BusyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpoolerBusyMachine : public SpoolerProcessTest, public ::testing::WithParamInterface<BusyCase> {};

// A main program cuts a design to the spooler while its machine's sixteen
// connections are busy (a terminal server, or a NAT with several main
// programs, looks the same): its spooler port's job goes up the real road
// (the port's spool file, the client's archive and upload). Its upload used
// to wait unread while the main program took it as delivered, deleted it and
// said nothing, and the spooler dropped it 10 s later: lost without a trace.
// Now it is stored whole and cut, or refused while the main program still
// waits to hear, which then keeps the job in its Spool folder and tells the
// user (text 492); the kept job goes up whole once the spooler has room.
TEST_P(SpoolerBusyMachine, AnUploadIsStoredOrRefusedInSight)
{
    const BusyCase& c = GetParam();
    FakeTcpCutter cutter;
    writeConfig(tcpDevice("A", cutter.port()));
    const int port = start();
    ASSERT_GT(port, 0);
    const std::string data = jobData("fill", 30000);
    wxString kept;
    {
        BusyConnections busy(port, c.busyFrom, 16, c.uploading);
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // all of them served

        trv::Com com;
        com.setDeviceType(trv::Com::deviceSpooler);
        com.setPortName("SPOOLER");
        ASSERT_TRUE(com.open());
        com.write(wxString::FromUTF8(data.c_str()));
        ASSERT_TRUE(com.close());
        trv::spooler client;
        client.setRemoteIP("127.0.0.1", std::to_string(port));
        client.setUserDataDir(wxPath("client"));
        client.setDestination("A");
        client.setJobName("fill.plt");
        client.setFilename(com.getSpoolerName());
        client.sendJob();
        EXPECT_FALSE(fs::exists(com.getSpoolerName().utf8_string())) << "packed into the archive";
        if (c.stored) {
            EXPECT_FALSE(client.isError()) << client.getErrorText();
            EXPECT_TRUE(client.getKeptFile().empty());
            ASSERT_TRUE(cutter.waitForBytes(data.size(), std::chrono::seconds(30)));
            EXPECT_EQ(occurrences(cutter.received(), data), 1u);
        } else {
            ASSERT_TRUE(client.isError());
            EXPECT_EQ(client.getUserTextId(), 492) << client.getErrorText();
            kept = client.getKeptFile();
            ASSERT_TRUE(wxFileExists(kept)) << kept;
            EXPECT_TRUE(fs::equivalent(fs::path(kept.utf8_string()).parent_path(), path("client/Spool"))) << kept;
        }
    }
    if (c.stored)
        return;
    // The refused job is all there: it goes up once the machine's
    // connections are gone, and is cut once.
    trv::spooler again;
    again.setRemoteIP("127.0.0.1", std::to_string(port));
    again.setUserDataDir(wxPath("client"));
    ASSERT_TRUE(again.sendArchive(kept)) << again.getErrorText();
    ASSERT_TRUE(cutter.waitForBytes(data.size(), std::chrono::seconds(30)));
    EXPECT_EQ(occurrences(cutter.received(), data), 1u);
    stop();
    size_t queued = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(path("data/queue")))
        ++queued;
    EXPECT_EQ(queued, 1u) << "nothing of the refused upload, nor of the busy ones";
}

INSTANTIATE_TEST_SUITE_P(
    Busy, SpoolerBusyMachine,
    ::testing::Values(BusyCase{"SixteenIdle", {"127.0.0.1"}, false, true},
                      BusyCase{"SixteenUploadsAt20KiBs", {"127.0.0.1"}, true, true},
                      BusyCase{"EverySlotUploading", {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}, true,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ load

TEST_F(SpoolerProcessTest, ManyClientsUploadWhileOthersAskAndPoll)
{
    const bool full = std::getenv("TRV_SPOOLER_LOAD") && std::string(std::getenv("TRV_SPOOLER_LOAD")) == "full";
    const int clients = full ? 50 : 10;
    const int archives = full ? 200 : 40;
    const size_t largest = full ? (5u << 20) : (128u << 10);

    std::vector<std::unique_ptr<FakeTcpCutter>> cutters;
    std::string devices = threeCutters(cutters);
    FakeTcpCutter polled;
    polled.answer("OI;", "ABC");
    devices += tcpDevice("P", polled.port());
    writeConfig(devices, "<buffersize>65536</buffersize>\n");

    struct Upload {
        fs::path archive;
        size_t cutter;
        std::string data;
        std::string hash;
    };
    std::vector<Upload> uploads;
    std::mt19937 random(4242);
    for (int i = 0; i < archives; ++i) {
        Upload u;
        u.cutter = static_cast<size_t>(i % 3);
        size_t size = 1024 + random() % largest;
        if (full && i % 70 == 0)
            size = 20u << 20;
        u.data = jobData("up" + std::to_string(i), size);
        u.archive = makeArchive("up" + std::to_string(i), names[u.cutter], u.data, 1000 + static_cast<uint64_t>(i));
        u.hash = sha256(readFile(u.archive));
        uploads.push_back(std::move(u));
    }

    const int port = start({"--pass", "20", "--piece", "0", "--finish", "0"});
    std::atomic<int> failed{0};
    std::atomic<bool> uploading{true};
    std::atomic<int> badLists{0}, badPolls{0}, answeredPolls{0};
    std::mutex why;
    wxString whyPoll;
    std::thread lists([&] {
        while (uploading) {
            trv::spooler c;
            c.setRemoteIP("127.0.0.1", std::to_string(port));
            if (c.requestMachines() != std::vector<wxString>{"A", "B", "C", "P"})
                ++badLists;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::thread polls([&] {
        while (uploading) {
            trv::spooler c;
            c.setRemoteIP("127.0.0.1", std::to_string(port));
            // The spooler waits a fixed 150 ms for the cutter's answer: under
            // load it may come back empty, never as a failure.
            const wxString answer = c.poll("P", "#OI;");
            if (c.isError() || (answer != "ABC" && !answer.empty())) {
                std::lock_guard lock(why);
                whyPoll = c.getErrorText() + " / " + answer;
                ++badPolls;
            }
            answeredPolls += answer == "ABC";
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < clients; ++t)
        senders.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < uploads.size(); i += static_cast<size_t>(clients)) {
                trv::spooler c;
                c.setRemoteIP("127.0.0.1", std::to_string(port));
                c.setUserDataDir(wxPath("client"));
                if (!c.sendArchive(wxString::FromUTF8(uploads[i].archive.string().c_str())))
                    ++failed;
            }
        });
    for (std::thread& s : senders)
        s.join();
    uploading = false;
    lists.join();
    polls.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(badLists, 0);
    EXPECT_EQ(badPolls, 0) << whyPoll;
    EXPECT_GT(answeredPolls, 0);

    ASSERT_TRUE(waitForList(
        [&](const auto& jobs) {
            size_t done = 0;
            for (const auto& [file, job] : jobs)
                done += job.status == "Done";
            return done == uploads.size();
        },
        std::chrono::seconds(full ? 600 : 120)));
    stop();

    // Every archive stored once, byte for byte, and listed once.
    std::multiset<std::string> stored;
    for (const auto& e : fs::directory_iterator(path("data/queue")))
        stored.insert(sha256(readFile(e.path())));
    std::multiset<std::string> sent;
    for (const Upload& u : uploads)
        sent.insert(u.hash);
    EXPECT_EQ(stored, sent);
    EXPECT_EQ(jobList().size(), uploads.size());
    // Every cutter got each of its jobs once, whole.
    std::vector<size_t> expected(3, 0);
    for (const Upload& u : uploads) {
        expected[u.cutter] += u.data.size();
        EXPECT_EQ(occurrences(cutters[u.cutter]->received(), u.data), 1u) << u.archive;
    }
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(cutters[c]->received().size(), expected[c]);
    EXPECT_TRUE(leftovers().empty());
}

} // namespace

// The spooler without its window across restarts: folders, the queue folder's
// archives, joblist.xml, the send journal and the clean-up of old jobs.
#include "spooler/spooler_core.h"

#include "tests/spooler/spooler_fixture.h"
#include "tests/support/fake_cutter.h"

#include "model/xml.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using spooler::cSpoolerCore;
using spooler::device;
using spooler::job;
using trv::test::FakeTcpCutter;

class SpoolerCoreTest : public trv::test::SpoolerTest {
protected:
    void TearDown() override
    {
        m_core.reset();
        SpoolerTest::TearDown();
    }
    // A fresh start of the spooler on the data folder: the devices of
    // config.xml, the queue folder's archives and the job lists.
    cSpoolerCore& restart()
    {
        m_core.reset();
        m_core = std::make_unique<cSpoolerCore>(&m_recorder, m_context, [this](const wxString& t) {
            m_told.push_back(t);
            // The window's box waits for the operator: are the devices at work?
            bool running = !m_core->getDevices().empty();
            for (const device* dev : m_core->getDevices())
                running = running && !dev->isPaused();
            m_runningWhenTold.push_back(running);
        });
        m_core->start();
        m_core->loadDevices();
        m_core->reloadQueue();
        return *m_core;
    }
    job jobOf(const wxString& deviceName, const wxString& file)
    {
        job j;
        device* dev = m_core->findDevice(deviceName);
        EXPECT_TRUE(dev && dev->findJob(file, j)) << deviceName << " " << file;
        return j;
    }
    std::unique_ptr<cSpoolerCore> m_core;
    std::vector<wxString> m_told;
    std::vector<bool> m_runningWhenTold;
};

TEST_F(SpoolerCoreTest, FirstStartMakesPrivateFoldersAndNoDevice)
{
    std::filesystem::remove_all(path("data"));
    restart();
    struct stat st {};
    ASSERT_EQ(stat(path("data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_directory(queueDir()));
    EXPECT_TRUE(m_core->getDevices().empty());
    EXPECT_EQ(m_core->getSettings().listenPort, "3500");
    EXPECT_TRUE(m_told.empty());
    // A data folder without its queue folder gets one again.
    std::filesystem::remove_all(queueDir());
    restart();
    EXPECT_TRUE(std::filesystem::is_directory(queueDir()));
}

TEST_F(SpoolerCoreTest, UnreadableSettingsAreKeptAsideAndToldOnce)
{
    writeConfig("<config><listenport>3600");
    restart();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0], wxString(cSpoolerCore::kConfigKeptText) + dataFolder() + "config.xml.bak");
    EXPECT_TRUE(std::filesystem::exists(path("data/config.xml.bak")));
    restart();
    EXPECT_EQ(m_told.size(), 1u);
}

TEST_F(SpoolerCoreTest, ReloadQueuesArchivesOnceAndLeavesOtherFilesAlone)
{
    FakeTcpCutter a, b;
    // Two elements of one name: the job is cut once, by the first (the
    // only device of that name).
    writeConfig("", tcpDevice("A", a.port()) + tcpDevice("A", b.port()));
    ArchiveSpec spec;
    spec.data = "IN;PA1,1;";
    const wxString archive = makeArchive("1.job", spec);
    writeFile(queueDir() / "notes.txt", "not an archive");
    writeFile(queueDir() / ".hidden", "PK nothing");

    restart();
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    EXPECT_EQ(jobOf("A", archive).status, "Done");
    ASSERT_TRUE(a.waitForBytes(spec.data.size()));
    EXPECT_EQ(a.received(), spec.data);
    EXPECT_EQ(b.connections(), 0);
    EXPECT_EQ(m_core->getDevices().size(), 1u);
    EXPECT_EQ(readFile(queueDir() / "notes.txt"), "not an archive");
    EXPECT_TRUE(std::filesystem::exists(queueDir() / ".hidden"));

    // A second reload keeps one record per archive, and the list says Done.
    m_core->loadDevices();
    m_core->reloadQueue();
    EXPECT_EQ(m_core->getDevices()[0]->getJobs().size(), 1u);
    EXPECT_EQ(jobOf("A", archive).status, "Done");
}

TEST_F(SpoolerCoreTest, JobListFileAsSaved)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    writeConfig("", tcpDevice("Roll 'A'", 1) + tcpDevice("B", 1));
    ArchiveSpec spec;
    spec.destination = "Roll 'A'";
    spec.created = 1700000000;
    const wxString first = makeArchive("1.job", spec);
    spec.created = 0;
    const wxString second = makeArchive("2.job", spec);
    restart();
    m_core->findDevice("Roll 'A'")->updateJob(second, [](job& j) { j.created = -1; j.progress = 42; j.status = "Error: Can't open port"; j.folder = "failed"; });
    m_core->saveJobList();
    const std::string q = queueDir().string();
    EXPECT_EQ(readFile(path("data/joblist.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<config>\n"
              "  <empty/>\n"
              "  <device name=\"Roll &amp;apos;A&amp;apos;\">\n"
              "    <empty/>\n"
              "    <job name=\"" + q + "/1.job\">\n"
              "      <empty/>\n"
              "      <status>send</status>\n"
              "      <folder>current</folder>\n"
              "      <created>1700000000</created>\n"
              "      <progress>0</progress>\n"
              "    </job>\n"
              "    <job name=\"" + q + "/2.job\">\n"
              "      <empty/>\n"
              "      <status>Error: Can't open port</status>\n"
              "      <folder>failed</folder>\n"
              "      <created>-1</created>\n"
              "      <progress>42</progress>\n"
              "    </job>\n"
              "  </device>\n"
              "  <device name=\"B\">\n"
              "    <empty/>\n"
              "  </device>\n"
              "</config>\n");
}

// The job list is formatted straight into its bytes; they must be the bytes of
// the document built element by element and saved by the toolkit, for every
// text a name, status or folder can hold.
TEST_F(SpoolerCoreTest, JobListBytesEqualTheElementByElementBuild)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    // The second device has a name that needs escaping.
    writeConfig("", tcpDevice("A", 1) + tcpDevice("B &lt;x&gt; &amp; &quot;q&quot; 'a'&#9;", 1));
    restart();
    const wxString texts[] = {
        "send", "", "Roll 'A' \"B\" <C> & D", "a\r\nb\tc", "Schnee \u00c4\u00d6\u00dc \u20ac \U0001F600",
        "&amp; &lt; ]]> --> <!--", " lead and trail ", "Error: Can't open port",
    };
    const int64_t numbers[] = {0, -1, 1700000000, 9223372036854775807LL, 42};
    const auto& devices = m_core->getDevices();
    ASSERT_EQ(devices.size(), 2u);
    int n = 0;
    for (const wxString& text : texts)
        for (size_t d = 0; d < devices.size(); ++d) {
            job j;
            j.file = queueDir().string() + "/" + std::to_string(n) + text;
            j.status = text;
            // A queue holds known folder words only (job::settleFolder).
            j.folder = std::array{"current", "completed", "failed"}[n % 3];
            j.created = numbers[n % std::size(numbers)];
            j.progress = n % 101;
            devices[d]->appendJob(j);
            ++n;
        }
    m_core->saveJobList();

    // The same list built element by element: each element starts with an
    // "empty" element, names go through encodeHTML.
    wxXmlDocument doc;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "config");
    doc.SetRoot(root);
    auto child = [](wxXmlNode* parent, const wxString& name) -> wxXmlNode* {
        for (wxXmlNode* c = parent->GetChildren(); c; c = c->GetNext())
            if (c->GetName() == name)
                return c;
        return nullptr;
    };
    auto append = [](wxXmlNode* parent, wxXmlNode* node) {
        wxXmlNode* last = parent->GetChildren();
        while (last && last->GetNext())
            last = last->GetNext();
        if (last)
            parent->InsertChildAfter(node, last);
        else
            parent->AddChild(node);
        return node;
    };
    auto element = [&](wxXmlNode* parent, const wxString& name, const wxString& attribute) {
        const wxString encoded = trv::xml::encodeHTML(attribute);
        for (wxXmlNode* c = parent->GetChildren(); c; c = c->GetNext())
            if (c->GetName() == name && c->GetAttribute("name", wxString()) == encoded)
                return c;
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, name);
        node->AddAttribute("name", encoded);
        node->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "empty"));
        return append(parent, node);
    };
    auto value = [&](wxXmlNode* parent, const wxString& name, const wxString& text) {
        wxXmlNode* node = child(parent, name);
        if (!node)
            node = append(parent, new wxXmlNode(wxXML_ELEMENT_NODE, name));
        while (wxXmlNode* c = node->GetChildren()) {
            node->RemoveChild(c);
            delete c;
        }
        if (!text.empty())
            node->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
    };
    root->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "empty"));
    for (const device* dev : devices) {
        wxXmlNode* d = element(root, "device", dev->getName());
        for (const job& j : dev->getJobs()) {
            wxXmlNode* e = element(d, "job", j.file);
            value(e, "status", j.status);
            value(e, "folder", j.folder);
            value(e, "created", wxString() << static_cast<wxLongLong_t>(j.created));
            value(e, "progress", wxString() << j.progress);
        }
    }
    doc.SetFileEncoding("UTF-8");
    ASSERT_TRUE(doc.Save(wxPath("expected.xml"), 2));
    EXPECT_EQ(readFile(path("data/joblist.xml")), readFile(path("expected.xml")));
}

struct SharedName {
    const char* name;
    std::string devices; // device names, one letter each: its cutter (a, b, c)
    std::vector<std::string> names;
    std::string told; // the names in the operator's message; empty: none
};

void PrintTo(const SharedName& c, std::ostream* os) { *os << c.name; }

class DevicesSharingAName : public SpoolerCoreTest, public ::testing::WithParamInterface<SharedName> {};

// Device elements of one name in a hand-edited config.xml used to start a
// thread each: one job could go out twice, or to the cutter of the other
// element. Only the first of a name runs, and the operator is told of the
// others at every load of the devices.
TEST_P(DevicesSharingAName, OnlyTheFirstRunsAndTheOperatorIsTold)
{
    FakeTcpCutter cutters[3];
    std::string devices;
    for (size_t i = 0; i + 1 < GetParam().devices.size(); i += 2)
        devices += tcpDevice(GetParam().devices.substr(i, 1), cutters[GetParam().devices[i + 1] - 'a'].port());
    writeConfig("", devices);
    ArchiveSpec spec;
    spec.data = "IN;PA2,2;";
    makeArchive("1.job", spec);
    trv::test::LogLines log;
    restart();
    std::vector<std::string> names;
    for (const device* dev : m_core->getDevices())
        names.push_back(dev->getName().utf8_string());
    EXPECT_EQ(names, GetParam().names);
    const std::string told = GetParam().told.empty() ? "" : cSpoolerCore::kRepeatedDeviceText + GetParam().told;
    EXPECT_EQ(m_told, told.empty() ? std::vector<wxString>{} : std::vector<wxString>{wxString::FromUTF8(told)});
    if (!told.empty()) {
        EXPECT_NE(log.text().find("share a name: " + GetParam().told), std::string::npos) << log.text();
        // Told while the devices run: a box up at the start used to hold
        // every job and refuse every upload until it was answered.
        EXPECT_EQ(m_runningWhenTold, std::vector<bool>{true});
    }

    // The job for A goes to the cutter of A's first element, once.
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    ASSERT_TRUE(cutters[0].waitForBytes(spec.data.size()));
    EXPECT_EQ(cutters[0].received(), spec.data);
    EXPECT_EQ(cutters[1].connections(), 0);
    EXPECT_EQ(cutters[2].connections(), 0);

    // A reload of the devices runs the same ones and tells again.
    m_core->loadDevices();
    m_core->reloadQueue();
    EXPECT_EQ(m_core->getDevices().size(), GetParam().names.size());
    EXPECT_EQ(m_told.size(), told.empty() ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    SpoolerCoreTest, DevicesSharingAName,
    ::testing::Values(SharedName{"Two", "AaAb", {"A"}, "\"A\" (2 times)"},
                      SharedName{"ThreeAmongOthers", "AaBcAbAb", {"A", "B"}, "\"A\" (3 times)"},
                      SharedName{"TwoPairs", "AaBcBbAb", {"A", "B"}, "\"B\" (2 times), \"A\" (2 times)"},
                      SharedName{"LetterCaseDiffers", "Aaab", {"A", "a"}, ""}),
    [](const ::testing::TestParamInfo<SharedName>& info) { return std::string(info.param.name); });

// Archives in the queue folder that no device takes used to sit there
// without a word for ever. Those for a cutter the spooler does not have are
// listed (with the state the job list records) and logged, and a cutter of
// that name set up again takes them: a job to send is cut, a finished one
// stays finished. Archives no cutter takes for other reasons, and files
// that are no archives, are logged; every file stays.
TEST_F(SpoolerCoreTest, JobsForACutterItDoesNotHaveAreToldAndWaitForIt)
{
    FakeTcpCutter old;
    writeConfig("", tcpDevice("B", trv::test::refusedPort()));
    ArchiveSpec spec;
    spec.destination = "Old";
    spec.name = "Sign for Old";
    spec.data = "IN;PA3,3;";
    const wxString forOld = makeArchive("old.job", spec);
    spec.destination = "Gone";
    spec.name = "Sign for Gone";
    const wxString forGone = makeArchive("gone.job", spec);
    writeFile(path("data/joblist.xml"), "<config><device name=\"Gone\"><job name=\"" + forGone.utf8_string() +
                                            "\"><status>Done</status><folder>completed</folder><created>7</created>"
                                            "<progress>100</progress></job></device></config>");
    spec.destination = "B";
    makeArchive("bad.job", spec, trv::cJobIdCipher(trv::cJobIdCipher::Block{1}, trv::cJobIdCipher::Block{2}));
    writeFile(queueDir() / "notes.txt", "not an archive");

    trv::test::LogLines log;
    restart();
    const auto& stranded = m_core->getStranded();
    ASSERT_EQ(stranded.size(), 2u);
    EXPECT_EQ(stranded[0].cutter, "Gone");
    EXPECT_EQ(stranded[0].record.file, forGone);
    EXPECT_EQ(stranded[0].record.name, "Sign for Gone");
    EXPECT_EQ(stranded[0].record.status, "Done");
    EXPECT_EQ(stranded[0].record.folder, "completed");
    EXPECT_EQ(stranded[0].record.created, 7);
    EXPECT_EQ(stranded[1].cutter, "Old");
    EXPECT_EQ(stranded[1].record.file, forOld);
    EXPECT_EQ(stranded[1].record.status, "send");
    EXPECT_TRUE(m_core->findDevice("B")->getJobs().empty());
    const std::string text = log.text();
    for (const std::string line :
         {"1 job in the queue folder waits for \"Gone\", a cutter this spooler does not have: gone.job",
          "1 job in the queue folder waits for \"Old\", a cutter this spooler does not have: old.job",
          "bad.job for \"B\": its job id does not match its cut data", "notes.txt: it is not a job archive"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const char* file : {"old.job", "gone.job", "bad.job", "notes.txt"})
        EXPECT_TRUE(std::filesystem::exists(queueDir() / file)) << file;

    // The cutters are set up again: Old's job is cut, Gone's stays done.
    writeConfig("", tcpDevice("B", trv::test::refusedPort()) + tcpDevice("Old", old.port()) +
                        tcpDevice("Gone", trv::test::refusedPort()));
    m_core->loadDevices();
    m_core->reloadQueue();
    EXPECT_TRUE(m_core->getStranded().empty());
    EXPECT_EQ(jobOf("Gone", forGone).status, "Done");
    EXPECT_EQ(m_core->findDevice("Gone")->findNextJob(), "");
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    ASSERT_TRUE(old.waitForBytes(spec.data.size()));
    EXPECT_EQ(old.received(), spec.data);
    EXPECT_EQ(jobOf("Old", forOld).status, "Done");
}

struct UnreadableQueue {
    const char* name;
    bool asFile; // a file in the folder's place; else the folder unlistable
};

void PrintTo(const UnreadableQueue& c, std::ostream* os) { *os << c.name; }

class QueueFolderUnreadable : public SpoolerCoreTest, public ::testing::WithParamInterface<UnreadableQueue> {};

// A queue folder that could not be listed looked empty: the job list was
// written again without its jobs, and once the folder could be read again
// their archives came back as "send" and finished jobs were cut a second
// time. The operator is told, no list is written meanwhile, and the jobs
// come back as the list left them.
TEST_P(QueueFolderUnreadable, IsToldAndTheJobListKeepsItsJobs)
{
    if (!GetParam().asFile && geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    m_context.timing.passInterval = std::chrono::hours(1);
    writeConfig("", tcpDevice("A", trv::test::refusedPort()));
    const wxString archive = makeArchive("1.job", ArchiveSpec());
    restart();
    m_core->findDevice("A")->updateJob(archive, [](job& j) {
        j.folder = "completed";
        j.status = "Done";
    });
    m_core->saveJobList();
    const std::string listed = readFile(path("data/joblist.xml"));

    const std::filesystem::path away = path("queue-away");
    if (GetParam().asFile) {
        std::filesystem::rename(queueDir(), away);
        writeFile(queueDir(), "");
    } else {
        std::filesystem::permissions(queueDir(), std::filesystem::perms::none);
    }
    restart();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0], wxString(cSpoolerCore::kQueueUnreadableText) + dataFolder() + "queue/");
    EXPECT_EQ(m_runningWhenTold.back(), true);
    EXPECT_TRUE(m_core->findDevice("A")->getJobs().empty());
    m_core->saveJobList();
    EXPECT_EQ(readFile(path("data/joblist.xml")), listed);

    if (GetParam().asFile) {
        std::filesystem::remove(queueDir());
        std::filesystem::rename(away, queueDir());
    } else {
        std::filesystem::permissions(queueDir(), std::filesystem::perms::owner_all);
    }
    restart();
    EXPECT_EQ(jobOf("A", archive).status, "Done");
    EXPECT_EQ(m_core->findDevice("A")->findNextJob(), "");
}

INSTANTIATE_TEST_SUITE_P(SpoolerCoreTest, QueueFolderUnreadable,
                         ::testing::Values(UnreadableQueue{"AFileInItsPlace", true},
                                           UnreadableQueue{"NotListable", false}),
                         [](const ::testing::TestParamInfo<UnreadableQueue>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SpoolerCoreTest, JobListDecidesDeviceFolderAndStateAtStart)
{
    FakeTcpCutter a, b;
    writeConfig("", tcpDevice("A", a.port()) + tcpDevice("B", b.port()));
    ArchiveSpec spec;
    const wxString done = makeArchive("done.job", spec);
    const wxString moved = makeArchive("moved.job", spec);
    const wxString unknown = makeArchive("unknown.job", spec);
    auto jobElement = [](const wxString& file, const char* status, const char* folder) {
        return "<job name=\"" + file.utf8_string() + "\"><status>" + status + "</status><folder>" + folder +
               "</folder><created>12abc</created><progress>x</progress></job>";
    };
    writeFile(path("data/joblist.xml"),
              "<config><device name=\"Gone\">" + jobElement(unknown, "Done", "completed") +
                  "</device><device name=\"A\">" + jobElement(done, "Done", "completed") +
                  "</device><device name=\"B\">" + jobElement(moved, "send", "current") + "</device></config>");
    restart();
    // The moved job is cut by B; the listed Done jobs are not cut again.
    EXPECT_EQ(m_core->findDevice("A")->findNextJob(), "");
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    EXPECT_EQ(jobOf("A", done).folder, "completed");
    EXPECT_EQ(jobOf("A", done).created, 12);
    EXPECT_FALSE(m_core->findDevice("A")->hasJob(moved));
    EXPECT_EQ(jobOf("B", moved).status, "Done");
    // The job of a device that is gone keeps what the list says, held by
    // the device its archive names: it used to be cut again by A.
    EXPECT_EQ(jobOf("A", unknown).status, "Done");
    EXPECT_EQ(jobOf("A", unknown).folder, "completed");
    ASSERT_TRUE(b.waitForBytes(spec.data.size()));
    EXPECT_EQ(b.received(), spec.data);
    EXPECT_EQ(a.connections(), 0);
}

// What a device's name goes through between two looks at its jobs: renamed
// (as "Configure device" does it), removed, added again, the spooler
// restarted, its data folder moved.
struct NameStep {
    char op; // 'r' rename to arg, 'x' remove, 'a' add arg, 's' restart, 'm' move the data folder and restart
    const char* arg = "";
};

struct NameRoad {
    const char* name;
    std::vector<NameStep> steps;
};

void PrintTo(const NameRoad& c, std::ostream* os) { *os << c.name; }

class JobsAcrossNames : public SpoolerCoreTest, public ::testing::WithParamInterface<NameRoad> {};

// A renamed device used to lose its jobs from view, and renaming it back,
// or removing it and adding it again, made its finished jobs "send" again
// (their archives say so): they were cut a second time. A job the list
// recorded done or failed, or on hold, keeps that state on every road; only
// the operator's Resend sends it.
TEST_P(JobsAcrossNames, KeepTheirStatesAndAreNeverSentAgain)
{
    // A device thread that would send anything does it long after the test.
    m_context.timing.passInterval = std::chrono::hours(1);
    const std::string other = tcpDevice("B", trv::test::refusedPort());
    writeConfig("", tcpDevice("A", trv::test::refusedPort()) + other);
    ArchiveSpec spec;
    const std::vector<std::string> files{"done.job", "failed.job", "held.job"};
    for (const std::string& f : files)
        makeArchive(f, spec);
    restart();
    device* a = m_core->findDevice("A");
    const wxString queue = dataFolder() + "queue/";
    a->updateJob(queue + "done.job", [](job& j) {
        j.folder = "completed";
        j.status = "Done";
        j.progress = 100;
    });
    a->updateJob(queue + "failed.job", [](job& j) {
        j.folder = "failed";
        j.status = "Error: Can't write to port";
        j.progress = 40;
    });
    a->updateJob(queue + "held.job", [](job& j) { j.status = "On hold"; });
    m_core->saveJobList();

    wxString current = "A";
    wxString last = current; // the name it had before it was removed
    // The settings of the data folder in use (it may have moved).
    const auto configure = [&](const std::string& devices) {
        writeFile(std::filesystem::path(dataFolder().utf8_string()) / "config.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <empty/>\n" + devices + "</config>\n");
    };
    const auto reload = [&] {
        m_core->loadDevices();
        m_core->reloadQueue();
    };
    for (const NameStep& step : GetParam().steps) {
        switch (step.op) {
        case 'r':
            configure(tcpDevice(step.arg, trv::test::refusedPort()) + other);
            m_core->renameDevice(current, step.arg);
            current = step.arg;
            reload();
            break;
        case 'x':
            configure(other);
            current.clear();
            reload();
            break;
        case 'a':
            configure(tcpDevice(step.arg, trv::test::refusedPort()) + other);
            current = step.arg;
            reload();
            break;
        case 'm': {
            m_core.reset();
            const std::filesystem::path to = path("moved-" + std::to_string(m_context.dataFolder.length()));
            std::filesystem::rename(std::filesystem::path(dataFolder().utf8_string()), to);
            m_context.dataFolder = wxString::FromUTF8(to.string()) + "/";
            restart();
            break;
        }
        default:
            restart();
        }
        SCOPED_TRACE(std::string("after ") + step.op + " " + step.arg);
        EXPECT_TRUE(m_core->findDevice("B")->getJobs().empty());
        if (current.empty()) {
            // Shown as waiting for the name it had, in their states.
            std::map<wxString, wxString> statuses;
            for (const cSpoolerCore::strandedJob& s : m_core->getStranded()) {
                EXPECT_EQ(s.cutter, last);
                statuses[wxFileName(s.record.file).GetFullName()] = s.record.status;
            }
            EXPECT_EQ(statuses, (std::map<wxString, wxString>{
                                    {"done.job", "Done"}, {"failed.job", "Error: Can't write to port"},
                                    {"held.job", "On hold"}}));
            continue;
        }
        last = current;
        EXPECT_TRUE(m_core->getStranded().empty());
        device* dev = m_core->findDevice(current);
        ASSERT_NE(dev, nullptr);
        EXPECT_EQ(dev->findNextJob(), "") << "a job would be sent again";
        const wxString at = dataFolder() + "queue/";
        EXPECT_EQ(jobOf(current, at + "done.job").folder, "completed");
        EXPECT_EQ(jobOf(current, at + "done.job").status, "Done");
        EXPECT_EQ(jobOf(current, at + "failed.job").folder, "failed");
        EXPECT_EQ(jobOf(current, at + "failed.job").status, "Error: Can't write to port");
        EXPECT_EQ(jobOf(current, at + "failed.job").progress, 40);
        EXPECT_EQ(jobOf(current, at + "held.job").status, "On hold");
    }
    // Resend is the one road back.
    ASSERT_FALSE(current.empty());
    device* dev = m_core->findDevice(current);
    dev->updateJob(dataFolder() + "queue/done.job", [](job& j) {
        j.folder = "current";
        j.status = "Send";
    });
    EXPECT_EQ(dev->findNextJob(), dataFolder() + "queue/done.job");
}

INSTANTIATE_TEST_SUITE_P(
    SpoolerCoreTest, JobsAcrossNames,
    ::testing::Values(NameRoad{"RenamedAndBack", {{'r', "Renamed"}, {'s'}, {'r', "A"}, {'s'}}},
                      NameRoad{"RemovedAndAddedAgain", {{'x'}, {'a', "A"}}},
                      NameRoad{"RemovedRestartedAndAddedAgain", {{'x'}, {'s'}, {'a', "A"}, {'s'}}},
                      NameRoad{"RenamedRemovedAndAddedAgain", {{'r', "Renamed"}, {'x'}, {'s'}, {'a', "Renamed"}}},
                      NameRoad{"RemovedFolderMovedAndAddedAgain", {{'x'}, {'m'}, {'a', "A"}}},
                      NameRoad{"RenamedAndFolderMoved", {{'r', "Renamed"}, {'m'}, {'r', "A"}}}),
    [](const ::testing::TestParamInfo<NameRoad>& info) { return std::string(info.param.name); });

// A folder word the window has no folder for (an archive's, the list's, a
// journal's) used to keep its job out of every view and unsent for ever: the
// job now waits on hold under "current", where the operator sees it.
TEST_F(SpoolerCoreTest, JobsOfAnUnknownFolderWaitOnHoldInCurrent)
{
    writeConfig("", tcpDevice("A", trv::test::refusedPort()));
    ArchiveSpec spec;
    spec.folder = "queued";
    const wxString fromArchive = makeArchive("1.job", spec);
    spec.folder = "current";
    const wxString fromList = makeArchive("2.job", spec);
    const wxString known = makeArchive("3.job", spec);
    writeFile(path("data/joblist.xml"), "<config><device name=\"A\"><job name=\"" + fromList.utf8_string() +
                                            "\"><status>send</status><folder>Current</folder></job></device></config>");
    restart();
    for (const wxString& file : {fromArchive, fromList}) {
        EXPECT_EQ(jobOf("A", file).folder, "current") << file;
        EXPECT_EQ(jobOf("A", file).status, "On hold") << file;
    }
    EXPECT_EQ(m_core->findDevice("A")->countJobs("current"), 3);
    // Only the job of a known folder is sent (and fails at the dead port).
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_recorder.count(spooler::ID_JOB_FINISHED), 1);
    EXPECT_EQ(jobOf("A", known).folder, "failed");
    // A move with an unknown word (an edited job record) lands there too.
    m_core->findDevice("A")->updateJob(known, [](job& j) { j.folder = "elsewhere"; });
    EXPECT_EQ(jobOf("A", known).folder, "current");
    EXPECT_EQ(jobOf("A", known).status, "On hold");
}

TEST_F(SpoolerCoreTest, UnreadableJobListIsKeptAsideAndJobsWait)
{
    m_context.timing.passInterval = std::chrono::milliseconds(0);
    writeConfig("", tcpDevice("A", trv::test::refusedPort()));
    ArchiveSpec spec;
    const wxString archive = makeArchive("1.job", spec);
    for (const std::string& broken : {std::string("<config><device"), std::string(10000, '<')}) {
        writeFile(path("data/joblist.xml"), broken);
        m_told.clear();
        m_runningWhenTold.clear();
        restart();
        ASSERT_EQ(m_told.size(), 1u);
        EXPECT_EQ(m_told[0], wxString(cSpoolerCore::kJobListKeptText) + dataFolder() + "joblist.xml.bak");
        // Told with the devices at work (new uploads are sent while the
        // operator reads it).
        EXPECT_EQ(m_runningWhenTold, std::vector<bool>{true});
        EXPECT_EQ(readFile(path("data/joblist.xml.bak")), broken);
        EXPECT_EQ(jobOf("A", archive).status, "On hold");
        EXPECT_EQ(m_recorder.count(spooler::ID_JOB_FINISHED), 0);
        std::filesystem::remove(path("data/joblist.xml"));
    }
}

TEST_F(SpoolerCoreTest, JournalTellsInterruptedAndFinishedJobs)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    writeConfig("", tcpDevice("A", 1));
    ArchiveSpec spec;
    const wxString half = makeArchive("half.job", spec);
    const wxString whole = makeArchive("whole.job", spec);
    const wxString waiting = makeArchive("waiting.job", spec);
    // What a spooler killed mid-job and right after a job's last byte leaves.
    {
        spooler::sendJournal journal(dataFolder() + "sending.xml");
        journal.sending(half);
        journal.sending(whole);
        journal.outcome(whole, "completed", "Done", 100);
    }
    restart();
    EXPECT_EQ(jobOf("A", half).folder, "failed");
    EXPECT_EQ(jobOf("A", half).status, cSpoolerCore::kInterruptedText);
    EXPECT_EQ(jobOf("A", whole).status, "Done");
    EXPECT_EQ(jobOf("A", whole).progress, 100);
    EXPECT_EQ(jobOf("A", waiting).status, "send");
    // Now in the job list; the journal is empty again.
    EXPECT_TRUE(spooler::sendJournal(dataFolder() + "sending.xml").read().empty());
    restart();
    EXPECT_EQ(jobOf("A", half).status, cSpoolerCore::kInterruptedText);
}

// The journal forgets an outcome only once a job list holding it is on the
// disk: outcomes recorded after the list's mark stay, and a list that could
// not be written settles nothing (the job would be cut again after a restart).
TEST_F(SpoolerCoreTest, JournalForgetsOnlyOutcomesTheSavedListHolds)
{
    {
        spooler::sendJournal journal(dataFolder() + "sending.xml");
        journal.sending(wxString("a"));
        journal.outcome(wxString("b"), "completed", "Done", 100);
        journal.outcome(wxString("c"), "failed", "Error", 40);
        const uint64_t mark = journal.mark();
        journal.outcome(wxString("a"), "completed", "Done", 100); // finished after the mark
        journal.sending(wxString("c"));                           // sent again after the mark
        journal.outcome(wxString("d"), "completed", "Done", 100);
        journal.settle(mark);
    }
    const auto entries = spooler::sendJournal(dataFolder() + "sending.xml").read();
    std::vector<std::pair<std::string, bool>> left;
    for (const auto& [file, e] : entries)
        left.emplace_back(file.utf8_string(), e.finished);
    EXPECT_EQ(left, (std::vector<std::pair<std::string, bool>>{{"a", true}, {"c", false}, {"d", true}}));

    // A job list that cannot replace the old one (a folder in its place).
    m_context.timing.passInterval = std::chrono::hours(1);
    writeConfig("", tcpDevice("A", 1));
    ArchiveSpec spec;
    const wxString whole = makeArchive("whole.job", spec);
    {
        spooler::sendJournal journal(dataFolder() + "sending.xml");
        journal.outcome(whole, "completed", "Done", 100);
    }
    std::filesystem::create_directory(path("data/joblist.xml"));
    restart();
    EXPECT_EQ(jobOf("A", whole).status, "Done");
    EXPECT_EQ(spooler::sendJournal(dataFolder() + "sending.xml").read().count(whole), 1u);
    std::filesystem::remove(path("data/joblist.xml"));
    restart();
    EXPECT_EQ(jobOf("A", whole).status, "Done");
    EXPECT_EQ(jobOf("A", whole).progress, 100);
}

// Lists handed to the writer faster than the disk takes them: the file only
// ever moves forward (a reader never sees an earlier list after a later
// one), the journal hears of the written saves in order, and the last list
// handed over is the one that stays, at the latest when the writer ends.
TEST_F(SpoolerCoreTest, JobListWriterNeverPutsAnEarlierListOverALaterOne)
{
    const std::filesystem::path target = path("list.txt");
    std::vector<uint64_t> marks; // the writer's thread, then read here after it ended
    std::vector<long> seen;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            std::error_code missing;
            if (std::filesystem::exists(target, missing))
                seen.push_back(std::stol("0" + readFile(target)));
        }
    });
    {
        spooler::jobListWriter writer(wxString::FromUTF8(target.string().c_str()),
                                      [&](uint64_t mark) { marks.push_back(mark); });
        for (int i = 1; i <= 300; ++i)
            writer.write(std::to_string(i), static_cast<uint64_t>(i));
        writer.flush();
        EXPECT_EQ(readFile(target), "300");
        EXPECT_TRUE(writer.wait(writer.write("301", 301)));
        writer.write("302", 302); // written before the writer ends
    }
    done = true;
    reader.join();
    EXPECT_EQ(readFile(target), "302");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.back(), 302u);
    EXPECT_EQ(std::adjacent_find(marks.begin(), marks.end()), marks.end());
}

TEST_F(SpoolerCoreTest, SendingIsJournaledBeforeTheFirstByte)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    writeConfig("<buffersize>1024</buffersize>\n", tcpDevice("A", cutter.port()));
    ArchiveSpec spec;
    spec.data = std::string(8 << 20, 'j');
    const wxString archive = makeArchive("1.job", spec);
    restart();
    ASSERT_TRUE(cutter.waitForBytes(1));
    const auto entries = spooler::sendJournal(dataFolder() + "sending.xml").read();
    ASSERT_EQ(entries.count(archive), 1u);
    EXPECT_FALSE(entries.at(archive).finished);
    cutter.resume();
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    const auto after = spooler::sendJournal(dataFolder() + "sending.xml").read();
    ASSERT_EQ(after.count(archive), 1u);
    EXPECT_TRUE(after.at(archive).finished);
    EXPECT_EQ(after.at(archive).status, "Done");
}

// deleteOldJobs with the clock given.
TEST_F(SpoolerCoreTest, OldFinishedJobsGoWithTheirArchives)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const int64_t now = 1800000000;
    const int64_t day = 86400;
    struct Case {
        const char* name;
        int64_t created;
        const char* status;
        bool removedAt7, removedAt0, removedAtMinus1;
    };
    const Case cases[] = {
        {"done8", now - 8 * day, "Done", true, false, true},
        {"done6", now - 6 * day, "Done", false, false, true},
        {"failed30", now - 30 * day, "Error: Can't open port", false, false, false},
        {"doneUnset", -1, "Done", true, false, true},
        {"waiting", now - 30 * day, "send", false, false, false},
    };
    for (int days : {7, 0, -1}) {
        std::filesystem::remove_all(queueDir());
        std::filesystem::create_directories(queueDir());
        writeConfig("<daysuntildelete>" + std::to_string(days) + "</daysuntildelete>\n", tcpDevice("A", 1));
        std::vector<wxString> files;
        for (const Case& c : cases)
            files.push_back(makeArchive(c.name, ArchiveSpec{}));
        restart();
        device* dev = m_core->findDevice("A");
        for (size_t i = 0; i < files.size(); ++i)
            dev->updateJob(files[i], [&](job& j) { j.created = cases[i].created; j.status = cases[i].status; });
        m_core->deleteOldJobs(now);
        for (size_t i = 0; i < files.size(); ++i) {
            const Case& c = cases[i];
            const bool removed = days == 7 ? c.removedAt7 : days == 0 ? c.removedAt0 : c.removedAtMinus1;
            EXPECT_EQ(dev->hasJob(files[i]), !removed) << c.name << " days " << days;
            EXPECT_EQ(wxFileExists(files[i]), !removed) << c.name << " days " << days;
        }
    }
}

} // namespace

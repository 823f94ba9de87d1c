// The spooler's window over real devices: the tree's labels and counts, the
// job list of a folder, and quitting while a cutter is fed.
#include "spooler/trelvic_spooler.h"

#include "spooler/dlg_setupdevice.h"
#include "spooler/dlg_setupspooler.h"
#include "spooler/spooler_app.h"
#include "tests/app/dialog_script.h"
#include "tests/dlg/plotter_ports.h"
#include "tests/dlg/user_input.h"
#include "tests/spooler/spooler_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/generic/statbmpg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xml/xml.h>
#include <wx/choice.h>

#include <wx/log.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/zstream.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using spooler::TrelvicSpooler;
using trv::test::DialogScript;
using trv::test::Client;
using trv::test::FakeTcpCutter;
using trv::test::le;

// Answers every message box with `answer` and records what it asked.
class MessageAnswers : public wxModalDialogHook {
public:
    explicit MessageAnswers(int answer) : m_answer(answer) { Register(); }
    ~MessageAnswers() override { Unregister(); }
    std::vector<std::pair<wxString, wxString>> asked; // message, caption

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            asked.emplace_back(box->GetMessage(), box->GetTitle());
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

// A PNG of w x h pixels, as the main program puts into an archive.
std::vector<unsigned char> png(int w, int h)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(w, h);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A PNG header that says w x h pixels of grey, and the zeros of its rows:
// a small file that unpacks to w * h bytes (and more as a picture).
std::vector<unsigned char> hugePng(uint32_t w, uint32_t h)
{
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto crc = [](const unsigned char* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto big = [](std::vector<unsigned char>& v, uint32_t n) {
        for (int shift = 24; shift >= 0; shift -= 8)
            v.push_back(static_cast<unsigned char>(n >> shift));
    };
    const auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        big(out, static_cast<uint32_t>(data.size()));
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        big(out, crc(body.data(), body.size()));
    };
    std::vector<unsigned char> header;
    big(header, w);
    big(header, h);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit grey, not interlaced
    chunk("IHDR", header);
    wxMemoryOutputStream packed;
    {
        wxZlibOutputStream z(packed, 9, wxZLIB_ZLIB);
        const std::vector<char> row(w + 1, 0);
        for (uint32_t y = 0; y < h; ++y)
            z.Write(row.data(), row.size());
    }
    std::vector<unsigned char> idat(packed.GetSize());
    packed.CopyTo(idat.data(), idat.size());
    chunk("IDAT", idat);
    chunk("IEND", {});
    return out;
}

// The process's resident memory in bytes.
long residentBytes()
{
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A network cutter that takes no connection: its listen queue is full, so a
// connect waits for an answer that never comes, until close().
class SilentCutter {
public:
    SilentCutter()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_listen, 0);
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers.push_back(c);
        }
    }
    ~SilentCutter() { close(); }
    int port() const { return m_port; }
    // From now on a connect is refused.
    void close()
    {
        for (int c : m_fillers)
            ::close(c);
        m_fillers.clear();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

private:
    int m_listen = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// Standard error into a file while it lives.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::string& file)
    {
        std::fflush(stderr);
        m_saved = dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        dup2(m_saved, 2);
        ::close(m_saved);
    }

private:
    int m_saved = -1;
};

class SpoolerWindowTest : public trv::test::SpoolerTest {
protected:
    void SetUp() override
    {
        SpoolerTest::SetUp();
        m_oldPrefix = wxStandardPaths::Get().GetInstallPrefix();
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(trv::test::stageDir().string()));
    }
    void TearDown() override
    {
        if (m_window)
            m_window->Destroy();
        wxTheApp->ProcessIdle();
        wxStandardPaths::Get().SetInstallPrefix(m_oldPrefix);
        SpoolerTest::TearDown();
    }
    // Every window listens on loopback only, on a free port.
    static constexpr const char* kServer = "<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n";
    TrelvicSpooler* open()
    {
        m_window = new TrelvicSpooler(nullptr, m_context, [this](const wxString& t) { m_told.push_back(t); });
        return m_window;
    }
    // The children of an item, by label.
    std::vector<wxString> labels(const wxTreeItemId& parent)
    {
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = m_window->getTree()->GetFirstChild(parent, cookie); i.IsOk();
             i = m_window->getTree()->GetNextChild(parent, cookie))
            out.push_back(m_window->getTree()->GetItemText(i));
        return out;
    }
    wxTreeItemId child(const wxTreeItemId& parent, size_t index)
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId i = m_window->getTree()->GetFirstChild(parent, cookie);
        while (index-- && i.IsOk())
            i = m_window->getTree()->GetNextChild(parent, cookie);
        return i;
    }
    // Lets the device threads' events reach the window until done() holds.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        wxTheApp->ProcessPendingEvents();
        return true;
    }
    // Lets the window and the display catch up: n rounds of 10 ms.
    static void settle(int n)
    {
        for (int i = 0; i < n; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    }
    void command(int id, bool checked = false)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked ? 1 : 0);
        m_window->ProcessWindowEvent(event);
    }
    // Runs the steps in order from a timer, one a tick of periodMs: a drag,
    // and a message box inside its drop, run event loops of their own until
    // the button is released or the box is closed. A step that returns
    // false is tried again at the next tick. False when the steps did not
    // all finish within 60 s.
    bool runScript(const std::vector<std::function<bool()>>& steps, int periodMs = 40)
    {
        size_t next = 0;
        wxTimer script;
        script.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (next < steps.size() && steps[next]())
                ++next;
        });
        script.Start(periodMs);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (next < steps.size() && std::chrono::steady_clock::now() < end) {
            wxTheApp->Yield(true);
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        script.Stop();
        return next == steps.size();
    }
    // A step of runScript that is done once it has run.
    static std::function<bool()> once(std::function<void()> f)
    {
        return [f = std::move(f)] {
            f();
            return true;
        };
    }
    // Three jobs for A's Current, shown newest first: the one to drag in
    // the middle.
    struct QueuedThree {
        wxString first, dragged, last;
    };
    QueuedThree queueThree()
    {
        ArchiveSpec spec;
        QueuedThree made;
        spec.created = 300;
        made.first = makeArchive("first.job", spec);
        spec.created = 200;
        made.dragged = makeArchive("dragged.job", spec);
        spec.created = 100;
        made.last = makeArchive("last.job", spec);
        return made;
    }
    // The centre of a tree item on the screen.
    wxPoint onScreen(const wxTreeItemId& item) const
    {
        wxRect r;
        m_window->getTree()->GetBoundingRect(item, r, true);
        return m_window->getTree()->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    }
    // The centre of a row of the job list on the screen (its name cell).
    wxPoint rowOnScreen(int row) const
    {
        wxDataViewListCtrl* list = m_window->getJobList();
        const wxRect r = list->GetItemRect(list->RowToItem(row));
        return list->GetMainWindow()->ClientToScreen(r.GetPosition() + wxPoint(20, r.height / 2));
    }
    wxString label(int id) const { return m_window->FindWindow(id)->GetLabel(); }
    wxString rowFile(int row) const { return m_window->getJobList()->GetTextValue(static_cast<unsigned>(row), 5); }
    TrelvicSpooler* m_window = nullptr;
    wxString m_oldPrefix;
    std::vector<wxString> m_told;
};

TEST_F(SpoolerWindowTest, TreeShowsDevicesFoldersAndCounts)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    writeConfig(kServer, tcpDevice("A", 1) + "  <device name=\"B\"><PortName>/dev/ttyUSB7</PortName></device>\n");
    ArchiveSpec spec;
    spec.created = -1;
    makeArchive("1.job", spec);
    makeArchive("2.job", spec);
    const wxString failed1 = makeArchive("3.job", spec);
    const wxString failed2 = makeArchive("4.job", spec);
    open();
    wxTreeCtrl* tree = m_window->getTree();
    const wxTreeItemId root = tree->GetRootItem();
    EXPECT_EQ(tree->GetItemText(root), "Devices");
    EXPECT_EQ(labels(root), (std::vector<wxString>{"A @ 127.0.0.1", "B @ /dev/ttyUSB7"}));

    spooler::device* a = m_window->getCore().findDevice("A");
    for (const wxString& f : {failed1, failed2})
        a->updateJob(f, [](spooler::job& j) { j.folder = "failed"; j.status = "Error: Can't open port"; });
    m_window->refreshViews();
    const wxTreeItemId itemA = child(root, 0);
    EXPECT_EQ(labels(itemA), (std::vector<wxString>{"Current (2)", "Completed", "Failed (2)"}));
    EXPECT_TRUE(tree->IsBold(child(itemA, 0)));
    EXPECT_FALSE(tree->IsBold(child(itemA, 1)));

    // The Failed folder lists its two jobs, six values each; the device item nothing.
    tree->SelectItem(child(itemA, 2));
    wxDataViewListCtrl* list = m_window->getJobList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetColumnCount(), 6u);
    EXPECT_EQ(list->GetTextValue(0, 2), "Error: Can't open port");
    EXPECT_EQ(list->GetTextValue(0, 4), ""); // not set
    // Rows in queue order, which is the queue folder's listing order.
    const std::set<wxString> files{list->GetTextValue(0, 5), list->GetTextValue(1, 5)};
    EXPECT_EQ(files, (std::set<wxString>{failed1, failed2}));
    EXPECT_EQ(list->GetSelectedRow(), 0);
    list->SelectRow(1);
    m_window->refreshJobList();
    EXPECT_EQ(list->GetSelectedRow(), 1);
    tree->SelectItem(itemA);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(SpoolerWindowTest, QuittingWhileACutterIsFedIsRefused)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    writeConfig(std::string("<buffersize>1024</buffersize>\n") + kServer, tcpDevice("A", cutter.port()));
    ArchiveSpec spec;
    spec.data = std::string(8 << 20, 's');
    makeArchive("1.job", spec);
    open();
    ASSERT_TRUE(cutter.waitForBytes(1));
    ASSERT_TRUE(pumpUntil([&] { return m_window->getCore().anySending(); }));
    EXPECT_FALSE(m_window->Close());
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0], TrelvicSpooler::kCloseRefusedText);
    EXPECT_TRUE(m_window->IsShownOnScreen() || !m_window->IsBeingDeleted());

    cutter.resume();
    ASSERT_TRUE(pumpUntil([&] { return !m_window->getCore().anySending(); }));
    m_window->Move(30, 40);
    m_window->SetSize(1400, 900);
    EXPECT_TRUE(m_window->Close());
    m_window = nullptr;
    spooler::spoolerSettings keys;
    ASSERT_TRUE(spooler::cSpoolerConfig(dataFolder() + "config.xml").readSpooler(keys));
    EXPECT_EQ(keys.xsize, 1400);
    EXPECT_EQ(keys.ysize, 900);
}

TEST_F(SpoolerWindowTest, SelectionShowsPreviewInformationAndTheBarcodeTool)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const int dead = trv::test::refusedPort();
    writeConfig(kServer, tcpDevice("A", dead) + tcpDevice("S", dead, "    <VendorID>2463</VendorID>\n"));
    ArchiveSpec spec;
    spec.name = "sign.ai";
    spec.created = 200;
    spec.preview = png(20, 10);
    const wxString withPicture = makeArchive("1.job", spec);
    spec.preview.clear();
    spec.created = static_cast<uint64_t>(-1);
    const wxString withoutPicture = makeArchive("2.job", spec);
    open();
    wxTreeCtrl* tree = m_window->getTree();
    wxToolBarBase* tools = m_window->GetToolBar();
    const wxTreeItemId root = tree->GetRootItem();
    const wxTreeItemId itemA = child(root, 0);
    const wxTreeItemId itemS = child(root, 1);

    // A folder: the list is filled and its first job shown at once.
    tree->SelectItem(child(itemA, 0));
    ASSERT_EQ(m_window->getJobList()->GetItemCount(), 2);
    EXPECT_EQ(m_window->getSelectedJobRow(), 0);
    const bool firstHasPicture = rowFile(0) == withPicture;
    const wxBitmap shown = m_window->getPreview()->GetBitmap();
    EXPECT_EQ(shown.IsOk() && shown.GetWidth() == 20, firstHasPicture);
    EXPECT_EQ(label(spooler::ID_INFO_DIMENSIONS + 2), "Name:\t\tsign.ai");
    EXPECT_EQ(label(spooler::ID_INFO_OTHER), "Misc:\t\t");
    m_window->showJobInformation(withoutPicture);
    EXPECT_EQ(label(spooler::ID_INFO_DATE), "Date:\t\t");
    m_window->showPreview(withoutPicture);
    EXPECT_FALSE(m_window->getPreview()->GetBitmap().IsOk()); // an empty preview, not the default picture
    EXPECT_FALSE(tools->GetToolEnabled(spooler::ID_BARCODE_SERVER));

    // The Summa device enables the tool; it is checked while its server runs.
    tree->SelectItem(itemS);
    EXPECT_EQ(m_window->getJobList()->GetItemCount(), 0);
    EXPECT_TRUE(tools->GetToolEnabled(spooler::ID_BARCODE_SERVER));
    EXPECT_FALSE(tools->GetToolState(spooler::ID_BARCODE_SERVER));
    command(spooler::ID_BARCODE_SERVER, true);
    EXPECT_TRUE(m_window->getSelectedDevice()->isBarcodeServerActive());
    tree->SelectItem(itemA);
    EXPECT_FALSE(tools->GetToolEnabled(spooler::ID_BARCODE_SERVER));
    tree->SelectItem(itemS);
    EXPECT_TRUE(tools->GetToolState(spooler::ID_BARCODE_SERVER));
    // The root leaves the tool as it was and clears the information.
    tree->SelectItem(root);
    EXPECT_TRUE(tools->GetToolEnabled(spooler::ID_BARCODE_SERVER));
    EXPECT_EQ(label(spooler::ID_INFO_DIMENSIONS + 2), "Name:\t\t");
    command(spooler::ID_BARCODE_SERVER, false); // no device selected: nothing
    EXPECT_TRUE(m_window->getCore().findDevice("S")->isBarcodeServerActive());
    tree->SelectItem(itemS);
    command(spooler::ID_BARCODE_SERVER, false);
    EXPECT_FALSE(m_window->getCore().findDevice("S")->isBarcodeServerActive());
}

TEST_F(SpoolerWindowTest, ContextMenusFollowTheItemAndTheJobsStatus)
{
    const auto texts = [](const std::unique_ptr<wxMenu>& menu) {
        std::vector<wxString> out;
        for (const wxMenuItem* item : menu->GetMenuItems())
            out.push_back(item->GetItemLabelText());
        return out;
    };
    EXPECT_EQ(TrelvicSpooler::treeItemMenu("Devices"), nullptr);
    EXPECT_EQ(texts(TrelvicSpooler::treeItemMenu("Failed (2)")), std::vector<wxString>{"Delete all jobs"});
    EXPECT_EQ(texts(TrelvicSpooler::treeItemMenu("A @ 127.0.0.1")),
              (std::vector<wxString>{"Configure device", "Remove device"}));
    EXPECT_EQ(texts(TrelvicSpooler::jobMenu("On hold")), (std::vector<wxString>{"Send job", "Delete job"}));
    for (const char* status : {"Done", "send", "Error: Can't open port"})
        EXPECT_EQ(texts(TrelvicSpooler::jobMenu(status))[0], "Resend job") << status;

    // The about box links the web site of the setting, and only an https one.
    writeConfig(kServer, "");
    open();
    const wxAboutDialogInfo about = m_window->aboutInfo();
    EXPECT_EQ(about.GetName(), "Trelvic Spooler");
    EXPECT_EQ(about.GetVersion(), "0.17");
    EXPECT_EQ(about.GetLongVersion(), "Version 0.17");
    EXPECT_EQ(about.GetDescription(), "Trelvic Multithreaded vinylcutting spooler.");
    EXPECT_TRUE(about.GetCopyright().Contains(wxString::Format("%d", wxDateTime::Now().GetYear())));
    EXPECT_FALSE(about.HasWebSite()) << "none by default";
    const std::pair<const char*, const char*> sites[] = {
        {" https://trelvic.example/spooler ", "https://trelvic.example/spooler"},
        {"http://trelvic.example", ""},
        {"file:///etc/passwd", ""},
        {"https://", ""},
    };
    for (const auto& [setting, shown] : sites) {
        writeConfig(std::string(kServer) + "<homepageurl>" + setting + "</homepageurl>\n", "");
        m_window->loadConfig();
        EXPECT_EQ(m_window->aboutInfo().GetWebSiteURL(), shown) << setting;
    }
}

TEST_F(SpoolerWindowTest, JobCommandsResendDeleteAndMove)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const int dead = trv::test::refusedPort();
    writeConfig(kServer, tcpDevice("A", dead) + tcpDevice("B", dead));
    ArchiveSpec spec;
    spec.created = 100;
    spec.folder = "completed";
    spec.status = "Done";
    const wxString done = makeArchive("done.job", spec);
    spec.folder = "current";
    spec.status = "send";
    spec.created = 300;
    const wxString waiting = makeArchive("waiting.job", spec);
    const wxString other = makeArchive("other.job", spec);
    open();
    m_window->Show();
    wxTreeCtrl* tree = m_window->getTree();
    const wxTreeItemId itemA = child(tree->GetRootItem(), 0);
    const wxTreeItemId itemB = child(tree->GetRootItem(), 1);
    spooler::device* a = m_window->getCore().findDevice("A");
    spooler::device* b = m_window->getCore().findDevice("B");

    // Resent from Completed: back in Current, behind the jobs waiting there.
    tree->SelectItem(child(itemA, 1));
    ASSERT_EQ(rowFile(0), done);
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    command(spooler::ID_SEND_JOB);
    spooler::job j;
    ASSERT_TRUE(a->findJob(done, j));
    EXPECT_EQ(j.folder, "current");
    EXPECT_EQ(j.status, "Send");
    EXPECT_GE(j.created, before);
    EXPECT_NE(a->findNextJob(), done);

    // A drop on a folder of B moves the job there, at the end of B's queue.
    tree->SelectItem(child(itemA, 0));
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(child(itemB, 2), rect, true));
    EXPECT_TRUE(m_window->dropJob(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2), waiting));
    EXPECT_FALSE(a->hasJob(waiting));
    ASSERT_TRUE(b->findJob(waiting, j));
    EXPECT_EQ(j.folder, "failed");
    EXPECT_EQ(j.status, "send");
    // Refused on a device item; a text naming no queued job is refused with
    // a message and changes nothing.
    ASSERT_TRUE(tree->GetBoundingRect(itemB, rect, true));
    EXPECT_FALSE(m_window->dropJob(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2), other));
    ASSERT_TRUE(tree->GetBoundingRect(child(itemB, 0), rect, true));
    EXPECT_FALSE(m_window->dropJob(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2), "no such job"));
    EXPECT_EQ(m_told, std::vector<wxString>{TrelvicSpooler::kJobGoneText});
    EXPECT_TRUE(a->hasJob(other));
    EXPECT_EQ(b->getJobs().size(), 1u);

    // Delete asks first; No keeps the job.
    tree->SelectItem(child(itemA, 0));
    m_window->refreshJobList();
    ASSERT_GE(m_window->getJobList()->GetItemCount(), 1);
    const wxString first = rowFile(0);
    {
        MessageAnswers no(wxID_NO);
        command(spooler::ID_DELETE_JOB);
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(no.asked[0], std::make_pair(wxString("Are you sure?"), wxString("Delete job?")));
    }
    EXPECT_TRUE(a->hasJob(first));
    {
        MessageAnswers yes(wxID_YES);
        command(spooler::ID_DELETE_JOB);
    }
    EXPECT_FALSE(a->hasJob(first));
    EXPECT_FALSE(wxFileExists(first));
    // Delete all asks nothing and takes every row shown.
    command(spooler::ID_DELETE_ALL_JOBS);
    EXPECT_EQ(a->countJobs("current"), 0);
    EXPECT_FALSE(wxFileExists(done) && wxFileExists(other));
    EXPECT_TRUE(wxFileExists(waiting)); // B's
}

TEST_F(SpoolerWindowTest, TheJobBeingSentAndBusyDevicesAreLeftAlone)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    writeConfig(std::string("<buffersize>1024</buffersize>\n") + kServer,
                tcpDevice("A", cutter.port()) + tcpDevice("B", trv::test::refusedPort()));
    ArchiveSpec spec;
    spec.data = std::string(8 << 20, 's');
    spec.created = 100;
    const wxString sending = makeArchive("1.job", spec);
    spec.data = "IN;";
    spec.created = 200;
    const wxString next = makeArchive("2.job", spec);
    open();
    ASSERT_TRUE(cutter.waitForBytes(1));
    ASSERT_TRUE(pumpUntil([&] { return m_window->getCore().anySending(); }));
    wxTreeCtrl* tree = m_window->getTree();
    const wxTreeItemId itemA = child(tree->GetRootItem(), 0);
    spooler::device* a = m_window->getCore().findDevice("A");

    tree->SelectItem(child(itemA, 0));
    m_window->getJobList()->SelectRow(rowFile(0) == sending ? 0 : 1);
    {
        MessageAnswers yes(wxID_YES);
        command(spooler::ID_DELETE_JOB);
        EXPECT_TRUE(yes.asked.empty());
    }
    // Resent, it used to take "Send" now and lose it to its outcome later.
    spooler::job beforeResend;
    ASSERT_TRUE(a->findJob(sending, beforeResend));
    command(spooler::ID_SEND_JOB);
    spooler::job afterResend;
    ASSERT_TRUE(a->findJob(sending, afterResend));
    EXPECT_EQ(afterResend.status, beforeResend.status);
    EXPECT_EQ(afterResend.created, beforeResend.created);
    command(spooler::ID_DELETE_ALL_JOBS);
    EXPECT_TRUE(a->hasJob(sending));
    EXPECT_TRUE(wxFileExists(sending));
    EXPECT_FALSE(a->hasJob(next));
    EXPECT_EQ(m_told, (std::vector<wxString>{TrelvicSpooler::kBusyText, TrelvicSpooler::kBusyText,
                                             TrelvicSpooler::kBusyText}));

    // Removing or configuring another device, and adding one, are refused
    // while any device sends; no dialog opens.
    m_told.clear();
    tree->SelectItem(child(tree->GetRootItem(), 1));
    {
        DialogScript script;
        command(spooler::ID_REMOVE_DEVICE);
        command(spooler::ID_CONFIGURE_DEVICE);
        command(spooler::ID_ADD_MACHINE);
        EXPECT_TRUE(script.shown.empty());
    }
    EXPECT_EQ(m_told, (std::vector<wxString>{TrelvicSpooler::kBusyText, TrelvicSpooler::kBusyText,
                                             TrelvicSpooler::kAddRefusedText}));
    EXPECT_EQ(m_window->getCore().getDevices().size(), 2u);
    cutter.resume();
    ASSERT_TRUE(pumpUntil([&] { return !m_window->getCore().anySending(); }));

    // Idle: a name cleared in "Configure device" changes nothing; a new name
    // replaces the old element.
    auto configure = [&](const wxString& name) {
        tree->SelectItem(child(tree->GetRootItem(), 1));
        DialogScript script;
        script.act = [&](wxDialog& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(spooler::dlg_setupdevice::ID_NAME))->ChangeValue(name);
            wxCommandEvent ok(wxEVT_BUTTON, spooler::dlg_setupdevice::ID_OK);
            d.ProcessWindowEvent(ok);
        };
        command(spooler::ID_CONFIGURE_DEVICE);
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].title, "Configure device");
    };
    // B's element as the file holds it (the window's geometry around it is
    // saved again by the reload).
    auto elementB = [&] {
        const std::string all = readFile(configPath());
        const std::size_t start = all.find("<device name=\"B\">");
        return start == std::string::npos ? std::string() : all.substr(start, all.find("</device>", start) - start);
    };
    const std::string before = elementB();
    ASSERT_FALSE(before.empty());
    configure(wxString());
    EXPECT_EQ(elementB(), before);
    EXPECT_EQ(m_window->getCore().getConfig().getDeviceNames(), (std::vector<wxString>{"A", "B"}));
    configure("C");
    EXPECT_EQ(m_window->getCore().getConfig().getDeviceNames(), (std::vector<wxString>{"A", "C"}));
    spooler::deviceSettings c;
    ASSERT_TRUE(m_window->getCore().getConfig().readDevice("C", c));
    EXPECT_EQ(c.portName, "TCP/IP") << "the renamed device keeps its port";
    EXPECT_EQ(labels(tree->GetRootItem()), (std::vector<wxString>{"A @ 127.0.0.1", "C @ 127.0.0.1"}));

    // Idle, it goes: its element leaves config.xml, the archives stay.
    tree->SelectItem(child(tree->GetRootItem(), 1));
    {
        MessageAnswers yes(wxID_YES);
        command(spooler::ID_REMOVE_DEVICE);
        ASSERT_EQ(yes.asked.size(), 1u);
        EXPECT_EQ(yes.asked[0].second, "Delete device?");
    }
    ASSERT_EQ(m_window->getCore().getDevices().size(), 1u);
    EXPECT_EQ(m_window->getCore().getConfig().getDeviceNames(), std::vector<wxString>{"A"});
    EXPECT_TRUE(wxFileExists(sending));
    EXPECT_EQ(labels(tree->GetRootItem()).size(), 1u);
}

// The job a cutter's thread has taken shows as waiting while the cutter is
// held elsewhere (here as the barcode server holds it); deleted meanwhile,
// it is never sent. The next job shows as being sent once its bytes go out.
TEST_F(SpoolerWindowTest, TheJobWaitingForItsCutterShowsSoAndCanStillBeDeleted)
{
    FakeTcpCutter cutter;
    writeConfig(kServer, tcpDevice("A", cutter.port()));
    open();
    wxTreeCtrl* tree = m_window->getTree();
    tree->SelectItem(child(child(tree->GetRootItem(), 0), 0));
    spooler::device* a = m_window->getCore().findDevice("A");
    const auto statusOf = [&](const wxString& file) {
        for (int r = 0; r < m_window->getJobList()->GetItemCount(); ++r)
            if (rowFile(r) == file)
                return m_window->getJobList()->GetTextValue(static_cast<unsigned>(r), 2);
        return wxString();
    };
    std::unique_lock<std::mutex> held = a->waitForCutter([] { return false; });
    ArchiveSpec spec;
    const wxString waiting = makeArchive("1.job", spec);
    ASSERT_TRUE(m_window->getCore().offerArchive(waiting));
    ASSERT_TRUE(pumpUntil([&] { return statusOf(waiting) == TrelvicSpooler::kWaitingText; }));
    {
        m_window->getJobList()->SelectRow(0);
        MessageAnswers yes(wxID_YES);
        command(spooler::ID_DELETE_JOB);
        EXPECT_EQ(yes.asked.size(), 1u);
    }
    EXPECT_FALSE(a->hasJob(waiting));
    EXPECT_FALSE(wxFileExists(waiting));
    held.unlock();
    ASSERT_TRUE(pumpUntil([&] { return a->getWaitingFile().empty() && !a->isSending(); }));

    // The next one goes out, shown as being sent while the cutter is slow.
    cutter.stallAfter(1);
    spec.data = std::string(8 << 20, 'n');
    const wxString next = makeArchive("2.job", spec);
    ASSERT_TRUE(m_window->getCore().offerArchive(next));
    ASSERT_TRUE(cutter.waitForBytes(1));
    ASSERT_TRUE(pumpUntil([&] { return statusOf(next) == TrelvicSpooler::kSendingText; }));
    cutter.resume();
    ASSERT_TRUE(pumpUntil([&] { return !a->isSending() && statusOf(next).empty(); }));
    ASSERT_TRUE(cutter.waitForBytes(spec.data.size())); // the fake reads behind the sender
    EXPECT_EQ(cutter.received(), spec.data) << "the deleted job never went out";
    EXPECT_TRUE(m_told.empty());
}

// End to end: a network cutter added through the device setup dialog and
// the TCP/IP dialog takes the job waiting for it and cuts it.
TEST_F(SpoolerWindowTest, ATcpDeviceAddedThroughTheDialogsCutsItsJob)
{
    trv::test::PortTree ports(path("ports"));
    spooler::dlg_setupdevice::setPortListSources(&ports.sources, &ports.usb);
    FakeTcpCutter cutter;
    writeConfig(kServer, "");
    ArchiveSpec spec;
    spec.destination = "Cutter";
    makeArchive("1.job", spec);
    open();
    wxTreeCtrl* tree = m_window->getTree();
    // Its job waits where the operator sees it (it used to show nothing).
    EXPECT_EQ(labels(tree->GetRootItem()), std::vector<wxString>{TrelvicSpooler::strandedLabel("Cutter", 1)});
    {
        DialogScript script;
        script.act = [&](wxDialog& d) {
            if (auto* tcp = dynamic_cast<spooler::dlg_tcp*>(&d)) {
                static_cast<wxTextCtrl*>(d.FindWindow(spooler::dlg_tcp::ID_PORT))
                    ->ChangeValue(wxString::Format("%d", cutter.port()));
                wxCommandEvent take(wxEVT_BUTTON, spooler::dlg_tcp::ID_TAKE);
                tcp->ProcessWindowEvent(take);
                return;
            }
            static_cast<wxTextCtrl*>(d.FindWindow(spooler::dlg_setupdevice::ID_NAME))->ChangeValue("Cutter");
            auto* entries = static_cast<wxChoice*>(d.FindWindow(spooler::dlg_setupdevice::ID_PORT));
            entries->SetStringSelection("TCP/IP");
            wxCommandEvent pick(wxEVT_CHOICE, spooler::dlg_setupdevice::ID_PORT);
            d.ProcessWindowEvent(pick);
            wxCommandEvent ok(wxEVT_BUTTON, spooler::dlg_setupdevice::ID_OK);
            d.ProcessWindowEvent(ok);
        };
        command(spooler::ID_ADD_MACHINE);
        ASSERT_EQ(script.shown.size(), 2u);
        EXPECT_EQ(script.shown[0].title, "Setup device");
        EXPECT_EQ(script.shown[1].title, "TCP/IP");
    }
    spooler::dlg_setupdevice::setPortListSources(nullptr, nullptr);
    EXPECT_EQ(labels(tree->GetRootItem()), std::vector<wxString>{"Cutter @ 127.0.0.1"});
    const wxTreeItemId device = child(tree->GetRootItem(), 0);
    ASSERT_TRUE(pumpUntil([&] { return labels(device).size() == 3 && labels(device)[1] == "Completed (1)"; }));
    ASSERT_TRUE(cutter.waitForBytes(spec.data.size()));
    EXPECT_EQ(cutter.received(), spec.data);
    EXPECT_TRUE(m_told.empty());
}


// A hand-edited config.xml naming A twice used to show A twice and run two
// devices for it; jobs for a cutter the spooler lacks showed nowhere. The
// tree has one A, the operator is told of the other element, and the jobs
// for "Old" are listed under an item of their own, for reading only: no
// command of the window reaches them.
TEST_F(SpoolerWindowTest, TheTreeShowsOneDevicePerNameAndJobsForCuttersItLacks)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const int dead = trv::test::refusedPort();
    writeConfig(kServer, tcpDevice("A", dead) + "  <device name=\"A\"><PortName>/dev/ttyUSB7</PortName></device>\n");
    ArchiveSpec spec;
    spec.destination = "Old";
    spec.name = "Sign for Old";
    spec.created = 100;
    const wxString first = makeArchive("1.job", spec);
    spec.created = 200;
    const wxString second = makeArchive("2.job", spec);
    open();
    wxTreeCtrl* tree = m_window->getTree();
    const wxTreeItemId root = tree->GetRootItem();
    EXPECT_EQ(labels(root), (std::vector<wxString>{"A @ 127.0.0.1", TrelvicSpooler::strandedLabel("Old", 2)}));
    EXPECT_EQ(m_told, std::vector<wxString>{wxString(spooler::cSpoolerCore::kRepeatedDeviceText) + "\"A\" (2 times)"});

    tree->SelectItem(child(root, 1));
    EXPECT_EQ(m_window->getSelectedDevice(), nullptr);
    wxDataViewListCtrl* list = m_window->getJobList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(std::set<wxString>({rowFile(0), rowFile(1)}), std::set<wxString>({first, second}));
    EXPECT_EQ(list->GetTextValue(0, 0), "Sign for Old");
    EXPECT_EQ(list->GetTextValue(0, 2), "send");
    EXPECT_EQ(label(spooler::ID_INFO_DIMENSIONS + 2), "Name:\t\tSign for Old");
    {
        MessageAnswers yes(wxID_YES);
        for (int id : {spooler::ID_DELETE_JOB, spooler::ID_DELETE_ALL_JOBS, spooler::ID_SEND_JOB,
                       spooler::ID_REMOVE_DEVICE, spooler::ID_CONFIGURE_DEVICE})
            command(id);
        EXPECT_TRUE(yes.asked.empty());
    }
    for (const wxString& f : {first, second})
        EXPECT_TRUE(wxFileExists(f)) << f;
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(m_window->getCore().getDevices().size(), 1u);

    // Removing A removes both of its elements; the jobs for "Old" stay listed.
    tree->SelectItem(child(root, 0));
    {
        MessageAnswers yes(wxID_YES);
        command(spooler::ID_REMOVE_DEVICE);
    }
    EXPECT_TRUE(spooler::cSpoolerConfig(dataFolder() + "config.xml").getDeviceNames().empty());
    EXPECT_EQ(labels(tree->GetRootItem()), std::vector<wxString>{TrelvicSpooler::strandedLabel("Old", 2)});
}

// "Configure device" through the operator's hands: the device item clicked,
// the command, then in the dialog the name field clicked, its text
// selected and typed over, and OK clicked. When the dialog refuses the name
// (a box, answered here), Cancel is clicked. The boxes' texts come back.
class SpoolerRenameTest : public SpoolerWindowTest {
protected:
    std::vector<wxString> renameByHand(const wxString& device, const wxString& typed, bool refused)
    {
        return nameByHand(spooler::ID_CONFIGURE_DEVICE, device, typed, refused);
    }
    // The same through commandId; device: the item clicked first (none when
    // empty, for "Add new machine").
    std::vector<wxString> nameByHand(int commandId, const wxString& device, const wxString& typed, bool refused);
    // The tree item of the device of that name.
    wxTreeItemId itemOf(const wxString& device)
    {
        wxTreeCtrl* tree = m_window->getTree();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree->GetFirstChild(tree->GetRootItem(), cookie); i.IsOk();
             i = tree->GetNextChild(tree->GetRootItem(), cookie))
            if (tree->GetItemText(i).StartsWith(device + " @ "))
                return i;
        return wxTreeItemId();
    }
};

// A device renamed with finished jobs used to lose them from view, and
// renamed back it cut them again (the list was dropped, the archives said
// "send"). They go with the device, Done and Failed as they were, and are
// never sent again. A name another device has is refused: it used to
// overwrite that device's port and send its jobs to this cutter.
TEST_F(SpoolerRenameTest, ADeviceRenamedByHandKeepsItsFinishedJobsAndNoTwoShareAName)
{
    m_context.timing.passInterval = std::chrono::milliseconds(0);
    FakeTcpCutter cutter, other;
    writeConfig(kServer, tcpDevice("A", cutter.port()) + tcpDevice("B", other.port()));
    ArchiveSpec spec;
    const wxString done = makeArchive("done.job", spec);
    const wxString failed = makeArchive("failed.job", spec);
    writeFile(configPath().parent_path() / "joblist.xml",
              "<config><device name=\"A\"><job name=\"" + done.utf8_string() +
                  "\"><status>Done</status><folder>completed</folder><created>5</created><progress>100</progress>"
                  "</job><job name=\"" + failed.utf8_string() +
                  "\"><status>Error: Can't write to port</status><folder>failed</folder><created>6</created>"
                  "<progress>30</progress></job></device></config>");
    open();
    m_window->Show();
    m_window->Raise();
    settle(20);
    wxTreeCtrl* tree = m_window->getTree();
    const auto states = [&](const wxString& name) {
        std::vector<std::string> out;
        spooler::device* dev = m_window->getCore().findDevice(name);
        if (!dev)
            return out;
        for (const wxString& f : {done, failed}) {
            spooler::job j;
            out.push_back(dev->findJob(f, j) ? (j.folder + " " + j.status).utf8_string() : "missing");
        }
        return out;
    };
    const std::vector<std::string> finished{"completed Done", "failed Error: Can't write to port"};
    ASSERT_EQ(states("A"), finished);

    wxString was = "A";
    for (const char* name : {"Renamed", "A"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(renameByHand(was, name, false).empty());
        was = name;
        const wxTreeItemId item = itemOf(name);
        ASSERT_TRUE(item.IsOk());
        EXPECT_EQ(labels(tree->GetRootItem()).size(), 2u);
        EXPECT_EQ(states(name), finished);
        EXPECT_EQ(labels(item), (std::vector<wxString>{"Current", "Completed (1)", "Failed (1)"}));
        EXPECT_EQ(m_window->getCore().findDevice(name)->findNextJob(), "");
    }
    // The name of B: refused where it is typed, and nothing changes.
    const std::string config = readFile(configPath());
    const std::vector<wxString> told = renameByHand("A", "B", true);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], spooler::dlg_setupdevice::kNameTakenText);
    EXPECT_EQ(readFile(configPath()), config);
    EXPECT_EQ(states("A"), finished);
    // The jobs' archives went to neither cutter. (The device threads pass
    // without waiting: a job to send would have gone at once; a new one
    // shows that they do.)
    spec.data = "IN;PU1,1;";
    const wxString fresh = makeArchive("fresh.job", spec);
    m_window->getCore().offerArchive(fresh);
    ASSERT_TRUE(cutter.waitForBytes(spec.data.size()));
    EXPECT_EQ(cutter.received(), spec.data);
    EXPECT_EQ(other.received(), "");
    EXPECT_TRUE(m_told.empty());
}

std::vector<wxString> SpoolerRenameTest::nameByHand(int commandId, const wxString& device, const wxString& typed,
                                                    bool refused)
{
    std::vector<wxString> boxes;
    wxTreeCtrl* tree = m_window->getTree();
    wxUIActionSimulator hands;
    if (!device.empty()) {
        const wxTreeItemId item = itemOf(device);
        EXPECT_TRUE(item.IsOk()) << device;
        wxRect r;
        EXPECT_TRUE(tree->GetBoundingRect(item, r, true));
        hands.MouseMove(tree->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
        settle(5);
        hands.MouseClick();
        settle(10);
        EXPECT_EQ(tree->GetSelection(), item);
    }

    DialogScript script;
    script.answer = [&](wxDialog& d) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(&d)) {
            boxes.push_back(box->GetMessage());
            return wxID_OK;
        }
        return wxID_NONE;
    };
    script.act = [](wxDialog&) {}; // shown; the hands below work it
    int step = 0;
    std::optional<wxPoint> at;
    wxTimer hand;
    // Moves the pointer to the centre of w; true once it is there.
    const auto pointAt = [&](wxWindow* w) {
        const wxRect screen = w->GetScreenRect();
        const wxPoint centre(screen.x + screen.width / 2, screen.y + screen.height / 2);
        if (at != centre) {
            at = centre;
            hands.MouseMove(centre);
            return false;
        }
        return wxGetMousePosition() == centre;
    };
    hand.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        spooler::dlg_setupdevice* d = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* candidate = dynamic_cast<spooler::dlg_setupdevice*>(w); candidate && candidate->IsShown())
                d = candidate;
        if (!d)
            return;
        auto* name = static_cast<wxTextCtrl*>(d->FindWindow(spooler::dlg_setupdevice::ID_NAME));
        switch (step) {
        case 0:
            if (pointAt(name)) {
                hands.MouseClick();
                ++step;
            }
            return;
        case 1:
            hands.Char('a', wxMOD_CONTROL);
            hands.Text(typed.utf8_str());
            ++step;
            return;
        case 2:
            if (name->GetValue() == typed && pointAt(d->FindWindow(spooler::dlg_setupdevice::ID_OK))) {
                hands.MouseClick();
                ++step;
            }
            return;
        case 3:
            // Refused: the box was answered, and the dialog is still up.
            if (refused && !boxes.empty() && pointAt(d->FindWindow(spooler::dlg_setupdevice::ID_CANCEL))) {
                hands.MouseClick();
                ++step;
            }
            return;
        }
    });
    hand.Start(40);
    command(commandId);
    hand.Stop();
    EXPECT_EQ(step, refused ? 4 : 3);
    return boxes;
}

// A name that differed from another device's by trailing blanks alone was
// taken, and the window, whose tree shows names without them, then acted on
// the other device: "Remove device" deleted its settings. Typed by the
// operator's hands, through "Configure device" and "Add new machine", such
// a name is refused where it is typed, and so is a name of blanks; the
// settings stay as they were.
TEST_F(SpoolerRenameTest, ANameThatShowsAsAnothersOrAsNothingIsRefusedWhereItIsTyped)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const int dead = trv::test::refusedPort();
    writeConfig(kServer, tcpDevice("A", dead) + tcpDevice("B", dead));
    open();
    m_window->Show();
    m_window->Raise();
    settle(20);
    const std::string config = readFile(configPath());
    const struct {
        int command;
        const char* device; // clicked first
        const char* typed;
        const char* told;
    } cases[] = {
        {spooler::ID_CONFIGURE_DEVICE, "A", "B ", spooler::dlg_setupdevice::kNameTakenText},
        {spooler::ID_ADD_MACHINE, "", "A  ", spooler::dlg_setupdevice::kNameTakenText},
        {spooler::ID_ADD_MACHINE, "", "   ", spooler::dlg_setupdevice::kBlankNameText},
        {spooler::ID_CONFIGURE_DEVICE, "B", " ", spooler::dlg_setupdevice::kBlankNameText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " typed \"" + c.typed + "\"");
        EXPECT_EQ(nameByHand(c.command, c.device, c.typed, true), std::vector<wxString>{c.told});
        EXPECT_EQ(readFile(configPath()), config);
        EXPECT_EQ(labels(m_window->getTree()->GetRootItem()),
                  (std::vector<wxString>{"A @ 127.0.0.1", "B @ 127.0.0.1"}));
    }
    // The device's own name with a blank more is its name: nothing renamed.
    EXPECT_TRUE(nameByHand(spooler::ID_CONFIGURE_DEVICE, "B", "B ", false).empty());
    EXPECT_EQ(spooler::cSpoolerConfig(configPath().string()).getDeviceNames(), (std::vector<wxString>{"A", "B"}));
    EXPECT_TRUE(m_told.empty());
}

// Settings written elsewhere with "B" and "B " ran two devices that the
// tree showed alike, and a command on either acted on "B". One device runs
// per name as shown, the operator is told of the other element, and the
// commands act on that device: "Remove device" takes its elements, never A's.
TEST_F(SpoolerWindowTest, SettingsWithNamesThatShowAlikeRunOneDeviceAndActOnItAlone)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    FakeTcpCutter a, b, bBlank;
    writeConfig(kServer, tcpDevice("A", a.port()) + tcpDevice("B", b.port()) + tcpDevice("B ", bBlank.port()));
    open();
    wxTreeCtrl* tree = m_window->getTree();
    EXPECT_EQ(labels(tree->GetRootItem()), (std::vector<wxString>{"A @ 127.0.0.1", "B @ 127.0.0.1"}));
    EXPECT_EQ(m_told, std::vector<wxString>{wxString(spooler::cSpoolerCore::kRepeatedDeviceText) + "\"B\" (2 times)"});
    ASSERT_EQ(m_window->getCore().getDevices().size(), 2u);
    tree->SelectItem(child(tree->GetRootItem(), 1));
    ASSERT_NE(m_window->getSelectedDevice(), nullptr);
    EXPECT_EQ(m_window->getSelectedDevice()->getName(), "B");
    {
        MessageAnswers yes(wxID_YES);
        command(spooler::ID_REMOVE_DEVICE);
    }
    const spooler::cSpoolerConfig settings(dataFolder() + "config.xml");
    EXPECT_EQ(settings.getDeviceNames(), std::vector<wxString>{"A"});
    spooler::deviceSettings kept;
    ASSERT_TRUE(settings.readDevice("A", kept));
    EXPECT_EQ(kept.tcpPort, wxString::Format("%u", static_cast<unsigned>(a.port())));
    EXPECT_EQ(labels(tree->GetRootItem()), std::vector<wxString>{"A @ 127.0.0.1"});
}

// The window program's log: refused peers, uploads that cannot be stored and
// what goes wrong as the server starts are lines on standard error with a
// time stamp, never a box; a port that cannot be bound is also told in the
// status bar. The log target is the program's own (logToStandardError).
TEST_F(SpoolerWindowTest, LogLinesGoToStandardErrorNeverToABox)
{
    wxLog* const testLog = wxLog::GetActiveTarget();
    const wxLogLevel testLevel = wxLog::GetLogLevel();
    const wxString testStamp = wxLog::GetTimestamp();
    wxLog::SetActiveTarget(nullptr); // kept; logToStandardError deletes the target it replaces
    spooler::logToStandardError();
    const auto restoreLog = [&] {
        delete wxLog::SetActiveTarget(testLog);
        wxLog::SetLogLevel(testLevel);
        wxLog::SetTimestamp(testStamp);
    };
    MessageAnswers boxes(wxID_OK);
    const std::string logFile = path("stderr.txt").string();
    std::string log;
    {
        CapturedStderr captured(logFile);
        // A port that is taken, and an entry that is no address.
        SilentCutter taken;
        writeConfig("<listenport>" + std::to_string(taken.port()) +
                        "</listenport><listenaddress>127.0.0.1</listenaddress>"
                        "<allowedclients>bogus/99, 127.0.0.2</allowedclients>\n",
                    tcpDevice("A", 1));
        open();
        EXPECT_TRUE(m_window->GetTitle().EndsWith("(not listening)"));
        const wxString note = m_window->GetStatusBar()->GetStatusText(1);
        EXPECT_TRUE(note.StartsWith("Not listening: ")) << note;
        EXPECT_TRUE(note.Contains(wxString::Format(":%d", taken.port()))) << note;
        EXPECT_TRUE(m_window->GetStatusBar()->GetStatusText(0).StartsWith("Available memory: "));

        // Listening again (the spooler settings' OK does this): the note goes.
        writeConfig(std::string(kServer) + "<allowedclients>127.0.0.2</allowedclients>\n", tcpDevice("A", 1));
        m_window->loadConfig();
        EXPECT_EQ(m_window->GetStatusBar()->GetStatusText(1), "");
        const int port = m_window->getCore().getServer()->getPort();
        // A stranger, and an upload whose queue folder has gone.
        Client(port, "127.0.0.3").receiveAll();
        const std::string job = readFile(makeArchive("made.job", ArchiveSpec()).utf8_string());
        std::filesystem::remove_all(queueDir());
        Client upload(port, "127.0.0.2");
        upload.send(job);
        upload.endSending();
        upload.receiveAll();
        // Lines of other threads reach the target when the window is idle.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
            std::fflush(stderr);
            log = readFile(logFile);
            if (log.find("cannot store an upload") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    restoreLog();
    const std::regex stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}: ");
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    for (const char* wanted : {"\"bogus/99\" is not an address", "cannot listen on 127.0.0.1:",
                               "refused a connection from 127.0.0.3",
                               "cannot store an upload from 127.0.0.2"}) {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(wanted) != std::string::npos; });
        ASSERT_NE(found, lines.end()) << wanted << " in:\n" << log;
        EXPECT_TRUE(std::regex_search(*found, stamp)) << *found;
    }
    EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
}

// The job list as the operator meets it: the columns' widths, the newest job
// on top (by its time, not by the text of its date), the window's ids, and
// the free memory kept in the status bar while the mouse is over a tool.
TEST_F(SpoolerWindowTest, JobListIdsAndStatusBarAsLaidOut)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    writeConfig(kServer, tcpDevice("A", trv::test::refusedPort()));
    ArchiveSpec spec;
    // In the queue folder's order: January, December before, February; as
    // text ("01/05/24", "12/01/23", "02/03/24") they sort otherwise.
    for (const auto& [file, created] : {std::pair{"1.job", 1704448800}, {"2.job", 1701428400}, {"3.job", 1706954400}}) {
        spec.created = static_cast<uint64_t>(created);
        makeArchive(file, spec);
    }
    open();
    m_window->Show();
    m_window->Raise();
    EXPECT_EQ(m_window->FindWindow(10006), m_window->GetToolBar());
    EXPECT_NE(dynamic_cast<wxSplitterWindow*>(m_window->FindWindow(10007)), nullptr);
    EXPECT_EQ(m_window->FindWindow(10011), m_window->GetStatusBar());
    wxTreeCtrl* tree = m_window->getTree();
    tree->SelectItem(child(child(tree->GetRootItem(), 0), 0));
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }

    wxDataViewListCtrl* list = m_window->getJobList();
    struct expected {
        const char* title;
        int width; // 0: the toolkit's
        int minWidth;
        bool sortable;
        bool hidden;
    };
    const expected columns[] = {
        {"Name", 130, 130, true, false},   {"Progress", 0, 0, false, false}, {"Status", 130, 130, true, false},
        {"Owner", 150, 150, true, false},  {"Submitted", 130, 130, true, false}, {"Filename", 0, 0, false, true},
    };
    ASSERT_EQ(list->GetColumnCount(), 6u);
    for (unsigned c = 0; c < 6; ++c) {
        const wxDataViewColumn* column = list->GetColumn(c);
        const expected& e = columns[c];
        EXPECT_EQ(column->GetTitle(), e.title);
        if (e.width > 0 && c != 4) { // the last shown column takes the room left
            EXPECT_EQ(column->GetWidth(), e.width) << e.title;
        }
        if (e.minWidth > 0) {
            EXPECT_EQ(column->GetMinWidth(), e.minWidth) << e.title;
        }
        if (e.sortable) {
            EXPECT_TRUE(column->IsSortable()) << e.title;
        }
        EXPECT_EQ(column->IsReorderable(), !e.hidden) << e.title;
        EXPECT_EQ(column->IsHidden(), e.hidden) << e.title;
        EXPECT_TRUE(column->IsResizeable()) << e.title;
    }
    EXPECT_GE(list->GetColumn(4)->GetWidth(), 130);
    ASSERT_EQ(list->GetSortingColumn(), list->GetColumn(4));
    EXPECT_FALSE(list->GetSortingColumn()->IsSortOrderAscending());
    // Top to bottom on the screen: February, January, December.
    ASSERT_EQ(list->GetItemCount(), 3);
    std::vector<std::pair<int, int64_t>> shown;
    for (int r = 0; r < 3; ++r) {
        spooler::job j;
        ASSERT_TRUE(m_window->getSelectedDevice()->findJob(rowFile(r), j));
        shown.emplace_back(list->GetItemRect(list->RowToItem(r)).y, j.created);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown[0].second, 1706954400);
    EXPECT_EQ(shown[1].second, 1704448800);
    EXPECT_EQ(shown[2].second, 1701428400);

    // The mouse over the first tool.
    const wxString memory = m_window->GetStatusBar()->GetStatusText(0);
    ASSERT_TRUE(memory.StartsWith("Available memory: ")) << memory;
    wxToolBar* tools = m_window->GetToolBar();
    wxUIActionSimulator mouse;
    mouse.MouseMove(tools->ClientToScreen(wxPoint(tools->GetToolSize().x / 2 + 4, tools->GetSize().y / 2)));
    for (int i = 0; i < 30; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    EXPECT_EQ(m_window->GetStatusBar()->GetStatusText(0), memory);
}

// A job dragged with the mouse from the job list onto a folder of another
// device moves to that device's queue, into that folder.
TEST_F(SpoolerWindowTest, AJobDraggedOntoAFolderMovesThere)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const int dead = trv::test::refusedPort();
    writeConfig(kServer, tcpDevice("A", dead) + tcpDevice("B", dead));
    ArchiveSpec spec;
    const wxString dragged = makeArchive("1.job", spec);
    open();
    m_window->Show();
    m_window->Raise();
    wxTreeCtrl* tree = m_window->getTree();
    const wxTreeItemId failedOfB = child(child(tree->GetRootItem(), 1), 2);
    tree->SelectItem(child(child(tree->GetRootItem(), 0), 0));
    settle(20);
    wxDataViewListCtrl* list = m_window->getJobList();
    ASSERT_EQ(list->GetItemCount(), 1);
    const wxRect row = list->GetItemRect(list->RowToItem(0));
    const wxPoint from = list->GetMainWindow()->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2));
    wxRect target;
    ASSERT_TRUE(tree->GetBoundingRect(failedOfB, target, true));
    const wxPoint to = tree->ClientToScreen(target.GetPosition() + wxPoint(target.width / 2, target.height / 2));

    wxUIActionSimulator mouse;
    mouse.MouseMove(from);
    settle(5);
    mouse.MouseDown();
    settle(5);
    for (int step = 1; step <= 20; ++step) {
        mouse.MouseMove(from + (to - from) * step / 20);
        settle(3);
    }
    mouse.MouseUp();
    spooler::device* b = m_window->getCore().findDevice("B");
    ASSERT_TRUE(pumpUntil([&] {
        wxTheApp->Yield(true);
        return b->hasJob(dragged);
    }));
    spooler::job moved;
    ASSERT_TRUE(b->findJob(dragged, moved));
    EXPECT_EQ(moved.folder, "failed");
    EXPECT_EQ(moved.status, "send");
    EXPECT_FALSE(m_window->getCore().findDevice("A")->hasJob(dragged));
    settle(10);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(m_window->getSelectedJobRow(), -1);
    EXPECT_NE(readFile(configPath().parent_path() / "joblist.xml").find("<folder>failed</folder>"), std::string::npos);
}

// A drag that outlives its row: while the button is held, the job list is
// rebuilt (an upload arrives, the dragged job is deleted). The drop acts on
// the job the drag started with, found by its archive, or is refused with a
// message when that job is gone; the toolkit never asserts.
TEST_F(SpoolerWindowTest, ADragSurvivesTheListBeingRebuilt)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    const int dead = trv::test::refusedPort();
    writeConfig(kServer, tcpDevice("A", dead) + tcpDevice("B", dead));
    struct Case {
        const char* name;
        bool deleted; // the dragged job is deleted during the drag
    };
    for (const Case& c : {Case{"rebuilt", false}, Case{"deleted", true}}) {
        SCOPED_TRACE(c.name);
        for (auto& e : std::filesystem::directory_iterator(queueDir()))
            std::filesystem::remove(e.path());
        std::filesystem::remove(path("data") / "joblist.xml"); // the last case's moves
        const auto [first, dragged, last] = queueThree();
        m_told.clear();
        open();
        m_window->Show();
        m_window->Raise();
        wxTreeCtrl* tree = m_window->getTree();
        spooler::device* a = m_window->getCore().findDevice("A");
        spooler::device* b = m_window->getCore().findDevice("B");
        tree->SelectItem(child(child(tree->GetRootItem(), 0), 0));
        settle(20);
        wxDataViewListCtrl* list = m_window->getJobList();
        ASSERT_EQ(list->GetItemCount(), 3);
        int row = -1; // shown newest first: the dragged job in the middle
        for (int r = 0; r < 3; ++r)
            if (rowFile(r) == dragged)
                row = r;
        ASSERT_GE(row, 0);
        const wxRect rect = list->GetItemRect(list->RowToItem(row));
        const wxPoint from = list->GetMainWindow()->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2));
        wxRect target;
        ASSERT_TRUE(tree->GetBoundingRect(child(child(tree->GetRootItem(), 1), 2), target, true));
        const wxPoint to = tree->ClientToScreen(target.GetPosition() + wxPoint(target.width / 2, target.height / 2));

        // The mouse is driven from a timer: a drag may run an event loop of
        // its own until the button is released.
        ArchiveSpec spec;
        spec.created = 250;
        const wxString arrived = makeArchive("arrived.job", spec);
        wxUIActionSimulator mouse;
        std::vector<std::function<bool()>> steps;
        const auto act = [&](std::function<void()> f) { steps.push_back(once(std::move(f))); };
        act([&] { mouse.MouseMove(from); });
        act([&] { mouse.MouseDown(); });
        for (int step = 1; step <= 6; ++step)
            act([&, step] { mouse.MouseMove(from + (to - from) * step / 20); });
        // The list is rebuilt under the held button: a new job takes the
        // dragged job's row, and the dragged one is deleted or moves down.
        act([&] {
            m_window->getCore().offerArchive(arrived);
            if (c.deleted) {
                a->removeJob(dragged);
                std::filesystem::remove(dragged.utf8_string());
            }
            wxQueueEvent(m_window, new wxThreadEvent(wxEVT_THREAD, spooler::ID_JOB_PROGRESS));
        });
        for (int step = 7; step <= 20; ++step)
            act([&, step] { mouse.MouseMove(from + (to - from) * step / 20); });
        act([&] { mouse.MouseUp(); });
        ASSERT_TRUE(runScript(steps));
        // A refused drop slides back to the list (half a second): the
        // toolkit's drag must be over before its list goes.
        settle(150);

        EXPECT_TRUE(a->hasJob(first));
        EXPECT_TRUE(a->hasJob(last));
        EXPECT_TRUE(a->hasJob(arrived)) << "the row under the pointer was not the dragged job";
        if (c.deleted) {
            EXPECT_FALSE(a->hasJob(dragged));
            EXPECT_TRUE(b->getJobs().empty());
            EXPECT_EQ(m_told, std::vector<wxString>{TrelvicSpooler::kJobGoneText});
        } else {
            spooler::job moved;
            ASSERT_TRUE(b->findJob(dragged, moved));
            EXPECT_EQ(moved.folder, "failed");
            EXPECT_FALSE(a->hasJob(dragged));
            EXPECT_TRUE(m_told.empty());
        }
        EXPECT_EQ(list->GetItemCount(), 3);
        m_window->Destroy();
        m_window = nullptr;
        wxTheApp->ProcessIdle();
    }
}

// Observes the message boxes as they are shown for real: none is answered
// here; the test closes them with a key, as the operator would.
class ShownBoxes : public wxModalDialogHook {
public:
    ShownBoxes() { Register(); }
    ~ShownBoxes() override { Unregister(); }
    std::vector<wxString> messages;
    bool open = false;
    std::chrono::steady_clock::time_point openedAt;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        messages.push_back(box ? box->GetMessage() : dialog->GetTitle());
        open = true;
        openedAt = std::chrono::steady_clock::now();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { open = false; }
};

// A drag from the job list that ends in a drop the spooler cannot take.
struct HeldDragCase {
    const char* name;
    // The dragged job's archive is removed and a job for its device uploaded
    // while the button is held, and the drop lands on B › Current: the box
    // "no longer in the queue" is read for boxMs, and meanwhile another
    // upload arrives and a job finishes. Otherwise the drop lands on blank
    // space of the tree and A › Completed is clicked clickMs after it; with
    // onList the button is released over blank space of the list (no drop
    // target: the drag slides back and no drop runs) and the tree's root is
    // clicked.
    bool jobGone;
    int boxMs;
    int clickMs;
    bool onList = false;
};

void PrintTo(const HeldDragCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every road that changes the job list while the toolkit's drag holds one of
// its rows (until a refused drop has slid back, and while a message box of
// the drop is open): uploads, the progress and finished events, the drop's
// message box, the drag watch and a tree selection. A list replaced under the
// drag made the toolkit assert, and crashed after a click on another folder.
class SpoolerHeldDragTest : public SpoolerWindowTest, public ::testing::WithParamInterface<HeldDragCase> {};

TEST_P(SpoolerHeldDragTest, TheListChangesOnlyRowByRowUntilTheDragLetsGo)
{
    const HeldDragCase& c = GetParam();
    m_context.timing.passInterval = std::chrono::hours(1);
    const int dead = trv::test::refusedPort();
    writeConfig(kServer, tcpDevice("A", dead) + tcpDevice("B", dead));
    ArchiveSpec spec;
    // Two uploads for A, kept out of the queue folder until they are sent.
    std::vector<std::string> uploads;
    for (int i = 0; i < 2; ++i) {
        spec.created = 250 + i;
        const wxString made = makeArchive("upload" + std::to_string(i) + ".job", spec);
        uploads.push_back(readFile(made.utf8_string()));
        std::filesystem::remove(made.utf8_string());
    }
    const auto [first, dragged, last] = queueThree();
    spec.created = 50;
    spec.folder = "completed";
    spec.status = "Done";
    const wxString done = makeArchive("done.job", spec);
    ShownBoxes boxes;
    m_window = new TrelvicSpooler(nullptr, m_context); // every box for real
    m_window->Show();
    m_window->Raise();
    wxTreeCtrl* tree = m_window->getTree();
    const wxTreeItemId itemA = child(tree->GetRootItem(), 0);
    spooler::device* a = m_window->getCore().findDevice("A");
    spooler::device* b = m_window->getCore().findDevice("B");
    const int port = m_window->getCore().getServer()->getPort();
    const auto upload = [&](const std::string& bytes) {
        Client client(port);
        client.send(bytes);
        client.endSending();
        client.receiveAll();
    };
    tree->SelectItem(child(itemA, 0));
    settle(20);
    wxDataViewListCtrl* list = m_window->getJobList();
    ASSERT_EQ(list->GetItemCount(), 3);
    int row = -1;
    for (int r = 0; r < 3; ++r)
        if (rowFile(r) == dragged)
            row = r;
    ASSERT_GE(row, 0);
    const wxPoint from = rowOnScreen(row);
    wxPoint to = onScreen(child(child(tree->GetRootItem(), 1), 0));
    if (c.onList) {
        wxWindow* rows = list->GetMainWindow();
        to = rows->ClientToScreen(wxPoint(rows->GetClientSize().x / 2, rows->GetClientSize().y - 8));
    } else if (!c.jobGone) {
        const wxPoint blank(tree->GetClientSize().x / 2, tree->GetClientSize().y - 8);
        int flags = 0;
        ASSERT_FALSE(tree->HitTest(blank, flags).IsOk()) << "no blank space below the tree's items";
        to = tree->ClientToScreen(blank);
    }
    const wxTreeItemId clicked = c.onList ? tree->GetRootItem() : child(itemA, 1);

    wxUIActionSimulator mouse;
    std::vector<std::function<bool()>> steps;
    const auto act = [&](std::function<void()> f) { steps.push_back(once(std::move(f))); };
    const auto moveTo = [&](int step) { act([&, step] { mouse.MouseMove(from + (to - from) * step / 20); }); };
    act([&] { mouse.MouseMove(from); });
    act([&] { mouse.MouseDown(); });
    for (int step = 1; step <= 6; ++step)
        moveTo(step);
    if (c.jobGone) {
        // Under the held button: the dragged job's archive goes, an upload
        // arrives (its offer drops the vanished job) and the list shows it.
        act([&] {
            std::filesystem::remove(dragged.utf8_string());
            upload(uploads[0]);
        });
        steps.push_back([&] { return a->countJobs("current") == 3 && !a->hasJob(dragged) && list->GetItemCount() == 4; });
    }
    for (int step = 7; step <= 20; ++step)
        moveTo(step);
    // The steps run later, in runScript: what they note outlives the blocks
    // that add them.
    auto releasedAt = std::chrono::steady_clock::now();
    auto pressedAt = std::chrono::steady_clock::time_point();
    act([&] {
        mouse.MouseUp();
        releasedAt = std::chrono::steady_clock::now();
    });
    const auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
    };
    if (c.jobGone) {
        steps.push_back([&] { return boxes.open; });
        // While the box is open: another upload, a finished job's event and
        // a progress event.
        act([&] {
            upload(uploads[1]);
            wxQueueEvent(m_window, new wxThreadEvent(wxEVT_THREAD, spooler::ID_JOB_FINISHED));
            wxQueueEvent(m_window, new wxThreadEvent(wxEVT_THREAD, spooler::ID_JOB_PROGRESS));
        });
        steps.push_back([&] { return a->countJobs("current") == 4; });
        // The box is read, then closed with Return over it (it is shown
        // over the middle of the window); pressed again should the first
        // press come before the box took the keyboard.
        steps.push_back([&] {
            if (!boxes.open)
                return true;
            if (since(boxes.openedAt) >= c.boxMs && since(pressedAt) >= 500) {
                mouse.MouseMove(m_window->GetScreenRect().GetPosition() + m_window->GetSize() / 2);
                mouse.Char(WXK_RETURN);
                pressedAt = std::chrono::steady_clock::now();
            }
            return false;
        });
    } else {
        steps.push_back([&] {
            if (since(releasedAt) < c.clickMs)
                return false;
            mouse.MouseMove(onScreen(clicked));
            mouse.MouseClick();
            return true;
        });
    }
    ASSERT_TRUE(runScript(steps, c.jobGone ? 40 : 10));
    // The drag counts as over a second after the button is up and the drop
    // has returned; the list is then drawn anew.
    settle(200);

    EXPECT_TRUE(a->hasJob(first));
    EXPECT_TRUE(a->hasJob(last));
    EXPECT_TRUE(b->getJobs().empty());
    std::set<wxString> shown;
    for (int r = 0; r < list->GetItemCount(); ++r)
        shown.insert(rowFile(r));
    std::set<wxString> listed;
    if (c.jobGone) {
        EXPECT_FALSE(a->hasJob(dragged));
        EXPECT_EQ(boxes.messages, std::vector<wxString>{TrelvicSpooler::kJobGoneText});
        for (const spooler::job& j : a->getJobs())
            if (j.folder == "current")
                listed.insert(j.file);
        EXPECT_EQ(listed.size(), 4u);
    } else {
        EXPECT_TRUE(a->hasJob(dragged));
        EXPECT_TRUE(boxes.messages.empty());
        EXPECT_EQ(tree->GetSelection(), clicked);
        if (!c.onList)
            listed.insert(done);
    }
    EXPECT_EQ(shown, listed);
    EXPECT_EQ(static_cast<size_t>(list->GetItemCount()), listed.size());
}

INSTANTIATE_TEST_SUITE_P(Drops, SpoolerHeldDragTest,
                         ::testing::Values(HeldDragCase{"goneJobBoxReadFor2s", true, 2000, 0},
                                           HeldDragCase{"goneJobBoxClosedAt100ms", true, 100, 0},
                                           HeldDragCase{"refusedThenFolderClickedAt100ms", false, 0, 100},
                                           HeldDragCase{"refusedThenFolderClickedAt700ms", false, 0, 700},
                                           HeldDragCase{"slidBackThenRootClickedAt100ms", false, 0, 100, true}),
                         [](const ::testing::TestParamInfo<HeldDragCase>& info) { return info.param.name; });

// A poll waits for a network cutter that takes no connection (many seconds)
// on its connection's own thread: meanwhile the window answers at once and
// another client's upload is cut as fast as without the poll.
TEST_F(SpoolerWindowTest, APollOfASilentCutterFreezesNeitherTheWindowNorTheQueue)
{
    SilentCutter silent;
    FakeTcpCutter cutter;
    writeConfig(kServer, tcpDevice("Silent", silent.port()) + tcpDevice("A", cutter.port()));
    // Two uploads of a job for A, made before anything is timed.
    std::vector<std::pair<std::string, std::string>> uploads; // archive bytes, cut data
    for (const char* n : {"1", "2"}) {
        ArchiveSpec spec;
        spec.data = std::string("IN;PU0,0;PD") + n + ";";
        const wxString made = makeArchive(std::string(n) + ".zip", spec);
        uploads.emplace_back(readFile(made.utf8_string()), spec.data);
        std::filesystem::remove(made.utf8_string());
    }
    open();
    const int port = m_window->getCore().getServer()->getPort();
    // The window's answer time: events posted every 10 ms, timed until they run.
    std::atomic<bool> measuring{true};
    // Milliseconds each took; shared: it outlives events still queued.
    auto answers = std::make_shared<std::vector<long>>();
    std::thread poster([&] {
        while (measuring) {
            const auto posted = std::chrono::steady_clock::now();
            m_window->CallAfter([answers, posted] {
                answers->push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - posted)
                                                         .count()));
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto pumpFor = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    // How long until the cutter has the upload's cut data.
    const auto uploadTime = [&](const std::pair<std::string, std::string>& upload) {
        const size_t before = cutter.received().size();
        const auto start = std::chrono::steady_clock::now();
        Client client(port);
        client.send(upload.first);
        client.endSending();
        EXPECT_TRUE(pumpFor([&] { return cutter.received().size() >= before + upload.second.size(); },
                            std::chrono::seconds(30)));
        return std::chrono::steady_clock::now() - start;
    };
    const auto alone = uploadTime(uploads[0]);

    const std::string query = "Silent##OI;";
    Client polling(port);
    polling.send("POLL" + le(static_cast<int32_t>(query.size())) + query);
    polling.endSending();
    auto answer = std::async(std::launch::async, [&] { return polling.receiveAll(30000); });
    pumpFor([] { return false; }, std::chrono::seconds(1)); // the poll is waiting for its cutter
    const auto withPoll = uploadTime(uploads[1]);
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the poll should still wait for its cutter";
    EXPECT_LT(withPoll, alone + std::chrono::seconds(2));

    // The cutter refuses from now on: the poll's answer is the empty one.
    silent.close();
    ASSERT_TRUE(pumpFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                        std::chrono::seconds(30)));
    measuring = false;
    poster.join();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(answer.get(), le(0));
    // Held by the poll, the window answered after 15 s. The machine's own
    // scheduling may delay this thread now and then on a busy machine: the
    // bound is on nearly all of the events, and on the slowest one loosely.
    ASSERT_GT(answers->size(), 20u);
    std::vector<long> ms = *answers;
    std::sort(ms.begin(), ms.end());
    EXPECT_LT(ms[ms.size() * 95 / 100], 100) << "ms the window took to answer 95 % of the events";
    EXPECT_LT(ms.back(), 1000) << "ms the window took to answer an event";
}

// Job pictures: one of 20,000 x 20,000 pixels (a small file) is read no
// further than its header and not shown; a picture larger than the preview
// is shown scaled down to fit it.
TEST_F(SpoolerWindowTest, JobPicturesAreBoundedAndFitThePreview)
{
    m_context.timing.passInterval = std::chrono::hours(1);
    writeConfig(kServer, tcpDevice("A", trv::test::refusedPort()));
    ArchiveSpec spec;
    spec.preview = hugePng(20000, 20000);
    ASSERT_LT(spec.preview.size(), 1u << 20);
    const wxString huge = makeArchive("huge.job", spec);
    spec.preview = png(1000, 400);
    const wxString large = makeArchive("large.job", spec);
    open();
    m_window->getTree()->SelectItem(child(child(m_window->getTree()->GetRootItem(), 0), 0));
    const long before = residentBytes();
    m_window->showPreview(huge);
    EXPECT_FALSE(m_window->getPreview()->GetBitmap().IsOk());
    EXPECT_LT(residentBytes() - before, 100l << 20) << "bytes more after the huge picture";
    m_window->showPreview(large);
    const wxBitmap shown = m_window->getPreview()->GetBitmap();
    ASSERT_TRUE(shown.IsOk());
    EXPECT_EQ(shown.GetWidth(), 322);
    EXPECT_NEAR(shown.GetHeight(), 129, 1);
    EXPECT_EQ(m_window->getPreview()->GetSize(), wxSize(322, 258));
}

// OK without a change in the spooler's two setup dialogs, opened through
// the window's commands and clicked with the mouse, over elements as older
// versions and other hands wrote them: every key of the settings file keeps
// its text, and the device thread runs the cutter as before.
struct SpoolerOkRow {
    const char* name;
    int command;
    const char* device; // the element (named "Cutter") selected first
};

void PrintTo(const SpoolerOkRow& row, std::ostream* os)
{
    *os << row.name;
}

class SpoolerOkWithoutAChange : public SpoolerWindowTest, public ::testing::WithParamInterface<SpoolerOkRow> {
protected:
    void SetUp() override
    {
        SpoolerWindowTest::SetUp();
        ports = std::make_unique<trv::test::PortTree>(path("ports"));
        spooler::dlg_setupdevice::setPortListSources(&ports->sources, &ports->usb);
    }
    void TearDown() override
    {
        spooler::dlg_setupdevice::setPortListSources(nullptr, nullptr);
        SpoolerWindowTest::TearDown();
    }
    // Every element's text by its path ("device Cutter/Baud"), the window's
    // own geometry left out.
    std::map<std::string, std::string> entries()
    {
        std::map<std::string, std::string> out;
        wxXmlDocument file;
        if (!file.Load(wxString::FromUTF8(configPath().string())) || !file.GetRoot())
            return out;
        for (wxXmlNode* n = file.GetRoot()->GetChildren(); n; n = n->GetNext()) {
            if (n->GetType() != wxXML_ELEMENT_NODE)
                continue;
            if (n->GetName() != "device") {
                out[n->GetName().utf8_string()] = n->GetNodeContent().utf8_string();
                continue;
            }
            const std::string prefix = "device " + n->GetAttribute("name").utf8_string() + "/";
            for (wxXmlNode* k = n->GetChildren(); k; k = k->GetNext())
                if (k->GetType() == wxXML_ELEMENT_NODE)
                    out[prefix + k->GetName().utf8_string()] = k->GetNodeContent().utf8_string();
        }
        return out;
    }
    // The cutter's settings as its device thread reads them.
    std::string inEffect()
    {
        spooler::deviceSettings s = spooler::deviceSettings::forThread();
        spooler::cSpoolerConfig(wxString::FromUTF8(configPath().string())).readDevice("Cutter", s);
        std::ostringstream out;
        out << s.portName << " type " << s.deviceType << " " << s.baud << " " << s.parity << s.databits << s.stopbits
            << " handshake " << s.handshake << " windows " << s.useWindowsSetting << " lines " << (s.dtr != 0)
            << (s.dsr != 0) << (s.rts != 0) << (s.cts != 0) << " usb " << s.vendorId << ":" << s.productId << " "
            << s.inPipe << "/" << s.outPipe;
        if (s.portName == "TCP/IP") // the only port that goes to the address
            out << " tcp " << s.tcpIp << ":" << s.tcpPort;
        return out.str();
    }
    std::unique_ptr<trv::test::PortTree> ports;
};

TEST_P(SpoolerOkWithoutAChange, LeavesTheSettingsFileAsItWas)
{
    const SpoolerOkRow& row = GetParam();
    writeConfig(std::string(kServer) + "<buffersize>4096</buffersize><daysuntildelete>7</daysuntildelete>"
                                       "<barcodefolder>/srv/Barcodes Müller</barcodefolder>\n",
                std::string("  <device name=\"Cutter\">") + row.device + "</device>\n");
    open();
    settle(10);
    const auto before = entries();
    const std::string threadBefore = inEffect();
    m_window->getTree()->SelectItem(child(m_window->getTree()->GetRootItem(), 0));
    DialogScript script;
    int okClicked = 0;
    script.act = [&](wxDialog& d) {
        wxWindow* ok = d.FindWindow(wxID_OK);
        ASSERT_NE(ok, nullptr);
        d.Raise();
        trv::test::settle();
        ASSERT_TRUE(trv::test::clickOn(*ok));
        for (int i = 0; i < 500 && d.IsModal(); ++i)
            trv::test::settle(10);
        okClicked += d.IsModal() ? 0 : 1;
    };
    command(row.command);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(okClicked, 1);
    const auto after = entries();
    for (const auto& [key, value] : before) {
        const auto it = after.find(key);
        EXPECT_TRUE(it != after.end() && it->second == value)
            << key << ": " << value << " became " << (it == after.end() ? "<gone>" : it->second);
    }
    EXPECT_EQ(inEffect(), threadBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SpoolerOkWithoutAChange,
    ::testing::Values(
        // An older version's element: no handshake, modem lines or pipes.
        SpoolerOkRow{"OldSerialDevice", spooler::ID_CONFIGURE_DEVICE,
                     "<PortName>/dev/ttyS0</PortName><DeviceType>1</DeviceType><Baud>19200</Baud>"},
        // A serial port whose line the system sets, a baud rate and a
        // handshake that no entry shows.
        SpoolerOkRow{"SerialWithoutLineSettings", spooler::ID_CONFIGURE_DEVICE,
                     "<PortName>/dev/ttyS0</PortName><DeviceType>3</DeviceType><Baud>14400</Baud><Parity>2</Parity>"
                     "<Databit>7</Databit><Stopbit>2</Stopbit><Hardware>5</Hardware>"
                     "<UseWindowsSetting>0</UseWindowsSetting><PlotterName></PlotterName><DTR>0</DTR><DSR>1</DSR>"
                     "<RTS>0</RTS><CTS>1</CTS><VendorID>0</VendorID><ProductID>0</ProductID><inPipe>129</inPipe>"
                     "<outPipe>1</outPipe><TcpIp>127.0.0.1</TcpIp><TcpPort>9100</TcpPort>"},
        SpoolerOkRow{"SummaUnit", spooler::ID_CONFIGURE_DEVICE,
                     "<PortName>Summa-USB 2</PortName><DeviceType>2</DeviceType><inPipe>130</inPipe>"
                     "<outPipe>2</outPipe>"},
        SpoolerOkRow{"NetworkCutter", spooler::ID_CONFIGURE_DEVICE,
                     "<PortName>TCP/IP</PortName><DeviceType>6</DeviceType><TcpIp>10.0.0.7</TcpIp>"
                     "<TcpPort>9101</TcpPort>"},
        SpoolerOkRow{"Spooler", spooler::ID_CONFIGURE_SPOOLER,
                     "<PortName>TCP/IP</PortName><DeviceType>6</DeviceType><TcpIp>10.0.0.7</TcpIp>"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

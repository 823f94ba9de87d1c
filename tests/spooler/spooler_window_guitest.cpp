// The spooler's window over real devices: the tree's labels and counts, the
// job list of a folder, and quitting while a cutter is fed.
#include "spooler/trelvic_spooler.h"

#include "tests/spooler/spooler_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/stdpaths.h>
#include <wx/treectrl.h>

#include <set>

namespace {

using spooler::TrelvicSpooler;
using trv::test::FakeTcpCutter;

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

} // namespace

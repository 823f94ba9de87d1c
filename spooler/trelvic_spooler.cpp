#include "spooler/trelvic_spooler.h"

#include "model/xml.h"
#include "platform/native_dialog.h"
#include "spooler/dlg_setupdevice.h"
#include "spooler/dlg_setupspooler.h"

#include <wx/busyinfo.h>
#include <wx/dnd.h>
#include <wx/dataview.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/generic/statbmpg.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/socket.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stdpaths.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>

namespace spooler {

namespace {

// The hidden "Filename" column: the archive of the row's job.
constexpr unsigned kFileColumn = 5;
constexpr unsigned kSubmittedColumn = 4;

constexpr int kPreviewWidth = 322;
constexpr int kPreviewHeight = 258;

constexpr int kCleanupPeriodMs = 1800000;
// How often a drag from the job list looks at the mouse button, and how long
// after the button is up it counts as ended.
constexpr int kDragWatchMs = 100;
constexpr int kDragSettleMs = 1000;

struct folderItem {
    const char* word;  // the folder word of the jobs
    const char* label; // the tree label
    int picture;
};
const folderItem kFolders[] = {
    {"current", "Current", 0},
    {"completed", "Completed", 2},
    {"failed", "Failed", 3},
};

// The name a device item stands for: its label before the " @ " that joins
// the port to it (a name may hold an "@" of its own). Compared as shown
// (sameDeviceName): trailing blanks do not count.
wxString deviceNameOf(const wxString& label)
{
    const size_t joint = label.rfind(" @ ");
    return joint == wxString::npos ? label : label.substr(0, joint);
}

// Job archive paths dropped on the device tree.
class jobDropTarget : public wxTextDropTarget {
public:
    explicit jobDropTarget(TrelvicSpooler* frame) : m_frame(frame) {}
    bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override
    {
        const bool taken = m_frame->dropJob(wxPoint(x, y), text);
        // After the toolkit has finished the drop.
        m_frame->CallAfter(&TrelvicSpooler::endJobDrag);
        return taken;
    }

private:
    TrelvicSpooler* m_frame;
};

// The job list's rows. Each row's item data holds its job's `created`: the
// "Submitted" column sorts by that time, not by its text (the locale's date
// text does not sort by date).
class jobListStore : public wxDataViewListStore {
public:
    int Compare(const wxDataViewItem& a, const wxDataViewItem& b, unsigned column, bool ascending) const override
    {
        if (column != kSubmittedColumn) // by value, then by row
            return wxDataViewModel::Compare(a, b, column, ascending);
        const auto createdA = static_cast<int64_t>(GetItemData(a));
        const auto createdB = static_cast<int64_t>(GetItemData(b));
        if (createdA != createdB)
            return (createdA < createdB) == ascending ? -1 : 1;
        // Equal times keep the queue's order.
        return ascending ? int(GetRow(a)) - int(GetRow(b)) : int(GetRow(b)) - int(GetRow(a));
    }
};

// A row of the job list for a job, showing status as its status.
wxVector<wxVariant> rowValues(const job& j, const wxString& status)
{
    wxVector<wxVariant> values;
    values.push_back(wxVariant(j.name));
    values.push_back(wxVariant(static_cast<long>(j.progress)));
    values.push_back(wxVariant(status));
    values.push_back(wxVariant(j.user + " @ " + j.host));
    values.push_back(wxVariant(TrelvicSpooler::submittedText(j.created)));
    values.push_back(wxVariant(j.file));
    return values;
}

bool isFolderLabel(const wxString& label)
{
    return label.Contains("Current") || label.Contains("Completed") || label.Contains("Failed");
}

} // namespace

wxString getResourceFolder()
{
    // The suite's installed tree: <prefix>/bin/Trelvic_Spooler beside
    // <prefix>/share/Trelvic2/res.pkg, whatever this program is called.
    return wxStandardPaths::Get().GetInstallPrefix() + "/share/Trelvic2/";
}

wxString getPluginsFolder()
{
    return wxStandardPaths::Get().GetInstallPrefix() + "/lib/Trelvic2";
}

namespace {

// The width and height in a PNG's header (its first 24 bytes: the signature
// and the IHDR chunk, which comes first), read from in and put back. False
// when it is no PNG.
bool pngSize(wxInputStream& in, uint32_t& width, uint32_t& height)
{
    unsigned char head[24];
    in.Read(head, sizeof head);
    const size_t got = in.LastRead();
    in.Ungetch(head, got);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got < sizeof head || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const auto big = [&](int at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    width = big(16);
    height = big(20);
    return true;
}

wxImage loadPackageImage(const wxString& name, const wxString& package)
{
    const bool resources = package.empty();
    wxImage image;
    uint32_t width = 0, height = 0;
    bool tooLarge = false;
    {
        wxLogNull quiet;
        trv::xml store;
        store.openArchive(resources ? getResourceFolder() + "res.pkg" : package, "*.png");
        if (wxInputStream* in = store.openArchiveFile(resources ? "gfx/" + name : name)) {
            tooLarge = pngSize(*in, width, height) && static_cast<long long>(width) * height > kMaxPicturePixels;
            if (!tooLarge)
                image.LoadFile(*in, wxBITMAP_TYPE_PNG);
        }
        store.closeArchive();
    }
    if (tooLarge)
        wxLogMessage("%s of %s is a picture of %u x %u pixels; not shown", name, package, width, height);
    return image;
}

} // namespace

wxBitmap loadPackageBitmap(const wxString& name, const wxString& package)
{
    const wxImage image = loadPackageImage(name, package);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

TrelvicSpooler::TrelvicSpooler(wxWindow* parent, const deviceContext& context, cSpoolerCore::messageSink tell)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE),
      m_tell(std::move(tell)), m_cleanupTimer(this, ID_CLEANUP_TIMER)
{
    m_imageList = std::make_unique<wxImageList>(16, 16, true);
    for (const char* picture : {"device.png", "printer.png", "completed.png", "error.png"}) {
        wxBitmap b = loadPackageBitmap(picture);
        if (!b.IsOk() || b.GetWidth() != 16 || b.GetHeight() != 16)
            b = wxBitmap(wxImage(b.IsOk() ? b.ConvertToImage() : wxImage(16, 16)).Rescale(16, 16));
        m_imageList->Add(b);
    }
    createControls();

    m_core = std::make_unique<cSpoolerCore>(this, context, [this](const wxString& text) { this->tell(text); });
    // The server's requests are served off this thread; what they change in
    // the spooler comes back here.
    m_core->enableServer([this](std::function<void()> work) { CallAfter(std::move(work)); });
    m_core->start(); // reads the keys and starts the server
    updateTitle();
    showServerState();
    loadDevices();
    reloadQueue();
    buildTree();
    deleteOldJobs();
    m_cleanupTimer.Start(kCleanupPeriodMs);

    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    const spoolerSettings& s = m_core->getSettings();
    if (s.xsize != 0 || s.ysize != 0) {
        Move(static_cast<int>(s.xpos), static_cast<int>(s.ypos));
        SetSize(static_cast<int>(s.xsize), static_cast<int>(s.ysize));
    } else {
        Centre(wxBOTH);
    }
    refreshViews();

    Bind(wxEVT_TREE_SEL_CHANGED, &TrelvicSpooler::OnTreeSelChanged, this, ID_DEVICE_TREE);
    Bind(wxEVT_THREAD, &TrelvicSpooler::OnJobProgress, this, ID_JOB_PROGRESS);
    Bind(wxEVT_THREAD, &TrelvicSpooler::OnJobFinished, this, ID_JOB_FINISHED);
    Bind(wxEVT_TIMER, &TrelvicSpooler::OnCleanupTimer, this, ID_CLEANUP_TIMER);
    m_dragWatch.Bind(wxEVT_TIMER, &TrelvicSpooler::OnDragWatch, this);
    m_endTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { endOnSignal(); });
    Bind(wxEVT_MENU, &TrelvicSpooler::OnCommand, this, wxID_EXIT);
    Bind(wxEVT_MENU, &TrelvicSpooler::OnCommand, this, ID_REFRESH);
    for (int id : {ID_ADD_MACHINE, ID_CONFIGURE_SPOOLER, ID_BARCODE_SERVER, ID_SEND_JOB, ID_DELETE_JOB, ID_REMOVE_DEVICE,
                   ID_CONFIGURE_DEVICE, ID_DELETE_ALL_JOBS})
        Bind(wxEVT_MENU, &TrelvicSpooler::OnCommand, this, id);
    Bind(wxEVT_MENU, &TrelvicSpooler::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &TrelvicSpooler::OnJobSelected, this, ID_JOB_LIST);
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &TrelvicSpooler::OnJobContextMenu, this, ID_JOB_LIST);
    Bind(wxEVT_DATAVIEW_ITEM_BEGIN_DRAG, &TrelvicSpooler::OnJobBeginDrag, this, ID_JOB_LIST);
    Bind(wxEVT_TREE_ITEM_MENU, &TrelvicSpooler::OnTreeItemMenu, this, ID_DEVICE_TREE);
    Bind(wxEVT_CLOSE_WINDOW, &TrelvicSpooler::OnClose, this);
}

TrelvicSpooler::~TrelvicSpooler()
{
    m_endTimer.Stop();
    m_cleanupTimer.Stop();
    m_dragWatch.Stop();
    // Stops any device still running (a window destroyed without closing).
    m_core.reset();
}

void TrelvicSpooler::tell(const wxString& text)
{
    if (m_tell)
        m_tell(text);
    else
        wxMessageBox(text, "Trelvic Spooler", wxOK, this);
}

void TrelvicSpooler::createControls()
{
    const wxBitmap appIcon = loadPackageBitmap("app.png");
    if (appIcon.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(appIcon);
        SetIcon(icon);
    }

    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_ADD_MACHINE, "Add new machine");
    file->Append(ID_CONFIGURE_SPOOLER, "Configure spooler");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "Quit");
    bar->Append(file, "File");
    auto* view = new wxMenu;
    view->Append(ID_REFRESH, "Refresh");
    bar->Append(view, "View");
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, wxString());
    bar->Append(help, "Help");
    SetMenuBar(bar);

    wxToolBar* tools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, ID_TOOLBAR);
    tools->AddTool(ID_ADD_MACHINE, wxString(), loadPackageBitmap("add.png"), "Add new machine");
    tools->AddTool(ID_CONFIGURE_SPOOLER, wxString(), loadPackageBitmap("configure.png"), "Configure spooler");
    tools->AddSeparator();
    tools->AddTool(ID_BARCODE_SERVER, wxString(), loadPackageBitmap("barcode.png"), "Start Summa Barcode-server.",
                   wxITEM_CHECK);
    tools->EnableTool(ID_BARCODE_SERVER, false);
    tools->Realize();

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* splitter = new wxSplitterWindow(this, ID_SPLITTER, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxNO_BORDER,
                                          "splitter");
    splitter->SetMinimumPaneSize(200);
    SetBackgroundColour(tools->GetBackgroundColour());
    m_tree = new wxTreeCtrl(splitter, ID_DEVICE_TREE, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS);
    m_tree->SetDropTarget(new jobDropTarget(this));
    m_jobList = new wxDataViewListCtrl(splitter, ID_JOB_LIST, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    auto* store = new jobListStore;
    m_jobList->AssociateModel(store);
    store->DecRef();
    m_jobList->SetMinSize(wxSize(640, -1));
    // A job dragged onto a folder of the device tree moves there (OnJobBeginDrag).
    m_jobList->EnableDragSource(wxDF_TEXT);
    splitter->SplitVertically(m_tree, m_jobList, 50);
    sizer->Add(splitter, 100, wxEXPAND | wxALL, 2);

    struct columnSpec {
        const char* title;
        bool progress;
        int width; // wxCOL_WIDTH_DEFAULT: the toolkit's
        int minWidth;
        int flags;
    };
    constexpr int kMoves = wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE;
    constexpr int kSorts = kMoves | wxDATAVIEW_COL_SORTABLE;
    static const columnSpec columns[] = {
        {"Name", false, 130, 130, kSorts},
        {"Progress", true, wxCOL_WIDTH_DEFAULT, 0, kMoves},
        {"Status", false, 130, 130, kSorts},
        {"Owner", false, 150, 150, kSorts},
        {"Submitted", false, 130, 130, kSorts},
        {"Filename", false, wxCOL_WIDTH_DEFAULT, 0, wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_HIDDEN},
    };
    for (const columnSpec& c : columns) {
        wxDataViewColumn* column =
            c.progress ? m_jobList->AppendProgressColumn(c.title, wxDATAVIEW_CELL_INERT, c.width, wxALIGN_LEFT,
                                                         wxDATAVIEW_COL_RESIZABLE)
                       : m_jobList->AppendTextColumn(c.title, wxDATAVIEW_CELL_INERT, c.width, wxALIGN_LEFT,
                                                     wxDATAVIEW_COL_RESIZABLE);
        column->SetFlags(c.flags);
        if (c.minWidth > 0)
            column->SetMinWidth(c.minWidth);
    }
    // Newest first.
    m_jobList->GetColumn(kSubmittedColumn)->SetSortOrder(false);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(panelSizer);
    auto* preview = new wxGenericStaticBitmap(panel, ID_PREVIEW, loadPackageBitmap("preview.png"), wxDefaultPosition,
                                              wxSize(kPreviewWidth, kPreviewHeight), wxBORDER_SIMPLE);
    preview->SetMinSize(wxSize(kPreviewWidth, kPreviewHeight));
    m_preview = preview;
    panelSizer->Add(preview, 0, wxALL, 2);
    auto* notebook = new wxNotebook(panel, wxID_ANY);
    auto addPage = [&](const char* title, int firstId, std::initializer_list<const char*> labels) {
        auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, page, " ");
        int id = firstId;
        for (const char* label : labels)
            box->Add(new wxStaticText(box->GetStaticBox(), id++, label, wxDefaultPosition, wxSize(300, -1),
                                      wxST_ELLIPSIZE_END));
        page->SetSizer(box);
        notebook->AddPage(page, title, false);
    };
    addPage("Information", ID_INFO_DIMENSIONS, {"Dimensions:", "Copies:", "Name:", "Owner:", "Host:", "Date:"});
    addPage("Job-information", ID_INFO_JOB_DATE,
            {"Job date:", "Customer name:", "Vinyl specs:", "Treatment:", "Materials:", "Time required:", "Other:"});
    panelSizer->Add(notebook, 0, wxEXPAND | wxALL, 2);
    sizer->Add(panel, 0, wxALL, 2);
    SetSizer(sizer);

    // Field 0: the free memory when the window was made; field 1: a job
    // server that does not listen.
    auto* status = new wxStatusBar(this, ID_STATUSBAR, wxSTB_SIZEGRIP | wxNO_BORDER);
    const int widths[] = {-1, -2};
    status->SetFieldsCount(2, widths);
    const wxMemorySize memory = wxGetFreeMemory();
    if (memory != -1)
        status->SetStatusText(wxString::Format("Available memory: %s bytes", memory.ToString()));
    SetStatusBar(status);
    // The tools have no long help: hovering one would blank the memory text.
    SetStatusBarPane(-1);
}

// ------------------------------------------------------------------ forwarding

void TrelvicSpooler::loadConfig()
{
    m_core->loadConfig();
    updateTitle();
    showServerState();
}

void TrelvicSpooler::showServerState()
{
    // The log has the line too; here the operator sees it once, until the
    // server listens again.
    const jobServer* server = m_core->getServer();
    const bool down = server && !server->isListening();
    GetStatusBar()->SetStatusText(down ? "Not listening: " + server->error() : wxString(), 1);
}

void TrelvicSpooler::loadDevices()
{
    m_core->loadDevices();
    m_selectedDevice = nullptr;
}

void TrelvicSpooler::reloadQueue()
{
    m_core->reloadQueue();
}

void TrelvicSpooler::deleteOldJobs()
{
    if (m_core->deleteOldJobs(static_cast<int64_t>(std::time(nullptr))))
        QueueEvent(new wxThreadEvent(wxEVT_THREAD, ID_JOB_PROGRESS));
}

// ------------------------------------------------------------------ views

void TrelvicSpooler::updateTitle()
{
    wxIPV4address address;
    address.Hostname(wxGetFullHostName());
    wxString title = wxString::Format("Trelvic Spooler @ %s (%s) : %s", wxGetHostName(), address.IPAddress(),
                                      m_core->getSettings().listenPort);
    if (m_core->getServer() && !m_core->getServer()->isListening())
        title += " (not listening)";
    SetTitle(title);
}

void TrelvicSpooler::buildTree()
{
    m_tree->DeleteAllItems();
    m_selectedItem = wxTreeItemId();
    m_tree->SetImageList(m_imageList.get());
    const wxTreeItemId root = m_tree->AddRoot("Devices", 0);
    for (const device* dev : m_core->getDevices()) {
        const wxTreeItemId item = m_tree->AppendItem(root, dev->getName() + " @ " + dev->getPortName(), 1);
        for (const folderItem& f : kFolders)
            m_tree->AppendItem(item, f.label, f.picture);
    }
    m_strandedItems.clear();
    m_selectedStranded.clear();
    refreshStranded();
    m_tree->ExpandAll();
}

wxString TrelvicSpooler::strandedLabel(const wxString& cutter, size_t count)
{
    // Short enough for the tree's pane; the log says the rest.
    return wxString::Format("%s: not set up (%zu)", cutter, count);
}

void TrelvicSpooler::refreshStranded()
{
    const wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk())
        return;
    // One item per cutter, after the devices.
    std::vector<std::pair<wxString, size_t>> counts;
    for (const cSpoolerCore::strandedJob& s : m_core->getStranded()) {
        auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == s.cutter; });
        if (at == counts.end())
            counts.emplace_back(s.cutter, 1);
        else
            ++at->second;
    }
    for (const auto& [cutter, count] : counts) {
        auto at = std::find_if(m_strandedItems.begin(), m_strandedItems.end(),
                               [&](const auto& i) { return i.first == cutter; });
        if (at == m_strandedItems.end()) {
            m_strandedItems.emplace_back(cutter, m_tree->AppendItem(root, strandedLabel(cutter, count), 3));
            continue;
        }
        m_tree->SetItemText(at->second, strandedLabel(cutter, count));
    }
    for (auto it = m_strandedItems.begin(); it != m_strandedItems.end();) {
        const wxString cutter = it->first;
        if (std::any_of(counts.begin(), counts.end(), [&](const auto& c) { return c.first == cutter; })) {
            ++it;
            continue;
        }
        const wxTreeItemId item = it->second;
        it = m_strandedItems.erase(it);
        if (m_selectedItem.IsOk() && m_selectedItem == item) {
            m_selectedItem = wxTreeItemId();
            m_selectedStranded.clear();
        }
        m_tree->Delete(item);
    }
}

wxString TrelvicSpooler::strandedCutterOf(const wxTreeItemId& item) const
{
    for (const auto& [cutter, id] : m_strandedItems)
        if (item.IsOk() && id == item)
            return cutter;
    return wxString();
}

void TrelvicSpooler::refreshTree()
{
    const wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk())
        return;
    for (const device* dev : m_core->getDevices()) {
        wxTreeItemIdValue cookie;
        wxTreeItemId item = m_tree->GetFirstChild(root, cookie);
        while (item.IsOk() && !sameDeviceName(deviceNameOf(m_tree->GetItemText(item)), dev->getName()))
            item = m_tree->GetNextChild(root, cookie);
        if (!item.IsOk())
            continue;
        wxTreeItemIdValue folderCookie;
        wxTreeItemId folder = m_tree->GetFirstChild(item, folderCookie);
        for (const folderItem& f : kFolders) {
            if (!folder.IsOk())
                break;
            const long n = dev->countJobs(f.word);
            m_tree->SetItemText(folder, n < 1 ? wxString(f.label) : wxString::Format("%s (%ld)", f.label, n));
            m_tree->SetItemBold(folder, n >= 1);
            folder = m_tree->GetNextChild(item, folderCookie);
        }
    }
    refreshStranded();
}

wxString TrelvicSpooler::submittedText(int64_t created)
{
    if (created == -1)
        return wxString();
    return wxDateTime(static_cast<time_t>(created)).Format("%x %X");
}

void TrelvicSpooler::refreshJobList()
{
    if (!m_selectedDevice && !m_selectedStranded.empty()) {
        // Jobs that wait for a cutter the spooler does not have: shown as
        // their archives and the job list say, for the operator to see.
        std::vector<jobRow> table;
        for (const cSpoolerCore::strandedJob& s : m_core->getStranded()) {
            if (s.cutter != m_selectedStranded)
                continue;
            jobRow row;
            row.values = rowValues(s.record, s.record.status);
            row.created = static_cast<wxUIntPtr>(s.record.created);
            table.push_back(std::move(row));
        }
        showJobRows(table);
        return;
    }
    if (!m_selectedDevice || !m_selectedItem.IsOk()) {
        // Rows left by a drag that has ended, or of devices made anew.
        showJobRows({});
        return;
    }
    const wxString key = lowerCase(m_tree->GetItemText(m_selectedItem)).BeforeFirst('(').Strip(wxString::trailing);
    std::vector<jobRow> table;
    // The job the worker has taken or sends is shown as such: commands on
    // the first let it go, on the second they are refused.
    const wxString waiting = m_selectedDevice->getWaitingFile();
    const wxString sending = m_selectedDevice->getSendingFile();
    m_selectedDevice->visitJobs([&](const job& j) {
        if (j.folder != key)
            return;
        wxString status = j.status;
        if (!waiting.empty() && j.file == waiting)
            status = kWaitingText;
        else if (!sending.empty() && j.file == sending)
            status = kSendingText;
        jobRow row;
        row.values = rowValues(j, status);
        row.created = static_cast<wxUIntPtr>(j.created);
        table.push_back(std::move(row));
    });
    showJobRows(table);
}

void TrelvicSpooler::showJobRows(const std::vector<jobRow>& table)
{
    const int rows = m_jobList->GetItemCount();
    // Sets the values of row r that differ from the table's row t; true when
    // its sort key changed.
    const auto update = [&](int r, size_t t) {
        for (unsigned c = 0; c < kFileColumn; ++c) {
            wxVariant shown;
            m_jobList->GetValue(shown, static_cast<unsigned>(r), c);
            if (shown != table[t].values[c])
                m_jobList->SetValue(table[t].values[c], static_cast<unsigned>(r), c);
        }
        const wxDataViewItem item = m_jobList->RowToItem(r);
        if (m_jobList->GetItemData(item) == table[t].created)
            return false;
        m_jobList->SetItemData(item, table[t].created);
        return true;
    };
    const auto fileOf = [&](size_t t) { return table[t].values[kFileColumn].GetString(); };
    if (m_dragging) {
        // A drag from the list runs: the toolkit's drag holds a row of this
        // list until it has ended (a refused drop slides back first), and
        // the list must not be replaced under it. Rows change one by one,
        // and the dragged job's row stays until the drop (the drag carries
        // the job's archive path: the drop finds the job by it).
        std::map<wxString, size_t> wanted;
        for (size_t t = 0; t < table.size(); ++t)
            wanted.emplace(fileOf(t), t);
        bool resort = false;
        for (int r = rows - 1; r >= 0; --r) {
            const wxString file = m_jobList->GetTextValue(static_cast<unsigned>(r), kFileColumn);
            const auto it = wanted.find(file);
            if (it == wanted.end()) {
                if (file != m_dragFile)
                    m_jobList->DeleteItem(static_cast<unsigned>(r));
                continue;
            }
            resort = update(r, it->second) || resort;
            wanted.erase(it);
        }
        for (size_t t = 0; t < table.size(); ++t)
            if (wanted.count(fileOf(t))) {
                m_jobList->AppendItem(table[t].values, table[t].created);
                resort = true;
            }
        if (resort)
            m_jobList->GetModel()->Resort();
        return;
    }
    // The same jobs in the same order (a progress redraw): only the values
    // that changed are set, and the selection stays as it is.
    bool same = static_cast<size_t>(rows) == table.size();
    for (int r = 0; same && r < rows; ++r)
        same = m_jobList->GetTextValue(static_cast<unsigned>(r), kFileColumn) == fileOf(static_cast<size_t>(r));
    if (same) {
        bool resort = false;
        for (int r = 0; r < rows; ++r)
            resort = update(r, static_cast<size_t>(r)) || resort;
        if (resort)
            m_jobList->GetModel()->Resort();
        return;
    }
    const int selected = rows > 0 ? m_jobList->GetSelectedRow() : 0;
    // A sorted list sorts itself again at every row appended (minutes for
    // thousands of jobs): the rows go in unsorted and are sorted once.
    wxDataViewColumn* sortKey = m_jobList->GetSortingColumn();
    const bool ascending = sortKey && sortKey->IsSortOrderAscending();
    if (sortKey)
        sortKey->UnsetAsSortKey();
    m_jobList->DeleteAllItems();
    for (const jobRow& row : table)
        m_jobList->AppendItem(row.values, row.created);
    if (sortKey) {
        sortKey->SetSortOrder(ascending);
        m_jobList->GetModel()->Resort(); // setting the order alone leaves the rows as they came
    }
    if (m_jobList->GetItemCount() > 0 && selected >= 0 && selected < m_jobList->GetItemCount())
        m_jobList->SelectRow(selected);
}

void TrelvicSpooler::refreshViews()
{
    refreshTree();
    refreshJobList();
}

// ------------------------------------------------------------------ events

void TrelvicSpooler::OnTreeSelChanged(wxTreeEvent& event)
{
    m_selectedItem = event.GetItem();
    m_selectedDevice = nullptr;
    m_selectedStranded = strandedCutterOf(m_selectedItem);
    selectJobRow(-1);
    const auto selectNamed = [&](const wxString& label) {
        m_selectedDevice = m_core->findDevice(deviceNameOf(label));
    };
    const wxString label = m_selectedItem.IsOk() ? m_tree->GetItemText(m_selectedItem) : wxString();
    const wxTreeItemId parent = m_selectedItem.IsOk() ? m_tree->GetItemParent(m_selectedItem) : wxTreeItemId();
    const wxString parentLabel = parent.IsOk() ? m_tree->GetItemText(parent) : wxString();
    if (parentLabel.Contains("Devices") && m_selectedStranded.empty())
        selectNamed(label);
    const bool folder = isFolderLabel(label) && parent.IsOk() && m_selectedStranded.empty();
    if (folder)
        selectNamed(parentLabel);
    if ((folder && m_selectedDevice) || !m_selectedStranded.empty()) {
        refreshJobList();
        if (m_jobList->GetItemCount() > 0) {
            m_jobList->SelectRow(0);
            selectJobRow(0);
        }
    } else {
        showJobRows({}); // the root or a device: no jobs listed
    }
    if (m_selectedDevice) {
        const deviceSettings settings = m_selectedDevice->getSettings();
        const bool summa = settings.deviceType == 7 || settings.vendorId == 2463;
        GetToolBar()->EnableTool(ID_BARCODE_SERVER, summa);
        GetToolBar()->ToggleTool(ID_BARCODE_SERVER, summa && m_selectedDevice->isBarcodeServerActive());
    }
    event.Skip();
}

void TrelvicSpooler::OnJobSelected(wxDataViewEvent& event)
{
    const int row = event.GetItem().IsOk() ? m_jobList->ItemToRow(event.GetItem()) : -1;
    selectJobRow(m_jobList->GetItemCount() > 0 ? row : -1);
}

void TrelvicSpooler::selectJobRow(int row)
{
    m_selectedJobRow = row >= 0 ? row : -1;
    const wxString file = row >= 0 ? m_jobList->GetTextValue(static_cast<unsigned>(row), kFileColumn) : wxString();
    showPreview(file);
    showJobInformation(file);
}

void TrelvicSpooler::showPreview(const wxString& archivePath)
{
    if (!m_preview)
        return;
    wxImage image = archivePath.empty() ? loadPackageImage("preview.png", wxString())
                                        : loadPackageImage("job.png", archivePath);
    const wxSize box(kPreviewWidth, kPreviewHeight);
    if (image.IsOk() && (image.GetWidth() > box.x || image.GetHeight() > box.y)) {
        const double scale = std::min(double(box.x) / image.GetWidth(), double(box.y) / image.GetHeight());
        image.Rescale(std::max(1, int(image.GetWidth() * scale)), std::max(1, int(image.GetHeight() * scale)),
                      wxIMAGE_QUALITY_BILINEAR);
    }
    m_preview->SetBitmap(image.IsOk() ? wxBitmap(image) : wxBitmap());
    m_preview->SetMinSize(box);
    m_preview->SetSize(box);
}

void TrelvicSpooler::showJobInformation(const wxString& archivePath)
{
    struct label {
        int id;
        const char* prefix;
        wxString job::*value;
    };
    static const label labels[] = {
        {ID_INFO_DIMENSIONS, "Dimensions:\t", &job::dimensions},
        {ID_INFO_DIMENSIONS + 1, "Copies:\t\t", &job::numcopies},
        {ID_INFO_DIMENSIONS + 2, "Name:\t\t", &job::name},
        {ID_INFO_DIMENSIONS + 3, "Owner:\t\t", &job::user},
        {ID_INFO_DIMENSIONS + 4, "Host:\t\t", &job::host},
        {ID_INFO_DATE, "Date:\t\t", nullptr},
        {ID_INFO_JOB_DATE, "Job date: \t", &job::date},
        {ID_INFO_JOB_DATE + 1, "Customer:\t", &job::customername},
        {ID_INFO_JOB_DATE + 2, "Vinyl spec:\t", &job::vinylinfo},
        {ID_INFO_JOB_DATE + 3, "Treatment:\t", &job::treatment},
        {ID_INFO_JOB_DATE + 4, "Materials:\t", &job::signmaterial},
        {ID_INFO_JOB_DATE + 5, "Est time:\t\t", &job::estimatedtime},
        {ID_INFO_OTHER, "Misc:\t\t", &job::misc},
    };
    job record;
    bool found = m_selectedDevice && !archivePath.empty() && m_selectedDevice->findJob(archivePath, record);
    if (!m_selectedDevice && !m_selectedStranded.empty() && !archivePath.empty()) {
        for (const cSpoolerCore::strandedJob& s : m_core->getStranded())
            if (!found && s.record.file == archivePath) {
                record = s.record;
                found = true;
            }
    }
    for (const label& l : labels) {
        wxString text = l.prefix;
        if (found)
            text += l.value ? record.*l.value : submittedText(record.created);
        if (wxWindow* w = FindWindow(l.id))
            w->SetLabel(text);
    }
}

void TrelvicSpooler::OnJobProgress(wxThreadEvent&)
{
    // Hundreds of progress events a second at small piece sizes: one redraw
    // for all those already queued.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    CallAfter([this] {
        m_refreshPending = false;
        refreshViews();
    });
}

void TrelvicSpooler::OnJobFinished(wxThreadEvent&)
{
    // The outcome is in the send journal already: the list goes to the disk
    // without holding up the window.
    m_core->saveJobListSoon();
    refreshViews();
}

void TrelvicSpooler::OnCleanupTimer(wxTimerEvent&)
{
    deleteOldJobs();
}

void TrelvicSpooler::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case wxID_EXIT:
        Close();
        break;
    case ID_REFRESH:
        refreshViews();
        break;
    case ID_CONFIGURE_SPOOLER: {
        dlg_setupspooler dialog(this, wxID_ANY, "Setup spooler", wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE, m_core->getConfig().getPath());
        dialog.CentreOnParent(wxBOTH);
        if (dialog.ShowModal() == 1) {
            loadConfig(); // the job server listens where the keys now say
            refreshViews();
        }
        break;
    }
    case ID_BARCODE_SERVER:
        if (m_selectedDevice) {
            if (event.IsChecked())
                m_selectedDevice->startBarcodeServer();
            else
                m_selectedDevice->stopBarcodeServer();
        }
        break;
    case ID_SEND_JOB:
        sendSelectedJob();
        break;
    case ID_DELETE_JOB:
        deleteSelectedJob();
        break;
    case ID_DELETE_ALL_JOBS:
        deleteAllJobs();
        break;
    case ID_REMOVE_DEVICE:
        removeSelectedDevice();
        break;
    case ID_ADD_MACHINE:
        addDevice();
        break;
    case ID_CONFIGURE_DEVICE:
        configureSelectedDevice();
        break;
    default:
        break;
    }
}

bool TrelvicSpooler::confirm(const wxString& caption)
{
    wxMessageDialog ask(this, "Are you sure?", caption, wxYES_NO | wxICON_EXCLAMATION);
    return ask.ShowModal() == wxID_YES;
}

bool TrelvicSpooler::checkDeviceIdle()
{
    if (!m_selectedDevice)
        return false;
    // Any device: reloading the devices would wait for another device's job,
    // whose outcome would then be lost to the rebuilt queues.
    if (m_core->anySending()) {
        tell(kBusyText);
        return false;
    }
    return true;
}

bool TrelvicSpooler::refused(device::change result)
{
    if (result != device::change::beingSent)
        return false;
    tell(kBusyText);
    return true;
}

void TrelvicSpooler::saveWindowGeometry()
{
    const wxPoint pos = GetPosition();
    const wxSize size = GetSize();
    m_core->getConfig().saveGeometry(pos.x, pos.y, size.x, size.y);
}

void TrelvicSpooler::reloadDevices()
{
    m_selectedDevice = nullptr;
    saveWindowGeometry();
    loadDevices();
    reloadQueue(); // before the tree: it lists the jobs no device took
    buildTree();
    saveJobList();
    refreshViews();
}

void TrelvicSpooler::sendSelectedJob()
{
    if (!m_selectedDevice)
        return;
    const int row = m_jobList->GetSelectedRow();
    if (row >= 0) {
        const wxString file = m_jobList->GetTextValue(static_cast<unsigned>(row), kFileColumn);
        // 64-bit seconds: a resent job waits behind the jobs queued before it,
        // after 2038 too. The job being sent is left alone: its outcome would
        // overwrite the new state the moment it is known.
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        if (refused(m_selectedDevice->updateJob(file, [&](job& j) {
                j.created = now;
                j.folder = kFolderCurrent;
                j.status = "Send";
            })))
            return;
    }
    m_selectedJobRow = -1;
    saveJobList();
    refreshViews();
}

void TrelvicSpooler::deleteSelectedJob()
{
    const int row = m_jobList->GetSelectedRow();
    if (!m_selectedDevice || row < 0)
        return;
    const wxString file = m_jobList->GetTextValue(static_cast<unsigned>(row), kFileColumn);
    if (!file.empty() && m_selectedDevice->getSendingFile() == file) {
        tell(kBusyText); // not asked: the answer could change nothing
        return;
    }
    // The device may start sending the job while the question is open: the
    // removal is refused then, and the archive stays.
    if (!confirm("Delete job?") || refused(m_selectedDevice->removeJob(file)))
        return;
    {
        wxLogNull quiet;
        wxRemoveFile(file);
    }
    selectJobRow(-1);
    saveJobList();
    refreshViews();
}

void TrelvicSpooler::deleteAllJobs()
{
    if (!m_selectedDevice || m_jobList->GetItemCount() == 0)
        return;
    bool keptOne = false;
    for (unsigned row = 0; row < static_cast<unsigned>(m_jobList->GetItemCount()); ++row) {
        const wxString file = m_jobList->GetTextValue(row, kFileColumn);
        if (m_selectedDevice->removeJob(file) == device::change::beingSent) {
            keptOne = true; // told below; the others go
            continue;
        }
        wxLogNull quiet;
        wxRemoveFile(file);
    }
    saveJobList();
    refreshViews();
    if (keptOne)
        tell(kBusyText);
}

void TrelvicSpooler::removeSelectedDevice()
{
    if (!checkDeviceIdle())
        return;
    if (m_selectedDevice->isBarcodeServerActive())
        m_selectedDevice->stopBarcodeServer();
    if (!confirm("Delete device?"))
        return;
    m_core->getConfig().removeDevice(m_selectedDevice->getName());
    reloadDevices();
}

void TrelvicSpooler::addDevice()
{
    // The barcode servers stop as the devices are walked, up to a sending
    // one: its job would be lost to the rebuilt queues.
    for (device* d : m_core->getDevices()) {
        if (d->isBarcodeServerActive())
            d->stopBarcodeServer();
        if (d->isSending()) {
            tell(kAddRefusedText);
            return;
        }
    }
    dlg_setupdevice dialog(this, wxID_ANY, "Setup device", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                           wxString(), m_core->getConfig().getPath());
    dialog.CentreOnParent(wxBOTH);
    if (dialog.ShowModal() == 1)
        reloadDevices();
}

void TrelvicSpooler::configureSelectedDevice()
{
    if (!checkDeviceIdle())
        return;
    const wxString oldName = m_selectedDevice->getName();
    if (m_selectedDevice->isBarcodeServerActive())
        m_selectedDevice->stopBarcodeServer();
    dlg_setupdevice dialog(this, wxID_ANY, "Configure device", wxDefaultPosition, wxDefaultSize,
                           wxDEFAULT_DIALOG_STYLE, oldName, m_core->getConfig().getPath());
    dialog.CentreOnParent(wxBOTH);
    if (dialog.ShowModal() == 1) {
        // Renamed: the dialog wrote an element under the new name. Left
        // empty: it wrote nothing, and the old element stays.
        const wxString newName = dialog.getDeviceName();
        if (!newName.empty() && !sameDeviceName(newName, oldName)) {
            // Its jobs go with it, whatever their archives name.
            m_core->renameDevice(oldName, newName);
            m_core->getConfig().removeDevice(oldName);
        }
        reloadDevices();
    } else {
        refreshViews();
    }
}

bool TrelvicSpooler::dropJob(const wxPoint& point, const wxString& text)
{
    // The toolkit's drag holds its row of the list until the drop has
    // returned, and the message box below runs the window's events meanwhile
    // (uploads, progress, the drag watch): the drag lasts while this runs.
    m_dropping = true;
    const bool taken = moveDroppedJob(point, text);
    m_dropping = false;
    return taken;
}

bool TrelvicSpooler::moveDroppedJob(const wxPoint& point, const wxString& text)
{
    int flags = 0;
    const wxTreeItemId item = m_tree->HitTest(point, flags);
    const wxTreeItemId parent = item.IsOk() ? m_tree->GetItemParent(item) : wxTreeItemId();
    if (!parent.IsOk() || !m_tree->ItemHasChildren(parent))
        return false;
    const wxString parentLabel = m_tree->GetItemText(parent);
    if (parentLabel == "Devices")
        return false;
    const wxString label = m_tree->GetItemText(item);
    wxString folder;
    for (const folderItem& f : kFolders)
        if (label.Contains(f.label))
            folder = f.word;
    device* target = m_core->findDevice(deviceNameOf(parentLabel));
    if (!target || !m_selectedDevice)
        return true;
    // The drag carries the job's archive path, never a row: the list may
    // have been rebuilt meanwhile. The job is moved from the device that
    // holds it now, the selected one first.
    device* source = m_selectedDevice->hasJob(text) ? m_selectedDevice : nullptr;
    for (device* dev : m_core->getDevices())
        if (!source && dev->hasJob(text))
            source = dev;
    const device::change moved = source ? source->moveJob(text, *target, folder) : device::change::noJob;
    if (moved == device::change::noJob)
        tell(kJobGoneText);
    if (moved != device::change::done) {
        refused(moved);
        return false;
    }
    saveJobList();
    return true;
}

std::unique_ptr<wxMenu> TrelvicSpooler::treeItemMenu(const wxString& label)
{
    if (label.Contains("Devices"))
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    const auto add = [&](int id, const char* text, const char* picture) {
        auto* item = new wxMenuItem(menu.get(), id, text);
        item->SetBitmap(loadPackageBitmap(picture));
        menu->Append(item);
    };
    if (isFolderLabel(label)) {
        add(ID_DELETE_ALL_JOBS, "Delete all jobs", "trash.png");
    } else {
        add(ID_CONFIGURE_DEVICE, "Configure device", "device.png");
        add(ID_REMOVE_DEVICE, "Remove device", "trash.png");
    }
    return menu;
}

std::unique_ptr<wxMenu> TrelvicSpooler::jobMenu(const wxString& status)
{
    auto menu = std::make_unique<wxMenu>();
    const bool onHold = status == kStatusOnHold;
    auto* send = new wxMenuItem(menu.get(), ID_SEND_JOB, onHold ? "Send job" : "Resend job");
    send->SetBitmap(loadPackageBitmap(onHold ? "play.png" : "resend.png"));
    menu->Append(send);
    auto* remove = new wxMenuItem(menu.get(), ID_DELETE_JOB, "Delete job");
    remove->SetBitmap(loadPackageBitmap("trash.png"));
    menu->Append(remove);
    return menu;
}

void TrelvicSpooler::OnTreeItemMenu(wxTreeEvent& event)
{
    // A cutter the spooler does not have has no device to configure.
    if (!event.GetItem().IsOk() || !strandedCutterOf(event.GetItem()).empty())
        return;
    if (std::unique_ptr<wxMenu> menu = treeItemMenu(m_tree->GetItemText(event.GetItem())))
        PopupMenu(menu.get());
}

void TrelvicSpooler::OnJobContextMenu(wxDataViewEvent&)
{
    const int row = m_jobList->GetSelectedRow();
    // The jobs of a cutter the spooler does not have are shown only.
    if (m_selectedJobRow == -1 || row < 0 || !m_selectedDevice)
        return;
    unsigned status = 2;
    for (unsigned c = 0; c < m_jobList->GetColumnCount(); ++c)
        if (m_jobList->GetColumn(c)->GetTitle() == "Status")
            status = c;
    std::unique_ptr<wxMenu> menu = jobMenu(m_jobList->GetTextValue(static_cast<unsigned>(row), status));
    PopupMenu(menu.get());
}

void TrelvicSpooler::OnJobBeginDrag(wxDataViewEvent& event)
{
    const int row = event.GetItem().IsOk() ? m_jobList->ItemToRow(event.GetItem()) : -1;
    if (row < 0 || !m_selectedDevice) {
        event.Veto();
        return;
    }
    // The list runs the drag itself with the job's archive path as text
    // (the toolkit asks for the data here, and drags once this returns); a
    // drop on the device tree lands in dropJob, and endJobDrag follows it.
    // The toolkit tells nothing of a drag that ends elsewhere, nor when its
    // drag has let go of the list: it counts as ended a while after the
    // button is up.
    m_dragFile = m_jobList->GetTextValue(static_cast<unsigned>(row), kFileColumn);
    m_dragging = true;
    m_dragReleased = false;
    m_dragWatch.Start(kDragWatchMs);
    event.SetDataObject(new wxTextDataObject(m_dragFile));
    event.SetDragFlags(wxDrag_AllowMove);
}

void TrelvicSpooler::OnDragWatch(wxTimerEvent&)
{
    // A drop that runs (it may show a message box for as long as the
    // operator reads it) still holds the drag: the settling time counts
    // from its end.
    if (m_dropping || wxGetMouseState().LeftIsDown()) {
        m_dragReleased = false;
        return;
    }
    // The drop itself (the data going to its target) follows the release,
    // and a refused drop slides back to the list before the toolkit lets go.
    const auto now = std::chrono::steady_clock::now();
    if (!m_dragReleased) {
        m_dragReleased = true;
        m_releasedAt = now;
    } else if (now - m_releasedAt >= std::chrono::milliseconds(kDragSettleMs)) {
        m_dragWatch.Stop();
        m_dragging = false;
        if (!m_dragFile.empty())
            endJobDrag(); // dropped elsewhere, or given up
        else
            refreshViews();
    }
}

void TrelvicSpooler::endJobDrag()
{
    m_dragFile.clear();
    selectJobRow(-1);
    refreshViews();
}

wxAboutDialogInfo TrelvicSpooler::aboutInfo() const
{
    wxAboutDialogInfo info;
    const wxBitmap icon = loadPackageBitmap("app.png");
    if (icon.IsOk()) {
        wxIcon i;
        i.CopyFromBitmap(icon);
        info.SetIcon(i);
    }
    info.SetName("Trelvic Spooler");
    info.SetVersion("0.17", "Version 0.17");
    info.SetDescription(wxGetTranslation("Trelvic Multithreaded vinylcutting spooler."));
    info.SetCopyright(wxString::Format("(C) 2009-%d The Trelvic developers", wxDateTime::Now().GetYear()));
    // Only a web address is handed to the browser, never a file or a program.
    const wxString site = m_core->getSettings().homePageUrl.Strip(wxString::both);
    if (site.Lower().StartsWith("https://") && site.length() > 8)
        info.SetWebSite(site);
    return info;
}

void TrelvicSpooler::OnAbout(wxCommandEvent&)
{
    wxAboutBox(aboutInfo(), this);
}

void TrelvicSpooler::stopSendingAndSave()
{
    // A cutter that holds the job off gets nothing more; the lists say what
    // each cutter got.
    if (!m_endingOnSignal) {
        m_endingOnSignal = true;
        m_core->stopSending();
        m_core->saveJobList();
    }
}

void TrelvicSpooler::stopOnDisplayLoss()
{
    stopSendingAndSave();
    wxLog::FlushActive();
}

void TrelvicSpooler::endOnSignal()
{
    // First of all the jobs.
    stopSendingAndSave();
    // Only the innermost loop can end; the window closes once no dialog
    // runs one of its own (looked at again a tenth of a second later).
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsShown())
            continue;
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else
            trv::platform::closeNativeDialog(dialog->GetHandle());
        if (!m_endTimer.IsRunning())
            m_endTimer.StartOnce(100);
        return;
    }
    Close(true);
}

void TrelvicSpooler::OnClose(wxCloseEvent& event)
{
    if (m_core->anySending() && event.CanVeto()) {
        tell(kCloseRefusedText);
        event.Veto();
        return;
    }
    saveWindowGeometry();
    {
        // The note is drawn before the threads stop; no yield is needed for
        // that (the toolkit paints it when it is made).
        wxBusyInfo busy(wxBusyInfoFlags()
                            .Parent(this)
                            .Icon(GetIcon())
                            .Title("<b>Closing all threads safely.</b>")
                            .Text("Please wait...")
                            .Foreground(*wxWHITE)
                            .Background(*wxBLACK)
                            .Transparency(204));
        m_core->stopDevices();
    }
    Destroy();
}

} // namespace spooler

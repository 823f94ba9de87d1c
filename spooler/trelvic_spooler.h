#pragma once
// spooler::TrelvicSpooler: the spooler's main window. It shows every device
// with its Current, Completed and Failed jobs and forwards everything else to
// the headless core (cSpoolerCore): devices, queues, job lists, clean-up.
//
// Main thread only. The devices' thread events arrive as wxEVT_THREAD with the
// ids ID_JOB_PROGRESS and ID_JOB_FINISHED.

#include "spooler/spooler_core.h"

#include <wx/aboutdlg.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/treebase.h>
#include <wx/variant.h>
#include <wx/vector.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

class wxDataViewEvent;
class wxDataViewListCtrl;
class wxGenericStaticBitmap;
class wxMenu;
class wxImageList;
class wxThreadEvent;
class wxTreeCtrl;
class wxTreeEvent;

namespace spooler {

// Window and command ids.
enum {
    ID_SERVER = 10001,
    ID_CONNECTION = 10002,
    ID_ADD_MACHINE = 10003,
    ID_REFRESH = 10004,
    ID_TOOLBAR = 10006,
    ID_SPLITTER = 10007,
    ID_DEVICE_TREE = 10008,
    ID_JOB_LIST = 10009,
    ID_PREVIEW = 10010,
    ID_STATUSBAR = 10011,
    ID_SEND_JOB = 10014,
    ID_DELETE_JOB = 10015,
    ID_REMOVE_DEVICE = 10016,
    ID_CONFIGURE_DEVICE = 10017,
    ID_CONFIGURE_SPOOLER = 10018,
    ID_BARCODE_SERVER = 10019,
    ID_DELETE_ALL_JOBS = 10020,
    ID_INFO_DIMENSIONS = 10021, // to ID_INFO_DATE = 10026
    ID_INFO_DATE = 10026,
    ID_INFO_JOB_DATE = 10027, // to ID_INFO_OTHER = 10033
    ID_INFO_OTHER = 10033,
    ID_CLEANUP_TIMER = 10034,
};

// A picture of the spooler: the entry "gfx/<name>" of res.pkg when package is
// empty, else the entry <name> of that zip (a job archive's "job.png"). The
// empty bitmap when it cannot be read, and for a picture of more than
// kMaxPicturePixels (its size is read from the PNG's header before anything
// is decoded: a small file may unpack to gigabytes).
wxBitmap loadPackageBitmap(const wxString& name, const wxString& package = wxString());
constexpr long long kMaxPicturePixels = 4096LL * 4096;
// The resource folder of the installed suite (res.pkg) with a trailing
// separator, and the folder above the plug-ins' "drivers" folder.
wxString getResourceFolder();
wxString getPluginsFolder();

class TrelvicSpooler : public wxFrame {
public:
    static constexpr const char* kCloseRefusedText = "Error: Can't quit while job is being processed.";
    static constexpr const char* kBusyText = "Error: This operation is not allowed while job is being processed.";
    static constexpr const char* kAddRefusedText = "Error: Can't add machine when job is being processed.";
    static constexpr const char* kJobGoneText = "Error: This job is no longer in the queue.";
    // The status the job list shows for the job a device has taken to send
    // next while it waits for the cutter, and for the job it is sending.
    static constexpr const char* kWaitingText = "Waiting for the cutter";
    static constexpr const char* kSendingText = "Sending";

    // context: the devices' data folder, plug-ins folder and waits (tests
    // shorten them). tell: shows an error text (a message box unless given).
    TrelvicSpooler(wxWindow* parent, const deviceContext& context, cSpoolerCore::messageSink tell = {});
    ~TrelvicSpooler() override;

    // The spooler ends now (SIGTERM, SIGINT, the session's end): the
    // cutters get nothing more, what their ports hold is dropped, open
    // dialogs are answered "cancel" and the window closes, saving the
    // lists with what each cutter got. Main thread.
    void endOnSignal();
    // The display is gone and the program ends as this returns: the same
    // stop without a window (every device stops its job and drops what its
    // port holds, the lists are saved with what each cutter got). Main
    // thread, from within the toolkit's call that met the loss.
    void stopOnDisplayLoss();

    // --- forwarded to the core ---
    void loadConfig();
    void loadDevices();
    void reloadQueue();
    void saveJobList() { m_core->saveJobList(); }
    void deleteOldJobs();
    cSpoolerCore& getCore() { return *m_core; }

    // --- views ---
    void updateTitle();
    void buildTree();
    void refreshTree();
    // The rows of the selected folder's jobs; none without a selected
    // device and item.
    void refreshJobList();
    void refreshViews();
    // The label of the tree item of the jobs that wait for a cutter the
    // spooler does not have (picture error.png, after the devices).
    static wxString strandedLabel(const wxString& cutter, size_t count);

    // The thirteen information labels for the job of that archive on the
    // selected device (or among the selected jobs waiting for a cutter the
    // spooler lacks); their prefixes alone when there is none.
    void showJobInformation(const wxString& archivePath);
    // The job's own picture of that archive (nothing when it has none or it
    // is too large to decode), scaled down to fit the preview; the spooler's
    // default picture for an empty path.
    void showPreview(const wxString& archivePath);

    // --- commands ---
    // A job's archive path dropped at point (tree coordinates) on the tree:
    // moves the job of the selected device to the end of the queue of the
    // folder's device. False when the drop is refused.
    bool dropJob(const wxPoint& point, const wxString& text);
    // After a job was dropped on the tree: no job selected, views redrawn.
    void endJobDrag();
    // The context menus: of a tree item by its label (null: none), and of a
    // job by its status text.
    static std::unique_ptr<wxMenu> treeItemMenu(const wxString& label);
    static std::unique_ptr<wxMenu> jobMenu(const wxString& status);
    // The about box; with the web link of the setting homepageurl when it
    // holds an https address.
    wxAboutDialogInfo aboutInfo() const;

    wxTreeCtrl* getTree() const { return m_tree; }
    wxGenericStaticBitmap* getPreview() const { return m_preview; }
    int getSelectedJobRow() const { return m_selectedJobRow; }
    wxDataViewListCtrl* getJobList() const { return m_jobList; }
    device* getSelectedDevice() const { return m_selectedDevice; }

    // The text the job list shows for a time; empty for -1 (not set).
    static wxString submittedText(int64_t created);

private:
    void createControls();
    // Adds the items of cutters with waiting jobs that the tree lacks and
    // sets their counts.
    void refreshStranded();
    // The cutter whose waiting jobs the item shows; empty for other items.
    wxString strandedCutterOf(const wxTreeItemId& item) const;
    // A row of the job list: the values of its six columns, and its sort key
    // (the job's `created`, kept as the row's item data).
    struct jobRow {
        wxVector<wxVariant> values;
        wxUIntPtr created = 0;
    };
    // Every change of the job list's rows goes through here: the list shows
    // the rows given. While a drag from the list runs, the toolkit's drag
    // holds one of its rows: rows are then changed one by one and never all
    // replaced, and the dragged job's row stays until the drop.
    void showJobRows(const std::vector<jobRow>& rows);
    // dropJob's move, while the drop holds the drag.
    bool moveDroppedJob(const wxPoint& point, const wxString& text);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnJobProgress(wxThreadEvent& event);
    void OnJobFinished(wxThreadEvent& event);
    void OnCleanupTimer(wxTimerEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnJobSelected(wxDataViewEvent& event);
    void OnTreeItemMenu(wxTreeEvent& event);
    void OnJobContextMenu(wxDataViewEvent& event);
    void OnJobBeginDrag(wxDataViewEvent& event);
    void OnDragWatch(wxTimerEvent& event);
    void OnAbout(wxCommandEvent& event);
    void tell(const wxString& text);
    // The status bar's second field: why the job server does not listen.
    void showServerState();
    // Shows the row's preview and information, or the defaults for -1.
    void selectJobRow(int row);
    // The guard of the device commands: a device is selected and none sends.
    bool checkDeviceIdle();
    // A change the device refused because it is sending that job (told).
    bool refused(device::change result);
    void saveWindowGeometry();
    // After the device elements changed: every device made anew, queues
    // rebuilt, views redrawn.
    void reloadDevices();
    void sendSelectedJob();
    void deleteSelectedJob();
    void deleteAllJobs();
    void removeSelectedDevice();
    // "Add new machine" and "Configure device": the device setup dialog,
    // then every device made anew from the file.
    void addDevice();
    void configureSelectedDevice();
    bool confirm(const wxString& caption);

    cSpoolerCore::messageSink m_tell;
    std::unique_ptr<cSpoolerCore> m_core;
    std::unique_ptr<wxImageList> m_imageList;
    wxTimer m_cleanupTimer;
    wxTreeCtrl* m_tree = nullptr;
    wxDataViewListCtrl* m_jobList = nullptr;
    wxGenericStaticBitmap* m_preview = nullptr;
    device* m_selectedDevice = nullptr;
    int m_selectedJobRow = -1;
    bool m_refreshPending = false;
    wxTreeItemId m_selectedItem;
    // The items of jobs waiting for a cutter the spooler does not have, by
    // that cutter's name, and the one selected (empty: none).
    std::vector<std::pair<wxString, wxTreeItemId>> m_strandedItems;
    wxString m_selectedStranded;
    // A drag from the list runs, and the archive of its job until the drop.
    bool m_dragging = false;
    wxString m_dragFile;
    wxTimer m_dragWatch;
    // endOnSignal looks again while a dialog runs a loop of its own.
    wxTimer m_endTimer;
    bool m_endingOnSignal = false;
    // Stops every job and saves the lists, once.
    void stopSendingAndSave();
    bool m_dragReleased = false;
    // A drop on the tree runs (dropJob, with its message box).
    bool m_dropping = false;
    std::chrono::steady_clock::time_point m_releasedAt;
};

} // namespace spooler

#pragma once
// The spooler without its window: the data and queue folders, the spooler's
// keys of config.xml, one device per device element, the archives of the queue
// folder in the devices' queues, the job lists (joblist.xml) and the send
// journal that lets a restart tell a job that was cut from one that was cut
// half. The window forwards to it; tests and the headless runner drive it
// directly.
//
// Files in the data folder:
//   config.xml     settings (spooler_config.h)
//   joblist.xml    every queued job's device, folder, status, time, progress
//   sending.xml    the send journal: jobs whose first byte may have gone out,
//                  and their outcome once known
//   queue/         the job archives
// Every file is written whole to a temporary file and renamed into place.
//
// Threads: everything here runs on the main thread, except the journal's
// entries, which the device threads write through sendJournal, putting the
// formatted job list on the disk (jobListWriter), and the job server's polls,
// which run on their connections' threads (the devices list is locked for
// them where the main thread changes it).

#include "spooler/device.h"
#include "spooler/job_list_writer.h"
#include "spooler/job_server.h"
#include "spooler/send_journal.h"
#include "spooler/spooler_config.h"

#include <wx/event.h>
#include <wx/filefn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace spooler {

class cSpoolerCore {
public:
    // Shows an error text to the operator (a message box in the window,
    // recorded by tests). Main thread.
    using messageSink = std::function<void(const wxString&)>;

    static constexpr const char* kInterruptedText = device::kInterruptedText;
    static constexpr const char* kJobListKeptText = "Error: The job list could not be read and was kept as ";
    static constexpr const char* kConfigKeptText = "Error: The spooler settings could not be read and were kept as ";
    static constexpr const char* kQueueUnreadableText =
        "Error: The queue folder cannot be read; its jobs are neither shown nor sent until it can: ";
    // Followed by the names, each as "\"A\" (2 times)".
    static constexpr const char* kRepeatedDeviceText =
        "Error: Devices in the spooler settings share a name; only the first device of each name is used, the "
        "others are left out: ";

    // frame receives the devices' thread events. context: data folder (empty:
    // getDataFolder()), plug-ins folder and waits of the devices.
    cSpoolerCore(wxEvtHandler* frame, const deviceContext& context, messageSink tell);
    ~cSpoolerCore();
    cSpoolerCore(const cSpoolerCore&) = delete;
    cSpoolerCore& operator=(const cSpoolerCore&) = delete;

    // Creates the data folder (mode 0700) and its queue folder when missing,
    // removes leftovers of interrupted uploads, keeps an unreadable config.xml
    // aside (the next reloadQueue tells the operator), reads the spooler's
    // keys.
    void start();
    // Reads the spooler keys again (listen port, geometry, clean-up days) and,
    // with a server, (re)starts it where the keys say.
    void loadConfig();
    // Serves main programs over TCP from the next loadConfig on; post runs
    // the server's work on the main thread.
    void enableServer(jobServer::poster post);
    // The server (null without enableServer).
    jobServer* getServer() const { return m_server.get(); }
    // Stops every device and makes one per device name of the settings, held
    // until releaseDevices(). Of elements that share a name only the first
    // gets a device; the log says so at once, the operator is told by the
    // reloadQueue that follows.
    void loadDevices();
    // Offers every archive of the queue folder, restores joblist.xml and the
    // journal's outcomes, then lets the devices send.
    void reloadQueue();
    // Offers one archive to the devices: the first device of its destination
    // takes it. The job server uploads through this.
    bool offerArchive(const wxString& file);
    // Formats the job lists here and returns once they are on the disk.
    void saveJobList();
    // Formats the job lists here and leaves putting them on the disk to the
    // list's writer thread; a later save never gets overtaken by this one.
    void saveJobListSoon();
    // Reads joblist.xml: every job it names gets the device, folder and
    // state it records. A job is never cut again because its device's name
    // changed: the jobs of a name no device has are kept listed under that
    // name (the device may come back, with its jobs as they were), and an
    // archive listed under a device that its destination does not name (the
    // device was renamed) is queued there. A list that cannot be read is
    // kept aside, its jobs wait on hold, and reloadQueue tells the operator.
    void loadJobList();
    // The device `from` is now called `to` (the settings already say so, or
    // are about to): its jobs go with it. Puts the job list on the disk with
    // its element under the new name, before the devices are loaded again.
    void renameDevice(const wxString& from, const wxString& to);
    // Removes "Done" jobs older than daysuntildelete days with their archives.
    // now: seconds since 1970. True when something was removed.
    bool deleteOldJobs(int64_t now);
    // Stops every device (waits for running jobs).
    void stopDevices();
    // The spooler ends now (SIGTERM, SIGINT, a session's end): every
    // device stops its job and drops what its port holds for the cutter
    // (device::stopSending); returns once the jobs stopped have their
    // outcome. Save the lists, then stopDevices. Main thread.
    void stopSending();

    // A job in the queue folder that waits for a cutter the spooler does
    // not have (removed, or renamed by hand): its archive names that cutter,
    // or the job list keeps it under that name. Its archive stays; a device
    // of that name takes it, in the state the list records, the next time
    // the devices load.
    struct strandedJob {
        wxString cutter; // the name it waits for
        job record;      // as its archive (and the list) say
    };
    // Those jobs as the last reloadQueue found them, and stored uploads
    // whose cutter went meanwhile.
    const std::vector<strandedJob>& getStranded() const { return m_stranded; }

    const std::vector<device*>& getDevices() const { return m_devices; }
    // The device of that name (as shown, see sameDeviceName).
    device* findDevice(const wxString& name) const;
    // The device a job for `name` goes to: the device of that name, else the
    // one it became by the renames of this run (renameDevice); null when
    // there is none.
    device* heirOf(const wxString& name) const;
    bool anySending() const;
    const spoolerSettings& getSettings() const { return m_settings; }
    const wxString& getDataFolder() const { return m_context.dataFolder; }
    wxString getQueueFolder() const { return m_context.dataFolder + "queue" + wxFILE_SEP_PATH; }
    wxString getJobListPath() const { return m_context.dataFolder + "joblist.xml"; }
    cSpoolerConfig getConfig() const { return cSpoolerConfig(m_context.dataFolder + "config.xml"); }

private:
    void applyJournal();
    // Queues a read archive whose destination no device has with the device
    // that name was renamed to (heirOf); true when it took it.
    bool offerToHeir(const wxString& file, bool readOk, const trv::cJobArchive::Content& content);
    // A file of the queue folder that no device took when it was offered.
    struct unqueuedFile {
        wxString file;
        bool readOk = false;
        trv::cJobArchive::Content content;
        wxString error;
    };
    // After the job list is loaded: m_stranded from the list's jobs of
    // missing cutters and the files left, and the log's lines on them.
    void collectStranded(const std::vector<unqueuedFile>& left);
    // At the end of reloadQueue, the devices running: tells the operator
    // what the load of the devices and the queue found (m_toTell).
    void tellAfterLoad();
    // The queued archive that a path of the job list or the journal stands
    // for: that path when a device holds it, else the archive of that name
    // in the queue folder when a device holds that one (the data folder was
    // moved or restored elsewhere since the path was written), else the
    // path unchanged.
    wxString queuedFile(const wxString& written) const;
    // Formats the lists and hands them to the writer: the save's number, 0
    // when nothing was handed over.
    // renamedFrom, renamedTo: a device listed under another name.
    uint64_t handOverJobList(const wxString& renamedFrom = wxString(), const wxString& renamedTo = wxString());
    // The path of an archive the list names when it lies in the queue folder
    // (there, or there since the data folder moved); empty otherwise.
    wxString archiveInQueue(const wxString& written) const;
    void onUpload(const wxString& file);
    wxString onPoll(const wxString& device, const wxString& plugin, const wxString& command);
    // Why no device takes the archive at path (for the job server's log,
    // with its destination); empty when one does. While the devices are
    // being loaded the verdict waits for them, until `until` or until
    // giveUp() says so: unset then. Any thread.
    std::optional<wxString> refusalOf(const wxString& path, std::chrono::steady_clock::time_point until,
                                      const std::function<bool()>& giveUp) const;
    // Why no device of m_devices takes the archive read as content, naming
    // its destination; empty when one does. Under m_devicesMutex on other
    // threads than the main one.
    wxString whyNotTaken(const trv::cJobArchive::Content& content) const;
    void releaseDevices();

    wxEvtHandler* m_frame;
    deviceContext m_context;
    messageSink m_tell;
    spoolerSettings m_settings;
    std::vector<device*> m_devices;
    // Taken by the main thread where it changes m_devices, and by the polls'
    // threads where they look a device up.
    mutable std::mutex m_devicesMutex;
    // The devices of the settings are all in m_devices (under the mutex):
    // false before the first load and while a load replaces them, when an
    // upload's verdict waits (m_devicesLoadedChanged).
    bool m_devicesLoaded = false;
    mutable std::condition_variable m_devicesLoadedChanged;
    std::shared_ptr<sendJournal> m_journal;
    std::unique_ptr<jobListWriter> m_listWriter;
    std::unique_ptr<jobServer> m_server;
    jobServer::poster m_post;  // runs work on the main thread (enableServer)
    bool m_saveQueued = false; // a save of the lists after the uploads' offers is posted
    // The job list at start could not be read: queued jobs come up on hold.
    bool m_jobListLost = false;

    // A job element of the list whose device is not there: its archive's
    // file and what the list says of it (a value the element lacked is
    // left out).
    struct keptJob {
        wxString file;
        std::optional<wxString> status, folder;
        std::optional<int64_t> created;
        std::optional<int> progress;
        void applyTo(job& j) const;
    };
    struct keptDevice {
        wxString name;
        std::vector<keptJob> jobs;
    };
    // The list's elements of names no device has, written back at every
    // save in the order read.
    std::vector<keptDevice> m_kept;
    std::vector<strandedJob> m_stranded;
    // The queue folder could not be listed at the last reloadQueue: no job
    // list is written, so that it keeps the states of the jobs not seen.
    bool m_queueUnreadable = false;
    // The renames of this run: a shown name, and the name it became.
    std::map<wxString, wxString> m_renamedTo;
    // What loadDevices and reloadQueue have to tell the operator, until told.
    std::vector<wxString> m_toTell;
};

} // namespace spooler

#pragma once
// spooler::device: one cutter of the spooler. A worker thread owns the
// cutter's port and the queue of jobs for that cutter, and every few seconds
// sends the oldest job that waits to be sent: job.plt of its archive, streamed
// in pieces of `buffersize` bytes, byte for byte. It reports through two thread
// events to its window (ID_JOB_PROGRESS, ID_JOB_FINISHED, spooler/job.h) and
// records the outcome in the job: "Done" in "completed", or the port's error
// text in "failed".
//
// Threads: created on the main thread; the worker runs Entry. One lock guards
// the queue, its records and the settings; the queue operations below may be
// called from any thread and never wait for a job being sent. The worker finds
// its job by its file at every step, so a record the window removed or an
// offer replaced meanwhile is never written through a stale reference.
//
// A job and the worker: the worker takes the oldest job to send, reads its
// data and waits for the cutter (a poll may hold it for many seconds). Until
// its first byte goes out, whatever changes the job through the queue (a
// move to another device, a delete, a resend, a hold, a new offer of its
// file) wins: the worker lets the job go and sends nothing. Just before the
// first byte, under the queue's lock, the worker claims the job if it is still
// queued, unchanged and to be sent; from then until its outcome is recorded,
// every change of that job is refused (change::beingSent), so a job is cut at
// most once and its outcome never lands on a job the operator changed.
// Lifetime: stop it with stop(), which asks the thread to end (wxThread::Delete),
// waits until a running pass and the thread have ended, and deletes the object
// (the thread is joinable for that) once no poll holds it (hold/release). Its
// plug-in host outlives it when the context keeps hosts (see pluginHosts), so
// that plug-in libraries are only unloaded on the main thread.

#include "spooler/job.h"
#include "spooler/spooler_config.h"

#include "device/job_archive.h"
#include "device/spooler_protocol.h"

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class wxEvtHandler;

namespace trv {
class Com;
class driversModularCore;
} // namespace trv

namespace spooler {

class barcodeserver;
class sendJournal;

// The waits of a device. The defaults are the spooler's; tests shorten them.
struct deviceTiming {
    std::chrono::milliseconds passInterval{4000}; // from the end of one pass to the next
    std::chrono::milliseconds afterStart{500};    // after the progress 0 of a job
    std::chrono::milliseconds afterRead{500};     // after the job's data was found
    std::chrono::milliseconds beforeFinish{1000}; // before the finished event
    std::chrono::milliseconds perPiece{10};       // after every piece sent
    std::chrono::milliseconds idle{50};           // how often the worker looks at its flags
    std::chrono::milliseconds pollAnswer{150};    // how long a raw poll waits for the cutter's answer
    std::chrono::milliseconds barcodePoll{1000};  // between two polls of the barcode server
};

// Keeps the plug-in hosts of devices until their owner (the main thread)
// releases it: a device's thread ends on its own, and plug-in libraries are
// unloaded on the main thread only.
class pluginHosts {
public:
    void keep(std::shared_ptr<trv::driversModularCore> host);
    // Unloads every host kept; main thread, after the devices stopped.
    void clear();
    ~pluginHosts() { clear(); }

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<trv::driversModularCore>> m_hosts;
};

// What every device of one spooler shares.
struct deviceContext {
    wxString dataFolder;                   // with a trailing separator; empty: getDataFolder()
    wxString pluginsFolder;                // empty: the installed program's
    deviceTiming timing;
    std::shared_ptr<pluginHosts> hosts;    // null: a device unloads its own
    std::shared_ptr<sendJournal> journal;  // null: nothing recorded
};

class device : public wxThread {
public:
    // What an offer of an archive did to the queue.
    enum class offer {
        queued,       // appended (a record of the same file replaced)
        refused,      // not for this device, or no readable job.xml; queue cleaned
        refusedCheck, // id, size or cut data refused, or its file is being
                      // sent; queue untouched
    };

    // Reads the device's settings, makes its port, loads the plug-ins and
    // starts the thread. frame receives the events (may be null). Main thread.
    device(wxEvtHandler* frame, const wxString& name, const deviceContext& context);
    ~device() override;
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    // Ends the thread after a running pass; the object goes now, or when the
    // last poll that holds it releases it. The pointer is invalid afterwards.
    // Main thread.
    void stop();
    // The spooler ends now (a termination signal): the job being sent
    // stops within a piece or a tenth of a second, whatever its cutter
    // still holds of it on the port is dropped (a TCP cutter sees a
    // reset), and it is recorded as interrupted with the share its cutter
    // took. No job starts afterwards. Any thread; stop() still ends the
    // thread.
    void stopSending();
    // Keeps the object for a poll on another thread while stop() may run;
    // every hold is ended by one release(). Any thread.
    void hold() { ++m_holds; }
    void release();

    // Reads buffersize, barcodefolder and the device element again.
    void readDeviceConfig();

    // Offers one archive of the queue folder (main thread).
    offer loadJobArchive(const wxString& archivePath);
    // The same for an archive already read (readOk: cJobArchive::read's
    // result); clean: remove the records of vanished archives afterwards.
    offer offerContent(const wxString& archivePath, bool readOk, const trv::cJobArchive::Content& content,
                       bool clean);
    // The record an offer queues for a read archive at archivePath: every
    // value as its job.xml says.
    static job recordOf(const wxString& archivePath, const trv::cJobArchive::Content& content);
    // Queues an archive that the job list files under this device although
    // its destination names another (this device had that name when the job
    // came in): the checks of an offer, the destination aside. Main thread.
    offer adoptArchive(const wxString& archivePath);
    // Whether an offer of this read archive would queue it: the archive's
    // check under this device's name and cipher (in check), and cut data of
    // a size the device sends. Any thread.
    bool takes(const trv::cJobArchive::Content& content, trv::cJobArchive::Check& check) const;

    // The answer to a cutter query (any thread; the job server asks on the
    // poll's connection thread, since a cutter may keep it waiting for many
    // seconds). With a plug-in name: the
    // first loaded plug-in of that name that measures the vinyl, as
    // "width,height" in mm with six decimals. Without: command is written to
    // the cutter as it is, and what arrives within 150 ms comes back. Empty
    // when nothing answers, and at once while the cutter is being fed: its
    // port is never opened twice.
    wxString pollDevice(const wxString& command, const wxString& pluginName);

    // --- the barcode server (main thread) ---
    // Reads the settings again, opens a second port to the cutter with them
    // and starts the server; a running one is stopped first.
    void startBarcodeServer();
    // Stops the server after its running poll (a transfer included) and
    // closes its port. Nothing happens when none runs.
    void stopBarcodeServer();
    // The server is writing a cut file to the cutter (any thread).
    bool isBarcodeTransferring() const;

    // Takes the cutter lock for the barcode server: waits while a job or a
    // poll holds it, and gives up (an empty lock) once giveUp() says so.
    std::unique_lock<std::mutex> waitForCutter(const std::function<bool()>& giveUp);
    const deviceTiming& getTiming() const { return m_context.timing; }

    // --- the queue (any thread) ---
    // What a change of a queued job did.
    enum class change {
        done,
        noJob,      // no job of that file is queued
        beingSent,  // the worker is sending that job: nothing changed
    };
    std::vector<job> getJobs() const;
    // Calls visit with every record in queue order, under the queue's lock and
    // without copying them; visit must not call the device.
    void visitJobs(const std::function<void(const job&)>& visit) const;
    bool findJob(const wxString& file, job& out) const;
    bool hasJob(const wxString& file) const;
    long countJobs(const wxString& folder) const;
    change removeJob(const wxString& file);
    // Appends the record; a record of the same file goes first. Every road
    // into the queue passes here or through updateJob: a folder word the
    // window does not show is settled there (job::settleFolder).
    change appendJob(const job& record);
    // Changes the first record of that file.
    change updateJob(const wxString& file, const std::function<void(job&)>& edit);
    // Moves the job to the end of target's queue (this device's own queue
    // too), into folder; its other values stay.
    change moveJob(const wxString& file, device& target, const wxString& folder);
    // Removes every record whose archive is no longer on disk.
    void cleanQueue();
    // The file of the job to send next, empty when none waits.
    wxString findNextJob() const;

    // --- settings and flags ---
    const wxString& getName() const { return m_name; }
    // The port as lists show it: the host address of a TCP/IP device.
    wxString getPortName() const;
    deviceSettings getSettings() const;
    long getBufferSize() const;
    wxString getBarcodeFolder() const;
    bool isSending() const { return m_sending; }
    // The archive of the job being sent; empty when none is.
    wxString getSendingFile() const;
    // The archive of the job taken to be sent next while the worker reads it
    // and waits for the cutter; empty when none is.
    wxString getWaitingFile() const;
    // Set by the job server while it stores an upload: no job starts.
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    bool isBarcodeServerActive() const { return m_barcodeServerActive; }
    trv::driversModularCore* getPlugins() const { return m_plugins.get(); }

    static constexpr const char* kReadErrorText = "Error: Can't read job data";
    // A job whose sending was cut short by the spooler's end: part of it
    // may be on the vinyl, and the operator decides.
    static constexpr const char* kInterruptedText = "Error: Sending was interrupted";
    static constexpr const char* kAwakeReason = "Trelvic Spooler is sending data to machine.";
    // Passes in a row in which a job's data could not be read before it fails.
    static constexpr int kReadTries = 3;
    // Cut data larger than this is not queued.
    static constexpr uint64_t kMaxCutData = uint64_t(1) << 30;

protected:
    ExitCode Entry() override;

private:
    class cutData;

    // One pass: picks the next job and sends it (worker thread).
    void sendNextJob();
    // The job's data onto the open port (the caller holds the port, opens
    // it and records the outcome). False when the data could not be read
    // whole; a port error is left in the port's flag.
    bool sendChunks(const job& record, cutData& data);
    // SkyCut cutters take one word of text: the data's first word.
    bool sendTextJob(cutData& data);
    // Records the outcome and queues the finished event.
    void finish(const wxString& file, bool done, const wxString& status);
    // The worker's own changes of the job it sends (never refused).
    void changeOwnJob(const wxString& file, const std::function<void(job&)>& edit);
    // Under the queue's lock (held by the caller): a change of a queued job
    // from outside the worker. beingSent for the job being sent; otherwise
    // the job taken to be sent is let go.
    change admitChange(const wxString& file);
    // The waiting job becomes the job being sent when it is still queued,
    // unchanged and to be sent; otherwise it is let go. True when claimed.
    bool claimJob(const wxString& file, job& record);
    // No job waits any longer (the views are told).
    void letGo();
    // The job being sent has its outcome.
    void endSending();
    void notify(int id);
    void pause(std::chrono::milliseconds wait);
    void configurePort(trv::Com& port) const;

    wxEvtHandler* m_frame;
    const wxString m_name;
    const deviceContext m_context;
    std::shared_ptr<trv::driversModularCore> m_plugins;
    std::unique_ptr<trv::Com> m_port;
    // Held while the cutter is used: a job being sent, a poll, or a cut file
    // of the barcode server.
    std::mutex m_portMutex;

    // The barcode server and its own port; only the main thread (and the
    // destructor) start and stop them. The lock guards the pointers for the
    // worker's look at the transfer flag.
    mutable std::mutex m_barcodeMutex;
    std::unique_ptr<trv::Com> m_barcodePort;
    std::unique_ptr<barcodeserver> m_barcodeServer;

    mutable std::mutex m_mutex; // guards everything below up to the flags
    std::vector<job> m_jobs;
    deviceSettings m_settings;
    long m_bufferSize = 2048;
    wxString m_barcodeFolder;
    trv::cJobIdCipher m_cipher;
    wxString m_sendingFile;
    // The job taken to be sent, and whether nothing has changed it since.
    wxString m_waitingFile;
    bool m_waitingUnchanged = false;

    std::atomic<int> m_holds{1}; // stop() and the polls
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_paused{false};
    // Set by stopSending, never cleared.
    std::atomic<bool> m_stopSending{false};
    // The port's cancel flag while a job is sent: set by stopSending, or
    // when the job's data broke off.
    std::atomic<bool> m_cancelJob{false};
    std::atomic<bool> m_barcodeServerActive{false};

    // Worker only: passes in a row without readable data, by file.
    std::map<wxString, int> m_readFailures;
};

} // namespace spooler

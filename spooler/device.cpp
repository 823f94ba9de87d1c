#include "spooler/device.h"

#include "device/com.h"
#include "platform/tcpclient.h"
#include "device/drivers_modular_core.h"
#include "plugins/common/driver_plugin_base.h"
#include "device/job_archive.h"
#include "model/xml.h"
#include "platform/power.h"
#include "platform/termination_signals.h"
#include "spooler/barcode_server.h"
#include "spooler/send_journal.h"

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace spooler {

namespace {

// Silences the toolkit's log while the device touches files and ports: on
// the main thread the process-wide switch, on any other thread that thread's
// own (the toolkit's log switch is per thread off the main thread).
using quietLog = wxLogNull;

// Pieces larger than this are taken as this (a hand-edited buffersize must
// neither stall the worker with 0 nor ask for gigabytes of memory).
constexpr long kMaxBufferSize = 64L << 20;

deviceContext withDataFolder(deviceContext context)
{
    if (context.dataFolder.empty())
        context.dataFolder = getDataFolder();
    return context;
}

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// job.plt of an archive, read as a stream: never held whole in memory.
class device::cutData {
public:
    explicit cutData(const wxString& archive) : m_file(archive, "rb")
    {
        if (!m_file.IsOk())
            return;
        m_zip = std::make_unique<wxZipInputStream>(m_file, m_names);
        for (std::unique_ptr<wxZipEntry> e(m_zip->GetNextEntry()); e; e.reset(m_zip->GetNextEntry()))
            if (e->GetInternalName() == trv::cJobArchive::kCutDataEntry) {
                m_ok = true;
                return;
            }
    }
    bool ok() const { return m_ok; }
    // Exactly n bytes, or false when the entry ends or breaks before.
    bool read(unsigned char* buffer, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            m_zip->Read(buffer + got, n - got);
            const size_t last = m_zip->LastRead();
            if (last == 0)
                return false;
            got += last;
        }
        return true;
    }
    // Up to n bytes; how many came (0 at the end).
    size_t readSome(unsigned char* buffer, size_t n)
    {
        m_zip->Read(buffer, n);
        return m_zip->LastRead();
    }
    // The entry holds more than was read.
    bool hasMore()
    {
        unsigned char c;
        return readSome(&c, 1) > 0;
    }

private:
    wxFFileInputStream m_file;
    // The entry names' converter is the stream's own: the toolkit's default
    // (wxConvLocal) is one object for the process, published to the threads
    // that use it first without a lock, and several cutters' workers read
    // their jobs at once.
    wxMBConvUTF8 m_names;
    std::unique_ptr<wxZipInputStream> m_zip;
    bool m_ok = false;
};

void pluginHosts::keep(std::shared_ptr<trv::driversModularCore> host)
{
    std::lock_guard lock(m_mutex);
    m_hosts.push_back(std::move(host));
}

void pluginHosts::clear()
{
    std::vector<std::shared_ptr<trv::driversModularCore>> hosts;
    {
        std::lock_guard lock(m_mutex);
        hosts.swap(m_hosts);
    }
}

// ------------------------------------------------------------------ life

device::device(wxEvtHandler* frame, const wxString& name, const deviceContext& context)
    : wxThread(wxTHREAD_JOINABLE), m_frame(frame), m_name(name), m_context(withDataFolder(context))
{
    quietLog quiet;
    readDeviceConfig();
    m_port = std::make_unique<trv::Com>();
    configurePort(*m_port);
    m_plugins = std::make_shared<trv::driversModularCore>(m_context.pluginsFolder);
    m_plugins->LoadDriverPlugins();
    if (m_context.hosts)
        m_context.hosts->keep(m_plugins);
    Create();
    Run();
}

device::~device()
{
    // Runs once the worker has ended (stop). A barcode server goes first: it
    // uses the cutter lock. Taking both locks then orders it after whatever
    // other threads last did with the port and the queue.
    stopBarcodeServer();
    std::scoped_lock all(m_portMutex, m_mutex);
    if (m_port)
        m_port->close();
    m_port.reset();
    m_plugins.reset();
    m_jobs.clear();
}

void device::stop()
{
    // Joinable: Delete returns once the thread has left the toolkit's code as
    // well. A detached thread deletes its object before it has done so, and a
    // program ending right after raced with its last steps (a crash at exit).
    Delete();
    release();
}

void device::stopSending()
{
    // In this order: a job that starts meanwhile either sees the stop
    // before its first byte or has its cancel flag set.
    m_stopSending = true;
    m_cancelJob = true;
}

void device::release()
{
    if (--m_holds == 0)
        delete this;
}

void device::readDeviceConfig()
{
    quietLog quiet;
    const cSpoolerConfig config(m_context.dataFolder + "config.xml");
    spoolerSettings spooler;
    config.readSpooler(spooler);
    deviceSettings settings = deviceSettings::forThread();
    config.readDevice(m_name, settings);
    // Lists and labels show a network cutter by its address.
    if (settings.portName == "TCP/IP")
        settings.portName = settings.tcpIp;

    trv::xml store;
    std::optional<trv::cJobIdCipher> cipher;
    if (store.open(config.getPath()) && store.traverse("config"))
        cipher = trv::cJobIdCipher::fromSettings(store);

    std::lock_guard lock(m_mutex);
    m_settings = settings;
    m_bufferSize = std::clamp(spooler.bufferSize, 1L, kMaxBufferSize);
    m_barcodeFolder = spooler.barcodeFolder;
    m_cipher = cipher.value_or(trv::cJobIdCipher());
}

void device::configurePort(trv::Com& port) const
{
    const deviceSettings s = getSettings();
    port.setBaud(s.baud);
    port.setParity(s.parity);
    port.setDatabit(s.databits);
    port.setStopbit(s.stopbits);
    port.setHandshake(s.handshake);
    port.setPortName(s.portName);
    port.setVendorID(static_cast<int>(s.vendorId));
    port.setProductID(static_cast<int>(s.productId));
    port.setTcpIP(s.tcpIp);
    port.setTcpPort(s.tcpPort);
    port.setDeviceType(s.deviceType);
    port.setWindowsSetting(s.useWindowsSetting);
    port.setSpooling(s.useSpooling);
    port.setDTR(s.dtr);
    port.setDSR(s.dsr);
    port.setRTS(s.rts);
    port.setCTS(s.cts);
    port.setPipes(static_cast<int>(s.inPipe), static_cast<int>(s.outPipe));
}

wxString device::getPortName() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.portName;
}

deviceSettings device::getSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

long device::getBufferSize() const
{
    std::lock_guard lock(m_mutex);
    return m_bufferSize;
}

wxString device::getSendingFile() const
{
    std::lock_guard lock(m_mutex);
    return m_sendingFile;
}

wxString device::getWaitingFile() const
{
    std::lock_guard lock(m_mutex);
    return m_waitingFile;
}

wxString device::getBarcodeFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_barcodeFolder;
}

// ------------------------------------------------------------------ polls

wxString device::pollDevice(const wxString& command, const wxString& pluginName)
{
    quietLog quiet;
    std::unique_lock cutter(m_portMutex, std::try_to_lock);
    if (!cutter.owns_lock())
        return wxString(); // a job is being sent: never a second connection to the cutter
    if (!pluginName.empty()) {
        for (auto* node = m_plugins->getPluginList().GetFirst(); node; node = node->GetNext()) {
            trv::driverPluginBase* plugin = node->GetData();
            if (!plugin || plugin->getName() != pluginName)
                continue;
            plugin->setSpoolerDevice(m_name);
            double width = 0.0, height = 0.0;
            if (plugin->pollVinylSize(width, height, true))
                return trv::cSpoolerProtocol::sizeAnswer(width, height);
        }
        return wxString();
    }
    wxString answer;
    m_port->open();
    if (!m_port->isError()) {
        if (!command.empty())
            m_port->write(command);
        pause(m_context.timing.pollAnswer);
        if (trv::platform::TcpClient* socket = m_port->getTcpSocket()) {
            // What has arrived in the wait, at once: the port's own read waits
            // up to a second for a full buffer, and the poll holds the cutter meanwhile.
            char buffer[4096] = {};
            socket->receive(buffer, sizeof buffer - 1, 0);
            answer = wxString(buffer, wxConvLibc);
        } else {
            answer = m_port->read();
        }
    }
    m_port->close();
    return answer;
}

// ------------------------------------------------------------------ barcode server

void device::startBarcodeServer()
{
    stopBarcodeServer();
    quietLog quiet;
    readDeviceConfig();
    auto port = std::make_unique<trv::Com>();
    configurePort(*port);
    // A port that does not open keeps its error flag: the server then does
    // nothing until it is started again.
    port->open();
    port->setCuttingTimeout();
    auto server = std::make_unique<barcodeserver>(this, port.get(), getBarcodeFolder());
    {
        std::lock_guard lock(m_barcodeMutex);
        m_barcodePort = std::move(port);
        m_barcodeServer = std::move(server);
    }
    m_barcodeServerActive = true;
}

void device::stopBarcodeServer()
{
    std::unique_ptr<barcodeserver> server;
    std::unique_ptr<trv::Com> port;
    {
        std::lock_guard lock(m_barcodeMutex);
        server = std::move(m_barcodeServer);
        port = std::move(m_barcodePort);
    }
    if (server) {
        // Waits for the running poll; the thread is joinable, so the object
        // is still there to be deleted afterwards.
        server->Delete();
        server.reset();
    }
    if (port) {
        quietLog quiet;
        port->close();
    }
    m_barcodeServerActive = false;
}

bool device::isBarcodeTransferring() const
{
    std::lock_guard lock(m_barcodeMutex);
    return m_barcodeServer && m_barcodeServer->isTransferring();
}

std::unique_lock<std::mutex> device::waitForCutter(const std::function<bool()>& giveUp)
{
    std::unique_lock cutter(m_portMutex, std::try_to_lock);
    while (!cutter.owns_lock()) {
        if (giveUp())
            return cutter;
        pause(m_context.timing.idle);
        cutter.try_lock();
    }
    return cutter;
}

// ------------------------------------------------------------------ queue

std::vector<job> device::getJobs() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs;
}

void device::visitJobs(const std::function<void(const job&)>& visit) const
{
    std::lock_guard lock(m_mutex);
    for (const job& j : m_jobs)
        visit(j);
}

bool device::findJob(const wxString& file, job& out) const
{
    std::lock_guard lock(m_mutex);
    for (const job& j : m_jobs)
        if (j.file == file) {
            out = j;
            return true;
        }
    return false;
}

bool device::hasJob(const wxString& file) const
{
    job ignored;
    return findJob(file, ignored);
}

long device::countJobs(const wxString& folder) const
{
    std::lock_guard lock(m_mutex);
    return std::count_if(m_jobs.begin(), m_jobs.end(), [&](const job& j) { return j.folder == folder; });
}

device::change device::admitChange(const wxString& file)
{
    if (!m_sendingFile.empty() && file == m_sendingFile)
        return change::beingSent;
    if (file == m_waitingFile)
        m_waitingUnchanged = false;
    return change::done;
}

device::change device::removeJob(const wxString& file)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const job& j) { return j.file == file; });
    if (it == m_jobs.end())
        return change::noJob;
    const change admitted = admitChange(file);
    if (admitted == change::done)
        m_jobs.erase(it);
    return admitted;
}

device::change device::appendJob(const job& record)
{
    std::lock_guard lock(m_mutex);
    const change admitted = admitChange(record.file);
    if (admitted != change::done)
        return admitted;
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const job& j) { return j.file == record.file; });
    if (it != m_jobs.end())
        m_jobs.erase(it);
    m_jobs.push_back(record);
    m_jobs.back().settleFolder();
    return change::done;
}

device::change device::updateJob(const wxString& file, const std::function<void(job&)>& edit)
{
    std::lock_guard lock(m_mutex);
    for (job& j : m_jobs)
        if (j.file == file) {
            const change admitted = admitChange(file);
            if (admitted == change::done) {
                edit(j);
                j.settleFolder();
            }
            return admitted;
        }
    return change::noJob;
}

device::change device::moveJob(const wxString& file, device& target, const wxString& folder)
{
    job moved;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const job& j) { return j.file == file; });
        if (it == m_jobs.end())
            return change::noJob;
        const change admitted = admitChange(file);
        if (admitted != change::done)
            return admitted;
        moved = *it;
        m_jobs.erase(it);
    }
    job into = moved;
    into.folder = folder;
    const change appended = target.appendJob(into);
    if (appended != change::done) {
        // The target sends a job of that file: this one stays here.
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(moved);
    }
    return appended;
}

void device::changeOwnJob(const wxString& file, const std::function<void(job&)>& edit)
{
    std::lock_guard lock(m_mutex);
    for (job& j : m_jobs)
        if (j.file == file) {
            edit(j);
            j.settleFolder();
            return;
        }
}

void device::cleanQueue()
{
    std::vector<wxString> files;
    {
        std::lock_guard lock(m_mutex);
        for (const job& j : m_jobs)
            files.push_back(j.file);
    }
    // The disk is asked without the lock held: the worker never waits for it.
    std::vector<wxString> gone;
    for (const wxString& f : files)
        if (!wxFileName::FileExists(f))
            gone.push_back(f);
    if (gone.empty())
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_jobs, [&](const job& j) { return std::find(gone.begin(), gone.end(), j.file) != gone.end(); });
}

wxString device::findNextJob() const
{
    std::lock_guard lock(m_mutex);
    const job* best = nullptr;
    for (const job& j : m_jobs) {
        if (!j.isSendable())
            continue;
        // 0 is an unset time: any later candidate replaces it.
        if (!best || best->created == 0 || j.created < best->created)
            best = &j;
    }
    return best ? best->file : wxString();
}

device::offer device::loadJobArchive(const wxString& archivePath)
{
    quietLog quiet;
    trv::cJobArchive::Content content;
    wxString error;
    const bool readOk = trv::cJobArchive::read(archivePath, content, error);
    return offerContent(archivePath, readOk, content, true);
}

device::offer device::adoptArchive(const wxString& archivePath)
{
    quietLog quiet;
    trv::cJobArchive::Content content;
    wxString error;
    const bool readOk = trv::cJobArchive::read(archivePath, content, error);
    content.job.destination = m_name;
    return offerContent(archivePath, readOk, content, false);
}

bool device::takes(const trv::cJobArchive::Content& content, trv::cJobArchive::Check& check) const
{
    trv::cJobIdCipher cipher;
    {
        std::lock_guard lock(m_mutex);
        cipher = m_cipher;
    }
    check = trv::cJobArchive::check(content, m_name, cipher);
    return check == trv::cJobArchive::Check::accepted && content.cutDataSize <= kMaxCutData;
}

job device::recordOf(const wxString& archivePath, const trv::cJobArchive::Content& content)
{
    const trv::_jobDescription& d = content.job;
    job record;
    record.file = archivePath;
    record.name = d.name;
    record.folder = d.folder;
    record.status = d.status;
    record.manufacturer = d.manufacturer;
    record.user = d.user;
    record.host = d.host;
    record.dimensions = d.dimensions;
    record.numcopies = d.numCopies;
    record.progress = d.progress;
    record.created = static_cast<int64_t>(d.created);
    record.date = d.date;
    record.customername = d.customerName;
    record.vinylinfo = d.vinylInfo;
    record.treatment = d.treatment;
    record.signmaterial = d.signMaterial;
    record.estimatedtime = d.estimatedTime;
    record.misc = d.misc;
    record.dataSize = content.cutDataSize;
    return record;
}

device::offer device::offerContent(const wxString& archivePath, bool readOk,
                                   const trv::cJobArchive::Content& content, bool clean)
{
    if (!readOk) {
        if (clean)
            cleanQueue();
        return offer::refused;
    }
    trv::cJobArchive::Check check = trv::cJobArchive::Check::accepted;
    const bool taken = takes(content, check);
    if (check == trv::cJobArchive::Check::otherDestination) {
        if (clean)
            cleanQueue();
        return offer::refused;
    }
    if (!taken)
        return offer::refusedCheck;

    const job record = recordOf(archivePath, content);
    // A record of that file being sent keeps its place until its outcome.
    const bool queued = appendJob(record) == change::done;
    if (clean)
        cleanQueue();
    return queued ? offer::queued : offer::refusedCheck;
}

// ------------------------------------------------------------------ worker

void device::notify(int id)
{
    if (m_frame)
        m_frame->QueueEvent(new wxThreadEvent(wxEVT_THREAD, id));
}

void device::pause(std::chrono::milliseconds wait)
{
    if (wait.count() > 0)
        std::this_thread::sleep_for(wait);
}

wxThread::ExitCode device::Entry()
{
    quietLog quiet;
    auto last = std::chrono::steady_clock::now();
    while (!TestDestroy()) {
        // A cut file of the barcode server goes first; a job being sent is
        // never stopped for one.
        const bool transferring = m_barcodeServerActive && isBarcodeTransferring();
        if (!transferring && !m_paused &&
            std::chrono::steady_clock::now() - last >= m_context.timing.passInterval) {
            sendNextJob();
            last = std::chrono::steady_clock::now();
        }
        pause(m_context.timing.idle);
    }
    return nullptr;
}

void device::finish(const wxString& file, bool done, const wxString& status)
{
    int progress = 100;
    changeOwnJob(file, [&](job& j) {
        j.status = status;
        j.folder = done ? kFolderCompleted : kFolderFailed;
        if (done)
            j.progress = 100;
        progress = j.progress;
    });
    if (m_context.journal)
        m_context.journal->outcome(file, done ? kFolderCompleted : kFolderFailed, status, progress);
    // The spooler ends: the lists are saved at once.
    if (!m_stopSending)
        pause(m_context.timing.beforeFinish);
    notify(ID_JOB_FINISHED);
}

bool device::claimJob(const wxString& file, job& record)
{
    bool claimed = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_waitingUnchanged && m_waitingFile == file) {
            auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const job& j) { return j.file == file; });
            if (it != m_jobs.end() && it->isSendable()) {
                record = *it;
                m_sendingFile = file;
                m_sending = true;
                claimed = true;
            }
        }
        m_waitingFile.clear();
        m_waitingUnchanged = false;
    }
    // Claimed, its progress events follow at once; let go, the views drop
    // its waiting mark now.
    if (!claimed)
        notify(ID_JOB_PROGRESS);
    return claimed;
}

void device::letGo()
{
    {
        std::lock_guard lock(m_mutex);
        m_waitingFile.clear();
        m_waitingUnchanged = false;
    }
    notify(ID_JOB_PROGRESS);
}

void device::endSending()
{
    m_sending = false;
    std::lock_guard lock(m_mutex);
    m_sendingFile.clear();
}

void device::sendNextJob()
{
    if (m_sending || m_stopSending)
        return;
    const trv::platform::PowerBlocker awake(kAwakeReason);
    const wxString file = findNextJob();
    if (file.empty())
        return;
    job record;
    {
        // Taken: shown as waiting for the cutter; a change from now on lets
        // it go (admitChange).
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const job& j) { return j.file == file; });
        if (it == m_jobs.end() || !it->isSendable())
            return;
        it->progress = 0;
        record = *it;
        m_waitingFile = file;
        m_waitingUnchanged = true;
    }
    notify(ID_JOB_PROGRESS);
    pause(m_context.timing.afterStart);

    cutData data(file);
    if (!data.ok()) {
        // Tried again in the next passes; a job that never becomes readable
        // must not hold up its cutter for ever.
        if (++m_readFailures[file] < kReadTries) {
            letGo();
            return;
        }
        m_readFailures.erase(file);
        if (claimJob(file, record)) {
            finish(file, false, kReadErrorText);
            endSending();
        }
        return;
    }
    m_readFailures.erase(file);
    pause(m_context.timing.afterRead);

    // A poll of this cutter may hold it for many seconds; the job is looked
    // at again once the cutter is ours.
    const std::lock_guard cutter(m_portMutex);
    // The spooler ends: nothing more starts (the flag is cleared before the
    // look, see stopSending).
    m_cancelJob = false;
    if (m_stopSending) {
        letGo();
        return;
    }
    if (!claimJob(file, record))
        return;
    if (m_context.journal)
        m_context.journal->sending(record.file);
    m_port->open();
    m_port->setCuttingTimeout();
    // A stop ends a write that waits for the cutter, and the close after
    // it drops what the port still holds for the cutter.
    m_port->setCancelFlag(&m_cancelJob);
    const bool textJob = lowerCase(record.manufacturer).Contains("skycut");
    const bool dataBroken = textJob ? !sendTextJob(data) : !sendChunks(record, data);

    // The port closes before the outcome is told: a spooled job reaches the
    // cutter only then, and a job that broke off has what the port still
    // holds for the cutter dropped (a port error drops it as well) instead
    // of delivered while the list already shows the job failed.
    if (dataBroken)
        m_cancelJob = true;
    // The close waits until every byte has left for the cutter (a network
    // cutter's system has taken it); a cutter that resets meanwhile, or
    // takes nothing for as long as a write may wait, fails the job.
    const bool portOk = m_port->close();
    m_port->setCancelFlag(nullptr);
    // What the cutter's system had taken of the job when the port closed:
    // the share of a job that failed or was stopped (what was written
    // counts for nothing once the system threw the rest away).
    const uint64_t taken = m_port->getBytesTaken();
    const int share = record.dataSize == 0
                          ? 0
                          : static_cast<int>(std::min<uint64_t>(taken, record.dataSize) * 100 / record.dataSize);
    // The spooler ends: the port's close gives up on the cutter as soon as
    // the signal (or the display's loss) comes, which may be before the
    // window has told this device to stop.
    const bool ending = m_stopSending || trv::platform::terminationFlag().load();
    if (ending && !dataBroken && !portOk) {
        changeOwnJob(record.file, [&](job& j) { j.progress = share; });
        finish(record.file, false, kInterruptedText);
    } else if (dataBroken) {
        finish(record.file, false, kReadErrorText);
    } else if (!portOk) {
        changeOwnJob(record.file, [&](job& j) { j.progress = share; });
        finish(record.file, false, m_port->getErrorText());
    } else {
        if (textJob) {
            changeOwnJob(record.file, [](job& j) { j.progress = 100; });
            if (wxFileName::FileExists(record.file))
                notify(ID_JOB_PROGRESS);
        }
        finish(record.file, true, kStatusDone);
    }
    endSending();
}

bool device::sendChunks(const job& record, cutData& data)
{
    const uint64_t total = record.dataSize;
    const size_t piece = static_cast<size_t>(getBufferSize());
    std::vector<unsigned char> buffer(piece);
    uint64_t sent = 0;
    bool dataBroken = false;
    while (sent < total && !m_stopSending) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(piece, total - sent));
        if (!data.read(buffer.data(), n)) {
            dataBroken = true;
            break;
        }
        m_port->writeBytes(buffer.data(), static_cast<long>(n));
        if (m_port->isError())
            break;
        sent += n;
        const int progress = static_cast<int>(static_cast<double>(sent) * 100.0 / static_cast<double>(total));
        changeOwnJob(record.file, [&](job& j) { j.progress = progress; });
        if (wxFileName::FileExists(record.file))
            notify(ID_JOB_PROGRESS);
        pause(m_context.timing.perPiece);
    }
    // Exactly the size the check accepted: an entry that holds more is not
    // the job that was checked.
    if (!dataBroken && !m_port->isError() && !m_stopSending && data.hasMore())
        dataBroken = true;
    return !dataBroken;
}

bool device::sendTextJob(cutData& data)
{
    // Only the first word goes: leading blanks and line ends are skipped, the
    // word ends at the next one. Sent as it is read, piece by piece.
    const size_t piece = static_cast<size_t>(getBufferSize());
    std::vector<unsigned char> buffer(piece);
    bool started = false;
    bool ended = false;
    while (!ended && !m_port->isError()) {
        const size_t got = data.readSome(buffer.data(), piece);
        if (got == 0)
            break;
        size_t begin = 0;
        if (!started) {
            while (begin < got && isBlank(buffer[begin]))
                ++begin;
            started = begin < got;
        }
        size_t end = begin;
        while (end < got && !isBlank(buffer[end]))
            ++end;
        ended = end < got;
        if (end > begin)
            m_port->writeBytes(buffer.data() + begin, static_cast<long>(end - begin));
    }
    return true;
}

} // namespace spooler

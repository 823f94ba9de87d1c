#include "spooler/spooler_core.h"

#include "model/atomic_file.h"
#include "model/xml.h"
#include "spooler/xml_nodes.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace spooler {

namespace {

using namespace xmlnodes;

const wxString kRoot = "config";
const wxString kDevice = "device";
const wxString kJob = "job";

// The leading decimal number of a text, as the XML store reads numbers: a
// text without one reads as 0.
int64_t leadingNumber(const wxString& text)
{
    const std::string s = text.Strip(wxString::both).utf8_string();
    int64_t value = 0;
    const char* begin = s.data();
    if (!s.empty() && s[0] == '+')
        ++begin;
    if (std::from_chars(begin, s.data() + s.size(), value).ec != std::errc())
        return 0;
    return value;
}

// joblist.xml as the store writes a document built element by element: two
// blanks per level, an "empty" element first in every element, values as
// text elements ("<status/>" when empty), attribute values passed through
// encodeHTML, then escaped as the toolkit escapes texts and attributes.
// Formatted straight into bytes: building and formatting the toolkit's nodes
// (and copying every record) took most of a save of thousands of jobs.
class jobListText {
public:
    // False once a text had no UTF-8 form; the store's save fails then too.
    bool ok() const { return m_ok; }

    static constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <empty/>";
    static constexpr const char* kTail = "\n</config>\n";

    void openDevice(std::string& out, const wxString& name) { open(out, "\n  ", "device", name); }
    static void closeDevice(std::string& out) { out += "\n  </device>"; }
    void job(std::string& out, const spooler::job& j)
    {
        open(out, "\n    ", "job", j.file);
        value(out, "status", j.status);
        value(out, "folder", j.folder);
        number(out, "created", j.created);
        number(out, "progress", j.progress);
        out += "\n    </job>";
    }

private:
    void open(std::string& out, const char* indent, const char* name, const wxString& attribute)
    {
        out += indent;
        out += '<';
        out += name;
        out += " name=\"";
        escape(out, attribute, true);
        out += "\">";
        out += indent;
        out += "  <empty/>";
    }
    void value(std::string& out, const char* name, const wxString& text)
    {
        out += "\n      <";
        out += name;
        if (text.empty()) {
            out += "/>";
            return;
        }
        out += '>';
        escape(out, text, false);
        out += "</";
        out += name;
        out += '>';
    }
    static void number(std::string& out, const char* name, int64_t n)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        out += "\n      <";
        out += name;
        out += '>';
        out.append(digits, end);
        out += "</";
        out += name;
        out += '>';
    }
    void escape(std::string& out, const wxString& text, bool attribute)
    {
        const wxScopedCharBuffer utf8 = text.utf8_str();
        if (utf8.length() == 0 && !text.empty()) {
            m_ok = false;
            return;
        }
        for (const char* c = utf8.data(); c != utf8.data() + utf8.length(); ++c) {
            switch (*c) {
            case '<': out += attribute ? "&amp;lt;" : "&lt;"; break;
            case '>': out += attribute ? "&amp;gt;" : "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\r': out += "&#xD;"; break;
            case '"': out += attribute ? "&amp;quot;" : "\""; break;
            case '\'': out += attribute ? "&amp;apos;" : "'"; break;
            case '\t': out += attribute ? "&#x9;" : "\t"; break;
            case '\n': out += attribute ? "&#xA;" : "\n"; break;
            default: out += *c;
            }
        }
    }
    bool m_ok = true;
};

// Why a file is no job archive, from cJobArchive::read's error, with the
// file called `called` (its path says nothing to whoever reads the log).
wxString notAJobArchive(const wxString& path, wxString error, const wxString& called)
{
    error.Replace(path, called);
    error.Replace("Error: ", wxString());
    const wxString notArchive = "it is not a job archive";
    return error == called + " is not a job archive" ? notArchive : notArchive + " (" + error + ")";
}

// At most kListed names of a list, then how many more.
wxString listNames(const std::vector<wxString>& names)
{
    constexpr size_t kListed = 10;
    wxString text;
    for (size_t i = 0; i < names.size() && i < kListed; ++i)
        text += (i ? ", " : "") + names[i];
    if (names.size() > kListed)
        text += wxString::Format(" and %zu more", names.size() - kListed);
    return text;
}

bool keepAside(const wxString& path, wxString& backup)
{
    wxLogNull quiet;
    backup = path + ".bak";
    return wxRenameFile(path, backup, true);
}

} // namespace

cSpoolerCore::cSpoolerCore(wxEvtHandler* frame, const deviceContext& context, messageSink tell)
    : m_frame(frame), m_context(context), m_tell(std::move(tell))
{
    if (m_context.dataFolder.empty())
        m_context.dataFolder = spooler::getDataFolder();
    if (!m_context.hosts)
        m_context.hosts = std::make_shared<pluginHosts>();
    m_journal = std::make_shared<sendJournal>(m_context.dataFolder + "sending.xml");
    m_context.journal = m_journal;
    m_listWriter = std::make_unique<jobListWriter>(getJobListPath(),
                                                   [journal = m_journal](uint64_t mark) { journal->settle(mark); });
}

cSpoolerCore::~cSpoolerCore()
{
    m_server.reset();
    stopDevices();
    m_listWriter.reset(); // the last list handed over goes to the disk
    m_context.hosts->clear();
}

void cSpoolerCore::start()
{
    {
        wxLogNull quiet;
        // Only the user may read the jobs and settings.
        for (const wxString& folder : {m_context.dataFolder, getQueueFolder()})
            if (!wxFileName::DirExists(folder))
                wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        // Saves cut short by a crash leave their temporary files beside the
        // file (joblist.xml, sending.xml, config.xml, queued jobs); the file
        // itself is whole, the old one or the new one.
        for (const wxString& folder : {m_context.dataFolder, getQueueFolder()})
            trv::removeStaleTemporaries(folder);
    }
    // Uploads a crash cut short; later restarts of the server leave the
    // uploads being received alone.
    if (m_server)
        m_server->cleanIncoming();

    const wxString config = m_context.dataFolder + "config.xml";
    trv::xml probe;
    wxString backup;
    // Told once the devices run (reloadQueue): the server listens and the
    // cutters work while the operator reads it.
    if (wxFileName::FileExists(config) && !probe.open(config) && keepAside(config, backup))
        m_toTell.push_back(kConfigKeptText + backup);
    // Not quiet: the server logs entries of allowedclients it leaves out and
    // a port it cannot listen on.
    loadConfig();
}

void cSpoolerCore::loadConfig()
{
    getConfig().readSpooler(m_settings);
    if (m_server) {
        m_server->start(m_settings.listenAddress, m_settings.listenPort, m_settings.allowedClients);
    }
}

void cSpoolerCore::enableServer(jobServer::poster post)
{
    jobServer::handlers on;
    on.poll = [this](const wxString& d, const wxString& p, const wxString& c) { return onPoll(d, p, c); }; // any thread
    on.uploaded = [this](const wxString& file) { onUpload(file); };
    on.log = [](const wxString& text) { wxLogMessage("%s", text); };
    on.refusal = [this](const wxString& path, std::chrono::steady_clock::time_point until,
                        const std::function<bool()>& giveUp) { return refusalOf(path, until, giveUp); }; // any thread
    m_post = post;
    m_server = std::make_unique<jobServer>(m_context.dataFolder + "incoming" + wxFILE_SEP_PATH, getQueueFolder(),
                                           std::move(post), std::move(on));
}

void cSpoolerCore::onUpload(const wxString& file)
{
    // No job starts while the archive is offered.
    for (device* dev : m_devices)
        dev->setPaused(true);
    offerArchive(file);
    for (device* dev : m_devices)
        dev->setPaused(false);
    // One save of the lists after the offers of the uploads stored
    // meanwhile, formatted here and put on the disk by the list's writer: a
    // save flushes two files to the disk, which on a busy disk held the
    // window (and the offers of the next uploads) up to a second.
    if (m_saveQueued)
        return;
    m_saveQueued = true;
    m_post([this] {
        m_saveQueued = false;
        saveJobListSoon();
        if (m_frame)
            m_frame->QueueEvent(new wxThreadEvent(wxEVT_THREAD, ID_JOB_PROGRESS));
    });
}

std::optional<wxString> cSpoolerCore::refusalOf(const wxString& path, std::chrono::steady_clock::time_point until,
                                                const std::function<bool()>& giveUp) const
{
    trv::cJobArchive::Content content;
    wxString error;
    {
        wxLogNull quiet;
        if (!trv::cJobArchive::read(path, content, error))
            return notAJobArchive(path, error, "the upload"); // the file being received
    }
    std::unique_lock lock(m_devicesMutex);
    // Whether a cutter of the spooler takes it is known only once the
    // devices are all there (the start, and every reload of the window's
    // device settings).
    while (!m_devicesLoaded) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until || (giveUp && giveUp()))
            return std::nullopt;
        m_devicesLoadedChanged.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                                  until - now, std::chrono::milliseconds(200)));
    }
    return whyNotTaken(content);
}

wxString cSpoolerCore::whyNotTaken(const trv::cJobArchive::Content& content) const
{
    const wxString destination = "for \"" + content.job.destination + "\"";
    bool named = false;
    trv::cJobArchive::Check check = trv::cJobArchive::Check::otherDestination;
    for (const device* dev : m_devices) {
        trv::cJobArchive::Check c = trv::cJobArchive::Check::accepted;
        if (dev->takes(content, c))
            return wxString();
        if (c != trv::cJobArchive::Check::otherDestination && !named) {
            named = true;
            check = c;
        }
    }
    if (!named)
        return destination + ", a cutter this spooler does not have";
    switch (check) {
    case trv::cJobArchive::Check::noId:
        return destination + ": it has no job id";
    case trv::cJobArchive::Check::badId:
        return destination + ": its job id is not valid";
    case trv::cJobArchive::Check::noCutData:
        return destination + ": it holds no cut data";
    case trv::cJobArchive::Check::sizeMismatch:
        return destination + ": its job id does not match its cut data";
    default:
        return destination + wxString::Format(": its cut data is larger than %llu bytes",
                                              static_cast<unsigned long long>(device::kMaxCutData));
    }
}

wxString cSpoolerCore::onPoll(const wxString& deviceName, const wxString& plugin, const wxString& command)
{
    device* dev = nullptr;
    {
        std::lock_guard lock(m_devicesMutex);
        dev = findDevice(deviceName);
        if (dev)
            dev->hold(); // the window may stop the devices meanwhile
    }
    if (!dev)
        return wxString();
    const wxString answer = dev->pollDevice(command, plugin);
    dev->release();
    return answer;
}

void cSpoolerCore::loadDevices()
{
    {
        std::lock_guard lock(m_devicesMutex);
        m_devicesLoaded = false;
    }
    stopDevices();
    // One device per name: two threads for one name could cut a job twice,
    // or on the cutter of the other element. The first element of a name is
    // the one every reader of the settings takes.
    std::vector<wxString> names;
    std::vector<std::pair<wxString, int>> repeated;
    // Names that show alike are one name: two devices whose names differ in
    // trailing blanks alone would be taken for each other.
    for (const wxString& name : getConfig().getDeviceNames()) {
        const auto same = [&](const wxString& other) { return sameDeviceName(other, name); };
        const auto first = std::find_if(names.begin(), names.end(), same);
        if (first == names.end()) {
            names.push_back(name);
            continue;
        }
        const wxString shown = *first;
        auto seen = std::find_if(repeated.begin(), repeated.end(), [&](const auto& r) { return r.first == shown; });
        if (seen == repeated.end())
            repeated.emplace_back(shown, 2);
        else
            ++seen->second;
    }
    if (!repeated.empty()) {
        wxString list;
        for (const auto& [name, count] : repeated)
            list += wxString::Format("%s\"%s\" (%d times)", list.empty() ? "" : ", ", name, count);
        wxLogMessage("Devices in the spooler settings share a name: %s; only the first device of each name runs, "
                     "the others are left out",
                     list);
        m_toTell.push_back(kRepeatedDeviceText + list); // once the devices run (reloadQueue)
    }
    for (const wxString& name : names) {
        auto* dev = new device(m_frame, name, m_context);
        // Nothing is sent before the queue and the job lists are restored.
        dev->setPaused(true);
        std::lock_guard lock(m_devicesMutex);
        m_devices.push_back(dev);
    }
    {
        std::lock_guard lock(m_devicesMutex);
        m_devicesLoaded = true;
    }
    m_devicesLoadedChanged.notify_all();
    if (m_server)
        m_server->setDeviceNames(names);
}

void cSpoolerCore::stopDevices()
{
    std::vector<device*> stopping;
    {
        std::lock_guard lock(m_devicesMutex);
        m_devicesLoaded = false;
        stopping.swap(m_devices);
    }
    for (device* dev : stopping)
        dev->stop();
}

void cSpoolerCore::stopSending()
{
    for (device* dev : m_devices)
        dev->stopSending();
    // A job being sent stops within a piece or a fifth of a second, a
    // cutter that holds it off included; bounded all the same, for a port
    // whose close hangs in the system.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (anySending() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void cSpoolerCore::releaseDevices()
{
    for (device* dev : m_devices)
        dev->setPaused(false);
}

device* cSpoolerCore::findDevice(const wxString& name) const
{
    for (device* dev : m_devices)
        if (sameDeviceName(dev->getName(), name))
            return dev;
    return nullptr;
}

device* cSpoolerCore::heirOf(const wxString& name) const
{
    wxString now = name;
    // Each step follows one rename; a name renamed back ends where a device has it.
    for (std::size_t step = 0; step <= m_renamedTo.size(); ++step) {
        if (device* dev = findDevice(now))
            return dev;
        const auto next = m_renamedTo.find(shownDeviceName(now));
        if (next == m_renamedTo.end())
            return nullptr;
        now = next->second;
    }
    return nullptr;
}

bool cSpoolerCore::offerToHeir(const wxString& file, bool readOk, const trv::cJobArchive::Content& content)
{
    if (!readOk || findDevice(content.job.destination))
        return false;
    device* heir = heirOf(content.job.destination);
    return heir && heir->adoptArchive(file) == device::offer::queued;
}

bool cSpoolerCore::anySending() const
{
    for (device* dev : m_devices)
        if (dev->isSending())
            return true;
    return false;
}

namespace {
// Offers an archive read once to every device; the first device of its
// destination takes it, other devices of that name are not asked.
bool offerToDevices(const std::vector<device*>& devices, const wxString& file, bool readOk,
                    const trv::cJobArchive::Content& content, bool clean)
{
    const device* taker = nullptr;
    for (device* dev : devices) {
        if (taker && dev->getName() == taker->getName())
            continue;
        if (dev->offerContent(file, readOk, content, clean) == device::offer::queued && !taker)
            taker = dev;
    }
    return taker != nullptr;
}
} // namespace

bool cSpoolerCore::offerArchive(const wxString& file)
{
    trv::cJobArchive::Content content;
    bool taken = false;
    bool readOk = false;
    {
        wxLogNull quiet;
        wxString error;
        readOk = trv::cJobArchive::read(file, content, error);
        // Acknowledged for a name that a rename has moved meanwhile: it goes
        // with the device, as the listed jobs do.
        taken = offerToDevices(m_devices, file, readOk, content, true) || offerToHeir(file, readOk, content);
    }
    if (!taken) {
        // Its sender was told it is stored (the devices changed since its
        // verdict, or its file went): never kept in silence.
        wxString why = readOk ? whyNotTaken(content) : wxString("it is not a job archive");
        if (why.empty())
            why = "for \"" + content.job.destination + "\": a job of that file is being sent";
        wxLog::FlushActive();
        wxLogMessage("%s was stored, but no cutter took it when it was offered: %s; it stays in the queue folder, "
                     "not queued",
                     wxFileName(file).GetFullName(), why);
        // Its cutter went meanwhile: it waits for it where the operator sees it.
        if (readOk && !findDevice(content.job.destination)) {
            const auto same = [&](const strandedJob& s) { return s.record.file == file; };
            m_stranded.erase(std::remove_if(m_stranded.begin(), m_stranded.end(), same), m_stranded.end());
            m_stranded.push_back({content.job.destination, device::recordOf(file, content)});
        }
        return false;
    }
    // A job that came in not asking to be sent stays in its list until the
    // operator sends it: the log says why, an empty status shows nothing.
    job arrived;
    arrived.folder = content.job.folder;
    arrived.status = content.job.status;
    if (taken && !arrived.isSendable()) {
        wxLog::FlushActive(); // after the line of its upload, which came from the server's thread
        wxLogMessage("%s for \"%s\" is queued, not sent: it came in \"%s\" with the status \"%s\", which does not "
                     "ask for it to be sent",
                     wxFileName(file).GetFullName(), content.job.destination, arrived.folder, arrived.status);
    }
    return taken;
}

void cSpoolerCore::reloadQueue()
{
    const wxString queue = getQueueFolder();
    wxArrayString files;
    bool readable = false;
    {
        wxLogNull quiet;
        wxDir dir;
        readable = wxDir::Exists(queue) && dir.Open(queue);
        if (readable)
            wxDir::GetAllFiles(queue, &files, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    }
    m_stranded.clear();
    m_queueUnreadable = !readable;
    if (!readable) {
        // Its jobs can be neither shown nor sent; the job list keeps what it
        // says of them (no list is written) until the folder can be read.
        wxLogMessage("The queue folder %s cannot be read: its jobs are not shown or sent, and the job list is kept "
                     "as it is, until it can be read and the devices are loaded again",
                     queue);
        m_toTell.push_back(kQueueUnreadableText + queue);
        releaseDevices();
        tellAfterLoad();
        return;
    }
    // Each archive is read once; vanished archives are cleaned once at the end.
    std::vector<unqueuedFile> left;
    {
        wxLogNull quiet;
        for (const wxString& file : files) {
            unqueuedFile u;
            u.file = file;
            u.readOk = trv::cJobArchive::read(file, u.content, u.error);
            if (!offerToDevices(m_devices, file, u.readOk, u.content, false)
                && !offerToHeir(file, u.readOk, u.content))
                left.push_back(std::move(u));
        }
        for (device* dev : m_devices)
            dev->cleanQueue();
        loadJobList();
        applyJournal();
    }
    collectStranded(left);
    saveJobList();
    releaseDevices();
    tellAfterLoad();
}

void cSpoolerCore::tellAfterLoad()
{
    // The window shows a message box: the devices and the server work on
    // while it waits for the operator.
    std::vector<wxString> texts;
    texts.swap(m_toTell);
    if (m_tell)
        for (const wxString& text : texts)
            m_tell(text);
}

void cSpoolerCore::collectStranded(const std::vector<unqueuedFile>& left)
{
    const auto held = [this](const wxString& file) {
        return std::any_of(m_devices.begin(), m_devices.end(), [&](const device* d) { return d->hasJob(file); });
    };
    std::unordered_map<std::wstring, const unqueuedFile*> read;
    for (const unqueuedFile& u : left)
        if (u.readOk)
            read.emplace(u.file.ToStdWstring(), &u);
    // The job list's jobs of cutters that are gone, in the state it records.
    std::unordered_set<std::wstring> kept;
    for (const keptDevice& k : m_kept) {
        for (const keptJob& kj : k.jobs) {
            const auto u = read.find(kj.file.ToStdWstring());
            job record = u != read.end() ? device::recordOf(kj.file, u->second->content) : job();
            record.file = kj.file;
            kj.applyTo(record);
            m_stranded.push_back({k.name, record});
            kept.insert(kj.file.ToStdWstring());
        }
    }
    // Archives the list does not name.
    std::vector<wxString> refused, notArchives;
    for (const unqueuedFile& u : left) {
        if (kept.count(u.file.ToStdWstring()) || held(u.file))
            continue;
        const wxString name = wxFileName(u.file).GetFullName();
        if (!u.readOk)
            notArchives.push_back(name + ": " + notAJobArchive(u.file, u.error, "the file"));
        else if (!findDevice(u.content.job.destination))
            m_stranded.push_back({u.content.job.destination, device::recordOf(u.file, u.content)});
        else
            refused.push_back(name + " " + whyNotTaken(u.content));
    }

    // One line per cutter that is not there, in the order first met.
    std::vector<wxString> cutters;
    for (const strandedJob& s : m_stranded)
        if (std::find(cutters.begin(), cutters.end(), s.cutter) == cutters.end())
            cutters.push_back(s.cutter);
    for (const wxString& cutter : cutters) {
        std::vector<wxString> names;
        for (const strandedJob& s : m_stranded)
            if (s.cutter == cutter)
                names.push_back(wxFileName(s.record.file).GetFullName());
        const bool one = names.size() == 1;
        wxLogMessage("%zu %s in the queue folder %s for \"%s\", a cutter this spooler does not have: %s; %s there "
                     "until a cutter of that name is set up again",
                     names.size(), one ? "job" : "jobs", one ? "waits" : "wait", cutter, listNames(names),
                     one ? "it stays" : "they stay");
    }
    if (!refused.empty())
        wxLogMessage("Archives in the queue folder that no cutter takes stay there, not queued: %s",
                     listNames(refused));
    if (!notArchives.empty())
        wxLogMessage("Files in the queue folder that are no job archives are left there: %s", listNames(notArchives));
}

void cSpoolerCore::saveJobList()
{
    if (const uint64_t save = handOverJobList())
        m_listWriter->wait(save);
}

void cSpoolerCore::saveJobListSoon()
{
    handOverJobList();
}

uint64_t cSpoolerCore::handOverJobList(const wxString& renamedFrom, const wxString& renamedTo)
{
    {
        // Without its devices (stopped for the end, or being replaced) the
        // list would be written empty: a save that a job's last event or an
        // upload's offer asks for after the spooler stopped them lost every
        // job's state.
        std::lock_guard lock(m_devicesMutex);
        if (!m_devicesLoaded)
            return 0;
    }
    // The queues are empty then, not the jobs: the list keeps their states.
    if (m_queueUnreadable)
        return 0;
    // Taken first: every outcome up to it is in the jobs formatted below; the
    // journal forgets those once this list is on the disk. The journal's lock
    // is not held meanwhile: a device thread recording a job's start or
    // outcome flushes the journal to the disk under it.
    const uint64_t mark = m_journal->mark();
    const auto listedName = [&](const device* dev) -> const wxString& {
        return !renamedFrom.empty() && dev->getName() == renamedFrom ? renamedTo : dev->getName();
    };
    // Each device element with its jobs' elements, formatted one by one.
    // Two devices of one name share one element, in the place of the
    // first; a second job of one file in it takes the first's place with
    // the later values (one device holds one record per file).
    struct listedDevice {
        std::string head;
        std::vector<std::string> jobs;
        std::unordered_map<std::wstring, size_t> index; // filled once a second device shares it
    };
    jobListText text;
    std::vector<listedDevice> listed;
    std::unordered_map<std::wstring, size_t> deviceIndex;
    for (const device* dev : m_devices) {
        const wxString& name = listedName(dev);
        const auto [at, added] = deviceIndex.try_emplace(name.ToStdWstring(), listed.size());
        if (added) {
            listed.emplace_back();
            text.openDevice(listed.back().head, name);
        }
        listedDevice& d = listed[at->second];
        const bool shared = !added;
        if (shared && d.index.empty() && !d.jobs.empty()) {
            // The first device's files, for the second's to find them.
            size_t n = 0;
            for (const device* earlier : m_devices) {
                if (earlier == dev)
                    break;
                if (listedName(earlier) == name)
                    earlier->visitJobs([&](const job& j) { d.index.try_emplace(j.file.ToStdWstring(), n++); });
            }
        }
        dev->visitJobs([&](const job& j) {
            std::string element;
            text.job(element, j);
            if (!shared) {
                d.jobs.push_back(std::move(element));
                return;
            }
            const auto [slot, fresh] = d.index.try_emplace(j.file.ToStdWstring(), d.jobs.size());
            if (fresh)
                d.jobs.push_back(std::move(element));
            else
                d.jobs[slot->second] = std::move(element);
        });
    }
    // The jobs of devices that are not there, after theirs; a device that
    // now has their name (renamed to it) keeps its own record of a file.
    for (const keptDevice& k : m_kept) {
        const auto [at, added] = deviceIndex.try_emplace(k.name.ToStdWstring(), listed.size());
        if (added) {
            listed.emplace_back();
            text.openDevice(listed.back().head, k.name);
        }
        listedDevice& d = listed[at->second];
        std::unordered_map<std::wstring, size_t> present;
        if (!added)
            for (const device* dev : m_devices)
                if (listedName(dev) == k.name)
                    dev->visitJobs([&](const job& j) { present.try_emplace(j.file.ToStdWstring(), 0); });
        for (const keptJob& kj : k.jobs) {
            if (!present.try_emplace(kj.file.ToStdWstring(), 0).second)
                continue;
            job j;
            j.file = kj.file;
            j.created = -1;
            kj.applyTo(j);
            text.job(d.jobs.emplace_back(), j);
        }
    }
    if (!text.ok())
        return 0; // the journal keeps the outcomes
    size_t size = std::strlen(jobListText::kHead) + std::strlen(jobListText::kTail);
    for (const listedDevice& d : listed) {
        size += d.head.size() + 16;
        for (const std::string& e : d.jobs)
            size += e.size();
    }
    std::string bytes;
    bytes.reserve(size);
    bytes += jobListText::kHead;
    for (const listedDevice& d : listed) {
        bytes += d.head;
        for (const std::string& e : d.jobs)
            bytes += e;
        jobListText::closeDevice(bytes);
    }
    bytes += jobListText::kTail;
    return m_listWriter->write(std::move(bytes), mark);
}

void cSpoolerCore::keptJob::applyTo(job& j) const
{
    if (status)
        j.status = *status;
    if (folder)
        j.folder = *folder;
    if (created)
        j.created = *created;
    if (progress)
        j.progress = *progress;
}

void cSpoolerCore::loadJobList()
{
    m_listWriter->flush(); // what was handed over last is read
    m_kept.clear();
    const wxString path = getJobListPath();
    if (!wxFileName::FileExists(path))
        return;
    trv::xml store;
    if (!store.open(path)) {
        // Never cut a job again because its state was lost: what the list
        // said is kept for the operator, and the jobs wait for him.
        wxString backup;
        if (keepAside(path, backup))
            m_toTell.push_back(kJobListKeptText + backup); // once the devices run
        for (device* dev : m_devices)
            for (const job& j : dev->getJobs())
                if (j.isSendable())
                    dev->updateJob(j.file, [](job& r) { r.status = kStatusOnHold; });
        return;
    }
    const wxXmlNode* root = store.getCurrentNode();
    if (!root || root->GetName() != kRoot)
        return;
    for (const wxXmlNode* d = root->GetChildren(); d; d = d->GetNext()) {
        if (!isElement(d, kDevice))
            continue;
        const wxString name = trv::xml::decodeHTML(d->GetAttribute("name", wxString()));
        device* dev = findDevice(name);
        keptDevice* kept = nullptr;
        for (const wxXmlNode* e = d->GetChildren(); e; e = e->GetNext()) {
            if (!isElement(e, kJob))
                continue;
            keptJob listed;
            listed.file = queuedFile(trv::xml::decodeHTML(e->GetAttribute("name", wxString())));
            if (const wxXmlNode* c = findChild(e, "status"))
                listed.status = c->GetNodeContent();
            if (const wxXmlNode* c = findChild(e, "folder"))
                listed.folder = c->GetNodeContent();
            if (const wxXmlNode* c = findChild(e, "created"))
                listed.created = leadingNumber(c->GetNodeContent());
            if (const wxXmlNode* c = findChild(e, "progress"))
                listed.progress = static_cast<int>(std::clamp<int64_t>(leadingNumber(c->GetNodeContent()), 0, 100));
            const wxString& file = listed.file;
            device* holder = nullptr;
            for (device* other : m_devices) {
                if (other->hasJob(file)) {
                    holder = other;
                    break;
                }
            }
            if (dev && holder && holder != dev && !dev->hasJob(file)) {
                // Listed under this device: moved here from whichever holds it.
                job moved;
                if (holder->findJob(file, moved))
                    holder->moveJob(file, *dev, moved.folder);
            } else if (dev && !holder) {
                // Its archive names a device that is not there: this one was
                // renamed since the job came in.
                const wxString archive = archiveInQueue(file);
                if (!archive.empty() && dev->adoptArchive(archive) == device::offer::queued)
                    listed.file = archive;
            }
            if (dev) {
                dev->updateJob(listed.file, [&](job& j) { listed.applyTo(j); });
                continue;
            }
            if (holder) {
                // Listed under a device that is gone, held by the device its
                // archive names: it keeps the state the list recorded there.
                holder->updateJob(file, [&](job& j) { listed.applyTo(j); });
                continue;
            }
            // The device of this name is gone (removed, renamed by hand):
            // its jobs stay listed under the name, for it to come back to.
            const wxString archive = archiveInQueue(file);
            if (archive.empty())
                continue; // deleted meanwhile
            listed.file = archive;
            if (!kept) {
                auto same = std::find_if(m_kept.begin(), m_kept.end(), [&](const keptDevice& k) { return k.name == name; });
                kept = same != m_kept.end() ? &*same : &m_kept.emplace_back(keptDevice{name, {}});
            }
            kept->jobs.push_back(std::move(listed));
        }
    }
}

wxString cSpoolerCore::archiveInQueue(const wxString& written) const
{
    // Only the last part of the written path counts, so the archive found
    // always lies in the queue folder itself.
    const wxString name = wxFileName(written).GetFullName();
    if (name.empty() || name == "." || name == "..")
        return wxString();
    const wxString queued = getQueueFolder() + name;
    wxLogNull quiet;
    return wxFileName::FileExists(queued) ? queued : wxString();
}

void cSpoolerCore::renameDevice(const wxString& from, const wxString& to)
{
    if (from.empty() || to.empty() || from == to)
        return;
    // Uploads for the old name acknowledged before the devices load again
    // are offered after: they follow the device too.
    m_renamedTo[shownDeviceName(from)] = to;
    if (const uint64_t save = handOverJobList(from, to))
        m_listWriter->wait(save);
}

wxString cSpoolerCore::queuedFile(const wxString& written) const
{
    const auto held = [this](const wxString& file) {
        return std::any_of(m_devices.begin(), m_devices.end(), [&](const device* d) { return d->hasJob(file); });
    };
    if (held(written))
        return written;
    // Only the last part of the written path counts, so the archive found
    // always lies in the queue folder itself.
    const wxString name = wxFileName(written).GetFullName();
    if (name.empty() || name == "." || name == "..")
        return written;
    const wxString moved = getQueueFolder() + name;
    return held(moved) ? moved : written;
}

void cSpoolerCore::applyJournal()
{
    for (const auto& entry : m_journal->read()) {
        // Named, not bound: lambdas may not capture structured bindings in clang 14.
        const wxString file = queuedFile(entry.first);
        const auto& e = entry.second;
        const auto apply = [&](auto& folder, auto& status, auto& progress) {
            if (e.finished) {
                folder = e.folder;
                status = e.status;
                progress = e.progress;
            } else {
                // Part of it may be on the vinyl: the operator decides.
                folder = kFolderFailed;
                status = kInterruptedText;
            }
        };
        bool applied = false;
        for (device* dev : m_devices) {
            if (dev->updateJob(file, [&](job& j) { apply(j.folder, j.status, j.progress); }) == device::change::done) {
                applied = true;
                break;
            }
        }
        // The job of a device that is not there keeps its outcome too.
        const wxString inQueue = archiveInQueue(file);
        for (keptDevice& k : m_kept) {
            for (keptJob& kj : k.jobs) {
                if (applied || (kj.file != file && kj.file != inQueue))
                    continue;
                kj.folder.emplace();
                kj.status.emplace();
                kj.progress.emplace();
                apply(*kj.folder, *kj.status, *kj.progress);
                applied = true;
            }
        }
    }
}

bool cSpoolerCore::deleteOldJobs(int64_t now)
{
    const int days = m_settings.daysUntilDelete;
    if (days == 0)
        return false;
    const wxDateTime limit = wxDateTime(static_cast<time_t>(now)) - wxDateSpan::Days(days);
    bool removed = false;
    for (device* dev : m_devices) {
        for (const job& j : dev->getJobs()) {
            if (j.status != kStatusDone)
                continue;
            if (j.created != -1 && !(wxDateTime(static_cast<time_t>(j.created)) < limit))
                continue;
            dev->removeJob(j.file);
            wxLogNull quiet;
            wxRemoveFile(j.file);
            removed = true;
        }
    }
    return removed;
}

} // namespace spooler

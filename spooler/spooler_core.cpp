#include "spooler/spooler_core.h"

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
#include <string>
#include <unordered_map>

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

// A new element with an "empty" first child, as the store adds when it first
// steps into an element (the spooler's files have always held them). It goes
// after `after` when that is given (parent's last child: appending walks the
// whole list of children, which made a list of thousands of jobs slow),
// else at the end of parent's children.
wxXmlNode* newElement(wxXmlNode* parent, const wxString& name, const wxString& attribute = wxString(),
                      wxXmlNode* after = nullptr)
{
    auto* n = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (!attribute.IsNull())
        n->AddAttribute("name", trv::xml::encodeHTML(attribute));
    n->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "empty"));
    if (after)
        parent->InsertChildAfter(n, after);
    else
        parent->AddChild(n);
    return n;
}

void setText(wxXmlNode* parent, const wxString& name, const wxString& text)
{
    for (wxXmlNode* n = parent->GetChildren(); n; n = n->GetNext())
        if (isElement(n, name)) {
            while (wxXmlNode* c = n->GetChildren()) {
                n->RemoveChild(c);
                delete c;
            }
            if (!text.empty())
                n->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
            return;
        }
    auto* n = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (!text.empty())
        n->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
    parent->AddChild(n);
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
}

cSpoolerCore::~cSpoolerCore()
{
    m_server.reset();
    stopDevices();
    m_context.hosts->clear();
}

void cSpoolerCore::start()
{
    wxLogNull quiet;
    // Only the user may read the jobs and settings.
    for (const wxString& folder : {m_context.dataFolder, getQueueFolder()})
        if (!wxFileName::DirExists(folder))
            wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    // Saves cut short by a crash leave their temporary files (the store
    // writes ".<name>.<pid>-<n>-<x>.tmp" beside the file); the file itself is
    // whole, the old one or the new one.
    for (const char* name : {"joblist.xml", "sending.xml", "config.xml"}) {
        wxArrayString leftovers;
        wxDir::GetAllFiles(m_context.dataFolder, &leftovers, wxString(".") + name + ".*.tmp",
                           wxDIR_FILES | wxDIR_HIDDEN);
        for (const wxString& f : leftovers)
            wxRemoveFile(f);
    }

    const wxString config = m_context.dataFolder + "config.xml";
    trv::xml probe;
    wxString backup;
    if (wxFileName::FileExists(config) && !probe.open(config) && keepAside(config, backup) && m_tell)
        m_tell(kConfigKeptText + backup);
    loadConfig();
}

void cSpoolerCore::loadConfig()
{
    getConfig().readSpooler(m_settings);
    if (m_server) {
        m_server->cleanIncoming();
        m_server->start(m_settings.listenAddress, m_settings.listenPort, m_settings.allowedClients);
    }
}

void cSpoolerCore::enableServer(jobServer::poster post)
{
    jobServer::handlers on;
    on.poll = [this](const wxString& d, const wxString& p, const wxString& c) { return onPoll(d, p, c); };
    on.uploaded = [this](const wxString& file) { onUpload(file); };
    on.log = [](const wxString& text) { wxLogMessage("%s", text); };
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
    saveJobList();
    if (m_frame)
        m_frame->QueueEvent(new wxThreadEvent(wxEVT_THREAD, ID_JOB_PROGRESS));
}

wxString cSpoolerCore::onPoll(const wxString& deviceName, const wxString& plugin, const wxString& command)
{
    device* dev = findDevice(deviceName);
    return dev ? dev->pollDevice(command, plugin) : wxString();
}

void cSpoolerCore::loadDevices()
{
    stopDevices();
    for (const wxString& name : getConfig().getDeviceNames()) {
        auto* dev = new device(m_frame, name, m_context);
        // Nothing is sent before the queue and the job lists are restored.
        dev->setPaused(true);
        m_devices.push_back(dev);
    }
    if (m_server) {
        std::vector<wxString> names;
        for (const device* dev : m_devices)
            names.push_back(dev->getName());
        m_server->setDeviceNames(names);
    }
}

void cSpoolerCore::stopDevices()
{
    for (device* dev : m_devices)
        dev->stop();
    m_devices.clear();
}

void cSpoolerCore::releaseDevices()
{
    for (device* dev : m_devices)
        dev->setPaused(false);
}

device* cSpoolerCore::findDevice(const wxString& name) const
{
    for (device* dev : m_devices)
        if (dev->getName() == name)
            return dev;
    return nullptr;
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
    wxLogNull quiet;
    trv::cJobArchive::Content content;
    wxString error;
    const bool readOk = trv::cJobArchive::read(file, content, error);
    return offerToDevices(m_devices, file, readOk, content, true);
}

void cSpoolerCore::reloadQueue()
{
    wxLogNull quiet;
    wxArrayString files;
    if (wxDir::Exists(getQueueFolder()))
        wxDir::GetAllFiles(getQueueFolder(), &files, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    // Each archive is read once; vanished archives are cleaned once at the end.
    for (const wxString& file : files) {
        trv::cJobArchive::Content content;
        wxString error;
        const bool readOk = trv::cJobArchive::read(file, content, error);
        offerToDevices(m_devices, file, readOk, content, false);
    }
    for (device* dev : m_devices)
        dev->cleanQueue();
    loadJobList();
    applyJournal();
    saveJobList();
    releaseDevices();
}

void cSpoolerCore::saveJobList()
{
    m_journal->settle([&] {
        trv::xml store(kRoot);
        wxXmlNode* root = store.getXMLDocument()->GetRoot();
        root->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "empty"));
        // Two devices of one name share one element; a second job of one file
        // overwrites the first's values.
        std::unordered_map<std::wstring, wxXmlNode*> deviceNodes;
        std::unordered_map<wxXmlNode*, std::unordered_map<std::wstring, wxXmlNode*>> jobNodes;
        // Each device element's last child, so that a job is appended in one step.
        std::unordered_map<wxXmlNode*, wxXmlNode*> lastChild;
        for (const device* dev : m_devices) {
            wxXmlNode*& deviceNode = deviceNodes[dev->getName().ToStdWstring()];
            if (!deviceNode) {
                deviceNode = newElement(root, kDevice, dev->getName());
                lastChild[deviceNode] = deviceNode->GetChildren();
            }
            for (const job& j : dev->getJobs()) {
                wxXmlNode*& jobNode = jobNodes[deviceNode][j.file.ToStdWstring()];
                if (!jobNode) {
                    wxXmlNode*& last = lastChild[deviceNode];
                    jobNode = newElement(deviceNode, kJob, j.file, last);
                    last = jobNode;
                }
                setText(jobNode, "status", j.status);
                setText(jobNode, "folder", j.folder);
                setText(jobNode, "created", wxString() << static_cast<wxLongLong_t>(j.created));
                setText(jobNode, "progress", wxString() << j.progress);
            }
        }
        wxLogNull quiet;
        store.save(getJobListPath());
    });
}

void cSpoolerCore::loadJobList()
{
    const wxString path = getJobListPath();
    if (!wxFileName::FileExists(path))
        return;
    trv::xml store;
    if (!store.open(path)) {
        // Never cut a job again because its state was lost: what the list
        // said is kept for the operator, and the jobs wait for him.
        wxString backup;
        if (keepAside(path, backup) && m_tell)
            m_tell(kJobListKeptText + backup);
        for (device* dev : m_devices)
            for (const job& j : dev->getJobs())
                if (j.isSendable())
                    dev->updateJob(j.file, [](job& r) { r.status = kOnHoldText; });
        return;
    }
    const wxXmlNode* root = store.getCurrentNode();
    if (!root || root->GetName() != kRoot)
        return;
    for (const wxXmlNode* d = root->GetChildren(); d; d = d->GetNext()) {
        if (!isElement(d, kDevice))
            continue;
        device* dev = findDevice(trv::xml::decodeHTML(d->GetAttribute("name", wxString())));
        if (!dev)
            continue;
        for (const wxXmlNode* e = d->GetChildren(); e; e = e->GetNext()) {
            if (!isElement(e, kJob))
                continue;
            const wxString file = trv::xml::decodeHTML(e->GetAttribute("name", wxString()));
            if (!dev->hasJob(file)) {
                // Listed under this device: moved here from whichever holds it.
                for (device* other : m_devices) {
                    job moved;
                    if (other != dev && other->findJob(file, moved)) {
                        other->removeJob(file);
                        dev->appendJob(moved);
                        break;
                    }
                }
            }
            auto text = [&](const char* name, wxString& out) {
                if (const wxXmlNode* c = findChild(e, name))
                    out = c->GetNodeContent();
            };
            dev->updateJob(file, [&](job& j) {
                text("status", j.status);
                text("folder", j.folder);
                if (const wxXmlNode* c = findChild(e, "created"))
                    j.created = leadingNumber(c->GetNodeContent());
                if (const wxXmlNode* c = findChild(e, "progress"))
                    j.progress = static_cast<int>(std::clamp<int64_t>(leadingNumber(c->GetNodeContent()), 0, 100));
            });
        }
    }
}

void cSpoolerCore::applyJournal()
{
    for (const auto& entry : m_journal->read()) {
        // Named, not bound: lambdas may not capture structured bindings in clang 14.
        const auto& file = entry.first;
        const auto& e = entry.second;
        for (device* dev : m_devices) {
            if (dev->updateJob(file, [&](job& j) {
                    if (e.finished) {
                        j.folder = e.folder;
                        j.status = e.status;
                        j.progress = e.progress;
                    } else {
                        // Part of it may be on the vinyl: the operator decides.
                        j.folder = kFolderFailed;
                        j.status = kInterruptedText;
                    }
                }))
                break;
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

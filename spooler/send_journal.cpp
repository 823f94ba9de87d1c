#include "spooler/send_journal.h"

#include "model/xml.h"
#include "spooler/xml_nodes.h"

#include <wx/log.h>
#include <wx/xml/xml.h>

namespace spooler {

namespace {

using namespace xmlnodes;
const wxString kRoot = "journal";
const wxString kJob = "job";

} // namespace

void sendJournal::sending(const wxString& file)
{
    std::lock_guard lock(m_mutex);
    m_entries[file] = entry{};
    write();
}

void sendJournal::outcome(const wxString& file, const wxString& folder, const wxString& status, int progress)
{
    std::lock_guard lock(m_mutex);
    m_entries[file] = entry{true, folder, status, progress};
    write();
}

std::map<wxString, sendJournal::entry> sendJournal::read() const
{
    std::map<wxString, entry> out;
    trv::xml store;
    if (!store.open(m_path))
        return out;
    wxXmlNode* root = store.getCurrentNode();
    if (!root || root->GetName() != kRoot)
        return out;
    for (const wxXmlNode* n = root->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != kJob)
            continue;
        entry e;
        e.finished = childText(n, "state") == "finished";
        e.folder = childText(n, "folder");
        e.status = childText(n, "status");
        long progress = 0;
        e.progress = childText(n, "progress").ToLong(&progress) ? static_cast<int>(progress) : 0;
        out[trv::xml::decodeHTML(n->GetAttribute("name", wxString()))] = e;
    }
    return out;
}

void sendJournal::settle(const std::function<void()>& save)
{
    std::lock_guard lock(m_mutex);
    save();
    if (std::erase_if(m_entries, [](const auto& e) { return e.second.finished; }) > 0 || !m_written)
        write();
}

void sendJournal::write()
{
    trv::xml store(kRoot);
    store.traverse(kRoot);
    for (const auto& [file, e] : m_entries) {
        store.push();
        store.traverse(kJob, "name", file);
        store.set("state", e.finished ? wxString("finished") : wxString("sending"));
        store.set("folder", e.folder);
        store.set("status", e.status);
        store.set("progress", e.progress);
        store.pop();
    }
    wxLogNull quiet;
    store.save(m_path);
    m_written = store.lastSaveSucceeded();
}

} // namespace spooler

/*
 * Keeps the latest entry for each job file in memory and mirrors the whole map to XML. Both
 * sending and outcome go through record, which numbers the entry and calls write; settle drops
 * finished entries up to a mark. Reading parses the disk file without filling the map, so an
 * earlier run's entries must be read before the first write replaces them.
 */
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
    record(file, entry{});
}

void sendJournal::outcome(const wxString& file, const wxString& folder, const wxString& status, int progress)
{
    std::lock_guard lock(m_mutex);
    record(file, entry{true, folder, status, progress});
}

void sendJournal::record(const wxString& file, const entry& e)
{
    const uint64_t number = m_recorded.load() + 1;
    // A file recorded again replaces its entry and takes a new, higher number.
    m_entries[file] = recorded{e, number};
    m_recorded.store(number);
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
        // Text that is not wholly a number, such as "40%", gives 0.
        e.progress = childText(n, "progress").ToLong(&progress) ? static_cast<int>(progress) : 0;
        out[trv::xml::decodeHTML(n->GetAttribute("name", wxString()))] = e;
    }
    return out;
}

void sendJournal::settle(uint64_t mark)
{
    std::lock_guard lock(m_mutex);
    // With mark 4, an outcome numbered 4 goes, while one numbered 5 stays.
    const auto settled = [mark](const auto& e) { return e.second.value.finished && e.second.number <= mark; };
    if (std::erase_if(m_entries, settled) > 0 || !m_written)
        write();
}

void sendJournal::write()
{
    trv::xml store(kRoot);
    store.traverse(kRoot);
    for (const auto& [file, r] : m_entries) {
        const entry& e = r.value;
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
    // After a failed save this stays false, so the next settle writes again even if it erases
    // nothing.
    m_written = store.lastSaveSucceeded();
}

} // namespace spooler

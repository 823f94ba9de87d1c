#pragma once
// The send journal (sending.xml beside joblist.xml): a device records that a
// job is being sent before its first byte can reach the cutter, and the
// outcome as soon as it is known. After a crash the spooler knows which jobs
// may have been cut in part ("Error: Sending was interrupted") instead of
// cutting them again from the start. Written whole and renamed into place at
// every change.
//
// Threads: any; one lock guards the entries and the file.

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace spooler {

// The send journal: what a device thread records before the first byte of a
// job can reach the cutter, and the outcome as soon as it is known.
class sendJournal {
public:
    explicit sendJournal(const wxString& path) : m_path(path) {}

    struct entry {
        bool finished = false; // an outcome was recorded
        wxString folder;
        wxString status;
        int progress = 0;
    };
    // Device threads.
    void sending(const wxString& file);
    void outcome(const wxString& file, const wxString& folder, const wxString& status, int progress);
    // What the journal holds (read from disk at start).
    std::map<wxString, entry> read() const;
    // Any thread, without waiting for the journal's lock: the mark of what
    // was recorded so far. A device records an outcome after it updated its
    // job, so a job list formatted after mark() holds every outcome up to it.
    uint64_t mark() const { return m_recorded.load(); }
    // Once a job list formatted after mark() is on the disk: forgets the
    // outcomes recorded up to it. Jobs still being sent, and what was recorded
    // later, stay.
    void settle(uint64_t mark);

private:
    struct recorded {
        entry value;
        uint64_t number = 0; // of the record, counting from 1
    };
    void record(const wxString& file, const entry& e); // under m_mutex
    void write(); // under m_mutex
    const wxString m_path;
    mutable std::mutex m_mutex;
    std::atomic<uint64_t> m_recorded{0}; // records so far; written under m_mutex
    std::map<wxString, recorded> m_entries;
    // The file holds m_entries: a settle that forgets nothing leaves it alone.
    // False at start (the file may hold the last run's entries).
    bool m_written = false;
};

} // namespace spooler

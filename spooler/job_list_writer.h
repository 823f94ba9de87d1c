#pragma once
// Puts the job list (joblist.xml) on the disk on a thread of its own. A save
// flushes the file to the disk, which on a busy disk takes from milliseconds
// to a good part of a second; the window's thread formats the list and hands
// its bytes over instead of waiting for that.
//
// Saves reach the disk in the order they were handed over: one writer thread,
// and a save handed over while an earlier one still waits replaces it (the
// later holds everything the earlier did), so a later list is never
// overwritten by an earlier one. After a save reached the disk, `written`
// runs on the writer's thread with the save's mark, unless a later save
// already waits (its mark covers this one's); a save that failed leaves the
// old file and calls nothing.
//
// Threads: write() and wait() on any one thread (the main thread).

#include <wx/string.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace spooler {

class jobListWriter {
public:
    using writtenHandler = std::function<void(uint64_t mark)>;

    jobListWriter(const wxString& path, writtenHandler written);
    // Puts the save that waits on the disk, then ends the thread.
    ~jobListWriter();
    jobListWriter(const jobListWriter&) = delete;
    jobListWriter& operator=(const jobListWriter&) = delete;

    // Hands the list's bytes over; returns the save's number for wait().
    uint64_t write(std::string bytes, uint64_t mark);
    // Returns once save `number` and every earlier one is on the disk (or
    // failed). True when the last save written reached the disk.
    bool wait(uint64_t number);
    // Returns once every save handed over is on the disk (or failed).
    void flush();

private:
    struct save {
        std::string bytes;
        uint64_t mark = 0;
        uint64_t number = 0;
    };
    void run();

    const wxString m_path;
    writtenHandler m_written;
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_changed;
    std::optional<save> m_waiting;
    uint64_t m_handed = 0;   // saves handed over
    uint64_t m_finished = 0; // saves written or failed (waiting ones replaced count with the one that replaced them)
    bool m_lastOk = true;
    bool m_stop = false;
    std::thread m_thread; // last: started once the above are set
};

} // namespace spooler

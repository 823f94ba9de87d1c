/*
 * One slot and two counters under a single mutex join the caller to the writer thread. write fills
 * the slot and takes a number; run empties it, does the slow disk work unlocked and then raises
 * the finished count, for which wait and flush sleep. One condition variable serves both
 * directions, hence notify_all.
 */
#include "spooler/job_list_writer.h"

#include "model/atomic_file.h"

namespace spooler {

jobListWriter::jobListWriter(const wxString& path, writtenHandler written)
    : m_path(path), m_written(std::move(written)), m_thread([this] { run(); })
{
}

jobListWriter::~jobListWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

uint64_t jobListWriter::write(std::string bytes, uint64_t mark)
{
    uint64_t number;
    {
        std::lock_guard lock(m_mutex);
        number = ++m_handed;
        m_waiting = save{std::move(bytes), mark, number};
    }
    m_changed.notify_all();
    return number;
}

bool jobListWriter::wait(uint64_t number)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_finished >= number; });
    return m_lastOk;
}

void jobListWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_finished >= m_handed; });
}

void jobListWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_waiting || m_stop; });
        if (!m_waiting)
            return; // stopping, nothing left to write
        save next = std::move(*m_waiting);
        m_waiting.reset();
        lock.unlock();
        wxString error;
        const bool ok = trv::replaceFile(m_path, next.bytes.data(), next.bytes.size(), error);
        lock.lock();
        // A later list already waits: what it settles covers this one's, so
        // the journal is flushed once for both.
        if (ok && m_written && !m_waiting) {
            lock.unlock();
            m_written(next.mark);
            lock.lock();
        }
        // Set after the handler has run, so a waiter wakes only then. Replaced saves are skipped:
        // if 3 took the place of 2, the count goes from 1 to 3, which also ends a wait for 2.
        m_finished = next.number;
        m_lastOk = ok;
        m_changed.notify_all();
    }
}

} // namespace spooler

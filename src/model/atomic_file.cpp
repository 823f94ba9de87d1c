#include "model/atomic_file.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>

// The one writer of whole files sits below the platform layer (the XML
// store is built into every deliverable, the spooler and the plug-ins too),
// so it makes the few system calls itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trv {

namespace {

// ".<name>.<pid>-<serial>-<8 hex digits>.trv.tmp": hidden, never taken for a
// document, and telling which process made it.
constexpr char kSuffix[] = ".trv.tmp";
constexpr std::size_t kBufferSize = 64 * 1024;
// How much written data goes to the disk at a time while a file is written.
constexpr std::int64_t kWriteBackStep = 4 * 1024 * 1024;

// Records of saves in progress: "<data folder>/Saving/<pid>-<serial>",
// holding the UTF-8 path of the file being replaced.
constexpr char kRecordFolder[] = "Saving";
constexpr std::size_t kLargestRecord = 64 * 1024;

std::mutex g_recordLock;
wxString g_dataFolder; // under g_recordLock; empty: nothing recorded

std::atomic<int> g_faultStep{-1};
std::atomic<int> g_faultCode{0};

// The injected failure of this step, if one is due: the code, else 0.
int injected(eFileStep step)
{
    int expected = static_cast<int>(step);
    if (g_faultStep.load() != expected || !g_faultStep.compare_exchange_strong(expected, -1))
        return 0;
    return g_faultCode.load();
}

std::string native(const wxString& name)
{
    return std::string(name.fn_str());
}

wxString reason(int code)
{
    return code ? wxSysErrorMsgStr(static_cast<unsigned long>(code)) : wxString(wxS("unknown error"));
}

wxString folderOf(const wxString& target)
{
    const wxString dir = wxFileName(target).GetPath();
    return dir.empty() ? wxString(wxS(".")) : dir;
}

// The process id a temporary file name carries, or 0 when it is none of ours.
unsigned long ownerOf(const wxString& name, const wxString& target)
{
    if (!name.StartsWith(wxS(".")) || !name.EndsWith(kSuffix))
        return 0;
    const wxString stem = name.Left(name.length() - std::strlen(kSuffix));
    const int dot = stem.Find(wxS('.'), true);
    if (dot <= 1)
        return 0;
    if (!target.empty() && stem.Mid(1, static_cast<size_t>(dot) - 1) != target)
        return 0;
    // "<pid>-<serial>-<hex>"
    const wxString tag = stem.Mid(static_cast<size_t>(dot) + 1);
    const wxString pid = tag.BeforeFirst(wxS('-'));
    const wxString serial = tag.AfterFirst(wxS('-')).BeforeFirst(wxS('-'));
    const wxString hex = tag.AfterFirst(wxS('-')).AfterFirst(wxS('-'));
    unsigned long p = 0, s = 0, h = 0;
    if (!pid.ToULong(&p) || p == 0 || !serial.ToULong(&s) || hex.length() != 8 || !hex.ToULong(&h, 16))
        return 0;
    return p;
}

bool processRuns(unsigned long pid)
{
    if (pid == static_cast<unsigned long>(::getpid()))
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Makes what the folder's last rename did durable. Not every file system
// syncs folders; the file itself is whole either way, so a failure here is
// only logged.
void syncFolder(const wxString& folder)
{
    const int fd = ::open(native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        wxLogDebug("cannot sync the folder %s: %s", folder, reason(errno));
    ::close(fd);
}

// The process id a record's name carries, or 0 when it is none of ours.
unsigned long recordOwner(const wxString& name)
{
    unsigned long pid = 0, serial = 0;
    const wxString first = name.BeforeFirst(wxS('-'));
    const wxString second = name.AfterFirst(wxS('-'));
    if (first.empty() || second.empty() || !first.IsNumber() || !second.IsNumber() || !first.ToULong(&pid)
        || !second.ToULong(&serial))
        return 0;
    return pid;
}

// Writes the record of a replacement of target, when recording is on and
// target lies outside the data folder (which the start sweeps whole).
// Returns the record's path; empty when none was written.
wxString writeRecord(const wxString& target)
{
    static std::atomic<unsigned> serial{0};
    wxString dataFolder;
    {
        std::lock_guard<std::mutex> hold(g_recordLock);
        dataFolder = g_dataFolder;
    }
    if (dataFolder.empty() || wxFileName::DirName(folderOf(target)).SameAs(wxFileName::DirName(dataFolder)))
        return wxString();
    const wxString folder = dataFolder + wxFILE_SEP_PATH + kRecordFolder;
    if (::mkdir(native(folder).c_str(), 0700) != 0 && errno != EEXIST)
        return wxString();
    const wxString record = folder + wxFILE_SEP_PATH
                            + wxString::Format(wxS("%lu-%u"), static_cast<unsigned long>(::getpid()), serial++);
    const int fd = ::open(native(record).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return wxString();
    const wxString whole = wxFileName(target).IsAbsolute() ? target : wxFileName(target).GetAbsolutePath();
    const std::string text(whole.utf8_str());
    // As durable as the temporary file that follows, which a power loss may
    // also leave.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
                         && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(native(record).c_str());
        return wxString();
    }
    return record;
}

} // namespace

// --- cAtomicFile ---------------------------------------------------------------------

cAtomicFile::cAtomicFile(const wxString& target) : m_target(target)
{
    static std::atomic<unsigned> serial{0};
    const wxFileName name(target);
    const wxString folder = folderOf(target);
    // What a killed earlier write to the same file left.
    removeStaleTemporaries(folder, name.GetFullName());
    // Before the temporary file exists, so that no kill leaves one unrecorded.
    m_record = writeRecord(target);

    std::random_device random;
    int code = 0;
    for (int attempt = 0; attempt < 50 && m_fd < 0; ++attempt) {
        m_temporary = folder + wxFILE_SEP_PATH + wxS(".") + name.GetFullName()
                      + wxString::Format(wxS(".%lu-%u-%08x"), static_cast<unsigned long>(::getpid()),
                                         serial++, static_cast<unsigned>(random()))
                      + kSuffix;
        code = injected(eFileStep::create);
        if (code)
            break;
        m_fd = ::open(native(m_temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        code = m_fd < 0 ? errno : 0;
        if (m_fd < 0 && code != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_temporary.clear();
        fail(wxS("cannot create a new file in ") + folder, code);
        return;
    }
    m_buffer.reserve(kBufferSize);
}

cAtomicFile::~cAtomicFile()
{
    if (!m_committed)
        discard();
}

bool cAtomicFile::fail(const wxString& what, int code)
{
    if (m_error.empty())
        m_error = what + wxS(": ") + reason(code);
    discard();
    return false;
}

void cAtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(native(m_temporary).c_str());
        m_temporary.clear();
    }
    removeRecord();
    m_buffer.clear();
}

void cAtomicFile::removeRecord()
{
    if (m_record.empty())
        return;
    ::unlink(native(m_record).c_str());
    m_record.clear();
}

bool cAtomicFile::flushBuffer()
{
    if (!writeOut(m_buffer.data(), m_buffer.size()))
        return false;
    m_buffer.clear();
    return true;
}

bool cAtomicFile::writeOut(const char* at, std::size_t left)
{
    while (left > 0) {
        int code = injected(eFileStep::write);
        ssize_t n = -1;
        if (!code) {
            n = ::write(m_fd, at, left);
            code = n < 0 ? errno : 0;
        }
        if (n < 0 && code == EINTR)
            continue;
        if (n <= 0) // a write of nothing says no more than a full disk would
            return fail(wxS("cannot write ") + m_target, n == 0 ? ENOSPC : code);
        at += n;
        left -= static_cast<std::size_t>(n);
        m_written += n;
    }
#ifdef __linux__
    // Starts the write-back without waiting for it.
    if (m_written - m_unsentFrom >= kWriteBackStep) {
        ::sync_file_range(m_fd, m_unsentFrom, m_written - m_unsentFrom, SYNC_FILE_RANGE_WRITE);
        m_unsentFrom = m_written;
    }
#endif
    return true;
}

bool cAtomicFile::write(const void* bytes, std::size_t size)
{
    if (m_fd < 0 || !isOk())
        return false;
    const char* at = static_cast<const char*>(bytes);
    // A piece as large as the buffer goes out as it is, after what is held.
    if (size >= kBufferSize)
        return flushBuffer() && writeOut(at, size);
    while (size > 0) {
        const std::size_t n = std::min(size, kBufferSize - m_buffer.size());
        m_buffer.append(at, n);
        at += n;
        size -= n;
        if (m_buffer.size() == kBufferSize && !flushBuffer())
            return false;
    }
    return true;
}

bool cAtomicFile::commit()
{
    return commitAs(m_target);
}

bool cAtomicFile::commitAs(const wxString& target)
{
    if (m_fd < 0 || !isOk())
        return false;
    if (!flushBuffer())
        return false;
    const std::string to = native(target);

    // The file being replaced keeps its mode (a new one gets the usual mode
    // under the user's umask).
    struct stat old {};
    if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);

    int code = injected(eFileStep::sync);
    if (code || ::fsync(m_fd) != 0)
        return fail(wxS("cannot write ") + target + wxS(" to the disk"), code ? code : errno);

    // Network file systems and quotas report a failed write at the close;
    // the descriptor is gone either way.
    code = injected(eFileStep::close);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (code || closed != 0)
        return fail(wxS("cannot finish writing ") + target, code ? code : errno);

    // One step: the name is the old file's until it is the new one's.
    code = injected(eFileStep::rename);
    if (code || ::rename(native(m_temporary).c_str(), to.c_str()) != 0)
        return fail(wxS("cannot put the new file in place of ") + target, code ? code : errno);
    m_temporary.clear();
    m_committed = true;
    m_target = target;
    syncFolder(folderOf(target));
    removeRecord();
    return true;
}

// --- cAtomicFileStream -----------------------------------------------------------------

cAtomicFileStream::cAtomicFileStream(const wxString& target) : m_file(target)
{
    if (!m_file.isOk())
        m_lasterror = wxSTREAM_WRITE_ERROR;
}

size_t cAtomicFileStream::OnSysWrite(const void* buffer, size_t size)
{
    if (!m_file.write(buffer, size)) {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    return size;
}

// --- Whole files and leftovers ---------------------------------------------------------------

bool replaceFile(const wxString& target, const void* bytes, std::size_t size, wxString& error)
{
    cAtomicFile file(target);
    if (file.write(bytes, size) && file.commit())
        return true;
    error = file.getError();
    return false;
}

bool isAtomicFileTemporary(const wxString& name, const wxString& target)
{
    return ownerOf(name, target) != 0;
}

int removeStaleTemporaries(const wxString& folder, const wxString& target)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(native(folder.empty() ? wxString(wxS(".")) : folder), ec);
    int removed = 0;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const wxString name(it->path().filename().string().c_str(), wxConvFile);
        const unsigned long pid = ownerOf(name, target);
        std::error_code ignored;
        if (pid == 0 || processRuns(pid) || !it->is_regular_file(ignored))
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

void setSaveRecordFolder(const wxString& dataFolder)
{
    std::lock_guard<std::mutex> hold(g_recordLock);
    g_dataFolder = dataFolder;
}

int removeUnfinishedSaves(const wxString& dataFolder)
{
    const wxString folder = dataFolder + wxFILE_SEP_PATH + kRecordFolder;
    std::error_code ec;
    std::filesystem::directory_iterator it(native(folder), ec);
    int removed = 0;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const wxString name(it->path().filename().string().c_str(), wxConvFile);
        const unsigned long pid = recordOwner(name);
        std::error_code ignored;
        if (pid == 0 || processRuns(pid) || !it->is_regular_file(ignored))
            continue;
        std::string text;
        if (const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            char bytes[4096];
            ssize_t n = 0;
            while (text.size() <= kLargestRecord && (n = ::read(fd, bytes, sizeof bytes)) > 0)
                text.append(bytes, static_cast<std::size_t>(n));
            ::close(fd);
        }
        // Only temporary files of the named file's own name: a record never
        // removes anything else, whatever it holds.
        const wxFileName target(wxString::FromUTF8(text));
        if (text.size() <= kLargestRecord && target.IsAbsolute() && !target.GetFullName().empty())
            removed += removeStaleTemporaries(target.GetPath(), target.GetFullName());
        ::unlink(it->path().c_str());
    }
    return removed;
}

namespace testing {
void failNextFileStep(eFileStep step, int code)
{
    g_faultCode = code;
    g_faultStep = static_cast<int>(step);
}
} // namespace testing

} // namespace trv

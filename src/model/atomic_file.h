#pragma once
// Replacing a file whole. Every file the programs write (documents, settings,
// presets, plot files, job archives, the spooler's lists and queued jobs)
// goes through here: the bytes go to a temporary file beside the target,
// which is synced to the disk, closed, renamed over the target in one step
// and the folder synced. Until the rename the target is untouched; after it
// the target is the new file. A process killed at any moment leaves the old
// file or the new one, whole, and a temporary file that the next write to
// the same folder, or the next start, removes.
//
// Compiled with the XML store (xml.cpp), in each of its builds.

#include <wx/stream.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace trv {

// The steps of a replacement, in order.
enum class eFileStep { create, write, sync, close, rename };

class cAtomicFile {
public:
    // Creates the temporary file beside target (exclusively: never a name
    // someone else made). isOk() tells whether that worked.
    explicit cAtomicFile(const wxString& target);
    // Removes the temporary file unless commit() succeeded.
    ~cAtomicFile();
    cAtomicFile(const cAtomicFile&) = delete;
    cAtomicFile& operator=(const cAtomicFile&) = delete;

    // False once any step failed; getError() then says which and why.
    bool isOk() const { return m_error.empty(); }
    // Buffered; false after the first failure (later writes do nothing).
    bool write(const void* bytes, std::size_t size);
    // Writes what is buffered, syncs and closes the temporary file, and
    // renames it over the target (which keeps its mode). False, with the
    // target untouched and the temporary file removed, when any step fails.
    bool commit();
    // The same, under another name in the same folder (chosen once the
    // contents are known); the caller makes sure the name is free.
    bool commitAs(const wxString& target);
    // Drops the temporary file; the target stays as it was.
    void discard();
    // Writes what is buffered to the temporary file, so that the bytes so
    // far can be read there (getTemporary) before the file is committed.
    // False after a failure.
    bool flush() { return isOk() && m_fd >= 0 && flushBuffer(); }
    // The temporary file's path; empty once committed or discarded.
    const wxString& getTemporary() const { return m_temporary; }

    const wxString& getTarget() const { return m_target; }
    // The step that failed and the system's reason, in English.
    const wxString& getError() const { return m_error; }

private:
    bool fail(const wxString& what, int code);
    bool flushBuffer();
    bool writeOut(const char* at, std::size_t size);

    void removeRecord();

    wxString m_target;
    wxString m_temporary;
    wxString m_record; // this save's record (see setSaveRecordFolder); empty: none
    int m_fd = -1;
    bool m_committed = false;
    wxString m_error;
    std::string m_buffer;
    // Bytes written to the temporary so far, and from where the disk has not
    // yet been asked to take them (a large file goes on its way while it is
    // written, so that the sync before the rename waits for its tail only).
    std::int64_t m_written = 0;
    std::int64_t m_unsentFrom = 0;
};

// An output stream into a cAtomicFile, for writers that format to a stream
// (the native document, zip archives). Nothing reaches the target before
// commit().
class cAtomicFileStream : public wxOutputStream {
public:
    explicit cAtomicFileStream(const wxString& target);

    bool commit() { return m_file.commit(); }
    void discard() { m_file.discard(); }
    const wxString& getError() const { return m_file.getError(); }
    bool IsOk() const override { return m_file.isOk() && wxOutputStream::IsOk(); }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;

private:
    cAtomicFile m_file;
};

// Writes bytes as a whole new target (see cAtomicFile). On failure target
// is untouched, the temporary file is removed and error says why.
bool replaceFile(const wxString& target, const void* bytes, std::size_t size, wxString& error);

// Saves outside the folders a program sweeps at its start (a document saved
// anywhere by Save As, a plot file) are recorded while they run, so that the
// next start finds what a killed one left: with a data folder set, every
// replacement of a file outside that folder first writes a small record
// into its "Saving" subfolder that names the file being replaced, and
// removes it once its temporary file is gone (renamed into place or
// removed). A record that cannot be written costs nothing but that; the
// save goes on. Empty (the default): nothing is recorded. Any thread.
void setSaveRecordFolder(const wxString& dataFolder);

// Removes what saves recorded in dataFolder (see setSaveRecordFolder) left
// when their process ended before they did: the stale temporary files of the
// file each record names, then the record. The records of running processes
// stay. Returns how many temporary files went.
int removeUnfinishedSaves(const wxString& dataFolder);

// Whether name (without folder) is that of a temporary file cAtomicFile
// makes; for a non-empty target, one made for that file name.
bool isAtomicFileTemporary(const wxString& name, const wxString& target = wxString());

// Removes, in folder, the temporary files that replacements of processes no
// longer running left behind (a crash, a kill, a power loss); only names
// cAtomicFile makes, and for a non-empty target only that file's. A running
// program's replacement in progress is left alone. Returns how many went.
int removeStaleTemporaries(const wxString& folder, const wxString& target = wxString());

namespace testing {
// Makes the next replacement of this process fail at step with the system
// error code, as a full disk or a network file system would (a close that
// fails still closes). For tests of the windows that tell the user; the
// replacement itself is tested against the real system calls.
void failNextFileStep(eFileStep step, int code);
} // namespace testing

} // namespace trv

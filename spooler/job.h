#pragma once
// One queued cut job of a spooler device, copied by value into and out of the
// device's queue. A job is known by its archive file in the queue folder.

#include <wx/string.h>

#include <cstdint>

namespace spooler {

// Folder words (exact, case-sensitive).
inline const wxString kFolderCurrent = "current";
inline const wxString kFolderCompleted = "completed";
inline const wxString kFolderFailed = "failed";
// Status words: a job is sent on its own while its lower-cased status holds
// "send"; "Done" after it was sent whole.
inline const wxString kStatusSend = "send";
inline const wxString kStatusDone = "Done";
// Waits for the operator: the window offers "Send job" for it.
inline const wxString kStatusOnHold = "On hold";

// Thread events a device queues to its window (wxEVT_THREAD, no payload: the
// window reads the queues again).
enum { ID_JOB_FINISHED = 10012, ID_JOB_PROGRESS = 10013 };

wxString lowerCase(const wxString& text);

struct job {
    wxString file;   // full path of the archive; identifies the job in a queue
    wxString name;
    wxString folder; // kFolderCurrent, kFolderCompleted or kFolderFailed
    wxString status;
    wxString manufacturer;
    wxString user;
    wxString host;
    wxString dimensions;
    wxString numcopies;
    // The job information.
    wxString date;
    wxString customername;
    wxString vinylinfo;
    wxString treatment;
    wxString signmaterial;
    wxString estimatedtime;
    wxString misc;
    int progress = 0;     // percent of the cut data sent
    int64_t created = 0;  // seconds since 1970; 0 unset
    // Byte size of job.plt that the id check accepted: exactly this much is
    // sent.
    uint64_t dataSize = 0;

    // Clears file, name, folder, status, user, host, progress and created.
    void reset();
    // The worker may send it: folder "current" and a status holding "send".
    bool isSendable() const;
    // A folder word the window has no place for (from a hand-edited list or
    // another program's archive) would keep the job out of every view and
    // unsent for ever: such a job is put under "current", on hold, where the
    // operator sees it and decides. True when it was moved.
    bool settleFolder();
};

} // namespace spooler

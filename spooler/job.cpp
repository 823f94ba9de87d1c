/*
 * Decides from a job's folder and status words whether it may be sent and where it belongs.
 */
#include "spooler/job.h"

namespace spooler {

wxString lowerCase(const wxString& text)
{
    return text.Lower();
}

void job::reset()
{
    file.clear();
    name.clear();
    folder.clear();
    status.clear();
    user.clear();
    host.clear();
    progress = 0;
    created = 0;
}

bool job::settleFolder()
{
    if (folder == kFolderCurrent || folder == kFolderCompleted || folder == kFolderFailed)
        return false;
    folder = kFolderCurrent;
    status = kStatusOnHold;
    return true;
}

bool job::isSendable() const
{
    // The status may be in any case, "SEND" or "Resend"; the folder must match exactly.
    return folder == kFolderCurrent && lowerCase(status).Contains(kStatusSend);
}

} // namespace spooler

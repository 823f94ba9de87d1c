#pragma once
// The crash report: a zip archive "TrelvicPro2-<seconds since the epoch>.zip"
// with the toolkit's context dump, the program's log ("debug.log"), the
// user's config.xml and the last opened design.
//
// It is written from inside the fatal-exception handler, where no window
// may be shown: write() makes the archive and records its path in the
// per-user data folder, and the next start tells the user where it lies
// (takePending()).
//
// Folder: the user's desktop when it exists, the per-user data folder
// otherwise. The desktop is the one the XDG user-dirs list names
// ($XDG_CONFIG_HOME/user-dirs.dirs, ~/.config by default), ~/Desktop when
// the list names none; a desktop set to the home folder means none.

#include <wx/debugrpt.h>
#include <wx/string.h>

#include <ctime>
#include <vector>

namespace trv {

class cCrashReport {
public:
    struct Contents {
        wxString logText;    // the program's accumulated log
        wxString configPath; // config.xml (skipped when missing)
        wxString lastFile;   // the last opened design; empty: none
    };

    // The folder the archive goes to (without a trailing separator).
    static wxString getFolder();
    // The user's desktop folder; empty when there is none (not listed as
    // another folder, missing, or the home folder itself).
    static wxString getDesktopFolder();
    // Whether folder is the user's desktop (so that the notice may say so).
    static bool isDesktopFolder(const wxString& folder);

    // Writes the archive for context ctx at time now and records it for the
    // next start. Returns the archive's full path; empty when it could not
    // be written. Shows nothing.
    static wxString write(wxDebugReport::Context ctx, const Contents& contents, std::time_t now);

    // The archives recorded by earlier crashes, oldest first; the record is
    // removed, so each one is returned once.
    static std::vector<wxString> takePending();

    // Where the record of unannounced reports lies.
    static wxString getPendingListPath();
};

} // namespace trv

#pragma once
// The crash report: a zip archive "TrelvicPro2-<seconds since the epoch>.zip"
// with the toolkit's context dump, the program's log ("debug.log"), the
// user's config.xml and the last opened design.
//
// It is written from inside the fatal-exception handler, where no window
// may be shown: write() makes the archive and records its path in the
// per-user data folder. The next start (takePending()) reads each archive
// back (cSavedCrashReport), shows its members in the toolkit's preview,
// where the user may leave members out or drop the whole report, and then
// tells where the report lies.
//
// Folder: the user's desktop when it exists, the per-user data folder
// otherwise. The desktop is the one the XDG user-dirs list names
// ($XDG_CONFIG_HOME/user-dirs.dirs, ~/.config by default), ~/Desktop when
// the list names none; a desktop set to the home folder means none.

#include <wx/debugrpt.h>
#include <wx/string.h>

#include <cstddef>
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
    // removed, so each one is returned once. Only archives of write() are
    // returned (isOwnArchive): any other path the record holds is dropped
    // from it and its file left alone, as the caller may delete what it gets.
    static std::vector<wxString> takePending();

    // Whether path names an archive write() makes: a regular file
    // "TrelvicPro2-<digits>.zip" right in one of the folders reports go to
    // (the desktop, the per-user data folder), compared by their real
    // paths; a path with a "." or ".." part is refused.
    static bool isOwnArchive(const wxString& path);

    // Records archive for the next start again (a start that ended before
    // the user had decided on it).
    static void remember(const wxString& archive);

    // Where the record of unannounced reports lies.
    static wxString getPendingListPath();
};

// A report of an earlier crash, read back from its archive so that the
// toolkit's preview (wxDebugReportPreviewStd) lists its members with the
// descriptions they were written with. The members live in the report's
// own temporary folder, which goes with the object. Main thread only.
class cSavedCrashReport : public wxDebugReportCompress {
public:
    // Bounds of what is read back: an archive beyond them is not ours.
    static constexpr std::size_t kMaxMembers = 64;
    static constexpr unsigned long long kMaxBytes = 1ULL << 30;

    // Reads the members of archive (an archive of write()). False, with no
    // member, when it is missing, unreadable, empty or beyond the bounds.
    bool load(const wxString& archive);
    // After the preview, once: writes the archive again when the user left
    // members out or added notes (a new file renamed over the old one).
    // False when that failed; the old archive is then as it was.
    bool keep();
    // Removes the archive. False when it could not be removed.
    bool discard();
    const wxString& getArchive() const { return archive; }

private:
    wxString archive;
    std::vector<wxString> loaded; // member names as read, in order
};

} // namespace trv

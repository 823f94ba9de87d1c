#include "app/crash_report.h"

#include "model/xml.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace trv {

namespace {

// The folder's path with every link and "." or ".." resolved; empty when
// it does not exist.
std::string realFolder(const wxString& folder)
{
    std::error_code failed;
    const std::filesystem::path real = std::filesystem::canonical(std::string(folder.fn_str()), failed);
    return failed ? std::string() : real.string();
}

} // namespace

wxString cCrashReport::getDesktopFolder()
{
    const wxString home = wxFileName::GetHomeDir();
    wxString desktop = home + wxS("/Desktop"); // when user-dirs.dirs names none
    wxString configHome;
    if (!wxGetEnv(wxS("XDG_CONFIG_HOME"), &configHome) || !configHome.StartsWith(wxS("/")))
        configHome = home + wxS("/.config");
    const wxString list = configHome + wxS("/user-dirs.dirs");
    wxTextFile dirs;
    bool listed = false;
    if (wxFileName::FileExists(list)) {
        wxLogNull quiet; // an unreadable list: the default stands
        listed = dirs.Open(list);
    }
    for (size_t i = 0; listed && i < dirs.GetLineCount(); ++i) {
        // XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path; the last line
        // that names it counts, as for the shell that reads the file.
        wxString line = dirs[i];
        line.Trim(false);
        if (!line.StartsWith(wxS("XDG_DESKTOP_DIR="), &line))
            continue;
        line.Trim();
        if (line.length() >= 2 && line.StartsWith(wxS("\"")) && line.EndsWith(wxS("\"")))
            line = line.Mid(1, line.length() - 2);
        if (line == wxS("$HOME") || line.StartsWith(wxS("$HOME/")))
            desktop = home + line.Mid(5);
        else if (line.StartsWith(wxS("/")))
            desktop = line;
        // Anything else is no path the list may hold: the default stands.
    }
    // A desktop set to the home folder means there is none.
    if (!wxFileName::DirExists(desktop) || wxFileName::DirName(desktop).SameAs(wxFileName::DirName(home)))
        return wxString();
    wxFileName name = wxFileName::DirName(desktop);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetPath();
}

wxString cCrashReport::getFolder()
{
    const wxString desktop = getDesktopFolder();
    if (!desktop.empty())
        return desktop;
    const wxString user = xml::getUserDir();
    if (!wxFileName::DirExists(user))
        wxFileName::Mkdir(user, 0700, wxPATH_MKDIR_FULL);
    return user;
}

bool cCrashReport::isDesktopFolder(const wxString& folder)
{
    const wxString desktop = getDesktopFolder();
    return !folder.empty() && !desktop.empty() && wxFileName::DirName(folder).SameAs(wxFileName::DirName(desktop));
}

wxString cCrashReport::getPendingListPath()
{
    return xml::getUserDir() + wxFileName::GetPathSeparator() + wxS("crash_reports.txt");
}

wxString cCrashReport::write(wxDebugReport::Context ctx, const Contents& contents, std::time_t now)
{
    wxDebugReportCompress report;
    report.SetCompressedFileDirectory(getFolder());
    report.SetCompressedFileBaseName(wxString::Format("TrelvicPro2-%ld", static_cast<long>(now)));
    report.AddAll(ctx);
    report.AddText(wxS("debug.log"), contents.logText, wxS("Trelvic information"));
    if (!contents.configPath.empty() && wxFileName::FileExists(contents.configPath))
        report.AddFile(contents.configPath, wxS("Trelvic Configuration"));
    if (!contents.lastFile.empty() && wxFileName::FileExists(contents.lastFile))
        report.AddFile(contents.lastFile, wxS("Last workfile"));
    if (!report.Process()) {
        return wxString();
    }
    const wxString archive = report.GetCompressedFileName();
    // Remember it for the next start, which shows what it holds.
    remember(archive);
    return archive;
}

void cCrashReport::remember(const wxString& archive)
{
    wxFFile list(getPendingListPath(), "ab");
    if (list.IsOpened()) {
        const std::string line = (archive + wxS("\n")).utf8_string();
        list.Write(line.data(), line.size());
        list.Close();
    }
}

std::vector<wxString> cCrashReport::takePending()
{
    std::vector<wxString> reports;
    const wxString path = getPendingListPath();
    if (!wxFileName::FileExists(path))
        return reports;
    wxString text;
    {
        wxFFile list(path, "rb");
        // The record holds a handful of lines; anything larger is not ours.
        if (list.IsOpened() && list.Length() < 64 * 1024) {
            std::string bytes(static_cast<std::size_t>(list.Length()), '\0');
            if (list.Read(bytes.data(), bytes.size()) == bytes.size())
                text = wxString::FromUTF8(bytes);
        }
    }
    wxRemoveFile(path);
    wxStringTokenizer lines(text, wxS("\n"), wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) {
        const wxString line = lines.GetNextToken().Strip(wxString::both);
        if (isOwnArchive(line))
            reports.push_back(line);
    }
    return reports;
}

bool cCrashReport::isOwnArchive(const wxString& path)
{
    const wxFileName name(path);
    if (!name.IsAbsolute())
        return false;
    wxString stamp;
    if (!name.GetFullName().StartsWith(wxS("TrelvicPro2-"), &stamp) || !stamp.EndsWith(wxS(".zip"), &stamp) ||
        stamp.empty() || stamp.length() > 20)
        return false;
    for (wxUniChar c : stamp)
        if (c < '0' || c > '9')
            return false;
    // Not a link either: a link of that name may lead to any file.
    if (!wxFileName::Exists(path, wxFILE_EXISTS_REGULAR | wxFILE_EXISTS_NO_FOLLOW))
        return false;
    // The folder as the system finds it, not as written: with sub a link
    // to another folder, "sub/.." is that folder's parent, and "sub" itself
    // lies elsewhere.
    for (const wxString& part : name.GetDirs())
        if (part == wxS("..") || part == wxS("."))
            return false;
    const std::string folder = realFolder(name.GetPath());
    if (folder.empty())
        return false;
    const wxString desktop = getDesktopFolder();
    return folder == realFolder(xml::getUserDir()) || (!desktop.empty() && folder == realFolder(desktop));
}

// --- A saved report read back ------------------------------------------------------------

bool cSavedCrashReport::load(const wxString& path)
{
    archive = path;
    loaded.clear();
    if (!IsOk() || !wxFileName::FileExists(path))
        return false;
    const wxFileName name(path);
    SetCompressedFileDirectory(name.GetPath());
    SetCompressedFileBaseName(name.GetName());

    wxLogNull quiet; // a damaged archive is no report: nothing to tell
    wxFFileInputStream in(path);
    if (!in.IsOk())
        return false;
    wxZipInputStream zip(in);
    unsigned long long total = 0;
    bool whole = true;
    while (whole) {
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry)
            break;
        if (entry->IsDir())
            continue;
        // Only a plain name: nothing read from the archive lands outside
        // the report's folder.
        const wxString member = wxFileName(entry->GetName(wxPATH_UNIX), wxPATH_UNIX).GetFullName();
        if (member.empty() || member == wxS(".") || member == wxS("..") || loaded.size() >= kMaxMembers
            || std::find(loaded.begin(), loaded.end(), member) != loaded.end()) {
            whole = false;
            break;
        }
        wxFFileOutputStream out(wxFileName(GetDirectory(), member).GetFullPath());
        if (!out.IsOk()) {
            whole = false;
            break;
        }
        char buffer[64 * 1024];
        while (whole) {
            zip.Read(buffer, sizeof buffer);
            const std::size_t got = zip.LastRead();
            if (got == 0)
                break;
            total += got;
            whole = total <= kMaxBytes && out.WriteAll(buffer, got);
        }
        whole = whole && zip.Eof() && out.Close();
        if (!whole)
            break;
        const wxString description = entry->GetComment();
        AddFile(member, description.empty() ? member : description);
        loaded.push_back(member);
    }
    whole = whole && zip.GetLastError() == wxSTREAM_EOF;
    if (!whole || loaded.empty()) {
        for (const wxString& member : loaded)
            RemoveFile(member);
        loaded.clear();
        return false;
    }
    return true;
}

bool cSavedCrashReport::keep()
{
    std::vector<wxString> now;
    for (std::size_t i = 0; i < GetFilesCount(); ++i) {
        wxString member, description;
        if (GetFile(i, &member, &description))
            now.push_back(member);
    }
    if (now == loaded)
        return true;
    // The new archive beside the old one, then renamed over it.
    const wxFileName name(archive);
    const wxString base = wxS(".") + name.GetName() + wxS("-new");
    const wxString written = wxFileName(name.GetPath(), base, wxS("zip")).GetFullPath();
    SetCompressedFileBaseName(base);
    wxLogNull quiet;
    const bool done = wxDebugReportCompress::DoProcess() && wxRenameFile(written, archive, true);
    if (!done) {
        if (wxFileName::FileExists(written))
            wxRemoveFile(written);
        return false;
    }
    loaded = now;
    return true;
}

bool cSavedCrashReport::discard()
{
    wxLogNull quiet;
    return !wxFileName::FileExists(archive) || wxRemoveFile(archive);
}

} // namespace trv

#include "app/crash_report.h"

#include "model/xml.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>
#include <wx/utils.h>
#include <wx/tokenzr.h>

#include <string>

namespace trv {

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

    // Remember it for the next start, which shows where it lies.
    wxFFile list(getPendingListPath(), "ab");
    if (list.IsOpened()) {
        const std::string line = (archive + wxS("\n")).utf8_string();
        list.Write(line.data(), line.size());
        list.Close();
    }
    return archive;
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
        if (!line.empty())
            reports.push_back(line);
    }
    return reports;
}

} // namespace trv

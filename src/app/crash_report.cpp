#include "app/crash_report.h"

#include "model/xml.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>

#include <string>

namespace trv {

wxString cCrashReport::getFolder()
{
    wxString desktop = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop);
    // Without the desktop's folder list the toolkit names the home folder;
    // the usual "Desktop" inside it then counts when it exists.
    if (!isDesktopFolder(desktop))
        desktop = wxFileName::GetHomeDir() + wxFileName::GetPathSeparator() + wxS("Desktop");
    if (isDesktopFolder(desktop))
        return desktop;
    const wxString user = xml::getUserDir();
    if (!wxFileName::DirExists(user))
        wxFileName::Mkdir(user, 0700, wxPATH_MKDIR_FULL);
    return user;
}

bool cCrashReport::isDesktopFolder(const wxString& folder)
{
    // Without a desktop the toolkit names the home folder itself, which is
    // no place to leave archives in.
    if (folder.empty() || !wxFileName::DirExists(folder))
        return false;
    return !wxFileName::DirName(folder).SameAs(wxFileName::DirName(wxFileName::GetHomeDir()));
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

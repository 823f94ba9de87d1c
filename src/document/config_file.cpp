#include "document/config_file.h"

#include "document/translations.h"
#include "model/xml.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <filesystem>
#include <system_error>

namespace trv {

namespace {

std::filesystem::path toPath(const wxString& s)
{
    return std::filesystem::path(s.utf8_string());
}

// Why the file cannot be used, in English (shown before any translation is
// loaded); empty when it can.
wxString problemOf(const wxString& path)
{
    wxLogNull quiet; // the reason goes to the user once, not to the log too
    wxXmlDocument doc;
    if (!doc.Load(path, wxS("UTF-8")) || !doc.GetRoot())
        return wxS("It is not a readable settings file.");
    if (doc.GetRoot()->GetName() != wxS("Config"))
        return wxS("It is not a settings file of this program.");
    // Opening for appending writes nothing and leaves the time stamps alone.
    wxFile probe;
    if (!probe.Open(path, wxFile::write_append))
        return wxS("It cannot be written.");
    return wxString();
}

} // namespace

wxString cConfigFile::getPath()
{
    return xml::getUserDir() + wxFileName::GetPathSeparator() + wxS("config.xml");
}

cConfigFile::State cConfigFile::check(const wxString& path, const MessageSink& tell)
{
    if (!wxFileName::FileExists(path))
        return State::Missing;
    const wxString problem = problemOf(path);
    if (problem.empty())
        return State::Usable;

    if (putAside(path, problem, tell) == State::KeptAside)
        return State::KeptAside;
    const wxString heading = englishFallbackText(292);
    wxLogError("%s %s: %s It cannot be kept aside either.", heading, path, problem);
    if (tell)
        tell(wxString::Format("%s %s", heading, path));
    return State::Unusable;
}

cConfigFile::State cConfigFile::putAside(const wxString& path, const wxString& problem, const MessageSink& tell)
{
    const wxString bak = keepAside(path);
    if (bak.empty())
        return State::Unusable;
    const wxString heading = englishFallbackText(292);
    wxLogWarning("%s %s: %s Kept as %s.", heading, path, problem, bak);
    if (tell)
        tell(wxString::Format("%s %s\n\n%s\nIt was kept as %s and the default settings are used.", heading, path,
                              problem, bak));
    return State::KeptAside;
}

wxString cConfigFile::keepAside(const wxString& path)
{
    namespace fs = std::filesystem;
    const fs::path from = toPath(path);
    constexpr int kMostCopies = 1000;
    for (int n = 1; n <= kMostCopies; ++n) {
        const wxString name = n == 1 ? path + wxS(".bak") : wxString::Format("%s.%d.bak", path, n);
        const fs::path to = toPath(name);
        // A hard link is made only under a free name, so a copy kept by
        // another program at the same moment is not replaced either.
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (!ec) {
            fs::remove(from, ec);
            if (!ec)
                return name;
            // The file could not go: the new name goes again.
            std::error_code ignored;
            fs::remove(to, ignored);
            wxLogError("Cannot move %s aside: %s", path, wxString::FromUTF8(ec.message()));
            return wxString();
        }
        if (fs::exists(fs::symlink_status(to, ec)))
            continue;
        // No hard links on this file system: a rename to the free name.
        fs::rename(from, to, ec);
        if (!ec)
            return name;
        wxLogError("Cannot move %s aside as %s: %s", path, name, wxString::FromUTF8(ec.message()));
        return wxString();
    }
    wxLogError("Cannot move %s aside: %d earlier copies are in the way.", path, kMostCopies);
    return wxString();
}

bool cConfigFile::save(xml& store, const wxString& path)
{
    // The store writes a temporary file beside the target and renames it.
    store.save(path);
    if (store.lastSaveSucceeded())
        return true;
    wxLogError("Cannot write %s: %s", path, store.getLastError());
    return false;
}

} // namespace trv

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

    const wxString heading = englishFallbackText(292);
    const wxString bak = path + wxS(".bak");
    std::error_code ec;
    std::filesystem::rename(toPath(path), toPath(bak), ec);
    if (!ec) {
        wxLogWarning("%s %s: %s Kept as %s.", heading, path, problem, bak);
        if (tell)
            tell(wxString::Format("%s %s\n\n%s\nIt was kept as %s and the default settings are used.",
                                  heading, path, problem, bak));
        return State::KeptAside;
    }
    wxLogError("%s %s: %s It cannot be renamed to %s either (%s).", heading, path, problem, bak,
               wxString::FromUTF8(ec.message()));
    if (tell)
        tell(wxString::Format("%s %s", heading, path));
    return State::Unusable;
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

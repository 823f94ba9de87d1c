#include "device/modular_core.h"

#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/thread.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace trv {

namespace {

// Collects what the toolkit logs while it lives, on the current thread, so
// that the loader's own reason for a failed load ends up in one line of ours
// instead of an error box. The main thread logs to the process-wide target;
// other threads may have a target of their own.
class LogCapture : public wxLog {
public:
    LogCapture() : m_main(wxThread::IsMain())
    {
        if (m_main)
            m_previous = wxLog::SetActiveTarget(this);
        else
            m_previous = wxLog::SetThreadActiveTarget(this);
    }
    ~LogCapture() override
    {
        if (m_main)
            wxLog::SetActiveTarget(m_previous);
        else
            wxLog::SetThreadActiveTarget(m_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const wxString& text() const { return m_text; }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override
    {
        if (!m_text.empty())
            m_text += "; ";
        m_text += message;
    }

private:
    bool m_main;
    wxLog* m_previous = nullptr;
    wxString m_text;
};

std::filesystem::path toPath(const wxString& s)
{
    return std::filesystem::path(std::string(s.fn_str()));
}

wxString fromPath(const std::filesystem::path& p)
{
    return wxString(p.c_str(), *wxConvFileName);
}

bool isHidden(const std::filesystem::path& p)
{
    const std::string name = p.filename().string();
    return !name.empty() && name.front() == '.';
}

} // namespace

wxModularCore::wxModularCore() = default;

wxModularCore::wxModularCore(const wxString& pluginsFolder) : m_pluginsFolder(pluginsFolder) {}

wxModularCore::~wxModularCore()
{
    m_libraries.clear();
}

wxString wxModularCore::GetPluginsFolder(bool) const
{
    if (!m_pluginsFolder.empty())
        return m_pluginsFolder;
    return wxStandardPaths::Get().GetPluginsDir();
}

wxString wxModularCore::GetPluginExtension() const
{
    return "so";
}

void wxModularCore::ReleaseAll()
{
    UnloadDriverPlugins();
}

bool wxModularCore::FindPluginFiles(const wxString& folder, wxArrayString& files) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = toPath(folder);
    if (folder.empty() || !fs::is_directory(root, ec))
        return false;

    const std::string extension = "." + GetPluginExtension().ToStdString();
    std::vector<fs::path> found;
    // Symbolic links to folders are listed but not entered, so a link loop
    // cannot make the walk endless; links to files are taken like files.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (isHidden(p))
                it.disable_recursion_pending();
            continue;
        }
        if (isHidden(p) || p.extension() != extension || !it->is_regular_file(typeError))
            continue;
        found.push_back(p);
    }
    if (ec)
        wxLogGeneric(wxLOG_Debug, "Plug-ins folder '%s' not read completely: %s", folder, ec.message());

    // The walk's own order depends on the file system; full-path order makes
    // "the first plug-in of a name" the same on every machine.
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found)
        files.Add(fromPath(p));
    return true;
}

std::unique_ptr<wxDynamicLibrary> wxModularCore::OpenLibrary(const wxString& path) const
{
    auto library = std::make_unique<wxDynamicLibrary>();
    wxString reason;
    {
        LogCapture capture;
        library->Load(path, wxDL_NOW | wxDL_VERBATIM);
        reason = capture.text();
    }
    if (!library->IsLoaded()) {
        LogSkipped(path, reason.empty() ? wxString("it is not a loadable library") : reason);
        return nullptr;
    }
    return library;
}

void* wxModularCore::FindSymbol(const wxDynamicLibrary& library, const char* name)
{
    if (!library.IsLoaded())
        return nullptr;
    // GetSymbol logs an error for a missing symbol; a missing DeletePlugin is
    // allowed and a missing CreatePlugin gets a line of our own.
    wxLogNull quiet;
    bool found = false;
    void* symbol = library.GetSymbol(name, &found);
    return found ? symbol : nullptr;
}

void wxModularCore::LogSkipped(const wxString& path, const wxString& why)
{
    wxLogGeneric(wxLOG_Debug, "Plug-in file '%s' skipped: %s", path, why);
}

wxDynamicLibrary* wxModularCore::KeepLibrary(std::unique_ptr<wxDynamicLibrary> library)
{
    m_libraries.push_back(std::move(library));
    return m_libraries.back().get();
}

} // namespace trv

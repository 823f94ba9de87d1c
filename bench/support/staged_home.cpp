#include "bench/support/staged_home.h"

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/stdpaths.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace trv::bench {

namespace {
fs::path homeFolder;
std::string writtenElements; // in config.xml since the last call that wrote it
}

fs::path prepareStagedHome(const std::string& name, const std::string& configElements)
{
    const bool made = !homeFolder.empty();
    if (made && configElements == writtenElements)
        return homeFolder;
    if (!made)
        homeFolder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::create_directories(homeFolder / ".Trelvic2");
    std::ofstream(homeFolder / ".Trelvic2" / "config.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" << configElements << "</Config>\n";
    writtenElements = configElements;
    if (made)
        return homeFolder;
    ::setenv("HOME", homeFolder.c_str(), 1);
    // The program's name names the per-user data folder.
    wxAppConsole::GetInstance()->SetAppName("Trelvic2");
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    wxStandardPaths::Get().SetInstallPrefix(wxString((exe.parent_path().parent_path() / "stage").string()));
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(homeFolder, ec);
    });
    return homeFolder;
}

} // namespace trv::bench

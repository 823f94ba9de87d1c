#include "platform/modules.h"

#include <dlfcn.h>

#include <wx/log.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace trv::platform {

namespace {

namespace fs = std::filesystem;

// The program's own lib/Trelvic2 when it has one (an installed or staged
// program uses only its own modules: a copy without one runs without it),
// else the build tree's stage.
fs::path moduleFolder()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    const fs::path own = program.parent_path().parent_path() / "lib" / "Trelvic2";
    if (!ec && fs::is_directory(own, ec))
        return own;
#ifdef TRV_STAGE_MODULES
    return TRV_STAGE_MODULES;
#else
    return own;
#endif
}

} // namespace

void* moduleEntry(const char* file, const char* entry)
{
    // file -> its handle; null: looked for and not loaded
    static std::map<std::string, void*> modules;
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    const auto [it, first] = modules.try_emplace(file, nullptr);
    if (first) {
        const fs::path path = moduleFolder() / file;
        it->second = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!it->second) {
            const char* why = dlerror();
            wxLogDebug("The module %s was not loaded: %s", path.string(), why ? why : "");
        }
    }
    return it->second ? dlsym(it->second, entry) : nullptr;
}

} // namespace trv::platform

// Job archives of any content, read and checked as the spooler does and
// offered to a device. Nothing may crash, and memory stays bounded (a zip may
// claim any size).
#include "spooler/device.h"

#include "device/job_archive.h"
#include "tests/support/fuzz_init.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// One data folder for the whole run, removed at exit.
struct Setup {
    std::filesystem::path folder;
    spooler::deviceContext context;
    Setup()
    {
        trv::fuzz::initToolkit();
        folder = std::filesystem::temp_directory_path() / ("trv-spooler-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "queue");
        context.dataFolder = wxString::FromUTF8((folder.string() + "/").c_str());
        context.pluginsFolder = wxString::FromUTF8((folder / "no-plugins").string().c_str());
        context.timing.passInterval = std::chrono::hours(24); // offers only
    }
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::filesystem::path file = setup.folder / "queue" / "input.job";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const wxString path = wxString::FromUTF8(file.string().c_str());
    trv::cJobArchive::Content content;
    wxString error;
    if (trv::cJobArchive::read(path, content, error))
        trv::cJobArchive::check(content, "A", trv::cJobIdCipher());
    // A device of its own per input: its thread ends before the next input,
    // never while the process exits.
    auto* dev = new spooler::device(nullptr, "A", setup.context);
    dev->loadJobArchive(path);
    dev->stop();
    return 0;
}

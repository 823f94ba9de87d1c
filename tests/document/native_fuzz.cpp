// Fuzz target: the native document reader over arbitrary bytes. It must
// never crash, and a file it reads must be written into one that reads
// again with the same paths.
#include "device/driver_plugin_base_list.h"
#include "document/trelvic.h"
#include "tests/support/fuzz_init.h"

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

trv::cTrelvic& document()
{
    static trv::cTrelvic doc;
    static bool ready = [] {
        doc.setMessageSink([](const wxString&) {});
        trv::cTrelvic::NativeLimits limits;
        limits.nodes = 200000;
        limits.paths = 50000;
        doc.setNativeLimits(limits);
        return true;
    }();
    (void)ready;
    return doc;
}

// The file each read design is written to, removed when the run ends.
struct TempFile {
    wxString name = wxFileName::CreateTempFileName(wxS("trv-native-fuzz"));
    ~TempFile() { std::remove(name.fn_str()); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    trv::fuzz::initToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const trv::driverPluginBaseList noPlugins;
    static const TempFile temp;
    const wxString& again = temp.name;
    trv::cTrelvic& doc = document();
    wxMemoryInputStream in(data, size);
    if (!doc.readDocument(in, wxS("fuzz input"), noPlugins))
        return 0;
    const std::size_t paths = doc.getImagePaths().size();
    if (!doc.writeDocument(again, noPlugins) || !doc.readDocument(again, noPlugins))
        std::abort();
    if (doc.getImagePaths().size() != paths)
        std::abort();
    return 0;
}

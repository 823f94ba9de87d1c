// Fuzz target: the transfer-file reader over arbitrary bytes. A file that
// reads must write again into a file that reads, with the same number of
// paths and marks.
#include "import/vec_transfer.h"
#include "tests/support/fuzz_init.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    trv::fuzz::initToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    trv::cVecTransfer vec;
    trv::cVecTransfer::Limits limits;
    limits.nodes = 200000;
    vec.setLimits(limits);
    const int result = vec.readBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (result != trv::cVecTransfer::ReadOk)
        return 0;

    const auto& content = vec.getContent();
    const std::string again = trv::cVecTransfer::encode(content.colors, content.imagePaths, content.regmarks, false);
    trv::cVecTransfer second;
    if (second.readBytes(again) != trv::cVecTransfer::ReadOk)
        std::abort();
    // Every path read has nodes (its start), so every one gets a record.
    const auto& back = second.getContent();
    if (back.imagePaths.size() + back.regmarks.size() + back.signModules.size()
        != content.imagePaths.size() + content.regmarks.size())
        std::abort();
    return 0;
}

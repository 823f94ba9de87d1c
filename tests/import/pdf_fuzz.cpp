// Fuzz target: a PDF-based file through the stream decoder and then the
// interpreter, as the import reads it. Every input must end with finite
// coordinates; the decoded text stays within its caps.
#include "import/eps_parser.h"
#include "import/pdf_decode.h"
#include "model/node_memory.h"
#include "tests/import/eps_fuzz_support.h"

#include <wx/filename.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string scratch(const char* name)
{
    return (wxFileName::GetTempDir() + "/trv_pdf_fuzz_" + std::to_string(getpid()) + "_" + name).ToStdString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    trv::fuzz::initToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source = scratch("in.pdf");
    const std::string target = scratch("out.ai");
    std::FILE* f = std::fopen(source.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    trv::decodeaistream::Limits limits;
    limits.streamBytes = 1u << 20;
    limits.totalBytes = 4u << 20;
    if (trv::decodeaistream().decode(source, target, limits)) {
        std::FILE* in = std::fopen(target.c_str(), "rb");
        if (!in)
            std::abort();
        std::fseek(in, 0, SEEK_END);
        if (static_cast<std::uint64_t>(std::ftell(in)) > limits.totalBytes + 100000) // a line break per stream
            std::abort();
        std::rewind(in);
        trv::cEPSParser parser;
        parser.setParsePath("sdecode.ai");
        parser.setDecoded(true);
        parser.setLimits(trv::fuzz::budget());
        trv::tvList<trv::cPath> paths;
        {
            // Read through an arena, as the import reads: the nodes outlive it.
            const trv::NodeArena arena;
            parser.interpret(in, paths);
        }
        std::fclose(in);
        trv::fuzz::checkFinite(paths);
    }
    std::remove(source.c_str());
    std::remove(target.c_str());
    return 0;
}

// Fuzz target: the HP-GL / DMPL reader over arbitrary bytes. Every input
// must end, stay within the node limit, and give finite coordinates.
#include "import/plt_parser.h"
#include "model/node_memory.h"
#include "tests/support/fuzz_init.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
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
    trv::cPLTParser parser;
    trv::cPLTParser::Limits limits;
    limits.nodes = 200000;
    parser.setLimits(limits);
    {
        // Read through an arena, as the import reads: the nodes outlive it.
        const trv::NodeArena arena;
        parser.parseBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    }

    std::uint64_t nodes = 0;
    for (const trv::cPath& p : parser.getPaths()) {
        for (const trv::cNode& n : p.getNodes()) {
            const trv::tvPoint q = n.getPoint();
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                std::abort();
            ++nodes;
        }
    }
    // A path is handed over once: the nodes of all paths stay within the limit.
    if (nodes > limits.nodes)
        std::abort();
    return 0;
}

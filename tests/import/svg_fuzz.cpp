// Fuzz target: the SVG import (gzip detection, inflating, the reader and
// the conversion to paths) over arbitrary bytes. The first byte chooses
// the file name's ending (".svgz" when bit 0 is set); the rest is the file.
// Every input must end within the limits, and every coordinate that comes
// out must be finite.
#include "import/svg_parser.h"
#include "model/node_memory.h"
#include "tests/support/fuzz_init.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool finite(const trv::tvPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    trv::fuzz::initToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool svgz = (data[0] & 1) != 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // Smaller budgets than an import's, so that each run stays quick.
    trv::cSVGParser::Limits limits;
    limits.fileBytes = 8u << 20;
    limits.inflatedBytes = 8u << 20;
    limits.reader.points = 400000;
    limits.reader.shapes = 20000;
    trv::cSVGParser parser;
    parser.setLimits(limits);
    {
        // Read through an arena, as the import reads: the nodes outlive it.
        const trv::NodeArena arena;
        parser.importBytes(std::move(bytes), svgz ? "fuzz.svgz" : "fuzz.svg");
    }

    std::size_t nodes = 0;
    for (const trv::cPath& p : parser.getPaths()) {
        for (const trv::cNode& n : p.getNodes()) {
            if (!finite(n.getPoint()) || !finite(n.getBez1()) || !finite(n.getBez2()))
                std::abort();
            ++nodes;
        }
    }
    // Each reader point becomes at most one node coordinate triple.
    if (nodes > limits.reader.points)
        std::abort();
    return 0;
}

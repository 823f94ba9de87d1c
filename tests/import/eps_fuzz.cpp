// Fuzz target: the PostScript tokenizer and interpreter over arbitrary bytes.
// The first byte chooses the set-up (operator table, decoded PDF content,
// "/ct/concat", a declared colour, the names and placing procedures read
// from the file as a prolog, kept where the file balances their saves); the
// rest is the file. Every input must end, and every coordinate it produces
// must be finite.
#include "import/eps_parser.h"
#include "model/node_memory.h"
#include "tests/import/eps_fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    trv::fuzz::initToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::FILE* f = std::tmpfile();
    if (!f)
        return 0;
    if (size > 1)
        std::fwrite(data + 1, 1, size - 1, f);
    std::rewind(f);

    trv::cEPSParser parser;
    parser.setParsePath((mode & 1) ? "fuzz.eps" : "fuzz.ai");
    parser.setDecoded((mode & 2) != 0);
    parser.setConcatSeen((mode & 4) != 0);
    if (mode & 8) {
        trv::cEPSParser::_DocumentColor spot;
        spot.color = trv::CMYK_color(10, 20, 30, 0, true);
        spot.name = "(Spot)";
        parser.setDocumentColors({spot});
    }
    const trv::cEPSParser::Limits limits = trv::fuzz::budget();
    parser.setLimits(limits);

    // The names and placing procedures a prolog defines, read from the
    // same bytes as the importer reads the part before the body.
    if (mode & 16) {
        parser.readProcedureNames(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        if (!parser.leaveOutUnbalancedSaves(f))
            std::abort(); // a file that can seek is always set back
    }

    trv::tvList<trv::cPath> paths;
    {
        // Read through an arena, as the import reads: the nodes outlive it.
        const trv::NodeArena arena;
        parser.interpret(f, paths);
    }
    std::fclose(f);

    const std::uint64_t nodes = trv::fuzz::checkFinite(paths);
    if (nodes > limits.nodes || parser.getOperands().size() > limits.operandStack
        || parser.getMatrixStackDepth() > limits.matrixStack)
        std::abort();
    return 0;
}

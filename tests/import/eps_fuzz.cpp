// Fuzz target: the PostScript tokenizer and interpreter over arbitrary bytes.
// The first byte chooses the set-up (operator table, decoded PDF content,
// "/ct/concat", a declared colour); the rest is the file. Every input must
// end, and every coordinate it produces must be finite.
#include "import/eps_parser.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void abortOnAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    std::abort(); // a toolkit assert is a finding
}

bool finite(const trv::tvPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer init;
    wxSetAssertHandler(abortOnAssert);
    wxLog::EnableLogging(false);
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
    // Smaller budgets than an import's, so that each run stays quick.
    trv::cEPSParser::Limits limits;
    limits.nodes = 200000;
    limits.operators = 2000000;
    parser.setLimits(limits);

    trv::tvList<trv::cPath> paths;
    parser.interpret(f, paths);
    std::fclose(f);

    std::uint64_t nodes = 0;
    for (const trv::cPath& p : paths) {
        for (const trv::cNode& n : p.getNodes()) {
            if (!finite(n.getPoint()) || !finite(n.getBez1()) || !finite(n.getBez2()))
                std::abort();
            ++nodes;
        }
    }
    if (nodes > limits.nodes || parser.getOperands().size() > limits.operandStack
        || parser.getMatrixStackDepth() > limits.matrixStack)
        std::abort();
    return 0;
}

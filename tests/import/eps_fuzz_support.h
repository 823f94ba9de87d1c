#pragma once
// What the PostScript and PDF fuzz targets share: the toolkit set up once,
// with its asserts as findings and its log quiet, and the check that every
// point the interpreter made is finite.
#include "import/eps_parser.h"
#include "model/list.h"
#include "model/path.h"
#include "tests/support/fuzz_init.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace trv::fuzz {

// Smaller budgets than an import's, so that each run stays quick.
inline cEPSParser::Limits budget()
{
    cEPSParser::Limits limits;
    limits.nodes = 200000;
    limits.operators = 2000000;
    return limits;
}

// Aborts on a point or control point that is not finite; returns the nodes.
inline std::uint64_t checkFinite(const tvList<cPath>& paths)
{
    std::uint64_t nodes = 0;
    for (const cPath& p : paths) {
        for (const cNode& n : p.getNodes()) {
            for (const tvPoint& q : {n.getPoint(), n.getBez1(), n.getBez2()})
                if (!std::isfinite(q.x) || !std::isfinite(q.y))
                    std::abort();
            ++nodes;
        }
    }
    return nodes;
}

} // namespace trv::fuzz

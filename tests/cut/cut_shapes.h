#pragma once
// Small designs for the cutting-job tests, in millimetres.

#include "model/path.h"
#include "model/point.h"

namespace trv::test {

// A closed square from (x0, y0) round to (x0, y0), of an active colour.
inline cPath activeSquare(double x0, double y0, double x1, double y1)
{
    cPath p;
    for (const tvPoint& q : {tvPoint(x0, y0), tvPoint(x0, y1), tvPoint(x1, y1), tvPoint(x1, y0), tvPoint(x0, y0)})
        p.getNodes().empty() ? p.moveToPoint(q) : p.lineToPoint(q);
    p.calculateRange();
    p.setStatus(p.getStatus() | PathActive);
    return p;
}

} // namespace trv::test

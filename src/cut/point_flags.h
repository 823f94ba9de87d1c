#pragma once
// Flag bits of the cutting job's point lists (tvPoint::flags). A point list
// is one path (or frame) in job millimetres on its way to the head moves;
// each stage of the pipeline marks the points it makes so that later stages
// know what they are looking at.

#include <cstdint>

namespace trv {

enum PointFlag : std::int64_t {
    PointCut = 0x2000,           // the point is reached by a cut
    PointMove = 0x4000,          // the point is reached with the tool up
    PointOvercut = 0x10000,      // appended by the over-cut (cGeometry::overcut)
    PointBladeOffset = 0x20000,  // made by the blade offset: run-past and arc points
    PointCorner = 0x100000,      // on input to the blade offset: always a corner
};

} // namespace trv

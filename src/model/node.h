#pragma once
// One node of a path: a move (start of a sub-path), a straight line or a
// cubic Bézier segment ending at `point`. Line and curve segments start at
// the previous node's point. Coordinates in millimetres.

#include "model/point.h"

#include <cstdint>

namespace trv {

// Kind bits of a node's status word; other bits are not used.
enum NodeKind : std::int64_t {
    NodeLine = 0x2000,
    NodeMove = 0x4000,
    NodeCurve = 0x8000,
};

class cNode {
public:
    cNode() = default;

    // Zeroes x and y of the three points and the status; the points' flags
    // are kept.
    void clear()
    {
        point.x = point.y = 0.0;
        bez1.x = bez1.y = 0.0;
        bez2.x = bez2.y = 0.0;
        status = 0;
    }

    void setMoveTo(double x, double y)
    {
        clear();
        point.x = x;
        point.y = y;
        status |= NodeMove;
    }
    void setLineTo(double x, double y)
    {
        clear();
        point.x = x;
        point.y = y;
        status |= NodeLine;
    }
    // (x1, y1) is the control point nearer the segment's start, (x2, y2) the
    // one nearer its end (x, y).
    void setCurveTo(double x1, double y1, double x2, double y2, double x, double y)
    {
        clear();
        bez1.x = x1;
        bez1.y = y1;
        bez2.x = x2;
        bez2.y = y2;
        point.x = x;
        point.y = y;
        status |= NodeCurve;
    }

    void setStatus(std::int64_t value) { status = value; }
    std::int64_t& getStatus() { return status; }
    const std::int64_t& getStatus() const { return status; }
    bool isMove() const { return (status & NodeMove) != 0; }
    bool isLine() const { return (status & NodeLine) != 0; }
    bool isCurve() const { return (status & NodeCurve) != 0; }

    // Whole points, flags included.
    void setPoint(const tvPoint& p) { point = p; }
    void setBez1(const tvPoint& p) { bez1 = p; }
    void setBez2(const tvPoint& p) { bez2 = p; }
    tvPoint getPoint() const { return point; }

    // Control points of a curve. Move and line nodes carry none: for them
    // both give the end point, so that code walking segments can treat every
    // node as a cubic.
    tvPoint getBez1() const { return (status & (NodeLine | NodeMove)) ? point : bez1; }
    tvPoint getBez2() const { return (status & (NodeLine | NodeMove)) ? point : bez2; }

private:
    tvPoint point;
    tvPoint bez1;
    tvPoint bez2;
    std::int64_t status = 0;
};

} // namespace trv

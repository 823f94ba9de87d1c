#pragma once
// Drag-knife geometry of the cutting job, on one path's polyline in job
// millimetres (flattened already):
//  - bladeOffset: the polyline the knife holder must follow so that a tip
//    trailing it by the blade offset cuts sharp corners: at a corner the
//    holder runs past by the offset, then swings round the corner point;
//  - overcut: closed paths run on past their start;
//  - dash: dashed paths become alternating cut and tool-up pieces.
//
// The class holds no state (the job keeps one for the convenience of its
// callers); every operation builds its result and then replaces the contents
// of the list it was given. Each takes a std::vector as well, with the same
// result: the cutting job keeps its point lists in vectors. Point flags are those of cut/point_flags.h.
// Any thread; one list per call.
//
// Bad input gives a clear result and never loops without end: NaN and
// infinite lengths or coordinates, lists of one point and segments of length
// 0 are handled as documented per operation.

#include "model/list.h"
#include "model/point.h"

#include <cstdint>
#include <vector>

namespace trv {

class cGeometry {
public:
    // Holder path for a drag knife with the given blade offset (mm).
    // closed: the list is a closed outline whose last point repeats its
    // first. threshold (degrees): a turn of more than this either way is a
    // corner; so is a turn of 0 up to 0.0001 degrees counter-clockwise, every
    // point of a path whose bounding-box diagonal is below 5 mm, and every
    // point flagged PointCorner.
    //
    // A corner point becomes its run-past point P1 (the point plus offset
    // along the incoming segment, flagged PointBladeOffset), up to three arc
    // points at the offset around the corner (see addArc), and P2 (the point
    // plus offset along the outgoing segment, with the input point's flags);
    // any other point stays as it is. The start of an open list has no
    // incoming segment: its direction counts as 0 degrees (+x), and as a
    // corner it is moved on by the offset along the first segment. The end
    // of an open list stays put unless the start was a corner and the end
    // carries PointCorner (then P1 replaces it). A closed list ends, when its
    // start was a corner, on its own first output point, swinging round to
    // it. So the result has at most five points per input point.
    //
    // Lists of fewer than two points and an offset that is not finite leave
    // the list unchanged.
    static void bladeOffset(tvList<tvPoint>& points, double offset, bool closed, double threshold);
    static void bladeOffset(std::vector<tvPoint>& points, double offset, bool closed, double threshold);

    // Appends to out up to three points of the arc of the given radius (mm)
    // about centre c from direction a1 to direction a2 (degrees), the short
    // way round (counter-clockwise on a tie): the direction is searched in
    // 1-degree steps and the turn split in three. Nothing is appended when
    // the chord p1-p2 is shorter than radius - 0.025 mm. A point is left out
    // when it lies closer than 0.025 mm to the previous arc point (p1 for the
    // first) or coincides exactly with p1 or p2. Arc points carry p1's flags
    // plus PointBladeOffset.
    static void addArc(tvList<tvPoint>& out, double a1, double a2, double radius, tvPoint p1,
                       tvPoint p2, tvPoint c);

    // Whether a turn (radians, counter-clockwise positive) is a corner for
    // the threshold (degrees); see bladeOffset.
    static bool isCorner(double turn, double threshold);

    // Direction from p to q in radians, atan2(q.y - p.y, q.x - p.x).
    static double getAngle(const tvPoint& p, const tvPoint& q);

    // angle - 360 * floor(angle / 360): [0, 360) for ordinary angles (a tiny
    // negative angle rounds to 360); NaN for NaN and infinities.
    static double normalizeDegrees(double angle);

    // Distance between a and b; 0 when the squared distance is not above 0
    // (NaN included).
    static double getDistance(const tvPoint& a, const tvPoint& b);

    // Lets a closed list (last point repeats the first) run on past its end
    // by length mm, retracing the outline from its start; every appended
    // point is flagged PointOvercut. The over-cut covers at most one full
    // turn of the outline: beyond that the knife would only cut again what is
    // cut already, and on an outline of next to no length the retracing
    // would never end. Nothing is appended when length is not above 0 (NaN
    // included), or when the list has fewer than two points, a coordinate
    // that is not finite, or no length above 0.
    static void overcut(tvList<tvPoint>& points, double length);
    static void overcut(std::vector<tvPoint>& points, double length);

    // Breaks the list into dashes: from its first point (a tool-up move
    // there), alternately cut down mm and lift for up mm; the lengths carry
    // on across segments. A piece ends at the first 0.001 mm step (counted
    // from the segment's start) whose running sum of steps reaches its
    // length (see cDashWalk). Output points carry PointMove (reach with the
    // tool up) or no flag at all (cut to them). Over-cut points (appended at
    // the end by overcut) are always cut to, one after the other, without
    // dashes.
    //
    // The list is left unchanged when canDash is false. Segments of length 0
    // add nothing.
    static void dash(tvList<tvPoint>& points, double down, double up);
    static void dash(std::vector<tvPoint>& points, double down, double up);
    // Whether dash changes the list: both lengths finite numbers above 0,
    // every coordinate finite, and the path no longer than
    // kMaxDashPathLength.
    static bool canDash(const std::vector<tvPoint>& points, double down, double up);

    // Walking step of the dash, mm. Where a dash ends follows from the sum
    // of these steps in double precision.
    static constexpr double kDashStep = 0.001;
    // Longest path that is dashed (100 m).
    static constexpr double kMaxDashPathLength = 100000.0;
};

// The dashes of one path, segment by segment, at a cost per segment and per
// dash. The tool changes state where the running sum of kDashStep steps,
// added one at a time in double precision, reaches the dash length: within
// a segment the steps are counted from its start, and the sum since the last
// change carries on into the next segment, one whole step per step begun.
// The walk reproduces that sum exactly without adding the steps up.
class cDashWalk {
public:
    // down and up as cGeometry::canDash takes them.
    cDashWalk(double down, double up);

    // Starts the segment a-b, whose length s (cGeometry::getDistance) is
    // above 0; next then hands out its points.
    void start(const tvPoint& a, const tvPoint& b, double s);
    // The next point of the segment: where the tool changes state (PointMove
    // when it was up before), then the segment's end (PointMove when the tool
    // is up there). False once the end was given.
    bool next(tvPoint& p);
    // Carries the pattern over the segment a-b (length s above 0) without
    // handing out its changes; returns its end as next would.
    tvPoint pass(const tvPoint& a, const tvPoint& b, double s);

private:
    std::int64_t threshold() const { return m_cutting ? m_downSteps : m_upSteps; }
    std::int64_t endFlags() const;
    tvPoint end() const;

    std::int64_t m_downSteps;
    std::int64_t m_upSteps;
    bool m_cutting = true;
    std::int64_t m_count = 0;  // steps since the last change, at check m_check
    // The segment being walked: its checks are 0 .. m_checks - 1.
    tvPoint m_a;
    double m_dx = 0;
    double m_dy = 0;
    double m_s = 1;
    std::int64_t m_check = 0;
    std::int64_t m_checks = 0;
    bool m_endGiven = true;
};

} // namespace trv

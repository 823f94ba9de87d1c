#pragma once
// Flattening of cubic Bézier segments into polylines by adaptive recursive
// subdivision: a piece of the curve is halved until its control points lie
// close enough to its chord, and each flat piece contributes one point.
// Cutters take straight moves only, so every curve of a path goes through
// here before it is offset and cut.
//
// The test is a distance criterion only (no angle or cusp limits): a piece is
// flat when the control points' distance from the chord is below the
// tolerance 0.5 / approximation scale mm (scale 10: 0.05 mm). Coordinates are
// millimetres in whatever frame the caller uses (the cutting job passes job
// coordinates).
//
// One object per caller and thread; it keeps a pointer to the output only
// for the duration of flatten().

#include "model/list.h"
#include "model/point.h"

#include <cstddef>
#include <vector>

namespace trv {

class recursivebezier {
public:
    recursivebezier() = default;
    recursivebezier(const recursivebezier&) = delete;
    recursivebezier& operator=(const recursivebezier&) = delete;

    // Sets the approximation scale (the tolerance is 0.5 / scale mm). A
    // value that is not a finite number above 0, or so large that the
    // squared tolerance is no longer a normal double, is ignored and the
    // previous scale stays: with no usable tolerance no piece would ever be
    // flat.
    void approximation_scale(double scale);
    double approximation_scale() const { return m_approximationScale; }

    // Appends the polyline of the cubic from (x1, y1) through the controls
    // (x2, y2) and (x3, y3) to (x4, y4) to points: the start point, one point
    // per flat piece in curve order, then the end point, all with flags 0.
    // The start and end are always appended, so two curves in a row repeat
    // their common point; removing repeats is the caller's business.
    //
    // A curve with a coordinate that is NaN or infinite is not subdivided:
    // only its start and end points are appended. Subdivision stops at
    // level 32 and after kMaxPieces pieces per curve; a piece beyond either
    // limit contributes nothing, and the polyline bridges the gap with a
    // straight line. Neither limit is reached by curves of any realistic
    // size (a curve needs about sqrt(size / tolerance) pieces).
    void flatten(tvList<tvPoint>& points, double x1, double y1, double x2, double y2, double x3,
                 double y3, double x4, double y4);
    // The same points appended to a vector (no allocation per point).
    void flatten(std::vector<tvPoint>& points, double x1, double y1, double x2, double y2, double x3,
                 double y3, double x4, double y4);

    // While on, flatten() notes whether every curve it flattens, flattened
    // from its end to its start, would give exactly its points in reverse
    // order. The halving gives the same midpoints either way; the flatness
    // test measures from one end and can decide otherwise in a near tie, and
    // collinear pieces and the piece limit are not symmetric at all.
    // Switching it on clears the note.
    void check_mirror(bool on)
    {
        m_checkMirror = on;
        m_mirrors = true;
    }
    // No curve flattened since check_mirror(true) came out otherwise run
    // backwards.
    bool mirrors() const { return m_mirrors; }

    // (x2 - x1)² + (y2 - y1)².
    static double calc_sq_distance(double x1, double y1, double x2, double y2)
    {
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        return dx * dx + dy * dy;
    }

    // Most pieces (subdivision steps) one call of flatten works on.
    static constexpr std::size_t kMaxPieces = std::size_t{1} << 22;
    // Deepest subdivision level that is worked on.
    static constexpr unsigned kMaxLevel = 32;

private:
    void subdivide(unsigned level, double x1, double y1, double x2, double y2, double x3, double y3,
                   double x4, double y4);
    void append(double x, double y);

    double m_approximationScale = 1.0;
    double m_distanceToleranceSquare = 0.25;
    std::vector<tvPoint>* m_points = nullptr;  // borrowed during flatten()
    std::vector<tvPoint> m_buffer;             // for the list form of flatten()
    std::size_t m_piecesLeft = 0;
    bool m_checkMirror = false;
    bool m_mirrors = true;
};

} // namespace trv

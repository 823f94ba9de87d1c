#include "cut/recursivebezier.h"

#include <cmath>
#include <initializer_list>

namespace trv {

namespace {

// Below this a control point counts as lying on the chord.
constexpr double kCollinearityEpsilon = 1e-30;

bool allFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Whether a piece whose controls lie d2 and d3 (times the chord) from its
// chord is flat, for the cases where one of them is significant.
bool isFlat(double d2, double d3, bool p2Off, bool p3Off, double reach)
{
    if (p2Off && p3Off)
        return (d2 + d3) * (d2 + d3) <= reach;
    if (p3Off)
        return d3 * d3 <= reach;
    return d2 * d2 <= reach;
}

} // namespace

void recursivebezier::approximation_scale(double scale)
{
    if (!(scale > 0.0) || !std::isfinite(scale))
        return;
    const double t = 0.5 / scale;
    if (!std::isnormal(t * t))
        return;
    m_approximationScale = scale;
}

void recursivebezier::flatten(tvList<tvPoint>& points, double x1, double y1, double x2, double y2,
                              double x3, double y3, double x4, double y4)
{
    m_buffer.clear();
    flatten(m_buffer, x1, y1, x2, y2, x3, y3, x4, y4);
    points.insert(points.end(), m_buffer.begin(), m_buffer.end());
}

void recursivebezier::flatten(std::vector<tvPoint>& points, double x1, double y1, double x2, double y2,
                              double x3, double y3, double x4, double y4)
{
    m_points = &points;
    const double t = 0.5 / m_approximationScale;
    m_distanceToleranceSquare = t * t;
    m_piecesLeft = kMaxPieces;

    append(x1, y1);
    // Comparisons with NaN are all false, so a non-finite piece is never flat
    // and would be split down to the last level: 2^33 pieces for nothing.
    if (allFinite({x1, y1, x2, y2, x3, y3, x4, y4}))
        subdivide(0, x1, y1, x2, y2, x3, y3, x4, y4);
    else
        m_mirrors = false;
    append(x4, y4);
    m_points = nullptr;
}

void recursivebezier::append(double x, double y)
{
    m_points->emplace_back(x, y);
}

void recursivebezier::subdivide(unsigned level, double x1, double y1, double x2, double y2, double x3,
                                double y3, double x4, double y4)
{
    if (level > kMaxLevel)
        return;
    if (m_piecesLeft == 0) {
        // The last pieces are left out, which run backwards are the first.
        m_mirrors = false;
        return;
    }
    --m_piecesLeft;

    // The middle of the controls is the point a flat piece adds; the other
    // midpoints are only needed when the piece is split.
    const double x23 = (x2 + x3) / 2;
    const double y23 = (y2 + y3) / 2;

    const double dx = x4 - x1;
    const double dy = y4 - y1;
    // Control points' distances from the chord, times the chord length.
    double d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    double d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    const double tol2 = m_distanceToleranceSquare;

    const bool p2Off = d2 > kCollinearityEpsilon;
    const bool p3Off = d3 > kCollinearityEpsilon;
    if (p2Off || p3Off) {
        const double reach = tol2 * (dx * dx + dy * dy);
        const bool flat = isFlat(d2, d3, p2Off, p3Off, reach);
        if (m_checkMirror) {
            // The piece run backwards measures its controls from this end:
            // its chord is this one negated, which these products only
            // negate, so its distances are these, bit for bit.
            const double e2 = std::fabs((x3 - x1) * dy - (y3 - y1) * dx);
            const double e3 = std::fabs((x2 - x1) * dy - (y2 - y1) * dx);
            const bool e2Off = e2 > kCollinearityEpsilon;
            const bool e3Off = e3 > kCollinearityEpsilon;
            if (!(e2Off || e3Off) || isFlat(e2, e3, e2Off, e3Off, reach) != flat)
                m_mirrors = false;
        }
        if (flat) {
            append(x23, y23);
            return;
        }
    } else {
        // All four points on one line (or the ends coincide): what matters
        // is how far the controls reach beyond the chord. Run backwards the
        // projections are measured from the other end.
        m_mirrors = false;
        const double k = dx * dx + dy * dy;
        if (k == 0) {
            d2 = calc_sq_distance(x1, y1, x2, y2);
            d3 = calc_sq_distance(x4, y4, x3, y3);
        } else {
            d2 = ((x2 - x1) * dx + (y2 - y1) * dy) / k;
            d3 = ((x3 - x1) * dx + (y3 - y1) * dy) / k;
            if (d2 > 0 && d2 < 1 && d3 > 0 && d3 < 1)
                return;  // the chord covers the whole piece
            if (d2 <= 0)
                d2 = calc_sq_distance(x2, y2, x1, y1);
            else if (d2 >= 1)
                d2 = calc_sq_distance(x2, y2, x4, y4);
            else
                d2 = calc_sq_distance(x2, y2, x1 + d2 * dx, y1 + d2 * dy);

            if (d3 <= 0)
                d3 = calc_sq_distance(x3, y3, x1, y1);
            else if (d3 >= 1)
                d3 = calc_sq_distance(x3, y3, x4, y4);
            else
                d3 = calc_sq_distance(x3, y3, x1 + d3 * dx, y1 + d3 * dy);
        }
        if (d2 > d3) {
            if (d2 < tol2) {
                append(x2, y2);
                return;
            }
        } else if (d3 < tol2) {
            append(x3, y3);
            return;
        }
    }

    const double x12 = (x1 + x2) / 2;
    const double y12 = (y1 + y2) / 2;
    const double x34 = (x3 + x4) / 2;
    const double y34 = (y3 + y4) / 2;
    const double x123 = (x12 + x23) / 2;
    const double y123 = (y12 + y23) / 2;
    const double x234 = (x23 + x34) / 2;
    const double y234 = (y23 + y34) / 2;
    const double x1234 = (x123 + x234) / 2;
    const double y1234 = (y123 + y234) / 2;
    subdivide(level + 1, x1, y1, x12, y12, x123, y123, x1234, y1234);
    subdivide(level + 1, x1234, y1234, x234, y234, x34, y34, x4, y4);
}

} // namespace trv

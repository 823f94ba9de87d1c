#include "cut/geometry.h"

#include "cut/point_flags.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trv {

namespace {

// The two values of pi differ on purpose: directions are turned into degrees
// with the short one and arc points placed with the full one. The arc search
// sees the difference (a right angle comes out as 90.0000000008 degrees, which
// decides whether a search step lands inside its window), and holder paths
// stay point for point what cutters have been given all along.
constexpr double kPiForDegrees = 3.1415926535;
constexpr double kPiForRadians = 3.141592653589793;

constexpr double kSmallPathDiagonal = 5.0;  // mm; below it every point is a corner
constexpr double kStraightTurn = 0.0001;     // degrees
constexpr double kZeroLength = 1e-5;         // mm, length used for a zero-length segment
constexpr double kArcTolerance = 0.025;      // mm
constexpr int kArcSearchLimit = 360;         // 1-degree steps
constexpr int kArcPoints = 3;

double toDegrees(double radians)
{
    return radians * 180 / kPiForDegrees;
}

tvPoint makePoint(double x, double y, std::int64_t flags)
{
    tvPoint p(x, y);
    p.flags = flags;
    return p;
}

// normalizeDegrees(d + step) for d in [0, 360], step +1 or -1. Inside
// [0, 359) the floor is 0 and the general formula returns its argument
// unchanged, so the shortcut gives the same bits; it only saves the division
// and the floor in the arc search, which runs up to 360 steps per corner.
double stepDegrees(double d, double step)
{
    const double x = d + step;
    if (x >= 0 && x < 359)
        return x;
    return cGeometry::normalizeDegrees(x);
}

// Counts 1-degree steps from `from` (normalised after each step) until the
// direction lies within a degree of `to`; at most `limit` steps.
int countSteps(double from, double to, double step, int limit)
{
    double d = from;
    int count = 0;
    do {
        d = stepDegrees(d, step);
        ++count;
    } while (!(to - 1 <= d && d <= to + 1) && count < limit);
    return count;
}

void appendArc(std::vector<tvPoint>& out, double a1, double a2, double radius, const tvPoint& p1,
               const tvPoint& p2, const tvPoint& c)
{
    a1 = cGeometry::normalizeDegrees(a1);
    a2 = cGeometry::normalizeDegrees(a2);
    // A gentle turn: the blade swings round by itself between P1 and P2.
    if (radius - kArcTolerance > cGeometry::getDistance(p1, p2))
        return;

    const int ccw = countSteps(a1, a2, 1.0, kArcSearchLimit);
    // Only a clockwise count below the counter-clockwise one matters, so that
    // search may stop there (a tie turns counter-clockwise).
    const int cw = countSteps(a1, a2, -1.0, ccw);
    const double step = cw >= ccw ? ccw / double(kArcPoints) : -(cw / double(kArcPoints));

    tvPoint last = p1;
    for (int i = 0; i < kArcPoints; ++i) {
        a1 = cGeometry::normalizeDegrees(a1 + step);
        const double r = a1 * kPiForRadians / 180;
        const tvPoint q =
            makePoint(c.x + radius * std::cos(r), c.y + radius * std::sin(r), p1.flags | PointBladeOffset);
        if (cGeometry::getDistance(q, last) >= kArcTolerance && !(q == p1) && !(q == p2))
            out.push_back(q);
        last = q;
    }
}

// (b - a) scaled to length 1; a zero vector stays zero.
void unitVector(const tvPoint& a, const tvPoint& b, double& ux, double& uy)
{
    double len = cGeometry::getDistance(a, b);
    if (len == 0)
        len = kZeroLength;
    ux = (b.x - a.x) / len;
    uy = (b.y - a.y) / len;
}

bool allFinite(const std::vector<tvPoint>& points)
{
    for (const tvPoint& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

} // namespace

double cGeometry::normalizeDegrees(double angle)
{
    return angle - 360 * std::floor(angle / 360);
}

double cGeometry::getAngle(const tvPoint& p, const tvPoint& q)
{
    return std::atan2(q.y - p.y, q.x - p.x);
}

double cGeometry::getDistance(const tvPoint& a, const tvPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double d2 = dx * dx + dy * dy;
    if (!(d2 > 0))
        return 0;
    return std::sqrt(d2);
}

bool cGeometry::isCorner(double turn, double threshold)
{
    const double c = normalizeDegrees(toDegrees(turn));
    return (c >= 0 && c <= kStraightTurn) || (c > threshold && c < 360 - threshold);
}

void cGeometry::addArc(tvList<tvPoint>& out, double a1, double a2, double radius, tvPoint p1, tvPoint p2,
                       tvPoint c)
{
    std::vector<tvPoint> arc;
    appendArc(arc, a1, a2, radius, p1, p2, c);
    out.insert(out.end(), arc.begin(), arc.end());
}

void cGeometry::bladeOffset(tvList<tvPoint>& points, double offset, bool closed, double threshold)
{
    if (points.size() < 2 || !std::isfinite(offset))
        return;
    std::vector<tvPoint> v(points.begin(), points.end());
    bladeOffset(v, offset, closed, threshold);
    points.assign(v.begin(), v.end());
}

void cGeometry::bladeOffset(std::vector<tvPoint>& points, double offset, bool closed, double threshold)
{
    // A single point has no direction to run past along (and a closed one no
    // predecessor); a non-finite offset has no holder path at all.
    if (points.size() < 2 || !std::isfinite(offset))
        return;

    const std::vector<tvPoint>& in = points;
    const std::size_t n = in.size();

    tvPoint lo = in.front();
    tvPoint hi = in.front();
    for (const tvPoint& p : in) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    // On a small path every turn matters to the knife.
    const bool allCorners = getDistance(lo, hi) < kSmallPathDiagonal;

    std::vector<tvPoint> out;
    out.reserve(n * 5);
    bool firstCorner = false;

    for (std::size_t i = 0; i < n; ++i) {
        const tvPoint& cur = in[i];
        const tvPoint& next = i + 1 < n ? in[i + 1] : in[0];
        // The last point of a closed list repeats the first, so the first
        // point's predecessor is the one before the last.
        const tvPoint& prev = i > 0 ? in[i - 1] : (closed ? in[n - 2] : cur);

        const double turn = getAngle(cur, next) - getAngle(prev, cur);
        bool corner = isCorner(turn, threshold);
        if (allCorners || (cur.flags & PointCorner))
            corner = true;
        if (i == 0)
            firstCorner = corner;

        double inX, inY, outX, outY;
        if (i == 0 && !closed)
            unitVector(cur, next, inX, inY);
        else
            unitVector(prev, cur, inX, inY);
        unitVector(cur, next, outX, outY);
        const tvPoint p1 = makePoint(cur.x + offset * inX, cur.y + offset * inY, cur.flags | PointBladeOffset);
        const tvPoint p2 = makePoint(cur.x + offset * outX, cur.y + offset * outY, cur.flags);

        if (i + 1 == n) {
            if (firstCorner && (cur.flags & PointCorner)) {
                out.push_back(p1);
            } else if (firstCorner && closed) {
                // Swing round onto the start, which was the first corner's
                // run-past point.
                const tvPoint start = out.front();
                out.push_back(p1);
                appendArc(out, toDegrees(getAngle(prev, cur)), toDegrees(getAngle(cur, start)), offset, p1,
                          start, cur);
                out.push_back(start);
            } else {
                out.push_back(cur);
            }
            break;
        }

        if (corner) {
            out.push_back(p1);
            appendArc(out, toDegrees(getAngle(prev, cur)), toDegrees(getAngle(cur, next)), offset, p1, p2, cur);
            out.push_back(p2);
        } else {
            out.push_back(cur);
        }
    }

    points.swap(out);
}

void cGeometry::overcut(tvList<tvPoint>& points, double length)
{
    if (!(length > 0) || points.size() < 2)
        return;
    std::vector<tvPoint> v(points.begin(), points.end());
    const std::size_t before = v.size();
    overcut(v, length);
    points.insert(points.end(), v.begin() + static_cast<std::ptrdiff_t>(before), v.end());
}

void cGeometry::overcut(std::vector<tvPoint>& pts, double length)
{
    if (!(length > 0) || pts.size() < 2)
        return;
    if (!allFinite(pts))
        return;
    const std::size_t n = pts.size();
    double outline = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        outline += getDistance(pts[i], pts[i + 1]);
    // An outline of no length can never use up the over-cut.
    if (!(outline > 0) || !std::isfinite(outline))
        return;

    const double limit = std::min(length, outline);
    double walked = 0;
    double remaining = limit;
    pts.reserve(2 * n + 2);
    // The walk goes on into the points it appends (a second turn of the
    // outline). One turn sums exactly to `outline`, so it ends before its
    // appended points run out; the bound only guards that argument.
    for (std::size_t i = 0; i + 1 < pts.size() && i <= 2 * n; ++i) {
        const tvPoint cur = pts[i];
        const tvPoint next = pts[i + 1];
        const double s = getDistance(cur, next);
        if (walked + s > limit) {
            pts.push_back(makePoint(cur.x + remaining * (next.x - cur.x) / s,
                                    cur.y + remaining * (next.y - cur.y) / s, PointOvercut));
            break;
        }
        pts.push_back(makePoint(next.x, next.y, PointOvercut));
        remaining -= s;
        walked += s;
    }
}

void cGeometry::dash(tvList<tvPoint>& points, double down, double up)
{
    if (!(down > 0) || !(up > 0) || !std::isfinite(down) || !std::isfinite(up) || points.empty())
        return;
    std::vector<tvPoint> v(points.begin(), points.end());
    dash(v, down, up);
    points.assign(v.begin(), v.end());
}

void cGeometry::dash(std::vector<tvPoint>& points, double down, double up)
{
    if (!(down > 0) || !(up > 0) || !std::isfinite(down) || !std::isfinite(up) || points.empty())
        return;

    const std::vector<tvPoint>& in = points;
    if (!allFinite(in))
        return;
    const std::size_t n = in.size();
    double total = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        total += getDistance(in[i], in[i + 1]);
    // The walk takes a thousand steps per millimetre.
    if (!std::isfinite(total) || total > kMaxDashPathLength)
        return;

    std::vector<tvPoint> out;
    bool cutting = true;
    double acc = 0;
    std::int64_t flags = 0;  // of the working point: only PointMove ever changes
    auto emit = [&](double x, double y) { out.push_back(makePoint(x, y, flags)); };

    if (!(in.front().flags & PointOvercut)) {
        flags |= PointMove;
        emit(in.front().x, in.front().y);
    }

    for (std::size_t i = 0; i < n; ++i) {
        const tvPoint& cur = in[i];
        if (cur.flags & PointOvercut) {
            flags &= ~std::int64_t(PointMove);
            emit(cur.x, cur.y);
            continue;
        }
        if (i + 1 == n)
            break;
        const tvPoint& next = in[i + 1];
        const double s = getDistance(cur, next);
        if (s == 0)
            continue;  // no direction to walk in

        const double dx = next.x - cur.x;
        const double dy = next.y - cur.y;
        double d = 0;
        do {
            if (cutting) {
                if (acc >= down) {
                    flags &= ~std::int64_t(PointMove);
                    emit(cur.x + d * dx / s, cur.y + d * dy / s);
                    acc = 0;
                    cutting = false;
                }
            } else if (acc >= up) {
                flags |= PointMove;
                emit(cur.x + d * dx / s, cur.y + d * dy / s);
                acc = 0;
                cutting = true;
            }
            d += kDashStep;
            acc += kDashStep;
        } while (d < s);

        if (cutting)
            flags &= ~std::int64_t(PointMove);
        else
            flags |= PointMove;
        emit(cur.x + s * dx / s, cur.y + s * dy / s);
    }

    points.swap(out);
}

} // namespace trv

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

namespace {

// The running sum of kDashStep steps as a double adds them one at a time.
// Within one binary order of magnitude every step adds the same amount (the
// sum is a multiple of the order's unit, and the step never rounds to a tie
// there), so the sum after k steps is a run's start plus a multiple of its
// step; the small sums, where ties do occur, are kept one by one.
class StepSum {
public:
    static const StepSum& instance()
    {
        static const StepSum sums;
        return sums;
    }

    double at(std::int64_t k) const
    {
        if (k < static_cast<std::int64_t>(m_first.size()))
            return m_first[static_cast<std::size_t>(k)];
        auto run = std::upper_bound(m_runs.begin(), m_runs.end(), k,
                                    [](std::int64_t v, const Run& r) { return v < r.first; });
        --run;
        return run->value + static_cast<double>(k - run->first) * run->step;
    }

    // The fewest steps whose sum reaches length; kNever beyond any walk.
    std::int64_t stepsToReach(double length) const
    {
        if (!(length > 0))
            return 0;
        if (length > kLimit)
            return kNever;
        if (length <= m_first.back())
            return std::lower_bound(m_first.begin(), m_first.end(), length) - m_first.begin();
        auto run = std::lower_bound(m_runs.begin(), m_runs.end(), length,
                                    [](const Run& r, double v) { return r.value < v; });
        --run;
        std::int64_t k = run->first + static_cast<std::int64_t>(std::ceil((length - run->value) / run->step));
        while (at(k) < length)
            ++k;
        while (k > 0 && at(k - 1) >= length)
            --k;
        return k;
    }

    static constexpr std::int64_t kNever = std::int64_t{1} << 60;

private:
    // Sums beyond any path that is dashed.
    static constexpr double kLimit = 4 * cGeometry::kMaxDashPathLength;
    static constexpr std::size_t kFirstSums = 4096;

    struct Run {
        std::int64_t first;  // steps
        double value;        // their sum
        double step;         // what each further step of the run adds
    };

    StepSum()
    {
        double v = 0;
        m_first.push_back(v);
        while (m_first.size() < kFirstSums) {
            v += cGeometry::kDashStep;
            m_first.push_back(v);
        }
        std::int64_t k = static_cast<std::int64_t>(m_first.size()) - 1;
        while (v <= kLimit) {
            const double step = (v + cGeometry::kDashStep) - v;
            const double top = std::ldexp(1.0, std::ilogb(v) + 1);
            auto n = static_cast<std::int64_t>((top - v) / step);
            while (n > 0 && v + static_cast<double>(n) * step >= top)
                --n;
            m_runs.push_back({k, v, step});
            v += static_cast<double>(n) * step;
            k += n;
            // The step into the next order of magnitude.
            v += cGeometry::kDashStep;
            ++k;
        }
        m_runs.push_back({k, v, (v + cGeometry::kDashStep) - v});
    }

    std::vector<double> m_first;
    std::vector<Run> m_runs;
};

} // namespace

cDashWalk::cDashWalk(double down, double up)
    : m_downSteps(StepSum::instance().stepsToReach(down)), m_upSteps(StepSum::instance().stepsToReach(up))
{
}

void cDashWalk::start(const tvPoint& a, const tvPoint& b, double s)
{
    m_a = a;
    m_dx = b.x - a.x;
    m_dy = b.y - a.y;
    m_s = s;
    m_check = 0;
    // The steps begun on the segment: its end is reached by the first whose
    // sum is not below s.
    m_checks = std::max<std::int64_t>(1, StepSum::instance().stepsToReach(s));
    m_endGiven = false;
}

std::int64_t cDashWalk::endFlags() const
{
    return m_cutting ? 0 : std::int64_t{PointMove};
}

tvPoint cDashWalk::end() const
{
    return makePoint(m_a.x + m_s * m_dx / m_s, m_a.y + m_s * m_dy / m_s, endFlags());
}

bool cDashWalk::next(tvPoint& p)
{
    if (m_endGiven)
        return false;
    const std::int64_t change = m_check + (threshold() - m_count);
    if (change < m_checks) {
        const double d = StepSum::instance().at(change);
        p = makePoint(m_a.x + d * m_dx / m_s, m_a.y + d * m_dy / m_s, endFlags());
        m_cutting = !m_cutting;
        m_count = 0;
        m_check = change;
        return true;
    }
    m_count += m_checks - m_check;
    m_check = m_checks;
    m_endGiven = true;
    p = end();
    return true;
}

tvPoint cDashWalk::pass(const tvPoint& a, const tvPoint& b, double s)
{
    start(a, b, s);
    std::int64_t left = m_checks;  // checks from m_count's check on
    std::int64_t change = threshold() - m_count;
    if (change < left) {
        // The first change, then whole periods of both, then what is left.
        m_cutting = !m_cutting;
        m_count = 0;
        left -= change;
        const std::int64_t period = m_downSteps + m_upSteps;
        if (left > period)
            left -= (left - 1) / period * period;
        while ((change = threshold()) < left) {
            m_cutting = !m_cutting;
            left -= change;
        }
    }
    m_count += left;
    m_check = m_checks;
    m_endGiven = true;
    return end();
}

bool cGeometry::canDash(const std::vector<tvPoint>& points, double down, double up)
{
    if (!(down > 0) || !(up > 0) || !std::isfinite(down) || !std::isfinite(up) || points.empty()
        || !allFinite(points))
        return false;
    double total = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        total += getDistance(points[i], points[i + 1]);
    return std::isfinite(total) && total <= kMaxDashPathLength;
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
    if (!canDash(points, down, up))
        return;
    const std::vector<tvPoint>& in = points;
    std::vector<tvPoint> out;
    if (!(in.front().flags & PointOvercut))
        out.push_back(makePoint(in.front().x, in.front().y, PointMove));
    cDashWalk walk(down, up);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const tvPoint& cur = in[i];
        if (cur.flags & PointOvercut) {
            out.push_back(makePoint(cur.x, cur.y, 0));
            continue;
        }
        if (i + 1 == in.size())
            break;
        const double s = getDistance(cur, in[i + 1]);
        if (s == 0)
            continue;  // no direction to walk in
        walk.start(cur, in[i + 1], s);
        tvPoint p;
        while (walk.next(p))
            out.push_back(p);
    }
    points.swap(out);
}

} // namespace trv

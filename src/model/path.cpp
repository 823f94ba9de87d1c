#include "model/path.h"

#include <cfloat>
#include <cmath>

namespace trv {

std::uint64_t cPath::counter = 1;

namespace {

// std::fmin and std::fmax (a NaN on one side gives the other side), written
// out so that the compiler keeps them inline.
double lower(double a, double b)
{
    return (b < a || a != a) ? b : a;
}
double higher(double a, double b)
{
    return (b > a || a != a) ? b : a;
}

// Widening that ignores a NaN in the new value and replaces a NaN already in
// the range.
void widen(tvRange& r, double x, double y)
{
    r.min.x = lower(r.min.x, x);
    r.min.y = lower(r.min.y, y);
    r.max.x = higher(r.max.x, x);
    r.max.y = higher(r.max.y, y);
}

} // namespace

cPath::cPath()
{
    clear();
}

cPath::cPath(const cPath& other)
    : touched(other.touched), id(other.id), status(other.status), fill(other.fill),
      stroke(other.stroke), range(other.range), dashedDownLength(other.dashedDownLength),
      dashedUpLength(other.dashedUpLength), groupLevel(other.groupLevel),
      combineLevel(other.combineLevel), subcombined(other.subcombined), nodes(other.nodes),
      attributes(other.attributes ? std::make_unique<pathAttribute>(*other.attributes) : nullptr)
{
}

cPath& cPath::operator=(const cPath& other)
{
    if (this != &other) {
        cPath copy(other);
        *this = std::move(copy);
    }
    return *this;
}

tvRange cPath::emptyRange()
{
    return tvRange(tvPoint(DBL_MAX, DBL_MAX), tvPoint(DBL_MIN, DBL_MIN));
}

void cPath::clear()
{
    id = counter;
    status = 0;
    touched = false;
    fill.set = false;
    fill.c = fill.m = fill.y = fill.k = 0;
    stroke.set = false;
    stroke.c = stroke.m = stroke.y = stroke.k = -1;
    groupLevel = 0;
    combineLevel = 0;
    // Only the coordinates: the corners' flags are left as they were.
    const tvRange empty = emptyRange();
    range.min.x = empty.min.x;
    range.min.y = empty.min.y;
    range.max.x = empty.max.x;
    range.max.y = empty.max.y;
    subcombined.clear();
    nodes.clear();
    attributes.reset();
}

void cPath::moveTo(double x, double y)
{
    touched = true;
    cNode n;
    n.setMoveTo(x, y);
    nodes.push_back(n);
    ++counter;
}

void cPath::lineTo(double x, double y)
{
    touched = true;
    cNode n;
    n.setLineTo(x, y);
    nodes.push_back(n);
}

void cPath::curveTo(double x1, double y1, double x2, double y2, double x, double y)
{
    touched = true;
    cNode n;
    n.setCurveTo(x1, y1, x2, y2, x, y);
    nodes.push_back(n);
}

void cPath::addNode(std::int64_t nodeStatus, const tvPoint& point, const tvPoint& bez1, const tvPoint& bez2)
{
    cNode n;
    n.setStatus(nodeStatus);
    n.setPoint(point);
    n.setBez1(bez1);
    n.setBez2(bez2);
    nodes.push_back(n);
}

void cPath::setDashed(double up, double down)
{
    touched = true;
    // A NaN length counts as different from 0.
    if (up != 0 || down != 0) {
        status |= PathDashed;
        dashedUpLength = up;
        dashedDownLength = down;
    }
}

pathAttribute& cPath::getAttributes()
{
    if (!attributes)
        attributes = std::make_unique<pathAttribute>();
    return *attributes;
}

bool cPath::hasEqualAttributes(const pathAttribute& other) const
{
    return attributes && attributes->hasEqualCutSettings(other);
}

double cPath::bezierValue(double t, double p0, double p1, double p2, double p3)
{
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

void cPath::extendRangeByCurve(tvRange& r, const tvPoint& p0, const tvPoint& p1,
                               const tvPoint& p2, const tvPoint& p3)
{
    tvRange box;
    box.min.x = std::fmin(p0.x, p3.x);
    box.min.y = std::fmin(p0.y, p3.y);
    box.max.x = std::fmax(p0.x, p3.x);
    box.max.y = std::fmax(p0.y, p3.y);
    // With both control points inside the end points' box the whole segment
    // is, and the caller has covered the end points already. The same holds
    // for the range so far once it covers the end points.
    if (isPointInRange(p1, box) && isPointInRange(p2, box))
        return;
    if (isPointInRange(p0, r) && isPointInRange(p3, r) && isPointInRange(p1, r) && isPointInRange(p2, r))
        return;

    constexpr double eps = 1e-12;
    constexpr double tMax = 0.999999999999;
    auto extremes = [&](double a0, double a1, double a2, double a3, double& lo, double& hi) {
        // Derivative of the cubic on one axis: A t^2 + B t + C.
        const double A = 3.0 * (-a0 + 3.0 * a1 - 3.0 * a2 + a3);
        const double B = 6.0 * (a0 - 2.0 * a1 + a2);
        const double C = 3.0 * (a1 - a0);
        double roots[2];
        int count = 0;
        if (std::fabs(A) < eps) {
            if (std::fabs(B) > eps)
                roots[count++] = -C / B;
        } else {
            const double D = B * B - 4.0 * A * C;
            if (D > eps) {
                const double s = std::sqrt(D);
                roots[count++] = (s - B) / (2.0 * A);
                roots[count++] = (-B - s) / (2.0 * A);
            }
        }
        for (int i = 0; i < count; ++i) {
            const double t = roots[i];
            if (t > eps && t < tMax) {
                const double v = bezierValue(t, a0, a1, a2, a3);
                lo = std::fmin(lo, v);
                hi = std::fmax(hi, v);
            }
        }
    };
    extremes(p0.x, p1.x, p2.x, p3.x, box.min.x, box.max.x);
    extremes(p0.y, p1.y, p2.y, p3.y, box.min.y, box.max.y);

    widen(r, box.min.x, box.min.y);
    widen(r, box.max.x, box.max.y);
}

void cPath::calculateRange()
{
    if (nodes.empty()) {
        // Nothing to measure: report the path as unmeasured rather than
        // reading a first node that does not exist.
        range = emptyRange();
        return;
    }
    status &= ~static_cast<std::uint64_t>(PathOpen);
    const tvPoint first = nodes.front().getPoint();
    const tvPoint last = nodes.back().getPoint();
    // A NaN distance counts as open.
    if (!(std::hypot(last.x - first.x, last.y - first.y) < 0.1)) {
        status |= PathOpen;
        stroke.contour = true;
        fill.set = false;
    }

    range.min = first;
    range.max = first;
    tvPoint previous(0.0, 0.0);
    for (const cNode& n : nodes) {
        const tvPoint p = n.getPoint();
        widen(range, p.x, p.y);
        if (n.getStatus() & NodeCurve)
            extendRangeByCurve(range, previous, n.getBez1(), n.getBez2(), p);
        previous = p;
    }

    if (!(status & PathTightRange)) {
        range.min.x -= 0.01;
        range.min.y -= 0.01;
        range.max.x += 0.01;
        range.max.y += 0.01;
    }
}

double cPath::distance(const tvPoint& a, const tvPoint& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double d2 = dx * dx + dy * dy;
    if (!(d2 > 0.0))
        return 0.0;
    return std::sqrt(d2);
}

} // namespace trv

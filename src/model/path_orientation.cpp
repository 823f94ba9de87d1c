// Orientation and start node of closed paths: members of cPath kept apart
// from the path's bookkeeping because they only walk and reorder its nodes.
#include "model/path.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace trv {

namespace {

constexpr double kFar = 1e20;
// Offset of the reference point when it coincides in x with the leftmost
// node. It is deliberately not pi: stored directions were decided with this
// value, and it only has to put the reference down and to the left.
constexpr double kReferenceOffset = 3.141592658979;
constexpr double kDegreesPerRadian = 57.29577951308233;

bool isLine(const cNode& n)
{
    return (n.getStatus() & NodeLine) != 0;
}

// Twice the signed area enclosed by the path (positive counter-clockwise
// with y upwards). Each sub-path counts as closed back to its move node.
// Curves are exact: x y' - y x' of a cubic is a polynomial of degree 5,
// which three-point Gauss-Legendre integrates exactly.
double twiceSignedArea(const cPath::NodeList& nodes)
{
    static const double kAbscissae[3] = {0.5 - 0.5 * 0.7745966692414834, 0.5, 0.5 + 0.5 * 0.7745966692414834};
    static const double kWeights[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
    double sum = 0.0;
    tvPoint start;
    tvPoint previous;
    auto chord = [&sum](const tvPoint& a, const tvPoint& b) { sum += a.x * b.y - b.x * a.y; };
    bool started = false;
    for (const cNode& n : nodes) {
        const tvPoint end = n.getPoint();
        if (!started || (n.getStatus() & NodeMove)) {
            if (started)
                chord(previous, start);
            start = end;
            started = true;
        } else if (n.getStatus() & NodeCurve) {
            const tvPoint c1 = n.getBez1();
            const tvPoint c2 = n.getBez2();
            for (int i = 0; i < 3; ++i) {
                const double t = kAbscissae[i];
                const double u = 1.0 - t;
                auto value = [&](double a, double b, double c, double d) {
                    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
                };
                auto slope = [&](double a, double b, double c, double d) {
                    return 3 * u * u * (b - a) + 6 * u * t * (c - b) + 3 * t * t * (d - c);
                };
                const double x = value(previous.x, c1.x, c2.x, end.x);
                const double y = value(previous.y, c1.y, c2.y, end.y);
                sum += kWeights[i] * (x * slope(previous.y, c1.y, c2.y, end.y)
                                      - y * slope(previous.x, c1.x, c2.x, end.x));
            }
        } else {
            chord(previous, end);
        }
        previous = end;
    }
    if (started)
        chord(previous, start);
    return sum;
}

} // namespace

cPath::NodeList::const_iterator cPath::nextNode(NodeList::const_iterator it) const
{
    auto next = nodes.getNext(it);
    if (next == nodes.begin())
        next = nodes.getNext(next);
    return next;
}

cPath::NodeList::const_iterator cPath::previousNode(NodeList::const_iterator it) const
{
    auto previous = nodes.getPrevious(it);
    if (previous == nodes.begin())
        previous = nodes.getPrevious(previous);
    return previous;
}

tvPoint cPath::getSegmentPoint(NodeList::const_iterator node, double t) const
{
    const auto next = nextNode(node);
    const tvPoint n = node->getPoint();
    const tvPoint nx = next->getPoint();
    tvPoint p1 = isLine(*node) ? nx : node->getBez2();
    tvPoint p2 = isLine(*next) ? nx : next->getBez2();
    auto axis = [t](double s, double c1, double c2, double e) {
        const double a = 3.0 * (c1 - s);
        const double b = 3.0 * (c2 - c1) - a;
        const double d = e - s - a - b;
        return ((d * t + b) * t + a) * t + s;
    };
    return tvPoint(axis(n.x, p1.x, p2.x, nx.x), axis(n.y, p1.y, p2.y, nx.y));
}

int cPath::getDirection() const
{
    // A move node alone has no segment to orient.
    if ((status & PathOpen) || nodes.size() < 2)
        return 0;
    // The sign of the enclosed area is the running direction of a closed
    // path that does not cross itself, curves included, and the dominant
    // one of a path that does.
    const double area = twiceSignedArea(nodes);
    if (area > 0)
        return 2;
    if (area < 0)
        return 1;
    // No area (a path that runs back over itself, or NaN coordinates): fall
    // back to the turn at the leftmost node.
    return leftmostTurn();
}

// The turn at the leftmost place of the path, judged by the end points of
// the nodes around it: 2 for counter-clockwise, 1 for clockwise, 0 when no
// place is leftmost (NaN coordinates). Reliable for polygons; a curve that
// bulges past its end points can make it judge at a node off the path's
// hull, which is why getDirection asks the area first.
int cPath::leftmostTurn() const
{
    const auto first = nodes.begin();
    const auto none = nodes.end();

    // First pass: the leftmost point of the path including control points
    // (L, on node `best`) and the node with the leftmost end point.
    tvPoint L(kFar, 0.0);
    double minX = kFar;
    auto best = none;
    auto leftmostEnd = none;
    for (auto it = std::next(first); it != none; ++it) {
        const auto nx = nextNode(it);
        tvPoint A = it->getBez1();
        tvPoint B = it->getBez2();
        if (isLine(*it)) {
            A = it->getPoint();
            B = nx->getPoint();
        }
        for (const tvPoint& q : {A, B, it->getPoint()}) {
            if (q.x < L.x) {
                L = q;
                best = it;
            }
        }
        if (it->getPoint().x < minX) {
            minX = it->getPoint().x;
            leftmostEnd = it;
        }
    }

    // Second pass, when a control point lies further left than every end
    // point: find the node whose segment reaches furthest left.
    if (best != leftmostEnd) {
        L.x = kFar;
        minX = kFar;
        for (auto it = std::next(first); it != none; ++it) {
            const auto nx = nextNode(it);
            tvPoint A = it->getBez1();
            tvPoint B = it->getBez2();
            tvPoint C = nx->getBez2();
            if (isLine(*it)) {
                A = it->getPoint();
                B = nx->getPoint();
            }
            if (isLine(*nx))
                C = nx->getPoint();
            const double nX = it->getPoint().x;
            if (!(minX > B.x || minX > A.x || minX > nX))
                continue;
            // The cubic in x from N through B and C to Nx, in power form.
            const double a = 3.0 * (B.x - nX);
            const double b = 3.0 * (C.x - B.x) - a;
            const double d = nx->getPoint().x - nX - a - b;
            double t1 = -1.0;
            double t2 = -1.0;
            if (d != 0.0 && b * b - 3.0 * d * a >= 0.0) {
                const double s = std::sqrt(b * b - 3.0 * d * a);
                t1 = (-b + s) / (3.0 * d);
                t2 = (-b - s) / (3.0 * d);
            } else if (d == 0.0 && b != 0.0) {
                t1 = -a / (2.0 * b);
            }
            for (double t : {t1, t2}) {
                if (t > 0.0 && t < 1.0) {
                    const double X = ((d * t + b) * t + a) * t + nX;
                    if (X < minX) {
                        minX = X;
                        leftmostEnd = it;
                    }
                }
            }
            if (nX < minX) {
                minX = nX;
                leftmostEnd = it;
            }
        }
        best = leftmostEnd;
        if (best != none)
            L = best->getPoint();
    }

    // Only NaN coordinates leave no leftmost node: no orientation then.
    if (best == none)
        return 0;

    const tvPoint P0 = best->getPoint();
    if (L.x == P0.x) {
        L.x -= kReferenceOffset;
        L.y -= kReferenceOffset;
    }
    const tvPoint S1 = getSegmentPoint(previousNode(best), 0.0);
    const tvPoint S2 = getSegmentPoint(best, 1.0);
    auto angle = [&P0](const tvPoint& q) {
        return std::atan2(P0.y - q.y, q.x - P0.x) * kDegreesPerRadian;
    };
    const double a0 = angle(L);
    double a1 = angle(S1) - a0;
    double a2 = angle(S2) - a0;
    if (a1 < 0)
        a1 += 360.0;
    if (a2 < 0)
        a2 += 360.0;
    return a2 > a1 ? 2 : 1;
}

void cPath::setDirection(bool clockwise)
{
    if (turnWithoutRange(clockwise))
        calculateRange();
}

bool cPath::turnWithoutRange(bool clockwise)
{
    if ((status & PathOpen) || nodes.size() < 2)
        return false;
    const int direction = getDirection();
    if ((clockwise && direction == 1) || (!clockwise && direction == 2))
        return false;

    // Each node now ends where its predecessor in the old order ended, and
    // runs its control points the other way.
    nodes.turnAround();
    return true;
}

void cPath::setStartNearest(const tvPoint& p)
{
    if ((status & PathOpen) || nodes.size() < 2)
        return;
    double nearest = 99999999.0;
    for (const cNode& n : nodes)
        nearest = std::fmin(nearest, distance(p, n.getPoint()));
    // The start the rotations one by one would reach: the first of the
    // start's point and the end points of the nodes after it, in order,
    // that lies at the nearest distance. Bounded by the node count: a NaN
    // point matches no node and must not rotate forever.
    const std::size_t count = nodes.size();
    std::size_t steps = 0;
    for (auto it = nodes.cbegin(); steps < count; ++steps) {
        const tvPoint start = steps == 0 ? it->getPoint() : std::next(it, static_cast<std::ptrdiff_t>((steps - 1) % (count - 1)) + 1)->getPoint();
        if (distance(p, start) == nearest)
            break;
    }
    rotateNodes(steps);
}

void cPath::rotateNodes(std::size_t steps)
{
    if (nodes.size() < 2 || steps == 0)
        return;
    // Each step takes the segment after the start to the end and puts the
    // start where that segment ended (the path is closed, so the segment
    // now runs from the old last point): the segments turn as a ring and
    // the start follows the last one moved.
    const std::size_t segments = nodes.size() - 1;
    const std::size_t last = (steps - 1) % segments + 1;
    const tvPoint start = std::next(nodes.cbegin(), static_cast<std::ptrdiff_t>(last))->getPoint();
    nodes.rotate(std::next(nodes.cbegin()), std::next(nodes.cbegin(), static_cast<std::ptrdiff_t>(steps % segments) + 1),
                 nodes.cend());
    nodes.front().setPoint(start);
}

} // namespace trv

#include "model/weedlines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trv {

namespace {

bool isZero(double v)
{
    return std::fabs(v) < cWeedlines::kZero;
}

// The cubic c3 t^3 + c2 t^2 + c1 t + c0 at t.
double cubicAt(double c3, double c2, double c1, double c0, double t)
{
    return ((c3 * t + c2) * t + c1) * t + c0;
}

} // namespace

cWeedlines::cWeedlines(LayerHost* document) : doc(document) {}

cWeedlines::~cWeedlines() = default;

std::vector<double> cWeedlines::solveSegment(double p0, double p1, double p2, double p3, double value)
{
    const double c1 = 3.0 * (p1 - p0);
    const double c2 = 3.0 * (p2 - p1) - c1;
    const double c3 = p3 - p0 - c1 - c2;
    const double c0 = p0 - value;

    std::vector<double> raw;
    if (isZero(c3)) {
        if (isZero(c2)) {
            if (!isZero(c1))
                raw.push_back(-c0 / c1);
        } else {
            double disc = c1 * c1 - 4.0 * c2 * c0;
            if (isZero(disc))
                disc = 0.0;
            if (disc >= 0.0) {
                const double s = std::sqrt(disc);
                raw.push_back((-c1 + s) / (2.0 * c2));
                raw.push_back((-c1 - s) / (2.0 * c2));
            }
        }
    } else {
        // Normalised and depressed: t = u - a/3 turns t^3 + a t^2 + b t + c
        // into u^3 + p u + q.
        const double a = c2 / c3;
        const double b = c1 / c3;
        const double c = c0 / c3;
        const double p = b - a * a / 3.0;
        const double q = 2.0 * a * a * a / 27.0 - a * b / 3.0 + c;
        double disc = q * q / 4.0 + p * p * p / 27.0;
        if (isZero(disc))
            disc = 0.0;
        const double shift = -a / 3.0;
        if (disc >= 0.0) {
            const double s = std::sqrt(disc);
            const double u = std::cbrt(-q / 2.0 + s);
            const double v = std::cbrt(-q / 2.0 - s);
            raw.push_back(u + v + shift);
            if (isZero(u - v))
                raw.push_back(-(u + v) / 2.0 + shift); // the double root
        } else {
            const double r = std::sqrt(-p / 3.0);
            const double arg = std::clamp(-q / (2.0 * r * r * r), -1.0, 1.0);
            const double phi = std::acos(arg);
            for (int k = 0; k < 3; ++k)
                raw.push_back(2.0 * r * std::cos((phi + 2.0 * std::numbers::pi * k) / 3.0) + shift);
        }
    }

    std::vector<double> roots;
    for (double t : raw) {
        if (!std::isfinite(t))
            continue;
        // One Newton step on the unreduced polynomial: the closed form loses
        // digits when c3 is small against the other coefficients.
        if (!isZero(c3) || !isZero(c2)) {
            const double d = (3.0 * c3 * t + 2.0 * c2) * t + c1;
            if (std::fabs(d) > 1e-12) {
                const double polished = t - cubicAt(c3, c2, c1, c0, t) / d;
                if (std::isfinite(polished)
                    && std::fabs(cubicAt(c3, c2, c1, c0, polished)) <= std::fabs(cubicAt(c3, c2, c1, c0, t)))
                    t = polished;
            }
        }
        if (t > -kZero && t < kZero)
            t = 0.0;
        else if (t > 1.0 - kZero && t < 1.0 + kZero)
            t = 1.0;
        if (t >= 0.0 && t <= 1.0)
            roots.push_back(t);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

std::vector<cWeedlines::Crossing> cWeedlines::findCrossings(int direction, double value)
{
    std::vector<Crossing> crossings;
    crossings.reserve(4096);
    if (!doc || !std::isfinite(value))
        return crossings;
    const bool horizontal = direction != Vertical;

    struct Transformed {
        tvPoint point, bez1, bez2;
        bool move, line;
    };
    std::vector<Transformed> nodes;
    int index = -1;
    for (cPath& path : doc->getImagePaths()) {
        ++index;
        if (!(path.getStatus() & PathActive) || (path.getStatus() & PathAuxiliary))
            continue;
        if (path.getNodes().empty())
            continue;

        nodes.clear();
        for (const cNode& n : path.getNodes())
            nodes.push_back({doc->transformPoint(n.getPoint(), true, true), doc->transformPoint(n.getBez1(), true, true),
                             doc->transformPoint(n.getBez2(), true, true), n.isMove(), n.isLine()});

        // The exact transformed extent, curve extremes included.
        tvRange extent(nodes.front().point, nodes.front().point);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const tvPoint& q = nodes[i].point;
            extent.min.x = std::fmin(extent.min.x, q.x);
            extent.min.y = std::fmin(extent.min.y, q.y);
            extent.max.x = std::fmax(extent.max.x, q.x);
            extent.max.y = std::fmax(extent.max.y, q.y);
            if (i > 0 && !nodes[i].move && !nodes[i].line)
                cPath::extendRangeByCurve(extent, nodes[i - 1].point, nodes[i].bez1, nodes[i].bez2, q);
        }
        const double lo = (horizontal ? extent.min.y : extent.min.x) + kGraze;
        const double hi = (horizontal ? extent.max.y : extent.max.x) - kGraze;
        if (!(value >= lo && value <= hi))
            continue;

        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const Transformed& to = nodes[i];
            // A move node starts a new sub-path: nothing is drawn from the
            // previous point to it, so it crosses nothing.
            if (to.move)
                continue;
            const tvPoint& p0 = nodes[i - 1].point;
            const tvPoint c1 = to.line ? to.point : to.bez1;
            const tvPoint c2 = to.line ? to.point : to.bez2;
            const tvPoint& p3 = to.point;
            const auto roots = horizontal ? solveSegment(p0.y, c1.y, c2.y, p3.y, value)
                                          : solveSegment(p0.x, c1.x, c2.x, p3.x, value);
            for (double t : roots) {
                const double pos = horizontal ? cPath::bezierValue(t, p0.x, c1.x, c2.x, p3.x)
                                              : cPath::bezierValue(t, p0.y, c1.y, c2.y, p3.y);
                crossings.push_back({pos, index, &path});
            }
        }
    }
    std::stable_sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return a.pathIndex < b.pathIndex;
    });
    return crossings;
}

int cWeedlines::countCrossings(int direction, double value)
{
    const std::vector<Crossing> crossings = findCrossings(direction, value);
    int outputs = 0;
    if (firstOption || secondOption || thirdOption) {
        double last = 0.0;
        for (const Crossing& c : crossings) {
            if (outputs > 0 && c.position == last)
                continue; // a position shared by two segments counts once
            last = c.position;
            ++outputs;
            if (outputs % 2 == 1)
                c.path->getStatus() &= ~static_cast<std::uint64_t>(PathParity);
            else
                c.path->getStatus() |= PathParity;
        }
        return outputs;
    }

    // Per object: an object counts with its first and last crossing; what
    // lies between them (its holes, objects inside it) is passed over.
    std::size_t i = 0;
    while (i < crossings.size()) {
        cPath* path = crossings[i].path;
        std::size_t last = i;
        for (std::size_t j = crossings.size(); j-- > i;) {
            if (crossings[j].path == path) {
                last = j;
                break;
            }
        }
        outputs += 2;
        path->getStatus() |= PathParity;
        i = last + 1;
    }
    return outputs;
}

} // namespace trv

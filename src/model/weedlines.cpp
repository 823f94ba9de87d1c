#include "model/weedlines.h"

#include "model/tile_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Image-coordinate nodes of one path, transformed once.
struct Transformed {
    tvPoint point, bez1, bez2;
    bool move, line;
};

void transformNodes(LayerHost& doc, const cPath& path, std::vector<Transformed>& nodes)
{
    nodes.clear();
    for (const cNode& n : path.getNodes())
        nodes.push_back({doc.transformPoint(n.getPoint(), true, true), doc.transformPoint(n.getBez1(), true, true),
                         doc.transformPoint(n.getBez2(), true, true), n.isMove(), n.isLine()});
}

// The exact extent of transformed nodes, curve extremes included.
tvRange extentOf(const std::vector<Transformed>& nodes)
{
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
    return extent;
}

// Whether the scan counts the path at all (before its extent is asked).
bool isScanned(const cPath& path)
{
    return (path.getStatus() & PathActive) && !(path.getStatus() & PathAuxiliary) && !path.getNodes().empty();
}

// The segment ending at nodes[i] as a cubic: controls on the end point for a
// line node.
// The other coordinate of a crossing at t. A straight segment is
// interpolated linearly, so that a crossing on a straight edge lands exactly
// on the edge's coordinate.
double positionAt(double t, bool line, double p0, double c1, double c2, double p3)
{
    if (line)
        return t == 1.0 ? p3 : p0 + t * (p3 - p0);
    return cPath::bezierValue(t, p0, c1, c2, p3);
}

void segmentAt(const std::vector<Transformed>& nodes, std::size_t i, tvPoint& p0, tvPoint& c1, tvPoint& c2,
               tvPoint& p3)
{
    const Transformed& to = nodes[i];
    p0 = nodes[i - 1].point;
    c1 = to.line ? to.point : to.bez1;
    c2 = to.line ? to.point : to.bez2;
    p3 = to.point;
}

bool overlaps(const tvRange& a, const tvRange& b)
{
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y;
}

tvRange normalised(const tvRange& r)
{
    return tvRange(tvPoint(std::fmin(r.min.x, r.max.x), std::fmin(r.min.y, r.max.y)),
                   tvPoint(std::fmax(r.min.x, r.max.x), std::fmax(r.min.y, r.max.y)));
}

bool isFinite(const tvRange& r)
{
    return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

} // namespace

// The counted paths of one scan direction, transformed once: each path's
// interval on the scan axis (the exact extent shrunk by kGraze) and its
// segments. Paths are sorted by the start of their interval and grouped in
// blocks that know the greatest end among them, so a scan value visits only
// the paths starting at or before it, and skips whole blocks that end before
// it: a stabbing query without testing every path.
class cWeedlines::ScanIndex {
public:
    ScanIndex(LayerHost& doc, bool horizontal) : horizontal(horizontal)
    {
        std::vector<Transformed> nodes;
        int index = -1;
        for (cPath& path : doc.getImagePaths()) {
            ++index;
            if (!isScanned(path))
                continue;
            transformNodes(doc, path, nodes);
            const tvRange extent = extentOf(nodes);
            const double lo = (horizontal ? extent.min.y : extent.min.x) + kGraze;
            const double hi = (horizontal ? extent.max.y : extent.max.x) - kGraze;
            // A path thinner than twice the graze, or with a NaN extent, is
            // never met.
            if (!(lo <= hi))
                continue;
            Entry e{lo, hi, index, &path, static_cast<std::uint32_t>(segments.size()), 0};
            for (std::size_t i = 1; i < nodes.size(); ++i) {
                // A move node starts a new sub-path: nothing is drawn from the
                // previous point to it.
                if (nodes[i].move)
                    continue;
                Segment s;
                segmentAt(nodes, i, s.p0, s.c1, s.c2, s.p3);
                s.order = static_cast<int>(i);
                s.line = nodes[i].line;
                const double a = horizontal ? s.p0.y : s.p0.x;
                const double b = horizontal ? s.c1.y : s.c1.x;
                const double c = horizontal ? s.c2.y : s.c2.x;
                const double d = horizontal ? s.p3.y : s.p3.x;
                s.lo = std::fmin(std::fmin(a, b), std::fmin(c, d));
                s.hi = std::fmax(std::fmax(a, b), std::fmax(c, d));
                // The solver takes roots a hair outside [0, 1] as its ends:
                // keep a segment that ends within that hair of the value.
                const double slack = 1e-4 * (1.0 + (s.hi - s.lo));
                s.lo -= slack;
                s.hi += slack;
                segments.push_back(s);
                ++e.count;
            }
            entries.push_back(e);
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lo < b.lo; });
        for (std::size_t i = 0; i < entries.size(); i += kBlock) {
            double hi = -std::numeric_limits<double>::infinity();
            for (std::size_t j = i; j < std::min(entries.size(), i + kBlock); ++j)
                hi = std::fmax(hi, entries[j].hi);
            blockHigh.push_back(hi);
        }
    }

    bool isHorizontal() const { return horizontal; }

    void scan(double value, std::vector<Crossing>& out) const
    {
        // Paths starting after the value cannot hold it.
        const auto end = std::upper_bound(entries.begin(), entries.end(), value,
                                          [](double v, const Entry& e) { return v < e.lo; });
        const std::size_t count = static_cast<std::size_t>(end - entries.begin());
        for (std::size_t block = 0; block * kBlock < count; ++block) {
            if (blockHigh[block] < value)
                continue;
            const std::size_t last = std::min(count, (block + 1) * kBlock);
            for (std::size_t j = block * kBlock; j < last; ++j) {
                const Entry& e = entries[j];
                if (!(value <= e.hi))
                    continue;
                for (std::uint32_t k = e.first; k < e.first + e.count; ++k) {
                    const Segment& s = segments[k];
                    if (value < s.lo || value > s.hi)
                        continue;
                    addRoots(s, value, e, out);
                }
            }
        }
    }

private:
    static constexpr std::size_t kBlock = 32;
    struct Segment {
        tvPoint p0, c1, c2, p3;
        double lo, hi;
        int order;
        bool line;
    };
    struct Entry {
        double lo, hi;
        int pathIndex;
        cPath* path;
        std::uint32_t first, count;
    };

    void addRoots(const Segment& s, double value, const Entry& e, std::vector<Crossing>& out) const
    {
        const auto roots = horizontal ? solveSegment(s.p0.y, s.c1.y, s.c2.y, s.p3.y, value)
                                      : solveSegment(s.p0.x, s.c1.x, s.c2.x, s.p3.x, value);
        for (double t : roots) {
            const double pos = horizontal ? positionAt(t, s.line, s.p0.x, s.c1.x, s.c2.x, s.p3.x)
                                          : positionAt(t, s.line, s.p0.y, s.c1.y, s.c2.y, s.p3.y);
            out.push_back({pos, e.pathIndex, s.order, e.path});
        }
    }

    bool horizontal;
    std::vector<Entry> entries;
    std::vector<double> blockHigh;
    std::vector<Segment> segments;
};

cWeedlines::cWeedlines(LayerHost* document) : doc(document) {}

cWeedlines::~cWeedlines() = default;

int cWeedlines::Mcmp(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (x > y)
        return 1;
    if (x < y)
        return -1;
    return 0;
}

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

// --- The scan -------------------------------------------------------------------

void cWeedlines::scanPlain(bool horizontal, double value, std::vector<Crossing>& out)
{
    std::vector<Transformed> nodes;
    int index = -1;
    for (cPath& path : doc->getImagePaths()) {
        ++index;
        if (!isScanned(path))
            continue;
        transformNodes(*doc, path, nodes);
        const tvRange extent = extentOf(nodes);
        const double lo = (horizontal ? extent.min.y : extent.min.x) + kGraze;
        const double hi = (horizontal ? extent.max.y : extent.max.x) - kGraze;
        if (!(value >= lo && value <= hi))
            continue;

        for (std::size_t i = 1; i < nodes.size(); ++i) {
            // A move node starts a new sub-path: nothing is drawn from the
            // previous point to it, so it crosses nothing.
            if (nodes[i].move)
                continue;
            tvPoint p0, c1, c2, p3;
            segmentAt(nodes, i, p0, c1, c2, p3);
            const auto roots = horizontal ? solveSegment(p0.y, c1.y, c2.y, p3.y, value)
                                          : solveSegment(p0.x, c1.x, c2.x, p3.x, value);
            for (double t : roots) {
                const double pos = horizontal ? positionAt(t, nodes[i].line, p0.x, c1.x, c2.x, p3.x)
                                              : positionAt(t, nodes[i].line, p0.y, c1.y, c2.y, p3.y);
                out.push_back({pos, index, static_cast<int>(i), &path});
            }
        }
    }
}

std::vector<cWeedlines::Crossing> cWeedlines::findCrossings(int direction, double value)
{
    std::vector<Crossing> crossings;
    if (!doc || !std::isfinite(value))
        return crossings;
    crossings.reserve(4096);
    const bool horizontal = direction != Vertical;
    if (index && index->isHorizontal() == horizontal)
        index->scan(value, crossings);
    else
        scanPlain(horizontal, value, crossings);
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
        if (const int c = Mcmp(&a, &b))
            return c < 0;
        if (a.pathIndex != b.pathIndex)
            return a.pathIndex < b.pathIndex;
        return a.order < b.order;
    });
    return crossings;
}

std::vector<double> cWeedlines::crossingPositions(int direction, double value)
{
    const std::vector<Crossing> crossings = findCrossings(direction, value);
    std::vector<double> positions;
    if (firstOption || secondOption || thirdOption) {
        for (const Crossing& c : crossings) {
            if (!positions.empty() && c.position == positions.back())
                continue; // a position shared by two segments counts once
            positions.push_back(c.position);
            if (positions.size() % 2 == 1)
                c.path->getStatus() &= ~static_cast<std::uint64_t>(PathParity);
            else
                c.path->getStatus() |= PathParity;
        }
        return positions;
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
        positions.push_back(crossings[i].position);
        positions.push_back(crossings[last].position);
        path->getStatus() |= PathParity;
        i = last + 1;
    }
    return positions;
}

int cWeedlines::countCrossings(int direction, double value)
{
    return static_cast<int>(crossingPositions(direction, value).size());
}

// --- Window points ----------------------------------------------------------------

tvPoint cWeedlines::toImage(double x, double y) const
{
    const TileView* view = doc ? doc->getTileView() : nullptr;
    return view ? view->screenToModel(x, y) : tvPoint(x, y);
}

bool cWeedlines::toWindow(const tvPoint& p, long& x, long& y) const
{
    const TileView* view = doc ? doc->getTileView() : nullptr;
    const tvPoint w = view ? view->modelToScreen(p) : p;
    // Far outside any window: no pixel to give.
    constexpr double kLimit = 1e15;
    if (!(std::fabs(w.x) < kLimit && std::fabs(w.y) < kLimit))
        return false;
    x = std::lround(w.x);
    y = std::lround(w.y);
    return true;
}

tvRange cWeedlines::pickBox(long x, long y, int radius) const
{
    const double wx = static_cast<double>(x);
    const double wy = static_cast<double>(y);
    return normalised(tvRange(toImage(wx - radius, wy - radius), toImage(wx + radius, wy + radius)));
}

tvRange cWeedlines::lineRange(const cPath& line) const
{
    std::vector<Transformed> nodes;
    transformNodes(*doc, line, nodes);
    tvRange r = extentOf(nodes);
    if (!line.isStatus(PathTightRange)) {
        r.min.x -= 0.01;
        r.min.y -= 0.01;
        r.max.x += 0.01;
        r.max.y += 0.01;
    }
    return r;
}

// --- Adding -----------------------------------------------------------------------

void cWeedlines::appendLine(bool horizontal, double value, double from, double to)
{
    const tvPoint a = doc->toDocumentPoint(horizontal ? tvPoint(from, value) : tvPoint(value, from));
    const tvPoint b = doc->toDocumentPoint(horizontal ? tvPoint(to, value) : tvPoint(value, to));
    cPath line;
    line.moveTo(a.x, a.y);
    line.lineTo(b.x, b.y);
    for (auto&& n : line.getNodes())
        n.getStatus() += kLineNodeMark;
    std::uint64_t status = PathTightRange | (horizontal ? kLineHorizontal : kLineVertical);
    if (firstOption)
        status |= kLineFirstOption;
    if (secondOption)
        status |= kLineSecondOption;
    if (thirdOption)
        status |= kLineThirdOption;
    line.setStatus(status);
    line.calculateRange();
    paths.push_back(std::move(line));
}

void cWeedlines::addLine(long x, long y)
{
    if (!doc)
        return;
    const tvPoint p = toImage(static_cast<double>(x), static_cast<double>(y));
    const bool horizontal = (doc->getToolModeA() & WEED_HORIZONTAL) != 0;
    const double value = horizontal ? p.y : p.x;
    const std::uint64_t toolB = doc->getToolModeB();
    resetOptions();
    setFirstOption((toolB & WEED_SHORT) != 0);
    setSecondOption((toolB & WEED_DETAILED) != 0);
    setThirdOption((toolB & WEED_INVERSE) != 0);

    const tvRange measured = doc->calculateImageRange();
    // A broken range or point would make a line through nowhere.
    if (!isFinite(measured) || !std::isfinite(value))
        return;
    const tvRange image = normalised(measured);
    const double w = image.max.x - image.min.x;
    const double h = image.max.y - image.min.y;
    const tvRange margin(tvPoint(image.min.x - kMarginFactor * w, image.min.y - kMarginFactor * h),
                         tvPoint(image.max.x + kMarginFactor * w, image.max.y + kMarginFactor * h));
    if (!isFinite(margin))
        return;
    if (value > (horizontal ? margin.max.y : margin.max.x))
        return;

    const std::vector<double> positions = crossingPositions(horizontal ? Horizontal : Vertical, value);
    const double lo = horizontal ? margin.min.x : margin.min.y;
    const double hi = horizontal ? margin.max.x : margin.max.y;
    const std::size_t n = positions.size();
    if (n == 0) {
        appendLine(horizontal, value, lo, hi);
    } else if (firstOption) {
        const double along = horizontal ? p.x : p.y;
        double from = lo;
        double to = hi;
        for (double q : positions) {
            if (q <= along) {
                from = q;
            } else {
                to = q;
                break;
            }
        }
        appendLine(horizontal, value, from, to);
    } else if (thirdOption) {
        for (std::size_t i = 0; i + 1 < n; i += 2)
            appendLine(horizontal, value, positions[i], positions[i + 1]);
    } else {
        // The gaps between the pairs of positions; an unpaired last position
        // is dropped.
        const std::size_t paired = n - n % 2;
        double from = lo;
        for (std::size_t i = 0; i < paired; i += 2) {
            appendLine(horizontal, value, from, positions[i]);
            from = positions[i + 1];
        }
        if (paired > 0)
            appendLine(horizontal, value, from, hi);
        else
            appendLine(horizontal, value, lo, hi);
    }
    removeDegenerate();
}

void cWeedlines::removeDegenerate()
{
    // Whether a line goes depends on nothing but the line itself, so one
    // pass removes what a restart after each removal would. The end is
    // compared with the image range in image coordinates, the range's own
    // space.
    const tvRange image = doc->getImageRange();
    paths.remove_if([&](const cPath& line) {
        const cPath::NodeList& nodes = line.getNodes();
        if (nodes.size() < 2)
            return false;
        const tvPoint a = nodes.front().getPoint();
        const tvPoint b = std::next(nodes.begin())->getPoint();
        return (a.x == b.x && a.y == b.y) || image.ptOnRange(doc->transformPoint(b, true, true));
    });
}

// --- Finding and removing --------------------------------------------------------

tvList<cPath>::iterator cWeedlines::findAt(long x, long y, int radius)
{
    if (!doc)
        return paths.end();
    const tvRange box = pickBox(x, y, radius);
    return std::find_if(paths.begin(), paths.end(),
                        [&](const cPath& line) { return !line.getNodes().empty() && overlaps(lineRange(line), box); });
}

std::uint64_t cWeedlines::getStatusAt(long x, long y, int radius)
{
    const auto it = findAt(x, y, radius);
    return it == paths.end() ? 0 : it->getStatus();
}

int cWeedlines::getDirectionAt(long x, long y, int radius)
{
    const auto it = findAt(x, y, radius);
    if (it == paths.end())
        return 0;
    const tvRange r = lineRange(*it);
    const double width = r.max.x - r.min.x;
    const double height = r.max.y - r.min.y;
    int direction = 0;
    if (width > -kStraight && width < kStraight)
        direction = 2;
    if (height > -kStraight && height < kStraight)
        direction = 1;
    return direction;
}

bool cWeedlines::removeAt(long x, long y, bool byRange)
{
    if (!doc)
        return false;
    const tvRange box = pickBox(x, y, kRemoveRadius);
    if (byRange) {
        const auto it = std::find_if(paths.begin(), paths.end(), [&](const cPath& line) {
            return !line.getNodes().empty() && overlaps(lineRange(line), box);
        });
        if (it == paths.end())
            return false;
        paths.erase(it);
        return true;
    }
    const std::size_t before = paths.size();
    paths.remove_if([&](const cPath& line) {
        if (line.getNodes().empty())
            return false;
        const tvPoint p = doc->transformPoint(line.getNodes().front().getPoint(), true, true);
        return (p.x >= box.min.x && p.x <= box.max.x) || (p.y >= box.min.y && p.y <= box.max.y);
    });
    return paths.size() != before;
}

// --- Automatic lines ------------------------------------------------------------

cWeedlines::PassAxis cWeedlines::beginPass(bool vertical)
{
    std::uint64_t a = doc->getToolModeA() | TOOL_WEEDLINE | WEED_HORIZONTAL;
    if (vertical)
        a &= ~WEED_HORIZONTAL;
    doc->setToolModeA(a);
    doc->setToolModeB(doc->getToolModeB() & ~WEED_DETAILED);

    const tvRange image = normalised(doc->getImageRange());
    if (vertical)
        return {Vertical, image.min.x, image.max.x, image.min.y};
    return {Horizontal, image.min.y, image.max.y, image.min.x};
}

void cWeedlines::replaceLineAt(bool vertical, double s, double other, bool add)
{
    long x = 0;
    long y = 0;
    if (!toWindow(vertical ? tvPoint(s, other) : tvPoint(other, s), x, y))
        return;
    removeAt(x, y, false);
    if (add)
        addLine(x, y);
}

namespace {

// One step further along the scan axis; false when the step no longer moves
// the coordinate (a range too far out for the step).
bool advance(double& s)
{
    const double next = s + cWeedlines::kScanStep;
    if (!(next > s))
        return false;
    s = next;
    return true;
}

} // namespace

bool cWeedlines::seek(double& s, double end, int direction, bool crossed)
{
    while (s < end && (countCrossings(direction, s) != 0) != crossed)
        if (!advance(s))
            return false;
    return s < end;
}

void cWeedlines::createBandLines(bool vertical)
{
    const PassAxis a = beginPass(vertical);
    const double lo = a.lo;
    const double hi = a.hi;
    const double other = a.other - 2.0;
    const double end = hi + 2.0;
    const int direction = a.direction;
    double s = lo - 2.0;
    // The band of objects starts at h and ends before f.
    while (s < end) {
        if (!seek(s, end, direction, true))
            return;
        const double h = s;
        if (!seek(s, end, direction, false))
            return;
        const double line = (h + s) / 2.0;
        if (line > lo && line < hi)
            replaceLineAt(vertical, line, other);
        if (!advance(s))
            return;
    }
}

void cWeedlines::createGapLines(bool vertical)
{
    const PassAxis a = beginPass(vertical);
    const double lo = a.lo;
    const double hi = a.hi;
    const double end = hi + 1.0;
    const int direction = a.direction;
    double s = lo;
    // The gap starts at f and ends before h.
    while (s < end) {
        if (!seek(s, end, direction, false))
            return;
        const double f = s;
        if (!seek(s, end, direction, true))
            return;
        const double middle = f + (s - f) / 2.0;
        // Half a step back from the middle: the test is on the middle. The
        // gap below the first objects puts its line on the image range's
        // lower border, where the clean-up after adding drops it; taken
        // through the view's pixels it would land a fraction of a pixel off
        // the border, and the zoom would decide whether a line hugs the
        // design's edge. What lies at its point goes all the same.
        if (middle > lo && middle < hi) {
            const double line = middle - kScanStep / 2.0;
            replaceLineAt(vertical, line, a.other, line > lo);
        }
        if (!advance(s))
            return;
    }
}

void cWeedlines::createAll()
{
    if (!doc)
        return;
    const tvRange image = doc->getImageRange();
    if (!isFinite(image))
        return;
    const bool vertical = doc->isShiftDown();
    // The design does not change while the lines are made: its segments are
    // transformed and indexed once for every scan line of the run.
    struct DropIndex {
        std::unique_ptr<ScanIndex>& index;
        ~DropIndex() { index.reset(); }
    } drop{index};
    if (indexedScan)
        index = std::make_unique<ScanIndex>(*doc, !vertical);
    createBandLines(vertical);
    createGapLines(vertical);
}

} // namespace trv

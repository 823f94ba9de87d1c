// The path bits that the preparation after loading derives from the
// geometry: combined paths (a path and another of the same fill or stroke
// whose range holds it) and inner paths (a closed path inside an odd number
// of closed paths of its colour).
//
// Both rules are stated per pair of paths; asking every pair is quadratic,
// which a design of tens of thousands of letters cannot afford. Candidates
// are found by a sweep over y that keeps the boxes met by the current line
// ordered by their left edge, so the work grows with the paths one line
// meets rather than with all pairs. The answers are those of the pairwise
// rules (the tests compare both on random designs).

#include "document/trelvic.h"

#include "document/inner_paths.h"

#include "model/weedlines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace trv {

namespace {

// A colour as the pairwise rule compares it: all six fields.
using ColourKey = std::array<std::int64_t, 6>;

ColourKey keyOf(const CMYK_color& c)
{
    return {c.set ? 1 : 0, c.contour ? 1 : 0, c.c, c.m, c.y, c.k};
}

bool hasNaN(const tvRange& r)
{
    return std::isnan(r.min.x) || std::isnan(r.min.y) || std::isnan(r.max.x) || std::isnan(r.max.y);
}

bool isOrdered(const tvRange& r)
{
    return r.min.x <= r.max.x && r.min.y <= r.max.y;
}

// Boxes of one sweep: each is met by horizontal lines from lo to hi and
// spans left to right. Calls visit(box, query) for every box whose
// y-interval holds the query's line and whose left edge lies between the
// query's limits, widened on the left by the box's own width bound; lines
// are visited in increasing y. Narrow boxes (most of a design) are kept
// ordered by their left edge, so a query looks only at those near it; the
// few wide ones (frames, outlines around many letters) are looked at by
// every query they meet.
struct SweepBox {
    double lo, hi, left, right;
};

template <typename Visit>
void sweep(const std::vector<SweepBox>& boxes, const std::vector<int>& members, std::vector<std::pair<double, int>> queries,
           const std::vector<double>& leftLimit, const std::vector<double>& rightLimit, Visit visit)
{
    if (members.empty() || queries.empty())
        return;
    // Wider than a few typical boxes counts as wide.
    std::vector<double> widths;
    widths.reserve(members.size());
    for (int i : members)
        widths.push_back(boxes[i].right - boxes[i].left);
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    const double narrow = std::max(widths[widths.size() / 2] * 8.0, 1e-9);

    std::vector<int> byLo(members), byHi(members);
    std::sort(byLo.begin(), byLo.end(), [&](int a, int b) { return boxes[a].lo < boxes[b].lo; });
    std::sort(byHi.begin(), byHi.end(), [&](int a, int b) { return boxes[a].hi < boxes[b].hi; });
    std::sort(queries.begin(), queries.end());
    auto isWide = [&](int b) { return !(boxes[b].right - boxes[b].left <= narrow); };
    std::set<std::pair<double, int>> active; // narrow boxes by left edge
    std::set<int> wide;
    std::size_t in = 0, out = 0;
    for (const auto& [y, q] : queries) {
        for (; in < byLo.size() && boxes[byLo[in]].lo <= y; ++in) {
            const int b = byLo[in];
            if (isWide(b))
                wide.insert(b);
            else
                active.emplace(boxes[b].left, b);
        }
        for (; out < byHi.size() && boxes[byHi[out]].hi < y; ++out) {
            const int b = byHi[out];
            if (isWide(b))
                wide.erase(b);
            else
                active.erase({boxes[b].left, b});
        }
        for (auto it = active.lower_bound({leftLimit[q] - narrow, -1}); it != active.end() && it->first <= rightLimit[q];
             ++it)
            visit(it->second, q);
        for (int b : wide)
            if (boxes[b].left <= rightLimit[q])
                visit(b, q);
    }
}

// Marks both paths of every pair of the group where one's range lies inside
// the other's (cTrelvic::isRangeInside, borders included).
void markNestedRanges(const std::vector<int>& group, const std::vector<tvRange>& ranges, std::vector<char>& marked)
{
    std::vector<int> ordered, unordered;
    for (int i : group) {
        if (hasNaN(ranges[i]))
            continue; // a comparison with NaN never holds: no pair
        (isOrdered(ranges[i]) ? ordered : unordered).push_back(i);
    }

    // Paths with one and the same range hold each other: all of them pair.
    // The sweep then meets each distinct range once, so a design of many
    // copies laid on one spot costs no more than one copy.
    std::map<std::array<double, 4>, std::vector<int>> sameRange;
    for (int i : ordered)
        sameRange[{ranges[i].min.x, ranges[i].min.y, ranges[i].max.x, ranges[i].max.y}].push_back(i);
    std::vector<int> distinct;
    std::vector<const std::vector<int>*> copiesOf(ranges.size(), nullptr);
    for (const auto& [key, copies] : sameRange) {
        distinct.push_back(copies.front());
        copiesOf[copies.front()] = &copies;
        if (copies.size() > 1)
            for (int i : copies)
                marked[i] = 1;
    }
    auto markCopies = [&](int i) {
        for (int c : *copiesOf[i])
            marked[c] = 1;
    };

    // Ordered ranges: a range that holds x starts at or below x's bottom and
    // is met by the line y = x's bottom, so the sweep there finds it.
    // A holder no wider than the bound starts at most that far left of the
    // right edge of what it holds.
    std::vector<SweepBox> boxes(ranges.size());
    std::vector<double> left(ranges.size()), right(ranges.size());
    std::vector<std::pair<double, int>> queries;
    for (int i : distinct) {
        boxes[i] = {ranges[i].min.y, ranges[i].max.y, ranges[i].min.x, ranges[i].max.x};
        left[i] = ranges[i].max.x;
        right[i] = ranges[i].min.x;
        queries.emplace_back(ranges[i].min.y, i);
    }
    sweep(boxes, distinct, std::move(queries), left, right, [&](int holder, int inner) {
        if (holder != inner && ranges[holder].max.x >= ranges[inner].max.x
            && ranges[holder].max.y >= ranges[inner].max.y) {
            markCopies(holder);
            markCopies(inner);
        }
    });

    // A range with min above max on an axis (a path never measured) holds
    // no ordered range but may lie inside any; there are few, and paths
    // with the same such range are answered together.
    std::map<std::array<double, 4>, std::vector<int>> byRange;
    for (int i : unordered)
        byRange[{ranges[i].min.x, ranges[i].min.y, ranges[i].max.x, ranges[i].max.y}].push_back(i);
    for (const auto& [key, inners] : byRange) {
        const tvRange& r = ranges[inners.front()];
        std::vector<int> holders;
        for (int j : group)
            if (!hasNaN(ranges[j]) && cTrelvic::isRangeInside(r, ranges[j]))
                holders.push_back(j);
        for (int j : holders) {
            for (int i : inners) {
                if (i != j) {
                    marked[i] = marked[j] = 1;
                    break;
                }
            }
        }
    }
}

// The exact extent of a path's nodes, curve extremes included.
tvRange nodeExtent(const cPath& path)
{
    const cPath::NodeList& nodes = path.getNodes();
    tvRange r(nodes.front().getPoint(), nodes.front().getPoint());
    tvPoint previous = r.min;
    bool first = true;
    for (const cNode& n : nodes) {
        const tvPoint q = n.getPoint();
        r.min.x = std::fmin(r.min.x, q.x);
        r.min.y = std::fmin(r.min.y, q.y);
        r.max.x = std::fmax(r.max.x, q.x);
        r.max.y = std::fmax(r.max.y, q.y);
        if (!first && n.isCurve() && !n.isMove() && !n.isLine())
            cPath::extendRangeByCurve(r, previous, n.getBez1(), n.getBez2(), q);
        previous = q;
        first = false;
    }
    return r;
}

// Where the line y = value crosses the path, with the path's place.
void addCrossings(const cPath& path, int index, double value, std::vector<std::pair<double, int>>& out)
{
    const cPath::NodeList& nodes = path.getNodes();
    auto it = nodes.begin();
    tvPoint p0 = it->getPoint();
    for (++it; it != nodes.end(); ++it) {
        const tvPoint p3 = it->getPoint();
        const tvPoint c1 = it->getBez1();
        const tvPoint c2 = it->getBez2();
        // A segment whose points all lie on one side of the line cannot
        // cross it (its curve stays inside their hull).
        const bool below = p0.y < value && c1.y < value && c2.y < value && p3.y < value;
        const bool above = p0.y > value && c1.y > value && c2.y > value && p3.y > value;
        if (!it->isMove() && !below && !above) {
            for (double t : cWeedlines::solveSegment(p0.y, c1.y, c2.y, p3.y, value))
                out.emplace_back(cPath::bezierValue(t, p0.x, c1.x, c2.x, p3.x), index);
        }
        p0 = p3;
    }
}

} // namespace

void cTrelvic::markCombinedPath(tvList<cPath>::iterator path)
{
    for (auto q = imagePaths.begin(); q != imagePaths.end(); ++q) {
        if (q == path)
            continue;
        if (path->hasColors(q->getFill(), q->getStroke()) && isRangeInside(path->getRange(), q->getRange())) {
            path->getStatus() |= PathCombined;
            q->getStatus() |= PathCombined;
        }
    }
}

void cTrelvic::markCombinedPaths()
{
    // Two paths pair when they share the fill or the stroke: the pairs are
    // those of the fill groups and those of the stroke groups.
    std::vector<tvRange> ranges;
    ranges.reserve(imagePaths.size());
    std::map<ColourKey, std::vector<int>> byFill, byStroke;
    int i = 0;
    for (const cPath& p : imagePaths) {
        ranges.push_back(p.getRange());
        byFill[keyOf(p.getFill())].push_back(i);
        byStroke[keyOf(p.getStroke())].push_back(i);
        ++i;
    }
    std::vector<char> marked(ranges.size(), 0);
    for (const auto* groups : {&byFill, &byStroke})
        for (const auto& [key, group] : *groups)
            if (group.size() > 1)
                markNestedRanges(group, ranges, marked);
    i = 0;
    for (cPath& p : imagePaths)
        if (marked[i++])
            p.getStatus() |= PathCombined;
}

void cTrelvic::updateCombinedPaths()
{
    for (cPath& p : imagePaths)
        p.getStatus() &= ~static_cast<std::uint64_t>(PathCombined);
    markCombinedPaths();
}

void cTrelvic::markInnerPaths(tvList<cPath>& paths)
{
    std::vector<std::pair<cPath*, int>> active;
    int index = -1;
    for (cPath& p : imagePaths) {
        ++index;
        if (p.getStatus() & PathActive)
            active.emplace_back(&p, index);
    }
    if (&paths == &imagePaths) {
        markInnerAmong(active);
        return;
    }
    std::unordered_map<const cPath*, int> shapeOf;
    shapeOf.reserve(active.size());
    for (std::size_t i = 0; i < active.size(); ++i)
        shapeOf.emplace(active[i].first, static_cast<int>(i));
    std::vector<char> asked(active.size(), 0);
    std::vector<cPath*> outside; // asked, but not among the image paths
    for (cPath& p : paths) {
        const std::uint64_t s = p.getStatus();
        if (!(s & PathActive) || (s & PathOpen))
            continue;
        const auto found = shapeOf.find(&p);
        if (found == shapeOf.end())
            outside.push_back(&p);
        else
            asked[found->second] = 1;
    }
    markInnerAmong(active, &asked);
    for (cPath* p : outside)
        p->getStatus() &= ~static_cast<std::uint64_t>(PathInner);
}

void markInnerAmong(const std::vector<std::pair<cPath*, int>>& active, const std::vector<char>* askedOnly)
{
    // The closed paths a scan line counts: active, not auxiliary, with an
    // extent. Open paths enclose nothing and are not counted.
    struct Shape {
        const cPath* path;
        int index; // place in the image path list: ties on a line go by it
        tvRange extent;
        double queryY = 0.0; // the scan line through its middle, when asked
    };
    std::vector<Shape> shapes;
    shapes.reserve(active.size());
    // The shape of each active path, -1 for none.
    std::vector<int> shapeOf(active.size(), -1);
    for (std::size_t i = 0; i < active.size(); ++i) {
        const cPath& p = *active[i].first;
        const std::uint64_t s = p.getStatus();
        if ((s & (PathAuxiliary | PathOpen)) || p.getNodes().empty())
            continue;
        const tvRange e = nodeExtent(p);
        if (!std::isfinite(e.min.x) || !std::isfinite(e.min.y) || !std::isfinite(e.max.x) || !std::isfinite(e.max.y))
            continue;
        shapeOf[i] = static_cast<int>(shapes.size());
        shapes.push_back({&p, active[i].second, e, 0.0});
    }

    // A line through the middle of a path's stored range meets a shape when
    // it passes inside its extent by more than a graze.
    std::vector<SweepBox> boxes;
    std::vector<int> members;
    for (const Shape& s : shapes) {
        boxes.push_back({s.extent.min.y + cWeedlines::kGraze, s.extent.max.y - cWeedlines::kGraze, s.extent.min.x,
                         s.extent.max.x});
        members.push_back(static_cast<int>(members.size()));
    }
    std::vector<std::pair<double, int>> queries;
    std::vector<double> left(shapes.size()), right(shapes.size());
    std::vector<cPath*> asked(shapes.size(), nullptr);
    for (std::size_t i = 0; i < active.size(); ++i) {
        cPath& p = *active[i].first;
        if ((p.getStatus() & PathOpen) || (askedOnly && !(*askedOnly)[i]))
            continue;
        const int shape = shapeOf[i];
        const tvRange r = p.getRange();
        const double y = r.min.y + (r.max.y - r.min.y) / 2.0;
        if (shape < 0 || !std::isfinite(y)) {
            p.getStatus() &= ~static_cast<std::uint64_t>(PathInner);
            continue;
        }
        asked[shape] = &p;
        shapes[shape].queryY = y;
        left[shape] = shapes[shape].extent.min.x;
        right[shape] = shapes[shape].extent.max.x;
        queries.emplace_back(y, shape);
    }

    // Paths whose lines and extents are the same meet the same shapes and
    // see the same crossings: one sweep answers them all, which keeps many
    // copies laid on one spot from costing the square of their number.
    std::map<std::array<double, 5>, std::vector<int>> sameLine;
    for (const auto& [y, q] : queries)
        sameLine[{y, shapes[q].extent.min.x, shapes[q].extent.min.y, shapes[q].extent.max.x, shapes[q].extent.max.y}]
            .push_back(q);
    std::vector<const std::vector<int>*> answeredWith(shapes.size(), nullptr);
    std::vector<std::pair<double, int>> sweptQueries;
    for (const auto& [key, group] : sameLine) {
        answeredWith[group.front()] = &group;
        sweptQueries.emplace_back(key[0], group.front());
    }

    // Per path: the shapes its line meets that reach into its width. Those
    // wholly to its left cross the line an even number of times and do not
    // change its count. The sweep visits the shapes of one path together.
    std::vector<std::pair<double, int>> crossings;
    std::unordered_map<int, bool> oddOf; // by place in the list: the paths answered
    auto decide = [&](int q) {
        std::stable_sort(crossings.begin(), crossings.end());
        // As the weed lines count: distinct positions along the line, the
        // first crossing at a position taking it; a path is inner when its
        // last crossing has an odd number.
        oddOf.clear();
        for (int member : *answeredWith[q])
            oddOf.emplace(shapes[member].index, false);
        int count = 0;
        double last = 0.0;
        for (const auto& [x, who] : crossings) {
            if (count > 0 && x == last)
                continue;
            last = x;
            ++count;
            const auto own = oddOf.find(who);
            if (own != oddOf.end())
                own->second = count % 2 == 1;
        }
        for (int member : *answeredWith[q])
            if (oddOf[shapes[member].index])
                asked[member]->getStatus() |= PathInner;
        crossings.clear();
    };
    for (const auto& [y, q] : queries)
        asked[q]->getStatus() &= ~static_cast<std::uint64_t>(PathInner);
    int current = -1;
    double currentY = 0.0;
    sweep(boxes, members, sweptQueries, left, right, [&](int shape, int query) {
        if (query != current) {
            if (current >= 0)
                decide(current);
            current = query;
            currentY = shapes[query].queryY;
        }
        if (shapes[shape].extent.max.x >= shapes[query].extent.min.x)
            addCrossings(*shapes[shape].path, shapes[shape].index, currentY, crossings);
    });
    if (current >= 0)
        decide(current);
}

} // namespace trv

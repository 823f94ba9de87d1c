// trv::cCut: the job frame (the point transform every sorted and cut point
// goes through) and the order in which a run cuts: paths by position, in
// zig-zag bands, grouped by colour; the main direction of the design; the
// tile order.
//
// Every comparison of the ordering reads the job frame corners of the two
// paths. Those are computed once per sort, with the very matrix
// transformPoint uses, so the order is the one that comparing through
// transformPoint gives, at a fraction of the cost.
#include "cut/cut.h"

#include "cut/job_frame.h"
#include "cut/path_order.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

namespace trv {

namespace {

using Matrix = std::array<double, 9>;

constexpr Matrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
// Degrees per radian, as the document converts its angles.
constexpr double kDegreesPerRadian = 57.29577951308233;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The row vector (x, y, 1) times m; flags 0.
tvPoint applyMatrix(const Matrix& m, const tvPoint& p)
{
    return tvPoint(m[0] * p.x + m[3] * p.y + m[6], m[1] * p.x + m[4] * p.y + m[7]);
}

// m := a x m: a acts on the point before what m held.
void prepend(Matrix& m, const Matrix& a)
{
    cTrelvic::multiplyMatrix(m.data(), a.data());
}

// The document-to-job-frame matrix of the job as it stands now.
Matrix jobMatrix(const cCut& job)
{
    const tvRange r = job.getOutputRange();
    // The cutter's upward view turns the design; nothing else does here.
    const double angle = std::fmod(job.isViewUpward() ? -90.0 : 0.0, 360.0);
    const tvPoint centre = job.getCenterRotationOrigin();
    const tvPoint scale = job.getImageScale();
    const Matrix flipY{1, 0, 0, 0, -1, 0, 0, r.min.y + r.max.y, 1};
    const Matrix flipX{-1, 0, 0, 0, 1, 0, r.min.x + r.max.x, 0, 1};

    Matrix m = kIdentity;
    // A job that cuts on measured registration marks takes design +y as the
    // head's +y, as the marks were measured; turning the design over for a
    // cutter without Rotate90 would cut it mirrored against the print.
    if (jobFrameFlipsY(job))
        prepend(m, flipY);
    cTrelvic* doc = job.getDocument();
    if (doc && doc->getCurrentLayer()->getMirror())
        prepend(m, job.isViewUpward() ? flipY : flipX);
    prepend(m, Matrix{1, 0, 0, 0, 1, 0, centre.x, centre.y, 1});
    prepend(m, Matrix{scale.x, 0, 0, 0, scale.y, 0, 0, 0, 1});
    const double c = std::cos(angle / kDegreesPerRadian);
    const double s = std::sin(angle / kDegreesPerRadian);
    prepend(m, Matrix{c, s, 0, -s, c, 0, 0, 0, 1});
    prepend(m, Matrix{1, 0, 0, 0, 1, 0, -centre.x, -centre.y, 1});
    return m;
}

// What the ordering knows of one path: its range's corners in the job
// frame (lo from the range's minimum, hi from its maximum; a flipped axis
// leaves lo above hi) and whether it belongs to an active colour.
struct PathKey {
    tvPoint lo;
    tvPoint hi;
    bool active = false;
};

// stoppedAt(i) is asked for each path i; true ends the walk (keys then
// holds fewer than paths).
template <typename StoppedAt>
std::vector<PathKey> pathKeys(const cCut& job, const tvList<cPath>& paths, StoppedAt stoppedAt)
{
    const bool matrix = job.isMatrix();
    const Matrix m = matrix ? jobMatrix(job) : kIdentity;
    std::vector<PathKey> keys;
    keys.reserve(paths.size());
    for (const cPath& p : paths) {
        if (stoppedAt(keys.size()))
            break;
        const tvRange r = p.getRange();
        PathKey k;
        k.lo = matrix ? applyMatrix(m, r.min) : r.min;
        k.hi = matrix ? applyMatrix(m, r.max) : r.max;
        k.active = p.isStatus(PathActive);
        keys.push_back(k);
    }
    return keys;
}

double along(const tvPoint& p, bool y)
{
    return y ? p.y : p.x;
}

tvRange imageRangeOf(const cCut& job)
{
    return job.getDocument() ? job.getDocument()->getImageRange() : tvRange();
}

// A band's range before it is widened: the path's corners, spanning the
// whole image range across the band.
tvRange bandOf(const tvPoint& lo, const tvPoint& hi, bool byY, const tvRange& image)
{
    tvRange band(lo, hi);
    if (byY) {
        band.min.x = image.min.x;
        band.max.x = image.max.x;
    } else {
        band.min.y = image.min.y;
        band.max.y = image.max.y;
    }
    return band;
}

void setBandSpan(tvRange& band, bool byY, const tvPoint& extent)
{
    if (byY) {
        band.min.y = extent.x;
        band.max.y = extent.y;
    } else {
        band.min.x = extent.x;
        band.max.x = extent.y;
    }
}

// The band's span along the sorting axis, normalised, grown to hold q's.
void widenBand(tvRange& band, bool byY, const PathKey& q)
{
    const double low = std::fmin(std::fmin(along(band.min, byY), along(band.max, byY)),
                                 std::fmin(along(q.lo, byY), along(q.hi, byY)));
    const double high = std::fmax(std::fmax(along(band.max, byY), along(band.min, byY)),
                                  std::fmax(along(q.hi, byY), along(q.lo, byY)));
    setBandSpan(band, byY, tvPoint(low, high));
}

// Inner objects first: the comparison for a sort whose list is reversed
// afterwards, so that the cut runs along y (or x) from high to low
// (descending) or from low to high. An outline that holds another reaches at
// least as far as it on both sides, so the side the cut reaches last decides
// (the lower one from high to low, the higher one from low to high), then
// the other side, then the extent across: the holding outline is cut after
// the ones inside it, whichever way the job frame turns or flips the
// design. (Comparing the corners made from the range's maximum, as the
// plain order does, put the outer outline first whenever the frame left the
// axis unflipped: it would free the piece before its insides were cut.)
bool innerBefore(const PathKey& a, const PathKey& b, bool y, bool descending)
{
    const double aLow = std::fmin(along(a.lo, y), along(a.hi, y));
    const double aHigh = std::fmax(along(a.hi, y), along(a.lo, y));
    const double bLow = std::fmin(along(b.lo, y), along(b.hi, y));
    const double bHigh = std::fmax(along(b.hi, y), along(b.lo, y));
    if (descending) {
        if (aLow != bLow)
            return aLow < bLow;
        if (aHigh != bHigh)
            return aHigh > bHigh;
    } else {
        if (aHigh != bHigh)
            return aHigh > bHigh;
        if (aLow != bLow)
            return aLow < bLow;
    }
    return std::fabs(along(a.hi, !y) - along(a.lo, !y)) > std::fabs(along(b.hi, !y) - along(b.lo, !y));
}

// Order inside a band; the second kind runs the other way, so that the head
// zig-zags. With inner objects first the first kind runs from high to low
// along the band, the second from low to high across it (by y) or from high
// to low along the sorting axis (by x).
bool bandBefore(const PathKey& a, const PathKey& b, bool byY, bool firstKind, bool inner)
{
    if (byY) {
        if (firstKind)
            return inner ? innerBefore(a, b, false, true) : a.lo.x < b.hi.x;
        return inner ? innerBefore(a, b, true, false) : a.lo.x > b.hi.x;
    }
    if (firstKind)
        return inner ? innerBefore(a, b, true, true) : a.lo.y < b.hi.y;
    return inner ? innerBefore(a, b, false, true) : a.hi.y > b.lo.y;
}

// getBandExtent for many bands at once. A band's extent is its own span
// widened by every active path whose range meets the band, where the band
// (rounded to 0.01 mm) spans the image range across the sorting axis. Which
// paths can meet any band across the axis is fixed, so only the overlap
// along the axis is left per band: intervals [a, b] (a path's normalised
// span) meet [q0, q1] when a <= q1 and b >= q0, that is when they contain
// q0 or start within [q0, q1]. The first set is a stabbing query on a
// segment tree over the interval ends, the second a range query over the
// intervals sorted by start; min and max do not mind a path counted twice.
// O(n log n) to build, O(log n) per band, where walking every path for
// every band is quadratic on a design of many narrow bands.
class BandExtentIndex {
public:
    BandExtentIndex(const std::vector<PathKey>& keys, bool byY, const tvRange& image) : m_byY(byY)
    {
        // The band across the axis, rounded and normalised as unionRange
        // treats its own range.
        const double c0 = tvRange::round(along(image.min, !byY), 2);
        const double c1 = tvRange::round(along(image.max, !byY), 2);
        const double across0 = std::fmin(c0, c1);
        const double across1 = std::fmax(c1, c0);

        struct Span {
            double a, b, low, high;
        };
        std::vector<Span> spans;
        spans.reserve(keys.size());
        for (const PathKey& k : keys) {
            if (!k.active)
                continue;
            const double s0 = std::fmin(along(k.lo, !byY), along(k.hi, !byY));
            const double s1 = std::fmax(along(k.hi, !byY), along(k.lo, !byY));
            if (!(s0 <= across1 && s1 >= across0))
                continue;
            const double a = std::fmin(along(k.lo, byY), along(k.hi, byY));
            const double b = std::fmax(along(k.hi, byY), along(k.lo, byY));
            if (std::isnan(a)) // both ends NaN: meets nothing
                continue;
            spans.push_back({a, b, along(k.lo, byY), along(k.hi, byY)});
        }
        if (spans.empty())
            return;

        m_ends.reserve(2 * spans.size());
        for (const Span& s : spans) {
            m_ends.push_back(s.a);
            m_ends.push_back(s.b);
        }
        std::sort(m_ends.begin(), m_ends.end());
        m_ends.erase(std::unique(m_ends.begin(), m_ends.end()), m_ends.end());
        // Slot 2i is the end value i itself, slot 2i + 1 the gap after it.
        m_stab = Tree(2 * m_ends.size() - 1);
        for (const Span& s : spans)
            m_stab.cover(2 * endIndex(s.a), 2 * endIndex(s.b) + 1, s.low, s.high);

        std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.a < y.a; });
        m_starts.reserve(spans.size());
        m_byStart = Tree(spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            m_starts.push_back(spans[i].a);
            m_byStart.setLeaf(i, spans[i].low, spans[i].high);
        }
        m_byStart.build();
    }

    // The same result as cCut::getBandExtent(byY, band) over the keys.
    tvPoint extent(const tvRange& band) const
    {
        tvPoint result(along(band.min, m_byY), along(band.max, m_byY));
        const double r0 = tvRange::round(along(band.min, m_byY), 2);
        const double r1 = tvRange::round(along(band.max, m_byY), 2);
        const double q0 = std::fmin(r0, r1);
        const double q1 = std::fmax(r1, r0);
        if (m_ends.empty() || std::isnan(q0))
            return result;
        double low = kNaN;
        double high = kNaN;
        // Spans that contain q0.
        const auto above = std::upper_bound(m_ends.begin(), m_ends.end(), q0);
        if (above != m_ends.begin()) {
            const std::size_t j = static_cast<std::size_t>(above - m_ends.begin()) - 1;
            if (m_ends[j] == q0)
                m_stab.pointQuery(2 * j, low, high);
            else if (j + 1 < m_ends.size())
                m_stab.pointQuery(2 * j + 1, low, high);
        }
        // Spans that start within [q0, q1].
        const auto first = std::lower_bound(m_starts.begin(), m_starts.end(), q0);
        const auto last = std::upper_bound(m_starts.begin(), m_starts.end(), q1);
        if (first < last)
            m_byStart.rangeQuery(static_cast<std::size_t>(first - m_starts.begin()),
                                 static_cast<std::size_t>(last - m_starts.begin()), low, high);
        result.x = std::fmin(result.x, low);
        result.y = std::fmax(result.y, high);
        return result;
    }

private:
    // A segment tree of (min, max) pairs over n leaves, bottom-up and
    // exactly 2n nodes (min and max commute, so n need not be a power of
    // two); NaN is the empty value (fmin and fmax take the other side).
    class Tree {
    public:
        Tree() = default;
        explicit Tree(std::size_t leaves) : m_size(leaves), m_nodes(2 * leaves) {}
        // Range update without push-down: the pair lands on the nodes that
        // cover [l, r) exactly; a point query collects its ancestors.
        void cover(std::size_t l, std::size_t r, double low, double high)
        {
            for (l += m_size, r += m_size; l < r; l /= 2, r /= 2) {
                if (l & 1)
                    m_nodes[l++].add(low, high);
                if (r & 1)
                    m_nodes[--r].add(low, high);
            }
        }
        void pointQuery(std::size_t leaf, double& low, double& high) const
        {
            for (std::size_t node = leaf + m_size; node >= 1; node /= 2)
                m_nodes[node].into(low, high);
        }
        void setLeaf(std::size_t i, double low, double high) { m_nodes[m_size + i] = {low, high}; }
        void build()
        {
            for (std::size_t node = m_size - 1; node >= 1; --node) {
                m_nodes[node] = m_nodes[2 * node];
                m_nodes[2 * node + 1].into(m_nodes[node].low, m_nodes[node].high);
            }
        }
        void rangeQuery(std::size_t l, std::size_t r, double& low, double& high) const
        {
            for (l += m_size, r += m_size; l < r; l /= 2, r /= 2) {
                if (l & 1)
                    m_nodes[l++].into(low, high);
                if (r & 1)
                    m_nodes[--r].into(low, high);
            }
        }

    private:
        struct Node {
            double low = kNaN;
            double high = kNaN;
            void add(double l, double h)
            {
                low = std::fmin(low, l);
                high = std::fmax(high, h);
            }
            void into(double& l, double& h) const
            {
                l = std::fmin(l, low);
                h = std::fmax(h, high);
            }
        };
        std::size_t m_size = 0;
        std::vector<Node> m_nodes;
    };

    std::size_t endIndex(double v) const
    {
        return static_cast<std::size_t>(std::lower_bound(m_ends.begin(), m_ends.end(), v) - m_ends.begin());
    }

    bool m_byY;
    std::vector<double> m_ends;   // distinct span ends, ascending
    Tree m_stab;                  // over the slots of m_ends
    std::vector<double> m_starts; // span starts, ascending
    Tree m_byStart;               // over the spans in start order
};

// The zig-zag bands over seq (path indices in list order, sorted along the
// axis). Returns the new list order: the bands of two or more paths, each
// re-sorted, the last found first (each was moved to the front of the
// list), then every path that was not moved, in its place. stoppedAt(i) is
// asked for each position i of seq that the walk passes; true ends it with
// an empty order.
template <typename StoppedAt>
std::vector<std::size_t> zigZagOrder(const std::vector<PathKey>& keys, const std::vector<std::size_t>& seq,
                                     bool byY, bool inner, const tvRange& image, StoppedAt stoppedAt)
{
    const std::size_t n = seq.size();
    if (n < 2)
        return seq;
    const BandExtentIndex index(keys, byY, image);
    // Bands are sorted in place in a copy of seq; [start, end) of each.
    std::vector<std::size_t> work = seq;
    std::vector<std::size_t> scratch;
    std::vector<bool> moved(n, false);
    std::vector<std::pair<std::size_t, std::size_t>> bands;
    bool firstKind = true;
    std::size_t pos = 0;
    for (;;) {
        // Inactive paths before a band stay where they are.
        while (pos < n && !keys[seq[pos]].active) {
            if (stoppedAt(pos))
                return {};
            ++pos;
        }
        if (pos == n)
            break;
        if (stoppedAt(pos))
            return {};
        const std::size_t start = pos;
        const PathKey& p = keys[seq[pos]];
        tvRange band = bandOf(p.lo, p.hi, byY, image);
        setBandSpan(band, byY, index.extent(band));
        if (++pos == n)
            break;
        // The band runs on while active paths meet it; inactive paths in
        // between go with it.
        std::size_t count = 1;
        for (; pos < n; ++pos) {
            if (stoppedAt(pos))
                return {};
            const PathKey& q = keys[seq[pos]];
            if (!q.active)
                continue;
            if (!tvRange(q.lo, q.hi).unionRange(band))
                break;
            ++count;
            // Inner objects first: what lies inside a path of the band
            // stays in the band, where it is cut before the path.
            if (inner)
                widenBand(band, byY, q);
        }
        if (count > 1) {
            const auto first = work.begin() + static_cast<std::ptrdiff_t>(start);
            const auto last = work.begin() + static_cast<std::ptrdiff_t>(pos);
            const bool sorted = mergeSort(
                first, last, scratch,
                [&](std::size_t a, std::size_t b) { return bandBefore(keys[a], keys[b], byY, firstKind, inner); },
                [&] { return stoppedAt(0); });
            if (!sorted)
                return {};
            std::fill(moved.begin() + static_cast<std::ptrdiff_t>(start),
                      moved.begin() + static_cast<std::ptrdiff_t>(pos), true);
            bands.emplace_back(start, pos);
        }
        if (pos == n)
            break;
        firstKind = !firstKind;
    }
    std::vector<std::size_t> result;
    result.reserve(n);
    for (auto band = bands.rbegin(); band != bands.rend(); ++band)
        result.insert(result.end(), work.begin() + static_cast<std::ptrdiff_t>(band->first),
                      work.begin() + static_cast<std::ptrdiff_t>(band->second));
    for (std::size_t i = 0; i < n; ++i)
        if (!moved[i])
            result.push_back(seq[i]);
    return result;
}

// Rearranges paths so that element i of the result is the path that was at
// position order[i]; positions that order leaves out are dropped, or moved
// to the end of leftOut when it is given. Paths are relinked, not copied.
void reorder(tvList<cPath>& paths, const std::vector<std::size_t>& order, tvList<cPath>* leftOut = nullptr)
{
    std::vector<tvList<cPath>::iterator> at;
    at.reserve(paths.size());
    for (auto it = paths.begin(); it != paths.end(); ++it)
        at.push_back(it);
    tvList<cPath> sorted;
    for (std::size_t i : order)
        sorted.splice(sorted.end(), paths, at[i]);
    if (leftOut)
        leftOut->splice(leftOut->end(), paths);
    paths.clear();
    paths.splice(paths.end(), sorted);
}

std::vector<std::size_t> identityOrder(std::size_t n)
{
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

} // namespace

// --- the job frame ----------------------------------------------------------------

tvRange cCut::getOutputRange() const
{
    if (!m_doc)
        return tvRange();
    const tvRange r = m_doc->getImageRange();
    if (!m_viewUpward)
        return r;
    return cTrelvic::normalizeRange(tvRange(tvPoint(r.min.y, -r.max.x), tvPoint(r.max.y, -r.min.x)));
}

cCut::JobFrame cCut::getJobFrame() const
{
    JobFrame frame;
    frame.on = m_useMatrix;
    if (frame.on) {
        const Matrix m = jobMatrix(*this);
        std::copy(m.begin(), m.end(), frame.m);
    }
    return frame;
}

tvPoint cCut::transformPoint(const tvPoint& p) const
{
    return getJobFrame().apply(p);
}

tvPoint cCut::getJobPoint(cPath::NodeList::const_iterator node) const
{
    return transformPoint(node->getPoint());
}

tvPoint cCut::getJobBez1(cPath::NodeList::const_iterator node) const
{
    return transformPoint(node->getBez1());
}

tvPoint cCut::getJobBez2(cPath::NodeList::const_iterator node) const
{
    return transformPoint(node->getBez2());
}

// --- path order -------------------------------------------------------------------

void cCut::sortPaths()
{
    if (!m_sortPaths)
        return;
    // A stopped run leaves the list as it is.
    auto stoppedAt = [this](std::size_t item) { return cancelledAt(item); };
    const std::vector<PathKey> keys = pathKeys(*this, m_paths, stoppedAt);
    if (isCancelled())
        return;
    const bool byY = !m_sortXY;
    const bool inner = m_sortInnerObjectsFirst;
    const bool backwards = m_sortBackwards;
    std::vector<std::size_t> order = identityOrder(keys.size());
    const bool sorted = mergeSort(
        order,
        [&](std::size_t a, std::size_t b) {
            // From high to low, backwards from low to high, as the plain order.
            if (inner)
                return innerBefore(keys[a], keys[b], byY, !backwards);
            const bool less = along(keys[a].lo, byY) < along(keys[b].hi, byY);
            return backwards ? !less : less;
        },
        [this] { return isCancelled(); });
    if (!sorted)
        return;
    if (m_sortZigZag)
        order = zigZagOrder(keys, order, byY, inner, imageRangeOf(*this), stoppedAt);
    if (isCancelled())
        return;
    std::reverse(order.begin(), order.end());
    reorder(m_paths, order);
}

void cCut::sortZigZag(bool byY)
{
    auto never = [](std::size_t) { return false; };
    const std::vector<PathKey> keys = pathKeys(*this, m_paths, never);
    reorder(m_paths, zigZagOrder(keys, identityOrder(keys.size()), byY, m_sortInnerObjectsFirst,
                                 imageRangeOf(*this), never));
}

tvPoint cCut::getBandExtent(bool byY, tvRange band) const
{
    const tvRange image = imageRangeOf(*this);
    const tvRange strip = bandOf(band.min, band.max, byY, image);
    tvPoint result(along(band.min, byY), along(band.max, byY));
    for (const cPath& s : m_paths) {
        if (!s.isStatus(PathActive))
            continue;
        const tvRange r = s.getRange();
        const tvPoint lo = transformPoint(r.min);
        const tvPoint hi = transformPoint(r.max);
        if (!strip.unionRange(tvRange(lo, hi)))
            continue;
        result.x = std::fmin(result.x, along(lo, byY));
        result.y = std::fmax(result.y, along(hi, byY));
    }
    return result;
}

void cCut::groupPathsByColor(tvList<cPath>& paths)
{
    if (!m_sortByColor || !m_doc)
        return;
    // The first colour entry of each value: a path goes with the first
    // colour it matches. A filled path whose stroke has the same value has
    // both a fill and a stroke entry of that value; taking every match
    // would cut it twice.
    using Value = std::tuple<bool, bool, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
    auto valueOf = [](const CMYK_color& c) { return Value(c.set, c.contour, c.c, c.m, c.y, c.k); };
    using Components = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
    auto componentsOf = [](const CMYK_color& c) { return Components(c.c, c.m, c.y, c.k); };
    std::map<Value, std::size_t> firstEntry;
    std::map<Components, std::size_t> firstByComponents;
    std::size_t entry = 0;
    for (const _color& colour : m_doc->getColorList()) {
        firstEntry.emplace(valueOf(colour.getCMYK()), entry);
        firstByComponents.emplace(componentsOf(colour.getCMYK()), entry);
        ++entry;
    }

    // (entry, position) of every path that has a colour; sorted by entry,
    // paths keep their order within a colour. A path whose colour differs
    // from its entry only in the set or contour flag goes with the first
    // entry of the same value (it used to be dropped from the cut).
    std::vector<std::pair<std::size_t, std::size_t>> grouped;
    grouped.reserve(paths.size());
    std::size_t position = 0;
    for (const cPath& p : paths) {
        // A stopped run leaves the list as it is.
        if (cancelledAt(position))
            return;
        const CMYK_color key = p.isFill() ? p.getFill() : p.getStroke();
        if (const auto found = firstEntry.find(valueOf(key)); found != firstEntry.end())
            grouped.emplace_back(found->second, position);
        else if (const auto near = firstByComponents.find(componentsOf(key)); near != firstByComponents.end())
            grouped.emplace_back(near->second, position);
        ++position;
    }
    std::stable_sort(grouped.begin(), grouped.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> order;
    order.reserve(grouped.size());
    for (const auto& g : grouped)
        order.push_back(g.second);
    // A counting run hands the job's paths on to the run after it, all of
    // them (see endPaths).
    reorder(paths, order, m_counting && &paths == &m_paths ? &m_parkedPaths : nullptr);
}

double cCut::getMainDirection()
{
    if (m_measuring)
        return 0;
    // Only segments that run exactly (0.01 degrees) in +x or +y count; the
    // closing segment of a path does not.
    std::size_t alongX = 0;
    std::size_t alongY = 0;
    std::size_t item = 0;
    for (const cPath& p : m_paths) {
        // The answer of a stopped run is never used.
        if (cancelledAt(item++))
            return 0;
        const cPath::NodeList& nodes = p.getNodes();
        if (nodes.empty())
            continue;
        for (auto it = nodes.begin(), next = std::next(it); next != nodes.end(); ++it, ++next) {
            const tvPoint a = it->getPoint();
            const tvPoint b = next->getPoint();
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            // Within 0.01 degrees of +x the rise is below 1.8e-4 of the run
            // (of +y likewise): a segment that is steeper both ways counts
            // for neither, and its atan2 is not needed. NaN, infinities and
            // zero lengths go the exact way.
            if (std::fabs(dy) > 1e-3 * dx && std::fabs(dx) > 1e-3 * dy)
                continue;
            const double d = 180.0 * std::atan2(dy, dx) / M_PI;
            if (d >= 0.0 - 0.01 && d <= 0.0 + 0.01)
                ++alongX;
            else if (d >= 90.0 - 0.01 && d <= 90.0 + 0.01)
                ++alongY;
        }
    }
    return alongX < alongY ? 90.0 : 0.0;
}

void cCut::sortTiles()
{
    if (!m_sortTiles || m_tiles.size() < 2)
        return;
    std::vector<cTile> tiles(std::make_move_iterator(m_tiles.begin()), std::make_move_iterator(m_tiles.end()));
    mergeSort(tiles, [](const cTile& a, const cTile& b) {
        return b.getRange().max.x - b.getRange().min.x > a.getRange().max.x - a.getRange().min.x;
    });
    m_tiles.assign(std::make_move_iterator(tiles.begin()), std::make_move_iterator(tiles.end()));
}

} // namespace trv

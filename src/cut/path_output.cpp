// trv::cCut: the path output pipeline. One lap of one path becomes a point
// list in the job frame (curves flattened, closed, blade offset, best start,
// over-cut, dashes, lap direction), and the clipper turns its segments into
// the tool-up and cutting moves that lie in the tile or step being cut, with
// the measured registration applied and placed on the media.
#include "cut/cut.h"

#include "cut/geometry.h"
#include "cut/point_flags.h"
#include "cut/recursivebezier.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace trv {

namespace {

constexpr double kTolerance = 0.001;
// Points of a path cut between two looks at the cancel flag.
constexpr std::size_t kCancelCheckPoints = 4096;
// Flattening tolerance of the cutting job: 0.5 / 10 = 0.05 mm.
constexpr double kApproximationScale = 10.0;
// A closed outline whose ends lie further apart than this gets a closing
// point.
constexpr double kClosingGap = 0.005;
// Turns above this are corners for the blade offset (degrees).
constexpr double kCornerThreshold = 30.0;
constexpr double kDegreesPerRadian = 57.29577951308233;
// Start costs: no segment found yet, and a segment that starts on a blade
// offset point (never a start).
constexpr double kNoCost = 100000;
constexpr double kBladeOffsetCost = 10000;

// The same point bit for bit (0.0 and -0.0 differ), flags too.
bool identical(const tvPoint& a, const tvPoint& b)
{
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x)
           && std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) && a.flags == b.flags;
}

// A path of at least two nodes whose last ends exactly where the first is:
// turned around twice (cPath::turnWithoutRange) it is itself again, and
// turned around once it runs through the same pieces backwards.
bool endsOnStart(const cPath& path)
{
    const cPath::NodeList& nodes = path.getNodes();
    return nodes.size() >= 2 && identical(nodes.front().getPoint(), nodes.back().getPoint());
}

bool near(const tvPoint& a, const tvPoint& b)
{
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

double distance(const tvPoint& a, const tvPoint& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Where the segment from-to crosses the range's border, in side order
// (minimum y, maximum x, maximum y, minimum x). A crossing at a corner is
// found on both of its sides; it counts once, so that a segment through a
// corner is clipped like any other.
int borderCrossings(tvPoint out[4], const tvPoint& from, const tvPoint& to, const tvRange& range)
{
    tvPoint found[4];
    const int n = cTrelvic::intersectSegmentWithRange(found, from, to, range);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        bool seen = false;
        for (int j = 0; j < count && !seen; ++j)
            seen = near(found[i], out[j]);
        if (!seen)
            out[count++] = found[i];
    }
    return count;
}

tvRange grown(const tvRange& r, double by)
{
    if (!(by > 0))
        return r;
    return tvRange(tvPoint(r.min.x - by, r.min.y - by), tvPoint(r.max.x + by, r.max.y + by));
}

// Cost of starting a closed path with the segment p-q: how far its direction
// lies from the main direction (degrees).
double startCost(const tvPoint& p, const tvPoint& q, double mainDirection)
{
    const double angle = std::atan2(q.y - p.y, q.x - p.x) * kDegreesPerRadian;
    return std::fabs(angle - mainDirection);
}

// atan2(y, x) to within 1e-4 degrees (a polynomial of atan on [0, 1] with
// the octant folded in), for finite x and y; signed zeros as atan2 takes
// them.
double roughAtan2(double y, double x)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double hi = ax > ay ? ax : ay;
    const double lo = ax > ay ? ay : ax;
    const double t = hi > 0 ? lo / hi : 0;
    const double t2 = t * t;
    double r = t * (0.99997726 +
                    t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 + t2 * -0.01172120)))));
    if (ay > ax)
        r = M_PI / 2 - r;
    if (std::signbit(x))
        r = M_PI - r;
    return std::signbit(y) ? -r : r;
}

// Estimated start costs within this of the smallest estimate are computed
// exactly (degrees): far above twice the estimate's error, so the segment
// of the least exact cost is always among them and no other segment can
// reach that cost.
constexpr double kRoughCostWindow = 0.01;

// No start chosen: the list stays as it is.
constexpr std::size_t kNoStart = SIZE_MAX;

// Starts a closed list at its k-th vertex as rotating it a vertex at a time
// would: after k rotations (0 < k < n) a closed list p0 .. p(n-1) reads
// pk .. p(n-1), p1 .. pk and starts with the segment pk-p(k+1); k = 0 only
// has the closing point repeat the start. This is rotateClosedUntil
// (cut/closed_outline.h) worked out on a vector.
void startAt(std::vector<tvPoint>& points, std::size_t k)
{
    if (points.size() < 2 || k >= points.size())
        return;
    if (k == 0) {
        // The start is taken over by the closing point, which repeats it.
        points.front() = points.back();
        return;
    }
    const tvPoint closing = points[k];
    points.erase(points.begin());
    std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(k - 1), points.end());
    points.push_back(closing);
}

// The vertex a closed list starts at (startAt): its first vertex, in list
// order, whose outgoing segment runs nearest the main direction; returns
// that cost (kNoCost when no segment counts) and the vertex in start
// (kNoStart for a list of fewer than two points, which stays as it is).
// Blade-offset points are never a start. When no vertex reaches the cost
// (NaN coordinates) the search ends at the last vertex, as rotating one
// vertex at a time would. costs is scratch space for the segments' costs.
double leastStart(const std::vector<tvPoint>& points, double mainDirection, std::vector<double>& costs,
                  std::size_t& start)
{
    start = kNoStart;
    const std::size_t n = points.size();
    if (n < 2)
        return kNoCost;
    auto costAt = [&](const tvPoint& first, const tvPoint& second) {
        return (first.flags & PointBladeOffset) ? kBladeOffsetCost : startCost(first, second, mainDirection);
    };
    // Only the cheapest segments need their exact direction: first the
    // estimates, then exact costs near the least of them. The others cost
    // more than the best for certain and can never be chosen (+inf).
    // Estimates are only trusted for ordinary main directions.
    const bool estimate = std::fabs(mainDirection) <= 360;
    const double kUnset = std::numeric_limits<double>::infinity();
    costs.resize(n - 1);
    double leastEstimate = kUnset;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const tvPoint& p = points[i];
        const tvPoint& q = points[i + 1];
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        costs[i] = kUnset;
        if (!estimate || (p.flags & PointBladeOffset) || !std::isfinite(dx) || !std::isfinite(dy))
            continue;
        costs[i] = std::fabs(roughAtan2(dy, dx) * kDegreesPerRadian - mainDirection);
        leastEstimate = std::min(leastEstimate, costs[i]);
    }
    // The first segment of the least exact cost, found in the same walk.
    // Blade-offset segments never count towards the least cost; should it
    // be theirs all the same (no main direction gives such costs), the
    // first of them is the start, as a search for the cost would find.
    const double window = leastEstimate + kRoughCostWindow;
    double best = kNoCost;
    std::size_t k = kNoStart;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if ((points[i].flags & PointBladeOffset) || !(costs[i] == kUnset || costs[i] <= window))
            continue;
        const double cost = costAt(points[i], points[i + 1]);
        if (cost < best || (cost == best && k == kNoStart)) {
            best = cost;
            k = i;
        }
    }
    if (best == kBladeOffsetCost)
        for (std::size_t i = 0; i < k; ++i)
            if (points[i].flags & PointBladeOffset) {
                k = i;
                break;
            }
    if (k == kNoStart)
        k = n - 1;
    start = k;
    return best;
}

// The path's points in the job frame, curves flattened, repeats removed,
// a closed outline closed. False when the run was cancelled meanwhile.
// reversible, when asked: whether the points of the path turned around
// (cPath::turnWithoutRange) are these run backwards, bit for bit. That holds
// for a path of lines and curves that is not tight and ends exactly on its
// start, whose curves flatten the same from either end.
template <typename Job, typename Frame>
bool buildPoints(Job& job, const Frame& frame, const cPath& path, recursivebezier& flattener, bool closed,
                 std::vector<tvPoint>& out, bool* reversible = nullptr)
{
    out.clear();
    const cPath::NodeList& nodes = path.getNodes();
    if (reversible)
        *reversible = false;
    if (nodes.empty())
        return true;
    // Paths made by the program (frames, marks, weed lines) keep every
    // vertex a corner for the blade offset.
    const bool tight = path.isStatus(PathTightRange);
    bool mirrored = false;
    if (reversible && !tight) {
        mirrored = endsOnStart(path);
        flattener.check_mirror(mirrored);
    }
    auto node = nodes.begin();
    tvPoint first = frame.apply(node->getPoint());
    first.flags = 0;
    out.push_back(first);
    tvPoint previous = first;  // the job point of the node before
    for (++node; node != nodes.end(); ++node) {
        if (job.isCancelled()) {
            flattener.check_mirror(false);
            return false;
        }
        const tvPoint p3 = frame.apply(node->getPoint());
        if (node->isLine() || tight) {
            tvPoint p = p3;
            p.flags = tight ? std::int64_t{PointCorner} : 0;
            out.push_back(p);
        } else if (node->isCurve()) {
            const tvPoint c1 = frame.apply(node->getBez1());
            const tvPoint c2 = frame.apply(node->getBez2());
            flattener.flatten(out, previous.x, previous.y, c1.x, c1.y, c2.x, c2.y, p3.x, p3.y);
        } else {
            // Turned around, the outline would run on from elsewhere.
            mirrored = false;
        }
        // A move inside the path adds no point: the outline runs on.
        previous = p3;
    }
    if (reversible) {
        *reversible = mirrored && flattener.mirrors();
        flattener.check_mirror(false);
    }
    out.erase(std::unique(out.begin(), out.end(), [](const tvPoint& a, const tvPoint& b) { return a == b; }),
              out.end());
    if (closed && distance(out.front(), out.back()) > kClosingGap) {
        tvPoint close(out.front().x, out.front().y);
        close.flags = tight ? std::int64_t{PointCorner} : 0;
        out.push_back(close);
    }
    return true;
}

} // namespace

// --- outlines kept from the counting run ------------------------------------------------

namespace {

// A hash over the bits of 64-bit words, one at a time.
class WordHash {
public:
    void mix(std::uint64_t word)
    {
        m_h = (m_h ^ word) * 0x100000001b3ull;
        m_h ^= m_h >> 29;
    }
    void mix(double v) { mix(std::bit_cast<std::uint64_t>(v)); }
    void mix(const tvPoint& q)
    {
        mix(q.x);
        mix(q.y);
        mix(static_cast<std::uint64_t>(q.flags));
    }
    std::uint64_t value() const { return m_h; }

private:
    std::uint64_t m_h = 14695981039346656037ull;
};

} // namespace

std::uint64_t cCut::nodesHash(const cPath& path)
{
    WordHash h;
    h.mix(static_cast<std::uint64_t>(path.getStatus() & (PathOpen | PathTightRange)));
    const tvRange range = path.getRange();
    h.mix(range.min);
    h.mix(range.max);
    for (const cNode& n : path.getNodes()) {
        h.mix(static_cast<std::uint64_t>(n.getStatus()));
        h.mix(n.getPoint());
        if (n.isCurve()) {
            h.mix(n.getBez1());
            h.mix(n.getBez2());
        }
    }
    return h.value();
}

cCut::OutlineSettings cCut::outlineSettings(bool framed, const double* frame) const
{
    OutlineSettings settings;
    settings.framed = framed;
    if (framed)
        std::copy(frame, frame + 9, settings.frame);
    settings.bladeOffset = m_bladeOffset;
    settings.pathOverlap = m_pathOverlap;
    settings.dashDown = m_dashDown;
    settings.dashUp = m_dashUp;
    settings.mainDirection = m_mainDirection;
    settings.dashed = m_dashed;
    settings.perfectCut = m_usePerfectCut;
    return settings;
}

cCut::OutlineKey cCut::outlineKey(const cPath& path, bool framed, const double* frame, std::int64_t lap,
                                  bool backwards)
{
    OutlineKey key;
    key.nodes = nodesHash(path);
    key.count = path.getNodes().size();
    key.overcut = lap == 1;
    key.backwards = backwards;

    const OutlineSettings settings = outlineSettings(framed, frame);
    if (m_keepingOutlines) {
        if (m_keptSettings.empty() || !(m_keptSettings.back() == settings)) {
            if (m_keptSettings.size() >= kNoSettings) {
                m_keepingOutlines = false;
                return key;
            }
            m_keptSettings.push_back(settings);
        }
        key.settings = static_cast<std::uint32_t>(m_keptSettings.size() - 1);
    } else if (m_keptNext < m_keptOutlines.size()) {
        const std::uint32_t kept = m_keptOutlines[m_keptNext].key.settings;
        if (kept < m_keptSettings.size() && m_keptSettings[kept] == settings)
            key.settings = kept;
    }
    return key;
}

void cCut::startKeptOutlines()
{
    m_keepingOutlines = m_counting;
    m_keptNext = 0;
    if (m_counting)
        dropKeptOutlines();
}

void cCut::dropKeptOutlines()
{
    std::vector<KeptOutline>().swap(m_keptOutlines);
    std::vector<OutlineSettings>().swap(m_keptSettings);
}

void cCut::keepOutline(const OutlineKey& key, const OutlineChoice& choice)
{
    // Past the budget the counting run keeps nothing more: the cut makes
    // the rest itself, as it would without a counting run.
    if (m_keptOutlines.size() >= kKeptOutlines || key.settings == kNoSettings) {
        m_keepingOutlines = false;
        return;
    }
    if (m_keptOutlines.empty()) {
        // Mostly one outline a path (more with laps, tiles and marks).
        m_keptOutlines.reserve(std::min(kKeptOutlines, std::max<std::size_t>(m_paths.size(), 16)));
    }
    m_keptOutlines.push_back({key, choice});
}

// --- choices kept from preview to preview -----------------------------------------------

cCut::PreviewChoiceKey cCut::previewChoiceKey(const cPath& path, bool framed, const double* frame) const
{
    PreviewChoiceKey key;
    key.nodes = nodesHash(path);
    key.count = path.getNodes().size();
    const OutlineSettings settings = outlineSettings(framed, frame);
    // -0.0 and 0.0 give the same outline; their bits differ, so a change
    // between them only costs the choice.
    WordHash h;
    for (double v : settings.frame)
        h.mix(v);
    for (double v : {settings.bladeOffset, settings.pathOverlap, settings.dashDown, settings.dashUp,
                     settings.mainDirection})
        h.mix(v);
    h.mix(std::uint64_t{(settings.framed ? 1u : 0u) | (settings.dashed ? 2u : 0u) | (settings.perfectCut ? 4u : 0u)});
    key.settings = h.value();
    return key;
}

std::size_t cCut::PreviewChoices::slotOf(const PreviewChoiceKey& key) const
{
    // The keys are hashes already; mixed once more so that the low bits
    // that pick the slot depend on all of them.
    std::uint64_t h = key.nodes ^ (key.settings * 0x9E3779B97F4A7C15ull) ^ (key.count * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 31;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (m_slots[i].used && !(m_slots[i].key == key))
        i = (i + 1) & mask;
    return i;
}

const cCut::OutlineChoice* cCut::PreviewChoices::find(const PreviewChoiceKey& key) const
{
    if (m_used == 0)
        return nullptr;
    const Slot& slot = m_slots[slotOf(key)];
    return slot.used ? &slot.choice : nullptr;
}

void cCut::PreviewChoices::put(const PreviewChoiceKey& key, const OutlineChoice& choice)
{
    // At most half the slots in use.
    if (2 * (m_used + 1) > m_slots.size()) {
        std::vector<Slot> old(std::max<std::size_t>(1024, 2 * m_slots.size()));
        old.swap(m_slots);
        m_used = 0;
        for (const Slot& s : old)
            if (s.used)
                put(s.key, s.choice);
    }
    Slot& slot = m_slots[slotOf(key)];
    if (!slot.used) {
        slot.used = true;
        slot.key = key;
        ++m_used;
    }
    slot.choice = choice;
}

void cCut::PreviewChoices::clear()
{
    if (m_slots.size() > 8 * std::max<std::size_t>(m_used, 1024)) {
        std::vector<Slot>().swap(m_slots);
    } else {
        for (Slot& s : m_slots)
            s.used = false;
    }
    m_used = 0;
}

void cCut::PreviewChoices::putAll(const PreviewChoices& other)
{
    for (const Slot& s : other.m_slots)
        if (s.used)
            put(s.key, s.choice);
}

void cCut::startPreviewChoices()
{
    if (m_previewChoicesWhole || m_previewChoicesBefore.size() + m_previewChoices.size() > kKeptOutlines) {
        m_previewChoicesOlder.swap(m_previewChoicesBefore);
        m_previewChoicesBefore.swap(m_previewChoices);
    } else {
        m_previewChoicesBefore.putAll(m_previewChoices);
    }
    m_previewChoices.clear();
}

const cCut::OutlineChoice* cCut::findPreviewChoice(const PreviewChoiceKey& key) const
{
    // Not this run's own: its laps mostly meet the path turned (the first
    // lap leaves it in the second orientation), and a preview alone stays
    // a preview made in full.
    if (const OutlineChoice* choice = m_previewChoicesBefore.find(key))
        return choice;
    return m_previewChoicesOlder.find(key);
}

void cCut::endPreviewChoices()
{
    m_previewChoicesWhole = !m_dryRunStopped && !m_cancel.load();
}

void cCut::keepPreviewChoice(const PreviewChoiceKey& key, const OutlineChoice& choice)
{
    // As many as the counting run keeps at most; past them the outlines are
    // made in full, as without kept choices.
    if (m_previewChoices.size() >= kKeptOutlines)
        return;
    m_previewChoices.put(key, choice);
}

// --- one path ---------------------------------------------------------------------------

void cCut::cutPath(tvList<cPath>::iterator path, const tvRange& range, std::int64_t lap)
{
    cPath& p = *path;
    const JobFrame frame = getJobFrame();

    if (lap == m_laps || !m_switchOpenPathsLap) {
        clipSegment();
        m_lapBackwards = false;
    }
    const bool closed = !p.isStatus(PathOpen);
    const bool tight = p.isStatus(PathTightRange);
    const bool backwards = m_switchOpenPathsLap && m_lapBackwards;

    // The counting run before this one may have chosen this outline's
    // orientation and start already.
    const bool taking = !m_counting && m_keptNext < m_keptOutlines.size();
    const OutlineKey key =
        m_keepingOutlines || taking ? outlineKey(p, frame.on, frame.m, lap, backwards) : OutlineKey();
    const OutlineChoice* taken = nullptr;
    if (taking) {
        const KeptOutline& next = m_keptOutlines[m_keptNext];
        if (next.key == key) {
            taken = &next.choice;
            ++m_keptNext;
        } else {
            m_keptNext = m_keptOutlines.size(); // out of step: none further
        }
    }
    // A preview run takes what the preview before it chose for the outline
    // (a counting run has its own kept outlines).
    const bool remembering = m_preview && !m_counting && !m_measuring && closed && !m_dashed;
    PreviewChoiceKey choiceKey;
    if (remembering) {
        choiceKey = previewChoiceKey(p, frame.on, frame.m);
        if (!taken)
            taken = findPreviewChoice(choiceKey);
    }
    OutlineChoice made;
    bool dashed = false;
    if (!makeOutline(p, frame, lap, closed, tight, backwards, m_outlineB, dashed, taken, made))
        return;
    if (m_keepingOutlines)
        keepOutline(key, made);
    if (remembering)
        keepPreviewChoice(choiceKey, made);

    if (!cutOutline(p, m_outlineB, range, lap, tight, dashed, backwards))
        return;
    if (!closed && m_switchOpenPathsLap)
        m_lapBackwards = !m_lapBackwards;
}

bool cCut::makeOutline(cPath& p, const JobFrame& frame, std::int64_t lap, bool closed, bool tight, bool backwards,
                       std::vector<tvPoint>& b, bool& dashed, const OutlineChoice* taken, OutlineChoice& made)
{
    recursivebezier flattener;
    flattener.approximation_scale(kApproximationScale);

    // Both orientations of a closed path, of which the cheaper start wins;
    // an open or dashed path takes the second. Only the one a counting run
    // chose is made again. The path is turned as before either way (the
    // job's copy ends in the second orientation), and measured once at the
    // end; turns known to give it back as it was are left out.
    const bool choosing = closed && !m_dashed;
    std::vector<tvPoint>& a = m_outlineA;
    bool turned = false;
    const auto measured = [&](bool ok) {
        if (turned)
            p.calculateRange();
        return ok;
    };
    auto offset = [&](std::vector<tvPoint>& out) {
        if (!m_dashed && m_bladeOffset != 0)
            cGeometry::bladeOffset(out, m_bladeOffset, closed, kCornerThreshold);
    };
    // reversed: when asked, whether b holds the points of the path turned
    // around (before the blade offset), out's run backwards.
    auto build = [&](std::vector<tvPoint>& out, bool* reversed = nullptr) {
        if (!buildPoints(*this, frame, p, flattener, closed, out, reversed))
            return false;
        if (reversed && *reversed)
            b.assign(out.rbegin(), out.rend());
        offset(out);
        return true;
    };
    const tvRange metRange = p.getRange();

    // A kept choice whose two turns gave the path back as it was met (nodes
    // and range; both are in the key) needs neither turn: the path is its
    // second orientation already, and turned around it is the first, which
    // is the second run backwards where the flattener says so.
    bool takenAsMet = false;
    if (choosing && taken && taken->turnsBack) {
        const bool second = taken->second;
        bool reversible = false;
        if (!buildPoints(*this, frame, p, flattener, closed, b, second ? nullptr : &reversible))
            return measured(false);
        if (!second) {
            if (reversible) {
                a.assign(b.rbegin(), b.rend());
            } else {
                turned = p.turnWithoutRange(true);
                if (!buildPoints(*this, frame, p, flattener, closed, a))
                    return measured(false);
                turned = p.turnWithoutRange(false) || turned;
            }
        }
        std::vector<tvPoint>& kept = second ? b : a;
        offset(kept);
        takenAsMet = kept.size() == taken->points;
        // Otherwise not the outline the choice was made for: both
        // orientations after all.
        if (!takenAsMet)
            taken = nullptr;
    }

    // Whether the two turns below give the path back as it was met: its
    // nodes do when it ends on its start; its range is compared once it is
    // measured.
    const bool twoTurnsGiveItBack = choosing && !takenAsMet && endsOnStart(p);
    bool madeFirst = false;
    bool turnedFirst = false;
    bool turnedBack = false;
    bool turnedAgain = false;
    if (!takenAsMet) {
        turnedFirst = p.turnWithoutRange(true);
        turned = turnedFirst || turned;
        const bool takeFirst = choosing && taken && !taken->second;
        // With both orientations to make, the second is mostly the first run
        // backwards: a path that ends on its start, turned around, is
        // flattened into the same points in reverse order, where the
        // flattener says so.
        bool reversed = false;
        if (choosing && (!taken || takeFirst)) {
            if (!build(a, taken ? nullptr : &reversed))
                return measured(false);
            madeFirst = true;
            // A kept choice that does not fit the outline is not taken.
            if (takeFirst && taken->points != a.size())
                taken = nullptr;
        }
        turnedBack = p.turnWithoutRange(false);
        turned = turnedBack || turned;
        if (!(taken && takeFirst)) {
            if (reversed && turnedBack) {
                offset(b);
            } else if (!build(b)) {
                return measured(false);
            }
            if (choosing && taken && taken->points != b.size()) {
                // Not the outline the choice was made for: both orientations
                // after all (the first made from the path turned back).
                taken = nullptr;
                turnedAgain = true;
                turned = p.turnWithoutRange(true) || turned;
                if (!build(a))
                    return measured(false);
                madeFirst = true;
                turned = p.turnWithoutRange(false) || turned;
            }
        }
    }

    if (choosing) {
        if (taken) {
            if (taken->second) {
                startAt(b, taken->start);
            } else {
                startAt(a, taken->start);
                b.swap(a);
            }
            made = *taken;
        } else if (madeFirst) {
            std::size_t startB = kNoStart;
            std::size_t startA = kNoStart;
            const std::size_t pointsB = b.size();
            const std::size_t pointsA = a.size();
            const double bestB = leastStart(b, m_mainDirection, m_startCosts, startB);
            const double bestA = leastStart(a, m_mainDirection, m_startCosts, startA);
            // On equal costs the second orientation stays.
            made.second = !(bestB > bestA);
            if (made.second) {
                startAt(b, startB);
            } else {
                startAt(a, startA);
                b.swap(a);
            }
            made.points = made.second ? pointsB : pointsA;
            made.start = made.second ? startB : startA;
            made.turnsBack = twoTurnsGiveItBack && turnedFirst && turnedBack && !turnedAgain;
            ++m_outlinesChosen;
        }
        // Start in the middle of the first segment, so that the knife
        // meets its own start on a straight stretch, not at a corner.
        if (!m_usePerfectCut && b.size() >= 2) {
            const tvPoint middle = cTrelvic::interpolatePoint(tvPoint(0.5, 0.5), b[0], b[1]);
            b.insert(b.begin() + 1, middle);
            b.front().flags = PointCut;
            // One vertex later, the closing point following (as
            // rotateClosedForward does).
            b.erase(b.begin());
            b.push_back(b.front());
        }
    }
    if (closed && lap == 1)
        cGeometry::overcut(b, m_pathOverlap);
    // Dashes go straight to the clipper, a segment at a time; a lap cut
    // backwards has them all first, to walk them from the end.
    dashed = m_dashed && cGeometry::canDash(b, m_dashDown, m_dashUp);
    if (dashed && backwards)
        cGeometry::dash(b, m_dashDown, m_dashUp);
    if (backwards)
        std::reverse(b.begin(), b.end());
    if (dashed && backwards) {
        // A point's flag tells how the piece up to it is cut; walked the
        // other way that piece ends at the point before, which takes the flag.
        for (std::size_t i = b.size() - 1; i > 0; --i)
            b[i].flags = b[i - 1].flags;
        b.front().flags = PointMove;
    }
    measured(true);
    if (made.turnsBack) {
        const tvRange r = p.getRange();
        made.turnsBack = identical(r.min, metRange.min) && identical(r.max, metRange.max);
    }
    return true;
}

bool cCut::cutOutline(const cPath& p, std::span<const tvPoint> b, const tvRange& range, std::int64_t lap,
                      bool tight, bool dashed, bool backwards)
{
    // The perfect cut comes in from below the start point on its first lap.
    if (lap == m_laps && m_usePerfectCut && !tight && !b.empty()) {
        tvPoint to(b.front().x, b.front().y);
        tvPoint from(to.x, to.y - m_perfectCutLength);
        clipSegment(to, from, range);
    }

    CMYK_color color = p.getFill().set ? p.getFill() : p.getStroke();
    if (tight) {
        color.set = false;
        color.c = 255;
        color.m = color.y = color.k = 0;
    }
    if (dashed && !backwards)
        return cutDashes(b, range, color);
    if (m_counting && countInside(b, range, color))
        return true;
    for (std::size_t i = 1; i < b.size(); ++i) {
        if (i % kCancelCheckPoints == 0 && isCancelled())
            return false;
        clipPiece(b[i - 1], b[i], range, color);
    }
    return true;
}

bool cCut::countInside(std::span<const tvPoint> b, const tvRange& range, const CMYK_color& color)
{
    // Every piece that ends in the tile is cut whole, after a move to its
    // start when the knife is up: the clipper's count, without the clipper.
    for (std::size_t i = 1; i < b.size(); ++i)
        if (!(b[i].flags & PointMove) && !cTrelvic::isPointInRange(b[i], range))
            return false;
    if (b.size() > 1 && m_preview)
        m_currentColor = color;
    for (std::size_t i = 1; i < b.size(); ++i) {
        if (b[i].flags & PointMove) {
            m_penUp = true;
        } else {
            m_stepCount += m_penUp ? 2 : 1;
            m_penUp = false;
        }
    }
    // Where the moves land on the media: within the tile they lie in, placed
    // (a turned range's corners hold its points too).
    if (b.size() > 1) {
        for (const tvPoint& corner :
             {range.min, tvPoint(range.max.x, range.min.y), range.max, tvPoint(range.min.x, range.max.y)}) {
            const tvPoint at = applyRegistration(corner);
            noteReach(toMediaX(at.x), toMediaY(at.y));
        }
    }
    return true;
}

void cCut::clipPiece(const tvPoint& from, const tvPoint& to, const tvRange& range, const CMYK_color& color)
{
    if (m_preview)
        m_currentColor = color;
    if (to.flags & PointMove) {
        clipSegment();
        return;
    }
    // The clipper moves its points to the border crossings: it works on
    // copies, so that the next segment still starts where the path runs and
    // not where this one left the tile.
    tvPoint a = to;
    tvPoint b = from;
    clipSegment(a, b, range);
}

bool cCut::cutDashes(std::span<const tvPoint> points, const tvRange& range, const CMYK_color& color)
{
    // A segment clear of the tile (with room for blade-offset corners and
    // rounding) has no piece in it: its dashes are only counted through.
    const double margin = 1.0 + std::max(0.0, m_bladeOffset);
    const tvRange nearTile = grown(range, margin);
    auto clear = [&](const tvPoint& a, const tvPoint& b) {
        return std::max(a.x, b.x) < nearTile.min.x || std::min(a.x, b.x) > nearTile.max.x
               || std::max(a.y, b.y) < nearTile.min.y || std::min(a.y, b.y) > nearTile.max.y;
    };
    cDashWalk walk(m_dashDown, m_dashUp);
    tvPoint last;  // the point before, as the dashed list holds it
    bool started = false;
    std::size_t pieces = 0;
    auto piece = [&](const tvPoint& p) {
        if (started)
            clipPiece(last, p, range, color);
        last = p;
        started = true;
        return ++pieces % kCancelCheckPoints != 0 || !isCancelled();
    };
    if (!(points.front().flags & PointOvercut)) {
        tvPoint first(points.front().x, points.front().y);
        first.flags = PointMove;
        piece(first);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const tvPoint& cur = points[i];
        if (cur.flags & PointOvercut) {
            tvPoint p(cur.x, cur.y);
            p.flags = 0;
            if (!piece(p))
                return false;
            continue;
        }
        if (i + 1 == points.size())
            break;
        const tvPoint& next = points[i + 1];
        const double s = cGeometry::getDistance(cur, next);
        if (s == 0)
            continue;
        if (started && clear(cur, next)) {
            // Every piece of it would only lift the tool.
            if (!piece(walk.pass(cur, next, s)))
                return false;
            continue;
        }
        walk.start(cur, next, s);
        tvPoint p;
        while (walk.next(p))
            if (!piece(p))
                return false;
    }
    return true;
}

// --- the clipper ----------------------------------------------------------------------

void cCut::clipSegment()
{
    m_penUp = true;
}

void cCut::clipSegment(tvPoint& a, tvPoint& b, const tvRange& range)
{
    if (!isSegmentVisible(a, b, range)) {
        m_penUp = true;
        return;
    }
    if (m_penUp)
        clipMoveTo(a, b, range);
    m_penUp = clipLineTo(a, b, range);
    if (m_penUp) {
        a.x = b.x;
        a.y = b.y;
    }
}

bool cCut::isSegmentVisible(const tvPoint& a, const tvPoint& b, const tvRange& range) const
{
    // Most segments of a tile lie inside it: this part stays small enough
    // to be inlined where every segment passes.
    if (cTrelvic::isPointInRange(a, range) && cTrelvic::isPointInRange(b, range))
        return true;
    return reachesInto(a, b, range);
}

bool cCut::reachesInto(const tvPoint& a, const tvPoint& b, const tvRange& range)
{
    if (cTrelvic::isPointInRange(a, range)) {
        // Coming in from outside, it must reach into the range: a segment
        // that only touches the border (a weed line ending on the design's
        // edge) would drop the knife for a cut of no length.
        tvPoint p = b;
        clipToEntry(a, p, range);
        return distance(p, a) > kTolerance;
    }
    tvPoint p = b;
    const tvPoint q = a;
    if (clipToEntry(q, p, range) == 0)
        return false;
    clipToExit(q, p, range);
    return distance(p, b) > kTolerance;
}

int cCut::clipToEntry(const tvPoint& q, tvPoint& p, const tvRange& range)
{
    tvPoint hit[4];
    const int n = borderCrossings(hit, p, q, range);
    if (n == 1)
        p = hit[0];
    else if (n == 2)
        p = distance(hit[1], p) < distance(hit[0], p) ? hit[1] : hit[0];
    return n;
}

int cCut::clipToExit(const tvPoint& q, tvPoint& p, const tvRange& range)
{
    tvPoint hit[4];
    const int n = borderCrossings(hit, p, q, range);
    if (n == 1)
        p = hit[0];
    else if (n == 2)
        p = distance(hit[0], p) < kTolerance || distance(hit[1], p) > distance(hit[0], p) ? hit[1] : hit[0];
    return n;
}

void cCut::clipMoveTo(tvPoint& a, tvPoint& b, const tvRange& range)
{
    // Blade-offset corners just outside the tile still belong to it.
    const tvRange r = grown(range, m_bladeOffset);
    if (!cTrelvic::isPointInRange(b, r))
        clipToEntry(a, b, r);
    placedMove(b, false);
}

bool cCut::clipLineTo(tvPoint& a, tvPoint& b, const tvRange& range)
{
    const tvRange r = grown(range, m_bladeOffset);
    if (cTrelvic::isPointInRange(a, r)) {
        placedMove(a, true);
        b.x = a.x;
        b.y = a.y;
        return false;
    }
    clipToExit(a, b, r);
    placedMove(b, true);
    return true;
}

// A counting run works out where the move lands too: the job is refused
// before the port opens when it lands beyond the media.
void cCut::placedMove(const tvPoint& p, bool cutting)
{
    const tvPoint at = applyRegistration(p);
    const double x = toMediaX(at.x);
    const double y = toMediaY(at.y);
    if (cutting)
        lineTo(x, y);
    else
        moveTo(x, y);
}

// --- registration and media placement --------------------------------------------------

tvPoint cCut::applyRegistration(const tvPoint& p) const
{
    if (!m_registration.appliesMeasuredTransform())
        return p;
    const tvPoint o = m_contourCutRotationOrigin;
    const double angle = std::fmod(m_contourCutAngle, 360.0) / kDegreesPerRadian;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Row vectors: the factor multiplied last acts first, so the matrices go
    // in from the last step (back to the origin) to the first (to it).
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double back[9] = {1, 0, 0, 0, 1, 0, o.x, o.y, 1};
    const double scale[9] = {m_contourCutScale.x, 0, 0, 0, m_contourCutScale.y, 0, 0, 0, 1};
    const double rotate[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    const double there[9] = {1, 0, 0, 0, 1, 0, -o.x, -o.y, 1};
    cTrelvic::multiplyMatrix(m, back);
    cTrelvic::multiplyMatrix(m, scale);
    cTrelvic::multiplyMatrix(m, rotate);
    cTrelvic::multiplyMatrix(m, there);
    return tvPoint(p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]);
}

// A preview shows the outlines from the origin, so that it reads the
// design's own size; the cutter gets them where the tile's corner puts
// them (less than a device unit further on).
double cCut::toMediaX(double x) const
{
    const double lead = m_preview ? m_currentOutlineLead.x : 0.0;
    return x - m_currentTileRange.min.x - lead + getWeedMarginX(m_currentTile) + m_startOffset.x;
}

double cCut::toMediaY(double y) const
{
    const double lead = m_preview ? m_currentOutlineLead.y : 0.0;
    return y - m_currentTileRange.min.y - lead + getWeedMarginY(m_currentTile) + m_startOffset.y;
}

double cCut::getWeedMarginX(std::int64_t tile) const
{
    return getWeedMargin(tile, true);
}

double cCut::getWeedMarginY(std::int64_t tile) const
{
    return getWeedMargin(tile, false);
}

double cCut::getWeedMargin(std::int64_t tile, bool alongX) const
{
    if (!m_weedFrame)
        return 0;
    if (m_specialTiles)
        return m_weedFrameDistance;
    if (!m_tileSet)
        return 0;
    // The weed frame lies in front of the tiles at the design's minimum
    // side only.
    const int index = tile < 0 || tile > INT_MAX ? -1 : static_cast<int>(tile);
    const tvPoint tileMin = m_tileSet->getTileRange(index, 1, m_viewUpward, m_rotate90).min;
    const tvPoint designMin = getOutputRange().min;
    const double d = alongX ? tileMin.x - designMin.x : tileMin.y - designMin.y;
    return d > -kTolerance && d < kTolerance ? m_weedFrameDistance : 0;
}

} // namespace trv

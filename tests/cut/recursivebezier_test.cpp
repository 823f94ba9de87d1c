// Curve flattening: the polyline of a cubic for the cutter.
#include "cut/recursivebezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using trv::recursivebezier;
using trv::tvList;
using trv::tvPoint;

struct Cubic {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

std::vector<tvPoint> flatten(const Cubic& c, double scale)
{
    recursivebezier flattener;
    flattener.approximation_scale(scale);
    tvList<tvPoint> out;
    flattener.flatten(out, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
    return {out.begin(), out.end()};
}

tvPoint bezierAt(const Cubic& c, double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return tvPoint(a * c.x1 + b * c.x2 + d * c.x3 + e * c.x4, a * c.y1 + b * c.y2 + d * c.y3 + e * c.y4);
}

double distanceToSegment(const tvPoint& p, const tvPoint& a, const tvPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double k = dx * dx + dy * dy;
    double t = k > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / k : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double distanceToPolyline(const tvPoint& p, const std::vector<tvPoint>& line)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    return best;
}

// --- the reference table ------------------------------------------------

struct FlattenCase {
    const char* name;
    Cubic curve;
    double scale;
    std::size_t count;
    std::vector<tvPoint> exact;  // empty: only the count and the ends are checked
};

class FlattenTable : public ::testing::TestWithParam<FlattenCase> {};

TEST_P(FlattenTable, GivesTheKnownPolyline)
{
    const FlattenCase& c = GetParam();
    const std::vector<tvPoint> pts = flatten(c.curve, c.scale);
    ASSERT_EQ(pts.size(), c.count);
    EXPECT_EQ(pts.front(), tvPoint(c.curve.x1, c.curve.y1));
    EXPECT_EQ(pts.back(), tvPoint(c.curve.x4, c.curve.y4));
    for (std::size_t i = 0; i < c.exact.size(); ++i) {
        EXPECT_DOUBLE_EQ(pts[i].x, c.exact[i].x) << "point " << i;
        EXPECT_DOUBLE_EQ(pts[i].y, c.exact[i].y) << "point " << i;
    }
    for (const tvPoint& p : pts)
        EXPECT_EQ(p.flags, 0);
}

INSTANTIATE_TEST_SUITE_P(Curves, FlattenTable, ::testing::Values(
    // Controls on the chord between the ends: the chord covers the curve.
    FlattenCase{"StraightControlsOnChord", {0, 0, 10, 0, 20, 0, 30, 0}, 10, 2, {{0, 0}, {30, 0}}},
    // Start point, the second control from the collinear case, end point.
    FlattenCase{"FourEqualPoints", {5, 5, 5, 5, 5, 5, 5, 5}, 10, 3, {{5, 5}, {5, 5}, {5, 5}}},
    // Collinear controls beyond the ends: the turning points are found by
    // splitting; the values are exact in binary.
    FlattenCase{"CollinearControlsOutside", {0, 0, 40, 0, -10, 0, 30, 0}, 10, 4,
                {{0, 0}, {16.676025390625, 0}, {13.323974609375, 0}, {30, 0}}},
    FlattenCase{"ArchScale10", {0, 0, 0, 10, 10, 10, 10, 0}, 10, 34, {}},
    FlattenCase{"ArchScale1", {0, 0, 0, 10, 10, 10, 10, 0}, 1, 10, {}},
    FlattenCase{"QuarterCircleR100", {100, 0, 100, 55.22847498, 55.22847498, 100, 0, 100}, 10, 66, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flatten, QuarterCircleStaysWithinToleranceInCurveOrder)
{
    const std::vector<tvPoint> pts = flatten({100, 0, 100, 55.22847498, 55.22847498, 100, 0, 100}, 10);
    ASSERT_EQ(pts.size(), 66u);
    double previousAngle = -1;
    for (const tvPoint& p : pts) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 100.0, 0.03) << p.x << ", " << p.y;
        const double angle = std::atan2(p.y, p.x);
        EXPECT_GT(angle, previousAngle);
        previousAngle = angle;
    }
}

TEST(Flatten, AppendsToTheCallersListSoCurvesInARowRepeatTheirJoint)
{
    recursivebezier flattener;
    flattener.approximation_scale(10);
    tvList<tvPoint> out;
    out.push_back(tvPoint(-1, -1));
    flattener.flatten(out, 0, 0, 10, 0, 20, 0, 30, 0);
    flattener.flatten(out, 30, 0, 30, 10, 30, 20, 30, 30);
    const std::vector<tvPoint> pts(out.begin(), out.end());
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[0], tvPoint(-1, -1));
    EXPECT_EQ(pts[2], tvPoint(30, 0));
    EXPECT_EQ(pts[3], tvPoint(30, 0));
}

// --- properties of random curves ----------------------------------------

class FlattenRandom : public ::testing::TestWithParam<unsigned> {};

// The polyline follows the curve within the tolerance (0.05 mm at scale 10,
// doubled for the distance between a flat piece's chord and its midpoint
// control), both ways round, and needs few points.
TEST_P(FlattenRandom, PolylineFollowsCurveWithinTolerance)
{
    std::mt19937 rng(GetParam());
    std::uniform_real_distribution<double> coord(-200, 200);
    for (int n = 0; n < 20; ++n) {
        const Cubic c{coord(rng), coord(rng), coord(rng), coord(rng),
                      coord(rng), coord(rng), coord(rng), coord(rng)};
        const std::vector<tvPoint> pts = flatten(c, 10);
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LT(pts.size(), 2000u);
        for (int i = 0; i <= 400; ++i) {
            const tvPoint q = bezierAt(c, i / 400.0);
            ASSERT_LE(distanceToPolyline(q, pts), 0.1) << "curve " << n << " at t = " << i / 400.0;
        }
        std::vector<tvPoint> dense;
        for (int i = 0; i <= 4000; ++i)
            dense.push_back(bezierAt(c, i / 4000.0));
        for (const tvPoint& p : pts)
            ASSERT_LE(distanceToPolyline(p, dense), 0.1) << "curve " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FlattenRandom, ::testing::Values(1u, 2u, 3u, 4u));

// --- run backwards ------------------------------------------------------

// The curve's points, and whether the flattener says the curve run
// backwards gives them in reverse order.
std::vector<tvPoint> flattenTelling(const Cubic& c, bool& mirrors)
{
    recursivebezier flattener;
    flattener.approximation_scale(10);
    flattener.check_mirror(true);
    std::vector<tvPoint> out;
    flattener.flatten(out, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
    mirrors = flattener.mirrors();
    return out;
}

Cubic backwards(const Cubic& c)
{
    return {c.x4, c.y4, c.x3, c.y3, c.x2, c.y2, c.x1, c.y1};
}

// Bit for bit (0.0 and -0.0 differ).
bool isReverse(const std::vector<tvPoint>& a, const std::vector<tvPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const tvPoint& p = a[i];
        const tvPoint& q = b[b.size() - 1 - i];
        if (std::memcmp(&p.x, &q.x, sizeof p.x) != 0 || std::memcmp(&p.y, &q.y, sizeof p.y) != 0)
            return false;
    }
    return true;
}

// Wherever the flattener says so, a curve run backwards gives its points in
// reverse order, bit for bit (the cut makes a closed path's other
// orientation from that). Curves whose control points lie a hair from the
// tolerance off their chord, turned by random angles: the flatness tests
// from the two ends disagree on some of them, which then really flatten
// otherwise backwards, and each of those is told. Random curves beside them.
TEST(FlattenBackwards, IsTheReverseWhereverTheFlattenerSaysSo)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    int told = 0;
    int reversed = 0;
    for (int n = 0; n < 30000; ++n) {
        Cubic c{};
        if (n % 3 == 2) {
            std::uniform_real_distribution<double> coord(-200, 200);
            c = {coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng)};
        } else {
            const double angle = unit(rng) * 2 * M_PI;
            const double length = 1 + 20 * unit(rng);
            const double a = unit(rng) * length;
            const double b = unit(rng) * length;
            const double h = 0.025 * (1 + (unit(rng) - 0.5) * 1e-13);
            const double ox = 100 * unit(rng);
            const double oy = 100 * unit(rng);
            const double cs = std::cos(angle);
            const double sn = std::sin(angle);
            auto x = [&](double u, double v) { return ox + cs * u - sn * v; };
            auto y = [&](double u, double v) { return oy + sn * u + cs * v; };
            c = {x(0, 0), y(0, 0), x(a, h), y(a, h), x(b, h), y(b, h), x(length, 0), y(length, 0)};
        }
        bool mirrors = false;
        const std::vector<tvPoint> forth = flattenTelling(c, mirrors);
        bool ignored = false;
        const std::vector<tvPoint> back = flattenTelling(backwards(c), ignored);
        if (mirrors) {
            ASSERT_TRUE(isReverse(forth, back)) << "curve " << n;
            ++reversed;
        } else {
            ++told;
        }
    }
    EXPECT_GT(told, 50);
    EXPECT_GT(reversed, 25000);
}

struct BackwardsCase {
    const char* name;
    Cubic curve;
    bool mirrors;
};

void PrintTo(const BackwardsCase& c, std::ostream* os) { *os << c.name; }

class FlattenBackwardsTable : public ::testing::TestWithParam<BackwardsCase> {};

// What the flattener tells of curves it cannot vouch for: a near tie that
// flattens into 3 points one way and 4 the other, collinear controls
// (projected from one end), a curve cut short by the piece limit (its last
// pieces are the first backwards), a NaN curve.
TEST_P(FlattenBackwardsTable, IsTold)
{
    const BackwardsCase& c = GetParam();
    bool mirrors = !c.mirrors;
    const std::vector<tvPoint> forth = flattenTelling(c.curve, mirrors);
    EXPECT_EQ(mirrors, c.mirrors);
    if (c.mirrors) {
        bool ignored = false;
        EXPECT_TRUE(isReverse(forth, flattenTelling(backwards(c.curve), ignored)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, FlattenBackwardsTable,
    ::testing::Values(
        BackwardsCase{"QuarterCircle", {100, 0, 100, 55.22847498, 55.22847498, 100, 0, 100}, true},
        BackwardsCase{"NearTie",
                      {70.399100058827059, 40.962085546870036, 70.529516456181597, 41.17233014197533,
                       73.97011545471311, 45.638243274430216, 74.475164225585701, 46.252835354919611},
                      false},
        BackwardsCase{"CollinearControls", {0, 0, 40, 0, -10, 0, 30, 0}, false},
        BackwardsCase{"PieceLimit", {0, 0, 0, 1e30, 1e30, 1e30, 1e30, 0}, false},
        BackwardsCase{"NaN", {0, 0, std::numeric_limits<double>::quiet_NaN(), 1, 2, 2, 3, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- hostile input ------------------------------------------------------

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct HostileCase {
    const char* name;
    Cubic curve;
};

class FlattenHostile : public ::testing::TestWithParam<HostileCase> {};

// Comparisons with NaN are never true, so such a curve was never flat and
// was split into 2^33 pieces: a hang. Now only the ends are appended.
TEST_P(FlattenHostile, NonFiniteCurveGivesItsEndsOnly)
{
    const HostileCase& c = GetParam();
    const std::vector<tvPoint> pts = flatten(c.curve, 10);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_TRUE(pts[0].x == c.curve.x1 || std::isnan(pts[0].x));
    EXPECT_TRUE(pts[1].y == c.curve.y4 || std::isnan(pts[1].y));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FlattenHostile, ::testing::Values(
    HostileCase{"NaNControl", {0, 0, kNaN, 10, 10, 10, 10, 0}},
    HostileCase{"NaNEnd", {0, 0, 0, 10, 10, 10, 10, kNaN}},
    HostileCase{"InfiniteControl", {0, 0, 0, kInf, 10, 10, 10, 0}},
    HostileCase{"NegativeInfiniteStart", {-kInf, 0, 0, 10, 10, 10, 10, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A curve far too large to become flat by level 32 used to be split into
// 2^33 pieces; the piece budget bounds the work and the output.
TEST(Flatten, AbsurdlyLargeCurveIsBounded)
{
    const std::vector<tvPoint> pts = flatten({0, 0, 0, 1e30, 1e30, 1e30, 1e30, 0}, 10);
    EXPECT_GE(pts.size(), 2u);
    EXPECT_LE(pts.size(), recursivebezier::kMaxPieces + 2);
    EXPECT_EQ(pts.back(), tvPoint(1e30, 0));
}

class FlattenBadScale : public ::testing::TestWithParam<double> {};

// A scale without a usable tolerance is ignored: NaN or an infinite scale
// would leave no piece ever flat.
TEST_P(FlattenBadScale, IsIgnored)
{
    recursivebezier flattener;
    flattener.approximation_scale(10);
    flattener.approximation_scale(GetParam());
    EXPECT_EQ(flattener.approximation_scale(), 10);
    tvList<tvPoint> out;
    flattener.flatten(out, 0, 0, 0, 10, 10, 10, 10, 0);
    EXPECT_EQ(out.size(), 34u);
}

INSTANTIATE_TEST_SUITE_P(Scales, FlattenBadScale,
                         ::testing::Values(kNaN, kInf, -kInf, 0.0, -10.0, 1e200));

} // namespace

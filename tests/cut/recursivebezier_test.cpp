// Curve flattening: the polyline of a cubic for the cutter.
#include "cut/recursivebezier.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Blade offset: the holder path of a drag knife.
#include "cut/geometry.h"
#include "cut/point_flags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using trv::cGeometry;
using trv::tvList;
using trv::tvPoint;

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

tvPoint pt(double x, double y, std::int64_t flags = 0)
{
    tvPoint p(x, y);
    p.flags = flags;
    return p;
}

std::vector<tvPoint> offsetOf(const std::vector<tvPoint>& in, double offset, bool closed,
                              double threshold = 30.0)
{
    tvList<tvPoint> list(in.begin(), in.end());
    cGeometry::bladeOffset(list, offset, closed, threshold);
    return {list.begin(), list.end()};
}

double dist(const tvPoint& a, const tvPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// --- the square of reference ----------------------------------------------

TEST(BladeOffset, ClosedSquareGivesTheKnownHolderPath)
{
    const std::vector<tvPoint> out =
        offsetOf({pt(0, 0), pt(20, 0), pt(20, 20), pt(0, 20), pt(0, 0)}, 0.25, true);
    ASSERT_EQ(out.size(), 21u);
    // The first corner: P1, three arc points, P2.
    const std::vector<tvPoint> first = {pt(0, -0.25), pt(0.1263, -0.2158), pt(0.2179, -0.1225),
                                        pt(0.25, 0.0044), pt(0.25, 0)};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(out[i].x, first[i].x, 1e-4) << "point " << i;
        EXPECT_NEAR(out[i].y, first[i].y, 1e-4) << "point " << i;
    }
    EXPECT_EQ(out[0].flags, trv::PointBladeOffset);
    EXPECT_EQ(out[1].flags, trv::PointBladeOffset);
    EXPECT_EQ(out[4].flags, 0);
    // The closing point's P1 and a copy of the start, both the start's
    // run-past point.
    EXPECT_NEAR(out[19].x, 0, 1e-12);
    EXPECT_NEAR(out[19].y, -0.25, 1e-12);
    EXPECT_EQ(out[20], out[0]);
}

// --- corners ------------------------------------------------------------

struct CornerCase {
    const char* name;
    double degrees;  // counter-clockwise turn
    bool corner;
};

class IsCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(IsCorner, AtThreshold30)
{
    EXPECT_EQ(cGeometry::isCorner(GetParam().degrees * kPi / 180, 30.0), GetParam().corner);
}

INSTANTIATE_TEST_SUITE_P(Turns, IsCorner, ::testing::Values(
    CornerCase{"Straight", 0, true},
    CornerCase{"TinyCounterClockwise", 0.00005, true},
    CornerCase{"TinyClockwise", -0.00005, false},
    CornerCase{"Gentle", 10, false},
    CornerCase{"GentleClockwise", -10, false},
    CornerCase{"JustBelowThreshold", 29.9, false},
    CornerCase{"JustAboveThreshold", 30.1, true},
    CornerCase{"SharpClockwise", -45, true},
    CornerCase{"Reversal", 180, true},
    CornerCase{"FullTurnLess10", 350, false},
    CornerCase{"NaN", kNaN, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An open line with one turn in the middle, long enough (diagonal above 5 mm)
// that only the turn decides. At 0.25 mm offset the chord P1-P2 reaches
// offset - 0.025 at about 53.5 degrees: below, the blade swings round by
// itself (P1, P2); above, it is guided round the arc.
struct ArcCase {
    const char* name;
    double degrees;
    bool arc;
};

class CornerArc : public ::testing::TestWithParam<ArcCase> {};

TEST_P(CornerArc, ArcOnlyForSharpEnoughTurns)
{
    // The first segment points a little clockwise of +x, so the start is no
    // corner; the corner's turn is the case's angle.
    const double in = std::atan2(-0.5, 20.0);
    const double a = in + GetParam().degrees * kPi / 180;
    const tvPoint start = pt(0, 0.5);
    const tvPoint corner = pt(20, 0);
    const tvPoint end = pt(20 + 20 * std::cos(a), 20 * std::sin(a));
    const std::vector<tvPoint> out = offsetOf({start, corner, end}, 0.25, false);
    // Start and end stay; the corner gives P1, arc points, P2.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.front(), start);
    EXPECT_EQ(out.back(), end);
    const std::size_t arcPoints = out.size() - 4;
    if (GetParam().arc) {
        EXPECT_GE(arcPoints, 1u);
        EXPECT_LE(arcPoints, 3u);
    } else {
        EXPECT_EQ(arcPoints, 0u);
    }
    // Run past along the incoming segment, leave along the outgoing one.
    EXPECT_NEAR(out[1].x, 20 + 0.25 * std::cos(in), 1e-12);
    EXPECT_NEAR(out[1].y, 0.25 * std::sin(in), 1e-12);
    EXPECT_NEAR(out[out.size() - 2].x, 20 + 0.25 * std::cos(a), 1e-12);
    EXPECT_NEAR(out[out.size() - 2].y, 0.25 * std::sin(a), 1e-12);
    for (std::size_t i = 1; i + 1 < out.size(); ++i)
        EXPECT_NEAR(dist(out[i], corner), 0.25, 1e-9) << "point " << i;
}

INSTANTIATE_TEST_SUITE_P(Turns, CornerArc, ::testing::Values(
    ArcCase{"Left45", 45, false},
    ArcCase{"Right45", -45, false},
    ArcCase{"Left50", 50, false},
    ArcCase{"Left55", 55, true},
    ArcCase{"Right55", -55, true},
    ArcCase{"Left90", 90, true},
    ArcCase{"Right135", -135, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BladeOffset, GentleTurnsOfALargePathStayAsTheyAre)
{
    const std::vector<tvPoint> in = {pt(0, 0), pt(10, 1), pt(20, 3), pt(30, 6)};
    EXPECT_EQ(offsetOf(in, 0.25, false), in);
}

TEST(BladeOffset, SmallPathTreatsEveryPointAsACorner)
{
    // Diagonal below 5 mm: even the gentle turns get run-past points. Each
    // point but the last gives P1 and P2 (turns too small for an arc); the
    // start, as a corner, is moved on along its first segment.
    const std::vector<tvPoint> out = offsetOf({pt(0, 0), pt(1, 0.1), pt(2, 0.3), pt(3, 0.6)}, 0.25, false);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_NEAR(dist(out[0], pt(0, 0)), 0.25, 1e-12);
    EXPECT_EQ(out[0].flags, trv::PointBladeOffset);
    EXPECT_EQ(out[1], out[0]);
    EXPECT_NEAR(dist(out[2], pt(1, 0.1)), 0.25, 1e-12);
    EXPECT_EQ(out.back(), pt(3, 0.6));
}

TEST(BladeOffset, CollinearPointPassesOnByTheOffset)
{
    // A turn of 0 counts as a corner; P1 and P2 coincide, so there is no arc
    // and the holder passes the point shifted along the line. (The line runs
    // a little clockwise of +x so that its start is no corner.)
    const std::vector<tvPoint> out = offsetOf({pt(0, 1), pt(10, 0), pt(20, -1)}, 0.25, false);
    ASSERT_EQ(out.size(), 4u);
    const double l = std::sqrt(101.0);
    EXPECT_EQ(out[0], pt(0, 1));
    EXPECT_NEAR(out[1].x, 10 + 0.25 * 10 / l, 1e-12);
    EXPECT_NEAR(out[1].y, -0.25 / l, 1e-12);
    EXPECT_EQ(out[2], out[1]);
    EXPECT_EQ(out[1].flags, trv::PointBladeOffset);
    EXPECT_EQ(out[2].flags, 0);
    EXPECT_EQ(out[3], pt(20, -1));
}

TEST(BladeOffset, OpenStartMovesOnOnlyWhenItCountsAsACorner)
{
    // The start's incoming direction is +x: a first segment within 30
    // degrees of it keeps the start; one pointing up moves it by the offset.
    EXPECT_EQ(offsetOf({pt(0, 0), pt(20, 5), pt(40, 5)}, 0.25, false).front(), pt(0, 0));
    const std::vector<tvPoint> up = offsetOf({pt(0, 0), pt(0, 20), pt(1, 40)}, 0.25, false);
    EXPECT_NEAR(up.front().x, 0, 1e-12);
    EXPECT_NEAR(up.front().y, 0.25, 1e-12);
    EXPECT_EQ(up.back(), pt(1, 40));
}

TEST(BladeOffset, OpenEndRunsPastWhenFlaggedAndTheStartWasACorner)
{
    const std::vector<tvPoint> out =
        offsetOf({pt(0, 0), pt(0, 20), pt(0, 40, trv::PointCorner)}, 0.25, false);
    EXPECT_NEAR(out.back().x, 0, 1e-12);
    EXPECT_NEAR(out.back().y, 40.25, 1e-12);
    EXPECT_EQ(out.back().flags, trv::PointCorner | trv::PointBladeOffset);
}

// --- properties of random polygons ----------------------------------------

struct PolygonCase {
    const char* name;
    unsigned seed;
    bool concave;
    bool clockwise;
    double offset;
};

std::vector<tvPoint> randomPolygon(const PolygonCase& c)
{
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 5 + static_cast<int>(unit(rng) * 20);
    std::vector<tvPoint> v;
    for (int i = 0; i < n; ++i) {
        double a = (i + 0.1 + 0.8 * unit(rng)) * 2 * kPi / n;
        if (c.clockwise)
            a = -a;
        // A concave star alternates inner and outer radii.
        const double r = c.concave ? (i % 2 ? 15 + 10 * unit(rng) : 40 + 20 * unit(rng)) : 50;
        v.push_back(pt(100 + r * std::cos(a), 100 + r * std::sin(a)));
    }
    v.push_back(v.front());
    return v;
}

double distanceToSegment(const tvPoint& p, const tvPoint& a, const tvPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double k = dx * dx + dy * dy;
    const double t = k > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / k, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class BladeOffsetPolygon : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(BladeOffsetPolygon, HolderPathKeepsToTheOffset)
{
    const PolygonCase& c = GetParam();
    const std::vector<tvPoint> in = randomPolygon(c);
    const std::vector<tvPoint> out = offsetOf(in, c.offset, true);
    const double eps = 1e-9;

    ASSERT_LE(out.size(), 5 * in.size());
    // Every holder point lies within the offset of the outline.
    for (const tvPoint& q : out) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i + 1 < in.size(); ++i)
            best = std::min(best, distanceToSegment(q, in[i], in[i + 1]));
        EXPECT_LE(best, c.offset + eps);
    }

    // Each run of blade-offset points starts with a run-past point: the
    // offset beyond an outline point along its incoming segment. The arc
    // points after it lie at the offset from that corner, and the run ends
    // with P2, the offset along the outgoing segment. Everything else is an
    // outline point kept as it is.
    const std::size_t n = in.size();
    auto unit = [](const tvPoint& a, const tvPoint& b) {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return tvPoint((b.x - a.x) / l, (b.y - a.y) / l);
    };
    std::size_t corners = 0;
    for (std::size_t k = 0; k < out.size();) {
        if (!(out[k].flags & trv::PointBladeOffset)) {
            bool kept = false;
            for (const tvPoint& p : in)
                kept = kept || p == out[k];
            EXPECT_TRUE(kept) << "output point " << k << " is neither kept nor made by the offset";
            ++k;
            continue;
        }
        std::size_t corner = n;
        for (std::size_t i = 0; i < n && corner == n; ++i) {
            const tvPoint& prev = i > 0 ? in[i - 1] : in[n - 2];
            const tvPoint u = unit(prev, in[i]);
            if (dist(out[k], pt(in[i].x + c.offset * u.x, in[i].y + c.offset * u.y)) < eps)
                corner = i;
        }
        ASSERT_LT(corner, n) << "blade-offset point " << k << " is no run-past point";
        ++corners;
        const tvPoint centre = in[corner];
        std::size_t j = k + 1;
        for (; j < out.size() && (out[j].flags & trv::PointBladeOffset) && j - k <= 3; ++j)
            EXPECT_NEAR(dist(out[j], centre), c.offset, eps) << "arc point " << j;
        if (corner + 1 == n || j == out.size())
            break;  // the closing corner ends on the start, not on a P2
        ASSERT_LE(j - k, 4u) << "more than three arc points";
        const tvPoint u = unit(centre, in[corner + 1]);
        EXPECT_LT(dist(out[j], pt(centre.x + c.offset * u.x, centre.y + c.offset * u.y)), eps)
            << "P2 of corner " << corner;
        k = j + 1;
    }
    EXPECT_GT(corners, 0u);
}

INSTANTIATE_TEST_SUITE_P(Polygons, BladeOffsetPolygon, ::testing::Values(
    PolygonCase{"ConvexCcw", 11, false, false, 0.25},
    PolygonCase{"ConvexCw", 12, false, true, 0.25},
    PolygonCase{"ConcaveCcw", 13, true, false, 0.25},
    PolygonCase{"ConcaveCw", 14, true, true, 0.25},
    PolygonCase{"ConcaveCcwLargeOffset", 15, true, false, 1.0},
    PolygonCase{"ConcaveCwSmallOffset", 16, true, true, 0.05}),
    [](const auto& info) { return std::string(info.param.name); });

// --- degenerate and hostile input -------------------------------------------

struct DegenerateCase {
    const char* name;
    std::vector<tvPoint> points;
    bool closed;
    double offset;
};

class BladeOffsetDegenerate : public ::testing::TestWithParam<DegenerateCase> {};

// Ends with a bounded result; with no direction to work with (a single
// point) or no usable offset the list stays as it was.
TEST_P(BladeOffsetDegenerate, EndsWithBoundedResult)
{
    const DegenerateCase& c = GetParam();
    const std::vector<tvPoint> out = offsetOf(c.points, c.offset, c.closed);
    EXPECT_LE(out.size(), 5 * c.points.size());
    if (c.points.size() < 2 || !std::isfinite(c.offset)) {
        ASSERT_EQ(out.size(), c.points.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(out[i] == c.points[i] || std::isnan(out[i].x));
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BladeOffsetDegenerate, ::testing::Values(
    DegenerateCase{"Empty", {}, true, 0.25},
    DegenerateCase{"OnePointClosed", {pt(1, 1)}, true, 0.25},
    DegenerateCase{"OnePointOpen", {pt(1, 1, trv::PointCorner)}, false, 0.25},
    DegenerateCase{"TwoCoincidentClosed", {pt(1, 1), pt(1, 1)}, true, 0.25},
    DegenerateCase{"ZeroLengthClosed", {pt(3, 3), pt(3, 3), pt(3, 3), pt(3, 3)}, true, 0.02},
    DegenerateCase{"RepeatedPointsInSquare",
                   {pt(0, 0), pt(20, 0), pt(20, 0), pt(20, 20), pt(0, 20), pt(0, 0)}, true, 0.25},
    DegenerateCase{"NaNPoint", {pt(0, 0), pt(kNaN, 5), pt(20, 20), pt(0, 0)}, true, 0.25},
    DegenerateCase{"InfinitePoint",
                   {pt(0, 0), pt(std::numeric_limits<double>::infinity(), 5), pt(20, 20), pt(0, 0)}, true, 0.25},
    DegenerateCase{"NaNOffset", {pt(0, 0), pt(20, 0), pt(20, 20), pt(0, 0)}, true, kNaN},
    DegenerateCase{"InfiniteOffset", {pt(0, 0), pt(20, 0), pt(20, 20), pt(0, 0)}, false,
                   std::numeric_limits<double>::infinity()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BladeOffset, RepeatedPointsAddNoNaN)
{
    // A zero-length segment gives a zero direction: P1 or P2 fall on the
    // point itself rather than becoming NaN.
    const std::vector<tvPoint> out =
        offsetOf({pt(0, 0), pt(20, 0), pt(20, 0), pt(20, 20), pt(0, 20), pt(0, 0)}, 0.25, true);
    for (const tvPoint& p : out) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
}

TEST(AddArc, TurnsTheShortWayInAtMostThreePoints)
{
    // Centre at the origin, radius 1, from 350 degrees to 80 degrees: the
    // short way is counter-clockwise through 0.
    tvList<tvPoint> out;
    const tvPoint c = pt(0, 0);
    const tvPoint p1 = pt(std::cos(-10 * kPi / 180), std::sin(-10 * kPi / 180), 0x4);
    const tvPoint p2 = pt(std::cos(80 * kPi / 180), std::sin(80 * kPi / 180));
    cGeometry::addArc(out, -10, 80, 1.0, p1, p2, c);
    ASSERT_EQ(out.size(), 3u);
    double previous = -10;
    for (const tvPoint& q : out) {
        EXPECT_NEAR(std::hypot(q.x, q.y), 1.0, 1e-12);
        EXPECT_EQ(q.flags, 0x4 | trv::PointBladeOffset);
        const double a = std::atan2(q.y, q.x) * 180 / kPi;
        EXPECT_GT(a, previous);
        previous = a;
    }
    EXPECT_NEAR(previous, 80, 1.0);
}

} // namespace

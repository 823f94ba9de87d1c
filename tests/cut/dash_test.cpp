// Dashes: a dashed path becomes alternating cut and tool-up pieces.
#include "cut/geometry.h"
#include "cut/point_flags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <limits>
#include <string>
#include <vector>

namespace {

using trv::cGeometry;
using trv::tvList;
using trv::tvPoint;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

tvPoint pt(double x, double y, std::int64_t flags = 0)
{
    tvPoint p(x, y);
    p.flags = flags;
    return p;
}

std::vector<tvPoint> dashed(const std::vector<tvPoint>& in, double down, double up)
{
    tvList<tvPoint> list(in.begin(), in.end());
    cGeometry::dash(list, down, up);
    return {list.begin(), list.end()};
}

bool isMove(const tvPoint& p)
{
    return (p.flags & trv::PointMove) != 0;
}

TEST(Dash, LineOfTenGivesTheKnownPieces)
{
    // Piece ends fall on the first 0.001 mm step whose sum reaches the length.
    const std::vector<tvPoint> out = dashed({pt(0, 0), pt(10, 0)}, 2, 1);
    const std::vector<std::pair<double, bool>> expected = {
        {0, true}, {2.001, false}, {3.001, true}, {5.002, false},
        {6.002, true}, {8.003, false}, {9.003, true}, {10, false}};
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].x, expected[i].first, 1e-9) << "point " << i;
        EXPECT_EQ(out[i].y, 0);
        EXPECT_EQ(isMove(out[i]), expected[i].second) << "point " << i;
    }
}

TEST(Dash, PiecesAlternateWithTheirLengthsAcrossCorners)
{
    // An L of two 50 mm legs: the dash carries on round the corner, so
    // between the piece ends the path length alternates down and up (within
    // two steps), whatever the segment boundaries.
    const std::vector<tvPoint> out = dashed({pt(0, 0), pt(50, 0), pt(50, 50)}, 3, 1.5);
    auto along = [](const tvPoint& p) { return p.y > 0 ? 50 + p.y : p.x; };
    std::vector<double> ends;  // path positions where the tool changes state
    for (std::size_t i = 1; i < out.size(); ++i)
        if (isMove(out[i]) != isMove(out[i - 1]) || i == 1)
            ends.push_back(along(out[i - 1]));
    ASSERT_GT(ends.size(), 20u);
    for (std::size_t i = 1; i + 1 < ends.size(); ++i) {
        const double expected = i % 2 ? 3 : 1.5;
        EXPECT_NEAR(ends[i] - ends[i - 1], expected, 0.002) << "piece " << i;
    }
    EXPECT_EQ(out.back(), pt(50, 50));
}

TEST(Dash, OvercutPointsAreAlwaysCutTo)
{
    const std::vector<tvPoint> out =
        dashed({pt(0, 0), pt(10, 0), pt(12, 0, trv::PointOvercut), pt(13, 0, trv::PointOvercut)}, 2, 1);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[out.size() - 2], pt(12, 0));
    EXPECT_EQ(out.back(), pt(13, 0));
    EXPECT_FALSE(isMove(out[out.size() - 2]));
    EXPECT_FALSE(isMove(out.back()));
}

TEST(Dash, RepeatedPointsAddNothing)
{
    // A zero-length segment has no direction; it used to give NaN points.
    const std::vector<tvPoint> out = dashed({pt(0, 0), pt(5, 0), pt(5, 0), pt(10, 0)}, 2, 1);
    const std::vector<tvPoint> plain = dashed({pt(0, 0), pt(5, 0), pt(10, 0)}, 2, 1);
    ASSERT_EQ(out.size(), plain.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i], plain[i]) << "point " << i;
        EXPECT_EQ(out[i].flags, plain[i].flags) << "point " << i;
    }
}

struct UnchangedCase {
    const char* name;
    std::vector<tvPoint> points;
    double down;
    double up;
};

class DashUnchanged : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(DashUnchanged, LeavesTheListAsItWas)
{
    const UnchangedCase& c = GetParam();
    const std::vector<tvPoint> out = dashed(c.points, c.down, c.up);
    ASSERT_EQ(out.size(), c.points.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_TRUE(out[i] == c.points[i] || std::isnan(c.points[i].x)) << "point " << i;
        EXPECT_EQ(out[i].flags, c.points[i].flags);
    }
}

const std::vector<tvPoint> kLine = {pt(0, 0), pt(10, 0)};

INSTANTIATE_TEST_SUITE_P(Inputs, DashUnchanged, ::testing::Values(
    UnchangedCase{"DownZero", kLine, 0, 1},
    UnchangedCase{"UpZero", kLine, 2, 0},
    // Negative lengths would end a piece at every 0.001 mm step.
    UnchangedCase{"DownNegative", kLine, -2, 1},
    UnchangedCase{"UpNaN", kLine, 2, kNaN},
    UnchangedCase{"DownInfinite", kLine, kInf, 1},
    UnchangedCase{"Empty", {}, 2, 1},
    // A thousand steps per millimetre: a non-finite segment would never end,
    // and one of kilometres would take hours.
    UnchangedCase{"NaNPoint", {pt(0, 0), pt(kNaN, 0), pt(10, 0)}, 2, 1},
    UnchangedCase{"InfinitePoint", {pt(0, 0), pt(kInf, 0)}, 2, 1},
    UnchangedCase{"FarTooLong", {pt(0, 0), pt(1e12, 0)}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The dash as a walk of 0.001 mm steps, one at a time: what the cutter has
// always been sent. The walk by segments must give the same points, bit for
// bit.
std::vector<tvPoint> stepByStep(const std::vector<tvPoint>& in, double down, double up)
{
    std::vector<tvPoint> out;
    bool cutting = true;
    double acc = 0;
    std::int64_t flags = 0;
    auto emit = [&](double x, double y) { out.push_back(pt(x, y, flags)); };
    if (!(in.front().flags & trv::PointOvercut)) {
        flags |= trv::PointMove;
        emit(in.front().x, in.front().y);
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
        const tvPoint& cur = in[i];
        if (cur.flags & trv::PointOvercut) {
            flags &= ~std::int64_t(trv::PointMove);
            emit(cur.x, cur.y);
            continue;
        }
        if (i + 1 == in.size())
            break;
        const tvPoint& next = in[i + 1];
        const double s = cGeometry::getDistance(cur, next);
        if (s == 0)
            continue;
        const double dx = next.x - cur.x;
        const double dy = next.y - cur.y;
        double d = 0;
        do {
            if (cutting) {
                if (acc >= down) {
                    flags &= ~std::int64_t(trv::PointMove);
                    emit(cur.x + d * dx / s, cur.y + d * dy / s);
                    acc = 0;
                    cutting = false;
                }
            } else if (acc >= up) {
                flags |= trv::PointMove;
                emit(cur.x + d * dx / s, cur.y + d * dy / s);
                acc = 0;
                cutting = true;
            }
            d += cGeometry::kDashStep;
            acc += cGeometry::kDashStep;
        } while (d < s);
        flags = cutting ? 0 : std::int64_t(trv::PointMove);
        emit(cur.x + s * dx / s, cur.y + s * dy / s);
    }
    return out;
}

// A zig-zag of n segments of random lengths between lo and hi mm.
std::vector<tvPoint> zigzag(int n, double lo, double hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> length(lo, hi);
    std::uniform_real_distribution<double> turn(0, 6.283185307179586);
    std::vector<tvPoint> v{pt(0, 0)};
    for (int i = 0; i < n; ++i) {
        const double a = turn(rng);
        const double l = length(rng);
        v.push_back(pt(v.back().x + l * std::cos(a), v.back().y + l * std::sin(a)));
    }
    return v;
}

struct WalkCase {
    const char* name;
    std::vector<tvPoint> points;
    double down;
    double up;
};

class DashWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DashWalk, GivesTheStepByStepPointsExactly)
{
    const WalkCase& c = GetParam();
    const std::vector<tvPoint> expected = stepByStep(c.points, c.down, c.up);
    const std::vector<tvPoint> out = dashed(c.points, c.down, c.up);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i].x, expected[i].x) << "point " << i;
        ASSERT_EQ(out[i].y, expected[i].y) << "point " << i;
        ASSERT_EQ(out[i].flags, expected[i].flags) << "point " << i;
    }
}

TEST_P(DashWalk, PassingASegmentCarriesThePatternOn)
{
    // Every other segment passed over: the points of the others stay those
    // of the whole walk, and a passed segment ends where the walk ends it.
    const WalkCase& c = GetParam();
    const std::vector<tvPoint> whole = dashed(c.points, c.down, c.up);
    trv::cDashWalk walk(c.down, c.up);
    std::vector<tvPoint> kept{whole.front()};
    for (std::size_t i = 0; i + 1 < c.points.size(); ++i) {
        if (c.points[i].flags & trv::PointOvercut)
            break;  // over-cut points are cut to as they stand
        const double s = cGeometry::getDistance(c.points[i], c.points[i + 1]);
        if (s == 0)
            continue;
        if (i % 2) {
            kept.push_back(walk.pass(c.points[i], c.points[i + 1], s));
            continue;
        }
        walk.start(c.points[i], c.points[i + 1], s);
        for (tvPoint p; walk.next(p);)
            kept.push_back(p);
    }
    std::size_t at = 0;
    for (const tvPoint& p : kept) {
        while (at < whole.size() && !(whole[at] == p && whole[at].flags == p.flags))
            ++at;
        ASSERT_LT(at, whole.size()) << "a point the whole walk does not have: " << p.x << "," << p.y;
    }
    EXPECT_EQ(kept.back().flags, whole.back().flags);
}

std::vector<tvPoint> rectangle(double w, double h)
{
    return {pt(0, 0), pt(w, 0), pt(w, h), pt(0, h), pt(0, 0)};
}

INSTANTIATE_TEST_SUITE_P(Paths, DashWalk, ::testing::Values(
    WalkCase{"Line", {pt(0, 0), pt(10, 0)}, 2, 1},
    // Sides of whole millimetres end on a step boundary.
    WalkCase{"Rectangle", rectangle(10, 10), 2, 1},
    WalkCase{"RectangleThirds", rectangle(30, 7), 1.0 / 3, 2.0 / 3},
    // Flattened curves: many segments shorter than a dash, some shorter
    // than a step.
    WalkCase{"ShortSegments", zigzag(3000, 0.0001, 0.2, 1), 0.5, 0.25},
    WalkCase{"MixedSegments", zigzag(400, 0.01, 40, 2), 3, 1.5},
    // Pieces shorter than a step change at every step.
    WalkCase{"TinyDashes", zigzag(50, 0.01, 2, 3), 0.0004, 0.0015},
    WalkCase{"DashesLongerThanThePath", zigzag(20, 1, 5, 4), 500, 70},
    // Sums far from 0 (metres), where each step adds least exactly.
    WalkCase{"LongSides", rectangle(4900, 120), 7, 2},
    WalkCase{"Overcut", {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 0), pt(3, 0, trv::PointOvercut),
                         pt(4, 0, trv::PointOvercut)}, 1.2, 0.8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dash, SinglePointBecomesAMoveToIt)
{
    const std::vector<tvPoint> out = dashed({pt(3, 4)}, 2, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], pt(3, 4));
    EXPECT_TRUE(isMove(out[0]));
}

} // namespace

// Dashes: a dashed path becomes alternating cut and tool-up pieces.
#include "cut/geometry.h"
#include "cut/point_flags.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(Dash, SinglePointBecomesAMoveToIt)
{
    const std::vector<tvPoint> out = dashed({pt(3, 4)}, 2, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], pt(3, 4));
    EXPECT_TRUE(isMove(out[0]));
}

} // namespace

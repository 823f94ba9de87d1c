// calculateRange: the open/closed decision, the margin, and the bounding box
// of curves including their extremes.
#include "model/path.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using trv::cPath;
using trv::tvPoint;
using trv::tvRange;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RangeCase {
    const char* name;
    void (*build)(cPath&);
    std::uint64_t status;   // written before measuring
    bool open;
    tvRange expected;
};

class PathCalculateRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PathCalculateRange, RangeAndOpenBit)
{
    const auto& c = GetParam();
    cPath p;
    c.build(p);
    p.setStatus(c.status);
    p.calculateRange();
    EXPECT_EQ(p.isStatus(trv::PathOpen), c.open);
    const tvRange r = p.getRange();
    EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-9);
    EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-9);
    EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-9);
    EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-9);
}

void shortLine(cPath& p) { p.moveTo(0, 0); p.lineTo(0.05, 0); }
void tenthLine(cPath& p) { p.moveTo(0, 0); p.lineTo(0.1, 0); }
void arch(cPath& p) { p.moveTo(0, 0); p.curveTo(0, 10, 10, 10, 10, 0); }
void closedArch(cPath& p) { arch(p); p.lineTo(0, 0); }
// An S-curve whose extremes lie beyond both end points in x.
void sCurve(cPath& p) { p.moveTo(0, 0); p.curveTo(40, 0, -30, 10, 10, 10); }
void square(cPath& p) { p.moveTo(2, 3); p.lineTo(12, 3); p.lineTo(12, 8); p.lineTo(2, 8); p.lineTo(2, 3); }
void twoSubPaths(cPath& p) { square(p); p.moveTo(-5, -5); p.lineTo(-4, -5); p.lineTo(-5, -5); }
// Control points inside the end points' box: no extreme search needed.
void flatCurve(cPath& p) { p.moveTo(0, 0); p.curveTo(2, 1, 8, 9, 10, 10); }
// A point whose x is NaN: the range ignores the NaN coordinate.
void nanPoint(cPath& p) { p.moveTo(0, 0); p.lineTo(kNaN, 5); p.lineTo(4, 1); p.lineTo(0, 0); }

INSTANTIATE_TEST_SUITE_P(Table, PathCalculateRange, ::testing::Values(
    RangeCase{"closed_within_tenth", shortLine, 0, false, {{-0.01, -0.01}, {0.06, 0.01}}},
    RangeCase{"open_at_tenth", tenthLine, 0, true, {{-0.01, -0.01}, {0.11, 0.01}}},
    RangeCase{"arch_extreme", arch, 0, true, {{-0.01, -0.01}, {10.01, 7.51}}},
    RangeCase{"arch_tight", arch, trv::PathTightRange, true, {{0, 0}, {10, 7.5}}},
    RangeCase{"closed_arch", closedArch, trv::PathTightRange, false, {{0, 0}, {10, 7.5}}},
    RangeCase{"s_curve_x_extremes", sCurve, trv::PathTightRange, true,
              {{-2.833494518006402, 0}, {12.833494518006397, 10}}},
    RangeCase{"square", square, 0, false, {{1.99, 2.99}, {12.01, 8.01}}},
    RangeCase{"second_sub_path_widens", twoSubPaths, trv::PathTightRange, true, {{-5, -5}, {12, 8}}},
    RangeCase{"flat_curve", flatCurve, trv::PathTightRange, true, {{0, 0}, {10, 10}}},
    RangeCase{"nan_coordinate_ignored", nanPoint, trv::PathTightRange, false, {{0, 0}, {4, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathCalculateRangeOpen, OpenPathBecomesContourAndLosesFill)
{
    cPath p;
    tenthLine(p);
    p.setFill(trv::CMYK_color(1, 1, 1, 0, true));
    p.setStroke(trv::CMYK_color(1, 1, 1, 0, true));
    p.calculateRange();
    EXPECT_FALSE(p.isFill());
    EXPECT_TRUE(p.getStroke().contour);
    EXPECT_TRUE(p.isStroke());
}

TEST(PathCalculateRangeOpen, ClosingThePathClearsTheOpenBit)
{
    cPath p;
    tenthLine(p);
    p.calculateRange();
    ASSERT_TRUE(p.isStatus(trv::PathOpen));
    p.lineTo(0, 0);
    p.calculateRange();
    EXPECT_FALSE(p.isStatus(trv::PathOpen));
}

TEST(PathCalculateRangeOpen, NaNEndPointCountsAsOpen)
{
    cPath p;
    p.moveTo(0, 0);
    p.lineTo(5, 5);
    p.lineTo(kNaN, 0);
    p.calculateRange();
    EXPECT_TRUE(p.isStatus(trv::PathOpen));
}

TEST(PathCalculateRangeEmpty, PathWithoutNodesKeepsEmptyRange)
{
    cPath p;
    p.setRange(tvRange(tvPoint(1, 1), tvPoint(2, 2)));
    p.calculateRange();
    EXPECT_EQ(p.getRange().min.x, DBL_MAX);
    EXPECT_EQ(p.getRange().max.x, DBL_MIN);
}

TEST(PathExtendRangeByCurve, LeavesRangeAloneWhenControlsInsideEndBox)
{
    tvRange r(tvPoint(100, 100), tvPoint(100, 100));
    cPath::extendRangeByCurve(r, {0, 0}, {1, 1}, {2, 2}, {3, 3});
    EXPECT_EQ(r.min, tvPoint(100, 100)) << "the caller covers the end points";
}

TEST(PathExtendRangeByCurve, NaNInRangeIsReplaced)
{
    tvRange r(tvPoint(kNaN, kNaN), tvPoint(kNaN, kNaN));
    cPath::extendRangeByCurve(r, {0, 0}, {0, 10}, {10, 10}, {10, 0});
    EXPECT_EQ(r.min, tvPoint(0, 0));
    EXPECT_DOUBLE_EQ(r.max.x, 10);
    EXPECT_DOUBLE_EQ(r.max.y, 7.5);
}

TEST(PathBezierValue, EndsAndMiddle)
{
    EXPECT_EQ(cPath::bezierValue(0, 1, 2, 3, 4), 1);
    EXPECT_EQ(cPath::bezierValue(1, 1, 2, 3, 4), 4);
    EXPECT_DOUBLE_EQ(cPath::bezierValue(0.5, 0, 10, 10, 0), 7.5);
}

// Property over random cubic segments: the tight range contains every point
// of the curve, and no side of it lies further out than the curve reaches
// (the extremes are exact, not a control-polygon hull).
class PathRangeProperty : public ::testing::TestWithParam<unsigned> {};

TEST_P(PathRangeProperty, TightRangeHugsRandomCurves)
{
    std::mt19937 rng(GetParam());
    std::uniform_real_distribution<double> coord(-100, 100);
    for (int round = 0; round < 200; ++round) {
        const tvPoint p0(coord(rng), coord(rng)), p1(coord(rng), coord(rng));
        const tvPoint p2(coord(rng), coord(rng)), p3(coord(rng), coord(rng));
        cPath p;
        p.setStatus(trv::PathTightRange);
        p.moveToPoint(p0);
        p.curveToPoints(p1, p2, p3);
        p.calculateRange();
        const tvRange r = p.getRange();

        double lox = INFINITY, loy = INFINITY, hix = -INFINITY, hiy = -INFINITY;
        constexpr int kSamples = 4000;
        for (int i = 0; i <= kSamples; ++i) {
            const double t = double(i) / kSamples;
            const double x = cPath::bezierValue(t, p0.x, p1.x, p2.x, p3.x);
            const double y = cPath::bezierValue(t, p0.y, p1.y, p2.y, p3.y);
            ASSERT_GE(x, r.min.x - 1e-9);
            ASSERT_LE(x, r.max.x + 1e-9);
            ASSERT_GE(y, r.min.y - 1e-9);
            ASSERT_LE(y, r.max.y + 1e-9);
            lox = std::min(lox, x); hix = std::max(hix, x);
            loy = std::min(loy, y); hiy = std::max(hiy, y);
        }
        // Sampling at 1/4000 misses an extreme by far less than 1e-3 mm on
        // this scale; a hull-based box would be off by millimetres.
        EXPECT_NEAR(r.min.x, lox, 1e-3);
        EXPECT_NEAR(r.max.x, hix, 1e-3);
        EXPECT_NEAR(r.min.y, loy, 1e-3);
        EXPECT_NEAR(r.max.y, hiy, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PathRangeProperty, ::testing::Values(1u, 2u, 3u, 12345u));

} // namespace

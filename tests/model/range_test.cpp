// Points and ranges: exact point equality, the stored-value rounding rule and
// range normalisation.
#include "model/range.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace {

using trv::tvPoint;
using trv::tvRange;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Point, DefaultAndCoordinateConstructionHaveNoFlags)
{
    tvPoint a;
    EXPECT_EQ(a.x, 0.0);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(a.flags, 0);
    tvPoint b(1.5, -2.5);
    EXPECT_EQ(b.x, 1.5);
    EXPECT_EQ(b.y, -2.5);
    EXPECT_EQ(b.flags, 0);
}

TEST(Point, EqualityIgnoresFlagsButNotTinyDifferences)
{
    tvPoint a(3.0, 4.0);
    tvPoint b(3.0, 4.0);
    b.flags = 0x20000;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a == tvPoint(std::nextafter(3.0, 4.0), 4.0));
    EXPECT_FALSE(a == tvPoint(3.0, std::nextafter(4.0, 0.0)));
    EXPECT_FALSE(tvPoint(kNaN, 0) == tvPoint(kNaN, 0));
}

struct RoundCase {
    const char* name;
    double value;
    int decimals;
    double expected;
};

class RangeRound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RangeRound, HalfAwayFromZeroWithoutDecimalCorrection)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(tvRange::round(c.value, c.decimals), c.expected)
        << c.value << " to " << c.decimals << " decimals";
}

INSTANTIATE_TEST_SUITE_P(Table, RangeRound, ::testing::Values(
    RoundCase{"half_up", 0.5, 0, 1.0},
    RoundCase{"half_down_negative", -0.5, 0, -1.0},
    RoundCase{"point05", 0.05, 1, 0.1},
    RoundCase{"point04", 0.04, 1, 0.0},
    RoundCase{"below_half", 12.3449, 2, 12.34},
    RoundCase{"positive_half", 2.345, 2, 2.35},
    RoundCase{"negative_half", -2.345, 2, -2.35},
    // The double nearest to 1.005 lies below it: no correction is applied.
    RoundCase{"binary_below_half", 1.005, 2, 1.0},
    RoundCase{"zero", 0.0, 2, 0.0},
    RoundCase{"large", 123456.789, 2, 123456.79}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RangeRoundHostile, NonFiniteAndHugeValuesPassThrough)
{
    EXPECT_TRUE(std::isnan(tvRange::round(kNaN, 2)));
    EXPECT_EQ(tvRange::round(INFINITY, 2), INFINITY);
    EXPECT_EQ(tvRange::round(-INFINITY, 2), -INFINITY);
    // The empty range's corner: scaling overflows to infinity, no UB from an
    // integer conversion.
    EXPECT_FALSE(std::isnan(tvRange::round(DBL_MAX, 2)));
}

TEST(RangeSetMinMax, OrdersCornersPerAxisAndDropsFlags)
{
    tvRange r(tvPoint(5, 7), tvPoint(1, 9));
    r.min.flags = 3;
    r.max.flags = 4;
    const tvRange n = tvRange::setMinMaxRange(r);
    EXPECT_EQ(n.min, tvPoint(1, 7));
    EXPECT_EQ(n.max, tvPoint(5, 9));
    EXPECT_EQ(n.min.flags, 0);
    EXPECT_EQ(n.max.flags, 0);
    // The range it is called on plays no part.
    EXPECT_EQ(r.min, tvPoint(5, 7));
}

TEST(RangeSetMinMax, NaNCoordinateTakesTheOtherValue)
{
    const tvRange n = tvRange::setMinMaxRange(tvRange(tvPoint(kNaN, 2), tvPoint(4, kNaN)));
    EXPECT_EQ(n.min, tvPoint(4, 2));
    EXPECT_EQ(n.max, tvPoint(4, 2));
}

struct OverlapCase {
    const char* name;
    tvRange own;
    tvRange other;
    bool expected;
};

class RangeUnion : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(RangeUnion, OverlapBordersIncluded)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.own.unionRange(c.other), c.expected);
    // Neither range is changed.
    EXPECT_EQ(c.own.min, GetParam().own.min);
}

INSTANTIATE_TEST_SUITE_P(Table, RangeUnion, ::testing::Values(
    OverlapCase{"inside", {{0, 0}, {10, 10}}, {{2, 2}, {3, 3}}, true},
    OverlapCase{"touching_edge", {{0, 0}, {10, 10}}, {{10, 0}, {20, 10}}, true},
    OverlapCase{"apart_in_x", {{0, 0}, {10, 10}}, {{10.5, 0}, {20, 10}}, false},
    OverlapCase{"apart_in_y", {{0, 0}, {10, 10}}, {{0, -5}, {10, -0.1}}, false},
    OverlapCase{"unordered_corners", {{10, 10}, {0, 0}}, {{12, 12}, {5, 5}}, true},
    // Own range rounded to 2 decimals reaches the other one.
    OverlapCase{"own_rounded_up", {{0, 0}, {9.996, 10}}, {{10, 0}, {20, 10}}, true},
    OverlapCase{"other_not_rounded", {{0, 0}, {10, 10}}, {{10.004, 0}, {20, 10}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RangePtOnRange, ExactBorderLinesOnly)
{
    const tvRange r(tvPoint(0, 0), tvPoint(10, 5));
    EXPECT_TRUE(r.ptOnRange(tvPoint(4, 5)));   // top edge, x inside
    EXPECT_TRUE(r.ptOnRange(tvPoint(0, 2)));
    EXPECT_TRUE(r.ptOnRange(tvPoint(10, 99))); // on the line, beyond the box
    EXPECT_FALSE(r.ptOnRange(tvPoint(5, 2.5)));
    EXPECT_FALSE(r.ptOnRange(tvPoint(5, std::nextafter(5.0, 0.0))));
}

} // namespace

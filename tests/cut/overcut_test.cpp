// Over-cut: closed outlines run on past their start.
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

const std::vector<tvPoint> kSquare = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};

// The points overcut appended to `in`.
std::vector<tvPoint> appended(const std::vector<tvPoint>& in, double length)
{
    tvList<tvPoint> list(in.begin(), in.end());
    cGeometry::overcut(list, length);
    std::vector<tvPoint> all(list.begin(), list.end());
    EXPECT_GE(all.size(), in.size());
    for (std::size_t i = 0; i < in.size() && i < all.size(); ++i)
        EXPECT_TRUE(all[i] == in[i] || (std::isnan(all[i].x) && std::isnan(in[i].x)))
            << "the outline itself changed at " << i;
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(in.size(), all.size())), all.end()};
}

struct OvercutCase {
    const char* name;
    double length;
    std::vector<tvPoint> expected;
};

class OvercutSquare : public ::testing::TestWithParam<OvercutCase> {};

TEST_P(OvercutSquare, RetracesTheOutlineFromItsStart)
{
    const OvercutCase& c = GetParam();
    const std::vector<tvPoint> added = appended(kSquare, c.length);
    ASSERT_EQ(added.size(), c.expected.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_NEAR(added[i].x, c.expected[i].x, 1e-12) << "point " << i;
        EXPECT_NEAR(added[i].y, c.expected[i].y, 1e-12) << "point " << i;
        EXPECT_EQ(added[i].flags, trv::PointOvercut);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, OvercutSquare, ::testing::Values(
    OvercutCase{"Five", 5, {{5, 0}}},
    OvercutCase{"Thirty", 30, {{20, 0}, {20, 10}}},
    // Ends exactly on a corner: the corner, then the zero-length step there.
    OvercutCase{"TwentyEndsOnCorner", 20, {{20, 0}, {20, 0}}},
    OvercutCase{"Zero", 0, {}},
    OvercutCase{"Negative", -3, {}},
    OvercutCase{"NaN", kNaN, {}},
    OvercutCase{"WholeTurn", 80, {{20, 0}, {20, 20}, {0, 20}, {0, 0}, {0, 0}}},
    // Beyond one turn the knife would only recut what is cut: the over-cut
    // stops after one full turn.
    OvercutCase{"BeyondOneTurn", 100, {{20, 0}, {20, 20}, {0, 20}, {0, 0}, {0, 0}}},
    OvercutCase{"Infinite", kInf, {{20, 0}, {20, 20}, {0, 20}, {0, 0}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DegenerateCase {
    const char* name;
    std::vector<tvPoint> outline;
    double length;
    std::size_t maxAppended;
};

class OvercutDegenerate : public ::testing::TestWithParam<DegenerateCase> {};

// An outline that can never use up the over-cut length used to be walked
// for ever (the walk runs on into the points it appends).
TEST_P(OvercutDegenerate, EndsWithBoundedResult)
{
    const DegenerateCase& c = GetParam();
    const std::vector<tvPoint> added = appended(c.outline, c.length);
    EXPECT_LE(added.size(), c.maxAppended);
    for (const tvPoint& p : added) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
}

INSTANTIATE_TEST_SUITE_P(Outlines, OvercutDegenerate, ::testing::Values(
    DegenerateCase{"Empty", {}, 5, 0},
    DegenerateCase{"OnePoint", {{1, 1}}, 5, 0},
    DegenerateCase{"ZeroLength", {{1, 1}, {1, 1}, {1, 1}}, 5, 0},
    DegenerateCase{"TinyOutline", {{1, 1}, {1 + 1e-12, 1}, {1, 1 + 1e-12}, {1, 1}}, 5, 5},
    DegenerateCase{"NaNPoint", {{0, 0}, {kNaN, 0}, {20, 20}, {0, 0}}, 5, 0},
    DegenerateCase{"InfinitePoint", {{0, 0}, {kInf, 0}, {20, 20}, {0, 0}}, 5, 0},
    DegenerateCase{"RepeatedStart", {{0, 0}, {0, 0}, {20, 0}, {20, 20}, {0, 0}}, 10, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Overcut, RetracedLengthEqualsTheOvercut)
{
    // Property on an irregular outline: the appended points run along the
    // outline for exactly the requested length.
    const std::vector<tvPoint> outline = {{0, 0}, {7, 1}, {9, 8}, {3, 11}, {-2, 5}, {0, 0}};
    for (double length : {0.5, 7.1, 13.0, 25.0}) {
        const std::vector<tvPoint> added = appended(outline, length);
        double walked = 0;
        tvPoint last = outline.back();
        for (const tvPoint& p : added) {
            walked += std::hypot(p.x - last.x, p.y - last.y);
            last = p;
        }
        EXPECT_NEAR(walked, length, 1e-9);
    }
}

} // namespace

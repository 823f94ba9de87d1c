// The geometry of three measured registration marks, one table of cases.
#include "registration/contourcut.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using trv::contourcut;
using trv::tvPoint;
using trv::tvRange;

struct Row {
    const char* name;
    double markSize;
    tvPoint first, second, third;
    tvPoint rangeMin;
    tvPoint size;
    double angle;
    tvPoint centre;
};

class ContourCutGeometry : public ::testing::TestWithParam<Row> {};

TEST_P(ContourCutGeometry, SizeAngleAndCentre)
{
    const Row& r = GetParam();
    tvPoint first = r.first, second = r.second, third = r.third;
    first.flags = 7;
    const tvRange range(r.rangeMin, tvPoint(900, 900));
    contourcut geometry(r.markSize, first, second, third, range);
    EXPECT_NEAR(geometry.getSize().x, r.size.x, 1e-12);
    EXPECT_NEAR(geometry.getSize().y, r.size.y, 1e-12);
    EXPECT_EQ(geometry.getSize().flags, 0);
    EXPECT_NEAR(geometry.getRotationAngle(), r.angle, 1e-12);
    EXPECT_NEAR(geometry.getCenterPoint().x, r.centre.x, 1e-12);
    EXPECT_NEAR(geometry.getCenterPoint().y, r.centre.y, 1e-12);
    EXPECT_EQ(geometry.getCenterPoint().flags, 0);
    // The caller's values are not touched.
    EXPECT_EQ(first, r.first);
    EXPECT_EQ(first.flags, 7);
    EXPECT_EQ(second, r.second);
    EXPECT_EQ(third, r.third);
    EXPECT_EQ(range.min, r.rangeMin);
}

INSTANTIATE_TEST_SUITE_P(Table, ContourCutGeometry, ::testing::Values(
    Row{"corners", 0, {10, 20}, {10, 220}, {310, 220}, {0, 0}, {300, 200}, 0, {0, 0}},
    Row{"secondRight", 0, {10, 20}, {12, 220}, {312, 222}, {0, 0},
        {std::sqrt(300.0 * 300 + 2 * 2), std::sqrt(2.0 * 2 + 200 * 200)}, -0.5729386976834859, {0, 0}},
    Row{"secondLeft", 0, {10, 20}, {8, 220}, {308, 218}, {0, 0},
        {std::sqrt(300.0 * 300 + 2 * 2), std::sqrt(2.0 * 2 + 200 * 200)}, 0.5729386976834859, {0, 0}},
    Row{"negativeDy", 0, {0, 0}, {5, -100}, {55, -100}, {0, 0}, {50, std::sqrt(5.0 * 5 + 100 * 100)},
        2.8624052261117474, {0, 0}},
    Row{"centres", 5, {10, 20}, {10, 215}, {305, 215}, {0, 0}, {300, 200}, 0, {2.5, 2.5}},
    Row{"centresTurned", 5, {10, 20}, {12, 215}, {307, 217}, {3, 4},
        {std::sqrt(300.0 * 300 + 2 * 2), std::sqrt(2.0 * 2 + 200 * 200)}, -0.5876284162399621, {5.5, 6.5}},
    Row{"equalY", 0, {10, 20}, {40, 20}, {90, 60}, {1, 2}, {std::sqrt(50.0 * 50 + 40 * 40), 30}, 0, {1, 2}},
    Row{"allEqual", 0, {10, 20}, {10, 20}, {10, 20}, {0, 0}, {0, 0}, 0, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContourCutDistance, Euclidean)
{
    EXPECT_DOUBLE_EQ(contourcut::distance({0, 0}, {3, 4}), 5);
    EXPECT_DOUBLE_EQ(contourcut::distance({-1, -1}, {-1, -1}), 0);
}

} // namespace

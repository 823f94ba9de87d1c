// The blade-offset wizard without a window: the test pattern it cuts, as
// data, and the order of its verdict rules.

#include "dlg/dlg_setbladeoffset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace trv::test {
namespace {

using dialogs::BladeVerdict;
using dialogs::bladeVerdict;
using dialogs::WizardPage3;

std::vector<tvPoint> pointsOf(const cPath& path)
{
    std::vector<tvPoint> out;
    for (const cNode& node : path.getNodes())
        out.push_back(node.getPoint());
    return out;
}

// Every shape: one move, then lines, back to its first point; stroked with
// the set flag and colour 0, no contour, no fill, no cutting attributes of
// its own; exactly the active and selected bits, so that the job takes all
// three as one object tile.
TEST(BladeOffsetPattern, ThreeClosedStrokedShapesMarkedActiveAndSelected)
{
    const tvList<cPath> pattern = WizardPage3::testPattern();
    ASSERT_EQ(pattern.size(), 3u);
    for (const cPath& path : pattern) {
        SCOPED_TRACE(path.getNodes().size());
        const std::vector<tvPoint> points = pointsOf(path);
        ASSERT_GE(points.size(), 5u);
        EXPECT_TRUE(path.getNodes().front().isMove());
        for (auto it = std::next(path.getNodes().begin()); it != path.getNodes().end(); ++it)
            EXPECT_TRUE(it->isLine());
        EXPECT_EQ(points.front().x, points.back().x);
        EXPECT_EQ(points.front().y, points.back().y);
        EXPECT_EQ(path.getStatus(), 0xA0u);
        EXPECT_TRUE(path.getStroke() == CMYK_color(0, 0, 0, 0, true, false));
        EXPECT_FALSE(path.getFill().set);
        EXPECT_FALSE(path.hasAttributes());
    }
}

TEST(BladeOffsetPattern, InnerSquareCircleAndOuterSquareInMillimetres)
{
    const tvList<cPath> pattern = WizardPage3::testPattern();
    ASSERT_EQ(pattern.size(), 3u);
    auto shape = pattern.begin();

    // The inner square: 19.425 mm from (135.775, 82.15), drawn from its top
    // left corner clockwise in plot coordinates.
    const std::vector<tvPoint> inner = pointsOf(*shape++);
    const double innerX[] = {135.775, 155.2, 155.2, 135.775, 135.775};
    const double innerY[] = {101.575, 101.575, 82.15, 82.15, 101.575};
    ASSERT_EQ(inner.size(), 5u);
    for (size_t i = 0; i < inner.size(); ++i) {
        EXPECT_DOUBLE_EQ(inner[i].x, innerX[i]) << i;
        EXPECT_DOUBLE_EQ(inner[i].y, innerY[i]) << i;
    }

    // The circle: 41 points in plot units divided by 40, starting at the top
    // and going first towards larger x, the first repeated last; every
    // point on the radius of 19.125 mm about (145.5, 91.875), within the
    // rounding of whole plot units.
    const std::vector<tvPoint> circle = pointsOf(*shape++);
    ASSERT_EQ(circle.size(), 41u);
    EXPECT_DOUBLE_EQ(circle[0].x, 5820 / 40.0);
    EXPECT_DOUBLE_EQ(circle[0].y, 4440 / 40.0);
    EXPECT_DOUBLE_EQ(circle[1].x, 5898 / 40.0);
    EXPECT_DOUBLE_EQ(circle[10].x, 6584 / 40.0);
    EXPECT_DOUBLE_EQ(circle[10].y, 3675 / 40.0);
    EXPECT_DOUBLE_EQ(circle[20].y, 2910 / 40.0);
    EXPECT_DOUBLE_EQ(circle[30].x, 5055 / 40.0);
    for (const tvPoint& p : circle)
        EXPECT_NEAR(std::hypot(p.x - 145.5, p.y - 91.875), 19.125, 0.05) << p.x << ", " << p.y;

    // The outer square: 50 mm, in millimetres as given.
    const std::vector<tvPoint> outer = pointsOf(*shape);
    const double outerX[] = {120.5, 170.5, 170.5, 120.5, 120.5};
    const double outerY[] = {116.875, 116.875, 66.875, 66.875, 116.875};
    ASSERT_EQ(outer.size(), 5u);
    for (size_t i = 0; i < outer.size(); ++i) {
        EXPECT_DOUBLE_EQ(outer[i].x, outerX[i]) << i;
        EXPECT_DOUBLE_EQ(outer[i].y, outerY[i]) << i;
    }
}

// --- Verdict rules -------------------------------------------------------------------------

struct VerdictRow {
    const char* name;
    bool low;
    bool perfect;
    bool high;
    BladeVerdict expected;
};

class BladeOffsetVerdict : public ::testing::TestWithParam<VerdictRow> {};

TEST_P(BladeOffsetVerdict, FirstMatchingRuleWins)
{
    const VerdictRow& row = GetParam();
    EXPECT_EQ(bladeVerdict(row.low, row.perfect, row.high), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BladeOffsetVerdict,
    ::testing::Values(VerdictRow{"none", false, false, false, BladeVerdict::none},
                      VerdictRow{"low", true, false, false, BladeVerdict::low},
                      VerdictRow{"perfect", false, true, false, BladeVerdict::perfect},
                      VerdictRow{"high", false, false, true, BladeVerdict::high},
                      VerdictRow{"lowBeatsPerfect", true, true, false, BladeVerdict::low},
                      VerdictRow{"highBeatsPerfect", false, true, true, BladeVerdict::high},
                      VerdictRow{"lowBeatsHigh", true, false, true, BladeVerdict::low},
                      VerdictRow{"lowBeatsBoth", true, true, true, BladeVerdict::low}),
    [](const ::testing::TestParamInfo<VerdictRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

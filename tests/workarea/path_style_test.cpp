// The path painter's per-path rules that need no window: the dash entries a
// dashed path gives the pen, and which paths join a same-colour fill group.
#include "workarea/work_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace trv::test {
namespace {

// Lengths are in millimetres; first is the pen entry expected for the drawn part, second the one
// for the gap.
struct DashCase {
    const char* name;
    double down;
    double up;
    int first;
    int second;
};

class Dashes : public ::testing::TestWithParam<DashCase> {};

// An entry is the length in whole points, fraction dropped, plus one, held within 1 to 127. So 1
// mm is 2.83 points, giving 2 + 1 = 3, and 44 mm is 124.7 points, giving 125.
TEST_P(Dashes, EntriesArePointsPlusOneWithinTheSignedByte)
{
    const DashCase& c = GetParam();
    cPath p;
    // setDashed takes the gap first, the reverse of the order in DashCase and in the entries;
    // swapped arguments would still compile, both being doubles.
    p.setDashed(c.up, c.down);
    const auto d = tvWorkArea::dashesFor(p);
    EXPECT_EQ(d[0], c.first);
    EXPECT_EQ(d[1], c.second);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Zero, negative and not-a-number lengths end at the lower bound 1, infinity at the upper bound
// 127. The half point in 126.5 keeps rounding in the division from dropping the result to 125.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dashes,
    ::testing::Values(DashCase{"OneMillimetreAndAHalf", 1.0, 0.5, 3, 2}, DashCase{"Zero", 0.0, 0.25, 1, 1},
                      DashCase{"JustBelowTheLimit", 44.0, 0.0, 125, 1},
                      // 126 points + 1 = 127: the longest dash that fits.
                      DashCase{"AtTheLimit", 126.5 * tvWorkArea::kDashUnit, 1.0, 127, 3},
                      // 50 mm used to become 142, stored as -114: the pen broke.
                      DashCase{"LongDashUsedToTurnNegative", 50.0, 50.0, 127, 127},
                      DashCase{"VeryLong", 1.0e6, 90.3, 127, 127}, DashCase{"Negative", -5.0, 1.0, 1, 3},
                      DashCase{"NotANumber", kNaN, kInf, 1, 127}),
    [](const ::testing::TestParamInfo<DashCase>& info) { return std::string(info.param.name); });

struct FillCase {
    const char* name;
    bool fill;
    bool stroke;
    // Status bits, combined with |; 0 sets none.
    std::uint64_t status;
    bool combinedFill;
};

class CombinedFill : public ::testing::TestWithParam<FillCase> {};

// PathCombined is required, and either a stroke or PathOpen overrules it.
TEST_P(CombinedFill, OnlyClosedUnstrokedCombinedPathsJoinAGroup)
{
    const FillCase& c = GetParam();
    cPath p;
    if (c.fill)
        p.setFill(CMYK_color(255, 0, 0, 0));
    if (c.stroke)
        p.setStroke(CMYK_color(0, 0, 255, 0));
    p.setStatus(c.status);
    EXPECT_EQ(tvWorkArea::isCombinedFill(p), c.combinedFill);
}

// The last row has no fill colour yet joins: the rule doesn't ask for one.
INSTANTIATE_TEST_SUITE_P(Cases, CombinedFill,
                         ::testing::Values(FillCase{"FilledCombined", true, false, PathCombined, true},
                                           FillCase{"FilledNotCombined", true, false, 0, false},
                                           FillCase{"Stroked", true, true, PathCombined, false},
                                           FillCase{"Open", true, false, PathCombined | PathOpen, false},
                                           FillCase{"NoColourCombined", false, false, PathCombined, true}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

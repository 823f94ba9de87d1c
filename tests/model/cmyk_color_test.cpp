#include "model/cmyk_color.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using trv::CMYK_color;

TEST(CmykColor, DefaultIsUnsetBlackWithoutContour)
{
    const CMYK_color c;
    EXPECT_FALSE(c.set);
    EXPECT_FALSE(c.contour);
    EXPECT_EQ(c.c, 0);
    EXPECT_EQ(c.m, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.k, 0);
}

// Equality compares all six fields: a colour that differs in any one of them
// is another colour (a fill and a stroke of equal value are distinct only by
// their flags).
struct FieldCase {
    const char* name;
    std::function<void(CMYK_color&)> change;
};

class CmykColorField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CmykColorField, DifferenceInOneFieldMakesColoursUnequal)
{
    const CMYK_color base(200, 100, 50, 0, true, false);
    CMYK_color other = base;
    ASSERT_TRUE(other == base);
    GetParam().change(other);
    EXPECT_FALSE(other == base);
    EXPECT_FALSE(base == other);
}

INSTANTIATE_TEST_SUITE_P(Fields, CmykColorField, ::testing::Values(
    FieldCase{"set", [](CMYK_color& c) { c.set = false; }},
    FieldCase{"contour", [](CMYK_color& c) { c.setContour(true); }},
    FieldCase{"c", [](CMYK_color& c) { c.c += 1; }},
    FieldCase{"m", [](CMYK_color& c) { c.m -= 1; }},
    FieldCase{"y", [](CMYK_color& c) { c.y = -1; }},
    FieldCase{"k", [](CMYK_color& c) { c.k = 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CmykColor, ClearedStrokeMatchesNoRealColour)
{
    const CMYK_color cleared(-1, -1, -1, -1, false, false);
    for (int v : {0, 255})
        EXPECT_FALSE(cleared == CMYK_color(v, v, v, 0, false, false));
}

} // namespace

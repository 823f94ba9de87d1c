// The numbers of the native document: written as "%f" where six decimals
// hold the value, and read back to the bit in any case.

#include "model/native_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace trv::test {
namespace {

struct NumberRow {
    const char* name;
    double value;
    const char* text; // null: more than six decimals, only the value is checked
};

const NumberRow kNumbers[] = {
    {"Whole", 40.0, "40.000000"},
    {"SixDecimals", 12.5, "12.500000"},
    {"Negative", -0.25, "-0.250000"},
    {"Zero", 0.0, "0.000000"},
    {"NegativeZero", -0.0, "-0.000000"},
    // Used to be written 0.333333: a tile border a third of a millimetre
    // into the design moved, and the reopened design was cut with pen-ups
    // across it.
    {"Third", 1.0 / 3.0, nullptr},
    // A coordinate an SVG drawing gives in single precision: written
    // 10.000002, it started a symmetric outline's cut elsewhere.
    {"SinglePrecision", static_cast<double>(10.0000019073486328125f), "10.000001907348633"},
    {"BelowAMillionth", 1e-7, "0.0000001"},
    {"Large", 1e300, nullptr},
    {"Largest", DBL_MAX, nullptr},
    {"Smallest", 5e-324, nullptr},
};

class NativeNumber : public ::testing::TestWithParam<NumberRow> {};

TEST_P(NativeNumber, ReadsBackToTheBit)
{
    const NumberRow& row = GetParam();
    const std::string text = native::formatDouble(row.value);
    if (row.text)
        EXPECT_EQ(text, row.text);
    const auto back = native::parseDouble(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, row.value) << text;
    EXPECT_EQ(std::signbit(*back), std::signbit(row.value)) << text;
    // A range of four such numbers is within what the reader takes.
    const tvRange range(tvPoint(row.value, row.value), tvPoint(row.value, row.value));
    const auto read = native::parseRange(native::formatRange(range));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->max.y, row.value);
}

INSTANTIATE_TEST_SUITE_P(Rows, NativeNumber, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NativeNumber, NotFiniteIsWrittenAsZero)
{
    for (double v : {NAN, INFINITY, -INFINITY})
        EXPECT_EQ(native::formatDouble(v), "0.000000");
}

} // namespace
} // namespace trv::test

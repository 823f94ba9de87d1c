// Numbers typed into fields: what counts as a number, which decimal marks,
// what a unit or percent sign behind it does, and that no text ever yields a
// non-finite number. Locale independence is checked under a comma locale.

#include "tests/support/test_env.h"
#include "widgets/number_text.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <random>

namespace trv::test {
namespace {

// The shortest text that reads back as the same double ("12.5", "0.025").
std::string show(const std::optional<double>& v)
{
    if (!v)
        return "none";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *v).ptr;
    return std::string(buffer, end);
}

struct NumberRow {
    const char* name;
    const char* text;
    const char* pointOrComma; // expected with "," or "." as the mark
    const char* pointOnly;    // expected with "." only
};

void PrintTo(const NumberRow& r, std::ostream* os) { *os << r.name; }

class LeadingNumber : public ::testing::TestWithParam<NumberRow> {};

TEST_P(LeadingNumber, Reads)
{
    const NumberRow& r = GetParam();
    const wxString text = wxString::FromUTF8(r.text);
    EXPECT_EQ(show(readLeadingNumber(text, DecimalMark::PointOrComma)), r.pointOrComma);
    EXPECT_EQ(show(readLeadingNumber(text, DecimalMark::PointOnly)), r.pointOnly);
}

const NumberRow kNumberRows[] = {
    // What users type.
    {"Comma", "12,5", "12.5", "12"},
    {"Point", "12.5", "12.5", "12.5"},
    {"WithUnit", "12.5 mm", "12.5", "12.5"},
    {"InchSign", "1.0000 \"", "1", "1"},
    {"Percent", "150.00 %", "150", "150"},
    {"LeadingBlanks", "  \t7.25", "7.25", "7.25"},
    {"Negative", "-3,25", "-3.25", "-3"},
    {"Plus", "+4", "4", "4"},
    {"NoWholePart", ",5", "0.5", "none"},
    {"NoFraction", "5.", "5", "5"},
    {"Exponent", "1e3", "1000", "1000"},
    {"ExponentWithoutDigits", "12e", "12", "12"},
    {"ExponentSign", "2.5E-2 mm", "0.025", "0.025"},
    {"SecondMarkEndsIt", "1,234.5", "1.234", "1"},
    {"NumberThenWords", "12abc", "12", "12"},
    // No number.
    {"Empty", "", "none", "none"},
    {"Blanks", "   ", "none", "none"},
    {"Words", "abc", "none", "none"},
    {"SignAlone", "-", "none", "none"},
    {"MarkAlone", ".", "none", "none"},
    {"UnitFirst", "mm 12", "none", "none"},
    {"Hex", "0x10", "0", "0"},
    // Never a non-finite number.
    {"NaN", "nan", "none", "none"},
    {"NaNUpper", "NAN", "none", "none"},
    {"Inf", "inf", "none", "none"},
    {"Infinity", "-Infinity", "none", "none"},
    {"Overflow", "1e999", "none", "none"},
    {"OverflowDigits", "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                       "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                       "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                       "99999999999999999999999999999999999999999999999999999999999999999999999999999999",
     "none", "none"},
    {"Underflow", "1e-999", "none", "none"},
};

INSTANTIATE_TEST_SUITE_P(Table, LeadingNumber, ::testing::ValuesIn(kNumberRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, ReadingIgnoresTheProcessLocale)
{
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(show(readLeadingNumber(wxS("12.5"), DecimalMark::PointOnly)), "12.5");
    EXPECT_EQ(show(readLeadingNumber(wxS("12,5"), DecimalMark::PointOnly)), "12");
    EXPECT_EQ(formatFixed(12.5, 2), "12.50");
}

TEST(NumberText, SuffixIsRemovedWherever)
{
    EXPECT_EQ(show(readNumberWithoutSuffix(wxS(" 1.0000 inch "), wxS("inch"))), "1");
    EXPECT_EQ(show(readNumberWithoutSuffix(wxS("mm 12,5"), wxS("mm"))), "12.5");
    EXPECT_EQ(show(readNumberWithoutSuffix(wxS("12.5 mm"), wxString())), "12.5");
    EXPECT_EQ(show(readNumberWithoutSuffix(wxS("12,5"), wxS("mm"), DecimalMark::PointOnly)), "12");
    EXPECT_EQ(show(readNumberWithoutSuffix(wxS("inch"), wxS("inch"))), "none");
}

struct IntegerRow {
    const char* name;
    const char* text;
    std::optional<long> expected;
};

void PrintTo(const IntegerRow& r, std::ostream* os) { *os << r.name; }

class LeadingInteger : public ::testing::TestWithParam<IntegerRow> {};

TEST_P(LeadingInteger, Reads)
{
    EXPECT_EQ(readLeadingInteger(wxString::FromUTF8(GetParam().text)), GetParam().expected);
}

const IntegerRow kIntegerRows[] = {
    {"Plain", "42", 42},
    {"WithWords", " 42 pcs", 42},
    {"Negative", "-7", -7},
    {"Plus", "+7", 7},
    {"StopsAtMark", "12.9", 12},
    {"Empty", "", std::nullopt},
    {"Words", "abc", std::nullopt},
    {"SignAlone", "-", std::nullopt},
    {"Largest", "9223372036854775807", 9223372036854775807L},
    {"Overflow", "9223372036854775808", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, LeadingInteger, ::testing::ValuesIn(kIntegerRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A field's whole text as one number, as the dialogs take it: the number,
// then at most the field's unit. Everything the leading reader forgives
// after the number ("12abc" as 12) is no number here.
struct TypedRow {
    const char* name;
    const char* text;
    const char* length; // in a millimetre field ("mm")
    const char* inch;   // in an inch field (the inch sign, "in", "inch")
    const char* whole;  // as a whole number
};

void PrintTo(const TypedRow& r, std::ostream* os) { *os << r.name; }

class TypedNumber : public ::testing::TestWithParam<TypedRow> {};

TEST_P(TypedNumber, IsTheWholeText)
{
    const TypedRow& r = GetParam();
    const wxString text = wxString::FromUTF8(r.text);
    EXPECT_EQ(show(readTypedNumber(text, {wxS("mm")})), r.length);
    EXPECT_EQ(show(readTypedNumber(text, {wxS("\""), wxS("in"), wxS("inch")})), r.inch);
    const auto whole = readTypedInteger(text);
    EXPECT_EQ(whole ? std::to_string(*whole) : std::string("none"), r.whole);
}

const TypedRow kTypedRows[] = {
    {"Plain", "12", "12", "12", "12"},
    {"Comma", "12,5", "12.5", "12.5", "none"},
    {"Blanks", " 12.5\t", "12.5", "12.5", "none"},
    {"Unit", "12 mm", "12", "none", "none"},
    {"UnitUpperCaseNoBlank", "12,5MM", "12.5", "none", "none"},
    {"InchSign", "0.5 \"", "none", "0.5", "none"},
    {"InchWord", "3in", "none", "3", "none"},
    {"NegativeZero", "-0", "0", "0", "0"},
    {"Exponent", "1e3", "1000", "1000", "none"},
    {"Empty", "", "none", "none", "none"},
    {"Words", "abc", "none", "none", "none"},
    {"NumberThenWords", "12abc", "none", "none", "none"},
    {"ExponentWithoutDigits", "12e", "none", "none", "none"},
    {"Overflow", "1e400", "none", "none", "none"},
    {"TwoNumbers", "12 13", "none", "none", "none"},
    {"UnitTwice", "12 mm mm", "none", "none", "none"},
    {"WholeWithUnit", "3 pcs", "none", "none", "none"},
};

INSTANTIATE_TEST_SUITE_P(Table, TypedNumber, ::testing::ValuesIn(kTypedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, FormatsWithExactlyTheDecimals)
{
    EXPECT_EQ(formatFixed(12.5, 2), "12.50");
    EXPECT_EQ(formatFixed(1.0, 4), "1.0000");
    EXPECT_EQ(formatFixed(12.346, 2), "12.35");
    EXPECT_EQ(formatFixed(-0.5, 0), "-0");
    EXPECT_EQ(formatFixed(3.0, -2), "3");
    EXPECT_EQ(formatFixed(1e308, 2).length(), 309u + 3u);
    EXPECT_EQ(formatFixed(std::nan(""), 2), "nan");
}

// Property: a formatted number reads back as the closest number with that
// many decimals, for every unit's decimals and a wide spread of values.
TEST(NumberText, FormattedNumbersReadBackWithinHalfTheLastDigit)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-3, 6);
    for (int i = 0; i < 2000; ++i) {
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        for (int decimals : {2, 3, 4}) {
            const auto back = readLeadingNumber(formatFixed(v, decimals) + wxS(" mm"));
            ASSERT_TRUE(back.has_value()) << v;
            EXPECT_LE(std::fabs(*back - v), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9)) << v << " " << decimals;
            // And formatting the read-back number again changes nothing.
            EXPECT_EQ(formatFixed(*back, decimals), formatFixed(v, decimals));
        }
    }
}

} // namespace
} // namespace trv::test

// Numbers typed into fields: what counts as a number, which decimal marks,
// what a unit or percent sign behind it does, and that no text ever yields a
// non-finite number. Locale independence is checked under a comma locale.

#include "tests/support/test_env.h"
#include "widgets/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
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
// then at most a unit the field takes. A length is read in the unit typed
// after it, whatever the field shows ("10cm" was read as 10 mm, "100mm"
// in an inch field as 100 inches); everything the leading reader forgives
// after the number ("12abc" as 12) is no number here, and a number with a
// unit is told as such where the field does not take that unit.
struct TypedRow {
    const char* name;
    const char* text;
    const char* mm;    // millimetres read in a millimetre field
    const char* inch;  // millimetres read in an inch field
    const char* whole; // as a whole number
    bool withUnit;     // a number with a unit after it (isNumberWithUnit)
};

void PrintTo(const TypedRow& r, std::ostream* os) { *os << r.name; }

// got against "none" or a number, to well within a shown digit.
void expectLength(const std::optional<double>& got, const char* expected, const char* field)
{
    if (std::string(expected) == "none") {
        EXPECT_EQ(show(got), "none") << field;
        return;
    }
    double want = 0.0;
    std::from_chars(expected, expected + std::strlen(expected), want);
    ASSERT_TRUE(got.has_value()) << field;
    EXPECT_NEAR(*got, want, 1e-9) << field;
}

class TypedNumber : public ::testing::TestWithParam<TypedRow> {};

TEST_P(TypedNumber, IsTheWholeText)
{
    const TypedRow& r = GetParam();
    const wxString text = wxString::FromUTF8(r.text);
    expectLength(readTypedLength(text, 1.0), r.mm, "in a millimetre field");
    expectLength(readTypedLength(text, 25.4), r.inch, "in an inch field");
    const auto whole = readTypedInteger(text);
    EXPECT_EQ(whole ? std::to_string(*whole) : std::string("none"), r.whole);
    EXPECT_EQ(isNumberWithUnit(text), r.withUnit);
}

const TypedRow kTypedRows[] = {
    {"Plain", "12", "12", "304.8", "12", false},
    {"Comma", "12,5", "12.5", "317.5", "none", false},
    {"Blanks", " 12.5\t", "12.5", "317.5", "none", false},
    {"Unit", "12 mm", "12", "12", "none", true},
    {"UnitUpperCaseNoBlank", "12,5MM", "12.5", "12.5", "none", true},
    {"InchSign", "0.5 \"", "12.7", "12.7", "none", true},
    {"InchWord", "3in", "76.2", "76.2", "none", true},
    {"InchWithABlank", "3.5 in", "88.9", "88.9", "none", true},
    {"InchSpelledOut", "2 Inch", "50.8", "50.8", "none", true},
    {"Centimetres", "10cm", "100", "100", "none", true},
    {"MillimetresInAnInchField", "100mm", "100", "100", "none", true},
    {"Percent", "12 %", "none", "none", "none", true},
    {"Feet", "3 ft", "none", "none", "none", false},
    {"NegativeZero", "-0", "0", "0", "0", false},
    {"Exponent", "1e3", "1000", "25400", "none", false},
    {"Empty", "", "none", "none", "none", false},
    {"Words", "abc", "none", "none", "none", false},
    {"NumberThenWords", "12abc", "none", "none", "none", false},
    {"ExponentWithoutDigits", "12e", "none", "none", "none", false},
    {"Overflow", "1e400", "none", "none", "none", false},
    {"OverflowOnceConverted", "1e307 in", "none", "none", "none", true},
    {"TwoNumbers", "12 13", "none", "none", "none", false},
    {"UnitTwice", "12 mm mm", "none", "none", "none", false},
    {"WholeWithUnit", "3 pcs", "none", "none", "none", false},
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

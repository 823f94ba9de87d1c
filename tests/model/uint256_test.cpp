#include "model/uint256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using trv::UInt256;

// Single-bit identifiers at the edges of the width, as colour ids are made.
struct RoundTripCase {
    const char* name;
    UInt256 value;
    const char* text;
};

class UInt256RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(UInt256RoundTrip, DecimalTextAndBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(trv::toDecimalString(c.value), c.text);
    const auto parsed = trv::parseUInt256(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, UInt256RoundTrip, ::testing::Values(
    RoundTripCase{"zero", UInt256(0), "0"},
    RoundTripCase{"bit0", UInt256(1), "1"},
    RoundTripCase{"bit64", UInt256(1) << 64, "18446744073709551616"},
    RoundTripCase{"bit255", UInt256(1) << 255,
        "57896044618658097711785492504343953926634992332820282019728792003956564819968"},
    RoundTripCase{"max", ~UInt256(0),
        "115792089237316195423570985008687907853269984665640564039457584007913129639935"}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts that are not the decimal digits of a 256-bit value: no value, and no
// exception escapes.
struct RejectCase {
    const char* name;
    std::string text;
};

class UInt256Reject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(UInt256Reject, GivesNoValue)
{
    EXPECT_FALSE(trv::parseUInt256(GetParam().text).has_value()) << "text: \"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Garbage, UInt256Reject, ::testing::Values(
    RejectCase{"empty", ""},
    RejectCase{"negative", "-1"},
    RejectCase{"plus_sign", "+1"},
    RejectCase{"leading_space", " 1"},
    RejectCase{"trailing_space", "1 "},
    RejectCase{"trailing_letter", "12a"},
    RejectCase{"hex_prefix", "0x10"},
    RejectCase{"decimal_point", "1.0"},
    RejectCase{"exponent", "1e3"},
    RejectCase{"group_separator", "1,000"},
    RejectCase{"arabic_indic_digit", std::string("\xd9\xa3", 2)},
    RejectCase{"embedded_nul", std::string("1\0" "2", 3)},
    // 2^256 and a much longer run of digits: overflow, not wrap-around.
    RejectCase{"two_pow_256", "115792089237316195423570985008687907853269984665640564039457584007913129639936"},
    RejectCase{"two_hundred_nines", std::string(200, '9')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UInt256Parse, LeadingZerosAreAccepted)
{
    EXPECT_EQ(trv::parseUInt256("000042"), UInt256(42));
}

TEST(UInt256Parse, OneBelowOverflowDigitBoundary)
{
    // Max with its last digit lowered parses; the boundary check is on the
    // last digit, not only on the length.
    const auto v = trv::parseUInt256(
        "115792089237316195423570985008687907853269984665640564039457584007913129639934");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, ~UInt256(0) - 1);
}

} // namespace

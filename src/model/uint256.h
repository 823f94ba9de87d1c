#pragma once
// The 256-bit identifiers of the drawing: a colour is one bit, a layer the OR
// of its colours' bits, a registration-mark mask has bit i set for mark i.
// Their text form (native document, settings) is the decimal digits of the
// unsigned value, without sign, separators or leading "+".

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace trv {

// Fixed width, unsigned, wraps modulo 2^256 like the built-in unsigned types.
using UInt256 = boost::multiprecision::uint256_t;

// Decimal digits of the value ("0" for zero). Never throws except on memory
// exhaustion.
std::string toDecimalString(const UInt256& value);

// Parses the decimal digits of an unsigned value. The whole text must be one
// or more ASCII digits (leading zeros allowed); anything else (empty text,
// spaces, a sign, a decimal point, letters) or a value of 2^256 or more gives
// no value. Never throws.
std::optional<UInt256> parseUInt256(std::string_view text) noexcept;

} // namespace trv

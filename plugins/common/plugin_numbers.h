#pragma once
// Numbers of the plug-ins' outside input ("DriverAttributes" elements of
// documents and presets) and of their command texts.
//
// Readers never fail: a text that is no number gives 0. Converters to a
// command number never do anything undefined: a value that is not finite
// gives 0, and a result outside the printed integer's range is limited to
// that range.

#include <wx/string.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace trv::plugin {

// The whole text (blanks around it allowed) as a signed decimal number that
// fits the type; 0 otherwise.
std::int32_t wholeInt32(const wxString& text);
// The whole text as an unsigned 64-bit decimal number; a leading minus wraps
// ("-1" gives the all-ones value, which a signed field reads back as -1).
// 0 when the text is no number or does not fit.
std::uint64_t wholeUnsigned64(const wxString& text);

// The leading decimal number of the text (blanks and a sign before it
// allowed, reading stops at the first other character); 0 when there is none
// or it does not fit the type. The unsigned read wraps a leading minus.
std::int32_t leadingInt32(const wxString& text);
std::uint64_t leadingUnsigned64(const wxString& text);

// A decimal number written with "." or "," as the decimal mark, whatever the
// locale ("4,5" and "4.5" give 4.5). The whole text must be the number
// (blanks around it allowed); otherwise, and for values that are not finite
// ("nan", "inf", "1e400"), 0.
double decimalWithEitherMark(const wxString& text);

// The integer in decimal digits, a minus before a negative one ("%lld"),
// without the cost of a format string: command texts are built per path.
wxString decimal(long long value);

// The value limited to the range of Int; 0 when it is not finite.
template <class Int>
Int clampTo(double value)
{
    if (!std::isfinite(value))
        return 0;
    // As doubles the limits are exact, or (the 64-bit maximum) rounded up to
    // the next power of two, which no in-range value reaches.
    if (value <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// Toward zero (the fraction dropped), limited to Int.
template <class Int>
Int truncated(double value)
{
    return clampTo<Int>(std::trunc(value));
}

// Half away from zero (0.25 * 10 -> 3, -0.25 * 10 -> -3), limited to Int.
template <class Int>
Int roundedHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    return clampTo<Int>(std::trunc(value >= 0 ? value + 0.5 : value - 0.5));
}

} // namespace trv::plugin

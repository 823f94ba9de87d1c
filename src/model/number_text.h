#pragma once
// Numbers as text in the "C" locale, for any thread. wxString::FromCDouble
// reads the toolkit's current locale object, which its first use creates
// without a lock: worker threads (the job server's connections, the cut's
// worker, the device polls) write their numbers through here instead.

#include <wx/string.h>

#include <charconv>

namespace trv {

// value as std::to_chars writes it with format and precision; empty when it
// does not fit (no finite double in fixed notation).
inline wxString numberText(double value, std::chars_format format, int precision)
{
    char digits[400]; // the largest double has 309 integer digits
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, format, precision);
    return ec == std::errc() ? wxString::FromAscii(digits, static_cast<size_t>(end - digits)) : wxString();
}

} // namespace trv

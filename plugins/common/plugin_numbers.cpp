/*
 * Turns outside text into numbers and integers back into text, whatever the locale. The integer
 * readers share one path: the text becomes ASCII bytes, blanks are skipped, and the digits are
 * read as a sign plus an unsigned 64-bit magnitude. The last step either range-checks that pair
 * into 32 bits or wraps it into 64. The whole and the leading readers differ only in a flag that
 * demands nothing but blanks after the digits. No state is kept between calls.
 */
#include "plugins/common/plugin_numbers.h"

#include <charconv>
#include <string>

namespace trv::plugin {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text as plain bytes (non-ASCII characters never belong to a number).
std::string bytesOf(const wxString& text)
{
    return std::string(text.ToAscii());
}

// Reads [sign]digits at s[pos]; leaves pos after them. Unsigned magnitude;
// false when there are no digits or the magnitude overflows 64 bits.
bool readMagnitude(const std::string& s, std::size_t& pos, bool& negative, std::uint64_t& magnitude)
{
    negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        negative = s[pos] == '-';
        ++pos;
    }
    const char* first = s.data() + pos;
    const char* last = s.data() + s.size();
    // A digit must follow the sign directly, so "- 5" and "+-5" are no integers.
    if (first == last || *first < '0' || *first > '9')
        return false;
    const auto [end, ec] = std::from_chars(first, last, magnitude, 10);
    // On overflow from_chars still steps over all the digits but leaves the magnitude unset, so
    // callers use it only after a true result.
    pos = static_cast<std::size_t>(end - s.data());
    return ec == std::errc();
}

std::size_t skipBlanks(const std::string& s, std::size_t pos)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
    return pos;
}

bool toInt32(bool negative, std::uint64_t magnitude, std::int32_t& out)
{
    // The negative side reaches one further: 2147483648 passes with a minus and fails without. The
    // negation is done in 64 bits, where that magnitude still fits.
    if (negative ? magnitude > 2147483648ULL : magnitude > 2147483647ULL)
        return false;
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
    return true;
}

std::uint64_t wrapped(bool negative, std::uint64_t magnitude)
{
    // Two's complement negation without signed overflow: 1 becomes the all-ones value, 0 stays 0.
    return negative ? ~magnitude + 1 : magnitude;
}

// [blanks][sign]digits, then blanks and the end of the text when whole,
// anything when not. False when there are no digits or they overflow.
bool readInteger(const wxString& text, bool whole, bool& negative, std::uint64_t& magnitude)
{
    const std::string s = bytesOf(text);
    std::size_t pos = skipBlanks(s, 0);
    // "12 mm" gives 12 as a leading number, but fails as a whole one because the reading stops at
    // the "m".
    return readMagnitude(s, pos, negative, magnitude) && (!whole || skipBlanks(s, pos) == s.size());
}

std::int32_t int32Of(const wxString& text, bool whole)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    std::int32_t value = 0;
    if (!readInteger(text, whole, negative, magnitude) || !toInt32(negative, magnitude, value))
        return 0;
    return value;
}

std::uint64_t unsigned64Of(const wxString& text, bool whole)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!readInteger(text, whole, negative, magnitude))
        return 0;
    return wrapped(negative, magnitude);
}

} // namespace

std::int32_t wholeInt32(const wxString& text)
{
    return int32Of(text, true);
}

std::uint64_t wholeUnsigned64(const wxString& text)
{
    return unsigned64Of(text, true);
}

std::int32_t leadingInt32(const wxString& text)
{
    return int32Of(text, false);
}

std::uint64_t leadingUnsigned64(const wxString& text)
{
    return unsigned64Of(text, false);
}

double decimalWithEitherMark(const wxString& text)
{
    std::string s = bytesOf(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    // from_chars takes a minus but no plus, so a plus is stepped over here.
    std::size_t pos = skipBlanks(s, 0);
    if (pos < s.size() && s[pos] == '+')
        ++pos;
    std::size_t end = s.size();
    while (end > pos && isBlank(s[end - 1]))
        --end;
    if (pos == end)
        return 0.0;
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(s.data() + pos, s.data() + end, value, std::chars_format::general);
    // Stopping short of the end means leftover characters: "1,234.5" has become "1.234.5", stops
    // at the second mark and gives 0.
    if (ec != std::errc() || stop != s.data() + end || !std::isfinite(value))
        return 0.0;
    return value;
}

wxString decimal(long long value)
{
    // The longest result, the 64-bit minimum, takes 20 characters. to_chars writes no terminating
    // null, so the length is passed on.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return wxString::FromAscii(buffer, ec == std::errc() ? static_cast<size_t>(end - buffer) : 0);
}

} // namespace trv::plugin

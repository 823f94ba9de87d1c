#include "widgets/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace trv {

namespace {

bool isBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0;
}

bool isDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

// Index of the first character that is not a blank.
size_t skipBlanks(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && isBlank(text[i]))
        ++i;
    return i;
}

} // namespace

std::optional<double> readLeadingNumber(const wxString& text, DecimalMark mark)
{
    // Collect the number's characters as plain ASCII with "." as the mark,
    // so that the conversion below does not depend on any locale.
    std::string ascii;
    size_t i = skipBlanks(text);
    const size_t n = text.length();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    bool digits = false;
    for (; i < n && isDigit(text[i]); ++i) {
        ascii += static_cast<char>(text[i].GetValue());
        digits = true;
    }
    if (i < n && (text[i] == '.' || (mark == DecimalMark::PointOrComma && text[i] == ','))) {
        ascii += '.';
        for (++i; i < n && isDigit(text[i]); ++i) {
            ascii += static_cast<char>(text[i].GetValue());
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;

    // An exponent only counts when digits follow it ("12e" is 12).
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == '+' || text[j] == '-'))
            exponent += static_cast<char>(text[j++].GetValue());
        if (j < n && isDigit(text[j])) {
            for (; j < n && isDigit(text[j]); ++j)
                exponent += static_cast<char>(text[j].GetValue());
            ascii += exponent;
        }
    }

    double value = 0.0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Out of range (overflow, or underflow to nothing) is no number here: a
    // field must never yield an infinity.
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> readNumberWithoutSuffix(const wxString& text, const wxString& suffix, DecimalMark mark)
{
    wxString rest = text;
    if (!suffix.empty())
        rest.Replace(suffix, wxString(), true);
    rest.Trim(true).Trim(false);
    return readLeadingNumber(rest, mark);
}

std::optional<long> readLeadingInteger(const wxString& text)
{
    std::string ascii;
    size_t i = skipBlanks(text);
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            ascii += '-';
        ++i;
    }
    bool digits = false;
    for (; i < text.length() && isDigit(text[i]); ++i) {
        ascii += static_cast<char>(text[i].GetValue());
        digits = true;
    }
    if (!digits)
        return std::nullopt;
    long value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt; // does not fit a long
    return value;
}

wxString formatFixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 17);
    // 309 digits of the largest double, a sign, a point and 17 decimals.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return wxString();
    return wxString::FromAscii(buffer, static_cast<size_t>(end - buffer));
}

} // namespace trv

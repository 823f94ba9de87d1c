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

namespace {

// readLeadingNumber, with where the number ends in text.
std::optional<double> leadingNumber(const wxString& text, DecimalMark mark, size_t& stop)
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
            i = j;
        }
    }
    stop = i;

    double value = 0.0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Out of range (overflow, or underflow to nothing) is no number here: a
    // field must never yield an infinity.
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// The end of text's blanks from i on.
size_t skipBlanksFrom(const wxString& text, size_t i)
{
    while (i < text.length() && isBlank(text[i]))
        ++i;
    return i;
}

} // namespace

std::optional<double> readLeadingNumber(const wxString& text, DecimalMark mark)
{
    size_t stop = 0;
    return leadingNumber(text, mark, stop);
}

namespace {

// The number at the start of text and what follows it, blanks taken off
// both ends of that rest; nothing when text starts with no number.
std::optional<double> numberAndRest(const wxString& text, DecimalMark mark, wxString& rest)
{
    size_t stop = 0;
    const std::optional<double> number = leadingNumber(text, mark, stop);
    if (!number)
        return std::nullopt;
    rest = text.Mid(skipBlanksFrom(text, stop));
    while (!rest.empty() && isBlank(rest.Last()))
        rest.RemoveLast();
    // "-0" is 0: a sign without a magnitude is not kept.
    return *number == 0.0 ? 0.0 : *number;
}

} // namespace

std::optional<double> readTypedNumber(const wxString& text, std::initializer_list<wxString> units, DecimalMark mark)
{
    wxString rest;
    const std::optional<double> number = numberAndRest(text, mark, rest);
    if (!number)
        return std::nullopt;
    if (!rest.empty() && std::none_of(units.begin(), units.end(),
                                      [&](const wxString& unit) { return !unit.empty() && rest.IsSameAs(unit, false); }))
        return std::nullopt;
    return number;
}

std::optional<double> millimetresPerUnit(const wxString& unit)
{
    if (unit.IsSameAs(wxS("mm"), false))
        return 1.0;
    if (unit.IsSameAs(wxS("cm"), false))
        return 10.0;
    if (unit == wxS("\"") || unit.IsSameAs(wxS("in"), false) || unit.IsSameAs(wxS("inch"), false))
        return 25.4;
    return std::nullopt;
}

std::optional<double> readTypedLength(const wxString& text, double unitMillimetres, DecimalMark mark)
{
    wxString rest;
    const std::optional<double> number = numberAndRest(text, mark, rest);
    if (!number)
        return std::nullopt;
    const std::optional<double> unit = rest.empty() ? std::optional<double>(unitMillimetres) : millimetresPerUnit(rest);
    if (!unit)
        return std::nullopt;
    const double mm = *number * *unit;
    if (!std::isfinite(mm))
        return std::nullopt;
    return mm + 0.0;
}

bool isNumberWithUnit(const wxString& text)
{
    wxString rest;
    return numberAndRest(text, DecimalMark::PointOrComma, rest) && !rest.empty()
           && (rest == wxS("%") || millimetresPerUnit(rest));
}

std::optional<long> readTypedInteger(const wxString& text)
{
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    const std::optional<long> number = readLeadingInteger(trimmed);
    if (!number)
        return std::nullopt;
    // Digits only after the sign: no fraction, no exponent, no unit.
    size_t i = trimmed[0] == '+' || trimmed[0] == '-' ? 1 : 0;
    while (i < trimmed.length() && isDigit(trimmed[i]))
        ++i;
    if (i != trimmed.length())
        return std::nullopt;
    return number;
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

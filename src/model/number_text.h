#pragma once
// Numbers as text in the "C" locale, for any thread. wxString::FromCDouble
// reads the toolkit's current locale object, which its first use creates
// without a lock: worker threads (the job server's connections, the cut's
// worker, the device polls) write their numbers through here instead.

#include <wx/string.h>

#include <charconv>
#include <cmath>
#include <string>

namespace trv {

// value as std::to_chars writes it with format and precision; empty when it
// does not fit (no finite double in fixed notation).
inline wxString numberText(double value, std::chars_format format, int precision)
{
    char digits[400]; // the largest double has 309 integer digits
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, format, precision);
    return ec == std::errc() ? wxString::FromAscii(digits, static_cast<size_t>(end - digits)) : wxString();
}

// A number as documents and settings files hold it, whoever writes it (the
// native document, the plug-ins' attribute sets): "%f" of the C locale (six
// decimals, "."), or as many more decimals as give the value back exactly
// where six do not; 0.000000 for a value that is not finite. Appended to out.
inline void appendDocumentNumber(std::string& out, double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    double back = 0.0;
    if (res.ec == std::errc() && value != 0.0
        && (std::from_chars(buf, res.ptr, back).ec != std::errc() || back != value)) {
        char exact[sizeof buf];
        const auto shortest = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed);
        if (shortest.ec == std::errc()) {
            out.append(exact, shortest.ptr);
            return;
        }
    }
    out.append(buf, res.ec == std::errc() ? res.ptr : buf);
}

inline wxString documentNumber(double value)
{
    std::string text;
    appendDocumentNumber(text, value);
    return wxString::FromAscii(text.c_str());
}

} // namespace trv

#include "model/uint256.h"

#include <limits>

namespace trv {

std::string toDecimalString(const UInt256& value)
{
    return value.str();
}

std::optional<UInt256> parseUInt256(std::string_view text) noexcept
{
    if (text.empty())
        return std::nullopt;
    // Hand-rolled rather than the library's string constructor: that one
    // throws on garbage, accepts hexadecimal and octal prefixes, and wraps
    // silently on overflow.
    static const UInt256 limit = std::numeric_limits<UInt256>::max();
    static const UInt256 limitTenth = limit / 10;
    static const unsigned limitLastDigit = static_cast<unsigned>(limit % 10);
    UInt256 value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        const unsigned digit = static_cast<unsigned>(ch - '0');
        if (value > limitTenth || (value == limitTenth && digit > limitLastDigit))
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace trv

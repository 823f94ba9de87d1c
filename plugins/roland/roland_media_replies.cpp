/*
 * Decodes the loaded media's size from the replies of three connections: network, USB and serial.
 * The two binary readers take 24-bit counts at fixed offsets, the serial one subtracts corner
 * coordinates. All of them divide by 40 and end in one check that gives a size only when both
 * sides are above zero. Nothing is kept between calls.
 */
#include "plugins/roland/roland_media_replies.h"

#include "plugins/common/plugin_numbers.h"

#include <wx/arrstr.h>
#include <wx/tokenzr.h>

namespace trv::roland {

namespace {

constexpr double kUnitsPerMm = 40.0;

// The bytes 0x10, 0x27, 0x00 give 10000, which is 250 mm.
std::uint32_t le24(const std::uint8_t* b)
{
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16;
}

// A size only when both sides are real.
std::optional<MediaSize> sized(double width, double length)
{
    // Written as a negated comparison, so that a NaN would be turned away too.
    if (!(width > 0) || !(length > 0))
        return std::nullopt;
    return MediaSize{width, length};
}

} // namespace

std::optional<MediaSize> tcpReply(const std::uint8_t* bytes, std::size_t count)
{
    // The length is checked before any access; the last byte read is number 13.
    if (!bytes || count < 16)
        return std::nullopt;
    return sized(le24(bytes + 7) / kUnitsPerMm, le24(bytes + 11) / kUnitsPerMm);
}

std::optional<MediaSize> usbReply(const std::uint8_t* bytes, std::size_t count)
{
    if (!bytes || count < 8)
        return std::nullopt;
    return sized(le24(bytes) / kUnitsPerMm, le24(bytes + 4) / kUnitsPerMm);
}

std::optional<MediaSize> serialReply(const wxString& text)
{
    wxString compact = text;
    compact.Replace(wxS(" "), wxEmptyString);
    if (compact.empty())
        return std::nullopt;
    // The null escape character switches off wxSplit's backslash handling, so each comma
    // separates.
    const wxArrayString parts = wxSplit(compact, ',', '\0');
    if (parts.size() < 3)
        return std::nullopt;
    // Each part's leading number; a missing fourth part reads as 0.
    long long v[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = plugin::leadingInt32(parts[i]);
    // The subtraction is done in 64 bits, as two 32-bit parts can differ by more than 32 bits
    // hold. "0,0,20000,40000" gives 500 by 1000 mm.
    return sized(static_cast<double>(v[2] - v[0]) / kUnitsPerMm, static_cast<double>(v[3] - v[1]) / kUnitsPerMm);
}

} // namespace trv::roland

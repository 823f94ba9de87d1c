#pragma once
// The Roland cutters' answers to the media-size poll, read without any port:
// each reader takes the bytes or text a cutter sent and gives the loaded
// media's width and length in millimetres, or nothing when the answer holds
// no size. Answers are outside input: any bytes give a defined result.
//
// Sizes are counts of 0.025 mm (40 per millimetre).

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace trv::roland {

struct MediaSize {
    double width = 0;  // mm
    double length = 0; // mm
};

// The byte frames that a network cutter answers on TCP port 9500, in
// sending order.
inline constexpr std::uint8_t kFrameA[8] = {0x03, 0x00, 0x04, 0x00, 0x4F, 0xF8, 0x00, 0xB1};
inline constexpr std::uint8_t kFrameB[10] = {0x03, 0x00, 0x06, 0x00, 0x00, 0x01, 0x01, 0x00, 0x08, 0xEC};
inline constexpr std::uint8_t kFrameC[10] = {0x03, 0x00, 0x06, 0x00, 0x00, 0x03, 0x01, 0x00, 0x08, 0xEA};

// A TCP reply: at least 16 bytes; width from bytes 7..9, length from bytes
// 11..13 (24-bit little endian). Shorter replies, and sizes that are not
// above 0 both ways, give nothing.
std::optional<MediaSize> tcpReply(const std::uint8_t* bytes, std::size_t count);

// The 8 data bytes of the USB vendor request (type 0xC1, request 1, value
// 3): width from bytes 0..2, length from bytes 4..6. Fewer bytes, or sizes
// not above 0, give nothing.
std::optional<MediaSize> usbReply(const std::uint8_t* bytes, std::size_t count);

// A serial answer to "OH;": "x1,y1,x2,y2" with blanks anywhere; width
// (x2 - x1) / 40, length (y2 - y1) / 40, each part read as its leading
// number. Fewer than three parts, and sizes not above 0, give nothing; a
// missing fourth part, and parts without a number or with one beyond 32 bits,
// read as 0.
std::optional<MediaSize> serialReply(const wxString& text);

} // namespace trv::roland

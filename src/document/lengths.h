#pragma once
// The bounds of the sizes a design, a tile and the media may have, for
// every road that takes one (typed, read from config.xml, set by a dialog).

namespace trv {

class cTrelvic;

// The largest length in millimetres a size may have: in device units (40
// per millimetre) it stays well within the 32-bit coordinates that cutters
// take. Sizes typed or read beyond it are refused.
inline constexpr double kLargestLength = 1e7;

// A size that a design, a tile or the media can have: finite, positive and
// not beyond kLargestLength.
inline bool isUsableLength(double mm)
{
    return mm > 0.0 && mm <= kLargestLength;
}

// Tells the user that a typed size was not taken (text 783, naming
// kLargestLength in the display unit).
void tellSizeRefused(const cTrelvic& doc);

} // namespace trv

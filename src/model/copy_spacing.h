#pragma once
// The spacing between copies a cut takes (the cut dialog's "TileDistance"):
// the gap between copies and tiles, and between the patterns of a test cut.

namespace trv {

// The largest spacing (mm) a cut takes. Cut, Apply and the test cut refuse
// a larger one alike.
inline constexpr double kMaxCopySpacing = 100.0;

// Whether a cut takes this spacing (mm); a value that is not a number is
// not taken.
inline bool isTakenSpacing(double mm)
{
    return mm <= kMaxCopySpacing;
}

} // namespace trv

#pragma once
// What cutters answer to the read-off (trv::cDriver::pollVinylSize), read
// from the answer's bytes. An answer is outside input: every number in it is
// checked, a field that is missing or holds no number makes the whole answer
// count as none (no value), and a size is given only when it is finite and
// above 0.
//
// Any thread; no state.

#include <optional>
#include <string>
#include <utility>

namespace trv::readback {

// Width and length of the media, mm.
using MediaSize = std::pair<double, double>;

// The "BD:50" exchange: the last "RCMD=50,<width>" in the answer; the width
// (mm) as it stands.
std::optional<double> bd50Width(const std::string& answer);

// The "Special" exchange: the last "pos1:<start>,<end>" in the (lower-cased)
// answer, in device units across the roll; the length in mm.
std::optional<double> hardclipLength(const std::string& answer, double unitsY);

// The spooler's plug-in answer "<width>,<height>" (mm): two numbers.
std::optional<MediaSize> pluginSize(const std::string& answer);

// The cutter's hard-clip box in device units: x1, y1, x2, y2 in the first
// four fields, or for DMPL after "(" in fields 5 to 8. Its width and length
// (swapped unless the design is turned by 90 degrees).
std::optional<MediaSize> hardclipSize(const std::string& answer, bool dmpl, double unitsX, double unitsY,
                                      bool rotate90);

} // namespace trv::readback

#pragma once
// What the GCC and Graphtec contour cuts send ahead of an ordinary cut: the
// cutter reads the printed registration marks itself and only needs their
// size, the distances between them and how the job is divided or repeated.
// Lengths come in millimetres and go out in the cutter's device units, which
// the caller gives per millimetre for each axis (the driver's resolution).
// No windows, no state; any thread.

#include "model/point.h"

#include <string>

namespace trv {

// A length in device units: mm x unitsPerMm, truncated toward zero once
// rounded to six decimals (so that 25 mm at 40.16 units/mm gives 1004, not
// the 1003 a bare truncation of 1003.9999999999999 would), and limited to
// the range of long. A product that is not a number gives 0.
long deviceUnits(double mm, double unitsPerMm);

// The GCC prologue: mark length (D4), design size (D1), then the segment
// steps (D2) and the copies (D3) when they are on. Each command begins with
// ESC and ends with ':'. The design size goes out rounded as the job's
// coordinates are (roundAway), the other lengths as deviceUnits gives them.
struct GccMarkSettings {
    double markLength = 25.0; // mm
    tvPoint designSize;       // mm, in output orientation
    bool useSegmental = false;
    double stepX = 300.0; // mm
    double stepY = 300.0; // mm
    bool useCopies = false;
    int copiesX = 1;
    int copiesY = 1;
    double spacing = 0.0; // mm, along X
};
std::string gccPrologue(const GccMarkSettings& settings, double xUnitsPerMm, double yUnitsPerMm);

// The Graphtec block of "TB" commands between two TB99, each ended by ETX.
// readingPoints: 0 two points (TB22), 1 three (TB23), 2 four (TB24); any
// other index sends no reading command. Both reading distances use the X
// factor, as the cutters expect.
struct GraphtecMarkSettings {
    int orientation = 0; // 0 with Rotate90 on, else 1
    double distanceX = 0.0; // mm
    double distanceY = 0.0; // mm
    int columns = 1;
    int rows = 1;
    bool useBlockDistance = false;
    double blockDistance = 0.0; // mm
    int readingPoints = 1;
    int markType = 1;
    double markLength = 10.0; // mm
};
std::string graphtecBlock(const GraphtecMarkSettings& settings, double xUnitsPerMm, double yUnitsPerMm);

} // namespace trv

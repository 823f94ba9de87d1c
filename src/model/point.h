#pragma once
// A point of the drawing: coordinates in millimetres (unless the caller says
// otherwise, e.g. window pixels or device units) and a flag word that belongs
// to whoever made the point (the cutting job marks points with 0x20000; a
// preview point uses 0 for a pen-up move and 1 for a cut).

#include <cstdint>

namespace trv {

struct tvPoint {
    double x = 0.0;
    double y = 0.0;
    std::int64_t flags = 0;

    constexpr tvPoint() = default;
    constexpr tvPoint(double px, double py) : x(px), y(py) {}
};

// Exact comparison of x and y (no tolerance); the flags are not compared.
// NaN coordinates never compare equal.
constexpr bool operator==(const tvPoint& a, const tvPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace trv

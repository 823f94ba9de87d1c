#pragma once
// A colour of the drawing. Despite the field names, every colour the system
// produces holds red, green and blue intensities (0 to 255) in c, m and y and
// 0 in k; importers convert process colours to these values. -1 components
// (the stroke of a freshly cleared path) match no real colour.

#include <cstdint>

namespace trv {

struct CMYK_color {
    bool set = false;     // present: for a fill the path is filled, for a stroke it is stroked
    bool contour = false; // a cut-contour colour
    std::int64_t c = 0;
    std::int64_t m = 0;
    std::int64_t y = 0;
    std::int64_t k = 0;

    constexpr CMYK_color() = default;
    constexpr CMYK_color(std::int64_t c_, std::int64_t m_, std::int64_t y_, std::int64_t k_,
                         bool set_ = true, bool contour_ = false)
        : set(set_), contour(contour_), c(c_), m(m_), y(y_), k(k_) {}

    void setContour(bool value) { contour = value; }

    // All six fields, contour and set flags included.
    constexpr bool operator==(const CMYK_color& o) const
    {
        return contour == o.contour && c == o.c && m == o.m && y == o.y && k == o.k && set == o.set;
    }
};

} // namespace trv

#pragma once
// Shared helpers of the SVG tests: run a text through the reader or the
// import, and describe colours and ranges briefly.

#include "import/svg_parser.h"
#include "import/svg_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace trv::test {

// The reader on a copy of text (the reader writes into its input).
inline std::unique_ptr<svgImage> readSvg(std::string text, const char* units = "px", float dpi = 90.0f,
                                         const svgReader::Limits& limits = {})
{
    return svgReader::parse(text.data(), units, dpi, limits);
}

inline std::string rgbText(std::uint32_t color)
{
    std::ostringstream s;
    s << (color & 0xff) << "," << ((color >> 8) & 0xff) << "," << ((color >> 16) & 0xff);
    return s.str();
}

inline std::string rgbText(const CMYK_color& c)
{
    std::ostringstream s;
    s << c.c << "," << c.m << "," << c.y;
    return s.str();
}

// Width and height of a range without the 0.01 mm margin that paths add.
inline double rangeWidth(const tvRange& r)
{
    return r.max.x - r.min.x - 0.02;
}
inline double rangeHeight(const tvRange& r)
{
    return r.max.y - r.min.y - 0.02;
}

// Number of cubic segments of a reader path.
inline std::size_t segments(const svgPath& p)
{
    return p.pointCount() / 3;
}

} // namespace trv::test

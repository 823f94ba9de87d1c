#pragma once
// Shared helpers of the SVG tests: run a text through the reader or the
// import, and describe colours and ranges briefly.

#include "document/trelvic.h"
#include "import/svg_parser.h"
#include "import/svg_reader.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace trv::test {

// A document that holds an open design (one blue triangle) and records what
// it tells the user: the imports into the document (design_import.h) must
// either replace the design or leave it exactly as it was.
class DesignImportTest : public TempDirTest {
protected:
    cTrelvic doc;
    std::vector<wxString> told;

    void SetUp() override
    {
        TempDirTest::SetUp();
        doc.setMessageSink([this](const wxString& text) { told.push_back(text); });
        cPath triangle;
        triangle.moveTo(0, 0);
        for (const tvPoint& p : {tvPoint(5, 0), tvPoint(5, 5), tvPoint(0, 0)})
            triangle.lineToPoint(p);
        triangle.setFill(CMYK_color(0, 0, 255, 0));
        triangle.calculateRange();
        doc.getImagePaths().push_back(triangle);
        openCounter = cPath::getCounter();
    }

    // The open design is untouched, its numbering goes on where it was, and
    // the user was told once with text textId and the file's path.
    void expectKept(long textId, const wxString& file)
    {
        ASSERT_EQ(doc.getImagePaths().size(), 1u);
        EXPECT_EQ(doc.getImagePaths().front().getFill().y, 255);
        EXPECT_EQ(cPath::getCounter(), openCounter);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], doc._TR(textId) + "\n" + file);
    }

    std::uint64_t openCounter = 0;
};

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

// The SVG and SVGZ import: conversion to cut paths (colours, dashes,
// degenerate paths, the upright turn), compressed files and their limits,
// and sizes checked against what rsvg-convert draws at the same 90 dpi.

#include "svg_test_util.h"

#include "import/design_import.h"

#include "tests/support/test_env.h"

#include <wx/mstream.h>
#include <wx/zstream.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace trv::test {
namespace {

// gzip (or zlib) data of text, made with the toolkit's deflate.
std::string compress(const std::string& text, wxZLibFlags flags = wxZLIB_GZIP)
{
    wxMemoryOutputStream mem;
    {
        wxZlibOutputStream z(mem, wxZ_BEST_COMPRESSION, flags);
        z.Write(text.data(), text.size());
        z.Close();
    }
    std::string out(mem.GetSize(), '\0');
    mem.CopyTo(out.data(), out.size());
    return out;
}

const cPath& only(const cSVGParser& p)
{
    EXPECT_EQ(p.getPaths().size(), 1u);
    return p.getPaths().front();
}

const char* const kRedSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">"
    "<rect width=\"10\" height=\"5\" fill=\"red\"/></svg>";

// --- conversion ------------------------------------------------------------------

TEST(SvgImport, DrawingIsMirroredInsideItsOwnRange)
{
    cSVGParser p;
    ASSERT_EQ(p.importBytes(kRedSquare), 1);
    const cPath& path = only(p);
    // SVG (0, 0), the rectangle's first corner, ends at (0, 5).
    const tvPoint first = path.getNodes().front().getPoint();
    EXPECT_NEAR(first.x, 0.0, 1e-5);
    EXPECT_NEAR(first.y, 5.0, 1e-5);
    EXPECT_NEAR(path.getRange().min.y, -0.01, 1e-5);
    EXPECT_NEAR(path.getRange().max.y, 5.01, 1e-5);
    EXPECT_FALSE(path.getStatus() & PathOpen);
    EXPECT_TRUE(path.getFill().set);
    EXPECT_EQ(rgbText(path.getFill()), "255,0,0");
    // Every segment is a curve node.
    for (auto it = std::next(path.getNodes().begin()); it != path.getNodes().end(); ++it)
        EXPECT_TRUE(it->isCurve());
}

struct PaintCase {
    const char* name;
    const char* attributes;
    const char* fill;   // "-" when the fill is not set
    const char* stroke; // "-" when the stroke is not set; both "-": no path at all
    // The element's outline: a 10 x 10 rectangle, or an open path of two
    // sides of it (which a fill paints closed, back to its start).
    bool openPath = false;
};

std::ostream& operator<<(std::ostream& os, const PaintCase& c)
{
    return os << c.name;
}

class SvgImportPaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(SvgImportPaint, PathColours)
{
    const PaintCase& c = GetParam();
    const std::string element = c.openPath ? "<path d=\"M 0 0 L 10 0 L 10 10\" " : "<rect width=\"10\" height=\"10\" ";
    cSVGParser p;
    ASSERT_EQ(p.importBytes(std::string("<svg><defs><linearGradient id=\"g\"><stop offset=\"0\" "
                                        "stop-color=\"#102030\"/></linearGradient><linearGradient id=\"empty\"/>"
                                        "</defs>")
                            + element + c.attributes + "/></svg>"),
              1);
    const bool painted = std::string(c.fill) != "-" || std::string(c.stroke) != "-";
    // A shape without paint draws nothing: no path, nothing for the design's size.
    ASSERT_EQ(p.getPaths().size(), painted ? 1u : 0u);
    if (!painted)
        return;
    const cPath& path = only(p);
    EXPECT_EQ(path.getFill().set ? rgbText(path.getFill()) : std::string("-"), c.fill);
    EXPECT_EQ(path.getStroke().set ? rgbText(path.getStroke()) : std::string("-"), c.stroke);
    // A filled path is the area it paints, closed; a stroke is cut where it
    // is drawn, open or closed as written.
    const bool open = c.openPath && !path.getFill().set;
    EXPECT_EQ(path.isStatus(PathOpen), open);
    const double side = 10 * 25.4 / 90; // 10 px at 90 dpi
    EXPECT_NEAR(rangeWidth(path.getRange()), side, 0.021);
    EXPECT_NEAR(rangeHeight(path.getRange()), side, 0.021);
}

const PaintCase kPaints[] = {
    {"default_black_fill", "", "0,0,0", "-"},
    {"stroke_wins_over_fill", "stroke=\"blue\" fill=\"red\"", "-", "0,0,255"},
    {"no_paint", "fill=\"none\"", "-", "-"},
    {"gradient_fill_takes_its_first_stop", "fill=\"url(#g)\"", "16,32,48", "-"},
    {"gradient_without_stops_is_no_fill", "fill=\"url(#empty)\"", "-", "-"},
    // Open paths with a fill: left open, they lost the fill to the open-path
    // rule and were neither drawn nor cut, yet widened the design.
    {"open_fill_alone", "fill=\"red\"", "255,0,0", "-", true},
    {"open_default_black_fill", "", "0,0,0", "-", true},
    {"open_fill_then_stroke", "fill=\"red\" stroke=\"blue\"", "255,0,0", "-", true},
    {"open_fill_and_stroke_in_style", "style=\"fill:#ff0000;fill-opacity:1;stroke:#0000ff;stroke-width:0.26\"",
     "255,0,0", "-", true},
    {"open_gradient_fill", "fill=\"url(#g)\"", "16,32,48", "-", true},
    {"open_stroke_then_fill", "stroke=\"blue\" fill=\"red\"", "-", "0,0,255", true},
    {"open_stroke_alone", "fill=\"none\" stroke=\"blue\"", "-", "0,0,255", true},
    {"open_no_paint", "fill=\"none\" stroke=\"none\"", "-", "-", true},
};

INSTANTIATE_TEST_SUITE_P(Paints, SvgImportPaint, ::testing::ValuesIn(kPaints),
                         [](const auto& info) { return std::string(info.param.name); });

struct DashImportCase {
    const char* name;
    const char* svg;
    bool dashed;
    double down, up;
};

std::ostream& operator<<(std::ostream& os, const DashImportCase& c)
{
    return os << c.name;
}

class SvgImportDash : public ::testing::TestWithParam<DashImportCase> {};

TEST_P(SvgImportDash, DashLengths)
{
    const DashImportCase& c = GetParam();
    cSVGParser p;
    ASSERT_EQ(p.importBytes(c.svg), 1);
    const cPath& path = only(p);
    EXPECT_EQ(path.isStatus(PathDashed), c.dashed);
    if (c.dashed) {
        EXPECT_NEAR(path.getDashedDownLength(), c.down, 1e-6);
        EXPECT_NEAR(path.getDashedUpLength(), c.up, 1e-6);
    }
}

// Dash lengths are lengths of the drawing, in millimetres as its outlines.
// They used to be the numbers divided by 90 whatever the drawing's size
// (4 2 in a drawing of millimetres gave 0.044 and 0.022 mm), or the numbers
// themselves after an inkscape:version attribute.
const DashImportCase kDashImports[] = {
    // Without a size, a user unit is a pixel at 90 per inch.
    {"two_numbers", "<svg><rect stroke-dasharray=\"9 4.5\" width=\"9\" height=\"9\"/></svg>", true, 2.54, 1.27},
    {"one_number", "<svg><rect stroke-dasharray=\"9\" width=\"9\" height=\"9\"/></svg>", true, 2.54, 2.54},
    {"zero_first_is_no_dash", "<svg><rect stroke-dasharray=\"0 4\" width=\"9\" height=\"9\"/></svg>", false, 0, 0},
    {"user_unit_of_a_millimetre",
     "<svg width=\"120mm\" height=\"80mm\" viewBox=\"0 0 120 80\"><rect stroke-dasharray=\"4 2\" width=\"9\" "
     "height=\"9\"/></svg>",
     true, 4, 2},
    {"view_box_twice_as_fine",
     "<svg width=\"120mm\" height=\"80mm\" viewBox=\"0 0 240 160\"><rect stroke-dasharray=\"4 2\" width=\"9\" "
     "height=\"9\"/></svg>",
     true, 2, 1},
    {"drawing_program_in_millimetres",
     "<svg inkscape:version=\"0.92\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"><rect "
     "stroke-dasharray=\"9 4.5\" width=\"9\" height=\"9\"/></svg>",
     true, 9, 4.5},
    {"scaled_group",
     "<svg width=\"120mm\" height=\"80mm\" viewBox=\"0 0 120 80\"><g transform=\"scale(2)\"><rect "
     "style=\"stroke-dasharray:4,2\" width=\"9\" height=\"9\"/></g></svg>",
     true, 8, 4},
    {"scaled_use",
     "<svg width=\"120mm\" height=\"80mm\" viewBox=\"0 0 120 80\"><defs><rect id=\"r\" stroke-dasharray=\"4 2\" "
     "width=\"9\" height=\"9\"/></defs><use xlink:href=\"#r\" transform=\"scale(0.5)\"/></svg>",
     true, 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Dashes, SvgImportDash, ::testing::ValuesIn(kDashImports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgImport, LineToItselfIsRemovedWithoutMessage)
{
    cSVGParser p;
    EXPECT_EQ(p.importBytes("<svg><line x1=\"10\" y1=\"10\" x2=\"10\" y2=\"10\"/></svg>"), 1);
    EXPECT_TRUE(p.getPaths().empty());
    EXPECT_EQ(p.getMessageId(), 0);
}

TEST(SvgImport, LoopThroughControlPointsIsKept)
{
    // Every end point is the start, but the curve encloses an area: it used
    // to be removed as degenerate.
    cSVGParser p;
    EXPECT_EQ(p.importBytes("<svg><path d=\"M0 0 C 10 10 -10 10 0 0 Z\"/></svg>"), 1);
    EXPECT_EQ(p.getPaths().size(), 1u);
}

TEST(SvgImport, OverflowingCoordinatesAreLeftOut)
{
    cSVGParser p;
    EXPECT_EQ(p.importBytes("<svg width=\"1e30mm\" height=\"1\" viewBox=\"0 0 1e-30 1\">"
                            "<rect width=\"10\" height=\"1\"/></svg>"),
              1);
    for (const cPath& path : p.getPaths())
        for (const cNode& n : path.getNodes())
            EXPECT_TRUE(std::isfinite(n.getPoint().x) && std::isfinite(n.getPoint().y));
}

TEST(SvgImport, NoShapeGivesTheNoShapesText)
{
    for (const char* text : {"", "<svg></svg>", "<svg><text>A</text></svg>", "not svg at all"}) {
        cSVGParser p;
        EXPECT_EQ(p.importBytes(text), 0) << text;
        EXPECT_EQ(p.getOutcome(), cSVGParser::Outcome::NoShapes) << text;
        EXPECT_EQ(p.getMessageId(), cSVGParser::TEXT_NO_SHAPES) << text;
    }
}

class SvgImportFile : public TempDirTest {};

TEST_F(SvgImportFile, MissingFileIsNotTold)
{
    cSVGParser p;
    EXPECT_EQ(p.import(wxPath("missing.svg")), 0);
    EXPECT_EQ(p.getOutcome(), cSVGParser::Outcome::CannotOpen);
    EXPECT_EQ(p.getMessageId(), 0);
}

TEST_F(SvgImportFile, FileLargerThanTheLimitIsRefused)
{
    writeFile(path("big.svg"), std::string(4096, ' ') + kRedSquare);
    cSVGParser p;
    cSVGParser::Limits limits;
    limits.fileBytes = 1024;
    p.setLimits(limits);
    EXPECT_EQ(p.import(wxPath("big.svg")), 0);
    EXPECT_EQ(p.getOutcome(), cSVGParser::Outcome::TooLarge);
    EXPECT_FALSE(p.getMessage().empty());
}

TEST_F(SvgImportFile, FixtureFromADrawingProgram)
{
    // Layers with transforms, a clone, a symbol, CSS classes and an arc.
    cSVGParser p;
    ASSERT_EQ(p.import(wxString(fixture("import/svg/layered_drawing.svg").string())), 1);
    EXPECT_EQ(p.getPaths().size(), 6u);
    const tvRange r = p.getRange();
    EXPECT_NEAR(rangeWidth(r), 80.0, 0.01);
    EXPECT_NEAR(rangeHeight(r), 40.0, 0.01);
}

TEST_F(SvgImportFile, DashesOfADrawingInMillimetres)
{
    // 4 2 in a drawing of millimetres, and again in a group at half size.
    cSVGParser p;
    ASSERT_EQ(p.import(wxString(fixture("import/svg/dashed_120mm.svg").string())), 1);
    ASSERT_EQ(p.getPaths().size(), 2u);
    const double expected[2][2] = {{4.0, 2.0}, {2.0, 1.0}};
    std::size_t i = 0;
    for (const cPath& path : p.getPaths()) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(path.isStatus(PathDashed));
        EXPECT_NEAR(path.getDashedDownLength(), expected[i][0], 1e-5);
        EXPECT_NEAR(path.getDashedUpLength(), expected[i][1], 1e-5);
        ++i;
    }
}

// --- compressed files ----------------------------------------------------------------

struct CompressedCase {
    const char* name;
    const char* fileName;
    wxZLibFlags framing;
    bool compressed;
};

std::ostream& operator<<(std::ostream& os, const CompressedCase& c)
{
    return os << c.name;
}

class SvgCompressed : public TempDirTest, public ::testing::WithParamInterface<CompressedCase> {};

TEST_P(SvgCompressed, ReadWhateverTheName)
{
    const CompressedCase& c = GetParam();
    writeFile(path(c.fileName), c.compressed ? compress(kRedSquare, c.framing) : std::string(kRedSquare));
    cSVGParser p;
    EXPECT_EQ(p.import(wxPath(c.fileName)), 1);
    EXPECT_EQ(p.getPaths().size(), 1u);
}

const CompressedCase kCompressed[] = {
    {"gzip_svgz", "a.svgz", wxZLIB_GZIP, true},
    // Capital ending: used to be read as text and give "no shapes".
    {"gzip_capital_ending", "a.SVGZ", wxZLIB_GZIP, true},
    {"gzip_named_svg", "a.svg", wxZLIB_GZIP, true},
    {"zlib_svgz", "a.svgz", wxZLIB_ZLIB, true},
    {"plain_text_named_svgz", "a.svgz", wxZLIB_GZIP, false},
};

INSTANTIATE_TEST_SUITE_P(Framing, SvgCompressed, ::testing::ValuesIn(kCompressed),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgCompressedLimits, DecompressionBombIsRefused)
{
    // 64 MB of blanks squeezed into a few dozen kilobytes.
    std::string bomb = compress(std::string(64u << 20, ' '));
    ASSERT_LT(bomb.size(), 1u << 20);
    cSVGParser p;
    cSVGParser::Limits limits;
    limits.inflatedBytes = 4u << 20;
    p.setLimits(limits);
    EXPECT_EQ(p.importBytes(bomb, "bomb.svgz"), 0);
    EXPECT_EQ(p.getOutcome(), cSVGParser::Outcome::TooLarge);
    EXPECT_FALSE(p.getMessage().empty());
}

TEST(SvgCompressedLimits, DamagedDataGivesTheNoShapesText)
{
    std::string data = compress(std::string(kRedSquare) + std::string(1000, ' '));
    for (std::size_t i = 12; i < data.size() - 8; i += 3)
        data[i] = static_cast<char>(data[i] ^ 0x5a);
    cSVGParser p;
    EXPECT_EQ(p.importBytes(data, "broken.svgz"), 0);
    EXPECT_EQ(p.getMessageId(), cSVGParser::TEXT_NO_SHAPES);
}

// --- sizes as users meet them, and as rsvg-convert draws them -------------------------------

struct UnitCase {
    const char* name;
    const char* svg; // a 100 × 50 mm rectangle at (10, 10) mm on a 120 × 70 mm page
};

std::ostream& operator<<(std::ostream& os, const UnitCase& c)
{
    return os << c.name;
}

#define SVG_HEAD "<svg xmlns=\"http://www.w3.org/2000/svg\" "

const UnitCase kUnits[] = {
    {"mm", SVG_HEAD "width=\"120mm\" height=\"70mm\"><rect x=\"10mm\" y=\"10mm\" width=\"100mm\" "
           "height=\"50mm\"/></svg>"},
    {"cm", SVG_HEAD "width=\"12cm\" height=\"7cm\"><rect x=\"1cm\" y=\"1cm\" width=\"10cm\" height=\"5cm\"/></svg>"},
    {"in", SVG_HEAD "width=\"4.724409449in\" height=\"2.755905512in\"><rect x=\"0.393700787in\" "
           "y=\"0.393700787in\" width=\"3.937007874in\" height=\"1.968503937in\"/></svg>"},
    {"pt", SVG_HEAD "width=\"340.1574803pt\" height=\"198.4251969pt\"><rect x=\"28.34645669pt\" "
           "y=\"28.34645669pt\" width=\"283.4645669pt\" height=\"141.7322835pt\"/></svg>"},
    {"px", SVG_HEAD "width=\"425.1968504\" height=\"248.0314961\"><rect x=\"35.43307087\" y=\"35.43307087\" "
           "width=\"354.3307087\" height=\"177.1653543\"/></svg>"},
    {"mm_viewbox", SVG_HEAD "width=\"120mm\" height=\"70mm\" viewBox=\"0 0 120 70\"><rect x=\"10\" y=\"10\" "
                   "width=\"100\" height=\"50\"/></svg>"},
    {"cm_viewbox", SVG_HEAD "width=\"12cm\" height=\"7cm\" viewBox=\"0 0 12 7\"><rect x=\"1\" y=\"1\" "
                   "width=\"10\" height=\"5\"/></svg>"},
    {"in_viewbox", SVG_HEAD "width=\"4.724409449in\" height=\"2.755905512in\" viewBox=\"0 0 1200 700\">"
                   "<rect x=\"100\" y=\"100\" width=\"1000\" height=\"500\"/></svg>"},
    {"pt_viewbox", SVG_HEAD "width=\"340.1574803pt\" height=\"198.4251969pt\" viewBox=\"0 0 340.1574803 "
                   "198.4251969\"><rect x=\"28.34645669\" y=\"28.34645669\" width=\"283.4645669\" "
                   "height=\"141.7322835\"/></svg>"},
    {"px_viewbox", SVG_HEAD "width=\"425.1968504\" height=\"248.0314961\" viewBox=\"0 0 120 70\">"
                   "<rect x=\"10\" y=\"10\" width=\"100\" height=\"50\"/></svg>"},
};

// The box of the opaque pixels (alpha of at least one half) of an 8-bit
// RGBA PNG without interlacing, as rsvg-convert writes it.
struct InkBox {
    bool found = false;
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
};

std::uint32_t bigEndian(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool inkBox(const std::string& png, InkBox& box)
{
    const auto* b = reinterpret_cast<const unsigned char*>(png.data());
    if (png.size() < 8 || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    std::size_t pos = 8;
    std::uint32_t width = 0, height = 0;
    std::string idat;
    while (pos + 12 <= png.size()) {
        const std::uint32_t length = bigEndian(b + pos);
        const std::string type(png.data() + pos + 4, 4);
        if (pos + 12 + length > png.size())
            return false;
        const unsigned char* data = b + pos + 8;
        if (type == "IHDR") {
            width = bigEndian(data);
            height = bigEndian(data + 4);
            if (data[8] != 8 || data[9] != 6 || data[12] != 0)
                return false;
        } else if (type == "IDAT") {
            idat.append(reinterpret_cast<const char*>(data), length);
        }
        pos += 12 + length;
    }
    std::string raw;
    bool tooLarge = false;
    wxString error;
    if (!cSVGParser::inflate(idat, raw, 256u << 20, tooLarge, error))
        return false;
    const std::size_t stride = std::size_t(width) * 4;
    if (raw.size() < (stride + 1) * height)
        return false;
    std::vector<unsigned char> previous(stride, 0), row(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const unsigned char*>(raw.data()) + y * (stride + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= 4 ? row[i - 4] : 0;
            const int up = previous[i];
            const int c = i >= 4 ? previous[i - 4] : 0;
            int v = line[1 + i];
            switch (filter) {
            case 1: v += a; break;
            case 2: v += up; break;
            case 3: v += (a + up) / 2; break;
            case 4: {
                const int p = a + up - c;
                const int pa = std::abs(p - a), pb = std::abs(p - up), pc = std::abs(p - c);
                v += (pa <= pb && pa <= pc) ? a : (pb <= pc ? up : c);
                break;
            }
            default: break;
            }
            row[i] = static_cast<unsigned char>(v);
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            if (row[x * 4 + 3] >= 128) {
                if (!box.found) {
                    box.found = true;
                    box.minX = box.maxX = int(x);
                    box.minY = box.maxY = int(y);
                }
                box.minX = std::min(box.minX, int(x));
                box.maxX = std::max(box.maxX, int(x));
                box.minY = std::min(box.minY, int(y));
                box.maxY = std::max(box.maxY, int(y));
            }
        }
        previous = row;
    }
    return true;
}

bool haveRsvg()
{
    static const bool have = std::system("rsvg-convert --version >/dev/null 2>&1") == 0;
    return have;
}

// The size in mm of what rsvg-convert draws for the file at 90 dpi.
bool rsvgSize(const std::filesystem::path& svg, const std::filesystem::path& png, double& width, double& height)
{
    const std::string command = "rsvg-convert --dpi-x 90 --dpi-y 90 -f png -o '" + png.string() + "' '"
                                + svg.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    InkBox box;
    if (!inkBox(bytes, box) || !box.found)
        return false;
    width = (box.maxX - box.minX + 1) * 25.4 / 90.0;
    height = (box.maxY - box.minY + 1) * 25.4 / 90.0;
    return true;
}

// A pixel at 90 dpi is 0.28 mm; rsvg rounds the page and the edges to
// whole pixels, so its sizes are good to about one pixel.
constexpr double kRsvgTolerance = 0.3;

class SvgUnits : public TempDirTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(SvgUnits, RectangleImportsAt100By50mm)
{
    cSVGParser p;
    ASSERT_EQ(p.importBytes(GetParam().svg), 1);
    const tvRange r = p.getRange();
    EXPECT_NEAR(rangeWidth(r), 100.0, 0.01);
    EXPECT_NEAR(rangeHeight(r), 50.0, 0.01);
}

TEST_P(SvgUnits, SizeMatchesWhatRsvgDraws)
{
    if (!haveRsvg())
        GTEST_SKIP() << "rsvg-convert is not installed";
    writeFile(path("u.svg"), GetParam().svg);
    double w = 0, h = 0;
    ASSERT_TRUE(rsvgSize(path("u.svg"), path("u.png"), w, h));
    cSVGParser p;
    ASSERT_EQ(p.import(wxPath("u.svg")), 1);
    const tvRange r = p.getRange();
    EXPECT_NEAR(rangeWidth(r), w, kRsvgTolerance);
    EXPECT_NEAR(rangeHeight(r), h, kRsvgTolerance);
}

INSTANTIATE_TEST_SUITE_P(Units, SvgUnits, ::testing::ValuesIn(kUnits),
                         [](const auto& info) { return std::string(info.param.name); });

// --- an outside suite: the W3C SVG 1.1 tests of librsvg's test package -----------------------
//
// Looked for in TRV_SVG_SUITE_DIR, then where Debian's librsvg2-tests puts
// its files. Every file must import without a crash; for the static shape
// and path tests the imported size must match rsvg-convert's drawing within
// kSuiteTolerance (sizes, not positions: the import mirrors y inside its own
// range and ignores stroke widths, which rsvg draws half outside).

constexpr double kSuiteTolerance = 1.0; // mm: a 1 px test frame stroke plus rsvg's pixel rounding

std::vector<std::filesystem::path> suiteFiles()
{
    std::vector<std::filesystem::path> roots;
    if (const char* dir = std::getenv("TRV_SVG_SUITE_DIR"))
        roots.emplace_back(dir);
    roots.emplace_back("/usr/libexec/installed-tests/RSVG");
    roots.emplace_back("/usr/share/installed-tests/RSVG");
    roots.emplace_back("/usr/share/librsvg2-tests");
    std::vector<std::filesystem::path> files;
    for (const auto& root : roots) {
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec))
            continue;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            const auto ext = it->path().extension();
            if (it->is_regular_file() && (ext == ".svg" || ext == ".svgz"))
                files.push_back(it->path());
        }
        if (!files.empty())
            break;
    }
    return files;
}

// Files of the suite that give nothing to cut, by design, and why. A
// file that imports nothing must match one of these parts of its path.
const std::pair<const char*, const char*> kNotCutByDesign[] = {
    {"text", "text, tspan and fonts give nothing: a cutter takes outlines, text is converted in the drawing program"},
    {"tspan", "text"},
    {"font", "text"},
    {"small-caps", "text"},
    {"363-missing-space", "text"},
    {"a-pseudo-class", "a link around text only"},
    {"a-inside-text", "a link around text only"},
    {"340047", "flowed text only"},
    {"include", "XInclude and other outside files are not followed"},
    {"loading/", "files of librsvg's loading tests: images, outside files, text"},
    {"347-wrapper", "XInclude"},
    {"image", "embedded images are dropped whole"},
    {"data-ur", "embedded images are dropped whole"},
    {"empty", "no shape at all (empty file, element, group, path or box)"},
    {"short-file", "no shape at all"},
    {"xml-pi", "no shape at all"},
    {"toplevel", "no svg content"},
    {"bug620238", "a style block only"},
    {"invalid", "nothing but what cannot be read"},
    {"api/", "librsvg API files without a shape of their own"},
    {"marker", "markers are not drawn, and these files have nothing else"},
    {"feConvolve", "filters only"},
    {"feComponent", "filters only"},
    {"paffine", "filters only"},
    {"clip-", "clip paths with nothing in them"},
    {"mask-", "masks with nothing in them"},
    {"too-large-viewbox", "no shape, a view box that is no number"},
    {"use-references-ancestor", "a use of its own group: nothing before it to copy"},
    {"auto-rx-ry", "SVG 2's auto radii are not read"},
    {"isolation", "sizes in % of a view box the file does not give"},
    {"too-many-elements", "two million rect elements without a size: no shape (read in a fraction of a second)"},
};

bool notCutByDesign(const std::string& path)
{
    for (const auto& [part, reason] : kNotCutByDesign)
        if (path.find(part) != std::string::npos)
            return true;
    return false;
}

class SvgSuite : public TempDirTest {};

TEST_F(SvgSuite, EveryFileImportsAndStaticShapesMatchRsvg)
{
    const auto files = suiteFiles();
    if (files.empty())
        GTEST_SKIP() << "no SVG test suite found (librsvg2-tests, or TRV_SVG_SUITE_DIR)";
    std::size_t compared = 0;
    for (const auto& file : files) {
        cSVGParser p;
        const int result = p.import(wxString(file.string()));
        const std::string name = file.filename().string();
        const bool staticShapes = (name.rfind("shapes-", 0) == 0 || name.rfind("paths-", 0) == 0)
                                  && name.find("-t.svg") != std::string::npos;
        if (result != 1) {
            // Nothing to cut: only where the file holds nothing the reader takes by design.
            EXPECT_TRUE(notCutByDesign(file.string())) << file.string() << ": no shape, and no reason in the list";
            continue;
        }
        if (!staticShapes || !haveRsvg())
            continue;
        double w = 0, h = 0;
        if (!rsvgSize(file, path("suite.png"), w, h))
            continue;
        const tvRange r = p.getRange();
        EXPECT_NEAR(rangeWidth(r), w, kSuiteTolerance) << name;
        EXPECT_NEAR(rangeHeight(r), h, kSuiteTolerance) << name;
        ++compared;
    }
    EXPECT_GE(compared, 15u); // the static path and shape tests of SVG 1.1
    RecordProperty("compared", static_cast<int>(compared));
}

} // namespace
} // namespace trv::test

// --- into the document ---------------------------------------------------------------------

namespace trv::test {
namespace {

TEST_F(DesignImportTest, SvgReplacesTheDesignNumberedFromOne)
{
    writeFile(path("red.svg"), kRedSquare);
    ASSERT_EQ(readSvgDesign(doc, wxPath("red.svg")), 1);
    ASSERT_EQ(doc.getImagePaths().size(), 1u);
    const cPath& p = doc.getImagePaths().front();
    EXPECT_EQ(p.getFill().c, 255);
    EXPECT_EQ(p.getID(), 1u); // as in a cleared document
    EXPECT_EQ(doc.getRenderMethod(), 1);
    EXPECT_TRUE(told.empty());
}

struct SvgRefusal {
    const char* name;
    std::string bytes; // empty: no file at all
    long text;
};

std::ostream& operator<<(std::ostream& os, const SvgRefusal& c)
{
    return os << c.name;
}

class SvgRefused : public DesignImportTest, public ::testing::WithParamInterface<SvgRefusal> {};

TEST_P(SvgRefused, DesignKeptAndUserTold)
{
    const std::string name = std::string(GetParam().name) + ".svgz";
    if (!GetParam().bytes.empty())
        writeFile(path(name), GetParam().bytes);
    EXPECT_EQ(readSvgDesign(doc, wxPath(name)), 0);
    expectKept(GetParam().text, wxPath(name));
}

const SvgRefusal kSvgRefusals[] = {
    {"missing", "", importText::kOpenFailed},
    {"no_shapes", "<svg><text>hello</text></svg>", importText::kNoShapes},
    // All shapes degenerate: an empty drawing would replace the design.
    {"only_a_point", "<svg><line x1=\"3\" y1=\"3\" x2=\"3\" y2=\"3\" stroke=\"red\"/></svg>", importText::kNoShapes},
    {"damaged_gzip", std::string("\x1f\x8b\x08\x00garbage that does not inflate", 34), importText::kNoShapes},
    // Shapes no colour takes draw nothing.
    {"only_unpainted", "<svg><rect width=\"9\" height=\"9\" fill=\"none\"/><path d=\"M0 0 L5 5\" fill=\"none\"/></svg>",
     importText::kNoShapes},
};

INSTANTIATE_TEST_SUITE_P(Files, SvgRefused, ::testing::ValuesIn(kSvgRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

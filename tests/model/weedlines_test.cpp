// Crossings of a scan line with the design: the cubic roots of one segment,
// the count per object and one by one, the parity marks that tell holes from
// outer contours, grazing lines and shared positions. The weed-line tools: a
// line through a clicked point with each option, the widened span, hit tests
// and removal, and the automatic lines (the same on a second run, and the
// same with the segment index as without it).
#include "model/weedlines.h"

#include "model/tile_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using trv::cPath;
using trv::cWeedlines;
using trv::TOOL_WEEDLINE;
using trv::WEED_DETAILED;
using trv::WEED_HORIZONTAL;
using trv::WEED_INVERSE;
using trv::WEED_SHORT;
using trv::tvPoint;

// A document whose image coordinates are its document coordinates shifted
// by (dx, 0), so that the scan works on transformed points.
class ScanHost : public trv::LayerHost {
public:
    double dx = 0;
    trv::tvList<cPath> paths;

    trv::tvRange getImageRange() const override { return {}; }
    tvPoint getImageSize() const override { return {}; }
    tvPoint getSegmSize() const override { return {}; }
    tvPoint getTileOverlap() const override { return {}; }
    double getMaxWeedFrameDistance() const override { return 0; }
    double getMountingFrameDistance() const override { return 0; }
    bool isUseMountingFrame() const override { return false; }
    bool getCurrentFitArea() const override { return true; }
    bool isViewUpward() const override { return false; }
    trv::tvList<cPath>& getImagePaths() override { return paths; }
    tvPoint transformPoint(const tvPoint& p, bool, bool) override { return {p.x + dx, p.y}; }
    tvPoint toDocumentPoint(const tvPoint& p) override { return {p.x - dx, p.y}; }
};

void addRectangle(cPath& p, double x0, double y0, double x1, double y1)
{
    p.moveTo(x0, y0);
    p.lineTo(x1, y0);
    p.lineTo(x1, y1);
    p.lineTo(x0, y1);
    p.lineTo(x0, y0);
}

class Weedlines : public ::testing::Test {
protected:
    Weedlines() : lines(&host) {}

    cPath& rectangle(double x0, double y0, double x1, double y1)
    {
        host.paths.emplace_back();
        cPath& p = host.paths.back();
        addRectangle(p, x0, y0, x1, y1);
        p.setStatus(trv::PathActive);
        return p;
    }
    static bool parity(const cPath& p) { return p.isStatus(trv::PathParity); }

    ScanHost host;
    cWeedlines lines;
};

// --- One segment -------------------------------------------------------------

struct RootCase {
    const char* name;
    double p0, p1, p2, p3, value;
    std::vector<double> roots;
};
void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class WeedlinesRoots : public ::testing::TestWithParam<RootCase> {};

TEST_P(WeedlinesRoots, RootsInTheClosedUnitInterval)
{
    const auto& c = GetParam();
    const auto roots = cWeedlines::solveSegment(c.p0, c.p1, c.p2, c.p3, c.value);
    ASSERT_EQ(roots.size(), c.roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        EXPECT_NEAR(roots[i], c.roots[i], 1e-7) << "root " << i;
        const double at = cPath::bezierValue(roots[i], c.p0, c.p1, c.p2, c.p3);
        EXPECT_NEAR(at, c.value, 1e-6) << "the curve passes the value at the root";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WeedlinesRoots,
    ::testing::Values(
        // Straight segments (controls at thirds): linear.
        RootCase{"line_middle", 0, 10.0 / 3, 20.0 / 3, 10, 5, {0.5}},
        RootCase{"line_start", 0, 10.0 / 3, 20.0 / 3, 10, 0, {0.0}},
        RootCase{"line_end", 0, 10.0 / 3, 20.0 / 3, 10, 10, {1.0}},
        RootCase{"line_missed", 0, 10.0 / 3, 20.0 / 3, 10, 11, {}},
        RootCase{"constant", 4, 4, 4, 4, 4, {}},
        // Quadratic in disguise (c3 = 0): an arch, two crossings.
        RootCase{"arch_two", 0, 8, 8, 0, 3, {0.1464466094067262, 0.8535533905932737}},
        RootCase{"arch_top_double", 0, 8, 8, 0, 6, {0.5, 0.5}},
        // A true cubic with three crossings of 0.
        RootCase{"s_curve_three", -1, 3, -3, 1, 0, {0.1127016653792583, 0.5, 0.8872983346207416}},
        RootCase{"s_curve_one", -1, 3, -3, 1, 0.9, {0.9914864957061086}},
        // A cubic touching the value at a turning point: the double root
        // once, beside the single one.
        RootCase{"s_curve_double", -1, 3, -3, 1, 0.44721359549995765, {0.276393202250021, 0.947213595499958}},
        // Roots on both ends of the interval and in the middle.
        RootCase{"cubic_both_ends", 0, 5, -5, 0, 0, {0.0, 0.5, 1.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Counting along a line ---------------------------------------------------

// "O" with its counter as a path of its own, and "I": a row of two letters.
class TwoLetters : public Weedlines {
protected:
    void SetUp() override
    {
        outer = &rectangle(0, 0, 10, 20);
        counter = &rectangle(3, 5, 7, 15);
        letterI = &rectangle(15, 0, 18, 20);
    }
    cPath* outer = nullptr;
    cPath* counter = nullptr;
    cPath* letterI = nullptr;
};

TEST_F(TwoLetters, PerObjectTheCounterVanishesIntoItsLetter)
{
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 10), 4);
    EXPECT_TRUE(parity(*outer));
    EXPECT_TRUE(parity(*letterI));
    EXPECT_FALSE(parity(*counter)) << "passed over, so left as it was";
}

TEST_F(TwoLetters, OneByOneTheCounterIsAHoleAndTheLettersAreOuter)
{
    counter->getStatus() |= trv::PathParity; // must be cleared by the scan
    lines.setSecondOption(true);
    EXPECT_EQ(lines.countCrossings(true, 10), 6);
    EXPECT_FALSE(parity(*counter)) << "inside one path: a hole";
    EXPECT_TRUE(parity(*outer));
    EXPECT_TRUE(parity(*letterI));
}

TEST_F(TwoLetters, VerticalLinesCountAlongY)
{
    lines.setSecondOption(true);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Vertical, 5), 4);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Vertical, 12), 0);
}

TEST_F(TwoLetters, CountsOnTransformedPaths)
{
    host.dx = 100;
    EXPECT_EQ(lines.countCrossings(cWeedlines::Vertical, 5), 0);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Vertical, 105), 2);
}

TEST_F(TwoLetters, InactiveAndAuxiliaryPathsAreNotCounted)
{
    letterI->setStatus(0);
    counter->getStatus() |= trv::PathAuxiliary;
    lines.setSecondOption(true);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 10), 2);
}

TEST_F(Weedlines, AGrazingLineWithinTheToleranceCrossesNothing)
{
    rectangle(0, 0, 10, 20);
    lines.setSecondOption(true);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 19.995), 0);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 20), 0);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 19.98), 2);
}

TEST_F(Weedlines, ASharedPositionCountsOnceWithAnOption)
{
    rectangle(0, 0, 10, 10);
    rectangle(10, 0, 20, 10);
    lines.setFirstOption(true);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 5), 3);
}

TEST_F(Weedlines, TheJumpBetweenSubPathsIsNotACrossing)
{
    // One path of two sub-paths (a frame): the move from the outer square's
    // end to the inner square's start is not cut, but used to be counted as
    // a segment, so the line at y = 5 gave five crossings and wrong marks.
    host.paths.emplace_back();
    cPath& frame = host.paths.back();
    addRectangle(frame, 0, 0, 10, 10);
    addRectangle(frame, 3, 7, 7, 3);
    frame.setStatus(trv::PathActive);
    lines.setSecondOption(true);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 5), 4);
}

TEST_F(Weedlines, CurvesAreCrossedWhereTheyBulge)
{
    // A lens: two arches between (0, 0) and (10, 0); the upper one reaches
    // y = 6 between its end points.
    host.paths.emplace_back();
    cPath& lens = host.paths.back();
    lens.moveTo(0, 0);
    lens.curveTo(0, 8, 10, 8, 10, 0);
    lens.curveTo(10, -8, 0, -8, 0, 0);
    lens.setStatus(trv::PathActive);
    lines.setSecondOption(true);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 3), 2);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 5.9), 2);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 6.5), 0);
}

TEST_F(Weedlines, BrokenInputCountsNothing)
{
    rectangle(0, 0, 10, 10);
    host.paths.emplace_back(); // no nodes at all
    host.paths.back().setStatus(trv::PathActive);
    lines.setSecondOption(true);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, NAN), 0);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, INFINITY), 0);
    EXPECT_EQ(lines.countCrossings(cWeedlines::Horizontal, 5), 2);
}

using trv::tvRange;

// --- The tools ----------------------------------------------------------------

// A document whose image is its design shifted by (100, 0), shown as the
// work area shows it: a view of 2 pixels per millimetre whose lower-left
// corner is image (90, -10); screen points run y up from there, and only the
// window points the painters use flip y (at 4000). It has an image range,
// tool words and a Shift key of its own.
class ToolHost : public ScanHost, public trv::TileView {
public:
    static constexpr double kScale = 2;
    static constexpr double kHeight = 4000;
    static constexpr tvPoint kOrigin{90, -10};

    tvRange range;
    std::uint64_t toolA = 0;
    std::uint64_t toolB = 0;
    bool shift = false;

    ToolHost() { dx = 100; }

    tvRange getImageRange() const override { return range; }
    trv::TileView* getTileView() override { return this; }
    std::uint64_t getToolModeA() const override { return toolA; }
    std::uint64_t getToolModeB() const override { return toolB; }
    void setToolModeA(std::uint64_t bits) override { toolA = bits; }
    void setToolModeB(std::uint64_t bits) override { toolB = bits; }
    bool isShiftDown() const override { return shift; }

    tvPoint screenToModel(double x, double y) const override
    {
        return {kOrigin.x + x / kScale, kOrigin.y + y / kScale};
    }
    tvPoint modelToScreen(const tvPoint& p) const override
    {
        return {(p.x - kOrigin.x) * kScale, (p.y - kOrigin.y) * kScale};
    }
    double getLowerLeftCorner() const override { return kHeight; }
    void getLastMousePosition(long& x, long& y) const override { x = y = 0; }
    void setSplitLine(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void refresh() override {}
    bool isShowOverlap() const override { return false; }

    // A closed rectangle in document coordinates.
    cPath& rectangle(double x0, double y0, double x1, double y1)
    {
        paths.emplace_back();
        cPath& p = paths.back();
        addRectangle(p, x0, y0, x1, y1);
        p.setStatus(trv::PathActive);
        return p;
    }
    // The image range as the document measures it: the transformed extent
    // of the active paths with the 0.01 margin of every path range.
    void measure()
    {
        bool first = true;
        for (const cPath& p : paths)
            for (const trv::cNode& n : p.getNodes()) {
                const tvPoint q = transformPoint(n.getPoint(), true, true);
                if (first)
                    range = tvRange(q, q);
                first = false;
                range.min.x = std::fmin(range.min.x, q.x);
                range.min.y = std::fmin(range.min.y, q.y);
                range.max.x = std::fmax(range.max.x, q.x);
                range.max.y = std::fmax(range.max.y, q.y);
            }
        range.min.x -= 0.01;
        range.min.y -= 0.01;
        range.max.x += 0.01;
        range.max.y += 0.01;
    }
    // The screen pixel of an image point, as the mouse gives it.
    long wx(double x) const { return std::lround((x - kOrigin.x) * kScale); }
    long wy(double y) const { return std::lround((y - kOrigin.y) * kScale); }
};

// One stored weed line, back in image coordinates.
struct Piece {
    double value; // y of a horizontal line, x of a vertical one
    double from, to;
};

class WeedTools : public ::testing::Test {
protected:
    WeedTools() : lines(&host) {}

    std::vector<Piece> pieces()
    {
        std::vector<Piece> out;
        for (const cPath& l : lines.getPaths()) {
            const tvPoint a = host.transformPoint(l.getNodes().front().getPoint(), true, true);
            const tvPoint b = host.transformPoint(l.getNodes().back().getPoint(), true, true);
            if (l.isStatus(cWeedlines::kLineHorizontal))
                out.push_back({a.y, a.x, b.x});
            else
                out.push_back({a.x, a.y, b.y});
        }
        return out;
    }
    void clickHorizontal(double x, double y)
    {
        host.toolA = TOOL_WEEDLINE | WEED_HORIZONTAL;
        lines.addLine(host.wx(x), host.wy(y));
    }

    ToolHost host;
    cWeedlines lines;
};

// "O" (outer contour and counter) and "I", drawn at x 0..18 in the design,
// which is 100..118 in the image.
class TwoLetterTools : public WeedTools {
protected:
    void SetUp() override
    {
        host.rectangle(0, 0, 10, 20);
        host.rectangle(3, 5, 7, 15);
        host.rectangle(15, 0, 18, 20);
        host.measure();
    }
};

struct OptionCase {
    const char* name;
    std::uint64_t toolB;
    double clickX; // image x of the click on the line y = 10
    std::vector<std::pair<double, double>> pieces; // image x, in list order
    std::uint64_t optionBits;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class WeedOptions : public TwoLetterTools, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(WeedOptions, PiecesAlongTheLine)
{
    const OptionCase& c = GetParam();
    host.toolB = c.toolB;
    clickHorizontal(c.clickX, 10);
    // The margin: four times the design's width beyond it on each side.
    const double w = host.range.max.x - host.range.min.x;
    const double lo = host.range.min.x - 4 * w;
    const double hi = host.range.max.x + 4 * w;
    std::vector<std::pair<double, double>> expected;
    for (auto [a, b] : c.pieces)
        expected.emplace_back(a < 0 ? lo : a, b < 0 ? hi : b);

    const auto got = pieces();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].value, 10, 1e-9);
        EXPECT_NEAR(got[i].from, expected[i].first, 1e-9) << "piece " << i;
        EXPECT_NEAR(got[i].to, expected[i].second, 1e-9) << "piece " << i;
    }
    for (const cPath& l : lines.getPaths()) {
        EXPECT_EQ(l.getStatus() & ~std::uint64_t{trv::PathOpen},
                  trv::PathTightRange | cWeedlines::kLineHorizontal | c.optionBits);
        ASSERT_EQ(l.getNodes().size(), 2u);
        EXPECT_EQ(l.getNodes().front().getStatus(), trv::NodeMove + cWeedlines::kLineNodeMark);
        EXPECT_EQ(l.getNodes().back().getStatus(), trv::NodeLine + cWeedlines::kLineNodeMark);
    }
    EXPECT_EQ(host.paths.size(), 3u) << "the design itself is left as it was";
}

// -1 stands for the margin's end.
INSTANTIATE_TEST_SUITE_P(
    Table, WeedOptions,
    ::testing::Values(
        // By default the counter vanishes into its letter: before, between
        // and after the letters.
        OptionCase{"default_three_pieces", 0, 50, {{-1, 100}, {110, 115}, {118, -1}}, 0},
        OptionCase{"second_cuts_the_counter",
                   WEED_DETAILED,
                   50,
                   {{-1, 100}, {103, 107}, {110, 115}, {118, -1}},
                   cWeedlines::kLineSecondOption},
        OptionCase{"first_spans_the_counter_clicked", WEED_SHORT, 105, {{103, 107}},
                   cWeedlines::kLineFirstOption},
        OptionCase{"first_before_the_design", WEED_SHORT, 50, {{-1, 100}},
                   cWeedlines::kLineFirstOption},
        OptionCase{"third_inside_the_design",
                   WEED_INVERSE,
                   50,
                   {{100, 103}, {107, 110}, {115, 118}},
                   cWeedlines::kLineThirdOption}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoLetterTools, ALineThatCrossesNothingSpansTheWidenedDesign)
{
    clickHorizontal(50, 30);
    const auto got = pieces();
    ASSERT_EQ(got.size(), 1u);
    const double w = host.range.max.x - host.range.min.x;
    EXPECT_NEAR(got[0].to - got[0].from, 9 * w, 1e-9);
}

TEST_F(TwoLetterTools, AClickBeyondTheFarMarginAddsNothing)
{
    const double h = host.range.max.y - host.range.min.y;
    clickHorizontal(50, host.range.max.y + 4 * h + 1);
    EXPECT_TRUE(lines.getPaths().empty());
    clickHorizontal(50, host.range.min.y - 4 * h - 1);
    EXPECT_EQ(lines.getPaths().size(), 1u) << "before the near side a line is still added";
}

TEST_F(TwoLetterTools, VerticalLinesRunAlongY)
{
    host.toolA = TOOL_WEEDLINE; // horizontal bit clear
    lines.addLine(host.wx(105), host.wy(50));
    const auto got = pieces();
    ASSERT_EQ(got.size(), 2u) << "below the O, above it; its counter vanishes";
    EXPECT_NEAR(got[0].value, 105, 1e-9);
    EXPECT_NEAR(got[0].to, 0, 1e-9);
    EXPECT_NEAR(got[1].from, 20, 1e-9);
    EXPECT_TRUE(lines.getPaths().front().isStatus(cWeedlines::kLineVertical));
}

TEST_F(TwoLetterTools, APieceEndingOnTheImageBorderIsDropped)
{
    // The image range drawn tight around the letters: the first piece ends
    // on its left border.
    host.range = tvRange(tvPoint(100, 0), tvPoint(118, 20));
    clickHorizontal(50, 10);
    const auto got = pieces();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].from, 110, 1e-9);
}

TEST_F(TwoLetterTools, BrokenRangeOrPointAddsNothing)
{
    host.range.max.x = NAN;
    clickHorizontal(50, 10);
    EXPECT_TRUE(lines.getPaths().empty());
    host.measure();
    host.range.min.y = -INFINITY;
    clickHorizontal(50, 10);
    EXPECT_TRUE(lines.getPaths().empty());
    lines.createAll(); // must come back
    EXPECT_TRUE(lines.getPaths().empty());
}

// --- Hit tests ------------------------------------------------------------------

TEST_F(TwoLetterTools, HitTestsFindTheFirstLineUnderThePoint)
{
    clickHorizontal(50, 10); // three pieces at y = 10
    host.toolA = TOOL_WEEDLINE;
    lines.addLine(host.wx(112), host.wy(50)); // x = 112, between the letters: whole

    auto& list = lines.getPaths();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(lines.findAt(host.wx(112), host.wy(10), 3), std::next(list.begin()))
        << "the horizontal piece comes first in the list";
    EXPECT_EQ(lines.getDirectionAt(host.wx(112), host.wy(10), 3), 1);
    EXPECT_EQ(lines.getDirectionAt(host.wx(112), host.wy(40), 3), 2);
    EXPECT_TRUE(lines.getStatusAt(host.wx(112), host.wy(40), 3) & cWeedlines::kLineVertical);

    // Nothing under the point.
    EXPECT_EQ(lines.findAt(host.wx(105), host.wy(40), 3), list.end());
    EXPECT_EQ(lines.getStatusAt(host.wx(105), host.wy(40), 3), 0u);
    EXPECT_EQ(lines.getDirectionAt(host.wx(105), host.wy(40), 3), 0);
}

TEST_F(TwoLetterTools, RemovingByRangeTakesOneLineAndByPointEveryPiece)
{
    clickHorizontal(50, 10);
    clickHorizontal(50, 30);
    ASSERT_EQ(lines.getPaths().size(), 4u);

    EXPECT_TRUE(lines.removeAt(host.wx(112), host.wy(10), true));
    EXPECT_EQ(lines.getPaths().size(), 3u);
    EXPECT_FALSE(lines.removeAt(host.wx(105), host.wy(40), true));

    // By point: the remaining pieces at y = 10 go, the line at y = 30 stays.
    EXPECT_TRUE(lines.removeAt(host.wx(300), host.wy(10), false));
    const auto got = pieces();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].value, 30, 1e-9);
    EXPECT_FALSE(lines.removeAt(host.wx(300), host.wy(10), false));
}

// --- Automatic lines ----------------------------------------------------------

std::vector<std::vector<double>> snapshot(const trv::tvList<cPath>& list)
{
    std::vector<std::vector<double>> out;
    for (const cPath& l : list) {
        std::vector<double> row{static_cast<double>(l.getStatus())};
        for (const trv::cNode& n : l.getNodes()) {
            row.push_back(n.getPoint().x);
            row.push_back(n.getPoint().y);
        }
        out.push_back(row);
    }
    return out;
}

// Two rows of letters with a gap between them: 0..20 and 40..60 in y.
class TwoRows : public WeedTools {
protected:
    void SetUp() override
    {
        for (double y : {0.0, 40.0}) {
            host.rectangle(0, y, 10, y + 20);
            host.rectangle(3, y + 5, 7, y + 15);
            host.rectangle(15, y, 18, y + 20);
        }
        host.measure();
    }
};

TEST_F(TwoRows, AutomaticLinesCrossBandsAndGapsAndRepeatThemselves)
{
    lines.createAll();
    std::vector<double> ys;
    for (const Piece& p : pieces()) {
        if (ys.empty() || ys.back() != p.value)
            ys.push_back(p.value);
    }
    // Band pass: through the middle of each row. Gap pass: through the gap
    // between the rows, half a step back; the gap below the design gives a
    // line on the image range's lower border, which is no weed line
    // whatever pixel the view rounds it to. The positions follow the 1 mm
    // scan and the window's half-millimetre pixels.
    ASSERT_EQ(ys.size(), 3u);
    EXPECT_NEAR(ys[0], 10, 1.01);
    EXPECT_NEAR(ys[1], 50, 1.01);
    EXPECT_NEAR(ys[2], 30, 1.01);
    EXPECT_EQ(host.toolA, TOOL_WEEDLINE | WEED_HORIZONTAL);

    const auto first = snapshot(lines.getPaths());
    lines.createAll();
    EXPECT_EQ(snapshot(lines.getPaths()), first) << "each new line first removes those at its point";
}

TEST_F(TwoRows, ShiftMakesVerticalLines)
{
    host.shift = true;
    host.toolA = WEED_HORIZONTAL;
    host.toolB = WEED_DETAILED | WEED_INVERSE;
    lines.createAll();
    ASSERT_FALSE(lines.getPaths().empty());
    for (const cPath& l : lines.getPaths()) {
        EXPECT_TRUE(l.isStatus(cWeedlines::kLineVertical));
        EXPECT_TRUE(l.isStatus(cWeedlines::kLineThirdOption)) << "the tool's own options decide";
        EXPECT_FALSE(l.isStatus(cWeedlines::kLineSecondOption));
    }
    EXPECT_EQ(host.toolA, TOOL_WEEDLINE);
    EXPECT_EQ(host.toolB, WEED_INVERSE);
}

// Small random layers of rectangles and curved blobs, some nested, some
// touching, some inactive: the index must find exactly what visiting every
// path finds.
TEST(WeedlinesIndex, IndexedScanMakesTheSameLinesAsThePlainScan)
{
    int withLines = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        auto build = [seed](ToolHost& host) {
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> pos(0, 120);
            std::uniform_real_distribution<double> size(0.5, 25);
            const int count = 5 + static_cast<int>(rng() % 40);
            for (int i = 0; i < count; ++i) {
                // Whole millimetres now and then, so that lines meet corners
                // and shared edges exactly.
                const bool snap = rng() % 3 == 0;
                double x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
                if (snap) {
                    x = std::round(x);
                    y = std::round(y);
                    w = std::round(w) + 1;
                    h = std::round(h) + 1;
                }
                if (rng() % 2) {
                    cPath& r = host.rectangle(x, y, x + w, y + h);
                    if (rng() % 7 == 0)
                        r.setStatus(0);
                } else {
                    host.paths.emplace_back();
                    cPath& b = host.paths.back();
                    b.moveTo(x, y);
                    b.curveTo(x + w, y - h / 3, x + w, y + h, x + w / 2, y + h);
                    b.curveTo(x - w / 3, y + h, x, y + h / 2, x, y);
                    b.setStatus(trv::PathActive);
                }
            }
            host.measure();
            host.shift = seed % 2 == 0;
            host.toolB = seed % 3 == 0 ? WEED_SHORT : 0;
        };
        ToolHost plainHost, indexedHost;
        build(plainHost);
        build(indexedHost);
        cWeedlines plain(&plainHost), indexed(&indexedHost);
        plain.setIndexedScan(false);
        plain.createAll();
        indexed.createAll();
        // A layer whose curves bulge past the measured range is one band
        // that never ends within the scan: no line at all.
        if (!plain.getPaths().empty())
            ++withLines;
        ASSERT_EQ(snapshot(indexed.getPaths()), snapshot(plain.getPaths())) << "seed " << seed;
        auto marks = [](const ToolHost& h) {
            std::vector<bool> m;
            for (const cPath& p : h.paths)
                m.push_back(p.isStatus(trv::PathParity));
            return m;
        };
        ASSERT_EQ(marks(indexedHost), marks(plainHost)) << "seed " << seed;
    }
    EXPECT_GE(withLines, 35) << "most layers get lines to compare";
}

} // namespace

// Crossings of a scan line with the design: the cubic roots of one segment,
// the count per object and one by one, the parity marks that tell holes from
// outer contours, grazing lines and shared positions.
#include "model/weedlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using trv::cPath;
using trv::cWeedlines;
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
        RootCase{"s_curve_one", -1, 3, -3, 1, 0.9, {0.9914864957061086}}),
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

} // namespace

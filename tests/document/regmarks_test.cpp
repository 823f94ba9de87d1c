// Registration marks: the shape a placing click gives, the marks that are
// refused, the used bits on the layers (also when a mark is removed or used
// on every layer), and the search for four corner marks.
//
// Without a window one pixel is one millimetre of the image, so a window
// point names an image point. The design's paths measure tight (no margin),
// so that the image range has whole-millimetre corners.
#include "document/selection.h"
#include "model/weedlines.h"
#include "tests/document/native_test_support.h"

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace trv::test {
namespace {

CMYK_color rgb(std::int64_t r, std::int64_t g, std::int64_t b)
{
    return rgbColour(r, g, b);
}

class Regmarks : public DocumentTest {
protected:
    // A started document with one mark tool state: mark size 10 (half 5),
    // no modifier key held.
    cTrelvic& startedDoc()
    {
        writePackage();
        cTrelvic& d = makeDoc();
        EXPECT_TRUE(d.init(true));
        sel(d).setMarkSize(10.0);
        sel(d).setModifierSource([this] { return keys; });
        return d;
    }

    static cSelection& sel(cTrelvic& d) { return *d.getSelection(); }

    // A filled rectangle that measures without margin.
    static cPath& addRect(tvList<cPath>& list, double x0, double y0, double x1, double y1,
                          const CMYK_color& fill = rgb(255, 0, 0))
    {
        cPath& p = addRectangle(list, x0, y0, x1, y1, fill);
        p.setStatus(PathTightRange);
        p.calculateRange();
        return p;
    }

    // Colours built, every colour active; the range makes their layer.
    static void finish(cTrelvic& d)
    {
        d.createColorList();
        d.updateImageRange(true);
    }

    // A design of one rectangle 0..right x 0..60.
    cTrelvic& designDoc(double right = 100.0)
    {
        cTrelvic& d = startedDoc();
        addRect(d.getImagePaths(), 0, 0, right, 60);
        finish(d);
        return d;
    }

    static UInt256 currentMask(cTrelvic& d) { return d.getCurrentLayer()->getRegmark(); }

    static std::vector<tvPoint> nodesAround(const cPath& p, double cx, double cy)
    {
        std::vector<tvPoint> points;
        for (const cNode& n : p.getNodes())
            points.emplace_back(n.getPoint().x - cx, n.getPoint().y - cy);
        return points;
    }

    cSelection::Modifiers keys;
};

// --- Shapes ------------------------------------------------------------------

struct ShapeCase {
    const char* name;
    double right; // right edge of the design
    std::int64_t x, y;
    bool forced;
    std::vector<tvPoint> nodes; // relative to the click point
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<tvPoint> kDiamond{{0, -5}, {5, 0}, {0, 5}, {-5, 0}, {0, -5}};

const ShapeCase kShapes[] = {
    {"TopLeftCorner", 100, 0, 60, false, {{0, 0}, {5, 0}, {0, -5}, {0, 0}}},
    {"TopRightCorner", 100, 100, 60, false, {{0, 0}, {-5, 0}, {0, -5}, {0, 0}}},
    {"BottomLeftCorner", 100, 0, 0, false, {{0, 0}, {5, 0}, {0, 5}, {0, 0}}},
    {"BottomRightCorner", 100, 100, 0, false, {{0, 0}, {-5, 0}, {0, 5}, {0, 0}}},
    {"RightEdge", 100, 100, 30, false, {{0, 5}, {-5, 0}, {0, -5}, {0, 5}}},
    {"JustInsideOneMillimetreOfTheRightEdge", 100.99, 100, 30, false, {{0, 5}, {-5, 0}, {0, -5}, {0, 5}}},
    {"LeftEdge", 100, 0, 30, false, {{0, 5}, {5, 0}, {0, -5}, {0, 5}}},
    {"TopEdge", 100, 50, 60, false, {{-5, 0}, {5, 0}, {0, -5}, {-5, 0}}},
    {"BottomEdge", 100, 50, 0, false, {{-5, 0}, {5, 0}, {0, 5}, {-5, 0}}},
    {"Inside", 100, 50, 30, false, kDiamond},
    {"OneMillimetreFromTheRightEdge", 101, 100, 30, false, kDiamond},
    {"ForcedAtACorner", 100, 0, 60, true, kDiamond},
};

class RegmarkShapes : public Regmarks, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RegmarkShapes, PlacingClickGivesTheShapeOfItsPlace)
{
    const ShapeCase& c = GetParam();
    cTrelvic& d = designDoc(c.right);
    // Free placement, so that the diamond beside the edge is not refused.
    d.setToolModeB(REGMARK_FREE);
    sel(d).addRegmark(c.x, c.y, c.forced);

    ASSERT_EQ(sel(d).getRegmarks().size(), 1u);
    const cPath& mark = sel(d).getRegmarks().front();
    const std::vector<tvPoint> got = nodesAround(mark, static_cast<double>(c.x), static_cast<double>(c.y));
    ASSERT_EQ(got.size(), c.nodes.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, c.nodes[i].x, 1e-9) << "node " << i;
        EXPECT_NEAR(got[i].y, c.nodes[i].y, 1e-9) << "node " << i;
    }
    EXPECT_TRUE(mark.getNodes().front().isMove());
    EXPECT_EQ(mark.getStatus(), static_cast<std::uint64_t>(PathUserRegmark));
    EXPECT_EQ(mark.getStroke(), CMYK_color(0, 0, 0, 0, true, false));
    EXPECT_FALSE(mark.isFill());
    EXPECT_TRUE(sel(d).isRegmarkUsed(0));
}

INSTANTIATE_TEST_SUITE_P(Table, RegmarkShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Regmarks, HighlightIsTheDiamondAClickWouldPlace)
{
    cTrelvic& d = designDoc();
    EXPECT_FALSE(sel(d).updateHighlight(50, 30)) << "no weed lines";
    const cSelection::Highlight& h = sel(d).getHighlight();
    const std::int64_t want[5][2] = {{50, 25}, {55, 30}, {50, 35}, {45, 30}, {50, 25}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h[i].x, want[i][0]) << i;
        EXPECT_EQ(h[i].y, want[i][1]) << i;
    }
    sel(d).resetHighlight();
    EXPECT_EQ(sel(d).getHighlight()[2].x, 0);
}

TEST_F(Regmarks, PlacingNearAWeedLineSnapsOntoIt)
{
    cTrelvic& d = designDoc();
    tvRange untouched(tvPoint(1, 2), tvPoint(3, 4));
    EXPECT_FALSE(sel(d).hitWeedline(untouched, 50, 22)) << "the layer has no weed lines";
    EXPECT_EQ(untouched.min, tvPoint(1, 2));

    cPath line;
    line.moveTo(0, 20);
    line.lineTo(100, 20);
    line.calculateRange();
    line.setStatus(cSelection::kWeedlineHorizontal);
    d.getWeedlines()->getPaths().push_back(line);
    sel(d).setPickSize(4);

    EXPECT_TRUE(sel(d).updateHighlight(50, 22));
    EXPECT_EQ(sel(d).getHighlight()[1].y, 20) << "the outline's middle sits on the line";
    sel(d).addRegmark(50, 22, false);
    ASSERT_EQ(sel(d).getRegmarks().size(), 1u);
    EXPECT_NEAR(sel(d).getRegmarks().back().getNodes().front().getPoint().y, 15.0, 1e-9);

    // Out of the pick radius, or placed freely: where the click was.
    sel(d).addRegmark(50, 30, false);
    EXPECT_NEAR(sel(d).getRegmarks().back().getNodes().front().getPoint().y, 25.0, 1e-9);
    keys.shift = true;
    sel(d).addRegmark(70, 22, false);
    EXPECT_NEAR(sel(d).getRegmarks().back().getNodes().front().getPoint().y, 17.0, 1e-9);
}

TEST_F(Regmarks, MarkHasTheConfiguredSizeInTheImageAtAnyScale)
{
    // The print-and-cut search looks for marks of the mark size in the
    // image: a mark placed at 200 % must not come out half as large.
    cTrelvic& d = designDoc();
    d.setScaleFactor(tvPoint(200, 200));
    d.applyScaleFactor();
    ASSERT_NEAR(d.getImageSize().x, 200.0, 1e-9);
    sel(d).addRegmark(100, 60, true);
    ASSERT_EQ(sel(d).getRegmarks().size(), 1u);
    const cPath& mark = sel(d).getRegmarks().front();
    const tvRange image = d.getPathRange(mark);
    EXPECT_NEAR(image.max.x - image.min.x, 10.02, 1e-9);
    EXPECT_NEAR(mark.getRange().max.x - mark.getRange().min.x, 5.02, 1e-9) << "design size is divided by the scale";
}

// --- Refusals ----------------------------------------------------------------

struct RefusalCase {
    const char* name;
    bool freeTool; // the placing tool's free-placement bit
    bool shift;
    bool signModule;
    bool placed;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

const RefusalCase kRefusals[] = {
    {"SnappingTool", false, false, false, false},
    {"SnappingToolWithShift", false, true, false, true},
    {"FreeTool", true, false, false, true},
    {"FreeToolWithShift", true, true, false, false},
    {"SignModulesEvenWithShift", false, true, true, false},
};

class RegmarkOutside : public Regmarks, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RegmarkOutside, IsPlacedOnlyWithFreePlacementAndNoSignModules)
{
    const RefusalCase& c = GetParam();
    cTrelvic& d = designDoc();
    if (c.signModule) {
        addRect(d.getSignModules(), 10, 10, 20, 20);
        d.updateImageRange(false);
    }
    d.setToolModeB(c.freeTool ? REGMARK_FREE : 0);
    keys.shift = c.shift;
    d.setRegmarkAllLayers(UInt256(8));
    const UInt256 maskBefore = currentMask(d);

    const cSelection::MarkRefusal refusal = sel(d).addRegmark(130, 30, false);

    EXPECT_EQ(refusal, c.placed ? cSelection::MarkRefusal::None : cSelection::MarkRefusal::OutsideDesign);
    if (c.placed) {
        ASSERT_EQ(sel(d).getRegmarks().size(), 1u);
        EXPECT_NEAR(d.getImageRange().max.x, 135.01, 1e-9) << "the image range grows to hold the mark";
        EXPECT_TRUE(sel(d).isRegmarkUsed(0));
    } else {
        EXPECT_TRUE(sel(d).getRegmarks().empty());
        EXPECT_EQ(currentMask(d), maskBefore);
        EXPECT_EQ(d.getRegmarkAllLayers(), UInt256(8));
        EXPECT_NEAR(d.getImageRange().max.x, 100.0, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RegmarkOutside, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Regmarks, MarkPastTheLastMaskBitIsNotPlaced)
{
    // A 257th mark would have no bit in any mask and could never be cut.
    cTrelvic& d = designDoc();
    for (int i = 0; i < 256; ++i)
        sel(d).getRegmarks().emplace_back();
    EXPECT_EQ(sel(d).addRegmark(50, 30, true), cSelection::MarkRefusal::ListFull);
    EXPECT_EQ(sel(d).getRegmarks().size(), 256u);
    sel(d).setRegmarkUsed(256, true);
    EXPECT_FALSE(sel(d).isRegmarkUsed(256));
}

// --- Used bits ---------------------------------------------------------------

class RegmarkMasks : public Regmarks {
protected:
    // Red and blue design, every colour active, four diamonds at x = 10, 30,
    // 50, 70 (y 30) used on every layer.
    cTrelvic& fourMarks()
    {
        cTrelvic& d = startedDoc();
        addRect(d.getImagePaths(), 0, 0, 50, 60, rgb(255, 0, 0));
        addRect(d.getImagePaths(), 50, 0, 100, 60, rgb(0, 0, 255));
        finish(d);
        for (std::int64_t x : {10, 30, 50, 70})
            sel(d).addRegmark(x, 30, false);
        EXPECT_EQ(sel(d).getRegmarks().size(), 4u);
        return d;
    }

    // The layer of the red colour alone (made when missing).
    static _layer& redLayer(cTrelvic& d) { return *d.getLayer(UInt256(1)); }
};

TEST_F(RegmarkMasks, RemovingAMarkMovesTheBitsBehindItOnEveryLayer)
{
    cTrelvic& d = fourMarks();
    // Current layer: 0, 1, 2 used, 3 not. Red layer: 1 and 3 used.
    d.getCurrentLayer()->setRegmark(0b0111);
    redLayer(d).setRegmark(0b1010);
    d.setRegmarkAllLayers(0b1100);

    ASSERT_TRUE(sel(d).clickRegmark(30, 30, true));

    ASSERT_EQ(sel(d).getRegmarks().size(), 3u);
    EXPECT_EQ(currentMask(d), UInt256(0b011)) << "old 0 and 2 used, old 3 not";
    // Regression: only the current layer's bits moved, so the red layer then
    // used old mark 2 instead of old mark 3.
    EXPECT_EQ(redLayer(d).getRegmark(), UInt256(0b100));
    EXPECT_EQ(d.getRegmarkAllLayers(), UInt256(0b110));
}

TEST_F(RegmarkMasks, RemovingTheLastMarkClearsItsBit)
{
    cTrelvic& d = fourMarks();
    d.getCurrentLayer()->setRegmark(0b1111);
    sel(d).clickRegmark(70, 30, true);
    EXPECT_EQ(currentMask(d), UInt256(0b0111));
}

TEST_F(RegmarkMasks, ClickWithoutModifiersOnlyMakesAUsedMarkUnused)
{
    cTrelvic& d = fourMarks();
    d.getCurrentLayer()->setRegmark(0b0101);
    EXPECT_TRUE(sel(d).clickRegmark(30, 30, false)); // mark 1, not used
    EXPECT_EQ(currentMask(d), UInt256(0b0101));
    EXPECT_TRUE(sel(d).clickRegmark(50, 30, false)); // mark 2, used
    EXPECT_EQ(currentMask(d), UInt256(0b0001));
    EXPECT_EQ(sel(d).getRegmarks().size(), 4u);
    EXPECT_TRUE(sel(d).clickRegmark(90, 50, false)) << "nothing there";

    keys.ctrl = true;
    sel(d).clickRegmark(10, 30, false);
    EXPECT_EQ(sel(d).getRegmarks().size(), 3u);
    EXPECT_EQ(currentMask(d), UInt256(0));
}

TEST_F(RegmarkMasks, ToggleAndHitTestFindTheMarkUnderThePoint)
{
    cTrelvic& d = fourMarks();
    EXPECT_TRUE(sel(d).isRegmarkAt(52, 31));
    EXPECT_FALSE(sel(d).isRegmarkAt(90, 50));
    EXPECT_FALSE(sel(d).toggleRegmarkAt(90, 50));
    EXPECT_TRUE(sel(d).toggleRegmarkAt(52, 31));
    EXPECT_FALSE(sel(d).isRegmarkUsed(2));
    EXPECT_TRUE(sel(d).toggleRegmarkAt(52, 31));
    EXPECT_TRUE(sel(d).isRegmarkUsed(2));
}

TEST_F(RegmarkMasks, UsedOnAllLayersReachesLayersMadeLaterWithoutMakingThem)
{
    // Regression: marking a mark used on all layers made a layer for every
    // one of the 2^n colour combinations.
    cTrelvic& d = startedDoc();
    for (int i = 0; i < 20; ++i)
        addRect(d.getImagePaths(), i * 5.0, 0, i * 5.0 + 4, 60, rgb(i * 10, 0, 0));
    finish(d);
    sel(d).addRegmark(50, 30, false);
    EXPECT_EQ(d.getLayers().size(), 1u);
    EXPECT_EQ(d.getRegmarkAllLayers(), UInt256(1));

    // A combination chosen later shows the mark.
    d.activateLayerColors(UInt256(0b101));
    EXPECT_EQ(d.getCurrentLayer()->getRegmark(), UInt256(1));

    sel(d).setRegmarkUsedAllLayers(0, false);
    EXPECT_EQ(d.getCurrentLayer()->getRegmark(), UInt256(0));
    EXPECT_EQ(d.getLayer(UInt256(0b11))->getRegmark(), UInt256(0));

    // Used with only some colours active: that layer alone.
    sel(d).addRegmark(7, 30, false); // the image range is now the two colours' 0..14
    EXPECT_EQ(d.getCurrentLayer()->getRegmark(), UInt256(0b10));
    EXPECT_EQ(d.getLayer(UInt256(0b1000))->getRegmark(), UInt256(0));

    d.clearColorsAndLayers();
    EXPECT_EQ(d.getRegmarkAllLayers(), UInt256(0));
}

TEST_F(RegmarkMasks, AllOrNoMarksChangeOnlyTheCurrentLayer)
{
    cTrelvic& d = fourMarks();
    redLayer(d).setRegmark(0b0110);
    sel(d).useNoRegmarks();
    EXPECT_EQ(currentMask(d), UInt256(0));
    EXPECT_EQ(redLayer(d).getRegmark(), UInt256(0b0110));
    sel(d).useAllRegmarks();
    EXPECT_EQ(currentMask(d), UInt256(0b1111));
    EXPECT_EQ(redLayer(d).getRegmark(), UInt256(0b0110));
}

TEST_F(RegmarkMasks, UsedMarksWidenTheImageRange)
{
    cTrelvic& d = designDoc();
    keys.shift = true;
    sel(d).addRegmark(-20, 30, false);
    EXPECT_NEAR(d.getImageRange().min.x, -25.01, 1e-9);
    sel(d).useNoRegmarks();
    EXPECT_NEAR(d.getImageRange().min.x, 0.0, 1e-9);
}

TEST_F(Regmarks, CornerClicksReplaceTheFourCornerMarks)
{
    cTrelvic& d = designDoc();
    const tvRange window(tvPoint(0, 0), tvPoint(100, 60));
    sel(d).clickCorners(false, window);
    ASSERT_EQ(sel(d).getRegmarks().size(), 4u);
    // Corner triangles: the right angle on the corner.
    const cPath& bottomLeft = sel(d).getRegmarks().front();
    EXPECT_EQ(bottomLeft.getNodes().size(), 4u);
    sel(d).clickCorners(true, window);
    ASSERT_EQ(sel(d).getRegmarks().size(), 4u) << "the old marks were removed";
    for (const cPath& m : sel(d).getRegmarks())
        EXPECT_EQ(m.getNodes().size(), 5u) << "forced marks are diamonds";
    EXPECT_EQ(currentMask(d), UInt256(0b1111));
}

// --- Corner search -------------------------------------------------------------

class RegmarkCorners : public Regmarks {
protected:
    // Four squares of side w in the corners of 0..100 x 0..60.
    cTrelvic& cornerSquares(double w)
    {
        cTrelvic& d = startedDoc();
        addRect(d.getImagePaths(), 0, 0, w, w);
        addRect(d.getImagePaths(), 0, 60 - w, w, 60);
        addRect(d.getImagePaths(), 100 - w, 60 - w, 100, 60);
        addRect(d.getImagePaths(), 100 - w, 0, 100, w);
        finish(d);
        return d;
    }
};

TEST_F(RegmarkCorners, FindsFourMarksWhoseWidthIsWithinOneOfTheSize)
{
    for (double w : {9.0, 10.0, 11.0}) {
        cTrelvic& d = cornerSquares(w);
        int found = -1;
        EXPECT_TRUE(sel(d).detectRegmarks(true, &found, 10.0)) << w;
        EXPECT_EQ(found, 4) << w;
        for (const cPath& p : d.getImagePaths())
            EXPECT_TRUE(p.isStatus(PathAuxiliary)) << w;
        sel(d).detectRegmarks(false, nullptr, 10.0);
        for (const cPath& p : d.getImagePaths())
            EXPECT_FALSE(p.isStatus(PathAuxiliary)) << w;
    }
    for (double w : {8.9, 11.1}) {
        cTrelvic& d = cornerSquares(w);
        int found = -1;
        EXPECT_FALSE(sel(d).detectRegmarks(true, &found, 10.0)) << w;
        EXPECT_EQ(found, 0) << w;
    }
}

TEST_F(RegmarkCorners, OnePathAtTwoCornersIsNotTwoMarks)
{
    cTrelvic& d = startedDoc();
    addRect(d.getImagePaths(), 0, 0, 100, 60);
    addRect(d.getImagePaths(), 0, 0, 10, 60); // touches both left corners
    finish(d);
    int found = -1;
    EXPECT_FALSE(sel(d).detectRegmarks(true, &found, 10.0));
    EXPECT_EQ(found, 2);
}

TEST_F(RegmarkCorners, PlacedDiamondsAreFoundAndPrintedMarksAreNot)
{
    cTrelvic& d = designDoc();
    sel(d).clickCorners(true, tvRange(tvPoint(0, 0), tvPoint(100, 60)));
    // The marks widened the image range by half a mark; the search looks at
    // the corners of the widened range.
    const tvRange image = d.getImageRange();
    EXPECT_NEAR(image.min.x, -5.01, 1e-9);

    // Not used, the marks leave the image range to the design again.
    sel(d).useNoRegmarks();
    int found = -1;
    EXPECT_TRUE(sel(d).detectRegmarks(true, &found, 10.0));
    EXPECT_EQ(found, 4);
    for (const cPath& m : sel(d).getRegmarks())
        EXPECT_TRUE(m.isStatus(PathAuxiliary));
    sel(d).clearMarkFlags();
    for (const cPath& m : sel(d).getRegmarks())
        EXPECT_FALSE(m.isStatus(PathAuxiliary));

    sel(d).getRegmarks().front().getStatus() |= PathPrintedRegmark;
    EXPECT_FALSE(sel(d).detectRegmarks(true, &found, 10.0));
    EXPECT_EQ(found, 3);
}

// The corner search as a walk of each list per corner, in search order:
// the first image path and the first unprinted mark whose rounded range
// meets the corner's box and whose width is within one of the size. The
// search proper walks each list once; both must tag the same paths and
// give the same answer.
struct CornerSearchResult {
    bool all = false;
    int found = 0;
    std::vector<bool> pathBits, markBits;
    bool operator==(const CornerSearchResult& o) const
    {
        return all == o.all && found == o.found && pathBits == o.pathBits && markBits == o.markBits;
    }
};

CornerSearchResult auxBits(cTrelvic& d, bool all, int found)
{
    CornerSearchResult r{all, found, {}, {}};
    for (const cPath& p : d.getImagePaths())
        r.pathBits.push_back(p.isStatus(PathAuxiliary));
    for (const cPath& m : d.getSelection()->getRegmarks())
        r.markBits.push_back(m.isStatus(PathAuxiliary));
    return r;
}

CornerSearchResult cornerByCornerSearch(cTrelvic& d, bool tag, double s)
{
    const auto rounded = [](const tvRange& r) {
        return tvRange(tvPoint(tvRange::round(r.min.x, 2), tvRange::round(r.min.y, 2)),
                       tvPoint(tvRange::round(r.max.x, 2), tvRange::round(r.max.y, 2)));
    };
    const tvRange image = d.getImageRange();
    const std::array<tvRange, 4> boxes{{
        {{image.min.x - 1, image.min.y - 1}, {image.min.x + s + 1, image.min.y + s - 1}},
        {{image.min.x - 1, image.max.y - 1}, {image.min.x + s + 1, image.max.y + s + 1}},
        {{image.max.x - 1, image.max.y - 1}, {image.max.x + s + 1, image.max.y + s + 1}},
        {{image.max.x - 1, image.min.y - 1}, {image.max.x + s + 1, image.min.y + s + 1}},
    }};
    const auto qualifies = [&](const cPath& p, const tvRange& box) {
        if (p.getNodes().empty())
            return false;
        const tvRange r = d.getPathRange(p);
        const double w = std::fabs(r.max.x - r.min.x);
        return rounded(r).unionRange(rounded(box)) && w >= s - 1.0 && w <= s + 1.0;
    };
    // The last path taken at each corner names it.
    std::array<std::uint64_t, 4> ids{};
    ids.fill(std::numeric_limits<std::uint64_t>::max());
    int count = 0;
    const auto take = [&](cPath& p, std::size_t corner) {
        ++count;
        ids[corner] = p.getID();
        if (tag)
            p.getStatus() |= PathAuxiliary;
        else
            p.getStatus() &= ~std::uint64_t(PathAuxiliary);
    };
    for (std::size_t corner = 0; corner < boxes.size(); ++corner) {
        for (cPath& p : d.getImagePaths())
            if (qualifies(p, boxes[corner])) {
                take(p, corner);
                break;
            }
        for (cPath& m : d.getSelection()->getRegmarks())
            if (!m.isStatus(PathPrintedRegmark) && qualifies(m, boxes[corner])) {
                take(m, corner);
                break;
            }
    }
    return auxBits(d, count >= 4 && std::set<std::uint64_t>(ids.begin(), ids.end()).size() == 4, count);
}

struct Square {
    double x, y, w;
    bool mark = false;    // in the selection's marks, not the image
    bool printed = false; // a printed mark from the design file
    bool tight = true;    // measured without the 0.01 margin
};

struct CornerLayout {
    std::string name;
    double size;
    std::vector<Square> squares;
};

// Hand-made layouts around the design 0..100 x 0..60 with size 10: the
// corner boxes are (-1, -1)-(11, 9), (-1, 59)-(11, 71), (99, 59)-(111, 71)
// and (99, -1)-(111, 11).
std::vector<CornerLayout> cornerLayouts()
{
    std::vector<CornerLayout> layouts{
        {"four squares", 10, {{0, 0, 10}, {0, 50, 10}, {90, 50, 10}, {90, 0, 10}}},
        {"widths at the limits", 10, {{0, 0, 9}, {0, 49, 11}, {90.99, 50, 9.01}, {88.99, 0, 11.01}}},
        {"widths just outside", 10, {{0, 0, 8.99}, {0, 49, 11.01}, {90, 50, 10}, {89, 0, 11.02}}},
        // Touching a box's inner edge counts, a hundredth further does not.
        {"touching the inner edges", 10, {{11, 0, 10}, {0, 9, 10}, {89, 49, 10}, {89, 1, 10}}},
        {"a hundredth beyond the inner edges", 10,
         {{11.01, 0, 10}, {0, 9.01, 10}, {88.99, 48.99, 10}, {88.99, 11.01, 10}}},
        {"margins round into the box", 10,
         {{11.01, 0, 10, false, false, false}, {0, 9.01, 10, false, false, false}, {88.99, 48.99, 10, false, false, false}}},
        // Marks outside the design: the outer edges of the boxes.
        {"marks on the outer edges", 10,
         {{-11, -11, 10, true}, {-11, 71, 10, true}, {111, 71, 10, true}, {111, -11, 10, true}}},
        {"marks a hundredth beyond the outer edges", 10,
         {{-11.01, -11.01, 10, true}, {-11.01, 71.01, 10, true}, {111.01, 71.01, 10, true}, {111.01, -11.01, 10, true}}},
        {"marks and paths at every corner", 10,
         {{0, 0, 10}, {0, 0, 10, true}, {0, 50, 10, true}, {90, 50, 10}, {90, 50, 10, true}, {90, 0, 10, true}}},
        {"printed marks are passed over", 10,
         {{0, 0, 10, true, true}, {0, 50, 10, true, true}, {-5, -5, 10, true}, {90, 50, 10}, {90, 0, 10}}},
        {"the first of two candidates wins", 10, {{0, 0, 10}, {0.5, 0.5, 9.5}, {0, 50, 10}, {90, 50, 10}, {90, 0, 10}}},
        {"one square at two corners", 10, {{0, 0, 10}, {0, 0, 10}, {90, 50, 10}}},
        {"one corner only", 10, {{0, 0, 10}}},
        {"corner marks", 0.6, {{0, 0, 0.6}, {0, 59.4, 0.6}, {99.4, 59.4, 0.6}, {99.4, 0, 0.6}, {0, -0.3, 0.6, true}}},
        {"corner marks at the box limits", 0.6,
         {{1.6, 0, 0.6}, {0, -0.4, 0.6}, {0.01, -1.61, 1.6, true}, {98.4, 58.4, 0.6}, {98.99, -1.6, 0.6, true}}},
        {"zero size", 0, {{0, 0, 0}, {100, 60, 0}, {0, 60, 0.5}, {100, 0, 1.0}}},
    };
    // Layouts scattered around the corners on a hundredth grid, so that
    // squares meet the boxes' limits, widths meet the tolerance and several
    // candidates compete for one corner.
    std::mt19937 random(20261215);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const double corners[4][2]{{0, 0}, {0, 60}, {100, 60}, {100, 0}};
    for (int n = 0; n < 150; ++n) {
        CornerLayout layout{"scattered " + std::to_string(n), n % 3 == 0 ? 0.6 : 10.0, {}};
        const double s = layout.size;
        for (int k = pick(1, 12); k > 0; --k) {
            const double* c = corners[pick(0, 3)];
            const double w = s + pick(-110, 110) / 100.0;
            Square q{c[0] + pick(-1300, 1300) / 100.0 - (c[0] > 0 ? w : 0.0),
                     c[1] + pick(-1300, 1300) / 100.0 - (c[1] > 0 ? w : 0.0), std::max(w, 0.0)};
            q.mark = pick(0, 2) == 0;
            q.printed = q.mark && pick(0, 4) == 0;
            q.tight = pick(0, 3) != 0;
            layout.squares.push_back(q);
        }
        layouts.push_back(layout);
    }
    return layouts;
}

TEST_F(RegmarkCorners, OneWalkFindsWhatAWalkPerCornerFinds)
{
    // Puts the bits back as they were before a search.
    const auto restore = [](cTrelvic& d, const CornerSearchResult& bits) {
        const auto put = [](tvList<cPath>& list, const std::vector<bool>& on) {
            std::size_t i = 0;
            for (cPath& p : list)
                p.getStatus() = (p.getStatus() & ~std::uint64_t(PathAuxiliary)) | (on[i++] ? std::uint64_t(PathAuxiliary) : 0);
        };
        put(d.getImagePaths(), bits.pathBits);
        put(d.getSelection()->getRegmarks(), bits.markBits);
    };
    int complete = 0, partial = 0;
    cTrelvic& d = startedDoc();
    for (const CornerLayout& layout : cornerLayouts()) {
        SCOPED_TRACE(layout.name);
        d.getImagePaths().clear();
        sel(d).clearRegmarks();
        addRect(d.getImagePaths(), 0, 0, 100, 60);
        int n = 0;
        for (const Square& q : layout.squares) {
            cPath& p = addRect(q.mark ? sel(d).getRegmarks() : d.getImagePaths(), q.x, q.y, q.x + q.w, q.y + q.w);
            if (!q.tight) {
                p.getStatus() &= ~std::uint64_t(PathTightRange);
                p.calculateRange();
            }
            if (q.printed)
                p.getStatus() |= PathPrintedRegmark;
            // Bits set before the search on paths it does not take stay.
            if (++n % 3 == 0)
                p.getStatus() |= PathAuxiliary;
        }
        finish(d);
        const CornerSearchResult before = auxBits(d, false, 0);
        for (const bool tag : {true, false}) {
            SCOPED_TRACE(tag ? "tag" : "untag");
            const CornerSearchResult expected = cornerByCornerSearch(d, tag, layout.size);
            restore(d, before);
            int found = -1;
            const bool all = sel(d).detectRegmarks(tag, &found, layout.size);
            EXPECT_TRUE(auxBits(d, all, found) == expected)
                << "found " << found << " (expected " << expected.found << "), all " << all;
            restore(d, before);
            complete += expected.all ? 1 : 0;
            partial += !expected.all && expected.found > 0 ? 1 : 0;
        }
    }
    // The table reaches both outcomes often enough to mean something.
    EXPECT_GT(complete, 20);
    EXPECT_GT(partial, 20);
}

TEST_F(RegmarkCorners, CornerPathsAreTaggedAndTheFitAreaSwitchedOn)
{
    cTrelvic& d = cornerSquares(8.0);
    addRect(d.getImagePaths(), 40, 20, 48, 28); // in the middle
    finish(d);
    d.setFitArea(false);
    sel(d).markCornerPaths(10.0);
    int tagged = 0;
    for (const cPath& p : d.getImagePaths())
        tagged += p.isStatus(PathAuxiliary) ? 1 : 0;
    EXPECT_EQ(tagged, 4);
    EXPECT_FALSE(d.getImagePaths().back().isStatus(PathAuxiliary));
    EXPECT_TRUE(d.getCurrentFitArea());
}

} // namespace
} // namespace trv::test

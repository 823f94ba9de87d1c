// The document's image geometry: the transform and its inverse over a table
// of scales, angles and mirrors; the angle rule; scale and size commands and
// the zero scales they refuse; path ranges with curve extremes; the image
// range property over random designs and transforms; the cached matrix
// following every change; the numeric helpers.
#include "document/selection.h"
#include "model/tiles.h"
#include "tests/document/document_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace trv::test {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

CMYK_color rgb(std::int64_t r, std::int64_t g, std::int64_t b)
{
    return CMYK_color(r, g, b, 0, true, false);
}

class Geometry : public DocumentTest {
protected:
    cTrelvic& startedDoc()
    {
        writePackage();
        cTrelvic& d = makeDoc();
        EXPECT_TRUE(d.init(true));
        return d;
    }

    // A closed rectangle with a fill; tight: its range has no 0.01 margin.
    static cPath& addRect(cTrelvic& d, double x0, double y0, double x1, double y1, const CMYK_color& fill,
                          bool tight = true)
    {
        d.getImagePaths().emplace_back();
        cPath& p = d.getImagePaths().back();
        p.moveTo(x0, y0);
        p.lineTo(x1, y0);
        p.lineTo(x1, y1);
        p.lineTo(x0, y1);
        p.lineTo(x0, y0);
        p.setFill(fill);
        if (tight)
            p.getStatus() |= PathTightRange;
        return p;
    }

    // Two colours, both active, the layer made and measured.
    static void twoColourDesign(cTrelvic& d)
    {
        addRect(d, 0, 0, 100, 50, rgb(255, 0, 0));
        addRect(d, 120, -30, 200, 10, rgb(0, 0, 255));
        d.createColorList();
        d.getCurrentLayer();
        d.updateImageRange(true);
    }

    static void setScale(cTrelvic& d, double sx, double sy)
    {
        d.setScaleFactor(tvPoint(sx * 100, sy * 100));
        d.applyScaleFactor();
    }

    static void expectPoint(const tvPoint& actual, double x, double y, double tol = 1e-9)
    {
        EXPECT_NEAR(actual.x, x, tol);
        EXPECT_NEAR(actual.y, y, tol);
    }
};

// --- Transform and inverse ------------------------------------------------------

struct TransformCase {
    const char* name;
    double scaleX, scaleY, angle;
    bool mirror;
    double centreX, centreY;
};
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class GeometryTransform : public Geometry, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(GeometryTransform, InverseTakesEveryPointBack)
{
    const auto& c = GetParam();
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    setScale(d, c.scaleX, c.scaleY);
    d.setRotation(false, c.angle, tvPoint(c.centreX, c.centreY));
    if (c.mirror)
        d.toggleMirror();
    ASSERT_EQ(d.getCurrentLayer()->getMirror(), c.mirror);

    for (double x : {-250.0, 0.0, 37.5, 1000.0})
        for (double y : {-80.0, 0.0, 12.25, 640.0}) {
            const tvPoint p(x, y);
            const tvPoint back = d.toDocumentPoint(d.transformPoint(p));
            EXPECT_NEAR(back.x, x, 1e-9) << "(" << x << ", " << y << ")";
            EXPECT_NEAR(back.y, y, 1e-9) << "(" << x << ", " << y << ")";
        }
}

TEST_P(GeometryTransform, MirrorIsTheLastStepAboutTheImageMiddle)
{
    const auto& c = GetParam();
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    setScale(d, c.scaleX, c.scaleY);
    d.setRotation(false, c.angle, tvPoint(c.centreX, c.centreY));
    if (c.mirror)
        d.toggleMirror();
    const tvRange ir = d.getImageRange();
    const tvPoint p(33, -7);
    const tvPoint plain = d.transformPoint(p, false, true);
    const tvPoint mirrored = d.transformPoint(p, true, true);
    EXPECT_NEAR(mirrored.y, plain.y, 1e-9);
    EXPECT_NEAR(mirrored.x, c.mirror ? ir.min.x + ir.max.x - plain.x : plain.x, 1e-9);
    // Scale and rotation about the centre, as a formula.
    const double a = d.getRotation() / 57.29577951308233;
    const double dx = p.x - c.centreX;
    const double dy = p.y - c.centreY;
    EXPECT_NEAR(plain.x, c.scaleX * (dx * std::cos(a) - dy * std::sin(a)) + c.centreX, 1e-9);
    EXPECT_NEAR(plain.y, c.scaleY * (dx * std::sin(a) + dy * std::cos(a)) + c.centreY, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GeometryTransform,
    ::testing::Values(TransformCase{"identity", 1, 1, 0, false, 0, 0},
                      TransformCase{"scaled_rotated", 2, 0.5, 30, false, 0, 0},
                      TransformCase{"tiny_mirrored", 0.001, 0.001, 123.4, true, 0, 0},
                      TransformCase{"huge_mirrored", 1000, 3, 270, true, 0, 0},
                      TransformCase{"about_a_centre", 1, 1, 90, true, 50, -20},
                      TransformCase{"uneven_near_full_turn", 0.37, 2.9, 359.9, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Angle rule -------------------------------------------------------------------

struct AngleCase {
    const char* name;
    double given, stored;
};
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class GeometryAngle : public Geometry, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(GeometryAngle, EachFoldIsAppliedOnce)
{
    const auto& c = GetParam();
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    d.setRotation(false, c.given, tvPoint(0, 0));
    EXPECT_EQ(d.getRotation(), c.stored);
    EXPECT_EQ(d.getCurrentLayer()->getRotation(), c.stored);
    const auto m = d.getRotationMatrix();
    const double a = c.stored / 57.29577951308233;
    EXPECT_DOUBLE_EQ(m[0], std::cos(a));
    EXPECT_DOUBLE_EQ(m[1], std::sin(a));
    EXPECT_DOUBLE_EQ(m[3], -std::sin(a));
    EXPECT_DOUBLE_EQ(m[4], std::cos(a));
}

INSTANTIATE_TEST_SUITE_P(Table, GeometryAngle,
                         ::testing::Values(AngleCase{"minus_90", -90, 270}, AngleCase{"full_turn", 360, 0},
                                           AngleCase{"450", 450, 90}, AngleCase{"720", 720, 0},
                                           AngleCase{"minus_450", -450, -90}, AngleCase{"45", 45, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Geometry, RotationWithoutPathsOrWithABrokenAngleChangesNothing)
{
    cTrelvic& d = makeDoc();
    d.setRotation(true, 90, tvPoint(5, 5));
    EXPECT_EQ(d.getRotation(), 0);
    EXPECT_EQ(d.getRotationCentre(), tvPoint(0, 0));
    EXPECT_EQ(d.getRotationMatrix()[0], 1);
    EXPECT_TRUE(d.getLayers().empty());

    twoColourDesign(d);
    d.setRotation(false, 30, tvPoint(0, 0));
    const tvRange before = d.getImageRange();
    for (double bad : {kNaN, kInf, -kInf}) {
        d.setRotation(false, bad, tvPoint(0, 0));
        d.setRotation(false, 10, tvPoint(bad, 0));
    }
    EXPECT_EQ(d.getRotation(), 30);
    EXPECT_EQ(d.getCurrentLayer()->getRotation(), 30);
    EXPECT_EQ(d.getImageRange().max, before.max);
}

TEST_F(Geometry, LayerRotationQuarterTurnsSwapTheImageScale)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    setScale(d, 2, 0.5);
    (*std::next(d.getColorList().begin())).setActive(false);
    d.getCurrentLayer()->setRotation(90);
    d.applyLayerRotation(false);
    EXPECT_EQ(d.getImageScale(), tvPoint(0.5, 2));
    EXPECT_EQ(d.getRotation(), 90);

    (*std::next(d.getColorList().begin())).setActive(true);
    d.getCurrentLayer()->setRotation(270);
    d.applyLayerRotation(false);
    EXPECT_EQ(d.getImageScale(), tvPoint(0.5, 2)) << "90 to 270 is a half turn";
    d.getCurrentLayer()->setRotation(0);
    d.applyLayerRotation(false);
    EXPECT_EQ(d.getImageScale(), tvPoint(2, 0.5));
}

// --- Scale and size ---------------------------------------------------------------

struct ScaleCase {
    const char* name;
    double percent, scale, storedPercent;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class GeometryScale : public Geometry, public ::testing::WithParamInterface<ScaleCase> {};

// A zero or broken percentage used to give a zero (or NaN) scale, which the
// inverse transform divided by.
TEST_P(GeometryScale, PercentBecomesAnInvertibleScale)
{
    const auto& c = GetParam();
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    d.setScaleFactor(tvPoint(c.percent, 100));
    d.applyScaleFactor();
    EXPECT_DOUBLE_EQ(d.getImageScale().x, c.scale);
    EXPECT_DOUBLE_EQ(d.getScaleFactor().x, c.storedPercent);
    const tvPoint back = d.toDocumentPoint(d.transformPoint(tvPoint(40, 20)));
    expectPoint(back, 40, 20, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, GeometryScale,
                         ::testing::Values(ScaleCase{"plain", 250, 2.5, 250}, ScaleCase{"negative", -5, 0.001, 0.1},
                                           ScaleCase{"zero", 0, 0.001, 0.1}, ScaleCase{"nan", kNaN, 0.001, 0.1},
                                           ScaleCase{"infinite", kInf, 0.001, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Geometry, ImageSizeScalesEachAxis)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d); // 200 x 80
    ASSERT_TRUE(d.setImageSize(tvPoint(400, -20)));
    EXPECT_DOUBLE_EQ(d.getImageScale().x, 2);
    EXPECT_DOUBLE_EQ(d.getImageScale().y, 0.25);
    expectPoint(d.getImageSize(), 400, 20);
    expectPoint(d.getUnscaledImageSize(false), 200, 80);
    expectPoint(d.getUnscaledImageSize(true), 400, 20);
}

TEST_F(Geometry, ImageSizeOfZeroOrBrokenValuesIsRefused)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    for (const tvPoint& bad : {tvPoint(0, 10), tvPoint(10, 0), tvPoint(kNaN, 10), tvPoint(10, kInf)})
        EXPECT_FALSE(d.setImageSize(bad));
    EXPECT_EQ(d.getImageScale(), tvPoint(1, 1));
}

TEST_F(Geometry, DesignWithoutWidthCannotBeSizedAndStaysInvertible)
{
    cTrelvic& d = makeDoc();
    d.getImagePaths().emplace_back();
    cPath& line = d.getImagePaths().back();
    line.moveTo(5, 0);
    line.lineTo(5, 30);
    line.setStroke(rgb(0, 0, 0));
    line.getStatus() |= PathTightRange;
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(false);
    EXPECT_FALSE(d.setImageSize(tvPoint(10, 60))) << "10 / 0 is no scale";
    EXPECT_FALSE(d.setImageDimensions(10, 60));
    EXPECT_EQ(d.getImageScale(), tvPoint(1, 1));
    expectPoint(d.toDocumentPoint(d.transformPoint(tvPoint(5, 7))), 5, 7);
}

TEST_F(Geometry, NoPathsNoImageRange)
{
    cTrelvic& d = makeDoc();
    EXPECT_FALSE(d.updateImageRange(true));
    EXPECT_EQ(d.getImageRange().max, tvPoint(0, 0));
    EXPECT_FALSE(d.setImageSize(tvPoint(10, 10)));
}

// --- Ranges -----------------------------------------------------------------------

TEST_F(Geometry, PathRangeHasAMarginUnlessTight)
{
    cTrelvic& d = makeDoc();
    const cPath& tight = addRect(d, 0, 0, 10, 5, rgb(1, 1, 1), true);
    const cPath& loose = addRect(d, 0, 0, 10, 5, rgb(1, 1, 1), false);
    const tvRange t = d.getPathRange(tight);
    const tvRange l = d.getPathRange(loose);
    expectPoint(t.min, 0, 0);
    expectPoint(t.max, 10, 5);
    expectPoint(l.min, -0.01, -0.01);
    expectPoint(l.max, 10.01, 5.01);
}

TEST_F(Geometry, CurvesWidenTheRangeOnlyBeyondTheirEndPoints)
{
    cTrelvic& d = makeDoc();
    d.getImagePaths().emplace_back();
    cPath& flat = d.getImagePaths().back();
    flat.moveTo(0, 0);
    flat.curveTo(3, 1, 7, 2, 10, 10); // controls inside the ends' box
    flat.getStatus() |= PathTightRange;
    const tvRange f = d.getPathRange(flat);
    expectPoint(f.min, 0, 0);
    expectPoint(f.max, 10, 10);

    d.getImagePaths().emplace_back();
    cPath& arch = d.getImagePaths().back();
    arch.moveTo(0, 0);
    arch.curveTo(0, 8, 10, 8, 10, 0); // reaches y = 6
    arch.getStatus() |= PathTightRange;
    const tvRange a = d.getPathRange(arch);
    expectPoint(a.max, 10, 6);

    // A curve as first node has no start: it is measured from the origin.
    d.getImagePaths().emplace_back();
    cPath& curveFirst = d.getImagePaths().back();
    curveFirst.addNode(NodeCurve, tvPoint(10, 10), tvPoint(12, 5), tvPoint(14, 12));
    curveFirst.getStatus() |= PathTightRange;
    const tvRange c = d.getPathRange(curveFirst);
    expectPoint(c.min, 0, 0);
}

TEST_F(Geometry, PathsWithoutNodesHaveNoExtent)
{
    cTrelvic& d = makeDoc();
    d.getImagePaths().emplace_back();
    const tvRange empty = d.getPathRange(d.getImagePaths().back());
    EXPECT_EQ(empty.min, cPath::emptyRange().min);
    EXPECT_EQ(empty.max, cPath::emptyRange().max);
    const cPath& rect = addRect(d, -5, -6, 10, 5, rgb(1, 1, 1));
    const tvRange all = d.calculatePathsRange(d.getImagePaths(), false);
    const tvRange one = d.getPathRange(rect);
    EXPECT_EQ(all.min, one.min);
    EXPECT_EQ(all.max, one.max);
    // Nothing counted at all: zeros.
    const tvRange none = d.calculatePathsRange(d.getImagePaths(), true);
    EXPECT_EQ(none.min, tvPoint(0, 0));
    EXPECT_EQ(none.max, tvPoint(0, 0));
}

TEST_F(Geometry, ImageRangeCountsUsedMarksAndSignModules)
{
    cTrelvic& d = startedDoc();
    addRect(d, 0, 0, 10, 10, rgb(1, 1, 1));
    auto& marks = d.getSelection()->getRegmarks();
    for (double x : {-40.0, 60.0}) {
        marks.emplace_back();
        marks.back().moveTo(x, 0);
        marks.back().lineTo(x + 1, 1);
        marks.back().getStatus() |= PathTightRange;
    }
    d.createColorList();
    d.getCurrentLayer()->setRegmark(2); // mark 1 only
    d.updateImageRange(false);
    EXPECT_NEAR(d.getImageRange().min.x, 0, 1e-9);
    EXPECT_NEAR(d.getImageRange().max.x, 61, 1e-9);

    d.getSignModules().emplace_back();
    d.getSignModules().back().moveTo(0, -20);
    d.getSignModules().back().lineTo(5, -25);
    d.getSignModules().back().getStatus() |= PathTightRange;
    d.updateImageRange(false);
    EXPECT_NEAR(d.getImageRange().min.y, -25, 1e-9);
    d.shutdown();
}

TEST_F(Geometry, RangesFollowTheTilesOfTheCurrentLayer)
{
    cTrelvic& d = makeDoc();
    d.setSegmSize(tvPoint(500, 600));
    d.setTileOverlap(tvPoint(10, 10));
    addRect(d, 0, 0, 1000, 300, rgb(1, 1, 1));
    d.createColorList();
    d.updateImageRange(true);
    const cTiles* tiles = d.getCurrentLayer()->getTiles();
    EXPECT_EQ(tiles->getTileCount(), 3);
    // No configuration: no weed-frame margin, steps of 500 - 2 * 10.
    EXPECT_NEAR(tiles->getTileRanges()[1].max.x, 960, 1e-9);
}

TEST_F(Geometry, EverySignModuleBecomesATileAndTooManyRefuseTheGrid)
{
    cTrelvic& d = makeDoc();
    d.setSegmSize(tvPoint(500, 600));
    addRect(d, 0, 0, 100, 100, rgb(1, 1, 1));
    for (int i = 0; i < 3; ++i) {
        d.getSignModules().emplace_back();
        cPath& m = d.getSignModules().back();
        m.moveTo(i * 30.0, 0);
        m.lineTo(i * 30.0 + 20, 20);
        m.getStatus() |= PathTightRange;
    }
    d.createColorList();
    d.updateImageRange(true);
    cTiles* tiles = d.getCurrentLayer()->getTiles();
    ASSERT_EQ(tiles->getTileCount(), 3);
    EXPECT_NEAR(tiles->getTileRanges()[2].min.x, 60, 1e-9);
    EXPECT_FALSE(tiles->isGridRefused());

    // Each module must be cut as a tile of its own; with more than the grid
    // holds, none is cut rather than some silently dropped.
    while (d.getSignModules().size() < 1100)
        d.getSignModules().push_back(d.getSignModules().front());
    d.updateImageRange(true);
    EXPECT_EQ(tiles->getTileCount(), 1);
    EXPECT_TRUE(tiles->isGridRefused());
    EXPECT_EQ(tiles->getTileStates()[0], TileExcluded);
}

TEST_F(Geometry, OutputRangesAreUnturnedWithoutTheFrameFlags)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    d.setRotatedForOutput(true); // no main frame: ViewUpward is off
    EXPECT_EQ(d.getOutputImageRange().max, d.getImageRange().max);
    const cPath& p = d.getImagePaths().front();
    EXPECT_EQ(d.getOutputPathRange(p).min, d.getPathRange(p).min);
}

// --- The cached matrix follows every change ---------------------------------------

TEST_F(Geometry, TransformSeesALayersMirrorSetDirectly)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d); // image range x 0..200
    expectPoint(d.transformPoint(tvPoint(10, 0)), 10, 0);
    d.getCurrentLayer()->setMirror(true);
    expectPoint(d.transformPoint(tvPoint(10, 0)), 190, 0);
    d.getCurrentLayer()->setMirror(false);
    expectPoint(d.transformPoint(tvPoint(10, 0)), 10, 0);
}

TEST_F(Geometry, SketchModeNeitherMirrorsNorTiles)
{
    cTrelvic& d = makeDoc();
    d.openTrelvicSketch(true);
    d.setSegmSize(tvPoint(50, 50));
    twoColourDesign(d);
    d.getCurrentLayer()->setMirror(true);
    expectPoint(d.transformPoint(tvPoint(10, 0)), 10, 0);
    expectPoint(d.toDocumentPoint(tvPoint(10, 0)), 10, 0);
    EXPECT_EQ(d.getCurrentLayer()->getTiles()->getTileCount(), 1) << "a 200 mm design, no grid";
}

TEST_F(Geometry, TransformFollowsColoursSwitchedBehindTheDocumentsBack)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    _color& blue = *std::next(d.getColorList().begin());
    blue.setActive(false);
    d.toggleMirror(); // the red layer alone
    const tvRange redRange = d.getImageRange();
    const tvPoint p(10, 0);
    expectPoint(d.transformPoint(p), redRange.min.x + redRange.max.x - 10, 0);
    // The colour bar switches entries directly; the next point must use the
    // layer of the new combination, which is not mirrored.
    blue.setActive(true);
    expectPoint(d.transformPoint(p), 10, 0);
    blue.setActive(false);
    EXPECT_NE(d.transformPoint(p).x, 10);
}

TEST_F(Geometry, TransformAfterClearDocumentUsesNoGoneLayer)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    d.toggleMirror();
    EXPECT_NE(d.transformPoint(tvPoint(10, 0)).x, 10);
    d.clearDocument();
    expectPoint(d.transformPoint(tvPoint(10, 0)), 10, 0);
}

TEST_F(Geometry, TransformFollowsScaleRotationAndSkipScale)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    expectPoint(d.transformPoint(tvPoint(10, 5)), 10, 5);
    setScale(d, 2, 3);
    expectPoint(d.transformPoint(tvPoint(10, 5)), 20, 15);
    expectPoint(d.transformPoint(tvPoint(10, 5), true, false), 10, 5);
    d.setRotation(false, 90, tvPoint(0, 0));
    expectPoint(d.transformPoint(tvPoint(10, 5)), -10, 30);
    // Measuring without the scale leaves the transform scaled afterwards.
    d.getUnscaledImageSize(false);
    expectPoint(d.transformPoint(tvPoint(10, 5)), -10, 30);
    const tvRange rotated = d.getRotatedImageRange(0);
    EXPECT_NEAR(rotated.max.x, 400, 1e-9);
    d.setRotation(false, 90, tvPoint(0, 0));
    expectPoint(d.transformPoint(tvPoint(10, 5)), -10, 30);
}

// --- Image range property ----------------------------------------------------------

// Every node of every path the image range counts, and every point of its
// curves, lies inside the range after updateImageRange: for random designs
// (lines and curves, several colours, auxiliary and printed-mark paths,
// registration marks, sign modules) and random transforms (scale, angle,
// mirror), with the fit area on and off and only some colours active.
class GeometryImageRange : public Geometry, public ::testing::WithParamInterface<std::tuple<unsigned, bool>> {};

void addRandomPath(tvList<cPath>& list, std::mt19937& rng)
{
    std::uniform_real_distribution<double> coord(-500, 500);
    std::uniform_int_distribution<int> segments(1, 6);
    list.emplace_back();
    cPath& p = list.back();
    p.moveTo(coord(rng), coord(rng));
    const int n = segments(rng);
    for (int i = 0; i < n; ++i) {
        if (rng() % 2)
            p.lineTo(coord(rng), coord(rng));
        else
            p.curveTo(coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng));
    }
    if (rng() % 3 == 0)
        p.getStatus() |= PathTightRange;
}

// A random design on d: paths in three colours or none, some auxiliary or
// printed marks, sign modules, registration marks, some colours inactive,
// some marks used, the fit area as given, a random scale, angle and mirror.
// Returns the current layer.
cTrelvic::LayerIterator randomDesign(cTrelvic& d, std::mt19937& rng, bool fitArea)
{
    const CMYK_color colours[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};

    const int paths = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < paths; ++i) {
        addRandomPath(d.getImagePaths(), rng);
        cPath& p = d.getImagePaths().back();
        switch (rng() % 4) {
        case 0: p.setFill(colours[rng() % 3]); break;
        case 1: p.setStroke(colours[rng() % 3]); break;
        case 2: p.setFill(colours[rng() % 3]); p.setStroke(colours[rng() % 3]); break;
        default: break; // no colour: counted only without the fit area
        }
        if (rng() % 5 == 0)
            p.getStatus() |= PathAuxiliary;
        if (rng() % 7 == 0)
            p.getStatus() |= PathPrintedRegmark;
    }
    const int modules = static_cast<int>(rng() % 3);
    for (int i = 0; i < modules; ++i)
        addRandomPath(d.getSignModules(), rng);
    const int markCount = static_cast<int>(rng() % 4);
    for (int i = 0; i < markCount; ++i)
        addRandomPath(d.getSelection()->getRegmarks(), rng);

    d.createColorList();
    for (_color& c : d.getColorList())
        if (rng() % 3 == 0)
            c.setActive(false);
    auto layer = d.getCurrentLayer();
    layer->setRegmark(UInt256(rng() % 16));
    d.setFitArea(fitArea);
    d.setScaleFactor(tvPoint(std::uniform_real_distribution<double>(5, 400)(rng),
                             std::uniform_real_distribution<double>(5, 400)(rng)));
    d.applyScaleFactor();
    d.setRotation(false, std::uniform_real_distribution<double>(-720, 720)(rng), tvPoint(0, 0));
    if (rng() % 2)
        d.toggleMirror();
    return layer;
}

TEST_P(GeometryImageRange, CountedNodesAndCurvesLieInside)
{
    const auto [seed, fitArea] = GetParam();
    std::mt19937 rng(seed);
    cTrelvic& d = startedDoc();
    const auto layer = randomDesign(d, rng, fitArea);
    ASSERT_TRUE(d.updateImageRange(true));

    const tvRange ir = d.getImageRange();
    ASSERT_LE(ir.min.x, ir.max.x);
    ASSERT_LE(ir.min.y, ir.max.y);
    // The range is measured from the same transformed points; curve samples
    // and the mirror may differ from it in the last bits only.
    const double eps = 1e-9 * std::max({1.0, std::fabs(ir.min.x), std::fabs(ir.max.x), std::fabs(ir.min.y),
                                        std::fabs(ir.max.y)});
    const tvRange bounds(tvPoint(ir.min.x - eps, ir.min.y - eps), tvPoint(ir.max.x + eps, ir.max.y + eps));
    auto expectInside = [&](const cPath& p, const char* what) {
        tvPoint last;
        for (const cNode& n : p.getNodes()) {
            const tvPoint q = d.getNodePoint(n);
            if (n.isCurve()) {
                const tvPoint c1 = d.getNodeBez1(n);
                const tvPoint c2 = d.getNodeBez2(n);
                for (int k = 1; k < 32; ++k) {
                    const double t = k / 32.0;
                    const tvPoint b(cPath::bezierValue(t, last.x, c1.x, c2.x, q.x),
                                    cPath::bezierValue(t, last.y, c1.y, c2.y, q.y));
                    ASSERT_TRUE(cTrelvic::isPointInRange(b, bounds)) << what << " curve point " << b.x << ", " << b.y;
                }
            }
            ASSERT_TRUE(cTrelvic::isPointInRange(q, bounds)) << what << " node " << q.x << ", " << q.y;
            last = q;
        }
    };
    for (const cPath& p : d.getImagePaths()) {
        const bool counted = !fitArea
                             || (p.isStatus(PathActive) && !p.isStatus(PathAuxiliary)
                                 && !p.isStatus(PathPrintedRegmark));
        if (counted)
            expectInside(p, "path");
    }
    for (const cPath& m : d.getSignModules())
        expectInside(m, "sign module");
    std::size_t i = 0;
    for (const cPath& m : d.getSelection()->getRegmarks())
        if (((layer->getRegmark() >> static_cast<unsigned>(i++)) & 1) != 0)
            expectInside(m, "used mark");
    d.shutdown();
}

// The ranges at many angles from one gathering of the paths' boxes are the
// ranges getRotatedImageRange measures one angle at a time, to the last
// bit, and leave the same matrix behind: random designs with a field of
// small shapes added (most of which cannot reach the edges), a path that
// starts with a curve, and with a coordinate that is not a number.
TEST_P(GeometryImageRange, RangesAtManyAnglesAreThoseMeasuredOneByOne)
{
    const auto [seed, fitArea] = GetParam();
    std::mt19937 rng(seed + 100);
    cTrelvic& d = startedDoc();
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 300; ++i) {
        d.getImagePaths().emplace_back();
        cPath& p = d.getImagePaths().back();
        const double x = -400 + 800 * unit(rng);
        const double y = -400 + 800 * unit(rng);
        p.moveTo(x, y);
        p.lineTo(x + 9 * unit(rng), y);
        p.curveTo(x + 20 * unit(rng), y + 20 * unit(rng), x - 10 * unit(rng), y + 15 * unit(rng), x, y + 8);
        p.lineTo(x, y);
        p.setFill(rgb(255, 0, 0));
        if (i % 4 == 0)
            p.getStatus() |= PathTightRange;
    }
    if (seed % 3 == 0) {
        d.getImagePaths().emplace_back();
        d.getImagePaths().back().curveTo(500, 600, 700, -300, 450, 20);
        d.getImagePaths().back().lineTo(420, 10);
        d.getImagePaths().back().setFill(rgb(0, 0, 255));
    }
    if (seed % 4 == 1) {
        d.getImagePaths().emplace_back();
        d.getImagePaths().back().moveTo(10, 10);
        d.getImagePaths().back().lineTo(seed % 8 == 1 ? kNaN : kInf, 20);
        d.getImagePaths().back().setFill(rgb(0, 0, 255));
    }
    randomDesign(d, rng, fitArea);
    ASSERT_TRUE(d.updateImageRange(true));

    std::vector<double> angles;
    for (int a = 0; a < 180; ++a)
        angles.push_back(a);
    for (const double a : {0.5, 37.25, -30.0, 400.0, kNaN, 91.0})
        angles.push_back(a);
    const double start = std::uniform_real_distribution<double>(0, 360)(rng);

    d.setRotation(false, start, tvPoint(0, 0));
    std::vector<tvRange> one;
    for (const double a : angles)
        one.push_back(d.getRotatedImageRange(a));
    const auto oneMatrix = d.getRotationMatrix();

    d.setRotation(false, start, tvPoint(0, 0));
    const std::vector<tvRange> many = d.getRotatedImageRanges(angles);
    ASSERT_EQ(many.size(), one.size());
    auto bits = [](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (std::size_t i = 0; i < one.size(); ++i) {
        const double expected[4] = {one[i].min.x, one[i].min.y, one[i].max.x, one[i].max.y};
        const double got[4] = {many[i].min.x, many[i].min.y, many[i].max.x, many[i].max.y};
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(bits(got[k]), bits(expected[k])) << "angle " << angles[i] << " bound " << k << ": " << got[k]
                                                       << " instead of " << expected[k];
    }
    const auto manyMatrix = d.getRotationMatrix();
    for (std::size_t k = 0; k < manyMatrix.size(); ++k)
        EXPECT_EQ(bits(manyMatrix[k]), bits(oneMatrix[k]));
    EXPECT_TRUE(d.getRotatedImageRanges({}).empty());
    d.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Random, GeometryImageRange,
                         ::testing::Combine(::testing::Range(1u, 13u), ::testing::Bool()));

// --- Helpers -----------------------------------------------------------------------

TEST_F(Geometry, IntersectingSegments)
{
    tvPoint out(-1, -1);
    EXPECT_EQ(cTrelvic::intersectSegments(false, out, {0, 0}, {10, 0}, {0, 5}, {10, 5}), 2) << "parallel";
    EXPECT_EQ(out, tvPoint(-1, -1));
    EXPECT_EQ(cTrelvic::intersectSegments(true, out, {0, 0}, {10, 0}, {5, 1}, {5, 8}), 0) << "does not reach";
    EXPECT_EQ(cTrelvic::intersectSegments(false, out, {0, 0}, {10, 0}, {5, 1}, {5, 8}), 1) << "the lines do";
    expectPoint(out, 5, 0);
    EXPECT_EQ(cTrelvic::intersectSegments(true, out, {0, 0}, {10, 10}, {0, 10}, {10, 0}), 1);
    expectPoint(out, 5, 5);
}

TEST_F(Geometry, SegmentThroughARangeMeetsItsEdgesInEdgeOrder)
{
    tvPoint out[4];
    const tvRange r(tvPoint(10, 10), tvPoint(0, 0)); // given unordered
    ASSERT_EQ(cTrelvic::intersectSegmentWithRange(out, {-5, 5}, {15, 5}, r), 2);
    expectPoint(out[0], 10, 5); // right before left
    expectPoint(out[1], 0, 5);
    EXPECT_EQ(cTrelvic::intersectSegmentWithRange(out, {20, 20}, {30, 30}, r), 0);
}

TEST_F(Geometry, Rounding)
{
    EXPECT_DOUBLE_EQ(cTrelvic::roundToDecimals(1.25, 1), 1.3);
    EXPECT_DOUBLE_EQ(cTrelvic::roundToDecimals(-1.25, 1), -1.3);
    EXPECT_DOUBLE_EQ(cTrelvic::ceilToStep(1.01, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(cTrelvic::ceilToStep(-1.01, 0.5), -1.0);
    EXPECT_DOUBLE_EQ(cTrelvic::ceilToStep(1.01, 0), 1.01) << "no step: the value as it is, never NaN";
    EXPECT_DOUBLE_EQ(cTrelvic::ceilToStep(1.01, kNaN), 1.01);
}

TEST_F(Geometry, TileSizeIsAtLeastTheMarginsPlusOne)
{
    cTrelvic& d = startedDoc(); // MaxWeedFrameDistance 7.5 in the configuration
    d.setTileOverlap(tvPoint(10, 12));
    d.setUseMountingFrame(false);
    d.setRollSize(tvPoint(30, 5000));
    // x: 30 <= 2 * 7.5 + 2 * 10 = 35, so 36; y: the roll less nothing.
    expectPoint(d.getTileSize(), 36, 5000);
    d.shutdown();
}

TEST_F(Geometry, DerivativeRootsCountOnlyWhatWasWritten)
{
    double roots[2] = {99, 99};
    const double cubic[4] = {0, -3, 0, 1}; // -3 + 3 t^2
    ASSERT_EQ(cTrelvic::solveSegmentDerivative(cubic, roots), 2);
    EXPECT_DOUBLE_EQ(roots[0], -1);
    EXPECT_DOUBLE_EQ(roots[1], 1);
    // A quadratic segment (a3 = 0) has one root; two used to be reported,
    // the second slot never written.
    const double quadratic[4] = {0, 2, 1, 0}; // 2 + 2 t
    roots[0] = roots[1] = 99;
    ASSERT_EQ(cTrelvic::solveSegmentDerivative(quadratic, roots), 1);
    EXPECT_DOUBLE_EQ(roots[0], -1);
    const double none[4] = {0, 1, 0, 1}; // 1 + 3 t^2 > 0
    EXPECT_EQ(cTrelvic::solveSegmentDerivative(none, roots), 0);
}

TEST_F(Geometry, SegmentCoefficientsRunFromThePreviousNodeToThisOne)
{
    cTrelvic& d = makeDoc();
    twoColourDesign(d);
    setScale(d, 2, 1);
    d.getImagePaths().emplace_back();
    cPath& p = d.getImagePaths().back();
    p.moveTo(0, 0);
    p.curveTo(1, 4, 5, 4, 6, 0);
    p.lineTo(0, 0);
    double x[4], y[4];
    for (auto it = p.getNodes().cbegin(); it != p.getNodes().cend(); ++it) {
        d.getSegmentCoefficients(p, it, x, y);
        const tvPoint end = d.getNodePoint(*it);
        const tvPoint start = d.getNodePoint(*p.getNodes().getPrevious(it));
        expectPoint(tvPoint(cTrelvic::evaluatePolynomial(0, 3, x), cTrelvic::evaluatePolynomial(0, 3, y)), start.x,
                    start.y);
        expectPoint(tvPoint(cTrelvic::evaluatePolynomial(1, 3, x), cTrelvic::evaluatePolynomial(1, 3, y)), end.x,
                    end.y);
    }
    // The curve's middle point, scaled by 2 along x: (3 * 2, 3).
    d.getSegmentCoefficients(p, std::next(p.getNodes().cbegin()), x, y);
    expectPoint(tvPoint(cTrelvic::evaluatePolynomial(0.5, 3, x), cTrelvic::evaluatePolynomial(0.5, 3, y)), 6, 3);
    EXPECT_EQ(cTrelvic::evaluatePolynomial(2, -1, x), 0);
}

} // namespace
} // namespace trv::test

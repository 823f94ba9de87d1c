// Output orientation without windows: the current layer's rotation written
// into every coordinate a cut reads (image paths of all layers, sign
// modules, the current layer's weed lines, registration marks) and taken
// back out exactly; the calls do not nest; Sketch mode never turns. The
// tiles' quarter turn needs the frame's view flags: output_orientation_guitest.

#include "document/selection.h"
#include "model/weedlines.h"
#include "tests/document/document_fixture.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace trv::test {
namespace {

const CMYK_color kRed(255, 0, 0, 0);
const CMYK_color kBlue(0, 0, 255, 0);

// Every point of a path list, as the getters give them.
std::vector<tvPoint> points(const tvList<cPath>& paths)
{
    std::vector<tvPoint> out;
    for (const cPath& p : paths)
        for (const cNode& n : p.getNodes()) {
            out.push_back(n.getPoint());
            out.push_back(n.getBez1());
            out.push_back(n.getBez2());
        }
    return out;
}

void addShape(tvList<cPath>& list, double x, double y, const CMYK_color& fill)
{
    list.emplace_back();
    cPath& p = list.back();
    p.moveTo(x, y);
    p.lineTo(x + 40, y);
    p.curveTo(x + 55, y + 5, x + 55, y + 25, x + 40, y + 30);
    p.lineTo(x, y + 30);
    p.lineTo(x, y);
    if (fill.set)
        p.setFill(fill);
    p.calculateRange();
}

class OutputOrientation : public DocumentTest {
protected:
    // Two colours, a mark, a sign module far off, weed lines on the layer of
    // both colours (current) and on the red layer; the layer turned by angle
    // about the origin.
    cTrelvic& design(double angle)
    {
        writePackage();
        cTrelvic& d = makeDoc();
        EXPECT_TRUE(d.init(true));
        addShape(d.getImagePaths(), 10, 0, kRed);
        addShape(d.getImagePaths(), -70, 20, kBlue);
        addShape(d.getSelection()->getRegmarks(), -5, -5, CMYK_color());
        addShape(d.getSignModules(), 300, 200, CMYK_color());
        d.createColorList();
        std::next(d.getColorList().begin())->setActive(false);
        addShape(d.getCurrentLayer()->getWeedlines()->getPaths(), 0, 60, CMYK_color()); // red layer
        d.getColorList().begin()->setActive(true);
        std::next(d.getColorList().begin())->setActive(true);
        addShape(d.getCurrentLayer()->getWeedlines()->getPaths(), 0, 90, CMYK_color()); // both colours
        d.updateImageRange(true);
        d.setRotation(false, angle, tvPoint(0, 0));
        return d;
    }

    static _layer& redLayer(cTrelvic& d)
    {
        for (_layer& l : d.getLayers())
            if (l.getID() == d.getColorList().begin()->getID())
                return l;
        ADD_FAILURE() << "no red layer";
        return d.getLayers().front();
    }

    // Everything a cut reads, point by point.
    struct Snapshot {
        std::vector<tvPoint> image, modules, weedlines, marks, otherWeedlines;
    };
    static Snapshot snapshot(cTrelvic& d)
    {
        return {points(d.getImagePaths()), points(d.getSignModules()),
                points(d.getWeedlines()->getPaths()), points(d.getSelection()->getRegmarks()),
                points(redLayer(d).getWeedlines()->getPaths())};
    }

    static void expectPoints(const std::vector<tvPoint>& actual, const std::vector<tvPoint>& expected,
                             double radians, const char* what)
    {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            const tvPoint e = cTrelvic::rotatePoint(radians, expected[i]);
            EXPECT_NEAR(actual[i].x, e.x, 1e-9) << what << " point " << i;
            EXPECT_NEAR(actual[i].y, e.y, 1e-9) << what << " point " << i;
        }
    }
    static void expectSnapshot(const Snapshot& actual, const Snapshot& before, double radians)
    {
        expectPoints(actual.image, before.image, radians, "image path");
        expectPoints(actual.modules, before.modules, radians, "sign module");
        expectPoints(actual.weedlines, before.weedlines, radians, "weed line");
        expectPoints(actual.marks, before.marks, radians, "mark");
        expectPoints(actual.otherWeedlines, before.otherWeedlines, 0, "other layer's weed line");
    }
    static void expectRange(const tvRange& a, const tvRange& b)
    {
        EXPECT_NEAR(a.min.x, b.min.x, 1e-9);
        EXPECT_NEAR(a.min.y, b.min.y, 1e-9);
        EXPECT_NEAR(a.max.x, b.max.x, 1e-9);
        EXPECT_NEAR(a.max.y, b.max.y, 1e-9);
    }
};

class OutputOrientationAngle : public OutputOrientation, public ::testing::WithParamInterface<double> {};

TEST_P(OutputOrientationAngle, TurnsEverythingACutReadsAndReturnsItExactly)
{
    const double angle = GetParam();
    cTrelvic& d = design(angle);
    const Snapshot before = snapshot(d);
    const tvRange imageBefore = d.getImageRange();

    d.rotatePathsForOutput();
    EXPECT_TRUE(d.isRotatedForOutput());
    EXPECT_EQ(d.getRotation(), 0.0);
    EXPECT_EQ(d.getCurrentLayer()->getRotation(), 0.0);
    expectSnapshot(snapshot(d), before, angle / 57.29577951308233);
    // The cut sees the design where the screen showed it; a sign module left
    // unturned would stretch this range.
    expectRange(d.getImageRange(), imageBefore);

    d.rotatePathsForOutput(); // already turned: nothing more
    expectSnapshot(snapshot(d), before, angle / 57.29577951308233);

    d.restorePathsRotation();
    EXPECT_FALSE(d.isRotatedForOutput());
    EXPECT_EQ(d.getRotation(), angle);
    EXPECT_EQ(d.getCurrentLayer()->getRotation(), angle);
    EXPECT_EQ(d.getRotationCentre().x, 0.0);
    EXPECT_EQ(d.getRotationCentre().y, 0.0);
    expectSnapshot(snapshot(d), before, 0);
    expectRange(d.getImageRange(), imageBefore);

    d.restorePathsRotation(); // not turned: nothing
    EXPECT_EQ(d.getRotation(), angle);
    expectPoints(snapshot(d).image, before.image, 0, "image path after a second restore");
}

INSTANTIATE_TEST_SUITE_P(Angles, OutputOrientationAngle, ::testing::Values(0.0, 90.0, 180.0, 270.0, 33.5),
                         [](const auto& info) { return "Degrees" + std::to_string(int(info.param)); });

// The turn's arithmetic, point by point: x cos - y sin, x sin + y cos with
// the cosine and sine of the angle, read through the getters (a line's
// control points are its end point) and stored with flags 0. Compared bit
// for bit, signed zeros included, at a turn by 0 too.
TEST_F(OutputOrientation, EveryPointTakesTheSameArithmeticBitForBit)
{
    struct Bits {
        std::uint64_t x, y;
        std::int64_t flags;
        bool operator==(const Bits&) const = default;
    };
    const auto bits = [](const tvPoint& p) {
        return Bits{std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y), p.flags};
    };
    const auto sameRange = [&](cTrelvic& d) {
        const tvRange kept = d.getImageRange();
        d.updateImageRange(false);
        const tvRange fresh = d.getImageRange();
        return bits(kept.min) == bits(fresh.min) && bits(kept.max) == bits(fresh.max);
    };
    const auto turned = [](double degrees, const tvPoint& p) {
        const double r = degrees / 57.29577951308233;
        return tvPoint(p.x * std::cos(r) - p.y * std::sin(r), p.x * std::sin(r) + p.y * std::cos(r));
    };
    // Every stored point of every node of the lists a cut reads.
    const auto stored = [](cTrelvic& d) {
        std::vector<tvPoint> out;
        for (const tvList<cPath>* list : {&d.getImagePaths(), &d.getSignModules(), &d.getWeedlines()->getPaths(),
                                          &d.getSelection()->getRegmarks()})
            for (const cPath& p : *list)
                for (const cNode& n : p.getNodes())
                    for (const tvPoint& q : {n.getPoint(), n.getBez1(), n.getBez2()})
                        out.push_back(q);
        return out;
    };
    for (const double angle : {0.0, 33.5, 90.0, 180.0, 270.0, 1e-7}) {
        SCOPED_TRACE(angle);
        cTrelvic& d = design(angle);
        // Signed zeros and a flagged point.
        cPath& zeros = d.getImagePaths().emplace_back();
        zeros.moveTo(-0.0, -0.0);
        zeros.lineTo(-0.0, 5.0);
        zeros.curveTo(-0.0, 7.0, 3.0, -0.0, -2.5, -0.0);
        zeros.lineTo(-0.0, -0.0);
        tvPoint flagged(4.0, -0.0);
        flagged.flags = 0x20000;
        std::next(zeros.getNodes().begin())->setPoint(flagged);
        zeros.calculateRange();
        const std::vector<tvPoint> before = stored(d);

        d.rotatePathsForOutput();
        const std::vector<tvPoint> out = stored(d);
        ASSERT_EQ(out.size(), before.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(bits(out[i]), bits(turned(angle, before[i]))) << "point " << i;
        EXPECT_TRUE(sameRange(d));

        d.restorePathsRotation();
        const std::vector<tvPoint> back = stored(d);
        const double undo = std::fmod(0.0 - angle, 360.0);
        for (std::size_t i = 0; i < back.size(); ++i)
            ASSERT_EQ(bits(back[i]), bits(turned(undo, out[i]))) << "point " << i << " back";
        EXPECT_TRUE(sameRange(d));
    }
}

TEST_F(OutputOrientation, QuarterTurnMovesAnEndPointOnTheAxis)
{
    cTrelvic& d = design(90);
    tvPoint flagged(10, 0);
    flagged.flags = 3;
    d.getImagePaths().front().getNodes().front().setPoint(flagged);
    d.rotatePathsForOutput();
    const tvPoint p = d.getImagePaths().front().getNodes().front().getPoint();
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 10, 1e-12);
    EXPECT_EQ(p.flags, 0);
    d.restorePathsRotation();
    const tvPoint back = d.getImagePaths().front().getNodes().front().getPoint();
    EXPECT_NEAR(back.x, 10, 1e-12);
    EXPECT_NEAR(back.y, 0, 1e-12);
}

TEST_F(OutputOrientation, RestoreWithoutTurnChangesNothing)
{
    cTrelvic& d = design(90);
    const Snapshot before = snapshot(d);
    d.restorePathsRotation();
    expectSnapshot(snapshot(d), before, 0);
    EXPECT_EQ(d.getRotation(), 90.0);
    EXPECT_FALSE(d.isRotatedForOutput());
}

TEST_F(OutputOrientation, ClearingTheDocumentEndsOutputOrientation)
{
    cTrelvic& d = design(90);
    d.rotatePathsForOutput();
    d.clearDocument();
    EXPECT_FALSE(d.isRotatedForOutput());
}

TEST_F(OutputOrientation, SketchModeNeverTurns)
{
    writePackage();
    cTrelvic& d = makeDoc();
    d.openTrelvicSketch(true);
    ASSERT_TRUE(d.init(true));
    addShape(d.getImagePaths(), 10, 0, kRed);
    d.createColorList();
    d.setRotation(false, 90, tvPoint(0, 0));
    const auto before = points(d.getImagePaths());
    d.rotatePathsForOutput();
    EXPECT_FALSE(d.isRotatedForOutput());
    EXPECT_EQ(d.getRotation(), 90.0);
    expectPoints(points(d.getImagePaths()), before, 0, "image path");
}

} // namespace
} // namespace trv::test

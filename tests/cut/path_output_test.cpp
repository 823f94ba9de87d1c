// The path output pipeline: what one lap of one path sends to the cutter,
// compared byte for byte with golden plot files (a cutter that speaks
// PU/PD with ";" at 40 units per mm), and the clipper, start choice and
// registration on their own.

#include "cut/closed_outline.h"
#include "cut/cut.h"
#include "cut/point_flags.h"
#include "device/com.h"
#include "device/driver.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/document_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace trv::test {
namespace {

class PipelineProbe : public cCut {
public:
    using cCut::cCut;
    using cCut::setCountingRun;
    using cCut::setCurrentTile;
    using cCut::setDashLengths;
    using cCut::setDashed;
    using cCut::setMainDirection;
};

// The tile every case cuts in (job coordinates; the matrix is off, so job
// coordinates are the paths' own).
const tvRange kTile(tvPoint(0, 0), tvPoint(100, 100));

cPath polyline(const std::vector<tvPoint>& points)
{
    cPath p;
    p.moveToPoint(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        p.lineToPoint(points[i]);
    p.calculateRange();
    return p;
}

cPath square(double x0, double y0, double x1, double y1)
{
    return polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

class PathOutputTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        const Keys commands{{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Terminator", ";"}};
        ASSERT_TRUE(ZipBuilder().add("alpha.xml", definitionXml("Alpha", {}, commands)).write(resDir() / "drivers.pkg"));
    }

    // A job on a plot file, placed at the tile's corner with nothing added.
    PipelineProbe& makeJob(const std::string& keys = {})
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>" + keys +
                    "</Config>\n");
        job = std::make_unique<PipelineProbe>(&makeDoc());
        job->useMatrix(false);
        job->setOrigin(0, 0);
        job->setCurrentTile(0, kTile);
        job->getDriver()->getCom()->setDeviceType(Com::deviceFile);
        job->getDriver()->getCom()->setPlotFilePath(wxPath("out.plt"));
        job->getDriver()->open();
        EXPECT_FALSE(job->getDriver()->isError());
        return *job;
    }

    // Cuts the path lap by lap, as the tile output does, and returns the
    // stream.
    std::string cut(cPath path)
    {
        paths.push_back(std::move(path));
        for (std::int64_t lap = job->getNumLaps(); lap >= 1; --lap)
            job->cutPath(std::prev(paths.end()), kTile, lap);
        return stream();
    }

    std::string stream()
    {
        job->getDriver()->close();
        return readFile(path("out.plt"));
    }

    static std::string golden(const std::string& name) { return readFile(fixture("cut/" + name)); }

    std::unique_ptr<PipelineProbe> job;
    tvList<cPath> paths;
};

// --- closed paths: start, closing, over-cut --------------------------------------------

struct StartCase {
    const char* name;
    double mainDirection;
    std::string keys;
    std::string golden;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class PathOutputStart : public PathOutputTest, public ::testing::WithParamInterface<StartCase> {};

// A square (10,10)-(30,30) starts in the middle of the side running nearest
// the main direction and ends there; both orientations have such a side, and
// on the tie the second (counter-clockwise) one is cut. With an over-cut the
// last lap runs on past the start; the perfect cut starts at the corner and
// comes in from 5 mm below it.
TEST_P(PathOutputStart, ClosedSquare)
{
    const StartCase& c = GetParam();
    PipelineProbe& j = makeJob(c.keys);
    j.setMainDirection(c.mainDirection);
    EXPECT_EQ(cut(square(10, 10, 30, 30)), golden(c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    Squares, PathOutputStart,
    ::testing::Values(
        // PU 20,10 then round to 20,10.
        StartCase{"MainDirection0", 0, "", "square_direction0.plt"},
        // PU 30,20: the side running in +y.
        StartCase{"MainDirection90", 90, "", "square_direction90.plt"},
        StartCase{"OverCut", 0, "<PathOverlap>5</PathOverlap>", "square_overcut.plt"},
        StartCase{"TwoLapsOverCutOnLastOnly", 0, "<PathOverlap>5</PathOverlap><NumLaps>2</NumLaps>",
                  "square_two_laps.plt"},
        StartCase{"PerfectCutLeadIn", 0, "<UsePerfectCut>1</UsePerfectCut><PerfectCutLength>5</PerfectCutLength>",
                  "square_perfect_cut.plt"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A closed outline gets a closing point only when its ends lie more than
// 0.005 mm apart: one head move more. The triangle runs clockwise, as drawn,
// in the orientation that wins (its first side runs in the main direction),
// so that its own last point is cut.
TEST_F(PathOutputTest, ClosingPointOnlyBeyondTheClosingGap)
{
    PipelineProbe& j = makeJob();
    j.setCountingRun(true);
    j.setMainDirection(90);
    auto movesFor = [&](double gap) {
        paths.push_back(polyline({{10, 10}, {10, 30}, {30, 10}, {10, 10 + gap}}));
        const std::int64_t before = j.getStepCount();
        j.cutPath(std::prev(paths.end()), kTile, 1);
        return j.getStepCount() - before;
    };
    const std::int64_t exact = movesFor(0);
    EXPECT_EQ(exact, 5);
    EXPECT_EQ(movesFor(0.004), exact);
    EXPECT_EQ(movesFor(0.006), exact + 1);
}

// --- open paths: laps ------------------------------------------------------------------

// Three laps of an open path with SwitchOpenPathsLap: forwards, backwards,
// forwards, one pen-up move at the start only. Without it every lap starts
// with a pen-up move and runs forwards.
TEST_F(PathOutputTest, OpenPathLapsAlternate)
{
    makeJob("<NumLaps>3</NumLaps>");
    EXPECT_EQ(cut(polyline({{10, 10}, {50, 10}, {50, 40}})), golden("open_three_laps.plt"));
}

TEST_F(PathOutputTest, OpenPathLapsForwardWithoutSwitch)
{
    makeJob("<NumLaps>3</NumLaps><SwitchOpenPathsLap>0</SwitchOpenPathsLap>");
    EXPECT_EQ(cut(polyline({{10, 10}, {50, 10}, {50, 40}})), golden("open_three_laps_forward.plt"));
}

// The cutting pieces of a PU/PD stream (device units), each with its ends in
// ascending order, sorted.
std::vector<std::string> cutPieces(const std::string& stream)
{
    std::vector<std::string> pieces;
    std::string at;
    std::size_t i = 0;
    while (i < stream.size()) {
        const std::size_t end = stream.find(';', i);
        const std::string command = stream.substr(i, end - i);
        i = end == std::string::npos ? stream.size() : end + 1;
        const std::string point = command.substr(2);
        if (command.rfind("PD", 0) == 0 && !at.empty())
            pieces.push_back(std::min(at, point) + " " + std::max(at, point));
        at = point;
    }
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// A dashed open path cut in two laps, the second backwards: the second lap
// cuts the first one's dashes again, never the gaps between them (which
// would cut the perforation through).
TEST_F(PathOutputTest, DashedOpenPathLapsCutTheSameDashesBothWays)
{
    makeJob("<NumLaps>2</NumLaps>");
    job->setDashed(true);
    job->setDashLengths(2, 1);
    const std::vector<std::string> pieces = cutPieces(cut(polyline({{10, 10}, {30, 10}, {30, 23}})));
    ASSERT_EQ(pieces.size() % 2, 0u);
    ASSERT_GE(pieces.size(), 20u);
    for (std::size_t i = 0; i < pieces.size(); i += 2)
        EXPECT_EQ(pieces[i], pieces[i + 1]) << "a piece cut once only";
}

// --- clipping --------------------------------------------------------------------------

// From (50,50) out to (150,50) and back in to (50,80): cut to the border at
// (100,50), lifted; the way back starts with a pen-up move to where it
// enters, (100,65), not where the head left the tile (a cut straight across
// the tile from there would spoil the design).
TEST_F(PathOutputTest, LeavesAndEntersWithPenUp)
{
    makeJob();
    EXPECT_EQ(cut(polyline({{50, 50}, {150, 50}, {50, 80}})), golden("clip_leave_enter.plt"));
}

// A segment wholly outside is not cut; the next visible one starts with a
// pen-up move to its entry point.
TEST_F(PathOutputTest, SegmentOutsideIsSkipped)
{
    makeJob();
    EXPECT_EQ(cut(polyline({{50, 90}, {50, 150}, {150, 150}, {90, 50}})), golden("clip_outside.plt"));
}

// A line through two corners of the tile: its crossings at the corners are
// found on two sides each. It used to count as four crossings and was not
// cut at all; now it is cut from corner to corner.
TEST_F(PathOutputTest, SegmentThroughCornersIsCut)
{
    makeJob();
    EXPECT_EQ(cut(polyline({{-10, -10}, {110, 110}})), golden("clip_corners.plt"));
}

// A square at the tile's corner with a blade offset of 0.5 mm (which also
// moves the start by 0.5 mm): a segment that touches the tile is cut up to
// the tile grown by the offset, so the run-past points outside the tile,
// (-0.5, 20) and (0, -0.5), are cut; the swivel arcs wholly outside it are
// not, and the head comes down again where the outline returns: with a cut
// to (0.5, 0), not a knife drop of no length at (0.5, 20) first.
TEST_F(PathOutputTest, BladeOffsetRunPastOutsideTheTileIsCut)
{
    makeJob("<KnifeCompValue>0.5</KnifeCompValue>");
    EXPECT_EQ(cut(square(0, 0, 20, 20)), golden("blade_offset_square.plt"));
}

// --- registration ---------------------------------------------------------------------

struct RegistrationCase {
    const char* name;
    RegistrationMode mode;
    tvPoint expected;
};

void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class PathOutputRegistration : public PathOutputTest, public ::testing::WithParamInterface<RegistrationCase> {};

// Measured rotation 450 degrees (90 once reduced) about (10,10) and scale
// (2, 3): (20,10) becomes (10 + 2*0, 10 + 3*10). Only the simple contour cut
// and the camera apply it.
TEST_P(PathOutputRegistration, AppliesTheMeasuredTransformWhereItBelongs)
{
    const RegistrationCase& c = GetParam();
    PipelineProbe& j = makeJob();
    j.setZOLP(c.mode);
    j.setContourCutRotationOrigin(tvPoint(10, 10));
    j.setContourCutAngle(450);
    j.setContourCutScale(tvPoint(2, 3));
    const tvPoint r = j.applyRegistration(tvPoint(20, 10));
    EXPECT_NEAR(r.x, c.expected.x, 1e-9);
    EXPECT_NEAR(r.y, c.expected.y, 1e-9);
    EXPECT_EQ(r.flags, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PathOutputRegistration,
    ::testing::Values(RegistrationCase{"Normal", RegistrationMode::normal(), {20, 10}},
                      RegistrationCase{"CutterRegistration", RegistrationMode::cutterRegistration(), {20, 10}},
                      RegistrationCase{"SimpleContourCut", RegistrationMode::simpleContourCut(), {10, 40}},
                      RegistrationCase{"Camera", RegistrationMode::camera(nullptr), {10, 40}}),
    [](const ::testing::TestParamInfo<RegistrationCase>& info) { return std::string(info.param.name); });

// The whole road with a measured rotation of 90 degrees about (10,10): the
// square is cut turned about that point, to (-10,10)-(10,30).
TEST_F(PathOutputTest, RegisteredSquareIsCutTurned)
{
    PipelineProbe& j = makeJob();
    j.setZOLP(RegistrationMode::simpleContourCut());
    j.setContourCutRotationOrigin(tvPoint(10, 10));
    j.setContourCutAngle(90);
    EXPECT_EQ(cut(square(10, 10, 30, 30)), golden("square_registered.plt"));
}

// --- start search bounded to one turn ------------------------------------------------

// A closed path whose segments all have no direction (NaN) attains no best
// start: the search used to rotate for ever. It now stops after one turn and
// the path is cut as it is.
TEST_F(PathOutputTest, StartSearchWithoutBestStopsAfterOneTurn)
{
    PipelineProbe& j = makeJob();
    j.setCountingRun(true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cPath p = polyline({{10, 10}, {nan, nan}, {10, 10}});
    p.setStatus(p.getStatus() & ~std::uint64_t{PathOpen});
    paths.push_back(p);
    j.cutPath(std::prev(paths.end()), kTile, 1);
    SUCCEED();
}

TEST(ClosedOutline, RotationStopsAfterOneTurnWithoutMatch)
{
    tvList<tvPoint> points{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    int asked = 0;
    EXPECT_FALSE(rotateClosedUntil(points, [&](const tvList<tvPoint>&) { return ++asked > 100; }));
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(points, (tvList<tvPoint>{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
}

TEST(ClosedOutline, RotationStopsAtTheFirstMatch)
{
    tvList<tvPoint> points{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    points.back().flags = PointBladeOffset;
    // The frame rotation: on until the last point is no blade-offset point.
    EXPECT_TRUE(rotateClosedUntil(points,
                                  [](const tvList<tvPoint>& l) { return !(l.back().flags & PointBladeOffset); }));
    EXPECT_EQ(points, (tvList<tvPoint>{{1, 0}, {1, 1}, {0, 0}, {1, 0}}));
}

} // namespace
} // namespace trv::test

// Running direction and start node of closed paths.
#include "model/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using trv::cNode;
using trv::cPath;
using trv::tvPoint;

// A closed polygon through pts, repeating the first point at the end.
cPath polygon(const std::vector<tvPoint>& pts)
{
    cPath p;
    p.moveToPoint(pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i)
        p.lineToPoint(pts[i]);
    p.lineToPoint(pts.front());
    p.calculateRange();
    return p;
}

std::vector<tvPoint> endPoints(const cPath& p)
{
    std::vector<tvPoint> out;
    for (const cNode& n : p.getNodes())
        out.push_back(n.getPoint());
    return out;
}

std::vector<tvPoint> pts(std::initializer_list<tvPoint> list) { return list; }

// Signed area of the path traced segment by segment (curves sampled);
// positive when it runs counter-clockwise with y upwards.
double signedArea(const cPath& p)
{
    double area = 0;
    tvPoint prev;
    bool first = true;
    for (const cNode& n : p.getNodes()) {
        const tvPoint end = n.getPoint();
        if (first) {
            prev = end;
            first = false;
            continue;
        }
        if (n.getStatus() & trv::NodeCurve) {
            const tvPoint c1 = n.getBez1(), c2 = n.getBez2();
            tvPoint q = prev;
            for (int i = 1; i <= 64; ++i) {
                const double t = i / 64.0;
                tvPoint r(cPath::bezierValue(t, prev.x, c1.x, c2.x, end.x),
                          cPath::bezierValue(t, prev.y, c1.y, c2.y, end.y));
                area += q.x * r.y - r.x * q.y;
                q = r;
            }
        } else {
            area += prev.x * end.y - end.x * prev.y;
        }
        prev = end;
    }
    return area / 2;
}

// The path flattened to a polygon (curves in 32 steps).
std::vector<tvPoint> flatten(const cPath& p)
{
    std::vector<tvPoint> out;
    tvPoint prev;
    for (const cNode& n : p.getNodes()) {
        const tvPoint end = n.getPoint();
        if (!out.empty() && (n.getStatus() & trv::NodeCurve)) {
            const tvPoint c1 = n.getBez1(), c2 = n.getBez2();
            for (int i = 1; i < 32; ++i) {
                const double t = i / 32.0;
                out.emplace_back(cPath::bezierValue(t, prev.x, c1.x, c2.x, end.x),
                                 cPath::bezierValue(t, prev.y, c1.y, c2.y, end.y));
            }
        }
        out.push_back(end);
        prev = end;
    }
    return out;
}

// No two non-adjacent edges of the flattened path cross: orientation is only
// defined for such shapes.
bool isSimple(const cPath& p)
{
    const auto v = flatten(p);
    auto cross = [](const tvPoint& o, const tvPoint& a, const tvPoint& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    const std::size_t edges = v.size() - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        for (std::size_t j = i + 2; j < edges; ++j) {
            if (i == 0 && j == edges - 1)
                continue;
            const double d1 = cross(v[j], v[j + 1], v[i]), d2 = cross(v[j], v[j + 1], v[i + 1]);
            const double d3 = cross(v[i], v[i + 1], v[j]), d4 = cross(v[i], v[i + 1], v[j + 1]);
            if (d1 * d2 < 0 && d3 * d4 < 0)
                return false;
        }
    }
    return true;
}

// True when a control point lies further left than every end point, the case
// getDirection resolves with its second pass.
bool controlPointLeftmost(const cPath& p)
{
    double ends = INFINITY, controls = INFINITY;
    for (const cNode& n : p.getNodes()) {
        ends = std::min(ends, n.getPoint().x);
        controls = std::min({controls, n.getBez1().x, n.getBez2().x});
    }
    return controls < ends;
}

const auto kCounterClockwiseSquare = pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
const auto kClockwiseSquare = pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}});

// --- getDirection on known shapes -----------------------------------------

struct DirectionCase {
    const char* name;
    std::vector<tvPoint> points;
    int expected;
};

class PathGetDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(PathGetDirection, CounterClockwiseTwoClockwiseOne)
{
    EXPECT_EQ(polygon(GetParam().points).getDirection(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PathGetDirection, ::testing::Values(
    DirectionCase{"square_ccw", kCounterClockwiseSquare, 2},
    DirectionCase{"square_cw", kClockwiseSquare, 1},
    DirectionCase{"triangle_ccw", pts({{0, 0}, {10, 0}, {5, 8}}), 2},
    DirectionCase{"triangle_cw", pts({{0, 0}, {5, 8}, {10, 0}}), 1},
    // Leftmost vertex in the middle of the list, and two vertices sharing
    // the minimum x.
    DirectionCase{"diamond_ccw", pts({{5, 0}, {10, 5}, {5, 10}, {0, 5}}), 2},
    DirectionCase{"diamond_cw", pts({{5, 0}, {0, 5}, {5, 10}, {10, 5}}), 1},
    DirectionCase{"concave_ccw", pts({{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}), 2},
    DirectionCase{"concave_cw", pts({{0, 0}, {0, 10}, {5, 3}, {10, 10}, {10, 0}}), 1},
    DirectionCase{"negative_coordinates_ccw", pts({{-50, -50}, {-40, -50}, {-40, -45}}), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathGetDirectionNone, OpenPathHasNoDirection)
{
    cPath p = polygon(kCounterClockwiseSquare);
    p.getStatus() |= trv::PathOpen;
    EXPECT_EQ(p.getDirection(), 0);
}

TEST(PathGetDirectionNone, PathWithoutSegmentsHasNoDirection)
{
    cPath empty;
    EXPECT_EQ(empty.getDirection(), 0);
    cPath moveOnly;
    moveOnly.moveTo(1, 1);
    moveOnly.calculateRange(); // closed: first and last point coincide
    ASSERT_FALSE(moveOnly.isStatus(trv::PathOpen));
    EXPECT_EQ(moveOnly.getDirection(), 0);
    moveOnly.setDirection(true);
    moveOnly.rotateNodes();
    moveOnly.setStartNearest(tvPoint(5, 5));
    EXPECT_EQ(endPoints(moveOnly), pts({{1, 1}}));
}

TEST(PathGetDirectionNone, NaNCoordinatesGiveNoDirectionInsteadOfCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cPath p;
    p.moveTo(nan, nan);
    p.lineTo(nan, 0);
    p.lineTo(nan, nan);
    EXPECT_EQ(p.getDirection(), 0);
    p.setDirection(true); // must not crash either way
    EXPECT_EQ(p.getNodes().size(), 3u);
}

TEST(PathGetDirectionCurve, ControlPointFurthestLeft)
{
    cPath ccw;
    ccw.moveTo(0, 0);
    ccw.lineTo(10, 0);
    ccw.curveTo(10, 8, -10, 12, 0, 10);
    ccw.lineTo(0, 0);
    ccw.calculateRange();
    ASSERT_GT(signedArea(ccw), 0);
    EXPECT_EQ(ccw.getDirection(), 2);
    ccw.setDirection(true);
    EXPECT_LT(signedArea(ccw), 0);
    EXPECT_EQ(ccw.getDirection(), 1);
}

// Regression: with two segments the nodes before and after the leftmost one
// are the same, and the angle test said "clockwise" for both ways round, so
// setDirection(false) reversed such a shape on every call.
TEST(PathGetDirectionCurve, TwoSegmentShapesBothWaysRound)
{
    // A lens whose left bulge is a curve: the leftmost place is reached only
    // by the curve, not by any end point.
    cPath ccw;
    ccw.moveTo(0, 0);
    ccw.lineTo(10, 0);
    ccw.curveTo(4, 12, -10, 12, 0, 0);
    ccw.calculateRange();
    ASSERT_FALSE(ccw.isStatus(trv::PathOpen));
    EXPECT_GT(signedArea(ccw), 0);
    EXPECT_EQ(ccw.getDirection(), 2);

    cPath cw;
    cw.moveTo(0, 0);
    cw.curveTo(-10, 12, 4, 12, 10, 0);
    cw.lineTo(0, 0);
    cw.calculateRange();
    EXPECT_LT(signedArea(cw), 0);
    EXPECT_EQ(cw.getDirection(), 1);

    // A closed curve alone (one segment after the move node).
    cPath loop;
    loop.moveTo(0, 0);
    loop.curveTo(10, -10, 10, 10, 0, 0);
    loop.calculateRange();
    ASSERT_FALSE(loop.isStatus(trv::PathOpen));
    ASSERT_GT(signedArea(loop), 0);
    EXPECT_EQ(loop.getDirection(), 2);

    ccw.setDirection(false);
    ccw.setDirection(false);
    EXPECT_GT(signedArea(ccw), 0) << "repeated calls must not flip the path back and forth";
    cw.setDirection(false);
    EXPECT_GT(signedArea(cw), 0);
    EXPECT_EQ(cw.getDirection(), 2);
}

// Regression: judged by the end points around its leftmost node, this
// simple counter-clockwise shape came out clockwise. Its left side is a curve
// whose controls lie left of every end point, and the leftmost-node search
// then settled on a node that is not on the shape's hull.
TEST(PathGetDirectionCurve, BulgingLeftSideOfSimpleShape)
{
    cPath p;
    p.moveTo(117.84815784935127, 59.0048146934285);
    p.curveTo(112.25315190308075, 49.428887928201156, 104.68087508307103, 65.124101161547173,
              98.931220469260182, 57.5247109345908);
    p.lineTo(87.04957087200799, 60.732616670320127);
    p.curveTo(85.518507296807698, 54.629027402996833, 85.674468290611017, 48.631886787241378,
              88.182155422920303, 42.783136468165871);
    p.curveTo(99.818522399099521, 47.242962099097326, 95.201719965460626, 31.313333814311004,
              103.00632852917431, 30.966253198394682);
    p.lineTo(118.1601479238832, 41.682056414690834);
    p.lineTo(117.84815784935127, 59.0048146934285);
    p.calculateRange();
    ASSERT_TRUE(isSimple(p));
    ASSERT_GT(signedArea(p), 0);
    EXPECT_EQ(p.getDirection(), 2);
}

TEST(PathGetDirectionDegenerate, PathWithoutAreaStillGetsADirection)
{
    // Runs out and back along the same lines: no area, judged at the
    // leftmost node; any answer but "none" will do, and it must be stable.
    const cPath p = polygon(pts({{0, 0}, {10, 0}, {10, 10}, {10, 0}}));
    const int d = p.getDirection();
    EXPECT_TRUE(d == 1 || d == 2);
    EXPECT_EQ(p.getDirection(), d);
}

TEST(PathGetDirectionDegenerate, SubPathsCountByTheirAreas)
{
    // An outer counter-clockwise square with a clockwise hole: the outline
    // dominates.
    cPath p = polygon(kCounterClockwiseSquare);
    p.moveTo(2, 2);
    p.lineTo(2, 8);
    p.lineTo(8, 8);
    p.lineTo(8, 2);
    p.lineTo(2, 2);
    // Not measured again: calculateRange would call it open, as its first
    // and last points lie apart.
    EXPECT_EQ(p.getDirection(), 2);
}

// --- setDirection ------------------------------------------------------------

TEST(PathSetDirection, ReversesCounterClockwiseSquare)
{
    cPath p = polygon(kCounterClockwiseSquare);
    p.setDirection(true);
    EXPECT_EQ(endPoints(p), pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
    EXPECT_EQ(p.getNodes().front().getStatus(), trv::NodeMove);
    EXPECT_EQ(p.getDirection(), 1);
}

TEST(PathSetDirection, LeavesPathRunningTheWantedWayUnchanged)
{
    cPath p = polygon(kCounterClockwiseSquare);
    p.setDirection(false);
    EXPECT_EQ(endPoints(p), pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

TEST(PathSetDirection, OpenPathIsLeftAlone)
{
    cPath p;
    p.moveTo(0, 0);
    p.lineTo(10, 0);
    p.lineTo(10, 10);
    p.calculateRange();
    ASSERT_TRUE(p.isStatus(trv::PathOpen));
    p.setDirection(true);
    p.setDirection(false);
    p.setStartNearest(tvPoint(10, 10));
    EXPECT_EQ(endPoints(p), pts({{0, 0}, {10, 0}, {10, 10}}));
}

TEST(PathSetDirection, CurveSegmentsKeepKindAndSwapControls)
{
    // Counter-clockwise: a line along the bottom, a curve up the right side,
    // a line back over the top and down the left.
    cPath p;
    p.moveTo(0, 0);
    p.lineTo(10, 0);
    p.curveTo(13, 3, 13, 7, 10, 10);
    p.lineTo(0, 10);
    p.lineTo(0, 0);
    p.calculateRange();
    ASSERT_EQ(p.getDirection(), 2);
    const double area = signedArea(p);

    p.setDirection(true);
    EXPECT_EQ(p.getDirection(), 1);
    EXPECT_NEAR(signedArea(p), -area, 1e-9);
    EXPECT_EQ(endPoints(p), pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
    int curves = 0;
    tvPoint previous;
    for (const cNode& n : p.getNodes()) {
        if (n.getStatus() & trv::NodeCurve) {
            ++curves;
            // Same two end points, run the other way, controls exchanged.
            EXPECT_EQ(previous, tvPoint(10, 10));
            EXPECT_EQ(n.getPoint(), tvPoint(10, 0));
            EXPECT_EQ(n.getBez1(), tvPoint(13, 7));
            EXPECT_EQ(n.getBez2(), tvPoint(13, 3));
        }
        previous = n.getPoint();
    }
    EXPECT_EQ(curves, 1);
}

TEST(PathSetDirection, RecomputesRange)
{
    cPath p = polygon(kCounterClockwiseSquare);
    p.setRange(trv::tvRange());
    p.setDirection(true);
    EXPECT_EQ(p.getRange().max, tvPoint(10.01, 10.01));
}

// --- properties over random star-shaped paths ------------------------------

// One candidate of randomStar; it may cross itself.
cPath randomStarCandidate(std::mt19937& rng, bool counterClockwise)
{
    std::uniform_real_distribution<double> radius(5, 20);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> count(3, 12);
    const int n = count(rng);
    std::vector<tvPoint> v;
    for (int i = 0; i < n; ++i) {
        double a = (i + 0.2 + 0.6 * unit(rng)) * 2 * M_PI / n;
        if (!counterClockwise)
            a = -a;
        const double r = radius(rng);
        v.emplace_back(100 + r * std::cos(a), 50 + r * std::sin(a));
    }
    cPath p;
    p.moveToPoint(v[0]);
    for (int i = 1; i <= n; ++i) {
        const tvPoint a = v[i - 1];
        const tvPoint b = v[i % n];
        if (unit(rng) < 0.5) {
            p.lineToPoint(b);
        } else {
            // Controls at a third and two thirds of the chord, pushed sideways
            // by up to 0.6 of its length.
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double s1 = (unit(rng) - 0.5) * 1.2, s2 = (unit(rng) - 0.5) * 1.2;
            p.curveToPoints(tvPoint(a.x + dx / 3 - dy * s1, a.y + dy / 3 + dx * s1),
                            tvPoint(a.x + 2 * dx / 3 - dy * s2, a.y + 2 * dy / 3 + dx * s2), b);
        }
    }
    p.calculateRange();
    return p;
}

// A simple closed path around (100, 50): vertices at increasing angles, some
// segments curves whose controls bulge sideways (shapes that cross
// themselves are drawn again).
cPath randomStar(std::mt19937& rng, bool counterClockwise)
{
    for (;;) {
        cPath p = randomStarCandidate(rng, counterClockwise);
        if (isSimple(p))
            return p;
    }
}

class PathOrientationProperty : public ::testing::TestWithParam<unsigned> {};

TEST_P(PathOrientationProperty, DirectionAgreesWithSignedArea)
{
    std::mt19937 rng(GetParam());
    int secondPass = 0;
    for (int i = 0; i < 300; ++i) {
        const cPath p = randomStar(rng, i % 2 == 0);
        ASSERT_FALSE(p.isStatus(trv::PathOpen));
        EXPECT_EQ(p.getDirection(), signedArea(p) > 0 ? 2 : 1) << "shape " << i;
        secondPass += controlPointLeftmost(p);
    }
    EXPECT_GT(secondPass, 10) << "the shapes must also exercise leftmost control points";
}

TEST_P(PathOrientationProperty, SetDirectionGivesWantedDirectionAndSameShape)
{
    std::mt19937 rng(GetParam());
    for (int i = 0; i < 300; ++i) {
        const cPath original = randomStar(rng, i % 2 == 0);
        for (bool clockwise : {true, false}) {
            cPath p = original;
            p.setDirection(clockwise);
            EXPECT_EQ(p.getDirection(), clockwise ? 1 : 2) << "shape " << i;
            EXPECT_NEAR(std::fabs(signedArea(p)), std::fabs(signedArea(original)), 1e-6);
            EXPECT_EQ(p.getNodes().size(), original.getNodes().size());
            EXPECT_EQ(p.getNodes().front().getPoint(), original.getNodes().front().getPoint());
            EXPECT_EQ(p.getNodes().back().getPoint(), original.getNodes().back().getPoint());
            EXPECT_FALSE(p.isStatus(trv::PathOpen));
        }
        // Reversing twice gives back the original nodes.
        cPath twice = original;
        twice.setDirection(original.getDirection() != 1);
        twice.setDirection(original.getDirection() == 1);
        ASSERT_EQ(endPoints(twice), endPoints(original));
        auto a = twice.getNodes().begin();
        for (const cNode& n : original.getNodes()) {
            EXPECT_EQ(a->getStatus(), n.getStatus());
            EXPECT_EQ(a->getBez1(), n.getBez1());
            EXPECT_EQ(a->getBez2(), n.getBez2());
            ++a;
        }
    }
}

TEST_P(PathOrientationProperty, StartNearestStartsAtNearestNodeAndKeepsShape)
{
    std::mt19937 rng(GetParam());
    std::uniform_real_distribution<double> coord(60, 140);
    for (int i = 0; i < 200; ++i) {
        const cPath original = randomStar(rng, i % 2 == 0);
        const tvPoint target(coord(rng), coord(rng) - 50);
        double nearest = INFINITY;
        for (const cNode& n : original.getNodes())
            nearest = std::min(nearest, cPath::distance(target, n.getPoint()));

        cPath p = original;
        p.setStartNearest(target);
        EXPECT_EQ(cPath::distance(target, p.getNodes().front().getPoint()), nearest);
        EXPECT_EQ(p.getNodes().front().getPoint(), p.getNodes().back().getPoint()) << "still closed";
        EXPECT_EQ(p.getNodes().front().getStatus(), trv::NodeMove);
        EXPECT_EQ(p.getNodes().size(), original.getNodes().size());
        EXPECT_NEAR(signedArea(p), signedArea(original), 1e-6);
        EXPECT_EQ(p.getDirection(), original.getDirection());
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PathOrientationProperty, ::testing::Values(7u, 99u, 4242u));

// --- start node ---------------------------------------------------------------

TEST(PathStartNearest, SquareStartsAtNearestCorner)
{
    cPath p = polygon(kClockwiseSquare);
    p.setStartNearest(tvPoint(9, 9));
    EXPECT_EQ(endPoints(p), pts({{10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}}));
}

TEST(PathStartNearest, AlreadyNearestStaysPut)
{
    cPath p = polygon(kClockwiseSquare);
    p.setStartNearest(tvPoint(-1, -1));
    EXPECT_EQ(endPoints(p), pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
}

TEST(PathRotateNodes, StartMovesOnBySegmentAndCurveClosesPath)
{
    cPath p;
    p.moveTo(0, 0);
    p.curveTo(3, -2, 7, -2, 10, 0);
    p.lineTo(5, 8);
    p.lineTo(0, 0);
    p.rotateNodes();
    EXPECT_EQ(endPoints(p), pts({{10, 0}, {5, 8}, {0, 0}, {10, 0}}));
    const cNode& last = p.getNodes().back();
    EXPECT_EQ(last.getStatus(), trv::NodeCurve);
    EXPECT_EQ(last.getBez1(), tvPoint(3, -2));
    EXPECT_EQ(last.getBez2(), tvPoint(7, -2));
}

TEST(PathGetSegmentPoint, EndsOfSegmentGoRoundTheEnd)
{
    const cPath p = polygon(kCounterClockwiseSquare);
    const auto& nodes = p.getNodes();
    auto last = std::prev(nodes.end());
    // After the last node comes the first segment's end, not the move node.
    EXPECT_EQ(p.getSegmentPoint(last, 1.0), tvPoint(10, 0));
    EXPECT_EQ(p.getSegmentPoint(last, 0.0), tvPoint(0, 0));
    EXPECT_EQ(p.getSegmentPoint(std::next(nodes.begin()), 1.0), tvPoint(10, 10));
}

TEST(PathDistance, EuclideanAndZeroForNonPositiveSquare)
{
    EXPECT_EQ(cPath::distance(tvPoint(0, 0), tvPoint(3, 4)), 5.0);
    EXPECT_EQ(cPath::distance(tvPoint(2, 2), tvPoint(2, 2)), 0.0);
    EXPECT_EQ(cPath::distance(tvPoint(std::numeric_limits<double>::quiet_NaN(), 0), tvPoint(0, 0)), 0.0);
}

} // namespace

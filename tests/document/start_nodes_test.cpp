// Start-node optimisation: closed outer paths start at their lowest node,
// inner paths at their highest, ties at the earliest node, measured on the
// transformed design; paths it must not touch keep their nodes; the two
// distance helpers.

#include "tests/document/document_fixture.h"

#include <cmath>
#include <limits>

namespace trv::test {
namespace {

struct Pt {
    double x, y;
};

// A closed path through the points (the first repeated at the end).
cPath closedPath(const std::vector<Pt>& pts, std::uint64_t status = 0)
{
    cPath p;
    p.moveTo(pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i].x, pts[i].y);
    p.lineTo(pts[0].x, pts[0].y);
    p.setFill(CMYK_color(255, 0, 0, 0));
    p.calculateRange();
    p.getStatus() |= status;
    return p;
}

std::vector<Pt> endPoints(const cPath& p)
{
    std::vector<Pt> out;
    for (const cNode& n : p.getNodes())
        out.push_back({n.getPoint().x, n.getPoint().y});
    return out;
}

std::string describe(const std::vector<Pt>& pts)
{
    std::string s;
    for (const Pt& p : pts)
        s += "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")";
    return s;
}

// Top-left first, running clockwise on the screen.
const std::vector<Pt> kSquare = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};

struct StartCase {
    const char* name;
    std::vector<Pt> points;
    std::uint64_t status;
    double rotation; // of the document, degrees
    std::vector<Pt> expected; // every end point afterwards, the closing one included
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartNodes : public DocumentTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartNodes, StartsAtTheExtremeNode)
{
    const StartCase& c = GetParam();
    cTrelvic& d = makeDoc();
    d.getImagePaths().push_back(closedPath(c.points));
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(true);
    d.setRotation(false, c.rotation, tvPoint(0, 0));

    tvList<cPath> job;
    job.push_back(closedPath(c.points, c.status));
    d.OptimizeNodeOrder(job, false);
    EXPECT_EQ(describe(endPoints(job.front())), describe(c.expected));
    EXPECT_TRUE(job.front().getNodes().front().isMove());
}

const StartCase kStartCases[] = {
    {"OuterStartsAtFirstBottomCorner", kSquare, 0, 0, {{10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}}},
    {"InnerAlreadyAtTopStays", kSquare, PathInner, 0, {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}}},
    {"InnerStartsAtFirstTopCorner",
     {{10, 0}, {0, 0}, {0, 10}, {10, 10}},
     PathInner,
     0,
     {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}}},
    {"LowestOfAPointedShape",
     {{0, 10}, {5, 12}, {10, 10}, {6, -3}, {4, 0}},
     0,
     0,
     {{6, -3}, {4, 0}, {0, 10}, {5, 12}, {10, 10}, {6, -3}}},
    // Turned half round, the bottom of the screen is the top of the file.
    {"MeasuredOnTheTransformedDesign", kSquare, 0, 180, {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}}},
    {"TransformedInner", kSquare, PathInner, 180, {{10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}}},
    {"LeftAlone_Open", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, PathOpen, 0,
     {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}}},
    {"LeftAlone_TightRange", kSquare, PathTightRange, 0, {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, StartNodes, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

using StartNodeEdges = DocumentTest;

TEST_F(StartNodeEdges, EmptyOpenAndUndefinedPathsAndTheDocumentStayAsTheyAre)
{
    cTrelvic& d = makeDoc();
    d.getImagePaths().push_back(closedPath(kSquare));
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(true);

    tvList<cPath> job;
    job.emplace_back(); // no nodes
    cPath open;
    open.moveTo(0, 10);
    open.lineTo(5, 0);
    open.lineTo(10, 10);
    open.calculateRange();
    ASSERT_TRUE(open.isStatus(PathOpen));
    job.push_back(open);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    job.push_back(closedPath({{nan, nan}, {nan, nan}, {nan, nan}}));
    job.back().getStatus() &= ~static_cast<std::uint64_t>(PathOpen); // NaN ends read as open
    d.OptimizeNodeOrder(job, true);

    auto it = job.begin();
    EXPECT_TRUE(it->getNodes().empty());
    EXPECT_EQ(describe(endPoints(*++it)), "(0,10)(5,0)(10,10)");
    EXPECT_EQ((++it)->getNodes().size(), 4u);
    EXPECT_EQ(describe(endPoints(d.getImagePaths().front())), describe({{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}}))
        << "the document's own paths are never touched";
}

TEST(StartNodeDistances, AbsoluteDifferenceAndEuclideanDistance)
{
    EXPECT_EQ(cTrelvic::getDistance(3, 3), 0.0);
    EXPECT_EQ(cTrelvic::getDistance(5, 2), 3.0);
    EXPECT_EQ(cTrelvic::getDistance(2, 5), 3.0);
    EXPECT_EQ(cTrelvic::getDistance(std::nan(""), 1), 0.0);
    EXPECT_EQ(cTrelvic::getPointDistance(tvPoint(1, 1), tvPoint(4, 5)), 5.0);
    EXPECT_EQ(cTrelvic::getPointDistance(tvPoint(1, 1), tvPoint(1, 1)), 0.0);
}

} // namespace
} // namespace trv::test

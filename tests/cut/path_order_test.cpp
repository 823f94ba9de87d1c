// Path ordering of a cutting job: the order of paths by position, zig-zag
// bands, inner objects, colour groups, the main direction, the tile order,
// the job frame transform; the merge order pinned where a library sort
// differs; and the fast ordering checked against a literal, comparison by
// comparison implementation of the rules on random designs.

#include "cut/cut.h"
#include "cut/path_order.h"
#include "model/layer.h"
#include "tests/document/document_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace trv::test {
namespace {

const CMYK_color kRed(255, 0, 0, 0);
const CMYK_color kBlue(0, 0, 255, 0);
const CMYK_color kGreen(0, 255, 0, 0);

struct Rect {
    double x0, y0, x1, y1;
};

class PathOrderTest : public DocumentTest {
protected:
    // A document holding the rectangles (tight ranges, each filled with its
    // colour), every colour active and the image range measured, and a job
    // for it with the given config.xml keys (no cutter: ordering needs
    // none). The job's paths are copies of the document's.
    std::unique_ptr<cCut> makeJob(const std::vector<Rect>& rects, const std::string& keys = {},
                                  const std::vector<CMYK_color>& colours = {})
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" + keys + "</Config>\n");
        cTrelvic& d = makeDoc();
        m_ids.clear();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            d.getImagePaths().emplace_back();
            cPath& p = d.getImagePaths().back();
            p.moveTo(r.x0, r.y0);
            p.lineTo(r.x1, r.y0);
            p.lineTo(r.x1, r.y1);
            p.lineTo(r.x0, r.y1);
            p.lineTo(r.x0, r.y0);
            p.setFill(colours.empty() ? kRed : colours[i % colours.size()]);
            p.getStatus() |= PathTightRange;
            p.calculateRange();
            m_ids[p.getID()] = static_cast<int>(i);
        }
        d.createColorList();
        d.getCurrentLayer();
        d.updateImageRange(false);
        auto job = std::make_unique<cCut>(&d);
        job->setPaths(d.getImagePaths());
        return job;
    }

    // Creation indices of the paths in list order.
    std::vector<int> order(const tvList<cPath>& paths) const
    {
        std::vector<int> out;
        for (const cPath& p : paths)
            out.push_back(m_ids.at(p.getID()));
        return out;
    }

    static void setInactive(cCut& job, const std::vector<int>& indices)
    {
        int i = 0;
        for (cPath& p : job.getPaths()) {
            if (std::find(indices.begin(), indices.end(), i) != indices.end())
                p.getStatus() &= ~static_cast<std::uint64_t>(PathActive);
            ++i;
        }
    }

    std::map<std::uint64_t, int> m_ids;
};

// 3 x 3 squares of 10 mm, 10 mm apart, row by row from y = 0.
std::vector<Rect> grid3x3()
{
    std::vector<Rect> rects;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            rects.push_back({col * 20.0, row * 20.0, col * 20.0 + 10, row * 20.0 + 10});
    return rects;
}

// --- order by position -------------------------------------------------------------

struct OrderCase {
    const char* name;
    std::vector<Rect> rects;
    std::string keys;    // config.xml keys
    bool matrix;         // job frame transform on (Rotate90 off: y flipped)
    bool xy, inner, zigZag;
    std::vector<int> inactive;
    std::vector<int> expected;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class PathOrderCases : public PathOrderTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PathOrderCases, SortPathsGivesTheOrder)
{
    const OrderCase& c = GetParam();
    auto job = makeJob(c.rects, c.keys);
    job->useMatrix(c.matrix);
    job->setSortPaths(true);
    job->setSortXY(c.xy);
    job->setSortInnerObjectsFirst(c.inner);
    job->setSortZigZag(c.zigZag);
    setInactive(*job, c.inactive);
    job->sortPaths();
    EXPECT_EQ(order(job->getPaths()), c.expected);
}

const std::string kBackwards = "<SortBackwards>1</SortBackwards>";

INSTANTIATE_TEST_SUITE_P(
    Cases, PathOrderCases,
    ::testing::Values(
        // Apart in y: the larger y first; backwards the smaller.
        OrderCase{"ApartInY", {{0, 0, 10, 10}, {0, 100, 10, 110}}, "", false, false, false, false, {}, {1, 0}},
        OrderCase{"ApartInYBackwards", {{0, 0, 10, 10}, {0, 100, 10, 110}}, kBackwards, false, false, false, false,
                  {}, {0, 1}},
        OrderCase{"ApartInX", {{100, 0, 110, 10}, {0, 0, 10, 10}}, "", false, true, false, false, {}, {0, 1}},
        // With the job frame (y flipped), the lower path in the document is
        // the higher one in the frame.
        OrderCase{"ApartInYJobFrame", {{0, 0, 10, 10}, {0, 100, 10, 110}}, "", true, false, false, false, {}, {0, 1}},
        // Overlapping strips in y: the comparator is not strict and the
        // merge order decides (a library stable sort gives 2, 0, 1).
        OrderCase{"OverlappingStrips", {{0, 2, 10, 4}, {0, 3, 10, 6}, {0, 5, 10, 7}}, "", false, false, false, false,
                  {}, {1, 2, 0}},
        // A path inside another comes first with inner objects first; the
        // plain sort leaves it behind for this input order.
        OrderCase{"InnerFirst", {{40, 40, 60, 60}, {0, 0, 100, 100}}, "", true, false, true, false, {}, {0, 1}},
        OrderCase{"InnerNotFirstWithout", {{40, 40, 60, 60}, {0, 0, 100, 100}}, "", true, false, false, false, {},
                  {1, 0}},
        // Also where the job frame leaves the sorting axis as it is (the
        // outer path used to come first there) and where a band of the
        // zig-zag would have ended between a path (2) and the one inside it
        // (3), which was then cut in a later band.
        OrderCase{"InnerFirstByXJobFrame", {{40, 40, 60, 60}, {0, 0, 100, 100}}, "", true, true, true, false, {},
                  {0, 1}},
        OrderCase{"InnerFirstRotate90", {{40, 40, 60, 60}, {0, 0, 100, 100}}, "<Rotate90>1</Rotate90>", true, false,
                  true, false, {}, {0, 1}},
        OrderCase{"InnerFirstUpward", {{40, 40, 60, 60}, {0, 0, 100, 100}}, "<ViewUpward>1</ViewUpward>", true,
                  false, true, false, {}, {0, 1}},
        OrderCase{"InnerFirstBackwards", {{40, 40, 60, 60}, {0, 0, 100, 100}}, kBackwards, true, false, true, false,
                  {}, {0, 1}},
        OrderCase{"InnerFirstZigZagKeepsTheInsideInItsBand",
                  {{0, 0, 10, 10}, {20, 5, 30, 30}, {40, 25, 90, 60}, {50, 45, 60, 55}, {95, 50, 100, 70}}, "", false,
                  false, true, true, {}, {4, 3, 2, 1, 0}},
        // Rows from the lowest y up, the first from high to low x, the
        // second back, the third high to low again.
        OrderCase{"ZigZagGrid", grid3x3(), "", false, false, false, true, {}, {2, 1, 0, 3, 4, 5, 8, 7, 6}},
        // The same in columns when sorting by x.
        OrderCase{"ZigZagGridByX", grid3x3(), "", false, true, false, true, {}, {6, 3, 0, 1, 4, 7, 8, 5, 2}},
        // A row of one path is not moved and comes before the bands.
        OrderCase{"ZigZagSinglePathRow",
                  {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}, {0, 40, 10, 50}, {20, 40, 30, 50}}, "", false,
                  false, false, true, {}, {2, 1, 0, 4, 3}},
        // An inactive path in a band's span goes with the band; one before
        // the first band stays where it is.
        OrderCase{"ZigZagInactive", {{50, -30, 60, -20}, {0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}}, "", false,
                  false, false, true, {0, 2}, {0, 3, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The order above is the merge order's, not a library sort's.
TEST(PathOrderMerge, DiffersFromTheLibraryStableSort)
{
    struct Key {
        int lo, hi, id;
    };
    const std::vector<Key> keys{{2, 4, 0}, {3, 6, 1}, {5, 7, 2}};
    auto comp = [](const Key& a, const Key& b) { return a.lo < b.hi; };
    auto ids = [](const std::vector<Key>& v) {
        std::vector<int> out;
        for (const Key& k : v)
            out.push_back(k.id);
        return out;
    };
    std::vector<Key> merged = keys;
    mergeSort(merged, comp);
    std::vector<Key> library = keys;
    std::stable_sort(library.begin(), library.end(), comp);
    EXPECT_EQ(ids(merged), (std::vector<int>{0, 2, 1}));
    EXPECT_NE(ids(library), ids(merged));
}

// Without SortPaths nothing moves, whatever else is on.
TEST_F(PathOrderTest, SortPathsOffKeepsTheOrder)
{
    auto job = makeJob(grid3x3(), kBackwards);
    job->setSortZigZag(true);
    job->setSortInnerObjectsFirst(true);
    job->sortPaths();
    EXPECT_EQ(order(job->getPaths()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(PathOrderTest, OneOrNoPathIsLeftAlone)
{
    for (std::size_t n : {0u, 1u}) {
        auto job = makeJob(std::vector<Rect>(n, Rect{0, 0, 10, 10}));
        job->setSortPaths(true);
        job->setSortZigZag(true);
        job->sortPaths();
        job->sortZigZag(true);
        EXPECT_EQ(job->getPaths().size(), n);
    }
}

// --- colour groups ------------------------------------------------------------------

TEST_F(PathOrderTest, GroupByColourKeepsTheOrderWithinEachColour)
{
    auto job = makeJob({{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {6, 0, 7, 1}, {8, 0, 9, 1}}, "",
                       {kRed, kBlue, kRed, kBlue, kGreen});
    auto& paths = job->getPaths();
    // Path 4: no fill, grouped by its stroke (blue).
    auto last = std::prev(paths.end());
    CMYK_color noFill = last->getFill();
    noFill.set = false;
    last->setFill(noFill);
    last->setStroke(kBlue);

    job->groupPathsByColor(paths);
    EXPECT_EQ(order(paths), (std::vector<int>{0, 1, 2, 3, 4})) << "off: nothing changes";

    job->setSortByColor(true);
    job->groupPathsByColor(paths);
    EXPECT_EQ(order(paths), (std::vector<int>{0, 2, 1, 3, 4}));
}

TEST_F(PathOrderTest, GroupByColourDropsUnknownColoursAndKeepsEachPathOnce)
{
    auto job = makeJob({{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}}, "", {kRed, kBlue, kGreen});
    // Path 1 also strokes in its fill colour: the document lists blue as a
    // fill and as a stroke entry of the same value. It used to be taken by
    // both and cut twice.
    cTrelvic& d = *job->getDocument();
    std::next(d.getImagePaths().begin())->setStroke(kBlue);
    d.createColorList();
    ASSERT_EQ(d.getColorList().size(), 4u);
    job->setPaths(d.getImagePaths());
    job->setSortByColor(true);
    auto& paths = job->getPaths();
    // Path 2's colour is not in the document.
    std::prev(paths.end())->setFill(CMYK_color(1, 2, 3, 0));

    job->groupPathsByColor(paths);
    EXPECT_EQ(order(paths), (std::vector<int>{0, 1}));
}

// A path whose colour differs from its colour entry only in the set or
// contour flag used to be left out of a cut by colour.
TEST_F(PathOrderTest, GroupByColourKeepsPathsWhoseFlagsDifferFromTheirEntry)
{
    auto job = makeJob({{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {6, 0, 7, 1}, {8, 0, 9, 1}}, "",
                       {kRed, kBlue, kRed, kBlue, kRed});
    job->setSortByColor(true);
    auto& paths = job->getPaths();
    int i = 0;
    for (cPath& p : paths) {
        CMYK_color c = p.getFill();
        c.setContour((i & 1) != 0);
        if (i == 4) {
            // Stroke only, with the contour flag: a cut outline.
            CMYK_color none = c;
            none.set = false;
            p.setFill(none);
            c.set = true;
            c.setContour(true);
            p.setStroke(c);
        } else {
            p.setFill(c);
        }
        ++i;
    }
    job->groupPathsByColor(paths);
    EXPECT_EQ(order(paths), (std::vector<int>{0, 2, 4, 1, 3}));
}

// --- main direction -----------------------------------------------------------------

struct DirectionCase {
    const char* name;
    std::vector<std::vector<tvPoint>> polylines; // document coordinates
    double expected;
};
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class PathOrderDirection : public PathOrderTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(PathOrderDirection, CountsSegmentsInPlusXAndPlusY)
{
    auto job = makeJob({});
    tvList<cPath> paths;
    for (const auto& line : GetParam().polylines) {
        paths.emplace_back();
        paths.back().moveToPoint(line.front());
        for (std::size_t i = 1; i < line.size(); ++i)
            paths.back().lineToPoint(line[i]);
    }
    job->setPaths(paths);
    EXPECT_EQ(job->getMainDirection(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathOrderDirection,
    ::testing::Values(DirectionCase{"PlusX", {{{0, 0}, {10, 0}}, {{0, 5}, {3, 5}}}, 0},
                      DirectionCase{"PlusY", {{{0, 0}, {0, 10}}, {{5, 0}, {5, 3}}}, 90},
                      DirectionCase{"MinusYCountsNothing", {{{0, 10}, {0, 0}}, {{5, 9}, {5, 3}}}, 0},
                      DirectionCase{"MinusXCountsNothing", {{{10, 0}, {0, 0}}, {{0, 0}, {0, 4}}}, 90},
                      DirectionCase{"TieGivesZero", {{{0, 0}, {10, 0}, {10, 10}}}, 0},
                      // The closing segment from the last node to the first
                      // does not count.
                      DirectionCase{"ClosingSegmentNotCounted", {{{0, 0}, {0, 10}, {-5, 0}}}, 90},
                      // 0.0057 degrees off counts, 0.017 does not.
                      DirectionCase{"WithinAHundredthOfADegree",
                                    {{{0, 0}, {1000, 0.1}}, {{0, 0}, {1000, 0.3}}, {{0, 0}, {0.1, 1000}},
                                     {{0, 0}, {-0.1, 1000}}},
                                    90}),
    [](const auto& info) { return std::string(info.param.name); });

// --- tiles --------------------------------------------------------------------------

TEST_F(PathOrderTest, TilesNarrowestFirstEqualWidthsKeepTheirOrder)
{
    auto job = makeJob({});
    for (auto [number, width] : std::vector<std::pair<int, double>>{{0, 30}, {1, 10}, {2, 20}, {3, 10}}) {
        cCut::cTile tile;
        tile.setTile(number);
        tile.setRange(tvRange(tvPoint(5, 0), tvPoint(5 + width, 50)));
        job->getTiles().push_back(tile);
    }
    auto numbers = [&] {
        std::vector<std::int64_t> out;
        for (const auto& t : job->getTiles())
            out.push_back(t.getTile());
        return out;
    };
    job->sortTiles();
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{0, 1, 2, 3})) << "off: nothing changes";
    job->setSortTiles(true);
    job->sortTiles();
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{1, 3, 2, 0}));
}

// --- the job frame ------------------------------------------------------------------

// The image range is 0..100 x 0..50 (one rectangle); the point (10, 20, flag).
TEST_F(PathOrderTest, TransformPointIntoTheJobFrame)
{
    tvPoint p(10, 20);
    p.flags = 0x2000;
    struct Case {
        const char* name;
        std::string keys;
        bool matrix, mirror;
        tvPoint scale, centre;
        tvPoint expected;
    };
    const std::vector<Case> cases{
        {"MatrixOff", "", false, false, {1, 1}, {0, 0}, {10, 20}},
        {"FlippedInY", "", true, false, {1, 1}, {0, 0}, {10, 30}},
        {"Rotate90NotFlipped", "<Rotate90>1</Rotate90>", true, false, {1, 1}, {0, 0}, {10, 20}},
        {"MirroredLayer", "<Rotate90>1</Rotate90>", true, true, {1, 1}, {0, 0}, {90, 20}},
        {"ScaledAboutTheCentre", "<Rotate90>1</Rotate90>", true, false, {2, 3}, {5, 5}, {15, 50}},
        // Turned by -90 degrees, then flipped about the turned range's middle
        // (y from -100 to 0).
        {"ViewUpward", "<ViewUpward>1</ViewUpward>", true, false, {1, 1}, {0, 0}, {20, -90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = makeJob({{0, 0, 100, 50}}, c.keys);
        if (c.mirror)
            job->getDocument()->toggleMirror();
        ASSERT_EQ(job->getDocument()->getCurrentLayer()->getMirror(), c.mirror);
        job->useMatrix(c.matrix);
        job->setImageScale(c.scale);
        job->setCenterRotationOrigin(c.centre);
        const tvPoint t = job->transformPoint(p);
        EXPECT_NEAR(t.x, c.expected.x, 1e-9);
        EXPECT_NEAR(t.y, c.expected.y, 1e-9);
        EXPECT_EQ(t.flags, c.matrix ? 0 : p.flags);
    }
}

// --- the fast order against the rules, literally ------------------------------------

// Merge sort of a list as the rules state it: split off the first half,
// sort both, merge taking the second part's head when comp(second, first).
template <typename Compare>
void literalMergeSort(tvList<cPath>& list, Compare comp)
{
    if (list.size() < 2)
        return;
    tvList<cPath> second;
    second.splice(second.begin(), list, std::next(list.begin(), static_cast<long>(list.size() / 2)), list.end());
    literalMergeSort(list, comp);
    literalMergeSort(second, comp);
    tvList<cPath> out;
    while (!list.empty() && !second.empty()) {
        if (comp(second.front(), list.front()))
            out.splice(out.end(), second, second.begin());
        else
            out.splice(out.end(), list, list.begin());
    }
    out.splice(out.end(), list);
    out.splice(out.end(), second);
    list.swap(out);
}

// The rules, one comparison at a time through transformPoint, on the job's
// own list: the sort, the zig-zag bands (with getBandExtent over the whole
// list for every band) and the reversal.
void literalSortPaths(cCut& job, bool backwards)
{
    auto lo = [&](const cPath& p) { return job.transformPoint(p.getRange().min); };
    auto hi = [&](const cPath& p) { return job.transformPoint(p.getRange().max); };
    auto active = [](const cPath& p) { return (p.getStatus() & PathActive) != 0; };
    const bool byY = !job.isSortXY();
    const bool inner = job.isSortInnerObjectsFirst();
    // Inner objects first, for a list reversed afterwards: from high to low
    // along the axis (descending) the lower side decides, then the higher
    // one, from low to high the other way round; then the wider extent
    // across comes first (the outer path, cut last).
    auto innerLess = [&](const cPath& a, const cPath& b, bool alongY, bool descending) {
        const tvPoint alo = lo(a), ahi = hi(a), blo = lo(b), bhi = hi(b);
        const double a0 = std::fmin(alongY ? alo.y : alo.x, alongY ? ahi.y : ahi.x);
        const double a1 = std::fmax(alongY ? ahi.y : ahi.x, alongY ? alo.y : alo.x);
        const double b0 = std::fmin(alongY ? blo.y : blo.x, alongY ? bhi.y : bhi.x);
        const double b1 = std::fmax(alongY ? bhi.y : bhi.x, alongY ? blo.y : blo.x);
        const std::pair<double, double> first = descending ? std::pair(a0, b0) : std::pair(b1, a1);
        const std::pair<double, double> second = descending ? std::pair(b1, a1) : std::pair(a0, b0);
        if (first.first != first.second)
            return first.first < first.second;
        if (second.first != second.second)
            return second.first < second.second;
        const double acrossA = alongY ? ahi.x - alo.x : ahi.y - alo.y;
        const double acrossB = alongY ? bhi.x - blo.x : bhi.y - blo.y;
        return std::fabs(acrossA) > std::fabs(acrossB);
    };
    tvList<cPath>& list = job.getPaths();
    literalMergeSort(list, [&](const cPath& a, const cPath& b) {
        if (inner)
            return innerLess(a, b, byY, !backwards);
        const tvPoint pa = lo(a);
        const tvPoint pb = hi(b);
        const bool less = byY ? pa.y < pb.y : pa.x < pb.x;
        return backwards ? !less : less;
    });
    if (job.isSortZigZag() && list.size() >= 2) {
        const tvRange image = job.getDocument()->getImageRange();
        auto current = list.begin();
        bool firstKind = true;
        for (;;) {
            while (current != list.end() && !active(*current))
                ++current;
            if (current == list.end())
                break;
            const auto start = current;
            tvRange band(lo(*start), hi(*start));
            if (byY) {
                band.min.x = image.min.x;
                band.max.x = image.max.x;
                const tvPoint e = job.getBandExtent(true, band);
                band.min.y = e.x;
                band.max.y = e.y;
            } else {
                band.min.y = image.min.y;
                band.max.y = image.max.y;
                const tvPoint e = job.getBandExtent(false, band);
                band.min.x = e.x;
                band.max.x = e.y;
            }
            auto it = std::next(start);
            if (it == list.end())
                break;
            int count = 1;
            while (it != list.end()) {
                if (active(*it)) {
                    if (!tvRange(lo(*it), hi(*it)).unionRange(band))
                        break;
                    ++count;
                    if (inner) {
                        // What lies inside a path of the band joins it.
                        const tvPoint l = lo(*it), h = hi(*it);
                        if (byY) {
                            const double b0 = std::fmin(band.min.y, band.max.y), b1 = std::fmax(band.min.y, band.max.y);
                            band.min.y = std::fmin(b0, std::fmin(l.y, h.y));
                            band.max.y = std::fmax(b1, std::fmax(l.y, h.y));
                        } else {
                            const double b0 = std::fmin(band.min.x, band.max.x), b1 = std::fmax(band.min.x, band.max.x);
                            band.min.x = std::fmin(b0, std::fmin(l.x, h.x));
                            band.max.x = std::fmax(b1, std::fmax(l.x, h.x));
                        }
                    }
                }
                ++it;
            }
            const bool last = it == list.end();
            if (count > 1) {
                tvList<cPath> moved;
                moved.splice(moved.begin(), list, start, it);
                const bool first = firstKind;
                literalMergeSort(moved, [&](const cPath& a, const cPath& b) {
                    const tvPoint alo = lo(a), ahi = hi(a), blo = lo(b), bhi = hi(b);
                    if (byY && first)
                        return inner ? innerLess(a, b, false, true) : alo.x < bhi.x;
                    if (byY)
                        return inner ? innerLess(a, b, true, false) : alo.x > bhi.x;
                    if (first)
                        return inner ? innerLess(a, b, true, true) : alo.y < bhi.y;
                    return inner ? innerLess(a, b, false, true) : ahi.y > blo.y;
                });
                list.splice(list.begin(), moved);
            }
            if (last)
                break;
            current = it;
            firstKind = !firstKind;
        }
    }
    list.reverse();
}

TEST_F(PathOrderTest, FastOrderEqualsTheRulesOnRandomDesigns)
{
    std::mt19937 rng(20261214);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int compared = 0;
    for (int config = 0; config < 8; ++config) {
        const bool backwards = config & 1;
        std::string keys = backwards ? kBackwards : "";
        if (config & 2)
            keys += "<Rotate90>1</Rotate90>";
        if (config & 4)
            keys += "<ViewUpward>1</ViewUpward>";
        for (int design = 0; design < 30; ++design) {
            // Sizes and places on a 5 mm raster give ties and shared edges;
            // some free ones give everything else.
            std::vector<Rect> rects;
            const int n = static_cast<int>(uniform(0, 40));
            for (int i = 0; i < n; ++i) {
                const bool raster = chance(0.6);
                auto place = [&](double a, double b) { return raster ? 5 * std::floor(uniform(a, b) / 5) : uniform(a, b); };
                const double x = place(0, 200), y = place(0, 150);
                rects.push_back({x, y, x + place(1, 40) + 1, y + place(1, 25) + 1});
            }
            auto job = makeJob(rects, keys, {kRed, kBlue, kGreen});
            if (chance(0.3))
                job->getDocument()->toggleMirror();
            job->useMatrix(chance(0.85));
            job->setImageScale(chance(0.5) ? tvPoint(1, 1) : tvPoint(uniform(0.5, 2), uniform(0.5, 2)));
            job->setCenterRotationOrigin(tvPoint(uniform(-50, 50), uniform(-50, 50)));
            job->setSortPaths(true);
            job->setSortXY(chance(0.5));
            job->setSortInnerObjectsFirst(chance(0.3));
            job->setSortZigZag(chance(0.8));
            for (cPath& p : job->getPaths()) {
                if (chance(0.2))
                    p.getStatus() &= ~static_cast<std::uint64_t>(PathActive);
                if (chance(0.03)) // a broken range sorts wherever it falls
                    p.setRange(tvRange(tvPoint(nan, p.getRange().min.y), tvPoint(p.getRange().max.x, nan)));
            }
            const tvList<cPath> unsorted = job->getPaths();

            literalSortPaths(*job, backwards);
            const std::vector<int> expected = order(job->getPaths());
            job->setPaths(unsorted);
            job->sortPaths();
            ASSERT_EQ(order(job->getPaths()), expected) << "config " << config << ", design " << design;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 240);
}

} // namespace
} // namespace trv::test

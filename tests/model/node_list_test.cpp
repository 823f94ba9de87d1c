// The nodes of a path (tvList<cNode>, kept in columns) against a plain
// vector of cNode doing the same: every node, kind, point, control point and
// flag the same after any mix of changes; the circular walk; the arena of
// an import.
#include "model/node_list.h"
#include "model/path.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define TRV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRV_TEST_ASAN 1
#endif
#endif
#ifdef TRV_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace {

using trv::cNode;
using trv::tvPoint;
using NodeList = trv::tvList<cNode>;

// Bits, not values: -0.0 and NaN must survive as they are.
bool same(const tvPoint& a, const tvPoint& b)
{
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0 && a.flags == b.flags;
}

::testing::AssertionResult sameNodes(const NodeList& list, const std::vector<cNode>& expected)
{
    if (list.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << list.size() << ", wanted " << expected.size();
    std::size_t i = 0;
    for (const cNode& n : list) {
        const cNode& e = expected[i];
        if (n.getStatus() != e.getStatus() || !same(n.getPoint(), e.getPoint()) || !same(n.getBez1(), e.getBez1())
            || !same(n.getBez2(), e.getBez2()))
            return ::testing::AssertionFailure() << "node " << i << " differs";
        ++i;
    }
    return ::testing::AssertionSuccess();
}

// What the list keeps of a node: move and line nodes keep no control points.
cNode kept(cNode n)
{
    if (n.getStatus() & (trv::NodeLine | trv::NodeMove)) {
        const tvPoint end = n.getPoint();
        n.setBez1(tvPoint());
        n.setBez2(tvPoint());
        n.setPoint(end);
    }
    return n;
}

class NodeListModel : public ::testing::TestWithParam<unsigned> {
protected:
    std::mt19937 rng{GetParam()};
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    tvPoint point()
    {
        static const double special[] = {0.0, -0.0, 1e300, -7.25};
        tvPoint p(pick(5) == 0 ? special[pick(4)] : pick(2000) / 8.0, pick(2000) / 8.0 - 100);
        p.flags = pick(4) == 0 ? pick(1000) + 1 : 0;
        return p;
    }
    cNode node()
    {
        cNode n;
        static const std::int64_t kinds[] = {trv::NodeMove, trv::NodeLine, trv::NodeCurve, 0, trv::NodeCurve | 0x1};
        n.setStatus(kinds[pick(5)]);
        n.setPoint(point());
        n.setBez1(point());
        n.setBez2(point());
        return n;
    }
};

// Lines only (the plot-file import), then flags and curves arriving late:
// the columns that appear later must line up with the nodes before them.
TEST_P(NodeListModel, AnyMixOfChangesKeepsEveryNodeAsAVectorWould)
{
    NodeList list;
    std::vector<cNode> model;
    for (int step = 0; step < 400; ++step) {
        const int size = static_cast<int>(model.size());
        const int at = size ? pick(size) : 0;
        switch (size < 3 ? 0 : pick(10)) {
        case 0:
        case 1: {
            cNode n = node();
            if (step < 40) { // the first nodes: plain lines
                n.setLineTo(pick(100), pick(100));
            }
            list.push_back(n);
            model.push_back(kept(n));
            break;
        }
        case 2: {
            const cNode n = node();
            list.insert(std::next(list.cbegin(), at), n);
            model.insert(model.begin() + at, kept(n));
            break;
        }
        case 3:
            list.erase(std::next(list.cbegin(), at));
            model.erase(model.begin() + at);
            break;
        case 4:
            list.pop_front();
            model.erase(model.begin());
            list.push_front(model.back());
            model.insert(model.begin(), model.back());
            list.pop_back();
            model.pop_back();
            break;
        case 5:
            list.reverse();
            std::reverse(model.begin(), model.end());
            break;
        case 6:
            list.rotate(std::next(list.cbegin()), std::next(list.cbegin(), at + (at == 0)), list.cend());
            std::rotate(model.begin() + 1, model.begin() + at + (at == 0), model.end());
            break;
        case 7: { // written in place through the handle
            auto ref = *std::next(list.begin(), at);
            const tvPoint p = point();
            switch (pick(4)) {
            case 0:
                ref.setPoint(p);
                model[at].setPoint(p);
                break;
            case 1: // dropped by move and line nodes, as the model's kept() does
                ref.setBez1(p);
                model[at].setBez1(p);
                model[at] = kept(model[at]);
                break;
            case 2:
                ref.setBez2(p);
                model[at].setBez2(p);
                model[at] = kept(model[at]);
                break;
            default:
                ref.getStatus() ^= 0x10;
                model[at].setStatus(model[at].getStatus() ^ 0x10);
            }
            break;
        }
        case 8: {
            const cNode n = node();
            *std::next(list.begin(), at) = n;
            model[at] = kept(n);
            break;
        }
        default: {
            const NodeList copy = list;
            list.clear();
            ASSERT_TRUE(list.empty());
            list = copy;
        }
        }
        ASSERT_TRUE(sameNodes(list, model)) << "after step " << step;
    }
}

// A closed outline run the other way round as paths were always turned: the
// first node taken off, the rest reversed with their control points
// swapped, the end points moved on by one, the first node put back.
void turnOneByOne(NodeList& nodes)
{
    const cNode first = nodes.front();
    nodes.pop_front();
    nodes.reverse();
    std::vector<tvPoint> ends;
    for (auto&& n : nodes) {
        ends.push_back(n.getPoint());
        const tvPoint c1 = n.getBez2();
        const tvPoint c2 = n.getBez1();
        n.setBez1(c1);
        n.setBez2(c2);
    }
    std::rotate(ends.begin(), ends.begin() + 1, ends.end());
    auto end = ends.begin();
    for (auto&& n : nodes)
        n.setPoint(*end++);
    nodes.back().setPoint(first.getPoint());
    nodes.push_front(first);
}

// Turning in place gives every node, and every control point a node keeps
// hidden (a curve turned into a line through its status), as turning one
// step at a time did: flags, -0.0 and a first node that is no move too.
TEST_P(NodeListModel, TurningAroundInPlaceIsTheStepByStepTurn)
{
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        NodeList turned;
        const int count = 2 + pick(10);
        for (int i = 0; i < count; ++i)
            turned.push_back(node());
        for (int i = 0; i < count; ++i)
            if (pick(4) == 0)
                std::next(turned.begin(), i)->setStatus(pick(2) ? trv::NodeLine : trv::NodeMove);
        NodeList stepped = turned;
        turned.turnAround();
        turnOneByOne(stepped);
        std::vector<cNode> expected(stepped.begin(), stepped.end());
        EXPECT_TRUE(sameNodes(turned, expected));
        // What the columns hold for nodes without control points.
        for (auto&& n : turned)
            n.setStatus(trv::NodeCurve);
        for (auto&& n : stepped)
            n.setStatus(trv::NodeCurve);
        expected.assign(stepped.begin(), stepped.end());
        EXPECT_TRUE(sameNodes(turned, expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NodeListModel, ::testing::Values(1u, 17u, 2024u, 31337u));

TEST(NodeList, MoveAndLineNodesGiveTheirEndPointAsControlPoints)
{
    cNode line;
    line.setLineTo(3, 4);
    line.setBez1(tvPoint(9, 9)); // not kept
    NodeList list;
    list.push_back(line);
    EXPECT_TRUE(same(list.front().getBez1(), tvPoint(3, 4)));
    // Turned into a curve through its status: control points at 0, 0.
    list.front().setStatus(trv::NodeCurve);
    EXPECT_TRUE(same(list.front().getBez1(), tvPoint(0, 0)));
    EXPECT_TRUE(same(list.front().getBez2(), tvPoint(0, 0)));
    EXPECT_TRUE(same(list.front().getPoint(), tvPoint(3, 4)));
}

TEST(NodeList, WalkGoesRoundBothEndsAndSetsTheWrappedFlag)
{
    NodeList empty;
    EXPECT_EQ(empty.getNext(empty.begin()), empty.end());
    EXPECT_TRUE(empty.isWrapped());

    NodeList list;
    for (int i = 0; i < 3; ++i) {
        cNode n;
        n.setLineTo(i, 0);
        list.push_back(n);
    }
    const NodeList& walked = list;
    EXPECT_EQ(walked.getNext(walked.begin())->getPoint().x, 1);
    EXPECT_FALSE(walked.isWrapped());
    EXPECT_EQ(walked.getNext(std::prev(walked.end()))->getPoint().x, 0);
    EXPECT_TRUE(walked.isWrapped());
    walked.setWrapped(false);
    EXPECT_EQ(walked.getPrevious(walked.begin())->getPoint().x, 2);
    EXPECT_TRUE(walked.isWrapped());
    walked.setWrapped(false);
    EXPECT_EQ(walked.getNext(walked.end()), walked.begin()) << "end() steps round to the first";
    EXPECT_TRUE(walked.isWrapped());
}

// Rotating by k in one pass is k single steps of the start round the ring.
TEST(NodeList, RotatingByManyStepsIsThatManySingleSteps)
{
    auto ring = [] {
        trv::cPath p;
        p.moveTo(0, 0);
        p.lineTo(4, 0);
        p.curveTo(5, 1, 5, 3, 4, 4);
        p.lineTo(0, 4);
        p.lineTo(0, 0);
        tvPoint flagged(4, 0);
        flagged.flags = 0x20000;
        std::next(p.getNodes().begin())->setPoint(flagged);
        return p;
    };
    for (std::size_t k = 0; k <= 11; ++k) {
        SCOPED_TRACE(k);
        trv::cPath once = ring();
        trv::cPath stepped = ring();
        once.rotateNodes(k);
        for (std::size_t i = 0; i < k; ++i) {
            // One step as it always was: the first segment goes to the end
            // and the start moves to where it ends.
            auto& nodes = stepped.getNodes();
            cNode start = nodes.front();
            nodes.pop_front();
            const cNode second = nodes.front();
            nodes.pop_front();
            nodes.push_back(second);
            start.setPoint(second.getPoint());
            nodes.push_front(start);
        }
        std::vector<cNode> expected(stepped.getNodes().begin(), stepped.getNodes().end());
        EXPECT_TRUE(sameNodes(once.getNodes(), expected));
    }
}

// The nodes of an import outlive its arena, wherever they are freed, and
// copies made outside it do not depend on it.
TEST(NodeArena, NodesOutliveTheImportAndMayBeFreedOnAnyThread)
{
    std::vector<trv::cPath> paths;
    {
        const trv::NodeArena arena;
        for (int i = 0; i < 2000; ++i) {
            trv::cPath& p = paths.emplace_back();
            p.moveTo(i, 0);
            for (int k = 1; k < 60; ++k)
                p.curveTo(i, k, i + 1, k, i + 2, k + 1);
        }
    }
    trv::cPath copy = paths[1999];
    EXPECT_EQ(copy.getNodes().back().getPoint(), tvPoint(2001, 60));
    std::thread([&] { paths.erase(paths.begin(), paths.begin() + 1000); }).join();
    EXPECT_EQ(paths.front().getNodes().back().getBez1(), tvPoint(1000, 59));
    paths.clear();
    EXPECT_EQ(copy.getNodes().size(), 60u);
    EXPECT_EQ(copy.getNodes().front().getPoint(), tvPoint(1999, 0));
}

// Under AddressSanitizer the arena hands out exactly the bytes asked for:
// the room behind an array, and an array once freed, are poisoned, on
// every size of array and across the arena's blocks.
TEST(NodeArena, SanitizerSeesOnlyTheBytesHandedOut)
{
#ifndef TRV_TEST_ASAN
    GTEST_SKIP() << "an AddressSanitizer build checks this";
#else
    struct Array {
        char* start;
        std::size_t bytes;
    };
    std::vector<Array> arrays;
    {
        const trv::NodeArena arena;
        // Sizes that end inside a shadow granule and on one; enough of them
        // to fill several blocks.
        for (std::size_t i = 0; i < 4000; ++i) {
            const std::size_t bytes = 1 + (i * 37) % 700;
            arrays.push_back({static_cast<char*>(trv::allocateNodeMemory(bytes)), bytes});
        }
    }
    for (const Array& a : arrays) {
        ASSERT_EQ(__asan_region_is_poisoned(a.start, a.bytes), nullptr) << a.bytes << " bytes";
        EXPECT_TRUE(__asan_address_is_poisoned(a.start + a.bytes)) << a.bytes << " bytes";
        std::memset(a.start, 0x5a, a.bytes);
    }
    // Freed in another order than taken; the last one frees the arena.
    for (std::size_t i = 0; i < arrays.size(); i += 2) {
        trv::freeNodeMemory(arrays[i].start);
        EXPECT_TRUE(__asan_address_is_poisoned(arrays[i].start));
        EXPECT_EQ(__asan_region_is_poisoned(arrays[i + 1].start, arrays[i + 1].bytes), nullptr);
    }
    for (std::size_t i = 1; i < arrays.size(); i += 2)
        trv::freeNodeMemory(arrays[i].start);
    // The arena's memory went back to the system unpoisoned: whatever is
    // mapped there next starts clean.
    for (const Array& a : arrays)
        ASSERT_FALSE(__asan_address_is_poisoned(a.start));
#endif
}

} // namespace

// Circular neighbour access of tvList and its wrapped flag.
#include "model/list.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using IntList = trv::tvList<int>;

class CircularList : public ::testing::Test {
protected:
    IntList list{1, 2, 3};
};

TEST_F(CircularList, NextWithinTheListLeavesFlagClear)
{
    auto it = list.getNext(list.begin());
    EXPECT_EQ(*it, 2);
    EXPECT_FALSE(list.isWrapped());
}

TEST_F(CircularList, NextPastLastGivesFirstAndFlagStaysSet)
{
    auto it = list.getNext(std::prev(list.end()));
    ASSERT_TRUE(it == list.begin());
    EXPECT_TRUE(list.isWrapped());
    it = list.getNext(it);
    EXPECT_EQ(*it, 2);
    EXPECT_TRUE(list.isWrapped()); // a step that does not wrap never clears it
}

TEST_F(CircularList, PreviousOfFirstGivesLastAndSetsFlag)
{
    auto it = list.getPrevious(list.begin());
    EXPECT_EQ(*it, 3);
    EXPECT_TRUE(list.isWrapped());
    it = list.getPrevious(it);
    EXPECT_EQ(*it, 2);
    EXPECT_TRUE(list.isWrapped());
}

TEST_F(CircularList, WalkingRoundTwiceVisitsEveryElementInOrder)
{
    std::vector<int> seen;
    auto it = list.begin();
    for (int i = 0; i < 6; ++i) {
        seen.push_back(*it);
        it = list.getNext(it);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    seen.clear();
    for (int i = 0; i < 6; ++i) {
        seen.push_back(*it);
        it = list.getPrevious(it);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 1, 3, 2}));
}

TEST_F(CircularList, SingleElementIsItsOwnNeighbour)
{
    IntList one{7};
    EXPECT_TRUE(one.getNext(one.begin()) == one.begin());
    EXPECT_TRUE(one.isWrapped());
    IntList other{7};
    EXPECT_TRUE(other.getPrevious(other.begin()) == other.begin());
    EXPECT_TRUE(other.isWrapped());
}

TEST(CircularListEmpty, BothDirectionsGiveEndAndSetFlag)
{
    IntList a;
    EXPECT_TRUE(a.getNext(a.begin()) == a.end());
    EXPECT_TRUE(a.isWrapped());
    IntList b;
    EXPECT_TRUE(b.getPrevious(b.end()) == b.end());
    EXPECT_TRUE(b.isWrapped());
}

TEST_F(CircularList, NextOfEndGivesFirstInsteadOfUndefinedStep)
{
    EXPECT_TRUE(list.getNext(list.end()) == list.begin());
    EXPECT_TRUE(list.isWrapped());
}

TEST_F(CircularList, WalkOnConstListSetsFlag)
{
    const IntList& view = list;
    auto it = view.getPrevious(view.begin());
    EXPECT_EQ(*it, 3);
    EXPECT_TRUE(list.isWrapped());
}

TEST_F(CircularList, AssignmentAndCopyCarryTheFlagEitherWay)
{
    IntList wrapped{4, 5};
    wrapped.getNext(std::prev(wrapped.end()));
    ASSERT_TRUE(wrapped.isWrapped());

    list = wrapped;
    EXPECT_TRUE(list.isWrapped());
    EXPECT_EQ(list, (IntList{4, 5}));

    list = IntList{9};
    EXPECT_FALSE(list.isWrapped()) << "assigning from a clear list clears the flag";

    IntList copy(wrapped);
    EXPECT_TRUE(copy.isWrapped());
    copy.push_back(6);
    EXPECT_EQ(wrapped.size(), 2u) << "copies hold their own elements";
}

} // namespace

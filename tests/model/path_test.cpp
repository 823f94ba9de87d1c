// cPath bookkeeping: clear state, the id counter, status bits, colours,
// dashes, nodes, and copies owning their own attributes.
#include "model/path.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

using trv::cNode;
using trv::cPath;
using trv::CMYK_color;
using trv::tvPoint;

void expectEmptyRange(const cPath& p)
{
    const auto r = p.getRange();
    EXPECT_EQ(r.min.x, DBL_MAX);
    EXPECT_EQ(r.min.y, DBL_MAX);
    // The smallest positive normalised double, not -DBL_MAX.
    EXPECT_EQ(r.max.x, 2.2250738585072014e-308);
    EXPECT_EQ(r.max.y, 2.2250738585072014e-308);
}

TEST(PathLifecycle, FreshPathIsClearedWithCurrentCounter)
{
    const std::uint64_t before = cPath::getCounter();
    const cPath p;
    EXPECT_EQ(p.getID(), before);
    EXPECT_EQ(cPath::getCounter(), before) << "clearing does not advance the counter";
    EXPECT_EQ(p.getStatus(), 0u);
    EXPECT_FALSE(p.isTouched());
    EXPECT_FALSE(p.isFill());
    EXPECT_FALSE(p.isStroke());
    EXPECT_EQ(p.getFill(), CMYK_color(0, 0, 0, 0, false, false));
    EXPECT_EQ(p.getStroke(), CMYK_color(-1, -1, -1, -1, false, false));
    EXPECT_EQ(p.getGroupLevel(), 0);
    EXPECT_EQ(p.getCombineLevel(), 0);
    EXPECT_EQ(p.getDashedUpLength(), 0.0);
    EXPECT_EQ(p.getDashedDownLength(), 0.0);
    EXPECT_TRUE(p.getNodes().empty());
    EXPECT_TRUE(p.getSubcombinedObjects().empty());
    EXPECT_FALSE(p.hasAttributes());
    expectEmptyRange(p);
}

TEST(PathLifecycle, ClearResetsStateButKeepsContourFlagsDashesAndCornerFlags)
{
    cPath p;
    p.moveTo(0, 0);
    p.lineTo(5, 5);
    CMYK_color contour(1, 2, 3, 0, true, true);
    p.setFill(contour);
    p.setStroke(contour);
    p.setDashed(1.5, 2.5);
    p.setGroupLevel(3);
    p.setCombineLevel(4);
    p.getSubcombinedObjects().push_back(17);
    p.getAttributes().setForce(80);
    p.calculateRange();
    auto r = p.getRange();
    r.min.flags = 9;
    p.setRange(r);

    p.clear();
    EXPECT_EQ(p.getID(), cPath::getCounter());
    EXPECT_EQ(p.getStatus(), 0u);
    EXPECT_FALSE(p.isTouched());
    EXPECT_EQ(p.getFill(), CMYK_color(0, 0, 0, 0, false, true));
    EXPECT_EQ(p.getStroke(), CMYK_color(-1, -1, -1, -1, false, true));
    EXPECT_EQ(p.getDashedUpLength(), 1.5);
    EXPECT_EQ(p.getDashedDownLength(), 2.5);
    EXPECT_EQ(p.getGroupLevel(), 0);
    EXPECT_EQ(p.getCombineLevel(), 0);
    EXPECT_TRUE(p.getNodes().empty());
    EXPECT_TRUE(p.getSubcombinedObjects().empty());
    EXPECT_FALSE(p.hasAttributes());
    expectEmptyRange(p);
    EXPECT_EQ(p.getRange().min.flags, 9);
}

TEST(PathIdCounter, EachSubPathAdvancesCounterSoNextPathGetsNextId)
{
    cPath a;
    const std::uint64_t idA = a.getID();
    a.moveTo(0, 0);
    a.lineTo(1, 0);
    EXPECT_EQ(cPath::getCounter(), idA + 1);
    a.moveTo(5, 5); // second sub-path
    EXPECT_EQ(cPath::getCounter(), idA + 2);

    cPath b;
    EXPECT_EQ(b.getID(), idA + 2);
    b.moveToPoint(tvPoint(1, 1));
    cPath c;
    EXPECT_GT(c.getID(), b.getID());

    // Restored nodes do not count as new sub-paths.
    const std::uint64_t before = cPath::getCounter();
    c.addNode(trv::NodeMove, tvPoint(0, 0), tvPoint(0, 0), tvPoint(0, 0));
    EXPECT_EQ(cPath::getCounter(), before);
    EXPECT_FALSE(c.isTouched());
}

TEST(PathIdCounter, ResetAndIncrease)
{
    cPath::resetCounter();
    EXPECT_EQ(cPath::getCounter(), 1u);
    cPath::increaseCounter();
    EXPECT_EQ(cPath::getCounter(), 2u);
    EXPECT_EQ(cPath().getID(), 2u);
}

// Every building call and colour or dash setter marks the path touched.
struct TouchCase {
    const char* name;
    void (*apply)(cPath&);
};

class PathTouch : public ::testing::TestWithParam<TouchCase> {};

TEST_P(PathTouch, MarksPathTouched)
{
    cPath p;
    ASSERT_FALSE(p.isTouched());
    GetParam().apply(p);
    EXPECT_TRUE(p.isTouched());
}

INSTANTIATE_TEST_SUITE_P(Calls, PathTouch, ::testing::Values(
    TouchCase{"moveTo", [](cPath& p) { p.moveTo(1, 2); }},
    TouchCase{"lineTo", [](cPath& p) { p.lineTo(1, 2); }},
    TouchCase{"curveTo", [](cPath& p) { p.curveTo(1, 2, 3, 4, 5, 6); }},
    TouchCase{"lineToPoint", [](cPath& p) { p.lineToPoint(tvPoint(1, 2)); }},
    TouchCase{"curveToPoints", [](cPath& p) { p.curveToPoints({1, 2}, {3, 4}, {5, 6}); }},
    TouchCase{"setFill", [](cPath& p) { p.setFill(CMYK_color()); }},
    TouchCase{"setStroke", [](cPath& p) { p.setStroke(CMYK_color()); }},
    TouchCase{"setDashedZero", [](cPath& p) { p.setDashed(0, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathBuilding, NodesCarryKindAndPoints)
{
    cPath p;
    p.moveTo(1, 2);
    p.lineToPoint(tvPoint(3, 4));
    p.curveToPoints(tvPoint(5, 6), tvPoint(7, 8), tvPoint(9, 10));
    ASSERT_EQ(p.getNodes().size(), 3u);
    auto it = p.getNodes().begin();
    EXPECT_EQ(it->getStatus(), trv::NodeMove);
    EXPECT_EQ(it->getPoint(), tvPoint(1, 2));
    ++it;
    EXPECT_EQ(it->getStatus(), trv::NodeLine);
    EXPECT_EQ(it->getBez1(), tvPoint(3, 4)) << "a line carries no control points";
    EXPECT_EQ(it->getBez2(), tvPoint(3, 4));
    ++it;
    EXPECT_EQ(it->getStatus(), trv::NodeCurve);
    EXPECT_EQ(it->getBez1(), tvPoint(5, 6));
    EXPECT_EQ(it->getBez2(), tvPoint(7, 8));
    EXPECT_EQ(it->getPoint(), tvPoint(9, 10));
}

TEST(PathBuilding, AddNodeKeepsStatusAndPointFlags)
{
    cPath p;
    tvPoint pt(1, 1);
    pt.flags = 0x20000;
    tvPoint b1(2, 2);
    b1.flags = 5;
    p.addNode(trv::NodeCurve | 0x1, pt, b1, tvPoint(3, 3));
    const cNode& n = p.getNodes().front();
    EXPECT_EQ(n.getStatus(), trv::NodeCurve | 0x1);
    EXPECT_EQ(n.getPoint().flags, 0x20000);
    EXPECT_EQ(n.getBez1().flags, 5);
}

TEST(Node, ClearZeroesCoordinatesButKeepsFlags)
{
    cNode n;
    tvPoint p(4, 5);
    p.flags = 7;
    n.setPoint(p);
    n.setBez1(p);
    n.setBez2(p);
    n.setStatus(trv::NodeCurve);
    n.setLineTo(1, 1); // clears first: the curve bit must not survive
    EXPECT_EQ(n.getStatus(), trv::NodeLine);
    EXPECT_EQ(n.getPoint().flags, 7);
    n.setCurveTo(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(n.getStatus(), trv::NodeCurve);
    n.clear();
    EXPECT_EQ(n.getStatus(), 0);
    EXPECT_EQ(n.getBez1(), tvPoint(0, 0));
    EXPECT_EQ(n.getBez1().flags, 7);
}

TEST(PathStatusBits, SetIsAndInPlaceChange)
{
    cPath p;
    p.setStatus(trv::PathActive | trv::PathSelected);
    EXPECT_TRUE(p.isStatus(trv::PathSelected));
    EXPECT_TRUE(p.isStatus(trv::PathSelected | trv::PathOpen)) << "any shared bit counts";
    EXPECT_FALSE(p.isStatus(trv::PathOpen | trv::PathInner));
    p.getStatus() &= ~std::uint64_t(trv::PathSelected);
    EXPECT_EQ(p.getStatus(), std::uint64_t(trv::PathActive));
    p.getID() = 42;
    EXPECT_EQ(p.getID(), 42u);
}

TEST(PathStatusBits, ValuesAreTheStoredOnes)
{
    // These numbers are written into documents and exchanged with the
    // transfer file; they must never move.
    EXPECT_EQ(trv::PathInner, 0x1u);
    EXPECT_EQ(trv::PathTightRange, 0x8u);
    EXPECT_EQ(trv::PathActive, 0x20u);
    EXPECT_EQ(trv::PathAuxiliary, 0x40u);
    EXPECT_EQ(trv::PathSelected, 0x80u);
    EXPECT_EQ(trv::PathDashed, 0x100u);
    EXPECT_EQ(trv::PathCutOff, 0x4000u);
    EXPECT_EQ(trv::PathOpen, 0x8000u);
    EXPECT_EQ(trv::PathHighlighted, 0x20000u);
    EXPECT_EQ(trv::PathUserRegmark, 0x80000u);
    EXPECT_EQ(trv::PathPrintedRegmark, 0x200000u);
    EXPECT_EQ(trv::PathPerforated, 0x400000u);
    EXPECT_EQ(trv::PathParity, 0x800000u);
    EXPECT_EQ(trv::NodeMove, 0x4000);
    EXPECT_EQ(trv::NodeLine, 0x2000);
    EXPECT_EQ(trv::NodeCurve, 0x8000);
}

struct DashCase {
    const char* name;
    double up;
    double down;
    bool dashed;
};

class PathDashes : public ::testing::TestWithParam<DashCase> {};

TEST_P(PathDashes, DashedUnlessBothLengthsAreZero)
{
    const auto& c = GetParam();
    cPath p;
    p.setStatus(trv::PathActive);
    p.setDashed(c.up, c.down);
    EXPECT_EQ(p.isStatus(trv::PathDashed), c.dashed);
    EXPECT_TRUE(p.isStatus(trv::PathActive));
    if (c.dashed) {
        EXPECT_TRUE(p.getDashedUpLength() == c.up || std::isnan(c.up));
        EXPECT_TRUE(p.getDashedDownLength() == c.down || std::isnan(c.down));
    } else {
        EXPECT_EQ(p.getDashedUpLength(), 0.0);
        EXPECT_EQ(p.getDashedDownLength(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PathDashes, ::testing::Values(
    DashCase{"both_zero", 0, 0, false},
    DashCase{"up_only", 2, 0, true},
    DashCase{"down_only", 0, 3, true},
    DashCase{"both", 1.5, 4.5, true},
    DashCase{"nan_counts_as_set", std::numeric_limits<double>::quiet_NaN(), 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathDashes, ZeroZeroKeepsEarlierLengths)
{
    cPath p;
    p.setDashed(1, 2);
    p.setDashed(0, 0);
    EXPECT_TRUE(p.isStatus(trv::PathDashed));
    EXPECT_EQ(p.getDashedUpLength(), 1.0);
    EXPECT_EQ(p.getDashedDownLength(), 2.0);
}

class PathColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        path.setFill(red);
        path.setStroke(blue);
    }
    const CMYK_color red{255, 0, 0, 0, true, false};
    const CMYK_color blue{0, 0, 255, 0, true, true};
    const CMYK_color green{0, 255, 0, 0, true, false};
    cPath path;
};

TEST_F(PathColours, HasColorMatchesFillOrStrokeOnAllSixFields)
{
    EXPECT_TRUE(path.isFill());
    EXPECT_TRUE(path.isStroke());
    EXPECT_TRUE(path.hasColor(red));
    EXPECT_TRUE(path.hasColor(blue));
    EXPECT_FALSE(path.hasColor(green));
    CMYK_color blueWithoutContour = blue;
    blueWithoutContour.setContour(false);
    EXPECT_FALSE(path.hasColor(blueWithoutContour));
}

TEST_F(PathColours, HasColorsNeedsFillFirstOrStrokeSecond)
{
    EXPECT_TRUE(path.hasColors(red, green));
    EXPECT_TRUE(path.hasColors(green, blue));
    EXPECT_FALSE(path.hasColors(green, green));
    EXPECT_FALSE(path.hasColors(blue, red)) << "the order of the two colours matters";
}

TEST(PathAttributes, DefaultsOnFirstRequest)
{
    cPath p;
    EXPECT_FALSE(p.hasAttributes());
    const trv::pathAttribute& a = p.getAttributes();
    EXPECT_TRUE(p.hasAttributes());
    EXPECT_EQ(a.getToolPreset(), "");
    EXPECT_EQ(a.getForce(), 0);
    EXPECT_EQ(a.getSpeed(), 0);
    EXPECT_EQ(a.getUpSpeed(), 0);
    EXPECT_EQ(a.getNumLaps(), 0);
    EXPECT_EQ(a.getPen(), 1);
    EXPECT_EQ(a.getPause(), 0);
    EXPECT_EQ(a.getUseEngraving(), 0);
    EXPECT_EQ(a.getEngravingAfterDownTime(), 0);
    EXPECT_EQ(a.getEngravingBeforeUpTime(), 0);
    EXPECT_EQ(a.getPounceUp(), 0.0);
    EXPECT_EQ(a.getPounceDown(), 0.0);
}

TEST(PathAttributes, EqualityWithoutAttributesIsFalseEvenAgainstDefaults)
{
    const cPath p;
    EXPECT_FALSE(p.hasEqualAttributes(trv::pathAttribute()));
}

// Which fields decide equal attributes: the cut settings do, the speeds of
// pen-up moves, pauses and engraving times do not.
struct AttributeCase {
    const char* name;
    void (*change)(trv::pathAttribute&);
    bool stillEqual;
};

class PathAttributeEquality : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(PathAttributeEquality, ComparesCutSettingsOnly)
{
    cPath p;
    p.getAttributes().setToolPreset("Drag knife");
    trv::pathAttribute other = p.getAttributes();
    ASSERT_TRUE(p.hasEqualAttributes(other));
    GetParam().change(other);
    EXPECT_EQ(p.hasEqualAttributes(other), GetParam().stillEqual);
}

INSTANTIATE_TEST_SUITE_P(Fields, PathAttributeEquality, ::testing::Values(
    AttributeCase{"force", [](trv::pathAttribute& a) { a.setForce(1); }, false},
    AttributeCase{"speed", [](trv::pathAttribute& a) { a.setSpeed(1); }, false},
    AttributeCase{"numLaps", [](trv::pathAttribute& a) { a.setNumLaps(2); }, false},
    AttributeCase{"pen", [](trv::pathAttribute& a) { a.setPen(2); }, false},
    AttributeCase{"pounceUp", [](trv::pathAttribute& a) { a.setPounceUp(0.5); }, false},
    AttributeCase{"pounceDown", [](trv::pathAttribute& a) { a.setPounceDown(0.5); }, false},
    AttributeCase{"toolPresetCase", [](trv::pathAttribute& a) { a.setToolPreset("drag knife"); }, false},
    AttributeCase{"upSpeed", [](trv::pathAttribute& a) { a.setUpSpeed(9); }, true},
    AttributeCase{"pause", [](trv::pathAttribute& a) { a.setPause(9); }, true},
    AttributeCase{"useEngraving", [](trv::pathAttribute& a) { a.setUseEngraving(1); }, true},
    AttributeCase{"engravingAfterDown", [](trv::pathAttribute& a) { a.setEngravingAfterDownTime(9); }, true},
    AttributeCase{"engravingBeforeUp", [](trv::pathAttribute& a) { a.setEngravingBeforeUpTime(9); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy owns its own attribute object: neither clearing, destroying nor
// changing one path may reach the other's (the shared-pointer fault gives a
// double release or a change seen through both).
class PathCopyOwnership : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.moveTo(0, 0);
        source.lineTo(10, 0);
        source.getAttributes().setForce(120);
        source.getAttributes().setToolPreset("Vinyl");
    }
    cPath source;
};

TEST_F(PathCopyOwnership, CopyConstructedSurvivesClearOfSource)
{
    cPath copy(source);
    source.clear();
    ASSERT_TRUE(copy.hasAttributes());
    EXPECT_EQ(copy.getAttributes().getForce(), 120);
    EXPECT_EQ(copy.getAttributes().getToolPreset(), "Vinyl");
    EXPECT_EQ(copy.getNodes().size(), 2u);
}

TEST_F(PathCopyOwnership, AssignedCopySurvivesDestructionOfSource)
{
    cPath copy;
    copy.getAttributes().setForce(1); // released on assignment
    {
        cPath temp(source);
        copy = temp;
    }
    ASSERT_TRUE(copy.hasAttributes());
    EXPECT_EQ(copy.getAttributes().getForce(), 120);
}

TEST_F(PathCopyOwnership, ChangingCopyLeavesSourceUnchanged)
{
    cPath copy = source;
    copy.getAttributes().setForce(5);
    copy.getNodes().front().setMoveTo(3, 3);
    EXPECT_EQ(source.getAttributes().getForce(), 120);
    EXPECT_EQ(source.getNodes().front().getPoint(), tvPoint(0, 0));
}

TEST_F(PathCopyOwnership, CopyOfPathWithoutAttributesHasNone)
{
    cPath plain;
    plain.moveTo(1, 1);
    cPath copy(plain);
    EXPECT_FALSE(copy.hasAttributes());
    source = plain;
    EXPECT_FALSE(source.hasAttributes()) << "assignment releases the attributes it owned";
}

TEST_F(PathCopyOwnership, CopyKeepsEveryFieldAndListFlags)
{
    source.setStatus(trv::PathActive | trv::PathDashed);
    source.setFill(CMYK_color(1, 2, 3, 0));
    source.setDashed(2, 3);
    source.setGroupLevel(7);
    source.setCombineLevel(8);
    source.getSubcombinedObjects().push_back(99);
    source.getNodes().getNext(std::prev(source.getNodes().end())); // sets the wrapped flag
    source.calculateRange();

    trv::tvList<cPath> list;
    list.push_back(source);
    const cPath& copy = list.back();
    EXPECT_EQ(copy.getID(), source.getID());
    EXPECT_EQ(copy.getStatus(), source.getStatus());
    EXPECT_EQ(copy.isTouched(), source.isTouched());
    EXPECT_EQ(copy.getFill(), source.getFill());
    EXPECT_EQ(copy.getStroke(), source.getStroke());
    EXPECT_EQ(copy.getRange().min, source.getRange().min);
    EXPECT_EQ(copy.getRange().max, source.getRange().max);
    EXPECT_EQ(copy.getDashedUpLength(), 2.0);
    EXPECT_EQ(copy.getDashedDownLength(), 3.0);
    EXPECT_EQ(copy.getGroupLevel(), 7);
    EXPECT_EQ(copy.getCombineLevel(), 8);
    EXPECT_EQ(copy.getSubcombinedObjects(), source.getSubcombinedObjects());
    EXPECT_TRUE(copy.getNodes().isWrapped());
}

TEST_F(PathCopyOwnership, SelfAssignmentKeepsAttributes)
{
    cPath& alias = source;
    source = alias;
    ASSERT_TRUE(source.hasAttributes());
    EXPECT_EQ(source.getAttributes().getForce(), 120);
}

} // namespace

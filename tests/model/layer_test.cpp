// Colour entries and layer records: what clear and the value comparison
// keep, what a layer owns before and after init, and the stamp that tells
// the document its current layer may have changed.
#include "model/color.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using trv::_color;
using trv::_layer;
using trv::CMYK_color;
using trv::UInt256;

// A document that answers only what a layer's init asks.
class HostStub : public trv::LayerHost {
public:
    bool fitArea = true;
    trv::tvList<trv::cPath> paths;

    trv::tvRange getImageRange() const override { return {}; }
    trv::tvPoint getImageSize() const override { return {}; }
    trv::tvPoint getSegmSize() const override { return {}; }
    trv::tvPoint getTileOverlap() const override { return {}; }
    double getMaxWeedFrameDistance() const override { return 0; }
    double getMountingFrameDistance() const override { return 0; }
    bool isUseMountingFrame() const override { return false; }
    bool getCurrentFitArea() const override { return fitArea; }
    bool isViewUpward() const override { return false; }
    trv::tvList<trv::cPath>& getImagePaths() override { return paths; }
    trv::tvPoint transformPoint(const trv::tvPoint& p, bool, bool) override { return p; }
    trv::tvPoint toDocumentPoint(const trv::tvPoint& p) override { return p; }
};

TEST(Color, ClearZeroesIdFlagsAndComponentsButKeepsTheValuesFlags)
{
    _color c;
    c.setID(8);
    c.setActive(true);
    c.setContour(true);
    c.setCMYK(CMYK_color(10, 20, 30, 40, true, true));
    c.clear();
    EXPECT_EQ(c.getID(), 0);
    EXPECT_FALSE(c.isActive());
    EXPECT_FALSE(c.isContour());
    const CMYK_color v = c.getCMYK();
    EXPECT_EQ(v.c + v.m + v.y + v.k, 0);
    EXPECT_TRUE(v.set) << "the value's own flags are not the entry's";
    EXPECT_TRUE(v.contour);
}

TEST(Color, IsCMYKComparesComponentsOnly)
{
    _color c;
    c.setCMYK(CMYK_color(255, 0, 0, 0, true, false));
    EXPECT_TRUE(c.isCMYK(CMYK_color(255, 0, 0, 0, false, true)));
    EXPECT_FALSE(c.isCMYK(CMYK_color(255, 0, 0, 1)));
    EXPECT_FALSE(c.isCMYK(CMYK_color(254, 0, 0, 0)));
}

TEST(Color, SwitchingAnEntryMovesTheLayerStamp)
{
    _color c;
    const auto before = _color::getLayerStamp();
    c.setActive(true);
    EXPECT_NE(_color::getLayerStamp(), before);
    const auto afterActive = _color::getLayerStamp();
    c.setCMYK(CMYK_color(1, 2, 3, 0));
    EXPECT_EQ(_color::getLayerStamp(), afterActive) << "the value does not decide the layer";
}

TEST(Layer, ConstructedLayerOwnsNothingAndIsFittedAndUnmirrored)
{
    _layer l;
    EXPECT_EQ(l.getWeedlines(), nullptr);
    EXPECT_EQ(l.getTiles(), nullptr);
    EXPECT_TRUE(l.getFitArea());
    EXPECT_FALSE(l.getMirror());
    EXPECT_EQ(l.getRotation(), 0.0);
    // Destroying a layer that was never initialised releases nothing.
}

TEST(Layer, InitTakesTheDocumentsFitAreaAndCreatesItsParts)
{
    HostStub host;
    host.fitArea = false;
    _layer l;
    l.setMirror(true);
    l.setOwnMirror(true);
    l.setRotation(90);
    l.setRegmark(5);
    l.init(UInt256(6), &host);
    EXPECT_EQ(l.getID(), 6);
    EXPECT_EQ(l.getRegmark(), 0);
    EXPECT_FALSE(l.getFitArea());
    EXPECT_FALSE(l.getMirror());
    EXPECT_FALSE(l.hasOwnMirror());
    EXPECT_EQ(l.getRotation(), 0.0);
    ASSERT_NE(l.getWeedlines(), nullptr);
    ASSERT_NE(l.getTiles(), nullptr);
    EXPECT_EQ(l.getTiles()->getTileCount(), 1);
    ASSERT_NE(l.getTiles()->getTileRanges(), nullptr) << "init allocates the tile arrays";
    EXPECT_EQ(l.getWeedlines()->getDocument(), &host);
}

TEST(Layer, MovingKeepsTheOwnedPartsWithTheNewLayer)
{
    HostStub host;
    _layer a;
    a.init(UInt256(3), &host);
    trv::cTiles* tiles = a.getTiles();
    _layer b(std::move(a));
    EXPECT_EQ(b.getTiles(), tiles);
    EXPECT_EQ(a.getTiles(), nullptr);
    EXPECT_EQ(b.getID(), 3);
}

TEST(Layer, ContainsItsColoursBitsOnly)
{
    _layer l;
    l.setID(UInt256(1) | UInt256(4));
    EXPECT_TRUE(l.contains(1));
    EXPECT_TRUE(l.contains(4));
    EXPECT_FALSE(l.contains(2));
    EXPECT_TRUE(l.contains(5));
    const UInt256 high = UInt256(1) << 255;
    l.setID(high);
    EXPECT_TRUE(l.contains(high));
    EXPECT_FALSE(l.contains(1));
}

} // namespace

// Output orientation with the main frame: when the frame shows the design
// upward and rotates by 90 degrees, the current layer's tiles, their maximum
// corner and the free tiles get a quarter turn for the cut and their stored
// values back afterwards; with the view flag off they stay.

#include "app/gui.h"
#include "model/tiles.h"
#include "tests/app/frame_fixture.h"

namespace trv::test {
namespace {

class OutputTiles : public FrameTest {
protected:
    cTrelvic* framedDesign(bool viewUpward)
    {
        writeConfigKeys(std::string("<ViewUpward>") + (viewUpward ? "1" : "0") + "</ViewUpward>\n"
                        "<Rotate90>1</Rotate90>\n");
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        cTrelvic& d = *docs.back();
        d.getImagePaths().emplace_back();
        cPath& p = d.getImagePaths().back();
        for (const tvPoint& q : {tvPoint(0, 0), tvPoint(100, 0), tvPoint(100, 50), tvPoint(0, 50)})
            p.getNodes().empty() ? p.moveToPoint(q) : p.lineToPoint(q);
        p.lineTo(0, 0);
        p.setFill(CMYK_color(255, 0, 0, 0));
        p.calculateRange();
        d.createColorList();
        d.getCurrentLayer();
        d.updateImageRange(false);
        d.setRotation(false, 90, tvPoint(0, 0));

        cTiles* tiles = d.getCurrentLayer()->getTiles();
        tiles->setTileCount(2);
        tiles->getTileRanges()[0] = tvRange(tvPoint(0, 0), tvPoint(100, 50));
        tiles->getTileRanges()[1] = tvRange(tvPoint(100, 0), tvPoint(180, 50));
        tiles->setMaxPoint(tvPoint(180, 50));
        tiles->getFreeTiles().clear();
        tiles->getFreeTiles().push_back(tvRange(tvPoint(10, 20), tvPoint(30, 40)));
        return &d;
    }

    static std::string text(const tvRange& r)
    {
        auto n = [](double v) { return std::to_string(static_cast<long>(std::lround(v))); };
        return n(r.min.x) + "," + n(r.min.y) + " " + n(r.max.x) + "," + n(r.max.y);
    }
    static std::vector<std::string> tileTexts(cTiles* tiles)
    {
        std::vector<std::string> out;
        for (long i = 0; i < tiles->getTileCount(); ++i)
            out.push_back(text(tiles->getTileRanges()[i]));
        for (const tvRange& r : tiles->getFreeTiles())
            out.push_back("free " + text(r));
        const tvPoint m = tiles->getMaxPoint(0);
        out.push_back("max " + text(tvRange(m, m)));
        return out;
    }
};

TEST_F(OutputTiles, UpwardViewTurnsTheTilesForTheCutAndBack)
{
    cTrelvic* d = framedDesign(true);
    ASSERT_NE(d, nullptr);
    cTiles* tiles = d->getCurrentLayer()->getTiles();
    const auto before = tileTexts(tiles);

    d->rotatePathsForOutput();
    EXPECT_EQ(tileTexts(tiles), (std::vector<std::string>{"0,-100 50,0", "0,-180 50,-100", "free 20,-30 40,-10",
                                                           "max 50,0 50,0"}));
    const tvRange out = d->getOutputImageRange();
    // The design turned by 90 degrees for the screen, as the cutter sees it:
    // back along its own axes.
    EXPECT_NEAR(out.min.x, 0, 0.02);
    EXPECT_NEAR(out.min.y, 0, 0.02);
    EXPECT_NEAR(out.max.x, 100, 0.02);
    EXPECT_NEAR(out.max.y, 50, 0.02);
    d->rotatePathsForOutput();
    EXPECT_EQ(tileTexts(tiles)[0], "0,-100 50,0") << "turned once only";

    d->restorePathsRotation();
    EXPECT_EQ(tileTexts(tiles), before);
    EXPECT_EQ(tiles->getTileRanges()[1].max.x, 180.0) << "restored exactly";
}

TEST_F(OutputTiles, TilesStayWithoutTheUpwardView)
{
    cTrelvic* d = framedDesign(false);
    ASSERT_NE(d, nullptr);
    cTiles* tiles = d->getCurrentLayer()->getTiles();
    const auto before = tileTexts(tiles);
    d->rotatePathsForOutput();
    EXPECT_TRUE(d->isRotatedForOutput());
    EXPECT_EQ(tileTexts(tiles), before);
    d->restorePathsRotation();
    EXPECT_EQ(tileTexts(tiles), before);
}

} // namespace
} // namespace trv::test

#pragma once
// A document and a work area for the tile-grid tests: an image range with
// the tile settings, a view of 2 pixels per millimetre with its origin at
// model (0, 0) in a window whose y axis runs down from 4000 (the view's
// lower-left corner), and a drawing that records every line.

#include "model/tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace tiles_test {

using trv::tvPoint;
using trv::tvRange;

class FakeView : public trv::TileView {
public:
    static constexpr double kHeight = 4000;
    static constexpr double kScale = 2;

    long mouseX = 0;
    long mouseY = 0;
    bool showOverlap = true;
    int refreshes = 0;
    std::int64_t split[4] = {-1, -1, -1, -1};

    // As the work area: screen points are view pixels with y up, window
    // points flip y at the lower-left corner.
    tvPoint screenToModel(double x, double y) const override { return {x / kScale, y / kScale}; }
    tvPoint modelToScreen(const tvPoint& p) const override { return {p.x * kScale, p.y * kScale}; }
    double getLowerLeftCorner() const override { return kHeight; }
    void getLastMousePosition(long& x, long& y) const override
    {
        x = mouseX;
        y = mouseY;
    }
    void setSplitLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override
    {
        split[0] = x0;
        split[1] = y0;
        split[2] = x1;
        split[3] = y1;
    }
    void refresh() override { ++refreshes; }
    bool isShowOverlap() const override { return showOverlap; }

    // The screen point of a model point, as the mouse would give it.
    void moveMouseTo(double x, double y)
    {
        const tvPoint w = modelToScreen(tvPoint(x, y));
        mouseX = std::lround(w.x);
        mouseY = std::lround(w.y);
    }
};

class GridHost : public trv::LayerHost {
public:
    tvRange range;
    tvPoint segm{500, 600};
    tvPoint overlap{10, 10};
    double weedFrame = 5;
    double mounting = 0;
    bool useMounting = false;
    bool viewUpward = false;
    bool singleTileDrag = false;
    bool hasView = true;
    FakeView view;
    trv::tvList<trv::cPath> paths;
    // The grid updateImageRange(true) recomputes, as the document's current
    // layer would.
    trv::cTiles* grid = nullptr;
    int rangeUpdates = 0;
    // Image = document shifted by (100, 0), so that mode 2 is visible.
    tvPoint shift{100, 0};
    mutable long inverseCalls = 0;

    tvRange getImageRange() const override { return range; }
    tvPoint getImageSize() const override { return {range.max.x - range.min.x, range.max.y - range.min.y}; }
    // The ranges' margin around the outlines; none unless a test sets it.
    tvPoint outlineMargin{0, 0};
    tvPoint getOutlineMargin() override { return outlineMargin; }
    tvPoint getSegmSize() const override { return segm; }
    tvPoint getTileOverlap() const override { return overlap; }
    double getMaxWeedFrameDistance() const override { return weedFrame; }
    double getMountingFrameDistance() const override { return mounting; }
    bool isUseMountingFrame() const override { return useMounting; }
    bool getCurrentFitArea() const override { return true; }
    bool isViewUpward() const override { return viewUpward; }
    trv::tvList<trv::cPath>& getImagePaths() override { return paths; }
    tvPoint transformPoint(const tvPoint& p, bool, bool) override { return {p.x + shift.x, p.y + shift.y}; }
    tvPoint toDocumentPoint(const tvPoint& p) override
    {
        ++inverseCalls;
        return {p.x - shift.x, p.y - shift.y};
    }
    trv::TileView* getTileView() override { return hasView ? &view : nullptr; }
    bool isSingleTileDrag() const override { return singleTileDrag; }
    void updateImageRange(bool tiles) override
    {
        ++rangeUpdates;
        if (tiles && grid)
            grid->calculateTiles();
    }
};

// Every line drawn, with its pen, in window coordinates.
class RecordingCanvas : public trv::TileCanvas {
public:
    struct Line {
        trv::TilePen pen;
        tvPoint from;
        tvPoint to;
    };
    explicit RecordingCanvas(const FakeView& v) : view(v) {}

    tvPoint toWindow(const tvPoint& p) const override { return view.modelToWindow(p); }
    bool isShowOverlap() const override { return view.showOverlap; }
    void setPen(const trv::TilePen& p) override
    {
        pen = p;
        hasPen = true;
    }
    void strokeLine(const tvPoint& from, const tvPoint& to) override
    {
        EXPECT_TRUE(hasPen) << "a line drawn before any pen was set";
        lines.push_back({pen, from, to});
    }

    // The lines drawn with pen between model points a and b (either way).
    int count(const trv::TilePen& p, const tvPoint& a, const tvPoint& b) const
    {
        const tvPoint wa = view.modelToWindow(a);
        const tvPoint wb = view.modelToWindow(b);
        int n = 0;
        for (const Line& l : lines)
            if (l.pen == p && ((near(l.from, wa) && near(l.to, wb)) || (near(l.from, wb) && near(l.to, wa))))
                ++n;
        return n;
    }
    int count(const trv::TilePen& p) const
    {
        int n = 0;
        for (const Line& l : lines)
            n += l.pen == p ? 1 : 0;
        return n;
    }

    std::vector<Line> lines;

private:
    static bool near(const tvPoint& a, const tvPoint& b)
    {
        return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9;
    }
    const FakeView& view;
    trv::TilePen pen;
    bool hasPen = false;
};

// A grid over a GridHost, laid out over an image from (0, 0).
class GridFixture : public ::testing::Test {
protected:
    GridFixture() : tiles(&host)
    {
        tiles.allocate();
        host.grid = &tiles;
    }

    void layOut(double width, double height)
    {
        host.range = tvRange(tvPoint(0, 0), tvPoint(width, height));
        tiles.calculateTiles();
    }
    tvRange tile(int i) const { return tiles.getTileRanges()[i]; }

    GridHost host;
    trv::cTiles tiles;
};

// Two rows with a gap between them in an image of 200 x 100; tile 1
// starts inside tile 0.
inline void makeOffsetGrid(GridHost& host, trv::cTiles& tiles)
{
    host.range = tvRange(tvPoint(0, 0), tvPoint(200, 100));
    const tvRange grid[] = {
        {{0, 0}, {100, 50}},
        {{90, 0}, {200, 50}},
        {{0, 60}, {50, 100}},
        {{50, 60}, {200, 100}},
    };
    std::copy(std::begin(grid), std::end(grid), tiles.getTileRanges());
    tiles.setTileCount(4);
    tiles.setMaxPoint(tvPoint(200, 100));
}

inline void expectRange(const tvRange& r, double x0, double y0, double x1, double y1)
{
    EXPECT_NEAR(r.min.x, x0, 1e-9);
    EXPECT_NEAR(r.min.y, y0, 1e-9);
    EXPECT_NEAR(r.max.x, x1, 1e-9);
    EXPECT_NEAR(r.max.y, y1, 1e-9);
}

// The pens of the drawing's line styles.
inline const trv::TilePen kBlueDashed{0, 0, 255, 255, true};
inline const trv::TilePen kRedDashed{255, 0, 0, 255, true};
inline const trv::TilePen kBlueSolid{0, 0, 255, 255, false};
inline const trv::TilePen kFaintRed{255, 0, 0, 64, true};

} // namespace tiles_test

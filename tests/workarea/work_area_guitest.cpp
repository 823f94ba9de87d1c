// The work area on a real window: the view fitted to the window, zooming
// and its history, the painted scene of small designs for each render
// method (compared with golden pictures), the scene cache and the job
// preview picture.
//
// Goldens live in tests/fixtures/workarea/; run with
// TRV_UPDATE_GOLDENS=1 to write them again from the current painter.
#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/document/document_fixture.h"
#include "tests/support/golden.h"
#include "workarea/work_area.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

namespace trv::test {
namespace {

CMYK_color rgb(std::int64_t r, std::int64_t g, std::int64_t b)
{
    return CMYK_color(r, g, b, 0, true, false);
}

const CMYK_color kRed = rgb(255, 0, 0);
const CMYK_color kBlue = rgb(0, 0, 255);
const CMYK_color kGreen = rgb(0, 160, 0);

struct Flags final : WorkAreaViewFlags {
    bool wireframe = false;
    bool inner = false;
    bool isShowWireframe() const override { return wireframe; }
    bool isShowInnerpaths() const override { return inner; }
    bool isFreeTiles() const override { return false; }
    bool isShowOverlap() const override { return false; }
};

class WorkArea : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        static bool png = [] {
            wxImage::AddHandler(new wxPNGHandler);
            return true;
        }();
        (void)png;
        writePackage();
        doc = &makeDoc();
        ASSERT_TRUE(doc->init(true));
        frame = new wxFrame(nullptr, wxID_ANY, "work area");
        area = new tvWorkArea(frame, 13040, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, doc);
        area->setViewFlags(&flags);
        frame->SetClientSize(kWidth, kHeight);
        area->SetSize(0, 0, kWidth, kHeight);
    }

    void TearDown() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        DocumentTest::TearDown();
    }

    // A closed polygon through the points (x0, y0, x1, y1, ...), closed back
    // to the first.
    cPath& addPolygon(std::initializer_list<double> xy, const CMYK_color& fill, const CMYK_color& stroke = {},
                      std::int64_t combineLevel = 0)
    {
        doc->getImagePaths().emplace_back();
        cPath& p = doc->getImagePaths().back();
        auto it = xy.begin();
        const double x0 = *it++;
        const double y0 = *it++;
        p.moveTo(x0, y0);
        while (it != xy.end()) {
            const double x = *it++;
            const double y = *it++;
            p.lineTo(x, y);
        }
        p.lineTo(x0, y0);
        if (fill.set)
            p.setFill(fill);
        if (stroke.set)
            p.setStroke(stroke);
        p.setCombineLevel(combineLevel);
        p.calculateRange();
        return p;
    }
    cPath& addRect(double x0, double y0, double x1, double y1, const CMYK_color& fill,
                   const CMYK_color& stroke = {}, std::int64_t combineLevel = 0)
    {
        return addPolygon({x0, y0, x1, y0, x1, y1, x0, y1}, fill, stroke, combineLevel);
    }

    // Colours, layers and ranges as after an import; the view fits.
    void finish(int renderMethod)
    {
        doc->setRenderMethod(renderMethod);
        doc->createColorList();
        doc->markCombinedPaths();
        doc->getCurrentLayer();
        doc->updateImageRange(true);
        area->enableRefresh(true);
        area->zoomToFit();
    }

    // An "O": an outer square and its counter, red, either as a compound
    // object (render method 0) or as combined paths (render method 1).
    void letterO(double x, double y)
    {
        addRect(x, y, x + 40, y + 40, kRed);
        addRect(x + 12, y + 12, x + 28, y + 28, kRed, {}, 2);
    }

    // The window as the paint handler draws it.
    wxImage paint()
    {
        wxBitmap bitmap(kWidth, kHeight, 24);
        {
            wxMemoryDC dc(bitmap);
            area->paintWindow(dc);
        }
        return bitmap.ConvertToImage();
    }

    // Paints through the toolkit alone, then in each number of bands: the
    // same bytes every time.
    template <class Paint>
    void expectBandsGiveTheToolkitsPixels(const Paint& paintWith, std::initializer_list<int> bandCounts)
    {
        area->setPaintBands(0);
        const wxImage toolkit = paintWith();
        for (int bands : bandCounts) {
            area->setPaintBands(bands);
            area->invalidateScene();
            const wxImage banded = paintWith();
            ASSERT_EQ(banded.GetWidth(), toolkit.GetWidth());
            EXPECT_EQ(0, std::memcmp(banded.GetData(), toolkit.GetData(),
                                     static_cast<std::size_t>(toolkit.GetWidth()) * toolkit.GetHeight() * 3))
                << bands << " bands";
        }
        area->setPaintBands(-1);
    }

    // The window pixel of an image point.
    wxColour at(const wxImage& img, double x, double y) const
    {
        const tvPoint w = area->modelToWindow(tvPoint(x, y));
        const int px = static_cast<int>(w.x);
        const int py = static_cast<int>(w.y);
        return wxColour(img.GetRed(px, py), img.GetGreen(px, py), img.GetBlue(px, py));
    }

    static bool near(const wxColour& a, const wxColour& b, int tolerance = 24)
    {
        return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance
               && std::abs(a.Blue() - b.Blue()) <= tolerance;
    }

    // Compares with the golden picture: every channel within a small
    // tolerance, except a few pixels along anti-aliased edges.
    void expectGolden(const wxImage& img, const std::string& name)
    {
        test::expectGolden(img, "workarea/" + name, [&](const wxImage& expected) {
            int off = 0;
            for (int y = 0; y < img.GetHeight(); ++y)
                for (int x = 0; x < img.GetWidth(); ++x) {
                    const wxColour a(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
                    const wxColour b(expected.GetRed(x, y), expected.GetGreen(x, y), expected.GetBlue(x, y));
                    if (!near(a, b, 40))
                        ++off;
                }
            const int allowed = img.GetWidth() * img.GetHeight() / 200; // 0.5 %
            EXPECT_LE(off, allowed) << name << ": " << off << " pixels differ from the golden";
        });
    }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;
    cTrelvic* doc = nullptr;
    wxFrame* frame = nullptr;
    tvWorkArea* area = nullptr;
    Flags flags;
};

// --- View and zoom -------------------------------------------------------------------

TEST_F(WorkArea, FitUsesTheSmallerFactorLessTwoAndAHalfPixels)
{
    addRect(0, 0, 100, 100, kRed);
    finish(0);
    ASSERT_TRUE(area->fitScaleToSize(wxSize(1000, 500)));
    // 497 / width (the image range has a margin of 0.01 on each side).
    const double width = doc->getImageRange().max.x - doc->getImageRange().min.x;
    EXPECT_NEAR(width, 100.02, 1e-9);
    EXPECT_NEAR(area->getScale().x, 497.0 / width, 1e-12);
    EXPECT_NEAR(area->getScale().y, 497.0 / width, 1e-12);
    EXPECT_EQ(area->getLowerLeftCorner(), 497.0);

    // Twice as wide as high in the 200 x 150 window: the width decides.
    doc->getImagePaths().clear();
    addRect(0, 0, 100, 50, kRed);
    finish(0);
    const tvRange r = doc->getImageRange();
    EXPECT_NEAR(area->getScale().x, 197.0 / (r.max.x - r.min.x), 1e-9);
    EXPECT_EQ(area->getLowerLeftCorner(), 147.0);
    // The mouse counts view y from the bottom row.
    area->setLastMousePosition(10, 100);
    long x = 0, y = 0;
    area->getLastMousePosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, kHeight - 1 - 100);
}

TEST_F(WorkArea, FitWithoutPathsChangesNothing)
{
    EXPECT_FALSE(area->fitScale());
    EXPECT_EQ(area->getScale().x, 0.0);
}

TEST_F(WorkArea, DegenerateDesignsGetAFiniteScale)
{
    // A horizontal line: no height, so only the width can set the factor.
    doc->getImagePaths().emplace_back();
    cPath& p = doc->getImagePaths().back();
    p.moveTo(0, 10);
    p.lineTo(50, 10);
    p.setStroke(kBlue);
    p.calculateRange();
    finish(1);
    EXPECT_TRUE(std::isfinite(area->getScale().x));
    EXPECT_TRUE(std::isfinite(area->getScale().y));
    EXPECT_GT(area->getScale().y, 0.0);
    paint(); // draws from finite coordinates only (no assert)
}

TEST_F(WorkArea, ZoomToRectanglesAndBackThroughTheHistory)
{
    addRect(0, 0, 100, 100, kRed);
    finish(0);
    const tvRange whole = area->getViewRange();
    area->zoomPrevious(); // after a fit: nothing to go back to
    EXPECT_TRUE(area->getZoomHistory().empty());

    area->zoomToRect(120, 100, 20, 40); // corners in any order
    ASSERT_EQ(area->getZoomHistory().size(), 1u);
    const tvRange first = area->getViewRange();
    EXPECT_LT(first.max.x - first.min.x, whole.max.x - whole.min.x);
    EXPECT_NEAR(first.min.x, area->screenToModelX(0) , 1e-9);
    area->zoomToRect(10, 10, 50, 50);
    EXPECT_EQ(area->getZoomHistory().size(), 2u);

    area->zoomToRect(10, 10, 10, 80); // no width: ignored
    area->zoomToRect(10, 10, 80, 10); // no height: ignored
    EXPECT_EQ(area->getZoomHistory().size(), 2u);

    area->zoomPrevious();
    EXPECT_EQ(area->getViewRange().min.x, first.min.x);
    EXPECT_EQ(area->getViewRange().max.y, first.max.y);
    area->zoomPrevious();
    EXPECT_TRUE(area->getZoomHistory().empty());
    EXPECT_EQ(area->getViewRange().min.x, whole.min.x);
    EXPECT_EQ(area->getViewRange().max.x, whole.max.x);

    area->zoomToRect(20, 20, 60, 60);
    area->zoomToFit();
    EXPECT_TRUE(area->getZoomHistory().empty());
    EXPECT_EQ(area->getViewRange().max.y, whole.max.y);
    EXPECT_EQ(area->getSelectionFrame()[0], -1);
}

TEST_F(WorkArea, TransformsRoundTripThroughTheView)
{
    addRect(10, 20, 110, 70, kRed);
    finish(0);
    const tvPoint design(60, 45);
    const tvPoint image = doc->transformPoint(design);
    long vx = 0, vy = 0;
    area->modelToScreen(image, vx, vy);
    const tvPoint back = area->screenToDesign(vx, vy);
    const double pixel = 1.0 / area->getScale().x;
    EXPECT_NEAR(back.x, design.x, 2 * pixel);
    EXPECT_NEAR(back.y, design.y, 2 * pixel);
    // The two transforms of the tile view are each other's inverse; the
    // window point is the view point flipped at the lower-left corner.
    const tvPoint s = area->modelToScreen(image);
    const tvPoint m = area->screenToModel(s.x, s.y);
    EXPECT_NEAR(m.x, image.x, 1e-9);
    EXPECT_NEAR(m.y, image.y, 1e-9);
    const tvPoint w = area->modelToWindow(image);
    EXPECT_NEAR(w.y, area->getLowerLeftCorner() - area->modelToScreenY(image.y), 1e-9);
    const tvRange pick = area->getPickRange(vx, vy, 3);
    EXPECT_LT(pick.min.x, image.x);
    EXPECT_GT(pick.max.y, image.y);
}

// --- Painting ----------------------------------------------------------------------------

TEST_F(WorkArea, LetterCountersShowTheBackgroundInEachRenderMethod)
{
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        doc->getImagePaths().clear();
        letterO(0, 0);
        finish(method);
        const wxImage img = paint();
        EXPECT_TRUE(near(at(img, 6, 20), wxColour(255, 0, 0))) << "the letter's body is filled";
        EXPECT_FALSE(near(at(img, 20, 20), wxColour(255, 0, 0))) << "the counter is a hole";
        EXPECT_TRUE(near(at(img, 20, 20), wxColour(0xE0, 0xE0, 0xE0), 40)) << "background shows in the counter";
    }
}

TEST_F(WorkArea, RenderMethodZeroGolden)
{
    letterO(0, 0);
    // A stroke-only open line, a fill-only shape and a dashed outline.
    doc->getImagePaths().emplace_back();
    cPath& open = doc->getImagePaths().back();
    open.moveTo(50, 0);
    open.curveTo(60, 40, 70, -10, 80, 30);
    open.setStroke(kBlue);
    open.calculateRange();
    addRect(50, 32, 80, 40, kGreen);
    addRect(85, 0, 100, 40, {}, kBlue).setDashed(1.0, 2.0);
    finish(0);
    expectGolden(paint(), "render_method_0");
}

TEST_F(WorkArea, RenderMethodOneGroupsSameColourFills)
{
    // A red bar later in the list, behind a green square, joins the
    // letter's even-odd figure: where it overlaps the letter's body the two
    // cancel out. The green square fills alone. A printed mark is not drawn.
    letterO(0, 0);
    addRect(45, 0, 60, 15, kGreen);
    cPath& bar = addRect(35, 30, 60, 36, kRed);
    addRect(65, 0, 100, 40, {}, kBlue).setDashed(3.0, 1.0);
    addRect(70, 5, 80, 15, kBlue).getStatus() |= PathPrintedRegmark;
    finish(1);
    bar.getStatus() |= PathCombined; // as an importer marks a compound fill
    const wxImage img = paint();
    EXPECT_TRUE(near(at(img, 50, 33), wxColour(255, 0, 0)));
    EXPECT_FALSE(near(at(img, 37.5, 33), wxColour(255, 0, 0))) << "the overlap is a hole: one figure";
    EXPECT_TRUE(near(at(img, 6, 20), wxColour(255, 0, 0)));
    EXPECT_TRUE(near(at(img, 50, 7), wxColour(0, 160, 0)));
    EXPECT_FALSE(near(at(img, 75, 10), wxColour(0, 0, 255))) << "printed marks are left out";
    for (const cPath& p : doc->getImagePaths())
        if (!p.isStatus(PathPrintedRegmark)) {
            EXPECT_TRUE(p.isStatus(PathPainted)) << "every drawn path is marked";
        }
    expectGolden(img, "render_method_1");
}

TEST_F(WorkArea, WireframeWeedLinesAndMarksGolden)
{
    letterO(0, 0);
    addRect(50, 0, 100, 40, kBlue).getStatus() |= 0;
    finish(1);
    doc->getImagePaths().back().getStatus() |= PathSelected;
    flags.wireframe = true;
    // A weed line running past the design is held on the image range.
    cPath weed;
    weed.moveTo(-30, 20);
    weed.lineTo(130, 20);
    weed.calculateRange();
    doc->getWeedlines()->getPaths().push_back(weed);
    // One mark used on the layer, one not.
    cSelection* sel = doc->getSelection();
    ASSERT_NE(sel, nullptr);
    for (double x : {2.0, 90.0}) {
        cPath mark;
        mark.moveTo(x, 42);
        mark.lineTo(x + 6, 42);
        mark.lineTo(x + 6, 48);
        mark.lineTo(x, 48);
        mark.lineTo(x, 42);
        mark.calculateRange();
        sel->getRegmarks().push_back(mark);
    }
    sel->setRegmarkUsed(0, true);
    doc->updateImageRange(true);
    area->zoomToFit();
    const wxImage img = paint();
    EXPECT_FALSE(near(at(img, 6, 20), wxColour(255, 0, 0))) << "wireframe fills nothing";
    const tvRange r = doc->getImageRange();
    // The weed line ends on the range's left edge, not beyond it.
    const tvPoint left = area->modelToScreen(tvPoint(r.min.x, 20));
    EXPECT_GT(left.x, -1.0);
    expectGolden(img, "wireframe_weedlines_marks");
}

// The paths drawn in bands on several threads give exactly the pixels of
// the toolkit's own drawing: every render method and the wireframe view,
// with holes, open and dashed outlines, faint and selected paths, curves,
// the outlines of inner paths and of paths with their own attributes, and
// figures that cross band borders or leave the window.
TEST_F(WorkArea, BandedPathsArePixelForPixelTheToolkitsDrawing)
{
    struct Case {
        const char* name;
        int method;
        bool wireframe;
        bool faint;
        bool zoomed;
        bool outlines = false;
    };
    for (const Case c : {Case{"method 0", 0, false, false, false}, Case{"method 1", 1, false, false, false},
                         Case{"method 1 faint", 1, false, true, false}, Case{"wireframe", 1, true, false, false},
                         Case{"method 0 zoomed", 0, false, false, true},
                         Case{"method 1 outlines", 1, false, false, false, true},
                         Case{"wireframe outlines", 1, true, false, true, true}}) {
        SCOPED_TRACE(c.name);
        doc->getImagePaths().clear();
        for (int i = 0; i < 6; ++i)
            letterO(i * 17.0, (i % 3) * 13.0);
        doc->getImagePaths().emplace_back();
        cPath& open = doc->getImagePaths().back();
        open.moveTo(0, 60);
        open.curveTo(30, 100, 60, 20, 110, 70);
        open.setStroke(kBlue);
        open.calculateRange();
        addRect(20, 45, 70, 55, kGreen, kBlue).setDashed(1.0, 0.5);
        addRect(80, 40, 130, 64, {}, kRed).setDashed(2.5, 1.0);
        addPolygon({5, 5, 120, 30, 60, 62}, kGreen).getStatus() |= PathCombined;
        finish(c.method);
        flags.wireframe = c.wireframe;
        flags.inner = c.outlines;
        int n = 0;
        for (cPath& p : doc->getImagePaths()) {
            if (++n % 4 == 0)
                p.getStatus() |= PathSelected;
            if (c.faint && n % 5 == 0)
                p.getStatus() |= PathAuxiliary;
            if (c.outlines && n % 3 == 0)
                p.getStatus() |= PathInner;
            if (c.outlines && n % 5 == 1)
                p.getAttributes();
        }
        if (c.zoomed)
            area->zoomToRect(40, 30, 200, 150);
        expectBandsGiveTheToolkitsPixels([&] { return paint(); }, {-1, 1, 7});
    }
}

// Thin bands give the toolkit's pixels also where the graphics library's
// work depends on the rows it is asked to draw: curved shapes of a zoomed
// view that run out of the window at both sides (their edges are cut at the
// side), dashed outlines whose small loops lie far from most bands, and
// dotted outlines of selected shapes.
TEST_F(WorkArea, ThinBandsKeepDashesAndTheWindowsSides)
{
    constexpr int width = 1200;
    constexpr int height = 800;
    frame->SetClientSize(width, height);
    area->SetSize(0, 0, width, height);
    const auto paintLarge = [&] {
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC dc(bitmap);
            area->paintWindow(dc);
        }
        return bitmap.ConvertToImage();
    };
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        doc->getImagePaths().clear();
        const CMYK_color colours[3] = {kRed, kGreen, kBlue};
        std::uint32_t seed = 12345;
        const auto unit = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / 16777216.0;
        };
        // Star-like shapes with curved and straight sides over 1200 x 600.
        for (int n = 0; n < 200; ++n) {
            const double r = 10.0 + 26.0 * unit();
            const double cx = r + unit() * (1200.0 - 2 * r);
            const double cy = r + unit() * (600.0 - 2 * r);
            const int corners = 4 + static_cast<int>(unit() * 12);
            doc->getImagePaths().emplace_back();
            cPath& p = doc->getImagePaths().back();
            std::vector<tvPoint> v;
            for (int i = 0; i < corners; ++i) {
                const double a = (i + 0.2 + 0.6 * unit()) * 2.0 * M_PI / corners;
                const double radius = r * (0.6 + 0.4 * unit());
                v.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
            }
            p.moveTo(v[0].x, v[0].y);
            for (int i = 1; i <= corners; ++i) {
                const tvPoint a = v[static_cast<std::size_t>(i - 1)];
                const tvPoint b = v[static_cast<std::size_t>(i % corners)];
                if (unit() < 0.5) {
                    p.lineTo(b.x, b.y);
                    continue;
                }
                const double dx = b.x - a.x;
                const double dy = b.y - a.y;
                const double s1 = (unit() - 0.5) * 0.4;
                const double s2 = (unit() - 0.5) * 0.4;
                p.curveTo(a.x + dx / 3 - dy * s1, a.y + dy / 3 + dx * s1, a.x + 2 * dx / 3 - dy * s2,
                          a.y + 2 * dy / 3 + dx * s2, b.x, b.y);
            }
            p.setFill(colours[n % 3]);
            if (n % 13 == 0)
                p.setCombineLevel(2);
            if (n % 7 == 0)
                p.getStatus() |= PathSelected;
            p.calculateRange();
        }
        // Open dashed outlines: tight loops along the top, then a long run
        // down through every band.
        for (int k = 0; k < 3; ++k) {
            doc->getImagePaths().emplace_back();
            cPath& wave = doc->getImagePaths().back();
            const double x = 200.0 + k * 120.0;
            wave.moveTo(x, 370);
            for (int i = 0; i < 8; ++i)
                wave.curveTo(x + i * 6 + 2, 380, x + i * 6 + 6, 340, x + i * 6 + 6, 370);
            wave.lineTo(x + 60, 110);
            wave.setStroke(kBlue);
            wave.calculateRange();
            wave.setDashed(1.0 + k * 0.5, 0.7);
        }
        finish(method == 2 ? 1 : method);
        flags.wireframe = method == 2;
        area->zoomToRect(100, 100, 600, 400);
        expectBandsGiveTheToolkitsPixels(paintLarge, {-1, 24, 100});
    }
}

TEST_F(WorkArea, DisabledRepaintDrawsNothing)
{
    addRect(0, 0, 50, 50, kRed);
    finish(0);
    area->enableRefresh(false);
    frame->Show();
    area->Refresh();
    area->Update();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(area->getSceneRenderCount(), 0u);
}

TEST_F(WorkArea, SceneIsDrawnAgainOnlyWhenWhatItShowsChanged)
{
    letterO(0, 0);
    addRect(50, 0, 90, 40, kBlue);
    finish(1);
    paint();
    ASSERT_EQ(area->getSceneRenderCount(), 1u);
    paint();
    area->setLastMousePosition(30, 40); // the mouse moving: no new scene
    paint();
    EXPECT_EQ(area->getSceneRenderCount(), 1u);

    doc->getImagePaths().back().getStatus() |= PathSelected; // the document changed
    paint();
    EXPECT_EQ(area->getSceneRenderCount(), 2u);
    area->zoomToRect(10, 10, 100, 100); // the view changed
    paint();
    EXPECT_EQ(area->getSceneRenderCount(), 3u);
    doc->getWeedlines()->getPaths().emplace_back();
    doc->getWeedlines()->getPaths().back().moveTo(0, 5);
    doc->getWeedlines()->getPaths().back().lineTo(40, 5);
    paint();
    EXPECT_EQ(area->getSceneRenderCount(), 4u);
    flags.wireframe = true; // a view flag changed
    paint();
    EXPECT_EQ(area->getSceneRenderCount(), 5u);

    // An interior node moved inside the path's range, first and last node
    // kept: the picture used to stay as it was.
    cPath& square = doc->getImagePaths().back();
    const tvRange before = square.getRange();
    auto interior = *std::next(square.getNodes().begin(), 2);
    interior.setPoint(tvPoint(interior.getPoint().x - 10, interior.getPoint().y - 10));
    square.calculateRange();
    ASSERT_EQ(square.getRange().min.x, before.min.x);
    paint();
    EXPECT_EQ(area->getSceneRenderCount(), 6u);
}

// While a preview run of the cut dialog has the tile grid (and the image
// range) replaced, a paint shows the last picture and reads neither; given
// back, the work area reads the grid as it is then.
TEST_F(WorkArea, LentTilesAreNeitherReadNorPainted)
{
    addRect(0, 0, 90, 40, kBlue);
    finish(0);
    cTiles* grid = doc->getCurrentLayer()->getTiles();
    grid->getTileRanges()[0] = tvRange(tvPoint(0, 0), tvPoint(45, 40));
    grid->getTileRanges()[1] = tvRange(tvPoint(45, 0), tvPoint(90, 40));
    grid->getTileStates()[0] = grid->getTileStates()[1] = 0;
    grid->setTileCount(2);
    const wxImage before = paint();
    ASSERT_EQ(area->getSceneRenderCount(), 1u);

    area->setTilesLent(true);
    // What a cut-by-colour run does to the grid meanwhile.
    grid->setTileCount(1);
    grid->getTileRanges()[0] = tvRange(tvPoint(10, 10), tvPoint(20, 20));
    const wxImage during = paint();
    EXPECT_EQ(area->getSceneRenderCount(), 1u);
    EXPECT_EQ(std::memcmp(during.GetData(), before.GetData(), kWidth * kHeight * 3), 0);

    area->setTilesLent(false);
    const wxImage after = paint();
    EXPECT_EQ(area->getSceneRenderCount(), 2u);
    EXPECT_NE(std::memcmp(after.GetData(), before.GetData(), kWidth * kHeight * 3), 0);
}

TEST_F(WorkArea, SelectionFrameIsDrawnOverTheCachedScene)
{
    addRect(0, 0, 100, 100, {}, kBlue);
    finish(0);
    const wxImage plain = paint();
    doc->setToolModeA(SHOW_SELECTION_FRAME);
    area->setSelectionFrame(tvRange(tvPoint(20, 20), tvPoint(80, 80)));
    const wxImage framed = paint();
    EXPECT_EQ(area->getSceneRenderCount(), 2u) << "the tool word is part of the scene";
    const tvPoint corner = area->modelToWindow(tvPoint(50, 20));
    int dark = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (framed.GetRed(static_cast<int>(corner.x) + dx, static_cast<int>(corner.y) + dy) < 180)
                ++dark;
    EXPECT_GT(dark, 0) << "the dashed frame shows";
    (void)plain;
}

// --- Job preview --------------------------------------------------------------------------

TEST_F(WorkArea, JobPreviewIsTheViewInThePictureSizeAndLeavesTheWindowAlone)
{
    addRect(0, 0, 100, 100, kRed);
    finish(0);
    area->zoomToRect(0, 0, 80, 80);
    const tvRange view = area->getViewRange();
    const tvPoint scale = area->getScale();
    const double lowerLeft = area->getLowerLeftCorner();

    const wxImage img = area->renderJobPreview(320, 256);
    ASSERT_TRUE(img.IsOk());
    EXPECT_EQ(img.GetWidth(), 320);
    EXPECT_EQ(img.GetHeight(), 256);
    EXPECT_EQ(area->getViewRange().min.x, view.min.x);
    EXPECT_EQ(area->getViewRange().max.y, view.max.y);
    EXPECT_EQ(area->getZoomHistory().size(), 1u);
    EXPECT_EQ(area->getScale().x, scale.x);
    EXPECT_EQ(area->getScale().y, scale.y);
    EXPECT_EQ(area->getLowerLeftCorner(), lowerLeft);

    // Unzoomed, the square fills 253 x 253 pixels from the lower left.
    area->zoomToFit();
    const wxImage whole = area->renderJobPreview(320, 256);
    const auto red = [&](int x, int y) {
        return whole.GetRed(x, y) > 200 && whole.GetGreen(x, y) < 60 && whole.GetBlue(x, y) < 60;
    };
    EXPECT_TRUE(red(5, 250));
    EXPECT_TRUE(red(245, 10));
    EXPECT_FALSE(red(300, 128)) << "the rest of the picture stays empty";

    EXPECT_FALSE(area->renderJobPreview(0, 256).IsOk()) << "no picture of no size";
}

} // namespace
} // namespace trv::test

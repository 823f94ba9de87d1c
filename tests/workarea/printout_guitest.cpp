// The printout of a design: how many pages a tile grid gives, the scale of
// a page for a set of resolutions, the job sheet's ruled table, and tile
// pages that leave the document as they found it, also when the design
// changed under an open preview.

#include "workarea/printout.h"

#include "model/layer.h"
#include "model/tiles.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/design_shapes.h"
#include "tests/document/document_fixture.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cmath>
#include <string>
#include <vector>

namespace trv::test {
namespace {

// A translation file with the texts prefix + number for 0..last, one of
// them (id) replaced.
std::string languageWith(long id, const std::string& text)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><LanguageName>English</LanguageName>"
                    "<LangCode>en_GB en_US</LangCode><Translation>\n";
    for (long i = 0; i <= 700; ++i)
        s += "<t id=\"" + std::to_string(i) + "\">" + (i == id ? text : "E" + std::to_string(i)) + "</t>\n";
    return s + "</Translation></Language>\n";
}

// A document with the cutter "Alpha" (1200 mm wide) and no overlaps or
// frames; pages drawn at A4 with a screen of 96 dpi and a printer of
// 300 dpi into a picture of the preview's size.
class Printout : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(ZipBuilder()
                        .add("alpha.xml", definitionXml("Alpha", {}, {{"Tool_Up", "PU"}, {"Tool_Down", "PD"},
                                                                      {"Terminator", ";"}},
                                                        plotterXml("A-1")))
                        .write(resDir() / "drivers.pkg"));
    }

    cTrelvic& start(const std::string& label362 = "E362")
    {
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageWith(362, label362));
        writePackage();
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><FirstTime>0</FirstTime>"
                    "<Language>English</Language><MetricsType>0</MetricsType><Manufacturer>Alpha</Manufacturer>"
                    "<UseMountingFrame>0</UseMountingFrame><SegmSizeX>600</SegmSizeX><SegmSizeY>1000</SegmSizeY>"
                    "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY><RollSizeY>1200</RollSizeY>"
                    "</Config>\n");
        doc = &makeDoc();
        EXPECT_TRUE(doc->init(false));
        doc->setUseMountingFrame(false);
        doc->getCurrentLayer();
        return *doc;
    }

    // A red square, its colour in the document's colour list and active,
    // as after an import (a path of no listed colour is never cut).
    void addSquare(double x0, double y0, double x1, double y1)
    {
        addRectangle(*doc, x0, y0, x1, y1, CMYK_color(255, 0, 0, 0, true, false));
        finishImportedDesign(*doc);
    }

    // The current layer's grid: n tiles of 100 x 100 mm along x from 0;
    // the tiles in off get the state bits given.
    void grid(long n, const std::vector<std::pair<long, std::int64_t>>& off = {})
    {
        cTiles* tiles = doc->getCurrentLayer()->getTiles();
        ASSERT_NE(tiles, nullptr);
        if (!tiles->getTileRanges())
            tiles->allocate();
        for (long i = 0; i < n; ++i) {
            tiles->getTileRanges()[i] = tvRange(tvPoint(100.0 * i, 0), tvPoint(100.0 * (i + 1), 100));
            tiles->getTileStates()[i] = 0;
        }
        for (const auto& [i, bits] : off)
            tiles->getTileStates()[i] = bits;
        tiles->setTileCount(n);
    }

    // A printout for the document, prepared as the preview prepares one.
    std::unique_ptr<tvPrintout> prepared(wxDC& dc)
    {
        auto printout = std::make_unique<tvPrintout>("Job", doc);
        printout->setTrelvicClass(doc);
        printout->SetPPIScreen(96, 96);
        printout->SetPPIPrinter(300, 300);
        printout->SetPageSizePixels(2480, 3508);
        printout->SetPaperRectPixels(wxRect(0, 0, 2480, 3508));
        printout->SetPageSizeMM(210, 297);
        printout->SetDC(&dc);
        printout->OnPreparePrinting();
        printout->OnBeginPrinting();
        return printout;
    }

    cTrelvic* doc = nullptr;
};

// A page picture of the preview's size (A4 at 96 dpi).
struct PagePicture {
    wxBitmap bitmap{794, 1123, 24};
    wxMemoryDC dc{bitmap};
    wxImage image()
    {
        dc.SelectObject(wxNullBitmap);
        wxImage picture = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return picture;
    }
};

bool dark(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128;
}

// --- Pagination ---------------------------------------------------------------------------

struct PagesRow {
    const char* name;
    long tiles;
    std::vector<std::pair<long, std::int64_t>> off;
    int pages;
    std::vector<long> listed;
};

const PagesRow kPages[] = {
    {"NoTile", 0, {}, 1, {}},
    {"OneTile", 1, {}, 1, {}},
    {"ThreeTiles", 3, {}, 2, {0, 1, 2}},
    {"FourTiles", 4, {}, 3, {0, 1, 2, 3}},
    {"SevenTiles", 7, {}, 4, {0, 1, 2, 3, 4, 5, 6}},
    // Switched off by the user (the grid derives the excluded bit from the
    // tile's size itself).
    {"AllOff", 3, {{0, TileSelected}, {1, TileSelected}, {2, TileSelected}}, 2, {}},
    {"SomeOff", 5, {{1, TileSelected}}, 3, {0, 2, 3, 4}},
};

class PrintoutPages : public Printout, public ::testing::WithParamInterface<PagesRow> {};

TEST_P(PrintoutPages, ThreeListedTilesAPage)
{
    const PagesRow& row = GetParam();
    start();
    addSquare(0, 0, 700, 100);
    grid(row.tiles, row.off);
    PagePicture page;
    auto printout = prepared(page.dc);
    EXPECT_EQ(printout->getPageCount(), row.pages);
    EXPECT_EQ(printout->getTileList(), row.listed);
    EXPECT_FALSE(printout->HasPage(0));
    EXPECT_TRUE(printout->HasPage(row.pages));
    EXPECT_FALSE(printout->HasPage(row.pages + 1));
    int info[4] = {};
    printout->GetPageInfo(&info[0], &info[1], &info[2], &info[3]);
    EXPECT_EQ(std::vector<int>(info, info + 4), (std::vector<int>{1, row.pages, 1, row.pages}));
    for (int p = 1; p <= row.pages; ++p)
        EXPECT_TRUE(printout->OnPrintPage(p)) << p;
}

INSTANTIATE_TEST_SUITE_P(Tiles, PrintoutPages, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Scale --------------------------------------------------------------------------------

struct ScaleRow {
    const char* name;
    int screen, printer, dcWidth, pageWidth;
    double scale, unitsPerMm;
};

const ScaleRow kScales[] = {
    {"PrinterPage", 96, 300, 2480, 2480, 3.125, 96 / 25.4},
    {"PreviewAtHalf", 96, 300, 1240, 2480, 1.5625, 96 / 25.4},
    {"HighPrinter", 72, 600, 4960, 4960, 600.0f / 72.0f, 600 / (double(600.0f / 72.0f) * 25.4)},
    {"SameResolution", 96, 96, 794, 794, 1.0, 96 / 25.4},
};

class PrintoutScale : public Printout, public ::testing::WithParamInterface<ScaleRow> {};

TEST_P(PrintoutScale, UserScaleAndUnitsPerMillimetre)
{
    const ScaleRow& row = GetParam();
    start();
    addSquare(0, 0, 100, 100);
    wxBitmap bitmap(row.dcWidth, 16);
    wxMemoryDC dc(bitmap);
    tvPrintout printout("Job", doc);
    printout.setTrelvicClass(doc);
    printout.SetPPIScreen(row.screen, row.screen);
    printout.SetPPIPrinter(row.printer, row.printer);
    printout.SetPageSizePixels(row.pageWidth, 16);
    printout.SetDC(&dc);
    printout.OnBeginPrinting();
    double sx = 0;
    double sy = 0;
    dc.GetUserScale(&sx, &sy);
    EXPECT_FLOAT_EQ(static_cast<float>(sx), static_cast<float>(row.scale));
    EXPECT_EQ(sx, sy);
    EXPECT_FLOAT_EQ(static_cast<float>(printout.getUnitsPerMm()), static_cast<float>(row.unitsPerMm));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PrintoutScale, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The job sheet ------------------------------------------------------------------------------

TEST_F(Printout, SheetRulesTenRowsFourMillimetresApart)
{
    start();
    addSquare(0, 0, 100, 50);
    PagePicture page;
    auto printout = prepared(page.dc);
    ASSERT_TRUE(printout->OnPrintPage(1));
    const wxImage image = page.image();
    const double perMm = printout->getUnitsPerMm();
    // The table's lines lie at 16 + 4k mm (the sheet starts 8 mm down and
    // the table 8 mm into it), from 6 mm to the right edge less 5 mm.
    const int middle = image.GetWidth() / 2;
    for (int k = 0; k <= 10; ++k) {
        const int y = static_cast<int>(std::lround((16 + 4 * k) * perMm));
        EXPECT_TRUE(dark(image, middle, y) || dark(image, middle, y - 1) || dark(image, middle, y + 1))
            << "line " << k << " at y " << y;
    }
    const int between = static_cast<int>(std::lround(18 * perMm));
    EXPECT_FALSE(dark(image, image.GetWidth() - 40, between)) << "nothing drawn between the lines at the right";
}

// The rightmost dark pixel of the first row (the date's value) of page 1.
int dateRowEnd(const wxImage& image, double perMm)
{
    int end = -1;
    for (int y = static_cast<int>(16 * perMm) + 2; y < static_cast<int>(20 * perMm) - 1; ++y)
        for (int x = 0; x < image.GetWidth() - static_cast<int>(6 * perMm); ++x)
            if (dark(image, x, y))
                end = std::max(end, x);
    return end;
}

TEST_F(Printout, ValueColumnFollowsTheWidestLabelAlsoTheUnshownOne)
{
    int ends[2] = {};
    for (int i = 0; i < 2; ++i) {
        start(i == 0 ? "E362" : "A cutter label far wider than every other label of the sheet");
        addSquare(0, 0, 100, 50);
        doc->getJobInfo().date = "1.1.2027";
        PagePicture page;
        auto printout = prepared(page.dc);
        ASSERT_TRUE(printout->OnPrintPage(1));
        ends[i] = dateRowEnd(page.image(), printout->getUnitsPerMm());
        docs.clear();
    }
    EXPECT_GT(ends[0], 0);
    EXPECT_GT(ends[1], ends[0] + 100) << "the long text 362 moves the value column";
}

struct FileRow {
    const char* name;
    std::string path;
    std::string shown;
};

const std::string k63 = "/srv/signs/" + std::string(45, 'a') + ".tvpro2"; // 63 characters
const std::string k64 = "/srv/signs/" + std::string(46, 'a') + ".tvpro2";
const std::string kLongName = std::string(70, 'b') + ".svg";

static_assert(sizeof("/srv/signs/") - 1 + 45 + sizeof(".tvpro2") - 1 == 63);

const FileRow kFiles[] = {
    {"SixtyThreeShowWhole", k63, k63},
    {"SixtyFourShowTheName", k64, std::string(46, 'a') + ".tvpro2"},
    {"LongNameIsCut", "/srv/" + kLongName, kLongName.substr(0, 64)},
};

class SheetFile : public ::testing::TestWithParam<FileRow> {};

TEST_P(SheetFile, ShownAsTheSheetShowsIt)
{
    EXPECT_EQ(tvPrintout::shownFileName(GetParam().path), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Paths, SheetFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Tile pages -------------------------------------------------------------------------------

TEST(PrintoutTileGaps, APastTheEdgeTileShowsZeroNeverANegative)
{
    const tvRange image(tvPoint(0, 0), tvPoint(300, 200));
    const auto inside = tvPrintout::tileGaps(tvRange(tvPoint(10, 20), tvPoint(110, 150)), image);
    EXPECT_EQ(inside, (std::array<double, 4>{10, 50, 190, 20}));
    // Reaching past every edge, and stored with its corners swapped.
    const auto past = tvPrintout::tileGaps(tvRange(tvPoint(320, 230), tvPoint(-20, -10)), image);
    EXPECT_EQ(past, (std::array<double, 4>{0, 0, 0, 0}));
}

// A tile page's caption reads what is cut: a 140 x 50 mm design (ranges
// with their margin, as most imports leave them) in tiles of 30 mm across
// it. Each tile's size and its distances to the design's sides add up to
// the design's size; the distances were measured to the margin, and a tile
// of 29.99 mm read a top distance of 20.02 mm.
TEST_F(Printout, TileCaptionAddsUpToTheDesignSize)
{
    start();
    addSquare(0, 0, 140, 50);
    doc->getImagePaths().back().getStatus() &= ~std::uint64_t{PathTightRange};
    doc->setSegmSize(tvPoint(600, 30));
    doc->updateImageRange(true);
    const cTiles* tiles = doc->getCurrentLayer()->getTiles();
    ASSERT_EQ(tiles->getTileCount(), 2);
    PagePicture page;
    auto printout = prepared(page.dc);
    auto number = [](const wxString& text) {
        double v = -1;
        text.BeforeFirst(' ').ToCDouble(&v);
        return v;
    };
    for (long t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        const auto rows = printout->tileCaption(t);
        ASSERT_EQ(rows.size(), 6u);
        const wxString size = rows[1].second;
        const double width = number(size);
        const double height = number(size.AfterFirst('x').Trim(false));
        const double left = number(rows[2].second), top = number(rows[3].second);
        const double right = number(rows[4].second), bottom = number(rows[5].second);
        EXPECT_NEAR(left + width + right, 140.0, 0.005) << size;
        EXPECT_NEAR(bottom + height + top, 50.0, 0.005) << size << ", top " << top << ", bottom " << bottom;
    }
}

TEST_F(Printout, TilePageLeavesATurnedLayerAsItWas)
{
    start();
    addSquare(0, 0, 250, 80);
    addSquare(20, 10, 60, 50);
    doc->getCurrentLayer()->setRotation(90);
    grid(3);
    const std::vector<tvPoint> before = designPoints(*doc);
    PagePicture page;
    auto printout = prepared(page.dc);
    ASSERT_EQ(printout->getPageCount(), 2);
    EXPECT_TRUE(printout->OnPrintPage(2));
    const std::vector<tvPoint> after = designPoints(*doc);
    EXPECT_EQ(after, before);
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 90);
}

// Regression: the preview is modeless; a design opened under it used to
// leave the printout's job on the tile set of a deleted layer and its tile
// list on tiles that no longer existed.
TEST_F(Printout, PagesDrawnAfterTheDesignChangedUseTheDocumentAsItIs)
{
    start();
    addSquare(0, 0, 700, 100);
    grid(7);
    PagePicture page;
    auto printout = prepared(page.dc);
    ASSERT_EQ(printout->getPageCount(), 4);
    doc->clearDocument();
    addSquare(0, 0, 50, 50);
    doc->getCurrentLayer();
    for (int p = 1; p <= 4; ++p)
        EXPECT_TRUE(printout->OnPrintPage(p)) << p;
    grid(1);
    for (int p = 1; p <= 4; ++p)
        EXPECT_TRUE(printout->OnPrintPage(p)) << p;
}

// A design that is a single point has no size to fit into the map.
TEST_F(Printout, SinglePointDesignPrintsItsPages)
{
    start();
    addSquare(5, 5, 5, 5);
    grid(4);
    PagePicture page;
    auto printout = prepared(page.dc);
    for (int p = 1; p <= printout->getPageCount(); ++p)
        EXPECT_TRUE(printout->OnPrintPage(p)) << p;
}

} // namespace
} // namespace trv::test

// The printed pages of a real design, compared with golden pictures: page 1
// (the job sheet with every job field filled) and page 2 (a tile page of a
// four-tile grid), drawn at A4 with a screen of 96 dpi and a printer of
// 300 dpi into a picture of the preview's size.
//
// Goldens live in tests/fixtures/print/; run with TRV_UPDATE_GOLDENS=1 to
// write them again from the current printout.
#include "tests/app/frame_fixture.h"
#include "tests/support/golden.h"

#include "import/design_readers_impl.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "workarea/printout.h"

#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace trv::test {
namespace {

class PrintoutGolden : public FrameTest {
protected:
    // The main frame with the drawing opened as a user opens it, from a
    // folder whose path is long enough that the sheet shows the file's name
    // alone; tiles of at most tileX x tileY mm. Null when the frame did not
    // start or the file did not open.
    cTrelvic* open(const std::string& design, int tileX, int tileY)
    {
        writeDriverPackage("");
        writeConfigKeys("<MetricsType>0</MetricsType><UseMountingFrame>0</UseMountingFrame>"
                        "<Manufacturer>Testa</Manufacturer><PlotterName>Testa T-720</PlotterName>"
                        "<SegmSizeX>" + std::to_string(tileX) + "</SegmSizeX><SegmSizeY>" + std::to_string(tileY)
                        + "</SegmSizeY><TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY>"
                          "<RollSizeY>720</RollSizeY>");
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        gui->SetSize(1200, 900);
        gui->Show();
        cTrelvic& doc = *gui->getDocument();
        doc.setDesignReaders(makeDesignReaders());
        const auto folder = dir() / "designs of the corner bakery, shop window and door, winter 2027";
        std::filesystem::create_directories(folder);
        const auto file = folder / std::filesystem::path(design).filename();
        std::filesystem::copy_file(fixture(design), file);
        return doc.openFile(wxString::FromUTF8(file.string()), false) ? &doc : nullptr;
    }

    struct Page {
        wxImage image;
        int count = 0; // the printout's pages
        double unitsPerMm = 0.0;
        wxRect pageRect;
        std::vector<wxPoint> numbersAt; // where the listed tiles' numbers start on a tile page's map
    };

    // Page n of the printout for the document, as the preview draws it.
    Page page(cTrelvic& doc, int n)
    {
        Page out;
        wxBitmap bitmap(794, 1123, 24);
        {
            wxMemoryDC dc(bitmap);
            tvPrintout printout("Job", &doc);
            printout.setTrelvicClass(&doc);
            printout.SetPPIScreen(96, 96);
            printout.SetPPIPrinter(300, 300);
            printout.SetPageSizePixels(2480, 3508);
            printout.SetPaperRectPixels(wxRect(0, 0, 2480, 3508));
            printout.SetPageSizeMM(210, 297);
            printout.SetDC(&dc);
            printout.OnPreparePrinting();
            printout.OnBeginPrinting();
            out.count = printout.getPageCount();
            EXPECT_TRUE(printout.OnPrintPage(n));
            out.unitsPerMm = printout.getUnitsPerMm();
            out.pageRect = printout.getPageRect();
            const std::size_t first = n > 1 ? static_cast<std::size_t>(n - 2) * 3 : printout.getTileList().size();
            for (std::size_t i = first; i < printout.getTileList().size() && i < first + 3; ++i)
                if (const auto r = printout.tileOnMap(printout.getTileList()[i]))
                    out.numbersAt.emplace_back(static_cast<int>(r->m_x + r->m_width / 2),
                                               static_cast<int>(r->m_y + r->m_height / 2));
        }
        out.image = bitmap.ConvertToImage();
        return out;
    }

    // Where a page's texts are: `masked` is left out of the comparison (a
    // text of another font may also cover the ruled lines it sits on), and
    // each of the `inked` areas must have ink exactly where the golden's has.
    struct TextAreas {
        std::vector<wxRect> masked;
        std::vector<wxRect> inked;
    };

    // Compares with the golden picture. Outside the text areas every
    // channel is within 40 of the golden's, except 0.05 % of the pixels
    // (anti-aliased edges). Texts come out of the machine's fonts, so they
    // are only checked for ink.
    void expectGolden(const wxImage& img, const std::string& name, const TextAreas& text)
    {
        test::expectGolden(img, "print/" + name, [&](const wxImage& expected) {
            const auto inText = [&](int x, int y) {
                return std::any_of(text.masked.begin(), text.masked.end(),
                                   [&](const wxRect& r) { return r.Contains(x, y); });
            };
            int off = 0;
            for (int y = 0; y < img.GetHeight(); ++y)
                for (int x = 0; x < img.GetWidth(); ++x) {
                    if (inText(x, y))
                        continue;
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(img.GetData()[(y * img.GetWidth() + x) * 3 + c]
                                     - expected.GetData()[(y * img.GetWidth() + x) * 3 + c])
                            > 40) {
                            ++off;
                            break;
                        }
                }
            const int allowed = img.GetWidth() * img.GetHeight() / 2000;
            EXPECT_LE(off, allowed) << name << ": " << off << " pixels outside the texts differ from the golden";
            for (const wxRect& r : text.inked)
                EXPECT_EQ(hasInk(img, r), hasInk(expected, r)) << name << ": text area " << r.x << "," << r.y;
        });
    }

    static bool hasInk(const wxImage& img, const wxRect& r)
    {
        for (int y = std::max(0, r.y); y < std::min(img.GetHeight(), r.GetBottom() + 1); ++y)
            for (int x = std::max(0, r.x); x < std::min(img.GetWidth(), r.GetRight() + 1); ++x)
                if (img.GetRed(x, y) < 128 && img.GetGreen(x, y) < 128 && img.GetBlue(x, y) < 128)
                    return true;
        return false;
    }
};

// The pages of layered_drawing.svg (80 x 40 mm) on a grid of tiles of at
// most 45 x 25 mm: four tiles, pages 2 and 3 for them.
TEST_F(PrintoutGolden, JobSheetAndTilePage)
{
    cTrelvic* opened = open("import/svg/layered_drawing.svg", 45, 25);
    ASSERT_NE(opened, nullptr);
    cTrelvic& doc = *opened;
    cTrelvic::JobInfo& info = doc.getJobInfo();
    info.date = "15.12.2026";
    info.customerName = "Corner Bakery";
    info.vinylInfo = "Cast, red 031 and blue 057";
    info.treatment = "Weed, tape, squeegee";
    info.signMaterial = "Shop window, inside";
    info.estimatedTime = "2 h";
    info.misc = "Fit before the market";
    ASSERT_EQ(doc.getCurrentLayer()->getTiles()->getTileCount(), 4);

    const Page sheet = page(doc, 1);
    ASSERT_EQ(sheet.count, 3);
    // The texts of the table: labels and values in its left half, each row
    // between its ruled lines.
    const double perMm = sheet.unitsPerMm;
    const int textLeft = static_cast<int>(6 * perMm) + 2;
    const int textRight = sheet.pageRect.width / 2;
    TextAreas sheetText;
    sheetText.masked.emplace_back(wxPoint(textLeft, static_cast<int>(16 * perMm) - 2),
                                  wxPoint(textRight, static_cast<int>(56 * perMm) + 2));
    for (int k = 0; k < 10; ++k)
        sheetText.inked.emplace_back(wxPoint(textLeft, static_cast<int>(std::ceil((16 + 4 * k) * perMm + 1.5))),
                                     wxPoint(textRight, static_cast<int>(std::floor((20 + 4 * k) * perMm - 1.5))));
    expectGolden(sheet.image, "job_sheet", sheetText);

    const Page tiles = page(doc, 2);
    // The captions under the slots, the map's title and the tiles' numbers
    // on the map.
    const int panelHeight = (tiles.pageRect.height - 15) / 3;
    const int captionTop = 15 + panelHeight + 5;
    const int mapTop = static_cast<int>(30 + panelHeight + 65 * perMm);
    TextAreas tileText;
    tileText.masked = {
        wxRect(0, captionTop + 2, tiles.pageRect.width, static_cast<int>(50 * perMm) - 4),
        wxRect(0, static_cast<int>(mapTop - 10 * perMm) - 2, tiles.pageRect.width, static_cast<int>(6 * perMm)),
    };
    ASSERT_EQ(tiles.numbersAt.size(), 3u);
    for (const wxPoint& at : tiles.numbersAt)
        tileText.masked.emplace_back(at - wxPoint(2, 2),
                                     wxSize(static_cast<int>(8 * perMm), static_cast<int>(6 * perMm)));
    tileText.inked = tileText.masked;
    expectGolden(tiles.image, "tile_page", tileText);
}

} // namespace
} // namespace trv::test

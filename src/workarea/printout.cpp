#include "workarea/printout.h"

#include "cut/cut.h"
#include "document/output_rotation.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tile_outline.h"
#include "model/tiles.h"
#include "workarea/work_area.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/graphics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace trv {

namespace {
constexpr long kTextTile = 254;
constexpr long kTextTileSize = 132;
constexpr long kTextTileGaps = 363; // ..366: left, top, right, bottom
constexpr long kTextTileMap = 367;
constexpr long kTextJobLabels = 270; // ..276, one per job text
constexpr long kTextFile = 360;
constexpr long kTextDesignSize = 113;
constexpr long kTextMaterial = 361;
constexpr long kTextSpareLabel = 362; // measured for the label column, never shown

// Tile states that keep a tile off the pages: switched off, excluded.
constexpr std::int64_t kTileOff = 0x1;
constexpr std::int64_t kTileExcluded = 0x2;

constexpr int kMargin = 15; // logical units around the tile page's parts
constexpr int kSlotGap = 5;

// The smaller of two fitting factors; a quotient that is not a number
// loses. 0 when neither is a finite positive number (a design or tile of no
// size), so that nothing is drawn from it.
double fitFactor(double a, double b)
{
    const double f = std::isnan(a) ? b : std::min(a, b);
    return std::isfinite(f) && f > 0.0 ? f : 0.0;
}

// A font whose letters are `factor` page units per millimetre high. The
// toolkit takes the size in points of 1/72 inch and draws them at the
// screen's resolution, so the size in page units is scaled to points: at
// 96 dpi a 4 mm row then holds its text (taken as points as they stand, the
// text was a third higher than the row).
wxFont pageFont(double unitsPerMm, double factor, int screenPpi)
{
    const double points = unitsPerMm * factor * 72.0 / (screenPpi > 0 ? screenPpi : 72);
    return wxFont(std::max(1, static_cast<int>(points)), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                  wxFONTWEIGHT_NORMAL, false, wxEmptyString);
}

wxGraphicsPen thinPen(wxGraphicsContext* gc, unsigned char alpha)
{
    return gc->CreatePen(wxGraphicsPenInfo(wxColour(16, 16, 16, alpha), 1.0, wxPENSTYLE_SOLID));
}

// A white picture with a graphics context on it; null context when the
// picture cannot be made.
struct PagePicture {
    wxBitmap bitmap;
    wxMemoryDC memory;
    std::unique_ptr<wxGCDC> dc;

    explicit PagePicture(const wxSize& size)
    {
        if (size.x <= 0 || size.y <= 0 || !bitmap.Create(size))
            return;
        memory.SelectObject(bitmap);
        dc = std::make_unique<wxGCDC>(memory);
        dc->SetBackground(*wxWHITE_BRUSH);
        dc->Clear();
    }
    wxGraphicsContext* gc() const { return dc ? dc->GetGraphicsContext() : nullptr; }
    // Ends the drawing and puts the picture on the page.
    void drawOn(wxDC& page, const wxPoint& at)
    {
        dc.reset();
        memory.SelectObject(wxNullBitmap);
        page.DrawBitmap(bitmap, at.x, at.y, true);
    }
};

double textWidth(wxGraphicsContext* gc, const wxString& text)
{
    double width = 0.0;
    double height = 0.0;
    gc->GetTextExtent(text, &width, &height);
    return width;
}
} // namespace

wxString tvPrintout::shownFileName(const wxString& path)
{
    return path.length() < 64 ? path : wxFileName(path).GetFullName().Left(64);
}

std::array<double, 4> tvPrintout::tileGaps(const tvRange& tile, const tvRange& image)
{
    const tvRange n = cTrelvic::normalizeRange(tile);
    const auto gap = [](double v) { return v > 0.0 ? v : 0.0; };
    return {gap(n.min.x - image.min.x), gap(image.max.y - n.max.y), gap(image.max.x - n.max.x),
            gap(n.min.y - image.min.y)};
}

tvPrintout::tvPrintout(const wxString& title, cTrelvic* doc) : wxPrintout(title), document(doc) {}

tvPrintout::~tvPrintout()
{
    job.reset();
    tileList.clear();
}

void tvPrintout::setTrelvicClass(cTrelvic* doc)
{
    document = doc;
    job = std::make_unique<cCut>(doc);
    pageCount = 1;
}

bool tvPrintout::OnBeginDocument(int startPage, int endPage)
{
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

void tvPrintout::OnBeginPrinting()
{
    if (wxDC* dc = GetDC())
        setScale(*dc);
}

void tvPrintout::setScale(wxDC& dc)
{
    int screenX = 0;
    int screenY = 0;
    GetPPIScreen(&screenX, &screenY);
    screenPpi = screenX;
    int printerX = 0;
    int printerY = 0;
    GetPPIPrinter(&printerX, &printerY);
    int dcWidth = 0;
    int dcHeight = 0;
    dc.GetSize(&dcWidth, &dcHeight);
    int pageWidthPixels = 0;
    int pageHeightPixels = 0;
    GetPageSizePixels(&pageWidthPixels, &pageHeightPixels);
    if (screenX > 0 && printerX > 0 && pageWidthPixels > 0) {
        const float ratio = static_cast<float>(printerX) / static_cast<float>(screenX);
        const float scale = ratio * (static_cast<float>(dcWidth) / static_cast<float>(pageWidthPixels));
        dc.SetUserScale(scale, scale);
        const float perMm = static_cast<float>(printerX / (static_cast<double>(ratio) * 25.4));
        unitsPerMmX = perMm;
        unitsPerMmY = perMm;
    }
    pageRect = GetLogicalPageRect();
}

cTiles* tvPrintout::currentTiles() const
{
    if (!document || !document->hasPaths())
        return nullptr;
    return document->getCurrentLayer()->getTiles();
}

void tvPrintout::OnPreparePrinting()
{
    tileList.clear();
    pageCount = 1;
    cTiles* tiles = currentTiles();
    if (!tiles || tiles->getTileCount() <= 1)
        return;
    pageCount = 2;
    int onPage = 0;
    for (long j = 0; j < tiles->getTileCount(); ++j) {
        const std::int64_t state = tiles->getTileStates() ? tiles->getTileStates()[j] : 0;
        if (!(state & (kTileOff | kTileExcluded))) {
            tileList.push_back(j);
            ++onPage;
        }
        if (onPage == 4) {
            ++pageCount;
            onPage = 1;
        }
    }
}

bool tvPrintout::HasPage(int page)
{
    return page >= 1 && page <= pageCount;
}

void tvPrintout::GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage)
{
    *minPage = 1;
    *maxPage = pageCount;
    *fromPage = 1;
    *toPage = pageCount;
}

bool tvPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !document)
        return false;
    if (page == 1) {
        renderJobSheet(*dc);
        return true;
    }
    return renderTilePage(page);
}

// --- Page 1: the job sheet ------------------------------------------------------------------

std::array<std::pair<long, wxString>, 10> tvPrintout::jobSheetRows()
{
    cTrelvic::JobInfo& info = document->getJobInfo();
    const wxString date = info.date.empty() ? wxDateTime::Now().Format() : info.date;
    const wxString shownFile = shownFileName(document->getFileName());
    // The design as cut: the image size holds the ranges' margin.
    const tvPoint size = document->getUnscaledImageSize(true);
    const wxString unit = document->getUnitString();
    // The material the job uses now: settings and tiles read afresh.
    job->loadConfig();
    const double length = job->calculateLength();
    return {{
        {kTextJobLabels, date},
        {kTextJobLabels + 1, info.customerName},
        {kTextJobLabels + 2, info.vinylInfo},
        {kTextJobLabels + 3, info.treatment},
        {kTextJobLabels + 4, info.signMaterial},
        {kTextJobLabels + 5, info.estimatedTime},
        {kTextJobLabels + 6, info.misc},
        {kTextFile, shownFile},
        {kTextDesignSize,
         wxString::Format("%.2f x %.2f %s", document->convertToUnit(size.x), document->convertToUnit(size.y), unit)},
        {kTextMaterial, wxString::Format("%.2f x %.2f %s", document->convertToUnit(length),
                                         document->convertToUnit(document->getRollSize().y), unit)},
    }};
}

void tvPrintout::renderJobSheet(wxDC& dc)
{
    setScale(dc);
    sheetRect = pageRect;
    const int width = pageRect.width;

    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBackgroundMode(wxTRANSPARENT);
    const wxFont font = pageFont(unitsPerMmX, 4.0, screenPpi);
    dc.SetFont(font);

    sheetRect.y = mm(8);
    sheetRect.height = static_cast<int>(sheetRect.height - 8 * unitsPerMmX);
    {
        PagePicture sheet(sheetRect.GetSize());
        wxGraphicsContext* gc = sheet.gc();
        if (gc) {
            gc->SetFont(font, *wxBLACK);
            double widest = 0.0;
            for (long id : {270L, 271L, 272L, 273L, 274L, 275L, 276L, kTextFile, kTextDesignSize, kTextMaterial,
                            kTextSpareLabel})
                widest = std::max(widest, textWidth(gc, document->_TR(id)));
            const double labelX = 7 * unitsPerMmX;
            const double valueX = widest + 11 * unitsPerMmX;

            const std::array<std::pair<long, wxString>, 10> rows = jobSheetRows();
            const double top = 8 * unitsPerMmX;
            const double left = 6 * unitsPerMmX;
            const double right = width - 5 * unitsPerMmX;
            int r = 0;
            for (const auto& [label, value] : rows) {
                gc->DrawText(document->_TR(label), labelX, top + r * unitsPerMmX);
                gc->DrawText(value, valueX, top + r * unitsPerMmX);
                r += 4;
                gc->StrokeLine(left, top + r * unitsPerMmX, right, top + r * unitsPerMmX);
            }
            const double bottom = top + r * unitsPerMmX;
            gc->StrokeLine(left, top, right, top);
            gc->StrokeLine(left, bottom, right, bottom);
            gc->StrokeLine(left, top, left, bottom);
            gc->StrokeLine(right, top, right, bottom);
            sheet.drawOn(dc, sheetRect.GetTopLeft());
        }
    }

    // The design under the table, 5 mm in from the page's edges.
    wxRect area = pageRect;
    const int designTop = static_cast<int>(8 * unitsPerMmX + 64 * unitsPerMmX);
    area.y = designTop;
    area.height -= designTop;
    area.Deflate(mm(5));
    tvWorkArea* workArea = document->getWorkArea();
    if (!workArea)
        return;
    PagePicture design(area.GetSize());
    if (!design.gc())
        return;
    workArea->zoomToFit();
    workArea->drawSceneFitted(design.memory, design.gc(), area.GetSize());
    design.drawOn(dc, area.GetTopLeft());
}

// --- Tile pages ----------------------------------------------------------------------------

tvPrintout::MapGeometry tvPrintout::mapGeometry() const
{
    MapGeometry map;
    map.top = static_cast<int>(kMargin + kMargin + panelHeight + 15 * unitsPerMmX + 50 * unitsPerMmX);
    map.width = pageWidth - kMargin - kMargin;
    map.height = pageHeight - map.top - kMargin;
    const tvPoint whole = document->getUnscaledImageSize(true);
    map.scale = fitFactor(map.width / whole.x, map.height / whole.y);
    return map;
}

bool tvPrintout::renderTilePage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !document)
        return false;
    // The tile ranges and the cutting job see the design in its output
    // orientation; turned back when the page ends, however it ends.
    cOutputRotation rotation(*document);
    dc->Clear();
    // The page's picture in logical units: the page as it prints, at
    // screen size rather than printer pixels.
    PagePicture picture(pageRect.GetSize());
    wxGraphicsContext* gc = picture.gc();
    if (!gc)
        return false;
    gc->SetFont(pageFont(unitsPerMmX, 3.0, screenPpi), *wxBLACK);

    pageWidth = pageRect.width;
    pageHeight = pageRect.height;
    panelWidth = (pageWidth - 30) / 3 - 15;
    panelHeight = (pageHeight - 15) / 3;
    // Measured once a page: the design's size is a walk over every path.
    pageMap = mapGeometry();
    const MapGeometry& map = pageMap;

    const wxString title = document->_TR(kTextTileMap);
    gc->DrawText(title, kMargin + map.width / 2 - textWidth(gc, title) / 2, map.top - 10 * unitsPerMmX);

    const tvPoint size = document->getImageSize();
    if (map.scale > 0.0) {
        gc->SetPen(thinPen(gc, 128));
        gc->DrawRectangle(kMargin + map.width / 2 - size.x * map.scale / 2, map.top, size.x * map.scale,
                          size.y * map.scale);
    }

    const cTiles* tiles = currentTiles();
    const long live = tiles ? tiles->getTileCount() : 0;
    int xOffset = 0;
    const std::size_t first = static_cast<std::size_t>(std::max(0, page - 2)) * 3;
    for (std::size_t i = first; i < tileList.size() && i < first + 3; ++i) {
        // A tile the design lost since the pages were counted gets no slot.
        if (tileList[i] >= live)
            continue;
        drawTileSlot(tileList[i], gc, xOffset, wxPoint(kMargin, kMargin));
        xOffset += panelWidth + kSlotGap;
    }
    picture.drawOn(*dc, wxPoint(0, 0));
    return true;
}

void tvPrintout::drawTileSlot(long tile, wxGraphicsContext* gc, int xOffset, const wxPoint& corner)
{
    const wxPoint at(corner.x + xOffset, corner.y);
    gc->SetPen(thinPen(gc, 64));
    gc->DrawRectangle(at.x, at.y, panelWidth, panelHeight);
    drawTilePaths(tile, gc, wxPoint(at.x, at.y + panelHeight));
    drawTileCaption(tile, gc, wxPoint(at.x, at.y + panelHeight + kSlotGap));

    const std::optional<wxRect2DDouble> onMap = tileOnMap(tile);
    if (!onMap)
        return;
    const auto [x, y, w, h] = std::array<double, 4>{onMap->m_x, onMap->m_y, onMap->m_width, onMap->m_height};
    gc->SetPen(thinPen(gc, 128));
    gc->DrawRectangle(x, y, w, h);
    gc->DrawText(wxString::Format("%d", static_cast<int>(tile + 1)), x + w / 2, y + h / 2);
}

std::optional<wxRect2DDouble> tvPrintout::tileOnMap(long tile) const
{
    const MapGeometry& map = pageMap;
    const cTiles* tiles = currentTiles();
    if (map.scale <= 0.0 || !tiles || !tiles->getTileRanges() || tile < 0 || tile >= tiles->getTileCount())
        return std::nullopt;
    const tvRange r = tiles->getTileRanges()[tile];
    const tvRange image = document->getImageRange();
    const tvPoint size = document->getImageSize();
    const double s = map.scale;
    const double w = (r.max.x - r.min.x) * s;
    const double h = (r.max.y - r.min.y) * s;
    const double x = kMargin + map.width / 2 - size.x * s / 2 + (r.min.x - image.min.x) * s;
    const double y = map.top + size.y * s - (r.min.y - image.min.y) * s - h;
    return wxRect2DDouble(x, y, w, h);
}

void tvPrintout::drawTilePaths(long tile, wxGraphicsContext* gc, const wxPoint& origin)
{
    job->loadConfig();
    job->setOrigin(0.0, 0.0);
    job->setImageScale(document->getImageScale());
    job->setRotationAngle(0.0);
    const tvPoint size = job->getTileSize(static_cast<std::uint64_t>(tile));
    const double k = fitFactor(panelWidth / size.x, panelHeight / size.y);
    if (k <= 0.0)
        return;
    job->createTilePreview(static_cast<std::int32_t>(tile));
    const std::vector<previewPoint>& points = job->getPreviewPaths();
    if (points.empty())
        return;
    wxGraphicsPath path = gc->CreatePath();
    for (const previewPoint& p : points) {
        const double x = origin.x + p.point.x * k;
        const double y = origin.y - p.point.y * k;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (p.point.flags == previewPoint::kPreviewMove)
            path.MoveToPoint(x, y);
        else if (p.point.flags == previewPoint::kPreviewCut)
            path.AddLineToPoint(x, y);
    }
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(wxColour(0, 0, 0, 255), 1.0, wxPENSTYLE_SOLID)));
    gc->StrokePath(path);
}

std::vector<std::pair<wxString, wxString>> tvPrintout::tileCaption(long tile) const
{
    std::vector<std::pair<wxString, wxString>> rows;
    const cTiles* tiles = currentTiles();
    if (!tiles)
        return rows;
    const tvRange r = tiles->getTileRange(static_cast<int>(tile), 0, false, false);
    // The tile and its distances to the design's sides as they are cut:
    // measured to the outlines, not to the image range's margin, so that
    // they add up to the design's size.
    const tvRange image = document->getImageRange();
    const tvPoint margin = document->getOutlineMargin();
    const std::array<double, 4> gaps = tileGaps(r, tileOutlinePart(image, image, margin));

    const wxString unit = document->getUnitString();
    const auto length = [&](double mmValue) { return wxString::Format("%.2f ", document->convertToUnit(mmValue)) + unit; };
    rows.emplace_back(document->_TR(kTextTile) + wxS(":"), wxString::Format("%ld", tile + 1));
    // The size the tile's outlines are cut to: a whole design in one tile
    // reads its own size.
    const tvPoint size = tiles->getTileCutSize(static_cast<int>(tile), image, margin);
    rows.emplace_back(document->_TR(kTextTileSize),
                      wxString::Format("%.2f x %.2f ", document->convertToUnit(size.x), document->convertToUnit(size.y))
                          + unit);
    for (int i = 0; i < 4; ++i)
        rows.emplace_back(document->_TR(kTextTileGaps + i), length(gaps[i]));
    return rows;
}

void tvPrintout::drawTileCaption(long tile, wxGraphicsContext* gc, const wxPoint& corner)
{
    gc->SetPen(*wxBLACK_PEN);
    gc->DrawRectangle(corner.x, corner.y, panelWidth, 50 * unitsPerMmX);
    const std::vector<std::pair<wxString, wxString>> rows = tileCaption(tile);
    if (rows.empty())
        return;

    double widest = textWidth(gc, rows.front().first);
    for (long id : {kTextTileSize, kTextTileGaps, kTextTileGaps + 1, kTextTileGaps + 2, kTextTileGaps + 3})
        widest = std::max(widest, textWidth(gc, document->_TR(id)));
    const int column = static_cast<int>(static_cast<int>(widest) + 2 * unitsPerMmX);

    double y = corner.y + 2;
    for (const auto& [label, value] : rows) {
        gc->DrawText(label, corner.x + 2, y);
        gc->DrawText(value, corner.x + 2 + column, y);
        y += 5 * unitsPerMmX;
    }
}

} // namespace trv

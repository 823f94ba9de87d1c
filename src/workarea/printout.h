#pragma once
// trv::tvPrintout: the design on paper, as the toolkit's printing framework
// (preview and printer) asks for it page by page. Page 1 is the job sheet:
// a ruled table of the job information, the file, the design's size and the
// material the cut uses, with the whole design drawn under it. When the
// current layer has more than one tile, the following pages show the tiles
// three to a page: the lines the cutter cuts for the tile, a caption with
// its number, size and distances to the design's edges, and a map of the
// design on which the page's tiles are marked with their numbers.
//
// Units: after the scale is set every length on a page is a logical unit of
// the page DC, which lays the page out in screen pixels at its real size;
// getUnitsPerMm() logical units make one millimetre.
//
// Every page works from the document as it is when the page is drawn (the
// preview is modeless, so the design may change under it): the job settings
// and tiles are read again before each use, and a listed tile that is no
// longer a live tile of the current layer gets no slot. A page's picture is
// the size of the logical page; one that cannot be made ends that page with
// nothing drawn (false), the document as it was.
//
// Main thread only, inside the toolkit's print and preview loops.

#include "model/range.h"

#include <wx/geometry.h>
#include <wx/print.h>

#include <array>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxGraphicsContext;

namespace trv {

class cCut;
class cTiles;
class cTrelvic;

class tvPrintout : public wxPrintout {
public:
    // document is not owned; setTrelvicClass must follow before the
    // printout goes to the framework.
    tvPrintout(const wxString& title, cTrelvic* document);
    ~tvPrintout() override;
    tvPrintout(const tvPrintout&) = delete;
    tvPrintout& operator=(const tvPrintout&) = delete;

    // Stores the document, gives the printout a new cutting job for it and
    // sets the page count to 1.
    void setTrelvicClass(cTrelvic* document);

    bool OnBeginDocument(int startPage, int endPage) override;
    void OnBeginPrinting() override;
    // The tile list and the page count.
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override;

    // The file as the job sheet shows it: the whole path when it has fewer
    // than 64 characters, else the file's name with its extension, cut
    // after 64 characters.
    static wxString shownFileName(const wxString& path);
    // The distances (mm) of a tile to the edges of the design, in the order
    // left (min x), top (max y), right (max x), bottom (min y); a tile
    // reaching past an edge has 0 there, never a negative distance.
    static std::array<double, 4> tileGaps(const tvRange& tile, const tvRange& image);
    // The caption under a tile's picture on a tile page, label and value a
    // row: the tile's number, the size its outlines are cut to, and its
    // distances to the design's outlines (left, top, right, bottom), in the
    // document's unit. Empty without a tile grid.
    std::vector<std::pair<wxString, wxString>> tileCaption(long tile) const;

    int getPageCount() const { return pageCount; }
    // The tiles the tile pages show, three per page, in page order.
    const std::vector<long>& getTileList() const { return tileList; }
    double getUnitsPerMm() const { return unitsPerMmX; }
    wxRect getPageRect() const { return pageRect; }

    // Page 1 into the given DC.
    void renderJobSheet(wxDC& dc);
    // The job sheet's table as it prints: text number of each label and the
    // value beside it, top row first. Runs the printout's job to measure the
    // material.
    std::array<std::pair<long, wxString>, 10> jobSheetRows();
    // Tile page `page` (2 or more) into the printout's DC; false when its
    // picture cannot be made.
    bool renderTilePage(int page);
    // Where a tile is marked on the map of the tile page drawn last (logical
    // units); none when there is no map or no such tile.
    std::optional<wxRect2DDouble> tileOnMap(long tile) const;

private:
    // The map of the design on a tile page (logical units).
    struct MapGeometry {
        int top = 0;
        int width = 0;
        int height = 0;
        double scale = 0.0; // logical units per mm of the design; 0: none
    };

    // Sets the DC's user scale and the units per millimetre, then takes the
    // logical page rectangle.
    void setScale(wxDC& dc);
    MapGeometry mapGeometry() const;
    // The current layer's tiles; null when there are none.
    cTiles* currentTiles() const;
    void drawTileSlot(long tile, wxGraphicsContext* gc, int xOffset, const wxPoint& corner);
    void drawTilePaths(long tile, wxGraphicsContext* gc, const wxPoint& origin);
    void drawTileCaption(long tile, wxGraphicsContext* gc, const wxPoint& corner);
    int mm(double millimetres) const { return static_cast<int>(unitsPerMmX * millimetres); }

    cTrelvic* document;
    wxRect pageRect;
    wxRect sheetRect;
    int pageCount = 1;
    std::unique_ptr<cCut> job;
    int pageWidth = 0;
    int pageHeight = 0;
    int panelWidth = 0;
    int panelHeight = 0;
    std::vector<long> tileList;
    MapGeometry pageMap; // of the tile page being drawn (or drawn last)
    double unitsPerMmX = 0.0;
    double unitsPerMmY = 0.0;
    int screenPpi = 72;
};

} // namespace trv

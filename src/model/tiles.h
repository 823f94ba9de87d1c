#pragma once
// trv::cTiles: the tile grid of one layer. A design larger than the segment
// the cutter handles at once is cut in tiles: rectangles in image
// coordinates (millimetres) that together cover the image range, stored row
// by row (rows in increasing y, tiles of a row in increasing x), with a state
// word per tile (TileSelected, TileExcluded), a saved copy of the grid, and
// the user-drawn free tiles.
//
// tiles.cpp holds the grid and its computation, tile_editing.cpp what the
// work area's mouse does with it, tile_drawing.cpp how it is painted.
//
// Owned by its layer (_layer::init constructs it and calls allocate; the
// layer's destruction calls release). Capacity: 1024 entries; every
// operation that adds tiles refuses to reach 1024, so at most 1023 are live.
// Every index taken from outside (a mouse position, a file, a caller) is
// checked against the live tiles; a bad one changes nothing.
// Main thread only; the cutting job's worker reads ranges and states while
// the main thread waits.

#include "model/layer.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"
#include "model/range.h"
#include "model/tile_view.h"

#include <cstdint>
#include <memory>

namespace trv {

// Bits of a tile's state word.
enum TileState : std::int64_t {
    TileSelected = 0x1, // switched off by the user: the tile is not cut
    TileExcluded = 0x2, // larger than the segment: cannot be cut
};

// Why the last computation could not lay out a grid.
enum class GridRefusal {
    None,
    TooManyTiles,     // more than 1023 tiles would be needed
    SegmentTooSmall,  // the overlaps and frame margins leave no room in a segment
    NegativeOverlap,  // a tile overlap below 0 (or not a number)
};

class TileIndex;

class cTiles {
public:
    static constexpr int kCapacity = 1024;
    // Two coordinates are equal when they differ by less than this.
    static constexpr double kTolerance = 0.001;
    // Text numbers the main frame shows for a refused grid
    // (takeRefusalNotice): TooManyTiles and SegmentTooSmall.
    static constexpr long TEXT_TOO_MANY_TILES = 551;
    static constexpr long TEXT_SEGMENT_TOO_SMALL = 552;
    static constexpr long TEXT_NEGATIVE_OVERLAP = 1207;
    // The text number that tells a refusal, wherever it is told (the
    // tiling dialog, the notice after a recomputation, the frame's check
    // before a cut, the cut itself); 0 for GridRefusal::None.
    static long refusalText(GridRefusal why);
    // A segment of kMinSegment mm or less takes no tile the cut would send.
    static constexpr double kMinSegment = 1.0;
    static bool isCuttableSegment(double mm) { return mm > kMinSegment; }

    // Hit codes of hitTest.
    enum HitCode {
        HitNothing = -1,
        HitImageTop = -2,
        HitImageRight = -3,
        HitImageLeft = -4,
        HitImageBottom = -5,
        HitLowerBorder = 0,   // a tile's lower border
        HitRightBorder = 1,   // the vertical border at a tile's right side
        HitUpperBorder = 2,   // a tile's upper border where the next row does not start there
        HitOverlapEdge = 3,   // a tile's own right edge inside the next tile of its row
    };
    // Line styles of drawBorderLine.
    enum BorderStyle {
        BorderTile = 0,     // blue dashed: tile borders, the grid's left and upper edge
        BorderIrregular = 1, // red dashed: irregular borders, crosses over excluded tiles
        BorderSelected = 2, // blue solid: crosses over switched-off tiles
        BorderOverlap = 4,  // faint red dashed: overlap guides, only when shown
    };

    // doc is not owned and outlives the grid. One tile, arrays not yet
    // allocated (allocate), no free tiles.
    explicit cTiles(LayerHost* doc);
    ~cTiles();
    cTiles(const cTiles&) = delete;
    cTiles& operator=(const cTiles&) = delete;

    // Allocates the live and saved range and state arrays at full capacity,
    // states 0, ranges all zero. Returns 0. Calling it again starts afresh.
    long allocate();
    // Frees the arrays; returns 0. Until the next allocate the grid has no
    // tiles to give (getTileRanges is null, getTileRange gives zeros) and
    // every operation changes nothing.
    long release();

    long getTileCount() const { return count; }
    // Callers that fill the arrays themselves (sign modules, the document
    // reader) set the count; it is clamped to 0..kCapacity - 1. The grid is
    // then theirs (no longer refused) and its excluded bits are brought up
    // to date from the ranges below the count; a caller that writes ranges
    // after setting the count calls updateExcludedStates itself.
    void setTileCount(long n);
    // The live arrays (kCapacity entries); the caller may write entries
    // below the count. Null when not allocated.
    tvRange* getTileRanges() { return ranges.get(); }
    const tvRange* getTileRanges() const { return ranges.get(); }
    std::int64_t* getTileStates() { return states.get(); }
    const std::int64_t* getTileStates() const { return states.get(); }
    // The user-drawn free tiles, image coordinates.
    tvList<tvRange>& getFreeTiles() { return freeTiles; }
    const tvList<tvRange>& getFreeTiles() const { return freeTiles; }

    // Mode 0 or 1: the grid's maximum corner as stored; mode 2: the same in
    // document coordinates (the document's inverse transform); any other
    // mode: (0, 0).
    tvPoint getMaxPoint(int mode) const;
    void setMaxPoint(const tvPoint& p) { maxPoint = p; }

    // The last computation found that the design's height fits the segment
    // but not once the weed-frame margins are taken off.
    bool isWeedFrameMargin() const { return weedFrameMargin; }
    // The last computation could not lay out a grid: either more than 1023
    // tiles would be needed or the segment is too small for its overlaps and
    // frames. The grid is then one excluded tile over the whole image range,
    // so that nothing stale is ever cut. The grid shows no message.
    bool isGridRefused() const { return refusal != GridRefusal::None; }
    GridRefusal getGridRefusal() const { return refusal; }
    // The reason of a refusal the user has not been told about yet, once:
    // the main frame calls it after each recomputation and shows the text
    // for a reason other than None. The same refusal again raises it only
    // after a grid was laid out (or set) in between; another reason raises
    // it at once.
    GridRefusal takeRefusalNotice();

    // Tile i in a coordinate mode: 0 as stored; 1 the output orientation
    // (turned by -90 degrees when viewUpward and not rotate90, as the cut
    // job sends it); 2 both corners in document coordinates. A zero range
    // for any other mode, an index outside the live tiles or no arrays.
    tvRange getTileRange(int i, int mode, bool viewUpward, bool rotate90) const;
    // A range of the work area (a tile, a free tile) in the output
    // orientation of mode 1.
    static tvRange toOutputOrientation(const tvRange& r, bool viewUpward, bool rotate90);

    // Recomputes the grid over the document's image range from the segment
    // size, the weed-frame and mounting-frame margins and the overlaps (see
    // tiles.cpp). Columns, rows and borders follow the design's outlines
    // (the image range less getOutlineMargin); the outer tiles reach to the
    // image range. An image narrower or lower than kTolerance leaves the grid
    // as it was. Free tiles and the saved copy are left alone. Clears every
    // state, then marks the tiles too large for the segment.
    void calculateTiles();

    // The tile settings a grid is laid out with (mm; the two distances as
    // config.xml holds them).
    struct GridSettings {
        tvPoint segment;
        tvPoint overlap;
        double weedFrameDistance = 0.0;
        double mountingFrameDistance = 0.0;
        bool useMountingFrame = false;
    };
    // Why calculateTiles would refuse a grid with these settings for host's
    // design as it is now (GridRefusal::None: it lays one out). No grid
    // changes; for the dialogs where the settings are typed, so that a grid
    // no cut could take is refused there. A negative overlap is refused
    // with or without a design.
    static GridRefusal refusalFor(LayerHost& host, const GridSettings& settings);

    // Makes the refused grid: one excluded tile over the whole (normalised)
    // range, isGridRefused true. For a layout this grid cannot hold.
    void refuseGrid(const tvRange& imageRange, GridRefusal why = GridRefusal::TooManyTiles);

    // Brings the excluded bit of every tile up to date: a tile whose size,
    // with its overlaps and frames where the grid has neighbours, exceeds
    // the segment (rounded to 0.1 mm; axes exchanged when viewed upward)
    // gains TileExcluded and loses TileSelected; the others lose
    // TileExcluded. Every operation of the grid that changes ranges calls
    // it; the cut calls it before it reads the states, so that no oversized
    // tile is ever cut, whether or not the grid was painted. A refused grid
    // stays excluded.
    void updateExcludedStates();

    // --- Overlaps of tile i (mm; 0 for an index outside the live tiles) ---
    // Per side: the tile overlap of that axis, 0 on the image range's edges
    // (the image range taken in the frame the tiles are held in: turned with
    // them while they are turned for output).
    double getOverlapMinX(int i) const;
    double getOverlapMaxX(int i) const;
    double getOverlapMinY(int i) const;
    double getOverlapMaxY(int i) const;
    // Both sides, 0 for a tile on the image's right (upper) edge, plus both
    // mounting-frame margins when the mounting frame is used.
    double getOverlapX(int i) const;
    double getOverlapY(int i) const;
    // The size tile i's outlines are cut to, as stored (mode 0): the tile
    // less the image range's margin on the sides it shares with the image
    // (tileOutlinePart; image and margin as outlineMargin gives them), with
    // both overlaps. A whole design in one tile reads its own size.
    tvPoint getTileCutSize(int i, const tvRange& image, const tvPoint& margin) const;
    // The overlaps on the four sides of tile i as the cut sends it (the
    // range getTileRange gives in mode 1): min.x is the overlap added on its
    // min-x side, and so on; 0 on a side that lies on the image range's edge
    // in that same frame. A design in one tile has none in any view.
    tvRange getOutputOverlaps(int i, bool viewUpward, bool rotate90) const;
    // The document's image range in the frame the tile ranges are held in:
    // quarter-turned like them while they are turned for output.
    tvRange getHeldImageRange() const;
    bool isTurnedForOutput() const { return turnedForOutput; }

    // --- Grid queries -------------------------------------------------------
    // Consecutive pairs of tiles that share their min y (min x).
    int countSameRowPairs() const;
    int countSameColumnPairs() const;
    // The first tile of the following row when that row does not start at
    // tile i's upper border; else 0 (also for a bad index).
    int findOffsetRow(int i) const;
    // The same along x: the next tile that neither shares tile i's min x
    // nor starts at its max x; else 0.
    int findOffsetNext(int i) const;
    // Whether some tile from k on ends at tile r's max x before one reaches
    // past it. False when r is the last tile or k is 0.
    bool hasAlignedBorder(int k, int r) const;

    // --- Changes ------------------------------------------------------------
    // Cuts the row that starts at tile i at height y: the old tiles keep the
    // lower part, a new row with the same column borders takes y up to the
    // row's old top. False (nothing changed) when the grid would reach
    // kCapacity tiles or i is not a live tile.
    bool splitRow(int i, double y);
    // Cuts tile i at x: the tile keeps the left part, a new tile after it
    // takes the rest up to the next tile of the row (or the grid's maximum x
    // for the last one). False (nothing changed) at capacity or for an index
    // that is not a live tile.
    bool splitTile(int i, double x);
    // Removes tiles narrower or lower than kTolerance while more than two
    // tiles are left.
    void removeEmptyTiles();
    // Merges tile i with the next tile of its row. False for an index
    // without a next tile.
    bool mergeWithNext(int i);
    // Merges the row that starts at tile i with the row above it. False,
    // nothing changed, when the two rows have different numbers of tiles or
    // i is not a live tile.
    bool mergeRow(int i);

    // --- Saved copies -------------------------------------------------------
    // The cut brackets its work with these: saveTiles keeps the grid, drops
    // the free tiles and lets the document recompute the image range with
    // tiles; restoreTiles puts the kept grid back (once per save), and the
    // user's free tiles with it.
    void saveTiles();
    void restoreTiles();
    // Output orientation brackets its rotation with these.
    void saveFreeTiles();
    void restoreFreeTiles();
    // While the output orientation holds the tiles quarter-turned (upward
    // view on a cutter with turned axes), their width and height are
    // already exchanged against the media.
    void setTurnedForOutput(bool on) { turnedForOutput = on; }

    // --- Selection (switched-off tiles); excluded tiles never change ------
    bool areAllSelected() const;
    void selectAll();
    void selectNone();

    // Whether path belongs to tile (image coordinates): its range meets the
    // tile and at least 999 of the samples t = 0, 0.001, ... below 0.999 of
    // the segment that ends at its first node, taken back to document
    // coordinates, lie in the tile. When the segment's control points
    // already lie inside the tile (or all apart from it) every sample does
    // (none does), and the samples are not taken. False for a path without
    // nodes.
    bool isPathInTile(tvList<cPath>::const_iterator path, const tvRange& tile) const;

    // --- Editing with the mouse (tile_editing.cpp) --------------------------
    // Window positions in pixels; without a window (LayerHost::getTileView)
    // nothing is found or changed.
    // The border under the window point (HitCode); the image edges first.
    int hitTest(long x, long y, int radius) const;
    // The first tile under the point: *index (-1 for none) and 1 or 2 (2:
    // mode 2, the next row does not start at its top; other modes, it
    // reaches into the next tile). Mode 0 tests nothing; 0 when none.
    int getTileAt(long x, long y, int* index, int mode, int radius) const;
    // Switches the first tile containing the point: toggle flips the
    // selected bit, else select sets or clears it. Excluded tiles stay.
    void toggleTileAt(long x, long y, bool select, bool toggle);
    // Moves the border right of tile i (vertical) or above the row from
    // tile i (horizontal) to the window point; the neighbours follow unless
    // one tile alone is dragged (LayerHost::isSingleTileDrag).
    void moveTileBorder(int i, long x, long y, bool vertical);
    // Sets the work area's split line for a drag at v (image x for a
    // vertical border, y for a horizontal one); a blocked drag shows none.
    void updateSplitLine(int i, bool vertical, double v);
    // The tile of the rest of tile i's row or of the following row whose
    // max x equals x; -1 when none.
    int findNextRowTile(int i, double x) const;
    // Follows tile i's right border down through the rows.
    int findPrevRowTile(int i) const;
    // The first tile of tile i's row.
    int getRowStart(int i) const;
    // True when tiles i and i + 1 merged still fit the segment length.
    bool isNarrowGap(int i) const;
    // The drag that started on a border: getTileAt's result, read by
    // updateSplitLine.
    int getDragMode() const { return dragMode; }
    void setDragMode(int mode) { dragMode = mode; }
    // A free-tile drag, at the window's last mouse position: begin on press,
    // update while dragging, add on release (drags of 2 mm or less both ways
    // add nothing); remove takes the first free tile near the mouse and asks
    // for a repaint.
    void beginFreeTile();
    void updateFreeTile();
    void addFreeTile();
    void removeFreeTileAt();
    tvPoint getDragStart() const { return dragStart; }
    tvPoint getDragEnd() const { return dragEnd; }

    // --- Drawing (tile_drawing.cpp) -----------------------------------------
    // The grid: its left and upper edge, every tile's borders and guides,
    // then the states (updateExcludedStates and the crosses).
    void draw(TileCanvas& gc);
    // The free tiles (instead of the grid in free-tile mode).
    void drawFreeTiles(TileCanvas& gc) const;
    // The rectangle of a free-tile drag.
    void drawDragFrame(TileCanvas& gc) const;
    // One tile's borders and overlap guides.
    void drawTile(int i, TileCanvas& gc) const;
    void drawTileStates(TileCanvas& gc);
    // One segment in image coordinates, not drawn when it misses the image
    // range, nor for BorderOverlap when the guides are hidden.
    void drawBorderLine(int style, TileCanvas& gc, const tvPoint& p1, const tvPoint& p2) const;

    LayerHost* getDocument() const { return doc; }

private:
    friend class TileIndex;

    // The grid's step along x and y for the outlines' size outlines and how
    // many columns and rows it takes; refusal says why there is none.
    struct Layout {
        double tx = 0.0;
        double ty = 0.0;
        double cols = 0.0;
        double rows = 0.0;
        GridRefusal refusal = GridRefusal::None;
    };
    static Layout layoutFor(const tvPoint& outlines, const GridSettings& settings, bool viewUpward);
    // An overlap of 0 or more on both axes (NaN is none).
    static bool isUsableOverlap(const tvPoint& ov) { return ov.x >= 0.0 && ov.y >= 0.0; }

    // What decides tile r's border segments: whether the next tile of its
    // row overlaps it, the offset next row k and whether a tile from k on
    // ends at r's right edge.
    struct Links {
        bool nextOverlaps = false;
        int k = 0;
        bool aligned = false;
    };
    // One border segment of a tile: its hit code and its line style.
    struct Segment {
        tvPoint p1;
        tvPoint p2;
        int hitCode;
        int style;
        bool vertical;
    };
    static constexpr int kMaxSegments = 4;

    bool isLive(int i) const { return ranges && i >= 0 && i < count; }
    // splitRow and splitTile without the state update (the grid
    // computation updates once at its end).
    bool insertRow(int i, double y);
    bool insertTile(int i, double x);
    // Tile sides and the maximum corner that lie on the outlines' edges are
    // moved out to the image range's (the grid computation's last step).
    void reachImageEdges(const tvRange& outlines, const tvRange& image);
    // From the grid's own scans, or from index during a pass over all tiles.
    Links linksOf(int r, const TileIndex* index = nullptr) const;
    // Tile r's border segments in hit-test and drawing order; returns their
    // number.
    int segmentsOf(int r, const Links& links, Segment out[kMaxSegments]) const;
    void drawSegment(const Segment& s, TileCanvas& gc, const tvRange& imageRange) const;
    void drawLine(int style, TileCanvas& gc, const tvPoint& p1, const tvPoint& p2, const tvRange& imageRange) const;
    // The square of radius pixels around a window point, in image
    // coordinates; false without a window.
    bool pickRange(long x, long y, int radius, tvRange& out) const;
    bool lastMousePoint(tvPoint& out) const;
    void removeTile(int i);

    LayerHost* doc;
    long count = 1;
    tvList<tvRange> freeTiles;
    tvList<tvRange> savedFreeTiles;
    bool turnedForOutput = false;
    // The free tiles saveTiles took away, back with restoreTiles.
    tvList<tvRange> bracketedFreeTiles;
    bool weedFrameMargin = false;
    GridRefusal refusal = GridRefusal::None;
    bool refusalNoticed = true;
    // The refusal last raised as a notice; None once a grid is laid out.
    GridRefusal announcedRefusal = GridRefusal::None;
    bool savedValid = false;
    long savedCount = 0;
    GridRefusal savedRefusal = GridRefusal::None;
    std::unique_ptr<tvRange[]> savedRanges;
    std::unique_ptr<std::int64_t[]> savedStates;
    std::unique_ptr<tvRange[]> ranges;
    std::unique_ptr<std::int64_t[]> states;
    int dragMode = 0;
    tvPoint dragStart;
    tvPoint dragEnd;
    tvPoint maxPoint;
};

} // namespace trv

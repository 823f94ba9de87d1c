#pragma once
// trv::cTiles: the tile grid of one layer. A design larger than the segment
// the cutter handles at once is cut in tiles: rectangles in image
// coordinates (millimetres) that together cover the image range, stored row
// by row (rows in increasing y, tiles of a row in increasing x), with a state
// word per tile (TileSelected, TileExcluded), and the user-drawn free tiles.
//
// Owned by its layer (_layer::init constructs it and calls allocate; the
// layer's destruction calls release). Capacity: 1024 entries; every
// operation that adds tiles refuses to reach 1024, so at most 1023 are live.
// Main thread only; the cutting job's worker reads ranges and states while
// the main thread waits.

#include "model/layer.h"
#include "model/list.h"
#include "model/point.h"
#include "model/range.h"

#include <cstdint>
#include <memory>

namespace trv {

// Bits of a tile's state word.
enum TileState : std::int64_t {
    TileSelected = 0x1, // picked by the user
    TileExcluded = 0x2, // larger than the segment: cannot be cut
};

class cTiles {
public:
    static constexpr int kCapacity = 1024;
    // Two coordinates are equal when they differ by less than this.
    static constexpr double kTolerance = 0.001;

    // doc is not owned and outlives the grid. One tile, arrays not yet
    // allocated (allocate), no free tiles.
    explicit cTiles(LayerHost* doc);
    ~cTiles();
    cTiles(const cTiles&) = delete;
    cTiles& operator=(const cTiles&) = delete;

    // Allocates the range and state arrays at full capacity, states 0; the
    // ranges are all zero. Returns 0. Calling it again starts afresh.
    long allocate();
    // Frees the arrays; returns 0. Until the next allocate the grid has no
    // tiles to give (getTileRanges is null, getTileRange gives zeros).
    long release();

    long getTileCount() const { return count; }
    // Callers that fill the arrays themselves (sign modules, the document
    // reader) set the count; it is clamped to 0..kCapacity - 1.
    void setTileCount(long n);
    // The live arrays (kCapacity entries); the caller may write entries
    // below the count. Null when not allocated.
    tvRange* getTileRanges() { return ranges.get(); }
    const tvRange* getTileRanges() const { return ranges.get(); }
    std::int64_t* getTileStates() { return states.get(); }
    const std::int64_t* getTileStates() const { return states.get(); }
    // The user-drawn free tiles, image coordinates.
    tvList<tvRange>& getFreeTiles() { return freeTiles; }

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
    // so that nothing stale is ever cut; the main frame tells the user.
    bool isGridRefused() const { return gridRefused; }

    // Tile i in a coordinate mode: 0 as stored; 1 the output orientation
    // (turned by -90 degrees when viewUpward and not rotate90, as the cut
    // job sends it); 2 both corners in document coordinates. A zero range
    // for any other mode, an index outside the live tiles or no arrays.
    tvRange getTileRange(int i, int mode, bool viewUpward, bool rotate90) const;

    // Recomputes the grid over the document's image range from the segment
    // size, the weed-frame and mounting-frame margins and the overlaps (see
    // tiles.cpp). An image narrower or lower than kTolerance leaves the grid
    // as it was. Free tiles are left alone.
    void calculateTiles();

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

    // Makes the refused grid: one excluded tile over the whole (normalised)
    // range, isGridRefused true. For a layout this grid cannot hold.
    void refuseGrid(const tvRange& imageRange);

    LayerHost* getDocument() const { return doc; }

private:

    LayerHost* doc;
    long count = 1;
    tvList<tvRange> freeTiles;
    bool weedFrameMargin = false;
    bool gridRefused = false;
    std::unique_ptr<tvRange[]> ranges;
    std::unique_ptr<std::int64_t[]> states;
    tvPoint maxPoint;
};

} // namespace trv

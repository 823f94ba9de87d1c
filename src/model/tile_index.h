#pragma once
// Neighbour queries over a tile grid for one pass of hit testing or drawing.
// cTiles::findOffsetRow, findOffsetNext and hasAlignedBorder scan the grid
// from the tile on; asked for every tile of a long row they add up to a scan
// of the whole grid per tile. TileIndex answers the same questions, with the
// same results, from search trees built once per pass (n log n in all).
//
// It reads the ranges it was built over; they must not change while it is in
// use. Internal to the tile grid.

#include "model/range.h"

#include <vector>

namespace trv {

class cTiles;

class TileIndex {
public:
    explicit TileIndex(const cTiles& tiles);

    int findOffsetRow(int i) const;
    int findOffsetNext(int i) const;
    bool hasAlignedBorder(int k, int r) const;

private:
    // The first index >= from whose value exceeds a threshold, over one
    // coordinate of every tile; a value that is not a number counts as
    // exceeding every threshold. -1 when there is none.
    class FirstAbove {
    public:
        void build(const std::vector<double>& values);
        int find(int from, double threshold) const;

    private:
        int findIn(int node, int lo, int hi, int from, double threshold) const;
        int leaves = 0;
        std::vector<double> maxima;
    };

    // The first tile after i whose min y (alongY) or min x differs from tile
    // i's, judged exactly as the scans judge it; -1 when none does.
    int firstLeaving(int i, bool alongY) const;

    void buildTrees() const;

    const cTiles& grid;
    const tvRange* ranges;
    int count;
    // The index is only used when every coordinate is finite and of a size
    // where the tolerance is far above the rounding error; otherwise the
    // grid's own scans answer.
    bool usable = false;
    // The first tile after i whose min y (min x) is not exactly tile i's,
    // through runs of exactly equal neighbours: in a computed grid this
    // already answers, and the trees are built only when it does not.
    std::vector<int> runEndY, runEndX;
    mutable bool treesBuilt = false;
    mutable FirstAbove minYUp, minYDown, minXUp, minXDown, maxXUp;
};

} // namespace trv

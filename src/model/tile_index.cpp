/*
 * Answers three neighbour questions about a tile grid by tree search where cTiles' own loops walk
 * tile by tile. The constructor checks the coordinates and notes runs of equal neighbours; if the
 * check fails, queries pass straight to the grid. Otherwise the row and column queries share
 * firstLeaving, which tries the runs first and turns to the trees only when a run's end lies
 * within the tolerance. The first query to need a tree builds all five.
 */
#include "model/tile_index.h"

#include "model/tile_support.h"
#include "model/tiles.h"

#include <cmath>
#include <limits>

namespace trv {

using tiles_detail::nearlyEqual;

namespace {

// Beyond this size the rounding error of a coordinate could reach the
// tolerance; such grids (only a broken file makes them) take the scans.
constexpr double kLargestCoordinate = 1e9;

} // namespace

void TileIndex::FirstAbove::build(const std::vector<double>& values)
{
    // With a power of two as leaf count, node n has children 2n and 2n + 1, and value i sits at
    // leaves + i. Five values give 8 leaves and 16 slots; spare leaves keep minus infinity, which
    // exceeds no threshold, so they are never found.
    leaves = 1;
    while (leaves < static_cast<int>(values.size()))
        leaves *= 2;
    maxima.assign(2 * static_cast<std::size_t>(leaves), -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < values.size(); ++i)
        maxima[leaves + i] = std::isnan(values[i]) ? std::numeric_limits<double>::infinity() : values[i];
    for (int n = leaves - 1; n >= 1; --n)
        maxima[n] = std::max(maxima[2 * n], maxima[2 * n + 1]);
}

int TileIndex::FirstAbove::find(int from, double threshold) const
{
    return findIn(1, 0, leaves, from, threshold);
}

int TileIndex::FirstAbove::findIn(int node, int lo, int hi, int from, double threshold) const
{
    // Skips a subtree that ends at or before from, or whose largest value is too small. Trying the
    // left half first makes the result the lowest index.
    if (hi <= from || !(maxima[node] > threshold))
        return -1;
    if (hi - lo == 1)
        return lo;
    const int mid = (lo + hi) / 2;
    const int left = findIn(2 * node, lo, mid, from, threshold);
    return left >= 0 ? left : findIn(2 * node + 1, mid, hi, from, threshold);
}

TileIndex::TileIndex(const cTiles& tiles)
    : grid(tiles), ranges(tiles.getTileRanges()), count(static_cast<int>(tiles.getTileCount()))
{
    if (!ranges || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        const tvRange& r = ranges[i];
        // The test is negated so that NaN, which fails every comparison, is rejected too.
        for (double v : {r.min.x, r.min.y, r.max.x, r.max.y})
            if (!(std::abs(v) <= kLargestCoordinate))
                return;
    }
    runEndY.assign(count, count);
    runEndX.assign(count, count);
    // Runs backwards because an entry may copy its successor's. Min y of 0, 0, 0, 5 gives 3, 3, 3,
    // 4, where 4, the count, means no later tile differs.
    for (int i = count - 2; i >= 0; --i) {
        runEndY[i] = ranges[i + 1].min.y == ranges[i].min.y ? runEndY[i + 1] : i + 1;
        runEndX[i] = ranges[i + 1].min.x == ranges[i].min.x ? runEndX[i + 1] : i + 1;
    }
    usable = true;
}

void TileIndex::buildTrees() const
{
    if (treesBuilt)
        return;
    std::vector<double> values(count);
    // A sign of -1 stores negated values, so searching for the first one above a threshold finds
    // the first coordinate below its negative.
    auto fill = [&](FirstAbove& tree, double sign, auto coordinate) {
        for (int i = 0; i < count; ++i)
            values[i] = sign * coordinate(ranges[i]);
        tree.build(values);
    };
    fill(minYUp, 1.0, [](const tvRange& r) { return r.min.y; });
    fill(minYDown, -1.0, [](const tvRange& r) { return r.min.y; });
    fill(minXUp, 1.0, [](const tvRange& r) { return r.min.x; });
    fill(minXDown, -1.0, [](const tvRange& r) { return r.min.x; });
    fill(maxXUp, 1.0, [](const tvRange& r) { return r.max.x; });
    treesBuilt = true;
}

int TileIndex::firstLeaving(int i, bool alongY) const
{
    const FirstAbove& up = alongY ? minYUp : minXUp;
    const FirstAbove& down = alongY ? minYDown : minXDown;
    auto value = [&](int k) { return alongY ? ranges[k].min.y : ranges[k].min.x; };
    const double v = value(i);
    // Every tile before the end of the run has exactly tile i's value.
    const int end = (alongY ? runEndY : runEndX)[i];
    if (end >= count)
        return -1;
    if (!nearlyEqual(value(end), v))
        return end;
    buildTrees();
    // Candidates lie at least half the tolerance away; each is judged by
    // the scans' own test, so a candidate within the tolerance (rounding at
    // the edge) is passed over.
    const double half = cTiles::kTolerance / 2;
    int from = end + 1;
    while (from < count) {
        // For v = 10 and a tolerance of 0.001, up looks above 10.0005 and down below 9.9995; the
        // lower index found wins.
        int a = up.find(from, v + half);
        const int b = down.find(from, -(v - half));
        if (a < 0 || (b >= 0 && b < a))
            a = b;
        if (a < 0 || a >= count)
            return -1;
        if (!nearlyEqual(value(a), v))
            return a;
        from = a + 1;
    }
    return -1;
}

int TileIndex::findOffsetRow(int i) const
{
    if (!usable)
        return grid.findOffsetRow(i);
    if (i < 0 || i >= count)
        return 0;
    const int k = firstLeaving(i, true);
    // 0 can mean no offset because k lies after i and so is at least 1. For a tile from 0 to 100,
    // a next row starting at 98 returns k, one at 100 returns 0.
    return k < 0 || nearlyEqual(ranges[k].min.y, ranges[i].max.y) ? 0 : k;
}

int TileIndex::findOffsetNext(int i) const
{
    if (!usable)
        return grid.findOffsetNext(i);
    if (i < 0 || i >= count)
        return 0;
    const int k = firstLeaving(i, false);
    return k < 0 || nearlyEqual(ranges[k].min.x, ranges[i].max.x) ? 0 : k;
}

bool TileIndex::hasAlignedBorder(int k, int r) const
{
    if (!usable)
        return grid.hasAlignedBorder(k, r);
    if (r < 0 || r + 1 >= count || k <= 0)
        return false;
    const double a = ranges[r].max.x;
    buildTrees();
    // The scan stops at the first tile that ends at a or past it; every
    // such tile ends above a - 1.5 tolerances.
    int from = k;
    while (from < count) {
        // For a = 200, an end of 199.9988 is found but neither matches nor lies past a, so the
        // search resumes behind it; 200.0004 gives true, 250 false.
        const int t = maxXUp.find(from, a - 1.5 * cTiles::kTolerance);
        if (t < 0 || t >= count)
            return false;
        if (nearlyEqual(ranges[t].max.x, a))
            return true;
        if (a - ranges[t].max.x < -cTiles::kTolerance)
            return false;
        from = t + 1;
    }
    return false;
}

} // namespace trv

// trv::cCut: where a job lies on the material: the length and width a tile
// takes, the printed size of a grid tile, the step size and the steps of
// step-by-step cutting. The start offset is in cut.cpp.
#include "cut/cut.h"

#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace trv {

namespace {

constexpr double kTolerance = 0.001;

// Strictly closer than 0.001 mm.
bool near(double a, double b)
{
    const double d = a - b;
    return d > -kTolerance && d < kTolerance;
}

enum Side { minX, maxX, minY, maxY };

// One axis of a step: narrows [lo, hi] (coming in as the whole tile) to step
// i of size b of a tile of extent a. firstEdge/lastEdge: the edge bits of the
// tile's low and high side on this axis.
int stepAxis(std::int64_t i, double a, double b, double& lo, double& hi, double fullLo, double overlap,
             int firstEdge, int lastEdge)
{
    if (i == -1)
        return 0;
    int edges = 0;
    const double rest = a - static_cast<double>(i) * b;
    if (near(lo, fullLo) && i == 0)
        edges |= firstEdge;
    if (!(b > 0)) {
        // Steps that are not above 0 would never reach the end of the tile:
        // the tile is then one step.
        edges |= lastEdge;
        hi = lo + a;
        return edges;
    }
    if (!(rest > b)) {
        edges |= lastEdge;
        hi = lo + static_cast<double>(i) * b + rest;
        lo = hi - rest;
    } else {
        hi = lo + static_cast<double>(i + 1) * b;
        lo = hi - b;
    }
    if (i != 0)
        lo -= overlap;
    return edges;
}

} // namespace

double cCut::getTileOverlap(std::int64_t tile, int side) const
{
    if (!m_tileSet || tile < 0 || tile > INT_MAX)
        return 0;
    // The sides of the tile as it is sent, in the job's own orientation.
    const tvRange ov = m_tileSet->getOutputOverlaps(static_cast<int>(tile), m_viewUpward, m_rotate90);
    switch (side) {
    case minX: return ov.min.x;
    case maxX: return ov.max.x;
    case minY: return ov.min.y;
    default: return ov.max.y;
    }
}

double cCut::getTileLength(std::list<cTile>::iterator tile)
{
    // The outlines' length: copies follow each other at it.
    const tvRange r = tile->getRange();
    double length = tile->getOutline().max.x - tile->getOutline().min.x;
    if (!m_specialTiles)
        length += getTileOverlap(tile->getTile(), maxX) + getTileOverlap(tile->getTile(), minX);
    if (m_weedFrame) {
        if (m_objectTiles || m_cutByColor) {
            length += 2 * m_weedFrameDistance;
        } else {
            const tvRange d = getOutputRange();
            if (near(r.min.x, d.min.x))
                length += m_weedFrameDistance;
            if (near(r.max.x, d.max.x))
                length += m_weedFrameDistance;
        }
    }
    if (m_doc && m_doc->isUseMountingFrame())
        length += 2 * m_mountingFrameDistance;
    return length;
}

double cCut::getTileWidth(std::list<cTile>::iterator tile)
{
    // The outlines' width: copies side by side are pitched by it.
    const tvRange r = tile->getRange();
    double width = tile->getOutline().max.y - tile->getOutline().min.y;
    if (!m_specialTiles)
        width += getTileOverlap(tile->getTile(), maxY) + getTileOverlap(tile->getTile(), minY);
    if (m_weedFrame) {
        if (m_objectTiles || m_cutByColor) {
            width += 2 * m_weedFrameDistance;
        } else {
            const tvRange d = getOutputRange();
            if (near(r.min.y, d.min.y))
                width += m_weedFrameDistance;
            if (near(r.max.y, d.max.y))
                width += m_weedFrameDistance;
        }
    }
    if (m_doc && m_doc->isUseMountingFrame())
        width += 2 * m_mountingFrameDistance;
    return width;
}

int cCut::getStepRange(std::list<cTile>::iterator tile, tvRange& range, const tvRange& fullRange,
                       const tvPoint& size, const tvPoint& step)
{
    if (!m_stepByStepCutting)
        return kAllEdges;
    int edges = stepAxis(tile->getXSkip(), size.x, step.x, range.min.x, range.max.x, fullRange.min.x,
                         m_stepByStepOverlap, StepEdgeMinX, StepEdgeMaxX);
    edges |= stepAxis(tile->getYSkip(), size.y, step.y, range.min.y, range.max.y, fullRange.min.y,
                      m_stepByStepOverlap, StepEdgeMinY, StepEdgeMaxY);
    return edges;
}

tvPoint cCut::getTileSize(std::uint64_t tile)
{
    if (!m_tileSet)
        return tvPoint();
    const int index = tile > static_cast<std::uint64_t>(INT_MAX) ? -1 : static_cast<int>(tile);
    tvRange r = m_tileSet->getTileRange(index, 1, m_viewUpward, m_rotate90);
    const double m = m_weedFrame ? m_weedFrameDistance : 0.0;
    if (!m_freeTiles) {
        if (m_specialTiles) {
            r.min.x -= m;
            r.min.y -= m;
            r.max.x += m;
            r.max.y += m;
        } else {
            const tvRange d = getOutputRange();
            if (near(r.min.y, d.min.y))
                r.min.y -= m;
            if (near(r.max.y, d.max.y))
                r.max.y += m;
            if (near(r.min.x, d.min.x))
                r.min.x -= m;
            if (near(r.max.x, d.max.x))
                r.max.x += m;
        }
    }
    if (!m_specialTiles) {
        const auto t = static_cast<std::int64_t>(index);
        r.max.x += getTileOverlap(t, maxX);
        r.max.y += getTileOverlap(t, maxY);
        r.min.x -= getTileOverlap(t, minX);
        r.min.y -= getTileOverlap(t, minY);
    }
    return tvPoint(std::fabs(r.max.x - r.min.x), std::fabs(r.max.y - r.min.y));
}

tvPoint cCut::getStepSize() const
{
    const tvPoint roll = m_doc ? m_doc->getRollSize() : tvPoint();
    tvPoint step(roll.x - m_origin.x, roll.y - m_origin.y);
    if (!m_measuring && m_stepByStepCutting) {
        if (m_stepSize.x > 0)
            step.x = std::min(step.x, m_stepSize.x);
        if (m_stepSize.y > 0)
            step.y = std::min(step.y, m_stepSize.y);
    }
    step.x += 0.5;
    step.y += 0.5;
    return step;
}

bool cCut::checkStepSize(wxString& message) const
{
    message.clear();
    // Only step-by-step cutting walks the tile in steps of this size; a
    // measuring run measures whole tiles.
    if (!m_stepByStepCutting || m_measuring)
        return true;
    const tvPoint roll = m_doc ? m_doc->getRollSize() : tvPoint();
    // What the roll leaves beyond the origin; NaN counts as nothing. The
    // texts say which way the room is missing.
    if (!(roll.x - m_origin.x > 0)) {
        message = m_doc ? m_doc->_TR(579) : wxString();
        return false;
    }
    if (!(roll.y - m_origin.y > 0)) {
        message = m_doc ? m_doc->_TR(580) : wxString();
        return false;
    }
    return true;
}

} // namespace trv

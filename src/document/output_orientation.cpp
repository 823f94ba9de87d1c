// Output orientation: before a cut the current layer's rotation is written
// into the coordinates of the drawing, afterwards it is taken back out. See
// the block "Output orientation" in trelvic.h for the contract.

#include "document/trelvic.h"

#include "document/node_box.h"
#include "document/selection.h"
#include "model/tiles.h"
#include "model/weedlines.h"

#include <algorithm>
#include <cmath>

namespace trv {

namespace {

// Degrees per radian, as the stored angles have always been converted.
constexpr double kDegreesPerRadian = 57.29577951308233;

// The quarter turn (x, y) -> (y, -x) of a tile, written so that minimum and
// maximum stay in order.
tvRange quarterTurn(const tvRange& r)
{
    return tvRange(tvPoint(r.min.y, -r.max.x), tvPoint(r.max.y, -r.min.x));
}

// The turn by an angle: its cosine and sine, taken once for every point it
// turns.
struct Turn {
    double c;
    double s;
    explicit Turn(double radians) : c(std::cos(radians)), s(std::sin(radians)) {}
    tvPoint operator()(const tvPoint& p) const { return tvPoint(p.x * c - p.y * s, p.x * s + p.y * c); }
};

void turnPath(cPath& path, const Turn& turn)
{
    for (auto&& n : path.getNodes()) {
        // All three are read before any is stored: for move and line nodes
        // the control-point getters give the end point.
        const tvPoint end = n.getPoint();
        const tvPoint bez1 = n.getBez1();
        const tvPoint bez2 = n.getBez2();
        n.setPoint(turn(end));
        n.setBez1(turn(bez1));
        n.setBez2(turn(bez2));
    }
    path.calculateRange();
}

// With boxes, each path's node box is added while its nodes are at hand.
void turnPaths(tvList<cPath>& paths, const Turn& turn, std::vector<NodeBoxHint::Entry>* boxes = nullptr)
{
    for (cPath& p : paths) {
        turnPath(p, turn);
        if (boxes)
            boxes->push_back({&p, p.getNodes().empty() ? NodeBox() : nodeBox(p)});
    }
}

// The output turn of the image paths (every layer), the sign modules, the
// current layer's weed lines and the marks; with boxes, the image paths'
// node boxes after the turn.
void turnAll(cTrelvic& doc, double degrees, std::vector<NodeBoxHint::Entry>* boxes)
{
    const Turn turn(degrees / kDegreesPerRadian);
    if (boxes) {
        boxes->clear();
        boxes->reserve(doc.getImagePaths().size());
    }
    turnPaths(doc.getImagePaths(), turn, boxes);
    turnPaths(doc.getSignModules(), turn);
    if (cWeedlines* weedlines = doc.getCurrentLayer()->getWeedlines())
        turnPaths(weedlines->getPaths(), turn);
    if (cSelection* selection = doc.getSelection())
        turnPaths(selection->getRegmarks(), turn);
}

} // namespace

tvPoint cTrelvic::rotatePoint(double radians, const tvPoint& p)
{
    return Turn(radians)(p);
}

void cTrelvic::turnOutputPaths(double degrees)
{
    turnAll(*this, degrees, nullptr);
}

void cTrelvic::rotatePathsForOutput()
{
    rotatePathsForOutput(frameViewUpward(), frameRotate90());
}

void cTrelvic::rotatePathsForOutput(bool viewUpward, bool rotate90)
{
    // Sketch mode never cuts. Without a frame (the engine without windows)
    // the paths still turn, so that what is cut is what the layer shows.
    if (rotatedForOutput || sketchMode)
        return;

    _layer& layer = *getCurrentLayer();
    savedRotation = layer.getRotation();
    // The turn walks every node: the image range below takes the boxes
    // from it instead of walking them again.
    KeptBuffer<NodeBoxHint::Entry> kept;
    std::vector<NodeBoxHint::Entry>& boxes = kept.items;
    turnAll(*this, savedRotation, &boxes);

    tilesTurnedForOutput = viewUpward && rotate90;
    if (tilesTurnedForOutput) {
        cTiles* tiles = layer.getTiles();
        tvRange* ranges = tiles->getTileRanges();
        const long count = ranges ? tiles->getTileCount() : 0;
        savedTileRanges.clear();
        for (long i = 0; i < count; ++i)
            savedTileRanges.push_back(ranges[i]);
        savedTileMaxPoint = tiles->getMaxPoint(0);
        tiles->saveFreeTiles();
        tiles->setTurnedForOutput(true);
        for (long i = 0; i < count; ++i)
            ranges[i] = quarterTurn(ranges[i]);
        // While turned, the maximum corner is the largest corner of the
        // turned tiles, as the grid computation would set it.
        if (count > 0) {
            tvPoint corner = ranges[0].max;
            for (long i = 1; i < count; ++i) {
                corner.x = std::max(corner.x, ranges[i].max.x);
                corner.y = std::max(corner.y, ranges[i].max.y);
            }
            tiles->setMaxPoint(tvPoint(corner.x, corner.y));
        }
        for (tvRange& r : tiles->getFreeTiles())
            r = quarterTurn(r);
    }

    // setRotation also zeroes the layer's rotation and recomputes the image
    // range without the tiles; the layer is zeroed here too for a document
    // without image paths, which setRotation leaves alone.
    {
        const NodeBoxHint hint(*this, boxes);
        setRotation(false, 0.0, tvPoint(0.0, 0.0));
    }
    getCurrentLayer()->setRotation(0.0);
    rotatedForOutput = true;
}

void cTrelvic::restorePathsRotation()
{
    if (!rotatedForOutput || sketchMode)
        return;
    rotatedForOutput = false;

    double back = std::fmod(0.0 - savedRotation, 360.0);
    if (back == 360.0)
        back = 0.0;
    KeptBuffer<NodeBoxHint::Entry> kept;
    std::vector<NodeBoxHint::Entry>& boxes = kept.items;
    turnAll(*this, back, &boxes);

    _layer& layer = *getCurrentLayer();
    layer.setRotation(savedRotation);
    {
        const NodeBoxHint hint(*this, boxes);
        setRotation(true, savedRotation, tvPoint(0.0, 0.0));
    }

    if (tilesTurnedForOutput) {
        tilesTurnedForOutput = false;
        cTiles* tiles = layer.getTiles();
        if (tvRange* ranges = tiles->getTileRanges()) {
            const long count = tiles->getTileCount();
            long i = 0;
            for (auto it = savedTileRanges.begin(); it != savedTileRanges.end() && i < count; ++it, ++i)
                ranges[i] = *it;
        }
        tiles->setMaxPoint(tvPoint(savedTileMaxPoint.x, savedTileMaxPoint.y));
        tiles->restoreFreeTiles();
        tiles->setTurnedForOutput(false);
    }
}

} // namespace trv

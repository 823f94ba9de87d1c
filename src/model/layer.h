#pragma once
// The settings of one combination of active colours (a layer): its id (the
// OR of its colours' 256-bit ids), the registration marks it uses (bit 2^i
// for mark i), its weed lines and tile grid (both owned), its output
// rotation and mirroring and whether its design is fitted into the usable
// media area.
//
// LayerHost is the document as a layer's parts (tile grid, weed lines) see
// it. The document implements it; the model library sits below the document
// and reaches it only through this interface, which tests replace.

// Layers are combinations of these colours: whoever holds a layer list holds
// a colour list beside it.
#include "model/color.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"
#include "model/range.h"
#include "model/uint256.h"

#include <memory>

namespace trv {

class cTiles;
class cWeedlines;
class TileView;

// What a layer's tile grid and weed lines ask of the document that owns the
// layer. Lengths in millimetres. Main thread only (the cutting job's worker
// calls it while the main thread waits).
class LayerHost {
public:
    virtual ~LayerHost() = default;

    // The range of the transformed design (image coordinates).
    virtual tvRange getImageRange() const = 0;
    // Width and height of the image range.
    virtual tvPoint getImageSize() const = 0;
    // How far the image range reaches beyond the design's outlines on each
    // side (the ranges' margin, 0 to 0.01 per axis): the grid is laid out
    // on the outlines, which are what is cut. None by default.
    virtual tvPoint getOutlineMargin() { return tvPoint(0.0, 0.0); }
    // Tile (segment) size: a design larger on either axis needs tiles.
    virtual tvPoint getSegmSize() const = 0;
    virtual tvPoint getTileOverlap() const = 0;
    virtual double getMaxWeedFrameDistance() const = 0;
    virtual double getMountingFrameDistance() const = 0;
    virtual bool isUseMountingFrame() const = 0;
    // The document's fit-area setting, which new layers take over.
    virtual bool getCurrentFitArea() const = 0;
    // The main frame's ViewUpward flag; false without a main frame.
    virtual bool isViewUpward() const = 0;

    // The design's paths (document coordinates).
    virtual tvList<cPath>& getImagePaths() = 0;
    // Document point to image point (rotation, scale, the current layer's
    // mirror) and back.
    virtual tvPoint transformPoint(const tvPoint& p, bool mirror, bool scale) = 0;
    virtual tvPoint toDocumentPoint(const tvPoint& p) = 0;

    // --- Used by the tile grid's editing and saved copies ------------------
    // Defaults stand for a document without a window.
    // The window that shows the grid (mouse positions, split line); null
    // without one, and the mouse operations then find and change nothing.
    virtual TileView* getTileView() { return nullptr; }
    // Border drags move one tile alone: Shift is held at this moment, or the
    // second tool word has bit 0x8.
    virtual bool isSingleTileDrag() const { return false; }
    // Recomputes the image range and, with tiles, the current layer's tile
    // grid. Without a drawing there is nothing to recompute.
    virtual void updateImageRange(bool tiles) {}
    // Power-basis coefficients (a0..a3 per axis, image coordinates) of the
    // segment of path that ends at node. The default takes every point
    // through transformPoint(p, true, true); toDocumentPoint must be its
    // inverse, an affine map.
    virtual void getSegmentCoefficients(const cPath& path, cPath::NodeList::const_iterator node, double x[4],
                                        double y[4]);

    // --- Used by the weed-line tools -----------------------------------------
    // The document's two tool words as the main frame's tool selection
    // writes them. A document without tool state keeps none: reads give 0.
    virtual std::uint64_t getToolModeA() const { return 0; }
    virtual std::uint64_t getToolModeB() const { return 0; }
    virtual void setToolModeA(std::uint64_t) {}
    virtual void setToolModeB(std::uint64_t) {}
    // Shift is held at this moment.
    virtual bool isShiftDown() const { return false; }
    // The image range as it would be now, not stored.
    virtual tvRange calculateImageRange() { return getImageRange(); }

protected:
    LayerHost() = default;
    LayerHost(const LayerHost&) = default;
    LayerHost& operator=(const LayerHost&) = default;
};

class _layer {
public:
    // No weed lines, no tiles, rotation 0, not mirrored, fitted to the area;
    // id, regmark and ownMirror get their values from setID and init.
    _layer();
    // Releases the tile arrays, then the tile set and the weed lines.
    ~_layer();
    // A layer that owns a tile set or weed lines is never copied; it moves
    // (the list keeps its elements in place, so only construction moves).
    _layer(const _layer&) = delete;
    _layer& operator=(const _layer&) = delete;
    _layer(_layer&&) noexcept;
    _layer& operator=(_layer&&) noexcept;

    // id := id, no marks, rotation 0, not mirrored, no own mirror, fitArea :=
    // the document's fit-area setting; creates the weed lines and the tile set
    // for doc (not owned; it outlives the layer) and allocates the tile
    // arrays. Called once, on the layer as it sits in the document's list; a
    // second call replaces the parts of the first.
    void init(const UInt256& id, LayerHost* doc);

    const UInt256& getID() const { return id; }
    void setID(const UInt256& value);
    const UInt256& getRegmark() const { return regmark; }
    void setRegmark(const UInt256& mask) { regmark = mask; }
    // Owned; null before init.
    cWeedlines* getWeedlines() const { return weedlines.get(); }
    cTiles* getTiles() const { return tiles.get(); }
    // Degrees, counter-clockwise, stored as passed.
    double getRotation() const { return rotation; }
    void setRotation(double degrees) { rotation = degrees; }
    bool getMirror() const { return mirror; }
    void setMirror(bool value) { mirror = value; }
    bool getFitArea() const { return fitArea; }
    void setFitArea(bool value) { fitArea = value; }
    // The mirror flag was set for this layer alone (while only some colours
    // were active); mirroring all layers leaves such a layer alone.
    bool hasOwnMirror() const { return ownMirror; }
    void setOwnMirror(bool value) { ownMirror = value; }

    // True when every bit of colourId is part of this layer's id.
    bool contains(const UInt256& colourId) const { return (id & colourId) == colourId; }

private:
    UInt256 id = 0;
    UInt256 regmark = 0;
    std::unique_ptr<cWeedlines> weedlines;
    std::unique_ptr<cTiles> tiles;
    double rotation = 0.0;
    bool mirror = false;
    bool fitArea = true;
    bool ownMirror = false;
};

} // namespace trv

#include "model/layer.h"

#include "model/color.h"
#include "model/tiles.h"
#include "model/weedlines.h"

namespace trv {

// Every change of which layers exist or of a layer's id may change which one
// is current: the document re-finds it after the stamp moved.
_layer::_layer()
{
    _color::touchLayerStamp();
}

_layer::~_layer()
{
    if (tiles)
        tiles->release();
    tiles.reset();
    weedlines.reset();
    _color::touchLayerStamp();
}

_layer::_layer(_layer&& other) noexcept
    : id(other.id), regmark(other.regmark), weedlines(std::move(other.weedlines)), tiles(std::move(other.tiles)),
      rotation(other.rotation), mirror(other.mirror), fitArea(other.fitArea), ownMirror(other.ownMirror)
{
    _color::touchLayerStamp();
}

_layer& _layer::operator=(_layer&& other) noexcept
{
    if (this != &other) {
        if (tiles)
            tiles->release();
        id = other.id;
        regmark = other.regmark;
        weedlines = std::move(other.weedlines);
        tiles = std::move(other.tiles);
        rotation = other.rotation;
        mirror = other.mirror;
        fitArea = other.fitArea;
        ownMirror = other.ownMirror;
        _color::touchLayerStamp();
    }
    return *this;
}

void _layer::setID(const UInt256& value)
{
    id = value;
    _color::touchLayerStamp();
}

void _layer::init(const UInt256& layerId, LayerHost* doc)
{
    id = layerId;
    regmark = 0;
    rotation = 0.0;
    mirror = false;
    ownMirror = false;
    fitArea = doc ? doc->getCurrentFitArea() : true;
    weedlines = std::make_unique<cWeedlines>(doc);
    if (tiles)
        tiles->release();
    tiles = std::make_unique<cTiles>(doc);
    tiles->allocate();
    _color::touchLayerStamp();
}

} // namespace trv

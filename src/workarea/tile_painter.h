#pragma once
// trv::tvTilePainter: draws a layer's tile grid (cTiles::draw and its
// siblings) into a wxGraphicsContext, mapped by the view that shows it.
// Made for one paint; neither the context nor the view is owned, and both
// outlive the painter. Main thread only.

#include "model/tile_view.h"

#include <wx/graphics.h>

namespace trv {

class tvTilePainter final : public TileCanvas {
public:
    tvTilePainter(wxGraphicsContext* gc, const TileView& view) : gc(gc), view(view) {}

    tvPoint toWindow(const tvPoint& p) const override { return view.modelToWindow(p); }
    bool isShowOverlap() const override { return view.isShowOverlap(); }
    // Width 1; dashed pens use the user dash pattern 3 on, 3 off.
    void setPen(const TilePen& pen) override;
    void strokeLine(const tvPoint& from, const tvPoint& to) override;

private:
    wxGraphicsContext* gc;
    const TileView& view;
};

} // namespace trv

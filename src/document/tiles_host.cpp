// The document as the tile grid's editing sees it: the work area that shows
// the grid, the single-tile drag state and the recomputation the grid's
// saved copies ask for.
#include "document/trelvic.h"

#include "document/document_canvas.h"
#include "document/document_frame.h"
#include "model/tile_view.h"

#include <wx/utils.h>

namespace trv {

TileView* cTrelvic::LayerHostLink::getTileView()
{
    if (!doc.frameAlive())
        return nullptr;
    // The work area offers the tile view beside its canvas interface.
    return dynamic_cast<TileView*>(doc.frameLink->getCanvas());
}

bool cTrelvic::LayerHostLink::isSingleTileDrag() const
{
    return (doc.getToolModeB() & TILE_OVERLAP) != 0 || doc.isShiftHeld();
}

bool cTrelvic::isShiftHeld() const
{
    if (frameAlive())
        if (const DocumentCanvas* canvas = frameLink->getCanvas())
            return canvas->isShiftHeld();
    return wxGetMouseState().ShiftDown();
}

bool cTrelvic::isCtrlHeld() const
{
    if (frameAlive())
        if (const DocumentCanvas* canvas = frameLink->getCanvas())
            return canvas->isCtrlHeld();
    return wxGetMouseState().ControlDown();
}

void cTrelvic::LayerHostLink::updateImageRange(bool tiles)
{
    doc.updateImageRange(tiles);
}

void cTrelvic::LayerHostLink::getSegmentCoefficients(const cPath& path, cPath::NodeList::const_iterator node,
                                                     double x[4], double y[4])
{
    doc.getSegmentCoefficients(path, node, x, y);
}

} // namespace trv

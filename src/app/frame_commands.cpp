// The main frame's own size and key events and the pre-cut check that every
// cut command runs first.

#include "app/gui.h"

#include "app/color_toolbar.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/xml.h"
#include "workarea/work_area.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>

namespace trv {

// --- The frame's own events ----------------------------------------------------------

void cGui::OnSize(wxSizeEvent& event)
{
    refreshColorToolBar();
    event.Skip();
}

void cGui::OnMaximize(wxMaximizeEvent& event)
{
    refreshColorToolBar();
    if (workArea)
        workArea->Refresh();
    event.Skip();
}

// Tab in the side panel's number fields commits and moves to the pair's
// other field; other keys pass on to the focused control's normal handling.
void cGui::OnKeyDown(wxKeyEvent& event)
{
    if (handlePanelFieldKey(event))
        return;
    event.Skip();
}

// --- Pre-cut check -----------------------------------------------------------------------

bool cGui::canCut()
{
    // Every refusal is told: the cut commands would otherwise do nothing
    // without a word.
    cTiles* tiles = document->getCurrentLayer()->getTiles();
    if (freeTiles && (!tiles || tiles->getFreeTiles().empty())) {
        showMessage(TEXT_NO_FREE_TILE);
        return false;
    }
    const tvPoint segment = document->getSegmSize();
    if (!cTiles::isCuttableSegment(segment.x) || !cTiles::isCuttableSegment(segment.y)) {
        // The words the tiling dialog uses when such a size is typed.
        showMessage(cTiles::TEXT_SEGMENT_TOO_SMALL);
        return false;
    }
    if (!tiles || !tiles->getTileStates())
        return true;
    // A grid the tile engine refused stands for the design as one excluded
    // tile: the user learns why nothing is cut (the notice came once).
    if (tiles->isGridRefused()) {
        document->notifyUser(document->_TR(cTiles::refusalText(tiles->getGridRefusal())));
        return false;
    }
    // Something is left to cut when a usable tile is not switched off; a
    // layer whose tiles are all excluded has nothing to cut either.
    const std::int64_t* states = tiles->getTileStates();
    for (long i = 0; i < tiles->getTileCount(); ++i)
        if (!(states[i] & TileExcluded) && !(states[i] & TileSelected))
            return true;
    showMessage(TEXT_NO_TILE_SWITCHED_ON);
    return false;
}

} // namespace trv

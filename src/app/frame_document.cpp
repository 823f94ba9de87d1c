// What the document asks of the main frame after a design was opened or
// imported, beyond the refresh family of gui.cpp.

#include "app/gui.h"

#include "workarea/work_area.h"

namespace trv {

void cGui::resetOverlay()
{
    if (workArea)
        workArea->resetOverlay();
}

void cGui::sendToSketch()
{
    // The command itself, as from its menu entry (an empty event).
    wxCommandEvent event(wxEVT_MENU);
    OnSendToSketch(event);
}

} // namespace trv

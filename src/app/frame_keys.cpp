// The frame's services that the work area's keyboard shortcuts reach: the
// handlers run with an empty command event, as a key has no menu item.

#include "app/gui.h"

namespace trv {

void cGui::cutFromKey()
{
    wxCommandEvent event;
    OnCutDesign(event);
}

void cGui::runFrameCommand(int id)
{
    // The toolkit's ProcessCommand delivers only ids of menu items (and
    // respects their enabled and check state); the others (the scaling
    // command 1579) go to the table as the same menu event.
    if (FindItemInMenuBar(id)) {
        ProcessCommand(id);
        return;
    }
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void cGui::toggleSnap()
{
    wxCommandEvent event;
    OnToggleSnap(event);
}

void cGui::toggleFill()
{
    wxCommandEvent event;
    OnToggleFill(event);
}

} // namespace trv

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
    ProcessCommand(id);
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

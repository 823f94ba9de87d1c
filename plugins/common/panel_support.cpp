#include "plugins/common/panel_support.h"

#include "plugins/common/driver_plugin_base.h"

#include <wx/panel.h>

namespace trv::plugin {

void queueChange(wxEvtHandler* handler)
{
    if (handler)
        handler->QueueEvent(new wxCommandEvent(wxEVT_BUTTON, ID_PLUGIN_CHANGED));
}

void forgetOnDestroy(wxPanel* panel, wxPanel*& slot, wxEvtHandler** handler)
{
    panel->Bind(wxEVT_DESTROY, [panel, &slot, handler](wxWindowDestroyEvent& event) {
        // Children's destroy events pass here too: only the panel's own counts.
        if (event.GetEventObject() == panel && slot == panel) {
            slot = nullptr;
            if (handler)
                *handler = nullptr;
        }
        event.Skip();
    });
}

void destroyPanel(wxPanel*& slot)
{
    if (!slot)
        return;
    wxPanel* panel = slot;
    slot = nullptr;
    panel->Destroy();
}

} // namespace trv::plugin

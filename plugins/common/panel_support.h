#pragma once
// What both plug-ins' panels share: the change event, and the panel pointers
// that must not outlive the host's dialog.
//
// Main thread only.

#include <wx/event.h>
#include <wx/gdicmn.h>

class WXDLLIMPEXP_FWD_CORE wxPanel;

namespace trv::plugin {

// Size of the panels' spin controls: their best size. At 95 x 24 pixels the
// toolkit's spin buttons leave room for one digit under GTK.
inline wxSize spinSize()
{
    return wxDefaultSize;
}

// Queues one change event (wxEVT_BUTTON, ID_PLUGIN_CHANGED) to the handler;
// nothing without one.
void queueChange(wxEvtHandler* handler);

// Clears `slot` (and `handler`, when given) when the host destroys the panel
// with its dialog, so that the plug-in never touches a freed window. The
// slot and handler must live as long as the panel (members of the plug-in
// object, which outlives the host's dialogs).
void forgetOnDestroy(wxPanel* panel, wxPanel*& slot, wxEvtHandler** handler);

// Destroys the panel in `slot`, if any, and clears it.
void destroyPanel(wxPanel*& slot);

} // namespace trv::plugin

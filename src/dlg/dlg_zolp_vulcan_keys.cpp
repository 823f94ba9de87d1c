// Keyboard jogging in the camera dialog. Not built yet: every event passes.

#include "dlg/dlg_zolp_vulcan.h"

namespace trv::dialogs {

int dlg_zolp_vulcan::KeyEventFilter::FilterEvent(wxEvent&)
{
    return Event_Skip;
}

} // namespace trv::dialogs

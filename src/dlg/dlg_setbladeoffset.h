#pragma once
// trv::dialogs::dlg_setbladeoffset: the blade-offset wizard, which stores
// KnifeCompValue and PathOverlap itself.
//
// Not built yet: run shows that it is not available and returns false
// (not finished), so that nothing is stored.

#include "dlg/stand_in_dialog.h"

namespace trv::dialogs {

class dlg_setbladeoffset : public StandInDialog {
public:
    dlg_setbladeoffset(wxWindow* parent, wxWindowID id, const wxPoint& pos, cTrelvic* doc)
        : StandInDialog(parent, id, wxString(), pos, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, doc, 0)
    {
    }
    // True when the wizard was finished.
    bool run() { return ShowModal() == 1; }
};

} // namespace trv::dialogs

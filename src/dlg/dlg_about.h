#pragma once
// trv::dialogs::dlg_about: the about box.
//
// Not built yet: it shows that it is not available and ends with 0
// (nothing to confirm), so that the caller changes nothing.

#include "dlg/stand_in_dialog.h"

namespace trv::dialogs {

class dlg_about : public StandInDialog {
public:
    dlg_about(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
            cTrelvic* doc)
        : StandInDialog(parent, id, title, pos, size, style, doc, 0)
    {
    }
};

} // namespace trv::dialogs

#pragma once
// trv::dialogs::dlg_settings: the preferences dialog; OK returns 1, its laser-calibration button 2, cancel less than 1.
//
// Not built yet: it shows that it is not available and ends with 0
// (cancelled), so that the caller changes nothing.

#include "dlg/stand_in_dialog.h"

namespace trv::dialogs {

class dlg_settings : public StandInDialog {
public:
    dlg_settings(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
            cTrelvic* doc)
        : StandInDialog(parent, id, title, pos, size, style, doc, 0)
    {
    }
};

} // namespace trv::dialogs

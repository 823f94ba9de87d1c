#pragma once
// trv::dialogs::dlg_edittranslation: the translation editor; returns 5100 after it saved the translation.
//
// Not built yet: it shows that it is not available and ends with 5101
// (cancelled), so that the caller changes nothing.

#include "dlg/stand_in_dialog.h"

namespace trv::dialogs {

class dlg_edittranslation : public StandInDialog {
public:
    dlg_edittranslation(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
            cTrelvic* doc)
        : StandInDialog(parent, id, title, pos, size, style, doc, 5101)
    {
    }
};

} // namespace trv::dialogs

#pragma once
// trv::dialogs::dlg_metric: the scale-by-measurement dialog; it writes its result into the document itself.
//
// Not built yet: it shows that it is not available and ends with 0, so
// that nothing changes.

#include "dlg/stand_in_dialog.h"

namespace trv::dialogs {

class dlg_metric : public StandInDialog {
public:
    dlg_metric(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
            cTrelvic* doc)
        : StandInDialog(parent, id, title, pos, size, style, doc, 0)
    {
    }
};

} // namespace trv::dialogs

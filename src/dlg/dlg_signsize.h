#pragma once
// trv::dialogs::dlg_signsize: the sign width and height dialog with keep-proportions; it writes its result into the document itself.
//
// Not built yet: it shows that it is not available and ends with 0, so
// that nothing changes.

#include "dlg/stand_in_dialog.h"

namespace trv::dialogs {

class dlg_signsize : public StandInDialog {
public:
    dlg_signsize(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
            cTrelvic* doc)
        : StandInDialog(parent, id, title, pos, size, style, doc, 0)
    {
    }
};

} // namespace trv::dialogs

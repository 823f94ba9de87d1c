#pragma once
// trv::dialogs::dlg_tile: the tile-settings dialog (tile overlap, weed-frame and mounting-frame distances); it writes its values into the document and config.xml itself.
//
// Not built yet: it shows that it is not available and ends with 0, so
// that nothing changes.

#include "dlg/stand_in_dialog.h"

namespace trv::dialogs {

class dlg_tile : public StandInDialog {
public:
    dlg_tile(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
            cTrelvic* doc)
        : StandInDialog(parent, id, title, pos, size, style, doc, 0)
    {
    }
};

} // namespace trv::dialogs

#pragma once
// trv::dialogs::dlg_setpathattributes: the per-path cutting attributes
// dialog. This first form only tells the user that per-path attributes are
// not available yet and ends with wxID_CANCEL (5101); it changes no path.
//
// Main thread only.

#include "model/list.h"
#include "model/path.h"

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_setpathattributes : public wxDialog {
public:
    static constexpr long TEXT_NOT_AVAILABLE = 900;

    // doc is not owned and outlives the dialog.
    dlg_setpathattributes(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style, cTrelvic* doc);

    // The path whose attributes the dialog shows (a position in the
    // document's path list).
    void setPath(tvList<cPath>::iterator path) { m_path = path; }
    // Fills the controls from the path's attributes: none yet.
    void loadFromPath() {}
    // Writes the controls into every highlighted path: none yet.
    void applyToSelectedPaths() {}

private:

    tvList<cPath>::iterator m_path{};
};

} // namespace dialogs
} // namespace trv

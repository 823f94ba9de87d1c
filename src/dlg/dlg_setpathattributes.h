#pragma once
// trv::dialogs::dlg_setpathattributes: the per-path cutting attributes
// dialog (tool preset, force, speed, passes of single paths). Its controls
// are not part of the program yet: it tells the user so and always ends
// with 5101 (cancel), so that its callers change no path.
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
    // Text numbers: the notice shown in place of the controls.
    static constexpr long TEXT_NOT_AVAILABLE = 950;
    // The dialog's results.
    static constexpr int RESULT_OK = 5100;
    static constexpr int RESULT_CANCEL = 5101;

    // doc is not owned and outlives the dialog.
    dlg_setpathattributes(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style, cTrelvic* doc);

    // The path whose attributes the dialog shows (a position in the
    // document's path list).
    void setPath(tvList<cPath>::iterator path) { pathShown = path; }
    tvList<cPath>::iterator getPath() const { return pathShown; }
    // Fills the controls from that path's attributes (none to fill yet).
    void loadFromPath() {}
    // After OK: writes the controls into every path with PathHighlighted
    // (never reached: the dialog ends with cancel).
    void applyToSelectedPaths() {}

private:
    cTrelvic* document;
    tvList<cPath>::iterator pathShown{};

    wxDECLARE_CLASS(dlg_setpathattributes);
};

} // namespace dialogs
} // namespace trv

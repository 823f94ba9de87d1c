#pragma once
// trv::dialogs::dlg_cutinnerfirst: the feed-length dialog of the
// inner-objects-first cut: a picture explains the procedure, and one field
// asks how far the material is fed between the cut of the inner objects and
// the cut of the rest. The caller fills the field before showing the dialog
// and reads it back after OK; the dialog reads and writes no settings. The
// length is shown in the display unit and handed over in millimetres.
// ShowModal returns wxID_OK (5100) or wxID_CANCEL (5101).
//
// Main thread only.

#include "dlg/dlg_values.h"

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_cutinnerfirst : public wxDialog {
public:
    // Window id of the feed-length field.
    static constexpr int ID_FEED_LENGTH = 10001;

    // For the toolkit's two-step creation.
    dlg_cutinnerfirst() = default;
    // doc is not owned and outlives the dialog.
    dlg_cutinnerfirst(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // The feed length in millimetres: the one set while the field still
    // shows it unchanged.
    double getFeedLength() const;
    // Shows a length given in millimetres.
    void setFeedLength(double mm);

private:
    cTrelvic* document = nullptr;
    ShownNumbers shown;

    wxDECLARE_DYNAMIC_CLASS(dlg_cutinnerfirst);
};

} // namespace dialogs
} // namespace trv

#pragma once
// trv::dialogs::dlg_cutinnerfirst: the feed-length dialog of the
// inner-objects-first cut: how far the material is fed between the cut of
// the inner objects and the cut of the rest. The length is shown in the
// display unit and handed over in millimetres. ShowModal returns wxID_OK
// (5100) or wxID_CANCEL (5101).
//
// Main thread only.

#include <wx/dialog.h>

namespace trv {

class cTrelvic;
class tvUnitSpinCtrl;

namespace dialogs {

class dlg_cutinnerfirst : public wxDialog {
public:
    static constexpr long TEXT_FEED_LENGTH = 662;

    // doc is not owned and outlives the dialog.
    dlg_cutinnerfirst(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style, cTrelvic* doc);

    // The feed length in millimetres (0 or more).
    double getFeedLength() const;
    // Shows a length given in millimetres; a negative or non-finite one
    // shows 0.
    void setFeedLength(double mm);

private:
    cTrelvic* document;
    tvUnitSpinCtrl* length = nullptr;
};

} // namespace dialogs
} // namespace trv

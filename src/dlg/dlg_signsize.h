#pragma once
// trv::dialogs::dlg_signsize: sets the size of the whole design (the sign):
// width and height typed in the display unit, optionally with the design's
// proportions kept, or the document's frame size taken with one button. OK
// scales the design to that size, stores the keep-proportions choice in the
// document and ends with 1; cancel ends with 0 and touches nothing.
//
// Two size rows, one of them visible: normally the design size with the
// keep-proportions box; while not all colours are active, the size of the
// active colours (computed afresh from the paths) and no box.
//
// The link between width and height follows the proportions of the current
// image range, not those of the numbers in the fields; it is skipped while
// the design has no width or height. OK with a size that reads 0 (an empty
// field) keeps the dialog open with the focus on that field: the document
// refuses a size of 0.
//
// Main thread only.

#include "dlg/dlg_values.h"
#include "model/point.h"

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_signsize : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_DESIGN_LABEL = 3803;
    static constexpr int ID_WIDTH = 3804;
    static constexpr int ID_HEIGHT = 3805;
    static constexpr int ID_FRAME_SIZE = 3806;
    static constexpr int ID_COLOURS_LABEL = 3807;
    static constexpr int ID_COLOURS_WIDTH = 3808;
    static constexpr int ID_COLOURS_HEIGHT = 3809;
    static constexpr int ID_KEEP_PROPORTIONS = 3812;
    static constexpr int ID_HELP = 3816;

    // doc is not owned and outlives the dialog.
    dlg_signsize(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

private:
    void CreateControls();
    void initValues();
    // Writes the frame size into the design row; the link stays as it is.
    void showFrameSize();
    void linkSize(int source, int partner, bool sourceIsWidth);
    // Scales the design; false (and the focus on the field) when a size
    // reads 0 or the document refuses it.
    bool applySize();
    void OnCommand(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);

    cTrelvic* document;
    bool keepProportions = false;
    // The size (mm) the dialog itself last put into the fields.
    tvPoint size;
    // This dialog while the keep-proportions link is on; null while it is
    // suspended (before the first values are written, and while the link
    // writes a partner field).
    const dlg_signsize* linkMarker = nullptr;
    // The sizes as filled in: OK with the fields left alone scales nothing.
    ShownLengths lengths;

    wxDECLARE_CLASS(dlg_signsize);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

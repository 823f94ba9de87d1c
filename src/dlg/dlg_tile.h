#pragma once
// trv::dialogs::dlg_tile: how a design larger than the cutter's media is
// split into tiles: the tile size and overlap along x and y (the document's
// own settings), the weed-frame distance and the mounting frame with its
// distance (the two distances live only in config.xml, where the document
// reads them at each use).
//
// OK takes the values back, writes the two distances into config.xml (the
// file is written whole, other keys as they were; a config.xml that does
// not load is not written over) and ends with 1; cancel and the close box
// end with 0. The mounting-frame box changes the document at once, so a
// later cancel keeps the new state. Typing the x overlap copies it into the
// y overlap. OK with values the cut would refuse (a tile size of 1 mm or
// less, a negative overlap, a grid the tile engine refuses for the design
// as it is: cTiles::refusalFor) keeps the dialog open with the focus on the
// field and says why, in the words the main frame's check before a cut uses.
//
// Lengths are millimetres inside; the fields show the display unit.
// Main thread only.

#include "dlg/dlg_values.h"
#include "model/point.h"

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_tile : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_TILE_X = 3507;
    static constexpr int ID_TILE_Y = 3508;
    static constexpr int ID_OVERLAP_X = 3510;
    static constexpr int ID_OVERLAP_Y = 3511;
    static constexpr int ID_WEED_FRAME_DISTANCE = 3520;
    static constexpr int ID_MOUNTING_FRAME = 3521;
    static constexpr int ID_MOUNTING_FRAME_DISTANCE = 3526;
    static constexpr int ID_HELP = 3532;

    // doc is not owned and outlives the dialog.
    dlg_tile(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
             long style, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

private:
    void CreateControls();
    void loadSettings();
    // Takes the values back; false (the focus on the field, the reason told)
    // for values the cut would refuse.
    bool saveSettings();
    void OnCommand(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);

    cTrelvic* document;
    // Working copy of the document's tile overlap (mm).
    tvPoint overlap;
    double maxWeedFrameDistance = 0.0;  // mm
    double mountingFrameDistance = 0.0; // mm
    // The lengths as filled in: a field left alone keeps its stored value.
    ShownLengths lengths;

    wxDECLARE_CLASS(dlg_tile);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

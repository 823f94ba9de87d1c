#pragma once
// trv::dialogs::dlg_gcc: print and cut on a GCC cutter. The cutter finds the
// printed registration marks itself; the dialog keeps the mark size and the
// optional segmental positioning and multiple copies, and every Cut sends
// them with the design size as a prologue of escape sequences (see
// gccPrologue) before an ordinary cut of the whole design on the same
// connection. The dialog stays open after a cut; Cancel ends it with 0.
//
// From construction to destruction the document's paths are in output
// orientation (the layer rotation folded into the coordinates). The nine
// GCC_* keys of config.xml are read once at construction and written at
// every Cut, never at Cancel. Lengths are millimetres inside; the fields
// show the display unit. Main thread only; the cut runs in the handler.

#include "dlg/dlg_values.h"
#include "model/point.h"

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_gcc : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_USE_SEGMENTAL = 2701;
    static constexpr int ID_STEP_X = 2703;
    static constexpr int ID_STEP_X_UNIT = 2704;
    static constexpr int ID_STEP_Y = 2706;
    static constexpr int ID_STEP_Y_UNIT = 2707;
    static constexpr int ID_USE_COPIES = 2708;
    static constexpr int ID_COPIES_X = 2709;
    static constexpr int ID_COPIES_Y = 2710;
    static constexpr int ID_SPACING = 2712;
    static constexpr int ID_SPACING_UNIT = 2713;
    static constexpr int ID_MARK_LENGTH = 2714;
    static constexpr int ID_MARK_LENGTH_UNIT = 2715;
    static constexpr int ID_MARK_THICKNESS = 2716;
    static constexpr int ID_MARK_THICKNESS_UNIT = 2717;
    static constexpr int ID_CUT = 2718;
    static constexpr int ID_CANCEL = 2719;

    dlg_gcc() = default;
    // doc is not owned and outlives the dialog.
    dlg_gcc(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style, cTrelvic* doc);
    ~dlg_gcc() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

private:
    void loadConfig();
    void CreateControls();
    void initControls();
    // False, told, when a field holds no number: nothing is stored.
    bool readControls();
    void saveConfig();
    void cut();
    void OnCommand(wxCommandEvent& event);

    cTrelvic* document = nullptr;
    bool rotated = false;
    bool useSegmental = false;
    double segmXStep = 300.0;
    double segmYStep = 300.0;
    bool useMultipleCopies = false;
    int xCopies = 1;
    int yCopies = 1;
    double spacing = 0.0;
    double regLength = 25.0;
    double regThick = 1.0;
    tvPoint designSize;

    // What the length fields were filled with: a field left alone gives it
    // back whole, not as the display unit rounds it.
    ShownNumbers lengths;

    wxDECLARE_DYNAMIC_CLASS(dlg_gcc);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

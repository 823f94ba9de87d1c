#pragma once
// trv::dialogs::dlg_graphtec: print and cut on a Graphtec cutter. The cutter
// finds the printed registration marks itself; the dialog keeps the mark
// type and length, how many marks it reads and an optional array of blocks,
// and every Cut sends them with the distances between the marks as one
// block of "TB" commands (see graphtecBlock) before an ordinary cut of the
// whole design on the same connection. It counts the cuts sent from it
// (kept in config.xml; "0" resets the count, saved at the next Cut). The
// dialog stays open after a cut; Cancel ends it with 0.
//
// From construction to destruction the document's paths are in output
// orientation. The nine GR_* keys of config.xml are read once at
// construction and written at every Cut, never at Cancel. Lengths are
// millimetres inside; the fields show the display unit. Main thread only;
// the cut runs in the handler.

#include "dlg/dlg_values.h"

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_graphtec : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_DISTANCE_X = 2802;
    static constexpr int ID_DISTANCE_X_UNIT = 2803;
    static constexpr int ID_DISTANCE_Y = 2804;
    static constexpr int ID_DISTANCE_Y_UNIT = 2805;
    static constexpr int ID_USE_ARRAY = 2806;
    static constexpr int ID_COLUMNS_LABEL = 2807;
    static constexpr int ID_COLUMNS = 2808;
    static constexpr int ID_COLUMNS_UNIT = 2809;
    static constexpr int ID_ROWS_LABEL = 2810;
    static constexpr int ID_ROWS = 2811;
    static constexpr int ID_ROWS_UNIT = 2812;
    static constexpr int ID_USE_BLOCK_DISTANCE = 2813;
    static constexpr int ID_BLOCK_DISTANCE = 2814;
    static constexpr int ID_BLOCK_DISTANCE_UNIT = 2815;
    static constexpr int ID_READING_POINTS = 2816;
    static constexpr int ID_MARK_TYPE_1 = 2817;
    static constexpr int ID_MARK_TYPE_2 = 2818;
    static constexpr int ID_MARK_LENGTH = 2819;
    static constexpr int ID_MARK_LENGTH_UNIT = 2820;
    static constexpr int ID_CUT = 2821;
    static constexpr int ID_CANCEL = 2822;
    static constexpr int ID_COUNT = 2823;
    static constexpr int ID_RESET_COUNT = 2824;
    // The picture of the distances meant.
    static constexpr int ID_PICTURE = 5105;

    // doc is not owned and outlives the dialog.
    dlg_graphtec(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc);
    ~dlg_graphtec() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // The picture's resource name, for the tests.
    const wxString& getPictureName() const { return pictureName; }

private:
    void loadConfig();
    void CreateControls();
    void initControls();
    // False, told, when a field holds no number: nothing is stored.
    bool readControls();
    void saveConfig();
    void enableArray();
    void showCount();
    void cut();
    void OnCommand(wxCommandEvent& event);

    cTrelvic* document;
    int orientation = 0;
    double distanceX = 0.0;
    double distanceY = 0.0;
    bool useArray = false;
    int arrayX = 0;
    int arrayY = 0;
    bool useArrayDistance = false;
    double arrayDistance = 0.0;
    int nrOfPoints = 1;
    int pattern = 1;
    double regLength = 10.0;
    int numCuts = 0;
    wxString pictureName;

    // What the length fields were filled with: a field left alone gives it
    // back whole, not as the display unit rounds it.
    ShownNumbers lengths;

    wxDECLARE_CLASS(dlg_graphtec);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

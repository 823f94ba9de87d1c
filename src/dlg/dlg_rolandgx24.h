#pragma once
// trv::dialogs::dlg_rolandgx24: print and cut on a Roland cutter that reads
// printed crop marks with its own sensor. The dialog finds the crop marks in
// the design (their size at the lower-left corner of the image, their count
// at the corners), keeps them and the 0.5 mm strips along the bottom and top
// edges out of the cut (PathAuxiliary), and offers a paper-size preset or a
// custom size and the base point. After "&Cut" its owner calls doContourcut,
// which hands the Roland plug-in one PJL crop-mark line for its job header
// and runs an ordinary cut of the design.
//
// The owner folds the layer rotation into the coordinates before the dialog
// is made and back after it is deleted, so everything measured here is in
// output orientation. Closing the dialog (deleting it) clears exactly the
// PathAuxiliary bits it set and gives the layer its fit-area flag back.
// Lengths are millimetres inside; the fields show the display unit.
// Main thread only; the cut runs synchronously in doContourcut.

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <unordered_set>

class wxAuiManager;

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_rolandgx24 : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_WIDTH = 3401;
    static constexpr int ID_WIDTH_UNIT = 3402;
    static constexpr int ID_LENGTH = 3403;
    static constexpr int ID_LENGTH_UNIT = 3404;
    static constexpr int ID_BASE_X = 3405;
    static constexpr int ID_BASE_X_UNIT = 3406;
    static constexpr int ID_BASE_Y = 3407;
    static constexpr int ID_BASE_Y_UNIT = 3408;
    static constexpr int ID_PAPER_SIZE = 3409;
    static constexpr int ID_PICTURE = 3410;
    static constexpr int ID_HELP = 303;

    // Makes the dialog's help pane (window id 303) on parent showing page
    // (an address inside the resource package); set by the main window,
    // which owns the help pane's class. Without one the dialog has no pane.
    using HelpPaneMaker = std::function<wxWindow*(wxWindow* parent, const wxString& page)>;
    static void setHelpPaneMaker(HelpPaneMaker maker);

    // doc is not owned and outlives the dialog.
    dlg_rolandgx24(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                   long style, cTrelvic* doc);
    ~dlg_rolandgx24() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // Hands the crop-mark line to the configured cutter's plug-in and runs
    // the cut; the plug-in forgets the line again afterwards. Sends nothing
    // (and says why) when a field holds no length the line can carry.
    void doContourcut();

    // What the dialog found, for the tests.
    int getCropmarkCount() const { return cropmarkCount; }
    double getCropmarkSize() const { return cropmarkSize; }
    const wxString& getPictureName() const { return pictureName; }
    // The help pane's page: the package's own language folder, or English.
    const wxString& getHelpPage() const { return helpPage; }

private:
    void CreateControls();
    void initValues();
    void detectCropmarks();
    void OnChoice(wxCommandEvent& event);
    // Ends the dialog with 5100 only when every field holds a length the
    // line can carry; else says which one does not.
    void OnCut(wxCommandEvent& event);
    // Reads W, L, Base X and Base Y (mm) into the dialog: each a finite
    // number whose 1/40 mm lie within 1 (W, L) or 0 (the base) and 50 m.
    // False at the first field that does not, with the message for the user
    // and the field's id.
    bool readFields(wxString& problem, int& field);
    void writePreset(int index);
    // The PathAuxiliary bits of every image path and mark: which are set now.
    std::unordered_set<std::uint64_t> auxiliaryPaths() const;

    cTrelvic* document;
    wxAuiManager* aui = nullptr;
    bool fitAreaAtOpening = false;
    bool fitAreaSwitchedOff = false;
    double cropmarkSize = 0.0;
    double width = 0.0;
    double length = 0.0;
    double baseX = 5.0;
    double baseY = 5.0;
    int cropmarkCount = 0;
    wxString pictureName = wxS("roland_cropmarks3.png");
    wxString helpPage;
    // Ids of the image paths and marks whose PathAuxiliary the dialog set.
    std::unordered_set<std::uint64_t> markedByDialog;

    static HelpPaneMaker helpPaneMaker;

    wxDECLARE_CLASS(dlg_rolandgx24);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

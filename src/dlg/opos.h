#pragma once
// trv::dialogs::OPOS: print and cut on Summa cutters whose optical sensor
// (OPOS) reads the printed registration marks itself. The dialog measures
// the marks printed along the design's edges, offers the type ("OPOS",
// "OPOS XY", "OPOS Barcode"), origin, cut-off, panelling and automation,
// and saves a barcode plot file (the marker set-up block and the job). After
// "&Cut" (5100) its owner calls runBarcodeJobs, which runs what the saved
// settings ask for.
//
// The owner folds the layer rotation into the coordinates before the dialog
// is made and back after it has gone, so everything measured here is in
// output orientation. The border paths stay out of every cut of the run;
// destroying the dialog gives back exactly the bits it set. Labels and
// messages are fixed English texts through the toolkit's translation lookup.
// Main thread only; the jobs run synchronously in the caller.

#include "model/path_marks.h"
#include "registration/opos_jobs.h"
#include "registration/opos_marks.h"

#include <wx/dialog.h>

#include <string>

class wxAuiManager;

namespace trv {

class cCut;
class cTrelvic;

namespace dialogs {

class OPOS : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_TYPE = 7001;
    static constexpr int ID_ORIGIN = 7002;
    static constexpr int ID_CUTOFF = 7004;
    static constexpr int ID_PANELLING = 7005;
    static constexpr int ID_AUTOMATION = 7006;
    static constexpr int ID_AUTOMATION_BOX = 7008;
    static constexpr int ID_RECUT_OFFSET = 7009;
    static constexpr int ID_BARCODE_FOLDER = 7010;
    static constexpr int ID_SAVE_PLOTFILE = 7011;
    static constexpr int ID_PICTURE = 7012;
    static constexpr int ID_CUT = 5100;
    static constexpr int ID_CANCEL = 5101;

    using _parameters = opos::Settings;

    // For dynamic creation: default settings, no document, no window.
    OPOS();
    // doc is not owned and outlives the dialog.
    OPOS(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
         cTrelvic* doc);
    ~OPOS() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    void loadSettings();
    void saveSettings();
    void analyseMarks(bool measureOnly);
    // Saves the settings and writes the marker set-up block and the job to a
    // plot file chosen by the port's save dialog; a cancelled choice sends
    // nothing.
    void saveBarcodePlotFile();
    // The run after "&Cut": the normal run of types 0 and 1 with automation
    // 0 or 2, the roll loop (automation 1) or the barcode loop (type 2).
    void runBarcodeJobs();
    // The plot file stored under a barcode: base (folder + separator +
    // barcode) with the last existing extension of .plt, .dmpl, .dmp, .hpgl,
    // .hpg, .prn.
    static bool findPlotFile(const wxString& base, wxString& found) { return opos::findPlotFile(base, found); }

    // The pauses between the cutter's replies (10 ms barcode, 50 ms roll by
    // default); tests shorten them.
    static void setPauses(const opos::Pauses& p);
    // Names of the busy window and its texts (for finding them).
    static constexpr const char* kBusyWindowName = "OposBusy";
    static constexpr const char* kBusyTitleName = "OposBusyTitle";
    static constexpr const char* kBusyTextName = "OposBusyText";

    const _parameters& getParameters() const { return parameters; }
    const opos::MarkLayout& getMarks() const { return marks; }
    const wxString& getPictureName() const { return pictureName; }
    const wxString& getHelpPage() const { return helpPage; }

private:
    void CreateControls();
    void OnCommand(wxCommandEvent& event);
    void showPicture(int type);
    // The "Automation" box: enabled with an automation or type 2.
    void enableAutomationBox(int type, int automation);
    int selection(int id) const;
    // The marker set-up block of the current settings and marks.
    std::string markerBlock(bool forPlotFile) const;
    // The prelude: the marker set-up block on a connection of its own.
    // False when the operator ended the wait for a network cutter: nothing
    // was sent and no job follows.
    bool sendMarkerBlock(cCut& job);
    // One OPOS cut with afterCut on job; the driver's origins reset after.
    void cutOnce(cCut& job, const wxString& afterCut);

    cTrelvic* document = nullptr;
    _parameters parameters;
    wxAuiManager* auiManager = nullptr;
    opos::MarkLayout marks;
    // The border paths this dialog took out of the cut.
    cPathMarks flagged;
    wxString pictureName = wxS("summa_opos.png");
    // The stored barcode folder and what the picker showed of it (nothing
    // for a folder that is not there now): left alone, the stored one stays.
    wxString storedFolder;
    wxString shownFolder;
    wxString helpPage;
    static opos::Pauses pauses;

    wxDECLARE_DYNAMIC_CLASS(OPOS);
};

} // namespace dialogs
} // namespace trv

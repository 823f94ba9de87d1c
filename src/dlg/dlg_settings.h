#pragma once
// trv::dialogs::dlg_settings: the program-wide preferences that belong to no
// cutter: the laser pointer's offset from the blade, the camera registration
// tool, the work area's background colours, the language, the units of
// lengths and areas, the default folders and what happens after a design is
// loaded or imported.
//
// config.xml is the medium: the keys are read when the dialog opens and
// written (the whole file, atomically, other keys as they were) only on OK
// or the laser-offset button. A save that fails, or a config.xml that does
// not load, is told (text 1102 with the path) and leaves the file as it was.
// A unit change shows at once in the document's display unit; cancel puts
// the unit the document had when the dialog opened back.
//
// Results of the modal run: 0 cancelled (cancel, Escape, the close box),
// 1 confirmed with OK, 2 saved through the laser-offset button (the caller
// then measures the offset). With another language chosen, OK asks the main
// frame to rebuild its interface before the dialog ends.
//
// Lengths are millimetres inside. Main thread only.

#include "dlg/dlg_values.h"
#include <wx/dialog.h>

#include <cstdint>
#include <functional>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_settings : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_LISTBOOK = 3601;
    static constexpr int ID_PAGE_CUTTING = 3602;
    static constexpr int ID_LASER_X = 3611;
    static constexpr int ID_LASER_Y = 3612;
    static constexpr int ID_PAGE_LANGUAGE = 3615;
    static constexpr int ID_LANGUAGE = 3616;
    static constexpr int ID_UNIT = 3617;
    static constexpr int ID_AREA_UNIT = 3618;
    static constexpr int ID_PAGE_FOLDERS = 3624;
    static constexpr int ID_OPEN_FOLDER = 3626;
    static constexpr int ID_OPEN_FOLDER_BUTTON = 3627;
    static constexpr int ID_SAVE_FOLDER = 3629;
    static constexpr int ID_SAVE_FOLDER_BUTTON = 3630;
    static constexpr int ID_HELP = 3633;
    static constexpr int ID_LASER_BUTTON = 3637;
    static constexpr int ID_WIREFRAME = 3639;
    static constexpr int ID_ROTATE = 3640;
    static constexpr int ID_MIRROR = 3641;
    static constexpr int ID_IMPORT_FROM_OPEN_FOLDER = 3643;
    static constexpr int ID_COLOUR_START = 3644;
    static constexpr int ID_COLOUR_END = 3645;
    static constexpr int ID_COLOUR_RESET = 3646;
    static constexpr int ID_USE_ZOLP = 3649;

    // Results of the modal run.
    static constexpr int RESULT_CANCELLED = 0;
    static constexpr int RESULT_SAVED = 1;
    static constexpr int RESULT_MEASURE_LASER = 2;

    // ImportFlag bits this dialog edits; the others stay as read.
    static constexpr std::uint64_t IMPORT_ROTATE = 1;
    static constexpr std::uint64_t IMPORT_MIRROR = 2;
    static constexpr std::uint64_t IMPORT_WIREFRAME = 4;
    static constexpr std::uint64_t IMPORT_FROM_OPEN_FOLDER = 8;

    // doc is not owned and outlives the dialog. The dialog is not centred:
    // its position is the caller's.
    dlg_settings(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // The colour text the dialog stores: the colour's name in the toolkit's
    // colour database in lower case, else CSS "rgb(R, G, B)".
    static wxString colourText(const wxColour& colour);

    // What OK runs, after saving, when another language was chosen: the
    // main frame's interface rebuild. Nothing when not given.
    void setRebuildInterface(std::function<void()> rebuild) { rebuildInterface = std::move(rebuild); }

private:
    // Defaults, then the keys of config.xml.
    void loadConfig();
    void CreateControls();
    // The language list from res.pkg, then every field into its control.
    void fillControls();
    void fillLanguageList();
    // Every control back into the fields (no save).
    void readControls();
    // Writes the fields into config.xml; false (the user told) when it
    // could not be written.
    bool saveConfig();
    void OnButton(wxCommandEvent& event);
    void OnUnitChoice(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void chooseFolder(int fieldId);
    // Back to the display unit the document had when the dialog opened.
    void restoreUnit();

    cTrelvic* document;
    wxString language;
    wxString openFolder;
    wxString saveFolder;
    wxString colourStart;
    wxString colourEnd;
    int metricsType = 0;
    int squareMetricsType = 0;
    double laserXOffset = 0.0; // mm
    double laserYOffset = 0.0; // mm
    // The laser offsets as filled in: an offset the user leaves alone keeps
    // its stored value (the spin controls round to their step).
    ShownLengths lengths;
    bool useZOLP = false;
    std::uint64_t importFlag = 0;
    int unitAtOpen = 0;
    wxString languageAtOpen;
    std::function<void()> rebuildInterface;

    wxDECLARE_CLASS(dlg_settings);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

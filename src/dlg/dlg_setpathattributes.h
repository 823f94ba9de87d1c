#pragma once
// trv::dialogs::dlg_setpathattributes: the cutting attributes of single
// paths: tool preset, pause, passes, pen (or the four tools of cutters with
// 16 or more pens), force, speed and up speed within the configured cutter's
// limits, pounce down and up, and engraving with its two times; and, when
// the cutter's plug-in offers one, its attributes panel (perforation and the
// like) on a second page.
//
// The caller marks the paths to change with PathHighlighted, then calls
// setPath (the path shown, whose id keys the plug-in's set), loadFromPath,
// ShowModal, and on RESULT_OK applyToSelectedPaths; it clears the marks.
// The dialog writes nothing but the marked paths, the plug-in's attribute
// sets (one per written path, under its id) and, when force, speed or up
// speed changed, UseSoftwareForceSpeed of config.xml. Cancel and the close
// box write nothing.
//
// The dialog reads and writes its own controls: they are searched before
// any older window with the same ids (the cut dialog beneath it).
//
// Lengths are millimetres inside. Main thread only.

#include "dlg/dlg_values.h"
#include "model/list.h"
#include "model/path.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxNotebook;
class WXDLLIMPEXP_FWD_CORE wxBoxSizer;
class WXDLLIMPEXP_FWD_CORE wxSizer;

namespace trv {

class cTrelvic;
class cDriver;
class cDocumentDriverOwner;
class driverPluginBase;

namespace dialogs {

class dlg_setpathattributes : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_FORCE = 1024;
    static constexpr int ID_SPEED = 1025;
    static constexpr int ID_UP_SPEED = 1026;
    static constexpr int ID_POUNCE_DOWN = 1027;
    static constexpr int ID_POUNCE_UP = 1028;
    static constexpr int ID_PEN = 1029;
    static constexpr int ID_PAUSE = 1030;
    static constexpr int ID_TOOL_PRESET = 1031;
    static constexpr int ID_LAPS = 1032;
    static constexpr int ID_FORCE_LABEL = 1033;
    static constexpr int ID_SPEED_LABEL = 1034;
    static constexpr int ID_UP_SPEED_LABEL = 1035;
    static constexpr int ID_USE_ENGRAVING = 1036;
    static constexpr int ID_ENGRAVING_BEFORE_UP = 1037;
    static constexpr int ID_ENGRAVING_AFTER_DOWN = 1038;
    static constexpr int ID_TOOL_1 = 5005; // to 5008 for tool 4
    // The slider id of a plug-in panel that sends the panel's parameters.
    static constexpr int ID_PLUGIN_SEND = 8;
    // The dialog's results.
    static constexpr int RESULT_OK = 5100;
    static constexpr int RESULT_CANCEL = 5101;

    // For the toolkit's dynamic creation only: no window, no driver.
    dlg_setpathattributes();
    // doc is not owned and outlives the dialog.
    dlg_setpathattributes(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style, cTrelvic* doc);
    ~dlg_setpathattributes() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // The path whose attributes the dialog shows (a position in the
    // document's path list).
    void setPath(tvList<cPath>::iterator path)
    {
        pathShown = path;
        pathSet = true;
    }
    tvList<cPath>::iterator getPath() const { return pathShown; }
    // Fills the controls from the path's record, or from config.xml when it
    // has none (no record is made), disables what the cutter cannot do, and
    // shows the plug-in's defaults overlaid by the path's set.
    void loadFromPath();
    // After OK: writes the controls into every path with PathHighlighted.
    void applyToSelectedPaths();

    // Cutters with this many pens or more have four tools instead.
    static constexpr int kToolLayoutPens = 16;
    bool usesToolCheckBoxes() const { return penCount >= kToolLayoutPens; }

private:
    struct Values {
        int force = 0, speed = 0, upSpeed = 0, laps = 1, pen = 1;
        double pounceDown = 0.0, pounceUp = 0.0; // mm
    };

    void CreateControls();
    wxSizer* createToolPresetGroup(wxWindow* page);
    wxSizer* createPenGroup(wxWindow* page);
    wxSizer* createForceSpeedGroup(wxWindow* page);
    wxSizer* createPounceGroup(wxWindow* page);
    wxSizer* createEngravingGroup(wxWindow* page);
    void createPluginPage();
    // The plug-ins of the cutter with an attributes panel (after the page
    // was made).
    std::vector<driverPluginBase*> panelPlugins() const;
    std::vector<driverPluginBase*> matchingPlugins() const;
    // The pen value in the controls: the ticked tools' bit set, or the
    // chosen pen (0 for none).
    int readPen() const;
    void writePen(int pen, bool onlyTick);
    // The index setTool gets: the chosen pen - 1, or in the tool layout the
    // first ticked tool (0 for none).
    int toolIndex() const;
    void writeValues(const Values& values, bool onlyTickTools);
    // A whole number or a length (mm) as its control reads now; 0 for none.
    long wholeIn(int id) const;
    double lengthIn(int id) const;
    void OnToolPresetSelected(wxCommandEvent& event);
    void OnSliderChanged(wxCommandEvent& event);
    // The plug-in's panel tells a change the user made on it.
    void OnPluginChanged(wxCommandEvent& event);
    // OK: refuses an engraving time that is not a whole number, with the
    // reason; otherwise the dialog ends with RESULT_OK.
    void OnOk(wxCommandEvent& event);

    int penCount = 0;
    // What loadFromPath put into the controls, and what they showed of it
    // (a spin control shows a value outside its range at the nearer limit,
    // a length field the display unit's decimals). OK writes what the user
    // changed; a path keeps its own value of everything else, and a path
    // without attributes gets a record only when something was changed.
    ShownNumbers numbers;
    int shownPen = 0;
    bool shownPause = false;
    bool shownEngraving = false;
    wxString shownPreset;
    // The plug-in's panel was changed since loadFromPath.
    bool pluginChanged = false;
    wxString pluginName;
    std::unique_ptr<cDocumentDriverOwner> owner;
    std::unique_ptr<cDriver> driver;
    cTrelvic* document = nullptr;
    tvList<cPath>::iterator pathShown{};
    bool pathSet = false;
    wxString plotterName;
    wxString manufacturer;
    wxNotebook* notebook = nullptr;
    // The plug-ins whose panel is a page here, with that page.
    std::vector<std::pair<driverPluginBase*, wxWindow*>> pluginPages;

    wxDECLARE_DYNAMIC_CLASS(dlg_setpathattributes);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

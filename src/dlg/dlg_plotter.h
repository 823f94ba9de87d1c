#pragma once
// trv::dialogs::dlg_plotter: the cutter setup. The user chooses the cutter
// (manufacturer and model of the driver definitions), the port it hangs on
// with the serial line settings, a few cutting options, and keeps named sets
// of these as cutter presets. The dialog hands its settings on only through
// config.xml (OK, the calibration button) and cutter_presets.xml (Save): the
// record and its files are PlotterSettings (plotter_settings.h).
//
// Beside the model choice a web view shows the model's information page
// (made once the start-up no longer holds the web engine back, see
// platform/web_engine.h; until then its place stays empty); a
// model whose definition names a cutter-driver plug-in with a setup panel
// gets that panel as the notebook's third page, and the plug-in's setup keys
// are loaded and saved together with the dialog's (config.xml or the preset).
//
// Result of the modal run: 0 cancelled (Cancel, Escape, close box; nothing
// written), 1 saved, 2 saved after a manufacturer or model was chosen in
// this run (the frame then takes the new model's media limits).
//
// A choice that shows no entry (a stored value none of its entries has)
// keeps the stored value when the dialog saves.
//
// Main thread only. Choosing the spooler asks it for its cutters on the main
// thread (bounded by the spooler client's time-outs).

#include "dlg/dlg_values.h"
#include "dlg/plotter_settings.h"

#include <wx/dialog.h>

#include <vector>

class WXDLLIMPEXP_FWD_CORE wxNotebook;
class WXDLLIMPEXP_FWD_CORE wxChoice;
class WXDLLIMPEXP_FWD_CORE wxSizer;
class WXDLLIMPEXP_FWD_CORE wxSizerItem;
class WXDLLIMPEXP_FWD_WEBVIEW wxWebView;
class WXDLLIMPEXP_FWD_WEBVIEW wxWebViewEvent;

namespace trv {

class cTrelvic;
class driverPluginBase;
class UsbLib;
struct PortListSources;

namespace dialogs {

class dlg_plotter : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_NOTEBOOK = 3203;
    static constexpr int ID_FIRST_PAGE = 3204;
    static constexpr int ID_MANUFACTURER = 3205;
    static constexpr int ID_MODEL = 3206;
    static constexpr int ID_PORT = 3207;
    static constexpr int ID_BAUD = 3208;
    static constexpr int ID_PARITY = 3209;
    static constexpr int ID_DATABITS = 3210;
    static constexpr int ID_STOPBITS = 3211;
    static constexpr int ID_HANDSHAKE = 3212;
    static constexpr int ID_RTS = 3214;
    static constexpr int ID_CTS = 3216;
    static constexpr int ID_DTR = 3218;
    static constexpr int ID_DSR = 3219;
    static constexpr int ID_USE_SPOOLING = 3221;
    static constexpr int ID_ROTATE = 3222;
    static constexpr int ID_ROLL_BACK_X = 3223;
    static constexpr int ID_ROLL_BACK_Y = 3224;
    static constexpr int ID_CALIBRATE = 3238;
    static constexpr int ID_HELP = 3239;
    static constexpr int ID_SHOW_FEED_DIALOG = 3242;
    static constexpr int ID_OPTIMIZE_DATA = 3243;
    static constexpr int ID_OPEN_PRESET = 3244;
    static constexpr int ID_SAVE_PRESET = 3245;
    static constexpr int ID_PRESET_NAME = 3246;
    static constexpr int ID_INFORMATION = 3247;
    static constexpr int ID_OK = 5100;
    static constexpr int ID_CANCEL = 5101;

    // doc is not owned and outlives the dialog; pos is also where the
    // calibration dialog opens.
    dlg_plotter(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style, cTrelvic* doc);
    ~dlg_plotter() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();

    void loadConfig(const wxString& presetName);
    bool saveConfig(const wxString& presetName);
    void setupControls(const wxString& presetName);
    void loadModels(const wxString& manufacturer);
    void selectModel();
    void loadPorts();
    // Controls into the record, the port mapped, then saved; false when the
    // file could not be written (the user was told).
    bool applySettings(const wxString& presetName);
    void loadPresetNames();
    void openPreset(const wxString& name);
    void setModelChanged(bool changed) { modelChanged = changed; }
    // Mode 2: the serial line controls follow the port (enabled for a
    // "/dev" entry); any other mode disables them.
    void enableSerialControls(int mode);

    wxString getManufacturer() const { return settings.manufacturer; }
    wxString getPlotterName() const { return settings.plotterName; }
    const PlotterSettings& getSettings() const { return settings; }
    const wxString& getInformationLink() const { return informationLink; }
    const wxString& getDriverPluginName() const { return pluginName; }

    // The port records of the program run (every enumeration appends; a new
    // setup dialog empties it).
    static std::vector<COMINFO>& portRecords();
    // Where the port list looks (tests); null, null: the system.
    static void setPortListSources(const PortListSources* sources, UsbLib* usb);

private:
    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void createDriverSetupPage(wxNotebook* book);
    // The plug-in that takes part in loading and saving: named by the model's
    // definition and offering a setup panel; null when there is none.
    driverPluginBase* setupPlugin() const;
    // Makes the web view of the model's information (where the system has
    // a web engine) at the end of the first page's row.
    void makeInformationView();
    // While the web engine is held back: makes the view once it is free.
    void OnIdle(wxIdleEvent& event);
    void showInformation();
    void putRecordIntoControls();
    void showModemLines(bool rts, bool cts, bool dtr, bool dsr);
    void onPortChosen();
    void onHandshakeChosen();
    void openPresetButton();
    void savePresetButton();
    void calibrate();
    wxChoice* choice(int id) const;

    cTrelvic* document;
    wxPoint dialogPosition;
    PlotterSettings settings;
    PlotterSettingsFiles files;
    // The roll-back lengths as filled in: left alone, they keep the stored
    // value the field rounds.
    ShownLengths lengths{*document};
    bool modelChanged = false;
    bool initialised = false;
    wxString pluginName;
    wxString informationLink;
    wxNotebook* notebook = nullptr;
    wxWebView* information = nullptr;
    wxSizer* informationRow = nullptr;         // the first page's row that holds the view
    wxSizerItem* informationSpace = nullptr;   // its place until the view is made, or null
    wxWindow* pluginPage = nullptr; // the page this dialog inserted, or null

    wxDECLARE_CLASS(dlg_plotter);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv

/*
 * Edits one settings record and carries it between the stored files, the controls and the driver
 * definitions. The constructor loads the record before any control exists, since the model in it
 * decides which plug-in page is built. setupControls then fills the controls from the record,
 * selectModel puts a newly chosen model's defaults over them, and applySettings reads them back
 * and saves. pluginName selects the plug-in that joins in loading and saving. modelChanged turns
 * the modal result from 1 into 2, and initialised holds back the choice handler until the controls
 * are filled.
 */
#include "dlg/dlg_plotter.h"

#include "device/com.h"
#include "device/driver.h"
#include "device/driver_catalog.h"
#include "device/driver_plugin_base_list.h"
#include "device/port_list.h"
#include "device/spooler.h"
#include "dlg/dlg_calibcutter.h"
#include "dlg/dlg_tcp.h"
#include "dlg/dlg_values.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "platform/web_engine.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/window_values.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/uri.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <algorithm>
#include <tuple>
#include <utility>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_plotter, wxDialog);

// The feed check box shares OnButton with the buttons, and the four choices share OnChoice. Both
// handlers tell the controls apart by id, so a new entry here needs a case there as well.
wxBEGIN_EVENT_TABLE(dlg_plotter, wxDialog)
    EVT_BUTTON(dlg_plotter::ID_OPEN_PRESET, dlg_plotter::OnButton)
    EVT_BUTTON(dlg_plotter::ID_SAVE_PRESET, dlg_plotter::OnButton)
    EVT_BUTTON(dlg_plotter::ID_OK, dlg_plotter::OnButton)
    EVT_BUTTON(dlg_plotter::ID_CANCEL, dlg_plotter::OnButton)
    EVT_BUTTON(dlg_plotter::ID_HELP, dlg_plotter::OnButton)
    EVT_BUTTON(dlg_plotter::ID_CALIBRATE, dlg_plotter::OnButton)
    EVT_CHECKBOX(dlg_plotter::ID_SHOW_FEED_DIALOG, dlg_plotter::OnButton)
    EVT_CHOICE(dlg_plotter::ID_HANDSHAKE, dlg_plotter::OnChoice)
    EVT_CHOICE(dlg_plotter::ID_MANUFACTURER, dlg_plotter::OnChoice)
    EVT_CHOICE(dlg_plotter::ID_MODEL, dlg_plotter::OnChoice)
    EVT_CHOICE(dlg_plotter::ID_PORT, dlg_plotter::OnChoice)
wxEND_EVENT_TABLE()

namespace {

// The labels made by CreateControls share this id, so a search by id cannot tell one from another.
constexpr int kLabelId = 5105;
// Used for the reserved space and for the view that replaces it; the two must agree for the dialog
// to keep its size.
const wxSize kInformationSize(400, 256);
constexpr long kTextFeedDialog = 13;
constexpr long kTextOptimizeData = 18;
constexpr long kTextModel = 240;
constexpr long kTextPort = 241;
constexpr long kTextBaud = 242;
constexpr long kTextDatabits = 243;
constexpr long kTextParity = 244;
constexpr long kTextStopbits = 245;
constexpr long kTextRollBackX = 246;
constexpr long kTextRollBackY = 247;
constexpr long kTextPresetHint = 249;
constexpr long kTextPresetName = 250;
constexpr long kTextCutterSetup = 255;
constexpr long kTextCalibrationLabel = 256;
constexpr long kTextPresets = 279;
constexpr long kTextLineSettings = 339;
constexpr long kTextSpoolingTip = 342;
constexpr long kTextRotateTip = 344;
constexpr long kTextCalibrationTip = 346;
constexpr long kTextCalibrate = 356;
constexpr long kTextRollBackXTip = 368;
constexpr long kTextRollBackYTip = 369;
constexpr long kTextManufacturer = 372;
constexpr long kTextHandshake = 373;
constexpr long kTextRotate = 376;
constexpr long kTextHelpPage = 379;
constexpr long kTextSpooling = 405;
constexpr long kTextOpenPresetTip = 420;
constexpr long kTextSavePresetTip = 421;
constexpr long kTextSpoolerCutters = 426;
constexpr long kTextHelp = 80;
constexpr long kTextCancel = 79;
constexpr long kTextOk = 81;

// In millimetres; CreateControls converts it to the display unit before it becomes a spin limit.
constexpr double kMaxFeedMm = 5000.0;

const wxString kTcpEntry = wxS("TCP/IP");
const wxString kSpoolerEntry = wxS("Trelvic Spooler");

// The sources that loadPorts passes to each Com it makes. Only the pointers are kept, so what they
// point to must stay alive as long as a dialog may list ports.
const PortListSources* gPortSources = nullptr;
UsbLib* gPortUsb = nullptr;

// Selects the entry of that text (exact first, then ignoring case); no
// entry: no selection.
void selectText(wxChoice* c, const wxString& text)
{
    // choice() yields null when the window is missing or is no wxChoice, so the helpers here
    // accept null.
    if (!c)
        return;
    int index = c->FindString(text, true);
    if (index == wxNOT_FOUND)
        index = c->FindString(text, false);
    c->SetSelection(index);
}

// An index the choice lacks leaves it without selection.
void selectIndex(wxChoice* c, int index)
{
    // A stored parity of 3, where the entries are 0 to 2, clears the selection; applySettings then
    // leaves the 3 in the record.
    if (c)
        c->SetSelection(index >= 0 && index < static_cast<int>(c->GetCount()) ? index : wxNOT_FOUND);
}

bool selected(const wxChoice* c)
{
    return c && c->GetSelection() != wxNOT_FOUND;
}

// Gives an empty text when nothing is selected, so callers can search or compare the result
// without a test of their own.
wxString selectedText(const wxChoice* c)
{
    return selected(c) ? c->GetStringSelection() : wxString();
}

// The selected entry read as a decimal number; false without a selection.
bool selectedNumber(const wxChoice* c, int& out)
{
    // out is written only after the whole text has been read as a number, so on failure the
    // caller's value stays as it was.
    long value = 0;
    if (!selected(c) || !c->GetStringSelection().ToLong(&value))
        return false;
    out = static_cast<int>(value);
    return true;
}

wxArrayString items(std::initializer_list<const char*> texts)
{
    wxArrayString a;
    for (const char* t : texts)
        a.Add(wxString::FromUTF8(t));
    return a;
}

} // namespace

// One list for the whole class, created on first use. loadPorts fills it together with the port
// choice, and applySettings uses it to turn the chosen entry's text back into port settings.
std::vector<COMINFO>& dlg_plotter::portRecords()
{
    static std::vector<COMINFO> records;
    return records;
}

// Takes effect at the next loadPorts; a port list already shown does not change.
void dlg_plotter::setPortListSources(const PortListSources* sources, UsbLib* usb)
{
    gPortSources = sources;
    gPortUsb = usb;
}

// doc must not be null: its configuration path gives the folder of the settings files while the
// members are initialised.
dlg_plotter::dlg_plotter(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style, cTrelvic* doc)
    : document(doc),
      dialogPosition(pos),
      files(PlotterSettingsFiles::in(wxFileName(doc->getConfigPath()).GetPath()))
{
    // The list is shared by the class, so the records left by an earlier dialog go first.
    portRecords().clear();
    // The manufacturer and model are known before the plug-in's page is built.
    loadConfig(wxString());
    Create(parent, id, title, pos, size, style);
}

dlg_plotter::~dlg_plotter() = default;

bool dlg_plotter::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // Keeps the command events of these controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Escape and the close box answer as Cancel does.
    SetEscapeId(ID_CANCEL);
    // Needs the controls of CreateControls and the plug-in name found there. The empty preset name
    // asks for the stored configuration and the complete filling.
    setupControls(wxString());
    // The fixed 95 pixels show too few digits under GTK: the feed lengths
    // take the width of their longest number with its unit, known now.
    for (int id : {ID_ROLL_BACK_X, ID_ROLL_BACK_Y})
        if (wxWindow* spin = FindWindow(id)) {
            // The cached best size dates from before the values were shown, so it is dropped
            // before the control is measured again.
            spin->InvalidateBestSize();
            spin->SetMinSize(spin->GetBestSize());
        }
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    return true;
}

// The dialog keeps no pointers to its choices but looks them up by id. The result is null when no
// window has the id or the window is of another class.
wxChoice* dlg_plotter::choice(int id) const
{
    return dynamic_cast<wxChoice*>(FindWindow(id));
}

// Builds the pages and the button row without values; setupControls fills them afterwards. The
// order of the three own pages matters, because createDriverSetupPage inserts the plug-in's page
// by index.
void dlg_plotter::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    notebook = new wxNotebook(this, ID_NOTEBOOK);
    // Wide enough for the choices beside the information page, so that the
    // dialog keeps its width when a model without one hides the page and
    // every tab stays in sight.
    notebook->SetMinSize(wxSize(FromDIP(700), -1));
    top->Add(notebook, 1, wxEXPAND | wxALL, 5);
    const auto tr = [this](long n) { return document->_TR(n); };
    const auto label = [&tr](wxWindow* parent, long text) {
        return new wxStaticText(parent, kLabelId, tr(text));
    };

    // --- First page: cutter and port, with the model's information ---
    auto* first = new wxPanel(notebook, ID_FIRST_PAGE);
    notebook->AddPage(first, tr(kTextCutterSetup));
    auto* firstRow = new wxBoxSizer(wxHORIZONTAL);
    first->SetSizer(firstRow);
    auto* left = new wxBoxSizer(wxVERTICAL);
    firstRow->Add(left, 0, wxALL, 5);
    // Adds a label and a choice below it to the left column. The manufacturer, model and port
    // choices start without entries and get theirs from setupControls.
    const auto pickRow = [&](long text, int id, const wxArrayString& entries = {}) {
        left->Add(label(first, text), 0, wxLEFT | wxRIGHT | wxTOP, 5);
        auto* c = new wxChoice(first, id, wxDefaultPosition, wxSize(FromDIP(220), -1), entries);
        left->Add(c, 0, wxEXPAND | wxALL, 5);
    };
    pickRow(kTextManufacturer, ID_MANUFACTURER);
    pickRow(kTextModel, ID_MODEL);
    pickRow(kTextPort, ID_PORT);
    // Baud rates are matched and read back by their text, so entries may be added or moved without
    // changing what a stored rate means.
    pickRow(kTextBaud, ID_BAUD, items({"600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    // The space or the view must remain the last item of this row: OnIdle detaches the last item
    // to make room for the view.
    informationRow = firstRow;
    if (platform::webEngineHeld()) {
        // A first start opens this dialog before the frame has painted: the
        // page waits for the engine in a space of its size, so that the
        // dialog keeps its size when the page comes.
        informationSpace = firstRow->Add(kInformationSize.x, kInformationSize.y, 1, wxEXPAND | wxALL, 5);
        // The idle handler puts the view in place once the engine is no longer held.
        Bind(wxEVT_IDLE, &dlg_plotter::OnIdle, this);
    } else {
        makeInformationView();
    }

    // --- Second page: line settings and options ---
    auto* second = new wxPanel(notebook, wxID_ANY);
    notebook->AddPage(second, tr(kTextLineSettings));
    auto* column = new wxBoxSizer(wxVERTICAL);
    second->SetSizer(column);

    auto* lineBox = new wxStaticBoxSizer(wxVERTICAL, second);
    column->Add(lineBox, 0, wxEXPAND | wxALL, 5);
    // Cells fill row by row: two labels, then their two choices beneath them. The order of the Add
    // calls is therefore the layout.
    auto* lineGrid = new wxFlexGridSizer(4, 2, 2, 10);
    lineBox->Add(lineGrid, 0, wxEXPAND);
    lineGrid->Add(label(lineBox->GetStaticBox(), kTextParity));
    lineGrid->Add(label(lineBox->GetStaticBox(), kTextDatabits));
    // The record stores the index of the entry, so 1 means ODD. Moving entries would change the
    // meaning of settings already saved.
    lineGrid->Add(new wxChoice(lineBox->GetStaticBox(), ID_PARITY, wxDefaultPosition, wxDefaultSize,
                               items({"NON", "ODD", "EVEN"})),
                  0, wxEXPAND);
    lineGrid->Add(new wxChoice(lineBox->GetStaticBox(), ID_DATABITS, wxDefaultPosition, wxDefaultSize,
                               items({"7", "8"})),
                  0, wxEXPAND);
    lineGrid->Add(label(lineBox->GetStaticBox(), kTextStopbits));
    lineGrid->Add(label(lineBox->GetStaticBox(), kTextHandshake));
    lineGrid->Add(new wxChoice(lineBox->GetStaticBox(), ID_STOPBITS, wxDefaultPosition, wxDefaultSize,
                               items({"1", "2"})),
                  0, wxEXPAND);
    // Stored by index as well, and onHandshakeChosen tests for 2, the last entry.
    lineGrid->Add(new wxChoice(lineBox->GetStaticBox(), ID_HANDSHAKE, wxDefaultPosition, wxDefaultSize,
                               items({"Hardware (RTS/CTS)", "Software (XON/XOFF)", "None"})),
                  0, wxEXPAND);

    auto* linesBox = new wxStaticBoxSizer(wxHORIZONTAL, second);
    column->Add(linesBox, 0, wxEXPAND | wxALL, 5);
    for (const auto& [id, name] : {std::pair<int, const char*>{ID_RTS, "RTS"}, {ID_CTS, "CTS"},
                                   {ID_DTR, "DTR"}, {ID_DSR, "DSR"}})
        linesBox->Add(new wxCheckBox(linesBox->GetStaticBox(), id, wxString::FromUTF8(name)), 0, wxALL, 5);

    auto* options = new wxFlexGridSizer(3, 2, 4, 10);
    column->Add(options, 0, wxEXPAND | wxALL, 5);
    options->Add(label(second, kTextSpooling), 0, wxALIGN_CENTER_VERTICAL);
    // The check box has no text of its own because its label stands in the column to the left.
    auto* spooling = new wxCheckBox(second, ID_USE_SPOOLING, wxString());
    spooling->SetToolTip(tr(kTextSpoolingTip));
    options->Add(spooling, 0, wxALIGN_CENTER_VERTICAL);
    options->Add(label(second, kTextOptimizeData), 0, wxALIGN_CENTER_VERTICAL);
    options->Add(new wxCheckBox(second, ID_OPTIMIZE_DATA, wxString()), 0, wxALIGN_CENTER_VERTICAL);
    options->Add(label(second, kTextRotate), 0, wxALIGN_CENTER_VERTICAL);
    // The index is what the record holds in rotate90: 0 for no rotation, 1 for 90 degrees.
    auto* rotate = new wxChoice(second, ID_ROTATE, wxDefaultPosition, wxDefaultSize, items({"0 deg", "90 deg"}));
    rotate->SetToolTip(tr(kTextRotateTip));
    options->Add(rotate, 0, wxALIGN_CENTER_VERTICAL);

    auto* feedBox = new wxStaticBoxSizer(wxVERTICAL, second);
    column->Add(feedBox, 0, wxEXPAND | wxALL, 5);
    auto* feedGrid = new wxFlexGridSizer(3, 2, 4, 10);
    feedBox->Add(feedGrid, 0, wxEXPAND);
    wxWindow* feedParent = feedBox->GetStaticBox();
    feedGrid->Add(label(feedParent, kTextFeedDialog), 0, wxALIGN_CENTER_VERTICAL);
    feedGrid->Add(new wxCheckBox(feedParent, ID_SHOW_FEED_DIALOG, wxString()), 0, wxALIGN_CENTER_VERTICAL);
    // The limit and the step are lengths in millimetres, converted so that the field covers 0 to
    // 5000 mm in steps of 1 mm whatever unit it shows.
    const double maxFeed = document->convertToUnit(kMaxFeedMm);
    const double feedStep = document->convertToUnit(1.0);
    for (const auto& [id, text, tip] : {std::tuple<int, long, long>{ID_ROLL_BACK_X, kTextRollBackX, kTextRollBackXTip},
                                        {ID_ROLL_BACK_Y, kTextRollBackY, kTextRollBackYTip}}) {
        feedGrid->Add(label(feedParent, text), 0, wxALIGN_CENTER_VERTICAL);
        tvSpinCtrlDouble* spin = createSpinCtrlDouble(feedParent, id, 0.0, maxFeed, feedStep);
        spin->SetToolTip(tr(tip));
        feedGrid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    }

    auto* calibration = new wxFlexGridSizer(1, 2, 4, 10);
    column->Add(calibration, 0, wxEXPAND | wxALL, 5);
    calibration->Add(label(second, kTextCalibrationLabel), 0, wxALIGN_CENTER_VERTICAL);
    auto* calibrate = new wxButton(second, ID_CALIBRATE, tr(kTextCalibrate));
    calibrate->SetToolTip(tr(kTextCalibrationTip));
    calibration->Add(calibrate, 0, wxALIGN_CENTER_VERTICAL);

    // --- Presets page ---
    auto* presets = new wxPanel(notebook, wxID_ANY);
    notebook->AddPage(presets, tr(kTextPresets));
    auto* presetColumn = new wxBoxSizer(wxVERTICAL);
    presets->SetSizer(presetColumn);
    auto* hint = label(presets, kTextPresetHint);
    // Without the wrap a long translation would stay on one line and widen the page.
    hint->Wrap(FromDIP(420));
    presetColumn->Add(hint, 0, wxEXPAND | wxALL, 5);
    auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
    presetColumn->Add(presetRow, 0, wxEXPAND | wxALL, 5);
    presetRow->Add(label(presets, kTextPresetName), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    presetRow->Add(new wxComboBox(presets, ID_PRESET_NAME), 1, wxALIGN_CENTER_VERTICAL);
    for (const auto& [id, picture, tip] :
         {std::tuple<int, const char*, long>{ID_OPEN_PRESET, "open_16.png", kTextOpenPresetTip},
          {ID_SAVE_PRESET, "save_16.png", kTextSavePresetTip}}) {
        auto* button = new wxBitmapButton(presets, id, document->getBitmapResource(wxString(), picture),
                                          wxDefaultPosition, wxSize(32, -1));
        button->SetToolTip(tr(tip));
        presetRow->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    }

    // --- Button row ---
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The buttons belong to the dialog and not to a page, so they stay in sight whichever tab is
    // open.
    top->Add(row, 0, wxEXPAND | wxALL, 5);
    auto* ok = new wxButton(this, ID_OK, tr(kTextOk));
    ok->SetDefault();
    row->Add(ok, 0, wxALIGN_CENTER_VERTICAL);
    // The two stretching spacers share the free width: OK stays at the left, Help in the middle
    // and Cancel at the right.
    row->AddStretchSpacer();
    row->Add(new wxButton(this, ID_HELP, tr(kTextHelp)), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, ID_CANCEL, tr(kTextCancel)), 0, wxALIGN_CENTER_VERTICAL);

    // Comes last because the page goes to index 2, between the pages made above. It also sets
    // pluginName, which the loadConfig call in setupControls needs to include the plug-in.
    createDriverSetupPage(notebook);
}

// --- The record and its files ---------------------------------------------------------

driverPluginBase* dlg_plotter::setupPlugin() const
{
    driverPluginBase* plugin = findDriverPlugin(document->getDriverPlugins(), pluginName);
    return plugin && plugin->hasSetupPanel() ? plugin : nullptr;
}

// Reads the record from the configuration (empty name) or from a preset. The hook lets the plug-in
// read its own part from the same store; without a plug-in it stays empty.
void dlg_plotter::loadConfig(const wxString& presetName)
{
    driverPluginBase* plugin = setupPlugin();
    SettingsHook hook;
    if (plugin)
        hook = [plugin](xml& store) { plugin->loadSetupConfig(&store); };
    loadPlotterSettings(files, presetName, settings, hook);
}

// Writes the record, and through the hook the plug-in's part, to the configuration or under the
// preset name. The two callbacks let the file code show translated messages through the document.
// Callers go on only when this returns true.
bool dlg_plotter::saveConfig(const wxString& presetName)
{
    driverPluginBase* plugin = setupPlugin();
    SettingsHook hook;
    if (plugin)
        hook = [plugin](xml& store) { plugin->saveSetupConfig(&store); };
    return savePlotterSettings(
        files, presetName, settings, hook, [this](const wxString& text) { document->notifyUser(text); },
        [this](long n) { return document->_TR(n); });
}

// Loads the record and shows it. An empty name is the full set-up, which also lists manufacturers,
// ports and preset names; a preset name leaves those lists as they are and changes the values and
// selections.
void dlg_plotter::setupControls(const wxString& presetName)
{
    loadConfig(presetName);
    // Cleared before selectModel runs, which would otherwise put the driver's defaults over the
    // record just loaded.
    modelChanged = false;
    if (presetName.empty()) {
        wxChoice* makers = choice(ID_MANUFACTURER);
        makers->Clear();
        const cDocumentDriverOwner owner(document);
        for (const wxString& name : listManufacturers(&owner))
            makers->Append(name);
    }
    wxChoice* makers = choice(ID_MANUFACTURER);
    // The search ignores case. A manufacturer that is not listed leaves no selection, and
    // loadModels then gets an empty name.
    makers->SetSelection(makers->FindString(settings.manufacturer, false));
    loadModels(selectedText(makers));
    selectModel();
    putRecordIntoControls();
    if (presetName.empty())
        loadPorts();
    // Needs the entries from loadPorts, and must come before enableSerialControls, which goes by
    // the selected port.
    selectText(choice(ID_PORT), portEntryOf(settings));
    document->enable(ID_ROLL_BACK_X, settings.showFeedDialog);
    document->enable(ID_ROLL_BACK_Y, settings.showFeedDialog);
    enableSerialControls(2);
    // From here on OnChoice acts on what the user selects.
    initialised = true;
    if (presetName.empty())
        loadPresetNames();
}

// Baud rate, data bits and stop bits are selected by their text; parity, handshake and rotation by
// index. A value without an entry shows as no selection, which applySettings takes as unchanged.
void dlg_plotter::putRecordIntoControls()
{
    selectText(choice(ID_BAUD), wxString::Format("%d", settings.baud));
    selectIndex(choice(ID_PARITY), settings.parity);
    selectText(choice(ID_DATABITS), wxString::Format("%d", settings.databit));
    selectText(choice(ID_STOPBITS), wxString::Format("%d", settings.stopbit));
    selectIndex(choice(ID_HANDSHAKE), settings.hardware);
    showModemLines(settings.rts, settings.cts, settings.dtr, settings.dsr);
    lengths.show(ID_ROLL_BACK_X, settings.rollBackX);
    lengths.show(ID_ROLL_BACK_Y, settings.rollBackY);
    selectIndex(choice(ID_ROTATE), settings.rotate90);
    document->set(ID_USE_SPOOLING, wxAny(settings.useSpooling), WRITE_INDEX, false);
    document->set(ID_SHOW_FEED_DIALOG, wxAny(settings.showFeedDialog), WRITE_INDEX, false);
    document->set(ID_OPTIMIZE_DATA, wxAny(settings.optimizeData), WRITE_INDEX, false);
}

// Changes the four check boxes only. The record takes their state in applySettings, so a caller
// may show a driver's values without storing them yet.
void dlg_plotter::showModemLines(bool rts, bool cts, bool dtr, bool dsr)
{
    document->set(ID_RTS, wxAny(rts), WRITE_INDEX, false);
    document->set(ID_CTS, wxAny(cts), WRITE_INDEX, false);
    document->set(ID_DTR, wxAny(dtr), WRITE_INDEX, false);
    document->set(ID_DSR, wxAny(dsr), WRITE_INDEX, false);
}

// Refills the model choice and selects the record's model, ignoring case, or the first entry when
// this manufacturer has no model of that name.
void dlg_plotter::loadModels(const wxString& manufacturer)
{
    wxChoice* models = choice(ID_MODEL);
    models->Clear();
    const cDocumentDriverOwner owner(document);
    const std::vector<wxString> names = listModels(&owner, manufacturer);
    for (const wxString& name : names)
        models->Append(name);
    // The choice stays empty, and applySettings then keeps the model name of the record.
    if (names.empty())
        return;
    const int index = models->FindString(settings.plotterName, false);
    models->SetSelection(index == wxNOT_FOUND ? 0 : index);
}

// Shows the information page of the record's model and, after a change by the user, puts the
// driver's defaults into the controls. The driver is looked up by the record and not by the
// choices, so callers must store manufacturer and model first.
void dlg_plotter::selectModel()
{
    cDocumentDriverOwner owner(document);
    cDriver driver(&owner);
    driver.loadDriver(settings.manufacturer, settings.plotterName);
    informationLink = driver.getInformationLink();
    showInformation();

    if (modelChanged) {
        // The blade offset and the laser values go straight into the record, since applySettings
        // reads no control for them.
        settings.knifeCompValue = driver.getDefaultBladeOffset();
        settings.laserXOffset = driver.getLaserXOffset();
        settings.laserYOffset = driver.getLaserYOffset();
        settings.laserRegmarkSize = driver.getLaserRegmarkSize();
        lengths.show(ID_ROLL_BACK_X, driver.getForwardAfterCut());
        lengths.show(ID_ROLL_BACK_Y, driver.getRewindAfterForward());
        selectIndex(choice(ID_ROTATE), driver.isDriverRotate90() ? 1 : 0);
        selectText(choice(ID_BAUD), wxString::Format("%d", driver.getDefaultBaud()));
        showModemLines(driver.isDriverRTS(), driver.isDriverCTS(), driver.isDriverDTR(), driver.isDriverDSR());
        document->set(ID_OPTIMIZE_DATA, wxAny(driver.isDriverOptimizeDataStream()), WRITE_INDEX, false);
        document->set(ID_USE_SPOOLING, wxAny(driver.isDriverUseSpooler()), WRITE_INDEX, false);
        // Enabled first, because the model chosen before may have switched it off.
        document->enable(ID_SHOW_FEED_DIALOG, true);
        // A driver without a dialog after the cut leaves nothing to choose: the box is unticked
        // and disabled, and the record follows at once.
        if (!driver.isDialogAfterCut()) {
            document->set(ID_SHOW_FEED_DIALOG, wxAny(false), WRITE_INDEX, false);
            document->enable(ID_SHOW_FEED_DIALOG, false);
            settings.showFeedDialog = false;
        }
        wxChoice* ports = choice(ID_PORT);
        // Kept by its text, because loadPorts empties the choice. If the port is no longer listed,
        // nothing is selected and the record's port stays.
        const wxString port = selectedText(ports);
        loadPorts();
        if (!port.empty())
            selectText(ports, port);
        // Another model may use another plug-in or none, so the page is removed and built anew.
        createDriverSetupPage(notebook);
    }
    if (GetSizer())
        GetSizer()->Fit(this);
}

// Fills the choice and the shared port records in one go. They must stay in step, because the text
// of an entry is later looked up in those records.
void dlg_plotter::loadPorts()
{
    wxChoice* ports = choice(ID_PORT);
    ports->Clear();
    Com com(gPortUsb);
    com.setPortListSources(gPortSources);
    for (const wxString& entry : listPortEntries(com, portRecords()))
        ports->Append(entry);
}

// Takes the controls into the record and saves it, to the configuration for an empty name or else
// as that preset. The record keeps the new values even when saving fails and false comes back.
bool dlg_plotter::applySettings(const wxString& presetName)
{
    // A choice without selection keeps the record's value: a port that is
    // not plugged in, or a stored number none of the entries has, must
    // survive the user confirming some other change.
    if (wxChoice* c = choice(ID_MANUFACTURER); selected(c))
        settings.manufacturer = c->GetStringSelection();
    if (wxChoice* c = choice(ID_MODEL); selected(c))
        settings.plotterName = c->GetStringSelection();
    // A stored rate of 14400 has no entry, so nothing is selected and the 14400 stays in the
    // record.
    selectedNumber(choice(ID_BAUD), settings.baud);
    selectedNumber(choice(ID_DATABITS), settings.databit);
    selectedNumber(choice(ID_STOPBITS), settings.stopbit);
    if (wxChoice* c = choice(ID_PARITY); selected(c))
        settings.parity = c->GetSelection();
    if (wxChoice* c = choice(ID_HANDSHAKE); selected(c))
        settings.hardware = c->GetSelection();
    if (wxChoice* c = choice(ID_ROTATE); selected(c))
        settings.rotate90 = c->GetSelection();
    const auto ticked = [this](int id) { return document->get(id, READ_SWITCH, false).As<bool>(); };
    settings.rts = ticked(ID_RTS);
    settings.cts = ticked(ID_CTS);
    settings.dtr = ticked(ID_DTR);
    settings.dsr = ticked(ID_DSR);
    settings.useSpooling = ticked(ID_USE_SPOOLING);
    settings.showFeedDialog = ticked(ID_SHOW_FEED_DIALOG);
    settings.optimizeData = ticked(ID_OPTIMIZE_DATA);
    settings.rollBackX = lengths.read(ID_ROLL_BACK_X);
    settings.rollBackY = lengths.read(ID_ROLL_BACK_Y);
    // The entry's text is translated through the records of the last loadPorts, which sets the
    // port fields of the record.
    if (wxChoice* c = choice(ID_PORT); selected(c))
        mapPortEntry(c->GetStringSelection(), portRecords(), settings);
    return saveConfig(presetName);
}

void dlg_plotter::loadPresetNames()
{
    // Without a preset file the combo box stays as it is.
    if (!wxFileName::FileExists(files.presets))
        return;
    auto* combo = dynamic_cast<wxComboBox*>(FindWindow(ID_PRESET_NAME));
    // Clear removes the text along with the entries, so the typed name is put back at the end.
    const wxString typed = combo->GetValue();
    combo->Clear();
    // Qualified because the member function of the same name hides the one in the namespace.
    for (const wxString& name : dialogs::loadPresetNames(files.presets))
        combo->Append(name);
    combo->SetValue(typed);
}

// The name must not be empty: setupControls would take that as the full set-up from the stored
// configuration. openPresetButton checks this.
void dlg_plotter::openPreset(const wxString& name)
{
    setupControls(name);
}

// The line settings make sense for a serial device only. With mode 2 and a port text such as
// "/dev/ttyUSB0" the nine controls are enabled; "TCP/IP" or no selection disables them.
void dlg_plotter::enableSerialControls(int mode)
{
    const bool on = mode == 2 && selectedText(choice(ID_PORT)).Contains(wxS("/dev"));
    for (int id : {ID_BAUD, ID_PARITY, ID_DATABITS, ID_STOPBITS, ID_HANDSHAKE, ID_RTS, ID_CTS, ID_DTR, ID_DSR})
        document->enable(id, on);
}

// --- Events ---------------------------------------------------------------------------

void dlg_plotter::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_OPEN_PRESET:
        openPresetButton();
        break;
    case ID_SAVE_PRESET:
        savePresetButton();
        break;
    case ID_OK:
        // A file that could not be written was told; the dialog stays open
        // so that nothing the user set is lost without a choice.
        if (applySettings(wxString()))
            EndModal(modelChanged ? 2 : 1);
        break;
    case ID_CANCEL:
        EndModal(0);
        break;
    case ID_HELP:
        document->showHelp(document->_TR(kTextHelpPage));
        break;
    case ID_SHOW_FEED_DIALOG: {
        // Only the two feed fields follow the tick at once; the record takes it in applySettings.
        const bool on = event.IsChecked();
        document->enable(ID_ROLL_BACK_X, on);
        document->enable(ID_ROLL_BACK_Y, on);
        break;
    }
    case ID_CALIBRATE:
        calibrate();
        break;
    default:
        event.Skip();
    }
}

void dlg_plotter::OnChoice(wxCommandEvent& event)
{
    // The choices are without their stored values until setupControls has run once.
    if (!initialised)
        return;
    switch (event.GetId()) {
    case ID_MANUFACTURER:
        settings.manufacturer = selectedText(choice(ID_MANUFACTURER));
        // Remembers the model shown so far, so that loadModels can look for the same name under
        // the new manufacturer.
        settings.plotterName = selectedText(choice(ID_MODEL));
        loadModels(settings.manufacturer);
        modelChanged = true;
        // Now the model that loadModels really selected, which is the first one when the old name
        // was not found. selectModel loads the driver by this name.
        settings.plotterName = selectedText(choice(ID_MODEL));
        selectModel();
        break;
    case ID_MODEL:
        modelChanged = true;
        settings.plotterName = selectedText(choice(ID_MODEL));
        selectModel();
        break;
    case ID_PORT:
        onPortChosen();
        break;
    case ID_HANDSHAKE:
        onHandshakeChosen();
        break;
    default:
        event.Skip();
    }
}

void dlg_plotter::openPresetButton()
{
    auto* combo = dynamic_cast<wxComboBox*>(FindWindow(ID_PRESET_NAME));
    const wxString name = combo->GetValue();
    if (name.empty())
        return;
    // A name no preset has would reload the stored values over whatever
    // the user has changed; it changes nothing instead.
    const std::vector<wxString> names = dialogs::loadPresetNames(files.presets);
    // The name must match exactly, including case.
    if (std::find(names.begin(), names.end(), name) == names.end())
        return;
    openPreset(name);
}

void dlg_plotter::savePresetButton()
{
    const wxString name = dynamic_cast<wxComboBox*>(FindWindow(ID_PRESET_NAME))->GetValue();
    if (name.empty())
        return;
    // The list is read again only after a successful save, so that a new name appears among the
    // entries.
    if (applySettings(name))
        loadPresetNames();
}

// The last entry, None, clears the four modem lines. Either other entry switches RTS and DTR on
// and leaves CTS and DSR as the record holds them. The check boxes then show the result.
void dlg_plotter::onHandshakeChosen()
{
    if (choice(ID_HANDSHAKE)->GetSelection() == 2) {
        settings.rts = settings.cts = settings.dtr = settings.dsr = false;
    } else {
        settings.rts = true;
        settings.dtr = true;
    }
    showModemLines(settings.rts, settings.cts, settings.dtr, settings.dsr);
}

// Updates the serial controls, then asks for an address when the entry is a network one. For the
// spooler it goes on to ask that server for its cutters and lets the user pick one as the target.
void dlg_plotter::onPortChosen()
{
    const wxString port = selectedText(choice(ID_PORT));
    enableSerialControls(2);
    // The spooler is tested before TCP, because the two have separate address and port fields in
    // the record.
    const bool toSpooler = port.Contains(kSpoolerEntry);
    if (!toSpooler && !port.Contains(wxS("TCP")))
        return;

    auto* address = new dlg_tcp(GetParent(), wxID_ANY, wxS("TCP/IP"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
    if (toSpooler) {
        address->setIP(settings.spoolerIp);
        address->setPort(settings.spoolerPort);
    } else {
        address->setIP(settings.tcpIp);
        address->setPort(settings.tcpPort);
        // The test, and the manufacturer and model given with it, are set for the direct
        // connection and not for the spooler.
        address->useTest(true);
        address->setManufacturer(selectedText(choice(ID_MANUFACTURER)));
        address->setPlotter(selectedText(choice(ID_MODEL)));
    }
    address->ShowModal();
    if (toSpooler) {
        settings.spoolerIp = address->getIP();
        settings.spoolerPort = address->getPort();
    } else {
        settings.tcpIp = address->getIP();
        settings.tcpPort = address->getPort();
    }
    // The dialog was made with new and goes through Destroy, after its getters have been read.
    address->Destroy();
    if (!toSpooler)
        return;

    std::vector<wxString> cutters;
    {
        // The inner block ends the busy cursor before the list of cutters opens.
        wxBusyCursor busy;
        spooler client;
        client.setRemoteIP(settings.spoolerIp, settings.spoolerPort);
        cutters = client.requestMachines();
    }
    if (cutters.empty())
        return; // no spooler, or one without cutters: the target stays
    wxArrayString names;
    for (const wxString& c : cutters)
        names.Add(c);
    wxSingleChoiceDialog list(this, document->_TR(kTextSpoolerCutters), wxString(), names, nullptr,
                              wxCHOICEDLG_STYLE);
    // Cancel leaves the configured target; only a chosen cutter replaces it.
    if (list.ShowModal() == wxID_OK)
        settings.spoolerTarget = list.GetStringSelection();
}

void dlg_plotter::calibrate()
{
    // The calibration cuts with what this dialog shows: everything is in
    // config.xml before it opens.
    if (!applySettings(wxString()))
        return;
    // A new model has just been saved: the frame takes its limits only for 2.
    EndModal(modelChanged ? 2 : 1);
    // EndModal only asks the modal loop to end, so this handler runs on and the members are still
    // valid. The caller's ShowModal returns after the calibration is closed. The new dialog takes
    // this one's parent, because this one is on its way out.
    auto* calibration = new dlg_calibcutter(GetParent(), wxID_ANY, document->_TR(kTextCalibrate), dialogPosition,
                                            wxDefaultSize, wxCAPTION, document);
    calibration->ShowModal();
    calibration->Destroy();
}

// --- Model information and the plug-in's page --------------------------------------------

void dlg_plotter::makeInformationView()
{
    platform::WebEngine* engine = platform::webEngine();
    if (!engine)
        return;
    engine->serveToolkitSchemes(); // before the view: its pages are "wxfs:" addresses
    information = engine->makeView(informationRow->GetContainingWindow(), ID_INFORMATION, kInformationSize, wxBORDER_SUNKEN);
    if (!information)
        return;
    information->EnableContextMenu(false);
    // The event type comes from the engine at run time; the tag gives it the event class that Bind
    // needs to accept the handler.
    information->Bind(wxEventTypeTag<wxWebViewEvent>(engine->events().newWindow), &dlg_plotter::OnNewWindow, this);
    informationRow->Add(information, 1, wxEXPAND | wxALL, 5);
}

void dlg_plotter::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // The handler stays bound while the engine is held and looks again at the next idle event.
    if (platform::webEngineHeld())
        return;
    // Unbound before the view is made, so that the exchange happens once.
    Unbind(wxEVT_IDLE, &dlg_plotter::OnIdle, this);
    // The view takes the space's place, and shows what the model has.
    if (informationSpace) {
        informationRow->Detach(informationRow->GetItemCount() - 1);
        // Detach has deleted the sizer item. The pointer must be null before showInformation runs,
        // which would otherwise still treat the page as pending.
        informationSpace = nullptr;
    }
    makeInformationView();
    if (information)
        showInformation();
    else
        informationRow->GetContainingWindow()->Layout();
}

// Follows informationLink in three states: with the space still in place only the space is shown
// or hidden, without a view nothing happens, and otherwise the page is loaded. An empty link hides
// the view, and the layout closes the gap.
void dlg_plotter::showInformation()
{
    if (informationSpace) {
        // The page is still to come: only its place follows the model.
        informationSpace->Show(!informationLink.empty());
        informationRow->GetContainingWindow()->Layout();
        return;
    }
    if (!information)
        return;
    information->LoadURL(informationLink);
    information->Show(!informationLink.empty());
    if (information->GetParent() && information->GetParent()->GetSizer())
        information->GetParent()->Layout();
}

void dlg_plotter::OnNewWindow(wxWebViewEvent& event)
{
    // The page comes from a driver definition: only web addresses go to the
    // browser, never a file or a scheme some other program answers.
    const wxString url = event.GetURL();
    // Schemes do not depend on case, so "HTTPS" is compared as "https".
    const wxString scheme = wxURI(url).GetScheme().Lower();
    if (scheme == wxS("http") || scheme == wxS("https"))
        document->openBrowser(url);
    // Vetoed for every address: a page that asks for a new window never gets one from the view.
    event.Veto();
}

// Removes the page of the previous plug-in, finds the plug-in of the record's model and, if it has
// a set-up panel, inserts and fills its page. When there is none, pluginName is still updated, so
// loading and saving leave the old plug-in out.
void dlg_plotter::createDriverSetupPage(wxNotebook* book)
{
    // The page found by itself: a caption test would hit one of the dialog's
    // own pages whose translated caption holds the word, and miss a plug-in
    // page whose caption lacks it.
    if (pluginPage) {
        // DeletePage destroys the panel, so the pointer is cleared before that.
        const int index = book->FindPage(pluginPage);
        pluginPage = nullptr;
        if (index != wxNOT_FOUND)
            book->DeletePage(index);
    }
    {
        // The driver serves only to name the plug-in and is gone at the end of the block.
        cDocumentDriverOwner owner(document);
        cDriver driver(&owner);
        driver.loadDriver(settings.manufacturer, settings.plotterName);
        pluginName = driver.getPluginDriver();
    }
    driverPluginBase* plugin = setupPlugin();
    if (!plugin)
        return;
    wxPanel* panel = plugin->createSetupPanel(book);
    if (!panel)
        return;
    // With the dialog's three own pages this is index 2, between the line settings and the
    // presets; min keeps the index valid in a shorter notebook. The false leaves the open tab as
    // it is.
    book->InsertPage(std::min<size_t>(2, book->GetPageCount()), panel, plugin->getSetupTabName(), false);
    pluginPage = panel;
    // After a change of model no loadConfig follows, so the new panel gets its stored values here.
    xml store;
    {
        wxLogNull quiet; // an unreadable file gives the plug-in an empty settings node
        if (!store.open(files.config) || !store.getCurrentNode())
            store.setRoot(wxS("Config"));
    }
    store.getRoot();
    if (store.traverse(wxS("Config")))
        plugin->loadSetupConfig(&store);
}

} // namespace trv::dialogs

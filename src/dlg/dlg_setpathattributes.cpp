/*
 * Edits the cutting attributes of the highlighted paths: preset, pen, passes, force, speeds,
 * pounce, engraving and the pages of the cutter's plug-in. The constructor loads the configured
 * driver first, because its limits and abilities decide which controls are built. loadFromPath
 * fills them from one path or from config.xml and remembers what they show; applyToSelectedPaths
 * compares against that memory and writes only the differences, so it relies on loadFromPath
 * having run. A chosen tool preset rewrites the fields but not the memory, and therefore counts as
 * a change. Plug-in panels report back through events and are handed back to their plug-ins in the
 * destructor.
 */
#include "dlg/dlg_setpathattributes.h"

#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "cut/cutter_connect.h"
#include "document/config_file.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "plugins/common/driver_plugin_base.h"
#include "dlg/dlg_values.h"
#include "widgets/number_text.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/whole_spin.h"
#include "widgets/window_values.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>

namespace trv::dialogs {

wxIMPLEMENT_DYNAMIC_CLASS(dlg_setpathattributes, wxDialog);

// A plug-in's panel talks to the dialog through these events: a button event with
// ID_PLUGIN_CHANGED reports an edit, and a slider event with ID_PLUGIN_SEND asks for its settings
// to be sent to the cutter.
wxBEGIN_EVENT_TABLE(dlg_setpathattributes, wxDialog)
    EVT_CHOICE(dlg_setpathattributes::ID_TOOL_PRESET, dlg_setpathattributes::OnToolPresetSelected)
    EVT_SLIDER(wxID_ANY, dlg_setpathattributes::OnSliderChanged)
    EVT_BUTTON(ID_PLUGIN_CHANGED, dlg_setpathattributes::OnPluginChanged)
    EVT_BUTTON(wxID_OK, dlg_setpathattributes::OnOk)
wxEND_EVENT_TABLE()

namespace {
constexpr long kTextLaps = 71;
constexpr long kTextForce = 73;
constexpr long kTextSpeed = 74;
constexpr long kTextPounceDown = 142;
constexpr long kTextPounceUp = 143;
constexpr long kTextNoToolPreset = 201;
constexpr long kTextPortError = 33; // the cutter cannot be reached
constexpr long kTextPen = 208;
constexpr long kTextToolPreset = 257;
constexpr long kTextLapsTip = 335;
constexpr long kTextForceTip = 401;
constexpr long kTextSpeedTip = 402;
constexpr long kTextPause = 409;
constexpr long kTextUpSpeed = 435;
constexpr long kTextEngravingBox = 444;
constexpr long kTextUseEngraving = 445;
constexpr long kTextEngravingAfterDown = 446;
constexpr long kTextEngravingBeforeUp = 447;
constexpr long kTextSaveFailed = 1102; // "%s": the file
constexpr long kTextNotAWholeNumber = 1212; // "%s": the text typed

// Number of tool check boxes. Their window ids run on from ID_TOOL_1, and box i stands for bit i
// of the pen value.
constexpr int kTools = 4;
// Limits of a control whose definition gives none (mm/s, g, passes).
constexpr int kNoLimitMin = 1;
constexpr int kNoLimitMax = 1000;
constexpr double kMaxPounce = 100.0; // mm
constexpr double kPounceStep = 0.1;  // mm
// Wide enough for GTK's spin buttons beside the number.
const wxSize kFieldSize(140, -1);

// The trimmed text of a preset's element; false when the element is
// missing or empty (the value then stays as it was).
bool presetText(const wxXmlNode* preset, const wxString& name, wxString& text)
{
    for (const wxXmlNode* n = preset->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name) {
            // The first element with the name decides, even when it is blank; a later one of the
            // same name is not looked at.
            text = n->GetNodeContent().Trim(true).Trim(false);
            return !text.empty();
        }
    return false;
}

// A preset's values by the store's rules: "-" clears, text without a
// leading number reads 0.
void readInt(const wxXmlNode* preset, const wxString& name, int& out)
{
    wxString text;
    if (!presetText(preset, name, text))
        return;
    // A missing or empty element returns before this, so the caller's default stays. A number too
    // large for an int becomes 0 instead of wrapping: where long has 64 bits, "3000000000" gives
    // 0.
    const long value = text == wxS("-") ? 0 : readLeadingInteger(text).value_or(0);
    out = value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : 0;
}

void readDouble(const wxXmlNode* preset, const wxString& name, double& out)
{
    wxString text;
    if (presetText(preset, name, text))
        out = text == wxS("-") ? 0.0 : readLeadingNumber(text).value_or(0.0);
}

// The child element of that name (first).
wxXmlNode* child(wxXmlNode* parent, const wxString& name)
{
    // A null parent gives null, so lookups can be chained without a test in between, as
    // definitionPresets does with the root.
    for (wxXmlNode* n = parent ? parent->GetChildren() : nullptr; n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name)
            return n;
    return nullptr;
}

// The preset elements under presets, in document order.
std::vector<wxXmlNode*> presetsOf(wxXmlNode* presets)
{
    // The nodes still belong to their document, so the caller has to keep that document alive
    // while it uses the list.
    std::vector<wxXmlNode*> out;
    for (wxXmlNode* n = presets ? presets->GetChildren() : nullptr; n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE)
            out.push_back(n);
    return out;
}

// The comparison is case-sensitive, and of two presets with the same name the first one is found.
wxXmlNode* presetNamed(wxXmlNode* presets, const wxString& name)
{
    for (wxXmlNode* p : presetsOf(presets))
        if (p->GetAttribute(wxS("name")) == name)
            return p;
    return nullptr;
}

// The user's tool_presets.xml; a file that is missing or not XML counts as
// an empty one (and is left as it is).
std::unique_ptr<wxXmlDocument> loadToolPresets()
{
    const wxString path = xml::getUserDir() + wxFileName::GetPathSeparator() + wxS("tool_presets.xml");
    auto file = std::make_unique<wxXmlDocument>();
    // Silences wxWidgets' messages, so a damaged presets file does not bring up an error window
    // each time the dialog opens.
    wxLogNull quiet;
    if (!wxFileName::FileExists(path) || !file->Load(path) || !file->GetRoot()
        || file->GetRoot()->GetName() != wxS("presets"))
        return nullptr;
    return file;
}

// The first definition of drivers.pkg (archive order) whose Driver names
// the manufacturer; null when there is none.
std::unique_ptr<wxXmlDocument> loadDefinition(const wxString& manufacturer)
{
    const wxString package = xml::getResDir() + wxFileName::GetPathSeparator() + wxS("drivers.pkg");
    if (manufacturer.empty() || !wxFileName::FileExists(package))
        return nullptr;
    wxLogNull quiet;
    xml store;
    store.openArchive(package, wxS("*.xml"));
    // Each entry is parsed in turn until one matches. Entries that cannot be read, or whose root
    // is not Driver, are passed over, so one bad definition does not hide the ones behind it.
    for (wxString entry = store.findNextArchiveFile(); !entry.empty(); entry = store.findNextArchiveFile()) {
        xml definition;
        if (!definition.open(store.openArchiveFile(entry)))
            continue;
        wxXmlNode* root = definition.getXMLDocument()->GetRoot();
        if (!root || root->GetName() != wxS("Driver"))
            continue;
        wxXmlNode* name = child(root, wxS("Manufacturer"));
        if (!name || name->GetNodeContent() != manufacturer)
            continue;
        auto found = std::make_unique<wxXmlDocument>();
        // The parsed tree belongs to the local definition and ends with it, so the whole root is
        // copied into a document that the caller owns.
        found->SetRoot(new wxXmlNode(*root));
        store.closeArchive();
        return found;
    }
    store.closeArchive();
    return nullptr;
}

wxXmlNode* definitionPresets(wxXmlDocument* definition)
{
    return definition ? child(definition->GetRoot(), wxS("presets")) : nullptr;
}

// Limits of a definition: none (-1, or a minimum above the maximum) gives
// the plain 1 to 1000 without a label.
bool hasLimits(int minimum, int maximum)
{
    // A minimum of 0 with a maximum of -1 also counts as no limits, because the minimum is the
    // larger; equal values such as 20 and 20 are a real limit.
    return minimum != -1 && minimum <= maximum;
}
} // namespace

// Needed by the toolkit's class information. It loads no driver and builds no controls, so the
// object is not usable as a dialog by itself.
dlg_setpathattributes::dlg_setpathattributes() = default;

dlg_setpathattributes::dlg_setpathattributes(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style, cTrelvic* doc)
    : document(doc)
{
    // The names stay as they were when config.xml cannot be read. Everything up to pluginName has
    // to be done before Create, because the controls take their limits, pen count and plug-in
    // pages from the loaded driver.
    xml config;
    if (config.open(document->getConfigPath()) && config.traverse(wxS("Config"))) {
        config.get(wxS("PlotterName"), plotterName);
        config.get(wxS("Manufacturer"), manufacturer);
    }
    owner = std::make_unique<cDocumentDriverOwner>(document);
    driver = std::make_unique<cDriver>(owner.get());
    driver->loadDriver(manufacturer, plotterName);
    // A negative count from the driver is treated as no pens, which later leaves the pen choice
    // empty and disabled.
    penCount = std::max(0, driver->getPens());
    pluginName = driver->getPluginDriver();
    Create(parent, id, title, pos, size, style);
}

// Runs before the base class destroys the child windows, so the plug-ins can still take down their
// panels themselves. RemovePage detaches a page without deleting it. A plug-in whose panel could
// not be made has a null page, which FindPage does not find, but it is still told to clean up.
dlg_setpathattributes::~dlg_setpathattributes()
{
    if (!document)
        return;
    for (const auto& [plugin, page] : pluginPages) {
        // The page leaves the notebook first: the plug-in destroys it.
        if (notebook) {
            const int index = notebook->FindPage(page);
            if (index != wxNOT_FOUND)
                notebook->RemovePage(static_cast<size_t>(index));
        }
        plugin->destroyAttributesPanel();
    }
}

bool dlg_setpathattributes::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    // Set before the window is created, so that it applies from the start: command events from the
    // controls then stop at this dialog and do not travel on to the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, pos, size, style))
        return false;
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

// Several loaded plug-ins may carry the driver's plug-in name, hence a list. Without a document or
// a plug-in name it is empty.
std::vector<driverPluginBase*> dlg_setpathattributes::matchingPlugins() const
{
    std::vector<driverPluginBase*> out;
    if (!document || pluginName.empty())
        return out;
    for (auto* node = document->getDriverPlugins().GetFirst(); node; node = node->GetNext())
        if (driverPluginBase* plugin = node->GetData(); plugin && plugin->getName() == pluginName)
            out.push_back(plugin);
    return out;
}

// Lists the plug-ins recorded by createPluginPage, including one whose panel could not be made;
// plug-ins without an attributes panel are not among them.
std::vector<driverPluginBase*> dlg_setpathattributes::panelPlugins() const
{
    std::vector<driverPluginBase*> out;
    for (const auto& page : pluginPages)
        out.push_back(page.first);
    return out;
}

// --- Building ------------------------------------------------------------------

namespace {
// label, stretch, control
void addRow(wxSizer* group, wxWindow* label, wxWindow* control, wxWindow* after = nullptr)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // The empty stretch takes up the spare width, which lines the controls up at the right edge.
    row->Add(5, 5, 100, wxALL, 2);
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    if (after)
        row->Add(after, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    group->Add(row, 0, wxEXPAND | wxALL, 1);
}
} // namespace

void dlg_setpathattributes::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    notebook = new wxNotebook(this, wxID_ANY);
    top->Add(notebook, 0, wxEXPAND | wxALL, 2);
    auto* page = new wxPanel(notebook, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(column);
    // A braced list is evaluated from left to right, so the groups are created in the order they
    // appear on the page. That also gives the Tab key its order.
    for (wxSizer* group : {createToolPresetGroup(page), createPenGroup(page), createForceSpeedGroup(page),
                           createPounceGroup(page), createEngravingGroup(page)})
        column->Add(group, 0, wxEXPAND | wxALL, 2);
    notebook->AddPage(page, wxS("Main"), false);
    createPluginPage();
    notebook->SetSelection(0);
    if (wxSizer* buttons = CreateButtonSizer(wxOK | wxCANCEL))
        top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
}

// Entry 0 stands for no preset; the user's presets follow, then those of the cutter's definition,
// and unnamed ones are left out. The choice passes on only a name, so for a name found in both
// places OnToolPresetSelected reads the user's preset.
wxSizer* dlg_setpathattributes::createToolPresetGroup(wxWindow* page)
{
    auto* group = new wxBoxSizer(wxVERTICAL);
    wxArrayString names;
    names.Add(document->_TR(kTextNoToolPreset));
    if (auto user = loadToolPresets())
        for (wxXmlNode* p : presetsOf(user->GetRoot()))
            if (const wxString name = p->GetAttribute(wxS("name")); !name.empty())
                names.Add(name);
    if (auto definition = loadDefinition(manufacturer))
        for (wxXmlNode* p : presetsOf(definitionPresets(definition.get())))
            if (const wxString name = p->GetAttribute(wxS("name")); !name.empty())
                names.Add(name);
    auto* presets = new wxChoice(page, ID_TOOL_PRESET, wxDefaultPosition, wxDefaultSize, names);
    presets->SetSelection(0);
    addRow(group, new wxStaticText(page, wxID_ANY, document->_TR(kTextToolPreset)), presets);
    addRow(group, new wxStaticText(page, wxID_ANY, document->_TR(kTextPause)), new wxCheckBox(page, ID_PAUSE, wxString()));
    auto* laps = new wxSpinCtrl(page, ID_LAPS, wxString(), wxDefaultPosition, kFieldSize,
                                wxSP_ARROW_KEYS | wxALIGN_RIGHT, 1, 100, 1);
    keepValueWithoutNumber(*laps);
    laps->SetToolTip(document->_TR(kTextLapsTip));
    addRow(group, new wxStaticText(page, wxID_ANY, document->_TR(kTextLaps)), laps);
    return group;
}

wxSizer* dlg_setpathattributes::createPenGroup(wxWindow* page)
{
    auto* group = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(page, wxID_ANY, document->_TR(kTextPen));
    // The pen has two forms that readPen and writePen must treat alike: here a row of boxes read
    // as a bit mask, below a choice with a single pen number.
    if (usesToolCheckBoxes()) {
        auto* boxes = new wxBoxSizer(wxHORIZONTAL);
        auto* holder = new wxPanel(page, wxID_ANY);
        holder->SetSizer(boxes);
        for (int i = 0; i < kTools; ++i)
            boxes->Add(new wxCheckBox(holder, ID_TOOL_1 + i, wxString()), 0, wxALL, 2);
        addRow(group, label, holder);
        return group;
    }
    // The entries reuse the label's text without its colon: a label "Pen:" gives "Pen 1", "Pen 2"
    // and so on up to the pen count.
    wxString penName = document->_TR(kTextPen);
    penName.Replace(wxS(":"), wxString());
    wxArrayString pens;
    for (int i = 1; i <= penCount; ++i)
        pens.Add(wxString::Format(wxS("%s %d"), penName, i));
    addRow(group, label, new wxChoice(page, ID_PEN, wxDefaultPosition, wxDefaultSize, pens));
    return group;
}

wxSizer* dlg_setpathattributes::createForceSpeedGroup(wxWindow* page)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, wxS(" "));
    struct Row {
        int id, labelId;
        long text, tip;
        int minimum, maximum;
        const char* unit;
    };
    // The label ids are kept beside the field ids so that loadFromPath can disable a label
    // together with its field.
    const Row rows[] = {
        {ID_FORCE, ID_FORCE_LABEL, kTextForce, kTextForceTip, driver->getForceMin(), driver->getForceMax(), "g"},
        {ID_SPEED, ID_SPEED_LABEL, kTextSpeed, kTextSpeedTip, driver->getSpeedMin(), driver->getSpeedMax(), "mm/s"},
        {ID_UP_SPEED, ID_UP_SPEED_LABEL, kTextUpSpeed, kTextSpeedTip, driver->getUpSpeedMin(),
         driver->getUpSpeedMax(), "mm/s"},
    };
    wxWindow* parent = group->GetStaticBox();
    for (const Row& r : rows) {
        // With limits of 20 to 350 the force field starts at 20 and gets the note "g (20 - 350)".
        // Without limits it runs from 1 to 1000, starts at 1 and has no note.
        const bool limited = hasLimits(r.minimum, r.maximum);
        auto* field = new wxSpinCtrl(parent, r.id, wxString(), wxDefaultPosition, kFieldSize,
                                     wxSP_ARROW_KEYS | wxALIGN_RIGHT, limited ? r.minimum : kNoLimitMin,
                                     limited ? r.maximum : kNoLimitMax, limited ? r.minimum : 1);
        keepValueWithoutNumber(*field);
        field->SetToolTip(document->_TR(r.tip));
        wxStaticText* range = nullptr;
        if (limited)
            range = new wxStaticText(parent, wxID_ANY,
                                     wxString::Format(wxS("%s (%d - %d)"), r.unit, r.minimum, r.maximum),
                                     wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        addRow(group, new wxStaticText(parent, r.labelId, document->_TR(r.text)), field, range);
    }
    return group;
}

wxSizer* dlg_setpathattributes::createPounceGroup(wxWindow* page)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, wxS(" "));
    wxWindow* parent = group->GetStaticBox();
    // The fields work in the display unit, so range and step are converted as well. In inches, 100
    // mm becomes about 3.94 and 0.1 mm about 0.004.
    const double maximum = document->convertToUnit(kMaxPounce);
    const double step = document->convertToUnit(kPounceStep);
    for (const auto& [id, text] : {std::pair{ID_POUNCE_DOWN, kTextPounceDown}, std::pair{ID_POUNCE_UP, kTextPounceUp}}) {
        auto* field = createSpinCtrlDouble(parent, id, 0.0, maximum, step);
        field->SetMinSize(kFieldSize);
        addRow(group, new wxStaticText(parent, wxID_ANY, document->_TR(text)), field);
    }
    return group;
}

wxSizer* dlg_setpathattributes::createEngravingGroup(wxWindow* page)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, document->_TR(kTextEngravingBox));
    wxWindow* parent = group->GetStaticBox();
    addRow(group, new wxStaticText(parent, wxID_ANY, document->_TR(kTextUseEngraving)),
           new wxCheckBox(parent, ID_USE_ENGRAVING, wxString()));
    // These are plain text fields that accept anything typed, which is why OnOk checks these two
    // before the dialog may close.
    for (const auto& [id, text] : {std::pair{ID_ENGRAVING_AFTER_DOWN, kTextEngravingAfterDown},
                                   std::pair{ID_ENGRAVING_BEFORE_UP, kTextEngravingBeforeUp}})
        addRow(group, new wxStaticText(parent, wxID_ANY, document->_TR(text)),
               new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, kFieldSize, wxTE_RIGHT));
    return group;
}

// The driver's special parameter is set, and the attributes dialog switched on, even for a plug-in
// that turns out to have no panel. The event handler is connected before the panel is made, so
// that events raised while it is being built already reach the dialog.
void dlg_setpathattributes::createPluginPage()
{
    for (driverPluginBase* plugin : matchingPlugins()) {
        plugin->setSpecialDriverParameter(driver->getSpecial());
        plugin->useAttributesDialog(true);
        if (!plugin->hasAttributesPanel())
            continue;
        plugin->connectEventHandler(GetEventHandler());
        if (wxWindow* panel = plugin->createAttributesPanel(notebook)) {
            notebook->AddPage(panel, plugin->getAttributesTabName(), false);
            pluginPages.emplace_back(plugin, panel);
        } else {
            // Recorded even without a page, so the plug-in still takes part in loading, saving and
            // the clean-up in the destructor.
            pluginPages.emplace_back(plugin, nullptr);
        }
    }
}

// --- Values ----------------------------------------------------------------------

int dlg_setpathattributes::readPen() const
{
    // Boxes 1 and 3 ticked give 1 + 4 = 5, and no box gives 0. With the choice, position 0 is pen
    // 1 and no selection is 0, so 0 means no pen in both forms.
    if (usesToolCheckBoxes()) {
        int bits = 0;
        for (int i = 0; i < kTools; ++i)
            if (document->get(ID_TOOL_1 + i, READ_SWITCH, false).As<bool>())
                bits |= 1 << i;
        return bits;
    }
    const int index = document->get(ID_PEN, READ_POSITION, false).As<int>();
    return index >= 0 ? index + 1 : 0;
}

// With onlyTick, boxes are added and none is cleared: box 1 ticked and a pen value of 2 leaves
// boxes 1 and 2 ticked. The flag has no effect on the pen choice, which holds one selection.
void dlg_setpathattributes::writePen(int pen, bool onlyTick)
{
    if (usesToolCheckBoxes()) {
        for (int i = 0; i < kTools; ++i) {
            const bool set = (pen & (1 << i)) != 0;
            if (set || !onlyTick)
                document->set(ID_TOOL_1 + i, wxAny(set), WRITE_INDEX, false);
        }
        return;
    }
    // A pen outside 1 to the pen count selects no entry.
    if (auto* pens = dynamic_cast<wxChoice*>(FindWindow(ID_PEN)))
        pens->SetSelection(pen >= 1 && pen <= static_cast<int>(pens->GetCount()) ? pen - 1 : wxNOT_FOUND);
}

// Gives the plug-in a tool position counted from 0, unlike the pen number. Of several ticked boxes
// the lowest counts: a mask of 6 has bits 1 and 2 set and gives 1.
int dlg_setpathattributes::toolIndex() const
{
    if (!usesToolCheckBoxes())
        return document->get(ID_PEN, READ_POSITION, false).As<int>();
    const int bits = readPen();
    for (int i = 0; i < kTools; ++i)
        if (bits & (1 << i))
            return i;
    return 0;
}

// Pounce lengths come in as millimetres and are converted to the display unit on writing. The
// remembered values are not touched, so what a preset writes here is seen as a change when the
// paths are written.
void dlg_setpathattributes::writeValues(const Values& v, bool onlyTickTools)
{
    document->set(ID_FORCE, wxAny(v.force), WRITE_WHOLE, false);
    document->set(ID_SPEED, wxAny(v.speed), WRITE_WHOLE, false);
    document->set(ID_UP_SPEED, wxAny(v.upSpeed), WRITE_WHOLE, false);
    document->set(ID_LAPS, wxAny(v.laps), WRITE_WHOLE, false);
    document->set(ID_POUNCE_DOWN, wxAny(v.pounceDown), WRITE_LENGTH, true);
    document->set(ID_POUNCE_UP, wxAny(v.pounceUp), WRITE_LENGTH, true);
    writePen(v.pen, onlyTickTools);
}

void dlg_setpathattributes::loadFromPath()
{
    ControlSearchFirst own(this);
    Values v;
    int pause = 0, useEngraving = 0, beforeUp = 0, afterDown = 0;
    wxString toolPreset;
    const bool hasPath = document && pathSet;
    // A path with its own record fills the whole form, including pause and engraving. Otherwise
    // the values come from config.xml.
    if (hasPath && pathShown->hasAttributes()) {
        const pathAttribute& a = pathShown->getAttributes();
        v.force = a.getForce();
        v.speed = a.getSpeed();
        v.upSpeed = a.getUpSpeed();
        v.laps = a.getNumLaps();
        v.pounceDown = a.getPounceDown();
        v.pounceUp = a.getPounceUp();
        v.pen = a.getPen();
        pause = a.getPause();
        toolPreset = a.getToolPreset();
        useEngraving = a.getUseEngraving();
        beforeUp = a.getEngravingBeforeUpTime();
        afterDown = a.getEngravingAfterDownTime();
    } else {
        // A key that is missing leaves the default in v. Pause and engraving are not read from the
        // configuration, so they show as off and 0 for a path without a record.
        xml config;
        if (config.open(document->getConfigPath()) && config.traverse(wxS("Config"))) {
            config.get(wxS("CutPressure"), &v.force);
            config.get(wxS("CutSpeed"), &v.speed);
            config.get(wxS("CutUpSpeed"), &v.upSpeed);
            config.get(wxS("NumLaps"), &v.laps);
            config.get(wxS("OverridePouncing_Down"), &v.pounceDown);
            config.get(wxS("OverridePouncing_Up"), &v.pounceUp);
            config.get(wxS("Pen"), &v.pen);
            config.get(wxS("ToolPreset"), toolPreset);
        }
    }
    // Passing false also clears the boxes that are not in the pen value, so ticks from an earlier
    // fill do not remain.
    writeValues(v, false);
    document->set(ID_PAUSE, wxAny(pause != 0), WRITE_INDEX, false);
    document->set(ID_USE_ENGRAVING, wxAny(useEngraving != 0), WRITE_INDEX, false);
    document->set(ID_ENGRAVING_BEFORE_UP, wxAny(beforeUp), WRITE_WHOLE, false);
    document->set(ID_ENGRAVING_AFTER_DOWN, wxAny(afterDown), WRITE_WHOLE, false);
    if (auto* presets = dynamic_cast<wxChoice*>(FindWindow(ID_TOOL_PRESET))) {
        // A preset name that is no longer in the list shows as entry 0.
        const int found = presets->FindString(toolPreset, true);
        presets->SetSelection(found != wxNOT_FOUND ? found : 0);
    }
    // Both the value put in and the value read back are remembered, because a field may not show
    // what it was given: a force of 5 in a field limited to 20 to 350 may appear as 20. An
    // untouched field can then still give back 5.
    for (const auto& [id, value] : {std::pair{ID_FORCE, v.force}, std::pair{ID_SPEED, v.speed},
                                    std::pair{ID_UP_SPEED, v.upSpeed}, std::pair{ID_LAPS, v.laps},
                                    std::pair{ID_ENGRAVING_BEFORE_UP, beforeUp},
                                    std::pair{ID_ENGRAVING_AFTER_DOWN, afterDown}})
        numbers.rememberWhole(id, value, wholeIn(id));
    numbers.remember(ID_POUNCE_DOWN, v.pounceDown, lengthIn(ID_POUNCE_DOWN));
    numbers.remember(ID_POUNCE_UP, v.pounceUp, lengthIn(ID_POUNCE_UP));
    // Read back from the controls, not taken from v. Pen 7 on a cutter with four pens selects
    // nothing and reads 0; comparing with 7 would look like an edit by the user.
    shownPen = readPen();
    shownPause = document->get(ID_PAUSE, READ_SWITCH, false).As<bool>();
    shownEngraving = document->get(ID_USE_ENGRAVING, READ_SWITCH, false).As<bool>();
    // The same holds for the preset: a path whose preset is no longer listed keeps its stored name
    // as long as the choice is left alone.
    shownPreset = document->get(ID_TOOL_PRESET, READ_TEXT, false).As<wxString>();

    // What the cutter cannot do is disabled with its label.
    if (!driver->hasForce()) {
        document->enable(ID_FORCE, false);
        document->enable(ID_FORCE_LABEL, false);
    }
    if (!driver->hasVelocity()) {
        document->enable(ID_SPEED, false);
        document->enable(ID_SPEED_LABEL, false);
    }
    if (!driver->hasUpSpeed()) {
        document->enable(ID_UP_SPEED, false);
        document->enable(ID_UP_SPEED_LABEL, false);
    }
    // With an empty pen list there is nothing to choose; the check boxes do not depend on the pen
    // count.
    if (!usesToolCheckBoxes() && penCount == 0)
        document->enable(ID_PEN, false);

    // The configured settings are loaded first and the path's own set after them, so that the path
    // has the last word. Without a path the panel stays at the configured settings.
    for (driverPluginBase* plugin : panelPlugins()) {
        plugin->loadAttributesConfig();
        if (hasPath)
            plugin->loadAttributesSetting(pathShown->getID());
    }
    // Filling the panel may have queued the plug-in's change event: what
    // was queued by now is no change of the user's.
    pluginChanged = false;
    // The call is queued behind the events already waiting, so it runs after their OnPluginChanged
    // calls and takes back the flag they set.
    CallAfter([this] { pluginChanged = false; });
}

void dlg_setpathattributes::OnPluginChanged(wxCommandEvent& /*event*/)
{
    pluginChanged = true;
}

void dlg_setpathattributes::OnOk(wxCommandEvent& event)
{
    // An engraving time that is not a whole number is refused where it is
    // typed, with the reason; the dialog stays open to correct it.
    ControlSearchFirst own(this);
    // Returning without Skip keeps the event from the dialog's standard handler, and so the dialog
    // stays open.
    if (document
        && !holdNumbers(*document, {ID_ENGRAVING_AFTER_DOWN, ID_ENGRAVING_BEFORE_UP}, TypedKind::Whole,
                        kTextNotAWholeNumber))
        return;
    // Lets the standard handler close the dialog. No path is written here; that is the work of
    // applyToSelectedPaths.
    event.Skip();
}

// A control whose value does not convert to a whole number counts as 0.
long dlg_setpathattributes::wholeIn(int id) const
{
    long value = 0;
    return document->get(id, READ_WHOLE, false).GetAs(&value) ? value : 0;
}

// The last argument asks for the conversion from the display unit, so the result is in millimetres
// like the values loadFromPath remembers.
double dlg_setpathattributes::lengthIn(int id) const
{
    double value = 0.0;
    return document->get(id, READ_REAL, true).GetAs(&value) ? value : 0.0;
}

void dlg_setpathattributes::OnToolPresetSelected(wxCommandEvent& event)
{
    ControlSearchFirst own(this);
    const wxString name = event.GetString();
    Values v;
    // Starting values for whatever the preset leaves out. A preset that holds only CutSpeed 40
    // gives force 60, speed 40, up speed 90 and one pass.
    v.force = 60;
    v.speed = 90;
    v.upSpeed = 90;
    v.laps = 1;
    v.pen = 0;
    const auto read = [&v](const wxXmlNode* preset) {
        readInt(preset, wxS("CutPressure"), v.force);
        readInt(preset, wxS("CutSpeed"), v.speed);
        readInt(preset, wxS("CutUpSpeed"), v.upSpeed);
        readInt(preset, wxS("NumLaps"), v.laps);
        readDouble(preset, wxS("OverridePouncing_Down"), v.pounceDown);
        readDouble(preset, wxS("OverridePouncing_Up"), v.pounceUp);
        readInt(preset, wxS("Pen"), v.pen);
    };

    auto user = loadToolPresets();
    // The user's file is asked first, so a preset there takes the place of one with the same name
    // in the cutter's definition.
    if (wxXmlNode* preset = user ? presetNamed(user->GetRoot(), name) : nullptr) {
        read(preset);
        // The plug-ins get the preset's child elements, so one user preset can carry plug-in
        // settings beside the main values. Presets from the definition are not passed on to them.
        for (driverPluginBase* plugin : panelPlugins())
            plugin->importAttributesFromXML(preset->GetChildren());
    } else {
        wxString configured;
        xml config;
        if (config.open(document->getConfigPath()) && config.traverse(wxS("Config")))
            config.get(wxS("Manufacturer"), configured);
        auto definition = loadDefinition(configured);
        if (!definition)
            return; // nothing changes without the cutter's definition
        // A name that is not found, such as that of entry 0, leaves v at the starting values, and
        // these are then written into the form.
        if (wxXmlNode* preset = presetNamed(definitionPresets(definition.get()), name))
            read(preset);
    }
    // With true, tool boxes the user has ticked stay ticked. With the pen choice, a preset without
    // a pen clears the selection, since 0 matches no entry.
    writeValues(v, true);
}

// Writes the form into the highlighted paths of the document, not just into the path that was
// shown. The comparison with the remembered values decides, field by field, what is written.
void dlg_setpathattributes::applyToSelectedPaths()
{
    if (!document)
        return;
    ControlSearchFirst own(this);
    // Each value as OK writes it: whether the user changed it, and the value
    // a path takes (an untouched number field gives what was put into it).
    struct Number {
        bool changed;
        double value;
    };
    const auto number = [&](int id, double now) { return Number{numbers.isChanged(id, now), numbers.kept(id, now)}; };
    const auto whole = [&](int id) { return number(id, static_cast<double>(wholeIn(id))); };
    // Converting a double outside the int range is undefined in C++, and the engraving fields
    // accept numbers of any length. 3000000000 therefore becomes 2147483647.
    const auto clampInt = [](double v) { return static_cast<int>(std::clamp<double>(v, INT_MIN, INT_MAX)); };
    const Number force = whole(ID_FORCE);
    const Number speed = whole(ID_SPEED);
    const Number upSpeed = whole(ID_UP_SPEED);
    const Number laps = whole(ID_LAPS);
    const Number pounceDown = number(ID_POUNCE_DOWN, lengthIn(ID_POUNCE_DOWN));
    const Number pounceUp = number(ID_POUNCE_UP, lengthIn(ID_POUNCE_UP));
    const Number beforeUp = whole(ID_ENGRAVING_BEFORE_UP);
    const Number afterDown = whole(ID_ENGRAVING_AFTER_DOWN);
    const int pen = readPen();
    const bool pause = document->get(ID_PAUSE, READ_SWITCH, false).As<bool>();
    const wxString toolPreset = document->get(ID_TOOL_PRESET, READ_TEXT, false).As<wxString>();
    const bool useEngraving = document->get(ID_USE_ENGRAVING, READ_SWITCH, false).As<bool>();
    const bool penChanged = pen != shownPen;
    const bool pauseChanged = pause != shownPause;
    const bool presetChanged = toolPreset != shownPreset;
    const bool engravingChanged = useEngraving != shownEngraving;
    // Kept apart from the other changes because force and speed also touch config.xml at the end.
    const bool speedsChanged = force.changed || speed.changed || upSpeed.changed;
    const bool mainChanged = speedsChanged || laps.changed || pounceDown.changed || pounceUp.changed
                             || beforeUp.changed || afterDown.changed || penChanged || pauseChanged || presetChanged
                             || engravingChanged;
    // OK without a change changes nothing: no path gets a record (which
    // would pin the job's force, speed, passes and pen on it), no set. The
    // cut sends a plug-in's set only with a path's record: a change on the
    // plug-in's page gives a path without one the whole form.
    if (!mainChanged && !pluginChanged)
        return;

    const std::vector<driverPluginBase*> plugins = panelPlugins();
    // The same tool position applies to each written path, so it is worked out once before the
    // loop.
    const int tool = toolIndex();
    for (cPath& p : document->getImagePaths()) {
        if (!(p.getStatus() & PathHighlighted))
            continue;
        // Each written path gets the panel's set under its own id, and its
        // perforation mark from that set, so that the cut sends each path's
        // own set and a saved document keeps it.
        bool perforated = false;
        // setTool comes before the save, so the plug-in knows which tool the set belongs to. The
        // saving is repeated for each highlighted path, even when only the main page was edited.
        for (driverPluginBase* plugin : plugins) {
            plugin->setTool(tool);
            plugin->saveAttributesSetting(p.getID());
            perforated = perforated || plugin->hasPerforatedCut(p.getID());
        }
        // The mark is set or cleared to match the plug-ins' answers; one plug-in reporting
        // perforation is enough. The cast comes before the complement because negating a narrower
        // unsigned value would wipe the upper half of a 64-bit status.
        if (perforated)
            p.getStatus() |= PathPerforated;
        else
            p.getStatus() &= ~static_cast<std::uint64_t>(PathPerforated);
        // A path without attributes takes the whole form; one with its own
        // keeps every value the user left alone.
        const bool fresh = !p.hasAttributes();
        // hasAttributes has to be asked before this call, since afterwards the path counts as
        // having a record. Example: two paths with their own speeds 30 and 50, and only the force
        // changed to 80: both get force 80 and keep 30 and 50.
        pathAttribute& a = p.getAttributes();
        if (fresh || force.changed)
            a.setForce(clampInt(force.value));
        if (fresh || speed.changed)
            a.setSpeed(clampInt(speed.value));
        if (fresh || upSpeed.changed)
            a.setUpSpeed(clampInt(upSpeed.value));
        if (fresh || laps.changed)
            a.setNumLaps(clampInt(laps.value));
        if (fresh || pounceDown.changed)
            a.setPounceDown(pounceDown.value);
        if (fresh || pounceUp.changed)
            a.setPounceUp(pounceUp.value);
        // The pen is written as a whole: ticking one more box replaces the path's complete mask
        // with the one in the form.
        if (fresh || penChanged)
            a.setPen(pen);
        if (fresh || pauseChanged)
            a.setPause(pause ? 1 : 0);
        if (fresh || presetChanged)
            a.setToolPreset(toolPreset);
        if (fresh || engravingChanged)
            a.setUseEngraving(useEngraving ? 1 : 0);
        if (fresh || beforeUp.changed)
            a.setEngravingBeforeUpTime(clampInt(beforeUp.value));
        if (fresh || afterDown.changed)
            a.setEngravingAfterDownTime(clampInt(afterDown.value));
    }

    // Only a changed force or speed gets here, and the key is only ever switched on. Leaving these
    // fields alone later does not switch it off again.
    if (speedsChanged) {
        const wxString path = document->getConfigPath();
        xml config;
        bool ok = config.open(path);
        if (ok && !config.getCurrentNode())
            config.setRoot(wxS("Config")); // no file yet: a new one
        // A file with a different root is not written to but reported as a failed save. The test
        // on ok comes first, so the node is not used after a failed open.
        ok = ok && config.getCurrentNode()->GetName() == wxS("Config");
        if (ok) {
            config.traverse(wxS("Config"));
            config.set(wxS("UseSoftwareForceSpeed"), true);
            ok = cConfigFile::save(config, path);
        }
        // The paths have already been changed by now and stay changed; the message concerns only
        // the configuration file.
        if (!ok) {
            wxString text = document->_TR(kTextSaveFailed);
            text.Replace(wxS("%s"), path);
            document->notifyUser(text);
        }
    }
}

void dlg_setpathattributes::OnSliderChanged(wxCommandEvent& event)
{
    // The event table sends slider events of any id here, so sliders on a panel that do not ask
    // for sending are dropped.
    if (event.GetId() != ID_PLUGIN_SEND || !document)
        return;
    ControlSearchFirst own(this);
    // Sends what the plug-in's panel currently holds, without waiting for OK and without changing
    // a path. Each plug-in gets its own connection, opened and closed around one command.
    for (driverPluginBase* plugin : panelPlugins()) {
        plugin->setTool(toolIndex());
        if (!connectCutter(this, document, *driver))
            return;
        driver->open();
        driver->sendCommand(plugin->getAttributesParameters(0));
        // Closing comes before the error check, so that a failure during the close is reported
        // too.
        driver->close();
        // A refusal is told by the driver; a cutter that did not take the
        // settings is told here, once.
        if (driver->isError()) {
            if (!driver->isRefused())
                document->notifyUser(document->_TR(kTextPortError));
            // After an error the remaining plug-ins are not tried, which keeps it to one message
            // for the user.
            return;
        }
    }
}

} // namespace trv::dialogs

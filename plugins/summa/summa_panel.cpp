// The Summa attributes panel: one attribute set on a page of the host's cut
// dialog (full layout) or path-attributes dialog (reduced layout). Values
// pass through the plug-in's own dialog helper by window id.

#include "plugins/summa/summa_plugin.h"

#include "plugins/common/panel_support.h"
#include "widgets/gui_helper.h"
#include "widgets/unit_spin_ctrl.h"
#include "widgets/whole_spin.h"
#include "widgets/window_values.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdint>

namespace trv {

namespace {

// Builds the attributes page, fills it from a set, reads it back into a set and greys out what
// does not apply. createAttributesPanel makes gui and the controls and then loads the configured
// defaults; later transfers run through updateAttributePanel and getAttributePanelParameters,
// which find the controls by these ids. attributeLengths remembers the exact millimetres behind
// each length shown, so showing and reading must go through showLength and keptLength. User
// changes arrive in OnButtons, OnSpin and OnText, which queue a change for the host's handler.
// ID_LABEL is shared by the labels and cannot single one out.
enum : long {
    ID_USE_SOFTWARE = 7002,
    ID_USER_BOX = 7004,
    ID_CONFIGUSER = 7005,
    ID_SETTINGS_BOX = 7006,
    ID_TOOL = 7007,
    ID_SPEED = 7008,
    ID_PRESSURE = 7009,
    ID_BLADE_OFFSET = 7010,
    ID_POUNCE_GAP = 7011,
    ID_TURBOCUT = 7012,
    ID_OPTICUT = 7013,
    ID_PANELLING = 7014,
    ID_FLEXCUT = 7015,
    ID_PANELLING_BOX = 7016,
    ID_PANEL_SIZE = 7017,
    ID_PANEL_REPLOT = 7018,
    ID_FLEX_BOX = 7019,
    ID_FULL_PRESSURE = 7020,
    ID_CUT_LENGTH = 7021,
    ID_FLEX_PRESSURE = 7022,
    ID_FLEX_LENGTH = 7023,
    ID_FLEX_SPEED = 7024,
    ID_SETUP_USE_SOFTWARE = 7028,
    ID_SETUP_BOX = 7029,
    ID_SETUP_EMULATION = 7030,
    ID_SETUP_DMPL = 7031,
    ID_LABEL = 5105,
};

wxSizerFlags cell()
{
    return wxSizerFlags(0).CentreVertical().Border(wxALL, 3);
}

// Lists of numbers are passed with translate off, because their items are later selected by text
// and parsed back into numbers.
wxArrayString items(std::initializer_list<const wxChar*> texts, bool translate)
{
    wxArrayString out;
    for (const wxChar* t : texts)
        out.Add(translate ? wxGetTranslation(t) : wxString(t));
    return out;
}

// The position in the list is the tool index a set stores, so the order must agree with the tables
// in toolNumber. The name of the series must match exactly; an unknown one gets the three common
// tools, and index 3 then has no item.
wxArrayString toolItems(const wxString& special)
{
    if (special == "T-Series")
        return items({wxS("Tangential knife"), wxS("Drag knife"), wxS("Pen"), wxS("Pouncer")}, true);
    if (special == "DH-Series")
        return items({wxS("Drag knife"), wxS("Pen"), wxS("Pouncer"), wxS("Extra pen (Tool #2)")}, true);
    return items({wxS("Drag knife"), wxS("Pen"), wxS("Pouncer")}, true);
}

} // namespace

bool SummaPlugin::panelHas(long id) const
{
    // Either panel may be missing. FindWindow also searches nested children and finds hidden
    // controls, so a control hidden by the reduced layout still counts as present.
    return (attributesPanel && attributesPanel->FindWindow(id)) || (setupPanel && setupPanel->FindWindow(id));
}

wxPanel* SummaPlugin::createAttributesPanel(wxWindow* parent)
{
    gui = std::make_unique<cGuiHelper>();
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    attributesPanel = panel;
    attributeLengths = {}; // a new panel shows nothing yet
    // The panel belongs to its parent window, which can destroy it without a call to
    // destroyAttributesPanel; both pointers are handed over for that case.
    plugin::forgetOnDestroy(panel, attributesPanel, &eventHandler);
    // The layout is fixed here, but updateAttributePanel and OnButtons look at attributesDialog
    // again, so the flag must not change while the panel lives.
    const bool reduced = attributesDialog;
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(top);

    auto* use = new wxCheckBox(panel, ID_USE_SOFTWARE, wxGetTranslation("Use software parameters"));
    use->SetValue(false);
    top->Add(use, wxSizerFlags(0).Border(wxALL, 3));
    use->Bind(wxEVT_CHECKBOX, &SummaPlugin::OnButtons, this);

    const auto choice = [this](wxWindow* box, wxSizer* grid, long id, const wxChar* text, const wxArrayString& list) {
        // The label has to be created directly before its control, here and in the two helpers
        // below, because the reduced layout hides a row's label by taking the window just before
        // the control.
        grid->Add(new wxStaticText(box, ID_LABEL, wxGetTranslation(text)), cell());
        auto* c = new wxChoice(box, id, wxDefaultPosition, wxDefaultSize, list);
        grid->Add(c, cell());
        c->Bind(wxEVT_CHOICE, &SummaPlugin::OnButtons, this);
        // The control is returned so that a caller can preselect an item. Choices without a
        // preselection stay empty until the defaults are loaded at the end.
        return c;
    };
    const auto intSpin = [this](wxWindow* box, wxSizer* grid, long id, const wxChar* text, int max) {
        grid->Add(new wxStaticText(box, ID_LABEL, wxGetTranslation(text)), cell());
        auto* s = new wxSpinCtrl(box, id, wxEmptyString, wxDefaultPosition, plugin::spinSize(), wxSP_ARROW_KEYS, 0, max, 0);
        keepValueWithoutNumber(*s);
        grid->Add(s, cell());
        s->Bind(wxEVT_SPINCTRL, &SummaPlugin::OnSpin, this);
        // Typed digits raise a text event without a spin event, so both are bound for the host to
        // hear of either.
        s->Bind(wxEVT_TEXT, &SummaPlugin::OnText, this);
    };
    // Range, start and step in millimetres, converted once; stepInUnit: a
    // step of 1 display unit.
    const auto lengthSpin = [this](wxWindow* box, wxSizer* grid, long id, const wxChar* text, double min, double max,
                                   double start, double step, bool stepInUnit) {
        grid->Add(new wxStaticText(box, ID_LABEL, wxGetTranslation(text)), cell());
        // Limits, start and step are given in millimetres and shown in the user's unit. With
        // stepInUnit the panel size moves by a whole inch on an inch display, where a converted
        // step of 1 mm would be about 0.04 inch.
        auto* s = new tvUnitSpinCtrl(box, id, gui->getUnitString(), gui->convertToUnit(min), gui->convertToUnit(max),
                                     gui->convertToUnit(start), stepInUnit ? 1.0 : gui->convertToUnit(step),
                                     gui->getDecimals(), wxDefaultPosition, plugin::spinSize());
        grid->Add(s, cell());
        // A lambda is used because OnSpin takes a wxSpinEvent, while this control sends a
        // wxSpinDoubleEvent.
        s->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { plugin::queueChange(eventHandler); });
        s->Bind(wxEVT_TEXT, &SummaPlugin::OnText, this);
    };

    // Machine user configurations.
    auto* userBox = new wxStaticBox(panel, ID_USER_BOX, wxGetTranslation("User (machine user-configurations)"));
    auto* userSizer = new wxStaticBoxSizer(userBox, wxVERTICAL);
    top->Add(userSizer, wxSizerFlags(0).Expand().Border(wxALL, 3));
    auto* userGrid = new wxFlexGridSizer(2, 0, 0);
    userSizer->Add(userGrid, wxSizerFlags(0).Expand().Border(wxALL, 3));
    // "Not used" takes position 0, so the position of each number equals the number itself and can
    // be stored as configuser directly.
    wxArrayString users = items({wxS("Not used")}, true);
    for (int i = 1; i <= 8; ++i)
        users.Add(wxString::Format("%d", i));
    choice(userBox, userGrid, ID_CONFIGUSER, wxS("User setting:"), users)->SetSelection(0);
    // The grid's controls are children of the box and vanish with it. Its choice stays at position
    // 0, so a set read from the reduced layout has no user configuration and
    // getAttributeParameters is not silenced by one.
    if (reduced)
        userBox->Hide();

    // Settings, with panelling and flex cut in a right column.
    auto* settingsBox = new wxStaticBox(panel, ID_SETTINGS_BOX, wxGetTranslation("Settings"));
    auto* settingsSizer = new wxStaticBoxSizer(settingsBox, wxVERTICAL);
    top->Add(settingsSizer, wxSizerFlags(0).Expand().Border(wxALL, 3));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    settingsSizer->Add(row, wxSizerFlags(0).CentreHorizontal().Border(wxALL, 3));
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    row->Add(grid, wxSizerFlags(0).CentreVertical().Border(wxALL, 3));
    choice(settingsBox, grid, ID_TOOL, wxS("Tool:"), toolItems(specialParameter));
    choice(settingsBox, grid, ID_SPEED, wxS("Speed:"),
           items({wxS("50"), wxS("100"), wxS("200"), wxS("300"), wxS("400"), wxS("500"), wxS("600"), wxS("700"),
                  wxS("800"), wxS("900"), wxS("1000"), wxS("1100"), wxS("1200"), wxS("1300"), wxS("1400")},
                 false));
    intSpin(settingsBox, grid, ID_PRESSURE, wxS("Pressure:"), kMaxPressure);
    // The positions are the flexcut values used in the commands: 0 off, 1 fast and 2 accurate.
    const wxArrayString flexItems = items({wxS("Off"), wxS("Fast"), wxS("Accurate")}, true);
    // In the reduced layout this row follows the pressure directly, ahead of the rows that are
    // hidden further down; the full layout adds it last.
    if (reduced)
        choice(settingsBox, grid, ID_FLEXCUT, wxS("Flex cut:"), flexItems)->SetSelection(0);
    lengthSpin(settingsBox, grid, ID_BLADE_OFFSET, wxS("Blade offset:"), 0.0, 1.0, 0.0, 0.01, false);
    lengthSpin(settingsBox, grid, ID_POUNCE_GAP, wxS("Pouncing gap:"), 1.0, 50.0, 1.0, 0.1, false);
    choice(settingsBox, grid, ID_TURBOCUT, wxS("TurboCut:"), items({wxS("Quality"), wxS("Speed")}, true));
    choice(settingsBox, grid, ID_OPTICUT, wxS("OptiCut:"), items({wxS("Off"), wxS("On")}, true))->SetSelection(0);
    choice(settingsBox, grid, ID_PANELLING, wxS("Panelling:"), items({wxS("Off"), wxS("On")}, true))->SetSelection(0);
    if (!reduced)
        choice(settingsBox, grid, ID_FLEXCUT, wxS("Flex cut:"), flexItems)->SetSelection(0);

    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(right, wxSizerFlags(0).Expand().Border(wxALL, 3));
    auto* panellingBox = new wxStaticBox(settingsBox, ID_PANELLING_BOX, wxGetTranslation("Panelling"));
    auto* panellingSizer = new wxStaticBoxSizer(panellingBox, wxVERTICAL);
    right->Add(panellingSizer, wxSizerFlags(0).Expand().Border(wxALL, 3));
    auto* panellingGrid = new wxFlexGridSizer(2, 0, 0);
    panellingSizer->Add(panellingGrid, wxSizerFlags(0).Expand().Border(wxALL, 3));
    lengthSpin(panellingBox, panellingGrid, ID_PANEL_SIZE, wxS("Panel size:"), 0.0, 2500.0, 0.0, 1.0, true);
    intSpin(panellingBox, panellingGrid, ID_PANEL_REPLOT, wxS("Panel replot:"), 99);

    auto* flexBox = new wxStaticBox(settingsBox, ID_FLEX_BOX, wxGetTranslation("Flex cut"));
    auto* flexSizer = new wxStaticBoxSizer(flexBox, wxVERTICAL);
    right->Add(flexSizer, wxSizerFlags(0).Expand().Border(wxALL, 3));
    auto* flexGrid = new wxFlexGridSizer(2, 0, 0);
    flexSizer->Add(flexGrid, wxSizerFlags(0).Expand().Border(wxALL, 3));
    intSpin(flexBox, flexGrid, ID_FULL_PRESSURE, wxS("Full pressure:"), kMaxPressure);
    lengthSpin(flexBox, flexGrid, ID_CUT_LENGTH, wxS("Cut length:"), 0.25, 250.0, 0.0, 0.1, false);
    intSpin(flexBox, flexGrid, ID_FLEX_PRESSURE, wxS("Flex pressure:"), kMaxPressure);
    lengthSpin(flexBox, flexGrid, ID_FLEX_LENGTH, wxS("Flex length:"), 0.25, 250.0, 0.0, 0.1, false);
    // "Auto" is left untranslated on purpose of the lookup: updateAttributePanel selects it by
    // this very text.
    choice(flexBox, flexGrid, ID_FLEX_SPEED, wxS("Flex speed:"),
           items({wxS("50"), wxS("100"), wxS("200"), wxS("300"), wxS("400"), wxS("500"), wxS("600"), wxS("700"),
                  wxS("800"), wxS("900"), wxS("1000"), wxS("Auto")},
                 false));

    if (reduced) {
        // Hidden, with their labels: the labels are the windows right before
        // their controls among the box's children.
        for (long id : {ID_BLADE_OFFSET, ID_POUNCE_GAP, ID_TURBOCUT, ID_OPTICUT, ID_PANELLING}) {
            wxWindow* control = settingsBox->FindWindow(id);
            const wxWindowList& siblings = settingsBox->GetChildren();
            wxWindowList::compatibility_iterator node = siblings.Find(control);
            // The check covers a control that is missing from the list or has no window before it.
            if (node && node->GetPrevious())
                node->GetPrevious()->GetData()->Hide();
            control->Hide();
        }
        // The controls inside are children of these boxes, so they need no hiding one by one.
        panellingBox->Hide();
        flexBox->Hide();
    }

    // This must come after the last control is made, since the values are written by looking each
    // control up. The layout is worked out afterwards, when the hidden rows are known.
    loadAttributesConfig();
    panel->Layout();
    return panel;
}

void SummaPlugin::destroyAttributesPanel()
{
    plugin::destroyPanel(attributesPanel);
    // The handler is forgotten here and not deleted.
    eventHandler = nullptr;
}

// Tool rule: blade offset for the drag knife, pouncing gap for the pouncer.
void SummaPlugin::applyToolRule()
{
    // The shown text is compared because a position means different tools: the drag knife is 1 on
    // a T-Series and 0 elsewhere. For a pen both fields end up disabled.
    const wxString shown = gui->get(ID_TOOL, READ_TEXT, false).As<wxString>();
    gui->enable(ID_POUNCE_GAP, shown == wxGetTranslation("Pouncer"));
    gui->enable(ID_BLADE_OFFSET, shown == wxGetTranslation("Drag knife"));
}

void SummaPlugin::updateAttributePanel(_settings& set)
{
    // The series is written even when there is no panel, so callers hand in a copy if the original
    // must keep its own.
    set.specialdriverparameter = specialParameter;
    if (!attributesPanel)
        return;
    // This panel's controls, not those of an older panel with the same ids.
    ControlSearchFirst own(attributesPanel);
    const bool reduced = attributesDialog;
    const auto index = [this](long id, int value) {
        // An index the built list lacks leaves the choice as it was.
        auto* c = dynamic_cast<wxChoice*>(attributesPanel->FindWindow(id));
        // Tool 3 in a list of three items, for example, changes nothing and the earlier selection
        // stays.
        if (c && value >= 0 && value < static_cast<int>(c->GetCount()))
            gui->set(id, wxAny(value), WRITE_INDEX, false);
    };
    const auto whole = [this](long id, std::int64_t value) {
        // The control takes an int, so a stored 5000000000 is first cut to 2147483647 instead of
        // wrapping into an unrelated number.
        gui->set(id, wxAny(static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX))), WRITE_WHOLE,
                 false);
    };
    // Speeds are selected by their text, since 400 is an item's label and not its position.
    const auto itemText = [this](long id, std::int64_t value) {
        gui->set(id, wxAny(wxString::Format("%lld", static_cast<long long>(value))), WRITE_TEXT, false);
    };
    itemText(ID_SPEED, set.speed);
    whole(ID_PRESSURE, set.pressure);
    // The reduced layout skips these hidden controls, which keep what they were created with.
    // getAttributePanelParameters still reads them, but the tool, pressure and speed text needs
    // none of the skipped values except configuser, which stays 0 there.
    if (!reduced) {
        showLength(attributeLengths, ID_POUNCE_GAP, set.pouncegap);
        showLength(attributeLengths, ID_BLADE_OFFSET, set.bladeoffset);
        whole(ID_FULL_PRESSURE, set.flexfullpressure);
        whole(ID_FLEX_PRESSURE, set.flexpressure);
        // Zero is not in the list, so it has to be shown as its "Auto" item.
        if (set.flexspeed == 0)
            gui->set(ID_FLEX_SPEED, wxAny(wxString(wxS("Auto"))), WRITE_TEXT, false);
        else
            itemText(ID_FLEX_SPEED, set.flexspeed);
        showLength(attributeLengths, ID_CUT_LENGTH, set.flexcutlength);
        showLength(attributeLengths, ID_FLEX_LENGTH, set.flexlength);
        showLength(attributeLengths, ID_PANEL_SIZE, set.panellingsize);
        whole(ID_PANEL_REPLOT, set.panelreplot);
        index(ID_CONFIGUSER, set.configuser);
        index(ID_PANELLING, set.panelling);
        index(ID_TURBOCUT, set.turbocut);
        index(ID_OPTICUT, set.opticut);
    }
    index(ID_FLEXCUT, set.flexcut);
    index(ID_TOOL, set.tool);
    gui->set(ID_USE_SOFTWARE, wxAny(set.usesoftware), WRITE_INDEX, false);

    if (reduced) {
        gui->enable(ID_SETTINGS_BOX, set.usesoftware);
        return;
    }
    // Everything is enabled first and then taken away step by step; without this a box disabled
    // for the previous set would stay disabled. With panelling off, user configuration 3 and
    // software parameters on, just the user box remains enabled.
    for (long box : {ID_FLEX_BOX, ID_PANELLING_BOX, ID_SETTINGS_BOX, ID_USER_BOX})
        gui->enable(box, true);
    if (set.panelling == 0)
        gui->enable(ID_PANELLING_BOX, false);
    if (set.configuser != 0)
        for (long box : {ID_FLEX_BOX, ID_PANELLING_BOX, ID_SETTINGS_BOX})
            gui->enable(box, false);
    if (!set.usesoftware)
        for (long box : {ID_FLEX_BOX, ID_PANELLING_BOX, ID_SETTINGS_BOX, ID_USER_BOX})
            gui->enable(box, false);
    // Reads the tool choice, so it has to run after the tool has been written above.
    applyToolRule();
}

void SummaPlugin::showLength(dialogs::ShownNumbers& shown, long id, double mm)
{
    gui->set(id, wxAny(mm), WRITE_LENGTH, true);
    // The control rounds to its decimals, so the value it now reports is stored beside the exact
    // one. On an inch display with two decimals 0.5 mm shows as 0.02, which would read back as
    // 0.508 mm.
    shown.remember(id, mm, gui->get(id, READ_REAL, true).As<double>());
}

double SummaPlugin::keptLength(const dialogs::ShownNumbers& shown, long id) const
{
    // Hands the present reading to the pairs made by showLength, so that a length the user did not
    // touch can come back as its exact millimetres.
    return shown.kept(id, gui->get(id, READ_REAL, true).As<double>());
}

void SummaPlugin::getAttributePanelParameters(_settings& set)
{
    // Without the panel every control reads as nothing: false, 0 and 0 mm.
    const bool panel = attributesPanel != nullptr;
    // This panel's controls, not those of an older panel with the same ids.
    ControlSearchFirst own(attributesPanel);
    const auto selected = [&](long id) {
        // A missing panel or control gives position 0, which is the first item of a list and not a
        // mark for "no choice".
        return panel && panelHas(id) ? gui->get(id, READ_POSITION, false).As<int>() : 0;
    };
    const auto whole = [&](long id) { return panel && panelHas(id) ? gui->get(id, READ_WHOLE, false).As<int>() : 0; };
    const auto length = [&](long id) {
        return panel && panelHas(id) ? keptLength(attributeLengths, id) : 0.0;
    };
    const auto itemNumber = [&](long id) -> std::int64_t {
        if (!panel || !panelHas(id))
            return 0;
        auto* c = dynamic_cast<wxChoice*>(attributesPanel->FindWindow(id));
        // Without a selection the speed counts as 0. The item's text is parsed rather than its
        // position, so the item "400" gives 400.
        if (!c || c->GetSelection() == wxNOT_FOUND)
            return 0;
        long value = 0;
        return c->GetStringSelection().ToLong(&value) ? value : 0;
    };
    // From here on each field is overwritten except id and specialdriverparameter, which the
    // caller has to set itself.
    set.usesoftware = panel && panelHas(ID_USE_SOFTWARE) && gui->get(ID_USE_SOFTWARE, READ_SWITCH, false).As<bool>();
    set.tool = selected(ID_TOOL);
    set.speed = itemNumber(ID_SPEED);
    set.pressure = whole(ID_PRESSURE);
    set.pouncegap = length(ID_POUNCE_GAP);
    set.bladeoffset = length(ID_BLADE_OFFSET);
    set.flexfullpressure = whole(ID_FULL_PRESSURE);
    set.flexpressure = whole(ID_FLEX_PRESSURE);
    set.flexspeed = itemNumber(ID_FLEX_SPEED); // "Auto" is no number: 0
    set.flexcutlength = length(ID_CUT_LENGTH);
    set.flexlength = length(ID_FLEX_LENGTH);
    set.panellingsize = length(ID_PANEL_SIZE);
    set.panelreplot = whole(ID_PANEL_REPLOT);
    set.configuser = selected(ID_CONFIGUSER);
    set.flexcut = selected(ID_FLEXCUT);
    set.panelling = selected(ID_PANELLING);
    set.turbocut = selected(ID_TURBOCUT);
    set.opticut = selected(ID_OPTICUT);
}

void SummaPlugin::OnButtons(wxCommandEvent& event)
{
    const auto selection = [this](long id) { return gui->get(id, READ_POSITION, false).As<int>(); };
    switch (event.GetId()) {
    case ID_USE_SOFTWARE: {
        // GetInt is 1 or 0 for the check box and the chosen position for the choices handled
        // below.
        const bool on = event.GetInt() != 0;
        gui->enable(ID_SETTINGS_BOX, on);
        // The break leaves the switch but not the method, so the host still hears of the change.
        if (attributesDialog)
            break;
        for (long box : {ID_FLEX_BOX, ID_PANELLING_BOX, ID_USER_BOX})
            gui->enable(box, on);
        // Switching on does not simply enable everything: panelling set to off keeps its box
        // disabled, and a chosen user configuration keeps the settings box disabled.
        if (on) {
            if (selection(ID_PANELLING) == 0)
                gui->enable(ID_PANELLING_BOX, false);
            gui->enable(ID_SETTINGS_BOX, selection(ID_CONFIGUSER) == 0);
        }
        break;
    }
    case ID_CONFIGUSER:
        if (event.GetInt() != 0) {
            // The panelling and flex cut boxes are children of the settings box, so they become
            // unusable along with it.
            gui->enable(ID_SETTINGS_BOX, false);
        } else {
            // Back at "Not used" the three boxes return, and the panelling box is then disabled
            // again if panelling is off.
            for (long box : {ID_SETTINGS_BOX, ID_FLEX_BOX, ID_PANELLING_BOX})
                gui->enable(box, true);
            if (selection(ID_PANELLING) == 0)
                gui->enable(ID_PANELLING_BOX, false);
        }
        break;
    case ID_TOOL:
        applyToolRule();
        break;
    case ID_PANELLING:
        gui->enable(ID_PANELLING_BOX, event.GetInt() != 0);
        break;
    // The setup panel's controls share this handler, so their ids must stay distinct from those of
    // the attributes panel.
    case ID_SETUP_USE_SOFTWARE:
        gui->enable(ID_SETUP_BOX, event.GetInt() != 0);
        break;
    case ID_SETUP_EMULATION: {
        const wxString shown = gui->get(ID_SETUP_EMULATION, READ_TEXT, false).As<wxString>();
        // The DMPL choice matters when DMPL is picked or may be picked by "Auto"; other emulations
        // disable it. The comparison uses translated text, so the items must be translated from
        // the same words.
        gui->enable(ID_SETUP_DMPL, shown == wxGetTranslation("DMPL") || shown == wxGetTranslation("Auto"));
        break;
    }
    default:
        break;
    }
    // Reached from every case, including ids without an enabling rule such as speed, flex cut or
    // OptiCut.
    plugin::queueChange(eventHandler);
}

// No enabling rule depends on a number, so spinning and typing just report the change.
void SummaPlugin::OnSpin(wxSpinEvent&)
{
    plugin::queueChange(eventHandler);
}

void SummaPlugin::OnText(wxCommandEvent&)
{
    plugin::queueChange(eventHandler);
}

} // namespace trv

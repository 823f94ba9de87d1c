// The Roland attributes panel: one page for the cut dialog (job-wide overlap
// and quality, default perforation conditions) and for the path-attributes
// dialog (per-path perforation). Values pass through the plug-in's own
// dialog helper by window id.

#include "plugins/roland/roland_plugin.h"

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

// The controls are found again by these ids when values are written or read, so each value control
// needs its own. The labels share one id because they are not looked up.
enum : long {
    ID_SETTINGS_BOX = 7002,
    ID_OVERLAP = 7003,
    ID_QUALITY = 7004,
    ID_PERFORATION_BOX = 7005,
    ID_PRESSURE = 7006,
    ID_LENGTH = 7007,
    ID_HALFCUT_PRESSURE = 7008,
    ID_HALFCUT_LENGTH = 7009,
    ID_SPEED = 7010,
    ID_USE_PERFORATION = 7011,
    ID_LABEL = 5105,
};

// Quality choice items in their order, and the record's value of each.
const wxChar* const kQualityItems[] = {wxS("Machine settings"), wxS("Hi-Speed"), wxS("Normal"), wxS("Heavy")};
// Runs parallel to kQualityItems, so both must change together. The values are not in numeric
// order: the second item, "Hi-Speed", stands for 2. The loops and checks below also count on four
// entries.
const std::int64_t kQualityValues[] = {-1, 2, 0, 1};
// An item's index is the overlap plus one: index 0 is -1, index 1 is 0 and index 11 is 10.
constexpr int kOverlapItems = 12; // "Machine settings", then "0" to "10"

wxSizerFlags cellFlags()
{
    return wxSizerFlags(0).CentreVertical().Border(wxALL, 5);
}

wxStaticText* label(wxWindow* parent, const wxChar* text)
{
    return new wxStaticText(parent, ID_LABEL, wxGetTranslation(text));
}

} // namespace

// Tells whether the current panel holds a control, at any depth. The two dialogs build different
// controls, so value access is guarded with this; it is false when there is no panel.
bool RolandPlugin::panelHas(long id) const
{
    return attributesPanel && attributesPanel->FindWindow(id);
}

// Builds the controls, hides those the machine has no word for and fills them with the host's
// defaults. The dialog kind and the special parameter decide what is built and shown, so
// useAttributesDialog and setSpecialDriverParameter have to be called first.
wxPanel* RolandPlugin::createAttributesPanel(wxWindow* parent)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    attributesPanel = panel;
    // The parent window owns the panel and can delete it without destroyAttributesPanel. A pointer
    // left behind would make panelHas search a deleted window.
    plugin::forgetOnDestroy(panel, attributesPanel, &eventHandler);
    // Has to exist before the length controls are built, as they take unit, limits and decimals
    // from it.
    gui = std::make_unique<cGuiHelper>();

    auto* top = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(top);

    // Job-wide settings.
    auto* settingsBox = new wxStaticBox(panel, ID_SETTINGS_BOX, wxGetTranslation("Settings"));
    auto* settingsSizer = new wxStaticBoxSizer(settingsBox, wxVERTICAL);
    top->Add(settingsSizer, wxSizerFlags(0).Expand().Border(wxALL, 5));
    auto* inner = new wxBoxSizer(wxVERTICAL);
    settingsSizer->Add(inner, wxSizerFlags(0).Expand().Border(wxALL, 5));
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    inner->Add(grid, wxSizerFlags(0).Expand().Border(wxALL, 5));

    wxArrayString overlapItems;
    overlapItems.Add(wxGetTranslation("Machine settings"));
    for (int i = 0; i <= 10; ++i)
        overlapItems.Add(wxString::Format("%d", i));
    auto* overlapLabel = label(settingsBox, wxS("Overlap cutting:"));
    auto* overlap = new wxChoice(settingsBox, ID_OVERLAP, wxDefaultPosition, wxDefaultSize, overlapItems);
    overlap->SetSelection(0);
    wxArrayString qualityItems;
    for (const wxChar* item : kQualityItems)
        qualityItems.Add(wxGetTranslation(item));
    auto* qualityLabel = label(settingsBox, wxS("Quality:"));
    auto* quality = new wxChoice(settingsBox, ID_QUALITY, wxDefaultPosition, wxDefaultSize, qualityItems);
    quality->SetSelection(0);
    grid->Add(overlapLabel, cellFlags());
    grid->Add(overlap, cellFlags());
    grid->Add(qualityLabel, cellFlags());
    grid->Add(quality, cellFlags());
    // The controls are hidden, not left out: updateAttributePanel still fills them and
    // getAttributePanelParameters reads them back, so a valid value the user can't see survives a
    // load and a save.
    if (!hasWord(wxS("overlap"))) {
        overlapLabel->Hide();
        overlap->Hide();
    }
    if (!hasWord(wxS("quality"))) {
        qualityLabel->Hide();
        quality->Hide();
    }
    overlap->Bind(wxEVT_CHOICE, &RolandPlugin::OnButtons, this);
    quality->Bind(wxEVT_CHOICE, &RolandPlugin::OnButtons, this);

    // Only the path dialog switches perforation per path. In the cut dialog this control does not
    // exist, and reading the panel leaves useperforation as the caller set it.
    if (attributesDialog) {
        auto* use = new wxCheckBox(panel, ID_USE_PERFORATION, wxGetTranslation("Use perforation"));
        use->SetValue(false);
        top->Add(use, wxSizerFlags(0).Border(wxALL, 5));
        if (!hasWord(wxS("perforation")))
            use->Hide();
        use->Bind(wxEVT_CHECKBOX, &RolandPlugin::OnButtons, this);
    }

    // Perforation conditions.
    auto* perforationBox = new wxStaticBox(
        panel, ID_PERFORATION_BOX,
        wxGetTranslation(attributesDialog ? "Perforated Cutting Conditions" : "Default Perforated Cutting Conditions"));
    auto* perforationSizer = new wxStaticBoxSizer(perforationBox, wxVERTICAL);
    top->Add(perforationSizer, wxSizerFlags(0).Expand().Border(wxALL, 5));
    auto* conditions = new wxFlexGridSizer(2, 0, 0);
    perforationSizer->Add(conditions, wxSizerFlags(0).Expand().Border(wxALL, 5));

    // Adds one row, label first, as the two-column grid fills from left to right. The plug-in is
    // bound as the receiver of the events, so it has to outlive the control.
    const auto intSpin = [&](long id, const wxChar* text, int max) {
        conditions->Add(label(perforationBox, text), cellFlags());
        auto* spin = new wxSpinCtrl(perforationBox, id, wxEmptyString, wxDefaultPosition, plugin::spinSize(),
                                    wxSP_ARROW_KEYS, 0, max, 0);
        keepValueWithoutNumber(*spin);
        conditions->Add(spin, cellFlags());
        // Arrow clicks and typing raise different events; both are bound so that either one
        // reports a change.
        spin->Bind(wxEVT_SPINCTRL, &RolandPlugin::OnSpin, this);
        spin->Bind(wxEVT_TEXT, &RolandPlugin::OnText, this);
    };
    const auto lengthSpin = [&](long id, const wxChar* text) {
        conditions->Add(label(perforationBox, text), cellFlags());
        // The limits are 0.1 mm and 200 mm, converted because the control works in the user's
        // unit.
        const double least = gui->convertToUnit(0.1);
        auto* spin = new tvUnitSpinCtrl(perforationBox, id, gui->getUnitString(), least, gui->convertToUnit(200.0),
                                        least, least, gui->getDecimals(), wxDefaultPosition, plugin::spinSize());
        conditions->Add(spin, cellFlags());
        // A lambda, because this control sends a wxSpinDoubleEvent, which OnSpin with its
        // wxSpinEvent can't take.
        spin->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { plugin::queueChange(eventHandler); });
        spin->Bind(wxEVT_TEXT, &RolandPlugin::OnText, this);
    };
    // The speed is one value for the whole job, so only the cut dialog offers it.
    if (!attributesDialog)
        intSpin(ID_SPEED, wxS("Perforation speed:"), kMaxPerforationSpeed);
    intSpin(ID_PRESSURE, wxS("Perforation pressure:"), kMaxPressure);
    lengthSpin(ID_LENGTH, wxS("Perforation length:"));
    intSpin(ID_HALFCUT_PRESSURE, wxS("Half-cut pressure:"), kMaxPressure);
    lengthSpin(ID_HALFCUT_LENGTH, wxS("Half-cut length:"));

    // Overlap and quality are job-wide: edited in the cut dialog only.
    if (attributesDialog)
        settingsBox->Hide();
    if (!hasWord(wxS("perforation")))
        perforationBox->Hide();

    // Runs after all controls are built, since updateAttributePanel passes over any control it
    // doesn't find.
    loadAttributesConfig();
    // Comes last, so that the sizers give no room to the hidden controls.
    panel->Layout();
    return panel;
}

void RolandPlugin::destroyAttributesPanel()
{
    plugin::destroyPanel(attributesPanel);
    // The setup panel uses the same handler, so connectEventHandler has to be called again before
    // another panel can report changes.
    eventHandler = nullptr;
}

// Shows a record in the panel. Values that a choice has no item for are skipped, so the control
// keeps its earlier selection, and without a panel nothing happens.
void RolandPlugin::updateAttributePanel(_settings& set)
{
    if (!attributesPanel)
        return;
    // This panel's controls, not those of an older panel with the same ids
    // (the cut dialog's, beneath the path attributes dialog).
    ControlSearchFirst own(attributesPanel);
    if (panelHas(ID_OVERLAP)) {
        // Item 0 is the machine setting, so an overlap of 3 selects index 4. An overlap of 15
        // matches neither branch and changes nothing.
        if (set.overlap == -1)
            gui->set(ID_OVERLAP, wxAny(0), WRITE_INDEX, false);
        else if (set.overlap >= 0 && set.overlap <= 10)
            gui->set(ID_OVERLAP, wxAny(static_cast<int>(set.overlap) + 1), WRITE_INDEX, false);
    }
    if (panelHas(ID_QUALITY)) {
        // Searches the table backwards, from value to index: quality 2 selects index 1, and a
        // value of 7 finds no match.
        for (int i = 0; i < 4; ++i)
            if (kQualityValues[i] == set.quality)
                gui->set(ID_QUALITY, wxAny(i), WRITE_INDEX, false);
    }
    if (attributesDialog && panelHas(ID_USE_PERFORATION))
        gui->set(ID_USE_PERFORATION, wxAny(set.useperforation), WRITE_INDEX, false);
    // The record holds 64 bits and the control an int. The clamp makes 5000000000 arrive as
    // 2147483647, where a bare cast would give an unrelated number.
    const auto intValue = [this](long id, std::int64_t value) {
        if (panelHas(id))
            gui->set(id, wxAny(static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX))), WRITE_WHOLE,
                     false);
    };
    if (!attributesDialog)
        intValue(ID_SPEED, set.perforationspeed);
    intValue(ID_PRESSURE, set.perforationpressure);
    intValue(ID_HALFCUT_PRESSURE, set.halfcutpressure);
    if (panelHas(ID_LENGTH))
        gui->set(ID_LENGTH, wxAny(set.perforationlength), WRITE_LENGTH, true);
    if (panelHas(ID_HALFCUT_LENGTH))
        gui->set(ID_HALFCUT_LENGTH, wxAny(set.halfcutlength), WRITE_LENGTH, true);
    // Brings the conditions in line with the tick after a load; OnButtons does the same when the
    // user clicks.
    if (attributesDialog)
        gui->enable(ID_PERFORATION_BOX, set.useperforation);
}

// The reverse of updateAttributePanel. Only fields with a control in this panel are overwritten,
// so the caller's record must already hold sensible values for the rest.
void RolandPlugin::getAttributePanelParameters(_settings& set)
{
    if (!attributesPanel)
        return;
    // This panel's controls, not those of an older panel with the same ids
    // (the cut dialog's, beneath the path attributes dialog).
    ControlSearchFirst own(attributesPanel);
    if (panelHas(ID_OVERLAP)) {
        // Index 0 becomes -1 and index 4 becomes an overlap of 3. An index outside the items
        // leaves the field alone.
        const int index = gui->get(ID_OVERLAP, READ_SWITCH, false).As<int>();
        if (index == 0)
            set.overlap = -1;
        else if (index > 0 && index < kOverlapItems)
            set.overlap = index - 1;
    }
    if (panelHas(ID_QUALITY)) {
        const int index = gui->get(ID_QUALITY, READ_SWITCH, false).As<int>();
        // The bounds check keeps an index outside the four items, such as the -1 of an empty
        // selection, from reading past the table.
        if (index >= 0 && index < 4)
            set.quality = kQualityValues[index];
    }
    if (attributesDialog && panelHas(ID_USE_PERFORATION))
        set.useperforation = gui->get(ID_USE_PERFORATION, READ_SWITCH, false).As<bool>();
    const auto intValue = [this](long id, std::int64_t& field) {
        if (panelHas(id))
            field = gui->get(id, READ_WHOLE, false).As<int>();
    };
    if (!attributesDialog)
        intValue(ID_SPEED, set.perforationspeed);
    intValue(ID_PRESSURE, set.perforationpressure);
    intValue(ID_HALFCUT_PRESSURE, set.halfcutpressure);
    if (panelHas(ID_LENGTH))
        set.perforationlength = gui->get(ID_LENGTH, READ_REAL, true).As<double>();
    if (panelHas(ID_HALFCUT_LENGTH))
        set.halfcutlength = gui->get(ID_HALFCUT_LENGTH, READ_REAL, true).As<double>();
}

void RolandPlugin::OnButtons(wxCommandEvent& event)
{
    // The overlap and quality choices share this handler, so the id is checked before the event's
    // number is taken as the tick. They go straight on to reporting the change.
    if (event.GetId() == ID_USE_PERFORATION)
        gui->enable(ID_PERFORATION_BOX, event.GetInt() != 0);
    plugin::queueChange(eventHandler);
}

void RolandPlugin::OnSpin(wxSpinEvent&)
{
    plugin::queueChange(eventHandler);
}

void RolandPlugin::OnText(wxCommandEvent&)
{
    plugin::queueChange(eventHandler);
}

// The panel has no slider, so there is nothing to pass on.
void RolandPlugin::OnSlider(wxScrollEvent&) {}

} // namespace trv

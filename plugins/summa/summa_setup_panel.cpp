// The Summa machine-setup panel: a page of the host's cutter setup dialog
// on which the user edits the setup that the software sends ahead of every
// job. It holds no values of its own: loadSetupConfig fills it and
// saveSetupConfig reads it back.

#include "plugins/summa/summa_plugin.h"

#include "plugins/common/panel_support.h"
#include "widgets/gui_helper.h"
#include "widgets/unit_spin_ctrl.h"
#include "widgets/window_values.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace trv {

namespace {

// The named ids that also occur in kRows, 7030 and 7031, must match its first two rows, because
// showSetup and the event binding reach those two choices by name. All captions share ID_LABEL, so
// that id cannot pick out a single one.
enum : long {
    ID_USE_SOFTWARE = 7028,
    ID_BOX = 7029,
    ID_EMULATION = 7030,
    ID_DMPL = 7031,
    ID_CONCATENATION = 7040,
    ID_OVERCUT = 7041,
    ID_LABEL = 5105,
};

// The choices 7030 to 7039 with their items, in field order.
struct ChoiceRow {
    long id;
    const wxChar* label;
    // An item's position is the value stored in the setup: "0.1 mm" under DMPL-addressing is 2.
    // Reordering items would change what existing setups mean, so new ones belong at the end.
    std::initializer_list<const wxChar*> items;
};
const ChoiceRow kRows[] = {
    {7030, wxS("Emulation:"), {wxS("Auto"), wxS("DMPL"), wxS("HPGL/2")}},
    {7031, wxS("DMPL-addressing:"), {wxS("0.001 inch"), wxS("0.005 inch"), wxS("0.1 mm"), wxS("0.025 mm")}},
    {7032, wxS("Tool commands:"), {wxS("Accept"), wxS("Ignore")}},
    {7033, wxS("Autoload:"), {wxS("Off"), wxS("On"), wxS("Ask")}},
    {7034, wxS("Media sense:"), {wxS("Off"), wxS("On"), wxS("Front off")}},
    {7035, wxS("Roll up:"), {wxS("Off"), wxS("End of job"), wxS("End of panel")}},
    {7036, wxS("Sorting:"), {wxS("Off"), wxS("On"), wxS("Start point")}},
    {7037, wxS("Quality tuning:"), {wxS("Off"), wxS("On")}},
    {7038, wxS("Smoothing:"), {wxS("Off"), wxS("On")}},
    {7039, wxS("Velocity long vectors:"), {wxS("Automatic"), wxS("Normal")}},
};

// The choices' fields in the order of kRows.
int* choiceFields(SummaPlugin::_setupparameters& s, std::size_t i)
{
    // The pointers lead into the caller's setup, so writing through the result changes it. The
    // index is not checked and must stay below 10; a new row in kRows needs its field at the same
    // place here.
    int* fields[] = {&s.emulation, &s.dmpl,    &s.toolcmd,   &s.autoload,  &s.mediasense,
                     &s.rollup,    &s.sorting, &s.quality,   &s.smoothing, &s.longvectors};
    return fields[i];
}

wxSizerFlags cell()
{
    return wxSizerFlags(0).CentreVertical().Border(wxALL, 5);
}

} // namespace

wxPanel* SummaPlugin::createSetupPanel(wxWindow* parent)
{
    // Made before the controls because the length fields below take their unit, limits and
    // decimals from it.
    gui = std::make_unique<cGuiHelper>();
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    setupPanel = panel;
    setupLengths = {}; // a new panel shows nothing yet
    plugin::forgetOnDestroy(panel, setupPanel, nullptr);
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(top);

    auto* use = new wxCheckBox(panel, ID_USE_SOFTWARE, wxGetTranslation("Use software parameters"));
    use->SetValue(false);
    top->Add(use, wxSizerFlags(0).Border(wxALL, 5));
    use->Bind(wxEVT_CHECKBOX, &SummaPlugin::OnButtons, this);

    // The choices and length fields are children of this box, so disabling it disables them
    // together. The checkbox belongs to the panel and stays usable to switch them on again.
    auto* box = new wxStaticBox(panel, ID_BOX, wxGetTranslation("Settings"));
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    top->Add(boxSizer, wxSizerFlags(0).Expand().Border(wxALL, 5));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    boxSizer->Add(row, wxSizerFlags(0).CentreHorizontal().Border(wxALL, 5));
    // Each grid fills row by row, so a caption must be followed directly by its control or all
    // later pairs shift.
    wxGridSizer* grids[2] = {new wxGridSizer(0, 2, 0, 0), new wxGridSizer(0, 2, 0, 0)};
    row->Add(grids[0], wxSizerFlags(0).Border(wxALL, 5));
    row->Add(grids[1], wxSizerFlags(0).Border(wxALL, 5));

    std::size_t i = 0;
    for (const ChoiceRow& r : kRows) {
        // Rows 0 to 5 go left and the other four right, where the two length fields below bring
        // that side to six as well.
        wxSizer* grid = grids[i++ < 6 ? 0 : 1];
        grid->Add(new wxStaticText(box, ID_LABEL, wxGetTranslation(r.label)), cell());
        wxArrayString items;
        for (const wxChar* item : r.items)
            items.Add(wxGetTranslation(item));
        auto* c = new wxChoice(box, r.id, wxDefaultPosition, wxDefaultSize, items);
        grid->Add(c, cell());
        // Emulation needs the handler because its value decides whether DMPL-addressing is
        // available.
        if (r.id == ID_EMULATION)
            c->Bind(wxEVT_CHOICE, &SummaPlugin::OnButtons, this);
    }
    // Limits are given in millimetres and converted to the displayed unit, as is the 0.1 mm step.
    const auto spin = [&](long id, const wxChar* label, double maxMm) {
        grids[1]->Add(new wxStaticText(box, ID_LABEL, wxGetTranslation(label)), cell());
        auto* s = new tvUnitSpinCtrl(box, id, gui->getUnitString(), 0.0, gui->convertToUnit(maxMm), 0.0,
                                     gui->convertToUnit(0.1), gui->getDecimals(), wxDefaultPosition, plugin::spinSize(),
                                     0, wxS("wxSpinCtrlDouble"));
        grids[1]->Add(s, cell());
    };
    spin(ID_CONCATENATION, wxS("Concatenation:"), 2.0);
    spin(ID_OVERCUT, wxS("Overcut:"), 1.0);

    // Comes last, as the controls must exist before values can be put into them.
    loadSetupConfig(nullptr);
    panel->Layout();
    return panel;
}

void SummaPlugin::destroySetupPanel()
{
    plugin::destroyPanel(setupPanel);
    eventHandler = nullptr;
}

void SummaPlugin::showSetup(const _setupparameters& setup)
{
    // Without a panel there may be no gui to call either.
    if (!setupPanel)
        return;
    gui->enable(ID_BOX, setup.usesoftware);
    // DMPL-addressing applies to Auto (0) and DMPL (1), not to HPGL/2 (2).
    gui->enable(ID_DMPL, setup.emulation == 0 || setup.emulation == 1);
    gui->set(ID_USE_SOFTWARE, wxAny(setup.usesoftware), WRITE_INDEX, false);
    // choiceFields takes a changeable setup, hence the copy of the const one.
    _setupparameters copy = setup;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const int value = *choiceFields(copy, i);
        // A value the list lacks leaves the choice as it was.
        if (value >= 0 && value < static_cast<int>(kRows[i].items.size()))
            gui->set(kRows[i].id, wxAny(value), WRITE_INDEX, false);
    }
    showLength(setupLengths, ID_CONCATENATION, setup.concatenation);
    showLength(setupLengths, ID_OVERCUT, setup.overcut);
}

// The reverse of showSetup, with the same ids and the same setupLengths. It uses gui unchecked, so
// createSetupPanel must have run before.
void SummaPlugin::readSetupPanel(_setupparameters& setup)
{
    setup.usesoftware = gui->get(ID_USE_SOFTWARE, READ_SWITCH, false).As<bool>();
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        *choiceFields(setup, i) = gui->get(kRows[i].id, READ_POSITION, false).As<int>();
    setup.concatenation = keptLength(setupLengths, ID_CONCATENATION);
    setup.overcut = keptLength(setupLengths, ID_OVERCUT);
}

} // namespace trv

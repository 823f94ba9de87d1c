// The cut dialog's window built for every combination of a cutter (its pens,
// tool commands and their limits, the cutter presets beside it), a cut-off
// command, the staged Roland plug-in named by the cutter or not, the feed
// dialog and step-width settings with the display unit, and a document with
// or without a cut-off line: which controls exist, which show and are
// enabled, the pages and buttons, the ranges in the display unit. Then the
// plug-in pages by the calls recording plug-ins receive.

#include "dlg/dlg_cut.h"
#include "model/path.h"
#include "tests/cut/cut_shapes.h"
#include "tests/dlg/cut_dialog_fixture.h"
#include "widgets/spin_ctrl_double.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_cut;

// A count field's range and the hint beside it ("" for none).
struct Range {
    int min;
    int max;
    const char* hint;
};

// A cutter and the presets file beside it, with what its tool rows show.
struct Machine {
    const char* name;
    const char* pens;
    Keys limits;
    Keys commands; // tool commands: Force, Velocity, UpSpeed
    const char* presets; // cutter_presets.xml; nullptr: no file
    std::vector<wxString> presetEntries; // empty: no preset row
    Range force;
    Range speed;
    std::optional<Range> upSpeed; // none: no up-speed row
};

bool hasCommand(const Machine& m, const std::string& key)
{
    for (const auto& [k, v] : m.commands)
        if (k == key)
            return true;
    return false;
}

const Machine kMachines[] = {
    // No pens, no tool commands, no limits, no presets file.
    {"Bare", "0", {}, {}, nullptr, {}, {1, 1000, ""}, {1, 1000, ""}, std::nullopt},
    // Limits for force; only the minimum counts, so speed's maximum alone
    // gives no range. A presets file of nameless and "Instance" presets.
    {"ThreePens",
     "3",
     {{"MinForce", "10"}, {"MaxForce", "400"}, {"MinSpeed", "-1"}, {"MaxSpeed", "80"}},
     {{"Force", "FS%d"}, {"Velocity", "VS%d"}},
     "<presets><preset name=\"\"/><preset name=\"Instance 1\"/><preset name=\"The Instance\"/></presets>",
     {"E201"},
     {10, 400, "g (10 - 400)"},
     {1, 1000, ""},
     std::nullopt},
    // Every tool command; up speed without limits. A presets element
    // without children counts one preset: text 201 alone.
    {"FifteenPens",
     "15",
     {{"MinForce", "-1"}, {"MaxForce", "300"}, {"MinSpeed", "2"}, {"MaxSpeed", "90"}},
     {{"Force", "FS%d"}, {"Velocity", "VS%d"}, {"UpSpeed", "US%d"}},
     "<presets/>",
     {"E201"},
     {1, 1000, ""},
     {2, 90, "cm/s (2 - 90)"},
     Range{1, 1000, ""}},
    // No force command; up speed with limits. Three named presets.
    {"SixteenPens",
     "16",
     {{"MinUpSpeed", "5"}, {"MaxUpSpeed", "60"}},
     {{"Velocity", "VS%d"}, {"UpSpeed", "US%d"}},
     "<presets><preset name=\"Vinyl\"/><preset name=\"Flex\"/><preset name=\"Sand\"/></presets>",
     {"E201", "Vinyl", "Flex", "Sand"},
     {1, 1000, ""},
     {1, 1000, ""},
     Range{5, 60, "cm/s (5 - 60)"}},
};

// The feed dialog and step-width settings, and the display unit.
struct Settings {
    const char* name;
    bool feedDialog;
    bool stepWidth;
    int metricsType; // 0 mm, 2 inches
    double unit;     // mm per display unit
};

const Settings kSettings[] = {
    {"FeedDialogInMm", true, false, 0, 1.0},
    {"EndChoiceInInches", false, true, 2, 25.4},
};

void PrintTo(const Machine& m, std::ostream* os)
{
    *os << m.name;
}

void PrintTo(const Settings& s, std::ostream* os)
{
    *os << s.name;
}

using TableCase = std::tuple<Machine, bool /*Cutoff_Tool*/, bool /*plug-in*/, Settings, bool /*cut-off line*/>;

class CutWindowTable : public CutTransfer, public ::testing::WithParamInterface<TableCase> {
protected:
    wxString rolandTabName() const
    {
        for (driverPluginBase* p : doc->getDriverPlugins())
            if (p && p->getName() == "Roland")
                return p->getAttributesTabName();
        return "?";
    }

    // The range hints beside the force, speed and up-speed fields.
    std::multiset<wxString> hints() const
    {
        std::multiset<wxString> out;
        for (wxWindow* w : find(dlg_cut::ID_FORCE)->GetParent()->GetChildren())
            if (dynamic_cast<wxStaticText*>(w) && w->GetLabel().Contains(" - "))
                out.insert(w->GetLabel());
        return out;
    }

    void expectRange(int id, const Range& r)
    {
        auto* spin = as<wxSpinCtrl>(id);
        ASSERT_NE(spin, nullptr) << id;
        EXPECT_EQ(spin->GetMin(), r.min) << id;
        EXPECT_EQ(spin->GetMax(), r.max) << id;
    }

    // A length field's minimum, maximum and increment, in millimetres.
    void expectLength(int id, double unit, double max, double increment)
    {
        auto* spin = as<tvSpinCtrlDouble>(id);
        ASSERT_NE(spin, nullptr) << id;
        EXPECT_NEAR(spin->getMin() * unit, 0.0, 1e-9) << id;
        EXPECT_NEAR(spin->getMax() * unit, max, 1e-9) << id;
        EXPECT_NEAR(spin->getIncrement() * unit, increment, 1e-9) << id;
    }
};

TEST_P(CutWindowTable, ControlsPagesAndRanges)
{
    const auto& [m, cutoffTool, withPlugin, s, cutOffLine] = GetParam();
    install("roland_cutter");
    Keys config = m.limits;
    config.push_back({"Pens", m.pens});
    if (withPlugin)
        config.push_back({"PluginDriver", "Roland"});
    Keys commands = m.commands;
    if (cutoffTool)
        commands.push_back({"Cutoff_Tool", "CT"});
    // The model names the Roland plug-in's three attribute words.
    cutter(config, commands, "perforation overlap quality");
    startDoc(wxString::Format("<ShowFeedDialog>%d</ShowFeedDialog><UseStepByStepWidth>%d</UseStepByStepWidth>"
                              "<MetricsType>%d</MetricsType><MaxWeedFrameDistance>12.7</MaxWeedFrameDistance>"
                              "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed><CutPage>1</CutPage>"
                              "<SimulateSlowfeeding>1</SimulateSlowfeeding>",
                              s.feedDialog ? 1 : 0, s.stepWidth ? 1 : 0, s.metricsType)
                 .ToStdString());
    ASSERT_EQ(doc->getMetricsType(), s.metricsType);
    if (m.presets)
        writeFile(userDir() / "cutter_presets.xml", m.presets);
    if (cutOffLine) {
        cPath line = activeSquare(10, 10, 20, 20);
        line.setStatus(line.getStatus() | PathCutOff);
        doc->getImagePaths().push_back(line);
    }
    dlg_cut& d = open();

    // Pages in order, the plug-in's last; the first shown.
    auto* notebook = as<wxNotebook>(dlg_cut::ID_NOTEBOOK);
    ASSERT_NE(notebook, nullptr);
    std::vector<wxString> tabs;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        tabs.push_back(notebook->GetPageText(i));
    std::vector<wxString> wantTabs{"E403", "E339", "E179"};
    if (withPlugin)
        wantTabs.push_back(rolandTabName());
    EXPECT_EQ(tabs, wantTabs);
    EXPECT_EQ(notebook->GetSelection(), 0);

    // The six buttons, OK the default.
    for (int id : std::initializer_list<int>{wxID_OK, dlg_cut::ID_TEST_FEED_BUTTON, dlg_cut::ID_TEST_CUT_BUTTON,
                                             dlg_cut::ID_HELP_BUTTON, dlg_cut::ID_APPLY, wxID_CANCEL})
        EXPECT_NE(as<wxButton>(id), nullptr) << id;
    EXPECT_EQ(d.GetDefaultItem(), find(wxID_OK));

    // Pens: none, a choice of that many, or the four tool boxes.
    const int pens = std::stoi(m.pens);
    EXPECT_EQ(find(dlg_cut::ID_PEN) != nullptr, pens > 0 && pens < dlg_cut::kPenBoxCount);
    for (int id = dlg_cut::ID_PEN_BIT_FIRST; id <= dlg_cut::ID_PEN_BIT_LAST; ++id)
        EXPECT_EQ(find(id) != nullptr, pens >= dlg_cut::kPenBoxCount) << id;
    if (find(dlg_cut::ID_PEN)) {
        EXPECT_EQ(entries(dlg_cut::ID_PEN).size(), static_cast<size_t>(pens));
    }

    // Rows the settings, the document and the presets file decide.
    const std::vector<wxString> ends = s.feedDialog ? std::vector<wxString>() : std::vector<wxString>{"E117", "E118"};
    EXPECT_EQ(entries(dlg_cut::ID_END_POSITION), ends);
    EXPECT_EQ(find(dlg_cut::ID_STEP_WIDTH) != nullptr, s.stepWidth);
    for (int id : {dlg_cut::ID_CUTOFF_FORCE, dlg_cut::ID_CUTOFF_SPEED, dlg_cut::ID_CUTOFF_FORCE_LABEL,
                   dlg_cut::ID_CUTOFF_SPEED_LABEL})
        EXPECT_EQ(find(id) != nullptr, cutOffLine) << id;
    EXPECT_EQ(entries(dlg_cut::ID_CUTTER_PRESET), m.presetEntries);
    EXPECT_TRUE(entries(dlg_cut::ID_SPOOLER_TARGET).empty());
    EXPECT_EQ(entries(dlg_cut::ID_SPOOLER_STATUS), (std::vector<wxString>{"E424", "E425"}));
    EXPECT_EQ(selection(dlg_cut::ID_SPOOLER_STATUS), 0);

    // The tool rows: shown when the cutter has any tool command, each field
    // enabled by its own command; the ranges and their hints.
    const bool force = hasCommand(m, "Force"), speed = hasCommand(m, "Velocity"), up = hasCommand(m, "UpSpeed");
    const bool anyTool = force || speed || up;
    for (int id : {dlg_cut::ID_FORCE_SPEED_BOX, dlg_cut::ID_SOFTWARE_FORCE_SPEED, dlg_cut::ID_FORCE,
                   dlg_cut::ID_SPEED, dlg_cut::ID_FORCE_LABEL, dlg_cut::ID_SPEED_LABEL})
        EXPECT_EQ(find(id)->IsShown(), anyTool) << id;
    EXPECT_EQ(enabled(dlg_cut::ID_SOFTWARE_FORCE_SPEED), anyTool);
    EXPECT_EQ(d.getSettings().UseSoftwareForceSpeed, anyTool);
    EXPECT_EQ(enabled(dlg_cut::ID_FORCE), force);
    EXPECT_EQ(enabled(dlg_cut::ID_SPEED), speed);
    expectRange(dlg_cut::ID_FORCE, m.force);
    expectRange(dlg_cut::ID_SPEED, m.speed);
    EXPECT_EQ(find(dlg_cut::ID_UP_SPEED) != nullptr, m.upSpeed.has_value());
    EXPECT_EQ(find(dlg_cut::ID_UP_SPEED_LABEL) != nullptr, m.upSpeed.has_value());
    std::multiset<wxString> wantHints;
    for (const Range& r : {m.force, m.speed, m.upSpeed.value_or(Range{0, 0, ""})})
        if (*r.hint)
            wantHints.insert(r.hint);
    if (m.upSpeed) {
        expectRange(dlg_cut::ID_UP_SPEED, *m.upSpeed);
        EXPECT_TRUE(enabled(dlg_cut::ID_UP_SPEED));
    }
    EXPECT_EQ(hints(), wantHints);

    // Cutting the sheet off needs a cut-off command, the definition's or
    // the plug-in's; slow feeding needs a speed command.
    const bool cutPage = cutoffTool || withPlugin;
    EXPECT_EQ(enabled(dlg_cut::ID_CUT_PAGE), cutPage);
    EXPECT_EQ(enabled(dlg_cut::ID_CUT_PAGE_LABEL), cutPage);
    EXPECT_EQ(ticked(dlg_cut::ID_CUT_PAGE), cutPage);
    EXPECT_EQ(enabled(dlg_cut::ID_SLOW_FEED), speed);
    EXPECT_EQ(ticked(dlg_cut::ID_SLOW_FEED), speed);

    // Lengths in the display unit.
    expectLength(dlg_cut::ID_TILE_DISTANCE, s.unit, 100, 0.1);
    expectLength(dlg_cut::ID_BLADE_OFFSET, s.unit, 5, 0.01);
    expectLength(dlg_cut::ID_WEED_DISTANCE, s.unit, 12.7, 0.1);
}

std::string caseName(const ::testing::TestParamInfo<TableCase>& info)
{
    const auto& [m, cutoffTool, withPlugin, s, line] = info.param;
    return std::string(m.name) + (cutoffTool ? "_CutoffTool" : "_NoCutoffTool") + (withPlugin ? "_Plugin" : "_NoPlugin")
           + "_" + s.name + (line ? "_CutOffLine" : "_NoCutOffLine");
}

INSTANTIATE_TEST_SUITE_P(Combinations, CutWindowTable,
                         ::testing::Combine(::testing::ValuesIn(kMachines), ::testing::Bool(), ::testing::Bool(),
                                            ::testing::ValuesIn(kSettings), ::testing::Bool()),
                         caseName);

// --- the plug-in pages by the calls ------------------------------------------------------

// A plug-in that logs the dialog's calls (with its name) into a log shared
// by several; with a panel, its page is a plain panel it destroys itself.
class PagePlugin : public StubDriverPlugin {
public:
    PagePlugin(const wxString& name, const std::string& tag, bool panel, std::vector<std::string>& log)
        : StubDriverPlugin(name), tag(tag), panel(panel), log(log)
    {
    }

    void setSpecialDriverParameter(wxString words) override { note("special " + words.ToStdString()); }
    void useAttributesDialog(bool on) override { note(on ? "dialog on" : "dialog off"); }
    bool hasAttributesPanel() override
    {
        note("hasPanel");
        return panel;
    }
    void connectEventHandler(wxEvtHandler* handler) override { note(handler ? "connect" : "connect null"); }
    wxPanel* createAttributesPanel(wxWindow* parent) override
    {
        note(dynamic_cast<wxNotebook*>(parent) ? "create on notebook" : "create elsewhere");
        page = new wxPanel(parent, wxID_ANY);
        return page;
    }
    void destroyAttributesPanel() override
    {
        note("destroy");
        if (page)
            page->Destroy();
        page = nullptr;
    }
    wxString getAttributesTabName() const override { return wxString("Tab ") + tag; }
    void setTool(int tool) override { note("setTool " + std::to_string(tool)); }
    void saveAttributesSetting(unsigned long set) override { note("saveAttributesSetting " + std::to_string(set)); }
    void saveAttributesConfig() override { note("saveAttributesConfig"); }
    void loadAttributesConfig() override { note("loadAttributesConfig"); }

private:
    void note(const std::string& call) { log.push_back(tag + " " + call); }

    std::string tag;
    bool panel;
    std::vector<std::string>& log;
    wxPanel* page = nullptr;
};

class CutPluginCalls : public CutWindow {
protected:
    void TearDown() override
    {
        closeDialog();
        for (auto& p : plugins)
            const_cast<driverPluginBaseList&>(doc->getDriverPlugins()).DeleteObject(p.get());
        CutWindow::TearDown();
    }

    void add(const wxString& name, const std::string& tag, bool panel)
    {
        plugins.push_back(std::make_unique<PagePlugin>(name, tag, panel, log));
        const_cast<driverPluginBaseList&>(doc->getDriverPlugins()).Append(plugins.back().get());
    }

    // The log without the panel questions (asked again at every later call).
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const std::string& c : log)
            if (c.find("hasPanel") == std::string::npos)
                out.push_back(c);
        return out;
    }

    std::vector<std::unique_ptr<PagePlugin>> plugins;
    std::vector<std::string> log;
};

// Two plug-ins with the cutter's plug-in name and a panel each get a page
// each, in list order after the dialog's own; a third with that name and
// no panel gets the special words and the dialog switched off, and nothing
// more; a plug-in of another name is told nothing (only asked whether it
// has a panel). With 16 pens and no tool box ticked, saving hands tool -1
// to the two with a page only.
TEST_F(CutPluginCalls, PagesInListOrderAndTheirCalls)
{
    cutter({{"Pens", "16"}, {"PluginDriver", "Blade"}}, {}, "deep");
    startDoc("<Pen>5</Pen>");
    add("Blade", "A", true);
    add("Other", "O", true);
    add("Blade", "N", false);
    add("Blade", "B", true);
    open();

    // Creation: for each matching plug-in in list order, the words and the
    // dialog off before the panel question, then the handler and the page.
    const std::vector<std::string> created{"A special deep", "A dialog off", "A hasPanel", "A connect",
                                           "A create on notebook"};
    ASSERT_GE(log.size(), created.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), created);
    std::vector<std::string> pageCalls;
    for (const std::string& c : log)
        if (c.find("special") != std::string::npos || c.find("dialog") != std::string::npos
            || c.find("connect") != std::string::npos || c.find("create") != std::string::npos)
            pageCalls.push_back(c);
    EXPECT_EQ(pageCalls, (std::vector<std::string>{"A special deep", "A dialog off", "A connect",
                                                   "A create on notebook", "N special deep", "N dialog off",
                                                   "B special deep", "B dialog off", "B connect",
                                                   "B create on notebook"}));
    for (const std::string& c : calls())
        EXPECT_NE(c.front(), 'O') << c;
    auto* notebook = as<wxNotebook>(dlg_cut::ID_NOTEBOOK);
    ASSERT_EQ(notebook->GetPageCount(), 5u);
    EXPECT_EQ(notebook->GetPageText(3), "Tab A");
    EXPECT_EQ(notebook->GetPageText(4), "Tab B");
    EXPECT_EQ(notebook->GetSelection(), 0);

    // Saving with no tool box ticked.
    for (int id = dlg_cut::ID_PEN_BIT_FIRST; id <= dlg_cut::ID_PEN_BIT_LAST; ++id)
        as<wxCheckBox>(id)->SetValue(false);
    log.clear();
    ASSERT_TRUE(dialog->applyControls(true));
    EXPECT_EQ(dialog->getSettings().Pen, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"A setTool -1", "A saveAttributesSetting 0", "A saveAttributesConfig",
                                                 "B setTool -1", "B saveAttributesSetting 0",
                                                 "B saveAttributesConfig"}));

    // Closing: the pages leave the notebook, each plug-in with a page
    // destroys it.
    log.clear();
    closeDialog();
    EXPECT_EQ(calls(), (std::vector<std::string>{"A destroy", "B destroy"}));
}

} // namespace
} // namespace trv::test

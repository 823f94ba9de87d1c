// The cut dialog's presets: choosing a cutter preset switches the cutter and
// its definition, choosing a tool preset fills the tool values from the
// user's file or the cutter's definition, and saving writes the tool values
// into tool_presets.xml without ever losing the user's other presets.

#include "dlg/dlg_cut.h"
#include "device/driver.h"
#include "tests/dlg/cut_dialog_fixture.h"

#include <wx/combobox.h>

namespace trv::test {
namespace {

using dialogs::dlg_cut;

const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

class CutPresets : public CutEvents {
protected:
    // Picks the entry of the cutter-preset choice or the tool-preset combo
    // box as the user does; true when no handler took the event.
    bool choose(int id, const wxString& name)
    {
        int index = wxNOT_FOUND;
        if (auto* choice = as<wxChoice>(id))
            index = choice->FindString(name, true);
        else if (auto* combo = as<wxComboBox>(id))
            index = combo->FindString(name, true);
        EXPECT_NE(index, wxNOT_FOUND) << name;
        wxCommandEvent event(id == dlg_cut::ID_TOOL_PRESET ? wxEVT_COMBOBOX : wxEVT_CHOICE, id);
        event.SetInt(index);
        event.SetString(name);
        if (auto* choice = as<wxChoice>(id))
            choice->SetSelection(index);
        return send(event);
    }

    void saveAs(const wxString& name)
    {
        as<wxComboBox>(dlg_cut::ID_TOOL_PRESET)->ChangeValue(name);
        wxCommandEvent save(wxEVT_BUTTON, dlg_cut::ID_SAVE_TOOL_PRESET);
        send(save);
    }

    std::vector<wxString> toolPresets() const
    {
        std::vector<wxString> out;
        auto* list = as<wxComboBox>(dlg_cut::ID_TOOL_PRESET);
        for (unsigned i = 0; i < list->GetCount(); ++i)
            out.push_back(list->GetString(i));
        return out;
    }

    // drivers.pkg with Alpha (three pens, a Velocity command, the plug-in
    // "Blade", its own presets when given) and Beta (eight pens, a Force
    // command, the preset "Sand").
    void definitions(const std::string& alphaPresets = {})
    {
        const std::string alpha = kXmlHead
                                  + "<Driver><Manufacturer>Alpha</Manufacturer><Config><Pens>3</Pens>"
                                    "<PluginDriver>Blade</PluginDriver></Config><Commands>"
                                  + elements({{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Velocity", "VS%d"},
                                              {"Terminator", ";"}})
                                  + "</Commands><Models>" + plotterXml("A-1") + "</Models>" + alphaPresets
                                  + "</Driver>\n";
        const std::string beta = kXmlHead + "<Driver><Manufacturer>Beta</Manufacturer><Config><Pens>8</Pens>"
                                            "</Config><Commands>"
                                 + elements({{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Force", "FS%d"},
                                             {"Terminator", ";"}})
                                 + "</Commands><Models>" + plotterXml("B-2")
                                 + "</Models><presets><preset name=\"Sand\"><CutPressure>70</CutPressure>"
                                   "</preset></presets></Driver>\n";
        ASSERT_TRUE(ZipBuilder().add("alpha.xml", alpha).add("beta.xml", beta).write(resDir() / "drivers.pkg"));
    }

    std::filesystem::path toolPresetsFile() const { return userDir() / "tool_presets.xml"; }
};

// A named cutter preset switches cutter, target, port kind, rotation and the
// spooler's address; the first entry keeps that cutter; a preset without an
// address keeps the address and clears the target. What Create built from
// the first cutter (here the pen list) stays.
TEST_F(CutPresets, CutterPresetSwitchesTheCutter)
{
    writeCutterPresets("<preset name=\"Big\"><PlotterName>B-2</PlotterName><Manufacturer>Beta</Manufacturer>"
                       "<SpoolerTarget>Hall</SpoolerTarget><SpoolerIP>10.0.0.9</SpoolerIP>"
                       "<SpoolerPort>4000</SpoolerPort><DeviceType>3</DeviceType><Rotate90>0</Rotate90></preset>"
                       "<preset name=\"Near\"><PlotterName>A-1</PlotterName><Manufacturer>Alpha</Manufacturer>"
                       "<SpoolerTarget>Door</SpoolerTarget></preset>");
    definitions();
    startDoc("<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed><SpoolerIP>1.2.3.4</SpoolerIP>"
             "<SpoolerPort>3500</SpoolerPort><SpoolerTarget>Old</SpoolerTarget>");
    dlg_cut& d = open();
    const dialogs::_cutSettings& s = d.getSettings();
    EXPECT_FALSE(enabled(dlg_cut::ID_FORCE)) << "Alpha has no Force command";
    const std::size_t pens = entries(dlg_cut::ID_PEN).size();

    reset();
    EXPECT_FALSE(choose(dlg_cut::ID_CUTTER_PRESET, "Big"));
    EXPECT_EQ(s.Manufacturer, "Beta");
    EXPECT_EQ(s.PlotterName, "B-2");
    EXPECT_EQ(s.SpoolerTarget, "Hall");
    EXPECT_EQ(s.SpoolerIP, "10.0.0.9");
    EXPECT_EQ(s.SpoolerPort, "4000");
    EXPECT_EQ(s.DeviceType, 3);
    EXPECT_FALSE(s.Rotate90);
    EXPECT_TRUE(d.getDriver()->hasForce());
    EXPECT_TRUE(enabled(dlg_cut::ID_FORCE)) << "the new definition's Force command";
    EXPECT_EQ(toolPresets(), (std::vector<wxString>{"E481", "Sand"}));
    EXPECT_FALSE(enabled(dlg_cut::ID_SPOOLER_TARGET));
    EXPECT_EQ(entries(dlg_cut::ID_PEN).size(), pens);
    EXPECT_EQ(restart(), 500);
    EXPECT_TRUE(applyOn());

    // No preset: the cutter chosen before stays.
    choose(dlg_cut::ID_CUTTER_PRESET, "E201");
    EXPECT_EQ(s.Manufacturer, "Beta");
    EXPECT_EQ(s.PlotterName, "B-2");
    EXPECT_TRUE(d.getDriver()->hasForce());

    choose(dlg_cut::ID_CUTTER_PRESET, "Near");
    EXPECT_EQ(s.Manufacturer, "Alpha");
    EXPECT_EQ(s.SpoolerTarget, "Door");
    EXPECT_EQ(s.SpoolerIP, "10.0.0.9");
    EXPECT_EQ(s.DeviceType, 3);
    EXPECT_FALSE(d.getDriver()->hasForce());
    EXPECT_FALSE(enabled(dlg_cut::ID_FORCE));
}

// The user's preset wins over the definition's of the same name and brings
// the plug-in's sets (the last saved ones); missing values stay; a
// definition's preset brings values only; without a definition for the
// cutter a preset that is not the user's does nothing at all.
TEST_F(CutPresets, ToolPresetsFromTheUserOrTheDefinition)
{
    writeFile(toolPresetsFile(),
              kXmlHead
                  + "<presets><preset name=\"Thick\"><CutPressure>111</CutPressure><NumLaps>3</NumLaps>"
                    "<Pen>2</Pen><KnifeCompValue>0.4</KnifeCompValue><UseSoftwareForceSpeed>1"
                    "</UseSoftwareForceSpeed><DriverAttributes driver=\"Blade\" save=\"1\"/>"
                    "<DriverAttributes driver=\"Blade\" save=\"2\"/></preset>"
                    "<preset name=\"NoBlade\"><NumLaps>5</NumLaps></preset></presets>\n");
    definitions("<presets><preset name=\"Thick\"><CutPressure>222</CutPressure></preset>"
                "<preset name=\"Sand\"><CutPressure>70</CutPressure><NumLaps>2</NumLaps>"
                "<KnifeCompValue>0.3</KnifeCompValue></preset></presets>");
    startDoc("<KnifeCompValue>0.25</KnifeCompValue>");
    RecordingPlugin& p = addPlugin();
    dlg_cut& d = open();
    const dialogs::_cutSettings& s = d.getSettings();
    EXPECT_EQ(toolPresets(), (std::vector<wxString>{"E481", "Thick", "NoBlade", "Thick", "Sand"}));

    p.calls.clear();
    reset();
    EXPECT_FALSE(choose(dlg_cut::ID_TOOL_PRESET, "Thick"));
    EXPECT_EQ(s.CutPressure, 111);
    EXPECT_EQ(s.NumLaps, 3);
    EXPECT_EQ(s.Pen, 2);
    EXPECT_DOUBLE_EQ(s.KnifeCompValue, 0.4);
    EXPECT_EQ(intOf(dlg_cut::ID_LAPS), 3) << "the controls show the loaded values";
    EXPECT_EQ(selection(dlg_cut::ID_PEN), 1);
    EXPECT_EQ(text(dlg_cut::ID_BLADE_OFFSET), "0.40 mm");
    EXPECT_EQ(p.calls, (std::vector<std::string>{"import 2", "setTool 1"}));
    EXPECT_EQ(restart(), 500);
    EXPECT_TRUE(applyOn());

    choose(dlg_cut::ID_TOOL_PRESET, "NoBlade");
    EXPECT_EQ(s.NumLaps, 5);
    EXPECT_DOUBLE_EQ(s.KnifeCompValue, 0.4) << "a preset without a blade offset keeps it";

    p.calls.clear();
    choose(dlg_cut::ID_TOOL_PRESET, "Sand");
    EXPECT_EQ(s.CutPressure, 70);
    EXPECT_EQ(s.NumLaps, 2);
    EXPECT_DOUBLE_EQ(s.KnifeCompValue, 0.3);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"setTool 1"})) << "no attribute sets from a definition";

    // The first entry loads nothing but still restarts and enables Apply.
    reset();
    choose(dlg_cut::ID_TOOL_PRESET, "E481");
    EXPECT_EQ(s.CutPressure, 70);
    EXPECT_EQ(restart(), 500);
    EXPECT_TRUE(applyOn());

    // The cutter's definition gone from the package.
    ASSERT_TRUE(ZipBuilder().add("other.xml", definitionXml("Other", {}, {})).write(resDir() / "drivers.pkg"));
    reset();
    EXPECT_FALSE(choose(dlg_cut::ID_TOOL_PRESET, "Sand"));
    EXPECT_EQ(s.CutPressure, 70);
    EXPECT_EQ(restart(), 0);
    EXPECT_FALSE(applyOn());
}

// Saving into a missing file gives the golden file; saving again replaces
// the values in place and appends the plug-in's sets once more; the list
// shows and selects the preset.
TEST_F(CutPresets, SavingWritesTheUsersFile)
{
    definitions();
    startDoc("<CutPressure>90</CutPressure><CutSpeed>20</CutSpeed><CutUpSpeed>30</CutUpSpeed>"
             "<OverridePouncing_Down>1.5</OverridePouncing_Down><PathOverlap>0.3</PathOverlap><Pen>3</Pen>"
             "<KnifeCompValue>0.25</KnifeCompValue>");
    addPlugin();
    dlg_cut& d = open();
    as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(2);
    reset();
    saveAs("Vinyl 60");
    EXPECT_EQ(restart(), 0);
    EXPECT_FALSE(applyOn());
    const std::string first = readFile(toolPresetsFile());
    const auto golden = fixture("dlg/tool_presets_saved.xml");
    if (std::getenv("TRV_UPDATE_GOLDEN"))
        writeFile(golden, first);
    EXPECT_EQ(first, readFile(golden));
    EXPECT_EQ(toolPresets(), (std::vector<wxString>{"E481", "Vinyl 60"}));
    EXPECT_EQ(as<wxComboBox>(dlg_cut::ID_TOOL_PRESET)->GetSelection(), 1);

    // Again under the same name, typed in other case: a preset of its own
    // (names are exact), and the list selects the first that matches.
    as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(4);
    saveAs("Vinyl 60");
    std::string second = first;
    second.replace(second.find("<NumLaps>2</NumLaps>"), 20, "<NumLaps>4</NumLaps>");
    const std::string firstSets = "<DriverAttributes driver=\"Blade\" save=\"1\"/>\n";
    second.insert(second.find(firstSets) + firstSets.size(),
                  "    <DriverAttributes driver=\"Blade\" save=\"2\"/>\n");
    EXPECT_EQ(readFile(toolPresetsFile()), second);
    EXPECT_EQ(d.getSettings().NumLaps, 4);

    saveAs("VINYL 60");
    EXPECT_EQ(toolPresets(), (std::vector<wxString>{"E481", "Vinyl 60", "VINYL 60"}));
    EXPECT_EQ(as<wxComboBox>(dlg_cut::ID_TOOL_PRESET)->GetSelection(), 1);
    EXPECT_TRUE(messages.empty());
}

// A cutter whose definition brings its own presets saves nothing and says
// so; a cutter without a definition saves nothing and says nothing.
TEST_F(CutPresets, SavingRefusedForCuttersWithPresetsOrNoDefinition)
{
    definitions("<presets><preset name=\"Sand\"/></presets>");
    startDoc();
    open();
    saveAs("Mine");
    EXPECT_EQ(messages, std::vector<wxString>{"E434"});
    EXPECT_FALSE(std::filesystem::exists(toolPresetsFile()));

    messages.clear();
    ASSERT_TRUE(ZipBuilder().add("other.xml", definitionXml("Other", {}, {})).write(resDir() / "drivers.pkg"));
    saveAs("Mine");
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(std::filesystem::exists(toolPresetsFile()));
}

// An unreadable tool_presets.xml is kept aside whole before the save writes
// a new one (it used to be replaced by the one preset saved); the empty
// file a failed earlier save leaves is simply written over.
TEST_F(CutPresets, AnUnreadablePresetsFileIsKeptAside)
{
    definitions();
    startDoc();
    open();
    const std::string broken = kXmlHead + "<presets><preset name=\"Precious\"><CutPressure>5</Cut";
    writeFile(toolPresetsFile(), broken);
    saveAs("Mine");
    const auto aside = userDir() / "tool_presets.xml.bak";
    EXPECT_EQ(readFile(aside), broken);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E1110");
    EXPECT_NE(readFile(toolPresetsFile()).find("<preset name=\"Mine\">"), std::string::npos);

    // Another root element is no presets file either; it is kept beside
    // the first copy, which it used to replace.
    messages.clear();
    writeFile(toolPresetsFile(), kXmlHead + "<Config><Mine/></Config>\n");
    saveAs("Mine");
    EXPECT_EQ(readFile(aside), broken);
    EXPECT_EQ(readFile(userDir() / "tool_presets.xml.2.bak"), kXmlHead + "<Config><Mine/></Config>\n");
    EXPECT_EQ(messages.size(), 1u);

    messages.clear();
    std::filesystem::remove(aside);
    writeFile(toolPresetsFile(), "");
    saveAs("Mine");
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(std::filesystem::exists(aside));
    EXPECT_NE(readFile(toolPresetsFile()).find("<preset name=\"Mine\">"), std::string::npos);
}

} // namespace
} // namespace trv::test

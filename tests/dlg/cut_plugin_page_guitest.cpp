// The cut dialog's plug-in page with the staged Roland and Summa plug-ins,
// loaded by the document as the main program loads them: the page comes
// last with the plug-in's tab text, a change on it enables Apply, Apply
// saves the plug-in's set 0 and its keys in config.xml, and the page goes
// with the dialog.

#include "dlg/dlg_cut.h"
#include "tests/dlg/cut_dialog_fixture.h"

#include <wx/choice.h>
#include <wx/notebook.h>

#include <filesystem>
#include <string>

namespace trv::test {
namespace {

using dialogs::dlg_cut;

class CutPluginPage : public CutTransfer {
protected:
    // The cutter Alpha, driven through the named plug-in, its model A-1 with
    // these special words.
    void pluginCutter(const std::string& plugin, const std::string& special)
    {
        cutter({{"PluginDriver", plugin}}, {}, special);
    }
    driverPluginBase* loaded(const wxString& name) const
    {
        for (driverPluginBase* p : doc->getDriverPlugins())
            if (p && p->getName() == name)
                return p;
        return nullptr;
    }
    wxNotebook* notebook() const { return as<wxNotebook>(dlg_cut::ID_NOTEBOOK); }
    // What the user does with a choice: picks an item, the choice tells.
    static void pick(wxChoice* choice, const wxString& item)
    {
        ASSERT_TRUE(choice->SetStringSelection(item)) << item;
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        event.SetString(item);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    void pressApply()
    {
        wxCommandEvent event(wxEVT_BUTTON, dlg_cut::ID_APPLY);
        dialog->GetEventHandler()->ProcessEvent(event);
    }
};

struct PageCase {
    const char* name;
    const char* library;
    const char* plugin;
    const char* special;
    const char* keys;   // config.xml before
    long control;       // a choice on the page
    const char* shown;  // what it shows from the keys
    const char* picked; // what the user picks
    const char* key;    // the key that stores it
    const char* stored; // and its value after Apply
};

class CutPluginPages : public CutPluginPage, public ::testing::WithParamInterface<PageCase> {};

TEST_P(CutPluginPages, PageChangeReachesTheSettingsAndIsSaved)
{
    const PageCase& c = GetParam();
    install(c.library);
    pluginCutter(c.plugin, c.special);
    startDoc(c.keys);
    driverPluginBase* plugin = loaded(c.plugin);
    ASSERT_NE(plugin, nullptr);
    open();
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(notebook()->GetPageCount(), 4u);
    EXPECT_EQ(notebook()->GetPageText(3), plugin->getAttributesTabName());
    EXPECT_EQ(notebook()->GetSelection(), 0);
    auto* choice = dynamic_cast<wxChoice*>(notebook()->GetPage(3)->FindWindow(c.control));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetStringSelection(), c.shown);
    EXPECT_FALSE(enabled(dlg_cut::ID_APPLY)) << "filling the page is no change";

    pick(choice, c.picked);
    wxTheApp->ProcessPendingEvents(); // the plug-in's change event
    EXPECT_TRUE(enabled(dlg_cut::ID_APPLY));
    EXPECT_NE(configValue(c.key), c.stored);

    pressApply();
    EXPECT_FALSE(enabled(dlg_cut::ID_APPLY));
    EXPECT_EQ(configValue(c.key), c.stored);
    // Set 0, the job's own, holds the page's value too.
    std::unique_ptr<wxXmlNode> set(plugin->exportAttributesAsXML(0));
    ASSERT_NE(set, nullptr);
    const wxString attribute = wxString(c.key).AfterFirst('_');
    EXPECT_EQ(set->GetAttribute(attribute), c.stored);

    // Closing while the page shows: the notebook lets go of the page without
    // a page change, the plug-in destroys it once.
    notebook()->SetSelection(3);
    wxTheApp->ProcessPendingEvents();
    closeDialog();
    EXPECT_EQ(wxWindow::FindWindowById(c.control), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Staged, CutPluginPages,
    ::testing::Values(PageCase{"RolandQuality", "roland_cutter", "Roland", "perforation overlap quality",
                               "<Roland_quality>0</Roland_quality><Roland_overlap>3</Roland_overlap>", 7004,
                               "Normal", "Heavy", "Roland_quality", "1"},
                      PageCase{"RolandOverlap", "roland_cutter", "Roland", "overlap",
                               "<Roland_overlap>3</Roland_overlap>", 7003, "3", "Machine settings",
                               "Roland_overlap", "-1"},
                      PageCase{"SummaSpeed", "summa_cutter", "Summa", "T-Series",
                               "<Summa_speed>800</Summa_speed>", 7008, "800", "1000", "Summa_speed", "1000"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plug-in whose words give no page in the cut dialog (Roland without
// "perforation", "overlap" or "quality"): no page, and Apply lets it write
// nothing into config.xml.
TEST_F(CutPluginPage, PluginWithoutAPageWritesNothing)
{
    install("roland_cutter");
    pluginCutter("Roland", "");
    startDoc();
    ASSERT_NE(loaded("Roland"), nullptr);
    open();
    EXPECT_EQ(notebook()->GetPageCount(), 3u);
    as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(3);
    ASSERT_TRUE(dialog->applyControls(true));
    EXPECT_NE(config().find("<NumLaps>3</NumLaps>"), std::string::npos);
    EXPECT_EQ(config().find("Roland_"), std::string::npos);
}

} // namespace
} // namespace trv::test

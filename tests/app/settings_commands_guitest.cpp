// The frame's commands around its own settings: the preferences, opened and
// answered as a user would.

#include "dlg/dlg_settings.h"
#include "tests/app/dialog_script.h"
#include "tests/app/frame_fixture.h"

#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace trv::test {
namespace {

using dialogs::dlg_settings;

class SettingsCommands : public FrameTest {
protected:
    static void click(wxDialog& d, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(d.FindWindow(id));
        d.FindWindow(id)->ProcessWindowEvent(event);
    }
    static void command(cGui* gui, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        gui->ProcessWindowEvent(event);
    }
};

TEST_F(SettingsCommands, ConfirmedPreferencesReloadTheFrameAndBringTheCameraTool)
{
    writeConfigKeys("<UseZOLP>0</UseZOLP>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(gui->getToolsToolBar()->FindTool(ID_CAMERA_CONTOUR_CUT), nullptr);
    DialogScript script;
    script.act = [&](wxDialog& d) {
        auto* zolp = dynamic_cast<wxCheckBox*>(d.FindWindow(dlg_settings::ID_USE_ZOLP));
        ASSERT_NE(zolp, nullptr);
        zolp->SetValue(true);
        click(d, wxID_OK);
    };
    command(gui, ID_SETTINGS);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_settings");
    EXPECT_EQ(script.shown[0].title, "E251");
    EXPECT_EQ(script.shown[0].parent, gui);
    EXPECT_TRUE(gui->isUseZOLP());
    EXPECT_NE(gui->getToolsToolBar()->FindTool(ID_CAMERA_CONTOUR_CUT), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsCommands, TheLaserButtonRunsTheLaserMeasurementAndCancelNothing)
{
    writeConfigKeys("");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    DialogScript script;
    script.act = [&](wxDialog& d) { click(d, dlg_settings::ID_LASER_BUTTON); };
    command(gui, wxID_PREFERENCES);
    // The measurement is a stand-in of its own yet: it says so by name.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith("E601")) << messages[0];

    messages.clear();
    const std::string before = readFile(configPath());
    script.act = [&](wxDialog& d) { click(d, wxID_CANCEL); };
    command(gui, ID_SETTINGS);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(script.shown.size(), 2u);
}

TEST_F(SettingsCommands, AnotherLanguageRebuildsTheMenus)
{
    writeConfigKeys("");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    DialogScript script;
    script.act = [&](wxDialog& d) {
        auto* list = dynamic_cast<wxListBox*>(d.FindWindow(dlg_settings::ID_LANGUAGE));
        ASSERT_NE(list, nullptr);
        list->SetStringSelection("German");
        click(d, wxID_OK);
    };
    command(gui, ID_SETTINGS);
    EXPECT_EQ(gui->GetMenuBar()->GetMenuLabelText(0), "D55");
}

} // namespace
} // namespace trv::test

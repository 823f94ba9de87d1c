// The frame's commands around its own settings and texts: the preferences,
// the translation editor and the about box, each opened and answered as a
// user would.

#include "dlg/dlg_about.h"
#include "dlg/dlg_edittranslation.h"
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

using dialogs::dlg_edittranslation;
using dialogs::dlg_settings;

// Each test runs in the same order: the config keys are written, the frame starts, a DialogScript
// gets the answer for the coming dialog, and only then is the command sent. The command is handled
// before the call returns, so the script must be ready beforehand and the frame can be checked
// straight after.
class SettingsCommands : public FrameTest {
protected:
    // Sends the button event from the button itself, so that it climbs from there to the dialog's
    // handlers as a real press would. The id must belong to a window inside the dialog.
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
    // An ASSERT inside the lambda leaves only the lambda, not the test, so the checks on
    // script.shown after the command are still reached.
    script.act = [&](wxDialog& d) {
        auto* zolp = dynamic_cast<wxCheckBox*>(d.FindWindow(dlg_settings::ID_USE_ZOLP));
        ASSERT_NE(zolp, nullptr);
        // SetValue sends no checkbox event, so the dialog hears nothing of the change before OK.
        zolp->SetValue(true);
        click(d, wxID_OK);
    };
    command(gui, ID_SETTINGS);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_settings");
    // Expected texts are a language letter and a text number: E251 is English text 251, and D55
    // further down is German text 55.
    EXPECT_EQ(script.shown[0].title, "E251");
    EXPECT_EQ(script.shown[0].parent, gui);
    EXPECT_TRUE(gui->isUseZOLP());
    // The bar is asked for again rather than kept from before the command, because the reload may
    // have replaced it.
    EXPECT_NE(gui->getToolsToolBar()->FindTool(ID_CAMERA_CONTOUR_CUT), nullptr);
    EXPECT_TRUE(messages.empty());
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
        // Selects without a list event; the next test sends that event as well.
        list->SetStringSelection("German");
        click(d, wxID_OK);
    };
    command(gui, ID_SETTINGS);
    EXPECT_EQ(gui->GetMenuBar()->GetMenuLabelText(0), "D55");
}

// German and inches chosen in one visit, in either order. The unit's choice
// read the controls, so OK saw no new language and the frame stayed English
// until the next start; the unit button kept the old unit's name, and the
// rebuilt tools bar showed no group pressed.
TEST_F(SettingsCommands, LanguageAndUnitInOneVisitRebuildTheFrameAtOnce)
{
    enum class Order { LanguageFirst, UnitFirst, UnitOnly };
    for (const Order order : {Order::LanguageFirst, Order::UnitFirst, Order::UnitOnly}) {
        SCOPED_TRACE(static_cast<int>(order));
        // Unit 0 is written anew for each round. The button's text number is 450 plus the unit, so
        // E450 here becomes E452 or D452 once unit 2 is chosen.
        writeConfigKeys("<MetricsType>0</MetricsType>");
        cGui* gui = startFrame();
        ASSERT_NE(gui, nullptr);
        ASSERT_EQ(gui->FindWindow(ID_TOGGLE_UNIT)->GetLabel(), "E450");
        // Must come before the dialog: it gives the rebuilt bar a group to show pressed and
        // provides the field read at the end of the round.
        gui->activateTool(1485); // the registration-mark group, with its mark-size field
        DialogScript script;
        script.act = [&](wxDialog& d) {
            auto* languages = dynamic_cast<wxListBox*>(d.FindWindow(dlg_settings::ID_LANGUAGE));
            auto* units = dynamic_cast<wxListBox*>(d.FindWindow(dlg_settings::ID_UNIT));
            ASSERT_NE(languages, nullptr);
            ASSERT_NE(units, nullptr);
            // SetSelection alone is silent, so the list event a user's click would cause is sent
            // by hand; the dialog's reaction to it is what the order of choices puts to the test.
            const auto choose = [](wxListBox* list, int index) {
                list->SetSelection(index);
                wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
                event.SetEventObject(list);
                event.SetInt(index);
                list->ProcessWindowEvent(event);
            };
            // The unit is chosen once in each round: before the language for UnitFirst, after it
            // for LanguageFirst, and alone for UnitOnly, where the texts must stay English.
            if (order != Order::LanguageFirst)
                choose(units, 2);
            if (order != Order::UnitOnly)
                choose(languages, languages->FindString("German"));
            if (order == Order::LanguageFirst)
                choose(units, 2);
            click(d, wxID_OK);
        };
        command(gui, ID_SETTINGS);
        ASSERT_EQ(script.shown.size(), 1u);
        const bool german = order != Order::UnitOnly;
        EXPECT_EQ(gui->GetMenuBar()->GetMenuLabelText(0), german ? "D55" : "E55");
        EXPECT_EQ(gui->getDocument()->getMetricsType(), 2);
        EXPECT_EQ(gui->FindWindow(ID_TOGGLE_UNIT)->GetLabel(), german ? "D452" : "E452");
        EXPECT_TRUE(gui->getToolsToolBar()->GetToolToggled(ID_COMMON_TOOLS + gui->getToolGroup()));
        if (!german) {
            // 5 mm with four decimals and the inch sign.
            const wxWindow* field = gui->FindWindow(ID_GROUP_BAR_FIRST + 7);
            ASSERT_NE(field, nullptr);
            // 5 / 25.4 = 0.19685, rounded to 0.1969; StartsWith leaves room for the sign behind
            // it.
            EXPECT_TRUE(dynamic_cast<const wxTextCtrl*>(field)->GetValue().StartsWith("0.1969")) << "in inches";
        }
        EXPECT_TRUE(messages.empty());
        // Destroy only schedules a top-level window for deletion, and the idle pass carries it
        // out. The documents are therefore cleared last, when the frame is gone, and the next
        // round starts afresh.
        gui->Destroy();
        wxTheApp->ProcessIdle();
        docs.clear();
    }
}

TEST_F(SettingsCommands, AppliedTextsShowAtOnceAndSaveBringsThePackagedWordingBack)
{
    writeConfigKeys("");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    DialogScript script;
    // Ends with Apply and leaves the dialog open, so each visit adds its own way out: Cancel
    // first, Save later.
    const auto reword = [](wxDialog& d) {
        auto* list = dynamic_cast<wxListBox*>(d.FindWindow(dlg_edittranslation::ID_TEXT_LIST));
        list->SetSelection(54); // text 55, the first menu's title
        // Unlike ChangeValue, SetValue sends a text event, so the dialog can notice the edit.
        dynamic_cast<wxTextCtrl*>(d.FindWindow(dlg_edittranslation::ID_EDITOR))->SetValue("Datei");
        click(d, dlg_edittranslation::ID_APPLY);
    };
    script.act = [&](wxDialog& d) {
        reword(d);
        click(d, dlg_edittranslation::ID_CANCEL);
    };
    command(gui, ID_EDIT_TRANSLATION);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, "Edit translation texts");
    // Cancel does not take back what Apply has already shown.
    EXPECT_EQ(gui->GetMenuBar()->GetMenuLabelText(0), "Datei");

    script.act = [&](wxDialog& d) {
        reword(d);
        click(d, dlg_edittranslation::ID_SAVE);
    };
    command(gui, ID_EDIT_TRANSLATION);
    EXPECT_EQ(gui->GetMenuBar()->GetMenuLabelText(0), "E55");
    const std::string saved =
        readFile(std::filesystem::path(dlg_edittranslation::getDocumentsFolder().utf8_string()) / "English.xml");
    // The angle brackets make the match a whole element text, whatever the element is called.
    EXPECT_NE(saved.find(">Datei<"), std::string::npos);
}

TEST_F(SettingsCommands, AboutOpensTheBoxCentredOnTheFrame)
{
    writeConfigKeys("");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->SetSize(100, 100, 900, 700);
    gui->Show();
    DialogScript script;
    wxPoint centre;
    script.act = [&](wxDialog& d) {
        // Measured while the box is still open, since the dialog cannot be relied on after the
        // command returns.
        centre = d.GetRect().GetPosition() + wxPoint(d.GetSize().x / 2, d.GetSize().y / 2);
        click(d, dialogs::dlg_about::ID_CLOSE);
    };
    command(gui, wxID_ABOUT);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_about");
    EXPECT_EQ(script.shown[0].title, "E54");
    // Reads the frame's actual place, as a window manager may not grant the requested one. If it
    // does, the middle is 100 + 900 / 2 = 550, and 520 to 580 passes.
    const wxRect frame = gui->GetRect();
    EXPECT_NEAR(centre.x, frame.x + frame.width / 2, 30);
}

} // namespace
} // namespace trv::test

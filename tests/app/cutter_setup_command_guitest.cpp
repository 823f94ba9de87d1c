// The frame's cutter setup command: the menu item and the side-panel button
// open the real setup dialog, and the frame takes over what it saved.
#include "app/gui.h"
#include "dlg/dlg_plotter.h"
#include "document/trelvic.h"
#include "tests/app/dialog_script.h"
#include "tests/app/frame_fixture.h"

#include <wx/choice.h>

namespace trv::test {
namespace {

using dialogs::dlg_plotter;

class CutterSetupCommand : public FrameTest {
protected:
    static void pick(wxDialog& d, int id, const wxString& text)
    {
        auto* c = dynamic_cast<wxChoice*>(d.FindWindow(id));
        ASSERT_NE(c, nullptr);
        c->SetStringSelection(text);
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetEventObject(c);
        c->ProcessWindowEvent(event);
    }
    static void press(wxDialog& d, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(d.FindWindow(id));
        d.FindWindow(id)->ProcessWindowEvent(event);
    }
};

TEST_F(CutterSetupCommand, MenuAndButtonOpenTheSetup)
{
    writeDriverPackage("");
    writeConfigKeys("<Manufacturer>Testa</Manufacturer><PlotterName>Testa T-720</PlotterName>"
                    "<RollSizeX>610</RollSizeX><RollSizeY>5000</RollSizeY>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const tvPoint roll = doc.getRollSize();
    DialogScript script;

    // Cancelled from the menu: nothing changes.
    script.act = [](wxDialog& d) { press(d, dlg_plotter::ID_CANCEL); };
    wxCommandEvent menu(wxEVT_MENU, ID_SELECT_CUTTER);
    gui->ProcessWindowEvent(menu);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_plotter");
    EXPECT_EQ(script.shown[0].title, "E255");
    EXPECT_EQ(script.shown[0].parent, gui);
    EXPECT_EQ(doc.getRollSize().x, roll.x);

    // Confirmed from the button after choosing the model again: result 2,
    // and the frame takes the model's media.
    script.act = [](wxDialog& d) {
        pick(d, dlg_plotter::ID_MODEL, "Testa T-720");
        press(d, dlg_plotter::ID_OK);
    };
    wxCommandEvent button(wxEVT_BUTTON, ID_SELECT_CUTTER_BUTTON);
    gui->ProcessWindowEvent(button);
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_DOUBLE_EQ(gui->getMaxMediaWidth(), 720.0);
    EXPECT_DOUBLE_EQ(gui->getMaxMediaLength(), 30000.0);
    EXPECT_DOUBLE_EQ(doc.getRollSize().x, 720.0);
    EXPECT_DOUBLE_EQ(doc.getRollSize().y, 30000.0);
    EXPECT_TRUE(messages.empty()) << messages[0];
}

} // namespace
} // namespace trv::test

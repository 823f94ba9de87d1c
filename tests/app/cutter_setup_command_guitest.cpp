// The frame's cutter setup command: the menu item and the side-panel button
// open the real setup dialog, and the frame takes over what it saved.
#include "app/gui.h"
#include "dlg/dlg_cut.h"
#include "dlg/dlg_plotter.h"
#include "dlg/dlg_preview.h"
#include "document/trelvic.h"
#include "tests/document/design_shapes.h"
#include "tests/app/dialog_script.h"
#include "tests/app/frame_fixture.h"

#include <wx/choice.h>
#include <wx/textctrl.h>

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
    // RollSizeX runs along the roll (the model's length), RollSizeY across
    // it (the width); they used to be stored the other way round.
    EXPECT_DOUBLE_EQ(doc.getRollSize().x, 30000.0);
    EXPECT_DOUBLE_EQ(doc.getRollSize().y, 720.0);
    EXPECT_TRUE(messages.empty()) << messages[0];
}

// A model chosen from the staged driver package: every reader of the roll
// size agrees that the media is 610 mm wide and 25 m long.
TEST_F(CutterSetupCommand, TheChosenModelsMediaIsTheRightWayRoundForEveryReader)
{
    std::filesystem::create_directories(resDir());
    std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                               std::filesystem::copy_options::overwrite_existing);
    writeConfigKeys("<MetricsType>0</MetricsType><TileDistance>5</TileDistance><WeedFrame>0</WeedFrame>"
                    "<StackTiles>1</StackTiles><UseStepByStepWidth>0</UseStepByStepWidth>"
                    "<ShowFeedDialog>0</ShowFeedDialog>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    addRectangle(doc, 0, 0, 40, 40); // a 40 mm square
    finishImportedDesign(doc);

    DialogScript script;
    script.act = [](wxDialog& d) {
        pick(d, dlg_plotter::ID_MANUFACTURER, "Generic HP-GL");
        pick(d, dlg_plotter::ID_MODEL, "HP-GL cutter 610 mm");
        press(d, dlg_plotter::ID_OK);
    };
    wxCommandEvent menu(wxEVT_MENU, ID_SELECT_CUTTER);
    gui->ProcessWindowEvent(menu);
    EXPECT_DOUBLE_EQ(doc.getRollSize().x, 25000.0);
    EXPECT_DOUBLE_EQ(doc.getRollSize().y, 610.0);
    // The side panel: 1598 shows the width across, 1599 the length.
    auto field = [gui](int id) {
        auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(id, gui));
        return text ? text->GetValue() : wxString("<no field>");
    };
    EXPECT_EQ(field(ID_MEDIA_SIZE_Y), "610.00 mm");
    EXPECT_EQ(field(ID_MEDIA_SIZE_X), "25000.00 mm");
    // Saved under the keys the default configuration uses.
    doc.saveConfig();
    const std::string config = readFile(configPath());
    EXPECT_NE(config.find("<RollSizeX>25000.000000</RollSizeX>"), std::string::npos) << config;
    EXPECT_NE(config.find("<RollSizeY>610.000000</RollSizeY>"), std::string::npos) << config;

    // The cut dialog: the media width in its preview, the stored step width,
    // and 40 mm copies side by side across 610 mm, not 25 m.
    wxString mediaTexts;
    double stepWidth = 0;
    int across = 0;
    script.act = [&](wxDialog& d) {
        auto& cut = dynamic_cast<dialogs::dlg_cut&>(d);
        cut.runPreviewJob();
        for (int id : {dialogs::dlg_preview::ID_MEDIA_TEXT1, dialogs::dlg_preview::ID_MEDIA_TEXT2})
            mediaTexts += cut.getPreviewPanel()->FindWindow(id)->GetLabel() + "|";
        stepWidth = cut.getSettings().StepByStep.y;
        across = cut.getCopiesAcross();
        press(d, wxID_CANCEL);
    };
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_DESIGN);
    gui->ProcessWindowEvent(cut);
    EXPECT_NE(mediaTexts.find("(Y): 610.00 mm|"), wxString::npos) << mediaTexts;
    EXPECT_NE(mediaTexts.find("(X): 25000.00 mm|"), wxString::npos) << mediaTexts;
    // No step width of its own is used: the stored one (none here) is kept,
    // and the preview takes the roll's width.
    EXPECT_DOUBLE_EQ(stepWidth, 0.0);
    EXPECT_GE(across, 10);
    EXPECT_LE(across, 15) << "40 mm copies across 610 mm";
}

} // namespace
} // namespace trv::test

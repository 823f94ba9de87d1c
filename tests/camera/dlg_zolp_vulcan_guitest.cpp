// The camera contour-cut dialog against a fake cutter on loopback TCP (the
// generic HP-GL definition) and the fake network camera: the refused start,
// the panes and settings, what closing saves, and the head walking onto a
// printed mark in a closed loop (CameraHeadStand).

#include "dlg/dlg_zolp_vulcan.h"

#include "app/help_panel.h"
#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "device/driver.h"
#include "dlg/camera_panel.h"
#include "model/layer.h"
#include "tests/camera/camera_dialog_fixture.h"

#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace trv::test {
namespace {

TEST_F(CameraDialog, ACutterThatCannotBeReachedGivesOneMessageAndNoWindow)
{
    // A port nobody listens on: the fake is made and gone again.
    int port = 0;
    {
        FakeTcpCutter gone;
        port = gone.port();
    }
    cTrelvic& doc = cameraDocument(port);
    auto hook = recordBoxes();
    auto* dialog = new dlg_zolp_vulcan(nullptr, wxID_ANY, "Z.O.L.P", wxDefaultPosition, wxDefaultSize,
                                       wxCAPTION | wxCLOSE_BOX, &doc);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(dialog->GetHandle(), nullptr);
    EXPECT_EQ(dialog->getKeyFilter(), nullptr);
    EXPECT_EQ(dialog->GetThread(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "E33");
    delete dialog;
}

// The settings of a fixture config.xml reach the controls, the detector and
// the fields; closing writes them back and keeps every other key.
TEST_F(CameraDialog, SettingsLoadIntoTheControlsAndCloseSavesThem)
{
    FakeTcpCutter cutter;
    CameraHeadStand stand(cutter, {0, 0});
    stand.addMark({3, 2}); // in sight of the camera at the origin
    cTrelvic& doc = cameraDocument(cutter.port(),
                                   "<ZOLP_Camera>1</ZOLP_Camera>\n<ZOLP_StreamCamera>" + stand.address()
                                       + "</ZOLP_StreamCamera>\n<ZOLP_CamRotation>1</ZOLP_CamRotation>\n"
                                         "<ZOLP_CamContrast>64</ZOLP_CamContrast>\n<ZOLP_BWThreshold>abc</ZOLP_BWThreshold>\n"
                                         "<ZOLP_CamMirror>-1</ZOLP_CamMirror>\n<ZOLP_XOffset>nan</ZOLP_XOffset>\n"
                                         "<ZOLP_YOffset>-2.5</ZOLP_YOffset>\n<ZOLP_CopiesDistance>12.5</ZOLP_CopiesDistance>\n"
                                         "<OtherKey>kept</OtherKey>\n");
    auto hook = recordBoxes();
    dlg_zolp_vulcan dialog(nullptr, wxID_ANY, "Z.O.L.P", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX,
                           &doc);
    ASSERT_FALSE(dialog.isCancelled());
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_NE(dialog.getKeyFilter(), nullptr);
    EXPECT_TRUE(dialog.isLiveView());

    // Panes.
    wxAuiManager* aui = dialog.getAuiManager();
    ASSERT_NE(aui, nullptr);
    EXPECT_EQ(aui->GetPane("camera").dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_EQ(aui->GetPane("settings").dock_direction, wxAUI_DOCK_CENTER);
    EXPECT_EQ(aui->GetPane("settings").min_size.x, 300);
    EXPECT_EQ(aui->GetPane("help").dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_EQ(aui->GetPane("help").best_size.x, 260);
    auto* help = dynamic_cast<HelpPanel*>(dialog.FindWindow(HelpPanel::ID_PANEL));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->getHomePage().EndsWith(";protocol=zip/help/english/inline/zolp.htm")) << help->getHomePage();
    EXPECT_TRUE(help->getHomePage().StartsWith("wxfs:///"));

    // Controls: no capture device, so only "IP Cam", chosen by the stored address.
    auto* camera = dynamic_cast<wxChoice*>(find(dialog, "ID_CAMERA"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCount(), 1u);
    EXPECT_EQ(camera->GetStringSelection(), "IP Cam");
    EXPECT_EQ(dialog.getStreamAddress(), stand.address());
    psd::SymbolDetector* detector = dialog.getDetector();
    ASSERT_NE(detector, nullptr);
    EXPECT_TRUE(detector->isCameraReady());
    EXPECT_DOUBLE_EQ(detector->getContrast(), 0.64);
    EXPECT_DOUBLE_EQ(detector->getThreshold(), 127); // "abc": the default
    EXPECT_EQ(dialog.getCameraPanel()->getRotation(), 1);
    EXPECT_EQ(dialog.getCameraPanel()->getMirror(), 0); // -1: the default
    EXPECT_EQ(dynamic_cast<wxChoice*>(find(dialog, "ID_CAMMIRROR"))->GetString(2), "E513");
    EXPECT_EQ(find(dialog, "ID_STARTCUT")->GetLabel(), "E520");
    EXPECT_EQ(shown(dialog, XRCID("ID_CAMERAOFFSETY")), "-2.50");
    EXPECT_EQ(shown(dialog, XRCID("ID_CAMERAOFFSETX")), "0.00");
    EXPECT_EQ(shown(dialog, XRCID("ID_COPIESDISTANCE")), "12.50");
    // Sheet mode is on by default: the copy counts are off until it is unticked.
    EXPECT_FALSE(find(dialog, "ID_XCOPIES")->IsEnabled());
    tick(dialog, XRCID("ID_USESHEET"), false);
    EXPECT_TRUE(find(dialog, "ID_YCOPIES")->IsEnabled());
    // A slider's every position reaches the detector.
    for (int v : {90, 91, 92}) {
        wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, XRCID("ID_BWTHRESHOLD"), v);
        dialog.ProcessWindowEvent(track);
        EXPECT_DOUBLE_EQ(detector->getThreshold(), v);
    }

    // Closing by the close box: result 1, live view off, the settings written.
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_FALSE(dialog.isLiveView());
    EXPECT_EQ(configValue("ZOLP_StreamCamera"), wxString(stand.address()));
    EXPECT_EQ(configValue("ZOLP_CamRotation"), "1");
    EXPECT_EQ(configValue("ZOLP_CamContrast"), "64");
    EXPECT_EQ(configValue("ZOLP_CamMirror"), "0");
    EXPECT_EQ(configValue("ZOLP_XOffset"), "0.000000");
    EXPECT_EQ(configValue("ZOLP_YOffset"), "-2.500000");
    EXPECT_EQ(configValue("ZOLP_UseSheet"), "0");
    EXPECT_EQ(configValue("OtherKey"), "kept");
}

TEST_F(CameraDialog, CountCamerasCountsFromDeviceZero)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = cameraDocument(cutter.port());
    struct Row {
        std::vector<int> present;
        int count;
    };
    for (const Row& row : {Row{{}, 0}, Row{{0, 2}, 1}, Row{{0, 1}, 2}, Row{{0, 1, 2, 3}, 3}}) {
        dlg_zolp_vulcan::setCameraProbe([&](int i) {
            return std::find(row.present.begin(), row.present.end(), i) != row.present.end();
        });
        auto hook = recordBoxes(); // the camera that cannot be opened
        auto dialog = std::make_unique<dlg_zolp_vulcan>(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize,
                                                        wxCAPTION, &doc);
        EXPECT_EQ(dialog->getCameraCount(), row.count);
        EXPECT_EQ(dynamic_cast<wxChoice*>(find(*dialog, "ID_CAMERA"))->GetCount(), unsigned(row.count + 1));
    }
}

TEST(CameraDialogRounds, RefreshRepaintsTheDialogAtRoundThreeAndThePanelOneRoundLater)
{
    int counter = 0;
    std::vector<int> seen;
    for (int round = 0; round < 12; ++round)
        seen.push_back(dlg_zolp_vulcan::refreshRound(counter, round != 6 && round != 7));
    // Rounds 6 and 7 without live view: nothing, and the counter waits.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 2, 0}));
}

TEST_F(CameraClosedLoop, CentringFromThreeMillimetresOffPutsTheCameraOnTheMark)
{
    // The camera sits 2.5 mm beside the knife in x and -2.5 in y; the mark
    // is seen centred with the head at (47.5, 32.5).
    open({2.5, -2.5});
    stand->addMark({50, 30});
    dialog->moveHead(50.5, 30.5);
    settle();
    int result = 0;
    const tvPoint reached = dialog->centreOnMark(dialog->getHeadPosition(), result);
    EXPECT_EQ(result, 2);
    EXPECT_NEAR(reached.x, 47.5, 0.1);
    EXPECT_NEAR(reached.y, 32.5, 0.1);
    EXPECT_NEAR(stand->head().x, 47.5, 0.1);
    EXPECT_NEAR(stand->head().y, 32.5, 0.1);
    EXPECT_FALSE(dialog->getDetector()->isDetectionEnabled());
}

TEST_F(CameraClosedLoop, AMarkNeverSeenIsNotCentredAndTheHeadStays)
{
    // Used to count as centred at once (an unseen mark measured (0, 0)), so a
    // run registered a position nobody measured.
    open({0, 0});
    dialog->moveHead(20, 10);
    settle();
    int result = 0;
    const tvPoint reached = dialog->centreOnMark(dialog->getHeadPosition(), result);
    EXPECT_EQ(result, 3);
    EXPECT_NEAR(reached.x, 20, 1e-9);
    EXPECT_NEAR(reached.y, 10, 1e-9);
    bool seen = true;
    const tvPoint offset = dialog->measureOffset(&seen);
    EXPECT_FALSE(seen);
    EXPECT_EQ(offset.x, 0);
}

TEST_F(CameraClosedLoop, CentreOnMarkCapsTheCorrectionAtOneHundredOnlyUpward)
{
    // A large mark seen far off: 150 mm up (+x) and 150 mm right (-y) at 1 px
    // per mm.
    open({0, 0}, 1.0);
    dialog->getDetector()->setSymbolRadius(40);
    // A contour is traced on the paper around a disc: about 1 px wider than drawn.
    stand->addMark({150, -150}, 39);
    wxCommandEvent click(wxEVT_BUTTON, XRCID("ID_DETECTCENTER"));
    dialog->ProcessWindowEvent(click);
    EXPECT_NEAR(dialog->getHeadPosition().x, 100, 1e-9);
    EXPECT_NEAR(dialog->getHeadPosition().y, -150, 1.0);
    EXPECT_TRUE(stand->waitForHead(dialog->getHeadPosition().x, dialog->getHeadPosition().y));
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 250), sleeps.end());
}

TEST_F(CameraClosedLoop, MovesWaitsAndPredictions)
{
    open({0, 0});
    // The generic definition has no Status command: the wait is a box the
    // operator closes once the cutter stopped.
    boxes.clear();
    EXPECT_TRUE(dialog->waitUntilIdle(86400));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "E144");

    // Predictions along measured edges; unmeasured ones go along +y and +x.
    struct Row {
        tvPoint vy, vx;
        int axis;
        double distance;
        tvPoint expected;
    };
    for (const Row& r : {Row{{0, 0}, {0, 0}, 0, 10, {0, 10}}, Row{{0, 0}, {0, 0}, 1, 10, {10, 0}},
                         Row{{1, 1}, {0, 0}, 0, std::sqrt(2.0), {1, 1}}, Row{{0, 0}, {0, -3}, 1, 2, {0, -2}}}) {
        dialog->setMarkVectors(r.vy, r.vx);
        const tvPoint p = dialog->predictOffset(r.axis, r.distance);
        EXPECT_NEAR(p.x, r.expected.x, 1e-12);
        EXPECT_NEAR(p.y, r.expected.y, 1e-12);
    }
    dialog->setMarkVectors({}, {});
    const tvPoint both = dialog->predictPoint(3, 4);
    EXPECT_NEAR(both.x, 3, 1e-12);
    EXPECT_NEAR(both.y, 4, 1e-12);

    // Within 1 mm of the last move: no move, the tries start at once, even park-only.
    const std::string before = cutter.received();
    const tvPoint here = dialog->getHeadPosition();
    EXPECT_EQ(dialog->gotoNextMark(true, tvPoint(here.x + 0.5, here.y - 0.5)), 3);
    EXPECT_EQ(cutter.received(), before);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000), 8);
}

TEST_F(CameraClosedLoop, MarkPathsInRangeTakesOutOnlyWhatTouchesAndGivesBackOnlyThat)
{
    open({0, 0});
    cTrelvic& doc = *docs.back();
    addRectangle(doc, 0, 0, 10, 10);   // touches the range on its border
    addRectangle(doc, 50, 50, 60, 60); // outside
    addRectangle(doc, 5, 5, 8, 8);     // inside, but the user's "do not cut"
    finishDesign(doc);
    auto path = doc.getImagePaths().begin();
    cPath& touching = *path++;
    cPath& outside = *path++;
    cPath& users = *path;
    users.getStatus() |= PathAuxiliary;
    outside.getStatus() &= ~std::uint64_t(PathAuxiliary);
    dialog->markPathsInRange(true, tvRange(tvPoint(10, 0), tvPoint(20, 10)));
    dialog->markPathsInRange(true, tvRange(tvPoint(4, 4), tvPoint(9, 9)));
    EXPECT_TRUE(touching.getStatus() & PathAuxiliary);
    EXPECT_FALSE(outside.getStatus() & PathAuxiliary);
    EXPECT_EQ(dialog->getMarkedPaths().size(), 1u);
    dialog.reset(); // the destructor gives back what it took
    EXPECT_FALSE(touching.getStatus() & PathAuxiliary);
    EXPECT_TRUE(users.getStatus() & PathAuxiliary);
}

// Keyboard jogging: key events built here and handed to the filter, as the
// toolkit does for every event of the program.
class CameraKeys : public CameraClosedLoop {
protected:
    int press(int code, int modifiers = 0, wxWindow* from = nullptr, wxEventType type = wxEVT_KEY_DOWN)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetAltDown(modifiers & wxMOD_ALT);
        event.SetEventObject(from ? from : dialog->getCameraPanel());
        return dialog->getKeyFilter()->FilterEvent(event);
    }
};

TEST_F(CameraKeys, KeysMoveTheHeadByTheirStep)
{
    open({0, 0});
    struct Row {
        const char* name;
        int code, modifiers;
        double dx, dy;
    };
    for (const Row& r : {Row{"Shift+Ctrl+Left", WXK_LEFT, wxMOD_SHIFT | wxMOD_CONTROL, 0, 10},
                         Row{"Ctrl+Alt+Up", WXK_UP, wxMOD_CONTROL | wxMOD_ALT, 1, 0},
                         Row{"Alt+Down", WXK_DOWN, wxMOD_ALT, -0.01, 0}, Row{"Keypad 7", WXK_NUMPAD7, 0, 3.3, 3.3},
                         Row{"Shift+W", 'W', wxMOD_SHIFT, 10, 0}, Row{"D", 'D', 0, 0, -5},
                         Row{"Keypad Enter", WXK_NUMPAD_ENTER, 0, 0, 0}, Row{"F5", WXK_F5, 0, 0, 0}}) {
        dialog->moveHead(50, 50);
        settle();
        EXPECT_EQ(press(r.code, r.modifiers), wxEventFilter::Event_Skip) << r.name;
        EXPECT_NEAR(dialog->getHeadPosition().x, 50 + r.dx, 1e-9) << r.name;
        EXPECT_NEAR(dialog->getHeadPosition().y, 50 + r.dy, 1e-9) << r.name;
        // The move went out (the generic cutter has no jog timer).
        EXPECT_TRUE(stand->waitForHead(50 + r.dx, 50 + r.dy)) << r.name;
    }
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 150), sleeps.end());
    // Key-up and character events pass untouched.
    EXPECT_EQ(press(WXK_UP, 0, nullptr, wxEVT_KEY_UP), wxEventFilter::Event_Skip);
    EXPECT_EQ(press(WXK_UP, 0, nullptr, wxEVT_CHAR), wxEventFilter::Event_Skip);
    EXPECT_NEAR(dialog->getHeadPosition().x, 50, 1e-9);
}

TEST_F(CameraKeys, OnlyTheDialogsOwnWindowsThatTakeNoTextJog)
{
    open({0, 0});
    const tvPoint start = dialog->getHeadPosition();
    // Typing a value into a field of the dialog moved the knife.
    press('S', 0, find(*dialog, "ID_COPIESDISTANCE"));
    EXPECT_EQ(dialog->getHeadPosition(), start);
    // ...and so did typing into another window (the camera address box).
    wxDialog other(nullptr, wxID_ANY, "IP Camera Setup");
    press('A', 0, &other);
    press(WXK_ESCAPE, 0, &other);
    EXPECT_EQ(dialog->getHeadPosition(), start);
    EXPECT_FALSE(dialog->isCancelled());
    // A button of the dialog takes no text: it jogs.
    press('A', 0, find(*dialog, "ID_STARTCUT"));
    EXPECT_NEAR(dialog->getHeadPosition().y, start.y + 5, 1e-9);

    // Jogging off: only Escape acts, and switches it on again.
    dialog->getCameraPanel()->setKeyboardJogging(false);
    press(WXK_UP);
    boxes.clear();
    press(WXK_RETURN);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NEAR(dialog->getHeadPosition().x, start.x, 1e-9);
    press(WXK_ESCAPE);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_TRUE(dialog->getCameraPanel()->isKeyboardJogging());
    // Return starts the run: Start clears the Escape, and with no marks in
    // the document there is nothing to run.
    press(WXK_RETURN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "E68");
}

TEST_F(CameraKeys, WithTheJogTimerKeysOnlyMoveTheTarget)
{
    // The generic cutter, sending jog moves by a timer.
    std::string timed = readFile(sourceDir() / "resources/drivers/generic_hpgl.xml");
    timed.replace(timed.find("<Config>"), 8, "<Config>\n    <UseJogTimer>1</UseJogTimer>");
    writeFile(std::filesystem::path(wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string())
                  / "tvdrivers" / "generic_hpgl.xml",
              timed);
    open({0, 0});
    ASSERT_TRUE(dialog->getDriver()->isUseJogTimer());
    const size_t before = cutter.received().size();
    for (int i = 0; i < 10; ++i)
        press(WXK_UP);
    EXPECT_NEAR(dialog->getHeadPosition().x, 50, 1e-9);
    wxMilliSleep(50);
    EXPECT_EQ(cutter.received().size(), before);
    wxTimerEvent tick;
    tick.SetId(dlg_zolp_vulcan::ID_JOGTIMER);
    dialog->OnTimer(tick);
    EXPECT_TRUE(stand->waitForHead(50, 0));
}

} // namespace
} // namespace trv::test

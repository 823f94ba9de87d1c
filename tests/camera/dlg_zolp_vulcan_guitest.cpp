// The camera contour-cut dialog against a fake cutter on loopback TCP (the
// generic HP-GL definition) and the fake network camera: the refused start,
// the panes and settings, what closing saves, and the head walking onto a
// printed mark in a closed loop (CameraHeadStand).

#include "dlg/dlg_zolp_vulcan.h"

#include "help/help_panel.h"
#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "device/driver.h"
#include "document/length_text.h"
#include "dlg/camera_panel.h"
#include "model/layer.h"
#include "tests/camera/camera_dialog_fixture.h"
#include "tests/dlg/user_input.h"

#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/bookctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <cmath>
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
                                         "<ZOLP_YOffset>-2.54321</ZOLP_YOffset>\n<ZOLP_CopiesDistance>12.3456</ZOLP_CopiesDistance>\n"
                                         "<ZOLP_QRCodeDistance>7.891</ZOLP_QRCodeDistance>\n"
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
    EXPECT_EQ(shown(dialog, XRCID("ID_CAMERAOFFSETY")), "-2.54");
    EXPECT_EQ(shown(dialog, XRCID("ID_CAMERAOFFSETX")), "0.00");
    EXPECT_EQ(shown(dialog, XRCID("ID_COPIESDISTANCE")), "12.35");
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
    // The offset and distances as stored, not as their fields round them
    // (they were written back as -2.54, 12.35 and 7.89).
    EXPECT_EQ(configValue("ZOLP_YOffset"), "-2.543210");
    EXPECT_EQ(configValue("ZOLP_CopiesDistance"), "12.345600");
    EXPECT_EQ(configValue("ZOLP_QRCodeDistance"), "7.891000");
    EXPECT_EQ(configValue("ZOLP_UseSheet"), "0");
    EXPECT_EQ(configValue("OtherKey"), "kept");
}

// The control events: a rotation reaches the panel and the detector and is
// written at once; "IP Cam" asks for an address and opens that camera (Cancel
// opens nothing); a page change shows its help page and reads and rewrites
// the copy counts.
TEST_F(CameraDialog, RotationIpCamAndPageChangeActAtOnce)
{
    FakeTcpCutter cutter;
    CameraHeadStand stand(cutter, {0, 0});
    cTrelvic& doc = cameraDocument(cutter.port(), "<ZOLP_UseSheet>0</ZOLP_UseSheet>\n");
    wxString address; // typed into the address box; empty: Cancel
    auto hook = recordBoxes([&](wxDialog& d) {
        auto* ask = dynamic_cast<wxTextEntryDialog*>(&d);
        ASSERT_NE(ask, nullptr);
        ask->SetValue(address);
        d.EndModal(address.empty() ? wxID_CANCEL : wxID_OK);
    });
    dlg_zolp_vulcan dialog(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
    ASSERT_FALSE(dialog.isCancelled());
    EXPECT_FALSE(dialog.getDetector()->isCameraReady()); // device 0 is not there

    auto choose = [&](const char* id, int selection, const wxString& text = {}) {
        wxCommandEvent event(wxEVT_CHOICE, XRCID(id));
        event.SetInt(selection);
        event.SetString(text);
        dialog.ProcessWindowEvent(event);
    };
    choose("ID_CAMROTATION", 3);
    EXPECT_EQ(dialog.getCameraPanel()->getRotation(), 3);
    EXPECT_EQ(configValue("ZOLP_CamRotation"), "3");
    choose("ID_CAMROTATION", 2);
    EXPECT_EQ(configValue("ZOLP_CamRotation"), "2");

    boxes.clear();
    choose("ID_CAMERA", 0, "IP Cam"); // Cancel
    EXPECT_FALSE(dialog.getDetector()->isCameraReady());
    EXPECT_TRUE(dialog.getStreamAddress().empty());
    address = stand.address();
    choose("ID_CAMERA", 0, "IP Cam");
    EXPECT_TRUE(dialog.getDetector()->isCameraReady());
    EXPECT_EQ(dialog.getStreamAddress(), address);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_TRUE(dialog.isLiveView());

    auto* help = dynamic_cast<HelpPanel*>(dialog.FindWindow(HelpPanel::ID_PANEL));
    ASSERT_NE(help, nullptr);
    text(dialog, XRCID("ID_XCOPIES"))->ChangeValue("3");
    text(dialog, XRCID("ID_YCOPIES"))->ChangeValue("  2");
    for (const auto& [page, name] : {std::pair{1, "zolp_autocalibrate.htm"}, std::pair{2, "zolp_advanced.htm"},
                                     std::pair{0, "zolp.htm"}}) {
        wxBookCtrlEvent event(wxEVT_NOTEBOOK_PAGE_CHANGED, XRCID("ID_ZOLPNOTEBOOK"), page);
        dialog.ProcessWindowEvent(event);
        EXPECT_TRUE(help->getPage().EndsWith(wxString("/inline/") + name)) << help->getPage();
        EXPECT_EQ(dialog.isHelpPageShown(), page != 0);
    }
    EXPECT_EQ(dialog.getCopiesX(), 3);
    EXPECT_EQ(dialog.getCopiesY(), 2);
    EXPECT_EQ(shown(dialog, XRCID("ID_YCOPIES")), "2");
}

// Without a capture device the camera choice holds only "IP Cam", already
// selected, and choosing it again raises no event on GTK: the address could
// only be written into config.xml. The Address button, clicked as the user
// does, asks for it whatever the choice shows, offers the one in use, and
// connects again to a camera that dropped; the address is kept.
TEST_F(CameraDialog, TheAddressButtonReachesTheNetworkCameraAndBringsItBack)
{
    FakeTcpCutter cutter;
    trv::test::FakeNetworkCamera camera;
    // Each connection: one picture, then the camera drops it.
    camera.setScript({{trv::test::FakeNetworkCamera::frame(cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 0, 255))), false,
                       true}});
    cTrelvic& doc = cameraDocument(cutter.port());
    std::vector<wxString> offered; // what the address box showed
    auto hook = recordBoxes([&](wxDialog& d) {
        auto* ask = dynamic_cast<wxTextEntryDialog*>(&d);
        ASSERT_NE(ask, nullptr);
        offered.push_back(ask->GetValue());
        ask->SetValue(camera.address());
        d.EndModal(wxID_OK);
    });
    dlg_zolp_vulcan dialog(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
    ASSERT_FALSE(dialog.isCancelled());
    auto* choice = dynamic_cast<wxChoice*>(find(dialog, "ID_CAMERA"));
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), 1u);
    EXPECT_EQ(choice->GetStringSelection(), "IP Cam");
    // Runs the event loop until done(); the minute is only a guard against
    // a hang, a loaded machine takes as long as it takes.
    auto until = [&](const std::function<bool()>& done) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < guard) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return done();
    };

    dialog.Show();
    wxWindow* button = find(dialog, "ID_CAMERAADDRESS");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(until([&] { return button->IsShownOnScreen(); }));
    // The pointer comes onto the button as a hand brings it (after the box
    // of the first click, GTK takes a click only from a pointer that came
    // in) and clicks once the toolkit has it over the button. A picture that
    // arrives meanwhile may resize the dialog and move the button away from
    // under the pointer: then the click went elsewhere and is made again.
    // A click that reached the button is awaited for as long as it takes.
    auto clickButton = [&] {
        wxUIActionSimulator mouse;
        const size_t before = offered.size();
        for (;;) {
            const wxRect r = button->GetScreenRect();
            mouse.MouseMove(r.GetLeft() - 20, r.GetTop() - 20);
            ASSERT_TRUE(until([&] { return wxFindWindowAtPoint(wxGetMousePosition()) != button; }));
            mouse.MouseMove(r.GetPosition() + r.GetSize() / 2);
            ASSERT_TRUE(until([&] {
                return button->GetScreenRect() != r || wxFindWindowAtPoint(wxGetMousePosition()) == button;
            }));
            if (button->GetScreenRect() != r)
                continue;
            mouse.MouseDown();
            mouse.MouseUp();
            ASSERT_TRUE(until([&] { return offered.size() > before || button->GetScreenRect() != r; }));
            if (offered.size() > before)
                return;
        }
    };
    clickButton();
    ASSERT_TRUE(until([&] { return camera.connections() == 1; }));
    EXPECT_EQ(offered, std::vector<wxString>{wxString()});
    EXPECT_EQ(dialog.getStreamAddress(), camera.address());
    EXPECT_TRUE(dialog.getDetector()->isCameraReady());
    // The camera drops the connection after its picture.
    psd::CameraCapture* capture = dialog.getDetector()->getCapture();
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(until([&] { return !capture->isConnected(); }));

    const auto asked = psd::CameraCapture::Clock::now();
    clickButton();
    ASSERT_TRUE(until([&] { return camera.connections() == 2; }));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], camera.address());
    // A picture of the new connection arrives.
    EXPECT_TRUE(until([&] { return dialog.getDetector()->processFrameSince(asked); }));
    EXPECT_EQ(choice->GetStringSelection(), "IP Cam");
    dialog.Close();
    EXPECT_EQ(configValue("ZOLP_StreamCamera"), wxString(camera.address()));
}

// The calibration's instructions (text 521) break into lines inside the
// settings pane; the label set after loading lost the layout's wrapping and
// was cut off after a few words.
TEST_F(CameraDialog, TheCalibrationInstructionsBreakIntoLinesInsideTheirPane)
{
    package.add("languages/English.xml", readFile(sourceDir() / "resources/res/languages/English.xml"));
    FakeTcpCutter cutter;
    cTrelvic& doc = cameraDocument(cutter.port());
    auto hook = recordBoxes();
    dlg_zolp_vulcan dialog(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
    ASSERT_FALSE(dialog.isCancelled());
    auto* book = dynamic_cast<wxBookCtrlBase*>(find(dialog, "ID_ZOLPNOTEBOOK"));
    ASSERT_NE(book, nullptr);
    dialog.Show();
    book->SetSelection(1);
    wxWindow* text = find(dialog, "ID_CALIBRATIONMSG");
    ASSERT_NE(text, nullptr);
    for (int i = 0; i < 100 && !text->IsShownOnScreen(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_TRUE(text->IsShownOnScreen());
    expectWrappedInside(*text, *dialog.getAuiManager()->GetPane("settings").window, doc._TR(521));
}

// Twenty opens and closes as the command makes them (shown modal, closed by
// the close box, destroyed): each one holds the port, the camera stream and
// the refresh thread and gives them all back; nothing is left open (under
// the address sanitizer also no memory).
TEST_F(CameraDialog, TwentyOpensAndClosesGiveEverythingBack)
{
    FakeTcpCutter cutter;
    CameraHeadStand stand(cutter, {0, 0});
    cTrelvic& doc = cameraDocument(cutter.port(), "<ZOLP_StreamCamera>" + stand.address() + "</ZOLP_StreamCamera>\n");
    auto hook = recordBoxes();
    const size_t windows = wxTopLevelWindows.size();
    for (int i = 0; i < 20; ++i) {
        auto* dialog = new dlg_zolp_vulcan(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize,
                                           wxCAPTION | wxCLOSE_BOX, &doc);
        ASSERT_FALSE(dialog->isCancelled());
        ASSERT_TRUE(dialog->getDetector()->isCameraReady());
        EXPECT_EQ(dialog->ShowModal(), 1);
        dialog->Destroy();
        wxTheApp->ProcessIdle(); // deletes the destroyed window
        ASSERT_TRUE(cutter.waitForHostClose()) << "open " << i;
        ASSERT_TRUE(stand.camera().waitForClientCloses(i + 1)) << "open " << i;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(cutter.connections(), 20);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(wxTopLevelWindows.size(), windows);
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

// Marks printed smaller than the diameter set: every measured offset is too
// large by the ratio, and one pixel of the camera stands for more than the
// 0.05 mm tolerance (0.0625 mm for r 2.0 against 2.5 at 20 px per mm). The
// head used to swing across the mark for all sixteen rounds and end off it
// without a word (1.7 mm off for r 1.2 through "Centre on mark"). Now it
// settles within what the camera can tell, the run's centring and the
// button alike, and nothing needs to be said.
TEST_F(CameraClosedLoop, CentringOnMarksPrintedSmallerSettlesWithinAPixel)
{
    const struct {
        double printedRadius;
        bool button; // "Centre on mark", else the run's centring
    } cases[] = {{2.0, false}, {2.0, true}, {1.2, true}, {1.2, false}};
    open({2.5, -2.5});
    // Marks of r 1.2 are 24 pixels wide here: below the default smallest
    // radius the detector takes.
    dialog->getDetector()->setMinRadius(10);
    double y = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.printedRadius << (c.button ? " button" : " run"));
        // Each case a mark of its own, 40 mm along from the one before.
        y += 40;
        stand->addMark({50, y}, c.printedRadius);
        dialog->moveHead(50.5 - 2.5, y + 0.7 + 2.5);
        settle();
        boxes.clear();
        const std::size_t movesBefore = hpglMoves(cutter.received(), "PU").size();
        if (c.button) {
            click(*dialog, XRCID("ID_DETECTCENTER"));
        } else {
            int result = 0;
            dialog->centreOnMark(dialog->getHeadPosition(), result);
            EXPECT_EQ(result, 2);
        }
        const tvPoint head = dialog->getHeadPosition();
        // One true pixel (0.05 mm) and the cutter's step (0.025 mm).
        EXPECT_NEAR(head.x, 47.5, 0.075);
        EXPECT_NEAR(head.y, y + 2.5, 0.075);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_LT(hpglMoves(cutter.received(), "PU").size() - movesBefore, 16u) << "the head settled";
    }
}

// A camera mounted mirrored walks the head away from the mark until it
// leaves the picture: the centring cannot settle, and the operator is told
// how far off the head stands. The head used to stay where the last
// correction had sent it, twice as far as the distance told (76.14 mm
// against 37.70); it now goes back to where the camera last saw the mark,
// and the distance told is the one that holds there.
TEST_F(CameraClosedLoop, ACentringThatCannotSettleTellsWhereTheHeadEnds)
{
    package.add("languages/English.xml",
                languageFile("English", "en_GB en_US", "E", 1186, "<t id=\"1187\">E1187 %s</t>"));
    open({0, 0});
    const struct {
        const char* name;
        bool mirroredX, mirroredY;
        double dx, dy; // where the head starts, from the mark
    } cases[] = {{"x mirrored", true, false, 1.0, 0.3}, {"y mirrored", false, true, -0.2, -1.3},
                 {"both mirrored", true, true, 0.5, 0.6}};
    double y = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case a mark of its own, far from the others' walks.
        y += 150;
        const cv::Point2d mark(50, y);
        stand->addMark(mark);
        dialog->getDetector()->setNegativeX(c.mirroredX);
        dialog->getDetector()->setNegativeY(c.mirroredY);
        dialog->moveHead(mark.x + c.dx, mark.y + c.dy);
        settle();
        boxes.clear();
        int result = 0;
        const tvPoint reached = dialog->centreOnMark(dialog->getHeadPosition(), result);
        EXPECT_EQ(result, 3);
        EXPECT_TRUE(dialog->wasOffMarkTold());
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_TRUE(boxes[0].StartsWith("E1187 ")) << boxes[0];
        double told = 0;
        ASSERT_TRUE(boxes[0].Mid(6).ToCDouble(&told)) << boxes[0];
        // Where the head ends, as the cutter was told and as the dialog
        // says; the distance told is its distance from the mark.
        settle();
        const cv::Point2d head = stand->head();
        EXPECT_NEAR(reached.x, head.x, 0.03);
        EXPECT_NEAR(reached.y, head.y, 0.03);
        // The camera measures within a few hundredths of the distance (its
        // scale comes from the mark's size in the picture).
        const double distance = cv::norm(head - mark);
        EXPECT_NEAR(told, distance, 0.03 * distance + 0.05) << "head at " << head;
        EXPECT_GT(told, 1.0) << "the walk went away from the mark";
        // The mark is in the picture there, for the operator to jog onto.
        dialog->getDetector()->enableDetection(true);
        bool seen = false;
        dialog->measureOffset(&seen);
        EXPECT_TRUE(seen);
        dialog->getDetector()->enableDetection(false);
    }

    // The calibration tells its own message instead.
    dialog->getDetector()->setNegativeY(false);
    boxes.clear();
    dialog->moveHead(51, y);
    settle();
    int result = 0;
    dialog->centreOnMark(dialog->getHeadPosition(), result, false);
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(boxes.empty());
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

// The first correction of "Centre on mark" is capped at +100 mm (none
// downward); the centring then walks on onto the mark.
TEST_F(CameraClosedLoop, CentreOnMarkCapsTheCorrectionAtOneHundredOnlyUpward)
{
    // A large mark seen far off: 150 mm up (+x) and 150 mm right (-y) at 1 px
    // per mm.
    open({0, 0}, 1.0);
    dialog->getDetector()->setSymbolRadius(40);
    // A contour is traced on the paper around a disc: about 1 px wider than drawn.
    stand->addMark({150, -150}, 39);
    settle(); // a picture with the mark on it
    const size_t before = cutter.received().size();
    wxCommandEvent click(wxEVT_BUTTON, XRCID("ID_DETECTCENTER"));
    dialog->ProcessWindowEvent(click);
    const auto moves = hpglMoves(cutter.received().substr(before), "PU");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front().first, 100 * 40);
    EXPECT_NEAR(moves.front().second / 40.0, -150, 1.0);
    EXPECT_NEAR(dialog->getHeadPosition().x, 150, 1.0);
    EXPECT_NEAR(dialog->getHeadPosition().y, -150, 1.0);
    EXPECT_TRUE(stand->waitForHead(dialog->getHeadPosition().x, dialog->getHeadPosition().y));
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 250), sleeps.end());
}

// "Centre on mark" with the head 12 mm off the mark, against a camera of ten
// frames a second that has sent for a while: the measurement takes a picture
// the camera took after the head stopped. Each measurement used to read one
// frame from the front of a queue seconds long: the picture of the centred
// head was measured and the head did not move.
TEST_F(CameraClosedLoop, CentreOnMarkMeasuresAPictureTakenAfterTheHeadStopped)
{
    open({0, 0});
    stand->addMark({100, 50});
    cv::Point2d measuredAt(-1, -1);
    // The dialog waits on the clock; its first wait follows the measurement.
    onSleep = [&](int ms) {
        if (measuredAt.x < 0) {
            ASSERT_TRUE(CameraHeadStand::stampedHead(dialog->getDetector()->picture(), measuredAt));
        }
        wxMilliSleep(static_cast<unsigned long>(ms));
    };
    dialog->moveHead(100, 50);
    ASSERT_TRUE(stand->waitForHead(100, 50));
    wxMilliSleep(1500); // the camera sends; nobody looks
    dialog->moveHead(100, 62);
    ASSERT_TRUE(stand->waitForHead(100, 62));
    wxMilliSleep(300); // the operator sees the head stop, then clicks
    click(*dialog, XRCID("ID_DETECTCENTER"));
    EXPECT_NEAR(measuredAt.x, 100, 0.05);
    EXPECT_NEAR(measuredAt.y, 62, 0.05);
    // One measurement: within the mark's measured size (2 % here).
    EXPECT_NEAR(dialog->getHeadPosition().x, 100, 0.3);
    EXPECT_NEAR(dialog->getHeadPosition().y, 50, 0.3);
    EXPECT_TRUE(stand->waitForHead(dialog->getHeadPosition().x, dialog->getHeadPosition().y));
}

// "Centre on mark" right after the operator jogged 20 mm off the mark, with
// a head that travels at 100 mm/s and a camera whose pictures come 0.3 s
// late: the measurements wait for pictures of the head at rest, and one
// click puts the camera on the mark as closely as a run centres. The click
// used to measure a picture of the moving head and stopped 10 mm short.
TEST_F(CameraClosedLoop, CentreOnMarkRightAfterAJogWithALateCameraCentresInOneClick)
{
    // 10 px per mm and a mark of 10 mm: 20 mm off, the mark is still in the
    // picture.
    open({0, 0}, 10, "<CutSpeed>10</CutSpeed>\n<CutUpSpeed>10</CutUpSpeed>\n");
    dialog->getDetector()->setSymbolRadius(5);
    stand->setMotion(100, std::chrono::milliseconds(300));
    // Real waits from here: the head and the camera take their time.
    onSleep = [](int ms) { wxMilliSleep(static_cast<unsigned long>(ms)); };
    stand->addMark({100, 50}, 5);
    dialog->moveHead(100, 50);
    wxMilliSleep(2000); // 112 mm at 100 mm/s, then the camera's delay
    cv::Point2d seen;
    ASSERT_TRUE(CameraHeadStand::stampedHead(*dialog->getDetector()->getCapture()->getFrame(), seen));
    ASSERT_NEAR(seen.y, 50, 0.05);

    // The operator jogs 20 mm (four presses of Left through the display) and
    // clicks at once.
    dialog->Show();
    dialog->getCameraPanel()->SetFocus();
    for (int i = 0; i < 200 && wxWindow::FindFocus() != dialog->getCameraPanel(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_EQ(wxWindow::FindFocus(), dialog->getCameraPanel());
    for (int i = 0; i < 4; ++i)
        wxUIActionSimulator().Char(WXK_LEFT);
    for (int i = 0; i < 500 && dialog->getHeadPosition().y < 70 - 1e-9; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    ASSERT_NEAR(dialog->getHeadPosition().y, 70, 1e-9);
    click(*dialog, XRCID("ID_DETECTCENTER"));

    // Within the run's tolerance of the mark (and the cutter's step).
    const tvPoint head = dialog->getHeadPosition();
    EXPECT_NEAR(head.x, 100, 0.075);
    EXPECT_NEAR(head.y, 50, 0.075);
    EXPECT_TRUE(stand->waitForHead(head.x, head.y));
}

// Escape while a measurement waits for a long head move (3 m at 1 cm/s,
// reckoned without a Status command) ends the measurement at once. The wait
// for the head ended on Escape, but the wait for a picture after it still
// asked for one taken after the move's reckoned end, minutes ahead, and
// Escape took effect only then.
TEST_F(CameraClosedLoop, EscapeDuringTheWaitForALongMoveEndsTheMeasurementAtOnce)
{
    open({0, 0}, 20, "<RollSizeX>25000</RollSizeX>\n<RollSizeY>600</RollSizeY>\n<CutSpeed>1</CutSpeed>\n"
                     "<CutUpSpeed>1</CutUpSpeed>\n");
    dialog->moveHead(3000, 0);
    ASSERT_FALSE(dialog->isCancelled());
    // The operator's Escape, once the measurement waits.
    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(dialog->getCameraPanel());
        dialog->getKeyFilter()->FilterEvent(key);
    });
    escape.StartOnce(300);
    bool seen = true;
    dialog->measureOffset(&seen);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_FALSE(seen);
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

// A cutter with a Status command ("ST;"), answering reply to every query.
class CameraStatus : public CameraDialog {
protected:
    dlg_zolp_vulcan& open(const std::string& reply)
    {
        patchGenericCutter("", "<Status>ST</Status>");
        if (!reply.empty())
            cutter.answer("ST;", reply);
        cTrelvic& doc = cameraDocument(cutter.port());
        hook = recordBoxes(); // the camera that cannot be opened
        dialog = std::make_unique<dlg_zolp_vulcan>(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize,
                                                   wxCAPTION | wxCLOSE_BOX, &doc);
        EXPECT_FALSE(dialog->isCancelled());
        EXPECT_TRUE(dialog->getDriver()->hasStatus());
        boxes.clear();
        return *dialog;
    }
    void TearDown() override
    {
        dialog.reset();
        CameraDialog::TearDown();
    }
    // The wait's answer and how long it took.
    bool timedWait(long limit, std::chrono::milliseconds* took)
    {
        const auto from = std::chrono::steady_clock::now();
        const bool idle = dialog->waitUntilIdle(limit);
        *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
        return idle;
    }
    FakeTcpCutter cutter;
    std::unique_ptr<ModalAnswer> hook;
    std::unique_ptr<dlg_zolp_vulcan> dialog;
};

struct StatusCase {
    const char* name;
    std::string reply;
    bool idle;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class CameraStatusTable : public CameraStatus, public ::testing::WithParamInterface<StatusCase> {};

// "free", "RCMD" or a 0 in any case is idle; anything else (busy, garbage,
// silence) waits to the limit (0 s: the first whole second), with no box.
TEST_P(CameraStatusTable, TheIdleTestOfTheStatusReply)
{
    open(GetParam().reply);
    std::chrono::milliseconds took{};
    EXPECT_EQ(timedWait(0, &took), GetParam().idle);
    if (!GetParam().idle) {
        EXPECT_GE(took, std::chrono::seconds(1));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_NE(cutter.received().find("ST;"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CameraStatusTable,
    ::testing::Values(StatusCase{"Free", "Free;\r", true}, StatusCase{"Rcmd", "rCmD\r", true},
                      StatusCase{"Zero", "0\r", true}, StatusCase{"Moving", "moving;\r", false},
                      StatusCase{"Garbage", std::string("\x01\xfe#?%*\x7f\r", 8), false},
                      StatusCase{"Silence", "", false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// A cutter that never says idle: Escape ends the day-long wait.
TEST_F(CameraStatus, EscapeEndsAWaitThatNeverEnds)
{
    open("moving;\r");
    int polls = 0;
    onSleep = [&](int) {
        if (++polls == 5) {
            wxKeyEvent escape(wxEVT_KEY_DOWN);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(dialog->getCameraPanel());
            dialog->getKeyFilter()->FilterEvent(escape);
        }
    };
    std::chrono::milliseconds took{};
    EXPECT_FALSE(timedWait(86400, &took));
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(polls, 5);
    EXPECT_LT(took, std::chrono::seconds(30));
}

// A connection the cutter drops during the wait ends it too, and cancels
// what waits on it (the run then ends instead of walking on).
TEST_F(CameraStatus, ADroppedConnectionEndsTheWaitAndCancels)
{
    open("moving;\r");
    int polls = 0;
    onSleep = [&](int) {
        if (++polls == 3)
            cutter.disconnect(true);
    };
    std::chrono::milliseconds took{};
    EXPECT_FALSE(timedWait(86400, &took));
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_TRUE(boxes.empty());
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

// A press is known by its time stamp and key, not only as the last one
// seen: the toolkit's late delivery of a Return (after the run it started)
// is no new press, however many other keys came between, also after a held
// arrow repeated hundreds of times and across the wrap of the time stamps.
TEST(KeyPressOnce, EachPressIsKnownByItselfWhateverComesBetween)
{
    auto key = [](unsigned long time, int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        // The toolkit's constructor leaves the raw key fields unset; a typed
        // press always has them (the key symbol and the hardware key).
        event.m_rawCode = static_cast<wxUint32>(code);
        event.m_rawFlags = 0;
        event.SetTimestamp(static_cast<long>(time));
        return event;
    };
    dialogs::KeyPressOnce once;
    EXPECT_TRUE(once.isNew(key(1000, WXK_RETURN)));
    EXPECT_TRUE(once.isNew(key(2500, WXK_LEFT)));
    EXPECT_TRUE(once.isNew(key(2500, WXK_SHIFT))); // another key in the same millisecond
    EXPECT_FALSE(once.isNew(key(1000, WXK_RETURN)));
    EXPECT_FALSE(once.isNew(key(2500, WXK_LEFT)));
    for (unsigned long i = 0; i < 500; ++i)
        ASSERT_TRUE(once.isNew(key(3000 + i * 30, WXK_LEFT))) << i;
    EXPECT_FALSE(once.isNew(key(1000, WXK_RETURN)));
    EXPECT_FALSE(once.isNew(key(3000 + 499 * 30, WXK_LEFT)));
    // Made by the program itself: no time stamp, always new.
    EXPECT_TRUE(once.isNew(key(0, WXK_RETURN)));
    EXPECT_TRUE(once.isNew(key(0, WXK_RETURN)));

    dialogs::KeyPressOnce wrapping;
    for (unsigned long i = 0; i < 100; ++i)
        ASSERT_TRUE(wrapping.isNew(key(0xFFFFF000UL + i, 'W')));
    EXPECT_TRUE(wrapping.isNew(key(5, WXK_RETURN)));
    EXPECT_FALSE(wrapping.isNew(key(0xFFFFF000UL, 'W')));
}

TEST_F(CameraKeys, WithTheJogTimerKeysOnlyMoveTheTarget)
{
    // The generic cutter, sending jog moves by a timer.
    patchGenericCutter("<UseJogTimer>1</UseJogTimer>");
    open({0, 0});
    ASSERT_TRUE(dialog->getDriver()->isUseJogTimer());
    const size_t before = cutter.received().size();
    for (int i = 0; i < 10; ++i)
        press(WXK_UP);
    EXPECT_NEAR(dialog->getHeadPosition().x, 50, 1e-9);
    wxMilliSleep(50);
    EXPECT_EQ(cutter.received().size(), before);
    wxTimer timer(dialog.get(), dlg_zolp_vulcan::ID_JOGTIMER);
    wxTimerEvent tick(timer);
    dialog->OnTimer(tick);
    EXPECT_TRUE(stand->waitForHead(50, 0));
}

// The camera-offset calibration: the mark in the stream, where the head
// waits at each message, and the finish in the closed loop. The stand's
// camera sits 2.5 mm beside the knife in x and -2.5 mm in y: the offset to
// find is (2.5, -2.5).

// One command of an HP-GL stream: 'I' initialise, 'U' a tool-up move, 'D' one
// cut (a chain of cuts gives one each), 'F' a page feed, '?' anything else.
struct Step {
    char kind;
    long x = 0, y = 0;
    bool operator==(const Step& o) const { return kind == o.kind && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const Step& s)
{
    return out << s.kind << "(" << s.x << "," << s.y << ")";
}

std::vector<Step> stepsOf(const std::string& bytes)
{
    std::vector<Step> steps;
    std::istringstream in(bytes);
    std::string token;
    while (std::getline(in, token, ';')) {
        const std::string head = token.substr(0, 2);
        if (token.empty()) {
            continue;
        } else if (head == "IN") {
            steps.push_back({'I'});
        } else if (head == "PU" || head == "PD") {
            std::istringstream numbers(token.substr(2));
            long x = 0, y = 0;
            char comma = 0;
            while (numbers >> x >> comma >> y) {
                steps.push_back({head == "PU" ? 'U' : 'D', x, y});
                numbers >> comma;
            }
        } else {
            steps.push_back({token.find("PG") != std::string::npos ? 'F' : '?'});
        }
    }
    return steps;
}

// The 32-gon of the mark, 2.5 mm (100 units) round (90.9, 157.95): from its
// lowest point up its right side, closed; vertices 17-32 mirror 15-0 about
// x = 3636.
void expectCircle(const std::vector<Step>& c)
{
    ASSERT_EQ(c.size(), 33u);
    EXPECT_EQ(c[0], (Step{'U', 3636, 6218}));
    EXPECT_EQ(c[1], (Step{'D', 3656, 6220}));
    EXPECT_EQ(c[8], (Step{'D', 3736, 6318}));
    EXPECT_EQ(c[16], (Step{'D', 3636, 6418}));
    EXPECT_EQ(c[32], (Step{'D', 3636, 6218}));
    for (size_t k = 1; k < c.size(); ++k) {
        EXPECT_EQ(c[k].kind, 'D') << k;
        EXPECT_NEAR(std::hypot(c[k].x - 3636.0, c[k].y - 6318.0), 100, 1.0) << k;
    }
    for (size_t k = 1; k <= 16; ++k) {
        EXPECT_GT(c[k].y, c[k - 1].y) << k;
        EXPECT_EQ(c[16 + k].x, 7272 - c[16 - k].x) << k;
        EXPECT_EQ(c[16 + k].y, c[16 - k].y) << k;
    }
}

// Every message box is answered with OK; each keeps its text and what the
// dialog looked like when it came.
struct Box {
    wxString text;
    tvPoint head; // where the driver had sent the head
    bool detection;
    bool calibratingIcon;
};

class BoxWatcher : public ModalAnswer {
public:
    BoxWatcher(std::vector<Box>& boxes, std::function<Box(const wxString&)> look)
        : ModalAnswer([](wxDialog& d) { d.Close(); }), boxes(boxes), look(std::move(look))
    {
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            boxes.push_back(look(box->GetMessage()));
            return wxID_OK;
        }
        return ModalAnswer::Enter(dialog);
    }

private:
    std::vector<Box>& boxes;
    std::function<Box(const wxString&)> look;
};

class CameraCalibration : public CameraKeys {
protected:
    void SetUp() override
    {
        CameraKeys::SetUp();
        package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1169));
    }
    void openCalibration(const std::string& extra = {}, int unit = 0)
    {
        open({2.5, -2.5}, 20, extra, {}, unit);
        if (HasFatalFailure())
            return;
        stand->addMark({90.9, 157.95}); // the circle the knife cuts
        hook = std::make_unique<BoxWatcher>(seen, [this](const wxString& text) {
            return Box{text, dialog->getDriver()->getLastMovePoint(), dialog->getDetector()->isDetectionEnabled(),
                       dialog->getCameraPanel()->isCalibratingIconShown()};
        });
        before = cutter.received().size();
    }
    void clickCalibration()
    {
        wxCommandEvent click(wxEVT_BUTTON, XRCID("ID_CUTCALIBRATIONCROSS"));
        dialog->ProcessWindowEvent(click);
    }
    std::vector<Step> sent() const { return stepsOf(cutter.received().substr(before)); }
    std::vector<wxString> texts() const
    {
        std::vector<wxString> t;
        for (const Box& b : seen)
            t.push_back(b.text);
        return t;
    }
    void expectBox(size_t i, const char* text, double x, double y)
    {
        ASSERT_LT(i, seen.size());
        EXPECT_EQ(seen[i].text, text);
        EXPECT_NEAR(seen[i].head.x, x, 1e-9) << text;
        EXPECT_NEAR(seen[i].head.y, y, 1e-9) << text;
    }
    // The calibrating state: the button finishes, the pictogram shows, the
    // operator jogs and the camera looks for the circle.
    void expectCalibrating()
    {
        EXPECT_TRUE(dialog->isCalibrating());
        EXPECT_EQ(find(*dialog, "ID_CUTCALIBRATIONCROSS")->GetLabel(), "E546");
        EXPECT_TRUE(dialog->getCameraPanel()->isCalibratingIconShown());
        EXPECT_TRUE(dialog->getCameraPanel()->isKeyboardJogging());
        EXPECT_TRUE(dialog->getDetector()->isDetectionEnabled());
    }
    double stored(const char* key) const { return std::stod(configValue(key).ToStdString()); }

    std::vector<Box> seen;
    size_t before = 0;
};

TEST_F(CameraCalibration, TheKnifeCutsTheCircleAndItsWeedingSquareThenParksOverTheCircle)
{
    openCalibration();
    clickCalibration();
    ASSERT_TRUE(stand->waitForHead(90.9, 157.95));
    const std::vector<Step> steps = sent();
    ASSERT_EQ(steps.size(), 3u + 33 + 5 + 2) << ::testing::PrintToString(steps);
    EXPECT_EQ(std::vector<Step>(steps.begin(), steps.begin() + 3), (std::vector<Step>{{'I'}, {'U', 0, 0}, {'I'}}));
    expectCircle(std::vector<Step>(steps.begin() + 3, steps.begin() + 36));
    EXPECT_EQ(std::vector<Step>(steps.begin() + 36, steps.end()),
              (std::vector<Step>{{'U', 3466, 6145},
                                 {'D', 3809, 6145},
                                 {'D', 3809, 6488},
                                 {'D', 3466, 6488},
                                 {'D', 3466, 6145},
                                 {'U', 5840, 6120},
                                 {'U', 3636, 6318}}));
    // The operator weeds with the head out of the way and detection off,
    // then is asked to jog the camera over the circle.
    ASSERT_EQ(texts(), (std::vector<wxString>{"E550", "E547"}));
    expectBox(0, "E550", 146, 153);
    EXPECT_FALSE(seen[0].detection);
    EXPECT_TRUE(seen[0].calibratingIcon);
    expectBox(1, "E547", 90.9, 157.95);
    expectCalibrating();
    EXPECT_NEAR(dialog->getHeadPosition().x, 90.9, 1e-9);
    EXPECT_NEAR(dialog->getHeadPosition().y, 157.95, 1e-9);
}

TEST_F(CameraCalibration, ThePenFillsTheCircleAndParksBesideItWithoutWeeding)
{
    openCalibration("<ZOLP_UsePenCalibration>1</ZOLP_UsePenCalibration>\n");
    ASSERT_TRUE(dialog->isUsePenCalibration());
    clickCalibration();
    ASSERT_TRUE(stand->waitForHead(92.5, 157.5));
    const std::vector<Step> steps = sent();
    ASSERT_EQ(steps.size(), 3u + 2 * 34 + 33 + 1) << ::testing::PrintToString(steps);
    EXPECT_EQ(std::vector<Step>(steps.begin(), steps.begin() + 3), (std::vector<Step>{{'I'}, {'U', 0, 0}, {'I'}}));
    // 17 vertical chords 0.3 mm apart from the left, then 17 horizontal ones
    // from the top, in alternating directions, all inside the circle.
    for (int i = 0; i < 34; ++i) {
        const Step& from = steps[3 + 2 * i];
        const Step& to = steps[4 + 2 * i];
        EXPECT_EQ(from.kind, 'U') << i;
        EXPECT_EQ(to.kind, 'D') << i;
        if (i < 17) {
            EXPECT_EQ(from.x, 3540 + 12 * i) << i;
            EXPECT_EQ(to.x, from.x) << i;
            EXPECT_EQ(from.y < to.y, i % 2 == 0) << i;
        } else {
            EXPECT_EQ(from.y, 6414 - 12 * (i - 17)) << i;
            EXPECT_EQ(to.y, from.y) << i;
            EXPECT_EQ(from.x < to.x, i % 2 == 1) << i;
        }
        for (const Step* p : {&from, &to})
            EXPECT_LE(std::hypot(p->x - 3636.0, p->y - 6318.0), 101.0) << i;
    }
    expectCircle(std::vector<Step>(steps.begin() + 71, steps.begin() + 104));
    EXPECT_EQ(steps.back(), (Step{'U', 3700, 6300}));
    ASSERT_EQ(texts(), (std::vector<wxString>{"E547"}));
    expectBox(0, "E547", 92.5, 157.5);
    expectCalibrating();
}

TEST_F(CameraCalibration, AHaiwojiaCutterFeedsThePageAroundTheWeeding)
{
    patchGenericCutter("<HaiwojiaContourcut>1</HaiwojiaContourcut>", "<PageFeed>PG</PageFeed>");
    openCalibration();
    ASSERT_TRUE(dialog->getDriver()->isHaiwojiaContourcut());
    clickCalibration();
    ASSERT_TRUE(stand->waitForHead(90.9, 157.95));
    const std::vector<Step> steps = sent();
    ASSERT_GE(steps.size(), 10u);
    EXPECT_EQ(steps[steps.size() - 11], (Step{'D', 3466, 6145})); // the square's last cut
    EXPECT_EQ(std::vector<Step>(steps.end() - 10, steps.end()),
              (std::vector<Step>{{'U', 5840, 6120},
                                 {'F'},
                                 {'I'},
                                 {'U', -5840, -6120},
                                 {'F'},
                                 {'I'},
                                 {'U', 0, 0},
                                 {'F'},
                                 {'I'},
                                 {'U', 3636, 6318}}));
    ASSERT_EQ(texts(), (std::vector<wxString>{"E550", "E547"}));
    expectBox(0, "E550", 146, 153);
}

struct FinishRow {
    const char* name;
    int unit;
    bool byEnter;
    double perUnit; // mm
    int decimals;
};

class CameraCalibrationFinish : public CameraCalibration, public ::testing::WithParamInterface<FinishRow> {};

TEST_P(CameraCalibrationFinish, StoresTheOffsetAtWhichTheCameraCentresOnTheCircle)
{
    const FinishRow& row = GetParam();
    openCalibration({}, row.unit);
    clickCalibration();
    ASSERT_TRUE(dialog->isCalibrating());
    // The operator nudges the head; the circle stays in sight.
    press(WXK_LEFT, wxMOD_CONTROL);
    EXPECT_NEAR(dialog->getHeadPosition().y, 158.95, 1e-9);
    if (row.byEnter)
        press(WXK_RETURN);
    else
        clickCalibration();

    ASSERT_EQ(texts(), (std::vector<wxString>{"E550", "E547", "E549"}));
    const double x = stored("ZOLP_XOffset");
    const double y = stored("ZOLP_YOffset");
    EXPECT_NEAR(x, 2.5, 0.05);
    EXPECT_NEAR(y, -2.5, 0.05);
    EXPECT_EQ(configValue("ZOLP_XOffset"), wxString::FromCDouble(x, 6));
    EXPECT_EQ(configValue("ZOLP_YOffset"), wxString::FromCDouble(y, 6));
    EXPECT_NEAR(dialog->getCameraOffset().x, x, 1e-6);
    // The fields show the offset in the display unit.
    for (auto [id, value] : {std::pair{XRCID("ID_CAMERAOFFSETX"), x}, {XRCID("ID_CAMERAOFFSETY"), y}}) {
        const wxString text = shown(*dialog, id);
        double v = 0;
        ASSERT_TRUE(text.ToCDouble(&v)) << text;
        EXPECT_EQ(text.AfterFirst('.').length(), size_t(row.decimals)) << text;
        EXPECT_NEAR(v, value / row.perUnit, 0.5 * std::pow(10.0, -row.decimals) + 1e-9) << text;
    }
    // The head goes home, and the dialog is idle again.
    EXPECT_TRUE(stand->waitForHead(0, 0));
    EXPECT_EQ(dialog->getHeadPosition(), tvPoint(0, 0));
    EXPECT_FALSE(dialog->isCalibrating());
    EXPECT_EQ(find(*dialog, "ID_CUTCALIBRATIONCROSS")->GetLabel(), "E524");
    EXPECT_FALSE(dialog->getCameraPanel()->isCalibratingIconShown());
    // Enter read the copies and saved the settings first; the button did not.
    EXPECT_EQ(configValue("ZOLP_CamContrast").empty(), !row.byEnter);
}

INSTANTIATE_TEST_SUITE_P(Units, CameraCalibrationFinish,
                         ::testing::Values(FinishRow{"ButtonMillimetres", 0, false, 1.0, 2},
                                           FinishRow{"EnterCentimetres", 1, true, 10.0, 3},
                                           FinishRow{"ButtonInches", 2, false, 25.4, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// One Return typed through the X server finishes the calibration and does
// nothing more. Under GTK the key press came back from the parent windows
// once the centring (which yields) had returned, and started a registration
// run: text 68 here, where the design has no marks.
TEST_F(CameraCalibration, ATypedReturnFinishesTheCalibrationAndStartsNothing)
{
    openCalibration();
    clickCalibration();
    ASSERT_TRUE(dialog->isCalibrating());
    typeInto(*dialog, *dialog->getCameraPanel(), WXK_RETURN, [&] { return texts().size() >= 3; });
    EXPECT_EQ(texts(), (std::vector<wxString>{"E550", "E547", "E549"}));
    EXPECT_FALSE(dialog->isCalibrating());
}

TEST_F(CameraCalibration, AFinishWithTheCircleOutOfSightKeepsTheOffsetAndGoesOnCalibrating)
{
    // Used to store the offset of wherever the head stood and say "done":
    // every later camera cut then landed beside the print.
    openCalibration("<ZOLP_XOffset>1.25</ZOLP_XOffset>\n<ZOLP_YOffset>-0.75</ZOLP_YOffset>\n");
    clickCalibration();
    for (int i = 0; i < 3; ++i)
        press(WXK_UP, wxMOD_SHIFT); // 30 mm on: the circle out of sight
    clickCalibration();
    ASSERT_EQ(texts(), (std::vector<wxString>{"E550", "E547", "E1160"}));
    EXPECT_EQ(configValue("ZOLP_XOffset"), "1.25");
    EXPECT_EQ(configValue("ZOLP_YOffset"), "-0.75");
    EXPECT_EQ(shown(*dialog, XRCID("ID_CAMERAOFFSETX")), "1.25");
    EXPECT_NEAR(dialog->getHeadPosition().x, 120.9, 1e-9);
    expectCalibrating();

    // Back over the circle, Enter finishes.
    for (int i = 0; i < 3; ++i)
        press(WXK_DOWN, wxMOD_SHIFT);
    press(WXK_RETURN);
    ASSERT_EQ(texts().back(), "E549");
    EXPECT_NEAR(stored("ZOLP_XOffset"), 2.5, 0.05);
    EXPECT_NEAR(stored("ZOLP_YOffset"), -2.5, 0.05);
    EXPECT_FALSE(dialog->isCalibrating());
}

TEST_F(CameraCalibration, APortThatDiesDuringTheMarkStoresNothing)
{
    openCalibration("<ZOLP_XOffset>1.25</ZOLP_XOffset>\n");
    onSleep = nullptr; // the head no longer follows the moves
    cutter.failAfter(cutter.received().size() + 100);
    clickCalibration();
    // The steps go on to their end over the dead port (its layer drops them).
    ASSERT_EQ(texts(), (std::vector<wxString>{"E550", "E547"}));
    expectCalibrating();
    press(WXK_RETURN);
    EXPECT_TRUE(dialog->getDriver()->isError());
    EXPECT_TRUE(dialog->isCancelled());
    ASSERT_EQ(texts().back(), "E1160");
    // Enter saved the settings first: the field's value, rewritten.
    EXPECT_DOUBLE_EQ(stored("ZOLP_XOffset"), 1.25);
    EXPECT_TRUE(dialog->isCalibrating());
}

// --- lengths beyond the media ------------------------------------------------------------------

// The test texts E0..E1214 and the length refusals' texts of shipped (the
// English.xml of the sources): their arguments show in them.
std::string lengthRefusalTexts(const std::string& shipped)
{
    std::string extra;
    for (int id = 1215; id <= 1218; ++id) {
        const auto at = shipped.find("<Text id=\"" + std::to_string(id) + "\">");
        extra += shipped.substr(at, shipped.find('\n', at) - at) + "\n";
    }
    return languageFile("English", "en_GB en_US", "E", 1214, extra);
}

// A length field of the settings, where it is on the notebook, the caption
// the messages name it by, and what config.xml holds while a typed length
// is refused (the dialog's own: 0 for the offsets, the defaults of the
// distances).
struct LengthField {
    const char* name;
    const char* field;
    int page;
    const char* caption;
    const char* key;
    const char* kept;
};

void PrintTo(const LengthField& f, std::ostream* os) { *os << f.name; }

class CameraTypedLengths : public CameraClosedLoop, public ::testing::WithParamInterface<LengthField> {};

// A camera offset or distance typed beyond the media the cutter holds (600
// mm wide here) is refused where it is read back, with the field, the value
// and the limit: the field shows the length kept, config.xml keeps it, and
// the head does not move. 1e12 typed as the camera offset used to send the
// cut as PU40000000003598,...; a copy gap of 1e12 PU-214643110867,...; and
// 3000 typed for 3.000 mm put the cut 3 m down the roll without a word. A
// sound length is taken. The keys are typed as the user types them; the
// first page's fields are read by Start (clicked), the calibration page's by
// the change back to the first page.
TEST_P(CameraTypedLengths, BeyondTheMediaAreRefusedWhereTheyAreTyped)
{
    const LengthField& f = GetParam();
    package.add("languages/English.xml",
                lengthRefusalTexts(readFile(sourceDir() / "resources/res/languages/English.xml")));
    open({0, 0}, 20, "<RollSizeX>25000</RollSizeX>\n<RollSizeY>600</RollSizeY>\n<ZOLP_ScanQRCode>0</ZOLP_ScanQRCode>\n");
    cTrelvic& doc = *docs.back();
    EXPECT_DOUBLE_EQ(dialog->lengthLimit(), 600);
    dialog->Show();
    dialog->Raise();
    trv::test::settle(300);
    auto* book = dynamic_cast<wxBookCtrlBase*>(find(*dialog, "ID_ZOLPNOTEBOOK"));
    ASSERT_NE(book, nullptr);
    wxTextCtrl* field = text(*dialog, XRCID(f.field));
    ASSERT_NE(field, nullptr);
    const wxString shownBefore = shown(*dialog, XRCID(f.field));
    const double kept = std::stod(f.kept);
    const std::string limit = "600.00 mm";
    struct Typed {
        const char* keys;
        double mm;
    };
    for (const Typed& t : {Typed{"1e12", 1e12}, Typed{"-1e12", -1e12}, Typed{"3000", 3000}, Typed{"12.5", 12.5}}) {
        SCOPED_TRACE(t.keys);
        book->ChangeSelection(f.page);
        boxes.clear();
        const size_t sent = cutter.received().size();
        // The keys typed into the field as the user types them (the camera
        // panel takes the focus back after each action of the dialog).
        field->SetFocus();
        for (int i = 0; i < 100 && wxWindow::FindFocus() != field; ++i)
            trv::test::settle(10);
        ASSERT_EQ(wxWindow::FindFocus(), field);
        field->ChangeValue("");
        wxUIActionSimulator hands;
        for (const char* c = t.keys; *c; ++c) {
            hands.Char(*c);
            trv::test::settle(20);
        }
        trv::test::settle(50);
        ASSERT_EQ(field->GetValue(), t.keys);
        if (f.page == 0) {
            ASSERT_TRUE(clickOn(*find(*dialog, "ID_STARTCUT")));
        } else {
            book->SetSelection(0);
        }
        trv::test::settle(200);
        if (t.mm == 12.5) {
            for (const wxString& box : boxes)
                EXPECT_EQ(box.Find("beyond the media"), wxNOT_FOUND) << box;
            EXPECT_TRUE(shown(*dialog, XRCID(f.field)).StartsWith("12.5")) << shown(*dialog, XRCID(f.field));
            EXPECT_EQ(configValue(f.key), "12.500000");
            continue;
        }
        ASSERT_FALSE(boxes.empty()) << "nothing was told";
        EXPECT_EQ(boxes[0], wxString::Format(doc._TR(dlg_zolp_vulcan::TEXT_TYPED_LENGTH_REFUSED), f.caption,
                                             lengthText(doc, t.mm), limit, lengthText(doc, kept)));
        EXPECT_NE(boxes[0].Find(wxString(f.caption) + " " + lengthText(doc, t.mm)), wxNOT_FOUND) << boxes[0];
        EXPECT_EQ(boxes.size(), 1u) << boxes.back();
        EXPECT_EQ(shown(*dialog, XRCID(f.field)), shownBefore);
        EXPECT_EQ(configValue(f.key), wxString::Format("%.6f", kept));
        EXPECT_EQ(cutter.received().size(), sent) << "the head moved: " << cutter.received().substr(sent);
    }
    dialog->Hide();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CameraTypedLengths,
    ::testing::Values(LengthField{"CameraOffsetX", "ID_CAMERAOFFSETX", 1, "E525 E526", "ZOLP_XOffset", "0"},
                      LengthField{"CameraOffsetY", "ID_CAMERAOFFSETY", 1, "E525 E527", "ZOLP_YOffset", "0"},
                      LengthField{"CopiesDistance", "ID_COPIESDISTANCE", 0, "E529", "ZOLP_CopiesDistance",
                                  "30"},
                      LengthField{"QRDistance", "ID_QRDISTANCE", 0, "E530", "ZOLP_QRCodeDistance", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lengths stored beyond the media (a slip typed before, a file edited by
// hand) are not used, and not without a word: each is told with its
// caption, its value, the limit and the length used instead.
TEST_F(CameraClosedLoop, StoredLengthsBeyondTheMediaAreToldAndNotUsed)
{
    package.add("languages/English.xml",
                lengthRefusalTexts(readFile(sourceDir() / "resources/res/languages/English.xml")));
    open({0, 0}, 20,
         "<RollSizeX>25000</RollSizeX>\n<RollSizeY>600</RollSizeY>\n<ZOLP_XOffset>3000</ZOLP_XOffset>\n"
         "<ZOLP_YOffset>-2.5</ZOLP_YOffset>\n<ZOLP_CopiesDistance>1e12</ZOLP_CopiesDistance>\n"
         "<ZOLP_QRCodeDistance>-1e12</ZOLP_QRCodeDistance>\n");
    cTrelvic& doc = *docs.back();
    const wxString text = doc._TR(dlg_zolp_vulcan::TEXT_STORED_LENGTH_REFUSED);
    EXPECT_EQ(boxes, (std::vector<wxString>{
                         wxString::Format(text, "E529", "1000000000000.00 mm", "600.00 mm", "30.00 mm"),
                         wxString::Format(text, "E530", "-1000000000000.00 mm", "600.00 mm", "5.00 mm"),
                         wxString::Format(text, "E525 E526", "3000.00 mm", "600.00 mm", "0.00 mm")}));
    EXPECT_TRUE(boxes[0].StartsWith("The stored E529 1000000000000.00 mm is beyond the media")) << boxes[0];
    EXPECT_DOUBLE_EQ(dialog->getCameraOffset().x, 0);
    EXPECT_DOUBLE_EQ(dialog->getCameraOffset().y, -2.5);
    EXPECT_DOUBLE_EQ(dialog->getCopiesDistance(), 30);
    EXPECT_DOUBLE_EQ(dialog->getQRCodeDistance(), 5);
    EXPECT_EQ(shown(*dialog, XRCID("ID_CAMERAOFFSETX")), "0.00");
    EXPECT_EQ(shown(*dialog, XRCID("ID_COPIESDISTANCE")), "30.00");
}

// A head move beyond the media is not sent: the operation stops, told why.
TEST_F(CameraClosedLoop, AHeadMoveBeyondTheMediaIsNotSentAndStops)
{
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1218));
    open({0, 0}, 20, "<RollSizeX>25000</RollSizeX>\n<RollSizeY>600</RollSizeY>\n");
    dialog->moveHead(10, 20);
    settle();
    const size_t sent = cutter.received().size();
    boxes.clear();
    for (const tvPoint& to : {tvPoint(1e12, 20), tvPoint(10, -601), tvPoint(25001, 0), tvPoint(NAN, 0)}) {
        dialog->moveHead(to.x, to.y);
        EXPECT_TRUE(dialog->isCancelled());
        EXPECT_NEAR(dialog->getHeadPosition().x, 10, 1e-9);
        EXPECT_NEAR(dialog->getHeadPosition().y, 20, 1e-9);
    }
    EXPECT_EQ(boxes, std::vector<wxString>{"E1218"}) << "told once, at the first";
    dialog->getDriver()->sendCommand("END;");
    EXPECT_TRUE(stand->waitForHead(10, 20));
    for (int i = 0; i < 200 && cutter.received().find("END;", sent) == std::string::npos; ++i)
        wxMilliSleep(10);
    EXPECT_EQ(cutter.received().substr(sent), "END;");
}

} // namespace
} // namespace trv::test

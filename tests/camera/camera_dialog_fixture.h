#pragma once
// What the camera dialog's tests share: the dialog against a fake cutter on
// loopback TCP (the generic HP-GL definition) with its message boxes
// recorded, and the closed loop in which the head stand turns the cutter's
// moves into the camera's pictures.

#include "dlg/dlg_zolp_vulcan.h"

#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/camera_head_stand.h"
#include "tests/support/fake_cutter.h"

#include <wx/stdpaths.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trv::test {

using dialogs::dlg_zolp_vulcan;

class CameraDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        useGenericCutter();
        package.add("gui/dlg_zolpsetup.xrc", readFile(sourceDir() / "resources/res/gui/dlg_zolpsetup.xrc"))
            .add("help/english/inline/index.htm", "<html></html>")
            .add("help/english/inline/zolp.htm", "<html></html>");
        dlg_zolp_vulcan::setSleeper([this](int ms) {
            sleeps.push_back(ms);
            if (onSleep)
                onSleep(ms);
        });
        dlg_zolp_vulcan::setCameraProbe([](int) { return false; });
    }
    void TearDown() override
    {
        dlg_zolp_vulcan::setSleeper({});
        dlg_zolp_vulcan::setCameraProbe({});
        DialogTest::TearDown();
    }

    cTrelvic& cameraDocument(int port, const std::string& extra = {}, int unit = 0)
    {
        return startDocument("<Manufacturer>Generic HP-GL</Manufacturer>\n<PlotterName>" + plotterName
                                 + "</PlotterName>\n<DeviceType>6</DeviceType>\n"
                             "<TcpIp>127.0.0.1</TcpIp>\n<TcpPort>"
                                 + std::to_string(port) + "</TcpPort>\n" + extra,
                             unit);
    }

    // Every message box is answered with OK and its text kept; other
    // dialogs run act.
    std::unique_ptr<ModalAnswer> recordBoxes(std::function<void(wxDialog&)> act = [](wxDialog& d) { d.Close(); })
    {
        return std::make_unique<MessageBoxRecorder>(boxes, std::move(act));
    }

    static wxWindow* find(wxWindow& w, const char* name) { return w.FindWindow(XRCID(name)); }

    // The generic cutter with further Config (and Commands) entries, where
    // the driver looks for a user's own definition.
    void patchGenericCutter(const std::string& config, const std::string& commands = {})
    {
        std::string text = readFile(sourceDir() / "resources/drivers/generic_hpgl.xml");
        text.replace(text.find("<Config>"), 8, "<Config>\n    " + config);
        if (!commands.empty())
            text.replace(text.find("<Commands>"), 10, "<Commands>\n    " + commands);
        writeFile(std::filesystem::path(wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string())
                      / "tvdrivers" / "generic_hpgl.xml",
                  text);
    }

    // The model of the generic definition the cutter settings name.
    std::string plotterName = "HP-GL cutter 610 mm";
    std::vector<int> sleeps;
    std::function<void(int)> onSleep;
    std::vector<wxString> boxes;
};

// The head walks onto a printed mark: the stand turns the cutter's moves into
// the camera's pictures.
class CameraClosedLoop : public CameraDialog {
protected:
    // design fills the document before the dialog is made.
    // unit is the display unit of the settings.
    void open(cv::Point2d offset, double pxPerMm = 20, const std::string& extra = {},
              const std::function<void(cTrelvic&)>& design = {}, int unit = 0)
    {
        stand = std::make_unique<CameraHeadStand>(cutter, offset, 40, pxPerMm);
        // A camera that takes its pictures at its own pace, as real ones do.
        stand->camera().setFramesPerSecond(framesPerSecond);
        cTrelvic& doc = cameraDocument(cutter.port(),
                                       "<ZOLP_StreamCamera>" + stand->address() + "</ZOLP_StreamCamera>\n" + extra,
                                       unit);
        if (design)
            design(doc);
        hook = recordBoxes();
        dialog = std::make_unique<dlg_zolp_vulcan>(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize,
                                                   wxCAPTION | wxCLOSE_BOX, &doc);
        ASSERT_FALSE(dialog->isCancelled());
        ASSERT_TRUE(dialog->getDetector()->isCameraReady());
        // After every move the camera shows the head where it now stands.
        onSleep = [this](int) { settle(); };
        settle();
    }
    void TearDown() override
    {
        // The dialog gives back what it took from the document, which goes next.
        dialog.reset();
        CameraDialog::TearDown();
    }
    void settle()
    {
        const tvPoint h = dialog->getHeadPosition();
        ASSERT_TRUE(stand->waitForHead(h.x, h.y)) << h.x << "," << h.y << " " << cutter.received();
        ASSERT_TRUE(stand->waitForFreshFrames(*dialog->getDetector()->getCapture()));
    }

    double framesPerSecond = 10;
    FakeTcpCutter cutter;
    std::unique_ptr<CameraHeadStand> stand;
    std::unique_ptr<ModalAnswer> hook;
    std::unique_ptr<dlg_zolp_vulcan> dialog;
};

} // namespace trv::test

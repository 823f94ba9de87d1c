// The camera panel under Xvfb, its detector reading an image sequence: the
// picture fitted, turned and mirrored, the parent re-centred on size changes,
// and the pictograms from a resource package of solid-colour squares.
#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "dlg/camera_panel.h"
#include "model/xml.h"
#include "tests/support/camera_fake_stream.h"
#include "tests/support/camera_sheet.h"
#include "tests/support/test_env.h"
#include "tests/support/zip_builder.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>

namespace {

using trv::CameraPanel;

// Pictogram colours (RGB), each a 48 × 48 square.
const wxColour calibrateColour(255, 0, 0), keyboardColour(0, 255, 0), timeColour(0, 0, 255),
    magnifierColour(255, 0, 255), qrColour(0, 255, 255);

std::string square(const wxColour& c)
{
    cv::Mat m(48, 48, CV_8UC3, cv::Scalar(c.Blue(), c.Green(), c.Red()));
    std::vector<unsigned char> png;
    cv::imencode(".png", m, png);
    return std::string(png.begin(), png.end());
}

class Panel : public trv::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        static const bool handlers = [] {
            wxInitAllImageHandlers();
            return true;
        }();
        (void)handlers;
        m_oldName = wxTheApp->GetAppName();
        wxTheApp->SetAppName("Trelvic2");
        m_oldPrefix = wxStandardPaths::Get().GetInstallPrefix();
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(path("prefix").string()));
        const std::filesystem::path res(trv::xml::getResDir().utf8_string());
        std::filesystem::create_directories(res);
        // No QR pictogram: a missing entry draws nothing.
        ASSERT_TRUE(trv::test::ZipBuilder()
                        .add("gfx/pict_calibrate.png", square(calibrateColour))
                        .add("gfx/pict_keyboard.png", square(keyboardColour))
                        .add("gfx/pict_time.png", square(timeColour))
                        .add("gfx/pict_magnifier.png", square(magnifierColour))
                        .write(res / "res.pkg"));
        frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(0, 0), wxSize(800, 800));
        panel = new CameraPanel(frame);
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxStandardPaths::Get().SetInstallPrefix(m_oldPrefix);
        wxTheApp->SetAppName(m_oldName);
        TempDirTest::TearDown();
    }

    // Pictures (BGR) as an image sequence for the panel's detector.
    void play(const std::vector<cv::Mat>& pictures)
    {
        const std::string address = trv::test::writeImageSequence(path("seq" + std::to_string(m_sequences++)).string(), pictures);
        panel->openCamera(0, wxString::FromUTF8(address));
        ASSERT_TRUE(panel->getDetector()->isCameraReady());
        panel->getDetector()->setContrast(1);
        panel->getDetector()->setBrightness(0);
    }

    // Renders into a bitmap and returns it with the drawn size.
    wxImage render(wxSize* shown = nullptr)
    {
        wxBitmap target(800, 800);
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const wxSize s = panel->render(dc);
        if (shown)
            *shown = s;
        dc.SelectObject(wxNullBitmap);
        return target.ConvertToImage();
    }

    static wxColour at(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxFrame* frame = nullptr;
    CameraPanel* panel = nullptr;

private:
    wxString m_oldName, m_oldPrefix;
    int m_sequences = 0;
};

TEST_F(Panel, PictureIsFittedAndTurned)
{
    struct Row {
        cv::Size picture;
        int rotation;
        wxSize shown;
    };
    for (Row row : {Row{{1280, 720}, 0, {640, 360}}, Row{{640, 480}, 0, {640, 480}}, Row{{1280, 720}, 1, {360, 640}},
                    Row{{640, 480}, 3, {480, 640}}, Row{{320, 240}, 2, {640, 480}}}) {
        play({cv::Mat(row.picture, CV_8UC3, cv::Scalar::all(200))});
        panel->setRotation(row.rotation);
        wxSize shown;
        render(&shown);
        EXPECT_EQ(shown, row.shown) << row.picture << " rotation " << row.rotation;
        EXPECT_EQ(panel->GetSize(), row.shown);
        EXPECT_EQ(panel->GetMinSize(), row.shown);
    }
}

TEST_F(Panel, FourCornersProveEachRotationAndMirror)
{
    // Corners in BGR: top left red, top right green, bottom left blue, bottom right yellow.
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar::all(128));
    picture(cv::Rect(0, 0, 100, 100)).setTo(cv::Scalar(0, 0, 255));
    picture(cv::Rect(540, 0, 100, 100)).setTo(cv::Scalar(0, 255, 0));
    picture(cv::Rect(0, 380, 100, 100)).setTo(cv::Scalar(255, 0, 0));
    picture(cv::Rect(540, 380, 100, 100)).setTo(cv::Scalar(0, 255, 255));
    const wxColour R(255, 0, 0), G(0, 255, 0), B(0, 0, 255), Y(255, 255, 0);
    struct Row {
        int rotation, mirror;
        wxColour tl, tr, bl, br;
    };
    const Row rows[] = {
        {0, 0, R, G, B, Y}, {1, 0, B, R, Y, G}, {2, 0, Y, B, G, R}, {3, 0, G, Y, R, B},
        {0, 1, G, R, Y, B}, {0, 2, B, Y, R, G},
    };
    play({picture});
    for (const Row& row : rows) {
        panel->setRotation(row.rotation);
        panel->setMirror(row.mirror);
        panel->setKeyboardJogging(false);
        wxSize shown;
        const wxImage image = render(&shown);
        const int w = shown.x, h = shown.y;
        EXPECT_EQ(at(image, 10, 10), row.tl) << row.rotation << "/" << row.mirror;
        EXPECT_EQ(at(image, w - 11, 10), row.tr) << row.rotation << "/" << row.mirror;
        EXPECT_EQ(at(image, 10, h - 11), row.bl) << row.rotation << "/" << row.mirror;
        EXPECT_EQ(at(image, w - 11, h - 11), row.br) << row.rotation << "/" << row.mirror;
    }
}

TEST_F(Panel, ParentIsCentredOnlyWhenTheShownSizeChanges)
{
    play({cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(200))});
    render();
    frame->Move(7, 9);
    render();
    EXPECT_EQ(frame->GetPosition(), wxPoint(7, 9));
    panel->setRotation(1);
    render();
    EXPECT_NE(frame->GetPosition(), wxPoint(7, 9));
    EXPECT_EQ(panel->GetSize(), wxSize(480, 640));
}

TEST_F(Panel, Pictograms)
{
    play({cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(255))});
    const int W = 640;
    const wxColour white(255, 255, 255);
    auto pictogramAt = [&](const wxImage& image, int x) { return at(image, x + 24, 8 + 24); };
    auto hasText = [&](const wxImage& image) {
        for (int y = 57; y < 72; ++y) // below the pictograms (8 + 48)
            for (int x = W - 42; x < W - 20; ++x)
                if (image.GetRed(x, y) < 100)
                    return true;
        return false;
    };

    // Keyboard jogging blinks with the timer; nothing else yet.
    wxTimer timer;
    wxTimerEvent tick(timer);
    EXPECT_EQ(panel->getBlinkState(), 0);
    EXPECT_EQ(pictogramAt(render(), W - 58), white);
    panel->OnTimer(tick);
    EXPECT_EQ(pictogramAt(render(), W - 58), keyboardColour);

    // Time, magnifier and QR are drawn over the keyboard, the first that is on.
    panel->showMagnifierIcon(true);
    EXPECT_EQ(pictogramAt(render(), W - 58), magnifierColour);
    panel->showTimeIcon(true);
    wxImage image = render();
    EXPECT_EQ(pictogramAt(image, W - 58), timeColour);
    EXPECT_TRUE(hasText(image)); // the seconds of the magnifier still show
    panel->showTimeIcon(false);
    panel->showMagnifierIcon(false);
    EXPECT_FALSE(hasText(render()));
    // The QR pictogram is missing from the package: nothing is drawn.
    panel->setQRIcon(true);
    EXPECT_EQ(pictogramAt(render(), W - 58), keyboardColour);
    EXPECT_FALSE(CameraPanel::loadBitmap("", "pict_qr.png").IsOk());
    EXPECT_TRUE(CameraPanel::loadBitmap("", "pict_time.png").IsOk());

    // Calibrating: its own place, and detection off while it shows.
    panel->showCalibratingIcon(true);
    EXPECT_EQ(pictogramAt(render(), W - 108), calibrateColour);
    EXPECT_FALSE(panel->getDetector()->isDetectionEnabled());
    panel->getDetector()->enableDetection(false);
    panel->showCalibratingIcon(false);
    EXPECT_TRUE(panel->getDetector()->isDetectionEnabled());
    EXPECT_EQ(pictogramAt(render(), W - 108), white);
}

TEST_F(Panel, StopwatchRestartsAndFreezes)
{
    panel->showMagnifierIcon(true);
    EXPECT_TRUE(panel->isShowingSeconds());
    EXPECT_LT(panel->elapsedSeconds(), 1);
    panel->showMagnifierIcon(false);
    EXPECT_FALSE(panel->isShowingSeconds());
    const long frozen = panel->elapsedSeconds();
    wxMilliSleep(1100);
    EXPECT_EQ(panel->elapsedSeconds(), frozen);
    panel->showMagnifierIcon(true);
    EXPECT_EQ(panel->elapsedSeconds(), 0);
}

TEST_F(Panel, OnlyTheTimeMagnifierAndCalibratingOperationsRepaint)
{
    play({cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(200))});
    int paints = 0;
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    panel->Update();
    wxTheApp->Yield();
    paints = 0;
    panel->setKeyboardJogging(false);
    panel->setQRIcon(true);
    panel->Update();
    EXPECT_EQ(paints, 0);
    panel->showTimeIcon(true);
    panel->Update();
    EXPECT_GE(paints, 1);
    paints = 0;
    panel->showMagnifierIcon(true);
    panel->Update();
    EXPECT_GE(paints, 1);
}

TEST_F(Panel, NoPictureYetDrawsOnlyTheBackground)
{
    // The panel's own camera 0 does not exist here: no picture, no size.
    ASSERT_NE(panel->getDetector(), nullptr);
    const wxSize before = panel->GetSize();
    wxSize shown;
    const wxImage image = render(&shown);
    EXPECT_EQ(shown, wxSize());
    EXPECT_EQ(panel->GetSize(), before);
    EXPECT_EQ(at(image, 300, 200), wxColour(255, 255, 255));
    // Painting for real does not fail either.
    panel->Refresh();
    panel->Update();
}

// A live camera's new picture is shown without anyone asking for a repaint:
// the dialog's own repaints come only every second or so, and the picture
// shown was as old.
TEST_F(Panel, ANewPictureOfALiveCameraIsShownAtOnce)
{
    using trv::test::FakeNetworkCamera;
    FakeNetworkCamera camera;
    const cv::Mat red(480, 640, CV_8UC3, cv::Scalar(0, 0, 255)), blue(480, 640, CV_8UC3, cv::Scalar(255, 0, 0));
    camera.setScript({{FakeNetworkCamera::frame(red), true}, {FakeNetworkCamera::frame(blue), true}});
    panel->openCamera(0, wxString::FromUTF8(camera.address()));
    ASSERT_TRUE(panel->getDetector()->isCameraReady());
    panel->getDetector()->setContrast(1);
    panel->getDetector()->setBrightness(0);
    // Whether the picture last painted is mostly of that colour (RGB).
    auto painted = [&](int r, int g, int b) {
        const cv::Mat& shown = panel->getDetector()->result();
        if (shown.empty())
            return false;
        const cv::Vec3b p = shown.at<cv::Vec3b>(200, 20);
        return std::abs(p[0] - r) < 30 && std::abs(p[1] - g) < 30 && std::abs(p[2] - b) < 30;
    };
    auto waitFor = [&](int r, int g, int b) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!painted(r, g, b) && std::chrono::steady_clock::now() < end) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return painted(r, g, b);
    };
    EXPECT_TRUE(waitFor(255, 0, 0));
    camera.proceed();
    EXPECT_TRUE(waitFor(0, 0, 255));
}

// A camera that stops sending: the panel says so over its last picture
// instead of showing it as the live view, and stops saying so when pictures
// come again; a connection the camera ends is told at once.
TEST_F(Panel, ACameraThatStopsSendingIsToldOverItsLastPicture)
{
    using trv::test::FakeNetworkCamera;
    FakeNetworkCamera camera;
    const cv::Mat blue(480, 640, CV_8UC3, cv::Scalar(255, 0, 0));
    camera.setScript({{FakeNetworkCamera::frame(blue), true}, {FakeNetworkCamera::frame(blue), true},
                      {std::string(), false, true}});
    panel->openCamera(0, wxString::FromUTF8(camera.address()));
    ASSERT_TRUE(panel->getDetector()->isCameraReady());
    panel->getDetector()->setContrast(1);
    panel->getDetector()->setBrightness(0);
    auto waitUntil = [&](const std::function<bool()>& done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return done();
    };
    // The bottom left of the shown picture: the note's box, or the picture.
    const wxColour note(160, 0, 0), picture(0, 0, 255);
    auto corner = [&] {
        wxSize shown;
        const wxImage image = render(&shown);
        const wxColour c = shown.y > 30 ? at(image, 12, shown.y - 20) : wxColour(255, 255, 255);
        // JPEG moves a colour a little.
        for (const wxColour& known : {note, picture})
            if (std::abs(c.Red() - known.Red()) + std::abs(c.Green() - known.Green())
                    + std::abs(c.Blue() - known.Blue()) < 40)
                return known;
        return c;
    };
    ASSERT_TRUE(waitUntil([&] { return !panel->getDetector()->result().empty(); }, 10));
    EXPECT_FALSE(panel->isCameraSilent());
    EXPECT_EQ(corner(), picture);
    // Silent for longer than the panel waits: the note, over the picture.
    ASSERT_TRUE(waitUntil([&] { return panel->isCameraSilent(); }, 10));
    EXPECT_GE(std::chrono::steady_clock::now() - panel->getDetector()->getCapture()->latestFrameTime(),
              std::chrono::milliseconds(CameraPanel::silentAfterMs));
    EXPECT_EQ(corner(), note);
    // A picture again: the live view, without the note.
    camera.proceed();
    ASSERT_TRUE(waitUntil([&] { return !panel->isCameraSilent(); }, 10));
    EXPECT_EQ(corner(), picture);
    // The camera ends the connection: told at once.
    camera.proceed();
    ASSERT_TRUE(waitUntil([&] { return panel->isCameraSilent(); }, 1));
    EXPECT_EQ(corner(), note);
}

} // namespace

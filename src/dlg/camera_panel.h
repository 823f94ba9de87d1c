#pragma once
// trv::CameraPanel: the live camera view of the camera contour cut. It
// repaints as soon as a live camera has sent a new frame (looked at ten
// times a second), and each paint has its mark detector process a new frame, fits the result picture into
// 640 × 480, turns and mirrors it as the camera is mounted, and draws it with
// small pictograms: calibrating, keyboard jogging (blinking), waiting, searching
// with a seconds counter, QR code.
//
// It owns the mark detector, through which the camera dialog reaches the camera.
// Main thread only.

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

namespace psd {
class SymbolDetector;
}

namespace trv {

class CameraPanel : public wxPanel {
public:
    // Makes the detector (on camera 0) and starts the blink timer.
    explicit CameraPanel(wxWindow* parent);
    ~CameraPanel() override;
    CameraPanel(const CameraPanel&) = delete;
    CameraPanel& operator=(const CameraPanel&) = delete;

    void openCamera(int device, const wxString& address);
    // Null when none could be made.
    psd::SymbolDetector* getDetector() const { return m_detector; }

    // 0 none, 1 a quarter turn clockwise, 2 a half turn, 3 three quarters.
    void setRotation(int rotation) { m_rotation = rotation; }
    // 0 none, 1 left-right, 2 top-bottom.
    void setMirror(int mirror) { m_mirror = mirror; }
    int getRotation() const { return m_rotation; }
    int getMirror() const { return m_mirror; }

    // These two take effect at the next paint.
    void setKeyboardJogging(bool on) { m_keyboardJogging = on; }
    bool isKeyboardJogging() const { return m_keyboardJogging; }
    void setQRIcon(bool on) { m_qrIcon = on; }
    // These repaint at once.
    void showTimeIcon(bool on);
    void showMagnifierIcon(bool on);
    // Mark detection is off while the calibrating pictogram shows.
    void showCalibratingIcon(bool on);
    bool isCalibratingIconShown() const { return m_calibratingIcon; }

    // "gfx/" [+ folder + "/"] + name from res.pkg; the null bitmap when the entry
    // does not open.
    static wxBitmap loadBitmap(const wxString& folder, const wxString& name);

    // Processes a frame and draws the picture with its pictograms on dc; the
    // size of the picture drawn (zero before any picture exists). Paint calls it.
    wxSize render(wxDC& dc);

    bool isShowingSeconds() const { return m_showSeconds; }
    // A live camera has sent no picture for silentAfterMs (or its connection
    // ended): the panel says so over the last picture.
    bool isCameraSilent() const;
    static constexpr long silentAfterMs = 2000;
    // The text the panel shows then.
    static constexpr long TEXT_CAMERA_SILENT = 1188;
    long elapsedSeconds() const { return m_stopwatch.Time() / 1000; }
    int getBlinkState() const { return m_blinkState; }

    void OnPaint(wxPaintEvent& event);
    // Says over the picture (area) that the camera sends nothing, when so.
    void drawSilence(wxDC& dc, const wxSize& area);
    void OnTimer(wxTimerEvent& event);
    void OnFrameTimer(wxTimerEvent& event);

    static constexpr int blinkTimerId = 200;
    static constexpr int frameTimerId = 201;
    // How often the panel looks for a new frame (ms).
    static constexpr int frameCheckMs = 100;

private:
    psd::SymbolDetector* m_detector = nullptr;
    wxTimer* m_blinkTimer = nullptr;
    wxTimer* m_frameTimer = nullptr;
    wxStopWatch m_stopwatch;
    wxBitmap m_pictTime, m_pictKeyboard, m_pictMagnifier, m_pictCalibrate, m_pictQr;
    int m_rotation = 0;
    int m_mirror = 0;
    bool m_showSeconds = false;
    bool m_keyboardJogging = true;
    int m_blinkState = 0;
    bool m_timeIcon = false;
    bool m_magnifierIcon = false;
    bool m_calibratingIcon = false;
    bool m_qrIcon = false;
    // Whether the last paint said that the camera sends nothing.
    bool m_silentShown = false;
    // Since when the panel waits for the camera.
    wxLongLong m_openedAt;
    wxString m_silentText;

    wxDECLARE_EVENT_TABLE();
};

} // namespace trv

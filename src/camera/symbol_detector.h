#pragma once
// psd::SymbolDetector: turns camera pictures into measurements for the camera
// contour cut. For each frame it adjusts contrast and brightness, finds the
// printed round mark nearest the picture centre and says how far it lies from
// the centre in millimetres (the printed mark's known radius gives the scale),
// draws the mark and a centre cross into the result picture the camera panel
// shows, and reads barcodes and QR codes from the last picture.
//
// Offsets are measured in the picture as the frame source delivers it, before
// the panel turns or mirrors it; swap axis and the two negations map them onto
// the cutter's axes as the camera is mounted.
//
// A frame that is not new (the source delivered nothing) is not measured
// again: no mark, offsets 0, the result picture as it was. A measurement
// that must see the camera where it now stands asks for a frame that arrived
// after a given moment (processFrameSince).
//
// Threads: user-interface thread only. Nothing is thrown out of processFrame.

#include <opencv2/core.hpp>

#include <wx/string.h>

#include <chrono>

#include <string>
#include <vector>

namespace psd {

class CameraCapture;

class SymbolDetector {
public:
    // One mark candidate, pixels.
    struct circle {
        double x, y, radius, distance;
    };

    // A detector on camera 0 (empty address); also when no camera could be
    // opened (isCameraReady then says so).
    static SymbolDetector* create();

    SymbolDetector() = default;
    virtual ~SymbolDetector();
    SymbolDetector(const SymbolDetector&) = delete;
    SymbolDetector& operator=(const SymbolDetector&) = delete;

    // Opens (or switches to) the device index or address (see CameraCapture).
    void openCamera(int device, const wxString& address);
    bool isCameraReady() const { return m_cameraReady; }

    // Processes one new frame; false when the camera is not ready. unused has no effect.
    bool processFrame(bool unused = false);
    // Processes the newest frame when it arrived at or after since (also when
    // it was processed before); false, changing nothing, when there is none.
    // Never waits for the camera.
    bool processFrameSince(std::chrono::steady_clock::time_point since);
    // Whether the camera holds a frame that no processing has taken yet.
    bool hasNewFrame() const;
    // Each processes one new frame, then returns an offset in mm.
    double getOffsetX();
    double getOffsetY();
    // The offsets (mm) of the frame processed last, without processing.
    double measuredOffsetX() const;
    double measuredOffsetY() const;
    // Codes in the picture of the last processed frame (no new frame): the last
    // non-empty code text since detection was last switched.
    std::string scanBarcode();

    void enableDetection(bool on);
    bool isDetectionEnabled() const { return m_detectionEnabled; }
    bool isSymbolDetected() const { return m_symbolDetected; }
    // The picture the panel shows (RGB), replaced by every processing.
    const cv::Mat& result() const { return m_result; }
    // The camera's picture that the last processing measured (RGB, as it came).
    const cv::Mat& picture() const { return m_raw; }

    void enableContourScreen(bool on) { m_contourScreen = on; }
    void setSwapAxis(bool on) { m_swapAxis = on; }
    void setNegativeX(bool on) { m_negativeX = on; }
    void setNegativeY(bool on) { m_negativeY = on; }
    void setSymbolRadius(double mm) { m_symbolRadius = mm; }
    void setBrightness(double v) { m_brightness = v; }
    void setContrast(double v) { m_contrast = v; }
    void setMinRadius(int px) { m_minRadius = px; }
    void setMaxRadius(int px) { m_maxRadius = px; }
    void setCircleTolerance(int percent) { m_circleTolerance = percent; }
    // Stored within 0 to 255.
    void setThreshold(double v);

    double getThreshold() const { return m_threshold; }
    double getContrast() const { return m_contrast; }
    double getBrightness() const { return m_brightness; }
    double getMarkX() const { return m_markX; }
    double getMarkY() const { return m_markY; }
    double getMarkRadius() const { return m_markRadius; }
    // The length (mm) one pixel of the last mark found stands for: the
    // smallest offset a measurement can tell from none. 0 before any mark.
    double getPixelSize() const { return m_markRadius > 0 ? m_symbolRadius / m_markRadius : 0; }
    double getRowOffset() const { return m_rowOffset; }
    double getColumnOffset() const { return m_columnOffset; }
    CameraCapture* getCapture() const { return m_capture; }

private:
    bool process();
    void processPicture();
    bool searchMark(cv::Mat& picture);
    void drawOverlays();

    CameraCapture* m_capture = nullptr;
    cv::Mat* m_cameraFrame = nullptr;
    cv::Mat m_raw;
    cv::Mat m_grey;
    cv::Mat m_result;
    double m_contrast = 127.0;
    double m_brightness = 127.0;
    double m_markX = 0, m_markY = 0;
    double m_markRadius = 0;
    double m_threshold = 127.0;
    double m_symbolRadius = 2.5;
    double m_rowOffset = 0;
    double m_columnOffset = 0;
    int m_minRadius = 10;
    int m_maxRadius = 255;
    int m_circleTolerance = 85;
    bool m_detectionEnabled = false;
    bool m_contourScreen = false;
    bool m_swapAxis = false;
    bool m_symbolDetected = false;
    bool m_negativeX = false;
    bool m_negativeY = false;
    bool m_cameraReady = true;
    std::string m_lastBarcode;
    std::vector<circle> m_candidates;
};

} // namespace psd

#pragma once
// A cutter head with a camera, for closed-loop tests of the camera dialog:
// the fake cutter's HP-GL tool-up moves ("PUx,y;") give the head position,
// and the fake network camera serves the printed sheet as the camera sees it
// from there: the camera looks at head position + camera offset, and with the
// camera unrotated the picture's up is head +x and its left head +y.
//
//   FakeTcpCutter cutter;
//   CameraHeadStand stand(cutter, {2.5, -2.5});
//   stand.addMark({100, 50});                 // a printed mark at head (100, 50)
//   ... the dialog opens stand.address() ...
//   stand.waitForHead(x, y); stand.waitForFreshFrames(capture);
//
// Pictures carry the number of head moves seen so far and of the marks and
// codes added (modulo 256) in faint
// blocks along the top edge, so that waitForFreshFrames takes only a picture
// made after the last move and skips the ones a socket still holds from before
// (a real camera's latency, which a test must not race), and below them the
// head position they were drawn for (stampedHead).
//
// Thread-safe: the camera's thread makes the pictures, the test's thread
// waits and reads.

#include "tests/support/camera_fake_stream.h"
#include "tests/support/camera_sheet.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace psd {
class CameraCapture;
}

namespace trv::test {

class FakeCutter;

class CameraHeadStand {
public:
    // unitsPerMm: the cutter's resolution; pxPerMm: the camera's scale.
    CameraHeadStand(const FakeCutter& cutter, cv::Point2d cameraOffset, double unitsPerMm = 40,
                    double pxPerMm = 20, cv::Size picture = cv::Size(640, 480));

    // A printed mark (radius mm) whose centre the camera sees centred with
    // the head at headMm - camera offset.
    void addMark(cv::Point2d headMm, double radiusMm = 2.5);
    // A printed QR code of text, its side sizeMm, centred where a mark at
    // headMm would be.
    void addQrCode(cv::Point2d headMm, double sizeMm, const std::string& text);
    std::string address() const { return m_camera.address(); }
    // A head that travels at mmPerSecond instead of jumping (0: jumps), seen
    // by a camera whose pictures show the head as it stood delay earlier.
    // Moves queue in the cutter one after the other, each starting when its
    // bytes arrived or the move before ended.
    void setMotion(double mmPerSecond, std::chrono::milliseconds delay);
    FakeNetworkCamera& camera() { return m_camera; }

    // The head position of the last tool-up move the cutter received (mm).
    cv::Point2d head() const;
    // Waits until the cutter's last move reached (x, y) within half a unit.
    bool waitForHead(double x, double y, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Reads pictures from capture until one was made after every move the
    // cutter has received so far and every mark or code added (so it shows
    // the head where it now stands, over the sheet as it now is).
    bool waitForFreshFrames(psd::CameraCapture& capture, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The head position (mm, to 1/40) a picture of this stand was drawn for,
    // read from its stamp (RGB or BGR alike); false for a picture too small
    // to carry one.
    static bool stampedHead(const cv::Mat& picture, cv::Point2d& head);

private:
    cv::Mat picture();
    // Parses the cutter's bytes; returns the head and the number of moves.
    cv::Point2d parse(int* moves) const;
    struct Move {
        cv::Point2d to;
        size_t offset; // of its bytes in what the cutter received
    };
    std::vector<Move> moves() const;
    // Where the moving head stood at time at, and how many moves had come.
    cv::Point2d headAt(std::chrono::steady_clock::time_point at, int* moves) const;

    const FakeCutter& m_cutter;
    cv::Point2d m_offset;
    double m_units;
    double m_pxPerMm;
    cv::Size m_size;
    mutable std::mutex m_mutex;
    CameraSheet m_sheet;
    int m_changes = 0; // marks and codes added
    double m_speed = 0; // mm/s; 0 jumps
    std::chrono::milliseconds m_delay{0};
    FakeNetworkCamera m_camera;
};

} // namespace trv::test

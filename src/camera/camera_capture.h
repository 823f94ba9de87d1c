#pragma once
// psd::CameraCapture: the source of the camera pictures the mark detector looks
// at. A picture comes either from a capture device (OpenCV's V4L2 back end by
// device index; a file, an image sequence or a stream address through FFmpeg or
// the image-sequence back end) or from a network camera that sends JPEG pictures
// over TCP, each framed as "J_S=" + JPEG + "J_E;" (FrameStreamParser). An
// address that contains ":5000" is such a frame stream; any other address names
// a capture device; the empty address selects the device by index.
//
// A live source (the frame stream, a device by index) is read by a thread of
// the source's own, which takes everything the camera has sent, decodes only
// the newest complete picture and keeps it with the time it arrived: a picture
// is never older than the camera's own delay, however slowly it is asked for,
// and asking never waits for the camera. A file or an image sequence is read
// on the caller's thread, one picture per call, in order.
//
// Every picture is handed on as 8-bit RGB. getFrame tells whether the picture is
// new (isNewFrame): no picture since the last call, the end of a file, a frame
// that did not decode leave the previous picture in place and say so.
//
// Threads: the public calls come from one thread (the user-interface thread);
// the reader thread only hands over pictures under a lock.

#include "camera/frame_stream_parser.h"
#include "camera/video_capture.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trv {
class Com;
}

namespace psd {

class CameraCapture {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes taken from the socket at a time; a longer queue is read in turns.
    static constexpr size_t readSize = size_t(1) << 20;
    // Stream pictures larger than this in either direction are dropped undecoded.
    static constexpr int maxPictureSide = 4096;
    // How long a stream connection waits for the camera.
    static constexpr int connectWaitMs = 2000;
    // How long the reader waits for the camera before it looks whether to stop.
    static constexpr int readerPollMs = 50;

    // A source opened on the device or address (see open); null when it cannot be opened.
    static CameraCapture* create(int device, const std::string& address);

    CameraCapture();
    ~CameraCapture();
    CameraCapture(const CameraCapture&) = delete;
    CameraCapture& operator=(const CameraCapture&) = delete;

    // (Re)opens the source. A stream address closes any earlier stream and
    // connects (also to the same address again: a camera that dropped comes
    // back); a device closes the stream and opens the device. False when the
    // chosen source could not be opened (also when the stream connection failed).
    bool open(int device, const std::string& address);

    // The newest picture (owned by the source, valid until the next call);
    // the previous one when none came since. Never waits for a live camera.
    cv::Mat* getFrame();
    // Whether the last getFrame brought a new picture.
    bool isNewFrame() const { return m_newFrame; }
    // When the picture of the last getFrame arrived in full (a live source) or
    // was read (a file); the clock's epoch before the first picture.
    Clock::time_point frameTime() const { return m_frameTime; }
    // Whether a live source holds a picture that getFrame has not handed out yet.
    bool hasNewFrame() const;
    // A live source: a frame stream or a device by index, read by the reader.
    bool isLive() const { return m_stream || m_reader.joinable(); }
    // When the newest picture of a live source arrived, whether or not
    // getFrame has handed it out; the clock's epoch before the first.
    Clock::time_point latestFrameTime() const;

    // Scans n bytes as the whole of one connection's stream and decodes the
    // newest frame they complete; true when that gave a new picture. For a
    // source without an open stream (fuzz target, benchmarks).
    bool scanStreamBytes(const unsigned char* data, size_t n);

    bool isStream() const { return m_stream; }
    // A stream connection is open and the camera has not ended it.
    bool isConnected() const { return m_connected && !m_dropped; }
    const cv::Mat& frame() const { return m_frame; }

private:
    bool openDevice(int device, const std::string& address);
    void closeStream();
    void startReader(bool stream);
    void stopReader();
    void readerLoop(bool stream);
    // One turn of the stream reader: waits briefly for bytes, then takes all
    // the socket holds; false when the connection has ended.
    bool readStreamFrame();
    void publish(cv::Mat&& rgb, Clock::time_point arrived);

    std::unique_ptr<unsigned char[]> m_receive;
    FrameStreamParser m_parser;
    std::vector<unsigned char> m_jpeg;
    VideoCapture m_capture;
    cv::Mat m_frame;
    cv::Mat m_deviceFrame;
    Clock::time_point m_frameTime{};
    bool m_connected = false;
    bool m_stream = false;
    bool m_newFrame = false;
    std::unique_ptr<trv::Com> m_port;

    // Handed over by the reader thread.
    mutable std::mutex m_mutex;
    cv::Mat m_latest;
    Clock::time_point m_latestTime{};
    std::uint64_t m_latestNumber = 0;
    std::uint64_t m_takenNumber = 0;
    std::thread m_reader;
    std::atomic<bool> m_stopReader{false};
    std::atomic<bool> m_dropped{false};
};

// The size a JPEG's frame header states, read without decoding; false when the
// bytes hold no JPEG frame header.
bool jpegHeaderSize(const unsigned char* data, size_t n, int& width, int& height);

// Decodes a stream frame's JPEG bytes into an RGB picture; false (rgb left
// alone) for bytes that are no complete JPEG or a picture beyond
// CameraCapture::maxPictureSide. Any thread.
bool decodeStreamPicture(const unsigned char* data, size_t n, cv::Mat& rgb);

} // namespace psd

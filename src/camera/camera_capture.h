#pragma once
// psd::CameraCapture: the source of the camera pictures the mark detector looks
// at. A picture comes either from a capture device (OpenCV's V4L2 back end by
// device index; a file, an image sequence or a stream address through FFmpeg or
// the image-sequence back end) or from a network camera that sends JPEG pictures
// over TCP, each framed as "J_S=" + JPEG + "J_E;". An address that contains
// ":5000" is such a frame stream; any other address names a capture device; the
// empty address selects the device by index.
//
// Every picture is handed on as 8-bit RGB. getFrame tells whether the picture is
// new (isNewFrame): a device that delivered nothing, the end of a file, a read
// without a complete frame or an undecodable JPEG leave the previous picture in
// place and say so.
//
// Threads: one source is used on one thread (the user-interface thread).
// A stream read blocks for at most one second.

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace trv {
class Com;
}

namespace psd {

class CameraCapture {
public:
    // Bytes of one stream read; a frame is decoded only when all of it lies in one read.
    static constexpr size_t readSize = 82400;
    // Stream pictures larger than this in either direction are dropped unread.
    static constexpr int maxPictureSide = 4096;
    // How long a stream read waits for its bytes, and a stream connection for the camera.
    static constexpr int readWaitMs = 1000;
    static constexpr int connectWaitMs = 2000;

    // A source opened on the device or address (see open); null when it cannot be opened.
    static CameraCapture* create(int device, const std::string& address);

    CameraCapture();
    ~CameraCapture();
    CameraCapture(const CameraCapture&) = delete;
    CameraCapture& operator=(const CameraCapture&) = delete;

    // (Re)opens the source. A stream address closes any earlier stream and
    // connects; a device closes the stream and opens the device. False when the
    // chosen source could not be opened (also when the stream connection failed).
    bool open(int device, const std::string& address);

    // Reads one picture into the frame and returns it (owned by the source, valid
    // until the next call). The frame keeps its previous picture when no new one came.
    cv::Mat* getFrame();
    // Whether the last getFrame brought a new picture.
    bool isNewFrame() const { return m_newFrame; }

    // One stream read: true when a complete frame was decoded into the frame.
    bool readStreamFrame();
    // Scans n bytes as one stream read (at most readSize are taken) and decodes the
    // first complete frame; true when it gave a new picture. The stream read and
    // the fuzz target share it.
    bool scanStreamBytes(const unsigned char* data, size_t n);

    bool isStream() const { return m_stream; }
    bool isConnected() const { return m_connected; }
    const cv::Mat& frame() const { return m_frame; }

private:
    bool scanReceived(size_t n);
    bool decodeFrame(size_t length);
    bool openDevice(int device, const std::string& address);
    void closeStream();

    int m_frameLength = 0;
    int m_inFrame = 0;
    int m_markerCount = 0;
    std::unique_ptr<unsigned char[]> m_receive;
    std::unique_ptr<unsigned char[]> m_frameBuffer;
    cv::Mat m_decoded;
    cv::VideoCapture m_capture;
    cv::Mat m_frame;
    cv::Mat m_deviceFrame;
    bool m_connected = false;
    bool m_stream = false;
    bool m_newFrame = false;
    std::unique_ptr<trv::Com> m_port;
};

// The size a JPEG's frame header states, read without decoding; false when the
// bytes hold no JPEG frame header.
bool jpegHeaderSize(const unsigned char* data, size_t n, int& width, int& height);

} // namespace psd

#include "camera/camera_capture.h"

#include "camera/jpeg_decode.h"
#include "device/com.h"
#include "platform/tcpclient.h"

#include <opencv2/imgproc.hpp>

#include <wx/log.h>

#include <algorithm>

namespace psd {

namespace {

// A device picture of 1, 3 or 4 channels as RGB into a new picture; false for
// anything else.
bool deviceToRgb(const cv::Mat& picture, cv::Mat& rgb)
{
    switch (picture.channels()) {
    case 3:
        cv::cvtColor(picture, rgb, cv::COLOR_BGR2RGB);
        return true;
    case 4:
        cv::cvtColor(picture, rgb, cv::COLOR_BGRA2RGB);
        return true;
    case 1:
        cv::cvtColor(picture, rgb, cv::COLOR_GRAY2RGB);
        return true;
    default:
        return false;
    }
}

} // namespace

CameraCapture* CameraCapture::create(int device, const std::string& address)
{
    auto source = std::make_unique<CameraCapture>();
    if (!source->open(device, address))
        return nullptr;
    return source.release();
}

CameraCapture::CameraCapture()
    : m_receive(new unsigned char[readSize]),
      m_frame(480, 640, CV_8UC3, cv::Scalar::all(0)),
      m_port(std::make_unique<trv::Com>())
{
    // The port is prepared for a stream but not opened: the first open chooses
    // the real source.
    m_port->setDeviceType(trv::Com::deviceTcp);
    // A camera's stream is no cutter: its short connect limit stands
    // without a wait window.
    m_port->setWaitInPlace(true);
    m_port->setPortName("TCP/IP");
    m_port->setTcpIP("127.0.0.1");
    m_port->setTcpPort("8080");
}

CameraCapture::~CameraCapture()
{
    stopReader();
    closeStream();
    m_capture.release();
}

void CameraCapture::closeStream()
{
    if (m_connected) {
        m_port->close();
        m_connected = false;
    }
}

bool CameraCapture::open(int device, const std::string& address)
{
    // The reader owns the socket and the device while it runs.
    stopReader();
    if (!address.empty() && address.find(":5000") != std::string::npos) {
        m_port->setDeviceType(trv::Com::deviceTcp);
        const size_t colon = address.find(':');
        closeStream();
        m_port->setTcpIP(wxString::FromUTF8(address.substr(0, colon)));
        m_port->setTcpPort(wxString::FromUTF8(address.substr(colon + 1)));
        m_port->setConnectTimeout(connectWaitMs);
        m_stream = true;
        m_dropped = false;
        m_parser.reset();
        if (!m_port->open()) {
            wxLogDebug("camera stream %s: %s", address, m_port->getErrorText());
            m_port->close();
            return false;
        }
        m_connected = true;
        startReader(true);
        return true;
    }
    const bool opened = openDevice(device, address);
    m_stream = false;
    closeStream();
    // A camera by index is live; a file or a sequence is read in order.
    if (opened && address.empty())
        startReader(false);
    return opened;
}

bool CameraCapture::openDevice(int device, const std::string& address)
{
    m_capture.release();
    if (address.empty())
        return m_capture.open(device, cv::CAP_V4L2);
    // Never the automatic choice for an address: it may reach a back end that
    // runs the text as a pipeline description.
    if (m_capture.open(address, cv::CAP_FFMPEG))
        return true;
    return m_capture.open(address, cv::CAP_IMAGES);
}

void CameraCapture::startReader(bool stream)
{
    m_stopReader = false;
    m_reader = std::thread([this, stream] { readerLoop(stream); });
}

void CameraCapture::stopReader()
{
    if (!m_reader.joinable())
        return;
    m_stopReader = true;
    m_reader.join();
    m_stopReader = false;
}

void CameraCapture::readerLoop(bool stream)
{
    while (!m_stopReader) {
        if (stream) {
            if (!readStreamFrame()) {
                m_dropped = true;
                return;
            }
            continue;
        }
        // A device hands out its pictures in the order it took them: taking
        // every one keeps its queue empty, so the newest is always the next.
        cv::Mat picture, rgb;
        if (!m_capture.read(picture) || picture.empty() || !deviceToRgb(picture, rgb)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(readerPollMs));
            continue;
        }
        publish(std::move(rgb), Clock::now());
    }
}

bool CameraCapture::readStreamFrame()
{
    trv::platform::TcpClient* socket = m_port->getTcpSocket();
    if (!socket || !socket->isConnected())
        return false;
    auto open = [socket] { return !socket->isPeerClosed() && socket->error().empty(); };
    unsigned char* buffer = m_receive.get();
    size_t n = socket->receive(buffer, 1, readerPollMs);
    if (n == 0)
        return open();
    // Everything queued is read before anything is decoded: only the newest
    // complete picture is worth the decoding.
    Clock::time_point arrived;
    while (true) {
        n += socket->receive(buffer + n, readSize - n, 0);
        arrived = Clock::now();
        m_parser.feed(buffer, n);
        if (n < readSize || m_stopReader)
            break;
        n = 0;
    }
    cv::Mat rgb;
    if (m_parser.takeFrame(m_jpeg) && decodeStreamPicture(m_jpeg.data(), m_jpeg.size(), rgb))
        publish(std::move(rgb), arrived);
    return open();
}

void CameraCapture::publish(cv::Mat&& rgb, Clock::time_point arrived)
{
    std::lock_guard lock(m_mutex);
    m_latest = std::move(rgb);
    m_latestTime = arrived;
    ++m_latestNumber;
}

bool CameraCapture::hasNewFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_latestNumber != m_takenNumber;
}

CameraCapture::Clock::time_point CameraCapture::latestFrameTime() const
{
    std::lock_guard lock(m_mutex);
    return m_latestTime;
}

cv::Mat* CameraCapture::getFrame()
{
    m_newFrame = false;
    if (m_stream || m_reader.joinable()) {
        std::lock_guard lock(m_mutex);
        if (m_latestNumber != m_takenNumber) {
            m_takenNumber = m_latestNumber;
            // Shares the pixels: the reader never writes into a picture it
            // has handed over.
            m_frame = m_latest;
            m_frameTime = m_latestTime;
            m_newFrame = true;
        }
        return &m_frame;
    }
    if (!m_capture.isOpened() || !m_capture.read(m_deviceFrame) || m_deviceFrame.empty())
        return &m_frame;
    cv::Mat rgb;
    if (!deviceToRgb(m_deviceFrame, rgb))
        return &m_frame;
    m_frame = rgb;
    m_frameTime = Clock::now();
    m_newFrame = true;
    return &m_frame;
}

bool CameraCapture::scanStreamBytes(const unsigned char* data, size_t n)
{
    m_newFrame = false;
    if (m_reader.joinable())
        return false;
    m_parser.reset();
    m_parser.feed(data, n);
    cv::Mat rgb;
    if (!m_parser.takeFrame(m_jpeg) || !decodeStreamPicture(m_jpeg.data(), m_jpeg.size(), rgb))
        return false;
    m_frame = rgb;
    m_frameTime = Clock::now();
    m_newFrame = true;
    return true;
}

bool decodeStreamPicture(const unsigned char* data, size_t n, cv::Mat& rgb)
{
    int width = 0, height = 0;
    if (!jpegHeaderSize(data, n, width, height) || width > CameraCapture::maxPictureSide
        || height > CameraCapture::maxPictureSide)
        return false;
    // A picture without its end marker was cut off: the decoder would fill
    // the missing part with grey and hand it on as a new picture.
    static const unsigned char end[2] = {0xFF, 0xD9};
    if (std::search(data, data + n, end, end + 2) == data + n)
        return false;
    cv::Mat decoded;
    if (!decodeJpeg(data, n, CameraCapture::maxPictureSide, decoded))
        return false;
    rgb = decoded;
    return true;
}

bool jpegHeaderSize(const unsigned char* data, size_t n, int& width, int& height)
{
    if (n < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= n) {
        if (data[i] != 0xFF)
            return false;
        const unsigned char marker = data[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const size_t length = (static_cast<size_t>(data[i + 2]) << 8) | data[i + 3];
        if (length < 2)
            return false;
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (i + 9 > n || length < 7)
                return false;
            height = (data[i + 5] << 8) | data[i + 6];
            width = (data[i + 7] << 8) | data[i + 8];
            return width > 0 && height > 0;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false; // scan data before any frame header
        i += 2 + length;
    }
    return false;
}

} // namespace psd

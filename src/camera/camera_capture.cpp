#include "camera/camera_capture.h"

#include "device/com.h"
#include "platform/tcpclient.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <wx/log.h>

#include <algorithm>
#include <cstring>

namespace psd {

namespace {

constexpr size_t bufferSize = 1024 * 1024;

} // namespace

CameraCapture* CameraCapture::create(int device, const std::string& address)
{
    auto source = std::make_unique<CameraCapture>();
    if (!source->open(device, address))
        return nullptr;
    return source.release();
}

CameraCapture::CameraCapture()
    : m_receive(new unsigned char[bufferSize]),
      m_frameBuffer(new unsigned char[bufferSize]),
      m_frame(480, 640, CV_8UC3, cv::Scalar::all(0)),
      m_port(std::make_unique<trv::Com>())
{
    // The port is prepared for a stream but not opened: the first open chooses
    // the real source.
    m_port->setDeviceType(trv::Com::deviceTcp);
    m_port->setPortName("TCP/IP");
    m_port->setTcpIP("127.0.0.1");
    m_port->setTcpPort("8080");
}

CameraCapture::~CameraCapture()
{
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
    if (!address.empty() && address.find(":5000") != std::string::npos) {
        m_port->setDeviceType(trv::Com::deviceTcp);
        const size_t colon = address.find(':');
        closeStream();
        m_port->setTcpIP(wxString::FromUTF8(address.substr(0, colon)));
        m_port->setTcpPort(wxString::FromUTF8(address.substr(colon + 1)));
        m_port->setConnectTimeout(connectWaitMs);
        m_stream = true;
        if (!m_port->open()) {
            wxLogDebug("camera stream %s: %s", address, m_port->getErrorText());
            m_port->close();
            return false;
        }
        m_connected = true;
        return true;
    }
    const bool opened = openDevice(device, address);
    m_stream = false;
    closeStream();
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

cv::Mat* CameraCapture::getFrame()
{
    m_newFrame = false;
    if (m_stream) {
        const trv::platform::TcpClient* socket = m_connected ? m_port->getTcpSocket() : nullptr;
        if (socket && socket->isConnected())
            m_newFrame = readStreamFrame();
        return &m_frame;
    }
    if (!m_capture.isOpened() || !m_capture.read(m_deviceFrame) || m_deviceFrame.empty())
        return &m_frame;
    switch (m_deviceFrame.channels()) {
    case 3:
        cv::cvtColor(m_deviceFrame, m_frame, cv::COLOR_BGR2RGB);
        break;
    case 4:
        cv::cvtColor(m_deviceFrame, m_frame, cv::COLOR_BGRA2RGB);
        break;
    case 1:
        cv::cvtColor(m_deviceFrame, m_frame, cv::COLOR_GRAY2RGB);
        break;
    default:
        return &m_frame;
    }
    m_newFrame = true;
    return &m_frame;
}

bool CameraCapture::readStreamFrame()
{
    trv::platform::TcpClient* socket = m_port->getTcpSocket();
    if (!socket || !socket->isConnected())
        return false;
    const size_t n = socket->receive(m_receive.get(), readSize, readWaitMs);
    return scanReceived(n);
}

bool CameraCapture::scanStreamBytes(const unsigned char* data, size_t n)
{
    n = std::min(n, readSize);
    std::memcpy(m_receive.get(), data, n);
    return scanReceived(n);
}

bool CameraCapture::scanReceived(size_t n)
{
    m_frameLength = 0;
    m_markerCount = 0;
    m_inFrame = 0;
    unsigned char* out = m_frameBuffer.get();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = m_receive[i];
        if (c == 'J' && m_markerCount == 0) {
            m_markerCount = 1;
        } else if (c == '_' && m_markerCount == 1) {
            m_markerCount = 2;
        } else if ((c == 'S' || c == 'E') && m_markerCount == 2) {
            m_markerCount = 3;
        } else if (c == '=' && m_markerCount == 3) {
            // A start marker inside a frame leaves its first three bytes in
            // the data; the '=' itself is never part of a picture.
            m_markerCount = 0;
            m_inFrame = 1;
            continue;
        } else if (c == ';' && m_markerCount == 3) {
            if (m_inFrame)
                return decodeFrame(static_cast<size_t>(m_frameLength - 3));
            m_markerCount = 0;
            m_inFrame = 0;
            m_frameLength = 0;
            continue;
        } else {
            m_markerCount = 0;
        }
        if (m_inFrame)
            out[m_frameLength++] = c;
    }
    return false;
}

bool CameraCapture::decodeFrame(size_t length)
{
    int width = 0, height = 0;
    if (!jpegHeaderSize(m_frameBuffer.get(), length, width, height) || width > maxPictureSide || height > maxPictureSide)
        return false;
    // A picture without its end marker was cut off: the decoder would fill
    // the missing part with grey and hand it on as a new picture.
    static const unsigned char end[2] = {0xFF, 0xD9};
    const unsigned char* data = m_frameBuffer.get();
    if (std::search(data, data + length, end, end + 2) == data + length)
        return false;
    try {
        const cv::Mat bytes(1, static_cast<int>(length), CV_8UC1, m_frameBuffer.get());
        cv::imdecode(bytes, cv::IMREAD_COLOR, &m_decoded);
    } catch (const cv::Exception& e) {
        wxLogDebug("camera stream picture not decoded: %s", e.what());
        return false;
    }
    if (m_decoded.empty() || m_decoded.type() != CV_8UC3)
        return false;
    // The frame takes the picture's own size; the caller's pointer stays valid.
    cv::cvtColor(m_decoded, m_frame, cv::COLOR_BGR2RGB);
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

#include "camera/symbol_detector.h"

#include "camera/better_blob_detector.h"
#include "camera/camera_capture.h"

#include <opencv2/imgproc.hpp>
#include <zbar.h>

#include <wx/log.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cmath>

namespace psd {

namespace {

double roundEven(double v)
{
    return std::nearbyint(v);
}

} // namespace

SymbolDetector* SymbolDetector::create()
{
    auto* detector = new SymbolDetector;
    detector->openCamera(0, wxString());
    return detector;
}

SymbolDetector::~SymbolDetector()
{
    delete m_capture;
}

void SymbolDetector::openCamera(int device, const wxString& address)
{
    m_cameraReady = true;
    const wxCharBuffer converted = address.mb_str(wxConvLibc);
    const std::string text = converted.data() ? std::string(converted.data()) : std::string();
    if (m_capture) {
        if (!m_capture->open(device, text))
            m_cameraReady = false;
    } else {
        m_capture = CameraCapture::create(device, text);
        if (!m_capture)
            m_cameraReady = false;
    }
}

void SymbolDetector::setThreshold(double v)
{
    m_threshold = v < 0 ? 0 : (v > 255 ? 255 : v);
}

void SymbolDetector::enableDetection(bool on)
{
    m_detectionEnabled = on;
    m_lastBarcode.clear();
}

bool SymbolDetector::processFrame(bool)
{
    if (!m_cameraReady || !m_capture)
        return false;
    try {
        return process();
    } catch (const std::exception& e) {
        // Called from painting: nothing may leave here. The last picture stays.
        wxLogDebug("camera picture not processed: %s", e.what());
        m_symbolDetected = false;
        return true;
    }
}

bool SymbolDetector::process()
{
    m_cameraFrame = m_capture->getFrame();
    if (!m_capture->isNewFrame()) {
        // The picture was measured already: a second measurement would apply
        // an old offset again after the head has moved.
        m_symbolDetected = false;
        m_rowOffset = m_columnOffset = 0;
        return true;
    }
    processPicture();
    return true;
}

bool SymbolDetector::processFrameSince(std::chrono::steady_clock::time_point since)
{
    if (!m_cameraReady || !m_capture)
        return false;
    m_cameraFrame = m_capture->getFrame();
    if (m_capture->frameTime() < since)
        return false;
    try {
        processPicture();
    } catch (const std::exception& e) {
        wxLogDebug("camera picture not processed: %s", e.what());
        m_symbolDetected = false;
        m_rowOffset = m_columnOffset = 0;
    }
    return true;
}

bool SymbolDetector::hasNewFrame() const
{
    return m_cameraReady && m_capture && m_capture->hasNewFrame();
}

void SymbolDetector::processPicture()
{
    m_symbolDetected = false;
    m_rowOffset = m_columnOffset = 0;
    if (m_cameraFrame->empty() || m_cameraFrame->type() != CV_8UC3)
        return;
    m_cameraFrame->copyTo(m_raw);
    m_raw.convertTo(m_result, -1, m_contrast, m_brightness);
    if (m_detectionEnabled && searchMark(m_result)) {
        const cv::Point centre(static_cast<int>(roundEven(m_markX)), static_cast<int>(roundEven(m_markY)));
        const cv::Scalar green(0, 255, 0);
        cv::circle(m_result, centre, static_cast<int>(roundEven(m_markRadius)), green, 3, cv::LINE_8);
        cv::circle(m_result, centre, 3, green, cv::FILLED, cv::LINE_8);
    }
    drawOverlays();
}

void SymbolDetector::drawOverlays()
{
    auto cross = [&](int cx, int cy, const cv::Scalar& colour) {
        auto line = [&](int x0, int y0, int x1, int y1) {
            cv::line(m_result, {x0, y0}, {x1, y1}, colour, 2, cv::LINE_8);
        };
        line(cx - 50, cy, cx - 15, cy);
        line(cx + 15, cy, cx + 50, cy);
        line(cx, cy - 50, cx, cy - 15);
        line(cx, cy + 15, cx, cy + 50);
        line(cx - 1, cy, cx + 1, cy);
        line(cx, cy - 1, cx, cy + 1);
    };
    const int cx = (m_result.cols >> 1) - 1, cy = (m_result.rows >> 1) - 1;
    cross(cx, cy, cv::Scalar(0, 0, 0));
    cross(cx + 1, cy + 1, cv::Scalar(0, 250, 0));
}

bool SymbolDetector::searchMark(cv::Mat& picture)
{
    m_symbolDetected = false;
    m_rowOffset = m_columnOffset = 0;
    m_markX = m_markY = 0;

    cv::cvtColor(picture, m_grey, cv::COLOR_RGB2GRAY);
    cv::blur(m_grey, m_grey, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    cv::threshold(m_grey, m_grey, m_threshold, 3 * m_threshold, cv::THRESH_BINARY);

    cv::BetterBlobDetector::Params p;
    p.filterByArea = true;
    p.minArea = static_cast<float>(3.14159 * m_minRadius * m_minRadius);
    p.maxArea = static_cast<float>(3.14159 * m_maxRadius * m_maxRadius);
    p.filterByConvexity = true;
    p.minConvexity = 0.97f;
    p.filterByInertia = true;
    p.minInertiaRatio = 0.1f;
    p.filterByCircularity = true;
    if (m_circleTolerance != 0) {
        p.minCircularity = m_circleTolerance >= 85 ? 0.85f : static_cast<float>(m_circleTolerance / 100.0);
    } else {
        p.filterByCircularity = false;
        p.filterByConvexity = false;
        p.filterByInertia = false;
    }
    std::vector<cv::KeyPoint> points;
    cv::BetterBlobDetector::create(p)->detect(m_grey, points);
    if (points.empty()) {
        p.blobColor = 255;
        cv::BetterBlobDetector::create(p)->detect(m_grey, points);
    }

    m_candidates.clear();
    const int cx = m_grey.cols >> 1, cy = m_grey.rows >> 1;
    for (const cv::KeyPoint& k : points) {
        circle c;
        c.x = roundEven(k.pt.x);
        c.y = roundEven(k.pt.y);
        c.radius = k.size != 0 ? roundEven(k.size / 2) : 0.1;
        const double squares = (c.x - cx) * (c.x - cx) + (c.y - cy) * (c.y - cy);
        c.distance = squares > 0 ? std::sqrt(squares) : 0;
        m_candidates.push_back(c);
    }
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const circle& a, const circle& b) { return a.distance < b.distance; });
    if (!m_candidates.empty()) {
        const circle& best = m_candidates.front();
        m_markX = best.x;
        m_markY = best.y;
        m_markRadius = best.radius;
        const double scale = m_symbolRadius / m_markRadius;
        m_columnOffset = (m_grey.cols / 2 - m_markX) * scale;
        m_rowOffset = (m_grey.rows / 2 - m_markY) * scale;
        m_symbolDetected = true;
    }
    if (m_contourScreen)
        cv::cvtColor(m_grey, picture, cv::COLOR_GRAY2RGB);
    return m_symbolDetected;
}

double SymbolDetector::getOffsetX()
{
    processFrame();
    return measuredOffsetX();
}

double SymbolDetector::getOffsetY()
{
    processFrame();
    return measuredOffsetY();
}

double SymbolDetector::measuredOffsetX() const
{
    const double v = m_swapAxis ? m_columnOffset : m_rowOffset;
    return m_negativeX ? -v : v;
}

double SymbolDetector::measuredOffsetY() const
{
    const double v = m_swapAxis ? m_rowOffset : m_columnOffset;
    return m_negativeY ? -v : v;
}

std::string SymbolDetector::scanBarcode()
{
    if (m_raw.empty())
        return m_lastBarcode;
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    // Code texts come back byte for byte, not converted by a guessed charset.
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    cv::cvtColor(m_raw, m_grey, cv::COLOR_RGB2GRAY);
    if (!m_grey.isContinuous())
        m_grey = m_grey.clone();
    zbar::Image image(static_cast<unsigned>(m_grey.cols), static_cast<unsigned>(m_grey.rows), "Y800", m_grey.data,
                      static_cast<unsigned long>(m_grey.cols) * static_cast<unsigned long>(m_grey.rows));
    scanner.scan(image);
    for (zbar::Image::SymbolIterator s = image.symbol_begin(); s != image.symbol_end(); ++s) {
        const std::string text = s->get_data();
        if (!text.empty()) {
            m_lastBarcode = text;
            break;
        }
    }
    // The image only borrowed the bytes.
    image.set_data(nullptr, 0);
    return m_lastBarcode;
}

} // namespace psd

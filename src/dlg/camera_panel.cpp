/*
 * Shows the camera picture and keeps it current. A fast timer asks for a repaint when a frame has
 * arrived or the camera's silence has begun or ended; the paint then has the detector process a
 * frame, fits and turns the result, and lays pictograms and any warning over it. The silence state
 * found by a paint is kept, and the timer compares against it to notice a change. Without a
 * detector the panel stays blank, and the other methods allow for that.
 */
#include "dlg/camera_panel.h"

#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "model/xml.h"
#include "widgets/gui_helper.h"

#include <wx/arrstr.h>
#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace trv {

wxBEGIN_EVENT_TABLE(CameraPanel, wxPanel)
    EVT_PAINT(CameraPanel::OnPaint)
    EVT_TIMER(CameraPanel::blinkTimerId, CameraPanel::OnTimer)
    EVT_TIMER(CameraPanel::frameTimerId, CameraPanel::OnFrameTimer)
wxEND_EVENT_TABLE()

CameraPanel::CameraPanel(wxWindow* parent)
{
    // wxAutoBufferedPaintDC needs this style, which also stops the toolkit from erasing the
    // background before each paint. It is set before Create so that the window is made with it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    m_pictTime = loadBitmap(wxString(), "pict_time.png");
    m_pictKeyboard = loadBitmap(wxString(), "pict_keyboard.png");
    m_pictMagnifier = loadBitmap(wxString(), "pict_magnifier.png");
    m_pictCalibrate = loadBitmap(wxString(), "pict_calibrate.png");
    m_pictQr = loadBitmap(wxString(), "pict_qr.png");
    m_detector = psd::SymbolDetector::create();
    // create may return null, so each use of the detector is guarded.
    if (m_detector)
        m_detector->enableDetection(true);
    m_blinkTimer = new wxTimer(this, blinkTimerId);
    m_blinkTimer->Start(1000);
    m_frameTimer = new wxTimer(this, frameTimerId);
    m_frameTimer->Start(frameCheckMs);
    // Starts the grace period of isCameraSilent for the camera in use from the beginning.
    m_openedAt = wxGetLocalTimeMillis();
}

// The timers end before the detector, because OnFrameTimer reads it.
CameraPanel::~CameraPanel()
{
    m_blinkTimer->Stop();
    delete m_blinkTimer;
    m_frameTimer->Stop();
    delete m_frameTimer;
    delete m_detector;
}

void CameraPanel::openCamera(int device, const wxString& address)
{
    if (m_detector)
        m_detector->openCamera(device, address);
    // Restarts the grace period, so that a newly opened camera is not called silent because of an
    // old frame time.
    m_openedAt = wxGetLocalTimeMillis();
}

// A stream that has lost its connection is silent at once. Otherwise both the last frame and the
// opening must lie more than 2000 ms back: with a frame 2500 ms old and a camera opened 1200 ms
// ago the answer is still false.
bool CameraPanel::isCameraSilent() const
{
    const psd::CameraCapture* capture = m_detector ? m_detector->getCapture() : nullptr;
    if (!capture || !capture->isLive())
        return false;
    if (capture->isStream() && !capture->isConnected())
        return true;
    using Clock = psd::CameraCapture::Clock;
    const auto sinceFrame = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now() - capture->latestFrameTime());
    const wxLongLong sinceOpen = wxGetLocalTimeMillis() - m_openedAt;
    return sinceFrame.count() > silentAfterMs && sinceOpen > silentAfterMs;
}

void CameraPanel::showTimeIcon(bool on)
{
    m_timeIcon = on;
    Refresh(true);
}

void CameraPanel::showMagnifierIcon(bool on)
{
    m_magnifierIcon = on;
    if (on) {
        m_showSeconds = true;
        m_stopwatch.Start(0);
    } else {
        // Pausing keeps the count, so elapsedSeconds still gives the length of the finished
        // search; the next start begins at 0 again.
        m_stopwatch.Pause();
        m_showSeconds = false;
    }
    Refresh(true);
}

void CameraPanel::showCalibratingIcon(bool on)
{
    m_calibratingIcon = on;
    // Taking the pictogram away turns detection on, whatever its state was before.
    if (m_detector)
        m_detector->enableDetection(!on);
    Refresh(true);
}

// Opens and closes the archive on each call. A picture that opens but is not a readable PNG also
// gives the null bitmap, without a log message.
wxBitmap CameraPanel::loadBitmap(const wxString& folder, const wxString& name)
{
    const wxString sep = wxFileName::GetPathSeparator();
    wxString entry = "gfx" + sep;
    if (!folder.empty())
        entry += folder + sep;
    entry += name;
    xml store;
    store.openArchive(xml::getResDir() + sep + "res.pkg", "*.png");
    wxBitmap bitmap;
    if (wxInputStream* in = store.openArchiveFile(entry)) {
        wxLogNull quiet;
        wxImage image;
        if (image.LoadFile(*in, wxBITMAP_TYPE_PNG))
            bitmap = wxBitmap(image);
        store.closeArchiveFile();
    }
    store.closeArchive();
    return bitmap;
}

void CameraPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    PrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (!m_detector)
        return;
    render(dc);
}

wxSize CameraPanel::render(wxDC& dc)
{
    if (!m_detector)
        return wxSize();
    // The order matters: the frame is processed first, so that the silence check and the result
    // below belong to the same paint.
    m_detector->processFrame();
    m_silentShown = isCameraSilent();
    const cv::Mat& result = m_detector->result();
    // No picture yet (no camera since the panel was made): nothing to scale.
    if (result.empty() || result.type() != CV_8UC3 || !result.isContinuous()) {
        drawSilence(dc, GetClientSize());
        return wxSize();
    }
    // The image borrows the detector's pixels (last argument true) and neither copies nor frees
    // them, so they must stay unchanged until the bitmap is made. It expects three bytes per pixel
    // without gaps between rows, hence the check above.
    wxImage image(result.cols, result.rows, result.data, true);
    // The smaller of the two factors fits both sides: 1280 × 720 gives 0.5 and 0.667, so the
    // picture becomes 640 × 360. Smaller pictures are enlarged.
    double s = 640.0 / image.GetWidth();
    const double t = 480.0 / image.GetHeight();
    if (t < s || std::isnan(s))
        s = t;
    const int w = static_cast<int>(image.GetWidth() * s), h = static_cast<int>(image.GetHeight() * s);
    // An extremely narrow picture can round down to nothing: 1 × 2000 scales by 0.24 to a width of
    // 0.
    if (w <= 0 || h <= 0)
        return wxSize();
    image = image.Scale(w, h, wxIMAGE_QUALITY_NORMAL);
    // Turned after fitting, so a quarter turn makes 360 × 640 out of 640 × 360. The mirroring
    // below then acts on the turned picture.
    switch (m_rotation) {
    case 1:
        image = image.Rotate90(true);
        break;
    case 2:
        image = image.Rotate180();
        break;
    case 3:
        image = image.Rotate90(true).Rotate180();
        break;
    default:
        break;
    }
    if (m_mirror == 1)
        image = image.Mirror(true);
    else if (m_mirror == 2)
        image = image.Mirror(false);

    const wxSize shown(image.GetWidth(), image.GetHeight());
    // The panel takes the picture's size and its parent is fitted and centred again, only when the
    // size differs; otherwise each paint would pull the dialog back to the centre.
    if (GetSize() != shown) {
        SetMinSize(shown);
        SetSize(shown);
        if (wxWindow* parent = GetParent()) {
            if (wxSizer* sizer = parent->GetSizer())
                sizer->SetSizeHints(parent);
            parent->Centre(wxBOTH);
        }
    }
    const wxBitmap bitmap(image);
    dc.DrawBitmap(bitmap, 0, 0);

    const int W = bitmap.GetWidth();
    // A pictogram that failed to load is left out.
    auto draw = [&](const wxBitmap& b, int x, int y) {
        if (b.IsOk())
            dc.DrawBitmap(b, x, y, true);
    };
    if (m_calibratingIcon)
        draw(m_pictCalibrate, W - 108, 8);
    if (m_keyboardJogging && m_blinkState == 1)
        draw(m_pictKeyboard, W - 58, 8);
    // These three share one place, so only the first that is on gets drawn, and it covers the
    // keyboard pictogram there.
    if (m_timeIcon)
        draw(m_pictTime, W - 58, 8);
    else if (m_magnifierIcon)
        draw(m_pictMagnifier, W - 58, 8);
    else if (m_qrIcon)
        draw(m_pictQr, W - 58, 8);
    if (m_showSeconds)
        dc.DrawText(wxString::Format("%d", static_cast<int>(m_stopwatch.Time() / 1000)), W - 42, 54);
    drawSilence(dc, shown);
    return shown;
}

// Relies on m_silentShown, which render sets before calling. The text is looked up once and then
// kept.
void CameraPanel::drawSilence(wxDC& dc, const wxSize& area)
{
    if (!m_silentShown)
        return;
    // The last picture stays for orientation, but nobody may take it for
    // the head's view now.
    if (m_silentText.empty())
        m_silentText = cGuiHelper()._TR(TEXT_CAMERA_SILENT);
    const int margin = 8;
    const int width = std::max(area.x - 2 * margin, 40);
    wxString text;
    // Broken into lines that fit the picture.
    wxString line;
    for (const wxString& word : wxSplit(m_silentText, ' ')) {
        const wxString longer = line.empty() ? word : line + " " + word;
        // A word too wide for the box still gets a line of its own, since an empty line accepts
        // it.
        if (!line.empty() && dc.GetTextExtent(longer).x > width - 2 * margin) {
            text += line + "\n";
            line = word;
        } else {
            line = longer;
        }
    }
    // The loop adds a line only when the next one begins, so the last is added here.
    text += line;
    const wxSize extent = dc.GetMultiLineTextExtent(text);
    // Ends 8 pixels above the lower edge: for a height of 480 and text 32 high, the box starts at
    // 424 and is 48 high. In a low area its top stays at 8.
    const wxRect box(margin, std::max(margin, area.y - extent.y - 3 * margin), width, extent.y + 2 * margin);
    dc.SetBrush(wxBrush(wxColour(160, 0, 0)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(box);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(text, box.x + margin, box.y + margin);
}

// Only flips the state; the keyboard pictogram follows at the next paint.
void CameraPanel::OnTimer(wxTimerEvent&)
{
    m_blinkState = m_blinkState ? 0 : 1;
}

// A change of silence in either direction repaints, so the warning also goes away when the camera
// returns.
void CameraPanel::OnFrameTimer(wxTimerEvent&)
{
    // The shown picture follows the camera, not the dialog's slower
    // repaints: it is never older than the camera's delay and this check.
    if (!IsShownOnScreen())
        return;
    // A camera that stops sending is told at once, not at some later paint.
    if ((m_detector && m_detector->hasNewFrame()) || isCameraSilent() != m_silentShown)
        Refresh(false);
}

} // namespace trv

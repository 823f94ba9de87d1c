#include "dlg/preview_canvas.h"

#include "dlg/dlg_preview.h"
#include "dlg/main_thread.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

namespace trv::dialogs {

namespace {

// Pixels between the media and the edge of the scrollable area.
constexpr int kMargin = 5;
// The largest pixel position or size the canvas lays out (within int).
constexpr double kMaxPixels = 2e9;

// The drag anchor of the last left-button press: mouse position (window
// pixels) and view start (scroll units, which are pixels here).
int anchorMouseX = 0;
int anchorMouseY = 0;
int anchorViewX = 0;
int anchorViewY = 0;

const char* const kOpenHand[] = {
    "16 16 3 1",        "  c None",         "! c #000000",      "# c #FFFFFF",
    "       !!       ", "  !!! !##!!!    ", "  !##!!##!##!   ", "  !##!!##!##! ! ",
    "   !##!##!##!!#!", "   !##!##!##!##!", " !!!!#######!##!", "!##!!##########!",
    "!###!#########! ", " !############! ", "  !###########! ", "   !#########!  ",
    "    !########!  ", "     !######!   ", "     !######!   ", "    !########!  ",
};

const char* const kClosedHand[] = {
    "16 16 3 1",        "  c None",         "! c #000000",      "# c #FFFFFF",
    "                ", "    !! !! !!    ", "   !##!##!## !! ", "   !##!##!##!##!",
    "    !#######!##!", "  !!!##########!", "  !#!#########! ", "  !###########! ",
    "  !###########! ", "   !#########!  ", "    !########!  ", "     !######!   ",
    "     !######!   ", "     !######!   ", "    !########!  ", "                ",
};

// Toward zero, within the reach of int (a position that is not a number
// becomes 0).
int trunc(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kMaxPixels, kMaxPixels));
}

wxPoint pixel(const tvPoint& p)
{
    return wxPoint(trunc(p.x), trunc(p.y));
}

// Consecutive cuts drawn with the dc's current pen as one strip: add(i)
// extends the strip by the segment from point i - 1 to point i (starting a
// new strip when point i - 1 is not its end); flush draws what was
// gathered.
class LineStrip {
public:
    explicit LineStrip(wxDC& dc) : m_dc(dc) {}
    void add(std::size_t i, const std::vector<wxPoint>& screen)
    {
        if (m_points.empty() || m_last != i - 1) {
            flush();
            m_points.push_back(screen[i - 1]);
        }
        m_points.push_back(screen[i]);
        m_last = i;
    }
    void flush()
    {
        if (m_points.size() == 2)
            m_dc.DrawLine(m_points[0], m_points[1]);
        else if (m_points.size() > 2)
            m_dc.DrawLines(static_cast<int>(m_points.size()), m_points.data());
        m_points.clear();
    }

private:
    wxDC& m_dc;
    std::vector<wxPoint> m_points;
    std::size_t m_last = 0;
};

// The pen of a cut in its own colour: the low eight bits of c, m and y as
// red, green and blue. Made once per colour and paint.
class ColourPens {
public:
    const wxPen& get(const CMYK_color& color)
    {
        const unsigned long key = static_cast<unsigned long>(color.c & 0xFF) << 16
                                  | static_cast<unsigned long>(color.m & 0xFF) << 8
                                  | static_cast<unsigned long>(color.y & 0xFF);
        auto it = m_pens.find(key);
        if (it == m_pens.end())
            it = m_pens
                     .emplace(key, wxPen(wxColour(static_cast<unsigned char>(color.c & 0xFF),
                                                  static_cast<unsigned char>(color.m & 0xFF),
                                                  static_cast<unsigned char>(color.y & 0xFF)),
                                         1, wxPENSTYLE_SOLID))
                     .first;
        return it->second;
    }

private:
    std::unordered_map<unsigned long, wxPen> m_pens;
};

} // namespace

wxBEGIN_EVENT_TABLE(PreviewCanvas, wxScrolled<wxWindow>)
    EVT_PAINT(PreviewCanvas::OnPaint)
    EVT_SCROLLWIN(PreviewCanvas::OnScroll)
    EVT_MOUSE_EVENTS(PreviewCanvas::OnMouse)
    EVT_ERASE_BACKGROUND(PreviewCanvas::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(PreviewCanvas::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

PreviewCanvas::PreviewCanvas(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             dlg_preview* owner_)
    : owner(owner_)
{
    wxASSERT(wxIsMainThread());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style, wxASCII_STR(wxPanelNameStr));
    if (owner)
        knife = owner->getBitmap(wxS("knife.png"));
}

PreviewCanvas::~PreviewCanvas()
{
    wxASSERT(wxIsMainThread());
}

const wxCursor& PreviewCanvas::openHandCursor()
{
    wxASSERT(wxIsMainThread());
    static const wxCursor cursor{wxImage(kOpenHand)};
    return cursor;
}

const wxCursor& PreviewCanvas::closedHandCursor()
{
    wxASSERT(wxIsMainThread());
    static const wxCursor cursor{wxImage(kClosedHand)};
    return cursor;
}

bool PreviewCanvas::canZoomTo(double z) const
{
    if (!(z > 0.0) || !std::isfinite(z) || !owner)
        return false;
    const double longest = std::max(owner->getMediaLength(), owner->getMediaWidth());
    return longest * z + 2 * kMargin < kMaxPixels;
}

void PreviewCanvas::updateScrollArea()
{
    TRV_MAIN_THREAD_ONLY();
    if (!owner)
        return;
    const double z = zoom;
    const double W = owner->getMediaWidth();
    const double L = owner->getMediaLength();
    int scrollX = 0;
    int scrollY = 0;
    if (!owner->isViewUpward()) {
        if (!owner->isRotate90()) {
            areaWidth = trunc(L * z + 10);
            areaHeight = trunc(W * z + 10);
        } else {
            areaWidth = trunc(L * z);
            areaHeight = trunc(W * z + 10);
            scrollY = trunc(W * z);
        }
    } else {
        areaWidth = trunc(W * z + 10);
        areaHeight = trunc(L * z + 10);
        if (!owner->isRotate90()) {
            scrollY = trunc(L * z + 5);
        } else {
            scrollX = trunc(W * z + 10);
            scrollY = trunc(L * z + 10);
        }
    }
    SetScrollbars(1, 1, areaWidth, areaHeight, scrollX, scrollY, true);
    dragging = false;
    Refresh(false);
}

tvPoint PreviewCanvas::toScreen(double x, double y) const
{
    const double z = zoom;
    const double W = owner ? owner->getMediaWidth() : 0.0;
    const double L = owner ? owner->getMediaLength() : 0.0;
    const bool upward = owner && owner->isViewUpward();
    const bool rotated = owner && owner->isRotate90();
    if (!upward) {
        if (!rotated)
            return tvPoint(trunc(x * z) + kMargin, trunc(y * z) + kMargin);
        return tvPoint(trunc(x * z) + kMargin,
                       trunc((W - y) * z) - kMargin + std::abs(areaHeight - trunc(W * z)));
    }
    if (!rotated)
        return tvPoint(trunc(y * z) + kMargin, (L - x) * z + kMargin);
    return tvPoint((W - y) * z + kMargin + std::abs(areaWidth - trunc(W * z)) - 10, (L - x) * z + kMargin);
}

void PreviewCanvas::drawPointMark(wxDC& dc, std::size_t index, std::size_t& subpathStart, unsigned char alpha)
{
    const std::vector<previewPoint>& points = owner->getPoints();
    const tvPoint& p = points[index].point;
    // Orange, green for a subpath's start, red for its end; the pens and
    // brushes are made once, not for every mark.
    enum { kOrange, kGreen, kRed };
    int fill = kOrange;
    if (!points[index].isCut())
        subpathStart = index;
    const tvPoint& start = points[subpathStart].point;
    if (p.x == start.x && p.y == start.y)
        fill = kGreen;
    const tvPoint& last = points.back().point;
    const bool nextIsMove = index + 1 < points.size() && !points[index + 1].isCut();
    if ((p.x == last.x && p.y == last.y) || nextIsMove)
        fill = kRed;
    static const wxPen outline(wxColour(0, 0, 0, 16), 0, wxPENSTYLE_SOLID);
    static std::map<int, wxBrush> brushes;
    auto it = brushes.find(fill << 8 | alpha);
    if (it == brushes.end()) {
        static const wxColour colours[] = {{255, 153, 0}, {0, 255, 0}, {255, 0, 0}};
        const wxColour& c = colours[fill];
        it = brushes.emplace(fill << 8 | alpha, wxBrush(wxColour(c.Red(), c.Green(), c.Blue(), alpha))).first;
    }
    dc.SetPen(outline);
    dc.SetBrush(it->second);
    dc.DrawCircle(pixel(toScreen(p.x, p.y)), 2);
}

void PreviewCanvas::drawArrow(wxDC& dc, const tvPoint& s0, const tvPoint& s1)
{
    const double dx = s1.x - s0.x;
    const double dy = s1.y - s0.y;
    const double length = owner->fastSqrt(dx * dx + dy * dy);
    if (!(length > 0.0))
        return;
    const double ux = dx / length;
    const double uy = dy / length;
    const double nx = uy;
    const double ny = -ux;
    wxPoint corners[3] = {
        wxPoint(trunc(s0.x - 2 * ux + 3 * nx), trunc(s0.y - 2 * uy + 3 * ny)),
        wxPoint(trunc(s0.x - 2 * ux - 3 * nx), trunc(s0.y - 2 * uy - 3 * ny)),
        wxPoint(trunc(s0.x + 8 * ux), trunc(s0.y + 8 * uy)),
    };
    dc.DrawPolygon(3, corners, 0, 0, wxODDEVEN_RULE);
}

void PreviewCanvas::paint(wxDC& dc)
{
    TRV_MAIN_THREAD_ONLY();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.Clear();
    if (!IsEnabled() || !owner || owner->getPoints().size() < 2)
        return;
    const std::vector<previewPoint>& points = owner->getPoints();
    const double z = zoom;
    const double W = owner->getMediaWidth();
    const double L = owner->getMediaLength();

    // The media.
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!owner->isViewUpward()) {
        if (!owner->isRotate90()) {
            left = kMargin;
            top = kMargin;
            right = trunc(L * z) + kMargin;
            bottom = trunc(W * z) + kMargin;
        } else {
            left = kMargin;
            top = trunc(toScreen(5, W).y);
            right = trunc(L * z) - kMargin;
            bottom = trunc(toScreen(0, 0).y);
        }
    } else {
        left = trunc(toScreen(0, 0).x);
        top = trunc(toScreen(L, 0).y);
        right = trunc(toScreen(0, W).x);
        bottom = trunc(toScreen(0, 0).y);
    }
    dc.SetPen(wxPen(wxColour(200, 200, 200), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(std::min(left, right), std::min(top, bottom), std::abs(right - left) + 1,
                     std::abs(bottom - top) + 1);

    // Screen positions, once per paint.
    std::vector<wxPoint> screen(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        screen[i] = pixel(toScreen(points[i].point.x, points[i].point.y));

    const wxPen blackPen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID);
    const wxPen selectionPen(wxColour(200, 0, 0), 2, wxPENSTYLE_SOLID);
    const wxPen donePen(wxColour(0, 255, 0), 1, wxPENSTYLE_SOLID);
    const wxPen movePen(wxColour(255, 0, 0), 1, wxPENSTYLE_DOT);
    ColourPens colourPens;
    const CMYK_color selected = owner->getSelectedCol();
    const bool black = owner->getBlack();
    const bool marks = owner->isShowPoints();
    const std::int64_t position = owner->getCurrentVector();

    // Static pass: every cut in its pen, each point's mark after its line.
    // The pen is set only when it changes.
    // Without marks between them, the cuts of one pen that follow each
    // other go out as one line strip: the toolkit strokes each line it is
    // given on its own, which costs far more than the points it draws.
    const bool staticMarks = marks && position == 0;
    const wxPen* current = nullptr;
    LineStrip strip(dc);
    std::size_t subpathStart = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].isCut() && i > 0) {
            const wxPen* pen = black ? &blackPen : &colourPens.get(points[i].color);
            if (selected.set && points[i].color == selected)
                pen = &selectionPen;
            if (pen != current) {
                strip.flush();
                dc.SetPen(*pen);
                current = pen;
            }
            strip.add(i, screen);
        } else {
            strip.flush();
        }
        if (staticMarks) {
            strip.flush();
            drawPointMark(dc, i, subpathStart, 16);
            current = nullptr;
        }
    }
    strip.flush();

    const std::vector<tvPoint>& table = owner->getTimeTable();
    if (position < 0 || static_cast<std::size_t>(position) >= table.size())
        return;
    const tvPoint& entry = table[static_cast<std::size_t>(position)];
    const std::size_t k = static_cast<std::size_t>(
        std::clamp<std::int64_t>(entry.flags, 0, static_cast<std::int64_t>(points.size()) - 1));
    const double t = entry.x;

    // Done pass: what the knife has cut so far.
    if (k > 0) {
        subpathStart = 0;
        dc.SetPen(donePen);
        for (std::size_t i = 1; i <= k; ++i) {
            if (points[i].isCut())
                strip.add(i, screen);
            else
                strip.flush();
            if (marks) {
                strip.flush();
                drawPointMark(dc, i, subpathStart, 250);
                dc.SetPen(donePen);
            }
        }
        strip.flush();
    }

    // The head.
    const previewPoint& a = points[k];
    const previewPoint& b = k + 1 < points.size() ? points[k + 1] : a;
    const double hx = interpolate(t, a.point.x, b.point.x);
    const double hy = interpolate(t, a.point.y, b.point.y);
    if (std::isnan(hx) || std::isnan(hy))
        return;
    owner->setCoordinates(hx, hy);
    const tvPoint head = toScreen(hx, hy);
    dc.SetPen(b.isCut() ? donePen : movePen);
    dc.DrawLine(screen[k], pixel(head));
    if (knife.IsOk())
        dc.DrawBitmap(knife, trunc(head.x), trunc(head.y - 30), true);

    // Pen-up moves and direction arrows up to the knife.
    if (owner->isShowDirections()) {
        dc.SetBrush(*wxGREEN_BRUSH);
        const wxPen arrowPen(wxColour(0, 127, 0), 1, wxPENSTYLE_SOLID);
        for (std::size_t i = 1; i <= k; ++i) {
            if (!points[i].isCut()) {
                dc.SetPen(movePen);
                dc.DrawLine(screen[i - 1], screen[i]);
            }
            if (!points[i - 1].isCut()) {
                dc.SetPen(arrowPen);
                drawArrow(dc, toScreen(points[i - 1].point.x, points[i - 1].point.y),
                          toScreen(points[i].point.x, points[i].point.y));
            }
        }
    }
}

void PreviewCanvas::OnPaint(wxPaintEvent&)
{
    TRV_MAIN_THREAD_ONLY();
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    paint(dc);
}

void PreviewCanvas::OnScroll(wxScrollWinEvent& event)
{
    event.Skip();
}

void PreviewCanvas::OnEraseBackground(wxEraseEvent&) {}

void PreviewCanvas::OnMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    TRV_MAIN_THREAD_ONLY();
    dragging = false;
    SetCursor(openHandCursor());
}

void PreviewCanvas::OnMouse(wxMouseEvent& event)
{
    TRV_MAIN_THREAD_ONLY();
    if (!IsEnabled())
        return;
    if (event.GetWheelDelta() >= 120) {
        if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
            return;
        // A rotation that rounds to nothing (touchpads send many small
        // steps) changes nothing; it is no step out.
        const int rotation = event.GetWheelRotation();
        if (rotation == 0)
            return;
        const double z = rotation > 0 ? zoom + 0.25 * zoom : zoom - 0.25 * zoom;
        if (canZoomTo(z)) {
            setZoom(z);
            updateScrollArea();
        }
        event.Skip();
        return;
    }
    if (event.LeftDClick()) {
        if (owner)
            owner->zoomToJob();
        return;
    }
    if (!dragging) {
        if (event.Leaving())
            SetCursor(wxCursor(wxCURSOR_ARROW));
        else
            SetCursor(openHandCursor());
    }
    if (event.LeftUp() && dragging) {
        dragging = false;
        SetCursor(openHandCursor());
        return;
    }
    if (event.LeftDown()) {
        anchorMouseX = event.GetX();
        anchorMouseY = event.GetY();
        GetViewStart(&anchorViewX, &anchorViewY);
        dragging = true;
        SetFocus();
    }
    if (dragging) {
        SetCursor(closedHandCursor());
        Scroll(anchorViewX + anchorMouseX - event.GetX(), anchorViewY + anchorMouseY - event.GetY());
    }
}

} // namespace trv::dialogs

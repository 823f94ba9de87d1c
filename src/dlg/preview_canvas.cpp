#include "dlg/preview_canvas.h"

#include "dlg/dlg_preview.h"
#include "dlg/main_thread.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/thread.h>

#ifdef __WXGTK__
#include <cairo.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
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

// Consecutive cuts drawn with one pen as one strip: setPen(pen) starts
// drawing with a pen, add(i) extends the strip by the segment from point
// i - 1 to point i (starting a new strip when point i - 1 is not its end);
// flush draws what was gathered; finish ends the drawing.
//
// A point on the same pixel as the one before it is left out: the graphics
// library drops such a point from the figure it strokes anyway, unless it
// is the only one after the start (a strip that stays on one pixel is a
// dot), which flush keeps. A dense preview holds several points to a pixel.
//
// Where the toolkit draws with cairo, the strips are stroked on its context
// directly, as the toolkit would stroke them with the pen (its colour,
// width, joins, caps and half-pixel offset), but without the toolkit's path
// and pen objects made anew for every strip and pen change: a dense preview
// strokes tens of thousands of strips. The context's state is restored at
// the end. (The library's quicker antialiasing would save a fifth of the
// strokes' time more, but its scan converter corrupts the heap on these
// pictures.)
class LineStrip {
public:
    explicit LineStrip(wxDC& dc) : m_dc(dc)
    {
#ifdef __WXGTK__
        m_gc = dc.GetGraphicsContext();
        m_cr = m_gc ? static_cast<cairo_t*>(m_gc->GetNativeContext()) : nullptr;
        if (m_cr && cairo_status(m_cr) != CAIRO_STATUS_SUCCESS)
            m_cr = nullptr;
        if (m_cr)
            cairo_save(m_cr);
#endif
    }
    ~LineStrip() { finish(); }
    LineStrip(const LineStrip&) = delete;
    LineStrip& operator=(const LineStrip&) = delete;

    void setPen(const wxPen& pen)
    {
        flush();
#ifdef __WXGTK__
        m_direct = m_cr && pen.IsOk() && pen.GetStyle() == wxPENSTYLE_SOLID;
        if (m_direct) {
            applyPen(pen);
            return;
        }
#endif
        m_dc.SetPen(pen);
    }
    void add(std::size_t i, const std::vector<wxPoint>& screen)
    {
        if (m_points.empty() || m_last != i - 1) {
            flush();
            m_points.push_back(screen[i - 1]);
        }
        m_last = i;
        const wxPoint& q = screen[i];
        if (m_retrace != kNone) {
            // A strip that came back to its start and runs over itself
            // again (the next lap of a path) adds nothing to the picture:
            // the lines are stroked with round joins and caps, so a line
            // over one of the strip's own covers no pixel more.
            const wxPoint at = m_points[m_retrace - 1];
            if (q == at)
                return;
            if (m_retrace < m_points.size() && q == m_points[m_retrace]) {
                ++m_retrace;
                if (m_retrace == m_points.size() && m_points.back() == m_points.front())
                    m_retrace = 1; // round again
                return;
            }
            // It leaves its own lines: what it ran over goes in after all,
            // and it goes on from there (as one stroke, which two strokes
            // meeting would not paint pixel for pixel alike).
            const std::size_t ranOver = m_retrace;
            m_retrace = kNone;
            for (std::size_t k = 1; k < ranOver; ++k)
                m_points.push_back(m_points[k]);
        }
        if (q != m_points.back()) {
            m_points.push_back(q);
            if (m_points.size() > 2 && q == m_points.front())
                m_retrace = 1;
        }
    }
    void flush()
    {
        if (m_points.size() == 1)
            m_points.push_back(m_points.front());
        if (m_points.size() >= 2)
            stroke();
        m_points.clear();
        m_retrace = kNone;
    }
    void finish()
    {
        flush();
#ifdef __WXGTK__
        if (m_cr) {
            cairo_restore(m_cr);
            m_cr = nullptr;
            m_direct = false;
        }
#endif
    }

private:
    static constexpr std::size_t kNone = 0;

    void stroke()
    {
#ifdef __WXGTK__
        if (m_direct) {
            cairo_new_path(m_cr);
            cairo_move_to(m_cr, m_points[0].x + m_offset, m_points[0].y + m_offset);
            for (std::size_t k = 1; k < m_points.size(); ++k)
                cairo_line_to(m_cr, m_points[k].x + m_offset, m_points[k].y + m_offset);
            cairo_stroke(m_cr);
            return;
        }
#endif
        if (m_points.size() == 2)
            m_dc.DrawLine(m_points[0], m_points[1]);
        else
            m_dc.DrawLines(static_cast<int>(m_points.size()), m_points.data());
    }

#ifdef __WXGTK__
    void applyPen(const wxPen& pen)
    {
        // The half-pixel offset the toolkit strokes this pen with: asked of
        // it once per pen.
        auto known = std::find_if(m_offsets.begin(), m_offsets.end(),
                                  [&](const auto& entry) { return entry.first == &pen; });
        if (known == m_offsets.end()) {
            m_dc.SetPen(pen);
            m_offsets.emplace_back(&pen, m_gc->ShouldOffset() ? 0.5 : 0.0);
            known = std::prev(m_offsets.end());
        }
        m_offset = known->second;
        const wxColour c = pen.GetColour();
        cairo_set_source_rgba(m_cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0);
        cairo_set_line_width(m_cr, std::max(1, pen.GetWidth()));
        switch (pen.GetCap()) {
        case wxCAP_PROJECTING:
            cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
            break;
        case wxCAP_BUTT:
            cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
            break;
        default:
            cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
            break;
        }
        switch (pen.GetJoin()) {
        case wxJOIN_BEVEL:
            cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_BEVEL);
            break;
        case wxJOIN_MITER:
            cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
            break;
        default:
            cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
            break;
        }
        cairo_set_dash(m_cr, nullptr, 0, 0);
    }

    wxGraphicsContext* m_gc = nullptr;
    cairo_t* m_cr = nullptr;
    bool m_direct = false;
    double m_offset = 0;
    std::vector<std::pair<const wxPen*, double>> m_offsets;
#endif
    wxDC& m_dc;
    std::vector<wxPoint> m_points;
    std::size_t m_last = 0;
    // While the strip runs over its own points: the next one it would meet.
    std::size_t m_retrace = kNone;
};

// The pen of a cut in its own colour: the low eight bits of c, m and y as
// red, green and blue. Made once per colour and paint.
class ColourPens {
public:
    const wxPen& get(const CMYK_color& color)
    {
        // Consecutive points mostly share their colour.
        if (m_last && color == m_lastColour)
            return *m_last;
        m_lastColour = color;
        m_last = &find(color);
        return *m_last;
    }

private:
    const wxPen& find(const CMYK_color& color)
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

    std::unordered_map<unsigned long, wxPen> m_pens;
    CMYK_color m_lastColour;
    const wxPen* m_last = nullptr;
};

// A point mark as the toolkit draws it: the circle of radius 2 with the
// mark pen and a brush, premultiplied red, green, blue and alpha (0..1) in
// a small square whose middle pixel is the point.
struct MarkPicture {
    static constexpr int kSize = 9;
    static constexpr int kMiddle = 4;
    std::array<std::array<float, 4>, kSize * kSize> pixels{};
};

// Drawn once for each brush colour and alpha, on the main thread.
const MarkPicture& markPicture(int colour, unsigned char alpha)
{
    static std::map<int, MarkPicture> pictures;
    const int key = colour << 8 | alpha;
    auto it = pictures.find(key);
    if (it != pictures.end())
        return it->second;
    static const wxColour colours[] = {{255, 153, 0}, {0, 255, 0}, {255, 0, 0}};
    const wxColour& c = colours[colour];
    wxImage clear(MarkPicture::kSize, MarkPicture::kSize, true);
    clear.InitAlpha();
    std::fill_n(clear.GetAlpha(), MarkPicture::kSize * MarkPicture::kSize, 0);
    wxBitmap bitmap(clear, 32);
    {
        wxMemoryDC dc(bitmap);
        dc.SetPen(wxPen(wxColour(0, 0, 0, 16), 0, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(wxColour(c.Red(), c.Green(), c.Blue(), alpha)));
        dc.DrawCircle(MarkPicture::kMiddle, MarkPicture::kMiddle, 2);
    }
    const wxImage drawn = bitmap.ConvertToImage();
    MarkPicture picture;
    for (int y = 0; y < MarkPicture::kSize; ++y)
        for (int x = 0; x < MarkPicture::kSize; ++x) {
            const float a = drawn.HasAlpha() ? drawn.GetAlpha(x, y) / 255.0f : 1.0f;
            picture.pixels[y * MarkPicture::kSize + x] = {drawn.GetRed(x, y) / 255.0f * a,
                                                          drawn.GetGreen(x, y) / 255.0f * a,
                                                          drawn.GetBlue(x, y) / 255.0f * a, a};
        }
    return pictures.emplace(key, picture).first->second;
}

// The point marks of one pass. Each mark is laid over the ones before it in
// list order, in a picture of the part of the canvas the context shows, and
// that picture goes onto the context at once: thousands of small circles
// filled and stroked one by one cost the toolkit far more than a frame.
class MarkLayer {
public:
    // shown: the part of the scrollable area the context draws (pixels).
    explicit MarkLayer(const wxRect& shown) : m_shown(shown) {}
    void add(const wxPoint& at, const MarkPicture& mark)
    {
        const wxRect box(at.x - MarkPicture::kMiddle, at.y - MarkPicture::kMiddle, MarkPicture::kSize,
                         MarkPicture::kSize);
        if (!box.Intersects(m_shown))
            return;
        m_used = m_marks.empty() ? box : m_used.Union(box);
        m_marks.push_back({at, &mark});
    }
    // Lays the marks over each other in list order, from where the last
    // call stopped, until all are laid or, after some, the deadline has
    // passed; true when all are laid.
    bool blend(std::chrono::steady_clock::time_point deadline)
    {
        constexpr std::size_t kMarksBetweenClocks = 2048;
        m_area = m_used.Intersect(m_shown);
        if (m_marks.empty() || m_area.IsEmpty())
            return true;
        const int w = m_area.GetWidth();
        const int h = m_area.GetHeight();
        m_layer.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t since = 0; m_blended < m_marks.size(); ++m_blended, ++since) {
            if (since == kMarksBetweenClocks) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return false;
                since = 0;
            }
            const Mark& m = m_marks[m_blended];
            const int left = m.at.x - MarkPicture::kMiddle - m_area.x;
            const int top = m.at.y - MarkPicture::kMiddle - m_area.y;
            for (int y = std::max(0, -top); y < MarkPicture::kSize && top + y < h; ++y)
                for (int x = std::max(0, -left); x < MarkPicture::kSize && left + x < w; ++x) {
                    const std::array<float, 4>& src = m.picture->pixels[y * MarkPicture::kSize + x];
                    if (src[3] <= 0.0f)
                        continue;
                    std::array<float, 4>& dst =
                        m_layer[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(w)
                                + static_cast<std::size_t>(left + x)];
                    const float keep = 1.0f - src[3];
                    for (int i = 0; i < 4; ++i)
                        dst[i] = src[i] + dst[i] * keep;
                }
        }
        return true;
    }
    // The marks not laid yet, then the picture onto dc.
    void drawOnto(wxDC& dc)
    {
        blend(std::chrono::steady_clock::time_point::max());
        if (m_marks.empty() || m_area.IsEmpty())
            return;
        const wxRect& area = m_area;
        const std::vector<std::array<float, 4>>& layer = m_layer;
        const int w = area.GetWidth();
        const int h = area.GetHeight();
        wxImage image(w, h, false);
        image.InitAlpha();
        unsigned char* rgb = image.GetData();
        unsigned char* alpha = image.GetAlpha();
        auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); };
        for (std::size_t i = 0; i < layer.size(); ++i) {
            const std::array<float, 4>& p = layer[i];
            alpha[i] = byte(p[3]);
            if (alpha[i] == 0) {
                rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = 0;
                continue;
            }
            const float unmultiply = 1.0f / p[3];
            for (int c = 0; c < 3; ++c)
                rgb[3 * i + c] = byte(p[c] * unmultiply);
        }
        dc.DrawBitmap(wxBitmap(image, 32), area.x, area.y, true);
    }

private:
    struct Mark {
        wxPoint at;
        const MarkPicture* picture;
    };
    wxRect m_shown;
    wxRect m_used;
    std::vector<Mark> m_marks;
    // Blending: the part of the picture the marks reach, and how many are laid.
    wxRect m_area;
    std::vector<std::array<float, 4>> m_layer;
    std::size_t m_blended = 0;
};

} // namespace

wxBEGIN_EVENT_TABLE(PreviewCanvas, wxScrolled<wxWindow>)
    EVT_PAINT(PreviewCanvas::OnPaint)
    EVT_SCROLLWIN(PreviewCanvas::OnScroll)
    EVT_MOUSE_EVENTS(PreviewCanvas::OnMouse)
    EVT_ERASE_BACKGROUND(PreviewCanvas::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(PreviewCanvas::OnMouseCaptureLost)
    EVT_IDLE(PreviewCanvas::OnIdle)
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

// The view's settings toScreen reads, taken once for a walk over many
// points.
struct PreviewCanvas::ScreenMap {
    double z = 1;
    double W = 0;
    double L = 0;
    bool upward = false;
    bool rotated = false;
    int areaWidth = 0;
    int areaHeight = 0;

    tvPoint operator()(double x, double y) const
    {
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
    bool operator==(const ScreenMap&) const = default;
};

PreviewCanvas::ScreenMap PreviewCanvas::screenMap() const
{
    ScreenMap map;
    map.z = zoom;
    map.W = owner ? owner->getMediaWidth() : 0.0;
    map.L = owner ? owner->getMediaLength() : 0.0;
    map.upward = owner && owner->isViewUpward();
    map.rotated = owner && owner->isRotate90();
    map.areaWidth = areaWidth;
    map.areaHeight = areaHeight;
    return map;
}

tvPoint PreviewCanvas::toScreen(double x, double y) const
{
    return screenMap()(x, y);
}

PreviewCanvas::MarkKind PreviewCanvas::markKind(std::size_t index, std::size_t& subpathStart) const
{
    const std::vector<previewPoint>& points = owner->getPoints();
    const tvPoint& p = points[index].point;
    // Orange, green for a subpath's start, red for its end (red wins).
    MarkKind kind = MarkKind::Orange;
    if (!points[index].isCut())
        subpathStart = index;
    const tvPoint& start = points[subpathStart].point;
    if (p.x == start.x && p.y == start.y)
        kind = MarkKind::Green;
    const tvPoint& last = points.back().point;
    const bool nextIsMove = index + 1 < points.size() && !points[index + 1].isCut();
    if ((p.x == last.x && p.y == last.y) || nextIsMove)
        kind = MarkKind::Red;
    return kind;
}

bool PreviewCanvas::arrowCorners(const tvPoint& s0, const tvPoint& s1, wxPoint corners[3]) const
{
    const double dx = s1.x - s0.x;
    const double dy = s1.y - s0.y;
    const double length = owner->fastSqrt(dx * dx + dy * dy);
    if (!(length > 0.0))
        return false;
    const double ux = dx / length;
    const double uy = dy / length;
    const double nx = uy;
    const double ny = -ux;
    corners[0] = wxPoint(trunc(s0.x - 2 * ux + 3 * nx), trunc(s0.y - 2 * uy + 3 * ny));
    corners[1] = wxPoint(trunc(s0.x - 2 * ux - 3 * nx), trunc(s0.y - 2 * uy - 3 * ny));
    corners[2] = wxPoint(trunc(s0.x + 8 * ux), trunc(s0.y + 8 * uy));
    return true;
}

// The blocks of the done pass, taken point by point (from point 1 on).
struct PreviewCanvas::BlockSplit {
    static constexpr std::size_t kBlockPoints = 256;
    static constexpr std::size_t kBlockMost = 4096;

    void add(const std::vector<previewPoint>& points, std::size_t i)
    {
        const std::size_t held = i - block.begin;
        if ((!points[i].isCut() && held >= kBlockPoints) || held >= kBlockMost) {
            block.end = i;
            blocks.push_back(block);
            block = Block{i, i, lastMove};
        }
        if (!points[i].isCut())
            lastMove = i;
    }
    // The blocks of points 1 to size - 1, once all were added.
    std::vector<Block> finish(std::size_t size)
    {
        block.end = size;
        if (block.end > block.begin)
            blocks.push_back(block);
        return std::move(blocks);
    }

    std::vector<Block> blocks;
    Block block{1, 1, 0};
    std::size_t lastMove = 0;
};

// Where the static pass stands: the next point to draw, the subpath start
// of the mark rule, and the marks laid so far (drawn over all the pass's
// lines at its end).
struct PreviewCanvas::StaticWalk {
    StaticWalk(const wxRect& shown, bool marks) : shown(shown), marks(marks) {}

    wxRect shown;
    bool marks;
    std::size_t next = 0;
    std::size_t subpathStart = 0;
    std::optional<MarkLayer> markLayer;
    // The done pass's blocks, found on the way.
    BlockSplit split;
    bool complete = false;
};

// The pictures paint keeps, each with what it shows.
struct PreviewCanvas::Layers {
    // Where the points lie on screen.
    struct Geometry {
        std::uint64_t points = 0;
        ScreenMap map;
        bool operator==(const Geometry&) const = default;
    };
    // What the static picture shows.
    struct Look {
        Geometry geometry;
        wxRect shown;
        bool black = false;
        CMYK_color selected;
        bool marks = false;
        bool operator==(const Look&) const = default;
    };
    // What the canvas's static picture of the part shown looks like now.
    static Look lookOf(const PreviewCanvas& canvas, const wxRect& shown)
    {
        const dlg_preview& owner = *canvas.owner;
        // The static pass draws its marks at playback position 0 only.
        const bool marks = owner.isShowPoints() && owner.getCurrentVector() == 0;
        return Look{Geometry{owner.getPointsChanges(), canvas.screenMap()}, shown, owner.getBlack(),
                    owner.getSelectedCol(), marks};
    }

    // The screen positions of the first points, for this geometry.
    std::optional<Geometry> geometry;
    std::vector<wxPoint> screen;
    std::optional<std::uint64_t> blocksOf;
    std::vector<Block> blocks;
    // The media picture and how far its static pass is drawn.
    std::optional<Look> look;
    std::optional<StaticWalk> walk;
    wxBitmap media;
    // The done picture: the media picture with the first doneBlocks blocks
    // of the done pass, drawn with these marks and directions.
    bool haveDone = false;
    bool doneMarks = false;
    bool doneDirections = false;
    std::size_t doneBlocks = 0;
    wxBitmap done;
};

std::vector<PreviewCanvas::Block> PreviewCanvas::blocksOf(const std::vector<previewPoint>& points)
{
    BlockSplit split;
    for (std::size_t i = 1; i < points.size(); ++i)
        split.add(points, i);
    return split.finish(points.size());
}

void PreviewCanvas::addScreenPositions(std::vector<wxPoint>& screen, std::size_t end) const
{
    const std::vector<previewPoint>& points = owner->getPoints();
    const ScreenMap map = screenMap();
    for (std::size_t i = screen.size(); i < end; ++i)
        screen.push_back(pixel(map(points[i].point.x, points[i].point.y)));
}

void PreviewCanvas::drawMedia(wxDC& dc)
{
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.Clear();
    const double z = zoom;
    const double W = owner->getMediaWidth();
    const double L = owner->getMediaLength();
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
}

bool PreviewCanvas::drawStatic(wxDC& dc, std::vector<wxPoint>& screen, StaticWalk& walk, Clock::time_point deadline)
{
    // Screen positions are computed this many at a time ahead of the walk,
    // and the clock is asked at the end of a strip once this many points
    // were drawn since it was last asked.
    constexpr std::size_t kScreenChunk = 65536;
    constexpr std::size_t kPointsBetweenClocks = 512;
    const std::vector<previewPoint>& points = owner->getPoints();
    if (walk.marks && !walk.markLayer)
        walk.markLayer.emplace(walk.shown);

    // Every cut in its pen, the point marks over the pass's lines. The pen
    // is set only when it changes, and the cuts of one pen that follow each
    // other go out as one line strip: the toolkit strokes each line it is
    // given on its own, which costs far more than the points it draws. A
    // step ends only where a strip ends, so that the steps draw the same
    // strips as one paint.
    const wxPen blackPen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID);
    const wxPen selectionPen(wxColour(200, 0, 0), 2, wxPENSTYLE_SOLID);
    ColourPens colourPens;
    const CMYK_color selected = owner->getSelectedCol();
    const bool black = owner->getBlack();
    const wxPen* current = nullptr;
    LineStrip strip(dc);
    std::size_t sinceClock = 0;
    std::size_t i = walk.next;
    for (; i < points.size(); ++i) {
        if (i >= screen.size())
            addScreenPositions(screen, std::min(points.size(), i + kScreenChunk));
        const previewPoint& p = points[i];
        if (p.isCut() && i > 0) {
            const wxPen* pen = black ? &blackPen : &colourPens.get(p.color);
            if (selected.set && p.color == selected)
                pen = &selectionPen;
            if (pen != current) {
                strip.setPen(*pen);
                current = pen;
            }
            strip.add(i, screen);
        } else {
            strip.flush();
            if (sinceClock >= kPointsBetweenClocks) {
                if (Clock::now() >= deadline)
                    break;
                sinceClock = 0;
            }
        }
        ++sinceClock;
        if (i > 0)
            walk.split.add(points, i);
        if (walk.markLayer)
            walk.markLayer->add(screen[i], markPicture(static_cast<int>(markKind(i, walk.subpathStart)), 16));
    }
    strip.finish();
    walk.next = i;
    if (i < points.size())
        return false;
    if (walk.markLayer) {
        if (!walk.markLayer->blend(deadline))
            return false;
        walk.markLayer->drawOnto(dc);
    }
    walk.markLayer.reset();
    walk.complete = true;
    return true;
}

void PreviewCanvas::drawDone(wxDC& dc, const std::vector<wxPoint>& screen, const wxRect& shown, const Block& block,
                             std::size_t end, bool marks, bool directions)
{
    const std::vector<previewPoint>& points = owner->getPoints();
    std::size_t subpathStart = block.subpathStart;
    LineStrip strip(dc);
    MarkLayer layer(shown);
    const wxPen donePen(wxColour(0, 255, 0), 1, wxPENSTYLE_SOLID);
    strip.setPen(donePen);
    for (std::size_t i = block.begin; i < end; ++i) {
        if (points[i].isCut())
            strip.add(i, screen);
        else
            strip.flush();
        if (marks)
            layer.add(screen[i], markPicture(static_cast<int>(markKind(i, subpathStart)), 250));
    }
    strip.finish();
    layer.drawOnto(dc);
    if (!directions)
        return;

    // Pen-up moves and direction arrows.
    const wxPen movePen(wxColour(255, 0, 0), 1, wxPENSTYLE_DOT);
    const wxPen arrowPen(wxColour(0, 127, 0), 1, wxPENSTYLE_SOLID);
    wxPoint corners[3];
    auto arrowAt = [&](std::size_t i) {
        return !points[i - 1].isCut()
               && arrowCorners(toScreen(points[i - 1].point.x, points[i - 1].point.y),
                               toScreen(points[i].point.x, points[i].point.y), corners);
    };
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
        // The arrows as one path: the toolkit fills and strokes each shape
        // it is given on its own, at a cost far above the few pixels of an
        // arrow. The dotted moves stay lines of their own: as one path their
        // dots cost the toolkit more.
        wxGraphicsPath arrows = gc->CreatePath();
        dc.SetPen(movePen);
        for (std::size_t i = block.begin; i < end; ++i) {
            if (!points[i].isCut())
                dc.DrawLine(screen[i - 1], screen[i]);
            if (arrowAt(i)) {
                arrows.MoveToPoint(corners[0].x, corners[0].y);
                for (const wxPoint& c : {corners[1], corners[2], corners[0]})
                    arrows.AddLineToPoint(c.x, c.y);
            }
        }
        // Through the dc, so that it knows the pen and brush it leaves.
        dc.SetPen(arrowPen);
        dc.SetBrush(*wxGREEN_BRUSH);
        gc->DrawPath(arrows, wxODDEVEN_RULE);
        return;
    }
    dc.SetBrush(*wxGREEN_BRUSH);
    for (std::size_t i = block.begin; i < end; ++i) {
        if (!points[i].isCut()) {
            dc.SetPen(movePen);
            dc.DrawLine(screen[i - 1], screen[i]);
        }
        if (arrowAt(i)) {
            dc.SetPen(arrowPen);
            dc.DrawPolygon(3, corners, 0, 0, wxODDEVEN_RULE);
        }
    }
}

void PreviewCanvas::paint(wxDC& dc)
{
    draw(dc, true, Clock::time_point::max());
}

bool PreviewCanvas::paintWithin(wxDC& dc, Clock::duration budget)
{
    return draw(dc, true, Clock::now() + budget);
}

void PreviewCanvas::paintAfresh(wxDC& dc)
{
    draw(dc, false, Clock::time_point::max());
}

bool PreviewCanvas::pictureUpToDate() const
{
    return layers && layers->look && layers->walk && layers->walk->complete && owner && IsEnabled()
           && Layers::lookOf(*this, layers->look->shown) == *layers->look;
}

bool PreviewCanvas::stepPending() const
{
    return layers && layers->look && layers->walk && !layers->walk->complete && owner && IsEnabled()
           && Layers::lookOf(*this, layers->look->shown) == *layers->look;
}

bool PreviewCanvas::continueDrawing(Clock::duration budget)
{
    TRV_MAIN_THREAD_ONLY_OR(false);
    if (!stepPending())
        return false;
    Layers& kept = *layers;
    const wxRect& shown = kept.look->shown;
    wxMemoryDC layerDc(kept.media);
    layerDc.SetDeviceOrigin(-shown.x, -shown.y);
    return !drawStatic(layerDc, kept.screen, *kept.walk, Clock::now() + budget);
}

bool PreviewCanvas::draw(wxDC& dc, bool keep, Clock::time_point deadline)
{
    TRV_MAIN_THREAD_ONLY_OR(true);
    if (!IsEnabled() || !owner || owner->getPoints().size() < 2) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.Clear();
        return true;
    }
    const std::vector<previewPoint>& points = owner->getPoints();

    // The part of the scrollable area the context shows. The pictures are
    // kept only for a context that is not scaled.
    const wxSize shownSize = dc.GetSize();
    const wxRect shown(dc.DeviceToLogicalX(0), dc.DeviceToLogicalY(0), shownSize.GetWidth(), shownSize.GetHeight());
    double userX = 1, userY = 1, logicalX = 1, logicalY = 1;
    dc.GetUserScale(&userX, &userY);
    dc.GetLogicalScale(&logicalX, &logicalY);
    keep = keep && !shown.IsEmpty() && userX == 1 && userY == 1 && logicalX == 1 && logicalY == 1;
    if (!layers)
        layers = std::make_unique<Layers>();
    Layers& kept = *layers;
    const Layers::Look look = Layers::lookOf(*this, shown);

    // The static picture. Kept, it is drawn anew when anything it shows
    // changed, from its start (the screen positions of the points too when
    // they lie elsewhere), and goes on where the last step ended.
    std::vector<wxPoint> freshScreen;
    if (keep) {
        if (kept.geometry != look.geometry) {
            kept.screen.clear();
            // After a preview of many more points, the room goes back.
            constexpr std::size_t kKeptAnyway = std::size_t{1} << 19;
            if (kept.screen.capacity() > 2 * points.size() + kKeptAnyway)
                std::vector<wxPoint>().swap(kept.screen);
            kept.screen.reserve(points.size());
            kept.geometry = look.geometry;
        }
        if (kept.look != look) {
            kept.media = wxBitmap(shown.GetWidth(), shown.GetHeight(), 24);
            wxMemoryDC layerDc(kept.media);
            layerDc.SetDeviceOrigin(-shown.x, -shown.y);
            drawMedia(layerDc);
            kept.look = look;
            kept.walk.emplace(shown, look.marks);
            kept.haveDone = false;
        }
        if (!kept.walk->complete) {
            bool complete = false;
            {
                wxMemoryDC layerDc(kept.media);
                layerDc.SetDeviceOrigin(-shown.x, -shown.y);
                complete = drawStatic(layerDc, kept.screen, *kept.walk, deadline);
            }
            if (!complete) {
                dc.DrawBitmap(kept.media, shown.x, shown.y, false);
                return false;
            }
        }
        if (kept.blocksOf != look.geometry.points) {
            kept.blocks = kept.walk->split.finish(points.size());
            kept.blocksOf = look.geometry.points;
        }
    } else {
        drawMedia(dc);
        StaticWalk walk(shown, look.marks);
        drawStatic(dc, freshScreen, walk, Clock::time_point::max());
    }
    std::vector<Block> freshBlocks = keep ? std::vector<Block>() : blocksOf(points);
    const std::vector<wxPoint>& screen = keep ? kept.screen : freshScreen;
    const std::vector<Block>& blocks = keep ? kept.blocks : freshBlocks;

    // The playback entry.
    const std::vector<tvPoint>& table = owner->getTimeTable();
    const std::int64_t position = owner->getCurrentVector();
    const bool atEntry = position >= 0 && static_cast<std::size_t>(position) < table.size();
    const bool marks = owner->isShowPoints();
    if (!atEntry) {
        if (keep)
            dc.DrawBitmap(kept.media, shown.x, shown.y, false);
        return true;
    }
    const tvPoint& entry = table[static_cast<std::size_t>(position)];
    const std::size_t k = static_cast<std::size_t>(
        std::clamp<std::int64_t>(entry.flags, 0, static_cast<std::int64_t>(points.size()) - 1));
    const double t = entry.x;
    const previewPoint& a = points[k];
    const previewPoint& b = k + 1 < points.size() ? points[k + 1] : a;
    const double hx = interpolate(t, a.point.x, b.point.x);
    const double hy = interpolate(t, a.point.y, b.point.y);
    // A head that is not a number ends the paint after the done pass: no
    // head and no direction marks.
    const bool headShown = !std::isnan(hx) && !std::isnan(hy);
    const bool directions = owner->isShowDirections() && headShown;

    // The done pass: the blocks the knife has passed, then the points of
    // the one it is in up to it.
    const std::size_t finished = static_cast<std::size_t>(
        std::partition_point(blocks.begin(), blocks.end(), [k](const Block& block) { return block.end <= k + 1; })
        - blocks.begin());
    if (keep) {
        if (!kept.haveDone || kept.doneMarks != marks || kept.doneDirections != directions
            || kept.doneBlocks > finished) {
            kept.done = kept.media.GetSubBitmap(wxRect(0, 0, shown.GetWidth(), shown.GetHeight()));
            kept.haveDone = true;
            kept.doneMarks = marks;
            kept.doneDirections = directions;
            kept.doneBlocks = 0;
        }
        if (kept.doneBlocks < finished) {
            wxMemoryDC layerDc(kept.done);
            layerDc.SetDeviceOrigin(-shown.x, -shown.y);
            for (std::size_t i = kept.doneBlocks; i < finished; ++i)
                drawDone(layerDc, screen, shown, blocks[i], blocks[i].end, marks, directions);
            kept.doneBlocks = finished;
        }
        dc.DrawBitmap(kept.done, shown.x, shown.y, false);
    } else {
        for (std::size_t i = 0; i < finished; ++i)
            drawDone(dc, screen, shown, blocks[i], blocks[i].end, marks, directions);
    }
    if (finished < blocks.size() && blocks[finished].begin <= k)
        drawDone(dc, screen, shown, blocks[finished], k + 1, marks, directions);

    // The head.
    if (!headShown)
        return true;
    owner->setCoordinates(hx, hy);
    const tvPoint head = toScreen(hx, hy);
    dc.SetPen(b.isCut() ? wxPen(wxColour(0, 255, 0), 1, wxPENSTYLE_SOLID)
                        : wxPen(wxColour(255, 0, 0), 1, wxPENSTYLE_DOT));
    dc.DrawLine(screen[k], pixel(head));
    if (knife.IsOk())
        dc.DrawBitmap(knife, trunc(head.x), trunc(head.y - 30), true);
    return true;
}

void PreviewCanvas::OnPaint(wxPaintEvent&)
{
    TRV_MAIN_THREAD_ONLY();
    const bool drawsAnew = !pictureUpToDate();
    bool complete = true;
    {
        wxAutoBufferedPaintDC dc(this);
        DoPrepareDC(dc);
        complete = paintWithin(dc, kStepTime);
    }
    shownAt = Clock::now();
    // Idle time draws the rest. A paint is no event that brings idle time
    // back (GTK sends none after it): without asking, the picture would
    // stay as far as this paint drew it whenever the idle time after the
    // last event had already passed.
    if (!complete)
        wxWakeUpIdle();
    // The toolkit shows only the part of the canvas the paint was asked
    // for (a caret or a label nearby asks for small parts): a paint that
    // took the picture further is followed by one of the whole canvas, or
    // the rest would keep the part drawn before.
    if (drawsAnew && GetUpdateRegion().Contains(wxRect(GetClientSize())) != wxInRegion)
        Refresh(false);
}

void PreviewCanvas::OnIdle(wxIdleEvent& event)
{
    TRV_MAIN_THREAD_ONLY();
    event.Skip();
    if (!stepPending()) {
        // A picture left unfinished that no longer shows what the panel
        // holds (a new preview, a zoom, another look) is drawn anew by the
        // next paint; one is asked for in case nothing else asks.
        if (layers && layers->look && layers->walk && !layers->walk->complete && owner && IsEnabled()
            && IsShownOnScreen()) {
            layers->look.reset();
            Refresh(false);
        }
        return;
    }
    const bool more = continueDrawing(kStepTime);
    // A repaint costs the toolkit a frame of the whole window, far more
    // than a step: the picture in progress is shown now and then, and the
    // complete one at once (with the playback).
    if (!more || Clock::now() - shownAt >= kShowEvery)
        Refresh(false);
    if (more)
        event.RequestMore();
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

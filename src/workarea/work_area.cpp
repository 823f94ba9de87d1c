#include "workarea/work_area.h"

#include "model/layer.h"
#include "workarea/path_sink.h"

#include <wx/dcclient.h>
#include <wx/thread.h>

#include <cmath>
#include <limits>

namespace trv {

wxIMPLEMENT_DYNAMIC_CLASS(tvWorkArea, wxScrolledWindow);

namespace {

// Toward zero; 0 for what is not a finite number or lies beyond a long.
long truncated(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18)
        return 0;
    return static_cast<long>(v);
}

} // namespace

tvWorkArea::tvWorkArea() = default;

tvWorkArea::tvWorkArea(wxWindow* parent, wxWindowID id, cTrelvic* document)
    : tvWorkArea(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL | wxBORDER_STATIC | wxWANTS_CHARS,
                 document)
{
}

tvWorkArea::tvWorkArea(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       cTrelvic* document)
{
    init(document);
    // The toolkit draws no background of its own: the paint handler covers
    // every pixel.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style, wxASCII_STR(wxPanelNameStr));
    // No scrolling: the view changes by zooming only.
    SetScrollbars(1, 1, 0, 0);

    Bind(wxEVT_PAINT, &tvWorkArea::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &tvWorkArea::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &tvWorkArea::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &tvWorkArea::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &tvWorkArea::OnKillFocus, this);
    Bind(wxEVT_KEY_DOWN, &tvWorkArea::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &tvWorkArea::OnKeyUp, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION,
                            wxEVT_MOUSEWHEEL})
        Bind(type, &tvWorkArea::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &tvWorkArea::OnCaptureLost, this);
}

tvWorkArea::~tvWorkArea() = default;

void tvWorkArea::init(cTrelvic* document)
{
    doc = document;
    zoomHistory.clear();
    viewRange = tvRange();
    scale = tvPoint(0.0, 0.0);
    selectionFrame = {-1, -1, -1, -1};
    splitLine = {0, 0, 0, 0};
    refreshEnabled = false;
    refreshTiles();
}

void tvWorkArea::refreshTiles()
{
    // The document makes the current layer when it is missing; without a
    // design there is nothing to cache.
    tiles = (doc && doc->hasPaths()) ? doc->getCurrentLayer()->getTiles() : nullptr;
}

void tvWorkArea::enableRefresh(bool enable)
{
    refreshEnabled = enable;
    sceneValid = false;
}

void tvWorkArea::setTilesLent(bool lent)
{
    wxASSERT(wxIsMainThread());
    const bool back = tilesLent && !lent;
    tilesLent = lent;
    if (back)
        Refresh(false);
}

// --- View flags ------------------------------------------------------------------

const WorkAreaViewFlags* tvWorkArea::flags() const
{
    if (viewFlags)
        return viewFlags;
    return dynamic_cast<const WorkAreaViewFlags*>(GetParent());
}

bool tvWorkArea::isShowWireframe() const
{
    const WorkAreaViewFlags* f = flags();
    return f && f->isShowWireframe();
}

bool tvWorkArea::isShowInnerpaths() const
{
    const WorkAreaViewFlags* f = flags();
    return f && f->isShowInnerpaths();
}

bool tvWorkArea::isFreeTiles() const
{
    const WorkAreaViewFlags* f = flags();
    return f && f->isFreeTiles();
}

bool tvWorkArea::isShowOverlap() const
{
    const WorkAreaViewFlags* f = flags();
    return f && f->isShowOverlap();
}

// --- TileView -------------------------------------------------------------------

tvPoint tvWorkArea::screenToModel(double x, double y) const
{
    return tvPoint(screenToModelX(x), screenToModelY(y));
}

tvPoint tvWorkArea::modelToScreen(const tvPoint& p) const
{
    return tvPoint(modelToScreenX(p.x), modelToScreenY(p.y));
}

void tvWorkArea::getLastMousePosition(long& x, long& y) const
{
    x = lastMouseX;
    y = lastMouseY;
}

void tvWorkArea::setLastMousePosition(long windowX, long windowY)
{
    lastMouseX = windowX;
    lastMouseY = GetClientSize().GetHeight() - 1 - windowY;
}

void tvWorkArea::refresh()
{
    // Called after the tiles were edited: the scene changed.
    sceneValid = false;
    Refresh(false);
}

// --- Transforms -------------------------------------------------------------------

void tvWorkArea::modelToScreen(const tvPoint& p, long& x, long& y) const
{
    x = truncated(modelToScreenX(p.x));
    y = truncated(modelToScreenY(p.y));
}

tvPoint tvWorkArea::screenToDesign(long x, long y) const
{
    return doc->inverseTransformPoint(screenToModel(x, y));
}

tvPoint tvWorkArea::screenPointToDesign(const tvPoint& p) const
{
    return doc->inverseTransformPoint(screenToModel(p.x, p.y));
}

tvRange tvWorkArea::screenRangeToDesign(const tvRange& r) const
{
    return cTrelvic::normalizeRange(tvRange(screenPointToDesign(r.min), screenPointToDesign(r.max)));
}

tvRange tvWorkArea::rangeToScreen(const tvRange& r) const
{
    return tvRange(tvPoint(modelToScreenX(r.min.x), modelToScreenY(r.min.y)),
                   tvPoint(modelToScreenX(r.max.x), modelToScreenY(r.max.y)));
}

std::array<std::int64_t, 4> tvWorkArea::rangeToScreenRect(const tvRange& r) const
{
    const tvRange s = rangeToScreen(r);
    return {truncated(s.min.x), truncated(s.min.y), truncated(s.max.x), truncated(s.max.y)};
}

tvRange tvWorkArea::getPickRange(long x, long y, int r) const
{
    return cTrelvic::normalizeRange(tvRange(screenToModel(x - r, y - r), screenToModel(x + r, y + r)));
}

void tvWorkArea::setSelectionFrame(const tvRange& range)
{
    selectionFrame = rangeToScreenRect(range);
}

void tvWorkArea::resetOverlay()
{
    mouseCaptured = false;
    ctrlHeld = false;
    shiftHeld = false;
}

// --- Scale and zoom ---------------------------------------------------------------

bool tvWorkArea::fitScale()
{
    const wxSize size = GetClientSize();
    return fitScaleTo(size.GetWidth(), size.GetHeight());
}

bool tvWorkArea::fitScaleToSize(const wxSize& size)
{
    return fitScaleTo(size.GetWidth(), size.GetHeight());
}

bool tvWorkArea::fitScaleTo(int width, int height)
{
    if (!doc || !doc->hasPaths())
        return false;
    const double w = std::trunc(width - 2.5);
    const double h = std::trunc(height - 2.5);
    // The view range is in image coordinates, which carry the image scale
    // already: one factor serves both axes, so that the picture has the
    // proportions that are cut. (Scaling by the image scale here as well
    // drew a design stretched on one axis with that stretch squared.)
    const double fx = w / (viewRange.max.x - viewRange.min.x);
    const double fy = h / (viewRange.max.y - viewRange.min.y);
    // A view of no extent on one axis (a line) gives an infinite factor
    // there, which the other axis's undercuts; a single point has none, and
    // the view shows one pixel per millimetre, so that nothing is ever drawn
    // from non-finite coordinates.
    double f = std::isnan(fx) ? fy : (std::isnan(fy) ? fx : std::min(fx, fy));
    if (!std::isfinite(f) || f <= 0.0)
        f = 1.0;
    scale = tvPoint(f, f);
    lowerLeft = h;
    return true;
}

void tvWorkArea::zoomToRect(long x0, long y0, long x1, long y1)
{
    const auto c = cTrelvic::orderCorners(x0, y0, x1, y1);
    if (c[2] - c[0] < 1 || c[3] - c[1] < 1)
        return;
    tvRange view;
    view.max.x = screenToModelX(static_cast<double>(c[2]));
    view.max.y = screenToModelY(static_cast<double>(c[3]));
    view.min.x = screenToModelX(static_cast<double>(c[0]));
    view.min.y = screenToModelY(static_cast<double>(c[1]));
    viewRange = view;
    zoomHistory.push_back(view);
    fitScale();
    if (doc)
        doc->cancelSelection();
    selectionFrame[0] = selectionFrame[2] = -1;
}

void tvWorkArea::zoomPrevious()
{
    if (zoomHistory.empty())
        return;
    if (doc)
        doc->cancelSelection();
    zoomHistory.pop_back();
    viewRange = zoomHistory.empty() ? (doc ? doc->getImageRange() : tvRange()) : zoomHistory.back();
    fitScale();
    selectionFrame[0] = selectionFrame[2] = -1;
}

void tvWorkArea::zoomToFit()
{
    zoomHistory.clear();
    if (doc) {
        doc->cancelSelection();
        viewRange = doc->getImageRange();
    }
    fitScale();
    selectionFrame[0] = selectionFrame[2] = -1;
}

// --- Window events ----------------------------------------------------------------

void tvWorkArea::OnSize(wxSizeEvent& event)
{
    selectionFrame = {-1, -1, -1, -1};
    fitScale();
    Refresh(true);
    event.Skip();
}

void tvWorkArea::OnSetFocus(wxFocusEvent&)
{
    // Repaint what is pending at once; the event goes no further.
    Update();
}

void tvWorkArea::OnKillFocus(wxFocusEvent& event)
{
    // The key-ups go elsewhere from now on (a dialog a shortcut opened, a
    // field of the side panel): a Ctrl or Shift held now would stay set
    // after its release, and the next click would act as with it (a right
    // click on a weed line removed one piece instead of the whole line).
    ctrlHeld = false;
    shiftHeld = false;
    event.Skip();
}

void tvWorkArea::OnKeyDown(wxKeyEvent& event)
{
    // Set here, cleared by the key-up (or resetOverlay); every mouse event
    // sets them anew from its own modifiers before a tool reads them.
    if (event.ControlDown())
        ctrlHeld = true;
    if (event.ShiftDown())
        shiftHeld = true;
    refreshTiles();
    // Consumed: no key-down of the work area reaches another window.
    handleKey(event.GetKeyCode());
}

void tvWorkArea::OnKeyUp(wxKeyEvent& event)
{
    ctrlHeld = event.ControlDown();
    shiftHeld = event.ShiftDown();
    event.Skip();
}

} // namespace trv

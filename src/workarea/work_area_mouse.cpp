// The work area's mouse tools: picking and selection, the left and right
// buttons of every tool the document's tool words name, the feedback while
// the mouse moves (cursors, the split and weed lines, the mark outline, the
// frame and its handles) and the wheel zoom.
//
// Points are view pixels (x right, y up from the view's lower-left corner)
// unless named window points; the split line is kept in window pixels, as
// the tile grid sets it. The feedback is drawn by the paint handler (the
// mouse handler asks for a repaint, which copies the cached scene), so it
// shows on every display server, Wayland included.
//
// Main thread only.

#include "workarea/work_area.h"

#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <array>
#include <cmath>
#include <cstddef>

namespace trv {

namespace {

using Frame = std::array<std::int64_t, 4>;

// The value for "nothing framed". isNoFrame recognises it by its two x values alone.
constexpr Frame kNoFrame{-1, -1, -1, -1};
constexpr int kMarkTolerance = 2;   // pixels around the point for marks and weed lines
constexpr int kBorderTolerance = 5; // pixels around the point for tile borders
constexpr int kSnapDistance = 32;   // pixels within which a split line snaps to a mark
constexpr int kHandle = 8;          // side of a frame handle, pixels
// drawHandles needs both sides to reach this, so a frame 100 wide and 19 high is drawn without
// handles.
constexpr int kHandlesFrom = 20;    // a smaller frame shows no handles
// The first nodes are fetched at half this distance, so that a path's own fields, which hold the
// way to its nodes, have had time to arrive.
constexpr int kFetchAhead = 8;      // paths fetched ahead of the one picking tests

// Asks for a path's fields, and for its first node, ahead of their use.
void fetchPath(const cPath& path)
{
    // One request for every 64 bytes, the usual cache line. A prefetch is only a hint to the
    // processor and changes nothing in the path.
    const char* bytes = reinterpret_cast<const char*>(&path);
    for (std::size_t offset = 0; offset < sizeof(cPath); offset += 64)
        __builtin_prefetch(bytes + offset);
}

// This reads the path's own fields to find the node, so it helps only after fetchPath has been
// given the same path some steps earlier. A path with no storage is passed over.
void fetchFirstNode(const cPath& path)
{
    if (const void* first = path.getNodes().storage())
        __builtin_prefetch(first);
}

// Frames are kept as dragged, with the anchor first, and may run backwards. Code that takes f[2] -
// f[0] as a width or f[3] - f[1] as a height has to go through here first.
Frame ordered(const Frame& f)
{
    return cTrelvic::orderCorners(f[0], f[1], f[2], f[3]);
}

// Only the x values are compared: {-1, 40, 30, 90} is still a frame, while any frame with both x
// values at -1 counts as none.
bool isNoFrame(const Frame& f)
{
    return f[0] == -1 && f[2] == -1;
}

// The cursor pictures: rows of '#' black, '.' white, anything else clear.
const char* const kMarkCursor[] = {
    "#.#             ", ".#.     #       ", "#.#    #.#      ", "      #...#     ", "     #.....#    ",
    "    #.......#   ", "   #....#....#  ", "  #....###....# ", "   #....#....#  ", "    #.......#   ",
    "     #.....#    ", "      #...#     ", "       #.#      ", "        #       ", "                ",
    "                ",
};
const char* const kWeedCursor[] = {
    "#.#             ", ".#.             ", "#.#             ", "                ", "   ##########   ",
    "   #........#   ", "   #.######.#   ", "   #.#    #.#   ", "   #.#    #.#   ", "   #.######.#   ",
    "   #........#   ", "   ##########   ", "      ##        ", "      ##        ", "                ",
    "                ",
};
const char* const kMeasureCursor[] = {
    "#.#             ", ".#.             ", "#.#             ", "                ", " ############## ",
    " #............# ", " #.#.#.#.#.#..# ", " #.#.#.#.#.#..# ", " #.#...#...#..# ", " #............# ",
    " ############## ", "                ", "                ", "                ", "                ",
    "                ",
};
// This picture is 18 by 19 where the others are 16 by 16; makeCursor takes the size from the
// array, so pictures need not agree with each other.
const char* const kZoomCursor[] = {
    "    #####         ", "  ##.....##       ", " #.........#      ", " #....#....#      ", "#.....#.....#     ",
    "#..#######..#     ", "#.....#.....#     ", " #....#....#      ", " #.........#      ", "  ##.....###      ",
    "    #####.###     ", "          .###    ", "           .###   ", "            .###  ", "             .### ",
    "              .## ", "                  ", "                  ", "                  ",
};

// The row count comes from the array's type and the width from the first row. Every row must be as
// long as the first, since the loop reads that many characters from each and would run past the
// end of a shorter one.
template <std::size_t Rows>
wxCursor makeCursor(const char* const (&rows)[Rows])
{
    const int width = static_cast<int>(std::char_traits<char>::length(rows[0]));
    const int height = static_cast<int>(Rows);
    wxImage image(width, height);
    image.InitAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const char c = rows[y][x];
            // Clear pixels get black too, but their alpha of 0 keeps them out of sight.
            const unsigned char v = c == '.' ? 255 : 0;
            image.SetRGB(x, y, v, v, v);
            image.SetAlpha(x, y, (c == '#' || c == '.') ? 255 : 0);
        }
    // The hot spot is the top left, where the first three carry a cross.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return wxCursor(image);
}

// The cursors are built on the first call and kept to the end of the program. Being local statics
// they are not made before the toolkit is up, as they would be at namespace scope, and the
// returned reference stays valid.
const wxCursor& cursorFor(tvWorkArea::Cursor kind)
{
    static const wxCursor arrow(wxCURSOR_ARROW);
    static const wxCursor northSouth(wxCURSOR_SIZENS);
    static const wxCursor eastWest(wxCURSOR_SIZEWE);
    static const wxCursor mark = makeCursor(kMarkCursor);
    static const wxCursor weed = makeCursor(kWeedCursor);
    static const wxCursor measure = makeCursor(kMeasureCursor);
    static const wxCursor zoom = makeCursor(kZoomCursor);
    switch (kind) {
    case tvWorkArea::Cursor::NorthSouth: return northSouth;
    case tvWorkArea::Cursor::EastWest: return eastWest;
    case tvWorkArea::Cursor::Mark: return mark;
    case tvWorkArea::Cursor::Weed: return weed;
    case tvWorkArea::Cursor::Measure: return measure;
    case tvWorkArea::Cursor::Zoom: return zoom;
    case tvWorkArea::Cursor::Arrow: break;
    }
    return arrow;
}

wxPen dashedPen(const wxColour& colour)
{
    wxPen pen(colour, 1, wxPENSTYLE_USER_DASH);
    // wxPen keeps a pointer to the dashes rather than a copy, so the array must outlive each pen
    // made here; a plain local array would be gone while the pen is still drawing.
    static const wxDash dashes[2] = {3, 3};
    pen.SetDashes(2, dashes);
    return pen;
}

// The size of picked objects as a user reads it is the size cut, their
// outlines: not the pixels of their frame, which carry the ranges' margin
// and the view's rounding. The frame's range stays as drawn. A measuring
// frame that selects nothing keeps the size of the frame it measured.
void takePickedSize(cTrelvic& doc)
{
    if (doc.getSelectedCount() == 0)
        return;
    // The range is put aside and set again after measuring, so that whatever measureSelection does
    // to it, only the new size remains.
    const tvRange drawn = doc.getSelectionRange();
    doc.measureSelection();
    doc.setSelectionRange(drawn);
}

} // namespace

// --- Helpers ------------------------------------------------------------------------------

WorkAreaFrame* tvWorkArea::frame() const
{
    // The result is null when the parent is some other window, so callers test it before use.
    return dynamic_cast<WorkAreaFrame*>(GetParent());
}

void tvWorkArea::setCursorKind(Cursor kind)
{
    cursorKind = kind;
    SetCursor(cursorFor(kind));
}

// Call this before the zoom tool's bits are set: it stores both tool words as they are now, and
// handleLeftUp puts them back once the zoom rectangle has been applied.
void tvWorkArea::startOneShotZoom()
{
    if (!doc)
        return;
    oneShotZoom = true;
    zoomSavedA = doc->getToolModeA();
    zoomSavedB = doc->getToolModeB();
}

// wxWidgets requires a window that captures the mouse to handle this event. With the flag cleared,
// OnMouse stops asking for a repaint on each event.
void tvWorkArea::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    mouseCaptured = false;
}

// --- Picking and selection ----------------------------------------------------------------

bool tvWorkArea::clearlyMisses(const std::array<double, 9>& m, const tvRange& box, const tvRange& pick)
{
    // False means "cannot tell", not "hits", and sends the caller on to the closer tests. Writing
    // the test as a negated comparison also catches NaN, along with a range whose min lies above
    // its max.
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y))
        return false;
    // Centre and half sizes are enough to bound the turned box. With a quarter turn (m[0] = m[4] =
    // 0, m[1] = 1, m[3] = -1) a box 10 wide and 4 high has hx = 5 and hy = 2, which gives ex = 2
    // and ey = 5: 4 wide and 10 high.
    const double cx = 0.5 * (box.min.x + box.max.x);
    const double cy = 0.5 * (box.min.y + box.max.y);
    const double hx = 0.5 * (box.max.x - box.min.x);
    const double hy = 0.5 * (box.max.y - box.min.y);
    const double x = m[0] * cx + m[3] * cy + m[6];
    const double y = m[1] * cx + m[4] * cy + m[7];
    // The box's four corners through m reach just as far from the centre's
    // image, at any turn, mirror or scale (but for rounding).
    const double ex = std::fabs(m[0]) * hx + std::fabs(m[3]) * hy;
    const double ey = std::fabs(m[1]) * hx + std::fabs(m[4]) * hy;
    // Everything the sums were made of bounds their rounding.
    const double size = std::fabs(m[0] * cx) + std::fabs(m[3] * cy) + std::fabs(m[6]) + std::fabs(m[1] * cx)
                        + std::fabs(m[4] * cy) + std::fabs(m[7]) + ex + ey;
    // The reaches ex and ey are part of size, so this one test covers them as well. Numbers that
    // cannot be compared must not rule a path out.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size))
        return false;
    // A fixed margin plus a part that grows with the numbers: for sums around 1,000,000 the slack
    // is about 0.051.
    const double slack = 0.05 + 1e-9 * (1.0 + size);
    // A gap on one axis is enough for a miss. The gap must exceed the slack, so boxes that touch
    // or nearly touch are left to the exact tests.
    return x - ex - slack > pick.max.x || x + ex + slack < pick.min.x || y - ey - slack > pick.max.y
           || y + ey + slack < pick.min.y;
}

// Finds the first active path, in list order, whose outline passes near the last mouse position; a
// nearer one later in the list is not looked for. Ranges sort out the paths cheaply, then the
// curve itself is sampled. On failure found is left as it was, which the overload below relies on.
bool tvWorkArea::findPathAtMouse(tvList<cPath>::iterator& found)
{
    if (!doc)
        return false;
    // Everything in image coordinates, as the paths are drawn: the pick
    // agrees with the view on a turned, mirrored or scaled layer too.
    const tvPoint p = screenToModel(lastMouseX, lastMouseY);
    // This box is given in pixels around the mouse, while the distance of 2.0 tested at the end is
    // in image units, the units of p.
    const tvRange pick = getPickRange(lastMouseX, lastMouseY, 2);
    // The path's stored range (document coordinates) turned into the image
    // holds its image range: a pick outside that cover misses the image range
    // too, and the path's nodes need not be walked. An unmeasured path, and
    // one that starts with a curve (measured from the image origin), are
    // measured in the image.
    //
    // On a large design the walk waits on memory, not on the tests: each
    // path is fetched some places ahead of the one tested (its own fields,
    // then its first node), so that the fetches overlap.
    const std::array<double, 9> m = doc->transformMatrix();
    tvList<cPath>& paths = doc->getImagePaths();
    // Two extra iterators run ahead of the walk, 8 paths for the fields and 4 for the first node.
    // These two loops give them their lead; in a list shorter than that they stop at its end.
    auto fetched = paths.begin();
    auto nodeFetched = paths.begin();
    for (int i = 0; i < kFetchAhead && fetched != paths.end(); ++i, ++fetched)
        fetchPath(*fetched);
    for (int i = 0; i < kFetchAhead / 2 && nodeFetched != paths.end(); ++i, ++nodeFetched)
        fetchFirstNode(*nodeFetched);
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        // Each step moves both helpers on by one, so the lead stays constant until they reach the
        // end, where they wait while the walk finishes. When path 0 is tested, path 8 and the
        // first node of path 4 are asked for.
        if (fetched != paths.end())
            fetchPath(*fetched++);
        if (nodeFetched != paths.end())
            fetchFirstNode(*nodeFetched++);
        const cPath& path = *it;
        // The check for nodes has to come before front(), which needs at least one.
        if (!path.isStatus(PathActive) || path.getNodes().empty())
            continue;
        const cNode& start = path.getNodes().front();
        // The tests run from cheap to dear: the transformed cover is worked out only if
        // clearlyMisses could not rule the path out, and the node walk in getPathRange only if the
        // cover meets the pick as well.
        if ((start.isMove() || start.isLine())
            && (clearlyMisses(m, path.getRange(), pick)
                || !cTrelvic::rangesOverlap(cTrelvic::transformedCover(m, path.getRange()), pick)))
            continue;
        if (!cTrelvic::rangesOverlap(doc->getPathRange(path), pick))
            continue;
        for (auto node = path.getNodes().begin(); node != path.getNodes().end(); ++node) {
            double x[4];
            double y[4];
            doc->getSegmentCoefficients(path, node, x, y);
            // The segment is sampled at t = 0, 0.005 and so on up to 0.995, 200 points in all. The
            // bound of 0.999 keeps t = 1 out however the product rounds.
            for (int step = 0; step * 0.005 < 0.999; ++step) {
                const double t = step * 0.005;
                const double dx = cTrelvic::evaluatePolynomial(t, 3, x) - p.x;
                const double dy = cTrelvic::evaluatePolynomial(t, 3, y) - p.y;
                // The comparison of dx alone is a quick way to skip hypot for points far to the
                // right; the distance decides. Points far to the left pass the first test and fail
                // the second.
                if (dx < 2.0 && std::hypot(dx, dy) < 2.0) {
                    found = it;
                    return true;
                }
            }
        }
    }
    return false;
}

// Returns the end of the list when nothing is hit, since the search leaves the iterator alone
// then. The document must be set: it is used here before the search checks it.
tvList<cPath>::iterator tvWorkArea::findPathAtMouse()
{
    tvList<cPath>::iterator it = doc->getImagePaths().end();
    findPathAtMouse(it);
    return it;
}

// The bits are flipped, not set, so a second call at the same point undoes the first. The result
// is the empty frame whether or not a path was hit.
std::array<std::int64_t, 4> tvWorkArea::toggleStatusAtMouse(unsigned long bits)
{
    tvList<cPath>::iterator it;
    if (findPathAtMouse(it) && it->isStatus(PathActive))
        it->getStatus() ^= bits;
    return kNoFrame;
}

// Takes every active path whose range holds the point, unlike findPathAtMouse, which wants the
// outline itself. A click inside a ring thus takes the ring and whatever lies around the same
// point. Returns the number of paths taken.
int tvWorkArea::selectAtMouse()
{
    if (!doc)
        return 0;
    const tvPoint p = screenToDesign(lastMouseX, lastMouseY);
    const bool objects = (doc->getToolModeA() & TOOL_OBJECTS) != 0;
    int count = 0;
    for (cPath& path : doc->getImagePaths()) {
        if (!path.isStatus(PathActive) || !cTrelvic::isPointInRange(p, path.getRange()))
            continue;
        // Only the objects tool changes the paths. For other tools each hit overwrites the
        // selection range, so the last path in the list decides it.
        if (objects)
            path.getStatus() ^= PathSelected;
        else
            doc->setSelectionRange(path.getRange());
        ++count;
    }
    return count;
}

// On a hit, range goes in as the drawn frame and comes out as the common range of the paths lying
// inside it. On 0 it is unchanged, which lets releaseFrame fall back to treating the release as a
// click.
int tvWorkArea::selectInRange(tvRange& range, int mode)
{
    if (!doc)
        return 0;
    // A frame no more than one unit in both directions is a click rather than a drag. One that is
    // 50 wide and 0.5 high still counts as a frame.
    if (std::fabs(range.max.x - range.min.x) <= 1.0 && std::fabs(range.max.y - range.min.y) <= 1.0)
        return 0;
    // The frame is copied because range is overwritten at the first hit, while the remaining paths
    // must still be tested against what was drawn.
    const tvRange frameRange = range;
    const bool toggle = mode == 1 && (doc->getToolModeA() & TOOL_OBJECTS);
    bool first = true;
    for (cPath& path : doc->getImagePaths()) {
        if (!path.isStatus(PathActive) || !cTrelvic::isRangeInside(path.getRange(), frameRange))
            continue;
        // The first hit replaces the frame instead of extending it, or the result could never be
        // smaller than the frame. Paths at x 0 to 10 and 20 to 30 in a frame from -5 to 100 give 0
        // to 30.
        if (first)
            range = path.getRange();
        else
            cTrelvic::extendRange(range, path.getRange());
        first = false;
        // Flipping means that a path still selected from before, as when Shift kept the selection,
        // is deselected by framing it again.
        if (toggle)
            path.getStatus() ^= PathSelected;
    }
    return first ? 0 : 1;
}

// Turns a pixel frame into a size and stores only that; the selection range stays untouched.
// Normalizing keeps both extents positive when the corners arrive in the wrong order. The result
// is 0 in every case.
int tvWorkArea::measureRect(const std::array<std::int64_t, 4>& rect)
{
    const tvRange r = cTrelvic::normalizeRange(
        tvRange(tvPoint(screenToModelX(static_cast<double>(rect[0])), screenToModelY(static_cast<double>(rect[1]))),
                tvPoint(screenToModelX(static_cast<double>(rect[2])), screenToModelY(static_cast<double>(rect[3])))));
    if (doc)
        doc->setSelectionSize(tvPoint(r.max.x - r.min.x, r.max.y - r.min.y));
    if (WorkAreaFrame* f = frame())
        f->refreshSizePanel();
    return 0;
}

// Only the point is handed over. The kind of line comes from the document's tool words, so callers
// set direction and length bits there before calling. True says that there is a weed line store,
// not that a line was added.
bool tvWorkArea::addWeedlineAtMouse()
{
    cWeedlines* weed = doc ? doc->getWeedlines() : nullptr;
    if (!weed)
        return false;
    weed->addLine(lastMouseX, lastMouseY);
    return true;
}

// Marks are compared in pixels, so the catch distance looks the same at every zoom, but the result
// is in model units. With a mark at pixel 100, anything from 68 to 132 snaps to it. When several
// marks are in reach, the last in the list wins, not the nearest.
double tvWorkArea::snapToRegmark(bool vertical, double coordinate) const
{
    const cSelection* selection = doc ? doc->getSelection() : nullptr;
    if (!selection)
        return coordinate;
    const double s = vertical ? modelToScreenX(coordinate) : modelToScreenY(coordinate);
    const tvRange image = doc->getImageRange();
    double result = coordinate;
    for (const cPath& mark : selection->getRegmarks()) {
        // Two nodes are needed because the code below reads the second without a further check.
        if ((mark.getStatus() & 0x4) || mark.getNodes().size() < 2 || !cTrelvic::rangesOverlap(mark.getRange(), image))
            continue;
        auto node = mark.getNodes().begin();
        const tvPoint first = node->getPoint();
        const tvPoint second = (++node)->getPoint();
        // A vertical line takes its x from the mark's second node and a horizontal one its y from
        // the first; the result below must use the same pair.
        const double at = vertical ? modelToScreenX(second.x) : modelToScreenY(first.y);
        if (at - kSnapDistance <= s && s <= at + kSnapDistance)
            result = vertical ? second.x : first.y;
    }
    return result;
}

// Carries out the split that the drag showed. The flag is the opposite of splitVertical, so
// handleLeftUp passes it negated.
void tvWorkArea::placeTileBorder(long x, long y, bool horizontal)
{
    if (!tiles || !tiles->getTileRanges())
        return;
    tvPoint p = screenToModel(x, y);
    // Ctrl turns snapping off here just as it does in handleMouseMove, so the border lands where
    // the line was shown.
    if (!ctrlHeld) {
        if (horizontal)
            p.y = snapToRegmark(false, p.y);
        else
            p.x = snapToRegmark(true, p.x);
    }
    if (horizontal) {
        for (int i = 0; i < tiles->getTileCount(); ++i) {
            const tvRange& t = tiles->getTileRanges()[i];
            if (p.y >= t.min.y && p.y <= t.max.y) {
                // Any tile of the row will do, so the first one spanning the y is used. Leaving
                // the loop at once also means that t, a reference into the tile ranges, is not
                // used after the split.
                tiles->splitRow(i, p.y);
                break;
            }
        }
        return;
    }
    // With Ctrl or the small split only the tile under the point is divided; otherwise every tile
    // that spans this x is, in all rows.
    const bool single = ctrlHeld || (doc->getToolModeB() & SPLIT_SMALL);
    for (int i = 0; i < tiles->getTileCount(); ++i) {
        const tvRange t = tiles->getTileRanges()[i];
        const bool inX = p.x >= t.min.x && p.x <= t.max.x;
        const bool inY = p.y >= t.min.y && p.y <= t.max.y;
        // The bounds are inclusive, so both halves of a split tile touch p.x. Splitting tile 0
        // leaves tiles 0 and 1, and the extra step makes tile 2 the next one tested. The loop
        // reads the count afresh on each pass and so sees the list grow.
        if (inX && (!single || inY) && tiles->splitTile(i, p.x))
            ++i; // the tile the split made
    }
}

// Returns 0 for the centre, then 1 to 8 counter-clockwise from the lower left corner, or -1. The
// switch on handleIndex in handleMouseMove depends on this numbering. The frame must be ordered.
int tvWorkArea::handleAt(const std::array<std::int64_t, 4>& f, long x, long y)
{
    if (isNoFrame(f))
        return -1;
    const std::int64_t cx = (f[0] + f[2]) >> 1;
    const std::int64_t cy = (f[1] + f[3]) >> 1;
    // Each box is x from, x to, y from, y to. The frame {100, 50, 200, 90} has its centre box at
    // 142 to 158 by 62 to 78, and its right handle, number 4, at 200 to 208 by 66 to 74. The
    // centre is tested first and so wins where boxes overlap.
    const std::int64_t boxes[9][4] = {
        {cx - 8, cx + 8, cy - 8, cy + 8}, {f[0] - 8, f[0], f[1] - 8, f[1]}, {cx - 4, cx + 4, f[1] - 8, f[1]},
        {f[2], f[2] + 8, f[1] - 8, f[1]}, {f[2], f[2] + 8, cy - 4, cy + 4}, {f[2], f[2] + 8, f[3], f[3] + 8},
        {cx - 4, cx + 4, f[3], f[3] + 8}, {f[0] - 8, f[0], f[3], f[3] + 8}, {f[0] - 8, f[0], cy - 4, cy + 4},
    };
    for (int i = 0; i < 9; ++i)
        if (x >= boxes[i][0] && x <= boxes[i][1] && y >= boxes[i][2] && y <= boxes[i][3])
            return i;
    return -1;
}

// With nothing selected the document's range is left as it is, so callers that want it empty in
// that case clear it first, as releaseFrame does.
bool tvWorkArea::selectionRangeFromSelected()
{
    bool any = false;
    tvRange r;
    for (const cPath& path : doc->getImagePaths()) {
        if (!path.isStatus(PathSelected))
            continue;
        if (!any)
            r = path.getRange();
        else
            cTrelvic::extendRange(r, path.getRange());
        any = true;
    }
    if (any)
        doc->setSelectionRange(r);
    return any;
}

// --- The event ------------------------------------------------------------------------------

void tvWorkArea::OnMouse(wxMouseEvent& event)
{
    // The keys held at this event decide what it does: the event carries
    // them from the server. Flags kept from key events go stale when a key
    // is let go while another window has the keyboard (a dialog, and with
    // no window manager no focus-out ever tells the work area).
    ctrlHeld = event.ControlDown();
    shiftHeld = event.ShiftDown();
    // Tiles and mouse position are brought up to date before any handler runs, since the handlers
    // read these members and not the event.
    refreshTiles();
    setLastMousePosition(event.GetX(), event.GetY());
    if (!doc) {
        event.Skip();
        return;
    }

    if (event.LeftDown()) {
        handleLeftDown();
        // This tool switches on the press alone. Returning here also keeps the cursor and drag
        // code from running for it.
        if (doc->getToolModeA() & TOOL_TILE_TOGGLE)
            return; // the tile switched; no capture, no move handling
        // Capturing lets a drag go on, and its release arrive, outside the window. Captures and
        // releases must pair up, hence the test before each of the two.
        if (!HasCapture())
            CaptureMouse();
        mouseCaptured = true;
    }
    // The move runs after a press, so the drag bit just set shows its first feedback at once, and
    // before a release, so the frame ends at the point where the button went up.
    handleMouseMove();
    if (event.LeftUp()) {
        if (HasCapture())
            ReleaseMouse();
        mouseCaptured = false;
        // Shrinks the split line to a point, so that the next paint shows nothing of the finished
        // drag.
        splitLine = {0, 0, 0, 0};
        if (cSelection* selection = doc->getSelection())
            selection->resetHighlight();
        handleLeftUp();
    }
    if (event.RightDown())
        handleRightDown();
    if (event.RightUp()) {
        handleRightUp();
        splitLine = {0, 0, 0, 0};
        if (cSelection* selection = doc->getSelection())
            selection->resetHighlight();
    }
    // The overlays are drawn over the cached scene by the paint handler.
    if (mouseCaptured)
        Refresh(false);
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        handleWheel(event);
        event.Skip();
    }
}

void tvWorkArea::tellMarkRefusal(cSelection::MarkRefusal refusal)
{
    // A text number of 0 means there is nothing to tell, as when the mark was accepted.
    const long text = cSelection::refusalText(refusal);
    WorkAreaFrame* f = frame();
    if (text == 0 || !f || !doc)
        return;
    f->showToolNotice(doc->_TR(text));
    // Remembered so that the next left press takes the notice away again.
    toolNoticeShown = true;
}

// --- Left button ----------------------------------------------------------------------------

void tvWorkArea::handleLeftDown()
{
    // A value of 1 says that a weed line is being dragged although another tool may be on:
    // drawRedLine then draws it, drawTileLine holds back, and handleLeftUp tells the two mark tool
    // drags apart by it.
    interactionMode = 0;
    if (toolNoticeShown) {
        toolNoticeShown = false;
        if (WorkAreaFrame* f = frame())
            f->showToolNotice(wxString());
    }
    if (!doc || !doc->hasPaths())
        return;
    // Reads the word anew each time, so that bits changed since the copy in a was made are not
    // lost.
    auto addA = [this](ToolMode bits) { doc->setToolModeA(doc->getToolModeA() | bits); };
    const long x = lastMouseX;
    const long y = lastMouseY;
    ToolMode a = doc->getToolModeA();
    const ToolMode b = doc->getToolModeB();

    // Free tiles are handled wholly by the tile grid; the other tools' state is not touched.
    if (a & TOOL_FREE_TILES) {
        if (tiles)
            tiles->beginFreeTile();
        return;
    }
    if (WorkAreaFrame* f = frame())
        f->redrawWorkArea();
    else
        Refresh();
    // While this is set, handleMouseMove leaves out the search for borders and weed lines under
    // the mouse, so the cursor does not flicker between kinds during a drag.
    buttonDown = true;
    cSelection* selection = doc->getSelection();
    // Deleting happens on the press and toggling, below, waits for the release. After a change to
    // the marks the layer's rotation is applied and the size fields are refreshed.
    if (b & REGMARK_DELETE) {
        if (selection)
            selection->clickRegmark(x, y, true);
        doc->applyLayerRotation(false);
        if (WorkAreaFrame* f = frame())
            f->refreshSizeFields();
        return;
    }
    if (b & REGMARK_TOGGLE)
        return;
    // The first two values stay as the anchor of the drag; handleMouseMove changes only the last
    // two.
    if ((a & TOOL_OBJECTS) && !(a & TOOL_MEASURE)) {
        previousFrame = ordered(selectionFrame);
        selectionFrame = {x, y, x, y};
        addA(DRAG_ACTIVE);
        return;
    }
    // The rectangle is only a frame until the release, when handleLeftUp turns it into four weed
    // lines.
    if ((a & TOOL_WEEDLINE) && (b & WEED_RECTANGLE)) {
        selectionFrame = {x, y, x, y};
        addA(DRAG_ACTIVE);
        return;
    }

    // A weed line under the point is lifted, whatever the tool.
    weedLifted = false;
    cWeedlines* weed = doc->getWeedlines();
    const int direction = weed ? weed->getDirectionAt(x, y, kMarkTolerance) : 0;
    bool grabTile = false;
    if (direction == 1 || direction == 2) {
        // Both words are kept from before the lift, because the lifted line's own kind is about to
        // be written into them.
        savedA = a;
        savedB = b;
        weedLifted = true;
        interactionMode = 1;
        // The status has to be read before removeAt, which takes the line away.
        const std::uint64_t status = weed->getStatusAt(x, y, kMarkTolerance);
        if (weed->removeAt(x, y, false)) {
            a |= DRAG_WEEDLINE | DRAG_WEEDLINE_MOVE;
            // The line's status bits are translated into tool bits, so that putting it down again
            // makes the same kind of line. A status of 0x1200 gives a horizontal line with
            // WEED_INVERSE set and the short and detailed bits off.
            a = (status & 0x200) ? (a | WEED_HORIZONTAL) : (a & ~WEED_HORIZONTAL);
            ToolMode nb = b & ~(WEED_SHORT | WEED_INVERSE | WEED_DETAILED);
            if (status & 0x800)
                nb |= WEED_SHORT;
            if (status & 0x1000)
                nb |= WEED_INVERSE;
            if (status & 0x2000)
                nb |= WEED_DETAILED;
            doc->setToolModeA(a);
            doc->setToolModeB(nb);
            return;
        }
        // The line was not removed, so the press is offered to the tile borders instead.
        grabTile = true;
    } else {
        // The low byte holds the tool together with the two tile drag bits, and a case matches
        // only the exact combination.
        switch (a & 0xff) {
        case TOOL_TILES: grabTile = true; break;
        case TOOL_MEASURE: {
            doc->setTileSelection(false);
            previousFrame = ordered(selectionFrame);
            // An existing frame is tested before a new one is begun. On a handle selectionFrame
            // stays as it is, and the move code works from previousFrame.
            const int handle = handleAt(previousFrame, x, y);
            if (handle >= 0) {
                addA(DRAG_FRAME_HANDLE);
                handleIndex = handle;
                doc->cancelSelection();
                return;
            }
            doc->cancelSelection();
            selectionFrame = {x, y, x, y};
            addA(DRAG_ACTIVE);
            // Clears the last measurement, so that the panel starts from zero for the new frame.
            doc->setSelectionSize(tvPoint(0.0, 0.0));
            if (WorkAreaFrame* f = frame())
                f->refreshSizePanel();
            return;
        }
        case TOOL_WEEDLINE:
            // Ctrl lends the short bit for this one line; shortForced makes handleLeftUp take it
            // off again after the line is placed.
            if (ctrlHeld) {
                doc->setToolModeB(b | WEED_SHORT);
                shortForced = true;
            }
            addA(DRAG_ACTIVE);
            return;
        case TOOL_TILE_TOGGLE:
            if (tiles)
                tiles->toggleTileAt(x, y, false, true);
            return;
        case TOOL_REGMARK:
            // The mark tool has three presses: Shift and Ctrl together drag out a horizontal weed
            // line, Ctrl alone toggles the mark under the point, and a plain press starts a mark
            // that is added on release.
            if (shiftHeld && ctrlHeld) {
                interactionMode = 1;
                addA(DRAG_ACTIVE | WEED_HORIZONTAL);
            } else if (ctrlHeld) {
                if (selection)
                    selection->toggleRegmarkAt(x, y);
                doc->applyLayerRotation(false);
                if (WorkAreaFrame* f = frame())
                    f->refreshSizeFields();
            } else {
                addA(DRAG_ACTIVE);
            }
            return;
        case TOOL_ZOOM:
            if (a & TOOL_ZOOM_RECT) {
                selectionFrame = {x, y, x, y};
                // The frame left from measuring shares selectionFrame, so its display and handle
                // bits must go when the zoom rectangle takes it over.
                doc->setToolModeA((a | DRAG_ACTIVE) & ~(SHOW_SELECTION_FRAME | DRAG_FRAME_HANDLE));
            } else {
                if (ctrlHeld)
                    zoomToFit();
                else
                    zoomPrevious();
                Refresh();
            }
            return;
        default: return; // includes a press during a split or border drag
        }
    }
    if (!grabTile || !tiles)
        return;

    // Grab a tile border, or start a new split line away from any.
    a = doc->getToolModeA();
    const int code = tiles->hitTest(x, y, kBorderTolerance);
    if ((b & (SPLIT_SMALL | SPLIT_VERTICAL)) && code == cTiles::HitNothing) {
        // This is only the starting direction. handleMouseMove runs later in the same event and
        // works it out again from Shift, for horizontal splits as well.
        splitVertical = (b & SPLIT_HORIZONTAL) ? false : !shiftHeld;
        // No tile belongs to a new line; -1 is what updateSplitLine then receives.
        grabbedTile = -1;
        doc->setToolModeA(a | DRAG_SPLIT_NEW);
        return;
    }
    if (!(b & TILE_OVERLAP) && !(a & TOOL_TILES))
        return;
    int index = -1;
    // The hit code is kept as a member because drawTileLine picks the line's colour by it.
    tileHitCode = code;
    // Borders are looked up in two passes, first those dragged sideways and then those dragged up
    // and down, each with its own mode and its own tile index.
    tiles->setDragMode(tiles->getTileAt(x, y, &index, 1, kBorderTolerance));
    if (tileHitCode == cTiles::HitRightBorder || tileHitCode == cTiles::HitOverlapEdge) {
        splitVertical = true;
        grabbedTile = index;
        doc->setToolModeA(a | DRAG_TILE_BORDER);
        return;
    }
    tiles->setDragMode(tiles->getTileAt(x, y, &index, 2, kBorderTolerance));
    tileHitCode = tiles->hitTest(x, y, kBorderTolerance);
    if (tileHitCode == cTiles::HitLowerBorder || tileHitCode == cTiles::HitUpperBorder) {
        splitVertical = false;
        grabbedTile = index;
        doc->setToolModeA(a | DRAG_TILE_BORDER);
    }
}

void tvWorkArea::handleLeftUp()
{
    if (!doc || !doc->hasPaths())
        return;
    ToolMode a = doc->getToolModeA();
    ToolMode b = doc->getToolModeB();
    if (a & TOOL_FREE_TILES) {
        if (tiles)
            tiles->addFreeTile();
        return;
    }
    // The mode is copied before it is cleared, since the mark tool below still has to know which
    // drag is ending.
    const int mode = interactionMode;
    interactionMode = 0;
    buttonDown = false;
    tileHitCode = -1;
    const long x = lastMouseX;
    const long y = lastMouseY;
    cSelection* selection = doc->getSelection();
    WorkAreaFrame* f = frame();

    if (b & REGMARK_DELETE) {
        Refresh();
        return;
    }
    if (b & REGMARK_TOGGLE) {
        if (selection)
            selection->toggleRegmarkAt(x, y);
        doc->applyLayerRotation(false);
        if (f)
            f->refreshSizeFields();
        Refresh();
        return;
    }
    if ((a & DRAG_WEEDLINE_MOVE) && ((a & TOOL_TILES) || weedLifted)) {
        // The carried line goes down with the kind it had.
        addWeedlineAtMouse();
        weedLifted = false;
        // The words go back only after the line is placed, because addWeedlineAtMouse depends on
        // the lifted kind. They were saved before the drag bits were set, so restoring them ends
        // the drag too.
        doc->setToolModeA(savedA);
        doc->setToolModeB(savedB);
        Refresh();
        return;
    }
    if (a & (TOOL_MEASURE | TOOL_OBJECTS)) {
        releaseFrame();
        Refresh();
        return;
    }
    if (b & WEED_RECTANGLE) {
        const Frame r = ordered(selectionFrame);
        // The lines are placed through the ordinary call, by changing the tool words and the mouse
        // position for each one, and both are restored at the end. A frame {10, 20, 110, 80} gives
        // horizontal lines at y 20 and 80 and vertical ones at x 10 and 110.
        const ToolMode keepA = a;
        const ToolMode keepB = b;
        doc->setToolModeB(b | WEED_SHORT);
        doc->setToolModeA(a | WEED_HORIZONTAL);
        lastMouseY = r[1];
        addWeedlineAtMouse();
        lastMouseY = r[3];
        addWeedlineAtMouse();
        doc->setToolModeA(doc->getToolModeA() & ~WEED_HORIZONTAL);
        lastMouseX = r[0];
        addWeedlineAtMouse();
        lastMouseX = r[2];
        addWeedlineAtMouse();
        // Later handlers read these members, so they must hold the real release point again.
        lastMouseX = x;
        lastMouseY = y;
        selectionFrame = kNoFrame;
        // The drag is over: its bit goes with the frame.
        doc->setToolModeA(keepA & ~(SHOW_SELECTION_FRAME | DRAG_ACTIVE));
        doc->setToolModeB(keepB);
        Refresh();
        return;
    }

    switch (a & 0xff) {
    case TOOL_WEEDLINE:
        if (a & DRAG_ACTIVE) {
            // Ctrl counts at the release as well as at the press, so a line can still be made
            // short at the end of the drag.
            if (ctrlHeld) {
                doc->setToolModeB(b | WEED_SHORT);
                shortForced = true;
            }
            addWeedlineAtMouse();
            a = doc->getToolModeA() & ~(DRAG_WEEDLINE | DRAG_ACTIVE);
            doc->setToolModeA(a);
            if (shortForced) {
                shortForced = false;
                doc->setToolModeB(doc->getToolModeB() & ~WEED_SHORT);
            }
        }
        break;
    case TOOL_REGMARK:
        // This drag was started with Shift and Ctrl and places a weed line, not a mark.
        if (mode == 1 && (a & DRAG_ACTIVE)) {
            doc->setToolModeA(a & ~DRAG_ACTIVE);
            addWeedlineAtMouse();
            doc->setToolModeA(doc->getToolModeA() & ~DRAG_WEEDLINE);
        } else if (a & DRAG_ACTIVE) {
            if (selection)
                tellMarkRefusal(selection->addRegmark(x, y, false));
            doc->setToolModeA(a & ~DRAG_ACTIVE);
            doc->applyLayerRotation(false);
            if (f)
                f->refreshSizeFields();
        }
        break;
    case TOOL_ZOOM:
        if (a & DRAG_ACTIVE) {
            doc->setToolModeA(a & ~DRAG_ACTIVE);
            const Frame r = selectionFrame;
            zoomToRect(r[0], r[1], r[2], r[3]);
            // A one-shot zoom hands back the tool that was on before it. The words return after
            // zoomToRect, in one piece, so every zoom bit goes with them.
            if (oneShotZoom) {
                oneShotZoom = false;
                doc->setToolModeA(zoomSavedA);
                doc->setToolModeB(zoomSavedB);
            }
        }
        break;
    // Two cases are needed because the tile tool's bit may or may not be set in the same byte.
    case DRAG_SPLIT_NEW:
    case DRAG_SPLIT_NEW | TOOL_TILES:
        doc->setToolModeA(a & ~DRAG_SPLIT_NEW);
        placeTileBorder(x, y, !splitVertical);
        break;
    case DRAG_TILE_BORDER:
    case DRAG_TILE_BORDER | TOOL_TILES:
        doc->setToolModeA(a & ~DRAG_TILE_BORDER);
        // OnMouse refreshes the tiles at every event, so an index stored at the press is checked
        // against the present count.
        if (!tiles || !tiles->getTileRanges() || grabbedTile < 0 || grabbedTile >= tiles->getTileCount())
            break;
        if (splitVertical) {
            // Every row of the border's chain: the rows whose tile ends on
            // the same x.
            int i = tiles->findPrevRowTile(grabbedTile);
            if (i < 0)
                break;
            // Read before anything moves: the following rows are found by the border's old x,
            // which the first moveTileBorder changes.
            const double edge = tiles->getTileRanges()[i].max.x;
            // The guard stops the walk after one pass more than there are tiles, so a chain that
            // led back to itself could not hang the program.
            for (int guard = 0; i != -1 && guard <= tiles->getTileCount(); ++guard) {
                tiles->moveTileBorder(i, x, y, true);
                i = tiles->findNextRowTile(i, edge);
            }
        } else {
            tiles->moveTileBorder(tiles->getRowStart(grabbedTile), x, y, false);
        }
        break;
    default: break;
    }
    Refresh();
}

// --- Measuring and object frames -------------------------------------------------------------

void tvWorkArea::releaseFrame()
{
    const ToolMode b = doc->getToolModeB();
    const bool measuring = (doc->getToolModeA() & TOOL_MEASURE) != 0;
    WorkAreaFrame* f = frame();
    // Without Shift a new pick replaces the old selection; with it, the pick is added to or taken
    // from what is already selected.
    if (!shiftHeld)
        doc->selectAll(false);
    selectionFrame = ordered(selectionFrame);
    const Frame drawn = selectionFrame;
    // The paths' stored ranges are in document coordinates, so the frame is converted to those
    // before selectInRange compares them.
    tvRange r = screenRangeToDesign(
        tvRange(tvPoint(static_cast<double>(drawn[0]), static_cast<double>(drawn[1])),
                tvPoint(static_cast<double>(drawn[2]), static_cast<double>(drawn[3]))));
    // A turned or mirrored layer can swap the corners, so the range is put in order again after
    // the transform.
    auto toImage = [this](const tvRange& range) {
        return cTrelvic::normalizeRange(
            tvRange(doc->transformPoint(range.min, true, true), doc->transformPoint(range.max, true, true)));
    };

    if (b & PICK_OBJECTS) {
        if (selectInRange(r, 1) > 0) {
            r = toImage(r);
            // Emptied first, because selectionRangeFromSelected writes nothing when no path is
            // selected and an old range would remain.
            doc->setSelectionRange(tvRange());
            selectionRangeFromSelected();
            if (measuring)
                doc->setSelectionRange(r);
            selectionFrame = ordered(rangeToScreenRect(r));
            // The order matters: measureRect stores a size taken from the frame's pixels, and
            // takePickedSize then replaces it with the cut size if objects are selected.
            measureRect(selectionFrame);
            takePickedSize(*doc);
            if (f)
                f->refreshSizePanel();
            doc->setToolModeA(doc->getToolModeA() & ~(DRAG_FRAME_HANDLE | DRAG_ACTIVE));
        } else {
            doc->setSelectionRange(tvRange());
            // With Ctrl one path is picked by its outline; without it, every path whose range
            // holds the point is taken.
            if (ctrlHeld)
                toggleStatusAtMouse(PathSelected);
            else
                selectAtMouse();
            selectionRangeFromSelected();
            selectionFrame = ordered(rangeToScreenRect(toImage(doc->getSelectionRange())));
            measureRect(selectionFrame);
            takePickedSize(*doc);
            if (f)
                f->refreshSizePanel();
            const bool framed =
                selectionFrame[2] - selectionFrame[0] > 1 || selectionFrame[3] - selectionFrame[1] > 1;
            // A frame more than one pixel long in either direction shows that something was
            // picked. Measuring with Shift held goes on to the tile even then.
            if (measuring && (!framed || shiftHeld)) {
                // Nothing under the click: the tile under it is measured.
                selectionFrame = kNoFrame;
                doc->setSelectionSize(tvPoint(0.0, 0.0));
                doc->setToolModeA(doc->getToolModeA() & ~(DRAG_ACTIVE | DRAG_FRAME_HANDLE));
                // With no pixels around it, the pick stands for the point itself, and the first
                // tile that contains it is measured.
                const tvRange pick = getPickRange(lastMouseX, lastMouseY, 0);
                bool found = false;
                for (int i = 0; tiles && i < tiles->getTileCount(); ++i) {
                    const tvRange tile =
                        tiles->getTileRange(i, 1, doc->isFrameViewUpward(), doc->isFrameRotate90());
                    if (!cTrelvic::containsRange(tile, pick))
                        continue;
                    doc->setTileSelection(true);
                    selectionFrame = ordered(rangeToScreenRect(tile));
                    // The size the tile is cut to, not its frame's pixels,
                    // turned as the view shows it.
                    const tvPoint cut = tiles->getTileCutSize(i, doc->getImageRange(), doc->getOutlineMargin());
                    // The size travels as a range starting at 0,0 so that it can go through the
                    // same orientation as the tile. It is read back as max minus min, since
                    // turning may move the range away from the origin.
                    const tvRange shown = cTiles::toOutputOrientation(
                        tvRange(tvPoint(0.0, 0.0), cut), doc->isFrameViewUpward(), doc->isFrameRotate90());
                    doc->setSelectionSize(tvPoint(shown.max.x - shown.min.x, shown.max.y - shown.min.y));
                    if (f)
                        f->refreshSizePanel();
                    doc->setToolModeA(doc->getToolModeA() | SHOW_SELECTION_FRAME);
                    found = true;
                    break;
                }
                if (!found)
                    doc->cancelSelection();
                // The tile case is complete here; the closing steps below would change the tool
                // word once more.
                return;
            }
        }
        if (f)
            f->refreshSizePanel();
    }

    if (measuring) {
        const tvPoint size = doc->getSelectionSize();
        // The panel is opened only when both extents are non-zero.
        if (f)
            f->enableSizePanel(size.x != 0.0 && size.y != 0.0);
        if (isNoFrame(selectionFrame)) {
            doc->setTileSelection(true);
            return;
        }
    }
    // Read again because the branches above may have changed the word. The drag bits are traded
    // for the display bit: the drag is over, but its frame stays in view.
    ToolMode a = doc->getToolModeA();
    if (a & DRAG_ACTIVE)
        a = (a & ~DRAG_ACTIVE) | SHOW_SELECTION_FRAME;
    if (measuring || (a & DRAG_FRAME_HANDLE))
        a = (a & ~DRAG_FRAME_HANDLE) | SHOW_SELECTION_FRAME;
    doc->setToolModeA(a);
}

// --- Right button ---------------------------------------------------------------------------

void tvWorkArea::handleRightDown()
{
    if (!doc || !doc->hasPaths())
        return;
    const ToolMode a = doc->getToolModeA();
    const ToolMode b = doc->getToolModeB();
    const long x = lastMouseX;
    const long y = lastMouseY;
    cWeedlines* weed = doc->getWeedlines();
    cSelection* selection = doc->getSelection();
    WorkAreaFrame* f = frame();

    if (weed && f && f->getToolGroup() == 0)
        weed->removeAt(x, y, ctrlHeld);
    if (weed && (b & WEED_RECTANGLE))
        weed->removeAt(x, y, ctrlHeld);
    // The counterpart of the left button's Shift and Ctrl drag, which places a weed line. It must
    // return before the switch, where Ctrl alone would click a mark.
    if ((a & TOOL_REGMARK) && shiftHeld && ctrlHeld) {
        if (weed)
            weed->removeAt(x, y, false);
        Refresh();
        return;
    }
    auto toggleMark = [&] {
        if (selection)
            selection->toggleRegmarkAt(x, y);
        doc->applyLayerRotation(false);
        if (f)
            f->refreshSizeFields();
    };

    switch (a & 0xff) {
    case TOOL_TILES: {
        if (b == 0 || (b & REGMARK_RIGHT_TOGGLE))
            toggleMark();
        if (!tiles || !tiles->getTileRanges())
            break;
        const tvPoint p = screenToModel(x, y);
        const tvRange pick = getPickRange(x, y, 5);
        // The grid's outer edge is no split line, so borders that lie on it are left out of both
        // searches below.
        const tvPoint origin = tiles->getMaxPoint(0);
        // Split lines along x: every row whose top lies at the point.
        bool merged = false;
        for (int i = 0; i < tiles->getTileCount(); ++i) {
            const double top = tiles->getTileRanges()[i].max.y;
            if (top >= pick.min.y && top <= pick.max.y && top != origin.y) {
                tiles->mergeRow(i);
                merged = true;
            }
        }
        // A point near a crossing merges the rows only; columns are looked at when no row border
        // was hit.
        if (merged)
            break;
        // Split lines along y: the one under the point, or its whole chain.
        int last = -1;
        for (int i = 0; i < tiles->getTileCount();) {
            const tvRange& t = tiles->getTileRanges()[i];
            if (t.max.x > pick.min.x && t.max.x < pick.max.x && p.y >= t.min.y && p.y <= t.max.y
                && t.max.x != origin.x) {
                // Ctrl merges just the border under the point. Otherwise the tile is noted and the
                // whole chain is merged after the loop.
                if (ctrlHeld) {
                    tiles->mergeWithNext(i);
                    break;
                }
                last = i;
                i += 2;
            } else {
                ++i;
            }
        }
        if (ctrlHeld || last == -1)
            break;
        int i = tiles->findPrevRowTile(last);
        if (i < 0)
            break;
        // The edge is read from the chain's first tile before merging, because a merged tile no
        // longer ends on this x and the next rows are found by it.
        const double edge = tiles->getTileRanges()[i].max.x;
        for (int guard = 0; i != -1 && guard <= tiles->getTileCount(); ++guard) {
            tiles->mergeWithNext(i);
            i = tiles->findNextRowTile(i, edge);
        }
        break;
    }
    case TOOL_WEEDLINE:
        if (weed) {
            const int direction = weed->getDirectionAt(x, y, kMarkTolerance);
            if (direction == 1 || direction == 2)
                weed->removeAt(x, y, ctrlHeld);
        }
        break;
    case TOOL_TILE_TOGGLE:
        if (tiles)
            tiles->toggleTileAt(x, y, false, true);
        break;
    case TOOL_REGMARK:
        // Ctrl clicks the mark with the flag off, where the left button's delete tool passes it
        // on.
        if (ctrlHeld) {
            if (selection)
                selection->clickRegmark(x, y, false);
        } else {
            toggleMark();
        }
        break;
    default: break;
    }
    Refresh();
}

// Free tiles come before objects, and objects before zoom; only the first match acts. For the zoom
// tool the step back is made here, as handleRightDown does no more than repaint.
void tvWorkArea::handleRightUp()
{
    if (!doc || !doc->hasPaths())
        return;
    const ToolMode a = doc->getToolModeA();
    if (a & TOOL_FREE_TILES) {
        if (tiles)
            tiles->removeFreeTileAt();
    } else if (a & TOOL_OBJECTS) {
        if (WorkAreaFrame* f = frame())
            f->resetObjectTool();
    } else if (a & TOOL_ZOOM) {
        zoomPrevious();
        Refresh();
    }
}

// --- Moving ---------------------------------------------------------------------------------

void tvWorkArea::setWeedSplitLine(bool horizontal)
{
    const wxSize size = GetClientSize();
    // Window y grows downwards from the top, so it is the lower edge minus the view y.
    const double wy = lowerLeft - static_cast<double>(lastMouseY);
    double from = 0.0;
    double to = horizontal ? size.GetWidth() : size.GetHeight();
    if (tiles && tiles->getTileRanges() && tiles->getTileCount() > 0) {
        const tvRange first = tiles->getTileRange(0, 1, doc->isFrameViewUpward(), doc->isFrameRotate90());
        const tvPoint origin = tiles->getMaxPoint(0);
        if (horizontal) {
            // The line is cut to the part of the tiles in view. With tiles from pixel 40 to 600 in
            // a window 800 wide it runs from 40 to 600; with tiles from -200 to 1500 it runs from
            // 0 to 800.
            from = std::max(from, modelToScreenX(first.min.x));
            to = std::min(to, modelToScreenX(origin.x));
        } else {
            // The upper edge gives the smaller window y, so the vertical line starts from the
            // tiles' top and ends at their bottom.
            from = std::max(from, lowerLeft - modelToScreenY(origin.y));
            to = std::min(to, lowerLeft - modelToScreenY(first.min.y));
        }
    }
    // Converting an infinite or NaN double to an integer is undefined in C++, so such values
    // become 0.
    auto px = [](double v) { return static_cast<std::int64_t>(std::isfinite(v) ? v : 0.0); };
    if (horizontal)
        splitLine = {px(from), px(wy), px(to), px(wy)};
    else
        splitLine = {lastMouseX, px(from), lastMouseX, px(to)};
}

// Sets the cursor first and then the feedback of a running drag. OnMouse calls it for presses and
// releases too, not only for moves. Whenever a is changed here the document's word is changed with
// it, so the code further down and the next press see the same state.
void tvWorkArea::handleMouseMove()
{
    if (!doc)
        return;
    ToolMode a = doc->getToolModeA();
    const ToolMode b = doc->getToolModeB();
    const long x = lastMouseX;
    const long y = lastMouseY;
    if (a & TOOL_FREE_TILES) {
        if (tiles && buttonDown)
            tiles->updateFreeTile();
        return;
    }
    if (a & TOOL_TILE_TOGGLE)
        return;

    // The cursor tells what a press would grab.
    cSelection* selection = doc->getSelection();
    const bool markUnder = selection && doc->hasPaths() && selection->isRegmarkAt(x, y);
    if (markUnder && ((a & (TOOL_TILES | TOOL_WEEDLINE | TOOL_OBJECTS)) || (b & (REGMARK_TOGGLE | REGMARK_DELETE)))) {
        setCursorKind(Cursor::Mark);
    } else if ((a & TOOL_REGMARK) && shiftHeld && ctrlHeld) {
        setCursorKind(Cursor::Mark);
    } else {
        // Starts from the tool's own cursor. The border and weed line cursors below are set
        // without being stored, so they vanish as soon as the mouse leaves the line.
        setCursorKind(storedCursor);
        if (!buttonDown) {
            // Tile borders are tested first, so a weed line lying on a border does not change the
            // cursor.
            const int code = tiles ? tiles->hitTest(x, y, kBorderTolerance) : cTiles::HitNothing;
            const bool tileTool =
                (a & TOOL_TILES) || (b & (SPLIT_VERTICAL | SPLIT_SMALL | TILE_OVERLAP | SPLIT_HORIZONTAL));
            if (code == cTiles::HitRightBorder || code == cTiles::HitOverlapEdge) {
                if (tileTool)
                    setCursorKind(Cursor::EastWest);
            } else if (code == cTiles::HitLowerBorder || code == cTiles::HitUpperBorder) {
                if (tileTool)
                    setCursorKind(Cursor::NorthSouth);
            } else {
                cWeedlines* weed = doc->hasPaths() ? doc->getWeedlines() : nullptr;
                const int d = weed ? weed->getDirectionAt(x, y, kMarkTolerance) : 0;
                const bool weedTool =
                    (a & (TOOL_TILES | TOOL_WEEDLINE | WEED_HORIZONTAL | WEED_VERTICAL_TOOL))
                    || (b & (WEED_LINE_TOOL | WEED_DETAILED | WEED_SHORT | WEED_INVERSE | WEED_RECTANGLE));
                if (d == 1 && weedTool && !(b & (SPLIT_VERTICAL | SPLIT_SMALL | TILE_OVERLAP))) {
                    setCursorKind(Cursor::NorthSouth);
                    // Hovering already turns the tool's direction to that of the line under the
                    // mouse.
                    a |= WEED_HORIZONTAL;
                    doc->setToolModeA(a);
                } else if (d == 2 && weedTool) {
                    setCursorKind(Cursor::EastWest);
                    a &= ~WEED_HORIZONTAL;
                    doc->setToolModeA(a);
                } else if (d != 1 && d != 2) {
                    // The checks run in rising priority: a later match overwrites an earlier one,
                    // so zoom wins if several bits are set.
                    storedCursor = Cursor::Arrow;
                    if (a & TOOL_WEEDLINE)
                        storedCursor = Cursor::Weed;
                    if (a & TOOL_REGMARK)
                        storedCursor = Cursor::Mark;
                    if (a & TOOL_MEASURE)
                        storedCursor = Cursor::Measure;
                    if (a & TOOL_ZOOM)
                        storedCursor = Cursor::Zoom;
                    setCursorKind(storedCursor);
                }
            }
        }
    }

    // This stands outside the switch because a lifted line can be carried under tools other than
    // the weed line tool.
    if (a & DRAG_WEEDLINE_MOVE)
        setWeedSplitLine((a & WEED_HORIZONTAL) != 0);
    if ((a & TOOL_OBJECTS) && !(a & TOOL_MEASURE)) {
        if (a & DRAG_ACTIVE) {
            selectionFrame[2] = x;
            selectionFrame[3] = y;
        }
        return;
    }
    if ((b & WEED_RECTANGLE) && (a & DRAG_ACTIVE)) {
        selectionFrame[2] = x;
        selectionFrame[3] = y;
        return;
    }

    switch (a & 0xff) {
    case TOOL_MEASURE:
        if (a & DRAG_ACTIVE) {
            selectionFrame[2] = x;
            selectionFrame[3] = y;
            // The size follows the drag. Only a sorted copy is measured, so that selectionFrame
            // keeps its anchor when the mouse crosses it.
            measureRect(ordered(selectionFrame));
        } else if (a & DRAG_FRAME_HANDLE) {
            // Each move starts from the frame as it was at the press, so rounding does not build
            // up during the drag.
            Frame f = previousFrame;
            switch (handleIndex) {
            case 0: {
                // Halves are rounded down, so moving a frame 101 pixels wide gives hw = 50 and a
                // frame 100 wide.
                const std::int64_t hw = (f[2] - f[0]) >> 1;
                const std::int64_t hh = (f[3] - f[1]) >> 1;
                f = {x - hw, y - hh, x + hw, y + hh};
                break;
            }
            // A side may be dragged past the opposite one; the frame is then stored reversed and
            // sorted when it is measured or given its handles.
            case 1: f[0] = x; f[1] = y; break;
            case 2: f[1] = y; break;
            case 3: f[1] = y; f[2] = x; break;
            case 4: f[2] = x; break;
            case 5: f[3] = y; f[2] = x; break;
            case 6: f[3] = y; break;
            case 7: f[0] = x; f[3] = y; break;
            case 8: f[0] = x; break;
            default: break;
            }
            selectionFrame = f;
            if (a & (SHOW_SELECTION_FRAME | DRAG_FRAME_HANDLE | DRAG_ACTIVE))
                measureRect(ordered(f));
        }
        break;
    case TOOL_WEEDLINE:
        if (a & DRAG_ACTIVE) {
            // Shift turns the line across the tool's own direction.
            const bool horizontal = (a & WEED_VERTICAL_TOOL) ? shiftHeld : !shiftHeld;
            doc->setToolModeA(horizontal ? (a | WEED_HORIZONTAL) : (a & ~WEED_HORIZONTAL));
            setWeedSplitLine(horizontal);
        }
        break;
    case TOOL_REGMARK:
        if ((a & DRAG_ACTIVE) && selection) {
            // The size must be set before updateHighlight, so that the outline drawn is the one
            // for the present state of Ctrl.
            selection->setPickSize(ctrlHeld ? 4 : 8);
            selection->updateHighlight(x, y);
        }
        break;
    case TOOL_ZOOM:
        if (a & DRAG_ACTIVE) {
            selectionFrame[2] = x;
            selectionFrame[3] = y;
        }
        break;
    case DRAG_SPLIT_NEW:
    case DRAG_SPLIT_NEW | TOOL_TILES: {
        splitPoint = screenToModel(x, y);
        // Shift swaps the direction, and it is read at every move, so the line can be turned in
        // the middle of a drag.
        splitVertical = (b & SPLIT_HORIZONTAL) ? shiftHeld : !shiftHeld;
        double c = splitVertical ? splitPoint.x : splitPoint.y;
        // The same snapping as in placeTileBorder, so the line is shown where the release will put
        // it.
        if (!ctrlHeld)
            c = snapToRegmark(splitVertical, c);
        (splitVertical ? splitPoint.x : splitPoint.y) = c;
        if (tiles)
            tiles->updateSplitLine(grabbedTile, splitVertical, c);
        break;
    }
    case DRAG_TILE_BORDER:
    case DRAG_TILE_BORDER | TOOL_TILES:
        // A grabbed border follows the mouse without snapping and keeps the direction found at the
        // press.
        splitPoint = screenToModel(x, y);
        if (tiles)
            tiles->updateSplitLine(grabbedTile, splitVertical, splitVertical ? splitPoint.x : splitPoint.y);
        break;
    default: break;
    }
}

// --- Overlays -------------------------------------------------------------------------------

void tvWorkArea::drawOverlays(wxGraphicsContext* gc) const
{
    if (!doc || !gc)
        return;
    // Drawn from back to front over the cached scene. The frame of the objects tool gets no
    // handles, as a press with that tool starts a new frame.
    drawRedLine(gc);
    drawTileLine(gc);
    drawMarkOutline(gc);
    drawFrame(gc);
    if (!(doc->getToolModeA() & TOOL_OBJECTS))
        drawHandles(gc);
}

namespace {

void strokeLine(wxGraphicsContext* gc, double x0, double y0, double x1, double y1)
{
    gc->StrokeLine(x0, y0, x1, y1);
}

} // namespace

void tvWorkArea::drawRedLine(wxGraphicsContext* gc) const
{
    // The split line is already in window pixels, so it is drawn without turning y over.
    if (!(doc->getToolModeA() & TOOL_WEEDLINE) && interactionMode != 1)
        return;
    gc->SetPen(wxPen(wxColour(255, 0, 0), 1, wxPENSTYLE_SOLID));
    strokeLine(gc, splitLine[0], splitLine[1], splitLine[2], splitLine[3]);
}

void tvWorkArea::drawTileLine(wxGraphicsContext* gc) const
{
    // The split line belongs to the dragged weed line in this mode, and drawRedLine has drawn it.
    if (interactionMode == 1)
        return;
    const ToolMode a = doc->getToolModeA();
    const ToolMode b = doc->getToolModeB();
    if (!(a & TOOL_TILES) && !(b & (SPLIT_VERTICAL | SPLIT_SMALL)))
        return;
    const bool red = tileHitCode == cTiles::HitUpperBorder || tileHitCode == cTiles::HitOverlapEdge
                     || ((a & DRAG_TILE_BORDER) && shiftHeld);
    gc->SetPen(dashedPen(red ? wxColour(255, 0, 0) : wxColour(0, 0, 255)));
    strokeLine(gc, splitLine[0], splitLine[1], splitLine[2], splitLine[3]);
    if (b & TILE_OVERLAP) {
        gc->SetPen(dashedPen(wxColour(255, 0, 0)));
        strokeLine(gc, splitLine[0], splitLine[1], splitLine[2], splitLine[3]);
    }
}

void tvWorkArea::drawMarkOutline(wxGraphicsContext* gc) const
{
    if (!(doc->getToolModeA() & TOOL_REGMARK) || !doc->getSelection())
        return;
    const cSelection::Highlight& h = doc->getSelection()->getHighlight();
    gc->SetPen(wxPen(wxColour(255, 0, 0), 1, wxPENSTYLE_SOLID));
    // The points are joined in sequence, so the outline closes only if the last repeats the first.
    // Writing i + 1 on the left avoids size() - 1, which would wrap round to a huge number for an
    // empty list.
    for (std::size_t i = 0; i + 1 < h.size(); ++i)
        strokeLine(gc, h[i].x, h[i].y, h[i + 1].x, h[i + 1].y);
}

void tvWorkArea::drawFrame(wxGraphicsContext* gc) const
{
    if (isNoFrame(selectionFrame))
        return;
    gc->SetPen(dashedPen(wxColour(0, 0, 0)));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    // With lowerLeft at 600, a view y of 50 is drawn at window y 550.
    const auto wy = [this](std::int64_t y) { return lowerLeft - static_cast<double>(y); };
    const double x0 = static_cast<double>(selectionFrame[0]);
    const double x1 = static_cast<double>(selectionFrame[2]);
    // The first corner is repeated at the end to close the rectangle. The frame need not be
    // ordered here, since a reversed one draws the same outline.
    wxPoint2DDouble pts[5] = {{x0, wy(selectionFrame[1])},
                              {x1, wy(selectionFrame[1])},
                              {x1, wy(selectionFrame[3])},
                              {x0, wy(selectionFrame[3])},
                              {x0, wy(selectionFrame[1])}};
    gc->StrokeLines(5, pts);
}

void tvWorkArea::drawHandles(wxGraphicsContext* gc) const
{
    const ToolMode a = doc->getToolModeA();
    if ((doc->getToolModeB() & WEED_RECTANGLE) || (a & TOOL_ZOOM) || isNoFrame(selectionFrame))
        return;
    const Frame f = ordered(selectionFrame);
    if (f[2] - f[0] < kHandlesFrom || f[3] - f[1] < kHandlesFrom)
        return;
    const std::int64_t x0 = f[0] + 1;
    const std::int64_t y0 = f[1] + 1;
    const std::int64_t x1 = f[2];
    const std::int64_t y1 = f[3];
    const std::int64_t mx = (x0 + x1) >> 1;
    const std::int64_t my = (y0 + y1) >> 1;
    // The middle handles are centred on the side: a frame from x 100 to 200 gives x0 = 101 and x1
    // = 200, and so a square from 146 to 154.
    const std::int64_t ex0 = (x0 + x1 - kHandle) >> 1;
    const std::int64_t ex1 = (x0 + x1 + kHandle) >> 1;
    const std::int64_t ey0 = (y0 + y1 - kHandle) >> 1;
    const std::int64_t ey1 = (y0 + y1 + kHandle) >> 1;
    std::vector<std::array<std::int64_t, 4>> squares = {
        {x0 - kHandle, x0, y0 - kHandle, y0}, {ex0, ex1, y0 - kHandle, y0}, {x1, x1 + kHandle, y0 - kHandle, y0},
        {x0 - kHandle, x0, y1, y1 + kHandle}, {ex0, ex1, y1, y1 + kHandle}, {x1, x1 + kHandle, y1, y1 + kHandle},
        {x0 - kHandle, x0, ey0, ey1},         {x1, x1 + kHandle, ey0, ey1},
    };
    // Only measuring can move the whole frame, so only it shows the centre square. Its 8 pixels to
    // each side match the centre box in handleAt.
    if (a & TOOL_MEASURE)
        squares.push_back({mx - kHandle, mx + kHandle, my - kHandle, my + kHandle});
    gc->SetPen(wxPen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID));
    for (const auto& s : squares) {
        const double l = static_cast<double>(s[0]);
        const double r = static_cast<double>(s[1]);
        const double b = lowerLeft - static_cast<double>(s[2]);
        const double t = lowerLeft - static_cast<double>(s[3]);
        strokeLine(gc, l, b, r, b);
        strokeLine(gc, r, b, r, t);
        strokeLine(gc, r, t, l, t);
        strokeLine(gc, l, t, l, b);
    }
}

// --- Wheel ----------------------------------------------------------------------------------

void tvWorkArea::handleWheel(const wxMouseEvent& event)
{
    // Sideways scrolling is ignored, and a delta of 0 would make the division below fail.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) {
        return;
    }
    // Fine wheels and touchpads send parts of a notch: one step per whole
    // notch, so that one swipe does not zoom dozens of times.
    wheelRest += event.GetWheelRotation();
    const int delta = event.GetWheelDelta();
    // With a delta of 120, three turns of 50 add up to 50, 100 and 150: the third gives one notch
    // and leaves 30. Division rounds towards zero, so turning backwards collects parts in the same
    // way.
    const int notches = wheelRest / delta;
    wheelRest -= notches * delta;
    if (notches == 0)
        return;
    for (int i = 0; i < std::abs(notches); ++i) {
        if (notches > 0) {
            long x0 = 0;
            long y0 = 0;
            long x1 = 0;
            long y1 = 0;
            // Worked out anew for each notch, because the zoom before it has changed the view.
            // Zooming in takes the visible range less 4 pixels on each side.
            modelToScreen(viewRange.min, x0, y0);
            modelToScreen(viewRange.max, x1, y1);
            zoomToRect(x0 + 4, y0 + 4, x1 - 4, y1 - 4);
        } else {
            // Turning back returns to the earlier view and does not compute a wider one.
            zoomPrevious();
        }
    }
    Refresh();
}

} // namespace trv

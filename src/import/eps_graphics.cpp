// Graphics state and path construction of cEPSParser: matrices, colours,
// dashes, the path under construction, arcs, committing and painting.
#include "import/eps_parser.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

namespace trv {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = 0.017453292519943295;

bool isFinite(const tvPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Colour components outside 0..1 are clamped as PostScript does; this also
// keeps the conversion to an integer defined for any number in the file.
double unit(double v)
{
    return std::fmax(0.0, std::fmin(1.0, v));
}

// Angle in degrees made non-negative by whole turns. fmod instead of adding
// 360 in a loop, which would never end for a huge negative angle.
double nonNegativeDegrees(double a)
{
    if (a < 0) {
        a = std::fmod(a, 360.0);
        if (a < 0)
            a += 360.0;
    }
    return a;
}

} // namespace

// --- transformation ---------------------------------------------------------

tvPoint cEPSParser::transformPoint(const tvPoint& p) const
{
    double x = p.x;
    double y = p.y;
    if (m_ctmInUse) {
        x = m_ctm[0][0] * p.x + m_ctm[1][0] * p.y + m_ctm[2][0];
        y = m_ctm[0][1] * p.x + m_ctm[1][1] * p.y + m_ctm[2][1];
    }
    return tvPoint(x * kPointToMM, y * kPointToMM);
}

tvPoint cEPSParser::popPoint()
{
    const double y = popOperand();
    const double x = popOperand();
    return transformPoint(tvPoint(x, y));
}

void cEPSParser::doConcat(double a, double b, double c, double d, double e, double f)
{
    std::memcpy(m_work, m_base, sizeof m_work);
    m_work[0][0] = a;
    m_work[0][1] = b;
    m_work[1][0] = c;
    m_work[1][1] = d;
    m_work[2][0] = e;
    m_work[2][1] = f;
    double product[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += m_work[i][k] * m_ctm[k][j];
            product[i][j] = sum;
        }
    std::memcpy(m_ctm, product, sizeof m_ctm);
    m_ctmInUse = true;
}

// --- colours ----------------------------------------------------------------

CMYK_color cEPSParser::cmykToColor(double c, double m, double y, double k)
{
    c = unit(c);
    m = unit(m);
    y = unit(y);
    k = unit(k);
    return CMYK_color(static_cast<std::int64_t>(255.0 * (1.0 - c) * (1.0 - k)),
                      static_cast<std::int64_t>(255.0 * (1.0 - m) * (1.0 - k)),
                      static_cast<std::int64_t>(255.0 * (1.0 - y) * (1.0 - k)), 0, true, false);
}

CMYK_color cEPSParser::rgbToColor(double r, double g, double b)
{
    return CMYK_color(static_cast<std::int64_t>(unit(r) * 255.0), static_cast<std::int64_t>(unit(g) * 255.0),
                      static_cast<std::int64_t>(unit(b) * 255.0), 0, true, false);
}

CMYK_color cEPSParser::readCMYK()
{
    if (!isValidArguments(4))
        return CMYK_color(0, 0, 0, 0, false);
    const double k = popOperand();
    const double y = popOperand();
    const double m = popOperand();
    const double c = popOperand();
    return cmykToColor(c, m, y, k);
}

CMYK_color cEPSParser::readRGB()
{
    if (!isValidArguments(3))
        return CMYK_color(0, 0, 0, 0, false);
    const double b = popOperand();
    const double g = popOperand();
    const double r = popOperand();
    return rgbToColor(r, g, b);
}

CMYK_color cEPSParser::readGray()
{
    const double g = popOperand();
    return rgbToColor(g, g, g);
}

// --- path construction ------------------------------------------------------

void cEPSParser::startPathAt(const tvPoint& p)
{
    if (!countNodes(1))
        return;
    m_path.moveToPoint(p);
}

void cEPSParser::appendLine(const tvPoint& p)
{
    if (!countNodes(1))
        return;
    m_path.lineToPoint(p);
}

void cEPSParser::appendCurve(const tvPoint& c1, const tvPoint& c2, const tvPoint& end)
{
    if (!countNodes(1))
        return;
    m_path.curveToPoints(c1, c2, end);
}

void cEPSParser::doMove()
{
    if (!isValidArguments(2))
        return;
    const tvPoint p = popPoint();
    if (!isFinite(p))
        return; // the transformation overflowed: no usable point
    m_currentPoint = p;
    // A move back to the start of the open subpath continues it. Once the
    // path has been painted or clipped it is no longer open, and a move to
    // the same start begins the next path (two shapes that start at the same
    // point are both kept).
    if (m_segments != 0 && m_pathOpen && m_currentPoint == m_subpathStart)
        return;
    if (m_segments != 0)
        commitPath();
    arc(2, false, 0, 0, 0, 0, 0);
    m_path.clear();
    m_subpathStart = m_currentPoint;
    m_lastPoint = m_currentPoint;
    startPathAt(m_currentPoint);
    m_pathOpen = true;
    m_segments = 0;
    ++m_subpathNumber;
}

void cEPSParser::doLine()
{
    if (!isValidArguments(2) || !m_pathOpen)
        return;
    const tvPoint p = popPoint();
    if (!isFinite(p))
        return;
    m_currentPoint = p;
    if (m_currentPoint == m_lastPoint)
        return;
    m_lastPoint = m_currentPoint;
    appendLine(m_currentPoint);
    ++m_segments;
}

void cEPSParser::doCurve(long code)
{
    if (!isValidArguments(code == 18 ? 6 : 4) || !m_pathOpen)
        return;
    tvPoint c1, c2, end;
    if (code == 18) {
        end = popPoint();
        c2 = popPoint();
        c1 = popPoint();
    } else if (code == 19) {
        end = popPoint();
        c1 = popPoint();
        c2 = end;
    } else {
        end = popPoint();
        c2 = popPoint();
        c1 = m_lastPoint;
    }
    if (!isFinite(c1) || !isFinite(c2) || !isFinite(end))
        return;
    appendCurve(c1, c2, end);
    m_currentPoint = m_lastPoint = end;
    ++m_segments;
}

void cEPSParser::doRectangle()
{
    if (!isValidArguments(4))
        return;
    if (m_segments != 0)
        commitPath();
    m_path.clear();
    m_pathOpen = true;
    m_segments = 0;
    // A rectangle is a closed subpath of its own, counted like one begun
    // with a move, so that a rectangle inside another is the same hole as
    // the same two drawn with m, l and h.
    ++m_subpathNumber;
    arc(2, false, 0, 0, 0, 0, 0);
    const double h = popOperand();
    const double w = popOperand();
    const double y = popOperand();
    const double x = popOperand();
    const tvPoint p0 = transformPoint(tvPoint(x, y));
    const tvPoint p1 = transformPoint(tvPoint(x + w, y));
    const tvPoint p2 = transformPoint(tvPoint(x + w, y + h));
    const tvPoint p3 = transformPoint(tvPoint(x, y + h));
    if (!isFinite(p0) || !isFinite(p1) || !isFinite(p2) || !isFinite(p3)) {
        m_pathOpen = false;
        return;
    }
    if (!countNodes(5))
        return;
    m_path.moveToPoint(p0);
    m_path.lineToPoint(p1);
    m_path.lineToPoint(p2);
    m_path.lineToPoint(p3);
    m_path.lineToPoint(p0);
    m_subpathStart = m_currentPoint = m_lastPoint = p0;
    m_segments += 4;
}

// rectfill and rectstroke: "x y w h", or any number of such groups (the
// array form, whose brackets are delimiters here). Each rectangle is painted
// as a shape of its own; the path under construction and its state are left
// as they were; the colour is taken as by the other painting operators.
void cEPSParser::doRectanglePaint(bool fill)
{
    if (!isValidArguments(4))
        return;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(m_numberCount), m_operands.size()) / 4 * 4;
    std::vector<double> numbers(count);
    for (std::size_t i = count; i > 0; --i)
        numbers[i - 1] = popOperand();

    cPath path = std::move(m_path);
    const bool pathOpen = m_pathOpen;
    const auto segments = m_segments;
    const long subpathNumber = m_subpathNumber;
    const tvPoint subpathStart = m_subpathStart, currentPoint = m_currentPoint, lastPoint = m_lastPoint;
    const int piecesSinceArc = m_piecesSinceArc, piecesSinceMove = m_piecesSinceMove;
    const bool dashPending = m_dashPending;
    std::vector<std::uint64_t> pendingIds = std::move(m_pendingIds);

    for (std::size_t i = 0; i < count && !m_failed; i += 4) {
        m_path.clear();
        m_segments = 0;
        m_subpathNumber = 0;
        m_pendingIds.clear();
        m_dashPending = dashPending;
        for (std::size_t j = 0; j < 4; ++j)
            pushOperand(numbers[i + j]);
        m_numberCount = 4;
        doRectangle();
        doPaint(fill);
    }

    m_path = std::move(path);
    m_pathOpen = pathOpen;
    m_segments = segments;
    m_subpathNumber = subpathNumber;
    m_subpathStart = subpathStart;
    m_currentPoint = currentPoint;
    m_lastPoint = lastPoint;
    m_piecesSinceArc = piecesSinceArc;
    m_piecesSinceMove = piecesSinceMove;
    m_dashPending = dashPending;
    m_pendingIds = std::move(pendingIds);
}

void cEPSParser::doArc(bool clockwise)
{
    if (!isValidArguments(5) || !m_pathOpen)
        return;
    const double a2 = popOperand();
    const double a1 = popOperand();
    const double r = popOperand();
    const double cy = popOperand();
    const double cx = popOperand();
    tvPoint end;
    arc(1, clockwise, cx, cy, r, a1, a2, &end);
    if (!isFinite(end) || m_failed)
        return; // nothing was added
    m_currentPoint = m_lastPoint = end;
    ++m_segments;
}

void cEPSParser::arc(int mode, bool clockwise, double cx, double cy, double r, double a1, double a2,
                     tvPoint* end)
{
    if (mode != 0)
        m_piecesSinceArc = 0;
    if (mode == 2) {
        m_piecesSinceMove = 0;
        return;
    }
    if (end)
        *end = tvPoint(NAN, NAN);
    arcPiece(0, clockwise, cx, cy, r, a1, a2, end);
}

// One arc, or two halves of it while a half sweeps more than 45 degrees.
// The depth bound keeps an arc over very many turns to a bounded number of
// pieces (coarser ones beyond it).
void cEPSParser::arcPiece(int depth, bool clockwise, double cx, double cy, double r, double a1, double a2,
                          tvPoint* end)
{
    if (m_failed)
        return;
    const double r1 = nonNegativeDegrees(a1) * kDegToRad;
    const double r2 = nonNegativeDegrees(a2) * kDegToRad;
    double half;
    double mid;
    if (!clockwise) {
        const double sweep = r1 > r2 ? 2 * kPi + r2 - r1 : r2 - r1;
        half = sweep / 2;
        if (r1 != r2 && half < 1e-6)
            half = kPi;
        mid = r1 + half;
    } else {
        const double sweep = r2 > r1 ? 2 * kPi + r1 - r2 : r1 - r2;
        half = sweep / 2;
        if (r1 != r2 && half < 1e-6)
            half = kPi;
        mid = r1 - half;
    }
    if (mid < 0)
        mid += 2 * kPi;
    else if (mid > 2 * kPi)
        mid -= 2 * kPi;

    if (half > 0.7853981633974483 && depth < m_limits.arcSplitDepth) {
        const double midDegrees = mid * 180.0 / kPi;
        arcPiece(depth + 1, clockwise, cx, cy, r, a1, midDegrees, end);
        arcPiece(depth + 1, clockwise, cx, cy, r, midDegrees, a2, end);
        return;
    }

    const tvPoint start = transformPoint(tvPoint(cx + r * std::cos(r1), cy + r * std::sin(r1)));
    if (!isFinite(start))
        return;
    if (m_piecesSinceMove == 0) {
        // The first piece after a move or a rectangle replaces the move.
        if (m_segments != 0)
            commitPath();
        m_path.clear();
        m_subpathStart = m_currentPoint = start;
        m_pathOpen = true;
        m_segments = 0;
        startPathAt(start);
    } else if (m_piecesSinceArc == 0) {
        appendLine(start);
    }
    if (end)
        *end = start;
    if (half == 0)
        return; // equal angles: no curve

    const double u = r - r * std::cos(half);
    const double p = r + u / 3;
    const double q = (4 * u / 3) / std::tan(half) - r * std::sin(half);
    const double radius = std::hypot(p, q);
    double phi = std::atan2(q, p);
    if (clockwise)
        phi = -phi;
    const tvPoint c1 = transformPoint(tvPoint(cx + radius * std::cos(mid + phi), cy + radius * std::sin(mid + phi)));
    const tvPoint c2 = transformPoint(tvPoint(cx + radius * std::cos(mid - phi), cy + radius * std::sin(mid - phi)));
    const tvPoint e = transformPoint(tvPoint(cx + r * std::cos(r2), cy + r * std::sin(r2)));
    if (!isFinite(c1) || !isFinite(c2) || !isFinite(e))
        return;
    appendCurve(c1, c2, e);
    ++m_piecesSinceArc;
    ++m_piecesSinceMove;
    if (end)
        *end = e;
}

void cEPSParser::doClose()
{
    if (m_subpathStart == m_currentPoint)
        return;
    if (m_segments == 0) {
        m_path.clear();
        return;
    }
    appendLine(m_subpathStart);
    m_currentPoint = m_subpathStart;
}

void cEPSParser::doDropPath()
{
    if (m_segments == 0) {
        m_path.clear();
        m_pathOpen = false;
        m_segments = 0;
        m_subpathNumber = 0;
        return;
    }
    // Only the path this commit adds is taken back: when there is nothing to
    // commit, the last path of the output belongs to an earlier, painted
    // shape and stays.
    const long before = m_committedCount;
    commitPath();
    if (m_committedCount != before && m_out && !m_out->empty()) {
        m_out->pop_back();
        if (!m_pendingIds.empty())
            m_pendingIds.pop_back();
    }
}

void cEPSParser::doDash()
{
    if (m_emptyArraySeen) {
        m_emptyArraySeen = false;
        m_dashDown = m_dashUp = 0.0;
        m_dashPending = false;
        return;
    }
    if (!hasOperands(3))
        return;
    popOperand(); // phase
    // Dash lengths are in user space like the coordinates: a PDF drawn at a
    // tenth of a point (0.1 0 0 0.1 0 0 cm) dashes [60 30] for 6 and 3 points.
    double scale = 1.0;
    if (m_ctmInUse)
        scale = std::sqrt(std::fabs(m_ctm[0][0] * m_ctm[1][1] - m_ctm[0][1] * m_ctm[1][0]));
    const double up = popOperand() * scale * kPointToMM;
    const double down = popOperand() * scale * kPointToMM;
    if (!std::isfinite(up) || !std::isfinite(down))
        return;
    m_dashUp = up;
    m_dashDown = down;
    m_dashPending = true;
}

// --- painting and committing ------------------------------------------------

bool cEPSParser::rectangleOf(const cPath& path, tvRange* range)
{
    // The corners in order, a closing corner on the first left out.
    std::vector<tvPoint> corners;
    for (const cNode& node : path.getNodes()) {
        if (node.isCurve() || corners.size() > 5)
            return false;
        corners.push_back(node.getPoint());
    }
    constexpr double kSame = 0.01; // mm
    const auto same = [&](const tvPoint& a, const tvPoint& b) {
        return std::abs(a.x - b.x) < kSame && std::abs(a.y - b.y) < kSame;
    };
    if (corners.size() == 5 && same(corners.front(), corners.back()))
        corners.pop_back();
    if (corners.size() != 4)
        return false;
    // The sides run along the axes, turning from one to the other.
    const auto along = [](const tvPoint& a, const tvPoint& b, bool x) {
        const double across = x ? std::abs(a.y - b.y) : std::abs(a.x - b.x);
        const double length = x ? std::abs(a.x - b.x) : std::abs(a.y - b.y);
        return across < kSame && length >= kSame;
    };
    const bool firstAlongX = along(corners[0], corners[1], true);
    for (std::size_t i = 0; i < 4; ++i)
        if (!along(corners[i], corners[(i + 1) % 4], (i % 2 == 0) == firstAlongX))
            return false;
    tvRange r;
    r.min = r.max = corners[0];
    for (const tvPoint& c : corners) {
        r.min.x = std::min(r.min.x, c.x);
        r.min.y = std::min(r.min.y, c.y);
        r.max.x = std::max(r.max.x, c.x);
        r.max.y = std::max(r.max.y, c.y);
    }
    *range = r;
    return true;
}

void cEPSParser::doPaint(bool fill)
{
    if (m_segments == 0)
        return;
    // A page's background: in PDF content, a white fill of the rectangle
    // the page has just been clipped to, before anything else is painted
    // (LibreOffice Draw and Impress paint one on every page, whether or not
    // the user gave the page a background). It covers the page, not a
    // shape, and is not cut; a white shape the user drew is.
    const bool afterClip = m_clipIsRectangle;
    m_clipIsRectangle = false;
    if (fill && afterClip && m_decoded && m_subpathNumber <= 1 && m_pendingIds.empty()) {
        const CMYK_color color = m_pending.set ? m_pending : m_fill;
        tvRange shape;
        constexpr double kNear = 0.05; // mm
        if (color.c == 255 && color.m == 255 && color.y == 255 && rectangleOf(m_path, &shape)
            && std::abs(shape.min.x - m_clipRectangle.min.x) < kNear
            && std::abs(shape.min.y - m_clipRectangle.min.y) < kNear
            && std::abs(shape.max.x - m_clipRectangle.max.x) < kNear
            && std::abs(shape.max.y - m_clipRectangle.max.y) < kNear) {
            if (m_pending.set) {
                m_fill = m_pending;
                m_pending = CMYK_color(0, 0, 0, 0, false);
            }
            m_fill.set = true;
            m_stroke.set = false;
            m_path.clear();
            m_pathOpen = false;
            m_segments = 0;
            if (!m_inCompound)
                m_subpathNumber = 0;
            return;
        }
    }
    if (fill) {
        if (m_pending.set) {
            m_fill = m_pending;
            m_pending = CMYK_color(0, 0, 0, 0, false);
        }
        m_stroke.set = false;
        m_fill.set = true;
        if (!(m_currentPoint == m_subpathStart)) {
            m_currentPoint = m_subpathStart;
            appendLine(m_subpathStart);
        }
    } else {
        if (m_pending.set) {
            m_stroke = m_pending;
            m_pending = CMYK_color(0, 0, 0, 0, false);
        }
        m_stroke.set = true;
        m_stroke.setContour(true);
        m_fill.set = false;
    }
    commitPath();
    paintPendingPaths();
    if (!m_inCompound)
        m_subpathNumber = 0;
}

void cEPSParser::commitPath()
{
    if (!m_path.isTouched() || !m_out)
        return;
    ++m_committedCount;
    if (m_subpathNumber > 1) {
        m_path.setStatus(m_path.getStatus() | PathCombined);
        m_path.setCombineLevel(m_subpathNumber);
    } else {
        m_path.setCombineLevel(0);
    }
    m_path.setStroke(m_stroke);
    m_path.setFill(m_fill);
    if (m_dashPending) {
        m_path.setDashed(m_dashUp, m_dashDown);
        m_dashPending = false;
    }
    m_path.calculateRange();
    m_pendingIds.push_back(m_path.getID());
    // Copied at its size; the path being read keeps its room for the next
    // one, so that the nodes are not grown again for every path.
    m_out->push_back(m_path);
    m_pathOpen = false;
    m_path.clear();
}

// The paths committed since the last painting operator are the last ones of
// the output, in order (paths are only appended, and "*" takes back only the
// last), so they are found from the end without searching the whole list.
void cEPSParser::paintPendingPaths()
{
    if (m_out && !m_pendingIds.empty()) {
        auto it = m_out->end();
        for (std::size_t i = m_pendingIds.size(); i > 0 && it != m_out->begin();) {
            --it;
            --i;
            if (it->getID() == m_pendingIds[i]) {
                it->setStroke(m_stroke);
                it->setFill(m_fill);
            }
        }
    }
    m_pendingIds.clear();
}

} // namespace trv

#include "import/svg_parser.h"

#include "import/whole_file.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace trv {

namespace {

// The colour a paint gives a path: its own for colour paints; for a
// gradient the colour of its first stop (the cutter needs one colour).
CMYK_color paintColor(const svgPaint& paint)
{
    svgColor c = paint.color;
    if (paint.gradient && !paint.gradient->stops.empty())
        c = paint.gradient->stops.front().color;
    return CMYK_color(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, 0, true, false);
}

bool endsWithSvgz(const wxString& name)
{
    return name.Lower().EndsWith(".svgz");
}

// Whether every point of the sub-path, control points too, lies within
// tolerance (millimetres) of one straight line: the outline, closed by a
// line back to its start, then encloses no area.
bool liesOnOneLine(const svgPath& sp, double tolerance)
{
    const float* p = sp.pts.data();
    const std::size_t n = sp.pointCount();
    // The line runs from the first point to the point farthest from it.
    double farthest = 0, ux = 0, uy = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double dx = static_cast<double>(p[2 * i]) - p[0];
        const double dy = static_cast<double>(p[2 * i + 1]) - p[1];
        if (dx * dx + dy * dy > farthest) {
            farthest = dx * dx + dy * dy;
            ux = dx;
            uy = dy;
        }
    }
    if (farthest == 0)
        return true;
    const double length = std::sqrt(farthest);
    for (std::size_t i = 1; i < n; ++i) {
        const double dx = static_cast<double>(p[2 * i]) - p[0];
        const double dy = static_cast<double>(p[2 * i + 1]) - p[1];
        if (std::fabs(ux * dy - uy * dx) / length > tolerance)
            return false;
    }
    return true;
}

} // namespace

long cSVGParser::getMessageId() const
{
    switch (m_outcome) {
    case Outcome::NoShapes:
    case Outcome::BadCompression:
        return TEXT_NO_SHAPES;
    default:
        return 0;
    }
}

int cSVGParser::fail(Outcome outcome, const wxString& message)
{
    m_paths.clear();
    m_outcome = outcome;
    m_message = message;
    return 0;
}

bool cSVGParser::isCompressed(const std::string& bytes, bool allowZlib)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f
        && static_cast<unsigned char>(bytes[1]) == 0x8b)
        return true;
    if (allowZlib && bytes.size() >= 2) {
        const unsigned cmf = static_cast<unsigned char>(bytes[0]);
        const unsigned flg = static_cast<unsigned char>(bytes[1]);
        return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
    }
    return false;
}

bool cSVGParser::inflate(const std::string& in, std::string& out, std::size_t cap, bool& tooLarge,
                         wxString& error)
{
    tooLarge = false;
    out.clear();
    // The toolkit reports damaged data through its log; here it is a result.
    wxLogNull quiet;
    wxMemoryInputStream source(in.data(), in.size());
    wxZlibInputStream zin(source, wxZLIB_AUTO);
    std::vector<char> chunk(1 << 16);
    while (true) {
        zin.Read(chunk.data(), chunk.size());
        const std::size_t got = zin.LastRead();
        if (got > 0) {
            if (out.size() + got > cap) {
                tooLarge = true;
                out.clear();
                error = wxString::Format("The compressed file expands to more than %zu MB.", cap >> 20);
                return false;
            }
            out.append(chunk.data(), got);
        }
        const wxStreamError state = zin.GetLastError();
        if (state == wxSTREAM_EOF)
            break;
        // Damaged data, or no progress and no end (a stream that stalls):
        // what inflated before it stays in out.
        if (state != wxSTREAM_NO_ERROR || got == 0) {
            error = "The compressed data is damaged.";
            return false;
        }
    }
    return true;
}

int cSVGParser::import(const wxString& path)
{
    m_paths.clear();
    m_message.clear();
    m_truncated = false;
    m_endedEarly = false;
    m_outcome = Outcome::Read;

    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return fail(Outcome::CannotOpen, "The file cannot be opened: " + path);
    std::string bytes;
    const WholeFile state = readWholeFile(f, m_limits.fileBytes, bytes);
    std::fclose(f);
    if (state == WholeFile::TooLarge)
        return fail(Outcome::TooLarge,
                    wxString::Format("The file is larger than %zu MB.", m_limits.fileBytes >> 20));
    if (state == WholeFile::Failed)
        return fail(Outcome::CannotOpen, "The file cannot be read: " + path);
    return importBytes(std::move(bytes), path);
}

int cSVGParser::importBytes(std::string bytes, const wxString& name)
{
    m_paths.clear();
    m_message.clear();
    m_truncated = false;
    m_endedEarly = false;
    m_outcome = Outcome::Read;

    if (bytes.size() > m_limits.fileBytes)
        return fail(Outcome::TooLarge,
                    wxString::Format("The file is larger than %zu MB.", m_limits.fileBytes >> 20));

    std::string text;
    if (isCompressed(bytes, endsWithSvgz(name))) {
        bool tooLarge = false;
        wxString error;
        if (!inflate(bytes, text, m_limits.inflatedBytes, tooLarge, error)) {
            // A compressed file cut short still holds the drawing up to the
            // cut; only data that gives nothing at all is refused.
            if (tooLarge || text.empty())
                return fail(tooLarge ? Outcome::TooLarge : Outcome::BadCompression, error);
            m_endedEarly = true;
        }
        bytes.clear();
        bytes.shrink_to_fit();
    } else {
        text = std::move(bytes);
    }

    std::unique_ptr<svgImage> image = svgReader::parse(text.data(), "mm", kDpi, m_limits.reader);
    text.clear();
    text.shrink_to_fit();

    if (image->shapes.empty())
        return fail(Outcome::NoShapes, "The file holds no shape that can be cut.");
    m_truncated = image->truncated;
    if (m_truncated)
        m_message = wxString::FromUTF8(image->message);
    if (image->endedEarly)
        m_endedEarly = true;

    convert(*image);
    image.reset();
    removeDegenerate();
    turnUpright();
    return 1;
}

void cSVGParser::convert(svgImage& image)
{
    for (svgShape& shape : image.shapes) {
        // A shape without paint draws nothing: it gives no path, so that it
        // neither widens the design nor stands in the drawing uncut.
        const bool stroked = shape.stroke.kind != svgPaintNone;
        const bool filled = shape.fill.kind != svgPaintNone && !stroked; // the stroke is the colour kept
        if (!stroked && !filled) {
            std::vector<svgPath>().swap(shape.paths);
            continue;
        }
        for (const svgPath& sp : shape.paths) {
            const std::size_t n = sp.pointCount();
            if (n < 1)
                continue;
            // A coordinate that overflowed (huge numbers times huge scales)
            // has no place on the media: the path is left out.
            if (!std::all_of(sp.pts.begin(), sp.pts.end(), [](float v) { return std::isfinite(v); }))
                continue;
            // An outline that encloses no area (a <line>, a path there and
            // back, closed or not) paints nothing with its fill alone, as
            // rsvg draws it: it is cut only when stroked.
            if (filled && !shape.stroked && liesOnOneLine(sp, kOnOneLineMM))
                continue;
            cPath path;
            path.getNodes().reserve(2 + (n - 1) / 3);
            const float* p = sp.pts.data();
            path.moveTo(p[0], p[1]);
            for (std::size_t i = 1; i + 2 < n; i += 3) {
                const float* c = p + i * 2;
                path.curveTo(c[0], c[1], c[2], c[3], c[4], c[5]);
            }
            // The fill paints the area the sub-path encloses with a straight
            // line back to its start, closed or not (SVG fills as PostScript
            // does). That outline is what is cut: left open, the path lost
            // its fill to the open-path rule and was neither drawn nor cut.
            const float* last = p + (n - 1) * 2;
            if (filled && (last[0] != p[0] || last[1] != p[1])) {
                const double dx = static_cast<double>(p[0]) - last[0];
                const double dy = static_cast<double>(p[1]) - last[1];
                path.curveTo(last[0] + dx / 3.0, last[1] + dy / 3.0, p[0] - dx / 3.0, p[1] - dy / 3.0, p[0], p[1]);
            }

            if (filled) {
                path.setFill(paintColor(shape.fill));
            } else {
                path.setFill(CMYK_color(0, 0, 0, 0, false, false));
                path.setStroke(paintColor(shape.stroke));
            }
            // Dash lengths in millimetres, as the points.
            if (shape.dash1 != 0 && shape.dash2 != 0)
                path.setDashed(shape.dash2, shape.dash1);
            path.calculateRange();
            m_paths.push_back(std::move(path));
        }
        std::vector<svgPath>().swap(shape.paths);
    }
}

void cSVGParser::removeDegenerate()
{
    // A path that never leaves its first point (end points and control
    // points alike) cuts nothing. A closed curve that returns to its start
    // through control points elsewhere is a real shape and stays.
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        const auto& nodes = it->getNodes();
        bool degenerate = true;
        if (!nodes.empty()) {
            const tvPoint first = nodes.front().getPoint();
            for (const cNode& n : nodes) {
                if (!(n.getPoint() == first) || !(n.getBez1() == first) || !(n.getBez2() == first)) {
                    degenerate = false;
                    break;
                }
            }
        }
        it = degenerate ? m_paths.erase(it) : std::next(it);
    }
}

tvRange cSVGParser::getRange() const
{
    tvRange r = cPath::emptyRange();
    bool first = true;
    for (const cPath& p : m_paths) {
        const tvRange pr = p.getRange();
        if (first) {
            r = pr;
            first = false;
            continue;
        }
        r.min.x = std::fmin(r.min.x, pr.min.x);
        r.min.y = std::fmin(r.min.y, pr.min.y);
        r.max.x = std::fmax(r.max.x, pr.max.x);
        r.max.y = std::fmax(r.max.y, pr.max.y);
    }
    return r;
}

void cSVGParser::turnUpright()
{
    if (m_paths.empty())
        return;
    // SVG's y runs down, the document's up: mirror inside the drawing's own
    // range so that it stays where it was.
    const tvRange r = getRange();
    const double sum = r.min.y + r.max.y;
    auto flip = [sum](tvPoint p) {
        p.y = sum - p.y;
        return p;
    };
    for (cPath& path : m_paths) {
        for (auto&& n : path.getNodes()) {
            const tvPoint b1 = n.getBez1();
            const tvPoint b2 = n.getBez2();
            n.setPoint(flip(n.getPoint()));
            n.setBez1(flip(b1));
            n.setBez2(flip(b2));
        }
        // The mirror of the measured range is the range of the mirrored
        // path: its open bit stays, its lowest point becomes its highest.
        tvRange range = path.getRange();
        const double low = range.min.y;
        range.min.y = sum - range.max.y;
        range.max.y = sum - low;
        path.setRange(range);
    }
}

} // namespace trv

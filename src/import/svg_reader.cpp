#include "import/svg_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace trv {

namespace {

// The reader's constants are single-precision, like its points.
constexpr float kPi = 3.1415927f;
constexpr float kKappa90 = 0.5522848f; // control-point distance of a quarter circle, × radius
constexpr double kTwoThirds = 0.6666667; // a quadratic's control point to a cubic's
constexpr int kAttributeLevels = 128;
constexpr int kMaxAttributes = 127;    // per element; further ones are ignored
constexpr std::size_t kMaxNumberLength = 63;
constexpr std::size_t kMaxStyleText = 511; // name and value of one style declaration
constexpr std::size_t kMaxClassName = 255;
constexpr std::size_t kMaxStops = 1024;    // per gradient; a design needs a handful
constexpr int kMaxGradientHops = 32;       // xlink:href chain of one gradient paint

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWith(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Reads a number of the path-data syntax at s: optional sign, digits, an
// optional "." with digits, an optional exponent. *end points after it (s
// when there is none). Values that are not finite as a float read as 0.
// In double, as written: path data keeps what a float cannot tell apart.
double readNumberExact(const char* s, const char** end)
{
    const char* p = s;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (isDigit(*p))
        ++p;
    bool any = p != digits;
    if (*p == '.') {
        const char* frac = p + 1;
        const char* q = frac;
        while (isDigit(*q))
            ++q;
        if (q != frac || any) {
            any = any || q != frac;
            p = q;
        }
    }
    if (!any) {
        *end = s;
        return 0.0;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (isDigit(*q)) {
            while (isDigit(*q))
                ++q;
            p = q;
        }
    }
    *end = p;
    // At most 63 characters of a number are used.
    const char* last = std::min(p, s + kMaxNumberLength);
    const char* first = (*s == '+') ? s + 1 : s;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc())
        return 0.0;
    return std::isfinite(static_cast<float>(value)) ? value : 0.0;
}

float readNumber(const char* s, const char** end)
{
    return static_cast<float>(readNumberExact(s, end));
}

bool isNumberStart(char c)
{
    return isDigit(c) || c == '+' || c == '-' || c == '.';
}

// --- transforms: a, b, c, d, e, f; x' = a x + c y + e, y' = b x + d y + f ---

using Xform = std::array<float, 6>;
constexpr Xform kIdentity = {1, 0, 0, 1, 0, 0};

// t := t then s (a point goes through t first).
void multiply(Xform& t, const Xform& s)
{
    const float t0 = t[0] * s[0] + t[1] * s[2];
    const float t2 = t[2] * s[0] + t[3] * s[2];
    const float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0;
    t[2] = t2;
    t[4] = t4;
}

// How much t stretches a length along a path: the square root of the
// area it gives a unit square (the mean of the two axes' scales).
float lengthScale(const Xform& t)
{
    const double area = std::fabs(static_cast<double>(t[0]) * t[3] - static_cast<double>(t[1]) * t[2]);
    return static_cast<float>(std::sqrt(area));
}

// t := s then t (a point goes through s first).
void premultiply(Xform& t, const Xform& s)
{
    Xform s2 = s;
    multiply(s2, t);
    t = s2;
}

bool invert(const Xform& t, Xform& inv)
{
    const double det = static_cast<double>(t[0]) * t[3] - static_cast<double>(t[2]) * t[1];
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det))
        return false;
    const double invdet = 1.0 / det;
    inv[0] = static_cast<float>(t[3] * invdet);
    inv[2] = static_cast<float>(-t[2] * invdet);
    inv[4] = static_cast<float>((static_cast<double>(t[2]) * t[5] - static_cast<double>(t[3]) * t[4]) * invdet);
    inv[1] = static_cast<float>(-t[1] * invdet);
    inv[3] = static_cast<float>(t[0] * invdet);
    inv[5] = static_cast<float>((static_cast<double>(t[1]) * t[4] - static_cast<double>(t[0]) * t[5]) * invdet);
    return true;
}

void applyPoint(float& dx, float& dy, float x, float y, const Xform& t)
{
    dx = x * t[0] + y * t[2] + t[4];
    dy = x * t[1] + y * t[3] + t[5];
}

void applyVector(float& dx, float& dy, float x, float y, const Xform& t)
{
    dx = x * t[0] + y * t[2];
    dy = x * t[1] + y * t[3];
}

// --- bounds of a cubic, extremes included -----------------------------------

void curveBounds(float* bounds, const float* p) // p: 4 points, x, y each
{
    double lo[2], hi[2];
    for (int axis = 0; axis < 2; ++axis) {
        const double v0 = p[axis], v1 = p[2 + axis], v2 = p[4 + axis], v3 = p[6 + axis];
        lo[axis] = std::min(v0, v3);
        hi[axis] = std::max(v0, v3);
        // Derivative a t^2 + b t + c of the cubic on this axis.
        const double a = -3 * v0 + 9 * v1 - 9 * v2 + 3 * v3;
        const double b = 6 * v0 - 12 * v1 + 6 * v2;
        const double c = 3 * v1 - 3 * v0;
        double roots[2];
        int count = 0;
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12)
                roots[count++] = -c / b;
        } else {
            const double d = b * b - 4 * a * c;
            if (d > 1e-12) {
                const double s = std::sqrt(d);
                roots[count++] = (-b + s) / (2 * a);
                roots[count++] = (-b - s) / (2 * a);
            }
        }
        for (int i = 0; i < count; ++i) {
            const double t = roots[i];
            if (t > 1e-12 && t < 0.999999999999) {
                const double u = 1 - t;
                const double v = u * u * u * v0 + 3 * u * u * t * v1 + 3 * u * t * t * v2 + t * t * t * v3;
                lo[axis] = std::min(lo[axis], v);
                hi[axis] = std::max(hi[axis], v);
            }
        }
    }
    bounds[0] = static_cast<float>(lo[0]);
    bounds[1] = static_cast<float>(lo[1]);
    bounds[2] = static_cast<float>(hi[0]);
    bounds[3] = static_cast<float>(hi[1]);
}

void pathBounds(svgPath& path)
{
    const float* pts = path.pts.data();
    const std::size_t n = path.pointCount();
    path.bounds[0] = path.bounds[2] = pts[0];
    path.bounds[1] = path.bounds[3] = pts[1];
    for (std::size_t i = 0; i + 3 < n; i += 3) {
        float b[4];
        curveBounds(b, &pts[i * 2]);
        path.bounds[0] = std::min(path.bounds[0], b[0]);
        path.bounds[1] = std::min(path.bounds[1], b[1]);
        path.bounds[2] = std::max(path.bounds[2], b[2]);
        path.bounds[3] = std::max(path.bounds[3], b[3]);
    }
}

void unionBounds(float* into, const float* b, bool first)
{
    if (first) {
        std::copy(b, b + 4, into);
        return;
    }
    into[0] = std::min(into[0], b[0]);
    into[1] = std::min(into[1], b[1]);
    into[2] = std::max(into[2], b[2]);
    into[3] = std::max(into[3], b[3]);
}

// --- colours ---------------------------------------------------------------

svgColor rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

svgColor parseHexColor(const char* s) // s after "#"
{
    std::size_t n = 0;
    while (s[n] && !isBlank(s[n]))
        ++n;
    int d[6];
    if (n != 6 && n != 3)
        return 0;
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = hexValue(s[i]);
        if (d[i] < 0)
            return 0; // not a colour: black, like any other malformed count
    }
    if (n == 6)
        return rgb(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
    return rgb(d[0] * 17, d[1] * 17, d[2] * 17);
}

// "rgb(" r g b ")": whole numbers; missing ones count as 0, values are
// clamped to 0..255 so that one component never spills into the next.
svgColor parseRgbColor(const char* s) // s after "rgb("
{
    long v[3] = {0, 0, 0};
    bool percent = false;
    while (*s == ' ' || *s == '\t')
        ++s;
    for (int i = 0; i < 3; ++i) {
        const char* start = s;
        bool negative = false;
        if (*s == '+' || *s == '-') {
            negative = *s == '-';
            ++s;
        }
        if (!isDigit(*s)) {
            s = start;
            break;
        }
        long value = 0;
        while (isDigit(*s)) {
            if (value < 100000)
                value = value * 10 + (*s - '0');
            ++s;
        }
        // A fraction is not part of the whole number; passing over it keeps
        // the following numbers in their places.
        if (*s == '.') {
            ++s;
            while (isDigit(*s))
                ++s;
        }
        v[i] = negative ? -value : value;
        while (*s == '%' || *s == ',' || *s == ' ' || *s == '\t') {
            if (*s == '%' && i == 0)
                percent = true;
            ++s;
        }
    }
    unsigned out[3];
    for (int i = 0; i < 3; ++i) {
        long value = percent ? v[i] * 255 / 100 : v[i];
        out[i] = static_cast<unsigned>(std::clamp(value, 0L, 255L));
    }
    return rgb(out[0], out[1], out[2]);
}

svgColor parseColor(const char* s)
{
    while (*s == ' ')
        ++s;
    if (*s == '#')
        return parseHexColor(s + 1);
    if (startsWith(s, "rgb("))
        return parseRgbColor(s + 4);
    svgColor c = 0;
    if (svgColorKeyword(s, c))
        return c;
    return rgb(128, 128, 128);
}

float parseOpacity(const char* s)
{
    const char* end = s;
    float v = readNumber(s, &end);
    if (*end == '%')
        v /= 100.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

// --- reader state -------------------------------------------------------------

enum PaintKindOfLevel : std::uint8_t { levelPaintNone = 0, levelPaintColor = 1, levelPaintGradient = 2 };

struct Attributes {
    Xform xform = kIdentity;
    std::string id;
    svgColor fillColor = 0;
    svgColor strokeColor = 0;
    float opacity = 1, fillOpacity = 1, strokeOpacity = 1;
    std::string fillGradient, strokeGradient;
    float strokeWidth = 1;
    float fontSize = 0;
    svgColor stopColor = 0;
    float stopOpacity = 1, stopOffset = 0;
    std::uint8_t fillKind = levelPaintColor;
    std::uint8_t strokeKind = levelPaintNone;
    // A stroke other than none is in effect (see svgShape::stroked).
    bool stroked = false;
    bool visible = true;
    float dash2 = 0, dash1 = 0;
    // The transform in force where the element that gave the id began (its
    // parent's): a use of the id places the element's own content, own
    // transform included, under the use instead.
    Xform idBase = kIdentity;
};

struct Gradient {
    std::string id;
    std::string href;
    bool radial = false;
    bool objectBoundingBox = true;
    Xform xform = kIdentity;
    std::uint8_t spread = 0;
    float coords[5] = {0, 0, 0, 0, 0}; // x1 y1 x2 y2, or cx cy r fx fy
    std::vector<svgGradientStop> stops;
};

struct StyleClass {
    std::string name;
    bool hasStroke = false;
    bool hasFill = false;
    svgColor fill = 0;
    svgColor stroke = 0;
    float dash1 = 0, dash2 = 0; // style blocks carry no dash lengths
};

// Which kind of length a percentage refers to.
enum class Axis { X, Y, Other };

class Reader {
public:
    Reader(std::string_view units, float dpi, const svgReader::Limits& limits)
        : m_units(units), m_dpi(dpi), m_limits(limits), m_image(std::make_unique<svgImage>())
    {
        m_levels.resize(kAttributeLevels);
    }

    void parseXML(char* text);
    // Room for as many drawn shapes as the text has elements (at most the
    // shape limit), so that a large drawing's shapes are not moved again
    // and again as the list grows. Room never written costs no memory.
    void reserveFor(const char* text)
    {
        std::size_t elements = 0;
        for (const char* s = std::strchr(text, '<'); s; s = std::strchr(s + 1, '<'))
            ++elements;
        elements = std::min(elements, m_limits.shapes);
        m_image->shapes.reserve(elements);
        m_shapeXforms.reserve(elements);
    }
    void scaleToViewBox();
    std::unique_ptr<svgImage> takeImage() { return std::move(m_image); }

private:
    // XML
    void readStyleBlock(const char* s);
    void addStyleClass(std::string_view name, std::string_view declarations);
    void parseElement(char* s);
    void startElement(const char* el, const char** attr);
    void endElement(const char* el);

    // attributes
    Attributes& level() { return m_levels[m_top]; }
    bool pushLevel();
    void popLevel();
    void parseAttributes(const char** attr);
    template <typename OwnAttribute>
    void parseAttributes(const char** attr, OwnAttribute&& own);
    bool parseAttribute(const char* name, const char* value);
    void parseStyle(const char* s);
    void applyClass(std::string_view name);
    float toPixels(const char* value, Axis axis, bool withViewBox = true);
    float percentBase(Axis axis) const;
    void parseTransform(Xform& xform, const char* s);
    void parseDashArray(const char* value);
    void parsePaintUrl(std::string& id, const char* value);

    // outlines
    void resetPath() { m_pts.clear(); }
    // Coordinates arrive in double (path data is read so) and are kept as
    // floats once they are points of the sub-path.
    bool addPoint(double x, double y);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void arcTo(double* cpx, double* cpy, const double* args, bool relative);
    void addPath(bool closed);
    void addShape();
    void finishShape(bool closed);
    void addEllipse(float cx, float cy, float rx, float ry);
    void parsePathData(const char* s);
    void parseRect(const char** attr);
    void parseCircle(const char** attr);
    void parseEllipse(const char** attr);
    void parseLine(const char** attr);
    void parsePoly(const char** attr, bool closed);
    void parseSVG(const char** attr);
    void parseGradient(const char** attr, bool radial);
    void parseGradientStop(const char** attr);
    void parseUse(const char** attr);
    svgPaint makeGradientPaint(const std::string& id, float opacity);
    bool reserveShape(std::size_t points);
    void stop(const char* why);

    std::string m_units;
    float m_dpi;
    svgReader::Limits m_limits;
    std::unique_ptr<svgImage> m_image;

    std::vector<Attributes> m_levels;
    int m_top = 0;
    // One entry per open g or symbol: whether its start tag opened a level.
    std::vector<bool> m_openedLevels;

    std::vector<float> m_pts;          // the sub-path being built
    std::vector<svgPath> m_elementPaths; // sub-paths of the element, in order made

    // Per shape (index-aligned with the image's lists) the transform in
    // force where the element named by its id began, so that `use` can
    // place a copy under its own.
    std::vector<Xform> m_shapeXforms;
    std::vector<Xform> m_definitionXforms;

    std::vector<Gradient> m_gradients;
    std::unordered_map<std::string, std::size_t> m_gradientById; // newest of each id

    // Class rules by name; several rules of one name are merged as they
    // would apply one after the other (the last colour of each kind wins).
    std::unordered_map<std::string, StyleClass> m_classes;
    const char* m_styleBlockEnd = nullptr;
    bool m_styleEndMissing = false;
    // Shapes with an id, by id (positions in the image's lists).
    std::unordered_map<std::string, std::vector<std::size_t>> m_shapesById;
    std::unordered_map<std::string, std::vector<std::size_t>> m_definitionsById;
    std::string m_symbolId;
    bool m_inSymbol = false;

    float m_viewMinX = 0, m_viewMinY = 0, m_viewWidth = 0, m_viewHeight = 0;
    int m_alignX = 0, m_alignY = 0, m_alignKind = 0; // 0 none, 1 meet, 2 slice

    bool m_defs = false;
    // Pattern tiles are paint, not drawing: read as the content of defs.
    std::vector<bool> m_defsAroundPattern;
    int m_svgDepth = 0;         // svg elements open
    bool m_rootClosed = false;  // the outermost svg element was closed
    bool m_textEndedEarly = false; // a comment, section or tag that never ends
    bool m_skip = false;
    bool m_solidFillRead = false; // a solid fill among the current element's attributes
    Xform m_elementBase = kIdentity; // the transform in force where the current element began
    std::string m_skipName;

    std::size_t m_totalPoints = 0;
    std::size_t m_totalShapes = 0;
    bool m_stopped = false;
};

void Reader::stop(const char* why)
{
    if (!m_stopped) {
        m_stopped = true;
        m_image->truncated = true;
        m_image->message = why;
    }
}

bool Reader::reserveShape(std::size_t points)
{
    if (m_stopped)
        return false;
    if (m_totalShapes + 1 > m_limits.shapes) {
        stop("The drawing has more shapes than can be imported; the rest was left out.");
        return false;
    }
    if (m_totalPoints + points > m_limits.points) {
        stop("The drawing has more points than can be imported; the rest was left out.");
        return false;
    }
    m_totalShapes += 1;
    m_totalPoints += points;
    return true;
}

// --- XML --------------------------------------------------------------------------

void Reader::parseXML(char* text)
{
    char* s = text;
    while (*s) {
        if (*s != '<') {
            ++s; // text content is never used
            continue;
        }
        if (startsWith(s, "<style"))
            readStyleBlock(s); // the element itself then passes through without effect
        if (startsWith(s, "<!--")) {
            char* end = std::strstr(s + 4, "-->");
            if (!end) {
                m_textEndedEarly = true;
                break;
            }
            s = end + 3;
            continue;
        }
        if (startsWith(s, "<![CDATA[")) {
            char* end = std::strstr(s + 9, "]]>");
            if (!end) {
                m_textEndedEarly = true;
                break;
            }
            s = end + 3;
            continue;
        }
        if (startsWith(s, "<image")) {
            // Embedded pictures can be megabytes of base64: dropped whole.
            char* end = std::strchr(s, '>');
            if (!end) {
                m_textEndedEarly = true;
                break;
            }
            s = end + 1;
            continue;
        }
        // A tag ends at the first ">" outside quoted attribute values.
        char* tag = s + 1;
        char* p = tag;
        char quote = 0;
        while (*p && (quote || *p != '>')) {
            if (quote) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            }
            ++p;
        }
        if (!*p) {
            m_textEndedEarly = true; // a tag that never ends: the rest is not read
            break;
        }
        *p = '\0';
        parseElement(tag);
        s = p + 1;
    }
    // A download cut short ends inside the root element: what was read is
    // shown, but the caller must know that the drawing is not complete.
    if (m_svgDepth > 0 || (m_textEndedEarly && !m_rootClosed))
        m_image->endedEarly = true;
}

void Reader::readStyleBlock(const char* s)
{
    // A "<style" inside a block already read is part of that block; and
    // once no end was found, none will be found further on. Both keep text
    // full of "<style" from being read again and again.
    if (s < m_styleBlockEnd || m_styleEndMissing)
        return;
    const char* end = std::strstr(s, "</style>");
    if (!end)
        end = std::strstr(s, "]>");
    if (!end) {
        m_styleEndMissing = true;
        return;
    }
    m_styleBlockEnd = end;
    const char* open = static_cast<const char*>(std::memchr(s, '>', static_cast<std::size_t>(end - s)));
    if (!open)
        return;
    // The sheet without CDATA markers and comments.
    std::string sheet(open + 1, end);
    for (const char* marker : {"<![CDATA[", "]]>"}) {
        for (std::size_t at = sheet.find(marker); at != std::string::npos; at = sheet.find(marker, at))
            sheet.replace(at, std::strlen(marker), " ");
    }
    for (std::size_t at = sheet.find("/*"); at != std::string::npos; at = sheet.find("/*", at)) {
        const std::size_t close = sheet.find("*/", at + 2);
        sheet.erase(at, close == std::string::npos ? std::string::npos : close + 2 - at);
    }
    // Rules: selectors "{" declarations "}". Only class selectors (".name")
    // are used; others are passed over.
    std::string_view rest(sheet);
    while (true) {
        const std::size_t brace = rest.find('{');
        if (brace == std::string_view::npos)
            break;
        const std::string_view selectors = rest.substr(0, brace);
        std::size_t close = rest.find('}', brace + 1);
        const std::string_view declarations =
            rest.substr(brace + 1, close == std::string_view::npos ? std::string_view::npos : close - brace - 1);
        std::string_view list = selectors;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            std::string_view selector = trim(list.substr(0, comma));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            if (selector.size() < 2 || selector.front() != '.')
                continue;
            selector.remove_prefix(1);
            const bool simple = std::all_of(selector.begin(), selector.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'
                       || static_cast<unsigned char>(c) >= 0x80;
            });
            if (simple)
                addStyleClass(selector.substr(0, kMaxClassName), declarations);
        }
        if (close == std::string_view::npos)
            break;
        rest = rest.substr(close + 1);
    }
}

void Reader::addStyleClass(std::string_view name, std::string_view declarations)
{
    StyleClass cls;
    cls.name = std::string(name);
    bool seen = false;
    while (!declarations.empty()) {
        const std::size_t semi = declarations.find(';');
        const std::string_view decl = declarations.substr(0, semi);
        declarations = semi == std::string_view::npos ? std::string_view() : declarations.substr(semi + 1);
        const std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = trim(decl.substr(0, colon));
        const std::string value(trim(decl.substr(colon + 1)));
        if (value.empty())
            continue;
        if (key == "fill") {
            if (value.find("none") == std::string::npos) {
                cls.fill = parseColor(value.c_str());
                cls.hasFill = true;
            }
            seen = true;
        } else if (key == "stroke") {
            if (value.find("none") == std::string::npos) {
                cls.stroke = parseColor(value.c_str());
                cls.hasStroke = true;
            }
            seen = true;
        } else if (key == "stroke-dasharray") {
            seen = true; // recorded, but a class carries no dash lengths
        }
    }
    if (!seen)
        return;
    StyleClass& merged = m_classes[cls.name];
    merged.name = cls.name;
    if (cls.hasFill) {
        merged.hasFill = true;
        merged.fill = cls.fill;
    }
    if (cls.hasStroke) {
        merged.hasStroke = true;
        merged.stroke = cls.stroke;
    }
}

void Reader::parseElement(char* s)
{
    while (isBlank(*s))
        ++s;
    bool start = true;
    bool end = false;
    if (*s == '/') {
        ++s;
        start = false;
        end = true;
    }
    if (!*s || *s == '?' || *s == '!')
        return; // declarations, comments, processing instructions

    // "<name ... />": an empty element, start and end at once.
    std::size_t length = std::strlen(s);
    while (length > 0 && isBlank(s[length - 1]))
        --length;
    if (start && length > 0 && s[length - 1] == '/') {
        end = true;
        s[length - 1] = '\0';
    }

    const char* name = s;
    while (*s && !isBlank(*s))
        ++s;
    if (*s)
        *s++ = '\0';
    if (std::strcmp(name, "svg") == 0 && start != end) {
        if (start) {
            ++m_svgDepth;
        } else if (m_svgDepth > 0 && --m_svgDepth == 0) {
            m_rootClosed = true;
        }
    }

    const char* attr[kMaxAttributes * 2 + 2];
    int count = 0;
    while (start && *s && count < kMaxAttributes) {
        while (isBlank(*s))
            ++s;
        if (!*s)
            break;
        char* attrName = s;
        while (*s && !isBlank(*s) && *s != '=')
            ++s;
        if (*s)
            *s++ = '\0';
        while (*s && *s != '"' && *s != '\'')
            ++s;
        if (!*s)
            break;
        const char quote = *s++;
        char* value = s;
        while (*s && *s != quote)
            ++s;
        if (*s)
            *s++ = '\0';
        attr[count * 2] = attrName;
        attr[count * 2 + 1] = value;
        ++count;
    }
    attr[count * 2] = nullptr;
    attr[count * 2 + 1] = nullptr;

    if (start)
        startElement(name, attr);
    if (end)
        endElement(name);
}

void Reader::startElement(const char* el, const char** attr)
{
    m_solidFillRead = false;
    m_elementBase = level().xform;
    if (m_defs && std::strcmp(el, "style") != 0) {
        if (std::strcmp(el, "linearGradient") == 0) {
            parseGradient(attr, false);
            return;
        }
        if (std::strcmp(el, "radialGradient") == 0) {
            parseGradient(attr, true);
            return;
        }
        if (std::strcmp(el, "stop") == 0) {
            parseGradientStop(attr);
            return;
        }
        if (std::strcmp(el, "symbol") == 0) {
            // The symbol's shapes carry its id; its attributes stay on its
            // own level (they do not leak to what follows it).
            const bool opened = pushLevel();
            m_openedLevels.push_back(opened);
            level().id.clear();
            parseAttributes(attr);
            m_symbolId = level().id;
            m_inSymbol = true;
            return;
        }
    }
    if (m_skip)
        return;

    if (std::strcmp(el, "pattern") == 0) {
        m_defsAroundPattern.push_back(m_defs);
        m_defs = true;
        return;
    }
    if (std::strcmp(el, "use") == 0) {
        parseUse(attr);
    } else if (std::strcmp(el, "g") == 0) {
        m_openedLevels.push_back(pushLevel());
        parseAttributes(attr);
    } else if (std::strcmp(el, "symbol") == 0) {
        m_openedLevels.push_back(false); // outside defs: its content is ordinary content
    } else if (std::strcmp(el, "path") == 0) {
        const bool opened = pushLevel();
        const char* d = nullptr;
        for (int i = 0; attr[i]; i += 2) {
            if (std::strcmp(attr[i], "d") == 0)
                d = attr[i + 1];
            else {
                const char* one[3] = {attr[i], attr[i + 1], nullptr};
                parseAttributes(one);
            }
        }
        if (d) {
            parsePathData(d);
            addShape();
        }
        if (opened)
            popLevel();
    } else if (std::strcmp(el, "rect") == 0 || std::strcmp(el, "circle") == 0 || std::strcmp(el, "ellipse") == 0
               || std::strcmp(el, "line") == 0 || std::strcmp(el, "polyline") == 0
               || std::strcmp(el, "polygon") == 0) {
        const bool opened = pushLevel();
        if (std::strcmp(el, "rect") == 0)
            parseRect(attr);
        else if (std::strcmp(el, "circle") == 0)
            parseCircle(attr);
        else if (std::strcmp(el, "ellipse") == 0)
            parseEllipse(attr);
        else if (std::strcmp(el, "line") == 0)
            parseLine(attr);
        else
            parsePoly(attr, std::strcmp(el, "polygon") == 0);
        if (opened)
            popLevel();
    } else if (std::strcmp(el, "linearGradient") == 0) {
        parseGradient(attr, false);
    } else if (std::strcmp(el, "radialGradient") == 0) {
        parseGradient(attr, true);
    } else if (std::strcmp(el, "stop") == 0) {
        parseGradientStop(attr);
    } else if (std::strcmp(el, "defs") == 0) {
        m_defs = true;
    } else if (std::strcmp(el, "svg") == 0) {
        parseSVG(attr);
    } else if (std::strcmp(el, "flowRoot") == 0) {
        m_skip = true;
        m_skipName = el;
    }
}

void Reader::endElement(const char* el)
{
    if (m_skip) {
        // Start tags inside the skipped element opened nothing, so their
        // end tags close nothing either.
        if (m_skipName == el)
            m_skip = false;
        return;
    }
    if (std::strcmp(el, "g") == 0 || std::strcmp(el, "symbol") == 0) {
        if (!m_openedLevels.empty()) {
            if (m_openedLevels.back())
                popLevel();
            m_openedLevels.pop_back();
        }
        if (std::strcmp(el, "symbol") == 0) {
            m_symbolId.clear();
            m_inSymbol = false;
        }
    } else if (std::strcmp(el, "defs") == 0) {
        m_defs = !m_defsAroundPattern.empty();
    } else if (std::strcmp(el, "pattern") == 0 && !m_defsAroundPattern.empty()) {
        m_defs = m_defsAroundPattern.back();
        m_defsAroundPattern.pop_back();
    }
}

// --- attributes -----------------------------------------------------------------

bool Reader::pushLevel()
{
    if (m_top >= kAttributeLevels - 1)
        return false; // deeper nesting stays on the last level
    m_levels[m_top + 1] = m_levels[m_top];
    ++m_top;
    return true;
}

void Reader::popLevel()
{
    if (m_top > 0)
        --m_top;
}

// Hands each attribute that is neither a style nor a common one to
// own(name, value).
template <typename OwnAttribute>
void Reader::parseAttributes(const char** attr, OwnAttribute&& own)
{
    for (int i = 0; attr[i]; i += 2) {
        if (std::strcmp(attr[i], "style") == 0)
            parseStyle(attr[i + 1]);
        else if (!parseAttribute(attr[i], attr[i + 1]))
            own(attr[i], attr[i + 1]);
    }
}

void Reader::parseAttributes(const char** attr)
{
    parseAttributes(attr, [](const char*, const char*) {});
}

void Reader::parseStyle(const char* s)
{
    std::string_view rest(s);
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view decl = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        const std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos)
            continue; // no value: nothing to apply
        const std::string name(trim(decl.substr(0, colon)).substr(0, kMaxStyleText));
        const std::string value(trim(decl.substr(colon + 1)).substr(0, kMaxStyleText));
        if (!name.empty())
            parseAttribute(name.c_str(), value.c_str());
    }
}

void Reader::parsePaintUrl(std::string& id, const char* value)
{
    const char* s = value + 4; // after "url("
    while (*s == ' ')
        ++s;
    if (*s == '#')
        ++s;
    id.clear();
    while (*s && *s != ')' && id.size() < 63)
        id += *s++;
}

void Reader::parseDashArray(const char* value)
{
    // Numbers separated by runs of blanks and commas (both are allowed by
    // SVG; "9,4.5" is the usual form).
    float numbers[2] = {0, 0};
    int count = 0;
    const char* s = value;
    while (*s && count < 2) {
        while (*s && (isBlank(*s) || *s == ','))
            ++s;
        if (!*s)
            break;
        const char* token = s;
        while (*s && !isBlank(*s) && *s != ',')
            ++s;
        const char* end = token;
        const float v = readNumber(token, &end);
        numbers[count++] = end == token ? 0.0f : v;
    }
    // In the element's user units, as its coordinates: the shape takes
    // them through the same transforms.
    Attributes& a = level();
    a.dash1 = numbers[0];
    a.dash2 = count >= 2 ? numbers[1] : numbers[0];
}

bool Reader::parseAttribute(const char* name, const char* value)
{
    Attributes& a = level();
    if (std::strcmp(name, "class") == 0) {
        // The first two names. Names the sheet does not define (drawing
        // programs and generators also use classes for their own marks)
        // leave the element's inherited paint alone.
        std::string_view names(value);
        std::string_view used[2];
        bool known = false;
        for (std::string_view& n : used) {
            names = trim(names);
            std::size_t blank = 0;
            while (blank < names.size() && !isBlank(names[blank]))
                ++blank;
            n = names.substr(0, std::min(blank, kMaxClassName));
            names.remove_prefix(blank);
            known = known || (!n.empty() && m_classes.count(std::string(n)) != 0);
        }
        if (known) {
            a.fillKind = levelPaintNone;
            a.strokeKind = levelPaintNone;
            for (std::string_view n : used)
                if (!n.empty())
                    applyClass(n);
            a.stroked = a.strokeKind != levelPaintNone;
            if (a.fillKind == levelPaintColor && a.strokeKind == levelPaintColor)
                a.strokeKind = levelPaintNone;
        }
    } else if (std::strcmp(name, "id") == 0) {
        a.id = value;
        a.idBase = m_elementBase;
    } else if (std::strcmp(name, "style") == 0) {
        parseStyle(value);
    } else if (std::strcmp(name, "display") == 0) {
        a.visible = std::strcmp(value, "none") != 0;
    } else if (std::strcmp(name, "fill") == 0) {
        if (std::strcmp(value, "none") == 0) {
            a.fillKind = levelPaintNone;
        } else if (startsWith(value, "url(")) {
            a.fillKind = levelPaintGradient;
            parsePaintUrl(a.fillGradient, value);
        } else {
            a.fillKind = levelPaintColor;
            a.fillColor = parseColor(value);
            m_solidFillRead = true;
        }
    } else if (std::strcmp(name, "stroke") == 0) {
        a.stroked = std::strcmp(value, "none") != 0;
        if (std::strcmp(value, "none") == 0) {
            a.strokeKind = levelPaintNone;
        } else if (startsWith(value, "url(")) {
            a.strokeKind = levelPaintGradient;
            parsePaintUrl(a.strokeGradient, value);
        } else {
            a.strokeKind = levelPaintColor;
            a.strokeColor = parseColor(value);
            // A solid fill read earlier on this element wins over a solid
            // stroke: the cutter takes one colour per path. (An inherited
            // fill does not count, or no stroke-only shape would keep its
            // stroke unless its fill came first.)
            if (m_solidFillRead && a.fillKind == levelPaintColor)
                a.strokeKind = levelPaintNone;
        }
    } else if (std::strcmp(name, "opacity") == 0) {
        a.opacity = parseOpacity(value);
    } else if (std::strcmp(name, "fill-opacity") == 0) {
        a.fillOpacity = parseOpacity(value);
    } else if (std::strcmp(name, "stroke-opacity") == 0) {
        a.strokeOpacity = parseOpacity(value);
    } else if (std::strcmp(name, "stroke-width") == 0) {
        a.strokeWidth = toPixels(value, Axis::Other);
    } else if (std::strcmp(name, "stroke-dasharray") == 0) {
        parseDashArray(value);
    } else if (std::strcmp(name, "font-size") == 0) {
        a.fontSize = toPixels(value, Axis::Other);
    } else if (std::strcmp(name, "transform") == 0) {
        Xform xform = kIdentity;
        parseTransform(xform, value);
        premultiply(a.xform, xform);
    } else if (std::strcmp(name, "stop-color") == 0) {
        a.stopColor = parseColor(value);
    } else if (std::strcmp(name, "stop-opacity") == 0) {
        a.stopOpacity = parseOpacity(value);
    } else if (std::strcmp(name, "offset") == 0) {
        a.stopOffset = toPixels(value, Axis::Other, false);
    } else {
        return false;
    }
    return true;
}

void Reader::applyClass(std::string_view name)
{
    const auto found = m_classes.find(std::string(name));
    if (found == m_classes.end())
        return;
    Attributes& a = level();
    const StyleClass& cls = found->second;
    if (cls.hasFill) {
        a.fillColor = cls.fill;
        a.fillKind = levelPaintColor;
    }
    if (cls.hasStroke) {
        a.strokeColor = cls.stroke;
        a.strokeKind = levelPaintColor;
    }
    a.dash1 = cls.dash1;
    a.dash2 = cls.dash2;
}

float Reader::percentBase(Axis axis) const
{
    switch (axis) {
    case Axis::X:
        return m_viewWidth;
    case Axis::Y:
        return m_viewHeight;
    case Axis::Other:
        break;
    }
    return std::sqrt(m_viewWidth * m_viewWidth + m_viewHeight * m_viewHeight) / std::sqrt(2.0f);
}

float Reader::toPixels(const char* value, Axis axis, bool withViewBox)
{
    const char* s = value;
    while (isBlank(*s))
        ++s;
    const char* end = s;
    const float v = readNumber(s, &end);
    if (end == s)
        return 0.0f;
    while (isBlank(*end))
        ++end;
    if (startsWith(end, "px"))
        return v;
    if (startsWith(end, "pt"))
        return v / 72.0f * m_dpi;
    if (startsWith(end, "pc"))
        return v / 6.0f * m_dpi;
    if (startsWith(end, "mm"))
        return v / 25.4f * m_dpi;
    if (startsWith(end, "cm"))
        return v / 2.54f * m_dpi;
    if (startsWith(end, "in"))
        return v * m_dpi;
    if (*end == '%')
        return withViewBox ? v / 100.0f * percentBase(axis) : v / 100.0f;
    if (startsWith(end, "em"))
        return v * level().fontSize;
    if (startsWith(end, "ex"))
        return v * level().fontSize * 0.52f;
    return v;
}

void Reader::parseTransform(Xform& xform, const char* s)
{
    // Reads the numbers between the parentheses that follow; more than max
    // are read over and dropped. Returns how far to go on, and in count how
    // many numbers there were (at most max).
    auto arguments = [](const char* p, float* args, int max, int& count) -> std::size_t {
        count = 0;
        const char* open = p;
        while (*open && *open != '(')
            ++open;
        if (!*open)
            return 1;
        const char* close = open;
        while (*close && *close != ')')
            ++close;
        if (!*close)
            return 1;
        const char* q = open + 1;
        while (q < close) {
            if (isNumberStart(*q)) {
                const char* end = q;
                const float v = readNumber(q, &end);
                if (end == q) {
                    ++q;
                    continue;
                }
                if (count < max)
                    args[count++] = v;
                q = end;
            } else {
                ++q;
            }
        }
        return static_cast<std::size_t>(close - p);
    };

    while (*s) {
        float args[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        Xform t = kIdentity;
        bool apply = false;
        if (startsWith(s, "matrix")) {
            s += arguments(s, args, 6, count);
            if (count == 6) {
                std::copy(args, args + 6, t.begin());
                apply = true;
            }
        } else if (startsWith(s, "translate")) {
            s += arguments(s, args, 2, count);
            if (count >= 1) {
                t[4] = args[0];
                t[5] = count >= 2 ? args[1] : 0.0f;
                apply = true;
            }
        } else if (startsWith(s, "scale")) {
            s += arguments(s, args, 2, count);
            if (count >= 1) {
                t[0] = args[0];
                t[3] = count >= 2 ? args[1] : args[0];
                apply = true;
            }
        } else if (startsWith(s, "rotate")) {
            s += arguments(s, args, 3, count);
            if (count >= 1) {
                const float a = args[0] / 180.0f * kPi;
                const float cs = std::cos(a), sn = std::sin(a);
                Xform r = {cs, sn, -sn, cs, 0, 0};
                if (count == 3) {
                    // rotate(a, cx, cy) = translate(cx, cy) rotate(a) translate(-cx, -cy)
                    Xform m = {1, 0, 0, 1, -args[1], -args[2]};
                    multiply(m, r);
                    const Xform back = {1, 0, 0, 1, args[1], args[2]};
                    multiply(m, back);
                    r = m;
                }
                t = r;
                apply = true;
            }
        } else if (startsWith(s, "skewX")) {
            s += arguments(s, args, 1, count);
            if (count == 1) {
                t[2] = std::tan(args[0] / 180.0f * kPi);
                apply = true;
            }
        } else if (startsWith(s, "skewY")) {
            s += arguments(s, args, 1, count);
            if (count == 1) {
                t[1] = std::tan(args[0] / 180.0f * kPi);
                apply = true;
            }
        } else {
            ++s;
            continue;
        }
        if (apply)
            premultiply(xform, t);
    }
}

// --- outlines -------------------------------------------------------------------

bool Reader::addPoint(double x, double y)
{
    // The points of one element count against the limit as they are made,
    // so that one huge path cannot take the memory before it is refused.
    if (m_stopped)
        return false;
    if (m_totalPoints + m_pts.size() / 2 + 1 > m_limits.points) {
        stop("The drawing has more points than can be imported; the rest was left out.");
        return false;
    }
    m_pts.push_back(static_cast<float>(x));
    m_pts.push_back(static_cast<float>(y));
    return true;
}

void Reader::moveTo(double x, double y)
{
    if (!m_pts.empty()) {
        m_pts[m_pts.size() - 2] = static_cast<float>(x);
        m_pts[m_pts.size() - 1] = static_cast<float>(y);
    } else {
        addPoint(x, y);
    }
}

void Reader::lineTo(double x, double y)
{
    if (m_pts.empty())
        return;
    const double px = m_pts[m_pts.size() - 2];
    const double py = m_pts[m_pts.size() - 1];
    const double dx = x - px, dy = y - py;
    addPoint(px + dx / 3.0, py + dy / 3.0);
    addPoint(x - dx / 3.0, y - dy / 3.0);
    addPoint(x, y);
}

void Reader::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    if (m_pts.empty())
        return;
    addPoint(c1x, c1y);
    addPoint(c2x, c2y);
    addPoint(x, y);
}

void Reader::addPath(bool closed)
{
    if (m_pts.size() < 8) // a start and one segment at least
        return;
    if (closed)
        lineTo(m_pts[0], m_pts[1]);
    const std::size_t n = m_pts.size() / 2;
    if (n % 3 != 1) // a segment cut short by the point limit
        return;
    svgPath path;
    path.closed = closed;
    path.pts.resize(m_pts.size());
    const Xform& t = level().xform;
    for (std::size_t i = 0; i < n; ++i)
        applyPoint(path.pts[i * 2], path.pts[i * 2 + 1], m_pts[i * 2], m_pts[i * 2 + 1], t);
    pathBounds(path);
    // Counted now: an element may hold any number of sub-paths.
    m_totalPoints += n;
    m_elementPaths.push_back(std::move(path));
}

void Reader::arcTo(double* cpx, double* cpy, const double* args, bool relative)
{
    // The end points and the conversion are in double: in float, an arc
    // whose end lies a hair from its start (a circle drawn as one arc, or a
    // gap of 0.001 in a view box of 100,000) had its end on its start, or
    // its sweep rounded to nothing, and was lost.
    constexpr double kTwoPi = 6.283185307179586;
    double rx = std::fabs(args[0]);
    double ry = std::fabs(args[1]);
    const double rotx = args[2] / 180.0 * (kTwoPi / 2.0);
    const bool fa = std::fabs(args[3]) > 1e-6;
    const bool fs = std::fabs(args[4]) > 1e-6;
    const double x1 = *cpx, y1 = *cpy;
    const double x2 = relative ? x1 + args[5] : args[5];
    const double y2 = relative ? y1 + args[6] : args[6];
    const auto straight = [&]() {
        lineTo(x2, y2);
        *cpx = x2;
        *cpy = y2;
    };

    // An arc that ends where it starts is no arc (SVG's rule). rsvg takes
    // end points within about 2e-9 of their size as the same (a gap of 1e-7
    // at 90 is no arc, 1e-6 is one; 0.001 at 90,000 is one): any wider gap,
    // however small, is the rest of a turn.
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    const double size = std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)});
    if (std::hypot(dx, dy) <= 2e-9 * size || (dx == 0.0 && dy == 0.0) || rx < 1e-6 || ry < 1e-6) {
        straight(); // nothing to turn around
        return;
    }

    const double sinrx = std::sin(rotx);
    const double cosrx = std::cos(rotx);

    // The endpoint-to-centre conversion of SVG 1.1, implementation notes F.6.5.
    const double x1p = cosrx * dx / 2.0 + sinrx * dy / 2.0;
    const double y1p = -sinrx * dx / 2.0 + cosrx * dy / 2.0;
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double s = 0.0;
    const double sa = std::max(0.0, rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p);
    const double sb = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    if (sb > 0.0)
        s = std::sqrt(sa / sb);
    if (fa == fs)
        s = -s;
    const double cxp = s * rx * y1p / ry;
    const double cyp = s * -ry * x1p / rx;
    const double cx = (x1 + x2) / 2.0 + cosrx * cxp - sinrx * cyp;
    const double cy = (y1 + y2) / 2.0 + sinrx * cxp + cosrx * cyp;

    auto angle = [](double ux, double uy, double vx, double vy) {
        const double lu = std::sqrt(ux * ux + uy * uy);
        const double lv = std::sqrt(vx * vx + vy * vy);
        const double r = (lu > 0 && lv > 0) ? std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0) : 1.0;
        return ((ux * vy < uy * vx) ? -1.0 : 1.0) * std::acos(r);
    };
    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    const double a1 = angle(1.0, 0.0, ux, uy);
    double da = angle(ux, uy, vx, vy);
    if (!fs && da > 0)
        da -= kTwoPi;
    else if (fs && da < 0)
        da += kTwoPi;
    // The large-arc flag asks for the long way round; where the centre's
    // side was lost to rounding (end points a hair apart) the sweep is the
    // rest of the turn, in the sweep flag's direction.
    if (fa && std::fabs(da) < kTwoPi / 2.0)
        da = (fs ? 1.0 : -1.0) * (kTwoPi - std::fabs(da));

    if (!std::isfinite(da) || !std::isfinite(a1) || !std::isfinite(cx) || !std::isfinite(cy)) {
        straight();
        return;
    }

    // One cubic segment per quarter turn (rounded), at least one; a sweep
    // a rounding error short of a half quarter (135 degrees from end
    // points written with six decimals) rounds as the exact one does.
    int arcSegments = static_cast<int>(std::fabs(da) / (kTwoPi / 4.0) + 0.5 + 1e-6);
    arcSegments = std::clamp(arcSegments, 1, 4);
    const double h = da / static_cast<double>(arcSegments) / 2.0;
    double kappa = 0.0;
    if (std::fabs(std::sin(h)) > 1e-12)
        kappa = std::fabs(4.0 / 3.0 * (1.0 - std::cos(h)) / std::sin(h));
    if (da < 0.0)
        kappa = -kappa;

    // The pieces in the arc's own frame, then placed through the frame
    // (rotation and centre) as the path's points are.
    const Xform t = {static_cast<float>(cosrx), static_cast<float>(sinrx), static_cast<float>(-sinrx),
                     static_cast<float>(cosrx), static_cast<float>(cx),    static_cast<float>(cy)};
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    for (int i = 0; i <= arcSegments; ++i) {
        const double a = a1 + da * (static_cast<double>(i) / static_cast<double>(arcSegments));
        const double ca = std::cos(a), sa2 = std::sin(a);
        float x, y, tanx, tany;
        applyPoint(x, y, static_cast<float>(ca * rx), static_cast<float>(sa2 * ry), t);
        applyVector(tanx, tany, static_cast<float>(-sa2 * rx * kappa), static_cast<float>(ca * ry * kappa), t);
        if (i > 0)
            cubicTo(px + ptanx, py + ptany, x - tanx, y - tany, x, y);
        px = x;
        py = y;
        ptanx = tanx;
        ptany = tany;
    }
    *cpx = x2;
    *cpy = y2;
}

void Reader::parsePathData(const char* s)
{
    char cmd = 0;
    double args[10];
    int nargs = 0;
    int rargs = 0;
    double cpx = 0, cpy = 0;        // current point
    double ctrlx = 0, ctrly = 0;    // last control point, for S and T
    double startx = 0, starty = 0;  // where the sub-path began
    char previous = 0;              // the command of the previous segment

    m_elementPaths.clear();
    resetPath();

    auto argumentsOf = [](char c) {
        switch (c) {
        case 'v': case 'V': case 'h': case 'H':
            return 1;
        case 'm': case 'M': case 'l': case 'L': case 't': case 'T':
            return 2;
        case 'q': case 'Q': case 's': case 'S':
            return 4;
        case 'c': case 'C':
            return 6;
        case 'a': case 'A':
            return 7;
        case 'z': case 'Z':
            return 0;
        default:
            return -1;
        }
    };

    while (*s && !m_stopped) {
        while (*s && (isBlank(*s) || *s == ','))
            ++s;
        if (!*s)
            break;
        if (isNumberStart(*s)) {
            double v = 0;
            const char* end = s;
            if ((cmd == 'a' || cmd == 'A') && (nargs == 3 || nargs == 4) && (*s == '0' || *s == '1')) {
                // Arc flags are single digits and may be written together.
                v = *s - '0';
                end = s + 1;
            } else {
                v = readNumberExact(s, &end);
                if (end == s) {
                    ++s; // a lone sign or point
                    continue;
                }
            }
            s = end;
            if (!cmd || rargs <= 0)
                continue; // numbers before a command, or after an unknown letter
            if (nargs < 10)
                args[nargs++] = v;
            if (nargs < rargs)
                continue;
            const bool rel = cmd >= 'a';
            const double ox = rel ? cpx : 0.0, oy = rel ? cpy : 0.0;
            switch (cmd) {
            case 'm':
            case 'M':
                if (!m_pts.empty()) {
                    addPath(false);
                    resetPath();
                }
                cpx = ox + args[0];
                cpy = oy + args[1];
                startx = cpx;
                starty = cpy;
                moveTo(cpx, cpy);
                // Further pairs after a move are lines.
                cmd = rel ? 'l' : 'L';
                rargs = 2;
                break;
            case 'l':
            case 'L':
                cpx = ox + args[0];
                cpy = oy + args[1];
                lineTo(cpx, cpy);
                break;
            case 'h':
            case 'H':
                cpx = ox + args[0];
                lineTo(cpx, cpy);
                break;
            case 'v':
            case 'V':
                cpy = oy + args[0];
                lineTo(cpx, cpy);
                break;
            case 'c':
            case 'C':
                cubicTo(ox + args[0], oy + args[1], ox + args[2], oy + args[3], ox + args[4], oy + args[5]);
                ctrlx = ox + args[2];
                ctrly = oy + args[3];
                cpx = ox + args[4];
                cpy = oy + args[5];
                break;
            case 's':
            case 'S': {
                double c1x = cpx, c1y = cpy;
                if (previous == 'c' || previous == 'C' || previous == 's' || previous == 'S') {
                    c1x = 2 * cpx - ctrlx;
                    c1y = 2 * cpy - ctrly;
                }
                cubicTo(c1x, c1y, ox + args[0], oy + args[1], ox + args[2], oy + args[3]);
                ctrlx = ox + args[0];
                ctrly = oy + args[1];
                cpx = ox + args[2];
                cpy = oy + args[3];
                break;
            }
            case 'q':
            case 'Q': {
                const double qx = ox + args[0], qy = oy + args[1];
                const double x = ox + args[2], y = oy + args[3];
                cubicTo(cpx + kTwoThirds * (qx - cpx), cpy + kTwoThirds * (qy - cpy),
                        x + kTwoThirds * (qx - x), y + kTwoThirds * (qy - y), x, y);
                ctrlx = qx;
                ctrly = qy;
                cpx = x;
                cpy = y;
                break;
            }
            case 't':
            case 'T': {
                double qx = cpx, qy = cpy;
                if (previous == 'q' || previous == 'Q' || previous == 't' || previous == 'T') {
                    qx = 2 * cpx - ctrlx;
                    qy = 2 * cpy - ctrly;
                }
                const double x = ox + args[0], y = oy + args[1];
                cubicTo(cpx + kTwoThirds * (qx - cpx), cpy + kTwoThirds * (qy - cpy),
                        x + kTwoThirds * (qx - x), y + kTwoThirds * (qy - y), x, y);
                ctrlx = qx;
                ctrly = qy;
                cpx = x;
                cpy = y;
                break;
            }
            case 'a':
            case 'A':
                arcTo(&cpx, &cpy, args, rel);
                break;
            default:
                break;
            }
            previous = cmd;
            nargs = 0;
        } else {
            cmd = *s++;
            rargs = argumentsOf(cmd);
            nargs = 0;
            if (rargs < 0) {
                cmd = 0; // not a command: its numbers are ignored
                rargs = 0;
                continue;
            }
            if (cmd == 'z' || cmd == 'Z') {
                if (!m_pts.empty()) {
                    cpx = startx;
                    cpy = starty;
                    addPath(true);
                }
                // A new sub-path starts where the closed one began.
                resetPath();
                moveTo(cpx, cpy);
                previous = cmd;
            }
        }
    }
    addPath(false);
    resetPath();
}

void Reader::addShape()
{
    if (m_elementPaths.empty())
        return;
    // The points were counted as the sub-paths were made; only the shape is new.
    if (!reserveShape(0)) {
        m_elementPaths.clear();
        return;
    }

    const Attributes& a = level();
    svgShape shape;
    if (m_defs)
        shape.id = m_inSymbol ? m_symbolId : a.id;
    else
        shape.id = a.id;

    auto alpha = [](float opacity) {
        return static_cast<svgColor>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f) << 24;
    };
    if (a.fillKind == levelPaintColor) {
        shape.fill.kind = svgPaintColor;
        shape.fill.color = (a.fillColor & 0xffffff) | alpha(a.fillOpacity);
    } else if (a.fillKind == levelPaintGradient) {
        shape.fill = makeGradientPaint(a.fillGradient, a.fillOpacity);
    }
    if (a.strokeKind == levelPaintColor) {
        shape.stroke.kind = svgPaintColor;
        shape.stroke.color = (a.strokeColor & 0xffffff) | alpha(a.strokeOpacity);
    } else if (a.strokeKind == levelPaintGradient) {
        shape.stroke = makeGradientPaint(a.strokeGradient, a.strokeOpacity);
    }
    shape.stroked = a.stroked;
    shape.opacity = a.opacity;
    shape.strokeWidth = a.strokeWidth * std::max(std::fabs(a.xform[0]), std::fabs(a.xform[3]));
    shape.dash1 = a.dash1 * lengthScale(a.xform);
    shape.dash2 = a.dash2 * lengthScale(a.xform);

    // The element's sub-paths, the last one first.
    shape.paths.assign(std::make_move_iterator(m_elementPaths.rbegin()),
                       std::make_move_iterator(m_elementPaths.rend()));
    m_elementPaths.clear();
    bool first = true;
    for (const svgPath& p : shape.paths) {
        unionBounds(shape.bounds, p.bounds, first);
        first = false;
    }

    if (m_defs) {
        if (!shape.id.empty())
            m_definitionsById[shape.id].push_back(m_image->definitions.size());
        m_image->definitions.push_back(std::move(shape));
        m_definitionXforms.push_back(a.idBase);
    } else {
        if (!shape.id.empty())
            m_shapesById[shape.id].push_back(m_image->shapes.size());
        m_image->shapes.push_back(std::move(shape));
        m_shapeXforms.push_back(a.idBase);
    }
}

void Reader::parseRect(const char** attr)
{
    float x = 0, y = 0, w = 0, h = 0, rx = -1, ry = -1;
    parseAttributes(attr, [&](const char* name, const char* value) {
        if (std::strcmp(name, "x") == 0)
            x = toPixels(value, Axis::X);
        else if (std::strcmp(name, "y") == 0)
            y = toPixels(value, Axis::Y);
        else if (std::strcmp(name, "width") == 0)
            w = toPixels(value, Axis::X);
        else if (std::strcmp(name, "height") == 0)
            h = toPixels(value, Axis::Y);
        else if (std::strcmp(name, "rx") == 0)
            rx = std::fabs(toPixels(value, Axis::X));
        else if (std::strcmp(name, "ry") == 0)
            ry = std::fabs(toPixels(value, Axis::Y));
    });
    if (rx < 0 && ry > 0)
        rx = ry;
    if (ry < 0 && rx > 0)
        ry = rx;
    if (rx < 0)
        rx = 0;
    if (ry < 0)
        ry = 0;
    if (rx > w / 2)
        rx = w / 2;
    if (ry > h / 2)
        ry = h / 2;
    if (w == 0 || h == 0)
        return;

    m_elementPaths.clear();
    resetPath();
    if (rx < 0.00001f || ry < 0.0001f) {
        moveTo(x, y);
        lineTo(x + w, y);
        lineTo(x + w, y + h);
        lineTo(x, y + h);
    } else {
        const float k = 1 - kKappa90; // 0.44771522
        moveTo(x + rx, y);
        lineTo(x + w - rx, y);
        cubicTo(x + w - rx * k, y, x + w, y + ry * k, x + w, y + ry);
        lineTo(x + w, y + h - ry);
        cubicTo(x + w, y + h - ry * k, x + w - rx * k, y + h, x + w - rx, y + h);
        lineTo(x + rx, y + h);
        cubicTo(x + rx * k, y + h, x, y + h - ry * k, x, y + h - ry);
        lineTo(x, y + ry);
        cubicTo(x, y + ry * k, x + rx * k, y, x + rx, y);
    }
    finishShape(true);
}

void Reader::parseCircle(const char** attr)
{
    float cx = 0, cy = 0, r = 0;
    parseAttributes(attr, [&](const char* name, const char* value) {
        if (std::strcmp(name, "cx") == 0)
            cx = toPixels(value, Axis::X);
        else if (std::strcmp(name, "cy") == 0)
            cy = toPixels(value, Axis::Y);
        else if (std::strcmp(name, "r") == 0)
            r = std::fabs(toPixels(value, Axis::Other));
    });
    if (!(r > 0.0f))
        return;
    addEllipse(cx, cy, r, r);
}

void Reader::parseEllipse(const char** attr)
{
    float cx = 0, cy = 0, rx = 0, ry = 0;
    parseAttributes(attr, [&](const char* name, const char* value) {
        if (std::strcmp(name, "cx") == 0)
            cx = toPixels(value, Axis::X);
        else if (std::strcmp(name, "cy") == 0)
            cy = toPixels(value, Axis::Y);
        else if (std::strcmp(name, "rx") == 0)
            rx = std::fabs(toPixels(value, Axis::X));
        else if (std::strcmp(name, "ry") == 0)
            ry = std::fabs(toPixels(value, Axis::Y));
    });
    if (!(rx > 0.0f) || !(ry > 0.0f))
        return;
    addEllipse(cx, cy, rx, ry);
}

// A closed ellipse outline of four cubic quarter arcs, made a shape of its own.
void Reader::addEllipse(float cx, float cy, float rx, float ry)
{
    m_elementPaths.clear();
    resetPath();
    moveTo(cx + rx, cy);
    cubicTo(cx + rx, cy + ry * kKappa90, cx + rx * kKappa90, cy + ry, cx, cy + ry);
    cubicTo(cx - rx * kKappa90, cy + ry, cx - rx, cy + ry * kKappa90, cx - rx, cy);
    cubicTo(cx - rx, cy - ry * kKappa90, cx - rx * kKappa90, cy - ry, cx, cy - ry);
    cubicTo(cx + rx * kKappa90, cy - ry, cx + rx, cy - ry * kKappa90, cx + rx, cy);
    finishShape(true);
}

void Reader::parseLine(const char** attr)
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    parseAttributes(attr, [&](const char* name, const char* value) {
        if (std::strcmp(name, "x1") == 0)
            x1 = toPixels(value, Axis::X);
        else if (std::strcmp(name, "y1") == 0)
            y1 = toPixels(value, Axis::Y);
        else if (std::strcmp(name, "x2") == 0)
            x2 = toPixels(value, Axis::X);
        else if (std::strcmp(name, "y2") == 0)
            y2 = toPixels(value, Axis::Y);
    });
    m_elementPaths.clear();
    resetPath();
    moveTo(x1, y1);
    lineTo(x2, y2);
    finishShape(false);
}

void Reader::parsePoly(const char** attr, bool closed)
{
    m_elementPaths.clear();
    resetPath();
    parseAttributes(attr, [&](const char* name, const char* value) {
        if (std::strcmp(name, "points") != 0)
            return;
        resetPath();
        const char* s = value;
        float pair[2];
        int count = 0;
        int pairs = 0;
        while (*s && !m_stopped) {
            if (isNumberStart(*s)) {
                const char* end = s;
                const float v = readNumber(s, &end);
                if (end == s) {
                    ++s;
                    continue;
                }
                s = end;
                pair[count++] = v;
                if (count == 2) {
                    if (pairs++ == 0)
                        moveTo(pair[0], pair[1]);
                    else
                        lineTo(pair[0], pair[1]);
                    count = 0;
                }
            } else {
                ++s;
            }
        }
    });
    finishShape(closed);
}

// Ends the element's outline and turns the element's paths into a shape.
void Reader::finishShape(bool closed)
{
    addPath(closed);
    resetPath();
    addShape();
}

void Reader::parseSVG(const char** attr)
{
    parseAttributes(attr, [&](const char* name, const char* value) {
        if (std::strcmp(name, "width") == 0) {
            m_image->width = toPixels(value, Axis::X);
        } else if (std::strcmp(name, "height") == 0) {
            m_image->height = toPixels(value, Axis::Y);
        } else if (std::strcmp(name, "viewBox") == 0) {
            float v[4];
            int count = 0;
            const char* s = value;
            while (*s && count < 4) {
                while (*s == '%' || *s == ',' || *s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
                    ++s;
                if (!*s)
                    break;
                const char* end = s;
                const float number = readNumber(s, &end);
                if (end == s)
                    break;
                v[count++] = number;
                s = end;
            }
            if (count == 4) {
                m_viewMinX = v[0];
                m_viewMinY = v[1];
                m_viewWidth = v[2];
                m_viewHeight = v[3];
            }
        } else if (std::strcmp(name, "preserveAspectRatio") == 0) {
            if (std::strstr(value, "none")) {
                m_alignKind = 0;
            } else {
                if (std::strstr(value, "xMin"))
                    m_alignX = 0;
                else if (std::strstr(value, "xMid"))
                    m_alignX = 1;
                else if (std::strstr(value, "xMax"))
                    m_alignX = 2;
                // The y part follows the x part: "xMidYMax".
                if (std::strstr(value, "YMin"))
                    m_alignY = 0;
                else if (std::strstr(value, "YMid"))
                    m_alignY = 1;
                else if (std::strstr(value, "YMax"))
                    m_alignY = 2;
                m_alignKind = std::strstr(value, "slice") ? 2 : 1;
            }
        }
    });
}

void Reader::parseGradient(const char** attr, bool radial)
{
    Gradient grad;
    grad.radial = radial;
    if (radial) {
        // SVG's defaults: centre and radius at 50 %.
        grad.coords[0] = grad.coords[1] = grad.coords[2] = 0.5f;
    } else {
        grad.coords[2] = 1.0f; // x2 = 100 %
    }
    for (int i = 0; attr[i]; i += 2) {
        const char* name = attr[i];
        const char* value = attr[i + 1];
        if (std::strcmp(name, "id") == 0) {
            grad.id = value;
        } else if (std::strcmp(name, "style") == 0) {
            parseStyle(value);
        } else if (!parseAttribute(name, value)) {
            const char* end = value;
            if (std::strcmp(name, "gradientUnits") == 0) {
                grad.objectBoundingBox = std::strcmp(value, "objectBoundingBox") == 0;
            } else if (std::strcmp(name, "gradientTransform") == 0) {
                parseTransform(grad.xform, value);
            } else if (std::strcmp(name, "spreadMethod") == 0) {
                if (std::strcmp(value, "pad") == 0)
                    grad.spread = 0;
                else if (std::strcmp(value, "reflect") == 0)
                    grad.spread = 1;
                else if (std::strcmp(value, "repeat") == 0)
                    grad.spread = 2;
            } else if (std::strcmp(name, "xlink:href") == 0) {
                grad.href = value[0] == '#' ? value + 1 : value;
            } else {
                static const char* const linear[] = {"x1", "y1", "x2", "y2"};
                static const char* const radialNames[] = {"cx", "cy", "r", "fx", "fy"};
                const char* const* names = radial ? radialNames : linear;
                const int count = radial ? 5 : 4;
                for (int k = 0; k < count; ++k)
                    if (std::strcmp(name, names[k]) == 0)
                        grad.coords[k] = readNumber(value, &end);
            }
        }
    }
    m_gradientById[grad.id] = m_gradients.size();
    m_gradients.push_back(std::move(grad));
}

void Reader::parseGradientStop(const char** attr)
{
    Attributes& a = level();
    a.stopOffset = 0;
    a.stopColor = 0;
    a.stopOpacity = 1;
    parseAttributes(attr);
    if (m_gradients.empty())
        return;
    Gradient& grad = m_gradients.back();
    if (grad.stops.size() >= kMaxStops)
        return;
    svgGradientStop stop;
    stop.color = (a.stopColor & 0xffffff)
                 | (static_cast<svgColor>(std::clamp(a.stopOpacity, 0.0f, 1.0f) * 255.0f) << 24);
    stop.offset = std::clamp(a.stopOffset, 0.0f, 1.0f);
    const auto at = std::upper_bound(grad.stops.begin(), grad.stops.end(), stop.offset,
                                     [](float o, const svgGradientStop& s) { return o < s.offset; });
    grad.stops.insert(at, stop);
}

svgPaint Reader::makeGradientPaint(const std::string& id, float opacity)
{
    svgPaint paint;
    const auto found = m_gradientById.find(id);
    if (found == m_gradientById.end())
        return paint;
    const Gradient& named = m_gradients[found->second];
    // The stops may come from a gradient named by xlink:href (the usual way
    // drawing programs share one set of stops); the chain is followed a
    // bounded number of steps, so a cycle ends.
    const Gradient* withStops = &named;
    for (int hop = 0; withStops->stops.empty() && !withStops->href.empty() && hop < kMaxGradientHops; ++hop) {
        const auto next = m_gradientById.find(withStops->href);
        if (next == m_gradientById.end())
            break;
        withStops = &m_gradients[next->second];
    }
    if (withStops->stops.empty())
        return paint;
    auto data = std::make_shared<svgGradientData>();
    data->spread = named.spread;
    data->stops = withStops->stops;
    for (svgGradientStop& s : data->stops) {
        const float a = static_cast<float>(s.color >> 24) / 255.0f * std::clamp(opacity, 0.0f, 1.0f);
        s.color = (s.color & 0xffffff) | (static_cast<svgColor>(a * 255.0f) << 24);
    }
    Xform xform = named.xform;
    multiply(xform, level().xform);
    std::copy(xform.begin(), xform.end(), data->xform);
    paint.kind = named.radial ? svgPaintRadialGradient : svgPaintLinearGradient;
    paint.gradient = std::move(data);
    return paint;
}

void Reader::parseUse(const char** attr)
{
    Xform xform = kIdentity;
    float x = 0, y = 0;
    std::string href;
    bool hasHref = false;
    for (int i = 0; attr[i]; i += 2) {
        if (std::strcmp(attr[i], "transform") == 0) {
            parseTransform(xform, attr[i + 1]);
        } else if (std::strcmp(attr[i], "xlink:href") == 0) {
            href = attr[i + 1][0] ? attr[i + 1] + 1 : "";
            hasHref = true;
        } else if (std::strcmp(attr[i], "x") == 0) {
            x = toPixels(attr[i + 1], Axis::X);
        } else if (std::strcmp(attr[i], "y") == 0) {
            y = toPixels(attr[i + 1], Axis::Y);
        }
    }
    // An empty reference names nothing.
    if (!hasHref || href.empty())
        return;

    // x and y place the referenced content inside the use's own transform.
    const Xform shift = {1, 0, 0, 1, x, y};
    premultiply(xform, shift);

    const bool opened = pushLevel();
    premultiply(level().xform, xform);
    const Xform placement = level().xform;

    // A copy undoes the transforms around the referenced element and takes
    // the use's instead, so that groups with transforms around both do not
    // apply twice; the element's own transform stays.
    auto copyShape = [&](const svgShape& from, const Xform& madeUnder) {
        std::size_t points = 0;
        for (const svgPath& p : from.paths)
            points += p.pointCount();
        if (!reserveShape(points))
            return false;
        Xform t = placement;
        Xform inverse;
        if (invert(madeUnder, inverse)) {
            t = inverse;
            multiply(t, placement);
        }
        svgShape copy;
        copy.fill = from.fill; // gradient data is shared, not duplicated
        copy.stroked = from.stroked;
        copy.stroke = from.stroke;
        copy.opacity = from.opacity;
        copy.strokeWidth = from.strokeWidth;
        copy.dash1 = from.dash1 * lengthScale(t);
        copy.dash2 = from.dash2 * lengthScale(t);
        copy.paths = from.paths;
        bool first = true;
        for (svgPath& p : copy.paths) {
            for (std::size_t k = 0; k < p.pointCount(); ++k) {
                const float px = p.pts[k * 2], py = p.pts[k * 2 + 1];
                applyPoint(p.pts[k * 2], p.pts[k * 2 + 1], px, py, t);
            }
            pathBounds(p);
            unionBounds(copy.bounds, p.bounds, first);
            first = false;
        }
        m_image->shapes.push_back(std::move(copy));
        m_shapeXforms.push_back(placement);
        return true;
    };

    // Only shapes made before the use (copies have no id, so the use's own
    // copies are never copied again).
    bool copied = false;
    const auto drawn = m_shapesById.find(href);
    if (drawn != m_shapesById.end()) {
        const std::vector<std::size_t> indices = drawn->second;
        for (const std::size_t i : indices) {
            if (m_stopped)
                break;
            // The list may grow while copying: copy from a stable value.
            const svgShape original = m_image->shapes[i];
            copied = copyShape(original, m_shapeXforms[i]) || copied;
        }
    }
    const auto defined = m_definitionsById.find(href);
    if (!copied && defined != m_definitionsById.end()) {
        for (const std::size_t i : defined->second) {
            if (m_stopped)
                break;
            copyShape(m_image->definitions[i], m_definitionXforms[i]);
        }
    }
    if (opened)
        popLevel();
}

// --- units and view box ------------------------------------------------------

void Reader::scaleToViewBox()
{
    svgImage& image = *m_image;
    if (image.shapes.empty())
        return;
    float bounds[4] = {0, 0, 0, 0};
    bool first = true;
    for (const svgShape& s : image.shapes) {
        unionBounds(bounds, s.bounds, first);
        first = false;
    }

    float viewWidth = m_viewWidth;
    if (viewWidth == 0)
        viewWidth = image.width > 0 ? image.width : bounds[2];
    float viewHeight = m_viewHeight;
    if (viewHeight == 0)
        viewHeight = image.height > 0 ? image.height : bounds[3];
    if (image.width == 0)
        image.width = viewWidth;
    if (image.height == 0)
        image.height = viewHeight;

    float tx = -m_viewMinX;
    float ty = -m_viewMinY;
    float sx = viewWidth > 0 ? image.width / viewWidth : 0.0f;
    float sy = viewHeight > 0 ? image.height / viewHeight : 0.0f;

    auto offset = [](float content, float container, int align) {
        switch (align) {
        case 1:
            return (container - content) * 0.5f;
        case 2:
            return container - content;
        default:
            return 0.0f;
        }
    };
    if (m_alignKind == 1 || m_alignKind == 2) {
        const float s = m_alignKind == 1 ? std::min(sx, sy) : std::max(sx, sy);
        sx = sy = s;
        if (s != 0) {
            tx += offset(viewWidth * s, image.width, m_alignX) / s;
            ty += offset(viewHeight * s, image.height, m_alignY) / s;
        }
    }

    // One unit of the result in pixels at the dpi.
    float unit = 1.0f;
    if (m_units == "pt")
        unit = m_dpi / 72.0f;
    else if (m_units == "pc")
        unit = m_dpi / 6.0f;
    else if (m_units == "mm")
        unit = m_dpi / 25.4f;
    else if (m_units == "cm")
        unit = m_dpi / 2.54f;
    else if (m_units == "in")
        unit = m_dpi;
    sx /= unit;
    sy /= unit;

    const float lengths = std::sqrt(std::fabs(sx * sy));
    for (svgShape& s : image.shapes) {
        s.dash1 *= lengths;
        s.dash2 *= lengths;
        s.bounds[0] = (s.bounds[0] + tx) * sx;
        s.bounds[1] = (s.bounds[1] + ty) * sy;
        s.bounds[2] = (s.bounds[2] + tx) * sx;
        s.bounds[3] = (s.bounds[3] + ty) * sy;
        for (svgPath& p : s.paths) {
            for (std::size_t k = 0; k < p.pointCount(); ++k) {
                p.pts[k * 2] = (p.pts[k * 2] + tx) * sx;
                p.pts[k * 2 + 1] = (p.pts[k * 2 + 1] + ty) * sy;
            }
            p.bounds[0] = (p.bounds[0] + tx) * sx;
            p.bounds[1] = (p.bounds[1] + ty) * sy;
            p.bounds[2] = (p.bounds[2] + tx) * sx;
            p.bounds[3] = (p.bounds[3] + ty) * sy;
        }
    }
}

} // namespace

std::unique_ptr<svgImage> svgReader::parse(char* text, std::string_view units, float dpi)
{
    return parse(text, units, dpi, Limits());
}

std::unique_ptr<svgImage> svgReader::parse(char* text, std::string_view units, float dpi, const Limits& limits)
{
    Reader reader(units, dpi, limits);
    if (text) {
        reader.reserveFor(text);
        reader.parseXML(text);
    }
    reader.scaleToViewBox();
    return reader.takeImage();
}

} // namespace trv

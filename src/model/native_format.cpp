#include "model/native_format.h"

#include "model/number_text.h"
#include "model/path.h"
#include "model/xml_stream.h"

#include <wx/xml/xml.h>

#include <charconv>
#include <cmath>
#include <string>

namespace trv::native {

namespace {

// Longest text a number, point, range or colour can take in a sound file:
// a range of four "%f" values of the largest double (309 digits each; a
// path never measured holds one).
constexpr std::size_t kTextBuffer = 1400;

// Six decimals (12.500000) where they give the value back exactly; else the
// fewest decimals that do, so that a document reads back to the bit: an
// outline off by less than 0.000001 mm can start its cut elsewhere, and a
// tile border moved by as little cuts pen-ups across it.
void appendDouble(std::string& out, double value)
{
    appendDocumentNumber(out, value);
}

std::string_view trim(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// Calls field(token) for each ";"-separated token (an empty token between
// two ";" counts); false when there are more than maxFields or one fails.
template <typename Field>
bool forEachField(std::string_view text, int maxFields, Field field)
{
    int n = 0;
    for (;;) {
        const std::size_t cut = text.find(';');
        if (++n > maxFields)
            return false;
        if (!field(n - 1, text.substr(0, cut)))
            return false;
        if (cut == std::string_view::npos)
            return true;
        text.remove_prefix(cut + 1);
    }
}

template <typename T, typename Parse>
bool readVia(const wxString& text, T& out, Parse parse)
{
    char buf[kTextBuffer];
    if (!toAscii(text, buf, sizeof buf))
        return false;
    const auto v = parse(std::string_view(buf));
    if (!v)
        return false;
    out = *v;
    return true;
}

} // namespace

std::string formatDouble(double value)
{
    std::string s;
    appendDouble(s, value);
    return s;
}

std::string formatInteger(std::int64_t value)
{
    return std::to_string(value);
}

std::string formatUnsigned(std::uint64_t value)
{
    return std::to_string(value);
}

std::string formatRange(const tvRange& r)
{
    std::string s;
    appendDouble(s, r.min.x);
    s += ';';
    appendDouble(s, r.max.x);
    s += ';';
    appendDouble(s, r.min.y);
    s += ';';
    appendDouble(s, r.max.y);
    return s;
}

std::string formatPoint(const tvPoint& p)
{
    std::string s;
    appendDouble(s, p.x);
    s += ';';
    appendDouble(s, p.y);
    return s;
}

std::string formatColor(const CMYK_color& c)
{
    return std::to_string(c.set ? 1 : 0) + ';' + std::to_string(c.c) + ';' + std::to_string(c.m) + ';'
           + std::to_string(c.y) + ';' + std::to_string(c.k);
}

std::string formatMask(const UInt256& value)
{
    return toDecimalString(value);
}

bool toAscii(const wxString& text, char* buf, std::size_t size)
{
    if (text.length() >= size)
        return false;
    std::size_t n = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar ch = *it;
        if (!ch.IsAscii() || ch.GetValue() == 0)
            return false;
        buf[n++] = static_cast<char>(ch.GetValue());
    }
    buf[n] = '\0';
    return true;
}

bool plainAscii(std::string_view text)
{
    if (text.size() >= kTextBuffer)
        return false;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == 0 || byte >= 0x80) // a byte of a multi-byte character is never part of a number
            return false;
    }
    return true;
}

std::optional<double> parseDouble(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return 0.0;
    if (text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.size() >= kTextBuffer)
        return std::nullopt;
    // One decimal separator, either kind; nothing but a plain number
    // (from_chars also knows "nan" and "inf", which the check below refuses).
    char buf[kTextBuffer];
    std::size_t separators = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == ',' || ch == '.') {
            ch = '.';
            ++separators;
        }
        buf[i] = ch;
    }
    if (separators > 1)
        return std::nullopt;
    double value = 0.0;
    const auto res = std::from_chars(buf, buf + text.size(), value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != buf + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return 0;
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseLevel(std::string_view text)
{
    const std::optional<double> v = parseDouble(text);
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!v || !(*v >= -kLimit && *v < kLimit))
        return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

namespace {

// n ";"-separated numbers into v (missing ones stay 0).
bool parseNumbers(std::string_view text, double* v, int n)
{
    return forEachField(text, n, [&](int i, std::string_view t) {
        const auto d = parseDouble(t);
        if (d)
            v[i] = *d;
        return d.has_value();
    });
}

} // namespace

std::optional<tvRange> parseRange(std::string_view text)
{
    double v[4] = {0, 0, 0, 0};
    if (!parseNumbers(text, v, 4))
        return std::nullopt;
    return tvRange(tvPoint(v[0], v[2]), tvPoint(v[1], v[3]));
}

std::optional<tvPoint> parsePoint(std::string_view text)
{
    double v[2] = {0, 0};
    if (!parseNumbers(text, v, 2))
        return std::nullopt;
    return tvPoint(v[0], v[1]);
}

std::optional<CMYK_color> parseColor(std::string_view text)
{
    std::int64_t v[5] = {0, 0, 0, 0, 0};
    const bool ok = forEachField(text, 5, [&](int i, std::string_view t) {
        const auto n = parseInteger(t);
        if (n)
            v[i] = *n;
        return n.has_value();
    });
    if (!ok)
        return std::nullopt;
    CMYK_color c(v[1], v[2], v[3], v[4], v[0] != 0, false);
    return c;
}

std::optional<UInt256> parseMask(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return UInt256(0);
    return parseUInt256(text);
}

bool readDouble(const wxString& text, double& out)
{
    return readVia(text, out, parseDouble);
}

bool readInteger(const wxString& text, std::int64_t& out)
{
    return readVia(text, out, parseInteger);
}

bool readLevel(const wxString& text, std::int64_t& out)
{
    return readVia(text, out, parseLevel);
}

bool readRange(const wxString& text, tvRange& out)
{
    return readVia(text, out, parseRange);
}

bool readPoint(const wxString& text, tvPoint& out)
{
    return readVia(text, out, parsePoint);
}

bool readColor(const wxString& text, CMYK_color& out)
{
    return readVia(text, out, parseColor);
}

bool readMask(const wxString& text, UInt256& out)
{
    return readVia(text, out, parseMask);
}

} // namespace trv::native

namespace trv {

namespace {

// Builds toolkit nodes from the calls the stream writer takes.
class NodeOut {
public:
    void start(std::string_view name) { m_builder.begin(wxXML_ELEMENT_NODE, name, XmlAttributes(), -1); }
    void attribute(std::string_view name, std::string_view value)
    {
        m_builder.attribute(name, wxString::FromUTF8(value.data(), value.size()));
    }
    void textAttribute(std::string_view name, const wxString& value) { m_builder.attribute(name, value); }
    void end() { m_builder.end(); }
    // The element built, the caller's.
    wxXmlNode* take()
    {
        wxXmlNode* holder = m_builder.take();
        wxXmlNode* element = holder->GetChildren();
        holder->RemoveChild(element);
        freeXmlNodes(holder);
        return element;
    }

private:
    XmlNodeBuilder m_builder;
};

} // namespace

template <typename Out>
void cPath::emitXML(Out& out) const
{
    out.start("Path");
    out.attribute("id", native::formatUnsigned(id));
    out.attribute("status", native::formatUnsigned(status));
    out.attribute("fill", native::formatColor(fill));
    out.attribute("stroke", native::formatColor(stroke));
    out.attribute("range", native::formatRange(range));
    out.attribute("glevel", native::formatInteger(groupLevel));
    out.attribute("clevel", native::formatInteger(combineLevel));
    // The dash lengths (mm) of a dashed path; a reader that does not know
    // them passes them over.
    if (status & PathDashed) {
        out.attribute("dashdown", native::formatDouble(dashedDownLength));
        out.attribute("dashup", native::formatDouble(dashedUpLength));
    }
    if (attributes) {
        const pathAttribute& a = *attributes;
        out.attribute("attrib_force", native::formatInteger(a.getForce()));
        out.attribute("attrib_speed", native::formatInteger(a.getSpeed()));
        out.attribute("attrib_numlaps", native::formatInteger(a.getNumLaps()));
        out.textAttribute("attrib_toolpreset", a.getToolPreset());
        out.attribute("attrib_pen", native::formatInteger(a.getPen()));
        out.attribute("attrib_pounceup", native::formatDouble(a.getPounceUp()));
        out.attribute("attrib_pouncedown", native::formatDouble(a.getPounceDown()));
        out.attribute("attrib_pause", native::formatInteger(a.getPause()));
        // Written after the eight attributes every reader knows.
        out.attribute("attrib_upspeed", native::formatInteger(a.getUpSpeed()));
        out.attribute("attrib_engraving", native::formatInteger(a.getUseEngraving()));
        out.attribute("attrib_engravingafterdown", native::formatInteger(a.getEngravingAfterDownTime()));
        out.attribute("attrib_engravingbeforeup", native::formatInteger(a.getEngravingBeforeUpTime()));
    }
    out.start("Nodes");
    for (const cNode& n : nodes) {
        out.start("Node");
        out.attribute("status", native::formatInteger(n.getStatus()));
        out.attribute("point", native::formatPoint(n.getPoint()));
        // Move and line nodes keep no control points: both are the end point.
        out.attribute("bez1", native::formatPoint(n.getBez1()));
        out.attribute("bez2", native::formatPoint(n.getBez2()));
        out.end();
    }
    out.end();
}

wxXmlNode* cPath::exportToXML() const
{
    NodeOut out;
    emitXML(out);
    out.end();
    return out.take();
}

void cPath::writeXML(XmlStreamWriter& out, const std::vector<const wxXmlNode*>& extra) const
{
    emitXML(out);
    for (const wxXmlNode* n : extra)
        out.node(n);
    out.end();
}

} // namespace trv

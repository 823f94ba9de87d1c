// EPS export: the whole drawing as an Encapsulated PostScript file in the
// dialect of Illustrator 3 and 5 documents. The numbers are the design's own
// millimetres as stored (no conversion to points, no document transform) and
// the prolog is empty, so the file is meant for readers of that dialect
// rather than for a PostScript interpreter. See the block "EPS export" in
// trelvic.h for the contract.

#include "document/trelvic.h"
#include "model/atomic_file.h"

#include <wx/log.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace trv {

namespace {

const char* const kEol = "\r\n";

// printf "%.4f" with a point, whatever the locale.
void appendFixed(std::string& out, double value)
{
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (res.ec == std::errc())
        out.append(buffer, res.ptr);
    else
        out += "0.0000"; // only a value beyond 1e58 mm gets here
}

void appendNumbers(std::string& out, std::initializer_list<double> values, const char* op)
{
    for (double v : values) {
        appendFixed(out, v);
        out += ' ';
    }
    out += op;
    out += kEol;
}

// A box number: the floor or ceiling truncated to an int; a value no int
// holds (NaN, beyond the int range) is clamped instead of overflowing.
int boxNumber(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

std::string boxNumbers(const tvRange& r)
{
    return std::to_string(boxNumber(std::floor(r.min.x))) + ' ' + std::to_string(boxNumber(std::floor(r.min.y)))
           + ' ' + std::to_string(boxNumber(std::ceil(r.max.x))) + ' '
           + std::to_string(boxNumber(std::ceil(r.max.y)));
}

// The colour's red, green and blue (in c, m, y) as C, M, Y, K, each in
// single precision as the dialect's readers have always been given them.
// There is no division by 1 - K.
void appendColor(std::string& out, const CMYK_color& colour, const char* op)
{
    const double r = static_cast<float>(colour.c) / 255.0f;
    const double g = static_cast<float>(colour.m) / 255.0f;
    const double b = static_cast<float>(colour.y) / 255.0f;
    const double c0 = 1.0 - r;
    const double m0 = 1.0 - g;
    const double y0 = 1.0 - b;
    const double k = std::min({c0, m0, y0});
    auto unit = [](double v) { return static_cast<double>(static_cast<float>(std::clamp(v, 0.0, 1.0))); };
    appendNumbers(out, {unit(c0 - k), unit(m0 - k), unit(y0 - k), unit(k)}, op);
}

bool sameComponents(const CMYK_color& a, const CMYK_color& b)
{
    return a.c == b.c && a.m == b.m && a.y == b.y && a.k == b.k;
}

} // namespace

std::string cTrelvic::formatEPS()
{
    std::string out;
    auto line = [&out](const char* text) {
        out += text;
        out += kEol;
    };
    const std::string box = boxNumbers(imageRange);

    line("%!PS-Adobe-3.0 EPSF-3.0");
    line("%%Creator: Trelvic Pro 2");
    out += "%%BoundingBox:" + box + kEol;
    line("%%DocumentProcessColors: Cyan Magenta Yellow Black");
    line("%AI3_ColorUsage: Color");
    out += "%AI3_TemplateBox:" + box + kEol;
    for (const char* text : {"%AI3_DocumentPreview: None", "%AI5_NumLayers: 1", "%AI5_FileFormat 2.0",
                             "%%EndComments", "%%BeginProlog", "%%EndProlog", "%%BeginSetup", "%%EndSetup",
                             "%AI5_BeginLayer", "1 1 1 1 0 0 0 0 0 0 Lb", "(Layer 1) Ln"})
        line(text);

    CMYK_color lastFill(0, 0, 0, 0, true);
    CMYK_color lastStroke(0, 0, 0, 0, false);
    bool compound = false;
    for (const cPath& path : imagePaths) {
        const CMYK_color fill = path.getFill();
        const CMYK_color stroke = path.getStroke();
        if (fill.set && !sameComponents(fill, lastFill)) {
            appendColor(out, fill, "k");
            lastFill = fill;
        }
        if (stroke.set && !sameComponents(stroke, lastStroke)) {
            appendColor(out, stroke, "K");
            lastStroke = stroke;
        }
        const bool combined = path.isStatus(PathCombined);
        if (combined && !compound)
            line("*u");
        else if (!combined && compound)
            line("*U");
        compound = combined;

        for (const cNode& n : path.getNodes()) {
            const tvPoint p = n.getPoint();
            if (n.isMove()) {
                appendNumbers(out, {p.x, p.y}, "m");
            } else if (n.isLine()) {
                appendNumbers(out, {p.x, p.y}, "l");
            } else if (n.isCurve()) {
                const tvPoint b1 = n.getBez1();
                const tvPoint b2 = n.getBez2();
                appendNumbers(out, {b1.x, b1.y, b2.x, b2.y, p.x, p.y}, "c");
            }
        }
        line(path.isStatus(PathOpen) || stroke.set ? "s" : "f");
    }
    if (compound)
        line("*U");

    for (const char* text :
         {"%AI5_EndLayer--", "%%PageTrailer", "gsave annotatepage grestore showpage", "%%Trailer", "%%EOF"})
        line(text);
    return out;
}

bool cTrelvic::exportEPS(const wxString& path)
{
    wxString why;
    const std::string text = formatEPS();
    if (replaceFile(path, text.data(), text.size(), why))
        return true;
    wxLogWarning("The EPS file %s was not written: %s.", path, why);
    return false;
}

} // namespace trv

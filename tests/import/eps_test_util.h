#pragma once
// Shared helpers of the PostScript interpreter tests: run a text through
// cEPSParser as if it were a file, and write paths in a compact form whose
// coordinates are PostScript points again (mm × 72 / 25.4, 3 decimals).

#include "import/eps_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace trv::test {

// A temporary stdio stream holding bytes, positioned at the start.
inline std::FILE* memoryFile(const std::string& bytes)
{
    std::FILE* f = std::tmpfile();
    if (!f)
        return nullptr;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

struct PSRun {
    cEPSParser parser;
    tvList<cPath> paths;
    bool ok = false;

    // name chooses the operator table: *.eps / *.ps Table A, others Table B.
    explicit PSRun(const std::string& text, const wxString& name = "test.eps",
                   const std::function<void(cEPSParser&)>& setup = {})
    {
        parser.setParsePath(name);
        if (setup)
            setup(parser);
        std::FILE* f = memoryFile(text);
        EXPECT_NE(f, nullptr);
        if (!f)
            return;
        ok = parser.interpret(f, paths);
        std::fclose(f);
    }

    const cPath& path(std::size_t i) const
    {
        auto it = paths.begin();
        std::advance(it, static_cast<long>(i));
        return *it;
    }
};

inline std::string pt(double mm)
{
    double v = std::round(mm / cEPSParser::kPointToMM * 1000.0) / 1000.0;
    if (v == 0)
        v = 0; // no "-0"
    std::ostringstream s;
    s << v;
    return s.str();
}

// "m 0 0 l 72 0 c 1 2 3 4 5 6" — node kinds and points in PostScript points.
inline std::string nodes(const cPath& p)
{
    std::string out;
    for (const cNode& n : p.getNodes()) {
        if (!out.empty())
            out += ' ';
        if (n.isCurve())
            out += "c " + pt(n.getBez1().x) + ' ' + pt(n.getBez1().y) + ' ' + pt(n.getBez2().x) + ' '
                   + pt(n.getBez2().y) + ' ';
        else
            out += n.isMove() ? "m " : "l ";
        out += pt(n.getPoint().x) + ' ' + pt(n.getPoint().y);
    }
    return out;
}

inline std::string color(const CMYK_color& c)
{
    if (!c.set)
        return "-";
    return std::to_string(c.c) + ',' + std::to_string(c.m) + ',' + std::to_string(c.y)
           + (c.contour ? "/contour" : "");
}

// Fill, stroke, combine level and dash (points) of a path.
inline std::string attributes(const cPath& p)
{
    std::string out = "fill " + color(p.getFill()) + " stroke " + color(p.getStroke());
    if (p.isStatus(PathCombined))
        out += " combined " + std::to_string(p.getCombineLevel());
    if (p.isStatus(PathDashed))
        out += " dash " + pt(p.getDashedDownLength()) + '/' + pt(p.getDashedUpLength());
    return out;
}

// One line per path: its attributes and nodes.
inline std::string dump(const tvList<cPath>& paths)
{
    std::string out;
    for (const cPath& p : paths)
        out += attributes(p) + " : " + nodes(p) + '\n';
    return out;
}

inline bool allFinite(const tvList<cPath>& paths)
{
    for (const cPath& p : paths)
        for (const cNode& n : p.getNodes())
            for (const tvPoint& q : {n.getPoint(), n.getBez1(), n.getBez2()})
                if (!std::isfinite(q.x) || !std::isfinite(q.y))
                    return false;
    return true;
}

} // namespace trv::test

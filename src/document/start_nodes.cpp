// Start-node optimisation: closed paths of a cut start at their lowest node,
// inner paths at their highest, so that the knife enters and closes every
// outline at a predictable place; and two small distance functions. See the
// block "Start nodes" in trelvic.h for the contract.

#include "document/trelvic.h"

#include <wx/log.h>

#include <cmath>
#include <cstddef>

namespace trv {

void cTrelvic::OptimizeNodeOrder(tvList<cPath>& paths, bool /*hasBladeOffset*/)
{
    const bool logging = wxLog::IsLevelEnabled(wxLOG_Message, wxASCII_STR(wxLOG_COMPONENT));
    for (cPath& path : paths) {
        if (path.isStatus(PathTightRange | PathOpen) || path.getNodes().empty())
            continue;
        const bool inner = path.isStatus(PathInner);

        // Heights are compared exactly: each is computed once, and strict
        // comparisons keep the earliest of equal extremes. A NaN height never
        // wins; a path with nothing but NaN heights keeps its start.
        double bottom = std::nan("");
        double top = std::nan("");
        std::size_t bottomIndex = 0;
        std::size_t topIndex = 0;
        std::size_t index = 0;
        for (const cNode& n : path.getNodes()) {
            const double v = getImageRelativeY(getNodePoint(n).y);
            if (v < bottom || (std::isnan(bottom) && !std::isnan(v))) {
                bottom = v;
                bottomIndex = index;
            }
            if (v > top || (std::isnan(top) && !std::isnan(v))) {
                top = v;
                topIndex = index;
            }
            if (logging)
                wxLogMessage("Pv: %f , Botvalue: %f , Topbalue: %f , min: %f", v, bottom, top, imageRange.min.y);
            ++index;
        }
        if (std::isnan(bottom))
            continue;

        const std::size_t start = inner ? topIndex : bottomIndex;
        if (!inner && logging)
            wxLogMessage("Accepted Botvalue: %f, min: %f", bottom, imageRange.min.y);
        for (std::size_t i = 0; i < start; ++i)
            path.rotateNodes();
    }
}

double cTrelvic::getDistance(double a, double b)
{
    const double square = (b - a) * (b - a);
    return square > 0 ? std::sqrt(square) : 0.0;
}

double cTrelvic::getPointDistance(const tvPoint& p, const tvPoint& q)
{
    const double square = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
    return square > 0 ? std::sqrt(square) : 0.0;
}

} // namespace trv

#include "document/path_zones.h"

#include "document/selection.h"
#include "document/trelvic.h"
#include "model/path.h"
#include "model/range.h"

namespace trv {

void collectPathsInRange(cTrelvic& doc, bool mark, const tvRange& zone)
{
    const auto round2 = [](const tvRange& r) {
        return tvRange(tvPoint(tvRange::round(r.min.x, 2), tvRange::round(r.min.y, 2)),
                       tvPoint(tvRange::round(r.max.x, 2), tvRange::round(r.max.y, 2)));
    };
    const tvRange rounded = round2(zone);
    const auto visit = [&](cPath& p) {
        if (p.getNodes().empty() || !doc.getPathRange(p).unionRange(rounded))
            return;
        if (mark)
            p.getStatus() |= PathAuxiliary;
        else
            p.getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
    };
    for (cPath& p : doc.getImagePaths())
        visit(p);
    if (cSelection* selection = doc.getSelection())
        for (cPath& m : selection->getRegmarks())
            visit(m);
}

} // namespace trv

#include "document/path_zones.h"

#include "document/selection.h"
#include "document/trelvic.h"
#include "model/path.h"
#include "model/path_marks.h"
#include "model/range.h"

#include <algorithm>

namespace trv {

void collectPathsInRange(cTrelvic& doc, bool mark, const tvRange& zone, cPathMarks* record)
{
    collectPathsInRanges(doc, mark, {zone}, record);
}

void collectPathsInRanges(cTrelvic& doc, bool mark, const std::vector<tvRange>& zones, cPathMarks* record)
{
    std::vector<tvRange> rounded;
    rounded.reserve(zones.size());
    for (const tvRange& z : zones)
        rounded.emplace_back(tvPoint(tvRange::round(z.min.x, 2), tvRange::round(z.min.y, 2)),
                             tvPoint(tvRange::round(z.max.x, 2), tvRange::round(z.max.y, 2)));
    const auto visit = [&](cPath& p) {
        if (p.getNodes().empty())
            return;
        const tvRange range = doc.getPathRange(p);
        if (std::none_of(rounded.begin(), rounded.end(), [&](const tvRange& z) { return range.unionRange(z); }))
            return;
        if (record) {
            if (mark)
                record->mark(p);
            else
                record->unmark(p);
        } else if (mark) {
            p.getStatus() |= PathAuxiliary;
        } else {
            p.getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
        }
    };
    for (cPath& p : doc.getImagePaths())
        visit(p);
    if (cSelection* selection = doc.getSelection())
        for (cPath& m : selection->getRegmarks())
            visit(m);
}

} // namespace trv

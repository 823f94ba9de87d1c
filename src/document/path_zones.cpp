#include "document/path_zones.h"

#include "document/selection.h"
#include "document/trelvic.h"
#include "model/path.h"
#include "model/path_marks.h"
#include "model/range.h"

namespace trv {

void collectPathsInRange(cTrelvic& doc, bool mark, const tvRange& zone, cPathMarks* record)
{
    const tvRange rounded(tvPoint(tvRange::round(zone.min.x, 2), tvRange::round(zone.min.y, 2)),
                          tvPoint(tvRange::round(zone.max.x, 2), tvRange::round(zone.max.y, 2)));
    const auto visit = [&](cPath& p) {
        if (p.getNodes().empty() || !doc.getPathRange(p).unionRange(rounded))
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

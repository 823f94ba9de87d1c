#pragma once
// Marking the paths that lie in a zone of the design (the printed mark
// strips along the edges of a print, the squares at its corners):
// PathAuxiliary keeps a path out of every cut. Main thread only.

#include "model/range.h"

#include <vector>

namespace trv {

class cPathMarks;
class cTrelvic;

// Sets (mark) or clears PathAuxiliary on every image path and then every
// registration mark whose range overlaps zone (borders count; both ranges
// rounded to two decimals); the others keep their bit.
//
// With a record the bit is set only where it was clear and those paths are
// remembered, and clearing clears only paths the record holds: what an
// operation took out of the cut it gives back exactly, and the user's own
// "do not cut" paths keep their bit. Without one, every overlapping path's
// bit is set or cleared.
void collectPathsInRange(cTrelvic& doc, bool mark, const tvRange& zone, cPathMarks* record = nullptr);
// The same for several zones in one walk (each path's range is measured
// once): what overlaps any of them.
void collectPathsInRanges(cTrelvic& doc, bool mark, const std::vector<tvRange>& zones, cPathMarks* record = nullptr);

} // namespace trv

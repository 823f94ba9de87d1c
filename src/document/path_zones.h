#pragma once
// Marking the paths that lie in a zone of the design (the printed crop-mark
// strips along the edges of a print): PathAuxiliary keeps a path out of
// every cut. Main thread only.

namespace trv {

class cTrelvic;
struct tvRange;

// Sets (mark) or clears PathAuxiliary on every image path and then every
// registration mark whose range overlaps zone (borders count; both ranges
// rounded to two decimals); the others keep their bit.
void collectPathsInRange(cTrelvic& doc, bool mark, const tvRange& zone);

} // namespace trv

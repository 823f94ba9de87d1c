#pragma once
// The question a registration run asks before its first head move or mark
// command: whether its job cuts a path at all in the tiles it will cut.

#include "model/range.h"

#include <list>

namespace trv {

class cCut;

// Whether the job (its registration mode set) cuts a path in any of `tiles`
// (design mm, the tiles the run cuts one after the other). They stand as
// the job's layer's free tiles while it counts (cCut::mayStartJob); the free
// tiles are put back as they were. False, the user told why, when the run
// must not start. Main thread.
bool mayStartJobIn(cCut& job, const std::list<tvRange>& tiles);

} // namespace trv

#pragma once
// What the job frame does beyond the document's image coordinates.
#include "cut/cut.h"

namespace trv {

// Whether the job frame turns the design over in y, about the middle of
// the output range: a cutter without Rotate90 runs its y axis the other
// way. A job that cuts on measured registration marks keeps design +y as
// the head's +y, as the marks were measured; a job without its matrix
// takes the paths as they stand.
inline bool jobFrameFlipsY(const cCut& job)
{
    return job.isMatrix() && !job.isRotate90() && !job.getZOLP().appliesMeasuredTransform();
}

} // namespace trv

#pragma once
// trv::previewPoint: one simulated head move of a cutting job, as the cut
// preview draws it. The point is where the driver placed the move, in
// millimetres on the media (device rounding, origin and tool offset already
// applied); its flags say how the head got there: kPreviewMove (0) with the
// tool up, kPreviewCut (1) cutting. The colour is the one being cut at the
// time (all zero for frames), so that the preview can draw each colour in
// its own pen.
//
// A plain value, copied into the preview's list; a new one is all zero.

#include "model/cmyk_color.h"
#include "model/point.h"

#include <cstdint>

namespace trv {

struct previewPoint {
    static constexpr std::int64_t kPreviewMove = 0;
    static constexpr std::int64_t kPreviewCut = 1;

    tvPoint point;
    CMYK_color color;

    bool isCut() const { return point.flags == kPreviewCut; }
};

} // namespace trv

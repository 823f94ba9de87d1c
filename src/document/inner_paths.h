#pragma once
// The inner-path rule for a set of paths already known to be active, for
// callers that know them without walking the whole design (the preparation
// after loading, once per colour). cTrelvic::markInnerPaths is this rule
// with the active image paths.

#include "model/path.h"

#include <utility>
#include <vector>

namespace trv {

// active: the active image paths with their places in the image path list,
// in list order. Sets or clears bit 0x1 (inner) of each closed one of them
// (only of those marked in askedOnly when given; its size is active's);
// counts crossings with all of them.
void markInnerAmong(const std::vector<std::pair<cPath*, int>>& active, const std::vector<char>* askedOnly = nullptr);

} // namespace trv

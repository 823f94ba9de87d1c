#include "model/path_attribute.h"

namespace trv {

bool pathAttribute::hasEqualCutSettings(const pathAttribute& other) const
{
    return force == other.force && numLaps == other.numLaps && pen == other.pen
        && pounceDown == other.pounceDown && pounceUp == other.pounceUp
        && speed == other.speed && toolPreset == other.toolPreset;
}

} // namespace trv

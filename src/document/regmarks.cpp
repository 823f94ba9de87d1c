// Registration-mark masks of the layers: the bit of a mark, the marks used
// on every layer (recorded once for layers made later), and moving the bits
// down when a mark leaves the list. See the block "Registration-mark masks"
// in trelvic.h for the contracts.

#include "document/trelvic.h"

#include <algorithm>

namespace trv {

namespace {

constexpr std::size_t kMaskBits = 256;

// Bits lo .. hi - 1 set (hi at most kMaskBits).
UInt256 bitSpan(std::size_t lo, std::size_t hi)
{
    const UInt256 all = ~UInt256(0);
    if (lo >= hi)
        return 0;
    const UInt256 below = hi >= kMaskBits ? all : (UInt256(1) << static_cast<unsigned>(hi)) - 1;
    const UInt256 under = (UInt256(1) << static_cast<unsigned>(lo)) - 1;
    return below & ~under;
}

// Bit j takes bit j + 1 for j = index .. count - 1; the others stay.
UInt256 withBitRemoved(const UInt256& mask, std::size_t index, std::size_t count)
{
    const UInt256 span = bitSpan(index, std::min(count, kMaskBits));
    return (mask & ~span) | ((mask >> 1) & span);
}

} // namespace

UInt256 cTrelvic::regmarkBit(std::size_t index)
{
    return index < kMaskBits ? UInt256(1) << static_cast<unsigned>(index) : UInt256(0);
}

bool cTrelvic::isRegmarkBitSet(const UInt256& mask, std::size_t index)
{
    const UInt256 bit = regmarkBit(index);
    return bit != 0 && (mask & bit) == bit;
}

void cTrelvic::setRegmarkBitAllLayers(std::size_t index, bool used)
{
    const UInt256 bit = regmarkBit(index);
    auto apply = [&](const UInt256& mask) -> UInt256 { return used ? (mask | bit) : (mask & ~bit); };
    for (_layer& layer : layers)
        layer.setRegmark(apply(layer.getRegmark()));
    regmarkAllLayers = apply(regmarkAllLayers);
}

void cTrelvic::removeRegmarkBit(std::size_t index, std::size_t count)
{
    // Every layer's mask points at marks by position: all of them move, or
    // the other layers would use the wrong marks.
    for (_layer& layer : layers)
        layer.setRegmark(withBitRemoved(layer.getRegmark(), index, count));
    regmarkAllLayers = withBitRemoved(regmarkAllLayers, index, count);
}

} // namespace trv

#pragma once
// A synthetic design for benchmarks: closed shapes of straight and cubic
// Bézier segments in several colours, some with a nested shape inside (a
// hole or an inlay), laid out over a sign-sized sheet. The same count and
// seed always give the same design on the same standard library, so that
// runs are comparable.

#include "model/list.h"
#include "model/path.h"

#include <cstddef>
#include <cstdint>

namespace trv::bench {

inline constexpr std::uint32_t kDesignSeed = 12345;

struct DesignOptions {
    std::size_t paths = 1000;       // total number of paths, nested ones included
    std::uint32_t seed = kDesignSeed;
    double width = 1200.0;          // sheet size, mm
    double height = 600.0;
    int colours = 6;                // distinct fill colours used (1..8)
    double nestedShare = 0.3;       // share of outer shapes that get a shape inside
};

// Paths measured (calculateRange), closed, with ids from the path counter,
// active; nested paths carry PathInner and run the other way round.
tvList<cPath> generateDesign(const DesignOptions& options);

inline tvList<cPath> generateDesign(std::size_t paths, std::uint32_t seed = kDesignSeed)
{
    DesignOptions o;
    o.paths = paths;
    o.seed = seed;
    return generateDesign(o);
}

} // namespace trv::bench

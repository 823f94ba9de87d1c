#include "bench/support/design_generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace trv::bench {

namespace {

// Sign-maker colours as red, green, blue in c, m, y.
const CMYK_color kPalette[8] = {
    CMYK_color(200, 16, 46, 0), CMYK_color(0, 94, 184, 0),  CMYK_color(0, 0, 0, 0),
    CMYK_color(255, 209, 0, 0), CMYK_color(0, 132, 61, 0),  CMYK_color(255, 255, 255, 0),
    CMYK_color(255, 103, 31, 0), CMYK_color(117, 59, 189, 0),
};

// A closed star-shaped outline around (cx, cy) with radii up to r: vertices
// at increasing angles (counter-clockwise unless reversed), about half of the
// segments cubic with controls near the chord, so that it never crosses
// itself.
void drawShape(cPath& p, std::mt19937& rng, double cx, double cy, double r, bool clockwise)
{
    std::uniform_int_distribution<int> corners(4, 16);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = corners(rng);
    std::vector<tvPoint> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        double a = (i + 0.2 + 0.6 * unit(rng)) * 2.0 * M_PI / n;
        if (clockwise)
            a = -a;
        const double radius = r * (0.6 + 0.4 * unit(rng));
        v.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    p.moveToPoint(v[0]);
    for (int i = 1; i <= n; ++i) {
        const tvPoint a = v[i - 1];
        const tvPoint b = v[i % n];
        if (unit(rng) < 0.5) {
            p.lineToPoint(b);
            continue;
        }
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double s1 = (unit(rng) - 0.5) * 0.4;
        const double s2 = (unit(rng) - 0.5) * 0.4;
        p.curveToPoints(tvPoint(a.x + dx / 3 - dy * s1, a.y + dy / 3 + dx * s1),
                        tvPoint(a.x + 2 * dx / 3 - dy * s2, a.y + 2 * dy / 3 + dx * s2), b);
    }
}

} // namespace

tvList<cPath> generateDesign(const DesignOptions& options)
{
    std::mt19937 rng(options.seed);
    const int colours = std::clamp(options.colours, 1, 8);
    std::uniform_int_distribution<int> colour(0, colours - 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Shapes sized so that the sheet is covered about evenly at any count.
    const double cell = std::sqrt(options.width * options.height / std::max<std::size_t>(options.paths, 1));
    const double maxRadius = std::max(2.0, 0.6 * cell);

    tvList<cPath> design;
    while (design.size() < options.paths) {
        const double r = maxRadius * (0.4 + 0.6 * unit(rng));
        const double cx = r + unit(rng) * std::max(0.0, options.width - 2 * r);
        const double cy = r + unit(rng) * std::max(0.0, options.height - 2 * r);
        const CMYK_color fill = kPalette[colour(rng)];

        cPath outer;
        drawShape(outer, rng, cx, cy, r, false);
        outer.setFill(fill);
        outer.calculateRange();
        outer.getStatus() |= PathActive;
        design.push_back(outer);

        if (design.size() < options.paths && unit(rng) < options.nestedShare) {
            cPath inner;
            // Inside the outer shape's smallest radius (0.6 r), running the
            // other way like a hole.
            drawShape(inner, rng, cx, cy, 0.5 * r, true);
            inner.setFill(kPalette[colour(rng)]);
            CMYK_color stroke = fill;
            stroke.setContour(true);
            inner.setStroke(stroke);
            inner.calculateRange();
            inner.getStatus() |= PathActive | PathInner;
            design.push_back(inner);
        }
    }
    return design;
}

} // namespace trv::bench

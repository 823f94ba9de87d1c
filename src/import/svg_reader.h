#pragma once
// The SVG reader: turns the text of an SVG file into shapes whose outlines
// are cubic Bézier segments, in a unit the caller chooses.
//
// It reads what a cutter needs from files exported by drawing programs: the
// SVG 1.1 path grammar, the basic shapes, transforms, colours, lengths with
// units, the view box, style blocks with class rules, symbol, use and defs.
// It has no text, clipping, masking, markers or filters: an element it does
// not know is passed over while its children are still read; embedded
// images and flowed text are dropped. Bad SVG is never an error: what the
// reader does not understand is skipped, and an image without shapes is a
// valid result.
//
// Coordinates: the result's points are in the requested unit with y
// pointing down, as in SVG. Points and lengths are single-precision floats;
// path data is read and its segments made in double, so that an arc whose
// end lies closer to its start than a float can tell is still drawn.
//
// Bounds: the work of one parse is limited (see Limits); past a limit the
// reader keeps what it has, stops adding shapes and says so in the image's
// `truncated` flag and `message`. Nesting deeper than 128 levels stays on
// the last level. Numbers that are not finite read as 0, but coordinates
// can still overflow a float (huge values times huge scales): callers must
// not trust every point to be finite.
//
// Threads: a reader holds no process-wide state; parses may run on several
// threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

// A colour with red in the lowest byte, then green, blue and alpha.
using svgColor = std::uint32_t;

// The colour of an SVG 1.1 keyword (red in the lowest byte, alpha 0); false
// for any other text. Exact, case-sensitive comparison.
bool svgColorKeyword(std::string_view name, svgColor& rgb);
std::size_t svgColorKeywordCount();

struct svgGradientStop {
    svgColor color = 0; // with alpha = stop opacity × 255
    float offset = 0;   // 0..1
};

// What a gradient paint carries: its stops (sorted by offset), the
// transform from gradient space to the image, and the spread kind.
struct svgGradientData {
    float xform[6] = {1, 0, 0, 1, 0, 0};
    std::uint8_t spread = 0; // 0 pad, 1 reflect, 2 repeat
    std::vector<svgGradientStop> stops;
};

enum svgPaintKind : std::uint8_t {
    svgPaintNone = 0,
    svgPaintColor = 1,
    svgPaintLinearGradient = 2,
    svgPaintRadialGradient = 3,
};

struct svgPaint {
    std::uint8_t kind = svgPaintNone;
    svgColor color = 0; // colour kind: the colour, alpha = opacity × 255
    // Gradient kinds: the gradient, shared with the copies that `use` makes
    // of the shape (released once, by whoever drops it last).
    std::shared_ptr<const svgGradientData> gradient;
};

// One sub-path: a start point followed by three points per cubic segment
// (first control point, second control point, end point), as x, y pairs.
struct svgPath {
    std::vector<float> pts;
    bool closed = false;
    float bounds[4] = {0, 0, 0, 0}; // min x, min y, max x, max y, curve extremes included

    std::size_t pointCount() const { return pts.size() / 2; }
};

struct svgShape {
    std::string id; // compared whole
    svgPaint fill;
    svgPaint stroke;
    // A stroke other than none is in effect: SVG strokes the outline, also
    // where stroke is none here (dropped for the fill, the cutter's one
    // colour per path, when a solid fill came first on the element or from
    // a class beside the stroke's; or a paint server the reader does not
    // draw).
    bool stroked = false;
    float opacity = 1;
    float strokeWidth = 1;
    float dash1 = 0; // first length of stroke-dasharray (see svgReader::parse)
    float dash2 = 0; // second length (the first again when there is one)
    float bounds[4] = {0, 0, 0, 0};
    // The element's sub-paths, the last one first.
    std::vector<svgPath> paths;
};

struct svgImage {
    // Pixels at the reader's dpi, from the svg element or the view box.
    float width = 0;
    float height = 0;
    std::vector<svgShape> shapes;      // drawn shapes, document order
    std::vector<svgShape> definitions; // shapes inside defs, document order
    // A limit of the parse was reached: the shapes are incomplete.
    bool truncated = false;
    std::string message; // English, why the parse was cut short
    // The text ends inside the root svg element (or inside a tag, comment
    // or section before the root closed): a file cut short. The shapes read
    // up to there are kept.
    bool endedEarly = false;
};

class svgReader {
public:
    struct Limits {
        // Points of all paths together (drawn and definition shapes, use
        // copies included). A large sign design has a few million.
        std::size_t points = 16'000'000;
        // Shapes together (drawn and definitions).
        std::size_t shapes = 2'000'000;
    };

    // Reads text (zero-terminated; modified in place while it is read) and
    // returns the image in units ("px", "pt", "pc", "mm", "cm" or "in") at
    // dpi pixels per inch. Never null.
    //
    // The dash lengths of a shape are the numbers of stroke-dasharray in
    // the element's user units, in units as its points: through the
    // element's transforms and the view box (by the mean of the two axes'
    // scales where they differ).
    static std::unique_ptr<svgImage> parse(char* text, std::string_view units, float dpi);
    static std::unique_ptr<svgImage> parse(char* text, std::string_view units, float dpi,
                                           const Limits& limits);
};

} // namespace trv

// The SVG reader: colours, shapes, path data, arcs, units and view box,
// style classes, symbol/use/defs, gradients, dashes, and hostile text.

#include "svg_test_util.h"

#include "tests/support/test_env.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace trv::test {
namespace {

// Used for readable comparisons. A gradient is told by its kind alone, not by its stops. Kinds
// other than the three named fall to the default and read as "radial", so a new paint kind needs
// its own case here or it would pass for a radial gradient.
std::string paintText(const svgPaint& p)
{
    switch (p.kind) {
    case svgPaintNone:
        return "none";
    case svgPaintColor:
        return rgbText(p.color);
    case svgPaintLinearGradient:
        return "linear";
    default:
        return "radial";
    }
}

// The expected strings in kClasses are compared with this text character for character, so a
// change to the wording, the order or the single space between the parts has to be made in that
// table too.
std::string paints(const svgShape& s)
{
    return "fill=" + paintText(s.fill) + " stroke=" + paintText(s.stroke);
}

// One rectangle with the given extra attributes.
std::string rectWith(const std::string& attributes)
{
    // The size is given first and is not zero, because a rectangle without a height gives no shape
    // at all. The extra text goes in as it stands, so the caller writes the attribute names and
    // the quotes.
    return "<svg><rect width=\"10\" height=\"10\" " + attributes + "/></svg>";
}

// --- colours -------------------------------------------------------------------

struct ColorCase {
    // The name becomes the last part of the test's name through the lambda at the instantiation.
    // GoogleTest accepts just letters, digits and underscores there, and two cases of one suite
    // may not share a name.
    const char* name;
    const char* value;
    const char* rgb; // expected fill colour
};

// GoogleTest finds this operator by argument-dependent lookup and prints the parameter with it
// when a case fails. Without it the message would show the raw bytes of the struct, which are
// mostly pointers.
std::ostream& operator<<(std::ostream& os, const ColorCase& c)
{
    return os << c.name;
}

class SvgColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SvgColor, FillColourAsRead)
{
    const ColorCase& c = GetParam();
    const auto image = readSvg(rectWith(std::string("fill=\"") + c.value + "\""));
    // An ASSERT, not an EXPECT: the next line indexes the first shape, which would be undefined
    // behaviour on an empty vector.
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(rgbText(image->shapes[0].fill.color), c.rgb);
}

// A short form doubles each digit: #abc is aa, bb, cc, so 170, 187, 204. A percentage is cut, not
// rounded: 50% of 255 is 127.5 and gives 127. The two kinds of unreadable value differ: a
// malformed hex form gives black, an unknown word gives the grey 128,128,128. Numbers outside 0 to
// 255 are limited one by one, so 300 becomes 255 and -5 becomes 0 without touching the 20 beside
// them.
const ColorCase kColors[] = {
    {"short_hex_doubles_digits", "#abc", "170,187,204"},
    {"long_hex", "#FF8000", "255,128,0"},
    {"four_digits_is_black", "#abcd", "0,0,0"},
    {"hex_with_bad_digit_is_black", "#ggg", "0,0,0"},
    {"rgb_percent", "rgb(100%, 0%, 50%)", "255,0,127"},
    {"rgb_numbers", "rgb( 10 ,20, 30)", "10,20,30"},
    {"keyword", "red", "255,0,0"},
    {"keyword_is_case_sensitive", "Red", "128,128,128"},
    {"keyword_longest", "lightgoldenrodyellow", "250,250,210"},
    {"keyword_grey_spelling", "darkslategrey", "47,79,79"},
    {"keyword_first", "aliceblue", "240,248,255"},
    {"keyword_last", "yellowgreen", "154,205,50"},
    {"not_an_svg11_keyword", "rebeccapurple", "128,128,128"},
    // Used to read past the numbers that were there.
    {"rgb_missing_numbers_are_zero", "rgb(10,20)", "10,20,0"},
    {"rgb_empty", "rgb()", "0,0,0"},
    // Used to spill into the neighbouring component.
    {"rgb_out_of_range_is_clamped", "rgb(300,-5,20)", "255,0,20"},
};

INSTANTIATE_TEST_SUITE_P(Forms, SvgColor, ::testing::ValuesIn(kColors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgColorKeywords, TableHoldsTheSvg11Keywords)
{
    // SVG 1.1 names 147 colours, counting both spellings of the greys. The exact count catches an
    // entry lost or added that the few names below would not show.
    EXPECT_EQ(svgColorKeywordCount(), 147u);
    svgColor c = 0;
    // These include pairs that mean one colour (aqua and cyan, fuchsia and magenta, gray and
    // grey). Each name needs its own entry, as the lookup is by exact name.
    for (const char* name : {"aqua", "cyan", "fuchsia", "magenta", "gray", "grey", "navy", "teal", "olive"})
        EXPECT_TRUE(svgColorKeyword(name, c)) << name;
    // A word of CSS but not one of the SVG 1.1 colour names, so the lookup has to report failure
    // through its result.
    EXPECT_FALSE(svgColorKeyword("transparent", c));
    EXPECT_FALSE(svgColorKeyword("", c));
}

// --- basic shapes and path data ------------------------------------------------

TEST(SvgShapes, RectWithoutHeightGivesNoShape)
{
    // The missing height leaves the rectangle without any area, and the reader then drops the
    // element instead of keeping a flat outline.
    EXPECT_TRUE(readSvg("<svg><rect width=\"10\"/></svg>")->shapes.empty());
}

TEST(SvgShapes, RectRadiusTakesTheOtherAndIsLimitedToHalfTheSide)
{
    // rx 5 on a rectangle 8 by 8: rx and ry both 4.
    const auto image = readSvg("<svg><rect width=\"8\" height=\"8\" rx=\"5\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // Points lie flat as x, y pairs: first the start, then six floats a segment, for two control
    // points and the end. Straight lines are stored in the same way. Segment n, counted from 0,
    // therefore ends at index 6n + 6, which is 6 for the first and 12 for the second.
    const svgPath& p = image->shapes[0].paths[0];
    // The missing ry first takes the 5 of rx, then both are limited to 8 / 2 = 4. The order
    // matters for the result: ry has no value of its own to limit.
    EXPECT_FLOAT_EQ(p.pts[0], 4.0f); // starts at (x + rx, y)
    EXPECT_FLOAT_EQ(p.pts[1], 0.0f);
    // After the top line and the first corner: (x + w, y + ry).
    EXPECT_FLOAT_EQ(p.pts[12], 8.0f);
    EXPECT_FLOAT_EQ(p.pts[13], 4.0f);
}

TEST(SvgShapes, CircleWithZeroRadiusGivesNoShape)
{
    // A zero radius drops the element, unlike a line of no length, which the next test shows is
    // kept.
    EXPECT_TRUE(readSvg("<svg><circle cx=\"5\" cy=\"5\" r=\"0\"/></svg>")->shapes.empty());
}

TEST(SvgShapes, LineToItselfIsStillAShape)
{
    // Both ends are (10, 10), so the segment has no length, yet it counts as a shape. A test for
    // an empty extent in the reader must not remove it.
    EXPECT_EQ(readSvg("<svg><line x1=\"10\" y1=\"10\" x2=\"10\" y2=\"10\"/></svg>")->shapes.size(), 1u);
}

TEST(SvgShapes, ClosedOutlineEndsWithASegmentBackToItsStart)
{
    const auto image = readSvg("<svg><polygon points=\"0,0 10,0 10,10\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    const svgPath& p = image->shapes[0].paths[0];
    EXPECT_TRUE(p.closed);
    // Three corners give two drawn edges, and the closing edge is stored as a real third segment.
    // Code that walks the points therefore needs no special step for closed paths.
    EXPECT_EQ(segments(p), 3u);
    // The last pair of the array is the end of the closing segment, which has to be the first
    // corner (0, 0) again.
    EXPECT_FLOAT_EQ(p.pts[p.pts.size() - 2], 0.0f);
    EXPECT_FLOAT_EQ(p.pts[p.pts.size() - 1], 0.0f);
}

TEST(SvgPathData, SingleMoveGivesNoShape)
{
    // A move sets a start but adds no segment, and a sub-path without segments is not kept.
    EXPECT_TRUE(readSvg("<svg><path d=\"M 10 10\"/></svg>")->shapes.empty());
}

TEST(SvgPathData, NumbersMayBeginWithAPoint)
{
    // In ".5.5" the second point cannot belong to the first number, so it ends that number and
    // begins the next: x is 0.5 and y is 0.5, with no separator between them.
    const auto image = readSvg("<svg><path d=\"M0 0L.5.5\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    const svgPath& p = image->shapes[0].paths[0];
    EXPECT_FLOAT_EQ(p.pts[6], 0.5f);
    EXPECT_FLOAT_EQ(p.pts[7], 0.5f);
}

TEST(SvgPathData, SubPathsComeOutLastFirst)
{
    const auto image = readSvg("<svg><path d=\"M0 0 L1 0 M5 5 L6 5\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    ASSERT_EQ(image->shapes[0].paths.size(), 2u);
    // The sub-path written second, starting at (5, 5), stands at index 0. Code that picks a
    // sub-path by its index has to count from the end of the path data.
    EXPECT_FLOAT_EQ(image->shapes[0].paths[0].pts[0], 5.0f);
    EXPECT_FLOAT_EQ(image->shapes[0].paths[1].pts[0], 0.0f);
}

TEST(SvgPathData, NumbersIgnoreTheUsersLocale)
{
    // Made before the read and kept until the end of the test, so that the reader runs while it is
    // alive. Where the machine has no such locale there is nothing to check, and the test is
    // skipped, not failed.
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma";
    const auto image = readSvg("<svg><path d=\"M0 0 L2.5 1.25\" transform=\"scale(1.5)\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // 2.5 scaled by 1.5 is 3.75. A parser that followed the locale would stop at the point and
    // read 2 and 1, giving 2. The number in the path and the one in the transform are both covered
    // by this single value.
    EXPECT_FLOAT_EQ(image->shapes[0].paths[0].pts[6], 3.75f);
}

TEST(SvgPathData, SmoothCurveReflectsThePreviousControlPoint)
{
    const auto image = readSvg("<svg><path d=\"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    const svgPath& p = image->shapes[0].paths[0];
    ASSERT_EQ(segments(p), 2u);
    // Index 6 holds the joint (10, 0), shared by both segments, so index 8 is the first control
    // point of the second. S leaves that point out and the reader derives it: 2 * 10 - 10 = 10 for
    // x and 2 * 0 - 10 = -10 for y.
    EXPECT_FLOAT_EQ(p.pts[8], 10.0f); // reflection of (10, 10) about (10, 0)
    EXPECT_FLOAT_EQ(p.pts[9], -10.0f);
}

TEST(SvgPathData, CompactArcFlagsAreRead)
{
    // "a5 5 0 1020 0": flags 1 and 0 written together before the end point.
    const auto image = readSvg("<svg><path d=\"M0 0a5 5 0 1020 0\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    const svgPath& p = image->shapes[0].paths[0];
    // The last pair is the end of the arc. The start is at 0, so the relative 20 is also the
    // absolute x.
    EXPECT_NEAR(p.pts[p.pts.size() - 2], 20.0f, 1e-3);
}

struct ArcCase {
    const char* name;
    double degrees;
    // The reader uses one cubic curve for each 90 degrees begun: 135 / 90 is 1.5, so two curves,
    // while exactly 90 must not spill into a second.
    std::size_t segments;
};

std::ostream& operator<<(std::ostream& os, const ArcCase& c)
{
    return os << c.name;
}

class SvgArc : public ::testing::TestWithParam<ArcCase> {};

TEST_P(SvgArc, SegmentsPerSweepAndExactEnd)
{
    const ArcCase& c = GetParam();
    // The arc runs on the circle of radius 10 about the origin, from (10, 0) to the point at this
    // angle. The sweep flag 1 in the path means growing angles, and with sweeps up to 180 degrees
    // the large-arc flag can stay 0.
    const double a = c.degrees * 3.14159265358979 / 180.0;
    const double ex = 10 * std::cos(a), ey = 10 * std::sin(a);
    // std::to_string writes six decimals, so the end is off by at most about 1e-6, well inside the
    // tolerance of 1e-3 used below.
    const std::string d = "M 10 0 A 10 10 0 0 1 " + std::to_string(ex) + " " + std::to_string(ey);
    const auto image = readSvg("<svg><path fill=\"none\" stroke=\"black\" d=\"" + d + "\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    const svgPath& p = image->shapes[0].paths[0];
    EXPECT_EQ(segments(p), c.segments);
    EXPECT_NEAR(p.pts[p.pts.size() - 2], ex, 1e-3);
    EXPECT_NEAR(p.pts[p.pts.size() - 1], ey, 1e-3);
    // The middle of the last segment lies on the circle.
    const float* last = &p.pts[p.pts.size() - 8];
    const double t = 0.5, u = 0.5;
    // The cubic Bezier formula at t = 0.5, where the four points weigh 1/8, 3/8, 3/8 and 1/8. The
    // end points alone would look right even with bad control points; the middle shows whether the
    // curve bulges as far as the circle.
    const double mx = u * u * u * last[0] + 3 * u * u * t * last[2] + 3 * u * t * t * last[4] + t * t * t * last[6];
    const double my = u * u * u * last[1] + 3 * u * u * t * last[3] + 3 * u * t * t * last[5] + t * t * t * last[7];
    // The circle's centre is the origin, so the distance from it is the radius.
    EXPECT_NEAR(std::hypot(mx, my), 10.0, 0.01);
}

const ArcCase kArcs[] = {
    {"sweep_30", 30, 1},
    {"sweep_90", 90, 1},
    {"sweep_135", 135, 2},
    {"sweep_180", 180, 2},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, SvgArc, ::testing::ValuesIn(kArcs),
                         [](const auto& info) { return std::string(info.param.name); });

// A circle drawn as one arc whose end lies a hair from its start, with the
// large-arc flag: the whole circle, four pieces, each sweep direction, at
// several scales and with a relative end. The float conversion rounded the
// sweep to nothing and the circle was lost; so did end points read as
// floats, on which a gap of 1e-6, or of 0.001 in a view box of 100,000,
// put the end on the start (rsvg draws each).
struct NearFullArcCase {
    const char* name;
    double radius;
    // For the small angles used here the gap is nearly all in y, as the start lies to the right of
    // the centre where the circle runs vertically.
    double gap;    // distance of the end from the start, along the circle
    // An int because it is printed with %d straight into the path's flag.
    int sweep;     // the sweep flag
    bool relative; // the end written relative to the start (a)
};

std::ostream& operator<<(std::ostream& os, const NearFullArcCase& c)
{
    return os << c.name;
}

class SvgNearFullArc : public ::testing::TestWithParam<NearFullArcCase> {};

TEST_P(SvgNearFullArc, StaysACircle)
{
    const NearFullArcCase& c = GetParam();
    const double r = c.radius;
    // Twice the radius keeps the whole circle at positive coordinates: with r = 50 the centre is
    // (100, 100), the start is (150, 100) and the bounds run from 50 to 150.
    const double centre = 2 * r;
    // The end is put just behind the start as seen in the direction of travel, so that the long
    // way round is nearly the full circle. Sweep 1 runs towards growing angles, hence the negative
    // angle; sweep 0 is the mirror case. For a gap of 0.001 at r = 50 the angle is 0.00002
    // radians.
    const double a = c.gap / r * (c.sweep ? -1 : 1);
    // Seventeen digits bring a double back exactly, so the gap survives being written as text. Six
    // such numbers of at most 24 characters, with the letters and flags, fit well within the
    // buffer.
    char d[256];
    // The relative form subtracts the start from the end, leaving an offset of about the gap
    // itself. The absolute form needs the gap to survive beside a large coordinate: near 100,000
    // neighbouring floats are about 0.008 apart, so a gap of 0.001 would vanish in one.
    if (c.relative)
        std::snprintf(d, sizeof d, "M %.17g %.17g a %.17g %.17g 0 1 %d %.17g %.17g", centre + r, centre, r, r,
                      c.sweep, r * std::cos(a) - r, r * std::sin(a));
    else
        std::snprintf(d, sizeof d, "M %.17g %.17g A %.17g %.17g 0 1 %d %.17g %.17g", centre + r, centre, r, r,
                      c.sweep, centre + r * std::cos(a), centre + r * std::sin(a));
    const auto image = readSvg(std::string("<svg><path fill=\"none\" stroke=\"black\" d=\"") + d + "\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u) << d;
    const svgPath& p = image->shapes[0].paths[0];
    // Almost 360 degrees at up to 90 degrees a piece makes four. A lost circle would show here as
    // another count.
    EXPECT_EQ(segments(p), 4u) << d;
    // Scaled with the radius, as the error of a circle built from cubic curves grows with it; four
    // pieces stay within about 0.03 percent of the radius.
    const double tolerance = r * 1e-3;
    // The bounds are in the order left, top, right, bottom. Together they show that all four sides
    // of the circle were reached, not just that its two ends are right.
    EXPECT_NEAR(p.bounds[0], centre - r, tolerance);
    EXPECT_NEAR(p.bounds[1], centre - r, tolerance);
    EXPECT_NEAR(p.bounds[2], centre + r, tolerance);
    EXPECT_NEAR(p.bounds[3], centre + r, tolerance);
    // Every piece's middle lies on the circle.
    for (std::size_t i = 0; i + 7 < p.pts.size(); i += 6) {
        const float* q = &p.pts[i];
        // The same midpoint weights as in SvgArc, written as (1, 3, 3, 1) / 8.
        const double mx = (q[0] + 3.0 * q[2] + 3.0 * q[4] + q[6]) / 8, my = (q[1] + 3.0 * q[3] + 3.0 * q[5] + q[7]) / 8;
        EXPECT_NEAR(std::hypot(mx - centre, my - centre), r, tolerance) << "piece " << i / 6;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, SvgNearFullArc,
    ::testing::Values(NearFullArcCase{"gap_0_001_sweep_1", 50, 0.001, 1, false},
                      NearFullArcCase{"gap_0_001_sweep_0", 50, 0.001, 0, false},
                      NearFullArcCase{"gap_0_01_sweep_1", 50, 0.01, 1, false},
                      NearFullArcCase{"gap_0_01_sweep_0", 50, 0.01, 0, false},
                      NearFullArcCase{"gap_1e_6_sweep_1", 50, 1e-6, 1, false},
                      NearFullArcCase{"gap_1e_6_sweep_0", 50, 1e-6, 0, false},
                      NearFullArcCase{"gap_1e_6_relative", 50, 1e-6, 1, true},
                      NearFullArcCase{"small_gap_1e_8", 0.5, 1e-8, 1, false},
                      NearFullArcCase{"view_100000_gap_0_001_sweep_1", 50000, 0.001, 1, false},
                      NearFullArcCase{"view_100000_gap_0_001_sweep_0", 50000, 0.001, 0, false},
                      NearFullArcCase{"view_100000_gap_0_001_relative", 50000, 0.001, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An arc that ends where it starts is no arc (SVG's rule): a segment of no
// length, whatever its flags. So is one whose end rsvg cannot tell from its
// start (it draws nothing for these).
TEST(SvgArcs, EndOnTheStartIsNoArc)
{
    // No fixed gap separates these from the circles above: 1e-6 is drawn at radius 50 but is
    // nothing at radius 40,000. Measured against the radius, the smallest gap drawn there is 2e-8
    // and the largest ignored here is 2.5e-9, so a change to the reader's limit has to keep both
    // sets apart.
    for (const char* d : {"M 10 0 A 5 5 0 1 1 10 0", "M 10 0 a 5 5 0 1 0 0 0", "M 90 50 a 40 40 0 1 0 0 1e-7",
                          "M 0.9 0.5 a 0.4 0.4 0 1 0 0 1e-9", "M 90000 50000 a 40000 40000 0 1 0 0 1e-6"}) {
        const auto image = readSvg(std::string("<svg><path d=\"") + d + "\"/></svg>");
        // The path is kept as a shape, like the line to itself; it is the arc that shrinks to a
        // single segment.
        ASSERT_EQ(image->shapes.size(), 1u) << d;
        const svgPath& p = image->shapes[0].paths[0];
        EXPECT_EQ(segments(p), 1u) << d;
        // Compares left with right, exactly. The gaps in these paths are in y alone, so the width
        // has to be zero even where the end was not written quite on the start.
        EXPECT_EQ(p.bounds[0], p.bounds[2]) << d;
    }
}

TEST(SvgArcs, ZeroRadiusIsAStraightSegment)
{
    const auto image = readSvg("<svg><path d=\"M0 0 A 0 5 0 0 1 10 0\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // One radius of zero is enough to make the arc a line, although the other is 5. This also
    // keeps the reader from dividing by it.
    EXPECT_EQ(segments(image->shapes[0].paths[0]), 1u);
}

// --- units, view box and alignment -------------------------------------------------

struct ViewCase {
    const char* name;
    const char* svg;
    // Left, top, right and bottom, in that order.
    float bounds[4]; // mm at 90 dpi
};

std::ostream& operator<<(std::ostream& os, const ViewCase& c)
{
    return os << c.name;
}

class SvgViewBox : public ::testing::TestWithParam<ViewCase> {};

TEST_P(SvgViewBox, ShapeBoundsInMillimetres)
{
    const ViewCase& c = GetParam();
    // At 90 dpi a pixel is 25.4 / 90 mm, so a rectangle at x = 90 begins at 25.4 mm. Where the
    // size is given in mm and the view box has the same numbers, a user unit comes out as exactly
    // one millimetre.
    const auto image = readSvg(c.svg, "mm", 90.0f);
    ASSERT_EQ(image->shapes.size(), 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(image->shapes[0].bounds[i], c.bounds[i], 1e-3) << "bound " << i;
}

// For the 100 by 50 view box in a 100 by 100 page, "meet" takes the smaller scale, 1, and leaves
// 50 mm free, so the middle position starts at 25 and the maximum at 50. "slice" takes the larger,
// 2, making the drawing 200 wide; half of the extra 100 goes to each side, hence -50 to 150. With
// no attribute each axis has its own scale, 1 and 2. In a transform list the rightmost acts first:
// 10 * 2 + 50 = 70.
const ViewCase kViews[] = {
    {"viewbox_equals_millimetres",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"><rect x=\"10\" y=\"20\" width=\"30\" "
     "height=\"40\"/></svg>",
     {10, 20, 40, 60}},
    {"no_viewbox_user_unit_is_a_pixel",
     "<svg><rect x=\"90\" y=\"0\" width=\"90\" height=\"9\"/></svg>",
     {25.4f, 0, 50.8f, 2.54f}},
    {"no_aspect_ratio_scales_each_axis",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 50\"><rect width=\"100\" height=\"50\"/></svg>",
     {0, 0, 100, 100}},
    // The y alignment used to be looked for in lower case and never found.
    {"meet_centres_the_short_side",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 50\" preserveAspectRatio=\"xMidYMid meet\">"
     "<rect width=\"100\" height=\"50\"/></svg>",
     {0, 25, 100, 75}},
    {"align_to_the_maximum",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 50\" preserveAspectRatio=\"xMaxYMax meet\">"
     "<rect width=\"100\" height=\"50\"/></svg>",
     {0, 50, 100, 100}},
    {"slice_fills_and_centres",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 50\" preserveAspectRatio=\"xMidYMid slice\">"
     "<rect width=\"100\" height=\"50\"/></svg>",
     {-50, 0, 150, 100}},
    {"viewbox_origin_moves_the_drawing",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"-10 -10 100 100\"><rect width=\"10\" height=\"10\"/></svg>",
     {10, 10, 20, 20}},
    {"lengths_with_units_inside_user_space",
     "<svg><rect x=\"1in\" y=\"10mm\" width=\"2.54cm\" height=\"72pt\"/></svg>",
     {25.4f, 10, 50.8f, 35.4f}},
    {"transform_list_applies_rightmost_first",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"><rect width=\"10\" height=\"10\" "
     "transform=\"translate(50,0) scale(2)\"/></svg>",
     {50, 0, 70, 20}},
    {"rotate_about_a_centre",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"><rect x=\"10\" y=\"10\" width=\"10\" "
     "height=\"2\" transform=\"rotate(90 10 10)\"/></svg>",
     {8, 10, 10, 20}},
    // Used to read numbers that were not there.
    {"transform_with_missing_numbers_is_ignored",
     "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"><rect width=\"10\" height=\"10\" "
     "transform=\"matrix(2 0) scale() translate(5)\"/></svg>",
     {5, 0, 15, 10}},
};

INSTANTIATE_TEST_SUITE_P(Units, SvgViewBox, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.param.name); });

// --- style classes -----------------------------------------------------------------

const char* const kSheet =
    "<style type=\"text/css\">\n"
    "\t.st0{fill:#FF0000;}\n"
    "\t.st1{fill:none;stroke:#0000FF;stroke-width:0.5;stroke-miterlimit:10;}\n"
    "\t.st2{fill:#00FF00;}\n"
    "\t.st3{fill-opacity:0.5;}\n"
    "\t.st5{fill:#FF0000;fill-opacity:0.5;}\n"
    "\t.st6 { stroke: #0000FF; stroke-width: 3; }\n"
    "\t.dash{stroke-dasharray:4,2;}\n"
    "</style>";

struct ClassCase {
    const char* name;
    const char* element; // the drawn element, after the sheet
    // The text made by paints(), for the one shape the element gives.
    const char* paints;
};

std::ostream& operator<<(std::ostream& os, const ClassCase& c)
{
    return os << c.name;
}

class SvgClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(SvgClass, PaintsFromTheSheet)
{
    const ClassCase& c = GetParam();
    // The sheet comes before the element, and its rules are also in a chosen order: .st2 and .st6
    // follow rules with decimal points, and the cases that use them depend on that.
    const auto image = readSvg(std::string("<svg>") + kSheet + c.element + "</svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(paints(image->shapes[0]), c.paints);
}

// The rules these rows fix: just the first two class names count, and the fill of the first stays
// when the second says none. A stroke given after a colour fill on the same element is dropped,
// but a stroke before it, or beside a fill of none, is kept. A fill inherited from a group does
// not drop the stroke. A known class that sets neither paint clears the default black, while a
// name without a usable rule leaves the paint alone.
const ClassCase kClasses[] = {
    {"fill_class", "<rect class=\"st0\" width=\"1\" height=\"1\"/>", "fill=255,0,0 stroke=none"},
    {"stroke_class", "<rect class=\"st1\" width=\"1\" height=\"1\"/>", "fill=none stroke=0,0,255"},
    {"fill_and_stroke_classes_keep_the_fill", "<rect class=\"st0 st1\" width=\"1\" height=\"1\"/>",
     "fill=255,0,0 stroke=none"},
    // A decimal point in an earlier rule used to shift every later rule.
    {"rule_after_a_decimal_point", "<rect class=\"st2\" width=\"1\" height=\"1\"/>", "fill=0,255,0 stroke=none"},
    {"rule_with_spaces", "<rect class=\"st6\" width=\"1\" height=\"1\"/>", "fill=none stroke=0,0,255"},
    {"class_with_neither_clears_the_default_fill", "<rect class=\"dash\" width=\"1\" height=\"1\"/>",
     "fill=none stroke=none"},
    // Names no rule defines (a generator's own marks) leave the paint as
    // inherited: the element is drawn as every viewer draws it.
    {"unknown_class_keeps_the_default_fill", "<rect class=\"nothing\" width=\"1\" height=\"1\"/>",
     "fill=0,0,0 stroke=none"},
    {"unknown_classes_keep_the_inherited_paint",
     "<g style=\"stroke:#7f7f7f;fill:none\"><rect class=\"B Button\" width=\"1\" height=\"1\"/></g>",
     "fill=none stroke=127,127,127"},
    {"third_class_name_is_ignored", "<rect class=\"a b st0\" width=\"1\" height=\"1\"/>", "fill=0,0,0 stroke=none"},
    {"fill_opacity_alone_makes_no_class", "<rect class=\"st3\" width=\"1\" height=\"1\"/>",
     "fill=0,0,0 stroke=none"},
    {"fill_opacity_keeps_the_fill_colour", "<rect class=\"st5\" width=\"1\" height=\"1\"/>",
     "fill=255,0,0 stroke=none"},
    {"attribute_order_fill_then_stroke", "<rect fill=\"red\" stroke=\"blue\" width=\"1\" height=\"1\"/>",
     "fill=255,0,0 stroke=none"},
    {"attribute_order_stroke_then_fill", "<rect stroke=\"blue\" fill=\"red\" width=\"1\" height=\"1\"/>",
     "fill=255,0,0 stroke=0,0,255"},
    {"inherited_fill_keeps_the_stroke", "<g fill=\"red\"><rect stroke=\"blue\" width=\"1\" height=\"1\"/></g>",
     "fill=255,0,0 stroke=0,0,255"},
    {"stroke_then_fill_none", "<rect stroke=\"blue\" fill=\"none\" width=\"1\" height=\"1\"/>",
     "fill=none stroke=0,0,255"},
    {"style_attribute", "<rect style=\"fill:none; stroke : #00ff00\" width=\"1\" height=\"1\"/>",
     "fill=none stroke=0,255,0"},
};

INSTANTIATE_TEST_SUITE_P(Sheets, SvgClass, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgClasses, CdataSheetIsRead)
{
    const auto image = readSvg("<svg><style><![CDATA[\n.a{fill:#0000ff}\n]]></style>"
                               "<rect class=\"a\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The first rule follows the CDATA mark directly, so this fails if the mark is taken as part
    // of the selector.
    EXPECT_EQ(paints(image->shapes[0]), "fill=0,0,255 stroke=none");
}

TEST(SvgClasses, ClassClearsDashesGivenBefore)
{
    const auto image = readSvg(std::string("<svg>") + kSheet
                               + "<rect stroke-dasharray=\"4 2\" class=\"dash\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The class resets the dashes given earlier in the tag, and the sheet's own "4,2" is not taken
    // over either, so both numbers end at zero.
    EXPECT_EQ(image->shapes[0].dash1, 0.0f);
    EXPECT_EQ(image->shapes[0].dash2, 0.0f);
}

TEST(SvgClasses, SecondParseDoesNotSeeTheFirstOnesClasses)
{
    // The first read must have known st0, or the second would prove nothing. at(0) throws on an
    // empty list, which fails the test without a separate size check.
    ASSERT_EQ(paints(readSvg(std::string("<svg>") + kSheet + "<rect class=\"st0\" width=\"1\" height=\"1\"/></svg>")
                         ->shapes.at(0)),
              "fill=255,0,0 stroke=none");
    const auto second = readSvg("<svg><rect class=\"st0\" width=\"1\" height=\"1\"/></svg>");
    // The default black fill shows that the class name found no rule: the table of classes belongs
    // to one read and does not outlast it.
    EXPECT_EQ(paints(second->shapes.at(0)), "fill=0,0,0 stroke=none");
}

// --- dashes --------------------------------------------------------------------------

struct DashCase {
    const char* name;
    const char* svg;
    float dash1, dash2;
};

std::ostream& operator<<(std::ostream& os, const DashCase& c)
{
    return os << c.name;
}

class SvgDash : public ::testing::TestWithParam<DashCase> {};

TEST_P(SvgDash, DashNumbers)
{
    const DashCase& c = GetParam();
    const auto image = readSvg(c.svg);
    ASSERT_EQ(image->shapes.size(), 1u);
    // With the defaults of readSvg a user unit comes out as 1, so a dash without any scaling keeps
    // the number written in the file.
    EXPECT_FLOAT_EQ(image->shapes[0].dash1, c.dash1);
    EXPECT_FLOAT_EQ(image->shapes[0].dash2, c.dash2);
}

// A single number serves as both dash and gap, as SVG repeats a list of odd length. Dashes scale
// with the points they follow: the 20 wide page over a 10 wide view box doubles 9 and 4.5 to 18
// and 9, and scale(3) on the group makes them 27 and 13.5.
const DashCase kDashes[] = {
    {"two_numbers", "<svg><rect stroke-dasharray=\"9 4.5\" width=\"1\" height=\"1\"/></svg>", 9, 4.5f},
    // The usual form: used to read as one number.
    {"comma_separated", "<svg><rect stroke-dasharray=\"9,4.5\" width=\"1\" height=\"1\"/></svg>", 9, 4.5f},
    {"one_number_repeats", "<svg><rect stroke-dasharray=\"9\" width=\"1\" height=\"1\"/></svg>", 9, 9},
    {"none", "<svg><rect stroke-dasharray=\"none\" width=\"1\" height=\"1\"/></svg>", 0, 0},
    // Used to be multiplied by 90: lengths of the drawing as any other's.
    {"drawing_program_as_any_other",
     "<svg inkscape:version=\"1.0\"><rect style=\"stroke-dasharray:0.1,0.05\" width=\"1\" height=\"1\"/></svg>",
     0.1f, 0.05f},
    // Through the view box and the element's transforms, as its points.
    {"view_box", "<svg width=\"20\" height=\"20\" viewBox=\"0 0 10 10\"><rect stroke-dasharray=\"9 4.5\" "
                 "width=\"1\" height=\"1\"/></svg>",
     18, 9},
    {"transform", "<svg><g transform=\"scale(3)\"><rect stroke-dasharray=\"9 4.5\" width=\"1\" height=\"1\"/></g>"
                  "</svg>",
     27, 13.5f},
};

INSTANTIATE_TEST_SUITE_P(Forms, SvgDash, ::testing::ValuesIn(kDashes),
                         [](const auto& info) { return std::string(info.param.name); });

// --- symbol, use and defs ------------------------------------------------------------------

TEST(SvgUse, SymbolIsCopiedWhole)
{
    // All three shapes of the symbol (only the first used to come).
    const auto image = readSvg("<svg><defs><symbol id=\"s\"><rect width=\"1\" height=\"1\"/>"
                               "<rect x=\"2\" width=\"1\" height=\"1\"/><rect x=\"4\" width=\"1\" height=\"1\"/>"
                               "</symbol></defs><use xlink:href=\"#s\"/></svg>");
    // All three come from the use. The symbol stands in defs and draws nothing itself; its shapes
    // are held apart, in definitions, and copying does not take them out of there.
    EXPECT_EQ(image->shapes.size(), 3u);
    EXPECT_EQ(image->definitions.size(), 3u);
}

TEST(SvgUse, PlainDefinitionIsFoundByItsOwnId)
{
    const auto image = readSvg("<svg><defs><rect id=\"r\" width=\"1\" height=\"1\"/></defs>"
                               "<use xlink:href=\"#r\" transform=\"translate(10 0)\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The definition starts at x = 0, so the 10 is the transform of the use alone.
    EXPECT_FLOAT_EQ(image->shapes[0].paths[0].pts[0], 10.0f);
}

TEST(SvgUse, GroupIsCopiedWithTheShapesWithoutOwnId)
{
    const auto image = readSvg("<svg><g id=\"grp\"><rect width=\"1\" height=\"1\"/><rect id=\"own\" x=\"2\" "
                               "width=\"1\" height=\"1\"/><rect x=\"4\" width=\"1\" height=\"1\"/></g>"
                               "<use xlink:href=\"#grp\"/></svg>");
    // Three drawn and two copied. The rectangle with the id "own" is filed under that id and not
    // under the group's, so a reference to the group passes over it.
    EXPECT_EQ(image->shapes.size(), 5u);
}

TEST(SvgUse, FirstDrawnShapeCanBeReferenced)
{
    const auto image = readSvg("<svg><rect id=\"a\" width=\"1\" height=\"1\"/>"
                               "<use xlink:href=\"#a\" x=\"5\" y=\"6\"/></svg>");
    // The target is shape number 0. A lookup that took index 0 to mean "not found" would leave one
    // shape here.
    ASSERT_EQ(image->shapes.size(), 2u);
    // The x and y of a use act as a translation added to the copy.
    EXPECT_FLOAT_EQ(image->shapes[1].paths[0].pts[0], 5.0f);
    EXPECT_FLOAT_EQ(image->shapes[1].paths[0].pts[1], 6.0f);
}

TEST(SvgUse, TransformAroundBothAppliesOnce)
{
    const auto image = readSvg("<svg><g transform=\"translate(100 0)\"><rect id=\"a\" width=\"1\" height=\"1\"/>"
                               "<use xlink:href=\"#a\" transform=\"translate(10 0)\"/></g></svg>");
    ASSERT_EQ(image->shapes.size(), 2u);
    EXPECT_FLOAT_EQ(image->shapes[0].paths[0].pts[0], 100.0f);
    // The points of the first shape already contain the group's 100, so the copy must gain just
    // the 10 of the use. Applying the full current transform to them again would give 210.
    EXPECT_FLOAT_EQ(image->shapes[1].paths[0].pts[0], 110.0f);
}

TEST(SvgUse, ReferencedElementKeepsItsOwnTransform)
{
    const auto image = readSvg("<svg><g transform=\"translate(100 0)\"><defs><rect id=\"r\" "
                               "transform=\"translate(5 0)\" width=\"1\" height=\"1\"/></defs></g>"
                               "<use xlink:href=\"#r\" x=\"10\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // 5 from the rectangle itself and 10 from the use. The 100 belongs to the group around the
    // defs, and the use stands outside that group, so it does not count.
    EXPECT_FLOAT_EQ(image->shapes[0].paths[0].pts[0], 15.0f);
}

TEST(SvgUse, EmptyReferenceCopiesNothingAndEnds)
{
    const auto image = readSvg("<svg><rect width=\"1\" height=\"1\"/><use xlink:href=\"#\"/>"
                               "<use xlink:href=\"\"/></svg>");
    // The rectangle has no id, and an empty reference must not match it as if its id were the
    // empty text. The one shape is the rectangle as drawn.
    EXPECT_EQ(image->shapes.size(), 1u);
}

TEST(SvgUse, SelfIncludingReferenceCopiesOnlyWhatCameBefore)
{
    const auto image = readSvg("<svg><g id=\"a\"><rect width=\"1\" height=\"1\"/><use xlink:href=\"#a\"/>"
                               "<use xlink:href=\"#a\"/></g></svg>");
    // The group is still open when it is referenced, so each use sees what came before it. The
    // count is 1 + 1 + 1: the copy made by the first use does not count as part of the group,
    // otherwise the second would copy two and give 4.
    EXPECT_EQ(image->shapes.size(), 3u);
}

TEST(SvgUse, CopiesStopAtTheShapeLimit)
{
    std::string text = "<svg><rect id=\"a\" width=\"1\" height=\"1\"/>";
    for (int i = 0; i < 1000; ++i)
        text += "<use xlink:href=\"#a\"/>";
    text += "</svg>";
    // The other limits keep their defaults, so this one alone can stop the reading.
    svgReader::Limits limits;
    limits.shapes = 100;
    const auto image = readSvg(text, "px", 90.0f, limits);
    // The limit counts drawn and copied shapes together: one rectangle and 99 copies. The shapes
    // read so far are kept, with the flag and a message to say that the drawing is not whole.
    EXPECT_EQ(image->shapes.size(), 100u);
    EXPECT_TRUE(image->truncated);
    EXPECT_FALSE(image->message.empty());
}

// --- gradients ---------------------------------------------------------------------------

TEST(SvgGradient, GradientWithStopsIsAPaint)
{
    const auto image = readSvg("<svg><defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#00ff00\"/>"
                               "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient></defs>"
                               "<rect fill=\"url(#g)\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The kind is asserted before the gradient is followed, as the pointer is of use just for a
    // gradient paint. The stop count is asserted for the same reason before the first stop is
    // read.
    ASSERT_EQ(image->shapes[0].fill.kind, svgPaintLinearGradient);
    ASSERT_EQ(image->shapes[0].fill.gradient->stops.size(), 2u);
    EXPECT_EQ(rgbText(image->shapes[0].fill.gradient->stops[0].color), "0,255,0");
}

TEST(SvgGradient, StopsReachedThroughAReference)
{
    // How drawing programs share stops; such fills used to come out empty.
    const auto image = readSvg("<svg><defs><linearGradient id=\"stops\"><stop offset=\"0\" stop-color=\"red\"/>"
                               "</linearGradient><radialGradient id=\"g\" xlink:href=\"#stops\"/></defs>"
                               "<rect fill=\"url(#g)\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The stops come from the linear gradient, but the kind is that of the gradient the fill
    // names. Following a reference must not replace the referring gradient.
    EXPECT_EQ(image->shapes[0].fill.kind, svgPaintRadialGradient);
}

TEST(SvgGradient, ReferenceCycleEnds)
{
    const auto image = readSvg("<svg><defs><linearGradient id=\"a\" xlink:href=\"#b\"/>"
                               "<linearGradient id=\"b\" xlink:href=\"#a\"/></defs>"
                               "<rect fill=\"url(#a)\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The two refer to each other and neither has a stop. The search has to notice that it is
    // going round, and a gradient left without stops becomes no paint.
    EXPECT_EQ(image->shapes[0].fill.kind, svgPaintNone);
}

// --- what the reader passes over -----------------------------------------------------------

struct SkipCase {
    const char* name;
    const char* svg;
    std::size_t shapes;
    // Has a default so that rows for complete text can leave it out.
    bool endedEarly = false; // the text ends before its drawing is complete
};

std::ostream& operator<<(std::ostream& os, const SkipCase& c)
{
    return os << c.name;
}

class SvgSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SvgSkip, ShapeCount)
{
    const SkipCase& c = GetParam();
    const auto image = readSvg(c.svg);
    // Both results are checked for every row: text that is cut short keeps the shapes finished
    // before the cut, so the count alone would not reveal it.
    EXPECT_EQ(image->shapes.size(), c.shapes);
    EXPECT_EQ(image->endedEarly, c.endedEarly);
}

// An element counts when its tag is complete, so the rectangle cut off inside its own tag is
// missing while the one before it stays. Dropped content, such as an image, flowed text or a
// pattern, must end at its own closing tag: if </pattern> also ended the defs around it, the
// rectangle "r" would be drawn and make two. Reading is complete once the root is closed, so an
// open comment after it is not an early end, whereas closing a nested svg does not close the root.
const SkipCase kSkips[] = {
    {"image_dropped_whole",
     "<svg><image width=\"5\" height=\"5\" xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"/>"
     "<rect width=\"1\" height=\"1\"/></svg>",
     1},
    {"flowed_text_dropped", "<svg><flowRoot><g><rect width=\"1\" height=\"1\"/></g></flowRoot>"
                            "<rect width=\"1\" height=\"1\"/></svg>", 1},
    {"text_gives_nothing", "<svg><text x=\"1\" y=\"1\">Hello</text></svg>", 0},
    {"hidden_group_is_read", "<svg><g display=\"none\"><rect width=\"1\" height=\"1\"/></g></svg>", 1},
    {"clip_path_outline_is_drawn", "<svg><clipPath id=\"c\"><rect width=\"1\" height=\"1\"/></clipPath></svg>", 1},
    {"commented_out_element",
     "<svg><!-- a > b <rect width=\"1\" height=\"1\"/> --><rect width=\"2\" height=\"2\"/></svg>", 1},
    {"greater_than_inside_an_attribute",
     "<svg><rect inkscape:label=\"a>b\" width=\"1\" height=\"1\"/></svg>", 1},
    {"empty_group_element", "<svg><g/><rect width=\"1\" height=\"1\"/></svg>", 1},
    {"doctype_with_entities",
     "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" [ <!ENTITY ns \"http://x\"> ]>"
     "<svg><rect width=\"1\" height=\"1\"/></svg>", 1},
    {"unclosed_tag_ends_reading", "<svg><rect width=\"1\" height=\"1\"/><rect width=\"1\" height=\"1\"", 1, true},
    {"unclosed_image_ends_reading", "<svg><rect width=\"1\" height=\"1\"/><image xlink:href=\"data:", 1, true},
    // A pattern's tile is paint: it used to be cut where the tile was defined.
    {"pattern_tile_is_not_drawn",
     "<svg><pattern id=\"p\" width=\"4\" height=\"4\"><rect x=\"900\" width=\"2\" height=\"2\"/></pattern>"
     "<rect width=\"10\" height=\"10\" fill=\"url(#p)\"/></svg>", 1},
    {"pattern_inside_defs_leaves_defs_open_to_its_end",
     "<svg><defs><pattern id=\"p\"><circle r=\"1\"/></pattern><rect id=\"r\" width=\"1\" height=\"1\"/></defs>"
     "<rect width=\"2\" height=\"2\"/></svg>", 1},
    {"defs_inside_a_pattern_keeps_the_pattern", "<svg><pattern id=\"p\"><defs/><rect width=\"1\" height=\"1\"/>"
     "</pattern><rect width=\"2\" height=\"2\"/></svg>", 1},
    {"empty_pattern_element", "<svg><pattern id=\"p\"/><rect width=\"2\" height=\"2\"/></svg>", 1},
    // A file cut short: what was read stays, and the reader says so.
    {"ends_inside_the_root", "<svg><rect width=\"1\" height=\"1\"/><g><rect width=\"2\" height=\"2\"/>", 2, true},
    {"ends_inside_a_comment", "<svg><rect width=\"1\" height=\"1\"/><!-- cut", 1, true},
    {"nested_svg_closed_but_not_the_root", "<svg><svg><rect width=\"1\" height=\"1\"/></svg>", 1, true},
    {"blanks_and_comments_after_the_root",
     "<svg><rect width=\"1\" height=\"1\"/></svg>\n\n<!-- written by hand -->\n  ", 1},
    {"unclosed_comment_after_the_root", "<svg><rect width=\"1\" height=\"1\"/></svg><!-- x", 1},
};

INSTANTIATE_TEST_SUITE_P(Content, SvgSkip, ::testing::ValuesIn(kSkips),
                         [](const auto& info) { return std::string(info.param.name); });

// --- hostile text ------------------------------------------------------------------------------

TEST(SvgHostile, DeepNestingStaysOnTheLastLevel)
{
    std::string text = "<svg>";
    // Far more levels than a drawing has. A reader that used the call stack for each level could
    // overflow it, and one with a fixed number of levels has to keep count of those beyond the
    // last.
    for (int i = 0; i < 20000; ++i)
        text += "<g transform=\"translate(1 0)\">";
    text += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 0; i < 20000; ++i)
        text += "</g>";
    text += "<rect width=\"1\" height=\"1\"/></svg>";
    const auto image = readSvg(text);
    ASSERT_EQ(image->shapes.size(), 2u);
    // Every level that was opened is closed again.
    EXPECT_FLOAT_EQ(image->shapes[1].paths[0].pts[0], 0.0f);
}

TEST(SvgHostile, HugeNumbersReadAsZero)
{
    // Three ways to fail: 1e999 is too large even for a double, 1e39 fits a double but not a float
    // (which ends near 3.4e38), and nan is no number at all.
    const auto image = readSvg("<svg><path d=\"M1e999 5 L 1e39 10 L nan 3\"/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(image->shapes[0].paths[0].pts[0], 0.0f);
    // Index 6 is the end of the first line, where 1e39 was written. A conversion to float without
    // a check would leave infinity here and spoil the bounds.
    EXPECT_EQ(image->shapes[0].paths[0].pts[6], 0.0f);
}

TEST(SvgHostile, OnePathWithTooManyPointsIsCutOff)
{
    std::string d = "M0 0";
    // Each line adds three points, as it is stored as a curve, so the whole path would have 1 + 3
    // * 5000 = 15,001 points against a limit of 3000.
    for (int i = 0; i < 5000; ++i)
        d += " L" + std::to_string(i) + " 1";
    svgReader::Limits limits;
    limits.points = 3000;
    const auto image = readSvg("<svg><path d=\"" + d + "\"/></svg>", "px", 90.0f, limits);
    EXPECT_TRUE(image->truncated);
    // The points are added up over all shapes and paths, because the limit is for the whole image
    // and the cut may fall anywhere in it.
    std::size_t points = 0;
    for (const svgShape& s : image->shapes)
        for (const svgPath& p : s.paths)
            points += p.pointCount();
    EXPECT_LE(points, 3000u);
}

TEST(SvgHostile, ManySubPathsCountAgainstTheLimit)
{
    std::string d;
    // Each sub-path has four points, so none comes near the limit alone, but together they make
    // 20,000. A limit checked for each path separately would never stop this.
    for (int i = 0; i < 5000; ++i)
        d += "M0 0 L1 1 ";
    svgReader::Limits limits;
    limits.points = 3000;
    const auto image = readSvg("<svg><path d=\"" + d + "\"/></svg>", "px", 90.0f, limits);
    EXPECT_TRUE(image->truncated);
    std::size_t points = 0;
    for (const svgShape& s : image->shapes)
        for (const svgPath& p : s.paths)
            points += p.pointCount();
    EXPECT_LE(points, 3000u);
}

TEST(SvgHostile, TextFullOfStyleTagsIsReadOnce)
{
    // Each "<style" used to search (and copy) the rest of the text again.
    std::string text = "<svg>";
    for (int i = 0; i < 200000; ++i)
        text += "<style";
    text += "<rect width=\"1\" height=\"1\"/></style>";
    for (int i = 0; i < 200000; ++i)
        text += "<style ";
    text += "<rect width=\"1\" height=\"1\"/></svg>";
    // The time taken matters more than the count, which is left loose. The text is over two
    // million characters long with 400,000 openings; searching the rest of it for each would mean
    // hundreds of billions of steps, and the test would seem to hang.
    EXPECT_LE(readSvg(text)->shapes.size(), 2u);
}

TEST(SvgHostile, ManyUsesOfManyShapesStayWithinTheLimit)
{
    std::string text = "<svg><g id=\"a\">";
    for (int i = 0; i < 3000; ++i)
        text += "<rect width=\"1\" height=\"1\"/>";
    text += "</g>";
    for (int i = 0; i < 3000; ++i)
        text += "<use xlink:href=\"#a\"/>";
    text += "</svg>";
    svgReader::Limits limits;
    // Uncut, this would be 3000 drawn and 3000 * 3000 copied shapes, over nine million. The limit
    // falls inside a copy: after 15 whole copies there are 48,000 shapes, and the next may add
    // just 2000. It therefore has to be checked for each shape, not once for each use.
    limits.shapes = 50000;
    const auto image = readSvg(text, "px", 90.0f, limits);
    EXPECT_EQ(image->shapes.size(), 50000u);
    EXPECT_TRUE(image->truncated);
}

TEST(SvgHostile, EmptyAndBrokenTextGiveNoShapes)
{
    // A string literal passed as const char* ends at its first zero byte, so the last text reaches
    // the reader as three bytes: two that are not valid UTF-8 and an opening bracket. The path
    // with a lone "M" is well formed as a tag but has no numbers for its move.
    for (const char* text : {"", "<", "<svg", "<<<>>>", "<svg><path d=\"", "<svg><path d=\"M\"/>", "\xff\xfe<\0s"})
        EXPECT_TRUE(readSvg(text)->shapes.empty()) << text;
}

} // namespace
} // namespace trv::test

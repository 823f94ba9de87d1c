// Graphics state and path construction of the PostScript interpreter:
// what each drawing operator leaves in the output.
#include "tests/import/eps_test_util.h"

#include <cmath>
#include <string>

namespace trv::test {
namespace {

// --- whole small drawings, compared with a dump (coordinates in points) -------

struct DrawCase {
    const char* name;
    const char* file; // chooses the operator table
    const char* input;
    const char* expected;
};

class EpsDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(EpsDrawing, ProducesThePaths)
{
    const DrawCase& c = GetParam();
    PSRun run(c.input, c.file);
    EXPECT_TRUE(run.ok) << run.parser.getError();
    EXPECT_EQ(dump(run.paths), c.expected) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Paths, EpsDrawing, ::testing::Values(
    DrawCase{"square_closed_and_filled", "t.eps", "0 0 m 72 0 l 72 72 l 0 72 l h f",
             "fill 0,0,0 stroke - : m 0 0 l 72 0 l 72 72 l 0 72 l 0 0\n"},
    DrawCase{"fill_closes_an_open_path", "t.eps", "0 0 m 72 0 l 72 72 l f",
             "fill 0,0,0 stroke - : m 0 0 l 72 0 l 72 72 l 0 0\n"},
    DrawCase{"curve_ending_at_the_start_gets_no_closing_line", "t.eps", "0 0 m 72 0 72 72 0 0 c h f",
             "fill 0,0,0 stroke - : m 0 0 c 72 0 72 72 0 0\n"},
    DrawCase{"stroke_leaves_the_path_open", "t.eps", "0 0 m 72 0 l 72 72 l S",
             "fill - stroke 0,0,0/contour : m 0 0 l 72 0 l 72 72\n"},
    DrawCase{"repeated_line_point_adds_nothing", "t.eps", "0 0 m 72 0 l 72 0 l 0 72 l S",
             "fill - stroke 0,0,0/contour : m 0 0 l 72 0 l 0 72\n"},
    DrawCase{"y_curve_ends_at_its_second_control", "t.eps", "0 0 m 10 20 72 0 y S",
             "fill - stroke 0,0,0/contour : m 0 0 c 10 20 72 0 72 0\n"},
    DrawCase{"v_curve_starts_at_the_current_point", "t.eps", "5 5 m 10 20 72 0 v S",
             "fill - stroke 0,0,0/contour : m 5 5 c 5 5 10 20 72 0\n"},
    DrawCase{"two_subpaths_one_fill", "t.eps", "0 0 m 72 0 l 0 72 l 100 100 m 172 100 l 100 172 l f",
             "fill 0,0,0 stroke - : m 0 0 l 72 0 l 0 72\n"
             "fill 0,0,0 stroke - combined 2 : m 100 100 l 172 100 l 100 172 l 100 100\n"},
    DrawCase{"compound_counts_across_fills", "t.eps",
             "*u 0 0 m 9 0 l 0 9 l f 20 0 m 29 0 l 20 9 l f *U 40 0 m 49 0 l 40 9 l f",
             "fill 0,0,0 stroke - : m 0 0 l 9 0 l 0 9 l 0 0\n"
             "fill 0,0,0 stroke - combined 2 : m 20 0 l 29 0 l 20 9 l 20 0\n"
             "fill 0,0,0 stroke - : m 40 0 l 49 0 l 40 9 l 40 0\n"},
    DrawCase{"clip_drops_the_path", "t.pdf", "0 0 100 100 re W 0 0 m 10 0 l 0 10 l f",
             "fill 0,0,0 stroke - : m 0 0 l 10 0 l 0 10 l 0 0\n"},
    DrawCase{"rectangle", "t.pdf", "10 20 30 40 re f",
             "fill 0,0,0 stroke - : m 10 20 l 40 20 l 40 60 l 10 60 l 10 20\n"},
    // PostScript files had no rectangles at all: the names were skipped.
    DrawCase{"eps_re_as_cairo_writes_it", "t.eps", "10 20 30 40 re f",
             "fill 0,0,0 stroke - : m 10 20 l 40 20 l 40 60 l 10 60 l 10 20\n"},
    DrawCase{"rectfill", "t.eps", "0 0 200 100 rectfill",
             "fill 0,0,0 stroke - : m 0 0 l 200 0 l 200 100 l 0 100 l 0 0\n"},
    DrawCase{"rectstroke_array_form", "t.eps", "[0 0 10 10 20 0 10 10] rectstroke",
             "fill - stroke 0,0,0/contour : m 0 0 l 10 0 l 10 10 l 0 10 l 0 0\n"
             "fill - stroke 0,0,0/contour : m 20 0 l 30 0 l 30 10 l 20 10 l 20 0\n"},
    // rectfill leaves the path under construction as it was.
    DrawCase{"rectfill_inside_a_path", "t.eps", "0 0 m 72 0 l 1 0 0 setrgbcolor 100 100 5 5 rectfill 72 72 l S",
             "fill 255,0,0 stroke - : m 100 100 l 105 100 l 105 105 l 100 105 l 100 100\n"
             "fill - stroke 0,0,0/contour : m 0 0 l 72 0 l 72 72\n"},
    DrawCase{"rectfill_with_too_few_numbers_does_nothing", "t.eps", "0 0 200 rectfill", ""},
    // A clipping path drawn with lines used to make the next shape an inner
    // path of it.
    DrawCase{"clip_by_lines_drops_the_path", "t.pdf", "0 0 m 100 0 l 100 100 l h W 0 0 m 10 0 l 0 10 l f",
             "fill 0,0,0 stroke - : m 0 0 l 10 0 l 0 10 l 0 0\n"},
    // The dropped path still counts as a subpath of the next.
    DrawCase{"star_drops_the_current_path", "t.eps", "0 0 m 72 0 l 0 72 l * 0 0 m 10 0 l 0 10 l f",
             "fill 0,0,0 stroke - combined 2 : m 0 0 l 10 0 l 0 10 l 0 0\n"},
    // Regression: a move to the start point of the shape just painted used to
    // be taken as "still at the start" and the whole second shape was lost.
    DrawCase{"two_shapes_from_the_same_start_are_both_kept", "t.eps",
             "0 0 m 72 0 l 0 72 l f 0 0 m 36 0 l 0 36 l f",
             "fill 0,0,0 stroke - : m 0 0 l 72 0 l 0 72 l 0 0\n"
             "fill 0,0,0 stroke - : m 0 0 l 36 0 l 0 36 l 0 0\n"},
    // Regression: "*" with nothing to commit used to delete the shape that
    // had just been painted.
    DrawCase{"star_after_painting_keeps_the_painted_shape", "t.eps", "0 0 m 72 0 l 0 72 l f *",
             "fill 0,0,0 stroke - : m 0 0 l 72 0 l 0 72 l 0 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Transformations, EpsDrawing, ::testing::Values(
    DrawCase{"scale_then_reset", "t.eps", "2 2 scale 10 10 m 20 10 l S T 10 10 m 20 10 l S",
             "fill - stroke 0,0,0/contour : m 20 20 l 40 20\n"
             "fill - stroke 0,0,0/contour : m 10 10 l 20 10\n"},
    DrawCase{"translated_rectangle", "t.pdf", "100 0 translate 0 0 10 10 re f",
             "fill 0,0,0 stroke - : m 100 0 l 110 0 l 110 10 l 100 10 l 100 0\n"},
    DrawCase{"save_and_restore", "t.pdf", "q 1 0 0 1 50 50 cm 0 0 m 9 0 l S Q 0 0 m 9 0 l S",
             "fill - stroke 0,0,0/contour : m 50 50 l 59 50\n"
             "fill - stroke 0,0,0/contour : m 0 0 l 9 0\n"},
    DrawCase{"concatenation_order", "t.eps", "100 0 translate 2 2 scale 10 0 m 20 0 l S",
             "fill - stroke 0,0,0/contour : m 120 0 l 140 0\n"},
    DrawCase{"restore_on_empty_stack_changes_nothing", "t.eps", "Q 2 2 scale Q 10 0 m 20 0 l S",
             "fill - stroke 0,0,0/contour : m 20 0 l 40 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Dashes, EpsDrawing, ::testing::Values(
    DrawCase{"dash_applies_to_the_next_path_only", "t.eps", "[6 3] 0 d 0 0 m 72 0 l S 0 0 m 0 72 l S",
             "fill - stroke 0,0,0/contour dash 6/3 : m 0 0 l 72 0\n"
             "fill - stroke 0,0,0/contour : m 0 0 l 0 72\n"},
    DrawCase{"empty_array_clears_the_dash", "t.eps", "[6 3] 0 d\n[] 0 d\n0 0 m 72 0 l S",
             "fill - stroke 0,0,0/contour : m 0 0 l 72 0\n"},
    // Used to ignore the transformation: PDF content at a tenth of a point
    // came in with dashes ten times too long.
    DrawCase{"dash_follows_the_transformation", "t.pdf", "0.1 0 0 0.1 0 0 cm [ 60 30 ] 0 d 0 0 m 720 0 l S",
             "fill - stroke 0,0,0/contour dash 6/3 : m 0 0 l 72 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- colours ------------------------------------------------------------------

struct ColorCase {
    const char* name;
    const char* file;
    const char* prefix; // sets colours, then a triangle is filled or stroked
    bool stroke;
    const char* expected;
};

// A rectangle inside another is the same hole whether it is drawn with "re"
// or with m, l and h: "re" used to leave the inner one without its mark.
class EpsRectangleHole : public ::testing::TestWithParam<const char*> {};

TEST_P(EpsRectangleHole, SameAsLines)
{
    const std::string paint = GetParam();
    const PSRun byRe("0 0 100 100 re 20 20 60 60 re " + paint, "t.pdf");
    const PSRun byLines("0 0 m 100 0 l 100 100 l 0 100 l h 20 20 m 80 20 l 80 80 l 20 80 l h " + paint,
                        "t.pdf");
    ASSERT_EQ(byRe.paths.size(), 2u);
    EXPECT_EQ(dump(byRe.paths), dump(byLines.paths));
    EXPECT_TRUE(byRe.path(1).isStatus(PathCombined));
}

INSTANTIATE_TEST_SUITE_P(Fills, EpsRectangleHole, ::testing::Values("f", "f*", "b", "B"),
                         [](const auto& info) {
                             const std::string p = info.param;
                             return p == "f*" ? std::string("even_odd") : p == "B" ? std::string("fill_stroke")
                                    : p == "b" ? std::string("close_fill_stroke") : std::string("nonzero");
                         });

class EpsColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(EpsColors, PaintsWithTheColour)
{
    const ColorCase& c = GetParam();
    PSRun run(std::string(c.prefix) + " 0 0 m 72 0 l 0 72 l " + (c.stroke ? "S" : "f"), c.file);
    ASSERT_EQ(run.paths.size(), 1u);
    const cPath& p = run.path(0);
    EXPECT_EQ(color(c.stroke ? p.getStroke() : p.getFill()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsColors, ::testing::Values(
    ColorCase{"cmyk_fill", "t.eps", "0 1 1 0 k", false, "255,0,0"},
    ColorCase{"cmyk_with_black", "t.eps", "0 0 0 0.5 k", false, "127,127,127"},
    ColorCase{"cmyk_stroke", "t.eps", "1 0 1 0 K", true, "0,255,0/contour"},
    ColorCase{"gray_fill", "t.eps", "0.5 g", false, "127,127,127"},
    ColorCase{"gray_stroke", "t.eps", "1 G", true, "255,255,255/contour"},
    ColorCase{"rgb_fill", "t.eps", "1 0.5 0 Xa", false, "255,127,0"},
    ColorCase{"rgb_stroke", "t.eps", "0 0 1 XA", true, "0,0,255/contour"},
    ColorCase{"custom_cmyk_drops_the_tint", "t.eps", "0 1 1 0 (Red) 0.3 x", false, "255,0,0"},
    ColorCase{"custom_by_type_cmyk", "t.eps", "0 1 1 0 (Red) 0.3 0 Xx", false, "255,0,0"},
    ColorCase{"custom_by_type_rgb", "t.eps", "0 1 0 (Green) 0.3 1 Xx", false, "0,255,0"},
    ColorCase{"pending_rgb_to_fill", "t.eps", "0 0 1 rg", false, "0,0,255"},
    ColorCase{"pending_rgb_to_stroke", "t.eps", "1 0 0 setrgbcolor", true, "255,0,0/contour"},
    ColorCase{"pending_cmyk_by_set_solid_fill", "t.eps", "0 1 1 0 cmyk set_solid_fill 0 0 0 1 cmyk", false,
              "0,0,0"},
    ColorCase{"scale_name_with_three_numbers_is_rgb", "t.eps", "1 0 0 sc", false, "255,0,0"},
    ColorCase{"scn_with_four_is_cmyk", "t.pdf", "0 1 1 0 scn", false, "255,0,0"},
    ColorCase{"scn_with_three_is_rgb", "t.pdf", "0 0 1 scn", false, "0,0,255"},
    ColorCase{"pdf_cmyk_stroke_SC", "t.pdf", "0 1 1 0 SC", true, "255,0,0/contour"},
    // Used to be unknown, so every RGB stroke of a PDF came in black.
    ColorCase{"pdf_rgb_stroke_RG", "t.pdf", "0 0 1 RG", true, "0,0,255/contour"},
    ColorCase{"two_dropped_then_cmyk", "t.pdf", "0 1 1 0 7 8 Xk", false, "255,0,0"},
    // Out-of-range components are clamped as PostScript does, never negative.
    ColorCase{"components_clamped", "t.eps", "2 -1 0.5 Xa", false, "255,0,127"},
    ColorCase{"cmyk_clamped", "t.eps", "-3 0 0 5 k", false, "0,0,0"},
    ColorCase{"huge_component", "t.eps", "1e300 0 0 Xa", false, "255,0,0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EpsColors, PendingColourIsUsedOnceAndCleared)
{
    PSRun run("1 0 0 rg 0 0 m 72 0 l S 0 0 1 Xa 0 0 m 0 72 l 72 72 l f");
    ASSERT_EQ(run.paths.size(), 2u);
    EXPECT_EQ(color(run.path(0).getStroke()), "255,0,0/contour");
    EXPECT_EQ(color(run.path(1).getFill()), "0,0,255"); // not the used-up pending red
    EXPECT_FALSE(run.parser.getPendingColor().set);
}

TEST(EpsColors, PaintingColoursEveryPendingSubpath)
{
    PSRun run("0 0 m 9 0 l 0 9 l 20 0 m 29 0 l 20 9 l 40 0 m 49 0 l 40 9 l 0 1 0 0 k f");
    ASSERT_EQ(run.paths.size(), 3u);
    for (const cPath& p : run.paths)
        EXPECT_EQ(color(p.getFill()), "255,0,255");
}

// --- arcs ---------------------------------------------------------------------

TEST(EpsArcs, FullCircleIsFourPiecesAfterTheMove)
{
    PSRun run("100 0 m 0 0 100 0 360 a S");
    ASSERT_EQ(run.paths.size(), 1u);
    const cPath& p = run.path(0);
    ASSERT_EQ(p.getNodes().size(), 5u);
    EXPECT_TRUE(p.getNodes().front().isMove());
    EXPECT_EQ(pt(p.getNodes().front().getPoint().x), "100");
    for (const cNode& n : p.getNodes()) {
        const tvPoint q = n.getPoint();
        EXPECT_NEAR(std::hypot(q.x, q.y), 100 * cEPSParser::kPointToMM, 1e-9);
    }
    // The first quarter's control points: the usual 0.5523 of the radius.
    const cNode& first = *std::next(p.getNodes().begin());
    EXPECT_NEAR(first.getBez1().x / cEPSParser::kPointToMM, 100, 1e-6);
    EXPECT_NEAR(first.getBez1().y / cEPSParser::kPointToMM, 55.228, 1e-3);
    EXPECT_NEAR(first.getBez2().x / cEPSParser::kPointToMM, 55.228, 1e-3);
}

struct ArcCase {
    const char* name;
    const char* input;
    const char* expected;
};

class EpsArcShapes : public ::testing::TestWithParam<ArcCase> {};

TEST_P(EpsArcShapes, Produces)
{
    PSRun run(GetParam().input);
    EXPECT_EQ(dump(run.paths), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsArcShapes, ::testing::Values(
    // The first arc replaces the move's point by its own start.
    ArcCase{"quarter_is_one_piece", "0 0 m 0 0 100 0 90 a S",
            "fill - stroke 0,0,0/contour : m 100 0 c 100 55.228 55.228 100 0 100\n"},
    ArcCase{"clockwise_quarter", "0 0 m 0 0 100 90 0 an S",
            "fill - stroke 0,0,0/contour : m 0 100 c 55.228 100 100 55.228 100 0\n"},
    ArcCase{"negative_angles_turn_by_whole_circles", "0 0 m 0 0 100 -360 -270 a S",
            "fill - stroke 0,0,0/contour : m 100 0 c 100 55.228 55.228 100 0 100\n"},
    // A further arc is joined by a line to its start.
    ArcCase{"second_arc_joined_by_a_line", "0 0 m 0 0 100 0 90 a 0 0 50 90 180 a S",
            "fill - stroke 0,0,0/contour : m 100 0 c 100 55.228 55.228 100 0 100 l 0 50 "
            "c -27.614 50 -50 27.614 -50 0\n"},
    ArcCase{"arc_needs_an_open_path", "0 0 100 0 90 a 0 0 m 9 0 l S",
            "fill - stroke 0,0,0/contour : m 0 0 l 9 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- hostile input --------------------------------------------------------------

struct HostileCase {
    const char* name;
    std::string input;
};

class EpsHostile : public ::testing::TestWithParam<HostileCase> {};

// Ends, keeps every coordinate finite and stays within the node budget.
TEST_P(EpsHostile, EndsWithFiniteBoundedOutput)
{
    PSRun run(GetParam().input);
    EXPECT_TRUE(allFinite(run.paths));
    std::size_t nodeCount = 0;
    for (const cPath& p : run.paths)
        nodeCount += p.getNodes().size();
    EXPECT_LE(nodeCount, run.parser.getLimits().nodes);
}

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsHostile, ::testing::Values(
    // Used to loop for ever adding 360 to the angle.
    HostileCase{"huge_negative_angle", "100 0 m 0 0 100 -1e300 90 a S"},
    HostileCase{"huge_sweep", "100 0 m 0 0 100 0 1e300 a S 100 0 m 0 0 100 1e300 0 an S"},
    HostileCase{"many_turns", repeat("100 0 m 0 0 100 0 1e9 a S\n", 50)},
    HostileCase{"overflowing_transformation", "1e300 1e300 scale 1e300 1e300 m 1 1 l 2 2 3 3 4 4 c S 0 0 1 1 re f"},
    HostileCase{"overflowing_matrix_product", repeat("1e200 0 0 1e200 0 0 cm ", 5) + "1 1 m 2 2 l S"},
    HostileCase{"not_finite_tokens", "-nan -inf m 1e999 5 l -infinity 9 l S nan inf m"},
    HostileCase{"zero_radius_and_equal_angles", "0 0 m 0 0 0 0 360 a 0 0 5 30 30 a S"},
    HostileCase{"operators_without_operands", "m l c v y re a an k K g G x Xx XX d f S h * Q cm scale"},
    HostileCase{"binary_noise", std::string("\x00\xff\x01 %!\x80\x90 ((( ))) 1 2 \x00 m\n", 25)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EpsBudgets, HugeSweepIsBoundedPerArc)
{
    PSRun run("100 0 m 0 0 100 0 1e9 a S");
    ASSERT_EQ(run.paths.size(), 1u);
    EXPECT_LE(run.path(0).getNodes().size(), (1u << run.parser.getLimits().arcSplitDepth) + 1);
}

TEST(EpsBudgets, DeepNestingEndsWithAMessage)
{
    PSRun run("0 0 m 72 0 l 0 72 l f " + repeat("q ", 5000) + "0 0 m 9 0 l 0 9 l f");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.parser.getError().Find("nested"), wxNOT_FOUND) << run.parser.getError();
    EXPECT_EQ(run.paths.size(), 1u); // what was read before stays
    EXPECT_LE(run.parser.getMatrixStackDepth(), run.parser.getLimits().matrixStack);
}

TEST(EpsBudgets, NodeBudgetEndsWithAMessage)
{
    PSRun run(repeat("0 0 m 72 0 l 0 72 l S\n", 100), "t.eps", [](cEPSParser& p) {
        cEPSParser::Limits l;
        l.nodes = 50;
        p.setLimits(l);
    });
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.parser.getError().Find("nodes"), wxNOT_FOUND) << run.parser.getError();
    EXPECT_LT(run.paths.size(), 20u);
}

TEST(EpsBudgets, OperatorBudgetEndsWithAMessage)
{
    PSRun run(repeat("0 0 m 72 0 l 0 72 l S\n", 100), "t.eps", [](cEPSParser& p) {
        cEPSParser::Limits l;
        l.operators = 40;
        p.setLimits(l);
    });
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.paths.size(), 10u);
}

// Unused numbers pile up in real files; the oldest are let go, and the
// operators still find theirs.
TEST(EpsBudgets, OperandStackStaysBounded)
{
    PSRun run(repeat("1 2 3 4 5 6 7 8 9 10\n", 2000) + "0 0 m 72 0 l 0 72 l f");
    EXPECT_TRUE(run.ok);
    ASSERT_EQ(run.paths.size(), 1u);
    EXPECT_EQ(nodes(run.path(0)), "m 0 0 l 72 0 l 0 72 l 0 0");
    EXPECT_LE(run.parser.getOperands().size(), run.parser.getLimits().operandStack);
}

// The paths already in the caller's list are not touched, and painting
// reaches only the paths of this drawing.
TEST(EpsOutput, EarlierPathsOfTheListStay)
{
    cEPSParser parser;
    parser.setParsePath("t.eps");
    tvList<cPath> paths;
    cPath earlier;
    earlier.moveTo(1, 1);
    earlier.lineTo(2, 2);
    paths.push_back(earlier);
    std::FILE* f = memoryFile("0 0 m 72 0 l 0 72 l 1 0 0 Xa f");
    ASSERT_TRUE(parser.interpret(f, paths));
    std::fclose(f);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_FALSE(paths.front().getFill().set);
    EXPECT_EQ(color(paths.back().getFill()), "255,0,0");
    EXPECT_EQ(parser.getCommittedCount(), 1);
}

TEST(EpsOutput, CommittedPathsHaveDistinctIdsAndRanges)
{
    PSRun run("0 0 m 72 0 l 0 72 l f 10 10 m 20 10 l S 0 0 5 5 re f", "t.pdf");
    ASSERT_EQ(run.paths.size(), 3u);
    EXPECT_NE(run.path(0).getID(), run.path(1).getID());
    EXPECT_NE(run.path(1).getID(), run.path(2).getID());
    const tvRange r = run.path(0).getRange();
    EXPECT_NEAR(r.min.x, -0.01, 1e-9); // calculateRange's margin
    EXPECT_NEAR(r.max.x, 25.4 + 0.01, 1e-9);
    EXPECT_TRUE(run.path(1).isStatus(PathOpen));
}

} // namespace
} // namespace trv::test

// The plot-file import: HP-GL and DMPL examples, pens, relative moves,
// separators, the faults of pen changes, and plot files written by our own
// command output read back.

#include "import/plt_parser.h"

#include "document/progress_sink.h"
#include "import/design_import.h"
#include "svg_test_util.h"

#include "tests/device/driver_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace trv::test {
namespace {

std::string number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return buffer;
}

// "open 0,0,255: 2.5,5 7.5,10 | closed ..." with the pen colour of the
// fill (closed) or stroke (open).
std::string describe(const tvList<cPath>& paths)
{
    std::ostringstream s;
    bool firstPath = true;
    for (const cPath& p : paths) {
        if (!firstPath)
            s << " | ";
        firstPath = false;
        const bool open = p.isStatus(PathOpen);
        const CMYK_color c = open ? p.getStroke() : p.getFill();
        s << (open ? "open " : "closed ") << c.c << "," << c.m << "," << c.y << ":";
        for (const cNode& n : p.getNodes())
            s << " " << (n.isMove() ? "" : "-") << number(n.getPoint().x) << "," << number(n.getPoint().y);
    }
    return s.str();
}

struct PlotCase {
    const char* name;
    const char* input;
    const char* paths; // describe() of the result; a move node is written bare, a line with "-"
};

std::ostream& operator<<(std::ostream& os, const PlotCase& c)
{
    return os << c.name;
}

class PlotFile : public ::testing::TestWithParam<PlotCase> {};

TEST_P(PlotFile, Paths)
{
    const PlotCase& c = GetParam();
    cPLTParser parser;
    ASSERT_TRUE(parser.parseBytes(c.input)) << parser.getError();
    EXPECT_EQ(describe(parser.getPaths()), c.paths);
}

const PlotCase kPlots[] = {
    // HP-GL
    {"closed_square_in_pen_0", "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;",
     "closed 0,0,0: 0,0 -100,0 -100,100 -0,100 -0,0"},
    {"two_open_paths", "IN;PU100,100;PD200,100;PU300,300;PD400,300;",
     "open 0,0,0: 2.5,2.5 -5,2.5 | open 0,0,0: 7.5,7.5 -10,7.5"},
    {"pen_3_is_red", "IN;SP3;PU0,0;PD400,0;", "open 255,0,0: 0,0 -10,0"},
    {"pen_0_is_pen_1", "IN;SP0;PU0,0;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"pen_2_is_blue", "IN;SP2;PU0,0;PD400,0;", "open 0,0,255: 0,0 -10,0"},
    // Pen 9 used to index past the eight pen colours.
    {"pen_9_is_clamped_to_the_last_pen", "IN;SP9;PU0,0;PD400,0;", "open 175,151,120: 0,0 -10,0"},
    {"relative_moves_add_up", "IN;PR;PU100,0;PD100,0;", "open 0,0,0: 2.5,0 -5,0"},
    {"relative_then_absolute", "IN;PR;PU100,100;PD100,0;PA;PD0,0;", "open 0,0,0: 2.5,2.5 -5,2.5 -0,0"},
    {"pen_up_without_coordinates_continues", "IN;PU0,0;PD400,0;PU;PD400,400;",
     "open 0,0,0: 0,0 -10,0 -10,10"},
    {"blanks_separate_coordinates", "IN;PU0 0;PD10 20 30 40;", "open 0,0,0: 0,0 -0.25,0.5 -0.75,1"},
    // Blanks beside the comma used to end the y text early, so every other
    // number was lost ("100, 100" read as 100,0 and a stray point).
    {"blank_after_the_comma", "IN;PU0,0;PD 400,-400, 400, 400;", "open 0,0,0: 0,0 -10,-10 -10,10"},
    {"blank_before_the_comma", "IN;PU0,0;PD400 ,400 ,0 , 0;", "closed 0,0,0: 0,0 -10,10 -0,0"},
    {"several_blanks_and_a_comma", "IN;PU0,0;PD400  ,  400;", "open 0,0,0: 0,0 -10,10"},
    {"empty_y_text_is_zero", "IN;PU0,0;PD400,;", "open 0,0,0: 0,0 -10,0"},
    {"blank_y_text_is_zero", "IN;PU0,0;PD400, ;", "open 0,0,0: 0,0 -10,0"},
    {"lone_sign_is_zero", "IN;PU0,0;PD400,-;", "open 0,0,0: 0,0 -10,0"},
    {"line_breaks_inside_a_command", "IN;PU0,0;PD400,0,\r\n400,400;", "open 0,0,0: 0,0 -10,0 -10,10"},
    // Between commands 0xFF is garbage like any other byte; read where a
    // command is expected it ends the file.
    {"byte_ff_between_commands_is_skipped", "IN;PU0,0;PD400,0;\xffPD0,400;", "open 0,0,0: 0,0 -10,0 -0,10"},
    {"byte_ff_first_ends_the_file", "\xffIN;PU0,0;PD400,0;", ""},
    {"other_commands_are_passed_over", "IN;VS30;FS80;IP0,0,4000,4000;PU0,0;PD400,0;LBtext\x03;",
     "open 0,0,0: 0,0 -10,0"},
    {"numbers_that_cannot_be_read_are_zero", "IN;PU0,0;PD1e999,400;", "open 0,0,0: 0,0 -0,10"},
    // Pen down before any pen up: the line used to have no start node.
    {"pen_down_first_starts_at_the_origin", "IN;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    // A pen change used to hand the same segments over twice.
    {"pen_change_starts_a_new_path", "IN;SP1;PU0,0;PD400,0;SP2;PD400,400;",
     "open 0,0,0: 0,0 -10,0 | open 0,0,255: 10,0 -10,10"},
    // Text and data are passed over whole: their letters used to be read
    // as commands ("LBUPDATE 4000,4000" cut a line 100 mm long).
    {"label_text_is_no_command", "IN;PU0,0;LBUPDATE 4000,4000\x03;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"label_text_with_a_pen_change", "IN;SP3;PU0,0;LBSPEED\x03PD400,0;", "open 255,0,0: 0,0 -10,0"},
    {"labels_one_after_another", "IN;PU0,0;LBPD1\x03LBPD2\x03PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"terminator_set_by_dt", "IN;DT#,1;PU0,0;LBPD 4000,4000#PD400,0;DT;LBPD 80,80\x03PD400,400;",
     "open 0,0,0: 0,0 -10,0 -10,10"},
    {"write_to_display_and_buffered_label", "IN;PU0,0;WDPD 80\x03BLPD 90\x03PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"encoded_polyline_passed_over", "IN;PU0,0;PE<=PD?;LT0;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"symbol_mode_letter", "IN;SMP;PU0,0;PD400,0;SM;", "open 0,0,0: 0,0 -10,0"},
    {"quoted_strings", "BP1,\"PDF test 5\";IN;CO\"SP2 PD 80\";PU0,0;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    // An "@" or "EC" in text or data, or a PJL job header, used to make the
    // file DMPL, and the HP-GL was cut as lines of "U", "D" and "A".
    {"pjl_wrapped_hpgl2",
     "\x1b%-12345X@PJL JOB NAME=\"SECTION 1\"\r\n@PJL SET PAPERLENGTH=4000\r\n@PJL ENTER LANGUAGE=HPGL2\r\n"
     "\x1b" "E\x1b%0BIN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;\x1b%0A\x1b" "E\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X",
     "closed 0,0,0: 0,0 -100,0 -100,100 -0,100 -0,0"},
    {"pjl_header_as_our_roland_driver_writes_it",
     "\x1b" "E\x1b%-12345X@PJL RESET \n@PJL SET CAMMGL3 = !FS, ON \n@PJL ENTER LANGUAGE = CAMMGL3 \n\n\x03;"
     "IN;!PE0;SP3;PU0,0;PD400,0;",
     "open 255,0,0: 0,0 -10,0"},
    {"dt_at_sign_terminator", "IN;SP3;DT@;PU0,0;LBSECTION 1@PD400,0;", "open 255,0,0: 0,0 -10,0"},
    {"label_with_ec", "IN;PU0,0;LBSECTION 1\x03;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"encoded_data_with_at_signs", "IN;SP3;PU0,0;PE<=@@?A;PD400,0;", "open 255,0,0: 0,0 -10,0"},
    {"device_control_instructions", "\x1b.(\x1b.@;0:\x1b.I81;;17:IN;SP3;PU0,0;PD400,0;\x1b.)",
     "open 255,0,0: 0,0 -10,0"},
    // Raster rows and other PCL data are passed over by their byte count.
    {"pcl_data_is_no_command", "\x1b" "E\x1b*b4WPD80\x1b%1BIN;PU0,0;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"label_right_after_a_command", "IN;PU0,0;PD400,0;PULBNo. 1234\x03PD400,400;", "open 0,0,0: 0,0 -10,0 -10,10"},
    // A file that opens with its plot size, window and scale, and draws
    // only after 64 bytes, used to be refused as no plot file (hp2xx's
    // test plots of the plotter's window).
    {"opens_with_size_window_and_scale",
     "PS 11440 7700\nRO 90\nIP 0 0 7700 11440\nIW\nSC -3850 3850 -5720 5720\nLT\nSP2\nLT\n"
     "PUPA0 0\nPUPA-400 -400\nPDPA400 -400\n",
     "open 0,0,255: -10,-10 -10,-10"},
    // HP-GL/2's cutter ("EC;", "EC1;" as pstoedit ends a page) used to make
    // a short file DMPL: the line was cut from the origin, 35 mm long.
    {"hpgl2_enable_cutter", "IN;SC;PU;SP1;LT;\nPW1;PU1016,1016;PD1411,1016;\nPU;SP;EC;PG1;EC1;OE\n",
     "open 0,0,0: 25.4,25.4 -35.275,25.4"},
    // Commands ended by line breaks: the letters of the next command were
    // read into the number, which then counted as 0 (hp2xx's pw.hpg).
    {"line_breaks_end_commands", "IN\nSP2\nPUPA-1600 -1200\nPDPA0 -1200\nLT2 0.58\nPDPA0 0\nLT\n",
     "open 0,0,255: -40,-30 -0,-30 -0,0"},
    // A letter where a number may follow starts the next command: its
    // numbers were read as points ("LO14" a line to 0.35,0; "SPPU0,0" a
    // line to the origin, in hp2xx's win_1.hp; "AT" an arc's points).
    {"letter_after_a_separator", "IN;PU0,0;PD400,0,LO14;PD400,400;", "open 0,0,0: 0,0 -10,0 -10,10"},
    {"pen_select_without_a_number", "IN;PU0,0;PD400,0,400,400;SPPU0,0;", "open 0,0,0: 0,0 -10,0 -10,10"},
    {"unread_command_after_pen_down", "IN;PU0,0;PD\nAT3300,800,3200,700;PU0,0;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    // DMPL
    {"dmpl_up_and_down", ";: U100,200 D300,400 D500,600 ", "open 0,0,0: 2.5,5 -7.5,10 -12.5,15"},
    {"dmpl_as_our_driver_writes_it", ";:ECN A U U400,400 D1200,400 D1200,1200 D400,1200 D400,400 U0,0 ",
     "closed 0,0,0: 10,10 -30,10 -30,30 -10,30 -10,10"},
    {"dmpl_pen_select", ";: S3 U0,0 D400,0 ", "open 255,0,0: 0,0 -10,0"},
    {"dmpl_header_before_end", "@ header END U0,0 D400,0 ", "open 0,0,0: 0,0 -10,0"},
    {"dmpl_after_a_device_control_instruction", "\x1b.(;: S3 U0,0 D400,0 ", "open 255,0,0: 0,0 -10,0"},
    {"at_sign_makes_hpgl_text_dmpl", "@IN;PU0,0;PD400,0;", "open 0,0,0: 0,0 -10,0"},
    {"dmpl_step_in_thousandths_of_an_inch", ";:EC1 A U U400,400 D1200,400 ", "open 0,0,0: 10,10 -30,10"},
    // DMPL that opens with its step and no ";:" was refused once HP-GL/2's
    // "EC1;" was read as HP-GL: its moves tell it apart.
    {"dmpl_opening_with_its_step", "EC1 A U U400,400 D1200,400 D1200,1200 ", "open 0,0,0: 10,10 -30,10 -30,30"},
    {"dmpl_opening_with_its_step_moves_without_space", "EC5\nU400,400\nD1200,400\n", "open 0,0,0: 10,10 -30,10"},
};

INSTANTIATE_TEST_SUITE_P(Examples, PlotFile, ::testing::ValuesIn(kPlots),
                         [](const auto& info) { return std::string(info.param.name); });

struct DetectCase {
    const char* name;
    const char* head;
    bool recognised;
    int dialect;
};

std::ostream& operator<<(std::ostream& os, const DetectCase& c)
{
    return os << c.name;
}

class PlotDetect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(PlotDetect, Dialect)
{
    const DetectCase& c = GetParam();
    cPLTParser parser;
    EXPECT_EQ(parser.detectFormatBytes(c.head), c.recognised);
    if (c.recognised) {
        EXPECT_EQ(parser.getDialect(), c.dialect);
    }
}

const DetectCase kDetects[] = {
    {"hpgl_init", "IN;", true, cPLTParser::dialectHPGL},
    {"hpgl_pen_down", "\xEF\xBB\xBFPD10,10;", true, cPLTParser::dialectHPGL},
    {"dmpl_start", ";:H A", true, cPLTParser::dialectDMPL},
    {"dmpl_unit", "ECN", true, cPLTParser::dialectDMPL},
    {"not_a_plot_file", "<svg></svg>", false, 0},
    // The head begins after the escape sequences that open the file.
    {"pjl_header_longer_than_the_head",
     "\x1b%-12345X@PJL JOB NAME=\"Shop front, left panel\"\r\n@PJL SET RESOLUTION=600\r\n"
     "@PJL ENTER LANGUAGE=HPGL2\r\n\x1b%-1BIN;",
     true, cPLTParser::dialectHPGL},
    {"at_sign_in_a_label", "IN;LBinfo@shop\x03", true, cPLTParser::dialectHPGL},
    {"ec_in_a_string", "BP1,\"SECTION 2\";IN;", true, cPLTParser::dialectHPGL},
    {"at_sign_outside_text", "IN;PU0,0;@", true, cPLTParser::dialectDMPL},
    {"only_a_label_holds_commands", "LBPU IN PD\x03", false, 0},
    // Any instruction with its parameters, a terminator or a separator
    // makes the file HP-GL; these used to be refused or taken for DMPL.
    {"plot_size_and_window", "PS 11840 8100\nIP 0 0 11440 7700\nIW\nSC -5720 5720 -3850 3850\nSP3\n", true,
     cPLTParser::dialectHPGL},
    {"pen_widths", "NP8;\nPW 0.13, 1;\nPW 0.25, 2;\nPW 0.35,3;\nPW 0.50, 4;\nPW 0.70 ,5;\n", true,
     cPLTParser::dialectHPGL},
    {"scale_with_signs", "PS4600,2100\nIP0,0,4600,2100\nSC-300,4300,-300,1800\n", true, cPLTParser::dialectHPGL},
    {"hpgl2_enable_cutter", "SP;EC;PG1;EC1;OE", true, cPLTParser::dialectHPGL},
    {"hpgl2_enable_cutter_last_in_the_file", "IN;PG;EC", true, cPLTParser::dialectHPGL},
    {"dmpl_step_after_the_start", ";:EC5 A U", true, cPLTParser::dialectDMPL},
    {"dmpl_step_in_tenths", "ECM A U400,400 ", true, cPLTParser::dialectDMPL},
    {"dmpl_step_then_moves", "EC1 A U U400,400 D1200,400 ", true, cPLTParser::dialectDMPL},
    {"hpgl2_cutter_then_moves_stays_hpgl", "IN;EC1;PU400,400;PD1200,400;", true, cPLTParser::dialectHPGL},
    // Two letters make no instruction without what follows one.
    {"letters_without_parameters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false, 0},
    {"empty", "", false, 0},
    // Only the first 64 characters count.
    {"command_too_late", "..............................................................................IN",
     false, 0},
};

INSTANTIATE_TEST_SUITE_P(Heads, PlotDetect, ::testing::ValuesIn(kDetects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlotFileLimits, UnrecognisedFileGivesNoPaths)
{
    cPLTParser parser;
    EXPECT_FALSE(parser.parseBytes("hello world"));
    EXPECT_TRUE(parser.getPaths().empty());
    EXPECT_FALSE(parser.getError().empty());
}

TEST(PlotFileLimits, NodeLimitStopsAndKeepsWhatWasRead)
{
    std::string text = "IN;PU0,0;PD";
    for (int i = 0; i < 1000; ++i)
        text += std::to_string(i) + ",0,";
    text += "0,0;";
    cPLTParser parser;
    cPLTParser::Limits limits;
    limits.nodes = 100;
    parser.setLimits(limits);
    EXPECT_FALSE(parser.parseBytes(text));
    EXPECT_FALSE(parser.getError().empty());
    ASSERT_EQ(parser.getPaths().size(), 1u);
    EXPECT_EQ(parser.getPaths().front().getNodes().size(), 100u);
}

TEST(PlotFileLimits, ResolutionThatIsNoNumberIsIgnored)
{
    cPLTParser parser;
    parser.setResolution(0);
    parser.setResolution(std::nan(""));
    EXPECT_EQ(parser.getResolution(), 40.0);
    parser.setResolution(100);
    ASSERT_TRUE(parser.parseBytes("IN;PU0,0;PD1000,0;"));
    EXPECT_EQ(describe(parser.getPaths()), "open 0,0,0: 0,0 -10,0");
}

TEST(PlotFileLimits, ProgressReachesTheEnd)
{
    std::uint64_t last = 0, total = 0;
    cPLTParser parser;
    parser.setProgressSink([&](std::uint64_t done, std::uint64_t all) {
        EXPECT_GE(done, last);
        last = done;
        total = all;
    });
    ASSERT_TRUE(parser.parseBytes("IN;PU0,0;PD400,0;"));
    EXPECT_EQ(last, total);
}

class PlotFileOnDisk : public TempDirTest {};

TEST_F(PlotFileOnDisk, FixtureWithPensAndGarbage)
{
    cPLTParser parser;
    ASSERT_TRUE(parser.parse(wxString(fixture("import/plt/two_pens.plt").string()))) << parser.getError();
    EXPECT_EQ(describe(parser.getPaths()),
              "closed 0,0,0: 0,0 -50,0 -50,25 -0,25 -0,0 | open 255,0,0: 10,5 -40,5 -40,20");
}

// hp2xx's test plot separates its numbers with a comma and a blank; it used
// to come in as a tangle of lines through the origin.
TEST_F(PlotFileOnDisk, HpTestPlotWithBlanksGivesSevenNestedSquares)
{
    const std::filesystem::path plot = "/usr/share/doc/hp2xx/hp-tests/colors.hp";
    if (!std::filesystem::exists(plot))
        GTEST_SKIP() << "hp2xx's test plots are not installed";
    const std::filesystem::path copy = dir() / "colors.plt";
    std::filesystem::copy_file(plot, copy);
    cPLTParser parser;
    ASSERT_TRUE(parser.parse(wxString(copy.string()))) << parser.getError();
    const tvList<cPath>& paths = parser.getPaths();
    ASSERT_EQ(paths.size(), 7u);
    int index = 0;
    for (const cPath& p : paths) {
        ++index;
        SCOPED_TRACE(index);
        EXPECT_FALSE(p.isStatus(PathOpen));
        EXPECT_EQ(p.getNodes().size(), 5u);
        // calculateRange widens every range by 0.01 mm.
        const double half = 2.5 * index + 0.01;
        const tvRange r = p.getRange();
        EXPECT_NEAR(r.min.x, -half, 1e-9);
        EXPECT_NEAR(r.min.y, -half, 1e-9);
        EXPECT_NEAR(r.max.x, half, 1e-9);
        EXPECT_NEAR(r.max.y, half, 1e-9);
        EXPECT_EQ(p.getFill(), cPLTParser::getPenColor(index - 1));
    }
}

// hp2xx's test plots that set up the plotter (size, window, scale, pen
// widths) before the first drawing command were refused as no plot file.
struct HpTestPlot {
    const char* file; // in /usr/share/doc/hp2xx/hp-tests
    std::size_t paths;
    tvRange first; // of the first path, mm, widened by 0.01 as calculateRange does
};

std::ostream& operator<<(std::ostream& os, const HpTestPlot& c)
{
    return os << c.file;
}

class HpTestPlots : public TempDirTest, public ::testing::WithParamInterface<HpTestPlot> {};

TEST_P(HpTestPlots, OpenWithTheirSetUp)
{
    const std::filesystem::path plot = std::filesystem::path("/usr/share/doc/hp2xx/hp-tests") / GetParam().file;
    if (!std::filesystem::exists(plot))
        GTEST_SKIP() << "hp2xx's test plots are not installed";
    const std::filesystem::path copy = dir() / "plot.plt";
    std::filesystem::copy_file(plot, copy);
    cPLTParser parser;
    ASSERT_TRUE(parser.parse(wxString(copy.string()))) << parser.getError();
    EXPECT_EQ(parser.getDialect(), cPLTParser::dialectHPGL);
    const tvList<cPath>& paths = parser.getPaths();
    EXPECT_EQ(paths.size(), GetParam().paths);
    ASSERT_FALSE(paths.empty());
    const tvRange extent = paths.front().getRange();
    EXPECT_NEAR(extent.min.x, GetParam().first.min.x, 1e-9);
    EXPECT_NEAR(extent.min.y, GetParam().first.min.y, 1e-9);
    EXPECT_NEAR(extent.max.x, GetParam().first.max.x, 1e-9);
    EXPECT_NEAR(extent.max.y, GetParam().first.max.y, 1e-9);
}

const HpTestPlot kHpTestPlots[] = {
    // A frame of 260 x 190 mm and a square outside the window.
    {"iw.hp", 2, {{-130.01, -95.01}, {130.01, 95.01}}},
    // 22 lines of 100 mm, each with a label.
    {"ul.hp", 22, {{-0.01, -0.01}, {100.01, 0.01}}},
    // 32 lines of 40 mm in eight pens; its commands end with line breaks.
    {"pw.hpg", 32, {{-40.01, -30.01}, {0.01, -29.99}}},
};

INSTANTIATE_TEST_SUITE_P(Files, HpTestPlots, ::testing::ValuesIn(kHpTestPlots), [](const auto& info) {
    std::string name = info.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST_F(PlotFileOnDisk, MissingFileFails)
{
    cPLTParser parser;
    EXPECT_FALSE(parser.detectFormat(wxPath("none.plt")));
    EXPECT_FALSE(parser.parse(wxPath("none.plt")));
    EXPECT_FALSE(parser.getError().empty());
}

// --- plot files written by our own command output -------------------------------------------

// Every definition we ship writes its moves; the program's own import must
// give back the same points (within half a cutter unit, 0.0125 mm) at the
// same place, whatever the coordinates.
struct ReadBackDriver {
    const char* name;
    const char* definition; // file of resources/drivers/
    const char* manufacturer;
};

std::ostream& operator<<(std::ostream& os, const ReadBackDriver& c)
{
    return os << c.name;
}

// Polylines in millimetres on the media; no three points of a line lie on
// one straight line, so that a driver that leaves such points out writes
// every one of them.
struct ReadBackDesign {
    const char* name;
    std::vector<std::vector<tvPoint>> lines;
};

std::ostream& operator<<(std::ostream& os, const ReadBackDesign& c)
{
    return os << c.name;
}

const ReadBackDesign kReadBackDesigns[] = {
    {"square_and_triangle",
     {{{10, 10}, {60, 10}, {60, 35}, {10, 35}, {10, 10}}, {{80.5, 12.25}, {100, 40}, {70.025, 40}}}},
    // Left of and below the origin (a head moved back, a design placed off
    // the media): the signs must survive.
    {"negative", {{{-120.5, -40}, {-10, -40.025}, {-10.05, 5}, {-0.025, -0.05}}}},
    // A banner as long as the longest roll and as wide as the widest cutter.
    {"long_banner", {{{0, 0}, {49999.975, 0.025}, {49999.95, 1599.975}, {0.05, 1600}, {0, 0}}}},
    // Moves of one and two cutter units.
    {"one_unit_steps", {{{5, 5}, {5.025, 5}, {5.025, 5.025}, {5.075, 5.05}}}},
};

class PlotReadBack : public DriverTest,
                     public ::testing::WithParamInterface<std::tuple<ReadBackDriver, ReadBackDesign, bool>> {};

TEST_P(PlotReadBack, SameGeometry)
{
    const ReadBackDriver& c = std::get<0>(GetParam());
    const std::vector<std::vector<tvPoint>>& design = std::get<1>(GetParam()).lines;
    // Written and read where the user's numbers take a decimal comma.
    std::optional<CommaLocale> comma;
    if (std::get<2>(GetParam())) {
        comma.emplace();
        if (!comma->ok())
            GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    std::ifstream in(sourceDir() / "resources" / "drivers" / c.definition, std::ios::binary);
    ASSERT_TRUE(in) << c.definition;
    addDefinition(c.definition, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    // The cutter's axes as the definition sets them, x written first.
    writeConfig({{"Rotate90", "1"}});

    {
        auto driver = makeDriver(c.manufacturer);
        driver->open();
        driver->initialise();
        for (const auto& line : design) {
            driver->toolUpTo(line[0].x, line[0].y);
            for (std::size_t i = 1; i < line.size(); ++i)
                driver->toolDownTo(line[i].x, line[i].y);
        }
        driver->toolUpTo(0, 0);
        driver->close();
        ASSERT_FALSE(driver->isError());
    }

    cPLTParser parser;
    ASSERT_TRUE(parser.parse(wxPath("out.plt"))) << parser.getError() << "\n" << output();
    ASSERT_EQ(parser.getPaths().size(), design.size()) << output();
    auto path = parser.getPaths().begin();
    for (const auto& line : design) {
        ASSERT_EQ(path->getNodes().size(), line.size()) << output();
        auto node = path->getNodes().begin();
        for (const tvPoint& p : line) {
            // One plotter unit is 0.025 mm.
            EXPECT_NEAR(node->getPoint().x, p.x, 0.0125) << output();
            EXPECT_NEAR(node->getPoint().y, p.y, 0.0125) << output();
            ++node;
        }
        ++path;
    }
}

const ReadBackDriver kReadBackDrivers[] = {
    {"foison", "foison.xml", "Foison"},
    {"gcc", "gcc.xml", "GCC"},
    {"dmpl", "generic_dmpl.xml", "Generic DMPL"},
    {"hpgl", "generic_hpgl.xml", "Generic HP-GL"},
    {"hpgl2", "generic_hpgl2.xml", "Generic HP-GL/2"},
    {"graphtec", "graphtec.xml", "Graphtec"},
    {"haiwojia", "haiwojia.xml", "Haiwojia"},
    {"helitin", "helitin.xml", "Helitin"},
    {"kaxing", "kaxing.xml", "Kaxing"},
    {"kingrabbit", "kingrabbit.xml", "KingRabbit"},
    {"liyu", "liyu.xml", "Liyu"},
    {"roland", "roland.xml", "Roland"},
    {"saga", "saga.xml", "Saga"},
    {"skycut", "skycut.xml", "SkyCut"},
    {"summa", "summa.xml", "Summa"},
    {"teneth", "teneth.xml", "Teneth"},
};

INSTANTIATE_TEST_SUITE_P(Drivers, PlotReadBack,
                         ::testing::Combine(::testing::ValuesIn(kReadBackDrivers), ::testing::ValuesIn(kReadBackDesigns),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name
                                    + (std::get<2>(info.param) ? "_decimal_comma" : "");
                         });

} // namespace
} // namespace trv::test

// --- into the document ---------------------------------------------------------------------

namespace trv::test {
namespace {

struct ProgressRecord : ProgressSink {
    wxString title;
    std::vector<int> values;
    int ends = 0;
    bool start(const wxString& t, const wxString&, int) override
    {
        title = t;
        return true;
    }
    void startWithAbort(const wxString& t, const wxString& m, int n) override { start(t, m, n); }
    void update(int v) override { values.push_back(v); }
    bool updateAndCheckAbort(int v) override
    {
        update(v);
        return false;
    }
    bool end() override
    {
        ++ends;
        return true;
    }
};

TEST_F(DesignImportTest, PlotFileReplacesTheDesignWithProgress)
{
    std::string text = "IN;SP3;PU0,0;";
    for (int i = 1; i <= 20000; ++i) // about 250 KB: several reports
        text += "PD" + std::to_string(i) + "," + std::to_string(i % 7) + ";";
    writeFile(path("big.plt"), text);
    ProgressRecord progress;
    ASSERT_TRUE(readPlotDesign(doc, wxPath("big.plt"), 40.0, &progress));
    ASSERT_EQ(doc.getImagePaths().size(), 1u);
    EXPECT_EQ(doc.getImagePaths().front().getStroke().c, 255); // pen 3 is red
    EXPECT_EQ(doc.getImagePaths().front().getID(), 1u);
    EXPECT_EQ(doc.getRenderMethod(), 1);
    EXPECT_EQ(progress.title, "Parse plt-data");
    ASSERT_GE(progress.values.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    EXPECT_EQ(progress.values.back(), 100);
    EXPECT_EQ(progress.ends, 1);
    EXPECT_TRUE(told.empty());
}

struct PlotRefusal {
    const char* name;
    const char* bytes; // null: no file at all
    long text;
};

std::ostream& operator<<(std::ostream& os, const PlotRefusal& c)
{
    return os << c.name;
}

class PlotRefused : public DesignImportTest, public ::testing::WithParamInterface<PlotRefusal> {};

TEST_P(PlotRefused, DesignKeptAndUserTold)
{
    const std::string name = std::string(GetParam().name) + ".plt";
    if (GetParam().bytes)
        writeFile(path(name), GetParam().bytes);
    EXPECT_FALSE(readPlotDesign(doc, wxPath(name), 40.0, nullptr));
    expectKept(GetParam().text, wxPath(name));
}

const PlotRefusal kPlotRefusals[] = {
    {"missing", nullptr, importText::kOpenFailed},
    {"not_a_plot_file", "<svg></svg>", importText::kNotPlotFile},
    {"nothing_drawn", "IN;SP1;PU100,100;", importText::kNoShapes},
};

INSTANTIATE_TEST_SUITE_P(Files, PlotRefused, ::testing::ValuesIn(kPlotRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

// The Summa OPOS mark analysis and marker set-up block without a window: a
// table of designs with what the analysis must find, and the block as golden
// text over the settings.

#include "registration/opos_marks.h"

#include "document/trelvic.h"
#include "model/color.h"
#include "model/path.h"
#include "model/path_marks.h"
#include "tests/document/design_shapes.h"
#include "tests/document/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace trv::test {
namespace {

using opos::MarkLayout;
using opos::Settings;

const std::string kEsc = "\x1b;@:";

// Squares of size s at the four corners of a w x h design.
void cornerSquares(cTrelvic& d, double w, double h, double s)
{
    addRectangle(d, 0, 0, s, s);
    addRectangle(d, 0, h - s, s, h);
    addRectangle(d, w - s, h - s, w, h);
    addRectangle(d, w - s, 0, w, s);
}

struct AnalysisRow {
    const char* name;
    std::function<void(cTrelvic&)> design;
    int type;
    int count;
    double size;
    double distance;
    int flagged; // paths taken out of the cut
};

std::ostream& operator<<(std::ostream& os, const AnalysisRow& r)
{
    return os << r.name;
}

const AnalysisRow kAnalysis[] = {
    {"four_5mm_squares_at_the_corners",
     [](cTrelvic& d) {
         cornerSquares(d, 300, 200, 5);
         addRectangle(d, 100, 50, 200, 150);
     },
     0, 2, 5.0, 295.0, 4},
    {"a_printed_line_along_the_bottom_edge_makes_it_xy",
     [](cTrelvic& d) {
         cornerSquares(d, 300, 200, 5);
         addRectangle(d, 20, 0, 280, 0.5);
         addRectangle(d, 100, 50, 200, 150);
     },
     1, 2, 5.0, 295.0, 5},
    {"four_marks_along_the_top_edge_give_the_first_distance",
     [](cTrelvic& d) {
         cornerSquares(d, 300, 200, 5);
         addRectangle(d, 95, 195, 100, 200);
         addRectangle(d, 195, 195, 200, 200);
     },
     0, 4, 5.0, 95.0, 6},
    {"one_top_mark_keeps_width_minus_two",
     [](cTrelvic& d) {
         addRectangle(d, 0, 0, 5, 5);
         addRectangle(d, 0, 195, 5, 200);
         addRectangle(d, 295, 0, 300, 5);
         addRectangle(d, 100, 50, 200, 150);
     },
     0, 1, 5.0, 298.0, 3},
    {"no_path_at_the_corner_point_gives_2mm",
     [](cTrelvic& d) {
         addRectangle(d, 0, 100, 2, 102);
         addRectangle(d, 100, 0, 102, 2);
         addRectangle(d, 298, 198, 300, 200);
     },
     0, 1, 2.0, 298.0, 3},
    {"a_design_path_near_the_top_edge_is_flagged",
     [](cTrelvic& d) {
         cornerSquares(d, 300, 200, 5);
         addRectangle(d, 100, 50, 200, 197);
     },
     1, 2, 5.0, 295.0, 5},
    {"an_empty_design_has_no_type", [](cTrelvic&) {}, -1, 0, 2.0, -2.0, 0},
};

class OposAnalysis : public DocumentTest, public ::testing::WithParamInterface<AnalysisRow> {};

TEST_P(OposAnalysis, FindsTypeCountSizeAndDistance)
{
    const AnalysisRow& row = GetParam();
    writePackage();
    cTrelvic& d = makeDoc();
    ASSERT_TRUE(d.init(true));
    row.design(d);
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(true);

    const MarkLayout measured = opos::analyseMarks(d, nullptr);
    for (const cPath& p : d.getImagePaths())
        EXPECT_FALSE(p.isStatus(PathAuxiliary)) << "measuring only flags nothing";
    cPathMarks flagged;
    const MarkLayout marks = opos::analyseMarks(d, &flagged);
    EXPECT_EQ(marks.detectedType, measured.detectedType);
    EXPECT_EQ(marks.detectedType, row.type);
    EXPECT_EQ(marks.markerXCount, row.count);
    EXPECT_NEAR(marks.markSize, row.size, 1e-9);
    EXPECT_NEAR(marks.markerXDistance, row.distance, 1e-9);
    EXPECT_EQ(static_cast<int>(flagged.size()), row.flagged);
    flagged.restore();
}

INSTANTIATE_TEST_SUITE_P(Designs, OposAnalysis, ::testing::ValuesIn(kAnalysis),
                         [](const auto& info) { return std::string(info.param.name); });

// The flagging keeps a path the user had switched off as it was.
TEST_F(DocumentTest, OposFlaggingGivesBackOnlyWhatItTook)
{
    writePackage();
    cTrelvic& d = makeDoc();
    ASSERT_TRUE(d.init(true));
    cornerSquares(d, 300, 200, 5);
    d.getImagePaths().front().getStatus() |= PathAuxiliary; // the user's "knife off"
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(true);
    cPathMarks flagged;
    opos::analyseMarks(d, &flagged);
    EXPECT_EQ(flagged.size(), 3u);
    flagged.restore();
    int off = 0;
    for (const cPath& p : d.getImagePaths())
        off += p.isStatus(PathAuxiliary) ? 1 : 0;
    EXPECT_EQ(off, 1);
    EXPECT_TRUE(d.getImagePaths().front().isStatus(PathAuxiliary));
}

// A 100,000-path design is analysed when the dialog opens (the benchmark
// times it); here only that it comes out right.
TEST_F(DocumentTest, OposAnalysisOfAManyPathDesign)
{
    writePackage();
    cTrelvic& d = makeDoc();
    ASSERT_TRUE(d.init(true));
    cornerSquares(d, 300, 200, 5);
    for (int i = 0; i < 20000; ++i)
        addRectangle(d, 10 + (i % 200), 10 + (i / 200) % 100, 11 + (i % 200), 11 + (i / 200) % 100);
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(true);
    const MarkLayout marks = opos::analyseMarks(d, nullptr);
    EXPECT_EQ(marks.detectedType, 0);
    EXPECT_EQ(marks.markerXCount, 2);
}

// --- The block ----------------------------------------------------------------------------

struct BlockRow {
    const char* name;
    Settings settings;
    bool forPlotFile;
    std::string items; // after ESC ";@:" and the five geometry items
};

std::ostream& operator<<(std::ostream& os, const BlockRow& r)
{
    return os << r.name;
}

Settings make(int type, int origin, int automation, int panelling, int recut = 40)
{
    Settings s;
    s.type = type;
    s.origin = origin;
    s.automation = automation;
    s.panelling = panelling;
    s.recutOffset = recut;
    return s;
}

const BlockRow kBlocks[] = {
    {"opos_mark_off_off", make(0, 0, 0, 0), false,
     "SET SPECIAL_LOAD=OPOS.SET OPOS_ORIGIN=MARK.SET OPOS_SHEET_MODE OFF.SET OPOS_PANELLING OFF."
     "LOAD_MARKERS.END."},
    {"xy_xyline_roll_on", make(1, 1, 1, 1), false,
     "SET SPECIAL_LOAD=OPOS_XY.SET OPOS_ORIGIN=XY_LINE.SET OPOS_SHEET_MODE OFF.SET OPOS_PANELLING ON."
     "SET RECUT_OFFSET=40.LOAD_MARKERS.END."},
    {"opos_current_sheets_on4", make(0, 2, 2, 2, 4000), false,
     "SET SPECIAL_LOAD=OPOS.SET OPOS_ORIGIN=CURRENT_POSITION.SET OPOS_SHEET_MODE ON.SET OPOS_PANELLING ON4."
     "SET RECUT_OFFSET=4000.LOAD_MARKERS.END."},
    {"barcode_centre_sent_has_no_special_load", make(2, 3, 0, 0), false,
     "SET OPOS_ORIGIN=CENTER_OF_MEDIA.SET OPOS_SHEET_MODE OFF.SET OPOS_PANELLING OFF.LOAD_MARKERS.END."},
    {"barcode_in_a_plot_file_loads_as_xy", make(2, 0, 0, 0), true,
     "SET SPECIAL_LOAD=OPOS_XY.SET OPOS_ORIGIN=MARK.SET OPOS_SHEET_MODE OFF.SET OPOS_PANELLING OFF."
     "LOAD_MARKERS.END."},
    {"opos_in_a_plot_file_stays_opos", make(0, 0, 2, 0), true,
     "SET SPECIAL_LOAD=OPOS.SET OPOS_ORIGIN=MARK.SET OPOS_SHEET_MODE ON.SET OPOS_PANELLING OFF."
     "SET RECUT_OFFSET=40.LOAD_MARKERS.END."},
};

class OposBlock : public ::testing::TestWithParam<BlockRow> {};

TEST_P(OposBlock, ItemsInOrderWithoutSeparators)
{
    const BlockRow& row = GetParam();
    MarkLayout marks;
    marks.markSize = 4.98;
    marks.markerXDistance = 295.0;
    marks.markerXCount = 2;
    const std::string geometry = "SET MARKER_X_DIS=11800.SET MARKER_Y_DIS=7800.SET MARKER_X_SIZE=199."
                                 "SET MARKER_Y_SIZE=199.SET MARKER_X_N=2.";
    EXPECT_EQ(opos::markerBlock(row.settings, marks, 199.98, row.forPlotFile), kEsc + geometry + row.items);
}

INSTANTIATE_TEST_SUITE_P(Settings, OposBlock, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Broken imports: a non-finite or huge length gives a bounded number, never
// an undefined one.
TEST(OposBlockLengths, NonFiniteAndHugeLengthsStayInRange)
{
    MarkLayout marks;
    marks.markSize = std::numeric_limits<double>::quiet_NaN();
    marks.markerXDistance = 1e300;
    const std::string block = opos::markerBlock(Settings(), marks, std::numeric_limits<double>::infinity(), false);
    EXPECT_NE(block.find("SET MARKER_X_DIS=" + std::to_string(std::numeric_limits<long>::max()) + "."),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("SET MARKER_X_SIZE=0.SET MARKER_Y_SIZE=0."), std::string::npos) << block;
    EXPECT_NE(block.find("SET MARKER_Y_DIS=0."), std::string::npos) << block; // inf - NaN is NaN
}

} // namespace
} // namespace trv::test

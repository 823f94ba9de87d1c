// The transfer file: a known document against a golden file, reading it
// back, flags, rounding to micrometres, and damaged or hostile files.

#include "import/vec_transfer.h"

#include "document/selection.h"
#include "import/design_import.h"
#include "model/atomic_file.h"
#include "svg_test_util.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace trv::test {
namespace {

// Returns the raw contents of a file. A file that cannot be opened yields an empty string rather
// than an error, which is why the callers assert that the result is not empty before they use it.
std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encodes one number as the transfer file stores it: eight bytes, lowest byte first, negatives in
// two's complement. 1000 (0x3E8) becomes E8 03 and six zero bytes, and -1 becomes eight FF bytes.
// The shift works on the unsigned value so that a negative number brings its sign bits along in a
// defined way.
std::string field(std::int64_t v)
{
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff);
    return s;
}

// Joins numbers into file bytes. Since each number takes eight bytes, field k starts at byte 8 *
// k; the fixed offsets in the write tests below rest on this.
std::string fields(std::initializer_list<std::int64_t> values)
{
    std::string s;
    for (std::int64_t v : values)
        s += field(v);
    return s;
}

// The document of tests/fixtures/import/vec/known_document.vec.
struct KnownDocument {
    // The list index is what a path record stores as its colour. The third path's fill, (0, 255,
    // 0, 0), is left out of this list on purpose, as GoldenFileReadsBack expects that path to come
    // back without a colour.
    std::vector<CMYK_color> colors = {CMYK_color(255, 0, 0, 0), CMYK_color(0, 0, 255, 0)};
    tvList<cPath> paths;
    tvList<cPath> marks;

    // Builds one path for each case of the format: closed and filled, open and dashed, a curve
    // with an unlisted colour, no nodes at all, and a registration mark. The golden file holds the
    // bytes of exactly these values in this order, and GoldenFileReadsBack walks the paths in the
    // same order, so a change here needs a matching golden file and matching expectations.
    KnownDocument()
    {
        cPath square;
        square.moveTo(0, 0);
        square.lineTo(10, 0);
        square.lineTo(10, 10);
        square.lineTo(0, 10);
        square.lineTo(0, 0);
        square.setFill(CMYK_color(255, 0, 0, 0));
        square.calculateRange();
        // The list takes a copy, so colours, dashes and the range have to be set before this call.
        paths.push_back(square);

        cPath dashed;
        dashed.moveTo(0, 0);
        dashed.lineTo(5, 0);
        // 12.3456 mm does not fit a whole number of micrometres: it is written as 12346 and read
        // back as 12.346.
        dashed.lineTo(5, 12.3456);
        dashed.setStroke(CMYK_color(0, 0, 255, 0));
        dashed.setDashed(1, 1);
        dashed.calculateRange();
        paths.push_back(dashed);

        cPath curve;
        curve.moveTo(0, 0);
        // The first control point tests the rounding of small negative lengths: -0.0004 mm is
        // written as 0 and -0.0016 mm as -2.
        curve.curveTo(-0.0004, -0.0016, 3, 4, 0, 0);
        curve.setFill(CMYK_color(0, 255, 0, 0));
        curve.calculateRange();
        paths.push_back(curve);

        paths.push_back(cPath()); // no nodes: no record

        cPath mark;
        mark.moveTo(100, 100);
        mark.lineTo(105, 100);
        mark.lineTo(105, 105);
        mark.lineTo(100, 100);
        mark.setStroke(CMYK_color(0, 0, 0, 0));
        mark.calculateRange();
        marks.push_back(mark);
    }
};

std::filesystem::path golden()
{
    return fixture("import/vec/known_document.vec");
}

class VecFile : public TempDirTest {};

TEST_F(VecFile, KnownDocumentMatchesTheGoldenFile)
{
    KnownDocument doc;
    cVecTransfer vec;
    // write() returns true on failure, so success is asserted with ASSERT_FALSE.
    // writeTransferDesign(), used near the end, answers the other way round.
    ASSERT_FALSE(vec.write(wxPath("out.vec"), doc.colors, doc.paths, doc.marks, false)) << vec.getError();
    const std::string written = readFile(path("out.vec"));
    const std::string expected = readBytes(golden());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(written.size(), expected.size());
    // Compared as a bool so that a failure prints the short message and not two blocks of binary
    // data.
    EXPECT_TRUE(written == expected) << "the bytes differ from known_document.vec";
    // No temporary file is left beside it (the folder holds the test's home too).
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"home", "out.vec"}));
}

// Reads the golden file instead of a fresh one, so the reader is tested apart from the writer.
// Only what the format keeps can be expected: lengths in whole micrometres, and colours that were
// in the list.
TEST_F(VecFile, GoldenFileReadsBack)
{
    cVecTransfer vec;
    ASSERT_EQ(vec.read(wxString(golden().string())), cVecTransfer::ReadOk) << vec.getError();
    const auto& c = vec.getContent();
    ASSERT_EQ(c.colors.size(), 2u);
    // KnownDocument has four paths and a mark. The path without nodes has no record, which leaves
    // square, dashed path, curve and mark.
    ASSERT_EQ(c.imagePaths.size(), 4u); // the mark has no mark flag: it comes back as a path
    EXPECT_TRUE(c.regmarks.empty());

    auto it = c.imagePaths.begin();
    // The square: a move and four lines, filled red, closed.
    EXPECT_EQ(it->getNodes().size(), 5u);
    EXPECT_TRUE(it->getFill().set);
    EXPECT_EQ(it->getFill().c, 255);
    EXPECT_FALSE(it->isStatus(PathOpen));
    ++it;
    // The open path: a move, a zero-length curve, two lines; dashed 1 / 1;
    // 12.3456 mm came back as 12.346.
    ASSERT_EQ(it->getNodes().size(), 4u);
    EXPECT_TRUE(std::next(it->getNodes().begin())->isCurve());
    EXPECT_TRUE(it->isStatus(PathOpen));
    EXPECT_TRUE(it->isStatus(PathDashed));
    EXPECT_EQ(it->getDashedUpLength(), 1.0);
    // The dashed path stores colour index 1, the second list entry, whose y is 255. It lands in
    // the stroke because the path is open.
    EXPECT_EQ(it->getStroke().y, 255);
    EXPECT_DOUBLE_EQ(it->getNodes().back().getPoint().y, 12.346);
    ++it;
    // The colour index the writer gives an unlisted colour is no colour here.
    EXPECT_FALSE(it->getFill().set);
    // Both slots are checked, as a colour that is missing from the fill could otherwise have ended
    // up in the stroke.
    EXPECT_FALSE(it->getStroke().set);
}

TEST_F(VecFile, UnwritableFileIsReportedAsFailure)
{
    // Used to report success, and the drawing program was started on a
    // file that was never written.
    KnownDocument doc;
    cVecTransfer vec;
    // The writer does not create missing folders, so the target cannot be opened and the call
    // answers true, for failure.
    EXPECT_TRUE(vec.write(wxPath("no/such/folder/out.vec"), doc.colors, doc.paths, doc.marks, true));
    EXPECT_FALSE(vec.getError().empty());
}

TEST_F(VecFile, FailedWriteKeepsTheOldFile)
{
    writeFile(path("taken.vec"), "old");
    KnownDocument doc;
    cVecTransfer vec;
    // Has to be set right before the write, since it applies to the next close. The data has been
    // written by then, so the test covers an error that shows up only at the last moment: the old
    // file must still be in place and the system's text for EIO must reach getError().
    trv::testing::failNextFileStep(eFileStep::close, EIO); // as a network file system reports a lost write
    EXPECT_TRUE(vec.write(wxPath("taken.vec"), doc.colors, doc.paths, doc.marks, false));
    EXPECT_NE(vec.getError().Find("Input/output error"), wxNOT_FOUND) << vec.getError();
    EXPECT_EQ(readFile(path("taken.vec")), "old");
}

TEST(VecWrite, ActiveOnlyCountsExactlyTheRecordsWritten)
{
    KnownDocument doc;
    // Only the square becomes active, so one record out of the three paths with nodes and the mark
    // is expected.
    doc.paths.front().getStatus() |= PathActive;
    // The mark is not active either: it is left out and not counted.
    const std::string bytes = cVecTransfer::encode(doc.colors, doc.paths, doc.marks, true);
    cVecTransfer vec;
    ASSERT_EQ(vec.readBytes(bytes), cVecTransfer::ReadOk) << vec.getError();
    EXPECT_EQ(vec.getContent().imagePaths.size(), 1u);
    std::int64_t count = 0;
    // The path count follows the header of three fields (24 bytes) and two colours of three fields
    // each (2 * 24), so it starts at byte 72. It is read directly because a count that disagrees
    // with the records is the error this test looks for. Copying into an integer relies on a host
    // that stores the low byte first, as the file does.
    std::memcpy(&count, bytes.data() + 24 + 2 * 24, 8);
    EXPECT_EQ(count, 1);
}

TEST(VecWrite, NoColoursGivesIndexZero)
{
    KnownDocument doc;
    const std::string bytes = cVecTransfer::encode({}, doc.paths, {}, false);
    std::int64_t n = -1, index = -1;
    std::memcpy(&n, bytes.data() + 16, 8);
    // Without colours the path count is at byte 24 and the first record at byte 32. The record
    // begins with its flags, so the colour index is eight bytes further on.
    std::memcpy(&index, bytes.data() + 32 + 8, 8); // the first record's colour index
    EXPECT_EQ(n, 0);
    EXPECT_EQ(index, 0);
}

TEST(VecWrite, PointsAsTheDocumentShowsThem)
{
    tvList<cPath> paths;
    cPath p;
    p.moveTo(1, 2);
    p.lineTo(3, 4);
    p.calculateRange();
    paths.push_back(p);
    // The last argument maps each point before it is rounded to micrometres. The start (1, 2)
    // becomes (11, 4) mm and is stored as 11000 and 4000, behind the record's flags and colour
    // index, hence the 16 added to the record's offset.
    const std::string bytes = cVecTransfer::encode({}, paths, {}, false,
                                                   [](const tvPoint& q) { return tvPoint(q.x + 10, q.y * 2); });
    EXPECT_EQ(bytes.substr(32 + 16, 16), fields({11000, 4000}));
}

TEST(VecWrite, CombinedPathsCarryTheCombinedFlag)
{
    tvList<cPath> paths;
    for (int i = 0; i < 3; ++i) {
        cPath p;
        p.moveTo(i, 0);
        p.lineTo(i, 1);
        p.lineTo(i + 1, 1);
        p.lineTo(i, 0);
        // The levels are 0, 1, 1, yet all three paths must come back combined: the path with level
        // 0 belongs to the run that the next ones continue.
        p.setCombineLevel(i == 0 ? 0 : 1);
        p.calculateRange();
        paths.push_back(p);
    }
    const std::string bytes = cVecTransfer::encode({}, paths, {}, false);
    cVecTransfer vec;
    ASSERT_EQ(vec.readBytes(bytes), cVecTransfer::ReadOk);
    for (const cPath& p : vec.getContent().imagePaths)
        EXPECT_TRUE(p.isStatus(PathCombined));
}

// --- micrometre rounding ------------------------------------------------------------------

struct RoundCase {
    // Also used as the name of the generated test, so it must be unique in its table and consist
    // of letters, digits and underscores.
    const char* name;
    double mm;
    std::int64_t file;
};

std::ostream& operator<<(std::ostream& os, const RoundCase& c)
{
    return os << c.name;
}

class VecRounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(VecRounding, FileUnit)
{
    EXPECT_EQ(cVecTransfer::toFileUnit(GetParam().mm), GetParam().file);
}

// Halves round away from zero, so a length and its negative give the same magnitude: 0.0005 mm is
// 1 and -0.0005 mm is -1. Values with no sensible length become 0, and huge ones stop at 9.2e18,
// just inside the range of a 64-bit integer, since converting a larger double would be undefined.
const RoundCase kRounding[] = {
    {"small_negative_is_zero", -0.0004, 0},
    // Negative lengths used to be pulled a micrometre toward zero (-0.0016
    // as -1, -1 mm as -999): they round as their magnitudes do.
    {"negative_rounds_to_nearest", -0.0016, -2},
    {"whole_negative_millimetre", -1.0, -1000},
    {"negative_half_a_micrometre", -0.0005, -1},
    {"negative_as_positive", -12.3456, -12346},
    {"positive_rounds_half_up", 12.3456, 12346},
    {"half_a_micrometre", 0.0005, 1},
    {"zero", 0.0, 0},
    {"not_a_number_is_zero", std::nan(""), 0},
    {"infinity_is_zero", std::numeric_limits<double>::infinity(), 0},
    {"huge_is_clamped", 1e300, 9200000000000000000LL},
    {"huge_negative_is_clamped", -1e300, -9200000000000000000LL},
};

INSTANTIATE_TEST_SUITE_P(Values, VecRounding, ::testing::ValuesIn(kRounding),
                         [](const auto& info) { return std::string(info.param.name); });

// A line from the origin to (v, -v) and a curve on to (-v, -v), written,
// read back, written and read again: the points come back as the
// micrometres written, on both trips (a design sent to the drawing program
// and back does not creep).
class VecReadBack : public TempDirTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(VecReadBack, SameMicrometresEveryTrip)
{
    const double v = GetParam().mm;
    // The expected length is computed from the integer in the file, not from v: 12.3456 mm is
    // stored as 12346, so 12.346 is expected after the first trip and again after the second.
    const double asWritten = static_cast<double>(GetParam().file) / 1000.0;
    cPath line;
    line.moveTo(0, 0);
    line.lineTo(v, -v);
    line.curveTo(v, v, -v, v, -v, -v);
    line.setStroke(CMYK_color(0, 0, 255, 0));
    line.calculateRange();
    tvList<cPath> paths;
    paths.push_back(line);
    std::vector<CMYK_color> colors = {CMYK_color(0, 0, 255, 0)};

    for (const char* trip : {"first.vec", "second.vec"}) {
        SCOPED_TRACE(trip);
        cVecTransfer writer;
        ASSERT_FALSE(writer.write(wxPath(trip), colors, paths, {}, false)) << writer.getError();
        cVecTransfer reader;
        ASSERT_EQ(reader.read(wxPath(trip)), cVecTransfer::ReadOk) << reader.getError();
        ASSERT_EQ(reader.getContent().imagePaths.size(), 1u);
        const cPath& back = reader.getContent().imagePaths.front();
        // The file holds an open path's move as a zero-length curve, which
        // comes back in front of the line.
        ASSERT_GE(back.getNodes().size(), 3u);
        // The nodes are taken from the end because the extra zero-length curve sits in front of
        // them; counting from the start would pick the wrong ones.
        const cNode& curve = back.getNodes().back();
        const cNode& corner = *std::prev(back.getNodes().end(), 2);
        EXPECT_DOUBLE_EQ(corner.getPoint().x, asWritten);
        EXPECT_DOUBLE_EQ(corner.getPoint().y, -asWritten);
        EXPECT_DOUBLE_EQ(curve.getBez1().x, asWritten);
        EXPECT_DOUBLE_EQ(curve.getBez2().x, -asWritten);
        EXPECT_DOUBLE_EQ(curve.getPoint().y, -asWritten);
        // The next trip writes what this one read, so an error that grows with each trip would
        // show. The content is taken over here because the reader ends with this pass of the loop.
        paths = reader.getContent().imagePaths;
        colors = reader.getContent().colors;
    }
}

const RoundCase kReadBacks[] = {
    {"one_millimetre", 1.0, 1000},
    {"micrometres", 12.3456, 12346},
    {"half_a_micrometre", 0.0005, 1},
    {"under_half_a_micrometre", 0.0004, 0},
    {"banner_length", 49999.9995, 50000000},
    {"roll_width", 1599.999, 1599999},
};

INSTANTIATE_TEST_SUITE_P(Values, VecReadBack, ::testing::ValuesIn(kReadBacks),
                         [](const auto& info) { return std::string(info.param.name); });

// --- reading: flags ----------------------------------------------------------------------------

// A file with one colour (10, 20, 30) and the given path records.
std::string fileWith(std::initializer_list<std::string> records)
{
    std::string s = fields({cVecTransfer::kMagic, 1, 1, 10, 20, 30, static_cast<std::int64_t>(records.size())});
    for (const std::string& r : records)
        s += r;
    return s;
}

// A closed triangle record with flags and colour index.
std::string triangle(std::int64_t flags, std::int64_t color = 0)
{
    // Flags, colour index, start point and node count, then three line nodes of a type 0 and a
    // point each. Lengths are micrometres, so the corners are (0, 0), (1, 0) and (1, 1) mm, and
    // the last node returns to the start.
    return fields({flags, color, 0, 0, 3, 0, 1000, 0, 0, 1000, 1000, 0, 0, 0});
}

TEST(VecRead, MarkFlagMakesARegistrationMark)
{
    cVecTransfer vec;
    ASSERT_EQ(vec.readBytes(fileWith({triangle(VecRegmark | VecClosed)})), cVecTransfer::ReadOk);
    EXPECT_EQ(vec.getContent().regmarks.size(), 1u);
    EXPECT_TRUE(vec.getContent().imagePaths.empty());
}

TEST(VecRead, ForcedFillIsFilledAndOpenAfterFinishing)
{
    cVecTransfer vec;
    ASSERT_EQ(vec.readBytes(fileWith({triangle(VecForcedFill)})), cVecTransfer::ReadOk);
    auto& paths = vec.getContent().imagePaths;
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(paths.front().getFill().set);
    EXPECT_EQ(paths.front().getFill().m, 20);
    // Finishing is a step of its own after readBytes() and changes the list in place, so the
    // reference taken above sees the result.
    cVecTransfer::finishPaths(paths);
    EXPECT_TRUE(paths.front().isStatus(PathOpen));
}

TEST(VecRead, CombinedRunTakesInTheNextPath)
{
    cVecTransfer vec;
    ASSERT_EQ(vec.readBytes(fileWith({triangle(VecClosed), triangle(VecCombined), triangle(VecClosed),
                                      triangle(VecClosed)})),
              cVecTransfer::ReadOk);
    std::vector<bool> combined;
    for (const cPath& p : vec.getContent().imagePaths)
        combined.push_back(p.isStatus(PathCombined));
    // Only the second record carries the flag, but its neighbours on both sides come back combined
    // as well. The fourth path does not touch the flagged one and stays single.
    EXPECT_EQ(combined, (std::vector<bool>{true, true, true, false}));
}

struct PlaceCase {
    const char* name;
    std::int64_t flags;
    std::size_t image, modules, marks;
    std::uint64_t status; // bits expected on the placed path
};

std::ostream& operator<<(std::ostream& os, const PlaceCase& c)
{
    return os << c.name;
}

class VecPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(VecPlace, WhereThePathGoes)
{
    const PlaceCase& c = GetParam();
    cVecTransfer vec;
    ASSERT_EQ(vec.readBytes(fileWith({triangle(c.flags)})), cVecTransfer::ReadOk);
    const auto& content = vec.getContent();
    EXPECT_EQ(content.imagePaths.size(), c.image);
    EXPECT_EQ(content.signModules.size(), c.modules);
    EXPECT_EQ(content.regmarks.size(), c.marks);
    const cPath& p = !content.imagePaths.empty() ? content.imagePaths.front()
                     : !content.signModules.empty() ? content.signModules.front()
                                                     : content.regmarks.front();
    // Only the bits named in the row are compared, so other status bits may be set. A row with
    // status 0 tests nothing but the list the path went to.
    EXPECT_EQ(p.getStatus() & c.status, c.status);
}

const PlaceCase kPlaces[] = {
    {"plain", VecClosed, 1, 0, 0, 0},
    {"printed_mark", VecPrintedMark, 1, 0, 0, PathPrintedRegmark},
    {"sign_module", VecSignModule, 0, 1, 0, 0},
    {"mark", VecRegmark, 0, 0, 1, 0},
    {"cut_off", VecCutOff, 1, 0, 0, PathCutOff},
    {"forced_fill_wins_over_mark", VecForcedFill | VecRegmark, 1, 0, 0, PathReordered},
};

INSTANTIATE_TEST_SUITE_P(Flags, VecPlace, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

struct ColorCase {
    const char* name;
    std::int64_t flags, index;
    bool fill, stroke;
};

std::ostream& operator<<(std::ostream& os, const ColorCase& c)
{
    return os << c.name;
}

class VecColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(VecColor, ColourSlot)
{
    const ColorCase& c = GetParam();
    cVecTransfer vec;
    ASSERT_EQ(vec.readBytes(fileWith({triangle(c.flags, c.index)})), cVecTransfer::ReadOk);
    const cPath& p = vec.getContent().imagePaths.front();
    EXPECT_EQ(p.getFill().set, c.fill);
    EXPECT_EQ(p.getStroke().set, c.stroke);
}

// fileWith() writes a single colour, so index 0 is the only valid one and 1 is already past the
// table. The rows also fix which flag wins: stroke beats closed, and a printed mark takes no
// colour even with a valid index.
const ColorCase kColors[] = {
    {"closed_is_fill", VecClosed, 0, true, false},
    {"stroke_flag_wins", VecClosed | VecStroke, 0, false, true},
    {"fill_flag_without_closed", VecFill, 0, true, false},
    {"neither_is_stroke", 0, 0, false, true},
    {"no_colour", VecClosed, -1, false, false},
    // Outside the table: used to read beyond it.
    {"index_past_the_table", VecClosed, 1, false, false},
    {"negative_index", VecClosed, -7, false, false},
    {"printed_mark_ignores_the_index", VecClosed | VecPrintedMark, 0, false, false},
};

INSTANTIATE_TEST_SUITE_P(Flags, VecColor, ::testing::ValuesIn(kColors),
                         [](const auto& info) { return std::string(info.param.name); });

// --- reading: foreign, damaged and hostile files -----------------------------------------------

struct BadCase {
    const char* name;
    std::string bytes;
    int result;
};

std::ostream& operator<<(std::ostream& os, const BadCase& c)
{
    return os << c.name;
}

class VecBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(VecBad, Refused)
{
    cVecTransfer vec;
    EXPECT_EQ(vec.readBytes(GetParam().bytes), GetParam().result);
    // A refused file must leave nothing behind, even if part of it could be read. In
    // record_cut_short the first record is complete and only the second is missing.
    EXPECT_TRUE(vec.getContent().imagePaths.empty());
    EXPECT_TRUE(vec.getContent().colors.empty());
}

// A file whose magic or version does not match is no transfer file; one that passes both and then
// fails is unreadable. The counts of 1LL << 60 also cover overflow: at 24 bytes a colour the size
// no longer fits 64 bits. In the last row three fields would be enough for a line node, but type 1
// is a curve and needs more.
const BadCase kBad[] = {
    {"wrong_magic", fields({0x02E70455, 1, 0, 0}), cVecTransfer::ReadNotTransfer},
    {"version_2", fields({cVecTransfer::kMagic, 2, 0, 0}), cVecTransfer::ReadNotTransfer},
    {"empty", "", cVecTransfer::ReadNotTransfer},
    {"header_cut_short", fields({cVecTransfer::kMagic, 1}), cVecTransfer::ReadUnreadable},
    {"colour_count_beyond_the_file", fields({cVecTransfer::kMagic, 1, 1LL << 60, 0}), cVecTransfer::ReadUnreadable},
    {"negative_colour_count", fields({cVecTransfer::kMagic, 1, -1, 0}), cVecTransfer::ReadUnreadable},
    {"path_count_beyond_the_file", fields({cVecTransfer::kMagic, 1, 0, 1LL << 60}), cVecTransfer::ReadUnreadable},
    {"node_count_beyond_the_file", fields({cVecTransfer::kMagic, 1, 0, 1, 0, -1, 0, 0, 1LL << 60}),
     cVecTransfer::ReadUnreadable},
    {"record_cut_short", fields({cVecTransfer::kMagic, 1, 0, 2, 0, -1, 0, 0, 0}), cVecTransfer::ReadUnreadable},
    {"curve_node_cut_short", fields({cVecTransfer::kMagic, 1, 0, 1, 0, -1, 0, 0, 1, 1, 5, 5}),
     cVecTransfer::ReadUnreadable},
};

INSTANTIATE_TEST_SUITE_P(Files, VecBad, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VecRead, EveryCutOfTheGoldenFileIsRefusedOrWhole)
{
    const std::string whole = readBytes(golden());
    // With an empty string the loop below would not run at all and the test would pass without
    // testing anything.
    ASSERT_FALSE(whole.empty());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        cVecTransfer vec;
        const int result = vec.readBytes(std::string_view(whole).substr(0, n));
        // Ending right after the colours is a file without paths.
        if (result == cVecTransfer::ReadOk)
            EXPECT_TRUE(vec.getContent().imagePaths.empty()) << n;
        else
            EXPECT_TRUE(result == cVecTransfer::ReadUnreadable || result == cVecTransfer::ReadNotTransfer) << n;
    }
}

TEST(VecRead, NodeLimitRefusesTheFile)
{
    cVecTransfer vec;
    cVecTransfer::Limits limits;
    // Each triangle has three nodes after its start and would fit the limit alone. Both together
    // exceed five, so the limit has to count over the whole file and not per path.
    limits.nodes = 5;
    vec.setLimits(limits);
    EXPECT_EQ(vec.readBytes(fileWith({triangle(VecClosed), triangle(VecClosed)})), cVecTransfer::ReadUnreadable);
}

TEST_F(VecFile, MissingFileCannotBeOpened)
{
    cVecTransfer vec;
    EXPECT_EQ(vec.read(wxPath("none.vec")), cVecTransfer::ReadCannotOpen);
}

} // namespace
} // namespace trv::test

// --- into and out of the document -------------------------------------------------------------

namespace trv::test {
namespace {

TEST_F(DesignImportTest, TransferFileReplacesTheDesignAndFinishesIt)
{
    // A filled square and a registration mark.
    const std::string file = fields({cVecTransfer::kMagic, 1, 1, 0, 255, 0, 2})
                             + fields({VecClosed, 0, 0, 0, 3, 0, 10000, 0, 0, 10000, 10000, 0, 0, 0})
                             + fields({VecRegmark, -1, 50000, 50000, 2, 0, 55000, 50000, 0, 50000, 55000});
    writeFile(path("in.vec"), file);
    ASSERT_EQ(readTransferDesign(doc, wxPath("in.vec")), cVecTransfer::ReadOk);
    // One path means that the triangle from SetUp() is gone and that the mark was not added to the
    // image paths. The fill's m of 255 then comes from the file's colour, as the old triangle had
    // only y set.
    ASSERT_EQ(doc.getImagePaths().size(), 1u);
    EXPECT_EQ(doc.getImagePaths().front().getFill().m, 255);
    EXPECT_EQ(doc.getRenderMethod(), 1);
    EXPECT_GE(doc.getLayers().size(), 1u); // finished: the layers are built
    // The mark is checked only if the document has a selection, since getSelection() may return
    // null.
    if (cSelection* marks = doc.getSelection()) {
        ASSERT_EQ(marks->getRegmarks().size(), 1u);
        EXPECT_TRUE(marks->isRegmarkUsed(0));
    }
    EXPECT_TRUE(told.empty());
}

struct TransferRefusal {
    const char* name;
    std::string bytes; // empty: no file at all
    int result;
    long text;
};

std::ostream& operator<<(std::ostream& os, const TransferRefusal& c)
{
    return os << c.name;
}

class TransferRefused : public DesignImportTest, public ::testing::WithParamInterface<TransferRefusal> {};

// Each refusal is tested for both its result code and its message, because different causes can
// share a code: cut_short and no_paths both give ReadUnreadable but tell the user different
// things. A file with no paths is refused here even though nothing in it is damaged.
TEST_P(TransferRefused, DesignKeptAndUserTold)
{
    const std::string name = std::string(GetParam().name) + ".vec";
    if (!GetParam().bytes.empty())
        writeFile(path(name), GetParam().bytes);
    EXPECT_EQ(readTransferDesign(doc, wxPath(name)), GetParam().result);
    expectKept(GetParam().text, wxPath(name));
}

const TransferRefusal kTransferRefusals[] = {
    {"missing", "", cVecTransfer::ReadCannotOpen, importText::kOpenFailed},
    {"wrong_magic", "not a transfer file at all", cVecTransfer::ReadNotTransfer, importText::kNotTransfer},
    {"version_2", fields({cVecTransfer::kMagic, 2, 0, 0}), cVecTransfer::ReadNotTransfer, importText::kNotTransfer},
    {"cut_short", fields({cVecTransfer::kMagic, 1, 0, 1, VecClosed, 0, 0, 0, 3, 0}),
     cVecTransfer::ReadUnreadable, importText::kTransferDamaged},
    {"no_paths", fields({cVecTransfer::kMagic, 1, 0, 0}), cVecTransfer::ReadUnreadable, importText::kNoShapes},
};

INSTANTIATE_TEST_SUITE_P(Files, TransferRefused, ::testing::ValuesIn(kTransferRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesignImportTest, WrittenDesignReadsBackAsTheDocumentShowsIt)
{
    doc.finishImport(false);
    ASSERT_TRUE(writeTransferDesign(doc, wxPath("out.vec"), false));
    cVecTransfer back;
    ASSERT_EQ(back.read(wxPath("out.vec")), cVecTransfer::ReadOk);
    ASSERT_EQ(back.getContent().imagePaths.size(), 1u);
    ASSERT_EQ(back.getContent().colors.size(), static_cast<std::size_t>(doc.getColorCount()));
    const cPath& original = doc.getImagePaths().front();
    const cPath& read = back.getContent().imagePaths.front();
    // The closed triangle is written without its repeated first node.
    ASSERT_EQ(read.getNodes().size(), original.getNodes().size());
    auto node = original.getNodes().begin();
    for (const cNode& n : read.getNodes()) {
        const tvPoint shown = doc.getNodePoint(*node++);
        // The file holds the points as the document shows them, so they are compared with
        // getNodePoint() and not with the stored nodes. Rounding to whole micrometres moves a
        // coordinate by at most half of one, 0.0005 mm.
        EXPECT_NEAR(n.getPoint().x, shown.x, 0.0005);
        EXPECT_NEAR(n.getPoint().y, shown.y, 0.0005);
    }
}

TEST_F(DesignImportTest, UnwritableTransferFileIsReported)
{
    EXPECT_FALSE(writeTransferDesign(doc, wxPath("no/such/folder/out.vec"), false));
}

} // namespace
} // namespace trv::test

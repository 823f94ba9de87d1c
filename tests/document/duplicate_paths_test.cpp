// Duplicate paths: which later paths repeat an earlier one (same points, a
// matching set colour), the question with its count, deletion only on Yes,
// and the geometry test by position.

#include "tests/document/document_fixture.h"

#include <limits>

namespace trv::test {
namespace {

const CMYK_color kRed(255, 0, 0, 0);
const CMYK_color kGreen(0, 255, 0, 0);
const CMYK_color kBlue(0, 0, 255, 0);
const CMYK_color kNone(0, 0, 0, 0, false);

enum Shape { Square, Reversed, OtherStart, Moved, WithCurve };

cPath makePath(Shape shape, const CMYK_color& fill, const CMYK_color& stroke)
{
    // End points; the path closes on its first point.
    static const std::vector<std::vector<tvPoint>> kCorners = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},     // Square
        {{0, 0}, {0, 10}, {10, 10}, {10, 0}},     // Reversed
        {{10, 0}, {10, 10}, {0, 10}, {0, 0}},     // OtherStart
        {{0.5, 0}, {10.5, 0}, {10.5, 10}, {0.5, 10}}, // Moved
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},     // WithCurve: the third side a curve
    };
    const std::vector<tvPoint>& corners = kCorners[shape];
    cPath p;
    p.moveToPoint(corners[0]);
    for (std::size_t i = 1; i <= corners.size(); ++i) {
        const tvPoint& q = corners[i % corners.size()];
        if (shape == WithCurve && i == 2)
            p.curveTo(10, 0, 10, 10, q.x, q.y); // a control point on the start
        else
            p.lineToPoint(q);
    }
    // Colours as given, unset ones included: a cleared path's stroke has
    // components -1, which would hide the unset-colour case.
    p.setFill(fill);
    p.setStroke(stroke);
    return p;
}

struct PathSpec {
    Shape shape;
    CMYK_color fill, stroke;
};

struct DuplicateCase {
    const char* name;
    std::vector<PathSpec> paths;
    std::vector<std::size_t> duplicates; // positions, ascending
};
void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.name; }

class Duplicates : public DocumentTest {
protected:
    cTrelvic& doc(const std::vector<PathSpec>& specs)
    {
        cTrelvic& d = makeDoc();
        d.setQuestionSink([this](const wxString& text, const wxString& caption) {
            questions.push_back(caption + "|" + text);
            return answer;
        });
        for (std::size_t i = 0; i < specs.size(); ++i) {
            d.getImagePaths().push_back(makePath(specs[i].shape, specs[i].fill, specs[i].stroke));
            d.getImagePaths().back().getGroupLevel() = static_cast<std::int64_t>(i); // names the path
        }
        return d;
    }
    static std::vector<std::int64_t> remaining(cTrelvic& d)
    {
        std::vector<std::int64_t> out;
        for (const cPath& p : d.getImagePaths())
            out.push_back(p.getGroupLevel());
        return out;
    }
    static wxString question(std::size_t count)
    {
        return wxString::Format("Remove duplicates|Found %zu duplicate overlayed objects.\n\n"
                                "Do you want to delete the duplicates?",
                                count);
    }

    bool answer = true;
    std::vector<wxString> questions;
};

class DuplicateSearch : public Duplicates, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateSearch, DeletesExactlyTheRepeatedPathsOnYes)
{
    const DuplicateCase& c = GetParam();
    cTrelvic& d = doc(c.paths);
    std::vector<std::int64_t> expected;
    for (std::size_t i = 0; i < c.paths.size(); ++i)
        if (std::find(c.duplicates.begin(), c.duplicates.end(), i) == c.duplicates.end())
            expected.push_back(static_cast<std::int64_t>(i));

    EXPECT_EQ(d.removeDuplicates(), static_cast<int>(c.duplicates.size()));
    EXPECT_EQ(remaining(d), expected);
    if (c.duplicates.empty()) {
        EXPECT_TRUE(questions.empty()) << "nothing found, nothing asked";
    } else {
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], question(c.duplicates.size()));
    }
}

const DuplicateCase kCases[] = {
    {"FilledAndStrokedCopy", {{Square, kRed, kGreen}, {Square, kRed, kGreen}}, {1}},
    {"ThreeCopiesKeepTheFirst", {{Square, kRed, kNone}, {Square, kRed, kNone}, {Square, kRed, kNone}}, {1, 2}},
    {"OtherFillIsNoDuplicate", {{Square, kRed, kNone}, {Square, kBlue, kNone}}, {}},
    {"ReversedIsNoDuplicate", {{Square, kRed, kNone}, {Reversed, kRed, kNone}}, {}},
    {"OtherStartIsNoDuplicate", {{Square, kRed, kNone}, {OtherStart, kRed, kNone}}, {}},
    {"MovedIsNoDuplicate", {{Square, kRed, kNone}, {Moved, kRed, kNone}}, {}},
    {"LaterFillMatchesEarlierStroke", {{Square, kRed, kGreen}, {Square, kGreen, kNone}}, {1}},
    {"LaterStrokeMatchesEarlierStroke", {{Square, kRed, kGreen}, {Square, kNone, kGreen}}, {1}},
    {"CopyBetweenOtherPaths", {{Square, kRed, kNone}, {Moved, kRed, kNone}, {Square, kRed, kNone}}, {2}},
    // These used to count: the later path's unset colour equalled the
    // earlier path's unset one, so any outline over a filled shape of the
    // same points (whatever the colours) was taken for a copy and deleted.
    {"UnsetColoursAreNoMatch_OutlineThenFill", {{Square, kNone, kGreen}, {Square, kGreen, kNone}}, {}},
    {"UnsetColoursAreNoMatch_FillThenOutline", {{Square, kRed, kNone}, {Square, kNone, kBlue}}, {}},
    {"UnsetColoursAreNoMatch_UncolouredCopy", {{Square, kNone, kGreen}, {Square, kNone, kNone}}, {}},
    {"NoColourAtAll", {{Square, kNone, kNone}, {Square, kNone, kNone}}, {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, DuplicateSearch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Duplicates, AnsweringNoChangesNothing)
{
    answer = false;
    cTrelvic& d = doc({{Square, kRed, kNone}, {Square, kRed, kNone}, {Square, kRed, kNone}});
    EXPECT_EQ(d.removeDuplicates(), 0);
    EXPECT_EQ(remaining(d), (std::vector<std::int64_t>{0, 1, 2}));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], question(2));
}

TEST_F(Duplicates, FewerThanTwoPathsAskNothing)
{
    cTrelvic& d = doc({{Square, kRed, kNone}});
    EXPECT_EQ(d.removeDuplicates(), 0);
    EXPECT_TRUE(questions.empty());
}

TEST_F(Duplicates, GeometryComparesPointsNotKinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cPath broken;
    broken.moveTo(nan, 0);
    broken.lineTo(1, 1);
    cTrelvic& d = doc({{Square, kRed, kNone}, {Reversed, kRed, kNone}, {Square, kBlue, kNone}, {WithCurve, kRed, kNone}});
    d.getImagePaths().push_back(broken);
    d.getImagePaths().push_back(broken);
    d.getImagePaths().emplace_back();
    d.getImagePaths().emplace_back();

    EXPECT_TRUE(d.isSameGeometry(0, 2)) << "colours play no part";
    EXPECT_FALSE(d.isSameGeometry(0, 1));
    // A curve whose control points lie on its ends matches the line.
    cPath line = makePath(Square, kRed, kNone);
    cPath curve = makePath(Square, kRed, kNone);
    auto node = std::next(curve.getNodes().begin(), 2);
    node->setCurveTo(10, 10, 10, 10, 10, 10);
    EXPECT_TRUE(cTrelvic::isSameGeometry(line, curve));
    EXPECT_FALSE(d.isSameGeometry(0, 3)) << "a control point off the end point differs";
    EXPECT_FALSE(d.isSameGeometry(4, 5)) << "NaN equals nothing";
    EXPECT_TRUE(d.isSameGeometry(6, 7)) << "two paths without nodes";
    EXPECT_FALSE(d.isSameGeometry(0, 99));
}

} // namespace
} // namespace trv::test

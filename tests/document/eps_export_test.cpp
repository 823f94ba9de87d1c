// EPS export: a small design against its golden file (the exact bytes are
// what readers of the Illustrator dialect get), the colour lines and the
// box, numbers with a point under any locale, and a write that fails
// leaving the old file as it was and no temporary file behind.

#include "tests/document/document_fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <cmath>

namespace trv::test {
namespace {

cPath& addPath(cTrelvic& d, std::uint64_t status = 0)
{
    d.getImagePaths().emplace_back();
    cPath& p = d.getImagePaths().back();
    p.getStatus() |= status;
    return p;
}

// A closed rectangle from its lower-left corner, counter-clockwise.
void rect(cPath& p, double x0, double y0, double x1, double y1)
{
    const tvPoint corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    p.moveToPoint(corners[0]);
    for (int i = 1; i < 5; ++i)
        p.lineToPoint(corners[i]);
}

void finish(cTrelvic& d)
{
    for (cPath& p : d.getImagePaths()) {
        const std::uint64_t kept = p.getStatus() & (PathCombined | PathTightRange);
        p.calculateRange();
        p.getStatus() |= kept;
    }
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(false);
}

// The files of the folder, by name.
std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EpsExport : public DocumentTest {
protected:
    // A red square; a blue letter "O" as a combined pair (outline with a
    // curve, hole); an open green line; a grey, green-stroked combined
    // shape that ends the file.
    cTrelvic& design()
    {
        cTrelvic& d = makeDoc();
        cPath& square = addPath(d);
        rect(square, 10.25, -0.5, 30, 19.5);
        square.setFill(CMYK_color(255, 0, 0, 0));

        cPath& outer = addPath(d, PathCombined);
        outer.moveTo(40, 0);
        outer.lineTo(60, 0);
        outer.curveTo(66.5, 0, 66.5, 20, 60, 20);
        outer.lineTo(40, 0);
        outer.setFill(CMYK_color(0, 0, 255, 0));
        cPath& hole = addPath(d, PathCombined);
        rect(hole, 45, 5, 55, 15);
        hole.setFill(CMYK_color(0, 0, 255, 0));

        cPath& line = addPath(d);
        line.moveTo(0, 30);
        line.lineTo(99.125, 30);
        line.setStroke(CMYK_color(0, 255, 0, 0));

        cPath& grey = addPath(d, PathCombined);
        rect(grey, 70, -0.25, 90, 20);
        grey.setFill(CMYK_color(128, 128, 128, 0));
        grey.setStroke(CMYK_color(0, 255, 0, 0));
        finish(d);
        return d;
    }

    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t eol; (eol = text.find("\r\n", start)) != std::string::npos; start = eol + 2)
            out.push_back(text.substr(start, eol - start));
        EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
        return out;
    }
};

TEST_F(EpsExport, SmallDesignMatchesTheGoldenFile)
{
    cTrelvic& d = design();
    ASSERT_TRUE(d.exportEPS(wxPath("design.eps")));
    EXPECT_EQ(readFile(path("design.eps")), readFile(fixture("document/export_golden.eps")));
}

TEST_F(EpsExport, NumbersKeepTheirPointUnderACommaLocale)
{
    cTrelvic& d = design();
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(d.formatEPS(), readFile(fixture("document/export_golden.eps")));
}

// --- Colour lines ---------------------------------------------------------------

struct ColourCase {
    const char* name;
    CMYK_color fill, stroke;
    std::vector<std::string> expected; // the lines between the layer's name and the first node
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class EpsExportColour : public EpsExport, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(EpsExportColour, WritesTheConvertedColourOnlyWhenItChanges)
{
    const ColourCase& c = GetParam();
    cTrelvic& d = makeDoc();
    cPath& p = addPath(d);
    rect(p, 0, 0, 10, 10);
    p.setFill(c.fill);
    p.setStroke(c.stroke);
    finish(d);
    const auto all = lines(d.formatEPS());
    const auto layerName = std::find(all.begin(), all.end(), "(Layer 1) Ln");
    ASSERT_NE(layerName, all.end());
    const std::vector<std::string> colourLines(layerName + 1, layerName + 1 + c.expected.size());
    EXPECT_EQ(colourLines, c.expected);
    EXPECT_EQ(*(layerName + 1 + c.expected.size()), "0.0000 0.0000 m");
}

const ColourCase kColourCases[] = {
    {"Red", CMYK_color(255, 0, 0, 0), CMYK_color(), {"0.0000 1.0000 1.0000 0.0000 k"}},
    {"White", CMYK_color(255, 255, 255, 0), CMYK_color(), {"0.0000 0.0000 0.0000 0.0000 k"}},
    {"Grey", CMYK_color(128, 128, 128, 0), CMYK_color(), {"0.0000 0.0000 0.0000 0.4980 k"}},
    {"NoDivisionByOneMinusK", CMYK_color(100, 150, 200, 0), CMYK_color(), {"0.3922 0.1961 0.0000 0.2157 k"}},
    // The remembered fill starts as black: nothing to write.
    {"BlackFillWritesNothing", CMYK_color(0, 0, 0, 0), CMYK_color(), {}},
    {"FillThenStroke", CMYK_color(0, 0, 0, 0), CMYK_color(0, 255, 0, 0), {"1.0000 0.0000 1.0000 0.0000 K"}},
    {"UnsetFillWritesNothing", CMYK_color(255, 0, 0, 0, false), CMYK_color(0, 0, 255, 0), {"1.0000 1.0000 0.0000 0.0000 K"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, EpsExportColour, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EpsExport, BoxIsTheImageRangeWidenedToWholeNumbers)
{
    cTrelvic& d = makeDoc();
    cPath& p = addPath(d, PathTightRange);
    rect(p, 10.2, -0.5, 99.7, 50);
    finish(d);
    const auto all = lines(d.formatEPS());
    EXPECT_EQ(all.at(2), "%%BoundingBox:10 -1 100 50");
    EXPECT_EQ(all.at(5), "%AI3_TemplateBox:10 -1 100 50");
}

// --- Writing --------------------------------------------------------------------
// Into a folder of its own, so that a temporary file left behind shows.

class EpsWrite : public EpsExport {
protected:
    void SetUp() override
    {
        EpsExport::SetUp();
        std::filesystem::create_directories(out());
    }
    std::filesystem::path out(const std::string& name = {}) const
    {
        return name.empty() ? path("out") : path("out") / name;
    }
    wxString wxOut(const std::string& name) const { return wxString::FromUTF8(out(name).string()); }
};

TEST_F(EpsWrite, ReplacesAnOldFileAndLeavesNoTemporaryFile)
{
    cTrelvic& d = design();
    writeFile(out("design.eps"), "old");
    ASSERT_TRUE(d.exportEPS(wxOut("design.eps")));
    EXPECT_EQ(readFile(out("design.eps")), d.formatEPS());
    EXPECT_EQ(listing(out()), std::vector<std::string>{"design.eps"});
}

TEST_F(EpsWrite, MissingFolderIsReportedAndNothingIsMade)
{
    cTrelvic& d = design();
    EXPECT_FALSE(d.exportEPS(wxOut("missing/design.eps")));
    EXPECT_FALSE(std::filesystem::exists(out("missing")));
}

TEST_F(EpsWrite, TargetThatCannotBeReplacedIsReportedAndLeavesNoTemporaryFile)
{
    cTrelvic& d = design();
    std::filesystem::create_directories(out("design.eps") / "inside");
    EXPECT_FALSE(d.exportEPS(wxOut("design.eps")));
    EXPECT_TRUE(std::filesystem::is_directory(out("design.eps")));
    EXPECT_EQ(listing(out()), std::vector<std::string>{"design.eps"});
}

// A full disk, as the file-size limit makes it: the write fails part way.
TEST_F(EpsWrite, FailedWriteIsReportedAndKeepsTheOldFile)
{
    cTrelvic& d = design();
    writeFile(out("design.eps"), "old");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = d.exportEPS(wxOut("design.eps"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(out("design.eps")), "old");
    EXPECT_EQ(listing(out()), std::vector<std::string>{"design.eps"});
}

} // namespace
} // namespace trv::test

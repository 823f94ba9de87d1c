// Whole small files, written for these tests, through the interpreter. The
// importer positions the stream at the body first; here the whole file is
// read, so the skipped blocks (prolog, setup, raster, marked content) and
// the end-of-document names are part of what is checked.
#include "tests/import/eps_test_util.h"
#include "tests/support/test_env.h"

#include <cstdio>
#include <string>

namespace trv::test {
namespace {

struct FileCase {
    const char* name;
    const char* fixture;   // in tests/fixtures/import/
    const char* parsePath; // chooses the operator table
    bool decoded;
    const char* expected;  // dump(): one line per path, points
};

class EpsFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(EpsFiles, ImportsThePaths)
{
    const FileCase& c = GetParam();
    const std::string file = fixture(std::string("import/") + c.fixture).string();
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr) << file;
    cEPSParser parser;
    parser.setParsePath(c.parsePath);
    parser.setDecoded(c.decoded);
    tvList<cPath> paths;
    EXPECT_TRUE(parser.interpret(f, paths)) << parser.getError();
    std::fclose(f);
    EXPECT_EQ(dump(paths), c.expected);
    EXPECT_EQ(parser.getProgress(), 100);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EpsFiles, ::testing::Values(
    FileCase{"eps_with_prolog_setup_and_trailer", "prolog_and_setup.eps", "prolog_and_setup.eps", false,
             "fill 255,0,0 stroke - : m 10 10 l 110 10 l 110 110 l 10 110 l 10 10\n"
             "fill - stroke 0,0,255/contour dash 6/3 : m 0 150 l 200 150\n"
             "fill 0,0,0 stroke - : m 120 10 l 190 10 l 190 80 l 120 80 l 120 10\n"
             "fill 0,0,0 stroke - combined 2 : m 140 30 l 170 30 l 170 60 l 140 60 l 140 30\n"},
    // Used to read "0.5\tg" as one token and to lose the unterminated last
    // line, so nothing at all was imported.
    FileCase{"tabs_and_no_final_line_break", "tabs_no_final_newline.ps", "tabs_no_final_newline.ps", false,
             "fill 127,127,127 stroke - : m 0 0 l 72 0 l 72 72 l 0 72 l 0 0\n"},
    FileCase{"illustrator_body", "illustrator_body.ai", "illustrator_body.ai", false,
             "fill 255,127,0 stroke - : m 10 10 l 60 10 c 60 40 80 60 60 60 l 10 60 l 10 10\n"
             "fill 255,127,0 stroke - combined 2 : m 20 20 l 40 20 l 40 40 l 20 40 l 20 20\n"
             "fill - stroke 0,0,0/contour : m 100 10 c 100 10 120 10 150 30 c 150 45 150 60 150 60\n"},
    FileCase{"decoded_pdf_content", "decoded_stream.txt", "sdecode.ai", true,
             "fill 0,0,0 stroke - : m 10 20 l 110 20 l 110 120 l 10 20\n"
             "fill 0,0,255 stroke - : m 10 10 l 60 10 l 60 60 l 10 60 l 10 10\n"
             "fill - stroke 0,0,0/contour : m 0 200 l 100 200\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

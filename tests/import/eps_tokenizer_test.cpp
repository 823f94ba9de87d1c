// Tokens, numbers, operator tables and the operator search of the
// PostScript interpreter.
#include "tests/import/eps_test_util.h"
#include "tests/support/test_env.h"

#include <cstring>
#include <string>
#include <vector>

namespace trv::test {
namespace {

std::string tokens(const std::string& text, bool decoded)
{
    cEPSParser parser;
    parser.setDecoded(decoded);
    std::FILE* f = memoryFile(text);
    parser.startInput(f);
    std::string out;
    while (const char* t = parser.nextToken()) {
        if (!out.empty())
            out += '|';
        out += t;
    }
    std::fclose(f);
    return out;
}

// --- tokens -----------------------------------------------------------------

struct TokenCase {
    const char* name;
    const char* input;
    bool decoded;
    const char* expected;
};

class EpsTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(EpsTokens, SplitsAsExpected)
{
    const TokenCase& c = GetParam();
    EXPECT_EQ(tokens(c.input, c.decoded), c.expected) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsTokens, ::testing::Values(
    TokenCase{"plain", "1 2 moveto\n", false, "1|2|moveto"},
    TokenCase{"runs_of_delimiters_and_line_ends", "  a   b\r\n\r\nc\rd\n", false, "a|b|c|d"},
    TokenCase{"empty_lines_passed_over", "\n\n  \n\nx\n", false, "x"},
    // Tab, form feed and NUL are PostScript white space: they separate.
    TokenCase{"tab_separates_numbers", "100\t200 m\n", false, "100|200|m"},
    TokenCase{"form_feed_separates", "1\f2\n", false, "1|2"},
    TokenCase{"filtered_characters_dropped", "{1 2} !x#y=z\\w\n", false, "1|2|xyzw"},
    TokenCase{"bytes_above_127_dropped", "Gr\xfcn\n", false, "Grn"},
    TokenCase{"brackets_delimit_in_postscript", "[6 3] 0 d\n", false, "6|3|0|d"},
    TokenCase{"brackets_belong_to_tokens_in_decoded_pdf", "[6 3] 0 d\n", true, "[6|3]|0|d"},
    TokenCase{"last_line_without_line_break_is_read", "0 0 m\n10 10 l", false, "0|0|m|10|10|l"},
    TokenCase{"comment_names_are_tokens", "%%EOF\n", false, "%%EOF"},
    TokenCase{"empty_input", "", false, ""},
    // An inline image's data is no tokens: ID is followed by its EI.
    TokenCase{"inline_image_data_passed_over", "BI /W 2 /F[/A85] /IM true ID\n8(c)d\n(~> EI Q\n", false,
              "BI|/W|2|/F|/A85|/IM|true|EI|Q"},
    // As Ghostscript writes them: every entry on a line of its own.
    TokenCase{"inline_image_entries_on_lines", "BI\n/CS/RGB\n/F[/A85\n/LZW]\nID\nJ1(gQ\n~>\nEI Q\n", false,
              "BI|/CS|/RGB|/F|/A85|/LZW|EI|Q"},
    TokenCase{"inline_image_in_decoded_pdf", "BI /W 2 /F[/A85] ID (~> EI Q", true, "BI|/W|2|/F|[/A85]|EI|Q"},
    // "[" begins a token, "]" and ">>" end one: the operator after a
    // dictionary or an array is a token of its own, as LibreOffice writes it
    // ("/Figure<</MCID 0>>BDC"); the body-start search took it for BDC and
    // the interpreter did not.
    TokenCase{"dictionary_end_ends_its_token", "/Figure<</MCID 0>>BDC\n/S<<>>BMC\n", true,
              "/Figure<</MCID|0>>|BDC|/S<<>>|BMC"},
    TokenCase{"array_bounds_end_their_tokens", "/OC[/a]BDC [(x)]TJ BDC[1]\n", true,
              "/OC|[/a]|BDC|[|\x02(x)|]|TJ|BDC|[1]"},
    // ASCII85 data ends at its "~>", not at a line of it that begins with
    // EI and a delimiter (ASCII85 writes "( ) < > [ ] / %"): the image used
    // to end there and the rest of its data was read as code.
    TokenCase{"ascii85_image_data_holds_ei_lines", "BI /W 2 /F /A85 ID\nab\nEI(cd 1 m\nEI/x\nEI Q\n~>\nEI Q\n", false,
              "BI|/W|2|/F|/A85|EI|Q"},
    TokenCase{"ascii85_first_of_a_filter_array", "BI /W 2 /Filter [/ASCII85Decode /FlateDecode] ID\nEI<a\n~>\nEI Q\n",
              false, "BI|/W|2|/Filter|/ASCII85Decode|/FlateDecode|EI|Q"},
    TokenCase{"ascii85_image_data_in_decoded_pdf", "BI /W 2 /F /A85 ID\nEI[a\n~>\nEI Q\n", true,
              "BI|/W|2|/F|/A85|EI|Q"},
    // Only the first filter is the data's; without "~>" ahead the data ends
    // at its EI.
    TokenCase{"ascii85_second_in_a_filter_array", "BI /W 2 /F [/Fl /A85] ID\nab\nEI Q\n(~>) x\n", false,
              "BI|/W|2|/F|/Fl|/A85|EI|Q|\x02(>)|x"},
    TokenCase{"ascii85_image_data_without_its_end", "BI /W 2 /F /A85 ID\nab\nEI Q\n0 m\n", false,
              "BI|/W|2|/F|/A85|EI|Q|0|m"},
    // The statement that makes the file's data a filter, over two lines.
    TokenCase{"filter_statement_over_two_lines",
              "/DataSource currentfile\n/ASCII85Decode filter\nEI(a 9 m)x~>\n>> image\n", false,
              "/DataSource|currentfile|/ASCII85Decode|filter|>>|image"},
    TokenCase{"filter_statement_begun_two_lines_before_is_none",
              "currentfile\nx\n/ASCII85Decode filter\n(a)~>\n", false,
              "currentfile|x|/ASCII85Decode|filter|\x02(a)|>"},
    TokenCase{"id_without_bi_is_a_name", "x ID (y) EI\n", false, "x|ID|\x02(y)|EI"},
    TokenCase{"bi_ends_at_another_name", "BI q ID (y) EI\n", false, "BI|q|ID|\x02(y)|EI"},
    // Every real inline image has entries, the first a key: words of a
    // text are none.
    TokenCase{"bi_and_id_without_a_key_are_words", "BI ID (y) EI\n", false, "BI|ID|\x02(y)|EI"},
    TokenCase{"bi_with_a_number_first_is_no_image", "BI 2 ID (y) EI\n", false, "BI|2|ID|\x02(y)|EI"},
    // A string is one token, marked, its white space and brackets no
    // delimiters, up to the parenthesis that balances it: escaped ones do
    // not count, and a line break belongs to it.
    TokenCase{"string_is_one_token", "1 (a [b] c)m\n", false, "1|\x02(a\x01\x03" "b\x04\x01" "c)|m"},
    TokenCase{"string_escapes", "(a\\) \\\\( \\050 \\\n)) x\n", false, "\x02(a)\x01(\x01" "050\x01\x01))|x"},
    TokenCase{"string_over_lines", "(a\r\nb) x\n", false, "\x02(a\x01\x01" "b)|x"},
    TokenCase{"hex_string_is_one_token", "<41 42\n43> 5 <<\n", false, "\x02<414243>|5|<<"},
    TokenCase{"hex_string_ends_at_a_stranger", "<4x 5 m\n", false, "\x02<4|x|5|m"},
    // Nothing in a comment is syntax; its first word is a token, the rest
    // one token as a string's text is.
    TokenCase{"comment_holds_no_string", "%%Title: (a\n1 m\n", false, "%%Title:|\x02(a|1|m"},
    TokenCase{"comment_words_are_one_token", "% 1 2 [m] x\n", false, "%|\x02" "1\x01" "2\x01\x03m\x04\x01x"},
    TokenCase{"comment_starts_a_token", "x%%EOF\n", false, "x|%%EOF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line longer than one read (40959 bytes) is read in pieces; no token may
// be cut at a piece boundary.
TEST(EpsTokenizer, LongLineNeverSplitsAToken)
{
    std::string line;
    while (line.size() < 3 * cEPSParser::kReadSize)
        line += "123.4567 ";
    const std::string all = tokens(line + "m\n", false);
    std::size_t count = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t bar = all.find('|', pos);
        const std::string t = all.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        if (bar == std::string::npos) {
            EXPECT_EQ(t, "m");
            break;
        }
        ASSERT_EQ(t, "123.4567") << "token " << count;
        ++count;
        pos = bar + 1;
    }
    EXPECT_EQ(count, line.size() / 9);
}

// Where a chunk ends inside a line, the lexer reads on as it would without
// the cut: a string after a number is no part of the number, and an inline
// image's ID cut in two still starts its data. The cut is moved over the
// bytes around the end of a read.
TEST(EpsTokenizer, AChunkCutReadsOnAsWithoutTheCut)
{
    struct Case {
        const char* beforeCut;
        const char* afterCut;
    };
    for (const Case& c : {Case{"0 0 m 72 0 l 0 72", "(label) pop l f\n"},
                          Case{"q BI /W 1 /F /A85 I", "D\nJc(8~> EI Q\n0 0 m 72 0 l 0 72 l f\n"},
                          Case{"0 0 m 72 0 l 0 72 l f", "%(\n0 0 m 9 0 l 0 9 l f\n"}}) {
        const std::string text = std::string(c.beforeCut) + c.afterCut;
        const std::string expected = dump(PSRun(text).paths);
        ASSERT_NE(expected, "");
        for (std::size_t end = cEPSParser::kReadSize - 16; end <= cEPSParser::kReadSize; ++end) {
            const std::string pad(end - std::strlen(c.beforeCut), ' ');
            EXPECT_EQ(dump(PSRun(pad + text).paths), expected) << c.beforeCut << " ending at " << end;
        }
    }
}

// A token longer than a whole read is no number and no name: it is dropped
// whole, and the tokens after it are read as usual.
TEST(EpsTokenizer, OverlongTokenIsDroppedWhole)
{
    const std::string huge(100000, '7');
    PSRun run("0 0 m " + huge + " 72 0 l 0 72 l S\n");
    ASSERT_EQ(run.paths.size(), 1u);
    EXPECT_EQ(nodes(run.path(0)), "m 0 0 l 72 0 l 0 72");
}

TEST(EpsTokenizer, EmptyArrayOnALineIsNoted)
{
    cEPSParser parser;
    std::FILE* f = memoryFile("1 2\n[ ] 0 d\n");
    parser.startInput(f);
    parser.nextToken();
    EXPECT_FALSE(parser.isEmptyArraySeen());
    parser.nextToken();
    parser.nextToken();
    EXPECT_TRUE(parser.isEmptyArraySeen());
    std::fclose(f);
}

TEST(EpsTokenizer, ProgressReachesTheEndAndHeartbeatCountsBytes)
{
    const std::string text = "0 0 m 72 0 l 0 72 l f\n% a comment\n";
    PSRun run(text);
    EXPECT_EQ(run.parser.getProgress(), 100);
    EXPECT_EQ(run.parser.getHeartbeat(), text.size());
}

// A pass before the drawing (the balance of the prolog's saves) and the
// drawing itself count on: the stall watch saw the count fall back to 0 when
// the drawing began, and a pass without reading none at all.
TEST(EpsTokenizer, HeartbeatNeverFallsBackWhenAPassStarts)
{
    const std::string text = "gs 0 0 m 72 0 l 0 72 l f gr\n";
    std::uint64_t before = 0;
    PSRun run(text, "test.eps", [&](cEPSParser& p) {
        p.readProcedureNames("/gs {gsave} def /gr {grestore} def");
        before = p.getHeartbeat();
        std::FILE* f = memoryFile(text);
        ASSERT_TRUE(p.leaveOutUnbalancedSaves(f));
        EXPECT_EQ(p.getHeartbeat(), before + text.size());
        std::fclose(f);
    });
    EXPECT_EQ(run.parser.getHeartbeat(), before + 2 * text.size());
}

TEST(EpsTokenizer, StopRequestEndsBeforeTheNextToken)
{
    PSRun run("0 0 m 72 0 l 0 72 l f\n", "test.eps", [](cEPSParser& p) { p.requestStop(); });
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.paths.empty());
}

// --- numbers ----------------------------------------------------------------

struct NumberCase {
    const char* text;
    double expected;
};

class EpsNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EpsNumbers, ReadsWholeTokens)
{
    EXPECT_EQ(cEPSParser::toNumber(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsNumbers, ::testing::Values(
    NumberCase{"12", 12}, NumberCase{"-3.5", -3.5}, NumberCase{".5", 0.5}, NumberCase{"5.", 5},
    NumberCase{"-.25", -0.25}, NumberCase{"+2", 2}, NumberCase{"1e3", 1000},
    NumberCase{"1,5", 1.5},      // "," is a decimal point too
    NumberCase{"2]", 0},         // not wholly a number
    NumberCase{"1.5.2", 0}, NumberCase{"null", 0}, NumberCase{"-", 0}, NumberCase{"", 0},
    NumberCase{"0x10", 0}, NumberCase{"16#FF", 0},
    // Not finite: never a coordinate.
    NumberCase{"1e999", 0}, NumberCase{"-1e999", 0}, NumberCase{"nan", 0}, NumberCase{"-nan", 0},
    NumberCase{"inf", 0}, NumberCase{"-infinity", 0}));

TEST(EpsNumbers, IndependentOfTheLocale)
{
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    EXPECT_EQ(cEPSParser::toNumber("1.5"), 1.5);
    EXPECT_EQ(cEPSParser::toNumber("1,5"), 1.5);
}

// --- operator tables --------------------------------------------------------

struct LookupCase {
    cEPSParser::Table table;
    const char* name;
    long code;
};

class EpsOperatorTables : public ::testing::TestWithParam<LookupCase> {};

TEST_P(EpsOperatorTables, FindsTheCode)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(cEPSParser::lookupOperator(c.table, c.name), c.code)
        << "table " << "ABC"[c.table] << " name " << c.name;
}

constexpr auto A = cEPSParser::TableA;
constexpr auto B = cEPSParser::TableB;
constexpr auto C = cEPSParser::TableC;

INSTANTIATE_TEST_SUITE_P(Cases, EpsOperatorTables, ::testing::Values(
    LookupCase{A, "moveto", 16}, LookupCase{A, "m", 16}, LookupCase{B, "m", 16},
    LookupCase{A, "li", 17}, LookupCase{B, "li", 16}, // the tables disagree on "li"
    LookupCase{A, "re", 21}, LookupCase{B, "re", 21}, LookupCase{A, "rectfill", 51},
    LookupCase{A, "rectstroke", 52}, LookupCase{B, "rectfill", 0},
    LookupCase{A, "a", 22}, LookupCase{A, "an", 23}, LookupCase{B, "a", 0},
    LookupCase{A, "SC", 43}, LookupCase{B, "SC", 30},
    LookupCase{A, "sc", 7}, LookupCase{B, "sc", 29},
    LookupCase{A, "ct", 8}, LookupCase{B, "ct", 0},
    LookupCase{A, "T", 6}, LookupCase{B, "T", 0},
    LookupCase{A, "%%Trailer", 1}, LookupCase{A, "Trailer", 0}, LookupCase{B, "Trailer", 1},
    LookupCase{B, "scn", 31}, LookupCase{B, "Xk", 37}, LookupCase{A, "set_solid_fill", 45},
    LookupCase{A, "d", 48}, LookupCase{B, "*", 47},
    LookupCase{A, "%%BeginProlog", 49}, LookupCase{B, "%%EndProlog", 50},
    LookupCase{A, "%%BeginResource:", 49}, LookupCase{A, "%%BeginResource", 0},
    LookupCase{C, "BDC", 2}, LookupCase{C, "EMC", 3}, LookupCase{C, "%AI5_EndRaster", 50},
    LookupCase{C, "m", 0}, LookupCase{C, "%%EOF", 0},
    LookupCase{A, "m1", 0}, LookupCase{A, "M", 16}, LookupCase{A, "", 0}, LookupCase{A, "mo ", 0}));

TEST(EpsOperatorTables, EveryTableEndsAndHoldsShortNames)
{
    for (auto t : {A, B, C}) {
        const cEPSParser::OperatorEntry* e = cEPSParser::getTable(t);
        int n = 0;
        for (; e->code != -1; ++e, ++n) {
            EXPECT_GE(e->code, 1);
            EXPECT_LE(e->code, 55);
            EXPECT_LT(std::string(e->name).size(), 32u);
        }
        EXPECT_GT(n, 0);
    }
}

// Text counts where the reading runs it: a show-family operator outside
// procedure braces, a name the prolog defines to show, and a PDF page's
// text operators. A show in braces that the reader never runs (cairo's
// level-1 guard, a procedure the body never calls) does not: such files
// were told of text they did not draw.
struct TextCase {
    const char* name;
    const char* text;
    const char* file;
    bool decoded;
    const char* prolog;
    bool shown;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class EpsTextShown : public ::testing::TestWithParam<TextCase> {};

TEST_P(EpsTextShown, OnlyTextTheReadingRunsCounts)
{
    const TextCase& c = GetParam();
    PSRun run(c.text, c.file, [&c](cEPSParser& p) {
        p.setDecoded(c.decoded);
        p.readProcedureNames(c.prolog);
    });
    EXPECT_EQ(run.parser.drewText(), c.shown);
    // The shapes beside it are read as ever.
    EXPECT_EQ(run.paths.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EpsTextShown,
    ::testing::Values(
        TextCase{"show", "0 0 m 9 0 l 9 9 l f 10 10 moveto (A) show\n", "t.ps", false, "", true},
        TextCase{"charpath", "(A) true charpath 0 0 m 9 0 l 9 9 l f\n", "t.ps", false, "", true},
        TextCase{"level1_guard",
                 "/languagelevel where { pop languagelevel } { 1 } ifelse\n2 lt { 50 500 moveto\n"
                 "(needs level 2) show showpage quit } if\n0 0 m 9 0 l 9 9 l f\n",
                 "t.ps", false, "", false},
        TextCase{"guard_on_one_line", "2 lt { (x) show } if 0 0 m 9 0 l 9 9 l f\n", "t.ps", false, "", false},
        TextCase{"prolog_procedure_called", "0 0 m 9 0 l 9 9 l f (A) Tj\n", "t.eps", false,
                 "/Tj { show currentpoint pop pop } bind def\n", true},
        TextCase{"prolog_other_name_called", "0 0 m 9 0 l 9 9 l f [(A) 5 (B)] TJ\n", "t.eps", false,
                 "/ShowText { show } bind def /TJ //ShowText def\n", true},
        TextCase{"prolog_procedure_never_called", "0 0 m 9 0 l 9 9 l f\n", "t.eps", false,
                 "/Tj { show } bind def /TJ { { dup type /stringtype eq { show } { pop } ifelse } forall } def\n",
                 false},
        TextCase{"prolog_name_keeps_its_meaning", "0 0 m 9 0 l 9 9 l S\n", "t.eps", false, "/S { show } def\n",
                 false},
        TextCase{"pdf_tj", "0 0 m 9 0 l 9 9 l f BT (A) Tj ET\n", "t.ai", true, "", true},
        TextCase{"pdf_quote", "0 0 m 9 0 l 9 9 l f BT (A)' ET\n", "t.ai", true, "", true},
        TextCase{"pdf_tj_outside_a_page", "0 0 m 9 0 l 9 9 l f (A) Tj\n", "t.ai", false, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// "ct" concatenates only when the file defines "/ct/concat"; otherwise it is
// a curve.
TEST(EpsOperatorTables, CtFollowsTheFile)
{
    const std::string text = "1 0 0 1 72 0 ct 0 0 m 72 0 l 72 72 l S\n";
    PSRun concat(text, "t.eps", [](cEPSParser& p) { p.setConcatSeen(true); });
    ASSERT_EQ(concat.paths.size(), 1u);
    EXPECT_EQ(nodes(concat.path(0)), "m 72 0 l 144 0 l 144 72");
    PSRun curve("9 9 m " + text, "t.eps");
    ASSERT_EQ(curve.paths.size(), 2u);
    EXPECT_EQ(nodes(curve.path(0)), "m 9 9 c 1 0 0 1 72 0");
    EXPECT_EQ(nodes(curve.path(1)), "m 0 0 l 72 0 l 72 72");
}

// --- the operator search: numbers and strings in front of a name -------------

// Strings are skipped exactly: from the first "(" to the ")" that balances
// it, over as many tokens as it takes; the numbers around them stay.
struct StringCase {
    const char* name;
    const char* prefix;
};

class EpsStrings : public ::testing::TestWithParam<StringCase> {};

TEST_P(EpsStrings, SkipsExactlyTheString)
{
    PSRun run(std::string(GetParam().prefix) + " 10 20 m 30 40 l S\n0 0 m 5 0 l S\n");
    EXPECT_EQ(dump(run.paths), "fill - stroke 0,0,0/contour : m 10 20 l 30 40\n"
                               "fill - stroke 0,0,0/contour : m 0 0 l 5 0\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsStrings, ::testing::Values(
    StringCase{"one_token", "(Black)"},
    StringCase{"several_tokens", "(Black Ink 2)"},
    StringCase{"nested_parentheses", "(a (b) c)"},
    StringCase{"two_strings_in_a_row", "(x) (y z)"},
    StringCase{"empty_string", "()"},
    StringCase{"between_numbers", "10 (Black)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EpsStrings, UnclosedStringRunsToTheEnd)
{
    PSRun run("0 0 m 72 0 l (never closed 0 72 l S\n10 10 m 20 20 l S\n");
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.paths.empty());
}

// Operands that an operator does not take stay on the stack for the next.
TEST(EpsOperatorSearch, FailedArgumentCheckLeavesTheOperands)
{
    PSRun run("0.2 m g 0 0 m 72 0 l 0 72 l f\n");
    ASSERT_EQ(run.paths.size(), 1u);
    EXPECT_EQ(color(run.path(0).getFill()), "51,51,51");
}

TEST(EpsOperatorSearch, NumberBeforeTheEndIsPushed)
{
    cEPSParser parser;
    std::FILE* f = memoryFile("1 2 3");
    parser.startInput(f);
    parser.nextToken();
    EXPECT_EQ(parser.nextOperator(cEPSParser::TableA), 1);
    EXPECT_EQ(parser.getOperands().size(), 3u);
    EXPECT_EQ(parser.getNumberCount(), 3);
    std::fclose(f);
}

// --- skip mode and the end of the document ------------------------------------

struct BlockCase {
    const char* name;
    const char* input;
    const char* file;
    std::size_t paths;
};

class EpsBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(EpsBlocks, DrawsOnlyOutsideSkippedBlocks)
{
    PSRun run(GetParam().input, GetParam().file);
    EXPECT_EQ(run.paths.size(), GetParam().paths) << dump(run.paths);
}

#define TRI " 0 0 m 72 0 l 0 72 l f "
INSTANTIATE_TEST_SUITE_P(Cases, EpsBlocks, ::testing::Values(
    BlockCase{"prolog_is_skipped", "%%BeginProlog\n" TRI "\n%%EndProlog\n" TRI "\n", "t.eps", 1},
    BlockCase{"resource_needs_its_colon", "%%BeginResource\n" TRI "\n%%BeginResource:\n" TRI "\n%%EndResource\n", "t.eps", 1},
    BlockCase{"after_emc_until_bdc", "EMC" TRI "BDC" TRI, "t.pdf", 1},
    // After a dictionary or an array, as LibreOffice writes marked content:
    // the skipped block used to run to the end of the page.
    BlockCase{"after_emc_until_bdc_after_a_dictionary", "EMC" TRI "/Figure<</MCID 1>>BDC" TRI, "t.pdf", 1},
    BlockCase{"after_emc_until_bmc_after_a_dictionary", "EMC" TRI "/Span<<>>BMC" TRI, "t.pdf", 1},
    // A clip, even-odd too, is no shape: LibreOffice's "re W* n" was cut as
    // a rectangle the size of the page.
    BlockCase{"even_odd_clip_pdf", "q 0 0.028 595.275 841.861 re\nW* n\n" TRI, "t.pdf", 1},
    BlockCase{"even_odd_clip_eps", "0 0 595 842 re W* n\n" TRI, "t.eps", 1},
    // Counted data holds any bytes: an unclosed "(" took the rest of the
    // page as a string, and a line "%%EndBinary" among the bytes ended the
    // block there.
    BlockCase{"counted_binary_bytes", "%%BeginData: 4 Binary Bytes\n(a(\n%%EndData\n" TRI, "t.eps", 1},
    BlockCase{"counted_bytes_default_type", "%%BeginData: 2\n((\n%%EndData\n" TRI, "t.ps", 1},
    BlockCase{"counted_binary_holding_its_end_line", "%%BeginBinary: 16\n(\n%%EndBinary\n(\n%%EndBinary\n" TRI,
              "t.eps", 1},
    BlockCase{"counted_hex_lines_crlf", "%%BeginData: 2 Hex Lines\r\n28 (\r\n29 (\r\n%%EndData\r\n" TRI, "t.eps", 1},
    BlockCase{"counted_lines_in_a_skipped_block",
              "%%BeginSetup\n%%BeginData: 1 Binary Lines\n%%EndSetup (\n%%EndData\n%%EndSetup\n" TRI, "t.eps", 1},
    BlockCase{"count_beyond_the_file", "%%BeginData: 999 Binary Bytes\n" TRI, "t.eps", 0},
    BlockCase{"data_comment_without_a_count_counts_nothing", "%%BeginData:\n" TRI, "t.eps", 1},
    BlockCase{"end_of_document", TRI "%%EOF" TRI, "t.eps", 1},
    BlockCase{"end_name_not_seen_in_skip_mode", "%%BeginSetup\n%%EOF\n%%EndSetup\n" TRI, "t.eps", 1},
    BlockCase{"trailer_ends_table_b_only", TRI "Trailer" TRI, "t.ai", 1},
    BlockCase{"trailer_is_a_plain_name_in_table_a", TRI "Trailer" TRI, "t.ps", 2},
    BlockCase{"name_that_only_starts_like_move", "0 0 m1 72 0 l S", "t.eps", 0},
    // Nothing in a comment is syntax: its "(" starts no string.
    BlockCase{"a_parenthesis_in_a_comment_starts_no_string", "% see (fig 1\n" TRI "\n% 2)\n" TRI, "t.eps", 2},
    // Nor is a word in it an operator: a drawing commented out is not
    // drawn, and a comment's "EOF" does not end the page.
    BlockCase{"a_drawing_in_a_comment_is_not_drawn", "% 0 0 m 500 0 l 0 500 l f\n" TRI, "t.eps", 1},
    BlockCase{"a_word_eof_in_a_comment_ends_nothing", TRI "\n% up to EOF\n" TRI, "t.eps", 2},
    // A "(" in an inline image's data starts no string that would swallow
    // the page (Ghostscript's EPS and PDF both hold such images).
    BlockCase{"after_an_inline_image_eps", "q BI /W 1 /F[/A85] ID\nJc(8~> EI Q\n" TRI, "t.eps", 1},
    BlockCase{"after_an_inline_image_pdf", "q BI /W 1 /F[/A85] ID\nJc(8~> EI Q\n" TRI, "t.pdf", 1},
    BlockCase{"inline_image_data_ending_in_a_less_than", "q BI /F /A85 ID\nJc(<~>\nEI Q\n" TRI "\n<~ab~>\n" TRI,
              "t.eps", 2},
    // ASCII85 data of the language itself: "<~ ... ~>" strings, and what a
    // statement that filters the file reads (an image's data, as cairo
    // writes it), up to its "~>".
    BlockCase{"after_an_ascii85_string", "<~Jc(8\n)a(~> pop\n" TRI, "t.eps", 1},
    BlockCase{"after_ascii85_image_data",
              "/f currentfile /ASCII85Decode filter def\n<< /DataSource f >>\nimg\nJc(8a\n(b~>\nQ\n" TRI, "t.eps", 1},
    BlockCase{"a_filter_made_in_a_procedure_reads_nothing",
              "/rd { currentfile /ASCII85Decode filter } def\n" TRI "\n/rd2 {\ncurrentfile /ASCII85Decode filter\n} def\n"
              TRI "\n<~ab~>\n",
              "t.eps", 2},
    BlockCase{"a_filter_with_no_data_end_reads_nothing", "/f currentfile /ASCII85Decode filter def\n" TRI, "t.eps", 1},
    BlockCase{"a_string_start_with_no_end_reads_nothing", "<~ab\n" TRI, "t.eps", 1},
    BlockCase{"an_ascii85_string_ending_at_once", "<~> pop\n" TRI "\n~>\n", "t.eps", 1},
    BlockCase{"binary_data_of_a_skipped_block", "%%BeginBinary: 4\n<~(\n%%EndBinary\n" TRI "\n~>\n", "t.eps", 1},
    // A skipped block's strings are not read as strings (it may hold binary
    // data), but the words "BI" and "ID" of a text in it start no inline
    // image, which passed over the rest of the page.
    BlockCase{"a_text_with_bi_and_id_in_a_skipped_block", "%%BeginResource: font F\n(HP BI ID card)\n%%EndResource\n" TRI,
              "t.eps", 1},
    BlockCase{"a_text_with_bi_and_id_after_emc", "EMC\n(HP BI ID card) Tj\n/P <</MCID 1>> BDC" TRI "EMC", "t.pdf", 1},
    // A real inline image there is still passed over: its data ends no
    // skipped block.
    BlockCase{"an_inline_image_after_emc", "EMC" TRI "q BI /W 1 /F /A85 ID\nBDC(~> EI Q\nBDC" TRI, "t.pdf", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Marked content only marks what it encloses when a PDF's pages were read:
// cairo's "/Span << /ActualText ... >> BDC" round a letter, a tagged page's
// figures, and the drawing outside them are all drawn. Read by its marked
// layers only (the default), what lies between an EMC and the next BDC or
// BMC is passed over.
TEST(EpsMarkedContent, IsReadWithTheRestOfThePageUnlessOnlyLayersAreRead)
{
    const char* page = TRI "/Span << /ActualText <feff00650301> >> BDC\n(e) Tj\nEMC\n" TRI
                           "/Figure<</MCID 0>>BDC" TRI "EMC\n/Artifact BMC" TRI "EMC" TRI;
    for (const bool only : {false, true}) {
        PSRun run(page, "sdecode.ai", [only](cEPSParser& p) {
            p.setDecoded(true);
            p.setMarkedContentOnly(only);
        });
        EXPECT_EQ(run.paths.size(), only ? 3u : 5u) << (only ? "layers only" : "whole page") << dump(run.paths);
    }
}
#undef TRI

// --- colour names from the header comments -------------------------------------

TEST(EpsColorNames, ANamedColourBecomesTheNextPaintColour)
{
    auto setup = [](cEPSParser& p) {
        cEPSParser::_DocumentColor spot;
        spot.color = CMYK_color(200, 10, 10, 0, true);
        spot.name = "(Spot Red)";
        cEPSParser::_DocumentColor shortName;
        shortName.color = CMYK_color(1, 1, 1, 0, true);
        shortName.name = "()"; // too short to match anything
        p.setDocumentColors({shortName, spot});
    };
    PSRun run("0 0 m 72 0 l 0 72 l\n(Spot Red) 0 1 1 0 1 x\nf\n0 0 m 10 0 l 0 10 l () 0 1 1 0 1 x f\n", "t.eps", setup);
    ASSERT_EQ(run.paths.size(), 2u);
    EXPECT_EQ(color(run.path(0).getFill()), "200,10,10");
    EXPECT_EQ(color(run.path(1).getFill()), "255,0,0"); // "x" set the fill; no name matched
    EXPECT_FALSE(run.parser.getPendingColor().set);
}

} // namespace
} // namespace trv::test

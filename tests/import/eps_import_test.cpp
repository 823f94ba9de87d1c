// The whole PostScript import into the document: header colours, where the
// body starts, PDF-based files, the worker with its stall watch, the
// messages, and whole files checked against golden dumps and against what
// Ghostscript and MuPDF make of the same files.

#include "tests/import/eps_test_util.h"

#include "document/progress_sink.h"
#include "document/trelvic.h"
#include "import/eps_import.h"
#include "import/pdf_decode.h"
#include "tests/support/ghostscript_box.h"
#include "tests/support/test_env.h"

#include <wx/mstream.h>
#include <wx/zstream.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

namespace trv::test {
namespace {

// --- helpers ---------------------------------------------------------------------

bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Everything a command writes to stdout and stderr.
std::string run(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string shellQuoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

std::string psFixture(const std::string& name)
{
    return fixture("import/ps/" + name).string();
}

std::string mm(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::string(buf) == "-0.00" ? "0.00" : buf;
}

// One line per path: colours, combine level, dash, the kinds of its nodes
// and its range in millimetres (with calculateRange's margin).
std::string summary(const tvList<cPath>& paths)
{
    std::string out;
    for (const cPath& p : paths) {
        out += attributes(p) + ' ';
        for (const cNode& n : p.getNodes())
            out += n.isCurve() ? 'c' : n.isMove() ? 'm' : 'l';
        const tvRange r = p.getRange();
        out += ' ' + mm(r.min.x) + ' ' + mm(r.min.y) + ' ' + mm(r.max.x) + ' ' + mm(r.max.y) + '\n';
    }
    return out;
}

// What the import's surroundings saw.
struct Recorder : ProgressSink {
    std::vector<int> values;
    int starts = 0;
    int ends = 0;
    std::vector<wxString> told;
    bool start(const wxString&, const wxString&, int) override
    {
        ++starts;
        return true;
    }
    void startWithAbort(const wxString&, const wxString&, int) override { ++starts; }
    void update(int value) override { values.push_back(value); }
    bool updateAndCheckAbort(int value) override
    {
        update(value);
        return false;
    }
    bool end() override
    {
        ++ends;
        return true;
    }
};

class EpsImport : public TempDirTest {
protected:
    cTrelvic doc;
    Recorder rec;
    std::int64_t now = 0;

    cEPSParser::ImportHooks hooks()
    {
        cEPSParser::ImportHooks h;
        h.progress = &rec;
        h.yield = [] {};
        h.clockMs = [this] { return now; };
        h.tell = [this](const wxString& text) { rec.told.push_back(text); };
        h.pollMs = 1;
        return h;
    }

    // Imports path into doc with the recording hooks.
    bool import(const std::string& path, const std::function<void(cEPSParser&)>& setup = {})
    {
        cEPSParser parser(doc);
        parser.setTemporaryPath(wxPath("sdecode.ai"));
        parser.setImportHooks(hooks());
        if (setup)
            setup(parser);
        return parser.parse(wxString::FromUTF8(path));
    }

    // A PDF made from a PostScript fixture by Ghostscript's ps2pdf.
    std::string toPdf(const std::string& fixtureName, const std::string& target)
    {
        const std::filesystem::path out = path(target);
        run("ps2pdf " + shellQuoted(psFixture(fixtureName)) + ' ' + shellQuoted(out));
        return out.string();
    }
};

// A PDF with a page whose content is the given stream objects, numbered from
// 4, each given as its dictionary entries and its bytes. A stream that is no
// content is the ToUnicode map of the page's font instead.
struct Stream {
    std::string dict;
    std::string bytes;
    bool content = true;
};
std::string makePdf(const std::vector<Stream>& streams)
{
    std::vector<std::string> objects;
    std::string contents;
    std::string resources;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::string ref = std::to_string(4 + i) + " 0 R ";
        if (streams[i].content)
            contents += ref;
        else
            resources = " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                        "/ToUnicode " + ref + ">> >> >>";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents [" + contents + "]"
                      + resources + " >>");
    for (const Stream& s : streams)
        objects.push_back("<< /Length " + std::to_string(s.bytes.size()) + ' ' + s.dict + " >>\nstream\n" + s.bytes
                          + "\nendstream");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string deflate(const std::string& text)
{
    wxMemoryOutputStream mem;
    {
        wxZlibOutputStream z(mem, wxZ_BEST_COMPRESSION, wxZLIB_ZLIB);
        z.Write(text.data(), text.size());
        z.Close();
    }
    std::string out(mem.GetSize(), '\0');
    mem.CopyTo(out.data(), out.size());
    return out;
}

// --- colours declared in the header ---------------------------------------------------

struct HeaderCase {
    const char* name;
    const char* header;
    const char* expected; // per colour: r,g,b set name
};

class EpsHeaderColors : public TempDirTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(EpsHeaderColors, ReadsTheDeclaredColours)
{
    writeFile(path("h.eps"), GetParam().header);
    cEPSParser parser;
    parser.readDocumentColors(wxPath("h.eps"));
    std::string got;
    for (const auto& c : parser.getDocumentColors())
        got += std::to_string(c.color.c) + ',' + std::to_string(c.color.m) + ',' + std::to_string(c.color.y) + ' '
               + (c.color.set ? "1 " : "0 ") + c.name + ';';
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsHeaderColors, ::testing::Values(
    HeaderCase{"cmyk_header_and_continuation",
               "%!PS\n%%CMYKCustomColor: 0 0 0 1 (Black)\n%%+ 0 1 1 0 (Red)\n%%EndComments\n",
               "0,0,0 1 (Black);255,0,0 1 (Red);"},
    HeaderCase{"rgb_header", "%%RGBCustomColor: 1 0.5 0 (Orange)\n", "255,127,0 0 (Orange);"},
    HeaderCase{"process_colour_with_spaces_in_the_name", "%%CMYKProcessColor: 0 0 1 0 (Light Yellow)\n",
               "255,255,0 1 (Light Yellow);"},
    HeaderCase{"a_line_with_A_ends_the_continuation",
               "%%CMYKCustomColor: 0 0 0 1 (Black)\n%%AI5_FileFormat 3\n%%+ 0 1 1 0 (Red)\n",
               "0,0,0 1 (Black);"},
    HeaderCase{"continuation_of_another_header_reads_as_colour",
               "%%CMYKCustomColor: 0 0 0 1 (Black)\n%%DocumentFonts: Helvetica\n%%+ 1 0 0 0 (Font)\n",
               "0,0,0 1 (Black);0,255,255 1 (Font);"},
    HeaderCase{"end_of_comments_stops", "%%EndComments\n%%CMYKCustomColor: 0 0 0 1 (Black)\n", ""},
    HeaderCase{"missing_values_are_zero", "%%CMYKCustomColor: 0 0 (Short)\n", "255,255,255 1 ;"},
    HeaderCase{"rgb_then_cmyk_reads_both_ways",
               "%%RGBCustomColor: 1 0 0 (Red)\n%%CMYKCustomColor: 0 0 0 1 (Black)\n",
               "255,0,0 0 (Red);0,0,0 1 (Black);0,0,0 0 (Black);"},
    HeaderCase{"no_header", "%!PS\n0 0 m\n", ""},
    // Only comments that begin a line declare: a string that holds the
    // header's text (over a line break) declares nothing.
    HeaderCase{"header_text_in_a_string_declares_nothing",
               "%!PS\n/s (\n%%CMYKCustomColor: 0 0 0 1 (Black)) def\n%%RGBCustomColor: 1 0 0 (Red)\n",
               "255,0,0 0 (Red);"},
    HeaderCase{"end_of_comments_in_a_string_ends_nothing",
               "%!PS\n/s (\n%%EndComments) def\n%%RGBCustomColor: 1 0 0 (Red)\n%%EndComments\n", "255,0,0 0 (Red);"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- where the body starts ----------------------------------------------------------

struct BodyCase {
    const char* name;
    const char* text;
    bool decoded;
    const char* marker; // the text the body starts with; "" for offset 0
};

class EpsBodyStart : public TempDirTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(EpsBodyStart, StartsAtTheLastSetupMarker)
{
    const std::string text = GetParam().text;
    writeFile(path("b"), text);
    std::FILE* f = std::fopen(path("b").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    cEPSParser parser;
    parser.setDecoded(GetParam().decoded);
    const long offset = parser.findBodyStart(f);
    std::fclose(f);
    const std::string marker = GetParam().marker;
    EXPECT_EQ(offset, marker.empty() ? 0L : static_cast<long>(text.find(marker)));
}

INSTANTIATE_TEST_SUITE_P(Cases, EpsBodyStart, ::testing::Values(
    BodyCase{"none", "0 0 m 1 1 l S\n", false, ""},
    BodyCase{"prolog", "%%EndProlog\nx\n", false, "%%EndProlog"},
    BodyCase{"setup_over_prolog", "%%EndProlog\n%%EndSetup\nx\n", false, "%%EndSetup"},
    BodyCase{"page_setup_over_both", "%%EndProlog\n%%EndSetup\n%%EndPageSetup\nx\n", false, "%%EndPageSetup"},
    BodyCase{"marker_ending_the_file_is_not_seen", "0 0 m\n%%EndProlog", false, ""},
    // Decoded PDF content starts at the line of its first BDC.
    BodyCase{"decoded_starts_at_the_line_of_bdc", "q 1 0 0 1 0 0 cm\n/P <</MCID 0>> BDC\n", true, "/P <<"},
    BodyCase{"bdc_counts_only_when_decoded", "q\n/P BDC\n", false, ""},
    // Only the operator: not a name, not part of a word or of binary data
    // (decoded images and fonts come before the page in the same file).
    BodyCase{"bdc_as_a_name_or_in_a_word_is_none", "q /BDC 1 def\nABDC\x89" "BDCx\n/P <<>> BDC\n", true, "/P <<"},
    BodyCase{"bdc_between_delimiters", "q\n/P<<>>BDC[1]TJ\n", true, "/P<<"},
    // Text that holds BDC moved the page's start into the text: the shapes
    // before it were lost, with Ghostscript's files also the page's scale.
    BodyCase{"bdc_in_a_string_is_none", "q 0.1 0 0 0.1 0 0 cm\n(see BDC here) Tj\n/P <<>> BDC\n", true, "/P <<>>"},
    BodyCase{"bdc_in_a_string_over_lines_is_none", "q\n[(see\nBDC here)] TJ\n/P <<>> BDC\n", true, "/P <<>>"},
    BodyCase{"bdc_in_a_comment_or_hex_string_is_none", "q % BDC\n<BDC> Tj\n/P <<>> BDC\n", true, "/P <<>>"},
    BodyCase{"bdc_only_in_a_string_starts_nothing", "q 0.1 0 0 0.1 0 0 cm\n(BDC) Tj\n0 0 m\n", true, ""},
    // The line of a BDC that a string began before starts at the string's
    // line, where the reader is outside it.
    BodyCase{"bdc_after_a_string_over_lines", "q\n(a\nb) Tj /P <<>> BDC\n", true, "(a\nb)"},
    // Only where it begins a line: a prolog's string "(%%EndProlog)" started
    // the body inside the prolog, whose procedures were then drawn.
    BodyCase{"marker_in_a_string_is_none", "/e (%%EndProlog) def\n/b {0 0 m} def\n%%EndProlog\nx\n", false,
             "%%EndProlog\nx"},
    BodyCase{"marker_after_a_carriage_return", "x\r%%EndSetup\ry\r", false, "%%EndSetup"},
    // A line break inside a string, escaped or not, begins no line of the
    // file's structure: the setup used to end inside the string.
    BodyCase{"marker_after_an_escaped_line_end_in_a_string",
             "%%BeginSetup\n/t (a\\\n%%EndSetup b) def\n%%EndSetup\nx\n", false, "%%EndSetup\nx"},
    BodyCase{"marker_after_a_line_end_in_a_string", "/t (a\r\n%%EndProlog) def\n%%EndProlog\nx\n", false,
             "%%EndProlog\nx"},
    BodyCase{"marker_in_ascii85_data_is_none",
             "/d currentfile /ASCII85Decode filter def\n%%EndProlog9\n~>\n%%EndProlog\nx\n", false, "%%EndProlog\nx"}),
    [](const auto& info) { return std::string(info.param.name); });

// A BDC that a read of the lexer cuts in two is found whole, and one that
// continues into a word is none, wherever the cut falls.
TEST_F(EpsImport, BdcCutByAReadIsJudgedWhole)
{
    for (std::size_t end = cEPSParser::kReadSize - 16; end <= cEPSParser::kReadSize + 2; ++end) {
        for (const bool word : {false, true}) {
            // The line "/P <<>> ...BDC" whose BDC ends near the read's end.
            const std::string head = "q\n/P <<>>";
            const std::string pad(end - 3 - head.size(), ' ');
            const std::string text = head + pad + (word ? "BDCx\n0 0 m\n" : "BDC\n0 0 m\n");
            writeFile(path("cut.ai"), text);
            std::FILE* f = std::fopen(path("cut.ai").c_str(), "rb");
            ASSERT_NE(f, nullptr);
            cEPSParser parser;
            parser.setDecoded(true);
            EXPECT_EQ(parser.findBodyStart(f), word ? 0L : 2L) << "ending at " << end << (word ? ", a word" : "");
            std::fclose(f);
        }
    }
}

// A PDF's pages are drawing inside and outside marked content: the body of
// their decoded content starts at its start, not at the first BDC (the
// page's scale and the shapes before it were lost).
TEST_F(EpsImport, DecodedPagesStartAtTheirStart)
{
    const std::string text = "q 0.1 0 0 0.1 0 0 cm\n0 0 m 72 0 l 72 72 l f\n/P <<>> BDC\n";
    writeFile(path("pages.ai"), text);
    std::FILE* f = std::fopen(path("pages.ai").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    cEPSParser parser;
    parser.setDecoded(true);
    parser.setMarkedContentOnly(false);
    EXPECT_EQ(parser.findBodyStart(f), 0L);
    parser.setMarkedContentOnly(true);
    EXPECT_EQ(parser.findBodyStart(f), static_cast<long>(text.find("/P")));
    std::fclose(f);
}

// A DOS EPS file is the PostScript section its header names: a preview
// before it holding an unclosed "(" took the whole page as a string, and one
// after it would be read as code.
TEST_F(EpsImport, DosEpsIsItsPostScriptSection)
{
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n0 0 moveto 72 0 lineto 0 72 lineto fill\n";
    const std::string preview = std::string("II*\0(unclosed\n", 15) + "0 0 moveto 720 0 lineto 0 720 lineto fill\n";
    const auto word = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
                           static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 24 & 0xFF)};
    };
    for (const bool previewFirst : {true, false}) {
        const std::uint32_t psStart = previewFirst ? 30 + preview.size() : 30;
        const std::uint32_t tiffStart = previewFirst ? 30 : 30 + ps.size();
        const std::string file = "\xC5\xD0\xD3\xC6" + word(psStart) + word(ps.size()) + word(0) + word(0)
                                 + word(tiffStart) + word(preview.size()) + "\xFF\xFF"
                                 + (previewFirst ? preview + ps : ps + preview);
        writeFile(path("dos.eps"), file);
        ASSERT_TRUE(import(path("dos.eps").string())) << (previewFirst ? "preview first" : "preview last");
        ASSERT_EQ(doc.getImagePaths().size(), 1u);
        EXPECT_NEAR(doc.getImagePaths().front().getRange().max.x, 72 * cEPSParser::kPointToMM, 0.02);
    }
}

TEST_F(EpsImport, MarkersAreFoundAcrossReadPieces)
{
    // More than one search piece of padding before the markers.
    const std::string text = std::string(3u << 20, ' ') + "/ct/concat\n%%Creator: Vectography\n%%EndSetup\n0 0 m\n";
    writeFile(path("big.eps"), text);
    std::FILE* f = std::fopen(path("big.eps").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    cEPSParser parser;
    EXPECT_EQ(parser.findBodyStart(f), static_cast<long>(text.find("%%EndSetup")));
    std::fclose(f);
    EXPECT_TRUE(parser.isRenderMethodOne());
}

TEST_F(EpsImport, CreatorSetsTheRenderMethodAfterClearing)
{
    writeFile(path("v.eps"), "%%Creator: Vectography\n%%EndComments\n0 0 m 72 0 l 72 72 l f\n");
    doc.setRenderMethod(0);
    EXPECT_TRUE(import(path("v.eps").string()));
    EXPECT_EQ(doc.getRenderMethod(), 1);
    writeFile(path("o.eps"), "%%Creator: Vectography Pro\n0 0 m 72 0 l 72 72 l f\n");
    EXPECT_TRUE(import(path("o.eps").string()));
    EXPECT_EQ(doc.getRenderMethod(), 1) << "the text may run on";
    writeFile(path("n.eps"), "%%Creator: Vectographic\n0 0 m 72 0 l 72 72 l f\n");
    EXPECT_TRUE(import(path("n.eps").string()));
    EXPECT_EQ(doc.getRenderMethod(), 0);
}

// --- the import into the document -------------------------------------------------

TEST_F(EpsImport, EmptyOrPathlessFileTellsAndKeepsTheOpenDesign)
{
    // Used to clear the document first, so a file that could not be read
    // took the unsaved design with it.
    writeFile(path("empty.eps"), "");
    writeFile(path("text.ps"), "%!PS\n/Helvetica findfont 12 scalefont setfont (Hello) show\n");
    doc.getImagePaths().push_back(cPath()); // the open design
    doc.getImagePaths().back().moveTo(0, 0);
    const std::uint64_t id = doc.getImagePaths().back().getID();
    for (const char* name : {"empty.eps", "text.ps", "missing.eps"}) {
        rec.told.clear();
        EXPECT_FALSE(import(path(name).string())) << name;
        ASSERT_EQ(doc.getImagePaths().size(), 1u) << name;
        ASSERT_EQ(rec.told.size(), 1u) << name;
        // A file of text alone is told why nothing came in.
        EXPECT_EQ(rec.told[0], doc._TR(std::string(name) == "text.ps" ? cEPSParser::TEXT_TEXT_LEFT_OUT
                                                                        : cEPSParser::TEXT_NOTHING_READ))
            << name;
    }
    cPath later;
    EXPECT_GT(later.getID(), id) << "a new path never takes the id of one in the document";
}

// A contour in a spot colour that the header names, beside a word, keeps
// that colour, so that Cut by colour can take it alone: through Ghostscript,
// which drew the file for its text, it came in black like the letters. The
// black shape keeps its black, the word is left out and the user told once.
TEST_F(EpsImport, SpotColourContourBesideAWordKeepsItsColour)
{
    const std::string file = path("contour.eps").string();
    run("gzip -dc " + shellQuoted(fixture("import/producers/written_cutcontour_word.eps.gz")) + " >"
        + shellQuoted(file));
    ASSERT_TRUE(import(file));
    std::string colours;
    for (const cPath& p : doc.getImagePaths()) {
        const CMYK_color& c = p.getStroke().set ? p.getStroke() : p.getFill();
        colours += std::string(p.getStroke().set ? "stroke " : "fill ") + std::to_string(c.c) + ','
                   + std::to_string(c.m) + ',' + std::to_string(c.y) + '\n';
    }
    EXPECT_EQ(colours, "fill 0,0,0\nstroke 255,0,255\n");
    EXPECT_EQ(rec.told, std::vector<wxString>{doc._TR(cEPSParser::TEXT_TEXT_LEFT_OUT)});
}

TEST_F(EpsImport, ImportedPathsReplaceTheDesignAndKeepDistinctIds)
{
    for (int i = 0; i < 5; ++i) {
        doc.getImagePaths().push_back(cPath());
        doc.getImagePaths().back().moveTo(i, 0);
    }
    ASSERT_TRUE(import(psFixture("signs.eps")));
    ASSERT_EQ(doc.getImagePaths().size(), 4u);
    std::uint64_t highest = 0;
    for (const cPath& p : doc.getImagePaths())
        highest = std::max(highest, p.getID());
    cPath later;
    EXPECT_GT(later.getID(), highest);
}

TEST_F(EpsImport, TinyPathsAreRemovedButTheReadCounts)
{
    EXPECT_TRUE(import(psFixture("tiny.eps")));
    EXPECT_TRUE(doc.getImagePaths().empty());
    EXPECT_TRUE(rec.told.empty());
}

TEST_F(EpsImport, ProgressIsShownOnlyWhenAskedAndEndsOnce)
{
    EXPECT_TRUE(import(psFixture("signs.eps")));
    EXPECT_EQ(rec.starts, 1);
    EXPECT_EQ(rec.ends, 1);
    // Only changes reach the dialog.
    for (std::size_t i = 1; i < rec.values.size(); ++i)
        EXPECT_NE(rec.values[i], rec.values[i - 1]);

    Recorder quiet;
    cEPSParser parser(doc);
    auto h = hooks();
    h.progress = &quiet;
    parser.setImportHooks(h);
    parser.useGauge(false);
    EXPECT_TRUE(parser.parse(wxString::FromUTF8(psFixture("signs.eps"))));
    EXPECT_EQ(quiet.starts, 0);
    doc.openTrelvicSketch(true); // no progress in Sketch mode either
    cEPSParser sketch(doc);
    sketch.setImportHooks(h);
    EXPECT_TRUE(sketch.parse(wxString::FromUTF8(psFixture("signs.eps"))));
    EXPECT_EQ(quiet.starts, 0);
}

TEST_F(EpsImport, ABoundReachedKeepsWhatWasReadAndTells)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += std::to_string(i * 10) + " 0 m " + std::to_string(i * 10) + " 72 l 9 9 l f\n";
    writeFile(path("many.eps"), text);
    EXPECT_TRUE(import(path("many.eps").string(), [](cEPSParser& p) {
        cEPSParser::Limits limits;
        limits.nodes = 40;
        p.setLimits(limits);
    }));
    EXPECT_FALSE(doc.getImagePaths().empty());
    EXPECT_LT(doc.getImagePaths().size(), 50u);
    ASSERT_EQ(rec.told.size(), 1u);
    EXPECT_EQ(rec.told[0], doc._TR(cEPSParser::TEXT_IMPORT_CUT_SHORT));
}

// --- the stall watch ---------------------------------------------------------------

struct Look {
    std::uint64_t heartbeat;
    std::int64_t ms;
    bool stalled;
};

TEST(EpsStallWatch, CountsFromTheLastChangeItSaw)
{
    cStallWatch watch(8000);
    // A slow import: the heartbeat moves a little every few seconds, while
    // the worker's percentage stays the same for a minute.
    const std::vector<Look> looks = {
        {100, 0, false},    {100, 7999, false}, {101, 8000, false},  {101, 15000, false},
        {102, 15001, false}, {102, 23001, true}, {103, 60000, false}, {103, 60001, false},
    };
    for (const Look& l : looks)
        EXPECT_EQ(watch.isStalled(l.heartbeat, l.ms), l.stalled) << l.heartbeat << " at " << l.ms;
    watch.reset();
    EXPECT_FALSE(watch.isStalled(103, 100000)) << "a reset starts a new count";
}

// A file of one line only, so that the worker's heartbeat moves once per
// read piece rather than per short line.
std::string bigOneLine(std::size_t shapes)
{
    std::string text;
    text.reserve(shapes * 40);
    for (std::size_t i = 0; i < shapes; ++i) {
        const std::string x = std::to_string(i % 500);
        text += x + " 0 m " + x + " 50 l 9 50 l f ";
    }
    return text;
}

TEST_F(EpsImport, SlowButMovingImportIsNeverStopped)
{
    // Used to compare the worker's current and previous percentage, which
    // are equal nearly always: any import longer than 8 s was killed.
    writeFile(path("big.eps"), bigOneLine(60000));
    cEPSParser parser(doc);
    parser.setTemporaryPath(wxPath("sdecode.ai"));
    auto h = hooks();
    h.clockMs = [this] { return now += 1000; }; // a second passes at every look
    std::uint64_t seen = 0;
    h.yield = [&parser, &seen] {
        // Wait until the worker moved, as a slow disk would make it (at the
        // end it no longer moves: the wait runs out and the import ends).
        for (int i = 0; i < 400 && parser.getHeartbeat() == seen; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        seen = parser.getHeartbeat();
    };
    parser.setImportHooks(h);
    EXPECT_TRUE(parser.parse(wxPath("big.eps")));
    EXPECT_GT(now, 8000) << "the import should have taken more than 8 clock seconds";
    EXPECT_TRUE(rec.told.empty());
    EXPECT_EQ(doc.getImagePaths().size(), 60000u);
}

TEST_F(EpsImport, StalledImportIsStoppedAndFails)
{
    writeFile(path("big.eps"), bigOneLine(200000));
    cEPSParser parser(doc);
    parser.setTemporaryPath(wxPath("sdecode.ai"));
    auto h = hooks();
    h.clockMs = [this] { return now += 9000; }; // every look sees the worker still for 9 s
    h.pollMs = 0;
    parser.setImportHooks(h);
    EXPECT_FALSE(parser.parse(wxPath("big.eps")));
    EXPECT_TRUE(parser.isStopRequested());
    EXPECT_TRUE(doc.getImagePaths().empty());
    ASSERT_EQ(rec.told.size(), 1u);
    EXPECT_EQ(rec.told[0], doc._TR(cEPSParser::TEXT_NOTHING_READ));
}

// --- PDF-based files ---------------------------------------------------------------

class PdfDecode : public TempDirTest {
protected:
    bool decode(const std::string& pdf, const decodeaistream::Limits& limits = {})
    {
        writeFile(path("in.pdf"), pdf);
        return decodeaistream().decode(wxPath("in.pdf"), wxPath("out.txt"), limits);
    }
    std::string out() { return readFile(path("out.txt")); }
};

TEST_F(PdfDecode, StreamsAreSeparatedByALineBreak)
{
    // The first stream's last token used to run into the next stream's
    // first one ("f10"), losing both operators.
    ASSERT_TRUE(decode(makePdf({{"", "0 0 m 72 0 l 72 72 l f"}, {"/Filter /FlateDecode", deflate("10 10 m 20 10 l S")}})));
    EXPECT_EQ(out(), "0 0 m 72 0 l 72 72 l f\n10 10 m 20 10 l S\n");
}

TEST_F(PdfDecode, ImagesAreLeftOut)
{
    // Pixels are no drawing, however much they look like one.
    ASSERT_TRUE(decode(makePdf({{"/Type /XObject /Subtype /Image /Width 25 /Height 1 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8",
                                 "0 0 m 300 0 l 300 300 l f"},
                                {"", "q Q"}})));
    EXPECT_EQ(out(), "q Q\n");
}

TEST_F(PdfDecode, DecodedBytesAreCapped)
{
    std::string bomb;
    for (int i = 0; i < 100000; ++i)
        bomb += "1 1 m 2 2 l S\n";
    decodeaistream::Limits limits;
    limits.streamBytes = 1000;
    ASSERT_TRUE(decode(makePdf({{"/Filter /FlateDecode", deflate(bomb)}, {"", "q Q"}}), limits));
    const std::string text = out();
    EXPECT_EQ(text.size(), 1000u + 1 + 4) << "the capped stream, its line break and the next stream";
    EXPECT_EQ(text.substr(text.size() - 4), "q Q\n");

    limits.streamBytes = 1u << 20;
    limits.totalBytes = 500;
    ASSERT_TRUE(decode(makePdf({{"/Filter /FlateDecode", deflate(bomb)}, {"", "q Q"}}), limits));
    EXPECT_EQ(out().size(), 501u) << "nothing after the total is reached";
}

// Forms that place each other, ten times each, sixteen deep (7 KB that ask
// for 10^16 squares), were written out square by square up to the 64 MB
// cap of a page. A form's first placement is written whole; the placements
// of a form placed before are counted against both caps, over the pages
// together, and the decoding says when one left drawing out. A form placed
// once is no repeat (pdfwrite's execform).
TEST_F(PdfDecode, FormsPlacedAgainAreCountedAndCapped)
{
    struct Row {
        const char* file;
        std::uint64_t repeats, bytes;
        std::size_t squares; // 5 pt squares written
        bool cutShort;
    };
    // The deepest form's content ("0 0 5 5 re f") is 12 bytes. The first
    // square comes with the first placements; each further one is a repeat
    // of the deepest form, and every tenth also one of the form above it.
    for (const Row& row : {Row{"written_nested_forms.pdf", 25, 1u << 20, 24, true},
                           Row{"written_nested_forms.pdf", 1000, 40, 4, true},
                           Row{"pdfwrite_form.pdf", 0, 0, 0, false}}) {
        SCOPED_TRACE(std::string(row.file) + " " + std::to_string(row.repeats) + " " + std::to_string(row.bytes));
        run("gzip -dc " + shellQuoted(fixture(std::string("import/producers/") + row.file + ".gz")) + " >"
            + shellQuoted(path("in.pdf")));
        decodeaistream::Limits limits;
        limits.repeatedPlacements = row.repeats;
        limits.repeatedBytes = row.bytes;
        bool cutShort = !row.cutShort;
        ASSERT_TRUE(decodeaistream().decode(wxPath("in.pdf"), wxPath("out.txt"), limits, nullptr, &cutShort));
        EXPECT_EQ(cutShort, row.cutShort);
        const std::string text = out();
        const std::string square = "0 0 5 5 re f";
        std::size_t squares = 0;
        for (std::size_t at = text.find(square); at != std::string::npos; at = text.find(square, at + 1))
            ++squares;
        EXPECT_EQ(squares, row.squares);
    }
}

struct BadPdfCase {
    const char* name;
    std::string bytes;
};

class PdfDecodeBad : public PdfDecode, public ::testing::WithParamInterface<BadPdfCase> {};

TEST_P(PdfDecodeBad, IsNotDecoded)
{
    EXPECT_FALSE(decode(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfDecodeBad, ::testing::Values(
    BadPdfCase{"empty", ""},
    BadPdfCase{"postscript", "%!PS\n0 0 m\n"},
    BadPdfCase{"header_only", "%PDF"},
    BadPdfCase{"garbage_after_header", "%PDF-1.4\n\x01\x02 obj << /Length 99999999999 >> stream\n"},
    BadPdfCase{"truncated", makePdf({{"", "0 0 m 1 1 l S"}}).substr(0, 120)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfDecode, DamagedStreamKeepsTheOthers)
{
    ASSERT_TRUE(decode(makePdf({{"/Filter /FlateDecode", "not zlib data at all"}, {"", "1 2 m"}})));
    EXPECT_NE(out().find("1 2 m\n"), std::string::npos);
}

TEST_F(EpsImport, PdfIsDecodedReadFromItsPageContentAndTheTemporaryFileRemoved)
{
    // A stream that is no page content (the font's character map) is not
    // read; the page is, inside its marked content and outside it.
    const std::string pdf = makePdf(
        {{"", "0 0 m 500 0 l 500 500 l f", false},
         {"", "0 1 0 rg\n0 0 m 5 0 l 5 5 l f\n/P <</MCID 0>> BDC\n0 0 1 rg\n10 10 m 82 10 l 82 82 l f\nEMC\n"
              "1 0 0 rg\n90 0 m 95 0 l 95 5 l f"}});
    writeFile(path("page.pdf"), pdf);
    EXPECT_TRUE(import(path("page.pdf").string()));
    EXPECT_EQ(dump(doc.getImagePaths()), "fill 0,255,0 stroke - : m 0 0 l 5 0 l 5 5 l 0 0\n"
                                         "fill 0,0,255 stroke - : m 10 10 l 82 10 l 82 82 l 10 10\n"
                                         "fill 255,0,0 stroke - : m 90 0 l 95 0 l 95 5 l 90 0\n");
    EXPECT_FALSE(std::filesystem::exists(path("sdecode.ai")));
}

// A character map (or a font, or metadata) is no drawing: its "%%EOF" used
// to end the document before the page, and a pdfTeX manual said that nothing
// could be read.
TEST_F(EpsImport, PdfResourceStreamsAreNoDrawingAndEndNothing)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "1 beginbfchar <41> <0041> endbfchar\nendcmap\n"
                             "CMapName currentdict /CMap defineresource pop\nend\nend\n%%EOF\n";
    const std::string page = "0 0 0 rg 10 10 100 50 re f 150 10 40 40 re f 10 100 30 20 re f";
    writeFile(path("manual.pdf"), makePdf({{"/Filter /FlateDecode", deflate(cmap), false},
                                           {"/Filter /FlateDecode", deflate(page)}}));
    ASSERT_TRUE(import(path("manual.pdf").string()));
    EXPECT_EQ(dump(doc.getImagePaths()), "fill 0,0,0 stroke - : m 10 10 l 110 10 l 110 60 l 10 60 l 10 10\n"
                                         "fill 0,0,0 stroke - : m 150 10 l 190 10 l 190 50 l 150 50 l 150 10\n"
                                         "fill 0,0,0 stroke - : m 10 100 l 40 100 l 40 120 l 10 120 l 10 100\n");
}

// --- names the prolog defines -----------------------------------------------------

// A name stands for its procedure's one operator only. Where that is a save
// or a restore of the transformation, the body's own use of such names must
// balance, or the name is left out: Ghostscript's eps2write defines
// "/ET {grestore}" while its partner "BT" does a gsave among other things,
// and each text block then undid one of the page's saves, with the page's
// 0.1 scale: the drawing came in ten times too large.
struct PrologCase {
    const char* name;
    const char* prolog;
    const char* body;
    const char* expected; // summary()
};

class EpsPrologSaves : public EpsImport, public ::testing::WithParamInterface<PrologCase> {};

TEST_P(EpsPrologSaves, KeepsTheBodysScale)
{
    const PrologCase& c = GetParam();
    writeFile(path("p.eps"), std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BeginProlog\n") + c.prolog
                                 + "\n%%EndProlog\n%%Page: 1 1\n" + c.body + "\n%%EOF\n");
    ASSERT_TRUE(import(path("p.eps").string()));
    EXPECT_EQ(summary(doc.getImagePaths()), c.expected);
}

// A square of 72 points (25.4 mm) drawn at the page's scale of 0.1, as
// eps2write writes its pages, after a text block between a save and a restore.
#define TRV_PAGE(text) "q 0.1 0 0 0.1 0 0 cm\nq 10 0 0 10 0 0 cm " text " Q\n0 0 m 720 0 l 720 720 l f\nQ"
constexpr const char* kInch = "fill 0,0,0 stroke - mlll -0.01 -0.01 25.41 25.41\n";

INSTANTIATE_TEST_SUITE_P(Cases, EpsPrologSaves, ::testing::Values(
    // Used to come in at 254 mm.
    PrologCase{"restore_whose_save_is_no_one_operator",
               "/BT {gsave 0 0 moveto} bind def\n/ET {grestore} bind def", TRV_PAGE("BT (Sign) Tj ET"), kInch},
    PrologCase{"restore_by_load_and_by_alias",
               "/E1 /grestore load def\n/E2 {Q} def", TRV_PAGE("E1 E2"), kInch},
    // Used to come in at 254 mm: the save-only name kept the inner scale.
    PrologCase{"save_whose_restore_is_no_one_operator",
               "/BT {gsave} bind def\n/ET {grestore 0 0 moveto} bind def", TRV_PAGE("BT ET"), kInch},
    PrologCase{"balanced_pair_is_kept", "/gs {gsave} def\n/gr {grestore} def",
               "gs 10 10 scale gr\n0 0 m 72 0 l 72 72 l f", kInch},
    // Strings and skipped blocks are not read as uses, as the body's reader
    // does not read them.
    PrologCase{"uses_in_strings_and_skipped_blocks_do_not_count", "/gs {gsave} def\n/gr {grestore} def",
               "(gs gs) pop gs 10 10 scale gr\nEMC gr gr BMC\n0 0 m 72 0 l 72 72 l f", kInch},
    // Leaving the stray restore out leaves a balanced pair.
    PrologCase{"stray_restore_is_left_out_and_the_pair_kept",
               "/gs {gsave} def\n/gr {grestore} def\n/ET {grestore} def",
               "q 0.1 0 0 0.1 0 0 cm\nq 10 0 0 10 0 0 cm ET Q gs 10 10 scale gr\n0 0 m 720 0 l 720 720 l f\nQ",
               kInch},
    // Each name left out unbalances the next: r1 is a stray restore; without
    // it one s2 stays open; without s2, r3 restores nothing; and so on. All
    // go, or the 10 scale stays in force. (With 511 such names the body was
    // read 512 times.)
    PrologCase{"a_chain_of_names_is_left_out_whole",
               "/r1 {grestore} def\n/s2 {gsave} def\n/r3 {grestore} def\n/s4 {gsave} def\n/r5 {grestore} def",
               TRV_PAGE("r1 s2 r1 s2 r3 s4 r3 s4 r5"), kInch},
    // The page setup's placing procedure scales the page; the setup is found
    // by its comment at the start of a line, not by the same text in a string
    // or after other code (which lost the scale).
    PrologCase{"page_setup_marker_in_a_string", "/@SetPlot {10 10 scale} def",
               "%%BeginPageSetup\n@SetPlot\n(see %%BeginPageSetup) pop\n%%EndPageSetup\n0 0 m 7.2 0 l 7.2 7.2 l f",
               kInch},
    PrologCase{"page_setup_marker_inside_a_line", "/@SetPlot {10 10 scale} def",
               "%%BeginPageSetup\n@SetPlot\nnewpath % %%BeginPageSetup\n%%EndPageSetup\n0 0 m 7.2 0 l 7.2 7.2 l f",
               kInch},
    PrologCase{"page_setup_marker_after_an_escaped_line_end_in_a_string", "/@SetPlot {10 10 scale} def",
               "%%BeginPageSetup\n@SetPlot\n(see \\\n%%BeginPageSetup) pop\n%%EndPageSetup\n0 0 m 7.2 0 l 7.2 7.2 l f",
               kInch}),
    [](const auto& info) { return std::string(info.param.name); });

#undef TRV_PAGE

// --- what a string holds ---------------------------------------------------------------

// A string is one token whatever it holds: no word in it is an operator or an
// inline image's BI, ID or EI, no "<~" or "~>" in it is ASCII85 data, no brace
// or "%" in it counts, and an escaped parenthesis neither opens nor closes it.
// Each page has a square, a text, a square, an ASCII85 image whose data holds
// "(" (written as cairo writes its images) and a third square: Ghostscript
// draws all three, read as written, through its EPS writer and as a PDF.
struct StringCase {
    const char* name;
    const char* text; // as the program writes it, escapes and all
};

enum class Route { Written, Eps2write, Pdfwrite };

const char* routeName(Route route)
{
    switch (route) {
    case Route::Written: return "written";
    case Route::Eps2write: return "eps2write";
    default: return "pdfwrite";
    }
}

class EpsStringTexts : public EpsImport, public ::testing::WithParamInterface<std::tuple<StringCase, Route>> {};

TEST_P(EpsStringTexts, EveryShapeAfterTheTextIsRead)
{
    const auto& [c, route] = GetParam();
    const std::string program = std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 100\n%%EndComments\n"
                                            "%%BeginProlog\n/flushdata { imagefile status { imagefile flushfile } if } def\n"
                                            "%%EndProlog\n/Helvetica findfont 10 scalefont setfont\n"
                                            "10 10 moveto 50 10 lineto 50 50 lineto 10 50 lineto closepath fill\n"
                                            "10 60 moveto (")
                                + c.text
                                + ") show\n"
                                  "110 10 moveto 150 10 lineto 150 50 lineto 110 50 lineto closepath fill\n"
                                  "gsave 160 60 translate 20 20 scale\n"
                                  "/imagefile currentfile /ASCII85Decode filter def\n/DeviceGray setcolorspace\n"
                                  "<< /ImageType 1 /Width 4 /Height 1 /BitsPerComponent 8 /Decode [0 1] "
                                  "/DataSource imagefile /ImageMatrix [4 0 0 1 0 0] >> image flushdata\n"
                                  "(((((~>\ngrestore\n"
                                  "210 10 moveto 250 10 lineto 250 50 lineto 210 50 lineto closepath fill\n"
                                  "showpage\n%%EOF\n";
    writeFile(path("text.eps"), program);
    std::string file = path("text.eps").string();
    if (route != Route::Written) {
        if (!haveTool("gs") || !haveTool("ps2pdf"))
            GTEST_SKIP() << "Ghostscript is not installed";
        if (route == Route::Eps2write) {
            file = path("gs.eps").string();
            run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=eps2write -sOutputFile=" + shellQuoted(file) + ' '
                + shellQuoted(path("text.eps")));
        } else {
            file = path("gs.pdf").string();
            run("ps2pdf -dEPSCrop " + shellQuoted(path("text.eps")) + ' ' + shellQuoted(file));
        }
    }
    ASSERT_TRUE(import(file));
    std::string ranges;
    for (const cPath& p : doc.getImagePaths()) {
        const tvRange r = p.getRange();
        ranges += mm(r.min.x) + ' ' + mm(r.min.y) + ' ' + mm(r.max.x) + ' ' + mm(r.max.y) + '\n';
    }
    EXPECT_EQ(ranges, "3.52 3.52 17.65 17.65\n38.80 3.52 52.93 17.65\n74.07 3.52 88.20 17.65\n") << "text: " << c.text;
    // The text shown between the shapes is left out, and the user hears it.
    EXPECT_EQ(rec.told, std::vector<wxString>{doc._TR(cEPSParser::TEXT_TEXT_LEFT_OUT)}) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EpsStringTexts,
    ::testing::Combine(::testing::Values(StringCase{"bi_and_id", "HP BI ID card"},
                                         StringCase{"id_after_entries", "BI /W 2 ID 7"},
                                         StringCase{"ei", "Close EI now"},
                                         StringCase{"ascii85_start", "arrow <~"},
                                         StringCase{"ascii85_end", "back ~>"},
                                         StringCase{"brace", "smile :{"},
                                         StringCase{"percent", "50%"},
                                         StringCase{"escaped_open", "Size \\(mm"},
                                         StringCase{"escaped_close", "1\\)"},
                                         StringCase{"escaped_backslash_then_nested", "a\\\\(b)"},
                                         StringCase{"octal_open", "Size \\050mm"}),
                       ::testing::Values(Route::Written, Route::Eps2write, Route::Pdfwrite)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + '_' + routeName(std::get<1>(info.param));
    });

// --- whole files -----------------------------------------------------------------------

struct GoldenCase {
    const char* name;
    const char* fixture;
    bool viaPdf; // made into a PDF by ps2pdf first
    const char* expected; // summary()
    // The file shows text: the user is told once that it was left out.
    bool text = false;
};

class EpsGolden : public EpsImport, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(EpsGolden, ImportsAsRecorded)
{
    const GoldenCase& c = GetParam();
    std::string file = psFixture(c.fixture);
    if (c.viaPdf) {
        if (!haveTool("ps2pdf"))
            GTEST_SKIP() << "ps2pdf (Ghostscript) is not installed";
        file = toPdf(c.fixture, std::string(c.name) + ".pdf");
    }
    EXPECT_TRUE(import(file));
    EXPECT_EQ(summary(doc.getImagePaths()), c.expected);
    EXPECT_EQ(rec.told, c.text ? std::vector<wxString>{doc._TR(cEPSParser::TEXT_TEXT_LEFT_OUT)} : std::vector<wxString>{});
    EXPECT_TRUE(allFinite(doc.getImagePaths()));
}

// The expected dumps, shared by a file and the PDF made from it. Ranges in
// millimetres, with calculateRange's margin of 0.01.
constexpr const char* kSigns = "fill 255,0,0 stroke - mllll 3.52 3.52 38.82 38.82\n"
                               "fill 0,0,0 stroke - mllll 45.85 3.52 102.32 31.76\n"
                               "fill 0,0,0 stroke - combined 2 mllll 52.91 10.57 95.26 24.70\n"
                               "fill 255,0,0 stroke - mcc 7.80 45.85 34.54 67.04\n";
// Ghostscript writes the sign's hole with "re": it used to lose its inner-path
// mark, which the same hole drawn with lines has.
constexpr const char* kSignsPdf = "fill 255,0,0 stroke - mllll 3.52 3.52 38.82 38.82\n"
                                  "fill 0,0,0 stroke - mllll 45.85 3.52 102.32 31.76\n"
                                  "fill 0,0,0 stroke - combined 2 mllll 52.91 10.57 95.26 24.70\n"
                                  "fill 255,0,0 stroke - mcc 7.80 45.85 34.54 67.04\n";
constexpr const char* kLinesCurves = "fill 0,0,255 stroke - mlccll 7.05 7.05 56.45 63.51\n"
                                     "fill 0,0,255 stroke - combined 2 mllccl 17.63 17.63 45.87 52.93\n"
                                     "fill 127,127,127 stroke - mlll 70.55 7.05 98.79 42.34\n";
constexpr const char* kTransforms = "fill 255,0,0 stroke - mcccc 17.63 17.63 52.93 52.93\n"
                                    "fill 0,255,0 stroke - mllll 70.55 17.63 91.73 38.82\n"
                                    "fill 0,0,0 stroke - mllll 3.52 59.96 14.12 67.04\n";
constexpr const char* kStrokes = "fill - stroke 0,0,255/contour dash 6/3 ml 3.52 3.52 70.57 3.54\n"
                                 "fill - stroke 0,0,255/contour mc 35.27 35.27 52.93 52.93\n";
constexpr const char* kArtwork = "fill 255,127,0 stroke - mlcll 3.52 3.52 24.31 21.18\n"
                                 "fill 255,127,0 stroke - combined 2 mllll 7.05 7.05 14.12 14.12\n"
                                 "fill 255,255,0 stroke - mcll 35.27 3.52 52.93 21.18\n";
// A PDF has no compound-path brackets: the two fills stay two shapes.
constexpr const char* kArtworkPdf = "fill 255,127,0 stroke - mlcll 3.52 3.52 24.31 21.18\n"
                                    "fill 255,127,0 stroke - mllll 7.05 7.05 14.12 14.12\n"
                                    "fill 255,255,0 stroke - mcll 35.27 3.52 52.93 21.18\n";

// Drawn in a scaled and moved space that a procedure called in its page
// setup gives, with names its prolog defines ("D" for lineto, "C" for a colour).
constexpr const char* kPlotterProlog = "fill - stroke 0,0,255/contour mllll 7.40 6.34 60.33 32.82\n"
                                      "fill 255,0,0 stroke - mlll 65.61 11.63 102.67 75.15\n";

// Shapes with text inside them (the text itself is not read), made by
// Ghostscript's eps2write from text_between_shapes.ps.
constexpr const char* kTextBetweenShapes = "fill 255,0,0 stroke - mllll 25.39 25.39 60.69 50.10\n"
                                           "fill 0,0,255 stroke - mlll 70.55 25.39 105.84 60.69\n"
                                           "fill 0,127,0 stroke - mllll 25.39 67.02 105.84 84.68\n";

INSTANTIATE_TEST_SUITE_P(Files, EpsGolden, ::testing::Values(
    GoldenCase{"signs_eps", "signs.eps", false, kSigns},
    GoldenCase{"lines_curves_ps", "lines_curves.ps", false, kLinesCurves},
    GoldenCase{"transforms_ps", "transforms.ps", false, kTransforms},
    GoldenCase{"strokes_ps", "strokes.ps", false, kStrokes},
    GoldenCase{"artwork_ai", "artwork.ai", false, kArtwork},
    // A plot converter's file: it used to import nothing.
    GoldenCase{"plotter_prolog_eps", "plotter_prolog.eps", false, kPlotterProlog},
    // Ghostscript's eps2write: each text undid one of the page's saves, and
    // the shapes after the first text came in ten times too large.
    GoldenCase{"text_between_shapes_eps2write", "text_between_shapes_eps2write.eps", false, kTextBetweenShapes, true},
    GoldenCase{"text_between_shapes_eps2write_pdf", "text_between_shapes_eps2write.eps", true, kTextBetweenShapes,
               true},
    GoldenCase{"signs_pdf", "signs.eps", true, kSignsPdf},
    GoldenCase{"strokes_pdf", "strokes.ps", true, kStrokes},
    GoldenCase{"artwork_pdf", "artwork.ai", true, kArtworkPdf},
    GoldenCase{"lines_curves_pdf", "lines_curves.ps", true, kLinesCurves},
    GoldenCase{"transforms_pdf", "transforms.ps", true, kTransforms}),
    [](const auto& info) { return std::string(info.param.name); });

// --- against Ghostscript and MuPDF ----------------------------------------------------

class EpsOracle : public EpsImport, public ::testing::WithParamInterface<const char*> {};

TEST_P(EpsOracle, BoundingBoxMatchesGhostscript)
{
    if (!haveTool("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    const std::string file = psFixture(GetParam());
    double box[4];
    ASSERT_TRUE(ghostscriptBox(file, box)) << file;
    ASSERT_TRUE(import(file));
    ASSERT_FALSE(doc.getImagePaths().empty());
    tvRange all = doc.getImagePaths().front().getRange();
    for (const cPath& p : doc.getImagePaths()) {
        const tvRange r = p.getRange();
        all.min.x = std::min(all.min.x, r.min.x);
        all.min.y = std::min(all.min.y, r.min.y);
        all.max.x = std::max(all.max.x, r.max.x);
        all.max.y = std::max(all.max.y, r.max.y);
    }
    const double margin = 0.01; // calculateRange widens every range by this
    const double ours[4] = {all.min.x + margin, all.min.y + margin, all.max.x - margin, all.max.y - margin};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ours[i], box[i] * cEPSParser::kPointToMM, 0.1) << "side " << i;
}

// Filled fixtures only: a stroke's box includes its line width.
INSTANTIATE_TEST_SUITE_P(Filled, EpsOracle,
                         ::testing::Values("signs.eps", "lines_curves.ps", "transforms.ps", "artwork.ai",
                                           "plotter_prolog.eps", "text_between_shapes_eps2write.eps"));

class EpsTraceOracle : public EpsImport, public ::testing::WithParamInterface<const char*> {};

TEST_P(EpsTraceOracle, PathsAndNodesMatchMutoolTrace)
{
    if (!haveTool("ps2pdf") || !haveTool("mutool"))
        GTEST_SKIP() << "ps2pdf (Ghostscript) or mutool (MuPDF) is not installed";
    const std::string pdf = toPdf(GetParam(), "trace.pdf");
    const std::string trace = run("mutool trace " + shellQuoted(pdf));
    // Every subpath of the trace becomes one path; its nodes are its move,
    // lines and curves, plus the closing line a fill (or a closepath) adds
    // when the subpath ends away from its start.
    std::size_t subpaths = 0;
    std::size_t nodes = 0;
    std::istringstream lines(trace);
    std::string line;
    bool filling = false;
    double sx = 0, sy = 0, x = 0, y = 0;
    bool open = false;
    const auto endSubpath = [&](bool closing) {
        if (open && closing && (std::abs(x - sx) > 1e-6 || std::abs(y - sy) > 1e-6))
            ++nodes;
        open = false;
    };
    static const std::regex point(R"re(\b(x|x3)="([-0-9.]+)" (y|y3)="([-0-9.]+)")re");
    for (; std::getline(lines, line);) {
        std::smatch m;
        if (line.find("<fill_path") != std::string::npos) {
            filling = true;
        } else if (line.find("<stroke_path") != std::string::npos) {
            filling = false;
        } else if (line.find("</fill_path>") != std::string::npos || line.find("</stroke_path>") != std::string::npos) {
            endSubpath(filling);
        } else if (line.find("<closepath") != std::string::npos) {
            endSubpath(true);
        } else if (std::regex_search(line, m, point)) {
            const bool move = line.find("<moveto") != std::string::npos;
            if (move) {
                endSubpath(filling);
                ++subpaths;
                open = true;
                sx = std::stod(m[2].str());
                sy = std::stod(m[4].str());
            }
            x = std::stod(m[2].str());
            y = std::stod(m[4].str());
            ++nodes;
        }
    }
    ASSERT_GT(subpaths, 0u) << trace;

    ASSERT_TRUE(import(psFixture(GetParam())));
    std::size_t ourNodes = 0;
    for (const cPath& p : doc.getImagePaths())
        ourNodes += p.getNodes().size();
    EXPECT_EQ(doc.getImagePaths().size(), subpaths);
    EXPECT_EQ(ourNodes, nodes);
}

INSTANTIATE_TEST_SUITE_P(MovesLinesCurves, EpsTraceOracle,
                         ::testing::Values("signs.eps", "lines_curves.ps", "artwork.ai"));

} // namespace
} // namespace trv::test

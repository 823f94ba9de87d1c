// Numbered texts and display units.

#include "document/metrics_type.h"
#include "document/translations.h"
#include "tests/document/document_fixture.h"

#include <wx/mstream.h>

namespace trv::test {
namespace {

// The list goes in with a leftover entry, so an exact comparison of the result also proves that
// readTranslations replaces old contents, on failure as well as on success. Pass ok only where the
// return value matters.
std::vector<wxString> parse(const std::string& bytes, bool* ok = nullptr)
{
    wxMemoryInputStream in(bytes.data(), bytes.size());
    std::vector<wxString> out{"stale"};
    const bool result = readTranslations(in, out);
    if (ok)
        *ok = result;
    return out;
}

// Wraps the elements in the smallest complete language file, so each test spells out just the
// entries it is about.
std::string translationOf(const std::string& elements)
{
    return "<Language><LanguageName>X</LanguageName><LangCode>xx</LangCode><Translation>" + elements
           + "</Translation></Language>";
}

TEST(TranslationFile, StopsAtTheFirstGapAndTheFirstOfEqualNumbersCounts)
{
    std::string elements;
    // Numbers 0 to 20 without 10: the entries from 11 on are valid but lie behind the gap, so 10
    // texts (0 to 9) remain.
    for (int i = 0; i <= 20; ++i)
        if (i != 10)
            elements += "<t id=\"" + std::to_string(i) + "\">T" + std::to_string(i) + "</t>";
    // Comes last in the file, so a reader that let later duplicates overwrite would turn T3 into
    // this text.
    elements += "<t id=\"3\">second three</t>";
    const auto texts = parse(translationOf(elements));
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[3], "T3");
    EXPECT_EQ(texts[9], "T9");
}

TEST(TranslationFile, OrderOfElementsDoesNotMatter)
{
    // The element names differ as well: the id alone decides the position.
    const auto texts = parse(translationOf("<b id=\"2\">two</b><a id=\"0\">zero</a><c id=\"1\">one</c>"));
    EXPECT_EQ(texts, (std::vector<wxString>{"zero", "one", "two"}));
}

TEST(TranslationFile, MissingEntryZeroIsTheEmptyText)
{
    // Unlike a gap further up, a missing 0 does not end the list; it is filled with an empty text
    // and reading goes on at 1.
    const auto texts = parse(translationOf("<t id=\"1\">one</t><t id=\"2\">two</t>"));
    EXPECT_EQ(texts, (std::vector<wxString>{"", "one", "two"}));
}

TEST(TranslationFile, BackslashSequencesBecomeLineBreakAndBlank)
{
    // In the raw string the backslashes reach the reader as characters of their own, each followed
    // by a letter.
    const auto texts = parse(translationOf(R"(<t id="0">a\nb\tc\x</t>)"));
    EXPECT_EQ(texts[0], "a\nb c\\x") << "other sequences stay as they are";
}

TEST(TranslationFile, IgnoresElementsWithoutUsableNumbers)
{
    // No id, a non-numeric id and a negative one are skipped, while "1abc" counts as 1 by its
    // leading digits.
    const auto texts = parse(
        translationOf(R"(<t id="0">zero</t><t>none</t><t id="x">bad</t><t id="-1">neg</t><t id="1abc">one</t>)"));
    EXPECT_EQ(texts, (std::vector<wxString>{"zero", "one"}));
}

// Broken input leaves exactly one empty entry, so every number shows "-".
struct BrokenCase {
    const char* name;
    // Becomes a std::string when handed to parse, so the input ends at the first zero byte.
    const char* bytes;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenTranslationFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTranslationFile, GivesOneEmptyEntry)
{
    // Starts as true so that the check below can pass only if the reader reported failure.
    bool ok = true;
    const auto texts = parse(GetParam().bytes, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(texts, (std::vector<wxString>{""}));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BrokenTranslationFile,
    ::testing::Values(BrokenCase{"empty", ""}, BrokenCase{"truncated", "<Language><Translation><t id=\"0\">a"},
                      BrokenCase{"wrong_root", "<Config><Translation><t id=\"0\">a</t></Translation></Config>"},
                      BrokenCase{"no_translation", "<Language><LanguageName>X</LanguageName></Language>"},
                      BrokenCase{"binary", "\x89PNG\r\n\x1a\n\0\0"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The document's texts ------------------------------------------------------

using Texts = DocumentTest;

TEST_F(Texts, UnknownNumbersShowAHyphen)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    doc.setLanguage("English");
    doc.loadTranslations();
    // The package numbers its texts 0 to 460, so 460 is the last valid number and 461 the first
    // one past the end.
    ASSERT_EQ(doc.getTranslations().size(), 461u);
    EXPECT_EQ(doc._TR(0), "E0");
    EXPECT_EQ(doc._TR(460), "E460");
    EXPECT_EQ(doc._TR(461), "-");
    EXPECT_EQ(doc._TR(-1), "-");
    EXPECT_EQ(doc._TR(LONG_MIN), "-");
    EXPECT_EQ(doc._TR(LONG_MAX), "-");
}

TEST_F(Texts, SwitchingTheLanguageChangesTheTexts)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    doc.setLanguage("English");
    doc.loadTranslations();
    EXPECT_EQ(doc._TR(12), "E12");
    // Setting the language comes first; the texts are then read by loadTranslations, which uses
    // that setting when called without an argument.
    doc.setLanguage("German");
    doc.loadTranslations();
    EXPECT_EQ(doc._TR(12), "D12");
    EXPECT_EQ(doc.getLanguage(), "German");
}

TEST_F(Texts, MissingLanguageFallsBackToEnglish)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    doc.setLanguage("Klingon");
    doc.loadTranslations();
    // The fallback rewrites the setting too, not just the texts.
    EXPECT_EQ(doc.getLanguage(), "English");
    EXPECT_EQ(doc._TR(5), "E5");
}

// The setting becomes part of package entry names: one that could lead
// elsewhere used to be taken as it stood.
TEST_F(Texts, LanguageThatIsNoNameIsRefusedForEnglishAndToldOnce)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    for (const char* bad : {"../German", "German/../../x", "C:German", "a\\b", "x#y"}) {
        SCOPED_TRACE(bad);
        doc.setLanguage(bad);
        doc.loadTranslations();
        EXPECT_EQ(doc.getLanguage(), "English");
        EXPECT_EQ(doc._TR(5), "E5");
        // Named explicitly, the same value gets no fallback and leaves only hyphens. The next
        // round therefore starts without texts, and its E5 must come from a fresh load.
        doc.loadTranslations(bad);
        EXPECT_EQ(doc._TR(5), "-");
    }
    // Five bad names with two loads each still add up to a single message.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Texts, ExplicitLanguageHasNoFallbackAndKeepsTheSetting)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    doc.setLanguage("English");
    doc.loadTranslations("German");
    EXPECT_EQ(doc._TR(5), "D5");
    EXPECT_EQ(doc.getLanguage(), "English");
    // A failed explicit load also drops the German texts loaded before it.
    doc.loadTranslations("Klingon");
    EXPECT_EQ(doc._TR(5), "-");
}

TEST_F(Texts, WithoutAnyPackageEveryTextIsAHyphen)
{
    cTrelvic& doc = makeDoc();
    doc.setLanguage("German");
    doc.loadTranslations();
    // Same state as after a broken file: one empty entry, so number 1 is already out of range.
    EXPECT_EQ(doc.getTranslations(), (std::vector<wxString>{""}));
    EXPECT_EQ(doc._TR(1), "-");
}

TEST_F(Texts, EarlyMessagesHaveEnglishTextsBeforeAnyLoad)
{
    cTrelvic& doc = makeDoc();
    // This text is there before any load, whereas an ordinary number such as 1 still gives a
    // hyphen.
    EXPECT_NE(doc._TR(cTrelvic::TEXT_CONFIG_UNUSABLE), "-");
    EXPECT_FALSE(doc._TR(cTrelvic::TEXT_CONFIG_UNUSABLE).empty());
    EXPECT_EQ(doc._TR(1), "-");
}

// --- Units -----------------------------------------------------------------------

struct UnitCase {
    const char* name;
    int type;
    double mm;        // a length in millimetres
    double shown;     // the same length in the display unit
    const char* suffix;
    int decimals;
    // Number of the translated unit name; 450 is expected as "E450" from the English package.
    long nameText;
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }


class Units : public DocumentTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(Units, ConvertAndNameTheDisplayUnit)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    doc.setLanguage("English");
    doc.loadTranslations();
    const UnitCase& c = GetParam();
    // An unknown type is stored unchanged but converts and displays as millimetres: with 7,
    // getMetricsType returns 7 while 12.5 stays 12.5 with suffix "mm".
    doc.setMetricsType(c.type);
    EXPECT_EQ(doc.getMetricsType(), c.type) << "the stored value is kept as given";
    EXPECT_DOUBLE_EQ(doc.convertToUnit(c.mm), c.shown);
    EXPECT_DOUBLE_EQ(doc.convertFromUnit(c.shown), c.mm);
    EXPECT_EQ(doc.getUnitString(), c.suffix);
    EXPECT_EQ(doc.getDecimals(), c.decimals);
    EXPECT_EQ(doc.getUnitName(), wxString::Format("E%ld", c.nameText));
}

// The lengths give round results: 100 mm are 10 cm, 25.4 mm are 1 inch, and -50.8 mm are -2
// inches, which shows that the sign survives both directions.
INSTANTIATE_TEST_SUITE_P(Table, Units,
                         ::testing::Values(UnitCase{"millimetres", 0, 25.4, 25.4, "mm", 2, 450},
                                           UnitCase{"centimetres", 1, 100.0, 10.0, "cm", 3, 451},
                                           UnitCase{"inches", 2, 25.4, 1.0, "\"", 4, 452},
                                           UnitCase{"inches_negative", 2, -50.8, -2.0, "\"", 4, 452},
                                           UnitCase{"out_of_range", 7, 12.5, 12.5, "mm", 2, 450},
                                           UnitCase{"negative_type", -3, 12.5, 12.5, "mm", 2, 450}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test

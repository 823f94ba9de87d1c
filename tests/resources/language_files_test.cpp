// The translation files of the resource package: their form, their numbering,
// and that every language offers the same numbers as English.
#include "tests/resources/language_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using trv::test::LanguageCatalogue;
using trv::test::TextEntry;

struct LanguageCase {
    const char* file;     // base name of the file, also its LanguageName
    const char* langCode; // the locale code its LangCode must contain
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.file; }

std::string u8(const wxString& s) { return std::string(s.utf8_str()); }

// The printf conversions of a text ("%ld", "%.2f", ...), "%%" left out: a
// translation must keep them, or formatting with it goes wrong.
std::vector<std::string> conversions(const wxString& text)
{
    const std::string s = u8(text);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%')
            continue;
        if (i + 1 < s.size() && s[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < s.size() && std::string("-+ #0123456789.*hlLqjzt").find(s[j]) != std::string::npos)
            ++j;
        out.push_back(s.substr(i, j < s.size() ? j - i + 1 : j - i));
        i = j;
    }
    return out;
}

class LanguageFile : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override
    {
        bytes = trv::test::readBytes(trv::test::languageFile(GetParam().file));
        ASSERT_FALSE(bytes.empty()) << trv::test::languageFile(GetParam().file) << " is missing or empty";
        cat = trv::test::loadCatalogue(bytes);
    }
    std::string bytes;
    LanguageCatalogue cat;
};

TEST_P(LanguageFile, IsStrictUtf8AndSaysSo)
{
    const std::size_t bad = trv::test::firstInvalidUtf8(bytes);
    EXPECT_EQ(bad, std::string::npos) << "invalid UTF-8 at byte " << bad;
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u)
        << "the file should start with an XML declaration naming UTF-8";
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
}

TEST_P(LanguageFile, HasTheLanguageRootWithNameCodeAndTranslation)
{
    ASSERT_TRUE(cat.parsed) << "not well-formed XML";
    EXPECT_EQ(u8(cat.rootName), "Language");
    for (const char* child : {"LanguageName", "LangCode", "Translation"})
        EXPECT_EQ(std::count(cat.childNames.begin(), cat.childNames.end(), wxString(child)), 1)
            << "exactly one <" << child << "> under the root";
    // The language's name is the file's base name and the value of the
    // configuration key that selects it.
    EXPECT_EQ(u8(cat.languageName), GetParam().file);
    EXPECT_NE(cat.langCode.Find(GetParam().langCode), wxNOT_FOUND)
        << "LangCode \"" << u8(cat.langCode) << "\" lacks " << GetParam().langCode;
}

TEST_P(LanguageFile, EveryTextHasAPlainNumberAndAWording)
{
    ASSERT_TRUE(cat.parsed);
    ASSERT_FALSE(cat.entries.empty());
    for (const TextEntry& e : cat.entries) {
        EXPECT_TRUE(trv::test::isPlainNumber(e.idText))
            << "line " << e.line << ": id \"" << u8(e.idText) << "\" is not a plain decimal number";
        EXPECT_FALSE(e.content.Strip(wxString::both).empty())
            << "line " << e.line << ": text " << u8(e.idText) << " has no wording";
    }
}

TEST_P(LanguageFile, NumbersRunFromZeroWithoutGapsOrRepeats)
{
    ASSERT_TRUE(cat.parsed);
    std::map<unsigned long, int> firstLine;
    for (const TextEntry& e : cat.entries) {
        unsigned long id = 0;
        if (!trv::test::isPlainNumber(e.idText) || !e.idText.ToULong(&id))
            continue; // reported by EveryTextHasAPlainNumberAndAWording
        const auto [it, fresh] = firstLine.emplace(id, e.line);
        EXPECT_TRUE(fresh) << "text " << id << " at line " << e.line
                           << " repeats the one at line " << it->second;
    }
    ASSERT_FALSE(firstLine.empty());
    unsigned long expected = 0;
    for (const auto& [id, line] : firstLine) {
        ASSERT_EQ(id, expected) << "numbers must run without gaps: text " << expected
                                << " is missing, so texts from " << expected << " on are never loaded";
        ++expected;
    }
    EXPECT_EQ(trv::test::loadedTextCount(cat), firstLine.size());
}

TEST_P(LanguageFile, TextsUseOnlyTheLineBreakAndBlankEscapes)
{
    // A text is one line in the file: "\n" is written for a line break; any
    // other backslash or a raw control character would show as it stands.
    ASSERT_TRUE(cat.parsed);
    for (const TextEntry& e : cat.entries) {
        const std::string s = u8(e.content);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            EXPECT_GE(c, 0x20u) << "line " << e.line << ": control character in text " << u8(e.idText);
            if (c == '\\') {
                const bool known = i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 't');
                EXPECT_TRUE(known) << "line " << e.line << ": stray backslash in text " << u8(e.idText);
                ++i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageFile,
                         ::testing::Values(LanguageCase{"English", "en_GB"}, LanguageCase{"German", "de_DE"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.file); });

// Every language against English: the same numbers, and the same printf
// conversions in each text, so that switching the language changes wording only.
class TranslationOfEnglish : public ::testing::TestWithParam<const char*> {
protected:
    static std::map<std::string, wxString> byId(const LanguageCatalogue& cat)
    {
        std::map<std::string, wxString> out;
        for (const TextEntry& e : cat.entries)
            out.emplace(u8(e.idText), e.content); // the first of equal numbers counts
        return out;
    }
};

TEST_P(TranslationOfEnglish, OffersTheSameNumbers)
{
    const auto english = byId(trv::test::loadCatalogueFile("English"));
    const auto other = byId(trv::test::loadCatalogueFile(GetParam()));
    ASSERT_FALSE(english.empty());
    for (const auto& [id, text] : english)
        EXPECT_TRUE(other.count(id)) << GetParam() << " lacks text " << id;
    for (const auto& [id, text] : other)
        EXPECT_TRUE(english.count(id)) << GetParam() << " has text " << id << ", which English lacks";
}

TEST_P(TranslationOfEnglish, KeepsThePrintfConversions)
{
    const auto english = byId(trv::test::loadCatalogueFile("English"));
    const auto other = byId(trv::test::loadCatalogueFile(GetParam()));
    for (const auto& [id, text] : english) {
        const auto it = other.find(id);
        if (it == other.end())
            continue; // reported by OffersTheSameNumbers
        EXPECT_EQ(conversions(it->second), conversions(text))
            << "text " << id << ": \"" << u8(it->second) << "\" against \"" << u8(text) << "\"";
    }
}

// The three-mark contour cut titles its steps from one text by turning the
// digits 1 and 2 into "1 of 3", "2 of 3" and "3 of 3"; the text must hold
// both digits and no 3, or two steps get the same title.
std::string replaceAll(std::string s, char from, char to)
{
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

TEST_P(TranslationOfEnglish, StepTitlesOfTheThreeMarkContourCutDiffer)
{
    const auto texts = byId(trv::test::loadCatalogueFile(GetParam()));
    const auto it = texts.find("408");
    ASSERT_NE(it, texts.end());
    const std::string title = u8(it->second);
    const std::string mark1 = replaceAll(title, '2', '3');
    const std::string mark2 = replaceAll(mark1, '1', '2');
    const std::string mark3 = replaceAll(mark1, '1', '3');
    EXPECT_EQ(std::set<std::string>({mark1, mark2, mark3}).size(), 3u)
        << "\"" << mark1 << "\", \"" << mark2 << "\", \"" << mark3 << "\"";
    EXPECT_EQ(title.find('3'), std::string::npos) << title;
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationOfEnglish, ::testing::Values("English", "German"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(TranslationConversions, FindsEachConversionAndSkipsPercentSigns)
{
    EXPECT_EQ(conversions(wxS("Path %lu (%lu nodes)")), (std::vector<std::string>{"%lu", "%lu"}));
    EXPECT_EQ(conversions(wxS("%.2f x %.2f %s")), (std::vector<std::string>{"%.2f", "%.2f", "%s"}));
    EXPECT_EQ(conversions(wxS("Scale (%)")).size(), 1u); // a lone sign counts too, so translations keep it
    EXPECT_TRUE(conversions(wxS("100 %% done")).empty());
}

} // namespace

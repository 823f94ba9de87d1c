// Typed reads of the XML store: the conventions every settings file relies on
// (absent, empty, cleared, "default" attribute) and locale-free numbers.
#include "model/xml.h"

#include "tests/support/test_env.h"

#include <wx/mstream.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace {

// A store holding <Config> with `body` between two other keys, the cursor on
// the first key (as after traverse("Config")).
std::unique_ptr<trv::xml> storeWith(const std::string& body)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><First>x</First>" + body
        + "<Last>y</Last></Config>";
    wxMemoryInputStream in(text.data(), text.size());
    auto s = std::make_unique<trv::xml>();
    EXPECT_TRUE(s->open(&in)) << text;
    EXPECT_TRUE(s->traverse("Config"));
    return s;
}

// One row: the element as it stands in the file (nullptr: no element) and
// what each typed read gives; nullopt means the caller's preset is kept.
struct ReadCase {
    const char* label;
    const char* element;
    std::optional<std::string> text;
    std::optional<bool> flag;
    std::optional<long> number;           // int gets the low 32 bits
    std::optional<unsigned long> unsignedNumber;
    std::optional<double> real;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

constexpr auto kept = std::nullopt;

const ReadCase kReadCases[] = {
    // Absent values leave the preset.
    {"NoElement", nullptr, kept, kept, kept, kept, kept},
    {"EmptyElement", "<Key></Key>", kept, kept, kept, kept, kept},
    {"SelfClosed", "<Key/>", kept, kept, kept, kept, kept},
    {"BlanksOnly", "<Key>   </Key>", kept, kept, kept, kept, kept},
    {"ChildElementFirst", "<Key><Sub>3</Sub></Key>", kept, kept, kept, kept, kept},
    // Cleared values.
    {"DashText", "<Key>-</Key>", "", false, 0, 0, 0.0},
    {"DashDefault", "<Key default=\"-\"/>", "", false, 0, 0, 0.0},
    // The "default" attribute stands in for missing text only.
    {"DefaultAttribute", "<Key default=\"5\"/>", "5", true, 5, 5, 5.0},
    {"TextBeatsDefault", "<Key default=\"5\">7</Key>", "7", true, 7, 7, 7.0},
    {"Cdata", "<Key><![CDATA[8]]></Key>", "8", true, 8, 8, 8.0},
    // Numbers.
    {"DecimalPoint", "<Key>2.5</Key>", "2.5", true, 2, 2, 2.5},
    {"DecimalComma", "<Key>2,5</Key>", "2,5", true, 2, 2, 2.5},
    {"TextAfterDigits", "<Key>12abc</Key>", "12abc", true, 12, 12, 12.0},
    {"LeadingBlanksAndPlus", "<Key> +42</Key>", " +42", true, 42, 42, 42.0},
    {"Exponent", "<Key>1e3</Key>", "1e3", true, 1, 1, 1000.0},
    {"LeadingPoint", "<Key>.25</Key>", ".25", false, 0, 0, 0.25},
    {"MinusOne", "<Key>-1</Key>", "-1", true, -1, ULONG_MAX, -1.0},
    {"MinusFiveIntoUnsigned", "<Key>-5</Key>", "-5", true, -5, ULONG_MAX - 4, -5.0},
    {"LowBitsOnly", "<Key>4294967297</Key>", "4294967297", true, 4294967297L, 4294967297UL, 4294967297.0},
    {"UnsignedMaximum", "<Key>18446744073709551615</Key>", "18446744073709551615", false, 0, ULONG_MAX,
     18446744073709551615.0},
    {"BeyondSixtyFourBits", "<Key>99999999999999999999</Key>", "99999999999999999999", false, 0, 0, 1e20},
    {"SignedMinimum", "<Key>-9223372036854775808</Key>", "-9223372036854775808", true, LONG_MIN,
     9223372036854775808UL, -9223372036854775808.0},
    {"BeyondDoubleRange", "<Key>1e400</Key>", "1e400", true, 1, 1, 0.0},
    // Words are no numbers.
    {"WordTrue", "<Key>true</Key>", "true", false, 0, 0, 0.0},
    {"Two", "<Key>2</Key>", "2", true, 2, 2, 2.0},
    {"NotANumber", "<Key>nan</Key>", "nan", false, 0, 0, 0.0},
    {"Infinity", "<Key>inf</Key>", "inf", false, 0, 0, 0.0},
    {"Hexadecimal", "<Key>0x1A</Key>", "0x1A", false, 0, 0, 0.0},
    // The word CLEAR in a file is a value like any other, not the cleared mark.
    {"LiteralClear", "<Key>CLEAR</Key>", "CLEAR", false, 0, 0, 0.0},
};

class XmlTypedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(XmlTypedRead, EveryOutputType)
{
    const ReadCase& c = GetParam();
    auto s = storeWith(c.element ? c.element : "");

    wxString text = "preset";
    s->get("Key", text);
    EXPECT_EQ(text.utf8_string(), c.text.value_or("preset"));

    for (bool preset : {false, true}) {
        bool flag = preset;
        s->get("Key", &flag);
        EXPECT_EQ(flag, c.flag.value_or(preset)) << "bool preset " << preset;
    }

    int i = 77;
    long l = 77;
    s->get("Key", &i);
    s->get("Key", &l);
    EXPECT_EQ(l, c.number.value_or(77));
    EXPECT_EQ(i, static_cast<int>(c.number.value_or(77)));

    unsigned int u = 77;
    unsigned long ul = 77;
    s->get("Key", &u);
    s->get("Key", &ul);
    EXPECT_EQ(ul, c.unsignedNumber.value_or(77));
    EXPECT_EQ(u, static_cast<unsigned int>(c.unsignedNumber.value_or(77)));

    double d = 7.5;
    float f = 7.5f;
    s->get("Key", &d);
    s->get("Key", &f);
    EXPECT_DOUBLE_EQ(d, c.real.value_or(7.5));
    EXPECT_FLOAT_EQ(f, static_cast<float>(c.real.value_or(7.5)));

    char buffer[32] = "preset";
    s->get("Key", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.text.value_or("preset").c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlTypedRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(XmlRead, RawValueMarksClearedValues)
{
    auto s = storeWith("<A>-</A><B default=\"-\"/><C>text</C><D/>");
    EXPECT_EQ(s->getValue("A"), "CLEAR");
    EXPECT_EQ(s->getValue("B"), "CLEAR");
    EXPECT_EQ(s->getValue("C"), "text");
    EXPECT_EQ(s->getValue("D"), "");
    EXPECT_EQ(s->getValue("Missing"), "");
}

TEST(XmlRead, OnlyTheCursorAndLaterSiblingsAreSearched)
{
    auto s = storeWith("<A>1</A><B>2</B>");
    int a = -1;
    s->get("First", &a); // "x": no number
    EXPECT_EQ(a, 0);
    ASSERT_TRUE(s->getNext()); // now on A
    ASSERT_TRUE(s->getNext()); // now on B
    a = -1;
    s->get("A", &a);
    EXPECT_EQ(a, -1) << "an earlier sibling was found";
    int b = -1;
    s->get("B", &b);
    EXPECT_EQ(b, 2);
}

TEST(XmlRead, NamesAreComparedExactly)
{
    auto s = storeWith("<key>1</key><KeyLonger>2</KeyLonger>");
    int v = -1;
    s->get("Key", &v);
    EXPECT_EQ(v, -1);
}

// The char-buffer read used to copy the whole value whatever the buffer's
// size; it now stops at size - 1 characters and never writes beyond.
TEST(XmlRead, CharBufferReadStaysInsideTheBuffer)
{
    auto s = storeWith("<Key>abcdefgh</Key><Umlaut>Grüße</Umlaut>");
    char area[8];
    std::memset(area, '#', sizeof area);
    s->get("Key", area, 4);
    EXPECT_STREQ(area, "abc");
    EXPECT_EQ(std::string(area + 4, 4), "####");

    std::memset(area, '#', sizeof area);
    s->get("Key", area, 0);
    EXPECT_EQ(std::string(area, 8), "########");

    char umlaut[16] = {};
    s->get("Umlaut", umlaut);
    EXPECT_STREQ(umlaut, "Gr__e");
}

TEST(XmlRead, DefaultAttributeOfElementsWithText)
{
    auto s = storeWith("<A default=\"9\">1</A><B>2</B><C default=\"9\"/><D default=\"-\">1</D>");
    EXPECT_EQ(s->getDefault("A"), "9");
    EXPECT_EQ(s->getDefault("B"), "2");
    EXPECT_EQ(s->getDefault("C"), "");
    EXPECT_EQ(s->getDefault("D"), "");
}

TEST(XmlRead, GetIdFindsTextByIdAttribute)
{
    auto s = storeWith("<T id=\"3\">three</T><T id=\"7\">a\\nb\\tc</T>");
    wxString out = "preset";
    EXPECT_EQ(s->getID(7, out), 7);
    EXPECT_EQ(out, "a\nb c");
    out = "preset";
    EXPECT_EQ(s->getID(4, out), 0);
    EXPECT_EQ(out, "preset");
    EXPECT_EQ(s->getID(3, out), 3);
    EXPECT_EQ(out, "three");
}

TEST(XmlRead, NoDocumentLeavesEverythingAlone)
{
    trv::xml s("Config");
    s.close();
    int v = 5;
    wxString t = "keep";
    s.get("Config", &v);
    s.get("Config", t);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(t, "keep");
    EXPECT_FALSE(s.traverse("Config"));
    EXPECT_EQ(s.getID(1, t), 0);
    EXPECT_EQ(s.getAttribute("a"), "");
    EXPECT_EQ(s.getXMLDocument(), nullptr);
}

TEST(XmlRead, NumbersIgnoreACommaLocale)
{
    trv::test::CommaLocale locale;
    if (!locale.ok())
        GTEST_SKIP() << "no locale with a decimal comma can be set up here";
    auto s = storeWith("<A>2.5</A><B>2,5</B><C>1.5e2</C>");
    double a = 0, b = 0, c = 0;
    s->get("A", &a);
    s->get("B", &b);
    s->get("C", &c);
    EXPECT_DOUBLE_EQ(a, 2.5);
    EXPECT_DOUBLE_EQ(b, 2.5);
    EXPECT_DOUBLE_EQ(c, 150.0);
}

struct EntityCase {
    const char* label;
    const char* plain;
    const char* encoded;
};

void PrintTo(const EntityCase& c, std::ostream* os) { *os << c.label; }

const EntityCase kEntityCases[] = {
    {"LessThan", "a<b", "a&lt;b"},
    {"AllFour", "<\"x\" 'y'>", "&lt;&quot;x&quot; &apos;y&apos;&gt;"},
    {"AmpersandUntouched", "a&b", "a&b"},
    {"Plain", "plain", "plain"},
};

class XmlEntities : public ::testing::TestWithParam<EntityCase> {};

TEST_P(XmlEntities, EncodeAndDecode)
{
    const EntityCase& c = GetParam();
    EXPECT_EQ(trv::xml::encodeHTML(wxString::FromUTF8(c.plain)), wxString::FromUTF8(c.encoded));
    EXPECT_EQ(trv::xml::decodeHTML(wxString::FromUTF8(c.encoded)), wxString::FromUTF8(c.plain));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlEntities, ::testing::ValuesIn(kEntityCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(XmlEntities, AmpersandEntityIsNotDecoded)
{
    EXPECT_EQ(trv::xml::decodeHTML("&amp;lt;"), "&amp;lt;");
}

} // namespace

// Writes and cursor moves of the XML store: formatting of typed values,
// traverse with attribute matching, the stack, and the refusals that keep a
// file to one root element.
#include "model/xml.h"

#include "tests/support/test_env.h"

#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

std::unique_ptr<trv::xml> load(const std::string& text)
{
    wxMemoryInputStream in(text.data(), text.size());
    auto s = std::make_unique<trv::xml>();
    EXPECT_TRUE(s->open(&in)) << text;
    return s;
}

// The names of the element children of `n`, in order.
std::vector<std::string> childNames(const wxXmlNode* n)
{
    std::vector<std::string> names;
    for (const wxXmlNode* c = n->GetChildren(); c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE)
            names.push_back(c->GetName().utf8_string());
    return names;
}

int topLevelElements(trv::xml& s)
{
    int count = 0;
    for (const wxXmlNode* n = s.getXMLDocument()->GetDocumentNode()->GetChildren(); n; n = n->GetNext())
        count += n->GetType() == wxXML_ELEMENT_NODE;
    return count;
}

// --- Formatting of typed writes ------------------------------------------------

struct WriteCase {
    const char* label;
    std::function<void(trv::xml&)> write; // writes the key "Key"
    const char* stored;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.label; }

const WriteCase kWriteCases[] = {
    {"BoolTrue", [](trv::xml& s) { s.set("Key", true); }, "1"},
    {"BoolFalse", [](trv::xml& s) { s.set("Key", false); }, "0"},
    {"Int", [](trv::xml& s) { s.set("Key", -3); }, "-3"},
    {"UnsignedMaximum", [](trv::xml& s) { s.set("Key", UINT_MAX); }, "-1"},
    {"Long", [](trv::xml& s) { s.set("Key", LONG_MIN); }, "-9223372036854775808"},
    {"UnsignedLongMaximum", [](trv::xml& s) { s.set("Key", ULONG_MAX); }, "-1"},
    {"DoubleTenth", [](trv::xml& s) { s.set("Key", 0.1); }, "0.100000"},
    {"DoubleHalfTwelve", [](trv::xml& s) { s.set("Key", 12.5); }, "12.500000"},
    {"DoubleNegative", [](trv::xml& s) { s.set("Key", -2.25); }, "-2.250000"},
    {"DoubleRounded", [](trv::xml& s) { s.set("Key", 1.0000005001); }, "1.000001"},
    {"DoubleLarge", [](trv::xml& s) { s.set("Key", 1e20); }, "100000000000000000000.000000"},
    {"Float", [](trv::xml& s) { s.set("Key", 0.5f); }, "0.500000"},
    {"NarrowText", [](trv::xml& s) { s.set("Key", "abc"); }, "abc"},
    {"NarrowUtf8", [](trv::xml& s) { s.set("Key", "Gr\xc3\xbc\xc3\x9f" "e"); }, "Grüße"},
    {"NarrowNotUtf8", [](trv::xml& s) { s.set("Key", "a\xff" "b"); }, "a_b"},
    {"WideLiteralIsText", [](trv::xml& s) { s.set("Key", L"wide"); }, "wide"},
    {"String", [](trv::xml& s) { s.set("Key", wxString("x y")); }, "x y"},
};

class XmlTypedWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(XmlTypedWrite, StoredText)
{
    auto s = load("<Config><Other>1</Other></Config>");
    ASSERT_TRUE(s->traverse("Config"));
    GetParam().write(*s);
    EXPECT_EQ(s->getValue("Key"), wxString::FromUTF8(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlTypedWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(XmlWrite, SixDecimalsWithPointUnderACommaLocale)
{
    trv::test::CommaLocale locale;
    if (!locale.ok())
        GTEST_SKIP() << "no locale with a decimal comma can be set up here";
    auto s = load("<Config><Other>1</Other></Config>");
    ASSERT_TRUE(s->traverse("Config"));
    s->set("D", 12.5);
    s->set("F", 0.25f);
    EXPECT_EQ(s->getValue("D"), "12.500000");
    EXPECT_EQ(s->getValue("F"), "0.250000");
    double d = 0;
    s->get("D", &d);
    EXPECT_DOUBLE_EQ(d, 12.5);
}

TEST(XmlWrite, UnsignedValuesComeBackWithTheSameBits)
{
    auto s = load("<Config><Other>1</Other></Config>");
    ASSERT_TRUE(s->traverse("Config"));
    s->set("U", UINT_MAX);
    s->set("UL", ULONG_MAX - 1);
    unsigned int u = 0;
    unsigned long ul = 0;
    s->get("U", &u);
    s->get("UL", &ul);
    EXPECT_EQ(u, UINT_MAX);
    EXPECT_EQ(ul, ULONG_MAX - 1);
}

TEST(XmlWrite, ExistingElementIsUpdatedInPlace)
{
    auto s = load("<Config><A>1</A><B default=\"4\"/><C><Sub/></C></Config>");
    ASSERT_TRUE(s->traverse("Config"));
    s->set("A", 2);
    s->set("B", 3);
    // The value goes where the reads look for it even when an element
    // comes first.
    s->set("C", 5);
    int a = 0, b = 0, c = 0;
    s->get("A", &a);
    s->get("B", &b);
    s->get("C", &c);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(childNames(s->getXMLDocument()->GetRoot()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(XmlWrite, EmptyStringReadsBackAsAbsent)
{
    auto s = load("<Config><A>1</A></Config>");
    ASSERT_TRUE(s->traverse("Config"));
    s->set("A", wxString());
    int a = 9;
    s->get("A", &a);
    EXPECT_EQ(a, 9);
}

// --- traverse -------------------------------------------------------------------

TEST(XmlTraverse, IntoChildlessRootAddsEmptyThenKeysFollow)
{
    trv::xml s("Config");
    ASSERT_TRUE(s.traverse("Config"));
    s.set("A", 1);
    wxXmlNode* root = s.getXMLDocument()->GetRoot();
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"empty", "A"}));
    EXPECT_EQ(s.getValue("A"), "1");
}

TEST(XmlTraverse, WithoutMatchStaysPut)
{
    auto s = load("<Config><A>1</A></Config>");
    wxXmlNode* before = s->getCurrentNode();
    EXPECT_FALSE(s->traverse("Settings"));
    EXPECT_EQ(s->getCurrentNode(), before);
}

class XmlPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = load("<presets><preset name=\"a\"><v>1</v></preset><preset name=\"b\"><v>2</v></preset>"
                 "<other/></presets>");
        ASSERT_TRUE(s->traverse("presets"));
        root = s->getXMLDocument()->GetRoot();
    }
    std::unique_ptr<trv::xml> s;
    wxXmlNode* root = nullptr;
};

TEST_F(XmlPresets, MatchesByAttribute)
{
    ASSERT_TRUE(s->traverse("preset", "name", "b"));
    int v = 0;
    s->get("v", &v);
    EXPECT_EQ(v, 2);
}

TEST_F(XmlPresets, CreatesMissingElementAfterTheLastSibling)
{
    ASSERT_TRUE(s->traverse("preset", "name", "X"));
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"preset", "preset", "other", "preset"}));
    wxXmlNode* created = s->getCurrentNode()->GetParent();
    EXPECT_EQ(created->GetAttribute("name"), "X");
    EXPECT_EQ(s->getCurrentNode()->GetName(), "empty");
    s->set("v", 3);
    EXPECT_EQ(childNames(created), (std::vector<std::string>{"empty", "v"}));
}

TEST_F(XmlPresets, EmptyAttributeNameDoesNotCreate)
{
    wxXmlNode* before = s->getCurrentNode();
    EXPECT_FALSE(s->traverse("missing", "", "X"));
    EXPECT_EQ(s->getCurrentNode(), before);
    EXPECT_EQ(childNames(root).size(), 3u);
}

TEST_F(XmlPresets, AttributeWithEntitiesIsFoundAgainAfterSaving)
{
    ASSERT_TRUE(s->traverse("preset", "name", "<it's>"));
    s->set("v", 4);

    wxStringOutputStream out;
    ASSERT_TRUE(s->getXMLDocument()->Save(out));
    auto again = load(out.GetString().utf8_string());
    ASSERT_TRUE(again->traverse("presets"));
    ASSERT_TRUE(again->push());
    ASSERT_TRUE(again->traverse("preset", "name", "<it's>"));
    int v = 0;
    again->get("v", &v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(childNames(again->getXMLDocument()->GetRoot()).size(), 4u) << "matched no existing preset";

    // getAttribute gives the text back as it was.
    ASSERT_TRUE(again->pop());
    ASSERT_TRUE(again->getNext());
    ASSERT_TRUE(again->getNext());
    ASSERT_TRUE(again->getNext());
    EXPECT_EQ(again->getAttribute("name"), "<it's>");
}

// --- One root element ----------------------------------------------------------
// A write or an element creation at the top level used to add a second root
// element, which made the saved file unreadable; both are now refused.

TEST(XmlTopLevel, WriteAfterFailedTraverseIsRefused)
{
    auto s = load("<Settings><A>1</A></Settings>");
    EXPECT_FALSE(s->traverse("Config"));
    s->set("B", 2);
    EXPECT_EQ(topLevelElements(*s), 1);
    EXPECT_EQ(s->getValue("B"), "");
    EXPECT_FALSE(s->getLastError().empty());
}

TEST(XmlTopLevel, CreatingBesideTheRootIsRefused)
{
    auto s = load("<presets><preset name=\"a\"/></presets>");
    wxXmlNode* before = s->getCurrentNode();
    EXPECT_FALSE(s->traverse("presets", "name", "X"));
    EXPECT_EQ(s->getCurrentNode(), before);
    EXPECT_EQ(topLevelElements(*s), 1);
}

TEST(XmlTopLevel, WritingTheRootItselfIsAllowed)
{
    auto s = load("<Config/>");
    s->set("Config", 5);
    EXPECT_EQ(topLevelElements(*s), 1);
    EXPECT_EQ(s->getValue("Config"), "5");
}

// --- Stack -------------------------------------------------------------------------

TEST(XmlStack, PushAndPopRestoreTheCursor)
{
    auto s = load("<Config><A><Inner>1</Inner></A><B>2</B></Config>");
    ASSERT_TRUE(s->traverse("Config"));
    wxXmlNode* level = s->getCurrentNode();
    ASSERT_TRUE(s->push());
    ASSERT_TRUE(s->traverse("A"));
    EXPECT_EQ(s->getValue("Inner"), "1");
    ASSERT_TRUE(s->pop());
    EXPECT_EQ(s->getCurrentNode(), level);
    EXPECT_EQ(s->getValue("B"), "2");
}

// Neither refusal may trip a toolkit assert: the test set-up would turn it
// into a failure.
TEST(XmlStack, OverflowAndUnderflowAreRefused)
{
    auto s = load("<Config><A/><B/></Config>");
    ASSERT_TRUE(s->traverse("Config"));
    EXPECT_FALSE(s->pop());
    EXPECT_EQ(s->getDepth(), 0);

    for (int64_t i = 0; i < trv::xml::kStackSize; ++i)
        ASSERT_TRUE(s->push()) << "push " << i;
    ASSERT_TRUE(s->getNext());
    wxXmlNode* cursor = s->getCurrentNode();
    EXPECT_FALSE(s->push());
    EXPECT_EQ(s->getDepth(), trv::xml::kStackSize);
    EXPECT_EQ(s->getCurrentNode(), cursor);

    for (int64_t i = 0; i < trv::xml::kStackSize; ++i)
        ASSERT_TRUE(s->pop()) << "pop " << i;
    EXPECT_EQ(s->getCurrentNode()->GetName(), "A");
    EXPECT_FALSE(s->pop());
    EXPECT_EQ(s->getCurrentNode()->GetName(), "A");
}

// setRoot frees the old tree; a saved cursor into it used to come back on pop.
TEST(XmlStack, SetRootForgetsCursorsIntoTheOldTree)
{
    auto s = load("<Old><A>1</A></Old>");
    ASSERT_TRUE(s->traverse("Old"));
    ASSERT_TRUE(s->push());
    s->setRoot("New");
    EXPECT_EQ(s->getDepth(), 0);
    EXPECT_FALSE(s->pop());
    EXPECT_EQ(s->getCurrentNode()->GetName(), "New");
    EXPECT_EQ(topLevelElements(*s), 1);
}

TEST(XmlStack, OpenAndCloseResetTheDepth)
{
    auto s = load("<Config/>");
    ASSERT_TRUE(s->push());
    s->close();
    EXPECT_EQ(s->getDepth(), 0);
    const std::string text = "<Config/>";
    wxMemoryInputStream in(text.data(), text.size());
    ASSERT_TRUE(s->open(&in));
    ASSERT_TRUE(s->push());
    wxMemoryInputStream again(text.data(), text.size());
    ASSERT_TRUE(s->open(&again));
    EXPECT_EQ(s->getDepth(), 0);
}

} // namespace

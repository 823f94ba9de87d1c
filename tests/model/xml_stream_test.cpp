// The streamed XML reader must see the very nodes the toolkit's XML document
// holds for the same bytes (readers find values by position among the
// children), and refuse what the toolkit refuses. Each input is read both
// ways and the trees compared node by node: type, name, attributes, content
// and line.
#include "model/xml_stream.h"

#include "model/path.h"

#include "tests/support/test_env.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using trv::XmlNodeBuilder;
using trv::XmlStreamReader;

std::string describe(const wxXmlNode* n)
{
    std::ostringstream s;
    s << "type " << n->GetType() << " name \"" << n->GetName().utf8_string() << "\" line " << n->GetLineNumber();
    return s.str();
}

// The first difference between the two sibling chains, or empty.
std::string compareChains(const wxXmlNode* a, const wxXmlNode* b, const std::string& where)
{
    int index = 0;
    for (; a && b; a = a->GetNext(), b = b->GetNext(), ++index) {
        const std::string here = where + "/" + std::to_string(index);
        if (a->GetType() != b->GetType() || a->GetName() != b->GetName() || a->GetLineNumber() != b->GetLineNumber())
            return here + ": toolkit " + describe(a) + ", stream " + describe(b);
        if (a->GetType() != wxXML_ELEMENT_NODE && a->GetContent() != b->GetContent())
            return here + ": content \"" + a->GetContent().utf8_string() + "\" against \""
                   + b->GetContent().utf8_string() + "\"";
        const wxXmlAttribute* x = a->GetAttributes();
        const wxXmlAttribute* y = b->GetAttributes();
        for (; x && y; x = x->GetNext(), y = y->GetNext())
            if (x->GetName() != y->GetName() || x->GetValue() != y->GetValue())
                return here + ": attribute " + x->GetName().utf8_string() + " differs";
        if (x || y)
            return here + ": attribute count differs";
        const std::string below = compareChains(a->GetChildren(), b->GetChildren(), here);
        if (!below.empty())
            return below;
    }
    if (a || b)
        return where + ": " + (a ? "the toolkit has more nodes" : "the stream has more nodes");
    return {};
}

// Both readings of the bytes; empty when they agree.
std::string readBothWays(const std::string& bytes)
{
    wxXmlDocument doc;
    bool toolkitOk = false;
    {
        wxLogNull quiet;
        wxMemoryInputStream in(bytes.data(), bytes.size());
        toolkitOk = doc.Load(in, wxS("UTF-8"));
    }
    XmlNodeBuilder builder;
    XmlStreamReader reader;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    const bool streamOk = reader.read(in, builder);
    // Nesting beyond the limit is refused as the XML store refuses it.
    if (toolkitOk && !streamOk && reader.error().Find(wxS("nested deeper")) != wxNOT_FOUND)
        return {};
    if (toolkitOk != streamOk)
        return std::string("the toolkit ") + (toolkitOk ? "reads" : "refuses") + " it, the stream "
               + (streamOk ? "reads" : "refuses") + " it (" + reader.error().utf8_string() + ")";
    if (!toolkitOk)
        return reader.error().empty() ? "no reason given for the refusal" : "";
    wxXmlNode* holder = builder.take();
    const std::string diff = compareChains(doc.GetDocumentNode()->GetChildren(), holder->GetChildren(), "");
    trv::freeXmlNodes(holder);
    return diff;
}

std::string fileBytes(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Sample {
    const char* name;
    std::string bytes;
};

TEST(StreamedXml, SeesTheToolkitsNodes)
{
    const std::vector<Sample> samples = {
        {"Layout", "<?xml version=\"1.0\"?>\n<a>\n  <b x=\"1\" y=\"&lt;2&gt;\"/>\n  <c>text</c>\n</a>\n"},
        {"TextAroundElements", "<a>one<b/>  two  <c/>\n\n   three\n</a>"},
        {"BlankRunThenText", "<a>\n\n   \t\n  x<b/>\r\n</a>"},
        {"EntitiesInText", "<a>&amp;&lt;&#65;&#x42;\n  <b/>&gt;</a>"},
        {"Comments", "<!-- before --><a><!-- one --><b/><!----><c>x<!-- two -->y</c></a><!-- after -->"},
        {"Instructions", "<?first data?><a><?pi some data?><b/><?empty?></a>"},
        {"Cdata", "<a><![CDATA[]]><![CDATA[  ]]>\n<![CDATA[<x>]]>tail<![CDATA[a]]></a>"},
        {"Doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"value\">]>\n<a>x&e;y<b>&e;</b>&e;</a>"},
        {"NamesAndUtf8", "<a xmlns:p=\"u\"><p:b p:k=\"\xc3\xa4\xe2\x82\xac\"/>\xe2\x82\xac</a>"},
        {"AttributeLayout", "<a k=\"line\nbreak\ttab\" j='single'/>"},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(readBothWays(s.bytes), "") << s.name;
    // Nesting at the limit reads; one more level is refused, whatever the
    // toolkit would take.
    std::string deep;
    for (int i = 0; i < XmlStreamReader::kMaxDepth; ++i)
        deep += "<e>";
    for (int i = 0; i < XmlStreamReader::kMaxDepth; ++i)
        deep += "</e>";
    EXPECT_EQ(readBothWays(deep), "");
    XmlNodeBuilder builder;
    XmlStreamReader reader;
    const std::string tooDeep = "<e>" + deep + "</e>";
    wxMemoryInputStream in(tooDeep.data(), tooDeep.size());
    EXPECT_FALSE(reader.read(in, builder));
    EXPECT_NE(reader.error().Find("nested deeper"), wxNOT_FOUND) << reader.error();
}

TEST(StreamedXml, RefusesWhatTheToolkitRefuses)
{
    const std::vector<Sample> samples = {
        {"Empty", ""},
        {"NoRoot", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n"},
        {"Truncated", "<a><b x=\"1\"/><c>"},
        {"TwoRoots", "<a/><b/>"},
        {"Mismatched", "<a><b></a></b>"},
        {"DuplicateAttribute", "<a k=\"1\" k=\"2\"/>"},
        {"BadUtf8", "<a>\xff\xfe</a>"},
        {"UndefinedEntity", "<a>&nope;</a>"},
        {"Binary", std::string("<a>\0\1\2</a>", 9)},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(readBothWays(s.bytes), "") << s.name;
}

// Every XML file the tests keep: settings, languages, native documents and
// both fuzz corpora.
TEST(StreamedXml, ReadsTheFixturesAsTheToolkitDoes)
{
    int files = 0;
    for (const char* dir : {"tests/fixtures/xml_fuzz_corpus", "tests/fixtures/document/native_corpus",
                            "tests/fixtures/document", "resources/res/languages"}) {
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            ++files;
            EXPECT_EQ(readBothWays(fileBytes(entry.path())), "") << entry.path();
        }
    }
    EXPECT_GT(files, 20);
}

// The writer gives the bytes the toolkit saves for the same nodes: layout,
// empty elements, text inline, and the escapes of attributes and text.
TEST(StreamedXml, WritesWhatTheToolkitSaves)
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Root");
    root->AddAttribute("Version", "1.0");
    auto* a = new wxXmlNode(root, wxXML_ELEMENT_NODE, "A");
    a->AddAttribute("plain", "x");
    a->AddAttribute("marks", "<&>\"' tab\tline\nreturn\r end");
    a->AddAttribute("utf8", wxString::FromUTF8("M\xc3\xbcller \xe2\x82\xac"));
    a->AddAttribute("empty", "");
    auto* b = new wxXmlNode(wxXML_ELEMENT_NODE, "B");
    a->AddChild(b);
    b->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "text", "value <&> \"q\"\ttab\nline\rret"));
    auto* mixed = new wxXmlNode(wxXML_ELEMENT_NODE, "Mixed");
    a->AddChild(mixed);
    mixed->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "text", "before"));
    mixed->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "Inner"));
    mixed->AddChild(new wxXmlNode(wxXML_COMMENT_NODE, "comment", " note "));
    mixed->AddChild(new wxXmlNode(wxXML_CDATA_SECTION_NODE, "cdata", "<raw>"));
    mixed->AddChild(new wxXmlNode(wxXML_PI_NODE, "target", "data"));
    mixed->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "text", "after"));
    a->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "Empty"));
    wxXmlDocument doc;
    doc.SetRoot(root);
    doc.SetFileEncoding("UTF-8");
    wxMemoryOutputStream toolkit;
    ASSERT_TRUE(doc.Save(toolkit, 2));

    wxMemoryOutputStream streamed;
    trv::XmlStreamWriter writer(streamed);
    writer.declaration();
    writer.node(root);
    ASSERT_TRUE(writer.finish());

    auto bytes = [](const wxMemoryOutputStream& m) {
        const wxStreamBuffer* b = m.GetOutputStreamBuffer();
        return std::string(static_cast<const char*>(b->GetBufferStart()), static_cast<std::size_t>(m.GetLength()));
    };
    EXPECT_EQ(bytes(streamed), bytes(toolkit));
    // What was written reads back as the same nodes.
    EXPECT_EQ(readBothWays(bytes(streamed)), "");
}

// A path's element written straight to the stream is the element its
// toolkit form gives, attribute set and curve included.
TEST(StreamedXml, APathWritesAsItsToolkitElement)
{
    trv::cPath p;
    p.moveTo(0, 0);
    p.curveTo(1, 2, 3, 4, 5, 0);
    p.lineTo(0, 0);
    p.getAttributes().setToolPreset(wxString::FromUTF8("Messer \xc3\xa4 <1>"));
    p.getAttributes().setNumLaps(2);
    p.calculateRange();

    auto bytesOf = [](const std::function<void(trv::XmlStreamWriter&)>& write) {
        wxMemoryOutputStream m;
        trv::XmlStreamWriter writer(m);
        writer.start("Paths");
        write(writer);
        writer.end();
        EXPECT_TRUE(writer.finish());
        const wxStreamBuffer* b = m.GetOutputStreamBuffer();
        return std::string(static_cast<const char*>(b->GetBufferStart()), static_cast<std::size_t>(m.GetLength()));
    };
    wxXmlNode* element = p.exportToXML();
    const std::string viaToolkit = bytesOf([&](trv::XmlStreamWriter& w) { w.node(element); });
    trv::freeXmlNodes(element);
    const std::string streamed = bytesOf([&](trv::XmlStreamWriter& w) { p.writeXML(w); });
    EXPECT_EQ(streamed, viaToolkit);
    EXPECT_NE(streamed.find("attrib_toolpreset=\"Messer \xc3\xa4 &lt;1&gt;\""), std::string::npos) << streamed;
    EXPECT_NE(streamed.find("<Node status="), std::string::npos) << streamed;
}

// A stream that fails part-way is a failure, even when what came so far
// reads as a document.
TEST(StreamedXml, AStreamThatBreaksOffIsRefused)
{
    class Broken : public wxInputStream {
    protected:
        size_t OnSysRead(void* buffer, size_t size) override
        {
            if (m_sent) {
                m_lasterror = wxSTREAM_READ_ERROR;
                return 0;
            }
            m_sent = true;
            // A whole document, then the read fails: not the end of the
            // file, so not a document either.
            const std::string head = "<a><b/></a>";
            const size_t n = std::min(size, head.size());
            std::memcpy(buffer, head.data(), n);
            return n;
        }
        bool m_sent = false;
    };
    Broken in;
    XmlNodeBuilder builder;
    XmlStreamReader reader;
    EXPECT_FALSE(reader.read(in, builder));
    EXPECT_FALSE(reader.error().empty());
}

} // namespace

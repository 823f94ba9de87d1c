/*
 * Turns XML bytes into begin/content/end events and back into bytes without needing a whole tree
 * in memory. In read(), expat pulls the stream through in chunks and its callbacks share one
 * Parse, which decides where text nodes start and stop before the sink sees them. XmlNodeBuilder
 * is a sink that links the events into wxXmlNode siblings and children. XmlStreamWriter goes the
 * other way, collecting markup in a buffer. Builder and writer both keep a stack of what is open,
 * so calls have to nest, and finish() comes last because it hands over what is still buffered.
 */
#include "model/xml_stream.h"

#include <wx/stream.h>

#include <expat.h>

#include <memory>

namespace trv {

namespace {

// Stays an int because expat takes its buffer lengths as int.
constexpr int kChunk = 256 * 1024;

// Blanks, tabs and line breaks only: such character data between two pieces
// of markup is layout, not a node.
bool whiteOnly(const char* s, int len)
{
    for (int i = 0; i < len; ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            return false;
    return true;
}

struct Parse {
    // Borrowed: the unique_ptr in read() owns the parser.
    XML_Parser parser = nullptr;
    XmlNodeSink* sink = nullptr;
    // Elements open at the moment; 0 outside the root.
    int depth = 0;
    bool inText = false;  // a text node is open: more character data joins it
    bool inCdata = false;
    bool tooDeep = false;

    int line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser)); }

    // Expat does not announce the end of a text run, so the handlers that begin or end other
    // markup call this first. In "<a>x</a>" the text node gets its end() here, before the end() of
    // a.
    void closeText()
    {
        if (inText) {
            inText = false;
            sink->end();
        }
    }
    void leaf(wxXmlNodeType type, std::string_view name, std::string_view text)
    {
        closeText();
        sink->begin(type, name, XmlAttributes(), line());
        sink->content(text);
        sink->end();
    }
};

Parse& state(void* data)
{
    return *static_cast<Parse*>(data);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    Parse& p = state(data);
    p.closeText();
    // The root counts as level 1, so 256 levels pass and the 257th stops the parse for good. The
    // flag lets read() tell this stop from a syntax error.
    if (++p.depth > XmlStreamReader::kMaxDepth) {
        p.tooDeep = true;
        XML_StopParser(p.parser, XML_FALSE);
        return;
    }
    p.sink->begin(wxXML_ELEMENT_NODE, name, XmlAttributes(attributes), p.line());
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    Parse& p = state(data);
    p.closeText();
    --p.depth;
    p.sink->end();
}

// One run may arrive in several pieces, none of them null-terminated. If "\n" and then "  abc"
// arrive, the first is dropped and the second opens a node holding "  abc"; from then on blank
// pieces are kept too. Inside a CDATA section nothing is dropped.
void XMLCALL onText(void* data, const XML_Char* s, int len)
{
    Parse& p = state(data);
    if (p.depth == 0)
        return;
    if (!p.inText && !p.inCdata) {
        // A run that starts with layout becomes a node at its first piece
        // that holds something else.
        if (whiteOnly(s, len))
            return;
        p.sink->begin(wxXML_TEXT_NODE, "text", XmlAttributes(), p.line());
        p.inText = true;
    }
    p.sink->content(std::string_view(s, static_cast<std::size_t>(len)));
}

void XMLCALL onComment(void* data, const XML_Char* text)
{
    state(data).leaf(wxXML_COMMENT_NODE, "comment", text);
}

void XMLCALL onInstruction(void* data, const XML_Char* target, const XML_Char* text)
{
    state(data).leaf(wxXML_PI_NODE, target, text);
}

// Text before the section is closed first, so "a<![CDATA[b]]>" gives two siblings. While inCdata
// is set, onText() adds to this node and opens none of its own.
void XMLCALL onCdataStart(void* data)
{
    Parse& p = state(data);
    p.closeText();
    p.sink->begin(wxXML_CDATA_SECTION_NODE, "cdata", XmlAttributes(), p.line());
    p.inCdata = true;
}

void XMLCALL onCdataEnd(void* data)
{
    Parse& p = state(data);
    p.inCdata = false;
    p.sink->end();
}

// Markup the toolkit keeps no node for (the declaration, a document type,
// references to entities a document type declares) passes by here; having
// this handler also leaves such references unexpanded, as the toolkit does.
void XMLCALL onOther(void*, const XML_Char*, int) {}

struct ParserFree {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

} // namespace

bool XmlStreamReader::read(wxInputStream& in, XmlNodeSink& sink)
{
    m_error.clear();
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        m_error = wxS("out of memory for the XML parser");
        return false;
    }
    Parse p;
    p.parser = parser.get();
    p.sink = &sink;
    // Expat keeps this address and gives it to the handlers, so p must stay in place while the
    // parser runs.
    XML_SetUserData(p.parser, &p);
    XML_SetElementHandler(p.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(p.parser, onText);
    XML_SetCommentHandler(p.parser, onComment);
    XML_SetProcessingInstructionHandler(p.parser, onInstruction);
    XML_SetCdataSectionHandler(p.parser, onCdataStart, onCdataEnd);
    XML_SetDefaultHandler(p.parser, onOther);

    for (;;) {
        // Reading straight into expat's own memory saves a copy; the buffer has to be asked for
        // again before each XML_ParseBuffer.
        void* buffer = XML_GetBuffer(p.parser, kChunk);
        if (!buffer) {
            m_error = wxS("out of memory for the XML parser");
            return false;
        }
        in.Read(buffer, kChunk);
        const std::size_t got = in.LastRead();
        // Only an empty read is checked: bytes that arrive along with an error are still parsed
        // first.
        if (got == 0 && in.GetLastError() != wxSTREAM_NO_ERROR && in.GetLastError() != wxSTREAM_EOF) {
            m_error = wxS("the file could not be read to its end");
            return false;
        }
        // A short read is not the end, an empty one is. If reads fill the buffer, 300000 bytes
        // take three passes: 262144, 37856 and 0. That last empty call makes expat report an
        // unclosed element or a document without a root.
        const bool last = got == 0;
        // After a stop for depth expat's own message would only say that parsing was aborted,
        // hence the separate text. Expat counts columns from 0, so 1 is added.
        if (XML_ParseBuffer(p.parser, static_cast<int>(got), last) != XML_STATUS_OK) {
            if (p.tooDeep)
                m_error = wxString::Format(wxS("line %d: elements are nested deeper than %d levels"), p.line(),
                                           kMaxDepth);
            else
                m_error = wxString::Format(wxS("line %d, column %d: %s"), p.line(),
                                           static_cast<int>(XML_GetCurrentColumnNumber(p.parser)) + 1,
                                           wxString::FromUTF8(XML_ErrorString(XML_GetErrorCode(p.parser))));
            return false;
        }
        if (last)
            return true;
    }
}

// --- Writing ---------------------------------------------------------------------

namespace {
constexpr std::size_t kFlushAt = 256 * 1024;
}

XmlStreamWriter::XmlStreamWriter(wxOutputStream& out) : m_out(out)
{
    // The extra room lets the buffer run somewhat past the threshold without reallocating, since
    // flushing waits for the end of an element or node.
    m_buffer.reserve(kFlushAt + 4096);
}

void XmlStreamWriter::declaration()
{
    m_buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void XmlStreamWriter::indent(std::size_t depth)
{
    m_buffer += '\n';
    m_buffer.append(2 * depth, ' ');
}

// Called before a child of the open element is written: closes the start
// tag at the first child and puts every child but text on a line of its own.
void XmlStreamWriter::childBegins(bool text)
{
    // A top-level node has no start tag to close and gets no line break of its own.
    if (m_open.empty())
        return;
    Open& parent = m_open.back();
    if (!parent.children) {
        m_buffer += '>';
        parent.children = true;
    }
    parent.lastWasText = text;
    if (!text)
        indent(m_open.size());
}

// The tag is left without its '>' so that attributes can follow; the first child adds '>', or
// end() adds "/>".
void XmlStreamWriter::start(std::string_view name)
{
    childBegins(false);
    m_buffer += '<';
    m_buffer.append(name);
    m_open.push_back(Open{std::string(name)});
}

// Copies plain stretches whole: for "a<b" it appends "a" at index 1, then the entity, then "b"
// after the loop. A carriage return is escaped everywhere because a parser would read it back as a
// line feed; tabs and line feeds only in attributes, where they would come back as blanks.
void XmlStreamWriter::escaped(std::string_view text, bool inAttribute)
{
    std::size_t plain = 0;
    auto flushPlain = [&](std::size_t upTo) {
        m_buffer.append(text.substr(plain, upTo - plain));
        plain = upTo + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '\r': entity = "&#xD;"; break;
        case '"': entity = inAttribute ? "&quot;" : nullptr; break;
        case '\t': entity = inAttribute ? "&#x9;" : nullptr; break;
        case '\n': entity = inAttribute ? "&#xA;" : nullptr; break;
        default: break;
        }
        if (entity) {
            flushPlain(i);
            m_buffer += entity;
        }
    }
    m_buffer.append(text.substr(plain));
}

// Valid only between start() and the first child; later the characters would land in the element's
// content.
void XmlStreamWriter::attribute(std::string_view name, std::string_view value)
{
    m_buffer += ' ';
    m_buffer.append(name);
    m_buffer += "=\"";
    escaped(value, true);
    m_buffer += '"';
}

void XmlStreamWriter::textAttribute(std::string_view name, const wxString& value)
{
    // The named buffer keeps the bytes alive while the view is in use.
    const wxScopedCharBuffer utf8 = value.utf8_str();
    attribute(name, std::string_view(utf8.data(), utf8.length()));
}

void XmlStreamWriter::end()
{
    if (m_open.empty())
        return;
    const Open& e = m_open.back();
    if (!e.children) {
        m_buffer += "/>";
    } else {
        // The closing tag gets its own line unless text came last, since a break there would add
        // to that text. The element's own depth is one less than the stack size.
        if (!e.lastWasText)
            indent(m_open.size() - 1);
        m_buffer += "</";
        m_buffer += e.name;
        m_buffer += '>';
    }
    m_open.pop_back();
    if (m_open.empty())
        m_buffer += '\n';
    flushIfFull();
}

void XmlStreamWriter::node(const wxXmlNode* n)
{
    auto utf8 = [](const wxString& s) { return std::string(s.utf8_str()); };
    switch (n->GetType()) {
    case wxXML_ELEMENT_NODE:
        start(utf8(n->GetName()));
        for (const wxXmlAttribute* a = n->GetAttributes(); a; a = a->GetNext())
            textAttribute(utf8(a->GetName()), a->GetValue());
        for (const wxXmlNode* c = n->GetChildren(); c; c = c->GetNext())
            node(c);
        end();
        break;
    case wxXML_TEXT_NODE:
        childBegins(true);
        escaped(utf8(n->GetContent()), false);
        break;
    case wxXML_CDATA_SECTION_NODE:
        childBegins(false);
        m_buffer += "<![CDATA[" + utf8(n->GetContent()) + "]]>";
        break;
    case wxXML_COMMENT_NODE:
        childBegins(false);
        m_buffer += "<!--" + utf8(n->GetContent()) + "-->";
        break;
    case wxXML_PI_NODE:
        childBegins(false);
        m_buffer += "<?" + utf8(n->GetName()) + " " + utf8(n->GetContent()) + "?>";
        break;
    default:
        break; // kinds the toolkit does not write either
    }
    flushIfFull();
}

void XmlStreamWriter::flushIfFull()
{
    if (m_buffer.size() >= kFlushAt)
        flush();
}

// After a failed write the rest is dropped: finish() reports the failure.
void XmlStreamWriter::flush()
{
    // Once set, m_failed stays set, and the buffer is still emptied so that it cannot keep
    // growing.
    if (!m_failed && !m_buffer.empty()) {
        m_out.Write(m_buffer.data(), m_buffer.size());
        m_failed = m_out.LastWrite() != m_buffer.size() || !m_out.IsOk();
    }
    m_buffer.clear();
}

// Closes no elements: each start() needs its end() before this.
bool XmlStreamWriter::finish()
{
    flush();
    return !m_failed;
}

// --- Toolkit nodes ---------------------------------------------------------------

XmlNodeBuilder::XmlNodeBuilder() : m_holder(new wxXmlNode(wxXML_ELEMENT_NODE, wxS("holder")))
{
    // Both stacks grow and shrink together. The holder stays at the bottom, so back() is valid
    // even with no node open.
    m_open.push_back(m_holder);
    m_last.push_back(nullptr);
}

XmlNodeBuilder::~XmlNodeBuilder()
{
    // Nodes are linked in begin(), so those never ended are freed here too.
    freeXmlNodes(m_holder);
}

void XmlNodeBuilder::begin(wxXmlNodeType type, std::string_view name, const XmlAttributes& attributes, int line)
{
    auto* node = new wxXmlNode(type, wxString::FromUTF8(name.data(), name.size()), wxString(), line);
    attributes.forEach([&](std::string_view n, std::string_view v) {
        node->AddAttribute(wxString::FromUTF8(n.data(), n.size()), wxString::FromUTF8(v.data(), v.size()));
    });
    // Linking through the remembered last child avoids AddChild(), which walks the siblings to
    // find the end. The parent's entry must be updated before the new level is pushed.
    wxXmlNode* parent = m_open.back();
    node->SetParent(parent);
    if (wxXmlNode* last = m_last.back())
        last->SetNext(node);
    else
        parent->SetChildren(node);
    m_last.back() = node;
    m_open.push_back(node);
    m_last.push_back(nullptr);
    m_pending.clear();
}

void XmlNodeBuilder::attribute(std::string_view name, const wxString& value)
{
    m_open.back()->AddAttribute(wxString::FromUTF8(name.data(), name.size()), value);
}

void XmlNodeBuilder::content(std::string_view text)
{
    m_pending.append(text);
}

void XmlNodeBuilder::end()
{
    if (m_open.size() < 2)
        return;
    wxXmlNode* node = m_open.back();
    // An element keeps no content itself; its text is in child nodes.
    if (node->GetType() != wxXML_ELEMENT_NODE)
        node->SetContent(wxString::FromUTF8(m_pending.data(), m_pending.size()));
    m_pending.clear();
    m_open.pop_back();
    m_last.pop_back();
}

wxXmlNode* XmlNodeBuilder::take()
{
    wxXmlNode* holder = m_holder;
    m_holder = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("holder"));
    // Nodes still open leave with the old holder, and the next begin() starts at the top level
    // again.
    m_open.assign(1, m_holder);
    m_last.assign(1, nullptr);
    m_pending.clear();
    return holder;
}

} // namespace trv

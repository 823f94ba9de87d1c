#pragma once
// Reading an XML file as a stream of nodes, without building a tree.
//
// The events describe exactly the nodes the toolkit's XML document would
// hold for the same bytes, in document order: elements, text (a run of
// character data between two pieces of markup that holds anything besides
// blanks, tabs and line breaks), CDATA sections, comments and processing
// instructions. A reader that finds its values by position among the
// children therefore sees the same positions as one walking the toolkit's
// tree, at a fraction of the time and memory. Names, attribute values and
// contents are UTF-8 and valid only for the duration of the call.

#include <wx/string.h>
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class wxInputStream;
class wxOutputStream;

namespace trv {

// The attributes of an element as the parser hands them over: name, value,
// name, value, ..., null.
class XmlAttributes {
public:
    XmlAttributes() = default;
    explicit XmlAttributes(const char** pairs) : m_pairs(pairs) {}

    // The value of the attribute called `name`; false when there is none.
    bool find(std::string_view name, std::string_view& value) const
    {
        if (m_pairs)
            for (const char** a = m_pairs; *a; a += 2)
                if (name == *a) {
                    value = a[1];
                    return true;
                }
        return false;
    }
    // Each attribute in the order written: f(name, value).
    template <typename F>
    void forEach(F f) const
    {
        if (m_pairs)
            for (const char** a = m_pairs; *a; a += 2)
                f(std::string_view(a[0]), std::string_view(a[1]));
    }

private:
    const char** m_pairs = nullptr;
};

// What the reader hands each node to. Every node gets begin() and, after
// its children (elements) or its content (text and CDATA, possibly in
// several pieces), end(). For comments the content is the comment's text,
// for processing instructions the name is the target and the content the
// data.
class XmlNodeSink {
public:
    virtual ~XmlNodeSink() = default;
    virtual void begin(wxXmlNodeType type, std::string_view name, const XmlAttributes& attributes, int line) = 0;
    virtual void content(std::string_view) {}
    virtual void end() = 0;
};

class XmlStreamReader {
public:
    // Deeper nesting is refused, as the XML store refuses it.
    static constexpr int kMaxDepth = 256;

    // Reads the whole stream into the sink. False when the bytes are not a
    // well-formed XML document (or nest deeper than kMaxDepth, or the stream
    // fails); error() then says why, with the line. The sink may have
    // received events up to the fault.
    bool read(wxInputStream& in, XmlNodeSink& sink);
    const wxString& error() const { return m_error; }

private:
    wxString m_error;
};

// Builds the toolkit's nodes from the events: for the parts of a streamed
// file that a caller needs as toolkit nodes after all. The nodes begun at
// the top level form a chain of siblings under a holder element, which the
// builder owns until take().
class XmlNodeBuilder : public XmlNodeSink {
public:
    XmlNodeBuilder();
    ~XmlNodeBuilder() override;
    XmlNodeBuilder(const XmlNodeBuilder&) = delete;
    XmlNodeBuilder& operator=(const XmlNodeBuilder&) = delete;

    void begin(wxXmlNodeType type, std::string_view name, const XmlAttributes& attributes, int line) override;
    void content(std::string_view text) override;
    void end() override;
    // One more attribute for the node begun last (not yet ended).
    void attribute(std::string_view name, const wxString& value);

    // The holder whose children are the top-level nodes built so far; the
    // caller owns it (free it with freeXmlNodes) and the builder starts
    // afresh.
    wxXmlNode* take();

private:
    wxXmlNode* m_holder;
    std::vector<wxXmlNode*> m_open; // the holder, then the open nodes
    std::vector<wxXmlNode*> m_last; // the last child of each open node
    std::string m_pending;          // content of the innermost open text node
};

// Writes an XML file as a stream, byte for byte as the toolkit's XML document
// saves the same nodes with an indentation of two: the declaration, each
// element on a line of its own, "<name/>" for an element without children,
// text kept inline. Nothing is held but the open elements and a buffer.
class XmlStreamWriter {
public:
    explicit XmlStreamWriter(wxOutputStream& out);

    // The declaration of version 1.0 in UTF-8; first, once.
    void declaration();
    // Opens an element inside the open one (or the root); its attributes
    // follow, then its children, then end().
    void start(std::string_view name);
    // An attribute of the element just started. The value is UTF-8 (or
    // plain ASCII) and is escaped here.
    void attribute(std::string_view name, std::string_view value);
    void textAttribute(std::string_view name, const wxString& value);
    void end();
    // A toolkit node and everything below it, inside the open element.
    void node(const wxXmlNode* n);
    // Hands the rest of the buffer to the stream. False when any write
    // failed.
    bool finish();

private:
    struct Open {
        std::string name;
        bool children = false;
        bool lastWasText = false;
    };
    void childBegins(bool text);
    void indent(std::size_t depth);
    void escaped(std::string_view text, bool inAttribute);
    void flushIfFull();
    void flush();

    wxOutputStream& m_out;
    std::string m_buffer;
    std::vector<Open> m_open;
    bool m_failed = false;
};

// Frees a node and everything below it without recursion (the toolkit's own
// destructor recurses once per level and would overflow the stack on a
// hostile file).
inline void freeXmlNodes(wxXmlNode* node)
{
    std::vector<wxXmlNode*> pending{node};
    while (!pending.empty()) {
        wxXmlNode* n = pending.back();
        pending.pop_back();
        while (wxXmlNode* c = n->GetChildren()) {
            n->RemoveChild(c);
            pending.push_back(c);
        }
        delete n;
    }
}

} // namespace trv

/*
 * Keeps settings in an XML tree and reads and writes them relative to a cursor, m_node. A load
 * builds a separate tree, which adoptLoaded() takes over once its nesting is checked. traverse(),
 * getNext(), push() and pop() then move the cursor; the typed get() overloads go through
 * findElement() and lookup(), and the set() overloads format their value and end in setValue().
 * Writes that would land beside the root element are recorded by refuseWrite() and surface in the
 * next save(), which formats the tree in memory before it replaces the file. The zip package calls
 * work apart from the tree and need openArchive() first, because they use the path and pattern it
 * stores.
 */
#include "model/xml.h"

#include "model/atomic_file.h"
#include "model/package.h"
#include "model/number_text.h"
#include "model/xml_stream.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// Which deliverable this object file is built for. The class layout never
// depends on it; only the behaviours below do.
#if defined(TRV_XML_FOR_SPOOLER) && defined(TRV_XML_FOR_PLUGIN)
#error "build the XML store for one deliverable at a time"
#endif

namespace trv {

namespace {

#if defined(TRV_XML_FOR_SPOOLER)
// Every branch has to define all three flags, since the code below uses them without further
// preprocessor tests.
constexpr bool kMissingFileIsEmpty = false;
constexpr bool kQuietLog = true;
constexpr bool kTrailingSeparator = true;
#elif defined(TRV_XML_FOR_PLUGIN)
constexpr bool kMissingFileIsEmpty = false;
constexpr bool kQuietLog = false; // the plug-in's messages go to the host's log
constexpr bool kTrailingSeparator = false;
#else
constexpr bool kMissingFileIsEmpty = true;
constexpr bool kQuietLog = false;
constexpr bool kTrailingSeparator = false;
#endif

// Silences the toolkit's log on the calling thread for its lifetime in the
// spooler's build (the spooler has no one to show those messages to).
class QuietLog {
public:
    QuietLog()
    {
        if constexpr (kQuietLog)
            m_null.emplace();
    }
private:
    // Stays empty unless kQuietLog is set; when filled, its destructor restores the logging state
    // at the end of the enclosing scope.
    std::optional<wxLogNull> m_null;
};

// Only getValue() hands this out. The typed reads test Lookup::cleared instead, so a stored text
// "CLEAR" is ordinary text to them.
const wxString kCleared = wxS("CLEAR");

bool isElement(const wxXmlNode* n, const wxString& name)
{
    // The type test matters because other nodes have names too: newTextNode() names its text nodes
    // "text", which would otherwise match an element of that name.
    return n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name;
}

bool isText(const wxXmlNode* n)
{
    // CDATA counts as text because newTextNode() stores values made only of blanks that way.
    return n->GetType() == wxXML_TEXT_NODE || n->GetType() == wxXML_CDATA_SECTION_NODE;
}

// The element's text as the settings files hold it: the content of its first
// child when that child is text; empty when the first child is anything else.
wxString firstChildText(const wxXmlNode* n)
{
    const wxXmlNode* c = n->GetChildren();
    return c && isText(c) ? c->GetContent() : wxString();
}

wxXmlNode* newElement(const wxString& name)
{
    return new wxXmlNode(wxXML_ELEMENT_NODE, name);
}

wxXmlNode* newText(const wxString& text)
{
    return xml::newTextNode(text);
}

// --- Numbers, independent of the locale --------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the blanks C's number readers skip in the "C" locale, and an
// optional sign.
const char* skipBlanksAndSign(const char* p, const char* end, bool& negative)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are consumed here;
    // '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    return p;
}

// The leading decimal integer's magnitude; nullopt when there are no digits
// or the magnitude does not fit 64 bits.
std::optional<uint64_t> leadingMagnitude(const std::string& s, bool& negative)
{
    const char* end = s.data() + s.size();
    const char* p = skipBlanksAndSign(s.data(), end, negative);
    uint64_t mag = 0;
    auto [next, ec] = std::from_chars(p, end, mag, 10);
    // Trailing characters are no error: "12abc" gives 12. A second sign is one: in "+-5" the parse
    // starts at "-", finds no digits and gives nullopt.
    if (ec != std::errc() || next == p)
        return std::nullopt;
    return mag;
}

int64_t readSigned(const wxString& v)
{
    bool negative = false;
    const auto mag = leadingMagnitude(std::string(v.utf8_str()), negative);
    if (!mag)
        return 0;
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative)
        return *mag <= maxPositive ? static_cast<int64_t>(*mag) : 0;
    // The negative range reaches one further than the positive one: -9223372036854775808 has the
    // magnitude maxPositive + 1 and is still accepted, while one more reads as 0.
    if (*mag > maxPositive + 1)
        return 0;
    return static_cast<int64_t>(0 - *mag); // modulo 2^64, well defined
}

uint64_t readUnsigned(const wxString& v)
{
    bool negative = false;
    const auto mag = leadingMagnitude(std::string(v.utf8_str()), negative);
    if (!mag)
        return 0;
    return negative ? 0 - *mag : *mag; // a minus sign wraps, as strtoul does
}

// The leading decimal number with "." or "," as separator. Words such as
// "inf" and "nan" and hexadecimal forms are not numbers here; out of range
// gives 0.
double readDouble(const wxString& v)
{
    std::string s(v.utf8_str());
    // Each comma becomes a point, so a comma used for grouping ends the number early: "1,234.5"
    // turns into "1.234.5" and reads as 1.234.
    for (char& c : s)
        if (c == ',')
            c = '.';
    const char* end = s.data() + s.size();
    bool negative = false;
    const char* p = skipBlanksAndSign(s.data(), end, negative);
    // Requiring a digit, or a point followed by a digit, keeps out the "inf" and "nan" that
    // from_chars would accept, and also a second sign. ".5" passes; "." does not.
    const bool digitFirst = p != end && isDigit(*p);
    const bool pointFirst = p + 1 < end && *p == '.' && isDigit(p[1]);
    if (!digitFirst && !pointFirst)
        return 0;
    double d = 0;
    auto [next, ec] = std::from_chars(p, end, d, std::chars_format::general);
    if (ec != std::errc() || next == p || !std::isfinite(d))
        return 0;
    return negative ? -d : d;
}

wxString formatSigned(int64_t v)
{
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return wxString::FromAscii(buf, static_cast<size_t>(end - buf));
}

wxString formatFixed6(double v)
{
    const wxString text = numberText(v, std::chars_format::fixed, 6);
    // Falling back to a zero keeps the element from being stored without text, which the reads
    // would treat as absent.
    return text.empty() ? wxString(wxS("0.000000")) : text;
}

// --- Loading ----------------------------------------------------------------

// Deepest element nesting of the tree, counted without recursion; stops
// counting once `limit` is passed.
int elementDepth(wxXmlNode* docNode, int limit)
{
    // `depth` is the level of node n, with the root element at 1. Text and comments are walked but
    // not counted, so a root holding one element that holds only text gives 2.
    int depth = 1, deepest = 0;
    wxXmlNode* n = docNode->GetChildren();
    while (n) {
        if (n->GetType() == wxXML_ELEMENT_NODE && depth > deepest) {
            deepest = depth;
            if (deepest > limit)
                return deepest;
        }
        if (n->GetChildren()) {
            n = n->GetChildren();
            ++depth;
            continue;
        }
        // No child and no next sibling: climb until an ancestor has a sibling, lowering the depth
        // at each step. Reaching docNode means the whole tree has been seen, and the null ends the
        // outer loop.
        while (n && !n->GetNext()) {
            n = n->GetParent();
            --depth;
            if (n == docNode)
                n = nullptr;
        }
        if (n)
            n = n->GetNext();
    }
    return deepest;
}

void ensureZipHandler()
{
    // The lock makes the test and the registration one step, so two threads cannot both find the
    // handler missing and add it twice.
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    if (!wxFileSystem::HasHandlerForPath(wxS("package.zip#zip:entry")))
        wxFileSystem::AddHandler(new wxZipFSHandler);
}

// The address of a package's entries, as the toolkit's file system writes
// it: its file URL (so that "#", "%" or blanks in folder names are not taken
// for location syntax) and "#zip:".
wxString packageLocation(const wxString& packagePath)
{
    return wxFileSystem::FileNameToURL(wxFileName(packagePath)) + wxS("#zip:");
}

} // namespace

// --- Construction and document ------------------------------------------------

xml::xml() : m_doc(new wxXmlDocument) {}

xml::xml(const wxString& rootName) : xml()
{
    m_doc->SetRoot(newElement(rootName));
    m_node = m_doc->GetRoot();
}

xml::~xml()
{
    close();
    closeArchive();
}

void xml::close()
{
    // Emptying the stack belongs to deleting the tree, since the saved cursors point into it. The
    // last save result, the error text and any open package are left as they are.
    delete m_doc;
    m_doc = nullptr;
    m_node = nullptr;
    m_depth = 0;
    m_writeRefused = false;
}

// Takes ownership of `loaded` whatever the result: it either becomes m_doc or is deleted here.
// After a refusal m_doc is still the empty document that open() put in place.
bool xml::adoptLoaded(wxXmlDocument* loaded, const wxString& source)
{
    if (wxXmlNode* docNode = loaded->GetDocumentNode()) {
        if (elementDepth(docNode, kMaxDepth) > kMaxDepth) {
            // The nodes are detached and freed separately, so that deleting the document does not
            // send the toolkit's recursive cleanup through a tree just found too deep.
            freeXmlNodes(loaded->DetachDocumentNode());
            delete loaded;
            m_lastError = source + wxString::Format(wxS(" nests elements deeper than %d levels"), kMaxDepth);
            return false;
        }
    }
    delete m_doc;
    m_doc = loaded;
    m_node = m_doc->GetRoot();
    return true;
}

bool xml::open(const wxString& fileName)
{
    QuietLog quiet;
    // The old document goes before anything is read, so a failed open never leaves former settings
    // behind; the new empty one keeps m_doc non-null on every return.
    close();
    m_doc = new wxXmlDocument;
    m_lastError.clear();
    // Names of up to two characters, the empty one included, count as no file: the result is an
    // empty store and success.
    if (fileName.length() <= 2)
        return true;
    // Where the flag is false, a missing file falls through to the stream below, which fails to
    // open and sets the error text.
    if (kMissingFileIsEmpty && !wxFileName::FileExists(fileName))
        return true;

    wxFFileInputStream in(fileName);
    if (!in.IsOk()) {
        m_lastError = wxS("cannot open ") + fileName;
        return false;
    }
    // Loading into a document of its own means a parse that fails halfway is thrown away without
    // touching m_doc.
    auto* loaded = new wxXmlDocument;
    if (!loaded->Load(in, wxS("UTF-8"))) {
        delete loaded;
        m_lastError = fileName + wxS(" is not a well-formed XML document in UTF-8");
        return false;
    }
    return adoptLoaded(loaded, fileName);
}

bool xml::open(wxInputStream* stream)
{
    QuietLog quiet;
    close();
    m_doc = new wxXmlDocument;
    m_lastError.clear();
    if (!stream) {
        m_lastError = wxS("no stream to read from");
        return false;
    }
    auto* loaded = new wxXmlDocument;
    if (!loaded->Load(*stream, wxS("UTF-8"))) {
        delete loaded;
        m_lastError = wxS("the stream is not a well-formed XML document in UTF-8");
        return false;
    }
    if (!adoptLoaded(loaded, wxS("the stream")))
        return false;
    // adoptLoaded() succeeds without a root element too, so the cursor has to be checked after it.
    if (!m_node) {
        m_lastError = wxS("the stream holds no root element");
        return false;
    }
    return true;
}

void xml::save(const wxString& fileName)
{
    // Failures are reported through lastSaveSucceeded() and getLastError().
    wxLogNull quiet;
    // Taken and reset before any return, so that a refused write marks one save() as failed and
    // not the later ones. m_lastSaveOk starts out false for the same call, so each early return
    // counts as a failure.
    const bool refused = m_writeRefused;
    m_writeRefused = false;
    m_lastSaveOk = false;
    if (!m_doc || !m_doc->GetRoot()) {
        m_lastError = wxS("nothing saved to ") + fileName + wxS(": the document has no root element");
        return;
    }
    // A loaded document remembers the encoding named in its declaration and would be written in
    // that one; setting it here makes the output UTF-8 regardless.
    m_doc->SetFileEncoding(wxS("UTF-8"));
    wxMemoryOutputStream mem;
    // Formatting into memory first means a failure at this point has not touched the target file.
    if (!m_doc->Save(mem, 2)) {
        m_lastError = wxS("cannot format the document for ") + fileName;
        return;
    }
    const wxStreamBuffer* buf = mem.GetOutputStreamBuffer();
    if (!replaceFile(fileName, buf->GetBufferStart(), static_cast<size_t>(mem.GetLength()), m_lastError))
        return;
    // The file has been replaced by now, but the caller still gets a failure because some of its
    // values are not in it.
    if (refused) {
        m_lastError = fileName + wxS(" was written, but values set outside the root element were not stored");
        return;
    }
    m_lastError.clear();
    m_lastSaveOk = true;
}

void xml::getRoot()
{
    if (m_doc)
        m_node = m_doc->GetRoot();
}

void xml::setRoot(const wxString& name)
{
    if (!m_doc)
        return;
    m_doc->SetRoot(newElement(name));
    m_node = m_doc->GetRoot();
    // The old tree is gone, and with it every node a saved cursor pointed to.
    m_depth = 0;
}

// --- Cursor -------------------------------------------------------------------

wxXmlNode* xml::findElement(const wxString& name) const
{
    // The search runs forward from the cursor and the first match wins, so elements passed with
    // getNext() are out of reach until the cursor goes back, for instance through pop().
    if (!m_doc)
        return nullptr;
    for (wxXmlNode* n = m_node; n; n = n->GetNext())
        if (isElement(n, name))
            return n;
    return nullptr;
}

// Also true without a cursor. A false result guarantees that m_node has a parent, which traverse()
// and setValue() rely on when they append to GetParent().
bool xml::atTopLevel() const
{
    const wxXmlNode* parent = m_node ? m_node->GetParent() : nullptr;
    return !parent || parent->GetType() == wxXML_DOCUMENT_NODE;
}

void xml::refuseWrite(const wxString& why)
{
    // Nothing is thrown or returned; the flag stays set until the next save(), close() or open().
    m_writeRefused = true;
    m_lastError = why;
}

bool xml::traverse(const wxString& name, const wxString& attrName, const wxString& attrValue)
{
    if (!m_doc || !m_node)
        return false;
    wxXmlNode* match = nullptr;
    if (attrName.empty()) {
        match = findElement(name);
        if (!match)
            return false;
    } else {
        // Attribute values are kept in encoded form in the tree, so the wanted value is encoded
        // before comparing, and getAttribute() decodes on the way out. An empty attrValue also
        // matches an element that lacks the attribute.
        const wxString wanted = encodeHTML(attrValue);
        for (wxXmlNode* n = m_node; n && !match; n = n->GetNext())
            if (isElement(n, name) && n->GetAttribute(attrName, wxString()) == wanted)
                match = n;
        if (!match) {
            if (atTopLevel()) {
                refuseWrite(wxS("cannot add element ") + name + wxS(" beside the root element"));
                return false;
            }
            match = newElement(name);
            match->AddAttribute(attrName, wanted);
            match->AddChild(newElement(wxS("empty")));
            m_node->GetParent()->AddChild(match);
        }
    }
    // The cursor has to stand on a node, so an element without children gets a placeholder. Later
    // reads start there and find nothing, and writes append beside it. This changes the tree even
    // when the caller only means to read.
    if (!match->GetChildren())
        match->AddChild(newElement(wxS("empty")));
    m_node = match->GetChildren();
    return true;
}

bool xml::getNext()
{
    // Siblings of every node type are visited, so the cursor may come to rest on a text or comment
    // node.
    if (!m_node || !m_node->GetNext())
        return false;
    m_node = m_node->GetNext();
    return true;
}

bool xml::push()
{
    if (m_depth >= kStackSize)
        return false;
    // Stores the bare pointer, even a null one. A caller that deletes nodes through
    // getXMLDocument() must not leave saved cursors pointing at them.
    m_stack[m_depth++] = m_node;
    return true;
}

bool xml::pop()
{
    if (m_depth <= 0)
        return false;
    m_node = m_stack[--m_depth];
    return true;
}

// --- Reading ------------------------------------------------------------------

namespace {
// A looked-up value: the text, or the cleared marker kept apart from a
// literal text "CLEAR".
struct Lookup {
    wxString text;
    bool cleared = false;
    bool absent() const { return !cleared && text.empty(); }
};

Lookup lookup(const wxXmlNode* n)
{
    Lookup r;
    if (!n)
        return r;
    // The "default" attribute is consulted only when there is no child at all. An element whose
    // first child is another element reads as empty, not as its default.
    r.text = n->GetChildren() ? firstChildText(n) : n->GetAttribute(wxS("default"), wxString());
    // Only a lone "-" means cleared; "-5" remains a number. Keeping the flag apart from the empty
    // text lets absent() tell a cleared value, which overwrites the output, from a missing one,
    // which does not.
    if (r.text == wxS("-")) {
        r.text.clear();
        r.cleared = true;
    }
    return r;
}
} // namespace

wxString xml::getValue(const wxString& name)
{
    const Lookup v = lookup(findElement(name));
    return v.cleared ? kCleared : v.text;
}

void xml::get(const wxString& name, wxString& out)
{
    const Lookup v = lookup(findElement(name));
    // For a cleared value the text is already empty, so this assignment empties `out`.
    if (!v.absent())
        out = v.text;
}

void xml::get(const wxString& name, bool* out)
{
    const Lookup v = lookup(findElement(name));
    // The text is read as an integer, so "0.5" and "true" both give false while "2" and "-1" give
    // true.
    if (out && !v.absent())
        *out = !v.cleared && readSigned(v.text) != 0;
}

void xml::get(const wxString& name, int* out)
{
    const Lookup v = lookup(findElement(name));
    // The 64-bit number is cut to the width of int: "4294967297" gives 1.
    if (out && !v.absent())
        *out = v.cleared ? 0 : static_cast<int>(readSigned(v.text));
}

void xml::get(const wxString& name, unsigned int* out)
{
    const Lookup v = lookup(findElement(name));
    // Reverses what set() writes for large values: 4294967295 is stored as "-1", read as the
    // all-ones 64-bit number and cut back to 4294967295.
    if (out && !v.absent())
        *out = v.cleared ? 0u : static_cast<unsigned int>(readUnsigned(v.text));
}

void xml::get(const wxString& name, long* out)
{
    const Lookup v = lookup(findElement(name));
    if (out && !v.absent())
        *out = v.cleared ? 0L : static_cast<long>(readSigned(v.text));
}

void xml::get(const wxString& name, unsigned long* out)
{
    const Lookup v = lookup(findElement(name));
    if (out && !v.absent())
        *out = v.cleared ? 0UL : static_cast<unsigned long>(readUnsigned(v.text));
}

void xml::get(const wxString& name, double* out)
{
    const Lookup v = lookup(findElement(name));
    if (out && !v.absent())
        *out = v.cleared ? 0.0 : readDouble(v.text);
}

void xml::get(const wxString& name, float* out)
{
    const Lookup v = lookup(findElement(name));
    if (!out || v.absent())
        return;
    const double d = v.cleared ? 0.0 : readDouble(v.text);
    // Converting a double beyond the float range is undefined; such a value
    // is out of range for the type and reads as 0.
    *out = std::fabs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : 0.0f;
}

void xml::get(const wxString& name, char* buffer, size_t size)
{
    const Lookup v = lookup(findElement(name));
    if (!buffer || size == 0 || v.absent())
        return;
    size_t i = 0;
    // The test on i + 1 keeps one place for the terminating zero: with size 4, "12345" becomes
    // "123". A cleared value skips the loop and leaves an empty string.
    for (auto it = v.text.begin(); it != v.text.end() && i + 1 < size; ++it, ++i) {
        const wxUniChar c = *it;
        buffer[i] = c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
    }
    buffer[i] = '\0';
}

wxString xml::getDefault(const wxString& name)
{
    const wxXmlNode* n = findElement(name);
    if (!n || !n->GetChildren())
        return wxString();
    wxString v = firstChildText(n);
    // The attribute goes before the text here, the reverse of lookup(): with text "7" and default
    // "5", getValue() gives 7 and this gives 5. HasAttribute() lets an attribute that is present
    // but empty win as well.
    if (n->HasAttribute(wxS("default")))
        v = n->GetAttribute(wxS("default"), wxString());
    return v == wxS("-") ? wxString() : v;
}

long xml::getID(long id, wxString& out)
{
    if (!m_doc)
        return 0;
    for (wxXmlNode* n = m_node; n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE || !n->HasAttribute(wxS("id")))
            continue;
        // An "id" without a leading number reads as 0 and therefore matches a search for 0. For
        // that id the result is 0 whether or not an element was found.
        if (static_cast<long>(readSigned(n->GetAttribute(wxS("id"), wxString()))) != id)
            continue;
        // GetNodeContent() takes the first text or CDATA child wherever it stands, so unlike
        // firstChildText() it is not stopped by a comment or element in front.
        wxString text = n->GetNodeContent();
        text.Replace(wxS("\\n"), wxS("\n"));
        text.Replace(wxS("\\t"), wxS(" "));
        out = text;
        return id;
    }
    return 0;
}

wxString xml::getAttribute(const wxString& name)
{
    if (!m_doc || !m_node)
        return wxString();
    // Reads the node under the cursor itself, not a child or a named sibling. After traverse()
    // that node is the first child of the matched element, so the matched element's own attributes
    // are not the ones seen here.
    return decodeHTML(m_node->GetAttribute(name, wxString()));
}

// --- Writing ------------------------------------------------------------------

void xml::setValue(const wxString& name, const wxString& value)
{
    // A missing cursor counts as a refused write, so the next save() reports it.
    if (!m_doc || !m_node) {
        refuseWrite(wxS("cannot store ") + name + wxS(": the document has no root element"));
        return;
    }
    if (wxXmlNode* n = findElement(name)) {
        wxXmlNode* first = n->GetChildren();
        if (!first) {
            n->AddChild(newText(value));
        } else if (isText(first)) {
            // The value decides the kind of text node (see newText).
            wxXmlNode* text = newText(value);
            // When the kind stays the same the existing node is reused, and pointers to it remain
            // valid.
            if (text->GetType() == first->GetType()) {
                first->SetContent(value);
                delete text;
            } else {
                // Inserting before removing keeps the value at the old node's place, where
                // firstChildText() looks. RemoveChild() only detaches, so the old node is deleted
                // separately.
                n->InsertChild(text, first);
                n->RemoveChild(first);
                delete first;
            }
        } else
            // An element or comment comes first: the value goes in front of
            // it, where the reads look for it.
            n->InsertChild(newText(value), first);
        return;
    }
    if (atTopLevel()) {
        refuseWrite(wxS("cannot store ") + name + wxS(" beside the root element"));
        return;
    }
    // The new element goes after the last sibling and the cursor stays put, so a read from the
    // same position finds it.
    wxXmlNode* e = newElement(name);
    e->AddChild(newText(value));
    m_node->GetParent()->AddChild(e);
}

void xml::set(const wxString& name, const char* value)
{
    if (!value) {
        setValue(name, wxString());
        return;
    }
    wxString text = wxString::FromUTF8(value);
    // FromUTF8() returns an empty string for invalid input, so empty text from a non-empty value
    // means the bytes are not UTF-8. The fallback then works byte by byte: "caf" followed by the
    // single byte 0xE9 becomes "caf_".
    if (text.empty() && *value) {
        text.clear();
        for (const char* p = value; *p; ++p)
            text += static_cast<unsigned char>(*p) < 0x80 ? wxUniChar(*p) : wxUniChar('_');
    }
    setValue(name, text);
}

void xml::set(const wxString& name, bool value) { setValue(name, value ? wxS("1") : wxS("0")); }
void xml::set(const wxString& name, int value) { setValue(name, formatSigned(value)); }
// The cast to the signed type of the same width stores 4294967295 as "-1", which the unsigned
// get() turns back.
void xml::set(const wxString& name, unsigned int value) { setValue(name, formatSigned(static_cast<int>(value))); }
void xml::set(const wxString& name, long value) { setValue(name, formatSigned(value)); }
void xml::set(const wxString& name, unsigned long value) { setValue(name, formatSigned(static_cast<long>(value))); }
void xml::set(const wxString& name, double value) { setValue(name, formatFixed6(value)); }
void xml::set(const wxString& name, float value) { setValue(name, formatFixed6(static_cast<double>(value))); }

// --- Helpers ------------------------------------------------------------------

wxString xml::encodeHTML(const wxString& text)
{
    wxString s = text;
    // The order of these replacements does not matter, since no entity contains a character that
    // another step replaces. As the ampersand is not encoded, text that already holds such an
    // entity comes back from decodeHTML() as the plain character.
    s.Replace(wxS("<"), wxS("&lt;"));
    s.Replace(wxS(">"), wxS("&gt;"));
    s.Replace(wxS("\""), wxS("&quot;"));
    s.Replace(wxS("'"), wxS("&apos;"));
    return s;
}

wxXmlNode* xml::newTextNode(const wxString& text)
{
    // Empty text is excluded, so it becomes an ordinary text node and not a CDATA section. The
    // caller owns the node until it is attached to a tree.
    const bool blanksOnly = !text.empty() && text.find_first_not_of(wxS(" \t\r\n")) == wxString::npos;
    return blanksOnly ? new wxXmlNode(wxXML_CDATA_SECTION_NODE, wxS("cdata"), text)
                      : new wxXmlNode(wxXML_TEXT_NODE, wxS("text"), text);
}

wxString xml::decodeHTML(const wxString& text)
{
    wxString s = text;
    s.Replace(wxS("&lt;"), wxS("<"));
    s.Replace(wxS("&gt;"), wxS(">"));
    s.Replace(wxS("&quot;"), wxS("\""));
    s.Replace(wxS("&apos;"), wxS("'"));
    return s;
}

namespace {
wxString withSeparatorRule(wxString dir)
{
    if constexpr (kTrailingSeparator) {
        // The test avoids a doubled separator when the toolkit's path already ends with one.
        if (!dir.EndsWith(wxFILE_SEP_PATH))
            dir += wxFILE_SEP_PATH;
    }
    return dir;
}
} // namespace

wxString xml::getResDir()
{
    return withSeparatorRule(wxStandardPaths::Get().GetResourcesDir());
}

bool xml::isLanguageName(const wxString& name)
{
    // Two dots in a row are refused anywhere in the name, so "a..b" fails as well, while a single
    // dot is allowed.
    if (name.empty() || name.Contains(wxS("..")))
        return false;
    for (wxUniChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '#' || c < 0x20)
            return false;
    return true;
}

wxString xml::getUserDir()
{
    return withSeparatorRule(wxStandardPaths::Get().GetUserDataDir());
}

// --- Zip packages -------------------------------------------------------------

void xml::openArchive(const wxString& packagePath, const wxString& pattern)
{
    QuietLog quiet;
    // Has to come before the new path is stored, because closeArchive() clears m_archivePath.
    // Nothing is read from the package here; that is left to openArchiveFile() and
    // findNextArchiveFile().
    closeArchive();
    m_searchCount = 0;
    m_pattern = pattern;
    m_archivePath = packagePath;
    // The help book and the web views still read packages through the
    // toolkit's file system, for which this has always made them readable.
    ensureZipHandler();
}

wxInputStream* xml::openArchiveFile(const wxString& entry)
{
    QuietLog quiet;
    // Deletes the entry opened before, which invalidates the stream pointer returned for it.
    closeArchiveFile();
    if (m_archivePath.empty())
        return nullptr;
    // A location from findNextArchiveFile() names the entry after the
    // package's own address.
    const wxString own = packageLocation(m_archivePath);
    // Both forms of argument end up as a name inside the package: the package's address followed
    // by "languages/English.xml" is cut down to "languages/English.xml", and a plain name passes
    // unchanged.
    const wxString name = entry.StartsWith(own) ? entry.Mid(own.length()) : entry;
    std::unique_ptr<wxInputStream> in = cPackage::get(m_archivePath)->open(name);
    if (!in)
        return nullptr;
    // The wxFSFile takes over the released stream, so deleting m_entry frees both and the caller
    // must not delete the pointer it receives.
    m_entry = new wxFSFile(in.release(), own + name, wxString(), wxString(), wxDateTime());
    return m_entry->GetStream();
}

void xml::closeArchiveFile()
{
    QuietLog quiet;
    delete m_entry;
    m_entry = nullptr;
}

wxString xml::findNextArchiveFile()
{
    QuietLog quiet;
    ++m_searchCount;
    if (m_archivePath.empty())
        return wxString();
    // The package keeps its searches: the store needs no cursor of its own.
    const auto matches = cPackage::get(m_archivePath)->matches(m_pattern);
    // The counter was raised above, so the first call uses index 0. With three matches, calls one
    // to three return them, and the fourth has index 3 and returns the empty string, as do later
    // calls until openArchive() resets the counter.
    const auto index = static_cast<std::size_t>(m_searchCount - 1);
    return index < matches->size() ? packageLocation(m_archivePath) + (*matches)[index] : wxString();
}

void xml::closeArchive()
{
    QuietLog quiet;
    closeArchiveFile();
    // The empty path marks the package as closed: openArchiveFile() and findNextArchiveFile() test
    // it first and then return null or an empty string, although the pattern and the counter keep
    // their values.
    m_archivePath.clear();
}

} // namespace trv

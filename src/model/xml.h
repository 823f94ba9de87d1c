#pragma once
// The XML store: one XML document with a cursor, typed reads and writes of
// named child elements, and read access to the entries of a zip package.
//
// Every deliverable (main program, spooler, cutter-driver plug-ins) compiles
// this class from the same source; the main program hands its own store to a
// plug-in, which runs its own build of the class on it. The data members and
// their order are therefore the same in every build: never make them depend
// on the build.
//
// Conventions shared by all settings files:
// - An element without text reads as its "default" attribute.
// - The value "-" (as text or as "default" attribute) is an explicitly
//   cleared value: strings read empty, numbers 0, bools false.
// - An absent element, or one whose text is empty, leaves the caller's
//   variable untouched, so callers preset their defaults before reading.
// - Numbers are written with six decimals and "." whatever the locale; reads
//   accept "." and "," as the decimal separator in every build.
//
// Threads: a store has no lock; one thread at a time per object.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class wxXmlDocument;
class wxXmlNode;
class wxFileSystem;
class wxFSFile;
class wxInputStream;

namespace trv {

class xml {
public:
    // Saved cursors available to push().
    static constexpr int64_t kStackSize = 1024;
    // Documents nested deeper than this many elements are refused on load:
    // the toolkit walks the tree recursively when it saves or frees it.
    static constexpr int kMaxDepth = 256;

    // A new empty document (version "1.0", no root), no cursor.
    xml();
    // As above, plus a root element of that name, which becomes the cursor.
    explicit xml(const wxString& rootName);
    ~xml();
    xml(const xml&) = delete;
    xml& operator=(const xml&) = delete;

    // --- Document -----------------------------------------------------------

    // Deletes the document: no document, no cursor, stack depth 0.
    void close();

    // Replaces the document with the file's (UTF-8). The cursor becomes the
    // root element, the depth 0. A file that is not well-formed XML, not
    // UTF-8, truncated or nested too deeply gives false; the store then holds
    // an empty document without cursor and getLastError() says why.
    // A missing file: true with an empty store in the main program (every
    // read leaves the caller's values alone), false in the spooler and the
    // plug-ins.
    bool open(const wxString& fileName);
    // Replaces the document with one read from the stream (read completely,
    // so the stream may be closed right after). True only when the document
    // has a root element, which becomes the cursor. A null stream gives false.
    bool open(wxInputStream* stream);

    // Writes the whole document (XML declaration, UTF-8, indentation 2) to a
    // temporary file in the target's folder and renames it into place, so the
    // old file survives any failure and no temporary file is left behind.
    // Nothing is written when the document has no root element. The result
    // is kept: ask lastSaveSucceeded() and getLastError().
    void save(const wxString& fileName);
    // True when the last save() wrote the file and no write since the last
    // open, close or save was refused (see setValue and traverse). False
    // before the first save.
    bool lastSaveSucceeded() const { return m_lastSaveOk; }
    // An English text describing the last failure of open or save; empty
    // after a success.
    const wxString& getLastError() const { return m_lastError; }

    // Moves the cursor to the root element (when there is a document).
    void getRoot();
    // Replaces the root element and everything under it with a new, empty
    // root element of that name, which becomes the cursor. The saved cursors
    // pointed into the old tree, so the stack is emptied.
    void setRoot(const wxString& name);
    // The document, for callers that build or walk nodes directly; the store
    // keeps ownership. Null after close().
    wxXmlDocument* getXMLDocument() { return m_doc; }
    // The cursor (not owned); null when the document has no root.
    wxXmlNode* getCurrentNode() { return m_node; }
    // Kept for callers that set it; no operation of the store reads it.
    void disableMulti(bool multi) { m_multi = multi; }

    // --- Cursor -------------------------------------------------------------

    // Looks through the cursor and its following siblings for an element
    // called `name`. Without `attrName` the first such element matches and
    // no match gives false with the cursor unchanged. With `attrName`, the
    // first such element whose attribute equals encodeHTML(attrValue)
    // matches; when none does, one is created with that attribute and
    // appended to the cursor's parent — except at the top level, where a
    // second root element would make the file unreadable: then the result is
    // false, the cursor is unchanged and the next save() reports failure.
    // A match without children gets an "empty" child element; the cursor
    // moves to the match's first child and the result is true.
    bool traverse(const wxString& name, const wxString& attrName = wxString(),
                  const wxString& attrValue = wxString());
    // Moves the cursor to its next sibling; false (cursor unchanged) at the end.
    bool getNext();
    // Saves the cursor. Refused (false, nothing changes) when kStackSize
    // cursors are already saved.
    bool push();
    // Returns to the last saved cursor. Refused (false, nothing changes) when
    // none is saved.
    bool pop();
    // Number of saved cursors.
    int64_t getDepth() const { return m_depth; }

    // --- Reading ------------------------------------------------------------
    // Each read looks at the cursor and its following siblings only (never
    // earlier siblings, never into children) for the first element called
    // `name`.

    // The raw value: the element's text (its first child's content), or its
    // "default" attribute when it has no child; "-" comes back as "CLEAR";
    // the empty string when nothing is found.
    wxString getValue(const wxString& name);

    // Typed reads. Absent or empty value: the output is left alone.
    // Cleared ("-"): empty string, 0 or false. Otherwise the value is
    // converted: integers are read as the leading signed decimal number
    // (leading blanks and a sign allowed, reading stops at the first other
    // character, "12abc" reads 12); int and unsigned int receive the low
    // 32 bits of a 64-bit number; a leading minus wraps an unsigned value
    // ("-1" gives the all-ones value); bools are true for a non-zero number;
    // doubles and floats take "." or "," as decimal separator, whatever the
    // locale. A value without a leading number, or out of range for the
    // type, reads as 0 (false).
    void get(const wxString& name, wxString& out);
    void get(const wxString& name, bool* out);
    void get(const wxString& name, int* out);
    void get(const wxString& name, unsigned int* out);
    void get(const wxString& name, long* out);
    void get(const wxString& name, unsigned long* out);
    void get(const wxString& name, double* out);
    void get(const wxString& name, float* out);
    // A C string of at most size - 1 characters plus its terminating zero;
    // each non-ASCII character becomes "_", longer values are cut. Nothing
    // is written when size is 0.
    void get(const wxString& name, char* buffer, size_t size);
    template <size_t N>
    void get(const wxString& name, char (&buffer)[N]) { get(name, buffer, N); }

    // The "default" attribute of the first element called `name` that has a
    // child, else its text; an element without child gives the empty string,
    // and so does "-".
    wxString getDefault(const wxString& name);
    // Looks through the cursor and its following siblings for the first
    // element whose "id" attribute, read as a decimal number, equals `id`.
    // Found: `out` receives its text with the sequences backslash-n turned
    // into line feeds and backslash-t into blanks, and the result is `id`.
    // Not found: `out` is unchanged and the result 0.
    long getID(long id, wxString& out);
    // The cursor's attribute of that name, decoded by decodeHTML; empty when
    // it has none or there is no cursor.
    wxString getAttribute(const wxString& name);

    // --- Writing ------------------------------------------------------------

    // Sets the text of the first element called `name` among the cursor and
    // its following siblings; when there is none, appends a new element to
    // the cursor's parent. Refused when the cursor is on the top level (a
    // second root element would make the file unreadable): nothing changes
    // and the next save() reports failure. Nothing happens without a cursor.
    // The empty string leaves an element without text, which reads as absent.
    void setValue(const wxString& name, const wxString& value);
    void set(const wxString& name, const wxString& value) { setValue(name, value); }
    // Wide literals would otherwise pick the bool overload.
    void set(const wxString& name, const wchar_t* value) { setValue(name, wxString(value ? value : L"")); }
    // Plain text; non-ASCII bytes are taken as UTF-8 when they form valid
    // UTF-8, else each becomes "_". Null is the empty string.
    void set(const wxString& name, const char* value);
    // Written as 0 or 1.
    void set(const wxString& name, bool value);
    // Written in decimal. Unsigned values are written as the signed number
    // of the same bits (the largest unsigned int as -1), which the unsigned
    // reads turn back into the same value.
    void set(const wxString& name, int value);
    void set(const wxString& name, unsigned int value);
    void set(const wxString& name, long value);
    void set(const wxString& name, unsigned long value);
    // Written with six decimals and "." whatever the locale (12.5 as
    // "12.500000").
    void set(const wxString& name, double value);
    void set(const wxString& name, float value);

    // --- Helpers ------------------------------------------------------------

    // Replace "<", ">", the double quote and the apostrophe by their entities
    // (and back). The ampersand is left alone both ways.
    static wxString encodeHTML(const wxString& text);
    static wxString decodeHTML(const wxString& text);
    // A new text node holding `text` as the loader gives it back: a text of
    // nothing but blanks, tabs and line breaks goes into a CDATA section,
    // since the loader drops plain text of that kind as indentation.
    static wxXmlNode* newTextNode(const wxString& text);
    // The application's resource folder (res.pkg, drivers.pkg) and per-user
    // data folder (config.xml) from the toolkit's standard paths. The
    // spooler's build ends them with a path separator, the others do not.
    static wxString getResDir();
    static wxString getUserDir();
    // Whether a language name from config.xml may become part of a package
    // entry name ("languages/<name>.xml", "help/<name>_mac.htb"): not empty,
    // no "..", and none of "/", "\\", ":", "#" or a control character.
    static bool isLanguageName(const wxString& name);

    // --- Zip packages (independent of the document) -------------------------

    // Opens the package (for instance res.pkg) for the calls below; `pattern`
    // (for instance "languages/*.xml") is what findNextArchiveFile() looks
    // for. Closes any package and entry open before. The package's directory
    // is read once per process and shared (model/package.h); entries come
    // whole into memory, checked against their CRC.
    void openArchive(const wxString& packagePath, const wxString& pattern);
    // Opens an entry: a name relative to the package ("languages/English.xml")
    // or a location from findNextArchiveFile(). The stream belongs to the
    // store and stays valid until closeArchiveFile() or closeArchive(); an
    // entry still open is closed first. Null when the entry cannot be opened
    // or no package is open.
    wxInputStream* openArchiveFile(const wxString& entry);
    void closeArchiveFile();
    // The location of the next entry matching the pattern (files and folders),
    // the first one on the first call after openArchive(); empty after the
    // last one, or when the package cannot be read.
    wxString findNextArchiveFile();
    // Closes the open entry and the package.
    void closeArchive();

private:
    wxXmlNode* findElement(const wxString& name) const;
    bool atTopLevel() const;
    void refuseWrite(const wxString& why);
    bool adoptLoaded(wxXmlDocument* loaded, const wxString& source);

    // The first ten members keep this order and these types in every build.
    wxXmlDocument* m_doc = nullptr;       // owned; null after close()
    wxXmlNode* m_node = nullptr;          // cursor into m_doc, not owned
    wxXmlNode* m_stack[kStackSize] = {};  // saved cursors
    int64_t m_depth = 0;                  // number of saved cursors
    bool m_multi = false;
    wxString m_archivePath;               // empty while no package is open
    wxFileSystem* m_fs = nullptr;         // always null: packages are read through cPackage
    wxFSFile* m_entry = nullptr;          // owned; the open entry
    wxString m_pattern;
    int32_t m_searchCount = 0;            // findNextArchiveFile() calls since openArchive()

    bool m_lastSaveOk = false;
    bool m_writeRefused = false;          // a write was refused since open/close/save
    wxString m_lastError;
};

} // namespace trv

// Fuzz target: the XML store's reads over an arbitrary document. The input is
// the document; every element name found in it is read with each typed get,
// used for traverse (with and without attribute matching), getID and writes,
// with push and pop around each descent.
#include "model/xml.h"
#include "tests/support/fuzz_init.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Element and attribute names of the document, at most `limit` of them.
void collectNames(const wxXmlNode* n, std::vector<wxString>& names, size_t limit)
{
    std::vector<const wxXmlNode*> pending{n};
    while (!pending.empty() && names.size() < limit) {
        const wxXmlNode* e = pending.back();
        pending.pop_back();
        for (; e; e = e->GetNext()) {
            if (e->GetType() != wxXML_ELEMENT_NODE)
                continue;
            names.push_back(e->GetName());
            for (const wxXmlAttribute* a = e->GetAttributes(); a; a = a->GetNext())
                names.push_back(a->GetName());
            if (e->GetChildren())
                pending.push_back(e->GetChildren());
        }
    }
}

void readAll(trv::xml& s, const wxString& name)
{
    wxString text;
    bool b = false;
    int i = 0;
    unsigned int u = 0;
    long l = 0;
    unsigned long ul = 0;
    double d = 0;
    float f = 0;
    char buffer[8];
    s.get(name, text);
    s.get(name, &b);
    s.get(name, &i);
    s.get(name, &u);
    s.get(name, &l);
    s.get(name, &ul);
    s.get(name, &d);
    s.get(name, &f);
    s.get(name, buffer);
    s.getValue(name);
    s.getDefault(name);
    s.getAttribute(name);
    s.getID(l, text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    trv::fuzz::initToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxMemoryInputStream in(data, size);
    trv::xml s;
    if (!s.open(&in))
        return 0;
    std::vector<wxString> names;
    collectNames(s.getXMLDocument()->GetRoot(), names, 64);

    for (const wxString& name : names) {
        s.getRoot();
        readAll(s, name);
        // Walk down by this name as far as it goes, reading at every level.
        int levels = 0;
        while (levels < 40 && s.push()) {
            ++levels;
            if (!s.traverse(name))
                break;
            readAll(s, name);
            while (s.getNext())
                readAll(s, name);
        }
        while (s.pop())
            --levels;
        if (levels != 0)
            std::abort();
        // Attribute matching creates elements below the root only.
        if (s.traverse(names.front()) && s.traverse(name, name, name))
            s.set(name, 1.5);
        s.set(name, name);
    }
    // The document must still be one tree with one root.
    int roots = 0;
    for (const wxXmlNode* n = s.getXMLDocument()->GetDocumentNode()->GetChildren(); n; n = n->GetNext())
        roots += n->GetType() == wxXML_ELEMENT_NODE;
    if (roots != 1)
        std::abort();
    return 0;
}

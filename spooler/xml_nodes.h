#pragma once
// Small walks over the toolkit's XML nodes that the spooler's files share.

#include <wx/xml/xml.h>

namespace spooler::xmlnodes {

inline bool isElement(const wxXmlNode* n, const wxString& name)
{
    return n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name;
}

// The first child element of that name, or null.
inline const wxXmlNode* findChild(const wxXmlNode* parent, const wxString& name)
{
    for (const wxXmlNode* n = parent->GetChildren(); n; n = n->GetNext())
        if (isElement(n, name))
            return n;
    return nullptr;
}

// The text of the first child element of that name; empty when there is none.
inline wxString childText(const wxXmlNode* parent, const wxString& name)
{
    const wxXmlNode* n = findChild(parent, name);
    return n ? n->GetNodeContent() : wxString();
}

} // namespace spooler::xmlnodes

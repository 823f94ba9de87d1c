#pragma once
// What both plug-ins do with their stored attribute sets and with the
// "DriverAttributes" elements of documents and presets.
//
// A plug-in keeps its sets in insertion order; ids are not unique (a document
// read twice leaves two sets per id), lookups take the first set of an id.

#include "plugins/common/driver_plugin_base.h"

#include <wx/xml/xml.h>

#include <cstdint>
#include <list>
#include <unordered_map>

namespace trv::plugin {

// A plug-in's stored sets in insertion order, with an index of the first
// set of each id: a cut asks for the sets of every path (twice per path), and
// walking a list of ten thousand sets for each would cost seconds.
template <class Set>
class cAttributeSets {
public:
    const std::list<Set>& list() const { return m_sets; }

    // The first (oldest) set with that id; null when there is none.
    const Set* first(std::uint64_t id) const
    {
        const auto it = m_first.find(id);
        return it == m_first.end() ? nullptr : &*it->second;
    }

    // Appends a set; an older set of the id stays first.
    void append(const Set& set)
    {
        const auto it = m_sets.insert(m_sets.end(), set);
        m_first.emplace(set.id, it);
    }

    // Drops the first set of the new set's id, then appends the new set.
    void replaceFirst(const Set& set)
    {
        const auto found = m_first.find(set.id);
        if (found != m_first.end()) {
            auto next = m_sets.erase(found->second);
            while (next != m_sets.end() && next->id != set.id)
                ++next;
            if (next == m_sets.end())
                m_first.erase(found);
            else
                found->second = next;
        }
        append(set);
    }

    void clear()
    {
        m_sets.clear();
        m_first.clear();
    }

private:
    std::list<Set> m_sets;
    std::unordered_map<std::uint64_t, typename std::list<Set>::iterator> m_first;
};

// The first "DriverAttributes" element among the node and its following
// siblings; null when there is none (or the node is null).
inline wxXmlNode* firstDriverAttributes(wxXmlNode* node)
{
    for (; node; node = node->GetNext())
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == DRIVER_ATTRIBUTES_ELEMENT)
            return node;
    return nullptr;
}

// The element a document import stores: the first "DriverAttributes"
// element, when its "driver" attribute is the plug-in's name. Only the first
// element counts, whichever driver it names.
inline wxXmlNode* documentElementFor(wxXmlNode* node, const wxString& pluginName)
{
    wxXmlNode* element = firstDriverAttributes(node);
    if (!element || element->GetAttribute(wxS("driver"), wxString()) != pluginName)
        return nullptr;
    return element;
}

} // namespace trv::plugin

/*
 * Builds the sorted choice lists of makers and models by walking the driver definitions. The
 * manufacturer walk refuses each definition and so runs to the end, while the model walk accepts
 * the first definition of the wanted maker and reads on from the store left open there. Both drop
 * empty and repeated names before sorting.
 */
#include "device/driver_catalog.h"

#include "model/xml.h"

#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>

namespace trv {

namespace {

bool holdsIgnoringCase(const std::vector<wxString>& names, const wxString& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&name](const wxString& n) { return n.IsSameAs(name, false); });
}

void sortPlain(std::vector<wxString>& names)
{
    // Compares by character code, so "Zeta" sorts before "alpha".
    std::sort(names.begin(), names.end(), [](const wxString& a, const wxString& b) { return a.compare(b) < 0; });
}

} // namespace

std::vector<wxString> listManufacturers(const cDriverOwner* owner)
{
    wxLogNull quiet; // unreadable entries are skipped, not reported
    std::vector<wxString> names;
    xml store;
    forEachDriverDefinition(owner, store, [&] {
        const wxString name = definitionManufacturer(store);
        if (!name.empty() && !holdsIgnoringCase(names, name))
            names.push_back(name);
        return false;
    });
    sortPlain(names);
    return names;
}

std::vector<wxString> listModels(const cDriverOwner* owner, const wxString& manufacturer)
{
    wxLogNull quiet;
    std::vector<wxString> names;
    // An empty name would otherwise match a definition that has no Manufacturer.
    if (manufacturer.empty())
        return names;
    xml store;
    if (!forEachDriverDefinition(owner, store, [&] { return definitionManufacturer(store) == manufacturer; }))
        return names;
    // The store stands among the children of Driver.
    if (store.traverse("Models")) {
        for (wxXmlNode* node = store.getCurrentNode(); node; node = node->GetNext()) {
            if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "Plotter")
                continue;
            for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
                if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "Name")
                    continue;
                const wxString name = child->GetNodeContent();
                if (!name.empty() && !holdsIgnoringCase(names, name))
                    names.push_back(name);
                // Only the first Name element of a Plotter counts, even when it is empty.
                break;
            }
        }
    }
    // The walk ended with true and left the store open, so it is closed here.
    store.closeArchive();
    store.close();
    sortPlain(names);
    return names;
}

} // namespace trv

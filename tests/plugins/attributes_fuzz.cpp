// Fuzz target: "DriverAttributes" elements from documents and presets, as
// both plug-ins read them. The input is lines "name=value"; they become the
// attributes of one element (a line without "=" starts a second element,
// a sibling). Both plug-ins import it with and without an id, then export
// it and make every command text of it.

#include "plugins/roland/roland_plugin.h"
#include "plugins/summa/summa_plugin.h"

#include "tests/support/fuzz_init.h"

#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<wxXmlNode> parse(const std::string& input)
{
    auto first = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "DriverAttributes");
    wxXmlNode* current = first.get();
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            if (!line.empty()) {
                auto* next = new wxXmlNode(wxXML_ELEMENT_NODE, line == "other" ? "Other" : "DriverAttributes");
                current->SetNext(next);
                current = next;
            }
        } else {
            const wxString name = wxString::FromUTF8(line.substr(0, eq));
            if (!name.empty() && !current->HasAttribute(name))
                current->AddAttribute(name, wxString::FromUTF8(line.substr(eq + 1)));
        }
        start = end + 1;
    }
    return first;
}

void freeSiblings(std::unique_ptr<wxXmlNode>& first)
{
    wxXmlNode* n = first->GetNext();
    while (n) {
        wxXmlNode* next = n->GetNext();
        delete n;
        n = next;
    }
    first->SetNext(nullptr);
}

template <class Plugin>
void exercise(Plugin& plugin, wxXmlNode* node)
{
    plugin.init();
    plugin.importAttributesFromXML(node);
    plugin.importAttributesFromXML(node, 0);
    plugin.importAttributesFromXML(node, 1);
    for (unsigned long id : {0UL, 1UL}) {
        (void)plugin.getAttributesParameters(id);
        (void)plugin.hasPerforatedCut(id);
        delete plugin.exportAttributesAsXML(id);
    }
    delete plugin.exportAttributesAsXML();
    (void)plugin.getSetupParameters();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    trv::fuzz::initToolkit();
    static trv::RolandPlugin roland;
    static trv::SummaPlugin summa;
    if (size > 4096)
        return 0;
    auto node = parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* special : {"", "perforation overlap quality", "T-Series"}) {
        roland.setSpecialDriverParameter(special);
        summa.setSpecialDriverParameter(special);
        exercise(roland, node.get());
        exercise(summa, node.get());
    }
    freeSiblings(node);
    return 0;
}

#include "document/translations.h"

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/xml/xml.h>

#include <optional>

namespace trv {

namespace {

const wxXmlNode* findChildElement(const wxXmlNode* parent, const wxString& name)
{
    for (const wxXmlNode* n = parent ? parent->GetChildren() : nullptr; n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name)
            return n;
    return nullptr;
}

// The leading decimal number of the attribute, as the XML store reads ids
// ("12abc" is 12); nothing for a text without one.
std::optional<long long> leadingNumber(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    bool any = false;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        if (value > 1'000'000'000'000LL)
            return std::nullopt; // far past any list we could hold
        value = value * 10 + (text[i] - '0');
    }
    if (!any)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

wxString decodeTranslationText(const wxString& raw)
{
    if (raw.find('\\') == wxString::npos)
        return raw;
    wxString out;
    out.reserve(raw.length());
    for (size_t i = 0; i < raw.length(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.length()) {
            if (raw[i + 1] == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (raw[i + 1] == 't') {
                out += ' ';
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

bool readTranslations(wxInputStream& in, std::vector<wxString>& out)
{
    out.assign(1, wxString());

    wxXmlDocument doc;
    {
        wxLogNull quiet; // a broken file is reported by the result, not the log
        if (!doc.Load(in, wxS("UTF-8")) || !doc.GetRoot())
            return false;
    }
    const wxXmlNode* root = doc.GetRoot();
    if (root->GetName() != wxS("Language"))
        return false;
    const wxXmlNode* table = findChildElement(root, wxS("Translation"));
    if (!table)
        return false;

    // One pass over the elements: the run 1..N without gaps can never go
    // past the number of elements, so larger numbers are dropped.
    size_t count = 0;
    for (const wxXmlNode* n = table->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE)
            ++count;
    count += 1; // number 0 may be missing
    std::vector<const wxXmlNode*> byId(count, nullptr);
    for (const wxXmlNode* n = table->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString idText;
        if (!n->GetAttribute(wxS("id"), &idText))
            continue;
        const auto id = leadingNumber(idText);
        if (!id || *id < 0 || static_cast<unsigned long long>(*id) >= count)
            continue;
        if (!byId[static_cast<size_t>(*id)])
            byId[static_cast<size_t>(*id)] = n; // the first of equal numbers counts
    }

    if (byId[0])
        out[0] = decodeTranslationText(byId[0]->GetNodeContent());
    for (size_t id = 1; id < count && byId[id]; ++id)
        out.push_back(decodeTranslationText(byId[id]->GetNodeContent()));
    return true;
}

wxString englishFallbackText(long id)
{
    switch (id) {
    case 292: return wxS("The settings file cannot be used:");
    default: return wxString();
    }
}

} // namespace trv

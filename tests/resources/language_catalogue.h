#pragma once
// Reading the language files of the resource package for the tests: the raw
// bytes, the XML tree and the numbered texts in document order. Everything
// here reports problems as texts instead of failing, so that each test
// decides what it checks.

#include "tests/support/test_env.h"

#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace trv::test {

inline std::filesystem::path languageFolder()
{
    return sourceDir() / "resources" / "res" / "languages";
}

inline std::filesystem::path languageFile(const std::string& language)
{
    return languageFolder() / (language + ".xml");
}

inline std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


struct TextEntry {
    wxString idText;   // the "id" attribute as written (empty when missing)
    wxString content;  // the element's text content, undecoded
    int line = 0;      // line in the file, for messages
};

struct LanguageCatalogue {
    bool parsed = false;              // the file is well-formed XML
    wxString rootName;
    std::vector<wxString> childNames; // element children of the root, in order
    wxString languageName;
    wxString langCode;
    bool hasTranslation = false;
    std::vector<TextEntry> entries;   // element children of "Translation", in order
};

inline const wxXmlNode* firstChildElement(const wxXmlNode* parent, const wxString& name)
{
    for (const wxXmlNode* n = parent->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name)
            return n;
    return nullptr;
}

inline LanguageCatalogue loadCatalogue(const std::string& bytes)
{
    LanguageCatalogue cat;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxXmlDocument doc;
    if (!doc.Load(in, wxS("UTF-8")) || !doc.GetRoot())
        return cat;
    cat.parsed = true;
    const wxXmlNode* root = doc.GetRoot();
    cat.rootName = root->GetName();
    for (const wxXmlNode* n = root->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE)
            cat.childNames.push_back(n->GetName());
    if (const wxXmlNode* n = firstChildElement(root, wxS("LanguageName")))
        cat.languageName = n->GetNodeContent();
    if (const wxXmlNode* n = firstChildElement(root, wxS("LangCode")))
        cat.langCode = n->GetNodeContent();
    const wxXmlNode* table = firstChildElement(root, wxS("Translation"));
    cat.hasTranslation = table != nullptr;
    if (!table)
        return cat;
    for (const wxXmlNode* n = table->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        TextEntry e;
        n->GetAttribute(wxS("id"), &e.idText);
        e.content = n->GetNodeContent();
        e.line = n->GetLineNumber();
        cat.entries.push_back(e);
    }
    return cat;
}

inline LanguageCatalogue loadCatalogueFile(const std::string& language)
{
    return loadCatalogue(readBytes(languageFile(language)));
}

// A plain decimal text number: digits only, no sign, no blanks, no leading zero.
inline bool isPlainNumber(const wxString& s)
{
    if (s.empty() || s.length() > 9)
        return false;
    for (wxUniChar c : s)
        if (c < '0' || c > '9')
            return false;
    return s == wxS("0") || s[0] != '0';
}

// How many texts a program loads from the catalogue: entries 0..N where N + 1
// is the first number from 1 on that is missing.
inline std::size_t loadedTextCount(const LanguageCatalogue& cat)
{
    std::vector<bool> seen;
    for (const TextEntry& e : cat.entries) {
        if (!isPlainNumber(e.idText))
            continue;
        unsigned long id = 0;
        e.idText.ToULong(&id);
        if (id >= seen.size())
            seen.resize(id + 1, false);
        seen[id] = true;
    }
    std::size_t count = 1; // entry 0 always exists, empty when the file lacks it
    while (count < seen.size() && seen[count])
        ++count;
    return count;
}

} // namespace trv::test

#pragma once
// What the native-document and open tests share: a started document with
// every text number of the program, shapes to put into it, and a cutter
// plug-in that keeps one attribute set per path id.

#include "device/driver_plugin_base_list.h"
#include "tests/document/document_fixture.h"
#include "tests/support/stub_driver_plugin.h"

#include <wx/xml/xml.h>

#include <map>

namespace trv::test {

inline CMYK_color rgbColour(std::int64_t r, std::int64_t g, std::int64_t b)
{
    return CMYK_color(r, g, b, 0, true, false);
}

inline const CMYK_color kRed = rgbColour(255, 0, 0);
inline const CMYK_color kBlue = rgbColour(0, 0, 255);
inline const CMYK_color kGreen = rgbColour(0, 160, 0);

// A closed rectangle, counter-clockwise, filled.
inline cPath& addRectangle(tvList<cPath>& list, double x0, double y0, double x1, double y1, const CMYK_color& fill)
{
    list.emplace_back();
    cPath& p = list.back();
    p.moveTo(x0, y0);
    p.lineTo(x1, y0);
    p.lineTo(x1, y1);
    p.lineTo(x0, y1);
    p.lineTo(x0, y0);
    p.setFill(fill);
    p.calculateRange();
    return p;
}

// A plug-in with an attributes panel that keeps a "knife" value per path id,
// as the Roland and Summa plug-ins keep their sets.
class AttributePlugin : public StubDriverPlugin {
public:
    explicit AttributePlugin(const wxString& name) : StubDriverPlugin(name) {}
    std::map<unsigned long, wxString> sets;
    wxString special;
    int imports = 0;

    void init() override { sets.clear(); }
    bool hasAttributesPanel() override { return true; }
    void setSpecialDriverParameter(wxString parameter) override { special = parameter; }
    wxXmlNode* exportAttributesAsXML(unsigned long id) override
    {
        auto* e = new wxXmlNode(wxXML_ELEMENT_NODE, "DriverAttributes");
        e->AddAttribute("id", wxString::Format("%lu", id));
        const auto it = sets.find(id);
        e->AddAttribute("knife", it == sets.end() ? wxString("0") : it->second);
        return e;
    }
    void importAttributesFromXML(wxXmlNode* node, unsigned long id) override
    {
        ++imports;
        for (; node; node = node->GetNext()) {
            if (node->GetName() != "DriverAttributes")
                continue;
            if (node->GetAttribute("driver") == getName())
                sets[id] = node->GetAttribute("knife", "0");
            return;
        }
    }
};

class NativeTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 620))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 620));
    }

    // A started document (selection, configuration, texts) without windows,
    // with no import actions and the scale not locked.
    cTrelvic& startedDoc()
    {
        writePackage();
        if (!std::filesystem::exists(configPath())) {
            std::string config = defaultConfig();
            config.replace(config.find("German"), 6, "English");
            writeConfig(config);
        }
        cTrelvic& d = makeDoc();
        EXPECT_TRUE(d.init(false));
        d.setImportFlag(0);
        d.setUseLockedScale(false);
        return d;
    }

    // Names the configured cutter's plug-in "Roland" with the special
    // parameter "SP".
    void configureCutter(cTrelvic& d)
    {
        xml store;
        store.open(wxString::FromUTF8(configPath().string()));
        store.traverse("Config");
        store.set("Manufacturer", wxString("Roland"));
        store.set("PlotterName", wxString("GX-24"));
        store.save(wxString::FromUTF8(configPath().string()));
        d.setDriverLookup([](const wxString&, const wxString&) {
            return cTrelvic::DriverNames{"Roland", "SP"};
        });
    }

    bool told(long textId) const
    {
        const wxString text = wxString::Format("E%ld", textId);
        for (const wxString& m : messages)
            if (m.StartsWith(text + "\n") || m == text)
                return true;
        return false;
    }
};

} // namespace trv::test

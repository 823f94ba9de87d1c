#pragma once
// What the main-frame tests share: the document fixture (a fresh HOME, a
// small res.pkg of our own, recorded messages) with texts up to the frame's
// own numbers, a driver package, and a document started with its frame.

#include "app/gui.h"
#include "device/com.h"
#include "tests/document/document_fixture.h"
#include "tests/support/question_recorder.h"

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/xml/xml.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace trv::test {

// Answers the plot-file question of a type-10 port with a fixed path (none:
// the user cancelled).
class FixedPlotFile : public Com::PlotFileChooser {
public:
    bool choosePlotFile(wxString& out) override
    {
        out = path;
        return !path.empty();
    }
    wxString path;
};

// The Config entries of config.xml by name (numbers as numbers, so that
// "12.30" and "12.3" count as one).
inline std::map<std::string, std::string> configEntries(const std::filesystem::path& file)
{
    std::map<std::string, std::string> out;
    wxXmlDocument xmlFile;
    if (!xmlFile.Load(wxString::FromUTF8(file.string())) || !xmlFile.GetRoot())
        return out;
    for (wxXmlNode* n = xmlFile.GetRoot()->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString value = n->GetNodeContent();
        double number = 0.0;
        if (value.ToCDouble(&number))
            value = wxString::FromCDouble(number, 9);
        out[n->GetName().utf8_string()] = value.utf8_string();
    }
    return out;
}

// Whether a dialog shown is one of that class.
template <class Dialog>
bool is(wxDialog& dialog)
{
    return dynamic_cast<Dialog*>(&dialog) != nullptr;
}

// Every entry of before as config.xml holds it now. Entries written where
// the file had none hold the values in effect and are not looked at.
// except: a key that may change (a counter of the dialog's own).
inline void expectEntriesKept(const std::map<std::string, std::string>& before, const std::filesystem::path& file,
                              const char* except = nullptr)
{
    const auto after = configEntries(file);
    for (const auto& [key, value] : before) {
        if (except && key == except)
            continue;
        const auto it = after.find(key);
        EXPECT_TRUE(it != after.end() && it->second == value)
            << key << ": " << value << " became " << (it == after.end() ? "<gone>" : it->second);
    }
}

class FrameTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        static bool png = [] {
            wxImage::AddHandler(new wxPNGHandler);
            return true;
        }();
        (void)png;
        // Texts "E<n>" and "D<n>"; the not-available texts carry the
        // command's name.
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml",
                           languageFile("English", "en_GB en_US", "E", 600,
                                        "<t id=\"601\">E601 %s</t><t id=\"602\">E602</t>"))
                      .add("languages/German.xml",
                           languageFile("German", "de_DE de_AT", "D", 600,
                                        "<t id=\"601\">D601 %s</t><t id=\"602\">D602</t>"));
    }

    void TearDown() override
    {
        // Frames left open by a failing test go before the documents do.
        for (wxWindow* w : wxTopLevelWindows)
            w->Destroy();
        wxTheApp->ProcessIdle();
        DocumentTest::TearDown();
    }

    // The English texts of SetUp, running on as "E<n>" up to last (the
    // numbers of a translation file run without gaps); before the frame
    // starts.
    void addEnglishTexts(int last)
    {
        std::string extra = "<t id=\"601\">E601 %s</t><t id=\"602\">E602</t>";
        for (int id = 603; id <= last; ++id)
            extra += "<t id=\"" + std::to_string(id) + "\">E" + std::to_string(id) + "</t>";
        package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 600, extra));
    }

    // A config.xml of the given elements (inside Config), language English.
    void writeConfigKeys(const std::string& elements)
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n<FirstTime>0</FirstTime>\n"
                    "<Language>English</Language>\n"
                    + elements + "</Config>\n");
    }

    // A drivers.pkg with one definition: manufacturer "Testa", model
    // "Testa T-720" (720 mm wide, 30 m long) and the given Config elements.
    void writeDriverPackage(const std::string& configElements)
    {
        const std::string definition =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Testa</Manufacturer><Config>"
            + configElements
            + "</Config><Commands><Tool_Up>PU</Tool_Up></Commands><Models><Plotter><Name>Testa T-720</Name>"
              "<MaxWidth>720</MaxWidth><MaxLength>30000</MaxLength></Plotter></Models></Driver>\n";
        ASSERT_TRUE(ZipBuilder().add("testa.xml", definition).write(resDir() / "drivers.pkg"));
    }

    // The staged drivers.pkg (the program's own driver definitions) as the
    // test's.
    void useStagedDrivers()
    {
        std::filesystem::create_directories(resDir());
        std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // A started document (config.xml as written before, or the defaults)
    // with its main frame; null when the start failed.
    cGui* startFrame()
    {
        writePackage();
        cTrelvic& doc = makeDoc();
        doc.setFrameFactory(&cGui::createMainFrame);
        if (!doc.init(!std::filesystem::exists(configPath())))
            return nullptr;
        return doc.getGui();
    }

    // The ids of a menu's entries in order; separators as wxID_SEPARATOR.
    static std::vector<int> itemIds(const wxMenu* menu)
    {
        std::vector<int> ids;
        for (const wxMenuItem* item : menu->GetMenuItems())
            ids.push_back(item->IsSeparator() ? wxID_SEPARATOR : item->GetId());
        return ids;
    }
};

} // namespace trv::test

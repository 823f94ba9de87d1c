#pragma once
// A plug-in's surroundings in a test: a fresh HOME, the main program's name
// (so the per-user folder is ~/.Trelvic2) and the host's config.xml written
// from key/value pairs.

#include "model/xml.h"
#include "tests/support/test_env.h"

#include <wx/app.h>
#include <wx/xml/xml.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {

using ConfigKeys = std::vector<std::pair<std::string, std::string>>;

template <class Plugin>
class PluginTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_oldName = wxAppConsole::GetInstance()->GetAppName();
        wxAppConsole::GetInstance()->SetAppName("Trelvic2");
        std::filesystem::create_directories(userDir());
        plugin = std::make_unique<Plugin>();
    }
    void TearDown() override
    {
        plugin.reset();
        wxAppConsole::GetInstance()->SetAppName(m_oldName);
        TempDirTest::TearDown();
    }

    std::filesystem::path userDir() const { return std::filesystem::path(xml::getUserDir().utf8_string()); }
    std::filesystem::path configPath() const { return userDir() / "config.xml"; }

    // config.xml holding these keys under "Config". The file's time is set a
    // few seconds back, as a file saved some time ago.
    void writeConfig(const ConfigKeys& keys)
    {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n";
        for (const auto& [k, v] : keys)
            s += "  <" + k + ">" + v + "</" + k + ">\n";
        s += "</Config>\n";
        writeFile(configPath(), s);
        ageConfig();
    }
    void ageConfig()
    {
        std::filesystem::last_write_time(configPath(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(5));
    }

    // The attributes of an element as "name=value" lines, in order.
    static std::vector<std::string> attributesOf(const wxXmlNode* node)
    {
        std::vector<std::string> out;
        for (const wxXmlAttribute* a = node ? node->GetAttributes() : nullptr; a; a = a->GetNext())
            out.push_back((a->GetName() + "=" + a->GetValue()).utf8_string());
        return out;
    }
    // A "DriverAttributes" element with these attributes.
    static std::unique_ptr<wxXmlNode> element(const ConfigKeys& attributes, const char* name = "DriverAttributes")
    {
        auto node = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, name);
        for (const auto& [k, v] : attributes)
            node->AddAttribute(wxString::FromUTF8(k), wxString::FromUTF8(v));
        return node;
    }

    // A stored set as the plug-in writes it into a document ("name=value"
    // lines, "id" first), read for path `id` as a document is read, and
    // written again as at the next save: the lines then written.
    std::vector<std::string> readAndWrittenAgain(const std::vector<std::string>& written, const char* driver,
                                                 unsigned long id)
    {
        auto node = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "DriverAttributes");
        node->AddAttribute("driver", driver);
        for (const std::string& line : written) {
            const std::size_t cut = line.find('=');
            node->AddAttribute(wxString::FromUTF8(line.substr(0, cut)), wxString::FromUTF8(line.substr(cut + 1)));
        }
        plugin->importAttributesFromXML(node.get(), id);
        std::unique_ptr<wxXmlNode> again(plugin->exportAttributesAsXML(id));
        return attributesOf(again.get());
    }
    // The lines with the value of attribute `name` replaced; empty when
    // there is no such attribute.
    static std::vector<std::string> withValue(std::vector<std::string> lines, const std::string& name,
                                              const std::string& value)
    {
        for (std::string& line : lines)
            if (line.compare(0, name.size() + 1, name + "=") == 0) {
                line = name + "=" + value;
                return lines;
            }
        return {};
    }

    std::unique_ptr<Plugin> plugin;

private:
    wxString m_oldName;
};

} // namespace trv::test

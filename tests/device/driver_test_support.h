#pragma once
// Shared pieces of the driver tests: an owner with its folders inside the
// test's temporary folder, definitions written as a tvdrivers folder, the
// user's settings, and a driver that writes to a plot file.

#include "device/com.h"
#include "device/driver.h"
#include "device/driver_owner.h"
#include "device/user_question.h"

#include "tests/support/test_env.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {

// Scripted answers; remembers what was asked.
class ScriptedQuestion : public cUserQuestion {
public:
    bool answer = true;
    std::vector<std::string> asked;
    std::vector<std::string> told;
    bool askYesNo(const wxString& message, const wxString& caption) override
    {
        asked.push_back((caption + "|" + message).ToStdString());
        return answer;
    }
    void showMessage(const wxString& message, const wxString&) override
    {
        told.push_back(message.ToStdString());
    }
};

class TestOwner : public cDriverOwner {
public:
    std::filesystem::path root;
    cUserQuestion* question = nullptr;
    const driverPluginBaseList* plugins = nullptr;

    wxString getUserDataDir() const override { return wxString((root / "user").string()); }
    wxString getResourceDir() const override { return wxString((root / "res").string()); }
    wxString getDesktopDir() const override { return wxString((root / "desktop").string()); }
    const driverPluginBaseList* getDriverPlugins() const override { return plugins; }
    cUserQuestion* getUserQuestion() override { return question; }
    // The user's texts by number; a number not given has no text.
    std::map<long, wxString> texts;
    wxString getText(long textId) const override
    {
        const auto it = texts.find(textId);
        return it == texts.end() ? wxString() : it->second;
    }
};

// Key/value pairs written as child elements, in order.
using Keys = std::vector<std::pair<std::string, std::string>>;

inline std::string elements(const Keys& keys)
{
    std::string s;
    for (const auto& [k, v] : keys)
        s += "<" + k + ">" + v + "</" + k + ">";
    return s;
}

// A definition document. models: ready <Plotter> elements.
inline std::string definitionXml(const std::string& manufacturer, const Keys& config,
                                 const Keys& commands, const std::string& models = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>" + manufacturer +
           "</Manufacturer><Config>" + elements(config) + "</Config><Commands>" +
           elements(commands) + "</Commands><Models>" + models + "</Models></Driver>\n";
}

inline std::string plotterXml(const std::string& name, const std::string& inner = {})
{
    return "<Plotter><Name>" + name + "</Name><MaxWidth>1200</MaxWidth><MaxLength>50000</MaxLength>" +
           inner + "</Plotter>";
}

// The definition most examples use: IN, PU, PD, VS, FS and ";".
inline Keys basicCommands()
{
    return {{"Initialise", "IN"}, {"Tool_Up", "PU"}, {"Tool_Down", "PD"},
            {"Velocity", "VS"},   {"Force", "FS"},   {"Terminator", ";"}};
}

class DriverTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        owner.root = dir();
        std::filesystem::create_directories(dir() / "user");
        std::filesystem::create_directories(dir() / "res");
        std::filesystem::create_directories(dir() / "desktop");
        owner.question = &question;
    }

    void addDefinition(const std::string& file, const std::string& xmlText)
    {
        std::filesystem::create_directories(dir() / "desktop" / "tvdrivers");
        writeFile(dir() / "desktop" / "tvdrivers" / file, xmlText);
    }

    // config.xml with the keys under its Config root.
    void writeConfig(const Keys& keys)
    {
        writeFile(dir() / "user" / "config.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" + elements(keys) + "</Config>\n");
    }

    void writePresets(const std::string& body)
    {
        writeFile(dir() / "user" / "cutter_presets.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>" + body + "</presets>\n");
    }

    // A driver for manufacturer "Test" (or another) writing to out.plt.
    std::unique_ptr<cDriver> makeDriver(const std::string& manufacturer = "Test",
                                        const std::string& model = {})
    {
        auto d = std::make_unique<cDriver>(&owner);
        d->loadDriver(manufacturer, model);
        d->getCom()->setDeviceType(Com::deviceFile);
        d->getCom()->setPlotFilePath(wxString(path("out.plt").string()));
        return d;
    }

    std::string output() { return readFile(path("out.plt")); }

    TestOwner owner;
    ScriptedQuestion question;
};

// The spaces of the examples as written in the documentation make them easy
// to read; the cutter receives none.
inline std::string noBlanks(std::string s)
{
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return out;
}

} // namespace trv::test

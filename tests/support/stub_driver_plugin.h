#pragma once
// A driver plug-in for tests that lives in the test program itself: every
// operation of the plug-in interface does nothing and answers empty, false or
// null, except the few a test sets.
//
//   StubDriverPlugin plugin("Roland", 0.01);    // name and resolution
//   plugin.commands = {{"Tool_Up", "U"}};      // getCommand answers these
//   plugin.canTellSize = true;                 // pollVinylSize answers
//   plugin.width = 610;                        // ... with this size
//   plugin.height = 25000;
//   list.Append(&plugin);
//
// pollVinylSize counts its calls in polls and keeps the last fromSpooler.

#include "plugins/common/driver_plugin_base.h"

#include <map>
#include <string>

namespace trv::test {

class StubDriverPlugin : public driverPluginBase {
public:
    explicit StubDriverPlugin(const wxString& name, double resolution = 0.025)
        : driverPluginBase(nullptr), m_name(name), m_res(resolution)
    {
    }

    std::map<std::string, std::string> commands;
    bool canTellSize = false;
    double width = 0;
    double height = 0;
    int polls = 0;
    bool askedFromSpooler = false;

    void init() override {}
    wxString getName() const override { return m_name; }
    wxString getAttributesTabName() const override { return {}; }
    wxString getSetupTabName() const override { return {}; }
    void setTool(int) override {}
    void setCropmarks(wxString) override {}
    void setMachine(wxString) override {}
    void setSpecialDriverParameter(wxString) override {}
    bool hasAttributesPanel() override { return false; }
    bool hasSetupPanel() override { return false; }
    bool hasPerforatedCut(unsigned long) override { return false; }
    wxString getCommand(wxString key) const override
    {
        auto it = commands.find(key.ToStdString());
        return it == commands.end() ? wxString() : wxString(it->second);
    }
    double getResolution() override { return m_res; }
    wxPanel* createSetupPanel(wxWindow*) override { return nullptr; }
    void destroySetupPanel() override {}
    wxString getSetupParameters() override { return {}; }
    void loadSetupConfig(void*) override {}
    void saveSetupConfig(void*) override {}
    wxPanel* createAttributesPanel(wxWindow*) override { return nullptr; }
    void destroyAttributesPanel() override {}
    wxXmlNode* exportAttributesAsXML() override { return nullptr; }
    wxXmlNode* exportAttributesAsXML(unsigned long) override { return nullptr; }
    void importAttributesFromXML(wxXmlNode*) override {}
    void importAttributesFromXML(wxXmlNode*, unsigned long) override {}
    void loadAttributesConfig() override {}
    void saveAttributesConfig() override {}
    void useAttributesDialog(bool) override {}
    wxString getAttributesParameters(unsigned long) override { return {}; }
    void connectEventHandler(wxEvtHandler*) override {}
    void loadAttributesSetting(unsigned long) override {}
    void saveAttributesSetting(unsigned long) override {}
    void setSpoolerDevice(wxString) override {}
    bool pollVinylSize(double& w, double& h, bool fromSpooler) override
    {
        ++polls;
        askedFromSpooler = fromSpooler;
        w = width;
        h = height;
        return canTellSize;
    }

private:
    wxString m_name;
    double m_res;
};

} // namespace trv::test

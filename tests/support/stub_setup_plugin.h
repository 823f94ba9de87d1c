#pragma once
// A test plug-in with a setup page: StubDriverPlugin plus a setup panel (a
// plain panel, or none when createSetupPanel is to fail) and one setup key,
// "<name>_Speed", that loadSetupConfig reads and saveSetupConfig writes at
// the host's store. It records where each load stood: the name of the
// element holding the keys, with its "name" attribute for a preset.
//
//   StubSetupPlugin plugin("StubSetup", "Cutter options");
//   plugin.speed = "42";                 // what the next save writes
//   list.Append(&plugin);
//   ... plugin.loads.back() == "Config" or "preset:Shop" ...
//
// Needs the toolkit's core library (the panel).

#include "model/xml.h"
#include "tests/support/stub_driver_plugin.h"

#include <wx/panel.h>
#include <wx/xml/xml.h>

#include <string>
#include <vector>

namespace trv::test {

class StubSetupPlugin : public StubDriverPlugin {
public:
    StubSetupPlugin(const wxString& name, const wxString& tabName) : StubDriverPlugin(name), m_tab(tabName) {}

    bool offersPanel = true;  // hasSetupPanel
    bool panelFails = false;  // createSetupPanel gives null
    wxString speed = "10";    // the setup value: loaded into, saved from
    std::vector<std::string> loads;
    int saves = 0;
    int panelsMade = 0;

    wxString getSetupTabName() const override { return m_tab; }
    bool hasSetupPanel() override { return offersPanel; }
    wxPanel* createSetupPanel(wxWindow* parent) override
    {
        ++panelsMade;
        return panelFails ? nullptr : new wxPanel(parent);
    }
    void loadSetupConfig(void* hostStore) override
    {
        auto& store = *static_cast<xml*>(hostStore);
        wxXmlNode* holder = store.getCurrentNode() ? store.getCurrentNode()->GetParent() : nullptr;
        std::string where = holder ? holder->GetName().utf8_string() : "<none>";
        if (holder && holder->HasAttribute("name"))
            where += ":" + xml::decodeHTML(holder->GetAttribute("name")).utf8_string();
        loads.push_back(where);
        store.get(getName() + "_Speed", speed);
    }
    void saveSetupConfig(void* hostStore) override
    {
        ++saves;
        static_cast<xml*>(hostStore)->set(getName() + "_Speed", speed);
    }

private:
    wxString m_tab;
};

} // namespace trv::test

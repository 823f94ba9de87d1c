// A cutter-driver plug-in for the host tests, built several times under
// different names (TRV_FAKE_NAME, TRV_FAKE_CLASS). Variants:
//   TRV_FAKE_NO_DELETE  exports no DeletePlugin (the host deletes the object);
//   TRV_FAKE_THROWS     its constructor throws (CreatePlugin answers null);
//   TRV_FAKE_MACRO_ENTRY  entry points made by TRV_DRIVER_PLUGIN_ENTRY_POINTS;
//   TRV_FAKE_NO_VINYL   cannot measure the vinyl (pollVinylSize answers false).
// A measurement traces the spooler device it was given and where it was asked
// from ("poll <device> spooler|direct"). While the file named by the
// environment variable TRV_FAKE_POLL_HOLD exists, a measurement waits (at
// most 30 s): a cutter that keeps a poll waiting, for as long as a test needs.

#include "plugins/common/driver_plugin_base.h"
#include "plugins/common/plugin_entry.h"
#include "tests/plugins/trace.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {
trv::test::LibraryLifetime g_lifetime(TRV_FAKE_NAME);
}

namespace trv {

class TRV_FAKE_CLASS : public driverPluginBase {
    wxDECLARE_DYNAMIC_CLASS(TRV_FAKE_CLASS);

public:
    TRV_FAKE_CLASS() : driverPluginBase(nullptr)
    {
#ifdef TRV_FAKE_THROWS
        throw std::runtime_error("no cutter here");
#endif
        test::trace("create", TRV_FAKE_NAME);
    }
    ~TRV_FAKE_CLASS() override { test::trace("destroy", TRV_FAKE_NAME); }

    void init() override { m_inits++; }
    wxString getName() const override { return TRV_FAKE_NAME; }
    wxString getAttributesTabName() const override { return "Attributes"; }
    wxString getSetupTabName() const override { return "Setup"; }
    void setTool(int) override {}
    void setCropmarks(wxString) override {}
    void setMachine(wxString) override {}
    void setSpecialDriverParameter(wxString) override {}
    bool hasAttributesPanel() override { return false; }
    bool hasSetupPanel() override { return false; }
    bool hasPerforatedCut(unsigned long) override { return false; }
    // "Inits" tells the tests how often init reached this object.
    wxString getCommand(wxString key) const override
    {
        if (key == "Terminator")
            return ";";
        if (key == "Inits")
            return wxString::Format("%d", m_inits);
        return wxString();
    }
    double getResolution() override { return 0.025; }
    wxPanel* createSetupPanel(wxWindow*) override { return nullptr; }
    void destroySetupPanel() override {}
    wxString getSetupParameters() override { return wxString("@") + TRV_FAKE_NAME; }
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
    wxString getAttributesParameters(unsigned long id) override
    {
        return wxString::Format("%s%lu;", TRV_FAKE_NAME, id);
    }
    void connectEventHandler(wxEvtHandler*) override {}
    void loadAttributesSetting(unsigned long) override {}
    void saveAttributesSetting(unsigned long) override {}
    void setSpoolerDevice(wxString name) override { m_spoolerDevice = name; }
    bool pollVinylSize(double& width, double& height, bool fromSpooler) override
    {
        test::trace("poll", (m_spoolerDevice + (fromSpooler ? " spooler" : " direct")).utf8_str());
        if (const char* hold = std::getenv("TRV_FAKE_POLL_HOLD"); hold && *hold) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            std::error_code ignored;
            while (std::filesystem::exists(hold, ignored) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
#ifdef TRV_FAKE_NO_VINYL
        (void)width;
        (void)height;
        return false;
#else
        width = 610.0;
        height = 5000.0;
        return true;
#endif
    }

private:
    int m_inits = 0;
    wxString m_spoolerDevice;
};

TRV_IMPLEMENT_DRIVER_PLUGIN_CLASS(TRV_FAKE_CLASS)

} // namespace trv

#ifdef TRV_FAKE_MACRO_ENTRY
TRV_DRIVER_PLUGIN_ENTRY_POINTS(trv::TRV_FAKE_CLASS)
#else
// Written out rather than with TRV_DRIVER_PLUGIN_ENTRY_POINTS so that the
// tests can see DeletePlugin being called; the bodies are the macro's.
extern "C" TRV_PLUGIN_EXPORT trv::driverPluginBase* CreatePlugin()
{
    return trv::detail::createPlugin<trv::TRV_FAKE_CLASS>();
}

#ifndef TRV_FAKE_NO_DELETE
extern "C" TRV_PLUGIN_EXPORT void DeletePlugin(trv::driverPluginBase* plugin)
{
    trv::test::trace("DeletePlugin", plugin ? TRV_FAKE_NAME : "null");
    delete plugin;
}
#endif
#endif

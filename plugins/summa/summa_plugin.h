#pragma once
// trv::SummaPlugin: the cutter-driver plug-in for Summa cutters that speak
// DMPL or HP-GL/2 and take Summa's "SET" setup commands (library
// summa_cutter).
//
// It hands the host's driver the commands and resolution of the user's
// machine setup (emulation and DMPL addressing), sends the "SET" block of that
// setup and of the job's attribute set ahead of every job, and keeps per-path
// attribute sets (tool, speed, pressure, FlexCut, panelling, pouncing gap,
// blade offset, machine user configurations) that travel in documents and
// presets as "DriverAttributes" elements.
//
// The machine setup is kept only in the host's configuration (config.xml, or
// the host's open store handed to loadSetupConfig/saveSetupConfig) and in the
// setup panel while it exists: every use reads it afresh (through a cache
// that follows the file).
//
// Lengths in millimetres, speeds in mm/s. Main thread only.

#include "plugins/common/driver_plugin_base.h"
#include "plugins/common/attribute_sets.h"
#include "plugins/common/host_config.h"
#include "widgets/shown_numbers.h"

#include <cstdint>
#include <list>
#include <memory>

class WXDLLIMPEXP_FWD_CORE wxCommandEvent;
class WXDLLIMPEXP_FWD_CORE wxSpinEvent;

namespace trv {

class cGuiHelper;

class SummaPlugin : public driverPluginBase {
    wxDECLARE_DYNAMIC_CLASS(SummaPlugin);

public:
    // The machine setup; the integer fields hold the index of their panel
    // choice.
    struct _setupparameters {
        bool usesoftware = false;
        int emulation = 0;   // 0 Auto, 1 DMPL, 2 HPGL/2
        int dmpl = 3;        // 0 0.001 inch, 1 0.005 inch, 2 0.1 mm, 3 0.025 mm
        int toolcmd = 0;     // 0 Accept, 1 Ignore
        int autoload = 1;    // 0 Off, 1 On, 2 Ask
        int mediasense = 2;  // 0 Off, 1 On, 2 Front off
        int rollup = 0;      // 0 Off, 1 End of job, 2 End of panel
        int sorting = 0;     // 0 Off, 1 On, 2 Start point
        int quality = 1;     // quality tuning: 0 Off, 1 On
        int smoothing = 1;   // 0 Off, 1 On
        int longvectors = 0; // 0 Automatic, 1 Normal
        double concatenation = 0.0; // mm
        double overcut = 1.0;       // mm

        // The setup block (ESC ";@:SET ... END."); empty without usesoftware.
        wxString getCommandParameters() const;
        // The language the commands speak: the DMPL set, unless the software
        // settings are used with an emulation other than Auto and DMPL.
        bool speaksHpgl() const;
        // The DMPL step in use: Auto and DMPL follow the addressing when the
        // software settings are used; otherwise 0.025 mm (index 3).
        int step() const;
        // Reads the thirteen keys ("<prefix>_setup...") from a store
        // positioned at the configuration element; missing keys keep their
        // values.
        void read(xml& store, const wxString& prefix);
        void write(xml& store, const wxString& prefix) const;
    };

    // The cutter's range of the set's values, as the panel offers them:
    // whatever a file holds, the commands stay within it.
    static constexpr int kMaxPressure = 600;   // grams
    static constexpr int kMaxSpeed = 1400;     // mm/s
    static constexpr int kMaxFlexSpeed = 1000; // mm/s; 0 automatic

    // One attribute set: the job's (id 0) or one path's.
    struct _settings {
        std::uint64_t id = 0;
        bool usesoftware = false;
        int tool = 0;
        wxString specialdriverparameter;
        std::int64_t speed = 800; // mm/s
        std::int64_t pressure = 50;
        int flexcut = 0; // 0 off, 1 fast, 2 accurate
        std::int64_t flexfullpressure = 70;
        double flexcutlength = 3.6; // mm
        std::int64_t flexpressure = 30;
        double flexlength = 0.475; // mm
        std::int64_t flexspeed = 0; // 0 automatic
        int configuser = 0;         // 0 not used, 1..8 the machine's user configuration
        double pouncegap = 1.0;     // mm
        double bladeoffset = 0.43;  // mm
        int turbocut = 1;           // 0 quality, else speed
        int opticut = 0;
        int panelling = 0;
        double panellingsize = 500.0; // mm
        int panelreplot = 0;

        // The tool, pressure and speed text for the emulation and the DMPL
        // step in use (see _setupparameters::step); empty without
        // usesoftware or with a user configuration.
        wxString getAttributeParameters(bool hpgl, int step) const;
        // The "SET" block of the machine features; empty without usesoftware.
        wxString getCommandParameters() const;
        // A new element with all 20 attributes, "id" first; the caller owns it.
        wxXmlNode* exportToXML() const;
    };

    SummaPlugin();
    explicit SummaPlugin(wxEvtHandler* hostHandler);
    ~SummaPlugin() override;

    // --- the plug-in interface (see driver_plugin_base.h) ---
    void init() override;
    wxString getName() const override;
    wxString getAttributesTabName() const override;
    wxString getSetupTabName() const override;
    void setTool(int tool) override;
    void setCropmarks(wxString) override;
    void setMachine(wxString machine) override;
    void setSpecialDriverParameter(wxString special) override;
    bool hasAttributesPanel() override;
    bool hasSetupPanel() override;
    bool hasPerforatedCut(unsigned long id) override;
    wxString getCommand(wxString key) const override;
    double getResolution() override;
    wxPanel* createSetupPanel(wxWindow* parent) override;
    void destroySetupPanel() override;
    wxString getSetupParameters() override;
    void loadSetupConfig(void* hostStore) override;
    void saveSetupConfig(void* hostStore) override;
    wxPanel* createAttributesPanel(wxWindow* parent) override;
    void destroyAttributesPanel() override;
    wxXmlNode* exportAttributesAsXML() override;
    wxXmlNode* exportAttributesAsXML(unsigned long id) override;
    void importAttributesFromXML(wxXmlNode* node) override;
    void importAttributesFromXML(wxXmlNode* node, unsigned long id) override;
    void loadAttributesConfig() override;
    void saveAttributesConfig() override;
    void useAttributesDialog(bool pathAttributes) override;
    wxString getAttributesParameters(unsigned long id) override;
    void connectEventHandler(wxEvtHandler* handler) override;
    void loadAttributesSetting(unsigned long id) override;
    void saveAttributesSetting(unsigned long id) override;
    void setSpoolerDevice(wxString) override;
    bool pollVinylSize(double& width, double& height, bool fromSpooler) override;

    // "," or "." as the decimal mark, whatever the locale; 0 when the text is
    // no number or not finite.
    static double xmlGetDouble(const wxString& text);

    // The attributes panel <-> a record (see summa_panel.cpp). Without a
    // panel the record is not shown, and reading gives zeros.
    void updateAttributePanel(_settings& set);
    void getAttributePanelParameters(_settings& set);

    const std::list<_settings>& getSettingsList() const { return settingsList.list(); }

    // The setup and attribute defaults the host's config.xml holds now.
    struct HostValues {
        _setupparameters setup;     // the thirteen "<name>_setup..." keys
        _settings defaults;         // the eighteen attribute keys
        int fixedEmulation = 0;     // "Summa_setupemulation" (0 when missing)
        int fixedDmpl = 3;          // "Summa_setupdmpl" (the setup's default when missing)
        bool fixedUseSoftware = false; // "Summa_setupusesoftware"
    };
    const HostValues& hostValues() const;
    // The same within a job: as looked at less than a moment ago.
    const HostValues& recentHostValues() const;

private:
    static _settings readElement(wxXmlNode* element);
    static void addCommonAttributes(wxXmlNode* node, const _settings& set);
    static void readHostValues(xml& store, const wxString& prefix, HostValues& values);
    static void readAttributeKeys(xml& store, const wxString& prefix, _settings& set);

    // The setup panel <-> a machine setup (see summa_setup_panel.cpp).
    void showSetup(const _setupparameters& setup);
    void readSetupPanel(_setupparameters& setup);

    // A length field of a panel filled with mm, and read back: left alone it
    // gives mm whole, not as the display unit rounds it.
    void showLength(dialogs::ShownNumbers& shown, long id, double mm);
    double keptLength(const dialogs::ShownNumbers& shown, long id) const;

    bool panelHas(long id) const;
    void applyToolRule();
    void OnButtons(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnText(wxCommandEvent& event);

    plugin::cAttributeSets<_settings> settingsList;
    int tool = 0;
    bool attributesDialog = false;
    wxString machine;
    wxString specialParameter;
    std::unique_ptr<cGuiHelper> gui;
    wxEvtHandler* eventHandler = nullptr;
    wxPanel* attributesPanel = nullptr;
    wxPanel* setupPanel = nullptr;
    dialogs::ShownNumbers attributeLengths;
    dialogs::ShownNumbers setupLengths;
    mutable plugin::cHostConfigCache<HostValues, &SummaPlugin::readHostValues> m_hostConfig;
};

} // namespace trv

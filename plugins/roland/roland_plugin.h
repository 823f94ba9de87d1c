#pragma once
// trv::RolandPlugin: the cutter-driver plug-in for Roland cutters that speak
// CAMM-GL III behind a PJL job header (library roland_cutter).
//
// It hands the host's driver its command vocabulary and 40 units per
// millimetre, writes the PJL job header with the cut quality and overlap
// count, and keeps per-path perforation settings ("attribute sets") that
// travel in documents and presets as "DriverAttributes" elements and reach
// the cutter as perforation commands.
//
// Lengths in millimetres. The host's config.xml keys are the plug-in's name
// followed by a suffix ("Roland_overlap"). Words of the special parameter
// (case-sensitive, anywhere in the text) switch features on: "perforation",
// "overlap", "quality".
//
// Main thread only, as every plug-in (see driver_plugin_base.h).

#include "plugins/common/driver_plugin_base.h"
#include "plugins/common/attribute_sets.h"
#include "plugins/common/host_config.h"

#include <cstdint>
#include <list>
#include <memory>

class WXDLLIMPEXP_FWD_CORE wxCommandEvent;
class WXDLLIMPEXP_FWD_CORE wxSpinEvent;
class WXDLLIMPEXP_FWD_CORE wxScrollEvent;
class WXDLLIMPEXP_FWD_CORE wxKeyEvent;

namespace trv {

class cGuiHelper;
class UsbLib;

class RolandPlugin : public driverPluginBase {
    wxDECLARE_DYNAMIC_CLASS(RolandPlugin);

public:
    // The cutter's range of the perforation values, as the panel offers
    // them: whatever a file holds, the commands stay within it.
    static constexpr int kMaxPerforationSpeed = 105; // cm/s
    static constexpr int kMaxPressure = 600;         // grams

    // One attribute set: the perforation settings of one path (id = the
    // host's path id) or of the whole job (id 0).
    struct _settings {
        std::uint64_t id = 0;
        bool useperforation = false;
        std::int64_t overlap = -1;   // 0..10; -1 the machine's setting
        std::int64_t quality = -1;   // 0 normal, 1 heavy, 2 high speed; -1 the machine's
        std::int64_t perforationspeed = 50;
        std::int64_t perforationpressure = 120;
        double perforationlength = 4.0; // mm
        std::int64_t halfcutpressure = 60;
        double halfcutlength = 0.5;     // mm

        // The perforation commands of this set, with the job-wide speed
        // (configuration key "Roland_perforationspeed", 50 when missing),
        // speed and pressures bounded to the cutter's range; empty when
        // perforation is off.
        wxString getAttributeParameters(std::int64_t speed) const;
        // A new "DriverAttributes" element with all nine attributes, "id"
        // first; the caller owns it.
        wxXmlNode* exportToXML() const;
    };

    // The values the plug-in reads from the host's config.xml.
    struct HostValues {
        _settings defaults;             // the eight "<name>_..." keys
        std::int64_t commandSpeed = 50; // "Roland_perforationspeed"
        std::int64_t headerQuality = -1; // "<name>_quality", -1 when missing
        std::int64_t headerOverlap = -1; // "<name>_overlap", -1 when missing
    };

    // Connection settings of the media-size poll (the port object's meanings).
    struct PortSettings {
        bool useSpooling = false;
        bool useWindowsSetting = false;
        bool rotate90 = false; // the poll's results are exchanged
        int dtr = 1, dsr = 0, rts = 1, cts = 1;
        int baud = 9600;
        int parity = 0;
        int databits = 8;
        int stopbits = 1;
        int hardware = 1;
        int deviceType = 0; // 1 serial, 2 USB, 6 TCP
        int vendorId = 0, productId = 0;
        wxString portName, tcpIp, tcpPort; // keep their last values between polls
        bool found = false; // the configuration (or the spooler's device) was there
    };

    RolandPlugin();
    explicit RolandPlugin(wxEvtHandler* hostHandler);
    ~RolandPlugin() override;

    // --- the plug-in interface (see driver_plugin_base.h) ---
    void init() override;
    wxString getName() const override;
    wxString getAttributesTabName() const override;
    wxString getSetupTabName() const override;
    void setTool(int tool) override;
    void setCropmarks(wxString cropmarks) override;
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
    void loadSetupConfig(void*) override;
    void saveSetupConfig(void*) override;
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
    void setSpoolerDevice(wxString device) override;
    bool pollVinylSize(double& width, double& height, bool fromSpooler) override;

    // Text to number as documents hold them: decimal integers (the whole
    // text; 0 when it is none or does not fit), and decimals with "." or ","
    // whatever the locale (0 when none, or not finite).
    static int xmlGetInt(const wxString& text);
    static std::uint64_t xmlGetLong(const wxString& text);
    static double xmlGetDouble(const wxString& text);

    // The panel's controls <-> a record. Controls the panel lacks (or no
    // panel at all) leave the record's fields and are not written.
    void updateAttributePanel(_settings& set);
    void getAttributePanelParameters(_settings& set);

    // The stored sets, oldest first (for tests and the document's checks).
    const std::list<_settings>& getSettingsList() const { return settingsList.list(); }
    // Fills the poll's port settings: from the host's config.xml ("Config"),
    // or from the spooler's device named by setSpoolerDevice in
    // ~/.Trelvic_Spooler/config.xml.
    void loadConfig(bool fromSpooler);
    const PortSettings& getPortSettings() const { return portSettings; }
    // The USB calls of the poll: null (the default) for the system's
    // library; a test hands in a fake device.
    void setUsbLibrary(UsbLib* usb) { usbLibrary = usb; }

    // What the plug-in reads from the host's config.xml now.
    const HostValues& hostValues();
    // The same within a job: as looked at less than a moment ago.
    const HostValues& recentHostValues();

private:
    bool hasWord(const wxChar* word) const;
    _settings readElement(wxXmlNode* element, std::uint64_t id) const;
    wxXmlNode* exportPanelColumn(const _settings& set) const;
    bool panelHas(long id) const;
    void OnButtons(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnText(wxCommandEvent& event);
    void OnSlider(wxScrollEvent& event);

    static void readHostValues(xml& store, const wxString& prefix, HostValues& values);

    PortSettings portSettings;
    UsbLib* usbLibrary = nullptr;
    plugin::cAttributeSets<_settings> settingsList;
    int tool = 0;
    bool attributesDialog = false;
    wxString spoolerDevice;
    wxString cropmarks;
    wxString machine;
    wxString specialParameter;
    std::unique_ptr<cGuiHelper> gui;
    wxEvtHandler* eventHandler = nullptr;
    wxPanel* attributesPanel = nullptr;
    wxPanel* setupPanel = nullptr;
    plugin::cHostConfigCache<HostValues, &RolandPlugin::readHostValues> m_hostConfig;
};

} // namespace trv

/*
 * Answers the host's questions about a Roland cutter: names, command texts, resolution, the job
 * header and the defaults from the host's configuration. The setters only store what the host
 * passes in, so they have to run before the methods that use it. The words found in the special
 * parameter decide which header lines, start command and panel controls apply. Configured values
 * are reached through a shared holder, and readHostValues translates the stored keys into its
 * record.
 */
#include "plugins/roland/roland_plugin.h"

#include "plugins/common/panel_support.h"
#include "plugins/common/plugin_entry.h"
#include "widgets/gui_helper.h"

#include <wx/intl.h>
#include <wx/panel.h>

namespace trv {

TRV_IMPLEMENT_DRIVER_PLUGIN_CLASS(RolandPlugin)

namespace {

const wxChar kEsc = 0x1B;
const wxChar kEtx = 0x03;

} // namespace

RolandPlugin::RolandPlugin() : RolandPlugin(nullptr) {}

RolandPlugin::RolandPlugin(wxEvtHandler* hostHandler)
    : driverPluginBase(hostHandler), gui(std::make_unique<cGuiHelper>())
{
}

// The panels belong to the host's windows and go with them.
RolandPlugin::~RolandPlugin() = default;

void RolandPlugin::init()
{
    // Drops the stored sets only; machine, tool, words and panels stay as they are.
    settingsList.clear();
}

wxString RolandPlugin::getName() const
{
    return wxGetTranslation("Roland");
}

wxString RolandPlugin::getAttributesTabName() const
{
    return wxGetTranslation("Driver settings");
}

wxString RolandPlugin::getSetupTabName() const
{
    return wxGetTranslation("Driver setup");
}

void RolandPlugin::setTool(int t)
{
    tool = t;
}

void RolandPlugin::setCropmarks(wxString text)
{
    cropmarks = text;
}

void RolandPlugin::setMachine(wxString text)
{
    machine = text;
}

void RolandPlugin::setSpecialDriverParameter(wxString text)
{
    specialParameter = text;
}

void RolandPlugin::setSpoolerDevice(wxString device)
{
    spoolerDevice = device;
}

void RolandPlugin::useAttributesDialog(bool pathAttributes)
{
    attributesDialog = pathAttributes;
}

void RolandPlugin::connectEventHandler(wxEvtHandler* handler)
{
    eventHandler = handler;
}

bool RolandPlugin::hasWord(const wxChar* word) const
{
    // A plain, case-sensitive search for a piece of text, so the word is also found inside a
    // longer one.
    return specialParameter.Find(word) != wxNOT_FOUND;
}

bool RolandPlugin::hasSetupPanel()
{
    return false;
}

wxString RolandPlugin::getCommand(wxString key) const
{
    // "!PE0" is the counterpart of the "!PE1" that a perforated set sends, and goes out only to
    // machines that have the word.
    if (key == "Initialise")
        return hasWord(wxS("perforation")) ? wxS("IN;!PE0") : wxS("IN");
    if (key == "Tool_Up")
        return wxS("PU");
    if (key == "Tool_Down")
        return wxS("PD");
    if (key == "PageFeed")
        return wxS("PU;!PG0");
    if (key == "Output_Hardclip")
        return wxS("OH");
    if (key == "Cutoff_Tool")
        return wxS("PU;EC;!PG");
    if (key == "Terminator")
        return wxS(";");
    // An unknown key gives an empty text, so the caller has nothing to send.
    return wxString();
}

double RolandPlugin::getResolution()
{
    return 0.025; // 40 units per millimetre
}

wxString RolandPlugin::getSetupParameters()
{
    const HostValues& values = hostValues();
    // A value of -1 means the machine's own setting and writes no header line. A machine without
    // the word gets -1 whatever is configured.
    const std::int64_t quality = hasWord(wxS("quality")) ? values.headerQuality : -1;
    const std::int64_t overlap = hasWord(wxS("overlap")) ? values.headerOverlap : -1;

    wxString header;
    // The PJL settings must come before the ENTER LANGUAGE line, because what follows that line
    // belongs to the cutter's command language. A quality of 2 adds "@PJL SET CUTQUALITY = 2;" in
    // between.
    header << kEsc << 'E' << kEsc << wxS("%-12345X@PJL RESET \n") << wxS("@PJL SET CAMMGL3 = !FS, ON \n");
    if (quality != -1)
        header << wxString::Format("@PJL SET CUTQUALITY = %lld; \n", static_cast<long long>(quality));
    if (overlap != -1)
        header << wxString::Format("@PJL SET OVERLAPCUT = %lld; \n", static_cast<long long>(overlap));
    // The text goes in unchanged between the settings and the ENTER line, so it has to bring its
    // own line ends.
    if (!cropmarks.empty())
        header << cropmarks;
    header << wxS("@PJL ENTER LANGUAGE = CAMMGL3 \n");
    header << wxS('\n') << kEtx << wxS(';');
    return header;
}

wxPanel* RolandPlugin::createSetupPanel(wxWindow* parent)
{
    setupPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    plugin::forgetOnDestroy(setupPanel, setupPanel, nullptr);
    return setupPanel;
}

void RolandPlugin::destroySetupPanel()
{
    plugin::destroyPanel(setupPanel);
    // The attributes panel reports through the same handler, so it falls silent too until
    // connectEventHandler is called again.
    eventHandler = nullptr;
}

void RolandPlugin::loadSetupConfig(void*) {}

void RolandPlugin::saveSetupConfig(void*) {}

const RolandPlugin::HostValues& RolandPlugin::hostValues()
{
    return m_hostConfig.get(getName());
}

const RolandPlugin::HostValues& RolandPlugin::recentHostValues()
{
    // The name is passed as a function, so the translation is looked up only if the holder asks
    // for it.
    return m_hostConfig.recent([this] { return getName(); });
}

void RolandPlugin::readHostValues(xml& store, const wxString& prefix, HostValues& values)
{
    _settings& d = values.defaults;
    long number = 0;
    // The store works with long, the record with 64 bits. The number starts as the field's present
    // value, so a read that leaves it alone keeps the default.
    const auto readLong = [&](const wxString& key, std::int64_t& field) {
        number = static_cast<long>(field);
        store.get(key, &number);
        field = number;
    };
    store.get(prefix + wxS("_useperforation"), &d.useperforation);
    readLong(prefix + wxS("_quality"), d.quality);
    readLong(prefix + wxS("_overlap"), d.overlap);
    readLong(prefix + wxS("_perforationspeed"), d.perforationspeed);
    readLong(prefix + wxS("_perforationpressure"), d.perforationpressure);
    store.get(prefix + wxS("_perforationlength"), &d.perforationlength);
    readLong(prefix + wxS("_halfcutpressure"), d.halfcutpressure);
    store.get(prefix + wxS("_halfcutlength"), &d.halfcutlength);
    // This key is fixed, while the others start with the prefix passed in. The command speed is
    // therefore found under the same name whatever prefix is used.
    readLong(wxS("Roland_perforationspeed"), values.commandSpeed);
    // Copied only after the reads above, so that the header gets the configured values and not the
    // record's defaults.
    values.headerQuality = d.quality;
    values.headerOverlap = d.overlap;
}

} // namespace trv

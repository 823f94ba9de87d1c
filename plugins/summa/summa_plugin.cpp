/*
 * Turns a stored machine setup into the commands, resolution and job header a host uses to drive a
 * Summa cutter. The setup is read from the host's configuration through a cache. It picks one of
 * two command sets, HP-GL/2 or DMPL, and in DMPL the addressing step too. getCommand() and
 * getResolution() make that choice through the same two helpers, speaksHpgl() and step(), so the
 * unit announced to the cutter and the unit the host scales by agree. The setup panel works on its
 * own copy of the setup, which reaches the store through saveSetupConfig().
 */
#include "plugins/summa/summa_plugin.h"

#include "plugins/common/attribute_sets.h"
#include "plugins/common/plugin_entry.h"
#include "plugins/common/plugin_numbers.h"
#include "widgets/gui_helper.h"

#include <wx/intl.h>

namespace trv {

// The wx dynamic class scheme creates objects through the default constructor, which here
// delegates with a null host handler.
TRV_IMPLEMENT_DRIVER_PLUGIN_CLASS(SummaPlugin)

namespace {

const wxChar kEsc = 0x1B;

// The text of a field's value in its list; nothing for a value outside it.
wxString listed(int value, std::initializer_list<const wxChar*> texts)
{
    // An index outside the list adds no text, so a bad stored value drops that one SET command and
    // leaves the rest of the block well formed. Testing for negatives and casting the size to int
    // keeps the comparison signed.
    if (value < 0 || value >= static_cast<int>(texts.size()))
        return wxString();
    return texts.begin()[value];
}

// DMPL steps by addressing index: the Initialise and Output_Hardclip codes
// and the step's length in millimetres.
struct Step {
    const wxChar* code;
    double mm;
};
// The order is that of the dmpl field, and step() returns an index into it. Code and length must
// change together: index 1 is 0.005 inch, 0.005 * 25.4 = 0.127 mm. Initialise sends the code and
// getResolution() returns the length.
const Step kSteps[] = {{wxS("EC1"), 0.0254}, {wxS("EC5"), 0.127}, {wxS("ECM"), 0.1}, {wxS("ECN"), 0.025}};

} // namespace

// --- the machine setup ----------------------------------------------------------------

bool SummaPlugin::_setupparameters::speaksHpgl() const
{
    // Any emulation value other than 0 and 1 counts as HP-GL/2, even one outside the panel's
    // choices.
    return usesoftware && emulation != 0 && emulation != 1;
}

int SummaPlugin::_setupparameters::step() const
{
    // The result is a valid index into kSteps whatever the store holds: a dmpl of 5 gives 3, so
    // ECN and 0.025 mm.
    if (!usesoftware || dmpl < 0 || dmpl > 3)
        return 3;
    return dmpl;
}

wxString SummaPlugin::_setupparameters::getCommandParameters() const
{
    if (!usesoftware)
        return wxString();
    wxString block;
    // AUTO is sent whatever the emulation field holds; that field takes effect through
    // speaksHpgl() instead.
    block << kEsc << wxS(";@:") << wxS("SET EMULATION=AUTO.");
    // The texts in each list stand in the order of the field's index, so autoload 1 gives "SET
    // AUTOLOAD=ON.". Reordering a list would change the meaning of stored setups.
    block << listed(toolcmd, {wxS("SET TOOL_COMMANDS=ACCEPT."), wxS("SET TOOL_COMMANDS=IGNORE.")});
    block << listed(autoload, {wxS("SET AUTOLOAD=OFF."), wxS("SET AUTOLOAD=ON."), wxS("SET AUTOLOAD=ASK.")});
    block << listed(mediasense,
                    {wxS("SET MEDIA_SENSE=OFF."), wxS("SET MEDIA_SENSE=ON."), wxS("SET MEDIA_SENSE=FRONT_OFF.")});
    block << listed(rollup, {wxS("SET ROLL_UP=OFF."), wxS("SET ROLL_UP=END_OF_JOB."), wxS("SET ROLL_UP=END_OF_PANEL.")});
    block << listed(sorting, {wxS("SET SORTING_ENABLE=OFF."), wxS("SET SORTING_ENABLE=ON."),
                              wxS("SET SORTING_ENABLE=START_POINT.")});
    block << listed(quality, {wxS("SET QUALITY_TUNING=OFF."), wxS("SET QUALITY_TUNING=ON.")});
    block << listed(smoothing, {wxS("SET SMOOTHING=OFF."), wxS("SET SMOOTHING=ON.")});
    block << listed(longvectors, {wxS("SET VEL_LONG_VECTOR=AUTOMATIC."), wxS("SET VEL_LONG_VECTOR=NORMAL.")});
    // Tenths of a millimetre.
    block << wxString::Format("SET CONCATENATION=%ld.", plugin::roundedHalfAway<long>(concatenation * 10.0));
    // The default overcut of 1.0 mm is sent as 10.
    block << wxString::Format("SET OVERCUT=%ld.", plugin::roundedHalfAway<long>(overcut * 10.0));
    block << wxS("END.");
    return block;
}

// Values are taken as stored, with no range check here; step() and listed() deal with odd ones
// when the setup is used.
void SummaPlugin::_setupparameters::read(xml& store, const wxString& prefix)
{
    store.get(prefix + wxS("_setupusesoftware"), &usesoftware);
    store.get(prefix + wxS("_setupemulation"), &emulation);
    store.get(prefix + wxS("_setupdmpl"), &dmpl);
    store.get(prefix + wxS("_setuptoolcmd"), &toolcmd);
    store.get(prefix + wxS("_setupautoload"), &autoload);
    store.get(prefix + wxS("_setupmediasense"), &mediasense);
    store.get(prefix + wxS("_setuprollup"), &rollup);
    store.get(prefix + wxS("_setupsorting"), &sorting);
    store.get(prefix + wxS("_setupquality"), &quality);
    store.get(prefix + wxS("_setupsmoothing"), &smoothing);
    store.get(prefix + wxS("_setuplongvectors"), &longvectors);
    store.get(prefix + wxS("_setupconcatenation"), &concatenation);
    store.get(prefix + wxS("_setupovercut"), &overcut);
}

// The key names must match those in read(), or a saved setting would come back as its default.
void SummaPlugin::_setupparameters::write(xml& store, const wxString& prefix) const
{
    store.set(prefix + wxS("_setupusesoftware"), usesoftware);
    store.set(prefix + wxS("_setupemulation"), emulation);
    store.set(prefix + wxS("_setupdmpl"), dmpl);
    store.set(prefix + wxS("_setuptoolcmd"), toolcmd);
    store.set(prefix + wxS("_setupautoload"), autoload);
    store.set(prefix + wxS("_setupmediasense"), mediasense);
    store.set(prefix + wxS("_setuprollup"), rollup);
    store.set(prefix + wxS("_setupsorting"), sorting);
    store.set(prefix + wxS("_setupquality"), quality);
    store.set(prefix + wxS("_setupsmoothing"), smoothing);
    store.set(prefix + wxS("_setuplongvectors"), longvectors);
    store.set(prefix + wxS("_setupconcatenation"), concatenation);
    store.set(prefix + wxS("_setupovercut"), overcut);
}

// --- the object ---------------------------------------------------------------------------

SummaPlugin::SummaPlugin() : SummaPlugin(nullptr) {}

SummaPlugin::SummaPlugin(wxEvtHandler* hostHandler)
    : driverPluginBase(hostHandler), gui(std::make_unique<cGuiHelper>())
{
}

// The panels belong to the host's windows and go with them.
SummaPlugin::~SummaPlugin() = default;

void SummaPlugin::init()
{
    settingsList.clear();
}

// The result is also the prefix of the configuration keys, so a different text here makes the
// setup read and write other keys.
wxString SummaPlugin::getName() const
{
    return wxGetTranslation("Summa");
}

wxString SummaPlugin::getAttributesTabName() const
{
    return wxGetTranslation("Driver settings");
}

wxString SummaPlugin::getSetupTabName() const
{
    return wxGetTranslation("Driver setup");
}

void SummaPlugin::setTool(int t)
{
    tool = t;
}

// The crop mark text is ignored.
void SummaPlugin::setCropmarks(wxString) {}

void SummaPlugin::setMachine(wxString text)
{
    machine = text;
}

void SummaPlugin::setSpecialDriverParameter(wxString text)
{
    specialParameter = text;
}

bool SummaPlugin::hasAttributesPanel()
{
    return true;
}

bool SummaPlugin::hasSetupPanel()
{
    return true;
}

void SummaPlugin::useAttributesDialog(bool pathAttributes)
{
    attributesDialog = pathAttributes;
}

// The handler is kept as a plain pointer and is not deleted here, so it must outlive its use.
void SummaPlugin::connectEventHandler(wxEvtHandler* handler)
{
    eventHandler = handler;
}

void SummaPlugin::setSpoolerDevice(wxString) {}

// Reports no size and leaves both outputs untouched, so a caller must check the result before
// using them.
bool SummaPlugin::pollVinylSize(double&, double&, bool)
{
    return false;
}

const SummaPlugin::HostValues& SummaPlugin::hostValues() const
{
    return m_hostConfig.get(getName());
}

// The name is passed as a callable, so the translation lookup runs only if the cache asks for it.
const SummaPlugin::HostValues& SummaPlugin::recentHostValues() const
{
    return m_hostConfig.recent([this] { return getName(); });
}

void SummaPlugin::readHostValues(xml& store, const wxString& prefix, HostValues& values)
{
    values.setup.read(store, prefix);
    readAttributeKeys(store, prefix, values.defaults);
    // These three keys have a fixed prefix and are read whatever prefix was passed in. When
    // missing, they keep the initial values from HostValues.
    store.get(wxS("Summa_setupusesoftware"), &values.fixedUseSoftware);
    store.get(wxS("Summa_setupemulation"), &values.fixedEmulation);
    store.get(wxS("Summa_setupdmpl"), &values.fixedDmpl);
}

// --- commands and resolution ---------------------------------------------------------------

wxString SummaPlugin::getCommand(wxString key) const
{
    const _setupparameters& setup = hostValues().setup;
    // Both branches answer the same nine keys, so a new key needs an entry in each; an unknown key
    // gives an empty string.
    if (setup.speaksHpgl()) {
        if (key == "Initialise")
            return wxS("IN;PA");
        if (key == "AfterCutCmd" || key == "Tool_Up")
            return wxS("PU");
        if (key == "Tool_Down")
            return wxS("PD");
        if (key == "PageFeed")
            return wxS("FR");
        if (key == "Output_Hardclip")
            return wxS("OH");
        if (key == "Cutoff_Tool")
            return wxS("EC;PG");
        if (key == "Terminator")
            return wxS(";");
        if (key == "Emulation")
            return wxS("0");
        return wxString();
    }
    // DMPL. Auto follows the addressing as DMPL does (the resolution does too).
    const wxString code = kSteps[setup.step()].code;
    // With the default step, index 3, this gives ";:ECN A U".
    if (key == "Initialise")
        return wxS(";:") + code + wxS(" A U");
    if (key == "AfterCutCmd")
        return wxS("U e");
    if (key == "Tool_Up")
        return wxS("U");
    if (key == "Tool_Down")
        return wxS("D");
    if (key == "PageFeed")
        return wxS("U F0");
    if (key == "Output_Hardclip")
        return wxS(";: ") + code + wxS(" ER");
    if (key == "Cutoff_Tool")
        return wxS(";:c");
    if (key == "Terminator")
        return wxS(" ");
    if (key == "Emulation")
        return wxS("1");
    return wxString();
}

double SummaPlugin::getResolution()
{
    const _setupparameters& setup = hostValues().setup;
    // 0.025 mm is the HP-GL plotter unit, 1/40 mm; the DMPL addressing has no effect in this mode.
    if (setup.speaksHpgl())
        return 0.025;
    return kSteps[setup.step()].mm;
}

// --- job header ----------------------------------------------------------------------------------

wxString SummaPlugin::getSetupParameters()
{
    // The machine's block goes first and the job's set, id 0, follows it. Without such a set the
    // header is the machine block alone, which may be empty.
    wxString header = hostValues().setup.getCommandParameters();
    if (const _settings* job = settingsList.first(0))
        header << job->getCommandParameters();
    return header;
}

void SummaPlugin::loadSetupConfig(void* hostStore)
{
    // Starts from the defaults, so a null store, or keys missing from it, show default values in
    // the panel.
    _setupparameters setup;
    if (hostStore)
        setup.read(*static_cast<xml*>(hostStore), getName());
    showSetup(setup);
}

void SummaPlugin::saveSetupConfig(void* hostStore)
{
    // Without the setup panel there is nothing the user set: the host's
    // machine setup stays as it is.
    if (!setupPanel || !hostStore)
        return;
    // All thirteen keys are written from this fresh record, so a field that readSetupPanel() does
    // not fill would be stored as its default.
    _setupparameters setup;
    readSetupPanel(setup);
    setup.write(*static_cast<xml*>(hostStore), getName());
}

} // namespace trv

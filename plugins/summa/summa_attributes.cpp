// Summa attribute sets: the stored list, the tool/pressure/speed text, the
// "SET" block of the machine features, the "DriverAttributes" element and
// the defaults in the host's config.xml.

#include "plugins/summa/summa_plugin.h"

#include "plugins/common/attribute_sets.h"
#include "plugins/common/plugin_numbers.h"
#include "model/number_text.h"

#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>

namespace trv {

using plugin::decimal;

namespace {

// Moves attribute sets between the panel, the stored list, XML elements and the host's config.xml,
// and turns a set into cutter text. Calls that take an id work on settingsList, while the import
// and export without one work on the panel. getAttributesParameters answers from the list, so
// panel values count for it once saveAttributesSetting has stored them. A set carries the machine
// series beside its tool index, because the index cannot be read without it. Numbers are kept as
// they were read, and pressures and speeds are bounded when the command text is built.
const wxString kElement = DRIVER_ATTRIBUTES_ELEMENT;
const wxString kTSeries = wxS("T-Series");


// The tool number a set's tool index stands for; -1 for none.
int toolNumber(int tool, bool tSeries)
{
    // A position in these tables is the position in the panel's tool choice, so both must keep the
    // same order as toolItems. The pen is index 1 here and index 2 on a T-Series, and both give
    // tool number 2.
    static const int kOther[] = {0, 2, 3, 4};        // drag knife, pen, pouncer, extra pen
    static const int kTSeriesTools[] = {0, 8, 2, 3, 4}; // tangential, drag knife, pen, pouncer, (4)
    if (tSeries)
        return tool >= 0 && tool < 5 ? kTSeriesTools[tool] : -1;
    return tool >= 0 && tool < 4 ? kOther[tool] : -1;
}

// One divided by 25.4. It turns a speed held in mm/s into inch/s: 400 gives 15.75, which is
// written as 16.
constexpr double kInchPerMm = 0.03937007874015748;

} // namespace

// --- one set ------------------------------------------------------------------------

wxString SummaPlugin::_settings::getAttributeParameters(bool hpgl, int step) const
{
    // With a machine user configuration chosen, no tool, pressure or speed is written;
    // getCommandParameters then recalls that configuration instead.
    if (!usesoftware || configuser != 0)
        return wxString();
    // Tool 0 without flex cut, pressure 120 and speed 400, both within their limits, give
    // "SP0;FS120;VS40;" in HPGL and "P0 BP120 V40 " otherwise at step 2 or above.
    const wxString prefix = hpgl ? wxS("SP") : wxS("P");
    const wxString end = hpgl ? wxS(";") : wxS(" ");
    wxString text;
    // Flex cut takes the place of the tool: fast (1) selects 5 and accurate (2) selects 6,
    // whatever the tool index says. A flexcut value other than 0, 1 or 2 writes no tool selection
    // at all.
    if (flexcut == 1)
        text << prefix << '5' << end;
    else if (flexcut == 2)
        text << prefix << '6' << end;
    else if (flexcut == 0) {
        const int number = toolNumber(tool, specialdriverparameter == kTSeries);
        // An index outside the table leaves out the tool selection, but pressure and speed still
        // follow.
        if (number >= 0)
            text << prefix << decimal(number) << end;
    }
    // A settings file or a tool preset may hold any number: the cutter gets
    // one it takes.
    const std::int64_t cutterPressure = std::clamp<std::int64_t>(pressure, 0, kMaxPressure);
    const std::int64_t cutterSpeed = std::clamp<std::int64_t>(speed, 0, kMaxSpeed);
    if (hpgl) {
        text << wxS("FS") << decimal(cutterPressure) << end;
        // The integer division drops the rest, so a speed of 455 is written as 45.
        text << wxS("VS") << decimal(cutterSpeed / 10) << end;
    } else {
        text << wxS("BP") << decimal(cutterPressure) << ' ';
        // 0.1 mm and 0.025 mm steps: cm/s; the inch steps: inch/s.
        if (step >= 2)
            text << 'V' << decimal(cutterSpeed / 10) << ' ';
        else
            text << 'V'
                 << decimal(plugin::roundedHalfAway<std::int64_t>(static_cast<double>(cutterSpeed) * kInchPerMm))
                 << ' ';
    }
    return text;
}

wxString SummaPlugin::_settings::getCommandParameters() const
{
    if (!usesoftware)
        return wxString();
    wxString block;
    // The block opens with the escape character; each setting ends in a full stop and "END."
    // closes the block on both ways out.
    block << wxChar(27) << wxS(";@:");
    // A user configuration stands alone: 3 gives "SET CONFIGUSER=3.RESTORE NVRAM.END." and none of
    // the single settings below are added to it.
    if (configuser != 0) {
        block << wxString::Format("SET CONFIGUSER=%d.RESTORE NVRAM.", configuser) << wxS("END.");
        return block;
    }
    const bool tSeries = specialdriverparameter == kTSeries;
    // The gap is sent in steps of 1/40 mm, so 1.25 mm becomes 50. The two flex lengths below use
    // the same step.
    block << wxString::Format("SET POUNC_GAP=%ld.", plugin::roundedHalfAway<long>(pouncegap * 40.0));
    // The drag knife is index 1 on a T-Series and 0 elsewhere. Its offset goes out in hundredths
    // of a millimetre, 0.45 mm as 45, and is left out for other tools.
    if (tool == (tSeries ? 1 : 0))
        block << wxString::Format("SET DRAG_OFFSET=%ld.", plugin::roundedHalfAway<long>(bladeoffset * 100.0));
    block << (turbocut != 0 ? wxS("SET TURBOCUT=SPEED.") : wxS("SET TURBOCUT=QUALITY."));
    block << (opticut != 0 ? wxS("SET OPTICUT=ON.") : wxS("SET OPTICUT=OFF."));
    if (panelling != 0) {
        block << wxS("SET PANELLING=ON.");
        // The panel size is held in millimetres and sent in centimetres: 1250 becomes 125.
        block << wxString::Format("SET PANELLING_SIZE=%ld.", plugin::roundedHalfAway<long>(panellingsize / 10.0));
        block << wxString::Format("SET PANEL_REPLOT=%d.", panelreplot);
    } else {
        block << wxS("SET PANELLING=OFF.");
    }
    if (flexcut == 1 || flexcut == 2) {
        block << wxS("SET FULL_PRESSURE=") << decimal(std::clamp<std::int64_t>(flexfullpressure, 0, kMaxPressure))
              << '.';
        block << wxS("SET FLEX_PRESSURE=") << decimal(std::clamp<std::int64_t>(flexpressure, 0, kMaxPressure))
              << '.';
        block << wxString::Format("SET CUT_LENGTH=%ld.", plugin::roundedHalfAway<long>(flexcutlength * 40.0));
        block << wxString::Format("SET FLEX_LENGTH=%ld.", plugin::roundedHalfAway<long>(flexlength * 40.0));
        // Zero stands for the panel's "Auto" item, so it must be tested before the clamp and not
        // be sent as a number.
        if (flexspeed != 0)
            block << wxS("SET FLEX_VELOCITY=") << decimal(std::clamp<std::int64_t>(flexspeed, 0, kMaxFlexSpeed))
                  << '.';
        else
            block << wxS("SET FLEX_VELOCITY=AUTO.");
    }
    block << wxS("END.");
    return block;
}

// Every attribute but "id" and "specialdriverparameter", in the file's order,
// appended after whatever the node holds.
void SummaPlugin::addCommonAttributes(wxXmlNode* node, const _settings& set)
{
    // AddAttribute appends, so newElement has to run first for its attributes to lead the element.
    // The values are written as held, without the bounds that the command text applies.
    const auto add = [node](const wxChar* name, const wxString& value) { node->AddAttribute(name, value); };
    add(wxS("speed"), decimal(set.speed));
    add(wxS("pressure"), decimal(set.pressure));
    add(wxS("flexcut"), decimal(set.flexcut));
    add(wxS("flexfullpressure"), decimal(set.flexfullpressure));
    add(wxS("flexcutlength"), documentNumber(set.flexcutlength));
    add(wxS("flexpressure"), decimal(set.flexpressure));
    add(wxS("flexlength"), documentNumber(set.flexlength));
    add(wxS("flexspeed"), decimal(set.flexspeed));
    add(wxS("configuser"), decimal(set.configuser));
    add(wxS("pouncegap"), documentNumber(set.pouncegap));
    add(wxS("bladeoffset"), documentNumber(set.bladeoffset));
    add(wxS("turbocut"), decimal(set.turbocut));
    add(wxS("opticut"), decimal(set.opticut));
    add(wxS("panelling"), decimal(set.panelling));
    add(wxS("panellingsize"), documentNumber(set.panellingsize));
    add(wxS("panelreplot"), decimal(set.panelreplot));
}

namespace {

// A new element: "id" when asked, "usesoftware", "tool", and
// "specialdriverparameter" when asked.
wxXmlNode* newElement(const SummaPlugin::_settings& set, bool withId, bool withSpecial)
{
    // The node has no parent yet; whoever receives it must attach it to a document or delete it.
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, kElement);
    if (withId)
        node->AddAttribute(wxS("id"), wxString::Format("%llu", static_cast<unsigned long long>(set.id)));
    node->AddAttribute(wxS("usesoftware"), set.usesoftware ? wxS("1") : wxS("0"));
    node->AddAttribute(wxS("tool"), decimal(set.tool));
    // An element without the series is read by the import with an id as made for the cutter chosen
    // at that time.
    if (withSpecial)
        node->AddAttribute(wxS("specialdriverparameter"), set.specialdriverparameter);
    return node;
}

} // namespace

// Writes both id and series, so the tool index of the stored set can still be understood when
// another cutter is chosen later.
wxXmlNode* SummaPlugin::_settings::exportToXML() const
{
    wxXmlNode* node = newElement(*this, true, true);
    addCommonAttributes(node, *this);
    return node;
}

double SummaPlugin::xmlGetDouble(const wxString& text)
{
    return plugin::decimalWithEitherMark(text);
}

// --- the list -------------------------------------------------------------------------

bool SummaPlugin::hasPerforatedCut(unsigned long id)
{
    // The answer rests on flexcut alone; usesoftware is not asked. An unknown id gives false.
    const _settings* set = settingsList.first(id);
    return set && set->flexcut != 0;
}

wxString SummaPlugin::getAttributesParameters(unsigned long id)
{
    const _settings* set = settingsList.first(id);
    if (!set)
        return wxString();
    // The emulation and step that the commands use (fixed key names).
    const HostValues& values = recentHostValues();
    // The setup record carries just the three values that pick the dialect and step, which its own
    // speaksHpgl and step then work out.
    _setupparameters setup;
    setup.usesoftware = values.fixedUseSoftware;
    setup.emulation = values.fixedEmulation;
    setup.dmpl = values.fixedDmpl;
    return set->getAttributeParameters(setup.speaksHpgl(), setup.step());
}

// Each match is copied before it goes to the panel, because updateAttributePanel overwrites the
// series in the set it is given and the stored one must keep its own. An unknown id leaves the
// panel as it was.
void SummaPlugin::loadAttributesSetting(unsigned long id)
{
    // Every set of the id in turn, so the panel ends with the later one.
    for (_settings set : settingsList.list())
        if (set.id == id)
            updateAttributePanel(set);
}

void SummaPlugin::saveAttributesSetting(unsigned long id)
{
    _settings set;
    set.id = id;
    // getAttributePanelParameters does not fill in the series, so it is set here; without it a
    // T-Series tool index would be looked up in the other table.
    set.specialdriverparameter = specialParameter;
    getAttributePanelParameters(set);
    settingsList.replaceFirst(set);
}

// --- XML ----------------------------------------------------------------------------------

wxXmlNode* SummaPlugin::exportAttributesAsXML(unsigned long id)
{
    // A stored set is written as it is. Otherwise the configured defaults go out with the chosen
    // series and without an id, since they belong to no path.
    if (const _settings* set = settingsList.first(id))
        return set->exportToXML();
    _settings set = hostValues().defaults;
    set.specialdriverparameter = specialParameter;
    wxXmlNode* node = newElement(set, false, true);
    addCommonAttributes(node, set);
    return node;
}

// Takes what the panel shows now, not a stored set. Neither id nor series is written, so the
// element is not tied to one path or one cutter.
wxXmlNode* SummaPlugin::exportAttributesAsXML()
{
    _settings set;
    set.specialdriverparameter = specialParameter;
    getAttributePanelParameters(set);
    wxXmlNode* node = newElement(set, false, false);
    addCommonAttributes(node, set);
    return node;
}

// A missing attribute reads as "0"; "id" and "specialdriverparameter" are
// left to the caller.
SummaPlugin::_settings SummaPlugin::readElement(wxXmlNode* element)
{
    const auto attr = [element](const wxChar* name) { return element->GetAttribute(name, wxS("0")); };
    const auto int32 = [&](const wxChar* name) { return plugin::leadingInt32(attr(name)); };
    const auto int64 = [&](const wxChar* name) {
        // The text is parsed as unsigned and then cast, so a number above the signed range turns
        // negative; the clamps in the command text bring such a value to 0.
        return static_cast<std::int64_t>(plugin::leadingUnsigned64(attr(name)));
    };
    _settings set;
    set.usesoftware = int32(wxS("usesoftware")) != 0;
    set.tool = int32(wxS("tool"));
    set.flexcut = int32(wxS("flexcut"));
    set.configuser = int32(wxS("configuser"));
    set.turbocut = int32(wxS("turbocut"));
    set.opticut = int32(wxS("opticut"));
    set.panelling = int32(wxS("panelling"));
    set.panelreplot = int32(wxS("panelreplot"));
    set.speed = int64(wxS("speed"));
    set.pressure = int64(wxS("pressure"));
    set.flexfullpressure = int64(wxS("flexfullpressure"));
    set.flexpressure = int64(wxS("flexpressure"));
    set.flexspeed = int64(wxS("flexspeed"));
    set.flexcutlength = xmlGetDouble(attr(wxS("flexcutlength")));
    set.flexlength = xmlGetDouble(attr(wxS("flexlength")));
    set.pouncegap = xmlGetDouble(attr(wxS("pouncegap")));
    set.bladeoffset = xmlGetDouble(attr(wxS("bladeoffset")));
    set.panellingsize = xmlGetDouble(attr(wxS("panellingsize")));
    return set;
}

// Changes the panel and leaves settingsList alone, so the values are stored once
// saveAttributesSetting is called. Without a matching element nothing changes.
void SummaPlugin::importAttributesFromXML(wxXmlNode* node)
{
    wxXmlNode* element = plugin::firstDriverAttributes(node);
    if (!element)
        return;
    _settings set = readElement(element);
    updateAttributePanel(set);
}

void SummaPlugin::importAttributesFromXML(wxXmlNode* node, unsigned long id)
{
    wxXmlNode* element = plugin::documentElementFor(node, getName());
    if (!element)
        return;
    _settings set = readElement(element);
    // The caller's path id is used, and an "id" attribute in the element is not read.
    set.id = id;
    // The tool index means a tool of the machine series the set was made
    // for: a T-Series drag knife (1) is another series' pen. A document
    // keeps the series with the set; an element without it is taken as
    // made for the cutter now chosen.
    set.specialdriverparameter = element->GetAttribute(wxS("specialdriverparameter"), specialParameter);
    settingsList.append(set);
}

// --- host configuration -------------------------------------------------------------------

void SummaPlugin::readAttributeKeys(xml& store, const wxString& prefix, _settings& set)
{
    long number = 0;
    const auto readLong = [&](const wxChar* suffix, std::int64_t& field) {
        // store.get wants a pointer to long while the field has 64 bits. Starting from the field's
        // present value keeps that value when get writes nothing.
        number = static_cast<long>(field);
        store.get(prefix + suffix, &number);
        field = number;
    };
    // The suffixes must stay equal to those in saveAttributesConfig, or a saved default is not
    // found again.
    store.get(prefix + wxS("_usesoftware"), &set.usesoftware);
    store.get(prefix + wxS("_tool"), &set.tool);
    readLong(wxS("_speed"), set.speed);
    readLong(wxS("_pressure"), set.pressure);
    store.get(prefix + wxS("_flexcut"), &set.flexcut);
    readLong(wxS("_flexfullpressure"), set.flexfullpressure);
    store.get(prefix + wxS("_flexcutlength"), &set.flexcutlength);
    readLong(wxS("_flexpressure"), set.flexpressure);
    store.get(prefix + wxS("_flexlength"), &set.flexlength);
    readLong(wxS("_flexspeed"), set.flexspeed);
    store.get(prefix + wxS("_configuser"), &set.configuser);
    store.get(prefix + wxS("_pouncegap"), &set.pouncegap);
    store.get(prefix + wxS("_bladeoffset"), &set.bladeoffset);
    store.get(prefix + wxS("_turbocut"), &set.turbocut);
    store.get(prefix + wxS("_opticut"), &set.opticut);
    store.get(prefix + wxS("_panelling"), &set.panelling);
    store.get(prefix + wxS("_panellingsize"), &set.panellingsize);
    store.get(prefix + wxS("_panelreplot"), &set.panelreplot);
}

void SummaPlugin::loadAttributesConfig()
{
    // The copy matters: updateAttributePanel writes the series into its argument, and the defaults
    // belong to the cached host values.
    _settings set = hostValues().defaults;
    updateAttributePanel(set);
}

void SummaPlugin::saveAttributesConfig()
{
    _settings set;
    getAttributePanelParameters(set);
    const wxString path = plugin::hostConfigPath();
    xml store;
    if (!plugin::openHostConfig(store, path))
        return; // nothing to write into: the host's file stays as it is
    const wxString prefix = getName();
    store.set(prefix + wxS("_usesoftware"), set.usesoftware);
    store.set(prefix + wxS("_tool"), set.tool);
    // The casts lose nothing even where long has 32 bits: the speeds come from the panel's short
    // lists and the pressures from int controls.
    store.set(prefix + wxS("_speed"), static_cast<long>(set.speed));
    store.set(prefix + wxS("_pressure"), static_cast<long>(set.pressure));
    store.set(prefix + wxS("_flexcut"), set.flexcut);
    store.set(prefix + wxS("_flexfullpressure"), static_cast<long>(set.flexfullpressure));
    store.set(prefix + wxS("_flexcutlength"), set.flexcutlength);
    store.set(prefix + wxS("_flexpressure"), static_cast<long>(set.flexpressure));
    store.set(prefix + wxS("_flexlength"), set.flexlength);
    store.set(prefix + wxS("_flexspeed"), static_cast<long>(set.flexspeed));
    store.set(prefix + wxS("_configuser"), set.configuser);
    store.set(prefix + wxS("_pouncegap"), set.pouncegap);
    store.set(prefix + wxS("_bladeoffset"), set.bladeoffset);
    store.set(prefix + wxS("_turbocut"), set.turbocut);
    store.set(prefix + wxS("_opticut"), set.opticut);
    store.set(prefix + wxS("_panelling"), set.panelling);
    store.set(prefix + wxS("_panellingsize"), set.panellingsize);
    store.set(prefix + wxS("_panelreplot"), set.panelreplot);
    wxLogNull quiet;
    store.save(path);
    // Without this the cached values could still be those from before the save, and the next load
    // would show the old defaults.
    m_hostConfig.expire();
}

} // namespace trv

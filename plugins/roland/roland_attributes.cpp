// Roland attribute sets: the stored list, the perforation commands, the
// "DriverAttributes" element and the defaults in the host's config.xml.

#include "plugins/roland/roland_plugin.h"

#include "plugins/common/attribute_sets.h"
#include "plugins/common/plugin_numbers.h"
#include "model/number_text.h"

#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>

namespace trv {

using plugin::decimal;

namespace {

const wxString kElement = DRIVER_ATTRIBUTES_ELEMENT;

} // namespace

// --- one set ------------------------------------------------------------------

wxString RolandPlugin::_settings::getAttributeParameters(std::int64_t speed) const
{
    // An empty text is also what getAttributesParameters gives for an unknown id, so a caller sees
    // no difference between no set and a set without perforation.
    if (!useperforation)
        return wxString();
    // Lengths in device units of 0.025 mm, truncated toward zero.
    const long long halfcut = plugin::truncated<long long>(halfcutlength * 40.0);
    // A length of 0.26 mm is 10.4 units and goes out as 10. Lengths too large for the integer type
    // stop at its limit instead of overflowing the conversion.
    const int perforation = plugin::truncated<int>(perforationlength * 40.0);
    // A settings file or a tool preset may hold any number: the cutter gets
    // one it takes.
    const std::int64_t cutterSpeed = std::clamp<std::int64_t>(speed, 0, kMaxPerforationSpeed);
    const std::int64_t pressure = std::clamp<std::int64_t>(perforationpressure, 0, kMaxPressure);
    const std::int64_t halfcutPressure = std::clamp<std::int64_t>(halfcutpressure, 0, kMaxPressure);
    wxString text;
    // The half-cut length and pressure come before the perforation length. With speed 10, pressure
    // 30, half-cut 0.5 mm at pressure 50 and perforation 5 mm, all within the limits, the text is
    // "VS10;!FS30;!PE1,20,50,200;".
    text << wxS("VS") << decimal(cutterSpeed) << wxS(";!FS") << decimal(pressure) << wxS(";!PE1,")
         << decimal(halfcut) << ',' << decimal(halfcutPressure) << ',' << decimal(perforation) << ';';
    return text;
}

wxXmlNode* RolandPlugin::_settings::exportToXML() const
{
    // The node has no parent yet; whoever receives it has to insert it into a document or delete
    // it.
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, kElement);
    node->AddAttribute(wxS("id"), wxString::Format("%llu", static_cast<unsigned long long>(id)));
    node->AddAttribute(wxS("useperforation"), useperforation ? wxS("1") : wxS("0"));
    // The machine setting is written as "-1"; readElement gets it back through the wrapping
    // unsigned read and the cast to signed.
    node->AddAttribute(wxS("quality"), decimal(quality));
    node->AddAttribute(wxS("overlap"), decimal(overlap));
    node->AddAttribute(wxS("perforationspeed"), decimal(perforationspeed));
    node->AddAttribute(wxS("perforationpressure"), decimal(perforationpressure));
    node->AddAttribute(wxS("perforationlength"), documentNumber(perforationlength));
    node->AddAttribute(wxS("halfcutpressure"), decimal(halfcutpressure));
    node->AddAttribute(wxS("halfcutlength"), documentNumber(halfcutlength));
    return node;
}

// The seven attributes that the panel edits (no id, no speed).
wxXmlNode* RolandPlugin::exportPanelColumn(const _settings& set) const
{
    // The element has no "perforationspeed", so readElement leaves the record's default speed in
    // place when it reads this back.
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, kElement);
    node->AddAttribute(wxS("useperforation"), set.useperforation ? wxS("1") : wxS("0"));
    node->AddAttribute(wxS("quality"), decimal(set.quality));
    node->AddAttribute(wxS("overlap"), decimal(set.overlap));
    node->AddAttribute(wxS("perforationpressure"), decimal(set.perforationpressure));
    node->AddAttribute(wxS("perforationlength"), documentNumber(set.perforationlength));
    node->AddAttribute(wxS("halfcutpressure"), decimal(set.halfcutpressure));
    node->AddAttribute(wxS("halfcutlength"), documentNumber(set.halfcutlength));
    return node;
}

// --- numbers --------------------------------------------------------------------

int RolandPlugin::xmlGetInt(const wxString& text)
{
    return plugin::wholeInt32(text);
}

std::uint64_t RolandPlugin::xmlGetLong(const wxString& text)
{
    return plugin::wholeUnsigned64(text);
}

double RolandPlugin::xmlGetDouble(const wxString& text)
{
    return plugin::decimalWithEitherMark(text);
}

// --- the list -------------------------------------------------------------------

bool RolandPlugin::hasAttributesPanel()
{
    // The path dialog hides overlap and quality, so those words alone give it nothing to show. The
    // answer therefore depends on useAttributesDialog and setSpecialDriverParameter having been
    // called before.
    if (attributesDialog)
        return hasWord(wxS("perforation"));
    return hasWord(wxS("perforation")) || hasWord(wxS("overlap")) || hasWord(wxS("quality"));
}

bool RolandPlugin::hasPerforatedCut(unsigned long id)
{
    // An id without a stored set counts as not perforated.
    const _settings* set = settingsList.first(id);
    return set && set->useperforation;
}

wxString RolandPlugin::getAttributesParameters(unsigned long id)
{
    const _settings* set = settingsList.first(id);
    if (!set)
        return wxString();
    // The speed sent is the host's configured command speed, not the set's own perforationspeed,
    // which only travels through the panel, the XML and the configuration.
    return set->getAttributeParameters(recentHostValues().commandSpeed);
}

// The loop works on copies because updateAttributePanel takes a non-const reference. When no set
// has the id, the panel keeps what it shows.
void RolandPlugin::loadAttributesSetting(unsigned long id)
{
    // Every set of the id in turn, so the panel ends with the newest.
    for (_settings set : settingsList.list())
        if (set.id == id)
            updateAttributePanel(set);
}

void RolandPlugin::saveAttributesSetting(unsigned long id)
{
    // The record starts with its default values, and fields that have no control in the current
    // panel keep them. In the path dialog that is the speed; without a panel it is the whole
    // record but the id.
    _settings set;
    set.id = id;
    getAttributePanelParameters(set);
    settingsList.replaceFirst(set);
}

// --- XML ------------------------------------------------------------------------

wxXmlNode* RolandPlugin::exportAttributesAsXML(unsigned long id)
{
    // A stored set is written in full, with id and speed. An unknown id falls back to the host's
    // defaults in the shorter form of the panel.
    if (const _settings* set = settingsList.first(id))
        return set->exportToXML();
    return exportPanelColumn(hostValues().defaults);
}

wxXmlNode* RolandPlugin::exportAttributesAsXML()
{
    _settings set;
    getAttributePanelParameters(set);
    return exportPanelColumn(set);
}

// A missing attribute reads as "0", but for "perforationspeed", which the
// panel's column does not carry: the default speed. "id" is not read; the
// set takes the id it is read for.
RolandPlugin::_settings RolandPlugin::readElement(wxXmlNode* element, std::uint64_t id) const
{
    const auto attr = [element](const wxChar* name) { return element->GetAttribute(name, wxS("0")); };
    _settings set;
    set.id = id;
    // Any whole number other than 0 switches perforation on; a word such as "true" is no number,
    // reads as 0 and leaves it off.
    set.useperforation = xmlGetInt(attr(wxS("useperforation"))) != 0;
    // The cast undoes the wrapping of the unsigned read: "-1" arrives as the all-ones value and
    // becomes -1 again, the machine setting.
    set.quality = static_cast<std::int64_t>(xmlGetLong(attr(wxS("quality"))));
    set.overlap = static_cast<std::int64_t>(xmlGetLong(attr(wxS("overlap"))));
    // The test is needed because the lookup's fallback of "0" would otherwise replace the default
    // speed with zero.
    if (element->HasAttribute(wxS("perforationspeed")))
        set.perforationspeed = static_cast<std::int64_t>(xmlGetLong(attr(wxS("perforationspeed"))));
    set.perforationpressure = static_cast<std::int64_t>(xmlGetLong(attr(wxS("perforationpressure"))));
    set.perforationlength = xmlGetDouble(attr(wxS("perforationlength")));
    set.halfcutpressure = static_cast<std::int64_t>(xmlGetLong(attr(wxS("halfcutpressure"))));
    set.halfcutlength = xmlGetDouble(attr(wxS("halfcutlength")));
    return set;
}

void RolandPlugin::importAttributesFromXML(wxXmlNode* node)
{
    wxXmlNode* element = plugin::firstDriverAttributes(node);
    if (!element)
        return;
    // The id is a mere filler here, as this record goes to the panel and is not stored in the
    // list.
    _settings set = readElement(element, 0);
    updateAttributePanel(set);
}

void RolandPlugin::importAttributesFromXML(wxXmlNode* node, unsigned long id)
{
    // This overload only adds to the list and leaves the panel alone; loadAttributesSetting brings
    // the set into view.
    if (wxXmlNode* element = plugin::documentElementFor(node, getName()))
        settingsList.append(readElement(element, id));
}

// --- host configuration -----------------------------------------------------------

void RolandPlugin::loadAttributesConfig()
{
    // A copy, since updateAttributePanel takes a non-const reference and the host values are
    // const.
    _settings set = hostValues().defaults;
    updateAttributePanel(set);
}

void RolandPlugin::saveAttributesConfig()
{
    // The values come from the controls at this moment. Fields without a control are written with
    // the record's defaults.
    _settings set;
    getAttributePanelParameters(set);
    const wxString path = plugin::hostConfigPath();
    xml store;
    if (!plugin::openHostConfig(store, path))
        return; // nothing to write into: the host's file stays as it is
    // The key names after the prefix have to stay the same as in readHostValues, or saved values
    // are not found again.
    const wxString prefix = getName();
    store.set(prefix + wxS("_useperforation"), set.useperforation);
    store.set(prefix + wxS("_quality"), static_cast<long>(set.quality));
    store.set(prefix + wxS("_overlap"), static_cast<long>(set.overlap));
    store.set(prefix + wxS("_perforationspeed"), static_cast<long>(set.perforationspeed));
    store.set(prefix + wxS("_perforationpressure"), static_cast<long>(set.perforationpressure));
    store.set(prefix + wxS("_perforationlength"), set.perforationlength);
    store.set(prefix + wxS("_halfcutpressure"), static_cast<long>(set.halfcutpressure));
    store.set(prefix + wxS("_halfcutlength"), set.halfcutlength);
    // Log messages are suppressed until the end of the method, so a failed save brings up no
    // message box.
    wxLogNull quiet;
    store.save(path);
    // Comes after the save, so that the next use of the host values can pick up what was just
    // written.
    m_hostConfig.expire();
}

} // namespace trv

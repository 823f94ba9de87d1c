// trv::dialogs::dlg_cut: the two kinds of named presets. A cutter preset of
// cutter_presets.xml picks another cutter and spooler target; a tool preset
// fills the tool values from tool_presets.xml or from the presets the
// cutter's driver definition brings, and the current tool values can be
// saved as a tool preset of the user's.
//
// Main thread only.

#include "dlg/dlg_cut.h"

#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "document/config_file.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/combobox.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

namespace trv::dialogs {

namespace {

const wxString kToolPresetsFile = wxS("tool_presets.xml");
// An unreadable tool_presets.xml was kept aside (%s: where) before saving,
// or could not be kept aside and nothing was saved (%s: the file).
constexpr long kTextPresetsKeptAside = 1110;
constexpr long kTextPresetsNotSaved = 1111;

// Whether the cursor or one of its following siblings is a preset called
// `name` (exactly); with an empty name, whether any has a name at all.
bool holdsPreset(wxXmlNode* node, const wxString& name)
{
    for (; node; node = node->GetNext()) {
        const wxString own = xml::decodeHTML(node->GetAttribute(wxS("name")));
        if (name.empty() ? !own.empty() : own == name)
            return true;
    }
    return false;
}

// The last "DriverAttributes" element among the node and its following
// siblings, else the node itself. Every save of a preset appends its sets
// after the earlier ones; the plug-in takes the first element from where it
// is pointed, so pointing it at the last one loads what was saved last.
wxXmlNode* lastDriverAttributes(wxXmlNode* node)
{
    wxXmlNode* last = node;
    for (wxXmlNode* n = node; n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == DRIVER_ATTRIBUTES_ELEMENT)
            last = n;
    return last;
}

} // namespace

void dlg_cut::chooseCutterPreset(int index, const wxString& name)
{
    wxASSERT(wxIsMainThread());
    _cutSettings& s = settings;
    s.CutterPreset = name;
    // The first entry stands for no preset: the cutter the dialog holds
    // (also one an earlier preset chose) stays, only its definition is read
    // again.
    if (index != 0)
        readCutterPreset(true);
    else
        driver->loadDriver(s.Manufacturer, s.PlotterName);
    enableWindow(ID_SPOOLER_TARGET, index == 0);
    updateDriverControls();
    loadToolPresets();
}

bool dlg_cut::chooseToolPreset(int index, const wxString& name)
{
    wxASSERT(wxIsMainThread());
    if (index == 0)
        return true;
    {
        xml user;
        const bool loaded = openUserPresets(user, kToolPresetsFile);
        if (loaded && user.getCurrentNode() && holdsPreset(user.getCurrentNode(), name)) {
            user.traverse(wxS("preset"), wxS("name"), name);
            settings.readToolPreset(user);
            wxXmlNode* attributes = lastDriverAttributes(user.getCurrentNode());
            forMatchingPlugins([attributes](driverPluginBase& plugin) { plugin.importAttributesFromXML(attributes); });
            updateDriverControls();
            return true;
        }
    }
    xml definition;
    const bool found = findDefinition(definition);
    if (found) {
        definition.getRoot();
        if (definition.traverse(wxS("Driver")) && definition.traverse(wxS("presets"))
            && holdsPreset(definition.getCurrentNode(), name)) {
            definition.traverse(wxS("preset"), wxS("name"), name);
            settings.readToolPreset(definition);
        }
    }
    definition.close();
    definition.closeArchive();
    if (!found)
        return false;
    updateDriverControls();
    return true;
}

void dlg_cut::saveToolPreset()
{
    wxASSERT(wxIsMainThread());
    if (!document)
        return;
    // The commit changes the document's cut-off lines: no preview reads
    // them meanwhile.
    stopPreviewWhile([this] { applyControls(false); });
    const wxString name = readText(ID_TOOL_PRESET);

    {
        xml definition;
        const bool found = findDefinition(definition);
        bool ownPresets = false;
        if (found) {
            definition.getRoot();
            ownPresets = definition.traverse(wxS("Driver")) && definition.traverse(wxS("presets"))
                         && holdsPreset(definition.getCurrentNode(), wxString());
        }
        definition.close();
        definition.closeArchive();
        if (!found)
            return;
        if (ownPresets) {
            document->notifyUser(tr(434));
            return;
        }
    }

    const wxString path = xml::getUserDir() + wxFileName::GetPathSeparator() + kToolPresetsFile;
    if (!wxFileExists(path)) {
        wxFile created;
        created.Create(path, false, wxS_DEFAULT);
    }
    xml file;
    file.disableMulti(true);
    // An unreadable file is handled below; the parser's own text would only
    // confuse.
    wxLogNull quiet;
    const bool loaded = file.open(path) && file.getXMLDocument() && file.getXMLDocument()->GetRoot()
                        && file.getXMLDocument()->GetRoot()->GetName() == wxS("presets");
    if (!loaded) {
        // Anything but the empty file made above holds presets this save
        // would replace: it goes aside first.
        wxFileName existing(path);
        if (existing.FileExists() && existing.GetSize() != 0) {
            const wxString aside = cConfigFile::keepAside(path);
            if (aside.empty()) {
                document->notifyUser(wxString::Format(tr(kTextPresetsNotSaved), path));
                return;
            }
            document->notifyUser(wxString::Format(tr(kTextPresetsKeptAside), aside));
        }
    }
    xml fresh(wxS("presets"));
    xml& store = loaded ? file : fresh;
    store.getRoot();
    store.traverse(wxS("presets"));
    store.traverse(wxS("preset"), wxS("name"), name);
    settings.writeToolPreset(store);
    if (wxXmlNode* preset = store.getCurrentNode() ? store.getCurrentNode()->GetParent() : nullptr) {
        // Each save appends the plug-in's sets; an earlier save's stay in
        // front, where the plug-in's import finds them first.
        forMatchingPlugins([preset](driverPluginBase& plugin) {
            if (wxXmlNode* attributes = plugin.exportAttributesAsXML())
                preset->AddChild(attributes);
        });
    }
    cConfigFile::save(store, path);
    store.close();

    loadToolPresets();
    if (auto* list = dynamic_cast<wxComboBox*>(FindWindow(ID_TOOL_PRESET))) {
        const int index = list->FindString(name, false);
        if (index != wxNOT_FOUND)
            list->SetSelection(index);
    }
}

} // namespace trv::dialogs

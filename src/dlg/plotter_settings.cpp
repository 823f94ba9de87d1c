/*
 * Moves cutter settings between a PlotterSettings object and two XML files, the configuration and
 * the presets, and translates between ports and the entries of a port list. An empty preset name
 * selects the configuration; any other name selects the preset node carrying it. Loading and
 * saving walk the same key table, so both cover the same fields, and each then offers the opened
 * store to an optional hook. Loading leaves the settings alone when the file cannot be used, while
 * saving moves an unreadable file aside before it starts a new one.
 */
#include "dlg/plotter_settings.h"

#include "device/com.h"
#include "device/port_list.h"
#include "model/xml.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

namespace trv::dialogs {

namespace {

using S = PlotterSettings;

// One key and the field it fills; exactly one pointer is set.
struct Key {
    const char* name;
    // Pointers to members, not to data: they name a field of the type, and readKey and writeKey
    // combine them with a concrete object. That is why one constant table can serve every settings
    // object.
    wxString S::*text;
    int S::*number;
    bool S::*flag;
    double S::*length;
};

// To store a further field, add a row here; loading, saving and plotterSettingKeys pick it up.
// Rows are written in this order.
constexpr Key kKeys[] = {
    {"PortName", &S::portName, nullptr, nullptr, nullptr},
    {"DeviceType", nullptr, &S::deviceType, nullptr, nullptr},
    {"VendorID", nullptr, &S::vendorId, nullptr, nullptr},
    {"ProductID", nullptr, &S::productId, nullptr, nullptr},
    {"TcpIp", &S::tcpIp, nullptr, nullptr, nullptr},
    {"TcpPort", &S::tcpPort, nullptr, nullptr, nullptr},
    {"SpoolerTarget", &S::spoolerTarget, nullptr, nullptr, nullptr},
    {"SpoolerIP", &S::spoolerIp, nullptr, nullptr, nullptr},
    {"SpoolerPort", &S::spoolerPort, nullptr, nullptr, nullptr},
    {"Baud", nullptr, &S::baud, nullptr, nullptr},
    {"Parity", nullptr, &S::parity, nullptr, nullptr},
    {"Databit", nullptr, &S::databit, nullptr, nullptr},
    {"Stopbit", nullptr, &S::stopbit, nullptr, nullptr},
    {"Hardware", nullptr, &S::hardware, nullptr, nullptr},
    {"UseWindowsSetting", nullptr, nullptr, &S::useWindowsSetting, nullptr},
    {"Manufacturer", &S::manufacturer, nullptr, nullptr, nullptr},
    {"PlotterName", &S::plotterName, nullptr, nullptr, nullptr},
    {"DTR", nullptr, nullptr, &S::dtr, nullptr},
    {"DSR", nullptr, nullptr, &S::dsr, nullptr},
    {"RTS", nullptr, nullptr, &S::rts, nullptr},
    {"CTS", nullptr, nullptr, &S::cts, nullptr},
    {"RollBackX", nullptr, nullptr, nullptr, &S::rollBackX},
    {"RollBackY", nullptr, nullptr, nullptr, &S::rollBackY},
    {"KnifeCompValue", nullptr, nullptr, nullptr, &S::knifeCompValue},
    {"Rotate90", nullptr, &S::rotate90, nullptr, nullptr},
    {"UseSpooling", nullptr, nullptr, &S::useSpooling, nullptr},
    {"LaserXOffset", nullptr, nullptr, nullptr, &S::laserXOffset},
    {"LaserYOffset", nullptr, nullptr, nullptr, &S::laserYOffset},
    {"LaserRegmarkSize", nullptr, nullptr, nullptr, &S::laserRegmarkSize},
    {"CalibrationSize", nullptr, nullptr, nullptr, &S::calibrationSize},
    {"CalibrationXratio", nullptr, nullptr, nullptr, &S::calibrationXratio},
    {"CalibrationYratio", nullptr, nullptr, nullptr, &S::calibrationYratio},
    {"ShowFeedDialog", nullptr, nullptr, &S::showFeedDialog, nullptr},
    {"OptimizeData", nullptr, nullptr, &S::optimizeData, nullptr},
};
constexpr size_t kManufacturerKey = 15;
// Zero-based position of PlotterName in kKeys. A row inserted above it moves it to 17 and this
// number must follow. With a stale number a different key would be read first, though each key
// would still be read once.
constexpr size_t kPlotterNameKey = 16;

// The pointer that is set selects the type to read. The last branch does not test its pointer, so
// a row with all four null would access an invalid member.
void readKey(xml& store, const Key& key, S& s)
{
    if (key.text)
        store.get(key.name, s.*key.text);
    else if (key.number)
        store.get(key.name, &(s.*key.number));
    else if (key.flag)
        store.get(key.name, &(s.*key.flag));
    else
        store.get(key.name, &(s.*key.length));
}

// Mirror of readKey. A new value type needs a pointer in Key and a branch in both functions.
void writeKey(xml& store, const Key& key, const S& s)
{
    if (key.text)
        store.set(key.name, s.*key.text);
    else if (key.number)
        store.set(key.name, s.*key.number);
    else if (key.flag)
        store.set(key.name, s.*key.flag);
    else
        store.set(key.name, s.*key.length);
}

// A trial parse, separate from the store, that also checks the root name: a well-formed presets
// file lying at the configuration's path counts as unreadable. Parser messages are suppressed, as
// the callers decide what to tell.
bool readable(const wxString& path, const wxString& root)
{
    wxLogNull quiet;
    wxXmlDocument doc;
    return doc.Load(path, wxS("UTF-8")) && doc.GetRoot() && doc.GetRoot()->GetName() == root;
}

// Opens the file into store and moves the cursor among the children of the
// settings node: Config, or the named preset. False (store unusable) when the
// file is missing or cannot be read.
bool enterSettings(xml& store, const PlotterSettingsFiles& files, const wxString& preset)
{
    const wxString& path = preset.empty() ? files.config : files.presets;
    const wxString root = preset.empty() ? wxS("Config") : wxS("presets");
    if (!wxFileName::FileExists(path) || !readable(path, root))
        return false;
    wxLogNull quiet;
    if (!store.open(path) || !store.getCurrentNode())
        return false;
    store.getRoot();
    if (!store.traverse(root))
        return false;
    // For a preset the cursor goes one level deeper, to the node whose name attribute matches; an
    // unknown preset gives false.
    return preset.empty() || store.traverse("preset", "name", preset);
}

} // namespace

std::vector<wxString> plotterSettingKeys()
{
    std::vector<wxString> keys;
    for (const Key& k : kKeys)
        keys.emplace_back(k.name);
    return keys;
}

PlotterSettingsFiles PlotterSettingsFiles::in(const wxString& folder)
{
    // The folder comes without a trailing separator: "/data" gives "/data/config.xml" and
    // "/data/cutter_presets.xml".
    const wxString sep = wxFileName::GetPathSeparator();
    return {folder + sep + wxS("config.xml"), folder + sep + wxS("cutter_presets.xml")};
}

void loadPlotterSettings(const PlotterSettingsFiles& files, const wxString& preset, PlotterSettings& settings,
                         const SettingsHook& hook)
{
    xml store;
    // On failure the settings keep the values the caller put in, and the hook is not called.
    if (!enterSettings(store, files, preset))
        return;
    // The reads are bracketed by push and pop so that the hook starts from the position
    // enterSettings left.
    store.push();
    // The plotter name is read ahead of the other keys; the loop skips its row so that it is not
    // read twice.
    readKey(store, kKeys[kPlotterNameKey], settings);
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (i != kPlotterNameKey)
            readKey(store, kKeys[i], settings);
    store.pop();
    if (hook)
        hook(store);
    // Loading never writes: the store is dropped without a save.
}

// Works in stages: set an unreadable file aside, open or create the tree, find the settings node,
// write the keys, save. The tree is changed in memory only until the final save. A false result
// means that the settings were not saved.
bool savePlotterSettings(const PlotterSettingsFiles& files, const wxString& preset,
                         const PlotterSettings& settings, const SettingsHook& hook, const MessageSink& tell,
                         const std::function<wxString(long)>& text)
{
    constexpr long kTextSaveFailed = 1102;     // "%s": the file
    constexpr long kTextPresetsKeptAside = 700; // "%s", "%s": the file, the copy
    const bool toConfig = preset.empty();
    const wxString& path = toConfig ? files.config : files.presets;
    const wxString root = toConfig ? wxS("Config") : wxS("presets");
    // Returns false so that callers can report and leave in one statement. Without a tell function
    // the failure is silent and text is not called.
    const auto failed = [&] {
        if (tell)
            tell(wxString::Format(text(kTextSaveFailed), path));
        return false;
    };

    // Fresh means that the tree starts with an empty root instead of the file's content.
    bool fresh = !wxFileName::FileExists(path);
    if (!fresh && !readable(path, root)) {
        // A file that cannot be read is kept aside, never silently replaced
        // by one holding only these keys. (A readable file that cannot be
        // written is not moved: its save fails below and is told.)
        if (toConfig) {
            // One owner keeps an unusable config.xml aside and tells the user.
            if (cConfigFile::check(path, tell) == cConfigFile::State::Unusable)
                return false; // told by the check
        } else {
            const wxString bak = cConfigFile::keepAside(path);
            // An empty name means that the file could not be kept aside. Stopping here leaves the
            // original where it is instead of overwriting it.
            if (bak.empty())
                return failed();
            wxLogWarning("%s could not be read; kept as %s.", path, bak);
            if (tell)
                tell(wxString::Format(text(kTextPresetsKeptAside), path, bak));
        }
        fresh = true;
    }

    xml store;
    if (fresh) {
        store.setRoot(root);
    } else {
        wxLogNull quiet;
        if (!store.open(path) || !store.getCurrentNode())
            return failed();
    }
    store.getRoot();
    if (!store.traverse(root))
        return failed();
    if (!toConfig && !store.traverse("preset", "name", preset))
        return failed();
    store.push();
    // Each key in the table is written, changed or not. Other content of an opened file is not
    // touched by this loop.
    for (const Key& k : kKeys)
        writeKey(store, k, settings);
    store.pop();
    // Runs before the save, so whatever the hook adds goes to disk in the same write.
    if (hook)
        hook(store);
    if (!cConfigFile::save(store, path))
        return failed();
    return true;
}

// Returns the names in file order, duplicates included. A missing or unreadable file, or one with
// a different root, gives an empty list.
std::vector<wxString> loadPresetNames(const wxString& presetsFile)
{
    std::vector<wxString> names;
    if (!wxFileName::FileExists(presetsFile))
        return names;
    wxLogNull quiet;
    wxXmlDocument doc;
    if (!doc.Load(presetsFile, wxS("UTF-8")) || !doc.GetRoot() || doc.GetRoot()->GetName() != wxS("presets"))
        return names;
    for (wxXmlNode* node = doc.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        // Text and comment nodes between the presets carry no name and are passed over.
        if (node->GetType() != wxXML_ELEMENT_NODE)
            continue;
        // Names are stored encoded and are decoded before they are tested and listed. A missing
        // attribute reads as empty, so that node is dropped, as is a name containing "Instance".
        const wxString name = xml::decodeHTML(node->GetAttribute(wxS("name")));
        if (!name.empty() && !name.Contains(wxS("Instance")))
            names.push_back(name);
    }
    return names;
}

wxString portEntryOf(const PlotterSettings& settings)
{
    // The device type decides, and the port name counts only in the default case: a TCP port
    // stored under the name "TCPIP" is shown as "TCP/IP".
    switch (settings.deviceType) {
    case Com::deviceTcp:
        return wxS("TCP/IP");
    case Com::deviceFile:
        return wxS("Write to file");
    case Com::deviceSpooler:
        return wxS("Trelvic Spooler");
    case Com::deviceCreationUsb:
        return wxS("Creation-USB");
    default:
        return settings.portName;
    }
}

// The tests run one after another without stopping, so a later match overrides an earlier one:
// "/dev/x-USB" is first taken as USB and ends up as serial. Contains is case-sensitive. Changing
// the order of the tests can change the result for such names.
void mapPortEntry(const wxString& p, const std::vector<COMINFO>& records, PlotterSettings& s)
{
    bool matched = false;
    const auto take = [&](const wxString& name, int type) {
        s.portName = name;
        s.deviceType = type;
        matched = true;
    };
    if (p.Contains(wxS("-USB")))
        take(p, Com::deviceUsb);
    if (p.Contains(wxS("usb#vid"))) {
        take(p, Com::deviceUsb);
        // The entry's text carries the name only, so the ids come from the record with exactly
        // this name. Without such a record the settings keep their previous ids.
        for (const COMINFO& r : records)
            if (r.name == p) {
                s.vendorId = r.vendorId;
                s.productId = r.productId;
            }
    }
    if (p == wxS("TCP/IP"))
        take(wxS("TCPIP"), Com::deviceTcp);
    if (p == wxS("Trelvic Spooler"))
        take(wxS("SPOOLER"), Com::deviceSpooler);
    if (p.Contains(wxS("Write to file")))
        take(wxS("File"), Com::deviceFile);
    if (p.Contains(wxS("COM")) || p.Contains(wxS("LPT")))
        take(p, Com::deviceSerial);
    if (p.Contains(wxS("/dev")))
        take(p, Com::deviceSerial);
    // A name that fits none of the patterns is taken as a printer: "Office" becomes port name
    // "Office" with the printer type.
    if (!matched)
        take(p, Com::devicePrinter);
}

std::vector<wxString> listPortEntries(Com& com, std::vector<COMINFO>& records)
{
    std::vector<wxString> entries;
    // Compares without regard to case, so "com3" after "COM3" is a duplicate and the first
    // spelling stays.
    const auto held = [&entries](const wxString& name) {
        for (const wxString& e : entries)
            if (e.IsSameAs(name, false))
                return true;
        return false;
    };
    for (const COMINFO& port : listPorts(com)) {
        if (held(port.name))
            continue;
        entries.push_back(port.name);
        // Only ports from the system list get a record, and records is appended to without being
        // cleared. Look a record up by name, not by its position in the entries.
        records.push_back(port);
    }
    // The fixed entries come last and have no record; one is skipped if the port list already
    // contained that name.
    for (const wxString& fixed : {wxString(wxS("Trelvic Spooler")), wxString(wxS("Write to file"))})
        if (!held(fixed))
            entries.push_back(fixed);
    return entries;
}

} // namespace trv::dialogs

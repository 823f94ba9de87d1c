#pragma once
// The cutter setup's settings record: the cutter, its port and line settings
// and a few cutting options, as the 34 cutter keys of config.xml (element
// Config) or of one preset of cutter_presets.xml (root presets, one preset
// element per name). Every cut job, driver and plug-in reads these keys back;
// the record is the only thing the cutter setup hands on, through the file.
//
// Also here, without windows: how a port entry of the setup's port list
// becomes PortName / DeviceType / VendorID / ProductID and back, and the port
// list itself.
//
// Files: loading never writes. Saving replaces the keys' text in place (or
// appends them) and keeps every other key and every other preset; the file is
// written whole (temporary file and rename). A file that exists but cannot be
// read is kept aside as .bak and the user is told before a new one is
// written; a file that cannot be written is told and stays as it was.
//
// Main thread only (the messages go to the user).

#include "device/comminfo.h"
#include "document/config_file.h"

#include <wx/string.h>

#include <functional>
#include <vector>

namespace trv {

class Com;
class xml;

namespace dialogs {

struct PlotterSettings {
    wxString portName;
    int deviceType = 0;
    int vendorId = 0;
    int productId = 0;
    wxString tcpIp = wxS("127.0.0.1");
    wxString tcpPort = wxS("9100");
    wxString spoolerTarget;
    wxString spoolerIp = wxS("127.0.0.1");
    wxString spoolerPort = wxS("3500");
    int baud = 9600;
    int parity = 0;   // 0 none, 1 odd, 2 even
    int databit = 8;
    int stopbit = 1;
    int hardware = 0; // 0 RTS/CTS, 1 XON/XOFF, 2 none
    bool useWindowsSetting = false;
    wxString manufacturer;
    wxString plotterName;
    bool dtr = true;
    bool dsr = false;
    bool rts = true;
    bool cts = true;
    double rollBackX = 0.0; // mm
    double rollBackY = 0.0; // mm
    double knifeCompValue = 0.0; // mm
    int rotate90 = 1; // 0 or 1
    bool useSpooling = false;
    double laserXOffset = 0.0; // mm
    double laserYOffset = 0.0; // mm
    double laserRegmarkSize = 10.0; // mm
    double calibrationSize = 300.0; // mm
    double calibrationXratio = 0.0;
    double calibrationYratio = 0.0;
    bool showFeedDialog = true;
    bool optimizeData = false;
};

// The record's keys in the order they are saved.
std::vector<wxString> plotterSettingKeys();

// Called with the store standing among the children of the settings node, so
// that the chosen cutter's plug-in reads or writes its own keys there.
using SettingsHook = std::function<void(xml& store)>;

// Where the cutter setup's two files lie.
struct PlotterSettingsFiles {
    wxString config;  // config.xml
    wxString presets; // cutter_presets.xml
    // The files of the per-user data folder (no trailing separator).
    static PlotterSettingsFiles in(const wxString& folder);
};

// Fills settings from config.xml (empty preset) or from the named preset.
// A missing or unreadable file, a missing preset and absent keys leave the
// values as they are. PlotterName is read before Manufacturer. hook (may be
// empty) runs after the keys.
void loadPlotterSettings(const PlotterSettingsFiles& files, const wxString& preset, PlotterSettings& settings,
                         const SettingsHook& hook);

// Writes settings to config.xml (empty preset) or into the named preset
// (created when missing); hook (may be empty) runs after the keys. tell gets
// the user's messages; text gives the translated text of a number (1102: the
// file could not be written; 700: the presets file was kept aside). False
// when nothing was written.
bool savePlotterSettings(const PlotterSettingsFiles& files, const wxString& preset,
                         const PlotterSettings& settings, const SettingsHook& hook, const MessageSink& tell,
                         const std::function<wxString(long)>& text);

// The names of the presets in file order, without empty names and names
// containing "Instance"; empty when the file cannot be read.
std::vector<wxString> loadPresetNames(const wxString& presetsFile);

// The entry a port list offers for the records' port: DeviceType 6, 10, 5
// and 9 give "TCP/IP", "Write to file", "Trelvic Spooler" and "Creation-USB",
// any other the stored PortName.
wxString portEntryOf(const PlotterSettings& settings);

// Maps a chosen port entry into the record (later rules win): "-USB" USB;
// "usb#vid" USB with the ids of the last record of that name; "TCP/IP"
// network; "Trelvic Spooler" spooler; "Write to file" the file port; "COM" or
// "LPT", and "/dev", serial; anything else a printer queue. All comparisons
// count letter case; the ids change only for "usb#vid" entries.
void mapPortEntry(const wxString& entry, const std::vector<COMINFO>& records, PlotterSettings& settings);

// The port list: what com enumerates (serial ports, USB devices, "TCP/IP",
// attached Summa units), then "Trelvic Spooler" and "Write to file", each
// name once ignoring case. records receives the record of every enumerated
// entry that was added.
std::vector<wxString> listPortEntries(Com& com, std::vector<COMINFO>& records);

} // namespace dialogs
} // namespace trv

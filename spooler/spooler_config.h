#pragma once
// The spooler's settings file: <data folder>/config.xml, root element
// "config". It holds the spooler's own keys (job server, piece size, clean-up,
// barcode folder, window geometry) and one "device" element per cutter, named
// by its attribute "name". Every reader and writer of the file is here, so the
// spooler's window, its device threads, its dialogs and the Roland plug-in
// (which reads a device element when it measures the vinyl for the spooler)
// read and write the same keys with the same rules.
//
// Reading follows the XML store's rules: a missing key, or one without text,
// leaves the caller's value alone (so callers start from the defaults of their
// kind, see deviceSettings::forThread and friends); "-" and "CLEAR" read as 0,
// false or the empty text. A missing or broken file leaves every value alone.
//
// Writing reads the whole file, changes it and saves it atomically (a
// temporary file beside it, renamed into place). A file that exists but cannot
// be read is never replaced by what one save writes: it is first renamed to
// config.xml.bak and the writer's result says so.
//
// This file is compiled into the spooler and into the cutter-driver plug-ins
// (wxBase and the XML store only). Threads: stateless; any thread, but the
// file has no lock, so the spooler reads and writes it on its main thread
// (device threads read it when they are created).

#include <wx/string.h>

#include <vector>

namespace spooler {

// The spooler's per-user data folder with a trailing path separator:
// ~/.Trelvic_Spooler/ (the same layout as the main program's ~/.Trelvic2).
// The same folder whichever program asks, so a plug-in loaded by the main
// program or by the spooler finds the spooler's settings.
wxString getDataFolder();
// getDataFolder() + "config.xml".
wxString getConfigPath();

// A device name as the window shows it: without trailing blanks, which no
// one can see. Two names that show alike are one device's: the settings
// never hold two devices of one shown name (the first element runs, see
// cSpoolerConfig::getDeviceNames), and every look-up of a device by name
// compares shown names, so that no command acts on a device it was not
// meant for. A name that shows as nothing (empty, or blanks) is no name.
wxString shownDeviceName(const wxString& name);
bool sameDeviceName(const wxString& a, const wxString& b);

// The spooler's own keys. Defaults as a fresh spooler has them.
struct spoolerSettings {
    wxString listenPort = "3500"; // job server port, as text (the window reads it so)
    long bufferSize = 2048;       // bytes a device thread writes to a cutter in one piece
    int daysUntilDelete = 0;      // finished jobs older than this go; 0 keeps them
    wxString barcodeFolder;       // where the barcode server looks up cut files
    long xpos = 0, ypos = 0, xsize = 0, ysize = 0; // window geometry in pixels
    // Who may use the job server: one local address to listen on (empty:
    // every interface) and the peers it serves (empty: the default list).
    wxString listenAddress;
    wxString allowedClients;
    // The project's web site, linked from the about box when it is an https
    // address; empty: no link.
    wxString homePageUrl;
};

// The keys of one device element. Which values an absent key leaves depends on
// the reader: start from forThread(), forDialog() or forRoland().
struct deviceSettings {
    wxString portName;
    int deviceType = 0;
    int baud = 9600;
    int parity = 0;   // 0 none, 1 odd, 2 even
    int databits = 8;
    int stopbits = 1;
    int handshake = 1; // key "Hardware": 0 RTS/CTS, 1 XON/XOFF, 2 none
    bool useWindowsSetting = false;
    int dtr = -1, dsr = -1, rts = -1, cts = -1; // non-zero switches the line on
    long vendorId = 0, productId = 0;
    long inPipe = 128, outPipe = 1;
    wxString tcpIp;
    wxString tcpPort = "9100";
    bool useSpooling = false; // never written by the spooler
    bool rotate90 = false;    // never written by the spooler; the Roland plug-in's

    // The device thread's defaults: every modem line on, XON/XOFF, pipes 128/1.
    static deviceSettings forThread();
    // The device setup dialog's: RTS/CTS handshake, DTR, RTS, CTS on and DSR
    // off, pipes 129/1, network cutter at 127.0.0.1:9100.
    static deviceSettings forDialog();
    // The Roland plug-in's media-size poll: XON/XOFF, DTR, RTS, CTS on, DSR off.
    static deviceSettings forRoland();
};

// What a writer did with the file.
enum class saveResult {
    saved,      // written
    keptAside,  // the old file could not be read: it is now config.xml.bak,
                // and the new file holds what this save wrote
    notWritten, // nothing written (a missing or broken file for the geometry,
                // a file that could not be saved)
    nameTaken,  // nothing written: another device element has the name
};

class cSpoolerConfig {
public:
    // path: the settings file (getConfigPath() unless a test says otherwise).
    explicit cSpoolerConfig(const wxString& path = getConfigPath()) : m_path(path) {}

    const wxString& getPath() const { return m_path; }

    // Reads the spooler keys into out; false when the file cannot be read
    // (out untouched) or its root is not "config".
    bool readSpooler(spoolerSettings& out) const;
    // Reads the first device element of that name (as shown) into out;
    // false when there is none (out untouched).
    bool readDevice(const wxString& name, deviceSettings& out) const;
    // The names of every device element in document order (repeats kept:
    // the spooler runs the first device of a name and tells of the others).
    std::vector<wxString> getDeviceNames() const;

    // Writes the 19 keys of the device setup dialog into the first device
    // element of that name (as shown; it keeps the name it has there), or
    // into one appended at the end of "config" when there is none; keys it
    // does not write (UseSpooling, Rotate90, …) stay as they were.
    // previous: the name the device had (empty for a new device). Two devices
    // never share a name: when name shows otherwise than previous and an
    // element of that shown name exists, nothing is written (nameTaken);
    // writing into it would hand that cutter's port, and its jobs, to the
    // other device.
    saveResult saveDevice(const wxString& name, const deviceSettings& settings, const wxString& previous) const;
    // The same for the device of that name itself.
    saveResult saveDevice(const wxString& name, const deviceSettings& settings) const
    {
        return saveDevice(name, settings, name);
    }
    // Whether a device element has the name (as shown).
    bool hasDevice(const wxString& name) const;
    // Writes listenport, buffersize, daysuntildelete and barcodefolder.
    saveResult saveSpooler(const spoolerSettings& settings) const;
    // Writes xpos, ypos, xsize, ysize; only into a file that can be read.
    saveResult saveGeometry(long xpos, long ypos, long xsize, long ysize) const;
    // Removes every device element of that name (as shown; a hand-edited
    // file may hold more than one); only from a file that can be read.
    // notWritten when there is no such element.
    saveResult removeDevice(const wxString& name) const;

    // The name config.xml.bak of the file kept aside.
    wxString getBackupPath() const { return m_path + ".bak"; }

private:
    wxString m_path;
};

} // namespace spooler

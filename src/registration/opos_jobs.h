#pragma once
// Unattended OPOS jobs on Summa cutters, without windows: the barcode loop
// (the cutter reports each barcode it scans and gets the plot file stored
// under it in the barcode folder) and the roll loop (the cutter reports
// that it has read the marks again and the design is cut once more). Both
// hold a dialogue with the cutter over the job's port: OPOS text commands
// out, replies in, until the expected one arrives.
//
// Cutter replies are outside input. A barcode becomes a file name only
// when it is a plain name inside the barcode folder; a barcode split over
// two reads is read on to its end; every wait polls the window side, whose
// Cancel ends the run as an abort reply does.
//
// Main thread only; the loops block their caller and call the window side
// between reads.

#include "registration/opos_marks.h"

#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace trv {

class cCut;
class cDriver;
class Com;
class cTrelvic;

namespace opos {

// --- Replies ---------------------------------------------------------------

// What one read of the cutter says.
enum class Reply {
    none,          // nothing known: the wait goes on
    ignored,       // an error the cutter reports for an item it does not know
    abort,         // "ERROR :" or "<EC>": the run ends
    barcode,       // "<BC>" at the very start
    markersLoaded, // "MARKERS LOADED." at the very start
};
Reply judgeReply(const std::string& reply);

// A reply that starts a barcode whose end has not come yet ("<BC>47"): no
// "</BC>" and no line end, and under the 4 KB a barcode reply may grow to.
bool isBarcodeUnfinished(const std::string& reply);
constexpr std::size_t kMaxBarcodeReply = 4096;

// The barcode of a "<BC>" reply: every "<BC>" and "</BC>" removed, white
// space trimmed from the end only.
std::string barcodeOf(const std::string& reply);

// A barcode that may name a file of the barcode folder: not empty, at most
// 255 bytes, no path separator, no "..", no control character.
bool isPlainFileName(const std::string& name);

// The plot file of base (folder + separator + barcode): the last of
// base + ".plt", ".dmpl", ".dmp", ".hpgl", ".hpg", ".prn" that exists.
bool findPlotFile(const wxString& base, wxString& found);

// --- The window side ---------------------------------------------------------

class RunWindow {
public:
    virtual ~RunWindow() = default;
    // Every window of the program disabled (off) or enabled again (on).
    virtual void disableWindows(bool off) = 0;
    // The busy window of a cycle: a bold title (markup) and a text.
    virtual void showBusy(const wxString& title, const wxString& text) = 0;
    virtual void closeBusy() = 0;
    virtual void tell(const wxString& text) = 0;
    // A folder chosen by the user; false when cancelled.
    virtual bool chooseFolder(wxString& folder) = 0;
    // Called between reads: keeps the busy window alive; true once the user
    // has cancelled the run.
    virtual bool poll() = 0;
};

// The pauses between reads (the cutter's pace).
struct Pauses {
    std::chrono::milliseconds barcode{10};
    std::chrono::milliseconds roll{50};
    // How long a barcode split over reads may take to arrive whole.
    std::chrono::milliseconds barcodeTail{5000};
};

// How a wait for a reply ended.
enum class WaitEnd { expected, abort, portError, cancelled };

// Reads the port until a reply of kind `expected` arrives (reply holds it),
// an abort reply, a port error or a cancel. Pauses `pause` between reads.
WaitEnd waitForReply(Com& com, Reply expected, std::chrono::milliseconds pause, const Pauses& pauses,
                     RunWindow& window, std::string& reply);

// --- The loops ----------------------------------------------------------------

class JobRunner {
public:
    // doc, settings and window are not owned and outlive the runner. The
    // settings are the dialog's; the barcode loop may change their folder.
    JobRunner(cTrelvic& doc, Settings& settings, RunWindow& window);

    void setPauses(const Pauses& p) { pauses = p; }
    // Where the barcode loop saves a newly found barcode folder; by default
    // config.xml's "summa_oposbarcodefolder" alone.
    void setFolderSaver(std::function<void(const wxString&)> saver) { saveFolder = std::move(saver); }

    // The barcode loop (type 2).
    void barcodeLoop();
    // The roll loop after the prelude: prelude is the job that has sent the
    // marker set-up block; it is deleted here.
    void rollLoop(std::unique_ptr<cCut> prelude);
    // Whether the roll loop can run on the port of job (a cutter that
    // answers); false, the user told, when it cannot. Asked before the
    // marker set-up block is sent.
    bool mayRoll(cCut& job);

    // The texts, as the user reads them.
    static const char* const kNoFolder;
    static const char* const kBarcodeRefused;
    static const char* const kRollRefused;
    static const char* const kNotFound;

private:
    // Tells that the cutter cannot be reached when the driver's port has
    // failed (not when the operator ended the wait for its connection);
    // false then.
    bool tellPortError(cDriver& driver);
    // The busy window's text while a file is cut: the path, or only its
    // name when the path is long.
    static wxString cuttingText(const wxString& file);
    // Sends the barcode's plot file from folder; false (nothing sent) when
    // the name is not plain, no file is there or it cannot be read.
    bool sendPlotFile(Com& com, const wxString& folder, const std::string& barcode, wxString& sent);

    cTrelvic& doc;
    Settings& settings;
    RunWindow& window;
    Pauses pauses;
    std::function<void(const wxString&)> saveFolder;
};

// A port the loops refuse: a plot file, the spooler, a printer, or spooling.
bool isRefusedPort(Com& com);

} // namespace opos
} // namespace trv

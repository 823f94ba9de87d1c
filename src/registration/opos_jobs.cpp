/*
 * Holds two blocking dialogues with a cutter: one sends the plot file stored under each scanned
 * barcode, the other waits until the marks are read and then cuts the design, over and over. Both
 * wait in waitForReply, which reads the port, has judgeReply classify the text and polls the
 * window for a cancel. A barcode passes barcodeOf, isPlainFileName and findPlotFile before its
 * file is sent. Each loop disables the windows after its first checks and enables them at its end,
 * so code between those calls must leave by break, not by return.
 */
#include "registration/opos_jobs.h"

#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "document/config_file.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <thread>

namespace trv::opos {

const char* const JobRunner::kNoFolder = "Please set a barcode-folder first, where the plot-files are stored.";
const char* const JobRunner::kBarcodeRefused =
    "Using barcode-server on a file / stream is not possible, use Trelvic Spooler directly instead";
const char* const JobRunner::kRollRefused = "Using automation on a file / stream is not possible.";
const char* const JobRunner::kNotFound = "Can't find the file: %s\n\nLocate the folder and try again or click cancel.";

namespace {

const std::string kBarcodeStart = "<BC>";
const std::string kBarcodeEnd = "</BC>";

// Raw OPOS commands: ESC ";@:" and the items.
const char* const kBarcodeSetUp = "\x1b;@:SET SPECIAL_LOAD=OPOS_BARCODE.LOAD_MARKERS.END.";
const char* const kReloadMarkers = "\x1b;@:RELOAD_MARKERS.END.";

// A path longer than this shows only its file name in the busy window.
constexpr std::size_t kLongPath = 95;
// "The cutter cannot be reached. ..."
constexpr long kTextPortError = 33;

bool startsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so a long reply is not
    // scanned through.
    return text.rfind(prefix, 0) == 0;
}

// One read of whatever has arrived, NUL bytes and all.
std::string readOnce(Com& com)
{
    char buffer[4096];
    const int n = com.read(buffer, 4095);
    // Zero or a negative count becomes an empty string, which judgeReply takes as none, so the
    // wait simply goes on.
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void eraseAll(std::string& text, const std::string& what)
{
    // The search resumes where the text was cut out, because what followed has moved up to that
    // place: "<BC><BC>47" becomes "47".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

// Opens the stored configuration afresh and changes one key in it, so other settings that are
// still unsaved in the program are not written along. When the file cannot be opened or has no
// "Config" node to enter, nothing is saved.
void saveFolderKey(cTrelvic& doc, const wxString& folder)
{
    const wxString path = doc.getConfigPath();
    xml store;
    bool ok = false;
    {
        // Silences wxWidgets' log messages in this block only; the save below can report again.
        wxLogNull quiet;
        if (store.open(path)) {
            if (!store.getCurrentNode())
                store.setRoot("Config");
            store.getRoot();
            ok = store.traverse("Config");
        }
    }
    if (ok) {
        store.set(kBarcodeFolderKey, folder);
        cConfigFile::save(store, path);
    }
    store.close();
}

wxString fromBytes(const std::string& text)
{
    // Maps each byte to the character of the same value, so the result does not depend on the
    // locale and no byte of a barcode is lost in conversion.
    return wxString::From8BitData(text.data(), text.size());
}

} // namespace

Reply judgeReply(const std::string& reply)
{
    // These two errors must be tested before the general "ERROR :" prefix, which they also match;
    // the other way round an unknown item would end the run. They are looked for anywhere in the
    // reply, the other kinds only at its start.
    if (reply.find("ERROR : ENUM OUT OF RANGE.") != std::string::npos
        || reply.find("ERROR : BAD ITEM NAME.") != std::string::npos)
        return Reply::ignored;
    if (startsWith(reply, "ERROR :") || startsWith(reply, "<EC>"))
        return Reply::abort;
    if (startsWith(reply, "<BC>"))
        return Reply::barcode;
    if (startsWith(reply, "MARKERS LOADED."))
        return Reply::markersLoaded;
    return Reply::none;
}

bool isBarcodeUnfinished(const std::string& reply)
{
    return startsWith(reply, "<BC>") && reply.size() < kMaxBarcodeReply
           && reply.find(kBarcodeEnd) == std::string::npos && reply.find_first_of("\r\n") == std::string::npos;
}

// "<BC>47</BC>" with a line end loses both tags, then the line end, and leaves "47". A reply of
// tags and white space alone gives an empty string, which isPlainFileName turns down.
std::string barcodeOf(const std::string& reply)
{
    std::string code = reply;
    eraseAll(code, kBarcodeStart);
    eraseAll(code, kBarcodeEnd);
    const auto last = code.find_last_not_of(" \t\r\n\v\f");
    code.erase(last == std::string::npos ? 0 : last + 1);
    return code;
}

bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name.find("..") != std::string::npos)
        return false;
    // The bytes are taken as unsigned: with a signed char, those from 0x80 up would be negative,
    // fall below 0x20 and refuse names with accented letters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    return true;
}

bool findPlotFile(const wxString& base, wxString& found)
{
    bool any = false;
    // There is no break on a hit, so a later extension wins: with both 47.plt and 47.prn present,
    // 47.prn is returned. When none exists, found keeps its old value.
    for (const char* extension : {".plt", ".dmpl", ".dmp", ".hpgl", ".hpg", ".prn"}) {
        const wxString name = base + extension;
        if (wxFileExists(name)) {
            found = name;
            any = true;
        }
    }
    return any;
}

bool isRefusedPort(Com& com)
{
    return com.isFile() || com.isTrelvicSpooler() || com.isPrinter() || com.isSpooling();
}

// Has no time limit of its own: a silent cutter is waited for until the user cancels or the port
// fails. Replies of another kind, ignored errors included, are dropped by the next read.
WaitEnd waitForReply(Com& com, Reply expected, std::chrono::milliseconds pause, const Pauses& pauses,
                     RunWindow& window, std::string& reply)
{
    for (;;) {
        if (window.poll())
            return WaitEnd::cancelled;
        if (com.isError())
            return WaitEnd::portError;
        reply = readOnce(com);
        // A barcode split over reads (a slow serial line) is read on to its
        // end, within bounds, before it is judged.
        if (isBarcodeUnfinished(reply)) {
            // The steady clock keeps the limit right even when the system time is changed during
            // the wait.
            const auto deadline = std::chrono::steady_clock::now() + pauses.barcodeTail;
            while (isBarcodeUnfinished(reply) && !com.isError() && std::chrono::steady_clock::now() < deadline) {
                if (window.poll())
                    return WaitEnd::cancelled;
                reply += readOnce(com);
            }
            // The size is checked before a read, not after it, so the last one can overshoot: 4000
            // bytes plus a read of 4095 make 8095, cut back here to 4096.
            if (reply.size() > kMaxBarcodeReply)
                reply.resize(kMaxBarcodeReply);
        }
        // The port may have failed during the reads above; what they returned is then not judged.
        if (com.isError())
            return WaitEnd::portError;
        const Reply kind = judgeReply(reply);
        if (kind == Reply::abort)
            return WaitEnd::abort;
        // The pause comes before the expected reply is returned too, so the caller's next output
        // also keeps this distance from the reply.
        std::this_thread::sleep_for(pause);
        if (kind == expected)
            return WaitEnd::expected;
    }
}

JobRunner::JobRunner(cTrelvic& document, Settings& s, RunWindow& w)
    : doc(document), settings(s), window(w), saveFolder([this](const wxString& f) { saveFolderKey(doc, f); })
{
}

wxString JobRunner::cuttingText(const wxString& file)
{
    const wxString shown = file.length() > kLongPath ? wxFileName(file).GetFullName() : file;
    return wxString::Format(wxGetTranslation("Cutting: %s"), shown);
}

bool JobRunner::sendPlotFile(Com& com, const wxString& folder, const std::string& barcode, wxString& sent)
{
    // Must come before the path is built, since the barcode is joined to the folder unchanged.
    if (!isPlainFileName(barcode))
        return false;
    wxString file;
    if (!findPlotFile(folder + wxFILE_SEP_PATH + fromBytes(barcode), file))
        return false;
    if (!com.writeFile(file))
        return false;
    sent = file;
    return true;
}

void JobRunner::barcodeLoop()
{
    if (settings.barcodeFolder.empty()) {
        window.tell(wxGetTranslation(kNoFolder));
        return;
    }
    // This job serves only to provide the driver and its port; the plot files go straight to the
    // port. The com reference taken below is used only while the job lives.
    auto job = std::make_unique<cCut>(&doc);
    cDriver* driver = job->getDriver();
    if (isRefusedPort(*driver->getCom())) {
        window.tell(wxGetTranslation(kBarcodeRefused));
        return;
    }
    driver->open();
    if (driver->isRefused())
        return; // no cutter to read barcodes with: the driver has told the user
    if (!tellPortError(*driver))
        return;
    driver->sendCommand(kBarcodeSetUp);
    Com& com = *driver->getCom();
    window.disableWindows(true);
    wxString lastFile;
    bool found = true;
    while (found) {
        if (lastFile.empty())
            window.showBusy(wxGetTranslation("<b>OPOS - Scanning barcode</b>"), wxGetTranslation("Please wait..."));
        else
            window.showBusy(wxGetTranslation("<b>OPOS - Cutting barcode job</b>"), cuttingText(lastFile));
        std::string reply;
        if (waitForReply(com, Reply::barcode, pauses.barcode, pauses, window, reply) != WaitEnd::expected) {
            window.closeBusy();
            break;
        }
        const std::string barcode = barcodeOf(reply);
        wxString sent;
        found = sendPlotFile(com, settings.barcodeFolder, barcode, sent);
        // A port failure also makes sendPlotFile return false; asking for another folder would not
        // help then.
        if (!found && !com.isError()) {
            window.closeBusy();
            window.tell(wxString::Format(wxGetTranslation(kNotFound),
                                         settings.barcodeFolder + wxFILE_SEP_PATH + fromBytes(barcode)));
            wxString folder;
            if (window.chooseFolder(folder) && !folder.empty()) {
                found = sendPlotFile(com, folder, barcode, sent);
                if (found) {
                    // The new folder is kept and saved only once a plot file has been sent from
                    // it. A cancelled choice or a second miss leaves found false and ends the run.
                    settings.barcodeFolder = folder;
                    saveFolder(folder);
                }
            }
        }
        if (com.isError())
            found = false;
        if (found) {
            lastFile = sent;
            driver->resetX();
            driver->resetY();
        }
        window.closeBusy();
    }
    driver->close();
    tellPortError(*driver);
    job.reset();
    window.disableWindows(false);
}

// Stays silent only if the wait was ended while the driver is still open. The result is false
// either way, so callers stop on it without asking why.
bool JobRunner::tellPortError(cDriver& driver)
{
    if (!driver.getCom()->isError())
        return true;
    // The operator who ended the wait for the connection knows; a quit
    // tells nothing.
    if (!driver.getCom()->wasWaitEnded() || !driver.isOpen())
        window.tell(doc._TR(kTextPortError));
    return false;
}

bool JobRunner::mayRoll(cCut& job)
{
    if (!isRefusedPort(*job.getDriver()->getCom()))
        return true;
    window.tell(wxGetTranslation(kRollRefused));
    return false;
}

void JobRunner::rollLoop(std::unique_ptr<cCut> prelude)
{
    if (!mayRoll(*prelude))
        return;
    // Destroyed before the first cycle builds its own job; the scopes below likewise end the
    // waiting job before the cutting job is created.
    prelude.reset();
    window.disableWindows(true);
    for (long cycle = 0;; ++cycle) {
        WaitEnd end;
        {
            cCut waiting(&doc);
            cDriver* driver = waiting.getDriver();
            driver->setCommand(cDriver::cmdEndCmd, wxString());
            driver->open();
            // This exit and the next come before showBusy, so they leave no busy window behind,
            // and they skip the later test of end, which has no value yet.
            if (driver->isRefused())
                break; // told by the driver; no answer could ever come
            if (!tellPortError(*driver))
                break;
            driver->setStandardTimeout();
            // The first cycle sends no reload, because the prelude's block already ended with
            // LOAD_MARKERS and its answer is what this wait expects.
            if (cycle > 0)
                driver->sendCommand(kReloadMarkers);
            window.showBusy(wxString::Format(wxGetTranslation("<b>OPOS - Automation: #%ld</b>"), cycle),
                            wxGetTranslation("Please wait..."));
            std::string reply;
            end = waitForReply(*driver->getCom(), Reply::markersLoaded, pauses.roll, pauses, window, reply);
            // Closed before the error test, so a failure that shows up only on closing still turns
            // an expected reply into a port error and prevents the cut.
            driver->close();
            // The cutter did not take the reload: no cut follows.
            if (end == WaitEnd::portError || (end == WaitEnd::expected && driver->getCom()->isError())) {
                tellPortError(*driver);
                end = WaitEnd::portError;
            }
        }
        if (end != WaitEnd::expected) {
            window.closeBusy();
            break;
        }
        {
            // The busy window of this cycle stays up during the cut and is closed after it. A new
            // job is set up each time, so nothing set on the waiting driver is relied on here.
            cCut cut(&doc);
            setUpCutJob(doc, cut, "U e @", settings.cutOff == 1);
            cut.cutWithProgress();
            cut.getDriver()->resetX();
            cut.getDriver()->resetY();
        }
        window.closeBusy();
    }
    window.disableWindows(false);
}

} // namespace trv::opos

#pragma once
// trv::TrelvicApp: the toolkit application object of the main program. It
// turns an empty process into a shown main frame with a loaded design
// (OnInit), reads the command line, and tears everything down again
// (OnExit). It owns the document object, the user-interface locale and the
// in-memory log whose text goes into crash reports.
//
// Linux in place of macOS: there is no Dock or application menu to set up;
// files the desktop hands over arrive as "-FILE path" on the command line of
// a new process (resources/linux/trelvic2.desktop); a session's SIGTERM
// (log-out, shut-down) and SIGINT close the main frame through its quit path
// like the system's quit request; the update check reads the configured
// feed itself (platform/updater.h).
//
// Main thread only.

#include "app/command_line.h"
#include "document/config_file.h"

#include <wx/app.h>
#include <wx/debugrpt.h>
#include <wx/ipc.h>
#include <wx/log.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WXDLLIMPEXP_FWD_BASE wxLocale;
class WXDLLIMPEXP_FWD_BASE wxTimer;

namespace trv {

class cTrelvic;
class AutoUpdater;
class cUserQuestion;
class cUserQuestionRelay;
class cPlotFileDialog;
namespace platform {
class TerminationSignals;
}
struct UpdateCheckResult;

class TrelvicApp : public wxApp {
public:
    // The in-memory log target: every message of the run, for crash reports.
    // Flushing shows nothing: the text stays here. The newest 4 MiB are
    // kept, so a long run cannot fill the memory.
    class tvLogBuffer : public wxLogBuffer {
    public:
        void Clear() { text.clear(); }
        const wxString& GetText() const { return text; }
        void Flush() override {}

    protected:
        void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;

    private:
        wxString text;
    };

    // The toolkit's inter-process classes over TCP, kept available; nothing
    // in the program creates them.
    class tvConnection : public wxTCPConnection {};
    class tvServer : public wxTCPServer {
    public:
        ~tvServer() override;
        wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    private:
        tvConnection* connection = nullptr;
    };
    class tvClient : public wxTCPClient {
    public:
        ~tvClient() override;
        wxConnectionBase* OnMakeConnection() override;
        bool connect(const wxString& host, const wxString& service, const wxString& topic);

    private:
        tvConnection* connection = nullptr;
    };

    // Text numbers of the application's own messages.
    static constexpr long TEXT_UPDATE_AVAILABLE = 586;
    static constexpr long TEXT_CRASH_REPORT_REQUEST = 587;
    static constexpr long TEXT_CRASH_REPORT_SAVED = 588;
    static constexpr long TEXT_CRASH_REPORT_NOT_REWRITTEN = 1200;
    static constexpr long TEXT_NO_UPDATE_FEED = 1055;
    static constexpr long TEXT_UP_TO_DATE = 1056;
    static constexpr long TEXT_UPDATE_CHECK_FAILED = 1057;
    // Configuration key of the update feed (an https:// address; empty or
    // missing: no update checks).
    static constexpr const char* kUpdateFeedKey = "UpdateFeedURL";
    // The drawing program the sketch-export switch hands designs to, found
    // in PATH.
    static constexpr const char* kSketchProgram = "trelvic-sketch";

    TrelvicApp();
    ~TrelvicApp() override;

    // The application object when it is a TrelvicApp; null otherwise.
    static TrelvicApp* get();

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    // Writes the crash report (no window: the next start shows what it
    // holds and lets the user keep or delete it).
    void OnFatalException() override;
    // Opens a design handed over while the program runs, with progress.
    void MacOpenFile(const wxString& path);

    wxLocale* getLocale() const { return locale; }
    cTrelvic* getDocument() const { return document; }
    const cCommandLine& getCommandLine() const { return commandLine; }

    void parseCommandLine(const wxString& commandString);
    // Runs one command string (see command_line.h) against the running
    // program. True when it only opened a file or the cut was refused.
    bool executeCommandString(const wxString& command);
    void generateDebugReport(wxDebugReport::Context context, const wxString& name);

    // The design the program opens when no file is named: tv<number>.ai of
    // the resources folder when it exists, otherwise tv.ai (also for 0).
    static wxString startDesignPath(unsigned long startDesignNumber);

    // Starts a background update check with the configured feed (the start-up
    // and the update command). asked: the user chose the update command, so
    // every answer is shown, also "no feed", "up to date" and a failure; the
    // start-up's check shows only a newer version.
    void checkForUpdates(bool asked);
    // How the update checks fetch the feed; empty: curl. For tests.
    void setUpdateFetch(std::function<bool(const wxString&, std::string&, wxString&)> fetch)
    {
        updateFetch = std::move(fetch);
    }

    // Where the application's own messages go (the document's too); the
    // default shows an OK message box. For tests; set before OnInit.
    void setMessageSink(MessageSink sink) { messageSink = std::move(sink); }

    // A first start whose cutter setup (and what follows it) waits for the
    // work area's first paint.
    bool isStarting() const { return pendingStart != nullptr; }

private:
    // Start-up steps that are more than a few lines.
    bool preReadConfig(bool& firstStart, unsigned long& startDesignNumber);
    // The steps after the frame is shown: the first start's cutter setup,
    // the title, crash reports, update check, the cut switch.
    void finishStart(bool firstStart, double weedDistanceMM, bool painted = true);
    void onFirstStartPaint(wxPaintEvent& event);
    void runPendingStart();
    void removeLogTarget();
    // The hand-over of the -TSK switch; true when the drawing program got
    // the design (the exchange file written whole and the program started).
    bool runSketchExport();
    void runCommandLineCut(bool weedingFrame, double weedDistanceMM, bool stopAfterCut);
    void showPendingCrashReports();
    void onUpdateResult(const UpdateCheckResult& result, bool asked);
    void showMessage(const wxString& text) const;
    void installSignalHandlers();
    void onTerminateSignal();
    void quitOnSignal();
    // Closes the top-level windows that hold the input in an event loop of
    // their own (GTK's grab); false when there was none.
    static bool closeGrabbingWindows();
    // Answers the modal boxes GTK shows on its own over the toolkit's
    // dialogs; false when there was none.
    bool closeForeignDialogs() const;

    wxString serviceName;
    cTrelvic* document = nullptr;
    wxLocale* locale = nullptr;
    tvLogBuffer* logTarget = nullptr;
    cCommandLine commandLine;
    MessageSink messageSink;
    // What the opening of a file to be cut at once told (its text left out,
    // say): told once the cut has gone, so that it never holds the cut up.
    std::vector<wxString> heldNotices;
    std::vector<std::unique_ptr<AutoUpdater>> updaters;
    std::function<bool(const wxString&, std::string&, wxString&)> updateFetch;
    std::unique_ptr<cUserQuestion> question;
    std::unique_ptr<cUserQuestionRelay> questionRelay;
    // The plot file of a "write to file" port: the program's save dialog.
    std::unique_ptr<cPlotFileDialog> plotFileDialog;
    class OpenModalDialogs;
    std::unique_ptr<OpenModalDialogs> modalDialogs;
    std::unique_ptr<platform::TerminationSignals> terminationSignals;
    std::unique_ptr<wxTimer> quitTimer;
    struct PendingStart;
    std::unique_ptr<PendingStart> pendingStart;
    // How long a first start waits for the work area's paint.
    static constexpr int kFirstStartPaintWaitMs = 1000;
    // How often it looks again while a dialog of the user's is open.
    static constexpr int kFirstStartDialogWaitMs = 200;
    // A signal has closed the frame (or ended the loop).
    bool quitting = false;
    // The process's exit status once the -TSK hand-over has run (it runs no
    // event loop): 0 when the drawing program got the design, else 1.
    std::optional<int> sketchExitCode;
    // A quit signal came; the dialogs it ends were not answered by the user.
    bool quitRequested = false;
    // How often a quit on a signal looks again for dialogs still open.
    static constexpr int kQuitLookMs = 100;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(TrelvicApp);
};

} // namespace trv

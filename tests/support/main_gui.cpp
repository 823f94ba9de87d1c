// GoogleTest main for tests that open windows (run under a virtual display).
// The toolkit's window part is started only when tests run, so that listing
// the tests (test discovery at build time) needs no display.
//
// All tests of a program (or of one shard of it) run in this one process, so
// a listener keeps them apart: after each test it fails the test that left a
// top-level window, a modal dialog, a running event loop or a child process
// behind, removes what was left, and puts back what a test may change of the process (the
// environment, HOME included, the working folder, the locale, the toolkit's
// log target and settings, the application's names, the global config
// object, the clipboard). A test that runs too long has its modal dialogs
// ended and fails; one that does not come back even then, or that crashes,
// is named before the program ends.
#include "tests/support/test_env.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // Windows destroyed with Destroy() wait for the next idle time.
    using wxApp::DeletePendingObjects;
};

// --- The name of the running test for the crash and time-out reports --------

char g_running[512] = "";
struct sigaction g_oldActions[NSIG];
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeStderr(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

// Names the running test, then lets the signal take its earlier course (the
// default, or a sanitizer's report).
void onFatalSignal(int sig)
{
    writeStderr("\n[  CRASH   ] ");
    writeStderr(g_running[0] ? g_running : "(between tests)");
    writeStderr(sig == SIGABRT ? " aborted\n" : " crashed (fatal signal)\n");
    sigaction(sig, &g_oldActions[sig], nullptr);
    raise(sig);
}

// Installed before each test: a test may have started code (the program's
// own application object) that puts its own handlers in place.
void installCrashReport()
{
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : kFatalSignals) {
        struct sigaction old {};
        sigaction(sig, &action, &old);
        if (old.sa_handler != onFatalSignal)
            g_oldActions[sig] = old;
    }
}

// --- Time limit ---------------------------------------------------------------

// Ends every modal dialog, or else the running event loop: posted from the
// watchdog, it runs in whatever loop the stuck test is in.
void endModalLoops()
{
    bool ended = false;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            ended = true;
        }
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && !ended && loop->IsRunning())
        loop->ScheduleExit(wxID_CANCEL);
}

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void start()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_test;
        m_running = true;
        m_expired = false;
        m_wake.notify_all();
    }
    // Whether the test ran past the limit.
    bool stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_wake.notify_all();
        return m_expired;
    }
    std::chrono::seconds limit() const { return m_limit; }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit) {
            if (!m_running) {
                m_wake.wait(lock);
                continue;
            }
            const unsigned test = m_test;
            const auto sameTest = [&] { return m_quit || !m_running || m_test != test; };
            if (m_wake.wait_for(lock, m_limit, sameTest))
                continue;
            // Past the limit: end its modal loops from inside them.
            m_expired = true;
            writeStderr("\n[ TIMEOUT  ] ");
            writeStderr(g_running);
            writeStderr(" is still running: its modal dialogs and event loops are ended\n");
            wxTheApp->CallAfter([] { endModalLoops(); });
            wxWakeUpIdle();
            if (m_wake.wait_for(lock, kGrace, sameTest))
                continue;
            writeStderr("[ TIMEOUT  ] ");
            writeStderr(g_running);
            writeStderr(" did not return: the program ends here\n");
            std::fflush(stdout);
            _exit(1);
        }
    }

    static constexpr std::chrono::seconds kGrace{30};
    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    unsigned m_test = 0;
    bool m_running = false;
    bool m_expired = false;
    bool m_quit = false;
    std::thread m_thread;
};

// --- What a test may leave behind ---------------------------------------------

std::vector<std::string> environment()
{
    std::vector<std::string> vars;
    for (char** e = environ; e && *e; ++e)
        vars.emplace_back(*e);
    std::sort(vars.begin(), vars.end());
    return vars;
}

// Puts the environment back to vars (sorted "NAME=value" entries).
void restoreEnvironment(const std::vector<std::string>& vars)
{
    const std::vector<std::string> now = environment();
    if (now == vars)
        return;
    for (const std::string& entry : now) {
        const std::string name = entry.substr(0, entry.find('='));
        const bool kept = std::any_of(vars.begin(), vars.end(), [&](const std::string& v) {
            return v.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!kept)
            unsetenv(name.c_str());
    }
    for (const std::string& entry : vars) {
        const auto eq = entry.find('=');
        setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
}

// The running child processes of this process (pid and command name). The
// web view's own helper processes stay for the life of the program and are
// left out; so are children that have ended and wait to be collected.
std::map<pid_t, std::string> childProcesses()
{
    std::map<pid_t, std::string> children;
    std::error_code ec;
    const pid_t self = getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...: comm may hold spaces and parentheses.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
            continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        const char state = line[close + 2];
        const pid_t ppid = static_cast<pid_t>(std::strtol(line.c_str() + close + 4, nullptr, 10));
        if (ppid != self || state == 'Z' || comm.rfind("WebKit", 0) == 0)
            continue;
        children.emplace(static_cast<pid_t>(std::stol(name)), comm);
    }
    return children;
}

std::string describe(const wxWindow* w)
{
    std::string s = wxString(w->GetClassInfo()->GetClassName()).utf8_string();
    const wxString title = w->GetLabel();
    if (!title.empty())
        s += " \"" + title.utf8_string() + "\"";
    if (auto* dialog = dynamic_cast<const wxDialog*>(w); dialog && dialog->IsModal())
        s += " (modal)";
    else if (!w->IsShown())
        s += " (hidden)";
    return s;
}

bool isGoing(wxWindow* w) { return w->IsBeingDeleted() || wxPendingDelete.Member(w); }

class Isolation : public ::testing::EmptyTestEventListener {
public:
    explicit Isolation(TestApp* app) : m_app(app), m_watchdog(timeLimit())
    {
        m_log = new wxLogStderr;
        wxLog::SetActiveTarget(m_log);
        wxLog::SetLogLevel(wxLOG_Warning);
        m_appName = m_app->GetAppName();
        m_vendorName = m_app->GetVendorName();
        m_displayName = m_app->GetAppDisplayName();
        m_prefix = wxStandardPaths::Get().GetInstallPrefix();
        m_config = wxConfigBase::Get(false);
        const char* c = std::setlocale(LC_ALL, nullptr);
        m_cLocale = c ? c : "C";
        m_updateMode = wxUpdateUIEvent::GetMode();
        m_updateInterval = wxUpdateUIEvent::GetUpdateInterval();
        m_idleMode = wxIdleEvent::GetMode();
        std::error_code ec;
        m_cwd = std::filesystem::current_path(ec);
    }

    void OnTestSuiteStart(const ::testing::TestSuite&) override
    {
        m_suiteWindows = windows();
        m_suiteChildren = childProcesses();
    }

    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        // What the suite's own set-up made and its tear-down left.
        const auto left = leftWindows(m_suiteWindows);
        if (!left.empty()) {
            std::string names;
            for (wxWindow* w : left)
                names += "\n  " + describe(w);
            writeStderr(("[  FAILED  ] " + std::string(suite.name()) + " left windows behind:" + names + "\n").c_str());
            m_suiteFailed = true;
            closeWindows(left);
        }
        const std::string children = endNewChildren(m_suiteChildren);
        if (!children.empty()) {
            writeStderr(("[  FAILED  ] " + std::string(suite.name()) + " left child processes running (killed):" +
                         children + "\n").c_str());
            m_suiteFailed = true;
        }
    }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::snprintf(g_running, sizeof g_running, "%s.%s", info.test_suite_name(), info.name());
        installCrashReport();
        m_env = environment();
        m_testWindows = windows();
        m_testChildren = childProcesses();
        m_cppLocale = std::locale();
        m_watchdog.start();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const bool expired = m_watchdog.stop();
        if (expired)
            ADD_FAILURE_AT(info.file(), info.line()) << "ran longer than " << m_watchdog.limit().count()
                          << " s; its modal dialogs and event loops were ended";
        checkAndClean(info);
        restoreState();
        g_running[0] = '\0';
    }

    bool suiteFailed() const { return m_suiteFailed; }

private:
    static std::chrono::seconds timeLimit()
    {
        const char* v = std::getenv("TRV_TEST_TIME_LIMIT");
        const long s = v ? std::strtol(v, nullptr, 10) : 0;
        return std::chrono::seconds(s > 0 ? s : 240);
    }

    static std::set<wxWindow*> windows()
    {
        return std::set<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    }

    static std::vector<wxWindow*> leftWindows(const std::set<wxWindow*>& before)
    {
        std::vector<wxWindow*> left;
        for (wxWindow* w : wxTopLevelWindows)
            if (!before.count(w) && !isGoing(w))
                left.push_back(w);
        return left;
    }

    void closeWindows(const std::vector<wxWindow*>& left)
    {
        for (wxWindow* w : left) {
            if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            w->Destroy();
        }
        m_app->DeletePendingObjects();
    }

    // Kills and collects the children that were not running before; returns
    // their names, one a line.
    static std::string endNewChildren(const std::map<pid_t, std::string>& before)
    {
        std::string names;
        for (const auto& [pid, comm] : childProcesses()) {
            if (before.count(pid))
                continue;
            names += "\n  " + std::to_string(pid) + " " + comm;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return names;
    }

    // Failures name the test's own place.
    void checkAndClean(const ::testing::TestInfo& info)
    {
        const char* file = info.file();
        const int line = info.line();
        if (wxApp::GetInstance() != m_app) {
            ADD_FAILURE_AT(file, line) << "left another application object in place";
            wxApp::SetInstance(m_app);
        }
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            ADD_FAILURE_AT(file, line) << "left an event loop running";
            wxEventLoopBase::SetActive(nullptr);
            (void)loop;
        }
        // Windows destroyed by the test go now, as the next idle time would
        // have taken them.
        m_app->DeletePendingObjects();
        const auto left = leftWindows(m_testWindows);
        if (!left.empty()) {
            std::string names;
            for (wxWindow* w : left)
                names += "\n  " + describe(w);
            ADD_FAILURE_AT(file, line) << "left top-level windows behind (destroy them before the test ends):" << names;
            closeWindows(left);
        }
        // A process the test started and left running would outlive the
        // test program and hold CTest's output pipe open.
        const std::string children = endNewChildren(m_testChildren);
        if (!children.empty())
            ADD_FAILURE_AT(file, line) << "left child processes running (they were killed):" << children;
        // Events the test queued would reach the next test.
        m_app->DeletePendingEvents();
    }

    void restoreState()
    {
        restoreEnvironment(m_env);
        std::error_code ec;
        if (!m_cwd.empty() && std::filesystem::current_path(ec) != m_cwd)
            std::filesystem::current_path(m_cwd, ec);
        if (std::locale() != m_cppLocale)
            std::locale::global(m_cppLocale);
        const char* c = std::setlocale(LC_ALL, nullptr);
        if (!c || m_cLocale != c)
            std::setlocale(LC_ALL, m_cLocale.c_str());

        trv::test::installToolkitAssertHandler();
        if (wxLog::GetActiveTarget() != m_log)
            wxLog::SetActiveTarget(m_log);
        wxLog::SetLogLevel(wxLOG_Warning);
        wxLog::EnableLogging(true);
        wxLog::SetVerbose(false);
        wxLog::SetRepetitionCounting(false);

        if (m_app->GetAppName() != m_appName)
            m_app->SetAppName(m_appName);
        if (m_app->GetVendorName() != m_vendorName)
            m_app->SetVendorName(m_vendorName);
        if (m_app->GetAppDisplayName() != m_displayName)
            m_app->SetAppDisplayName(m_displayName);
        m_app->SetExitOnFrameDelete(true);
        if (wxStandardPaths::Get().GetInstallPrefix() != m_prefix)
            wxStandardPaths::Get().SetInstallPrefix(m_prefix);
        if (wxConfigBase::Get(false) != m_config)
            delete wxConfigBase::Set(m_config);
        wxUpdateUIEvent::SetMode(m_updateMode);
        wxUpdateUIEvent::SetUpdateInterval(m_updateInterval);
        wxIdleEvent::SetMode(m_idleMode);
        // The next test starts with an empty clipboard, as a new process did.
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
    }

    TestApp* const m_app;
    wxLog* m_log = nullptr;
    Watchdog m_watchdog;
    std::vector<std::string> m_env;
    std::filesystem::path m_cwd;
    std::string m_cLocale;
    std::locale m_cppLocale;
    std::set<wxWindow*> m_suiteWindows;
    std::set<wxWindow*> m_testWindows;
    std::map<pid_t, std::string> m_suiteChildren;
    std::map<pid_t, std::string> m_testChildren;
    wxString m_appName;
    wxString m_vendorName;
    wxString m_displayName;
    wxString m_prefix;
    wxConfigBase* m_config = nullptr;
    wxUpdateUIMode m_updateMode = wxUPDATE_UI_PROCESS_ALL;
    long m_updateInterval = 0;
    wxIdleMode m_idleMode = wxIDLE_PROCESS_ALL;
    bool m_suiteFailed = false;
};

// Under CTest's resource allocation (test.sh) the test runs on the virtual
// display it was handed ("id:<display number>,slots:1").
void takeHandedDisplay()
{
    const char* group = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
    if (!group || std::strncmp(group, "id:", 3) != 0)
        return;
    std::string id(group + 3);
    id = id.substr(0, id.find(','));
    setenv("DISPLAY", (":" + id).c_str(), 1);
}

// GDK looks for GL as it opens the display, and the GL dispatcher (glvnd's
// libGLX) loads the driver's GLX library for it, which keeps what it sets
// up for the display to the end. As the process ends the dispatcher unloads
// that library again, before the leak checker looks: what the driver keeps
// then looks lost, in every process. Kept loaded, it stays reachable.
void keepGlDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find("/libGLX_") != std::string::npos)
                static_cast<std::vector<std::string>*>(data)->push_back(path);
            return 0;
        },
        &drivers);
    for (const std::string& path : drivers)
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    takeHandedDisplay();
    // GTK keeps its own settings (the file chooser's, the print dialog's)
    // through GSettings. With the desktop's backend a write starts a thread
    // that looks for the session bus and, without one, forks to launch it:
    // a child of this process that now and then is still there when a test
    // ends. The tests keep those settings in memory.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    auto* app = new TestApp;
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot initialise the toolkit (is there a display?)\n");
        return 1;
    }
    keepGlDriversLoaded();
    trv::test::installToolkitAssertHandler();
    int rc = 0;
    {
        auto* isolation = new Isolation(app);
        ::testing::UnitTest::GetInstance()->listeners().Append(isolation);
        rc = RUN_ALL_TESTS();
        if (isolation->suiteFailed())
            rc = 1;
        delete ::testing::UnitTest::GetInstance()->listeners().Release(isolation);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

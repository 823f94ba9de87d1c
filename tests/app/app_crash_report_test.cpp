// The crash report: a real crash (a fatal signal in a child process) leaves
// the archive with its members, shows nothing, and is remembered for the
// next start.

#include "app/app.h"
#include "app/crash_report.h"
#include "model/xml.h"
#include "tests/support/test_env.h"

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace trv::test {
namespace {

class CrashReport : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_oldName = wxAppConsole::GetInstance()->GetAppName();
        // The user-dirs list is looked for under the test's home.
        if (const char* configHome = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfigHome = configHome;
        unsetenv("XDG_CONFIG_HOME");
        wxAppConsole::GetInstance()->SetAppName("Trelvic2");
        writeFile(userDir() / "config.xml", "<?xml version=\"1.0\"?>\n<Config><FirstTime>0</FirstTime></Config>\n");
    }
    void TearDown() override
    {
        wxAppConsole::GetInstance()->SetAppName(m_oldName);
        if (m_oldConfigHome)
            setenv("XDG_CONFIG_HOME", m_oldConfigHome->c_str(), 1);
        TempDirTest::TearDown();
    }

    std::filesystem::path userDir() const { return std::filesystem::path(xml::getUserDir().utf8_string()); }
    std::filesystem::path desktop() const { return dir() / "home" / "Desktop"; }

    // Crashes a child process that has the program's application object.
    void crashChild()
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto* app = new TrelvicApp; // switches the fatal-signal handling on
            wxApp::SetInstance(app);
            app->SetAppName("Trelvic2");
            std::raise(SIGSEGV);
            _exit(0); // not reached when the handler works
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the crash still ends the process";
    }

    static std::vector<std::filesystem::path> archivesIn(const std::filesystem::path& folder)
    {
        std::vector<std::filesystem::path> found;
        if (!std::filesystem::exists(folder))
            return found;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("TrelvicPro2-", 0) == 0 && e.path().extension() == ".zip")
                found.push_back(e.path());
        }
        return found;
    }

    static std::set<std::string> membersOf(const std::filesystem::path& zip)
    {
        std::set<std::string> names;
        wxFFileInputStream in(wxString::FromUTF8(zip.string()));
        wxZipInputStream z(in);
        while (wxZipEntry* e = z.GetNextEntry()) {
            names.insert(e->GetName().utf8_string());
            delete e;
        }
        return names;
    }

private:
    wxString m_oldName;
    std::optional<std::string> m_oldConfigHome;
};

TEST_F(CrashReport, CrashLeavesTheArchiveOnTheDesktop)
{
    std::filesystem::create_directories(desktop());
    crashChild();
    const auto archives = archivesIn(desktop());
    ASSERT_EQ(archives.size(), 1u);
    const auto members = membersOf(archives[0]);
    EXPECT_TRUE(members.count("debug.log"));
    EXPECT_TRUE(members.count("config.xml"));
    EXPECT_FALSE(members.count("Last workfile")) << "no design was open";

    // The next start learns of it once.
    const auto pending = cCrashReport::takePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].utf8_string(), archives[0].string());
    EXPECT_TRUE(cCrashReport::takePending().empty());
}

TEST_F(CrashReport, WithoutADesktopTheDataFolderTakesIt)
{
    crashChild();
    EXPECT_TRUE(archivesIn(dir() / "home").empty()) << "the home folder itself is no desktop";
    EXPECT_EQ(archivesIn(userDir()).size(), 1u);
    // The next start's notice must not say "on the desktop" (it did: any
    // folder but home counted as the desktop).
    const auto pending = cCrashReport::takePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(cCrashReport::isDesktopFolder(wxFileName(pending[0]).GetPath()));
    EXPECT_TRUE(cCrashReport::getDesktopFolder().empty());
}

// The desktop is the folder the XDG user-dirs list names, ~/Desktop when it
// names none; a list entry of the home folder means no desktop.
TEST_F(CrashReport, TheDesktopIsTheOneTheUserDirsListNames)
{
    const std::filesystem::path home = dir() / "home";
    const std::filesystem::path elsewhere = dir() / "elsewhere";
    struct Case {
        const char* name;
        std::string list; // empty: no user-dirs.dirs
        std::filesystem::path expected; // empty: the data folder
    };
    const Case cases[] = {
        {"no list", "", home / "Desktop"},
        {"a translated desktop", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home / "Schreibtisch"},
        {"an absolute path", "# comment\nXDG_DESKTOP_DIR=\"" + elsewhere.string() + "\"\n", elsewhere},
        {"the home folder", "XDG_DESKTOP_DIR=\"$HOME/\"\n", {}},
        {"a listed folder that is missing", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n", {}},
        {"the last entry counts",
         "XDG_DESKTOP_DIR=\"$HOME/Gone\"\nXDG_MUSIC_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
         home / "Schreibtisch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& folder : {home / "Desktop", home / "Schreibtisch", elsewhere})
            std::filesystem::create_directories(folder);
        std::filesystem::remove(home / ".config" / "user-dirs.dirs");
        if (!c.list.empty())
            writeFile(home / ".config" / "user-dirs.dirs", c.list);
        const std::filesystem::path folder(cCrashReport::getFolder().utf8_string());
        EXPECT_EQ(folder, c.expected.empty() ? userDir() : c.expected);
        EXPECT_EQ(cCrashReport::isDesktopFolder(wxString::FromUTF8(folder.string())), !c.expected.empty());
        EXPECT_FALSE(cCrashReport::isDesktopFolder(wxString::FromUTF8(userDir().string())));
    }
    // XDG_CONFIG_HOME moves the list.
    writeFile(dir() / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + elsewhere.string() + "\"\n");
    setenv("XDG_CONFIG_HOME", (dir() / "config").c_str(), 1);
    EXPECT_EQ(std::filesystem::path(cCrashReport::getFolder().utf8_string()), elsewhere);
}

TEST_F(CrashReport, ReportsOfDifferentSecondsNeverReplaceEachOther)
{
    std::filesystem::create_directories(desktop());
    const std::filesystem::path design = dir() / "job.eps";
    writeFile(design, "%!PS\n");
    cCrashReport::Contents contents;
    contents.logText = "opened job.eps\n";
    contents.configPath = wxString::FromUTF8((userDir() / "config.xml").string());
    contents.lastFile = wxString::FromUTF8(design.string());
    const wxString first = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000000);
    const wxString second = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000001);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.EndsWith("TrelvicPro2-1700000000.zip"));
    EXPECT_EQ(archivesIn(desktop()).size(), 2u);
    EXPECT_TRUE(membersOf(first.utf8_string()).count("job.eps")) << "the last work file goes in";
    EXPECT_EQ(cCrashReport::takePending().size(), 2u);
}

TEST(CrashLog, KeepsMessagesButNotDebugOnes)
{
    TrelvicApp::tvLogBuffer log;
    wxLog* old = wxLog::SetActiveTarget(&log);
    const wxLogLevel level = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Max);
    wxLogWarning("port COM3 gone");
    wxLogMessage("job 17 sent");
    wxLogDebug("noise");
    wxLog::SetLogLevel(level);
    wxLog::SetActiveTarget(old);
    EXPECT_TRUE(log.GetText().Contains("port COM3 gone"));
    EXPECT_TRUE(log.GetText().Contains("job 17 sent"));
    EXPECT_FALSE(log.GetText().Contains("noise"));
    log.Clear();
    EXPECT_TRUE(log.GetText().empty());
}

} // namespace
} // namespace trv::test

// The crash report: a real crash (a fatal signal in a child process) leaves
// the archive with its members, shows nothing, and is remembered for the
// next start, which reads the archive back for the user to see.

#include "app/app.h"
#include "app/crash_report.h"
#include "model/xml.h"
#include "tests/support/test_env.h"
#include "tests/support/zip_builder.h"

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <csignal>
#include <functional>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace trv::test {
namespace {

// Writes crash reports under a throw-away home and checks what comes back. A report is made either
// by a forked child that dies of SIGSEGV or by calling cCrashReport::write with a fixed time. It
// is then found as a zip in a folder, through takePending, or by loading it into a
// cSavedCrashReport. The data folder and the desktop depend on the application's name, HOME and
// XDG_CONFIG_HOME, so the fixture sets the name and clears the variable before a test runs. The
// desktop folder is not made by the set-up: whether a test creates it decides where the report
// goes.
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
        // Written after the name is set, because userDir() follows the application's name. The
        // tests expect this file in the archive as config.xml.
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
    // Names the folder without creating it. A test that wants the report there must make it first.
    std::filesystem::path desktop() const { return dir() / "home" / "Desktop"; }

    // What a crash while job.eps was open hands the report.
    cCrashReport::Contents jobContents()
    {
        // With the desktop in place, write() puts the archive there and not in the data folder.
        std::filesystem::create_directories(desktop());
        const std::filesystem::path design = dir() / "job.eps";
        writeFile(design, "%!PS\n");
        cCrashReport::Contents contents;
        contents.logText = "opened job.eps\n";
        contents.configPath = wxString::FromUTF8((userDir() / "config.xml").string());
        contents.lastFile = wxString::FromUTF8(design.string());
        return contents;
    }

    // Crashes a child process that has the program's application object.
    void crashChild()
    {
        // The child inherits the environment, so it resolves the same home and data folder as the
        // test, and the parent can look for its report there.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto* app = new TrelvicApp; // switches the fatal-signal handling on
            wxApp::SetInstance(app);
            // The name belongs to the application object, and this one is new. Without the name
            // the child would use another data folder than the one the test looks in.
            app->SetAppName("Trelvic2");
            std::raise(SIGSEGV);
            // Ends the child without returning into the test runner. The normal exit status then
            // fails the parent's WIFSIGNALED check.
            _exit(0); // not reached when the handler works
        }
        int status = 0;
        // Blocks until the child is gone, so the report is complete before a caller looks for it.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the crash still ends the process";
    }

    // Lists the report archives directly in folder, in no particular order; subfolders are not
    // searched.
    static std::vector<std::filesystem::path> archivesIn(const std::filesystem::path& folder)
    {
        std::vector<std::filesystem::path> found;
        // A directory_iterator on a missing folder would throw; here a missing folder simply holds
        // no archives.
        if (!std::filesystem::exists(folder))
            return found;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 is a prefix test: "TrelvicPro2-1700000000.zip" matches,
            // "old-TrelvicPro2-1.zip" does not.
            if (name.rfind("TrelvicPro2-", 0) == 0 && e.path().extension() == ".zip")
                found.push_back(e.path());
        }
        return found;
    }

    static std::set<std::string> membersOf(const std::filesystem::path& zip)
    {
        std::set<std::string> names;
        wxFFileInputStream in(wxString::FromUTF8(zip.string()));
        // The zip stream reads through in, so in is declared first and destroyed last.
        wxZipInputStream z(in);
        while (wxZipEntry* e = z.GetNextEntry()) {
            names.insert(e->GetName().utf8_string());
            // GetNextEntry hands the entry over to the caller, who has to delete it.
            delete e;
        }
        return names;
    }

private:
    wxString m_oldName;
    // No value means the variable was not set at all, which differs from being set to an empty
    // string.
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
    // Taking the pending reports also clears the record, so a second call finds none.
    EXPECT_TRUE(cCrashReport::takePending().empty());
}

TEST_F(CrashReport, WithoutADesktopTheDataFolderTakesIt)
{
    // No desktop folder exists here, so the report has to fall back to the data folder.
    crashChild();
    EXPECT_TRUE(archivesIn(dir() / "home").empty()) << "the home folder itself is no desktop";
    EXPECT_EQ(archivesIn(userDir()).size(), 1u);
    // The next start's notice must not say "on the desktop" (it did: any
    // folder but home counted as the desktop).
    const auto pending = cCrashReport::takePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(cCrashReport::isDesktopFolder(wxFileName(pending[0]).GetPath()));
    // An empty string is how getDesktopFolder says that there is no desktop.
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
        // Made again for each case, so that a fallback to the data folder comes from the list and
        // not from a missing folder. "Gone" is left out on purpose: a list naming it gives the
        // data folder although ~/Desktop exists.
        for (const auto& folder : {home / "Desktop", home / "Schreibtisch", elsewhere})
            std::filesystem::create_directories(folder);
        // Clears the list of the case before; removing a file that is not there is no error.
        std::filesystem::remove(home / ".config" / "user-dirs.dirs");
        if (!c.list.empty())
            writeFile(home / ".config" / "user-dirs.dirs", c.list);
        const std::filesystem::path folder(cCrashReport::getFolder().utf8_string());
        // An empty expected path stands for the data folder, and line by line the same emptiness
        // decides whether the folder counts as the desktop.
        EXPECT_EQ(folder, c.expected.empty() ? userDir() : c.expected);
        EXPECT_EQ(cCrashReport::isDesktopFolder(wxString::FromUTF8(folder.string())), !c.expected.empty());
        EXPECT_FALSE(cCrashReport::isDesktopFolder(wxString::FromUTF8(userDir().string())));
    }
    // XDG_CONFIG_HOME moves the list.
    writeFile(dir() / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + elsewhere.string() + "\"\n");
    // The last case left a list under ~/.config that names Schreibtisch, so getting elsewhere
    // proves that the moved list is the one read.
    setenv("XDG_CONFIG_HOME", (dir() / "config").c_str(), 1);
    EXPECT_EQ(std::filesystem::path(cCrashReport::getFolder().utf8_string()), elsewhere);
}

TEST_F(CrashReport, ReportsOfDifferentSecondsNeverReplaceEachOther)
{
    const cCrashReport::Contents contents = jobContents();
    // Context_Current lets a report be written from the running test without a crash. The time
    // given becomes part of the file name, so one second more gives another archive.
    const wxString first = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000000);
    const wxString second = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000001);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.EndsWith("TrelvicPro2-1700000000.zip"));
    EXPECT_EQ(archivesIn(desktop()).size(), 2u);
    EXPECT_TRUE(membersOf(first.utf8_string()).count("job.eps")) << "the last work file goes in";
    EXPECT_EQ(cCrashReport::takePending().size(), 2u);
}

// What the next start shows: the members as written, with the descriptions
// they were written with; the user may leave members out (the archive is
// written again without them) or drop the report.
TEST_F(CrashReport, ASavedReportReadsBackAndIsCutOrDropped)
{
    const cCrashReport::Contents contents = jobContents();
    const wxString archive = cCrashReport::write(wxDebugReport::Context_Current, contents, 1700000000);
    ASSERT_FALSE(archive.empty());
    const std::filesystem::path zip(archive.utf8_string());

    // Collects name and description of each member, checking on the way that every index below the
    // count can be read.
    const auto described = [](const cSavedCrashReport& report) {
        std::map<std::string, std::string> members;
        for (std::size_t i = 0; i < report.GetFilesCount(); ++i) {
            wxString name, description;
            EXPECT_TRUE(report.GetFile(i, &name, &description));
            members[name.utf8_string()] = description.utf8_string();
        }
        return members;
    };
    const std::map<std::string, std::string> ours{
        {"debug.log", "Trelvic information"}, {"config.xml", "Trelvic Configuration"}, {"job.eps", "Last workfile"}};
    {
        cSavedCrashReport report;
        ASSERT_TRUE(report.load(archive));
        EXPECT_EQ(report.getArchive(), archive);
        // Not const, as operator[] is used below: a missing member then reads as an empty
        // description and fails the comparison.
        auto members = described(report);
        for (const auto& [name, description] : ours)
            EXPECT_EQ(members[name], description) << name;
        EXPECT_GT(members.size(), ours.size()) << "the toolkit's context goes in too";
        // Loading unpacks the members into the report's own directory, where their contents can be
        // compared.
        EXPECT_EQ(readFile(std::filesystem::path(report.GetDirectory().utf8_string()) / "debug.log"),
                  "opened job.eps\n");

        // Nothing left out: the archive stays as it was written.
        const auto written = std::filesystem::last_write_time(zip);
        // Both bytes and write time are compared, since a rewrite could produce the same bytes and
        // would show only in the time.
        const std::string bytes = readFile(zip);
        ASSERT_TRUE(report.keep());
        EXPECT_EQ(readFile(zip), bytes);
        EXPECT_EQ(std::filesystem::last_write_time(zip), written);

        // Dropping a member changes the loaded report; the keep() that follows writes the archive
        // again without it.
        report.RemoveFile("job.eps");
        ASSERT_TRUE(report.keep());
    }
    EXPECT_EQ(archivesIn(desktop()).size(), 1u);
    // Counts whatever lies on the desktop, as a temporary file left by the rewrite need not match
    // the name filter of archivesIn.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop()), std::filesystem::directory_iterator()),
              1)
        << "no new archive left beside the old one";
    {
        // A fresh object reads the archive from disk, so the checks see what the rewrite stored
        // and not the state of the first report.
        cSavedCrashReport again;
        ASSERT_TRUE(again.load(archive));
        auto members = described(again);
        EXPECT_EQ(members.count("job.eps"), 0u);
        EXPECT_EQ(members["debug.log"], "Trelvic information") << "descriptions survive the rewrite";
        ASSERT_TRUE(again.discard());
    }
    EXPECT_FALSE(std::filesystem::exists(zip));
}

// Whatever lies at a recorded path, nothing is shown that is not a report,
// and nothing read from an archive lands outside the report's own folder.
TEST_F(CrashReport, OnlyReadableArchivesAreShownAndTheirMembersStayInside)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make; // empty: no file
        bool shown;
    };
    const Case cases[] = {
        {"missing", {}, false},
        {"not a zip", [](const auto& p) { writeFile(p, "PK\x03\x04 broken"); }, false},
        {"an empty zip", [](const auto& p) { ASSERT_TRUE(ZipBuilder().write(p)); }, false},
        {"a member named to climb out",
         [](const auto& p) { ASSERT_TRUE(ZipBuilder().add("../../climbed.txt", "x").add("debug.log", "y").write(p)); },
         true},
        {"the same name twice",
         [](const auto& p) { ASSERT_TRUE(ZipBuilder().add("a/debug.log", "x").add("b/debug.log", "y").write(p)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path zip = dir() / "reports" / "TrelvicPro2-1.zip";
        std::filesystem::remove_all(zip.parent_path());
        std::filesystem::create_directories(zip.parent_path());
        // An empty std::function tests false, and calling it would throw; the "missing" case
        // therefore leaves no file.
        if (c.make)
            c.make(zip);
        cSavedCrashReport report;
        EXPECT_EQ(report.load(wxString::FromUTF8(zip.string())), c.shown);
        // A refused archive must also leave no members behind. That covers "a/debug.log" beside
        // "b/debug.log": once the folders are stripped, both would be debug.log.
        EXPECT_EQ(report.GetFilesCount() > 0, c.shown);
        for (std::size_t i = 0; i < report.GetFilesCount(); ++i) {
            wxString name, description;
            report.GetFile(i, &name, &description);
            EXPECT_EQ(name.Find('/'), wxNOT_FOUND) << name;
            EXPECT_EQ(description, name) << "a member without a description shows its name";
        }
        const std::filesystem::path own(report.GetDirectory().utf8_string());
        // "../../climbed.txt" taken literally from the report's folder would land two levels up.
        // The level between is checked as well.
        EXPECT_FALSE(std::filesystem::exists(own.parent_path() / "climbed.txt"));
        EXPECT_FALSE(std::filesystem::exists(own.parent_path().parent_path() / "climbed.txt"));
    }
}

TEST(CrashLog, KeepsMessagesButNotDebugOnes)
{
    TrelvicApp::tvLogBuffer log;
    // The buffer lives on this function's stack, so the former target has to be put back before it
    // goes out of scope.
    wxLog* old = wxLog::SetActiveTarget(&log);
    const wxLogLevel level = wxLog::GetLogLevel();
    // Lets all levels through to the target, so that a missing debug message is the buffer's doing
    // and not the global threshold's.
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

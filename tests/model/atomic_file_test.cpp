// Whole-file replacement, the one road every save of the programs takes:
// a failure at each step (a write, the sync, the close, the rename) leaves the
// old file byte for byte and is reported; a kill at each step leaves the old
// file or the new one whole, and the temporary file it leaves is removed
// later, while a running program's is not. The steps fail in the real system
// calls: the replacement runs in a child process under the fault shim.

#include "model/atomic_file.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace trv::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    bool killed = false;
    int exitCode = -1;
    std::string error; // the child's standard error
};

class AtomicFile : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fs::create_directory(path("work"));
        // The old file spans several writes of the new one's size.
        for (int i = 0; i < 40000; ++i)
            m_old += "old line " + std::to_string(i) + "\n";
        for (int i = 0; i < 50000; ++i)
            m_new += "new line " + std::to_string(i) + "\n";
        writeFile(path("new.bytes"), m_new);
    }

    // The names in the working folder.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(path("work")))
            names.insert(e.path().filename().string());
        return names;
    }

    // Replaces work/doc.tvpro2 with new.bytes in a child process, with the
    // fault shim set to step and action (no shim for an empty step); the save
    // is recorded in dataFolder when one is given.
    Outcome replaceInChild(const std::string& step, const std::string& action, const fs::path& dataFolder = {})
    {
        const std::string errors = path("child.err").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!step.empty()) {
                ::setenv("LD_PRELOAD", TRV_FAULT_SHIM, 1);
                ::setenv("TRV_FAULT_STEP", step.c_str(), 1);
                ::setenv("TRV_FAULT_ACTION", action.c_str(), 1);
                // The shim comes before the sanitizer runtime in a sanitized build.
                ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
            }
            if (!std::freopen(errors.c_str(), "w", stderr))
                ::_exit(3);
            const std::string target = path("work/doc.tvpro2").string();
            const std::string source = path("new.bytes").string();
            const std::string data = dataFolder.string();
            ::execl(TRV_REPLACE_FILE_CHILD, TRV_REPLACE_FILE_CHILD, target.c_str(), source.c_str(),
                    data.empty() ? static_cast<char*>(nullptr) : data.c_str(), static_cast<char*>(nullptr));
            ::_exit(4);
        }
        Outcome out;
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        out.error = readFile(errors);
        return out;
    }

    std::string m_old;
    std::string m_new;
};

struct StepRow {
    const char* name;
    const char* step;    // the fault shim's step
    const char* action;  // fail or kill
    bool newFileInPlace; // else the old file
    const char* reason;  // part of the reported error (failures)
};

const StepRow kSteps[] = {
    // A failure at any step: the old file, byte for byte, the reason told,
    // nothing left beside it.
    {"FailedWrite", "write", "fail", false, "cannot write"},
    {"FailedSync", "fsync", "fail", false, "to the disk"},
    // A network file system or a quota reports a lost write only here; this
    // used to count as saved, and the document was lost.
    {"FailedClose", "close", "fail", false, "cannot finish writing"},
    {"FailedRename", "rename", "fail", false, "cannot put the new file in place"},
    // A kill at any step: one whole file under the name. The old one used to
    // be deleted before the new one took its name, and a kill between the
    // two left no document at all.
    {"KilledWhileWriting", "write", "kill", false, nullptr},
    {"KilledBeforeTheSync", "fsync", "kill", false, nullptr},
    {"KilledBeforeTheClose", "close", "kill", false, nullptr},
    {"KilledBeforeTheRename", "rename", "kill", false, nullptr},
    {"KilledAfterTheRename", "syncfolder", "kill", true, nullptr},
};

class AtomicFileStep : public AtomicFile, public ::testing::WithParamInterface<StepRow> {};

TEST_P(AtomicFileStep, LeavesOneWholeFile)
{
    const StepRow& row = GetParam();
    writeFile(path("work/doc.tvpro2"), m_old);

    const Outcome out = replaceInChild(row.step, row.action);
    const bool killed = std::string(row.action) == "kill";
    ASSERT_EQ(out.killed, killed) << "exit " << out.exitCode << ": " << out.error;
    const std::string now = readFile(path("work/doc.tvpro2"));
    EXPECT_EQ(now.size(), (row.newFileInPlace ? m_new : m_old).size());
    EXPECT_TRUE(now == (row.newFileInPlace ? m_new : m_old)) << "the file under the name is not whole";

    if (!killed) {
        EXPECT_EQ(out.exitCode, 1) << "a failure reported as success";
        EXPECT_NE(out.error.find(row.reason), std::string::npos) << out.error;
        EXPECT_NE(out.error.find("Input/output error"), std::string::npos) << out.error;
        EXPECT_EQ(entries(), std::set<std::string>{"doc.tvpro2"}) << "a temporary file was left";
        return;
    }

    // What a kill leaves goes at the next start: only our temporary file.
    writeFile(path("work/.doc.tvpro2.swp"), "an editor's");
    const int leftovers = row.newFileInPlace ? 0 : 1;
    EXPECT_EQ(entries().size(), 2u + leftovers);
    EXPECT_EQ(removeStaleTemporaries(wxString::FromUTF8(path("work").string())), leftovers);
    EXPECT_EQ(entries(), (std::set<std::string>{".doc.tvpro2.swp", "doc.tvpro2"}));

    // And the next save goes through.
    const Outcome again = replaceInChild("", "");
    EXPECT_EQ(again.exitCode, 0) << again.error;
    EXPECT_TRUE(readFile(path("work/doc.tvpro2")) == m_new);
}

INSTANTIATE_TEST_SUITE_P(Steps, AtomicFileStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// A kill leaves a temporary file that the next save of the same file removes
// as well (a document saved outside the folders swept at the start).
TEST_F(AtomicFile, NextSaveOfTheFileRemovesWhatAKillLeft)
{
    writeFile(path("work/doc.tvpro2"), m_old);
    ASSERT_TRUE(replaceInChild("close", "kill").killed);
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(replaceInChild("", "").exitCode, 0);
    EXPECT_EQ(entries(), std::set<std::string>{"doc.tvpro2"});
}

// A save outside the data folder leaves a record there while it runs, so
// that a kill at any step leaves nothing the next start misses: a document
// saved by Save As into any folder used to keep its hidden temporary file
// (of the document's size) for good. A save that ends takes its record
// along; a running program's record and anything a record names that is no
// temporary file of ours stay.
TEST_F(AtomicFile, TheStartFollowsTheRecordsOfKilledSavesAnywhere)
{
    const fs::path data = path("data");
    fs::create_directory(data);
    const auto records = [&] {
        std::set<std::string> names;
        if (fs::exists(data / "Saving"))
            for (const auto& e : fs::directory_iterator(data / "Saving"))
                names.insert(e.path().filename().string());
        return names;
    };
    const wxString dataFolder = wxString::FromUTF8(data.string());

    for (const StepRow& row : kSteps) {
        if (std::string(row.action) != "kill")
            continue;
        SCOPED_TRACE(row.name);
        writeFile(path("work/doc.tvpro2"), m_old);
        ASSERT_TRUE(replaceInChild(row.step, row.action, data).killed);
        EXPECT_EQ(records().size(), 1u);
        EXPECT_EQ(removeUnfinishedSaves(dataFolder), row.newFileInPlace ? 0 : 1);
        EXPECT_EQ(entries(), std::set<std::string>{"doc.tvpro2"});
        EXPECT_TRUE(records().empty());
    }

    EXPECT_EQ(replaceInChild("", "", data).exitCode, 0);
    EXPECT_TRUE(records().empty()) << "a finished save left its record";

    // A running program's save (this process), and a record naming a file
    // that is none of our temporary files.
    const std::string running = std::to_string(::getpid());
    writeFile(path("work/.doc.tvpro2." + running + "-0-0000abcd.trv.tmp"), "x");
    writeFile(data / "Saving" / (running + "-0"), path("work/doc.tvpro2").string());
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    writeFile(data / "Saving" / (std::to_string(ended) + "-0"), path("work/notes.txt").string());
    writeFile(path("work/notes.txt"), "mine");
    EXPECT_EQ(removeUnfinishedSaves(dataFolder), 0);
    EXPECT_EQ(records(), std::set<std::string>{running + "-0"});
    EXPECT_EQ(readFile(path("work/notes.txt")), "mine");
    EXPECT_EQ(entries().size(), 3u);
}

// Only names this program makes, of processes no longer running, go.
TEST_F(AtomicFile, StaleTemporariesAreOnlyOurOwnOfEndedProcesses)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(ended);
    const std::string running = std::to_string(::getpid());

    const std::set<std::string> kept = {
        ".doc.tvpro2." + running + "-0-0000abcd.trv.tmp", // a save in progress
        "doc.tvpro2",
        ".doc.tvpro2.swp",
        ".doc.tvpro2." + gone + "-0-0000abcd.tmp",        // not our suffix
        ".doc.tvpro2." + gone + "-0-abcd.trv.tmp",        // not our shape
        "doc.tvpro2." + gone + "-0-0000abcd.trv.tmp",     // not hidden
        "notes.txt",
    };
    const std::set<std::string> stale = {
        ".doc.tvpro2." + gone + "-3-0000abcd.trv.tmp",
        ".config.xml." + gone + "-0-ffffffff.trv.tmp",
    };
    for (const auto& name : kept)
        writeFile(path("work") / name, "x");
    for (const auto& name : stale)
        writeFile(path("work") / name, "x");
    const wxString folder = wxString::FromUTF8(path("work").string());

    // One file's leftovers alone.
    EXPECT_EQ(removeStaleTemporaries(folder, "config.xml"), 1);
    EXPECT_TRUE(fs::exists(path("work") / (".doc.tvpro2." + gone + "-3-0000abcd.trv.tmp")));
    EXPECT_EQ(removeStaleTemporaries(folder), 1);
    EXPECT_EQ(entries(), kept);
}

// The seam the window tests use fails one step of the next replacement only.
TEST_F(AtomicFile, InjectedFailureHitsOneReplacement)
{
    const wxString target = wxString::FromUTF8(path("work/doc.tvpro2").string());
    writeFile(path("work/doc.tvpro2"), m_old);
    wxString error;
    trv::testing::failNextFileStep(eFileStep::close, EIO);
    EXPECT_FALSE(replaceFile(target, m_new.data(), m_new.size(), error));
    EXPECT_NE(error.Find("Input/output error"), wxNOT_FOUND) << error;
    EXPECT_TRUE(readFile(path("work/doc.tvpro2")) == m_old);
    EXPECT_TRUE(replaceFile(target, m_new.data(), m_new.size(), error)) << error;
    EXPECT_TRUE(readFile(path("work/doc.tvpro2")) == m_new);
    EXPECT_EQ(entries(), std::set<std::string>{"doc.tvpro2"});
}

} // namespace
} // namespace trv::test

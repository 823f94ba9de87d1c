// Tests that misbehave on purpose, for check_isolation.sh: the shared main of
// the window tests runs many tests in one process, and what one test leaves
// behind must fail that test while the next one starts clean. They are
// disabled, so that only the script runs them.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace {

std::filesystem::path g_startFolder;

TEST(DISABLED_Leftovers, LeavesAFrame)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Frame left behind");
    frame->Show();
}

TEST(DISABLED_Leftovers, StartsWithoutTheFrame)
{
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

TEST(DISABLED_Leftovers, ChangesTheProcess)
{
    g_startFolder = std::filesystem::current_path();
    setenv("TRV_LEFT_BEHIND", "1", 1);
    unsetenv("TRV_SOURCE_DIR");
    std::filesystem::current_path("/");
    wxTheApp->SetAppName("LeftBehind");
}

TEST(DISABLED_Leftovers, StartsWithTheProcessBack)
{
    EXPECT_EQ(std::getenv("TRV_LEFT_BEHIND"), nullptr);
    EXPECT_NE(std::getenv("TRV_SOURCE_DIR"), nullptr);
    EXPECT_EQ(std::filesystem::current_path(), g_startFolder);
    EXPECT_NE(wxTheApp->GetAppName(), "LeftBehind");
}

TEST(DISABLED_Leftovers, LeavesAChildProcess)
{
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
}

TEST(DISABLED_Leftovers, IsNotBlamedForTheChild)
{
    SUCCEED();
}

// Never ends by itself: the time limit (TRV_TEST_TIME_LIMIT) ends the modal
// loop and fails the test.
TEST(DISABLED_Leftovers, HangsInAModalDialog)
{
    wxDialog dialog(nullptr, wxID_ANY, "Hanging dialog");
    dialog.ShowModal();
}

TEST(DISABLED_Leftovers, RunsAfterTheHang)
{
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

TEST(DISABLED_Crash, Crashes)
{
    std::raise(SIGSEGV);
}

} // namespace

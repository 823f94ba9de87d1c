#pragma once
// What every test program shares: where the sources and the staged tree are,
// a fresh temporary folder per test, and the toolkit's asserts as failures.

#include <gtest/gtest.h>
#include <wx/string.h>

#include <filesystem>
#include <string>

namespace trv::test {

// The source tree (for tests/fixtures/) and the staged install tree of the build.
std::filesystem::path sourceDir();
std::filesystem::path stageDir();
std::filesystem::path fixture(const std::string& relative);

// The staged plug-ins need the window toolkit. The programs have it loaded
// before any plug-in, so it stays when a plug-in goes; a test program without
// windows calls this before it loads one. Otherwise the toolkit's libraries
// come and go with each plug-in, and the allocations the graphics libraries
// make as they load are lost with them (the leak checker reports them).
void keepWindowToolkitLoaded();

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// Returns the offset of the first bad byte, or npos when all is well.
std::size_t firstInvalidUtf8(const std::string& bytes);

// True once the child process pid handles signal sig itself. A child that
// has not yet replaced this program's image (between its fork and its exec)
// does not count: it shows the handlers this test program has installed,
// which its exec then resets.
bool childHandlesSignal(int pid, int sig);

// Number of toolkit asserts seen since the program started. The assert handler
// turns each one into a test failure; a test that provokes one on purpose can
// use ExpectToolkitAssert to take it back.
int toolkitAssertCount();
void installToolkitAssertHandler();

class ExpectToolkitAssert {
public:
    ExpectToolkitAssert();
    ~ExpectToolkitAssert();
    int count() const;
    ExpectToolkitAssert(const ExpectToolkitAssert&) = delete;
    ExpectToolkitAssert& operator=(const ExpectToolkitAssert&) = delete;
private:
    int m_start;
};

// A fresh temporary folder for each test, removed afterwards. HOME points into
// it while the test runs, so per-user data never touches the real home.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path path(const std::string& name) const { return m_dir / name; }
    wxString wxPath(const std::string& name) const;
    static void writeFile(const std::filesystem::path& p, const std::string& bytes);
    static std::string readFile(const std::filesystem::path& p);
private:
    std::filesystem::path m_dir;
    std::string m_oldHome;
    bool m_hadHome = false;
};

// Switches LC_ALL (and the C++ global locale) to a locale with "," as the
// decimal separator for its lifetime. ok() is false where none can be made.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    bool ok() const { return m_ok; }
    const std::string& name() const { return m_name; }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
private:
    bool m_ok = false;
    std::string m_name;
    std::string m_old;
};

} // namespace trv::test

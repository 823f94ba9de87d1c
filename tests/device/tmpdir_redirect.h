#pragma once
// Points the system's temporary folder (TMPDIR) at a folder of the test's own,
// so that every temporary file the code under test leaves behind is seen, and
// puts the old setting back afterwards.
//
//   void SetUp() override    { ...; m_tmp.redirect(path("tmp")); }
//   void TearDown() override { m_tmp.restore(); ...; }

#include <cstdlib>
#include <filesystem>
#include <string>

namespace trv::test {

class TmpDirRedirect {
public:
    // Creates folder and makes it TMPDIR.
    void redirect(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        const char* old = std::getenv("TMPDIR");
        m_hadTmp = old != nullptr;
        if (old)
            m_oldTmp = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }

    // TMPDIR as it was before redirect().
    void restore()
    {
        if (m_hadTmp)
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    bool m_hadTmp = false;
    std::string m_oldTmp;
};

} // namespace trv::test

// The behaviours in which the spooler's and the plug-ins' builds of the XML
// store differ from the main program's. This file is compiled into one test
// program per build (the class cannot be linked twice into one program);
// TRV_TEST_XML_SPOOLER or TRV_TEST_XML_PLUGIN says which one it checks.
#include "model/xml.h"

#include "tests/support/test_env.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

#if defined(TRV_TEST_XML_SPOOLER)
#define FLAVOUR_SUITE(name) XmlSpoolerBuild_##name
constexpr bool kSpooler = true;
#elif defined(TRV_TEST_XML_PLUGIN)
#define FLAVOUR_SUITE(name) XmlPluginBuild_##name
constexpr bool kSpooler = false;
#else
#error "say which build of the XML store this program checks"
#endif

namespace {

// Counts what reaches the toolkit's log while it lives.
class LogCatcher {
public:
    LogCatcher() : m_buffer(new wxLogBuffer), m_old(wxLog::SetActiveTarget(m_buffer)) {}
    ~LogCatcher()
    {
        wxLog::SetActiveTarget(m_old);
        delete m_buffer;
    }
    wxString text() const { return m_buffer->GetBuffer(); }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;
private:
    wxLogBuffer* m_buffer;
    wxLog* m_old;
};

class FLAVOUR_SUITE(Files) : public trv::test::TempDirTest {};

TEST_F(FLAVOUR_SUITE(Files), MissingFileIsAFailure)
{
    trv::xml s("Config");
    EXPECT_FALSE(s.open(wxPath("missing.xml")));
    EXPECT_EQ(s.getCurrentNode(), nullptr);
    int v = 3;
    s.get("Key", &v);
    EXPECT_EQ(v, 3);
}

TEST_F(FLAVOUR_SUITE(Files), BrokenFileLogsOnlyOutsideTheSpooler)
{
    writeFile(path("broken.xml"), "<Config><Key>");
    LogCatcher log;
    trv::xml s;
    EXPECT_FALSE(s.open(wxPath("broken.xml")));
    EXPECT_FALSE(s.getLastError().empty());
    s.openArchive(wxPath("none.pkg"), "*.xml");
    EXPECT_EQ(s.openArchiveFile("a.xml"), nullptr);
    EXPECT_EQ(s.findNextArchiveFile(), "");
    s.closeArchive();
    if (kSpooler)
        EXPECT_TRUE(log.text().empty()) << log.text();
    else
        EXPECT_FALSE(log.text().empty()) << "the host's log heard nothing";
}

TEST(FLAVOUR_SUITE(Folders), TrailingSeparator)
{
    for (const wxString& folder : {trv::xml::getUserDir(), trv::xml::getResDir()}) {
        EXPECT_FALSE(folder.empty());
        EXPECT_EQ(folder.EndsWith("/"), kSpooler) << folder;
    }
}

// These builds used to read numbers by the user's locale ("1,5" as 15 under
// a "." locale, "1.5" as 15 under a "," locale); all builds now read both
// separators whatever the locale.
void expectBothSeparators()
{
    const std::string text = "<Config><A>1,5</A><B>1.5</B><C>-0,25</C></Config>";
    wxMemoryInputStream in(text.data(), text.size());
    trv::xml s;
    ASSERT_TRUE(s.open(&in));
    ASSERT_TRUE(s.traverse("Config"));
    double a = 0, b = 0;
    float c = 0;
    s.get("A", &a);
    s.get("B", &b);
    s.get("C", &c);
    EXPECT_DOUBLE_EQ(a, 1.5);
    EXPECT_DOUBLE_EQ(b, 1.5);
    EXPECT_FLOAT_EQ(c, -0.25f);
    s.set("W", 2.5);
    EXPECT_EQ(s.getValue("W"), "2.500000");
}

TEST(FLAVOUR_SUITE(Numbers), BothSeparatorsUnderThePointLocale)
{
    expectBothSeparators();
}

TEST(FLAVOUR_SUITE(Numbers), BothSeparatorsUnderACommaLocale)
{
    trv::test::CommaLocale locale;
    if (!locale.ok())
        GTEST_SKIP() << "no locale with a decimal comma can be set up here";
    expectBothSeparators();
}

} // namespace

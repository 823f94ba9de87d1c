#pragma once
// What the document tests share: an installed tree of our own (a small
// res.pkg built per test, no plug-ins) under a fresh HOME, the program's
// name, and a document whose messages are recorded instead of shown.

#include "document/trelvic.h"
#include "model/xml.h"
#include "tests/support/test_env.h"
#include "tests/support/zip_builder.h"

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/stdpaths.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trv::test {

// A translation file with the texts prefix + number for 0..last, plus extra
// elements written as they stand.
inline std::string languageFile(const std::string& name, const std::string& codes, const std::string& prefix,
                                int last, const std::string& extra = {})
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><LanguageName>" + name
                    + "</LanguageName><LangCode>" + codes + "</LangCode><Translation>\n";
    for (int i = 0; i <= last; ++i)
        s += "<t id=\"" + std::to_string(i) + "\">" + prefix + std::to_string(i) + "</t>\n";
    s += extra + "</Translation></Language>\n";
    return s;
}

// The default configuration of the fixture package: every document key with
// a value that differs from the construction value, plus keys of other owners.
inline std::string defaultConfig()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
           "  <FirstTime>1</FirstTime>\n"
           "  <MetricsType>1</MetricsType>\n"
           "  <ResizeProportionally>1</ResizeProportionally>\n"
           "  <UseLockedScale>1</UseLockedScale>\n"
           "  <SegmSizeX>600.000000</SegmSizeX>\n"
           "  <SegmSizeY>1000.000000</SegmSizeY>\n"
           "  <RollSizeX>610.000000</RollSizeX>\n"
           "  <RollSizeY>5000.000000</RollSizeY>\n"
           "  <ScaleFactorX>100.000000</ScaleFactorX>\n"
           "  <ScaleFactorY>100.000000</ScaleFactorY>\n"
           "  <LockedTilesize>1</LockedTilesize>\n"
           "  <ConstantOpenFilePath>/srv/designs</ConstantOpenFilePath>\n"
           "  <ConstantSaveFilePath>/srv/saved</ConstantSaveFilePath>\n"
           "  <RecentPath>/srv/recent</RecentPath>\n"
           "  <ImportFlag>5</ImportFlag>\n"
           "  <TileOverlapX>10.000000</TileOverlapX>\n"
           "  <TileOverlapY>12.000000</TileOverlapY>\n"
           "  <UseMountingFrame>1</UseMountingFrame>\n"
           "  <FitArea>1</FitArea>\n"
           "  <BackgroundColourStart>#E0E0E0</BackgroundColourStart>\n"
           "  <BackgroundColourEnd>#FFFFFF</BackgroundColourEnd>\n"
           "  <Language>German</Language>\n"
           "  <PassMarkSize>5.000000</PassMarkSize>\n"
           "  <MaxWeedFrameDistance>7.500000</MaxWeedFrameDistance>\n"
           "</Config>\n";
}

// Runs file-system access of this thread as an unprivileged user, so that
// permission bits count even when the tests run as root. ok() is false when
// that cannot be done; the caller then skips.
class Unprivileged {
public:
    Unprivileged()
    {
        if (geteuid() != 0) {
            m_ok = true; // already unprivileged: permission bits count
            return;
        }
        setfsgid(65534);
        setfsuid(65534);
        m_switched = true;
        m_ok = setfsuid(static_cast<uid_t>(-1)) == 65534;
    }
    ~Unprivileged()
    {
        if (m_switched) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    bool ok() const { return m_ok; }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    bool m_ok = false;
    bool m_switched = false;
};

class DocumentTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        static bool handlers = [] {
            wxFileSystem::AddHandler(new wxArchiveFSHandler);
            return true;
        }();
        (void)handlers;
        m_oldName = wxAppConsole::GetInstance()->GetAppName();
        wxAppConsole::GetInstance()->SetAppName("Trelvic2");
        auto& paths = wxStandardPaths::Get();
        m_oldPrefix = paths.GetInstallPrefix();
        setPrefix(dir() / "prefix");
        std::filesystem::create_directories(resDir());
        std::filesystem::create_directories(dir() / "prefix" / "lib" / "Trelvic2" / "drivers");
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 460))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 460));
    }

    void TearDown() override
    {
        docs.clear();
        wxStandardPaths::Get().SetInstallPrefix(m_oldPrefix);
        wxAppConsole::GetInstance()->SetAppName(m_oldName);
        TempDirTest::TearDown();
    }

    static void setPrefix(const std::filesystem::path& prefix)
    {
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(prefix.string()));
    }

    std::filesystem::path resDir() const { return std::filesystem::path(xml::getResDir().utf8_string()); }
    std::filesystem::path userDir() const { return std::filesystem::path(xml::getUserDir().utf8_string()); }
    std::filesystem::path configPath() const { return userDir() / "config.xml"; }

    void writePackage() { ASSERT_TRUE(package.write(resDir() / "res.pkg")); }

    void writeConfig(const std::string& xmlText)
    {
        std::filesystem::create_directories(userDir());
        writeFile(configPath(), xmlText);
    }

    // A new document with recorded messages, the English locale name and no
    // windows. Owned by the fixture.
    cTrelvic& makeDoc()
    {
        docs.push_back(std::make_unique<cTrelvic>());
        cTrelvic& d = *docs.back();
        d.setMessageSink([this](const wxString& text) { messages.push_back(text); });
        d.setLocaleName("en_GB");
        d.setPluginsFolder(wxString::FromUTF8((dir() / "prefix" / "lib" / "Trelvic2").string()));
        return d;
    }

    // The value of one key of config.xml as the store reads it.
    wxString configValue(const wxString& key) const
    {
        xml store;
        store.open(wxString::FromUTF8(configPath().string()));
        store.traverse("Config");
        return store.getValue(key);
    }

    ZipBuilder package;
    std::vector<wxString> messages;
    std::vector<std::unique_ptr<cTrelvic>> docs;

private:
    wxString m_oldName;
    wxString m_oldPrefix;
};

} // namespace trv::test

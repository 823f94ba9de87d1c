#pragma once
// An installed tree of our own for the dialog helper: a fresh HOME (so the
// per-user config.xml is ours), the program's name, and a small res.pkg with
// an English and a German translation file and a few pictures.

#include "model/xml.h"
#include "tests/support/test_env.h"
#include "tests/support/zip_builder.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include <string>

namespace trv::test {

// A translation file with the texts prefix + number for 0..last, plus extra
// elements written as they stand.
inline std::string translationFile(const std::string& name, const std::string& prefix, int last,
                                   const std::string& extra = {})
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><LanguageName>" + name
                    + "</LanguageName><LangCode>xx</LangCode><Translation>\n";
    for (int i = 0; i <= last; ++i)
        s += "<t id=\"" + std::to_string(i) + "\">" + prefix + std::to_string(i) + "</t>\n";
    s += extra + "</Translation></Language>\n";
    return s;
}

// The bytes of a small PNG picture of that size.
inline std::string pngBytes(int width, int height)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(width, height);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

class HelperTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_oldName = wxTheApp->GetAppName();
        wxTheApp->SetAppName("Trelvic2");
        m_oldPrefix = wxStandardPaths::Get().GetInstallPrefix();
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8((dir() / "prefix").string()));
        std::filesystem::create_directories(resDir());
        std::filesystem::create_directories(userDir());
        package.add("default_config.xml", "<Config/>")
            .add("languages/English.xml", translationFile("English", "E", 460))
            .add("languages/German.xml", translationFile("German", "D", 460))
            .add("gfx/open.png", pngBytes(3, 2))
            .add("gfx/tools/knife.png", pngBytes(5, 4))
            .add("gfx/broken.png", "not a picture");
    }

    void TearDown() override
    {
        wxStandardPaths::Get().SetInstallPrefix(m_oldPrefix);
        wxTheApp->SetAppName(m_oldName);
        TempDirTest::TearDown();
    }

    std::filesystem::path resDir() const { return std::filesystem::path(xml::getResDir().utf8_string()); }
    std::filesystem::path userDir() const { return std::filesystem::path(xml::getUserDir().utf8_string()); }

    void writePackage() { ASSERT_TRUE(package.write(resDir() / "res.pkg")); }

    // config.xml with these two keys (an empty text leaves a key out).
    void writeConfig(const std::string& metricsType, const std::string& language)
    {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n  <FirstTime>0</FirstTime>\n";
        if (!metricsType.empty())
            s += "  <MetricsType>" + metricsType + "</MetricsType>\n";
        if (!language.empty())
            s += "  <Language>" + language + "</Language>\n";
        s += "</Config>\n";
        writeFile(userDir() / "config.xml", s);
    }

    ZipBuilder package;

private:
    wxString m_oldName;
    wxString m_oldPrefix;
};

} // namespace trv::test

// The data of the resource package that the program reads by name: the
// default configuration copied on the first start, the help book and the help
// pane's pages, and the pictures of the gfx folder with their drawings.
#include "tests/support/test_env.h"

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string u8(const wxString& s) { return std::string(s.utf8_str()); }

// Offset of the first byte that breaks strict UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), or npos.

fs::path resDir() { return trv::test::sourceDir() / "resources" / "res"; }
fs::path helpDir() { return trv::test::sourceDir() / "resources" / "help"; }
fs::path gfxDir() { return resDir() / "gfx"; }
fs::path iconDir() { return trv::test::sourceDir() / "resources" / "icons"; }

std::vector<fs::path> filesUnder(const fs::path& dir, const std::string& ext)
{
    std::vector<fs::path> out;
    if (!fs::is_directory(dir))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string s;
    for (const auto& i : items)
        s += "\n  " + i;
    return s;
}

// ------------------------------------------------------------ default configuration

struct ConfigKey {
    std::string name;
    std::string value;    // the element's text, or its "default" attribute
    bool hasText = false;
    int line = 0;
    std::vector<std::string> problems; // shape faults of this one element
};

struct DefaultConfig {
    std::string bytes;
    bool parsed = false;
    std::string rootName;
    std::string encoding;
    std::vector<ConfigKey> keys;
};

DefaultConfig loadDefaultConfig()
{
    DefaultConfig cfg;
    cfg.bytes = slurp(resDir() / "default_config.xml");
    wxMemoryInputStream in(cfg.bytes.data(), cfg.bytes.size());
    wxXmlDocument doc;
    if (!doc.Load(in, wxS("UTF-8")) || !doc.GetRoot())
        return cfg;
    cfg.parsed = true;
    cfg.rootName = u8(doc.GetRoot()->GetName());
    cfg.encoding = u8(doc.GetFileEncoding());
    for (const wxXmlNode* n = doc.GetRoot()->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        ConfigKey k;
        k.name = u8(n->GetName());
        k.line = n->GetLineNumber();
        for (const wxXmlNode* c = n->GetChildren(); c; c = c->GetNext()) {
            if (c->GetType() == wxXML_TEXT_NODE || c->GetType() == wxXML_CDATA_SECTION_NODE)
                k.hasText = true;
            else if (c->GetType() == wxXML_ELEMENT_NODE)
                k.problems.push_back("holds the element <" + u8(c->GetName()) + ">");
        }
        k.value = u8(n->GetNodeContent());
        for (const wxXmlAttribute* a = n->GetAttributes(); a; a = a->GetNext()) {
            if (a->GetName() != wxS("default"))
                k.problems.push_back("has the attribute " + u8(a->GetName()));
            else if (!k.hasText)
                k.value = u8(a->GetValue());
        }
        cfg.keys.push_back(k);
    }
    return cfg;
}

const DefaultConfig& defaultConfig()
{
    static const DefaultConfig cfg = loadDefaultConfig();
    return cfg;
}

const ConfigKey* findKey(const std::string& name)
{
    for (const auto& k : defaultConfig().keys)
        if (k.name == name)
            return &k;
    return nullptr;
}

TEST(DefaultConfig, IsWellFormedUtf8UnderTheRootConfig)
{
    const auto& cfg = defaultConfig();
    ASSERT_FALSE(cfg.bytes.empty()) << "resources/res/default_config.xml is missing or empty";
    EXPECT_EQ(trv::test::firstInvalidUtf8(cfg.bytes), std::string::npos) << "not UTF-8 from byte " << trv::test::firstInvalidUtf8(cfg.bytes);
    ASSERT_TRUE(cfg.parsed) << "default_config.xml is not well-formed XML";
    EXPECT_EQ(cfg.rootName, "Config");
    EXPECT_EQ(wxString(cfg.encoding).Upper(), wxS("UTF-8")) << "the XML declaration names " << cfg.encoding;
    EXPECT_FALSE(cfg.keys.empty());
}

TEST(DefaultConfig, HoldsOneElementPerKeyAndNoKeyTwice)
{
    std::map<std::string, int> firstLine;
    std::vector<std::string> faults;
    for (const auto& k : defaultConfig().keys) {
        for (const auto& p : k.problems)
            faults.push_back(k.name + " (line " + std::to_string(k.line) + ") " + p);
        const auto [it, fresh] = firstLine.emplace(k.name, k.line);
        if (!fresh)
            faults.push_back(k.name + " on line " + std::to_string(k.line) + " repeats line " +
                             std::to_string(it->second));
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(DefaultConfig, WritesRealNumbersWithAPointAndSixDecimals)
{
    // The store writes doubles as "%.6f" with "."; a hand-written "1,5" would
    // read differently in the plug-ins and the spooler, which parse by locale.
    const std::regex commaNumber(R"(^\s*-?\d+,\d+\s*$)");
    const std::regex pointNumber(R"(^-?\d+\.\d+$)");
    const std::regex sixDecimals(R"(^-?\d+\.\d{6}$)");
    std::vector<std::string> faults;
    for (const auto& k : defaultConfig().keys) {
        if (std::regex_match(k.value, commaNumber))
            faults.push_back(k.name + " = \"" + k.value + "\" uses a comma");
        else if (std::regex_match(k.value, pointNumber) && !std::regex_match(k.value, sixDecimals))
            faults.push_back(k.name + " = \"" + k.value + "\" has not six decimals");
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(DefaultConfig, ClearsNoKeyAndLeavesNoValueWithBlanksAround)
{
    // "-" would clear a key on the first start; surrounding blanks would make
    // numbers and names read differently from what they show.
    std::vector<std::string> faults;
    for (const auto& k : defaultConfig().keys) {
        if (k.value == "-")
            faults.push_back(k.name + " is cleared with \"-\"");
        else if (!k.value.empty() && (std::isspace(static_cast<unsigned char>(k.value.front())) ||
                                      std::isspace(static_cast<unsigned char>(k.value.back()))))
            faults.push_back(k.name + " = \"" + k.value + "\" has blanks around it");
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(DefaultConfig, StartsInEnglishAsAFirstStart)
{
    const ConfigKey* language = findKey("Language");
    ASSERT_NE(language, nullptr) << "no Language key";
    EXPECT_EQ(language->value, "English");
    ASSERT_TRUE(fs::exists(resDir() / "languages" / (language->value + ".xml")))
        << "the default language has no translation file";
    // The start-up treats a missing or true FirstTime as a first start; a
    // copied default must keep that until the program has run once.
    const ConfigKey* firstTime = findKey("FirstTime");
    ASSERT_NE(firstTime, nullptr) << "no FirstTime key";
    EXPECT_NE(firstTime->value, "0");
}

// ------------------------------------------------------------ help book

struct HelpProject {
    fs::path file;
    std::map<std::string, std::string> options;
    std::vector<std::string> files;
};

HelpProject readProject(const fs::path& hhp)
{
    HelpProject p;
    p.file = hhp;
    std::istringstream in(slurp(hhp));
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        if (section == "OPTIONS") {
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                p.options[line.substr(0, eq)] = line.substr(eq + 1);
        } else if (section == "FILES") {
            p.files.push_back(line);
        }
    }
    return p;
}

std::vector<fs::path> bookFolders()
{
    std::vector<fs::path> out;
    if (fs::is_directory(helpDir()))
        for (const auto& e : fs::directory_iterator(helpDir()))
            if (fs::is_directory(e.path() / "book"))
                out.push_back(e.path() / "book");
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sitemapTargets(const fs::path& file, const std::string& param)
{
    const std::string text = slurp(file);
    const std::regex re("<param\\s+name=\"" + param + "\"\\s+value=\"([^\"]*)\"", std::regex::icase);
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(HelpBook, EnglishBookExists)
{
    // The English book is the fallback of every language.
    EXPECT_TRUE(fs::is_directory(helpDir() / "English" / "book"));
}

TEST(HelpBook, ProjectNamesExistingFilesAndListsEveryPage)
{
    const auto books = bookFolders();
    ASSERT_FALSE(books.empty());
    for (const auto& book : books) {
        SCOPED_TRACE(book.string());
        const auto projects = filesUnder(book, ".hhp");
        ASSERT_EQ(projects.size(), 1u) << "a book holds exactly one .hhp project";
        const HelpProject p = readProject(projects[0]);
        for (const char* option : {"Contents file", "Index file", "Default topic"}) {
            ASSERT_TRUE(p.options.count(option)) << "the project lacks \"" << option << "\"";
            EXPECT_TRUE(fs::is_regular_file(book / p.options.at(option)))
                << option << " " << p.options.at(option) << " does not exist";
        }
        EXPECT_FALSE(p.options.count("Title") == 0 || p.options.at("Title").empty()) << "the book has no title";
        std::vector<std::string> missing;
        for (const auto& f : p.files)
            if (!fs::is_regular_file(book / f))
                missing.push_back(f);
        EXPECT_TRUE(missing.empty()) << "listed but missing:" << joined(missing);
        // A page left out of [FILES] is not searched by the help viewer.
        std::set<std::string> listed(p.files.begin(), p.files.end());
        std::vector<std::string> unlisted;
        for (const auto& page : filesUnder(book, ".htm"))
            if (!listed.count(fs::relative(page, book).generic_string()))
                unlisted.push_back(fs::relative(page, book).generic_string());
        EXPECT_TRUE(unlisted.empty()) << "pages missing from [FILES]:" << joined(unlisted);
    }
}

TEST(HelpBook, ContentsAndIndexPointToExistingPages)
{
    for (const auto& book : bookFolders()) {
        const HelpProject p = readProject(filesUnder(book, ".hhp").at(0));
        for (const char* option : {"Contents file", "Index file"}) {
            SCOPED_TRACE(book.string() + " " + option);
            ASSERT_TRUE(p.options.count(option));
            const auto targets = sitemapTargets(book / p.options.at(option), "Local");
            EXPECT_FALSE(targets.empty());
            std::vector<std::string> missing;
            for (const auto& t : targets)
                if (!fs::is_regular_file(book / t.substr(0, t.find('#'))))
                    missing.push_back(t);
            EXPECT_TRUE(missing.empty()) << joined(missing);
        }
    }
}

// Relative links and pictures of a page must resolve inside the package.
std::vector<std::string> brokenLinks(const fs::path& page)
{
    const std::string text = slurp(page);
    const std::regex re(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        std::string target = (*it)[1];
        if (target.empty() || target[0] == '#' || target.find(':') != std::string::npos)
            continue; // anchors and absolute addresses (http:, mailto:)
        target = target.substr(0, target.find('#'));
        if (!fs::is_regular_file(page.parent_path() / target))
            out.push_back(page.filename().string() + " -> " + target);
    }
    return out;
}

TEST(HelpBook, LinksBetweenPagesResolve)
{
    std::vector<std::string> broken;
    for (const auto& page : filesUnder(helpDir(), ".htm"))
        for (const auto& b : brokenLinks(page))
            broken.push_back(b);
    EXPECT_TRUE(broken.empty()) << joined(broken);
}

TEST(HelpBook, OffersThePagesTheProgramAsksForByTitle)
{
    // The program opens help topics by title: the fixed "The menu", and the
    // dialogs' help buttons the texts with these numbers in the user's
    // language. The English book is the fallback, so the English texts must be
    // contents titles of the English book.
    const fs::path book = helpDir() / "English" / "book";
    const HelpProject p = readProject(filesUnder(book, ".hhp").at(0));
    ASSERT_TRUE(p.options.count("Contents file"));
    const auto names = sitemapTargets(book / p.options.at("Contents file"), "Name");
    const std::set<std::string> titles(names.begin(), names.end());
    EXPECT_TRUE(titles.count("The menu"));

    const std::string english = slurp(resDir() / "languages" / "English.xml");
    if (english.empty())
        GTEST_SKIP() << "languages/English.xml is not there yet";
    wxMemoryInputStream in(english.data(), english.size());
    wxXmlDocument doc;
    ASSERT_TRUE(doc.Load(in, wxS("UTF-8")) && doc.GetRoot());
    std::map<long, std::string> texts;
    for (const wxXmlNode* n = doc.GetRoot()->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != wxS("Translation"))
            continue;
        for (const wxXmlNode* t = n->GetChildren(); t; t = t->GetNext()) {
            long id = -1;
            if (t->GetType() == wxXML_ELEMENT_NODE && t->GetAttribute(wxS("id")).ToLong(&id) && !texts.count(id))
                texts[id] = u8(t->GetNodeContent());
        }
    }
    for (long id : {377L, 378L, 379L, 380L, 381L, 383L}) {
        SCOPED_TRACE("text " + std::to_string(id));
        ASSERT_TRUE(texts.count(id));
        EXPECT_TRUE(titles.count(texts[id])) << "no contents entry titled \"" << texts[id] << "\"";
    }
}

// The help pane addresses its pages in lower case inside the package.
TEST(InlineHelp, PageNamesAreLowerCase)
{
    std::vector<std::string> faults;
    for (const auto& page : filesUnder(helpDir(), ".htm")) {
        const std::string rel = fs::relative(page, helpDir()).generic_string();
        const auto inl = rel.find("/inline/");
        if (inl == std::string::npos)
            continue;
        const std::string below = rel.substr(inl + 1);
        if (wxString::FromUTF8(below).Lower() != wxString::FromUTF8(below))
            faults.push_back(rel);
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// ------------------------------------------------------------ names the code asks for

// String literals of the program's sources that end in the given extension.
std::set<std::string> literalsInSources(const std::string& ext)
{
    const std::regex re("\"([A-Za-z0-9_./-]+\\" + ext + ")\"");
    std::set<std::string> out;
    for (const char* area : {"src", "plugins", "spooler"}) {
        const fs::path dir = trv::test::sourceDir() / area;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const auto x = e.path().extension();
            if (!e.is_regular_file() || (x != ".cpp" && x != ".h"))
                continue;
            const std::string text = slurp(e.path());
            for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
                out.insert((*it)[1]);
        }
    }
    return out;
}

// The file names (without folders) of the given kind below a folder.
std::set<std::string> fileNamesUnder(const fs::path& dir, const std::string& ext)
{
    std::set<std::string> out;
    for (const auto& f : filesUnder(dir, ext))
        out.insert(f.filename().string());
    return out;
}

TEST(Pictures, EveryPictureTheCodeNamesExists)
{
    // Callers pass a file name and, apart, a subfolder of gfx, or a path
    // below gfx; a name is found when some folder holds a file of that name.
    // job.png is an entry of job archives, not a picture of the package.
    const auto have = fileNamesUnder(gfxDir(), ".png");
    std::vector<std::string> missing;
    for (const auto& name : literalsInSources(".png")) {
        const std::string base = fs::path(name).filename().string();
        if (base != "job.png" && !have.count(base))
            missing.push_back(name);
    }
    EXPECT_TRUE(missing.empty()) << "pictures the sources name but gfx/ lacks:" << joined(missing);
}

TEST(InlineHelp, EveryPageTheCodeNamesExists)
{
    const auto have = fileNamesUnder(helpDir() / "English" / "inline", ".htm");
    std::vector<std::string> missing;
    for (const auto& name : literalsInSources(".htm"))
        if (!have.count(fs::path(name).filename().string()))
            missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << "help pages the sources name but the English pane lacks:" << joined(missing);
}

// ------------------------------------------------------------ pictures and their drawings

struct PngSize {
    bool ok = false;
    std::uint32_t w = 0, h = 0;
};

PngSize pngSize(const fs::path& p)
{
    const std::string b = slurp(p);
    PngSize s;
    static const std::string sig("\x89PNG\r\n\x1a\n", 8);
    if (b.size() < 24 || b.compare(0, 8, sig) != 0 || b.compare(12, 4, "IHDR") != 0)
        return s;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
    };
    s.w = be32(16);
    s.h = be32(20);
    s.ok = s.w > 0 && s.h > 0;
    return s;
}

TEST(Pictures, EveryPictureIsAPngWithItsDrawing)
{
    const auto pngs = filesUnder(gfxDir(), ".png");
    ASSERT_FALSE(pngs.empty());
    std::vector<std::string> faults;
    const std::regex dims(R"re(<svg[^>]*\swidth="(\d+)"[^>]*\sheight="(\d+)")re");
    for (const auto& png : pngs) {
        const std::string rel = fs::relative(png, gfxDir()).generic_string();
        const PngSize s = pngSize(png);
        if (!s.ok) {
            faults.push_back(rel + " is not a PNG picture");
            continue;
        }
        const fs::path svg = iconDir() / fs::path(rel).replace_extension(".svg");
        const std::string drawing = slurp(svg);
        std::smatch m;
        if (drawing.empty())
            faults.push_back(rel + " has no drawing " + fs::relative(svg, iconDir()).generic_string());
        else if (!std::regex_search(drawing, m, dims))
            faults.push_back(rel + ": its drawing gives no width and height");
        else if (std::stoul(m[1]) != s.w || std::stoul(m[2]) != s.h)
            faults.push_back(rel + " is " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                             " but its drawing " + m[1].str() + "x" + m[2].str() + " (render again)");
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Pictures, EveryDrawingIsRendered)
{
    std::vector<std::string> missing;
    for (const auto& svg : filesUnder(iconDir(), ".svg")) {
        const std::string rel = fs::relative(svg, iconDir()).generic_string();
        if (!fs::is_regular_file(gfxDir() / fs::path(rel).replace_extension(".png")))
            missing.push_back(rel);
    }
    EXPECT_TRUE(missing.empty()) << "drawings without their PNG (run resources/icons/render.sh):" << joined(missing);
}

// ------------------------------------------------------------ the packed resource package

TEST(PackedResources, HelpBookOpensInsideResPkg)
{
    // The book is a zip inside the zip res.pkg; the toolkit's archive file
    // system must reach its project through both.
    const fs::path pkg = trv::test::stageDir() / "share" / "Trelvic2" / "res.pkg";
    if (!fs::is_regular_file(pkg))
        GTEST_SKIP() << pkg << " is not built";
    if (!wxFileSystem::HasHandlerForPath(wxS("x.zip#zip:y")))
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
    const wxString book = wxString::FromUTF8(pkg.string()) + wxS("#zip:help/English_mac.htb");
    wxFileSystem vfs;
    std::unique_ptr<wxFSFile> packed(vfs.OpenFile(book));
    if (!packed)
        GTEST_SKIP() << "res.pkg holds no help/English_mac.htb yet";
    packed.reset();
    const wxString project = vfs.FindFirst(book + wxS("#zip:*.hhp"), wxFILE);
    ASSERT_FALSE(project.empty()) << "no .hhp project at the top of the packed book";
    std::unique_ptr<wxFSFile> hhp(vfs.OpenFile(project));
    ASSERT_TRUE(hhp);
    const HelpProject source = readProject(filesUnder(helpDir() / "English" / "book", ".hhp").at(0));
    for (const auto& page : source.files) {
        std::unique_ptr<wxFSFile> f(vfs.OpenFile(book + wxS("#zip:") + wxString::FromUTF8(page)));
        EXPECT_TRUE(f) << page << " is not in the packed book";
    }
    std::unique_ptr<wxFSFile> start(
        vfs.OpenFile(wxString::FromUTF8(pkg.string()) + wxS("#zip:help/english/inline/index.htm")));
    EXPECT_TRUE(start) << "the help pane's start page is not in res.pkg";
}

} // namespace

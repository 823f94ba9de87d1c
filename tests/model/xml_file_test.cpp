// The XML store against real files: loading, bad input, atomic saving, and
// zip packages built in the test's temporary folder.
#include "model/xml.h"

#include "tests/support/test_env.h"
#include "tests/support/zip_builder.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Fixture for tests that save into a temporary folder. Comparing the whole listing with an exact
// set, rather than looking for one file, also catches a temporary file that a save left behind.
class XmlFile : public trv::test::TempDirTest {
protected:
    // Every name in the test folder (not recursive).
    std::set<std::string> folderEntries() const
    {
        // The listing holds "home" even though no test here creates it, so each expected set has
        // to name it.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir()))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(XmlFile, SavedFileReadsBack)
{
    {
        // The inner block destroys the writing store first, so the values checked below can only
        // come from the file.
        trv::xml s("Config");
        // The constructor makes the root element, but set() needs traverse() to step into it
        // first.
        ASSERT_TRUE(s.traverse("Config"));
        s.set("Name", wxString::FromUTF8("Grüße <&> \"x\""));
        s.set("Width", 12.5);
        s.set("Count", 3);
        s.save(wxPath("config.xml"));
        ASSERT_TRUE(s.lastSaveSucceeded()) << s.getLastError();
        EXPECT_TRUE(s.getLastError().empty());
    }
    const std::string bytes = readFile(path("config.xml"));
    // rfind() with position 0 can match only at the very start, so this checks that the file
    // begins with the declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
    // A double is written with six decimals and a point, so 12.5 becomes 12.500000. A decimal
    // comma from the user's locale would fail here.
    EXPECT_NE(bytes.find("<Width>12.500000</Width>"), std::string::npos) << bytes;

    trv::xml s;
    ASSERT_TRUE(s.open(wxPath("config.xml")));
    ASSERT_TRUE(s.traverse("Config"));
    wxString name;
    double width = 0;
    int count = 0;
    s.get("Name", name);
    s.get("Width", &width);
    s.get("Count", &count);
    EXPECT_EQ(name, wxString::FromUTF8("Grüße <&> \"x\""));
    EXPECT_DOUBLE_EQ(width, 12.5);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"config.xml", "home"}));
}

// Texts the program stores (folders, file names, cutter and spooler names,
// user-typed notes) come back from the file as they were set. A value of
// blanks only used to come back absent: the loader took it for indentation.
struct TextCase {
    const char* name;
    const char* utf8;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    // googletest prints a failing parameter through this operator. The short name keeps control
    // characters and line breaks out of the report.
    return os << c.name;
}

class XmlSavedText : public trv::test::TempDirTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(XmlSavedText, ReadsBackAsSet)
{
    const wxString value = wxString::FromUTF8(GetParam().utf8);
    // FromUTF8() gives an empty string for invalid UTF-8. Without this check a mistyped table
    // entry would compare empty with empty and test nothing.
    ASSERT_FALSE(value.empty());
    {
        trv::xml s("Config");
        ASSERT_TRUE(s.traverse("Config"));
        // Set over an earlier value, as a setting is saved a second time.
        s.set("Value", wxS("earlier"));
        s.set("Value", value);
        // A second key after the tested one shows that the value did not spoil what follows it in
        // the file.
        s.set("Next", 1);
        s.save(wxPath("config.xml"));
        ASSERT_TRUE(s.lastSaveSucceeded()) << s.getLastError();
    }
    trv::xml s;
    ASSERT_TRUE(s.open(wxPath("config.xml")));
    ASSERT_TRUE(s.traverse("Config"));
    // get() leaves its target alone when the key is absent, so this start value tells a lost entry
    // from one that came back empty.
    wxString back = wxS("(absent)");
    int next = 0;
    s.get("Value", back);
    s.get("Next", &next);
    EXPECT_EQ(back.utf8_string(), value.utf8_string()) << readFile(path("config.xml"));
    EXPECT_EQ(next, 1);
}

// Each text is a trap for an XML writer. A parser turns a literal "\r\n" into "\n", so the
// carriage return survives only if written as a character reference. "&lt;" must be stored as
// "&amp;lt;", or it comes back as "<". The emoji takes four UTF-8 bytes and needs two units where
// wide characters have 16 bits.
const TextCase kSavedTexts[] = {
    {"non_ascii_folder", "/home/jürgen/Aufträge 2024/Müller & Söhne"},
    {"leading_and_trailing_blanks", "  Schild vorne  "},
    {"only_blanks", "   "},
    {"line_breaks", "erste Zeile\nzweite Zeile\r\ndritte"},
    {"tab", "a\tb"},
    {"markup", "<tag attr=\"v\"> &amp; ]]> '"},
    {"outside_the_basic_plane", "Schild \xf0\x9f\x98\x80 fertig"},
    {"entity_lookalike", "&lt;not a tag&gt;"},
};

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, XmlSavedText, ::testing::ValuesIn(kSavedTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlFile, MissingFileIsAnEmptyStore)
{
    trv::xml s;
    // A missing file counts as success, unlike a broken one, so a caller has to look at the
    // current node or traverse() to learn that nothing was loaded.
    EXPECT_TRUE(s.open(wxPath("missing.xml")));
    EXPECT_EQ(s.getCurrentNode(), nullptr);
    EXPECT_FALSE(s.traverse("Config"));
    int v = 4;
    s.get("Key", &v);
    EXPECT_EQ(v, 4);

    // Nothing to save without a root element: no file, and the caller can tell.
    s.set("Key", 5);
    s.save(wxPath("missing.xml"));
    EXPECT_FALSE(s.lastSaveSucceeded());
    EXPECT_FALSE(fs::exists(path("missing.xml")));

    // Once setRoot() has supplied an element and traverse() has entered it, the same store can be
    // saved. The set() refused earlier does not count against this save.
    s.setRoot("Config");
    ASSERT_TRUE(s.traverse("Config"));
    s.set("Key", 5);
    s.save(wxPath("missing.xml"));
    EXPECT_TRUE(s.lastSaveSucceeded()) << s.getLastError();
}

TEST_F(XmlFile, ShortNamesAreNotLoaded)
{
    trv::xml s("Config");
    // A two-character name gives the same result as a missing file: success, but no current node.
    EXPECT_TRUE(s.open("ab"));
    EXPECT_EQ(s.getCurrentNode(), nullptr);
}

// A refused write means the file does not hold what the caller set.
TEST_F(XmlFile, RefusedWriteMakesSaveReportFailure)
{
    writeFile(path("settings.xml"), "<Settings><A>1</A></Settings>");
    trv::xml s;
    ASSERT_TRUE(s.open(wxPath("settings.xml")));
    // The root is Settings, so this traverse() fails and the set() that follows has no element to
    // write into. That refusal shows up only later, when save() reports failure.
    EXPECT_FALSE(s.traverse("Config"));
    s.set("B", 2);
    s.save(wxPath("settings.xml"));
    EXPECT_FALSE(s.lastSaveSucceeded());
    EXPECT_FALSE(s.getLastError().empty());

    trv::xml reread;
    ASSERT_TRUE(reread.open(wxPath("settings.xml"))) << "the file must stay readable";
    EXPECT_EQ(reread.getValue("B"), "");

    // The next save with nothing refused succeeds again.
    s.save(wxPath("settings.xml"));
    EXPECT_TRUE(s.lastSaveSucceeded()) << s.getLastError();
}

// --- Bad input -----------------------------------------------------------------

struct BadInput {
    const char* label;
    std::string bytes;
};

// googletest finds this by argument lookup, so it must stay in the namespace of BadInput. Printing
// the label alone keeps raw bytes out of the report.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.label; }

std::string nested(int depth)
{
    std::string s;
    // Each level takes 7 characters, 3 for the opening tag and 4 for the closing one, so a depth
    // of 200000 gives 1,400,000 bytes.
    s.reserve(static_cast<size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

// The split literal after \xdf is needed because the letter e would otherwise be read as another
// hex digit. Binary passes its length of 8 because the text starts with a zero byte, which would
// end a plain C string at once. TooDeep is well formed and one level over the limit, so depth
// alone can cause its refusal.
const BadInput kBadInputs[] = {
    {"NotXml", "hello, world"},
    {"Empty", ""},
    {"NotUtf8", "<Config><Key>Gr\xfc\xdf" "e</Key></Config>"},
    {"Truncated", "<?xml version=\"1.0\"?>\n<Config><Key>1</Key><Oth"},
    {"Unclosed", "<Config><Key>1</Key>"},
    {"TwoRoots", "<Config/><Config/>"},
    {"Binary", std::string("\0\x01\x02\xff\xfe<\0C", 8)},
    {"TooDeep", nested(trv::xml::kMaxDepth + 1)},
    // Freed or saved recursively, this used to overflow the stack.
    {"HostileDepth", nested(200000)},
};

class XmlBadInput : public trv::test::TempDirTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(XmlBadInput, FileIsRefusedAndLeftAlone)
{
    writeFile(path("config.xml"), GetParam().bytes);
    // The store starts with a root of its own, so a failed open() must also leave no current node
    // from the earlier content.
    trv::xml s("Previous");
    EXPECT_FALSE(s.open(wxPath("config.xml")));
    EXPECT_FALSE(s.getLastError().empty());
    EXPECT_EQ(s.getCurrentNode(), nullptr);
    int v = 7;
    s.get("Key", &v);
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(s.traverse("Config"));
    // Refusing a file must not rewrite or empty it: the user's damaged settings stay on disk byte
    // for byte.
    EXPECT_EQ(readFile(path("config.xml")), GetParam().bytes);
}

TEST_P(XmlBadInput, StreamIsRefused)
{
    const std::string& bytes = GetParam().bytes;
    // The stream reads straight from this memory without copying it, so the bytes must outlive the
    // stream. The reference to the test parameter ensures that.
    wxMemoryInputStream in(bytes.data(), bytes.size());
    trv::xml s;
    EXPECT_FALSE(s.open(&in));
    EXPECT_EQ(s.getCurrentNode(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(XmlStream, NullStreamIsRefused)
{
    trv::xml s("Config");
    // open() takes a file name or a stream, so the cast is needed to choose the stream version for
    // a null pointer.
    EXPECT_FALSE(s.open(static_cast<wxInputStream*>(nullptr)));
    EXPECT_EQ(s.getCurrentNode(), nullptr);
}

TEST(XmlStream, DeepButAllowedNestingLoads)
{
    // Exactly kMaxDepth levels must load. Together with the TooDeep case, which has one more, this
    // pins the limit from both sides.
    const std::string text = nested(trv::xml::kMaxDepth);
    wxMemoryInputStream in(text.data(), text.size());
    trv::xml s;
    EXPECT_TRUE(s.open(&in));
}

// The main program's toolkit log hears about a broken file.
TEST_F(XmlFile, ParseErrorReachesTheLog)
{
    writeFile(path("broken.xml"), "<Config>");
    wxLogBuffer* buffer = new wxLogBuffer;
    // SetActiveTarget() hands back the previous target without deleting it, so the test has to
    // keep the pointer and put it back.
    wxLog* old = wxLog::SetActiveTarget(buffer);
    trv::xml s;
    EXPECT_FALSE(s.open(wxPath("broken.xml")));
    // The text is copied before the targets are switched, because switching flushes the active
    // target and that empties the buffer. The buffer is deleted only after it is no longer active,
    // or the toolkit would keep a dangling pointer.
    const wxString logged = buffer->GetBuffer();
    wxLog::SetActiveTarget(old);
    delete buffer;
    EXPECT_FALSE(logged.empty());
}

TEST(XmlFolders, NoTrailingSeparator)
{
    // Code that joins a file name to these folders must add the separator itself. Only the user
    // folder is required to be non-empty here.
    EXPECT_FALSE(trv::xml::getUserDir().empty());
    EXPECT_FALSE(trv::xml::getUserDir().EndsWith("/"));
    EXPECT_FALSE(trv::xml::getResDir().EndsWith("/"));
}

// --- Atomic save -----------------------------------------------------------------

const std::string kOldFile = "<?xml version=\"1.0\"?>\n<Config><Old>1</Old></Config>\n";

// A store whose saved text is well beyond `bytes` long.
std::unique_ptr<trv::xml> bigStore(size_t bytes)
{
    auto s = std::make_unique<trv::xml>("Config");
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns a pointer.
    EXPECT_TRUE(s->traverse("Config"));
    // The shortest entry, <Key0>0.000000</Key0>, is 21 characters, so counting 20 for each always
    // reaches the requested size. For 100 bytes the loop writes 5 keys, i = 0 to 4.
    for (size_t i = 0; i * 20 < bytes; ++i)
        s->set(wxString::Format("Key%zu", i), static_cast<double>(i));
    return s;
}

TEST_F(XmlFile, TargetThatIsAFolderSurvives)
{
    fs::create_directory(path("config.xml"));
    // The file inside shows that the save did not clear or recreate the folder to make room for
    // its own file.
    writeFile(path("config.xml") / "inside", "keep");
    auto s = bigStore(100);
    s->save(wxPath("config.xml"));
    EXPECT_FALSE(s->lastSaveSucceeded());
    EXPECT_FALSE(s->getLastError().empty());
    EXPECT_TRUE(fs::is_directory(path("config.xml")));
    EXPECT_EQ(readFile(path("config.xml") / "inside"), "keep");
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"config.xml", "home"})) << "a temporary file was left";
}

TEST_F(XmlFile, MissingFolderFailsCleanly)
{
    auto s = bigStore(100);
    s->save(wxPath("no/such/folder/config.xml"));
    EXPECT_FALSE(s->lastSaveSucceeded());
    EXPECT_FALSE(s->getLastError().empty());
    // The save must not create the missing parent folders either, so the listing is unchanged.
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"home"}));
}

// A file size limit makes the write fail half way, as a full disk would.
class XmlFileSizeLimit : public XmlFile {
protected:
    void SetUp() override
    {
        XmlFile::SetUp();
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &m_old), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write returns an error that save() can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override
    {
        // The limit applies to the whole process, so it is lifted before the base class cleans up
        // and before later tests write files. The old signal handler comes back only after that.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
        XmlFile::TearDown();
    }
    void limitFileSize(rlim_t bytes)
    {
        // Only the soft limit is lowered and the hard one keeps its old value. An ordinary process
        // cannot raise a lowered hard limit, so TearDown() could not undo that.
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    }
private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

TEST_F(XmlFileSizeLimit, OldFileSurvivesAFailedWrite)
{
    writeFile(path("config.xml"), kOldFile);
    // The store comes to over 64 KB against a limit of 4 KB, so the write must fail part way. The
    // old file is written before the limit is set.
    auto s = bigStore(64 * 1024);
    limitFileSize(4096);
    s->save(wxPath("config.xml"));
    EXPECT_FALSE(s->lastSaveSucceeded());
    EXPECT_FALSE(s->getLastError().empty());
    EXPECT_EQ(readFile(path("config.xml")), kOldFile);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"config.xml", "home"})) << "a temporary file was left";
}

TEST_F(XmlFile, ReplacingKeepsTheFileMode)
{
    writeFile(path("config.xml"), kOldFile);
    // Mode 0640 is chosen to differ from the common defaults 0644 and 0600. A save that swaps in a
    // new file has to carry the mode over, or the new file would get a default one.
    fs::permissions(path("config.xml"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto s = bigStore(100);
    s->save(wxPath("config.xml"));
    ASSERT_TRUE(s->lastSaveSucceeded()) << s->getLastError();
    // Proves that the file really was replaced. Otherwise an unchanged mode would say nothing.
    EXPECT_NE(readFile(path("config.xml")), kOldFile);
    EXPECT_EQ(fs::status(path("config.xml")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"config.xml", "home"}));
}

// --- Zip packages ------------------------------------------------------------------

std::string languageFile(const std::string& name, const std::string& codes)
{
    // Both arguments go in without escaping, so they must not contain markup characters.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><LanguageName>" + name
        + "</LanguageName><LangCode>" + codes + "</LangCode></Language>";
}

class XmlPackage : public XmlFile {
protected:
    void SetUp() override
    {
        XmlFile::SetUp();
        // A folder name with characters that mean something in the toolkit's
        // location syntax.
        fs::create_directories(path("share #1 100%"));
        package = dir() / "share #1 100%" / "res.pkg";
        // The package mixes entries that match the tests' patterns with a text file and an image
        // that do not, so both filtering and opening by name can be checked.
        ASSERT_TRUE(trv::test::ZipBuilder()
                        .add("default_config.xml", "<Config><Language>English</Language><Scale>1.5</Scale></Config>")
                        .add("languages/English.xml", languageFile("English", "en_GB en_US"))
                        .add("languages/German.xml", languageFile("German", "de_DE de_AT"))
                        .add("languages/readme.txt", "not a language")
                        .add("gfx/logo.png", "\x89PNG")
                        .write(package));
    }
    wxString packagePath() const { return wxString::FromUTF8(package.string()); }
    fs::path package;
};

TEST_F(XmlPackage, ReadsAnEntryByName)
{
    trv::xml s;
    s.openArchive(packagePath(), "*.xml");
    // The stream is not deleted here: closeArchiveFile() on the archive store ends its use.
    wxInputStream* in = s.openArchiveFile("default_config.xml");
    ASSERT_NE(in, nullptr);
    trv::xml doc;
    ASSERT_TRUE(doc.open(in)) << doc.getLastError();
    // The document was read completely: it outlives the entry.
    s.closeArchiveFile();
    s.closeArchive();
    ASSERT_TRUE(doc.traverse("Config"));
    wxString language;
    double scale = 0;
    doc.get("Language", language);
    doc.get("Scale", &scale);
    EXPECT_EQ(language, "English");
    EXPECT_DOUBLE_EQ(scale, 1.5);
}

TEST_F(XmlPackage, EnumeratesMatchingEntries)
{
    trv::xml s;
    s.openArchive(packagePath(), "languages/*.xml");
    std::set<std::string> names;
    // Each call moves on to the next match, and an empty string ends the loop. Opening and closing
    // an entry in between must not disturb the search.
    for (wxString entry = s.findNextArchiveFile(); !entry.empty(); entry = s.findNextArchiveFile()) {
        wxInputStream* in = s.openArchiveFile(entry);
        ASSERT_NE(in, nullptr) << entry;
        trv::xml lang;
        ASSERT_TRUE(lang.open(in));
        ASSERT_TRUE(lang.traverse("Language"));
        wxString name;
        lang.get("LanguageName", name);
        names.insert(name.utf8_string());
        // The search returns a full location ending in, for example, "#zip:languages/German.xml",
        // not a bare entry name. openArchiveFile() accepts both forms.
        EXPECT_TRUE(entry.EndsWith("#zip:languages/" + name + ".xml")) << entry;
        s.closeArchiveFile();
    }
    EXPECT_EQ(names, (std::set<std::string>{"English", "German"}));
    EXPECT_EQ(s.findNextArchiveFile(), "") << "after the last match";
}

TEST_F(XmlPackage, MissingEntryGivesNull)
{
    trv::xml s;
    s.openArchive(packagePath(), "*.xml");
    EXPECT_EQ(s.openArchiveFile("languages/French.xml"), nullptr);
    // The pattern given to openArchive() limits only the search. An entry opened by name need not
    // match it, as this image shows, and the failed lookup before it leaves the package usable.
    EXPECT_NE(s.openArchiveFile("gfx/logo.png"), nullptr);
    // Opening another entry closes the one still open.
    wxInputStream* in = s.openArchiveFile("languages/German.xml");
    ASSERT_NE(in, nullptr);
    trv::xml lang;
    EXPECT_TRUE(lang.open(in));
}

TEST_F(XmlPackage, NothingOpenGivesNothing)
{
    trv::xml s;
    EXPECT_EQ(s.openArchiveFile("default_config.xml"), nullptr);
    EXPECT_EQ(s.findNextArchiveFile(), "");
    // Closing must bring the store back to the state it had before any package was opened, so the
    // same two calls give nothing again.
    s.openArchive(packagePath(), "*.xml");
    s.closeArchive();
    EXPECT_EQ(s.openArchiveFile("default_config.xml"), nullptr);
    EXPECT_EQ(s.findNextArchiveFile(), "");
}

TEST_F(XmlPackage, MissingPackageGivesNothing)
{
    trv::xml s;
    // A package that cannot be opened shows itself only through the null stream and the empty name
    // that follow.
    s.openArchive(wxPath("none.pkg"), "*.xml");
    EXPECT_EQ(s.openArchiveFile("default_config.xml"), nullptr);
    EXPECT_EQ(s.findNextArchiveFile(), "");
}

struct BrokenPackage {
    const char* label;
    // Takes the bytes of the intact package and returns the damaged ones, so each case is built
    // from a fresh copy.
    std::function<std::string(const std::string& good)> damage;
};

void PrintTo(const BrokenPackage& c, std::ostream* os) { *os << c.label; }

// A zip file keeps its directory at the end, closed by a record of at least 22 bytes. FirstHalf
// loses that end altogether, while NoDirectoryEnd cuts into the closing record by 10 bytes.
const BrokenPackage kBrokenPackages[] = {
    {"Garbage", [](const std::string&) { return std::string("this is no zip file at all"); }},
    {"Empty", [](const std::string&) { return std::string(); }},
    {"FirstHalf", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
    {"NoDirectoryEnd", [](const std::string& good) { return good.substr(0, good.size() - 10); }},
    {"DataScrambled",
     [](const std::string& good) {
         std::string bad = good;
         // Changes every seventh byte, at 40, 47, 54 and so on, up to the middle of the file.
         // Starting at 40 leaves the fixed 30-byte header of the first entry intact, and the
         // second half of the file is not touched.
         for (size_t i = 40; i < bad.size() / 2; i += 7)
             bad[i] = static_cast<char>(bad[i] ^ 0x5a);
         return bad;
     }},
};

class XmlBrokenPackage : public XmlPackage, public ::testing::WithParamInterface<BrokenPackage> {};

// Whatever the damage: no crash, and what comes out is either nothing or a
// clear refusal by open().
TEST_P(XmlBrokenPackage, FailsWithoutCrashing)
{
    const fs::path broken = dir() / "broken.pkg";
    writeFile(broken, GetParam().damage(readFile(package)));
    trv::xml s;
    s.openArchive(wxString::FromUTF8(broken.string()), "*.xml");
    for (wxString entry = s.findNextArchiveFile(); !entry.empty(); entry = s.findNextArchiveFile()) {
        // A null stream is an accepted outcome for a damaged entry. If a stream does come back,
        // open() may succeed or fail, but a failure must come with an error text.
        if (wxInputStream* in = s.openArchiveFile(entry)) {
            trv::xml doc;
            if (!doc.open(in)) {
                EXPECT_FALSE(doc.getLastError().empty());
            }
        }
        s.closeArchiveFile();
    }
    if (wxInputStream* in = s.openArchiveFile("default_config.xml")) {
        trv::xml doc;
        // The damage may have missed this entry, so reading it is allowed, but then its value has
        // to be the original one.
        if (doc.open(in) && doc.traverse("Config")) {
            EXPECT_EQ(doc.getValue("Language"), "English") << "a damaged entry read as something else";
        }
    }
    s.closeArchive();
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlBrokenPackage, ::testing::ValuesIn(kBrokenPackages),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

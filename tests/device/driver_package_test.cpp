// The driver package, tested twice over.
//
// As data: every file of resources/drivers/ is one driver definition that the
// driver, the cutter setup and the cut dialog can read, and the staged
// drivers.pkg carries each of them unchanged. Each definition file is its own
// test case, so one broken file does not hide the others. Checked are the
// rules of the definition format:
// - UTF-8, XML declared as UTF-8, loadable by the XML store, root `Driver`,
//   a leading comment naming the family and the command language;
// - a non-empty `Manufacturer`, unique across the package (the cutter setup
//   lists names once, ignoring case; the driver matches them exactly);
// - only the known elements: `Config` and `Commands` keys, `Models` with
//   `Plotter` entries, `presets`; no key given twice (readers take the first);
// - values of the right kind, numbers with "." as the decimal point whatever
//   the reader's tolerance, no resolution or step of 0 (the driver divides by
//   them), printable ASCII in command templates (the port writes bytes);
// - at least one `Plotter` with a `Name` and a positive `MaxWidth` and
//   `MaxLength`, model names unique within the definition;
// - no model selects two registration-mark commands (each would be sent).
//
// As command streams (the second half of this file):
// Every definition of the staged drivers.pkg drives a 20 mm square to a plot
// file; the stream is compared byte for byte with
// tests/fixtures/driver/golden/<definition>.plt. The golden files are the
// contract of each definition's command language: they were generated once,
// checked by eye, and are regenerated only on purpose, by running this test
// with TRV_REGENERATE_GOLDEN=1.

#include "driver_test_support.h"

#include "model/xml.h"

#include "tests/support/test_env.h"

#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// --- The definition format ---------------------------------------------------

enum class Kind { Text, Bool, Int, Decimal, CoordinateMode, Language };

// Every `Config` key of a definition and the kind of its value.
const std::map<std::string, Kind>& configKeys()
{
    static const std::map<std::string, Kind> keys = {
        {"Information", Kind::Text},
        {"IsColourPrinter", Kind::Bool},
        {"NoDialogAfterCut", Kind::Bool},
        {"ActAsPrinterDriver", Kind::Bool},
        {"CurveResolution", Kind::Int},
        {"SwapAxis", Kind::Bool},
        {"ReadoffTimer", Kind::Int},
        {"Special", Kind::Text},
        {"InPipe", Kind::Int},
        {"OutPipe", Kind::Int},
        {"ForcedMovement", Kind::Bool},
        {"ForcedPenDown", Kind::Bool},
        {"ForcedWriteInitCmd", Kind::Bool},
        {"ForcedWriteStartCmd", Kind::Bool},
        {"ForcedWriteEndCmd", Kind::Bool},
        {"UseJogTimer", Kind::Bool},
        {"EnableManualReadoff", Kind::Bool},
        {"EnableTestfeed", Kind::Bool},
        {"EnableTestcut", Kind::Bool},
        {"OptimizeDataStream", Kind::Bool},
        {"ForwardAfterCut", Kind::Decimal},
        {"RewindAfterForward", Kind::Decimal},
        {"Rotate90", Kind::Bool},
        {"DefaultBladeOffset", Kind::Decimal},
        {"DefaultBaud", Kind::Int},
        {"UseSpooler", Kind::Bool},
        {"Pens", Kind::Int},
        {"RTS", Kind::Bool},
        {"CTS", Kind::Bool},
        {"DTR", Kind::Bool},
        {"DSR", Kind::Bool},
        {"CoordinateMode", Kind::CoordinateMode},
        {"Language", Kind::Language},
        {"Tool1XOffset", Kind::Decimal},
        {"Tool1YOffset", Kind::Decimal},
        {"Tool2XOffset", Kind::Decimal},
        {"Tool2YOffset", Kind::Decimal},
        {"Tool3XOffset", Kind::Decimal},
        {"Tool3YOffset", Kind::Decimal},
        {"Tool4XOffset", Kind::Decimal},
        {"Tool4YOffset", Kind::Decimal},
        {"LaserXOffset", Kind::Decimal},
        {"LaserYOffset", Kind::Decimal},
        {"LaserRegmarkSize", Kind::Decimal},
        {"XResolution", Kind::Decimal},
        {"YResolution", Kind::Decimal},
        {"MinSpeed", Kind::Int},
        {"MaxSpeed", Kind::Int},
        {"StepSpeed", Kind::Int},
        {"MinForce", Kind::Int},
        {"MaxForce", Kind::Int},
        {"StepForce", Kind::Int},
        {"MinUpSpeed", Kind::Int},
        {"MaxUpSpeed", Kind::Int},
        {"SagaContourcut", Kind::Bool},
        {"KaxingContourcut", Kind::Bool},
        {"TenethContourcut", Kind::Bool},
        {"HaiwojiaContourcut", Kind::Bool},
        {"LiyuContourcut", Kind::Bool},
        {"HengXingContourcut", Kind::Bool},
        {"CameraAid", Kind::Bool},
        {"ZOLP", Kind::Bool},
        {"CameraXOffset", Kind::Decimal},
        {"CameraYOffset", Kind::Decimal},
        {"CameraNegativeX", Kind::Bool},
        {"CameraNegativeY", Kind::Bool},
        {"CameraSwapAxis", Kind::Bool},
        {"CameraMotionThreshold", Kind::Decimal},
        {"CameraAngle", Kind::Int},
        {"CameraManualMotionConfirm", Kind::Bool},
        {"PluginDriver", Kind::Text},
    };
    return keys;
}

// Every `Commands` key: a command template.
const std::set<std::string>& commandKeys()
{
    static const std::set<std::string> keys = {
        "Initialise", "StartCmd", "EndCmd", "AfterCutCmd", "Output_Hardclip",
        "Tool_Up", "Tool_Down", "Cut_Absolute", "Cut_Relative", "Velocity",
        "Force", "UpSpeed", "SelectPen", "PageFeed", "Cutoff_Tool",
        "Delimiter", "Terminator", "Enable_Laser", "Status",
    };
    return keys;
}

const std::set<std::string> kLanguages = {"HPGL2", "HPGL", "MHGL", "DMPL", "SUGL",
                                          "MIGL", "KONG", "WILD", "PIBOT"};
// The cutter-driver plug-ins that the system builds.
const std::set<std::string> kPlugins = {"Roland", "Summa"};

// Model-name words (compared in lower case) and definition flags that select
// a registration-mark command.
const std::vector<std::string> kMarkModelWords = {"teneth", "helitin", "kaxing", "liyu",
                                                  "kingrabbit"};
const std::vector<std::string> kMarkFlags = {"SagaContourcut", "HaiwojiaContourcut"};

// --- Reading the files -----------------------------------------------------------

fs::path driversDir() { return trv::test::sourceDir() / "resources" / "drivers"; }

// Every file of the source folder, sorted. Plain std::filesystem: the list is
// made while the tests are registered, before the toolkit is initialised.
std::vector<std::string> definitionFiles()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(driversDir(), ec))
        if (e.is_regular_file())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string str(const wxString& s) { return s.utf8_string(); }

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isUtf8(const std::string& s)
{
    return trv::test::firstInvalidUtf8(s) == std::string::npos;
}

bool isInteger(const std::string& v)
{
    long long n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    return !v.empty() && r.ec == std::errc() && r.ptr == v.data() + v.size();
}

long long toInteger(const std::string& v)
{
    long long n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

// A plain decimal with "." as the point: [-]digits[.digits].
bool isDecimal(const std::string& v)
{
    size_t i = !v.empty() && v[0] == '-' ? 1 : 0;
    const size_t intStart = i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])))
        ++i;
    if (i == intStart)
        return false;
    if (i == v.size())
        return true;
    if (v[i] != '.')
        return false;
    const size_t fracStart = ++i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])))
        ++i;
    return i > fracStart && i == v.size();
}

double toDouble(const std::string& v)
{
    double d = 0;
    std::from_chars(v.data(), v.data() + v.size(), d);
    return d;
}

// "-" (read back as "CLEAR") clears a key.
bool isCleared(const std::string& v) { return v == "-" || v == "CLEAR"; }

std::vector<wxXmlNode*> childElements(const wxXmlNode* parent)
{
    std::vector<wxXmlNode*> out;
    for (wxXmlNode* n = parent ? parent->GetChildren() : nullptr; n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE)
            out.push_back(n);
    return out;
}

wxXmlNode* child(const wxXmlNode* parent, const char* name)
{
    for (wxXmlNode* n : childElements(parent))
        if (n->GetName() == name)
            return n;
    return nullptr;
}

// A key's value as the XML store reads it: the element's text, or its
// "default" attribute when it has no text.
std::string valueOf(const wxXmlNode* e)
{
    if (!e)
        return {};
    if (const wxXmlNode* c = e->GetChildren())
        return str(c->GetContent());
    return str(e->GetAttribute("default"));
}

// One definition file, loaded through the XML store that the driver uses.
struct Definition {
    std::string file;
    std::string bytes;
    trv::xml store;
    bool loaded = false;
    wxXmlNode* root = nullptr;

    explicit Definition(const std::string& name)
        : file(name), bytes(readBytes(driversDir() / name))
    {
        loaded = store.open(wxString::FromUTF8((driversDir() / name).string()));
        if (loaded && store.getXMLDocument())
            root = store.getXMLDocument()->GetRoot();
    }
    std::string manufacturer() const { return valueOf(child(root, "Manufacturer")); }
};

// --- The checks --------------------------------------------------------------------

// A value element holds text only: a comment or an element inside it would
// change what the store reads as its value.
void expectPlainValue(const wxXmlNode* e, const std::string& where)
{
    int count = 0;
    for (const wxXmlNode* c = e->GetChildren(); c; c = c->GetNext()) {
        ++count;
        EXPECT_TRUE(c->GetType() == wxXML_TEXT_NODE || c->GetType() == wxXML_CDATA_SECTION_NODE)
            << where << " holds something other than text";
    }
    EXPECT_LE(count, 1) << where << " holds more than one text";
}

void expectNoDuplicates(const wxXmlNode* parent, const std::string& where)
{
    std::set<std::string> seen;
    for (const wxXmlNode* e : childElements(parent))
        EXPECT_TRUE(seen.insert(str(e->GetName())).second)
            << where << " gives " << str(e->GetName()) << " twice; readers take the first";
}

void expectKnownChildren(const wxXmlNode* parent, const std::set<std::string>& known,
                         const std::string& where)
{
    for (const wxXmlNode* e : childElements(parent))
        EXPECT_TRUE(known.count(str(e->GetName())))
            << where << " holds the unknown element " << str(e->GetName());
}

void checkConfig(const wxXmlNode* config, const std::string& where)
{
    expectNoDuplicates(config, where);
    const auto& keys = configKeys();
    for (const wxXmlNode* e : childElements(config)) {
        const std::string key = str(e->GetName());
        const std::string at = where + "/" + key;
        const auto it = keys.find(key);
        if (it == keys.end()) {
            ADD_FAILURE() << at << " is not a key of the definition format";
            continue;
        }
        expectPlainValue(e, at);
        const std::string v = valueOf(e);
        if (v.empty() || isCleared(v))
            continue;
        switch (it->second) {
        case Kind::Text:
            break;
        case Kind::Bool:
            EXPECT_TRUE(v == "0" || v == "1") << at << " = \"" << v << "\": a flag is 0 or 1";
            break;
        case Kind::Int:
            EXPECT_TRUE(isInteger(v)) << at << " = \"" << v << "\": not a whole number";
            break;
        case Kind::Decimal:
            EXPECT_TRUE(isDecimal(v)) << at << " = \"" << v << "\": not a number with \".\" decimals";
            break;
        case Kind::CoordinateMode:
            EXPECT_TRUE(v == "ABS" || v == "REL") << at << " = \"" << v << "\"";
            break;
        case Kind::Language:
            EXPECT_TRUE(kLanguages.count(v)) << at << " = \"" << v << "\": not a language name";
            break;
        }
    }
    // The driver divides by the resolution and by the steps.
    for (const char* key : {"XResolution", "YResolution"}) {
        const std::string v = valueOf(child(config, key));
        if (isDecimal(v)) {
            EXPECT_GT(toDouble(v), 0.0) << where << "/" << key;
        }
    }
    for (const char* key : {"StepSpeed", "StepForce"}) {
        const std::string v = valueOf(child(config, key));
        if (isInteger(v)) {
            EXPECT_TRUE(toInteger(v) == -1 || toInteger(v) > 0)
                << where << "/" << key << " = " << v << ": -1 (no stepping) or a positive step";
        }
    }
    for (const auto& [lo, hi] : {std::pair{"MinSpeed", "MaxSpeed"}, std::pair{"MinForce", "MaxForce"},
                                 std::pair{"MinUpSpeed", "MaxUpSpeed"}}) {
        const std::string a = valueOf(child(config, lo));
        const std::string b = valueOf(child(config, hi));
        if (isInteger(a) && isInteger(b) && toInteger(a) != -1 && toInteger(b) != -1) {
            EXPECT_LE(toInteger(a), toInteger(b)) << where << ": " << lo << " above " << hi;
        }
    }
    const std::string plugin = valueOf(child(config, "PluginDriver"));
    if (!plugin.empty() && !isCleared(plugin)) {
        EXPECT_TRUE(kPlugins.count(plugin)) << where << "/PluginDriver names no plug-in: " << plugin;
    }
}

void checkCommands(const wxXmlNode* commands, const std::string& where)
{
    expectNoDuplicates(commands, where);
    for (const wxXmlNode* e : childElements(commands)) {
        const std::string key = str(e->GetName());
        const std::string at = where + "/" + key;
        if (!commandKeys().count(key)) {
            ADD_FAILURE() << at << " is not a command of the definition format";
            continue;
        }
        expectPlainValue(e, at);
        for (unsigned char c : valueOf(e))
            EXPECT_TRUE(c >= 0x20 && c < 0x7F)
                << at << " holds the byte " << int(c) << "; templates are printable ASCII";
    }
}

std::string modelWhere(const wxXmlNode* plotter, const char* section)
{
    return "Plotter " + valueOf(child(plotter, "Name")) + "/" + section;
}

class DriverPackageFile : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        def = std::make_unique<Definition>(GetParam());
        ASSERT_TRUE(def->loaded) << def->file << ": " << str(def->store.getLastError());
        ASSERT_NE(def->root, nullptr) << def->file << " has no root element";
    }
    std::unique_ptr<Definition> def;
};

TEST(DriverPackageSource, HoldsDefinitions)
{
    EXPECT_FALSE(definitionFiles().empty()) << "no files in " << driversDir();
}

TEST_P(DriverPackageFile, IsUtf8XmlWithDriverRoot)
{
    EXPECT_TRUE(def->file.size() > 4 && def->file.substr(def->file.size() - 4) == ".xml")
        << "the driver reads only the package's *.xml entries";
    EXPECT_TRUE(isUtf8(def->bytes)) << "not UTF-8";
    EXPECT_EQ(def->bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u)
        << "the file does not start with the XML declaration for UTF-8";
    EXPECT_EQ(str(def->root->GetName()), "Driver");
}

TEST_P(DriverPackageFile, OpensWithACommentOnFamilyAndLanguage)
{
    const wxXmlNode* first = def->store.getXMLDocument()->GetDocumentNode()->GetChildren();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetType(), wxXML_COMMENT_NODE) << "no comment before the root element";
    const std::string text = str(first->GetContent());
    EXPECT_NE(text.find("Family:"), std::string::npos) << text;
    EXPECT_NE(text.find("Language:"), std::string::npos) << text;
}

TEST_P(DriverPackageFile, HasTheKnownStructure)
{
    expectKnownChildren(def->root, {"Manufacturer", "Config", "Commands", "Models", "presets"}, "Driver");
    expectNoDuplicates(def->root, "Driver");
    expectKnownChildren(child(def->root, "Models"), {"Plotter"}, "Models");
    for (const wxXmlNode* p : childElements(child(def->root, "Models"))) {
        expectKnownChildren(p, {"Name", "MaxWidth", "MaxLength", "Config", "Commands"}, "Plotter");
        expectNoDuplicates(p, "Plotter " + valueOf(child(p, "Name")));
    }
    std::set<std::string> presetNames;
    expectKnownChildren(child(def->root, "presets"), {"preset"}, "presets");
    for (const wxXmlNode* p : childElements(child(def->root, "presets"))) {
        const std::string name = str(p->GetAttribute("name"));
        EXPECT_FALSE(name.empty()) << "a tool preset without a name";
        EXPECT_TRUE(presetNames.insert(name).second) << "tool preset " << name << " given twice";
        expectKnownChildren(p, {"KnifeCompValue", "PathOverlap"}, "preset " + name);
        expectNoDuplicates(p, "preset " + name);
        for (const wxXmlNode* e : childElements(p)) {
            expectPlainValue(e, "preset " + name);
            const std::string v = valueOf(e);
            EXPECT_TRUE(isDecimal(v) && toDouble(v) >= 0)
                << "preset " << name << "/" << str(e->GetName()) << " = \"" << v << "\"";
        }
    }
}

TEST_P(DriverPackageFile, ManufacturerIsNamedAndUnique)
{
    const std::string name = def->manufacturer();
    ASSERT_FALSE(name.empty()) << "no Manufacturer";
    EXPECT_EQ(name.find_first_not_of(" \t\r\n"), 0u) << "Manufacturer starts with blanks";
    EXPECT_EQ(name.find_last_not_of(" \t\r\n"), name.size() - 1) << "Manufacturer ends with blanks";
    for (const std::string& other : definitionFiles()) {
        if (other == def->file)
            continue;
        const Definition o(other);
        EXPECT_NE(lower(o.manufacturer()), lower(name)) << "also named by " << other;
    }
}

TEST_P(DriverPackageFile, ConfigKeysAreKnownWithValuesOfTheirKind)
{
    checkConfig(child(def->root, "Config"), "Config");
    for (const wxXmlNode* p : childElements(child(def->root, "Models")))
        checkConfig(child(p, "Config"), modelWhere(p, "Config"));
}

TEST_P(DriverPackageFile, CommandKeysAreKnownPrintableTemplates)
{
    ASSERT_NE(child(def->root, "Commands"), nullptr) << "no Commands";
    checkCommands(child(def->root, "Commands"), "Commands");
    for (const wxXmlNode* p : childElements(child(def->root, "Models")))
        checkCommands(child(p, "Commands"), modelWhere(p, "Commands"));
}

TEST_P(DriverPackageFile, ModelsHaveNamesAndPositiveSizes)
{
    const auto plotters = childElements(child(def->root, "Models"));
    ASSERT_FALSE(plotters.empty()) << "no Plotter in Models";
    std::set<std::string> names;
    for (const wxXmlNode* p : plotters) {
        const std::string name = valueOf(child(p, "Name"));
        EXPECT_FALSE(name.empty()) << "a Plotter without Name";
        EXPECT_TRUE(names.insert(lower(name)).second) << "model " << name << " given twice";
        for (const char* key : {"MaxWidth", "MaxLength"}) {
            const std::string v = valueOf(child(p, key));
            EXPECT_TRUE(isDecimal(v) && toDouble(v) > 0)
                << "model " << name << ": " << key << " = \"" << v << "\"";
        }
    }
}

// Every mark sender that matches a model sends its command, so no model of
// the package may match more than one.
TEST_P(DriverPackageFile, NoModelSelectsTwoMarkCommands)
{
    for (const wxXmlNode* p : childElements(child(def->root, "Models"))) {
        const std::string name = valueOf(child(p, "Name"));
        std::vector<std::string> selected;
        for (const std::string& word : kMarkModelWords)
            if (lower(name).find(word) != std::string::npos)
                selected.push_back("model name " + word);
        for (const std::string& flag : kMarkFlags) {
            std::string v = valueOf(child(child(def->root, "Config"), flag.c_str()));
            const std::string own = valueOf(child(child(p, "Config"), flag.c_str()));
            if (!own.empty())
                v = own;
            if (isInteger(v) && toInteger(v) != 0)
                selected.push_back(flag);
        }
        EXPECT_LE(selected.size(), 1u) << "model " << name << " selects "
                                       << ::testing::PrintToString(selected);
    }
}

// --- The staged package ------------------------------------------------------------

// The entries of the staged drivers.pkg by name, read once.
const std::map<std::string, std::string>& packageEntries()
{
    static const std::map<std::string, std::string> entries = [] {
        std::map<std::string, std::string> m;
        const fs::path pkg = trv::test::stageDir() / "share" / "Trelvic2" / "drivers.pkg";
        wxFFileInputStream file(wxString::FromUTF8(pkg.string()));
        if (!file.IsOk())
            return m;
        wxZipInputStream zip(file);
        while (std::unique_ptr<wxZipEntry> e{zip.GetNextEntry()}) {
            if (e->IsDir())
                continue;
            std::string bytes;
            char buf[4096];
            while (zip.Read(buf, sizeof buf).LastRead() > 0)
                bytes.append(buf, zip.LastRead());
            m[str(e->GetName(wxPATH_UNIX))] = bytes;
        }
        return m;
    }();
    return entries;
}

TEST_P(DriverPackageFile, IsInTheStagedPackageUnchanged)
{
    const auto& entries = packageEntries();
    ASSERT_FALSE(entries.empty()) << "no readable drivers.pkg under " << trv::test::stageDir();
    const auto it = entries.find(def->file);
    ASSERT_NE(it, entries.end()) << def->file << " is missing from drivers.pkg";
    EXPECT_TRUE(it->second == def->bytes) << def->file << " differs in drivers.pkg: rebuild the package";
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string s = info.param;
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Files, DriverPackageFile, ::testing::ValuesIn(definitionFiles()), caseName);

} // namespace

// --- Command streams ---------------------------------------------------------------

namespace trv::test {
namespace {

namespace fs = std::filesystem;

// The definitions in the source tree (the package is packed from them).
std::vector<std::string> definitionNames()
{
    std::vector<std::string> names;
    const char* src = std::getenv("TRV_SOURCE_DIR");
    const fs::path dir = fs::path(src ? src : ".") / "resources" / "drivers";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".xml")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DriverPackage : public DriverTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Manufacturer and first model of a definition file.
    static std::pair<wxString, wxString> namesOf(const fs::path& file)
    {
        wxString manufacturer, model;
        xml store;
        if (!store.open(wxString(file.string())))
            return {};
        store.getRoot();
        if (!store.traverse("Driver"))
            return {};
        store.get("Manufacturer", manufacturer);
        if (store.traverse("Models")) {
            for (bool more = true; more; more = store.getNext()) {
                wxXmlNode* n = store.getCurrentNode();
                if (n && n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "Plotter") {
                    store.traverse("Plotter");
                    store.get("Name", model);
                    break;
                }
            }
        }
        return {manufacturer, model};
    }
};

class PackageOwner : public TestOwner {
public:
    fs::path resources;
    wxString getResourceDir() const override { return wxString(resources.string()); }
};

TEST_P(DriverPackage, SquareMatchesGolden)
{
    const fs::path pkg = stageDir() / "share" / "Trelvic2" / "drivers.pkg";
    ASSERT_TRUE(fs::exists(pkg)) << pkg;
    const auto [manufacturer, model] =
        namesOf(sourceDir() / "resources" / "drivers" / (GetParam() + ".xml"));
    ASSERT_FALSE(manufacturer.empty()) << "no Manufacturer in " << GetParam();

    PackageOwner pkgOwner;
    pkgOwner.root = dir();
    pkgOwner.resources = pkg.parent_path();
    cDriver d(&pkgOwner);
    d.loadDriver(manufacturer, model);
    ASSERT_EQ(d.getModelName(), model);
    d.getCom()->setDeviceType(Com::deviceFile);
    d.getCom()->setPlotFilePath(wxString(path("out.plt").string()));
    d.open();
    d.initialise();
    d.toolUpTo(10, 10);
    d.toolDownTo(30, 10);
    d.toolDownTo(30, 30);
    d.toolDownTo(10, 30);
    d.toolDownTo(10, 10);
    d.toolUpTo(0, 0);
    d.close();
    ASSERT_FALSE(d.isError()) << d.getCom()->getErrorText();

    const fs::path golden = sourceDir() / "tests" / "fixtures" / "driver" / "golden" / (GetParam() + ".plt");
    if (std::getenv("TRV_REGENERATE_GOLDEN")) {
        writeFile(golden, output());
        GTEST_SKIP() << "regenerated " << golden;
    }
    ASSERT_TRUE(fs::exists(golden)) << "no golden stream for " << GetParam()
                                    << " (run with TRV_REGENERATE_GOLDEN=1 once, then check it)";
    EXPECT_EQ(output(), readFile(golden));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DriverPackage);
INSTANTIATE_TEST_SUITE_P(Definitions, DriverPackage, ::testing::ValuesIn(definitionNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

} // namespace
} // namespace trv::test

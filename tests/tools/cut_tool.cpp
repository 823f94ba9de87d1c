// trv_cut_tool: the cutting engine without a window. It opens a design the
// way the program does, runs one cut with the settings of a settings folder
// and sends the stream to the configured port or to one named here.
//
//   trv_cut_tool [options] SETTINGS_FOLDER DESIGN
//
//   SETTINGS_FOLDER  a per-user data folder: config.xml (required), and
//                    cutter_presets.xml and tool_presets.xml when used
//   DESIGN           any file the program opens: .tvpro2, EPS/PS/AI/PDF,
//                    SVG/SVGZ, PLT/HPGL/DMPL, .vec
//   --plot-file FILE write the stream to FILE (port type 10)
//   --tcp HOST:PORT  send the stream over TCP (port type 6)
//   --view-upward    cut as the main frame cuts in View Upward (default:
//                    config.xml's ViewUpward): the tile grid, the turn and
//                    the job all take it, as they take the frame's
//   --rotate90 0|1   the Rotate90 flag (default: config.xml's)
//   --by-colour      Cut by colour: one colour after the other, as the Cut
//                    menu's command does
//
// Exit status: 0 when the cut was sent, 1 when the design, the settings or
// the port failed (the reason is on stderr), 2 on a usage error.
//
// The settings folder is only read: the tool copies its files into a
// private folder that stands in for the per-user data folder while it runs.
// Resources (res.pkg, drivers.pkg) and plug-ins come from the build's staged
// tree, or from the folder the environment variable TRV_STAGE_DIR names.

#include "cut/cut.h"
#include "cut/view_flags.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "document/output_rotation.h"
#include "document/trelvic.h"
#include "import/design_readers_impl.h"
#include "model/xml.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kName = "trv_cut_tool";

const char* const kUsage =
    "Usage: trv_cut_tool [options] SETTINGS_FOLDER DESIGN\n"
    "\n"
    "Cuts DESIGN with the settings of SETTINGS_FOLDER (a per-user data folder holding\n"
    "config.xml and, when used, cutter_presets.xml and tool_presets.xml) and sends the\n"
    "stream to the port config.xml names. DESIGN is any file the program opens\n"
    "(.tvpro2, .eps/.ps/.ai/.pdf, .svg/.svgz, .plt/.hpgl/.dmpl, .vec).\n"
    "\n"
    "Options:\n"
    "  --plot-file FILE  write the stream to FILE instead (port type 10)\n"
    "  --tcp HOST:PORT   send the stream over TCP instead (port type 6)\n"
    "  --view-upward     cut as the program does in View Upward: tiles laid out on the\n"
    "                    turned media, the design turned (default: config.xml's)\n"
    "  --rotate90 0|1    the Rotate90 setting for this cut (default: config.xml's);\n"
    "                    it turns the job and orders the cutter's coordinates\n"
    "  --by-colour       cut by colour: each active colour in turn, as Cut by colour\n"
    "  --help            this text\n"
    "\n"
    "The settings folder is not changed. Exit status: 0 sent, 1 failed, 2 usage.\n";

void fail(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", kName, text.c_str());
}

std::string utf8(const wxString& s)
{
    return s.utf8_string();
}

wxString fromPath(const fs::path& p)
{
    return wxString::FromUTF8(p.string());
}

struct Options {
    fs::path settings;
    fs::path design;
    std::optional<fs::path> plotFile;
    std::optional<std::string> tcpHost;
    std::string tcpPort;
    bool viewUpward = false;
    std::optional<bool> rotate90;
    bool byColour = false;
    bool help = false;
};

// Reads the command line; an empty optional (after a message) on a usage
// error.
std::optional<Options> parseArguments(int argc, char** argv)
{
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                fail(a + " needs " + what);
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--plot-file") {
            const auto v = value("a file name");
            if (!v || v->empty()) {
                if (v)
                    fail("--plot-file needs a file name");
                return std::nullopt;
            }
            o.plotFile = fs::absolute(*v);
        } else if (a == "--tcp") {
            const auto v = value("HOST:PORT");
            if (!v)
                return std::nullopt;
            const auto colon = v->rfind(':');
            const std::string port = colon == std::string::npos ? std::string() : v->substr(colon + 1);
            char* end = nullptr;
            const long number = port.empty() ? 0 : std::strtol(port.c_str(), &end, 10);
            if (colon == 0 || colon == std::string::npos || port.empty() || *end != '\0' || number < 1 ||
                number > 65535) {
                fail("--tcp wants HOST:PORT with a port from 1 to 65535, not \"" + *v + "\"");
                return std::nullopt;
            }
            o.tcpHost = v->substr(0, colon);
            o.tcpPort = port;
        } else if (a == "--view-upward") {
            o.viewUpward = true;
        } else if (a == "--by-colour") {
            o.byColour = true;
        } else if (a == "--rotate90") {
            const auto v = value("0 or 1");
            if (!v)
                return std::nullopt;
            if (*v != "0" && *v != "1") {
                fail("--rotate90 wants 0 or 1, not \"" + *v + "\"");
                return std::nullopt;
            }
            o.rotate90 = *v == "1";
        } else if (a.size() > 1 && a[0] == '-') {
            fail("unknown option " + a + " (see --help)");
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    if (o.help)
        return o;
    if (o.plotFile && o.tcpHost) {
        fail("give either --plot-file or --tcp, not both");
        return std::nullopt;
    }
    if (positional.size() != 2) {
        fail("expected SETTINGS_FOLDER and DESIGN (see --help)");
        return std::nullopt;
    }
    o.settings = fs::absolute(positional[0]);
    o.design = fs::absolute(positional[1]);
    return o;
}

// The per-user data folder of this run; everything else as the toolkit
// finds it.
class ToolPaths : public wxStandardPaths {
public:
    ToolPaths() = default;
    wxString GetUserDataDir() const override { return m_userData.empty() ? wxStandardPaths::GetUserDataDir() : m_userData; }
    void setUserDataDir(const wxString& dir) { m_userData = dir; }

private:
    wxString m_userData;
};

ToolPaths& toolPaths()
{
    static ToolPaths paths;
    return paths;
}

class ToolTraits : public wxConsoleAppTraits {
public:
    wxStandardPaths& GetStandardPaths() override { return toolPaths(); }
};

// A private copy of the settings folder's files, removed at the end.
class PrivateFolder {
public:
    ~PrivateFolder()
    {
        if (!m_dir.empty()) {
            std::error_code ec;
            fs::remove_all(m_dir, ec);
        }
    }
    bool make(const fs::path& from, std::string& why)
    {
        std::string pattern = (fs::temp_directory_path() / "trv-cut-tool-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            why = "cannot make a temporary folder";
            return false;
        }
        m_dir = pattern;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
            std::error_code fileError;
            if (!e.is_regular_file(fileError))
                continue;
            fs::copy_file(e.path(), m_dir / e.path().filename(), fileError);
            if (fileError) {
                why = "cannot read " + e.path().string() + ": " + fileError.message();
                return false;
            }
        }
        if (ec) {
            why = "cannot read the settings folder " + from.string() + ": " + ec.message();
            return false;
        }
        return true;
    }
    const fs::path& dir() const { return m_dir; }

private:
    fs::path m_dir;
};

// The orientation a run takes instead of the main frame's view flags.
class ToolViewFlags : public trv::cViewFlags {
public:
    ToolViewFlags(bool upward, bool rotate90) : m_upward(upward), m_rotate90(rotate90) {}
    bool isViewUpward() const override { return m_upward; }
    bool isRotate90() const override { return m_rotate90; }

private:
    bool m_upward;
    bool m_rotate90;
};

// Nobody sits at the cutter: notices go to stderr, questions are answered
// No.
class ConsoleQuestion : public trv::cUserQuestion {
public:
    bool askYesNo(const wxString& message, const wxString&) override
    {
        fail(utf8(message) + " (answered No: nobody to ask)");
        return false;
    }
    void showMessage(const wxString& message, const wxString&) override { fail(utf8(message)); }
};

// Keeps the standard error stream off the terminal while it lives. Setting
// up the document also loads its help book, which asks for the window part
// of the toolkit (a busy cursor, a font mapper) that a program without a
// display lacks; the complaints about that are noise here.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        if (m_saved >= 0 && null >= 0)
            ::dup2(null, 2);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

// Why config.xml cannot serve; empty when it can.
std::string settingsProblem(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return "settings folder " + folder.string() + " does not exist or is not a folder";
    const fs::path config = folder / "config.xml";
    if (!fs::is_regular_file(config, ec))
        return "settings folder " + folder.string() + " holds no config.xml";
    wxLogNull quiet;
    wxXmlDocument doc;
    if (!doc.Load(fromPath(config), wxS("UTF-8")) || !doc.GetRoot())
        return config.string() + " cannot be read as a settings file";
    if (doc.GetRoot()->GetName() != wxS("Config"))
        return config.string() + " is not a settings file (its root is not Config)";
    return {};
}

std::string portName(trv::Com& com)
{
    switch (com.getDeviceType()) {
    case trv::Com::deviceSerial:
    case trv::Com::deviceSerialPlain: return "serial port " + utf8(com.getPortName());
    case trv::Com::deviceUsb: return "USB cutter";
    case trv::Com::devicePrinter: return "printer queue " + utf8(com.getPortName());
    case trv::Com::deviceSpooler: return "the spooler";
    case trv::Com::deviceTcp: return "TCP cutter";
    case trv::Com::deviceFile: return "plot file";
    default: return "port type " + std::to_string(com.getDeviceType());
    }
}

// The view flags as the main frame reads them from config.xml (View Upward
// off and Rotate90 on when a key is missing).
struct ViewKeys {
    bool viewUpward = false;
    bool rotate90 = true;
};

ViewKeys readViewKeys(const fs::path& config)
{
    ViewKeys keys;
    trv::xml store;
    if (store.open(fromPath(config))) {
        store.getRoot();
        if (store.traverse("Config")) {
            store.get("ViewUpward", &keys.viewUpward);
            store.get("Rotate90", &keys.rotate90);
        }
    }
    return keys;
}

// Sets Rotate90 in the private config.xml, so that the driver orders its
// coordinates as the job is turned (in the program both read that key).
bool writeRotate90(const fs::path& config, bool on)
{
    trv::xml store;
    if (!store.open(fromPath(config)))
        return false;
    store.getRoot();
    if (!store.traverse("Config"))
        return false;
    store.set("Rotate90", on);
    store.save(fromPath(config));
    return store.lastSaveSucceeded();
}

int runCut(const Options& o)
{
    const std::string problem = settingsProblem(o.settings);
    if (!problem.empty()) {
        fail(problem);
        return 1;
    }
    std::error_code ec;
    if (!fs::is_regular_file(o.design, ec)) {
        fail("design " + o.design.string() + " does not exist or is not a file");
        return 1;
    }
    if (::access(o.design.c_str(), R_OK) != 0) {
        fail("design " + o.design.string() + " cannot be read");
        return 1;
    }

    PrivateFolder userData;
    std::string why;
    if (!userData.make(o.settings, why)) {
        fail(why);
        return 1;
    }
    if (o.rotate90 && !writeRotate90(userData.dir() / "config.xml", *o.rotate90)) {
        fail("cannot set Rotate90 in the private copy of config.xml");
        return 1;
    }
    toolPaths().setUserDataDir(fromPath(userData.dir()));
    wxString stage;
    if (!wxGetEnv(wxS("TRV_STAGE_DIR"), &stage) || stage.empty())
        stage = wxS(TRV_STAGE_DIR);
    toolPaths().SetInstallPrefix(stage);

    ConsoleQuestion question;
    trv::cDocumentDriverOwner::setDefaultUserQuestion(&question);
    struct QuestionReset {
        ~QuestionReset() { trv::cDocumentDriverOwner::setDefaultUserQuestion(nullptr); }
    } questionReset;

    trv::cTrelvic doc;
    std::vector<std::string> heldMessages;
    bool holdMessages = true;
    doc.setMessageSink([&](const wxString& text) {
        if (holdMessages)
            heldMessages.push_back(utf8(text));
        else
            fail(utf8(text));
    });
    doc.setDriverLookup([&doc](const wxString& manufacturer, const wxString& model) {
        trv::cDocumentDriverOwner owner(&doc);
        trv::cDriver driver(&owner);
        driver.loadDriver(manufacturer, model);
        return trv::cTrelvic::DriverNames{driver.getPluginDriver(), driver.getSpecial()};
    });
    doc.setDesignReaders(trv::makeDesignReaders());
    bool started = false;
    {
        QuietStderr quiet;
        started = doc.init(false);
    }
    holdMessages = false;
    for (const std::string& text : heldMessages)
        fail(text);
    if (!started) {
        fail("the settings in " + o.settings.string() + " cannot be used");
        return 1;
    }
    // Without a main frame the document takes the view flags from here: the
    // tile grid is laid out on the media as the frame's View Upward lays it
    // out (the axes exchanged), from the opening on.
    const ViewKeys keys = readViewKeys(userData.dir() / "config.xml");
    const bool viewUpward = o.viewUpward || keys.viewUpward;
    const bool rotate90 = o.rotate90.value_or(keys.rotate90);
    doc.setViewFlagsWithoutFrame(viewUpward, rotate90);
    if (!doc.openFile(fromPath(o.design), false)) {
        fail("design " + o.design.string() + " was not opened (nothing to cut, or not a design)");
        return 1;
    }

    std::unique_ptr<trv::cOutputRotation> rotation;
    // As the main frame's cut by colour: nothing selected, so that no
    // selection makes object tiles of the colours.
    if (o.byColour)
        doc.selectAll(false);
    trv::cCut job(&doc);
    if (o.byColour)
        job.setCutByColor(true);
    if (job.getManufacturer().empty())
        fail("warning: config.xml names no cutter (Manufacturer); plain HP-GL defaults are used");
    trv::Com& com = *job.getDriver()->getCom();
    if (o.plotFile) {
        com.setDeviceType(trv::Com::deviceFile);
        com.setPlotFilePath(fromPath(*o.plotFile));
    } else if (o.tcpHost) {
        com.setDeviceType(trv::Com::deviceTcp);
        com.setTcpIP(wxString::FromUTF8(*o.tcpHost));
        com.setTcpPort(wxString::FromUTF8(o.tcpPort));
    } else if (com.getDeviceType() == trv::Com::deviceFile) {
        fail("config.xml sends the cut to a plot file, whose name the program asks for: give it with --plot-file FILE");
        return 1;
    } else if (com.getDeviceType() == trv::Com::deviceNone || com.getDeviceType() == trv::Com::deviceGraphtecUsb) {
        fail("config.xml names no port the cut can be sent to (DeviceType " + std::to_string(com.getDeviceType()) +
             "): give --plot-file FILE or --tcp HOST:PORT");
        return 1;
    }

    // As the main frame's direct cut: image scale, one copy, then the origin
    // (the head position) as the last setting.
    const ToolViewFlags flags(viewUpward, rotate90);
    job.setViewFlags(&flags);
    rotation = std::make_unique<trv::cOutputRotation>(doc);
    job.setImageScale(doc.getImageScale());
    job.setNumCopies(1);
    const trv::tvPoint head = doc.getHeadPosition();
    job.setOrigin(head.x, head.y);
    job.doCut();
    rotation.reset();

    const std::string where = portName(com) + (o.plotFile ? " " + o.plotFile->string() : std::string());
    if (com.isError() || job.getDriver()->isError()) {
        const wxString text = com.getErrorText();
        fail("the cut to " + where + " failed" + (text.empty() ? std::string(" (aborted)") : ": " + utf8(text)));
        return 1;
    }
    // Stopped before anything was sent (the reason was shown above).
    if (job.isCancelled()) {
        fail("the cut to " + where + " was stopped");
        return 1;
    }
    std::printf("%s: %lld moves sent to %s\n", kName, static_cast<long long>(job.getStepsDone()), where.c_str());
    return 0;
}

class CutToolApp : public wxAppConsole {
public:
    bool OnInit() override
    {
        SetAppName(wxS("Trelvic2"));
        wxLog::SetActiveTarget(new wxLogStderr);
        wxLog::SetLogLevel(wxLOG_Warning);
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        const auto parsed = parseArguments(argc, argv);
        if (!parsed) {
            m_exitCode = 2;
            return true;
        }
        m_options = *parsed;
        return true;
    }

    int OnRun() override
    {
        if (m_exitCode != 0)
            return m_exitCode;
        if (m_options.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        return runCut(m_options);
    }

protected:
    wxAppTraits* CreateTraits() override { return new ToolTraits; }

private:
    Options m_options;
    int m_exitCode = 0;
};

} // namespace

wxIMPLEMENT_APP_CONSOLE(CutToolApp);

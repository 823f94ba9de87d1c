// trv::cDriver: construction, driver definitions and the plug-in's commands.

#include "device/driver.h"

#include "device/com.h"
#include "device/driver_catalog.h"
#include "device/driver_plugin_base_list.h"
#include "device/user_question.h"
#include "model/range.h"
#include "model/xml.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace trv {

namespace {

// The position in this list is the Command value: parseCommands reads key i into m_commands[i].
// The order must therefore follow the enum, and a list that is too short would leave null pointers
// at its end.
const char* const kCommandKeys[cDriver::commandCount] = {
    "Initialise", "StartCmd", "EndCmd",    "AfterCutCmd",  "Output_Hardclip",
    "Tool_Up",    "Tool_Down", "Cut_Absolute", "Cut_Relative", "Velocity",
    "Force",      "UpSpeed",  "SelectPen", "PageFeed",     "Cutoff_Tool",
    "Delimiter",  "Terminator", "Enable_Laser", "Status",
};

// X and Y alternate, tool by tool, which is the layout getToolOffset computes its index for. The
// same index selects the entry of m_toolOffsets.
const char* const kToolOffsetKeys[8] = {
    "Tool1XOffset", "Tool1YOffset", "Tool2XOffset", "Tool2YOffset",
    "Tool3XOffset", "Tool3YOffset", "Tool4XOffset", "Tool4YOffset",
};

// parseConfig stores the position of the matching name in m_language, the member that also takes
// langHPGL2 and langDMPL. The order must agree with those constants.
const char* const kLanguages[] = {"HPGL2", "HPGL", "MHGL", "DMPL", "SUGL",
                                  "MIGL",  "KONG", "WILD", "PIBOT"};

// Why a driver cannot cut, in the user's words ("%s": the maker's name).
constexpr long kTextNoCutter = 1051;       // no cutter chosen
constexpr long kTextNoDefinition = 1052;   // no definition for the chosen maker
constexpr long kTextNoMoveCommands = 1053; // a definition without Tool_Up/Tool_Down

// Definition files larger than this are not driver definitions; skipping
// them keeps a stray file in the tvdrivers folder from stalling the load.
constexpr unsigned long long kMaxDefinitionBytes = 4ull * 1024 * 1024;

} // namespace

// One Config key and the member it fills; exactly one pointer is set.
struct cDriver::ConfigKey {
    const char* name;
    // parseConfig tests text, flag and number in this order and takes real when all three are
    // null. An entry without any pointer would thus be used through a null real.
    wxString cDriver::*text;
    bool cDriver::*flag;
    int cDriver::*number;
    double cDriver::*real;
};

const cDriver::ConfigKey* cDriver::configKeys(size_t& count)
{
    using D = cDriver;
    // Adding a plain Config key takes one row here and a start value for its member. Keys that
    // need checking or translation (CoordinateMode, Language and the resolutions) are read
    // separately in parseConfig.
    static const ConfigKey keys[] = {
        {"Information", &D::m_information, nullptr, nullptr, nullptr},
        {"IsColourPrinter", nullptr, &D::m_isColourPrinter, nullptr, nullptr},
        {"NoDialogAfterCut", nullptr, &D::m_noDialogAfterCut, nullptr, nullptr},
        {"ActAsPrinterDriver", nullptr, &D::m_actAsPrinterDriver, nullptr, nullptr},
        {"CurveResolution", nullptr, nullptr, &D::m_curveResolution, nullptr},
        {"SwapAxis", nullptr, &D::m_swapAxis, nullptr, nullptr},
        {"ReadoffTimer", nullptr, nullptr, &D::m_readoffTimer, nullptr},
        {"Special", &D::m_special, nullptr, nullptr, nullptr},
        {"InPipe", nullptr, nullptr, &D::m_inPipe, nullptr},
        {"OutPipe", nullptr, nullptr, &D::m_outPipe, nullptr},
        {"ForcedMovement", nullptr, &D::m_forcedMovement, nullptr, nullptr},
        {"ForcedPenDown", nullptr, &D::m_forcedPenDown, nullptr, nullptr},
        {"ForcedWriteInitCmd", nullptr, &D::m_forcedWriteInitCmd, nullptr, nullptr},
        {"ForcedWriteStartCmd", nullptr, &D::m_forcedWriteStartCmd, nullptr, nullptr},
        {"ForcedWriteEndCmd", nullptr, &D::m_forcedWriteEndCmd, nullptr, nullptr},
        {"UseJogTimer", nullptr, &D::m_useJogTimer, nullptr, nullptr},
        {"EnableManualReadoff", nullptr, &D::m_enableManualReadoff, nullptr, nullptr},
        {"EnableTestfeed", nullptr, &D::m_enableTestfeed, nullptr, nullptr},
        {"EnableTestcut", nullptr, &D::m_enableTestcut, nullptr, nullptr},
        {"OptimizeDataStream", nullptr, &D::m_optimizeDataStream, nullptr, nullptr},
        {"ForwardAfterCut", nullptr, nullptr, nullptr, &D::m_forwardAfterCut},
        {"RewindAfterForward", nullptr, nullptr, nullptr, &D::m_rewindAfterForward},
        {"Rotate90", nullptr, &D::m_driverRotate90, nullptr, nullptr},
        {"DefaultBladeOffset", nullptr, nullptr, nullptr, &D::m_defaultBladeOffset},
        {"DefaultBaud", nullptr, nullptr, &D::m_defaultBaud, nullptr},
        {"UseSpooler", nullptr, &D::m_driverUseSpooler, nullptr, nullptr},
        {"Pens", nullptr, nullptr, &D::m_pens, nullptr},
        {"RTS", nullptr, &D::m_defRTS, nullptr, nullptr},
        {"CTS", nullptr, &D::m_defCTS, nullptr, nullptr},
        {"DTR", nullptr, &D::m_defDTR, nullptr, nullptr},
        {"DSR", nullptr, &D::m_defDSR, nullptr, nullptr},
        {"LaserXOffset", nullptr, nullptr, nullptr, &D::m_laserX},
        {"LaserYOffset", nullptr, nullptr, nullptr, &D::m_laserY},
        {"LaserRegmarkSize", nullptr, nullptr, nullptr, &D::m_laserRegmarkSize},
        {"MinSpeed", nullptr, nullptr, &D::m_minSpeed, nullptr},
        {"MaxSpeed", nullptr, nullptr, &D::m_maxSpeed, nullptr},
        {"StepSpeed", nullptr, nullptr, &D::m_stepSpeed, nullptr},
        {"MinForce", nullptr, nullptr, &D::m_minForce, nullptr},
        {"MaxForce", nullptr, nullptr, &D::m_maxForce, nullptr},
        {"StepForce", nullptr, nullptr, &D::m_stepForce, nullptr},
        {"MinUpSpeed", nullptr, nullptr, &D::m_minUpSpeed, nullptr},
        {"MaxUpSpeed", nullptr, nullptr, &D::m_maxUpSpeed, nullptr},
        {"SagaContourcut", nullptr, &D::m_saga, nullptr, nullptr},
        {"KaxingContourcut", nullptr, &D::m_kaxing, nullptr, nullptr},
        {"TenethContourcut", nullptr, &D::m_teneth, nullptr, nullptr},
        {"HaiwojiaContourcut", nullptr, &D::m_haiwojia, nullptr, nullptr},
        {"LiyuContourcut", nullptr, &D::m_liyu, nullptr, nullptr},
        {"HengXingContourcut", nullptr, &D::m_hengXing, nullptr, nullptr},
        {"CameraAid", nullptr, &D::m_cameraAid, nullptr, nullptr},
        {"ZOLP", nullptr, &D::m_zolp, nullptr, nullptr},
        {"CameraXOffset", nullptr, nullptr, nullptr, &D::m_cameraX},
        {"CameraYOffset", nullptr, nullptr, nullptr, &D::m_cameraY},
        {"CameraNegativeX", nullptr, &D::m_cameraNegX, nullptr, nullptr},
        {"CameraNegativeY", nullptr, &D::m_cameraNegY, nullptr, nullptr},
        {"CameraSwapAxis", nullptr, &D::m_cameraSwapAxis, nullptr, nullptr},
        {"CameraMotionThreshold", nullptr, nullptr, nullptr, &D::m_cameraMotionThreshold},
        {"CameraAngle", nullptr, nullptr, &D::m_cameraAngle, nullptr},
        {"CameraManualMotionConfirm", nullptr, &D::m_cameraManualMotionConfirm, nullptr, nullptr},
        {"PluginDriver", &D::m_pluginDriver, nullptr, nullptr, nullptr},
    };
    count = sizeof(keys) / sizeof(keys[0]);
    return keys;
}

const char* cDriver::commandKey(Command c)
{
    // The key table has no entry for a value outside the enum, so such a value gives an empty key
    // instead of a read past the table.
    return (c >= 0 && c < commandCount) ? kCommandKeys[c] : "";
}

// Builds the state in layers: defaults first, then config.xml, then the chosen preset. No
// definition is read here; that waits for loadDriver. The port object exists from the start and
// gets its settings at the end, once the layers are complete.
cDriver::cDriver(cDriverOwner* owner) : m_owner(owner), m_com(std::make_unique<Com>())
{
    setDefaults();
    m_cameraAid = false;
    m_zolp = false;
    m_cameraManualMotionConfirm = false;
    m_pluginDriver.clear();
    // applyPluginDriver divides by m_driverXRes and m_driverYRes, so they need a value other than
    // zero even before a definition has been parsed.
    m_driverXRes = m_driverYRes = 0.025;
    m_ownXRes = m_ownYRes = 0.025;
    m_text.reserve(256);

    loadConfig(wxString());
    // The first call may have read CutterPreset from config.xml, so this test must come after it.
    // The preset is read second and its values win.
    if (!m_cutterPreset.empty())
        loadConfig(m_cutterPreset);

    // The port takes its settings only here; a later loadDriver changes the
    // driver's copies, not the port's.
    m_com->setBaud(m_baud);
    m_com->setParity(m_parity);
    m_com->setDatabit(m_databit);
    m_com->setStopbit(m_stopbit);
    m_com->setHandshake(m_hardware);
    m_com->setPortName(m_portName);
    m_com->setVendorID(m_vendorID);
    m_com->setProductID(m_productID);
    m_com->setTcpIP(m_tcpIp);
    m_com->setTcpPort(m_tcpPort);
    m_com->setDeviceType(m_deviceType);
    m_com->setWindowsSetting(m_useWindowsSetting);
    m_com->setSpooling(m_useSpooling);
    m_com->setDTR(m_dtr);
    m_com->setDSR(m_dsr);
    m_com->setRTS(m_rts);
    m_com->setCTS(m_cts);
}

cDriver::~cDriver()
{
    restoreMarkedPaths();
    if (m_open) {
        // The creator did not close the job: what was composed still goes
        // out, but no end commands are added.
        flushOutput();
        m_com->close();
    }
}

// Gives the start values that stay in force for keys a definition leaves out. loadDriver calls
// this before parsing, because otherwise speeds, offsets or commands of the previous cutter would
// show through. The user's port settings, such as m_baud and m_portName, are not touched.
void cDriver::setDefaults()
{
    m_information.clear();
    m_isColourPrinter = false;
    m_noDialogAfterCut = false;
    m_actAsPrinterDriver = false;
    m_curveResolution = 25;
    m_swapAxis = false;
    m_readoffTimer = 250;
    m_special.clear();
    m_inPipe = m_outPipe = 0;
    m_forcedMovement = m_forcedPenDown = false;
    m_forcedWriteInitCmd = m_forcedWriteStartCmd = m_forcedWriteEndCmd = false;
    m_useJogTimer = false;
    m_enableManualReadoff = m_enableTestfeed = m_enableTestcut = true;
    m_optimizeDataStream = false;
    m_forwardAfterCut = 110;
    m_rewindAfterForward = 90;
    m_driverRotate90 = true;
    m_defaultBladeOffset = 0;
    m_defaultBaud = 9600;
    m_driverUseSpooler = false;
    m_pens = 0;
    m_defRTS = m_defCTS = m_defDTR = true;
    m_defDSR = false;
    m_coordinateMode = 0;
    m_language = langHPGL2;
    std::fill(std::begin(m_toolOffsets), std::end(m_toolOffsets), 0.0);
    m_laserX = m_laserY = 0;
    m_laserRegmarkSize = 10;
    m_xRes = m_yRes = 0.025;
    m_ownXRes = m_ownYRes = 0.025;
    // Units per millimetre, the reciprocal of the resolution: 1 / 0.025 = 40. Whoever changes one
    // of the start values must change the other with it.
    m_unitsX = m_unitsY = 40;
    // A limit that the definition does not give stays at -1.
    m_minSpeed = m_maxSpeed = m_stepSpeed = -1;
    m_minForce = m_maxForce = m_stepForce = -1;
    m_minUpSpeed = m_maxUpSpeed = -1;
    m_saga = m_kaxing = m_teneth = m_haiwojia = m_liyu = m_hengXing = false;
    m_cameraX = m_cameraY = 0;
    m_cameraNegX = m_cameraNegY = m_cameraSwapAxis = false;
    m_cameraMotionThreshold = 0.06;
    m_cameraAngle = 0;
    for (auto& c : m_commands)
        c.clear();
    m_modelName.clear();
    m_maxWidth = 600;
    m_maxLength = 25000;
    // The ASCII copies must be emptied together with the commands, or they would keep the old
    // cutter's text.
    refreshAsciiTemplates();
}

// Sets up a plain HPGL device without any definition. As Tool_Up and Tool_Down are filled in,
// getSetupProblem reports none afterwards, even when no maker has been chosen.
void cDriver::setHPGLDefaults()
{
    setDefaults();
    m_swapAxis = false;
    m_optimizeDataStream = false;
    m_commands[cmdToolUp] = "PU";
    m_commands[cmdToolDown] = "PD";
    m_commands[cmdPageFeed] = "!PG";
    m_commands[cmdDelimiter] = ",";
    m_commands[cmdTerminator] = ";";
    takeResolution(0.025, false);
    takeResolution(0.025, true);
    m_pens = 0;
    m_targetX = m_targetY = m_originX = m_originY = 0;
    m_writtenX = m_writtenY = 0;
    // setDefaults refreshed the copies while the commands were still empty, and the commands above
    // were assigned directly instead of through setCommand. Without this call m_ascii would stay
    // empty.
    refreshAsciiTemplates();
}

// Sets the resolution of one axis together with its unit count. A refused value returns false and
// leaves the previous pair in force, so callers can pass on what they read from a file without
// checking it first.
bool cDriver::takeResolution(double mm, bool yAxis)
{
    // A resolution of 0, "-" (read as 0), a negative or non-finite value, or
    // one so coarse that the unit count rounds to 0 would make every later
    // conversion divide by zero: such a value counts as absent.
    if (!(mm > 0) || !std::isfinite(mm))
        return false;
    const double units = tvRange::round(1.0 / mm, 2);
    // The quotient needs its own test: a coarse resolution can round to 0 units, and an extremely
    // small one can overflow to infinity. The form !(units > 0) also catches NaN, which fails
    // every comparison.
    if (!(units > 0) || !std::isfinite(units))
        return false;
    // Both members change together and only after all tests, so m_xRes and m_unitsX (likewise for
    // Y) always describe the same resolution.
    if (yAxis) {
        m_yRes = mm;
        m_unitsY = units;
    } else {
        m_xRes = mm;
        m_unitsX = units;
    }
    return true;
}

// Reads the Config element the store stands in. loadDriver runs this for the whole definition and
// readModel runs it again for the chosen model, so the model's keys override the general ones.
// This relies on get leaving a value unchanged when its key is missing.
void cDriver::parseConfig(xml& store)
{
    size_t count = 0;
    const ConfigKey* keys = configKeys(count);
    for (size_t i = 0; i < count; ++i) {
        const ConfigKey& k = keys[i];
        if (k.text)
            store.get(k.name, this->*k.text);
        else if (k.flag)
            store.get(k.name, &(this->*k.flag));
        else if (k.number)
            store.get(k.name, &(this->*k.number));
        else
            store.get(k.name, &(this->*k.real));
    }
    for (int i = 0; i < 8; ++i)
        store.get(kToolOffsetKeys[i], &m_toolOffsets[i]);

    // An absent or unknown word matches neither branch, so the mode set by the defaults or by the
    // earlier Config stays.
    wxString mode;
    store.get("CoordinateMode", mode);
    if (mode == "ABS")
        m_coordinateMode = 0;
    else if (mode == "REL")
        m_coordinateMode = 1;
    wxString language;
    store.get("Language", language);
    // The comparison is exact, and a name that is not in the list leaves m_language as it was.
    for (int i = 0; i < static_cast<int>(std::size(kLanguages)); ++i)
        if (language == kLanguages[i])
            m_language = i;

    // Starting from the current values means that a missing key simply sets the present resolution
    // again. A key with an unusable value is refused by takeResolution, with the same outcome.
    double xres = m_xRes, yres = m_yRes;
    store.get("XResolution", &xres);
    store.get("YResolution", &yres);
    takeResolution(xres, false);
    takeResolution(yres, true);
    // Remembers the definition's own resolution before loadConfig puts the user's calibration into
    // m_xRes and m_yRes. The copy is taken from the members, not from xres and yres, so that a
    // refused value is never recorded. applyPluginDriver divides by m_driverXRes, and
    // updateResolution returns to m_ownXRes.
    m_driverXRes = m_ownXRes = m_xRes;
    m_driverYRes = m_ownYRes = m_yRes;

    m_targetX = m_targetY = 0;
    m_originX = m_originY = 0;
    m_writtenX = m_writtenY = 0;
}

// Reads the Commands element the store stands in. Like parseConfig it may run twice, first for the
// definition and then for the model, whose commands replace the general ones.
void cDriver::parseCommands(xml& store)
{
    for (int i = 0; i < commandCount; ++i)
        store.get(kCommandKeys[i], m_commands[i]);
    // A definition can write a space terminator as the text 0x20. The translation must come before
    // the next step, which copies the terminator into the Initialise command.
    if (m_commands[cmdTerminator] == "0x20")
        m_commands[cmdTerminator] = " ";
    m_commands[cmdInitialise].Replace("\\", m_commands[cmdTerminator]);
    refreshAsciiTemplates();
}

void cDriver::setCommand(Command c, const wxString& text)
{
    // A value outside the enum is ignored, since it would write past m_commands.
    if (c < 0 || c >= commandCount)
        return;
    m_commands[c] = text;
    refreshAsciiTemplates();
}

// Rebuilds m_ascii from m_commands. Code that writes to m_commands directly must call this
// afterwards, or the two drift apart. Each character becomes exactly one byte, with "_" in place
// of anything outside ASCII, so positions in the text stay the same.
void cDriver::refreshAsciiTemplates()
{
    for (int i = 0; i < commandCount; ++i) {
        std::string& out = m_ascii[i];
        out.clear();
        for (wxUniChar c : m_commands[i]) {
            if (c == 0)
                break; // the port ends a text at its first zero character
            out += c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
        }
    }
}

bool forEachDriverDefinition(const cDriverOwner* owner, xml& store, const std::function<bool()>& visit)
{
    // Stands in for a null owner, so the folders below can be asked for in the same way in both
    // cases.
    const cDriverOwner fallback;
    const cDriverOwner& where = owner ? *owner : fallback;
    const wxString folder = where.getDesktopDir() + wxFILE_SEP_PATH + "tvdrivers";
    if (wxDir::Exists(folder)) {
        // The folder replaces the package completely, also when it lacks the
        // manufacturer. Names are sorted so that the first match does not
        // depend on the file system's listing order.
        wxDir dir(folder);
        wxArrayString names;
        wxString name;
        // A folder can exist and still not be readable. IsOpened then ends the loop before
        // GetFirst is called, the list stays empty and the walk returns false without turning to
        // the package.
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
             more = dir.GetNext(&name))
            names.Add(name);
        names.Sort();
        for (const wxString& n : names) {
            const wxString path = folder + wxFILE_SEP_PATH + n;
            // GetSize returns wxInvalidSize when it cannot read the size. That number is above the
            // limit, so such a file is skipped as well.
            if (wxFileName::GetSize(path).GetValue() > kMaxDefinitionBytes)
                continue;
            // visit runs only for a file that opened and has a current node. When it returns true
            // the store is deliberately not closed, because the caller reads on from the position
            // visit left.
            if (store.open(path) && store.getCurrentNode() && visit())
                return true;
        }
        store.close();
        return false;
    }

    const wxString package = where.getResourceDir() + wxFILE_SEP_PATH + "drivers.pkg";
    if (!wxFileExists(package))
        return false;
    store.openArchive(package, "*.xml");
    // An empty name marks the end of the package, so each continue below just moves on to the next
    // entry.
    for (wxString entry = store.findNextArchiveFile(); !entry.empty();
         entry = store.findNextArchiveFile()) {
        wxInputStream* in = store.openArchiveFile(entry);
        if (!in)
            continue;
        const wxFileOffset size = in->GetLength();
        // An unknown length is -1 and would turn into a huge number in the cast. It is tested
        // first, so an entry that cannot tell its length is still tried rather than dropped as too
        // large.
        if (size != wxInvalidOffset && static_cast<unsigned long long>(size) > kMaxDefinitionBytes)
            continue;
        if (store.open(in) && visit())
            return true;
    }
    store.closeArchive();
    store.close();
    return false;
}

wxString definitionManufacturer(xml& store)
{
    // Returning to the root first makes the result independent of where the store stood before.
    store.getRoot();
    wxString name;
    if (store.traverse("Driver"))
        store.get("Manufacturer", name);
    return name;
}

// Leaves the store inside the Driver element of the first definition whose
// Manufacturer equals the name; false when none does.
bool cDriver::findDefinition(xml& store, const wxString& manufacturer)
{
    return forEachDriverDefinition(m_owner, store,
                                   [&] { return definitionManufacturer(store) == manufacturer; });
}

// Lays the chosen model's data over the definition's. The store must stand inside the Driver
// element, and it is back there on return because every push has its pop on each way out. When no
// Plotter has the name, nothing changes and m_modelName stays empty.
void cDriver::readModel(xml& store, const wxString& model)
{
    store.push();
    if (!store.traverse("Models")) {
        store.pop();
        return;
    }
    for (bool more = true; more; more = store.getNext()) {
        wxXmlNode* node = store.getCurrentNode();
        // Between the Plotter elements there may be text such as line breaks, or comments; these
        // and other elements are passed over.
        if (!node || node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "Plotter")
            continue;
        store.push();
        if (store.traverse("Plotter")) {
            wxString name;
            store.get("Name", name);
            // The comparison is exact, letter case included, and the first match ends the search.
            if (name == model) {
                m_modelName = name;
                store.get("MaxWidth", &m_maxWidth);
                store.get("MaxLength", &m_maxLength);
                // Config and Commands are neighbours inside the Plotter. The position is saved and
                // restored around each, so that Commands is looked for beside Config and not
                // within it.
                store.push();
                if (store.traverse("Config"))
                    parseConfig(store);
                store.pop();
                store.push();
                if (store.traverse("Commands"))
                    parseCommands(store);
                store.pop();
                // Matches the push made for this Plotter; break skips the pop at the end of the
                // loop body.
                store.pop();
                break;
            }
        }
        store.pop();
    }
    store.pop();
}

// Missing move commands are what decides that a cutter cannot be driven. The manufacturer and
// m_definitionFound only select the reason, so a driver with both commands passes whether or not a
// definition was found.
cDriver::SetupProblem cDriver::getSetupProblem() const
{
    if (m_commands[cmdToolUp].empty() || m_commands[cmdToolDown].empty()) {
        if (m_manufacturer.empty())
            return SetupProblem::noCutter;
        return m_definitionFound ? SetupProblem::noMoveCommands : SetupProblem::noDefinition;
    }
    return SetupProblem::none;
}

wxString cDriver::getSetupMessage() const
{
    long text = 0;
    const char* english = "";
    switch (getSetupProblem()) {
    case SetupProblem::none: return wxString();
    case SetupProblem::noCutter:
        text = kTextNoCutter;
        english = "Error: No cutter chosen";
        break;
    case SetupProblem::noDefinition:
        text = kTextNoDefinition;
        english = "Error: No driver definition for \"%s\"";
        break;
    case SetupProblem::noMoveCommands:
        text = kTextNoMoveCommands;
        english = "Error: The driver definition of \"%s\" has no Tool_Up and Tool_Down";
        break;
    }
    // Without an owner, or when the owner has no text for this number, the English sentence is
    // used.
    wxString message = m_owner ? m_owner->getText(text) : wxString();
    if (message.empty())
        message = english;
    // The maker's name comes from the settings: put in as text, never as a format.
    message.Replace(wxS("%s"), m_manufacturer);
    return message;
}

// Tells whether output can be produced and informs the user if not. The result is worked out anew
// on each call; only the message is held back after the first time.
bool cDriver::checkCutterChosen()
{
    if (getSetupProblem() == SetupProblem::none)
        return true;
    // A job may ask many times, but the user should see one message per chosen cutter. loadDriver
    // clears the flag, so a new choice can be reported again.
    if (!m_refused) {
        m_refused = true;
        wxLogWarning("Nothing was sent: the cutter \"%s\" cannot be driven.", m_manufacturer);
        // Without an owner or a question object the log entry is the only trace of the refusal.
        if (cUserQuestion* question = m_owner ? m_owner->getUserQuestion() : nullptr)
            question->showMessage(getSetupMessage(), wxString());
    }
    return false;
}

// Builds the driver state in layers, each overriding the one before: defaults, the definition's
// Config and Commands, the model's, config.xml, the cutter preset and finally the plug-in.
// Changing the order changes which value wins. The port object keeps the settings it got in the
// constructor.
void cDriver::loadDriver(const wxString& manufacturer, const wxString& model)
{
    // An empty name would equal the empty text that definitionManufacturer gives for a definition
    // without a Manufacturer. Returning here also leaves the current driver as it is.
    if (manufacturer.empty())
        return;
    setDefaults();
    m_refused = false;
    m_manufacturer = manufacturer;
    m_requestedModel = model;
    // Stays false when the search below fails, which lets getSetupProblem tell a missing
    // definition from one without move commands.
    m_definitionFound = false;

    {
        wxLogNull quiet; // unreadable entries are skipped, not reported
        xml store;
        if (findDefinition(store, manufacturer)) {
            m_definitionFound = true;
            // The search left the store inside Driver. Saving that position lets Commands, and
            // later Models, be found from the same place after Config has been read.
            store.push();
            if (store.traverse("Config"))
                parseConfig(store);
            store.pop();
            store.push();
            if (store.traverse("Commands"))
                parseCommands(store);
            store.pop();
            // Without a model the work ends with the definition's general values; neither the
            // cutter settings nor the plug-in are applied on top.
            if (model.empty()) {
                store.closeArchive();
                store.close();
                return;
            }
            readModel(store, model);
        } else {
            // No definition: the defaults stay, over the settings the
            // constructor read.
            store.closeArchive();
            store.close();
            return;
        }
        store.closeArchive();
        store.close();
    }

    // The user's offsets and calibrated resolution must come after the definition, which would
    // otherwise overwrite them, and before applyPluginDriver, which derives its correction from
    // them.
    loadConfig(wxString());
    if (!m_cutterPreset.empty())
        loadConfig(m_cutterPreset);
    applyPluginDriver();
}

// Replaces units, commands and language with those of the plug-in the definition names. With a
// definition resolution of 0.025 and a calibrated 0.02525 the correction is 1.01, so a plug-in
// unit of 0.01 becomes 0.0101, about 99 units per millimetre.
void cDriver::applyPluginDriver()
{
    const driverPluginBaseList* plugins = m_owner ? m_owner->getDriverPlugins() : nullptr;
    if (!plugins || m_pluginDriver.empty())
        return;
    // The step calibration stores measured / cut times the definition's own
    // resolution: its ratio to that resolution is the correction the user
    // measured, and it applies to the plug-in's unit as well.
    const double xCorrection = m_xRes / m_driverXRes, yCorrection = m_yRes / m_driverYRes;
    // The corrections are fixed before the loop because takeResolution changes m_xRes and m_yRes.
    // The loop does not stop at a match: if several plug-ins share the name, each is applied and
    // the last one wins.
    for (auto node = plugins->GetFirst(); node; node = node->GetNext()) {
        driverPluginBase* plugin = node->GetData();
        if (!plugin || plugin->getName() != m_pluginDriver)
            continue;
        const double xUnit = plugin->getResolution();
        // m_ownXRes keeps the unit without the correction, so updateResolution can return to it.
        // If the product is refused, both values stay as they were.
        if (takeResolution(xUnit * xCorrection, false))
            m_ownXRes = xUnit;
        const double yUnit = plugin->getResolution();
        if (takeResolution(yUnit * yCorrection, true))
            m_ownYRes = yUnit;
        for (int i = 0; i < commandCount; ++i) {
            const wxString cmd = plugin->getCommand(kCommandKeys[i]);
            // An empty answer leaves the definition's command in place, so a plug-in needs to
            // supply only what differs.
            if (!cmd.empty())
                m_commands[i] = cmd;
        }
        // Any answer other than "0" or "1" keeps the language the definition chose.
        const wxString emulation = plugin->getCommand("Emulation");
        if (emulation == "0")
            m_language = langHPGL2;
        else if (emulation == "1")
            m_language = langDMPL;
    }
    // The loop wrote to m_commands directly, so the ASCII copies have to be rebuilt.
    refreshAsciiTemplates();
}

// Goes back to the uncorrected resolution of the definition or plug-in; a calibration held in
// m_xRes and m_yRes is dropped, and the unit counts follow.
void cDriver::updateResolution()
{
    takeResolution(m_ownXRes, false);
    takeResolution(m_ownYRes, true);
}

double cDriver::getToolOffset(int tool, bool y) const
{
    if (tool < 1 || tool > 4)
        return 0;
    // Tools count from 1 and take two entries each: tool 3 with y gives (3 - 1) * 2 + 1 = 5, the
    // place of Tool3YOffset. Other tool numbers were answered with 0 above.
    return m_toolOffsets[(tool - 1) * 2 + (y ? 1 : 0)];
}

// Writes one line and returns the number of bytes written, line end included, or 0 for a null
// file. A result below the line's length means that the write failed part way.
size_t cDriver::writeLine(std::FILE* file, const wxString& text)
{
    if (!file)
        return 0;
    std::string line;
    for (wxUniChar c : text) {
        // Text stops at 253 characters, so with the two characters of the line end a line is never
        // longer than 255 bytes.
        if (line.size() >= 253)
            break;
        line += c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
    }
    line += "\r\n";
    return std::fwrite(line.data(), 1, line.size(), file);
}

// --- cutter settings ---------------------------------------------------------

wxString cDriver::userFile(const wxString& name) const
{
    // Without an owner a temporary default one supplies the folder.
    const wxString dir = m_owner ? m_owner->getUserDataDir() : cDriverOwner().getUserDataDir();
    return dir + wxFILE_SEP_PATH + name;
}

// Reads the cutter settings, from config.xml when the name is empty and otherwise from the preset
// of that name in cutter_presets.xml. Every early return happens before the first assignment, so a
// missing file, element or preset leaves all settings unchanged.
void cDriver::loadConfig(const wxString& presetName)
{
    wxLogNull quiet; // an unreadable file changes nothing and is not ours to report
    xml store;
    if (presetName.empty()) {
        const wxString path = userFile("config.xml");
        if (!wxFileExists(path) || !store.open(path) || !store.getCurrentNode())
            return;
        store.getRoot();
        if (!store.traverse("Config"))
            return;
    } else {
        const wxString path = userFile("cutter_presets.xml");
        if (!wxFileExists(path) || !store.open(path) || !store.getCurrentNode())
            return;
        store.getRoot();
        if (!store.traverse("presets"))
            return;
        // Only an existing preset is entered: reading from an element the
        // store would create for a missing name finds nothing anyway.
        bool found = false;
        // The attribute is compared with the encoded form of the name, while traverse below is
        // given the plain name.
        for (wxXmlNode* n = store.getCurrentNode(); n; n = n->GetNext())
            if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "preset" &&
                n->GetAttribute("name") == xml::encodeHTML(presetName))
                found = true;
        if (!found || !store.traverse("preset", "name", presetName))
            return;
    }

    // Unlike the settings below, this one is switched off first. A preset without OptimizeData
    // therefore turns it off even if config.xml had turned it on.
    m_optimizeData = false;
    store.get("PortName", m_portName);
    store.get("Rotate90", &m_rotate90);
    store.get("OptimizeData", &m_optimizeData);
    store.get("UseSoftwareForceSpeed", &m_softwareForceSpeed);
    // The constructor and loadDriver look at this after reading config.xml to decide whether a
    // preset follows. A name read from the preset itself does not lead to a further read.
    store.get("CutterPreset", m_cutterPreset);
    store.get("TcpIp", m_tcpIp);
    store.get("TcpPort", m_tcpPort);
    store.get("SpoolerTarget", m_spoolerTarget);
    store.get("SpoolerIP", m_spoolerIP);
    store.get("SpoolerPort", m_spoolerPort);
    store.get("DeviceType", &m_deviceType);
    store.get("VendorID", &m_vendorID);
    store.get("ProductID", &m_productID);
    store.get("Baud", &m_baud);
    store.get("Parity", &m_parity);
    store.get("Databit", &m_databit);
    store.get("Stopbit", &m_stopbit);
    store.get("Hardware", &m_hardware);
    store.get("UseWindowsSetting", &m_useWindowsSetting);
    store.get("UseSpooling", &m_useSpooling);
    store.get("DTR", &m_dtr);
    store.get("DSR", &m_dsr);
    store.get("RTS", &m_rts);
    store.get("CTS", &m_cts);

    for (int i = 0; i < 10; ++i) {
        // 9999 marks a key that was not found. Zero would not do, because a user may set an offset
        // to 0 to cancel the definition's value.
        double value = 9999;
        store.get(i < 8 ? kToolOffsetKeys[i] : (i == 8 ? "LaserXOffset" : "LaserYOffset"), &value);
        if (value == 9999)
            continue;
        // Indexes 0 to 7 are the tool offsets in the order of kToolOffsetKeys, 8 and 9 the laser
        // offsets. For example, 5 reads Tool3YOffset into m_toolOffsets[5].
        if (i < 8)
            m_toolOffsets[i] = value;
        else if (i == 8)
            m_laserX = value;
        else
            m_laserY = value;
    }

    // Here 0 can mark a missing key, as it is never a valid resolution. A value that is present
    // changes m_xRes or m_yRes and the unit count but not m_driverXRes or m_ownXRes, and that
    // difference is the calibration applyPluginDriver works out.
    double xres = 0, yres = 0;
    store.get("XResolution", &xres);
    store.get("YResolution", &yres);
    if (xres != 0)
        takeResolution(xres, false);
    if (yres != 0)
        takeResolution(yres, true);
}

} // namespace trv

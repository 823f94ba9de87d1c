#pragma once
// trv::cDriver: one cutter's command driver. It loads the cutter's driver
// definition (command templates, limits, resolution, models) from the driver
// package, reads the user's cutter settings over it, applies the cutter's
// plug-in, and turns requests in millimetres (tool-up and tool-down moves,
// speed, force, pen, page feed, start and end commands, registration-mark
// commands) into command texts that it writes to its own port (trv::Com).
//
// Units: coordinates passed in are millimetres on the media; the driver
// converts them to device units (units per mm = 1 / resolution, rounded to
// 2 decimals). Origin, current target and tool offset are device units.
//
// Ownership: the creator owns the driver; the driver owns its port. The owner
// object (cDriverOwner) is not owned and may be null: the driver then uses the
// standard folders, has no plug-ins and no design, and asks nobody.
//
// Threads: one thread at a time (the cutting job's worker while a job runs,
// otherwise the main thread). Nothing is locked. Questions to the user go
// through the owner's cUserQuestion, never a window of the driver's own.
//
// Failures: nothing throws. A port failure sets the port's error flag (the
// port then drops every write); a refused mark confirmation and an unanswered
// "OPOS CAM" move set the driver's abort flag. isError reports both; callers
// poll it after each move.

#include "device/driver_owner.h"
#include "model/path_marks.h"
#include "model/point.h"

#include <wx/string.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace trv {

class Com;
class cPath;
class xml;

// A device-unit value within the range the driver writes: beyond 4e18 no
// value is a position on any cutter (clamped, so that the conversion to an
// integer stays defined); not a number is 0.
inline double clampCoordinate(double units)
{
    constexpr double kLimit = 4.0e18;
    if (std::isnan(units))
        return 0;
    return std::clamp(units, -kLimit, kLimit);
}

// A position or length in device units (mm times units per mm) as the
// driver writes a coordinate: rounded half away from zero (2.5 gives 3,
// -2.5 gives -3), clamped as above. Whatever tells the cutter a size of the
// job rounds with this, so that it agrees with the coordinates the job
// sends. Inline: every coordinate of a job goes through it.
inline int64_t roundAway(double units)
{
    units = clampCoordinate(units);
    return static_cast<int64_t>(units >= 0 ? units + 0.5 : units - 0.5);
}

class cDriver {
public:
    // Command-language codes of the definition's Language key.
    enum Language {
        langHPGL2 = 0,
        langHPGL = 1,
        langMHGL = 2,
        langDMPL = 3,
        langSUGL = 4,
        langMIGL = 5,
        langKONG = 6,
        langWILD = 7,
        langPIBOT = 8,
    };
    // The command templates, in the order the plug-in is asked for them.
    enum Command {
        cmdInitialise,
        cmdStartCmd,
        cmdEndCmd,
        cmdAfterCutCmd,
        cmdOutputHardclip,
        cmdToolUp,
        cmdToolDown,
        cmdCutAbsolute,
        cmdCutRelative,
        cmdVelocity,
        cmdForce,
        cmdUpSpeed,
        cmdSelectPen,
        cmdPageFeed,
        cmdCutoffTool,
        cmdDelimiter,
        cmdTerminator,
        cmdEnableLaser,
        cmdStatus,
        commandCount
    };
    // The definition key of a template ("Initialise", "Tool_Up", ...).
    static const char* commandKey(Command c);

    // Reads the user's cutter settings (config.xml, then the cutter preset it
    // names) and gives the port its settings. owner may be null.
    explicit cDriver(cDriverOwner* owner = nullptr);
    // Restores the status of paths the mark commands took out of the cut and
    // closes an open port (without sending the end commands).
    ~cDriver();
    cDriver(const cDriver&) = delete;
    cDriver& operator=(const cDriver&) = delete;

    // --- driver definitions -------------------------------------------------

    // Loads the definition of the manufacturer (exact, case-sensitive match of
    // its Manufacturer) and the model (its Plotter Name), then the user's
    // settings and the plug-in. An empty manufacturer does nothing; a missing
    // package, unreadable entries or an unknown manufacturer leave the
    // defaults (and the settings read by the constructor). Never fails loudly.
    void loadDriver(const wxString& manufacturer, const wxString& model);
    // Every definition value and template back to its default.
    void setDefaults();
    // A plain HP-GL cutter without a definition file (PU, PD, ";", 40 units/mm).
    void setHPGLDefaults();
    // Reads the Config keys; the store's cursor is inside a Config element.
    void parseConfig(xml& store);
    // Reads the Commands templates; the store's cursor is inside a Commands
    // element. Afterwards a Terminator "0x20" is a blank and every "\" of
    // Initialise is the Terminator.
    void parseCommands(xml& store);
    // Asks the plug-in named by PluginDriver for its resolution and commands.
    // The plug-in's unit replaces the definition's; the correction of a step
    // calibration the user made stays on top of it.
    void applyPluginDriver();

    // Writes text as ASCII (others as "_"), at most 253 characters, and
    // "\r\n" to file; returns the number of bytes written (0 on a null file).
    static size_t writeLine(std::FILE* file, const wxString& text);

    // --- cutter settings ----------------------------------------------------

    // Reads the settings from config.xml (empty name) or from the named preset
    // of cutter_presets.xml. Unreadable files change nothing.
    void loadConfig(const wxString& presetName);
    void setCutterPreset(const wxString& name) { m_cutterPreset = name; }
    const wxString& getCutterPreset() const { return m_cutterPreset; }

    // --- opening and closing -------------------------------------------------

    // Opens the port once and sends the colour-printer header and StartCmd.
    // A failed open leaves a driver that sends nothing. A driver that cannot
    // cut (getSetupProblem) refuses instead, outside preview mode: it opens
    // no port and no file (not even the plot-file question), tells the user
    // getSetupMessage through the owner's cUserQuestion, and sends nothing
    // until a later open finds a cutter it can drive; isRefused and isError
    // report it. Every road to the cutter passes here, so none can send the
    // bare numbers of a driver without a definition.
    void open();
    // Flushes, sends EndCmd and the colour-printer reset (when the port is
    // fine), closes the port and restores paths taken out by mark commands.
    // The port is closed also after a port error.
    void close();
    // What close sends before the port closes (the terminator, EndCmd, the
    // colour-printer reset), and every byte held back, handed to the port
    // now; close then adds none of it again. For a port that holds the
    // whole job until it is sent (the spool file of "Use spooling").
    void endOutput();
    bool isOpen() const { return m_open; }

    // --- command output ------------------------------------------------------
    // Every command is one write to the port. In preview mode nothing is
    // written and the position state changes as for a real write.

    void initialise();
    // Writes text unchanged (after a pending Terminator); nothing when empty.
    void sendCommand(const wxString& text);
    // Writes a Terminator left pending by a chain of tool-down moves.
    void flushTerminator();
    // Tool-up move for jogging and the back-ends, with the model variants
    // "Foison" and "OPOS CAM". False only when an "OPOS CAM" cutter did not
    // answer in time (the abort flag is then set).
    bool moveTo(double x, double y);
    // Tool-up and tool-down (cutting) moves of the cutting job, in mm.
    bool toolUpTo(double x, double y);
    bool toolDownTo(double x, double y);
    // Speed, pen-up speed and force commands (UseSoftwareForceSpeed). Every
    // value is first bounded to the cutter's range (bounded*), so that
    // whatever a setting, preset, document or test asks for, the cutter
    // gets a number it takes.
    void setVelocity(int64_t speed);
    void setUpSpeed(int64_t speed);
    void setForce(int64_t force);
    // The value within the definition's range: MinForce to MaxForce, MinSpeed
    // to MaxSpeed, and for the pen-up speed MinUpSpeed to MaxUpSpeed where
    // the definition gives them, else the speed's range. An end the
    // definition leaves at -1 is 0 (below) or the largest int (above).
    int64_t boundedForce(int64_t force) const;
    int64_t boundedSpeed(int64_t speed) const;
    int64_t boundedUpSpeed(int64_t speed) const;
    // Switches the speed and force commands on or off for this driver (the
    // job's UseSoftwareForceSpeed, as config.xml gave it at loading).
    void setSoftwareForceSpeed(bool on) { m_softwareForceSpeed = on; }
    // Pen or tool 1 to getPens(); also selects that tool's offset.
    void selectPen(int64_t pen);
    // Speed and force values to the cutter's steps; the value itself when the
    // definition gives no stepping (a limit or step of -1, or a step of 0).
    int getSpeedStep(int value) const;
    int getForceStep(int value) const;
    void pageFeed();
    void cutOff();
    void sendAfterCutCmd();
    void enableLaser(int value);
    // Moves the origin past the page (gap in device units); with cutOff the
    // page is cut off and the head returns to the new origin.
    void newPage(bool cutOff, double gap);
    // Where the job's first page began, in millimetres of the current page:
    // the feeds between pages moved the origin along the media (a page that
    // was cut off begins a new one). A move there takes the head back to the
    // cutter's origin.
    tvPoint getFirstPageOrigin() const;
    void resetX();
    void resetY();
    // Cutter setup: feed the media by length mm and back; cut test squares.
    void testFeed(double length);
    // passes are bounded as a cut bounds them (1 to kMaxLaps); a gap no cut
    // takes (isTakenSpacing) or a place that is not finite sends nothing and
    // gives false, as does a refused open.
    bool testCut(int passes, int force, int speed, int pen, double gap, double clearance,
                 double x, double y);

    void enablePreview();
    bool isPreview() const { return m_preview; }
    // Abort flag (refused confirmation, unanswered move), an open refused
    // for want of a cutter, or port error.
    bool isError() const;
    // The last open was refused because the driver cannot cut; the user has
    // been told, so callers add no port-failure message of their own.
    bool isRefused() const { return m_refused; }
    bool isAborted() const { return m_abort; }

    // --- registration-mark commands -----------------------------------------
    // Each acts only for its own make (definition flag or model name), takes
    // the marks out of the cut (status bit 0x40 on the design's paths in the
    // top and bottom 0.5 mm, restored by close or restoreMarkedPaths) and
    // sends one command made from the design's size. Kaxing and Haiwojia ask
    // whether the marks were found; No sends "TB24;" and sets the abort flag.
    void sendSagaRegmarks();
    void sendTenethRegmarks();
    void sendHelitinRegmarks();
    void sendKaxingRegmarks();
    void sendLiyuRegmarks();
    void sendHaiwojiaRegmarks();
    void sendKingRabbitRegmarks();
    bool isRegmarksSent() const { return m_regmarksSent; }
    // Clears bit 0x40 again on the paths the mark commands set it on.
    void restoreMarkedPaths();
    // The "OPOS CAM" wait for the cutter's answer, in ms (30 s by default).
    void setAnswerTimeout(int ms) { m_answerTimeoutMs = ms; }

    // --- output state -------------------------------------------------------
    void enableToolOffset(bool on) { m_toolOffsetEnabled = on; }
    void enablePage(bool on) { m_pageEnabled = on; }
    void SetX(double originX) { m_originX = originX; }
    double GetX() const { return m_originX; }
    void setUseEngraving(bool on)
    {
        m_useEngraving = on ? 1 : 0;
        m_toolDownCount = 0;
    }
    void setEngravingUptime(int t) { m_engravingUp = t; }
    void setEngravingDowntime(int t) { m_engravingDown = t; }
    tvPoint getLastMovePoint() const { return m_lastMove; }
    tvPoint getLastCutPoint() const { return m_lastCut; }
    // Units per mm back from the cutter's own unit, the plug-in's where one
    // serves the cutter, else the definition's (drops a user calibration).
    void updateResolution();

    // --- port ---------------------------------------------------------------
    // The driver's port. Output still held for a file-like port is handed
    // over first, so that whatever the caller writes comes after it.
    Com* getCom()
    {
        flushOutput();
        return m_com.get();
    }
    // Hands held output to the port (see m_batch).
    void flushOutput();
    void setDeviceType(int type);
    void setCuttingTimeout();
    void setStandardTimeout();

    // --- queries --------------------------------------------------------------
    const wxString& getCommand(Command c) const { return m_commands[c]; }
    // Overwrites one command template on this driver only (a job's own
    // PageFeed, AfterCutCmd or EndCmd); an empty text sends nothing for it.
    // Reloading the definition brings the definition's text back.
    void setCommand(Command c, const wxString& text);
    bool hasVelocity() const { return !m_commands[cmdVelocity].empty(); }
    bool hasForce() const { return !m_commands[cmdForce].empty(); }
    bool hasUpSpeed() const { return !m_commands[cmdUpSpeed].empty(); }
    bool hasStatus() const { return !m_commands[cmdStatus].empty(); }
    // Coordinates are written y first.
    bool isSwapAxis() const { return !m_rotate90 || m_swapAxis; }
    // The model name contains text, ignoring case.
    bool isModel(const wxString& text) const;
    const wxString& getManufacturer() const { return m_manufacturer; }
    // What keeps this driver from cutting: no cutter chosen (no manufacturer),
    // no definition for the manufacturer, or a definition without the tool's
    // move templates (Tool_Up, Tool_Down). Such a driver would send bare
    // numbers; a cut must be refused before the port opens.
    enum class SetupProblem { none, noCutter, noDefinition, noMoveCommands };
    SetupProblem getSetupProblem() const;
    // The user's words for getSetupProblem: the owner's translated text with
    // the maker's name put in (an English line when the owner has no
    // texts); empty when the driver can cut.
    wxString getSetupMessage() const;
    // True when the driver can cut. Otherwise the driver refuses as open
    // does (without opening anything): it tells the user unless an open of
    // this driver has refused already and told them, and returns false. The
    // cutting job asks it before its port opens.
    bool checkCutterChosen();
    const wxString& getRequestedModel() const { return m_requestedModel; }
    const wxString& getModelName() const { return m_modelName; }
    double getMaxWidth() const { return m_maxWidth; }
    double getMaxLength() const { return m_maxLength; }
    int getPens() const { return m_pens; }
    int getDefaultBaud() const { return m_defaultBaud; }
    // The definition's modem-line defaults (RTS, CTS, DTR, DSR).
    bool isDriverRTS() const { return m_defRTS; }
    bool isDriverCTS() const { return m_defCTS; }
    bool isDriverDTR() const { return m_defDTR; }
    bool isDriverDSR() const { return m_defDSR; }
    int getLanguage() const { return m_language; }
    bool isRelative() const { return m_coordinateMode == 1; }
    bool isRotate90() const { return m_rotate90; }
    bool isDriverRotate90() const { return m_driverRotate90; }
    bool isOptimizeData() const { return m_optimizeData; }
    bool isDriverOptimizeDataStream() const { return m_optimizeDataStream; }
    bool isSoftwareForceSpeed() const { return m_softwareForceSpeed; }
    bool isColourPrinter() const { return m_isColourPrinter; }
    bool isDialogAfterCut() const { return !(m_actAsPrinterDriver && m_noDialogAfterCut); }
    bool canImportTransfer() const { return true; }
    bool hasZOLP() const { return m_zolp; }
    // Jog moves go out by a timer instead of once per key press.
    bool isUseJogTimer() const { return m_useJogTimer; }
    bool hasCameraAid() const { return m_cameraAid; }
    const wxString& getPluginDriver() const { return m_pluginDriver; }
    const wxString& getSpecial() const { return m_special; }
    const wxString& getInformationLink() const { return m_information; }
    int getForceMin() const { return m_minForce; }
    int getForceMax() const { return m_maxForce; }
    int getSpeedMin() const { return m_minSpeed; }
    int getSpeedMax() const { return m_maxSpeed; }
    int getUpSpeedMin() const { return m_minUpSpeed; }
    int getUpSpeedMax() const { return m_maxUpSpeed; }
    // Units per mm.
    double getXResolution() const { return m_unitsX; }
    double getYResolution() const { return m_unitsY; }
    // Resolution (mm per unit) of the definition itself, before the user's
    // calibration and the plug-in.
    double getDriverXResolution() const { return m_driverXRes; }
    double getDriverYResolution() const { return m_driverYRes; }
    // Resolution in effect (mm per unit).
    double getXResolutionMm() const { return m_xRes; }
    double getYResolutionMm() const { return m_yRes; }
    int getReadoffTimer() const { return m_readoffTimer; }
    int getCurveResolution() const { return m_curveResolution; }
    double getForwardAfterCut() const { return m_forwardAfterCut; }
    double getRewindAfterForward() const { return m_rewindAfterForward; }
    double getDefaultBladeOffset() const { return m_defaultBladeOffset; }
    bool isDriverUseSpooler() const { return m_driverUseSpooler; }
    bool isEnableManualReadoff() const { return m_enableManualReadoff; }
    bool isEnableTestfeed() const { return m_enableTestfeed; }
    bool isEnableTestcut() const { return m_enableTestcut; }
    double getToolOffset(int tool, bool y) const; // tool 1..4, mm as stored
    double getLaserXOffset() const { return m_laserX; }
    double getLaserYOffset() const { return m_laserY; }
    double getLaserRegmarkSize() const { return m_laserRegmarkSize; }
    double getCameraXOffset() const { return m_cameraX; }
    double getCameraYOffset() const { return m_cameraY; }
    bool isSagaContourcut() const { return m_saga; }
    bool isKaxingContourcut() const { return m_kaxing; }
    bool isTenethContourcut() const { return m_teneth; }
    bool isHaiwojiaContourcut() const { return m_haiwojia; }
    bool isLiyuContourcut() const { return m_liyu; }
    bool isHengXingContourcut() const { return m_hengXing; }

    // User settings (config.xml / preset).
    const wxString& getPortName() const { return m_portName; }
    const wxString& getTcpIp() const { return m_tcpIp; }
    const wxString& getTcpPort() const { return m_tcpPort; }
    const wxString& getSpoolerTarget() const { return m_spoolerTarget; }
    const wxString& getSpoolerIP() const { return m_spoolerIP; }
    const wxString& getSpoolerPort() const { return m_spoolerPort; }
    int getDeviceType() const { return m_deviceType; }

private:
    struct ConfigKey;
    static const ConfigKey* configKeys(size_t& count);

    wxString userFile(const wxString& name) const;
    bool findDefinition(xml& store, const wxString& manufacturer);
    void readModel(xml& store, const wxString& model);
    // Accepts a resolution (mm per unit) when it gives a usable unit count.
    bool takeResolution(double mm, bool yAxis);
    void refreshAsciiTemplates();

    // Output helpers. The text is composed in m_text.
    void beginText() { m_text.clear(); }
    void appendInt(int64_t v);
    void appendFixed3(double v);
    void appendPair(int64_t x, int64_t y, bool xFirst);
    void appendTemplate(Command c) { m_text += m_ascii[c]; }
    void appendTerminator() { m_text += m_ascii[cmdTerminator]; }
    void writeText();
    void writeRaw(const std::string& s);
    // Template + value + Terminator, after a flush; nothing for an empty template.
    void sendTemplateValue(Command c, const std::string& value);
    bool portError() const;
    // Moves: device units of a target, and the pair to write.
    void targetUnits(double x, double y, double& u, double& v) const;
    void computePair(double u, double v, int64_t& X, int64_t& Y, tvPoint& lastPoint);
    bool oposMove(double x, double y);

    // Mark commands.
    void markStrips();
    void markPathsIn(const tvRange& strip);
    int64_t roundedX(double mm) const;
    int64_t roundedY(double mm) const;
    int64_t truncatedX(double mm) const;
    int64_t truncatedY(double mm) const;
    bool confirmMarks(bool withResetHint);

    cDriverOwner* m_owner;
    std::unique_ptr<Com> m_com;

    // --- definition values ---
    wxString m_information;
    bool m_isColourPrinter = false;
    bool m_noDialogAfterCut = false;
    bool m_actAsPrinterDriver = false;
    int m_curveResolution = 25;
    bool m_swapAxis = false;
    int m_readoffTimer = 250;
    wxString m_special;
    int m_inPipe = 0;
    int m_outPipe = 0;
    bool m_forcedMovement = false;
    bool m_forcedPenDown = false;
    bool m_forcedWriteInitCmd = false;
    bool m_forcedWriteStartCmd = false;
    bool m_forcedWriteEndCmd = false;
    bool m_useJogTimer = false;
    bool m_enableManualReadoff = true;
    bool m_enableTestfeed = true;
    bool m_enableTestcut = true;
    bool m_optimizeDataStream = false;
    double m_forwardAfterCut = 110;
    double m_rewindAfterForward = 90;
    bool m_driverRotate90 = true;
    double m_defaultBladeOffset = 0;
    int m_defaultBaud = 9600;
    bool m_driverUseSpooler = false;
    int m_pens = 0;
    bool m_defRTS = true, m_defCTS = true, m_defDTR = true, m_defDSR = false;
    int m_coordinateMode = 0;
    int m_language = langHPGL2;
    double m_toolOffsets[8] = {};
    double m_laserX = 0, m_laserY = 0;
    double m_laserRegmarkSize = 10;
    double m_xRes = 0.025, m_yRes = 0.025;
    int m_minSpeed = -1, m_maxSpeed = -1, m_stepSpeed = -1;
    int m_minForce = -1, m_maxForce = -1, m_stepForce = -1;
    int m_minUpSpeed = -1, m_maxUpSpeed = -1;
    bool m_saga = false, m_kaxing = false, m_teneth = false, m_haiwojia = false, m_liyu = false,
         m_hengXing = false;
    bool m_cameraAid = false;
    bool m_zolp = false;
    double m_cameraX = 0, m_cameraY = 0;
    bool m_cameraNegX = false, m_cameraNegY = false, m_cameraSwapAxis = false;
    double m_cameraMotionThreshold = 0.06;
    int m_cameraAngle = 0;
    bool m_cameraManualMotionConfirm = false;
    wxString m_pluginDriver;
    std::array<wxString, commandCount> m_commands;
    std::array<std::string, commandCount> m_ascii; // the templates as the port gets them

    // Model values and names asked for.
    wxString m_manufacturer, m_requestedModel, m_modelName;
    bool m_definitionFound = false; // loadDriver found the manufacturer's definition
    double m_maxWidth = 600, m_maxLength = 25000;

    // Derived.
    double m_unitsX = 40, m_unitsY = 40;
    double m_driverXRes = 0.025, m_driverYRes = 0.025;
    // The cutter's own unit (mm) before a user calibration: the definition's,
    // or the plug-in's once one applies.
    double m_ownXRes = 0.025, m_ownYRes = 0.025;

    // --- user settings ---
    wxString m_portName;
    bool m_rotate90 = true;
    bool m_optimizeData = false;
    bool m_softwareForceSpeed = false;
    wxString m_cutterPreset;
    wxString m_tcpIp, m_tcpPort, m_spoolerTarget, m_spoolerIP, m_spoolerPort;
    int m_deviceType = 0, m_vendorID = 0, m_productID = 0;
    int m_baud = 9600, m_parity = 0, m_databit = 8, m_stopbit = 1, m_hardware = 1;
    bool m_useWindowsSetting = false, m_useSpooling = false;
    int m_dtr = 1, m_dsr = 0, m_rts = 1, m_cts = 1;

    // --- output state ---
    bool m_open = false;
    bool m_preview = false;
    bool m_terminatorPending = false;
    bool m_chainOpen = false;
    bool m_abort = false;
    bool m_refused = false; // cannot cut: nothing opened, every write dropped
    bool m_regmarksSent = false;
    bool m_toolOffsetEnabled = true;
    bool m_pageEnabled = true;
    int64_t m_toolDownCount = 0;
    double m_targetX = 0, m_targetY = 0; // device units, unrounded, tool offset in, origin out
    // Relative mode: the rounded position last written, so that relative
    // moves are differences of rounded positions and never drift.
    int64_t m_writtenX = 0, m_writtenY = 0;
    double m_originX = 0, m_originY = 0;
    tvPoint m_lastMove, m_lastCut;
    double m_toolOffsetX = 0, m_toolOffsetY = 0;
    int m_useEngraving = 0;
    int m_engravingUp = 0, m_engravingDown = 0;
    int m_answerTimeoutMs = 30000;
    std::string m_text; // the command being composed, reused
    // Ports that only collect a stream (plot file, spool file, printer) get
    // whole commands in batches: one system call per command made a million
    // moves take seconds. Live ports (serial, USB, TCP) still get one write
    // per command. Filled only between open and close.
    bool m_batching = false;
    bool m_outputEnded = false; // endOutput ran since open
    std::string m_batch;
    cPathMarks m_markedPaths;

    // ---- read-back from the cutter: media size and status (driver_readback.cpp) ----
public:
    // Reads the loaded media size and stores it through the owner's
    // setRollSize (mm). The first way that applies: the plug-in named by
    // PluginDriver (over its own connection; one that cannot tell lets the
    // others run), the "BD:50" exchange, the exchange of Special "Trelvic",
    // or Output_Hardclip + Terminator, asked up to 4 times over this
    // driver's port or through the spooler program. Opens the driver where
    // it talks to the port and closes it afterwards, also when the caller
    // had opened it. A cutter's answer is stored only when it is complete
    // and gives sizes above 0; otherwise the roll size stays as it was.
    // True when a size was stored. Blocks the calling thread: up to 4 x
    // (ReadoffTimer + the port's read time-out), or the answer wait of the
    // exchanges (setReadoffTimeout).
    bool pollVinylSize();
    // Writes Status + Terminator and returns the answer after 50 ms, lower-
    // cased; "Foison" models answer with one code: "free;", "moving;" or
    // empty. Empty when the definition has no Status command.
    wxString readStatus();
    // The spooler program's answer to the read-off query
    // ("<PluginDriver>#<Output_Hardclip><Terminator>" for the device
    // SpoolerTarget). Empty when the port is not the spooler port, and when
    // the spooler cannot be reached (the user is told through the owner).
    wxString pollSpooler();
    // The read-off can work with this definition and port.
    bool canPollVinylSize();
    // A manual entry of the media size is to be offered.
    bool hasManualReadoff();
    bool skipVinylSizePoll() const { return false; }
    // Longest wait of the "BD:50" and Special exchanges for the cutter's
    // answer, in ms (21 s by default).
    void setReadoffTimeout(int ms) { m_readoffTimeoutMs = ms; }

private:
    struct Readback; // the read-off's steps, in driver_readback.cpp
    int m_readoffTimeoutMs = 21000;
    // ---- end of read-back ----
};

} // namespace trv

#pragma once
// trv::cTrelvic: the one document and application object of the main
// program. It holds the drawing, the per-user settings read from config.xml,
// the translated texts, the display unit, the geometry of the design on the
// media and the links to the main frame, the registration marks, the help
// controller and the plug-in host. Nearly every class of the main program
// gets a plain pointer to it.
//
// Lifecycle: the application start-up constructs it, installs its hooks
// (frame factory, message sink, driver lookup), calls init, and at exit calls
// shutdown and then deletes it. In Sketch mode (set before init) nothing that
// needs a window, the configuration or the plug-ins is made.
//
// Threads: the main (toolkit) thread owns it and nothing in it locks. The
// PostScript importer's worker calls clearDocument while the main thread
// waits; nothing else runs off the main thread.

#include "document/config_file.h"
#include "document/metrics_type.h"
#include "model/layer.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"
#include "model/range.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class WXDLLIMPEXP_FWD_HTML wxHtmlHelpController;
class WXDLLIMPEXP_FWD_CORE wxBitmap;
class WXDLLIMPEXP_FWD_CORE wxWindow;

namespace trv {

class TrelvicApp;
class cGui;
class cSelection;
class tvWorkArea;
class objectmgr;
class driversModularCore;
class driverPluginBaseList;
class DocumentFrame;

// The document's two tool bit words (written by the main frame's tool
// selection, read by the work area).
using ToolMode = std::uint64_t;

// Configuration key ImportFlag: what to do after a design was loaded.
enum ImportFlag : unsigned long {
    IMPORT_ROTATE_90 = 0x1,
    IMPORT_MIRROR = 0x2,
    IMPORT_WIREFRAME = 0x4,
    IMPORT_NEWEST_FROM_OPEN_FOLDER = 0x8,
};

class cTrelvic {
public:
    // Makes the main frame for this document (not shown). Installed by the
    // application start-up; without it the document runs without windows.
    using FrameFactory = std::function<DocumentFrame*(cTrelvic&)>;
    // Makes the object manager frame, a child of the main frame.
    using ObjectManagerFactory = std::function<objectmgr*(cTrelvic&)>;
    // What the configured cutter's driver definition names.
    struct DriverNames {
        wxString pluginDriver; // "PluginDriver": the plug-in serving the cutter
        wxString special;      // "Special": the special driver parameter text
    };
    // Loads the driver definition of manufacturer and model and returns its
    // two names (empty ones when there is none).
    using DriverLookup = std::function<DriverNames(const wxString& manufacturer, const wxString& model)>;

    // Text number shown (with the file's path) when config.xml cannot be used.
    static constexpr long TEXT_CONFIG_UNUSABLE = 292;
    // Window id of the main frame.
    static constexpr int MAIN_FRAME_ID = 1539;

    // Sets every member to its neutral value and creates nothing. app is not
    // owned and may be null (tests, tools).
    explicit cTrelvic(TrelvicApp* app = nullptr);
    // Releases the plug-in host (its plug-ins are deleted and unloaded) and
    // whatever shutdown did not release.
    ~cTrelvic();
    cTrelvic(const cTrelvic&) = delete;
    cTrelvic& operator=(const cTrelvic&) = delete;

    // --- Hooks, installed before init ---------------------------------
    void setFrameFactory(FrameFactory factory) { frameFactory = std::move(factory); }
    void setObjectManagerFactory(ObjectManagerFactory factory) { objectManagerFactory = std::move(factory); }
    // Where user messages go; the default shows an OK message box.
    void setMessageSink(MessageSink sink) { messageSink = std::move(sink); }
    void setDriverLookup(DriverLookup lookup) { driverLookup = std::move(lookup); }
    // Canonical name of the application's locale ("en_GB"); the first start
    // picks the language whose LangCode contains it. Defaults to the current
    // toolkit locale's name, empty without one.
    void setLocaleName(const wxString& name)
    {
        localeName = name;
        localeNameSet = true;
    }
    // Folder whose "drivers" subfolder holds the plug-ins; empty (default):
    // the installed program's plug-ins folder.
    void setPluginsFolder(const wxString& folder) { pluginsFolder = folder; }

    // --- Lifecycle -----------------------------------------------------
    // The start-up sequence: data folder with "Import" and "Spool", the
    // config.xml check, selection, configuration, plug-ins, translations,
    // main frame and help. firstStart is the FirstTime value the application
    // read (true when the file or key was missing). Returns false when the
    // program must end (config.xml unusable and cannot be moved aside; the
    // user has been told); nothing further has been made then.
    bool init(bool firstStart);
    // Switches the work area's painting off (if the frame still exists),
    // resets the drawing, saves the configuration, releases help and
    // selection and empties the texts. Safe after the frame destroyed itself.
    void shutdown();
    // Empties the drawing and returns the geometry to neutral; keeps the file
    // name, rotation, frame ranges, tool words and configuration values.
    void clearDocument();

    // --- Configuration (config.xml) --------------------------------------
    wxString getConfigPath() const;
    // Reads the document's keys; on a first start of the configuration (no
    // config.xml) takes the defaults from res.pkg and chooses the language.
    void loadConfig();
    // Writes the document's keys (and FirstTime = 0), leaving the keys of
    // other owners as they are. Does nothing during a first start's init, or
    // when config.xml is missing or not readable.
    void saveConfig();
    // The configured cutter's plug-in name; looked up once and cached until
    // clearDocument ("-" in the cache means: no plug-in; the first lookup
    // returns the empty text in that case).
    wxString getPluginDriver();
    wxString getSpecial() const { return special; }
    double getMaxWeedFrameDistance() const;
    double getMountingFrameDistance() const;
    // Puts the current file at the head of RecFile1..RecFile5, while the main
    // frame is shown; not for transfer files (".vec").
    void addRecentFile();

    // --- Texts, help, units, resources -----------------------------------
    // The text with that number; "-" for a number the list lacks. Before the
    // first load (and after shutdown) messages that can appear that early
    // have an English text.
    wxString _TR(long id) const;
    std::vector<wxString>& getTranslations() { return translations; }
    // Loads the texts of the configured language; English (and language :=
    // "English") when its file is missing.
    void loadTranslations();
    // Loads the texts of the given language without fallback; the language
    // setting is not changed.
    void loadTranslations(const wxString& language);
    void initHelp(wxWindow* parent);
    // Shows the help book at that topic (its contents for an empty topic).
    void showHelp(const wxString& topic);
    void openBrowser(const wxString& url);
    void openFileWithDefaultApp(const wxString& file);
    void setMetricsType(int type);
    int getMetricsType() const { return metricsType; }
    int getDecimals() const { return decimals; }
    double convertToUnit(double mm) const { return mm / metricsFactor(metricsType); }
    double convertFromUnit(double value) const { return value * metricsFactor(metricsType); }
    wxString getUnitString() const { return metricsSuffix(metricsType); }
    wxString getUnitName() const { return _TR(metricsNameText(metricsType)); }
    // A PNG of res.pkg's "gfx" folder (in subfolder folder when not empty);
    // wxNullBitmap when there is none.
    wxBitmap getBitmapResource(const wxString& folder, const wxString& name) const;
    wxString getLanguage() const { return language; }
    void setLanguage(const wxString& name) { language = name; }
    // <resources folder>/res.pkg.
    static wxString getResourcePackagePath();

    // --- Accessors ---------------------------------------------------------
    cSelection* getSelection() const { return selection.get(); }
    // The main frame; null in Sketch mode and once the frame is gone.
    cGui* getGui() const;
    tvWorkArea* getWorkArea() const;
    objectmgr* getObjectManager() const;
    // The loaded plug-ins; an empty list without a plug-in host.
    const driverPluginBaseList& getDriverPlugins() const;
    wxString getFileName() const { return fileName; }
    void setFileName(const wxString& path) { fileName = path; }
    wxString getApplicationPath() const { return applicationPath; }
    wxString getUserDataPath() const { return userDataPath; }
    bool hasPaths() const { return !imagePaths.empty(); }
    void setTileSelection(bool value) { tileSelection = value; }
    bool isTileSelection() const { return tileSelection; }
    bool hasSelection() const { return !(selectionSize.x == 0.0) || !(selectionSize.y == 0.0); }
    void setSelectionSize(const tvPoint& size) { selectionSize = size; }
    bool hasCombinedPaths() const;
    tvRange getImageRange() const { return imageRange; }
    tvPoint getImageScale() const { return imageScale; }
    ToolMode getToolModeA() const { return toolModeA; }
    ToolMode getToolModeB() const { return toolModeB; }
    void setToolModeA(ToolMode bits) { toolModeA = bits; }
    void setToolModeB(ToolMode bits) { toolModeB = bits; }
    void resetToolMode() { toolModeA = 0; toolModeB = 0; }
    void onEscapeKey() {}
    tvList<cPath>& getImagePaths() { return imagePaths; }
    tvList<cPath>& getSignModules() { return signModules; }
    tvList<_layer>& getLayers() { return layers; }
    int getRenderMethod() const { return renderMethod; }
    void setRenderMethod(int method) { renderMethod = method; }
    bool isTrelvicSketch() const { return sketchMode; }
    void openTrelvicSketch(bool on) { sketchMode = on; }
    bool isQuitting() const { return quitting; }
    void setQuit(bool on) { quitting = on; }
    tvPoint getTileOverlap() const { return tileOverlap; }
    void setTileOverlap(const tvPoint& overlap) { tileOverlap = overlap; }
    bool getCurrentFitArea() const { return fitArea; }
    bool isFirstStart() const { return firstStart; }
    TrelvicApp* getApp() const { return app; }

    // Settings held from config.xml (lengths in millimetres, scale in percent).
    bool isResizeProportionally() const { return resizeProportionally; }
    void setResizeProportionally(bool on) { resizeProportionally = on; }
    bool isUseLockedScale() const { return useLockedScale; }
    void setUseLockedScale(bool on) { useLockedScale = on; }
    tvPoint getSegmSize() const { return segmSize; }
    void setSegmSize(const tvPoint& size) { segmSize = size; }
    tvPoint getRollSize() const { return rollSize; }
    void setRollSize(const tvPoint& size) { rollSize = size; }
    tvPoint getScaleFactor() const { return scaleFactor; }
    void setScaleFactor(const tvPoint& percent) { scaleFactor = percent; }
    bool isLockedTilesize() const { return lockedTilesize; }
    void setLockedTilesize(bool on) { lockedTilesize = on; }
    wxString getConstantOpenFilePath() const { return constantOpenFilePath; }
    wxString getConstantSaveFilePath() const { return constantSaveFilePath; }
    wxString getRecentPath() const { return recentPath; }
    void setRecentPath(const wxString& folder) { recentPath = folder; }
    unsigned long getImportFlag() const { return importFlag; }
    void setImportFlag(unsigned long flags) { importFlag = flags; }
    bool isUseMountingFrame() const { return useMountingFrame; }
    void setUseMountingFrame(bool on) { useMountingFrame = on; }
    wxString getBackgroundColourStart() const { return backgroundColourStart; }
    wxString getBackgroundColourEnd() const { return backgroundColourEnd; }

    // The seven job-information texts (native document).
    struct JobInfo {
        wxString date, customerName, vinylInfo, treatment, signMaterial, estimatedTime, misc;
    };
    JobInfo& getJobInfo() { return jobInfo; }

    // A diagnostic dump of every path and weed line to the log.
    void debugShowAllObjects() const;

private:
    bool frameAlive() const;
    void showMessage(const wxString& text) const;
    // The first-start language: the LanguageName whose LangCode contains the
    // locale name; English when none does.
    wxString chooseLanguage() const;
    bool loadTranslationsOf(const wxString& language);

    tvList<cPath> imagePaths;
    tvList<cPath> signModules;
    tvList<_layer> layers;
    std::vector<wxString> translations;
    tvList<tvRange> savedTileRanges;
    std::unique_ptr<cSelection> selection;
    cGui* gui = nullptr;
    DocumentFrame* frameLink = nullptr;
    // A weak reference to the frame's window: empty once the toolkit has
    // destroyed the frame. (Kept out of this header so that code built
    // without the window part of the toolkit can include it.)
    struct FrameRef;
    std::unique_ptr<FrameRef> frameWindow;
    objectmgr* objectManager = nullptr;
    std::unique_ptr<driversModularCore> driversCore;
    int renderMethod = 0;
    bool sketchMode = false;
    bool quitting = false;
    wxString applicationPath;
    wxString userDataPath;
    std::unique_ptr<wxHtmlHelpController> helpController;
    wxString fileName;
    wxString recentPath;
    tvPoint rotationCentre{0.0, 0.0};
    tvPoint savedTileMaxPoint{0.0, 0.0};
    int metricsType = METRICS_MILLIMETRE;
    bool useLockedScale = false;
    bool resizeProportionally = false;
    bool tileSelection = false;
    bool fitArea = false;
    bool firstStart = false;
    // config.xml was moved aside this run: write fresh defaults even though
    // the application did not report a first start.
    bool configReplaced = false;
    bool rotatedForOutput = false;
    tvPoint imageScale{1.0, 1.0};
    tvRange imageRange;
    double rotation = 0.0;
    std::array<double, 9> rotationMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    tvPoint scaleFactor{0.0, 0.0};
    wxString constantOpenFilePath;
    wxString constantSaveFilePath;
    wxString language;
    wxString pluginDriver;
    wxString special;
    wxString backgroundColourStart;
    wxString backgroundColourEnd;
    tvPoint tileOverlap{0.0, 0.0};
    bool partialColors = false;
    bool positionMode = false;
    bool headMode = false;
    tvRange frameRange;
    tvRange importFrameRange;
    tvRange selectionRange;
    tvPoint segmSize{0.0, 0.0};
    tvPoint rollSize{0.0, 0.0};
    tvPoint headPosition{0.0, 0.0};
    tvPoint selectionSize{0.0, 0.0};
    ToolMode toolModeA = 0;
    ToolMode toolModeB = 0;
    unsigned long importFlag = 0;
    int decimals = 2;
    bool lockedTilesize = false;
    bool skipScale = false;
    TrelvicApp* app;
    bool useMountingFrame = false;
    JobInfo jobInfo;
    double savedRotation = 0.0;

    FrameFactory frameFactory;
    ObjectManagerFactory objectManagerFactory;
    MessageSink messageSink;
    DriverLookup driverLookup;
    wxString localeName;
    bool localeNameSet = false;
    wxString pluginsFolder;
};

} // namespace trv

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
#include "document/design_readers.h"
#include "document/metrics_type.h"
#include "model/layer.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"
#include "model/range.h"
#include "model/tool_mode.h"

#include <wx/any.h>
#include <wx/string.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class WXDLLIMPEXP_FWD_HTML wxHtmlHelpController;
class WXDLLIMPEXP_FWD_CORE wxBitmap;
class WXDLLIMPEXP_FWD_CORE wxWindow;
class WXDLLIMPEXP_FWD_BASE wxInputStream;
class WXDLLIMPEXP_FWD_XML wxXmlNode;

namespace trv {

class TrelvicApp;
class cGui;
class cSelection;
class tvWorkArea;
class objectmgr;
class driversModularCore;
class driverPluginBaseList;
class XmlStreamWriter;
class DocumentFrame;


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
    // Where help topics and browser addresses go instead of the help book
    // and the desktop's browser (tests record them); empty: the real ones.
    void setHelpSink(MessageSink sink) { helpSink = std::move(sink); }
    void setBrowserSink(MessageSink sink) { browserSink = std::move(sink); }
    void setDriverLookup(DriverLookup lookup) { driverLookup = std::move(lookup); }
    // The importers the open dispatch hands files to (see design_readers.h).
    // Without them only native documents open.
    void setDesignReaders(std::unique_ptr<DesignReaders> readers) { designReaders = std::move(readers); }
    DesignReaders* getDesignReaders() const { return designReaders.get(); }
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
    // main frame and help; the removal of what killed saves left starts on
    // a thread of its own (finishLeftoverSweep waits for it). firstStart is the FirstTime value the application
    // read (true when the file or key was missing). Returns false when the
    // program must end (config.xml unusable and cannot be moved aside; the
    // user has been told); nothing further has been made then.
    bool init(bool firstStart);
    // Switches the work area's painting off (if the frame still exists),
    // resets the drawing, saves the configuration, releases help and
    // selection and empties the texts. Safe after the frame destroyed itself.
    void shutdown();
    // Waits until the start's removal of leftovers is done. Main thread.
    void finishLeftoverSweep();
    // Empties the drawing and returns the geometry to neutral; keeps the file
    // name, rotation, frame ranges, tool words and configuration values.
    void clearDocument();
    // Counts clearDocument's runs: another value than before a read means
    // the design shown then has gone.
    unsigned getDesignGeneration() const { return designGeneration.load(); }

    // --- Configuration (config.xml) --------------------------------------
    wxString getConfigPath() const;
    // Reads the document's keys; on a first start of the configuration (no
    // config.xml) takes the defaults from res.pkg and chooses the language.
    // A tile overlap no cut can take (negative, not a number) is replaced
    // by the packaged default and the user is told (once the translations
    // are loaded).
    void loadConfig();
    // Writes the document's keys (and FirstTime = 0), leaving the keys of
    // other owners as they are. Does nothing during a first start's init, or
    // when config.xml is missing or not readable.
    void saveConfig();
    // The configured cutter's plug-in name; config.xml is read at each call,
    // and the name is looked up once per cutter and cached until
    // clearDocument or until config.xml names another cutter (the cache
    // returns "-" for no plug-in; the first lookup returns the empty text
    // in that case).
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
    // Makes the help viewer; its book (in the language, else English) is
    // read when help is first shown.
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

    // --- Control values by window id (control_values.cpp) -------------------
    // The main frame, the side panel and the dialogs address their controls
    // by window id: the first window with the id among all open top-level
    // windows (in the order of their creation, each searched depth first).
    // Codes, value types and kinds: widgets/window_values.h (ReadCode,
    // WriteCode). Lengths cross between millimetres and the display unit only
    // when convert is true; lengths and percentages are written with
    // getDecimals() decimals, lengths with getUnitString(). No window with
    // the id: get yields the integer 0, the others do nothing. get never
    // yields a non-finite number. Main thread only.
    wxAny get(long id, int type, bool convert) const;
    void set(long id, const wxAny& value, int type, bool convert) const;
    void enable(long id, bool on) const;
    // Shows or hides; the parent's layout is not redone.
    void show(long id, bool on) const;
    // --- end of control values ------------------------------------------------

    // --- Accessors ---------------------------------------------------------
    cSelection* getSelection() const { return selection.get(); }
    // The main frame; null in Sketch mode and once the frame is gone.
    cGui* getGui() const;
    // The same frame through what the document and the dialogs ask of it.
    DocumentFrame* getFrame() const { return frameAlive() ? frameLink : nullptr; }
    tvWorkArea* getWorkArea() const;
    objectmgr* getObjectManager() const;
    // The loaded plug-ins; an empty list without a plug-in host.
    const driverPluginBaseList& getDriverPlugins() const;
    // A list that stands in for the host's (not owned; tests); null: the host's.
    void setDriverPlugins(const driverPluginBaseList* list) { pluginsInstead = list; }
    wxString getFileName() const { return fileName; }
    // The last open read only part of its file (a file cut short, or one
    // past a reader's bound): the design is shown but never cut unattended.
    bool isDesignIncomplete() const { return designIncomplete; }
    void setDesignIncomplete(bool on) { designIncomplete = on; }
    // A text a reader leaves for openFile to show once the design is on
    // screen (0: none); openFile shows it with the file's name and clears it.
    void setOpenNotice(long textId) { openNotice = textId; }
    // --- Cut commands: the cutter-head position, origin of the frame's cuts (mm).
    tvPoint getHeadPosition() const { return headPosition; }
    void setHeadPosition(const tvPoint& position) { headPosition = position; }
    // The cut dialog's test cuts still at the cutter's origin (mm from it):
    // along is the column the last ones went into, across where the next one
    // goes in it. Kept from one cut dialog to the next, so that later test
    // cuts land beside them and the next job clear of them, until a page feed
    // past them has moved the origin or a job has been cut. Main thread.
    struct TestCuts {
        bool made = false;
        double along = 0.0;
        double across = 0.0;
    };
    TestCuts& getTestCuts() { return testCuts; }
    void forgetTestCuts() { testCuts = TestCuts(); }
    // --- end of cut commands
    // The main frame's state as the cutting job reads it; without a live
    // frame: no frame, the view flags given below (off unless set),
    // free-tile mode off, no preview.
    bool hasLiveFrame() const { return frameAlive(); }
    bool isFrameViewUpward() const { return frameViewUpward(); }
    bool isFrameRotate90() const { return frameRotate90(); }
    // The view flags of a document without a main frame (a cut without
    // windows that cuts as the frame would with these flags): the tile grid,
    // the output orientation and the job read them as the frame's.
    void setViewFlagsWithoutFrame(bool viewUpward, bool rotate90)
    {
        framelessViewUpward = viewUpward;
        framelessRotate90 = rotate90;
    }
    bool isFrameFreeTiles() const;
    std::vector<unsigned char> renderJobPreviewPng(int width, int height) const;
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
    // Shift and Ctrl for the tile, weed-line and mark services: the work
    // area's flags while it exists, else the keyboard at this moment.
    bool isShiftHeld() const;
    bool isCtrlHeld() const;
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
    // The side panel's modes: the size fields take percentages; the tile
    // fields show the cutter-head position instead of the tile size.
    bool isPercentEntry() const { return positionMode; }
    void setPercentEntry(bool on) { positionMode = on; }
    bool isHeadMode() const { return headMode; }
    void setHeadMode(bool on) { headMode = on; }
    void setPartialColors(bool on) { partialColors = on; }
    // The design's scale as the side panel shows it: 100 x the image scale
    // (getScaleFactor is the stored ScaleFactorX/Y).
    tvPoint getScalePercent() const { return tvPoint(imageScale.x * 100.0, imageScale.y * 100.0); }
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
    bool helpBookAdded = false; // the controller has read its book (on its first showing)
    wxString fileName;
    bool designIncomplete = false;
    std::atomic<unsigned> designGeneration{0}; // clearDocument may run on the importer's worker
    bool languageRefusalTold = false; // a bad Language setting was told once
    bool framelessViewUpward = false;   // setViewFlagsWithoutFrame
    bool framelessRotate90 = false;
    // A tile overlap of config.xml that was replaced: the stored value and
    // the one used, to be told once the translations are loaded.
    struct ReplacedOverlap {
        double stored = 0.0;
        double used = 0.0;
    };
    std::vector<ReplacedOverlap> replacedOverlaps;
    void tellReplacedOverlap();
    long openNotice = 0;
    wxString recentPath;
    tvPoint rotationCentre{0.0, 0.0};
    tvPoint savedTileMaxPoint{0.0, 0.0};
    // rotatePathsForOutput gave the tiles their quarter turn.
    bool tilesTurnedForOutput = false;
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
    TestCuts testCuts;
    tvPoint selectionSize{0.0, 0.0};
    ToolMode toolModeA = 0;
    ToolMode toolModeB = 0;
    unsigned long importFlag = 0;
    int decimals = 2;
    bool lockedTilesize = false;
    bool skipScale = false;
    bool skipMargin = false; // getPathRange leaves the 0.01 margin out
    TrelvicApp* app;
    bool useMountingFrame = false;
    JobInfo jobInfo;
    double savedRotation = 0.0;

    FrameFactory frameFactory;
    ObjectManagerFactory objectManagerFactory;
    MessageSink messageSink;
    MessageSink helpSink;
    MessageSink browserSink;
    const driverPluginBaseList* pluginsInstead = nullptr;
    DriverLookup driverLookup;
    std::unique_ptr<DesignReaders> designReaders;
    wxString localeName;
    bool localeNameSet = false;
    wxString pluginsFolder;
    // The start's removal of what killed saves left (init); joined at the
    // shutdown at the latest.
    std::thread leftoverSweep;

    // =====================================================================
    // Colours, layers, path selection and image geometry (layers.cpp,
    // geometry.cpp). Lengths in millimetres, angles in degrees. Main thread
    // only; the cutting job's worker calls the transforms and range
    // functions while the main thread waits. Whoever changes colours or
    // paths calls updateActivePaths, getCurrentLayer and updateImageRange.
    // =====================================================================
public:
    // --- Colours -------------------------------------------------------------
    // One entry per distinct fill and per distinct stroke colour of the image
    // paths, ids 1, 2, 4, ... in order of first use. Switching an entry with
    // _color::setActive is how the colour bar chooses the current layer.
    tvList<_color>& getColorList() { return colorList; }
    int getColorCount() const { return static_cast<int>(colorList.size()); }
    // 0 without image paths or colours.
    int getActiveColorCount() const;
    bool areAllColorsActive() const { return getActiveColorCount() == getColorCount(); }
    // Some entry has the colour's c, m, y, k, exactly this contour flag and
    // (isActiveColor) is active.
    bool isActiveColor(const CMYK_color& colour, bool contour) const;
    bool hasColorEntry(const CMYK_color& colour, bool contour) const;
    // Some entry has the colour's c, m, y, k (fill or stroke entry).
    bool hasDocumentColor(const CMYK_color& colour) const;
    // Exactly the entries whose id belongs to layerId become active.
    void activateLayerColors(const UInt256& layerId);
    // Rebuilds the list from the image paths, every entry active. The id
    // space holds 256 single bits: the 256th and later distinct colours
    // share the last bit, so they switch together but no path loses its
    // colour.
    void createColorList();

    // --- Paths and selection -------------------------------------------------
    // PathActive on exactly the image paths whose fill is an active fill
    // colour or whose stroke is an active stroke colour.
    void updateActivePaths();
    // Selects (PathSelected) or deselects every active path; the selection
    // range and size cover the paths selected by this call.
    void selectAll(bool on);
    void invertSelection();
    // The selection range and size of the active selected paths: the range
    // as they are drawn and picked (each path's range with its margin), the
    // size as they are cut (their outlines, image millimetres). Both zero
    // when none is selected.
    void measureSelection();
    // Image paths that are both active and selected.
    int getSelectedCount() const;
    static bool hasPathStatus(const tvList<cPath>& paths, std::uint64_t mask);
    static bool hasDashedPaths(const tvList<cPath>& paths) { return hasPathStatus(paths, PathDashed); }
    // Sets (on) or clears PathAuxiliary on every image path and registration
    // mark whose transformed range overlaps range (image coordinates).
    void markPathsInRange(bool on, const tvRange& range);
    // Ends a pick or drag state of the work area; nothing outside one.
    void cancelSelection();
    // Asks for a new colour for the selected paths (the toolkit's colour
    // dialog) and applies it with applySelectedColor. False when nothing is
    // selected or the dialog was cancelled.
    bool changeSelectedColor();
    // Gives every selected path the colour (red, green, blue, each 0..255;
    // k and flags of the last selected path's colour), rebuilds colours and
    // layers and keeps the previously active colours and the new one active.
    // Nothing happens when no active path is selected.
    void applySelectedColor(std::int64_t red, std::int64_t green, std::int64_t blue);
    tvRange getSelectionRange() const { return selectionRange; }
    void setSelectionRange(const tvRange& r) { selectionRange = r; }
    tvPoint getSelectionSize() const { return selectionSize; }
    // Not every document colour is active.
    bool isPartialColors() const { return partialColors; }

    // --- Layers ----------------------------------------------------------------
    using LayerIterator = tvList<_layer>::iterator;
    // The layer of the active colours, created (with tiles, weed lines, the
    // document's rotation and the recorded mirror state) when missing; a new
    // layer also updates the paths and the image range.
    LayerIterator getCurrentLayer();
    // The layer with that id, created (init, rotation, the mirror and mark
    // records only) when missing.
    LayerIterator getLayer(const UInt256& id);
    // Recomputes every layer's image range and tiles (free tiles dropped),
    // then returns to the current one.
    void updateAllLayers();
    void setFitArea(bool on);
    // The current layer's fit-area flag.
    bool getLayerFitArea();
    // Mirrors the current layer alone (its own mirror) or, with every colour
    // active, every layer without an own mirror, including layers made
    // later: the state is recorded once (isMirrorAllLayers) instead of
    // making a layer for each colour combination.
    void toggleMirror();
    // The recorded all-layers mirror state that new layers take. The native
    // document keeps it so that reopened designs mirror the same way.
    bool isMirrorAllLayers() const { return mirrorAllLayers; }
    void setMirrorAllLayers(bool on) { mirrorAllLayers = on; }
    // The current layer's weed lines.
    cWeedlines* getWeedlines();
    // Empties the colour list and the layer list (with their tiles and weed
    // lines) and forgets the all-layers mirror and mark states.
    void clearColorsAndLayers();
    // This document as its layers' tile grids and weed lines see it.
    LayerHost* getLayerHost() { return &layerHost; }

    // --- Transforms ------------------------------------------------------------
    // m := a x m (row-major 3x3; the factor multiplied last acts first on a
    // row vector).
    static void multiplyMatrix(double m[9], const double a[9]);
    // Document point to image point: about the rotation centre rotated, then
    // scaled per axis (scale), then, with mirror and a mirrored current
    // layer (not in Sketch mode), mirrored about the image range's vertical
    // middle line. Flags of the result are 0.
    tvPoint transformPoint(const tvPoint& p, bool mirror = true, bool scale = true);
    // The matrix transformPoint applies with those flags (row vector
    // (x, y, 1) times the matrix), for callers that transform many points,
    // possibly on other threads, while the document stays unchanged.
    std::array<double, 9> transformMatrix(bool mirror = true, bool scale = true);
    // The row vector (x, y, 1) times m; x and y of the result, flags 0.
    static tvPoint applyMatrix(const std::array<double, 9>& m, const tvPoint& p)
    {
        return tvPoint(m[0] * p.x + m[3] * p.y + m[6], m[1] * p.x + m[4] * p.y + m[7]);
    }
    // The image box around a document box (its corners through m), widened
    // by a path range's margin and room for rounding: it holds the image
    // range of every path whose nodes and control points the box holds.
    // Everything (infinite) for a box that is unordered or not finite.
    static tvRange transformedCover(const std::array<double, 9>& m, const tvRange& box);
    // Image point back to document coordinates (the full transform
    // inverted). A transform that cannot be inverted (the document refuses
    // zero scales, so only a broken state) gives the point unchanged.
    tvPoint inverseTransformPoint(const tvPoint& p);
    tvPoint toDocumentPoint(const tvPoint& p) { return inverseTransformPoint(p); }
    // Both corners of the image range in document coordinates, min first,
    // not re-ordered.
    tvRange getDocumentImageRange();
    tvPoint getNodePoint(const cNode& n) { return transformPoint(n.getPoint(), true, true); }
    tvPoint getNodeBez1(const cNode& n) { return transformPoint(n.getBez1(), true, true); }
    tvPoint getNodeBez2(const cNode& n) { return transformPoint(n.getBez2(), true, true); }

    // --- Rotation and scale ----------------------------------------------------
    // Stores the angle (folded once into 0..360: -90 -> 270, 450 -> 90, 360
    // -> 0) as the document's and the current layer's rotation, recomputes
    // the image range and, with refresh, fits the work area. Nothing happens
    // without image paths or for an angle or centre that is not finite.
    void setRotation(bool refresh, double degrees, const tvPoint& centre);
    double getRotation() const { return rotation; }
    tvPoint getRotationCentre() const { return rotationCentre; }
    std::array<double, 9> getRotationMatrix() const { return rotationMatrix; }
    // The image range at another angle; changes the matrix only (the caller
    // ends with setRotation).
    tvRange getRotatedImageRange(double degrees);
    // getRotatedImageRange for each angle in turn, bit for bit, the matrix
    // left at the last angle; gathers the paths' boxes once and measures
    // only the paths that can reach the range's edges.
    std::vector<tvRange> getRotatedImageRanges(const std::vector<double>& degrees);
    // After the current layer changed: the layer's rotation, the image scale
    // turned with it (90 or 270 degrees apart), the range and tiles.
    void applyLayerRotation(bool keepSelection);
    void swapImageScale() { std::swap(imageScale.x, imageScale.y); }
    // Image scale := ScaleFactorX/Y percent. A percentage that is not a
    // positive finite number becomes 0.1 (stored back): a zero scale could
    // not be inverted.
    void applyScaleFactor();
    // Scales the design to this image size (width, height). Refused (false,
    // nothing changed) when a size or the unscaled design size is zero or
    // not finite on either axis.
    bool setImageSize(const tvPoint& size);
    bool setImageDimensions(double width, double height) { return setImageSize(tvPoint(width, height)); }
    bool setImageSizeFromFrameRange();
    // Size of the design (rotated, mirrored) without the image scale unless
    // withScale: the extent of its outlines, without the ranges' margin, so
    // the size that is cut (getImageSize holds the margin).
    tvPoint getUnscaledImageSize(bool withScale);
    tvPoint getImageSize() const;
    // How far the image range reaches beyond the outlines on each side
    // (outlineMargin of the two sizes above, the outlines measured first).
    tvPoint getOutlineMargin();
    tvRange getFrameRange() const { return frameRange; }
    void setFrameRange(const tvRange& r) { frameRange = r; }
    tvRange getImportFrameRange() const { return importFrameRange; }
    void setImportFrameRange(const tvRange& r) { importFrameRange = r; }
    bool isRotatedForOutput() const { return rotatedForOutput; }
    void setRotatedForOutput(bool on) { rotatedForOutput = on; }

    // --- Ranges ----------------------------------------------------------------
    // Recomputes the image range (unmirrored, then normalised), the frame
    // range and, with tiles, the current layer's tile grid; fits the work
    // area. False, nothing changed, without image paths.
    bool updateImageRange(bool tiles);
    // The image range as it would be now, not stored.
    tvRange calculateImageRange();
    // The transformed range of the counted paths: all, or with activeOnly
    // the active ones that are neither auxiliary nor printed marks. Paths
    // without nodes have no extent and do not count. {0, 0, 0, 0} when none
    // counts. The third argument is not used.
    tvRange calculatePathsRange(const tvList<cPath>& paths, bool activeOnly, bool unused = false);
    // The transformed range of one path, curve extremes included, grown by
    // 0.01 on every side unless PathTightRange. A path without nodes gives
    // cPath::emptyRange().
    tvRange getPathRange(const cPath& path);
    // Widens range by the cubic p0 (start), p1, p2 (controls), p3 (end).
    static void extendRangeByCurve(tvRange& range, const tvPoint& p0, const tvPoint& p1, const tvPoint& p2,
                                   const tvPoint& p3)
    {
        cPath::extendRangeByCurve(range, p0, p1, p2, p3);
    }
    // Each sign-module path becomes one tile of the current layer (at most
    // the grid's 1023; more refuse the grid).
    void setSignModuleTiles();
    // The image range (or a path's range) as the cutter sees it while the
    // paths are rotated for output with ViewUpward and Rotate90 on: turned by
    // -90 degrees. Otherwise unchanged.
    tvRange getOutputImageRange();
    tvRange getOutputPathRange(const cPath& path);

    // --- Helpers ---------------------------------------------------------------
    static void extendRange(tvRange& a, const tvRange& b);
    static tvRange normalizeRange(const tvRange& r) { return tvRange::setMinMaxRange(r); }
    // Inclusive tests: a lies inside b; a contains b; a and b overlap.
    static bool isRangeInside(const tvRange& a, const tvRange& b);
    static bool containsRange(const tvRange& a, const tvRange& b) { return isRangeInside(b, a); }
    static bool rangesOverlap(const tvRange& a, const tvRange& b);
    static bool isPointInRange(const tvPoint& p, const tvRange& r) { return cPath::isPointInRange(p, r); }
    // box = {min x, min y, max x, max y}.
    static bool isInsideBox(const double p[2], const double box[4]);
    // {min x, min y, max x, max y} of two window corners.
    static std::array<std::int64_t, 4> orderCorners(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                                    std::int64_t y2);
    static tvPoint interpolatePoint(const tvPoint& t, const tvPoint& p, const tvPoint& q);
    static double interpolateValue(double t, double a, double b) { return a + (b - a) * t; }
    // Half away from zero (tvRange::round).
    static double roundToDecimals(double value, int decimals) { return tvRange::round(value, decimals); }
    static double ceilToStep(double value, double step);
    // Horner's rule over c[0..degree]; 0 for a negative degree.
    static double evaluatePolynomial(double x, int degree, const double c[]);
    static double bezierValue(double t, double p0, double p1, double p2, double p3)
    {
        return cPath::bezierValue(t, p0, p1, p2, p3);
    }
    // Power-basis coefficients (a0..a3 per axis, image coordinates) of the
    // segment that ends at node, which must be a node of path.
    void getSegmentCoefficients(const cPath& path, cPath::NodeList::const_iterator node, double x[4], double y[4]);
    // Roots of a1 + 2 a2 t + 3 a3 t^2: 2 (written to roots) or 0.
    static int solveSegmentDerivative(const double a[4], double roots[2]);
    // Line p1-p2 against line p3-p4: 1 (out written), 2 parallel, 0 when
    // segmentsOnly and the segments do not reach each other.
    static int intersectSegments(bool segmentsOnly, tvPoint& out, const tvPoint& p1, const tvPoint& p2,
                                 const tvPoint& p3, const tvPoint& p4);
    // Crossings of the segment with the range's edges (bottom, right, top,
    // left), 0 to 4.
    static int intersectSegmentWithRange(tvPoint out[4], const tvPoint& from, const tvPoint& to,
                                         const tvRange& range);
    // The default tile size for the media (roll less head position, at least
    // the margins plus 1), one decimal.
    tvPoint getTileSize() const;
    // Per axis the largest tile or media size that leaves no room inside the
    // margins: twice MaxWeedFrameDistance and twice the tile overlap, plus
    // twice MountingFrameDistance with UseMountingFrame (mm, config.xml read
    // at each call). Sizes not above it are raised to it plus 1.
    tvPoint getTileMinimum() const;

private:
    // The LayerHost face of the document (forwards to its members).
    class LayerHostLink final : public LayerHost {
    public:
        explicit LayerHostLink(cTrelvic& d) : doc(d) {}
        tvRange getImageRange() const override;
        tvPoint getImageSize() const override;
        tvPoint getOutlineMargin() override;
        tvPoint getSegmSize() const override;
        tvPoint getTileOverlap() const override;
        double getMaxWeedFrameDistance() const override;
        double getMountingFrameDistance() const override;
        bool isUseMountingFrame() const override;
        bool getCurrentFitArea() const override;
        bool isViewUpward() const override;
        tvList<cPath>& getImagePaths() override;
        tvPoint transformPoint(const tvPoint& p, bool mirror, bool scale) override;
        tvPoint toDocumentPoint(const tvPoint& p) override;
        // Tile editing (tiles_host.cpp).
        TileView* getTileView() override;
        bool isSingleTileDrag() const override;
        void updateImageRange(bool tiles) override;
        void getSegmentCoefficients(const cPath& path, cPath::NodeList::const_iterator node, double x[4],
                                    double y[4]) override;
        // Weed-line tools (weedlines_host.cpp).
        std::uint64_t getToolModeA() const override;
        std::uint64_t getToolModeB() const override;
        void setToolModeA(std::uint64_t bits) override;
        void setToolModeB(std::uint64_t bits) override;
        bool isShiftDown() const override;
        tvRange calculateImageRange() override;

    private:
        cTrelvic& doc;
    };

    // The composed transform of transformPoint as one matrix, and what it
    // was made from. Every point of every range goes through it, so the
    // current layer (a search of the layer list and of the colours) is only
    // looked up again when the layer stamp moved, and the matrix only
    // recomposed when an input (scale, skip-scale flag, centre, rotation
    // matrix) differs. The layer's mirror flag and the image range are read
    // at each call, so their changes (also the temporary unmirroring inside
    // updateImageRange) need no invalidation.
    struct TransformCache {
        std::uint64_t layerStamp = 0;
        _layer* layer = nullptr; // current layer when layerStamp was read
        bool composed = false;
        tvPoint scale;
        tvPoint centre;
        bool skipScale = false;
        std::array<double, 9> rotation{};
        std::array<double, 9> withScale{};    // centre, rotation, scale
        std::array<double, 9> withoutScale{}; // centre, rotation
    };
    // The matrix transformPoint(p, mirror, scale) applies.
    std::array<double, 9> currentMatrix(bool mirror, bool scale);
    _layer* cachedCurrentLayer();
    bool frameViewUpward() const;
    bool frameRotate90() const;
    void fitWorkArea();
    // Image range of the counted paths (layer's fit area), the marks the
    // layer uses and the sign modules; not stored. With refreshActive the
    // paths' PathActive bits are brought up to date in the same walk. With
    // `measured`, the k-th counted path is measured only where it holds
    // non-zero (the caller knows the others cannot reach the range's edges).
    tvRange measureImageRange(_layer& layer, bool refreshActive = false,
                              const std::vector<char>* measured = nullptr);
    // Whether a path's fill or stroke is an active colour of the right kind;
    // the test holds a table of the active entries made when it was made.
    std::function<bool(const cPath&)> activePathTest() const;

    tvList<_color> colorList;
    bool mirrorAllLayers = false;
    LayerHostLink layerHost{*this};
    TransformCache transformCache;
    // === end of colours, layers, path selection and image geometry ========

    // =====================================================================
    // Registration-mark masks of the layers (regmarks.cpp). Mark i of the
    // selection's list is used on a layer when bit 2^i of the layer's
    // regmark mask is set; the masks hold 256 bits.
    // =====================================================================
public:
    // The bit of mark index (zero past the 256th mark).
    static UInt256 regmarkBit(std::size_t index);
    static bool isRegmarkBitSet(const UInt256& mask, std::size_t index);
    // Marks used on every layer, including layers made later: bit i set or
    // clear here is set or clear on a layer when it is made. Recorded once
    // instead of making a layer for every colour combination; the native
    // document keeps it. setRegmarkAllLayers records only (the layers'
    // masks are stored with them).
    const UInt256& getRegmarkAllLayers() const { return regmarkAllLayers; }
    void setRegmarkAllLayers(const UInt256& marks) { regmarkAllLayers = marks; }
    // Sets or clears the bit of mark index on every layer and in the
    // recorded state.
    void setRegmarkBitAllLayers(std::size_t index, bool used);
    // Mark index of count marks is leaving the list: on every layer and in
    // the recorded state, the bits of the marks behind it move down by one
    // (bit j takes bit j + 1 for j = index .. count - 1).
    void removeRegmarkBit(std::size_t index, std::size_t count);

private:
    UInt256 regmarkAllLayers = 0;
    // === end of registration-mark masks ===================================

    // =====================================================================
    // Opening, importing and saving designs (open_save.cpp, prepare_paths.cpp)
    // and the native document ".tvpro2" (native_document.cpp). Main thread
    // only; the plug-in calls run on the same thread.
    // =====================================================================
public:
    // Text numbers of the messages of opening and saving.
    static constexpr long TEXT_NO_IMPORT_FILE = 343;
    static constexpr long TEXT_NOT_NATIVE_FILE = 561;     // root element is not "Trelvic"
    static constexpr long TEXT_NO_IMAGE_DATA = 562;       // the file holds no image path
    static constexpr long TEXT_NATIVE_DAMAGED = 563;      // refused, the open design kept
    static constexpr long TEXT_SAVE_FAILED = 564;         // followed by the path and the reason
    static constexpr long TEXT_OPEN_FAILED = 565;         // followed by the path
    static constexpr long TEXT_TRANSFER_KEPT_ASIDE = 566; // followed by the new name
    static constexpr long TEXT_TILES_DROPPED = 567;       // a layer's stored tiles were too many
    static constexpr long TEXT_DUPLICATE_LAYER = 568;     // a layer id stood twice in the file
    static constexpr long TEXT_SAVE_AS = 15;              // caption of the save questions
    static constexpr long TEXT_REPLACE_FILE = 1203;       // "%s": the path; Yes replaces the file

    // Bounds of the native reader: files, paths and nodes beyond them are
    // refused as damaged before anything of the open design changes.
    struct NativeLimits {
        std::uint64_t fileBytes = 512u << 20;
        std::uint64_t paths = 4'000'000;     // all runs together
        std::uint64_t nodes = 16'000'000;    // all paths together
    };
    void setNativeLimits(const NativeLimits& limits) { nativeLimits = limits; }

    // The open dialog's filter: every format the dispatch reads.
    static wxString getOpenFilter();
    // Shows the open dialog (in ConstantOpenFilePath when it is set, else
    // at RecentPath) and returns the chosen full path; empty when cancelled.
    // On OK RecentPath and the file path become the choice. message and
    // flags are not used.
    wxString openFileDialog(const wxString& message, const wxString& filter, long flags);
    // Loads the file into the document by its (lower-cased) extension:
    // ".tvpro2" native, ".tv" old format, ".dmpl"/".plt"/".hpgl"/".dmp"
    // plot files, ".vec" the transfer file, ".svg"/".svgz", anything else
    // PostScript. False, nothing changed, when no file is at the path; false
    // also when the reader failed (the user has been told: by the reader,
    // or with TEXT_OPEN_FAILED).
    bool openFile(const wxString& path, bool showProgress);
    // The import command: reads the keyboard (Ctrl sends the design to the
    // drawing program, Shift opens the dialog in the Import folder), else
    // takes the transfer file or the newest file of the Import folder.
    // False when the design was sent to the drawing program instead.
    bool importDesign();
    // The same with the modifier keys given (tests, callers that know them).
    bool importDesign(bool ctrlHeld, bool shiftHeld);
    // The drawing program's transfer file: <documents folder>/tvtransfer.vec.
    static wxString getTransferFilePath();
    // The bare name of the most recently modified plain file of the folder
    // (ties: the one listed first); empty when there is none.
    static wxString findNewestImportFile(const wxString& folder);
    // Prepares a loaded design: colours, ranges, scale, import actions,
    // recent files, one layer per colour plus the layer of all colours,
    // inner and combined paths, panels. keepStored keeps the colour list and
    // tiles just read (native documents). savedDocument: the design is a
    // native document, which opens as it was saved: the locked scale and
    // the turn and mirror after loading (ImportFlag) are left out; the
    // wireframe view, a view setting, still follows ImportFlag. False
    // without image paths.
    bool finishImport(bool keepStored, bool savedDocument = false);
    // PathCombined on every image path that shares its fill or its stroke
    // with another image path whose range holds it or lies in it.
    void markCombinedPaths();
    // The same for one path against the others (pairs found on the way).
    void markCombinedPath(tvList<cPath>::iterator path);
    // Clears PathCombined everywhere, then markCombinedPaths.
    void updateCombinedPaths();
    // PathInner on every closed path of the list that carries PathActive,
    // when it lies inside an odd number of the active image paths (a
    // horizontal scan through its middle, counted as the weed lines count
    // crossings); cleared otherwise. Paths without PathActive keep the bit.
    // Document coordinates; candidates are found by a sweep, so the work
    // grows with the paths a scan line meets, not with all pairs.
    void markInnerPaths(tvList<cPath>& paths);
    // Shows the save dialog and writes the native document; true when the
    // file was written (false when cancelled or the write failed, the user
    // having been told).
    bool saveDocumentAs();
    // The save dialog of the program (over the main frame, starting in
    // folder, with a file dialog filter "label|*.ext"): the chosen path with
    // the chosen filter's extension made sure (withSaveExtension), or empty
    // when cancelled. The toolkit's chooser adds no extension and asks about
    // replacing only the name as typed: when the extension was added and a
    // file of that name exists, the user is asked here, and No shows the
    // dialog again.
    wxString chooseSaveFile(const wxString& folder, const wxString& filter, bool ownExtensionOnly);
    // The path with the extension of entry filterIndex of filter (its first
    // pattern "*.ext") added when the file name matches none of that
    // entry's patterns and has no extension. ownExtensionOnly: also when it
    // has another one (a file that only one reader opens, found by its
    // extension); an extension that differs from the pattern's only in case
    // is written as the pattern has it. A path is returned as it is when
    // the entry has no "*.ext" pattern.
    static wxString withSaveExtension(const wxString& path, const wxString& filter, int filterIndex,
                                      bool ownExtensionOnly);
    // Writes the native document to path; on failure tells the user (the
    // old file stays as it was) and returns false.
    bool saveDocument(const wxString& path);

    // --- native document ------------------------------------------------------
    // Writes the whole document to path (a temporary file beside it, renamed
    // into place, synced). False when any step failed (a write, the sync, the
    // close, the rename): the old file is untouched and why (when given) holds
    // the reason; the caller tells the user.
    bool writeDocument(const wxString& path, wxString* why = nullptr);
    // The same with the plug-ins whose attribute sets go into the paths.
    bool writeDocument(const wxString& path, const driverPluginBaseList& plugins, wxString* why = nullptr);
    // Replaces the document with the file's content. The whole file is read
    // and checked first: a file that is not a native document, is damaged or
    // exceeds the bounds leaves the open design as it was. The user is told
    // of every refusal. True when a design was loaded.
    bool readDocument(const wxString& path);
    bool readDocument(const wxString& path, const driverPluginBaseList& plugins);
    // The same from a stream (read completely); name is shown in messages.
    bool readDocument(wxInputStream& in, const wxString& name, const driverPluginBaseList& plugins);
    // Appends one path per element of the run of siblings that starts at
    // first (nothing when first is not a "Path" element), numbering them
    // from 1, and hands the configured cutter's plug-in the children of
    // each element. Values that do not read count as 0 (readDocument, which
    // streams the file, refuses such a file instead).
    void importPathsFromXML(wxXmlNode* first, tvList<cPath>& paths);
    // Text parsers of the native document, independent of the locale: ","
    // and "." both act as decimal separator. Text that does not read gives 0.
    static double xmlGetDouble(const wxString& text);
    static int xmlGetInt(const wxString& text);
    static unsigned long xmlGetLong(const wxString& text);
    static CMYK_color xmlGetColor(const wxString& text);
    static tvRange xmlGetRange(const wxString& text);
    static tvPoint xmlGetPoint(const wxString& text);
    // Shows one text to the user through the message sink.
    void notifyUser(const wxString& text) const { showMessage(text); }
    // Turns the current layer by a further 90 degrees: the image scale's
    // axes swap, the layer's weed lines and drawn tiles go, the ranges and
    // the frame's size fields follow. The frame's rotate tool and the import
    // flag IMPORT_ROTATE_90 both run it. Nothing without image paths.
    void rotateDesign90();

private:
    // The document's elements in the order the reader expects them; driver
    // names the plug-in whose attribute sets go into the image paths.
    void writeNative(XmlStreamWriter& out, const wxString& driver, const driverPluginBaseList& plugins);
    void tellOpenFailed(const wxString& path) const;
    // The old format's "bildsize:width,height" line scales the design.
    void applySizeLine(const wxString& path);

    NativeLimits nativeLimits;
    // The open dialog's filter index, for the run of the program.
    static int openFilterIndex;
    // === end of opening, importing and saving =============================

    // =====================================================================
    // Output orientation (output_orientation.cpp), start nodes
    // (start_nodes.cpp), EPS export (eps_export.cpp) and duplicate paths
    // (duplicate_paths.cpp). Lengths in millimetres, main thread only.
    // =====================================================================
public:
    // --- Output orientation -----------------------------------------------------
    // A cutter needs the layer's rotation in the coordinates themselves. Every
    // command that sends the design to a cutter calls rotatePathsForOutput
    // before it builds its job and restorePathsRotation when the job is over.
    //
    // rotatePathsForOutput turns, about the document origin by the current
    // layer's rotation, every image path (all layers), every sign-module path
    // (they count for the image range, which must not mix turned and unturned
    // geometry), the current layer's weed lines and every registration mark;
    // with the frame's ViewUpward and Rotate90 both on it also gives the
    // current layer's tiles and free tiles a quarter turn ((x, y) -> (y, -x)).
    // The document and layer rotation are then 0 and the image range is
    // recomputed without tiles. A second call before the restore does nothing,
    // and so does Sketch mode. A document without a main frame (the engine
    // used without windows) takes the flags of setViewFlagsWithoutFrame.
    void rotatePathsForOutput();
    // The same with the view flags a caller without a main frame cuts with
    // (the tiles turn when both are on).
    void rotatePathsForOutput(bool viewUpward, bool rotate90);
    // Turns everything back by the kept angle, restores the layer and document
    // rotation (centre (0, 0)) and the kept tiles. Nothing outside output
    // orientation. The tiles come back when they were turned.
    void restorePathsRotation();
    // p turned about (0, 0), counter-clockwise for a positive angle; flags 0.
    static tvPoint rotatePoint(double radians, const tvPoint& p);

    // --- Start nodes ------------------------------------------------------------
    // Rotates the node order of every closed path of the list (not open, not
    // PathTightRange, with nodes) so that it starts at its lowest node, or at
    // its highest with PathInner; heights are the transformed end points
    // (getNodePoint). Ties go to the earliest node; a path whose heights are
    // all undefined stays. The shape does not change. hasBladeOffset has no
    // effect.
    void OptimizeNodeOrder(tvList<cPath>& paths, bool hasBladeOffset);
    double getImageRelativeY(double y) const { return y - imageRange.min.y; }
    // |b - a|; 0 when the square is not above 0 (also for NaN).
    static double getDistance(double a, double b);
    static double getPointDistance(const tvPoint& p, const tvPoint& q);

    // --- EPS export ---------------------------------------------------------------
    // Writes every image path, untransformed and in millimetres as stored,
    // with Illustrator 3/5 painting operators ("k", "K", "m", "l", "c", "s",
    // "f", "*u", "*U") and an empty prolog; the box is the image range. The
    // file is written beside the target and renamed into place: false, the
    // old file untouched and no temporary file left, when it cannot be
    // written (the reason is in the log; the caller tells the user).
    bool exportEPS(const wxString& path);
    // The file's text as exportEPS writes it.
    std::string formatEPS();

    // --- Duplicate paths --------------------------------------------------------
    // Asks a Yes/No question; true for Yes. The default shows a message box
    // over the main frame.
    using QuestionSink = std::function<bool(const wxString& text, const wxString& caption)>;
    void setQuestionSink(QuestionSink sink) { questionSink = std::move(sink); }
    // Finds every image path that repeats an earlier path's geometry with a
    // matching colour (a set fill or stroke of the later path equal to the
    // earlier path's fill or stroke, that one being set), asks whether to
    // delete them and, on Yes, deletes them. Ranges and views are not
    // updated. Returns the number deleted.
    int removeDuplicates();
    // Equal node counts and, node by node, equal end and control points
    // (x and y exactly; kinds and flags not compared).
    static bool isSameGeometry(const cPath& a, const cPath& b);
    // The same for two positions of the image path list; false for a
    // position past its end.
    bool isSameGeometry(std::size_t a, std::size_t b) const;

private:
    // Turns the image paths, sign modules, the current layer's weed lines and
    // the marks by degrees about (0, 0) and recomputes their ranges.
    void turnOutputPaths(double degrees);
    bool askQuestion(const wxString& text, const wxString& caption) const;

    QuestionSink questionSink;
    // === end of output orientation, start nodes, export and duplicates ====
};

} // namespace trv

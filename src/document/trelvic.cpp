#include "document/trelvic.h"

#include "device/drivers_modular_core.h"
#include "document/design_readers.h"
#include "document/document_canvas.h"
#include "document/document_frame.h"
#include "document/help_viewer.h"
#include "document/lengths.h"
#include "document/translations.h"
#include "document/selection.h"
#include "model/atomic_file.h"
#include "model/package.h"
#include "model/xml.h"

#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/helpctrl.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <system_error>

namespace trv {

namespace {

// A Language setting that is no language name; English is used.
constexpr long kTextLanguageRefused = 1054;
constexpr long kTextOverlapReplaced = 1208;

const wxString kRecentKeys[5] = {wxS("RecFile1"), wxS("RecFile2"), wxS("RecFile3"), wxS("RecFile4"),
                                 wxS("RecFile5")};

// The toolkit's file-system location of an entry of the resource package.
wxString packageEntry(const wxString& entry)
{
    return cTrelvic::getResourcePackagePath() + wxS("#zip:") + entry;
}

// One entry of res.pkg, through the index of the package that the process
// reads once; null when the package or the entry is missing.
std::unique_ptr<wxInputStream> openPackageEntry(const wxString& entry)
{
    return cPackage::get(cTrelvic::getResourcePackagePath())->open(entry);
}

bool makeFolder(const wxString& path)
{
    wxLogNull quiet; // failures show up where the folder is needed
    return wxFileName::Mkdir(path, 0777, wxPATH_MKDIR_FULL);
}

// value stays when usable; otherwise it becomes the key's value in the
// packaged default_config.xml (0 when that is not usable either).
template <typename Usable>
void keepUsable(double& value, const wxString& key, Usable usable)
{
    if (usable(value))
        return;
    double fallback = 0.0;
    xml defaults;
    defaults.openArchive(cTrelvic::getResourcePackagePath(), wxS("*.xml"));
    if (wxInputStream* in = defaults.openArchiveFile(wxS("default_config.xml")); in && defaults.open(in)) {
        defaults.traverse(wxS("Config"), wxS(""), wxS(""));
        defaults.get(key, &fallback);
    }
    defaults.closeArchiveFile();
    defaults.closeArchive();
    defaults.close();
    value = usable(fallback) ? fallback : 0.0;
}

const driverPluginBaseList& noPlugins()
{
    static const driverPluginBaseList empty;
    return empty;
}

// Saves cut short by a crash, a kill or a power loss leave their temporary
// files beside the file they were to replace (which is whole, the old one or
// the new one). They go at the next start: in the settings folder (settings,
// presets), the spool folder, the temporary folder (job archives), and
// wherever else a recorded save was writing (a document saved anywhere, a
// plot file; see setSaveRecordFolder). Saves of other running instances are
// left alone.
void removeSaveLeftovers(const wxString& userData)
{
    const wxString sep = wxFileName::GetPathSeparator();
    for (const wxString& folder : {userData, userData + sep + wxS("Spool"), wxFileName::GetTempDir()})
        removeStaleTemporaries(folder);
    removeUnfinishedSaves(userData);
}

} // namespace

struct cTrelvic::FrameRef {
    wxWeakRef<wxWindow> window;
};

cTrelvic::cTrelvic(TrelvicApp* application) : frameWindow(std::make_unique<FrameRef>()), app(application) {}

cTrelvic::~cTrelvic()
{
    finishLeftoverSweep();
    setSaveRecordFolder(wxString());
}

void cTrelvic::finishLeftoverSweep()
{
    if (leftoverSweep.joinable())
        leftoverSweep.join();
}

// --- Lifecycle ---------------------------------------------------------------

bool cTrelvic::init(bool isFirstStart)
{
    firstStart = isFirstStart;
    configReplaced = false;

    // There is no application bundle here: the installed tree's prefix
    // (bin/, lib/Trelvic2, share/Trelvic2) takes its place.
    applicationPath = wxStandardPaths::Get().GetInstallPrefix();

    userDataPath = xml::getUserDir();
    const wxString sep = wxFileName::GetPathSeparator();
    if (!wxFileName::DirExists(userDataPath)) {
        makeFolder(userDataPath);
        makeFolder(userDataPath + sep + wxS("Import"));
        makeFolder(userDataPath + sep + wxS("Spool"));
    }
    if (!wxFileName::DirExists(userDataPath + sep + wxS("Import")))
        makeFolder(userDataPath + sep + wxS("Import"));

    // Every save from here on is recorded until it is done, the hand-over
    // to the drawing program's included.
    setSaveRecordFolder(userDataPath);
    // Sketch mode neither reads nor writes the configuration, so it leaves
    // the file alone whatever its state. Nothing of the start waits for the
    // removal of leftovers, which may meet a large temporary folder or a
    // slow disk: it runs beside the start.
    if (!sketchMode && !leftoverSweep.joinable()) {
        try {
            leftoverSweep = std::thread(removeSaveLeftovers, userDataPath);
        } catch (const std::system_error&) {
            removeSaveLeftovers(userDataPath); // no thread to be had: here, then
        }
    }
    if (!sketchMode) {
        switch (cConfigFile::check(getConfigPath(), [this](const wxString& text) { showMessage(text); })) {
        case cConfigFile::State::Unusable:
            firstStart = false;
            return false;
        case cConfigFile::State::KeptAside:
            configReplaced = true;
            break;
        default:
            break;
        }
    }

    selection.reset();
    if (!sketchMode) {
        selection = std::make_unique<cSelection>(this);
        selection->setModifierSource([this] { return cSelection::Modifiers{isShiftHeld(), isCtrlHeld()}; });
        loadConfig();
        driversCore = std::make_unique<driversModularCore>(pluginsFolder);
        driversCore->LoadDriverPlugins();
    }

    loadTranslations();
    tellReplacedOverlap();

    if (!sketchMode) {
        if (frameFactory) {
            frameLink = frameFactory(*this);
            if (frameLink) {
                gui = frameLink->getGui();
                frameWindow->window = frameLink->getWindow();
            }
        }
        if (frameAlive() && objectManagerFactory)
            objectManager = objectManagerFactory(*this);
        toolModeA = 1;
        if (frameAlive()) {
            // Help is shown in a window: a run without one (the headless
            // cut tool, tests) builds no help viewer.
            initHelp(nullptr);
            frameLink->refreshSizePanel();
            frameLink->refreshTilePanel();
            frameLink->refreshCutterPanel();
            frameLink->loadInlineHelpPage(wxS("index.htm"));
            frameLink->refreshLayout();
        }
    }

    firstStart = false;
    configReplaced = false;
    return true;
}

void cTrelvic::shutdown()
{
    finishLeftoverSweep();
    if (!sketchMode && frameAlive()) {
        if (DocumentCanvas* canvas = frameLink->getCanvas())
            canvas->enableRefresh(false);
    }

    clearDocument();

    if (!sketchMode) {
        saveConfig();
        helpController.reset();
        selection.reset();
    }
    translations.clear();
}

void cTrelvic::clearDocument()
{
    imageRange.min.x = imageRange.min.y = 1.0;
    imageRange.max.x = imageRange.max.y = 1.0;
    rotationMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    renderMethod = 0;
    signModules.clear();
    imagePaths.clear();
    if (selection)
        selection->clearRegmarks();
    // Colour list, then layers (with their tiles and weed lines) and the
    // all-layers mirror state (layers.cpp).
    clearColorsAndLayers();
    layers.clear();
    imageScale = tvPoint(1.0, 1.0);
    pluginDriver.clear();
    special.clear();
    rotatedForOutput = false;
    cPath::resetCounter();
    // May run on the PostScript importer's worker while the main thread waits.
    if (!sketchMode && driversCore) {
        for (auto* node = driversCore->getPluginList().GetFirst(); node; node = node->GetNext())
            if (driverPluginBase* plugin = node->GetData())
                plugin->init();
    }
    jobInfo = JobInfo{};
    ++designGeneration;
}

// --- Accessors -----------------------------------------------------------------

bool cTrelvic::frameAlive() const
{
    const wxWindow* w = frameWindow->window.get();
    return frameLink && w && !w->IsBeingDeleted();
}

cGui* cTrelvic::getGui() const
{
    return frameAlive() ? gui : nullptr;
}

tvWorkArea* cTrelvic::getWorkArea() const
{
    return frameAlive() ? frameLink->getWorkArea() : nullptr;
}

objectmgr* cTrelvic::getObjectManager() const
{
    // The object manager is a child of the main frame and goes with it.
    return frameAlive() ? objectManager : nullptr;
}

const driverPluginBaseList& cTrelvic::getDriverPlugins() const
{
    if (pluginsInstead)
        return *pluginsInstead;
    return driversCore ? driversCore->getPluginList() : noPlugins();
}

bool cTrelvic::hasCombinedPaths() const
{
    for (const cPath& p : imagePaths)
        if (p.getCombineLevel() >= 1)
            return true;
    return false;
}

void cTrelvic::showMessage(const wxString& text) const
{
    if (messageSink) {
        messageSink(text);
        return;
    }
    wxMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// --- Configuration -------------------------------------------------------------

wxString cTrelvic::getConfigPath() const
{
    return cConfigFile::getPath();
}

void cTrelvic::loadConfig()
{
    xml store;
    const wxString path = getConfigPath();
    const bool haveFile = wxFileName::FileExists(path);
    bool defaultsLoaded = false;
    if (haveFile) {
        store.open(path);
    } else {
        store.openArchive(getResourcePackagePath(), wxS("*.xml"));
        if (wxInputStream* in = store.openArchiveFile(wxS("default_config.xml")))
            defaultsLoaded = store.open(in);
    }
    store.traverse(wxS("Config"), wxS(""), wxS(""));

    metricsType = 0;
    store.get(wxS("MetricsType"), &metricsType);
    store.get(wxS("ResizeProportionally"), &resizeProportionally);
    store.get(wxS("UseLockedScale"), &useLockedScale);
    store.get(wxS("SegmSizeX"), &segmSize.x);
    store.get(wxS("SegmSizeY"), &segmSize.y);
    store.get(wxS("RollSizeX"), &rollSize.x);
    store.get(wxS("RollSizeY"), &rollSize.y);
    store.get(wxS("ScaleFactorX"), &scaleFactor.x);
    store.get(wxS("ScaleFactorY"), &scaleFactor.y);
    store.get(wxS("LockedTilesize"), &lockedTilesize);
    store.get(wxS("ConstantOpenFilePath"), constantOpenFilePath);
    store.get(wxS("ConstantSaveFilePath"), constantSaveFilePath);
    store.get(wxS("RecentPath"), recentPath);
    store.get(wxS("ImportFlag"), &importFlag);
    store.get(wxS("TileOverlapX"), &tileOverlap.x);
    store.get(wxS("TileOverlapY"), &tileOverlap.y);
    store.get(wxS("UseMountingFrame"), &useMountingFrame);
    store.get(wxS("FitArea"), &fitArea);
    store.get(wxS("BackgroundColourStart"), backgroundColourStart);
    store.get(wxS("BackgroundColourEnd"), backgroundColourEnd);
    store.get(wxS("Language"), language);

    if (!haveFile)
        language = chooseLanguage();

    // A hand-edited or damaged file: numbers that no such setting can be
    // are shown and used as the packaged defaults.
    const auto usableOverlap = [](double v) { return v >= 0.0 && v <= kLargestLength; };
    // A scale that leaves a millimetre within the largest length.
    const auto usablePercent = [](double v) { return v > 0.0 && v <= 100.0 * kLargestLength; };
    keepUsable(segmSize.x, wxS("SegmSizeX"), isUsableLength);
    keepUsable(segmSize.y, wxS("SegmSizeY"), isUsableLength);
    keepUsable(rollSize.x, wxS("RollSizeX"), isUsableLength);
    keepUsable(rollSize.y, wxS("RollSizeY"), isUsableLength);
    keepUsable(scaleFactor.x, wxS("ScaleFactorX"), usablePercent);
    keepUsable(scaleFactor.y, wxS("ScaleFactorY"), usablePercent);
    // A stored overlap the grid would refuse is not used without a word:
    // the dialog that took a negative one then made the whole design one
    // tile that was never cut.
    replacedOverlaps.clear();
    for (double* overlap : {&tileOverlap.x, &tileOverlap.y}) {
        const double stored = *overlap;
        keepUsable(*overlap, overlap == &tileOverlap.x ? wxS("TileOverlapX") : wxS("TileOverlapY"), usableOverlap);
        if (!usableOverlap(stored))
            replacedOverlaps.push_back({stored, *overlap});
    }

    metricsType = normalizeMetricsType(metricsType);
    decimals = metricsDecimals(metricsType);

    if (!haveFile) {
        // Write the defaults with the chosen language: on a first start, and
        // when start-up had to move a broken file aside (otherwise this run's
        // settings could never be saved again).
        if ((firstStart || configReplaced) && defaultsLoaded) {
            store.set(wxS("Language"), language);
            makeFolder(userDataPath.empty() ? xml::getUserDir() : userDataPath);
            cConfigFile::save(store, path);
        }
        store.closeArchiveFile();
        store.closeArchive();
    }
    store.close();
    // At start-up the translations come after the settings: init tells.
    if (!translations.empty())
        tellReplacedOverlap();
}

void cTrelvic::tellReplacedOverlap()
{
    if (replacedOverlaps.empty())
        return;
    // Both axes mostly hold the same value (the dialog copies the x overlap
    // into y): one message, about the first.
    const ReplacedOverlap first = replacedOverlaps.front();
    replacedOverlaps.clear();
    const auto length = [this](double mm) {
        return wxString::Format("%.*f %s", decimals, convertToUnit(mm), getUnitString());
    };
    wxString text = _TR(kTextOverlapReplaced);
    text.Replace(wxS("%s"), length(first.stored), false);
    text.Replace(wxS("%s"), length(first.used), false);
    showMessage(text);
}

wxString cTrelvic::chooseLanguage() const
{
    const wxString locale = localeNameSet ? localeName
                            : wxGetLocale()  ? wxGetLocale()->GetCanonicalName()
                                             : wxString();
    if (locale.empty())
        return wxS("English");

    xml files;
    files.openArchive(getResourcePackagePath(), wxS("languages/*.xml"));
    wxString chosen;
    for (wxString entry = files.findNextArchiveFile(); !entry.empty(); entry = files.findNextArchiveFile()) {
        wxInputStream* in = files.openArchiveFile(entry);
        xml lang;
        if (in && lang.open(in) && lang.traverse(wxS("Language"), wxS(""), wxS(""))) {
            wxString name;
            wxString codes;
            lang.get(wxS("LanguageName"), name);
            lang.get(wxS("LangCode"), codes);
            if (!name.empty() && codes.Contains(locale))
                chosen = name;
        }
        lang.close();
        files.closeArchiveFile();
        if (!chosen.empty())
            break;
    }
    files.closeArchive();
    // No language file for this locale: English, the language every text has.
    return chosen.empty() ? wxString(wxS("English")) : chosen;
}

void cTrelvic::saveConfig()
{
    if (firstStart)
        return;
    const wxString path = getConfigPath();
    if (!wxFileName::FileExists(path))
        return; // deleted while running: nothing of the other owners' keys to keep
    xml store;
    if (!store.open(path) || !store.getXMLDocument() || !store.getXMLDocument()->GetRoot())
        return; // not readable: leave it for the next start-up's check
    store.traverse(wxS("Config"), wxS(""), wxS(""));
    store.set(wxS("FirstTime"), false);
    store.set(wxS("MetricsType"), metricsType);
    store.set(wxS("ResizeProportionally"), resizeProportionally);
    store.set(wxS("UseLockedScale"), useLockedScale);
    store.set(wxS("SegmSizeX"), segmSize.x);
    store.set(wxS("SegmSizeY"), segmSize.y);
    store.set(wxS("RollSizeX"), rollSize.x);
    store.set(wxS("RollSizeY"), rollSize.y);
    store.set(wxS("ScaleFactorX"), scaleFactor.x);
    store.set(wxS("ScaleFactorY"), scaleFactor.y);
    store.set(wxS("RecentPath"), recentPath);
    store.set(wxS("Language"), language);
    store.set(wxS("ImportFlag"), importFlag);
    store.set(wxS("LockedTilesize"), lockedTilesize);
    store.set(wxS("TileOverlapX"), tileOverlap.x);
    store.set(wxS("TileOverlapY"), tileOverlap.y);
    store.set(wxS("UseMountingFrame"), useMountingFrame);
    store.set(wxS("FitArea"), fitArea);
    cConfigFile::save(store, path);
    store.close();
}

wxString cTrelvic::getPluginDriver()
{
    wxString model;
    wxString manufacturer;
    {
        xml store;
        store.open(getConfigPath());
        store.getRoot();
        store.traverse(wxS("Config"), wxS(""), wxS(""));
        store.get(wxS("PlotterName"), model);
        store.get(wxS("Manufacturer"), manufacturer);
        store.close();
    }
    // The cache holds the name ("-" for none), then the cutter it was looked
    // up for, each after a line break: config.xml is read at each call, so
    // that a change of cutter in the session is followed at once (a save
    // writes the new plug-in's attribute sets, an open reads them).
    const wxString cutter = wxS("\n") + manufacturer + wxS("\n") + model;
    if (pluginDriver.EndsWith(cutter) && pluginDriver.length() > cutter.length())
        return pluginDriver.Left(pluginDriver.length() - cutter.length());
    DriverNames names;
    if (driverLookup && !manufacturer.empty())
        names = driverLookup(manufacturer, model);
    special = names.special;
    pluginDriver = (names.pluginDriver.empty() ? wxString(wxS("-")) : names.pluginDriver) + cutter;
    return names.pluginDriver;
}

namespace {
// A distance of config.xml in millimetres; read at each use, so a number no
// distance can be (negative, beyond the largest length) counts as none.
double readConfigDistance(const wxString& path, const wxString& key)
{
    double value = 0.0;
    xml store;
    store.open(path);
    store.traverse(wxS("Config"), wxS(""), wxS(""));
    store.get(key, &value);
    store.close();
    return value >= 0.0 && value <= kLargestLength ? value : 0.0;
}
} // namespace

double cTrelvic::getMaxWeedFrameDistance() const
{
    return readConfigDistance(getConfigPath(), wxS("MaxWeedFrameDistance"));
}

double cTrelvic::getMountingFrameDistance() const
{
    return readConfigDistance(getConfigPath(), wxS("MountingFrameDistance"));
}

void cTrelvic::addRecentFile()
{
    // The sibling drawing program's transfer files are not designs the user
    // opened; judge by the extension, not by ".vec" anywhere in the path.
    if (fileName.empty() || wxFileName(fileName).GetExt().Lower() == wxS("vec"))
        return;
    if (!frameAlive() || !frameWindow->window->IsShown())
        return;

    const wxString path = getConfigPath();
    xml store;
    if (!store.open(path) || !store.getXMLDocument() || !store.getXMLDocument()->GetRoot())
        return;
    store.traverse(wxS("Config"), wxS(""), wxS(""));
    wxString entries[5];
    for (int i = 0; i < 5; ++i)
        store.get(kRecentKeys[i], entries[i]);
    for (const wxString& e : entries)
        if (e == fileName)
            return;
    for (int i = 4; i > 0; --i)
        entries[i] = entries[i - 1];
    entries[0] = fileName;
    for (int i = 0; i < 5; ++i)
        store.set(kRecentKeys[i], entries[i]);
    cConfigFile::save(store, path);
    store.close();

    if (frameAlive() && frameWindow->window->IsShown())
        frameLink->createMenuBar();
}

// --- Texts, help, units, resources -------------------------------------------

wxString cTrelvic::_TR(long id) const
{
    if (translations.empty()) {
        // Nothing loaded yet (or shut down): only the early messages have a text.
        const wxString early = englishFallbackText(id);
        if (!early.empty())
            return early;
    }
    if (static_cast<unsigned long>(id) >= translations.size())
        return wxS("-");
    return translations[static_cast<size_t>(id)];
}

wxString cTrelvic::getResourcePackagePath()
{
    return xml::getResDir() + wxFileName::GetPathSeparator() + wxS("res.pkg");
}

bool cTrelvic::loadTranslationsOf(const wxString& name)
{
    if (!xml::isLanguageName(name))
        return false;
    const auto in = openPackageEntry(wxS("languages/") + name + wxS(".xml"));
    if (!in)
        return false;
    if (!readTranslations(*in, translations))
        wxLogWarning("The translation file of \"%s\" cannot be read; texts show as \"-\".", name);
    return true;
}

void cTrelvic::loadTranslations()
{
    // The name comes from config.xml and becomes part of package entry names
    // (translations, help): one that could lead elsewhere is refused, as the
    // dialogs' helper does, and the user is told once. No name at all (a
    // settings file without the key) is English without a word.
    if (!language.empty() && !xml::isLanguageName(language)) {
        const wxString refused = language;
        language = wxS("English");
        wxLogWarning("The language \"%s\" of the settings is no language name; English is used.", refused);
        if (loadTranslationsOf(language) && !languageRefusalTold) {
            languageRefusalTold = true;
            wxString text = _TR(kTextLanguageRefused);
            text.Replace(wxS("%s"), refused);
            showMessage(text);
        }
        return;
    }
    if (loadTranslationsOf(language))
        return;
    language = wxS("English");
    if (!loadTranslationsOf(language))
        translations.assign(1, wxString());
}

void cTrelvic::loadTranslations(const wxString& name)
{
    if (!loadTranslationsOf(name))
        translations.assign(1, wxString());
}

void cTrelvic::initHelp(wxWindow* parent)
{
    helpController.reset();
    helpController = std::make_unique<HelpViewer>(wxHF_DEFAULT_STYLE | wxHF_OPEN_FILES, parent);
    // No cache files; window settings are not kept (the toolkit's default
    // configuration file would be ~/.Trelvic2, the classic data folder).
    helpController->SetTempDir(wxEmptyString);
    // The book is read when it is first shown: reading it walks res.pkg and
    // the book's own zip through the toolkit's file system, which the start
    // need not wait for.
    helpBookAdded = false;
}

void cTrelvic::showHelp(const wxString& topic)
{
    if (helpSink) {
        helpSink(topic);
        return;
    }
    if (!helpController)
        return;
    if (!helpBookAdded) {
        helpBookAdded = true;
        wxLogNull quiet; // a missing book is an expected outcome: English is next
        if (!xml::isLanguageName(language)
            || !helpController->AddBook(packageEntry(wxS("help/") + language + wxS("_mac.htb")), false))
            helpController->AddBook(packageEntry(wxS("help/English_mac.htb")), false);
    }
    if (topic.empty())
        helpController->DisplayContents();
    else
        helpController->Display(topic);
}

void cTrelvic::openBrowser(const wxString& url)
{
    if (browserSink && !url.empty()) {
        browserSink(url);
        return;
    }
    if (!url.empty())
        wxLaunchDefaultBrowser(url, 0);
}

void cTrelvic::openFileWithDefaultApp(const wxString& file)
{
    if (file.empty() || !wxTheMimeTypesManager)
        return;
    const wxString ext = wxFileName(file).GetExt();
    if (ext.empty())
        return;
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(ext));
    if (!type)
        return;
    const wxString command = type->GetOpenCommand(file);
    if (!command.empty())
        wxExecute(command, wxEXEC_ASYNC);
}

void cTrelvic::setMetricsType(int type)
{
    metricsType = type;
    decimals = metricsDecimals(type);
}

wxBitmap cTrelvic::getBitmapResource(const wxString& folder, const wxString& name) const
{
    wxString entry = wxS("gfx/");
    if (!folder.empty())
        entry += folder + wxS("/");
    entry += name;
    const auto in = openPackageEntry(entry);
    if (!in)
        return wxNullBitmap;
    wxLogNull quiet; // not a PNG: the null bitmap says so
    wxImage image(*in, wxBITMAP_TYPE_PNG);
    if (!image.IsOk())
        return wxNullBitmap;
    return wxBitmap(image);
}

// --- Diagnostics ---------------------------------------------------------------

void cTrelvic::debugShowAllObjects() const
{
    const wxString rule(wxS('-'), 35);
    for (const cPath& p : imagePaths) {
        wxLogMessage("%s", rule);
        wxLogMessage("Path: %llu", static_cast<unsigned long long>(p.getID()));
        wxLogMessage("%s", rule);
        wxLogMessage("Path ptr: %p", static_cast<const void*>(&p));
        wxLogMessage("Status: %llu", static_cast<unsigned long long>(p.getStatus()));
        wxLogMessage("Range: X:%f-%f , Y: %f-%f", p.getRange().min.x, p.getRange().max.x, p.getRange().min.y,
                     p.getRange().max.y);
        wxLogMessage("Grouplevel: %ld", static_cast<long>(p.getGroupLevel()));
        wxLogMessage("CombineLevel: %ld", static_cast<long>(p.getCombineLevel()));
        wxLogMessage("-Nodes-+");
        for (const cNode& n : p.getNodes()) {
            wxLogMessage("       Status: %llu", static_cast<unsigned long long>(n.getStatus()));
            wxLogMessage("       Point: %0.2f,%0.2f", n.getPoint().x, n.getPoint().y);
            wxLogMessage("     <-+");
        }
    }
}

void tellSizeRefused(const cTrelvic& doc)
{
    constexpr long kTextSizeRefused = 783;
    wxString text = doc._TR(kTextSizeRefused);
    text.Replace(wxS("%s"),
                 wxString::Format("%.*f %s", doc.getDecimals(), doc.convertToUnit(kLargestLength),
                                  doc.getUnitString()),
                 false);
    doc.notifyUser(text);
}

} // namespace trv

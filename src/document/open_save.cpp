// Opening, importing and saving designs: the open dialog and its filter, the
// dispatch of a file to its reader by extension, the old ".tv" format's size
// line, the import command (transfer file, newest file of the Import
// folder), the preparation after every load, and the save dialog.

#include "document/trelvic.h"

#include "document/document_canvas.h"
#include "document/document_frame.h"
#include "document/inner_paths.h"
#include "document/selection.h"
#include "model/tiles.h"
#include "model/weedlines.h"

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/textfile.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace trv {

int cTrelvic::openFilterIndex = 0;

namespace {

const wxString kTransferFileName = wxS("tvtransfer.vec");

bool endsWithAny(const wxString& lower, std::initializer_list<const char*> endings)
{
    for (const char* e : endings)
        if (lower.EndsWith(e))
            return true;
    return false;
}

std::filesystem::path toPath(const wxString& s)
{
    return std::filesystem::path(s.utf8_string());
}

// Whether one of a file dialog filter's patterns ("label|*.a;*.b|...")
// matches the bare file name. Case counts, as in the toolkit's chooser.
bool filterListsName(const wxString& filter, const wxString& name)
{
    const wxArrayString parts = wxSplit(filter, '|', '\0');
    for (std::size_t i = 1; i < parts.size(); i += 2)
        for (wxString pattern : wxSplit(parts[i], ';', '\0'))
            if (wxMatchWild(pattern.Trim(true).Trim(false), name, false))
                return true;
    return false;
}

} // namespace

wxString cTrelvic::getOpenFilter()
{
    return wxString(wxS("All supported formats | *.tv;*.TV;*.tv;*.tvpro2;*.eps;*.ps;*.epsf;*.epi;*.epsi;*.ai;*.plt;*.hpgl;"
               "*.dmpl;*.dmp;*.rtf;*.txt;*.dxf;*.pdf;*.vec"))
           + wxS(";*.svg;*.svgz") + wxS("|Trelvic (.tv)|*.tv;*.TV;*.tv") + wxS("|Trelvic Pro 2(.tvpro2)|*.tvpro2")
           + wxS("|AI - Adobe Illustrator (.ai)|*.ai")
           + wxS("|EPS - Encapsulated postscript (.eps)|*.eps;*.ps;*.epsf;*.epi;*.epsi")
           + wxS("|PS - Postscript (.ps)|*.ps") + wxS("|PDF - Portable document format (.pdf)|*.pdf")
           + wxS("|SVG - Scalable Vector Graphics (.svg)|*.svg;*.svgz")
           + wxS("|HPGL (.plt)|*.plt;*.hpgl;*.dmpl;*.dmp");
}

wxString cTrelvic::openFileDialog(const wxString&, const wxString& filter, long)
{
    const wxString start = constantOpenFilePath.length() < 2 ? recentPath : constantOpenFilePath;
    wxWindow* parent = frameAlive() ? frameLink->getWindow() : nullptr;
    // The toolkit takes the folder and the file's bare name apart: a path
    // given as the name is refused with an assertion on every open.
    const wxFileName startName = wxFileName::DirExists(start) ? wxFileName::DirName(start) : wxFileName(start);
    // A file the filter does not show (a plot named .hp, typed in by hand)
    // is not chosen beforehand: the toolkit's chooser would drop its filter
    // to show it, and the filter asked for below would be none of the list.
    const wxString startFile = filterListsName(filter, startName.GetFullName()) ? startName.GetFullName() : wxString();
    wxFileDialog dialog(parent, wxString(), startName.GetPath(), startFile, filter, wxFD_OPEN);
    dialog.SetFilterIndex(openFilterIndex);
    wxString result;
    if (dialog.ShowModal() == wxID_OK) {
        openFilterIndex = dialog.GetFilterIndex();
        result = dialog.GetPath();
        recentPath = result;
        // The design's name, the title and the recent files change only
        // once the file has been read (openFile): a file that does not
        // open leaves them naming the design still on screen.
    }
    return result;
}

void cTrelvic::tellOpenFailed(const wxString& path) const
{
    showMessage(_TR(TEXT_OPEN_FAILED) + wxS("\n") + path);
}

bool cTrelvic::openFile(const wxString& path, bool showProgress)
{
    wxFileName name(path);
    name.MakeAbsolute();
    const wxString full = name.GetFullPath();
    if (!wxFileName::FileExists(full))
        return false;

    DocumentCanvas* canvas = (!sketchMode && frameAlive()) ? frameLink->getCanvas() : nullptr;
    if (canvas)
        canvas->enableRefresh(false);
    const wxString previousFile = fileName;
    const bool previousIncomplete = designIncomplete;
    const unsigned previousDesign = getDesignGeneration();
    fileName = full;
    designIncomplete = false;
    openNotice = 0;

    // Every reader is given the path as passed; only the extension test
    // ignores case.
    const wxString lower = path.Lower();
    DesignReaders* readers = designReaders.get();
    bool ok = false;
    if (lower.EndsWith(".tvpro2")) {
        ok = readDocument(path); // runs finishImport itself
    } else if (!readers) {
        tellOpenFailed(path); // no importers in this program
    } else if (lower.EndsWith(".tv")) {
        ok = readers->readPostScript(*this, path, showProgress) && finishImport(false);
        if (ok) {
            applySizeLine(path);
            updateImageRange(true);
            // finishImport showed the size as read; the side panel shows
            // the size that is cut.
            if (frameAlive()) {
                frameLink->refreshSizePanel();
                frameLink->refreshTilePanel();
                frameLink->refreshLayout();
            }
        }
    } else if (endsWithAny(lower, {".dmpl", ".plt", ".hpgl", ".dmp"})) {
        ok = readers->readPlotFile(*this, path, 40.0) && finishImport(false);
        if (ok)
            updateImageRange(true);
    } else if (lower.EndsWith(".vec")) {
        ok = readers->readTransfer(*this, path) == 1; // runs finishImport itself
        if (ok)
            updateImageRange(true);
    } else if (endsWithAny(lower, {".svg", ".svgz"})) {
        ok = readers->readSvg(*this, path) == 1 && finishImport(false);
        if (ok)
            updateCombinedPaths();
    } else {
        ok = readers->readPostScript(*this, path, showProgress) && finishImport(false);
    }

    if (!ok) {
        // The failed file is not the design shown; the readers have told
        // the user why.
        fileName = previousFile;
        designIncomplete = previousIncomplete;
        if (canvas && frameAlive())
            canvas->enableRefresh(true);
    } else if (openNotice != 0) {
        showMessage(_TR(openNotice) + wxS("\n") + full);
    }
    openNotice = 0;
    if (getDesignGeneration() != previousDesign && frameAlive())
        frameLink->designReplaced();
    return ok;
}

void cTrelvic::applySizeLine(const wxString& path)
{
    wxLogNull quiet; // a file that is not text has no size line
    wxTextFile text;
    if (!text.Open(path))
        return;
    for (wxString line = text.GetFirstLine(); !text.Eof(); line = text.GetNextLine()) {
        if (!line.Contains(wxS("bildsize:")))
            continue;
        const wxString value = line.AfterFirst(':').BeforeFirst(':');
        double width = 0.0;
        double height = 0.0;
        // Sizes that do not read leave the imported size.
        if (value.BeforeFirst(',').Strip(wxString::both).ToCDouble(&width)
            && value.AfterFirst(',').BeforeFirst(',').Strip(wxString::both).ToCDouble(&height))
            setImageDimensions(width, height);
        return;
    }
}

wxString cTrelvic::getTransferFilePath()
{
    return wxStandardPaths::Get().GetDocumentsDir() + wxFileName::GetPathSeparator() + kTransferFileName;
}

bool cTrelvic::importDesign()
{
    const bool ctrl = wxGetKeyState(WXK_CONTROL) || wxGetKeyState(WXK_RAW_CONTROL);
    return importDesign(ctrl, wxGetKeyState(WXK_SHIFT));
}

bool cTrelvic::importDesign(bool ctrlHeld, bool shiftHeld)
{
    const wxString sep = wxFileName::GetPathSeparator();
    if (ctrlHeld) {
        // The design goes to the drawing program instead (the main frame's
        // command); nothing is opened.
        if (frameAlive())
            frameLink->sendToSketch();
        return false;
    }
    if (shiftHeld) {
        const wxString saved = constantOpenFilePath;
        if (constantOpenFilePath.empty())
            constantOpenFilePath = userDataPath + sep + wxS("Import") + sep;
        const wxString chosen = openFileDialog(wxString(), getOpenFilter(), 0);
        if (!chosen.empty())
            openFile(chosen, true);
        constantOpenFilePath = saved;
        return true;
    }

    const wxString transfer = getTransferFilePath();
    if (wxFileName::FileExists(transfer)) {
        if (openFile(transfer, true)) {
            wxLogNull quiet;
            wxRemoveFile(transfer);
            return true;
        }
        // A transfer file that does not read would stand in the way of
        // every later import: it is kept aside, never deleted.
        const wxString aside = transfer + wxS(".bad");
        std::error_code ec;
        std::filesystem::rename(toPath(transfer), toPath(aside), ec);
        if (ec) {
            wxLogError("The transfer file %s cannot be renamed to %s: %s", transfer, aside,
                       wxString::FromUTF8(ec.message()));
            return true;
        }
        showMessage(_TR(TEXT_TRANSFER_KEPT_ASIDE) + wxS("\n") + aside);
        return true;
    }

    wxString folder = userDataPath + sep + wxS("Import");
    if (importFlag & IMPORT_NEWEST_FROM_OPEN_FOLDER)
        folder = constantOpenFilePath;
    const wxString name = findNewestImportFile(folder);
    if (!name.empty())
        openFile(folder + sep + name, true);
    if (name.length() <= 2)
        showMessage(_TR(TEXT_NO_IMPORT_FILE));
    return true;
}

wxString cTrelvic::findNewestImportFile(const wxString& folder)
{
    wxLogNull quiet; // a missing folder holds no design
    if (folder.empty() || !wxDir::Exists(folder))
        return wxString();
    wxDir dir(folder);
    if (!dir.IsOpened())
        return wxString();
    const wxString sep = wxFileName::GetPathSeparator();
    wxString best;
    time_t bestTime = 0;
    bool first = true;
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&entry)) {
        const wxFileName file(folder + sep + entry);
        if (!file.IsOk() || !file.FileExists()) {
            if (first)
                return wxString();
            continue;
        }
        const time_t modified = file.GetModificationTime().GetTicks();
        if (first || modified > bestTime) {
            best = entry;
            bestTime = modified;
        }
        first = false;
    }
    return best;
}

// --- After loading -----------------------------------------------------------------

bool cTrelvic::finishImport(bool keepStored, bool savedDocument)
{
    if (!hasPaths())
        return false;

    if (sketchMode) {
        createColorList();
        markCombinedPaths();
        imageRange = calculatePathsRange(imagePaths, false);
        updateImageRange(true);
        return true;
    }

    DocumentCanvas* canvas = frameAlive() ? frameLink->getCanvas() : nullptr;
    if (canvas)
        canvas->enableRefresh(true);
    if (frameAlive())
        frameLink->setFreeTiles(false);

    partialColors = false;
    positionMode = false;
    if (!useLockedScale)
        scaleFactor = tvPoint(100.0, 100.0);
    rotation = 0.0;
    savedRotation = 0.0;
    if (!keepStored)
        createColorList();
    for (cPath& p : imagePaths)
        p.setDirection(false);

    // The layer first: finding it may create it, which measures the image.
    const UInt256 used = selection ? getCurrentLayer()->getRegmark() : UInt256();
    const auto measureAll = [this, &used] {
        tvRange r = calculatePathsRange(imagePaths, false);
        for (const cPath& p : signModules)
            if (!p.getNodes().empty())
                extendRange(r, getPathRange(p));
        if (selection) {
            std::size_t index = 0;
            for (const cPath& mark : selection->getRegmarks()) {
                if (isRegmarkBitSet(used, index++) && !mark.getNodes().empty())
                    extendRange(r, getPathRange(mark));
            }
        }
        return r;
    };
    // Measured unmirrored, as updateImageRange measures: a saved document's
    // layer comes mirrored, and its mirror would act about the stored
    // range, which put the frame of a reopened document elsewhere.
    const LayerIterator measured = getCurrentLayer();
    const bool mirrored = measured->getMirror();
    measured->setMirror(false);
    imageRange = measureAll();
    // The frame is the outlines' extent, the size the sign is cut at: with
    // the ranges' margin the sign-size dialog and the scale by measurement
    // read a design 0.02 mm larger than it is, and scaled it by that.
    skipMargin = true;
    frameRange = measureAll();
    skipMargin = false;
    importFrameRange = frameRange;
    measured->setMirror(mirrored);

    markCombinedPaths();
    getCurrentLayer();
    updateImageRange(!keepStored);
    // The locked scale and the turn and mirror after loading are for
    // designs from other programs: a saved document holds its own scale,
    // rotations and mirrors (and weed lines and tiles placed for them).
    if (useLockedScale && !savedDocument)
        applyScaleFactor();
    if (canvas && frameAlive())
        canvas->zoomToFit();

    if ((importFlag & IMPORT_WIREFRAME) && frameAlive())
        frameLink->enableShowWireframe(true);
    if ((importFlag & IMPORT_ROTATE_90) && !savedDocument)
        rotateDesign90();
    if ((importFlag & IMPORT_MIRROR) && !savedDocument)
        toggleMirror();

    addRecentFile();
    if (!signModules.empty())
        setFitArea(false);
    if (frameAlive()) {
        frameLink->refreshSizeFields();
        frameLink->refreshSizePanel();
    }
    applyLayerRotation(false);
    resetToolMode();
    if (frameAlive()) {
        frameLink->selectCommonTools();
        frameLink->refreshColorToolBar();
        frameLink->refreshTilePanel();
        frameLink->refreshCutterPanel();
        frameLink->updateTitle();
        if (frameLink->getCanvas())
            frameLink->resetOverlay();
        frameLink->refreshLayout();
        frameLink->loadInlineHelpPage(wxS("index.htm"));
        frameLink->rebuildObjectManager();
    }

    // One layer per colour, and the inner paths of each colour among the
    // paths of that colour alone.
    //
    // A new layer is measured as getCurrentLayer measures it (updateImageRange
    // with tiles), but from the paths' ranges found once: nothing in this
    // loop changes the transform, and every new layer is measured unmirrored.
    // A full measure per colour was most of the time of opening a design of
    // many colours.
    std::vector<tvRange> ranges;
    std::array<double, 9> rangesMatrix{};
    tvRange allPaths;        // the range of every path with nodes
    bool allPathsFirst = true;
    bool allMeasured = false;
    auto measure = [&](_layer& layer) {
        const std::array<double, 9> m = currentMatrix(true, !skipScale);
        if (ranges.empty() || m != rangesMatrix) {
            ranges.clear();
            ranges.reserve(imagePaths.size());
            for (const cPath& p : imagePaths)
                ranges.push_back(p.getNodes().empty() ? tvRange() : getPathRange(p));
            rangesMatrix = m;
            allMeasured = false;
        }
        const bool activeOnly = layer.getFitArea();
        tvRange r;
        bool first = true;
        if (!activeOnly && allMeasured) {
            // Every path counts, whatever is active.
            r = allPaths;
            first = allPathsFirst;
        } else {
            auto isActive = activePathTest();
            std::size_t i = 0;
            for (cPath& p : imagePaths) {
                const tvRange& pr = ranges[i++];
                if (isActive(p))
                    p.getStatus() |= PathActive;
                else
                    p.getStatus() &= ~static_cast<std::uint64_t>(PathActive);
                if (p.getNodes().empty())
                    continue;
                const std::uint64_t s = p.getStatus();
                if (activeOnly && (!(s & PathActive) || (s & (PathAuxiliary | PathPrintedRegmark))))
                    continue;
                if (first) {
                    r = pr;
                    first = false;
                } else {
                    extendRange(r, pr);
                }
            }
            if (!activeOnly) {
                allPaths = r;
                allPathsFirst = first;
                allMeasured = true;
            }
        }
        for (const cPath& module : signModules)
            if (!module.getNodes().empty())
                extendRange(r, getPathRange(module));
        if (selection) {
            std::size_t index = 0;
            for (const cPath& mark : selection->getRegmarks())
                if (isRegmarkBitSet(layer.getRegmark(), index++) && !mark.getNodes().empty())
                    extendRange(r, getPathRange(mark));
        }
        return r;
    };

    // The paths of each colour (fill or stroke equal to its value, all six
    // fields), with their places, found in one walk.
    std::vector<std::vector<std::pair<cPath*, int>>> members(colorList.size());
    {
        std::map<std::array<std::int64_t, 6>, std::vector<std::size_t>> byValue;
        auto key = [](const CMYK_color& v) {
            return std::array<std::int64_t, 6>{v.set ? 1 : 0, v.contour ? 1 : 0, v.c, v.m, v.y, v.k};
        };
        std::size_t n = 0;
        for (const _color& c : colorList)
            byValue[key(c.getCMYK())].push_back(n++);
        int index = 0;
        for (cPath& p : imagePaths) {
            const auto fill = byValue.find(key(p.getFill()));
            if (fill != byValue.end())
                for (std::size_t c : fill->second)
                    members[c].emplace_back(&p, index);
            const auto stroke = byValue.find(key(p.getStroke()));
            if (stroke != byValue.end() && stroke != fill)
                for (std::size_t c : stroke->second)
                    members[c].emplace_back(&p, index);
            ++index;
        }
    }
    std::size_t colourIndex = 0;
    for (_color& c : colorList) {
        for (_color& other : colorList)
            other.setActive(false);
        c.setActive(true);
        const UInt256 mask = c.getID();
        if (std::none_of(layers.begin(), layers.end(), [&](const _layer& l) { return l.getID() == mask; })) {
            // getCurrentLayer's creation of the layer, with its update.
            getLayer(mask);
            activateLayerColors(mask);
            _layer& layer = *getCurrentLayer();
            const bool mirrored = layer.getMirror();
            layer.setMirror(false);
            imageRange = measure(layer);
            layer.setMirror(mirrored);
            frameRange = tvRange(transformPoint(importFrameRange.min, false, false),
                                 transformPoint(importFrameRange.max, false, false));
            getCurrentLayer()->getTiles()->calculateTiles();
            setSignModuleTiles();
            imageRange = normalizeRange(imageRange);
            if (frameAlive())
                if (DocumentCanvas* view = frameLink->getCanvas())
                    view->fitScale(false);
        }
        // The colour's paths alone are active while their inner paths are
        // found; every path is made active again below.
        markInnerAmong(members[colourIndex++]);
    }
    for (cPath& p : imagePaths)
        p.getStatus() |= PathActive;
    for (_color& c : colorList)
        c.setActive(true);
    applyLayerRotation(false);
    return true;
}

void cTrelvic::rotateDesign90()
{
    if (imagePaths.empty())
        return;
    cancelSelection();
    const LayerIterator layer = getCurrentLayer();
    const double angle = layer->getRotation() + 90.0;
    swapImageScale();
    setRotation(true, angle, tvPoint(0.0, 0.0));
    // Weed lines and drawn tiles were placed for the old orientation.
    if (cWeedlines* weed = layer->getWeedlines())
        weed->clear();
    if (cTiles* tiles = layer->getTiles())
        tiles->getFreeTiles().clear();
    updateImageRange(true);
    if (frameAlive()) {
        frameLink->refreshSizeFields();
        frameLink->refreshSizePanel();
        frameLink->refreshLayout();
    }
}

// --- Saving ------------------------------------------------------------------------

bool cTrelvic::saveDocumentAs()
{
    const wxString start = constantSaveFilePath.length() >= 2 ? constantSaveFilePath : recentPath;
    const wxString folder = wxFileName(start).GetPath(wxPATH_GET_VOLUME);
    // Open finds a native document by its extension alone.
    const wxString path = chooseSaveFile(folder, wxS("Trelvic (*.tvpro2) |*.tvpro2"), true);
    return !path.empty() && saveDocument(path);
}

wxString cTrelvic::chooseSaveFile(const wxString& folder, const wxString& filter, bool ownExtensionOnly)
{
    wxString startFolder = folder;
    wxString startName;
    int filterIndex = 0;
    for (;;) {
        wxWindow* parent = frameAlive() ? frameLink->getWindow() : nullptr;
        wxFileDialog dialog(parent, wxString(), startFolder, startName, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        dialog.SetFilterIndex(filterIndex);
        if (dialog.ShowModal() != wxID_OK)
            return wxString();
        const wxString typed = dialog.GetPath();
        filterIndex = dialog.GetFilterIndex();
        const wxString path = withSaveExtension(typed, filter, filterIndex, ownExtensionOnly);
        if (path == typed || !(wxFileName::FileExists(path) || wxFileName::DirExists(path))
            || askQuestion(wxString::Format(_TR(TEXT_REPLACE_FILE), path), _TR(TEXT_SAVE_AS)))
            return path;
        const wxFileName shown(path);
        startFolder = shown.GetPath();
        startName = shown.GetFullName();
    }
}

wxString cTrelvic::withSaveExtension(const wxString& path, const wxString& filter, int filterIndex,
                                     bool ownExtensionOnly)
{
    const wxArrayString parts = wxSplit(filter, '|', '\0');
    const std::size_t entry = 2 * static_cast<std::size_t>(std::max(filterIndex, 0)) + 1;
    if (entry >= parts.size())
        return path;
    wxArrayString patterns = wxSplit(parts[entry], ';', '\0');
    for (wxString& p : patterns)
        p.Trim(true).Trim(false);
    if (patterns.empty() || !patterns[0].StartsWith(wxS("*.")) || patterns[0].length() < 3)
        return path;
    const wxString wanted = patterns[0].Mid(2); // the extension, without its dot

    wxFileName name(path);
    const wxString full = name.GetFullName();
    if (full.empty())
        return path; // a folder: the chooser never gives one
    for (const wxString& p : patterns)
        if (wxMatchWild(p, full, false))
            return path;
    if (name.HasExt() && !name.GetExt().empty()) {
        if (name.GetExt().IsSameAs(wanted, false)) {
            name.SetExt(wanted);
            return name.GetFullPath();
        }
        if (!ownExtensionOnly)
            return path;
    }
    // "sign." gets its extension after the dot it has.
    return path + (path.EndsWith(wxS(".")) ? wanted : wxS(".") + wanted);
}

bool cTrelvic::saveDocument(const wxString& path)
{
    wxString why;
    if (writeDocument(path, &why))
        return true;
    showMessage(_TR(TEXT_SAVE_FAILED) + wxS("\n") + path + wxS("\n\n") + why);
    return false;
}

} // namespace trv

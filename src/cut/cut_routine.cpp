// trv::cCut::doCut: one pass over the job's tiles. Chooses the pages of the
// run (the layer's grid, colour, object or free tiles, each copy a page of
// its own), sends the prologue, orders the paths, then cuts tile after tile:
// side by side across the roll where they fit ("stacks"), in steps where
// step-by-step cutting is on, with a simulated slow feed before a row when
// asked and a feed after each row. A direct run ends with the end moves, the
// closing of the port and the hand-over to the spooler program.
#include "cut/cut.h"

#include "cut/job_frame.h"
#include "cut/view_flags.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "device/spooler.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "document/length_text.h"
#include "document/media_reach.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/tile_outline.h"
#include "model/tiles.h"

#include <wx/filename.h>

#include <algorithm>
#include <array>
#include <set>
#include <cmath>
#include <vector>

namespace trv {

namespace {

constexpr long kTextPortError = 33;
constexpr long kTextJobKept = 645;
constexpr long kTextNoTileFits = 1192;       // every tile larger than the segment
constexpr long kTextNoTileSwitchedOn = 1193; // every tile switched off
constexpr long kTextTooManyColours = 1209;   // cut by colour with more colours than tiles
constexpr long kTextNothingToCut = 1201;     // no tile takes a path
constexpr long kTextMoveOffMedia = 1217;     // a move beyond the media

constexpr double kTolerance = 0.001;

bool near(double a, double b)
{
    const double d = a - b;
    return d > -kTolerance && d < kTolerance;
}

void grow(tvRange& r, double d)
{
    r.min.x -= d;
    r.min.y -= d;
    r.max.x += d;
    r.max.y += d;
}

// A range measured with a path's margin, less it: where the path's
// outline reaches.
tvRange outlineOf(const tvRange& r, const cPath& p)
{
    tvRange o = r;
    grow(o, p.isStatus(PathTightRange) ? 0.0 : -kPathRangeMargin);
    return o;
}

} // namespace

// --- the tiles of a run --------------------------------------------------------------

void cCut::collectPaths()
{
    m_paths.clear();
    if (!m_doc)
        return;
    std::size_t item = 0;
    for (const cPath& p : m_doc->getImagePaths()) {
        if (cancelledAt(item++))
            return;
        if (!p.isStatus(PathPrintedRegmark))
            m_paths.push_back(p);
    }
}

std::size_t cCut::countColorTiles() const
{
    if (!m_doc)
        return 0;
    // The colours the active paths have, found once: a design of many
    // colours and paths is not walked once per colour.
    std::set<std::array<std::int64_t, 6>> used;
    const auto key = [](const CMYK_color& c) {
        return std::array<std::int64_t, 6>{c.set, c.contour, c.c, c.m, c.y, c.k};
    };
    for (const cPath& p : m_doc->getImagePaths()) {
        if (!p.isStatus(PathActive))
            continue;
        used.insert(key(p.getFill()));
        used.insert(key(p.getStroke()));
    }
    std::size_t n = 0;
    for (const _color& color : m_doc->getColorList())
        if (color.isActive() && used.count(key(color.getCMYK())))
            ++n;
    return n;
}

void cCut::createColorTiles()
{
    m_colorIndices.assign(cTiles::kCapacity - 1, 0);
    if (!m_doc || !m_tileSet || !m_tileRanges || !m_tileStates)
        return;
    long count = 0;
    int c = 0;
    std::size_t item = 0;
    m_specialOutlines.clear();
    for (auto color = m_doc->getColorList().begin(); color != m_doc->getColorList().end(); ++color, ++c) {
        // One tile per colour, up to the grid's own limit (a run with more
        // colours is refused before anything is sent: checkTilesToCut).
        if (count >= cTiles::kCapacity - 1)
            break;
        if (!color->isActive())
            continue;
        const CMYK_color cmyk = color->getCMYK();
        bool found = false;
        tvRange united;
        tvRange outlines;
        for (const cPath& p : m_doc->getImagePaths()) {
            if (cancelledAt(item++))
                return; // the grid is restored at the end of the run
            if (!p.isStatus(PathActive) || !p.hasColor(cmyk))
                continue;
            const tvRange r = m_doc->getPathRange(p);
            if (found) {
                cTrelvic::extendRange(united, r);
                cTrelvic::extendRange(outlines, outlineOf(r, p));
            } else {
                united = r;
                outlines = outlineOf(r, p);
            }
            found = true;
        }
        if (!found)
            continue;
        m_tileStates[count] = 0;
        m_tileRanges[count] = united;
        m_specialOutlines.push_back(outlines);
        setColorIndex(count, c);
        ++count;
    }
    m_tileSet->setTileCount(count);
}

std::int64_t cCut::countMarkedPaths() const
{
    std::int64_t n = 0;
    for (const cPath& p : m_paths) {
        if (p.isStatus(PathActive) && p.isStatus(PathSelected))
            ++n;
    }
    return n;
}

// The range of an object as the job cuts it: after the document's
// transformation, or as the path stands when the job's transformation is off
// (then the layer's rotation, mirror and scale do not move the path, and must
// not move its tile away from it). Whatever decides which paths an object
// tile holds measures them here, in the same space as the tile itself: a
// range taken back into document coordinates carries the image's margin
// divided by the design's scale, and a path's own range (with a margin of its
// own) never fits into the tile of a design enlarged beyond it.
tvRange cCut::objectRangeOf(const cPath& path) const
{
    return m_useMatrix && m_doc ? m_doc->getPathRange(path) : path.getRange();
}

bool cCut::liesInObject(const cPath& path, const tvRange& object) const
{
    if (m_useMatrix && m_doc && !path.getNodes().empty()) {
        // A path whose box, transformed, stays clear of the object cannot
        // lie in it: most paths of a design with many objects are sorted
        // out without measuring their nodes.
        const tvRange cover = cTrelvic::transformedCover(m_doc->transformMatrix(true, true), path.getRange());
        if (!cTrelvic::rangesOverlap(cover, object))
            return false;
    }
    return cTrelvic::containsRange(object, objectRangeOf(path));
}

bool cCut::selectsSomeObjects(const tvList<cPath>& paths)
{
    bool selected = false, unselected = false;
    for (const cPath& p : paths) {
        if (!p.isStatus(PathActive) || p.isStatus(PathPrintedRegmark))
            continue;
        (p.isStatus(PathSelected) ? selected : unselected) = true;
        if (selected && unselected)
            return true;
    }
    return false;
}

bool cCut::cutsObjectTiles(const tvList<cPath>& paths) const
{
    return m_pathsGiven ? countMarkedPaths() != 0 : selectsSomeObjects(paths);
}

void cCut::createObjectTiles()
{
    if (!m_doc || !m_tileSet || !m_tileRanges || !m_tileStates)
        return;
    auto marked = [](const cPath& p) { return p.isStatus(PathActive) && p.isStatus(PathSelected); };
    // Each selected object measured once, as its tile and the tile output
    // measure it.
    std::vector<std::pair<tvList<cPath>::iterator, tvRange>> objects;
    std::size_t item = 0;
    for (auto p = m_paths.begin(); p != m_paths.end(); ++p) {
        if (cancelledAt(item++))
            return; // the grid is restored at the end of the run
        if (marked(*p))
            objects.emplace_back(p, objectRangeOf(*p));
    }
    // An object lying inside another selected object is cut in that
    // object's tile, so it lies inside by the test the tile output makes:
    // within the other's range. Of two objects with the same range the
    // first keeps its tile.
    for (std::size_t o = 0; o < objects.size(); ++o) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (cancelledAt(item++))
                return;
            if (i == o)
                continue;
            const tvRange& outer = objects[o].second;
            const tvRange& inner = objects[i].second;
            const bool same = outer.min.x == inner.min.x && outer.min.y == inner.min.y && outer.max.x == inner.max.x
                              && outer.max.y == inner.max.y;
            if (cTrelvic::containsRange(outer, inner) && (!same || o < i))
                objects[i].first->getStatus() |= PathContained;
        }
    }
    long count = 0;
    m_specialOutlines.clear();
    for (const auto& [p, range] : objects) {
        if (p->isStatus(PathContained) || count >= cTiles::kCapacity - 1)
            continue;
        m_tileRanges[count] = range;
        m_tileStates[count] = 0;
        m_specialOutlines.push_back(outlineOf(range, *p));
        ++count;
    }
    for (cPath& p : m_paths) {
        if (p.isStatus(PathActive))
            p.getStatus() &= ~std::uint64_t{PathContained};
    }
    m_tileSet->setTileCount(count);
}

void cCut::addLayerTiles()
{
    if (!m_tileSet)
        return;
    // An oversized tile must never reach the cutter, whether or not the grid
    // has been painted since it changed.
    m_tileSet->updateExcludedStates();
    const std::int64_t* states = m_tileSet->getTileStates();
    if (!states)
        return;
    const long count = m_tileSet->getTileCount();
    for (long i = 0; i < count; ++i) {
        if (states[i] & (TileSelected | TileExcluded))
            continue;
        tvRange r = m_tileSet->getTileRange(static_cast<int>(i), 1, m_viewUpward, m_rotate90);
        tvRange outline = cTiles::toOutputOrientation(
            tileOutline(i, m_tileSet->getTileRange(static_cast<int>(i), 0, false, false)), m_viewUpward, m_rotate90);
        if (m_specialTiles && jobFrameFlipsY(*this)) {
            // A colour or object tile lies where its paths are in the job
            // frame, turned over with them. (The layer's tiles cover the
            // whole range between them, and each cuts what falls in it.)
            const tvRange out = getOutputRange();
            const auto over = [&](const tvRange& t) {
                return tvRange(tvPoint(t.min.x, out.min.y + out.max.y - t.max.y),
                               tvPoint(t.max.x, out.min.y + out.max.y - t.min.y));
            };
            r = over(r);
            outline = over(outline);
        }
        for (int copy = 0; copy < m_copies; ++copy) {
            cTile t;
            t.setTile(i);
            t.setRange(r);
            t.setOutline(outline);
            m_tiles.push_back(t);
        }
    }
}

tvRange cCut::tileOutline(long number, const tvRange& r) const
{
    if (m_freeTiles || !m_doc)
        return r;
    if (m_specialTiles) {
        const auto at = static_cast<std::size_t>(number);
        return number >= 0 && at < m_specialOutlines.size() ? m_specialOutlines[at] : r;
    }
    // The image range as the tiles are held (turned with them for output),
    // so that the outlines' margin comes off the sides on its edges.
    if (m_tileSet && m_tileSet->isTurnedForOutput())
        return tileOutlinePart(r, m_tileSet->getHeldImageRange(), tvPoint(m_outlineMargin.y, m_outlineMargin.x));
    return tileOutlinePart(r, m_doc->getImageRange(), m_outlineMargin);
}

std::optional<tvRange> cCut::weedLineBounds() const
{
    // The document's image range is in image coordinates: a job that cuts
    // its paths as they stand has no design range to hold them to.
    if (!m_doc || !m_useMatrix || !m_doc->hasPaths())
        return std::nullopt;
    // In the job frame the paths are turned for every upward view (see
    // getOutputRange), with Rotate90 too, where the tiles are held turned.
    const tvRange image = m_doc->getImageRange();
    tvRange design = cTiles::toOutputOrientation(tileOutlinePart(image, image, m_outlineMargin), m_viewUpward, false);
    if (m_weedFrame)
        grow(design, m_weedFrameDistance);
    return design;
}

void cCut::takeOutlineMargin()
{
    if (!m_doc || !wxIsMainThread() || !m_doc->hasPaths())
        return;
    const auto same = [](const tvRange& a, const tvRange& b) {
        return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
    };
    if (m_outlineMarginTaken && same(m_doc->getImageRange(), m_outlineMarginOf))
        return;
    m_outlineMargin = m_doc->getOutlineMargin();
    m_outlineMarginOf = m_doc->getImageRange();
    m_outlineMarginTaken = true;
}

// --- helpers ------------------------------------------------------------------------

void cCut::takeOutputOrientation()
{
    if (m_viewFlags) {
        m_viewUpward = m_viewFlags->isViewUpward();
        m_rotate90 = m_viewFlags->isRotate90();
    } else if (m_doc && m_doc->hasLiveFrame()) {
        m_viewUpward = m_doc->isFrameViewUpward();
        m_rotate90 = m_doc->isFrameRotate90();
    }
    // Otherwise the values config.xml gave stay.
    // Paths cut as they stand (the transformation off) are not turned for
    // output either, so their tiles must not be.
    if (!m_useMatrix)
        m_viewUpward = false;
}

const driverPluginBaseList* cCut::cutterPlugins() const
{
    return m_cutterPlugins ? m_cutterPlugins : m_owner->getDriverPlugins();
}

void cCut::sendPluginSetup()
{
    const driverPluginBaseList* plugins = cutterPlugins();
    const wxString& name = m_driver->getPluginDriver();
    if (!plugins || name.empty())
        return;
    // Every plug-in serving the driver (normally one).
    for (driverPluginBase* plugin : *plugins) {
        if (plugin && plugin->getName() == name)
            m_driver->sendCommand(plugin->getSetupParameters());
    }
}

bool cCut::checkCutterChosen()
{
    return m_driver->checkCutterChosen();
}

bool cCut::checkTilesToCut(wxString& message)
{
    message.clear();
    // Free tiles, colour tiles and object tiles are cut as they are drawn.
    const bool freeTileRun = (m_doc && m_doc->isFrameFreeTiles()) || !m_registration.isNormal();
    if (m_cutByColor && m_tileSet) {
        // One tile per colour: the colours past the grid's capacity would
        // be left uncut while the job ended as if complete.
        const std::size_t colours = countColorTiles();
        if (colours > static_cast<std::size_t>(cTiles::kCapacity - 1)) {
            wxLogWarning("The cut by colour was refused before the port opened: %zu active colours with paths, at "
                         "most %d at once.",
                         colours, cTiles::kCapacity - 1);
            message = m_doc ? m_doc->_TR(kTextTooManyColours) : wxString();
            return false;
        }
    }
    if (!m_tileSet || freeTileRun || m_cutByColor || m_tilePreview)
        return true;
    if (cutsObjectTiles(!m_paths.empty() || !m_doc ? m_paths : m_doc->getImagePaths()))
        return true;

    // As addLayerTiles takes them.
    m_tileSet->updateExcludedStates();
    const std::int64_t* states = m_tileSet->getTileStates();
    if (!states)
        return true;
    bool excluded = false;
    for (long i = 0; i < m_tileSet->getTileCount(); ++i) {
        if (!(states[i] & (TileSelected | TileExcluded)))
            return true;
        excluded = excluded || (states[i] & TileExcluded) != 0;
    }
    long text = kTextNoTileSwitchedOn;
    if (m_tileSet->isGridRefused())
        text = cTiles::refusalText(m_tileSet->getGridRefusal());
    else if (excluded)
        text = kTextNoTileFits;
    const tvPoint segment = m_doc ? m_doc->getSegmSize() : tvPoint();
    wxLogWarning("The cut was refused before the port opened: no tile of the design is cut (segment %g x %g mm, "
                 "%ld tiles).",
                 segment.x, segment.y, m_tileSet->getTileCount());
    message = m_doc ? m_doc->_TR(text) : wxString();
    return false;
}

bool cCut::checkBeforeSending(wxString& message)
{
    message.clear();
    if (!checkCutterChosen())
        return false; // the driver has told the user
    return checkStepSize(message) && checkBladeOffsets(message) && checkTilesToCut(message);
}

bool cCut::countPathsToCut(wxString& message, std::int64_t& steps)
{
    message.clear();
    steps = countSteps();
    return tookPaths(message) && checkMovesOnMedia(message);
}

bool cCut::hasPathsToCut(wxString& message, bool counted)
{
    message.clear();
    if (!counted) {
        // Every move: the last may be the one beyond the media.
        countSteps();
        // Asked inside the run: the count answers this run, not the next.
        m_counted = false;
    }
    return tookPaths(message) && checkMovesOnMedia(message);
}

bool cCut::checkHeldPortRun(wxString& message)
{
    if (!checkBeforeSending(message))
        return false;
    countSteps();
    if (checkMovesOnMedia(message))
        return true;
    m_counted = false;
    return false;
}

bool cCut::checkMovesOnMedia(wxString& message) const
{
    message.clear();
    if (!m_reachNoted && m_reachFinite)
        return true;
    const tvPoint media = m_doc ? m_doc->getRollSize() : tvPoint();
    // The coordinate of an axis farthest beyond the media either way; the
    // farther side when none is.
    auto farthest = [](double lo, double hi, double size, bool& beyond) {
        beyond = !isOnMediaAxis(hi, size) || !isOnMediaAxis(lo, size);
        if (beyond)
            return isOnMediaAxis(hi, size) ? lo : hi;
        return std::fabs(hi) >= std::fabs(lo) ? hi : lo;
    };
    bool beyondX = false, beyondY = false;
    const double x = farthest(m_reach.min.x, m_reach.max.x, media.x, beyondX);
    const double y = farthest(m_reach.min.y, m_reach.max.y, media.y, beyondY);
    if (m_reachFinite && !beyondX && !beyondY)
        return true;
    wxLogWarning("The cut was refused before the port opened: a move reaches (%g, %g) mm, beyond the media of %g x %g "
                 "mm%s.",
                 x, y, media.x, media.y, m_reachFinite ? "" : " (a position is not a number)");
    if (m_doc)
        message = wxString::Format(m_doc->_TR(kTextMoveOffMedia), m_reachFinite ? lengthText(*m_doc, x) : wxString("?"),
                                   m_reachFinite ? lengthText(*m_doc, y) : wxString("?"), lengthText(*m_doc, media.x),
                                   lengthText(*m_doc, media.y));
    return false;
}

bool cCut::tookPaths(wxString& message)
{
    if (m_pathsTaken > 0)
        return true;
    wxLogWarning("The cut was refused before the port opened: no tile of the run takes a path (%zu paths of the "
                 "design, %ld selected).",
                 m_doc ? m_doc->getImagePaths().size() : std::size_t{0},
                 m_doc ? static_cast<long>(m_doc->getSelectedCount()) : 0L);
    message = m_doc ? m_doc->_TR(kTextNothingToCut) : wxString();
    return false;
}

void cCut::tellUser(const wxString& message, const wxString& caption)
{
    // Runs on a worker or a preview thread only set flags: whoever started
    // them reports.
    if (!wxThread::IsMain())
        return;
    if (cUserQuestion* question = m_owner->getUserQuestion())
        question->showMessage(message, caption);
}

void cCut::simulateSlowFeed(double feedEnd, double& position)
{
    if (m_cutPage && !(feedEnd > m_slowFeedLength))
        return; // the material for this page is off the roll already
    const bool driverCalls = !m_counting;
    if (driverCalls) {
        if (m_cutSpeedSim != 0)
            m_driver->setVelocity(m_cutSpeedSim);
        if (m_simulationForce != 0)
            m_driver->setForce(m_simulationForce);
    }
    moveTo(position, 1);
    moveTo(position, 0);
    if (m_cutPage) {
        double length = m_currentTileRange.max.x - m_currentTileRange.min.x + m_tileDistance;
        if (m_weedFrame)
            length += m_weedFrameDistance;
        if (m_doc && m_doc->isUseMountingFrame())
            length += m_mountingFrameDistance;
        lineTo(length + m_extraTestFeed, 0);
        m_slowFeedLength += length;
    } else {
        lineTo(feedEnd + m_stepSize.x + m_extraTestFeed, 0);
    }
    if (driverCalls) {
        if (m_cutPressure > 0)
            m_driver->setForce(m_cutPressure);
        if (m_cutSpeed != 0)
            m_driver->setVelocity(m_cutSpeed);
    }
    position = feedEnd;
}

// --- the run ----------------------------------------------------------------------------

void cCut::doCut()
{
    // What a counting pass found answers the one run right after it.
    const bool counted = !m_counting && std::exchange(m_counted, false);
    takeOutlineMargin();
    // A cut of its own into a port it opens itself is counted before the
    // port opens: a job that would cut no path sends nothing at all. (Under
    // startCutting the main thread has counted; a registration run and a
    // caller that opened the port cut into a job of their own.)
    const bool ownCut = !m_preview && !m_counting && !m_measuring && !m_worker && m_registration.isNormal()
                        && !m_manualPortOpen;
    if (m_counting) {
        m_reach = tvRange();
        m_reachNoted = false;
        m_reachFinite = true;
        m_countedFeed = 0;
    }
    // A run into a port held open for it, on the caller's thread: its moves
    // are counted before any reaches the cutter. Always here: such a caller
    // may have asked mayStartJob long before it set the origin it measured.
    if (!m_preview && !m_counting && !m_measuring && !m_worker && !ownCut) {
        countSteps();
        m_counted = false;
        wxString message;
        if (!checkMovesOnMedia(message)) {
            tellUser(message);
            m_cancel.store(true);
            return;
        }
    }
    if (ownCut) {
        // The paths are taken once, for the count and the cut: both run on
        // the same copies.
        if (m_paths.empty())
            collectPaths();
        wxString message;
        if (!checkBeforeSending(message) || !hasPathsToCut(message, counted)) {
            if (!message.empty())
                tellUser(message);
            m_cancel.store(true);
            return;
        }
    }

    // A counting run keeps its outlines for the run after it, which takes
    // them and drops what is left, however it ends.
    startKeptOutlines();
    struct DropKeptOutlines {
        cCut& job;
        ~DropKeptOutlines()
        {
            job.m_keepingOutlines = false;
            if (!job.m_counting)
                job.dropKeptOutlines();
        }
    } dropKeptOutlines{*this};

    m_cancel.store(false);
    m_dryRunStopped = false;
    m_outlinesChosen = 0;
    m_pathsTaken = 0;
    m_stoppedPaths.clear();
    // The moves before the first path carry no colour, whatever the run
    // before (perhaps stopped half-way) was cutting last.
    m_currentColor = CMYK_color();
    takeOutputOrientation();
    m_specialTiles = false;
    m_freeTiles = false;
    const bool freeTileRun = (m_doc && m_doc->isFrameFreeTiles()) || !m_registration.isNormal();
    // The user's free tiles as they are now: keeping the grid for colour or
    // object tiles drops them from the layer.
    tvList<tvRange> freeTiles;
    if (freeTileRun) {
        if (m_tileSet)
            freeTiles = m_tileSet->getFreeTiles();
        // Nothing to cut: nothing is sent, not even the port's start.
        if (freeTiles.empty())
            return;
    }

    if (!m_measuring && m_paths.empty())
        collectPaths();

    const bool realRun = !m_preview && !m_counting && !m_measuring;
    if (realRun && !ownCut) {
        // Before anything reaches the cutter: a driver that can cut, and
        // steps that fit the roll.
        wxString message;
        if (!checkBeforeSending(message)) {
            if (!message.empty())
                tellUser(message);
            m_cancel.store(true);
            return;
        }
    }

    if (realRun && !m_worker) {
        if (m_registration.isNormal() && !m_manualPortOpen)
            m_driver->open();
        m_driver->setCuttingTimeout();
        if (m_driver->isError()) {
            // Also a port the registration run holds open: a failed one must
            // not deliver its queue while the message is up.
            stopPort();
            tellUser(m_doc ? m_doc->_TR(kTextPortError) : wxString());
            return;
        }
    }

    // The grid is kept once, whatever replaces it, and put back at the end.
    bool gridSaved = false;
    auto saveGrid = [&]() {
        if (m_tileSet && !gridSaved) {
            m_tileSet->saveTiles();
            gridSaved = true;
        }
    };
    auto restoreGrid = [&]() {
        if (gridSaved)
            m_tileSet->restoreTiles();
        gridSaved = false;
    };

    if (m_cutByColor) {
        saveGrid();
        createColorTiles();
        m_specialTiles = true;
    }
    m_objectTiles = false;
    if (cutsObjectTiles(m_paths)) {
        saveGrid();
        m_objectTiles = true;
        createObjectTiles();
        m_specialTiles = true;
        m_stepByStepCutting = false;
    }
    if (freeTileRun) {
        m_specialTiles = true;
        m_weedFrameDistance = 0;
        m_tiles.clear();
        std::int64_t n = 0;
        for (const tvRange& drawn : freeTiles) {
            // Drawn on the work area: turned as the grid's tiles are, so
            // that it covers the paths it covers on screen.
            const tvRange r = cTiles::toOutputOrientation(drawn, m_viewUpward, m_rotate90);
            for (int copy = 0; copy < m_copies; ++copy) {
                cTile t;
                t.setTile(n);
                t.setRange(r);
                m_tiles.push_back(t);
            }
            ++n;
        }
        m_freeTiles = true;
    }

    if (!m_preview && !m_measuring && m_contourCut) {
        m_driver->sendSagaRegmarks();
        m_driver->sendTenethRegmarks();
        m_driver->sendHelitinRegmarks();
        m_driver->sendKaxingRegmarks();
        m_driver->sendLiyuRegmarks();
        m_driver->sendHaiwojiaRegmarks();
        m_driver->sendKingRabbitRegmarks();
        // The senders take the printed marks out of the document's paths:
        // the job's copies must follow.
        collectPaths();
        if (m_driver->isError()) {
            restoreGrid();
            if (!m_worker && !m_manualPortOpen)
                m_driver->close();
            m_cancel.store(true);
            return;
        }
        if (m_driver->isRegmarksSent())
            m_weedFrame = false;
    }

    if (!m_measuring && m_usePerfectCut && m_doc && !isCancelled())
        m_doc->OptimizeNodeOrder(m_paths, m_bladeOffset > 0);

    if (realRun) {
        sendPluginSetup();
        m_driver->initialise();
        sendPluginAttributes(0);
        m_driver->selectPen(m_pen);
        if (m_useSoftwareForceSpeed) {
            m_driver->setVelocity(m_cutSpeed);
            m_driver->setUpSpeed(m_cutUpSpeed);
            m_driver->setForce(m_cutPressure);
        }
    }

    m_bladePositioned = false;
    m_stacked = false;
    m_slowFeedLength = 0;
    m_mainDirection = 0;
    m_stepsDone.store(0);
    m_rowLength = 0;
    m_totalLength = 0;
    m_endPosition = 0;
    m_maxWidthUsed = 0;
    calculateStartOffset();

    // A counting run leaves the paths as it found them to the run after
    // it: their places are taken before they are ordered.
    std::vector<tvList<cPath>::iterator> countedOrder;
    if (m_counting && !m_measuring) {
        countedOrder.reserve(m_paths.size());
        for (auto p = m_paths.begin(); p != m_paths.end(); ++p)
            countedOrder.push_back(p);
    }
    if (!m_measuring) {
        sortPaths();
        groupPathsByColor(m_paths);
    }
    m_mainDirection = getMainDirection();

    if (!m_freeTiles && !m_tilePreview && m_tiles.empty())
        addLayerTiles();
    sortTiles();

    m_weedLineBounds = weedLineBounds();

    // --- the tile loop ---
    std::vector<std::list<cTile>::iterator> at;
    for (auto t = m_tiles.begin(); t != m_tiles.end(); ++t)
        at.push_back(t);
    const int count = static_cast<int>(at.size());
    const bool mountingFrame = m_doc && m_doc->isUseMountingFrame();
    const tvPoint roll = m_doc ? m_doc->getRollSize() : tvPoint();

    int stackFirst = 0, stackPosition = 0, stackLast = 0, stackCount = 0, startCounter = 0;
    bool revisit = false;
    double stackOffset = 0, rowWidth = 0, slowFeedPosition = 0;

    for (int j = 0; j < count;) {
        if (isCancelled())
            break;
        const auto tile = at[j];
        setCurrentTile(tile->getTile(), tile->getRange(),
                       tvPoint(tile->getOutline().min.x - tile->getRange().min.x,
                               tile->getOutline().min.y - tile->getRange().min.y));
        if (m_stacked) {
            // Placed beside the previous tile, further across the roll.
            m_currentTileRange.min.y -= stackOffset;
            m_currentTileRange.max.y -= stackOffset;
        } else {
            stackOffset = 0;
            stackPosition = 0;
            if (!revisit) {
                stackLast = 0;
                stackFirst = j;
            }
            if (m_stepByStepCutting)
                ++startCounter;
        }
        m_rowLength = std::max(m_rowLength, getTileLength(tile));
        if (!m_stepByStepCutting || startCounter == 1)
            rowWidth += getTileWidth(tile) + m_tileDistance;

        tvRange range = tile->getRange();
        // An object tile's object as createObjectTiles measured it, before
        // any turn for the output.
        setCurrentObjectRange(m_tileSet ? m_tileSet->getTileRange(static_cast<int>(tile->getTile()), 0, false, false)
                                          : tvRange());
        int edges = -1;
        const double margin = m_weedFrame ? m_weedFrameDistance : 0.0;
        if (!m_weedFrame) {
            if (m_bladeOffset > 0)
                grow(range, m_bladeOffset);
            if (m_usePerfectCut) {
                range.min.y -= m_perfectCutLength;
                range.max.y += m_perfectCutLength;
            }
        }
        // The weed frame lies the margin off the outlines on every side: a
        // tile carries the ranges' margin where it meets the design's edge,
        // and a frame drawn around that lay one cutter unit further out on
        // its right and top than on its left and bottom once rounded. (No
        // margin: the tile keeps the ranges' margin, so that the clipper
        // keeps the outlines' own extremes.)
        const bool frameOnOutlines = m_weedFrame && margin > kTolerance;
        const tvRange outline = tile->getOutline();
        if (!m_freeTiles) {
            if (!m_specialTiles) {
                const tvRange design = getOutputRange();
                if (near(range.min.x, design.min.x))
                    range.min.x = (frameOnOutlines ? outline.min.x : range.min.x) - margin;
                if (near(range.min.y, design.min.y))
                    range.min.y = (frameOnOutlines ? outline.min.y : range.min.y) - margin;
                if (near(range.max.x, design.max.x))
                    range.max.x = (frameOnOutlines ? outline.max.x : range.max.x) + margin;
                if (near(range.max.y, design.max.y))
                    range.max.y = (frameOnOutlines ? outline.max.y : range.max.y) + margin;
                // The overlaps of the sides as the tile is sent.
                const tvRange ov = m_tileSet ? m_tileSet->getOutputOverlaps(static_cast<int>(tile->getTile()),
                                                                           m_viewUpward, m_rotate90)
                                             : tvRange();
                const double minX = ov.min.x;
                const double maxX = ov.max.x;
                const double minY = ov.min.y;
                const double maxY = ov.max.y;
                range.max.x += maxX;
                range.max.y += maxY;
                range.min.x -= minX;
                range.min.y -= minY;
                m_currentTileRange.min.x -= minX;
                m_currentTileRange.min.y -= minY;
            } else {
                if (frameOnOutlines)
                    range = outline;
                grow(range, margin);
            }
        }
        const tvPoint size(range.max.x - range.min.x, range.max.y - range.min.y);
        const tvPoint step = getStepSize();

        // Does the next tile fit beside this one across the roll?
        const bool hasNext = j + 1 < count;
        if (hasNext) {
            double needed = stackOffset + getTileWidth(tile) + getTileWidth(at[j + 1]) + m_tileDistance;
            double room = roll.y - (m_origin.y + m_stackingMargin);
            if (mountingFrame) {
                room -= 2 * m_mountingFrameDistance;
                needed += 2 * m_mountingFrameDistance;
            }
            m_stacked = m_stackTiles && room >= needed;
        } else {
            m_stacked = false;
        }

        const tvRange fullRange = range;
        // The step progress of this stack position.
        const auto state = at[stackPosition];
        if (!m_measuring) {
            for (;;) {
                range = fullRange;
                edges = getStepRange(state, range, fullRange, size, step);
                double feedEnd = range.max.x - m_currentTileRange.min.x + m_tileDistance;
                if (m_weedFrame)
                    feedEnd += m_weedFrameDistance;
                if (mountingFrame)
                    feedEnd += m_mountingFrameDistance;
                if (m_simulateSlowfeeding && stackCount == 0)
                    simulateSlowFeed(feedEnd, slowFeedPosition);
                if (state->getXSkip() != -1 || state->getYSkip() != -1) {
                    if (state->getXSkip() != -1)
                        cutTile(m_paths.begin(), range, j, edges);
                    if (m_stepSize.y != 0)
                        state->setYSkip(state->getYSkip() + 1);
                }
                if (isCancelled() || !m_stepByStepCutting || m_stepSize.y == 0)
                    break;
                if (near(range.max.y, fullRange.max.y))
                    break;
            }
        }

        if (m_stepByStepCutting && (m_stepSize.y == 0 || near(range.max.y, fullRange.max.y))) {
            state->setYSkip(0);
            state->setXSkip(state->getXSkip() + 1);
        }
        if ((edges & StepEdgeMaxY) && (edges & StepEdgeMaxX))
            state->setXSkip(-1);
        if (near(range.max.x, fullRange.max.x) && near(range.max.y, fullRange.max.y))
            state->setXSkip(-1);

        if (!(stackPosition == 0 && !m_stacked && state->getXSkip() == -1)) {
            if (m_stacked) {
                ++stackPosition;
                stackLast = std::max(stackPosition, stackLast);
            }
            bool unfinished = false;
            for (int p = 0; p <= stackLast && p < count; ++p)
                unfinished = unfinished || at[p]->getXSkip() != -1;
            if (unfinished) {
                stackOffset += getTileWidth(tile) + m_tileDistance;
                if (m_stacked) {
                    ++stackCount;
                    ++j;
                } else {
                    // Pass the stack again for its next step.
                    stackCount = 0;
                    revisit = true;
                    stackPosition = 0;
                    j = stackFirst;
                }
                continue;
            }
            stackCount = 0;
        }

        // The stack is finished.
        stackCount = 0;
        m_stacked = false;
        for (int p = 0; p <= stackLast && p < count; ++p)
            at[p]->setXSkip(0);
        revisit = false;
        j = stackFirst + stackLast;
        if (isCancelled())
            break;
        m_totalLength += m_rowLength + m_tileDistance;
        m_maxWidthUsed = std::max(m_maxWidthUsed, rowWidth);
        rowWidth = 0;
        m_rowLength = 0;
        slowFeedPosition = 0;
        stackOffset = 0;
        if (m_registration.isNormal())
            feedTile(j, 0);
        ++j;
    }

    if (!m_cancel.load()) {
        if (m_stacked)
            m_totalLength += m_tileDistance;
        m_endPosition = m_totalLength + m_rowLength + m_endPosition;
        if (m_measuring)
            m_measuredLength = m_endPosition - m_tileDistance;
    }
    restoreGrid();

    if (!m_registration.isNormal()) {
        // The registration code owns the port and closes it. A counting
        // pass leaves the origin the run keeps in the driver alone.
        if (!m_counting) {
            m_driver->resetX();
            m_driver->resetY();
        }
        endPaths(countedOrder);
        m_tiles.clear();
        return;
    }

    if (!m_measuring && !m_worker) {
        moveToJobEnd();
        if (!m_preview && !m_counting) {
            // One page feed: each call sends the command, and the cutter
            // would feed the media once for each. Without the end position
            // the head stays at the origin and the after-cut command (which
            // moves on from the end position) is not sent.
            m_driver->pageFeed();
            if (m_useEndPosition)
                m_driver->sendAfterCutCmd();
            // A port the caller holds is the caller's to end; the spooler's
            // job is whole only once its port has closed.
            if (!m_manualPortOpen) {
                m_driver->close();
                if (m_driver->getCom()->getDeviceType() == Com::deviceSpooler)
                    handOverToSpooler();
            }
        }
        if (!m_preview && m_doc)
            m_doc->setHeadPosition(tvPoint(0, 0));
    }

    endPaths(countedOrder);
    m_tiles.clear();
}

void cCut::endPaths(const std::vector<tvList<cPath>::iterator>& order)
{
    if (m_counting && !m_measuring) {
        // Paths are relinked, never copied: each of order's iterators still
        // points at its path, in the list or parked.
        m_paths.splice(m_paths.end(), m_parkedPaths);
        tvList<cPath> restored;
        for (const auto& p : order)
            restored.splice(restored.end(), m_paths, p);
        m_paths.swap(restored);
        return;
    }
    if (m_dryRunStopped) {
        // Whoever stopped the run waits for it to end: the copies of a large
        // design are freed at the start of the next run instead.
        m_stoppedPaths.swap(m_paths);
    }
    m_paths.clear();
}

// --- the spooler ---------------------------------------------------------------------

bool cCut::handOverToSpooler()
{
    const wxString spoolFile = m_driver->getCom()->getSpoolerName();
    // A failed or previewed run leaves no spool file: there is no job.
    if (spoolFile.empty() || !wxFileName::FileExists(spoolFile))
        return true;

    spooler client;
    client.setUserDataDir(m_owner->getUserDataDir());
    client.setNumCopies(m_copies);
    if (m_doc) {
        const int metrics = m_doc->getMetricsType();
        const int precision = metrics == 0 ? 2 : metrics == 1 ? 3 : 4;
        // The design as cut (main thread): the image size holds the
        // ranges' margin.
        const tvPoint size = m_doc->getUnscaledImageSize(true);
        client.setDimensions(wxString::Format("%.*f x %.*f %s", precision, m_doc->convertToUnit(size.x),
                                              precision, m_doc->convertToUnit(size.y),
                                              m_doc->getUnitString()));
        client.setPreview(m_doc->renderJobPreviewPng(320, 256));
        client.setJobName(wxFileName(m_doc->getFileName()).GetFullName());
        const cTrelvic::JobInfo& info = m_doc->getJobInfo();
        client.setJobInformation(info.date, info.customerName, info.vinylInfo, info.treatment, info.signMaterial,
                                 info.estimatedTime, info.misc);
    }
    client.setRemoteIP(m_spoolerIP, m_spoolerPort);
    client.setFilename(spoolFile);
    client.setDestination(m_spoolerTarget);
    m_spoolerStatus.Replace("now", wxString());
    // A job without a status of its own ("Send now" cut to a blank, or no
    // choice ever made, which the settings show as "Send now") keeps the
    // client's "send": the spooler sends only a job whose status asks for it,
    // and an empty one sat in its list unsent, showing nothing.
    if (!wxString(m_spoolerStatus).Trim(true).Trim(false).empty())
        client.setStatus(m_spoolerStatus);
    client.setManufacturer(m_manufacturer);
    client.sendJob();
    if (!client.isError())
        return true;
    wxString message = m_doc ? m_doc->_TR(client.getUserTextId() ? client.getUserTextId() : spooler::kSendFailedText)
                             : wxString();
    message.Replace("%s", m_spoolerTarget); // the cutter a refusal names
    if (!client.getKeptFile().empty()) {
        wxString kept = m_doc ? m_doc->_TR(kTextJobKept) : wxString("%s");
        if (!kept.Replace("%s", client.getKeptFile()))
            kept += "\n" + client.getKeptFile();
        message += "\n\n" + kept;
    }
    tellUser(message);
    return false;
}

} // namespace trv

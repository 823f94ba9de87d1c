// trv::cCut: the tile output. Everything cut inside one tile or step: the
// job's paths that belong to it, each with its own attributes, tool preset,
// pauses and laps, cut-off markers as lines across the roll, then the layer's
// weed lines, the registration marks, the weed frame and the mounting frame;
// and the feed after a tile.
#include "cut/cut.h"

#include "cut/closed_outline.h"
#include "cut/geometry.h"
#include "cut/point_flags.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/weedlines.h"
#include "model/number_text.h"
#include "model/tiles.h"
#include "model/xml.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

namespace trv {

namespace {

// Trace mask of the cutting job's tracing (WXTRACE=trv-cut shows it).
constexpr const char* kTraceCut = "trv-cut";

// Texts of the pauses before and after paths with their own attributes, and
// the tool-preset name that stands for "no preset".
constexpr long kTextPauseBefore = 388;
constexpr long kTextPauseAfter = 399;
constexpr long kTextNoToolPreset = 201;
// A blade offset outside 0 to kMaxBladeOffset: the job's, a tool preset's.
constexpr long kTextBladeOffsetOutside = 1190;
constexpr long kTextPresetBladeOffsetOutside = 1191;

// A path of a colour switched off is cut in no tile: only PathActive (the
// colour's cut switch) puts a path into a normal tile, and an object tile
// takes the active paths that are also selected. Neither the tight-range bit
// (a saved document carries it on any path) nor a selection left on a path
// whose colour went off since may stand in for it.
bool takenByTile(const cPath& p, bool objectTile)
{
    return p.isStatus(PathActive) && (!objectTile || p.isStatus(PathSelected));
}

// Turns above this are corners for the frames' blade offset (degrees).
constexpr double kFrameCornerThreshold = 30.0;

// How often a run waiting for the operator looks at its cancel flag.
constexpr std::chrono::milliseconds kPauseCheck(20);

// A millimetre value in a message, as "%g" writes it in the "C" locale (the
// check runs on the cut's worker too).
wxString messageNumber(double mm)
{
    return numberText(mm, std::chars_format::general, 6);
}

// Engraving on and off, for cutters that engrave.
const char* const kEngravingOn = "CMD:14;";
const char* const kEngravingOff = "CMD:13;";

// From the cursor's level into "presets" and the "preset" element named
// `name`; false when there is none (the store would otherwise make one).
bool enterNamedPreset(xml& store, const wxString& name)
{
    if (!store.traverse("presets"))
        return false;
    const wxString encoded = xml::encodeHTML(name);
    for (wxXmlNode* n = store.getCurrentNode(); n; n = n->GetNext()) {
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "preset" &&
            n->GetAttribute("name") == encoded)
            return store.traverse("preset", "name", name);
    }
    return false;
}

} // namespace

// The pause a run on another thread waits for. Every pause gets the next
// ticket; the run waits until the answered ticket reaches its own.
struct cCut::PauseHandOver {
    mutable std::mutex mutex;
    std::condition_variable answered;
    wxString message;
    bool pending = false;
    std::uint64_t lastAsked = 0;
    std::uint64_t lastAnswered = 0;
};

std::shared_ptr<cCut::PauseHandOver> cCut::makePauseHandOver()
{
    return std::make_shared<PauseHandOver>();
}

// --- one tile ----------------------------------------------------------------------

bool cCut::cutTile(tvList<cPath>::iterator first, const tvRange& range, int tile, int edges)
{
    if (isCancelled())
        return false;
    // A measuring run measures tiles, not paths.
    if (m_measuring)
        return true;

    const bool realRun = !m_preview && !m_counting;
    CMYK_color tileColor;
    const bool hasTileColor = m_cutByColor && getTileColor(tile, tileColor);
    const wxString noToolPreset = m_doc ? m_doc->_TR(kTextNoToolPreset) : wxString();
    // Asked once a tile: the trace's own test converts its mask and the log
    // component on every call, which a large design pays for every path.
    const bool traceStarts = wxLog::IsAllowedTraceMask(kTraceCut);

    auto path = first;
    const std::size_t count = m_paths.size();
    for (std::size_t i = 0; i < count; ++i, path = m_paths.getNext(path)) {
        cPath& p = *path;

        // Dashes: the job's pounce lengths, the path's own dashes, and over
        // both the path's own pounce lengths (below).
        m_dashed = false;
        if (m_pouncingDown != 0 && m_pouncingUp != 0) {
            setDashLengths(m_pouncingDown, m_pouncingUp);
            m_dashed = true;
        }
        if (p.isStatus(PathDashed)) {
            if (m_overridePouncing)
                setDashLengths(m_pouncingDown, m_pouncingUp);
            else
                setDashLengths(p.getDashedDownLength(), p.getDashedUpLength());
            m_dashed = true;
        }

        const bool candidate = m_cutByColor ? hasTileColor && p.hasColor(tileColor) : takenByTile(p, m_objectTiles);
        if (!candidate || p.isStatus(PathAuxiliary))
            continue;
        if (m_objectTiles && !liesInObject(p, m_currentObjectRange))
            continue;
        ++m_pathsTaken;

        // The path's own attributes replace the job's while it is cut.
        const bool own = p.hasAttributes();
        const pathAttribute attributes = own ? p.getAttributes() : pathAttribute();
        const int savedPen = m_pen, savedSpeed = m_cutSpeed, savedUpSpeed = m_cutUpSpeed;
        const int savedForce = m_cutPressure, savedLaps = m_laps;
        bool toolPreset = false;
        const double savedBladeOffset = m_bladeOffset, savedOverlap = m_pathOverlap;
        if (own) {
            const auto previous = m_paths.getPrevious(path);
            if (realRun && attributes.getPause() == 1 && !previous->hasEqualAttributes(attributes) &&
                !pauseForOperator(kTextPauseBefore))
                return false;
            m_laps = boundLaps(attributes.getNumLaps());
            if (realRun) {
                m_driver->selectPen(attributes.getPen());
                // 0 is "not set" for the path: the job's value stays, never
                // a speed or force of 0 sent to the cutter.
                m_driver->setVelocity(attributes.getSpeed() > 0 ? attributes.getSpeed() : savedSpeed);
                m_driver->setUpSpeed(attributes.getUpSpeed() > 0 ? attributes.getUpSpeed() : savedUpSpeed);
                m_driver->setForce(attributes.getForce() > 0 ? attributes.getForce() : savedForce);
                m_driver->setUseEngraving(attributes.getUseEngraving() != 0);
                m_driver->setEngravingDowntime(attributes.getEngravingAfterDownTime());
                m_driver->setEngravingUptime(attributes.getEngravingBeforeUpTime());
                if (attributes.getUseEngraving() == 1)
                    m_driver->sendCommand(kEngravingOn);
                sendPluginAttributes(p.getID());
            }
            if (attributes.getPounceDown() != 0 && attributes.getPounceUp() != 0) {
                setDashLengths(attributes.getPounceDown(), attributes.getPounceUp());
                m_dashed = true;
            }
            const wxString name = attributes.getToolPreset();
            if (!name.empty() && name != noToolPreset) {
                toolPreset = true;
                applyToolPreset(name);
            }
        }
        // Back to the job's own settings once the path is done.
        auto restore = [&]() {
            if (!own)
                return;
            m_laps = savedLaps;
            if (realRun) {
                m_driver->selectPen(savedPen);
                m_driver->setVelocity(savedSpeed);
                m_driver->setUpSpeed(savedUpSpeed);
                m_driver->setForce(savedForce);
                if (attributes.getUseEngraving() == 1)
                    m_driver->sendCommand(kEngravingOff);
                m_driver->setUseEngraving(false);
                sendPluginAttributes(0);
            }
            if (toolPreset) {
                m_bladeOffset = savedBladeOffset;
                m_pathOverlap = savedOverlap;
            }
        };

        // A cut-off marker is cut as the line across the roll only when
        // the cut is real; previews and counts take it as a path.
        if (realRun && p.isStatus(PathCutOff)) {
            cutOffLine(p);
            restore();
            continue;
        }

        // Turn the blade into the cutting direction once per run (and after
        // every frame) with a short cut at the tile's corner.
        clipSegment();
        if (!m_usePerfectCut && m_bladeOffset > 0 && !m_bladePositioned) {
            const bool along = m_mainDirection == 0;
            tvPoint from(range.min.x - (along ? m_bladeOffset : 0), range.min.y - (along ? 0 : m_bladeOffset));
            tvPoint to(range.min.x, range.min.y);
            if (m_weedFrame) {
                from = to;
                to = tvPoint(range.min.x + (along ? 1 : 0), range.min.y + (along ? 0 : 1));
            }
            clipSegment(to, from, range);
            m_bladePositioned = true;
        }
        if (!m_usePerfectCut && traceStarts)
            optimizeStartAngle(path, range);

        for (std::int64_t lap = m_laps; lap >= 1; --lap) {
            cutPath(path, range, lap);
            // Cancelled: the run ends here, nothing is restored.
            if (isCancelled())
                return false;
        }
        clipSegment();

        restore();
        if (own && realRun && attributes.getPause() == 1 &&
            !m_paths.getNext(path)->hasEqualAttributes(attributes) && !pauseForOperator(kTextPauseAfter))
            return false;
    }
    m_dashed = false;

    if (m_doc) {
        // The document's own weed lines and marks stay as they are: the path
        // output turns each path it cuts into the job's orientation, so it
        // cuts copies.
        cWeedlines* weedlines = m_doc->getWeedlines();
        tvRange weedRange = range;
        if (m_weedLineBounds) {
            weedRange.min.x = std::max(weedRange.min.x, m_weedLineBounds->min.x);
            weedRange.min.y = std::max(weedRange.min.y, m_weedLineBounds->min.y);
            weedRange.max.x = std::min(weedRange.max.x, m_weedLineBounds->max.x);
            weedRange.max.y = std::min(weedRange.max.y, m_weedLineBounds->max.y);
        }
        // A tile beside the design (a free tile drawn apart) has no weed
        // line to cut.
        if (weedlines && weedRange.min.x <= weedRange.max.x && weedRange.min.y <= weedRange.max.y) {
            tvList<cPath> lines(weedlines->getPaths());
            for (auto line = lines.begin(); line != lines.end(); ++line) {
                if (!weedLineCuts(*line, weedRange))
                    continue;
                clipSegment();
                for (std::int64_t lap = m_laps; lap >= 1; --lap)
                    cutPath(line, weedRange, lap);
            }
        }
        if (cSelection* selection = m_doc->getSelection()) {
            tvList<cPath> marks(selection->getRegmarks());
            std::size_t index = 0;
            for (auto mark = marks.begin(); mark != marks.end(); ++mark, ++index) {
                clipSegment();
                if (!selection->isRegmarkUsed(index))
                    continue;
                const int laps = m_laps;
                m_laps = m_markLaps;
                for (std::int64_t lap = m_laps; lap >= 1; --lap)
                    cutPath(mark, range, lap);
                m_laps = laps;
            }
        }
    }

    clipSegment();
    if (m_weedFrame) {
        for (std::int64_t lap = m_laps; lap >= 1; --lap) {
            if (m_preview)
                m_currentColor = CMYK_color(0, 0, 0, 0, false);
            cutFrame(range, edges, static_cast<int>(lap));
        }
    }
    clipSegment();
    if (m_doc && m_doc->isUseMountingFrame() && m_mountingFrameDistance != 0) {
        const double d = m_mountingFrameDistance;
        const tvRange frame(tvPoint(range.min.x - d, range.min.y - d), tvPoint(range.max.x + d, range.max.y + d));
        clipSegment();
        for (std::int64_t lap = m_laps; lap >= 1; --lap) {
            if (m_preview)
                m_currentColor = CMYK_color(0, 0, 0, 0, false);
            cutFrame(frame, edges, static_cast<int>(lap));
        }
        clipSegment();
    }
    return true;
}

bool cCut::weedLineCuts(const cPath& line, const tvRange& range) const
{
    const cPath::NodeList& nodes = line.getNodes();
    if (nodes.size() != 2)
        return true;
    const double unitsX = m_driver->getXResolution();
    const double unitsY = m_driver->getYResolution();
    if (!(unitsX > 0 && unitsY > 0))
        return true;
    // The part within the range as the clipper cuts it: the range, with
    // room for blade-offset corners.
    const JobFrame frame = getJobFrame();
    const tvPoint a = frame.apply(nodes.front().getPoint());
    const tvPoint b = frame.apply(nodes.back().getPoint());
    const double grow = std::max(0.0, m_bladeOffset);
    double t0 = 0, t1 = 1;
    const auto clip = [&](double from, double delta, double low, double high) {
        if (delta == 0)
            return from >= low && from <= high;
        double enter = (low - from) / delta, leave = (high - from) / delta;
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        return t0 <= t1;
    };
    if (!clip(a.x, b.x - a.x, range.min.x - grow, range.max.x + grow) ||
        !clip(a.y, b.y - a.y, range.min.y - grow, range.max.y + grow))
        return false;
    // A weed line that meets an object on the design's edge leaves a piece
    // between the edge and the object shorter than a cutter unit (a curve
    // a little off the line's end): the cutter would drop the knife for a
    // cut of no length, or of one unit that is not there.
    const double length = (t1 - t0) * std::hypot(b.x - a.x, b.y - a.y);
    return length >= 1.0 / std::min(unitsX, unitsY);
}

void cCut::optimizeStartAngle(tvList<cPath>::iterator, const tvRange&)
{
    // A trace, not a message: it comes once per path and run, and on a large
    // design tens of thousands of lines would bury the log.
    wxLogTrace(kTraceCut, "Start optimize");
}

bool cCut::getTileColor(int tile, CMYK_color& color)
{
    if (!m_doc || tile < 0 || static_cast<std::size_t>(tile) >= m_tiles.size())
        return false;
    const std::int64_t number = std::next(m_tiles.begin(), tile)->getTile();
    if (number < 0 || number >= static_cast<std::int64_t>(m_colorIndices.size()))
        return false;
    const int index = m_colorIndices[number];
    tvList<_color>& colors = m_doc->getColorList();
    if (index < 0 || static_cast<std::size_t>(index) >= colors.size())
        return false;
    color = std::next(colors.begin(), index)->getCMYK();
    return true;
}

void cCut::setColorIndex(std::int64_t tile, int colorIndex)
{
    if (tile < 0 || tile >= cTiles::kCapacity)
        return;
    if (tile >= static_cast<std::int64_t>(m_colorIndices.size()))
        m_colorIndices.resize(static_cast<std::size_t>(tile) + 1, 0);
    m_colorIndices[static_cast<std::size_t>(tile)] = colorIndex;
}

// --- attributes and tool presets -------------------------------------------------------

void cCut::sendPluginAttributes(std::uint64_t set)
{
    const driverPluginBaseList* plugins = m_cutterPlugins ? m_cutterPlugins : m_owner->getDriverPlugins();
    const wxString& name = m_driver->getPluginDriver();
    if (!plugins || name.empty())
        return;
    for (auto node = plugins->GetFirst(); node; node = node->GetNext()) {
        driverPluginBase* plugin = node->GetData();
        if (plugin && plugin->getName() == name)
            m_driver->sendCommand(plugin->getAttributesParameters(static_cast<unsigned long>(set)));
    }
}

void cCut::applyToolPreset(const wxString& name)
{
    double offset = m_bladeOffset;
    // A preview without the blade-offset preview keeps the job's offset (0).
    readToolPreset(name, offset, m_pathOverlap);
    if (!m_preview || m_bladeOffsetPreview)
        m_bladeOffset = offset;
}

void cCut::readToolPreset(const wxString& name, double& bladeOffset, double& overlap) const
{
    // A preset that cannot be found changes nothing; the path is cut anyway.
    wxLogNull quiet;
    xml store;
    auto read = [&]() {
        store.get("KnifeCompValue", &bladeOffset);
        store.get("PathOverlap", &overlap);
    };

    const wxString presets = m_owner->getUserDataDir() + wxFILE_SEP_PATH + "tool_presets.xml";
    if (wxFileName::FileExists(presets)) {
        // The user's own file decides: when it cannot be read, the cutter's
        // presets are not tried either.
        if (!store.open(presets) || !store.getCurrentNode())
            return;
        store.getRoot();
        if (enterNamedPreset(store, name)) {
            read();
            return;
        }
    }

    // The presets of the cutter's driver definition.
    const wxString package = m_owner->getResourceDir() + wxFILE_SEP_PATH + "drivers.pkg";
    if (!wxFileName::FileExists(package))
        return;
    store.openArchive(package, "*.xml");
    for (wxString entry = store.findNextArchiveFile(); !entry.empty(); entry = store.findNextArchiveFile()) {
        if (!store.open(store.openArchiveFile(entry)))
            continue;
        store.getRoot();
        wxString manufacturer;
        if (!store.traverse("Driver"))
            continue;
        store.get("Manufacturer", manufacturer);
        if (manufacturer != m_manufacturer)
            continue;
        if (enterNamedPreset(store, name))
            read();
        break;
    }
    store.closeArchive();
}

bool cCut::checkBladeOffsets(wxString& message)
{
    message.clear();
    auto outside = [](double mm) { return !isCuttableBladeOffset(mm); };
    auto fill = [this, &message](long textId, const std::vector<wxString>& values) {
        message = m_doc ? m_doc->_TR(textId) : wxString();
        // Values from the settings are put in as text, never as a format.
        for (const wxString& v : values)
            message.Replace(wxS("%s"), v, false);
    };
    if (outside(m_bladeOffset)) {
        wxLogWarning("The cut was refused before the port opened: the blade offset %g mm is outside 0 to %g mm.",
                     m_bladeOffset, kMaxBladeOffset);
        fill(kTextBladeOffsetOutside, {messageNumber(m_bladeOffset)});
        return false;
    }
    // The tool presets the run's paths name, each read once as the run
    // would read it.
    const wxString noToolPreset = m_doc ? m_doc->_TR(kTextNoToolPreset) : wxString();
    std::set<wxString> checked;
    tvList<cPath>* paths = !m_paths.empty() || !m_doc ? &m_paths : &m_doc->getImagePaths();
    for (cPath& p : *paths) {
        if (!p.hasAttributes() || p.isStatus(PathPrintedRegmark))
            continue;
        const wxString name = p.getAttributes().getToolPreset();
        if (name.empty() || name == noToolPreset || !checked.insert(name).second)
            continue;
        double offset = m_bladeOffset, overlap = m_pathOverlap;
        readToolPreset(name, offset, overlap);
        if (outside(offset)) {
            wxLogWarning("The cut was refused before the port opened: the tool preset \"%s\" has a blade offset of "
                         "%g mm, outside 0 to %g mm.",
                         name, offset, kMaxBladeOffset);
            fill(kTextPresetBladeOffsetOutside, {name, messageNumber(offset)});
            return false;
        }
    }
    return true;
}

// --- the cut-off line ----------------------------------------------------------------

void cCut::cutOffLine(const cPath& path)
{
    // Straight to the driver in media millimetres: two parts that leave the
    // middle of the roll free and run 5 mm past its far edge, then the middle
    // 20 mm overlapping both; then 100 mm on along the roll and back.
    const double x = path.getRange().min.x;
    const double width = m_owner->getRollSize().y;
    const double half = width / 2;
    m_driver->toolUpTo(x, 0);
    m_driver->toolDownTo(x, half - 5);
    m_driver->toolUpTo(x, half + 5);
    m_driver->toolDownTo(x, width + 5);
    m_driver->toolUpTo(x, half - 10);
    m_driver->toolDownTo(x, half + 10);
    m_driver->toolUpTo(x + 100, 0);
    m_driver->toolUpTo(x, 0);
    // As with every head move: a failed write ends the run.
    if (m_driver->isError())
        m_cancel.store(true);
}

// --- frames and feeds ------------------------------------------------------------------

void cCut::cutFrame(const tvRange& range, int edges, int lap)
{
    m_bladePositioned = false;
    const bool closed = edges == kAllEdges;
    if (m_counting || m_measuring)
        return;

    // The corners in cutting order; a side is cut only when the step touches
    // it, otherwise its end starts a new piece.
    struct Corner {
        double x, y;
        int edge;
    };
    const Corner corners[] = {
        {range.min.x, range.min.y, 0},
        {range.max.x, range.min.y, StepEdgeMinY},
        {range.max.x, range.max.y, StepEdgeMaxX},
        {range.min.x, range.max.y, StepEdgeMaxY},
        {range.min.x, range.min.y, StepEdgeMinX},
    };
    std::vector<tvList<tvPoint>> pieces;
    for (const Corner& c : corners) {
        const bool cut = c.edge != 0 && (edges & c.edge) != 0;
        tvPoint p(c.x, c.y);
        p.flags = cut ? PointCut : PointMove;
        if (!cut || pieces.empty())
            pieces.emplace_back();
        pieces.back().push_back(p);
    }

    for (tvList<tvPoint>& piece : pieces) {
        if (piece.size() < 2)
            continue;
        if (m_bladeOffset != 0)
            cGeometry::bladeOffset(piece, m_bladeOffset, closed, kFrameCornerThreshold);
        if (closed) {
            // End on a real corner, not on a point of the swivel; at most one
            // turn, so that a frame without such a point is cut as it is.
            if (m_bladeOffset != 0)
                rotateClosedUntil(piece,
                                  [](const tvList<tvPoint>& l) { return !(l.back().flags & PointBladeOffset); });
            if (lap == 1)
                cGeometry::overcut(piece, m_pathOverlap);
        }
        for (tvPoint& p : piece)
            p.flags &= ~std::int64_t{PointMove};
        piece.front().flags |= PointMove;
        for (const tvPoint& p : piece) {
            if (p.flags & PointMove)
                moveTo(toMediaX(p.x), toMediaY(p.y));
            else if (p.flags & (PointCut | PointBladeOffset | PointOvercut))
                lineTo(toMediaX(p.x), toMediaY(p.y));
        }
    }
}

void cCut::feedTile(int tile, int mode)
{
    if (m_measuring)
        return;
    if (tile < 0 || static_cast<std::size_t>(tile) >= m_tiles.size())
        return;
    if (!m_useEndPosition && static_cast<std::size_t>(tile) + 1 == m_tiles.size())
        return;
    if (mode != 0 && mode != 2)
        return;
    const double distance = getTileLength(std::next(m_tiles.begin(), tile)) + m_tileDistance;
    if (m_counting) {
        // The feed as the run makes it, without the driver: the pages after
        // it are measured on along the roll, with or without an end move.
        // (The step count leaves the feeds out.)
        noteReach(distance, 0);
        m_countedFeed += distance;
    } else {
        moveTo(distance, 0);
        m_driver->newPage(m_cutPage, 0.0);
    }
    m_lastFeed = true;
    m_slowFeedLength = 0;
}

// --- pauses ------------------------------------------------------------------------------

bool cCut::pauseForOperator(long textId)
{
    const wxString message = m_doc ? m_doc->_TR(textId) : wxString();
    cUserQuestion* question = m_owner->getUserQuestion();
    // Nobody to ask (a tool without windows): the run goes on.
    if (!question)
        return true;
    if (wxThread::IsMain()) {
        question->showMessage(message, wxString());
        return true;
    }

    // Any other thread: the main thread's polling loop shows the pause.
    PauseHandOver& h = *m_pause;
    std::unique_lock<std::mutex> lock(h.mutex);
    const std::uint64_t ticket = ++h.lastAsked;
    h.message = message;
    h.pending = true;
    while (h.lastAnswered < ticket) {
        lock.unlock();
        const bool cancelled = isCancelled();
        lock.lock();
        if (h.lastAnswered >= ticket)
            break;
        if (cancelled) {
            // Withdrawn: the main thread must not show it after the run ended.
            if (h.lastAsked == ticket)
                h.pending = false;
            return false;
        }
        h.answered.wait_for(lock, kPauseCheck, [&] { return h.lastAnswered >= ticket; });
    }
    return true;
}

bool cCut::answerPendingPause()
{
    PauseHandOver& h = *m_pause;
    wxString message;
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (!h.pending)
            return false;
        h.pending = false;
        message = h.message;
        ticket = h.lastAsked;
    }
    if (cUserQuestion* question = m_owner->getUserQuestion())
        question->showMessage(message, wxString());
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (h.lastAnswered < ticket)
            h.lastAnswered = ticket;
    }
    h.answered.notify_all();
    return true;
}

bool cCut::isPausePending() const
{
    std::lock_guard<std::mutex> lock(m_pause->mutex);
    return m_pause->pending;
}

} // namespace trv

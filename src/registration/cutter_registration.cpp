/*
 * Finds the printed marks among the design's paths, turns the gaps between them into tiles and
 * cuts those tiles one at a time. The constructor runs the search and leaves the tiles, the frames
 * and the job behind; doContourcut sends a mark command before each tile's cut; the destructor
 * undoes what the search switched on. In setup() cheap covers rule paths out first, and an exact
 * output range is measured only where a cover meets the area tested or cannot be relied on. Mark
 * positions are offsets, which become coordinates only when added to the image's minimum.
 */
#include "registration/cutter_registration.h"

#include "cut/cut.h"
#include "cut/start_check.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "document/node_box.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "model/tool_mode.h"
#include "platform/power.h"

#include <wx/app.h>
#include <wx/appprogress.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace trv {

namespace {

constexpr long kTextTooFewMarks = 68;
constexpr long kTextConfirm = 493;
constexpr double kBand = 0.5; // mm: the mark rows along the bottom and top edges
constexpr int kPicture = 441;
constexpr int kPictureHeader = 13;

double round2(double v)
{
    return tvRange::round(v, 2);
}

// Device units as the mark commands carry them: rounded to the nearest
// unit, limited to the range of long.
long frameUnits(double mm, double unitsPerMm)
{
    // Adding 0.5 before cutting off the fraction rounds the sizes passed in, which are not
    // negative: 12.34 mm at 40 units per mm is 493.6, then 494.1, then 494. NaN and values outside
    // long are caught below because casting them would be undefined.
    const double v = std::trunc(mm * unitsPerMm + 0.5);
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775808.0)
        return LONG_MAX;
    if (v <= -9223372036854775808.0)
        return LONG_MIN;
    return static_cast<long>(v);
}

// For a range with y from 0 to 100 and a height of 0.5, the bottom band is y 0 to 0.5 and the top
// band y 99.5 to 100; both keep the full width.
tvRange band(const tvRange& r, double height, bool top)
{
    return top ? tvRange(tvPoint(r.min.x, r.max.y - height), r.max)
               : tvRange(r.min, tvPoint(r.max.x, r.min.y + height));
}

tvRange rounded2(const tvRange& r)
{
    return tvRange(tvPoint(round2(r.min.x), round2(r.min.y)), tvPoint(round2(r.max.x), round2(r.max.y)));
}


// Beyond this a coordinate rounded to 2 decimals may overflow to infinity:
// a cover out there does not stand for the rounded range.
constexpr double kCoverLimit = 1e300;

// A NaN edge fails its comparison, so such a cover is refused as well and the path is measured
// exactly instead.
bool usableCover(const tvRange& r)
{
    return std::fabs(r.min.x) <= kCoverLimit && std::fabs(r.min.y) <= kCoverLimit
        && std::fabs(r.max.x) <= kCoverLimit && std::fabs(r.max.y) <= kCoverLimit;
}

} // namespace

// The values stand in the order of Member's fields, so a field added or moved there must be added
// or moved in all four records.
const cCutterRegistration::Member cCutterRegistration::skyCut{
    Member::Search::skyCut, false, true, true, true, "TB26,%ld,%ld;CT1;", true, true, true, "src/cutter_skycut", true};
// setupVicSign fills tiles but not frames, so frameSize has to stay false: with empty frames the
// loop in doContourcut would send nothing. runLogs must stay false too, since those logs print
// logSource without testing it for null.
const cCutterRegistration::Member cCutterRegistration::vicSign{
    Member::Search::vicSign, true, false, false, false, "TB25,%ld,%ld;CT1;", false, false, false, nullptr, false};
// Shares SkyCut's search and sorting; what differs is the tile command, the log source and that no
// mark type is sent.
const cCutterRegistration::Member cCutterRegistration::myCut{
    Member::Search::skyCut, false, true, true, false, "TB25,%ld,%ld;CT1;", true, true, true, "src/cutter_mycut", true};
const cCutterRegistration::Member cCutterRegistration::vulcan{
    Member::Search::vulcan, true, true, true, true, "TB26,%ld,%ld;CT1;", true, true, false, "src/cutter_vulcan", false};

// The rotation is folded in before the search because the search reads the paths' coordinates.
// After a failed search job and driver stay null, which doContourcut and the destructor test. The
// record is kept by reference and must outlive the object.
cCutterRegistration::cCutterRegistration(cTrelvic* doc, const Member& m) : document(doc), member(m)
{
    document->rotatePathsForOutput();
    const bool found = member.search == Member::Search::vicSign ? setupVicSign() : setup();
    if (!found) {
        document->notifyUser(document->_TR(kTextTooFewMarks));
        cancelled = true;
        return;
    }
    job = std::make_unique<cCut>(document);
    driver = job->getDriver();
}

// Runs in full for a cancelled object too, since a failed search may already have set bits and
// folded the rotation. The driver was obtained from the job, so it is closed before the job is
// destroyed.
cCutterRegistration::~cCutterRegistration()
{
    if (driver)
        driver->close();
    document->restorePathsRotation();
    // Exactly the bits the set-up switched on: paths the user had switched
    // off stay off.
    const auto clear = [this](tvList<cPath>& paths) {
        for (cPath& p : paths)
            if (p.isStatus(PathAuxiliary) && marked.count(p.getID()))
                p.getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
    };
    clear(document->getImagePaths());
    if (cSelection* selection = document->getSelection())
        clear(selection->getRegmarks());
    document->setToolModeA(document->getToolModeA() & ~TOOL_FREE_TILES);
    document->getCurrentLayer()->getTiles()->getFreeTiles().clear();
    job.reset();
}

// Maps a point (x, y) to (y, -x). The old maximum x becomes the new minimum y, which keeps the
// corners in order: x 0 to 10, y 0 to 4 turns into x 0 to 4, y -10 to 0.
tvRange cCutterRegistration::rotateRange(const tvRange& r)
{
    return tvRange(tvPoint(r.min.y, -r.max.x), tvPoint(r.max.y, -r.min.x));
}

void cCutterRegistration::log(const char* function, const wxString& text) const
{
    if (member.logSource)
        wxLogMessage("%s %s: %s", member.logSource, function, text);
}

// x is an offset from the left edge of the output range. text is itself the format and must hold
// exactly one floating-point directive.
void cCutterRegistration::record(double x, const char* text, bool frameToo)
{
    if (frameToo)
        framePositions.push_back(x);
    markPositions.push_back(x);
    log("setup", wxString::Format(text, x));
}

std::vector<cCutterRegistration::Measured>
cCutterRegistration::outputCovers(const tvList<cPath>& paths, const std::vector<NodeBoxHint::Entry>* boxes) const
{
    // The transform and the turn getOutputPathRange applies.
    const std::array<double, 9> matrix = document->transformMatrix(true, true);
    const bool turned =
        document->isRotatedForOutput() && document->isFrameViewUpward() && document->isFrameRotate90();
    // One entry for each path, nodeless ones included, so that an entry's index equals the path's
    // place in the list; setup and setAuxiliaryInRows pair them up that way.
    std::vector<Measured> out(paths.size());
    std::size_t i = 0;
    std::size_t known = 0; // the next entry of boxes; paths removed since have theirs skipped
    for (const cPath& p : paths) {
        Measured& m = out[i++];
        if (p.getNodes().empty())
            continue;
        m.path = &p;
        // Both lists run in the same order, so one forward walk is enough. With boxes for A, B and
        // C and B since removed, reaching C steps over B's entry. A path without an entry uses up
        // the walk, and it and those after it are boxed afresh.
        while (boxes && known < boxes->size() && (*boxes)[known].path != &p)
            ++known;
        // The cover widens by the range's margin and room for rounding; the
        // rounding to 2 decimals moves an edge by at most 0.005 of that.
        const NodeBox box = boxes && known < boxes->size() ? (*boxes)[known].box : nodeBox(p);
        m.cover = cTrelvic::transformedCover(matrix, box.box);
        if (turned)
            m.cover = rotateRange(m.cover);
        // Where the cover cannot stand for the path the range is measured at once; with exact set,
        // meets no longer looks at the cover.
        if (!box.finite || !box.holds || !usableCover(m.cover))
            exactly(m);
    }
    return out;
}

cCutterRegistration::Area::Area(const tvRange& r) : own(tvRange::setMinMaxRange(rounded2(r))) {}

// Edges count as inside: a path starting at y 0.5 meets a band that ends at 0.5. Area's own
// corners were put in order when it was built, so only the other range is ordered here.
bool cCutterRegistration::Area::meets(const tvRange& other) const
{
    const tvRange b = tvRange::setMinMaxRange(other);
    return b.min.y <= own.max.y && b.max.y >= own.min.y && b.min.x <= own.max.x && b.max.x >= own.min.x;
}

// Fills the caller's entry in place, so a second test costs no new measurement. An entry without a
// path is returned as it is, with its default ranges.
const cCutterRegistration::Measured& cCutterRegistration::exactly(Measured& m) const
{
    if (!m.exact && m.path) {
        m.range = document->getOutputPathRange(*m.path);
        m.rounded = rounded2(m.range);
        m.exact = true;
    }
    return m;
}

// A cover that misses settles the answer cheaply; one that meets proves nothing yet, so the exact
// range decides. When this returns true for a path, m.range has been measured, and the callers in
// setup rely on that.
bool cCutterRegistration::meets(const Area& area, Measured& m) const
{
    if (!m.exact && !area.meets(m.cover))
        return false;
    return area.meets(exactly(m).rounded);
}

void cCutterRegistration::setAuxiliaryInRows(const Area& bottom, const Area& top)
{
    const auto visit = [&](tvList<cPath>& list, std::vector<Measured>& measured) {
        // The cached ranges are used only when they match the list one to one; otherwise each path
        // is measured on the spot.
        const bool known = measured.size() == list.size();
        std::size_t i = 0;
        for (cPath& p : list) {
            const std::size_t at = i++;
            if (p.getNodes().empty())
                continue;
            const auto inRow = [&](const Area& area) {
                return known ? meets(area, measured[at]) : area.meets(rounded2(document->getOutputPathRange(p)));
            };
            if (!inRow(bottom) && !inRow(top))
                continue;
            // Only bits that were off are noted. A path that already had the bit is left out of
            // marked, so the destructor does not clear it.
            if (!p.isStatus(PathAuxiliary))
                marked.insert(p.getID());
            p.getStatus() |= PathAuxiliary;
        }
    };
    visit(document->getImagePaths(), pathRanges);
    if (cSelection* selection = document->getSelection())
        visit(selection->getRegmarks(), markRanges);
}

// Each neighbouring pair of positions makes one tile, so three marks give two. With an image
// starting at x 0, marks at 10 and 110 and a mark size of 1, the tile runs from 10.5 to 110.5:
// both edges shift by half a mark, from the marks' left edges to their middles.
void cCutterRegistration::buildRanges(const std::vector<double>& positions, std::list<tvRange>& out, bool freeTiles)
{
    log("setup", wxS("Step by step setup."));
    const tvRange I = document->getImageRange();
    const bool upward = document->isFrameViewUpward();
    const double s = markSize;
    // Vulcan marks of type 0 get no half-mark shift. The upward branch below does not use this
    // flag and goes by the mark type alone.
    const bool margins = member.search != Member::Search::vulcan || markType == 1;
    int index = 0;
    for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
        const double m = positions[i];
        const double n = positions[i + 1];
        tvRange t = I;
        if (!upward) {
            t.min.x = I.min.x + m + (margins ? s / 2 : 0.0);
            t.max.x = I.min.x + n + (margins ? s / 2 : 0.0);
            if (margins) {
                t.min.y = I.min.y + s / 2;
                t.max.y = I.max.y - s / 2;
            }
        } else {
            // In the upward view the marks are spaced along the image's y, so the tile is cut
            // along y and then turned. An image of x 0 to 50 with type 0 marks at 10 and 110 gives
            // x 10 to 110, y -50 to 0.
            t.min.y = I.min.y + m;
            t.max.y = I.min.y + n;
            if (markType == 1) {
                t.min.y += s / 2;
                t.max.y += s / 2;
                t.min.x += s / 2;
                t.max.x -= s / 2;
            }
            t = rotateRange(t);
        }
        log("setup", wxString::Format("Tile %d: %f,%f , %f,%f", index++, t.min.x, t.max.x, t.min.y, t.max.y));
        out.push_back(t);
        if (freeTiles)
            document->getCurrentLayer()->getTiles()->getFreeTiles().push_back(t);
    }
}

// Works in two passes. The first counts paths touching the bottom and top rows and takes the
// mark's size and type from the bottom row; the second records the positions of the marks along
// the bottom. Tiles and frames are then built from those positions. A false return leaves the
// marking in place for the destructor to undo.
bool cCutterRegistration::setup()
{
    const bool vulcan = member.search == Member::Search::vulcan;
    document->setToolModeA(document->getToolModeA() | TOOL_FREE_TILES);
    document->getCurrentLayer()->getTiles()->getFreeTiles().clear();
    tiles.clear();
    frames.clear();
    tvList<cPath>& paths = document->getImagePaths();
    // One walk over the nodes boxes every path, for the image range the fit
    // area's switch measures and for the covers below; nothing in between
    // moves a node.
    std::vector<NodeBoxHint::Entry> boxes;
    boxes.reserve(paths.size());
    for (const cPath& p : paths)
        boxes.push_back({&p, p.getNodes().empty() ? NodeBox() : nodeBox(p)});
    {
        const NodeBoxHint hint(*document, boxes);
        document->setFitArea(false);
    }
    markPositions.clear();
    framePositions.clear();

    // Printed marks are dropped before the candidates are counted, so they are neither hits nor
    // positions. Their entries in boxes remain, and outputCovers steps over them.
    if (!vulcan && cTrelvic::hasPathStatus(paths, PathPrintedRegmark)) {
        for (auto it = paths.begin(); it != paths.end();) {
            if (it->isStatus(PathPrintedRegmark)) {
                it->getNodes().clear();
                it = paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    cSelection* selection = document->getSelection();
    const bool selectionMarks = selection && !selection->getRegmarks().empty();
    // Marks in the selection replace the paths as candidates, except for Vulcan, which searches
    // the paths here and adds the selection's marks in the second pass.
    tvList<cPath>& candidates = selectionMarks && !vulcan ? selection->getRegmarks() : paths;
    const bool fromSelection = selectionMarks && !vulcan;
    // Nothing below moves a node nor changes the transform: every output
    // range is measured at most once, for both passes and the marking of
    // the two rows, and only where a cover meets the area tested.
    pathRanges = outputCovers(paths, &boxes);
    markRanges = selection ? outputCovers(selection->getRegmarks()) : std::vector<Measured>();
    std::vector<Measured>& candidateRanges = fromSelection ? markRanges : pathRanges;
    // The measured entries point at paths of the document, so they are dropped on every way out of
    // set-up, the early returns included.
    struct Forget {
        cCutterRegistration& self;
        ~Forget()
        {
            self.pathRanges = {};
            self.markRanges = {};
        }
    } forget{*this};

    const tvRange R = document->getOutputImageRange();
    // The areas tested, each rounded once.
    const Area bottomRow(band(R, kBand, false));
    const Area topRow(band(R, kBand, true));
    markSize = 0.0;
    int hits = 0;
    double W = 0.0, H = 0.0;
    int nodes = 0;
    std::size_t index = 0;
    for (cPath& c : candidates) {
        Measured& m = candidateRanges[index++];
        // A reference, not a copy: the range holds no usable values until meets has measured m, so
        // r may be read only after a test that returned true.
        const tvRange& r = m.range;
        if (c.getNodes().empty())
            continue;
        if (meets(bottomRow, m)) {
            // The first bottom-row path with a width sets the size; one whose width rounds to 0
            // leaves markSize at 0, and the next is measured in its place, with its nodes added to
            // the count.
            if (markSize == 0.0) {
                markSize = W = round2(r.max.x - r.min.x);
                H = round2(r.max.y - r.min.y);
                nodes += static_cast<int>(c.getNodes().size());
            }
            ++hits;
        }
        // A separate test, so a path touching both rows counts twice. Four corner marks give the
        // four hits asked for below.
        if (meets(topRow, m))
            ++hits;
    }
    // W and H are already rounded to 2 decimals, so 5.001 by 4.998 counts as square. With four
    // nodes or more that is type 1; a line of 5 by 0.1 is type 0.
    markType = (W == H && nodes >= 4) ? 1 : 0;
    if (hits < 4)
        return false;
    // From here on the other members work with 1 mm whatever was measured: the mark row is 1 mm
    // high, type 1 marks must be 0.8 to 1.2 mm wide, and the margins are 0.5 mm. Vulcan keeps the
    // measured size.
    if (!vulcan)
        markSize = 1.0;
    log("setup", wxString::Format("Regmark size: %f, type: %d, nodes: %d", markSize, markType, nodes));

    const Area markRow(band(R, markSize, false));
    const Area lowRow(band(R, 1.5, false));
    const Area leftCorner(tvRange(R.min, tvPoint(R.min.x + 1, R.min.y + 1)));
    const Area rightCorner(tvRange(tvPoint(R.max.x - 1, R.min.y), tvPoint(R.max.x, R.min.y + 1)));
    // The three tests of a mark of type 0; corner squares only where asked.
    const auto typeZero = [&](Measured& m, double x, bool corners) {
        const tvRange& r = m.range;
        if (corners && meets(leftCorner, m))
            record(0.0, "Top Xmark 1 L: %f");
        if (corners && meets(rightCorner, m))
            record(R.max.x - R.min.x, "Top Xmark 2 L: %f");
        if (meets(lowRow, m) && std::fabs(r.max.x - r.min.x) < 1.5)
            record(x, "Xmark L: %f");
    };
    const auto secondPass = [&](tvList<cPath>& list, std::vector<Measured>& ranges, bool corners) {
        std::size_t i = 0;
        for (cPath& c : list) {
            Measured& m = ranges[i++];
            const tvRange& r = m.range;
            if (c.getNodes().empty())
                continue;
            if (!meets(markRow, m))
                continue;
            const double x = r.min.x - R.min.x;
            const double w = std::fabs(r.max.x - r.min.x);
            if (markType == 1) {
                // Lets the width differ by 0.2 mm either way: a 5 mm mark is accepted from 4.8 to
                // 5.2.
                if (w >= markSize - 0.2 && w <= markSize + 0.2)
                    record(x, "Xmark: %f");
            } else {
                typeZero(m, x, corners);
            }
        }
    };
    if (!vulcan) {
        secondPass(candidates, candidateRanges, fromSelection);
    } else {
        secondPass(paths, pathRanges, true);
        // Marks of the selection: each gives a tile and (unlike the original
        // design, whose last tiles then had no frame and were left uncut) its frame.
        std::size_t i = 0;
        if (selection)
            for (cPath& mark : selection->getRegmarks()) {
                Measured& m = markRanges[i++];
                const tvRange& r = m.range;
                if (mark.getNodes().empty() || !meets(markRow, m))
                    continue;
                const double w = std::fabs(r.max.x - r.min.x);
                if (w >= markSize - 0.2 && w <= markSize + 0.2)
                    record(r.min.x - R.min.x, "Xmark: %f");
            }
    }
    const tvRange I = document->getImageRange();
    log("setup", wxString::Format("Range: %0.2f - %0.2f : %0.2f - %0.2f", I.min.x, I.max.x, I.min.y, I.max.y));
    setAuxiliaryInRows(bottomRow, topRow);

    // unique removes only neighbours that are equal, hence the sort. This drops repeats such as a
    // left-edge mark recorded at 0 by both the corner and the low-row test.
    for (std::vector<double>* list : {&markPositions, &framePositions}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    // Without two marks there is no tile: refused like too few hits.
    if (markPositions.size() < 2)
        return false;

    buildRanges(markPositions, tiles, true);
    // The outer tiles are stretched to the image's edges so that contours beyond the middle of the
    // first and last mark still fall in a tile. The frames below stay mark to mark, because their
    // size goes to the cutter; the difference becomes the job's origin.
    if (!tiles.empty()) {
        if (!document->isFrameViewUpward()) {
            tiles.front().min.x = I.min.x - (vulcan ? 1.0 : 0.0);
            tiles.back().max.x = I.max.x + (vulcan ? 1.0 : 0.0);
        } else {
            const tvRange J = rotateRange(I);
            tiles.front().min.y = J.min.y;
            tiles.front().max.y = J.max.y;
        }
    }
    buildRanges(framePositions, frames, false);
    return true;
}

bool cCutterRegistration::setupVicSign()
{
    document->setToolModeA(document->getToolModeA() | TOOL_FREE_TILES);
    document->getCurrentLayer()->getTiles()->getFreeTiles().clear();
    tiles.clear();
    document->setFitArea(false);
    markPositions.clear();
    const tvRange I = document->getImageRange();
    for (cPath& p : document->getImagePaths()) {
        if (p.getNodes().empty())
            continue;
        const tvRange r = document->getPathRange(p);
        const double edges[] = {r.min.y - I.min.y, r.max.y - I.min.y, r.min.y - I.max.y, r.max.y - I.max.y,
                                r.min.x - I.min.x, r.max.x - I.min.x, r.min.x - I.max.x, r.max.x - I.max.x};
        // Comparing both of the path's edges with both image edges on each axis marks whatever
        // lies within 0.1 mm of the border, bars or not.
        if (std::any_of(std::begin(edges), std::end(edges), [](double d) { return std::fabs(d) < 0.1; })) {
            if (!p.isStatus(PathAuxiliary))
                marked.insert(p.getID());
            p.getStatus() |= PathAuxiliary;
        }
        const double height = std::fabs(r.max.y - r.min.y);
        if (std::fabs(r.min.y - I.min.y) < 0.25 && height > 5 && height < 25) {
            // The last bar is taken at its right edge, the others at their left, so the tiles span
            // the whole image. Bars at 0 to 1, 250 to 251 and 499 to 500 give positions 0, 250 and
            // 500, hence two tiles of 250.
            const bool right = std::fabs(r.min.x - I.max.x) < 0.25 || std::fabs(r.max.x - I.max.x) < 0.25;
            markPositions.push_back((right ? std::max(r.min.x, r.max.x) : std::min(r.min.x, r.max.x)) - I.min.x);
        }
    }
    std::sort(markPositions.begin(), markPositions.end());
    markPositions.erase(std::unique(markPositions.begin(), markPositions.end()), markPositions.end());
    if (markPositions.size() < 2)
        return false;
    for (std::size_t i = 0; i + 1 < markPositions.size(); ++i) {
        tvRange t = I;
        t.min.x = I.min.x + markPositions[i];
        t.max.x = I.min.x + markPositions[i + 1];
        tiles.push_back(t);
    }
    return true;
}

// The checks run from the cheapest refusal to the question for the user, and the port is opened
// only after all of them have passed.
void cCutterRegistration::doContourcut(bool toPlotFile)
{
    if (cancelled || !job)
        return;
    // Without a cutter to drive the user is told why before being asked to
    // set the knife, and nothing goes to the port or the spooler.
    if (!driver->checkCutterChosen())
        return;
    // The mark commands set the cutter reading its marks: only for a run
    // that will cut a path in one of its tiles (a refusal has told the user
    // why), before the knife is asked for.
    job->setZOLP(RegistrationMode::cutterRegistration());
    job->setImageScale(document->getImageScale());
    if (!mayStartJobIn(*job, tiles))
        return;
    if (toPlotFile)
        driver->setDeviceType(Com::deviceFile);
    // Asked after the switch to a file above, so a plot-file run skips the prompt, as does a
    // cutter already set to a file.
    if (!driver->getCom()->isFile()) {
        const wxString prompt = member.knifePrompt ? wxString(wxS("Set the knife above the first registrationmark."))
                                                   : document->_TR(kTextConfirm);
        cDocumentDriverOwner owner(document);
        cUserQuestion* question = owner.getUserQuestion();
        // The user sets the knife and then confirms: OK goes on, Cancel sends nothing.
        if (!question || !question->askOkCancel(prompt, wxString()))
            return;
    }
    wxSafeYield();
    platform::PowerBlocker awake(wxS("Trelvic is sending data to machine."));
    // Empty on GTK; kept for desktops that show a job's progress.
    wxAppProgressIndicator progress(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, 100);
    progress.Pulse();

    driver->getCom()->setSpooling(member.spooling);
    driver->open();
    // The operator ended the wait for a network cutter's connection (or the
    // program is quitting): nothing was sent, and nothing is told.
    if (driver->getCom()->wasWaitEnded())
        return;
    if (member.afterOpen)
        driver->initialise();
    if (member.markTypeCommands) {
        driver->sendCommand(wxS("BD:102,1;"));
        driver->sendCommand(markType == 1 ? wxS("BD:103,1;") : wxS("BD:103,0;"));
    }
    bool sent = true;
    const std::list<tvRange>& sizes = member.frameSize ? frames : tiles;
    // tiles and frames come from the same positions in the same order, so the n-th frame belongs
    // to the n-th tile; the two iterators must advance together.
    auto frame_ = sizes.begin();
    for (auto tile = tiles.begin(); tile != tiles.end() && frame_ != sizes.end(); ++tile, ++frame_) {
        // Loaded first for each tile, so that the copies, laps, weed frame and sorting set below
        // override the configuration instead of being replaced by it.
        job->loadConfig();
        tvList<tvRange>& freeTiles = document->getCurrentLayer()->getTiles()->getFreeTiles();
        // The layer holds just the current tile during its cut. This also replaces the free tiles
        // left by buildRanges, which were copied before the outer ones were stretched.
        freeTiles.clear();
        freeTiles.push_back(*tile);
        job->setNumCopies(1);
        job->setNumLaps(1);
        job->setWeedFrame(false);
        job->setWeedFrameDistance(0.0);
        if (member.setOrigin) {
            job->setSortPaths(true);
            job->setSortXY(true);
            if (member.zigZag)
                job->setSortZigZag(true);
            // Zero for inner tiles. If the image starts at 0 and the first frame at 0.5, the
            // stretched first tile starts at 0 and the offset is -0.5.
            const double offset = tile->min.x - frame_->min.x;
            job->setOrigin(offset, 0.0);
            if (member.runLogs)
                wxLogMessage("%s doContourcut: Offset: %f", member.logSource, offset);
        }
        const double X = std::fabs(frame_->max.x - frame_->min.x);
        const double Y = std::fabs(frame_->max.y - frame_->min.y);
        if (member.runLogs)
            wxLogMessage("%s doContourcut: Xsize: %f , YSize: %f", member.logSource, X, Y);
        // tileCommand needs exactly two %ld directives to match the two longs. At 40 units per mm
        // a frame of 100 by 50 mm sends 4000 and 2000.
        driver->sendCommand(wxString::Format(member.tileCommand, frameUnits(X, driver->getXResolution()),
                                             frameUnits(Y, driver->getYResolution())));
        job->setZOLP(RegistrationMode::cutterRegistration());
        job->setImageScale(document->getImageScale());
        if (!member.setOrigin) {
            job->setSortPaths(true);
            job->setSortXY(true);
        }
        // A stopped or failed tile has told why and closed the port: the
        // remaining tiles are not sent.
        if (!job->cutWithProgress()) {
            sent = false;
            break;
        }
        // X is the width just sent in the mark command, so the move along x spans the same frame
        // the cutter was told about.
        driver->moveTo(X, 0.0);
        driver->pageFeed();
        // A port in error drops every write: the remaining tiles would only
        // tell the same failure again.
        if (driver->isError())
            break;
    }
    // Skipped after a stopped or failed tile, whose port is already closed. Leaving the loop on a
    // driver error keeps sent true, so these steps still run then.
    if (sent) {
        driver->pageFeed();
        job->closeHeldPort(); // a spooler port's job goes to the spooler there
    }
    progress.SetValue(0);
    progress.Reset();
    wxSafeYield();
}

wxImage cCutterRegistration::pictureOf(const unsigned char* bytes, std::size_t count)
{
    wxImage image(kPicture, kPicture, true);
    for (int y = 0; y < kPicture; ++y)
        for (int x = 0; x < kPicture; ++x) {
            // Rows follow each other without padding: pixel (0, 0) is byte 13 and pixel (2, 1) is
            // byte 13 + 441 + 2 = 456.
            const std::size_t at = kPictureHeader + static_cast<std::size_t>(kPicture) * y + x;
            const unsigned char v = at < count ? bytes[at] : 0;
            image.SetRGB(x, y, v, v, v);
        }
    return image;
}

wxBitmap cCutterRegistration::readImage(cDriver* driver)
{
    driver->sendCommand(wxS("BD:107;"));
    const std::size_t total = kPictureHeader + static_cast<std::size_t>(kPicture) * kPicture;
    std::vector<unsigned char> buffer(total, 0);
    std::size_t got = 0;
    // One read may return only part of the picture, so reading goes on behind what has arrived
    // until all 194494 bytes are in. Only got is passed on, so a short picture is still returned.
    while (got < total) {
        const int n = driver->getCom()->read(reinterpret_cast<char*>(buffer.data() + got),
                                             static_cast<int>(total - got));
        if (n <= 0)
            break; // the cutter stopped sending, or the port's limit passed
        got += static_cast<std::size_t>(n);
    }
    return wxBitmap(pictureOf(buffer.data(), got));
}

void cCutterRegistration::setBitPixel(const unsigned char* bits, wxImage& image, int n, int x, int y)
{
    // Bits count from the high end of each byte: n = 10 is byte 1 with mask 0x20. Nothing is
    // checked here, so bits must hold at least n / 8 + 1 bytes and n must not be negative.
    const bool set = (bits[n / 8] & (0x80 >> (n % 8))) != 0;
    const unsigned char v = set ? 0 : 255;
    image.SetRGB(x, y, v, v, v);
}

} // namespace trv

/*
 * Works out the layout of the printed marks from the ranges of the design's paths and turns it,
 * with the user's settings, into one OPOS command for the cutter. analyseMarks fills a MarkLayout
 * in millimetres, and markerBlock converts it and ends with the order to load the marks.
 * setUpCutJob then prepares the job that cuts the design, as the roll loop does in each cycle. The
 * settings are read from and written to the XML store under the same keys.
 */
#include "registration/opos_marks.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "document/trelvic.h"
#include "model/path.h"
#include "model/path_marks.h"
#include "model/range.h"
#include "model/xml.h"
#include "registration/mark_prologues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace trv::opos {

// Shared by Settings and the barcode loop's folder saver, so that a folder saved during a run is
// found by the next read.
const char* const kBarcodeFolderKey = "summa_oposbarcodefolder";

namespace {

// The set-up block counts in 1/40 mm, whatever the driver's resolution.
constexpr double kBlockUnits = 40.0;
// A mark's size may differ this much (mm) from the one at the corner.
constexpr double kSizeTolerance = 0.5;
// Size (mm) when no path covers the corner point.
constexpr double kDefaultMarkSize = 2.0;

bool contains(const tvRange& r, const tvPoint& p)
{
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

bool nearSize(double extent, double size)
{
    // Both limits count as inside: for a size of 2 mm, extents from 1.5 to 2.5 mm pass.
    return std::fabs(extent) >= size - kSizeTolerance && std::fabs(extent) <= size + kSizeTolerance;
}

std::string item(const char* format, long value)
{
    char text[64];
    // format must hold exactly one %ld; the long parameter widens int arguments such as the mark
    // count to match it.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

void Settings::setDefault()
{
    type = typeOpos;
    origin = 0;
    cutOff = 0;
    panelling = 0;
    automation = automationOff;
    recutOffset = 40;
    barcodeFolder.clear();
}

void Settings::read(xml& store)
{
    store.get("summa_opostype", &type);
    store.get("summa_oposorigin", &origin);
    store.get("summa_oposcutoff", &cutOff);
    store.get("summa_opospanelling", &panelling);
    store.get("summa_oposautomation", &automation);
    store.get("summa_oposrecutoffset", &recutOffset);
    store.get(kBarcodeFolderKey, barcodeFolder);
}

void Settings::write(xml& store) const
{
    store.set("summa_opostype", type);
    store.set("summa_oposorigin", origin);
    store.set("summa_oposcutoff", cutOff);
    store.set("summa_opospanelling", panelling);
    store.set("summa_oposautomation", automation);
    store.set("summa_oposrecutoffset", recutOffset);
    store.set(kBarcodeFolderKey, barcodeFolder);
}

MarkLayout analyseMarks(cTrelvic& doc, cPathMarks* flagged)
{
    MarkLayout marks;
    const tvRange image = doc.getImageRange();
    // A fallback that holds when the top row shows fewer than two marks: a design 102 mm wide
    // gives 100 mm.
    marks.markerXDistance = doc.getImageSize().x - kDefaultMarkSize;

    // Each path's range once: a design may hold a hundred thousand paths.
    tvList<cPath>& paths = doc.getImagePaths();
    std::vector<std::pair<cPath*, tvRange>> ranges;
    ranges.reserve(paths.size());
    for (cPath& p : paths)
        ranges.emplace_back(&p, doc.getPathRange(p));

    // Half a millimetre inside the corner with the lowest x and y. The first path in list order
    // whose range covers this point sets the mark size by its width, and every later step measures
    // against that size.
    const tvPoint corner(image.min.x + 0.5, image.min.y + 0.5);
    for (const auto& [path, r] : ranges)
        if (contains(r, corner)) {
            marks.markSize = r.max.x - r.min.x;
            break;
        }
    const double s = marks.markSize;

    // Four strips along the edges of the image, each one mark size deep. For an image from 0 to
    // 100 mm in x and marks of 2 mm, lowX spans 0 to 2 and highX 98 to 100.
    tvRange lowY = image, lowX = image, highY = image, highX = image;
    lowY.max.y = image.min.y + s;
    lowX.max.x = image.min.x + s;
    highY.min.y = image.max.y - s;
    highX.min.x = image.max.x - s;
    std::vector<std::pair<cPath*, tvRange>> border;
    for (const auto& entry : ranges) {
        const tvRange& r = entry.second;
        if (r.unionRange(lowY) || r.unionRange(lowX) || r.unionRange(highY) || r.unionRange(highX))
            border.push_back(entry);
    }
    // flagged may be null when only the layout is wanted. Every border path is marked, whether or
    // not it has the size of a mark.
    if (flagged)
        for (const auto& entry : border)
            flagged->mark(*entry.first);

    // One border path of another size decides for the XY line and ends the search; type 0 needs
    // all of them to be near the mark size in both directions.
    for (const auto& [path, r] : border) {
        if (nearSize(r.max.x - r.min.x, s) && nearSize(r.max.y - r.min.y, s)) {
            marks.detectedType = 0;
        } else {
            marks.detectedType = 1; // a printed XY line
            break;
        }
    }

    tvRange topRow = image;
    // Deeper than the edge strips by the tolerance. Only the width is compared here, not the
    // height.
    topRow.min.y = image.max.y - (s + kSizeTolerance);
    std::vector<double> left;
    for (const auto& [path, r] : ranges)
        if (r.unionRange(topRow) && nearSize(r.max.x - r.min.x, s))
            left.push_back(r.min.x);
    if (left.size() >= 2) {
        std::sort(left.begin(), left.end());
        // Only the gap between the two leftmost marks is taken, so the row is treated as evenly
        // spaced: left edges at 0, 50 and 100 mm give a distance of 50 and a count of 3. Sorting
        // is needed because paths come in list order.
        marks.markerXDistance = std::fabs(left[1] - left[0]);
    }
    marks.markerXCount = static_cast<int>(left.size());
    return marks;
}

std::string markerBlock(const Settings& settings, const MarkLayout& marks, double imageHeight, bool forPlotFile)
{
    std::string block = "\x1b;@:";
    block += item("SET MARKER_X_DIS=%ld.", deviceUnits(marks.markerXDistance, kBlockUnits));
    // Taking one mark size off the height gives the distance between equal edges of the marks: 202
    // mm with marks of 2 mm leaves 200 mm, sent as 8000.
    block += item("SET MARKER_Y_DIS=%ld.", deviceUnits(imageHeight - marks.markSize, kBlockUnits));
    block += item("SET MARKER_X_SIZE=%ld.", deviceUnits(marks.markSize, kBlockUnits));
    block += item("SET MARKER_Y_SIZE=%ld.", deviceUnits(marks.markSize, kBlockUnits));
    block += item("SET MARKER_X_N=%ld.", marks.markerXCount);
    if (settings.type == Settings::typeOpos)
        block += "SET SPECIAL_LOAD=OPOS.";
    else if (settings.type == Settings::typeOposXY || (forPlotFile && settings.type == Settings::typeBarcode))
        block += "SET SPECIAL_LOAD=OPOS_XY.";
    static const char* const origins[] = {"SET OPOS_ORIGIN=MARK.", "SET OPOS_ORIGIN=XY_LINE.",
                                          "SET OPOS_ORIGIN=CURRENT_POSITION.", "SET OPOS_ORIGIN=CENTER_OF_MEDIA."};
    // An index outside the table adds no item, which also keeps a stored value that is out of
    // range from reading past the array. Panelling below is guarded the same way.
    if (settings.origin >= 0 && settings.origin < 4)
        block += origins[settings.origin];
    block += settings.automation == Settings::automationSheets ? "SET OPOS_SHEET_MODE ON."
                                                               : "SET OPOS_SHEET_MODE OFF.";
    static const char* const panels[] = {"SET OPOS_PANELLING OFF.", "SET OPOS_PANELLING ON.",
                                         "SET OPOS_PANELLING ON4."};
    if (settings.panelling >= 0 && settings.panelling < 3)
        block += panels[settings.panelling];
    // Sent for any automation but off, and as stored: unlike the lengths above, it is not
    // multiplied by kBlockUnits.
    if (settings.automation != Settings::automationOff)
        block += item("SET RECUT_OFFSET=%ld.", settings.recutOffset);
    // Comes after all the SET items, so they are in place when the marks are loaded.
    block += "LOAD_MARKERS.";
    block += "END.";
    return block;
}

void setUpCutJob(cTrelvic& doc, cCut& job, const wxString& afterCut, bool cutOff)
{
    job.setWeedFrame(false);
    job.setNumCopies(1);
    job.setNumLaps(1);
    job.setOrigin(0.0, 0.0);
    job.setImageScale(doc.getImageScale());
    cDriver* driver = job.getDriver();
    driver->setCommand(cDriver::cmdPageFeed, wxString());
    wxString after = afterCut;
    // The terminator separates the two commands and is added only together with a cut-off command,
    // so a driver without one gets afterCut unchanged.
    if (cutOff && !driver->getCommand(cDriver::cmdCutoffTool).empty())
        after << driver->getCommand(cDriver::cmdTerminator) << driver->getCommand(cDriver::cmdCutoffTool);
    driver->setCommand(cDriver::cmdAfterCutCmd, after);
    job.useEndPosition(true);
}

} // namespace trv::opos

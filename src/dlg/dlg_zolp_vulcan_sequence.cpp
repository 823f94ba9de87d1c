// The camera dialog's registration run: from the first printed mark to a cut
// that lies on the print. Start centres the camera on the first mark; the run
// then walks the head from mark to mark along the design's lower and upper
// edges, registers each column of marks (origin, rotation, scale) from three
// of them and cuts the column where it is printed.
//
// The mark model (which marks there are, where the columns lie) comes from
// the document (setup, which runs on every Start); the column geometry is
// trv::contourcut's. Everything runs on the main thread inside the Start
// command; the head operations yield so that Escape can set `cancelled`,
// which the run looks at between marks and between copies.

#include "dlg/dlg_zolp_vulcan.h"

#include "camera/symbol_detector.h"
#include "cut/cut.h"
#include "cut/start_check.h"
#include "device/driver.h"
#include "dlg/camera_panel.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "registration/contourcut.h"
#include "widgets/gui_helper.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace trv::dialogs {

namespace {

constexpr long kTextPortFailed = 33;
constexpr long kTextTooFewMarks = 68;
constexpr long kTextRunCancelled = 541;
constexpr long kTextFirstMarkNotFound = 542;
constexpr long kTextEndQuestion = 543;
constexpr long kTextStayAtLastMark = 544;
constexpr long kTextBackToOrigin = 545;

constexpr std::uint64_t kFreeTileDrawing = 0x1000; // first tool-mode word
constexpr double kCountingStrip = 0.5;             // mm at the bottom and top edge
constexpr double kWidthTolerance = 0.2;            // mm around the mark diameter
constexpr double kRoundingSlack = 1e-9;

tvPoint plus(const tvPoint& a, const tvPoint& b)
{
    return tvPoint(a.x + b.x, a.y + b.y);
}

tvPoint minus(const tvPoint& a, const tvPoint& b)
{
    return tvPoint(a.x - b.x, a.y - b.y);
}

bool finitePositive(double v)
{
    return std::isfinite(v) && v > 0;
}

} // namespace

// --- Start -------------------------------------------------------------------------

void dlg_zolp_vulcan::startRegistration()
{
    BusyGuard guard(busy);
    if (!guard.held())
        return;
    // A length refused as it was read (told there) starts no run: the
    // operator sees the length kept before the head moves.
    if (!readCopies())
        return;
    // Escape during the operator's help ends the run at this Start, also
    // when the design open then cannot be set up or cut (a copy's code
    // loaded it): the first design comes back with the abort.
    if (!centreFirstMark && cancelled) {
        fail(kTextRunCancelled);
        return;
    }
    if (!setup()) {
        message(kTextTooFewMarks);
        return;
    }
    // Before the first move: a run that cuts nothing would walk every mark
    // and end with "All copies have been cut."
    if (!hasPathsToCut())
        return;
    tvPoint start = headPosition;

    if (!centreFirstMark) {
        // Resume at the mark the operator jogged onto.
        if (detector)
            detector->enableDetection(true);
        if (cameraPanel)
            cameraPanel->setKeyboardJogging(false);
        runSequence();
        return;
    }

    // A new run: an Escape pressed outside a run is no reason to stop it.
    cancelled = false;
    if (cameraPanel) {
        cameraPanel->setKeyboardJogging(false);
        cameraPanel->setQRIcon(false);
    }
    int result = 0;
    centreOnMark(start, result);
    start = headPosition;
    if (cameraPanel) {
        cameraPanel->showTimeIcon(false);
        cameraPanel->showMagnifierIcon(false);
    }

    if (scanQRCode && !cancelled) {
        bool loaded = scanFirstQRCode(true, start);
        if (!loaded && !cancelled)
            loaded = scanFirstQRCode(false, start);
        // A design the code names that cannot be cut: the reason told, the
        // run does not start and the dialog's own design comes back.
        if (loaded && !loadedDesignCuts()) {
            abortSequence();
            return;
        }
    }
    // Escape, or a cutter that dropped its connection, while the first mark
    // was centred or its code read.
    if (cancelled) {
        fail(kTextRunCancelled);
        return;
    }
    if (detector)
        detector->setSymbolRadius(markDiameter / 2);
    moveAndDetect(start);
    // Escape while the head went back to the first mark.
    if (cancelled) {
        fail(kTextRunCancelled);
        return;
    }
    if (detector)
        detector->enableDetection(true);
    if (cameraPanel)
        cameraPanel->setKeyboardJogging(false);
    runSequence();
}

// --- the mark model ------------------------------------------------------------------

bool dlg_zolp_vulcan::setup()
{
    document->setToolModeA(document->getToolModeA() | kFreeTileDrawing);
    auto layer = document->getCurrentLayer();
    if (cTiles* tiles = layer->getTiles())
        tiles->getFreeTiles().clear();
    cutColumns.clear();
    markColumns.clear();
    document->setFitArea(false);
    markX.clear();
    markXFromEdge.clear();
    multiColumn = false;

    // Marks printed from a transfer file are not part of the design to cut.
    tvList<cPath>& paths = document->getImagePaths();
    if (cTrelvic::hasPathStatus(paths, PathPrintedRegmark)) {
        for (auto it = paths.begin(); it != paths.end();) {
            if (it->getStatus() & PathPrintedRegmark) {
                markedPaths.unmark(*it);
                it->getNodes().clear();
                it = paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The paths may still be turned from the last Start: turned back first,
    // or the layer's rotation would be applied a second time.
    if (document->isRotatedForOutput())
        document->restorePathsRotation();
    layer = document->getCurrentLayer();
    layer->setRotation(layerRotation);
    document->rotatePathsForOutput();

    markDiameter = 0;
    const tvRange image = document->getImageRange();
    const tvRange bottomStrip(tvPoint(image.min.x, image.min.y), tvPoint(image.max.x, image.min.y + kCountingStrip));
    const tvRange topStrip(tvPoint(image.min.x, image.max.y - kCountingStrip), tvPoint(image.max.x, image.max.y));

    // Every path is measured once: the count, the offsets and the strips
    // taken out of the cut all read these ranges.
    cSelection* selection = document->getSelection();
    auto rangesOf = [&](const tvList<cPath>& list) {
        std::vector<tvRange> ranges;
        ranges.reserve(list.size());
        for (const cPath& path : list)
            ranges.push_back(document->getOutputPathRange(path));
        return ranges;
    };
    const std::vector<tvRange> imageRanges = rangesOf(paths);
    const std::vector<tvRange> selectionRanges =
        selection ? rangesOf(selection->getRegmarks()) : std::vector<tvRange>();
    auto countIn = [&](const std::vector<tvRange>& ranges) {
        int count = 0;
        for (const tvRange& r : ranges) {
            if (r.unionRange(bottomStrip)) {
                ++count;
                if (markDiameter == 0)
                    markDiameter = tvRange::round(r.max.x - r.min.x, 2);
            }
            if (r.unionRange(topStrip))
                ++count;
        }
        return count;
    };
    const std::vector<tvRange>* markRanges = &selectionRanges;
    int counted = countIn(selectionRanges);
    if (counted == 0) {
        markRanges = &imageRanges;
        counted = countIn(imageRanges);
    }
    if (counted < 4 || !finitePositive(markDiameter))
        return false;
    const double d = markDiameter;

    const tvRange output = document->getOutputImageRange();
    const tvRange offsetStrip(output.min, tvPoint(output.max.x, output.min.y + d));
    for (const tvRange& r : *markRanges) {
        const double width = std::fabs(r.max.x - r.min.x);
        if (!r.unionRange(offsetStrip) || !(width >= d - kWidthTolerance - kRoundingSlack)
            || !(width <= d + kWidthTolerance + kRoundingSlack))
            continue;
        markXFromEdge.push_back(r.min.x - output.min.x);
        markX.push_back(r.min.x - output.min.x);
    }

    wxLogMessage("Range: %0.2f - %0.2f : %0.2f - %0.2f", image.min.x, image.max.x, image.min.y, image.max.y);

    // The marks' strips out of the cut (as markPathsInRange takes them).
    const tvRange outBottom(output.min, tvPoint(output.max.x, output.min.y + kCountingStrip));
    const tvRange outTop(tvPoint(output.min.x, output.max.y - kCountingStrip), output.max);
    auto takeOut = [&](tvList<cPath>& list, const std::vector<tvRange>& ranges) {
        auto r = ranges.begin();
        for (cPath& path : list) {
            const tvRange& range = *r++;
            if (range.unionRange(outBottom) || range.unionRange(outTop))
                markedPaths.mark(path);
        }
    };
    takeOut(paths, imageRanges);
    if (selection)
        takeOut(selection->getRegmarks(), selectionRanges);

    // Sorted ascending (the order compare_xlength gives), equal offsets once.
    markX.sort();
    markX.unique();
    markXFromEdge.sort();
    markXFromEdge.unique();
    // Without two marks of the measured size in the bottom row no column can
    // be formed.
    if (markX.size() < 2 || markXFromEdge.size() < 2)
        return false;
    columnRightMark = std::next(markX.begin());

    auto columnsOf = [&](const std::list<double>& offsets, std::list<tvRange>& columns) {
        if (offsets.size() == 2) {
            columns.push_back(image);
            return;
        }
        for (auto a = offsets.begin(), b = std::next(a); b != offsets.end(); ++a, ++b) {
            tvRange column = image;
            column.min.x = image.min.x + *a;
            column.max.x = image.min.x + *b + d;
            columns.push_back(column);
        }
    };
    multiColumn = markX.size() != 2;
    columnsOf(markX, cutColumns);
    if (!document->isFrameViewUpward()) {
        cutColumns.front().min.x = image.min.x;
        cutColumns.back().max.x = image.max.x;
    }
    columnsOf(markXFromEdge, markColumns);
    const double shift = cutColumns.front().min.x - markColumns.front().min.x;
    for (double& x : markX)
        x += shift;
    return true;
}

bool dlg_zolp_vulcan::hasPathsToCut()
{
    // The settings the columns are cut with (cutColumn reads them again).
    cutJob->loadConfig();
    return mayStartJobIn(*cutJob, cutColumns);
}

bool dlg_zolp_vulcan::loadedDesignCuts()
{
    if (!setup()) {
        message(kTextTooFewMarks);
        return false;
    }
    return hasPathsToCut();
}

// --- the run ---------------------------------------------------------------------------

void dlg_zolp_vulcan::runSequence()
{
    // Haiwojia cutters move their x origin past each cut column.
    double haiwojiaShift = 0;
    if (driver)
        driver->enableToolOffset(false);

    enum class Step { nextCopy, first, second, column, third, fourth, endOfCopy };
    Step step;
    switch (sequenceStep) {
    case 0:
        step = Step::first;
        break;
    case 1:
        step = Step::second;
        break;
    case 3:
        step = Step::third;
        break;
    case 2:
        step = Step::fourth;
        break;
    default:
        // A new run: Start has cleared cancelled before the first mark was
        // centred; an Escape since then stops this run.
        copyIndexX = 0;
        copyIndexY = 0;
        copyCount = 0;
        step = Step::nextCopy;
        break;
    }
    copyRefused = false;
    // A resume after setup's rebuild: the column worked on, by its index.
    if (step == Step::third || step == Step::fourth) {
        if (!restoreColumn(columnIndex)) {
            fail(kTextRunCancelled);
            return;
        }
    }

    auto failed = [&](long text) {
        fail(text);
        return true;
    };
    // The operator jogs onto the mark and presses Start again.
    auto manualHelp = [&] {
        if (detector)
            detector->enableDetection(true);
        if (cameraPanel)
            cameraPanel->setKeyboardJogging(true);
        centreFirstMark = false;
    };
    // Where gotoNextMark leaves the run: true when the run stops here.
    auto stopsAt = [&](int reached) {
        if (reached == 1)
            return failed(kTextRunCancelled);
        if (reached == 3) {
            manualHelp();
            return true;
        }
        return false;
    };
    // Centres the camera on the mark near the head; false when the
    // operator must help.
    auto centred = [&](tvPoint& mark) {
        int result = 0;
        mark = centreOnMark(headPosition, result);
        // A centring that Escape or a dropped connection ended is no mark
        // for the operator to jog onto: the run ends.
        if (cancelled) {
            fail(kTextRunCancelled);
            return false;
        }
        if (result != 3)
            return true;
        manualHelp();
        return false;
    };
    const double& d = markDiameter; // a loaded design brings its own
    auto height = [&] { return printedExtent().y; };
    auto width = [&] { return printedExtent().x; };
    auto columnWidth = [&] { return multiColumn ? *columnRightMark : width() - d; };

    while (true) {
        // Escape (or a cutter that dropped its connection) stops the run
        // before its next step, also when it was typed while the run only
        // sent or waited and did not look at the keys.
        if (stopRequested()) {
            fail(kTextRunCancelled);
            return;
        }
        int result = 0;
        switch (step) {
        case Step::nextCopy:
            nextRowFound = false;
            sequenceStep = 0;
            step = Step::first;
            break;

        case Step::first:
            mark1 = centreOnMark(headPosition, result);
            if (copyCount == 0 && (result == 3 || cancelled)) {
                // A mark seen but not settled on has been told already.
                if (offMarkTold && !cancelled)
                    abortSequence();
                else
                    fail(kTextFirstMarkNotFound);
                return;
            }
            if (cancelled) {
                fail(kTextRunCancelled);
                return;
            }
            if (result == 3) {
                manualHelp();
                return;
            }
            copyOrigin = mark1;
            if (copyIndexY == 0)
                columnFirstMark = mark1;
            sequenceStep = 1;
            if (stopsAt(gotoNextMark(false, plus(copyOrigin, predictOffset(0, height() - d)))))
                return;
            step = Step::second;
            break;

        case Step::second:
            if (!centred(mark2))
                return;
            if (copyCount == 0)
                markVectorY = minus(mark2, mark1);
            if (!useSheet) {
                if (copiesY == 0) {
                    headPosition = plus(copyOrigin, predictOffset(0, height() - d + copiesDistance + d));
                    if (gotoNextMark(false, headPosition) == 2)
                        nextRowFound = true;
                } else {
                    nextRowFound = true;
                }
            }
            if (cancelled) {
                fail(kTextRunCancelled);
                return;
            }
            columnRightMark = std::next(markX.begin());
            columnRightMarkStart = columnRightMark;
            currentMarkColumn = markColumns.begin();
            currentCutColumn = cutColumns.begin();
            columnIndex = 0;
            step = Step::column;
            break;

        case Step::column:
            if (currentCutColumn == cutColumns.end()) {
                step = Step::endOfCopy;
                break;
            }
            if (driver)
                driver->enableToolOffset(false);
            sequenceStep = 3;
            if (stopsAt(gotoNextMark(false, plus(copyOrigin, predictPoint(columnWidth(), height() - d)))))
                return;
            step = Step::third;
            break;

        case Step::third:
            if (!centred(mark3))
                return;
            if (copyCount == 0)
                markVectorX = minus(mark3, mark2);
            sequenceStep = 2;
            if (stopsAt(gotoNextMark(false, plus(copyOrigin, predictPoint(columnWidth(), 0)))))
                return;
            step = Step::fourth;
            break;

        case Step::fourth:
            if (!centred(mark4))
                return;
            // The last moment at which the run can still stop without a cut.
            cutTold = false;
            if (stopRequested() || !cutColumn(haiwojiaShift)) {
                // A cut that was stopped has said so already.
                fail(cutTold ? 0 : kTextRunCancelled);
                return;
            }
            waitAfterCut();
            if (detector)
                detector->enableDetection(true);
            if (columnRightMark != markX.end())
                ++columnRightMark;
            mark2 = mark3;
            mark1 = mark4;
            if (std::next(currentMarkColumn) != markColumns.end())
                ++currentMarkColumn;
            ++currentCutColumn;
            ++columnIndex;
            step = Step::column;
            break;

        case Step::endOfCopy:
            columnRightMark = columnRightMarkStart;
            headPosition = tvPoint();
            cutJob->setCenterRotationOrigin(tvPoint());
            ++copyCount;
            if (nextCopy()) {
                step = Step::nextCopy;
                break;
            }
            // A copy whose code named a design it cannot cut (told why): the
            // run stops at that copy, waiting for the operator as at a mark
            // not found; Escape and Start then end it. Not "All copies have
            // been cut": they were not.
            if (copyRefused) {
                sequenceStep = 0;
                nextRowFound = false;
                manualHelp();
                return;
            }
            // Stopped while the next copy was sought: no end question, the
            // head goes home.
            if (cancelled) {
                fail(kTextRunCancelled);
                return;
            }
            endRun();
            return;
        }
    }
}

bool dlg_zolp_vulcan::restoreColumn(size_t index)
{
    if (index >= cutColumns.size() || index >= markColumns.size() || index + 1 >= markX.size())
        return false;
    currentCutColumn = std::next(cutColumns.begin(), static_cast<long>(index));
    currentMarkColumn = std::next(markColumns.begin(), static_cast<long>(index));
    columnRightMarkStart = std::next(markX.begin());
    columnRightMark = std::next(markX.begin(), static_cast<long>(index + 1));
    return true;
}

bool dlg_zolp_vulcan::cutColumn(double& haiwojiaShift)
{
    const double d = markDiameter;
    cutJob->loadConfig();
    const tvRange& marks = *currentMarkColumn;
    const tvPoint expected(std::fabs(marks.max.x - marks.min.x), std::fabs(marks.max.y - marks.min.y));
    tvPoint scale;
    {
        const contourcut geometry(d, mark1, mark2, mark3, marks);
        const tvPoint measured = geometry.getSize();
        scale = tvPoint(std::fabs(measured.x / expected.x), std::fabs(measured.y / expected.y));
        // Two marks found at one place (or a column of no size) give no
        // frame to cut in: nothing is cut rather than something wrong.
        if (!finitePositive(scale.x) || !finitePositive(scale.y) || !std::isfinite(geometry.getRotationAngle()))
            return false;
        cutJob->setContourCutRotationOrigin(geometry.getCenterPoint());
        cutJob->setContourCutAngle(geometry.getRotationAngle());
        cutJob->setContourCutScale(scale);
    }

    tvPoint origin(mark1.x - d / 2 + cameraOffset.x, mark1.y - d / 2 + cameraOffset.y);
    origin.x += currentCutColumn->min.x - marks.min.x;
    headPosition = origin;

    if (cTiles* tiles = document->getCurrentLayer()->getTiles()) {
        tiles->getFreeTiles().clear();
        tiles->getFreeTiles().push_back(*currentCutColumn);
    }

    driver->enableToolOffset(true);
    cutJob->setOrigin(origin.x - haiwojiaShift, origin.y);
    cutJob->setNumCopies(1);
    cutJob->setNumLaps(1);
    cutJob->setWeedFrame(false);
    cutJob->setWeedFrameDistance(0.0);
    cutJob->setSortPaths(true);
    cutJob->setSortXY(true);
    cutJob->setSortZigZag(true);

    if (detector)
        detector->enableDetection(false);
    // Under the cut's progress window: Abort stops the column, and a
    // cutter that dropped its connection ends it; either is told there
    // and closes the port. The run then ends here instead of walking on
    // as if the column had been cut.
    cutTold = !cutJob->cutWithProgress();
    if (cutTold) {
        cancelled = true;
        return false;
    }
    driver->setStandardTimeout();
    driver->enableToolOffset(false);
    if (driver->isError()) {
        cancelled = true;
        return false;
    }

    if (driver->isModel("foison"))
        driver->sendCommand("PU0,0;@ IN;");
    if (driver->isHaiwojiaContourcut()) {
        driver->moveTo(mark1.x - d / 2 - haiwojiaShift, 0);
        driver->sendCommand("!PG;IN;");
        haiwojiaShift = mark1.x - d / 2;
        driver->SetX(driver->GetX() - haiwojiaShift * driver->getXResolution());
    }
    return true;
}

// --- the end of a run, and its abort ------------------------------------------------

void dlg_zolp_vulcan::endRun()
{
    gotoNextMark(true, mark4);
    wxMessageDialog question(this, document->_TR(kTextEndQuestion), wxString(),
                             wxOK | wxCANCEL | wxICON_QUESTION | wxCENTRE);
    question.SetOKCancelLabels(guiHelper->_TR(kTextStayAtLastMark), guiHelper->_TR(kTextBackToOrigin));
    if (question.ShowModal() != wxID_OK)
        gotoNextMark(true, tvPoint());

    driver->pageFeed();
    driver->resetX();
    driver->resetY();
    if (detector)
        detector->enableDetection(true);
    if (cameraPanel) {
        cameraPanel->setKeyboardJogging(true);
        cameraPanel->showTimeIcon(false);
    }
    resetRun();
    // The jog goes on from where the head stands, at the last mark or at
    // home: from (0, 0) the first arrow key would send it across the sheet.
    // With the origin back at its start an absolute cutter's last move is in
    // the frame the moves take; a relative one counts on from where it is.
    headPosition = driver->isRelative() ? tvPoint() : driver->getLastMovePoint();
    reopenFirstDesign();
}

void dlg_zolp_vulcan::abortSequence()
{
    // A stopped run's port is closed: its way home waits for the reopen.
    if (driver && driver->isOpen()) {
        driver->moveTo(0, 0);
        driver->pageFeed();
    }
    focusCameraPanel();
    if (detector)
        detector->enableDetection(true);
    if (cameraPanel) {
        cameraPanel->setKeyboardJogging(true);
        cameraPanel->showTimeIcon(false);
        cameraPanel->showMagnifierIcon(false);
    }
    reopenFirstDesign();
    cutJob->setCenterRotationOrigin(tvPoint());
    cancelled = false;
    resetRun();
}

void dlg_zolp_vulcan::resetRun()
{
    headPosition = tvPoint();
    sequenceStep = 4;
    copyCount = 0;
    columnFirstMark = tvPoint();
    markVectorY = tvPoint();
    markVectorX = tvPoint();
    centreFirstMark = true;
}

void dlg_zolp_vulcan::fail(long text)
{
    // A run that was stopped (Escape, a cutter gone, a write that timed
    // out) closes its port before the message: the close of a stopped job
    // drops what the port still holds, which a cutter that reads again
    // while the message is up would otherwise take and cut. Once the
    // operator has read it the port opens again, the head goes home and the
    // jog goes on from there.
    const bool stopped = cancelled || (driver && driver->isError());
    if (stopped && cutJob)
        cutJob->stopPort();
    abortSequence();
    if (text != 0)
        message(text);
    if (stopped && driver && !startPort()) {
        driver->close();
        if (!driver->isRefused())
            message(kTextPortFailed);
    }
}

bool dlg_zolp_vulcan::startPort()
{
    driver->open();
    driver->initialise();
    driver->moveTo(0, 0);
    if (driver->isError())
        return false;
    driver->pageFeed();
    return true;
}

void dlg_zolp_vulcan::message(long text)
{
    wxMessageBox(document->_TR(text), wxMessageBoxCaptionStr, wxOK, this);
}

void dlg_zolp_vulcan::reopenFirstDesign()
{
    if (document->getFileName() != designFileName && openDesign(designFileName))
        setup();
}

} // namespace trv::dialogs

// trv::dialogs::dlg_cut: copies across the media (how many fit, spreading
// them with the O button, whole rows with U and D) and the two tests on the
// cutter, the test feed and the test cut.

#include "dlg/dlg_cut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "cut/cutter_connect.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "widgets/window_values.h"

#include <algorithm>
#include <cmath>

namespace trv::dialogs {

namespace {

// The smallest spacing O starts from, and its step (mm).
constexpr double kSpreadStart = 1.0;
constexpr double kSpreadStep = 0.1;
// The test feed's margin beyond the job and its extra feed (mm).
constexpr double kTestFeedMargin = 100.0;
constexpr long kTextPortError = 33;

} // namespace

int dlg_cut::countAcross(double w, double d, double W)
{
    // A width of nothing would fit without end: no copies counted.
    if (!(w > 0.0) || !std::isfinite(w) || !std::isfinite(d) || !std::isfinite(W))
        return 0;
    int count = 0;
    for (double sum = w; count < kMaxCopies && sum - d <= W; sum += w)
        ++count;
    return count;
}

int dlg_cut::getCopiesAcross()
{
    wxASSERT(wxIsMainThread());
    cTiles* tiles = document ? document->getCurrentLayer()->getTiles() : nullptr;
    if (tiles && tiles->getTileCount() == 1) {
        jobLength = calculateJobLength(1);
        const double w = measuringJob->getMaxWidthUsed();
        usedWidth = w - settings.TileDistance;
        return countAcross(w, settings.TileDistance, document->getRollSize().y);
    }
    // Copies that do not lengthen the job; at most the copies' maximum.
    const double single = calculateJobLength(1);
    int count = 1;
    while (count < kMaxCopies && calculateJobLength(count) == single)
        ++count;
    return count - 1;
}

bool dlg_cut::canFitMoreCopies()
{
    const int shown = readInt(ID_COPIES_ACROSS);
    const double weed = settings.WeedFrameDistance;
    const double tile = settings.TileDistance;
    settings.WeedFrameDistance = kSpreadStart;
    settings.TileDistance = kSpreadStart;
    const int most = getCopiesAcross();
    settings.WeedFrameDistance = weed;
    settings.TileDistance = tile;
    return most > shown;
}

void dlg_cut::updateCopyFields()
{
    wxASSERT(wxIsMainThread());
    if (settings.StackTiles)
        showInt(ID_COPIES_ACROSS, getCopiesAcross());
    enableWindow(ID_COPIES_FIT, canFitMoreCopies());
    copiesChanged = false;
}

void dlg_cut::spreadCopies()
{
    wxASSERT(wxIsMainThread());
    _cutSettings& s = settings;
    s.WeedFrameDistance = kSpreadStart;
    s.TileDistance = kSpreadStart;
    const int first = getCopiesAcross();
    // Ends when the count changes or the spacing reaches the field's
    // maximum; a design that never fits would otherwise step for ever.
    while (s.TileDistance + kSpreadStep <= kMaxTileDistance + 1e-9) {
        if (s.WeedFrame && s.WeedFrameDistance < s.MaxWeedFrameDistance)
            s.WeedFrameDistance += kSpreadStep;
        s.TileDistance += kSpreadStep;
        if (getCopiesAcross() != first)
            break;
    }
    s.TileDistance -= kSpreadStep;
    showLength(ID_WEED_DISTANCE, s.WeedFrameDistance);
    showLength(ID_TILE_DISTANCE, s.TileDistance);
    copiesChanged = true;
    restartPreview(kChangeDelayMs);
    focusWindow(ID_COPIES);
}

int dlg_cut::stepCopies(int copiesNow, int across, bool up)
{
    // Without a count across (none yet, or not one copy fits) the buttons
    // step by one.
    const int row = across > 0 ? across : 1;
    if (up) {
        const long next = static_cast<long>(std::ceil((copiesNow + 1.0) / row)) * row;
        return static_cast<int>(std::min<long>(next, kMaxCopies));
    }
    const int lower = std::max(1, copiesNow - 1);
    return std::max(1, (lower / row) * row);
}

void dlg_cut::testFeed()
{
    wxASSERT(wxIsMainThread());
    settings.ExtraTestFeed = readLength(ID_TEST_FEED);
    const double length = readLength(ID_JOB_LENGTH);
    // Cancel of the wait for a network cutter ends the test untold.
    if (!connectCutter(this, document, *driver))
        return;
    driver->testFeed(length + settings.ExtraTestFeed + kTestFeedMargin);
    if (driver->isError() && !driver->isRefused()) // a refusal is told by the driver
        document->notifyUser(document->_TR(kTextPortError));
}

void dlg_cut::testCut()
{
    wxASSERT(wxIsMainThread());
    // What a Cut of the dialog would cut with now: the commit reads the tool
    // fields (a preset's raw values only as the fields bound them), and the
    // job sends force and speed exactly when UseSoftwareForceSpeed is on.
    _cutSettings s = settings;
    readToolControls(s);
    const double spacing = readLength(ID_TILE_DISTANCE);
    // The spacing shown and the one in effect (a settings file may hold
    // any): a test cut sends only what a cut may send.
    if (!isTakenSpacing(spacing) || !isTakenSpacing(s.TileDistance)) {
        tellSpacingRefused();
        return;
    }
    s.TileDistance = spacing;
    const double step = kTestCutSize + s.TileDistance;
    // Beside the test cuts still at the origin, whichever dialog made them.
    cTrelvic::TestCuts& cuts = document->getTestCuts();
    if (cuts.across >= document->getSegmSize().y) {
        cuts.across = 0;
        cuts.along += step;
    }
    // Cancel of the wait for a network cutter ends the test untold; its
    // place is kept for the next one.
    if (!connectCutter(this, document, *driver))
        return;
    driver->setSoftwareForceSpeed(s.UseSoftwareForceSpeed);
    driver->testCut(s.NumLaps, s.CutPressure, s.CutSpeed, s.Pen, s.TileDistance, s.RollBackX + s.TileDistance,
                    cuts.along, cuts.across);
    // A test cut the cutter never received is told, and its place is kept
    // for the next one.
    if (driver->isError()) {
        if (!driver->isRefused()) // a refusal is told by the driver
            document->notifyUser(document->_TR(kTextPortError));
        return;
    }
    cuts.across += driver->hasForce() ? step * 3 : step;
    cuts.made = true;
}

void dlg_cut::feedPastTestCuts(double spacing)
{
    wxASSERT(wxIsMainThread());
    // Cancel of the wait for a network cutter feeds nothing: the job then
    // begins past the test cuts by itself.
    if (!connectCutter(this, document, *driver))
        return;
    driver->open();
    driver->moveTo(kTestCutSize + spacing + document->getTestCuts().along, 0);
    // Most definitions have no page feed: the cutter's origin stays where
    // the test cuts are, and they are kept.
    const bool feeds = !driver->getCommand(cDriver::cmdPageFeed).empty();
    driver->pageFeed();
    const bool failed = driver->isError();
    driver->close();
    if (feeds && !failed && !driver->isError())
        document->forgetTestCuts();
}

bool dlg_cut::isTestCutMade() const
{
    return document->getTestCuts().made;
}

tvPoint dlg_cut::getTestCutPosition() const
{
    const cTrelvic::TestCuts& cuts = document->getTestCuts();
    return tvPoint(cuts.along, cuts.across);
}

tvPoint dlg_cut::getJobOrigin(const tvPoint& head) const
{
    const cTrelvic::TestCuts& cuts = document->getTestCuts();
    if (!cuts.made)
        return head;
    // Along the media past the last column of test cuts, as far as the
    // confirmation's head move goes.
    const double clear = cuts.along + kTestCutSize + settings.TileDistance;
    return tvPoint(std::max(head.x, clear), head.y);
}

} // namespace trv::dialogs

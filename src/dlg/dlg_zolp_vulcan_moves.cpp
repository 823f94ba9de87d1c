// The camera dialog's head operations: moves, measuring and centring on a
// mark, predicting further marks, and waiting for the cutter.

#include "dlg/dlg_zolp_vulcan.h"

#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "cut/cut.h"
#include "device/driver.h"
#include "dlg/camera_panel.h"
#include "document/length_text.h"
#include "document/media_reach.h"
#include "document/trelvic.h"
#include "platform/termination_signals.h"

#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace trv::dialogs {

namespace {

constexpr double kFirstCorrectionCap = 100.0; // mm, only upward
constexpr double kCentredWithin = 0.05;       // mm, both running minima
constexpr int kCentringRounds = 16;
constexpr int kSettleMs = 250;
constexpr double kNoMoveWithin = 1.0; // mm in x and in y
constexpr long kLongWaitSeconds = 86400;
// How long a measurement waits for a frame the camera sent after it asked
// (a camera of one frame a second still gives one), and how often it looks.
constexpr long kFreshFrameWaitMs = 2000;
constexpr unsigned long kFreshFramePollMs = 10;
// A picture shows the head at rest only when the camera took it after the
// head stopped: network cameras send their pictures some tenths of a second
// late, and the head itself shakes a little after it stops. Pictures that
// arrive this long after the end of the move show it standing.
constexpr long kRestSettleMs = 500;
// Without a Status command the end of a move is reckoned from its length at
// the cutter's pen-up speed (cm/s, 10 when the settings give none), with
// time for speeding up and slowing down.
constexpr double kDefaultSpeedCmPerS = 10;
constexpr long kAccelerationMs = 100;
// How long a cutter with a Status command may take to report a move done.
constexpr long kMoveIdleLimitSeconds = 60;
// "Press OK when the cutter has stopped moving."
constexpr long kTextWaitForCutter = 144;
// The camera could not settle on the mark, with the distance left.
constexpr long kTextOffMark = 1187;

bool near(const tvPoint& a, const tvPoint& b)
{
    return std::fabs(a.x - b.x) < kNoMoveWithin && std::fabs(a.y - b.y) < kNoMoveWithin;
}

} // namespace

bool dlg_zolp_vulcan::stopsOnQuit()
{
    // The program is told to end (SIGTERM, a log-out): the operation ends as
    // on Escape, so that the quit can close the dialog.
    if (platform::terminationFlag().load())
        cancelled = true;
    return cancelled;
}

void dlg_zolp_vulcan::moveHead(double x, double y)
{
    // The camera looks at the head position plus the camera offset: that
    // point must lie on the media the cutter holds. The head itself (the
    // knife, up) may stand beyond the media's edge by the offset, as it
    // must for a mark near that edge. A point off the media is not sent
    // and the operation stops (a cutter may wrap such a number and cut
    // anywhere). The knife's cut is checked by its job before it is sent.
    const tvPoint media = document->getRollSize();
    const tvPoint seen(x + cameraOffset.x, y + cameraOffset.y);
    if (!isOnMediaAxis(seen.x, media.x) || !isOnMediaAxis(seen.y, media.y)) {
        if (!cancelled) {
            cancelled = true;
            wxMessageBox(wxString::Format(document->_TR(TEXT_HEAD_MOVE_REFUSED), lengthText(*document, seen.x),
                                          lengthText(*document, seen.y), lengthText(*document, media.x),
                                          lengthText(*document, media.y)),
                         wxMessageBoxCaptionStr, wxOK | wxCENTRE, GetHandle() ? this : nullptr);
        }
        return;
    }
    headPosition.x = x;
    headPosition.y = y;
    if (!driver)
        return;
    driver->initialise();
    if (driver->isError())
        cancelled = true;
    const tvPoint from = driver->getLastMovePoint();
    driver->moveTo(x, y);
    headMoveSent(from, tvPoint(x, y));
}

void dlg_zolp_vulcan::headMoveSent(const tvPoint& from, const tvPoint& to)
{
    double speed = kDefaultSpeedCmPerS;
    if (cutJob && cutJob->getCutUpSpeed() > 0)
        speed = cutJob->getCutUpSpeed();
    else if (cutJob && cutJob->getCutSpeed() > 0)
        speed = cutJob->getCutSpeed();
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    const double ms = std::isfinite(length) ? length / (speed * 10) * 1000 : 0;
    const auto ends = std::chrono::steady_clock::now()
                      + std::chrono::milliseconds(kAccelerationMs + static_cast<long>(std::min(ms, 600000.0)));
    headAtRest = std::max(headAtRest, ends);
    moveUnconfirmed = true;
}

std::chrono::steady_clock::time_point dlg_zolp_vulcan::waitForRest()
{
    if (moveUnconfirmed && driver && driver->hasStatus() && !cancelled) {
        // The cutter says when it is done; waitUntilIdle notes the moment.
        waitUntilIdle(kMoveIdleLimitSeconds);
        return headAtRest;
    }
    while (!stopsOnQuit() && std::chrono::steady_clock::now() < headAtRest) {
        wxMilliSleep(kFreshFramePollMs);
        if (GetHandle())
            wxSafeYield(this);
    }
    return headAtRest;
}

bool dlg_zolp_vulcan::processFreshFrame()
{
    if (!detector)
        return false;
    const psd::CameraCapture* capture = detector->getCapture();
    const auto asked = std::chrono::steady_clock::now();
    const auto rest = waitForRest();
    // Escape or a quit ends the wait for the head early: no frame comes
    // after a rest that may lie minutes ahead.
    if (stopsOnQuit())
        return false;
    const auto since = std::max(asked, rest + std::chrono::milliseconds(kRestSettleMs));
    const auto giveUp = since + std::chrono::milliseconds(kFreshFrameWaitMs);
    while (!detector->processFrameSince(since)) {
        // A camera that is gone sends nothing more: no reason to wait for it.
        if (stopsOnQuit() || !detector->isCameraReady()
            || (capture && capture->isStream() && !capture->isConnected())
            || std::chrono::steady_clock::now() > giveUp)
            return false;
        wxMilliSleep(kFreshFramePollMs);
        if (GetHandle())
            wxSafeYield(this);
    }
    return true;
}

tvPoint dlg_zolp_vulcan::measureOffset(bool* seen)
{
    if (seen)
        *seen = false;
    // Both offsets come from one frame that the camera sent after the head
    // came to rest; nothing may run between the processing and the reading.
    if (!processFreshFrame() || !detector->isSymbolDetected())
        return tvPoint();
    if (seen)
        *seen = true;
    return tvPoint(detector->measuredOffsetX(), detector->measuredOffsetY());
}

tvPoint dlg_zolp_vulcan::centreOnMark(const tvPoint& start, int& result, bool tellOffMark)
{
    result = 0;
    offMarkTold = false;
    if (cameraPanel)
        cameraPanel->showMagnifierIcon(true);
    if (detector)
        detector->enableDetection(true);

    // A head within one pixel of the mark's centre is as centred as the
    // camera can tell: a pixel coarser than the tolerance (small marks, a
    // low resolution) would otherwise swing the head from one side of the
    // mark to the other for every round.
    double pixel = 0;
    auto within = [&](double m) { return m < kCentredWithin || m <= pixel * (1 + 1e-9); };

    tvPoint minimum(100, 100);
    tvPoint target = start;
    bool seen = false;
    tvPoint offset = measureOffset(&seen);
    // The correction last applied on each axis and the share of the
    // measured offset applied: a mark printed smaller than the diameter set
    // makes every measured offset too large, and the head overshoots. Each
    // overshoot (the offset turns its sign) halves the share, so the head
    // settles instead of swinging around the mark.
    tvPoint correction, share(1, 1);
    if (seen) {
        pixel = detector->getPixelSize();
        minimum.x = std::isnan(minimum.x) ? offset.x : std::min(kFirstCorrectionCap, offset.x);
        minimum.y = std::isnan(minimum.y) ? offset.y : std::min(kFirstCorrectionCap, offset.y);
        correction = minimum;
        target.x += minimum.x;
        target.y += minimum.y;
    }
    auto correct = [&](double measured, double& last, double& part) {
        if (last != 0 && measured != 0 && (measured > 0) != (last > 0) && !within(std::fabs(measured)))
            part /= 2;
        last = measured * part;
        return last;
    };
    bool everSeen = seen;
    tvPoint lastSeen = offset;
    // Where the head stood when the camera last saw the mark: the offset
    // seen there is its distance from the mark.
    tvPoint lastSeenAt = start;
    for (int round = 0; round < kCentringRounds && !cancelled; ++round) {
        moveHead(target.x, target.y);
        sleep(kSettleMs);
        if (GetHandle())
            wxSafeYield(this);
        offset = measureOffset(&seen);
        if (seen) {
            // An unseen round neither moves the target nor counts as centred.
            everSeen = true;
            lastSeen = offset;
            lastSeenAt = target;
            pixel = detector->getPixelSize();
            minimum.x = std::min(std::fabs(minimum.x), std::fabs(offset.x));
            minimum.y = std::min(std::fabs(minimum.y), std::fabs(offset.y));
            target.x += correct(offset.x, correction.x, share.x);
            target.y += correct(offset.y, correction.y, share.y);
        }
        if (everSeen && within(std::fabs(minimum.x)) && within(std::fabs(minimum.y))) {
            result = 2;
            break;
        }
    }

    if (cameraPanel)
        cameraPanel->showMagnifierIcon(false);
    if (detector)
        detector->enableDetection(false);
    if (result == 2)
        return target;
    result = 3;
    if (!everSeen || cancelled)
        return headPosition;
    // The corrections walked the head on after the last picture that showed
    // the mark (a camera mounted mirrored walks it away, out of the
    // picture): it goes back there, where the mark is in view for the
    // operator and the distance told is the one that holds.
    if (headPosition.x != lastSeenAt.x || headPosition.y != lastSeenAt.y)
        moveHead(lastSeenAt.x, lastSeenAt.y);
    if (tellOffMark && !cancelled) {
        // Left silent, the operator would take the head for centred, or a
        // run would wait for help nobody knew was wanted.
        offMarkTold = true;
        const wxString text = document->_TR(kTextOffMark);
        wxMessageBox(wxString::Format(text, wxString::Format("%.2f", std::hypot(lastSeen.x, lastSeen.y))),
                     wxMessageBoxCaptionStr, wxOK, GetHandle() ? this : nullptr);
    }
    return headPosition;
}

tvPoint dlg_zolp_vulcan::predictOffset(int axis, double distance) const
{
    const tvPoint& v = axis == 0 ? markVectorY : markVectorX;
    if (v.x == 0 && v.y == 0)
        return axis == 0 ? tvPoint(0, distance) : tvPoint(distance, 0);
    const double a = std::atan2(v.y, v.x);
    return tvPoint(distance * std::cos(a), distance * std::sin(a));
}

tvPoint dlg_zolp_vulcan::predictPoint(double xDistance, double yDistance) const
{
    const tvPoint a = predictOffset(0, yDistance);
    const tvPoint b = predictOffset(1, xDistance);
    return tvPoint(a.x + b.x, a.y + b.y);
}

int dlg_zolp_vulcan::gotoNextMark(bool parkOnly, const tvPoint& target)
{
    auto tries = [&](int count, bool yield) {
        bool found = false;
        for (int i = 0; i < count && !found && !cancelled; ++i) {
            sleep(1000);
            found = processFreshFrame() && detector->isSymbolDetected();
            if (!found && yield) {
                sleep(10);
                if (GetHandle())
                    wxSafeYield(this);
            }
        }
        return found;
    };
    if (driver && near(driver->getLastMovePoint(), target)) {
        if (detector)
            detector->enableDetection(true);
        const bool found = tries(8, false);
        if (detector)
            detector->enableDetection(false);
        if (cameraPanel)
            cameraPanel->showTimeIcon(false);
        return cancelled ? 1 : found ? 2 : 3;
    }
    if (cameraPanel)
        cameraPanel->showTimeIcon(true);
    if (detector)
        detector->enableDetection(false);
    moveHead(target.x, target.y);
    if (parkOnly)
        return 3;
    waitUntilIdle(kLongWaitSeconds);
    if (cameraPanel)
        cameraPanel->showTimeIcon(false);
    if (cancelled)
        return 1;
    if (detector)
        detector->enableDetection(true);
    if (cameraPanel)
        cameraPanel->showMagnifierIcon(true);
    const bool found = tries(8, true);
    if (detector)
        detector->enableDetection(false);
    if (cameraPanel)
        cameraPanel->showMagnifierIcon(false);
    // An Escape while the mark was looked for stops the run like one during
    // the wait; as "not seen" it would hand the run to the operator.
    return cancelled ? 1 : found ? 2 : 3;
}

bool dlg_zolp_vulcan::moveAndDetect(const tvPoint& target)
{
    // A frame that came after the wait, seen at once (before anything else
    // can process another one).
    auto seenNow = [&] { return processFreshFrame() && detector->isSymbolDetected(); };
    auto setDetection = [&](bool on) {
        if (detector)
            detector->enableDetection(on);
    };
    bool found = false;
    if (driver && near(driver->getLastMovePoint(), target)) {
        setDetection(true);
        for (int i = 0; i < 4 && !found && !cancelled; ++i) {
            sleep(1000);
            found = seenNow();
        }
        setDetection(false);
        if (cameraPanel)
            cameraPanel->showTimeIcon(false);
        return found;
    }
    if (cameraPanel)
        cameraPanel->showTimeIcon(true);
    setDetection(false);
    moveHead(target.x, target.y);
    if (driver && driver->hasStatus()) {
        waitUntilIdle(5);
        if (cancelled) {
            if (cameraPanel)
                cameraPanel->showTimeIcon(false);
            return false;
        }
        setDetection(true);
        for (int i = 0; i < 4 && !found && !cancelled; ++i) {
            sleep(1000);
            found = seenNow();
        }
    } else {
        setDetection(true);
        sleep(250);
        for (int i = 0; i < 4 && !found && !cancelled; ++i) {
            found = seenNow();
            if (found)
                break;
            sleep(250);
            if (GetHandle())
                wxSafeYield(this);
        }
    }
    setDetection(false);
    if (cameraPanel)
        cameraPanel->showTimeIcon(false);
    return found;
}

bool dlg_zolp_vulcan::waitUntilIdle(long limitSeconds)
{
    // Without a Status command the operator says when the cutter has
    // stopped moving.
    if (!driver || !driver->hasStatus())
        return confirmInRun(kTextWaitForCutter);
    wxStopWatch watch;
    while (!stopsOnQuit()) {
        sleep(10);
        const wxString reply = driver->readStatus().Lower();
        if (!reply.empty() && (reply.Contains("free") || reply.Contains("rcmd") || reply.Contains("0"))) {
            // The head stands from now on.
            headAtRest = std::chrono::steady_clock::now();
            moveUnconfirmed = false;
            return true;
        }
        // A connection that is gone never says idle: what waits on it ends.
        if (driver->isError()) {
            cancelled = true;
            return false;
        }
        if (watch.Time() / 1000 > limitSeconds)
            return false;
        // A cutter that never says idle must not hold the window: Escape
        // ends the wait through cancelled.
        if (GetHandle())
            wxSafeYield(this);
    }
    return false;
}

bool dlg_zolp_vulcan::stopRequested()
{
    if (GetHandle())
        wxSafeYield(this);
    return stopsOnQuit();
}

bool dlg_zolp_vulcan::confirmInRun(long text)
{
    if (stopRequested())
        return false;
    // While the box is up the keys go to it, not to the key filter: the
    // box's own answer to Escape is the stop.
    wxMessageDialog box(GetHandle() ? this : nullptr, document->_TR(text), wxMessageBoxCaptionStr, wxOK);
    if (box.ShowModal() != wxID_OK)
        cancelled = true;
    return !cancelled;
}

void dlg_zolp_vulcan::waitAfterCut()
{
    if (cameraPanel)
        cameraPanel->showTimeIcon(true);
    waitUntilIdle(kLongWaitSeconds);
    if (cameraPanel)
        cameraPanel->showTimeIcon(false);
}

void dlg_zolp_vulcan::detectCentre()
{
    BusyGuard guard(busy);
    if (!guard.held())
        return;
    const tvPoint remembered = headPosition;
    if (cameraPanel)
        cameraPanel->showMagnifierIcon(true);
    if (detector)
        detector->enableDetection(true);
    bool seen = false;
    measureOffset(&seen);
    if (seen) {
        // One click puts the camera on the mark as closely as a run does:
        // a single measurement is off by the mark's measured size (a few
        // per cent of the distance). An Escape pressed before is no reason
        // to stop this centring; one pressed during it stops it and stays.
        const bool stopped = cancelled;
        cancelled = false;
        int result = 0;
        centreOnMark(remembered, result);
        cancelled = cancelled || stopped;
    } else {
        moveHead(remembered.x, remembered.y);
        sleep(kSettleMs);
        if (GetHandle())
            wxSafeYield(this);
    }
    headPosition.flags = remembered.flags;
    if (cameraPanel)
        cameraPanel->showMagnifierIcon(false);
    if (detector)
        detector->enableDetection(true);
}

} // namespace trv::dialogs

// trv::cCut::startCutting: a real cut behind a progress dialog. The main
// thread counts the moves, opens the port, lets the worker run the cut
// routine and polls it (progress, Abort, port errors, operator pauses);
// after the worker has ended it sends the end moves or shows the cut-status
// dialog, closes the port and hands a spooler job over.
#include "cut/cut.h"

#include "cut/cut_status_dialog.h"
#include "cut/cutter_connect.h"
#include "cut/start_check.h"
#include "device/com.h"
#include "device/driver.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/tiles.h"
#include "platform/power.h"
#include "platform/termination_signals.h"
#include "widgets/progress.h"

#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace trv {

namespace {

constexpr long kTextCancelled = 29;
constexpr long kTextPortError = 33;
constexpr long kTextNoWorker = 650;
constexpr long kTextWorkerFailed = 651;
constexpr long kTextWaitUntilFinished = 652;

// The steps of the bar of a spooled send whose moves were not counted.
constexpr int kSpoolProgressRange = 1000;

// The caption of the messages that end a running job.
const char* const kJobCaption = "Trelvic";

// Between two polls of the worker the main thread sleeps this long (ms): the
// dialog stays responsive and the worker keeps the processor.
constexpr unsigned long kPollPauseMs = 10;

// Progress loops running on the main thread (nested when a road's dialog
// runs a job inside another's loop).
int g_jobsUnderWay = 0;

int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

// The progress: of the moves handed to the port, the share the cutter has
// taken. A network cutter's system holds megabytes that the cutter may not
// have read yet; counting what was handed over showed a full bar while the
// cutter had taken next to nothing. Moves are about the same size, so the
// share of the bytes stands for the share of the moves.
std::int64_t movesTaken(std::int64_t movesSent, const Com& port)
{
    const std::uint64_t written = port.getBytesWritten();
    if (written == 0)
        return movesSent;
    const std::uint64_t taken = std::min(port.getBytesTaken(), written);
    return static_cast<std::int64_t>(static_cast<long double>(movesSent) * taken / written);
}

} // namespace

void cCut::tellRunMessage(long textId, const wxString& caption)
{
    tellUser(m_doc ? m_doc->_TR(textId) : wxString(), caption);
}

void cCut::stopRun(long textId, const wxString& caption)
{
    // The port is closed before the message shows: with the job stopped the
    // close drops what the port still holds instead of delivering it. While
    // the box was up a network cutter that read again took nearly the whole
    // job, and a serial one what the line still held.
    stopPort();
    tellRunMessage(textId, caption);
}

bool cCut::mayStartJob(std::int64_t& moves)
{
    wxString refusal;
    // The counting pass comes before the port opens: a job that would cut
    // no path sends nothing at all, not even the port's start.
    moves = 0;
    if (checkBeforeSending(refusal) && countPathsToCut(refusal, moves))
        return true;
    if (!refusal.empty()) // else the driver has told the user
        tellUser(refusal);
    return false;
}

bool cCut::startCutting()
{
    return runCut(true);
}

bool cCut::cutWithProgress()
{
    return runCut(false);
}

bool cCut::runCut(bool operatorsEnd)
{
    // Held until this function returns, whichever way.
    platform::PowerBlocker awake(wxS("Trelvic is sending data to machine."));

    // Whose port it is, the port says: one the caller opened (a
    // registration run, inner-first, a prologue written first) is the
    // caller's, who goes on with it and ends it with closeHeldPort; a closed
    // one the job opens and ends here. Both ends are the same (finishPort).
    const bool held = m_driver->isOpen();

    // The worker's run cannot tell the user why a job cannot be cut: that
    // is asked here, before anything reaches the cutter.
    std::int64_t maximum = 0;
    if (!held && m_registration.isNormal()) {
        if (!mayStartJob(maximum))
            return false;
    } else {
        // The worker's run cannot tell why a job must not start; its moves
        // (the run's measured origin and offsets applied) are counted here.
        wxString refusal;
        if (!checkHeldPortRun(refusal)) {
            if (!refusal.empty())
                tellUser(refusal);
            m_cancel.store(true);
            return false;
        }
        // The caller's count, when nothing ran since, shows the progress.
        if (m_registration.isNormal() && m_counted)
            maximum = m_stepCount;
    }
    // Measured here: the worker's run uses what the main thread measured.
    takeOutlineMargin();

    if (!held) {
        // A network cutter is connected behind the wait window, so that the
        // window stays alive and Cancel or a quit end a connect that waits
        // for a cutter that takes no connection. Ended so, nothing was sent
        // and nothing is told.
        if (!dialogs::connectCutter(progressParent(), m_doc, *m_driver)) {
            m_cancel.store(true);
            return false;
        }
        m_driver->open();
    }
    m_driver->setCuttingTimeout();
    if (m_driver->isError()) {
        // The port is released at once, so that the user can fix the cable
        // or the setup and try again without restarting; a held one too: a
        // failed one must not deliver its queue while the message is up.
        stopRun(kTextPortError, wxString());
        return false;
    }

    wxWindow* frame = progressParent();
    bool parentGone = false;
    if (!cutOnWorker(frame, maximum, parentGone))
        return false;

    if (m_registration.isNormal()) {
        if (operatorsEnd && !held && m_showFeedDialog && m_statusDialog && !parentGone)
            m_statusDialog->showCutStatus(*m_driver, m_doc, m_maxWidthUsed, m_endPosition);
        else
            sendEndMoves(operatorsEnd);
        if (m_driver->isError()) {
            // The end of the job did not reach the cutter: not a finished job
            // (closing the port clears the flag, so it is asked before).
            stopRun(kTextPortError, kJobCaption);
            return false;
        }
    }
    if (held) {
        // The port goes on with the caller's commands: a stop flag of a job
        // that ended would drop them.
        m_driver->getCom()->setCancelFlag(nullptr);
        return true;
    }
    return finishPort(frame, operatorsEnd && m_waitUntilFinished);
}

wxWindow* cCut::progressParent() const
{
    return m_doc && m_doc->getGui() ? wxWindow::FindWindowById(cTrelvic::MAIN_FRAME_ID) : nullptr;
}

bool cCut::cutOnWorker(wxWindow* frame, std::int64_t maximum, bool& parentGone)
{
    // A stop ends even a write that waits for a cutter that takes no data.
    // The cancel flag is the worker's own once it runs (its run starts by
    // clearing it): clearing it here could hide a port error it has met.
    Com& port = *m_driver->getCom();
    port.setCancelFlag(&m_cancel);
    resetStepsDone();
    return runOnWorker(
        frame, clampToInt(maximum), [this] { doCut(); }, [&] { return movesTaken(getStepsDone(), port); },
        &parentGone);
}

bool cCut::runOnWorker(wxWindow* frame, int range, std::function<void()> task,
                       const std::function<std::int64_t()>& value, bool* parentGone)
{
    cProgress progress(frame);
    progress.startWithAbort(wxString(), wxString(), range);
    if (!startWorker(std::move(task))) {
        progress.end();
        stopRun(kTextNoWorker, kJobCaption);
        return false;
    }
    const runEnd end = watchWorker(progress, value);
    // A box that went with its parent meanwhile (the quit path took the
    // frame down while the last bytes went out) leaves no window to show
    // the cut status over: the job ends as without that dialog.
    if (parentGone)
        *parentGone = frame && !progress.getDialog();
    progress.end();
    if (end != runEnd::finished) {
        stopWorker(); // the cut routine sees the request (and a waiting write the flag) and returns
        m_worker = false;
        stopRun(end == runEnd::aborted ? kTextCancelled : kTextPortError, kJobCaption);
        return false;
    }
    releaseThread();
    // From here on the job runs on the main thread again: messages of the
    // hand-over to the spooler must reach the user.
    m_worker = false;

    // The worker may have ended on a port error between two polls, or on a
    // failure of its own: neither is a finished run.
    if (takeWorkerFailure()) {
        stopRun(kTextWorkerFailed, kJobCaption);
        return false;
    }
    if (m_driver->isError()) {
        stopRun(kTextPortError, kJobCaption);
        return false;
    }
    return true;
}

bool cCut::finishPort(wxWindow* frame, bool waitMessage)
{
    Com& port = *m_driver->getCom();
    // A spooled job reaches the cutter now, whole, before the wait for it.
    if (m_driver->isOpen() && port.hasSpoolToSend() && !sendSpooledJob(frame, true))
        return false;
    if (waitMessage)
        tellRunMessage(kTextWaitUntilFinished, wxString());
    // Without the job's flag the program's end stops what the close still
    // delivers.
    port.setCancelFlag(nullptr);
    m_driver->close();
    if (m_driver->isError()) {
        // The end did not reach the cutter whole: no finished job, and none
        // for the spooler (the close removed its file).
        tellRunMessage(kTextPortError, kJobCaption);
        return false;
    }
    return !port.isTrelvicSpooler() || handOverToSpooler();
}

bool cCut::closeHeldPort()
{
    if (!m_driver->isOpen())
        return !m_driver->isError();
    return finishPort(progressParent(), false);
}

cCut::heldOutput cCut::sendHeldOutput()
{
    Com& port = *m_driver->getCom();
    // The spooler's job and a printer's are made of the whole output, handed
    // over when the port closes: nothing of it reaches a cutter before.
    if (port.isTrelvicSpooler() || port.isPrinter())
        return heldOutput::atClose;
    if (m_driver->isOpen() && !m_driver->isError() && port.hasSpoolToSend()) {
        if (!sendSpooledJob(progressParent(), false))
            return heldOutput::failed;
        port.setCancelFlag(nullptr); // the caller writes on
    }
    if (m_driver->isError()) {
        stopRun(kTextPortError, kJobCaption);
        return heldOutput::failed;
    }
    return heldOutput::reached;
}

bool cCut::isJobUnderWay()
{
    return g_jobsUnderWay > 0;
}

cCut::runEnd cCut::watchWorker(cProgress& progress, const std::function<std::int64_t()>& value)
{
    struct UnderWay {
        UnderWay() { ++g_jobsUnderWay; }
        ~UnderWay() { --g_jobsUnderWay; }
    } underWay;
    Com& port = *m_driver->getCom();
    while (GetThread()) {
        // Moves not counted: the bar shows that the job goes on.
        const bool counted = progress.getMaximum() > 0;
        if (!counted)
            progress.pulse();
        const bool aborted = progress.updateAndCheckAbort(counted ? clampToInt(value()) : -1);
        // The program told to end (SIGTERM, SIGINT) stops the job as Abort
        // does: the quit closes a dialog that runs a job (the camera run)
        // only once its job has returned.
        if (aborted || platform::terminationFlag().load())
            return runEnd::aborted;
        // A network cutter that reset the connection: the worker learns of
        // it at its next write, or never when it has written everything
        // already and the system holds the rest.
        if (m_driver->isError() || port.isCutterGone())
            return runEnd::portError;
        // A pause of a path with its own attributes waits for the operator.
        answerPendingPause();
        progress.yield();
        // The job is done once the cutter has it: until then Abort still
        // keeps the rest from it. (A cutter that takes nothing for long is
        // a port error, seen at the next turn.)
        if (!isWorkerRunning() && !port.hasPendingOutput())
            break;
        wxMilliSleep(kPollPauseMs);
    }
    return runEnd::finished;
}

bool cCut::sendSpooledJob(wxWindow* frame, bool whole)
{
    Com& port = *m_driver->getCom();
    // A stop ends even a write that waits for a cutter that takes no data.
    port.setCancelFlag(&m_cancel);
    m_cancel.store(false);
    // The whole job into the spool file, its end command too, or what the
    // driver holds of a part (a file: no wait for the cutter here); every
    // byte of it is counted then.
    if (whole)
        m_driver->endOutput();
    else
        m_driver->flushOutput();
    const std::uint64_t total = port.startSpoolSend();
    const int range = kSpoolProgressRange;
    if (!runOnWorker(
            frame, range, [&port] { port.dumpSpoolerToPort(); },
            [&] {
                const std::uint64_t taken = std::min(port.getBytesTaken(), total);
                return total == 0 ? std::int64_t(range)
                                  : static_cast<std::int64_t>(static_cast<long double>(range) * taken / total);
            },
            nullptr))
        return false;
    // The rest of the job waits in a spool file of its own.
    if (!whole && !port.spoolNextPart()) {
        stopRun(kTextPortError, kJobCaption);
        return false;
    }
    return true;
}

void cCut::sendEndMoves(bool firstPen)
{
    if (firstPen)
        m_driver->selectPen(1);
    moveToJobEnd();
    // One page feed only: each call sends the command and the cutter would
    // feed the media once for each.
    m_driver->pageFeed();
    // Back at the origin the head is ready for the next job; the after-cut
    // command moves on from the end position, so it is not sent from there.
    if (m_useEndPosition)
        m_driver->sendAfterCutCmd();
    // The next job starts at the cutter's origin.
    if (m_doc)
        m_doc->setHeadPosition(tvPoint(0, 0));
}

void cCut::moveToJobEnd()
{
    if (!m_useEndPosition) {
        moveToFirstPageOrigin();
        return;
    }
    // After a feed past the last tile the material's end is at the origin.
    if (m_lastFeed)
        m_endPosition = 0;
    m_endPosition += m_origin.x;
    moveTo(m_endPosition, 0);
}

void cCut::moveToFirstPageOrigin()
{
    tvPoint origin = m_driver->getFirstPageOrigin();
    // A counting pass's pages were fed past the driver's origin.
    if (m_counting)
        origin.x -= m_countedFeed;
    moveTo(origin.x, origin.y);
    if (!m_counting) {
        // The pages fed so far are left behind: the head is at the origin
        // again, in absolute and in relative coordinates alike.
        m_driver->resetX();
        m_driver->resetY();
    }
}

std::int64_t cCut::countSteps()
{
    m_stepCount = 0;
    m_counting = true;
    m_measuring = false;
    m_preview = true;
    // The run that follows cuts the paths as this one prepared them: a copy
    // kept aside for it would hold the whole job twice.
    doCut();
    m_preview = false;
    m_cancel.store(false);
    m_measuring = false;
    m_counting = false;
    // The run that follows need not ask again whether a path is cut.
    m_counted = true;
    return m_stepCount;
}

bool mayStartJobIn(cCut& job, const std::list<tvRange>& tiles)
{
    cTiles* tileSet = job.getTileSet();
    if (!tileSet)
        return false;
    tvList<tvRange>& freeTiles = tileSet->getFreeTiles();
    tvList<tvRange> kept;
    kept.swap(freeTiles);
    freeTiles.assign(tiles.begin(), tiles.end());
    std::int64_t moves = 0;
    const bool mayStart = job.mayStartJob(moves);
    freeTiles.swap(kept);
    return mayStart;
}

void cCut::stopPort()
{
    // The port closes as a stopped one whoever set it up: a close delivers
    // what the system holds for the cutter unless the job was stopped. A
    // port the caller opened is closed here too: its own close, later and
    // without the stop flag, delivered the whole queue the stop kept back.
    m_cancel.store(true);
    m_driver->getCom()->setCancelFlag(&m_cancel);
    m_driver->close();
    m_driver->getCom()->setCancelFlag(nullptr);
}

} // namespace trv

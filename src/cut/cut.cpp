// trv::cCut: construction, the start offset, cancellation and the worker
// thread. Settings: cut_settings.cpp; head moves: head_moves.cpp.
#include "cut/cut.h"

#include "cut/cancel_flag.h"
#include "device/driver.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"

#include <utility>

namespace trv {

cCut::cCut(cTrelvic* document)
    : wxThreadHelper(wxTHREAD_JOINABLE),
      m_doc(document),
      m_owner(std::make_unique<cDocumentDriverOwner>(document)),
      m_driver(std::make_unique<cDriver>(m_owner.get()))
{
    loadConfig();
}

cCut::~cCut()
{
    // The worker runs the cut routine on this job's driver and lists: it has
    // to be gone before any of them is. The toolkit's helper would kill a
    // thread still running here, in the middle of a port write.
    stopWorker();
    m_paths.clear();
    m_tiles.clear();
    m_previewPoints.clear();
}

// --- placement -----------------------------------------------------------------

void cCut::setOrigin(double x, double y)
{
    m_origin = tvPoint(x, y);
    calculateStartOffset();
}

void cCut::calculateStartOffset()
{
    m_startOffset = tvPoint();
    // A cutter that takes relative moves starts wherever its head is.
    if (m_driver->isRelative())
        return;
    m_startOffset = m_origin;
    if (m_simulateSlowfeeding)
        m_startOffset.y += 0.1;
    if (m_doc && m_doc->isUseMountingFrame()) {
        m_startOffset.x += m_mountingFrameDistance;
        m_startOffset.y += m_mountingFrameDistance;
    }
    // Where marks were measured (the simple contour cut, the camera, or the
    // cutter's own reading), the origin is already where the blade tip must
    // start: a blade offset on top would cut that far off the print.
    const RegistrationMode::Kind kind = m_registration.getKind();
    if (kind == RegistrationMode::Kind::simpleContourCut || kind == RegistrationMode::Kind::camera || m_contourCut ||
        m_driver->isRegmarksSent())
        return;
    m_startOffset.x += m_bladeOffset;
    m_startOffset.y += m_bladeOffset;
}

// --- cancellation ----------------------------------------------------------------

bool cCut::isCancelled()
{
    if (m_preview || m_measuring) {
        // Dry runs belong to the cut dialog: only its preview worker stops
        // them, whatever a previous run left in the cancel flag. A stop it
        // asked for holds until the run has ended.
        if (m_dryRunStopped)
            return true;
        if (m_cutDialog && m_cutDialog->isCancelRequested()) {
            m_dryRunStopped = true;
            m_cancel.store(true);
            return true;
        }
        return false;
    }
    if (m_counting)
        return false;
    if (m_worker) {
        // The delete request can only be asked for on the worker itself; on
        // any other thread the cancel flag alone answers.
        wxThread* thread = GetThread();
        if (thread && wxThread::This() == thread && thread->TestDestroy())
            m_cancel.store(true);
    }
    return m_cancel.load();
}

// --- worker thread -----------------------------------------------------------------

void* cCut::Entry()
{
    try {
        if (m_workerTask)
            m_workerTask();
    } catch (...) {
        // Nothing may leave the thread: the starting thread finds the failure
        // after joining, and the run counts as cancelled.
        m_workerFailure = std::current_exception();
        m_cancel.store(true);
    }
    return nullptr;
}

bool cCut::startWorker(std::function<void()> task)
{
    if (isWorkerRunning())
        return false;
    releaseThread();
    m_workerTask = std::move(task);
    m_workerFailure = nullptr;
    if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR) {
        // No system thread exists behind the object: nothing to join.
        wxCriticalSectionLocker lock(m_critSection);
        delete m_thread;
        m_thread = nullptr;
        return false;
    }
    m_worker = true;
    if (GetThread()->Run() != wxTHREAD_NO_ERROR) {
        releaseThread();
        return false;
    }
    return true;
}

void cCut::stopWorker()
{
    if (!GetThread())
        return;
    m_cancel.store(true);
    releaseThread();
}

bool cCut::isWorkerRunning() const
{
    wxThread* thread = GetThread();
    return thread && thread->IsAlive();
}

std::exception_ptr cCut::takeWorkerFailure()
{
    return std::exchange(m_workerFailure, nullptr);
}

void cCut::releaseThread()
{
    wxThread* thread = GetThread();
    if (!thread)
        return;
    // Delete asks a running thread to stop (its TestDestroy turns true) and
    // waits for it; Wait then joins a thread that had ended already, which
    // Delete leaves alone.
    thread->Delete();
    thread->Wait();
    wxCriticalSectionLocker lock(m_critSection);
    delete m_thread;
    m_thread = nullptr;
}

} // namespace trv

// trv::cCut: the head moves. Every move of a run passes here, so this is
// where the run mode decides whether a move is counted, sent or recorded.
#include "cut/cut.h"

#include "cut/preview_sink.h"
#include "device/driver.h"

#include <algorithm>
#include <cmath>

namespace trv {

namespace {

// Only the run's own thread counts its moves (the reset comes before the run
// starts): a plain increment, published whole, without a locked
// read-modify-write on every head move.
void countOne(std::atomic<std::int64_t>& counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace

void cCut::moveTo(double x, double y)
{
    if (m_counting) {
        ++m_stepCount;
        noteReach(x, y);
        return;
    }
    countOne(m_stepsDone);
    m_driver->toolUpTo(x, y);
    // The move is not repeated: the port drops every write after an error,
    // and the run stops at its next check of the cancel flag.
    if (m_driver->isError())
        m_cancel.store(true);
    if (m_preview)
        recordPreviewPoint(m_driver->getLastMovePoint(), previewPoint::kPreviewMove);
}

void cCut::lineTo(double x, double y)
{
    if (m_counting) {
        ++m_stepCount;
        noteReach(x, y);
        return;
    }
    countOne(m_stepsDone);
    m_driver->toolDownTo(x, y);
    if (m_driver->isError())
        m_cancel.store(true);
    if (m_preview)
        recordPreviewPoint(m_driver->getLastCutPoint(), previewPoint::kPreviewCut);
}

void cCut::noteReach(double x, double y)
{
    // On the cutter the pages fed before come first: those the pass fed,
    // then the driver's origin (device units).
    const double unitsX = m_driver->getXResolution();
    const double fed = m_countedFeed + (unitsX > 0 ? m_driver->GetX() / unitsX : 0);
    const tvPoint at(x + fed, y);
    // Not a number never compares: it is kept apart, so that the check
    // refuses it.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) {
        m_reachFinite = false;
        return;
    }
    if (!m_reachNoted) {
        m_reach = tvRange(at, at);
        m_reachNoted = true;
        return;
    }
    m_reach.min.x = std::min(m_reach.min.x, at.x);
    m_reach.min.y = std::min(m_reach.min.y, at.y);
    m_reach.max.x = std::max(m_reach.max.x, at.x);
    m_reach.max.y = std::max(m_reach.max.y, at.y);
}

void cCut::recordPreviewPoint(const tvPoint& where, std::int64_t flags)
{
    previewPoint p;
    p.point = tvPoint(where.x, where.y);
    p.point.flags = flags;
    p.color = m_currentColor;
    if (!m_previewPanel)
        m_previewPoints.push_back(p);
    else if (flags == previewPoint::kPreviewCut)
        m_previewPanel->addCutPoint(p);
    else
        m_previewPanel->addMovePoint(p);
}

} // namespace trv

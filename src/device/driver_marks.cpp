// trv::cDriver: registration-mark commands for cutters that read the printed
// marks themselves once told the size of the design.

#include "device/driver.h"

#include "device/user_question.h"
#include "model/path.h"
#include "model/range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trv {

namespace {

// Height of the strips along the bottom and top edge whose paths are the
// printed marks, and the corner square that holds a Teneth mark, in mm.
constexpr double kMarkStrip = 0.5;

int64_t toInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int64_t>(std::clamp(v, -4.0e18, 4.0e18));
}

std::string format(const char* pattern, int64_t a, int64_t b)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, static_cast<long>(a), static_cast<long>(b));
    return buf;
}

std::string format(const char* pattern, int64_t a, int64_t b, int64_t c, int64_t d = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, static_cast<long>(a), static_cast<long>(b),
                  static_cast<long>(c), static_cast<long>(d));
    return buf;
}

} // namespace

int64_t cDriver::roundedX(double mm) const
{
    return toInt(mm * m_unitsX + 0.5);
}

int64_t cDriver::roundedY(double mm) const
{
    return toInt(mm * m_unitsY + 0.5);
}

int64_t cDriver::truncatedX(double mm) const
{
    return toInt(mm * m_unitsX);
}

int64_t cDriver::truncatedY(double mm) const
{
    return toInt(mm * m_unitsY);
}

void cDriver::markPathsIn(const tvRange& strip)
{
    m_owner->forEachPath(true, [&](cPath& path, const tvRange& range) {
        if (!range.unionRange(strip))
            return;
        // Only paths that this driver takes out are remembered, so that
        // restoring never clears a bit someone else set.
        m_markedPaths.mark(path);
    });
}

void cDriver::markStrips()
{
    const tvRange r = m_owner->getImageRange();
    markPathsIn(tvRange(tvPoint(r.min.x, r.min.y), tvPoint(r.max.x, r.min.y + kMarkStrip)));
    markPathsIn(tvRange(tvPoint(r.min.x, r.max.y), tvPoint(r.max.x, r.max.y - kMarkStrip)));
}

void cDriver::restoreMarkedPaths()
{
    m_markedPaths.restore();
}

// Asks whether the cutter found the marks. On No: the reset hint (when asked
// for), "TB24;" and the abort flag. Nobody to ask counts as No: cutting on
// marks nobody confirmed would cut beside the print.
bool cDriver::confirmMarks(bool withResetHint)
{
    cUserQuestion* question = m_owner ? m_owner->getUserQuestion() : nullptr;
    const bool yes = question && question->askYesNo("Is the marks detected properly?", "Confirm");
    if (yes)
        return true;
    if (withResetHint && question)
        question->showMessage("Click the reset-button on the cutter.", wxString());
    sendCommand("TB24;");
    m_abort = true;
    return false;
}

void cDriver::sendSagaRegmarks()
{
    if (!m_saga || !m_owner || !m_owner->hasDesign())
        return;
    markStrips();
    const tvPoint size = m_owner->getImageSize();
    sendCommand(format("MK%ld,%ld,%ld,%ld;", 20, 20, roundedX(size.x - 1), roundedY(size.y - 1)));
    m_regmarksSent = true;
}

void cDriver::sendTenethRegmarks()
{
    if (!isModel("Teneth") || !m_owner || !m_owner->hasDesign())
        return;
    const tvRange r = m_owner->getImageRange();
    const tvRange corner(r.min, tvPoint(r.min.x + kMarkStrip, r.min.y + kMarkStrip));
    double markSize = 0;
    bool found = false;
    m_owner->forEachPath(false, [&](cPath&, const tvRange& range) {
        if (found || !range.unionRange(corner))
            return;
        found = true;
        const tvRange n = tvRange::setMinMaxRange(range);
        markSize = std::max(tvRange::round(n.max.x - n.min.x, 2), tvRange::round(n.max.y - n.min.y, 2));
    });
    const tvPoint size = m_owner->getImageSize();
    sendCommand(format("TB26,%ld,%ld,%ld;", truncatedX(markSize), truncatedX(size.x), truncatedY(size.y)));
    m_owner->setFitArea(false);
    m_owner->updateImageRange(true);
    m_regmarksSent = true;
}

void cDriver::sendHelitinRegmarks()
{
    if (!isModel("Helitin") || !m_owner || !m_owner->hasDesign())
        return;
    markStrips();
    const tvPoint size = m_owner->getImageSize();
    sendCommand(format("MK%ld,%ld,%ld,%ld;", 20, 20, truncatedX(size.x - 1), truncatedY(size.y - 1)));
    m_regmarksSent = true;
}

void cDriver::sendKaxingRegmarks()
{
    if (!isModel("Kaxing") || !m_owner || !m_owner->hasDesign())
        return;
    markStrips();
    const tvPoint size = m_owner->getImageSize();
    sendCommand(format("TB25%ld,%ld;", roundedX(size.x), roundedY(size.y)));
    confirmMarks(false);
    m_owner->setFitArea(true);
    m_owner->updateImageRange(true);
    m_regmarksSent = true;
}

void cDriver::sendLiyuRegmarks()
{
    if (!isModel("Liyu") || !m_owner || !m_owner->hasDesign())
        return;
    markStrips();
    const tvPoint size = m_owner->getImageSize();
    sendCommand(format("TB25,%ld,%ld;", roundedX(size.x), roundedY(size.y)));
    m_owner->setFitArea(true);
    m_owner->updateImageRange(true);
    m_regmarksSent = true;
}

void cDriver::sendHaiwojiaRegmarks()
{
    if (!m_haiwojia || !m_owner || !m_owner->hasDesign())
        return;
    markStrips();
    const tvPoint size = m_owner->getImageSize();
    sendCommand(format("TB25,%ld,%ld;CT1;", roundedX(size.x), roundedY(size.y)));
    confirmMarks(true);
    m_owner->setFitArea(false);
    m_owner->updateImageRange(true);
    m_regmarksSent = true;
}

void cDriver::sendKingRabbitRegmarks()
{
    if (!isModel("KINGRABBIT") || !m_owner || !m_owner->hasDesign())
        return;
    markStrips();
    const tvPoint size = m_owner->getImageSize();
    sendCommand(format("TB25;%ld,%ld;CT1;", roundedX(size.x), roundedY(size.y)));
    m_owner->setFitArea(true);
    m_owner->updateImageRange(true);
    m_regmarksSent = true;
}

} // namespace trv

// trv::cDriver: command output — opening and closing, moves, speed, force,
// pens, pages and single commands.

#include "device/driver.h"

#include "device/com.h"
#include "model/copy_spacing.h"
#include "model/lap_count.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <chrono>
#include <cmath>
#include <thread>

namespace trv {

namespace {

// Held output is handed over once it reaches this size.
constexpr size_t kBatchBytes = 64 * 1024;


const std::string kColourPrinterHeader = std::string("\x1b") + "E" + "\x1b" + "%0B" + "\x1b" +
                                         "%-12345X@PJL RESET \n" +
                                         "@PJL ENTER LANGUAGE = RDGL3 \n" + "BP5,1;!ST1;";
const std::string kColourPrinterReset =
    std::string("\x1b") + "%-12345X@PJL RESET \n" + "@PJL ENTER LANGUAGE = RESET \n";

// The speed scale of "FOISON" cutters: 1 to 9 as they are, above that one
// step per 5 mm/s starting at 10 for 15 mm/s.
int64_t foisonSpeed(int64_t v)
{
    return v > 9 ? (v - 15) / 5 + 10 : v;
}

// v within minimum to maximum (either -1: no limit on that side, which is
// 0 below and the largest int above). A definition whose minimum lies above
// its maximum gets its minimum.
int64_t boundedTo(int64_t v, int minimum, int maximum)
{
    const int64_t low = minimum == -1 ? 0 : minimum;
    const int64_t high = std::max<int64_t>(low, maximum == -1 ? INT_MAX : maximum);
    return std::clamp(v, low, high);
}

std::string number(int64_t v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// --- composing and writing -------------------------------------------------

void cDriver::appendInt(int64_t v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_text.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void cDriver::appendFixed3(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, clampCoordinate(v), std::chars_format::fixed, 3);
    m_text.append(buf, r.ptr);
}

void cDriver::appendPair(int64_t x, int64_t y, bool xFirst)
{
    appendInt(xFirst ? x : y);
    m_text += ',';
    appendInt(xFirst ? y : x);
}

void cDriver::writeText()
{
    writeRaw(m_text);
}

void cDriver::writeRaw(const std::string& s)
{
    if (m_preview || m_refused || s.empty())
        return;
    if (m_batching) {
        if (m_com->isError())
            return; // the port drops writes after an error; so does the batch
        m_batch += s;
        if (m_batch.size() >= kBatchBytes)
            flushOutput();
        return;
    }
    m_com->writeBytes(reinterpret_cast<const unsigned char*>(s.data()), static_cast<long>(s.size()));
}

void cDriver::flushOutput()
{
    if (m_batch.empty())
        return;
    m_com->writeBytes(reinterpret_cast<const unsigned char*>(m_batch.data()),
                      static_cast<long>(m_batch.size()));
    m_batch.clear();
}

bool cDriver::portError() const
{
    return m_com->isError();
}

bool cDriver::isError() const
{
    return m_abort || m_refused || m_com->isError();
}

void cDriver::flushTerminator()
{
    if (portError() || !m_optimizeData || !m_terminatorPending)
        return;
    writeRaw(m_ascii[cmdTerminator]);
    m_terminatorPending = false;
    m_chainOpen = false;
}

void cDriver::sendTemplateValue(Command c, const std::string& value)
{
    if (m_ascii[c].empty())
        return;
    flushTerminator();
    beginText();
    appendTemplate(c);
    m_text += value;
    appendTerminator();
    writeText();
}

void cDriver::sendCommand(const wxString& text)
{
    flushTerminator();
    if (text.empty())
        return;
    beginText();
    for (wxUniChar c : text) {
        if (c == 0)
            break;
        m_text += c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
    }
    writeText();
}

// --- opening and closing ---------------------------------------------------

void cDriver::open()
{
    if (m_open)
        return;
    if (!m_preview) {
        // Each refused open is told: it is a new attempt of the user's.
        m_refused = false;
        if (!checkCutterChosen())
            return;
    }
    m_com->setPipes(m_inPipe, m_outPipe);
    m_com->open();
    m_open = true; // also after a failure: a failed driver stays silent
    m_outputEnded = false;
    if (portError())
        return;
    m_batching = m_com->isFile() || m_com->isPrinter() || m_com->isTrelvicSpooler() || m_com->isSpooling();
    m_batch.reserve(m_batching ? kBatchBytes + 256 : 0);
    if (m_isColourPrinter && !m_preview)
        writeRaw(kColourPrinterHeader);
    if (!portError())
        sendTemplateValue(cmdStartCmd, {});
}

void cDriver::endOutput()
{
    if (!m_open || m_outputEnded)
        return;
    if (!portError()) {
        flushTerminator();
        sendTemplateValue(cmdEndCmd, {});
        if (m_isColourPrinter && !m_preview && !portError())
            writeRaw(kColourPrinterReset);
    }
    flushOutput();
    m_outputEnded = true;
}

void cDriver::close()
{
    if (!m_open)
        return;
    endOutput();
    flushOutput();
    m_batching = false;
    // The port is closed also after an error, so that the device, socket or
    // file is released as soon as the job ends.
    m_com->close();
    m_open = false;
    restoreMarkedPaths();
}

void cDriver::enablePreview()
{
    m_preview = true;
    m_com->enablePreview();
}

void cDriver::setDeviceType(int type)
{
    if (m_com)
        m_com->setDeviceType(type);
}

void cDriver::setCuttingTimeout()
{
    m_com->setCuttingTimeout();
}

void cDriver::setStandardTimeout()
{
    m_com->setStandardTimeout();
}

// --- coordinates -----------------------------------------------------------

void cDriver::targetUnits(double x, double y, double& u, double& v) const
{
    u = x * m_unitsX;
    v = y * m_unitsY;
    if (m_toolOffsetEnabled) {
        // The offsets are added as they stand, in device units.
        u += m_toolOffsetX;
        v += m_toolOffsetY;
    }
}

// X and Y to write for a target (u, v) in device units, and the target in mm
// as the last move or cut point. Does not change the current target.
void cDriver::computePair(double u, double v, int64_t& X, int64_t& Y, tvPoint& lastPoint)
{
    if (m_coordinateMode == 0) {
        X = roundAway(u + m_originX);
        Y = roundAway(v + m_originY);
        lastPoint = tvPoint((u + m_originX) / m_unitsX, (v + m_originY) / m_unitsY);
    } else {
        // Differences of rounded absolute positions: the cutter ends exactly
        // where the absolute stream would take it, however many short moves.
        const int64_t ax = roundAway(u), ay = roundAway(v);
        X = ax - m_writtenX;
        Y = ay - m_writtenY;
        m_writtenX = ax;
        m_writtenY = ay;
        lastPoint = tvPoint((u - m_targetX) / m_unitsX, (v - m_targetY) / m_unitsY);
    }
}

bool cDriver::isModel(const wxString& text) const
{
    return m_modelName.Lower().Contains(text.Lower());
}

// --- moves -------------------------------------------------------------------

bool cDriver::toolUpTo(double x, double y)
{
    double u, v;
    targetUnits(x, y, u, v);
    bool terminatorFirst = false;
    if (m_optimizeData && m_terminatorPending) {
        terminatorFirst = true;
        m_terminatorPending = false;
    }
    int64_t X, Y;
    if (m_coordinateMode == 0) {
        m_targetX = u;
        m_targetY = v;
        computePair(u, v, X, Y, m_lastMove);
    } else {
        computePair(u, v, X, Y, m_lastMove);
        m_targetX = u;
        m_targetY = v;
    }

    m_chainOpen = false;
    // A preview sends nothing: the position above is all it keeps.
    if (m_preview)
        return true;
    const bool engraveUp = m_useEngraving == 1 && m_toolDownCount != 0;
    beginText();
    if (terminatorFirst && !engraveUp)
        appendTerminator();
    const Command prefix = m_coordinateMode == 0 ? cmdCutAbsolute : cmdCutRelative;
    if (!m_ascii[prefix].empty()) {
        appendTemplate(prefix);
        appendTerminator();
    }
    appendTemplate(cmdToolUp);
    if (m_language == langPIBOT && m_coordinateMode == 0) {
        appendFixed3(u + m_originX);
        m_text += ',';
        appendFixed3(v + m_originY);
    } else {
        appendPair(X, Y, !isSwapAxis());
    }
    appendTerminator();

    if (engraveUp) {
        // The engraving head lifts before the move; the chain's pending
        // Terminator has to close it first.
        if (terminatorFirst)
            writeRaw(m_ascii[cmdTerminator]);
        writeRaw("CMD:21," + number(m_engravingUp) + ";");
    }
    m_toolDownCount = 0;
    writeText();
    if (m_useEngraving == 1) {
        writeRaw("PD" + number(X) + "," + number(Y) + ";");
        writeRaw("CMD:21," + number(m_engravingDown) + ";");
    }
    return true;
}

bool cDriver::toolDownTo(double x, double y)
{
    m_terminatorPending = true;
    double u, v;
    targetUnits(x, y, u, v);
    int64_t X, Y;
    computePair(u, v, X, Y, m_lastCut);
    m_targetX = u;
    m_targetY = v;
    // A preview sends nothing: it composes no text either (most of a
    // preview's moves are cuts). Held output takes the cut as it is composed,
    // without a copy through m_text: most of a job's commands are cuts.
    if (!m_preview) {
        const bool xFirst = (m_language == langPIBOT && m_coordinateMode == 0) || !isSwapAxis();
        const bool held = m_batching && !m_refused && !m_com->isError();
        std::string& out = held ? m_batch : m_text;
        if (!held)
            beginText();
        // The numbers, with the comma that chains them to the cut before,
        // go out in one piece.
        const bool chained = m_optimizeData && m_chainOpen;
        char pair[64];
        char* end = pair;
        if (chained)
            *end++ = ',';
        end = std::to_chars(end, pair + sizeof pair, xFirst ? X : Y).ptr;
        *end++ = ',';
        end = std::to_chars(end, pair + sizeof pair, xFirst ? Y : X).ptr;
        if (!chained)
            out += m_ascii[cmdToolDown];
        out.append(pair, static_cast<std::size_t>(end - pair));
        if (!chained && !m_optimizeData)
            out += m_ascii[cmdTerminator];
        if (!held)
            writeText();
        else if (m_batch.size() >= kBatchBytes)
            flushOutput();
    }
    m_chainOpen = true;
    ++m_toolDownCount;
    return true;
}

bool cDriver::moveTo(double x, double y)
{
    if (isModel("Foison"))
        initialise();
    if (isModel("OPOS CAM"))
        return oposMove(x, y);
    return toolUpTo(x, y);
}

// The "U" move of an "OPOS CAM" cutter: absolute, X first, answered by the
// cutter once the head has arrived.
bool cDriver::oposMove(double x, double y)
{
    double u, v;
    targetUnits(x, y, u, v);
    beginText();
    if (m_optimizeData && m_terminatorPending) {
        appendTerminator();
        m_terminatorPending = false;
    }
    m_targetX = u;
    m_targetY = v;
    const int64_t X = roundAway(u + m_originX), Y = roundAway(v + m_originY);
    m_writtenX = roundAway(u);
    m_writtenY = roundAway(v);
    m_lastMove = tvPoint((u + m_originX) / m_unitsX, (v + m_originY) / m_unitsY);
    if (!m_ascii[cmdCutAbsolute].empty()) {
        appendTemplate(cmdCutAbsolute);
        appendTerminator();
    }
    m_text += "U,";
    appendPair(X, Y, true);
    m_text += ",a";
    appendTerminator();
    if (!m_preview) {
        m_toolDownCount = 0;
        writeText();
    }
    m_chainOpen = false;
    if (m_preview)
        return true;
    if (m_refused)
        return false; // nothing went out: there is no answer to wait for
    flushOutput();

    // Wait, bounded, for any answer: a cutter that never answers must not
    // hang the job. Its content is not examined.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_answerTimeoutMs);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (portError())
            return false;
        if (!m_com->read().empty())
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            m_abort = true;
            return false;
        }
    }
    // The follow-up move goes to the same target in millimetres (the cutter
    // is already there; the move keeps the stream's position state in step).
    return toolUpTo(x, y);
}

// --- speed, force, pens -------------------------------------------------------

int cDriver::getSpeedStep(int value) const
{
    // A step of 0 counts as no stepping, like -1: it would divide by zero.
    if (m_minSpeed == -1 || m_maxSpeed == -1 || m_stepSpeed == -1 || m_stepSpeed == 0)
        return value;
    const int clamped = std::max(m_minSpeed, std::min(value, m_maxSpeed));
    return (clamped - m_minSpeed) / m_stepSpeed;
}

int cDriver::getForceStep(int value) const
{
    if (m_minForce == -1 || m_maxForce == -1 || m_stepForce == -1 || m_stepForce == 0)
        return value;
    const int clamped = std::max(m_minForce, std::min(value, m_maxForce));
    return (clamped - m_minForce) / m_stepForce + 1;
}

int64_t cDriver::boundedForce(int64_t force) const
{
    return boundedTo(force, m_minForce, m_maxForce);
}

int64_t cDriver::boundedSpeed(int64_t speed) const
{
    return boundedTo(speed, m_minSpeed, m_maxSpeed);
}

int64_t cDriver::boundedUpSpeed(int64_t speed) const
{
    if (m_minUpSpeed == -1 && m_maxUpSpeed == -1)
        return boundedSpeed(speed);
    return boundedTo(speed, m_minUpSpeed, m_maxUpSpeed);
}

// Each value is bounded in 64 bits before anything narrows it: a force of
// the largest int plus ten must not wrap to a negative number.
void cDriver::setVelocity(int64_t speed)
{
    if (!m_softwareForceSpeed || m_ascii[cmdVelocity].empty())
        return;
    flushTerminator();
    const int64_t v = boundedSpeed(speed);
    if (m_commands[cmdVelocity].Contains("FOISON"))
        writeRaw("VS" + number(foisonSpeed(v)) + ";");
    else
        sendTemplateValue(cmdVelocity, number(getSpeedStep(static_cast<int>(v))));
}

void cDriver::setUpSpeed(int64_t speed)
{
    if (!m_softwareForceSpeed || m_ascii[cmdUpSpeed].empty())
        return;
    flushTerminator();
    const int64_t v = boundedUpSpeed(speed);
    if (m_commands[cmdUpSpeed].Contains("FOISON"))
        writeRaw("US" + number(foisonSpeed(v)) + ";");
    else
        sendTemplateValue(cmdUpSpeed, number(getSpeedStep(static_cast<int>(v))));
}

void cDriver::setForce(int64_t force)
{
    if (!m_softwareForceSpeed || m_ascii[cmdForce].empty())
        return;
    flushTerminator();
    const int64_t f = boundedForce(force);
    if (m_commands[cmdForce].Contains("FOISON"))
        writeRaw("P1;!FS" + number(f) + ";");
    else
        sendTemplateValue(cmdForce, number(getForceStep(static_cast<int>(f))));
}

void cDriver::selectPen(int64_t pen)
{
    if (m_ascii[cmdSelectPen].empty() || pen < 1 || m_pens == 0 || pen > m_pens)
        return;
    flushTerminator();
    const int64_t n = isModel("skycut") ? pen - 1 : pen;
    if (m_commands[cmdSelectPen].Contains("FOISON"))
        writeRaw("SP" + number(n) + ";");
    else
        sendTemplateValue(cmdSelectPen, number(n));
    if (pen <= 4) {
        m_toolOffsetX = m_toolOffsets[(pen - 1) * 2];
        m_toolOffsetY = m_toolOffsets[(pen - 1) * 2 + 1];
    }
}

// --- pages and single commands ----------------------------------------------

void cDriver::initialise()
{
    sendTemplateValue(cmdInitialise, {});
}

void cDriver::pageFeed()
{
    if (m_pageEnabled)
        sendTemplateValue(cmdPageFeed, {});
}

void cDriver::cutOff()
{
    sendTemplateValue(cmdCutoffTool, {});
}

void cDriver::sendAfterCutCmd()
{
    sendTemplateValue(cmdAfterCutCmd, {});
}

void cDriver::enableLaser(int value)
{
    sendTemplateValue(cmdEnableLaser, number(value));
}

void cDriver::newPage(bool cut, double gap)
{
    if (m_coordinateMode == 0) {
        m_originX += gap + m_targetX;
    } else {
        // Relative moves go on from where the head is: the page begins at
        // the units written so far (the gap moves no head).
        m_originX += static_cast<double>(m_writtenX);
        m_originY += static_cast<double>(m_writtenY);
    }
    m_targetX = m_targetY = 0;
    m_writtenX = m_writtenY = 0;
    if (cut && !m_preview) {
        initialise();
        cutOff();
        resetX();
        resetY();
        toolUpTo(0, 0);
    }
}

tvPoint cDriver::getFirstPageOrigin() const
{
    return tvPoint(-m_originX / m_unitsX, -m_originY / m_unitsY);
}

void cDriver::resetX()
{
    m_targetX = 0;
    m_originX = 0;
    m_writtenX = 0;
}

void cDriver::resetY()
{
    m_targetY = 0;
    m_originY = 0;
    m_writtenY = 0;
}

// --- cutter setup tests -------------------------------------------------------

void cDriver::testFeed(double length)
{
    if (!std::isfinite(length))
        return;
    open();
    if (m_refused)
        return;
    initialise();
    if (m_softwareForceSpeed) {
        setForce(1);
        setVelocity(1);
    }
    moveTo(length, 0);
    if (!portError())
        std::this_thread::sleep_for(std::chrono::milliseconds(2000)); // let the media arrive
    moveTo(0, 0);
    close();
}

bool cDriver::testCut(int passes, int force, int speed, int pen, double gap, double clearance,
                      double x, double y)
{
    // What a cut sends: at most kMaxLaps passes, at least one (a tool preset
    // or a settings file can hold any count, and every pass cuts the
    // patterns again), and a spacing the cut takes.
    passes = std::clamp(passes, 1, kMaxLaps);
    if (!isTakenSpacing(gap) || !std::isfinite(gap) || !std::isfinite(clearance) || !std::isfinite(x)
        || !std::isfinite(y))
        return false;
    open();
    if (m_refused)
        return false;
    initialise();
    setVelocity(speed);
    selectPen(pen);
    // The patterns bracket the force the cutter takes (a force from a preset
    // may be the largest int); each is bounded again when it is sent.
    const std::int64_t f0 = boundedForce(force);
    std::vector<std::int64_t> forces;
    if (hasForce())
        forces = {f0 <= 10 ? 0 : f0 - 10, f0, f0 + 10};
    else
        forces = {f0};
    for (std::int64_t f : forces) {
        setForce(f);
        for (int pass = 0; pass < passes; ++pass) {
            toolUpTo(x + 3, y + 3);
            toolDownTo(x + 3, y + 13);
            toolDownTo(x + 13, y + 13);
            toolDownTo(x + 13, y + 3);
            toolDownTo(x + 3, y + 3);
            toolUpTo(x, y);
            toolDownTo(x, y + 16);
            toolDownTo(x + 16, y + 16);
            toolDownTo(x + 16, y);
            toolDownTo(x, y);
        }
        y += 24 + gap;
    }
    moveTo(x + gap + clearance, y);
    close();
    return true;
}

} // namespace trv

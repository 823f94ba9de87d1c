/*
 * Runs one pass over a PostScript-like stream: tokens become operator codes, and execute acts on
 * each until an end code, a stop request or a failure. Limits on operators and nodes report
 * through fail, which sets the flag that ends the loop and decides the result. Meanwhile
 * updateProgress publishes a percentage and a heartbeat through atomics.
 */
#include "import/eps_parser.h"

#include <wx/log.h>

#include <cstring>

namespace trv {

cEPSParser::cEPSParser() : m_line(kLineBufferSize, '\0')
{
    resetState();
}

// The ending is compared without regard to case, so "A.EPS" gets TableA, while ".ai", ".pdf" and
// names without an ending get TableB.
cEPSParser::Table cEPSParser::tableForPath(const wxString& path)
{
    const wxString lower = path.Lower();
    return lower.EndsWith(".eps") || lower.EndsWith(".ps") ? TableA : TableB;
}

void cEPSParser::fail(const wxString& text)
{
    // The first failure wins; later ones, often its consequences, neither replace the message nor
    // log again.
    if (m_failed)
        return;
    m_failed = true;
    m_error = text;
    wxLogMessage("%s", text);
}

// Every node the import creates passes here, so the memory of one import is
// bounded by the node budget whatever the file asks for.
bool cEPSParser::countNodes(std::uint64_t n)
{
    // The total runs over the whole import, and reaching the limit exactly is still allowed.
    m_nodeCount += n;
    if (m_nodeCount > m_limits.nodes) {
        fail(wxString::Format("The drawing has more than %llu nodes; the import was stopped.",
                              static_cast<unsigned long long>(m_limits.nodes)));
        return false;
    }
    return true;
}

bool cEPSParser::interpret(std::FILE* stream, tvList<cPath>& paths)
{
    m_out = &paths;
    resetState();
    // These steps come from readProcedureNames and survive resetState. They must follow it, since
    // it sets the matrix back to identity.
    for (const SetupStep& step : m_setupSteps) {
        if (step.scale)
            doConcat(step.x, 0, 0, step.y, 0, 0);
        else
            doConcat(1, 0, 0, 1, step.x, step.y);
    }
    startInput(stream);
    const Table table = tableForPath(m_parsePath);

    for (;;) {
        // A stop leaves m_failed alone, so the result by itself does not tell a stopped run from a
        // complete one.
        if (isStopRequested())
            break;
        nextToken(); // passes over the operator handled in the previous pass
        const long code = nextOperator(table);
        if (code == 1)
            break;
        if (code == 0)
            continue;
        if (++m_operatorCount > m_limits.operators) {
            fail(wxString::Format("The file has more than %llu operators; the import was stopped.",
                                  static_cast<unsigned long long>(m_limits.operators)));
            break;
        }
        execute(code);
        // execute returns nothing, so a failure inside it, such as saves nested too deep, shows
        // only here.
        if (m_failed)
            break;
    }
    // An uncommitted current path is dropped at the end.
    m_path.clear();
    m_pathOpen = false;
    updateProgress();
    // Must come after updateProgress, which would put back a lower percentage after an early end.
    m_progress.store(100, std::memory_order_relaxed); // finished, also when ended early
    m_out = nullptr;
    return !m_failed;
}

void cEPSParser::resetState()
{
    static const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(m_base, identity, sizeof m_base);
    std::memcpy(m_ctm, identity, sizeof m_ctm);
    std::memset(m_work, 0, sizeof m_work);
    m_ctmInUse = false;
    m_matrixStack.clear();
    m_operands.clear();
    m_numberCount = 0;
    m_skipMode = false;
    m_emptyArraySeen = false;
    m_currentName = nullptr;
    m_operatorCount = 0;
    m_argumentMessages = 0;

    m_path.clear();
    m_pathOpen = false;
    m_segments = 0;
    m_subpathStart = tvPoint();
    m_currentPoint = tvPoint();
    m_lastPoint = tvPoint();
    m_fill = CMYK_color(0, 0, 0, 0, true);
    m_stroke = m_fill;
    m_stroke.set = false;
    m_pending = CMYK_color(0, 0, 0, 0, false);
    m_dashDown = m_dashUp = 0.0;
    m_dashPending = false;
    m_compoundDepth = 0;
    m_inCompound = false;
    m_subpathNumber = 0;
    m_pendingIds.clear();
    m_piecesSinceArc = 0;
    m_piecesSinceMove = 0;
    m_clipIsRectangle = false;

    m_committedCount = 0;
    m_drewText = false;
    m_nodeCount = 0;
    // Clears the previous run's failure too, so its message must be read before the next
    // interpret.
    m_failed = false;
    m_error.clear();
}

void cEPSParser::updateProgress()
{
    m_heartbeat.store(m_heartbeatBase + m_consumed, std::memory_order_relaxed);
    long percent = 100;
    if (m_inputLength > 0) {
        const std::uint64_t total = static_cast<std::uint64_t>(m_inputLength);
        // Capped at the total: 50 of 200 bytes gives 25, and 250 of 200 gives 100.
        percent = static_cast<long>((m_consumed < total ? m_consumed : total) * 100 / total);
    } else if (m_inputLength < 0 && !m_inputEnded) {
        percent = 0; // length unknown (a pipe): no percentage until the end
    }
    m_progress.store(percent, std::memory_order_relaxed);
}

} // namespace trv

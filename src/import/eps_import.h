#pragma once
// The PostScript, EPS, Illustrator and PDF import as the document's open
// dispatch runs it (cEPSParser::parse, see eps_parser.h), and the stall
// watch of its waiting main thread.

#include "import/eps_parser.h"

#include <wx/string.h>

#include <cstdint>

namespace trv {

class cTrelvic;

// Tells a worker that still moves from one that hangs. The worker publishes
// a heartbeat that grows while it reads (bytes consumed); the watch compares
// each look with the heartbeat it saw last, so any progress at all, however
// slow, restarts the count. Main thread only.
class cStallWatch {
public:
    explicit cStallWatch(std::int64_t limitMs = cEPSParser::kStallMs) : m_limitMs(limitMs) {}

    // One look at the worker at nowMs (a steady clock). True when the
    // heartbeat has not moved for limitMs or longer.
    bool isStalled(std::uint64_t heartbeat, std::int64_t nowMs);
    // Forgets what was seen (the next look starts a new count).
    void reset() { m_seen = false; }

private:
    std::int64_t m_limitMs;
    bool m_seen = false;
    std::uint64_t m_lastHeartbeat = 0;
    std::int64_t m_since = 0;
};

// One import through cEPSParser with the program's progress dialog, event
// handling and messages: what the open dispatch calls for PostScript, EPS,
// Illustrator, PDF and ".tv" files. Main thread only.
bool importPostScript(cTrelvic& doc, const wxString& path, bool showProgress);

} // namespace trv

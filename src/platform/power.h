#pragma once
// Keeping the machine awake while the program sends a job to a cutter: a
// computer that goes to sleep in the middle of a job leaves the cutter with
// half a design and the vinyl spoilt.
//
// The toolkit's power-resource call does nothing on GTK, so on Linux the
// blocker also asks the login manager (systemd-logind, over the system
// D-Bus) for an inhibitor lock against sleep and idle; the lock lasts as long
// as the descriptor the manager hands back stays open. Where neither works
// (no system bus, a session that may not inhibit) the job runs all the same:
// the blocker is then simply not in effect.
//
// Any thread; one blocker per job. Destroying it releases what it took.

#include <wx/string.h>

namespace trv::platform {

class PowerBlocker {
public:
    // reason: shown by the system's power settings as why sleep is held off.
    explicit PowerBlocker(const wxString& reason);
    ~PowerBlocker();
    PowerBlocker(const PowerBlocker&) = delete;
    PowerBlocker& operator=(const PowerBlocker&) = delete;

    // The system agreed to stay awake (the toolkit's resource or the login
    // manager's lock).
    bool isInEffect() const { return m_toolkit || m_inhibitFd >= 0; }

    // Number of blockers alive in this process (held or not): lets callers
    // and tests see that a job keeps one while it runs.
    static int getLiveCount();

private:
    bool m_toolkit = false;
    int m_inhibitFd = -1;
};

} // namespace trv::platform

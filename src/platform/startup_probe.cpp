/*
 * Builds each report line from /proc and the boot clock, after the environment and the moment's
 * name have been checked, so a skipped report measures nothing.
 */
#include "platform/startup_probe.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace trv::platform {

namespace {

// Seconds since the process started: its start in clock ticks since boot
// (field 22 of its stat line, after the parenthesised command name).
double secondsSinceStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The last parenthesis, since the command name may contain some itself.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size())
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // The text now begins at field 3, so twenty reads leave field 22 in field.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    // Boot time includes suspend, as the start ticks do; at 100 ticks a second, 12345 ticks are
    // 123.45 s.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started = std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
}

// Distinct shared objects mapped into the process.
std::size_t sharedLibraries()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> seen;
    std::string line;
    while (std::getline(maps, line)) {
        // A library has a line for each mapped segment; keeping only the path lets the set count
        // it once.
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos)
            seen.insert(line.substr(path));
    }
    return seen.size();
}

} // namespace

void reportStartupMoment(const char* moment)
{
    static std::set<std::string> reported;
    if (!std::getenv("TRV_STARTUP_PROBE") || !reported.insert(moment).second)
        return;
    // Taken before the maps are read, so that scan does not add to the time.
    const double elapsed = secondsSinceStart();
    std::fprintf(stderr, "TRV_STARTUP_PROBE %s %.3f s %zu libraries\n", moment, elapsed, sharedLibraries());
    std::fflush(stderr);
}

} // namespace trv::platform

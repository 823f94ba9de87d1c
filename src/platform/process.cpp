#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace trv::platform {

namespace {

constexpr size_t maxOutput = 64 * 1024;

bool isExecutable(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool findProgram(const std::string& name)
{
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos)
        return isExecutable(name);
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // An empty entry means the current folder.
        const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        if (isExecutable(dir + "/" + name))
            return true;
        start = end + 1;
    }
    return false;
}

ProgramResult runProgram(const std::vector<std::string>& argv)
{
    return runProgram(argv, {});
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::function<bool()>& stop)
{
    ProgramResult result;
    if (argv.empty() || argv[0].empty())
        return result;

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return result;
    }
    result.started = true;

    // Read until the program closes its output, keeping the first part only, so
    // that a talkative helper can never block on a full pipe.
    char buf[4096];
    bool killed = false;
    for (;;) {
        if (stop && !killed) {
            pollfd ready{out[0], POLLIN, 0};
            const int polled = ::poll(&ready, 1, 50);
            if (polled == 0 || (polled < 0 && errno == EINTR)) {
                if (stop()) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                }
                continue;
            }
        }
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) {
            size_t keep = std::min(static_cast<size_t>(n), maxOutput - std::min(maxOutput, result.output.size()));
            result.output.append(buf, keep);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(out[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result;
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // A program the system could not execute after the fork exits with 127.
    if (result.exitCode == 127 && !findProgram(argv[0]))
        result.started = false;
    return result;
}

bool startProgram(const std::vector<std::string>& argv, std::string* error)
{
    if (argv.empty() || argv[0].empty()) {
        if (error)
            *error = "no program named";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The ports, sockets and files this program holds are none of the
    // started program's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // The system's spawn reports a program it could not execute here, not
    // as an exit status of the child: a start that failed is told as one.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error)
            *error = std::strerror(rc);
        return false;
    }
    // Nobody waits for the program: a thread of its own takes its end, so
    // that no ended child is left behind.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the ended program stays a zombie until this one
        // ends; it was started all the same.
    }
    return true;
}

void ignoreBrokenPipe()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

} // namespace trv::platform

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
#include <sys/prctl.h>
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

// Where execvp would find name: name itself when it holds a "/", otherwise
// the first executable file of that name in PATH; empty when there is none.
std::string programPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return isExecutable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        if (isExecutable(dir + "/" + name))
            return dir + "/" + name;
        start = end + 1;
    }
    return {};
}

} // namespace

bool findProgram(const std::string& name)
{
    return !name.empty() && !programPath(name).empty();
}

ProgramResult runProgram(const std::vector<std::string>& argv)
{
    return runProgram(argv, {});
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::function<bool()>& stop,
                         const std::vector<std::string>& environment)
{
    ProgramResult result;
    if (argv.empty() || argv[0].empty())
        return result;
    // Everything the child needs is made before the fork: between fork and
    // exec a child of a program with threads may only make system calls.
    const std::string program = programPath(argv[0]);
    if (program.empty())
        return result;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> names;
    for (const std::string& e : environment)
        names.push_back(e.substr(0, e.find('=') + 1));
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e) {
        const bool replaced = std::any_of(names.begin(), names.end(), [e](const std::string& n) {
            return std::strncmp(*e, n.c_str(), n.size()) == 0;
        });
        if (!replaced)
            env.push_back(*e);
    }
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A process group of its own, ended with it; ended with the thread
        // that waits for it (and so with this program). The parent may have
        // gone before the request took.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::getppid() != parent)
            ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(out[1], 2) < 0)
            ::_exit(127);
        ::execve(program.c_str(), args.data(), env.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return result;
    }
    // Set here too, so that the group exists before any kill below.
    ::setpgid(pid, pid);
    result.started = true;

    // Read until the program closes its output, keeping the first part only, so
    // that a talkative helper can never block on a full pipe.
    char buf[4096];
    bool killed = false;
    for (;;) {
        if (stop && !killed) {
            pollfd ready{out[0], POLLIN, 0};
            const int polled = ::poll(&ready, 1, 50);
            // Asked after every wait, whether or not the program wrote.
            if (stop()) {
                // The whole group: what the program started goes with it.
                ::kill(-pid, SIGKILL);
                killed = true;
                continue;
            }
            if (polled == 0 || (polled < 0 && errno == EINTR))
                continue;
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

/* Loaded with LD_PRELOAD into a program that writes files: makes one step of
 * writing a file fail, or kills the program there, as a full disk, a network
 * file system or a power loss would.
 *
 *   TRV_FAULT_STEP    write | fsync | close | rename | syncfolder
 *                     (syncfolder: an fsync of a folder)
 *   TRV_FAULT_ACTION  fail (the default), kill (SIGKILL before the step) or
 *                     stop (SIGSTOP before the first matching rename, which
 *                     then goes on once the program is continued: a disk
 *                     that stalls, or a program paused right there)
 *   TRV_FAULT_MATCH   part of the path of the file written (the old name for
 *                     a rename); ".trv.tmp" when not set, the programs'
 *                     temporary files
 *   TRV_FAULT_ERRNO   the error number of a failure; EIO when not set
 *
 * A close that fails has closed the descriptor all the same, as Linux does.
 * Every matching call fails; a kill happens at the first. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int stepIs(const char* step)
{
    const char* wanted = getenv("TRV_FAULT_STEP");
    return wanted && strcmp(wanted, step) == 0;
}

static const char* match(void)
{
    const char* m = getenv("TRV_FAULT_MATCH");
    return m && *m ? m : ".trv.tmp";
}

static int fdMatches(int fd)
{
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    return strstr(target, match()) != NULL;
}

static int isFolder(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

static int actionIs(const char* wanted)
{
    const char* action = getenv("TRV_FAULT_ACTION");
    return action && strcmp(action, wanted) == 0;
}

/* Stops the program at the first matching step: 1 when the step is then to
 * go on as usual. */
static int stalls(void)
{
    static int stopped = 0;
    if (!actionIs("stop"))
        return 0;
    if (!__atomic_exchange_n(&stopped, 1, __ATOMIC_SEQ_CST))
        raise(SIGSTOP);
    return 1;
}

/* -1 with errno set when the step is to fail; does not return when it is
 * to kill; 0 otherwise. */
static int strike(void)
{
    if (actionIs("kill"))
        raise(SIGKILL);
    const char* code = getenv("TRV_FAULT_ERRNO");
    errno = code ? atoi(code) : EIO;
    return -1;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buffer, size_t size)
{
    if (stepIs("write") && fdMatches(fd))
        return strike();
    return NEXT(write)(fd, buffer, size);
}

int fsync(int fd)
{
    if (stepIs("fsync") && !isFolder(fd) && fdMatches(fd))
        return strike();
    if (stepIs("syncfolder") && isFolder(fd))
        return strike();
    return NEXT(fsync)(fd);
}

int close(int fd)
{
    if (stepIs("close") && fdMatches(fd)) {
        const char* action = getenv("TRV_FAULT_ACTION");
        if (action && strcmp(action, "kill") == 0)
            raise(SIGKILL);
        NEXT(close)(fd);
        return strike();
    }
    return NEXT(close)(fd);
}

int rename(const char* from, const char* to)
{
    if (stepIs("rename") && strstr(from, match()) && !stalls())
        return strike();
    return NEXT(rename)(from, to);
}

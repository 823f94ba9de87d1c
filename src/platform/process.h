#pragma once
// Starting helper programs without a shell, and the process-wide signal setting
// the connections need. Arguments go to the program exactly as given: nothing in
// them is ever interpreted by a shell.

#include <functional>
#include <string>
#include <vector>

namespace trv::platform {

struct ProgramResult {
    bool started = false; // false: the program could not be found or started
    int exitCode = -1;    // the program's exit status; -1 when it did not exit normally
    std::string output;   // what it wrote to standard output and error (the first 64 KiB)
    bool ok() const { return started && exitCode == 0; }
};

// Runs argv[0] (looked up in PATH when it holds no "/") with the remaining
// arguments, standard input from /dev/null, and waits for it to end. Blocks the
// calling thread; meant for short helpers such as the printing system's "lp".
ProgramResult runProgram(const std::vector<std::string>& argv);
// The same, ending the program (SIGKILL) as soon as stop returns true; stop is
// asked at least every 50 ms while the program runs, also while it writes
// without pause. A program ended so has exitCode -1. The program runs in a
// process group of its own, which is ended with it (so are programs it
// started), and it is ended when the calling thread ends (this program too,
// however it ends). environment holds "NAME=value" entries set for the
// program on top of this program's environment.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::function<bool()>& stop,
                         const std::vector<std::string>& environment = {});

// Starts argv[0] (looked up in PATH when it holds no "/") with the remaining
// arguments and does not wait for it: standard input from /dev/null, and no
// descriptor of this program beyond standard output and error. False when it
// could not be started (not found, not executable: the system refused the
// start); error then says why. The program is reaped when it ends, however
// long it runs.
bool startProgram(const std::vector<std::string>& argv, std::string* error = nullptr);

// True when a program of that name can be run (an executable file in PATH, or the
// path itself when the name holds a "/").
bool findProgram(const std::string& name);

// Makes a write to a connection that the peer has closed fail with an error
// instead of ending the program with SIGPIPE. Safe to call any number of times
// from any thread.
void ignoreBrokenPipe();

} // namespace trv::platform

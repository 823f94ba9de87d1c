#pragma once
// Parts of the main program that pull in large libraries for one window
// (the web engine of the help pages, the video back ends of the camera) are
// built as modules of their own and loaded when first used, so that a
// program that never shows them never maps those libraries: every library
// named by the program itself is loaded, and relocated, at its start.
//
// A module is looked for in the program's lib/Trelvic2 folder beside its
// bin folder (the staged and the installed tree); a program without that
// folder (tests and benchmarks, which run from elsewhere in the build tree)
// looks in the build tree's staged folder. Loaded modules stay for the life
// of the process.
//
// Any thread.

namespace trv::platform {

// The address of the function entry that module file (a file name such as
// "trv_web_engine.so") exports; the module is loaded on the first call.
// Null when the module cannot be found or loaded or lacks the entry; the
// reason is logged once (debug level).
void* moduleEntry(const char* file, const char* entry);

} // namespace trv::platform

#pragma once
// The helper threads the work area paints with: started on first use and
// kept for the program's life, since starting a thread for every paint
// costs about as much as drawing a small design. Main thread only, one
// piece of work at a time.

#include <cstddef>
#include <functional>

namespace trv::drawing {

// How many threads work is shared among at most: the caller and the
// helpers that could be started, no more than 8 in all.
unsigned threads();

// Runs job on the calling thread and on up to threads - 1 helpers, and
// returns when every call has returned. The job shares out its work
// itself (the threads may start it at different times).
void run(unsigned threads, const std::function<void()>& job);

// Calls work(i) once for each i in [0, count), on as many threads as there
// are (at most count), each taking the next i not yet taken; returns when
// every call has returned.
void forEach(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace trv::drawing

#pragma once
// Large buffers that are filled once and then read (the cut preview's list
// of head moves: hundreds of megabytes for a large design) fault in page by
// page as they are first written; on a machine where that is dear the
// faults cost more than the writes. Where the system offers transparent huge
// pages on request, a buffer so advised is faulted in 2 MiB at a time.
//
// Any thread. Only advice: nothing changes where the system ignores it.

#include <cstddef>

namespace trv::platform {

// Asks for huge pages on the whole 2 MiB blocks of [start, start + bytes)
// and makes the small pages before the first of them at once (a buffer is
// written from its start); does nothing for a range that holds no whole
// block. Never fails.
void adviseHugePages(void* start, std::size_t bytes) noexcept;

} // namespace trv::platform

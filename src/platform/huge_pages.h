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

// A buffer of bytes (rounded up to whole 2 MiB blocks) that starts on a
// huge page and is advised onto them, so that even its first and last
// blocks fault in 2 MiB at a time: for buffers filled once from their
// start. Empty when the system has no memory left. Moves, never copies.
class HugeBuffer {
public:
    HugeBuffer() noexcept = default;
    explicit HugeBuffer(std::size_t bytes) noexcept;
    ~HugeBuffer();
    HugeBuffer(HugeBuffer&& other) noexcept;
    HugeBuffer& operator=(HugeBuffer&& other) noexcept;
    HugeBuffer(const HugeBuffer&) = delete;
    HugeBuffer& operator=(const HugeBuffer&) = delete;

    void* data() const noexcept { return m_start; }
    std::size_t size() const noexcept { return m_bytes; }

private:
    void* m_start = nullptr;
    std::size_t m_bytes = 0;
};

} // namespace trv::platform


#include "platform/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace trv::platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

} // namespace

void adviseHugePages(void* start, std::size_t bytes) noexcept
{
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    if (!start || bytes < kHugePage || begin > UINTPTR_MAX - bytes)
        return;
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last <= first)
        return;
#ifdef MADV_HUGEPAGE
    // Advice only: a kernel without huge pages refuses it, and the buffer
    // works as before.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // The buffer is filled from its start: the small pages before the first
    // huge one are made at once rather than by a fault each. A kernel
    // without the request leaves them to the faults.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize > 0) {
        const std::uintptr_t head = begin & ~(static_cast<std::uintptr_t>(pageSize) - 1);
        (void)madvise(reinterpret_cast<void*>(head), first - head, MADV_POPULATE_WRITE);
    }
#endif
}

HugeBuffer::HugeBuffer(std::size_t bytes) noexcept
{
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return;
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // Mapped one huge page more, to start on one; the rest is cut off.
    const std::size_t mapped = size + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > at)
        munmap(raw, aligned - at);
    const std::size_t tail = mapped - (aligned - at) - size;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    m_start = reinterpret_cast<void*>(aligned);
    m_bytes = size;
#ifdef MADV_HUGEPAGE
    (void)madvise(m_start, m_bytes, MADV_HUGEPAGE);
#endif
}

HugeBuffer::~HugeBuffer()
{
    if (m_start)
        munmap(m_start, m_bytes);
}

HugeBuffer::HugeBuffer(HugeBuffer&& other) noexcept
    : m_start(std::exchange(other.m_start, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

HugeBuffer& HugeBuffer::operator=(HugeBuffer&& other) noexcept
{
    if (this != &other) {
        if (m_start)
            munmap(m_start, m_bytes);
        m_start = std::exchange(other.m_start, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

} // namespace trv::platform


#include "platform/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

} // namespace trv::platform

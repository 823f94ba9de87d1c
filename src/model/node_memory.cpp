#include "model/node_memory.h"

// The one place of the model that asks the system for memory itself (and
// advises it onto huge pages); everything else of the model uses the heap.
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define TRV_NODE_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRV_NODE_MEMORY_ASAN 1
#endif
#endif
#ifdef TRV_NODE_MEMORY_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace trv {

namespace {

// Every array is preceded by its header; 16 bytes keep the array aligned.
struct Header {
    NodeArena::Pool* pool; // null: from the heap
    std::size_t bytes;     // asked for
};
static_assert(sizeof(Header) == 16);

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks grow from small (a small import keeps a small arena) to large.
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{64} << 20;

std::size_t roundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

// Under AddressSanitizer the arena tells the sanitizer which of its bytes
// are handed out: a new block is poisoned whole, an array and its header
// are unpoisoned when taken (the room behind the array stays poisoned, so
// an overrun into the next array is caught), and a freed array and its
// header are poisoned again (a use after free, or a second free, is
// caught).
#ifdef TRV_NODE_MEMORY_ASAN
constexpr bool kPoison = true;
void poison(const void* start, std::size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(start, bytes);
}
void unpoison(const void* start, std::size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(start, bytes);
}
#else
constexpr bool kPoison = false;
void poison(const void*, std::size_t) {}
void unpoison(const void*, std::size_t) {}
#endif
// Poisoned room behind each array of an arena under the sanitizer.
constexpr std::size_t kRedZone = kPoison ? 16 : 0;

thread_local NodeArena::Pool* currentPool = nullptr;

} // namespace

struct NodeArena::Pool {
    // Arrays alive, plus one while the arena is open.
    std::atomic<std::size_t> users{1};
    struct Block {
        void* start;
        std::size_t size;
    };
    std::vector<Block> blocks;
    char* next = nullptr;
    char* end = nullptr;
    std::size_t nextBlock = kFirstBlock;

    ~Pool()
    {
        for (const Block& b : blocks) {
            // The addresses may be mapped again by anyone.
            unpoison(b.start, b.size);
            munmap(b.start, b.size);
        }
    }

    // bytes (a multiple of 16) from the current block or a new one; null
    // when the system has no more.
    void* take(std::size_t bytes)
    {
        if (bytes > static_cast<std::size_t>(end - next) && !grow(bytes))
            return nullptr;
        void* p = next;
        next += bytes;
        users.fetch_add(1, std::memory_order_relaxed);
        return p;
    }

    bool grow(std::size_t bytes)
    {
        std::size_t size = std::max(nextBlock, roundUp(bytes, kPage));
        const bool huge = size >= kHugePage;
        if (huge)
            size = roundUp(size, kHugePage);
        // A huge block starts on a huge page: map more and cut the rest off.
        const std::size_t mapped = huge ? size + kHugePage : size;
        void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return false;
        char* start = static_cast<char*>(raw);
        if (huge) {
            const auto at = reinterpret_cast<std::uintptr_t>(start);
            char* aligned = start + (roundUp(at, kHugePage) - at);
            if (aligned > start)
                munmap(start, static_cast<std::size_t>(aligned - start));
            const std::size_t tail = mapped - static_cast<std::size_t>(aligned - start) - size;
            if (tail > 0)
                munmap(aligned + size, tail);
            start = aligned;
#ifdef MADV_HUGEPAGE
            // Advice only: without huge pages the block works as before.
            (void)madvise(start, size, MADV_HUGEPAGE);
#endif
        }
        blocks.push_back({start, size});
        poison(start, size);
        next = start;
        end = start + size;
        nextBlock = std::min(kLargestBlock, nextBlock * 2);
        return true;
    }

    void release() noexcept
    {
        if (users.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

NodeArena::NodeArena() : m_pool(new Pool), m_outer(currentPool)
{
    currentPool = m_pool;
}

NodeArena::~NodeArena()
{
    currentPool = m_outer;
    m_pool->release();
}

void* allocateNodeMemory(std::size_t bytes)
{
    if (bytes > static_cast<std::size_t>(-1) / 2)
        throw std::bad_alloc();
    const std::size_t whole = roundUp(bytes + sizeof(Header), alignof(std::max_align_t));
    if (NodeArena::Pool* pool = currentPool) {
        if (auto* h = static_cast<Header*>(pool->take(whole + kRedZone))) {
            unpoison(h, sizeof(Header) + bytes);
            h->pool = pool;
            h->bytes = bytes;
            return h + 1;
        }
    }
    auto* h = static_cast<Header*>(std::malloc(whole));
    if (!h)
        throw std::bad_alloc();
    h->pool = nullptr;
    h->bytes = bytes;
    return h + 1;
}

void freeNodeMemory(void* memory) noexcept
{
    if (!memory)
        return;
    Header* h = static_cast<Header*>(memory) - 1;
    if (NodeArena::Pool* pool = h->pool) {
        // A second free, or any use of the array from now on, reads
        // poisoned bytes.
        poison(h, sizeof(Header) + h->bytes);
        pool->release();
    } else {
        std::free(h);
    }
}

} // namespace trv

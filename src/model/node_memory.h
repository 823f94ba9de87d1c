#pragma once
// Where the nodes of paths live (node_list.h's arrays). Outside an import
// they come from the ordinary heap. An import opens a NodeArena on its
// thread: until it closes, every node array made on that thread is cut from
// the arena's blocks, one after another (no search, no per-array
// bookkeeping beyond a count), and the large blocks are asked for on huge
// pages, so that a design of a million points costs a few page faults
// instead of one per four kilobytes (on a virtual machine a first touch of
// a page can cost tens of microseconds). An arena's memory goes back to the
// system when the import has closed it and the last of its arrays is freed;
// arrays freed earlier leave their room unused until then.
//
// Arrays may be freed on any thread; an arena is filled by its own thread
// only.

#include <cstddef>
#include <new>

namespace trv {

// Opens an arena on the calling thread for its lifetime (an arena opened
// while another is open on the same thread replaces it until it closes).
class NodeArena {
public:
    NodeArena();
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    struct Pool; // the blocks of one arena

private:
    Pool* m_pool;
    Pool* m_outer;
};

// bytes of node memory (16-byte aligned): from the thread's open arena, or
// the heap. Throws std::bad_alloc when there is none.
void* allocateNodeMemory(std::size_t bytes);
// Gives back what allocateNodeMemory gave (null is ignored).
void freeNodeMemory(void* memory) noexcept;

// The allocator of node_list.h's arrays.
template <typename T> struct NodeAllocator {
    using value_type = T;
    NodeAllocator() noexcept = default;
    template <typename U> NodeAllocator(const NodeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / 2 / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(allocateNodeMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { freeNodeMemory(p); }
    template <typename U> bool operator==(const NodeAllocator<U>&) const noexcept { return true; }
};

} // namespace trv

// AllocationCount: counts the heap allocations of a benchmark program by replacing the global operator new.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The replaced operators are defined here, so exactly one source of a program includes this header.

namespace allocationcount {

inline std::atomic<std::size_t> g_allocations{0};

}  // namespace allocationcount

// Allocations through operator new (the array forms included) since the program started.
inline std::size_t AllocationCount()
{
    return allocationcount::g_allocations.load();
}

void* operator new(std::size_t size)
{
    ++allocationcount::g_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// The replaced operator new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop

#include "FailingAllocator.h"

#include <cstdlib>
#include <new>

// These are the allocator: freeing what they allocated is no mismatch, whatever inlining makes GCC think.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    void* memory = kit::test::AllocationFails() ? nullptr : malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return kit::test::AllocationFails() ? nullptr : malloc(size == 0 ? 1 : size);
}

void operator delete(void* memory) noexcept
{
    free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    free(memory);
}

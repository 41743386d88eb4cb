#pragma once

// TMappedAllocator: for the long lists that are filled on one thread and freed on another, such as the
// millions of lines on their way to a Matches window. A list of 64 KiB or more has pages of its own, had
// from the system and given back to it as soon as the list is freed (mmap, munmap); a smaller one comes
// from the heap as usual.
//
// The heap keeps what is freed in the arena it came from, and gives back the free top of an arena other than
// the main thread's only past a threshold that grows with the largest block freed so far, which malloc_trim
// does not lower. The lists a Matches window fills through are made on the search's workers, each with an
// arena of its own, and freed on the window's thread: from the heap, much of what they took would stay
// resident after, as much again as a few bytes a line the window lists.
//
// Threads: any; it holds nothing.

#include <cstddef>
#include <cstdint>
#include <new>
#include <sys/mman.h>

template <typename T> class TMappedAllocator {
public:
    using value_type = T;

    TMappedAllocator() = default;
    template <typename U> TMappedAllocator(const TMappedAllocator<U>&) noexcept { }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        size_t bytes = count * sizeof(T);
        if (bytes < kMappedBytes)
            return static_cast<T*>(::operator new(bytes));
        void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }

    void deallocate(T* data, size_t count) noexcept
    {
        size_t bytes = count * sizeof(T);
        if (bytes < kMappedBytes)
            ::operator delete(data, bytes);
        else
            munmap(data, bytes);
    }

    template <typename U> bool operator==(const TMappedAllocator<U>&) const noexcept { return true; }

private:
    static constexpr size_t kMappedBytes = 64 << 10;
};

#pragma once

// An array that grows in fixed-size chunks: appending never moves what is already stored, and memory is the
// elements plus one pointer per chunk. Reserve has the memory for what is to come beforehand, so that the
// appends it covers cannot fail.
//
// A copy shares the chunks: it is as cheap as the pointers, and reads the elements it was made with while
// the original goes on appending past them, on any thread. Neither may change those elements afterwards.

#include <SupportDefs.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace kit {

template <typename T, int kChunkShift = 16> class ChunkedArray {
public:
    static constexpr int64 kChunkSize = int64(1) << kChunkShift;

    int64 Size() const { return fSize; }
    int64 Capacity() const { return int64(fChunks.size()) << kChunkShift; }

    const T& operator[](int64 index) const { return fChunks[index >> kChunkShift][index & (kChunkSize - 1)]; }
    T& operator[](int64 index) { return fChunks[index >> kChunkShift][index & (kChunkSize - 1)]; }

    void PushBack(const T& value)
    {
        if ((fSize >> kChunkShift) == int64(fChunks.size()))
            fChunks.push_back(std::make_shared_for_overwrite<T[]>(kChunkSize));
        (*this)[fSize++] = value;
    }

    // Has the chunks for `capacity` elements in all; false, with nothing lost, when their memory cannot be
    // had.
    bool Reserve(int64 capacity) noexcept
    {
        try {
            size_t chunks = size_t((capacity + kChunkSize - 1) >> kChunkShift);
            if (chunks > fChunks.capacity())
                fChunks.reserve(std::max(chunks, 2 * fChunks.capacity()));
            while (fChunks.size() < chunks)
                fChunks.push_back(std::make_shared_for_overwrite<T[]>(kChunkSize));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Keeps the first `size` elements and frees the chunks no longer needed.
    void Truncate(int64 size)
    {
        if (size > fSize)
            return;
        fSize = size;
        fChunks.resize(size_t((size + kChunkSize - 1) >> kChunkShift));
    }

private:
    std::vector<std::shared_ptr<T[]>> fChunks;
    int64 fSize = 0;
};

} // namespace kit

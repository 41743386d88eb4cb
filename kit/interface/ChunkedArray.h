#pragma once

// An array that grows in fixed-size chunks: appending never moves what is already stored, and memory is the
// elements plus one pointer per chunk.

#include <SupportDefs.h>

#include <memory>
#include <vector>

namespace kit {

template <typename T, int kChunkShift = 16> class ChunkedArray {
public:
    static constexpr int64 kChunkSize = int64(1) << kChunkShift;

    int64 Size() const { return fSize; }
    bool IsEmpty() const { return fSize == 0; }

    const T& operator[](int64 index) const { return fChunks[index >> kChunkShift][index & (kChunkSize - 1)]; }
    T& operator[](int64 index) { return fChunks[index >> kChunkShift][index & (kChunkSize - 1)]; }
    const T& Back() const { return (*this)[fSize - 1]; }

    void PushBack(const T& value)
    {
        if ((fSize >> kChunkShift) == int64(fChunks.size()))
            fChunks.push_back(std::make_unique_for_overwrite<T[]>(kChunkSize));
        (*this)[fSize++] = value;
    }

    // Keeps the first `size` elements and frees the chunks no longer needed.
    void Truncate(int64 size)
    {
        if (size >= fSize)
            return;
        fSize = size;
        fChunks.resize(size_t((size + kChunkSize - 1) >> kChunkShift));
    }

    void Clear() { Truncate(0); }

    // The number of elements not greater than `value`, for sorted contents.
    int64 CountNotGreater(const T& value) const
    {
        int64 low = 0;
        int64 high = fSize;
        while (low < high) {
            int64 middle = low + (high - low) / 2;
            if ((*this)[middle] <= value)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

private:
    std::vector<std::unique_ptr<T[]>> fChunks;
    int64 fSize = 0;
};

} // namespace kit

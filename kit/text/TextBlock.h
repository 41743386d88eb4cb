#pragma once

// One block of a text buffer's bytes, kSize of them.
//
// A block is live while it is the buffer's last one: the buffer appends to it, only past every length a
// snapshot has seen. Once full it is sealed and never written again; the packer thread then packs it
// into a zstd frame (BlockPacker.h) when that saves enough to pay, and frees the raw bytes. A block that
// does not compress stays raw for good.
//
// Threads: the buffer's thread writes the live block and seals it; the packer packs sealed blocks; any
// thread reads through Pin, which keeps what it read alive while the packer swaps the raw bytes for the
// packed frame. Nothing here throws: memory that cannot be had is a null result.

#include <SupportDefs.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace kit {

// kSize bytes of anonymous memory mapped for one block, outside the heap, so that a log that turns raw
// blocks into packed ones does not leave its heap fragmented. Freed, it is kept for the next block, a few at
// most, or given back to the system. Its bytes are not cleared.
class RawMemory {
public:
    static std::shared_ptr<RawMemory> Create();
    ~RawMemory();
    RawMemory(const RawMemory&) = delete;
    RawMemory& operator=(const RawMemory&) = delete;
    char* Data() const { return fData; }

private:
    struct Recycler;

    explicit RawMemory(char* data)
        : fData(data)
    {
    }
    char* fData;
};

class TextBlock {
public:
    static constexpr int kShift = 20;
    static constexpr int64 kSize = int64(1) << kShift;

    // A new live block; null when its memory cannot be had.
    static std::shared_ptr<TextBlock> Create();
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // The live block's bytes, for the buffer's thread only, until it seals the block.
    char* LiveBytes() const { return fLive; }
    void Seal() { fLive = nullptr; }

    // What a reader holds while it reads: the raw bytes, kept from being freed by `raw`, or the packed
    // frame, which lives as long as the block.
    struct Pinned {
        std::shared_ptr<RawMemory> raw;
        const char* packed = nullptr;
        size_t packedSize = 0;
    };
    Pinned Pin() const;
    bool IsPacked() const { return fPacked.load(std::memory_order_acquire) != nullptr; }

    // Packer thread: packs a sealed block; false when it stays raw (it did not pay, or memory was short).
    // `scratch` has room for any frame of one block.
    bool Pack(void* compressContext, char* scratch, size_t scratchSize);

    // The packer's queue runs through its blocks, so that queueing allocates nothing.
    std::shared_ptr<TextBlock> fNextInQueue;

private:
    explicit TextBlock(std::shared_ptr<RawMemory> raw);

    char* fLive;
    mutable std::mutex fRawLock;
    std::shared_ptr<RawMemory> fRaw; // under fRawLock; null once packed
    std::atomic<const char*> fPacked { nullptr };
    size_t fPackedSize = 0; // written before fPacked is published
};

} // namespace kit

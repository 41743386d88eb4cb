#pragma once

// One block of a text buffer's bytes, kSize of them.
//
// A block is live while it is the buffer's last one: the buffer appends to it, only past every length a
// snapshot has seen. Once full it is sealed and never written again; the packer thread then packs it
// into a zstd frame (BlockPacker.h) when that saves enough to pay, and frees the raw bytes. A block that
// does not compress stays raw for good. A packed block that goes unread for a while is packed again, harder
// (BlockRepacker.h), and its first frame let go.
//
// Threads: the buffer's thread writes the live block and seals it; the packers pack sealed blocks; any
// thread reads through Pin, which keeps what it read alive (raw bytes or frame) while a packer swaps in
// another form. Nothing here throws: memory that cannot be had is a null result.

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
    // Gives back the memory kept for the next blocks, for a log gone quiet, which may need none for long.
    static void ReleaseKept();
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

class PackDictionary;

// A block's bytes packed by zstd, with the dictionary they were packed with, if any.
class PackedFrame {
public:
    // A copy of `size` bytes, on pages of its own; null when its memory cannot be had. From the heap, frames
    // freed in any order as their blocks are re-packed would leave holes the heap keeps resident, and the top
    // of a thread's heap, which it gives back only past a threshold that grows with what it has seen.
    static std::shared_ptr<PackedFrame> Create(
        const char* bytes, size_t size, std::shared_ptr<const PackDictionary> dictionary);
    ~PackedFrame();
    PackedFrame(const PackedFrame&) = delete;
    PackedFrame& operator=(const PackedFrame&) = delete;

    size_t Size() const { return fSize; }
    // Decodes the block's kSize bytes into `out` with a ZSTD_DCtx; false for a damaged frame.
    bool Decode(void* decompressContext, char* out) const;

private:
    PackedFrame() = default;

    char* fBytes = nullptr;
    size_t fSize = 0;
    std::shared_ptr<const PackDictionary> fDictionary;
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

    // What a reader holds while it reads: the raw bytes or the packed frame, one of the two, each kept
    // from being freed while it is held. Pinning a packed block counts as reading it.
    struct Pinned {
        std::shared_ptr<RawMemory> raw;
        std::shared_ptr<const PackedFrame> frame;
    };
    Pinned Pin() const;
    // The same without counting as a read, for the re-packer.
    Pinned PinQuietly() const;
    bool IsPacked() const;
    // The bytes the block holds now: its frame's, or all of them while raw.
    size_t StoredSize() const;
    bool IsRepacked() const { return fRepacked.load(std::memory_order_acquire); }
    // For a reader that keeps the block decoded: what it reads from there counts as reading the block.
    void MarkRead() const;
    // When the block was last read, or packed, on the monotonic clock (coarse), in microseconds.
    bigtime_t LastRead() const { return fLastRead.load(std::memory_order_relaxed); }
    // The clock LastRead is on.
    static bigtime_t Now();

    // Packer thread: packs a sealed block; false when it stays raw (it did not pay, or memory was short).
    // `scratch` has room for any frame of one block.
    bool Pack(void* compressContext, char* scratch, size_t scratchSize);
    // Re-packer: puts `frame`, the same bytes packed again, in place of the packed frame; readers of the
    // old one go on with it.
    void Repack(std::shared_ptr<const PackedFrame> frame);

    // The packer's queue runs through its blocks, so that queueing allocates nothing.
    std::shared_ptr<TextBlock> fNextInQueue;

private:
    explicit TextBlock(std::shared_ptr<RawMemory> raw);

    char* fLive;
    mutable std::mutex fLock;
    std::shared_ptr<RawMemory> fRaw; // under fLock; null once packed
    std::shared_ptr<const PackedFrame> fFrame; // under fLock
    mutable std::atomic<bigtime_t> fLastRead { 0 };
    std::atomic<bool> fRepacked { false };
};

} // namespace kit

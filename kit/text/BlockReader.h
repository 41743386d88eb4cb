#pragma once

// Reads text blocks (TextBlock.h) whatever their form: a raw block is read where it lies, a packed one is
// decoded into one of a few buffers kept for the purpose, the most recently used kept longest. Decoding a
// block costs about a millisecond; painting, which reads the same few blocks frame after frame, decodes a
// block once.
//
// A reader's memory (its buffers and zstd's decoding context) is had once, by Prepare, so that reading
// never asks for memory: what painting needs is ready before it paints.
//
// Threads: one thread at a time per reader.

#include "TextBlock.h"

#include <SupportDefs.h>

#include <memory>

namespace kit {

class BlockReader {
public:
    explicit BlockReader(int slots);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Has the buffers and the context; false when their memory cannot be had. Idempotent.
    bool Prepare();

    // The block's kSize bytes, valid until this reader reads another `slots` blocks or Forget is called;
    // null when the reader is not prepared and the block is packed, or its frame is damaged.
    const char* Bytes(const std::shared_ptr<TextBlock>& block);
    // Copies [within, within + length) of the block to `out`; a whole packed block is decoded straight
    // into `out`. False as Bytes would be null.
    bool Copy(const std::shared_ptr<TextBlock>& block, int64 within, int64 length, char* out);
    // Lets go of every block held, keeping the buffers.
    void Forget();

private:
    struct Slot {
        std::shared_ptr<TextBlock> block;
        TextBlock::Pinned pinned;
        std::shared_ptr<RawMemory> buffer; // what a packed block is decoded into
        const char* bytes = nullptr;
        bool decoded = false; // into `buffer`
        uint64 lastUse = 0;
    };
    bool Decode(const TextBlock::Pinned& pinned, char* out);

    int fSlotCount;
    std::unique_ptr<Slot[]> fSlots;
    void* fContext = nullptr;
    uint64 fUses = 0;
};

} // namespace kit

/*
 * Serves text block bytes out of a small set of slots, each holding either a pin on raw memory or
 * a decoded copy in its own buffer. Bytes looks for the block in the slots and otherwise refills
 * the least recently used one; Copy goes through Bytes for part of a block and around the slots
 * for a whole one. Packed blocks need a successful Prepare first, since Decode works with the
 * context it makes.
 */
#include "BlockReader.h"

#include <zstd.h>

#include <cstring>
#include <new>

namespace kit {

BlockReader::BlockReader(int slots)
    : fSlotCount(slots)
{
}

BlockReader::~BlockReader()
{
    ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(fContext));
}

bool BlockReader::Prepare()
{
    // The context is made last, so having it means the slots and their buffers are there too.
    // After a failure, a later call keeps what was had and asks only for the rest.
    if (fContext != nullptr)
        return true;
    if (fSlots == nullptr) {
        fSlots.reset(new (std::nothrow) Slot[size_t(fSlotCount)]);
        if (fSlots == nullptr)
            return false;
    }
    for (int i = 0; i < fSlotCount; i++) {
        if (fSlots[i].buffer == nullptr && (fSlots[i].buffer = RawMemory::Create()) == nullptr)
            return false;
    }
    fContext = ZSTD_createDCtx();
    return fContext != nullptr;
}

bool BlockReader::Decode(const TextBlock::Pinned& pinned, char* out)
{
    if (fContext == nullptr || pinned.frame == nullptr)
        return false;
    return pinned.frame->Decode(fContext, out);
}

const char* BlockReader::Bytes(const std::shared_ptr<TextBlock>& block)
{
    fUses++;
    if (fSlots == nullptr) {
        // Unprepared: raw blocks only, read in place, held by no slot.
        return nullptr;
    }
    // With two slots, reading A, B, A, C stamps A with 3 and B with 2, so C takes B's slot. Unused
    // slots, at 0, go first.
    Slot* oldest = &fSlots[0];
    for (int i = 0; i < fSlotCount; i++) {
        Slot& slot = fSlots[i];
        if (slot.block == block && slot.bytes != nullptr) {
            slot.lastUse = fUses;
            if (slot.decoded)
                block->MarkRead(); // a block on screen stays warm
            return slot.bytes;
        }
        if (slot.lastUse < oldest->lastUse)
            oldest = &slot;
    }
    Slot& slot = *oldest;
    // Emptied before the refill, which may overwrite the buffer: a failed read then leaves no slot
    // pairing a block with another's bytes. Its old stamp stays, so it is the next one refilled.
    slot.block.reset();
    slot.bytes = nullptr;
    slot.decoded = false;
    slot.pinned = block->Pin();
    if (slot.pinned.raw != nullptr) {
        slot.bytes = slot.pinned.raw->Data();
    } else if (slot.buffer != nullptr && Decode(slot.pinned, slot.buffer->Data())) {
        slot.bytes = slot.buffer->Data();
        slot.decoded = true;
        slot.pinned.frame.reset(); // a re-packed block's old frame is not kept for the copy made of it
    } else {
        slot.pinned = TextBlock::Pinned();
        return nullptr;
    }
    slot.block = block;
    slot.lastUse = fUses;
    return slot.bytes;
}

bool BlockReader::Copy(const std::shared_ptr<TextBlock>& block, int64 within, int64 length, char* out)
{
    // Whole blocks leave the slots alone, so a long copy does not push out the blocks being
    // painted. `within` is not looked at: only 0 fits this length.
    if (length == TextBlock::kSize) {
        TextBlock::Pinned pinned = block->Pin();
        if (pinned.raw != nullptr) {
            memcpy(out, pinned.raw->Data(), size_t(length));
            return true;
        }
        return Decode(pinned, out);
    }
    const char* bytes = Bytes(block);
    if (bytes == nullptr) {
        TextBlock::Pinned pinned = block->Pin(); // an unprepared reader still reads raw blocks
        if (pinned.raw == nullptr)
            return false;
        bytes = pinned.raw->Data();
        memcpy(out, bytes + within, size_t(length));
        return true;
    }
    memcpy(out, bytes + within, size_t(length));
    return true;
}

void BlockReader::Forget()
{
    if (fSlots == nullptr)
        return;
    for (int i = 0; i < fSlotCount; i++) {
        fSlots[i].block.reset();
        fSlots[i].pinned = TextBlock::Pinned();
        fSlots[i].bytes = nullptr;
        fSlots[i].decoded = false;
        fSlots[i].lastUse = 0;
    }
}

} // namespace kit

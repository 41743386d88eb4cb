#include "MessageRing.h"

#include <cstdlib>
#include <new>

namespace kit {

MessageRing::MessageRing()
    : fSlots(new (std::nothrow) Slot[kCapacity])
    , fStorage(static_cast<unsigned char*>(calloc(kCapacity, sizeof(BMessage))))
{
    if (fStorage == nullptr)
        fSlots.reset();
}

MessageRing::~MessageRing()
{
    if (fSlots != nullptr) {
        for (uint64 index = 0; index < kCapacity; index++) {
            if (fSlots[index].made)
                StorageAt(index)->~BMessage();
        }
    }
    free(fStorage);
}

BMessage* MessageRing::StorageAt(uint64 index) const
{
    return std::launder(reinterpret_cast<BMessage*>(fStorage + index * sizeof(BMessage)));
}

MessageRing::PostResult MessageRing::Post(const BMessage& message, uint64* ticket)
{
    if (fSlots == nullptr)
        return PostResult::Full;
    uint64 taken = fTail.load(std::memory_order_relaxed);
    Slot* slot;
    for (;;) {
        uint64 index = taken % kCapacity;
        slot = &fSlots[index];
        uint64 state = slot->sequence.load(std::memory_order_acquire);
        uint64 free = taken - index;
        if (state == free) {
            // Sequentially consistent: MessageQueue's wake-up relies on it to order this post against a
            // thread going to sleep.
            if (fTail.compare_exchange_weak(
                    taken, taken + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
                break;
        } else if (state < free) {
            return PostResult::Full; // still holds the ticket a lap back
        } else {
            taken = fTail.load(std::memory_order_relaxed); // another poster took this one
        }
    }
    *ticket = taken;
    uint64 index = taken % kCapacity;
    // Assigning into the message that stood here reuses its strings' storage. A copy that runs out of memory
    // part-way leaves a valid message (or, the first time, none), which waits for the next lap.
    try {
        if (slot->made) {
            *StorageAt(index) = message;
        } else {
            new (StorageAt(index)) BMessage(message);
            slot->made = true;
        }
        slot->filled = true;
    } catch (const std::bad_alloc&) {
        slot->filled = false;
    }
    slot->sequence.store(taken - index + 1, std::memory_order_release);
    return slot->filled ? PostResult::Posted : PostResult::NoMemory;
}

BMessage* MessageRing::Message(uint64 ticket, bool* filled)
{
    if (fSlots == nullptr)
        return nullptr;
    uint64 index = ticket % kCapacity;
    Slot& slot = fSlots[index];
    if (slot.sequence.load(std::memory_order_acquire) != ticket - index + 1)
        return nullptr;
    *filled = slot.filled;
    return StorageAt(index);
}

void MessageRing::Release(uint64 ticket)
{
    uint64 index = ticket % kCapacity;
    fSlots[index].sequence.store(ticket - index + kCapacity, std::memory_order_release);
}

} // namespace kit

#include "MessageRing.h"

#include <new>

#include <sys/mman.h>

namespace kit {

namespace {

const size_t kLine = 64;

} // namespace

MessageRing::MessageRing()
    : fTextAt(new (std::nothrow) std::atomic<const char*>[kCapacity])
{
    if (fTextAt == nullptr)
        return;
    void* slots
        = mmap(nullptr, kCapacity * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (slots != MAP_FAILED)
        fSlots = static_cast<Slot*>(slots);
    for (uint64 index = 0; index < kCapacity; index++)
        fTextAt[index].store(nullptr, std::memory_order_relaxed);
}

MessageRing::~MessageRing()
{
    if (fSlots == nullptr)
        return;
    for (uint64 index = 0; index < kCapacity; index++) {
        if (fSlots[index].made)
            MessageIn(fSlots[index])->~BMessage();
    }
    munmap(fSlots, kCapacity * sizeof(Slot));
}

BMessage* MessageRing::MessageIn(Slot& slot)
{
    return std::launder(reinterpret_cast<BMessage*>(slot.message));
}

MessageRing::PostResult MessageRing::Post(const BMessage& message, uint64* ticket)
{
    if (fSlots == nullptr)
        return PostResult::Full;
    uint64 taken = fTail.load(std::memory_order_relaxed);
    for (;;) {
        uint64 index = taken % kCapacity;
        uint64 state = Sequence(fSlots[index]).load(std::memory_order_acquire);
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
    Slot& slot = fSlots[index];
    // Assigning into the message that stood here reuses its strings' storage. A copy that runs out of memory
    // part-way leaves a valid message (or, the first time, none), which waits for the next lap.
    BMessage* stored = MessageIn(slot);
    try {
        if (slot.made) {
            *stored = message;
        } else {
            new (stored) BMessage(message);
            slot.made = true;
        }
        slot.filled = true;
    } catch (const std::bad_alloc&) {
        slot.filled = false;
    }
    size_t textLength = 0;
    const bool filled = slot.filled;
    if (filled)
        fTextAt[index].store(stored->TextStorage(&textLength), std::memory_order_relaxed);
    // From here the place is the taker's, and a lap later another poster's: nothing of it is read again.
    Sequence(slot).store(taken - index + 1, std::memory_order_release);
    WriteAhead(taken + 2, textLength);
    return filled ? PostResult::Posted : PostResult::NoMemory;
}

// A poster's next posts most likely come from it again, a datagram apart. The places they will write were
// last read by the taker a lap ago; fetching them for writing now, two posts ahead, means the stores of a
// post never wait in line for lines owned by the taker's core, and nothing later (the next post's taking of
// a place) waits for them either. Only a hint: another poster may take that place, the text may have moved.
void MessageRing::WriteAhead(uint64 ticket, size_t textLength) const
{
    const Slot& slot = SlotAt(ticket);
    for (size_t offset = 0; offset < sizeof(Slot); offset += kLine)
        __builtin_prefetch(reinterpret_cast<const char*>(&slot) + offset, 1);
    const char* text = fTextAt[ticket % kCapacity].load(std::memory_order_relaxed);
    if (text == nullptr)
        return;
    for (size_t offset = 0; offset <= textLength; offset += kLine)
        __builtin_prefetch(text + offset, 1);
}

BMessage* MessageRing::Message(uint64 ticket, bool* filled)
{
    if (fSlots == nullptr)
        return nullptr;
    uint64 index = ticket % kCapacity;
    Slot& slot = fSlots[index];
    if (Sequence(slot).load(std::memory_order_acquire) != ticket - index + 1)
        return nullptr;
    *filled = slot.filled;
    return MessageIn(slot);
}

void MessageRing::Release(uint64 ticket)
{
    uint64 index = ticket % kCapacity;
    Sequence(fSlots[index]).store(ticket - index + kCapacity, std::memory_order_release);
}

} // namespace kit

#pragma once

// A fixed ring of messages that any number of threads post into and one thread (the looper's) takes from,
// without a lock: a post takes the next place by a compare-and-swap of a counter, copies the message into the
// message already standing there (whose strings keep their storage from one lap to the next, so a steady
// stream allocates nothing), and marks the place filled. The looper's thread reads the places in the order
// they were taken and hands each back when done with it.
//
// Places are numbered from 0 for good (a "ticket"): the one for ticket t is t % kCapacity. A poster that
// finds the ring full takes nothing and is told so; what it then does with its message is the caller's
// affair (MessageQueue queues it on a slower path that keeps the order).
//
// Threads: Post and Posted from any thread; Message and Release only on the one thread that takes.

#include <Message.h>

#include <SupportDefs.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace kit {

class MessageRing {
public:
    // Enough to hold what a flood brings while the looper's thread does something long (a window's paint)
    // without falling back to the slower path; the messages cost nothing until first used.
    static constexpr uint64 kCapacity = 8192;

    enum class PostResult { Posted, Full, NoMemory };

    MessageRing();
    ~MessageRing();

    MessageRing(const MessageRing&) = delete;
    MessageRing& operator=(const MessageRing&) = delete;

    // Copies the message into the next place and sets `ticket` to it. Full: no place was free (or the ring's
    // messages could not be had), nothing taken. NoMemory: the copy ran out of memory; the place was taken
    // and stands void, which the taker skips.
    PostResult Post(const BMessage& message, uint64* ticket);
    // How many places have been taken so far: every ticket below it is filled or about to be.
    // Sequentially consistent, as the taking of a place is.
    uint64 Posted() const { return fTail.load(std::memory_order_seq_cst); }

    // The message at the ticket once its poster is done with it, else null; `filled` false for a void one.
    BMessage* Message(uint64 ticket, bool* filled);
    // The taker is done with the ticket's place: it goes back to the posters, a lap on.
    void Release(uint64 ticket);

private:
    // A place: its state and its message, in lines of its own, so that the taker handing one place back and a
    // poster filling the next never write the same line. The state is counted from the place's first ticket
    // i (its index), so that a place never used, all zero bytes, reads 0: lap * kCapacity while free for the
    // ticket i + lap * kCapacity, one more once that ticket filled it.
    struct alignas(64) Slot {
        uint64 sequence; // only through std::atomic_ref
        bool made; // the message stands in `message`
        bool filled;
        alignas(BMessage) unsigned char message[sizeof(BMessage)];
    };

    Slot& SlotAt(uint64 ticket) const { return fSlots[ticket % kCapacity]; }
    static BMessage* MessageIn(Slot& slot);
    static std::atomic_ref<uint64> Sequence(Slot& slot) { return std::atomic_ref<uint64>(slot.sequence); }
    // Asks for the memory the post of the ticket will write, for writing, while this post's stores go out.
    void WriteAhead(uint64 ticket, size_t textLength) const;

    // Mapped, not allocated: pages of places never used are never touched. Null when the memory could not
    // be had; every post is then told the ring is full.
    Slot* fSlots = nullptr;
    // Where the text of each place's message was last put (a hint for WriteAhead, possibly stale).
    std::unique_ptr<std::atomic<const char*>[]> fTextAt;
    // Posters write it, the taker only reads it: a line of its own, away from what the taker writes.
    alignas(64) std::atomic<uint64> fTail { 0 };
};

} // namespace kit

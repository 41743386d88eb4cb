#include "MessageQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/eventfd.h>
#include <unistd.h>

namespace kit {

namespace {

// Handled overflow messages kept to copy the next ones into: enough for a burst to allocate little, few
// enough that a burst of long messages doesn't leave much memory held for good.
const size_t kSpareMessages = 1024;

} // namespace

MessageQueue::MessageQueue()
{
    fSpare.reserve(kSpareMessages);
    fWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fWakeFd < 0) {
        // Without it a looper could never be woken; nothing sensible can go on from here.
        fprintf(stderr, "%s: cannot create a looper's wake-up descriptor: %s\n",
            program_invocation_short_name, strerror(errno));
        abort();
    }
}

MessageQueue::~MessageQueue()
{
    close(fWakeFd);
}

status_t MessageQueue::Post(const BMessage& message)
{
    uint64 ticket;
    switch (fRing.Post(message, &ticket)) {
    case MessageRing::PostResult::Posted:
        WakeIfWanted(ticket + 1);
        return B_OK;
    case MessageRing::PostResult::NoMemory:
        return B_NO_MEMORY;
    case MessageRing::PostResult::Full:
        break;
    }
    return PostOverflow(message);
}

// Marked with the tickets taken so far, read under the mutex: the marks of the list go up in its order, and
// a post made after this one has returned takes a ticket at or past the mark.
status_t MessageQueue::PostOverflow(const BMessage& message)
{
    {
        std::lock_guard guard(fOverflowMutex);
        std::unique_ptr<BMessage> copy;
        try {
            if (fSpare.empty()) {
                copy = std::make_unique<BMessage>(message);
            } else {
                copy = std::move(fSpare.back());
                fSpare.pop_back();
                *copy = message;
            }
            fOverflow.push_back(Overflow { fRing.Posted(), std::move(copy) });
        } catch (const std::bad_alloc&) {
            // A copy that ran out of memory part-way is still a valid message: it goes back to the spares.
            if (copy != nullptr && fSpare.size() < fSpare.capacity())
                fSpare.push_back(std::move(copy));
            return B_NO_MEMORY;
        }
        fOverflowPosted.fetch_add(1, std::memory_order_seq_cst);
    }
    WakeIfWanted(UINT64_MAX);
    return B_OK;
}

// Pairs with PrepareToSleep, through a single order of the sequentially consistent operations: the taking of
// the post's place (or its count on the slower path) and this load on one side, the thread's raising of
// fSleepingFor and its reading of the count of places on the other. Either this load sees the thread asleep
// or the thread sees the place taken. No fence is needed on this side: the taking was one already.
void MessageQueue::WakeIfWanted(uint64 tickets)
{
    uint32 wakeAfter = fSleepingFor.load(std::memory_order_seq_cst);
    if (wakeAfter == 0)
        return;
    // A poster that looks late may find the thread asleep past its ticket: nothing of its is waiting then.
    uint64 head = fSleepHead.load(std::memory_order_relaxed);
    uint64 waiting = tickets == UINT64_MAX ? UINT64_MAX : tickets > head ? tickets - head : 0;
    if (waiting >= wakeAfter && fSleepingFor.exchange(0, std::memory_order_acq_rel) != 0)
        Wake();
}

void MessageQueue::BeginBatch()
{
    fLimit = fRing.Posted();
    if (fOverflowPosted.load(std::memory_order_acquire) != fOverflowTaken || !fSpent.empty())
        TakeOverflow();
}

// Hands the spent messages back in the same visit: only into the room the spares had from the start, since
// taking messages back must not ask for memory; the rest are freed here, outside the lock.
void MessageQueue::TakeOverflow()
{
    if (fTakenNext == fTaken.size()) {
        fTaken.clear();
        fTakenNext = 0;
    }
    {
        std::lock_guard guard(fOverflowMutex);
        try {
            fTaken.reserve(fTaken.size() + fOverflow.size());
        } catch (const std::bad_alloc&) {
            fOverflowStalled = true; // taken next time; nothing is lost meanwhile
            return;
        }
        fOverflowStalled = false;
        for (Overflow& entry : fOverflow)
            fTaken.push_back(std::move(entry));
        fOverflowTaken += fOverflow.size();
        fOverflow.clear();
        while (!fSpent.empty() && fSpare.size() < std::min(kSpareMessages, fSpare.capacity())) {
            fSpare.push_back(std::move(fSpent.back()));
            fSpent.pop_back();
        }
    }
    fSpent.clear();
}

BMessage* MessageQueue::Next()
{
    for (;;) {
        if (fTakenNext < fTaken.size() && fTaken[fTakenNext].before <= fHead) {
            fFromRing = false;
            return fTaken[fTakenNext].message.get();
        }
        if (fHead >= fLimit)
            return nullptr;
        bool filled = false;
        BMessage* message = fRing.Message(fHead, &filled);
        if (message == nullptr)
            return nullptr;
        if (filled) {
            fFromRing = true;
            return message;
        }
        // A post that ran out of memory while copying: it returned B_NO_MEMORY, and there is nothing here.
        fRing.Release(fHead++);
    }
}

void MessageQueue::Done()
{
    if (fFromRing) {
        fRing.Release(fHead++);
        return;
    }
    std::unique_ptr<BMessage> spent = std::move(fTaken[fTakenNext++].message);
    try {
        fSpent.push_back(std::move(spent));
    } catch (const std::bad_alloc&) {
        // Freed instead of kept.
    }
}

// A place taken but not yet filled is a post still being copied: its poster looks whether to wake the thread
// once done, but may have looked already, so the thread sleeps only briefly then. With nothing there, or not
// yet as much as it asked for, it sleeps as long as it asked.
bool MessageQueue::PrepareToSleep(uint32 wakeAfter, bigtime_t* timeout)
{
    const bigtime_t kPostInProgress = 200;
    const bigtime_t kRetryWhenShort = 10000;
    wakeAfter = std::max<uint32>(wakeAfter, 1);
    fSleepHead.store(fHead, std::memory_order_relaxed);
    fSleepingFor.store(wakeAfter, std::memory_order_seq_cst);
    uint64 posted = fRing.Posted();
    bool filled;
    bool overflow = fOverflowPosted.load(std::memory_order_seq_cst) != fOverflowTaken
        || (fTakenNext < fTaken.size() && fTaken[fTakenNext].before <= fHead);
    if (!overflow && posted - fHead < wakeAfter)
        return true;
    if (!overflow && fRing.Message(fHead, &filled) == nullptr) {
        *timeout = std::min(*timeout, kPostInProgress);
        return true;
    }
    // Nothing else to handle but posts that wait for memory to take them in: the thread tries again after a
    // while, or at the next post, rather than spinning while memory is short.
    if (fOverflowStalled && posted == fHead && fTakenNext == fTaken.size()) {
        *timeout = std::min(*timeout, kRetryWhenShort);
        return true;
    }
    fSleepingFor.store(0, std::memory_order_relaxed);
    return false;
}

void MessageQueue::Awake()
{
    fSleepingFor.store(0, std::memory_order_relaxed);
}

void MessageQueue::Wake()
{
    const uint64_t one = 1;
    // EAGAIN means the counter is already far from zero: the thread is awake enough.
    while (write(fWakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void MessageQueue::ClearWake()
{
    uint64_t count;
    while (read(fWakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
}

} // namespace kit

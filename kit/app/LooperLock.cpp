/*
 * Passes one lock between threads by numbered tickets. A caller that cannot have it at once queues
 * a ticket in fWaiting and sleeps on fChanged until that ticket is at the front and no owner is
 * left, or until Terminate. fMutex is held only inside these methods, not for as long as a thread
 * owns the lock.
 */
#include "LooperLock.h"

#include <algorithm>
#include <chrono>

namespace kit {

// Needs fMutex held and a ticket in the queue: front() on an empty deque is undefined.
bool LooperLock::MayTake(uint64 ticket) const
{
    return fOwner == std::thread::id() && fWaiting.front() == ticket;
}

status_t LooperLock::Acquire(bigtime_t timeout)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock guard(fMutex);
    if (fOwner == self) {
        fDepth++;
        return B_OK;
    }
    if (fTerminated)
        return B_BAD_VALUE;
    // A free lock with a queue is not taken here, or a thread re-locking would overtake those
    // waiting.
    if (fOwner == std::thread::id() && fWaiting.empty()) {
        fOwner = self;
        fDepth = 1;
        return B_OK;
    }
    if (timeout <= 0)
        return B_TIMED_OUT;

    const uint64 ticket = fNextTicket++;
    fWaiting.push_back(ticket);
    fWaiters.store(int32(fWaiting.size()), std::memory_order_relaxed);
    auto ready = [&] { return fTerminated || MayTake(ticket); };
    // Beyond a few centuries the deadline arithmetic would overflow; such a wait is endless anyway.
    if (timeout >= B_INFINITE_TIMEOUT / 1000000)
        fChanged.wait(guard, ready);
    else
        fChanged.wait_for(guard, std::chrono::microseconds(timeout), ready);

    // Asked before the ticket is erased, while MayTake can still find it at the front. A wait that
    // timed out still succeeds if its turn has come.
    const bool taken = !fTerminated && MayTake(ticket);
    fWaiting.erase(std::find(fWaiting.begin(), fWaiting.end(), ticket));
    fWaiters.store(int32(fWaiting.size()), std::memory_order_relaxed);
    if (!taken) {
        // Leaving the line may put someone else at its head.
        fChanged.notify_all();
        return fTerminated ? B_BAD_VALUE : B_TIMED_OUT;
    }
    fOwner = self;
    fDepth = 1;
    return B_OK;
}

void LooperLock::Release()
{
    std::lock_guard guard(fMutex);
    if (fOwner != std::this_thread::get_id())
        return;
    if (--fDepth > 0)
        return;
    fOwner = std::thread::id();
    // One condition variable serves all waiters, so notify_one could wake a thread whose turn it
    // is not.
    if (!fWaiting.empty())
        fChanged.notify_all();
}

void LooperLock::ReleaseFully()
{
    std::lock_guard guard(fMutex);
    if (fOwner != std::this_thread::get_id())
        return;
    fDepth = 0;
    fOwner = std::thread::id();
    fChanged.notify_all();
}

bool LooperLock::IsHeldByCaller() const
{
    std::lock_guard guard(fMutex);
    return fOwner == std::this_thread::get_id();
}

void LooperLock::Terminate()
{
    std::lock_guard guard(fMutex);
    fTerminated = true;
    fChanged.notify_all();
}

} // namespace kit

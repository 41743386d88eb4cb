#pragma once

// The lock of one looper: recursive for its holder, handed out first come first served so that a thread
// waiting in Lock gets in between two dispatches even while the looper's own thread is busy re-locking for
// every message. Once the looper is quitting, only the holder's recursive locks still succeed.

#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kit {

class LooperLock {
public:
    // B_OK, B_TIMED_OUT, or B_BAD_VALUE when the looper is quitting.
    status_t Acquire(bigtime_t timeout = B_INFINITE_TIMEOUT);
    void Release();
    // Gives the lock up however deep the holder's recursion is.
    void ReleaseFully();
    bool IsHeldByCaller() const;
    // Another thread waits in Acquire; read without the lock, so it may be a moment late.
    bool HasWaiters() const { return fWaiters.load(std::memory_order_relaxed) != 0; }
    // Refuses every new holder from now on and sends the waiting ones away.
    void Terminate();

private:
    bool MayTake(uint64 ticket) const;

    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::thread::id fOwner;
    int32 fDepth = 0;
    std::deque<uint64> fWaiting;
    uint64 fNextTicket = 0;
    bool fTerminated = false;
    std::atomic<int32> fWaiters { 0 }; // the size of fWaiting, for HasWaiters
};

} // namespace kit

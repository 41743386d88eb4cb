#pragma once

// Bounded waits for tests: every wait gives up after a few seconds so that a hang fails the test instead of
// the whole binary.

#include <Patience.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

// A condition shared between threads: Update changes state under the lock and wakes every waiter.
class Condition {
public:
    template <typename Change> void Update(Change change)
    {
        // Notified under the lock: a waiter that wakes may destroy this object at once.
        std::lock_guard guard(fMutex);
        change();
        fChanged.notify_all();
    }

    template <typename Predicate>
    bool WaitFor(Predicate ready, std::chrono::microseconds patience = kPatienceDuration)
    {
        std::unique_lock guard(fMutex);
        return fChanged.wait_for(guard, patience, ready);
    }

    std::mutex& Mutex() { return fMutex; }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
};

// A one-shot event.
class Event {
public:
    void Set()
    {
        fCondition.Update([this] { fSet = true; });
    }
    bool Wait(std::chrono::microseconds patience = kPatienceDuration)
    {
        return fCondition.WaitFor([this] { return fSet; }, patience);
    }
    bool IsSet()
    {
        std::lock_guard guard(fCondition.Mutex());
        return fSet;
    }

private:
    Condition fCondition;
    bool fSet = false;
};

// Sets the event when the calling thread ends (thread_local destructors run before a join returns): proof
// that a looper's thread is gone.
inline void SetWhenThreadEnds(Event* event)
{
    struct Signal {
        Event* event = nullptr;
        ~Signal()
        {
            if (event)
                event->Set();
        }
    };
    thread_local Signal signal;
    signal.event = event;
}

#pragma once

// Waiting until a looper (a window, most often) has handled everything posted to it so far: Sync posts a
// marker behind it and waits, patiently, until the looper's MessageReceived has handed the marker to Handle.

#include "Patience.h"
#include "Waiting.h"

#include <Looper.h>
#include <Message.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kit::test {

class LooperSync {
public:
    // On the looper's thread, first thing in MessageReceived: true for a marker, which is then done with.
    bool Handle(const BMessage* message)
    {
        if (message->what != kMarker)
            return false;
        fReached.Update([&] { fHandled = message->GetInt32("n", 0); });
        return true;
    }

    // From a thread of the test's, with the looper unlocked; false after the time-out.
    bool Sync(BLooper* looper)
    {
        int32 n = ++fPosted;
        BMessage marker(kMarker);
        marker.AddInt32("n", n);
        looper->PostMessage(&marker);
        return fReached.WaitFor([&] { return fHandled >= n; });
    }

private:
    static constexpr uint32 kMarker = FourCC("sync");

    Condition fReached;
    std::atomic<int32> fPosted { 0 };
    int32 fHandled = 0;
};

// Runs `probe` with the looper locked until it returns true or the time-out passes: for state that only
// the looper's thread changes and no message announces.
inline bool WaitUntilLocked(BLooper* looper, const std::function<bool()>& probe,
    std::chrono::microseconds timeout = kPatienceDuration)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (looper->Lock()) {
            bool done = probe();
            looper->Unlock();
            if (done)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace kit::test

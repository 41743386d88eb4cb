#pragma once

// A looper that keeps every message sent to it, for tests and benchmarks that stand in for a window or a
// target: they wait until what they want has arrived. Runs from construction, so it is final: a subclass's
// constructor would rewrite the object under the running looper. A test that must act on some messages
// itself (hold the looper, fail in the handler) gives a screen instead. Stop() ends it (it deletes itself).

#include <Looper.h>
#include <Message.h>
#include <Patience.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace kit::test {

class MessageInbox final : public BLooper {
public:
    // Runs on the inbox's thread before a message is kept; the message is kept only if it returns true.
    using Screen = std::function<bool(BMessage*)>;

    explicit MessageInbox(Screen screen = nullptr)
        : BLooper("inbox")
        , fScreen(std::move(screen))
    {
        Run();
    }

    void MessageReceived(BMessage* message) override
    {
        if (fScreen && !fScreen(message))
            return;
        std::lock_guard guard(fMutex);
        fMessages.push_back(*message);
        fArrived.notify_all();
    }

    // Every message kept so far, once there are at least `count`; fewer after the time-out.
    std::vector<BMessage> WaitForCount(size_t count, std::chrono::microseconds timeout = kPatienceDuration)
    {
        std::unique_lock guard(fMutex);
        fArrived.wait_for(guard, timeout, [&] { return fMessages.size() >= count; });
        return fMessages;
    }

    // The first message with this code and "generation" that satisfies `ready`; false after the time-out.
    template <typename Ready, typename Duration>
    bool WaitFor(uint32 what, int64 generation, Ready ready, Duration timeout, BMessage* found)
    {
        std::unique_lock guard(fMutex);
        return fArrived.wait_for(guard, timeout, [&] {
            for (const BMessage& message : fMessages) {
                if (message.what == what && message.GetInt64("generation", -1) == generation
                    && ready(message)) {
                    *found = message;
                    return true;
                }
            }
            return false;
        });
    }

    int32 Count(uint32 what)
    {
        std::lock_guard guard(fMutex);
        int32 count = 0;
        for (const BMessage& message : fMessages)
            count += message.what == what ? 1 : 0;
        return count;
    }

    void Stop()
    {
        if (Lock())
            Quit();
    }

private:
    const Screen fScreen;
    std::mutex fMutex;
    std::condition_variable fArrived;
    std::vector<BMessage> fMessages;
};

} // namespace kit::test

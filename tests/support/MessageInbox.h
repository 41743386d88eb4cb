#pragma once

// A looper that keeps every message sent to it, for tests and benchmarks that stand in for a window: they
// wait until one that suits them has arrived. Runs from construction, so it is final: a subclass's
// constructor would rewrite the object under the running looper. Stop() ends it (it deletes itself).

#include <Looper.h>
#include <Message.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kit::test {

class MessageInbox final : public BLooper {
public:
    MessageInbox()
        : BLooper("inbox")
    {
        Run();
    }

    void MessageReceived(BMessage* message) override
    {
        std::lock_guard guard(fMutex);
        fMessages.push_back(*message);
        fArrived.notify_all();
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
    std::mutex fMutex;
    std::condition_variable fArrived;
    std::vector<BMessage> fMessages;
};

} // namespace kit::test

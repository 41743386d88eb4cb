#pragma once

// A stand-in for the log window: a looper that keeps every log-line message it is sent, so that a test can
// wait, with a bounded time-out, for the lines to arrive and then look at them.
//
// Create it with new; it runs at once. It is a looper, so it ends with Lock and Quit (see Stop), which
// deletes it.

#include <Looper.h>
#include <Message.h>
#include <Patience.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct CollectedLine {
    std::string text;
    uint32 what;
    int32 fields;
    int32 strings;
};

class LineCollector : public BLooper {
public:
    LineCollector()
        : BLooper("LineCollector")
    {
        Run();
    }

    void MessageReceived(BMessage* message) override
    {
        const char* text = message->FindString("log", 0);
        std::lock_guard guard(fMutex);
        fLines.push_back({ text != nullptr ? text : "(no log field)", message->what, message->CountNames(),
            message->CountValues("log") });
        fArrived.notify_all();
    }

    // The lines so far, once there are at least count of them or the time-out has passed.
    std::vector<CollectedLine> WaitForLines(
        size_t count, std::chrono::microseconds timeout = kPatienceDuration)
    {
        std::unique_lock guard(fMutex);
        fArrived.wait_for(guard, timeout, [&] { return fLines.size() >= count; });
        return fLines;
    }

    std::vector<std::string> WaitForTexts(size_t count, std::chrono::microseconds timeout = kPatienceDuration)
    {
        std::vector<std::string> texts;
        for (const CollectedLine& line : WaitForLines(count, timeout))
            texts.push_back(line.text);
        return texts;
    }

    size_t Count()
    {
        std::lock_guard guard(fMutex);
        return fLines.size();
    }

    void Stop()
    {
        if (Lock())
            Quit();
    }

private:
    std::mutex fMutex;
    std::condition_variable fArrived;
    std::vector<CollectedLine> fLines;
};

// A looper copies posted messages into ones it has finished with. Each copy must still be exactly the
// message posted, with nothing left over from the one whose storage it reuses.

#include <Looper.h>
#include <Message.h>
#include <Patience.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

class Recorder : public BLooper {
public:
    Recorder()
        : BLooper("Recorder")
    {
        Run();
    }

    void MessageReceived(BMessage* message) override
    {
        std::string seen = std::to_string(message->what) + ":";
        for (const char* name : { "a", "b", "c", "d" }) {
            for (int32 i = 0; i < message->CountValues(name); i++)
                seen += std::string(" ") + name + "=" + message->FindString(name, i);
        }
        std::lock_guard guard(fMutex);
        fSeen.push_back(seen);
        fArrived.notify_all();
    }

    std::vector<std::string> WaitFor(size_t count)
    {
        std::unique_lock guard(fMutex);
        fArrived.wait_for(guard, kPatienceDuration, [&] { return fSeen.size() >= count; });
        return fSeen;
    }

private:
    std::mutex fMutex;
    std::condition_variable fArrived;
    std::vector<std::string> fSeen;
};

} // namespace

TEST(MessageReuse, EachCopyHoldsOnlyWhatWasPosted)
{
    Recorder* recorder = new Recorder;
    std::vector<std::string> expected;
    for (int round = 0; round < 300; round++) {
        BMessage message { uint32(round) };
        if (round % 3 == 0) {
            message.AddString("a", std::string(200, 'a').c_str());
            message.AddString("b", "b");
            message.AddString("b", "bb");
            message.AddString("c", "c");
            expected.push_back(std::to_string(round) + ": a=" + std::string(200, 'a') + " b=b b=bb c=c");
        } else {
            message.AddString("d", std::to_string(round).c_str());
            expected.push_back(std::to_string(round) + ": d=" + std::to_string(round));
        }
        recorder->PostMessage(&message);
        // Now and then let the looper catch up, so that later posts reuse the messages it has finished.
        if (round % 10 == 9)
            recorder->WaitFor(expected.size());
    }
    EXPECT_EQ(recorder->WaitFor(expected.size()), expected);
    ASSERT_TRUE(recorder->Lock());
    recorder->Quit();
}

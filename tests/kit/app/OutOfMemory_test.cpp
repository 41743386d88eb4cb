// Loopers and messages when memory cannot be had: a post fails with B_NO_MEMORY instead of throwing into the
// poster, and a handler that runs out of memory loses its message, not the looper.
//
// Allocation is made to fail by replacing the global operator new for this test binary (FailingAllocator.h):
// while a thread's `tFailing` is set, every allocation on that thread throws, as it would with the address
// space used up.

#include <Message.h>

#include "FailingAllocator.h"
#include "MessageInbox.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

thread_local bool tFailing = false;

// Sets the calling thread failing for as long as it lives.
struct Failing {
    Failing() { tFailing = true; }
    ~Failing() { tFailing = false; }
};

} // namespace

bool kit::test::AllocationFails()
{
    return tFailing;
}

namespace {

const uint32 kText = FourCC("text");
const std::string kLong(4000, 'x'); // longer than any string a spent message holds yet

// Records the "text" of each message posted to it; one whose "fail" is set runs out of memory while handled.
class Recorder {
public:
    Recorder()
        : fInbox(new kit::test::MessageInbox([this](BMessage* message) { return Screen(message); }))
    {
    }
    ~Recorder() { fInbox->Stop(); }

    status_t Post(BMessage* message) { return fInbox->PostMessage(message); }

    std::vector<std::string> WaitFor(size_t count)
    {
        std::vector<std::string> seen;
        for (const BMessage& message : fInbox->WaitForCount(count)) {
            const char* text = message.FindString("text", 0);
            seen.push_back(text != nullptr ? text : "");
        }
        return seen;
    }

    // Keeps the looper in a dispatch until Release, so that posts pile up.
    void Hold()
    {
        BMessage hold(kText);
        hold.AddBool("hold", true);
        EXPECT_EQ(Post(&hold), B_OK);
        EXPECT_TRUE(fHeld.Wait());
    }
    void Release() { fReleased.Set(); }

private:
    // On the looper's thread: what the recorder does itself is not kept.
    bool Screen(BMessage* message)
    {
        if (message->GetBool("hold", false)) {
            fHeld.Set();
            fReleased.Wait();
            return false;
        }
        if (message->GetInt32("fail", 0) != 0) {
            Failing failing;
            std::string copy = message->FindString("text", 0); // throws
        }
        return true;
    }

    Event fHeld;
    Event fReleased;
    kit::test::MessageInbox* fInbox; // last: it runs, and screens, from its construction
};

} // namespace

TEST(OutOfMemory, APostThatCannotBeCopiedFailsAndTheLooperGoesOn)
{
    Recorder recorder;
    BMessage message(kText);
    message.AddString("text", "before");
    ASSERT_EQ(recorder.Post(&message), B_OK);
    ASSERT_EQ(recorder.WaitFor(1).size(), 1u);

    // Whether a spent message is there to copy into or not, a text longer than any it held needs memory.
    message.ReplaceString("text", kLong.c_str());
    status_t status;
    {
        Failing failing; // only the post: the checks allocate too
        status = recorder.Post(&message);
    }
    EXPECT_EQ(status, B_NO_MEMORY);

    message.ReplaceString("text", "after");
    EXPECT_EQ(recorder.Post(&message), B_OK);
    std::vector<std::string> seen = recorder.WaitFor(2);
    EXPECT_EQ(seen, (std::vector<std::string> { "before", "after" }));
}

TEST(OutOfMemory, AStringThatCannotGrowKeepsItsText)
{
    BMessage message(kText);
    message.AddString("text", "short");
    status_t statuses[2];
    {
        Failing failing;
        statuses[0] = message.ReplaceString("text", kLong.c_str());
        statuses[1] = message.ReplaceString("text", kLong.data(), kLong.size());
    }
    EXPECT_EQ(statuses[0], B_NO_MEMORY);
    EXPECT_EQ(statuses[1], B_NO_MEMORY);
    EXPECT_STREQ(message.FindString("text", 0), "short");
}

TEST(OutOfMemory, AHandlerThatRunsOutLosesOnlyItsMessage)
{
    Recorder recorder;
    struct Post {
        const char* text; // long enough to be allocated, not kept in the string itself
        bool fails;
    };
    const Post posts[] = {
        { "the first message, handled", false },
        { "the second message, whose handler runs out of memory", true },
        { "the third message, handled", false },
    };
    for (const Post& post : posts) {
        BMessage message(kText);
        message.AddString("text", post.text);
        message.AddInt32("fail", post.fails);
        ASSERT_EQ(recorder.Post(&message), B_OK);
    }
    EXPECT_EQ(recorder.WaitFor(2), (std::vector<std::string> { posts[0].text, posts[2].text }));
}

// With the looper held far behind, posts take the queue's slower path; one that cannot be copied there fails
// the same way, and the posts around it keep their order.
TEST(OutOfMemory, APostThatCannotBeCopiedWhileTheQueueIsFullFails)
{
    const int kPiledUp = 20000; // far more than the queue holds before it falls back
    Recorder recorder;
    recorder.Hold();
    BMessage message(kText);
    message.AddString("text", "");
    std::vector<std::string> expected;
    for (int i = 0; i < kPiledUp; i++) {
        expected.push_back("line " + std::to_string(i));
        message.ReplaceString("text", expected.back().c_str());
        ASSERT_EQ(recorder.Post(&message), B_OK);
    }
    message.ReplaceString("text", kLong.c_str());
    status_t status;
    {
        Failing failing;
        status = recorder.Post(&message);
    }
    EXPECT_EQ(status, B_NO_MEMORY);
    message.ReplaceString("text", "after");
    EXPECT_EQ(recorder.Post(&message), B_OK);
    expected.push_back("after");
    recorder.Release();
    EXPECT_EQ(recorder.WaitFor(expected.size()), expected);
}

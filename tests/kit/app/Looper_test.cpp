#include "Waiting.h"

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const uint32 kPing = FourCC("ping");
const uint32 kHold = FourCC("hold");

// Keeps a copy of everything it receives; tells when its destructor and its thread are done.
class RecordingLooper : public BLooper {
public:
    explicit RecordingLooper(Event* destroyed = nullptr, Event* threadEnded = nullptr)
        : BLooper("recording")
        , fDestroyed(destroyed)
        , fThreadEnded(threadEnded)
    {
    }
    ~RecordingLooper() override
    {
        if (fDestroyed)
            fDestroyed->Set();
    }

    void MessageReceived(BMessage* message) override
    {
        if (fThreadEnded)
            SetWhenThreadEnds(fThreadEnded);
        EXPECT_TRUE(IsLocked());
        EXPECT_TRUE(IsLooperThread());
        EXPECT_EQ(CurrentMessage(), message);
        fReceived.Update([&] { fMessages.push_back(*message); });
    }

    bool WaitForCount(size_t count)
    {
        return fReceived.WaitFor([&] { return fMessages.size() >= count; });
    }
    // Only once WaitForCount has seen everything that will arrive.
    std::vector<BMessage> Messages()
    {
        std::lock_guard guard(fReceived.Mutex());
        return fMessages;
    }

private:
    Event* fDestroyed;
    Event* fThreadEnded;
    Condition fReceived;
    std::vector<BMessage> fMessages;
};

// Holds its lock inside a dispatch of kHold until the test lets it go.
class HoldingLooper : public BLooper {
public:
    explicit HoldingLooper(Event* destroyed = nullptr)
        : fDestroyed(destroyed)
    {
    }
    ~HoldingLooper() override
    {
        EXPECT_TRUE(fFinished || !fEntered.IsSet());
        if (fDestroyed)
            fDestroyed->Set();
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != kHold)
            return;
        fEntered.Set();
        EXPECT_TRUE(fRelease.Wait());
        fFinished = true;
    }

    Event fEntered;
    Event fRelease;
    std::atomic<bool> fFinished { false };

private:
    Event* fDestroyed;
};

// Lock on a looper that may be deleted already. The kit never touches a gone looper, but the sanitizer's
// type check at a member call site would read the dangling object, so it is left out here.
__attribute__((no_sanitize("vptr"))) bool LockGoneLooper(BLooper* looper)
{
    return looper->Lock();
}

} // namespace

TEST(Looper, DispatchesWhatWasPostedBeforeRunInOrder)
{
    auto* looper = new RecordingLooper();
    for (int32 i = 0; i < 10; i++) {
        BMessage message(kPing);
        message.AddInt32("index", i);
        EXPECT_EQ(looper->PostMessage(&message), B_OK);
    }
    EXPECT_GT(looper->Run(), 0);
    ASSERT_TRUE(looper->WaitForCount(10));
    std::vector<BMessage> messages = looper->Messages();
    for (int32 i = 0; i < 10; i++)
        EXPECT_EQ(messages[size_t(i)].GetInt32("index", -1), i);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

// A thread the system has no room for is the caller's to handle, not the end of the program: Run says why
// and leaves the looper as it was, and once threads can start again it runs with what was posted meanwhile.
// Only the thread named goes without: another looper starts as usual.
TEST(Looper, RunSaysWhyItsThreadCannotStartAndMayBeTriedAgain)
{
    auto* looper = new RecordingLooper();
    EXPECT_EQ(looper->PostMessage(kPing), B_OK);
    kit::FailThreadStarts(B_NO_MEMORY, "recording");
    EXPECT_EQ(looper->Run(), B_NO_MEMORY);
    EXPECT_EQ(looper->Thread(), -1);
    auto* other = new HoldingLooper();
    EXPECT_GT(other->Run(), 0);
    EXPECT_EQ(looper->PostMessage(kPing), B_OK);
    kit::FailThreadStarts(B_OK);

    EXPECT_GT(looper->Run(), 0);
    ASSERT_TRUE(looper->WaitForCount(2));
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    ASSERT_TRUE(other->Lock());
    other->Quit();
}

TEST(Looper, PostingQueuesACopyTheCallerMayChangeAtOnce)
{
    auto* looper = new RecordingLooper();
    looper->Run();
    BMessage message(FourCC("sysl"));
    message.AddString("log", "dummy");
    for (const char* line : { "first", "second", "third" }) {
        message.ReplaceString("log", line);
        looper->PostMessage(&message);
    }
    message.ReplaceString("log", "changed after posting");
    ASSERT_TRUE(looper->WaitForCount(3));
    std::vector<BMessage> messages = looper->Messages();
    EXPECT_STREQ(messages[0].FindString("log"), "first");
    EXPECT_STREQ(messages[1].FindString("log"), "second");
    EXPECT_STREQ(messages[2].FindString("log"), "third");
    EXPECT_EQ(messages[0].CountValues("log"), 1);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, KeepsEachPostersOrderAndLosesNothing)
{
    const int32 kPosters = 4;
    const int32 kEach = 20000;
    auto* looper = new RecordingLooper();
    looper->Run();
    std::vector<std::thread> posters;
    for (int32 poster = 0; poster < kPosters; poster++) {
        posters.emplace_back([=] {
            BMessage message(kPing);
            message.AddInt32("poster", poster);
            message.AddInt32("sequence", 0);
            for (int32 i = 0; i < kEach; i++) {
                message.ReplaceInt32("sequence", i);
                looper->PostMessage(&message);
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(looper->WaitForCount(size_t(kPosters * kEach)));

    std::vector<int32> next(kPosters, 0);
    for (const BMessage& message : looper->Messages()) {
        int32 poster = message.GetInt32("poster", -1);
        ASSERT_GE(poster, 0);
        EXPECT_EQ(message.GetInt32("sequence", -1), next[size_t(poster)]++);
    }
    for (int32 count : next)
        EXPECT_EQ(count, kEach);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

namespace {

// Records each poster's sequence numbers; a kHold keeps it in that dispatch until the test lets it go.
class GatedLooper : public BLooper {
public:
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kHold) {
            fEntered.Set();
            EXPECT_TRUE(fRelease.Wait());
            return;
        }
        int32 poster = message->GetInt32("poster", -1);
        int32 sequence = message->GetInt32("sequence", -1);
        fReceived.Update([&] {
            fOrderKept = fOrderKept && poster >= 0 && size_t(poster) < fNext.size()
                && sequence == fNext[size_t(poster)];
            if (poster >= 0 && size_t(poster) < fNext.size())
                fNext[size_t(poster)]++;
            fCount++;
        });
    }

    Event fEntered;
    Event fRelease;
    Condition fReceived;
    std::vector<int32> fNext = std::vector<int32>(4, 0);
    bool fOrderKept = true;
    size_t fCount = 0;
};

void PostSequence(BLooper* looper, int32 poster, int32 from, int32 to)
{
    BMessage message(kPing);
    message.AddInt32("poster", poster);
    message.AddInt32("sequence", 0);
    for (int32 i = from; i < to; i++) {
        message.ReplaceInt32("sequence", i);
        EXPECT_EQ(looper->PostMessage(&message), B_OK);
    }
}

} // namespace

// Posts never wait, however far behind the looper is: held in a dispatch, it lets many more pile up than its
// queue holds before falling back to its slower path, and then takes them while more come; each poster's
// messages still come in the order posted, none lost, whichever path each took.
TEST(Looper, KeepsEachPostersOrderWhenMoreComeThanTheQueueHolds)
{
    const int32 kPosters = 4;
    const int32 kWhileHeld = 10000;
    const int32 kAfter = 10000;
    auto* looper = new GatedLooper();
    looper->Run();
    looper->PostMessage(kHold);
    ASSERT_TRUE(looper->fEntered.Wait());
    auto postAll = [&](int32 from, int32 to) {
        std::vector<std::thread> posters;
        for (int32 poster = 0; poster < kPosters; poster++)
            posters.emplace_back([=] { PostSequence(looper, poster, from, to); });
        for (std::thread& poster : posters)
            poster.join();
    };
    postAll(0, kWhileHeld);
    looper->fRelease.Set();
    postAll(kWhileHeld, kWhileHeld + kAfter);
    EXPECT_TRUE(looper->fReceived.WaitFor(
        [&] { return looper->fCount == size_t(kPosters * (kWhileHeld + kAfter)); }));
    {
        std::lock_guard guard(looper->fReceived.Mutex());
        EXPECT_TRUE(looper->fOrderKept);
        for (int32 next : looper->fNext)
            EXPECT_EQ(next, kWhileHeld + kAfter);
    }
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

namespace {

// Counts down by posting to itself; a message posted during a dispatch comes in a later batch.
class SelfPostingLooper : public BLooper {
public:
    void MessageReceived(BMessage* message) override
    {
        int32 left = message->GetInt32("left", 0);
        if (left == 0) {
            fDone.Set();
            return;
        }
        BMessage next(kPing);
        next.AddInt32("left", left - 1);
        EXPECT_EQ(PostMessage(&next), B_OK);
    }
    Event fDone;
};

} // namespace

TEST(Looper, PostsToItselfFromAHook)
{
    auto* looper = new SelfPostingLooper();
    looper->Run();
    BMessage first(kPing);
    first.AddInt32("left", 1000);
    looper->PostMessage(&first);
    EXPECT_TRUE(looper->fDone.Wait());
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, LockFromAnotherThreadWaitsForTheDispatchInProgress)
{
    auto* looper = new HoldingLooper();
    looper->Run();
    looper->PostMessage(kHold);
    ASSERT_TRUE(looper->fEntered.Wait());

    EXPECT_EQ(looper->LockWithTimeout(20000), B_TIMED_OUT);
    EXPECT_FALSE(looper->IsLocked());
    looper->fRelease.Set();
    ASSERT_TRUE(looper->Lock());
    EXPECT_TRUE(looper->fFinished);
    EXPECT_TRUE(looper->IsLocked());
    // Recursive for its holder.
    EXPECT_TRUE(looper->Lock());
    looper->Unlock();
    EXPECT_TRUE(looper->IsLocked());
    looper->Quit();
}

TEST(Looper, AWaiterThatGivesUpLeavesTheLineFree)
{
    auto* looper = new RecordingLooper();
    looper->Run();
    ASSERT_TRUE(looper->Lock());
    std::thread impatient([&] { EXPECT_EQ(looper->LockWithTimeout(10000), B_TIMED_OUT); });
    impatient.join();
    looper->Unlock();

    // The looper's thread, and then another thread, must still get the lock.
    looper->PostMessage(kPing);
    ASSERT_TRUE(looper->WaitForCount(1));
    std::thread next([&] {
        ASSERT_TRUE(looper->Lock());
        looper->Unlock();
    });
    next.join();
    EXPECT_EQ(looper->PostMessage(nullptr), B_BAD_VALUE);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, LockGetsInWhileTheLooperKeepsItselfBusy)
{
    auto* looper = new SelfPostingLooper();
    looper->Run();
    BMessage endless(kPing);
    endless.AddInt32("left", INT32_MAX);
    looper->PostMessage(&endless);
    for (int i = 0; i < 100; i++) {
        ASSERT_TRUE(looper->Lock());
        looper->Unlock();
    }
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, QuitFromAnotherThreadEndsTheThreadAndDeletesTheLooper)
{
    Event destroyed;
    Event threadEnded;
    auto* looper = new RecordingLooper(&destroyed, &threadEnded);
    looper->Run();
    looper->PostMessage(kPing);
    ASSERT_TRUE(looper->WaitForCount(1));

    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    // Both already happened when Quit returned.
    EXPECT_TRUE(destroyed.IsSet());
    EXPECT_TRUE(threadEnded.IsSet());
}

TEST(Looper, QuitWithoutTheLockTakesItFirstAndDropsWhatIsStillQueued)
{
    Event destroyed;
    auto* looper = new HoldingLooper(&destroyed);
    looper->Run();
    looper->PostMessage(kHold);
    for (int i = 0; i < 1000; i++)
        looper->PostMessage(kPing);
    ASSERT_TRUE(looper->fEntered.Wait());

    std::thread quitter([&] { looper->Quit(); });
    // Quit waits for the dispatch in progress, then ends the looper with the rest of its queue.
    looper->fRelease.Set();
    quitter.join();
    EXPECT_TRUE(destroyed.IsSet());
}

TEST(Looper, QuitOnALooperThatNeverRanDeletesIt)
{
    Event destroyed;
    auto* looper = new RecordingLooper(&destroyed);
    looper->PostMessage(kPing);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_TRUE(destroyed.IsSet());
}

namespace {

// Quits itself from a hook: on B_QUIT_REQUESTED through the base's dispatch, or on kHold directly while the
// test checks what others see of a quitting looper.
class SelfQuittingLooper : public BLooper {
public:
    SelfQuittingLooper(Event* destroyed, Event* threadEnded)
        : fDestroyed(destroyed)
        , fThreadEnded(threadEnded)
    {
    }
    ~SelfQuittingLooper() override { fDestroyed->Set(); }

    void DispatchMessage(BMessage* message) override
    {
        SetWhenThreadEnds(fThreadEnded);
        BLooper::DispatchMessage(message);
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kHold) {
            Quit();
            EXPECT_TRUE(IsQuitting());
            fQuitting.Set();
            EXPECT_TRUE(fRelease.Wait());
        } else if (message->what == kPing) {
            fLate = true;
        }
    }

    Event fQuitting;
    Event fRelease;
    static inline std::atomic<bool> fLate { false };

private:
    Event* fDestroyed;
    Event* fThreadEnded;
};

} // namespace

TEST(Looper, QuitRequestedEndsTheLooperFromItsOwnThread)
{
    Event destroyed;
    Event threadEnded;
    auto* looper = new SelfQuittingLooper(&destroyed, &threadEnded);
    looper->Run();
    looper->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(destroyed.Wait());
    EXPECT_TRUE(threadEnded.Wait());
}

TEST(Looper, AQuittingLooperRefusesLockAndDispatchesNoMore)
{
    Event destroyed;
    Event threadEnded;
    SelfQuittingLooper::fLate = false;
    auto* looper = new SelfQuittingLooper(&destroyed, &threadEnded);
    looper->Run();
    looper->PostMessage(kHold);
    looper->PostMessage(kPing);
    ASSERT_TRUE(looper->fQuitting.Wait());

    EXPECT_FALSE(looper->Lock());
    EXPECT_EQ(looper->LockWithTimeout(0), B_BAD_VALUE);
    EXPECT_NE(looper->PostMessage(kPing), B_OK);
    looper->fRelease.Set();
    EXPECT_TRUE(destroyed.Wait());
    EXPECT_TRUE(threadEnded.Wait());
    EXPECT_FALSE(SelfQuittingLooper::fLate);
    // Gone now: still refused, and nothing of it is touched.
    EXPECT_FALSE(LockGoneLooper(looper));
}

TEST(Looper, AThreadWaitingInLockIsTurnedAwayWhenTheHolderQuits)
{
    Event destroyed;
    auto* looper = new RecordingLooper(&destroyed);
    looper->Run();
    ASSERT_TRUE(looper->Lock());

    std::atomic<int> answer { -1 };
    Event waiting;
    std::thread other([&] {
        waiting.Set();
        answer = LockGoneLooper(looper) ? 1 : 0;
    });
    ASSERT_TRUE(waiting.Wait());
    // It may not have reached the lock yet; either way it must come back refused.
    looper->Quit();
    other.join();
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(destroyed.IsSet());
}

namespace {

// Waits on a pipe besides its queue, and counts how often the queue ran dry.
class DescriptorLooper : public BLooper {
public:
    DescriptorLooper() { EXPECT_EQ(pipe2(fPipe, O_CLOEXEC | O_NONBLOCK), 0); }
    ~DescriptorLooper() override
    {
        close(fPipe[0]);
        close(fPipe[1]);
    }

    void Feed(char byte) { EXPECT_EQ(write(fPipe[1], &byte, 1), 1); }

    Condition fChanged;
    std::string fRead;
    int fDrained = 0;
    int fMessages = 0;
    bigtime_t fSleep = B_INFINITE_TIMEOUT;
    int32 fPostsBeforeWake = 1;

protected:
    int WaitDescriptor() const override { return fPipe[0]; }
    void DescriptorReady() override
    {
        EXPECT_TRUE(IsLocked());
        char buffer[16];
        ssize_t n;
        while ((n = read(fPipe[0], buffer, sizeof buffer)) > 0)
            fChanged.Update([&] { fRead.append(buffer, size_t(n)); });
    }
    int32 PostsBeforeWake() const override { return fPostsBeforeWake; }
    bigtime_t QueueDrained() override
    {
        EXPECT_TRUE(IsLocked());
        bigtime_t sleep;
        fChanged.Update([&] {
            fDrained++;
            sleep = fSleep;
        });
        return sleep;
    }
    void MessageReceived(BMessage*) override
    {
        fChanged.Update([&] { fMessages++; });
        if (fBusy)
            PostMessage(kPing);
    }

public:
    // Keeps the queue from ever running dry.
    std::atomic<bool> fBusy { false };

private:
    int fPipe[2] = { -1, -1 };
};

} // namespace

TEST(Looper, WakesForItsExtraDescriptor)
{
    auto* looper = new DescriptorLooper();
    looper->Run();
    looper->Feed('a');
    EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fRead == "a"; }));
    looper->Feed('b');
    looper->PostMessage(kPing);
    EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fRead == "ab" && looper->fMessages == 1; }));
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, ABusyQueueDoesNotStarveTheDescriptor)
{
    auto* looper = new DescriptorLooper();
    looper->fBusy = true;
    looper->Run();
    looper->PostMessage(kPing);
    EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fMessages > 100; }));
    looper->Feed('x');
    EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fRead == "x"; }));
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, QueueDrainedRunsEachTimeTheQueueRunsDry)
{
    auto* looper = new DescriptorLooper();
    looper->Run();
    EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fDrained >= 1; }));
    for (int i = 1; i <= 3; i++) {
        int before;
        {
            std::lock_guard guard(looper->fChanged.Mutex());
            before = looper->fDrained;
        }
        looper->PostMessage(kPing);
        EXPECT_TRUE(
            looper->fChanged.WaitFor([&] { return looper->fMessages == i && looper->fDrained > before; }));
    }
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, QueueDrainedTimeOutWakesTheLooperWithoutAPost)
{
    auto* looper = new DescriptorLooper();
    looper->fSleep = 1000;
    looper->Run();
    EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fDrained >= 5; }));
    EXPECT_EQ(looper->fMessages, 0);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

// A looper that lets posts pile up while it sleeps out its time-out still gets every one: a few at the
// time-out, many as soon as there are enough.
TEST(Looper, PostsThatMayWaitForTheTimeOutAreNotLost)
{
    struct Case {
        const char* why;
        int posts;
    };
    const Case cases[] = {
        { "one post, far fewer than wake the thread", 1 },
        { "more posts than wake the thread", 5000 },
    };
    for (const Case& c : cases) {
        auto* looper = new DescriptorLooper();
        looper->fSleep = 20000;
        looper->fPostsBeforeWake = 1000;
        looper->Run();
        EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fDrained >= 1; })) << c.why;
        for (int i = 0; i < c.posts; i++)
            looper->PostMessage(kPing);
        EXPECT_TRUE(looper->fChanged.WaitFor([&] { return looper->fMessages == c.posts; })) << c.why;
        ASSERT_TRUE(looper->Lock());
        looper->Quit();
    }
}

#pragma once

// What a looper shares with the threads that talk to it. It lives in a shared_ptr so that a thread that
// found the looper in the registry can still wait on its lock, and be turned away, while the looper object
// itself is being deleted.

#include "LooperLock.h"

#include <Message.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BLooper;

namespace kit {

using MessageList = std::vector<std::unique_ptr<BMessage>>;

struct LooperState {
    // Spent messages kept for PushCopy: enough to cover what a busy poster posts between two takes, so that
    // posting allocates nothing; few enough that a burst of long messages doesn't leave much memory held
    // for good.
    static constexpr size_t kSpareMessages = 1024;

    LooperState();
    ~LooperState();

    // Queues a copy of the message, made in one the looper has finished with when there is one: a steady
    // stream of posts then allocates nothing, and no memory goes back and forth between the threads.
    // Wakes the thread only when it sleeps (or is about to) and the queue was empty: a thread that is awake
    // takes the queue again before it sleeps, and a non-empty queue means a wake-up is already pending.
    // False, nothing queued, when memory for the copy or the queue cannot be had.
    bool PushCopy(const BMessage& message);
    // Swaps the whole queue into `batch` (which must be empty), keeping both vectors' capacity, and hands in
    // the messages the looper is done with (`spent`) for PushCopy to reuse.
    void TakeAll(MessageList& batch, MessageList& spent);
    // The looper's thread is about to sleep: from now on a post wakes it. False (and no sleep) when
    // something was queued since the queue was last taken.
    bool PrepareToSleep();
    void Awake() { sleeping = false; }
    void Wake();
    void ClearWake();

    // Loopers alive right now; Lock consults it before touching the object.
    static void Register(BLooper* looper, std::shared_ptr<LooperState> state);
    static void Unregister(BLooper* looper);
    static std::shared_ptr<LooperState> Find(BLooper* looper);

    // A looper that quits on its own thread cannot join that thread; it hands it over here instead, and
    // JoinRetiredThreads (BApplication::Run before it returns, and the process at exit) waits for every
    // such thread to end.
    static void RetireThread(std::thread thread);
    static void JoinRetiredThreads();

    std::mutex queueMutex;
    MessageList queue;
    MessageList spare; // spent messages for PushCopy, under queueMutex
    std::atomic<bool> sleeping { false };
    int wakeFd = -1;

    LooperLock lock;
    std::atomic<bool> terminating { false };
    // Set by Quit on the looper's own thread: the loop deletes the object once it has ended.
    std::atomic<bool> deleteWhenDone { false };

    // Run hands the thread over under startMutex; the thread waits for that before its first message.
    std::mutex startMutex;
    std::condition_variable started;
    bool threadAssigned = false;
    std::thread thread;
    std::atomic<std::thread::id> loopThread {};
    std::atomic<thread_id> loopThreadId { -1 };
    // The loop's own: when it last looked at the subclass's descriptor.
    bigtime_t lastDescriptorCheck = 0;
};

} // namespace kit

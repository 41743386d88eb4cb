#pragma once

// What a looper shares with the threads that talk to it. It lives in a shared_ptr so that a thread that
// found the looper in the registry can still wait on its lock, and be turned away, while the looper object
// itself is being deleted.

#include "LooperLock.h"
#include "MessageQueue.h"

#include <Thread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class BLooper;

namespace kit {

struct LooperState {
    LooperState() = default;

    // Loopers alive right now; Lock consults it before touching the object.
    static void Register(BLooper* looper, std::shared_ptr<LooperState> state);
    static void Unregister(BLooper* looper);
    static std::shared_ptr<LooperState> Find(BLooper* looper);

    MessageQueue queue;

    LooperLock lock;
    std::atomic<bool> terminating { false };
    // Set by Quit on the looper's own thread: the loop deletes the object once it has ended.
    std::atomic<bool> deleteWhenDone { false };

    // Run hands the thread over under startMutex; the thread waits for that before its first message.
    std::mutex startMutex;
    std::condition_variable started;
    bool threadAssigned = false;
    // A looper that quits on its own thread cannot join that thread; it retires it instead (Thread.h).
    Thread thread;
    std::atomic<std::thread::id> loopThread {};
    std::atomic<thread_id> loopThreadId { -1 };
    // The loop's own: when it last looked at the subclass's descriptor.
    bigtime_t lastDescriptorCheck = 0;
};

// Joins every retired thread but the caller (Thread.cpp): BApplication::Run before it returns, and the
// process at exit.
void JoinRetiredThreads();

} // namespace kit

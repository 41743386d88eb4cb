/*
 * Workers sleep on fStart until the round number differs from the one they last took. RunOnAll
 * sets the task, the number and fBusy under fLock, then sleeps on fDone until the last worker has
 * counted fBusy down to zero. The task is held by pointer only, which works because RunOnAll
 * outlasts every call to it.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

// Short of memory the pool makes do with the threads it has by then, down to none.
TWorkerPool::TWorkerPool(int32 count, const char* name)
{
    try {
        fThreads.reserve(size_t(count));
        for (int32 i = 0; i < count; i++) {
            kit::Thread thread;
            std::string threadName = std::string(name) + " " + std::to_string(i + 1);
            if (thread.Start(threadName.c_str(), [this, i] { Loop(i); }) != B_OK)
                break;
            fThreads.push_back(std::move(thread));
        }
    } catch (const std::bad_alloc&) {
    }
}

TWorkerPool::~TWorkerPool()
{
    {
        std::lock_guard guard(fLock);
        fStopping = true;
    }
    fStart.notify_all();
    for (kit::Thread& thread : fThreads)
        thread.Join();
}

int32 TWorkerPool::Count() const
{
    return std::max<int32>(int32(fThreads.size()), 1);
}

void TWorkerPool::RunOnAll(const std::function<void(int32)>& task)
{
    if (fThreads.empty()) {
        task(0);
        return;
    }
    std::unique_lock guard(fLock);
    fTask = &task;
    fRound++;
    fBusy = int32(fThreads.size());
    fThrown = nullptr;
    fStart.notify_all();
    fDone.wait(guard, [&] { return fBusy == 0; });
    fTask = nullptr;
    if (fThrown != nullptr)
        std::rethrow_exception(std::exchange(fThrown, nullptr));
}

void TWorkerPool::Loop(int32 index)
{
    uint64 seen = 0;
    std::unique_lock guard(fLock);
    for (;;) {
        // Comparing round numbers means a spurious wake-up starts nothing, and a worker that
        // finishes early does not run the same round twice.
        fStart.wait(guard, [&] { return fStopping || fRound != seen; });
        if (fStopping)
            return;
        seen = fRound;
        const std::function<void(int32)>* task = fTask;
        // Released for the call, or the workers would run one after another and RunCaught would
        // deadlock taking fLock to keep an exception.
        guard.unlock();
        RunCaught(*task, index);
        guard.lock();
        if (--fBusy == 0)
            fDone.notify_all();
    }
}

void TWorkerPool::RunCaught(const std::function<void(int32)>& task, int32 index)
{
    try {
        task(index);
    } catch (...) {
        std::lock_guard guard(fLock);
        if (fThrown == nullptr)
            fThrown = std::current_exception();
    }
}

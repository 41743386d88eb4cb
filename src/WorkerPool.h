#pragma once

// TWorkerPool: threads that run one task at a time, every one of them on it at once, for work cut into parts
// that each takes in turn (a search's chunks of the log).
//
// A task may throw: what it throws is caught on its worker's thread, so that the worker goes on, and the
// first of it is thrown again by RunOnAll, on the caller's thread, once every worker has returned.
//
// Threads: the pool is made, used and deleted by one thread at a time (the finder's). RunOnAll waits for its
// workers; the destructor waits for them to end, which idle ones do at once and busy ones once their task
// has returned.

#include <SupportDefs.h>
#include <Thread.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

class TWorkerPool {
public:
    // Starts `count` threads named `name` and a number, or as many as the system has room for. With none,
    // the caller's thread does the work itself.
    TWorkerPool(int32 count, const char* name);
    ~TWorkerPool();

    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // How many run a task side by side: RunOnAll calls task(0) to task(Count() - 1). At least one.
    int32 Count() const;
    void RunOnAll(const std::function<void(int32)>& task);

private:
    void Loop(int32 index);
    void RunCaught(const std::function<void(int32)>& task, int32 index);

    std::mutex fLock;
    std::condition_variable fStart;
    std::condition_variable fDone;
    const std::function<void(int32)>* fTask = nullptr;
    uint64 fRound = 0;
    int32 fBusy = 0;
    bool fStopping = false;
    std::exception_ptr fThrown; // the first thing a task threw this round
    std::vector<kit::Thread> fThreads;
};

#pragma once

// TWorkerPool: threads that search side by side for every search of the program at once (the finder's and
// every Matches feed's), so that however many windows search, no more threads search than the pool has, and
// the pool has no more than the machine has cores (Shared).
//
// A caller hands a task cut into parts that each participant takes in turn (a search's chunks of the log):
// RunOnAll runs it on as many of the pool's threads as are free, each calling task(its index), and returns
// once the work is done. Several callers' tasks share the threads: a thread between two parts asks
// ShouldYield, and one that is told to returns from its task to take up another caller's that has fewer
// threads on it, so that one search reading a long log does not hold up the others for more than a part.
// Work that is one part only runs on the caller's own thread (RunHere), as one of the pool's searchers: it
// waits, as a thread of the pool would, while as many search already.
//
// A task may throw: what it throws is caught on the thread that ran it, so that the thread goes on, and the
// first of it is thrown again by RunOnAll, on the caller's thread, once every thread on it has returned.
//
// Threads: RunOnAll, RunHere and RunOnEachLater from any threads but the pool's, several at once; a task is
// done when one of the threads on it returns without having been told to yield, and every other has
// returned. ShouldYield from within a task. The destructor waits for the threads to end, once they have run
// what RunOnEachLater left them; nobody may be running a task then. The shared pool is never deleted.

#include <SupportDefs.h>
#include <Thread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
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

    // The program's pool, started on its first use with DefaultCount() threads.
    static TWorkerPool& Shared();
    // Half the cores the process may run on, at least two and at most eight, and never more than the cores.
    static int32 DefaultCount();

    // How many may run a task side by side: task indices go from 0 to Count() - 1. At least one.
    int32 Count() const;
    void RunOnAll(const std::function<void(int32)>& task);
    // task(0) on the caller's thread, once fewer than Count() search.
    void RunHere(const std::function<void(int32)>& task);
    // Whether the task that asks should return, leaving the rest of its work to others: another caller
    // waits for a thread. False outside the pool's threads. Once it has said so, the task returns.
    bool ShouldYield();
    // Runs task(i) on each of the pool's threads i once, as soon as that thread is between tasks, without
    // waiting for it (freeing what each compiled, on the thread that compiled it); then `done`, once, on
    // the last of them, after the task has been destroyed. Neither may throw. With no threads, both run
    // here and now.
    void RunOnEachLater(std::function<void(int32)> task, std::function<void()> done = nullptr);

private:
    struct Round;
    struct Later;

    void Loop(int32 index);
    void RunLater(int32 index, std::unique_lock<std::mutex>& guard);
    Round* RoundToJoin() const;
    bool Wanted() const;
    void Join(Round* round, int32 index, std::unique_lock<std::mutex>& guard);

    std::mutex fLock;
    std::condition_variable fWake; // the threads wait on it for work, callers of RunHere for a turn
    std::condition_variable fDone; // callers of RunOnAll wait on it for their task to end
    std::vector<Round*> fRounds; // tasks more threads may join, oldest first
    int32 fFree = 0; // searchers that may start: threads not on a task less callers of RunHere searching
    int32 fWaitingHere = 0; // callers of RunHere waiting for a turn
    uint64 fTick = 0;
    std::deque<std::shared_ptr<Later>> fLater; // oldest first
    uint64 fLaterCount = 0;
    std::vector<uint64> fLaterDone; // for each thread, the last of fLater it has run
    bool fStopping = false;
    std::vector<kit::Thread> fThreads;
};

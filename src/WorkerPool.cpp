#include "WorkerPool.h"

#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include <sched.h>

struct TWorkerPool::Round {
    const std::function<void(int32)>* task = nullptr;
    int32 running = 0; // threads on it now
    bool done = false; // one returned without being told to yield: no part is left to take
    uint64 served
        = 0; // when a thread last took it up: of two with as many threads, the older turn goes first
    std::exception_ptr thrown; // the first thing it threw
};

struct TWorkerPool::Later {
    uint64 number;
    std::function<void(int32)> task;
    std::function<void()> done;
    int32 left; // threads that have not run it yet
};

namespace {

// The task the pool's thread runs now, for ShouldYield; and whether it has been told to yield.
thread_local void* tRound = nullptr;
thread_local bool tYielded = false;
thread_local bool tAsked = false; // since it took the task up

int32 Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max<int32>(int32(std::thread::hardware_concurrency()), 1);
}

} // namespace

// Short of memory the pool makes do with the threads it has by then, down to none.
TWorkerPool::TWorkerPool(int32 count, const char* name)
{
    try {
        fThreads.reserve(size_t(count));
        fLaterDone.assign(size_t(count), 0);
        for (int32 i = 0; i < count; i++) {
            kit::Thread thread;
            std::string threadName = std::string(name) + " " + std::to_string(i + 1);
            if (thread.Start(threadName.c_str(), [this, i] { Loop(i); }) != B_OK)
                break;
            fThreads.push_back(std::move(thread));
            std::lock_guard guard(fLock);
            fFree++;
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
    fWake.notify_all();
    for (kit::Thread& thread : fThreads)
        thread.Join();
}

// Made once and never deleted: threads of it may still be freeing what a search left them as the process
// exits, and nothing it uses goes before they do.
TWorkerPool& TWorkerPool::Shared()
{
    static TWorkerPool* shared = new TWorkerPool(DefaultCount(), "search worker");
    return *shared;
}

int32 TWorkerPool::DefaultCount()
{
    const int32 cores = Cores();
    return std::min(std::clamp(cores / 2, 2, 8), cores);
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
    Round round;
    round.task = &task;
    std::unique_lock guard(fLock);
    round.served = ++fTick;
    fRounds.push_back(&round);
    fWake.notify_all();
    fDone.wait(guard, [&] { return round.done && round.running == 0; });
    std::erase(fRounds, &round);
    if (round.thrown != nullptr)
        std::rethrow_exception(round.thrown);
}

void TWorkerPool::RunHere(const std::function<void(int32)>& task)
{
    if (fThreads.empty()) {
        task(0);
        return;
    }
    {
        std::unique_lock guard(fLock);
        fWaitingHere++;
        fWake.wait(guard, [&] { return fFree > 0; });
        fWaitingHere--;
        fFree--;
    }
    auto giveBack = [this] {
        std::lock_guard guard(fLock);
        fFree++;
        if (Wanted())
            fWake.notify_all();
    };
    try {
        task(0);
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

// Yielding from a task with more threads on it than another has, by two or more, or with one that has none:
// the threads spread over the tasks, a part at a time, and take turns when there are more tasks than threads.
// A thread that has just taken up a task does a part of it first: with more tasks than threads, each would
// otherwise hand on to the next at once, and none would ever be done.
bool TWorkerPool::ShouldYield()
{
    if (tRound == nullptr || !std::exchange(tAsked, true))
        return false;
    const Round* mine = static_cast<const Round*>(tRound);
    std::lock_guard guard(fLock);
    bool yield = fWaitingHere > 0;
    for (const Round* other : fRounds) {
        if (other != mine && !other->done && (other->running == 0 || other->running + 1 < mine->running))
            yield = true;
    }
    tYielded = tYielded || yield;
    return yield;
}

void TWorkerPool::RunOnEachLater(std::function<void(int32)> task, std::function<void()> done)
{
    if (fThreads.empty()) {
        task(0);
        task = nullptr;
        if (done)
            done();
        return;
    }
    auto later
        = std::make_shared<Later>(Later { 0, std::move(task), std::move(done), int32(fThreads.size()) });
    {
        std::lock_guard guard(fLock);
        later->number = ++fLaterCount;
        fLater.push_back(std::move(later));
    }
    fWake.notify_all();
}

// Called with fLock held. The one with the fewest threads on it, and of those the one longest without a new
// one.
TWorkerPool::Round* TWorkerPool::RoundToJoin() const
{
    Round* best = nullptr;
    for (Round* round : fRounds) {
        if (round->done)
            continue;
        if (best == nullptr || round->running < best->running
            || (round->running == best->running && round->served < best->served))
            best = round;
    }
    return best;
}

void TWorkerPool::Loop(int32 index)
{
    std::unique_lock guard(fLock);
    for (;;) {
        RunLater(index, guard);
        if (fStopping && fLaterDone[size_t(index)] == fLaterCount)
            return;
        Round* round = fFree > 0 && fWaitingHere == 0 ? RoundToJoin() : nullptr;
        if (round == nullptr) {
            fWake.wait(guard);
            continue;
        }
        Join(round, index, guard);
    }
}

// Called with fLock held; runs, without it, what was left for this thread since it last looked.
void TWorkerPool::RunLater(int32 index, std::unique_lock<std::mutex>& guard)
{
    uint64& seen = fLaterDone[size_t(index)];
    while (seen < fLaterCount) {
        auto found = std::find_if(fLater.begin(), fLater.end(),
            [&](const std::shared_ptr<Later>& later) { return later->number > seen; });
        std::shared_ptr<Later> later = *found;
        seen = later->number;
        guard.unlock();
        later->task(index);
        guard.lock();
        if (--later->left > 0)
            continue;
        std::erase(fLater, later);
        guard.unlock();
        // The task's captures go first: what `done` sees (the heap, say) is without them.
        later->task = nullptr;
        if (later->done)
            later->done();
        later.reset();
        guard.lock();
    }
}

// Called with fLock held, which it lets go of while the task runs.
void TWorkerPool::Join(Round* round, int32 index, std::unique_lock<std::mutex>& guard)
{
    fFree--;
    round->running++;
    round->served = ++fTick;
    tRound = round;
    tYielded = false;
    tAsked = false;
    guard.unlock();
    std::exception_ptr thrown;
    try {
        (*round->task)(index);
    } catch (...) {
        thrown = std::current_exception();
    }
    tRound = nullptr;
    guard.lock();
    fFree++;
    round->running--;
    if (thrown != nullptr && round->thrown == nullptr)
        round->thrown = thrown;
    if (!tYielded || thrown != nullptr)
        round->done = true;
    if (round->done && round->running == 0)
        fDone.notify_all();
    if (Wanted())
        fWake.notify_all();
}

// Called with fLock held: whether a searcher that has just stopped has someone to wake. A log's newest lines
// are searched a few times a frame by every window: waking the idle threads each time would cost more than
// the search.
bool TWorkerPool::Wanted() const
{
    return fWaitingHere > 0 || RoundToJoin() != nullptr;
}

// The pool every search shares: never more searching at once than it has threads, however many callers;
// a short task is not held up behind a long one; what is left for every thread runs on each once, without
// the caller waiting; and what a task throws comes back to its caller.

#include <gtest/gtest.h>

#include "WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// Counts the parts running at once, and the most there ever were.
struct Concurrency {
    std::atomic<int32> now { 0 };
    std::atomic<int32> most { 0 };

    void Part()
    {
        int32 running = ++now;
        int32 seen = most.load();
        while (running > seen && !most.compare_exchange_weak(seen, running)) { }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --now;
    }
};

} // namespace

TEST(WorkerPool, TheSharedPoolHasNoMoreThreadsThanCores)
{
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_LE(TWorkerPool::DefaultCount(), CPU_COUNT(&set));
    EXPECT_GE(TWorkerPool::DefaultCount(), 1);
    EXPECT_EQ(TWorkerPool::Shared().Count(), TWorkerPool::DefaultCount());
    EXPECT_EQ(&TWorkerPool::Shared(), &TWorkerPool::Shared());
}

// Twelve callers at once, half of them with tasks of many parts and half with one part on their own
// thread: every part runs once, and never more than the pool's threads run side by side.
TEST(WorkerPool, ManyCallersNeverSearchWithMoreThanItsThreads)
{
    TWorkerPool pool(3, "test worker");
    ASSERT_EQ(pool.Count(), 3);
    Concurrency concurrency;
    std::atomic<int32> parts { 0 };
    std::vector<std::thread> callers;
    for (int32 caller = 0; caller < 12; caller++) {
        callers.emplace_back([&, caller] {
            for (int32 round = 0; round < 20; round++) {
                if (caller % 2 == 0) {
                    std::atomic<int32> next { 0 };
                    pool.RunOnAll([&](int32 index) {
                        EXPECT_GE(index, 0);
                        EXPECT_LT(index, pool.Count());
                        while (!pool.ShouldYield() && next.fetch_add(1) < 10) {
                            concurrency.Part();
                            parts++;
                        }
                    });
                } else {
                    pool.RunHere([&](int32 index) {
                        EXPECT_EQ(index, 0);
                        concurrency.Part();
                        parts++;
                    });
                }
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(parts.load(), 6 * 20 * 10 + 6 * 20);
    EXPECT_LE(concurrency.most.load(), 3);
}

// While one caller's task of many parts has every thread, another's short task and a part on a caller's
// own thread are done long before it: each waits for a part, not for the whole.
TEST(WorkerPool, AShortTaskIsNotHeldUpBehindALongOne)
{
    TWorkerPool pool(2, "test worker");
    const int32 kLongParts = 2000;
    std::atomic<int32> longNext { 0 };
    std::atomic<bool> longStarted { false };
    std::thread longCaller([&] {
        pool.RunOnAll([&](int32) {
            while (!pool.ShouldYield() && longNext.fetch_add(1) < kLongParts) {
                longStarted = true;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    });
    while (!longStarted)
        std::this_thread::yield();
    std::atomic<int32> shortNext { 0 };
    pool.RunOnAll([&](int32) {
        while (!pool.ShouldYield() && shortNext.fetch_add(1) < 4) { }
    });
    int32 afterShort = longNext.load();
    pool.RunHere([](int32) {});
    int32 afterHere = longNext.load();
    longCaller.join();
    EXPECT_LT(afterShort, kLongParts / 2) << "the short task waited for most of the long one";
    EXPECT_LT(afterHere, kLongParts / 2) << "the caller's own part waited for most of the long one";
    EXPECT_GE(longNext.load(), kLongParts) << "the long task was done in full";
}

// Left for later while both threads are busy: the caller goes on at once; each thread runs it once, with its
// own index, when it is free, and `done` runs once after all of them.
TEST(WorkerPool, WhatIsLeftForEveryThreadRunsOnEachOnceWithoutWaiting)
{
    TWorkerPool pool(2, "test worker");
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    int32 held = 0;
    std::thread busy([&] {
        pool.RunOnAll([&](int32) {
            std::unique_lock guard(lock);
            held++;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
        });
    });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return held == 2; });
    }
    std::multiset<int32> indices;
    std::set<std::thread::id> threads;
    int32 done = 0;
    pool.RunOnEachLater(
        [&](int32 index) {
            std::lock_guard guard(lock);
            indices.insert(index);
            threads.insert(std::this_thread::get_id());
        },
        [&] {
            std::lock_guard guard(lock);
            done++;
            changed.notify_all();
        });
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(indices.empty()) << "ran before its threads were free";
        release = true;
        changed.notify_all();
    }
    busy.join();
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return done > 0; });
    EXPECT_EQ(indices, (std::multiset<int32> { 0, 1 }));
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(done, 1);
}

// A part that throws: the others still run, the caller has the exception, and the pool goes on.
TEST(WorkerPool, WhatATaskThrowsGoesToItsCaller)
{
    TWorkerPool pool(3, "test worker");
    std::atomic<int32> next { 0 };
    std::atomic<int32> ran { 0 };
    auto throwing = [&](int32) {
        for (int32 part; (part = next.fetch_add(1)) < 30;) {
            ran++;
            if (part == 7)
                throw std::runtime_error("part 7");
        }
    };
    EXPECT_THROW(pool.RunOnAll(throwing), std::runtime_error);
    EXPECT_THROW(pool.RunHere([](int32) { throw std::runtime_error("here"); }), std::runtime_error);
    std::atomic<int32> after { 0 };
    pool.RunOnAll([&](int32) { after++; });
    pool.RunHere([&](int32) { after++; });
    EXPECT_GE(after.load(), 2);
}

#include "BlockPacker.h"

#include "BlockRepacker.h"
#include "TextBlock.h"
#include "WorkerThreads.h"

#include <zstd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace kit::BlockPacker {

namespace {

// Two threads keep ahead of a flood even on a machine busy with other work; a third would only take CPU
// from the receiver and the window.
const int kThreads = 2;

struct Shared {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable idle;
    std::shared_ptr<TextBlock> head;
    TextBlock* tail = nullptr;
    int busy = 0;
    int started = 0;
};

// Never destroyed: the packing threads may still be waiting when the process exits.
Shared& State()
{
    static Shared* shared = new Shared();
    return *shared;
}

std::shared_ptr<TextBlock> Take(Shared& shared)
{
    std::shared_ptr<TextBlock> block = std::move(shared.head);
    shared.head = std::move(block->fNextInQueue);
    if (shared.head == nullptr)
        shared.tail = nullptr;
    return block;
}

void Work()
{
    pthread_setname_np(pthread_self(), "BlockPacker");
    ZSTD_CCtx* context = ZSTD_createCCtx();
    size_t scratchSize = ZSTD_compressBound(size_t(TextBlock::kSize));
    char* scratch = static_cast<char*>(malloc(scratchSize));
    Shared& shared = State();
    std::unique_lock guard(shared.mutex);
    for (;;) {
        shared.queued.wait(guard, [&] { return shared.head != nullptr; });
        std::shared_ptr<TextBlock> block = Take(shared);
        shared.busy++;
        guard.unlock();
        if (context != nullptr && scratch != nullptr && block->Pack(context, scratch, scratchSize))
            BlockRepacker::Watch(block); // once it has gone cold
        block.reset(); // a block whose text went away meanwhile is freed here
        guard.lock();
        shared.busy--;
        if (shared.head == nullptr && shared.busy == 0)
            shared.idle.notify_all();
    }
}

} // namespace

void Queue(std::shared_ptr<TextBlock> block)
{
    Shared& shared = State();
    std::lock_guard guard(shared.mutex);
    StartWorkers(&shared.started, kThreads, Work);
    if (shared.started == 0)
        return; // stays raw
    TextBlock* raw = block.get();
    if (shared.tail != nullptr)
        shared.tail->fNextInQueue = std::move(block);
    else
        shared.head = std::move(block);
    shared.tail = raw;
    shared.queued.notify_one();
}

bool WaitUntilIdle(bigtime_t timeout)
{
    Shared& shared = State();
    std::unique_lock guard(shared.mutex);
    return shared.idle.wait_for(guard, std::chrono::microseconds(timeout),
        [&] { return shared.head == nullptr && shared.busy == 0; });
}

} // namespace kit::BlockPacker

#include "ReaderPool.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace kit {

namespace {

// Readers kept for the next search; more are made while a search runs on more threads, and let go after.
const size_t kKeptReaders = 16;

struct Pool {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<BlockReader*> free;
    int made = 0;
};

// Never destroyed: a reader may be handed back while the process exits.
Pool& ThePool()
{
    static Pool* pool = new Pool();
    return *pool;
}

BlockReader* MakeReader()
{
    BlockReader* reader = new (std::nothrow) BlockReader(1);
    if (reader != nullptr && !reader->Prepare()) {
        delete reader;
        reader = nullptr;
    }
    return reader;
}

} // namespace

bool PooledReader::EnsureOne()
{
    Pool& pool = ThePool();
    std::lock_guard guard(pool.mutex);
    if (pool.made > 0)
        return true;
    BlockReader* reader = MakeReader();
    if (reader == nullptr)
        return false;
    try {
        pool.free.reserve(kKeptReaders);
    } catch (const std::bad_alloc&) {
        delete reader;
        return false;
    }
    pool.free.push_back(reader);
    pool.made = 1;
    return true;
}

PooledReader::PooledReader()
    : fReader(nullptr)
{
    Pool& pool = ThePool();
    std::unique_lock guard(pool.mutex);
    if (pool.free.empty() && pool.made > 0) {
        guard.unlock();
        BlockReader* made = MakeReader(); // outside the lock: it maps a buffer and makes a context
        guard.lock();
        if (made != nullptr) {
            pool.made++;
            fReader = made;
            return;
        }
    }
    pool.returned.wait(guard, [&] { return !pool.free.empty() || pool.made == 0; });
    if (pool.free.empty())
        return;
    fReader = pool.free.back();
    pool.free.pop_back();
}

PooledReader::~PooledReader()
{
    if (fReader == nullptr)
        return;
    fReader->Forget();
    Pool& pool = ThePool();
    std::unique_lock guard(pool.mutex);
    if (pool.free.size() < kKeptReaders && pool.free.size() < pool.free.capacity()) {
        pool.free.push_back(fReader);
        pool.returned.notify_one();
        return;
    }
    pool.made--;
    guard.unlock();
    delete fReader;
}

} // namespace kit

#include "BlockRepacker.h"

#include "BlockPacker.h"
#include "PackDictionary.h"
#include "TextBlock.h"
#include "WorkerThreads.h"

#define ZSTD_STATIC_LINKING_ONLY // the contexts' own allocator
#include <zstd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kit::BlockRepacker {

namespace {

// Two threads re-pack a flood's blocks in half the time; each needs a context of some 35 MB while it works.
const int kThreads = 2;
// zstd's strongest level short of its "ultra" ones, which on a block of 1 MiB pack no better. It packs at
// about 5 MB/s a thread, thousands of times as fast as a busy network's ten lines a second come in; a
// flood's blocks wait their turn.
const int kLevel = 19;
// zstd's own advice: a dictionary of about a hundredth of the text it is learnt from.
const size_t kDictionarySize = 64 * 1024;
const int kLearningBlocks = 8;
// A log's lines change over a month (hosts come and go, daemons are upgraded): a new dictionary is learnt
// after this many blocks, half a gigabyte of text.
const int kBlocksPerDictionary = 512;
const bigtime_t kColdAfter = 60'000'000;

struct Shared {
    std::mutex mutex;
    std::condition_variable wake; // a block watched, the time-out changed, a dictionary learnt
    std::condition_variable idle;
    std::deque<std::weak_ptr<TextBlock>> cold; // by when they were packed
    bigtime_t coldAfter = kColdAfter;
    std::shared_ptr<const PackDictionary> dictionary;
    int sinceLearnt = kBlocksPerDictionary; // the first block re-packed learns the first dictionary
    bool learning = false;
    bool allowed = true; // off while the program is close to a memory limit
    bool trimmed = true; // since the last block was watched
    int busy = 0;
    int started = 0;
};

// Never destroyed: the threads may still be waiting when the process exits.
Shared& State()
{
    static Shared* shared = new Shared();
    return *shared;
}

// zstd's strong levels ask for tens of megabytes at a time. From the heap, freed, they would stay at the
// top of this thread's arena, which the heap keeps resident below a threshold that grows with the largest
// block ever freed; pages of their own go back to the system when freed.
struct PagesHeader {
    size_t size;
    size_t pad; // keeps what follows aligned as malloc's
};

void* AllocatePages(void*, size_t size)
{
    size += sizeof(PagesHeader);
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    static_cast<PagesHeader*>(pages)->size = size;
    return static_cast<PagesHeader*>(pages) + 1;
}

void FreePages(void*, void* memory)
{
    if (memory == nullptr)
        return;
    PagesHeader* header = static_cast<PagesHeader*>(memory) - 1;
    munmap(header, header->size);
}

const ZSTD_customMem kOwnPages = { AllocatePages, FreePages, nullptr };

// What one thread re-packs with: had when there is work, let go whenever it waits.
class Tools {
public:
    ~Tools() { Release(); }

    bool Have()
    {
        if (fCompress == nullptr)
            fCompress = ZSTD_createCCtx_advanced(kOwnPages);
        if (fDecompress == nullptr)
            fDecompress = ZSTD_createDCtx();
        if (fText == nullptr)
            fText = RawMemory::Create();
        if (fScratch == nullptr)
            fScratch.reset(new (std::nothrow) char[ScratchSize()]);
        return fCompress != nullptr && fDecompress != nullptr && fText != nullptr && fScratch != nullptr;
    }
    void Release()
    {
        ZSTD_freeCCtx(fCompress);
        fCompress = nullptr;
        ZSTD_freeDCtx(fDecompress);
        fDecompress = nullptr;
        fText.reset();
        fScratch.reset();
    }

    ZSTD_CCtx* Compress() const { return fCompress; }
    ZSTD_DCtx* Decompress() const { return fDecompress; }
    char* Text() const { return fText->Data(); }
    char* Scratch() const { return fScratch.get(); }
    static size_t ScratchSize() { return ZSTD_compressBound(size_t(TextBlock::kSize)); }

private:
    ZSTD_CCtx* fCompress = nullptr;
    ZSTD_DCtx* fDecompress = nullptr;
    std::shared_ptr<RawMemory> fText;
    std::unique_ptr<char[]> fScratch;
};

// The first block in the queue that has gone unread for long enough, taken out of it; null when there is
// none. `soonest` is then when the next may be, or 0 for never.
std::shared_ptr<TextBlock> TakeCold(Shared& shared, bigtime_t* soonest)
{
    *soonest = 0;
    bigtime_t now = TextBlock::Now();
    for (auto at = shared.cold.begin(); at != shared.cold.end();) {
        std::shared_ptr<TextBlock> block = at->lock();
        if (block == nullptr) { // its text went away
            at = shared.cold.erase(at);
            continue;
        }
        bigtime_t due = block->LastRead() + shared.coldAfter;
        if (due <= now) {
            shared.cold.erase(at);
            return block;
        }
        if (*soonest == 0 || due < *soonest)
            *soonest = due;
        ++at;
    }
    return nullptr;
}

// Waits for a cold block, letting the tools go while it waits.
std::shared_ptr<TextBlock> WaitForCold(Shared& shared, std::unique_lock<std::mutex>& guard, Tools& tools)
{
    for (;;) {
        bigtime_t soonest = 0;
        std::shared_ptr<TextBlock> block
            = shared.learning || !shared.allowed ? nullptr : TakeCold(shared, &soonest);
        if (block != nullptr) {
            shared.busy++;
            return block;
        }
        bool trim = false;
        if (shared.cold.empty() && shared.busy == 0 && !shared.learning) {
            shared.idle.notify_all();
            trim = !shared.trimmed;
            shared.trimmed = true;
        }
        guard.unlock();
        tools.Release();
        // What the work left in the heap's bins goes back to the system; and a log with nothing left to
        // re-pack has gone quiet for a while, and will not soon need the raw blocks kept for it.
        if (trim) {
            malloc_trim(0);
            RawMemory::ReleaseKept();
        }
        guard.lock();
        if (shared.learning || !shared.allowed || soonest == 0) {
            shared.wake.wait(guard); // a block watched, a dictionary learnt, allowed again: nothing else
        } else {
            // The coarse clock the blocks' reads are on lags the steady one by a few milliseconds at most.
            bigtime_t wait = soonest - TextBlock::Now() + 5000;
            shared.wake.wait_for(guard, std::chrono::microseconds(wait));
        }
    }
}

// The text of `block` and of the blocks that follow it in the queue, up to kLearningBlocks, as a
// dictionary learns from it. Under the lock: it only pins them.
std::vector<TextBlock::Pinned> PinForLearning(Shared& shared, const std::shared_ptr<TextBlock>& block)
{
    std::vector<TextBlock::Pinned> pinned;
    try {
        pinned.push_back(block->PinQuietly());
        for (const std::weak_ptr<TextBlock>& next : shared.cold) {
            if (pinned.size() >= size_t(kLearningBlocks))
                break;
            if (std::shared_ptr<TextBlock> other = next.lock())
                pinned.push_back(other->PinQuietly());
        }
    } catch (const std::bad_alloc&) {
    }
    return pinned;
}

// The text is had on pages of its own, as the contexts are, and decoded straight into them.
std::shared_ptr<const PackDictionary> Learn(const std::vector<TextBlock::Pinned>& blocks, Tools& tools)
{
    std::unique_ptr<char, void (*)(char*)> text(
        static_cast<char*>(AllocatePages(nullptr, blocks.size() * size_t(TextBlock::kSize))),
        [](char* pages) { FreePages(nullptr, pages); });
    if (text == nullptr)
        return nullptr;
    size_t length = 0;
    for (const TextBlock::Pinned& pinned : blocks) {
        if (pinned.frame != nullptr && pinned.frame->Decode(tools.Decompress(), text.get() + length))
            length += size_t(TextBlock::kSize);
    }
    return PackDictionary::Learn(std::string_view(text.get(), length), kDictionarySize);
}

// The block packed again, kept only if that pays; the block is as it was when anything fails.
void Repack(TextBlock& block, const std::shared_ptr<const PackDictionary>& dictionary, Tools& tools)
{
    TextBlock::Pinned pinned = block.PinQuietly();
    if (pinned.frame == nullptr || !pinned.frame->Decode(tools.Decompress(), tools.Text()))
        return;
    ZSTD_CCtx* context = tools.Compress();
    ZSTD_CCtx_reset(context, ZSTD_reset_session_and_parameters);
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, kLevel);
    if (dictionary != nullptr
        && ZSTD_isError(ZSTD_CCtx_loadDictionary(context, dictionary->Bytes(), dictionary->Size())))
        return;
    size_t size = ZSTD_compress2(
        context, tools.Scratch(), Tools::ScratchSize(), tools.Text(), size_t(TextBlock::kSize));
    if (ZSTD_isError(size) || size >= pinned.frame->Size())
        return;
    std::shared_ptr<PackedFrame> frame = PackedFrame::Create(tools.Scratch(), size, dictionary);
    if (frame == nullptr)
        return;
    pinned = TextBlock::Pinned(); // the old frame goes with the block's last reader
    block.Repack(std::move(frame));
}

void Work()
{
    pthread_setname_np(pthread_self(), "BlockRepacker");
    // The lowest priority of the ordinary ones, not an idle class: a thread that could wait for ever behind
    // other programs would hold back the blocks it has.
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
    Tools tools;
    Shared& shared = State();
    std::unique_lock guard(shared.mutex);
    for (;;) {
        std::shared_ptr<TextBlock> block = WaitForCold(shared, guard, tools);
        if (shared.sinceLearnt >= kBlocksPerDictionary) {
            shared.learning = true;
            std::vector<TextBlock::Pinned> blocks = PinForLearning(shared, block);
            guard.unlock();
            std::shared_ptr<const PackDictionary> learnt = tools.Have() ? Learn(blocks, tools) : nullptr;
            blocks.clear();
            guard.lock();
            if (learnt != nullptr)
                shared.dictionary = std::move(learnt);
            shared.sinceLearnt = 0;
            shared.learning = false;
            shared.wake.notify_all();
        }
        shared.sinceLearnt++;
        std::shared_ptr<const PackDictionary> dictionary = shared.dictionary;
        guard.unlock();
        if (tools.Have())
            Repack(*block, dictionary, tools);
        block.reset(); // a block whose text went away meanwhile is freed here, off the lock
        dictionary.reset();
        guard.lock();
        shared.busy--;
    }
}

} // namespace

void Allow(bool allowed)
{
    Shared& shared = State();
    std::lock_guard guard(shared.mutex);
    if (shared.allowed == allowed)
        return;
    shared.allowed = allowed;
    shared.wake.notify_all();
}

void Watch(const std::shared_ptr<TextBlock>& block)
{
    Shared& shared = State();
    std::lock_guard guard(shared.mutex);
    StartWorkers(&shared.started, kThreads, Work);
    if (shared.started == 0)
        return; // stays as it was packed
    try {
        shared.cold.emplace_back(block);
        shared.trimmed = false;
    } catch (const std::bad_alloc&) {
        return;
    }
    shared.wake.notify_one();
}

void SetColdAfter(bigtime_t after)
{
    Shared& shared = State();
    std::lock_guard guard(shared.mutex);
    shared.coldAfter = after;
    shared.wake.notify_all();
}

bool WaitUntilIdle(bigtime_t timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
    if (!BlockPacker::WaitUntilIdle(timeout))
        return false;
    Shared& shared = State();
    std::unique_lock guard(shared.mutex);
    return shared.idle.wait_until(
        guard, deadline, [&] { return shared.cold.empty() && shared.busy == 0 && !shared.learning; });
}

} // namespace kit::BlockRepacker

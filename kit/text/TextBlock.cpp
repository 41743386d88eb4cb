#include "TextBlock.h"

#include "PackDictionary.h"

#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <time.h>

namespace kit {

namespace {

// A frame must save at least this share of the block to be kept instead of the raw bytes: a block of text
// that hardly compresses costs as much to decode as to keep.
const int64 kMostWorthPacking = TextBlock::kSize - TextBlock::kSize / 8;

// zstd's fastest level: it keeps up with the fastest flood on one thread and still packs a log four to
// five times over, and its frames decode at well over a gigabyte a second (bench/RESULTS.md).
const int kPackLevel = 1;

} // namespace

// The coarse clock costs a few nanoseconds, which a reader that marks each line it reads can afford; its
// few milliseconds' grain is far finer than what counts as a while.
bigtime_t TextBlock::Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::shared_ptr<PackedFrame> PackedFrame::Create(
    const char* bytes, size_t size, std::shared_ptr<const PackDictionary> dictionary)
{
    std::shared_ptr<PackedFrame> frame;
    try {
        frame.reset(new PackedFrame());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Populated at once: one call where the copy would fault a page at a time.
    void* pages
        = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    frame->fBytes = static_cast<char*>(pages);
    memcpy(frame->fBytes, bytes, size);
    frame->fSize = size;
    frame->fDictionary = std::move(dictionary);
    return frame;
}

PackedFrame::~PackedFrame()
{
    if (fBytes != nullptr)
        munmap(fBytes, fSize);
}

bool PackedFrame::Decode(void* decompressContext, char* out) const
{
    auto* context = static_cast<ZSTD_DCtx*>(decompressContext);
    size_t decoded = fDictionary != nullptr
        ? ZSTD_decompress_usingDDict(context, out, size_t(TextBlock::kSize), fBytes, fSize,
            static_cast<const ZSTD_DDict*>(fDictionary->Decoding()))
        : ZSTD_decompressDCtx(context, out, size_t(TextBlock::kSize), fBytes, fSize);
    return decoded == size_t(TextBlock::kSize);
}

// Raw memory freed is kept for the next block, up to a few blocks' worth: a log that grows by a block while
// another is packed then reuses the same pages, instead of mapping fresh ones (a fault and a zeroed page
// every 4 KiB) and unmapping packed ones (which stops every thread of the process to flush its mappings).
struct RawMemory::Recycler {
    static constexpr int kKept = 8;
    std::mutex mutex;
    RawMemory* kept[kKept];
    int count = 0;

    static Recycler& Shared()
    {
        static Recycler* recycler
            = new Recycler(); // never destroyed: memory comes back while the process exits
        return *recycler;
    }
    RawMemory* Take()
    {
        std::lock_guard guard(mutex);
        return count > 0 ? kept[--count] : nullptr;
    }
    static void Give(RawMemory* memory)
    {
        Recycler& recycler = Shared();
        {
            std::lock_guard guard(recycler.mutex);
            if (recycler.count < kKept) {
                recycler.kept[recycler.count++] = memory;
                return;
            }
        }
        delete memory;
    }
};

void RawMemory::ReleaseKept()
{
    while (RawMemory* memory = Recycler::Shared().Take())
        delete memory;
}

std::shared_ptr<RawMemory> RawMemory::Create()
{
    RawMemory* memory = Recycler::Shared().Take();
    if (memory == nullptr) {
        void* data = mmap(
            nullptr, size_t(TextBlock::kSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            return nullptr;
        memory = new (std::nothrow) RawMemory(static_cast<char*>(data));
        if (memory == nullptr) {
            munmap(data, size_t(TextBlock::kSize));
            return nullptr;
        }
    }
    try {
        return std::shared_ptr<RawMemory>(memory, Recycler::Give);
    } catch (const std::bad_alloc&) { // the shared_ptr's own count; it has given the memory back
        return nullptr;
    }
}

RawMemory::~RawMemory()
{
    munmap(fData, size_t(TextBlock::kSize));
}

TextBlock::TextBlock(std::shared_ptr<RawMemory> raw)
    : fLive(raw->Data())
    , fRaw(std::move(raw))
{
}

TextBlock::~TextBlock() = default;

std::shared_ptr<TextBlock> TextBlock::Create()
{
    std::shared_ptr<RawMemory> raw = RawMemory::Create();
    if (raw == nullptr)
        return nullptr;
    TextBlock* block = new (std::nothrow) TextBlock(std::move(raw));
    if (block == nullptr)
        return nullptr;
    try {
        return std::shared_ptr<TextBlock>(block);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TextBlock::Pinned TextBlock::PinQuietly() const
{
    Pinned pinned;
    std::lock_guard guard(fLock);
    if (fRaw != nullptr)
        pinned.raw = fRaw;
    else
        pinned.frame = fFrame;
    return pinned;
}

TextBlock::Pinned TextBlock::Pin() const
{
    Pinned pinned = PinQuietly();
    if (pinned.frame != nullptr)
        MarkRead();
    return pinned;
}

bool TextBlock::IsPacked() const
{
    std::lock_guard guard(fLock);
    return fFrame != nullptr;
}

size_t TextBlock::StoredSize() const
{
    std::lock_guard guard(fLock);
    return fFrame != nullptr ? fFrame->Size() : size_t(kSize);
}

void TextBlock::MarkRead() const
{
    fLastRead.store(Now(), std::memory_order_relaxed);
}

bool TextBlock::Pack(void* compressContext, char* scratch, size_t scratchSize)
{
    const char* raw = fRaw->Data(); // only this thread lets the raw bytes go
    size_t size = ZSTD_compressCCtx(
        static_cast<ZSTD_CCtx*>(compressContext), scratch, scratchSize, raw, size_t(kSize), kPackLevel);
    if (ZSTD_isError(size) || int64(size) > kMostWorthPacking)
        return false;
    std::shared_ptr<PackedFrame> frame = PackedFrame::Create(scratch, size, nullptr);
    if (frame == nullptr)
        return false;
    MarkRead(); // the while before a re-pack starts now
    std::shared_ptr<RawMemory> released;
    {
        std::lock_guard guard(fLock);
        fFrame = std::move(frame);
        released.swap(fRaw);
    }
    return true; // `released` is unmapped here, or by the last reader that pinned it
}

void TextBlock::Repack(std::shared_ptr<const PackedFrame> frame)
{
    {
        std::lock_guard guard(fLock);
        fFrame.swap(frame);
    }
    fRepacked.store(true, std::memory_order_release);
} // the old frame is freed here, or by the last reader that pinned it

} // namespace kit

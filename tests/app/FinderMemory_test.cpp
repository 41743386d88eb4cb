// The finder when its workers cannot have memory: the search says so instead of ending the program, however
// many of them run out at once, and once memory is back the next search works.
//
// Allocation is made to fail by replacing the global operator new for this test binary: while `gFailing` is
// set, every allocation on a thread named "find worker ..." throws, as it would with the address space used
// up.

#include "FindMessages.h"
#include "Finder.h"
#include "MessageInbox.h"
#include "Patience.h"

#include <Message.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

std::atomic<bool> gFailing { false };

bool OnAWorker()
{
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    return strncmp(name, "find worker", 11) == 0;
}

bool Failing()
{
    return gFailing.load(std::memory_order_relaxed) && OnAWorker();
}

} // namespace

// These are the allocator: freeing what they allocated is no mismatch, whatever inlining makes GCC think.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    void* memory = Failing() ? nullptr : malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Failing() ? nullptr : malloc(size == 0 ? 1 : size);
}

void operator delete(void* memory) noexcept
{
    free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    free(memory);
}

namespace {

TFindResult WaitForResult(kit::test::MessageInbox& inbox, int64 generation)
{
    BMessage found;
    inbox.WaitFor(
        MSG_FIND_RESULT, generation, [](const BMessage&) { return true; }, kPatienceDuration, &found);
    return TFindResult::FromMessage(found);
}

} // namespace

TEST(FinderMemory, ASearchWhoseWorkersRunOutOfMemorySaysSoAndTheNextOneWorks)
{
    BTextView log(BRect(0, 0, 99, 99), "log", BRect(0, 0, 99, 99), 0, 0);
    const std::string prefix = "<13>Dec 22 10:00:00 r1 kernel: eth0 up ";
    for (int32 i = 0; i < 100'000; i++) {
        std::string line = prefix + "seq=" + std::to_string(i) + "\n";
        log.Insert(log.TextLength(), line.c_str(), int32(line.size()));
    }
    auto* inbox = new kit::test::MessageInbox;
    auto finder = std::make_unique<TFinder>(inbox, 4);
    TFindRequest request;
    request.query = TFindQuery { "seq=[0-9]+5$", false, true };

    gFailing = true;
    TFindResult starved = WaitForResult(*inbox, finder->Find(log.Snapshot(), request));
    gFailing = false;
    EXPECT_TRUE(starved.outOfMemory);
    EXPECT_FALSE(starved.found);

    TFindResult fed = WaitForResult(*inbox, finder->Find(log.Snapshot(), request));
    EXPECT_FALSE(fed.outOfMemory);
    EXPECT_TRUE(fed.found);
    EXPECT_EQ(fed.start, log.OffsetAt(int64(15)) + int64(prefix.size())) << "seq=15, the first";
    finder.reset();
    inbox->Stop();
}
